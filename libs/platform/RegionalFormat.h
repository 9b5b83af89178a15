// The regional short date format of the desktop, as the program reads and sets it. This
// stand-in never touches the desktop's settings: a set format is kept in a file of our own
// (by default ~/.config/tallyfern/regional.ini; TALLYFERN_REGIONAL names another) and read back.
#pragma once

#include <QString>

QString GetShortDateFormat();
void SetShortDateFormat(const QString &format);
