/*
 * Shows a prepared report in a maximised window and drives the preview control from a tool bar of
 * zoom, page, file, print and exit buttons. ShowReport keeps the engine, prepares its report into
 * RMPreview1 and resets the zoom. updateButtons enables the buttons from the current page and page
 * count and reruns on every page change. Opening and saving prepared-report files go through the
 * replaceable chooseOpenFile and chooseSaveFile. Printing goes through printServices, using the
 * settings stored for CurrentReportName. A failing file or print step shows its error and calls
 * Abort.
 */
#include "bills/print/PreviewUnit.h"
#include "bills/print/PrintUnit.h"

#include "data/Globals.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/UserAction.h"
#include "libs/report/ReportEngine.h"
#include "libs/report/ReportPreview.h"
#include "ui/Icons.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds one file-dialog filter: the engine's description for prepared reports followed by a mask
// made from its suffix, in the form text (*.suffix).
QString preparedFilesFilter()
{
    return ReportEngine::preparedReportFilesText() + QStringLiteral(" (*.") + ReportEngine::preparedReportFileSuffix()
           + u')';
}

} // namespace

TPreviewFrm::TPreviewFrm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("PreviewFrm"));
    setWindowTitle(SCnPrintPreview);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(600, 400);
    setWindowState(Qt::WindowMaximized);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(24, 24));
    RMPreview1 = new ReportPreview(this);
    RMPreview1->setObjectName(QStringLiteral("RMPreview1"));

    // Makes one tool button with the hint as both tooltip and text and the theme icon named by
    // context and icon. Buttons never take focus, so the keyboard stays with the preview control.
    const auto button = [this](const char *name, const QString &hint, const char *context, const char *icon) {
        auto *b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setText(hint);
        const QIcon picture = ThemeImage(context, icon);
        b->setIcon(picture);
        // Without the theme's picture the hint's text stands in, so the button is never blank.
        b->setToolButtonStyle(picture.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        b->setFocusPolicy(Qt::NoFocus);
        ToolBar1->addWidget(b);
        return b;
    };

    ToolBar1->addSeparator();
    ToolButton1 = button("ToolButton1", QStringLiteral("100%"), "actions", "zoom-original");
    ToolButton2 = button("ToolButton2", QStringLiteral("整页"), "actions", "zoom-fit-best");
    ToolButton3 = button("ToolButton3", QStringLiteral("页面宽度"), "actions", "view-fullscreen");
    ToolBar1->addSeparator();
    ToolButton5 = button("ToolButton5", QStringLiteral("第一页"), "actions", "go-first");
    ToolButton6 = button("ToolButton6", QStringLiteral("上一页"), "actions", "go-previous");
    ToolButton7 = button("ToolButton7", QStringLiteral("下一页"), "actions", "go-next");
    ToolButton8 = button("ToolButton8", QStringLiteral("最后一页"), "actions", "go-last");
    ToolBar1->addSeparator();
    ToolButton10 = button("ToolButton10", QStringLiteral("打开文件"), "actions", "document-open");
    ToolButton11 = button("ToolButton11", QStringLiteral("保存文件"), "actions", "document-save");
    ToolButton12 = button("ToolButton12", QStringLiteral("打印"), "actions", "document-print");
    ToolBar1->addSeparator();
    ToolButton14 = button("ToolButton14", QStringLiteral("退出"), "actions", "system-log-out");

    // The zoom buttons are one group of check buttons: exactly one is down.
    auto *zoomGroup = new QButtonGroup(this);
    zoomGroup->setExclusive(true);
    for (QToolButton *b : {ToolButton1, ToolButton2, ToolButton3}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        zoomGroup->addButton(b);
    }
    // 100% is the starting zoom, the same one ShowReport sets.
    ToolButton1->setChecked(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(RMPreview1, 1);

    connect(ToolButton1, &QToolButton::clicked, this, [this] { RMPreview1->setZoomPercent(100); });
    connect(ToolButton2, &QToolButton::clicked, this, [this] { RMPreview1->setZoomMode(ReportPreview::ZoomMode::WholePage); });
    connect(ToolButton3, &QToolButton::clicked, this, [this] { RMPreview1->setZoomMode(ReportPreview::ZoomMode::PageWidth); });
    connect(ToolButton5, &QToolButton::clicked, this, [this] { RMPreview1->firstPage(); });
    connect(ToolButton6, &QToolButton::clicked, this, [this] { RMPreview1->previousPage(); });
    connect(ToolButton7, &QToolButton::clicked, this, [this] { RMPreview1->nextPage(); });
    connect(ToolButton8, &QToolButton::clicked, this, [this] { RMPreview1->lastPage(); });
    connectAction(ToolButton10, &QToolButton::clicked, this, [this] { ToolButton10Click(); });
    connectAction(ToolButton11, &QToolButton::clicked, this, [this] { ToolButton11Click(); });
    connectAction(ToolButton12, &QToolButton::clicked, this, [this] { ToolButton12Click(); });
    connect(ToolButton14, &QToolButton::clicked, this, &QDialog::close);
    // Every page change, whether from these buttons or from the control itself, re-enables the
    // page buttons.
    connect(RMPreview1, &ReportPreview::pageChanged, this, [this] { updateButtons(); });

    chooseOpenFile = [this](const QString &filter) { return QFileDialog::getOpenFileName(this, QString(), QString(), filter); };
    // The first filter starts selected and the choice is reported 1-based: the first filter gives
    // 1, and a selected text not among the filters gives -1 plus 1, that is 0.
    chooseSaveFile = [this](const QStringList &filters, int *filterIndex) {
        QString selected = filters.value(0);
        const QString path = QFileDialog::getSaveFileName(this, QString(), QString(), filters.join(QStringLiteral(";;")), &selected);
        *filterIndex = int(filters.indexOf(selected)) + 1;
        return path;
    };

    RMPreview1->setFocus();
    // With no report yet, every button but zoom and exit starts disabled.
    updateButtons();
}

bool TPreviewFrm::ShowReport(ReportEngine &engine)
{
    // The engine is kept before preparing; saveFilters takes its export filters and the print
    // button prints with it.
    m_engine = &engine;
    QString error;
    auto prepared = engine.prepare(&error);
    if (!prepared) {
        MsgBox(error, MsgError);
        return false;
    }
    // The prepared result is moved into the control, which holds it from here on.
    RMPreview1->setReport(std::move(*prepared));
    RMPreview1->setZoomPercent(100);
    updateButtons();
    return true;
}

void TPreviewFrm::updateButtons()
{
    const bool shown = RMPreview1->hasReport();
    const int page = RMPreview1->currentPage();
    const int count = RMPreview1->pageCount();
    // Pages count from 1: on page 1 of 3, first and previous are off while next and last are on;
    // on a one-page report all four are off.
    ToolButton5->setEnabled(shown && page > 1);
    ToolButton6->setEnabled(shown && page > 1);
    ToolButton7->setEnabled(shown && page < count);
    ToolButton8->setEnabled(shown && page < count);
    ToolButton10->setEnabled(shown);
    ToolButton11->setEnabled(shown);
    // Printing also needs the engine that ShowReport kept.
    ToolButton12->setEnabled(shown && m_engine);
}

QStringList TPreviewFrm::saveFilters() const
{
    // Prepared-report files always come first, so filter index 1 means saving the prepared report
    // itself.
    QStringList filters{preparedFilesFilter()};
    if (m_engine)
        for (const ReportEngine::ExportFilter &f : m_engine->exportFilters())
            filters << f.description + QStringLiteral(" (") + f.mask + u')';
    return filters;
}

void TPreviewFrm::ToolButton10Click()
{
    if (!RMPreview1->hasReport())
        return;
    // Only prepared-report files are offered; an empty path means the user gave up and nothing
    // changes.
    const QString path = chooseOpenFile(preparedFilesFilter());
    if (path.isEmpty())
        return;
    QString error;
    if (!RMPreview1->loadFile(path, &error)) {
        MsgBox(error, MsgError);
        Abort();
    }
    // A loaded file replaces the shown pages, so the page count may differ and the buttons are
    // refreshed.
    updateButtons();
}

void TPreviewFrm::ToolButton11Click()
{
    if (!RMPreview1->hasReport())
        return;
    // Starts at 1 so that a chooser leaving it untouched means the prepared report.
    int filterIndex = 1;
    const QString path = chooseSaveFile(saveFilters(), &filterIndex);
    if (path.isEmpty())
        return;
    // Filter 1 is the prepared report itself; the program registers no export filter, so
    // there is no other choice to serve.
    if (filterIndex > 1)
        return;
    QString error;
    if (!RMPreview1->saveFile(path, &error)) {
        MsgBox(error, MsgError);
        Abort();
    }
}

void TPreviewFrm::ToolButton12Click()
{
    if (!RMPreview1->hasReport() || !m_engine)
        return;
    // The paper gets the printer and offsets stored for the template now, not whatever the
    // engine last printed with.
    ApplyPrintSettings(*m_engine, ReadPrintSettings(CurrentReportName));
    QString error;
    // The shown pages are passed as the prepared report, so a file opened in the preview prints as
    // it was loaded.
    if (!printServices().print(*m_engine, &RMPreview1->report(), &error)) {
        MsgBox(error, MsgError);
        Abort();
    }
}
