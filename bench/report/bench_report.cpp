// Prepares the cheque template and renders it to PDF, one page per prepare, for 1 and for 1000
// pages in one job; prints the time per page. Goal: under 5 ms per page, linear in pages.
//   build/program/bench_report [pages ...]
#include "report/ReportEngine.h"
#include "report/ReportPrinting.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

// The application's report functions live in the data module; these stand-ins cost about as much.
// Each gives a text of the length the real one gives, since a text that does not fit its box
// is refused.
bool functions(const QString &name, ReportFunctionCall &call, ReportValue &result)
{
    if (name.compare(u"my_dxzh", Qt::CaseInsensitive) == 0) {
        result = ReportValue::text(QStringLiteral("壹仟贰佰叁拾肆圆伍角陆分") + call.argument(0).toText().right(2));
        return true;
    }
    if (name.compare(u"my_strtoyear", Qt::CaseInsensitive) == 0) {
        result = ReportValue::text(QStringLiteral("贰零壹壹"));
        return true;
    }
    if (name.startsWith(u"my_", Qt::CaseInsensitive)) {
        result = ReportValue::text(QStringLiteral("零叁"));
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QFile file(QStringLiteral(TALLYFERN_SOURCE_DIR "/resources/templates/001.json"));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    ReportEngine engine(ReportKind::FreeForm);
    QString error;
    if (!engine.loadFromData(file.readAll(), QStringLiteral("通用支票"), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    engine.setUserFunctionHandler(functions);
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << QByteArray(argv[i]).toInt();
    if (counts.isEmpty())
        counts = {1, 1000};
    for (int pages : counts) {
        QElapsedTimer timer;
        timer.start();
        PreparedReport job;
        for (int i = 0; i < pages; ++i) {
            engine.setValue(QStringLiteral("Money"), ReportValue::number(*ReportDecimal::parse(QString::number(1000 + i) + QStringLiteral(".56"))));
            engine.setText(QStringLiteral("skr"), QStringLiteral("深圳市示例贸易有限公司%1").arg(i));
            auto page = engine.prepare(&error);
            if (!page) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            job.pages.append(page->pages.first());
        }
        const qint64 prepared = timer.nsecsElapsed();
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        if (!ReportPrinting::writePdf(job, &pdf, {}, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        const qint64 total = timer.nsecsElapsed();
        std::printf("%5d pages: prepare %.3f ms/page, prepare+PDF %.3f ms/page, %lld bytes\n", pages,
                    prepared / 1e6 / pages, total / 1e6 / pages, static_cast<long long>(pdf.size()));
    }
    return 0;
}
