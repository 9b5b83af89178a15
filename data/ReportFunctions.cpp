/*
 * Implements the named functions that print templates call, dispatching on the name without regard
 * to case. Each argument is evaluated through the call, converted to a date, decimal text or
 * integer, and passed to the capital or digit converters. Conversion failures and converter errors
 * are both rethrown as ReportError, so the engine sees a single error type.
 */
#include "data/ReportFunctions.h"
#include "data/Capitals.h"

#include "libs/report/ReportTexts.h"

#include <algorithm>
#include <limits>

namespace {

bool sameName(const QString &name, QStringView known)
{
    return name.compare(known, Qt::CaseInsensitive) == 0;
}

QDate dateOf(const ReportValue &value)
{
    const auto d = value.toDateTime();
    // A value that cannot be read as a date raises an error quoting its text.
    if (!d)
        throw ReportError(reportText(ReportText::NotADate).arg(value.toText()));
    return d->date();
}

// A number as plain decimal text: exact values as they are, others with 15 significant digits
// (0.7*3 reads 2.1), never in exponent form.
QString numberText(const ReportValue &value)
{
    if (value.isNumber() && !value.isExact()) {
        // If fromDouble fails, the value's own text is used instead.
        if (const auto d = ReportDecimal::fromDouble(value.doubleValue()))
            return d->toString();
    }
    return value.toText();
}

qint64 integerOf(const ReportValue &value)
{
    const auto i = value.toInteger();
    if (!i)
        throw ReportError(reportText(ReportText::NotANumber).arg(value.toText()));
    return *i;
}

// Converts a converter's ConvertError into a ReportError that carries the same message.
template <typename Fn>
ReportValue capitals(Fn fn)
{
    try {
        return ReportValue::text(fn());
    } catch (const ConvertError &e) {
        throw ReportError(e.message());
    }
}

} // namespace

bool RMReport1UserFunction(const QString &name, ReportFunctionCall &call, ReportValue &result)
{
    if (sameName(name, u"my_strtoyear")) {
        call.requireArguments(1);
        // dateOf runs inside the lambda, so its own ReportError passes straight through unchanged.
        result = capitals([&] { return YearToCapitals(dateOf(call.argument(0))); });
        return true;
    }
    if (sameName(name, u"my_strtomonth")) {
        call.requireArguments(1);
        result = capitals([&] { return MonthToCapitals(dateOf(call.argument(0))); });
        return true;
    }
    if (sameName(name, u"my_strtodday")) {
        call.requireArguments(1);
        result = capitals([&] { return DayToCapitals(dateOf(call.argument(0))); });
        return true;
    }
    if (sameName(name, u"my_DXZH")) {
        call.requireArguments(1);
        result = capitals([&] { return AmountToCapitals(numberText(call.argument(0))); });
        return true;
    }
    if (sameName(name, u"my_DXZH1")) {
        call.requireArguments(1);
        result = capitals([&] { return DigitsToCapitals(numberText(call.argument(0))); });
        return true;
    }
    if (sameName(name, u"GetWNum")) {
        call.requireArguments(2);
        // The position is evaluated first, as templates have always seen it.
        const qint64 position = integerOf(call.argument(1));
        const qint64 number = integerOf(call.argument(0));
        // A position past any 64-bit number's digits reads a padding zero.
        const int clamped = int(std::clamp<qint64>(position, std::numeric_limits<int>::min(), 64));
        try {
            result = ReportValue::integer(DigitAt(number, clamped));
        } catch (const ConvertError &e) {
            throw ReportError(e.message());
        }
        return true;
    }
    // Returning false without touching result lets the engine report the name as unknown.
    return false;
}
