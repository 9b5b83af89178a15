// The query windows' grid model: the stored bills of one kind, scoped to the company and the
// template and narrowed by a filter, read-only. The query reads only the matching rows' keys
// in the grid's order (sorting runs in SQL) and sums the footer amount in SQL; the rows
// themselves are read a page at a time when the grid shows them, so a table of a million
// bills opens and scrolls without reading every row.
#pragma once

#include "bills/query/AmountTotal.h"
#include "bills/query/FilterTree.h"
#include "bills/query/QueryKind.h"
#include "libs/dataset/Money.h"
#include "ui/ColumnFilterHeader.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DbConnection;
class QSqlQuery;

class QueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        ValueRole = Qt::UserRole + 1, // the program value: QString, Money, QDateTime, bool, int
        RowIdRole                     // the row's key (qint64)
    };

    // Describes the kind against the connection when that has not been done (throws DbError).
    QueryModel(DbConnection *db, const QueryKind &kind, QObject *parent = nullptr);
    ~QueryModel() override;

    const QueryKind &kind() const { return m_kind; }
    QString fieldAt(int column) const { return m_kind.columns.value(column); }
    int columnOf(const QString &field) const;

    void setScope(const QString &taxNo, const QString &templateCode);
    // Dates relative to today are taken from `today`; an invalid date means the day of the query.
    void setFilter(const FilterNode &filter, const QDate &today = QDate());
    const FilterNode &filter() const { return m_filter; }

    // The grid's column filters: at most one per column, each ANDed with the filter and with the
    // others. An empty node clears the column's. They last until cleared (a new query of the
    // window clears them); setting one does not run the query.
    void setColumnFilter(int column, const FilterNode &filter);
    FilterNode columnFilter(int column) const { return m_columnFilters.value(column); }
    bool hasColumnFilter(int column) const { return m_columnFilters.contains(column); }
    void clearColumnFilters() { m_columnFilters.clear(); }
    // The filter the query runs: the filter and every column filter but `exceptColumn`'s.
    FilterNode effectiveFilter(int exceptColumn = -1) const;
    // Up to `limit` distinct values of a column, in order, after the value `after` (invalid: from
    // the first), over the rows of the scope, the filter and the other columns' filters; blanks
    // are left out (the drop-down lists them as one entry). Texts as the grid shows them (dates
    // by the day), values as conditions take them. Throws DbError or FilterError.
    QList<ColumnFilterValue> columnValues(int column, const QVariant &after, int limit) const;

    // Runs the query (keeping the sort). Throws DbError or FilterError; the model is then closed.
    void select();
    // Runs it again, after rows were deleted or stored.
    void refresh() { select(); }
    // No rows, as before the first query.
    void close();
    bool isActive() const { return m_active; }

    // Sorts in SQL; a column of -1 returns to the table's order. Equal values keep key order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // The footer: the exact sum of the kind's sum field over every row of the query.
    bool hasSum() const { return !m_kind.sumField.isEmpty(); }
    int sumColumn() const { return hasSum() ? columnOf(m_kind.sumField) : -1; }
    AmountTotal sum() const { return m_sum; }

    // The summary kinds the footer's menu offers for its item. One query computes all of them,
    // in SQL over the integer amounts, so choosing another kind reads nothing again.
    enum class Summary { Sum, Min, Max, Count, Average, None };
    void setSummary(Summary kind);
    Summary summary() const { return m_summary; }
    // The footer item's value as shown: amounts with two decimals (the average of the exact
    // amounts rounded half away from zero), the count of rows as a whole number; empty for
    // None and for a minimum, maximum or average over no stored amount.
    QString summaryText() const;
    // The stored names of the kinds ("Sum", "Min", ...); an unknown name gives Sum.
    static QString summaryName(Summary kind);
    static Summary summaryFromName(const QString &name);

    // The alignment of a column's cells: its type's own until the user chooses one (only the
    // horizontal part is taken; cells stay centred vertically).
    void setColumnAlignment(int column, Qt::Alignment horizontal);
    Qt::Alignment columnAlignment(int column) const; // horizontal part
    const QHash<int, Qt::Alignment> &chosenAlignments() const { return m_alignments; }

    qint64 rowId(int row) const;
    QList<qint64> rowIds(const QList<int> &rows) const;
    int rowOfId(qint64 id) const; // -1 when the query does not hold it
    // Every field of the stored row (hidden ones too, for reprinting), as program values by
    // field name; empty when the row is no longer stored.
    QVariantMap record(qint64 id) const;

    // Hands every row of the query, in the grid's order, to fn with the stored values (as the
    // database keeps them: amounts in ten-thousandths, dates as ISO text) of the given model
    // columns; reads in pages of its own, leaving the grid's pages alone. Throws DbError.
    void forEachRow(const QList<int> &columns, const std::function<void(int row, const QVariantList &values)> &fn) const;

    // Deletes the rows of these keys in one transaction: all of them or, when one of them is
    // no longer stored under this company and template, none; returns the keys not found.
    // Runs the query again after a delete. Throws DbError.
    QList<qint64> deleteRows(const QList<qint64> &ids);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // How many pages are held now (tests, benchmarks).
    int cachedPages() const { return int(m_pages.size()); }
    static constexpr int PageRows = 128;
    static constexpr int MaxPages = 96;

    // Display text of a stored value of a field type: amounts with two decimals, dates in the
    // process format.
    static QString displayText(const QVariant &stored, FieldType type);
    // The day and time of a stored date-time; false when it holds none.
    static bool splitDateTime(const QVariant &stored, QDate *date, QTime *time);

signals:
    // After every query, sort or delete: the row count and the sum may have changed.
    void queried();
    // The footer's summary kind changed.
    void summaryChanged();

private:
    struct Page
    {
        std::vector<QVariant> values; // PageRows x columns, stored values
        quint64 lastUse = 0;
    };
    QString whereClause() const;
    // The WHERE over the query's rows (scope and filter) for a statement that reads, besides
    // the filter's fields, the field `orderField` (empty: none).
    SqlCondition rowsCondition(const FilterNode &filter, const QString &orderField) const;
    // A column as comparisons of order take it (texts with the language's collation), and as
    // a sort of the query's rows takes it (texts by the language's sort keys).
    QString sortable(int column) const;
    QString orderKey(int column) const;
    QString orderClause() const;
    void runQuery();
    void clearSummary();
    const Page *page(int pageIndex) const;
    void readRows(QSqlQuery &q, int places, const qint64 *ids, int count, const QList<int> &fieldColumns,
                  const std::function<void(int offset, const QVariantList &values)> &fn) const;
    QSqlQuery &pageQuery() const;

    QPointer<DbConnection> m_db;
    QueryKind m_kind;
    QList<FieldType> m_types; // per model column
    QList<FieldDef> m_defs;
    QString m_taxNo;
    QString m_templateCode;
    FilterNode m_filter;
    QMap<int, FilterNode> m_columnFilters;
    QDate m_today;
    bool m_active = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::vector<qint64> m_ids;
    AmountTotal m_sum;
    // The footer item's figures over the query's rows; the kinds read them.
    Summary m_summary = Summary::Sum;
    std::optional<Money> m_min, m_max;
    qint64 m_rowsCounted = 0;   // count(*)
    qint64 m_amountsCounted = 0; // count(amount): the rows the average divides by
    QHash<int, Qt::Alignment> m_alignments; // by column, as the user chose them
    mutable QHash<int, Page> m_pages;
    mutable quint64 m_useClock = 0;
    mutable std::unique_ptr<QSqlQuery> m_pageQuery;
    mutable QHash<qint64, int> m_rowOfId; // built on first use
};
