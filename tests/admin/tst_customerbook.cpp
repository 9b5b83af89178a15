// The customer book window: add, change and delete through the window, its checks, the
// discarding of a pending change when the list's focus moves, one row for the list, the editors
// and the actions, a restore or another program under the window, the pickers of the entry
// windows beside it, the look-up list and the export.
#include "admin/CustomerManageUnit.h"
#include "admin/DataManageUnit.h"
#include "bills/entry/Counterparty.h"
#include "bills/entry/CustomerUnit.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/MessageTable.h"
#include "data/UserAction.h"
#include "libs/dataset/DataSet.h"
#include "libs/dataset/DbError.h"
#include "tests/support/TestSupport.h"
#include "ui/RowNumberHeader.h"

#include <QAbstractItemModelTester>
#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

// Each test runs against a fresh program folder and data module built in init, holding four
// customers C001 to C004, where C004 has no category. The helpers read the database directly to
// check what the window stored.
class TestCustomerBook : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void addThenChange();
    void saveChecks_data();
    void saveChecks();
    void focusMoveDiscardsPendingChange_data();
    void focusMoveDiscardsPendingChange();
    void deleteSelectedRows();
    void deleteOnEmptyBook();
    void listColumnsAndSorting();
    void columnFilters();
    void exportWritesSpreadsheet();
    void droppedAddKeepsTheClickedRow();
    void listAndEditorsStayOnOneRow_data();
    void listAndEditorsStayOnOneRow();
    void restoreEndsThePendingChange();
    void anotherProgramsChangeIsNeverOverwritten_data();
    void anotherProgramsChangeIsNeverOverwritten();
    void pickerNeverStoresOrShowsThePendingEdit_data();
    void pickerNeverStoresOrShowsThePendingEdit();
    void controlCharactersAreRefused();

private:
    int count(const QString &sql, const QVariantMap &params = {}) const
    {
        // Returns the first column of the first row as an int, or 0 when the query returns no row.
        return dm->ConnData->select(sql, params).value(0).value(0).toInt();
    }
    QString field(const QString &code, const QString &name) const
    {
        // The column name is pasted into the SQL while the code is bound, so this returns an empty
        // string when no customer has that code.
        return dm->ConnData->select(QStringLiteral("select ") + name + QStringLiteral(" from Customer where CompanyCode = :c"),
                                    {{QStringLiteral(":c"), code}})
            .value(0)
            .value(0)
            .toString();
    }
    void selectRows(TCustomerManageFrm &w, const QList<int> &rows);
    void show(TCustomerManageFrm &w);
    void clickRow(TCustomerManageFrm &w, const QString &code);
    void expectOneRow(TCustomerManageFrm &w, const QString &code);
    // The tests use env->messages to record the messages shown as (text, kind) pairs and the
    // questions asked, and to supply the replies in answers, in order.
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
};

namespace {
bool act(const std::function<void()> &fn)
{
    // The tests treat true as an action that went through and false as one refused with a message.
    return runUserAction(fn);
}

bool browsing(const TCustomerManageFrm &w)
{
    // Browsing means add, change and delete are enabled, save is disabled, and the editors are
    // closed.
    return w.toolbar.TBAdd->isEnabled() && w.toolbar.TBEdit->isEnabled() && w.toolbar.TBDelete->isEnabled()
        && !w.toolbar.TBSave->isEnabled() && !w.CompanyCodeEdit->isEnabled() && !w.BankMemo->isEnabled();
}
} // namespace

void TestCustomerBook::init()
{
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    dm = std::make_unique<TDataM>(folder->path());
    // The global DataM is set before DataModuleCreate and stays set until cleanup.
    DataM = dm.get();
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    dm->ConnData->execute(QStringLiteral(
        "insert into Customer (CompanyCode, CompanyType, CompanyName, Bank, Account) values "
        "('C001', '供应商', '甲公司', '工行', '111'), ('C002', '客户', '乙公司', null, null), "
        "('C003', '供应商', '丙公司', null, null), ('C004', null, '丁公司', null, null)"));
    // Closing an open Customer dataset lets each window start from the four rows just inserted.
    if (dm->Customer->isActive())
        dm->Customer->close();
}

void TestCustomerBook::cleanup()
{
    // Teardown runs in reverse order: the global is cleared before the data module it points to is
    // destroyed, and the folder goes last.
    DataM = nullptr;
    dm.reset();
    folder.reset();
}

void TestCustomerBook::selectRows(TCustomerManageFrm &w, const QList<int> &rows)
{
    QItemSelectionModel *sel = w.TVCustomer->selectionModel();
    // This selects whole rows of the list as shown, without moving the current index.
    sel->clearSelection();
    for (int row : rows)
        sel->select(w.TVCustomer->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TestCustomerBook::addThenChange()
{
    TCustomerManageFrm w;
    QVERIFY(browsing(w));
    QVERIFY(w.minimumWidth() >= 616 && w.minimumHeight() >= 439);
    QVERIFY(act([&] { w.TBAddClick(); }));
    QVERIFY(w.CompanyCodeEdit->isEnabled() && w.toolbar.TBSave->isEnabled() && !w.toolbar.TBAdd->isEnabled());
    QStringList types;
    for (int i = 0; i < w.CompanyTypeCombo->count(); ++i)
        types << w.CompanyTypeCombo->itemText(i);
    types.sort();
    // The items are sorted because only the set of categories is checked, not their order.
    QCOMPARE(types, (QStringList{QStringLiteral("供应商"), QStringLiteral("客户")}));
    QVERIFY(w.CompanyTypeCombo->currentText().isEmpty());

    w.CompanyCodeEdit->setText(QStringLiteral("C100"));
    w.CompanyNameEdit->setText(QStringLiteral("新客户有限公司"));
    w.CompanyTypeCombo->setEditText(QStringLiteral("客户"));
    w.PostcodeEdit->setText(QStringLiteral("0518000")); // limited to the column's six
    w.BankMemo->setPlainText(QStringLiteral("工行\n建行"));
    w.AccountMemo->setPlainText(QStringLiteral("001\n002"));
    QVERIFY(act([&] { w.TBSaveClick(); }));
    QVERIFY(env->messages->shown.isEmpty());
    QVERIFY(browsing(w));
    QCOMPARE(field(QStringLiteral("C100"), QStringLiteral("CompanyName")), QStringLiteral("新客户有限公司"));
    QCOMPARE(field(QStringLiteral("C100"), QStringLiteral("CompanyType")), QStringLiteral("客户"));
    // The seven characters typed come back as the column's six: "0518000" is stored as "051800".
    QCOMPARE(field(QStringLiteral("C100"), QStringLiteral("Postcode")), QStringLiteral("051800"));
    QCOMPARE(field(QStringLiteral("C100"), QStringLiteral("Bank")), QStringLiteral("工行\n建行"));
    QCOMPARE(field(QStringLiteral("C100"), QStringLiteral("Account")), QStringLiteral("001\n002"));

    // Change the first customer.
    w.TVCustomer->setCurrentIndex(w.TVCustomer->model()->index(0, 0));
    // Setting the current index moves both the dataset and the editors to C001.
    QCOMPARE(w.CompanyCodeEdit->text(), QStringLiteral("C001"));
    QCOMPARE(w.BankMemo->toPlainText(), QStringLiteral("工行"));
    QVERIFY(act([&] { w.TBEditClick(); }));
    QCOMPARE(w.CompanyCodeEdit->text(), QStringLiteral("C001")); // the rebuilt categories keep the row's values
    QCOMPARE(w.CompanyTypeCombo->currentText(), QStringLiteral("供应商"));
    w.CompanyNameEdit->setText(QStringLiteral("甲公司（新）"));
    // Typed key by key: a new line survives while the next account is typed.
    w.AccountMemo->clear();
    QTest::keyClicks(w.AccountMemo, QStringLiteral("222"));
    QTest::keyClick(w.AccountMemo, Qt::Key_Return);
    QTest::keyClicks(w.AccountMemo, QStringLiteral("333"));
    // The X is typed onto the end of the name set above, so the stored name is 甲公司（新）X.
    QTest::keyClicks(w.CompanyNameEdit, QStringLiteral("X"));
    QVERIFY(act([&] { w.TBSaveClick(); }));
    QCOMPARE(field(QStringLiteral("C001"), QStringLiteral("CompanyName")), QStringLiteral("甲公司（新）X"));
    QCOMPARE(field(QStringLiteral("C001"), QStringLiteral("Account")), QStringLiteral("222\n333"));
    // The four seeded rows plus C100 make five; the change added no row.
    QCOMPARE(count(QStringLiteral("select count(*) from Customer")), 5);
}

void TestCustomerBook::saveChecks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("no code") << "" << "某公司" << SCnMsgQYBMCheck;
    QTest::newRow("blank code") << "   " << "某公司" << SCnMsgQYBMCheck;
    QTest::newRow("blank name") << "C200" << "  " << SCnMsgQYMCCheck;
    // Codes are trimmed before the checks, so "C001 " and " C002" both count as codes that already
    // exist.
    QTest::newRow("code with a blank beside its twin") << "C001 " << "某公司" << SCnMsgCuntomerExist;
    QTest::newRow("code with a leading blank") << " C002" << "某公司" << SCnMsgCuntomerExist;
}

void TestCustomerBook::saveChecks()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, message);
    TCustomerManageFrm w;
    show(w);
    act([&] { w.TBAddClick(); });
    typeText(w.CompanyCodeEdit, code); // by keyboard, as a clerk types
    typeText(w.CompanyNameEdit, name);
    // A refused save shows exactly one warning, keeps the Insert state and open editors, and
    // leaves the count at four.
    QVERIFY(!act([&] { w.TBSaveClick(); }));
    QCOMPARE(env->messages->shown.size(), 1);
    QCOMPARE(env->messages->shown.last(), qMakePair(message, int(MsgWarning)));
    QCOMPARE(dm->Customer->state(), DataSet::Insert);
    QVERIFY(w.CompanyCodeEdit->isEnabled() && w.toolbar.TBSave->isEnabled());
    QCOMPARE(count(QStringLiteral("select count(*) from Customer")), 4);
}

void TestCustomerBook::focusMoveDiscardsPendingChange_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // The first case stays on row 1 and moves to another column; the second moves to another row.
    QTest::newRow("other column") << 1 << 3;
    QTest::newRow("other row") << 2 << 0;
}

void TestCustomerBook::focusMoveDiscardsPendingChange()
{
    QFETCH(int, row);
    QFETCH(int, column);
    TCustomerManageFrm w;
    w.TVCustomer->setCurrentIndex(w.TVCustomer->model()->index(1, 0));
    act([&] { w.TBEditClick(); });
    w.CompanyNameEdit->setText(QStringLiteral("不该保存"));
    // Any move of the current index, even within the same row, ends the edit of C002 without
    // storing it, and the dataset follows to the new cell's row.
    w.TVCustomer->setCurrentIndex(w.TVCustomer->model()->index(row, column));
    QVERIFY(browsing(w));
    QVERIFY(!w.isEditing());
    QCOMPARE(dm->Customer->state(), DataSet::Browse);
    QCOMPARE(count(QStringLiteral("select count(*) from Customer where CompanyName = '不该保存'")), 0);
    QCOMPARE(dm->Customer->recNo(), row);
}

void TestCustomerBook::deleteSelectedRows()
{
    TCustomerManageFrm w;
    // Rows 0, 2 and 3 are C001, C003 and C004, so a confirmed delete leaves only C002.
    selectRows(w, {0, 2, 3});
    env->messages->answers = {false};
    // Saying no still counts as a completed action, but it deletes nothing.
    QVERIFY(act([&] { w.TBDeleteClick(); }));
    QCOMPARE(count(QStringLiteral("select count(*) from Customer")), 4);
    env->messages->answers = {true};
    selectRows(w, {0, 2, 3});
    QVERIFY(act([&] { w.TBDeleteClick(); }));
    // The clerk is asked exactly once per delete, whatever the number of rows selected.
    QCOMPARE(env->messages->asked, (QStringList{SCnMsgDelCustomerConfirm, SCnMsgDelCustomerConfirm}));
    QCOMPARE(count(QStringLiteral("select count(*) from Customer")), 1);
    QCOMPARE(field(QStringLiteral("C002"), QStringLiteral("CompanyName")), QStringLiteral("乙公司"));
    QCOMPARE(dm->Customer->recordCount(), 1);
    QCOMPARE(w.TVCustomer->model()->rowCount(), 1);
}

void TestCustomerBook::deleteOnEmptyBook()
{
    dm->ConnData->execute(QStringLiteral("delete from Customer"));
    TCustomerManageFrm w;
    // On an empty book, delete warns with SCnNoData and asks nothing.
    QVERIFY(!act([&] { w.TBDeleteClick(); }));
    QCOMPARE(env->messages->shown.value(0), qMakePair(SCnNoData, int(MsgWarning)));
    QVERIFY(env->messages->asked.isEmpty());
}

void TestCustomerBook::listColumnsAndSorting()
{
    TCustomerManageFrm w;
    QAbstractItemModel *model = w.TVCustomer->model();
    const QStringList expected = {QStringLiteral("企业编码"), QStringLiteral("企业类别"), QStringLiteral("企业名称"),
                                  QStringLiteral("企业简称"), QStringLiteral("企业地址"), QStringLiteral("开户银行"),
                                  QStringLiteral("帐号"),     QStringLiteral("联系人"),   QStringLiteral("联系电话"),
                                  QStringLiteral("省"),       QStringLiteral("城市"),     QStringLiteral("邮编")};
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, expected);
    QVERIFY(qobject_cast<RowNumberHeader *>(w.TVCustomer->verticalHeader()));
    QCOMPARE(w.TVCustomer->selectionMode(), QAbstractItemView::ExtendedSelection);

    // Sorted by code descending, the first row shown is C004, and picking it makes it current.
    w.TVCustomer->sortByColumn(0, Qt::DescendingOrder);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("C004"));
    w.TVCustomer->setCurrentIndex(model->index(0, 2));
    QCOMPARE(dm->Customer->text(QStringLiteral("CompanyCode")), QStringLiteral("C004"));
    QCOMPARE(w.CompanyNameEdit->text(), QStringLiteral("丁公司"));
    auto *header = static_cast<RowNumberHeader *>(w.TVCustomer->verticalHeader());
    // The number header shows 1 for the first row shown, whatever the sort order.
    QCOMPARE(header->rowNumber(0), 1);
}

void TestCustomerBook::columnFilters()
{
    TCustomerManageFrm w;
    QAbstractItemModel *model = w.TVCustomer->model();
    w.setColumnFilter(1, QStringLiteral("供应商"));
    // C001 and C003 are the two 供应商. Adding the name filter leaves only C003.
    QCOMPARE(model->rowCount(), 2);
    w.setColumnFilter(2, QStringLiteral("丙公司"));
    QCOMPARE(model->rowCount(), 1);
    // The shown row is the one picked and the one deleted.
    w.TVCustomer->setCurrentIndex(model->index(0, 0));
    QCOMPARE(dm->Customer->text(QStringLiteral("CompanyCode")), QStringLiteral("C003"));
    w.TVCustomer->selectRow(0);
    env->messages->answers = {true};
    QVERIFY(act([&] { w.TBDeleteClick(); }));
    QCOMPARE(count(QStringLiteral("select count(*) from Customer where CompanyCode = 'C003'")), 0);
    QCOMPARE(model->rowCount(), 0);
    w.setColumnFilter(2, QString());
    // An empty string, unlike a null QString, matches the customers without a category. That
    // leaves C004 once the null has cleared the name filter.
    w.setColumnFilter(1, QStringLiteral("")); // the customers without a category
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("C004"));
    w.setColumnFilter(1, QString());
    // With C003 deleted, clearing every filter shows the three rows left.
    QCOMPARE(model->rowCount(), 3);
}

void TestCustomerBook::exportWritesSpreadsheet()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("客户.xlsx"));
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    TCustomerManageFrm w;
    w.exportTo(target);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The three-byte old file must have been replaced by a zip package.
    QCOMPARE(file.read(2), QByteArray("PK")); // a zip package: the old file was replaced
    QVERIFY(file.size() > 1000);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left behind

    // A folder that does not exist: refused, nothing written.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, w.exportTo(dir.filePath(QStringLiteral("missing/a.xlsx"))));
}

namespace {

void clickAction(QToolBar *bar, QAction *action)
{
    // This clicks the button the toolbar made for the action, as a clerk would, instead of
    // triggering the action directly.
    QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
}

// Qt's own checks of the list's models, for as long as the window lives.
void checkModels(TCustomerManageFrm &w)
{
    auto *proxy = qobject_cast<QAbstractProxyModel *>(w.TVCustomer->model());
    QVERIFY(proxy);
    // The testers are parented to the window, so they check both the proxy and its source model
    // for exactly as long as the window lives.
    new QAbstractItemModelTester(proxy, QAbstractItemModelTester::FailureReportingMode::QtTest, &w);
    new QAbstractItemModelTester(proxy->sourceModel(), QAbstractItemModelTester::FailureReportingMode::QtTest, &w);
}

QModelIndex rowOf(const TCustomerManageFrm &w, const QString &code)
{
    QAbstractItemModel *m = w.TVCustomer->model();
    // The search is linear over column 0 of the list as shown; an invalid index means the code is
    // not shown.
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data().toString() == code)
            return m->index(r, 0);
    return {};
}

// Another program on the same file: the second instance of the issue.
std::unique_ptr<DbConnection> otherProgram()
{
    auto c = std::make_unique<DbConnection>();
    c->setConnectionString(TDataM::connectionStringFor(QStringLiteral("pj.mdb"))); // in AppPath, the folder
    c->open();
    return c;
}

// What a restore does to the book: every customer again, under new row ids.
void renumber(DbConnection &c)
{
    // One transaction covers the copy, delete and reinsert, so the window's connection sees the
    // book either wholly before or wholly after.
    Transaction t(c);
    c.execute(QStringLiteral("create temp table keep as select * from Customer order by CompanyCode desc"));
    c.execute(QStringLiteral("delete from Customer"));
    c.execute(QStringLiteral("insert into Customer select * from keep"));
    c.execute(QStringLiteral("drop table keep"));
    t.commit();
}

} // namespace

void TestCustomerBook::show(TCustomerManageFrm &w)
{
    w.setWindowState(Qt::WindowNoState);
    // A shown, exposed window of fixed size lets mouse clicks land on real rows.
    w.resize(900, 560);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    checkModels(w);
}

void TestCustomerBook::clickRow(TCustomerManageFrm &w, const QString &code)
{
    // The click goes to the centre of the name cell after scrolling it into view. An unshown code
    // fails with the code as its message.
    const QModelIndex at = rowOf(w, code).siblingAtColumn(2);
    QVERIFY2(at.isValid(), qPrintable(code));
    w.TVCustomer->scrollTo(at);
    QTest::mouseClick(w.TVCustomer->viewport(), Qt::LeftButton, {}, w.TVCustomer->visualRect(at).center());
}

// The row highlighted, the row in the editors and the row the book acts on are one row.
void TestCustomerBook::expectOneRow(TCustomerManageFrm &w, const QString &code)
{
    // Four views must agree: the dataset's record, the code editor, the single highlighted row,
    // and column 0 of the current index.
    QCOMPARE(dm->Customer->text(QStringLiteral("CompanyCode")), code);
    QCOMPARE(w.CompanyCodeEdit->text(), code);
    const QModelIndexList highlighted = w.TVCustomer->selectionModel()->selectedRows();
    QCOMPARE(highlighted.size(), 1);
    QCOMPARE(highlighted.first().data().toString(), code);
    QCOMPARE(w.TVCustomer->currentIndex().siblingAtColumn(0).data().toString(), code);
}

// A list long enough to scroll: 新增 scrolls to the new row; a click on another customer drops the
// new row (the list grows shorter and scrolls back) and must land on the customer clicked.
void TestCustomerBook::droppedAddKeepsTheClickedRow()
{
    // Forty more customers, P01 to P40, make 44 rows, enough for the list to scroll.
    for (int i = 1; i <= 40; ++i)
        dm->ConnData->execute(QStringLiteral("insert into Customer (CompanyCode, CompanyName) values (:c, :n)"),
                              {{QStringLiteral(":c"), QStringLiteral("P%1").arg(i, 2, 10, QChar(u'0'))},
                               {QStringLiteral(":n"), QStringLiteral("客户%1").arg(i)}});
    TCustomerManageFrm w;
    show(w);
    clickAction(w.toolbar.bar, w.toolbar.TBAdd);
    QVERIFY(w.isEditing());
    QCOMPARE(dm->Customer->state(), DataSet::Insert);
    QVERIFY(w.TVCustomer->verticalScrollBar()->value() > 0);
    const QModelIndex p37 = rowOf(w, QStringLiteral("P37")).siblingAtColumn(2);
    // P37 must be on screen before it is clicked.
    QVERIFY(w.TVCustomer->viewport()->rect().contains(w.TVCustomer->visualRect(p37).center()));
    const QPoint clicked = w.TVCustomer->visualRect(p37).center();
    QTest::mouseClick(w.TVCustomer->viewport(), Qt::LeftButton, {}, clicked);
    QVERIFY(!w.isEditing());
    expectOneRow(w, QStringLiteral("P37"));
    // It stays where it was clicked, give or take the row the shorter list scrolls by: the list
    // does not jump away from it.
    QVERIFY(qAbs(w.TVCustomer->indexAt(clicked).row() - rowOf(w, QStringLiteral("P37")).row()) <= 1);
    // A QCOMPARE that fails inside expectOneRow returns only from that helper, so this stops the
    // test here.
    QVERIFY(!QTest::currentTestFailed());

    env->messages->answers = {true};
    clickAction(w.toolbar.bar, w.toolbar.TBDelete);
    // The delete removed P37 alone, and its neighbours remain.
    QCOMPARE(count(QStringLiteral("select count(*) from Customer where CompanyCode = 'P37'")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from Customer where CompanyCode in ('P36', 'P38')")), 2);
    expectOneRow(w, QStringLiteral("P38"));
}

void TestCustomerBook::listAndEditorsStayOnOneRow_data()
{
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("after"); // the one row afterwards; empty: none is shown
    QTest::newRow("delete") << "C002" << "delete" << "C003";
    // Deleting the last row moves to the row before it.
    QTest::newRow("delete the last") << "C004" << "delete" << "C003";
    QTest::newRow("filter hides the row") << "C002" << "filter" << "C001"; // the first row shown
    QTest::newRow("filter hides every row") << "C002" << "filter none" << "";
    QTest::newRow("sort") << "C002" << "sort" << "C002";
    QTest::newRow("read again") << "C003" << "refresh" << "C003";
    // After add, a Right key press in the list drops the new row and returns to C003.
    QTest::newRow("add dropped by a column move") << "C003" << "add, other column" << "C003";
}

void TestCustomerBook::listAndEditorsStayOnOneRow()
{
    QFETCH(QString, clicked);
    QFETCH(QString, action);
    QFETCH(QString, after);
    TCustomerManageFrm w;
    show(w);
    clickRow(w, clicked);
    expectOneRow(w, clicked);
    QVERIFY(!QTest::currentTestFailed());
    if (action == u"delete") {
        env->messages->answers = {true};
        clickAction(w.toolbar.bar, w.toolbar.TBDelete);
        QCOMPARE(count(QStringLiteral("select count(*) from Customer where CompanyCode = :code"), {{QStringLiteral("code"), clicked}}), 0);
    } else if (action == u"filter") {
        w.setColumnFilter(1, QStringLiteral("供应商")); // C002 is a 客户
    } else if (action == u"filter none") {
        w.setColumnFilter(1, QStringLiteral("无此类别"));
    } else if (action == u"sort") {
        w.TVCustomer->sortByColumn(2, Qt::DescendingOrder);
    } else if (action == u"refresh") {
        try {
            otherProgram()->execute(QStringLiteral("insert into Customer (CompanyCode, CompanyName) values ('C000', '新')"));
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
        // C000 sorts first, yet the one row stays the clicked C003.
        dm->Customer->refresh(); // as after an import
        QCOMPARE(rowOf(w, QStringLiteral("C000")).row(), 0);
    } else {
        clickAction(w.toolbar.bar, w.toolbar.TBAdd);
        QTest::keyClick(w.TVCustomer, Qt::Key_Right); // the list's focus moves to another column
        QVERIFY(!w.isEditing());
    }
    if (!after.isEmpty()) {
        expectOneRow(w, after);
        return;
    }
    // No row shown: none is highlighted, the editors are empty, and there is nothing to change.
    QVERIFY(!w.TVCustomer->selectionModel()->hasSelection());
    QVERIFY(w.CompanyCodeEdit->text().isEmpty());
    QVERIFY(!act([&] { w.TBEditClick(); }));
    QCOMPARE(env->messages->shown.value(0), qMakePair(SCnNoData, int(MsgWarning)));
    QCOMPARE(dm->Customer->state(), DataSet::Browse);
}

// 修改 on a customer, then a restore in 数据维护: the window is browsing the restored book again,
// and says that what was typed is gone; the next change is stored.
void TestCustomerBook::restoreEndsThePendingChange()
{
    CurrentTaxNo = QStringLiteral("440300123456789");
    CurrentCompanyName = QStringLiteral("示例贸易有限公司");
    QTemporaryDir packages;
    TDataManageFrm maintenance(nullptr, dm.get());
    maintenance.FormShow();
    maintenance.edt_Path->setText(packages.path());
    maintenance.Edt_FileName->setText(QStringLiteral("book.dat"));
    // A package is backed up first so that the restore below has one to read.
    maintenance.btnOK3->click();
    QCOMPARE(env->messages->shown.value(0).first, SCnBakSucess);
    env->messages->shown.clear();

    TCustomerManageFrm w;
    show(w);
    clickRow(w, QStringLiteral("C003"));
    clickAction(w.toolbar.bar, w.toolbar.TBEdit);
    QVERIFY(w.isEditing() && w.PhoneNumberEdit->isEnabled());

    maintenance.edt_bakFilename->setText(packages.filePath(QStringLiteral("book.dat")));
    env->messages->answers = {true};
    // The restore runs while the window is changing C003.
    maintenance.btnOK4->click();
    QCOMPARE(env->messages->shown.last().first, SCnRestoreSucess);
    // The window reports, under its own title, that the typed change was dropped.
    QVERIFY(env->messages->shown.contains(qMakePair(fillMessage(SCnMsgEditDiscarded, w.windowTitle()), int(MsgInformation))));
    QVERIFY(browsing(w));
    QCOMPARE(dm->Customer->state(), DataSet::Browse);
    expectOneRow(w, QStringLiteral("C003"));
    QVERIFY(!QTest::currentTestFailed());

    // Changed again, the change is stored.
    clickAction(w.toolbar.bar, w.toolbar.TBEdit);
    typeText(w.PhoneNumberEdit, QStringLiteral("0755-1234"));
    clickAction(w.toolbar.bar, w.toolbar.TBSave);
    QCOMPARE(field(QStringLiteral("C003"), QStringLiteral("PhoneNumber")), QStringLiteral("0755-1234"));
}

// Another program renumbers the book under the window (it restored a package): a change or a
// delete of what the window still shows lands on no other customer.
void TestCustomerBook::anotherProgramsChangeIsNeverOverwritten_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("change") << "change";
    QTest::newRow("delete") << "delete";
}

void TestCustomerBook::anotherProgramsChangeIsNeverOverwritten()
{
    QFETCH(QString, action);
    TCustomerManageFrm w;
    show(w);
    clickRow(w, QStringLiteral("C001"));
    // The book is renumbered after C001 was clicked, so the window still holds the row it read
    // before.
    renumber(*otherProgram());
    const auto before = dm->ConnData->select(QStringLiteral("select * from Customer order by CompanyCode"));
    if (action == u"change") {
        clickAction(w.toolbar.bar, w.toolbar.TBEdit);
        typeText(w.PhoneNumberEdit, QStringLiteral("13800000000"));
        clickAction(w.toolbar.bar, w.toolbar.TBSave);
    } else {
        env->messages->answers = {true};
        clickAction(w.toolbar.bar, w.toolbar.TBDelete);
    }
    // Neither a change nor a delete touched any customer; the error message starts with
    // SCnDbErrRowChanged.
    QCOMPARE(dm->ConnData->select(QStringLiteral("select * from Customer order by CompanyCode")), before);
    QVERIFY2(env->messages->shown.value(0).first.startsWith(SCnDbErrRowChanged), qPrintable(env->messages->shown.value(0).first));
    // Read again and browsing: the same customer, under his new row id, can be changed now.
    QVERIFY(browsing(w));
    expectOneRow(w, QStringLiteral("C001"));
    QVERIFY(!QTest::currentTestFailed());
    clickAction(w.toolbar.bar, w.toolbar.TBEdit);
    typeText(w.PhoneNumberEdit, QStringLiteral("13800000000"));
    clickAction(w.toolbar.bar, w.toolbar.TBSave);
    QCOMPARE(field(QStringLiteral("C001"), QStringLiteral("PhoneNumber")), QStringLiteral("13800000000"));
    // Only one customer received the number, namely C001.
    QCOMPARE(count(QStringLiteral("select count(*) from Customer where PhoneNumber = '13800000000'")), 1);
}

// An entry window's picker beside a book that is adding or changing a customer: the pick shows
// and takes what is stored, and stores nothing of the book's pending edit.
void TestCustomerBook::pickerNeverStoresOrShowsThePendingEdit_data()
{
    QTest::addColumn<QString>("pending");
    QTest::newRow("a new customer with a taken code and no name") << "add";
    QTest::newRow("a name changed and not saved") << "change";
}

void TestCustomerBook::pickerNeverStoresOrShowsThePendingEdit()
{
    QFETCH(QString, pending);
    TCustomerManageFrm w;
    show(w);
    clickRow(w, QStringLiteral("C001"));
    if (pending == u"add") {
        clickAction(w.toolbar.bar, w.toolbar.TBAdd);
        typeText(w.CompanyCodeEdit, QStringLiteral("C001"));
    } else {
        clickAction(w.toolbar.bar, w.toolbar.TBEdit);
        typeText(w.CompanyNameEdit, QStringLiteral("甲公司改名"));
    }
    // This snapshot of the stored rows, taken while the edit is pending, is compared after the
    // pick.
    const auto stored = dm->ConnData->select(QStringLiteral("select * from Customer order by rowid"));

    QWidget cheque;
    auto *payee = new QLineEdit(&cheque);
    Counterparty cp(CounterpartyWindow::Cheque, payee, &cheque);
    QStringList shownNames;
    // pick blocks in the picker's own loop, so a timer polls every 5 ms for the modal picker. It
    // stops once the picker is found, records the names shown, picks a row and presses OK.
    QTimer answer;
    connect(&answer, &QTimer::timeout, &answer, [&] {
        auto *picker = qobject_cast<TCustomerForm *>(QApplication::activeModalWidget());
        if (!picker)
            return;
        answer.stop();
        QAbstractItemModel *m = picker->TVCustomer->model();
        for (int r = 0; r < m->rowCount(); ++r)
            shownNames << m->index(r, 1).data().toString();
        // With an add pending, another customer (乙公司) is picked. With a change pending, C001's
        // stored name 甲公司 is picked rather than the unsaved 甲公司改名.
        const int want = int(shownNames.indexOf(pending == u"add" ? QStringLiteral("乙公司") : QStringLiteral("甲公司")));
        picker->selectVisibleRow(want);
        picker->BTOk->click();
    });
    answer.start(5);
    QVERIFY(act([&] { cp.pick(); }));
    // The picker lists only the four stored names, in the order stored, and none from the pending
    // edit.
    QCOMPARE(shownNames, (QStringList{QStringLiteral("甲公司"), QStringLiteral("乙公司"), QStringLiteral("丙公司"),
                                      QStringLiteral("丁公司")}));
    QCOMPARE(payee->text(), pending == u"add" ? QStringLiteral("乙公司") : QStringLiteral("甲公司"));
    QCOMPARE(dm->ConnData->select(QStringLiteral("select * from Customer order by rowid")), stored);
    // The book keeps its pending edit for the clerk to save or drop.
    QVERIFY(w.isEditing());
    QCOMPARE(dm->Customer->state(), pending == u"add" ? DataSet::Insert : DataSet::Edit);
    // Both cases leave C001 in the code editor: the add typed C001, and the change is on C001.
    QCOMPARE(w.CompanyCodeEdit->text(), QStringLiteral("C001"));
}

void TestCustomerBook::controlCharactersAreRefused()
{
    TCustomerManageFrm w;
    show(w);
    clickAction(w.toolbar.bar, w.toolbar.TBAdd);
    typeText(w.CompanyCodeEdit, QStringLiteral("C300"));
    // Pasted from another program, with a bell character in it.
    QApplication::clipboard()->setText(QStringLiteral("丙\u0007公司"));
    w.CompanyNameEdit->setFocus();
    QTest::keyClick(w.CompanyNameEdit, Qt::Key_V, Qt::ControlModifier);
    // The paste keeps the bell character in the editor; the check comes only at save.
    QCOMPARE(w.CompanyNameEdit->text(), QStringLiteral("丙\u0007公司"));
    clickAction(w.toolbar.bar, w.toolbar.TBSave);
    // The save shows one information message naming the field 企业名称, stores nothing, keeps the
    // Insert state, and puts focus back in the name editor.
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{fillMessage(SCnMsgControlChars, QStringLiteral("企业名称")), MsgInformation}}));
    QCOMPARE(count(QStringLiteral("select count(*) from Customer where CompanyCode = 'C300'")), 0);
    QCOMPARE(dm->Customer->state(), DataSet::Insert);
    QVERIFY(w.CompanyNameEdit->hasFocus());
}

QTEST_MAIN(TestCustomerBook)
#include "tst_customerbook.moc"
