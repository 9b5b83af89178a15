// Draws prepared pages on any painter: the preview's images, PDF files and printers share it, so
// what the preview shows is what the paper gets.
#pragma once

#include "PreparedReport.h"

#include <QFont>
#include <QPointF>

class QPainter;
class QPaintDevice;

struct ReportRenderOptions
{
    bool includeNonPrintable = false; // the preview shows the form's picture; paper never does
    QPointF offset;                   // mm, moves the whole page right and down
};

// Draws page `index` with the painter's device taken as the paper: (0, 0) is its top-left
// corner and millimetres are converted with the device's logical resolution.
void renderPreparedPage(QPainter &painter, const PreparedReport &report, int index, const ReportRenderOptions &options);

QFont reportQFont(const ReportFont &font, double pointSize);

// Whether `text` laid out with `flags` in a box of `size` mm fits at `pointSize`; measured at
// printer resolution so that the decision holds for paper.
bool reportTextFits(const QString &text, const ReportFont &font, double pointSize, const QSizeF &size, int flags);
