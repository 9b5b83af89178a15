// The courier waybill: its entry window (opening, payment way, text-message service, 新增, the
// recipient look-up, the checks in order, the stored row and the write-back to the company row
// and the customer book, all or nothing, the print variables and the name view) and its query
// window (grid, reprint equal to the entry print); one print to the PDF queue.
#include "bills/entry/CustomerUnit.h"
#include "bills/entry/InputQYBMUnit.h"
#include "bills/entry/SFSYEMSInputUnit.h"
#include "bills/print/PrintUnit.h"
#include "bills/query/QueryModel.h"
#include "bills/query/SFSYEMSQueryUnit.h"
#include "data/DataMUnit.h"
#include "data/MessageTable.h"
#include "data/UserAction.h"
#include "libs/report/ReportEngine.h"
#include "libs/report/ReportUnits.h"
#include "tests/support/BillTestKit.h"
#include "tests/support/TestSupport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QDateEdit>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRadioButton>
#include <QToolBar>
#include <QtTest>

using namespace BillTestKit;

namespace {

// Each test starts a bill session with a fixed date, user and province, opens a fresh courier
// entry window through open(), and fills the recipient with fill() or a look-up. It then triggers
// toolbar actions and checks the window's state, the rows in EMS_SFSY, Customer and Company, and
// the variables the report engine holds. Modal dialogs are answered ahead of time through
// ModalAnswers, and message boxes are recorded and answered through env->messages. Prints go to
// the prints double, except in the one test that installs the real spooler. cleanup deletes
// whatever window a test left open before it stops the session.
const QDate Today(2024, 3, 15);
// The stored waybill's TemplateCode is compared with this code. addTemplateWithNameView copies the
// template stored under this same code, and the query test's 'T00' row differs from it.
const QString Template = QStringLiteral("007");

// The variables of a courier print, in the order they are set.
const QStringList VariableNames{"date",  "jjrdw", "jjrxm",  "jjrdh",    "jjrdzs", "jjrdzshi", "jjrdzq",
                                "jjrdzz", "jjrdzo", "sjrdw", "sjrxm",    "sjrdh",  "sjrdzs",   "sjrdzshi",
                                "sjrdzq", "sjrdzz", "sjrdzo", "fkfs",    "dsfdz",  "dxfw",     "sjhm"};

} // namespace

// Each private slot is a Qt Test function, run with init before it and cleanup after it. A slot
// ending in _data supplies the rows for the slot of the same name without that suffix.
class TestCourier : public BillTestCase
{
    Q_OBJECT
private slots:
    // Sets the user that the sender name shows and the province that a save must leave unchanged.
    void init();
    void cleanup();

    void openingPaymentWayAndTextMessages();
    void lookUpByEnter();
    void pickerFillsTheRecipient();
    void dateWindowNamesTheWaybill();
    void checksInOrder_data();
    void checksInOrder();
    void saveStoresTheRowAndWritesBack();
    void newRecipientPromptThenGiveUp();
    void failingWriteBackStoresNothing_data();
    void failingWriteBackStoresNothing();
    void printSetsTheVariables();
    void nameViewRules_data();
    void nameViewRules();
    void queryGridAndReprintEqualsEntryPrint();
    void printsToThePdfQueue();
    void screenshot();

private:
    TSFSYEMSInputFrm *open();
    void activate(QWidget *w);
    void fill(TSFSYEMSInputFrm *w);
    int waybillRows();
    void addCustomer(const QString &code, const QString &name);
    QStringList variables(ReportEngine &e);
    void addTemplateWithNameView(const QString &code, QSizeF units, bool withView);

    // QPointer turns null when a test deletes the window itself, as it does before reopening, so
    // cleanup only deletes what is still alive.
    QPointer<TSFSYEMSInputFrm> window;
    QPointer<TSFSYEMSQueryFrm> query;
};

void TestCourier::init()
{
    startBills(Template, Today, false);
    CurrentUser = QStringLiteral("张三");
    CurrentProvince = QStringLiteral("广东省");
}

void TestCourier::cleanup()
{
    // data() is null for a window a test already deleted, and deleting null does nothing.
    delete query.data();
    delete window.data();
    // Runs after the deletes, so no window outlives the session it was opened in.
    stopBills();
}

TSFSYEMSInputFrm *TestCourier::open()
{
    // Stored in the member so cleanup deletes it; a second open() in the same test replaces the
    // pointer.
    window = new TSFSYEMSInputFrm();
    window->resize(1000, 620);
    window->show();
    // The focus checks compare focusWidget(), which is only meaningful once the window is active.
    activate(window);
    return window;
}

void TestCourier::activate(QWidget *w)
{
    // A failing QVERIFY here only returns from activate; the calling test carries on but is
    // already marked failed.
    if (QApplication::activeWindow() != w) {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }
}

// A complete waybill for a recipient typed by hand.
void TestCourier::fill(TSFSYEMSInputFrm *w)
{
    // Only the eight recipient edits are set. The sender comes from the company row, and the
    // payment way and text-message box are left as they are. Later tests compare these exact
    // texts.
    w->sjrdwEdit->setText(QStringLiteral("北京某某有限公司"));
    w->sjrxmEdit->setText(QStringLiteral("李四"));
    w->sjrdhEdit->setText(QStringLiteral("010-66668888"));
    w->sjrdzsEdit->setText(QStringLiteral("北京市"));
    w->sjrdzshiEdit->setText(QStringLiteral("北京市"));
    w->sjrdzqEdit->setText(QStringLiteral("朝阳区"));
    w->sjrdzzEdit->setText(QStringLiteral("望京"));
    w->sjrdzoEdit->setText(QStringLiteral("阜通东大街6号"));
}

int TestCourier::waybillRows()
{
    // Counts every row, whatever its company or template. The query test adds foreign rows only
    // after its last count.
    return dm->ConnData->select(QStringLiteral("select count(*) from EMS_SFSY")).first().value(0).toInt();
}

void TestCourier::addCustomer(const QString &code, const QString &name)
{
    // Every customer gets the same contact, phone and address, so only the code and the name tell
    // two customers apart.
    dm->ConnData->execute(QStringLiteral("insert into Customer(CompanyCode,CompanyName,Linkman,PhoneNumber,Province,City,"
                                         "Borough,Town,Other1) values(:a,:b,'王五','020-1234','广东省','广州市',"
                                         "'天河区','石牌','体育西路1号')"),
                          {{QStringLiteral("a"), code}, {QStringLiteral("b"), name}});
}

QStringList TestCourier::variables(ReportEngine &e)
{
    // One entry per variable, in VariableNames order, of the form name=text/type, or name=<unset>.
    // Comparing two lists therefore checks the values, their types and any missing variable
    // together.
    QStringList values;
    for (const QString &n : VariableNames) {
        const auto v = e.value(n);
        values << n + u'=' + (v ? v->toText() + u'/' + QString::number(int(v->type())) : QStringLiteral("<unset>"));
    }
    return values;
}

// The shipped courier template with its sender-unit view of another size (in engine units), or
// without it.
void TestCourier::addTemplateWithNameView(const QString &code, QSizeF units, bool withView)
{
    // Takes the first row and the first page of the stored template, so both must exist.
    const auto stored = dm->ConnData->select(QStringLiteral("select TemplateData from Basic_Report where TemplateCode='007'"));
    QJsonObject doc = QJsonDocument::fromJson(stored.first().value(0).toByteArray()).object();
    QJsonArray pages = doc[QStringLiteral("pages")].toArray();
    QJsonObject page = pages[0].toObject();
    QJsonArray objects;
    for (const auto &o : page[QStringLiteral("objects")].toArray()) {
        QJsonObject object = o.toObject();
        if (object[QStringLiteral("name")].toString() == u"jjrdwMemo") {
            if (!withView)
                continue;
            // The size is given in engine units and converted to millimetres, because the stored
            // object's w and h are kept in millimetres. For example, QSizeF(30, 4) is stored as
            // toMm(30) by toMm(4).
            object[QStringLiteral("w")] = ReportUnits::toMm(units.width());
            object[QStringLiteral("h")] = ReportUnits::toMm(units.height());
        }
        objects.append(object);
    }
    // QJson values are copies, so the edited page goes back into pages, and pages back into doc;
    // without this the insert would store the unchanged template.
    page[QStringLiteral("objects")] = objects;
    pages[0] = page;
    doc[QStringLiteral("pages")] = pages;
    // The new row is named 运单 followed by the code, e.g. 运单T71.
    dm->ConnData->execute(QStringLiteral("insert into Basic_Report(TemplateCode,TemplateTypeCode,TemplateName,IsGrid,"
                                         "TemplateData,MulCurrency) values(:a,'007',:b,0,:c,0)"),
                          {{QStringLiteral("a"), code}, {QStringLiteral("b"), QStringLiteral("运单") + code},
                           {QStringLiteral("c"), QJsonDocument(doc).toJson()}});
}

// ---------------------------------------------------------------------------------------------

void TestCourier::openingPaymentWayAndTextMessages()
{
    auto *w = open();
    QCOMPARE(w->windowTitle(), QStringLiteral("快递运单[填开]"));
    // The sender block: unit and name from the log-in, the rest from the company row.
    QCOMPARE(w->jjrdwEdit->text(), Company);
    // The sender unit is shown but cannot be edited.
    QVERIFY(!w->jjrdwEdit->isEnabled());
    QCOMPARE(w->jjrxmEdit->text(), QStringLiteral("张三"));
    QCOMPARE(w->jjrdhEdit->text(), QStringLiteral("0755-88886666"));
    QCOMPARE(w->jjrdzsEdit->text(), QStringLiteral("广东省"));
    QCOMPARE(w->jjrdzshiEdit->text(), QStringLiteral("深圳市"));
    QCOMPARE(w->jjrdzqEdit->text(), QStringLiteral("福田区"));
    QCOMPARE(w->Datecheck->date(), Today);
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->sjrdwEdit));
    QVERIFY(w->TBSave->isEnabled());
    // A freshly opened window is neither validated nor saved.
    QVERIFY(!w->isValidated() && !w->isSaved());

    // Payment way: 寄方付 with the third party's address shut; 第三方付 opens it, any click empties it.
    QCOMPARE(w->FKFS_RG->itemIndex(), int(TSFSYEMSInputFrm::SenderPays));
    QVERIFY(!w->dsfdzEdit->isEnabled());
    // Clicks the group's button whose id is the given way, so the button ids must match the enum
    // values.
    auto click = [w](int way) { QTest::mouseClick(w->FKFS_RG->buttons()->button(way), Qt::LeftButton); };
    click(TSFSYEMSInputFrm::ThirdPartyPays);
    QVERIFY(w->dsfdzEdit->isEnabled());
    w->dsfdzEdit->setText(QStringLiteral("上海某某公司"));
    click(TSFSYEMSInputFrm::ThirdPartyPays);
    QVERIFY(w->dsfdzEdit->text().isEmpty());
    w->dsfdzEdit->setText(QStringLiteral("上海某某公司"));
    click(TSFSYEMSInputFrm::RecipientPays);
    QVERIFY(!w->dsfdzEdit->isEnabled());
    QVERIFY(w->dsfdzEdit->text().isEmpty());

    // Text messages: the mobile number opens with the box; eleven characters, letters allowed.
    QVERIFY(!w->sjhmEdit->isEnabled());
    // Clicks near the left edge, at half the box's height.
    QTest::mouseClick(w->dxfw_CB, Qt::LeftButton, {}, QPoint(4, w->dxfw_CB->height() / 2));
    QVERIFY(w->dxfw_CB->isChecked());
    QVERIFY(w->sjhmEdit->isEnabled());
    w->sjhmEdit->setFocus();
    // Twelve keys go in and the first eleven stay: the final 9 is refused and the x is kept.
    QTest::keyClicks(w->sjhmEdit, QStringLiteral("1380013800x9"));
    QCOMPARE(w->sjhmEdit->text(), QStringLiteral("1380013800x"));

    // 新增 resets the text-message service and the recipient; the payment way stays.
    click(TSFSYEMSInputFrm::ThirdPartyPays);
    w->dsfdzEdit->setText(QStringLiteral("上海某某公司"));
    fill(w);
    w->TBAdd->trigger();
    QVERIFY(!w->dxfw_CB->isChecked());
    QVERIFY(w->sjhmEdit->text().isEmpty());
    QVERIFY(!w->sjhmEdit->isEnabled());
    // QVERIFY2 names the edit that still holds text.
    for (QLineEdit *e : {w->sjrdwEdit, w->sjrxmEdit, w->sjrdhEdit, w->sjrdzsEdit, w->sjrdzshiEdit, w->sjrdzqEdit,
                         w->sjrdzzEdit, w->sjrdzoEdit})
        QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
    QCOMPARE(w->FKFS_RG->itemIndex(), int(TSFSYEMSInputFrm::ThirdPartyPays));
    QCOMPARE(w->dsfdzEdit->text(), QStringLiteral("上海某某公司"));
    // The sender block is not touched by 新增.
    QCOMPARE(w->jjrdzsEdit->text(), QStringLiteral("广东省"));
}

void TestCourier::lookUpByEnter()
{
    addCustomer(QStringLiteral("G01"), QStringLiteral("广州某某商行"));
    addCustomer(QStringLiteral("广州某某商行2"), QStringLiteral("G01")); // a name equal to the first one's code
    CurrentCustomerCode = QStringLiteral("K9"); // a waybill look-up leaves the bank windows' code alone
    auto *w = open();
    auto enter = [w](const QString &text) {
        w->sjrdwEdit->setFocus();
        w->sjrdwEdit->setText(text);
        QTest::keyClick(w->sjrdwEdit, Qt::Key_Return);
    };
    // The code wins over a name.
    enter(QStringLiteral("G01"));
    QCOMPARE(w->sjrdwEdit->text(), QStringLiteral("广州某某商行"));
    QCOMPARE(w->sjrxmEdit->text(), QStringLiteral("王五"));
    QCOMPARE(w->sjrdhEdit->text(), QStringLiteral("020-1234"));
    QCOMPARE(w->sjrdzsEdit->text(), QStringLiteral("广东省"));
    QCOMPARE(w->sjrdzshiEdit->text(), QStringLiteral("广州市"));
    QCOMPARE(w->sjrdzqEdit->text(), QStringLiteral("天河区"));
    QCOMPARE(w->sjrdzzEdit->text(), QStringLiteral("石牌"));
    QCOMPARE(w->sjrdzoEdit->text(), QStringLiteral("体育西路1号"));
    // A match asks no question.
    QVERIFY(env->messages->asked.isEmpty());
    QCOMPARE(CurrentCustomerCode, QStringLiteral("K9"));

    // The whole name finds the same customer; part of it does not.
    w->TBAdd->trigger();
    enter(QStringLiteral("广州某某商行"));
    QCOMPARE(w->sjrxmEdit->text(), QStringLiteral("王五"));
    w->TBAdd->trigger();
    // The not-found question is answered No; that empties the typed unit and leaves the recipient
    // blank.
    env->messages->answers = {false};
    enter(QStringLiteral("某某商"));
    // The question is asked exactly once, with the not-found text.
    QCOMPARE(env->messages->asked, QStringList{SCnMsgNotFound});
    QVERIFY(w->sjrdwEdit->text().isEmpty());
    QVERIFY(w->sjrxmEdit->text().isEmpty());

    // Yes keeps the typed unit and moves on to the district.
    env->messages->answers = {true};
    enter(QStringLiteral("新客户"));
    QCOMPARE(w->sjrdwEdit->text(), QStringLiteral("新客户"));
    // Focus skips the name and phone edits and lands on the district.
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->sjrdzqEdit));
}

void TestCourier::pickerFillsTheRecipient()
{
    addCustomer(QStringLiteral("G01"), QStringLiteral("广州某某商行"));
    addCustomer(QStringLiteral("G02"), QStringLiteral("佛山某某工厂"));
    auto *w = open();
    {
        // The handler picks the second visible row and confirms, which gives the G02 customer. The
        // block ends this handler before the cancelling one is set up for the same dialog type.
        ModalAnswers<TCustomerForm> second({[](TCustomerForm *d) {
            d->selectVisibleRow(1);
            d->BTOk->click();
        }});
        w->recipient()->lookupButton()->trigger();
        QCOMPARE(second.shown, 1);
    }
    QCOMPARE(w->sjrdwEdit->text(), QStringLiteral("佛山某某工厂"));
    QCOMPARE(w->sjrxmEdit->text(), QStringLiteral("王五"));
    QCOMPARE(w->sjrdzoEdit->text(), QStringLiteral("体育西路1号"));
    QVERIFY(!dm->Customer->isActive()); // the look-up closes the book it opened

    // A double-click opens the picker too; cancelling it changes nothing.
    ModalAnswers<TCustomerForm> cancel({[](TCustomerForm *d) { d->BTCancel->click(); }});
    // A double-click on the unit edit opens the same picker.
    QTest::mouseDClick(w->sjrdwEdit, Qt::LeftButton);
    QCOMPARE(cancel.shown, 1);
    QCOMPARE(w->sjrdwEdit->text(), QStringLiteral("佛山某某工厂"));
}

void TestCourier::dateWindowNamesTheWaybill()
{
    auto *w = open();
    fill(w);
    // Today plus 16 days is one day past the window. The save is refused with an error, the date
    // goes back to Today, and nothing is stored.
    w->Datecheck->setDate(Today.addDays(16));
    w->TBSave->trigger();
    QCOMPARE(env->messages->shown,
             (QList<QPair<QString, int>>{{QStringLiteral("只能保存当前日期前后15天内的EMS！"), MsgError}}));
    QCOMPARE(w->Datecheck->date(), Today);
    QCOMPARE(waybillRows(), 0);

    env->messages->shown.clear();
    // Today minus 16 days fails the print check before the save question is asked, so nothing is
    // asked and nothing printed.
    w->Datecheck->setDate(Today.addDays(-16));
    w->TBPrint->trigger();
    QCOMPARE(env->messages->shown,
             (QList<QPair<QString, int>>{{QStringLiteral("只能打印当前日期前后15天内的EMS！"), MsgError}}));
    QVERIFY(env->messages->asked.isEmpty());
    QCOMPARE(prints->printed, 0);
}

void TestCourier::checksInOrder_data()
{
    // field is the edit to overwrite (empty means none), way is the payment index, message is the
    // expected text (empty means the checks pass), and focus is the edit expected to hold focus
    // afterwards.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("textMessages");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    // Sender failures focus the failing edit, while every recipient failure focuses the district.
    // Blank-only text fails just as empty text does.
    QTest::newRow("sender district empty") << "jjrdzqEdit" << "" << 0 << false << SCnEMSMsgJjrCheck << "jjrdzqEdit";
    QTest::newRow("sender phone of blanks") << "jjrdhEdit" << "  " << 0 << false << SCnEMSMsgJjrCheck << "jjrdhEdit";
    QTest::newRow("sender name empty") << "jjrxmEdit" << "" << 0 << false << SCnEMSMsgJjrCheck << "jjrxmEdit";
    // This row also has way 2 without an address and text messages without a number. It still gets
    // the recipient message, so the recipient is checked before those two.
    QTest::newRow("recipient unit empty") << "sjrdwEdit" << "" << 2 << true << SCnEMSMsgSjrCheck << "sjrdzqEdit";
    QTest::newRow("recipient name of blanks") << "sjrxmEdit" << "   " << 0 << false << SCnEMSMsgSjrCheck
                                              << "sjrdzqEdit";
    QTest::newRow("recipient phone empty") << "sjrdhEdit" << "" << 0 << false << SCnEMSMsgSjrCheck << "sjrdzqEdit";
    // With text messages also on and no number, the third-party message wins, so the third-party
    // check comes before the mobile check.
    QTest::newRow("third party without address") << "" << "" << 2 << true << SCnEMSMsgdsfdzCheck << "dsfdzEdit";
    QTest::newRow("text messages without number") << "" << "" << 0 << true << SCnEMSMsgsjhmCheck << "sjhmEdit";
    QTest::newRow("province and free line are not required") << "sjrdzsEdit" << "" << 0 << false << QString()
                                                             << QString();
    // Eleven characters in a ten-character column: the message names the field and its limit.
    QTest::newRow("town longer than its column") << "sjrdzzEdit" << QString(11, u'镇') << 0 << false
                                                 << QStringLiteral("“收件人地址镇”最多只能有10个字符！")
                                                 << "sjrdzzEdit";
    // Twenty-one digits exceed the twenty characters the company row's phone column takes.
    QTest::newRow("sender phone too long for the company row")
        << "jjrdhEdit" << QString(21, u'8') << 0 << false << QStringLiteral("“寄件人电话”最多只能有20个字符！")
        << "jjrdhEdit";
}

void TestCourier::checksInOrder()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, way);
    QFETCH(bool, textMessages);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    auto *w = open();
    fill(w);
    // The payment way and the text-message box are set directly, then their click handlers are
    // called, as a user's click would call them.
    w->FKFS_RG->setItemIndex(way);
    w->FKFS_RGClick();
    w->dxfw_CB->setChecked(textMessages);
    w->dxfw_CBClick();
    // Looks the edit up by object name, which is why the data rows use the edits' object names.
    if (!field.isEmpty())
        w->findChild<QLineEdit *>(field)->setText(text);

    // passed is whether checkstaus finished as a user action; it must match the absence of an
    // expected message.
    const bool passed = runUserAction([w] { w->checkstaus(); });
    QCOMPARE(passed, message.isEmpty());
    QCOMPARE(w->isValidated(), passed);
    if (passed)
        return;
    // Exactly one message, of the information kind.
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{message, MsgInformation}}));
    // An empty name stands for no focused widget.
    QCOMPARE(w->focusWidget() ? w->focusWidget()->objectName() : QString(), focus);
}

void TestCourier::saveStoresTheRowAndWritesBack()
{
    addCustomer(QStringLiteral("G01"), QStringLiteral("广州某某商行"));
    addCustomer(QStringLiteral("G02"), QStringLiteral("广州某某商行")); // the same name under another code
    auto *w = open();
    // Today minus two days is stored as 2024-03-13 00:00:00.
    w->Datecheck->setDate(Today.addDays(-2));
    w->jjrdzsEdit->setText(QStringLiteral("广东"));
    // The waybill row stores the trimmed text 沙头, while the company row keeps the spaces as typed.
    // The recipient name is treated the same way in the row and in the customer book.
    w->jjrdzzEdit->setText(QStringLiteral(" 沙头 "));
    w->jjrdzoEdit->setText(QStringLiteral("深南大道1001号"));
    w->sjrdwEdit->setFocus();
    // Enter on the code G02 takes that customer even though G01 has the same name.
    w->sjrdwEdit->setText(QStringLiteral("G02"));
    QTest::keyClick(w->sjrdwEdit, Qt::Key_Return);
    w->sjrxmEdit->setText(QStringLiteral(" 赵六 "));
    w->FKFS_RG->setItemIndex(TSFSYEMSInputFrm::ThirdPartyPays);
    w->FKFS_RGClick();
    w->dsfdzEdit->setText(QStringLiteral("上海某某公司"));
    w->dxfw_CB->setChecked(true);
    w->dxfw_CBClick();
    w->sjhmEdit->setText(QStringLiteral("13800138000"));
    w->TBSave->trigger();
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnMsgSaveSucess, int(MsgInformation)));
    QVERIFY(w->isSaved());
    // After a save the Save action is disabled.
    QVERIFY(!w->TBSave->isEnabled());

    const auto rows = dm->ConnData->select(QStringLiteral(
        "select TaxNo,MakeDate,SenderUnit,SenderProvince,SenderCity,SenderBorough,SenderTown,SenderOther,Sender,"
        "SenderPhone,SenderPostcode,RecipientsUnit,RecipientsProvince,RecipientsCity,RecipientsBorough,RecipientsTown,"
        "RecipientsOther,Recipients,RecipientsPhone,RecipientsPostcode,PaymentWay,ThirdPartyAddress,NoteService,"
        "MobileNumber,TemplateCode from EMS_SFSY"));
    QCOMPARE(rows.size(), 1);
    QStringList stored;
    for (const QVariant &v : rows.first())
        stored << v.toString();
    // Both postcode columns hold empty strings, the third-party way is stored as 2, and the
    // text-message service as 1.
    QCOMPARE(stored, (QStringList{TaxNo, "2024-03-13 00:00:00", Company, "广东", "深圳市", "福田区", "沙头",
                                  "深南大道1001号", "张三", "0755-88886666", "", "广州某某商行", "广东省", "广州市",
                                  "天河区", "石牌", "体育西路1号", "赵六", "020-1234", "", "2", "上海某某公司", "1",
                                  "13800138000", Template}));

    // The company row takes the sender's fields as typed; the log-in's province stays.
    const auto company = dm->ConnData->select(
        QStringLiteral("select PhoneNumber,Province,City,Borough,Town,Other1,Other from Company where TaxNo=:a"),
        {{QStringLiteral("a"), TaxNo}});
    QCOMPARE(company.first().value(1).toString(), QStringLiteral("广东"));
    QCOMPARE(company.first().value(4).toString(), QStringLiteral(" 沙头 "));
    QCOMPARE(company.first().value(5).toString(), QStringLiteral("深南大道1001号"));
    // Column 6 is Other, which this window does not write.
    QCOMPARE(company.first().value(6).toString(), QString()); // the same-city window's line is left alone
    QCOMPARE(CurrentProvince, QStringLiteral("广东省"));

    // The customer the look-up took, not the first of that name, gets the recipient as typed.
    const auto book = dm->ConnData->select(
        QStringLiteral("select CompanyCode, Linkman from Customer order by CompanyCode"));
    // Ordered by code, row 0 is G01 and row 1 is G02; only G02 gets the new contact.
    QCOMPARE(book[0][1].toString(), QStringLiteral("王五"));
    QCOMPARE(book[1][1].toString(), QStringLiteral(" 赵六 "));

    // A waybill window opened now starts from the stored sender.
    delete w;
    w = open();
    QCOMPARE(w->jjrdzsEdit->text(), QStringLiteral("广东"));
    QCOMPARE(w->jjrdzzEdit->text(), QStringLiteral(" 沙头 "));
    QCOMPARE(w->jjrdzoEdit->text(), QStringLiteral("深南大道1001号"));
}

void TestCourier::newRecipientPromptThenGiveUp()
{
    addCustomer(QStringLiteral("G01"), QStringLiteral("广州某某商行"));
    auto *w = open();
    fill(w);
    // The first prompt offers the taken code G01; that is refused with an error and the prompt
    // comes back. The second prompt is rejected.
    ModalAnswers<TInputQYBMFrm> prompts({
        [](TInputQYBMFrm *d) { d->QYBMEdit->setText(QStringLiteral("G01")); d->BTOk->click(); },
        [](TInputQYBMFrm *d) { d->reject(); },
    });
    w->TBSave->trigger();
    QCOMPARE(prompts.shown, 2);
    QCOMPARE(env->messages->shown.first(), qMakePair(SCnMsgCuntomerExist, int(MsgError)));
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnMsgSaveSucess, int(MsgInformation)));
    // Rejecting the code prompt still stores the waybill, but adds no customer.
    QCOMPARE(waybillRows(), 1);
    QCOMPARE(dm->ConnData->select(QStringLiteral("select count(*) from Customer")).first().value(0).toInt(), 1);

    // A free code adds the recipient with its seven fields.
    w->TBAdd->trigger();
    fill(w);
    ModalAnswers<TInputQYBMFrm> add({[](TInputQYBMFrm *d) { d->QYBMEdit->setText(QStringLiteral("B01")); d->BTOk->click(); }});
    w->TBSave->trigger();
    const auto added = dm->ConnData->select(QStringLiteral(
        "select CompanyName,Linkman,PhoneNumber,Province,City,Borough,Town,Other1 from Customer where CompanyCode='B01'"));
    QCOMPARE(added.size(), 1);
    QStringList values;
    for (const QVariant &v : added.first())
        values << v.toString();
    QCOMPARE(values, (QStringList{"北京某某有限公司", "李四", "010-66668888", "北京市", "北京市", "朝阳区", "望京",
                                  "阜通东大街6号"}));
}

void TestCourier::failingWriteBackStoresNothing_data()
{
    QTest::addColumn<QString>("trigger");
    // Each row is the timing and table of an SQLite trigger that aborts the matching write.
    QTest::newRow("customer book refuses") << "before insert on Customer";
    QTest::newRow("company row refuses") << "before update on Company";
}

void TestCourier::failingWriteBackStoresNothing()
{
    QFETCH(QString, trigger);
    // The trigger aborts with the text locked, which the save message must then carry.
    dm->ConnData->execute(QStringLiteral("create trigger refuse %1 begin select raise(abort, 'locked'); end").arg(trigger));
    auto *w = open();
    fill(w);
    // A changed sender province makes the save update the company row.
    w->jjrdzsEdit->setText(QStringLiteral("湖南省"));
    // B01 is a free code, so the customer insert is attempted.
    ModalAnswers<TInputQYBMFrm> add({[](TInputQYBMFrm *d) { d->QYBMEdit->setText(QStringLiteral("B01")); d->BTOk->click(); }});
    w->TBSave->trigger();
    // The message is SCnMsgSaveError, then CRLF, then the database's own text.
    QVERIFY(env->messages->shown.last().first.startsWith(SCnMsgSaveError + QStringLiteral("\r\n")));
    QVERIFY(env->messages->shown.last().first.contains(QStringLiteral("locked")));
    // The waybill, the customer and the company province all stay as they were.
    QCOMPARE(waybillRows(), 0);
    QCOMPARE(dm->ConnData->select(QStringLiteral("select count(*) from Customer")).first().value(0).toInt(), 0);
    QCOMPARE(dm->ConnData->select(QStringLiteral("select Province from Company")).first().value(0).toString(),
             QStringLiteral("广东省"));
    // The company's data set still shows what the database holds.
    QCOMPARE(dm->CompanyTable->value(QStringLiteral("Province")).toString(), QStringLiteral("广东省"));
    QVERIFY(!w->isSaved());
    // The window stays unsaved with Save enabled, so the same entry can be saved again.
    QVERIFY(w->TBSave->isEnabled());

    // Once the database takes it, the same entry is stored exactly once.
    dm->ConnData->execute(QStringLiteral("drop trigger refuse"));
    // The code prompt comes up again on the second save, so it needs a new answer.
    ModalAnswers<TInputQYBMFrm> again({[](TInputQYBMFrm *d) { d->QYBMEdit->setText(QStringLiteral("B01")); d->BTOk->click(); }});
    w->TBSave->trigger();
    // Exactly one row, so the refused attempt left nothing behind to be doubled.
    QCOMPARE(waybillRows(), 1);
    QCOMPARE(dm->ConnData->select(QStringLiteral("select Province from Company")).first().value(0).toString(),
             QStringLiteral("湖南省"));
}

void TestCourier::printSetsTheVariables()
{
    auto *w = open();
    fill(w);
    w->sjrxmEdit->setText(QStringLiteral(" 李四 ")); // printed as typed
    w->FKFS_RG->setItemIndex(TSFSYEMSInputFrm::RecipientPays);
    w->FKFS_RGClick();
    w->dxfw_CB->setChecked(true);
    w->dxfw_CBClick();
    w->sjhmEdit->setText(QStringLiteral("13900000000"));
    env->messages->answers = {false}; // print without saving
    // JvBitBtn1 confirms the print dialog.
    ModalAnswers<TprintFrm> printIt({[](TprintFrm *d) { d->JvBitBtn1->click(); }});
    w->TBPrint->trigger();
    // The save question comes before the print dialog.
    QCOMPARE(env->messages->asked, QStringList{QStringLiteral("确定保存该EMS吗？")});
    QCOMPARE(waybillRows(), 0);
    QCOMPARE(printIt.shown, 1);
    QCOMPARE(prints->printed, 1);
    QCOMPARE(CurrentReportName, QStringLiteral("快递运单"));

    ReportEngine &e = *dm->RMReport1;
    // The date is set as a date-time value, not as text.
    QCOMPARE(e.value(QStringLiteral("date"))->type(), ReportValue::Type::DateTime);
    QCOMPARE(e.value(QStringLiteral("sjrxm"))->toText(), QStringLiteral(" 李四 "));
    // The recipient-pays way prints as 1.
    QCOMPARE(e.value(QStringLiteral("fkfs"))->toText(), QStringLiteral("1"));
    QCOMPARE(e.value(QStringLiteral("jjrdzq"))->toText(), QStringLiteral("福田区"));

    // What reached the printer: the parties, the ticks of the payment way and the service.
    const QStringList printed = preparedTexts(prints->pages);
    for (const char *expected : {"示例贸易有限公司", "张三", "0755-88886666", "广东省", "福田区", "北京某某有限公司",
                                 "010-66668888", "朝阳区", "阜通东大街6号", "13900000000", "2024-03-15"})
        QVERIFY2(printed.contains(QString::fromUtf8(expected)), expected);
    QCOMPARE(printed.count(QStringLiteral("√")), 2);

    // The next print asks again: nothing was saved.
    env->messages->asked.clear();
    env->messages->answers = {false};
    // JvBitBtn3 closes the print dialog without printing.
    ModalAnswers<TprintFrm> giveUp({[](TprintFrm *d) { d->JvBitBtn3->click(); }});
    w->TBPrint->trigger();
    QCOMPARE(env->messages->asked.size(), 1);
}

void TestCourier::nameViewRules_data()
{
    QTest::addColumn<bool>("withView");
    QTest::addColumn<QSizeF>("units");
    QTest::addColumn<QString>("message");
    // Sizes are in engine units. A width of 29 or a height of 3 is too small, while 30 by 4 passes
    // these two checks.
    QTest::newRow("missing") << false << QSizeF() << SCnEMSMsgJjrdwMemoNotExist;
    QTest::newRow("29 wide") << true << QSizeF(29, 40) << SCnEMSYMsgJjrdwMemoSmall;
    QTest::newRow("3 high") << true << QSizeF(300, 3) << SCnEMSYMsgJjrdwMemoSmall;
    QTest::newRow("30 wide, 4 high") << true << QSizeF(30, 4) << QString();
}

void TestCourier::nameViewRules()
{
    QFETCH(bool, withView);
    QFETCH(QSizeF, units);
    QFETCH(QString, message);
    addTemplateWithNameView(QStringLiteral("T71"), units, withView);
    // The window opened next uses the copied template.
    SelectedTemplateCode = QStringLiteral("T71");
    auto *w = open();
    fill(w);
    env->messages->answers = {true}; // save first: it stays saved when the print stops
    // Rejecting the code prompt lets the save go on without adding a customer.
    ModalAnswers<TInputQYBMFrm> giveUp({[](TInputQYBMFrm *d) { d->reject(); }});
    ModalAnswers<TprintFrm> dialog({[](TprintFrm *d) { d->JvBitBtn3->click(); }});
    w->TBPrint->trigger();
    // A view about a millimetre high holds no legible sender: the save refuses it, naming the
    // field; otherwise the waybill is saved and stays saved when the print stops.
    const bool legible = !message.isEmpty() || units.height() > 4;
    QCOMPARE(waybillRows(), legible ? 1 : 0);
    QCOMPARE(w->isSaved(), legible);
    QCOMPARE(dialog.shown, message.isEmpty() && legible ? 1 : 0);
    if (!message.isEmpty())
        QCOMPARE(env->messages->shown.last(), qMakePair(message, int(MsgInformation)));
    if (!legible) {
        QCOMPARE(env->messages->shown.last(),
                 qMakePair(fillMessage(SCnMsgFieldBoxTooSmall, QStringLiteral("寄件人单位")), int(MsgInformation)));
        return;
    }
    // "date" and "jjrdw" are set before the view is judged.
    QCOMPARE(dm->RMReport1->value(QStringLiteral("jjrdw"))->toText(), Company);
}

void TestCourier::queryGridAndReprintEqualsEntryPrint()
{
    // A waybill filled in, saved and printed from the entry window.
    auto *w = open();
    // Three days back, the waybill is still inside the query's date window.
    w->Datecheck->setDate(Today.addDays(-3));
    fill(w);
    w->FKFS_RG->setItemIndex(TSFSYEMSInputFrm::ThirdPartyPays);
    w->FKFS_RGClick();
    w->dsfdzEdit->setText(QStringLiteral("上海某某公司"));
    w->dxfw_CB->setChecked(true);
    w->dxfw_CBClick();
    w->sjhmEdit->setText(QStringLiteral("13800138000"));
    env->messages->answers = {true};
    ModalAnswers<TInputQYBMFrm> code({[](TInputQYBMFrm *d) { d->QYBMEdit->setText(QStringLiteral("B01")); d->BTOk->click(); }});
    ModalAnswers<TprintFrm> printEntry({[](TprintFrm *d) { d->JvBitBtn1->click(); }});
    w->TBPrint->trigger();
    QCOMPARE(printEntry.shown, 1);
    QCOMPARE(waybillRows(), 1);
    // Kept so that the reprint can be compared with the entry print, variable by variable and text
    // by text.
    const QStringList entryVariables = variables(*dm->RMReport1);
    const QStringList entryText = preparedTexts(prints->pages, true);
    delete w;

    // A waybill of another company and one of another template stay out of the query.
    dm->ConnData->execute(QStringLiteral("insert into EMS_SFSY(TaxNo,TemplateCode,SenderUnit) values('X','007','别家'),"
                                         "(:a,'T00','别的模版')"),
                          {{QStringLiteral("a"), TaxNo}});

    UserStatus = 0;
    query = new TSFSYEMSQueryFrm();
    query->resize(1000, 420);
    query->show();
    QCOMPARE(query->windowTitle(), QStringLiteral("顺风速递查询"));
    QVERIFY(!query->Footer);
    // An empty And group with Today as the date returns just the entry window's waybill.
    QVERIFY(runUserAction([this] { query->runQuery(FilterNode::group(FilterGroupOp::And), Today); }));
    QCOMPARE(query->model()->rowCount(), 1);
    QStringList headers;
    // Only the visible columns are read, in their display order, eleven in all.
    for (int c : query->visibleColumns())
        headers << query->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"日期", "寄件人单位", "寄件人姓名", "寄件人电话", "收件人单位", "收件人姓名",
                                   "收件人电话", "付款方式", "第三方地址", "短信服务", "手机号码"}));

    query->Grid->selectRow(0);
    ModalAnswers<TprintFrm> printAgain({[](TprintFrm *d) { d->JvBitBtn1->click(); }});
    query->TBPrint->trigger();
    QCOMPARE(printAgain.shown, 1);
    // The count covers both the entry print and this reprint.
    QCOMPARE(prints->printed, 2);
    QCOMPARE(variables(*dm->RMReport1), entryVariables);
    QCOMPARE(preparedTexts(prints->pages, true), entryText);
}

void TestCourier::printsToThePdfQueue()
{
    const QString queue = qEnvironmentVariable("TALLYFERN_TEST_PRINTER");
    if (queue.isEmpty())
        QSKIP("TALLYFERN_TEST_PRINTER is not set (scripts/start-cups.sh sets up the PDF queue)");
    // The real spooler replaces the double. prints is cleared, so this test does not read it.
    setPrintServices(std::make_unique<PrintServices>()); // the real spooler
    prints = nullptr;

    auto *w = open();
    fill(w);
    env->messages->answers = {true};
    ModalAnswers<TInputQYBMFrm> prompt({[](TInputQYBMFrm *d) { d->QYBMEdit->setText(QStringLiteral("B01")); d->BTOk->click(); }});
    ModalAnswers<TprintFrm> printIt({[queue](TprintFrm *d) {
        // The PDF queue is picked by name before printing.
        d->PrinterNameBox->setCurrentText(queue);
        d->JvBitBtn1->click();
    }});
    w->TBPrint->trigger();
    QCOMPARE(printIt.shown, 1);
    QCOMPARE(waybillRows(), 1);
    // Any error message fails the test, with its text shown.
    for (const auto &m : env->messages->shown)
        QVERIFY2(m.second != MsgError, qPrintable(m.first));
    const QString job = dm->RMReport1->lastJobId();
    // The job id must start with the queue's name and a hyphen.
    QVERIFY2(job.startsWith(queue + u'-'), qPrintable(job));

    // Reads back the text of the document the queue took.
    const QString content = spooledText(job);
    QVERIFY2(!content.isEmpty(), "the document the queue took cannot be read");
    // (The text layer may give some characters as their radical forms, so look around them.)
    QVERIFY2(content.contains(QStringLiteral("北京某某有限公司")), qPrintable(content));
    QVERIFY(content.contains(QStringLiteral("通东")));
    QVERIFY(content.contains(QStringLiteral("贸易有限公司")));
    QVERIFY(content.contains(QStringLiteral("010-66668888")));
}

void TestCourier::screenshot()
{
    auto *w = open();
    fill(w);
    w->FKFS_RG->setItemIndex(TSFSYEMSInputFrm::ThirdPartyPays);
    w->FKFS_RGClick();
    w->dsfdzEdit->setText(QStringLiteral("上海市浦东新区某某路88号"));
    w->dxfw_CB->setChecked(true);
    w->dxfw_CBClick();
    w->sjhmEdit->setText(QStringLiteral("13800138000"));
    // The window is filled first and only then is the directory checked; without a directory the
    // test skips and nothing is saved.
    const QString out = qEnvironmentVariable("TALLYFERN_SCREENSHOT_DIR");
    if (out.isEmpty())
        QSKIP("set TALLYFERN_SCREENSHOT_DIR to keep a picture of the window");
    QVERIFY(w->grab().save(out + QStringLiteral("/courier-entry.png")));
}

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestCourier)
#include "tst_courier.moc"
