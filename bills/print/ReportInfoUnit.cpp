/*
 * The template management window. It lists the print templates of the report table, showing kind
 * and bank codes as names and the marks as check boxes, and lets the use, bank and multi-currency
 * columns be changed in place. Add, edit and copy run the template dialog, copy its choices into
 * the data module's design fields, prepare the engine picked by the grid flag (a new report, or
 * the current row's template data) and then open the designer on it. The data set's current row
 * and the view's current row follow each other, and a pending row edit is posted before a move,
 * before most toolbar actions and on close. Column widths are restored and saved under the window
 * name, and the name columns widen to fit their contents.
 */
#include "bills/print/ReportInfoUnit.h"

#include "bills/print/AddReportUnit.h"
#include "bills/print/ReportDesignerUnit.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/Settings.h"
#include "data/UserAction.h"
#include "libs/dataset/DataSet.h"
#include "libs/dataset/DataSetModel.h"
#include "libs/report/ReportEngine.h"
#include "ui/GridLayoutStore.h"
#include "ui/GridTexts.h"
#include "ui/Icons.h"
#include "ui/RowNumberHeader.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <iterator>

namespace {

// Object name of the window, and the key under which the grid's column layout is restored and
// saved.
const QString WindowName = QStringLiteral("ReportInfoFrm");

// One list column: the data set field it shows and its header text.
struct ListColumn
{
    const char *field;
    const char16_t *header;
};

// The order here fixes the column numbers in ListIndex and the field list given to the model and
// the layout store, so the two must change together.
constexpr ListColumn Columns[] = {
    {"TemplateCode", u"模版编号"},  {"TemplateTypeCode", u"模版种类"}, {"TemplateName", u"模版名称"},
    {"Display", u"是否使用"},       {"BankCode", u"所属银行"},         {"MulCurrency", u"多币种"},
    {"TemplateExplain", u"模版说明"}, {"IsGrid", u"表格设计器"},       {"BuildTime", u"创建时间"},
    {"EditTime", u"修订时间"},      {"EditMan", u"修订人员"},          {"NoDelete", u"不能删除"},
};

// Column numbers matching Columns entry by entry, from LCode = 0 to LNoDelete = 11.
enum ListIndex { LCode, LType, LName, LDisplay, LBank, LMulCurrency, LExplain, LIsGrid, LBuild, LEdit, LEditMan, LNoDelete };

// Columns drawn as check boxes; ReportListModel::data gives them no display text.
bool isBooleanColumn(int column)
{
    return column == LDisplay || column == LMulCurrency || column == LIsGrid || column == LNoDelete;
}

// The only columns setData accepts. NoDelete and IsGrid show a check state but are not made
// checkable by flags, so they stay read-only here.
bool isEditableColumn(int column)
{
    return column == LDisplay || column == LBank || column == LMulCurrency;
}

// A code-to-name list read from a master table when the window opens.
QHash<QString, QString> namesOf(DataSet *table, const char *codeField, const char *nameField)
{
    // The table is opened on first use so the lookup has rows to read.
    if (!table->isActive())
        table->open();
    QHash<QString, QString> names;
    const int code = table->fieldIndex(QLatin1String(codeField));
    const int name = table->fieldIndex(QLatin1String(nameField));
    // A code found on two rows keeps the name of the later row, because insert replaces the
    // earlier entry.
    for (int row = 0; row < table->recordCount(); ++row)
        names.insert(table->valueAt(row, code).toString(), table->valueAt(row, name).toString());
    return names;
}

} // namespace

// The template list: kinds and banks by name, the marks as check boxes, and the three columns
// the user may change written into the data set's pending edit of the row.
class ReportListModel : public DataSetModel
{
public:
    ReportListModel(DataSet *dataSet, QObject *parent) : DataSetModel(dataSet, parent), m_dataSet(dataSet)
    {
        // Names are read once, here; a change to the master tables shows only after reloadNames
        // runs again.
        reloadNames();
    }

    void reloadNames()
    {
        m_typeNames = namesOf(DataM->BasicPJTypeTable, "BillTypeCode", "BillTypeName");
        m_bankNames = namesOf(DataM->BasicBankTable, "BankCode", "Bank");
        // The bank codes are also kept in the bank table's row order, which QHash does not keep,
        // for the order of the bank drop-down.
        m_bankOrder.clear();
        DataSet *banks = DataM->BasicBankTable;
        for (int row = 0; row < banks->recordCount(); ++row)
            m_bankOrder << banks->valueAt(row, banks->fieldIndex(QStringLiteral("BankCode"))).toString();
    }
    const QStringList &bankCodes() const { return m_bankOrder; }
    QString bankName(const QString &code) const { return m_bankNames.value(code); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int column = index.column();
        // The stored value is read in EditRole whatever role is asked, so the name lookups and
        // check states work on the raw code or flag.
        const QVariant value = DataSetModel::data(index, Qt::EditRole);
        // For check columns only CheckStateRole and EditRole answer; DisplayRole returns nothing,
        // so no true/false text appears beside the box.
        if (isBooleanColumn(column)) {
            if (role == Qt::CheckStateRole)
                return value.toBool() ? Qt::Checked : Qt::Unchecked;
            return role == Qt::EditRole ? value : QVariant();
        }
        if (role == Qt::DisplayRole) {
            // A code missing from the kind or bank table shows as empty text, since value()
            // returns an empty string.
            if (column == LType)
                return m_typeNames.value(value.toString());
            if (column == LBank)
                return m_bankNames.value(value.toString());
        }
        return DataSetModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Sections beyond Columns, and vertical headers, fall back to the base model.
        if (orientation == Qt::Horizontal && section >= 0 && section < int(std::size(Columns))) {
            if (role == Qt::DisplayRole)
                return InterfaceText(QString::fromUtf16(Columns[section].header));
            if (role == Qt::TextAlignmentRole)
                return int(Qt::AlignCenter);
        }
        return DataSetModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = DataSetModel::flags(index);
        if (!index.isValid())
            return f;
        // Only Display and MulCurrency get the checkable flag and only Bank the editable flag;
        // every other column keeps the base model's flags.
        if (index.column() == LDisplay || index.column() == LMulCurrency)
            f |= Qt::ItemIsUserCheckable;
        else if (index.column() == LBank)
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || !isEditableColumn(index.column()))
            return false;
        QVariant stored;
        // A check change arrives as CheckStateRole with an int, stored as a bool (Qt::Checked, 2,
        // stores true); the bank arrives as EditRole text from the delegate. Any other role and
        // column pairing is refused with false.
        if (role == Qt::CheckStateRole && index.column() != LBank)
            stored = value.toInt() == Qt::Checked;
        else if (role == Qt::EditRole && index.column() == LBank)
            stored = value.toString();
        else
            return false;
        const QString field = fieldAt(index.column());
        // The change stays pending until the user leaves the row, as in the other grids.
        return runUserAction([&] {
            // The data set is moved only when the edited row is not already current, so editing
            // the current row causes no row change.
            if (m_dataSet->recNo() != index.row())
                m_dataSet->moveTo(index.row());
            // edit() leaves the row in edit state after setValue; postPendingEdit posts it later,
            // when the row changes, a toolbar action starts or the window closes.
            m_dataSet->edit();
            m_dataSet->setValue(field, stored);
        });
    }

private:
    DataSet *m_dataSet;
    QHash<QString, QString> m_typeNames;
    QHash<QString, QString> m_bankNames;
    QStringList m_bankOrder;
};

namespace {

// The bank column's drop-down of bank names (and an empty entry for "no bank").
class BankDelegate : public QStyledItemDelegate
{
public:
    BankDelegate(ReportListModel *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *combo = new QComboBox(parent);
        // The first entry has empty text and empty data, so choosing it stores an empty bank code.
        combo->addItem(QString(), QString());
        for (const QString &code : m_model->bankCodes())
            combo->addItem(m_model->bankName(code), code);
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        // findData gives -1 for a code that is not in the list, and qMax turns that into the empty
        // first entry.
        combo->setCurrentIndex(qMax(0, combo->findData(index.data(Qt::EditRole).toString())));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // Goes through ReportListModel::setData in EditRole, which the model accepts only for the
        // bank column.
        model->setData(index, static_cast<QComboBox *>(editor)->currentData().toString(), Qt::EditRole);
    }

private:
    ReportListModel *m_model;
};

} // namespace

// The field names in Columns order, used both as the model's columns and as the layout store's
// field list.
QStringList TReportInfoFrm::columnFields()
{
    QStringList fields;
    for (const ListColumn &c : Columns)
        fields << QLatin1String(c.field);
    return fields;
}

TReportInfoFrm::TReportInfoFrm(QWidget *parent) : QWidget(parent)
{
    setObjectName(WindowName);
    setWindowTitle(QStringLiteral("打印模版"));
    // The window is deleted on close, so the destructor runs after closeEvent; m_layoutSaved keeps
    // the layout from being written twice.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(704, 422);
    setWindowState(Qt::WindowMaximized);

    // The report table is opened before the model is built, so the model starts with its rows.
    DataSet *reports = DataM->BasicReportTable;
    if (!reports->isActive())
        reports->open();

    ToolBar1 = new QToolBar(QStringLiteral("系统设置工具栏"), this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar1->setMovable(false);
    TBExit = ToolBar1->addAction(MenuImage(19), QStringLiteral("退出"));
    ToolBar1->addSeparator();
    TBAdd = ToolBar1->addAction(MenuImage(20), QStringLiteral("新增"));
    TBEdit = ToolBar1->addAction(MenuImage(21), QStringLiteral("修改"));
    TBDelete = ToolBar1->addAction(MenuImage(22), QStringLiteral("删除"));
    TBCopy = ToolBar1->addAction(MenuImage(28), QStringLiteral("复制"));
    TBRestore = ToolBar1->addAction(MenuImage(29), QStringLiteral("恢复"));
    TBRestore->setToolTip(QStringLiteral("恢复模版为初始状态"));
    TBExit->setObjectName(QStringLiteral("TBExit"));
    TBAdd->setObjectName(QStringLiteral("TBAdd"));
    TBEdit->setObjectName(QStringLiteral("TBEdit"));
    TBDelete->setObjectName(QStringLiteral("TBDelete"));
    TBCopy->setObjectName(QStringLiteral("TBCopy"));
    TBRestore->setObjectName(QStringLiteral("TBRestore"));

    CheckBox1 = new QCheckBox(QStringLiteral("大写月份3-9前补零"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("大写金额使用元(不选为圆)"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));

    TVReport = new QTableView(this);
    TVReport->setObjectName(QStringLiteral("TVReport"));
    m_model = new ReportListModel(reports, this);
    m_model->setColumns(columnFields());
    new RowNumberHeader(TVReport);
    TVReport->setModel(m_model);
    TVReport->setItemDelegateForColumn(LBank, new BankDelegate(m_model, TVReport));
    TVReport->setSelectionBehavior(QAbstractItemView::SelectRows);
    TVReport->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cell editing starts only by clicking an already selected cell or by the edit key, so a
    // double click can open the template dialog instead.
    TVReport->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    TVReport->horizontalHeader()->setSectionsMovable(false);
    TVReport->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 8, 0);
    top->addWidget(ToolBar1);
    top->addSpacing(16);
    top->addWidget(CheckBox1);
    top->addWidget(CheckBox2);
    top->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(TVReport, 1);

    Navigator = new QToolBar(this);
    Navigator->setObjectName(QStringLiteral("Navigator"));
    Navigator->setIconSize(QSize(16, 16));
    Navigator->setMovable(false);
    // Each navigator button works out its target row only when triggered. moveToRow posts the
    // pending edit and then ignores a row outside 0..recordCount-1, so Previous on row 0 (target
    // -1) leaves the current row in place.
    const auto navigate = [this](const char *icon, GridText hint, std::function<int()> target) {
        QAction *action = Navigator->addAction(ThemeImage("actions", icon), gridText(hint));
        setGridTextHint(Navigator->widgetForAction(action), hint);
        connectAction(action, &QAction::triggered, this, [this, target] { moveToRow(target()); });
    };
    navigate("go-first", GridText::FirstRecord, [] { return 0; });
    navigate("go-previous", GridText::PriorRecord, [reports] { return reports->recNo() - 1; });
    navigate("go-next", GridText::NextRecord, [reports] { return reports->recNo() + 1; });
    navigate("go-last", GridText::LastRecord, [reports] { return reports->recordCount() - 1; });
    layout->addWidget(Navigator);

    // Leaving a row stores what was changed in it; the data set's row follows the list's.
    connect(TVReport->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, reports](const QModelIndex &current) {
                // The list following the data set (to a row being added, say) is no move.
                if (!current.isValid() || current.row() == reports->recNo())
                    return;
                // A failed post cancels the row's changes and rethrows from postPendingEdit. The
                // row is compared again after posting, so the data set is moved only if it is not
                // already on the chosen row.
                runUserAction([this] { postPendingEdit(); });
                if (current.row() != reports->recNo())
                    runUserAction([&] { reports->moveTo(current.row()); });
            });
    // Selects the data set's row in the view while keeping the current column, or column 0 when
    // there is none. A negative row, as on an empty set, and a row already current are skipped,
    // which also keeps the currentRowChanged handler from acting on it.
    const auto follow = [this](int row) {
        if (row >= 0 && TVReport->currentIndex().row() != row)
            TVReport->setCurrentIndex(m_model->index(row, qMax(0, TVReport->currentIndex().column())));
    };
    connect(reports, &DataSet::currentChanged, TVReport, follow);
    // A model reset clears the view's current index, so the data set's row is selected again.
    connect(m_model, &QAbstractItemModel::modelReset, TVReport, [reports, follow] { follow(reports->recNo()); });
    follow(reports->recNo());
    // A double click on an editable column is left to cell editing; on any other column it opens
    // the current template for a change.
    connect(TVReport, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!isEditableColumn(index.column()))
            runUserAction([this] { TBEditClick(); });
    });

    // Enter on a row opens it for a change, as the double click does.
    auto *enter = new QShortcut(QKeySequence(Qt::Key_Return), TVReport, nullptr, nullptr, Qt::WidgetShortcut);
    // Being a widget shortcut, Enter acts only while the table has focus.
    connectAction(enter, &QShortcut::activated, this, [this] { TBEditClick(); });

    // When restore reports failure, the columns are sized to their contents instead.
    if (!GridLayoutStore::restore(TVReport, WindowName, columnFields()))
        TVReport->resizeColumnsToContents();
    // The columns that name a template (its code, kind, name and bank) show every name whole:
    // a width saved before a longer name was added, or in the other language's face, widens.
    const auto fitNames = [this] {
        // For each shown name column, the width after resizeColumnToContents is compared with the
        // old one. A saved 120 px whose names need 150 px becomes 150; a saved 200 px whose names
        // need 150 px stays 200.
        for (int column : {LCode, LType, LName, LBank}) {
            if (TVReport->isColumnHidden(column))
                continue;
            const int width = TVReport->columnWidth(column);
            TVReport->resizeColumnToContents(column);
            if (TVReport->columnWidth(column) < width)
                TVReport->setColumnWidth(column, width); // wider by the clerk's choice: kept
        }
    };
    fitNames();
    // Queued, so the columns are measured after the view has taken in the change.
    connect(m_model, &QAbstractItemModel::modelReset, TVReport, fitNames, Qt::QueuedConnection);
    connect(m_model, &QAbstractItemModel::rowsInserted, TVReport, fitNames, Qt::QueuedConnection);
    connect(m_model, &QAbstractItemModel::dataChanged, TVReport, fitNames, Qt::QueuedConnection);
    // Kept for showEvent and changeEvent; changeEvent checks that it is set, because a font or
    // style change can arrive before the constructor gets this far.
    m_fitNames = fitNames;

    // The check boxes start from the current values of the globals.
    CheckBox1->setChecked(MonthAdd0);
    CheckBox2->setChecked(DXYuan);
    connectAction(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connectAction(CheckBox2, &QCheckBox::clicked, this, [this] { CheckBox2Click(); });

    connectAction(TBExit, &QAction::triggered, this, [this] { TBExitClick(); });
    connectAction(TBAdd, &QAction::triggered, this, [this] { TBAddClick(); });
    connectAction(TBEdit, &QAction::triggered, this, [this] { TBEditClick(); });
    connectAction(TBDelete, &QAction::triggered, this, [this] { TBDeleteClick(); });
    connectAction(TBCopy, &QAction::triggered, this, [this] { TBCopyClick(); });
    connectAction(TBRestore, &QAction::triggered, this, [this] { TBRestoreClick(); });

    // By default the dialog runs modally and counts as confirmed only when accepted; runDialog can
    // be replaced.
    runDialog = [](TAddReportFrm &dialog) { return dialog.exec() == QDialog::Accepted; };
}

TReportInfoFrm::~TReportInfoFrm()
{
    // Saves the layout if closeEvent has not already done so.
    saveLayout();
}

void TReportInfoFrm::saveLayout()
{
    // Written at most once per window, since both closeEvent and the destructor call this.
    if (m_layoutSaved)
        return;
    m_layoutSaved = true;
    // A layout that cannot be written costs the user his column widths, nothing else.
    runUserAction([this] { GridLayoutStore::save(TVReport, WindowName, columnFields()); });
}

void TReportInfoFrm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Measured again once the window has its look (a skin, the language's face).
    QTimer::singleShot(0, this, [this] { m_fitNames(); });
}

void TReportInfoFrm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) && m_fitNames)
        QTimer::singleShot(0, this, [this] { m_fitNames(); });
}

void TReportInfoFrm::closeEvent(QCloseEvent *event)
{
    // A change of the list still pending is stored, not lost with the window.
    runUserAction([this] { postPendingEdit(); });
    // The pending edit is posted before the layout is saved and the base class handles the close.
    saveLayout();
    QWidget::closeEvent(event);
}

void TReportInfoFrm::postPendingEdit()
{
    DataSet *reports = DataM->BasicReportTable;
    // Only a row in edit or insert state has anything to post; in any other state nothing happens.
    if (reports->state() != DataSet::Edit && reports->state() != DataSet::Insert)
        return;
    try {
        reports->post();
    } catch (...) {
        // A failed post cancels the row's changes, so the data set does not stay in edit state,
        // and the error still reaches the caller.
        reports->cancel();
        throw;
    }
}

void TReportInfoFrm::moveToRow(int row)
{
    postPendingEdit();
    DataSet *reports = DataM->BasicReportTable;
    if (row >= 0 && row < reports->recordCount())
        reports->moveTo(row);
}

void TReportInfoFrm::CheckBox1Click()
{
    const bool on = CheckBox1->isChecked();
    // The setting is written to the settings file first, then the global is set to match.
    IniWriteBool(SetIniFile(), AppSection, QStringLiteral("MonthAdd0"), on);
    MonthAdd0 = on;
}

void TReportInfoFrm::CheckBox2Click()
{
    const bool on = CheckBox2->isChecked();
    IniWriteBool(SetIniFile(), AppSection, QStringLiteral("DXYuan"), on);
    DXYuan = on;
}

void TReportInfoFrm::TBExitClick()
{
    close();
}

// Posts any pending edit and opens the table, then stops the action with the empty-data message
// when there are no rows. kind is the message type: MsgWarning for edit, copy and delete, MsgError
// for restore.
void TReportInfoFrm::requireRows(int kind)
{
    postPendingEdit();
    DataSet *reports = DataM->BasicReportTable;
    if (!reports->isActive())
        reports->open();
    if (reports->isEmpty()) {
        MsgBox(SCnMBDataIsEmpty, kind);
        Abort();
    }
}

// Copies the dialog's choices into the data module's design fields, which the designer's save
// stores with the template.
void TReportInfoFrm::fillDesignFields(const TAddReportFrm &dialog)
{
    DataM->DesignTemplateCode = dialog.MBBH_Edit->text();
    DataM->DesignTemplateTypeCode = dialog.chosenTypeCode();
    DataM->DesignBankCode = dialog.chosenBankCode();
    DataM->DesignTemplateName = dialog.MBMC_Edit->text();
    DataM->DesignTemplateExplain = dialog.MBSM_Edit->text();
    DataM->DesignIsGrid = dialog.IsGrid_Check->isChecked();
    DataM->DesignNoDelete = dialog.CanDelete_Check->isChecked();
    DataM->DesignDisplay = dialog.Display_Check->isChecked();
    DataM->DesignMulCurrency = dialog.MulCurrency_check->isChecked();
}

void TReportInfoFrm::loadCurrentIntoEngine()
{
    DataSet *reports = DataM->BasicReportTable;
    // The engine is picked by DesignIsGrid, so fillDesignFields must run first, as every caller
    // does.
    ReportEngine *engine = DataM->engineFor(DataM->DesignIsGrid);
    const QString name = reports->value(QStringLiteral("TemplateName")).toString();
    QString error;
    // When the load fails, the engine's message is shown, the action is aborted and the report
    // name is left unset.
    if (!engine->loadFromData(reports->asBytes(QStringLiteral("TemplateData")), name, &error)) {
        MsgBox(error, MsgError);
        Abort();
    }
    engine->setReportName(name);
}

void TReportInfoFrm::TBAddClick()
{
    postPendingEdit();
    TAddReportFrm dialog(this);
    DataM->IsNewTemplate = true;
    if (!runDialog(dialog))
        return;
    fillDesignFields(dialog);
    // A new template marked NoDelete is also saved as a backup.
    DataM->SaveBackupToo = DataM->DesignNoDelete;
    ReportEngine *engine = DataM->engineFor(DataM->DesignIsGrid);
    engine->newReport();
    engine->setReportName(DataM->DesignTemplateName);
    OpenReportDesigner(*engine, this);
}

void TReportInfoFrm::TBEditClick()
{
    requireRows(MsgWarning);
    DataSet *reports = DataM->BasicReportTable;
    TAddReportFrm dialog(this);
    DataM->IsNewTemplate = false;
    // The mark is read before the dialog runs, so a change to it can be told apart later.
    const bool wasNoDelete = reports->asBoolean(QStringLiteral("NoDelete"));
    dialog.MBBH_Edit->setText(reports->value(QStringLiteral("TemplateCode")).toString());
    dialog.PresetTypeCode = reports->value(QStringLiteral("TemplateTypeCode")).toString();
    dialog.PresetBankCode = reports->value(QStringLiteral("BankCode")).toString();
    dialog.MBMC_Edit->setText(reports->value(QStringLiteral("TemplateName")).toString());
    dialog.MBSM_Edit->setText(reports->value(QStringLiteral("TemplateExplain")).toString());
    dialog.IsGrid_Check->setChecked(reports->asBoolean(QStringLiteral("IsGrid")));
    // The grid kind of an existing template cannot be changed in the dialog; it also picks the
    // engine that loads the template data.
    dialog.IsGrid_Check->setEnabled(false);
    dialog.CanDelete_Check->setChecked(wasNoDelete);
    dialog.Display_Check->setChecked(reports->asBoolean(QStringLiteral("Display")));
    dialog.MulCurrency_check->setChecked(reports->asBoolean(QStringLiteral("MulCurrency")));
    if (!runDialog(dialog))
        return;
    fillDesignFields(dialog);
    // A backup is saved only when the mark is newly set: wasNoDelete false and DesignNoDelete true
    // gives true, and an already marked template gives false.
    DataM->SaveBackupToo = !wasNoDelete && DataM->DesignNoDelete;
    loadCurrentIntoEngine();
    OpenReportDesigner(*DataM->engineFor(DataM->DesignIsGrid), this);
}

void TReportInfoFrm::TBCopyClick()
{
    requireRows(MsgWarning);
    DataSet *reports = DataM->BasicReportTable;
    TAddReportFrm dialog(this);
    DataM->IsNewTemplate = true;
    dialog.IsCopy = true;
    // Set before the dialog; fillDesignFields then takes it from the disabled, preset
    // IsGrid_Check, so the value stays the same.
    DataM->DesignIsGrid = reports->asBoolean(QStringLiteral("IsGrid"));
    dialog.IsGrid_Check->setChecked(DataM->DesignIsGrid);
    dialog.IsGrid_Check->setEnabled(false);
    dialog.PresetTypeCode = reports->value(QStringLiteral("TemplateTypeCode")).toString();
    // The proposed name keeps within the field's width.
    dialog.MBMC_Edit->setText(reports->value(QStringLiteral("TemplateName")).toString() + u'1');
    dialog.MulCurrency_check->setChecked(reports->asBoolean(QStringLiteral("MulCurrency")));
    if (!runDialog(dialog))
        return;
    fillDesignFields(dialog);
    // As with a new template, the copy gets a backup only if it is marked NoDelete.
    DataM->SaveBackupToo = DataM->DesignNoDelete;
    loadCurrentIntoEngine();
    // The copy goes by its own name from the start.
    DataM->engineFor(DataM->DesignIsGrid)->setReportName(DataM->DesignTemplateName);
    OpenReportDesigner(*DataM->engineFor(DataM->DesignIsGrid), this);
}

void TReportInfoFrm::TBDeleteClick()
{
    requireRows(MsgWarning);
    DataSet *reports = DataM->BasicReportTable;
    // A template marked NoDelete is refused with a message before any confirmation.
    if (reports->asBoolean(QStringLiteral("NoDelete"))) {
        MsgBox(SCnMBCanNotDel, MsgWarning);
        Abort();
    }
    if (!AskYesNo(SCnMBDelConfirm))
        return;
    reports->deleteRecord();
}

void TReportInfoFrm::TBRestoreClick()
{
    requireRows(MsgError);
    DataSet *reports = DataM->BasicReportTable;
    // Only a template marked NoDelete can be restored from a backup; any other is refused.
    if (!reports->asBoolean(QStringLiteral("NoDelete"))) {
        MsgBox(SCnMBDataNotBak, MsgError);
        Abort();
    }
    // Read afresh: the backup rows that start-up or another design wrote since are seen.
    DataSet *backups = DataM->BasicReportTableBak;
    if (backups->isActive())
        backups->refresh();
    else
        backups->open();
    const QString code = reports->value(QStringLiteral("TemplateCode")).toString();
    // The backup row is found by the template's code; without one the restore stops with a
    // message.
    if (!backups->locate(QStringLiteral("TemplateCode"), {code})) {
        MsgBox(SCnMBBakNotExist, MsgError);
        Abort();
    }
    try {
        reports->edit();
        // Only TemplateData is replaced from the backup; the name, kind, bank and marks of the row
        // are kept.
        reports->setValue(QStringLiteral("TemplateData"), backups->asBytes(QStringLiteral("TemplateData")));
        reports->post();
    } catch (const SilentAbort &) {
        throw;
    } catch (...) {
        if (reports->state() == DataSet::Edit)
            reports->cancel();
        MsgBox(SCnRestoreError, MsgError);
        Abort();
    }
    MsgBox(SCnRestoreSucess, MsgInformation);
}
