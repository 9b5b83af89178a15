// The clerk's words for the errors of the layers below (the data-set layer, the settings files,
// the backup archive): what happened and what to do, in the current language, then the
// technical detail on a line of its own.
#pragma once

#include <QString>

class DbError;
class IniWriteError;

QString DbErrorText(const DbError &e);
QString IniWriteErrorText(const IniWriteError &e);
// An error code of the backup archive and the archive's own text for it.
QString BackupErrorMessage(int code, const QString &technical);
