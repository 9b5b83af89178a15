// A data set with a static cursor: the rows of a table, a view or a select statement as of
// opening (or the last refresh), a current row, and editing of table rows with a before-post
// rule, as the program's windows and data module use them.
#pragma once

#include "libs/dataset/DbConnection.h"
#include "libs/dataset/FieldDef.h"
#include "libs/dataset/Money.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <functional>

class DbError;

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
    // Never edited, whatever it reads (the look-ups' own queries); set before opening.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    void open();
    void close();
    // Reads the rows again and stays on the same row when it is still there (else on the same
    // position). A pending edit is discarded (editDiscarded).
    void refresh();
    bool isActive() const { return m_state != Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == Edit || m_state == Insert; }

    // The stored rows: a row being added is not one of them until it is posted.
    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    // 0-based; -1 when there are no rows; pendingRow() while a row is being added.
    int recNo() const { return m_current; }
    // Where a list shows the row being added (after the stored rows); -1 when none is.
    int pendingRow() const { return m_state == Insert ? int(m_rows.size()) : -1; }
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    // Moving to another row (and append) while a row is being added or changed is refused with
    // DbError (Editing): the pending edit is its owner's to post or cancel, never stored by a move.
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
    // Runs beforePost, checks widths, writes; throws DbError on refusal. A change goes to the
    // row as it was read: when another program changed or removed it since, nothing is stored,
    // the rows are read again and DbError (RowChanged) is thrown.
    void post();
    void cancel(); // a new record is dropped, a changed one keeps its stored values
    // Deletes the current row as it was read; as post, RowChanged when it is not there.
    void deleteRecord();
    bool isReadOnly() const { return m_editTable.isEmpty(); }

    // The before-post rule: may cancel() and throw to refuse the record.
    std::function<void(DataSet &)> beforePost;

    // Called by the connection when a transaction this data set wrote in was rolled back, or
    // the file's rows were replaced: the rows are read again (the data set is closed when that
    // fails, never left showing rows that are gone).
    void readAgain();

signals:
    void opened();
    void closed();
    // Every change of the rows is announced before it is made and told after it, so that
    // a list over them never sees rows that are gone.
    void rowsAboutToBeReset();
    void rowsReset();        // opened, closed or read again
    void rowChanged(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    // The row being added: shown at row (append), dropped (cancel), stored as row (post).
    void pendingRowAboutToBeAdded(int row);
    void pendingRowAdded(int row);
    void pendingRowAboutToBeRemoved(int row);
    void pendingRowRemoved(int row);
    void pendingRowStored(int row);
    void currentChanged(int row);
    void stateChanged(State state);
    // A pending add or change was dropped by the data set itself (its rows were read again),
    // not by its owner's cancel.
    void editDiscarded();

private:
    struct Row
    {
        QVariant rowid;
        QVariantList stored; // as the database holds them
    };
    void load(const QVariant &keepRowid = {}, int keepPosition = -1);
    // Reads the rows again, staying on the current row as load finds it again.
    void loadAtCurrent();
    void setCurrent(int row);
    void setState(State s);
    void requireActive() const;
    void requireBrowsing(int target) const;
    void checkValues(const QVariantList &values) const;
    Row readRow(const QVariant &rowid) const;
    RowImage imageOf(const Row &row) const;
    static QString selectList(const QList<FieldDef> &defs);
    void masterMoved();
    [[noreturn]] void changedElsewhere(const DbError &error);

    DbConnection *m_connection;
    QString m_table;
    QString m_sql;
    QString m_editTable; // table that posts go to; empty when read-only
    QList<int> m_matched; // the fields that are columns of the edit table: a change matches them
    QStringList m_fieldSubset;
    QVariantMap m_params;
    QString m_indexFields;
    QPointer<DataSet> m_master;
    QString m_masterField;
    QString m_detailField;
    bool m_readOnly = false;

    QList<FieldDef> m_defs;
    QList<Row> m_rows;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    State m_state = Inactive;
    QVariantList m_buffer;
    int m_beforeInsert = -1;
};
