#include "bills/query/QueryModel.h"

#include "data/UserAction.h"
#include "libs/dataset/DbConnection.h"
#include "libs/dataset/DbError.h"
#include "libs/dataset/FieldDef.h"
#include "libs/dataset/SqlSupport.h"
#include "libs/dataset/TextCollation.h"
#include "libs/platform/DateFormats.h"
#include "ui/GridTexts.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// The passes that read every row of a query (the keys, a column's values), 100,000 rows for a
// large company, and the pages the grid shows: read through SQLite's own interface, without a
// QVariant per value nor a text converted to UTF-16, they take a fraction of QSqlQuery's time. A
// statement lives only while one call reads it: a connection cannot close over a statement.
class Statement
{
public:
    Statement(const QSqlDatabase &db, const QString &sql)
    {
        const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
        if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
            throw DbError(QStringLiteral("The connection is not SQLite's."));
        m_db = *static_cast<sqlite3 *const *>(handle.constData());
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK)
            fail();
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(const QVariantMap &params)
    {
        for (auto it = params.begin(); it != params.end(); ++it) {
            const int index = sqlite3_bind_parameter_index(m_statement, it.key().toUtf8().constData());
            if (index <= 0)
                continue;
            const QVariant v = toStorageValue(it.value());
            int rc = SQLITE_OK;
            switch (v.isNull() ? QMetaType::UnknownType : v.metaType().id()) {
            case QMetaType::UnknownType:
                rc = sqlite3_bind_null(m_statement, index);
                break;
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(m_statement, index, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(m_statement, index, v.toDouble());
                break;
            default: {
                const QByteArray utf8 = v.toString().toUtf8();
                rc = sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
                break;
            }
            }
            if (rc != SQLITE_OK)
                fail();
        }
    }
    bool next()
    {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail();
        return false;
    }
    void bindIntegers(const qint64 *values, int count, int places)
    {
        for (int i = 0; i < places; ++i) {
            const int rc = i < count ? sqlite3_bind_int64(m_statement, i + 1, values[i]) : sqlite3_bind_null(m_statement, i + 1);
            if (rc != SQLITE_OK)
                fail();
        }
    }
    // Runs the statement again with new values bound.
    void reset() { sqlite3_reset(m_statement); }
    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    bool isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    bool isInteger(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_INTEGER; }
    int type(int column) const { return sqlite3_column_type(m_statement, column); }
    QString text(int column) const { return QString::fromUtf8(utf8(column)); }
    // The value's UTF-8 text (numbers as SQLite writes them), valid until the next step.
    std::string_view utf8(int column) const
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return text ? std::string_view(text, size_t(sqlite3_column_bytes(m_statement, column))) : std::string_view();
    }
    // The value as the Qt driver gives it: integer, double, text, bytes or null.
    QVariant value(int column) const
    {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            return qint64(sqlite3_column_int64(m_statement, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(m_statement, column);
        case SQLITE_TEXT: {
            const std::string_view t = utf8(column);
            return QString::fromUtf8(t.data(), qsizetype(t.size()));
        }
        case SQLITE_BLOB: {
            const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
            return QByteArray(bytes, sqlite3_column_bytes(m_statement, column));
        }
        default:
            return {};
        }
    }

private:
    [[noreturn]] void fail() const { throwSqliteError(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db))); }
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
};

// Orders the rows of a query by a text column in the language's order (TextCollation), ties in
// key order, NULL first: the order "ORDER BY x COLLATE LOCALE, key" gives. SQLite would sort every
// row's text, or a sort key made for every row; here each distinct text is placed once and the
// rows follow their text's place, so the sort costs less than SQLite's sort by the plain bytes.
class LanguageOrder
{
public:
    void add(qint64 key, std::string_view text, bool isNull)
    {
        uint32_t value = NullValue;
        if (!isNull) {
            auto it = m_values.find(text);
            if (it == m_values.end())
                it = m_values.emplace(std::string(text), uint32_t(m_values.size())).first;
            value = it->second;
        }
        m_rows.push_back({key, value});
    }

    std::vector<qint64> keys(bool descending)
    {
        // The place of each distinct text (NULL before them all).
        std::vector<std::string_view> texts;
        texts.reserve(m_values.size());
        for (const auto &[text, value] : m_values)
            texts.push_back(text);
        TextCollation::sort(texts);
        std::vector<uint32_t> place(m_values.size());
        for (uint32_t i = 0; i < texts.size(); ++i)
            place[m_values.find(texts[i])->second] = i + 1;
        const uint32_t last = uint32_t(texts.size());
        auto placeOf = [&](const Row &r) {
            const uint32_t p = r.value == NullValue ? 0 : place[r.value];
            return descending ? last - p : p;
        };
        // Rows in key order, then a stable counting sort by place.
        if (!std::is_sorted(m_rows.begin(), m_rows.end(), [](const Row &a, const Row &b) { return a.key < b.key; }))
            std::sort(m_rows.begin(), m_rows.end(), [](const Row &a, const Row &b) { return a.key < b.key; });
        std::vector<size_t> start(size_t(last) + 2, 0);
        for (const Row &r : m_rows)
            ++start[placeOf(r) + 1];
        for (size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        std::vector<qint64> keys(m_rows.size());
        for (const Row &r : m_rows)
            keys[start[placeOf(r)]++] = r.key;
        return keys;
    }

private:
    static constexpr uint32_t NullValue = UINT32_MAX;
    struct Row
    {
        qint64 key;
        uint32_t value;
    };
    struct BytesHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
    };
    std::vector<Row> m_rows;
    std::unordered_map<std::string, uint32_t, BytesHash, std::equal_to<>> m_values;
};

// The first `limit` distinct texts of a column in the language's order, kept while the rows go by:
// most rows compare once, with the last text kept, and go.
class FirstTexts
{
public:
    explicit FirstTexts(int limit) : m_limit(size_t(std::max(limit, 0))) {}
    void offer(std::string_view text)
    {
        if (m_limit == 0 || (m_texts.size() == m_limit && TextCollation::compare(text, *m_texts.rbegin()) >= 0))
            return;
        if (m_texts.insert(std::string(text)).second && m_texts.size() > m_limit)
            m_texts.erase(std::prev(m_texts.end()));
    }
    template <typename Fn>
    void forEach(Fn fn) const
    {
        for (const std::string &text : m_texts)
            fn(text);
    }

private:
    struct InOrder
    {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return TextCollation::compare(a, b) < 0; }
    };
    size_t m_limit;
    std::set<std::string, InOrder> m_texts;
};

void prepare(QSqlQuery &q, const QString &sql)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throwSqlError(q);
}

FieldDef defOf(const QueryField &f)
{
    FieldDef d;
    d.name = f.name;
    d.type = f.type;
    d.size = f.size;
    d.caption = f.label;
    return d;
}

// SELECT key, fields... FROM table WHERE key IN (?, ?, ...) with n places.
QString selectByKeys(const QueryKind &kind, const QStringList &fields, int n)
{
    QStringList cols{quoteName(kind.keyField)};
    for (const QString &f : fields)
        cols << quoteName(f);
    QString places;
    places.reserve(n * 3);
    for (int i = 0; i < n; ++i)
        places += i ? QStringLiteral(",?") : QStringLiteral("?");
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)")
        .arg(cols.join(u','), quoteName(kind.table), quoteName(kind.keyField), places);
}

// Whether an index of the query kinds holds a field in order after the company and the template
// (the start-up upgrade makes them: the date for every kind, the amount for the bank kinds).
bool orderedByAnIndex(const QueryKind &kind, const QString &field)
{
    return field.compare(kind.keyField, Qt::CaseInsensitive) == 0 || field.compare(kind.sumField, Qt::CaseInsensitive) == 0
        || field.compare(QLatin1StringView("MakeDate"), Qt::CaseInsensitive) == 0;
}

void collectFields(const FilterNode &node, QStringList *fields)
{
    if (!node.isGroup) {
        fields->append(node.condition.field);
        return;
    }
    for (const FilterNode &child : node.children)
        collectFields(child, fields);
}

} // namespace

QueryModel::QueryModel(DbConnection *db, const QueryKind &kind, QObject *parent)
    : QAbstractTableModel(parent), m_db(db), m_kind(kind)
{
    if (!m_kind.isDescribed() && db)
        m_kind.describe(*db);
    for (const QString &c : std::as_const(m_kind.columns)) {
        const QueryField *f = m_kind.field(c);
        m_types << (f ? f->type : FieldType::Unknown);
        m_defs << (f ? defOf(*f) : FieldDef{});
    }
    if (db)
        connect(db, &DbConnection::connectedChanged, this, [this](bool connected) {
            if (!connected)
                close();
        });
}

QueryModel::~QueryModel() = default;

int QueryModel::columnOf(const QString &field) const
{
    for (int i = 0; i < m_kind.columns.size(); ++i)
        if (m_kind.columns[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void QueryModel::setScope(const QString &taxNo, const QString &templateCode)
{
    m_taxNo = taxNo;
    m_templateCode = templateCode;
}

void QueryModel::setFilter(const FilterNode &filter, const QDate &today)
{
    m_filter = filter;
    m_today = today;
}

void QueryModel::setColumnFilter(int column, const FilterNode &filter)
{
    if (column < 0 || column >= columnCount())
        return;
    if (filter.isEmpty())
        m_columnFilters.remove(column);
    else
        m_columnFilters.insert(column, filter);
}

FilterNode QueryModel::effectiveFilter(int exceptColumn) const
{
    bool any = false;
    for (auto it = m_columnFilters.begin(); it != m_columnFilters.end(); ++it)
        any = any || it.key() != exceptColumn;
    if (!any)
        return m_filter;
    std::vector<FilterNode> parts{m_filter};
    for (auto it = m_columnFilters.begin(); it != m_columnFilters.end(); ++it)
        if (it.key() != exceptColumn)
            parts.push_back(it.value());
    return FilterNode::group(FilterGroupOp::And, std::move(parts));
}

QList<ColumnFilterValue> QueryModel::columnValues(int column, const QVariant &after, int limit) const
{
    QList<ColumnFilterValue> result;
    if (column < 0 || column >= columnCount() || limit <= 0)
        return result;
    if (!m_db || !m_db->isConnected())
        throw DbError(QStringLiteral("Operation is not allowed when the object is closed."));
    const FieldType type = m_types[column];
    const QString col = quoteName(m_kind.columns[column]);
    // Dates by the day, as the grid shows a date and as a condition on a date compares; texts in
    // the language's order, as the grid sorts them.
    const QString value = type == FieldType::DateTime ? QStringLiteral("substr(%1, 1, 10)").arg(col) : col;
    const QString ordered = type == FieldType::DateTime ? value : sortable(column);
    SqlCondition where = rowsCondition(effectiveFilter(column), m_kind.columns[column]);
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %4 IS NOT NULL AND %4 <> ''")
                      .arg(value, quoteName(m_kind.table), where.sql, col);
    if (after.isValid()) {
        QVariant stored = after;
        if (after.metaType() == QMetaType::fromType<Money>())
            stored = after.value<Money>().units();
        else if (after.metaType() == QMetaType::fromType<QDate>())
            stored = after.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        else if (after.metaType() == QMetaType::fromType<bool>())
            stored = after.toBool() ? 1 : 0;
        sql += QStringLiteral(" AND %1 > :after").arg(ordered);
        where.params.insert(QStringLiteral(":after"), stored);
    }
    if (isText(column)) {
        // Texts: the first values in the language's order are picked here as the rows go by; SQL
        // would group the rows by their bytes and then sort every group again by the language.
        Statement values(m_db->database(), sql);
        values.bind(where.params);
        FirstTexts first(limit);
        while (values.next())
            first.offer(values.utf8(0));
        first.forEach([&](const std::string &text) {
            const QString shown = QString::fromUtf8(text.data(), qsizetype(text.size()));
            result.push_back({shown, shown});
        });
        return result;
    }
    // Other values: SQL groups them in their own order, so the first page is the first groups.
    sql += QStringLiteral(" GROUP BY 1 ORDER BY %1 LIMIT :limit").arg(ordered);
    where.params.insert(QStringLiteral(":limit"), limit);
    Statement values(m_db->database(), sql);
    values.bind(where.params);
    while (values.next()) {
        switch (type) {
        case FieldType::Currency: {
            // What another program stored as text is no amount to offer (the query refuses it).
            if (!values.isInteger(0))
                m_defs[column].checkStored(values.value(0));
            const Money m = Money::fromUnits(values.integer(0));
            result.push_back({m.toString(2), QVariant::fromValue(m)});
            break;
        }
        case FieldType::DateTime: {
            const QDate d = QDate::fromString(values.text(0), QStringLiteral("yyyy-MM-dd"));
            if (d.isValid())
                result.push_back({DateFormats::formatDate(d), d});
            break;
        }
        case FieldType::Boolean:
            result.push_back({gridText(values.integer(0) != 0 ? GridText::BooleanTrue : GridText::BooleanFalse),
                              values.integer(0) != 0});
            break;
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::AutoInc:
            result.push_back({QString::number(values.integer(0)), values.integer(0)});
            break;
        default: {
            const QString text = values.text(0);
            result.push_back({text, text});
            break;
        }
        }
    }
    return result;
}

SqlCondition QueryModel::rowsCondition(const FilterNode &filter, const QString &orderField) const
{
    const QDate today = m_today.isValid() ? m_today : QDate::currentDate();
    QStringList fields;
    collectFields(filter, &fields);
    // A statement that reads a column no index holds reads every row of the company from the
    // table. In an index's order that jumps about the table's pages for every row; the keys of
    // the company first (from the scope's index) let SQLite read the rows in key order, one pass
    // over the pages. A condition an index narrows (a date, an amount) keeps the index's plan.
    bool everyRow = !orderField.isEmpty() && !orderedByAnIndex(m_kind, orderField);
    for (const QString &f : std::as_const(fields)) {
        if (orderedByAnIndex(m_kind, f))
            return scopedCondition(m_kind, m_taxNo, m_templateCode, filter, today);
        everyRow = true;
    }
    if (!everyRow)
        return scopedCondition(m_kind, m_taxNo, m_templateCode, filter, today);
    const SqlCondition scope = scopedCondition(m_kind, m_taxNo, m_templateCode, FilterNode(), today);
    const SqlCondition user = filterToSql(filter, m_kind, today);
    SqlCondition result;
    const QString key = quoteName(m_kind.keyField);
    result.sql = QStringLiteral("%1 IN (SELECT %1 FROM %2 WHERE %3)").arg(key, quoteName(m_kind.table), scope.sql);
    if (!user.sql.isEmpty())
        result.sql += QStringLiteral(" AND (") + user.sql + u')';
    result.params = user.params;
    for (auto it = scope.params.begin(); it != scope.params.end(); ++it)
        result.params.insert(it.key(), it.value());
    return result;
}

QString QueryModel::sortable(int column) const
{
    // Texts in the order of the language (pinyin, or a Traditional locale's strokes), as a grid
    // or a spreadsheet on such a desktop sorts them.
    const QString col = quoteName(m_kind.columns[column]);
    if (isText(column))
        return col + QStringLiteral(" COLLATE ") + QLatin1StringView(TextCollation::Name);
    return col;
}

bool QueryModel::isText(int column) const
{
    const FieldType type = m_types.value(column, FieldType::Unknown);
    return type == FieldType::Text || type == FieldType::Memo;
}

QString QueryModel::orderClause() const
{
    // "+key": ordering by the key as an expression makes SQLite find the company's rows by the
    // scope index and sort their keys, instead of walking the whole table in key order. (A text
    // column's order is put together by runQuery.)
    const QString key = quoteName(m_kind.keyField);
    if (m_sortColumn < 0 || m_sortColumn >= m_kind.columns.size())
        return QStringLiteral(" ORDER BY +") + key;
    const QString col = quoteName(m_kind.columns[m_sortColumn]);
    const QString dir = m_sortOrder == Qt::AscendingOrder ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    if (m_kind.columns[m_sortColumn].compare(m_kind.keyField, Qt::CaseInsensitive) == 0)
        return QStringLiteral(" ORDER BY +") + key + dir;
    return QStringLiteral(" ORDER BY ") + col + dir + u',' + key;
}

void QueryModel::select()
{
    beginResetModel();
    m_pages.clear();
    m_rowOfId.clear();
    m_ids.clear();
    clearSummary();
    m_active = false;
    try {
        runQuery();
        m_active = true;
    } catch (...) {
        m_ids.clear();
        clearSummary();
        endResetModel();
        emit queried();
        throw;
    }
    endResetModel();
    emit queried();
}

void QueryModel::runQuery()
{
    if (!m_db || !m_db->isConnected())
        throw DbError(QStringLiteral("Operation is not allowed when the object is closed."));
    const bool sorted = m_sortColumn >= 0 && m_sortColumn < m_kind.columns.size();
    const bool byLanguage = sorted && isText(m_sortColumn);
    const SqlCondition condition = rowsCondition(effectiveFilter(), sorted ? m_kind.columns[m_sortColumn] : QString());
    const QString from = QStringLiteral(" FROM ") + quoteName(m_kind.table) + QStringLiteral(" WHERE ") + condition.sql;

    // One pass: the keys in the grid's order and, beside each, the footer's amount, summed here
    // in integers. SQLite reads the amount from the same index entry or row as the key, where a
    // second statement for the sum would walk the rows again. A text column's order is the
    // language's, put together here from the texts read beside the keys.
    const bool summing = hasSum();
    const int textColumn = summing ? 2 : 1;
    Statement keys(m_db->database(), QStringLiteral("SELECT ") + quoteName(m_kind.keyField)
                                         + (summing ? u',' + quoteName(m_kind.sumField) : QString())
                                         + (byLanguage ? u',' + quoteName(m_kind.columns[m_sortColumn]) : QString()) + from
                                         + (byLanguage ? QString() : orderClause()));
    keys.bind(condition.params);
    LanguageOrder language;
    AmountTotal total;
    qint64 counted = 0;
    qint64 lowest = 0, highest = 0;
    while (keys.next()) {
        if (byLanguage)
            language.add(keys.integer(0), keys.utf8(textColumn), keys.isNull(textColumn));
        else
            m_ids.push_back(keys.integer(0));
        if (!summing)
            continue;
        const int amountType = keys.type(1);
        if (amountType == SQLITE_NULL)
            continue;
        // An amount stored as text or a fraction by another program is refused, as the data
        // sets refuse it, rather than summed as whatever SQLite makes of it.
        if (amountType != SQLITE_INTEGER) {
            FieldDef def;
            if (const QueryField *f = m_kind.field(m_kind.sumField))
                def = defOf(*f);
            def.type = FieldType::Currency;
            def.checkStored(keys.text(1));
        }
        const qint64 units = keys.integer(1);
        total += units;
        lowest = counted == 0 ? units : std::min(lowest, units);
        highest = counted == 0 ? units : std::max(highest, units);
        ++counted;
    }
    if (byLanguage)
        m_ids = language.keys(m_sortOrder == Qt::DescendingOrder);

    m_rowsCounted = qint64(m_ids.size());
    if (summing) {
        m_sum = total;
        if (counted > 0) {
            m_min = Money::fromUnits(lowest);
            m_max = Money::fromUnits(highest);
        }
        m_amountsCounted = counted;
    }
}

void QueryModel::clearSummary()
{
    m_sum = AmountTotal();
    m_min.reset();
    m_max.reset();
    m_rowsCounted = 0;
    m_amountsCounted = 0;
}

void QueryModel::setSummary(Summary kind)
{
    if (kind == m_summary)
        return;
    m_summary = kind;
    emit summaryChanged();
}

QString QueryModel::summaryText() const
{
    switch (m_summary) {
    case Summary::Sum:
        return m_sum.toString(2);
    case Summary::Min:
        return m_min ? m_min->toString(2) : QString();
    case Summary::Max:
        return m_max ? m_max->toString(2) : QString();
    case Summary::Count:
        return QString::number(m_rowsCounted);
    case Summary::Average:
        return m_sum.averageText(m_amountsCounted);
    case Summary::None:
        break;
    }
    return {};
}

namespace {
struct SummaryNameEntry
{
    QueryModel::Summary kind;
    const char *name;
};
constexpr SummaryNameEntry SummaryNames[] = {
    {QueryModel::Summary::Sum, "Sum"},     {QueryModel::Summary::Min, "Min"},
    {QueryModel::Summary::Max, "Max"},     {QueryModel::Summary::Count, "Count"},
    {QueryModel::Summary::Average, "Average"}, {QueryModel::Summary::None, "None"},
};
} // namespace

QString QueryModel::summaryName(Summary kind)
{
    for (const auto &e : SummaryNames)
        if (e.kind == kind)
            return QString::fromLatin1(e.name);
    return QStringLiteral("Sum");
}

QueryModel::Summary QueryModel::summaryFromName(const QString &name)
{
    for (const auto &e : SummaryNames)
        if (name.compare(QLatin1StringView(e.name), Qt::CaseInsensitive) == 0)
            return e.kind;
    return Summary::Sum;
}

void QueryModel::setColumnAlignment(int column, Qt::Alignment horizontal)
{
    if (column < 0 || column >= columnCount())
        return;
    m_alignments.insert(column, horizontal & Qt::AlignHorizontal_Mask);
    if (!m_ids.empty())
        emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::TextAlignmentRole});
}

Qt::Alignment QueryModel::columnAlignment(int column) const
{
    const auto chosen = m_alignments.constFind(column);
    if (chosen != m_alignments.constEnd())
        return *chosen;
    switch (m_types.value(column, FieldType::Unknown)) {
    case FieldType::Currency:
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc:
        return Qt::AlignRight;
    case FieldType::Boolean:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

void QueryModel::close()
{
    if (!m_active && m_ids.empty() && m_pages.isEmpty())
        return;
    beginResetModel();
    m_active = false;
    m_ids.clear();
    m_pages.clear();
    m_rowOfId.clear();
    clearSummary();
    endResetModel();
    emit queried();
}

void QueryModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    if (m_active) // the header asks from inside the event loop: errors end here, shown once
        runUserAction([this] { select(); });
}

qint64 QueryModel::rowId(int row) const
{
    return row >= 0 && row < int(m_ids.size()) ? m_ids[row] : -1;
}

QList<qint64> QueryModel::rowIds(const QList<int> &rows) const
{
    QList<qint64> ids;
    ids.reserve(rows.size());
    for (int r : rows)
        if (r >= 0 && r < int(m_ids.size()))
            ids << m_ids[r];
    return ids;
}

int QueryModel::rowOfId(qint64 id) const
{
    if (m_rowOfId.isEmpty() && !m_ids.empty()) {
        m_rowOfId.reserve(qsizetype(m_ids.size()));
        for (int i = 0; i < int(m_ids.size()); ++i)
            m_rowOfId.insert(m_ids[i], i);
    }
    return m_rowOfId.value(id, -1);
}

QVariantMap QueryModel::record(qint64 id) const
{
    QVariantMap result;
    if (!m_db || !m_db->isConnected())
        return result;
    const QList<FieldDef> defs = m_db->fieldDefs(m_kind.table);
    const QList<QVariantList> rows = m_db->select(QStringLiteral("SELECT * FROM %1 WHERE %2 = :id")
                                                      .arg(quoteName(m_kind.table), quoteName(m_kind.keyField)),
                                                  {{QStringLiteral(":id"), id}});
    if (rows.isEmpty())
        return result;
    const QVariantList &row = rows.front();
    for (int i = 0; i < defs.size() && i < row.size(); ++i)
        result.insert(defs[i].name, defs[i].fromStorage(row[i]));
    return result;
}

namespace {

// Reads the rows of `count` keys (the statement has `places` places; the rest match nothing) and
// hands each to fn with its offset among the keys and the values of the statement's fields after
// the key.
template <typename Fn>
void readRows(Statement &q, int places, const qint64 *ids, int count, int fields, Fn fn)
{
    QHash<qint64, int> offsetOf;
    offsetOf.reserve(count);
    for (int i = 0; i < count; ++i)
        offsetOf.insert(ids[i], i);
    q.reset();
    q.bindIntegers(ids, count, places);
    QVariantList values(fields);
    while (q.next()) {
        const auto it = offsetOf.constFind(q.integer(0));
        if (it == offsetOf.constEnd())
            continue;
        for (int i = 0; i < fields; ++i)
            values[i] = q.value(i + 1);
        fn(*it, values);
    }
}

} // namespace

const QueryModel::Page *QueryModel::page(int pageIndex) const
{
    auto it = m_pages.find(pageIndex);
    if (it != m_pages.end()) {
        it->lastUse = ++m_useClock;
        return &*it;
    }
    if (!m_db || !m_db->isConnected())
        return nullptr;
    const int first = pageIndex * PageRows;
    const int count = std::min(PageRows, int(m_ids.size()) - first);
    if (count <= 0)
        return nullptr;
    const int cols = columnCount();
    Page p;
    p.values.resize(size_t(PageRows) * cols);
    try {
        Statement q(m_db->database(), selectByKeys(m_kind, m_kind.columns, PageRows));
        readRows(q, PageRows, m_ids.data() + first, count, cols, [&](int offset, const QVariantList &values) {
            for (int c = 0; c < cols; ++c)
                p.values[size_t(offset) * cols + c] = values[c];
        });
    } catch (const DbError &) {
        // Painting cannot report: the page shows empty (and is not asked for again on every
        // cell); the next query reports the error.
        std::fill(p.values.begin(), p.values.end(), QVariant());
    }
    if (m_pages.size() >= MaxPages) {
        auto oldest = m_pages.begin();
        for (auto i = m_pages.begin(); i != m_pages.end(); ++i)
            if (i->lastUse < oldest->lastUse)
                oldest = i;
        m_pages.erase(oldest);
    }
    p.lastUse = ++m_useClock;
    return &*m_pages.insert(pageIndex, std::move(p));
}

void QueryModel::forEachRow(const QList<int> &columns, const std::function<void(int row, const QVariantList &values)> &fn) const
{
    if (!m_db || !m_db->isConnected() || m_ids.empty())
        return;
    constexpr int Chunk = 500;
    QStringList fields;
    for (int c : columns)
        fields << m_kind.columns.value(c);
    Statement q(m_db->database(), selectByKeys(m_kind, fields, Chunk));
    // Rows come back in key order: gather a chunk, then hand it on in the grid's order.
    std::vector<QVariantList> chunk(Chunk);
    std::vector<bool> found(Chunk);
    for (int first = 0; first < int(m_ids.size()); first += Chunk) {
        const int count = std::min(Chunk, int(m_ids.size()) - first);
        std::fill(found.begin(), found.end(), false);
        readRows(q, Chunk, m_ids.data() + first, count, int(columns.size()), [&](int offset, const QVariantList &values) {
            chunk[offset] = values;
            found[offset] = true;
        });
        for (int i = 0; i < count; ++i)
            fn(first + i, found[i] ? chunk[i] : QVariantList(columns.size()));
    }
}

QList<qint64> QueryModel::deleteRows(const QList<qint64> &ids)
{
    if (!m_db || !m_db->isConnected())
        throw DbError(QStringLiteral("Operation is not allowed when the object is closed."));
    QList<qint64> missing;
    {
        Transaction t(*m_db);
        QSqlQuery q(m_db->database());
        prepare(q, QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = ? AND %4 = ?")
                       .arg(quoteName(m_kind.table), quoteName(m_kind.keyField), quoteName(m_kind.taxNoField),
                            quoteName(m_kind.templateField)));
        for (qint64 id : ids) {
            q.bindValue(0, id);
            q.bindValue(1, m_taxNo);
            q.bindValue(2, m_templateCode);
            if (!q.exec())
                throwSqlError(q);
            if (q.numRowsAffected() < 1)
                missing << id;
        }
        q.finish();
        if (!missing.isEmpty())
            return missing; // the transaction rolls back: nothing is deleted
        t.commit();
    }
    select();
    return missing;
}

int QueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

int QueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_kind.columns.size());
}

bool QueryModel::splitDateTime(const QVariant &stored, QDate *date, QTime *time)
{
    // The stored form is "yyyy-MM-dd HH:mm:ss" or a bare "yyyy-MM-dd": read the digits
    // directly, which is many times faster than a date-time in local time.
    const QString text = stored.toString();
    const QStringView s(text);
    auto number = [&](int from, int length, int *out) {
        int n = 0;
        for (int i = from; i < from + length; ++i) {
            if (s[i] < u'0' || s[i] > u'9')
                return false;
            n = n * 10 + (s[i].unicode() - u'0');
        }
        *out = n;
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    if ((s.size() == 10 || (s.size() == 19 && (s[10] == u' ' || s[10] == u'T') && s[13] == u':' && s[16] == u':'))
        && s[4] == u'-' && s[7] == u'-' && number(0, 4, &y) && number(5, 2, &mo) && number(8, 2, &d)
        && (s.size() == 10 || (number(11, 2, &h) && number(14, 2, &mi) && number(17, 2, &se)))) {
        *date = QDate(y, mo, d);
        *time = QTime(h, mi, se);
        return date->isValid() && time->isValid();
    }
    FieldDef def;
    def.type = FieldType::DateTime;
    const QDateTime dt = def.fromStorage(stored).toDateTime();
    *date = dt.date();
    *time = dt.time();
    return dt.isValid();
}

QString QueryModel::displayText(const QVariant &stored, FieldType type)
{
    if (stored.isNull())
        return {};
    switch (type) {
    case FieldType::Currency:
        // What another program stored as text is shown as it is, never as an amount it is not.
        if (stored.typeId() == QMetaType::QString || stored.typeId() == QMetaType::Double)
            return stored.toString();
        return Money::fromUnits(stored.toLongLong()).toString(2);
    case FieldType::DateTime: {
        QDate date;
        QTime time;
        if (!splitDateTime(stored, &date, &time))
            return {};
        return DateFormats::formatDateTime(QDateTime(date, time, Qt::UTC));
    }
    case FieldType::Boolean:
        return {}; // shown as a check mark
    default:
        return stored.toString();
    }
}

QVariant QueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_ids.size()) || index.column() >= columnCount())
        return {};
    if (role == RowIdRole)
        return m_ids[index.row()];
    const FieldType type = m_types[index.column()];
    if (role == Qt::TextAlignmentRole)
        return int(columnAlignment(index.column()) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != ValueRole && role != Qt::CheckStateRole && role != Qt::ToolTipRole)
        return {};
    if (role == Qt::CheckStateRole && type != FieldType::Boolean)
        return {};
    const Page *p = page(index.row() / PageRows);
    if (!p)
        return {};
    const QVariant &v = p->values[size_t(index.row() % PageRows) * m_kind.columns.size() + index.column()];
    switch (role) {
    case ValueRole:
        return m_defs[index.column()].fromStorage(v);
    case Qt::CheckStateRole:
        return v.isNull() ? QVariant() : QVariant(v.toLongLong() != 0 ? Qt::Checked : Qt::Unchecked);
    default:
        return displayText(v, type);
    }
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole) {
        const QueryField *f = m_kind.field(m_kind.columns[section]);
        return f ? f->label : m_kind.columns[section];
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags QueryModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}
