#include "ReportPrinting.h"

#include "ReportTexts.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace ReportPrinting {

QStringList printerNames()
{
    return QPrinterInfo::availablePrinterNames();
}

QString resolvePrinter(const QString &name)
{
    const QString wanted = name.trimmed();
    const QStringList names = printerNames();
    if (!wanted.isEmpty() && wanted != DefaultPrinterName && names.contains(wanted))
        return wanted;
    const QString fallback = QPrinterInfo::defaultPrinterName();
    if (!fallback.isEmpty())
        return fallback;
    return {};
}

bool writePdf(const PreparedReport &report, QIODevice *device, const ReportRenderOptions &options, QString *error)
{
    if (report.pages.isEmpty()) {
        if (error)
            *error = reportText(ReportText::NoPages);
        return false;
    }
    QPdfWriter writer(device);
    writer.setResolution(1200);
    writer.setTitle(report.name);
    writer.setCreator(QStringLiteral("Tallyfern"));
    const auto pageSize = [](const PreparedPage &p) {
        return QPageSize(p.size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    };
    writer.setPageLayout(QPageLayout(pageSize(report.pages[0]), QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = reportText(ReportText::PrintFailed).arg(QStringLiteral("PDF"));
        return false;
    }
    for (int i = 0; i < report.pages.size(); ++i) {
        if (i > 0) {
            writer.setPageLayout(QPageLayout(pageSize(report.pages[i]), QPageLayout::Portrait, QMarginsF()));
            writer.newPage();
        }
        renderPreparedPage(painter, report, i, options);
    }
    if (!painter.end()) {
        if (error)
            *error = reportText(ReportText::PrintFailed).arg(QStringLiteral("PDF"));
        return false;
    }
    return true;
}

bool spoolPdf(const QString &printer, const QString &pdfPath, const QString &title, QString *jobId, QString *error,
              const QSizeF &paperMm)
{
    const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
    if (lp.isEmpty()) {
        if (error)
            *error = reportText(ReportText::SpoolerMissing);
        return false;
    }
    QProcess process;
    // The job prints at the size of its pages: no scaling onto the queue's default paper.
    QStringList arguments = {QStringLiteral("-d"), printer, QStringLiteral("-t"), title.isEmpty() ? QStringLiteral("Tallyfern") : title,
                             QStringLiteral("-o"), QStringLiteral("fit-to-page=false"), QStringLiteral("-o"),
                             QStringLiteral("print-scaling=none")};
    if (paperMm.isValid() && !paperMm.isEmpty())
        arguments << QStringLiteral("-o")
                  << QStringLiteral("media=Custom.%1x%2mm").arg(QString::number(paperMm.width(), 'f', 1), QString::number(paperMm.height(), 'f', 1));
    arguments << QStringLiteral("--") << pdfPath;
    process.start(lp, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QString reason = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        if (reason.isEmpty())
            reason = process.errorString();
        if (process.state() != QProcess::NotRunning)
            process.kill();
        if (error)
            *error = reportText(ReportText::PrintFailed).arg(reason);
        return false;
    }
    const QString answer = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("request id is (\\S+)")).match(answer);
    if (jobId)
        *jobId = m.hasMatch() ? m.captured(1) : QString();
    return true;
}

} // namespace ReportPrinting
