// Amounts and dates in Chinese capital numerals (大写) as banks require them on bills, and the
// digit picker of the amount boxes. Units and marks come from the message table at every call,
// so they follow the current language; the options DXYuan and MonthAdd0 are read at every call.
#pragma once

#include "libs/dataset/Money.h"

#include <QDate>
#include <QString>
#include <stdexcept>

// A text that is not the number a routine expects, or an amount out of range. Shown by the
// user action that called, or reported by the report engine when a template called.
class ConvertError : public std::runtime_error
{
public:
    explicit ConvertError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A text that is no number, or no integer: the clerk's words, then the technical detail on a
// line of its own.
ConvertError NotANumberError(const QString &text);
ConvertError NotAnIntegerError(const QString &text);

// The largest integer part the capitals can spell: 13 digits (up to 万亿).
inline constexpr int MaxCapitalIntegerDigits = 13;

// amount: optional "-", digits, optional "." and digits; blanks around are allowed. Only the
// first two decimals count (further ones are ignored, not rounded). Throws ConvertError.
QString AmountToCapitals(const QString &amount);
QString AmountToCapitals(Money amount);
// Each digit's capital, no units. Throws ConvertError for any other character.
QString DigitsToCapitals(const QString &digits);
QString YearToCapitals(const QDate &date);
QString MonthToCapitals(const QDate &date);
QString DayToCapitals(const QDate &date);
// The digit at position (1 = units) counted from the right; 0 beyond the number's length.
// Throws ConvertError for a position below 1 or one that falls on the minus sign.
int DigitAt(qint64 number, int position);
