/*
 * Turns filter operators, group kinds and filter errors into the grid's words in the current
 * language. It does this by mapping each enum value to a grid text and looking that text up.
 */
#include "bills/query/FilterTexts.h"

#include "ui/GridTexts.h"

#include <iterator>

namespace FilterTexts {

QString op(FilterOp op)
{
    // Indexed by the FilterOp value, so the entries must follow the enum's declaration order.
    static constexpr GridText texts[] = {
        GridText::Equals, GridText::DoesNotEqual, GridText::IsLessThan,
        GridText::IsLessThanOrEqualTo, GridText::IsGreaterThan, GridText::IsGreaterThanOrEqualTo,
        GridText::Like, GridText::NotLike, GridText::Between,
        GridText::NotBetween, GridText::In, GridText::NotIn,
        GridText::IsYesterday, GridText::IsToday, GridText::IsTomorrow,
        GridText::IsLastWeek, GridText::IsLastMonth, GridText::IsLastYear,
        GridText::IsThisWeek, GridText::IsThisMonth, GridText::IsThisYear,
        GridText::IsNextWeek, GridText::IsNextMonth, GridText::IsNextYear,
        GridText::IsBlank, GridText::IsNotBlank,
    };
    // Fails the build when an operator is added to FilterOp without its text, because the table
    // size then no longer matches.
    static_assert(std::size(texts) == int(FilterOp::NotBlank) + 1);
    return gridText(texts[int(op)]);
}

QString group(FilterGroupOp op)
{
    static constexpr GridText texts[] = {GridText::GroupAnd, GridText::GroupOr, GridText::GroupNotAnd,
                                         GridText::GroupNotOr};
    static_assert(std::size(texts) == int(FilterGroupOp::NotOr) + 1);
    return gridText(texts[int(op)]);
}

QString cantBuildFilter()
{
    return gridText(GridText::CantBuildFilter);
}

QString invalidValue()
{
    return gridText(GridText::InvalidValue);
}

QString unknownField(const QString &name)
{
    // The message is the cannot-build text followed by the field name exactly as the filter gave
    // it.
    return cantBuildFilter() + QStringLiteral(": ") + name;
}

} // namespace FilterTexts
