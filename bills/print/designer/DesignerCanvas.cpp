/*
 * A scroll area that shows one page of a ReportDocument at a zoom, maps page millimetres to
 * viewport pixels through toView and toPage, and keeps two DesignerRuler children along its top
 * and left edges. The page is drawn once into m_image by renderPage. That image is the cached
 * background() of the form's pictures with the other fields, prepared by the m_preparer callback,
 * drawn over it. paintEvent copies that image and draws outlines, handles, guides and the rubber
 * band on top. A mouse press picks a mode (Resizing, GridColumn or GridRow, Rubber, or Pressing,
 * which turns into Moving). While fields are held, startInteraction caches the page without them,
 * so each move only redraws the region that changed. The canvas holds the document as const and
 * reports changes only through the objectsEdited and gridEdited signals, sent from
 * finishInteraction and from the arrow keys.
 */
#include "bills/print/designer/DesignerCanvas.h"

#include "bills/print/designer/DesignerVariables.h"
#include "libs/report/ReportRenderer.h"

#include <QElapsedTimer>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace {

// Also the viewport margins on the top and left, the rulers' thickness, and the length of the
// longest ruler tick plus two pixels.
constexpr int RulerSize = 22;   // pixels
// Added in toView and subtracted in toPage, and counted twice in the scroll range, so the page
// never touches the viewport's edge.
constexpr int PageMargin = 16;  // pixels around the page
constexpr int HandleSize = 7;   // pixels
constexpr double MmPerInch = 25.4;
// Both explicit zooms and fitted zooms are clamped to this range.
constexpr double MinZoom = 0.5;
constexpr double MaxZoom = 4.0;
// This is converted to millimetres by dividing by pixelsPerMm, so the snap distance stays the same
// on screen and shrinks on paper as the zoom grows. At zoom 1 and 96 dpi it is 6 / 3.78 ≈ 1.59 mm.
constexpr double SnapPixels = 6;    // how near an edge must come to snap to another field's
// Also pads the area that ensureObjectVisible scrolls into sight and the area paintEvent checks
// for outlines, so handles half outside a field are included.
constexpr int Reach = 6;            // pixels around a field that its handles and outline take

// Rounds to the nearest multiple of step. For example, roundTo(16.84, 0.1) is round(168.4) × 0.1 =
// 16.8.
double roundTo(double value, double step)
{
    return std::round(value / step) * step;
}

// Positions keep two decimals of a millimetre, so that 16.8 + 0.1 stays 16.9 in the file.
double clean(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// Each of x, y, width and height is rounded on its own, so the edges derived from them also keep
// two decimals.
QRectF cleanRect(const QRectF &r)
{
    return QRectF(clean(r.x()), clean(r.y()), clean(r.width()), clean(r.height()));
}

} // namespace

// A ruler along the top or the left of the page, in millimetres, with a red mark where the
// cursor is. It lies beside the viewport exactly as far in from the frame as the viewport, so a
// pixel along it is the viewport's pixel along the same axis.
class DesignerRuler : public QWidget
{
public:
    // The ruler is a child of the canvas and not of the viewport, so it can sit in the viewport
    // margins. Its geometry is set in DesignerCanvas::resizeEvent.
    DesignerRuler(DesignerCanvas *canvas, Qt::Orientation orientation)
        : QWidget(canvas), m_canvas(canvas), m_orientation(orientation)
    {
        setObjectName(orientation == Qt::Horizontal ? QStringLiteral("TopRuler") : QStringLiteral("LeftRuler"));
    }

    // The pixel along the ruler of a position on the page (mm).
    int pixelOf(double mm) const
    {
        // The page origin is taken through toView, which already includes the scroll offset. For
        // example, with ppm 3.78 and no scrolling the start is 16, so 10 mm falls at floor(16 +
        // 37.8) = 53.
        const QPointF origin = m_canvas->toView(QPointF(0, 0));
        const double start = m_orientation == Qt::Horizontal ? origin.x() : origin.y();
        return int(std::floor(start + mm * m_canvas->pixelsPerMm()));
    }

    // Redraws the strip of one position (the cursor's mark).
    void updateAt(double mm)
    {
        const int at = pixelOf(mm);
        // A strip three pixels wide around the mark's pixel, so the one-pixel line drawn at
        // pixelOf + 0.5 is covered whichever way it is antialiased.
        update(m_orientation == Qt::Horizontal ? QRect(at - 1, 0, 3, height()) : QRect(0, at - 1, width(), 3));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        // Only the dirty rectangle is painted, since updateAt asks for thin strips.
        p.fillRect(event->rect(), QColor(0xf0, 0xf0, 0xf0));
        const ReportPage *page = m_canvas->currentPage();
        if (!page)
            return;
        const double ppm = m_canvas->pixelsPerMm();
        const bool horizontal = m_orientation == Qt::Horizontal;
        const double length = horizontal ? page->width : page->height;
        const int extent = horizontal ? width() : height();
        QFont f = font();
        f.setPixelSize(9);
        p.setFont(f);
        p.setPen(QColor(0x80, 0x80, 0x80));
        // At 6 pixels per millimetre or more every millimetre gets a tick; below that, every
        // second one does.
        const int step = ppm >= 6 ? 1 : 2;
        const QPointF origin = m_canvas->toView(QPointF(0, 0));
        const double start = horizontal ? origin.x() : origin.y();
        // Only the millimetres in sight, and a label's width before them.
        const int first = std::max(0, int(std::floor((-start - 30) / ppm)) / step * step);
        // Clamped to the page's length, so no ticks are drawn beyond the page edge.
        const int last = std::min(int(length), int(std::ceil((extent - start) / ppm)));
        for (int mm = first; mm <= last; mm += step) {
            // The tick fills the pixel that holds the millimetre, as the cursor's position does.
            const double at = pixelOf(mm) + 0.5;
            // Every tenth millimetre gets a tick of 20 pixels, every fifth one 11 pixels, and the
            // others 5 pixels.
            const int tick = mm % 10 == 0 ? RulerSize - 2 : mm % 5 == 0 ? RulerSize / 2 : RulerSize / 4;
            if (horizontal)
                p.drawLine(QPointF(at, RulerSize), QPointF(at, RulerSize - tick));
            else
                p.drawLine(QPointF(RulerSize, at), QPointF(RulerSize - tick, at));
            // Numbers go on every tenth millimetre once they are at least 30 pixels apart (ppm ≥
            // 3). At smaller zooms only every twentieth millimetre is labelled, so the labels do
            // not overlap.
            if (mm % 10 == 0 && (mm % 20 == 0 || ppm >= 3)) {
                if (horizontal)
                    p.drawText(QPointF(at + 2, 10), QString::number(mm));
                else
                    p.drawText(QPointF(1, at + 10), QString::number(mm));
            }
        }
        // The mark uses the same pixelOf + 0.5 as the ticks, so a cursor resting on a tick's
        // millimetre covers that tick exactly.
        if (m_canvas->m_cursorMm) {
            const double at = pixelOf(horizontal ? m_canvas->m_cursorMm->x() : m_canvas->m_cursorMm->y()) + 0.5;
            p.setPen(QColor(0xd0, 0, 0));
            if (horizontal)
                p.drawLine(QPointF(at, 0), QPointF(at, RulerSize));
            else
                p.drawLine(QPointF(0, at), QPointF(RulerSize, at));
        }
    }

private:
    DesignerCanvas *m_canvas;
    Qt::Orientation m_orientation;
};

DesignerCanvas::DesignerCanvas(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("DesignerCanvas"));
    // This leaves a RulerSize strip above and to the left of the viewport, where the rulers are
    // placed in resizeEvent.
    setViewportMargins(RulerSize, RulerSize, 0, 0);
    // Tracking lets mouseMoveEvent run with no button held, so the ruler marks, the cursor
    // position and the cursor shape follow the mouse.
    viewport()->setMouseTracking(true);
    // paintEvent fills every dirty pixel itself, either with the desk colour or with the page
    // image, so Qt does not need to clear the viewport first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Keyboard focus is needed for the arrow-key nudges and for cycling through fields with Tab.
    setFocusPolicy(Qt::StrongFocus);
    m_top = new DesignerRuler(this, Qt::Horizontal);
    m_left = new DesignerRuler(this, Qt::Vertical);
}

// The selection and the overflow marks are cleared because they are indices into the previous
// page's objects. The fit is applied before refresh, so the first render already has the fitted
// size.
void DesignerCanvas::setDocument(const ReportDocument *document, int page)
{
    m_document = document;
    m_page = page;
    m_selection.clear();
    m_overflow.clear();
    applyFit();
    refresh();
}

const ReportPage *DesignerCanvas::currentPage() const
{
    // Returns null when there is no document or the page index is out of range. Every drawing and
    // hit-testing method returns early on null.
    if (!m_document || m_page < 0 || m_page >= m_document->pages.size())
        return nullptr;
    return &m_document->pages[m_page];
}

double DesignerCanvas::pixelsPerMm() const
{
    // Only the horizontal DPI is used, for both axes. At zoom 1 and 96 dpi this gives 96 / 25.4 ≈
    // 3.78 pixels per mm.
    return m_zoom * viewport()->logicalDpiX() / MmPerInch;
}

// For example, (10, 20) mm at ppm 3.78 with the scroll bars at (0, 50) maps to (16 + 37.8, 16 − 50
// + 75.6) = (53.8, 41.6).
QPointF DesignerCanvas::toView(QPointF mm) const
{
    const double ppm = pixelsPerMm();
    return QPointF(PageMargin - horizontalScrollBar()->value() + mm.x() * ppm,
                   PageMargin - verticalScrollBar()->value() + mm.y() * ppm);
}

// The exact inverse of toView, using the same scroll values and scale.
QPointF DesignerCanvas::toPage(QPointF view) const
{
    const double ppm = pixelsPerMm();
    return QPointF((view.x() - PageMargin + horizontalScrollBar()->value()) / ppm,
                   (view.y() - PageMargin + verticalScrollBar()->value()) / ppm);
}

void DesignerCanvas::setZoom(double zoom)
{
    // Zooms around the centre of the viewport, which stays on the same spot of the page.
    setZoomAt(zoom, QRectF(viewport()->rect()).center());
}

void DesignerCanvas::setZoomAt(double zoom, QPointF view)
{
    // The page point under view is taken before the zoom changes. The scroll bars are then set so
    // that the same point lands back under view.
    const QPointF mm = toPage(view);
    // An explicit zoom ends fitting, so a later resize does not replace the chosen zoom.
    m_fit = Fit::None;
    m_zoom = qBound(MinZoom, zoom, MaxZoom);
    // The scroll ranges must grow first, because QScrollBar::setValue clamps to the current range.
    updateScrollBars();
    const double ppm = pixelsPerMm();
    // This solves toView's formula for the scroll value. Near the page edges the value is clamped
    // to the range, so the point may then drift.
    horizontalScrollBar()->setValue(qRound(PageMargin + mm.x() * ppm - view.x()));
    verticalScrollBar()->setValue(qRound(PageMargin + mm.y() * ppm - view.y()));
    refresh();
    emit zoomChanged();
}

void DesignerCanvas::setFit(Fit fit)
{
    m_fit = fit;
    applyFit();
    refresh();
    emit zoomChanged();
}

void DesignerCanvas::applyFit()
{
    const ReportPage *page = currentPage();
    if (page && m_fit != Fit::None) {
        // byWidth is the zoom at which the page plus its two margins exactly fills the viewport's
        // width. For example, an 800-pixel viewport with a 210 mm page at 96 dpi gives (800 − 32)
        // / (210 × 3.78) ≈ 0.97.
        const double dpmm = viewport()->logicalDpiX() / MmPerInch;
        const double byWidth = (viewport()->width() - 2 * PageMargin) / (page->width * dpmm);
        const double byHeight = (viewport()->height() - 2 * PageMargin) / (page->height * dpmm);
        // Fit::Width uses only the width and lets the page scroll vertically. Any other fit except
        // None takes the smaller factor, so the whole page shows.
        const double fitted = m_fit == Fit::Width ? byWidth : qMin(byWidth, byHeight);
        m_zoom = qBound(MinZoom, fitted, MaxZoom);
    }
    // This runs even without fitting, so the scroll ranges follow a new viewport size.
    updateScrollBars();
}

void DesignerCanvas::setGridVisible(bool visible)
{
    // The grid is painted over the image in paintEvent, so a repaint is enough and the page is not
    // rendered again.
    m_gridVisible = visible;
    viewport()->update();
}

void DesignerCanvas::updateScrollBars()
{
    const ReportPage *page = currentPage();
    if (!page)
        return;
    const double ppm = pixelsPerMm();
    // The content is the page in pixels, rounded up, plus the margin on each side. The range is 0
    // when the content fits in the viewport, and a page step scrolls one screen.
    const int width = int(std::ceil(page->width * ppm)) + 2 * PageMargin;
    const int height = int(std::ceil(page->height * ppm)) + 2 * PageMargin;
    horizontalScrollBar()->setRange(0, qMax(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, qMax(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    // The rulers' ticks depend on the zoom and the scroll position, so they are redrawn too.
    m_top->update();
    m_left->update();
}

void DesignerCanvas::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const QRect r = contentsRect();
    // The rulers are placed inside the frame's contents rectangle, lying along the viewport, which
    // begins RulerSize in from that rectangle.
    m_top->setGeometry(r.left() + RulerSize, r.top(), r.width() - RulerSize, RulerSize);
    m_left->setGeometry(r.left(), r.top() + RulerSize, RulerSize, r.height() - RulerSize);
    // A new render is needed only when fitting changed the zoom. Otherwise the old image still has
    // the right pixel size, and applyFit has already updated the scroll ranges.
    const double before = m_zoom;
    applyFit();
    if (before != m_zoom)
        refresh();
}

// The shift amounts are ignored. toView reads the scroll bars directly, so the whole viewport and
// both rulers are repainted at the new offset.
void DesignerCanvas::scrollContentsBy(int, int)
{
    viewport()->update();
    m_top->update();
    m_left->update();
}

void DesignerCanvas::ensureObjectVisible(int index)
{
    const ReportPage *page = currentPage();
    if (!page || index < 0 || index >= page->objects.size())
        return;
    const QRectF r = page->objects[index].rect.normalized();
    // The field in view pixels, padded by Reach so its handles and outline also come into sight.
    const QRectF v = QRectF(toView(r.topLeft()), toView(r.bottomRight())).adjusted(-Reach, -Reach, Reach, Reach);
    const QRect view = viewport()->rect();
    // When the field sticks out past the low edge, the bar scrolls back by the overhang. When it
    // sticks out past the high edge, it scrolls forward by the overhang, but never further than
    // the field's low edge, so that edge stays in view. For example, a field spanning 100–1000 in
    // an 800-pixel view scrolls by min(200, 100) = 100.
    const auto shift = [](QScrollBar *bar, double low, double high, int size) {
        if (low < 0)
            bar->setValue(bar->value() + int(std::floor(low)));
        else if (high > size)
            bar->setValue(bar->value() + int(std::ceil(qMin(high - size, low))));
    };
    shift(horizontalScrollBar(), v.left(), v.right(), view.width());
    shift(verticalScrollBar(), v.top(), v.bottom(), view.height());
}

// Builds a one-page document with the same kind and variables and only the chosen objects, in the
// order given. Out-of-range indices are dropped. Returns nullopt when there is no preparer or no
// document, or when preparing fails.
std::optional<PreparedReport> DesignerCanvas::prepareOnly(const ReportPage &page, const QList<int> &objects) const
{
    if (!m_preparer || !m_document)
        return std::nullopt;
    ReportDocument doc;
    doc.kind = m_document->kind;
    doc.variables = m_document->variables;
    ReportPage only = page;
    only.objects.clear();
    for (int i : objects)
        if (i >= 0 && i < page.objects.size())
            only.objects.append(page.objects[i]);
    if (only.grid)
        only.grid->lines = false; // the grid stays where it is
    doc.pages = {only};
    return m_preparer(doc, false);
}

// Returns a cached image of the page's form pictures at the current scale. It is redrawn only when
// the key changes.
const QImage &DesignerCanvas::background(const ReportPage &page) const
{
    const double ppm = pixelsPerMm();
    // The key holds the scale (ppm × 10⁶) and the page size in hundredths of a millimetre. Each
    // picture then adds the address and size of its byte buffer and its rectangle in hundredths,
    // so moving, resizing or replacing a picture, or zooming, invalidates the cache.
    QList<qint64> key = {qRound64(ppm * 1e6), qRound64(page.width * 100), qRound64(page.height * 100)};
    QList<const ReportObject *> pictures;
    for (const ReportObject &o : page.objects)
        if (isFormPicture(o)) {
            pictures.append(&o);
            key << qint64(quintptr(o.pictureData.constData())) << o.pictureData.size() << qRound64(o.rect.x() * 100)
                << qRound64(o.rect.y() * 100) << qRound64(o.rect.width() * 100) << qRound64(o.rect.height() * 100);
        }
    if (key == m_backgroundKey && !m_background.isNull())
        return m_background;
    // The same ceiling sizes that paintEvent compares against, so a fresh image is copied one to
    // one. The minimum of 1 keeps the image from being null for a page of zero size.
    QImage image(qMax(1, int(std::ceil(page.width * ppm))), qMax(1, int(std::ceil(page.height * ppm))),
                 QImage::Format_ARGB32_Premultiplied);
    // This fixes the image's resolution at 3780 dots per metre, whatever the screen. renderPage
    // reads it back through logicalDpiX to work out its scale.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const ReportObject *o : pictures) {
        // A picture just imported has its bytes only; it is decoded here once for each zoom.
        const QImage picture = o->picture.isNull() ? QImage::fromData(o->pictureData) : o->picture;
        const QRectF r = o->rect;
        // Pictures are drawn straight in page pixels, without the preparer, at their rectangle
        // times ppm.
        painter.drawImage(QRectF(r.x() * ppm, r.y() * ppm, r.width() * ppm, r.height() * ppm), picture);
    }
    painter.end();
    m_background = image;
    m_backgroundKey = key;
    return m_background;
}

QImage DesignerCanvas::renderPage(const ReportPage &page, const QList<int> &leaveOut) const
{
    // Returns a null image when there is no preparer or no document. refresh then keeps the image
    // it already has.
    if (!m_preparer || !m_document)
        return {};
    // The form's pictures lie drawn in the background; the fields are prepared and drawn over it.
    QList<int> fields;
    // Form pictures are left out because they are already in the background. The indices in
    // leaveOut (the fields in hand) are left out as well.
    for (int i = 0; i < page.objects.size(); ++i)
        if (!isFormPicture(page.objects[i]) && !leaveOut.contains(i))
            fields.append(i);
    ReportDocument doc;
    doc.kind = m_document->kind;
    doc.variables = m_document->variables;
    ReportPage copy = page;
    copy.objects.clear();
    for (int i : fields)
        copy.objects.append(page.objects[i]);
    doc.pages = {copy};
    QList<PreparedReport> parts;
    // A full render passes true and a render with fields left out passes false. The prepared
    // result, if any, becomes the only part to draw.
    if (auto prepared = m_preparer(doc, leaveOut.isEmpty())) {
        parts.append(std::move(*prepared));
    } else {
        // A field that cannot be prepared (a text that does not fit) leaves only its outline;
        // the others are drawn where they are.
        if (page.grid) {
            ReportPage lines = page;
            lines.objects.clear();
            doc.pages = {lines};
            if (auto grid = m_preparer(doc, false))
                parts.append(std::move(*grid));
        }
        // This makes one preparer call per field, so the fallback's cost grows with the number of
        // fields. A field that fails is simply missing from the parts.
        for (int i : fields)
            if (auto one = prepareOnly(page, {i}))
                parts.append(std::move(*one));
    }
    // This is a copy of the cached background. QImage is implicitly shared, so painting on the
    // copy leaves the cache untouched.
    QImage image = background(page);
    QPainter painter(&image);
    // Prepared pages are drawn for the image's fixed resolution, and the scale turns them into the
    // zoom. For example, on a 120-dpi screen at zoom 1, ppm is 4.72 and the image's resolution
    // gives 3.78, so the scale is 1.25.
    const double deviceDpmm = image.logicalDpiX() / MmPerInch;
    const double ppm = pixelsPerMm();
    painter.scale(ppm / deviceDpmm, ppm / deviceDpmm);
    ReportRenderOptions options;
    // The designer also shows the fields that are not printed.
    options.includeNonPrintable = true;
    for (const PreparedReport &part : parts)
        renderPreparedPage(painter, part, 0, options);
    return image;
}

// Renders the whole page again. If rendering fails, the last good image is kept, so the page does
// not go blank.
void DesignerCanvas::refresh()
{
    const ReportPage *page = currentPage();
    if (!page)
        return;
    updateScrollBars();
    QImage image = renderPage(*page, {});
    if (!image.isNull())
        m_image = std::move(image);
    viewport()->update();
}

// Out-of-range indices and repeats are dropped, and the first occurrence keeps its order. With no
// page the selection becomes empty.
void DesignerCanvas::setSelection(const QList<int> &selection)
{
    const ReportPage *page = currentPage();
    QList<int> valid;
    for (int i : selection)
        if (page && i >= 0 && i < page->objects.size() && !valid.contains(i))
            valid.append(i);
    // No signal is sent when nothing changed, so a listener that sets the selection back does not
    // cause a loop.
    if (valid == m_selection)
        return;
    m_selection = valid;
    viewport()->update();
    emit selectionChanged();
}

// These fields get a red frame in paintEvent, and the canvas's own toolTip is added to their
// tooltip text.
void DesignerCanvas::setOverflowing(const QSet<int> &objects)
{
    m_overflow = objects;
    viewport()->update();
}

// Grid cells cannot be moved or resized by hand; their rectangles follow the grid's columns and
// rows, as in the grid drag in mouseMoveEvent.
bool DesignerCanvas::movable(int index) const
{
    const ReportPage *page = currentPage();
    return page && index >= 0 && index < page->objects.size() && !page->objects[index].cell;
}

QList<int> DesignerCanvas::movableSelection() const
{
    QList<int> list;
    for (int i : m_selection)
        if (movable(i))
            list.append(i);
    return list;
}

int DesignerCanvas::objectAt(QPointF mm) const
{
    const ReportPage *page = currentPage();
    if (!page)
        return -1;
    // Three pixels converted to millimetres, for example 0.79 mm at 3.78 pixels per mm, so
    // zero-width lines can still be hit.
    const double slack = 3.0 / pixelsPerMm(); // lines and thin boxes can be hit
    // The search runs from the last object down, so the one drawn on top wins. Form pictures are
    // skipped, so a click on them reaches the desk and starts a rubber band.
    for (int i = int(page->objects.size()) - 1; i >= 0; --i) {
        const ReportObject &o = page->objects[i];
        if (isFormPicture(o))
            continue;
        if (o.rect.normalized().adjusted(-slack, -slack, slack, slack).contains(mm))
            return i;
    }
    return -1;
}

QRectF DesignerCanvas::handleRect(const QRectF &v, int handle) const
{
    // Handles are numbered clockwise from the top-left corner: 0 top-left, 1 top middle, 2
    // top-right, 3 right middle, 4 bottom-right, 5 bottom middle, 6 bottom-left and 7 left middle.
    // resizedRect and the cursor shapes rely on this order, and handle must be 0 to 7.
    const QPointF points[] = {v.topLeft(), QPointF(v.center().x(), v.top()), v.topRight(),
                              QPointF(v.right(), v.center().y()), v.bottomRight(), QPointF(v.center().x(), v.bottom()),
                              v.bottomLeft(), QPointF(v.left(), v.center().y())};
    const QPointF c = points[handle];
    return QRectF(c.x() - HandleSize / 2.0, c.y() - HandleSize / 2.0, HandleSize, HandleSize);
}

int DesignerCanvas::handleAt(QPointF view) const
{
    // Handles exist only when exactly one movable field is selected, which is the same condition
    // paintEvent uses to draw them.
    if (m_selection.size() != 1 || !movable(m_selection.first()))
        return -1;
    const QRectF r = currentPage()->objects[m_selection.first()].rect;
    const QRectF v(toView(r.topLeft()), toView(r.bottomRight()));
    for (int h = 0; h < 8; ++h)
        if (handleRect(v, h).adjusted(-2, -2, 2, 2).contains(view))
            return h;
    return -1;
}

// Returns the index of the column (Vertical) or row (Horizontal) whose far edge lies under mm,
// which is the size a drag would change. The grid's left and top borders are never returned.
int DesignerCanvas::gridLineAt(QPointF mm, Qt::Orientation orientation) const
{
    const ReportPage *page = currentPage();
    if (!page || !page->grid)
        return -1;
    const ReportGrid &g = *page->grid;
    double width = 0, height = 0;
    for (double c : g.columns)
        width += c;
    for (double r : g.rows)
        height += r;
    const double slack = 3.0 / pixelsPerMm();
    // The point must lie inside the grid's bounds plus the slack. For example, with left 10,
    // columns 20 and 30 and slack 0.8, x = 30.5 gives 0 and x = 60.3 gives 1.
    if (mm.x() < g.left - slack || mm.x() > g.left + width + slack || mm.y() < g.top - slack
        || mm.y() > g.top + height + slack)
        return -1;
    double at = orientation == Qt::Vertical ? g.left : g.top;
    const QList<double> &sizes = orientation == Qt::Vertical ? g.columns : g.rows;
    const double pos = orientation == Qt::Vertical ? mm.x() : mm.y();
    for (int i = 0; i < sizes.size(); ++i) {
        at += sizes[i];
        if (qAbs(pos - at) <= slack)
            return i;
    }
    return -1;
}

bool DesignerCanvas::freeMove(Qt::KeyboardModifiers modifiers) const
{
    // Ctrl, which desktops leave alone (Alt+drag moves the window under many of them); Alt
    // still works where it reaches the program.
    return modifiers & (Qt::ControlModifier | Qt::AltModifier);
}

// Finds the smallest shift, within the snap reach, that puts one of the given edges on another
// field's edge, or the given centre on another field's centre, along the given axis. Returns the
// shift and the target position. On a tie, the first field found is kept. The fields in m_inHand
// are skipped so a field does not snap to itself, which means m_inHand must be set before the
// call.
std::optional<std::pair<double, double>> DesignerCanvas::fieldSnap(const QList<double> &edges, std::optional<double> centre,
                                                                   Qt::Orientation axis) const
{
    const ReportPage *page = currentPage();
    if (!page)
        return std::nullopt;
    const double reach = SnapPixels / pixelsPerMm();
    std::optional<std::pair<double, double>> best;
    const auto consider = [&](double at, double target) {
        const double shift = target - at;
        if (qAbs(shift) <= reach && (!best || qAbs(shift) < qAbs(best->first)))
            best = std::make_pair(shift, target);
    };
    // Edges meet edges and centres meet centres.
    for (int i = 0; i < page->objects.size(); ++i) {
        const ReportObject &o = page->objects[i];
        if (m_inHand.contains(i) || isFormPicture(o))
            continue;
        const QRectF r = o.rect.normalized();
        // Horizontal compares x positions (left, right and centre x); Vertical compares top,
        // bottom and centre y.
        const bool across = axis == Qt::Horizontal;
        for (double at : edges) {
            consider(at, across ? r.left() : r.top());
            consider(at, across ? r.right() : r.bottom());
        }
        if (centre)
            consider(*centre, across ? r.center().x() : r.center().y());
    }
    return best;
}

QPointF DesignerCanvas::snappedDelta(QPointF delta, Qt::KeyboardModifiers modifiers)
{
    m_guideX.reset();
    m_guideY.reset();
    // With nothing in hand, the raw delta is returned and no guides are shown.
    if (m_before.isEmpty())
        return delta;
    const bool free = freeMove(modifiers);
    // Rounding is applied to the first held field's new top-left corner, not to the delta, so that
    // corner lands on the step. For example, x 12.3 with a delta of 4.46 and step 1 gives
    // round(16.76) − 12.3 = 4.7. The other fields move by the same delta and keep their offsets.
    const QPointF origin = m_before.first().rect.topLeft();
    // The grid snaps whole millimetres; otherwise tenths.
    const double step = m_snap && !free ? 1.0 : 0.1;
    QPointF result(roundTo(origin.x() + delta.x(), step) - origin.x(), roundTo(origin.y() + delta.y(), step) - origin.y());
    if (!free) {
        // An edge or the centre of the fields in hand that comes near another field's lines up
        // with it, before the grid.
        QRectF box;
        for (const ReportObject &o : m_before)
            box |= o.rect.normalized();
        box.translate(delta);
        if (const auto x = fieldSnap({box.left(), box.right()}, box.center().x(), Qt::Horizontal)) {
            result.setX(delta.x() + x->first);
            m_guideX = x->second;
        }
        if (const auto y = fieldSnap({box.top(), box.bottom()}, box.center().y(), Qt::Vertical)) {
            result.setY(delta.y() + y->first);
            m_guideY = y->second;
        }
    }
    // The result is cleaned so that positions added to it stay at two decimals.
    return QPointF(clean(result.x()), clean(result.y()));
}

QRectF DesignerCanvas::resizedRect(QPointF mm, Qt::KeyboardModifiers modifiers)
{
    m_guideX.reset();
    m_guideY.reset();
    // The rectangle from the press is the starting point on every move, so nothing builds up
    // across moves. The moving edge goes straight to the cursor.
    QRectF r = m_before.first().rect;
    const bool free = freeMove(modifiers);
    const double step = m_snap && !free ? 1.0 : 0.1;
    double x = roundTo(mm.x(), step);
    double y = roundTo(mm.y(), step);
    // The edges a handle moves snap to the other fields' edges and centres.
    const bool movesX = m_handle != 1 && m_handle != 5;
    const bool movesY = m_handle != 3 && m_handle != 7;
    // The snap is measured from the raw cursor position, not the rounded one, and a snap replaces
    // the rounding on its axis.
    if (!free && movesX)
        if (const auto s = fieldSnap({mm.x()}, std::nullopt, Qt::Horizontal)) {
            x = mm.x() + s->first;
            m_guideX = s->second;
        }
    if (!free && movesY)
        if (const auto s = fieldSnap({mm.y()}, std::nullopt, Qt::Vertical)) {
            y = mm.y() + s->first;
            m_guideY = s->second;
        }
    const bool line = m_before.first().type == ReportObject::Type::Line;
    // A line may shrink to zero along an axis, which makes it horizontal or vertical. Other fields
    // keep at least 0.5 mm, and the moving edge cannot pass the opposite one. For example,
    // dragging handle 3 to x 9 with the left edge at 10 gives a right edge of max(9, 10.5) = 10.5.
    const double minimum = line ? 0.0 : 0.5;
    switch (m_handle) {
    case 0: r.setTopLeft(QPointF(qMin(x, r.right() - minimum), qMin(y, r.bottom() - minimum))); break;
    case 1: r.setTop(qMin(y, r.bottom() - minimum)); break;
    case 2: r.setTopRight(QPointF(qMax(x, r.left() + minimum), qMin(y, r.bottom() - minimum))); break;
    case 3: r.setRight(qMax(x, r.left() + minimum)); break;
    case 4: r.setBottomRight(QPointF(qMax(x, r.left() + minimum), qMax(y, r.top() + minimum))); break;
    case 5: r.setBottom(qMax(y, r.top() + minimum)); break;
    case 6: r.setBottomLeft(QPointF(qMin(x, r.right() - minimum), qMax(y, r.top() + minimum))); break;
    case 7: r.setLeft(qMin(x, r.right() - minimum)); break;
    default: break;
    }
    return cleanRect(r);
}

// The view area that the held fields cover where they are now, plus a three-pixel strip for each
// guide. mouseMoveEvent combines it with the previous area, so the old position gets erased.
QRegion DesignerCanvas::interactionRegion() const
{
    QRegion region;
    const double ppm = pixelsPerMm();
    for (int k = 0; k < m_inHand.size() && k < m_before.size(); ++k) {
        QRectF r = m_before[k].rect.normalized();
        if (m_mode == Mode::Moving)
            r.translate(m_delta);
        else if (m_mode == Mode::Resizing)
            r = m_resized.normalized();
        // The padding adds the field's line width in pixels to Reach, so thick borders and handles
        // fall inside the area.
        const int reach = Reach + int(std::ceil(m_before[k].lineWidth * ppm));
        region += QRectF(toView(r.topLeft()), toView(r.bottomRight())).toAlignedRect().adjusted(-reach, -reach, reach, reach);
    }
    const QRect view = viewport()->rect();
    if (m_guideX)
        region += QRect(int(std::floor(toView(QPointF(*m_guideX, 0)).x())) - 1, 0, 3, view.height());
    if (m_guideY)
        region += QRect(0, int(std::floor(toView(QPointF(0, *m_guideY)).y())) - 1, view.width(), 3);
    return region;
}

void DesignerCanvas::setCursorMm(std::optional<QPointF> mm)
{
    // The old mark's strip is invalidated before the position changes and the new one after, so
    // the old mark is erased and the new one drawn. nullopt only erases.
    if (m_cursorMm) {
        m_top->updateAt(m_cursorMm->x());
        m_left->updateAt(m_cursorMm->y());
    }
    m_cursorMm = mm;
    if (m_cursorMm) {
        m_top->updateAt(m_cursorMm->x());
        m_left->updateAt(m_cursorMm->y());
    }
}

// Requires m_inHand to be set and a page to be present. The page is rendered once without the held
// fields into m_staticImage. If that render fails, the full image stands in for it.
void DesignerCanvas::startInteraction()
{
    const ReportPage *page = currentPage();
    m_staticImage = renderPage(*page, m_inHand);
    if (m_staticImage.isNull())
        m_staticImage = m_image;
    // The held fields are prepared once. A move only shifts them at paint time, while a resize
    // prepares them again on each mouse move.
    m_moving = prepareOnly(*page, m_inHand);
    // The whole viewport counts as changed, so the first move repaints everything from the static
    // image.
    m_lastInteraction = QRegion(viewport()->rect());
}

void DesignerCanvas::finishInteraction()
{
    // The mode is reset first, so the paint that follows draws from m_image again.
    const Mode mode = m_mode;
    m_mode = Mode::None;
    m_staticImage = QImage();
    m_moving.reset();
    m_guideX.reset();
    m_guideY.reset();
    // A signal is sent only when something changed: a nonzero move, a rectangle different from the
    // one at the press, or changed column or row sizes. Copies from before and after are sent, and
    // m_image is not rendered again here.
    if (mode == Mode::Moving && !m_delta.isNull()) {
        QList<ReportObject> after = m_before;
        for (ReportObject &o : after)
            o.rect = cleanRect(o.rect.translated(m_delta));
        emit objectsEdited(m_inHand, m_before, after);
    } else if (mode == Mode::Resizing && m_resized != m_before.first().rect) {
        QList<ReportObject> after = m_before;
        after.first().rect = m_resized;
        emit objectsEdited(m_inHand, m_before, after);
    } else if ((mode == Mode::GridColumn || mode == Mode::GridRow) && (m_gridWorking.grid->columns != m_gridBefore.grid->columns || m_gridWorking.grid->rows != m_gridBefore.grid->rows)) {
        emit gridEdited(m_gridBefore, m_gridWorking);
    }
    // The delta is cleared so that no later paint offsets anything.
    m_delta = QPointF();
    viewport()->update();
}

void DesignerCanvas::mousePressEvent(QMouseEvent *event)
{
    // Other buttons, or a page that is missing, are left to the scroll area.
    if (event->button() != Qt::LeftButton || !currentPage()) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPointF view = event->position();
    const QPointF mm = toPage(view);
    m_pressView = view.toPoint();
    m_pressMm = mm;
    // Shift or Ctrl toggles a field in the selection without starting a drag.
    const bool adding = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);

    // Handles are checked first, so a handle wins over any field lying under it.
    m_handle = handleAt(view);
    if (m_handle >= 0) {
        m_mode = Mode::Resizing;
        m_inHand = {m_selection.first()};
        // These are copies of the objects at the moment of the press, used as the "before" side of
        // the edit and as the basis of each resize step.
        m_before = {currentPage()->objects[m_inHand.first()]};
        m_resized = m_before.first().rect;
        startInteraction();
        return;
    }
    const int hit = objectAt(mm);
    // The lines of a grid are taken before the cells they bound; free objects come first.
    if (hit < 0 || currentPage()->objects[hit].cell) {
        for (Qt::Orientation o : {Qt::Vertical, Qt::Horizontal}) {
            const int line = gridLineAt(mm, o);
            if (line >= 0) {
                m_mode = o == Qt::Vertical ? Mode::GridColumn : Mode::GridRow;
                m_gridLine = line;
                // The whole page is copied. The working copy changes during the drag, and the
                // original is kept for the gridEdited signal.
                m_gridBefore = *currentPage();
                m_gridWorking = m_gridBefore;
                return;
            }
        }
    }
    if (hit < 0) {
        if (!adding)
            setSelection({});
        m_mode = Mode::Rubber;
        // The band is kept in view pixels and converted to millimetres on release.
        m_rubber = QRectF(view, view);
        return;
    }
    QList<int> selection = m_selection;
    if (adding) {
        if (selection.contains(hit))
            selection.removeAll(hit);
        else
            selection.append(hit);
        setSelection(selection);
        return;
    }
    // A plain click on a field that is already selected keeps a multiple selection, so the whole
    // group can be dragged.
    if (!selection.contains(hit))
        setSelection({hit});
    // Nothing moves until the mouse has travelled 3 pixels.
    m_mode = Mode::Pressing;
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF view = event->position();
    const QPointF mm = toPage(view);
    // The position shown is that of the pixel's centre, where the rulers draw their ticks.
    const QPointF shown = toPage(view.toPoint() + QPointF(0.5, 0.5));
    setCursorMm(shown);
    emit cursorMoved(shown);
    switch (m_mode) {
    // With no button held, only the cursor shape changes. Corner handles 0 and 4 and corner
    // handles 2 and 6 get the two diagonal shapes, handles 1 and 5 the vertical shape, and handles
    // 3 and 7 the horizontal shape. Grid lines get split cursors.
    case Mode::None: {
        Qt::CursorShape shape = Qt::ArrowCursor;
        const int h = handleAt(view);
        if (h >= 0)
            shape = (h == 0 || h == 4) ? Qt::SizeFDiagCursor : (h == 2 || h == 6) ? Qt::SizeBDiagCursor
                  : (h == 1 || h == 5) ? Qt::SizeVerCursor : Qt::SizeHorCursor;
        else if (const int hit = objectAt(mm); hit < 0 || currentPage()->objects[hit].cell) {
            if (gridLineAt(mm, Qt::Vertical) >= 0)
                shape = Qt::SplitHCursor;
            else if (gridLineAt(mm, Qt::Horizontal) >= 0)
                shape = Qt::SplitVCursor;
        }
        viewport()->setCursor(shape);
        return;
    }
    case Mode::Pressing:
        // Movement under 3 pixels, measured as a Manhattan length, counts as jitter of a click.
        if ((view.toPoint() - m_pressView).manhattanLength() < 3)
            return;
        // Only fields that are not cells are picked up. If every selected field is a cell, no drag
        // starts.
        m_inHand = movableSelection();
        if (m_inHand.isEmpty()) {
            m_mode = Mode::None;
            return;
        }
        m_before.clear();
        for (int i : m_inHand)
            m_before.append(currentPage()->objects[i]);
        m_mode = Mode::Moving;
        startInteraction();
        // The move that passes the threshold already places the fields.
        [[fallthrough]];
    case Mode::Moving:
    case Mode::Resizing: {
        if (m_mode == Mode::Moving) {
            // The delta is measured from the press point, not from the last move, so rounding does
            // not build up.
            m_delta = snappedDelta(mm - m_pressMm, event->modifiers());
        } else {
            m_resized = resizedRect(mm, event->modifiers());
            // A resized field may lay out its contents differently, so it is prepared again on a
            // copy of the page at its new rectangle.
            ReportPage page = *currentPage();
            page.objects[m_inHand.first()].rect = m_resized;
            m_moving = prepareOnly(page, m_inHand);
        }
        // Only what the fields in hand and the guides covered, and cover now, is drawn again.
        const QRegion now = interactionRegion();
        viewport()->update(m_lastInteraction | now);
        m_lastInteraction = now;
        return;
    }
    case Mode::Rubber:
        m_rubber.setBottomRight(view);
        break;
    case Mode::GridColumn:
    case Mode::GridRow: {
        ReportGrid &g = *m_gridWorking.grid;
        const ReportGrid &b = *m_gridBefore.grid;
        const bool column = m_mode == Mode::GridColumn;
        double start = column ? b.left : b.top;
        for (int i = 0; i < m_gridLine; ++i)
            start += column ? b.columns[i] : b.rows[i];
        const double step = m_snap && !freeMove(event->modifiers()) ? 1.0 : 0.1;
        const double size = qMax(1.0, clean(roundTo((column ? mm.x() : mm.y()) - start, step)));
        (column ? g.columns : g.rows)[m_gridLine] = size;
        for (ReportObject &o : m_gridWorking.objects)
            if (o.cell)
                o.rect = g.cellRect(*o.cell);
        m_image = renderPage(m_gridWorking, {});
        break;
    }
    }
    // Rubber bands and grid drags repaint the whole viewport.
    viewport()->update();
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_mode == Mode::Rubber) {
        m_mode = Mode::None;
        // The band is converted to page millimetres. Only fields that lie wholly inside it are
        // added, on top of the selection kept at the press, and form pictures are never picked.
        const QRectF band = QRectF(toPage(m_rubber.topLeft()), toPage(m_rubber.bottomRight())).normalized();
        QList<int> selection = m_selection;
        const ReportPage *page = currentPage();
        for (int i = 0; i < page->objects.size(); ++i)
            if (!isFormPicture(page->objects[i]) && band.contains(page->objects[i].rect.normalized())
                && !selection.contains(i))
                selection.append(i);
        setSelection(selection);
        viewport()->update();
        return;
    }
    // A click with no drag has already set the selection at the press.
    if (m_mode == Mode::Pressing) {
        m_mode = Mode::None;
        return;
    }
    if (m_mode != Mode::None)
        finishInteraction();
}

void DesignerCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    const ReportPage *page = currentPage();
    const QPointF mm = toPage(event->position());
    // Only empty space counts. objectAt also finds cells, so a double click on an existing cell
    // field does nothing.
    if (!page || !page->grid || objectAt(mm) >= 0)
        return;
    const ReportGrid &g = *page->grid;
    double x = g.left, y = g.top;
    int column = -1, row = -1;
    // The column and row are found by half-open ranges [start, start + size), so a point on a
    // shared line belongs to the next column or row.
    for (int c = 0; c < g.columns.size(); ++c) {
        if (mm.x() >= x && mm.x() < x + g.columns[c])
            column = c;
        x += g.columns[c];
    }
    for (int r = 0; r < g.rows.size(); ++r) {
        if (mm.y() >= y && mm.y() < y + g.rows[r])
            row = r;
        y += g.rows[r];
    }
    if (row >= 0 && column >= 0)
        emit emptyCellActivated(row, column);
}

void DesignerCanvas::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Only the sign of the vertical delta is read, so each event is one step. Since 1.25 × 0.8
        // = 1, zooming in and then out returns to the same zoom unless it was clamped.
        const double factor = event->angleDelta().y() > 0 ? 1.25 : 0.8;
        setZoomAt(m_zoom * factor, event->position());
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

bool DesignerCanvas::focusNextPrevChild(bool next)
{
    const ReportPage *page = currentPage();
    // Tab cycles through the fields only while the canvas has focus and nothing is being dragged.
    // Otherwise normal focus handling applies.
    if (!page || !hasFocus() || m_mode != Mode::None)
        return QAbstractScrollArea::focusNextPrevChild(next);
    QList<int> order;
    for (int i = 0; i < page->objects.size(); ++i)
        if (!isFormPicture(page->objects[i]))
            order.append(i);
    if (order.isEmpty())
        return QAbstractScrollArea::focusNextPrevChild(next);
    // In the order of the page, so a field hidden under another is reached too.
    const int count = int(order.size());
    const int at = m_selection.size() == 1 ? int(order.indexOf(m_selection.first())) : -1;
    // With no single field selected, cycling starts at the first or last field. Adding count − 1
    // instead of subtracting 1 keeps the modulo from going negative. For example, with the order
    // [0, 2, 3] and field 0 selected, going back gives (0 + 2) % 3 = 2, which is field 3.
    const int to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    setSelection({order[to]});
    ensureObjectVisible(order[to]);
    return true;
}

void DesignerCanvas::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        // Ctrl+Tab leaves the page for the panel, as Tab does elsewhere.
        QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    QPointF step;
    // Shift moves by 1 mm, otherwise by 0.1 mm, whether or not snapping is on.
    const double size = event->modifiers() & Qt::ShiftModifier ? 1.0 : 0.1;
    switch (event->key()) {
    case Qt::Key_Left: step = QPointF(-size, 0); break;
    case Qt::Key_Right: step = QPointF(size, 0); break;
    case Qt::Key_Up: step = QPointF(0, -size); break;
    case Qt::Key_Down: step = QPointF(0, size); break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const QList<int> indices = movableSelection();
    // Arrow keys do nothing during a drag or when no movable field is selected.
    if (indices.isEmpty() || m_mode != Mode::None)
        return;
    // Each key press sends one edit covering every movable selected field.
    QList<ReportObject> before, after;
    for (int i : indices) {
        before.append(currentPage()->objects[i]);
        after.append(before.last());
        after.last().rect = cleanRect(after.last().rect.translated(step));
    }
    emit objectsEdited(indices, before, after);
}

bool DesignerCanvas::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // The field under the cursor by the name the clerk knows it, and why it is red.
        auto *help = static_cast<QHelpEvent *>(event);
        const int hit = objectAt(toPage(help->pos()));
        QString text;
        if (hit >= 0 && m_namer)
            text = m_namer(currentPage()->objects[hit]);
        // The overflow explanation comes from the canvas's own toolTip property and is added on a
        // new line.
        if (hit >= 0 && m_overflow.contains(hit) && !toolTip().isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + toolTip();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        // The event is always taken, so the base class never shows the canvas's toolTip on its
        // own.
        return true;
    }
    // When the cursor leaves the viewport, the rulers' marks are removed.
    if (event->type() == QEvent::Leave)
        setCursorMm(std::nullopt);
    return QAbstractScrollArea::viewportEvent(event);
}

void DesignerCanvas::paintEvent(QPaintEvent *event)
{
    // The time this paint takes is kept in m_lastPaintMs, in milliseconds.
    QElapsedTimer timer;
    timer.start();
    QPainter p(viewport());
    const ReportPage *page = currentPage();
    if (!page) {
        p.fillRect(viewport()->rect(), QColor(0x90, 0x90, 0x90));
        return;
    }
    const QRect dirty = event->rect();
    const double ppm = pixelsPerMm();
    const QPointF origin = toView(QPointF(0, 0));
    const QRectF pageView(origin, QSizeF(page->width * ppm, page->height * ppm));
    // Only the desk around the page is filled; the page's picture covers the rest.
    const QRegion desk = event->region() - QRegion(pageView.toAlignedRect().adjusted(1, 1, -1, -1));
    for (const QRect &r : desk)
        p.fillRect(r, QColor(0x90, 0x90, 0x90));
    // A static image exists only for moves and resizes. Grid drags paint from m_image, which they
    // render again themselves.
    const bool inHand = (m_mode == Mode::Moving || m_mode == Mode::Resizing) && !m_staticImage.isNull();
    const QImage &image = inHand ? m_staticImage : m_image;
    // At the size it was drawn for, the picture is copied as it is; after a zoom, scaled until redrawn.
    if (image.size() == QSize(int(std::ceil(pageView.width())), int(std::ceil(pageView.height())))) {
        const QPoint at = origin.toPoint();
        const QRect part = dirty.intersected(QRect(at, image.size()));
        if (!part.isEmpty())
            p.drawImage(part.topLeft(), image, part.translated(-at));
    } else {
        p.drawImage(pageView, image);
    }
    // The held fields are drawn over the static image with the same scaling as renderPage, here
    // using the viewport's own resolution. A move shifts them by m_delta instead of preparing them
    // again.
    if (inHand && m_moving) {
        p.save();
        p.translate(origin);
        const double deviceDpmm = p.device()->logicalDpiX() / MmPerInch;
        p.scale(ppm / deviceDpmm, ppm / deviceDpmm);
        ReportRenderOptions options;
        options.includeNonPrintable = true;
        if (m_mode == Mode::Moving)
            options.offset = m_delta;
        renderPreparedPage(p, *m_moving, 0, options);
        p.restore();
    }

    if (m_gridVisible) {
        p.save();
        p.setClipRect(pageView);
        // Lines are drawn every millimetre at 4 pixels per mm or more, otherwise every 5 mm. Tens
        // are strongest and fives next. The lines start one step in, so none is drawn on the page
        // border.
        const int step = ppm >= 4 ? 1 : 5;
        for (int mm = step; mm < page->width; mm += step) {
            p.setPen(QColor(0, 120, 215, mm % 10 == 0 ? 90 : mm % 5 == 0 ? 55 : 28));
            p.drawLine(QPointF(origin.x() + mm * ppm, pageView.top()), QPointF(origin.x() + mm * ppm, pageView.bottom()));
        }
        for (int mm = step; mm < page->height; mm += step) {
            p.setPen(QColor(0, 120, 215, mm % 10 == 0 ? 90 : mm % 5 == 0 ? 55 : 28));
            p.drawLine(QPointF(pageView.left(), origin.y() + mm * ppm), QPointF(pageView.right(), origin.y() + mm * ppm));
        }
        p.restore();
    }

    // The boxes of the fields: dotted grey, the selection blue, a text that does not fit red.
    const QRectF reach = QRectF(dirty).adjusted(-Reach, -Reach, Reach, Reach);
    for (int i = 0; i < page->objects.size(); ++i) {
        const ReportObject &o = page->objects[i];
        if (isFormPicture(o))
            continue;
        QRectF r = o.rect.normalized();
        const bool held = inHand && m_inHand.contains(i);
        if (held && m_mode == Mode::Moving)
            r.translate(m_delta);
        else if (held && m_mode == Mode::Resizing)
            r = m_resized.normalized();
        const QRectF v(toView(r.topLeft()), toView(r.bottomRight()));
        if (!v.intersects(reach) && !reach.contains(v.topLeft()))
            continue;
        const bool selected = m_selection.contains(i);
        // The red frame lies one pixel outside the outline, so the normal outline stays visible
        // inside it.
        if (m_overflow.contains(i)) {
            p.setPen(QPen(QColor(0xd0, 0, 0), 2));
            p.drawRect(v.adjusted(-1, -1, 1, 1));
        }
        if (selected)
            p.setPen(QPen(QColor(0, 90, 200), 1));
        else
            p.setPen(QColor(0x60, 0x60, 0x60, 110));
        p.drawRect(v);
        // Handles are drawn under the same condition that handleAt requires, so every handle drawn
        // can be grabbed.
        if (selected && m_selection.size() == 1 && movable(i)) {
            p.setPen(QColor(0, 90, 200));
            for (int h = 0; h < 8; ++h)
                p.fillRect(handleRect(v, h), QColor(0, 90, 200)), p.drawRect(handleRect(v, h));
        }
    }
    // The line another field's edge or centre lends to the field in hand.
    if (inHand && (m_guideX || m_guideY)) {
        p.setPen(QPen(QColor(0xe0, 0x00, 0x8c), 1, Qt::DashLine));
        if (m_guideX) {
            // The guide spans the whole viewport at a pixel centre, which is the same three-pixel
            // strip that interactionRegion invalidates.
            const double x = std::floor(toView(QPointF(*m_guideX, 0)).x()) + 0.5;
            p.drawLine(QPointF(x, 0), QPointF(x, viewport()->height()));
        }
        if (m_guideY) {
            const double y = std::floor(toView(QPointF(0, *m_guideY)).y()) + 0.5;
            p.drawLine(QPointF(0, y), QPointF(viewport()->width(), y));
        }
    }
    if (m_mode == Mode::Rubber) {
        p.setPen(QPen(QColor(0, 90, 200), 1, Qt::DashLine));
        p.setBrush(QColor(0, 90, 200, 30));
        p.drawRect(m_rubber.normalized());
    }
    m_lastPaintMs = timer.nsecsElapsed() / 1e6;
}
