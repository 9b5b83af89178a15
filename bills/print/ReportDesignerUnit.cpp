/*
 * A template designer window in which a canvas, a property panel and a list of variables edit
 * m_document, a page-by-page set of objects taken from the engine the dialog was opened on. Each
 * edit is wrapped in a command pushed on m_undo; designChanged, given the page and the selection
 * to show, refills the page box, paper sizes, panel and status from the document. A second engine,
 * m_screenEngine, prepares what the canvas draws, with sample values, so the caller's engine
 * changes only when SaveClick hands it the document. Test print and calibration page lend the data
 * module's engine to the print set-up and give it back its report afterwards. m_filling is raised
 * while code fills the panel, and every handler that checks it then does nothing.
 */
#include "bills/print/ReportDesignerUnit.h"

#include "bills/print/PrintUnit.h"
#include "bills/print/designer/DesignerCanvas.h"
#include "bills/print/designer/FlowLayout.h"
#include "bills/print/designer/PictureSizeDialog.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/ReportFunctions.h"
#include "data/UserAction.h"
#include "libs/report/ReportRenderer.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QTime>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>

#include <cmath>

namespace {

// One launcher for the whole program, made on first use; while it is empty, OpenReportDesigner
// shows the real dialog.
DesignerLauncher &launcher()
{
    static DesignerLauncher current;
    return current;
}

// The folder the designer's file dialogs start in: the one the last of them chose from, for as
// long as the program runs; the program folder at first.
QString &lastFolder()
{
    // Kept for the life of the program. An empty AppPath leaves it empty, and each call then tries
    // AppPath again.
    static QString folder;
    if (folder.isEmpty())
        folder = AppPath;
    return folder;
}

// A cancelled dialog gives an empty path, which leaves the folder as it was; the path is handed
// back so the caller can return it directly.
QString rememberFolder(const QString &path)
{
    if (!path.isEmpty())
        lastFolder() = QFileInfo(path).absolutePath();
    return path;
}

QString number(double value)
{
    return QString::number(value, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

// Only text and money boxes carry text, font, alignment, wrapping and shrinking, so the panel's
// text fields act on these two types alone.
bool hasText(const ReportObject &o)
{
    return o.type == ReportObject::Type::Text || o.type == ReportObject::Type::Money;
}

// editSelection compares each edited copy with the original through this and drops any object
// whose listed fields all stay equal.
bool sameObject(const ReportObject &a, const ReportObject &b)
{
    return a.type == b.type && a.name == b.name && a.rect == b.rect && a.printable == b.printable && a.text == b.text
        && a.literal == b.literal && a.font == b.font && a.align == b.align && a.valign == b.valign
        && a.wordWrap == b.wordWrap && a.shrinkToFit == b.shrinkToFit && a.frame == b.frame && a.color == b.color
        && a.cells == b.cells && a.decimals == b.decimals && a.currencySymbol == b.currencySymbol
        && a.lineWidth == b.lineWidth && a.pictureData == b.pictureData;
}

// Writes the image into memory in the given format; a quality of -1 leaves the format's default.
QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, format, quality);
    return bytes;
}

// The encoded bytes the engine keeps: PNG and JPEG as they are, anything else as PNG. A picture
// too large for a template (a big scan, a noisy photo) is kept as JPEG, at a smaller size when
// it must be. `stated` gets the size on paper the file states, from the file as it is.
QByteArray pictureBytes(const QString &path, QImage *image, std::optional<QSizeF> *stated)
{
    // A file of more than four times the limit is refused before it is read, as is one that cannot
    // be opened.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > ReportLimits::MaxPictureBytes * 4)
        return {};
    QByteArray bytes = file.readAll();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The reader finds the image's size from its header, so a picture too large on either side is
    // refused before anything is decoded.
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > ReportLimits::MaxPictureSide || size.height() > ReportLimits::MaxPictureSide)
        return {};
    const QByteArray format = reader.format();
    *image = reader.read();
    if (image->isNull())
        return {};
    // The stated size is taken from the bytes as read from the file, before any re-encoding below
    // can lose it.
    if (stated)
        *stated = statedPictureSize(bytes, image->size());
    // A PNG or JPEG within the limit is kept byte for byte; anything else, or a file that is too
    // large, is encoded again below.
    if ((format == "png" || format == "jpeg" || format == "jpg") && bytes.size() <= ReportLimits::MaxPictureBytes)
        return bytes;
    if (QByteArray png = encoded(*image, "PNG"); png.size() <= ReportLimits::MaxPictureBytes)
        return png;
    // Up to six JPEG tries at quality 90, each at half the size of the one before: a 4000 x 3000
    // picture is tried at 4000, 2000, 1000, 500, 250 and 125 pixels wide. The image that fits
    // replaces *image, so the caller sizes the object from the picture that is kept.
    QImage smaller = *image;
    for (int halvings = 0; halvings < 6 && !smaller.isNull(); ++halvings) {
        if (QByteArray jpeg = encoded(smaller, "JPEG", 90); jpeg.size() <= ReportLimits::MaxPictureBytes) {
            *image = smaller;
            return jpeg;
        }
        smaller = smaller.scaled(smaller.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // Six failed tries leave an empty result, which pickPicture reports as a bad picture.
    return {};
}

// The message table keeps lists (headers, alignments, fits) as one string with the items separated
// by "|".
QStringList parts(const QString &message)
{
    return message.split(u'|');
}

// Splits on ASCII or full-width commas and on spaces, so "10, 12.5，8" gives 10, 12.5 and 8.
QList<double> parseSizes(const QString &text, bool *ok)
{
    QList<double> sizes;
    *ok = true;
    for (const QString &part : text.split(QRegularExpression(QStringLiteral("[,，\\s]+")), Qt::SkipEmptyParts)) {
        bool good = false;
        const double v = part.toDouble(&good);
        // One bad entry (not a number, infinite, below 1 mm or beyond the coordinate limit) makes
        // the whole list bad and empty.
        if (!good || !std::isfinite(v) || v < 1 || v > ReportLimits::MaxCoordinate) {
            *ok = false;
            return {};
        }
        sizes.append(v);
    }
    *ok = !sizes.isEmpty() && sizes.size() <= ReportLimits::MaxGridLines;
    return sizes;
}

// The inverse of parseSizes, as the grid fields show it: 10, 12.5 and 8 give "10, 12.5, 8".
QString joinSizes(const QList<double> &sizes)
{
    QStringList texts;
    for (double s : sizes)
        texts << number(s);
    return texts.join(QStringLiteral(", "));
}

// The variable list: an entry dragged out is the text it puts into a content field.
class VariableTree : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Only the first dragged item counts. UserRole holds the variable's name and UserRole + 1
    // whether it is a view; a view gives empty data, as a view is no text to put into content.
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        auto *data = new QMimeData;
        if (!items.isEmpty() && !items.first()->data(0, Qt::UserRole + 1).toBool())
            data->setText(u'[' + items.first()->data(0, Qt::UserRole).toString() + u']');
        return data;
    }
};

} // namespace

// Takes the place of the real dialog for every later OpenReportDesigner call; an empty launcher
// brings the dialog back.
void SetDesignerLauncher(DesignerLauncher l)
{
    launcher() = std::move(l);
}

void OpenReportDesigner(ReportEngine &engine, QWidget *owner)
{
    if (launcher()) {
        launcher()(engine, owner);
        return;
    }
    // A modal dialog on the stack: the call returns only when the window is closed.
    TReportDesignerFrm designer(engine, owner);
    designer.exec();
}

// The captions come from the data module's template type code, or from an empty code when there is
// no data module.
TReportDesignerFrm::TReportDesignerFrm(ReportEngine &engine, QWidget *owner)
    : QDialog(owner), m_engine(engine), m_document(engine.document()),
      m_captions(DataM ? DataM->DesignTemplateTypeCode : QString())
{
    setObjectName(QStringLiteral("ReportDesignerFrm"));
    // "*" after the name while changes are not saved.
    setWindowTitle(SCnDesignCaption + engine.reportName() + QStringLiteral("[*]"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setMinimumSize(900, 600);
    // On a screen smaller than the designer's usual size (a 1366 x 768 laptop) it opens
    // maximised, so that its bottom rows and its title bar are not off the screen.
    const QScreen *shownOn = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect room = shownOn ? shownOn->availableGeometry() : QRect();
    const QSize usual(1280, 800);
    resize(usual);
    if (room.isValid() && (room.width() < usual.width() + 40 || room.height() < usual.height() + 60))
        setWindowState(windowState() | Qt::WindowMaximized);

    m_undo = new QUndoStack(this);
    // A separate engine of the same kind for the canvas, so the sample values and the preparing it
    // does never reach the caller's engine.
    m_screenEngine = std::make_unique<ReportEngine>(engine.kind());
    m_screenEngine->setUserFunctionHandler(RMReport1UserFunction);
    m_screenEngine->setFieldNamer([this](const ReportObject &o) { return fieldCaption(o); });
    m_screenEngine->setReportName(engine.reportName());
    // Needs m_screenEngine made just above, because the samples are set on it; the variable list
    // further down is filled from what this sets.
    setDesignVariables();

    // Each file dialog starts in the remembered folder and remembers the folder of the file
    // chosen; the save dialog proposes the template's name with ".json".
    chooseOpenFile = [this](const QString &filter) {
        return rememberFolder(QFileDialog::getOpenFileName(this, QString(), lastFolder(), filter));
    };
    chooseSaveFile = [this](const QString &filter) {
        const QString proposed = QDir(lastFolder()).filePath(m_engine.reportName() + QStringLiteral(".json"));
        return rememberFolder(QFileDialog::getSaveFileName(this, QString(), proposed, filter));
    };
    choosePicture = chooseOpenFile;

    // Canvas and m_canvas are the same widget. The canvas asks prepareForScreen for the prepared
    // report it draws and fieldCaption for the names it shows.
    m_canvas = Canvas = new DesignerCanvas(this);
    m_canvas->setPreparer([this](const ReportDocument &d, bool wholePage) { return prepareForScreen(d, wholePage); });
    m_canvas->setFieldNamer([this](const ReportObject &o) { return fieldCaption(o); });
    m_canvas->setToolTip(SCnDesignHintOverflow);

    // Must run before anything below that uses the page box, the zoom box or the undo and redo
    // actions, and before any fillPanel, which enables and disables actions made here.
    buildActions();

    auto *panel = new QWidget(this);
    buildPanel(panel);
    VariableList = new VariableTree(this);
    VariableList->setObjectName(QStringLiteral("VariableList"));
    VariableList->setColumnCount(2);
    // The header's two captions come from one message, split at "|".
    VariableList->setHeaderLabels(parts(SCnDesignVariableHeader));
    VariableList->setRootIsDecorated(false);
    VariableList->setDragEnabled(true);
    VariableList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    fillVariables();
    // A double click puts the variable into the selected objects, as insertVariable decides.
    connectAction(VariableList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int) { insertVariable(item); });

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setWordWrap(true);
    SavedLabel = new QLabel(this);
    SavedLabel->setObjectName(QStringLiteral("SavedLabel"));
    PositionLabel = new QLabel(this);
    PositionLabel->setObjectName(QStringLiteral("PositionLabel"));
    // Room for the widest position, so that the row does not jump as the cursor moves.
    PositionLabel->setMinimumWidth(PositionLabel->fontMetrics().horizontalAdvance(
                                       fillMessage(SCnDesignPosition, {QStringLiteral("-1999.9"), QStringLiteral("-1999.9")}))
                                   + 8);

    auto *side = new QSplitter(Qt::Vertical, this);
    side->addWidget(panel);
    side->addWidget(VariableList);
    side->setStretchFactor(1, 1);
    auto *main = new QSplitter(Qt::Horizontal, this);
    main->addWidget(m_canvas);
    main->addWidget(side);
    main->setStretchFactor(0, 1);
    main->setSizes({900, 340});

    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(StatusLabel, 1);
    statusRow->addWidget(SavedLabel);
    statusRow->addWidget(PositionLabel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(ToolRows);
    layout->addWidget(main, 1);
    layout->addLayout(statusRow);

    // The page box is filled before its signal is connected, so the first item that becomes
    // current does not call setCurrentPage; the call at the end shows page 0 once everything
    // exists.
    for (int p = 0; p < m_document.pages.size(); ++p)
        PageCombo->addItem(QString::number(p + 1));
    connect(PageCombo, &QComboBox::currentIndexChanged, this, [this](int page) { setCurrentPage(page); });
    connect(m_canvas, &DesignerCanvas::selectionChanged, this, [this] {
        fillPanel();
        updateStatus();
    });
    // The canvas hands over a drag or resize already measured as the objects before and after it;
    // pushing the command runs it, which puts the after state into the document.
    connectAction(m_canvas, &DesignerCanvas::objectsEdited, this,
                  [this](const QList<int> &indices, const QList<ReportObject> &before, const QList<ReportObject> &after) {
                      m_undo->push(new DesignerObjectsCommand(*this, m_page, indices, before, after));
                  });
    connectAction(m_canvas, &DesignerCanvas::gridEdited, this, [this](const ReportPage &before, const ReportPage &after) {
        // A grid change from the canvas keeps the selection as it was, before and after.
        m_undo->push(new DesignerPageCommand(*this, m_page, before, after, selectedObjects(), selectedObjects()));
    });
    connectAction(m_canvas, &DesignerCanvas::emptyCellActivated, this, [this](int row, int column) { addInCell(row, column); });
    // The position shown is in millimetres, rounded to tenths: a cursor at 12.34 mm shows "12.3".
    connect(m_canvas, &DesignerCanvas::cursorMoved, this, [this](QPointF mm) {
        PositionLabel->setText(fillMessage(SCnDesignPosition, {number(std::round(mm.x() * 10) / 10),
                                                               number(std::round(mm.y() * 10) / 10)}));
    });
    connect(m_canvas, &DesignerCanvas::zoomChanged, this, [this] { showZoom(); });
    // Undo and redo are enabled only while the stack has something to undo or redo; both start
    // disabled because the stack is empty.
    connect(m_undo, &QUndoStack::canUndoChanged, ActUndo, &QAction::setEnabled);
    connect(m_undo, &QUndoStack::canRedoChanged, ActRedo, &QAction::setEnabled);
    connect(m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) { showSaved(clean); });
    ActUndo->setEnabled(false);
    ActRedo->setEnabled(false);

    // A document without pages shows nothing, since setCurrentPage ignores a page out of range.
    setCurrentPage(0);
}

QString TReportDesignerFrm::fieldCaption(const ReportObject &object) const
{
    return m_captions.caption(object);
}

void TReportDesignerFrm::setDesignVariables()
{
    m_variables = designerVariables(DataM ? DataM->DesignTemplateTypeCode : QString(), m_document);
    setDesignerSamples(*m_screenEngine, m_variables, m_document);
}

void TReportDesignerFrm::showZoom()
{
    // The fit in use by name; any other zoom as its percentage, also one the wheel made.
    const int percent = qRound(m_canvas->zoom() * 100);
    // Index 0 is fitting the width and index 1 fitting the page, in the order of SCnDesignFits,
    // the same order chooseZoom reads.
    if (m_canvas->fit() == DesignerCanvas::Fit::Width)
        ZoomBox->setCurrentIndex(0);
    else if (m_canvas->fit() == DesignerCanvas::Fit::Page)
        ZoomBox->setCurrentIndex(1);
    else
        ZoomBox->setEditText(QStringLiteral("%1%").arg(percent));
}

// Clean means the stack is at the point last marked saved; the window title's "[*]" and the label
// follow it.
void TReportDesignerFrm::showSaved(bool clean)
{
    setWindowModified(!clean);
    SavedLabel->setText(clean ? QString() : SCnDesignNotSaved);
}

TReportDesignerFrm::~TReportDesignerFrm()
{
    // An edit that loses the focus while the window goes would reach a half-destroyed window:
    // the fields' last signals are cut off first. The commands refer to this window too.
    m_filling = true;
    for (QObject *child : findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
    // Deletes the commands now, while the window they refer to is still whole; the stack itself is
    // a child and goes later.
    m_undo->clear();
}

void TReportDesignerFrm::buildActions()
{
    // The tools in groups that wrap onto more rows where the window is narrow (FlowLayout).
    ToolRows = new QWidget(this);
    ToolRows->setObjectName(QStringLiteral("ToolRows"));
    // All five bars are widgets of one flow layout, in the order they are made.
    auto *rows = new FlowLayout(ToolRows, 0);
    const auto bar = [this, rows](const char *name) {
        auto *b = new QToolBar(ToolRows);
        b->setObjectName(QLatin1String(name));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMovable(false);
        rows->addWidget(b);
        return b;
    };
    ToolBar = bar("ToolBar");
    AlignBar = bar("AlignBar");
    OutputBar = bar("OutputBar");
    Palette = bar("Palette");
    ViewBar = bar("ViewBar");
    // Each action is put on its bar and on the window too, with a shortcut that works anywhere in
    // the window; its slot runs through connectAction.
    const auto make = [this](QToolBar *bar, const char *name, const QString &text, const QKeySequence &key,
                             std::function<void()> slot) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        bar->addAction(a);
        addAction(a);
        connectAction(a, &QAction::triggered, this, [slot] { slot(); });
        return a;
    };
    ActOpen = make(ToolBar, "ActOpen", QStringLiteral("打开"), QKeySequence::Open, [this] { OpenClick(); });
    ActSaveAs = make(ToolBar, "ActSaveAs", QStringLiteral("另存为"), QKeySequence(), [this] { SaveAsClick(); });
    ActSave = make(ToolBar, "ActSave", QStringLiteral("保存"), QKeySequence::Save, [this] { SaveClick(); });
    ToolBar->addSeparator();
    ActUndo = make(ToolBar, "ActUndo", QStringLiteral("撤销"), QKeySequence::Undo, [this] { m_undo->undo(); });
    ActRedo = make(ToolBar, "ActRedo", QStringLiteral("重做"), QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { m_undo->redo(); });
    ToolBar->addSeparator();
    ActCopy = make(ToolBar, "ActCopy", QStringLiteral("复制"), QKeySequence::Copy, [this] { copySelection(); });
    ActPaste = make(ToolBar, "ActPaste", QStringLiteral("粘贴"), QKeySequence::Paste, [this] { pasteClipboard(); });
    // Duplicating goes through the designer's own clipboard, so it replaces whatever was copied
    // before.
    ActDuplicate = make(ToolBar, "ActDuplicate", QStringLiteral("再制"), QKeySequence(Qt::CTRL | Qt::Key_D), [this] {
        copySelection();
        pasteClipboard();
    });
    ActDelete = make(ToolBar, "ActDelete", QStringLiteral("删除"), QKeySequence::Delete, [this] { deleteSelection(); });
    // The numbers are the cases of align(): 0 left, 1 right, 2 top, 3 bottom, 4 same width, 5 same
    // height.
    ActAlignLeft = make(AlignBar, "ActAlignLeft", QStringLiteral("左对齐"), QKeySequence(), [this] { align(0); });
    ActAlignRight = make(AlignBar, "ActAlignRight", QStringLiteral("右对齐"), QKeySequence(), [this] { align(1); });
    ActAlignTop = make(AlignBar, "ActAlignTop", QStringLiteral("顶端对齐"), QKeySequence(), [this] { align(2); });
    ActAlignBottom = make(AlignBar, "ActAlignBottom", QStringLiteral("底端对齐"), QKeySequence(), [this] { align(3); });
    ActSameWidth = make(AlignBar, "ActSameWidth", QStringLiteral("同宽"), QKeySequence(), [this] { align(4); });
    ActSameHeight = make(AlignBar, "ActSameHeight", QStringLiteral("同高"), QKeySequence(), [this] { align(5); });
    ActFront = make(AlignBar, "ActFront", QStringLiteral("移到最前"), QKeySequence(), [this] { reorder(true); });
    ActBack = make(AlignBar, "ActBack", QStringLiteral("移到最后"), QKeySequence(), [this] { reorder(false); });
    ActTestPrint = make(OutputBar, "ActTestPrint", QStringLiteral("试打印"), QKeySequence::Print, [this] { TestPrintClick(); });
    ActCalibration = make(OutputBar, "ActCalibration", QStringLiteral("校准页"), QKeySequence(), [this] { CalibrationClick(); });
    OutputBar->addSeparator();
    ActClose = make(OutputBar, "ActClose", QStringLiteral("关闭"), QKeySequence(), [this] { reject(); });

    auto *objectsLabel = new QLabel(QStringLiteral("插入："), this);
    objectsLabel->setObjectName(QStringLiteral("ObjectsLabel"));
    Palette->addWidget(objectsLabel);
    ActAddText = make(Palette, "ActAddText", QStringLiteral("文本"), QKeySequence(), [this] { addObject(NewObject::Text); });
    ActAddMoney = make(Palette, "ActAddMoney", QStringLiteral("金额框"), QKeySequence(), [this] { addObject(NewObject::Money); });
    ActAddLine = make(Palette, "ActAddLine", QStringLiteral("线条"), QKeySequence(), [this] { addObject(NewObject::Line); });
    ActAddRect = make(Palette, "ActAddRect", QStringLiteral("矩形框"), QKeySequence(), [this] { addObject(NewObject::Rectangle); });
    ActAddPicture = make(Palette, "ActAddPicture", QStringLiteral("图片"), QKeySequence(), [this] { addPicture(); });
    Palette->addSeparator();
    ActImportPicture = make(Palette, "ActImportPicture", QStringLiteral("导入底图"), QKeySequence(), [this] { ImportPictureClick(); });
    ActRemovePicture = make(Palette, "ActRemovePicture", QStringLiteral("删除底图"), QKeySequence(), [this] { RemovePictureClick(); });
    auto *paperLabel = new QLabel(QStringLiteral("纸张宽×高："), this);
    paperLabel->setObjectName(QStringLiteral("PaperLabel"));
    ViewBar->addWidget(paperLabel);
    PaperWidth = new QDoubleSpinBox(this);
    PaperHeight = new QDoubleSpinBox(this);
    PaperWidth->setObjectName(QStringLiteral("PaperWidth"));
    PaperHeight->setObjectName(QStringLiteral("PaperHeight"));
    // Both boxes share a range and unit; without keyboard tracking a value is taken on Enter or on
    // leaving the box, not on each key, so one typed size makes one command.
    for (QDoubleSpinBox *box : {PaperWidth, PaperHeight}) {
        box->setDecimals(1);
        box->setRange(ReportLimits::MinPaper, ReportLimits::MaxPaper);
        box->setSuffix(QStringLiteral(" 毫米"));
        box->setKeyboardTracking(false);
        ViewBar->addWidget(box);
        connectAction(box, &QDoubleSpinBox::valueChanged, this, [this] { paperEdited(); });
    }
    ViewBar->addSeparator();
    auto *pageLabel = new QLabel(QStringLiteral("页："), this);
    pageLabel->setObjectName(QStringLiteral("PageLabel"));
    ViewBar->addWidget(pageLabel);
    PageCombo = new QComboBox(this);
    PageCombo->setObjectName(QStringLiteral("PageCombo"));
    // Room for the page's number beside the arrow, whatever a skin does to the box.
    PageCombo->setMinimumWidth(PageCombo->fontMetrics().horizontalAdvance(QStringLiteral("888")) + 40);
    ViewBar->addWidget(PageCombo);
    auto *zoomLabel = new QLabel(QStringLiteral("缩放："), this);
    zoomLabel->setObjectName(QStringLiteral("ZoomLabel"));
    ViewBar->addWidget(zoomLabel);
    ZoomBox = new QComboBox(this);
    ZoomBox->setObjectName(QStringLiteral("ZoomBox"));
    // A zoom of one's own can be typed ("125%", "125").
    ZoomBox->setEditable(true);
    ZoomBox->setInsertPolicy(QComboBox::NoInsert);
    // The two fits come first (indices 0 and 1); each percentage item carries its number as data
    // for chooseZoom.
    ZoomBox->addItems(parts(SCnDesignFits));
    for (int percent : {50, 75, 100, 150, 200, 300, 400})
        ZoomBox->addItem(QStringLiteral("%1%").arg(percent), percent);
    ZoomBox->setMinimumContentsLength(8);
    ZoomBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ViewBar->addWidget(ZoomBox);
    const auto chooseZoom = [this](int index) {
        if (index == 0)
            m_canvas->setFit(DesignerCanvas::Fit::Width);
        else if (index == 1)
            m_canvas->setFit(DesignerCanvas::Fit::Page);
        else
            m_canvas->setZoom(ZoomBox->itemData(index).toInt() / 100.0);
    };
    connect(ZoomBox, &QComboBox::activated, this, chooseZoom);
    // Typed text equal to an item's text (such as "100%") acts as choosing that item. Otherwise
    // "125" or "125%" becomes 1.25; text that is no number, or zero or less, keeps the zoom, and
    // showZoom then puts the real zoom back in the box.
    connect(ZoomBox->lineEdit(), &QLineEdit::returnPressed, this, [this, chooseZoom] {
        const int item = ZoomBox->findText(ZoomBox->currentText().trimmed());
        if (item >= 0) {
            chooseZoom(item);
            return;
        }
        bool ok = false;
        const double percent = QString(ZoomBox->currentText()).remove(u'%').trimmed().toDouble(&ok);
        if (ok && percent > 0)
            m_canvas->setZoom(percent / 100.0);
        showZoom();
    });
    // A checkable action is toggled before triggered is emitted, so isChecked already holds the
    // new state.
    ActGrid = make(ViewBar, "ActGrid", QStringLiteral("网格"), QKeySequence(), [this] { m_canvas->setGridVisible(ActGrid->isChecked()); });
    ActGrid->setCheckable(true);
    ActSnap = make(ViewBar, "ActSnap", QStringLiteral("吸附网格"), QKeySequence(), [this] { m_canvas->setSnap(ActSnap->isChecked()); });
    ActSnap->setCheckable(true);
}

void TReportDesignerFrm::buildPanel(QWidget *panel)
{
    panel->setObjectName(QStringLiteral("PropertyPanel"));
    const auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    const auto check = [this](const char *name, const QString &text) {
        auto *c = new QCheckBox(text, this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    const auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    NameEdit = edit("NameEdit");
    LeftEdit = edit("LeftEdit");
    TopEdit = edit("TopEdit");
    WidthEdit = edit("WidthEdit");
    HeightEdit = edit("HeightEdit");
    ContentEdit = edit("ContentEdit");
    SizeEdit = edit("SizeEdit");
    SymbolEdit = edit("SymbolEdit");
    // A currency symbol has at most four characters.
    SymbolEdit->setMaxLength(4);
    FontBox = new QFontComboBox(this);
    FontBox->setObjectName(QStringLiteral("FontBox"));
    BoldCheck = check("BoldCheck", QStringLiteral("粗体"));
    ItalicCheck = check("ItalicCheck", QStringLiteral("斜体"));
    WrapCheck = check("WrapCheck", QStringLiteral("自动换行"));
    ShrinkCheck = check("ShrinkCheck", QStringLiteral("缩小字体填充"));
    FrameCheck = check("FrameCheck", QStringLiteral("边框线"));
    PrintableCheck = check("PrintableCheck", QStringLiteral("打印"));
    HAlignBox = new QComboBox(this);
    HAlignBox->setObjectName(QStringLiteral("HAlignBox"));
    HAlignBox->addItems(parts(SCnDesignHAligns));
    VAlignBox = new QComboBox(this);
    VAlignBox->setObjectName(QStringLiteral("VAlignBox"));
    VAlignBox->addItems(parts(SCnDesignVAligns));
    CellsBox = new QSpinBox(this);
    CellsBox->setObjectName(QStringLiteral("CellsBox"));
    // A money box has 1 to 18 cells; without keyboard tracking the value is taken when typing
    // ends, not on each digit.
    CellsBox->setRange(1, 18);
    CellsBox->setKeyboardTracking(false);

    auto *position = new QHBoxLayout;
    for (QLineEdit *e : {LeftEdit, TopEdit, WidthEdit, HeightEdit})
        position->addWidget(e);
    auto *style = new QHBoxLayout;
    style->addWidget(SizeEdit);
    style->addWidget(BoldCheck);
    style->addWidget(ItalicCheck);
    auto *alignRow = new QHBoxLayout;
    alignRow->addWidget(HAlignBox);
    alignRow->addWidget(VAlignBox);
    auto *flags = new QHBoxLayout;
    flags->addWidget(WrapCheck);
    flags->addWidget(ShrinkCheck);
    auto *flags2 = new QHBoxLayout;
    flags2->addWidget(FrameCheck);
    flags2->addWidget(PrintableCheck);
    auto *money = new QHBoxLayout;
    money->addWidget(SymbolEdit);
    money->addWidget(label("CellsLabel", QStringLiteral("格数：")));
    money->addWidget(CellsBox);

    GridPanel = new QWidget(this);
    GridPanel->setObjectName(QStringLiteral("GridPanel"));
    GridColumnsEdit = edit("GridColumnsEdit");
    GridRowsEdit = edit("GridRowsEdit");
    GridLeftEdit = edit("GridLeftEdit");
    GridTopEdit = edit("GridTopEdit");
    auto *gridForm = new QFormLayout(GridPanel);
    gridForm->setContentsMargins(0, 0, 0, 0);
    gridForm->addRow(label("GridColumnsLabel", QStringLiteral("列宽(毫米)：")), GridColumnsEdit);
    gridForm->addRow(label("GridRowsLabel", QStringLiteral("行高(毫米)：")), GridRowsEdit);
    auto *gridPlace = new QHBoxLayout;
    gridPlace->addWidget(GridLeftEdit);
    gridPlace->addWidget(GridTopEdit);
    gridForm->addRow(label("GridPlaceLabel", QStringLiteral("表格左、上：")), gridPlace);

    // The field by what it prints; its internal name and content are there for those who need
    // them, under 高级.
    FieldCaption = new QLabel(this);
    FieldCaption->setObjectName(QStringLiteral("FieldCaption"));
    FieldCaption->setWordWrap(true);
    FieldCaption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont captionFont = FieldCaption->font();
    captionFont.setBold(true);
    FieldCaption->setFont(captionFont);
    AdvancedButton = new QToolButton(this);
    AdvancedButton->setObjectName(QStringLiteral("AdvancedButton"));
    AdvancedButton->setText(QStringLiteral("高级"));
    AdvancedButton->setCheckable(true);
    AdvancedButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    AdvancedButton->setArrowType(Qt::RightArrow);
    AdvancedButton->setAutoRaise(true);
    AdvancedPanel = new QWidget(this);
    AdvancedPanel->setObjectName(QStringLiteral("AdvancedPanel"));
    auto *advanced = new QFormLayout(AdvancedPanel);
    advanced->setContentsMargins(0, 0, 0, 0);
    advanced->addRow(label("NameLabel", QStringLiteral("名称：")), NameEdit);
    advanced->addRow(label("ContentLabel", QStringLiteral("内容：")), ContentEdit);
    // Hidden until the 高级 button is toggled open.
    AdvancedPanel->setVisible(false);
    connect(AdvancedButton, &QToolButton::toggled, this, [this](bool open) {
        AdvancedButton->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        AdvancedPanel->setVisible(open);
    });

    auto *form = new QFormLayout(panel);
    form->addRow(label("FieldLabel", QStringLiteral("字段：")), FieldCaption);
    form->addRow(label("PositionLabelCaption", QStringLiteral("左、上、宽、高(毫米)：")), position);
    form->addRow(label("FontLabel", QStringLiteral("字体：")), FontBox);
    form->addRow(label("SizeLabel", QStringLiteral("字号：")), style);
    form->addRow(label("AlignLabel", QStringLiteral("对齐：")), alignRow);
    form->addRow(label("TextLabel", QStringLiteral("文字：")), flags);
    form->addRow(label("OutlineLabel", QStringLiteral("其他：")), flags2);
    form->addRow(label("SymbolLabel", QStringLiteral("金额符号：")), money);
    form->addRow(AdvancedButton);
    form->addRow(AdvancedPanel);
    form->addRow(GridPanel);

    connectAction(NameEdit, &QLineEdit::editingFinished, this, [this] { nameEdited(); });
    connectAction(ContentEdit, &QLineEdit::editingFinished, this, [this] { contentEdited(); });
    // A variable dropped from the list goes in at once; typing waits for Enter or leaving.
    connectAction(ContentEdit, &QLineEdit::textEdited, this, [this] {
        // Without focus in the field, the change came from a drop, not from typing.
        if (!ContentEdit->hasFocus())
            contentEdited();
    });
    // Left and top may be negative down to minus the limit; width and height may be 0 (a line has
    // no height); a font size is from 1 to 200.
    const double limit = ReportLimits::MaxCoordinate;
    connectAction(LeftEdit, &QLineEdit::editingFinished, this, [this, limit] {
        numberEdited(LeftEdit, [](ReportObject &o, double v) { o.rect.moveLeft(v); }, -limit, limit);
    });
    connectAction(TopEdit, &QLineEdit::editingFinished, this, [this, limit] {
        numberEdited(TopEdit, [](ReportObject &o, double v) { o.rect.moveTop(v); }, -limit, limit);
    });
    connectAction(WidthEdit, &QLineEdit::editingFinished, this, [this, limit] {
        numberEdited(WidthEdit, [](ReportObject &o, double v) { o.rect.setWidth(v); }, 0, limit);
    });
    connectAction(HeightEdit, &QLineEdit::editingFinished, this, [this, limit] {
        numberEdited(HeightEdit, [](ReportObject &o, double v) { o.rect.setHeight(v); }, 0, limit);
    });
    connectAction(SizeEdit, &QLineEdit::editingFinished, this, [this] {
        // The size goes to text and money boxes only; numberEdited lets it reach grid cells too,
        // unlike the position fields.
        numberEdited(SizeEdit, [](ReportObject &o, double v) { if (hasText(o)) o.font.size = v; }, 1, 200);
    });
    connectAction(SymbolEdit, &QLineEdit::editingFinished, this, [this] {
        // isModified is false until the user types, so leaving the field untouched, or while the
        // panel is filled, makes no command; an empty symbol is allowed.
        if (m_filling || !SymbolEdit->isModified())
            return;
        const QString symbol = SymbolEdit->text();
        editSelection([&](ReportObject &o) { if (o.type == ReportObject::Type::Money) o.currencySymbol = symbol; });
    });
    // This signal also fires when fillPanel sets the font, hence the m_filling check.
    connectAction(FontBox, &QFontComboBox::currentFontChanged, this, [this](const QFont &font) {
        if (!m_filling)
            editSelection([&](ReportObject &o) { if (hasText(o)) o.font.family = font.family(); });
    });
    // clicked comes only from the user. A box showing mixed values is tristate; a click takes it
    // from partial to checked, and tristate is dropped so the value is then a plain on or off for
    // all selected objects.
    const auto flag = [this](QCheckBox *box, std::function<void(ReportObject &, bool)> apply) {
        connectAction(box, &QCheckBox::clicked, this, [this, box, apply](bool) {
            if (m_filling)
                return;
            box->setTristate(false);
            const bool on = box->isChecked();
            editSelection([&](ReportObject &o) { apply(o, on); });
        });
    };
    flag(BoldCheck, [](ReportObject &o, bool on) { if (hasText(o)) o.font.bold = on; });
    flag(ItalicCheck, [](ReportObject &o, bool on) { if (hasText(o)) o.font.italic = on; });
    flag(WrapCheck, [](ReportObject &o, bool on) { if (hasText(o)) o.wordWrap = on; });
    flag(ShrinkCheck, [](ReportObject &o, bool on) { if (hasText(o)) o.shrinkToFit = on; });
    // A border is for plain text boxes only, not money boxes; whether to print applies to every
    // type.
    flag(FrameCheck, [](ReportObject &o, bool on) { if (o.type == ReportObject::Type::Text) o.frame = on; });
    flag(PrintableCheck, [](ReportObject &o, bool on) { o.printable = on; });
    // The chosen index is cast to the enum directly, so the items of SCnDesignHAligns (and of
    // SCnDesignVAligns below) must be in the enum's order.
    connectAction(HAlignBox, &QComboBox::activated, this, [this](int index) {
        editSelection([&](ReportObject &o) { if (hasText(o)) o.align = ReportObject::HAlign(index); });
    });
    connectAction(VAlignBox, &QComboBox::activated, this, [this](int index) {
        editSelection([&](ReportObject &o) { if (hasText(o)) o.valign = ReportObject::VAlign(index); });
    });
    // Unlike activated, valueChanged also fires when fillPanel sets the value, so m_filling is
    // checked here.
    connectAction(CellsBox, &QSpinBox::valueChanged, this, [this](int cells) {
        if (!m_filling)
            editSelection([&](ReportObject &o) {
                if (o.type == ReportObject::Type::Money) {
                    o.cells = cells;
                    // The decimals are cut to leave at least one whole-number cell: a box with 2
                    // decimals set to 2 cells keeps 1 decimal.
                    o.decimals = qMin(o.decimals, cells - 1);
                }
            });
    });
    // All four grid fields go through gridEdited, which reads and checks them together.
    for (QLineEdit *e : {GridColumnsEdit, GridRowsEdit, GridLeftEdit, GridTopEdit})
        connectAction(e, &QLineEdit::editingFinished, this, [this] { gridEdited(); });
}

void TReportDesignerFrm::fillVariables()
{
    VariableList->clear();
    for (const DesignerVariable &v : m_variables) {
        auto *item = new QTreeWidgetItem(VariableList);
        // A view is listed by its bare name in a colour of its own; any other variable in
        // brackets, as it is written into content. UserRole and UserRole + 1 hold what
        // VariableTree and insertVariable read.
        const bool view = v.kind == DesignerVariable::Kind::View;
        item->setText(0, view ? v.name : u'[' + v.name + u']');
        item->setText(1, v.description);
        item->setData(0, Qt::UserRole, v.name);
        item->setData(0, Qt::UserRole + 1, view);
        if (view)
            item->setForeground(0, QColor(0x20, 0x4a, 0x87));
    }
}

void TReportDesignerFrm::setCurrentPage(int page)
{
    // A page out of range is ignored, leaving everything as it was.
    if (page < 0 || page >= m_document.pages.size())
        return;
    m_page = page;
    // m_filling keeps the paper boxes' valueChanged from making a paper edit while they are set to
    // this page's size.
    m_filling = true;
    PageCombo->setCurrentIndex(page);
    PaperWidth->setValue(m_document.pages[page].width);
    PaperHeight->setValue(m_document.pages[page].height);
    m_filling = false;
    // The canvas is told the page before the overflow, panel and status are worked out, since they
    // read its selection.
    m_canvas->setDocument(&m_document, page);
    updateOverflow();
    fillPanel();
    updateStatus();
}

bool TReportDesignerFrm::isModified() const
{
    return !m_undo->isClean();
}

std::optional<PreparedReport> TReportDesignerFrm::prepareForScreen(const ReportDocument &document, bool wholePage)
{
    QString error;
    std::optional<PreparedReport> prepared;
    // The sample amount fills every cell of the amount boxes as they are now.
    const QString amount = designerSampleAmount(m_document);
    // Only a non-view variable named Money, in any case, gets the sample amount.
    for (const DesignerVariable &v : m_variables)
        if (v.kind != DesignerVariable::Kind::View && v.name.compare(u"Money", Qt::CaseInsensitive) == 0)
            m_screenEngine->setValue(v.name, designerSampleValue(v, amount));
    if (m_screenEngine->setDocument(document, &error))
        prepared = m_screenEngine->prepare(&error);
    // Only a whole-page preparation decides the error shown in the status row; a successful one
    // clears it.
    if (wholePage)
        m_prepareError = prepared ? QString() : error;
    return prepared;
}

void TReportDesignerFrm::designChanged(int page, const QList<int> &selection)
{
    // The page box is rebuilt when the page to show is not the current one, is past the end, or
    // the number of pages has changed; the page is then clamped into range and shown afresh.
    if (page != m_page || page >= m_document.pages.size() || PageCombo->count() != m_document.pages.size()) {
        m_filling = true;
        PageCombo->clear();
        for (int p = 0; p < m_document.pages.size(); ++p)
            PageCombo->addItem(QString::number(p + 1));
        m_filling = false;
        setCurrentPage(qBound(0, page, int(m_document.pages.size()) - 1));
    } else {
        // Same page, same count: only the paper sizes and the canvas need to follow the document.
        m_filling = true;
        PaperWidth->setValue(m_document.pages[page].width);
        PaperHeight->setValue(m_document.pages[page].height);
        m_filling = false;
        m_canvas->refresh();
    }
    // The selection is set after the page, because showing a page can leave a selection that does
    // not belong to the command's result.
    m_canvas->setSelection(selection);
    updateOverflow();
    fillPanel();
    updateStatus();
}

// The overflow set holds indices into the current page's objects, so it is worked out again after
// every change and every change of page.
void TReportDesignerFrm::updateOverflow()
{
    m_overflow.clear();
    DesignerSampleEvaluator evaluator(m_document, m_variables);
    const QList<ReportObject> &objects = m_document.pages[m_page].objects;
    for (int i = 0; i < objects.size(); ++i)
        if (designerTextOverflows(objects[i], evaluator))
            m_overflow.insert(i);
    m_canvas->setOverflowing(m_overflow);
}

// What the status shows, first that applies: the preparing error, then the first selected box
// whose text overflows, then how many boxes overflow, else nothing.
void TReportDesignerFrm::updateStatus()
{
    QString text = m_prepareError;
    QString colour = QStringLiteral("#a40000");
    if (text.isEmpty()) {
        for (int i : selectedObjects())
            if (m_overflow.contains(i)) {
                text = fillMessage(SCnDesignMsgOverflow, fieldCaption(m_document.pages[m_page].objects[i]));
                break;
            }
    }
    if (text.isEmpty() && !m_overflow.isEmpty())
        text = fillMessage(SCnDesignMsgOverflowCount, QString::number(m_overflow.size()));
    StatusLabel->setStyleSheet(QStringLiteral("color: ") + colour);
    StatusLabel->setText(text);
}

QList<int> TReportDesignerFrm::selectedObjects() const
{
    return m_canvas->selection();
}

void TReportDesignerFrm::selectObjects(const QList<int> &indices)
{
    m_canvas->setSelection(indices);
}

void TReportDesignerFrm::fillPanel()
{
    // The guard lowers m_filling whichever way the method is left.
    m_filling = true;
    const auto guard = qScopeGuard([this] { m_filling = false; });
    const QList<ReportObject> &objects = m_document.pages[m_page].objects;
    QList<const ReportObject *> selected;
    for (int i : selectedObjects())
        selected.append(&objects[i]);
    const bool any = !selected.isEmpty();
    const bool one = selected.size() == 1;

    // A value the selected objects share is shown; differing values leave the field empty.
    const auto shared = [&](auto get) -> std::optional<decltype(get(*selected.first()))> {
        if (!any)
            return std::nullopt;
        const auto first = get(*selected.first());
        for (const ReportObject *o : selected)
            if (!(get(*o) == first))
                return std::nullopt;
        return first;
    };
    const auto showNumber = [&](QLineEdit *e, auto get) {
        const auto v = shared(get);
        e->setText(v ? number(*v) : QString());
        // Marked unmodified, so leaving a field that was only filled here makes no edit.
        e->setModified(false);
    };
    FieldCaption->setText(one ? fieldCaption(*selected.first())
                              : any ? fillMessage(SCnDesignSeveralFields, QString::number(selected.size())) : QString());
    NameEdit->setText(one ? selected.first()->name : QString());
    NameEdit->setEnabled(one);
    // The position fields are enabled only when no selected object sits in a grid cell, as a
    // cell's place and size come from the grid.
    const bool free = any && std::all_of(selected.begin(), selected.end(), [](const ReportObject *o) { return !o->cell; });
    for (QLineEdit *e : {LeftEdit, TopEdit, WidthEdit, HeightEdit})
        e->setEnabled(free);
    showNumber(LeftEdit, [](const ReportObject &o) { return o.rect.x(); });
    showNumber(TopEdit, [](const ReportObject &o) { return o.rect.y(); });
    showNumber(WidthEdit, [](const ReportObject &o) { return o.rect.width(); });
    showNumber(HeightEdit, [](const ReportObject &o) { return o.rect.height(); });
    const bool texts = any && std::all_of(selected.begin(), selected.end(), [](const ReportObject *o) { return hasText(*o); });
    // Text fields are enabled only when every selected object is a text or money box.
    for (QWidget *w : std::initializer_list<QWidget *>{ContentEdit, FontBox, SizeEdit, BoldCheck, ItalicCheck, HAlignBox,
                                                       VAlignBox, WrapCheck, ShrinkCheck})
        w->setEnabled(texts);
    const auto content = texts ? shared([](const ReportObject &o) { return o.text; }) : std::nullopt;
    ContentEdit->setText(content.value_or(QString()));
    ContentEdit->setModified(false);
    const auto family = texts ? shared([](const ReportObject &o) { return o.font.family; }) : std::nullopt;
    // Differing fonts leave the font box with no current font (index -1).
    if (family)
        FontBox->setCurrentFont(QFont(*family));
    else
        FontBox->setCurrentIndex(-1);
    showNumber(SizeEdit, [](const ReportObject &o) { return o.font.size; });
    if (!texts)
        SizeEdit->clear();
    // A disabled box shows unchecked; an enabled box with differing values shows partially checked
    // and is tristate until clicked.
    const auto showFlag = [&](QCheckBox *box, auto get, bool enabled) {
        box->setEnabled(enabled);
        const auto v = enabled ? shared(get) : std::nullopt;
        box->setTristate(enabled && !v);
        box->setCheckState(!v ? (enabled ? Qt::PartiallyChecked : Qt::Unchecked) : *v ? Qt::Checked : Qt::Unchecked);
    };
    showFlag(BoldCheck, [](const ReportObject &o) { return o.font.bold; }, texts);
    showFlag(ItalicCheck, [](const ReportObject &o) { return o.font.italic; }, texts);
    showFlag(WrapCheck, [](const ReportObject &o) { return o.wordWrap; }, texts);
    showFlag(ShrinkCheck, [](const ReportObject &o) { return o.shrinkToFit; }, texts);
    const bool plainTexts = any && std::all_of(selected.begin(), selected.end(), [](const ReportObject *o) {
        return o->type == ReportObject::Type::Text;
    });
    // The border box is enabled only when all selected objects are plain text boxes, as the flag
    // handler changes only those.
    showFlag(FrameCheck, [](const ReportObject &o) { return o.frame; }, plainTexts);
    showFlag(PrintableCheck, [](const ReportObject &o) { return o.printable; }, any);
    const auto h = texts ? shared([](const ReportObject &o) { return int(o.align); }) : std::nullopt;
    HAlignBox->setCurrentIndex(h.value_or(-1));
    const auto v = texts ? shared([](const ReportObject &o) { return int(o.valign); }) : std::nullopt;
    VAlignBox->setCurrentIndex(v.value_or(-1));
    const bool moneys = any && std::all_of(selected.begin(), selected.end(), [](const ReportObject *o) {
        return o->type == ReportObject::Type::Money;
    });
    SymbolEdit->setEnabled(moneys);
    CellsBox->setEnabled(moneys);
    const auto symbol = moneys ? shared([](const ReportObject &o) { return o.currencySymbol; }) : std::nullopt;
    SymbolEdit->setText(symbol.value_or(QString()));
    SymbolEdit->setModified(false);
    const auto cells = moneys ? shared([](const ReportObject &o) { return o.cells; }) : std::nullopt;
    // Differing cell counts show the minimum, 1; m_filling is still set, so this changes no box.
    CellsBox->setValue(cells.value_or(CellsBox->minimum()));

    const ReportPage &page = m_document.pages[m_page];
    GridPanel->setVisible(page.grid.has_value());
    if (page.grid) {
        GridColumnsEdit->setText(joinSizes(page.grid->columns));
        GridRowsEdit->setText(joinSizes(page.grid->rows));
        GridLeftEdit->setText(number(page.grid->left));
        GridTopEdit->setText(number(page.grid->top));
    }
    ActDelete->setEnabled(any);
    ActCopy->setEnabled(any);
    ActDuplicate->setEnabled(any);
    // Aligning needs at least two objects: one to follow and one to move.
    for (QAction *a : {ActAlignLeft, ActAlignRight, ActAlignTop, ActAlignBottom, ActSameWidth, ActSameHeight})
        a->setEnabled(selected.size() > 1);
    // Removing the form picture is enabled when any object of the page is a form picture, whatever
    // is selected.
    bool picture = false;
    for (const ReportObject &o : page.objects)
        picture = picture || isFormPicture(o);
    ActRemovePicture->setEnabled(picture);
}

void TReportDesignerFrm::editSelection(const std::function<void(ReportObject &)> &change, bool movableOnly)
{
    const QList<ReportObject> &objects = m_document.pages[m_page].objects;
    QList<int> indices;
    QList<ReportObject> before, after;
    for (int i : selectedObjects()) {
        // With movableOnly, a grid cell keeps its place and size whatever the change is.
        if (movableOnly && objects[i].cell)
            continue;
        ReportObject changed = objects[i];
        change(changed);
        if (sameObject(changed, objects[i]))
            continue;
        indices.append(i);
        before.append(objects[i]);
        after.append(changed);
    }
    // Nothing changed (the same value, or only cells selected): the panel is refilled, so it again
    // shows what the document holds.
    if (indices.isEmpty()) {
        fillPanel();
        return;
    }
    // Pushing runs the command, which puts the changed objects into the document.
    m_undo->push(new DesignerObjectsCommand(*this, m_page, indices, before, after));
    // The command selects what it changed; the rest of the selection stays selected.
    m_canvas->setSelection(selectedObjects().isEmpty() ? indices : selectedObjects());
}

// The whole page is replaced as one command, which keeps the selection from before it for undo and
// selectAfter for after it.
void TReportDesignerFrm::changePage(const ReportPage &after, const QList<int> &selectAfter)
{
    m_undo->push(new DesignerPageCommand(*this, m_page, m_document.pages[m_page], after, selectedObjects(), selectAfter));
}

void TReportDesignerFrm::numberEdited(QLineEdit *edit, const std::function<void(ReportObject &, double)> &apply,
                                      double low, double high)
{
    // A blank field is the panel's way of showing differing values; leaving it blank changes
    // nothing.
    if (m_filling || !edit->isModified() || edit->text().trimmed().isEmpty())
        return;
    bool ok = false;
    const double value = edit->text().trimmed().toDouble(&ok);
    // A value that is no number, infinite or out of range is refused: the panel shows the
    // document's values again before the message.
    if (!ok || !std::isfinite(value) || value < low || value > high) {
        fillPanel();
        MsgBox(SCnDesignMsgBadNumber, MsgWarning);
        Abort();
    }
    // Rounded to hundredths of a millimetre: 7.128 becomes 7.13.
    const double rounded = std::round(value * 100) / 100;
    editSelection([&](ReportObject &o) { apply(o, rounded); }, edit != SizeEdit);
}

void TReportDesignerFrm::contentEdited()
{
    if (m_filling || !ContentEdit->isModified())
        return;
    // Marked unmodified first, so the editingFinished that follows Enter when the field then loses
    // focus does not make the same edit twice.
    ContentEdit->setModified(false);
    const QString text = ContentEdit->text();
    for (int i : selectedObjects()) {
        const ReportObject &o = m_document.pages[m_page].objects[i];
        // A literal box takes its text as it is written, so only the other text and money boxes
        // need content that parses.
        if (!hasText(o) || o.literal)
            continue;
        // A content that does not parse is refused at once, naming the object and the mistake.
        QString mistake;
        if (!ReportTextTemplate::parse(text, &mistake)) {
            fillPanel();
            MsgBox(fillMessage(SCnDesignMsgExpression, {fieldCaption(o), mistake}), MsgWarning);
            Abort();
        }
    }
    // Every selected text or money box gets the text, the literal ones included.
    editSelection([&](ReportObject &o) { if (hasText(o)) o.text = text; });
}

// A required view is matched by name in any case; such an object may be neither renamed nor
// deleted.
bool TReportDesignerFrm::requiredView(const QString &name) const
{
    for (const DesignerVariable &v : m_variables)
        if (v.required && v.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TReportDesignerFrm::nameEdited()
{
    const QList<int> selection = selectedObjects();
    // A name belongs to one object, so it is edited only with exactly one object selected.
    if (m_filling || !NameEdit->isModified() || selection.size() != 1)
        return;
    NameEdit->setModified(false);
    const QString name = NameEdit->text().trimmed();
    const ReportObject &o = m_document.pages[m_page].objects[selection.first()];
    // An unchanged name, the same in every character, makes no command.
    if (name == o.name)
        return;
    const auto refuse = [&](const QString &message) {
        fillPanel();
        MsgBox(message, MsgWarning);
        Abort();
    };
    if (name.isEmpty() || name.size() > ReportLimits::MaxNameLength)
        refuse(SCnDesignMsgBadName);
    // The object is refused by its present name: a required view keeps it.
    if (requiredView(o.name))
        refuse(fillMessage(SCnDesignMsgViewRequired, fieldCaption(o)));
    const auto [page, index] = m_document.findObject(name);
    // A name used by another object on any page is refused; the object's own place may hold it.
    if (index >= 0 && !(page == m_page && index == selection.first()))
        refuse(SCnDesignMsgNameExists);
    editSelection([&](ReportObject &obj) { obj.name = name; });
}

void TReportDesignerFrm::insertVariable(QTreeWidgetItem *item)
{
    const QList<int> selection = selectedObjects();
    if (!item || selection.isEmpty())
        return;
    const QString name = item->data(0, Qt::UserRole).toString();
    // A view goes in by its name, through nameEdited, so the same checks apply as to a typed name;
    // with several objects selected nothing happens.
    if (item->data(0, Qt::UserRole + 1).toBool()) {
        // A view is found by its object name: the selected object takes it.
        if (selection.size() != 1)
            return;
        NameEdit->setText(name);
        NameEdit->setModified(true);
        nameEdited();
        return;
    }
    // The variable goes in at the cursor of the content, or makes the whole content.
    QString text = ContentEdit->text();
    const bool editing = ContentEdit->hasFocus();
    const QString inserted = u'[' + name + u']';
    // With the focus in the content field the variable is inserted at its cursor: "Total " with
    // the cursor at the end and Date gives "Total [Date]". Otherwise it replaces the whole
    // content. contentEdited then checks and applies it.
    if (editing)
        text.insert(ContentEdit->cursorPosition(), inserted);
    else
        text = inserted;
    ContentEdit->setText(text);
    ContentEdit->setModified(true);
    contentEdited();
}

QString TReportDesignerFrm::uniqueName(const QString &stem, const ReportPage *extra) const
{
    QString base = stem;
    // Trailing digits are removed, so copies of "Money12" are counted from "Money1" rather than
    // becoming "Money121"; a stem of digits only becomes "Memo".
    while (!base.isEmpty() && base.back().isDigit())
        base.chop(1);
    if (base.isEmpty())
        base = QStringLiteral("Memo");
    // Numbers are tried from 1 upwards, and the first name free in the document and in `extra` (a
    // page being built that is not in the document yet) is taken.
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        bool taken = m_document.findObject(name).first >= 0;
        if (extra)
            for (const ReportObject &o : extra->objects)
                taken = taken || o.name.compare(name, Qt::CaseInsensitive) == 0;
        if (!taken)
            return name;
    }
}

int TReportDesignerFrm::insertObject(ReportObject o)
{
    // Added to a copy of the page, at the end (in front of everything), and selected through the
    // page command.
    ReportPage after = m_document.pages[m_page];
    after.objects.append(o);
    const int index = int(after.objects.size()) - 1;
    changePage(after, {index});
    return index;
}

int TReportDesignerFrm::addObject(ReportObject::Type type)
{
    // Any type but money and line, pictures included, gets a new text box.
    switch (type) {
    case ReportObject::Type::Money:
        return addObject(NewObject::Money);
    case ReportObject::Type::Line:
        return addObject(NewObject::Line);
    default:
        return addObject(NewObject::Text);
    }
}

int TReportDesignerFrm::addObject(NewObject kind)
{
    // New objects appear near the top left of what the user sees of the page.
    const ReportPage &page = m_document.pages[m_page];
    // The point 40 pixels in from the canvas's top left, in page millimetres, rounded to whole
    // millimetres and kept on the paper with 20 mm of width and 10 mm of height to spare: on paper
    // 210 mm wide an x of 250 becomes 190. Paper smaller than that puts the object at 0.
    QPointF at = m_canvas->toPage(QPointF(40, 40));
    at.setX(qBound(0.0, std::round(at.x()), qMax(0.0, page.width - 20)));
    at.setY(qBound(0.0, std::round(at.y()), qMax(0.0, page.height - 10)));
    ReportObject o;
    switch (kind) {
    case NewObject::Money:
        o.type = ReportObject::Type::Money;
        o.name = uniqueName(QStringLiteral("Money"));
        o.rect = QRectF(at, QSizeF(60, 9));
        o.text = QStringLiteral("[Money]");
        break;
    case NewObject::Line:
        o.type = ReportObject::Type::Line;
        o.name = uniqueName(QStringLiteral("Line"));
        o.rect = QRectF(at, QSizeF(60, 0));
        o.lineWidth = 0.3;
        break;
    // A rectangle is a framed literal text box with no text.
    case NewObject::Rectangle:
        o.type = ReportObject::Type::Text;
        o.name = uniqueName(QStringLiteral("Frame"));
        o.rect = QRectF(at, QSizeF(40, 20));
        o.literal = true;
        o.frame = true;
        break;
    case NewObject::Text:
        o.type = ReportObject::Type::Text;
        o.name = uniqueName(QStringLiteral("Memo"));
        o.rect = QRectF(at, QSizeF(40, 7));
        break;
    }
    // Cells are looked for row by row, left to right, counting the cells a spanning object covers;
    // on a full grid the object stays free at the point above. A line never goes into a cell.
    if (page.grid && kind != NewObject::Line) {
        // On a grid template the first free cell takes a new text or money box.
        QSet<QPair<int, int>> taken;
        for (const ReportObject &obj : page.objects)
            if (obj.cell)
                for (int r = obj.cell->row; r < obj.cell->row + obj.cell->rowSpan; ++r)
                    for (int c = obj.cell->column; c < obj.cell->column + obj.cell->columnSpan; ++c)
                        taken.insert({r, c});
        for (int r = 0; r < page.grid->rows.size() && !o.cell; ++r)
            for (int c = 0; c < page.grid->columns.size() && !o.cell; ++c)
                if (!taken.contains({r, c})) {
                    o.cell = ReportGridCell{r, c, 1, 1};
                    o.rect = page.grid->cellRect(*o.cell);
                }
    }
    return insertObject(o);
}

void TReportDesignerFrm::addInCell(int row, int column)
{
    const ReportPage &page = m_document.pages[m_page];
    // A cell covered by an object, also through its span, gets nothing.
    for (const ReportObject &o : page.objects)
        if (o.cell && row >= o.cell->row && row < o.cell->row + o.cell->rowSpan && column >= o.cell->column
            && column < o.cell->column + o.cell->columnSpan)
            return;
    ReportObject o;
    o.name = uniqueName(QStringLiteral("Cell"));
    o.cell = ReportGridCell{row, column, 1, 1};
    // page.grid is read without a check: only a page with a grid may reach this.
    o.rect = page.grid->cellRect(*o.cell);
    insertObject(o);
}

bool TReportDesignerFrm::pickPicture(QByteArray *bytes, QImage *image, std::optional<QSizeF> *stated)
{
    const QString path = choosePicture(SCnDesignPictureFiles);
    // A cancelled dialog is false, and nothing happens; a file that gives no picture gets a
    // message naming the file.
    if (path.isEmpty())
        return false;
    *bytes = pictureBytes(path, image, stated);
    if (bytes->isEmpty()) {
        MsgBox(fillMessage(SCnDesignMsgBadPicture, QFileInfo(path).fileName()), MsgWarning);
        Abort();
    }
    return true;
}

void TReportDesignerFrm::addPicture()
{
    QByteArray bytes;
    QImage image;
    if (!pickPicture(&bytes, &image))
        return;
    ReportObject o;
    o.type = ReportObject::Type::Picture;
    o.name = uniqueName(QStringLiteral("Picture"));
    o.pictureData = bytes;
    // 30 mm wide, the height keeping the picture's proportions: 600 x 400 pixels gives 30 x 20 mm.
    // The place is rounded to whole millimetres.
    const double width = 30;
    o.rect = QRectF(m_canvas->toPage(QPointF(40, 40)).toPoint(), QSizeF(width, width * image.height() / image.width()));
    insertObject(o);
}

void TReportDesignerFrm::ImportPictureClick()
{
    QByteArray bytes;
    QImage image;
    std::optional<QSizeF> stated;
    if (!pickPicture(&bytes, &image, &stated))
        return;
    ReportPage after = m_document.pages[m_page];
    // The picture's size on paper, as its file states it or as the clerk measures the form;
    // the paper takes it.
    PictureSizeDialog size(image.size(), stated, QSizeF(after.width, after.height), this);
    if (size.exec() != QDialog::Accepted)
        return;
    // The paper takes the size from the dialog, rounded to tenths of a millimetre.
    after.width = std::round(size.sizeMm().width() * 10) / 10;
    after.height = std::round(size.sizeMm().height() * 10) / 10;
    int index = -1;
    // The first form picture on the page is reused; without one, a new picture that does not print
    // is put first in the list, behind everything, named FormPictureName or a free variant of it.
    for (int i = 0; i < after.objects.size() && index < 0; ++i)
        if (isFormPicture(after.objects[i]))
            index = i;
    if (index < 0) {
        ReportObject o;
        o.type = ReportObject::Type::Picture;
        o.name = m_document.findObject(FormPictureName).first < 0 ? FormPictureName : uniqueName(FormPictureName);
        o.printable = false;
        after.objects.prepend(o);
        index = 0;
    }
    ReportObject &picture = after.objects[index];
    picture.pictureData = bytes;
    picture.picture = image;
    // The picture covers the whole paper, and both the paper size and the picture change in one
    // command, undone together.
    picture.rect = QRectF(0, 0, after.width, after.height);
    changePage(after, {});
}

void TReportDesignerFrm::RemovePictureClick()
{
    ReportPage after = m_document.pages[m_page];
    // The count is taken before asking, so "no" changes nothing and no command is made when no
    // form picture was there.
    const auto before = after.objects.size();
    if (!AskYesNo(SCnDesignMsgRemovePicture))
        return;
    after.objects.removeIf([](const ReportObject &o) { return isFormPicture(o); });
    if (after.objects.size() != before)
        changePage(after, {});
}

void TReportDesignerFrm::deleteSelection()
{
    QList<int> selection = selectedObjects();
    const ReportPage &page = m_document.pages[m_page];
    // The form's picture goes only with its own command; the views a print needs stay.
    selection.removeIf([&](int i) { return isFormPicture(page.objects[i]); });
    for (int i : selection)
        if (requiredView(page.objects[i].name)) {
            MsgBox(fillMessage(SCnDesignMsgViewRequired, fieldCaption(page.objects[i])), MsgWarning);
            Abort();
        }
    if (selection.isEmpty())
        return;
    ReportPage after = page;
    // Removed from the highest index down, so each removal leaves the indices still to be removed
    // in place: for 2 and 5, removing 2 first would make 5 the object after the one meant.
    std::sort(selection.begin(), selection.end(), std::greater<int>());
    for (int i : selection)
        after.objects.removeAt(i);
    changePage(after, {});
}

void TReportDesignerFrm::copySelection()
{
    // The designer's own clipboard, holding copies of the objects as they are now; the form
    // picture is never copied.
    m_clipboard.clear();
    for (int i : selectedObjects()) {
        const ReportObject &o = m_document.pages[m_page].objects[i];
        if (!isFormPicture(o))
            m_clipboard.append(o);
    }
}

void TReportDesignerFrm::pasteClipboard()
{
    if (m_clipboard.isEmpty())
        return;
    ReportPage after = m_document.pages[m_page];
    QList<int> selection;
    // Each copy gets a name free in the document and in the page being built, so copies pasted
    // together differ: with Memo1 and Memo2 in use, pasting Memo1 twice gives Memo3 and Memo4.
    for (ReportObject o : m_clipboard) {
        o.name = uniqueName(o.name, &after);
        if (o.cell)
            o.cell.reset(); // a copy of a cell is a free object beside the grid
        // Moved 2 mm right and down so the copy does not hide the original; the copies are
        // selected.
        o.rect.translate(2, 2);
        after.objects.append(o);
        selection.append(int(after.objects.size()) - 1);
    }
    changePage(after, selection);
}

void TReportDesignerFrm::align(int how)
{
    const QList<int> selection = selectedObjects();
    if (selection.size() < 2)
        return;
    // The first object selected is the one the others follow.
    const QRectF anchor = m_document.pages[m_page].objects[selection.first()].rect;
    editSelection(
        [&](ReportObject &o) {
            switch (how) {
            case 0: o.rect.moveLeft(anchor.left()); break;
            case 1: o.rect.moveRight(anchor.right()); break;
            case 2: o.rect.moveTop(anchor.top()); break;
            case 3: o.rect.moveBottom(anchor.bottom()); break;
            case 4: o.rect.setWidth(anchor.width()); break;
            case 5: o.rect.setHeight(anchor.height()); break;
            }
        },
        true);
}

void TReportDesignerFrm::reorder(bool front)
{
    QList<int> selection = selectedObjects();
    if (selection.isEmpty())
        return;
    // The moved objects keep their order among themselves and are taken out from the back so the
    // other indices hold.
    std::sort(selection.begin(), selection.end());
    const ReportPage &page = m_document.pages[m_page];
    ReportPage after = page;
    QList<ReportObject> moved;
    for (int i : selection)
        moved.append(page.objects[i]);
    for (auto it = selection.crbegin(); it != selection.crend(); ++it)
        after.objects.removeAt(*it);
    // To the front means to the end of the list.
    int at = int(after.objects.size());
    if (!front) {
        // Behind everything but the form's picture.
        at = 0;
        // Only form pictures at the very start are stepped over: objects [P, a, b, c, d] with c
        // and a sent back give [P, a, c, b, d], with a and c selected.
        while (at < after.objects.size() && isFormPicture(after.objects[at]))
            ++at;
    }
    QList<int> newSelection;
    for (int k = 0; k < moved.size(); ++k) {
        after.objects.insert(at + k, moved[k]);
        newSelection.append(at + k);
    }
    changePage(after, newSelection);
}

void TReportDesignerFrm::paperEdited()
{
    if (m_filling)
        return;
    ReportPage after = m_document.pages[m_page];
    const double width = PaperWidth->value();
    const double height = PaperHeight->value();
    // The paper size as it already is makes no command.
    if (after.width == width && after.height == height)
        return;
    // A form picture that covered the paper keeps covering it.
    for (ReportObject &o : after.objects)
        if (isFormPicture(o) && o.rect == QRectF(0, 0, after.width, after.height))
            o.rect = QRectF(0, 0, width, height);
    after.width = width;
    after.height = height;
    changePage(after, selectedObjects());
}

void TReportDesignerFrm::gridEdited()
{
    if (m_filling)
        return;
    ReportPage after = m_document.pages[m_page];
    if (!after.grid)
        return;
    // All four fields are read and checked together; a left or top that is empty or no number is
    // refused like one too large.
    bool okColumns = false, okRows = false, okLeft = false, okTop = false;
    const QList<double> columns = parseSizes(GridColumnsEdit->text(), &okColumns);
    const QList<double> rows = parseSizes(GridRowsEdit->text(), &okRows);
    const double left = GridLeftEdit->text().toDouble(&okLeft);
    const double top = GridTopEdit->text().toDouble(&okTop);
    if (!okColumns || !okRows || !okLeft || !okTop || qAbs(left) > ReportLimits::MaxCoordinate
        || qAbs(top) > ReportLimits::MaxCoordinate) {
        fillPanel();
        MsgBox(SCnDesignMsgBadNumber, MsgWarning);
        Abort();
    }
    ReportGrid &g = *after.grid;
    // Nothing changed in any of the four makes no command.
    if (g.columns == columns && g.rows == rows && g.left == left && g.top == top)
        return;
    // Cells that no longer exist would leave their objects outside the grid.
    for (const ReportObject &o : after.objects)
        if (o.cell && (o.cell->row + o.cell->rowSpan > rows.size() || o.cell->column + o.cell->columnSpan > columns.size())) {
            fillPanel();
            MsgBox(fillMessage(SCnDesignMsgCellInUse, fieldCaption(o)), MsgWarning);
            Abort();
        }
    g.columns = columns;
    g.rows = rows;
    g.left = left;
    g.top = top;
    // Each cell's object is placed and sized again for the new column widths, row heights and
    // position.
    for (ReportObject &o : after.objects)
        if (o.cell)
            o.rect = g.cellRect(*o.cell);
    changePage(after, selectedObjects());
}

void TReportDesignerFrm::SaveClick()
{
    QString error;
    // The engine takes the document first, and refuses it with its reason when it is not valid;
    // the data module then saves the engine's report.
    if (!m_engine.setDocument(m_document, &error)) {
        MsgBox(error, MsgError);
        Abort();
    }
    QString name = m_engine.reportName();
    bool saved = true;
    DataM->RMDesigner1SaveReport(&m_engine, name, false, saved);
    // The stack is marked clean, and the time shown, only when the data module reports the
    // template saved.
    if (saved) {
        m_undo->setClean();
        SavedLabel->setText(fillMessage(SCnDesignSaved, QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
    }
}

void TReportDesignerFrm::SaveAsClick()
{
    ReportDocument copy = m_document;
    QString error;
    // A copy is checked and written, so the design in the window stays as it is.
    if (!copy.validate(&error)) {
        MsgBox(error, MsgError);
        Abort();
    }
    QString path = chooseSaveFile(SCnDesignTemplateFiles);
    if (path.isEmpty())
        return;
    // A name without a suffix gets ".json": "bill" becomes "bill.json", "bill.txt" stays.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".json");
    // The store writes nothing for a save under another name; the file is the designer's.
    QString name = m_engine.reportName();
    bool saved = true;
    if (DataM)
        DataM->RMDesigner1SaveReport(&m_engine, name, true, saved);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was. The stack is not marked clean by this save.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(copy.toJson()) < 0 || !file.commit()) {
        MsgBox(fillMessage(SCnDesignMsgWriteFailed, path), MsgError);
        Abort();
    }
}

void TReportDesignerFrm::OpenClick()
{
    const QString path = chooseOpenFile(SCnDesignTemplateFiles);
    if (path.isEmpty())
        return;
    const QString fileName = QFileInfo(path).fileName();
    QFile file(path);
    QString error;
    std::optional<ReportDocument> opened;
    // A file over 64 MiB is refused without being read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024 * 1024)
        error = fillMessage(SCnDesignMsgReadFailed, path);
    else
        opened = ReportDocument::fromJson(file.readAll(), &error, [this](const ReportObject &o) { return fieldCaption(o); });
    // A template of another kind (free form against grid) cannot be opened in this engine's
    // designer.
    if (opened && opened->kind != m_engine.kind()) {
        error = SCnDesignMsgWrongKind;
        opened.reset();
    }
    if (!opened) {
        // The design in the window stays as it was.
        MsgBox(fillMessage(SCnDesignMsgBadFile, {fileName, error}), MsgError);
        Abort();
    }
    // Opening is one undoable command. setDesignVariables and fillVariables read m_document, so
    // they follow the push, which runs the command.
    m_undo->push(new DesignerDocumentCommand(*this, m_document, *opened));
    setDesignVariables();
    fillVariables();
    setCurrentPage(0);
}

void TReportDesignerFrm::printThroughSetup(const ReportDocument &document, bool samples)
{
    // The print set-up prints the data module's engine for the template's own name, so its
    // stored printer and offsets apply; the engine gets its report back afterwards.
    const bool isGrid = m_engine.kind() == ReportKind::Grid;
    // The template's own report is kept whole and given back by the guard whichever way the method
    // is left, also when the set-up fails or the document is refused.
    ReportEngine &engine = *DataM->engineFor(isGrid);
    const QByteArray kept = engine.saveToData();
    const QString keptName = engine.reportName();
    const QString keptCurrent = CurrentReportName;
    const auto restore = qScopeGuard([&] {
        engine.loadFromData(kept, keptName, nullptr);
        engine.setReportName(keptName);
        CurrentReportName = keptCurrent;
    });
    QString error;
    if (!engine.setDocument(document, &error)) {
        MsgBox(error, MsgError);
        Abort();
    }
    // Only the test print gets the sample values; the calibration page holds literal texts only.
    if (samples)
        setDesignerSamples(engine, m_variables, document);
    // The set-up reads the stored printer and offsets for CurrentReportName, so both it and the
    // engine carry the designer's template name for the print.
    CurrentReportName = m_engine.reportName();
    engine.setReportName(CurrentReportName);
    ShowPrintSetup(this, isGrid);
}

void TReportDesignerFrm::TestPrintClick()
{
    printThroughSetup(m_document, true);
}

ReportDocument TReportDesignerFrm::calibrationDocument() const
{
    const ReportPage &source = m_document.pages[m_page];
    // A page of the current page's size; a grid is copied with its lines switched off, so the
    // cells are placed as the template places them without drawing the grid.
    ReportDocument doc = ReportDocument::empty(ReportKind::FreeForm);
    doc.kind = m_engine.kind();
    ReportPage page;
    page.width = source.width;
    page.height = source.height;
    if (source.grid) {
        page.grid = source.grid;
        page.grid->lines = false;
    }
    int n = 0;
    // Lines, labels and cell boxes share one counter, so every name in the calibration page is
    // different.
    const auto line = [&](QPointF a, QPointF b, double width) {
        ReportObject o;
        o.type = ReportObject::Type::Line;
        o.name = QStringLiteral("Grid%1").arg(++n);
        o.rect = QRectF(a, b);
        o.lineWidth = width;
        page.objects.append(o);
    };
    const auto label = [&](const QRectF &r, const QString &text, double size, bool frame) {
        ReportObject o;
        o.name = QStringLiteral("Label%1").arg(++n);
        o.rect = r;
        o.text = text;
        o.literal = true;
        o.font.size = size;
        o.valign = ReportObject::VAlign::Top;
        o.frame = frame;
        o.lineWidth = 0.3;
        page.objects.append(o);
    };
    // A line every 5 mm, a heavier one and its number every 10 mm.
    for (int x = 5; x < page.width; x += 5) {
        line(QPointF(x, 0), QPointF(x, page.height), x % 10 == 0 ? 0.15 : 0.05);
        if (x % 10 == 0)
            label(QRectF(x + 0.4, 0.4, 8, 3), QString::number(x), 5, false);
    }
    for (int y = 5; y < page.height; y += 5) {
        line(QPointF(0, y), QPointF(page.width, y), y % 10 == 0 ? 0.15 : 0.05);
        if (y % 10 == 0)
            label(QRectF(0.4, y + 0.4, 8, 3), QString::number(y), 5, false);
    }
    // The fields' outlines with the names the clerk knows them by, where the template prints
    // them: inside the box at its top, or, where that would cover another name (a small box
    // with a long name) or the digits of an amount, above or below the box. A name that finds
    // no free place takes its first place all the same: read with care beats not printed.
    constexpr double LabelHeight = 3.6;
    // The digit cells of printable money boxes are taken from the start, so no name is put over
    // them.
    QList<QRectF> taken;
    for (const ReportObject &o : source.objects)
        if (o.printable && o.type == ReportObject::Type::Money && !o.plainAmount)
            taken << o.rect;
    for (const ReportObject &o : source.objects) {
        if (isFormPicture(o) || o.type == ReportObject::Type::Line || !o.printable)
            continue;
        // Every printable field that is not a line or the form picture gets its outline first,
        // with no text.
        label(o.rect, QString(), 6, true);
        const QString caption = fieldCaption(o);
        const double textWidth = reportTextWidth(caption, ReportFont(), 6) + 1.0;
        const bool cellsInside = o.type == ReportObject::Type::Money && !o.plainAmount;
        if (cellsInside) {
            // Every cell outlined and holding a digit, so that each cell can be held against
            // the form.
            ReportObject cells = o;
            cells.name = QStringLiteral("Cells%1").arg(++n);
            cells.literal = true;
            cells.currencySymbol.clear();
            cells.gridLines = true;
            cells.lineWidth = 0.15;
            cells.text = countingDigits(o.cells - o.decimals, o.decimals);
            page.objects.append(cells);
        }
        // The places in order: inside at the top left (not where the cells take the box), then
        // just above the box, then just below it. A place off the paper is skipped; the first one
        // that crosses nothing already taken wins.
        QList<QPointF> places;
        if (!cellsInside)
            places << o.rect.topLeft();
        places << QPointF(o.rect.left(), o.rect.top() - LabelHeight - 0.2) << QPointF(o.rect.left(), o.rect.bottom() + 0.2);
        QRectF name(places.first(), QSizeF(textWidth, LabelHeight));
        for (const QPointF &at : places) {
            const QRectF candidate(at, QSizeF(textWidth, LabelHeight));
            if (candidate.top() < 0 || candidate.bottom() > page.height)
                continue;
            if (std::none_of(taken.begin(), taken.end(), [&](const QRectF &r) { return r.intersects(candidate); })) {
                name = candidate;
                break;
            }
        }
        // Only the name's own rectangle is taken, not the stretched label: a 40 x 8 mm box at (20,
        // 30) whose name fits inside gets a label of 40 x 8 mm, but later names avoid only the
        // name's width by 3.6 mm.
        taken << name;
        const bool inside = name.topLeft() == o.rect.topLeft();
        label(QRectF(name.topLeft(), QSizeF(qMax(textWidth, inside ? o.rect.width() : 0.0), qMax(LabelHeight, inside ? o.rect.height() : 0.0))),
              caption, 6, false);
    }
    doc.pages = {page};
    return doc;
}

void TReportDesignerFrm::CalibrationClick()
{
    printThroughSetup(calibrationDocument(), false);
}

bool TReportDesignerFrm::confirmClose()
{
    // Nothing unsaved closes at once.
    if (!isModified())
        return true;
    // Save, leave the changes, or go back to the design.
    QMessageBox box(QMessageBox::Question, SCnMsgCaption, SCnDesignMsgSaveChanges,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("SaveChangesBox"));
    box.button(QMessageBox::Yes)->setText(SCnMsgButtonYes);
    box.button(QMessageBox::No)->setText(SCnMsgButtonNo);
    box.button(QMessageBox::Cancel)->setText(SCnDesignButtonCancel);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        // Yes closes only when the save ran through and left the stack clean; a refused or failed
        // save keeps the window open with the design.
        return runUserAction([this] { SaveClick(); }) && !isModified();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

// Escape, the window's close button and the close action all come here, so each close asks about
// unsaved changes.
void TReportDesignerFrm::reject()
{
    if (confirmClose())
        QDialog::reject();
}
