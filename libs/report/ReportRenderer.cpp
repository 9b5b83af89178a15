#include "ReportRenderer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace {

constexpr double MmPerInch = 25.4;

// A paint device at printer resolution for measuring text.
const QImage &measuringDevice()
{
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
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
    const QRectF box(0, 0, size.width() * dpi / MmPerInch, size.height() * dpi / MmPerInch);
    const QRectF needed = metrics.boundingRect(box, flags, text);
    return needed.width() <= box.width() + 0.5 && needed.height() <= box.height() + 0.5;
}

double reportTextWidth(const QString &text, const ReportFont &font, double pointSize)
{
    const QImage &device = measuringDevice();
    const QFontMetricsF metrics(reportQFont(font, pointSize), &device);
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

ReportTextFitting reportFitText(const ReportObject &o, const QString &text)
{
    ReportTextFitting r;
    r.pointSize = o.font.size;
    r.flags = reportTextFlags(o);
    if (text.isEmpty())
        return r;
    const QSizeF box = o.rect.size();
    if (reportTextFits(text, o.font, r.pointSize, box, r.flags & ~Qt::TextWordWrap))
        return r;
    if (o.wordWrap && reportTextFits(text, o.font, r.pointSize, box, r.flags)) {
        r.fit = ReportTextFit::Wraps;
        return r;
    }
    // Whole and half points below the object's size; a wrapping object keeps wrapping.
    for (double size = std::ceil(o.font.size * 2 - 1) / 2; size >= ReportMinTextPointSize; size -= 0.5)
        if (reportTextFits(text, o.font, size, box, r.flags)) {
            r.fit = ReportTextFit::Shrinks;
            r.pointSize = size;
            return r;
        }
    r.fit = ReportTextFit::Refused;
    r.pointSize = std::min(o.font.size, ReportMinTextPointSize);
    return r;
}

void renderPreparedPage(QPainter &painter, const PreparedReport &report, int index, const ReportRenderOptions &options)
{
    if (index < 0 || index >= report.pages.size())
        return;
    const QPaintDevice *device = painter.device();
    const double sx = device->logicalDpiX() / MmPerInch;
    const double sy = device->logicalDpiY() / MmPerInch;
    const auto toDevice = [&](const QRectF &mm) {
        return QRectF((mm.x() + options.offset.x()) * sx, (mm.y() + options.offset.y()) * sy, mm.width() * sx,
                      mm.height() * sy);
    };
    const auto pointToDevice = [&](const QPointF &mm) {
        return QPointF((mm.x() + options.offset.x()) * sx, (mm.y() + options.offset.y()) * sy);
    };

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
            if (item.picture >= 0 && item.picture < report.pictures.size())
                painter.drawImage(toDevice(item.rect), report.pictures[item.picture].image);
            break;
        case PreparedItem::Kind::Line: {
            QPen pen(QColor::fromRgba(item.color));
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
            painter.setFont(reportQFont(item.font, item.font.size));
            painter.drawText(toDevice(item.rect), item.flags, item.text);
            break;
        }
    }
    painter.restore();
}
