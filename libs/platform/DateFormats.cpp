/*
 * Holds the process-wide date and time patterns in two namespace globals and applies them to
 * formatting and parsing; setProcessFormats resets both to the values they start with.
 */
#include "libs/platform/DateFormats.h"

#include <QRegularExpression>

namespace {
QString g_dateFormat = QStringLiteral("yyyy-M-d");
QString g_timeFormat = QStringLiteral("H:mm:ss");
} // namespace

void DateFormats::setProcessFormats()
{
    g_dateFormat = QStringLiteral("yyyy-M-d");
    g_timeFormat = QStringLiteral("H:mm:ss");
}

QString DateFormats::shortDateFormat()
{
    return g_dateFormat;
}

QString DateFormats::formatDate(const QDate &date)
{
    return date.toString(g_dateFormat);
}

QString DateFormats::formatDateTime(const QDateTime &dt)
{
    // A time of exactly 0:00:00 prints as the bare date, so a midnight on 2026-3-1 shows as
    // "2026-3-1".
    if (dt.time() == QTime(0, 0))
        return formatDate(dt.date());
    return dt.toString(g_dateFormat + u' ' + g_timeFormat);
}

std::optional<QDateTime> DateFormats::parseDateTime(const QString &text)
{
    static const QRegularExpression re(
        QString::fromUtf8(R"(^\s*(\d{4})[-/](\d{1,2})[-/](\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // A missing time part captures empty text, which toInt turns into 0; impossible days such as
    // 2026-2-30 give an invalid QDate and are refused below.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}
