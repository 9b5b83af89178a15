/*
 * Checks filter trees against a query kind and turns them into an SQL condition whose values are
 * all bound parameters. SqlBuilder walks the tree recursively and validates each condition as it
 * reaches it, so one bad condition throws and no SQL is returned. It collects the parameters in
 * its own map and names them by count, so each filter needs a fresh builder. Relative dates are
 * resolved against the `today` passed in. scopedCondition puts the company and template condition
 * in front of the user's condition.
 */
#include "bills/query/FilterTree.h"

#include "bills/query/FilterTexts.h"
#include "libs/dataset/DbConnection.h"
#include "libs/dataset/Money.h"

namespace {

bool isWholeNumber(FieldType t)
{
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::AutoInc;
}

bool isText(FieldType t)
{
    return t == FieldType::Text || t == FieldType::Memo;
}

// Each negated operator is built as NOT of the SQL of its positive counterpart from positiveOf.
bool isNegated(FilterOp op)
{
    switch (op) {
    case FilterOp::NotEqual:
    case FilterOp::NotLike:
    case FilterOp::NotBetween:
    case FilterOp::NotIn:
    case FilterOp::NotBlank:
        return true;
    default:
        return false;
    }
}

FilterOp positiveOf(FilterOp op)
{
    switch (op) {
    case FilterOp::NotEqual: return FilterOp::Equal;
    case FilterOp::NotLike: return FilterOp::Like;
    case FilterOp::NotBetween: return FilterOp::Between;
    case FilterOp::NotIn: return FilterOp::In;
    case FilterOp::NotBlank: return FilterOp::Blank;
    default: return op;
    }
}

QString dayText(const QDate &d)
{
    // Stored date-times are ISO text ("2026-03-01 00:00:00", or a bare date): a bare date as
    // the bound sorts before every time of that day, so [day, next day) covers the whole day.
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// The days [from, to) a date operator stands for.
std::pair<QDate, QDate> dateRange(FilterOp op, const QDate &today)
{
    // dayOfWeek is 1 for Monday through 7 for Sunday. For Wednesday 2026-03-04 (3) this steps back
    // 2 days to 2026-03-02. For Sunday 2026-03-08 (7) it steps back 6 days to the same Monday.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const QDate firstOfMonth(today.year(), today.month(), 1);
    const QDate firstOfYear(today.year(), 1, 1);
    switch (op) {
    case FilterOp::Yesterday: return {today.addDays(-1), today};
    case FilterOp::Today: return {today, today.addDays(1)};
    case FilterOp::Tomorrow: return {today.addDays(1), today.addDays(2)};
    case FilterOp::LastWeek: return {monday.addDays(-7), monday};
    case FilterOp::ThisWeek: return {monday, monday.addDays(7)};
    case FilterOp::NextWeek: return {monday.addDays(7), monday.addDays(14)};
    // addMonths and addYears cross year ends: when today is in January, last month starts on
    // December 1 of the previous year.
    case FilterOp::LastMonth: return {firstOfMonth.addMonths(-1), firstOfMonth};
    case FilterOp::ThisMonth: return {firstOfMonth, firstOfMonth.addMonths(1)};
    case FilterOp::NextMonth: return {firstOfMonth.addMonths(1), firstOfMonth.addMonths(2)};
    case FilterOp::LastYear: return {firstOfYear.addYears(-1), firstOfYear};
    case FilterOp::ThisYear: return {firstOfYear, firstOfYear.addYears(1)};
    case FilterOp::NextYear: return {firstOfYear.addYears(1), firstOfYear.addYears(2)};
    // Only date operators have a range; other operators give a pair of null dates.
    default: return {};
    }
}

// Builds SQL for one filter tree and gathers the bound values in params while it works.
class SqlBuilder
{
public:
    SqlBuilder(const QueryKind &kind, const QDate &today) : m_kind(kind), m_today(today) {}

    // Groups that hold no condition are left out. A group whose children are all empty gives an
    // empty string rather than "()".
    QString node(const FilterNode &n)
    {
        if (!n.isGroup)
            return condition(n.condition);
        QStringList parts;
        for (const FilterNode &child : n.children) {
            if (child.isEmpty())
                continue;
            parts << node(child);
        }
        if (parts.isEmpty())
            return {};
        // Or and NotOr join with OR, while And and NotAnd join with AND. The Not kinds then wrap
        // the bracketed list, as in NOT (a AND b).
        const bool orJoin = n.groupOp == FilterGroupOp::Or || n.groupOp == FilterGroupOp::NotOr;
        const QString joined = u'(' + parts.join(orJoin ? QStringLiteral(" OR ") : QStringLiteral(" AND ")) + u')';
        const bool negate = n.groupOp == FilterGroupOp::NotAnd || n.groupOp == FilterGroupOp::NotOr;
        return negate ? QStringLiteral("NOT ") + joined : joined;
    }

    // Filled by bind during node(); read only after the whole tree is built.
    QVariantMap params;

private:
    QString bind(const QVariant &stored)
    {
        // The name comes from the map's current size, so the first value becomes ":f0", the next
        // ":f1", and so on. Names never repeat because the map only grows.
        const QString name = QStringLiteral(":f%1").arg(params.size());
        params.insert(name, stored);
        return name;
    }

    // Gives the form a value is compared in: amounts as Money's integer units, whole numbers as
    // 64-bit integers, Booleans as 1 or 0, and everything else as text.
    QVariant stored(const QueryField &f, const QVariant &v) const
    {
        if (f.type == FieldType::Currency)
            return v.value<Money>().units();
        if (isWholeNumber(f.type))
            return v.toLongLong();
        if (f.type == FieldType::Boolean)
            return v.toBool() ? 1 : 0;
        return v.toString();
    }

    QString condition(const FilterCondition &c)
    {
        // After this check the field exists and is offered, so the dereference below cannot see
        // null. The value count also fits the operator, so values[0] and values[1] are present.
        validateCondition(c, m_kind);
        const QueryField &f = *m_kind.field(c.field);
        const QString col = quoteName(f.name);
        // The comparison is built for the positive operator; the Not is added at the end from the
        // original op.
        const FilterOp op = positiveOf(c.op);
        QString positive;
        if (op == FilterOp::Blank) {
            // Two-valued already: no value and an empty text both count as blank.
            positive = isText(f.type) || f.type == FieldType::DateTime
                           ? QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col)
                           : QStringLiteral("%1 IS NULL").arg(col);
        } else {
            // A stored NULL makes every comparison unknown; "IS NOT NULL AND" turns that into
            // false, so that NOT of a condition or of a group selects exactly the other rows.
            positive = QStringLiteral("(%1 IS NOT NULL AND %2)").arg(col, comparison(f, col, op, c.values));
        }
        return isNegated(c.op) ? QStringLiteral("NOT ") + positive : positive;
    }

    QString comparison(const QueryField &f, const QString &col, FilterOp op, const QVariantList &values)
    {
        if (f.type == FieldType::DateTime)
            return dateComparison(col, op, values);
        // Only Equal can reach this point for a Boolean. NotEqual becomes Equal plus NOT, and
        // Blank is handled before this.
        if (f.type == FieldType::Boolean) // equal only: stored Booleans are 0 or anything else
            return values.value(0).toBool() ? col + QStringLiteral(" <> 0") : col + QStringLiteral(" = 0");
        switch (op) {
        case FilterOp::Equal: return col + QStringLiteral(" = ") + bind(stored(f, values[0]));
        case FilterOp::Less: return col + QStringLiteral(" < ") + bind(stored(f, values[0]));
        case FilterOp::LessOrEqual: return col + QStringLiteral(" <= ") + bind(stored(f, values[0]));
        case FilterOp::Greater: return col + QStringLiteral(" > ") + bind(stored(f, values[0]));
        case FilterOp::GreaterOrEqual: return col + QStringLiteral(" >= ") + bind(stored(f, values[0]));
        case FilterOp::Like: return col + QStringLiteral(" LIKE ") + bind(stored(f, values[0]));
        case FilterOp::Between: {
            QVariant lo = stored(f, values[0]), hi = stored(f, values[1]);
            // Amounts and whole numbers are compared as integers. For example, between 250 and 100
            // binds 100 first, then 250. Text bounds are kept in the order given.
            if (!isText(f.type) && lo.toLongLong() > hi.toLongLong())
                std::swap(lo, hi); // a range typed high to low still means the range
            return col + QStringLiteral(" BETWEEN ") + bind(lo) + QStringLiteral(" AND ") + bind(hi);
        }
        // Binds one parameter per value; validation has already made sure there is at least one.
        case FilterOp::In: {
            QStringList names;
            for (const QVariant &v : values)
                names << bind(stored(f, v));
            return col + QStringLiteral(" IN (") + names.join(QStringLiteral(", ")) + u')';
        }
        default:
            // Any operator with no SQL form here makes the condition unusable.
            throw FilterError(FilterTexts::invalidValue() + QStringLiteral(": ") + f.label);
        }
    }

    QString range(const QString &col, const QDate &from, const QDate &to)
    {
        // %1 appears twice, so the column is compared with both bounds: from the start of `from`
        // up to, but not including, `to`.
        return QStringLiteral("%1 >= %2 AND %1 < %3").arg(col, bind(dayText(from)), bind(dayText(to)));
    }

    // Date values are whole days: "equal" is the whole day, "less than" is before the day,
    // "less or equal" up to the end of the day.
    QString dateComparison(const QString &col, FilterOp op, const QVariantList &values)
    {
        // Relative operators take no value and depend only on the builder's today.
        if (isDateOperator(op)) {
            const auto [from, to] = dateRange(op, m_today);
            return range(col, from, to);
        }
        const QDate d = values.value(0).toDate();
        switch (op) {
        // Worked cases for 2026-03-01: equal gives >= '2026-03-01' AND < '2026-03-02'.
        // Less-or-equal gives < '2026-03-02'. Greater gives >= '2026-03-02'.
        case FilterOp::Equal: return range(col, d, d.addDays(1));
        case FilterOp::Less: return col + QStringLiteral(" < ") + bind(dayText(d));
        case FilterOp::LessOrEqual: return col + QStringLiteral(" < ") + bind(dayText(d.addDays(1)));
        case FilterOp::Greater: return col + QStringLiteral(" >= ") + bind(dayText(d.addDays(1)));
        case FilterOp::GreaterOrEqual: return col + QStringLiteral(" >= ") + bind(dayText(d));
        case FilterOp::Between: {
            QDate lo = d, hi = values.value(1).toDate();
            if (lo > hi)
                std::swap(lo, hi);
            // Both end days are included, so the upper bound is the day after hi.
            return range(col, lo, hi.addDays(1));
        }
        case FilterOp::In: {
            QStringList days;
            for (const QVariant &v : values)
                days << u'(' + range(col, v.toDate(), v.toDate().addDays(1)) + u')';
            return u'(' + days.join(QStringLiteral(" OR ")) + u')';
        }
        default:
            throw FilterError(FilterTexts::invalidValue());
        }
    }

    const QueryKind &m_kind;
    QDate m_today;
};

} // namespace

// Field names match without regard to case. Values must have the same type at each position, so a
// qint64 and an int holding the same number are unequal. Money values are compared through Money's
// own comparison.
bool FilterCondition::operator==(const FilterCondition &o) const
{
    if (field.compare(o.field, Qt::CaseInsensitive) != 0 || op != o.op || values.size() != o.values.size())
        return false;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant &a = values[i], &b = o.values[i];
        if (a.metaType() != b.metaType())
            return false;
        if (a.metaType() == QMetaType::fromType<Money>()) {
            if (a.value<Money>() != b.value<Money>())
                return false;
        } else if (a != b) {
            return false;
        }
    }
    return true;
}

FilterNode FilterNode::group(FilterGroupOp op, std::vector<FilterNode> children)
{
    FilterNode n;
    n.isGroup = true;
    n.groupOp = op;
    n.children = std::move(children);
    return n;
}

FilterNode FilterNode::when(const QString &field, FilterOp op, QVariantList values)
{
    FilterNode n;
    n.isGroup = false;
    n.condition = {field, op, std::move(values)};
    return n;
}

// A condition is never empty. A group is empty when it has no children or when every child is
// itself empty, checked all the way down.
bool FilterNode::isEmpty() const
{
    if (!isGroup)
        return false;
    for (const FilterNode &c : children)
        if (!c.isEmpty())
            return false;
    return true;
}

// For conditions, only the condition is compared. For groups, only the kind and the children, in
// order, are compared.
bool FilterNode::operator==(const FilterNode &o) const
{
    if (isGroup != o.isGroup)
        return false;
    if (!isGroup)
        return condition == o.condition;
    return groupOp == o.groupOp && children == o.children;
}

// Between takes 2 values, In takes at least one (-1), and Blank and the relative date operators
// take none. All other operators take exactly 1.
int operandCount(FilterOp op)
{
    switch (op) {
    case FilterOp::Between:
    case FilterOp::NotBetween:
        return 2;
    case FilterOp::In:
    case FilterOp::NotIn:
        return -1;
    case FilterOp::Blank:
    case FilterOp::NotBlank:
        return 0;
    default:
        return isDateOperator(op) ? 0 : 1;
    }
}

// Depends on Yesterday through NextYear being contiguous in FilterOp's declaration.
bool isDateOperator(FilterOp op)
{
    return op >= FilterOp::Yesterday && op <= FilterOp::NextYear;
}

// Booleans get only equality and blanks. Types not listed get an empty list, so every condition on
// them fails validation.
QList<FilterOp> operatorsFor(FieldType type)
{
    using enum FilterOp;
    const QList<FilterOp> comparisons = {Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual};
    const QList<FilterOp> ranges = {Between, NotBetween, In, NotIn};
    const QList<FilterOp> blanks = {Blank, NotBlank};
    switch (type) {
    case FieldType::Text:
    case FieldType::Memo:
        return comparisons + QList<FilterOp>{Like, NotLike} + ranges + blanks;
    case FieldType::DateTime:
        return comparisons + ranges
             + QList<FilterOp>{Yesterday, Today, Tomorrow, LastWeek, LastMonth, LastYear,
                               ThisWeek, ThisMonth, ThisYear, NextWeek, NextMonth, NextYear}
             + blanks;
    case FieldType::Boolean:
        return QList<FilterOp>{Equal, NotEqual} + blanks;
    case FieldType::Currency:
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc:
        return comparisons + ranges + blanks;
    default:
        return {};
    }
}

// Text, Memo and any type not listed carry a QString.
QMetaType valueTypeFor(FieldType type)
{
    switch (type) {
    case FieldType::Currency: return QMetaType::fromType<Money>();
    case FieldType::DateTime: return QMetaType::fromType<QDate>();
    case FieldType::Boolean: return QMetaType::fromType<bool>();
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc: return QMetaType::fromType<qint64>();
    default: return QMetaType::fromType<QString>();
    }
}

// Checks in this order: the field is known and offered, the operator fits its type, the number of
// values fits the operator, and each value has exactly the expected type. Dates must also be
// valid. For example, Between with one value throws, and so does In with none.
void validateCondition(const FilterCondition &c, const QueryKind &kind)
{
    const QueryField *f = kind.field(c.field);
    if (!f || !f->offered())
        throw FilterError(FilterTexts::unknownField(c.field));
    const QString what = FilterTexts::invalidValue() + QStringLiteral(": ") + f->label;
    if (!operatorsFor(f->type).contains(c.op))
        throw FilterError(what);
    const int n = operandCount(c.op);
    if (n >= 0 ? c.values.size() != n : c.values.isEmpty())
        throw FilterError(what);
    const QMetaType want = valueTypeFor(f->type);
    for (const QVariant &v : c.values) {
        if (v.metaType() != want)
            throw FilterError(what);
        // A QDate of the right type can still be invalid; such a date would give no usable day
        // text.
        if (want == QMetaType::fromType<QDate>() && !v.toDate().isValid())
            throw FilterError(what);
    }
}

// An empty tree gives an empty sql string and no parameters.
SqlCondition filterToSql(const FilterNode &root, const QueryKind &kind, const QDate &today)
{
    SqlBuilder b(kind, today);
    SqlCondition result;
    if (!root.isEmpty())
        result.sql = b.node(root);
    result.params = b.params;
    return result;
}

// The user's SQL is bracketed, so an OR inside it cannot loosen the scope. The :scope names never
// clash with the ":f" names that bind gives.
SqlCondition scopedCondition(const QueryKind &kind, const QString &taxNo, const QString &templateCode,
                             const FilterNode &filter, const QDate &today)
{
    SqlCondition user = filterToSql(filter, kind, today);
    SqlCondition result;
    result.sql = QStringLiteral("%1 = :scopeTaxNo AND %2 = :scopeTemplate")
                     .arg(quoteName(kind.taxNoField), quoteName(kind.templateField));
    if (!user.sql.isEmpty())
        result.sql += QStringLiteral(" AND (") + user.sql + u')';
    result.params = user.params;
    result.params.insert(QStringLiteral(":scopeTaxNo"), taxNo);
    result.params.insert(QStringLiteral(":scopeTemplate"), templateCode);
    return result;
}
