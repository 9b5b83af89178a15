/*
 * Serialises a prepared report as a marker line followed by a qCompress-format block of compact
 * JSON, and reads it back through a chain of limits. loadFromFile checks the file size, and
 * fromBytes turns memory exhaustion into a too-large result. parse inflates with a bound and
 * counts JSON values before building the tree. It then checks each picture, page and item and
 * refuses the whole file at the first value out of range. saveToFile writes through QSaveFile, so
 * a failed save leaves any earlier file in place.
 */
#include "PreparedReport.h"

#include "ReportTexts.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <new>

#include <zlib.h>

namespace {

// The marker every prepared file starts with; the compressed block follows right after its
// newline.
const QByteArray Magic = QByteArrayLiteral("TFRMP1\n");

// A file is held as a JSON tree (some 40 bytes a value, whatever the value) and then as pages:
// the limits keep both to a few hundred megabytes, far above what a preview of this program's
// forms and lists holds.
constexpr qint64 MaxFileBytes = 32 * 1024 * 1024;
constexpr qint64 MaxUncompressed = 32 * 1024 * 1024;
constexpr qint64 MaxJsonValues = 6'000'000;
constexpr int MaxItemsPerPage = 20000;
constexpr int MaxPreparedPages = 10000;
constexpr qint64 MaxItems = 250'000;
// 64 << 20 pixels at 4 bytes each comes to 256 MiB of decoded images.
constexpr qint64 MaxPicturePixels = 64 << 20; // all pictures together, 4 bytes a pixel

// Rejects NaN and infinities, which parse uses as the default for missing coordinates, as well as
// magnitudes above the limit.
bool isSaneNumber(double v, double limit = 100000)
{
    return std::isfinite(v) && std::abs(v) <= limit;
}

enum class Unpacked { Ok, Damaged, TooLarge };

// qCompress's form (the size, 4 bytes big-endian, then a zlib stream) inflated with a bound:
// the size it states is not trusted, the output stops at `limit`.
Unpacked inflateBounded(QByteArrayView packed, qint64 limit, QByteArray &out)
{
    if (packed.size() < 5)
        return Unpacked::Damaged;
    // The first four bytes are the size qCompress recorded, used only as the first buffer size.
    const quint32 stated = (quint32(uchar(packed[0])) << 24) | (quint32(uchar(packed[1])) << 16)
        | (quint32(uchar(packed[2])) << 8) | quint32(uchar(packed[3]));
    // A stated size of 0 is refused as damaged.
    if (stated == 0)
        return Unpacked::Damaged;
    if (stated > limit)
        return Unpacked::TooLarge;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return Unpacked::Damaged;
    // During the loop out can hold more bytes than zs.total_out; the end is trimmed after it.
    out.resize(qsizetype(stated));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.data() + 4));
    zs.avail_in = uInt(packed.size() - 4);
    Unpacked result = Unpacked::Damaged;
    for (;;) {
        // Each pass resumes writing where the previous output ended, into whatever room the buffer
        // still has.
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + zs.total_out);
        zs.avail_out = uInt(out.size() - qsizetype(zs.total_out));
        const int status = inflate(&zs, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            result = Unpacked::Ok;
            break;
        }
        if (status != Z_OK && status != Z_BUF_ERROR)
            break;
        // Free output room after a pass means inflate ran out of input, so the stream was cut
        // short and the result stays Damaged.
        if (zs.avail_out > 0)
            break; // the input ended before the stream did
        // More than it said: grown in steps, never past the limit.
        if (out.size() >= limit) {
            result = Unpacked::TooLarge;
            break;
        }
        // The buffer doubles, capped at limit: a stream stating 1 MiB that inflates to 5 MiB grows
        // to 2, 4 and then 8 MiB.
        out.resize(qsizetype(std::min<qint64>(limit, qint64(out.size()) * 2)));
    }
    // On every result out is cut to what was inflated, and inflateEnd frees zlib's state on every
    // path after a successful inflateInit.
    out.resize(qsizetype(zs.total_out));
    inflateEnd(&zs);
    return result;
}

// The number of values in a JSON text (objects, arrays, strings, numbers, names), counted
// without building anything: what the tree would cost is known before it is built.
qint64 jsonValueCount(QByteArrayView json)
{
    // The count goes by punctuation, and a bare number or literal adds nothing of its own;
    // {"a":1,"b":[2,3]} counts 8.
    qint64 count = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        if (inString) {
            // Tracking escapes keeps a \" inside a string from ending it, so braces and commas in
            // text are not counted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; ++count; break;
        case '{': case '[': case ',': case ':': ++count; break;
        default: break;
        }
    }
    return count;
}

} // namespace

QByteArray PreparedReport::toBytes() const
{
    QJsonObject root;
    root.insert(QLatin1String("name"), name);
    QJsonArray pics;
    for (const PreparedPicture &p : pictures)
        pics.append(QString::fromLatin1(p.data.toBase64()));
    root.insert(QLatin1String("pictures"), pics);
    QJsonArray pageArray;
    for (const PreparedPage &page : pages) {
        QJsonObject po;
        po.insert(QLatin1String("w"), page.size.width());
        po.insert(QLatin1String("h"), page.size.height());
        QJsonArray items;
        for (const PreparedItem &it : page.items) {
            QJsonObject io;
            io.insert(QLatin1String("k"), int(it.kind));
            if (!it.printable)
                io.insert(QLatin1String("np"), true);
            switch (it.kind) {
            case PreparedItem::Kind::Text:
                io.insert(QLatin1String("r"), QJsonArray{it.rect.x(), it.rect.y(), it.rect.width(), it.rect.height()});
                io.insert(QLatin1String("t"), it.text);
                io.insert(QLatin1String("f"), QJsonArray{it.font.family, it.font.size, it.font.bold, it.font.italic});
                io.insert(QLatin1String("fl"), it.flags);
                // Text items leave out opaque black, the colour parse assumes for them; line items
                // always store their colour.
                if (it.color != 0xff000000)
                    io.insert(QLatin1String("c"), double(it.color));
                break;
            case PreparedItem::Kind::Line:
                io.insert(QLatin1String("l"), QJsonArray{it.line.x1(), it.line.y1(), it.line.x2(), it.line.y2()});
                io.insert(QLatin1String("lw"), it.lineWidth);
                io.insert(QLatin1String("c"), double(it.color));
                break;
            case PreparedItem::Kind::Picture:
                io.insert(QLatin1String("r"), QJsonArray{it.rect.x(), it.rect.y(), it.rect.width(), it.rect.height()});
                io.insert(QLatin1String("p"), it.picture);
                break;
            }
            items.append(io);
        }
        po.insert(QLatin1String("items"), items);
        pageArray.append(po);
    }
    root.insert(QLatin1String("pages"), pageArray);
    // qCompress at level 1; the marker stays uncompressed.
    return Magic + qCompress(QJsonDocument(root).toJson(QJsonDocument::Compact), 1);
}

std::optional<PreparedReport> PreparedReport::fromBytes(const QByteArray &bytes, QString *error, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    // parse runs inside the try, so an allocation failure while inflating, building the tree or
    // decoding pictures is reported like an over-limit file.
    try {
        return parse(bytes, error, tooLarge);
    } catch (const std::bad_alloc &) {
        // Whatever passed the limits and still did not fit in memory is refused the same way.
        if (tooLarge)
            *tooLarge = true;
        if (error)
            *error = reportText(ReportText::PreparedFileTooLarge).arg(QString());
        return std::nullopt;
    }
}

std::optional<PreparedReport> PreparedReport::parse(const QByteArray &bytes, QString *error, bool *tooLarge)
{
    const auto bad = [&]() -> std::optional<PreparedReport> {
        if (error)
            *error = reportText(ReportText::BadPreparedFile).arg(QString());
        return std::nullopt;
    };
    const auto large = [&]() -> std::optional<PreparedReport> {
        if (tooLarge)
            *tooLarge = true;
        if (error)
            *error = reportText(ReportText::PreparedFileTooLarge).arg(QString());
        return std::nullopt;
    };
    // Needs the marker plus at least four size bytes; inflateBounded also requires at least one
    // stream byte.
    if (!bytes.startsWith(Magic) || bytes.size() < Magic.size() + 4)
        return bad();
    QByteArray json;
    switch (inflateBounded(QByteArrayView(bytes).sliced(Magic.size()), MaxUncompressed, json)) {
    case Unpacked::Ok: break;
    case Unpacked::Damaged: return bad();
    case Unpacked::TooLarge: return large();
    }
    // Refused before fromJson builds the tree: 6,000,000 values at some 40 bytes each is about 240
    // MB.
    if (jsonValueCount(json) > MaxJsonValues)
        return large();
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    // Frees the inflated text before the pictures and pages are built.
    json = QByteArray();
    if (!doc.isObject())
        return bad();
    const QJsonObject root = doc.object();
    PreparedReport r;
    qint64 itemCount = 0;
    qint64 pixels = 0;
    r.name = root.value(QLatin1String("name")).toString();
    for (const QJsonValue &v : root.value(QLatin1String("pictures")).toArray()) {
        PreparedPicture p;
        // A string that is not valid Base64 is refused as damaged.
        const auto decoded = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return bad();
        p.data = decoded.decoded;
        QBuffer buffer(&p.data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // reader.size() reads only the image header, so the side and pixel limits are checked
        // before any pixel is decoded.
        const QSize size = reader.size();
        if (!size.isValid() || size.width() > ReportLimits::MaxPictureSide || size.height() > ReportLimits::MaxPictureSide)
            return bad();
        // The pixel total is summed over all pictures, not checked for each one alone.
        pixels += qint64(size.width()) * size.height();
        if (pixels > MaxPicturePixels)
            return large();
        p.image = reader.read();
        if (p.image.isNull())
            return bad();
        r.pictures.append(p);
    }
    const QJsonArray pages = root.value(QLatin1String("pages")).toArray();
    // A report with no pages is refused as damaged.
    if (pages.isEmpty())
        return bad();
    if (pages.size() > MaxPreparedPages)
        return large();
    for (const QJsonValue &pv : pages) {
        const QJsonObject po = pv.toObject();
        PreparedPage page;
        page.size = QSizeF(po.value(QLatin1String("w")).toDouble(-1), po.value(QLatin1String("h")).toDouble(-1));
        if (!isSaneNumber(page.size.width()) || !isSaneNumber(page.size.height()) || page.size.width() < ReportLimits::MinPaper
            || page.size.height() < ReportLimits::MinPaper || page.size.width() > ReportLimits::MaxPaper
            || page.size.height() > ReportLimits::MaxPaper)
            return bad();
        const QJsonArray items = po.value(QLatin1String("items")).toArray();
        // Too many items on one page counts as damage, while too many items across all pages
        // counts as too large.
        if (items.size() > MaxItemsPerPage)
            return bad();
        itemCount += items.size();
        if (itemCount > MaxItems)
            return large();
        for (const QJsonValue &iv : items) {
            const QJsonObject io = iv.toObject();
            PreparedItem it;
            // Only kinds 0 to 2 are accepted before the cast to PreparedItem::Kind.
            const int kind = io.value(QLatin1String("k")).toInt(-1);
            if (kind < 0 || kind > 2)
                return bad();
            it.kind = PreparedItem::Kind(kind);
            it.printable = !io.value(QLatin1String("np")).toBool(false);
            const QJsonArray rect = io.value(QLatin1String("r")).toArray();
            // Text and picture items need a rect of four numbers; the r of a line item is ignored.
            if (it.kind != PreparedItem::Kind::Line) {
                if (rect.size() != 4)
                    return bad();
                // Missing or non-numeric coordinates become NaN, which isSaneNumber rejects.
                it.rect = QRectF(rect[0].toDouble(NAN), rect[1].toDouble(NAN), rect[2].toDouble(NAN), rect[3].toDouble(NAN));
                if (!isSaneNumber(it.rect.x()) || !isSaneNumber(it.rect.y()) || !isSaneNumber(it.rect.width()) || !isSaneNumber(it.rect.height()))
                    return bad();
            }
            if (it.kind == PreparedItem::Kind::Text) {
                it.text = io.value(QLatin1String("t")).toString();
                const QJsonArray f = io.value(QLatin1String("f")).toArray();
                // The font size must be a number from 0.5 to 500; the family and style values are
                // not checked and read as empty or false when missing.
                if (f.size() != 4 || !f[1].isDouble() || f[1].toDouble() < 0.5 || f[1].toDouble() > 500)
                    return bad();
                it.font.family = f[0].toString();
                it.font.size = f[1].toDouble();
                it.font.bold = f[2].toBool();
                it.font.italic = f[3].toBool();
                it.flags = io.value(QLatin1String("fl")).toInt();
                // A missing colour reads as opaque black; JSON numbers are doubles, which hold
                // every 32-bit colour exactly.
                it.color = quint32(io.value(QLatin1String("c")).toDouble(double(0xff000000u)));
            } else if (it.kind == PreparedItem::Kind::Line) {
                const QJsonArray l = io.value(QLatin1String("l")).toArray();
                if (l.size() != 4)
                    return bad();
                it.line = QLineF(l[0].toDouble(NAN), l[1].toDouble(NAN), l[2].toDouble(NAN), l[3].toDouble(NAN));
                // A missing width becomes NaN; the check below accepts only finite widths from 0
                // to 100.
                it.lineWidth = io.value(QLatin1String("lw")).toDouble(NAN);
                it.color = quint32(io.value(QLatin1String("c")).toDouble(0));
                if (!isSaneNumber(it.line.x1()) || !isSaneNumber(it.line.y1()) || !isSaneNumber(it.line.x2()) || !isSaneNumber(it.line.y2())
                    || !isSaneNumber(it.lineWidth, 100) || it.lineWidth < 0)
                    return bad();
            } else {
                it.picture = io.value(QLatin1String("p")).toInt(-1);
                // A picture item must refer by index to one of the pictures already decoded above.
                if (it.picture < 0 || it.picture >= r.pictures.size())
                    return bad();
            }
            page.items.append(it);
        }
        r.pages.append(page);
    }
    return r;
}

bool PreparedReport::saveToFile(const QString &path, QString *error) const
{
    QSaveFile file(path);
    // A failed write or a failed commit leaves the earlier file at path untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(toBytes()) < 0 || !file.commit()) {
        if (error)
            *error = reportText(ReportText::WriteFailed).arg(path);
        return false;
    }
    return true;
}

std::optional<PreparedReport> PreparedReport::loadFromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = reportText(ReportText::ReadFailed).arg(path);
        return std::nullopt;
    }
    // Checked before reading, so an oversized file is refused without being loaded.
    if (file.size() > MaxFileBytes) {
        if (error)
            *error = reportText(ReportText::PreparedFileTooLarge).arg(path);
        return std::nullopt;
    }
    bool tooLarge = false;
    // The read stops one byte past the limit in case the file grew after the size check. fromBytes
    // reports only through tooLarge, and the message is built here with the path.
    auto r = fromBytes(file.read(MaxFileBytes + 1), nullptr, &tooLarge);
    if (!r && error)
        *error = reportText(tooLarge ? ReportText::PreparedFileTooLarge : ReportText::BadPreparedFile).arg(path);
    return r;
}
