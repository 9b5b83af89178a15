// Draws the picture of a paper form from its description (a report of lines and captions in
// resources/forms) and puts it into a template as the non-printing background that the preview
// shows behind the fields; then writes the template in the engine's own form. Run by hand after
// a form or a template changed:
//   report_formtool <form.json> <picture.png> <template.json> [copy of the template ...]
#include "report/ReportDocument.h"
#include "report/ReportEngine.h"
#include "report/ReportRenderer.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSaveFile>

#include <cstdio>

namespace {

constexpr double PixelsPerMm = 4.0; // enough to line fields up in the preview, small in the blob
const QString PictureName = QStringLiteral("FormPicture");

[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "report_formtool: %s\n", qPrintable(message));
    std::exit(1);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        die(QStringLiteral("cannot read %1").arg(path));
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        die(QStringLiteral("cannot write %1").arg(path));
}

QByteArray drawForm(const QString &formPath)
{
    ReportEngine engine(ReportKind::FreeForm);
    QString error;
    if (!engine.loadFromData(readFile(formPath), formPath, &error))
        die(error);
    const auto prepared = engine.prepare(&error);
    if (!prepared)
        die(error);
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
    if (!indexed.save(&buffer, "PNG", 0))
        die(QStringLiteral("cannot encode the picture"));
    return png;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        die(QStringLiteral("usage: report_formtool <form.json> <picture.png> <template.json> [copies ...]"));

    const QByteArray png = drawForm(args[1]);
    writeFile(args[2], png);

    QJsonParseError parseError;
    QJsonDocument doc = QJsonDocument::fromJson(readFile(args[3]), &parseError);
    if (!doc.isObject())
        die(parseError.errorString());
    QJsonObject root = doc.object();
    QJsonArray pages = root.value(QLatin1String("pages")).toArray();
    if (pages.isEmpty())
        die(QStringLiteral("the template has no page"));
    QJsonObject page = pages[0].toObject();
    QJsonArray objects;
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
    pages[0] = page;
    root.insert(QLatin1String("pages"), pages);

    QString error;
    const auto document = ReportDocument::fromJson(QJsonDocument(root).toJson(), &error);
    if (!document)
        die(args[3] + QStringLiteral(": ") + error);
    const QByteArray bytes = document->toJson();
    for (int i = 3; i < args.size(); ++i)
        writeFile(args[i], bytes);
    return 0;
}
