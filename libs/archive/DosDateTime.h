// DOS date-times as archives store them: local time, date in the high 16 bits, time in the
// low 16 bits with two-second steps.
#pragma once

#include <QDateTime>
#include <QtGlobal>

// Times before 1980 become 1 January 1980 and times after 2107 the last DOS second.
quint32 toDosDateTime(const QDateTime &time);
// An invalid QDateTime when the fields are out of range (a month of 0, a 30th of February).
QDateTime fromDosDateTime(quint32 dos);
