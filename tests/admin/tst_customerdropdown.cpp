// The customer book's column filter drop-down (the grid pieces' header button and list): the
// entries its filter can hold, the rows each leaves checked against the book, the header mark.
#include "admin/CustomerManageUnit.h"
#include "data/DataMUnit.h"
#include "libs/dataset/DataSet.h"
#include "tests/support/TestSupport.h"
#include "ui/ColumnFilterHeader.h"
#include "ui/GridTexts.h"

#include <QListWidget>
#include <QTableView>
#include <QtTest>

// Drives the customer form's column filter through its real header button and popup list, with one
// data row for each kind of entry: a stored value, the blanks entry and the all entry. init loads
// four customers. The test clicks the button on column 1, and a timer picks the entry from the
// popup. The rows left in the view are then compared with the rows that the matching SQL condition
// selects.
class TestCustomerDropDown : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void chooseFromTheDropDown_data();
    void chooseFromTheDropDown();

private:
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
};

void TestCustomerDropDown::init()
{
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    dm = std::make_unique<TDataM>(folder->path());
    // DataM points at this test's module before any form is built, and cleanup clears it before
    // the module is destroyed, so the global never points at a freed module.
    DataM = dm.get();
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    dm->ConnData->execute(QStringLiteral("delete from Customer"));
    // Two customers share one type, one has another type and C004 has none. The value entry should
    // therefore leave C001 and C003, blanks should leave C004, and all should leave the four.
    dm->ConnData->execute(QStringLiteral(
        "insert into Customer (CompanyCode, CompanyType, CompanyName) values "
        "('C001', '供应商', '甲公司'), ('C002', '客户', '乙公司'), ('C003', '供应商', '丙公司'), ('C004', null, '丁公司')"));
    if (dm->Customer->isActive())
        dm->Customer->close();
}

void TestCustomerDropDown::cleanup()
{
    DataM = nullptr;
    dm.reset();
    folder.reset();
}

void TestCustomerDropDown::chooseFromTheDropDown_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("where"); // the same customers as SQL
    QTest::newRow("value") << "供应商" << "CompanyType = '供应商'";
    QTest::newRow("blanks") << gridText(GridText::FilterBlanks) << "CompanyType is null or CompanyType = ''";
    QTest::newRow("all") << gridText(GridText::FilterAll) << "1 = 1";
}

void TestCustomerDropDown::chooseFromTheDropDown()
{
    QFETCH(QString, entry);
    QFETCH(QString, where);
    TCustomerManageFrm w;
    w.setWindowState(Qt::WindowNoState);
    w.resize(1000, 600);
    w.show();
    auto *header = qobject_cast<ColumnFilterHeader *>(w.TVCustomer->horizontalHeader());
    QVERIFY(header);
    QStringList listed;
    QTimer poll;
    // The popup is handled from a 5 ms timer, and the comparison of listed right after the click
    // relies on the timer having run before that click returns. The timer stops itself once it
    // sees a visible popup and records every entry. It then clicks the exact match or, if nothing
    // matches, hides the popup so the test goes on to fail on the checks below.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ColumnFilterPopup *popup = ColumnFilterPopup::active();
        if (!popup || !popup->isVisible())
            return;
        poll.stop();
        QListWidget *list = popup->list();
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        const QList<QListWidgetItem *> hits = list->findItems(entry, Qt::MatchExactly);
        if (hits.isEmpty()) {
            popup->hide();
            return;
        }
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(hits.first()).center());
    });
    poll.start(5);
    const int column = 1; // 企业类别
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->buttonRect(column).center());
    // What this list's filter can hold: all, blanks and each value once.
    QCOMPARE(listed, (QStringList{gridText(GridText::FilterAll), gridText(GridText::FilterBlanks), "供应商", "客户"}));
    // Column 0 holds the code; the codes are sorted because the SQL below orders by CompanyCode.
    QStringList shown;
    for (int r = 0; r < w.TVCustomer->model()->rowCount(); ++r)
        shown << w.TVCustomer->model()->index(r, 0).data().toString();
    shown.sort();
    QStringList expected;
    for (const QVariantList &row : dm->ConnData->select(QStringLiteral("select CompanyCode from Customer where %1 order by CompanyCode").arg(where)))
        expected << row.value(0).toString();
    QCOMPARE(shown, expected);
    QCOMPARE(header->isFilterActive(column), entry != gridText(GridText::FilterAll));
}

QTEST_MAIN(TestCustomerDropDown)
#include "tst_customerdropdown.moc"
