/*
 * Saves and loads a filter tree as a JSON document tagged with a format name, a version and the
 * query kind's table. Writing maps operators and joins to the names in OpNames and GroupNames by
 * enum value, and each value by its type. Reading checks the tag and version first. Reader then
 * walks the tree, rejecting anything out of shape with FilterError and converting each value to
 * its field's type. Saving goes through QSaveFile, so the target file is replaced only after a
 * complete write.
 */
#include "bills/query/FilterFile.h"

#include "bills/query/FilterTexts.h"
#include "libs/dataset/Money.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

const QString FormatTag = QStringLiteral("tallyfern-filter");
constexpr int Version = 1;
// Bounds that no hand-made filter comes near; a file beyond them is not a filter.
constexpr qint64 MaxFileSize = 1 << 20;
constexpr int MaxDepth = 32;
constexpr int MaxValues = 5000;

const char *const OpNames[] = {
    "equal", "notEqual", "less", "lessOrEqual", "greater", "greaterOrEqual",
    "like", "notLike", "between", "notBetween", "in", "notIn",
    "yesterday", "today", "tomorrow", "lastWeek", "lastMonth", "lastYear",
    "thisWeek", "thisMonth", "thisYear", "nextWeek", "nextMonth", "nextYear",
    "blank", "notBlank",
};
// OpNames is indexed by FilterOp, so its names must keep the enum's order. The assert checks only
// that the counts agree.
static_assert(std::size(OpNames) == int(FilterOp::NotBlank) + 1);

// Indexed by FilterGroupOp in the same way.
const char *const GroupNames[] = {"and", "or", "notAnd", "notOr"};

QJsonValue valueToJson(const QVariant &v)
{
    // Money is written as text, which fieldValue reads back with Money::parse.
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toString(4);
    if (v.metaType() == QMetaType::fromType<QDate>())
        return v.toDate().toString(Qt::ISODate);
    if (v.metaType() == QMetaType::fromType<bool>())
        return v.toBool();
    // Integers are written as JSON numbers; fieldValue accepts them back only within ±2^53.
    if (v.metaType() == QMetaType::fromType<qint64>())
        return double(v.toLongLong());
    // Any other value, including text, is written through toString.
    return v.toString();
}

QJsonObject nodeToJson(const FilterNode &n)
{
    QJsonObject o;
    if (n.isGroup) {
        QJsonArray items;
        for (const FilterNode &c : n.children)
            items.append(nodeToJson(c));
        o.insert(QStringLiteral("group"), QString::fromLatin1(GroupNames[int(n.groupOp)]));
        o.insert(QStringLiteral("items"), items);
    } else {
        QJsonArray values;
        for (const QVariant &v : n.condition.values)
            values.append(valueToJson(v));
        o.insert(QStringLiteral("field"), n.condition.field);
        o.insert(QStringLiteral("op"), QString::fromLatin1(OpNames[int(n.condition.op)]));
        o.insert(QStringLiteral("values"), values);
    }
    return o;
}

class Reader
{
public:
    explicit Reader(const QueryKind &kind) : m_kind(kind) {}

    FilterNode node(const QJsonValue &value, int depth)
    {
        // The root is at depth 0, so a node at depth 33 is refused.
        if (!value.isObject() || depth > MaxDepth)
            bad();
        const QJsonObject o = value.toObject();
        // A "group" key makes the object a group whatever else it holds. Its items must be an
        // array, which may be empty.
        if (o.contains(QStringLiteral("group"))) {
            FilterNode n = FilterNode::group(groupOp(o.value(QStringLiteral("group"))));
            const QJsonValue items = o.value(QStringLiteral("items"));
            if (!items.isArray())
                bad();
            for (const QJsonValue &item : items.toArray())
                n.children.push_back(node(item, depth + 1));
            return n;
        }
        const QJsonValue field = o.value(QStringLiteral("field"));
        const QJsonValue op = o.value(QStringLiteral("op"));
        const QJsonValue values = o.value(QStringLiteral("values"));
        if (!field.isString() || !op.isString() || !values.isArray())
            bad();
        const QueryField *f = m_kind.field(field.toString());
        // An unknown or unoffered field is reported by its name rather than as a broken file. The
        // editor instead drops such conditions when it shows a tree.
        if (!f || !f->offered())
            throw FilterError(FilterTexts::unknownField(field.toString()));
        FilterCondition c;
        // The stored name is taken from the kind's field, not from the file's text.
        c.field = f->name;
        c.op = filterOp(op);
        for (const QJsonValue &v : values.toArray()) {
            // m_values counts across the whole tree, so the bound of 5000 applies to the file as a
            // whole, not to each condition.
            if (++m_values > MaxValues)
                bad();
            c.values.append(fieldValue(*f, v));
        }
        // Each condition is validated against the kind after its values have been converted.
        validateCondition(c, m_kind);
        FilterNode n;
        n.isGroup = false;
        n.condition = c;
        return n;
    }

    // Every structural failure raises the same message.
    [[noreturn]] static void bad() { throw FilterError(FilterTexts::cantBuildFilter()); }

private:
    FilterGroupOp groupOp(const QJsonValue &v)
    {
        for (int i = 0; i < int(std::size(GroupNames)); ++i)
            if (v.toString() == QLatin1String(GroupNames[i]))
                return FilterGroupOp(i);
        // An unknown name throws here, so the function has no return after the loop.
        bad();
    }

    FilterOp filterOp(const QJsonValue &v)
    {
        for (int i = 0; i < int(std::size(OpNames)); ++i)
            if (v.toString() == QLatin1String(OpNames[i]))
                return FilterOp(i);
        bad();
    }

    QVariant fieldValue(const QueryField &f, const QJsonValue &v)
    {
        const QString invalid = FilterTexts::invalidValue() + QStringLiteral(": ") + f.label;
        switch (f.type) {
        case FieldType::Currency: {
            // A currency value that is not a string, such as a bare JSON number, is refused, as is
            // any text that Money::parse rejects.
            const auto m = v.isString() ? Money::parse(v.toString()) : std::nullopt;
            if (!m)
                throw FilterError(invalid);
            return QVariant::fromValue(*m);
        }
        case FieldType::DateTime: {
            // Only an ISO date string is accepted, and the condition for a date-time field holds a
            // QDate.
            const QDate d = v.isString() ? QDate::fromString(v.toString(), Qt::ISODate) : QDate();
            if (!d.isValid())
                throw FilterError(invalid);
            return d;
        }
        case FieldType::Boolean:
            if (!v.isBool())
                throw FilterError(invalid);
            return v.toBool();
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::AutoInc: {
            const double d = v.toDouble();
            // The value must be a JSON number within ±2^53, past which a double no longer holds
            // every integer exactly, and it must have no fraction. For example, 3.5 fails the
            // round trip through qint64, while 3.0 passes as 3.
            if (!v.isDouble() || d > 9007199254740992.0 || d < -9007199254740992.0 || d != double(qint64(d)))
                throw FilterError(invalid);
            return qint64(d);
        }
        // Every other field type takes a string.
        default:
            if (!v.isString())
                throw FilterError(invalid);
            return v.toString();
        }
    }

    // Held by reference, so a Reader must not outlive the kind it was given.
    const QueryKind &m_kind;
    int m_values = 0;
};

} // namespace

namespace FilterFile {

QString opName(FilterOp op)
{
    return QString::fromLatin1(OpNames[int(op)]);
}

QString groupName(FilterGroupOp op)
{
    return QString::fromLatin1(GroupNames[int(op)]);
}

QByteArray toJson(const FilterNode &root, const QueryKind &kind)
{
    QJsonObject o;
    o.insert(QStringLiteral("format"), FormatTag);
    o.insert(QStringLiteral("version"), Version);
    o.insert(QStringLiteral("table"), kind.table);
    o.insert(QStringLiteral("filter"), nodeToJson(root));
    // Indented output keeps a saved filter readable by hand.
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

FilterNode fromJson(const QByteArray &json, const QueryKind &kind)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        Reader::bad();
    const QJsonObject o = doc.object();
    // toInt(-1) makes a missing or non-numeric version fail the check.
    if (o.value(QStringLiteral("format")).toString() != FormatTag || o.value(QStringLiteral("version")).toInt(-1) != Version)
        Reader::bad();
    Reader reader(kind);
    FilterNode root = reader.node(o.value(QStringLiteral("filter")), 0);
    // Only a group is accepted as the root of a loaded filter.
    if (!root.isGroup)
        Reader::bad();
    return root;
}

void save(const QString &fileName, const FilterNode &root, const QueryKind &kind)
{
    QSaveFile file(fileName);
    const QByteArray data = toJson(root, kind);
    // write must report the full length before commit is tried. On any failure, the uncommitted
    // QSaveFile is discarded and the existing file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw FilterError(file.errorString() + QStringLiteral(": ") + fileName);
}

FilterNode load(const QString &fileName, const QueryKind &kind)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw FilterError(file.errorString() + QStringLiteral(": ") + fileName);
    // The size is checked before anything is read, so a file over 1 MiB is refused without reading
    // it.
    if (file.size() > MaxFileSize)
        Reader::bad();
    return fromJson(file.readAll(), kind);
}

} // namespace FilterFile
