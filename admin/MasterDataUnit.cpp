/*
 * Implements a shared dialog for editing one table of master data, plus its three concrete
 * windows. The base class stacks a toolbar, a form of editors bound to the data set through
 * RecordEditors, and a read-only table view, and it routes each toolbar action to a TB handler.
 * Add and Edit enable the editors and set m_editing, and each subclass's TBSaveClick checks its
 * fields, posts and returns to browsing. A row move or closing the window cancels a pending add or
 * change. After changes, or on closing, the subclasses rebuild global lookup lists.
 */
#include "admin/MasterDataUnit.h"

#include "data/DataMUnit.h"
#include "data/ErrorTexts.h"
#include "data/Globals.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/UserAction.h"
#include "libs/dataset/DataSet.h"
#include "libs/dataset/DbError.h"
#include "ui/RowNumberHeader.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// True while the data set holds a pending add (Insert) or change (Edit); callers use it to decide
// whether to post, cancel or skip a refresh.
bool inEdit(const DataSet *ds)
{
    return ds->state() == DataSet::Edit || ds->state() == DataSet::Insert;
}

// A data set left open by start-up or another window may be out of date: show the table as
// it is now.
void openFresh(DataSet *ds)
{
    // An open data set with a pending add or change is left as it is rather than refreshed.
    if (!ds->isActive())
        ds->open();
    else if (!inEdit(ds))
        ds->refresh();
}

// Walks the data set from its first row to its last, adding "first=second" per row; the
// data set stays on its last row.
void rebuildList(DataSet *ds, NameValueList &list, const QString &first, const QString &second)
{
    if (!ds->isActive())
        ds->open();
    // Clearing first means a second rebuild replaces the entries instead of duplicating them.
    list.clear();
    for (ds->first(); !ds->eof(); ds->next())
        list.add(ds->text(first), ds->text(second));
}
} // namespace

// The toolbar sits at the window's edge with no margins, and the list gets stretch factor 1 so it
// takes any spare height; the form rows are added later by the subclasses.
MasterDataDialog::MasterDataDialog(DataSet *dataSet, const QString &caption, QWidget *parent)
    : QDialog(parent), toolbar(this), m_dataSet(dataSet), m_editors(new RecordEditors(dataSet, this))
{
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolbar.bar);
    m_form = new QFormLayout;
    m_form->setContentsMargins(12, 8, 12, 8);
    layout->addLayout(m_form);
    List = new QTableView(this);
    layout->addWidget(List, 1);

    // TBSaveClick is virtual, so this connection runs the subclass's own save.
    connectAction(toolbar.TBClose, &QAction::triggered, this, [this] { TBCloseClick(); });
    connectAction(toolbar.TBAdd, &QAction::triggered, this, [this] { TBAddClick(); });
    connectAction(toolbar.TBEdit, &QAction::triggered, this, [this] { TBEditClick(); });
    connectAction(toolbar.TBDelete, &QAction::triggered, this, [this] { TBDeleteClick(); });
    connectAction(toolbar.TBSave, &QAction::triggered, this, [this] { TBSaveClick(); });
}

// Rows appear in the form in the order of these calls, and each edit is registered with m_editors
// under its field name and label.
QLineEdit *MasterDataDialog::addLine(const QString &label, const QString &field)
{
    auto *edit = new QLineEdit(this);
    m_form->addRow(label, edit);
    m_editors->addLine(edit, field, label);
    return edit;
}

// Must run after every addLine and combo has been added, because the RecordList built here is
// given m_editors.
void MasterDataDialog::finishLayout(const QStringList &columns)
{
    m_model = new RecordListModel(m_dataSet, this);
    m_model->setColumns(columns);
    new RowNumberHeader(List);
    List->setModel(m_model);
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->horizontalHeader()->setSectionsMovable(false);
    List->horizontalHeader()->setStretchLastSection(true);
    List->setSortingEnabled(false);
    // The focused-row callback goes through runUserAction, so a row move while editing reaches
    // focusedRecordChanged.
    m_list = new RecordList(List, m_dataSet, nullptr, m_editors, [this] { runUserAction([this] { focusedRecordChanged(); }); });
    // However the pending add or change ends, the window is browsing again.
    m_editors->editEnded = [this] {
        m_editors->setEnabled(false);
        m_editing = false;
        setBrowsing();
    };
    // The window starts browsing, with the editors disabled until Add or Edit.
    m_editors->setEnabled(false);
    setBrowsing();
    resize(520, 420);
}

void MasterDataDialog::setBrowsing()
{
    toolbar.setBrowsing();
}

void MasterDataDialog::TBCloseClick()
{
    close();
}

void MasterDataDialog::TBAddClick()
{
    // Pressed again while adding (the bank window), the pending row is stored when something
    // was typed into it (the record rule decides), then another is started.
    if (inEdit(m_dataSet)) {
        // Cleared before posting, so a row move caused by the post finds m_editing false and
        // cannot cancel the row being stored.
        m_editing = false;
        m_editors->checkTexts();
        try {
            m_dataSet->post();
        } catch (const SilentAbort &) {
            // the rule dropped the unfinished row
        }
    }
    m_dataSet->append();
    m_editors->setEnabled(true);
    if (QWidget *first = firstEditor())
        first->setFocus();
    m_editing = true;
    // Only the bank list returns true from addKeepsAddEnabled, so only there can Add be pressed
    // again while adding.
    toolbar.setEditing(addKeepsAddEnabled());
}

void MasterDataDialog::TBEditClick()
{
    // With an empty table or no selected row, the warning is shown before Abort().
    if (m_dataSet->isEmpty() || !m_list->hasCurrentRow()) {
        MsgBox(SCnNoData, MsgWarning);
        Abort();
    }
    m_editors->setEnabled(true);
    m_dataSet->edit();
    m_editing = true;
    toolbar.setEditing(false);
}

void MasterDataDialog::TBDeleteClick()
{
    if (m_dataSet->isEmpty() || !m_list->hasCurrentRow()) {
        MsgBox(SCnNoData, MsgWarning);
        Abort();
    }
    if (!AskYesNo(deleteQuestion()))
        return;
    m_dataSet->deleteRecord();
    // Lets the account and bank windows rebuild their lookup lists; the currency window does
    // nothing here.
    afterChange();
}

void MasterDataDialog::done(int result)
{
    // Cleared first, so focusedRecordChanged ignores any row move caused by the cancel.
    m_editing = false;
    if (inEdit(m_dataSet))
        m_dataSet->cancel();
    QDialog::done(result);
}

void MasterDataDialog::focusedRecordChanged()
{
    // Nothing happens while browsing; during an add or change, any row move discards the pending
    // row and returns the editors and toolbar to browsing.
    if (!m_editing)
        return;
    m_dataSet->cancel();
    m_editors->setEnabled(false);
    setBrowsing();
    m_editing = false;
}

bool MasterDataDialog::postOrReport()
{
    // Editor texts are checked before the post; only DbError is caught here, so any other
    // exception passes to the caller.
    m_editors->checkTexts();
    try {
        m_dataSet->post();
    } catch (const DbError &e) {
        // Another program changed or removed the row: nothing was stored, the list shows the
        // rows as they are now (the window is browsing again), and the clerk hears why.
        if (e.kind() == DbError::Kind::RowChanged) {
            // For a row changed elsewhere, the message adds the database's detail text before
            // Abort(); any other refusal gets the plain message and false.
            MsgBox(SCnMsgSaveError + QStringLiteral("\r\n") + DbErrorText(e), MsgError);
            Abort();
        }
        MsgBox(SCnMsgSaveError, MsgError);
        return false;
    }
    return true;
}

// --- Company bank accounts ---------------------------------------------------------------

TCompanyInfoFrm::TCompanyInfoFrm(QWidget *parent)
    : MasterDataDialog(DataM->Bank, QStringLiteral("企业帐户信息"), parent)
{
    setObjectName(QStringLiteral("CompanyInfoFrm"));
    // The bank list is opened as well, because the bank-code combo below is filled from it.
    openFresh(DataM->BasicBankTable);
    openFresh(DataM->Bank);

    BankEdit = addLine(QStringLiteral("开户银行："), QStringLiteral("Bank"));
    AccountEdit = addLine(QStringLiteral("银行帐号："), QStringLiteral("Account"));
    BankCodeCombo = new QComboBox(this);
    // Maps each bank code to the first name found for it. For example, two rows with the same code
    // add two combo items, but the list column shows the first row's name.
    QHash<QString, QString> bankNames;
    DataSet *banks = DataM->BasicBankTable;
    const int codeField = banks->fieldIndex(QStringLiteral("BankCode"));
    const int nameField = banks->fieldIndex(QStringLiteral("Bank"));
    for (int row = 0; row < banks->recordCount(); ++row) {
        const QString code = banks->valueAt(row, codeField).toString();
        const QString name = banks->valueAt(row, nameField).toString();
        BankCodeCombo->addItem(name, code);
        if (!bankNames.contains(code))
            bankNames.insert(code, name);
    }
    // No bank is preselected; the editors fill the combo from the current row.
    BankCodeCombo->setCurrentIndex(-1);
    m_form->addRow(QStringLiteral("所属银行："), BankCodeCombo);
    m_editors->addCombo(BankCodeCombo, QStringLiteral("BankCode"), true, QStringLiteral("所属银行："));
    BankNumEdit = addLine(QStringLiteral("行         号："), QStringLiteral("BankNum"));

    finishLayout({QStringLiteral("Bank"), QStringLiteral("Account"), QStringLiteral("BankCode")});
    m_model->setTitle(QStringLiteral("BankCode"), QStringLiteral("所属银行"));
    // Built from the snapshot taken at construction. A code missing from it shows an empty text,
    // because QHash::value returns a default QString.
    m_model->setDisplay(QStringLiteral("BankCode"),
                        [bankNames](const QVariant &code) { return bankNames.value(code.toString()); });
}

QString TCompanyInfoFrm::deleteQuestion() const
{
    return SCnMsgDelAccountConfirm;
}

QWidget *TCompanyInfoFrm::firstEditor() const
{
    return BankEdit;
}

void TCompanyInfoFrm::TBSaveClick()
{
    m_editors->checkTexts();
    // Add and Delete are re-enabled before the post, so they stay usable even when the record rule
    // drops the row.
    toolbar.TBAdd->setEnabled(true);
    toolbar.TBDelete->setEnabled(true);
    if (inEdit(m_dataSet))
        m_dataSet->setValue(QStringLiteral("TaxNo"), CurrentTaxNo);
    try {
        m_dataSet->post();
    } catch (const SilentAbort &) {
        // The record rule dropped an account lacking its bank, account or bank code: back
        // to browsing, so that typing afterwards cannot change another account.
        m_editors->setEnabled(false);
        m_editing = false;
        setBrowsing();
        // Rethrown so that the caller also sees the row was dropped.
        throw;
    }
    m_editors->setEnabled(false);
    m_editing = false;
    toolbar.TBEdit->setEnabled(true);
    toolbar.TBSave->setEnabled(false);
    // BankAccountList is rebuilt only after a successful post.
    ReadBankList();
}

void TCompanyInfoFrm::ReadBankList()
{
    rebuildList(DataM->Bank, BankAccountList, QStringLiteral("Bank"), QStringLiteral("Account"));
}

void TCompanyInfoFrm::done(int result)
{
    // Closing discards a pending change with the data sets.
    m_editing = false;
    // Both data sets are closed, so the next window's openFresh reopens them from the database.
    if (DataM->BasicBankTable->isActive())
        DataM->BasicBankTable->close();
    if (DataM->Bank->isActive())
        DataM->Bank->close();
    MasterDataDialog::done(result);
}

// --- Bank list ----------------------------------------------------------------------------

TBankInfoFrm::TBankInfoFrm(QWidget *parent)
    : MasterDataDialog(DataM->BasicBankTable, QStringLiteral("银行信息"), parent)
{
    setObjectName(QStringLiteral("BankInfoFrm"));
    openFresh(DataM->BasicBankTable);
    BankCodeEdit = addLine(QStringLiteral("银行代码："), QStringLiteral("BankCode"));
    BankEdit = addLine(QStringLiteral("银行名称："), QStringLiteral("Bank"));
    finishLayout({QStringLiteral("BankCode"), QStringLiteral("Bank")});
}

QString TBankInfoFrm::deleteQuestion() const
{
    return SCnBankMsgDelConfirm;
}

QWidget *TBankInfoFrm::firstEditor() const
{
    return BankCodeEdit;
}

void TBankInfoFrm::TBSaveClick()
{
    // The bank code and name must both be non-blank after trimming; the message comes before
    // Abort().
    if (BankCodeEdit->text().trimmed().isEmpty()) {
        MsgBox(SCnBankMsgYHDMCheck, MsgInformation);
        Abort();
    }
    if (BankEdit->text().trimmed().isEmpty()) {
        MsgBox(SCnBankMsgYHMCCheck, MsgInformation);
        Abort();
    }
    if (postOrReport()) {
        m_editors->setEnabled(false);
        MsgBox(SCnMsgSaveSucess, MsgInformation);
        m_editing = false;
        // BankList is rebuilt only after a successful post; on failure the row stays in edit.
        ReadBasicBankList();
    }
    setBrowsing();
}

void TBankInfoFrm::ReadBasicBankList()
{
    rebuildList(DataM->BasicBankTable, BankList, QStringLiteral("Bank"), QStringLiteral("BankCode"));
}

// --- Currencies ---------------------------------------------------------------------------

TMoneyInfoFrm::TMoneyInfoFrm(QWidget *parent)
    : MasterDataDialog(DataM->MoneyKind, QStringLiteral("货币信息"), parent)
{
    setObjectName(QStringLiteral("MoneyInfoFrm"));
    openFresh(DataM->MoneyKind);
    MoneyNameEdit = addLine(QStringLiteral("货币名称："), QStringLiteral("MoneyName"));
    MoneySymbolEdit = addLine(QStringLiteral("货币符号："), QStringLiteral("MoneySymbol"));
    finishLayout({QStringLiteral("MoneyName"), QStringLiteral("MoneySymbol")});
}

QString TMoneyInfoFrm::deleteQuestion() const
{
    return SCnMsgDelconfirm;
}

QWidget *TMoneyInfoFrm::firstEditor() const
{
    return MoneyNameEdit;
}

void TMoneyInfoFrm::TBSaveClick()
{
    if (MoneyNameEdit->text().trimmed().isEmpty()) {
        MsgBox(SCnMoneyNameCheck, MsgInformation);
        Abort();
    }
    if (MoneySymbolEdit->text().trimmed().isEmpty()) {
        MsgBox(SCnMoneySymbolCheck, MsgInformation);
        Abort();
    }
    if (postOrReport()) {
        m_editors->setEnabled(false);
        MsgBox(SCnMsgSaveSucess, MsgInformation);
        m_editing = false;
    } else {
        // A failed post clears both edits of the pending row.
        MoneyNameEdit->clear();
        MoneySymbolEdit->clear();
    }
    setBrowsing();
}

void TMoneyInfoFrm::done(int result)
{
    m_editing = false;
    if (DataM->MoneyKind->isActive()) {
        // The entry windows find a currency's symbol in MoneyList: rebuild it so that a
        // currency added or changed here is known without a restart.
        if (inEdit(DataM->MoneyKind))
            DataM->MoneyKind->cancel();
        // Each currency adds two entries: with name N and symbol S, "S=N" and "N=S", so a lookup
        // works from either side.
        MoneyList.clear();
        for (DataM->MoneyKind->first(); !DataM->MoneyKind->eof(); DataM->MoneyKind->next()) {
            const QString symbol = DataM->MoneyKind->text(QStringLiteral("MoneySymbol"));
            const QString name = DataM->MoneyKind->text(QStringLiteral("MoneyName"));
            MoneyList.add(symbol, name);
            MoneyList.add(name, symbol);
        }
        DataM->MoneyKind->close();
    }
    MasterDataDialog::done(result);
}
