/*
 * Shows one prepared page at a time inside a scroll area: ReportPreview holds the report, the
 * current page, the zoom and the zoom mode, and the inner ReportPreviewPage, a friend class, reads
 * them to size and paint the sheet. Every change of report, page, mode or window size goes through
 * updateZoom. It refits the zoom when the mode follows the window, resizes the inner widget to the
 * paper plus its border, and repaints. The drawing itself is done by renderPreparedPage, the
 * routine PDF output also uses, on a painter scaled by the zoom.
 */
#include "ReportPreview.h"

#include "ReportEngine.h"
#include "ReportRenderer.h"
#include "ReportUnits.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {
constexpr int Margin = 12;           // grey border around the paper, pixels
// Zoom factor bounds of 10 to 800 percent; setZoomPercent and the fitted modes both clamp to them.
constexpr double MinZoom = 0.1;
constexpr double MaxZoom = 8.0;
} // namespace

class ReportPreviewPage : public QWidget
{
public:
    explicit ReportPreviewPage(ReportPreview *preview) : QWidget(preview), m_preview(preview)
    {
        // The paint event fills every pixel with the dark background first, so Qt does not need to
        // clear the widget before painting.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Paper size in pixels at the current zoom.
    QSize paperPixels() const
    {
        const PreparedReport &r = m_preview->m_report;
        // Page 0 means there is no report, and the empty size makes updateZoom shrink the widget
        // to just its border.
        if (m_preview->m_page < 1)
            return {};
        const QSizeF mm = r.pages[m_preview->m_page - 1].size;
        // Millimetres become pixels through the zoom and the screen's dots per inch, with the
        // horizontal and vertical resolutions taken separately.
        const double f = m_preview->m_zoom * logicalDpiX() / ReportUnits::MmPerInch;
        return QSize(qRound(mm.width() * f), qRound(mm.height() * m_preview->m_zoom * logicalDpiY() / ReportUnits::MmPerInch));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        if (m_preview->m_page < 1)
            return;
        const QSize paper = paperPixels();
        const QRect sheet(Margin, Margin, paper.width(), paper.height());
        // A translucent copy moved 3 pixels down and right gives the sheet a shadow, which fits
        // inside the 4 extra pixels updateZoom adds to the widget.
        painter.fillRect(sheet.translated(3, 3), QColor(0, 0, 0, 90));
        painter.fillRect(sheet, Qt::white);
        painter.save();
        // Clipping keeps items that lie beyond the paper's edge off the grey border.
        painter.setClipRect(sheet);
        // The renderer treats (0, 0) as the paper's corner and converts millimetres with this
        // widget's dpi, so translating to the margin and scaling by the zoom gives the size
        // paperPixels computed.
        painter.translate(Margin, Margin);
        painter.scale(m_preview->m_zoom, m_preview->m_zoom);
        ReportRenderOptions options;
        options.includeNonPrintable = m_preview->m_showNonPrintable;
        renderPreparedPage(painter, m_preview->m_report, m_preview->m_page - 1, options);
        painter.restore();
    }

private:
    ReportPreview *m_preview;
};

ReportPreview::ReportPreview(QWidget *parent) : QScrollArea(parent), m_pageWidget(new ReportPreviewPage(this))
{
    setWidget(m_pageWidget);
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    setFocusPolicy(Qt::StrongFocus);
    // Before any report arrives, this sizes the inner widget to the border alone.
    updateZoom();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setReport(PreparedReport report)
{
    m_report = std::move(report);
    // An empty report leaves page 0, which every paint and size routine treats as nothing to show.
    m_page = m_report.pages.isEmpty() ? 0 : 1;
    updateZoom();
    // Emitted even when the page number stays the same, so the tool bar learns the new report's
    // page count.
    emit pageChanged(m_page, pageCount());
}

void ReportPreview::clear()
{
    setReport(PreparedReport());
}

void ReportPreview::setPage(int page)
{
    if (m_report.pages.isEmpty())
        return;
    // previousPage on page 1 asks for page 0, which clamps back to 1; the equality test then
    // returns without a signal.
    page = std::clamp(page, 1, pageCount());
    if (page == m_page)
        return;
    m_page = page;
    updateZoom(); // pages may differ in size
    verticalScrollBar()->setValue(0);
    emit pageChanged(m_page, pageCount());
}

void ReportPreview::setZoomPercent(double percent)
{
    m_mode = ZoomMode::Percent;
    m_zoom = std::clamp(percent / 100.0, MinZoom, MaxZoom);
    updateZoom();
}

void ReportPreview::setZoomMode(ZoomMode mode)
{
    m_mode = mode;
    updateZoom();
}

void ReportPreview::setShowNonPrintable(bool show)
{
    m_showNonPrintable = show;
    m_pageWidget->update();
}

void ReportPreview::updateZoom()
{
    const double before = m_zoom;
    if (m_page >= 1 && m_mode != ZoomMode::Percent) {
        const QSizeF mm = m_report.pages[m_page - 1].size;
        const double pxPerMmX = m_pageWidget->logicalDpiX() / ReportUnits::MmPerInch;
        const double pxPerMmY = m_pageWidget->logicalDpiY() / ReportUnits::MmPerInch;
        const QSize room = maximumViewportSize() - QSize(2 * Margin + 4, 2 * Margin + 4);
        const double byWidth = room.width() / (mm.width() * pxPerMmX);
        const double byHeight = room.height() / (mm.height() * pxPerMmY);
        // WholePage takes the smaller ratio so that both sides fit, while PageWidth fits only the
        // width and leaves vertical scrolling. For example, with 800 pixels of room and a 210 mm
        // page at 96 dpi (about 794 pixels), the zoom is about 1.01.
        m_zoom = std::clamp(m_mode == ZoomMode::PageWidth ? byWidth : std::min(byWidth, byHeight), MinZoom, MaxZoom);
    }
    const QSize paper = m_page >= 1 ? m_pageWidget->paperPixels() : QSize();
    m_pageWidget->resize(paper.width() + 2 * Margin + 4, paper.height() + 2 * Margin + 4);
    m_pageWidget->update();
    // zoomChanged is emitted only when the zoom computed here differs from the zoom on entry.
    if (!qFuzzyCompare(before, m_zoom))
        emit zoomChanged(zoomPercent());
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // A percent zoom stays fixed on resize, and only the fitted modes refit.
    if (m_mode != ZoomMode::Percent)
        updateZoom();
}

void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        nextPage();
        return;
    case Qt::Key_PageUp:
        previousPage();
        return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) {
            firstPage();
            return;
        }
        // Home and End without Ctrl fall through to the scroll area, which scrolls the page.
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            lastPage();
            return;
        }
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        // Each press multiplies or divides the zoom by 1.25 and switches to percent mode, so 100
        // becomes 125 and then 156.25.
        setZoomPercent(zoomPercent() * 1.25);
        return;
    case Qt::Key_Minus:
        setZoomPercent(zoomPercent() / 1.25);
        return;
    default:
        break;
    }
    QScrollArea::keyPressEvent(event);
}

bool ReportPreview::loadFile(const QString &path, QString *error)
{
    auto loaded = PreparedReport::loadFromFile(path, error);
    // On failure the report already shown stays untouched.
    if (!loaded)
        return false;
    setReport(std::move(*loaded));
    return true;
}

QString ReportPreview::withPreparedSuffix(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = u'.' + ReportEngine::preparedReportFileSuffix();
    if (info.suffix().isEmpty())
        return path + suffix;
    // Only the last suffix is replaced: "a.v2.pdf" keeps "a.v2" and gets the prepared suffix,
    // while "a" simply has it appended.
    return path.left(path.size() - info.suffix().size() - 1) + suffix;
}

bool ReportPreview::saveFile(const QString &path, QString *error) const
{
    // The file always goes under the prepared suffix, whatever suffix the caller typed.
    return m_report.saveToFile(withPreparedSuffix(path), error);
}

bool ReportPreview::print(ReportEngine &engine, QString *error) const
{
    return engine.printPrepared(m_report, error);
}
