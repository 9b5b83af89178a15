/*
 * Exact decimals are a 64-bit mantissa with a power-of-ten scale; every intermediate result is
 * computed in a 128-bit integer and narrowed through fromWide, which drops trailing zeros and
 * refuses what still does not fit. ReportValue is a tagged holder, and its conversions send
 * numbers through toNumber, so nulls, Booleans, dates and text all become numbers the same way.
 * Doubles enter only through number(double), which toNumber uses for date serials and for text
 * that only a locale-free double parse accepts. Dates convert through a day serial counted from
 * 1899-12-30 and are read and printed in a fixed set of formats.
 */
#include "ReportValue.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {

using Wide = __int128;

constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 Int64Min = std::numeric_limits<qint64>::min();

// Callers pass the difference of two scales that each lie in 0..MaxScale, so n is at most 18 and
// the result fits easily in 128 bits.
Wide pow10(int n)
{
    Wide r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

bool fitsInt64(Wide v)
{
    return v >= Wide(Int64Min) && v <= Wide(Int64Max);
}

// Drops trailing zeros while the scale is too large or the mantissa does not fit.
std::optional<ReportDecimal> fromWide(Wide mantissa, int scale)
{
    // Only zero digits are dropped, so the value never changes. Example: mantissa 12500 at scale
    // 20 becomes 125 at scale 18. A product of two scale-18 decimals has scale 36 and survives
    // only if enough of its trailing digits are zeros.
    while ((scale > ReportDecimal::MaxScale || !fitsInt64(mantissa)) && scale > 0 && mantissa % 10 == 0) {
        mantissa /= 10;
        --scale;
    }
    if (scale > ReportDecimal::MaxScale || !fitsInt64(mantissa))
        return std::nullopt;
    return ReportDecimal::fromParts(qint64(mantissa), scale);
}

// Works on the wide magnitude so that the magnitude of the most negative qint64 (2^63) can be
// printed without overflow.
QString digitsOf(Wide magnitude)
{
    if (magnitude == 0)
        return QStringLiteral("0");
    QString s;
    while (magnitude > 0) {
        s.prepend(QChar(u'0' + int(magnitude % 10)));
        magnitude /= 10;
    }
    return s;
}

// Text of |mantissa| with the point put in at `scale`, and a sign when negative.
QString plainText(qint64 mantissa, int scale)
{
    const bool negative = mantissa < 0;
    // Negating in the wide type is needed because -Int64Min does not exist as a qint64.
    Wide magnitude = negative ? -Wide(mantissa) : Wide(mantissa);
    QString digits = digitsOf(magnitude);
    if (scale > 0) {
        // Pads so that a digit stays before the point. Example: mantissa 5 at scale 2 gives "5",
        // which is padded to "005" and then becomes "0.05".
        if (digits.size() <= scale)
            digits = QString(scale - digits.size() + 1, u'0') + digits;
        digits.insert(digits.size() - scale, u'.');
    }
    if (negative)
        digits.prepend(u'-');
    return digits;
}

} // namespace

// This is the checked constructor that every other producer of a decimal ends in; a scale outside
// 0..MaxScale gives nothing.
std::optional<ReportDecimal> ReportDecimal::fromParts(qint64 mantissa, int scale)
{
    if (scale < 0 || scale > MaxScale)
        return std::nullopt;
    ReportDecimal d;
    d.m_mantissa = mantissa;
    d.m_scale = scale;
    return d;
}

std::optional<ReportDecimal> ReportDecimal::parse(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    // At most one sign is taken; a second sign, or a sign after blanks inside the text, fails the
    // digit checks below.
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++i;
    }
    QStringView integer;
    QStringView fraction;
    const qsizetype point = text.indexOf(u'.', i);
    if (point < 0) {
        integer = text.mid(i);
    } else {
        integer = text.mid(i, point - i);
        fraction = text.mid(point + 1);
    }
    // A lone ".", "-" or "+" is refused, while ".5" and "12." each have one non-empty side and are
    // accepted.
    if (integer.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    for (QChar c : integer)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    for (QChar c : fraction)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    // Zeros are trimmed before the length check, so "0012.500" counts as three digits at scale 1.
    while (!fraction.isEmpty() && fraction.back() == u'0')
        fraction.chop(1);
    while (!integer.isEmpty() && integer.front() == u'0')
        integer = integer.mid(1);
    // Capping at 38 digits keeps the accumulated value below 10^38, which is under 2^127, so the
    // wide loop cannot overflow; fromWide then decides whether the value fits 64 bits.
    if (fraction.size() > MaxScale || integer.size() + fraction.size() > 38)
        return std::nullopt;
    Wide mantissa = 0;
    for (QChar c : integer)
        mantissa = mantissa * 10 + (c.unicode() - u'0');
    for (QChar c : fraction)
        mantissa = mantissa * 10 + (c.unicode() - u'0');
    if (negative)
        mantissa = -mantissa;
    // Example: "-12.50" becomes mantissa -125 at scale 1.
    return fromWide(mantissa, int(fraction.size()));
}

std::optional<ReportDecimal> ReportDecimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // The 'g' format switches to exponent form for large or very small magnitudes; those texts are
    // rebuilt below because parse refuses an exponent.
    const QString g = QString::number(value, 'g', 15);
    if (!g.contains(u'e'))
        return parse(g);
    // Exponent form: rebuild the plain digits from mantissa and exponent.
    const qsizetype e = g.indexOf(u'e');
    const auto mant = parse(QStringView(g).left(e));
    // toInt accepts the signed exponent forms such as "+20" and "-07".
    const int exponent = QStringView(g).mid(e + 1).toInt();
    if (!mant)
        return std::nullopt;
    if (exponent >= 0) {
        Wide m = mant->m_mantissa;
        int scale = mant->m_scale - exponent;
        // Each step multiplies by ten and checks the fit. Example: 1e20 gives mantissa 1 at scale
        // -20 and fails once 10^19 exceeds Int64Max.
        while (scale < 0) {
            m *= 10;
            ++scale;
            if (!fitsInt64(m))
                return std::nullopt;
        }
        return fromWide(m, scale);
    }
    // A negative exponent only raises the scale. Example: 1.5e-07 gives mantissa 15 at scale
    // 1+7=8, which is 0.00000015.
    return fromWide(mant->m_mantissa, mant->m_scale - exponent);
}

QString ReportDecimal::toString() const
{
    const ReportDecimal n = normalized();
    return plainText(n.m_mantissa, n.m_scale);
}

std::optional<QString> ReportDecimal::toFixed(int decimals) const
{
    const auto r = rounded(decimals);
    if (!r)
        return std::nullopt;
    return plainText(r->m_mantissa, r->m_scale);
}

// Going through the text lets the double parser pick the nearest double to the decimal, instead of
// dividing in floating point.
double ReportDecimal::toDouble() const
{
    return plainText(m_mantissa, m_scale).toDouble();
}

std::optional<ReportDecimal> ReportDecimal::rounded(int decimals) const
{
    if (decimals < 0 || decimals > MaxScale)
        return std::nullopt;
    if (decimals >= m_scale) {
        // Extra decimals only append zeros. Example: 1.5 to 3 decimals becomes 1500 at scale 3,
        // which can overflow for large mantissas.
        const Wide m = Wide(m_mantissa) * pow10(decimals - m_scale);
        if (!fitsInt64(m))
            return std::nullopt;
        return fromParts(qint64(m), decimals);
    }
    const Wide step = pow10(m_scale - decimals);
    const Wide magnitude = m_mantissa < 0 ? -Wide(m_mantissa) : Wide(m_mantissa);
    // Adding half a step to the magnitude before the truncating division rounds half away from
    // zero. Example: 2.345 to 2 decimals is (2345+5)/10=235, which is 2.35, and -2.345 gives
    // -2.35.
    Wide q = (magnitude + step / 2) / step;
    if (m_mantissa < 0)
        q = -q;
    return fromParts(qint64(q), decimals);
}

std::optional<qint64> ReportDecimal::roundedToInteger() const
{
    const auto r = rounded(0);
    if (!r)
        return std::nullopt;
    return r->m_mantissa;
}

ReportDecimal ReportDecimal::normalized() const
{
    ReportDecimal d = *this;
    // Zero at any scale ends as 0 at scale 0, because 0 % 10 is 0.
    while (d.m_scale > 0 && d.m_mantissa % 10 == 0) {
        d.m_mantissa /= 10;
        --d.m_scale;
    }
    return d;
}

std::optional<ReportDecimal> ReportDecimal::add(ReportDecimal a, ReportDecimal b)
{
    // Both operands are aligned to the larger scale. Example: 1.5 + 0.25 is 15*10 + 25 = 175 at
    // scale 2, which is 1.75.
    const int scale = std::max(a.m_scale, b.m_scale);
    const Wide sum = Wide(a.m_mantissa) * pow10(scale - a.m_scale) + Wide(b.m_mantissa) * pow10(scale - b.m_scale);
    return fromWide(sum, scale);
}

std::optional<ReportDecimal> ReportDecimal::subtract(ReportDecimal a, ReportDecimal b)
{
    const int scale = std::max(a.m_scale, b.m_scale);
    const Wide diff = Wide(a.m_mantissa) * pow10(scale - a.m_scale) - Wide(b.m_mantissa) * pow10(scale - b.m_scale);
    return fromWide(diff, scale);
}

std::optional<ReportDecimal> ReportDecimal::multiply(ReportDecimal a, ReportDecimal b)
{
    // Scales add, and a product of two 64-bit mantissas always fits in 128 bits. Example: 1.5 ×
    // 0.25 is 375 at scale 3.
    return fromWide(Wide(a.m_mantissa) * Wide(b.m_mantissa), a.m_scale + b.m_scale);
}

int ReportDecimal::compare(ReportDecimal a, ReportDecimal b)
{
    // Alignment makes 0.10 and 0.1 compare equal, and operator== relies on this.
    const int scale = std::max(a.m_scale, b.m_scale);
    const Wide x = Wide(a.m_mantissa) * pow10(scale - a.m_scale);
    const Wide y = Wide(b.m_mantissa) * pow10(scale - b.m_scale);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------

ReportValue ReportValue::boolean(bool value)
{
    ReportValue v;
    v.m_type = Type::Boolean;
    v.m_bool = value;
    return v;
}

ReportValue ReportValue::number(ReportDecimal value)
{
    ReportValue v;
    v.m_type = Type::Number;
    v.m_exact = true;
    v.m_decimal = value;
    return v;
}

ReportValue ReportValue::number(double value)
{
    ReportValue v;
    v.m_type = Type::Number;
    v.m_exact = false;
    v.m_double = value;
    return v;
}

ReportValue ReportValue::dateTime(const QDateTime &value)
{
    ReportValue v;
    v.m_type = Type::DateTime;
    v.m_dateTime = value;
    return v;
}

ReportValue ReportValue::text(const QString &value)
{
    ReportValue v;
    v.m_type = Type::Text;
    v.m_text = value;
    return v;
}

QString ReportValue::toText() const
{
    switch (m_type) {
    case Type::Null:
        return {};
    case Type::Boolean:
        return m_bool ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Number:
        if (m_exact)
            return m_decimal.toString();
        // This check is also true for -0.0, which therefore prints "0" instead of the "-0" that
        // QString::number would give.
        if (m_double == 0)
            return QStringLiteral("0");
        return QString::number(m_double, 'g', 15);
    case Type::DateTime:
        return reportDateTimeText(m_dateTime);
    case Type::Text:
        return m_text;
    }
    return {};
}

std::optional<ReportValue> ReportValue::toNumber() const
{
    switch (m_type) {
    case Type::Null:
        return integer(0);
    case Type::Boolean:
        return integer(m_bool ? 1 : 0);
    case Type::Number:
        return *this;
    case Type::DateTime:
        if (!m_dateTime.isValid())
            return std::nullopt;
        // A date becomes an inexact number holding its serial day count.
        return number(reportDateToSerial(m_dateTime));
    case Type::Text: {
        // The exact reading comes first, so "12.50" stays exact; only texts that parse refuses,
        // such as "1e3", reach the double path.
        if (const auto d = ReportDecimal::parse(m_text))
            return number(*d);
        const QString t = m_text.trimmed();
        // Any comma is refused so that a grouped or comma-decimal text is not read as a number by
        // the C locale.
        if (t.isEmpty() || t.contains(u','))
            return std::nullopt;
        bool ok = false;
        const double d = QLocale::c().toDouble(t, &ok);
        if (!ok || !std::isfinite(d))
            return std::nullopt;
        return number(d);
    }
    }
    return std::nullopt;
}

std::optional<double> ReportValue::toDouble() const
{
    const auto n = toNumber();
    if (!n)
        return std::nullopt;
    return n->m_exact ? n->m_decimal.toDouble() : n->m_double;
}

std::optional<qint64> ReportValue::toInteger() const
{
    const auto n = toNumber();
    if (!n)
        return std::nullopt;
    if (n->m_exact)
        return n->m_decimal.roundedToInteger();
    const double r = std::round(n->m_double); // half away from zero
    // The bounds stay inside qint64's range (about ±9.22e18), so the cast below is defined.
    if (!std::isfinite(r) || r < -9.2e18 || r > 9.2e18)
        return std::nullopt;
    return qint64(r);
}

std::optional<bool> ReportValue::toBool() const
{
    switch (m_type) {
    case Type::Null:
        return false;
    case Type::Boolean:
        return m_bool;
    case Type::Text:
        // The Boolean words are matched after trimming and ignore case; any other text goes
        // through toNumber, so "0" is false, "2.5" is true and "abc" gives nothing.
        if (m_text.trimmed().compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        if (m_text.trimmed().compare(u"false", Qt::CaseInsensitive) == 0)
            return false;
        break;
    default:
        break;
    }
    // Date-times also land here, so a valid date is true unless its serial is exactly zero.
    const auto n = toNumber();
    if (!n)
        return std::nullopt;
    return n->m_exact ? !n->m_decimal.isZero() : n->m_double != 0;
}

// Null and Boolean values have no date reading and give nothing.
std::optional<QDateTime> ReportValue::toDateTime() const
{
    switch (m_type) {
    case Type::DateTime:
        if (m_dateTime.isValid())
            return m_dateTime;
        return std::nullopt;
    case Type::Text: {
        const QDateTime d = reportParseDateTime(m_text);
        if (d.isValid())
            return d;
        return std::nullopt;
    }
    case Type::Number: {
        const double serial = m_exact ? m_decimal.toDouble() : m_double;
        const QDateTime d = reportSerialToDate(serial);
        if (d.isValid())
            return d;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------------------------

namespace {
const QDate SerialOrigin(1899, 12, 30);
}

double reportDateToSerial(const QDateTime &value)
{
    // Example: 1900-01-01 at 12:00 is 2 days after the origin plus 0.5, which is 2.5.
    const double days = double(SerialOrigin.daysTo(value.date()));
    const double fraction = value.time().msecsSinceStartOfDay() / 86400000.0;
    return days + fraction;
}

QDateTime reportSerialToDate(double serial)
{
    // Serials outside this range, and NaN or infinity, give an invalid date-time.
    if (!std::isfinite(serial) || serial < -700000 || serial > 3000000)
        return {};
    const double whole = std::trunc(serial);
    // The fraction is taken as a magnitude. Example: -1.25 is day -1, which is 1899-12-29, at
    // 06:00.
    const double fraction = std::abs(serial - whole);
    const QDate date = SerialOrigin.addDays(qint64(whole));
    const int msecs = int(std::llround(fraction * 86400000.0));
    // A fraction within half a millisecond of 1 would round to 86400000 ms and wrap to the next
    // midnight; the clamp keeps it at 23:59:59.999.
    return QDateTime(date, QTime(0, 0).addMSecs(std::min(msecs, 86399999)));
}

QDateTime reportParseDateTime(QStringView text)
{
    const QString t = text.trimmed().toString();
    if (t.isEmpty())
        return {};
    static const char *const formats[] = {"yyyy-M-d H:mm:ss", "yyyy-M-d H:mm", "yyyy-M-d",
                                          "yyyy/M/d H:mm:ss", "yyyy/M/d H:mm", "yyyy/M/d"};
    for (const char *f : formats) {
        const QString format = QString::fromLatin1(f);
        // Formats with hours are read as date-times; the rest are read as dates at midnight. The
        // first format that fits wins, and ISO text is tried last.
        if (format.contains(u'H')) {
            const QDateTime d = QDateTime::fromString(t, format);
            if (d.isValid())
                return d;
        } else {
            const QDate d = QDate::fromString(t, format);
            if (d.isValid())
                return QDateTime(d, QTime(0, 0));
        }
    }
    return QDateTime::fromString(t, Qt::ISODate);
}

QString reportDateTimeText(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    QString s = value.date().toString(QStringLiteral("yyyy-M-d"));
    // A value at exactly midnight prints as the date alone, so date-only values round-trip through
    // reportParseDateTime.
    if (value.time() != QTime(0, 0))
        s += u' ' + value.time().toString(QStringLiteral("H:mm:ss"));
    return s;
}
