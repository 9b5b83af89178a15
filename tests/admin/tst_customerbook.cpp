// The customer book window: add, change and delete through the window, its checks, the
// discarding of a pending change when the list's focus moves, the look-up list and the export.
#include "admin/CustomerManageUnit.h"
#include "data/DataMUnit.h"
#include "data/MessageTable.h"
#include "data/UserAction.h"
#include "libs/dataset/DataSet.h"
#include "tests/support/TestSupport.h"
#include "ui/RowNumberHeader.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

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

private:
    int count(const QString &sql) const { return dm->ConnData->select(sql).value(0).value(0).toInt(); }
    QString field(const QString &code, const QString &name) const
    {
        return dm->ConnData->select(QStringLiteral("select ") + name + QStringLiteral(" from Customer where CompanyCode = :c"),
                                    {{QStringLiteral(":c"), code}})
            .value(0)
            .value(0)
            .toString();
    }
    void selectRows(TCustomerManageFrm &w, const QList<int> &rows);
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
};

namespace {
bool act(const std::function<void()> &fn)
{
    return runUserAction(fn);
}

bool browsing(const TCustomerManageFrm &w)
{
    return w.toolbar.TBAdd->isEnabled() && w.toolbar.TBEdit->isEnabled() && w.toolbar.TBDelete->isEnabled()
        && !w.toolbar.TBSave->isEnabled() && !w.CompanyCodeEdit->isEnabled() && !w.BankMemo->isEnabled();
}
} // namespace

void TestCustomerBook::init()
{
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    dm = std::make_unique<TDataM>(folder->path());
    DataM = dm.get();
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    dm->ConnData->execute(QStringLiteral(
        "insert into Customer (CompanyCode, CompanyType, CompanyName, Bank, Account) values "
        "('C001', '供应商', '甲公司', '工行', '111'), ('C002', '客户', '乙公司', null, null), "
        "('C003', '供应商', '丙公司', null, null), ('C004', null, '丁公司', null, null)"));
    if (dm->Customer->isActive())
        dm->Customer->close();
}

void TestCustomerBook::cleanup()
{
    DataM = nullptr;
    dm.reset();
    folder.reset();
}

void TestCustomerBook::selectRows(TCustomerManageFrm &w, const QList<int> &rows)
{
    QItemSelectionModel *sel = w.TVCustomer->selectionModel();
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
    QCOMPARE(field(QStringLiteral("C100"), QStringLiteral("Postcode")), QStringLiteral("051800"));
    QCOMPARE(field(QStringLiteral("C100"), QStringLiteral("Bank")), QStringLiteral("工行\n建行"));
    QCOMPARE(field(QStringLiteral("C100"), QStringLiteral("Account")), QStringLiteral("001\n002"));

    // Change the first customer.
    w.TVCustomer->setCurrentIndex(w.TVCustomer->model()->index(0, 0));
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
    QTest::keyClicks(w.CompanyNameEdit, QStringLiteral("X"));
    QVERIFY(act([&] { w.TBSaveClick(); }));
    QCOMPARE(field(QStringLiteral("C001"), QStringLiteral("CompanyName")), QStringLiteral("甲公司（新）X"));
    QCOMPARE(field(QStringLiteral("C001"), QStringLiteral("Account")), QStringLiteral("222\n333"));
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
}

void TestCustomerBook::saveChecks()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, message);
    TCustomerManageFrm w;
    act([&] { w.TBAddClick(); });
    w.CompanyCodeEdit->setText(code);
    w.CompanyNameEdit->setText(name);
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
    selectRows(w, {0, 2, 3});
    env->messages->answers = {false};
    QVERIFY(act([&] { w.TBDeleteClick(); }));
    QCOMPARE(count(QStringLiteral("select count(*) from Customer")), 4);
    env->messages->answers = {true};
    selectRows(w, {0, 2, 3});
    QVERIFY(act([&] { w.TBDeleteClick(); }));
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
    QCOMPARE(header->rowNumber(0), 1);
}

void TestCustomerBook::columnFilters()
{
    TCustomerManageFrm w;
    QAbstractItemModel *model = w.TVCustomer->model();
    w.setColumnFilter(1, QStringLiteral("供应商"));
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
    w.setColumnFilter(1, QStringLiteral("")); // the customers without a category
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("C004"));
    w.setColumnFilter(1, QString());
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
    QCOMPARE(file.read(2), QByteArray("PK")); // a zip package: the old file was replaced
    QVERIFY(file.size() > 1000);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left behind

    // A folder that does not exist: refused, nothing written.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, w.exportTo(dir.filePath(QStringLiteral("missing/a.xlsx"))));
}

QTEST_MAIN(TestCustomerBook)
#include "tst_customerbook.moc"
