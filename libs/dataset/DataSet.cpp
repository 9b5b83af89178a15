#include "libs/dataset/DataSet.h"
#include "libs/dataset/DbConnection.h"
#include "libs/dataset/DbError.h"
#include "libs/platform/DateFormats.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// "select <list> from <table> [rest]" over one table, no join or union: such a statement is
// editable, and gets the rowid put in front of its list.
const QRegularExpression &simpleSelect()
{
    static const QRegularExpression re(
        QString::fromUtf8(R"re(^\s*select\s+(.+?)\s+from\s+"?(\w+)"?\s*((?:where|order\s+by)\b.*)?$)re"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re;
}

QStringList tablesNamedIn(const QString &sql)
{
    static const QRegularExpression re(QString::fromUtf8(R"re(\b(?:from|join)\s+"?(\w+)"?)re"),
                                       QRegularExpression::CaseInsensitiveOption);
    QStringList tables;
    auto it = re.globalMatch(sql);
    while (it.hasNext())
        tables << it.next().captured(1);
    return tables;
}

QString orderBy(const QString &indexFields)
{
    QStringList parts;
    for (const QString &f : indexFields.split(u';', Qt::SkipEmptyParts))
        parts << quoteName(f.trimmed());
    return parts.join(u", ");
}

void bindParams(QSqlQuery &q, const QVariantMap &params)
{
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bindValue(it.key().startsWith(u':') ? it.key() : u':' + it.key(), toStorageValue(it.value()));
}

[[noreturn]] void fail(const QSqlQuery &q)
{
    const QSqlError e = q.lastError();
    throw DbError(e.databaseText().isEmpty() ? e.text() : e.databaseText(), DbError::kindOf(e));
}

bool sameValue(const QVariant &a, const QVariant &b, Qt::CaseSensitivity cs, bool partial)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
        const QString sa = a.toString();
        const QString sb = b.toString();
        return partial ? sa.startsWith(sb, cs) : sa.compare(sb, cs) == 0;
    }
    if (a.metaType() == QMetaType::fromType<Money>() || b.metaType() == QMetaType::fromType<Money>())
        return toStorageValue(a).toLongLong() == toStorageValue(b).toLongLong();
    return a == b;
}

} // namespace

DataSet::DataSet(DbConnection *connection, QObject *parent) : QObject(parent), m_connection(connection) {}

void DataSet::setTableName(const QString &table)
{
    m_table = table;
    m_sql.clear();
}

void DataSet::setSql(const QString &sql)
{
    m_sql = sql;
    m_table.clear();
}

void DataSet::setMasterSource(DataSet *master, const QString &masterField, const QString &detailField)
{
    if (m_master)
        disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    m_masterField = masterField;
    m_detailField = detailField;
    if (master) {
        connect(master, &DataSet::currentChanged, this, &DataSet::masterMoved);
        connect(master, &DataSet::rowsReset, this, &DataSet::masterMoved);
    }
}

void DataSet::masterMoved()
{
    if (isActive() && m_state == Browse)
        refresh();
}

QString DataSet::selectList() const
{
    QStringList cols;
    for (const FieldDef &d : m_defs)
        cols << quoteName(d.name);
    return cols.join(u", ");
}

void DataSet::open()
{
    if (isActive())
        return;
    if (!m_connection || !m_connection->isConnected())
        throw DbError(QStringLiteral("Operation is not allowed when the object is closed."));
    load();
    setState(Browse);
    emit opened();
}

void DataSet::load()
{
    QString statement;
    QVariantMap params = m_params;
    bool withRowid = false;
    m_editTable.clear();
    if (!m_table.isEmpty()) {
        const QList<FieldDef> all = m_connection->fieldDefs(m_table);
        if (all.isEmpty())
            throw DbError(QStringLiteral("The table '%1' does not exist.").arg(m_table));
        m_defs.clear();
        for (const FieldDef &d : all)
            if (m_fieldSubset.isEmpty() || m_fieldSubset.contains(d.name, Qt::CaseInsensitive))
                m_defs << d;
        withRowid = !m_connection->isView(m_table);
        if (withRowid)
            m_editTable = m_table;
        statement = QStringLiteral("select ") + (withRowid ? QStringLiteral("rowid, ") : QString()) + selectList()
                    + QStringLiteral(" from ") + quoteName(m_table);
        if (m_master) {
            statement += QStringLiteral(" where ") + quoteName(m_detailField) + QStringLiteral(" = :tf_master");
            QVariant key;
            if (m_master->isActive() && !m_master->isEmpty())
                key = m_master->value(m_masterField);
            params.insert(QStringLiteral("tf_master"), key);
        }
        const QString order = orderBy(m_indexFields);
        if (!order.isEmpty() || withRowid)
            statement += QStringLiteral(" order by ") + (order.isEmpty() ? QStringLiteral("rowid") : order + QStringLiteral(", rowid"));
    } else {
        statement = m_sql;
        const auto m = simpleSelect().match(m_sql);
        if (m.hasMatch() && !m_connection->isView(m.captured(2)) && !m_connection->fieldDefs(m.captured(2)).isEmpty()) {
            m_editTable = m.captured(2);
            withRowid = true;
            statement = QStringLiteral("select rowid, ") + m.captured(1) + QStringLiteral(" from ") + quoteName(m_editTable)
                        + (m.captured(3).isEmpty() ? QString() : u' ' + m.captured(3));
        }
    }

    QSqlQuery q(m_connection->database());
    q.setForwardOnly(true);
    if (!q.prepare(statement))
        fail(q);
    bindParams(q, params);
    if (!q.exec())
        fail(q);
    const int offset = withRowid ? 1 : 0;
    if (m_table.isEmpty()) {
        const QSqlRecord rec = q.record();
        const QStringList preferred = tablesNamedIn(m_sql);
        m_defs.clear();
        for (int i = offset; i < rec.count(); ++i)
            m_defs << m_connection->resolveColumn(rec.fieldName(i), preferred);
    }
    m_rows.clear();
    const int n = int(m_defs.size());
    while (q.next()) {
        Row row;
        if (withRowid)
            row.rowid = q.value(0);
        row.values.reserve(n);
        for (int i = 0; i < n; ++i)
            row.values << m_defs[i].fromStorage(q.value(i + offset));
        m_rows << std::move(row);
    }
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    m_buffer.clear();
    emit rowsReset();
    emit currentChanged(m_current);
}

void DataSet::close()
{
    if (!isActive())
        return;
    m_rows.clear();
    m_defs.clear();
    m_buffer.clear();
    m_current = -1;
    m_eof = m_bof = true;
    setState(Inactive);
    emit rowsReset();
    emit closed();
}

void DataSet::refresh()
{
    requireActive();
    if (m_state != Browse)
        cancel();
    const int keep = m_current;
    load();
    if (keep >= 0 && !m_rows.isEmpty())
        setCurrent(qMin(keep, int(m_rows.size()) - 1));
}

void DataSet::requireActive() const
{
    if (!isActive())
        throw DbError(QStringLiteral("Operation is not allowed when the object is closed."));
}

void DataSet::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

void DataSet::setCurrent(int row)
{
    m_current = row;
    emit currentChanged(row);
}

void DataSet::first()
{
    requireActive();
    if (m_state != Browse)
        post();
    m_bof = true;
    m_eof = m_rows.isEmpty();
    setCurrent(m_rows.isEmpty() ? -1 : 0);
}

void DataSet::last()
{
    requireActive();
    if (m_state != Browse)
        post();
    m_eof = true;
    m_bof = m_rows.isEmpty();
    setCurrent(int(m_rows.size()) - 1);
}

void DataSet::next()
{
    requireActive();
    if (m_state != Browse)
        post();
    m_bof = false;
    if (m_current + 1 >= m_rows.size()) {
        m_eof = true;
        return;
    }
    setCurrent(m_current + 1);
}

void DataSet::prior()
{
    requireActive();
    if (m_state != Browse)
        post();
    m_eof = false;
    if (m_current <= 0) {
        m_bof = true;
        return;
    }
    setCurrent(m_current - 1);
}

void DataSet::moveTo(int row)
{
    requireActive();
    if (row < 0 || row >= m_rows.size() || row == m_current)
        return;
    if (m_state != Browse)
        post();
    m_bof = m_eof = false;
    setCurrent(row);
}

bool DataSet::locate(const QString &fields, const QVariantList &values, Qt::CaseSensitivity cs, bool partialKey)
{
    requireActive();
    QList<int> columns;
    for (const QString &f : fields.split(u';', Qt::SkipEmptyParts)) {
        const int c = fieldIndex(f.trimmed());
        if (c < 0)
            throw DbError(QStringLiteral("Field '%1' not found").arg(f.trimmed()));
        columns << c;
    }
    if (columns.size() != values.size())
        throw DbError(QStringLiteral("Locate needs one value per field"));
    for (int r = 0; r < m_rows.size(); ++r) {
        bool match = true;
        for (int k = 0; k < columns.size() && match; ++k)
            match = sameValue(m_rows[r].values[columns[k]], values[k], cs, partialKey);
        if (match) {
            if (m_state != Browse)
                post();
            m_bof = m_eof = false;
            if (r != m_current)
                setCurrent(r);
            return true;
        }
    }
    return false;
}

int DataSet::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const FieldDef &DataSet::fieldDef(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(name));
    return m_defs[i];
}

QVariant DataSet::value(const QString &field) const
{
    const int c = fieldIndex(field);
    if (c < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(field));
    if (m_state == Edit || m_state == Insert)
        return m_buffer.value(c);
    if (m_current < 0)
        return QVariant();
    return m_rows[m_current].values[c];
}

QString DataSet::displayText(const FieldDef &def, const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toString(2);
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return DateFormats::formatDateTime(v.toDateTime());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return def.type == FieldType::Blob ? QStringLiteral("(BLOB)") : QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

QString DataSet::text(const QString &field) const
{
    return displayText(fieldDef(field), value(field));
}

Money DataSet::asMoney(const QString &field) const
{
    const QVariant v = value(field);
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>();
    return Money::parse(v.toString()).value_or(Money());
}

QVariant DataSet::valueAt(int row, int column) const
{
    return m_rows.value(row).values.value(column);
}

QVariant DataSet::shownValueAt(int row, int column) const
{
    if ((m_state == Insert && row == m_rows.size()) || (m_state == Edit && row == m_current))
        return m_buffer.value(column);
    return valueAt(row, column);
}

void DataSet::append()
{
    requireActive();
    if (isReadOnly())
        throw DbError(QStringLiteral("The data set cannot be changed."));
    if (m_state != Browse)
        post();
    m_buffer = QVariantList(m_defs.size());
    if (m_master && m_master->isActive() && !m_master->isEmpty()) {
        const int c = fieldIndex(m_detailField);
        if (c >= 0)
            m_buffer[c] = m_master->value(m_masterField);
    }
    m_beforeInsert = m_current;
    // The new row goes after the stored rows, and the cursor with it: the row it leaves keeps
    // showing its stored values.
    const int pending = int(m_rows.size());
    m_current = pending;
    setState(Insert);
    emit pendingRowAdded(pending);
    emit currentChanged(pending);
}

void DataSet::edit()
{
    requireActive();
    if (m_state == Edit || m_state == Insert)
        return;
    if (isReadOnly())
        throw DbError(QStringLiteral("The data set cannot be changed."));
    if (m_current < 0) {
        append();
        return;
    }
    m_buffer = m_rows[m_current].values;
    setState(Edit);
}

void DataSet::setValue(const QString &field, const QVariant &value)
{
    if (m_state != Edit && m_state != Insert)
        throw DbError(QStringLiteral("Dataset not in edit or insert mode"));
    const int c = fieldIndex(field);
    if (c < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(field));
    if (m_defs[c].type == FieldType::AutoInc)
        throw DbError(QStringLiteral("Field '%1' cannot be modified").arg(field));
    // Keep the program form of the value, whatever form the caller gave.
    m_buffer[c] = m_defs[c].fromStorage(m_defs[c].toStorage(value));
    if (m_current >= 0)
        emit rowChanged(m_current);
}

void DataSet::checkValues(const QVariantList &values) const
{
    for (int i = 0; i < m_defs.size(); ++i) {
        const FieldDef &d = m_defs[i];
        const QVariant &v = values[i];
        if (v.isNull())
            continue;
        if (d.type == FieldType::Text && v.toString().size() > d.size)
            throw DbError(QStringLiteral("The field '%1.%2' is too small to accept the amount of data you attempted to add "
                                         "(at most %3 characters).").arg(m_editTable, d.name).arg(d.size),
                          DbError::Kind::TooLong);
        if (d.type == FieldType::SmallInt && (v.toInt() < -32768 || v.toInt() > 32767))
            throw DbError(QStringLiteral("Overflow: the field '%1.%2' holds -32768 to 32767.").arg(m_editTable, d.name));
    }
}

DataSet::Row DataSet::readRow(const QVariant &rowid) const
{
    QSqlQuery q(m_connection->database());
    if (!q.prepare(QStringLiteral("select ") + selectList() + QStringLiteral(" from ") + quoteName(m_editTable)
                   + QStringLiteral(" where rowid = :rid")))
        fail(q);
    q.bindValue(QStringLiteral(":rid"), rowid);
    if (!q.exec())
        fail(q);
    Row row;
    row.rowid = rowid;
    if (q.next())
        for (int i = 0; i < m_defs.size(); ++i)
            row.values << m_defs[i].fromStorage(q.value(i));
    return row;
}

void DataSet::post()
{
    if (m_state != Edit && m_state != Insert)
        return;
    if (beforePost)
        beforePost(*this); // a rule that refuses cancels and throws: nothing below runs
    if (m_state != Edit && m_state != Insert)
        return;
    checkValues(m_buffer);

    QSqlQuery q(m_connection->database());
    if (m_state == Insert) {
        QStringList cols, marks;
        QVariantList vals;
        for (int i = 0; i < m_defs.size(); ++i) {
            if (m_defs[i].type == FieldType::AutoInc)
                continue;
            cols << quoteName(m_defs[i].name);
            marks << QStringLiteral("?");
            vals << m_defs[i].toStorage(m_buffer[i]);
        }
        const QString statement = cols.isEmpty()
            ? QStringLiteral("insert into ") + quoteName(m_editTable) + QStringLiteral(" default values")
            : QStringLiteral("insert into ") + quoteName(m_editTable) + QStringLiteral(" (") + cols.join(u", ")
                  + QStringLiteral(") values (") + marks.join(u", ") + u')';
        if (!q.prepare(statement))
            fail(q);
        for (const QVariant &v : vals)
            q.addBindValue(v);
        if (!q.exec())
            fail(q);
        const Row row = readRow(q.lastInsertId());
        m_rows.append(row);
        m_buffer.clear();
        const int at = int(m_rows.size()) - 1;
        emit pendingRowStored(at);
        setState(Browse);
        m_bof = m_eof = false;
        setCurrent(at);
    } else {
        QStringList sets;
        QVariantList vals;
        const Row &old = m_rows[m_current];
        for (int i = 0; i < m_defs.size(); ++i) {
            if (m_defs[i].type == FieldType::AutoInc || m_buffer[i] == old.values[i])
                continue;
            sets << quoteName(m_defs[i].name) + QStringLiteral(" = ?");
            vals << m_defs[i].toStorage(m_buffer[i]);
        }
        if (!sets.isEmpty()) {
            if (!q.prepare(QStringLiteral("update ") + quoteName(m_editTable) + QStringLiteral(" set ") + sets.join(u", ")
                           + QStringLiteral(" where rowid = ?")))
                fail(q);
            for (const QVariant &v : vals)
                q.addBindValue(v);
            q.addBindValue(old.rowid);
            if (!q.exec())
                fail(q);
            if (q.numRowsAffected() == 0)
                throw DbError(QStringLiteral("Row cannot be located for updating. Some values may have been changed since it was last read."));
            m_rows[m_current] = readRow(old.rowid);
        }
        m_buffer.clear();
        setState(Browse);
        emit rowChanged(m_current);
    }
}

void DataSet::cancel()
{
    if (m_state == Insert) {
        m_buffer.clear();
        const int pending = int(m_rows.size());
        m_current = m_beforeInsert < m_rows.size() ? m_beforeInsert : int(m_rows.size()) - 1;
        setState(Browse);
        emit pendingRowRemoved(pending);
        emit currentChanged(m_current);
    } else if (m_state == Edit) {
        m_buffer.clear();
        setState(Browse);
        emit rowChanged(m_current);
    }
}

void DataSet::deleteRecord()
{
    requireActive();
    if (isReadOnly())
        throw DbError(QStringLiteral("The data set cannot be changed."));
    if (m_state == Insert) {
        cancel();
        return;
    }
    if (m_current < 0)
        throw DbError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    m_buffer.clear();
    setState(Browse);
    QSqlQuery q(m_connection->database());
    if (!q.prepare(QStringLiteral("delete from ") + quoteName(m_editTable) + QStringLiteral(" where rowid = ?")))
        fail(q);
    q.addBindValue(m_rows[m_current].rowid);
    if (!q.exec())
        fail(q);
    const int removed = m_current;
    m_rows.removeAt(removed);
    emit rowRemoved(removed);
    m_eof = m_rows.isEmpty();
    setCurrent(m_rows.isEmpty() ? -1 : qMin(removed, int(m_rows.size()) - 1));
}
