/*
 * Turns the millimetre layout of prepared pages into drawing on any painter, and decides how a
 * text fits its box. Text is measured on a fixed 1200-dpi image with unhinted fonts, so the
 * measurements do not depend on the screen and grow linearly with the point size. reportFitText
 * chooses between the object's own size, wrapping, a smaller half-point size and refusal,
 * screening each size with the cheap TextBounds estimate before running a full layout check.
 * renderPreparedPage then draws pictures, lines and texts with the size and flags stored in each
 * prepared item.
 */
#include "ReportRenderer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

constexpr double MmPerInch = 25.4;

// A paint device at printer resolution for measuring text.
const QImage &measuringDevice()
{
    // Built once, on the first call, and shared by every measurement.
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        // 1200 dots per inch expressed per metre, about 47244, which Qt reports back as a logical
        // dpi of 1200.
        const int dotsPerMeter = qRound(1200 / 0.0254);
        i.setDotsPerMeterX(dotsPerMeter);
        i.setDotsPerMeterY(dotsPerMeter);
        return i;
    }();
    return image;
}

} // namespace

QFont reportQFont(const ReportFont &font, double pointSize)
{
    QFont f(font.family);
    f.setPointSizeF(pointSize);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    // Unhinted metrics scale linearly, so the preview and the printer break lines alike.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

bool reportTextFits(const QString &text, const ReportFont &font, double pointSize, const QSizeF &size, int flags)
{
    const QImage &device = measuringDevice();
    const double dpi = device.logicalDpiX();
    const QFontMetricsF metrics(reportQFont(font, pointSize), &device);
    // The box is converted from millimetres to 1200-dpi pixels: a 50 mm width becomes about 2362
    // pixels.
    const QRectF box(0, 0, size.width() * dpi / MmPerInch, size.height() * dpi / MmPerInch);
    const QRectF needed = metrics.boundingRect(box, flags, text);
    // Half a pixel of tolerance at 1200 dpi is about 0.01 mm.
    return needed.width() <= box.width() + 0.5 && needed.height() <= box.height() + 0.5;
}

double reportTextWidth(const QString &text, const ReportFont &font, double pointSize)
{
    const QImage &device = measuringDevice();
    const QFontMetricsF metrics(reportQFont(font, pointSize), &device);
    // Pixels are converted back to millimetres: an advance of 1200 pixels is 25.4 mm.
    return metrics.horizontalAdvance(text) * MmPerInch / device.logicalDpiX();
}

int reportTextFlags(const ReportObject &o)
{
    int flags = 0;
    switch (o.align) {
    case ReportObject::HAlign::Left:
        flags |= Qt::AlignLeft;
        break;
    case ReportObject::HAlign::Center:
        flags |= Qt::AlignHCenter;
        break;
    case ReportObject::HAlign::Right:
        flags |= Qt::AlignRight;
        break;
    }
    switch (o.valign) {
    case ReportObject::VAlign::Top:
        flags |= Qt::AlignTop;
        break;
    case ReportObject::VAlign::Middle:
        flags |= Qt::AlignVCenter;
        break;
    case ReportObject::VAlign::Bottom:
        flags |= Qt::AlignBottom;
        break;
    }
    if (o.wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

namespace {

// What a text needs at least, measured once at the floor size and scaled: unhinted metrics grow
// linearly with the size. A size these bounds refuse cannot fit, so it is never laid out.
class TextBounds
{
public:
    TextBounds(const QString &text, const ReportFont &font)
    {
        const QImage &device = measuringDevice();
        const QFontMetricsF metrics(reportQFont(font, ReportMinTextPointSize), &device);
        const double toMm = MmPerInch / device.logicalDpiX();
        // Each line between newlines is measured on its own. The widest line bounds unwrapped
        // text, and the sum of widths bounds the area of wrapped text; an empty text still counts
        // as one line.
        for (const QStringView line : QStringView(text).split(u'\n')) {
            const double width = metrics.horizontalAdvance(line.toString()) * toMm;
            m_widest = std::max(m_widest, width);
            m_total += width;
            ++m_lines;
        }
        m_lineHeight = metrics.height() * toMm;
    }

    // A little slack, so that rounding in the layout never refuses what would fit.
    bool mayFit(double pointSize, const QSizeF &box, bool wrap) const
    {
        constexpr double Slack = 0.95;
        // A 12 pt size against the 6 pt floor gives a scale of 2, doubling every measurement.
        const double scale = pointSize / ReportMinTextPointSize;
        const double lineHeight = m_lineHeight * scale * Slack;
        // The text's own lines need this height even if nothing wraps, so a box that is too short
        // fails before any width test.
        if (m_lines * lineHeight > box.height())
            return false;
        if (!wrap)
            return m_widest * scale * Slack <= box.width();
        // Wrapped lines are no wider than the box, so the lines together need this much room.
        return m_total * scale * lineHeight * Slack <= box.width() * box.height();
    }

private:
    double m_widest = 0;
    double m_total = 0;
    double m_lineHeight = 0;
    int m_lines = 0;
};

} // namespace

ReportTextFitting reportFitText(const ReportObject &o, const QString &text)
{
    ReportTextFitting r;
    r.pointSize = o.font.size;
    r.flags = reportTextFlags(o);
    if (text.isEmpty())
        return r;
    const QSizeF box = o.rect.size();
    const bool wrap = o.wordWrap;
    const TextBounds bounds(text, o.font);
    const auto fits = [&](double size, int flags) {
        return bounds.mayFit(size, box, flags & Qt::TextWordWrap) && reportTextFits(text, o.font, size, box, flags);
    };
    // The first try runs with wrapping off, so a text that fits on its own lines counts as Fits
    // even in a wrapping object.
    if (fits(r.pointSize, r.flags & ~Qt::TextWordWrap))
        return r;
    if (wrap && fits(r.pointSize, r.flags)) {
        r.fit = ReportTextFit::Wraps;
        return r;
    }
    // Whole and half points below the object's size, down to the floor; a wrapping object keeps
    // wrapping. The largest that fits is found by halving the range of half points.
    r.fit = ReportTextFit::Refused;
    // A refused text reports the smaller of the object's size and the floor.
    r.pointSize = std::min(o.font.size, ReportMinTextPointSize);
    int low = int(ReportMinTextPointSize * 2);
    // Sizes are counted in half points, strictly below the object's size. An object at 12 pt
    // searches 12 to 23 (6.0 to 11.5 pt); at 6.5 pt only 6.0 is tried; at 6 pt high is 11, below
    // low, so the text is refused at once.
    int high = int(std::ceil(o.font.size * 2 - 1));
    // If the floor does not fit, no smaller size is tried, and the result stays Refused.
    if (high < low || !fits(low / 2.0, r.flags))
        return r;
    while (low < high) {
        // The midpoint rounds up, so setting low to middle always makes progress while low stays a
        // size that fits. From 12..23 the first probe is 18, which is 9.0 pt.
        const int middle = (low + high + 1) / 2;
        if (fits(middle / 2.0, r.flags))
            low = middle;
        else
            high = middle - 1;
    }
    r.fit = ReportTextFit::Shrinks;
    r.pointSize = low / 2.0;
    return r;
}

void renderPreparedPage(QPainter &painter, const PreparedReport &report, int index, const ReportRenderOptions &options)
{
    // An index outside the pages draws nothing.
    if (index < 0 || index >= report.pages.size())
        return;
    const QPaintDevice *device = painter.device();
    // Pixels per millimetre of the target: about 47.24 at 1200 dpi and about 3.78 for a 96-dpi
    // widget.
    const double sx = device->logicalDpiX() / MmPerInch;
    const double sy = device->logicalDpiY() / MmPerInch;
    const auto toDevice = [&](const QRectF &mm) {
        // The offset is added in millimetres before scaling, so it moves every item by the same
        // paper distance on any device.
        return QRectF((mm.x() + options.offset.x()) * sx, (mm.y() + options.offset.y()) * sy, mm.width() * sx,
                      mm.height() * sy);
    };
    const auto pointToDevice = [&](const QPointF &mm) {
        return QPointF((mm.x() + options.offset.x()) * sx, (mm.y() + options.offset.y()) * sy);
    };

    // Saving and restoring keeps these hints and the pens and fonts below from leaking into the
    // caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const PreparedPage &page = report.pages[index];
    for (const PreparedItem &item : page.items) {
        if (!item.printable && !options.includeNonPrintable)
            continue;
        switch (item.kind) {
        case PreparedItem::Kind::Picture:
            // A picture index outside report.pictures is skipped rather than drawn.
            if (item.picture >= 0 && item.picture < report.pictures.size())
                painter.drawImage(toDevice(item.rect), report.pictures[item.picture].image);
            break;
        case PreparedItem::Kind::Line: {
            QPen pen(QColor::fromRgba(item.color));
            // The width in millimetres is scaled by the horizontal factor; a width of 0 gives Qt's
            // cosmetic pen, one device pixel wide.
            pen.setWidthF(item.lineWidth > 0 ? item.lineWidth * sx : 0);
            pen.setCapStyle(Qt::SquareCap); // frames close at their corners
            painter.setPen(pen);
            painter.drawLine(QLineF(pointToDevice(item.line.p1()), pointToDevice(item.line.p2())));
            break;
        }
        case PreparedItem::Kind::Text:
            if (item.text.isEmpty())
                break;
            painter.setPen(QColor::fromRgba(item.color));
            // The text is drawn with the size and flags stored when the page was prepared; nothing
            // is refitted here.
            painter.setFont(reportQFont(item.font, item.font.size));
            painter.drawText(toDevice(item.rect), item.flags, item.text);
            break;
        }
    }
    painter.restore();
}
