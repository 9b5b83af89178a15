// A data set with a static cursor: the rows of a table, a view or a select statement as of
// opening (or the last refresh), a current row, and editing of table rows with a before-post
// rule, as the program's windows and data module use them.
#pragma once

#include "libs/dataset/FieldDef.h"
#include "libs/dataset/Money.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <functional>

class DbConnection;

class DataSet : public QObject
{
    Q_OBJECT
public:
    enum State { Inactive, Browse, Edit, Insert };

    explicit DataSet(DbConnection *connection, QObject *parent = nullptr);

    DbConnection *connection() const { return m_connection; }

    // A table (or view) by name; optionally only some of its columns.
    void setTableName(const QString &table);
    QString tableName() const { return m_table; }
    void setFieldNames(const QStringList &fields) { m_fieldSubset = fields; }
    // A select statement with named parameters (":a"). A plain "select ... from T [where ...]"
    // over one table can be edited like the table.
    void setSql(const QString &sql);
    QString sql() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value) { m_params.insert(name, value); }
    void clearParams() { m_params.clear(); }
    // Row order: field names separated by ";".
    void setIndexFieldNames(const QString &fields) { m_indexFields = fields; }
    // This data set holds the rows whose detailField equals masterField of the master's current row.
    void setMasterSource(DataSet *master, const QString &masterField, const QString &detailField);

    void open();
    void close();
    void refresh(); // reloads and keeps the current row by its position
    bool isActive() const { return m_state != Inactive; }
    State state() const { return m_state; }

    // The stored rows: a row being added is not one of them until it is posted.
    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    // 0-based; -1 when there are no rows; pendingRow() while a row is being added.
    int recNo() const { return m_current; }
    // Where a list shows the row being added (after the stored rows); -1 when none is.
    int pendingRow() const { return m_state == Insert ? int(m_rows.size()) : -1; }
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void next();
    void prior();
    void last();
    void moveTo(int row);
    // Moves to the first row whose fields (";"-separated) equal the values; false leaves the row.
    bool locate(const QString &fields, const QVariantList &values, Qt::CaseSensitivity cs = Qt::CaseSensitive,
                bool partialKey = false);

    const QList<FieldDef> &fields() const { return m_defs; }
    int fieldIndex(const QString &name) const; // -1 when absent
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    const FieldDef &fieldDef(const QString &name) const;

    // Values of the current row (or of the pending edit). Throws DbError for an unknown field.
    QVariant value(const QString &field) const;
    QString text(const QString &field) const; // as shown: dates in the process format, money with 2 decimals
    int asInteger(const QString &field) const { return value(field).toInt(); }
    bool asBoolean(const QString &field) const { return value(field).toBool(); }
    Money asMoney(const QString &field) const;
    QDateTime asDateTime(const QString &field) const { return value(field).toDateTime(); }
    QByteArray asBytes(const QString &field) const { return value(field).toByteArray(); }
    // A stored value: what exports, reports and look-ups read, whatever is being edited.
    QVariant valueAt(int row, int column) const;
    // As a list shows it: the row being added or changed with the values typed so far.
    QVariant shownValueAt(int row, int column) const;
    static QString displayText(const FieldDef &def, const QVariant &value);

    // Editing (tables and single-table statements only).
    void append();
    void edit();
    void setValue(const QString &field, const QVariant &value);
    void post();   // runs beforePost, checks widths, writes; throws DbError on refusal
    void cancel(); // a new record is dropped, a changed one keeps its stored values
    void deleteRecord();
    bool isReadOnly() const { return m_editTable.isEmpty(); }

    // The before-post rule: may cancel() and throw to refuse the record.
    std::function<void(DataSet &)> beforePost;

signals:
    void opened();
    void closed();
    void rowsReset();        // opened, closed or refreshed
    void rowChanged(int row);
    void rowRemoved(int row);
    // The row being added: shown at row (append), dropped (cancel), stored as row (post).
    void pendingRowAdded(int row);
    void pendingRowRemoved(int row);
    void pendingRowStored(int row);
    void currentChanged(int row);
    void stateChanged(State state);

private:
    struct Row
    {
        QVariant rowid;
        QVariantList values;
    };
    void load();
    void setCurrent(int row);
    void setState(State s);
    void requireActive() const;
    void checkValues(const QVariantList &values) const;
    Row readRow(const QVariant &rowid) const;
    QString selectList() const;
    void masterMoved();

    DbConnection *m_connection;
    QString m_table;
    QString m_sql;
    QString m_editTable; // table that posts go to; empty when read-only
    QStringList m_fieldSubset;
    QVariantMap m_params;
    QString m_indexFields;
    QPointer<DataSet> m_master;
    QString m_masterField;
    QString m_detailField;

    QList<FieldDef> m_defs;
    QList<Row> m_rows;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    State m_state = Inactive;
    QVariantList m_buffer;
    int m_beforeInsert = -1;
};
