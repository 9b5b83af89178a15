/*
 * Turns the one template source into the form a language's database holds. readTextTable loads the
 * word table, and reportInLanguage rewrites each object's fixed text and face. shippedTemplate
 * applies that to a template and to its form, if it has one, then draws the form picture and
 * places it. Last, it reads the result back through ReportDocument, so the stored bytes are in the
 * engine's own form.
 */
#include "db/ShippedTemplates.h"

#include "data/InterfaceLanguage.h"
#include "libs/report/ReportDocument.h"
#include "libs/report/ReportFormPicture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

std::optional<TextTable> readTextTable(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    TextTable texts;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString t = line.trimmed();
        const qsizetype eq = t.indexOf(u'=');
        // A line is skipped when it is empty, a comment, or has no key before '=' (eq is -1 when
        // '=' is missing and 0 when the key is empty); a value may be empty or hold further '='.
        if (t.isEmpty() || t.startsWith(u'#') || eq <= 0)
            continue;
        auto unescaped = [](QString text) { return text.replace(QStringLiteral("\\n"), QStringLiteral("\n")); };
        // Only the whole line is trimmed, so spaces around '=' stay in the key and the value; a
        // key listed twice keeps its last value, since QHash::insert replaces.
        texts.insert(unescaped(t.left(eq)), unescaped(t.mid(eq + 1)));
    }
    return texts;
}

QString inScript(const TextTable &texts, const QString &text)
{
    return texts.value(text, text);
}

QByteArray reportInLanguage(const QByteArray &json, const TextTable &texts, int language, QStringList *words)
{
    // Bytes that are not a JSON object give an empty root, and the result is then just an empty
    // "pages" array.
    QJsonObject root = QJsonDocument::fromJson(json).object();
    QJsonArray pages = root.value(QLatin1String("pages")).toArray();
    for (qsizetype p = 0; p < pages.size(); ++p) {
        QJsonObject page = pages[p].toObject();
        QJsonArray objects = page.value(QLatin1String("objects")).toArray();
        for (qsizetype i = 0; i < objects.size(); ++i) {
            QJsonObject o = objects[i].toObject();
            // Only objects marked literal are translated; `words` gets their non-empty texts in
            // page and object order.
            if (o.value(QLatin1String("literal")).toBool()) {
                const QString text = inScript(texts, o.value(QLatin1String("text")).toString());
                o.insert(QLatin1String("text"), text);
                if (words && !text.isEmpty())
                    *words << text;
            }
            // A text without a face of its own prints in the engine's default face.
            const QString type = o.value(QLatin1String("type")).toString();
            if (type == u"text" || type == u"money") {
                QJsonObject font = o.value(QLatin1String("font")).toObject();
                const QString family = font.contains(QLatin1String("family")) ? font.value(QLatin1String("family")).toString()
                                                                              : ReportFont().family;
                // The font key is written only when the language's face differs, so an object
                // without a family gets one only then.
                const QString inLanguage = FontFamilyInLanguage(family, language);
                if (inLanguage != family) {
                    font.insert(QLatin1String("family"), inLanguage);
                    o.insert(QLatin1String("font"), font);
                }
            }
            // The JSON objects and arrays here are values, so each changed level must be stored
            // back into its parent, up to root, or the change is lost.
            objects[i] = o;
        }
        page.insert(QLatin1String("objects"), objects);
        pages[p] = page;
    }
    root.insert(QLatin1String("pages"), pages);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<QByteArray> shippedTemplate(const QByteArray &templateJson, const QByteArray &formJson,
                                          const TextTable &texts, int language, QString *error)
{
    QJsonObject root = QJsonDocument::fromJson(reportInLanguage(templateJson, texts, language)).object();
    if (!formJson.isEmpty()) {
        // The form is put in the language before it is drawn, so its picture shows the translated
        // words; `error` is filled by whichever step fails.
        const auto picture = drawFormPicture(reportInLanguage(formJson, texts, language), error);
        if (!picture || !placeFormPicture(root, *picture, error))
            return std::nullopt;
    }
    // Read back as the program reads it, and written in the engine's own form.
    const auto document = ReportDocument::fromJson(QJsonDocument(root).toJson(), error);
    if (!document)
        return std::nullopt;
    return document->toJson();
}
