// The program's one database connection: an existing SQLite file named by an ADO-style
// connection string ("...;Data Source=<file>;..."), the column catalogue, statements with
// named parameters, and nested transactions.
#pragma once

#include "libs/dataset/FieldDef.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QVariantMap>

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
    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }

    // Forgets the cached column catalogue (after a schema change).
    void schemaChanged();

signals:
    void connectedChanged(bool connected);

private:
    void loadCatalogue();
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
    int m_depth = 0;
    bool m_catalogueLoaded = false;
    QHash<QString, QList<FieldDef>> m_tables; // lower-case name -> columns, read on demand
    QStringList m_tableOrder;
    QSet<QString> m_views;
};

// Rolls back unless committed: a save that throws half way leaves nothing behind.
class Transaction
{
public:
    explicit Transaction(DbConnection &c) : m_c(c) { m_c.beginTransaction(); }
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
