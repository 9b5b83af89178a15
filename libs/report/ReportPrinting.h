// Printers and the printed document. Pages are drawn into a PDF by Qt's PDF engine, which
// PrintQueue hands to the CUPS queue: Qt's own CUPS printing does not tell whether the queue
// took the job, and a print on a bank form must never look done when it was not.
#pragma once

#include "ReportRenderer.h"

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

} // namespace ReportPrinting
