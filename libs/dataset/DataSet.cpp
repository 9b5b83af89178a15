/*
 * Holds the rows read through a DbConnection from one table or one SQL statement, together with a
 * cursor, BOF and EOF flags and a single edit buffer. open runs load and enters Browse, and first,
 * last, next, prior, moveTo and locate move the cursor. edit or append fills the buffer and enters
 * Edit or Insert; setValue changes the buffer, post writes it through the connection and cancel
 * drops it. Writes need an edit table, which load sets only when the set is not read-only and its
 * source is a table or simple select read with its rowid. Every reload swaps the rows between
 * rowsAboutToBeReset and rowsReset, and it is started by open, by a move of the master data set or
 * by the connection's dataReplaced signal.
 */
#include "libs/dataset/DataSet.h"
#include "libs/dataset/DbConnection.h"
#include "libs/dataset/DbError.h"
#include "libs/dataset/SqlSupport.h"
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
    // The list is matched lazily, so the first " from " splits it. For "select a, b from t where x
    // = 1", group 1 is "a, b", group 2 is "t" and group 3 is "where x = 1". A tail that starts
    // with anything other than where or order by, such as group by, makes the whole match fail.
    static const QRegularExpression re(
        QString::fromUtf8(R"re(^\s*select\s+(.+?)\s+from\s+"?(\w+)"?\s*((?:where|order\s+by)\b.*)?$)re"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// Collects every name that follows from or join, in order and with duplicates kept. Result columns
// of a statement are resolved against these tables first.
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

// Turns "name; city" into the quoted names joined by ", ". Empty parts are skipped, so an empty or
// all-semicolon string gives an empty result and load then sorts by rowid alone.
QString orderBy(const QString &indexFields)
{
    QStringList parts;
    for (const QString &f : indexFields.split(u';', Qt::SkipEmptyParts))
        parts << quoteName(f.trimmed());
    return parts.join(u", ");
}

// A null matches only another null. If either side is a string, both are compared as text, and
// partial means that a starts with b; locate passes the row value as a and the searched value as
// b. Money on either side is compared by its stored integer form, and anything else falls back to
// QVariant equality.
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

DataSet::DataSet(DbConnection *connection, QObject *parent) : QObject(parent), m_connection(connection)
{
    if (connection)
        connect(connection, &DbConnection::dataReplaced, this, &DataSet::readAgain);
}

// Setting the table clears the statement, and setSql clears the table, so load picks its branch
// from whether m_table is empty.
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

// Every connection from the old master to this set is dropped before the new one is linked, so a
// set never follows two masters. Both a cursor move and a reload of the master bring the details
// up to date.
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

// During Edit or Insert the details are left as they are, so a pending change is never discarded
// by a move of the master.
void DataSet::masterMoved()
{
    // Another master row: its details from the first.
    if (isActive() && m_state == Browse)
        load();
}

QString DataSet::selectList(const QList<FieldDef> &defs)
{
    QStringList cols;
    for (const FieldDef &d : defs)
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

void DataSet::load(const QVariant &keepRowid, int keepPosition)
{
    // The row to stay on, as it was read: found again by its id and values, by its values
    // alone (a restore renumbers rows), by its id (changed in place), else by its position.
    Row keep;
    // The row to keep is looked up among the rows still held, before they are replaced. If no held
    // row has that rowid, keep stays empty and only keepPosition can place the cursor.
    if (keepRowid.isValid())
        for (const Row &r : std::as_const(m_rows))
            if (r.rowid == keepRowid) {
                keep = r;
                break;
            }

    QString statement;
    QVariantMap params = m_params;
    bool withRowid = false;
    QString editTable;
    QList<FieldDef> defs;
    if (!m_table.isEmpty()) {
        const QList<FieldDef> all = m_connection->fieldDefs(m_table);
        // fieldDefs is empty for an unknown table, and that is taken as the table not existing.
        if (all.isEmpty())
            throw DbError(QStringLiteral("The table '%1' does not exist.").arg(m_table));
        for (const FieldDef &d : all)
            if (m_fieldSubset.isEmpty() || m_fieldSubset.contains(d.name, Qt::CaseInsensitive))
                defs << d;
        // Views get no rowid column, so their rows cannot be found again by id and no edit table
        // is set. A read-only set still reads the rowid but also gets no edit table.
        withRowid = !m_connection->isView(m_table);
        if (withRowid && !m_readOnly)
            editTable = m_table;
        statement = QStringLiteral("select ") + (withRowid ? QStringLiteral("rowid, ") : QString()) + selectList(defs)
                    + QStringLiteral(" from ") + quoteName(m_table);
        if (m_master) {
            statement += QStringLiteral(" where ") + quoteName(m_detailField) + QStringLiteral(" = :tf_master");
            // With the master closed or empty, the key stays a null QVariant. A comparison with
            // null is never true in SQL, so the details come back empty.
            QVariant key;
            if (m_master->isActive() && !m_master->isEmpty())
                key = m_master->value(m_masterField);
            params.insert(QStringLiteral("tf_master"), key);
        }
        const QString order = orderBy(m_indexFields);
        // The index fields sort first and rowid breaks ties, so "name" gives "order by" the quoted
        // name followed by ", rowid". A view with no index fields gets no order by clause.
        if (!order.isEmpty() || withRowid)
            statement += QStringLiteral(" order by ") + (order.isEmpty() ? QStringLiteral("rowid") : order + QStringLiteral(", rowid"));
    } else {
        statement = m_sql;
        const auto m = simpleSelect().match(m_sql);
        // The rewrite happens only when the statement has the simple form and names a table with
        // known fields. For example, "select a, b from t where x = 1" becomes "select rowid, a, b
        // from", then the quoted t, then " where x = 1". Any other statement runs as given,
        // without a rowid, and gets no edit table.
        if (m.hasMatch() && !m_connection->isView(m.captured(2)) && !m_connection->fieldDefs(m.captured(2)).isEmpty()) {
            if (!m_readOnly)
                editTable = m.captured(2);
            withRowid = true;
            statement = QStringLiteral("select rowid, ") + m.captured(1) + QStringLiteral(" from ") + quoteName(m.captured(2))
                        + (m.captured(3).isEmpty() ? QString() : u' ' + m.captured(3));
        }
    }

    QSqlQuery q(m_connection->database());
    q.setForwardOnly(true);
    if (!q.prepare(statement))
        throwSqlError(q);
    bindNamed(q, params);
    if (!q.exec())
        throwSqlError(q);
    // The rowid, when it is read, is column 0 of the result, and every field index is shifted past
    // it.
    const int offset = withRowid ? 1 : 0;
    if (m_table.isEmpty()) {
        const QSqlRecord rec = q.record();
        const QStringList preferred = tablesNamedIn(m_sql);
        // Field definitions of a statement come from the result's column names, resolved with
        // preference for the tables the statement itself names.
        for (int i = offset; i < rec.count(); ++i)
            defs << m_connection->resolveColumn(rec.fieldName(i), preferred);
    }
    // Only money columns can hold what their kind cannot show: they are checked as they come.
    QList<int> money;
    for (int i = 0; i < defs.size(); ++i)
        if (defs[i].type == FieldType::Currency)
            money << i;
    QList<Row> rows;
    const int n = int(defs.size());
    while (q.next()) {
        Row row;
        if (withRowid)
            row.rowid = q.value(0);
        row.stored.reserve(n);
        for (int i = 0; i < n; ++i)
            row.stored << q.value(i + offset);
        for (int i : std::as_const(money))
            defs[i].checkStored(row.stored[i]);
        rows << std::move(row);
    }
    q.finish();

    QList<int> matched;
    // matched lists the columns that identify a row for an update or a delete. Each name is taken
    // only once, at its first index. For a statement, only names that are real columns of the edit
    // table count.
    if (!editTable.isEmpty()) {
        const QStringList columns = m_table.isEmpty() ? m_connection->fieldNames(editTable) : QStringList();
        QStringList seen;
        for (int i = 0; i < defs.size(); ++i) {
            if (seen.contains(defs[i].name, Qt::CaseInsensitive))
                continue;
            if (m_table.isEmpty() && !columns.contains(defs[i].name, Qt::CaseInsensitive))
                continue; // an expression of the statement, no column to match
            seen << defs[i].name;
            matched << i;
        }
    }

    int current = rows.isEmpty() ? -1 : 0;
    if (keep.rowid.isValid() || keepPosition >= 0) {
        int byValues = -1, byId = -1, found = -1;
        // An exact match on both rowid and values ends the search. Otherwise values win over the
        // id. For example, if the kept row had rowid 7, row 3 now has rowid 7 with other values
        // and row 5 has another rowid with the same values, the cursor goes to row 5.
        for (int r = 0; r < rows.size() && found < 0; ++r) {
            const bool sameValues = keep.rowid.isValid() && rows[r].stored == keep.stored;
            const bool sameId = keep.rowid.isValid() && rows[r].rowid == keep.rowid;
            if (sameValues && sameId)
                found = r;
            else if (sameValues && byValues < 0)
                byValues = r;
            else if (sameId)
                byId = r;
        }
        if (found < 0)
            found = byValues >= 0 ? byValues : byId;
        // The position is clamped to the last row, so keepPosition 10 with 4 rows gives row 3.
        if (found < 0 && keepPosition >= 0 && !rows.isEmpty())
            found = qMin(keepPosition, int(rows.size()) - 1);
        if (found >= 0)
            current = found;
    }

    // Rows and definitions change only between these two signals, so listeners see the old rows
    // before the change and the new ones after it. The buffer is cleared but the state is not
    // changed, so each caller reaches this point in Browse or before open sets it.
    emit rowsAboutToBeReset();
    m_defs = std::move(defs);
    m_rows = std::move(rows);
    m_editTable = editTable;
    m_matched = std::move(matched);
    m_buffer.clear();
    m_current = current;
    // BOF holds on the first row or on no row. EOF holds only when there are no rows, because a
    // fresh load always places the cursor on a real row.
    m_bof = current <= 0;
    m_eof = m_rows.isEmpty();
    emit rowsReset();
    emit currentChanged(m_current);
}

void DataSet::close()
{
    if (!isActive())
        return;
    emit rowsAboutToBeReset();
    m_rows.clear();
    m_defs.clear();
    m_buffer.clear();
    m_current = -1;
    m_eof = m_bof = true;
    m_state = Inactive;
    emit rowsReset();
    emit stateChanged(Inactive);
    emit closed();
}

void DataSet::refresh()
{
    // A pending edit or insert is cancelled before the reload, because load would clear its buffer
    // and leave the state behind.
    requireActive();
    const bool discarding = isEditing();
    if (discarding)
        cancel();
    loadAtCurrent();
    // Told once the rows are as they are now, so that whoever says so shows them.
    if (discarding)
        emit editDiscarded();
}

void DataSet::loadAtCurrent()
{
    // With no current row the position is -1, so neither the rowid nor the position applies and
    // load starts at the first row.
    const int position = m_current;
    load(position >= 0 && position < m_rows.size() ? m_rows[position].rowid : QVariant(), position);
}

void DataSet::readAgain()
{
    // This runs from the connection's dataReplaced signal. A DbError from the reload ends in close
    // here instead of passing back into the emitter.
    if (!isActive())
        return;
    try {
        refresh();
    } catch (const DbError &) {
        close(); // reopened by its next user
    }
}

void DataSet::changedElsewhere(const DbError &error)
{
    // Nothing was stored: the row is not as it was read. Drop the edit and show the rows as
    // they are now, then say so.
    if (isEditing())
        cancel();
    // Whether the reload works or the set has to close, the original error is always thrown to the
    // caller.
    try {
        loadAtCurrent();
    } catch (const DbError &) {
        close();
    }
    throw error;
}

void DataSet::requireActive() const
{
    if (!isActive())
        throw DbError(QStringLiteral("Operation is not allowed when the object is closed."));
}

void DataSet::requireBrowsing(int target) const
{
    // Staying on the current row is allowed during an edit. Only a move to another row is refused,
    // which is why the movers pass the row they would end on.
    if (isEditing() && target != m_current)
        throw DbError(QStringLiteral("The data set is being edited: its pending change must be posted or cancelled "
                                     "before it moves to another row."),
                      DbError::Kind::Editing);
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
    // On an empty set both BOF and EOF become true and the cursor is -1.
    requireBrowsing(m_rows.isEmpty() ? -1 : 0);
    m_bof = true;
    m_eof = m_rows.isEmpty();
    setCurrent(m_rows.isEmpty() ? -1 : 0);
}

void DataSet::last()
{
    requireActive();
    requireBrowsing(int(m_rows.size()) - 1);
    m_eof = true;
    m_bof = m_rows.isEmpty();
    setCurrent(int(m_rows.size()) - 1);
}

void DataSet::next()
{
    requireActive();
    // At the last row the cursor stays where it is and only EOF is set. For example, with 3 rows
    // and the cursor on row 2, EOF becomes true and the cursor remains on 2. The target passed in
    // is then the current row, so an edit does not block this step.
    requireBrowsing(m_current + 1 < m_rows.size() ? m_current + 1 : m_current);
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
    // At the first row, or with no row, only BOF is set and the cursor stays, mirroring next.
    requireBrowsing(m_current > 0 ? m_current - 1 : m_current);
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
    // An out-of-range row or the current row is ignored without a sign, and this check comes
    // before the edit check.
    if (row < 0 || row >= m_rows.size() || row == m_current)
        return;
    requireBrowsing(row);
    m_bof = m_eof = false;
    setCurrent(row);
}

bool DataSet::locate(const QString &fields, const QVariantList &values, Qt::CaseSensitivity cs, bool partialKey)
{
    requireActive();
    QList<int> columns;
    // Fields and values pair up in order, so "a;b" needs a list of two values. A field that is not
    // found, or a count that differs, throws before any row is searched.
    for (const QString &f : fields.split(u';', Qt::SkipEmptyParts)) {
        const int c = fieldIndex(f.trimmed());
        if (c < 0)
            throw DbError(QStringLiteral("Field '%1' not found").arg(f.trimmed()));
        columns << c;
    }
    if (columns.size() != values.size())
        throw DbError(QStringLiteral("Locate needs one value per field"));
    // The first row in the set's order that matches every field wins. The edit check runs only
    // once a match is found, on that match. When nothing matches, the cursor does not move and the
    // result is false.
    for (int r = 0; r < m_rows.size(); ++r) {
        bool match = true;
        for (int k = 0; k < columns.size() && match; ++k)
            match = sameValue(valueAt(r, columns[k]), values[k], cs, partialKey);
        if (match) {
            requireBrowsing(r);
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
    // While editing, the buffer answers for the current row; in Insert, that is the pending row.
    if (isEditing())
        return m_buffer.value(c);
    return valueAt(m_current, c);
}

QString DataSet::displayText(const FieldDef &def, const QVariant &v)
{
    if (v.isNull())
        return QString();
    // Money is shown with two decimals. Byte arrays show a placeholder in blob fields and UTF-8
    // text in any other field.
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
    // A Money value is returned as it is, and null or blank text gives an empty Money. Any other
    // text is parsed, and text that does not parse throws BadValue with the field's label.
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>();
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return Money();
    if (const auto m = Money::parse(v.toString()))
        return *m;
    const FieldDef &d = fieldDef(field);
    throw DbError(QStringLiteral("The field '%1' holds '%2', which is no amount.").arg(d.name, v.toString()),
                  DbError::Kind::BadValue, d.displayLabel());
}

QVariant DataSet::valueAt(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_defs.size())
        return QVariant();
    // Kept as stored (what a change must match), given in the program's form.
    return m_defs[column].fromStorage(m_rows[row].stored[column]);
}

QVariant DataSet::shownValueAt(int row, int column) const
{
    // In Insert the pending row has the index one past the stored rows. That index and the row
    // being edited show the buffer, and every other row shows its stored values.
    if ((m_state == Insert && row == m_rows.size()) || (m_state == Edit && row == m_current))
        return m_buffer.value(column);
    return valueAt(row, column);
}

void DataSet::append()
{
    requireActive();
    if (isReadOnly())
        throw DbError(QStringLiteral("The data set cannot be changed."));
    if (isEditing())
        throw DbError(QStringLiteral("The data set is being edited: its pending change must be posted or cancelled "
                                     "before another row is added."),
                      DbError::Kind::Editing);
    // The buffer starts as one null per field. When the master has a row, the detail field is
    // filled with the master's key so that the new row belongs to it.
    m_buffer = QVariantList(m_defs.size());
    if (m_master && m_master->isActive() && !m_master->isEmpty()) {
        const int c = fieldIndex(m_detailField);
        if (c >= 0)
            m_buffer[c] = m_master->value(m_masterField);
    }
    // The row being left is remembered so that cancel can return to it.
    m_beforeInsert = m_current;
    // The new row goes after the stored rows, and the cursor with it: the row it leaves keeps
    // showing its stored values.
    const int pending = int(m_rows.size());
    emit pendingRowAboutToBeAdded(pending);
    m_state = Insert;
    m_current = pending;
    emit pendingRowAdded(pending);
    emit stateChanged(Insert);
    emit currentChanged(pending);
}

void DataSet::edit()
{
    requireActive();
    if (isEditing())
        return;
    if (isReadOnly())
        throw DbError(QStringLiteral("The data set cannot be changed."));
    // A set with no current row has nothing to edit, so edit starts an insert instead.
    if (m_current < 0) {
        append();
        return;
    }
    m_buffer.clear();
    for (int c = 0; c < m_defs.size(); ++c)
        m_buffer << valueAt(m_current, c);
    setState(Edit);
}

void DataSet::setValue(const QString &field, const QVariant &value)
{
    if (!isEditing())
        throw DbError(QStringLiteral("Dataset not in edit or insert mode"));
    const int c = fieldIndex(field);
    if (c < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(field));
    // AutoInc fields are filled by the database and are refused here.
    if (m_defs[c].type == FieldType::AutoInc)
        throw DbError(QStringLiteral("Field '%1' cannot be modified").arg(field));
    // Keep the program form of the value, whatever form the caller gave.
    m_buffer[c] = m_defs[c].fromStorage(m_defs[c].toStorage(value));
    // In Insert, m_current is the pending index, so the signal refreshes the pending row.
    if (m_current >= 0)
        emit rowChanged(m_current);
}

void DataSet::checkValues(const QVariantList &values) const
{
    for (int i = 0; i < m_defs.size(); ++i) {
        const FieldDef &d = m_defs[i];
        const QVariant &v = values[i];
        // Null values pass every check. Text longer than the field's size fails as TooLong, and a
        // SmallInt outside its 16-bit range fails as an overflow.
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
    if (!q.prepare(QStringLiteral("select ") + selectList(m_defs) + QStringLiteral(" from ") + quoteName(m_editTable)
                   + QStringLiteral(" where rowid = :rid")))
        throwSqlError(q);
    q.bindValue(QStringLiteral(":rid"), rowid);
    if (!q.exec())
        throwSqlError(q);
    Row row;
    row.rowid = rowid;
    // When no row has that rowid, every stored value is null, but the column count is kept so that
    // valueAt stays in range.
    if (q.next())
        for (int i = 0; i < m_defs.size(); ++i)
            row.stored << q.value(i);
    else
        row.stored = QVariantList(m_defs.size());
    return row;
}

// Carries the rowid and the matched columns with their values as they were read. This lets the
// connection find the row as it was and tell when it changed meanwhile.
RowImage DataSet::imageOf(const Row &row) const
{
    RowImage image;
    image.rowid = row.rowid;
    for (int i : m_matched) {
        image.columns << m_defs[i].name;
        image.stored << row.stored.value(i);
    }
    return image;
}

void DataSet::post()
{
    if (!isEditing())
        return;
    if (beforePost)
        beforePost(*this); // a rule that refuses cancels and throws: nothing below runs
    // beforePost may have cancelled without throwing, and in that case there is nothing left to
    // post.
    if (!isEditing())
        return;
    checkValues(m_buffer);

    if (m_state == Insert) {
        QStringList cols, marks;
        QVariantList vals;
        for (int i = 0; i < m_defs.size(); ++i) {
            // AutoInc columns are left to the database. When no column remains, the insert uses
            // default values.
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
        QSqlQuery q(m_connection->database());
        if (!q.prepare(statement))
            throwSqlError(q);
        for (const QVariant &v : vals)
            q.addBindValue(v);
        if (!q.exec())
            throwSqlError(q);
        // The new row is read back by its rowid, so defaults and generated values show as the
        // database stored them.
        const QVariant rowid = q.lastInsertId();
        q.finish();
        m_connection->noteWrite(this);
        Row row = readRow(rowid);
        // The pending row becomes the last stored row: the list keeps its count.
        const int at = int(m_rows.size());
        m_rows.append(std::move(row));
        m_buffer.clear();
        m_state = Browse;
        emit pendingRowStored(at);
        emit stateChanged(Browse);
        m_bof = m_eof = false;
        setCurrent(at);
    } else {
        const Row old = m_rows[m_current];
        QList<QPair<QString, QVariant>> sets;
        for (int i = 0; i < m_defs.size(); ++i) {
            // Only fields whose buffered value differs from the value read are sent. When nothing
            // changed, no statement runs, but the set still returns to Browse.
            if (m_defs[i].type == FieldType::AutoInc || m_buffer[i] == valueAt(m_current, i))
                continue;
            sets.append({m_defs[i].name, m_defs[i].toStorage(m_buffer[i])});
        }
        if (!sets.isEmpty()) {
            try {
                m_connection->updateRow(m_editTable, imageOf(old), sets);
            } catch (const DbError &e) {
                // A row changed by someone else makes changedElsewhere drop the edit, reload and
                // throw. Any other error rethrows here with Edit and the buffer kept.
                if (e.kind() == DbError::Kind::RowChanged)
                    changedElsewhere(e);
                throw;
            }
            m_connection->noteWrite(this);
            // The row is read again so the held values match what is now stored, which the next
            // change will be matched against.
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
        const int pending = int(m_rows.size());
        emit pendingRowAboutToBeRemoved(pending);
        m_buffer.clear();
        m_state = Browse;
        // The cursor goes back to the row left by append if that row still exists, and otherwise
        // to the last row. On an empty set it goes to -1, since size minus one is -1.
        m_current = m_beforeInsert < m_rows.size() ? m_beforeInsert : int(m_rows.size()) - 1;
        emit pendingRowRemoved(pending);
        emit stateChanged(Browse);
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
    // A pending insert was never stored, so deleting it only discards it.
    if (m_state == Insert) {
        cancel();
        return;
    }
    if (m_current < 0)
        throw DbError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    // A pending edit is dropped first, so the delete matches the row as it was read.
    if (m_state == Edit) {
        m_buffer.clear();
        setState(Browse);
    }
    try {
        m_connection->deleteRow(m_editTable, imageOf(m_rows[m_current]));
    } catch (const DbError &e) {
        if (e.kind() == DbError::Kind::RowChanged)
            changedElsewhere(e);
        throw;
    }
    m_connection->noteWrite(this);
    const int removed = m_current;
    emit rowAboutToBeRemoved(removed);
    m_rows.removeAt(removed);
    emit rowRemoved(removed);
    m_eof = m_rows.isEmpty();
    // The cursor keeps its index, which now holds the next row, or moves to the new last row. For
    // example, deleting row 4 of 5 leaves the cursor on row 3, and deleting the only row leaves it
    // at -1.
    setCurrent(m_rows.isEmpty() ? -1 : qMin(removed, int(m_rows.size()) - 1));
}
