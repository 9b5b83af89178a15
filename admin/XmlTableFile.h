// One backed-up result set in the rowset XML that ADO persists: the xml root with the
// namespaces s, dt, rs and z, a schema of one s:AttributeType per column, then rs:data with one
// z:row per row, a column's value as an attribute and NULL as an absent attribute. Written and
// read as streams (never a whole-file tree, no entity ever resolved), so memory does not grow
// with the table. Our own files end with a comment carrying a BLAKE2b-256 digest of everything
// before it: other readers skip comments, ours refuses a file whose digest does not match.
#pragma once

#include "libs/dataset/FieldDef.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QXmlStreamReader>

#include <memory>

class QIODevice;
class QSqlQuery;

struct XmlColumn
{
    QString name;        // the column's name (rs:name when the schema gives one)
    QString xmlName;     // the attribute that holds its values in a row
    FieldType type = FieldType::Unknown;
    qint64 maxLength = 0; // characters for text, bytes for binary; 0 when not stated
    qint64 minValue = 0, maxValue = 0; // integer range of the declared type
    int number = 0;       // rs:number, the column's place
    bool autoNumber = false;

    void setRange(); // minValue and maxValue from the type
    // A column of that kind with no width of its own.
    static XmlColumn ofKind(FieldType type);
};

// The text of one value, as a rowset file holds it, checked against its column's kind and width
// and given in its stored form (see XmlTableReader); false when it is no value of that column.
bool ConvertRowsetValue(const XmlColumn &column, QStringView text, QVariant &value);

// Writes a table file from an executed query; the column kinds come from the definitions given
// by name. A table with a text that XML 1.0 cannot carry is written again from the start as XML
// 1.1 (the query is run again; the device must be a file or a buffer). False with errorText set
// when a value cannot be written or the device refused a byte.
bool WriteXmlTable(QSqlQuery &query, const QList<FieldDef> &definitions, QIODevice &target, QString *errorText = nullptr);

// Writes the same format from columns and stored values (tests, benchmarks, seeds). A file whose
// texts hold characters that XML 1.0 cannot carry (control characters among them) is an XML 1.1
// document with those characters as character references: XML 1.1 readers see them, XML 1.0
// readers (ADO's) refuse the file, our reader restores them exactly.
class XmlTableWriter
{
public:
    enum class Version { Xml10, Xml11 };
    explicit XmlTableWriter(QIODevice &target, Version version = Version::Xml10);
    ~XmlTableWriter();
    void writeSchema(const QList<FieldDef> &columns);
    // Stored values in column order: null, qlonglong, QString, QByteArray. False when a value
    // cannot be represented (see errorText()).
    bool writeRow(const QVariantList &stored);
    bool finish(); // closes the document and writes the digest comment
    QString errorText() const;
    // The last writeRow failed only because a text needs XML 1.1.
    bool needsXml11() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// True when the bytes begin a rowset XML file (after an optional byte-order mark and blanks).
bool isXmlTableStart(QByteArrayView firstBytes);

// When the file ends with our digest comment, checks it; a file without one (written by another
// program) is Absent. Reads the device in blocks and leaves it at its start.
enum class XmlDigest { Matches, Absent, Mismatch };
XmlDigest CheckXmlTableDigest(QIODevice &file);

// Reads a table file one row at a time. Every value is checked against its declared type and
// width and given in its stored form (see FieldDef): text as QString, integers, Booleans and
// money (ten-thousandths) as qlonglong, dates as "yyyy-MM-dd HH:mm:ss[.zzz]", binary as
// QByteArray, NULL as an invalid QVariant.
class Xml11Filter;

class XmlTableReader
{
public:
    explicit XmlTableReader(QIODevice &source);
    ~XmlTableReader();
    // Reads up to the first row; false when the file is not a rowset of the expected shape.
    bool readSchema();
    const QList<XmlColumn> &columns() const { return m_columns; }
    int columnIndex(const QString &name) const; // case-insensitive; -1 when absent
    // The next row's values in column order; false at the end of the data or on an error.
    bool readRow(QVariantList &row);
    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    // A token (a row with all its values) may not take more bytes than this.
    static constexpr qint64 MaxTokenBytes = 16 * 1024 * 1024;

private:
    bool next();
    qint64 feed(QByteArray bytes, bool end);
    bool nextStructural();
    bool fail(const QString &why);
    bool readColumn(int order);
    bool skipToEnd();

    QIODevice &m_source;
    QXmlStreamReader m_xml;
    QByteArray m_block;
    QByteArray m_head;                   // the first bytes, until the declaration is known
    bool m_sniffing = true;
    std::unique_ptr<Xml11Filter> m_xml11; // set for an XML 1.1 file
    QString m_text;
    qint64 m_pending = 0;
    QList<XmlColumn> m_columns;
    QString m_rowName;
    QString m_error;
    bool m_inData = false;
    bool m_done = false;
    bool m_rootClosed = false;
};
