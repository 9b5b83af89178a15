#include "libs/spreadsheet/SpreadsheetReader.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTime>
#include <QXmlStreamReader>

#include <freexl.h>
#include <zip.h>

#include <cmath>

class SpreadsheetReader::Backend
{
public:
    virtual ~Backend() = default;
    virtual QStringList sheetNames() const = 0;
    virtual Status readSheet(int sheet, const std::function<bool(int, const QVariantList &)> &row) = 0;
    int progress = 0;
};

namespace {

using Status = SpreadsheetReader::Status;

// Excel's last column is XFD; a cell reference beyond it belongs to no sheet.
constexpr int MaxColumns = 16384;
constexpr int MaxRows = 1048576;

bool rowHasValue(const QVariantList &cells)
{
    for (const QVariant &cell : cells)
        if (!cell.isNull())
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------
// .xls through FreeXL

class XlsBackend : public SpreadsheetReader::Backend
{
public:
    explicit XlsBackend(const void *handle) : m_handle(handle)
    {
        unsigned int count = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
            count = 0;
        for (unsigned short i = 0; i < count; ++i) {
            const char *name = nullptr;
            if (freexl_get_worksheet_name(m_handle, i, &name) == FREEXL_OK && name)
                m_names << QString::fromUtf8(name);
            else
                m_names << QString();
        }
    }
    ~XlsBackend() override { freexl_close(m_handle); }

    QStringList sheetNames() const override { return m_names; }

    Status readSheet(int sheet, const std::function<bool(int, const QVariantList &)> &row) override
    {
        if (sheet < 0 || sheet >= m_names.size() || freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(sheet)) != FREEXL_OK)
            return Status::Damaged;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK)
            return Status::Damaged;
        QVariantList cells;
        for (unsigned int r = 0; r < rows; ++r) {
            cells.clear();
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(m_handle, r, c, &value) != FREEXL_OK)
                    return Status::Damaged;
                cells << cellValue(value);
            }
            progress = int(qint64(r + 1) * 1000 / rows);
            if (rowHasValue(cells) && !row(int(r) + 1, cells))
                return Status::Ok;
        }
        progress = 1000;
        return Status::Ok;
    }

private:
    static QVariant cellValue(const FreeXL_CellValue &value)
    {
        switch (value.type) {
        case FREEXL_CELL_INT:
            return double(value.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return value.value.double_value;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            return value.value.text_value ? QString::fromUtf8(value.value.text_value) : QString();
        case FREEXL_CELL_DATE: {
            const QDate date = QDate::fromString(QString::fromLatin1(value.value.text_value), QStringLiteral("yyyy-MM-dd"));
            return date.isValid() ? QVariant(date) : QVariant(QString::fromLatin1(value.value.text_value));
        }
        case FREEXL_CELL_DATETIME: {
            const QDateTime dt =
                QDateTime::fromString(QString::fromLatin1(value.value.text_value), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            return dt.isValid() ? QVariant(dt) : QVariant(QString::fromLatin1(value.value.text_value));
        }
        case FREEXL_CELL_TIME: {
            const QTime time = QTime::fromString(QString::fromLatin1(value.value.text_value), QStringLiteral("HH:mm:ss"));
            return time.isValid() ? QVariant(time) : QVariant(QString::fromLatin1(value.value.text_value));
        }
        default:
            return QVariant();
        }
    }

    const void *m_handle;
    QStringList m_names;
};

// ---------------------------------------------------------------------------------------
// .xlsx through libzip and QXmlStreamReader

// A date format shows a serial number as a date, a time or both.
enum class DateKind { None, Date, Time, DateTime };

DateKind builtinDateKind(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return DateKind::Date;
    if (id == 22)
        return DateKind::DateTime;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
        return DateKind::Time;
    return DateKind::None;
}

DateKind customDateKind(const QString &code)
{
    // Only the first section counts; quoted text, escapes and [..] (colours, locales) say nothing.
    bool date = false, time = false, month = false;
    bool quoted = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar ch = code[i].toLower();
        if (quoted) {
            quoted = ch != u'"';
            continue;
        }
        if (ch == u'"') {
            quoted = true;
        } else if (ch == u'\\' || ch == u'_' || ch == u'*') {
            ++i;
        } else if (ch == u'[') {
            const int end = code.indexOf(u']', i);
            const QString inside = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            if (inside == u"h" || inside == u"hh" || inside == u"m" || inside == u"mm" || inside == u"s" || inside == u"ss")
                time = true;
            if (end < 0)
                break;
            i = end;
        } else if (ch == u';') {
            break;
        } else if (ch == u'y' || ch == u'd') {
            date = true;
        } else if (ch == u'h' || ch == u's') {
            time = true;
        } else if (ch == u'm') {
            month = true;
        }
    }
    if (month && !time)
        date = true;
    if (date && time)
        return DateKind::DateTime;
    return date ? DateKind::Date : time ? DateKind::Time : DateKind::None;
}

QVariant serialToDate(double serial, DateKind kind, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return serial;
    qint64 seconds = qint64(std::llround(serial * 86400.0));
    qint64 days = seconds / 86400;
    seconds %= 86400;
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days >= 61 || days == 0)
        date = QDate(1899, 12, 30).addDays(days); // Excel counts a 29 February 1900 that never was
    else
        date = QDate(1899, 12, 31).addDays(days);
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    switch (kind) {
    case DateKind::Time:
        return time;
    case DateKind::Date:
        if (seconds == 0)
            return date;
        [[fallthrough]];
    default:
        return QDateTime(date, time);
    }
}

// "BC12" -> column 54 (0-based); -1 when the reference names no column.
int columnOfReference(QStringView reference)
{
    int column = 0;
    int letters = 0;
    for (const QChar ch : reference) {
        const char16_t u = ch.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            break;
        column = column * 26 + (u - u'A' + 1);
        if (++letters > 3)
            return -1;
    }
    return letters == 0 || column > MaxColumns ? -1 : column - 1;
}

class XlsxBackend : public SpreadsheetReader::Backend
{
public:
    explicit XlsxBackend(zip_t *archive) : m_zip(archive) {}
    ~XlsxBackend() override { zip_discard(m_zip); }

    Status load()
    {
        // The package's relationships name the workbook part; its own name the sheets.
        QString workbook = QStringLiteral("xl/workbook.xml");
        Status s = streamPart(QStringLiteral("_rels/.rels"), true, [&](QXmlStreamReader &xml) {
            if (xml.isStartElement() && xml.name() == u"Relationship"
                && xml.attributes().value(QLatin1String("Type")).endsWith(u"/officeDocument"))
                workbook = resolve(QString(), xml.attributes().value(QLatin1String("Target")).toString());
        });
        if (s != Status::Ok)
            return s;
        const int slash = int(workbook.lastIndexOf(u'/'));
        const QString folder = workbook.left(slash + 1);
        QHash<QString, QString> targets;
        QString sharedStrings, styles;
        s = streamPart(folder + QStringLiteral("_rels/") + workbook.mid(slash + 1) + QStringLiteral(".rels"), true,
                       [&](QXmlStreamReader &xml) {
                           if (!xml.isStartElement() || xml.name() != u"Relationship")
                               return;
                           const QXmlStreamAttributes a = xml.attributes();
                           const QString target = resolve(folder, a.value(QLatin1String("Target")).toString());
                           targets.insert(a.value(QLatin1String("Id")).toString(), target);
                           if (a.value(QLatin1String("Type")).endsWith(u"/sharedStrings"))
                               sharedStrings = target;
                           else if (a.value(QLatin1String("Type")).endsWith(u"/styles"))
                               styles = target;
                       });
        if (s != Status::Ok)
            return s;
        bool sawWorkbook = false;
        s = streamPart(workbook, false, [&](QXmlStreamReader &xml) {
            if (!xml.isStartElement())
                return;
            if (xml.name() == u"workbook") {
                sawWorkbook = true;
            } else if (xml.name() == u"workbookPr") {
                const auto v = xml.attributes().value(QLatin1String("date1904"));
                m_date1904 = v == u"1" || v == u"true";
            } else if (xml.name() == u"sheet") {
                QString id;
                for (const QXmlStreamAttribute &a : xml.attributes())
                    if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                        id = a.value().toString();
                m_names << xml.attributes().value(QLatin1String("name")).toString();
                m_parts << targets.value(id);
            }
        });
        if (s != Status::Ok)
            return s;
        if (!sawWorkbook)
            return Status::NotSpreadsheet;
        if (!styles.isEmpty() && (s = loadStyles(styles)) != Status::Ok)
            return s;
        if (!sharedStrings.isEmpty() && (s = loadSharedStrings(sharedStrings)) != Status::Ok)
            return s;
        return Status::Ok;
    }

    QStringList sheetNames() const override { return m_names; }

    Status readSheet(int sheet, const std::function<bool(int, const QVariantList &)> &row) override
    {
        if (sheet < 0 || sheet >= m_parts.size() || m_parts[sheet].isEmpty())
            return Status::Damaged;
        QVariantList cells;
        int rowNumber = 0;
        int column = -1;
        CellType type = CellType::Number;
        int style = -1;
        QString value, inlineText;
        bool inValue = false, inInline = false, inText = false, inPhonetic = false, inRow = false;
        bool stop = false;
        Status failure = Status::Ok;
        const Status s = streamPart(m_parts[sheet], false, [&](QXmlStreamReader &xml) {
            if (stop)
                return;
            if (xml.isStartElement()) {
                const QStringView name = xml.name();
                if (name == u"row") {
                    bool ok = false;
                    const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
                    rowNumber = ok ? r : rowNumber + 1;
                    if (rowNumber < 1 || rowNumber > MaxRows)
                        failure = Status::Damaged;
                    cells.clear();
                    column = -1;
                    inRow = true;
                } else if (name == u"c" && inRow) {
                    const QXmlStreamAttributes a = xml.attributes();
                    const auto reference = a.value(QLatin1String("r"));
                    column = reference.isEmpty() ? column + 1 : columnOfReference(reference);
                    if (column < 0 || column >= MaxColumns)
                        failure = Status::Damaged;
                    type = cellType(a.value(QLatin1String("t")));
                    bool ok = false;
                    style = a.value(QLatin1String("s")).toInt(&ok);
                    if (!ok)
                        style = -1;
                    value.clear();
                    inlineText.clear();
                } else if (name == u"v") {
                    inValue = true;
                } else if (name == u"is") {
                    inInline = true;
                } else if (name == u"t") {
                    inText = true;
                } else if (name == u"rPh") {
                    inPhonetic = true;
                }
            } else if (xml.isCharacters()) {
                if (inValue)
                    value += xml.text();
                else if (inInline && inText && !inPhonetic)
                    inlineText += xml.text();
            } else if (xml.isEndElement()) {
                const QStringView name = xml.name();
                if (name == u"v") {
                    inValue = false;
                } else if (name == u"is") {
                    inInline = false;
                } else if (name == u"t") {
                    inText = false;
                } else if (name == u"rPh") {
                    inPhonetic = false;
                } else if (name == u"c" && inRow && failure == Status::Ok) {
                    QVariant cell;
                    if (!cellValue(type, style, value, inlineText, &cell)) {
                        failure = Status::Damaged;
                        return;
                    }
                    while (cells.size() <= column)
                        cells << QVariant();
                    cells[column] = cell;
                } else if (name == u"row") {
                    inRow = false;
                    if (failure == Status::Ok && rowHasValue(cells) && !row(rowNumber, cells))
                        stop = true;
                }
            }
            if (failure != Status::Ok)
                stop = true;
        });
        if (failure != Status::Ok)
            return failure;
        if (s == Status::Ok)
            progress = 1000;
        return s;
    }

private:
    static QString resolve(const QString &folder, const QString &target)
    {
        const QString path = target.startsWith(u'/') ? target.mid(1) : folder + target;
        return QDir::cleanPath(path);
    }

    enum class CellType { Number, Shared, Inline, Text, Boolean, Date };

    static CellType cellType(QStringView t)
    {
        if (t == u"s")
            return CellType::Shared;
        if (t == u"inlineStr")
            return CellType::Inline;
        if (t == u"str" || t == u"e")
            return CellType::Text; // a formula's text, or an error as shown ("#N/A")
        if (t == u"b")
            return CellType::Boolean;
        if (t == u"d")
            return CellType::Date;
        return CellType::Number;
    }

    bool cellValue(CellType type, int style, const QString &value, const QString &inlineText, QVariant *cell) const
    {
        if (type == CellType::Shared) {
            bool ok = false;
            const int index = value.trimmed().toInt(&ok);
            if (!ok || index < 0 || index >= m_strings.size())
                return false;
            *cell = m_strings[index];
        } else if (type == CellType::Inline) {
            *cell = inlineText;
        } else if (type == CellType::Text) {
            *cell = value;
        } else if (type == CellType::Boolean) {
            *cell = value.trimmed() == u"1";
        } else if (type == CellType::Date) {
            const QDateTime dt = QDateTime::fromString(value.trimmed(), Qt::ISODate);
            if (dt.isValid())
                *cell = dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt);
            else
                *cell = value;
        } else if (!value.isEmpty()) {
            bool ok = false;
            const double number = value.trimmed().toDouble(&ok);
            if (!ok) {
                *cell = value;
                return true;
            }
            const DateKind kind = style >= 0 && style < m_styleDates.size() ? m_styleDates[style] : DateKind::None;
            *cell = kind == DateKind::None ? QVariant(number) : serialToDate(number, kind, m_date1904);
        }
        return true;
    }

    Status loadStyles(const QString &part)
    {
        QHash<int, DateKind> custom;
        bool inCellXfs = false;
        return streamPart(part, true, [&](QXmlStreamReader &xml) {
            if (xml.isStartElement()) {
                const QXmlStreamAttributes a = xml.attributes();
                if (xml.name() == u"numFmt") {
                    custom.insert(a.value(QLatin1String("numFmtId")).toInt(), customDateKind(a.value(QLatin1String("formatCode")).toString()));
                } else if (xml.name() == u"cellXfs") {
                    inCellXfs = true;
                } else if (xml.name() == u"xf" && inCellXfs) {
                    const int id = a.value(QLatin1String("numFmtId")).toInt();
                    m_styleDates << custom.value(id, builtinDateKind(id));
                }
            } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
                inCellXfs = false;
            }
        });
    }

    Status loadSharedStrings(const QString &part)
    {
        QString text;
        bool inItem = false, inText = false, inPhonetic = false;
        return streamPart(part, true, [&](QXmlStreamReader &xml) {
            if (xml.isStartElement()) {
                if (xml.name() == u"si") {
                    inItem = true;
                    text.clear();
                } else if (xml.name() == u"t") {
                    inText = true;
                } else if (xml.name() == u"rPh") {
                    inPhonetic = true;
                }
            } else if (xml.isCharacters()) {
                if (inItem && inText && !inPhonetic)
                    text += xml.text();
            } else if (xml.isEndElement()) {
                if (xml.name() == u"si") {
                    inItem = false;
                    m_strings << text;
                } else if (xml.name() == u"t") {
                    inText = false;
                } else if (xml.name() == u"rPh") {
                    inPhonetic = false;
                }
            }
        });
    }

    // Feeds a part of the package to the XML reader in pieces, calling token after each
    // token. A missing optional part reads as empty.
    template<typename Token>
    Status streamPart(const QString &name, bool optional, Token &&token)
    {
        const QByteArray utf8 = name.toUtf8();
        const zip_int64_t index = zip_name_locate(m_zip, utf8.constData(), ZIP_FL_NOCASE);
        if (index < 0)
            return optional ? Status::Ok : Status::Damaged;
        zip_stat_t stat;
        zip_stat_init(&stat);
        const bool sized = zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) && stat.size > 0;
        zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!file) {
            const int error = zip_error_code_zip(zip_get_error(m_zip));
            return error == ZIP_ER_NOPASSWD || error == ZIP_ER_WRONGPASSWD || error == ZIP_ER_ENCRNOTSUPP ? Status::Encrypted
                                                                                                         : Status::Damaged;
        }
        QXmlStreamReader xml;
        QByteArray buffer(1 << 16, Qt::Uninitialized);
        zip_uint64_t done = 0;
        Status result = Status::Ok;
        for (;;) {
            const zip_int64_t n = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
            if (n < 0) {
                result = Status::Damaged;
                break;
            }
            if (n > 0) {
                xml.addData(QByteArray(buffer.constData(), qsizetype(n)));
                done += zip_uint64_t(n);
                if (sized)
                    progress = int(qMin<zip_uint64_t>(done, stat.size) * 999 / stat.size);
            }
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.hasError())
                    break;
                token(xml);
            }
            if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
                result = Status::Damaged;
                break;
            }
            if (n == 0) {
                if (xml.hasError()) // the part ends inside its document
                    result = Status::Damaged;
                break;
            }
        }
        zip_fclose(file);
        return result;
    }

    zip_t *m_zip;
    QStringList m_names;
    QStringList m_parts;
    QStringList m_strings;
    QList<DateKind> m_styleDates;
    bool m_date1904 = false;
};

// A workbook protected by a password is a compound file whose package is encrypted.
bool isEncryptedPackage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(64 << 20);
    static const QByteArray marker = [] {
        QByteArray m;
        for (char ch : QByteArrayLiteral("EncryptedPackage")) {
            if (!ch)
                break;
            m.append(ch).append('\0');
        }
        return m;
    }();
    return bytes.contains(marker);
}

} // namespace

SpreadsheetReader::SpreadsheetReader() = default;
SpreadsheetReader::~SpreadsheetReader() = default;

SpreadsheetReader::Status SpreadsheetReader::open(const QString &path)
{
    m_backend.reset();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::CannotOpen;
    const QByteArray head = file.read(8);
    file.close();
    const QByteArray native = QFile::encodeName(path);

    if (head.startsWith("PK\x03\x04")) {
        int error = 0;
        zip_t *archive = zip_open(native.constData(), ZIP_RDONLY, &error);
        if (!archive)
            return Status::Damaged;
        auto backend = std::make_unique<XlsxBackend>(archive);
        const Status s = backend->load();
        if (s != Status::Ok)
            return s;
        m_backend = std::move(backend);
        return Status::Ok;
    }
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        const void *handle = nullptr;
        const int error = freexl_open(native.constData(), &handle);
        if (error != FREEXL_OK) {
            if (handle)
                freexl_close(handle);
            if (isEncryptedPackage(path))
                return Status::Encrypted;
            return error == FREEXL_BIFF_WORKBOOK_NOT_FOUND ? Status::NotSpreadsheet : Status::Damaged;
        }
        unsigned int password = FREEXL_BIFF_PLAIN;
        if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
            freexl_close(handle);
            return Status::Encrypted;
        }
        m_backend = std::make_unique<XlsBackend>(handle);
        return Status::Ok;
    }
    return Status::NotSpreadsheet;
}

QStringList SpreadsheetReader::sheetNames() const
{
    return m_backend ? m_backend->sheetNames() : QStringList();
}

SpreadsheetReader::Status SpreadsheetReader::readSheet(int sheet, const std::function<bool(int, const QVariantList &)> &row)
{
    if (!m_backend)
        return Status::CannotOpen;
    m_backend->progress = 0;
    return m_backend->readSheet(sheet, row);
}

int SpreadsheetReader::progress() const
{
    return m_backend ? m_backend->progress : 0;
}
