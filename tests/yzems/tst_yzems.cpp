// The domestic express-mail waybill: its entry window (the sender from the company, the
// recipient looked up, the insurance line), its checks in order, the stored row with the sender
// written back to the company and the recipient to the customer book in one transaction, its
// report variables and name view, and the query window's reprint against the entry print. Prints
// go to a capturing printer, one to the PDF queue.
#include "bills/entry/CustomerUnit.h"
#include "bills/entry/InputQYBMUnit.h"
#include "bills/entry/YZEMSInputUnit.h"
#include "bills/print/PrintUnit.h"
#include "bills/query/QueryModel.h"
#include "bills/query/YZEMSQueryUnit.h"
#include "data/DataMUnit.h"
#include "data/MessageTable.h"
#include "data/UserAction.h"
#include "libs/report/ReportEngine.h"
#include "libs/report/ReportUnits.h"
#include "tests/support/BillTestKit.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QToolBar>
#include <QtTest>

using namespace BillTestKit;

namespace {

// The fixed working day given to startBills; the 15-day window and the stored MakeDate are counted
// from it.
const QDate Today(2024, 3, 15);
// Set as CurrentUser in init; a new window shows it as the sender's name.
const QString User = QStringLiteral("张会计");
// The recipient unit, used both when typed by hand and when stored in the customer book.
const QString Customer = QStringLiteral("北京某某文化传媒有限公司");
// The sender address and phone that a freshly opened window shows, compared in
// opensWithTheCompanyAsSender and printVariables.
const QString CompanyAddress = QStringLiteral("深圳市福田区深南大道1001号");
const QString CompanyPhone = QStringLiteral("0755-88886666");

} // namespace

class TestYZEMS : public BillTestCase
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensWithTheCompanyAsSender();
    void insuranceLineTakesWholeYuan();
    void dateWindowNamesTheWaybill();
    void checksInOrder_data();
    void checksInOrder();
    void saveStoresTheRowAndWritesBack_data();
    void saveStoresTheRowAndWritesBack();
    void companyCodePrompt();
    void lookUpByEnter();
    void saveIsAllOrNothing();
    void printVariables_data();
    void printVariables();
    void senderNameView_data();
    void senderNameView();
    void reprintEqualsTheEntryPrint();
    void severalWaybillsPrintWithoutTheDialog();
    void printsToThePdfQueue();
    void screenshot();

private:
    TYZEMSInputFrm *open();
    void fillRecipient(TYZEMSInputFrm *w);
    void enterName(QLineEdit *edit, const QString &text);
    void addCustomer(const QString &code, const QString &name);
    QVariantList customer(const QString &code);
    int waybillRows();

    // QPointer entries become null once their window is deleted elsewhere, for example by a close,
    // so deleting them in cleanup is harmless.
    QList<QPointer<QWidget>> windows;
};

void TestYZEMS::init()
{
    // Every test works on template code 005, the code expected in the stored rows and looked up in
    // Basic_Report.
    startBills(QStringLiteral("005"), Today, false);
    CurrentUser = User;
}

void TestYZEMS::cleanup()
{
    // Any window still alive is deleted before stopBills takes down the data it works on.
    for (const QPointer<QWidget> &w : std::as_const(windows))
        delete w.data();
    windows.clear();
    stopBills();
}

TYZEMSInputFrm *TestYZEMS::open()
{
    // The window has no parent and is tracked in windows so that cleanup can delete it.
    auto *w = new TYZEMSInputFrm();
    windows << w;
    w->resize(1000, 620);
    w->show();
    w->activateWindow();
    // QVERIFY expands to a plain return, which cannot compile in a function returning a pointer,
    // so it runs inside an immediately called void lambda.
    [&] { QVERIFY(QTest::qWaitForWindowActive(w)); }();
    return w;
}

// setText sends no key, so filling the recipient here runs no Enter look-up and leaves the
// window's other fields alone.
void TestYZEMS::fillRecipient(TYZEMSInputFrm *w)
{
    w->sjrdwEdit->setText(Customer);
    w->sjrdzEdit->setText(QStringLiteral("北京市朝阳区建国路88号"));
    w->sjrxmEdit->setText(QStringLiteral("王经理"));
    w->sjrdhEdit->setText(QStringLiteral("010-66668888"));
    w->sjrybEdit->setText(QStringLiteral("100022"));
    w->sjrSXEdit->setText(QStringLiteral("北京"));
}

// Unlike fillRecipient, the Return key press here runs the look-up bound to Enter.
void TestYZEMS::enterName(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

void TestYZEMS::addCustomer(const QString &code, const QString &name)
{
    // The fields other than code and name get fixed old values, so a look-up or a write-back can
    // be told apart from them afterwards.
    dm->ConnData->execute(QStringLiteral("insert into Customer(CompanyCode,CompanyName,ShortName,Address,Linkman,"
                                         "PhoneNumber,Postcode,City,Bank,Account) values(:a,:b,'简称','旧地址','旧联系人',"
                                         "'000','000000','旧城','招商银行','755900001')"),
                          {{QStringLiteral("a"), code}, {QStringLiteral("b"), name}});
}

// CompanyCode, CompanyName, ShortName, Address, Linkman, PhoneNumber, Postcode, City, Bank
QVariantList TestYZEMS::customer(const QString &code)
{
    const auto rows = dm->ConnData->select(
        QStringLiteral("select CompanyCode,CompanyName,ShortName,Address,Linkman,PhoneNumber,Postcode,City,Bank "
                       "from Customer where CompanyCode=:c"),
        {{QStringLiteral("c"), code}});
    // A missing customer gives an empty list, whose value(i) is an invalid QVariant, so every
    // field then compares as an empty string.
    return rows.isEmpty() ? QVariantList() : rows.first();
}

int TestYZEMS::waybillRows()
{
    return dm->ConnData->select(QStringLiteral("select count(*) from EMS_YZGN")).first().value(0).toInt();
}

// ---------------------------------------------------------------------------------------------

void TestYZEMS::opensWithTheCompanyAsSender()
{
    auto *w = open();
    QCOMPARE(w->windowTitle(), QStringLiteral("国内特快专递[填开]"));
    QCOMPARE(w->Datecheck->date(), Today);
    QCOMPARE(w->jjrdwEdit->text(), Company);
    QVERIFY(!w->jjrdwEdit->isEnabled());
    QVERIFY(w->jjrdwEdit->actions().isEmpty()); // no look-up on the own side
    QCOMPARE(w->jjrdzEdit->text(), CompanyAddress);
    QCOMPARE(w->jjrxmEdit->text(), User);
    QCOMPARE(w->jjrdhEdit->text(), CompanyPhone);
    QCOMPARE(w->jjrybEdit->text(), QStringLiteral("518000"));
    // -1 means no goods type is chosen.
    QCOMPARE(w->goodsType(), -1);
    QVERIFY(!w->CheckBox1->isChecked());
    QVERIFY(!w->bfjeEdit->isEnabled());
    // Focus starts on the recipient's unit.
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->sjrdwEdit));
    // The recipient first, then the goods, the insurance line and the sender.
    QTest::keyClick(w->sjrdwEdit, Qt::Key_Tab);
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->sjrdzEdit));
    // Jumping to the quantity and pressing Tab checks the step from the goods block to the
    // insurance checkbox.
    w->slEdit->setFocus();
    QTest::keyClick(w->slEdit, Qt::Key_Tab);
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->CheckBox1));
    w->sjrdwEdit->setFocus();
    // The toolbar of a waybill: no deposit-slip items.
    QCOMPARE(w->toolBar->actions().size(), 4);

    // 新增 empties the recipient only.
    fillRecipient(w);
    // Goods, name, quantity, insurance and the sender's address are all set, so the checks after
    // TBAdd prove they survive it.
    w->LB_RG->setItemIndex(TYZEMSInputFrm::Goods);
    w->pmEdit->setText(QStringLiteral("样品"));
    w->slEdit->setText(QStringLiteral("2"));
    w->CheckBox1->click();
    w->bfjeEdit->setText(QStringLiteral("300"));
    w->jjrdzEdit->setText(QStringLiteral("改过的地址"));
    w->TBAdd->trigger();
    for (QLineEdit *e : {w->sjrdwEdit, w->sjrdzEdit, w->sjrxmEdit, w->sjrdhEdit, w->sjrybEdit, w->sjrSXEdit})
        QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
    QCOMPARE(w->jjrdzEdit->text(), QStringLiteral("改过的地址"));
    QCOMPARE(w->goodsType(), 2);
    QCOMPARE(w->pmEdit->text(), QStringLiteral("样品"));
    QCOMPARE(w->slEdit->text(), QStringLiteral("2"));
    QVERIFY(w->CheckBox1->isChecked());
    QCOMPARE(w->bfjeEdit->text(), QStringLiteral("300"));
}

void TestYZEMS::insuranceLineTakesWholeYuan()
{
    auto *w = open();
    // Checking the box enables the insured-value edit and moves focus into it.
    w->CheckBox1->click();
    QVERIFY(w->bfjeEdit->isEnabled());
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->bfjeEdit));
    // Keys go in one by one. For "-12.5a" the '-', '.' and 'a' are refused while 1, 2 and 5 are
    // taken, leaving "125".
    QTest::keyClicks(w->bfjeEdit, QStringLiteral("-12.5a"));
    QCOMPARE(w->bfjeEdit->text(), QStringLiteral("125")); // the point and the sign never get in
    QTest::keyClick(w->bfjeEdit, Qt::Key_Return);
    QCOMPARE(w->bfjeEdit->text(), QStringLiteral("125"));
    // Pasted text follows the same rules: refused as a whole.
    QGuiApplication::clipboard()->setText(QStringLiteral("9.9"));
    // The paste is refused as a whole, because of its point, so no digits from it get in.
    w->bfjeEdit->paste();
    QCOMPARE(w->bfjeEdit->text(), QStringLiteral("125"));
    // Typing 13 more digits after "125" stops at 12 characters, "125" followed by the first nine
    // digits.
    QTest::keyClicks(w->bfjeEdit, QStringLiteral("1234567890123"));
    QCOMPARE(w->bfjeEdit->text().size(), 12);
    // Unchecking empties and disables it; checking again starts empty.
    w->CheckBox1->click();
    QVERIFY(!w->bfjeEdit->isEnabled());
    QVERIFY(w->bfjeEdit->text().isEmpty());
    w->CheckBox1->click();
    QVERIFY(w->bfjeEdit->text().isEmpty());
}

void TestYZEMS::dateWindowNamesTheWaybill()
{
    auto *w = open();
    fillRecipient(w);
    // Sixteen days ahead is one past the 15-day window; saveStoresTheRowAndWritesBack shows that
    // day -15 is still accepted.
    w->Datecheck->setDate(Today.addDays(16));
    w->TBSave->trigger();
    w->Datecheck->setDate(Today.addDays(-16));
    // The print dialog, if it ever appeared, would be answered with printIt; shown counts how many
    // times it came up.
    ModalAnswers<TprintFrm> dialog({printIt});
    w->TBPrint->trigger();
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{QStringLiteral("只能保存当前日期前后15天内的EMS！"), MsgError},
                                                               {QStringLiteral("只能打印当前日期前后15天内的EMS！"), MsgError}}));
    // After each refusal the date is back at the working day.
    QCOMPARE(w->Datecheck->date(), Today);
    QCOMPARE(dialog.shown, 0);
    QCOMPARE(waybillRows(), 0);
    QVERIFY(!w->isValidated()); // the date comes before the checks
}

void TestYZEMS::checksInOrder_data()
{
    QTest::addColumn<QString>("field");   // the edit changed
    QTest::addColumn<QString>("text");    // its new text
    QTest::addColumn<int>("goods");       // goods type chosen
    QTest::addColumn<bool>("insured");
    QTest::addColumn<QString>("message"); // empty: saved
    QTest::addColumn<QString>("focus");

    // Fifty-one characters, one more than the 50 that the message names for the recipient address.
    const QString tooLong = QString(51, u'路');
    QTest::newRow("sender address emptied") << "jjrdzEdit" << "" << -1 << false << SCnEMSMsgJjrCheck << "jjrdzEdit";
    QTest::newRow("sender phone blanks") << "jjrdhEdit" << "   " << -1 << false << SCnEMSMsgJjrCheck << "jjrdhEdit";
    // The sender unit edit is disabled, so the focus for this message lands on the sender address.
    QTest::newRow("sender unit empty") << "jjrdwEdit" << "" << -1 << false << SCnEMSMsgJjrCheck << "jjrdzEdit";
    QTest::newRow("recipient city empty") << "sjrSXEdit" << "" << -1 << false << SCnEMSMsgSjrCheck << "sjrdzEdit";
    QTest::newRow("recipient phone blanks") << "sjrdhEdit" << "  " << -1 << false << SCnEMSMsgSjrCheck << "sjrdzEdit";
    // With the recipient incomplete and the insured value missing at once, only the recipient
    // message is shown, so it is checked first.
    QTest::newRow("recipient and insured value") << "sjrxmEdit" << "" << 2 << true << SCnEMSMsgSjrCheck << "sjrdzEdit";
    // No field is changed; the row differs from a save only in the box checked with no value
    // typed.
    QTest::newRow("insured without value") << "" << "" << 2 << true << SCnEMSMsgbfjeCheck << "bfjeEdit";
    // An empty quantity puts the focus on the goods name, not on the quantity edit.
    QTest::newRow("goods without quantity") << "slEdit" << "" << 2 << false << SCnEMSMsgpmslCheck << "pmEdit";
    QTest::newRow("goods without name") << "pmEdit" << " " << 2 << false << SCnEMSMsgpmslCheck << "pmEdit";
    // A letter (0) or no goods type (-1) skips the goods check, so these rows save.
    QTest::newRow("letter needs no goods") << "pmEdit" << "" << 0 << false << QString() << QString();
    QTest::newRow("no type needs no goods") << "slEdit" << "" << -1 << false << QString() << QString();
    QTest::newRow("address too long") << "sjrdzEdit" << tooLong << -1 << false
                                      << fillMessage(SCnMsgFieldTooLong, {QStringLiteral("收件人地址"), QStringLiteral("50")})
                                      << "sjrdzEdit";
    // Twenty-two characters against a limit of 20.
    QTest::newRow("company phone too long") << "jjrdhEdit" << "0755-88886666-12345678" << -1 << false
                                            << fillMessage(SCnMsgFieldTooLong, {QStringLiteral("寄件人电话"), QStringLiteral("20")})
                                            << "jjrdhEdit";
    // Thirteen characters, one more than the book's 12 for the linkman.
    QTest::newRow("linkman too long for the book") << "sjrxmEdit" << "王经理王经理王经理王经理王" << -1 << false
                                                   << fillMessage(SCnMsgFieldTooLong, {QStringLiteral("联系人"), QStringLiteral("12")})
                                                   << "sjrxmEdit";
}

void TestYZEMS::checksInOrder()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, goods);
    QFETCH(bool, insured);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    addCustomer(QStringLiteral("B01"), Customer);
    auto *w = open();
    fillRecipient(w);
    w->LB_RG->setItemIndex(goods);
    w->pmEdit->setText(QStringLiteral("样品"));
    w->slEdit->setText(QStringLiteral("3"));
    if (insured)
        w->CheckBox1->click();
    // An empty field leaves every edit as filled above.
    if (!field.isEmpty())
        w->findChild<QLineEdit *>(field)->setText(text);
    w->TBSave->trigger();
    if (message.isEmpty()) {
        QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{SCnMsgSaveSucess, MsgInformation}}));
        QCOMPARE(waybillRows(), 1);
        return;
    }
    // Every refusal is checked the same way: one information message, focus on the row's edit,
    // nothing stored, the window unsaved with save still enabled, and no question asked.
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{message, MsgInformation}}));
    QCOMPARE(w->focusWidget() ? w->focusWidget()->objectName() : QString(), focus);
    QCOMPARE(waybillRows(), 0);
    QVERIFY(!w->isSaved());
    QVERIFY(w->TBSave->isEnabled());
    QVERIFY(env->messages->asked.isEmpty());
}

void TestYZEMS::saveStoresTheRowAndWritesBack_data()
{
    QTest::addColumn<bool>("inBook");
    QTest::newRow("recipient new to the book") << false;
    QTest::newRow("recipient taken from the book") << true;
}

void TestYZEMS::saveStoresTheRowAndWritesBack()
{
    QFETCH(bool, inBook);
    if (inBook)
        addCustomer(QStringLiteral("B01"), Customer);
    auto *w = open();
    w->Datecheck->setDate(Today.addDays(-15)); // the window's edge, inclusive
    // With the book entry, Enter on the code fills the recipient from the book; fillRecipient then
    // overwrites it, so what is written back is what was typed.
    if (inBook) {
        enterName(w->sjrdwEdit, QStringLiteral("B01"));
        QCOMPARE(w->sjrdwEdit->text(), Customer);
        QCOMPARE(w->sjrdzEdit->text(), QStringLiteral("旧地址"));
    }
    fillRecipient(w);
    w->sjrdzEdit->setText(QStringLiteral(" 北京市朝阳区建国路88号 ")); // stored trimmed, written back as typed
    w->jjrdzEdit->setText(QStringLiteral("深圳市南山区科技园1号"));
    w->jjrdhEdit->setText(QStringLiteral("0755-12345678"));
    w->jjrybEdit->setText(QStringLiteral("518057"));
    w->jjrxmEdit->setText(QStringLiteral("李四"));
    // The goods button is clicked through its group, as a user would, instead of calling
    // setItemIndex.
    w->LB_RG->buttons()->button(TYZEMSInputFrm::Goods)->click();
    w->pmEdit->setText(QStringLiteral(" 样品 "));
    w->slEdit->setText(QStringLiteral("3"));
    w->CheckBox1->click();
    // Typed "12.5" arrives as "125", which is stored as SafePriceMoney 1250000 at 10000 units to
    // the yuan, the same scale that turns 12345000 into "1234.5" further down.
    QTest::keyClicks(w->bfjeEdit, QStringLiteral("12.5"));
    // The code prompt comes up only when the recipient is not yet in the book; it is then answered
    // with B09.
    ModalAnswers<TInputQYBMFrm> prompt({[](TInputQYBMFrm *d) {
        d->QYBMEdit->setText(QStringLiteral("B09"));
        d->BTOk->click();
    }});
    w->TBSave->trigger();
    QCOMPARE(prompt.shown, inBook ? 0 : 1);
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{SCnMsgSaveSucess, MsgInformation}}));
    QVERIFY(w->isSaved());
    // A successful save disables TBSave.
    QVERIFY(!w->TBSave->isEnabled());

    const auto rows = dm->ConnData->select(QStringLiteral(
        "select TaxNo,MakeDate,SenderUnit,SenderAddress,Sender,SenderPhone,SenderPostcode,RecipientsUnit,"
        "RecipientsAddress,Recipients,RecipientsPhone,RecipientsPostcode,RecipientsCity,GoodsType,GoodsName,amount,"
        "SafePrice,SafePriceMoney,TemplateCode from EMS_YZGN"));
    QCOMPARE(rows.size(), 1);
    // MakeDate is the working day minus 15, which is 2024-02-29 since 2024 is a leap year.
    // GoodsType is 2, the quantity is stored as the text "3", SafePrice is 1 for insured, and the
    // goods name is stored trimmed.
    const QVariantList expected{TaxNo, QStringLiteral("2024-02-29 00:00:00"), Company,
                                QStringLiteral("深圳市南山区科技园1号"), QStringLiteral("李四"), QStringLiteral("0755-12345678"),
                                QStringLiteral("518057"), Customer, QStringLiteral("北京市朝阳区建国路88号"),
                                QStringLiteral("王经理"), QStringLiteral("010-66668888"), QStringLiteral("100022"),
                                QStringLiteral("北京"), 2, QStringLiteral("样品"), QStringLiteral("3"), 1,
                                1250000, QStringLiteral("005")};
    QCOMPARE(rows.first().size(), expected.size());
    // Values are compared as text, so the column types the database returns do not matter.
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(rows.first()[i].toString(), expected[i].toString());

    // The company row takes the sender's address, phone and postcode; the name stays the user's.
    QCOMPARE(dm->ConnData->select(QStringLiteral("select CompanyName,Address,PhoneNumber,Postcode from Company")).first(),
             (QVariantList{Company, QStringLiteral("深圳市南山区科技园1号"), QStringLiteral("0755-12345678"),
                           QStringLiteral("518057")}));
    // The company table kept in memory takes the new address too, not only the database row.
    QCOMPARE(dm->CompanyTable->text(QStringLiteral("Address")), QStringLiteral("深圳市南山区科技园1号"));
    // The recipient's five fields, as typed; the customer's other fields keep their values.
    const QString code = inBook ? QStringLiteral("B01") : QStringLiteral("B09");
    const QVariantList c = customer(code);
    QCOMPARE(c.value(1).toString(), Customer);
    QCOMPARE(c.value(3).toString(), QStringLiteral(" 北京市朝阳区建国路88号 "));
    QCOMPARE(c.value(4).toString(), QStringLiteral("王经理"));
    QCOMPARE(c.value(5).toString(), QStringLiteral("010-66668888"));
    QCOMPARE(c.value(6).toString(), QStringLiteral("100022"));
    QCOMPARE(c.value(7).toString(), QStringLiteral("北京"));
    // A customer added under B09 has an empty short name and bank; the B01 entry keeps its earlier
    // ones.
    QCOMPARE(c.value(2).toString(), inBook ? QStringLiteral("简称") : QString());
    QCOMPARE(c.value(8).toString(), inBook ? QStringLiteral("招商银行") : QString());
    // Exactly one customer in both cases, so B01 was updated rather than duplicated, and B09 was
    // added to an empty book.
    QCOMPARE(dm->ConnData->select(QStringLiteral("select count(*) from Customer")).first().value(0).toInt(), 1);

    // The next waybill starts from the sender written back.
    w->close();
    auto *next = open();
    QCOMPARE(next->jjrdzEdit->text(), QStringLiteral("深圳市南山区科技园1号"));
    QCOMPARE(next->jjrybEdit->text(), QStringLiteral("518057"));
    // The sender's name comes from the user, not from the sender 李四 stored on the last waybill.
    QCOMPARE(next->jjrxmEdit->text(), User);
}

void TestYZEMS::companyCodePrompt()
{
    // B01 is taken by another name, so the recipient is not in the book and the prompt comes up.
    addCustomer(QStringLiteral("B01"), QStringLiteral("另一家公司"));
    auto *w = open();
    fillRecipient(w);
    // A code in use is refused and asked again; "放弃" then saves without touching the book.
    ModalAnswers<TInputQYBMFrm> prompt({[](TInputQYBMFrm *d) {
                                            d->QYBMEdit->setText(QStringLiteral("B01"));
                                            d->BTOk->click();
                                        },
                                        [](TInputQYBMFrm *d) { d->BTCancel->click(); }});
    w->TBSave->trigger();
    QCOMPARE(prompt.shown, 2);
    // The used code gives one error before the second prompt; the cancelled prompt still ends in a
    // successful save.
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{SCnMsgCuntomerExist, MsgError},
                                                               {SCnMsgSaveSucess, MsgInformation}}));
    QCOMPARE(waybillRows(), 1);
    // The book still holds only the earlier customer.
    QCOMPARE(dm->ConnData->select(QStringLiteral("select count(*) from Customer")).first().value(0).toInt(), 1);
    QVERIFY(w->isSaved());
}

void TestYZEMS::lookUpByEnter()
{
    addCustomer(QStringLiteral("B01"), Customer);
    addCustomer(QStringLiteral("B02"), QStringLiteral("B01")); // a name equal to the other's code
    auto *w = open();
    // The code goes first, and the unit takes the customer's name.
    enterName(w->sjrdwEdit, QStringLiteral("B01"));
    QCOMPARE(w->sjrdwEdit->text(), Customer);
    QCOMPARE(w->sjrdzEdit->text(), QStringLiteral("旧地址"));
    QCOMPARE(w->sjrxmEdit->text(), QStringLiteral("旧联系人"));
    QCOMPARE(w->sjrdhEdit->text(), QStringLiteral("000"));
    QCOMPARE(w->sjrybEdit->text(), QStringLiteral("000000"));
    QCOMPARE(w->sjrSXEdit->text(), QStringLiteral("旧城"));
    QVERIFY(CurrentCustomerCode.isEmpty()); // the waybills leave it alone
    // Part of a name is no match for a waybill: the question comes at once.
    env->messages->answers = {false};
    enterName(w->sjrdwEdit, QStringLiteral("某某"));
    QCOMPARE(env->messages->asked, QStringList{SCnMsgNotFound});
    QVERIFY(w->sjrdwEdit->text().isEmpty());
    // Answering yes keeps the typed name and moves the focus on to the address.
    env->messages->answers = {true};
    enterName(w->sjrdwEdit, QStringLiteral("新客户"));
    QCOMPARE(w->sjrdwEdit->text(), QStringLiteral("新客户"));
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->sjrdzEdit));

    // The button shows the whole book; the row taken fills the recipient block.
    int offered = 0;
    // The picker records how many rows it offers, then takes the first one.
    ModalAnswers<TCustomerForm> picker({[&](TCustomerForm *d) {
        offered = d->visibleRowCount();
        d->selectVisibleRow(0);
        d->BTOk->click();
    }});
    w->recipient()->lookupButton()->trigger();
    QCOMPARE(picker.shown, 1);
    // Both book entries are offered, with no filter from the unit's text.
    QCOMPARE(offered, 2);
    QCOMPARE(w->sjrdwEdit->text(), Customer);
    QCOMPARE(w->sjrSXEdit->text(), QStringLiteral("旧城"));
    QVERIFY(!dm->Customer->isActive()); // closed again after the look-up
}

void TestYZEMS::saveIsAllOrNothing()
{
    addCustomer(QStringLiteral("B01"), Customer);
    auto *w = open();
    enterName(w->sjrdwEdit, QStringLiteral("B01"));
    fillRecipient(w);
    w->jjrdzEdit->setText(QStringLiteral("新的寄件地址"));
    // This SQLite trigger aborts every update of Customer with the text 'book refused', so the
    // write-back to the book fails within the save.
    dm->ConnData->execute(QStringLiteral(
        "create trigger refuse before update on Customer begin select raise(abort, 'book refused'); end"));
    w->TBSave->trigger();
    QCOMPARE(env->messages->shown.size(), 1);
    // The message is SCnMsgSaveError, a CRLF, and then the database's own error text.
    QVERIFY(env->messages->shown.first().first.startsWith(SCnMsgSaveError + QStringLiteral("\r\n")));
    QVERIFY(env->messages->shown.first().first.contains(QStringLiteral("book refused")));
    QCOMPARE(env->messages->shown.first().second, int(MsgError));
    QCOMPARE(waybillRows(), 0);
    // The waybill, the company row, the in-memory company table and the book entry all stay as
    // they were before the save.
    QCOMPARE(dm->ConnData->select(QStringLiteral("select Address from Company")).first().value(0).toString(), CompanyAddress);
    QCOMPARE(dm->CompanyTable->text(QStringLiteral("Address")), CompanyAddress);
    QCOMPARE(customer(QStringLiteral("B01")).value(3).toString(), QStringLiteral("旧地址"));
    QVERIFY(!w->isSaved());
    QVERIFY(w->TBSave->isEnabled());

    // Once the book takes it again, the next 保存 stores exactly one waybill.
    dm->ConnData->execute(QStringLiteral("drop trigger refuse"));
    // Earlier messages are cleared, so only the second save's message is compared.
    env->messages->shown.clear();
    w->TBSave->trigger();
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{SCnMsgSaveSucess, MsgInformation}}));
    QCOMPARE(waybillRows(), 1);
}

void TestYZEMS::printVariables_data()
{
    QTest::addColumn<int>("goods");
    QTest::addColumn<bool>("insured");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QStringList>("marks"); // texts of the ticks printed
    // The marks column counts the ticks expected on the page.
    QTest::newRow("no type, not insured") << -1 << false << "" << QStringList{};
    QTest::newRow("goods, insured 300") << 2 << true << "3" << QStringList{QStringLiteral("√"), QStringLiteral("√")};
    QTest::newRow("letter, quantity without goods") << 0 << false << "2" << QStringList{QStringLiteral("√")};
}

void TestYZEMS::printVariables()
{
    QFETCH(int, goods);
    QFETCH(bool, insured);
    QFETCH(QString, quantity);
    QFETCH(QStringList, marks);

    addCustomer(QStringLiteral("B01"), Customer);
    auto *w = open();
    enterName(w->sjrdwEdit, QStringLiteral("B01"));
    fillRecipient(w);
    w->LB_RG->setItemIndex(goods);
    if (goods == 2)
        w->pmEdit->setText(QStringLiteral("样品"));
    w->slEdit->setText(quantity);
    if (insured) {
        w->CheckBox1->click();
        w->bfjeEdit->setText(QStringLiteral("300"));
    }
    env->messages->answers = {false}; // print without saving
    ModalAnswers<TprintFrm> dialog({printIt});
    w->TBPrint->trigger();
    // Printing an unsaved waybill first asks whether to save it; the test answers no.
    QCOMPARE(env->messages->asked, QStringList{QStringLiteral("确定保存该EMS吗？")});
    QCOMPARE(dialog.shown, 1);
    QCOMPARE(waybillRows(), 0);
    QVERIFY(!w->isSaved());
    // The report chosen for the print is the domestic express-mail one.
    QCOMPARE(CurrentReportName, QStringLiteral("国内特快专递"));

    ReportEngine &e = *dm->RMReport1;
    // Variables are read from the report engine as they were left after the print.
    QCOMPARE(e.value(QStringLiteral("date"))->type(), ReportValue::Type::DateTime);
    // The date goes out as a DateTime at midnight of the window's date.
    QCOMPARE(e.value(QStringLiteral("date"))->toDateTime(), QDateTime(Today, QTime(0, 0)));
    QCOMPARE(textOf(e, QStringLiteral("jjrdw")), Company);
    QCOMPARE(textOf(e, QStringLiteral("jjrdz")), CompanyAddress);
    QCOMPARE(textOf(e, QStringLiteral("jjrxm")), User);
    QCOMPARE(textOf(e, QStringLiteral("jjrdh")), CompanyPhone);
    QCOMPARE(textOf(e, QStringLiteral("jjryb")), QStringLiteral("518000"));
    QCOMPARE(textOf(e, QStringLiteral("sjrdw")), Customer);
    QCOMPARE(textOf(e, QStringLiteral("sjrshixian")), QStringLiteral("北京"));
    // yjlb is the goods-type number as text, "-1" when no type is chosen.
    QCOMPARE(textOf(e, QStringLiteral("yjlb")), QString::number(goods));
    QCOMPARE(textOf(e, QStringLiteral("sl")), quantity); // the edit's text, always
    QCOMPARE(e.value(QStringLiteral("bj"))->type(), ReportValue::Type::Boolean);
    // bjje is "0" when the waybill is not insured.
    QCOMPARE(textOf(e, QStringLiteral("bjje")), insured ? QStringLiteral("300") : QStringLiteral("0"));

    // What reached the printer: the sender's unit through its name view, the ticks, the value.
    const QStringList printed = preparedTexts(prints->pages);
    // The company name reaches the printed page only once.
    QCOMPARE(printed.count(Company), 1);
    QVERIFY(printed.contains(Customer));
    // The date appears on the page in the form yyyy-MM-dd.
    QVERIFY(printed.contains(QStringLiteral("2024-03-15")));
    QCOMPARE(printed.count(QStringLiteral("√")), marks.size());
    QCOMPARE(printed.contains(QStringLiteral("300")), insured);
    // A second print asks again, as the waybill is still not stored.
    env->messages->answers = {false};
    ModalAnswers<TprintFrm> again({printIt});
    w->TBPrint->trigger();
    QCOMPARE(env->messages->asked.size(), 2);
}

void TestYZEMS::senderNameView_data()
{
    QTest::addColumn<QSizeF>("sizeMm"); // empty: the view is missing
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << QSizeF() << SCnEMSMsgJjrdwMemoNotExist;
    // 29 report units wide and 3 high are the sizes just under the smallest the window accepts;
    // 30.01 by 4.01 passes its check.
    QTest::newRow("29 wide") << QSizeF(ReportUnits::toMm(29), 10) << SCnEMSYMsgJjrdwMemoSmall;
    QTest::newRow("3 high") << QSizeF(60, ReportUnits::toMm(3)) << SCnEMSYMsgJjrdwMemoSmall;
    // Passes the window's check, but no legible size of the name fits about a millimetre: the
    // save refuses it, naming the field, and nothing prints.
    QTest::newRow("30 by 4") << QSizeF(ReportUnits::toMm(30.01), ReportUnits::toMm(4.01)) << QString();
    QTest::newRow("40 by 10") << QSizeF(40, 10) << QString();
}

void TestYZEMS::senderNameView()
{
    QFETCH(QSizeF, sizeMm);
    QFETCH(QString, message);
    // The stored template for 005 is read, and changedView then gives it a sender-unit view of the
    // row's size, or none at all for the missing row.
    const QByteArray json =
        dm->ConnData->select(QStringLiteral("select TemplateData from Basic_Report where TemplateCode='005'"))
            .first()
            .value(0)
            .toByteArray();
    dm->ConnData->execute(QStringLiteral("update Basic_Report set TemplateData=:d where TemplateCode='005'"),
                          {{QStringLiteral("d"), changedView(json, QStringLiteral("jjrdwMemo"),
                                                             sizeMm.isEmpty() ? std::nullopt : std::optional<QSizeF>(sizeMm))}});
    auto *w = open();
    fillRecipient(w);
    env->messages->answers = {true}; // saved first; the print then stops at the view
    // The code prompt is cancelled, so nothing is added to the book.
    ModalAnswers<TInputQYBMFrm> prompt({[](TInputQYBMFrm *d) { d->BTCancel->click(); }});
    ModalAnswers<TprintFrm> dialog({[](TprintFrm *d) {
        // JvBitBtn1 prints; if the dialog is still visible afterwards, the print was refused and
        // JvBitBtn3 gives up.
        d->JvBitBtn1->click();
        if (d->isVisible())
            d->JvBitBtn3->click(); // refused: give up
    }});
    w->TBPrint->trigger();
    // legible matters only for the rows without a message: 40 by 10 prints, and 30 by 4 is
    // expected to be refused at the save. The missing row's QSizeF() has height -1, but its
    // message keeps it saved.
    const bool legible = sizeMm.height() > 2;
    QCOMPARE(dialog.shown, message.isEmpty() && legible ? 1 : 0);
    // Stays saved when the print stops; a sender the view cannot show is neither saved nor
    // printed, and the save names the field.
    QCOMPARE(w->isSaved(), legible || !message.isEmpty());
    if (message.isEmpty() && !legible) {
        QCOMPARE(env->messages->shown.last(),
                 qMakePair(fillMessage(SCnMsgFieldBoxTooSmall, QStringLiteral("寄件人单位")), int(MsgInformation)));
        return;
    } else {
        QCOMPARE(env->messages->shown.last(), message.isEmpty() ? qMakePair(SCnMsgSaveSucess, int(MsgInformation))
                                                                : qMakePair(message, int(MsgInformation)));
    }
    ReportEngine &e = *dm->RMReport1;
    QCOMPARE(textOf(e, QStringLiteral("jjrdw")), Company); // set before the view is judged
    // The sender address is set only when the view passes; after a view message it is still empty.
    QCOMPARE(textOf(e, QStringLiteral("jjrdz")), message.isEmpty() ? CompanyAddress : QString());
}

void TestYZEMS::reprintEqualsTheEntryPrint()
{
    addCustomer(QStringLiteral("B01"), Customer);
    auto *w = open();
    enterName(w->sjrdwEdit, QStringLiteral("B01"));
    fillRecipient(w);
    // Three days ahead, inside the 15-day window.
    w->Datecheck->setDate(Today.addDays(3));
    w->LB_RG->setItemIndex(TYZEMSInputFrm::Goods);
    w->pmEdit->setText(QStringLiteral("电路板样品"));
    w->slEdit->setText(QStringLiteral("5"));
    w->CheckBox1->click();
    w->bfjeEdit->setText(QStringLiteral("2000"));
    // Answering yes saves the waybill before printing, so one row is stored.
    env->messages->answers = {true};
    ModalAnswers<TprintFrm> entryPrint({printIt});
    w->TBPrint->trigger();
    QCOMPARE(entryPrint.shown, 1);
    QCOMPARE(waybillRows(), 1);
    const QStringList names{"date", "jjrdw", "jjrdz", "jjrxm", "jjrdh", "jjryb", "sjrdw", "sjrdz", "sjrxm",
                            "sjrdh", "sjryb", "sjrshixian", "yjlb", "njpm", "sl", "bj", "bjje"};
    // Each variable is recorded as its name, its text and its type number, or "<unset>", so the
    // comparison also catches a changed type or a variable that was never set.
    auto variables = [&] {
        QStringList values;
        for (const QString &n : names) {
            const auto v = dm->RMReport1->value(n);
            values << n + u'=' + (v ? v->toText() + u'/' + QString::number(int(v->type())) : QStringLiteral("<unset>"));
        }
        return values;
    };
    const QStringList entryVariables = variables();
    const QStringList entryTexts = preparedTexts(prints->pages);
    w->close();

    // The same waybill printed again from the query window.
    auto *query = new TYZEMSQueryFrm();
    windows << query;
    query->resize(1000, 420);
    query->show();
    QCOMPARE(query->windowTitle(), QStringLiteral("邮政国内EMS查询"));
    QVERIFY(query->Footer == nullptr); // the waybills sum nothing
    // An empty And group filters nothing; the query runs for the working day.
    QVERIFY(runUserAction([&] { query->runQuery(FilterNode::group(FilterGroupOp::And), Today); }));
    QCOMPARE(query->model()->rowCount(), 1);
    query->Grid->selectionModel()->select(query->model()->index(0, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The first row becomes current without changing the selection made just above.
    query->Grid->selectionModel()->setCurrentIndex(query->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    ModalAnswers<TprintFrm> reprint({printIt});
    query->TBPrint->trigger();
    QCOMPARE(reprint.shown, 1);
    // The capture counts both prints, the entry one and the reprint.
    QCOMPARE(prints->printed, 2);
    QCOMPARE(variables(), entryVariables);
    QCOMPARE(preparedTexts(prints->pages), entryTexts);

    // A stored row without goods prints no quantity; its insured value in shortest figures.
    QVariantMap row;
    row.insert(QStringLiteral("GoodsName"), QString());
    row.insert(QStringLiteral("amount"), QStringLiteral("0"));
    // 12345000 units is 1234.5 yuan, shown without a trailing zero.
    row.insert(QStringLiteral("SafePriceMoney"), QVariant::fromValue(Money::fromUnits(12345000)));
    const YZEMSPrintRecord r = TYZEMSQueryFrm::waybillFromRow(row);
    QCOMPARE(r.quantity, QString());
    QCOMPARE(r.insuredValue, QStringLiteral("1234.5"));
    // The row has no GoodsType key, so the record's goods type is -1.
    QCOMPARE(r.goodsType, -1);
}

void TestYZEMS::severalWaybillsPrintWithoutTheDialog()
{
    // Three letters (GoodsType 1) from the company, with no goods and the quantity "0".
    for (const char *unit : {"甲公司", "乙公司", "丙公司"})
        dm->ConnData->execute(
            QStringLiteral("insert into EMS_YZGN(TaxNo,MakeDate,SenderUnit,RecipientsUnit,GoodsType,GoodsName,amount,"
                           "SafePrice,SafePriceMoney,TemplateCode) values(:t,'2024-03-01 00:00:00',:s,:r,1,'','0',0,0,'005')"),
            {{QStringLiteral("t"), TaxNo}, {QStringLiteral("s"), Company}, {QStringLiteral("r"), QString::fromUtf8(unit)}});
    // Another company's waybill never shows.
    dm->ConnData->execute(QStringLiteral("insert into EMS_YZGN(TaxNo,SenderUnit,RecipientsUnit,TemplateCode) "
                                         "values('999','别家','丁公司','005')"));
    auto *query = new TYZEMSQueryFrm();
    windows << query;
    query->show();
    QVERIFY(runUserAction([&] { query->runQuery(FilterNode::group(FilterGroupOp::And), Today); }));
    // Only the company's three waybills are listed; the row from the other sender is left out.
    QCOMPARE(query->model()->rowCount(), 3);
    for (int row : {0, 2})
        query->Grid->selectionModel()->select(query->model()->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    query->Grid->selectionModel()->setCurrentIndex(query->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    // No answers are queued, so the dialog must not come up at all.
    ModalAnswers<TprintFrm> none({});
    query->TBPrint->trigger();
    QCOMPARE(none.shown, 0);
    // Rows 0 and 2 are selected, so there are two prints.
    QCOMPARE(prints->printed, 2);
    // The last row printed: a letter without goods prints no quantity.
    ReportEngine &e = *dm->RMReport1;
    // The variables hold the last row printed, the third inserted.
    QCOMPARE(textOf(e, QStringLiteral("sjrdw")), QStringLiteral("丙公司"));
    QCOMPARE(textOf(e, QStringLiteral("yjlb")), QStringLiteral("1"));
    QCOMPARE(textOf(e, QStringLiteral("sl")), QString());
    QCOMPARE(textOf(e, QStringLiteral("bjje")), QStringLiteral("0"));
}

void TestYZEMS::printsToThePdfQueue()
{
    // The test runs only when this variable names a print queue.
    const QString queue = qEnvironmentVariable("TALLYFERN_TEST_PRINTER");
    if (queue.isEmpty())
        QSKIP("TALLYFERN_TEST_PRINTER is not set (scripts/start-cups.sh sets up the PDF queue)");
    setPrintServices(std::make_unique<PrintServices>()); // the real spooler
    // With the real services in place there is no capture to check, so prints is cleared.
    prints = nullptr;
    auto *w = open();
    // This first yes answers the not-found question for the name typed by hand.
    env->messages->answers = {true};
    enterName(w->sjrdwEdit, Customer); // not in the book: typed by hand
    fillRecipient(w);
    w->LB_RG->setItemIndex(TYZEMSInputFrm::Documents);
    // This second yes answers the question about saving before printing.
    env->messages->answers = {true};
    ModalAnswers<TInputQYBMFrm> prompt({[](TInputQYBMFrm *d) {
        d->QYBMEdit->setText(QStringLiteral("BJ01"));
        d->BTOk->click();
    }});
    ModalAnswers<TprintFrm> dialog({[queue](TprintFrm *d) {
        d->PrinterNameBox->setCurrentText(queue);
        d->JvBitBtn1->click();
    }});
    w->TBPrint->trigger();
    QCOMPARE(dialog.shown, 1);
    // Any error message fails the test and shows its text.
    for (const auto &m : env->messages->shown)
        QVERIFY2(m.second != MsgError, qPrintable(m.first));
    QCOMPARE(waybillRows(), 1);
    QCOMPARE(customer(QStringLiteral("BJ01")).value(1).toString(), Customer);
    // The job the queue accepted is read back as text and searched for the recipient's phone and
    // postcode.
    const QString job = dm->RMReport1->lastJobId();
    QVERIFY2(!job.isEmpty(), "the queue took no job");
    const QString printed = spooledText(job);
    QVERIFY2(!printed.isEmpty(), "the document the queue took cannot be read");
    QVERIFY2(printed.contains(QStringLiteral("010-66668888")) && printed.contains(QStringLiteral("100022")),
             qPrintable(printed));
}

void TestYZEMS::screenshot()
{
    addCustomer(QStringLiteral("B01"), Customer);
    auto *w = open();
    enterName(w->sjrdwEdit, QStringLiteral("B01"));
    fillRecipient(w);
    w->LB_RG->setItemIndex(TYZEMSInputFrm::Goods);
    w->pmEdit->setText(QStringLiteral("电路板样品"));
    w->slEdit->setText(QStringLiteral("5"));
    w->CheckBox1->click();
    w->bfjeEdit->setText(QStringLiteral("2000"));
    const QString out = qEnvironmentVariable("TALLYFERN_SCREENSHOT_DIR");
    // Without the directory the test is skipped after filling the window; with it, the window's
    // picture is saved there.
    if (out.isEmpty())
        QSKIP("set TALLYFERN_SCREENSHOT_DIR to keep a picture of the window");
    QVERIFY(w->grab().save(out + QStringLiteral("/yzems-entry.png")));
}

QTEST_MAIN(TestYZEMS)
#include "tst_yzems.moc"
