// Texts in the order of the interface's language: an ICU collator (pinyin order for Simplified
// Chinese, the stroke order of a Traditional locale) registered on each SQLite connection, so that
// SQL sorts names as a clerk looks them up. Two forms: the collation LOCALE compares texts
// ("x COLLATE LOCALE > :after", "ORDER BY x COLLATE LOCALE" over a few rows), and the function
// locale_key(x) gives a text's sort key, with which a sort of many rows compares keys bytewise
// ("ORDER BY locale_key(x)"): SQLite calls a collation some thirty times per row in a sort of
// 100,000 rows, the key function once. Texts the collation holds equal keep their byte order, so
// its order is total and only equal texts compare equal (DISTINCT and paging stay exact).
#pragma once

#include <QString>
#include <QStringView>

class QSqlDatabase;

namespace TextCollation {

// The names in SQL.
inline constexpr char Name[] = "LOCALE";
inline constexpr char KeyFunction[] = "locale_key";

// The collator's ICU locale ("zh_CN", "zh_TW"); every connection follows at once. The caller
// knows the language: the data module sets it at start-up and at each language switch. Until
// then the order is Simplified Chinese's.
void setLocale(const QString &icuLocale);
QString locale();

// Registers the collation and the key function on an open SQLite connection (each time it is
// opened). False when the connection is not SQLite's.
bool registerOn(const QSqlDatabase &db);

// The collation's comparison (negative, zero, positive), for orders kept outside SQL.
int compare(QStringView a, QStringView b);

} // namespace TextCollation
