#include "bills/print/ReportDesignerUnit.h"

#include "data/DataMUnit.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/ReportFunctions.h"
#include "data/UserAction.h"
#include "libs/report/ReportEngine.h"
#include "libs/report/ReportPreview.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

DesignerLauncher &launcher()
{
    static DesignerLauncher current;
    return current;
}

QString kindText(ReportObject::Type type)
{
    switch (type) {
    case ReportObject::Type::Text:
        return QStringLiteral("文本");
    case ReportObject::Type::Money:
        return QStringLiteral("金额框");
    case ReportObject::Type::Picture:
        return QStringLiteral("图片");
    case ReportObject::Type::Line:
        return QStringLiteral("线条");
    }
    return {};
}

QString number(double value)
{
    return QString::number(value, 'f', 1);
}

bool hasText(const ReportObject &o)
{
    return o.type == ReportObject::Type::Text || o.type == ReportObject::Type::Money;
}

} // namespace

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
    TReportDesignerFrm designer(engine, owner);
    designer.exec();
}

TReportDesignerFrm::TReportDesignerFrm(ReportEngine &engine, QWidget *owner)
    : QDialog(owner), m_engine(engine), m_document(engine.document())
{
    setObjectName(QStringLiteral("ReportDesignerFrm"));
    setWindowTitle(InterfaceText(QStringLiteral("模版设计")) + QStringLiteral(" - ") + engine.reportName());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setMinimumSize(800, 560);

    PageCombo = new QComboBox(this);
    PaperWidth = new QDoubleSpinBox(this);
    PaperHeight = new QDoubleSpinBox(this);
    for (QDoubleSpinBox *box : {PaperWidth, PaperHeight}) {
        box->setDecimals(1);
        box->setRange(ReportLimits::MinPaper, ReportLimits::MaxPaper);
        box->setSuffix(QStringLiteral(" mm"));
        box->setKeyboardTracking(false);
    }
    AddButton = new QPushButton(QStringLiteral("添加对象(&A)"), this);
    auto *addMenu = new QMenu(AddButton);
    for (ReportObject::Type type : {ReportObject::Type::Text, ReportObject::Type::Money, ReportObject::Type::Line})
        connectAction(addMenu->addAction(kindText(type)), &QAction::triggered, this, [this, type] {
            const int row = addObject(type);
            ObjectGrid->setCurrentCell(row, ColName);
            ObjectGrid->setFocus();
        });
    AddButton->setMenu(addMenu);
    DeleteButton = new QPushButton(QStringLiteral("删除对象(&D)"), this);
    SaveButton = new QPushButton(QStringLiteral("保存(&S)"), this);
    CloseButton = new QPushButton(QStringLiteral("关闭(&Q)"), this);
    AddButton->setObjectName(QStringLiteral("AddButton"));
    DeleteButton->setObjectName(QStringLiteral("DeleteButton"));
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    CloseButton->setObjectName(QStringLiteral("CloseButton"));

    ObjectGrid = new QTableWidget(0, ColumnCount, this);
    ObjectGrid->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("类型"), QStringLiteral("左(mm)"),
                                           QStringLiteral("上(mm)"), QStringLiteral("宽(mm)"), QStringLiteral("高(mm)"),
                                           QStringLiteral("内容"), QStringLiteral("打印"), QStringLiteral("字号"),
                                           QStringLiteral("金额符号")});
    ObjectGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ObjectGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ObjectGrid->horizontalHeader()->setStretchLastSection(false);
    ObjectGrid->horizontalHeader()->setSectionResizeMode(ColText, QHeaderView::Stretch);
    ObjectGrid->verticalHeader()->setDefaultSectionSize(22);

    Preview = new ReportPreview(this);
    Preview->setZoomMode(ReportPreview::ZoomMode::PageWidth);
    StatusLabel = new QLabel(this);
    StatusLabel->setWordWrap(true);
    StatusLabel->setStyleSheet(QStringLiteral("color: #a40000"));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("页："), this));
    top->addWidget(PageCombo);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("纸张宽："), this));
    top->addWidget(PaperWidth);
    top->addWidget(new QLabel(QStringLiteral("高："), this));
    top->addWidget(PaperHeight);
    top->addStretch();
    top->addWidget(AddButton);
    top->addWidget(DeleteButton);
    top->addSpacing(12);
    top->addWidget(SaveButton);
    top->addWidget(CloseButton);

    auto *previewBox = new QWidget(this);
    auto *previewLayout = new QVBoxLayout(previewBox);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(Preview, 1);
    previewLayout->addWidget(StatusLabel);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(ObjectGrid);
    splitter->addWidget(previewBox);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);

    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(150);
    connect(m_previewTimer, &QTimer::timeout, this, [this] { refreshPreview(); });

    for (int p = 0; p < m_document.pages.size(); ++p)
        PageCombo->addItem(QString::number(p + 1));
    connect(PageCombo, &QComboBox::currentIndexChanged, this, [this](int page) { setCurrentPage(page); });
    connectAction(PaperWidth, &QDoubleSpinBox::valueChanged, this,
                  [this] { setPaperSize(PaperWidth->value(), PaperHeight->value()); });
    connectAction(PaperHeight, &QDoubleSpinBox::valueChanged, this,
                  [this] { setPaperSize(PaperWidth->value(), PaperHeight->value()); });
    connectAction(ObjectGrid, &QTableWidget::cellChanged, this, [this](int row, int column) { cellEdited(row, column); });
    connectAction(DeleteButton, &QPushButton::clicked, this, [this] { deleteObject(ObjectGrid->currentRow()); });
    connectAction(SaveButton, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    setCurrentPage(0);
    refreshPreview();
}

void TReportDesignerFrm::setCurrentPage(int page)
{
    if (page < 0 || page >= m_document.pages.size())
        return;
    m_page = page;
    m_filling = true;
    PageCombo->setCurrentIndex(page);
    PaperWidth->setValue(m_document.pages[page].width);
    PaperHeight->setValue(m_document.pages[page].height);
    m_filling = false;
    fillGrid();
    if (Preview->hasReport())
        Preview->setPage(page + 1);
}

void TReportDesignerFrm::fillGrid()
{
    m_filling = true;
    const QList<ReportObject> &objects = m_document.pages[m_page].objects;
    ObjectGrid->setRowCount(int(objects.size()));
    for (int row = 0; row < objects.size(); ++row) {
        const ReportObject &o = objects[row];
        const auto put = [&](int column, const QString &text, bool editable) {
            auto *item = new QTableWidgetItem(text);
            if (!editable)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            ObjectGrid->setItem(row, column, item);
        };
        // An object placed in a grid cell takes its place and size from the cell.
        const bool free = !o.cell.has_value();
        put(ColName, o.name, true);
        put(ColKind, kindText(o.type), false);
        put(ColLeft, number(o.rect.x()), free);
        put(ColTop, number(o.rect.y()), free);
        put(ColWidth, number(o.rect.width()), free);
        put(ColHeight, number(o.rect.height()), free);
        put(ColText, hasText(o) ? o.text : QString(), hasText(o));
        auto *printable = new QTableWidgetItem;
        printable->setFlags((printable->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        printable->setCheckState(o.printable ? Qt::Checked : Qt::Unchecked);
        ObjectGrid->setItem(row, ColPrintable, printable);
        put(ColFontSize, hasText(o) ? QString::number(o.font.size) : QString(), hasText(o));
        const bool money = o.type == ReportObject::Type::Money;
        put(ColSymbol, money ? o.currencySymbol : QString(), money);
    }
    m_filling = false;
}

void TReportDesignerFrm::cellEdited(int row, int column)
{
    if (m_filling || row < 0 || row >= m_document.pages[m_page].objects.size())
        return;
    ReportObject &o = m_document.pages[m_page].objects[row];
    QTableWidgetItem *item = ObjectGrid->item(row, column);
    const QString text = item ? item->text().trimmed() : QString();
    const auto refuse = [&](const QString &old) {
        // The cell shows the value the object keeps.
        m_filling = true;
        item->setText(old);
        m_filling = false;
        MsgBox(SCnDesignMsgBadNumber, MsgWarning);
        Abort();
    };
    const auto readNumber = [&](double current, double low, double high) {
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !qIsFinite(value) || value < low || value > high)
            refuse(number(current));
        return value;
    };
    const double limit = ReportLimits::MaxCoordinate;
    switch (column) {
    case ColName:
        if (text.isEmpty() || text.size() > ReportLimits::MaxNameLength) {
            refuse(o.name);
        }
        for (int p = 0; p < m_document.pages.size(); ++p)
            for (int i = 0; i < m_document.pages[p].objects.size(); ++i)
                if ((p != m_page || i != row) && m_document.pages[p].objects[i].name.compare(text, Qt::CaseInsensitive) == 0) {
                    m_filling = true;
                    item->setText(o.name);
                    m_filling = false;
                    MsgBox(SCnDesignMsgNameExists, MsgWarning);
                    Abort();
                }
        o.name = text;
        break;
    case ColLeft:
        o.rect.moveLeft(readNumber(o.rect.x(), -limit, limit));
        break;
    case ColTop:
        o.rect.moveTop(readNumber(o.rect.y(), -limit, limit));
        break;
    case ColWidth:
        o.rect.setWidth(readNumber(o.rect.width(), 0, limit));
        break;
    case ColHeight:
        o.rect.setHeight(readNumber(o.rect.height(), 0, limit));
        break;
    case ColText:
        o.text = item->text();
        break;
    case ColPrintable:
        o.printable = item->checkState() == Qt::Checked;
        break;
    case ColFontSize:
        o.font.size = readNumber(o.font.size, 1, 200);
        break;
    case ColSymbol:
        if (text.size() > 4)
            refuse(o.currencySymbol);
        o.currencySymbol = text;
        break;
    default:
        return;
    }
    m_modified = true;
    schedulePreview();
}

QString TReportDesignerFrm::uniqueName(const QString &stem) const
{
    for (int n = 1;; ++n) {
        const QString name = stem + QString::number(n);
        if (m_document.findObject(name).first < 0)
            return name;
    }
}

int TReportDesignerFrm::addObject(ReportObject::Type type)
{
    ReportObject o;
    o.type = type;
    switch (type) {
    case ReportObject::Type::Money:
        o.name = uniqueName(QStringLiteral("Money"));
        o.rect = QRectF(10, 10, 60, 9);
        o.text = QStringLiteral("0");
        break;
    case ReportObject::Type::Line:
        o.name = uniqueName(QStringLiteral("Line"));
        o.rect = QRectF(10, 10, 60, 0);
        break;
    default:
        o.type = ReportObject::Type::Text;
        o.name = uniqueName(QStringLiteral("Memo"));
        o.rect = QRectF(10, 10, 40, 8);
        break;
    }
    m_document.pages[m_page].objects.append(o);
    m_modified = true;
    fillGrid();
    schedulePreview();
    return int(m_document.pages[m_page].objects.size()) - 1;
}

void TReportDesignerFrm::deleteObject(int row)
{
    QList<ReportObject> &objects = m_document.pages[m_page].objects;
    if (row < 0 || row >= objects.size())
        return;
    objects.removeAt(row);
    m_modified = true;
    fillGrid();
    if (!objects.isEmpty())
        ObjectGrid->setCurrentCell(qMin(row, int(objects.size()) - 1), ColName);
    schedulePreview();
}

void TReportDesignerFrm::setPaperSize(double widthMm, double heightMm)
{
    if (m_filling)
        return;
    ReportPage &page = m_document.pages[m_page];
    if (page.width == widthMm && page.height == heightMm)
        return;
    page.width = qBound(ReportLimits::MinPaper, widthMm, ReportLimits::MaxPaper);
    page.height = qBound(ReportLimits::MinPaper, heightMm, ReportLimits::MaxPaper);
    m_modified = true;
    schedulePreview();
}

void TReportDesignerFrm::schedulePreview()
{
    m_previewTimer->start();
}

bool TReportDesignerFrm::refreshPreview()
{
    m_previewTimer->stop();
    // A private engine of the same kind: the template's own default values, the same report
    // functions, and the engines of the data module untouched until the user saves.
    ReportEngine engine(m_engine.kind());
    engine.setUserFunctionHandler(RMReport1UserFunction);
    QString error;
    std::optional<PreparedReport> prepared;
    if (engine.setDocument(m_document, &error))
        prepared = engine.prepare(&error);
    if (!prepared) {
        StatusLabel->setText(error);
        return false;
    }
    StatusLabel->clear();
    const int page = m_page + 1;
    Preview->setReport(std::move(*prepared));
    Preview->setPage(page);
    return true;
}

QString TReportDesignerFrm::previewError() const
{
    return StatusLabel->text();
}

void TReportDesignerFrm::SaveClick()
{
    QString error;
    if (!m_engine.setDocument(m_document, &error)) {
        MsgBox(error, MsgError);
        Abort();
    }
    QString name = m_engine.reportName();
    bool saved = true;
    DataM->RMDesigner1SaveReport(&m_engine, name, false, saved);
    if (saved)
        m_modified = false;
}

bool TReportDesignerFrm::confirmClose()
{
    if (!m_modified)
        return true;
    if (!AskYesNo(SCnDesignMsgSaveChanges))
        return true;
    return runUserAction([this] { SaveClick(); }) && !m_modified;
}

void TReportDesignerFrm::reject()
{
    if (confirmClose())
        QDialog::reject();
}
