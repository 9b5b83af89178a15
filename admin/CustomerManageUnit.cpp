/*
 * The customer window: a form of editors above a sortable, filterable list of the shared Customer
 * data set. RecordEditors binds the editors to the data set's fields. RecordListModel feeds the
 * list through CustomerFilterProxy, and RecordList keeps the view's current row and the data set's
 * together. The toolbar moves between browsing and editing: setstat enables the editors and
 * rereads the type choices before an append or edit, Save checks and posts, and a move in the list
 * cancels the pending change. Import hands a file to CustomerImport and refreshes; export writes
 * the shown columns and rows to an xlsx file.
 */
#include "admin/CustomerManageUnit.h"

#include "data/CustomerImport.h"
#include "data/DataMUnit.h"
#include "data/InputHelpers.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/UserAction.h"
#include "libs/dataset/DataSet.h"
#include "libs/dataset/DbConnection.h"
#include "libs/dataset/DbError.h"
#include "ui/ColumnFilterHeader.h"
#include "ui/GridTexts.h"
#include "ui/Icons.h"
#include "ui/RowNumberHeader.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolBar>
#include <QUuid>
#include <QVBoxLayout>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

// The list's sorting and its filters by column value, chosen from the column headers. A
// customer being added stays in sight as the last row, whatever the sorting and filters.
class CustomerFilterProxy : public QSortFilterProxyModel
{
public:
    CustomerFilterProxy(DataSet *customers, QObject *parent) : QSortFilterProxyModel(parent), m_customers(customers) {}
    // A null value removes the column's filter. An empty value keeps only rows whose cell shows
    // empty text, so callers must keep null and empty apart.
    void setFilter(int column, const QString &value)
    {
        if (value.isNull())
            m_filters.remove(column);
        else
            m_filters.insert(column, value);
        invalidateFilter();
    }
    QString filter(int column) const { return m_filters.value(column); }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        // The row being added or changed stays shown, whatever is typed into it.
        if (row == m_customers->pendingRow() || (m_customers->state() == DataSet::Edit && row == m_customers->recNo()))
            return true;
        // Every filter must equal the cell's display text exactly; for the memo columns that is
        // the lines joined by spaces.
        for (auto it = m_filters.constBegin(); it != m_filters.constEnd(); ++it)
            if (sourceModel()->index(row, it.key(), parent).data().toString() != it.value())
                return false;
        return true;
    }
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        // With the pending row on either side, it sorts greatest when ascending and least when
        // descending, so it ends last both ways. Ascending with right pending: (true == true)
        // gives true, so left comes before it.
        const int pending = m_customers->pendingRow();
        if (pending >= 0 && (left.row() == pending || right.row() == pending))
            return (right.row() == pending) == (sortOrder() == Qt::AscendingOrder);
        return QSortFilterProxyModel::lessThan(left, right);
    }

private:
    DataSet *m_customers;
    QHash<int, QString> m_filters;
};

namespace {
// The list's columns in order; export writes those of them that the header shows.
const QStringList ListColumns = {
    QStringLiteral("CompanyCode"), QStringLiteral("CompanyType"), QStringLiteral("CompanyName"),
    QStringLiteral("ShortName"),   QStringLiteral("Address"),     QStringLiteral("Bank"),
    QStringLiteral("Account"),     QStringLiteral("Linkman"),     QStringLiteral("PhoneNumber"),
    QStringLiteral("Province"),    QStringLiteral("City"),        QStringLiteral("Postcode")};

// A memo's lines side by side, for a cell of the list.
QString RemoveCRLines(const QString &text)
{
    return JoinLines(SplitString(RemoveCR(text), QStringLiteral("\n")), QStringLiteral(" "));
}

bool inEdit(const DataSet *ds)
{
    return ds->state() == DataSet::Edit || ds->state() == DataSet::Insert;
}
} // namespace

TCustomerManageFrm::TCustomerManageFrm(QWidget *parent)
    : QWidget(parent), toolbar(this), m_editors(new RecordEditors(DataM->Customer, this))
{
    setObjectName(QStringLiteral("CustomerManageFrm"));
    setWindowTitle(QStringLiteral("客户信息"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(616, 439);
    setWindowState(Qt::WindowMaximized);
    DataSet *customers = DataM->Customer;
    // The data set is shared through DataM. It is opened here if needed, and closeData closes it
    // when the window goes.
    if (!customers->isActive())
        customers->open();

    toolbar.bar->addSeparator();
    TBImport = toolbar.bar->addAction(MenuImage(27), QStringLiteral("导入"));
    TBImport->setObjectName(QStringLiteral("TBImport"));
    TBExport = toolbar.bar->addAction(MenuImage(26), QStringLiteral("导出"));
    TBExport->setObjectName(QStringLiteral("TBExport"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolbar.bar);
    auto *form = new QGridLayout;
    form->setContentsMargins(12, 8, 12, 8);
    layout->addLayout(form);

    // Creates a line editor and registers it with RecordEditors under its field and caption.
    auto line = [this](const QString &field, const QString &caption) {
        auto *edit = new QLineEdit(this);
        m_editors->addLine(edit, field, caption);
        return edit;
    };
    CompanyCodeEdit = line(QStringLiteral("CompanyCode"), QStringLiteral("企业编码"));
    CompanyNameEdit = line(QStringLiteral("CompanyName"), QStringLiteral("企业名称"));
    ShortNameEdit = line(QStringLiteral("ShortName"), QStringLiteral("企业简称"));
    AddressEdit = line(QStringLiteral("Address"), QStringLiteral("企业地址"));
    CompanyTypeCombo = new QComboBox(this);
    CompanyTypeCombo->setEditable(true);
    // Typed text is kept as the value without being added to the drop-down items.
    CompanyTypeCombo->setInsertPolicy(QComboBox::NoInsert);
    m_editors->addCombo(CompanyTypeCombo, QStringLiteral("CompanyType"), false, QStringLiteral("企业类别"));
    LinkmanEdit = line(QStringLiteral("Linkman"), QStringLiteral("联  系  人"));
    PhoneNumberEdit = line(QStringLiteral("PhoneNumber"), QStringLiteral("联系电话"));
    ProvinceEdit = line(QStringLiteral("Province"), QStringLiteral("省"));
    CityEdit = line(QStringLiteral("City"), QStringLiteral("城市"));
    PostcodeEdit = line(QStringLiteral("Postcode"), QStringLiteral("邮        编"));
    BankMemo = new QPlainTextEdit(this);
    AccountMemo = new QPlainTextEdit(this);
    for (QPlainTextEdit *memo : {BankMemo, AccountMemo}) {
        memo->setTabChangesFocus(true);
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->setMaximumHeight(80);
    }
    m_editors->addMemo(BankMemo, QStringLiteral("Bank"), QStringLiteral("开户银行"));
    m_editors->addMemo(AccountMemo, QStringLiteral("Account"), QStringLiteral("帐        号"));

    // Each label names its field as the list's column and the sheets of import and export do;
    // it is the editor's buddy, so that the editor is known by its label.
    auto label = [this](const char16_t *text, QWidget *buddy = nullptr) {
        auto *l = new QLabel(QString::fromUtf16(text), this);
        l->setBuddy(buddy);
        return l;
    };
    form->addWidget(label(u"企业编码", CompanyCodeEdit), 0, 0);
    form->addWidget(CompanyCodeEdit, 0, 1);
    form->addWidget(label(u"企业名称", CompanyNameEdit), 0, 2);
    form->addWidget(CompanyNameEdit, 0, 3, 1, 3);
    form->addWidget(label(u"企业简称", ShortNameEdit), 1, 0);
    form->addWidget(ShortNameEdit, 1, 1);
    form->addWidget(label(u"企业地址", AddressEdit), 1, 2);
    form->addWidget(AddressEdit, 1, 3, 1, 3);
    form->addWidget(label(u"企业类别", CompanyTypeCombo), 2, 0);
    form->addWidget(CompanyTypeCombo, 2, 1);
    form->addWidget(label(u"联  系  人", LinkmanEdit), 2, 2);
    form->addWidget(LinkmanEdit, 2, 3);
    form->addWidget(label(u"联系电话", PhoneNumberEdit), 2, 4);
    form->addWidget(PhoneNumberEdit, 2, 5);
    form->addWidget(label(u"所在地点"), 3, 0);
    auto *place = new QHBoxLayout;
    place->addWidget(ProvinceEdit);
    place->addWidget(label(u"省", ProvinceEdit));
    form->addLayout(place, 3, 1);
    form->addWidget(label(u"城市", CityEdit), 3, 2);
    form->addWidget(CityEdit, 3, 3);
    form->addWidget(label(u"邮        编", PostcodeEdit), 3, 4);
    form->addWidget(PostcodeEdit, 3, 5);
    form->addWidget(label(u"开户银行", BankMemo), 4, 0, Qt::AlignTop);
    form->addWidget(BankMemo, 4, 1, 1, 2);
    form->addWidget(label(u"帐        号", AccountMemo), 4, 3, Qt::AlignTop);
    form->addWidget(AccountMemo, 4, 4, 1, 2);

    // The tab order follows the form's reading order, including the province editor whose label
    // stands after it.
    setTabOrder(CompanyCodeEdit, CompanyNameEdit);
    setTabOrder(CompanyNameEdit, ShortNameEdit);
    setTabOrder(ShortNameEdit, AddressEdit);
    setTabOrder(AddressEdit, CompanyTypeCombo);
    setTabOrder(CompanyTypeCombo, LinkmanEdit);
    setTabOrder(LinkmanEdit, PhoneNumberEdit);
    setTabOrder(PhoneNumberEdit, ProvinceEdit);
    setTabOrder(ProvinceEdit, CityEdit);
    setTabOrder(CityEdit, PostcodeEdit);
    setTabOrder(PostcodeEdit, BankMemo);
    setTabOrder(BankMemo, AccountMemo);

    TVCustomer = new QTableView(this);
    layout->addWidget(TVCustomer, 1);
    m_model = new RecordListModel(customers, this);
    m_model->setColumns(ListColumns);
    // The titles are the import's header texts, so that an exported list imports back.
    const QList<CustomerColumn> headed = CustomerImport::columns(*customers->connection());
    for (const CustomerColumn &column : headed)
        m_model->setTitle(column.field, column.header);
    // A memo shows its lines side by side in the list.
    for (const QString &field : {QStringLiteral("Bank"), QStringLiteral("Account")})
        m_model->setDisplay(field, [](const QVariant &v) { return RemoveCRLines(v.toString()); });
    m_proxy = new CustomerFilterProxy(customers, this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setSortLocaleAware(true);
    auto *filterHeader = new ColumnFilterHeader(TVCustomer);
    connect(filterHeader, &ColumnFilterHeader::filterButtonClicked, this,
            [this](int column) { runUserAction([&] { showFilterDropDown(column); }); });
    new RowNumberHeader(TVCustomer);
    TVCustomer->setModel(m_proxy);
    TVCustomer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TVCustomer->setSelectionBehavior(QAbstractItemView::SelectRows);
    TVCustomer->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TVCustomer->horizontalHeader()->setSectionsMovable(false);
    TVCustomer->setSortingEnabled(true);
    TVCustomer->sortByColumn(-1, Qt::AscendingOrder); // the book's own order until a header is clicked
    TVCustomer->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TVCustomer->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { runUserAction([&] { showFilterMenu(at); }); });
    // Any change of the list's current row goes to TVCustomerFocusedItemChanged, which cancels a
    // pending add or change.
    m_list = new RecordList(TVCustomer, customers, m_proxy, m_editors, [this] { runUserAction([this] { TVCustomerFocusedItemChanged(); }); });
    // However the pending add or change ends, the window is browsing again.
    m_editors->editEnded = [this] {
        m_editors->setEnabled(false);
        m_editing = false;
        setBrowsing();
    };
    // A move between columns also counts; it is ignored when either index is invalid, as on the
    // first focus.
    connect(TVCustomer->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                if (current.isValid() && previous.isValid())
                    runUserAction([this] { TVCustomerFocusedItemChanged(); });
            });

    connectAction(toolbar.TBClose, &QAction::triggered, this, [this] { TBCloseClick(); });
    connectAction(toolbar.TBAdd, &QAction::triggered, this, [this] { TBAddClick(); });
    connectAction(toolbar.TBEdit, &QAction::triggered, this, [this] { TBEditClick(); });
    connectAction(toolbar.TBDelete, &QAction::triggered, this, [this] { TBDeleteClick(); });
    connectAction(toolbar.TBSave, &QAction::triggered, this, [this] { TBSaveClick(); });
    connectAction(TBImport, &QAction::triggered, this, [this] { TBImportClick(); });
    connectAction(TBExport, &QAction::triggered, this, [this] { TBExportClick(); });

    m_editors->setEnabled(false);
    setBrowsing();
}

TCustomerManageFrm::~TCustomerManageFrm()
{
    // Covers destruction without a close event, for example when the parent goes first.
    closeData();
}

void TCustomerManageFrm::closeData()
{
    // Closing discards a pending add or change.
    DataSet *customers = DataM ? DataM->Customer : nullptr;
    if (customers && customers->isActive()) {
        if (inEdit(customers))
            customers->cancel();
        customers->close();
    }
}

void TCustomerManageFrm::closeEvent(QCloseEvent *event)
{
    // With m_editing false, TVCustomerFocusedItemChanged does nothing while the data set is
    // cancelled and closed.
    m_editing = false;
    closeData();
    QWidget::closeEvent(event);
}

void TCustomerManageFrm::setBrowsing()
{
    toolbar.setBrowsing();
    TBImport->setEnabled(true);
}

// Runs before every append or edit. The type list is read afresh from CustomerLBQuery, skipping
// empty types, so types saved since the last edit are offered. The editors are reloaded last,
// after the combo has its items.
void TCustomerManageFrm::setstat()
{
    toolbar.setEditing(false);
    // An import reloads the book, which would throw away what is being typed.
    TBImport->setEnabled(false);
    m_editors->setEnabled(true);
    CompanyCodeEdit->setFocus();
    m_editing = true;
    DataSet *types = DataM->CustomerLBQuery;
    types->close();
    types->open();
    QStringList items;
    for (int row = 0; row < types->recordCount(); ++row) {
        const QString type = types->valueAt(row, 0).toString();
        if (!type.isEmpty())
            items << type;
    }
    types->close();
    CompanyTypeCombo->clear();
    CompanyTypeCombo->addItems(items);
    m_editors->reload();
}

void TCustomerManageFrm::TBCloseClick()
{
    close();
}

void TCustomerManageFrm::TBAddClick()
{
    setstat();
    DataM->Customer->append();
}

void TCustomerManageFrm::TBEditClick()
{
    // The row changed is the row shown: with every row filtered out there is none.
    if (!DataM->Customer->isEmpty() && !m_list->hasCurrentRow()) {
        MsgBox(SCnNoData, MsgWarning);
        Abort();
    }
    setstat();
    DataM->Customer->edit();
}

void TCustomerManageFrm::TBDeleteClick()
{
    DataSet *customers = DataM->Customer;
    if (customers->isEmpty()) {
        MsgBox(SCnNoData, MsgWarning);
        Abort();
    }
    if (!AskYesNo(SCnMsgDelCustomerConfirm))
        return;
    // The highlighted customers, each as the list read it: one changed or removed by another
    // program meanwhile stops the whole delete (the rollback reads the list again).
    QList<int> rows = m_list->selectedRows();
    if (rows.isEmpty())
        return;
    // Deleted from the highest row down, so each removal leaves the indices still to come
    // unchanged: rows 2, 5 and 7 go as 7, 5, 2.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // A pending change is cancelled first, so moveTo can leave the row.
    if (inEdit(customers))
        customers->cancel();
    // All selected customers go, or none.
    Transaction transaction(*customers->connection());
    for (int row : std::as_const(rows)) {
        customers->moveTo(row);
        customers->deleteRecord();
    }
    transaction.commit();
}

void TCustomerManageFrm::TBSaveClick()
{
    DataSet *customers = DataM->Customer;
    if (CompanyCodeEdit->text().trimmed().isEmpty()) {
        MsgBox(SCnMsgQYBMCheck, MsgWarning);
        Abort();
    }
    if (CompanyNameEdit->text().trimmed().isEmpty()) {
        MsgBox(SCnMsgQYMCCheck, MsgWarning);
        Abort();
    }
    m_editors->checkTexts();
    // Codes are kept without surrounding blanks, as the import and the code prompt keep them:
    // "123 " typed beside "123" is the same code.
    const QString code = customers->value(QStringLiteral("CompanyCode")).toString().trimmed();
    if (code != customers->value(QStringLiteral("CompanyCode")).toString())
        customers->setValue(QStringLiteral("CompanyCode"), code);
    // A code is given to one customer only. A code that restored old data holds twice may
    // stay on a customer whose other fields are changed, so that he can be mended.
    const bool newCode = customers->state() == DataSet::Insert
        || customers->valueAt(customers->recNo(), customers->fieldIndex(QStringLiteral("CompanyCode"))).toString() != code;
    // Any stored row with the code refuses the save, and focus returns to the code editor.
    if (newCode && !customers->connection()->select(QStringLiteral("select 1 from Customer where CompanyCode = :c"),
                                                    {{QStringLiteral(":c"), code}}).isEmpty()) {
        MsgBox(SCnMsgCuntomerExist, MsgWarning);
        CompanyCodeEdit->setFocus();
        Abort();
    }
    customers->post();
    m_editors->setEnabled(false);
    setBrowsing();
}

// Only acts while an add or change is pending: the typed values are dropped and the window browses
// again.
void TCustomerManageFrm::TVCustomerFocusedItemChanged()
{
    if (!m_editing)
        return;
    DataM->Customer->cancel();
    m_editors->setEnabled(false);
    setBrowsing();
    m_editing = false;
}

void TCustomerManageFrm::setColumnFilter(int column, const QString &value)
{
    // The header's filter mark follows the same null-versus-empty rule as the proxy.
    m_proxy->setFilter(column, value);
    if (auto *header = qobject_cast<ColumnFilterHeader *>(TVCustomer->horizontalHeader()))
        header->setFilterActive(column, !value.isNull());
}

QStringList TCustomerManageFrm::columnValues(int column) const
{
    // The column's values over the whole book, whatever the other filters hide.
    QStringList values;
    // Reads the source model, not the proxy, so rows hidden by other filters add their values too;
    // duplicates go and the rest sort by locale.
    for (int row = 0; row < m_model->rowCount(); ++row)
        values << m_model->index(row, column).data().toString();
    values.removeDuplicates();
    std::sort(values.begin(), values.end(), [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
    return values;
}

void TCustomerManageFrm::showFilterDropDown(int column)
{
    // The list's filter holds one value per column, an empty one for the blanks.
    QStringList values = columnValues(column);
    // Blanks is offered as its own choice, so the empty value is left out of the pages.
    values.removeAll(QString());
    ColumnFilterPopup popup(
        [values](const QVariant &after, int limit) {
            QList<ColumnFilterValue> page;
            // after is the last value of the previous page; the next page starts just past its
            // index. A value not found gives indexOf -1, so the page starts again at 0.
            for (qsizetype i = after.isValid() ? values.indexOf(after.toString()) + 1 : 0; i < values.size() && page.size() < limit; ++i)
                page.push_back({values[i], values[i]});
            return page;
        },
        1000, this);
    popup.removeEntry(ColumnFilterPopup::Choice::Custom);
    popup.removeEntry(ColumnFilterPopup::Choice::NonBlanks);
    const QString current = m_proxy->filter(column);
    // A null filter shows as All, an empty one as Blanks, and any other as the chosen value.
    popup.setCurrent(current.isNull() ? ColumnFilterPopup::Choice::All
                     : current.isEmpty() ? ColumnFilterPopup::Choice::Blanks : ColumnFilterPopup::Choice::Value, current);
    QHeaderView *header = TVCustomer->horizontalHeader();
    // The header section in global coordinates, so the popup opens under the clicked column.
    const QRect section(header->mapToGlobal(QPoint(header->sectionViewportPosition(column), 0)),
                        QSize(header->sectionSize(column), header->height()));
    switch (popup.exec(section)) {
    case ColumnFilterPopup::Choice::All:
        setColumnFilter(column, QString());
        break;
    case ColumnFilterPopup::Choice::Blanks:
        setColumnFilter(column, QStringLiteral(""));
        break;
    case ColumnFilterPopup::Choice::Value:
        setColumnFilter(column, popup.chosen().text);
        break;
    // Other results, such as dismissing the popup, leave the filter as it was.
    default:
        break;
    }
}

void TCustomerManageFrm::showFilterMenu(const QPoint &at)
{
    QHeaderView *header = TVCustomer->horizontalHeader();
    const int column = header->logicalIndexAt(at);
    if (column < 0)
        return;
    const QStringList values = columnValues(column);
    QMenu menu(this);
    QAction *all = menu.addAction(gridText(GridText::FilterAll));
    all->setCheckable(true);
    all->setChecked(m_proxy->filter(column).isNull());
    connect(all, &QAction::triggered, this, [this, column] { setColumnFilter(column, QString()); });
    for (const QString &value : std::as_const(values)) {
        // An empty value stands for the customers that leave the column blank.
        QAction *item = menu.addAction(value.isEmpty() ? gridText(GridText::FilterBlanks) : value);
        item->setCheckable(true);
        // QString() compares equal to an empty value, so the isNull test keeps the blanks entry
        // unchecked when no filter is set.
        item->setChecked(m_proxy->filter(column) == value && !m_proxy->filter(column).isNull());
        // A null value from a null cell becomes empty, so choosing it sets a blanks filter instead
        // of clearing the column's filter.
        connect(item, &QAction::triggered, this, [this, column, value] { setColumnFilter(column, value.isNull() ? QStringLiteral("") : value); });
    }
    menu.exec(header->mapToGlobal(at));
}

void TCustomerManageFrm::TBImportClick()
{
    const QString fileName = QFileDialog::getOpenFileName(this, SCnMsgImportTitle, QString(), SCnMsgImportFilter);
    if (fileName.isEmpty())
        return;
    importFrom(fileName);
}

void TCustomerManageFrm::importFrom(const QString &fileName)
{
    DataSet *customers = DataM->Customer;
    // Progress runs in thousandths. The callback returns false once Cancel is pressed, asking
    // CustomerImport::run to stop.
    QProgressDialog progress(SCnMsgImportProgress, SCnMsgImportCancel, 0, 1000, this);
    progress.setWindowTitle(SCnMsgImportTitle);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const CustomerSheet::Outcome outcome = CustomerImport::run(*customers->connection(), fileName, [&](int permille) {
        progress.setValue(permille);
        return !progress.wasCanceled();
    });
    progress.close();
    // The list is reloaded only when rows were imported and the run completed.
    if (outcome.imported > 0 && outcome.result == CustomerSheet::Result::Done && customers->isActive())
        customers->refresh();
    const auto [text, kind] = CustomerImport::message(outcome);
    MsgBox(text, kind);
    if (outcome.result != CustomerSheet::Result::Done)
        Abort();
}

void TCustomerManageFrm::TBExportClick()
{
    QString fileName = QFileDialog::getSaveFileName(this, QString(), QString(), SCnExcelFilesKind);
    if (fileName.isEmpty())
        return;
    // .xlsx is appended unless that suffix is already there in any case: "list.XLSX" is kept,
    // "list.csv" becomes "list.csv.xlsx".
    if (QFileInfo(fileName).suffix().compare(u"xlsx", Qt::CaseInsensitive) != 0)
        fileName += QStringLiteral(".xlsx");
    try {
        exportTo(fileName);
    } catch (const std::exception &) {
        MsgBox(SCnMsgSaveError, MsgError);
        Abort();
    }
}

void TCustomerManageFrm::exportTo(const QString &fileName) const
{
    // Written beside the target under another name and put in its place when complete.
    const QFileInfo target(fileName);
    const QString temporary =
        target.absoluteDir().filePath(u'.' + target.fileName() + u'.' + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp"));
    const QByteArray temporaryName = QFile::encodeName(temporary);
    lxw_workbook *book = workbook_new(temporaryName.constData());
    if (!book)
        throw std::runtime_error("cannot create the spreadsheet file");
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *heading = workbook_add_format(book);
    format_set_bold(heading);
    lxw_format *wrapped = workbook_add_format(book);
    format_set_text_wrap(wrapped);

    const QHeaderView *header = TVCustomer->horizontalHeader();
    QList<int> columns;
    // Columns follow the header's visual order; hidden sections are skipped.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns << logical;
    }
    lxw_error error = LXW_NO_ERROR;
    // Each loop stops at the first libxlsxwriter error, which is then reported once after closing.
    for (int c = 0; c < columns.size() && error == LXW_NO_ERROR; ++c) {
        const QByteArray title = m_proxy->headerData(columns[c], Qt::Horizontal).toString().toUtf8();
        error = worksheet_write_string(sheet, 0, lxw_col_t(c), title.constData(), heading);
    }
    // The stored customers only: a row being added or changed is written as it is stored.
    DataSet *customers = DataM->Customer;
    lxw_row_t sheetRow = 0;
    for (int row = 0; row < m_proxy->rowCount() && error == LXW_NO_ERROR; ++row) {
        const int source = m_proxy->mapToSource(m_proxy->index(row, 0)).row();
        // The pending row is skipped, and sheetRow advances only for written rows, so the sheet
        // has no gap.
        if (source == customers->pendingRow())
            continue;
        ++sheetRow;
        for (int c = 0; c < columns.size() && error == LXW_NO_ERROR; ++c) {
            const QString field = m_model->fieldAt(columns[c]);
            // Texts stay texts (codes, accounts, postcodes keep their leading zeros); a memo
            // keeps one bank or account per line within its cell.
            const QString text = RemoveCR(customers->valueAt(source, customers->fieldIndex(field)).toString());
            // Empty values leave their cells unwritten.
            if (text.isEmpty())
                continue;
            const QByteArray utf8 = text.toUtf8();
            error = worksheet_write_string(sheet, sheetRow, lxw_col_t(c), utf8.constData(),
                                           text.contains(u'\n') ? wrapped : nullptr);
        }
    }
    // workbook_close runs even after a write error, so the book is always closed before the
    // temporary file is removed.
    const lxw_error closed = workbook_close(book);
    if (error != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        QFile::remove(temporary);
        throw std::runtime_error("cannot write the spreadsheet file");
    }
    // Only a complete file is renamed onto the target; on failure the temporary file is removed
    // and the target is left as it was.
    if (std::rename(temporaryName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        QFile::remove(temporary);
        throw std::runtime_error("cannot replace the spreadsheet file");
    }
}
