// The exact total of a query's amounts. Every stored amount fits a 64-bit count of
// ten-thousandths, but their sum may not: the footer adds them in 128 bits and prints the figure
// from those integers, so no total is ever lost or rounded through a binary fraction.
#pragma once

#include "libs/dataset/Money.h"

#include <QString>

class AmountTotal
{
public:
    constexpr AmountTotal() = default;
    constexpr AmountTotal(Money amount) : m_units(amount.units()) {}

    AmountTotal &operator+=(qint64 units)
    {
        m_units += units;
        return *this;
    }
    friend AmountTotal operator-(AmountTotal a, Money b)
    {
        a.m_units -= b.units();
        return a;
    }
    friend bool operator==(AmountTotal a, AmountTotal b) { return a.m_units == b.m_units; }

    bool isZero() const { return m_units == 0; }
    __int128 units() const { return m_units; }

    // Fixed decimals (0 to 4), rounded half away from zero, as Money::toString prints them.
    QString toString(int decimals = 2) const { return unitsText(m_units, decimals); }
    // The total divided by a count, in whole cents rounded half away from zero, as text with two
    // decimals (the footer's average).
    QString averageText(qint64 count) const;
    // A count of ten-thousandths as text with fixed decimals, rounded half away from zero.
    static QString unitsText(__int128 units, int decimals);

private:
    __int128 m_units = 0;
};

namespace QTest {
inline char *toString(const AmountTotal &total)
{
    return qstrdup(total.toString(4).toLatin1().constData());
}
} // namespace QTest
