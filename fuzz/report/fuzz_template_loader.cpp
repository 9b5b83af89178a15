// libFuzzer target: the template loader must refuse any damaged input cleanly, and whatever it
// accepts must save and load again to the same bytes and prepare without crashing.
#include "report/PreparedReport.h"
#include "report/ReportEngine.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv); // fonts and image readers
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (ReportKind kind : {ReportKind::FreeForm, ReportKind::Grid}) {
        ReportEngine engine(kind);
        QString error;
        if (!engine.loadFromData(bytes, QStringLiteral("fuzz"), &error)) {
            if (error.isEmpty())
                std::abort(); // a refusal always says why
            continue;
        }
        const QByteArray saved = engine.saveToData();
        ReportEngine again(kind);
        if (!again.loadFromData(saved, QStringLiteral("fuzz"), &error) || again.saveToData() != saved)
            std::abort();
        // Unknown names are errors, not crashes; a prepared report survives its file form.
        if (const auto prepared = engine.prepare(&error)) {
            if (!PreparedReport::fromBytes(prepared->toBytes(), &error))
                std::abort();
        }
    }
    // The prepared-report reader sees the same bytes.
    QString error;
    (void)PreparedReport::fromBytes(bytes, &error);
    return 0;
}
