// Draws the picture of a paper form from its description (a report of lines and captions in
// resources/forms) and puts it into a template as the non-printing background that the preview
// shows behind the fields; then writes the template in the engine's own form. The shipped
// databases get their pictures drawn when they are made; this refreshes the copies kept with the
// templates in the repository. Run by hand after a form or a template changed:
//   report_formtool <form.json> <picture.png> <template.json> [copy of the template ...]
#include "report/ReportDocument.h"
#include "report/ReportEngine.h"
#include "report/ReportFormPicture.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>

namespace {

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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        die(QStringLiteral("usage: report_formtool <form.json> <picture.png> <template.json> [copies ...]"));

    QString error;
    const auto png = drawFormPicture(readFile(args[1]), &error);
    if (!png)
        die(args[1] + QStringLiteral(": ") + error);
    writeFile(args[2], *png);

    QJsonParseError parseError;
    QJsonDocument doc = QJsonDocument::fromJson(readFile(args[3]), &parseError);
    if (!doc.isObject())
        die(parseError.errorString());
    QJsonObject root = doc.object();
    if (!placeFormPicture(root, *png, &error))
        die(args[3] + QStringLiteral(": ") + error);

    const auto document = ReportDocument::fromJson(QJsonDocument(root).toJson(), &error);
    if (!document)
        die(args[3] + QStringLiteral(": ") + error);
    const QByteArray bytes = document->toJson();
    for (int i = 3; i < args.size(); ++i)
        writeFile(args[i], bytes);
    return 0;
}
