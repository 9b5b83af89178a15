#include "libs/dataset/DbConnection.h"
#include "libs/dataset/DataSet.h"
#include "libs/dataset/DbError.h"
#include "libs/dataset/SqlSupport.h"
#include "libs/dataset/TextCollation.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUuid>

#include <sqlite3.h>

QString quoteName(const QString &name)
{
    QString n = name;
    return u'"' + n.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

namespace {

[[noreturn]] void fail(const QSqlError &e)
{
    throwSqlError(e);
}

// Captions written as "-- caption" behind each column of a CREATE TABLE.
QHash<QString, QString> captionsFromSql(const QString &sql)
{
    QHash<QString, QString> result;
    static const QRegularExpression line(QString::fromUtf8(R"re(^\s*"?(\w+)"?\s+[^\n]*?--\s*([^\n]*?)\s*$)re"),
                                         QRegularExpression::MultilineOption);
    auto it = line.globalMatch(sql);
    while (it.hasNext()) {
        const auto m = it.next();
        result.insert(m.captured(1).toLower(), m.captured(2));
    }
    return result;
}

// SQLite counts its memory under a lock that every allocation of the process takes (the sort
// of an ORDER BY allocates for each row it sorts); the program reads none of those counts.
// Settable only before SQLite starts, so before the process's first connection opens; later
// calls are refused and change nothing.
void configureSqlite()
{
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    Q_UNUSED(configured);
}

} // namespace

DbConnection::DbConnection(QObject *parent)
    : QObject(parent), m_name(QStringLiteral("tallyfern-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

DbConnection::~DbConnection()
{
    close();
    QSqlDatabase::removeDatabase(m_name);
}

QString DbConnection::dataSource(const QString &connectionString)
{
    for (const QString &part : connectionString.split(u';')) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq > 0 && part.left(eq).trimmed().compare(u"Data Source", Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1).trimmed();
    }
    return {};
}

QSqlDatabase DbConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

void DbConnection::open()
{
    if (m_open)
        return;
    const QString file = dataSource(m_connectionString);
    if (file.isEmpty())
        throw DbError(QStringLiteral("The connection string names no data source."));
    if (!QFileInfo(file).isFile())
        throw DbError(QStringLiteral("Could not find file '%1'.").arg(file), DbError::Kind::CannotOpen);
    configureSqlite();
    QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                     : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    // mode=rw: an existing file only; SQLite would otherwise create an empty one.
    db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw"));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        fail(db.lastError());
    // SQLite opens lazily: make it read the header now, so a file that is no database fails here.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
        const QSqlError e = probe.lastError();
        probe.finish();
        db.close();
        fail(e);
    }
    probe.finish();
    // A page cache of 64 MiB (SQLite's default is 2 MiB): the query windows read the rows of a
    // large company again on every sort and filter, and a cached page costs no read of the file.
    probe.exec(QStringLiteral("pragma cache_size = -65536"));
    TextCollation::registerOn(db);
    m_open = true;
    m_depth = 0;
    m_written.clear();
    schemaChanged();
    emit connectedChanged(true);
    // While it was closed the file may have been replaced (a compaction puts a new file in
    // its place, renumbering rows): what the open data sets hold is read again.
    if (m_wasOpen)
        emit dataReplaced();
    m_wasOpen = true;
}

void DbConnection::close()
{
    if (!m_open)
        return;
    QSqlDatabase db = database();
    if (m_depth > 0)
        QSqlQuery(db).exec(QStringLiteral("rollback"));
    m_depth = 0;
    m_written.clear();
    db.close();
    m_open = false;
    schemaChanged();
    emit connectedChanged(false);
}

void DbConnection::schemaChanged()
{
    m_catalogueLoaded = false;
    m_tables.clear();
    m_objects.clear();
    m_tableOrder.clear();
    m_views.clear();
}

void DbConnection::loadCatalogue()
{
    // Only the list of tables and views: their columns are read when first asked for, so
    // that start-up pays for the one table it looks at.
    if (m_catalogueLoaded || !m_open)
        return;
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("select name, type, sql from sqlite_master where type in ('table','view') and name not like 'sqlite_%' order by rowid")))
        fail(q.lastError());
    while (q.next()) {
        const QString name = q.value(0).toString();
        m_objects.insert(name.toLower(), {name, q.value(1).toString() == u"view", q.value(2).toString()});
        m_tableOrder.append(name.toLower());
        if (q.value(1).toString() == u"view")
            m_views.insert(name.toLower());
    }
    m_catalogueLoaded = true;
}

const QList<FieldDef> &DbConnection::columnsOf(const QString &lowerName)
{
    static const QList<FieldDef> none;
    loadCatalogue();
    const auto cached = m_tables.constFind(lowerName);
    if (cached != m_tables.constEnd())
        return *cached;
    const auto object = m_objects.constFind(lowerName);
    if (object == m_objects.constEnd())
        return none;
    QHash<QString, QString> captions = captionsFromSql(object->sql);
    if (object->view) {
        // A view's columns carry the captions their tables give them.
        captions.clear();
        for (const QString &t : std::as_const(m_tableOrder)) {
            const auto o = m_objects.constFind(t);
            if (o->view)
                continue;
            const auto more = captionsFromSql(o->sql);
            for (auto it = more.begin(); it != more.end(); ++it)
                if (!captions.contains(it.key()))
                    captions.insert(it.key(), it.value());
        }
    }
    QList<FieldDef> defs;
    QSqlQuery info(database());
    if (!info.exec(QStringLiteral("pragma table_info(%1)").arg(quoteName(object->name))))
        fail(info.lastError());
    while (info.next()) {
        FieldDef d;
        d.name = info.value(1).toString();
        d.type = FieldDef::typeFromDeclared(info.value(2).toString(), &d.size, info.value(5).toInt() == 1);
        d.caption = captions.value(d.name.toLower());
        defs.append(d);
    }
    return *m_tables.insert(lowerName, defs);
}

QList<FieldDef> DbConnection::fieldDefs(const QString &table)
{
    return columnsOf(table.toLower());
}

bool DbConnection::isView(const QString &name)
{
    loadCatalogue();
    return m_views.contains(name.toLower());
}

QStringList DbConnection::fieldNames(const QString &table)
{
    QStringList names;
    for (const FieldDef &d : fieldDefs(table))
        names << d.name;
    return names;
}

FieldDef DbConnection::resolveColumn(const QString &column, const QStringList &preferredTables)
{
    loadCatalogue();
    auto find = [&](const QString &table) -> const FieldDef * {
        for (const FieldDef &d : columnsOf(table.toLower()))
            if (d.name.compare(column, Qt::CaseInsensitive) == 0)
                return &d;
        return nullptr;
    };
    for (const QString &t : preferredTables)
        if (const FieldDef *d = find(t)) {
            FieldDef copy = *d;
            copy.name = column;
            return copy;
        }
    for (const QString &t : m_tableOrder)
        if (const FieldDef *d = find(t)) {
            FieldDef copy = *d;
            copy.name = column;
            if (copy.type == FieldType::AutoInc)
                copy.type = FieldType::Integer;
            return copy;
        }
    FieldDef unknown;
    unknown.name = column;
    return unknown;
}

int DbConnection::execute(const QString &sql, const QVariantMap &params)
{
    if (!m_open)
        throw DbError(QStringLiteral("Operation is not allowed when the object is closed."));
    QSqlQuery q(database());
    if (!q.prepare(sql))
        fail(q.lastError());
    bindNamed(q, params);
    if (!q.exec())
        fail(q.lastError());
    const int affected = q.numRowsAffected();
    if (sql.trimmed().startsWith(u"alter", Qt::CaseInsensitive) || sql.trimmed().startsWith(u"create", Qt::CaseInsensitive)
        || sql.trimmed().startsWith(u"drop", Qt::CaseInsensitive))
        schemaChanged();
    return affected;
}

QList<QVariantList> DbConnection::select(const QString &sql, const QVariantMap &params)
{
    if (!m_open)
        throw DbError(QStringLiteral("Operation is not allowed when the object is closed."));
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fail(q.lastError());
    bindNamed(q, params);
    if (!q.exec())
        fail(q.lastError());
    QList<QVariantList> rows;
    const int columns = q.record().count();
    while (q.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row << q.value(i);
        rows << row;
    }
    return rows;
}

void DbConnection::beginTransaction(TransactionMode mode)
{
    if (!m_open)
        throw DbError(QStringLiteral("Operation is not allowed when the object is closed."));
    if (m_depth == 0) {
        // A write transaction takes the write lock at its start: one that read first and asked
        // for the lock later would be refused at once, without the busy wait, whenever another
        // program holds it.
        QSqlQuery q(database());
        if (!q.exec(mode == TransactionMode::Write ? QStringLiteral("begin immediate") : QStringLiteral("begin")))
            fail(q.lastError());
    } else {
        execute(QStringLiteral("savepoint tf_%1").arg(m_depth));
    }
    ++m_depth;
}

void DbConnection::commit()
{
    if (m_depth <= 0)
        throw DbError(QStringLiteral("No transaction is active."));
    if (m_depth == 1) {
        QSqlQuery q(database());
        if (!q.exec(QStringLiteral("commit"))) {
            const QSqlError e = q.lastError();
            q.finish();
            // A commit that fails leaves the transaction open: end it, undoing its work.
            m_depth = 0;
            QSqlQuery(database()).exec(QStringLiteral("rollback"));
            rereadWritten(1);
            fail(e);
        }
        m_depth = 0;
        m_written.clear();
    } else {
        execute(QStringLiteral("release savepoint tf_%1").arg(m_depth - 1));
        --m_depth;
        for (auto &w : m_written)
            if (w.first > m_depth)
                w.first = m_depth;
    }
}

void DbConnection::rollback()
{
    if (m_depth <= 0)
        return;
    const int level = m_depth;
    --m_depth;
    if (m_depth == 0) {
        QSqlQuery q(database());
        if (!q.exec(QStringLiteral("rollback"))) {
            const QSqlError e = q.lastError();
            rereadWritten(level);
            fail(e);
        }
    } else {
        execute(QStringLiteral("rollback to savepoint tf_%1").arg(m_depth));
        execute(QStringLiteral("release savepoint tf_%1").arg(m_depth));
    }
    rereadWritten(level);
}

void DbConnection::noteWrite(DataSet *dataSet)
{
    if (m_depth > 0)
        m_written.append({m_depth, dataSet});
}

void DbConnection::rereadWritten(int level)
{
    // The rows these data sets wrote are gone with the rollback, and SQLite gives their row
    // ids to the next inserts: they must not go on showing them.
    QList<QPointer<DataSet>> sets;
    for (qsizetype i = m_written.size() - 1; i >= 0; --i) {
        if (m_written[i].first < level)
            continue;
        if (m_written[i].second && !sets.contains(m_written[i].second))
            sets.prepend(m_written[i].second);
        m_written.removeAt(i);
    }
    for (const QPointer<DataSet> &ds : std::as_const(sets))
        if (ds)
            ds->readAgain();
}

void DbConnection::notifyDataReplaced()
{
    emit dataReplaced();
}

namespace {

// "rowid = ? and "A" is ? and ...": the row as it was read, NULL matching NULL.
QString matchClause(const RowImage &asRead)
{
    QString where = QStringLiteral("rowid = ?");
    for (const QString &c : asRead.columns)
        where += QStringLiteral(" and ") + quoteName(c) + QStringLiteral(" is ?");
    return where;
}

void bindImage(QSqlQuery &q, const RowImage &asRead)
{
    q.addBindValue(asRead.rowid);
    for (const QVariant &v : asRead.stored)
        q.addBindValue(v);
}

[[noreturn]] void rowChanged(const QString &table)
{
    throw DbError(QStringLiteral("Row cannot be located for updating in '%1': it was changed or removed since it was "
                                 "last read.").arg(table),
                  DbError::Kind::RowChanged);
}

} // namespace

void DbConnection::updateRow(const QString &table, const RowImage &asRead, const QList<QPair<QString, QVariant>> &stored)
{
    if (!m_open)
        throw DbError(QStringLiteral("Operation is not allowed when the object is closed."));
    if (stored.isEmpty())
        return;
    QStringList sets;
    for (const auto &[column, value] : stored)
        sets << quoteName(column) + QStringLiteral(" = ?");
    QSqlQuery q(database());
    if (!q.prepare(QStringLiteral("update ") + quoteName(table) + QStringLiteral(" set ") + sets.join(u", ")
                   + QStringLiteral(" where ") + matchClause(asRead)))
        fail(q.lastError());
    for (const auto &[column, value] : stored)
        q.addBindValue(value);
    bindImage(q, asRead);
    if (!q.exec())
        fail(q.lastError());
    if (q.numRowsAffected() != 1)
        rowChanged(table);
}

void DbConnection::deleteRow(const QString &table, const RowImage &asRead)
{
    if (!m_open)
        throw DbError(QStringLiteral("Operation is not allowed when the object is closed."));
    QSqlQuery q(database());
    if (!q.prepare(QStringLiteral("delete from ") + quoteName(table) + QStringLiteral(" where ") + matchClause(asRead)))
        fail(q.lastError());
    bindImage(q, asRead);
    if (!q.exec())
        fail(q.lastError());
    if (q.numRowsAffected() != 1)
        rowChanged(table);
}
