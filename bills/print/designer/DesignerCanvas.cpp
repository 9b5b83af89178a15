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

constexpr int RulerSize = 22;   // pixels
constexpr int PageMargin = 16;  // pixels around the page
constexpr int HandleSize = 7;   // pixels
constexpr double MmPerInch = 25.4;
constexpr double MinZoom = 0.5;
constexpr double MaxZoom = 4.0;

double roundTo(double value, double step)
{
    return std::round(value / step) * step;
}

// Positions keep two decimals of a millimetre, so that 16.8 + 0.1 stays 16.9 in the file.
double clean(double value)
{
    return std::round(value * 100.0) / 100.0;
}

QRectF cleanRect(const QRectF &r)
{
    return QRectF(clean(r.x()), clean(r.y()), clean(r.width()), clean(r.height()));
}

} // namespace

// A ruler along the top or the left of the page, in millimetres.
class DesignerRuler : public QWidget
{
public:
    DesignerRuler(DesignerCanvas *canvas, Qt::Orientation orientation)
        : QWidget(canvas), m_canvas(canvas), m_orientation(orientation)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xf0, 0xf0, 0xf0));
        p.setPen(QColor(0x80, 0x80, 0x80));
        const ReportPage *page = m_canvas->currentPage();
        if (!page)
            return;
        const double ppm = m_canvas->pixelsPerMm();
        const bool horizontal = m_orientation == Qt::Horizontal;
        const double length = horizontal ? page->width : page->height;
        const QPointF origin = m_canvas->toView(QPointF(0, 0));
        const double start = horizontal ? origin.x() + RulerSize : origin.y() + RulerSize;
        QFont f = font();
        f.setPixelSize(9);
        p.setFont(f);
        const int step = ppm >= 6 ? 1 : 2;
        for (int mm = 0; mm <= int(length); mm += step) {
            const double at = start + mm * ppm;
            const int tick = mm % 10 == 0 ? RulerSize - 2 : mm % 5 == 0 ? RulerSize / 2 : RulerSize / 4;
            if (horizontal)
                p.drawLine(QPointF(at, RulerSize), QPointF(at, RulerSize - tick));
            else
                p.drawLine(QPointF(RulerSize, at), QPointF(RulerSize - tick, at));
            if (mm % 10 == 0 && (mm % 20 == 0 || ppm >= 3)) {
                if (horizontal)
                    p.drawText(QPointF(at + 2, 10), QString::number(mm));
                else
                    p.drawText(QPointF(1, at + 10), QString::number(mm));
            }
        }
    }

private:
    DesignerCanvas *m_canvas;
    Qt::Orientation m_orientation;
};

DesignerCanvas::DesignerCanvas(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("DesignerCanvas"));
    setViewportMargins(RulerSize, RulerSize, 0, 0);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    m_top = new DesignerRuler(this, Qt::Horizontal);
    m_left = new DesignerRuler(this, Qt::Vertical);
}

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
    if (!m_document || m_page < 0 || m_page >= m_document->pages.size())
        return nullptr;
    return &m_document->pages[m_page];
}

double DesignerCanvas::pixelsPerMm() const
{
    return m_zoom * viewport()->logicalDpiX() / MmPerInch;
}

QPointF DesignerCanvas::toView(QPointF mm) const
{
    const double ppm = pixelsPerMm();
    return QPointF(PageMargin - horizontalScrollBar()->value() + mm.x() * ppm,
                   PageMargin - verticalScrollBar()->value() + mm.y() * ppm);
}

QPointF DesignerCanvas::toPage(QPointF view) const
{
    const double ppm = pixelsPerMm();
    return QPointF((view.x() - PageMargin + horizontalScrollBar()->value()) / ppm,
                   (view.y() - PageMargin + verticalScrollBar()->value()) / ppm);
}

void DesignerCanvas::setZoom(double zoom)
{
    m_fit = Fit::None;
    m_zoom = qBound(MinZoom, zoom, MaxZoom);
    updateScrollBars();
    refresh();
}

void DesignerCanvas::setFit(Fit fit)
{
    m_fit = fit;
    applyFit();
    refresh();
}

void DesignerCanvas::applyFit()
{
    const ReportPage *page = currentPage();
    if (page && m_fit != Fit::None) {
        const double dpmm = viewport()->logicalDpiX() / MmPerInch;
        const double byWidth = (viewport()->width() - 2 * PageMargin) / (page->width * dpmm);
        const double byHeight = (viewport()->height() - 2 * PageMargin) / (page->height * dpmm);
        const double fitted = m_fit == Fit::Width ? byWidth : qMin(byWidth, byHeight);
        m_zoom = qBound(MinZoom, fitted, MaxZoom);
    }
    updateScrollBars();
}

void DesignerCanvas::setGridVisible(bool visible)
{
    m_gridVisible = visible;
    viewport()->update();
}

void DesignerCanvas::updateScrollBars()
{
    const ReportPage *page = currentPage();
    if (!page)
        return;
    const double ppm = pixelsPerMm();
    const int width = int(std::ceil(page->width * ppm)) + 2 * PageMargin;
    const int height = int(std::ceil(page->height * ppm)) + 2 * PageMargin;
    horizontalScrollBar()->setRange(0, qMax(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, qMax(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    m_top->update();
    m_left->update();
}

void DesignerCanvas::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const QRect r = contentsRect();
    m_top->setGeometry(r.left() + RulerSize, r.top(), r.width() - RulerSize, RulerSize);
    m_left->setGeometry(r.left(), r.top() + RulerSize, RulerSize, r.height() - RulerSize);
    const double before = m_zoom;
    applyFit();
    if (before != m_zoom)
        refresh();
}

void DesignerCanvas::scrollContentsBy(int, int)
{
    viewport()->update();
    m_top->update();
    m_left->update();
}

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
    return m_preparer(doc);
}

QImage DesignerCanvas::renderPage(const ReportPage &page, const QList<int> &leaveOut) const
{
    if (!m_preparer || !m_document)
        return {};
    ReportDocument doc;
    doc.kind = m_document->kind;
    doc.variables = m_document->variables;
    ReportPage copy = page;
    QList<int> out = leaveOut;
    std::sort(out.begin(), out.end(), std::greater<int>());
    for (int i : out)
        if (i >= 0 && i < copy.objects.size())
            copy.objects.removeAt(i);
    doc.pages = {copy};
    const auto prepared = m_preparer(doc);
    if (!prepared)
        return {};
    const double ppm = pixelsPerMm();
    QImage image(qMax(1, int(std::ceil(page.width * ppm))), qMax(1, int(std::ceil(page.height * ppm))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    QPainter painter(&image);
    const double deviceDpmm = image.logicalDpiX() / MmPerInch;
    painter.scale(ppm / deviceDpmm, ppm / deviceDpmm);
    ReportRenderOptions options;
    options.includeNonPrintable = true;
    renderPreparedPage(painter, *prepared, 0, options);
    return image;
}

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

void DesignerCanvas::setSelection(const QList<int> &selection)
{
    const ReportPage *page = currentPage();
    QList<int> valid;
    for (int i : selection)
        if (page && i >= 0 && i < page->objects.size() && !valid.contains(i))
            valid.append(i);
    if (valid == m_selection)
        return;
    m_selection = valid;
    viewport()->update();
    emit selectionChanged();
}

void DesignerCanvas::setOverflowing(const QSet<int> &objects)
{
    m_overflow = objects;
    viewport()->update();
}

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
    const double slack = 3.0 / pixelsPerMm(); // lines and thin boxes can be hit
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
    const QPointF points[] = {v.topLeft(), QPointF(v.center().x(), v.top()), v.topRight(),
                              QPointF(v.right(), v.center().y()), v.bottomRight(), QPointF(v.center().x(), v.bottom()),
                              v.bottomLeft(), QPointF(v.left(), v.center().y())};
    const QPointF c = points[handle];
    return QRectF(c.x() - HandleSize / 2.0, c.y() - HandleSize / 2.0, HandleSize, HandleSize);
}

int DesignerCanvas::handleAt(QPointF view) const
{
    if (m_selection.size() != 1 || !movable(m_selection.first()))
        return -1;
    const QRectF r = currentPage()->objects[m_selection.first()].rect;
    const QRectF v(toView(r.topLeft()), toView(r.bottomRight()));
    for (int h = 0; h < 8; ++h)
        if (handleRect(v, h).adjusted(-2, -2, 2, 2).contains(view))
            return h;
    return -1;
}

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

QPointF DesignerCanvas::snappedDelta(QPointF delta, Qt::KeyboardModifiers modifiers) const
{
    if (m_before.isEmpty())
        return delta;
    const QPointF origin = m_before.first().rect.topLeft();
    // The grid snaps whole millimetres; Alt moves freely in tenths.
    const double step = m_snap && !(modifiers & Qt::AltModifier) ? 1.0 : 0.1;
    const QPointF target(roundTo(origin.x() + delta.x(), step), roundTo(origin.y() + delta.y(), step));
    return QPointF(clean(target.x() - origin.x()), clean(target.y() - origin.y()));
}

QRectF DesignerCanvas::resizedRect(QPointF mm, Qt::KeyboardModifiers modifiers) const
{
    QRectF r = m_before.first().rect;
    const double step = m_snap && !(modifiers & Qt::AltModifier) ? 1.0 : 0.1;
    const double x = roundTo(mm.x(), step);
    const double y = roundTo(mm.y(), step);
    const bool line = m_before.first().type == ReportObject::Type::Line;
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

void DesignerCanvas::startInteraction()
{
    const ReportPage *page = currentPage();
    m_staticImage = renderPage(*page, m_inHand);
    if (m_staticImage.isNull())
        m_staticImage = m_image;
    m_moving = prepareOnly(*page, m_inHand);
}

void DesignerCanvas::finishInteraction()
{
    const Mode mode = m_mode;
    m_mode = Mode::None;
    m_staticImage = QImage();
    m_moving.reset();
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
    m_delta = QPointF();
    viewport()->update();
}

void DesignerCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !currentPage()) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPointF view = event->position();
    const QPointF mm = toPage(view);
    m_pressView = view.toPoint();
    m_pressMm = mm;
    const bool adding = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);

    m_handle = handleAt(view);
    if (m_handle >= 0) {
        m_mode = Mode::Resizing;
        m_inHand = {m_selection.first()};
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
    if (!selection.contains(hit))
        setSelection({hit});
    m_mode = Mode::Pressing;
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF view = event->position();
    const QPointF mm = toPage(view);
    emit cursorMoved(mm);
    switch (m_mode) {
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
        if ((view.toPoint() - m_pressView).manhattanLength() < 3)
            return;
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
        [[fallthrough]];
    case Mode::Moving:
        m_delta = snappedDelta(mm - m_pressMm, event->modifiers());
        break;
    case Mode::Resizing: {
        m_resized = resizedRect(mm, event->modifiers());
        ReportPage page = *currentPage();
        page.objects[m_inHand.first()].rect = m_resized;
        m_moving = prepareOnly(page, m_inHand);
        break;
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
        const double step = m_snap && !(event->modifiers() & Qt::AltModifier) ? 1.0 : 0.1;
        const double size = qMax(1.0, clean(roundTo((column ? mm.x() : mm.y()) - start, step)));
        (column ? g.columns : g.rows)[m_gridLine] = size;
        for (ReportObject &o : m_gridWorking.objects)
            if (o.cell)
                o.rect = g.cellRect(*o.cell);
        m_image = renderPage(m_gridWorking, {});
        break;
    }
    }
    viewport()->update();
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_mode == Mode::Rubber) {
        m_mode = Mode::None;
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
    if (!page || !page->grid || objectAt(mm) >= 0)
        return;
    const ReportGrid &g = *page->grid;
    double x = g.left, y = g.top;
    int column = -1, row = -1;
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
        const double factor = event->angleDelta().y() > 0 ? 1.25 : 0.8;
        setZoom(m_zoom * factor);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void DesignerCanvas::keyPressEvent(QKeyEvent *event)
{
    QPointF step;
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
    if (indices.isEmpty() || m_mode != Mode::None)
        return;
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
        auto *help = static_cast<QHelpEvent *>(event);
        const int hit = objectAt(toPage(help->pos()));
        if (hit >= 0 && m_overflow.contains(hit))
            QToolTip::showText(help->globalPos(), toolTip().isEmpty() ? QString() : toolTip(), viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void DesignerCanvas::paintEvent(QPaintEvent *)
{
    QElapsedTimer timer;
    timer.start();
    QPainter p(viewport());
    const ReportPage *page = currentPage();
    if (!page) {
        p.fillRect(viewport()->rect(), QColor(0x90, 0x90, 0x90));
        return;
    }
    const double ppm = pixelsPerMm();
    const QPointF origin = toView(QPointF(0, 0));
    const QRectF pageView(origin, QSizeF(page->width * ppm, page->height * ppm));
    // Only the desk around the page is filled; the page's picture covers the rest.
    const QRegion desk = QRegion(viewport()->rect()) - QRegion(pageView.toAlignedRect().adjusted(1, 1, -1, -1));
    for (const QRect &r : desk)
        p.fillRect(r, QColor(0x90, 0x90, 0x90));
    const bool inHand = (m_mode == Mode::Moving || m_mode == Mode::Resizing) && !m_staticImage.isNull();
    const QImage &image = inHand ? m_staticImage : m_image;
    // At the size it was drawn for, the picture is copied as it is; after a zoom, scaled until redrawn.
    if (image.size() == QSize(int(std::ceil(pageView.width())), int(std::ceil(pageView.height()))))
        p.drawImage(origin.toPoint(), image);
    else
        p.drawImage(pageView, image);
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
        const bool selected = m_selection.contains(i);
        if (m_overflow.contains(i)) {
            p.setPen(QPen(QColor(0xd0, 0, 0), 2));
            p.drawRect(v.adjusted(-1, -1, 1, 1));
        }
        if (selected)
            p.setPen(QPen(QColor(0, 90, 200), 1));
        else
            p.setPen(QColor(0x60, 0x60, 0x60, 110));
        p.drawRect(v);
        if (selected && m_selection.size() == 1 && movable(i)) {
            p.setPen(QColor(0, 90, 200));
            for (int h = 0; h < 8; ++h)
                p.fillRect(handleRect(v, h), QColor(0, 90, 200)), p.drawRect(handleRect(v, h));
        }
    }
    if (m_mode == Mode::Rubber) {
        p.setPen(QPen(QColor(0, 90, 200), 1, Qt::DashLine));
        p.setBrush(QColor(0, 90, 200, 30));
        p.drawRect(m_rubber.normalized());
    }
    m_lastPaintMs = timer.nsecsElapsed() / 1e6;
}
