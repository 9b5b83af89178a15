// The master-data dialogs: company accounts, banks and currencies through their windows:
// the record rules, the checks, the global lists, discarding on a row move, one row for the
// list, the editors and the actions, another program's change, deleting.
#include "admin/AdminClasses.h"
#include "admin/MasterDataUnit.h"
#include "ui/BillRegistry.h"
#include "data/DataMUnit.h"
#include "data/MessageTable.h"
#include "data/UserAction.h"
#include "libs/dataset/DataSet.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QScrollBar>
#include <QLineEdit>
#include <QTableView>
#include <QToolBar>
#include <QtTest>

// A Qt Test suite that opens the company-account, bank and currency dialogs and checks what their
// toolbar actions do to the database, to the global lists, to the dataset state and to the
// recorded messages. Each test gets a new environment, program folder and data module from init,
// and cleanup tears them down again. Some tests call the click handlers directly through act.
// Others show the window and send real mouse and key events. Most tests end by comparing count
// queries, dataset state() and the shown and asked message records against the expected outcome.
// The answers list queues the replies to confirmation questions, and they are consumed in order.
class TestMasterData : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void accountSavedWithTaxNoAndListRebuilt();
    void accountWithoutBankIsDroppedSilently();
    void bankChecks_data();
    void bankChecks();
    void bankSavedAndListRebuilt();
    void bankAddAgainStoresOrDropsThePendingRow();
    void currencyRefusedByDatabaseEmptiesEditors();
    void currencyListRebuiltOnClose();
    void rowMoveDiscardsPendingChange();
    void pendingRowInTheList();
    void deleteAsksFirst();
    void emptyTableSaysNoData();
    void windowsAreRegisteredByClassName();
    void droppedAddKeepsTheClickedRow_data();
    void droppedAddKeepsTheClickedRow();
    void anotherProgramsChangeIsNeverOverwritten();
    void controlCharactersAreRefused();

private:
    // Runs the query on the data module's own connection and converts the first cell of the first
    // row to int. Every caller passes a count(*) query, so this is a row count.
    int count(const QString &sql, const QVariantMap &params = {}) const
    {
        return dm->ConnData->select(sql, params).value(0).value(0).toInt();
    }
    // env is never reset in cleanup; the next init replaces it. Its messages->shown, asked and
    // answers are what the tests read and preload.
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
};

namespace {
// Returns what runUserAction reports. The tests read false as the action having been refused or
// dropped, for example a failed check, an empty table or an incomplete account.
bool act(const std::function<void()> &fn)
{
    return runUserAction(fn);
}

// True only for a dialog at rest: Add, Edit and Delete are enabled, Save is disabled and no edit
// is in progress.
bool browsing(const MasterDataDialog &w)
{
    return w.toolbar.TBAdd->isEnabled() && w.toolbar.TBEdit->isEnabled() && w.toolbar.TBDelete->isEnabled()
        && !w.toolbar.TBSave->isEnabled() && !w.isEditing();
}
} // namespace

void TestMasterData::init()
{
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    dm = std::make_unique<TDataM>(folder->path());
    // The global DataM must point at the new module before it starts up. The start must report
    // Ready or the test stops here.
    DataM = dm.get();
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    // The account dialog stores new rows under CurrentTaxNo. The company table is opened if needed
    // and positioned on that company, and the locate must succeed.
    CurrentTaxNo = QStringLiteral("440300123456789");
    if (!dm->CompanyTable->isActive())
        dm->CompanyTable->open();
    QVERIFY(dm->CompanyTable->locate(QStringLiteral("TaxNo"), {CurrentTaxNo}));
}

void TestMasterData::cleanup()
{
    // DataM is cleared before the module it points at is destroyed. The folder goes last because
    // the module was built on its path.
    DataM = nullptr;
    dm.reset();
    folder.reset();
}

void TestMasterData::accountSavedWithTaxNoAndListRebuilt()
{
    TCompanyInfoFrm w;
    QVERIFY(browsing(w) && !w.BankEdit->isEnabled());
    // The account dialog enables its editors only after Add, and while adding it disables Add and
    // enables Save.
    QVERIFY(act([&] { w.TBAddClick(); }));
    QVERIFY(w.BankEdit->isEnabled() && !w.toolbar.TBAdd->isEnabled() && w.toolbar.TBSave->isEnabled());
    w.BankEdit->setText(QStringLiteral("中国银行深圳分行"));
    w.AccountEdit->setText(QStringLiteral("0071234567"));
    // The bank code combo is chosen by item data "003", not by its visible text.
    w.BankCodeCombo->setCurrentIndex(w.BankCodeCombo->findData(QStringLiteral("003")));
    w.BankNumEdit->setText(QStringLiteral("104584000003"));
    QVERIFY(act([&] { w.TBSaveClick(); }));
    QVERIFY(env->messages->shown.isEmpty());
    QCOMPARE(count(QStringLiteral("select count(*) from bank where TaxNo = '440300123456789' and Account = '0071234567' "
                                  "and BankCode = '003' and BankNum = '104584000003'")),
             1);
    QVERIFY(browsing(w) && !w.BankEdit->isEnabled());
    // Two accounts means the one already present plus the new one. The list maps the typed bank
    // text to the account number.
    QCOMPARE(BankAccountList.count(), 2);
    QCOMPARE(BankAccountList.value(QStringLiteral("中国银行深圳分行")), QStringLiteral("0071234567"));
    // The list shows the bank's name under its own title.
    QCOMPARE(w.List->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("所属银行"));
    // Column 2 of the new row shows the bank name belonging to code 003, not the branch text typed
    // into BankEdit.
    QCOMPARE(w.List->model()->index(1, 2).data().toString(), QStringLiteral("中国银行"));
}

void TestMasterData::accountWithoutBankIsDroppedSilently()
{
    const int before = count(QStringLiteral("select count(*) from bank"));
    TCompanyInfoFrm w;
    act([&] { w.TBAddClick(); });
    // A bank made only of spaces counts as empty. The save is then dropped without any message,
    // and no row is written.
    w.BankEdit->setText(QStringLiteral("   "));
    w.AccountEdit->setText(QStringLiteral("123"));
    QVERIFY(!act([&] { w.TBSaveClick(); }));
    QVERIFY(env->messages->shown.isEmpty());
    QCOMPARE(count(QStringLiteral("select count(*) from bank")), before);
    // Back to browsing: typing now cannot reach another account.
    QVERIFY(browsing(w) && !w.BankEdit->isEnabled());
    QCOMPARE(dm->Bank->state(), DataSet::Browse);
}

void TestMasterData::bankChecks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // An empty or all-blank code fails the code check before the name is looked at. A code with a
    // blank name fails the name check.
    QTest::newRow("no code") << "" << "某银行" << SCnBankMsgYHDMCheck;
    QTest::newRow("blank code") << "  " << "某银行" << SCnBankMsgYHDMCheck;
    QTest::newRow("blank name") << "099" << " " << SCnBankMsgYHMCCheck;
}

void TestMasterData::bankChecks()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, message);
    const int before = count(QStringLiteral("select count(*) from Basic_bank"));
    TBankInfoFrm w;
    act([&] { w.TBAddClick(); });
    w.BankCodeEdit->setText(code);
    w.BankEdit->setText(name);
    // Each failed check shows exactly one information message. It leaves the record in Insert and
    // the dialog editing, so the user can correct it and save again.
    QVERIFY(!act([&] { w.TBSaveClick(); }));
    QCOMPARE(env->messages->shown.size(), 1);
    QCOMPARE(env->messages->shown.last(), qMakePair(message, int(MsgInformation)));
    QCOMPARE(dm->BasicBankTable->state(), DataSet::Insert); // still being added
    QVERIFY(w.isEditing() && w.toolbar.TBSave->isEnabled());
    QCOMPARE(count(QStringLiteral("select count(*) from Basic_bank")), before);
}

void TestMasterData::bankSavedAndListRebuilt()
{
    const int billTypes = BillTypeList.count();
    TBankInfoFrm w;
    act([&] { w.TBAddClick(); });
    // Unlike the account dialog, the bank dialog keeps Add enabled while a row is being added.
    QVERIFY(w.toolbar.TBAdd->isEnabled()); // stays usable while adding
    w.BankCodeEdit->setText(QStringLiteral("001")); // a second bank of an existing code is allowed
    w.BankEdit->setText(QStringLiteral("工行二"));
    QVERIFY(act([&] { w.TBSaveClick(); }));
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnMsgSaveSucess, int(MsgInformation)));
    QCOMPARE(count(QStringLiteral("select count(*) from Basic_bank where BankCode = '001'")), 2);
    // BankList is rebuilt from the table, so its size equals the row count and it maps bank name
    // to code. BillTypeList is left at its earlier size.
    QCOMPARE(BankList.count(), count(QStringLiteral("select count(*) from Basic_bank")));
    QCOMPARE(BankList.value(QStringLiteral("工行二")), QStringLiteral("001"));
    QCOMPARE(BillTypeList.count(), billTypes);
    QVERIFY(browsing(w) && !w.BankEdit->isEnabled());
}

void TestMasterData::bankAddAgainStoresOrDropsThePendingRow()
{
    const int before = count(QStringLiteral("select count(*) from Basic_bank"));
    TBankInfoFrm w;
    act([&] { w.TBAddClick(); });
    w.BankCodeEdit->setText(QStringLiteral("090"));
    // Add with a row pending either stores it or drops it. A row with no name is dropped, nothing
    // is written, and a new Insert begins.
    act([&] { w.TBAddClick(); }); // no name: the record rule drops it
    QCOMPARE(count(QStringLiteral("select count(*) from Basic_bank")), before);
    QCOMPARE(dm->BasicBankTable->state(), DataSet::Insert);
    w.BankCodeEdit->setText(QStringLiteral("091"));
    w.BankEdit->setText(QStringLiteral("九十一银行"));
    // A complete pending row is stored, and the new row starts with empty editors.
    act([&] { w.TBAddClick(); }); // complete: stored, and another row begun
    QCOMPARE(count(QStringLiteral("select count(*) from Basic_bank where BankCode = '091'")), 1);
    QCOMPARE(dm->BasicBankTable->state(), DataSet::Insert);
    QVERIFY(w.BankCodeEdit->text().isEmpty());
}

void TestMasterData::currencyRefusedByDatabaseEmptiesEditors()
{
    const int before = count(QStringLiteral("select count(*) from MoneyKind"));
    TMoneyInfoFrm w;
    act([&] { w.TBAddClick(); });
    w.MoneyNameEdit->setText(QStringLiteral("卢布"));
    w.MoneySymbolEdit->setText(QStringLiteral("R"));
    // The editors pass the check. The value that is too wide is put straight into the dataset
    // field, so only the database refuses it.
    dm->MoneyKind->setValue(QStringLiteral("MoneySymbol"), QString(51, u'R')); // wider than its column
    // The save reports true because it was handled. Even so, it shows an error message, empties
    // both editors and stays in Insert without writing a row.
    QVERIFY(act([&] { w.TBSaveClick(); }));
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnMsgSaveError, int(MsgError)));
    QVERIFY(w.MoneyNameEdit->text().isEmpty() && w.MoneySymbolEdit->text().isEmpty());
    QCOMPARE(dm->MoneyKind->state(), DataSet::Insert);
    QCOMPARE(count(QStringLiteral("select count(*) from MoneyKind")), before);
}

void TestMasterData::currencyListRebuiltOnClose()
{
    {
        TMoneyInfoFrm w;
        act([&] { w.TBAddClick(); });
        w.MoneyNameEdit->setText(QStringLiteral("卢布"));
        w.MoneySymbolEdit->setText(QStringLiteral("₽"));
        QVERIFY(act([&] { w.TBSaveClick(); }));
        QCOMPARE(env->messages->shown.last().first, SCnMsgSaveSucess);
        // The dialog is rejected and then destroyed at the end of this block. After that the
        // currency dataset is closed and MoneyList holds the new pair in both directions, name to
        // symbol and symbol to name.
        w.reject();
    }
    QVERIFY(!dm->MoneyKind->isActive());
    QCOMPARE(MoneyList.value(QStringLiteral("卢布")), QStringLiteral("₽"));
    QCOMPARE(MoneyList.value(QStringLiteral("₽")), QStringLiteral("卢布"));
}

void TestMasterData::rowMoveDiscardsPendingChange()
{
    TBankInfoFrm w;
    w.List->setCurrentIndex(w.List->model()->index(0, 0));
    // Editing row 0 disables Add. Moving the current index to row 1 cancels the edit instead of
    // saving it.
    act([&] { w.TBEditClick(); });
    QVERIFY(w.BankEdit->isEnabled() && !w.toolbar.TBAdd->isEnabled());
    w.BankEdit->setText(QStringLiteral("改过的名字"));
    w.List->setCurrentIndex(w.List->model()->index(1, 0));
    QVERIFY(browsing(w) && !w.BankEdit->isEnabled());
    // The dataset follows the move, the edited name never reaches the table, and the editor shows
    // row 1's own bank name.
    QCOMPARE(dm->BasicBankTable->recNo(), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from Basic_bank where Bank = '改过的名字'")), 0);
    QCOMPARE(w.BankEdit->text(), QStringLiteral("中国农业银行"));
}

void TestMasterData::pendingRowInTheList()
{
    // While a bank is being added the list shows the stored banks as they are, and the new
    // one as its own last row; a move to another row drops it.
    TBankInfoFrm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QAbstractItemModel *model = w.List->model();
    const int stored = model->rowCount();
    QTest::mouseClick(w.List->viewport(), Qt::LeftButton, {}, w.List->visualRect(model->index(1, 1)).center());
    const QString second = model->index(1, 1).data().toString();
    // A real click on the toolbar button adds a row at the end of the model and makes it current.
    // Row 1 keeps its data, so stored rows are not shifted.
    QTest::mouseClick(w.toolbar.bar->widgetForAction(w.toolbar.TBAdd), Qt::LeftButton);
    QCOMPARE(model->rowCount(), stored + 1);
    QCOMPARE(model->index(1, 1).data().toString(), second);
    QCOMPARE(w.List->currentIndex().row(), stored);
    QTest::keyClicks(w.BankCodeEdit, QStringLiteral("095"));
    // Typed text shows up in the pending row of the model. The dataset's recordCount stays at the
    // stored count, so the pending row exists only in the list.
    QCOMPARE(model->index(stored, 0).data().toString(), QStringLiteral("095"));
    QCOMPARE(dm->BasicBankTable->recordCount(), stored);
    // Clicking a stored row cancels the insert, removes the pending row from the model and writes
    // nothing.
    QTest::mouseClick(w.List->viewport(), Qt::LeftButton, {}, w.List->visualRect(model->index(0, 0)).center());
    QCOMPARE(dm->BasicBankTable->state(), DataSet::Browse);
    QCOMPARE(model->rowCount(), stored);
    QCOMPARE(count(QStringLiteral("select count(*) from Basic_bank where BankCode = '095'")), 0);
}

void TestMasterData::deleteAsksFirst()
{
    const int before = count(QStringLiteral("select count(*) from Basic_bank"));
    TBankInfoFrm w;
    // The first Delete is answered no and removes nothing. The second is answered yes, and
    // BankList shrinks along with the table.
    env->messages->answers = {false, true};
    QVERIFY(act([&] { w.TBDeleteClick(); }));
    QCOMPARE(env->messages->asked.value(0), SCnBankMsgDelConfirm);
    QCOMPARE(count(QStringLiteral("select count(*) from Basic_bank")), before);
    QVERIFY(act([&] { w.TBDeleteClick(); }));
    QCOMPARE(count(QStringLiteral("select count(*) from Basic_bank")), before - 1);
    QCOMPARE(BankList.count(), before - 1);

    TCompanyInfoFrm accounts;
    env->messages->answers = {true};
    // One confirmed delete leaves no accounts at all, so the list of accounts is emptied as well.
    QVERIFY(act([&] { accounts.TBDeleteClick(); }));
    QCOMPARE(env->messages->asked.last(), SCnMsgDelAccountConfirm);
    QCOMPARE(count(QStringLiteral("select count(*) from bank")), 0);
    QCOMPARE(BankAccountList.count(), 0);
}

void TestMasterData::emptyTableSaysNoData()
{
    // The currency table is emptied before the dialog opens.
    dm->ConnData->execute(QStringLiteral("delete from MoneyKind"));
    TMoneyInfoFrm w;
    // Edit and Delete both refuse on an empty table. Two messages are shown, the second being the
    // no-data warning, and no confirmation is asked.
    QVERIFY(!act([&] { w.TBEditClick(); }));
    QVERIFY(!act([&] { w.TBDeleteClick(); }));
    QCOMPARE(env->messages->shown.size(), 2);
    QCOMPARE(env->messages->shown.value(1), qMakePair(SCnNoData, int(MsgWarning)));
    QVERIFY(env->messages->asked.isEmpty());
    QVERIFY(browsing(w));
}

void TestMasterData::windowsAreRegisteredByClassName()
{
    RegisterAdminClasses();
    const QStringList names = {QStringLiteral("TCompanyInfoFrm"), QStringLiteral("TBankInfoFrm"),
                               QStringLiteral("TMoneyInfoFrm"),   QStringLiteral("TCustomerManageFrm"),
                               QStringLiteral("TChangePassFrm"),  QStringLiteral("TusercfgForm")};
    const QStringList captions = {QStringLiteral("企业帐户信息"), QStringLiteral("银行信息"), QStringLiteral("货币信息"),
                                  QStringLiteral("客户信息"),     QStringLiteral("修改密码"), QStringLiteral("用户设置")};
    // names and captions pair by index. Each registered name must give a factory, and the factory
    // must build a window with a null parent whose title and class name match.
    for (int i = 0; i < names.size(); ++i) {
        const BillFormFactory factory = FindBillClass(names[i]);
        QVERIFY2(bool(factory), qPrintable(names[i]));
        std::unique_ptr<QWidget> window(factory(nullptr));
        QCOMPARE(window->windowTitle(), captions[i]);
        QCOMPARE(window->metaObject()->className(), names[i].toLatin1().constData());
    }
    // Unregistering at the end keeps the registry from carrying these entries into later tests.
    UnregisterAllBillClasses();
}

namespace {
MasterDataDialog *openDialog(const QString &which)
{
    // Any value other than "bank" opens the currency dialog. The caller owns the returned dialog.
    MasterDataDialog *w = which == u"bank" ? static_cast<MasterDataDialog *>(new TBankInfoFrm)
                                           : static_cast<MasterDataDialog *>(new TMoneyInfoFrm);
    // The model tester is parented to the dialog so it dies with it. It fails the test on any
    // breach of the model contract, including the row insert and removal made for a pending row.
    new QAbstractItemModelTester(w->List->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, w);
    w->show();
    return w;
}

QString shownKey(const MasterDataDialog &w)
{
    // Column 0 of the current row holds the key, the bank code or the currency name, and the tests
    // compare it with the dataset's key field.
    return w.List->currentIndex().siblingAtColumn(0).data().toString();
}
} // namespace

// 银行信息 and 货币信息 with lists long enough to scroll: 新增 scrolls to the new row, a click on
// another row drops it; the row clicked is highlighted, in the editors and the one deleted.
void TestMasterData::droppedAddKeepsTheClickedRow_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("bank list") << "bank";
    QTest::newRow("currencies") << "currency";
}

void TestMasterData::droppedAddKeepsTheClickedRow()
{
    QFETCH(QString, which);
    const bool bank = which == u"bank";
    // Adds 30 rows keyed Z01 to Z30, padded to two digits, with names 名称1 to 名称30, so the list is
    // long enough to scroll.
    for (int i = 1; i <= 30; ++i)
        dm->ConnData->execute(bank ? QStringLiteral("insert into Basic_bank (BankCode, Bank) values (:a, :b)")
                                   : QStringLiteral("insert into MoneyKind (MoneyName, MoneySymbol) values (:a, :b)"),
                              {{QStringLiteral(":a"), QStringLiteral("Z%1").arg(i, 2, 10, QChar(u'0'))},
                               {QStringLiteral(":b"), QStringLiteral("名称%1").arg(i)}});
    std::unique_ptr<MasterDataDialog> w(openDialog(which));
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QTest::mouseClick(w->toolbar.bar->widgetForAction(w->toolbar.TBAdd), Qt::LeftButton);
    QVERIFY(w->isEditing());
    // Add scrolls down to the pending row at the end, so the scroll bar has moved off the top.
    QVERIFY(w->List->verticalScrollBar()->value() > 0);
    QAbstractItemModel *model = w->List->model();
    // stored excludes the pending row. If the model shows 34 rows, stored is 33 and the click
    // lands on row 30, three above the last stored row.
    const int stored = model->rowCount() - 1;
    const QModelIndex clicked = model->index(stored - 3, 1);
    const QString key = clicked.siblingAtColumn(0).data().toString();
    const QPoint at = w->List->visualRect(clicked).center();
    QTest::mouseClick(w->List->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(!w->isEditing());
    // Where it was clicked, give or take the row the shorter list scrolls by.
    QVERIFY(qAbs(w->List->indexAt(at).row() - w->List->currentIndex().row()) <= 1);
    DataSet *ds = bank ? dm->BasicBankTable : dm->MoneyKind;
    const QString field = bank ? QStringLiteral("BankCode") : QStringLiteral("MoneyName");
    // After the click, the dataset, the current index, the single selected row and the key editor
    // all carry the clicked key.
    QCOMPARE(ds->text(field), key);
    QCOMPARE(shownKey(*w), key);
    QCOMPARE(w->List->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(w->List->selectionModel()->selectedRows().first().data().toString(), key);
    QCOMPARE((bank ? static_cast<TBankInfoFrm *>(w.get())->BankCodeEdit : static_cast<TMoneyInfoFrm *>(w.get())->MoneyNameEdit)->text(), key);

    env->messages->answers = {true};
    // The confirmed Delete removes exactly the clicked row, and afterwards the current row matches
    // the record the dataset is on.
    QTest::mouseClick(w->toolbar.bar->widgetForAction(w->toolbar.TBDelete), Qt::LeftButton);
    const QString table = bank ? QStringLiteral("Basic_bank") : QStringLiteral("MoneyKind");
    QCOMPARE(count(QStringLiteral("select count(*) from %1 where %2 = :key").arg(table, field), {{QStringLiteral("key"), key}}), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(table)), stored - 1);
    QCOMPARE(shownKey(*w), ds->text(field));
}

// Another program changed the currency under the window: the change is refused, saying why,
// and the window shows the currencies as they are now.
void TestMasterData::anotherProgramsChangeIsNeverOverwritten()
{
    TMoneyInfoFrm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QModelIndex first = w.List->model()->index(0, 0);
    // Selects the first currency and takes its name from the dataset before Edit begins.
    QTest::mouseClick(w.List->viewport(), Qt::LeftButton, {}, w.List->visualRect(first).center());
    const QString name = dm->MoneyKind->text(QStringLiteral("MoneyName"));
    QTest::mouseClick(w.toolbar.bar->widgetForAction(w.toolbar.TBEdit), Qt::LeftButton);
    {
        // A second connection to the same database changes the symbol while the edit is open. The
        // block closes that connection before typing starts.
        DbConnection other;
        other.setConnectionString(TDataM::connectionStringFor(QStringLiteral("pj.mdb")));
        other.open();
        other.execute(QStringLiteral("update MoneyKind set MoneySymbol = 'RMB' where MoneyName = :n"), {{QStringLiteral(":n"), name}});
    }
    typeText(w.MoneySymbolEdit, QStringLiteral("Y"));
    QTest::mouseClick(w.toolbar.bar->widgetForAction(w.toolbar.TBSave), Qt::LeftButton);
    QCOMPARE(env->messages->shown.size(), 1);
    // The message starts with the save error, a CRLF, and then the row-changed text. startsWith
    // allows more text to follow.
    QVERIFY2(env->messages->shown.first().first.startsWith(SCnMsgSaveError + QStringLiteral("\r\n") + SCnDbErrRowChanged),
             qPrintable(env->messages->shown.first().first));
    // The other program's value stays in the database. The dialog goes back to browsing and shows
    // the current value, not the typed one.
    QCOMPARE(dm->ConnData->select(QStringLiteral("select MoneySymbol from MoneyKind where MoneyName = :n"),
                                  {{QStringLiteral(":n"), name}}).value(0).value(0).toString(),
             QStringLiteral("RMB"));
    QVERIFY(browsing(w) && !w.MoneySymbolEdit->isEnabled());
    QCOMPARE(w.MoneySymbolEdit->text(), QStringLiteral("RMB"));
}

void TestMasterData::controlCharactersAreRefused()
{
    const int before = count(QStringLiteral("select count(*) from MoneyKind"));
    TMoneyInfoFrm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.toolbar.bar->widgetForAction(w.toolbar.TBAdd), Qt::LeftButton);
    typeText(w.MoneyNameEdit, QStringLiteral("卢布"));
    w.MoneySymbolEdit->setFocus();
    // insert puts the text in at the cursor without key events, the way a paste would.
    w.MoneySymbolEdit->insert(QStringLiteral("R\u001b")); // pasted with an escape character in it
    QTest::mouseClick(w.toolbar.bar->widgetForAction(w.toolbar.TBSave), Qt::LeftButton);
    // The whole shown list is compared, so exactly one information message naming the field must
    // appear. The row stays in Insert and focus goes back to the offending editor.
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{fillMessage(SCnMsgControlChars, QStringLiteral("货币符号")), MsgInformation}}));
    QCOMPARE(count(QStringLiteral("select count(*) from MoneyKind")), before);
    QCOMPARE(dm->MoneyKind->state(), DataSet::Insert);
    QVERIFY(w.MoneySymbolEdit->hasFocus());
}

// QTEST_MAIN creates the application object the widgets need. The moc include is required because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestMasterData)
#include "tst_masterdata.moc"
