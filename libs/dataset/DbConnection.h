// The program's one database connection: an existing SQLite file named by an ADO-style
// connection string ("...;Data Source=<file>;..."), the column catalogue, statements with
// named parameters, nested transactions, and changes that land on a row as it was read.
#pragma once

#include "libs/dataset/FieldDef.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QVariantMap>

class DataSet;

// A row of a table as it was read: its row id and the stored values of some of its columns.
// A change or delete matches all of them, so that it never lands on a row that another program
// has changed, removed or renumbered (a restore) since.
struct RowImage
{
    QVariant rowid;
    QStringList columns;
    QVariantList stored;
};

enum class TransactionMode {
    Write, // takes the write lock at once, waiting while another program holds it
    Read   // a consistent view for reading only
};

class DbConnection : public QObject
{
    Q_OBJECT
public:
    explicit DbConnection(QObject *parent = nullptr);
    ~DbConnection() override;

    QString connectionString() const { return m_connectionString; }
    void setConnectionString(const QString &s) { m_connectionString = s; }
    // The "Data Source" of a connection string.
    static QString dataSource(const QString &connectionString);

    // Opens the file of the connection string. The file must exist: it is never created.
    // Throws DbError.
    void open();
    void close();
    bool isConnected() const { return m_open; }
    QSqlDatabase database() const;

    // Columns of a table or view as the schema declares them (cached until the schema changes).
    QList<FieldDef> fieldDefs(const QString &table);
    QStringList fieldNames(const QString &table);
    bool isView(const QString &name);
    // The definition of a result column of a statement: found by name in the tables the
    // statement names first, then in any table. Nothing found gives an Unknown field.
    FieldDef resolveColumn(const QString &column, const QStringList &preferredTables);

    // Runs a statement that returns no rows; returns the rows affected. Throws DbError.
    int execute(const QString &sql, const QVariantMap &params = {});
    // Runs a statement and returns its rows as stored values (for small look-ups).
    QList<QVariantList> select(const QString &sql, const QVariantMap &params = {});

    // Nested transactions: the outermost begin/commit is the real one, inner ones are savepoints.
    // A rollback makes every data set that wrote inside what it undoes read its rows again.
    void beginTransaction(TransactionMode mode = TransactionMode::Write);
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }

    // Changes the columns of the row that still holds `asRead`, or deletes it; exactly one row
    // or none. None throws DbError (RowChanged) and changes nothing.
    void updateRow(const QString &table, const RowImage &asRead, const QList<QPair<QString, QVariant>> &stored);
    void deleteRow(const QString &table, const RowImage &asRead);

    // Forgets the cached column catalogue (after a schema change).
    void schemaChanged();

    // The file's rows were replaced under the open data sets (a restore): each reads its rows
    // again, and an edit pending on one is discarded. Reopening the connection does the same.
    void notifyDataReplaced();

    // A data set wrote inside the running transaction (for the rollback).
    void noteWrite(DataSet *dataSet);

signals:
    void connectedChanged(bool connected);
    void dataReplaced();

private:
    void loadCatalogue();
    void rereadWritten(int level);
    const QList<FieldDef> &columnsOf(const QString &lowerName);
    struct SchemaObject
    {
        QString name;
        bool view = false;
        QString sql;
    };
    QHash<QString, SchemaObject> m_objects; // lower-case name -> object
    QString m_connectionString;
    QString m_name;
    bool m_open = false;
    bool m_wasOpen = false;
    int m_depth = 0;
    QList<QPair<int, QPointer<DataSet>>> m_written; // depth of the transaction, data set
    bool m_catalogueLoaded = false;
    QHash<QString, QList<FieldDef>> m_tables; // lower-case name -> columns, read on demand
    QStringList m_tableOrder;
    QSet<QString> m_views;
};

// Rolls back unless committed: a save that throws half way leaves nothing behind.
class Transaction
{
public:
    explicit Transaction(DbConnection &c, TransactionMode mode = TransactionMode::Write) : m_c(c) { m_c.beginTransaction(mode); }
    ~Transaction()
    {
        if (!m_done) {
            try { m_c.rollback(); } catch (...) {}
        }
    }
    void commit() { m_c.commit(); m_done = true; }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    DbConnection &m_c;
    bool m_done = false;
};

// A statement run for its effect (schema upgrade, user statements, clearing tables).
class SqlCommand
{
public:
    explicit SqlCommand(DbConnection *c) : m_c(c) {}
    QString commandText;
    QVariantMap parameters;
    int execute() { return m_c->execute(commandText, parameters); }

private:
    DbConnection *m_c;
};

// Quotes a table or column name for SQL (names only; values are always bound).
QString quoteName(const QString &name);
