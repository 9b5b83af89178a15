// The process's date and time formats, set once at start-up: date separator "-", short date
// "YYYY-M-D", time separator ":", short time "H:mm:ss". Every date the program shows or parses
// as text goes through here.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace DateFormats {

// Sets the formats above (start-up step 1).
void setProcessFormats();

QString shortDateFormat();              // Qt pattern of the short date, "yyyy-M-d"
QString formatDate(const QDate &date);  // "2026-3-1"
QString formatDateTime(const QDateTime &dt); // "2026-3-1 9:05:00"; a midnight shows the date only
// Reads "2026-3-1", "2026-03-01", "2026-3-1 0:00:01"; nothing when the text is no date.
std::optional<QDateTime> parseDateTime(const QString &text);

} // namespace DateFormats
