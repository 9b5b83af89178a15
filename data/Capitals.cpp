#include "data/Capitals.h"
#include "data/Globals.h"
#include "data/MessageTable.h"

namespace {

// The digits are the same in both languages; only units and marks are translated.
const QString DigitTable = QStringLiteral("零壹贰叁肆伍陆柒捌玖");

QString digitCapital(QChar c)
{
    return QString(DigitTable[c.unicode() - u'0']);
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

[[noreturn]] void notANumber(const QString &text)
{
    throw NotANumberError(text);
}

// Character k (1-based) of a translated text; empty when a translation is too short.
QString unitAt(const QString &text, int k)
{
    return k >= 1 && k <= text.size() ? QString(text[k - 1]) : QString();
}

struct AmountParts
{
    bool negative = false;
    QString integer;  // no leading zeros; empty for an amount below 1
    QString fraction; // as typed
};

// Reads the amount exactly: sign, digits, one point, digits. Leading zeros of the integer
// part are dropped, so "0012.5" is twelve and a half.
AmountParts splitAmount(const QString &amount)
{
    const QString t = amount.trimmed();
    AmountParts parts;
    qsizetype i = 0;
    bool minus = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        minus = t[i] == u'-';
        ++i;
    }
    bool point = false;
    bool anyDigit = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (isDigit(c)) {
            (point ? parts.fraction : parts.integer) += c;
            anyDigit = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            notANumber(amount);
        }
    }
    if (!anyDigit)
        notANumber(amount);
    qsizetype zeros = 0;
    while (zeros < parts.integer.size() && parts.integer[zeros] == u'0')
        ++zeros;
    parts.integer.remove(0, zeros);
    if (parts.integer.size() > MaxCapitalIntegerDigits)
        throw ConvertError(fillMessage(SCnMsgCapitalsRange, {amount.trimmed(), QString::number(MaxCapitalIntegerDigits)}));
    // Only the spelled digits decide the sign: "-0.001" is spelled as zero, not as a negative zero.
    bool spelledNonZero = !parts.integer.isEmpty();
    for (const QChar c : QStringView(parts.fraction).left(2))
        spelledNonZero = spelledNonZero || c != u'0';
    parts.negative = minus && spelledNonZero;
    return parts;
}

QString integerCapitals(const QString &integer)
{
    const QString &w = SCnChineseNumWei;
    QString r;
    const qsizetype n = integer.size();
    for (qsizetype k = n - 1; k >= 0; --k) {
        const int p = int(n - k); // position from the right, 1 = units
        const QChar c = integer[k];
        QString unit;
        if (c != u'0') {
            if (p >= 2 && p <= 5) {
                unit = unitAt(w, p - 1);
            } else if (p >= 6 && p <= 8) {
                unit = unitAt(w, p - 5);
                // 万 goes on the lowest non-zero digit of the 万 group.
                if (!r.contains(SCnChineseNumWan))
                    unit += SCnChineseNumWan;
            } else if (p >= 10 && p <= 13) {
                unit = unitAt(w, p - 9);
            }
        }
        r = digitCapital(c) + unit + r;
        // 亿 follows the 亿 digit, also when that digit is 0.
        if (p == 9)
            r.insert(1, SCnChineseNumYi);
    }
    // A translation with an empty 零 would make these loops endless; it has nothing to shrink.
    if (SCnChineseNum0.isEmpty())
        return r;
    for (qsizetype at; !SCnChineseNum00.isEmpty() && (at = r.indexOf(SCnChineseNum00)) >= 0;)
        r.remove(at, SCnChineseNum0.size());
    if (r.size() > 1 && r.endsWith(SCnChineseNum0))
        r.chop(SCnChineseNum0.size());
    if (!SCnChineseNum0Yi.isEmpty()) {
        const qsizetype at = r.indexOf(SCnChineseNum0Yi);
        if (at >= 0)
            r.remove(at, SCnChineseNum0.size());
    }
    return r;
}

QString fractionCapitals(const QString &fraction)
{
    if (fraction.isEmpty())
        return SCnChineseNumZheng;
    const bool jZero = fraction[0] == u'0';
    const QString j = digitCapital(fraction[0]);
    if (fraction.size() == 1)
        return jZero ? SCnChineseNumZheng : j + SCnChineseNumJiao + SCnChineseNumZheng;
    const bool fZero = fraction[1] == u'0';
    const QString f = digitCapital(fraction[1]);
    if (jZero && fZero)
        return SCnChineseNumZheng;
    if (!jZero && !fZero)
        return j + SCnChineseNumJiao + f + SCnChineseNumFen;
    if (!jZero)
        return j + SCnChineseNumJiao + SCnChineseNumZheng;
    return SCnChineseNum0 + f + SCnChineseNumFen;
}

QString yuan()
{
    return DXYuan ? SCnChineseNumYuan1 : SCnChineseNumYuan;
}

// "零" prepended when a two-character-or-longer capital has 零 beyond its second character
// (10 spelled 壹拾零 becomes 零壹拾).
QString moveTrailingZero(const QString &r)
{
    if (r.indexOf(SCnChineseNum0, 2) >= 0 && !SCnChineseNum0.isEmpty())
        return SCnChineseNum0 + r.left(2);
    return r;
}

QString twoDigitCapitals(int value)
{
    const QString d = QString::number(value);
    if (d.size() == 1)
        return digitCapital(d[0]);
    return digitCapital(d[0]) + SCnChineseNumShi + digitCapital(d[1]);
}

} // namespace

QString AmountToCapitals(const QString &amount)
{
    const AmountParts parts = splitAmount(amount);
    QString r = integerCapitals(parts.integer);
    const QString fraction = fractionCapitals(parts.fraction);
    if (!r.isEmpty())
        r += yuan();
    else if (fraction == SCnChineseNumZheng)
        r = SCnChineseNum0 + yuan(); // zero is 零圆整, never a bare 整
    r += fraction;
    return parts.negative ? SCnChineseNumFuShu + r : r;
}

QString AmountToCapitals(Money amount)
{
    QString text = amount.toString(4);
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
        text.chop(1);
    return AmountToCapitals(text);
}

ConvertError NotANumberError(const QString &text)
{
    return ConvertError(fillMessage(SCnMsgBadNumber, text) + QStringLiteral("\r\n")
                        + QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

ConvertError NotAnIntegerError(const QString &text)
{
    return ConvertError(fillMessage(SCnMsgBadInteger, text) + QStringLiteral("\r\n")
                        + QStringLiteral("'%1' is not a valid integer value").arg(text));
}

QString DigitsToCapitals(const QString &digits)
{
    QString r;
    r.reserve(digits.size());
    for (const QChar c : digits) {
        if (!isDigit(c))
            throw NotAnIntegerError(digits);
        r += DigitTable[c.unicode() - u'0'];
    }
    return r;
}

QString YearToCapitals(const QDate &date)
{
    return DigitsToCapitals(QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')));
}

QString MonthToCapitals(const QDate &date)
{
    const int m = date.month();
    QString r = twoDigitCapitals(m);
    if (m < 10 && (MonthAdd0 || m <= 2))
        r = SCnChineseNum0 + r;
    return moveTrailingZero(r);
}

QString DayToCapitals(const QDate &date)
{
    const int d = date.day();
    QString r = twoDigitCapitals(d);
    if (d < 10)
        r = SCnChineseNum0 + r;
    return moveTrailingZero(r);
}

int DigitAt(qint64 number, int position)
{
    const QString text = QString::number(number);
    if (position < 1)
        throw NotAnIntegerError(QString());
    // Beyond the number's own characters the text would be padded with zeros.
    if (position > text.size())
        return 0;
    const QChar c = text[text.size() - position];
    if (!isDigit(c))
        throw NotAnIntegerError(QString(c));
    return c.unicode() - u'0';
}
