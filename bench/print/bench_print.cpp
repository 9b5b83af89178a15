// Hands the same one-page PDF to a CUPS queue N times, through PrintQueue (the queue's state,
// the job, and the job watched until CUPS reports it done) and through the lp client on equal
// terms (same file, queue and options; timed until lp returns, and until CUPS reports the job
// done). Prints the mean and worst time per job.
//   build/bench/bench_print [queue] [jobs]      (queue: TALLYFERN_TEST_PRINTER, TallyfernPDF)
#include "report/PrintQueue.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>

#include <cups/cups.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// True once job id is absent from the queue's active jobs; if CUPS lists no jobs at all, the job
// counts as done.
bool jobDone(const QString &queue, int id)
{
    cups_job_t *jobs = nullptr;
    // A zero for the "my jobs" argument lists every user's active jobs on the queue, not only this
    // process's.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    bool active = false;
    for (int i = 0; i < count; ++i)
        active = active || jobs[i].id == id;
    cupsFreeJobs(count, jobs);
    return !active;
}

// Times each call of job separately; the first failure prints "failed" and no figures. The mean is
// integer milliseconds, so a total of 105 ms over 10 jobs prints 10.
void report(const char *what, const std::function<bool()> &job, int jobs)
{
    qint64 total = 0, worst = 0;
    QElapsedTimer timer;
    for (int i = 0; i < jobs; ++i) {
        timer.start();
        if (!job()) {
            std::printf("%s: failed\n", what);
            return;
        }
        const qint64 ms = timer.elapsed();
        total += ms;
        worst = std::max(worst, ms);
    }
    std::printf("%-40s mean %4lld ms, worst %4lld ms (%d jobs)\n", what, total / jobs, worst, jobs);
}

} // namespace

int main(int argc, char **argv)
{
    // An existing QT_QPA_PLATFORM is kept; otherwise offscreen lets QPdfWriter's QGuiApplication
    // start without a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QString queue = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                   : qEnvironmentVariable("TALLYFERN_TEST_PRINTER", QStringLiteral("TallyfernPDF"));
    // A job count of "0" or a non-number gives atoi 0, raised to 1, so report never divides by
    // zero.
    const int jobs = argc > 2 ? std::max(1, atoi(argv[2])) : 10;

    QTemporaryFile pdf(QStringLiteral("bench-print-XXXXXX.pdf"));
    if (!pdf.open())
        return 1;
    {
        // The painter and writer end with this scope, which finishes the PDF before the file is
        // closed and sent.
        QPdfWriter writer(&pdf);
        // The 240 x 80 mm page matches lp's media option and the size given to submitPdf, so both
        // paths print the same page.
        writer.setPageSize(QPageSize(QSizeF(240, 80), QPageSize::Millimeter));
        QPainter painter(&writer);
        painter.drawText(QPointF(200, 400), QStringLiteral("1234.56"));
    }
    pdf.close();
    const QStringList lpOptions = {QStringLiteral("-d"), queue, QStringLiteral("-t"), QStringLiteral("bench"),
                                   QStringLiteral("-o"), QStringLiteral("fit-to-page=false"), QStringLiteral("-o"),
                                   QStringLiteral("print-scaling=none"), QStringLiteral("-o"), QStringLiteral("media=Custom.240.0x80.0mm"),
                                   QStringLiteral("--"), pdf.fileName()};
    const auto lp = [&](bool waitDone) {
        QProcess p;
        p.start(QStringLiteral("lp"), lpOptions);
        // A timeout after 60 s or a nonzero exit fails the job, which ends that report.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return false;
        const auto m = QRegularExpression(QStringLiteral("request id is \\S+-(\\d+)")).match(QString::fromLocal8Bit(p.readAllStandardOutput()));
        if (!waitDone)
            return true;
        // Polls every 20 ms; when lp's output has no request id, it returns at once without
        // waiting.
        while (m.hasMatch() && !jobDone(queue, m.captured(1).toInt()))
            QThread::msleep(20);
        return true;
    };

    report("PrintQueue::submitPdf (state, job, watch)", [&] {
        QString id, error;
        return PrintQueue::submitPdf(queue, pdf.fileName(), QStringLiteral("bench"), &id, &error, QSizeF(240, 80));
    }, jobs);
    report("lp, until it returns", [&] { return lp(false); }, jobs);
    report("lp, until CUPS reports the job done", [&] { return lp(true); }, jobs);
    return 0;
}
