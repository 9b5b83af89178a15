// The same-city express-mail waybill: the checks in order with their messages and focus, the
// option boxes and their edits, the stored row read back with the company and the customer book
// written back (and nothing of it when any part fails), the report variables reaching the engine,
// the query window's reprint against the entry print, and one print to the PDF queue.
#include "bills/entry/InputQYBMUnit.h"
#include "bills/entry/YZTCEMSInputUnit.h"
#include "bills/print/PrintUnit.h"
#include "bills/query/QueryModel.h"
#include "bills/query/YZTCEMSQueryUnit.h"
#include "data/DataMUnit.h"
#include "data/MessageTable.h"
#include "data/UserAction.h"
#include "libs/report/ReportEngine.h"
#include "tests/support/BillTestKit.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QProcess>
#include <QPushButton>
#include <QToolBar>
#include <QtTest>

using namespace BillTestKit;

namespace {

// The fixed day every test starts the bills on; dates are derived from it, e.g. Today.addDays(-15)
// gives 2024-02-29 (a leap year), which is the MakeDate the save test expects.
const QDate Today(2024, 3, 15);
// The recipient unit typed by fillRecipient and seeded into customer rows; lookups, saved rows and
// printed pages are all compared against it.
const QString Recipient = QStringLiteral("深圳市某某科技有限公司");

} // namespace

// Tests the same-city express-mail entry window, its query window and its print path; init and
// cleanup run around each test, so each test starts fresh bills on Today and ends with its windows
// deleted.
class TestYztcEms : public BillTestCase
{
    Q_OBJECT
private slots:
    // Runs before each test: bills start under template code "006" on the fixed day.
    void init() { startBills(QStringLiteral("006"), Today, false); }
    // Deletes the windows the test opened, then stops the bills, so no window of one test survives
    // into the next.
    void cleanup();

    void opensWithTheCompanyAsSender();
    void checksInOrder_data();
    void checksInOrder();
    void optionBoxesEmptyTheirEdits();
    void saveStoresTheRowAndWritesBack();
    void lookupTakesTheCustomerAndUpdatesIt();
    void longDistrictRefusedBeforeTheBook();
    void saveIsAllOrNothing();
    void emptyFieldsKeepTheBook_data();
    void emptyFieldsKeepTheBook();
    void pieceCountCheckedOnTheField_data();
    void pieceCountCheckedOnTheField();
    void printSetsTheVariables_data();
    void printSetsTheVariables();
    void missingNameViewStopsThePrint();
    void reprintEqualsTheEntryPrint();
    void printsToThePdfQueue();
    void screenshot();

private:
    // Every window made here is recorded for cleanup, so a test never deletes its own windows.
    TYZTCEMSInputFrm *openWindow();
    // All eight recipient edits are filled, so only the field a test changes can trip the
    // recipient check.
    void fillRecipient(TYZTCEMSInputFrm *w);
    // Number of saved waybills; 0 means nothing reached EMS_YZTC.
    int rows();
    // The newest waybill's chosen columns, or an empty list if the table is empty.
    QVariantList storedRow(const QString &columns);
    // Snapshot of the report variables as "name=text/type" strings, so two prints can be compared
    // element by element.
    QStringList variables(ReportEngine &e);

    // QPointer turns null when a widget is destroyed elsewhere, so cleanup never deletes a window
    // twice.
    QList<QPointer<QWidget>> windows;
};

void TestYztcEms::cleanup()
{
    // A window already gone yields a null pointer here, and deleting null does nothing.
    for (const QPointer<QWidget> &w : std::as_const(windows))
        delete w.data();
    // Emptied so the next test's cleanup starts from its own windows only.
    windows.clear();
    // Runs only after every recorded window is deleted.
    stopBills();
}

TYZTCEMSInputFrm *TestYztcEms::openWindow()
{
    // Recorded before it is shown, so cleanup deletes it even if a later step in the test fails.
    auto *w = new TYZTCEMSInputFrm();
    windows << w;
    // The same fixed size in every test, so mouse clicks at fixed points land on the same widgets.
    w->resize(1000, 640);
    w->show();
    w->activateWindow();
    // Waits until the window is active, so key clicks and focus checks reach it; on timeout it
    // only warns, and any later focus comparison fails instead.
    if (!QTest::qWaitForWindowActive(w))
        qWarning("window not active");
    return w;
}

void TestYztcEms::fillRecipient(TYZTCEMSInputFrm *w)
{
    // Only the recipient unit is filled in here.
    w->sjrdwEdit->setText(Recipient);
    w->sjrxmEdit->setText(QStringLiteral("李四"));
    w->sjrdhEdit->setText(QStringLiteral("0755-12345678"));
    w->sjrdzqEdit->setText(QStringLiteral("南山区"));
    w->sjrdzzEdit->setText(QStringLiteral("粤海"));
    w->sjrdzlEdit->setText(QStringLiteral("科技路"));
    w->sjrdzhEdit->setText(QStringLiteral("8号"));
    w->sjrdzoEdit->setText(QStringLiteral("科技大厦12楼"));
}

int TestYztcEms::rows()
{
    // count(*) returns one row with one column; its first value is the count.
    return dm->ConnData->select(QStringLiteral("select count(*) from EMS_YZTC")).first().value(0).toInt();
}

QVariantList TestYztcEms::storedRow(const QString &columns)
{
    // The column list is spliced into the SQL as given; ordering by ID descending puts the newest
    // row first.
    const auto r = dm->ConnData->select(QStringLiteral("select ") + columns + QStringLiteral(" from EMS_YZTC order by ID desc"));
    // Returns an empty list on no rows, because calling first() on an empty result is not allowed.
    return r.isEmpty() ? QVariantList() : r.first();
}

QStringList TestYztcEms::variables(ReportEngine &e)
{
    QStringList values;
    // 28 names in a fixed order; a name the engine never set shows as "<unset>" rather than being
    // left out.
    for (const char *n : {"date", "jjrdw", "jjrxm", "jjrdh", "jjrdzq", "jjrdzz", "jjrdzl", "jjrdzh", "jjrdzo", "sjrdw",
                          "sjrxm", "sjrdh", "sjrdzq", "sjrdzz", "sjrdzl", "sjrdzh", "sjrdzo", "dfyz", "dshz", "fhxqdhzl",
                          "dxtz", "gxhfw", "ypdj", "js", "dshk", "dsje", "bx", "bxje"}) {
        // A null value means the print never set this variable.
        const auto v = e.value(QLatin1String(n));
        // The type number is part of each string, so a variable holding the same text under a
        // different type still shows as different.
        values << QLatin1String(n) + u'='
                      + (v ? v->toText() + u'/' + QString::number(int(v->type())) : QStringLiteral("<unset>"));
    }
    return values;
}

void TestYztcEms::opensWithTheCompanyAsSender()
{
    // Set before the window opens, because the sender name is read from it when the window is
    // built.
    CurrentUser = QStringLiteral("张三");
    auto *w = openWindow();
    // The "[填开]" suffix marks the window as the entry window.
    QCOMPARE(w->windowTitle(), QStringLiteral("同城特快专递[填开]"));
    QCOMPARE(w->jjrdwEdit->text(), Company);
    // The sender unit shows the company and cannot be edited.
    QVERIFY(!w->jjrdwEdit->isEnabled());
    QCOMPARE(w->jjrxmEdit->text(), QStringLiteral("张三"));
    // The phone and address parts come from the company row set up by the test kit; the town and
    // free line are left empty there.
    QCOMPARE(w->jjrdhEdit->text(), QStringLiteral("0755-88886666"));
    QCOMPARE(w->jjrdzqEdit->text(), QStringLiteral("福田区"));
    QCOMPARE(w->jjrdzlEdit->text(), QStringLiteral("深南大道"));
    QCOMPARE(w->jjrdzhEdit->text(), QStringLiteral("1001号"));
    // The date starts on the day the bills were started with.
    QCOMPARE(w->Datecheck->date(), Today);
    // The cursor starts on the recipient unit, the first field a clerk fills in.
    QCOMPARE(w->focusWidget(), w->sjrdwEdit);
    // Each amount edit stays disabled until its option box is checked.
    QVERIFY(!w->jsEdit->isEnabled() && !w->dsjeEdit->isEnabled() && !w->bxjeEdit->isEnabled());
}

void TestYztcEms::checksInOrder_data()
{
    // Empty means no field is changed, and the row tests only the option box.
    QTest::addColumn<QString>("field"); // object name of the edit changed
    QTest::addColumn<QString>("text");
    // When a box is named, it is clicked before the field is set.
    QTest::addColumn<QString>("option"); // a box checked first
    QTest::addColumn<QString>("message");
    // Expected focus after a failed check; it is not always the edited field, since recipient
    // failures go to sjrdzqEdit.
    QTest::addColumn<QString>("focus"); // empty: the checks pass

    const QString jjr = QStringLiteral("寄件人信息不全！"), sjr = QStringLiteral("收件人信息不全！");
    // Baseline row: fully filled sender and recipient pass with no message.
    QTest::newRow("all there") << QString() << QString() << QString() << QString() << QString();
    // An empty sender town still passes; only the district, phone and name rows below fail.
    QTest::newRow("sender town, road, number, free line not required") << "jjrdzzEdit" << "" << "" << "" << "";
    QTest::newRow("sender district emptied") << "jjrdzqEdit" << "" << "" << jjr << "jjrdzqEdit";
    QTest::newRow("sender phone emptied") << "jjrdhEdit" << "" << "" << jjr << "jjrdhEdit";
    // Two blanks count as empty, so the check trims before testing.
    QTest::newRow("sender name of blanks") << "jjrxmEdit" << "  " << "" << jjr << "jjrxmEdit";
    // An empty recipient unit or phone puts the cursor on the district edit, not on the field that
    // was emptied.
    QTest::newRow("recipient unit empty") << "sjrdwEdit" << "" << "" << sjr << "sjrdzqEdit";
    QTest::newRow("recipient phone of blanks") << "sjrdhEdit" << " " << "" << sjr << "sjrdzqEdit";
    QTest::newRow("recipient town not required") << "sjrdzzEdit" << "" << "" << "" << "";
    // Checking a box enables its edit; leaving the edit empty fails with that box's message and
    // focus on the edit.
    QTest::newRow("pieces without count") << "" << "" << "CheckBox6" << QStringLiteral("请输入一票多件件数！") << "jsEdit";
    QTest::newRow("cash on delivery without amount") << "" << "" << "CheckBox7" << QStringLiteral("请输入代收货款金额！")
                                                     << "dsjeEdit";
    QTest::newRow("insurance without amount") << "" << "" << "CheckBox8" << QStringLiteral("请输入保险金额！") << "bxjeEdit";
    // 40000 lies above 32767, the top of the range the message states.
    QTest::newRow("piece count beyond its column") << "jsEdit" << "40000" << "CheckBox6"
                                                   << QStringLiteral("一票多件件数只能是1到32767之间的整数！") << "jsEdit";
    // 31 characters, one over the 30 the message allows.
    QTest::newRow("recipient free line too long") << "sjrdzoEdit" << QString(31, u'楼') << ""
                                                  << QStringLiteral("“收件人地址其它”最多只能有30个字符！") << "sjrdzoEdit";
    // The bill holds 30 characters, the company row 20: the write-back would fail.
    QTest::newRow("sender free line too long for the company") << "jjrdzoEdit" << QString(25, u'楼') << ""
                                                               << QStringLiteral("“寄件人地址其它”最多只能有20个字符！")
                                                               << "jjrdzoEdit";
}

void TestYztcEms::checksInOrder()
{
    // The five columns are read in the order the data function declared them.
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, option);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    // The sender name comes from this user, so the sender check passes unless a row empties a
    // field.
    CurrentUser = QStringLiteral("张三");
    auto *w = openWindow();
    // Recipient fields are filled first, so only the row's change can make the check fail.
    fillRecipient(w);
    // The box is clicked before the text is set, because its edit is enabled only once the box is
    // checked.
    if (!option.isEmpty())
        w->findChild<QCheckBox *>(option)->click();
    if (!field.isEmpty())
        w->findChild<QLineEdit *>(field)->setText(text);

    // checkstaus runs as a user action; the result must be true exactly when the row expects no
    // focus.
    const bool passed = runUserAction([w] { w->checkstaus(); });
    QCOMPARE(passed, focus.isEmpty());
    // The window's validated flag must agree with the outcome of the check.
    QCOMPARE(w->isValidated(), passed);
    if (passed)
        return;
    // Exactly one information message: the first failed check stops the ones after it.
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{message, MsgInformation}}));
    // A null focus widget maps to an empty name, which would match no failing row.
    QCOMPARE(w->focusWidget() ? w->focusWidget()->objectName() : QString(), focus);

    // Saving runs the same checks again: the same single message, and no row written.
    env->messages->shown.clear();
    w->TBSave->trigger();
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{message, MsgInformation}}));
    QCOMPARE(rows(), 0);
}

void TestYztcEms::optionBoxesEmptyTheirEdits()
{
    auto *w = openWindow();
    // Checking the insurance box enables its amount edit.
    w->CheckBox8->click();
    QVERIFY(w->bxjeEdit->isEnabled());
    w->bxjeEdit->setFocus();
    // Only digits are accepted, so "12.5a-0" keeps 1, 2, 5 and 0 and gives "1250".
    QTest::keyClicks(w->bxjeEdit, QStringLiteral("12.5a-0"));
    QCOMPARE(w->bxjeEdit->text(), QStringLiteral("1250")); // digits only
    // A paste is filtered too: "3x" leaves the text unchanged instead of adding the 3.
    QGuiApplication::clipboard()->setText(QStringLiteral("3x"));
    w->bxjeEdit->paste();
    QCOMPARE(w->bxjeEdit->text(), QStringLiteral("1250")); // a paste follows the same rule
    // Unchecking the box disables the edit and empties it.
    w->CheckBox8->click();
    QVERIFY(!w->bxjeEdit->isEnabled());
    QVERIFY(w->bxjeEdit->text().isEmpty());
    // Checking the box again does not bring back the old amount.
    w->CheckBox8->click();
    QVERIFY(w->bxjeEdit->isEnabled() && w->bxjeEdit->text().isEmpty());
    // The piece count takes any key.
    w->CheckBox6->click();
    w->jsEdit->setFocus();
    QTest::keyClicks(w->jsEdit, QStringLiteral("3a"));
    QCOMPARE(w->jsEdit->text(), QStringLiteral("3a"));
    // 新增 keeps the services box as it is.
    w->TBAdd->trigger();
    QVERIFY(w->CheckBox6->isChecked() && w->CheckBox8->isChecked());
    QCOMPARE(w->jsEdit->text(), QStringLiteral("3a"));
}

void TestYztcEms::saveStoresTheRowAndWritesBack()
{
    CurrentUser = QStringLiteral("张三");
    auto *w = openWindow();
    fillRecipient(w);
    // The sender phone, town and free line are changed so the company write-back can be checked.
    w->jjrdhEdit->setText(QStringLiteral("0755-99990000"));
    w->jjrdzzEdit->setText(QStringLiteral("香蜜湖"));
    w->jjrdzoEdit->setText(QStringLiteral(" 东座 ")); // written back as typed, stored trimmed
    // Fifteen days back is the edge of the allowed date window; the row stores 2024-02-29
    // 00:00:00.
    w->Datecheck->setDate(Today.addDays(-15));
    // Boxes 1, 4, 6 and 8 become DaoFuPostage, NoteMessage, YPDJ and SafePrice = 1 in the expected
    // row; boxes 2, 3, 5 and 7 stay 0.
    w->CheckBox1->click();
    w->CheckBox4->click();
    w->CheckBox6->click();
    w->jsEdit->setText(QStringLiteral("3"));
    w->CheckBox8->click();
    w->bxjeEdit->setText(QStringLiteral("500"));
    {
        // Answers the customer-code prompts in order: first C01, then C02.
        ModalAnswers<TInputQYBMFrm> prompt({[](TInputQYBMFrm *d) { giveCode(d, QStringLiteral("C01")); },
                                            [](TInputQYBMFrm *d) { giveCode(d, QStringLiteral("C02")); }});
        // C01 is inserted just before saving, so the first code collides, shows
        // SCnMsgCuntomerExist and triggers a second prompt.
        dm->ConnData->execute(QStringLiteral("insert into Customer(CompanyCode, CompanyName) values('C01', '别家')"));
        w->TBSave->trigger();
        QCOMPARE(prompt.shown, 2); // a code in use is asked again
    }
    // The collision error comes first, then the save message; nothing else is shown.
    QCOMPARE(env->messages->shown,
             (QList<QPair<QString, int>>{{SCnMsgCuntomerExist, MsgError}, {SCnMsgSaveSucess, MsgInformation}}));
    // Once saved, the save action is disabled until 新增.
    QVERIFY(w->isSaved());
    QVERIFY(!w->TBSave->isEnabled());

    // The newest row's columns, in the same order as the expected list.
    const QVariantList row = storedRow(QStringLiteral(
        "TaxNo, MakeDate, SenderUnit, SenderBorough, SenderTown, SenderRoad, SenderNumber, SenderOther, Sender, "
        "SenderPhone, SenderPostcode, RecipientsUnit, RecipientsBorough, RecipientsTown, RecipientsRoad, "
        "RecipientsNumber, RecipientsOther, Recipients, RecipientsPhone, RecipientsPostcode, DaoFuPostage, "
        "DaiShouReceipt, ReturnDetail, NoteMessage, SelfhoodService, YPDJ, YPDJCount, DaiShou, DaiShouMoney, SafePrice, "
        "SafePriceMoney, TemplateCode"));
    // Values are compared as text: ints 1/0 against stored flags, an empty postcode against a null
    // value, and the amount scaled by Money::Scale, e.g. 500 * Money::Scale.
    const QVariantList expected{TaxNo, QStringLiteral("2024-02-29 00:00:00"), Company, QStringLiteral("福田区"),
                                QStringLiteral("香蜜湖"), QStringLiteral("深南大道"), QStringLiteral("1001号"),
                                QStringLiteral("东座"), QStringLiteral("张三"), QStringLiteral("0755-99990000"), QString(),
                                Recipient, QStringLiteral("南山区"), QStringLiteral("粤海"), QStringLiteral("科技路"),
                                QStringLiteral("8号"), QStringLiteral("科技大厦12楼"), QStringLiteral("李四"),
                                QStringLiteral("0755-12345678"), QString(), 1, 0, 0, 1, 0, 1, 3, 0, 0, 1,
                                500 * Money::Scale, QStringLiteral("006")};
    // The size is checked first, so the loop below never indexes past the row.
    QCOMPARE(row.size(), expected.size());
    // A failure message names the column index and both values.
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(row[i].toString() == expected[i].toString(),
                 qPrintable(QStringLiteral("column %1: %2 != %3").arg(i).arg(row[i].toString(), expected[i].toString())));

    // The company row: phone and address parts as typed; unit and name are not written back.
    QCOMPARE(dm->ConnData->select(QStringLiteral("select PhoneNumber, Borough, Town, Road, Number, Other, CompanyName "
                                                 "from Company where TaxNo=:t"),
                                  {{QStringLiteral(":t"), TaxNo}})
                 .first(),
             (QVariantList{QStringLiteral("0755-99990000"), QStringLiteral("福田区"), QStringLiteral("香蜜湖"),
                           QStringLiteral("深南大道"), QStringLiteral("1001号"), QStringLiteral(" 东座 "), Company}));
    // The new customer under the code given.
    QCOMPARE(dm->ConnData->select(QStringLiteral("select CompanyName, Linkman, PhoneNumber, Borough, Town, Road, Number, "
                                                 "Other from Customer where CompanyCode='C02'"))
                 .first(),
             (QVariantList{Recipient, QStringLiteral("李四"), QStringLiteral("0755-12345678"), QStringLiteral("南山区"),
                           QStringLiteral("粤海"), QStringLiteral("科技路"), QStringLiteral("8号"),
                           QStringLiteral("科技大厦12楼")}));

    // A window opened afterwards starts from the sender just saved.
    auto *next = openWindow();
    // The new window reads the written-back company row: the town, the untrimmed free line and the
    // new phone.
    QCOMPARE(next->jjrdzzEdit->text(), QStringLiteral("香蜜湖"));
    QCOMPARE(next->jjrdzoEdit->text(), QStringLiteral(" 东座 "));
    QCOMPARE(next->jjrdhEdit->text(), QStringLiteral("0755-99990000"));

    // 新增: a new entry; the recipient is emptied, the sender and the services stay.
    w->TBAdd->trigger();
    // 新增 clears the saved flag and enables saving again.
    QVERIFY(!w->isSaved() && w->TBSave->isEnabled());
    // Each recipient edit must be empty; a failure names the edit.
    for (QLineEdit *e : {w->sjrdwEdit, w->sjrxmEdit, w->sjrdhEdit, w->sjrdzqEdit, w->sjrdzzEdit, w->sjrdzlEdit,
                         w->sjrdzhEdit, w->sjrdzoEdit})
        QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
    // The sender and the services stay, so the next waybill for the same sender needs no retyping.
    QCOMPARE(w->jjrdzzEdit->text(), QStringLiteral("香蜜湖"));
    QVERIFY(w->CheckBox6->isChecked());
    QCOMPARE(w->jsEdit->text(), QStringLiteral("3"));
}

void TestYztcEms::lookupTakesTheCustomerAndUpdatesIt()
{
    // K7 carries an Address the window never edits; the check after the save shows the write-back
    // leaves it alone.
    dm->ConnData->execute(QStringLiteral(
        "insert into Customer(CompanyCode, CompanyName, Linkman, PhoneNumber, Borough, Town, Road, Number, Other, Address) "
        "values('K7', :n, '王五', '13800000000', '罗湖区', '东门', '解放路', '12号', '3楼', '原地址')"),
        {{QStringLiteral(":n"), Recipient}});
    // Another customer of the same name: the write-back goes to the one the look-up took.
    dm->ConnData->execute(QStringLiteral("insert into Customer(CompanyCode, CompanyName, Linkman) values('A1', :n, '旧')"),
                          {{QStringLiteral(":n"), Recipient}});
    // The customer code is typed into the unit edit; Return looks it up and replaces the code with
    // the customer's name.
    auto *w = openWindow();
    w->sjrdwEdit->setFocus();
    QTest::keyClicks(w->sjrdwEdit, QStringLiteral("K7"));
    QTest::keyClick(w->sjrdwEdit, Qt::Key_Return);
    QCOMPARE(w->sjrdwEdit->text(), Recipient);
    QCOMPARE(w->sjrxmEdit->text(), QStringLiteral("王五"));
    QCOMPARE(w->sjrdhEdit->text(), QStringLiteral("13800000000"));
    QCOMPARE(w->sjrdzqEdit->text(), QStringLiteral("罗湖区"));
    QCOMPARE(w->sjrdzzEdit->text(), QStringLiteral("东门"));
    QCOMPARE(w->sjrdzlEdit->text(), QStringLiteral("解放路"));
    QCOMPARE(w->sjrdzhEdit->text(), QStringLiteral("12号"));
    QCOMPARE(w->sjrdzoEdit->text(), QStringLiteral("3楼"));

    // Only the phone differs from the book, so the update of K7 can be seen on that column.
    w->sjrdhEdit->setText(QStringLiteral("13900000000"));
    // No answers are given: a customer taken by lookup must be saved without asking for a code.
    ModalAnswers<TInputQYBMFrm> prompt({});
    w->TBSave->trigger();
    QCOMPARE(prompt.shown, 0);
    // One waybill stored, and K7 has the new phone while its Address is unchanged.
    QCOMPARE(rows(), 1);
    QCOMPARE(dm->ConnData->select(QStringLiteral("select PhoneNumber, Address from Customer where CompanyCode='K7'")).first(),
             (QVariantList{QStringLiteral("13900000000"), QStringLiteral("原地址")}));
    // A1 has the same name as K7 but was not the one looked up, so its contact stays as it was.
    QCOMPARE(dm->ConnData->select(QStringLiteral("select Linkman from Customer where CompanyCode='A1'")).first().value(0),
             QVariant(QStringLiteral("旧")));

    // A name nobody has: No empties the unit, Yes keeps it and goes to the district.
    w->TBAdd->trigger();
    // Answers are used in order: the first "not found" question gets No, the second gets Yes.
    env->messages->answers = {false, true};
    w->sjrdwEdit->setText(QStringLiteral("无此单位"));
    // No to the "not found" question empties the unit edit.
    QTest::keyClick(w->sjrdwEdit, Qt::Key_Return);
    QVERIFY(w->sjrdwEdit->text().isEmpty());
    w->sjrdwEdit->setText(QStringLiteral("无此单位"));
    // Yes keeps the typed unit and moves the cursor to the district.
    QTest::keyClick(w->sjrdwEdit, Qt::Key_Return);
    QCOMPARE(w->sjrdwEdit->text(), QStringLiteral("无此单位"));
    QCOMPARE(w->focusWidget(), w->sjrdzqEdit);
    // Both questions were asked with SCnMsgNotFound.
    QCOMPARE(env->messages->asked, (QStringList{SCnMsgNotFound, SCnMsgNotFound}));
}

// A district the waybill's box cannot print is refused when the waybill is saved, before the
// customer book is written: the book keeps what every later waybill can print.
void TestYztcEms::longDistrictRefusedBeforeTheBook()
{
    // K7 starts with a short district, so a refused save can be seen leaving it unchanged.
    dm->ConnData->execute(QStringLiteral(
        "insert into Customer(CompanyCode, CompanyName, Linkman, PhoneNumber, Borough, Town, Road, Number, Other) "
        "values('K7', :n, '王五', '13800000000', '罗湖区', '东门', '解放路', '12号', '3楼')"),
        {{QStringLiteral(":n"), Recipient}});
    CurrentUser = QStringLiteral("张三"); // the sender's name
    auto *w = openWindow();
    w->sjrdwEdit->setFocus();
    // The lookup fills the recipient fields from K7 before the district is overwritten.
    QTest::keyClicks(w->sjrdwEdit, QStringLiteral("K7"));
    QTest::keyClick(w->sjrdwEdit, Qt::Key_Return);
    const QString district = QStringLiteral("浦东新区张江高科技园区");
    typeText(w->sjrdzqEdit, district);
    // No answers: the refusal must come before any customer-code prompt.
    ModalAnswers<TInputQYBMFrm> prompt({});
    // Ctrl+S saves the waybill, like the save button.
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    // How many characters of the district fit the sjrdzq box of template 006; it must be above 0
    // and below the full length, so the text really is cut.
    const int fit = charactersThatPrint(QStringLiteral("006"), QStringLiteral("sjrdzq"), district);
    QVERIFY(fit > 0 && fit < district.size());
    // The last message names the field label, the characters that print and the typed length.
    QCOMPARE(env->messages->shown.last(),
             qMakePair(fillMessage(SCnMsgFieldDoesNotPrint, {QStringLiteral("收件人地址区"), QString::number(fit),
                                                             QString::number(district.size())}),
                       int(MsgInformation)));
    // The cursor returns to the district so the clerk can shorten it.
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->sjrdzqEdit));
    // Neither the waybill nor the customer book changed.
    QCOMPARE(rows(), 0);
    QCOMPARE(dm->ConnData->select(QStringLiteral("select Borough from Customer where CompanyCode='K7'")).first().value(0),
             QVariant(QStringLiteral("罗湖区")));
    // Shortened to what the form holds, it is saved and written back.
    typeText(w->sjrdzqEdit, district.left(fit));
    // Saving again with exactly the characters that fit goes through.
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    // The row is stored, and K7's district becomes the shortened text.
    QCOMPARE(rows(), 1);
    QCOMPARE(dm->ConnData->select(QStringLiteral("select Borough from Customer where CompanyCode='K7'")).first().value(0),
             QVariant(district.left(fit)));
}

void TestYztcEms::saveIsAllOrNothing()
{
    CurrentUser = QStringLiteral("张三");
    auto *w = openWindow();
    fillRecipient(w);

    // Box 6 is checked; the count is given just before the save.
    w->CheckBox6->click();
    // Gives C9 as the code of the new customer the save adds.
    ModalAnswers<TInputQYBMFrm> prompt({[](TInputQYBMFrm *d) { giveCode(d, QStringLiteral("C9")); }});

    // A company write-back the database refuses takes the bill and the new customer with it.
    w->jsEdit->setText(QStringLiteral("3"));
    // An SQLite trigger aborts every update of Company, so the company write-back fails during the
    // save.
    dm->ConnData->execute(QStringLiteral(
        "create trigger refuse before update on Company begin select raise(abort, 'company locked'); end"));
    w->TBSave->trigger();
    // The message starts with SCnMsgSaveError and a CRLF; the database text after it is not
    // compared.
    QVERIFY(env->messages->shown.last().first.startsWith(SCnMsgSaveError + QStringLiteral("\r\n")));
    // No waybill and no C9 customer remain: a failing write-back keeps the other writes from
    // staying.
    QCOMPARE(rows(), 0);
    QCOMPARE(dm->ConnData->select(QStringLiteral("select count(*) from Customer where CompanyCode='C9'")).first().value(0),
             QVariant(0));
    // The window stays unsaved, so the clerk can save again.
    QVERIFY(!w->isSaved());
    // The trigger is dropped so it does not affect the date check below.
    dm->ConnData->execute(QStringLiteral("drop trigger refuse"));

    // Outside the date window: refused with the bill name, the date back to today.
    env->messages->shown.clear();
    // Sixteen days ahead is one past the window, whereas fifteen back was accepted.
    w->Datecheck->setDate(Today.addDays(16));
    w->TBSave->trigger();
    // The refusal is an error message that names the EMS bill type.
    QCOMPARE(env->messages->shown,
             (QList<QPair<QString, int>>{{QStringLiteral("只能保存当前日期前后15天内的EMS！"), MsgError}}));
    // The date is reset to today after the refusal.
    QCOMPARE(w->Datecheck->date(), Today);
    QCOMPARE(rows(), 0);
}

void TestYztcEms::emptyFieldsKeepTheBook_data()
{
    // True takes the customer by code with Enter; false types the unit name by hand.
    QTest::addColumn<bool>("lookedUp"); // Enter on the code, else the unit typed by hand
    QTest::addColumn<QString>("road");  // the customer's road afterwards
    // By hand, the road is never typed, so the book keeps 科技路.
    QTest::newRow("unit typed, road never filled in") << false << QStringLiteral("科技路");
    // After a lookup, the road is emptied on purpose, and the book's road becomes empty.
    QTest::newRow("customer taken, road emptied by the user") << true << QString();
}

void TestYztcEms::emptyFieldsKeepTheBook()
{
    QFETCH(bool, lookedUp);
    QFETCH(QString, road);
    // C5 is the only customer, and it has the same name as Recipient.
    dm->ConnData->execute(QStringLiteral("insert into Customer(CompanyCode,CompanyName,Linkman,PhoneNumber,Borough,Town,"
                                         "Road,Number,Other) values('C5',:n,'王五','0755-1','南山区','粤海','科技路','8号','12楼')"),
                          {{QStringLiteral(":n"), Recipient}});
    CurrentUser = QStringLiteral("张三");
    auto *w = openWindow();
    // The lookup fills the road from C5; typing empty text over it clears it.
    if (lookedUp) {
        typeText(w->sjrdwEdit, QStringLiteral("C5"));
        QTest::keyClick(w->sjrdwEdit, Qt::Key_Return);
        QCOMPARE(w->sjrdzlEdit->text(), QStringLiteral("科技路"));
        typeText(w->sjrdzlEdit, QString());
    } else {
        // The typed name matches C5, so the save updates C5 rather than adding a customer; the new
        // phone and district replace its old ones.
        typeText(w->sjrdwEdit, Recipient);
        typeText(w->sjrxmEdit, QStringLiteral("王五"));
        typeText(w->sjrdhEdit, QStringLiteral("0755-2"));
        typeText(w->sjrdzqEdit, QStringLiteral("福田区"));
    }
    // Tab leaves the field being typed before the toolbar click, as a clerk would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Clicks the save button's toolbar widget, so the save goes through the mouse path.
    QTest::mouseClick(w->findChild<QToolBar *>()->widgetForAction(w->TBSave), Qt::LeftButton);
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnMsgSaveSucess, int(MsgInformation)));
    QCOMPARE(rows(), 1);
    // Exactly one customer: no second one was added under a new code.
    const auto book = dm->ConnData->select(QStringLiteral("select PhoneNumber, Borough, Town, Road, Number, Other from Customer"));
    QCOMPARE(book.size(), 1);
    // Filled fields replace the book's values; fields left empty by hand keep them, e.g. town 粤海,
    // number 8号 and other 12楼.
    const QVariantList expected{lookedUp ? QStringLiteral("0755-1") : QStringLiteral("0755-2"),
                                lookedUp ? QStringLiteral("南山区") : QStringLiteral("福田区"), QStringLiteral("粤海"), road,
                                QStringLiteral("8号"), QStringLiteral("12楼")};
    QCOMPARE(book.first(), expected);
}

void TestYztcEms::pieceCountCheckedOnTheField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored"); // 0: refused on the field
    // Each refused entry is expected to show only the range message, never a conversion error.
    QTest::newRow("letter after the digits") << "3a" << 0;
    QTest::newRow("no piece") << "0" << 0;
    QTest::newRow("minus") << "-2" << 0;
    QTest::newRow("beyond the column") << "32768" << 0;
    // Leading zeros are accepted and stored as 3.
    QTest::newRow("leading zeros") << "00003" << 3;
    // Twenty digits is far above 32767 and must be refused the same way as 32768.
    QTest::newRow("too many digits") << "99999999999999999999" << 0;
    // A full-width digit is refused even though it looks like 3.
    QTest::newRow("full-width digit") << "３" << 0;
    QTest::newRow("one") << "1" << 1;
    // 32767 is the top of the range and is stored as it is.
    QTest::newRow("largest") << "32767" << 32767;
}

void TestYztcEms::pieceCountCheckedOnTheField()
{
    QFETCH(QString, typed);
    QFETCH(int, stored);
    CurrentUser = QStringLiteral("张三");
    auto *w = openWindow();
    fillRecipient(w);
    // The click lands 8 pixels in, at mid-height, so it hits the box and toggles it as a real
    // mouse click does.
    QTest::mouseClick(w->CheckBox6, Qt::LeftButton, {}, QPoint(8, w->CheckBox6->height() / 2));
    QVERIFY(w->CheckBox6->isChecked() && w->jsEdit->isEnabled());
    // The typed text stays as typed; the edit does not filter it.
    typeText(w->jsEdit, typed);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->jsEdit));
    QCOMPARE(w->jsEdit->text(), typed);
    QTest::keyClick(w->jsEdit, Qt::Key_Tab); // on to the next field, as a clerk does
    // Tab has moved the cursor on, so the refusal must bring it back.
    QVERIFY(QApplication::focusWidget() != w->jsEdit);
    // A code is ready in case the save gets as far as the customer prompt.
    ModalAnswers<TInputQYBMFrm> prompt({[](TInputQYBMFrm *d) { giveCode(d, QStringLiteral("C1")); }});
    QTest::mouseClick(w->findChild<QToolBar *>()->widgetForAction(w->TBSave), Qt::LeftButton);
    if (stored == 0) {
        // Refused with the other checks, never as a conversion error of the save.
        QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{SCnEMSMsgYPDJCountRange, MsgInformation}}));
        QCOMPARE(SCnEMSMsgYPDJCountRange, QStringLiteral("一票多件件数只能是1到32767之间的整数！"));
        // The cursor returns to the piece count, and no code prompt was shown, so the check ran
        // before the customer book.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->jsEdit));
        QCOMPARE(prompt.shown, 0);
        QCOMPARE(rows(), 0);
        QVERIFY(!w->isSaved());
        return;
    }
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnMsgSaveSucess, int(MsgInformation)));
    // A stored count sets YPDJ to 1, e.g. "00003" is stored as 3.
    QCOMPARE(storedRow(QStringLiteral("YPDJ, YPDJCount")), (QVariantList{1, stored}));
}

void TestYztcEms::printSetsTheVariables_data()
{
    QTest::addColumn<bool>("services");
    QTest::newRow("services chosen") << true;
    QTest::newRow("no services") << false;
}

void TestYztcEms::printSetsTheVariables()
{
    QFETCH(bool, services);
    CurrentUser = QStringLiteral("张三");
    auto *w = openWindow();
    fillRecipient(w);
    // The surrounding blanks are kept on the printed page.
    w->sjrdzoEdit->setText(QStringLiteral(" 科技大厦 ")); // printed as typed
    if (services) {
        // Boxes 2, 6 and 7 set dshz, ypdj and dshk, with piece count 3 and amount 1200.
        w->CheckBox2->click();
        w->CheckBox6->click();
        w->jsEdit->setText(QStringLiteral("3"));
        w->CheckBox7->click();
        w->dsjeEdit->setText(QStringLiteral("1200"));
    }
    // The only question is whether to save; No prints without saving, so no row is written.
    env->messages->answers = {false}; // print without saving
    // printIt answers the print dialog once.
    ModalAnswers<TprintFrm> dialog({printIt});
    w->TBPrint->trigger();
    QCOMPARE(dialog.shown, 1);
    // Exactly one question was asked before printing.
    QCOMPARE(env->messages->asked, QStringList{QStringLiteral("确定保存该EMS吗？")});
    QCOMPARE(rows(), 0);
    QCOMPARE(prints->printed, 1);

    // The engine keeps the variables of the last print, so they can be read after it finished.
    ReportEngine &e = *dm->RMReport1;
    // A variable the print never set reads as "<unset>".
    auto text = [&e](const char *n) { return e.value(QLatin1String(n)) ? e.value(QLatin1String(n))->toText() : QString("<unset>"); };
    QCOMPARE(text("jjrdw"), Company);
    QCOMPARE(text("jjrdzq"), QStringLiteral("福田区"));
    QCOMPARE(text("sjrdzo"), QStringLiteral(" 科技大厦 "));
    // The date is set as a date-time at midnight of the chosen day.
    QCOMPARE(e.value(QStringLiteral("date"))->toDateTime(), QDateTime(Today, QTime(0, 0)));
    // ypdj is a real boolean, not text, in both data rows.
    QCOMPARE(e.value(QStringLiteral("ypdj"))->type(), ReportValue::Type::Boolean);
    QCOMPARE(e.value(QStringLiteral("dshz"))->toBool(), services);
    QCOMPARE(e.value(QStringLiteral("dshk"))->toBool(), services);
    // The insurance box is never checked, so bx is false and bxje is "0".
    QCOMPARE(e.value(QStringLiteral("bx"))->toBool(), false);
    // Without services, the piece count is empty text while the cash amount is "0", e.g. js "3"/""
    // and dsje "1200"/"0".
    QCOMPARE(text("js"), services ? QStringLiteral("3") : QString());
    QCOMPARE(text("dsje"), services ? QStringLiteral("1200") : QStringLiteral("0"));
    QCOMPARE(text("bxje"), QStringLiteral("0"));

    // On the prepared page.
    const QStringList printed = preparedTexts(prints->pages);
    // On failure, every text on the page is shown, joined by "|".
    QVERIFY2(printed.contains(Company), qPrintable(printed.join(u'|')));
    QVERIFY(printed.contains(Recipient));
    // The date prints as yyyy-MM-dd.
    QVERIFY(printed.contains(QStringLiteral("2024-03-15")));
    QCOMPARE(printed.contains(QStringLiteral("1200")), services);
    // Each of the three checked boxes prints one tick; none print without services.
    QCOMPARE(printed.count(QStringLiteral("√")), services ? 3 : 0);
}

void TestYztcEms::missingNameViewStopsThePrint()
{
    // The stored template without its sender-unit view.
    QByteArray data = dm->ConnData->select(QStringLiteral("select TemplateData from Basic_Report where TemplateCode='006'"))
                          .first().value(0).toByteArray();
    // The stored template must name the jjrdwMemo view before it is renamed.
    QVERIFY(data.contains("\"jjrdwMemo\""));
    // Renaming the view means the print no longer finds it.
    data.replace("\"jjrdwMemo\"", "\"otherMemo\"");
    // The changed template is written back, so the window reads it when printing.
    dm->ConnData->execute(QStringLiteral("update Basic_Report set TemplateData=:d where TemplateCode='006'"),
                          {{QStringLiteral(":d"), data}});
    auto *w = openWindow();
    fillRecipient(w);
    ModalAnswers<TprintFrm> dialog({printIt});
    w->TBPrint->trigger();
    // The missing view stops the print before the dialog opens.
    QCOMPARE(dialog.shown, 0);
    // One information message names the missing view, and nothing is printed.
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnEMSMsgJjrdwMemoNotExist, int(MsgInformation)));
    QCOMPARE(prints->printed, 0);
}

void TestYztcEms::reprintEqualsTheEntryPrint()
{
    CurrentUser = QStringLiteral("张三");
    auto *w = openWindow();
    fillRecipient(w);
    // Two days back is inside the window, so the save before printing goes through.
    w->Datecheck->setDate(Today.addDays(-2));
    w->CheckBox1->click();
    w->CheckBox6->click();
    w->jsEdit->setText(QStringLiteral("2"));
    w->CheckBox8->click();
    w->bxjeEdit->setText(QStringLiteral("800"));
    // Yes to the save question saves first, then prints.
    env->messages->answers = {true}; // save before printing
    // The new customer gets code C1 during the save.
    ModalAnswers<TInputQYBMFrm> prompt({[](TInputQYBMFrm *d) { giveCode(d, QStringLiteral("C1")); }});
    // Two dialog answers: one for the entry print, one for the reprint from the query window.
    ModalAnswers<TprintFrm> dialog({printIt, printIt});
    w->TBPrint->trigger();
    QCOMPARE(rows(), 1);
    QCOMPARE(prints->printed, 1);
    // Snapshot of the entry print's variables and page texts, for comparison with the reprint.
    const QStringList entryVariables = variables(*dm->RMReport1);
    const QStringList entryText = preparedTexts(prints->pages);

    // The query window is recorded for cleanup like the entry windows.
    auto *q = new TYZTCEMSQueryFrm();
    windows << q;
    q->resize(1000, 420);
    q->show();
    QCOMPARE(q->windowTitle(), QStringLiteral("邮政同城EMS（深圳）查询"));
    // The query window is built without a Footer.
    QVERIFY(!q->Footer);
    // An empty And group as the filter, with Today, brings back the one saved waybill.
    QVERIFY(runUserAction([q] { q->runQuery(FilterNode::group(FilterGroupOp::And), Today); }));
    QCOMPARE(q->model()->rowCount(), 1);
    // The row is selected, then made current without changing the selection, so the print action
    // prints this waybill.
    q->Grid->selectionModel()->select(q->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    q->Grid->selectionModel()->setCurrentIndex(q->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    q->TBPrint->trigger();
    QCOMPARE(dialog.shown, 2);
    QCOMPARE(prints->printed, 2);
    // Printing from the stored row gives the same variables and page texts as the entry print.
    QCOMPARE(variables(*dm->RMReport1), entryVariables);
    QCOMPARE(preparedTexts(prints->pages), entryText);
}

void TestYztcEms::printsToThePdfQueue()
{
    // Names the PDF print queue; without it, the test is skipped.
    const QString queue = qEnvironmentVariable("TALLYFERN_TEST_PRINTER");
    if (queue.isEmpty())
        QSKIP("TALLYFERN_TEST_PRINTER is not set (scripts/start-cups.sh sets up the PDF queue)");
    // The real spooler replaces the kit's print recorder, so prints is cleared here.
    setPrintServices(std::make_unique<PrintServices>()); // the real spooler
    prints = nullptr;
    CurrentUser = QStringLiteral("张三");
    auto *w = openWindow();
    fillRecipient(w);
    w->CheckBox7->click();
    w->dsjeEdit->setText(QStringLiteral("4321"));
    // No to the save question: print only.
    env->messages->answers = {false};
    // Picks the queue by name in the dialog, then clicks JvBitBtn1.
    ModalAnswers<TprintFrm> dialog({[queue](TprintFrm *d) {
        d->PrinterNameBox->setCurrentText(queue);
        d->JvBitBtn1->click();
    }});
    w->TBPrint->trigger();
    QCOMPARE(dialog.shown, 1);
    // No message shown during the print may be an error; the failing one is reported.
    for (const auto &m : env->messages->shown)
        QVERIFY2(m.second != MsgError, qPrintable(m.first));
    // The spooler job id must exist, so the document can be read back from the queue.
    const QString job = dm->RMReport1->lastJobId();
    QVERIFY(!job.isEmpty());
    const QString out = spooledText(job);
    QVERIFY2(!out.isEmpty(), "the document the queue took cannot be read");
    // The spooled document contains the cash amount and the recipient phone.
    QVERIFY2(out.contains(QStringLiteral("4321")) && out.contains(QStringLiteral("0755-12345678")), qPrintable(out));
}

void TestYztcEms::screenshot()
{
    CurrentUser = QStringLiteral("张三");
    auto *w = openWindow();
    fillRecipient(w);
    // Boxes 4, 6 and 8 with a count and an amount, so the picture shows enabled option edits.
    w->CheckBox4->click();
    w->CheckBox6->click();
    w->jsEdit->setText(QStringLiteral("3"));
    w->CheckBox8->click();
    w->bxjeEdit->setText(QStringLiteral("500"));
    // Saved in TALLYFERN_SCREENSHOT_DIR, or in the temp directory when it is unset.
    const QString out = qEnvironmentVariable("TALLYFERN_SCREENSHOT_DIR", QDir::tempPath());
    // Fails if the picture cannot be written.
    QVERIFY(w->grab().save(out + QStringLiteral("/yztcems-entry.png")));
}

// QTEST_MAIN makes the application and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestYztcEms)
#include "tst_yztcems.moc"
