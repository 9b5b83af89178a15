// Small text helpers and the key filter of the amount and number edits.
#pragma once

#include <QChar>
#include <QRegularExpressionValidator>
#include <QStringList>

class QLineEdit;

// Key filter kinds.
enum NumericKind { AnyKey = 1, IntegerKey = 2, DecimalKey = 3 };

// Decides whether typing `key` into a text `text` with caret `selStart` and selection
// `selLength` is allowed; returns the key, or QChar() (NUL) when it is refused.
QChar FilterNumericKey(const QString &text, int selStart, int selLength, QChar key, int kind, int decimals);

// Installs the filter on an edit: typed keys go through FilterNumericKey, and pasted or
// otherwise inserted text must leave a text that the same rules could have produced.
void installNumericFilter(QLineEdit *edit, int kind, int decimals);

// True when `text` could have been typed key by key under the filter's rules.
bool isNumericText(const QString &text, int kind, int decimals);

// Splits at every separator; empty pieces are kept so that parallel lists stay paired.
QStringList SplitString(const QString &text, const QString &separator);
QString RemoveCR(const QString &text);
// The lines joined by the separator, without a trailing one and without stray CRs.
QString JoinLines(const QStringList &lines, const QString &separator);
// True when the text holds a control character other than tab, line feed and carriage return
// (C0, DEL, C1): no key types one, the printed page cannot show one, and a spreadsheet cell
// cannot hold one, so typed and imported texts refuse them.
bool hasControlCharacters(const QString &text);
// Puts "0" in front until the trimmed text reaches the width.
QString PadZeros(QString text, int width);
