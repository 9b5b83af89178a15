// The query windows' filter: a tree of groups (and, or, not and, not or) and conditions over
// the fields a query kind offers, and its translation to an SQL condition whose values are all
// bound parameters. Field names come only from the kind's fixed list.
#pragma once

#include "bills/query/QueryKind.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <stdexcept>
#include <vector>

enum class FilterGroupOp { And, Or, NotAnd, NotOr };

enum class FilterOp {
    Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual,
    Like, NotLike, Between, NotBetween, In, NotIn,
    Yesterday, Today, Tomorrow, LastWeek, LastMonth, LastYear,
    ThisWeek, ThisMonth, ThisYear, NextWeek, NextMonth, NextYear,
    Blank, NotBlank
};

// Values a condition compares with, by the field's type: QString for text, Money for
// amounts, QDate for dates, bool for Booleans, qint64 for whole numbers.
struct FilterCondition
{
    QString field;
    FilterOp op = FilterOp::Equal;
    QVariantList values;

    bool operator==(const FilterCondition &o) const;
};

struct FilterNode
{
    bool isGroup = true;
    FilterGroupOp groupOp = FilterGroupOp::And;
    std::vector<FilterNode> children; // groups only
    FilterCondition condition;        // conditions only

    static FilterNode group(FilterGroupOp op, std::vector<FilterNode> children = {});
    static FilterNode when(const QString &field, FilterOp op, QVariantList values = {});

    // True when the tree holds no condition at all (empty groups count as nothing).
    bool isEmpty() const;
    bool operator==(const FilterNode &o) const;
};

// A filter the program cannot use: an unknown field, an operator the field's type does not
// take, a missing or wrongly typed value. The message is for the user.
class FilterError : public std::runtime_error
{
public:
    explicit FilterError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// How many values an operator takes: 0, 1, 2 (between), or -1 for one or more (in).
int operandCount(FilterOp op);
// The operators the filter offers for a field of this type, in the order they are listed.
QList<FilterOp> operatorsFor(FieldType type);
bool isDateOperator(FilterOp op); // yesterday ... next year

// The value type conditions on a field of this type carry (QMetaType id).
QMetaType valueTypeFor(FieldType type);

// Checks the condition against the kind; throws FilterError.
void validateCondition(const FilterCondition &c, const QueryKind &kind);

struct SqlCondition
{
    QString sql;        // empty when the filter sets no condition
    QVariantMap params; // ":name" -> stored value
};

// The SQL condition of a filter. Dates relative to today (today, this week, ...) are taken
// from `today`; weeks start on Monday. Throws FilterError.
SqlCondition filterToSql(const FilterNode &root, const QueryKind &kind, const QDate &today);

// The filter of a query window: the company and template condition, and the user's condition
// in brackets joined to it by AND, so that nothing in it can widen the scope.
SqlCondition scopedCondition(const QueryKind &kind, const QString &taxNo, const QString &templateCode,
                             const FilterNode &filter, const QDate &today);
