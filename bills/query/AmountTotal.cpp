/*
 * Prints 128-bit counts of ten-thousandths with hand-built digits, since QString::number takes no
 * 128-bit integer.
 */
#include "bills/query/AmountTotal.h"

#include <QtGlobal>

QString AmountTotal::unitsText(__int128 units, int decimals)
{
    decimals = qBound(0, decimals, 4);
    unsigned __int128 step = 1;
    for (int k = decimals; k < 4; ++k)
        step *= 10;
    const bool negative = units < 0;
    // The magnitude as unsigned, so that the smallest value cannot overflow.
    unsigned __int128 magnitude = negative ? (unsigned __int128)0 - (unsigned __int128)units : (unsigned __int128)units;
    // Adds half a step, then drops the rest: 12345 at 2 decimals is (12345 + 50) / 100 = 123,
    // "1.23". Rounding on the magnitude makes it half away from zero.
    magnitude = (magnitude + step / 2) / step;
    unsigned __int128 divisor = 1;
    for (int k = 0; k < decimals; ++k)
        divisor *= 10;
    unsigned __int128 whole = magnitude / divisor;
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(whole % 10)));
        whole /= 10;
    } while (whole != 0);
    if (decimals > 0)
        digits += u'.' + QString::number(qulonglong(magnitude % divisor)).rightJustified(decimals, u'0');
    // A negative that rounds to nothing prints unsigned: -40 at 2 decimals is "0.00".
    if (negative && magnitude != 0)
        digits.prepend(u'-');
    return digits;
}

QString AmountTotal::averageText(qint64 count) const
{
    if (count <= 0)
        return {};
    // Whole cents of total / count, rounded half away from zero, in integers only.
    const __int128 divisor = __int128(count) * (Money::Scale / 100);
    __int128 cents = m_units / divisor;
    const __int128 rest = m_units % divisor;
    // Division truncates toward zero, so the remainder carries the total's sign. If twice its size
    // reaches the divisor, the result rounds one cent further from zero.
    if (2 * (rest < 0 ? -rest : rest) >= divisor)
        cents += m_units < 0 ? -1 : 1;
    return unitsText(cents * (Money::Scale / 100), 2);
}
