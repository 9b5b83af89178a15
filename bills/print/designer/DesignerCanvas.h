// The designer's page: the template drawn at true scale by the engine's own renderer (so what
// is seen is what prints), with rulers in millimetres that follow the page and the cursor, zoom
// (the point under the cursor stays put), an optional millimetre grid with snapping, snapping to
// the edges and centres of the other fields with a guide line, selection by click, rubber band
// and Tab, moving by mouse and arrow keys, resizing by handles, and the lines of a grid template
// dragged to new widths and heights. Edits are handed to the designer as signals; the designer
// records them on its undo stack.
#pragma once

#include "libs/report/PreparedReport.h"
#include "libs/report/ReportDocument.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QSet>
#include <functional>
#include <optional>

class DesignerRuler;

class DesignerCanvas : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // Prepares a one-page document for the screen; `wholePage` when it is the page as designed
    // (not the objects in hand alone), whose failure the designer reports.
    using Preparer = std::function<std::optional<PreparedReport>(const ReportDocument &, bool wholePage)>;

    explicit DesignerCanvas(QWidget *parent = nullptr);

    // The document the designer holds (not owned) and the page shown.
    void setDocument(const ReportDocument *document, int page);
    void setPreparer(Preparer preparer) { m_preparer = std::move(preparer); }
    // How a field is named to the clerk (its tooltip on the page).
    void setFieldNamer(ReportFieldNamer namer) { m_namer = std::move(namer); }
    int page() const { return m_page; }

    // Draws the page afresh after the document changed.
    void refresh();

    const QList<int> &selection() const { return m_selection; }
    void setSelection(const QList<int> &selection);
    void setOverflowing(const QSet<int> &objects);
    bool isOverflowing(int index) const { return m_overflow.contains(index); }

    // Zoom: 1.0 is the paper's real size.
    enum class Fit { None, Width, Page };
    void setZoom(double zoom);
    // Zooms keeping the page's point under `view` (a point of the viewport) where it is.
    void setZoomAt(double zoom, QPointF view);
    void setFit(Fit fit);
    double zoom() const { return m_zoom; }
    Fit fit() const { return m_fit; }
    void setGridVisible(bool visible);
    void setSnap(bool snap) { m_snap = snap; }
    bool snap() const { return m_snap; }

    // Pixels per millimetre on the screen at the current zoom.
    double pixelsPerMm() const;
    // Where a point of the page (mm) is in the viewport, and back.
    QPointF toView(QPointF mm) const;
    QPointF toPage(QPointF view) const;
    // The topmost object under a point of the page, skipping the form's picture; -1 for none.
    int objectAt(QPointF mm) const;
    // Scrolls so that an object of the page is in view.
    void ensureObjectVisible(int index);

    // The guide lines shown while a field snaps to another (mm; empty when none).
    std::optional<double> guideX() const { return m_guideX; }
    std::optional<double> guideY() const { return m_guideY; }

    // Time of the last paint of the page, in milliseconds (for the benchmark).
    double lastPaintMs() const { return m_lastPaintMs; }

signals:
    void selectionChanged();
    // A move or resize made with the mouse or the keys.
    void objectsEdited(const QList<int> &indices, const QList<ReportObject> &before, const QList<ReportObject> &after);
    // Grid lines dragged to new widths or heights.
    void gridEdited(const ReportPage &before, const ReportPage &after);
    // A double click on an empty cell of a grid template.
    void emptyCellActivated(int row, int column);
    // Where the cursor is on the page (mm, at the centre of the pixel under it).
    void cursorMoved(QPointF mm);
    void zoomChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    // Tab and Shift+Tab move the selection through the fields; Ctrl+Tab leaves the page.
    bool focusNextPrevChild(bool next) override;

private:
    friend class DesignerRuler;
    enum class Mode { None, Pressing, Moving, Resizing, Rubber, GridColumn, GridRow };

    const ReportPage *currentPage() const;
    bool movable(int index) const;
    QList<int> movableSelection() const;
    void updateScrollBars();
    void applyFit();
    // The page's form pictures at the current zoom: drawn once, kept until the zoom or the
    // pictures change, and laid under every drawing of the fields.
    const QImage &background(const ReportPage &page) const;
    QImage renderPage(const ReportPage &page, const QList<int> &leaveOut) const;
    std::optional<PreparedReport> prepareOnly(const ReportPage &page, const QList<int> &objects) const;
    int handleAt(QPointF view) const;
    QRectF handleRect(const QRectF &objectView, int handle) const;
    void startInteraction();
    void finishInteraction();
    QRectF resizedRect(QPointF mm, Qt::KeyboardModifiers modifiers);
    QPointF snappedDelta(QPointF delta, Qt::KeyboardModifiers modifiers);
    // The nearest edge of another field within reach of `edges`, or centre within reach of
    // `centre` (mm, along one axis): how far to shift, and where the guide goes.
    std::optional<std::pair<double, double>> fieldSnap(const QList<double> &edges, std::optional<double> centre,
                                                       Qt::Orientation axis) const;
    int gridLineAt(QPointF mm, Qt::Orientation orientation) const;
    bool freeMove(Qt::KeyboardModifiers modifiers) const;
    // What the objects in hand and the guides cover in the viewport, for drawing only that.
    QRegion interactionRegion() const;
    void setCursorMm(std::optional<QPointF> mm);

    const ReportDocument *m_document = nullptr;
    int m_page = 0;
    Preparer m_preparer;
    ReportFieldNamer m_namer;
    QList<int> m_selection;
    QSet<int> m_overflow;
    double m_zoom = 1.0;
    Fit m_fit = Fit::Width;
    bool m_gridVisible = false;
    bool m_snap = false;

    QImage m_image;            // the whole page at the current zoom
    QImage m_staticImage;      // during a move or resize: the page without the objects in hand
    std::optional<PreparedReport> m_moving; // the objects in hand, alone on their page
    mutable QImage m_background;
    mutable QList<qint64> m_backgroundKey;

    Mode m_mode = Mode::None;
    QPoint m_pressView;
    QPointF m_pressMm;
    QPointF m_delta;           // mm, while moving
    int m_handle = -1;
    QList<int> m_inHand;
    QList<ReportObject> m_before;
    QRectF m_resized;          // mm, while resizing
    QRectF m_rubber;           // view, while selecting with the rubber band
    int m_gridLine = -1;
    ReportPage m_gridBefore;
    ReportPage m_gridWorking;
    std::optional<double> m_guideX, m_guideY;
    QRegion m_lastInteraction; // what the last frame of a drag drew
    std::optional<QPointF> m_cursorMm;
    double m_lastPaintMs = 0;

    DesignerRuler *m_top;
    DesignerRuler *m_left;
};
