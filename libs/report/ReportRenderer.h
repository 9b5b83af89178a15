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
// Width in mm of `text` on one line at `pointSize`, measured as reportTextFits measures.
double reportTextWidth(const QString &text, const ReportFont &font, double pointSize);

// The Qt alignment and wrap flags a text or money object lays its text out with.
int reportTextFlags(const ReportObject &object);

// A text never gets cut at the edge of its box: it wraps where its object wraps, else it
// shrinks to the largest half point that fits, down to this size; a text that still does not
// fit is refused.
inline constexpr double ReportMinTextPointSize = 6.0;

enum class ReportTextFit {
    Fits,    // as the object is set up, on the lines the text itself has
    Wraps,   // the object wraps, and the text needs the wrapping to fit
    Shrinks, // it fits at a smaller size (see pointSize)
    Refused, // not even at the floor: printing it would cut it
};

struct ReportTextFitting
{
    ReportTextFit fit = ReportTextFit::Fits;
    double pointSize = 0; // the size it prints at (the object's own unless it shrinks)
    int flags = 0;        // the layout flags it prints with
};

// How `text` goes into `object`'s box (a text object, or a money box that prints its amount as
// one text): what the print does with it, and what a designer can show before printing.
ReportTextFitting reportFitText(const ReportObject &object, const QString &text);
