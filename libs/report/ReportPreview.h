// The preview control: shows the pages of a prepared report as the paper gets them, with the
// form's background picture behind, zoom and page navigation. The preview window wraps it with
// its tool bar; printing, opening and saving prepared-report files go through it.
//
// Use: setReport(engine.prepare(...)) or loadFile(); then the tool bar calls setZoomPercent(),
// setZoomMode(), setPage()/firstPage()/previousPage()/nextPage()/lastPage(), print(engine),
// saveFile(). Page numbers are 1-based; pageChanged() tells the tool bar what to enable.
// Keys while it has the focus: PgUp/PgDn and Home/End turn pages, + and - zoom.
#pragma once

#include "PreparedReport.h"

#include <QScrollArea>

class ReportEngine;
class ReportPreviewPage;

class ReportPreview : public QScrollArea
{
    Q_OBJECT
public:
    enum class ZoomMode { Percent, WholePage, PageWidth };

    explicit ReportPreview(QWidget *parent = nullptr);
    ~ReportPreview() override;

    // Shows a prepared report from its first page (an empty report clears the preview).
    void setReport(PreparedReport report);
    void clear();
    bool hasReport() const { return !m_report.pages.isEmpty(); }
    const PreparedReport &report() const { return m_report; }

    int pageCount() const { return int(m_report.pages.size()); }
    int currentPage() const { return m_page; } // 1-based; 0 without a report
    void setPage(int page);                   // clamped to 1..pageCount()
    void firstPage() { setPage(1); }
    void previousPage() { setPage(m_page - 1); }
    void nextPage() { setPage(m_page + 1); }
    void lastPage() { setPage(pageCount()); }

    // 100 percent is the paper's real size on the screen.
    void setZoomPercent(double percent);     // 10 to 800
    void setZoomMode(ZoomMode mode);         // whole page or page width follow the window's size
    ZoomMode zoomMode() const { return m_mode; }
    double zoomPercent() const { return m_zoom * 100.0; }

    // The picture of the form behind the fields (shown by default; never printed).
    void setShowNonPrintable(bool show);
    bool showNonPrintable() const { return m_showNonPrintable; }

    // Prepared-report files (".rmp"). loadFile replaces the report shown only when the file is
    // good; saveFile writes the report shown under `path` with its suffix made ".rmp".
    bool loadFile(const QString &path, QString *error);
    bool saveFile(const QString &path, QString *error) const;
    static QString withPreparedSuffix(const QString &path);

    // Prints the report shown with the engine's printer and offsets.
    bool print(ReportEngine &engine, QString *error) const;

signals:
    void pageChanged(int page, int pageCount);
    void zoomChanged(double percent);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateZoom();

    PreparedReport m_report;
    ReportPreviewPage *m_pageWidget;
    int m_page = 0;
    double m_zoom = 1.0;
    ZoomMode m_mode = ZoomMode::Percent;
    bool m_showNonPrintable = true;

    friend class ReportPreviewPage;
};
