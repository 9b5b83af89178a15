/*
 * SpreadsheetReader::open reads a file's first eight bytes and picks a backend. XlsxBackend
 * streams the XML parts of the zip package through libzip and QXmlStreamReader; XlsBackend takes
 * frames from the reader program, or from FreeXL in this process in the fuzz builds, through
 * XlsChannel and decodes them with XlsFrameReader. Both work the same way: sheet names are known
 * after opening, then readSheet passes each row with values to a callback as a 1-based number and
 * its kept columns, and stops when the callback returns false. Unpacked bytes, counts, names,
 * characters and XML nesting are all bounded, and an overrun reads as Damaged; a progress callback
 * returning false reads as Cancelled.
 */
#include "libs/spreadsheet/SpreadsheetReader.h"

#include "libs/spreadsheet/ReaderProcess.h"
#include "libs/spreadsheet/XlsFrameReader.h"
#include "libs/spreadsheet/XlsFrames.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTime>
#include <QXmlStreamReader>

#include <zip.h>

#ifdef TALLYFERN_XLS_IN_PROCESS
#include "libs/spreadsheet/XlsDump.h"
#endif

#include <cmath>
#include <cstring>
#include <vector>

using Status = SpreadsheetReader::Status;

class SpreadsheetReader::Backend
{
public:
    virtual ~Backend() = default;
    virtual QStringList sheetNames() const = 0;
    virtual Status readSheet(int sheet, const std::function<bool(int, const QVariantList &)> &row) = 0;

    // SpreadsheetReader copies its progress callback here when it makes the backend and again in
    // setProgress.
    SpreadsheetReader::Progress progress;
    std::vector<bool> keep; // empty: every column

protected:
    // Never 0 once the reading has begun: a progress dialog takes 0 for "not yet begun" and
    // would not show (nor offer 取消) while a workbook is being opened.
    bool report(int permille) const { return !progress || progress(qBound(1, permille, 999)); }
    // Example: with keep = {false, true}, column 1 is kept and column 0 is not; column 5 lies past
    // the vector and is not kept either.
    bool kept(int column) const { return keep.empty() || (size_t(column) < keep.size() && keep[size_t(column)]); }
};

namespace {

// Bytes a workbook may unpack to: a hundred times its size (sheets of real data pack ten- to
// thirtyfold), at least enough for any small file, and never more than a customer list needs.
constexpr qint64 InflationFactor = 100;
constexpr qint64 MinUnpacked = qint64(64) << 20;
constexpr qint64 MaxUnpacked = qint64(1) << 30;

// Example: a 2 MiB file may unpack to 200 MiB; a 100 KiB file is raised to 64 MiB; a 20 MiB file
// is capped at 1 GiB.
qint64 unpackedBound(qint64 fileSize)
{
    return qBound(MinUnpacked, fileSize * InflationFactor, MaxUnpacked);
}

// A workbook's sheets and the relationships of its parts are never this many, nor their names
// this long; its number formats and cell formats never this many.
constexpr qsizetype MaxSheets = 4096;
constexpr qsizetype MaxNameCharacters = 1024;
constexpr qsizetype MaxListed = 65536;
// The characters of a row's cells in the columns read: far more than a customer has, and a row
// of shared strings repeated across every column cannot take memory without end.
constexpr qsizetype MaxRowCharacters = qsizetype(4) << 20;
// The shared-string table: enough for a million rows of distinct texts in four columns.
constexpr qsizetype MaxSharedStrings = qsizetype(4) << 20;
constexpr qsizetype MaxSharedCharacters = qsizetype(64) << 20;

// Rows whose cells are all null are never passed to the callback, by either backend.
bool rowHasValue(const QVariantList &cells)
{
    for (const QVariant &cell : cells)
        if (!cell.isNull())
            return true;
    return false;
}

// Keeps a cell's value at its column, the row growing to it; false when the row's texts have
// grown past their bound (characters counts them).
bool place(QVariantList &cells, int column, const QVariant &value, qsizetype &characters)
{
    // Only text values count, and the count runs over the whole row; the caller resets it when a
    // new row begins.
    if (value.typeId() == QMetaType::QString && (characters += value.toString().size()) > MaxRowCharacters)
        return false;
    // Example: placing at column 3 in an empty row first adds three null cells.
    while (cells.size() <= column)
        cells << QVariant();
    cells[column] = value;
    return true;
}

// ---------------------------------------------------------------------------------------
// .xls through FreeXL, in the reader program

QString g_xlsReader;
// setXlsReader sets this value, and pump compares the reader's silence against it.
int g_silenceLimitMs = 30000;

#ifndef TALLYFERN_XLS_IN_PROCESS
// The lookup order is an explicit program from setXlsReader, then the reader beside the
// application's executable, then the path from the build; an empty result makes start fail and
// open return CannotOpen.
QString xlsReaderProgram()
{
    if (!g_xlsReader.isEmpty())
        return g_xlsReader;
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/tallyfern-xlsreader");
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
#ifdef TALLYFERN_XLS_READER_BUILT
    return QStringLiteral(TALLYFERN_XLS_READER_BUILT); // tests and benchmarks, run from the build
#else
    return {};
#endif
}
#endif

// Where the frames come from: the reader program, or (in the fuzz targets, which must see
// FreeXL's branches) FreeXL in this process.
class XlsChannel
{
public:
#ifdef TALLYFERN_XLS_IN_PROCESS
    bool start(const QString &path)
    {
        // XlsDump hands its frames to this callback, which appends them; read serves them from
        // m_at and returns -1 once it has caught up, which pump takes for a reader that ended.
        m_dump = std::make_unique<XlsDump>([this](const char *data, size_t size) {
            m_frames.append(data, qsizetype(size));
            return true;
        });
        m_dump->open(QFile::encodeName(path).constData());
        return true;
    }
    bool sendSheet(int index)
    {
        m_dump->sheet(unsigned(index));
        return true;
    }
    qsizetype read(char *buffer, qsizetype size, int)
    {
        const qsizetype n = qMin(size, m_frames.size() - m_at);
        if (n <= 0)
            return -1;
        memcpy(buffer, m_frames.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    void stop() {}

private:
    std::unique_ptr<XlsDump> m_dump;
    QByteArray m_frames;
    qsizetype m_at = 0;
#else
    bool start(const QString &path)
    {
        const QString program = xlsReaderProgram();
        return !program.isEmpty() && m_process.start(program, {path});
    }
    bool sendSheet(int index)
    {
        // The sheet index goes low byte first, then high byte; any further bytes of the command
        // are zero.
        const char command[XlsFrames::CommandSize] = {char(index & 0xFF), char(index >> 8)};
        return m_process.send(command, sizeof command);
    }
    qsizetype read(char *buffer, qsizetype size, int timeoutMs) { return m_process.read(buffer, size, timeoutMs); }
    void stop() { m_process.stop(); }

private:
    ReaderProcess m_process;
#endif
};

class XlsBackend : public SpreadsheetReader::Backend
{
public:
    explicit XlsBackend(qint64 fileSize) : m_bound(unpackedBound(fileSize)) {}

    Status open(const QString &path)
    {
        // The reader first sends the sheet names, then one Opened frame that carries the
        // workbook's status.
        if (!m_channel.start(path))
            return Status::CannotOpen;
        int status = -1;
        const Status s = pump([&](XlsFrameReader::Event event) {
            // A name past MaxSheets or longer than MaxNameCharacters skips this branch and reaches
            // the Fail below, so such a workbook opens as Damaged.
            if (event == XlsFrameReader::Event::SheetName && m_names.size() < MaxSheets
                && m_frames.name().size() <= MaxNameCharacters) {
                m_names << m_frames.name();
                return Step::Go;
            }
            if (event == XlsFrameReader::Event::Opened)
                status = m_frames.status();
            return event == XlsFrameReader::Event::Opened ? Step::Done : Step::Fail;
        });
        if (s != Status::Ok)
            return s;
        switch (status) {
        case XlsFrames::Ok: return Status::Ok;
        case XlsFrames::NotWorkbook: return Status::NotSpreadsheet;
        case XlsFrames::Encrypted: return Status::Encrypted;
        default: return Status::Damaged;
        }
    }

    QStringList sheetNames() const override { return m_names; }

    Status readSheet(int sheet, const std::function<bool(int, const QVariantList &)> &row) override
    {
        // With the reader program, the channel is stopped after each sheet, so a later call finds
        // the socket closed and sendSheet fails with Damaged.
        if (sheet < 0 || sheet >= m_names.size() || !m_channel.sendSheet(sheet))
            return Status::Damaged;
        int rows = 0;
        int current = -1;
        QVariantList cells;
        qsizetype characters = 0;
        // The cells of a row come together; the row is complete when the next one begins.
        const auto deliver = [&] { return current < 0 || !rowHasValue(cells) || row(current + 1, cells); };
        const Status s = pump([&](XlsFrameReader::Event event) {
            switch (event) {
            case XlsFrameReader::Event::Dimension:
                // The row count from the Dimension frame is used only to scale progress.
                rows = m_frames.row();
                return Step::Go;
            case XlsFrameReader::Event::Reached:
                // Example: 2000 rows with row 500 reached gives 250 permille; the value is capped
                // at 999 and stays 0 when no dimension came.
                m_permille = rows > 0 ? qMin(999, int(qint64(m_frames.row()) * 1000 / rows)) : 0;
                return Step::Go;
            case XlsFrameReader::Event::Cell:
                if (m_frames.row() != current) {
                    // A callback that asks to stop ends the pump with Done, so stopping early
                    // reads as Ok and not as a fault.
                    if (!deliver())
                        return Step::Done;
                    current = m_frames.row();
                    cells.clear();
                    characters = 0;
                    m_permille = rows > 0 ? qMin(999, int(qint64(current) * 1000 / rows)) : 0;
                }
                if (kept(m_frames.column()) && !place(cells, m_frames.column(), m_frames.value(), characters))
                    return Step::Fail;
                return Step::Go;
            case XlsFrameReader::Event::End:
                if (m_frames.status() != XlsFrames::Ok)
                    return Step::Fail;
                // The last row is delivered here because no later cell closes it; the callback's
                // answer no longer matters because reading ends either way.
                deliver();
                return Step::Done;
            default:
                return Step::Fail;
            }
        });
        // Stopping kills and reaps the reader whether the sheet ended, failed or was cancelled.
        m_channel.stop();
        return s;
    }

private:
    enum class Step { Go, Done, Fail };

    // Hands each frame to handle until it says Done (Ok) or Fail (Damaged). The reader's
    // bytes are bounded as an .xlsx's are; a reader that ends early, stays silent past the
    // limit or breaks the framing has met a damaged file (or crashed on it).
    template<typename Handle>
    Status pump(Handle &&handle)
    {
        // Each round first decodes every complete frame already buffered, then reads up to 64 KiB,
        // waiting at most 100 ms.
        QByteArray buffer(1 << 16, Qt::Uninitialized);
        QElapsedTimer silence; // since the reader last said anything, while the program waits
        // The silence timer starts at the first empty read and resets on any bytes. Example: with
        // the 30000 ms default, about 30 s without a byte gives Damaged.
        bool waiting = false;
        for (;;) {
            for (;;) {
                const XlsFrameReader::Event event = m_frames.next();
                if (event == XlsFrameReader::Event::NeedMore)
                    break;
                if (event == XlsFrameReader::Event::Broken)
                    return fail(Status::Damaged);
                const Step step = handle(event);
                if (step != Step::Go)
                    return step == Step::Done ? Status::Ok : fail(Status::Damaged);
            }
            const qsizetype n = m_channel.read(buffer.data(), buffer.size(), 100);
            if (n < 0)
                return fail(Status::Damaged);
            if (n == 0) {
                if (!waiting) {
                    waiting = true;
                    silence.start();
                } else if (silence.hasExpired(g_silenceLimitMs)) {
                    return fail(Status::Damaged);
                }
            } else {
                waiting = false;
                // m_received adds up the bytes of opening and of every sheet against the one bound
                // made from the file size.
                m_received += n;
                if (m_received > m_bound)
                    return fail(Status::Damaged);
                m_frames.append(buffer.constData(), n);
            }
            // Progress is checked every round, so cancelling takes effect within about 100 ms even
            // while the reader is silent.
            if (!report(m_permille))
                return fail(Status::Cancelled);
        }
    }

    Status fail(Status status)
    {
        // The channel is stopped before returning, so a failed or cancelled read leaves no reader
        // running.
        m_channel.stop();
        return status;
    }

    XlsChannel m_channel;
    XlsFrameReader m_frames;
    QStringList m_names;
    qint64 m_bound;
    qint64 m_received = 0;
    int m_permille = 0;
};

// A workbook protected by a password is a compound file whose package is encrypted.
bool isEncryptedPackage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The marker is the name with a zero byte after each character, as a UTF-16 little-endian
    // directory entry holds it.
    static const QByteArray marker = [] {
        QByteArray m;
        for (char ch : QByteArrayLiteral("EncryptedPackage")) {
            if (!ch)
                break;
            m.append(ch).append('\0');
        }
        return m;
    }();
    // The directory names it within the file's first megabytes; a piece's tail is kept so that
    // the marker is found across pieces.
    QByteArray window;
    for (qint64 read = 0; read < (qint64(64) << 20) && !file.atEnd(); ) {
        const QByteArray piece = file.read(1 << 20);
        if (piece.isEmpty())
            break;
        read += piece.size();
        // Keeping the last marker-length bytes of the previous piece finds a marker split across
        // two 1 MiB pieces; the scan ends after 64 MiB.
        window = window.right(marker.size()) + piece;
        if (window.contains(marker))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// .xlsx through libzip and QXmlStreamReader

// Watches the bytes of a part before the XML reader sees them. That reader keeps a whole text,
// tag, comment or CDATA section in memory until it ends (and scans a section again as more of
// it comes), so no such piece may be longer than the longest cell needs, and elements may not
// nest deeper than a workbook's do. Declarations (<!DOCTYPE, <!ENTITY) have no place in a
// workbook part.
class MarkupGuard
{
public:
    bool feed(const char *data, qsizetype size)
    {
        for (qsizetype i = 0; i < size; ++i) {
            const char c = data[i];
            // m_run is reset only by enter, so a tag's quoted values count with the tag, and a
            // whole text, comment, CDATA section or instruction counts as one piece.
            if (++m_run > MaxPiece)
                return false;
            switch (m_state) {
            case State::Text:
                if (c == '<')
                    enter(State::Open);
                break;
            case State::Open:
                // The first character after '<' decides the kind; m_slash and m_last are reset so
                // that nothing from an earlier tag carries over.
                m_endTag = c == '/';
                m_slash = false;
                m_last[0] = m_last[1] = 0;
                m_state = c == '?' ? State::Instruction : c == '!' ? State::Bang : State::Tag;
                break;
            case State::Bang:
                // "<!-" begins a comment and "<![" a CDATA section; any other "<!" form, such as
                // DOCTYPE or ENTITY, is refused.
                if (c == '-')
                    m_state = State::Comment;
                else if (c == '[')
                    m_state = State::CData;
                else
                    return false;
                break;
            case State::Tag:
                if (c == '"' || c == '\'') {
                    m_quote = c;
                    m_state = State::Quoted;
                } else if (c == '>') {
                    // An end tag lowers the depth and a self-closing tag, one whose last character
                    // before '>' is '/', leaves it unchanged; only an opening tag can exceed
                    // MaxDepth.
                    if (m_endTag)
                        m_depth = qMax(0, m_depth - 1);
                    else if (!m_slash && ++m_depth > MaxDepth)
                        return false;
                    enter(State::Text);
                } else {
                    // Any character other than '/' clears m_slash, so a slash is taken as
                    // self-closing only right before '>'.
                    m_slash = c == '/';
                }
                break;
            case State::Quoted:
                if (c == m_quote) {
                    m_state = State::Tag;
                    // A closing quote clears m_slash, so a '/' inside an attribute value never
                    // counts as self-closing.
                    m_slash = false;
                }
                break;
            case State::Comment:
            case State::CData:
            case State::Instruction: {
                // Comments end at "-->", CDATA at "]]>" and instructions at "?>"; m_last holds the
                // two characters before the current one.
                const char closing = m_state == State::Comment ? '-' : ']';
                if (c == '>'
                    && (m_state == State::Instruction ? m_last[1] == '?' : m_last[0] == closing && m_last[1] == closing))
                    enter(State::Text);
                m_last[0] = m_last[1];
                m_last[1] = c;
                break;
            }
            }
        }
        return true;
    }

private:
    // A cell's 32,767 characters, each escaped, fit with room to spare; elements of a sheet
    // nest some six deep.
    static constexpr qint64 MaxPiece = 512 * 1024;
    static constexpr int MaxDepth = 64;

    enum class State { Text, Open, Bang, Tag, Quoted, Comment, CData, Instruction };

    void enter(State state)
    {
        m_state = state;
        m_run = 0;
    }

    State m_state = State::Text;
    qint64 m_run = 0;
    int m_depth = 0;
    bool m_endTag = false;
    bool m_slash = false;
    char m_quote = 0;
    char m_last[2] = {0, 0};
};

// Characters that XML cannot carry are written "_xHHHH_" in a workbook's texts ("_x005F_"
// for an underscore that would otherwise read as the start of one).
QString unescapeText(const QString &text)
{
    // Text without "_x" is returned unchanged without copying.
    if (!text.contains(u"_x"))
        return text;
    const auto hex = [](QChar ch) { return ch.isDigit() || (ch.toLower() >= u'a' && ch.toLower() <= u'f'); };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // An escape needs seven characters: underscore, 'x', four hex digits, underscore. Example:
        // "a_x005F_b" becomes "a_b".
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_' && hex(text[i + 2]) && hex(text[i + 3])
            && hex(text[i + 4]) && hex(text[i + 5])) {
            out += QChar(char16_t(text.mid(i + 2, 4).toUShort(nullptr, 16)));
            i += 7;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// An escaped text may be seven times as long as the text it stands for.
constexpr qsizetype MaxEscapedCharacters = qsizetype(SpreadsheetReader::MaxCellCharacters) * 7;

// A date format shows a serial number as a date, a time or both.
enum class DateKind { None, Date, Time, DateTime };

// Built-in formats are known only by id; any id outside these ranges reads as a plain number.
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
    // Examples: "yyyy-mm-dd" is a Date; "h:mm" and "mm:ss" are Times because their m counts as
    // minutes; "[h]:mm:ss" is a Time; "mmm" alone is a Date; "0.00" is None.
    for (int i = 0; i < code.size(); ++i) {
        const QChar ch = code[i].toLower();
        if (quoted) {
            quoted = ch != u'"';
            continue;
        }
        if (ch == u'"') {
            quoted = true;
        } else if (ch == u'\\' || ch == u'_' || ch == u'*') {
            // The character after a backslash, underscore or asterisk is skipped because it is
            // shown literally or used as padding.
            ++i;
        } else if (ch == u'[') {
            // An unclosed bracket ends the scan after its contents are checked.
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
    // An m with no hour or second in the section is taken as a month.
    if (month && !time)
        date = true;
    if (date && time)
        return DateKind::DateTime;
    return date ? DateKind::Date : time ? DateKind::Time : DateKind::None;
}

QVariant serialToDate(double serial, DateKind kind, bool date1904)
{
    // Serials outside the range, and negative ones, are kept as plain numbers.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return serial;
    // Rounding to whole seconds first lets a serial like 0.49999999 read as 11:59:59 or 12:00:00
    // without millisecond noise.
    qint64 seconds = qint64(std::llround(serial * 86400.0));
    qint64 days = seconds / 86400;
    seconds %= 86400;
    QDate date;
    // Example on the 1900 system: serial 1 is 1900-01-01, serial 61 is 1900-03-01, and serial 60
    // lands on 1900-03-01 as well.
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
        // A date format whose serial carries a time of day falls through to a full date-time, so
        // the time is not lost.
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
    // Example: "BC12" reads B=2, then 2*26+3=55, and stops at '1', giving 54.
    int column = 0;
    int letters = 0;
    for (const QChar ch : reference) {
        const char16_t u = ch.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            break;
        column = column * 26 + (u - u'A' + 1);
        // A fourth letter already exceeds any column the reader allows, so it gives -1.
        if (++letters > 3)
            return -1;
    }
    return letters == 0 || column > SpreadsheetReader::MaxColumns ? -1 : column - 1;
}

class XlsxBackend : public SpreadsheetReader::Backend
{
public:
    // The backend owns the archive from here on; zip_discard closes it without writing anything
    // back.
    XlsxBackend(zip_t *archive, qint64 fileSize) : m_zip(archive), m_bound(unpackedBound(fileSize)) {}
    ~XlsxBackend() override { zip_discard(m_zip); }

    Status load()
    {
        // The package's relationships name the workbook part; its own name the sheets.
        QString workbook = QStringLiteral("xl/workbook.xml");
        Status s = streamPart(QStringLiteral("_rels/.rels"), true, 0, 0, [&](QXmlStreamReader &xml) {
            if (xml.isStartElement() && xml.name() == u"Relationship"
                && xml.attributes().value(QLatin1String("Type")).endsWith(u"/officeDocument"))
                workbook = resolve(QString(), xml.attributes().value(QLatin1String("Target")).toString());
            return true;
        });
        if (s != Status::Ok)
            return s;
        // Example: "xl/workbook.xml" gives the folder "xl/" and the relationships part
        // "xl/_rels/workbook.xml.rels".
        const int slash = int(workbook.lastIndexOf(u'/'));
        const QString folder = workbook.left(slash + 1);
        QHash<QString, QString> targets;
        QString sharedStrings, styles;
        bool tooMany = false;
        s = streamPart(folder + QStringLiteral("_rels/") + workbook.mid(slash + 1) + QStringLiteral(".rels"), true, 0, 0,
                       [&](QXmlStreamReader &xml) {
                           if (!xml.isStartElement() || xml.name() != u"Relationship")
                               return true;
                           const QXmlStreamAttributes a = xml.attributes();
                           if (a.value(QLatin1String("Target")).size() > MaxNameCharacters || a.value(QLatin1String("Id")).size() > MaxNameCharacters)
                               return !(tooMany = true);
                           const QString target = resolve(folder, a.value(QLatin1String("Target")).toString());
                           targets.insert(a.value(QLatin1String("Id")).toString(), target);
                           if (a.value(QLatin1String("Type")).endsWith(u"/sharedStrings"))
                               sharedStrings = target;
                           else if (a.value(QLatin1String("Type")).endsWith(u"/styles"))
                               styles = target;
                           // A false return ends the streaming, and tooMany marks the refusal as
                           // Damaged.
                           return !(tooMany = targets.size() > MaxSheets);
                       });
        if (s != Status::Ok || tooMany)
            return tooMany ? Status::Damaged : s;
        bool sawWorkbook = false;
        s = streamPart(workbook, false, 0, 0, [&](QXmlStreamReader &xml) {
            if (!xml.isStartElement())
                return true;
            if (xml.name() == u"workbook") {
                sawWorkbook = true;
            } else if (xml.name() == u"workbookPr") {
                const auto v = xml.attributes().value(QLatin1String("date1904"));
                m_date1904 = v == u"1" || v == u"true";
            } else if (xml.name() == u"sheet") {
                QString id;
                // The sheet's relationship id is taken from an attribute named id in any
                // namespace; an id with no target leaves an empty part, which readSheet refuses as
                // Damaged.
                for (const QXmlStreamAttribute &a : xml.attributes())
                    if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                        id = a.value().toString();
                m_names << xml.attributes().value(QLatin1String("name")).toString();
                m_parts << targets.value(id);
                return !(tooMany = m_names.size() > MaxSheets || m_names.last().size() > MaxNameCharacters);
            }
            return true;
        });
        if (s != Status::Ok || tooMany)
            return tooMany ? Status::Damaged : s;
        // A package without a workbook element is not a spreadsheet, even when it is a valid zip.
        if (!sawWorkbook)
            return Status::NotSpreadsheet;
        if (!styles.isEmpty() && (s = loadStyles(styles)) != Status::Ok)
            return s;
        // Progress runs over the shared strings and then the sheet, the first one until it is chosen.
        m_sharedSize = sharedStrings.isEmpty() ? 0 : partSize(sharedStrings);
        if (!sharedStrings.isEmpty()
            && (s = loadSharedStrings(sharedStrings, m_sharedSize + (m_parts.isEmpty() ? 0 : partSize(m_parts[0])))) != Status::Ok)
            return s;
        return Status::Ok;
    }

    QStringList sheetNames() const override { return m_names; }

    Status readSheet(int sheet, const std::function<bool(int, const QVariantList &)> &row) override
    {
        if (sheet < 0 || sheet >= m_parts.size() || m_parts[sheet].isEmpty())
            return Status::Damaged;
        QVariantList cells;
        qsizetype rowCharacters = 0;
        int rowNumber = 0;
        int column = -1;
        bool keepCell = false;
        CellType type = CellType::Number;
        int style = -1;
        QString value, inlineText;
        qsizetype characters = 0; // of the cell, kept or not
        bool inValue = false, inInline = false, inText = false, inPhonetic = false, inRow = false;
        bool sawValue = false, sawFormula = false;
        bool damaged = false;
        const Status s = streamPart(m_parts[sheet], false, m_sharedSize, m_sharedSize + partSize(m_parts[sheet]), [&](QXmlStreamReader &xml) {
            if (xml.isStartElement()) {
                const QStringView name = xml.name();
                if (name == u"row") {
                    bool ok = false;
                    const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
                    // A row without an r attribute follows the previous row; rows must stay within
                    // 1..MaxRows.
                    rowNumber = ok ? r : rowNumber + 1;
                    if (rowNumber < 1 || rowNumber > SpreadsheetReader::MaxRows)
                        return !(damaged = true);
                    cells.clear();
                    rowCharacters = 0;
                    column = -1;
                    inRow = true;
                } else if (name == u"c" && inRow) {
                    const QXmlStreamAttributes a = xml.attributes();
                    const auto reference = a.value(QLatin1String("r"));
                    // A cell without an r attribute follows the previous cell in the row.
                    column = reference.isEmpty() ? column + 1 : columnOfReference(reference);
                    if (column < 0 || column >= SpreadsheetReader::MaxColumns)
                        return !(damaged = true);
                    // Cells outside the kept columns are still parsed and their characters still
                    // counted, but their text is never stored.
                    keepCell = kept(column);
                    type = cellType(a.value(QLatin1String("t")));
                    bool ok = false;
                    style = a.value(QLatin1String("s")).toInt(&ok);
                    if (!ok)
                        style = -1;
                    value.clear();
                    inlineText.clear();
                    characters = 0;
                    sawValue = sawFormula = false;
                } else if (name == u"v") {
                    inValue = sawValue = true;
                } else if (name == u"f") {
                    sawFormula = true;
                } else if (name == u"is") {
                    inInline = true;
                } else if (name == u"t") {
                    inText = true;
                } else if (name == u"rPh") {
                    inPhonetic = true;
                }
            } else if (xml.isCharacters()) {
                // Only text inside <v>, or inside an inline string's <t> outside phonetic runs, is
                // a value; formula text in <f> is never collected.
                if (inValue || (inInline && inText && !inPhonetic)) {
                    characters += xml.text().size();
                    if (characters > MaxEscapedCharacters)
                        return !(damaged = true);
                    if (keepCell)
                        (inValue ? value : inlineText) += xml.text();
                }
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
                } else if (name == u"c" && inRow && keepCell) {
                    QVariant cell;
                    // A formula's result is its <v>; an empty one is a result only as a text.
                    const bool noResult = sawFormula && (!sawValue || (value.isEmpty() && type != CellType::Text));
                    if (!cellValue(type, style, value, inlineText, noResult, &cell))
                        return !(damaged = true);
                    if (!cell.isNull() && !place(cells, column, cell, rowCharacters))
                        return !(damaged = true);
                } else if (name == u"row") {
                    inRow = false;
                    // Returning false ends streaming with Ok; only damaged separates a refusal
                    // from a caller that stopped early.
                    if (rowHasValue(cells) && !row(rowNumber, cells))
                        return false;
                }
            }
            return true;
        });
        if (damaged)
            return Status::Damaged;
        return s;
    }

private:
    static QString resolve(const QString &folder, const QString &target)
    {
        // Example: folder "xl/" with target "worksheets/sheet1.xml" gives
        // "xl/worksheets/sheet1.xml"; target "/xl/styles.xml" gives "xl/styles.xml"; cleanPath
        // resolves "..".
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

    // False when the cell cannot be a workbook's.
    bool cellValue(CellType type, int style, const QString &value, const QString &inlineText, bool noResult, QVariant *cell) const
    {
        // The noResult case is checked before the type, so it applies to any cell type.
        if (noResult) {
            *cell = QVariant::fromValue(SpreadsheetReader::FormulaWithoutValue());
            return true;
        }
        if (type == CellType::Shared) {
            bool ok = false;
            const int index = value.trimmed().toInt(&ok);
            if (!ok || index < 0 || index >= m_stringEnds.size())
                return false;
            // m_stringEnds holds cumulative end offsets. Example: ends {3, 8} make index 1 the
            // characters 3..8 of m_strings.
            const quint32 start = index == 0 ? 0 : m_stringEnds[index - 1];
            *cell = m_strings.mid(start, m_stringEnds[index] - start);
        } else if (type == CellType::Inline || type == CellType::Text) {
            const QString text = unescapeText(type == CellType::Inline ? inlineText : value);
            if (text.size() > SpreadsheetReader::MaxCellCharacters)
                return false;
            *cell = text;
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
            // A number that does not parse is kept as text, within the cell's character bound.
            if (!ok) {
                *cell = value;
                return value.size() <= SpreadsheetReader::MaxCellCharacters;
            }
            if (!std::isfinite(number))
                return false; // no spreadsheet stores one
            // A style index outside the loaded list, or a missing one, leaves the number plain.
            const DateKind kind = style >= 0 && style < m_styleDates.size() ? m_styleDates[style] : DateKind::None;
            *cell = kind == DateKind::None ? QVariant(number) : serialToDate(number, kind, m_date1904);
        }
        return true;
    }

    Status loadStyles(const QString &part)
    {
        QHash<int, DateKind> custom;
        bool inCellXfs = false;
        bool tooMany = false;
        const Status s = streamPart(part, true, 0, 0, [&](QXmlStreamReader &xml) {
            if (xml.isStartElement()) {
                const QXmlStreamAttributes a = xml.attributes();
                if (xml.name() == u"numFmt") {
                    // Custom formats are keyed by id; in the lookup below they take precedence
                    // over built-in ids.
                    custom.insert(a.value(QLatin1String("numFmtId")).toInt(), customDateKind(a.value(QLatin1String("formatCode")).toString()));
                } else if (xml.name() == u"cellXfs") {
                    inCellXfs = true;
                } else if (xml.name() == u"xf" && inCellXfs) {
                    const int id = a.value(QLatin1String("numFmtId")).toInt();
                    // xf entries are appended in document order only inside cellXfs, so a cell's s
                    // attribute indexes this list directly.
                    m_styleDates << custom.value(id, builtinDateKind(id));
                }
                tooMany = custom.size() > MaxListed || m_styleDates.size() > MaxListed;
            } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
                inCellXfs = false;
            }
            return !tooMany;
        });
        return tooMany ? Status::Damaged : s;
    }

    Status loadSharedStrings(const QString &part, qint64 progressTotal)
    {
        QString text;
        bool inItem = false, inText = false, inPhonetic = false;
        bool damaged = false;
        const Status s = streamPart(part, true, 0, progressTotal, [&](QXmlStreamReader &xml) {
            if (xml.isStartElement()) {
                // An item's text is the concatenation of all its <t> runs outside phonetic runs,
                // so rich text reads as one string.
                if (xml.name() == u"si") {
                    inItem = true;
                    text.clear();
                } else if (xml.name() == u"t") {
                    inText = true;
                } else if (xml.name() == u"rPh") {
                    inPhonetic = true;
                }
            } else if (xml.isCharacters()) {
                if (inItem && inText && !inPhonetic) {
                    text += xml.text();
                    if (text.size() > MaxEscapedCharacters)
                        return !(damaged = true);
                }
            } else if (xml.isEndElement()) {
                if (xml.name() == u"si") {
                    inItem = false;
                    const QString item = unescapeText(text);
                    // The item, the number of items and the total characters are each bounded
                    // before the item is stored.
                    if (item.size() > SpreadsheetReader::MaxCellCharacters || m_stringEnds.size() >= MaxSharedStrings
                        || m_strings.size() + item.size() > MaxSharedCharacters)
                        return !(damaged = true);
                    m_strings += item;
                    // Storing end offsets in one string avoids holding a separate QString for each
                    // shared string.
                    m_stringEnds << quint32(m_strings.size());
                } else if (xml.name() == u"t") {
                    inText = false;
                } else if (xml.name() == u"rPh") {
                    inPhonetic = false;
                }
            }
            return true;
        });
        return damaged ? Status::Damaged : s;
    }

    // The size a part declares, 0 when it is missing or says none.
    qint64 partSize(const QString &name) const
    {
        const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (index < 0 || zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return 0;
        // The size is capped so that progress arithmetic and the sum of part sizes stay bounded.
        return qint64(qMin<zip_uint64_t>(stat.size, zip_uint64_t(MaxUnpacked)));
    }

    // Feeds a part of the package to the XML reader in pieces, calling token after each token
    // until it returns false. A missing optional part reads as empty. The bytes inflated count
    // against the workbook's bound; with a progressTotal, the progress is progressBase and the
    // part's bytes read so far out of it.
    template<typename Token>
    Status streamPart(const QString &name, bool optional, qint64 progressBase, qint64 progressTotal, Token &&token)
    {
        const QByteArray utf8 = name.toUtf8();
        const zip_int64_t index = zip_name_locate(m_zip, utf8.constData(), ZIP_FL_NOCASE);
        if (index < 0)
            return optional ? Status::Ok : Status::Damaged;
        zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!file) {
            const int error = zip_error_code_zip(zip_get_error(m_zip));
            // libzip's password and encryption errors are reported as Encrypted; any other open
            // failure is Damaged.
            return error == ZIP_ER_NOPASSWD || error == ZIP_ER_WRONGPASSWD || error == ZIP_ER_ENCRNOTSUPP ? Status::Encrypted
                                                                                                         : Status::Damaged;
        }
        QXmlStreamReader xml;
        MarkupGuard guard;
        QByteArray buffer(1 << 16, Qt::Uninitialized);
        qint64 done = 0;
        Status result = Status::Ok;
        // Progress is reported once before reading, so cancelling works before the first byte.
        if (!report(m_permille))
            result = Status::Cancelled;
        while (result == Status::Ok) {
            const zip_int64_t n = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
            if (n < 0) {
                result = Status::Damaged;
                break;
            }
            if (n > 0) {
                m_unpacked += n;
                // The guard sees every byte before the XML reader, so an overlong piece or deep
                // nesting stops reading before the reader buffers it.
                if (m_unpacked > m_bound || !guard.feed(buffer.constData(), qsizetype(n))) {
                    result = Status::Damaged;
                    break;
                }
                xml.addData(QByteArray(buffer.constData(), qsizetype(n)));
                done += n;
                if (progressTotal > 0)
                    m_permille = int(qMin(progressBase + done, progressTotal) * 999 / progressTotal);
            }
            bool stopped = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.hasError())
                    break;
                if (!token(xml)) {
                    stopped = true;
                    break;
                }
            }
            if (stopped)
                break;
            // A premature end only means the reader needs more bytes; any other XML error makes
            // the part Damaged.
            if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
                result = Status::Damaged;
                break;
            }
            if (n == 0) {
                // At the end of the part, a document still waiting for more bytes is truncated.
                if (xml.hasError()) // the part ends inside its document
                    result = Status::Damaged;
                break;
            }
            if (!report(m_permille))
                result = Status::Cancelled;
        }
        zip_fclose(file);
        return result;
    }

    zip_t *m_zip;
    qint64 m_bound;
    qint64 m_unpacked = 0;
    qint64 m_sharedSize = 0;
    int m_permille = 0;
    QStringList m_names;
    QStringList m_parts;
    // The shared strings one after the other, and where each ends.
    QString m_strings;
    QList<quint32> m_stringEnds;
    QList<DateKind> m_styleDates;
    bool m_date1904 = false;
};

} // namespace

SpreadsheetReader::SpreadsheetReader() = default;
SpreadsheetReader::~SpreadsheetReader() = default;

void SpreadsheetReader::setProgress(Progress progress)
{
    m_progress = std::move(progress);
    // The callback also reaches a backend that is already open, and open copies it into any new
    // backend.
    if (m_backend)
        m_backend->progress = m_progress;
}

SpreadsheetReader::Status SpreadsheetReader::open(const QString &path)
{
    // The backend is dropped first, so any failure below leaves the reader with no workbook.
    m_backend.reset();
    const QFileInfo info(path);
    if (!info.isFile()) // a folder or a pipe under a workbook's name would block the reading
        return Status::CannotOpen;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::CannotOpen;
    const QByteArray head = file.read(8);
    file.close();

    // The zip signature leads to the .xlsx backend.
    if (head.startsWith("PK\x03\x04")) {
        int error = 0;
        zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        if (!archive)
            return Status::Damaged;
        auto backend = std::make_unique<XlsxBackend>(archive, info.size());
        // Progress must be set before load, because loading already reports it.
        backend->progress = m_progress;
        const Status s = backend->load();
        if (s != Status::Ok)
            return s;
        m_backend = std::move(backend);
        return Status::Ok;
    }
    // This eight-byte signature leads to the .xls backend.
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        auto backend = std::make_unique<XlsBackend>(info.size());
        backend->progress = m_progress;
        const Status s = backend->open(path);
        // A password-protected workbook is a compound file too, so a compound file that fails as
        // .xls but holds the encrypted-package marker is reported as Encrypted.
        if ((s == Status::Damaged || s == Status::NotSpreadsheet) && isEncryptedPackage(path))
            return Status::Encrypted;
        if (s != Status::Ok)
            return s;
        m_backend = std::move(backend);
        return Status::Ok;
    }
    return Status::NotSpreadsheet;
}

QStringList SpreadsheetReader::sheetNames() const
{
    return m_backend ? m_backend->sheetNames() : QStringList();
}

void SpreadsheetReader::keepColumns(const QList<int> &columns)
{
    // Columns apply to the current backend only, so this must be called after open, which replaces
    // the backend.
    if (!m_backend)
        return;
    m_backend->keep.clear();
    // Columns outside 0..MaxColumns-1 are ignored; an empty list keeps every column. Example: {0,
    // 3} gives keep = {true, false, false, true}.
    for (const int column : columns) {
        if (column < 0 || column >= MaxColumns)
            continue;
        if (m_backend->keep.size() <= size_t(column))
            m_backend->keep.resize(size_t(column) + 1, false);
        m_backend->keep[size_t(column)] = true;
    }
}

SpreadsheetReader::Status SpreadsheetReader::readSheet(int sheet, const std::function<bool(int, const QVariantList &)> &row)
{
    if (!m_backend)
        return Status::CannotOpen;
    return m_backend->readSheet(sheet, row);
}

void SpreadsheetReader::setXlsReader(const QString &program, int silenceLimitMs)
{
    g_xlsReader = program;
    // An empty program restores the default lookup together with the 30000 ms silence limit.
    g_silenceLimitMs = program.isEmpty() ? 30000 : silenceLimitMs;
}
