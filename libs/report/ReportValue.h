// The values that report variables and expressions hold. Numbers stay exact decimals as long as
// the arithmetic allows (amounts arrive as decimal text or ten-thousandths and must reach the
// money boxes and the capitals unchanged); only division and overflow fall back to a double.
#pragma once

#include <QDateTime>
#include <QString>
#include <exception>
#include <optional>

// An error raised while a template is evaluated; preparing stops and reports its text.
class ReportError : public std::exception
{
public:
    explicit ReportError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// mantissa × 10^-scale, exact.
class ReportDecimal
{
public:
    static constexpr int MaxScale = 18;

    constexpr ReportDecimal() = default;
    static constexpr ReportDecimal fromInteger(qint64 value) { ReportDecimal d; d.m_mantissa = value; return d; }
    static std::optional<ReportDecimal> fromParts(qint64 mantissa, int scale);
    // "-12.50", "+3", "0012.5", ".5", "12." with blanks around; no exponent, no separators.
    static std::optional<ReportDecimal> parse(QStringView text);
    // The double as its 15-significant-digit text reads (0.1 stays 0.1, not its binary neighbour).
    static std::optional<ReportDecimal> fromDouble(double value);

    qint64 mantissa() const { return m_mantissa; }
    int scale() const { return m_scale; }
    bool isZero() const { return m_mantissa == 0; }
    bool isNegative() const { return m_mantissa < 0; }

    // Shortest plain text: no trailing zeros, no exponent ("1234.5", "100", "-0.05").
    QString toString() const;
    // Fixed decimals, rounded half away from zero; nothing when the rounding overflows.
    std::optional<QString> toFixed(int decimals) const;
    double toDouble() const;
    std::optional<qint64> roundedToInteger() const; // half away from zero
    std::optional<ReportDecimal> rounded(int decimals) const;
    ReportDecimal normalized() const; // trailing zeros of the fraction dropped

    static std::optional<ReportDecimal> add(ReportDecimal a, ReportDecimal b);
    static std::optional<ReportDecimal> subtract(ReportDecimal a, ReportDecimal b);
    static std::optional<ReportDecimal> multiply(ReportDecimal a, ReportDecimal b);
    static int compare(ReportDecimal a, ReportDecimal b);
    ReportDecimal negated() const { return fromParts(-m_mantissa, m_scale).value_or(*this); }

    friend bool operator==(ReportDecimal a, ReportDecimal b) { return compare(a, b) == 0; }

private:
    qint64 m_mantissa = 0;
    int m_scale = 0;
};

class ReportValue
{
public:
    enum class Type { Null, Boolean, Number, DateTime, Text };

    ReportValue() = default;
    static ReportValue boolean(bool value);
    static ReportValue number(ReportDecimal value);
    static ReportValue number(double value); // kept inexact
    static ReportValue integer(qint64 value) { return number(ReportDecimal::fromInteger(value)); }
    static ReportValue dateTime(const QDateTime &value);
    static ReportValue text(const QString &value);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool isNumber() const { return m_type == Type::Number; }
    bool isText() const { return m_type == Type::Text; }
    bool isExact() const { return m_type == Type::Number && m_exact; }

    // Raw access to what the value holds (meaningful for the matching type only).
    bool boolValue() const { return m_bool; }
    ReportDecimal decimalValue() const { return m_decimal; }
    double doubleValue() const { return m_double; }
    const QDateTime &dateTimeValue() const { return m_dateTime; }
    const QString &textValue() const { return m_text; }

    // Conversions. A number becomes text exactly when it is exact, else with 15 significant
    // digits; a date-time as "yyyy-M-d" with " H:mm:ss" when it has a time of day.
    QString toText() const;
    // Text is read as a decimal (or a float with exponent); a Boolean is 1 or 0; a date-time is
    // its day count since 1899-12-30. Null reads as 0.
    std::optional<ReportValue> toNumber() const;
    std::optional<double> toDouble() const;
    std::optional<qint64> toInteger() const; // numbers are rounded half away from zero
    std::optional<bool> toBool() const;
    std::optional<QDateTime> toDateTime() const;

private:
    Type m_type = Type::Null;
    bool m_bool = false;
    bool m_exact = true;
    ReportDecimal m_decimal;
    double m_double = 0;
    QDateTime m_dateTime;
    QString m_text;
};

// The day count that date-time values convert to and from (whole days since 1899-12-30).
double reportDateToSerial(const QDateTime &value);
QDateTime reportSerialToDate(double serial);
// Reads "yyyy-M-d", "yyyy-M-d H:mm[:ss]" and ISO date-times; an invalid QDateTime otherwise.
QDateTime reportParseDateTime(QStringView text);
QString reportDateTimeText(const QDateTime &value);
