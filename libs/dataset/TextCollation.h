// Texts in the order of the interface's language: an ICU collator (pinyin order for Simplified
// Chinese, the stroke order of a Traditional locale) registered on each SQLite connection as the
// collation LOCALE, so that a sort in SQL ("ORDER BY Payee COLLATE LOCALE") lists names as a
// clerk looks them up. Texts the collator holds equal keep their byte order, so the order is
// total and only equal texts compare equal (DISTINCT and paging by value stay exact).
#pragma once

#include <QString>
#include <QStringView>

class QSqlDatabase;

namespace TextCollation {

// The collation's name in SQL.
inline constexpr char Name[] = "LOCALE";

// The collator's ICU locale ("zh_CN", "zh_TW"); every connection follows at once. The caller
// knows the language: the data module sets it at start-up and at each language switch. Until
// then the order is Simplified Chinese's.
void setLocale(const QString &icuLocale);
QString locale();

// Registers the collation on an open SQLite connection (each time it is opened). False when
// the connection is not SQLite's.
bool registerOn(const QSqlDatabase &db);

// The collation's comparison (negative, zero, positive), for orders kept outside SQL.
int compare(QStringView a, QStringView b);

} // namespace TextCollation
