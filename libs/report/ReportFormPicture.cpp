/*
 * Renders a free-form report template to a small PNG and embeds that PNG as a non-printable
 * background picture on the first page of a template's JSON. drawFormPicture loads and prepares
 * the form, paints its first prepared page at a fixed pixel density with non-printable objects
 * included, reduces it to a palette and encodes it. placeFormPicture removes any earlier picture
 * of the same name and puts the new one first among the page's objects.
 */
#include "ReportFormPicture.h"

#include "ReportEngine.h"
#include "ReportRenderer.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QPainter>

namespace {

// At 4 pixels per mm the image holds 4000 dots per metre, so a 210 by 297 mm page becomes 840 by
// 1188 pixels.
constexpr double PixelsPerMm = 4.0; // enough to line fields up in the preview, small in the blob
const QString PictureName = QStringLiteral("FormPicture");

} // namespace

std::optional<QByteArray> drawFormPicture(const QByteArray &formJson, QString *error)
{
    ReportEngine engine(ReportKind::FreeForm);
    if (!engine.loadFromData(formJson, QStringLiteral("form"), error))
        return std::nullopt;
    const auto prepared = engine.prepare(error);
    if (!prepared)
        return std::nullopt;
    // Only the first prepared page is sized and drawn; its size is in millimetres.
    const QSizeF mm = prepared->pages.first().size;
    QImage image(qRound(mm.width() * PixelsPerMm), qRound(mm.height() * PixelsPerMm), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(PixelsPerMm * 1000));
    image.setDotsPerMeterY(qRound(PixelsPerMm * 1000));
    image.fill(Qt::white);
    QPainter painter(&image);
    ReportRenderOptions options;
    options.includeNonPrintable = true;
    renderPreparedPage(painter, *prepared, 0, options);
    painter.end();
    // Few colours: the palette form keeps the picture small.
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AutoColor);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Quality 0 asks the PNG writer for its strongest compression.
    if (!indexed.save(&buffer, "PNG", 0)) {
        if (error)
            *error = QStringLiteral("cannot encode the picture");
        return std::nullopt;
    }
    return png;
}

bool placeFormPicture(QJsonObject &templateRoot, const QByteArray &png, QString *error)
{
    QJsonArray pages = templateRoot.value(QLatin1String("pages")).toArray();
    if (pages.isEmpty()) {
        if (error)
            *error = QStringLiteral("the template has no page");
        return false;
    }
    QJsonObject page = pages[0].toObject();
    QJsonArray objects;
    // Dropping any object already named FormPicture makes a second placement replace the picture
    // instead of adding another.
    for (const QJsonValue &o : page.value(QLatin1String("objects")).toArray())
        if (o.toObject().value(QLatin1String("name")).toString() != PictureName)
            objects.append(o);
    QJsonObject picture;
    picture.insert(QLatin1String("type"), QStringLiteral("picture"));
    picture.insert(QLatin1String("name"), PictureName);
    picture.insert(QLatin1String("printable"), false);
    picture.insert(QLatin1String("x"), 0);
    picture.insert(QLatin1String("y"), 0);
    picture.insert(QLatin1String("w"), page.value(QLatin1String("width")));
    picture.insert(QLatin1String("h"), page.value(QLatin1String("height")));
    picture.insert(QLatin1String("data"), QString::fromLatin1(png.toBase64()));
    objects.prepend(picture); // first, so that it lies behind the fields
    page.insert(QLatin1String("objects"), objects);
    // QJson containers are held by value, so the edited page and array must be written back up to
    // the root.
    pages[0] = page;
    templateRoot.insert(QLatin1String("pages"), pages);
    return true;
}
