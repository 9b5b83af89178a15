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

namespace {

const QByteArray Magic = QByteArrayLiteral("TFRMP1\n");
constexpr qint64 MaxUncompressed = 256 * 1024 * 1024;
constexpr int MaxItemsPerPage = 20000;
constexpr int MaxPreparedPages = 100000;

bool isSaneNumber(double v, double limit = 100000)
{
    return std::isfinite(v) && std::abs(v) <= limit;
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
    return Magic + qCompress(QJsonDocument(root).toJson(QJsonDocument::Compact), 1);
}

std::optional<PreparedReport> PreparedReport::fromBytes(const QByteArray &bytes, QString *error)
{
    const auto bad = [&]() -> std::optional<PreparedReport> {
        if (error)
            *error = reportText(ReportText::BadPreparedFile).arg(QString());
        return std::nullopt;
    };
    if (!bytes.startsWith(Magic) || bytes.size() < Magic.size() + 4)
        return bad();
    const QByteArray packed = bytes.mid(Magic.size());
    // qUncompress trusts the size in the header; refuse absurd sizes before it allocates.
    const quint32 expected = (quint32(uchar(packed[0])) << 24) | (quint32(uchar(packed[1])) << 16)
        | (quint32(uchar(packed[2])) << 8) | quint32(uchar(packed[3]));
    if (expected == 0 || expected > MaxUncompressed)
        return bad();
    const QByteArray json = qUncompress(packed);
    if (json.isEmpty())
        return bad();
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return bad();
    const QJsonObject root = doc.object();
    PreparedReport r;
    r.name = root.value(QLatin1String("name")).toString();
    for (const QJsonValue &v : root.value(QLatin1String("pictures")).toArray()) {
        PreparedPicture p;
        const auto decoded = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return bad();
        p.data = decoded.decoded;
        QBuffer buffer(&p.data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        if (!size.isValid() || size.width() > ReportLimits::MaxPictureSide || size.height() > ReportLimits::MaxPictureSide)
            return bad();
        p.image = reader.read();
        if (p.image.isNull())
            return bad();
        r.pictures.append(p);
    }
    const QJsonArray pages = root.value(QLatin1String("pages")).toArray();
    if (pages.isEmpty() || pages.size() > MaxPreparedPages)
        return bad();
    for (const QJsonValue &pv : pages) {
        const QJsonObject po = pv.toObject();
        PreparedPage page;
        page.size = QSizeF(po.value(QLatin1String("w")).toDouble(-1), po.value(QLatin1String("h")).toDouble(-1));
        if (!isSaneNumber(page.size.width()) || !isSaneNumber(page.size.height()) || page.size.width() < ReportLimits::MinPaper
            || page.size.height() < ReportLimits::MinPaper || page.size.width() > ReportLimits::MaxPaper
            || page.size.height() > ReportLimits::MaxPaper)
            return bad();
        const QJsonArray items = po.value(QLatin1String("items")).toArray();
        if (items.size() > MaxItemsPerPage)
            return bad();
        for (const QJsonValue &iv : items) {
            const QJsonObject io = iv.toObject();
            PreparedItem it;
            const int kind = io.value(QLatin1String("k")).toInt(-1);
            if (kind < 0 || kind > 2)
                return bad();
            it.kind = PreparedItem::Kind(kind);
            it.printable = !io.value(QLatin1String("np")).toBool(false);
            const QJsonArray rect = io.value(QLatin1String("r")).toArray();
            if (it.kind != PreparedItem::Kind::Line) {
                if (rect.size() != 4)
                    return bad();
                it.rect = QRectF(rect[0].toDouble(NAN), rect[1].toDouble(NAN), rect[2].toDouble(NAN), rect[3].toDouble(NAN));
                if (!isSaneNumber(it.rect.x()) || !isSaneNumber(it.rect.y()) || !isSaneNumber(it.rect.width()) || !isSaneNumber(it.rect.height()))
                    return bad();
            }
            if (it.kind == PreparedItem::Kind::Text) {
                it.text = io.value(QLatin1String("t")).toString();
                const QJsonArray f = io.value(QLatin1String("f")).toArray();
                if (f.size() != 4 || !f[1].isDouble() || f[1].toDouble() < 0.5 || f[1].toDouble() > 500)
                    return bad();
                it.font.family = f[0].toString();
                it.font.size = f[1].toDouble();
                it.font.bold = f[2].toBool();
                it.font.italic = f[3].toBool();
                it.flags = io.value(QLatin1String("fl")).toInt();
                it.color = quint32(io.value(QLatin1String("c")).toDouble(double(0xff000000u)));
            } else if (it.kind == PreparedItem::Kind::Line) {
                const QJsonArray l = io.value(QLatin1String("l")).toArray();
                if (l.size() != 4)
                    return bad();
                it.line = QLineF(l[0].toDouble(NAN), l[1].toDouble(NAN), l[2].toDouble(NAN), l[3].toDouble(NAN));
                it.lineWidth = io.value(QLatin1String("lw")).toDouble(NAN);
                it.color = quint32(io.value(QLatin1String("c")).toDouble(0));
                if (!isSaneNumber(it.line.x1()) || !isSaneNumber(it.line.y1()) || !isSaneNumber(it.line.x2()) || !isSaneNumber(it.line.y2())
                    || !isSaneNumber(it.lineWidth, 100) || it.lineWidth < 0)
                    return bad();
            } else {
                it.picture = io.value(QLatin1String("p")).toInt(-1);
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
    auto r = fromBytes(file.readAll(), nullptr);
    if (!r && error)
        *error = reportText(ReportText::BadPreparedFile).arg(path);
    return r;
}
