/*
 * Converts a QDateTime, taken as local time, into the 32-bit DOS form, clamped to the 1980 to 2107
 * span of its seven-bit year field. It also converts that form back into a local QDateTime,
 * returning an invalid value for impossible fields instead of correcting them.
 */
#include "libs/archive/DosDateTime.h"

quint32 toDosDateTime(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    if (!local.isValid() || d.year() < 1980)
        return (1u << 5 | 1u) << 16; // 1980-01-01 00:00:00
    if (d.year() > 2107)
        return quint32(127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
    // For 2024-03-15 14:30:45 the date is 44<<9 | 3<<5 | 15 = 22639 and the clock is 14<<11 |
    // 30<<5 | 22 = 29654. The odd second is dropped, so reading the value back gives 14:30:44.
    const quint32 date = quint32(d.year() - 1980) << 9 | quint32(d.month()) << 5 | quint32(d.day());
    const quint32 clock = quint32(t.hour()) << 11 | quint32(t.minute()) << 5 | quint32(t.second() / 2);
    return date << 16 | clock;
}

QDateTime fromDosDateTime(quint32 dos)
{
    const int year = 1980 + int(dos >> 25);
    const int month = int(dos >> 21 & 0x0F);
    const int day = int(dos >> 16 & 0x1F);
    const int hour = int(dos >> 11 & 0x1F);
    const int minute = int(dos >> 5 & 0x3F);
    const int second = int(dos & 0x1F) * 2;
    const QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return {};
    return QDateTime(date, QTime(hour, minute, second), Qt::LocalTime);
}
