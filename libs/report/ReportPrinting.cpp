/*
 * Lists the system's printers, chooses the queue a print goes to, and writes a prepared report as
 * a PDF in which each page has its own paper size. The pages are drawn by renderPreparedPage, so
 * the PDF matches the preview apart from non-printable items, which depend on the options.
 */
#include "ReportPrinting.h"

#include "ReportTexts.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinterInfo>

namespace ReportPrinting {

QStringList printerNames()
{
    return QPrinterInfo::availablePrinterNames();
}

QString resolvePrinter(const QString &name)
{
    const QString wanted = name.trimmed();
    const QStringList names = printerNames();
    // A name is used only when it is installed and is not the placeholder; otherwise the system
    // default is used, or an empty string when there is none.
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
    // 1200 dpi matches the image ReportRenderer measures text on, so line breaks chosen there hold
    // in the PDF.
    writer.setResolution(1200);
    writer.setTitle(report.name);
    writer.setCreator(QStringLiteral("Tallyfern"));
    const auto pageSize = [](const PreparedPage &p) {
        return QPageSize(p.size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    };
    // The first page's layout must be set before begin(); ExactMatch keeps the prepared size
    // instead of snapping to a nearby standard paper.
    writer.setPageLayout(QPageLayout(pageSize(report.pages[0]), QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = reportText(ReportText::PrintFailed).arg(QStringLiteral("PDF"));
        return false;
    }
    for (int i = 0; i < report.pages.size(); ++i) {
        if (i > 0) {
            // The layout is set before newPage(), because the new page starts with the layout
            // current at that moment.
            writer.setPageLayout(QPageLayout(pageSize(report.pages[i]), QPageLayout::Portrait, QMarginsF()));
            writer.newPage();
        }
        renderPreparedPage(painter, report, i, options);
    }
    // A failure while finishing the file is reported as well, not only a failure at begin.
    if (!painter.end()) {
        if (error)
            *error = reportText(ReportText::PrintFailed).arg(QStringLiteral("PDF"));
        return false;
    }
    return true;
}

} // namespace ReportPrinting
