// Printers and spooling. Pages are drawn into a PDF by Qt's PDF engine and handed to the CUPS
// queue with the lp client, whose answer tells whether the queue took the job: Qt's own CUPS
// printing drops that answer, and a print on a bank form must never look done when it was not.
#pragma once

#include "ReportRenderer.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

class QIODevice;

namespace ReportPrinting {

// The name that stands for the system's default printer.
inline const QString DefaultPrinterName = QStringLiteral("Default Printer");

QStringList printerNames();
// The queue a print goes to: `name` when the system has such a printer, otherwise (also for
// "Default Printer") the default printer; empty when there is none at all.
QString resolvePrinter(const QString &name);

// Writes the pages as PDF, each page the size of its paper.
bool writePdf(const PreparedReport &report, QIODevice *device, const ReportRenderOptions &options, QString *error);

// Submits a PDF file to a queue; the job id ("queue-123") on success. With a paper size the job
// asks for that paper, so that the queue neither scales nor moves the page onto its default paper.
bool spoolPdf(const QString &printer, const QString &pdfPath, const QString &title, QString *jobId, QString *error,
              const QSizeF &paperMm = QSizeF());

} // namespace ReportPrinting
