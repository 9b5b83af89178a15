/*
 * Parses and prints exact amounts in ten-thousandths, with every step that could overflow checked.
 * parse builds the digits into units and then scales up for missing decimals. toString rounds the
 * unsigned magnitude to the requested decimals. outOfRange is where the header's sum and
 * difference operators throw.
 */
#include "libs/dataset/Money.h"
#include "libs/dataset/DbError.h"

#include <limits>

std::optional<Money> Money::parse(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    qsizetype i = 0;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++i;
    }
    // The whole amount in ten-thousandths, every step checked: no text wraps round to another
    // amount.
    qint64 units = 0;
    int fractionDigits = 0;
    bool seenPoint = false;
    bool seenDigit = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.') {
            if (seenPoint)
                return std::nullopt;
            seenPoint = true;
        } else if (c >= u'0' && c <= u'9') {
            seenDigit = true;
            if (seenPoint && ++fractionDigits > 4)
                return std::nullopt;
            // For "12.5", the digits give 125 with one fraction digit.
            if (__builtin_mul_overflow(units, qint64(10), &units) || __builtin_add_overflow(units, qint64(c.unicode() - u'0'), &units))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // A bare sign fails, while a lone "." reads as zero.
    if (!seenDigit && !seenPoint)
        return std::nullopt;
    // The 125 from "12.5" is scaled by three more tens to 125000.
    for (int k = fractionDigits; k < 4; ++k)
        if (__builtin_mul_overflow(units, qint64(10), &units))
            return std::nullopt;
    return fromUnits(negative ? -units : units);
}

void Money::outOfRange()
{
    throw DbError(QStringLiteral("The amount is beyond the range of a Currency column (±922337203685477.5807)."),
                  DbError::Kind::OutOfRange);
}

QString Money::toString(int decimals) const
{
    decimals = qBound(0, decimals, 4);
    qint64 step = 1;
    for (int k = decimals; k < 4; ++k)
        step *= 10;
    const bool negative = m_units < 0;
    // Work on the magnitude as unsigned so that the smallest value cannot overflow.
    quint64 magnitude = negative ? quint64(0) - quint64(m_units) : quint64(m_units);
    // For 1234.5678 at two decimals: (12345678 + 50) / 100 = 123457, which prints as "1234.57".
    magnitude = (magnitude + step / 2) / step; // half away from zero
    quint64 divisor = 1;
    for (int k = 0; k < decimals; ++k)
        divisor *= 10;
    QString result = QString::number(magnitude / divisor);
    if (decimals > 0)
        result += u'.' + QString::number(magnitude % divisor).rightJustified(decimals, u'0');
    // With no sign for a result that rounds to zero, -0.004 prints as "0.00".
    if (negative && magnitude != 0)
        result.prepend(u'-');
    return result;
}

Money Money::roundedToCents() const
{
    const qint64 step = 100;
    const qint64 half = step / 2;
    // -1.2350 is -12350 units, so -((12350 + 50) / 100) * 100 = -12400.
    const qint64 r = m_units >= 0 ? (m_units + half) / step : -((-m_units + half) / step);
    return fromUnits(r * step);
}
