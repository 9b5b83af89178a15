// Exact money: a signed count of ten-thousandths, as the database's Currency columns hold it.
// Parsing and printing go through decimal text only, so no binary float ever touches an amount.
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

class Money
{
public:
    static constexpr int Scale = 10000; // four decimal places

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) { Money m; m.m_units = units; return m; }
    static constexpr Money fromYuan(qint64 yuan) { return fromUnits(yuan * Scale); }

    // Reads "-12.5", "0012.50", ".5", "12." (a lone "." is 0); blanks around are allowed.
    // More than four decimals, a second sign or point, other characters or an amount beyond
    // ±922337203685477.5807 give nothing.
    static std::optional<Money> parse(QStringView text);

    constexpr qint64 units() const { return m_units; }
    qint64 wholeYuan() const { return m_units / Scale; }   // truncated towards zero
    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }

    // Fixed decimals, rounded half away from zero: toString(2) of 1234.5678 is "1234.57".
    QString toString(int decimals = 2) const;
    // Rounded to whole cents (half away from zero).
    Money roundedToCents() const;

    // Sums and differences never wrap: one beyond the range throws DbError (OutOfRange).
    friend constexpr Money operator+(Money a, Money b)
    {
        qint64 r = 0;
        if (__builtin_add_overflow(a.m_units, b.m_units, &r))
            outOfRange();
        return fromUnits(r);
    }
    friend constexpr Money operator-(Money a, Money b)
    {
        qint64 r = 0;
        if (__builtin_sub_overflow(a.m_units, b.m_units, &r))
            outOfRange();
        return fromUnits(r);
    }
    friend constexpr Money operator-(Money a) { return Money() - a; }
    Money &operator+=(Money o) { return *this = *this + o; }
    Money &operator-=(Money o) { return *this = *this - o; }
    friend constexpr auto operator<=>(Money, Money) = default;

private:
    [[noreturn]] static void outOfRange();
    qint64 m_units = 0;
};

Q_DECLARE_METATYPE(Money)
