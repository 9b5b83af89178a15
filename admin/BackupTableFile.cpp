/*
 * Writes and reads the line-based table files. A header comes first: the magic line, the field
 * count, then one "name<TAB>kind" line per field. Then each row is one line of tab-separated
 * cells, each tagged by a one-letter kind. Last is the trailer "end<TAB>rows<TAB>hex SHA-256". The
 * writers stream into a buffer that flush hashes and writes once 64 KiB has gathered. The reader
 * loads the whole device and checks the digest and the row count before it parses any row.
 * CheckEarlierValue then brings each parsed cell to the form the XML rowset reader gives for the
 * same field kind.
 */
#include "admin/BackupTableFile.h"
#include "admin/XmlTableFile.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <QSqlQuery>
#include <QSet>
#include <QSqlRecord>

namespace {

// The first line of every file; ReadBackupTable refuses a file whose first line differs from it in
// any byte.
const QByteArray Magic = QByteArrayLiteral("TallyfernTable 1");

struct TypeName
{
    FieldType type;
    const char *name;
};
// The name written for each FieldType. fieldTypeName and fieldTypeFromName scan it in both
// directions, and a name not listed reads back as Unknown.
constexpr TypeName TypeNames[] = {
    {FieldType::Text, "Text"},         {FieldType::Memo, "Memo"},         {FieldType::Boolean, "Boolean"},
    {FieldType::SmallInt, "SmallInt"}, {FieldType::Integer, "Integer"},   {FieldType::AutoInc, "AutoInc"},
    {FieldType::Currency, "Currency"}, {FieldType::DateTime, "DateTime"}, {FieldType::Blob, "Blob"},
    {FieldType::Unknown, "Unknown"},
};

// Escapes backslash, tab, LF and CR so that a field name or a text can never split a cell or a
// line. For example "a<TAB>b" becomes the four bytes a, backslash, t, b.
void appendEscaped(QByteArray &out, const QByteArray &utf8)
{
    for (const char c : utf8) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

// Reverses appendEscaped. It returns false on a backslash at the very end or on any escape other
// than the four that appendEscaped writes; the reader takes either as a damaged file.
bool unescape(QByteArrayView in, QByteArray &out)
{
    out.clear();
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= in.size())
            return false;
        switch (in[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return false;
        }
    }
    return true;
}

// One value: "-" null, "i" integer, "r" real (round-trip precision), "t" text, "b" base64 bytes.
void appendValue(QByteArray &out, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        out += '-';
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Short:
    // A Bool is written as i0 or i1, so it reads back as an integer.
    case QMetaType::Bool:
    case QMetaType::UInt:
        out += 'i';
        out += QByteArray::number(v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        out += 'r';
        out += QByteArray::number(v.toDouble(), 'g', 17);
        return;
    case QMetaType::QByteArray:
        out += 'b';
        out += v.toByteArray().toBase64();
        return;
    // Every other type, dates and strings among them, is written as its toString text, escaped.
    default:
        out += 't';
        appendEscaped(out, v.toString().toUtf8());
    }
}

// The inverse of appendValue. An empty cell is refused, and "-" must stand alone. A text cell must
// be valid UTF-8: decoding and encoding again must give back the same bytes.
bool parseValue(QByteArrayView cell, QVariant &value)
{
    if (cell.isEmpty())
        return false;
    const QByteArrayView body = cell.sliced(1);
    bool ok = true;
    switch (cell[0]) {
    case '-':
        value = QVariant();
        return body.isEmpty();
    case 'i':
        value = body.toLongLong(&ok);
        return ok;
    case 'r':
        value = body.toDouble(&ok);
        return ok;
    case 'b': {
        auto decoded = QByteArray::fromBase64Encoding(body.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return false;
        value = *decoded;
        return true;
    }
    case 't': {
        QByteArray raw;
        if (!unescape(body, raw))
            return false;
        QString text = QString::fromUtf8(raw);
        if (text.toUtf8() != raw) // not UTF-8: damaged
            return false;
        value = text;
        return true;
    }
    default:
        return false;
    }
}

// Unless forced, it keeps gathering until 64 KiB. The bytes are hashed before they are written, so
// the digest covers exactly what went to the device. It returns false on a short write, and the
// buffer is cleared either way.
bool flush(QIODevice &target, QByteArray &buffer, QCryptographicHash &hash, bool force)
{
    if (!force && buffer.size() < 64 * 1024)
        return true;
    hash.addData(buffer);
    const bool ok = target.write(buffer) == buffer.size();
    buffer.clear();
    return ok;
}

// Two fields, for example, give "<magic>\n2\nCode\tText\nAmount\tCurrency\n". Names are escaped;
// kind names are plain Latin-1.
QByteArray header(const QList<BackupTable::Field> &fields)
{
    QByteArray out = Magic + '\n' + QByteArray::number(fields.size()) + '\n';
    for (const auto &f : fields) {
        appendEscaped(out, f.name.toUtf8());
        out += '\t';
        out += fieldTypeName(f.type).toLatin1();
        out += '\n';
    }
    return out;
}

// The row count and a digest of everything before it: a damaged or cut-off file is refused.
bool writeTrailer(QIODevice &target, QByteArray &buffer, QCryptographicHash &hash, qint64 rows)
{
    if (!flush(target, buffer, hash, true))
        return false;
    // The trailer itself is not hashed. The reader recomputes the digest over every byte before
    // the trailer line and compares it with this hex.
    buffer = QByteArrayLiteral("end\t") + QByteArray::number(rows) + '\t' + hash.result().toHex() + '\n';
    return target.write(buffer) == buffer.size();
}

} // namespace

// A null always passes, Unknown takes any value and Blob only bytes. Money takes an integer, or a
// whole real that is turned into one. The other kinds go through ConvertRowsetValue.
bool CheckEarlierValue(FieldType type, QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    const int kind = value.typeId();
    const bool number = kind == QMetaType::LongLong || kind == QMetaType::Double;
    switch (type) {
    case FieldType::Unknown:
        return true;
    case FieldType::Blob:
        return kind == QMetaType::QByteArray;
    case FieldType::Currency: {
        // This format keeps money as integer ten-thousandths; a real is one only when whole.
        if (kind == QMetaType::LongLong)
            return true;
        if (kind != QMetaType::Double)
            return false;
        const double real = value.toDouble();
        // The range test keeps the qint64 cast defined and also turns away NaN. A real with a
        // fraction fails: 12.5 casts to 12, and 12 != 12.5.
        if (!(real >= -9.2233720368547758e18 && real < 9.2233720368547758e18) || real != double(qint64(real)))
            return false;
        value = qlonglong(real);
        return true;
    }
    case FieldType::DateTime:
    case FieldType::Text:
    case FieldType::Memo:
        // Text and Memo accept a string or a number. DateTime accepts only a string.
        if (kind != QMetaType::QString && !(number && type != FieldType::DateTime))
            return false;
        break;
    default:
        if (kind != QMetaType::QString && !number)
            return false;
    }
    // Everything else is held to what the rowset reader accepts in the text of a value.
    const QString text = kind == QMetaType::Double ? QString::number(value.toDouble(), 'g', 17) : value.toString();
    return ConvertRowsetValue(XmlColumn::ofKind(type), text, value);
}

QString fieldTypeName(FieldType type)
{
    for (const auto &t : TypeNames)
        if (t.type == type)
            return QString::fromLatin1(t.name);
    return QStringLiteral("Unknown");
}

FieldType fieldTypeFromName(const QString &name)
{
    for (const auto &t : TypeNames)
        if (name == QLatin1String(t.name))
            return t.type;
    return FieldType::Unknown;
}

int BackupTable::fieldIndex(const QString &name) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Each column takes the type of a definition whose name matches it without regard to case; when
// several match, the last one wins.
bool WriteBackupTable(QSqlQuery &query, const QList<FieldDef> &definitions, QIODevice &target)
{
    const QSqlRecord record = query.record();
    QList<BackupTable::Field> fields;
    for (int i = 0; i < record.count(); ++i) {
        BackupTable::Field f{record.fieldName(i), FieldType::Unknown};
        for (const FieldDef &d : definitions)
            if (d.name.compare(f.name, Qt::CaseInsensitive) == 0)
                f.type = d.type;
        fields << f;
    }
    QByteArray buffer = header(fields);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 rows = 0;
    const int count = record.count();
    while (query.next()) {
        for (int i = 0; i < count; ++i) {
            if (i)
                buffer += '\t';
            // A null column is written as "-" whatever query.value returns for it.
            appendValue(buffer, query.isNull(i) ? QVariant() : query.value(i));
        }
        buffer += '\n';
        ++rows;
        // Flushed after every row, so the buffer holds at most 64 KiB plus one row.
        if (!flush(target, buffer, hash, false))
            return false;
    }
    return writeTrailer(target, buffer, hash, rows);
}

// The same format, built from rows already in memory. Each row should hold one value per field, or
// ReadBackupTable refuses the file it makes.
bool WriteBackupTable(const BackupTable &table, QIODevice &target)
{
    QByteArray buffer = header(table.fields);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QVariantList &row : table.rows) {
        for (int i = 0; i < row.size(); ++i) {
            if (i)
                buffer += '\t';
            appendValue(buffer, row[i]);
        }
        buffer += '\n';
        if (!flush(target, buffer, hash, false))
            return false;
    }
    return writeTrailer(target, buffer, hash, table.rows.size());
}

bool ReadBackupTable(QIODevice &source, BackupTable &table)
{
    table = {};
    const QByteArray all = source.readAll();
    // A file that does not end in a newline is taken as cut off. Because the last byte is '\n',
    // every indexOf below finds one, and no empty line follows the trailer.
    if (!all.endsWith('\n'))
        return false;
    QList<QByteArrayView> lines;
    for (qsizetype start = 0; start < all.size();) {
        const qsizetype end = all.indexOf('\n', start);
        lines << QByteArrayView(all).sliced(start, end - start);
        start = end + 1;
    }
    // The least a file can hold is the magic line, the count and the trailer.
    if (lines.size() < 3 || lines[0] != Magic)
        return false;
    bool ok = false;
    const qsizetype fieldCount = lines[1].toLongLong(&ok);
    // The count must be at least 1 and leave room for the count line, the magic line and the
    // trailer: 5 lines allow at most 2 fields.
    if (!ok || fieldCount < 1 || fieldCount > lines.size() - 3)
        return false;
    QSet<QString> names;
    for (qsizetype i = 0; i < fieldCount; ++i) {
        const QByteArrayView line = lines[2 + i];
        const qsizetype tab = line.indexOf('\t');
        QByteArray name;
        if (tab <= 0 || !unescape(line.first(tab), name))
            return false;
        const QString fieldName = QString::fromUtf8(name);
        // Names that differ only in case are refused, since fieldIndex matches without regard to
        // case.
        if (names.contains(fieldName.toLower()))
            return false;
        names.insert(fieldName.toLower());
        table.fields.append({fieldName, fieldTypeFromName(QString::fromLatin1(line.sliced(tab + 1)))});
    }
    const QByteArrayView last = lines.last();
    const QList<QByteArray> parts = last.toByteArray().split('\t');
    if (parts.size() != 3 || parts[0] != "end")
        return false;
    // Everything before the trailer line. For example, a 1000-byte file whose trailer is 79 bytes
    // plus its '\n' gives 1000 - 79 - 1 = 920 hashed bytes.
    const qsizetype body = all.size() - last.size() - 1;
    if (QCryptographicHash::hash(QByteArrayView(all).first(body), QCryptographicHash::Sha256).toHex() != parts[2])
        return false;
    const qsizetype rowCount = parts[1].toLongLong(&ok);
    const qsizetype firstRow = 2 + fieldCount;
    // The row count must equal the number of lines between the header and the trailer.
    if (!ok || rowCount != lines.size() - 1 - firstRow)
        return false;
    table.rows.reserve(rowCount);
    for (qsizetype r = firstRow; r < lines.size() - 1; ++r) {
        QVariantList row;
        row.reserve(fieldCount);
        qsizetype start = 0;
        const QByteArrayView line = lines[r];
        for (qsizetype f = 0; f < fieldCount; ++f) {
            qsizetype end = line.indexOf('\t', start);
            if (end < 0)
                end = line.size();
            // A tab must follow each cell but the last, and the last must have none. With 3
            // fields, "a\tb" ends at f=1 with no tab left while a third cell is due, and is
            // refused.
            if ((f + 1 < fieldCount) != (end < line.size()))
                return false; // too few or too many cells
            QVariant v;
            if (!parseValue(line.sliced(start, end - start), v))
                return false;
            row << v;
            start = end + 1;
        }
        table.rows << row;
    }
    return true;
}
