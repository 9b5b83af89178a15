// The bank draft: its entry window (opening state, the business types and the urgency, the checks
// in order, the stored row and the write-back of the payee and of the remitting place, all or
// nothing), its print (the business-type question, the variables and views reaching the pages)
// and its query window's reprint, which must equal the entry print. Prints go to a capturing
// printer, one to the PDF queue.
#include "bills/entry/BankHPInputUnit.h"
#include "bills/entry/BankXJCKInputUnit.h"
#include "bills/entry/InputQYBMUnit.h"
#include "bills/print/PrintUnit.h"
#include "bills/query/BankHPQueryUnit.h"
#include "bills/query/QueryModel.h"
#include "data/DataMUnit.h"
#include "data/MessageTable.h"
#include "data/Settings.h"
#include "data/UserAction.h"
#include "libs/report/ReportEngine.h"
#include "libs/report/ReportUnits.h"
#include "tests/support/BillTestKit.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolBar>
#include <QtTest>

using namespace BillTestKit;

namespace {

// Fixed day handed to startBills; the save's date window and the query are measured from it, so
// Today.addDays(16) is refused while Today.addDays(-15) saves.
const QDate Today(2024, 3, 15);
// Name of the customer seeded by addCustomer; entering its code in the payee field replaces the
// code with this name.
const QString Customer = QStringLiteral("深圳市某某科技有限公司");
// Template code passed to startBills, matched in Basic_Report by changeTemplateView and expected
// in the TemplateCode column of a stored draft.
const QString DraftTemplate = QStringLiteral("003");

} // namespace

// Each window a slot opens is pushed onto windows so that cleanup can delete it. The slots ending
// in _data feed rows to the slot of the same name through QFETCH.
class TestDraft : public BillTestCase
{
    Q_OBJECT
private slots:
    // Runs before every slot, so each one starts from the same template, day and remitting place.
    void init();
    // Runs after every slot, whether it passed, failed or skipped.
    void cleanup();

    // Rows differ by an optional type.ini and the stored hpCheckHKRYH option.
    void openingState_data();
    void openingState();
    void urgencyFollowsTheBusinessType();
    void severalOwnBanks();
    // Each row breaks one or two fields of a complete entry and names the message and focused
    // field expected.
    void checksInOrder_data();
    void checksInOrder();
    void savedRowAndWriteBack();
    void typedPayeeBecomesACustomer();
    void saveIsAllOrNothing();
    void companyGoneFailsTheSave();
    // Rows pair a business type and urgency with the exact question asked before printing.
    void printQuestion_data();
    void printQuestion();
    void printReachesThePages_data();
    void printReachesThePages();
    // Rows remove or shrink one view of the stored template and give the message that must stop
    // the print, if any.
    void templateViewRules_data();
    void templateViewRules();
    void reprintEqualsTheEntryPrint();
    void storedDraftPrintsAgain();
    void newUserPrintsToThePdfQueue();
    void screenshot();

private:
    TBankHPInputFrm *openDraft();
    void activate(QWidget *w);
    void enterPayee(TBankHPInputFrm *w, const QString &text);
    void typeAmount(TBankHPInputFrm *w, const QString &amount);
    void fillByHand(TBankHPInputFrm *w);
    int draftRows();
    void addCustomer(const QString &code, const QString &name, const QString &banks, const QString &accounts);
    void changeTemplateView(const QString &view, std::optional<QSizeF> sizeMm);
    QStringList variables();

    // QPointer turns null when a window is deleted early, as reprintEqualsTheEntryPrint does with
    // the entry window; deleting null does nothing, so cleanup never deletes a window twice.
    QList<QPointer<QWidget>> windows;
};

void TestDraft::init()
{
    startBills(DraftTemplate, Today);
    // Remitting place the window opens with; saveIsAllOrNothing and companyGoneFailsTheSave
    // compare CurrentProvince against 广东 to prove a failed save left it unchanged.
    CurrentProvince = QStringLiteral("广东");
    CurrentCity = QStringLiteral("深圳");
    UserStatus = 0;
}

void TestDraft::cleanup()
{
    // std::as_const keeps the range-for from detaching the list while it is walked.
    for (const QPointer<QWidget> &w : std::as_const(windows))
        delete w.data();
    windows.clear();
    // Windows are deleted first, while the environment they were opened in is still running.
    stopBills();
}

// Every entry window goes through here, so it is registered for cleanup, has a fixed size and is
// active before any focus check or key click.
TBankHPInputFrm *TestDraft::openDraft()
{
    auto *w = new TBankHPInputFrm();
    windows << w;
    w->resize(900, 460);
    w->show();
    // The tests read focusWidget right after opening, which needs the window to be the active one.
    activate(w);
    return w;
}

void TestDraft::activate(QWidget *w)
{
    // Activation is only requested when needed; QVERIFY inside this helper fails the test but
    // returns only from activate, so the calling slot carries on.
    if (QApplication::activeWindow() != w) {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }
}

// Return in the payee field runs the lookup: a known code such as C01 fills the payee from the
// book, while an unknown name raises the not-found question answered from env->messages->answers.
void TestDraft::enterPayee(TBankHPInputFrm *w, const QString &text)
{
    activate(w);
    w->skrEdit->setFocus();
    w->skrEdit->setText(text); // Chinese comes in through the input method, not as keys
    QTest::keyClick(w->skrEdit, Qt::Key_Return);
}

// Clearing first and then typing key by key sends the amount through the field's typing rules;
// savedRowAndWriteBack shows "-98a765.437" ending as "98765.43".
void TestDraft::typeAmount(TBankHPInputFrm *w, const QString &amount)
{
    activate(w);
    w->MoneyEdit->setFocus();
    w->MoneyEdit->clear();
    QTest::keyClicks(w->MoneyEdit, amount);
}

// A payee typed by hand, not in the book.
void TestDraft::fillByHand(TBankHPInputFrm *w)
{
    // Every field the save checks is filled with a valid value, so checksInOrder can break just
    // the fields named in its row.
    w->skrEdit->setText(QStringLiteral("某某供应商有限公司"));
    w->skrbankEdit->setEditText(QStringLiteral("交通银行深圳分行"));
    w->skrzhEdit->setText(QStringLiteral("443066"));
    w->HRSEdit->setText(QStringLiteral("江苏"));
    w->HRSXEdit->setText(QStringLiteral("南京"));
    typeAmount(w, QStringLiteral("1234.5"));
    w->useing->setEditText(QStringLiteral("货款"));
    w->Memo1->setPlainText(QStringLiteral("三月份货款"));
}

int TestDraft::draftRows()
{
    // Counts every row of bank_hp; the tests read 0 as nothing stored and 1 as one draft.
    return dm->ConnData->select(QStringLiteral("select count(*) from bank_hp")).first().value(0).toInt();
}

void TestDraft::addCustomer(const QString &code, const QString &name, const QString &banks, const QString &accounts)
{
    // Place is fixed to 浙江/杭州; several banks or accounts go in as one string each, banks joined
    // with CR LF and accounts with LF, as screenshot seeds them.
    dm->ConnData->execute(QStringLiteral("insert into Customer(CompanyCode,CompanyName,Bank,Account,Province,City) "
                                         "values(:a,:b,:c,:d,'浙江','杭州')"),
                          {{QStringLiteral("a"), code}, {QStringLiteral("b"), name}, {QStringLiteral("c"), banks},
                           {QStringLiteral("d"), accounts}});
}

// The shipped draft template with one view removed (no size) or resized (mm).
void TestDraft::changeTemplateView(const QString &view, std::optional<QSizeF> sizeMm)
{
    // first() takes the template row of DraftTemplate, so this needs the template to be present in
    // Basic_Report.
    const QByteArray json = dm->ConnData->select(QStringLiteral("select TemplateData from Basic_Report where TemplateCode=:a"),
                                                 {{QStringLiteral("a"), DraftTemplate}})
                                .first()
                                .value(0)
                                .toByteArray();
    QJsonObject doc = QJsonDocument::fromJson(json).object();
    QJsonArray pages = doc[QStringLiteral("pages")].toArray();
    QJsonObject page = pages[0].toObject();
    QJsonArray objects;
    // Rebuilds the object list of the first page only; an object whose name matches is dropped
    // when no size is given, otherwise its w and h are replaced, and every other object is copied
    // as it stands.
    for (const auto &v : page[QStringLiteral("objects")].toArray()) {
        QJsonObject o = v.toObject();
        if (o[QStringLiteral("name")].toString() == view) {
            if (!sizeMm)
                continue;
            o[QStringLiteral("w")] = sizeMm->width();
            o[QStringLiteral("h")] = sizeMm->height();
        }
        objects.append(o);
    }
    page[QStringLiteral("objects")] = objects;
    pages[0] = page;
    doc[QStringLiteral("pages")] = pages;
    // The changed template is written back before openDraft is called, so the window opened next
    // prints with it.
    dm->ConnData->execute(QStringLiteral("update Basic_Report set TemplateData=:b where TemplateCode=:a"),
                          {{QStringLiteral("a"), DraftTemplate}, {QStringLiteral("b"), QJsonDocument(doc).toJson()}});
}

// Builds one name=text/type line per report variable, or name=<unset>, so a comparison of two
// snapshots catches a change of value, of type, or a variable that was never set.
QStringList TestDraft::variables()
{
    const QStringList names{"date", "Money", "zhifuPass", "hkr", "hkrzh", "hkrbank", "hkrsheng", "hkrshixian",
                            "skr", "skrzh", "skrbank", "skrsheng", "skrshixian", "yongtu", "notes", "CurrencySymbol",
                            "CurrencyName", "MoneyType", "ywType", "putong", "jiaji"};
    QStringList values;
    for (const QString &n : names) {
        const auto v = dm->RMReport1->value(n);
        values << n + u'=' + (v ? v->toText() + u'/' + QString::number(int(v->type())) : QStringLiteral("<unset>"));
    }
    return values;
}

// ---------------------------------------------------------------------------------------------

void TestDraft::openingState_data()
{
    // An empty value writes no type.ini and expects the built-in list.
    QTest::addColumn<QByteArray>("typeFile"); // empty: none
    QTest::addColumn<bool>("printBank");      // set.ini hpCheckHKRYH before opening
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("built-in types") << QByteArray() << true
                                    << QStringList{"电汇", "信汇", "汇票", "本票"} << "电汇";
    // Blank lines and CR LF are dropped, so the file gives exactly two items; with the file
    // nothing is preselected, while the built-in list opens on 电汇.
    QTest::newRow("type.ini") << QByteArray("汇兑\r\n票汇\r\n\r\n") << false << QStringList{"汇兑", "票汇"} << "";
}

void TestDraft::openingState()
{
    QFETCH(QByteArray, typeFile);
    QFETCH(bool, printBank);
    QFETCH(QStringList, types);
    QFETCH(QString, chosen);
    // type.ini is written before the window opens, since the list is read when the window is
    // built.
    if (!typeFile.isEmpty()) {
        QFile f(AppPath + QStringLiteral("type.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(typeFile);
    }
    // The option is stored before opening, and the checkbox must come up matching it.
    IniWriteBool(SetIniFile(), AppSection, QStringLiteral("hpCheckHKRYH"), printBank);

    auto *w = openDraft();
    QCOMPARE(w->windowTitle(), QStringLiteral("汇票[填开]"));
    // The remitter is the logged-in company and cannot be edited.
    QCOMPARE(w->hkrEdit->text(), Company);
    QVERIFY(!w->hkrEdit->isEnabled());
    QCOMPARE(w->HCSEdit->text(), QStringLiteral("广东"));
    QCOMPARE(w->HCSXEdit->text(), QStringLiteral("深圳"));
    // With the single own account set up by the kit, bank and account come preselected;
    // severalOwnBanks shows that two leave the choice open.
    QCOMPARE(w->hkrbankEdit->currentText(), OwnBank);
    QCOMPARE(w->hkrzhEdit->currentText(), OwnAccount);
    QVERIFY(w->BZComboBox->isEnabled());
    QCOMPARE(w->BZComboBox->currentText(), QStringLiteral("人民币"));
    QCOMPARE(w->CheckHKRYH->isChecked(), printBank);
    QStringList items;
    for (int i = 0; i < w->ywType_CB->count(); ++i)
        items << w->ywType_CB->itemText(i);
    QCOMPARE(items, types);
    QCOMPARE(w->ywType_CB->currentText(), chosen);
    // Urgency starts at index 0, the 普通 choice, and can be changed for the first business type.
    QCOMPARE(w->checkjj->itemIndex(), 0);
    QVERIFY(w->checkjj->isEnabled());
    // Opening runs no 新增: no purposes offered yet, but 保存 is on.
    QCOMPARE(w->useing->count(), 0);
    QVERIFY(w->TBSave->isEnabled());
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->skrEdit));

    // The option is written at once on every click.
    w->CheckHKRYH->click();
    // hpCheckHKRYH was stored as printBank before opening, so reading !printBank proves the click
    // itself wrote it.
    QCOMPARE(IniReadBool(SetIniFile(), AppSection, QStringLiteral("hpCheckHKRYH"), printBank), !printBank);
}

void TestDraft::urgencyFollowsTheBusinessType()
{
    auto *w = openDraft();
    // Urgency is set first, then the type switches to index 1; the type change disables the
    // urgency without clearing it.
    w->checkjj->setItemIndex(1);
    w->ywType_CB->setCurrentIndex(1); // 信汇
    QVERIFY(!w->checkjj->isEnabled());
    QCOMPARE(w->checkjj->itemIndex(), 1); // the choice stays, and is stored and printed
    QVERIFY(w->printRecord().urgent);
    // Typing 电汇 as text enables it again, so the rule follows the type's text, not only the list
    // index.
    w->ywType_CB->setEditText(QStringLiteral("电汇"));
    QVERIFY(w->checkjj->isEnabled());
}

void TestDraft::severalOwnBanks()
{
    // A second own bank for the same TaxNo goes into both the bank table and the in-memory
    // BankAccountList.
    dm->ConnData->execute(QStringLiteral("insert into bank(TaxNo,Bank,Account,BankCode) values(:a,'招商银行','755123','003')"),
                          {{QStringLiteral("a"), TaxNo}});
    BankAccountList.add(QStringLiteral("招商银行"), QStringLiteral("755123"));
    auto *w = openDraft();
    // With two banks none is preselected, and the account list stays empty until a bank is chosen.
    QCOMPARE(w->hkrbankEdit->count(), 2);
    QCOMPARE(w->hkrbankEdit->currentIndex(), -1);
    QCOMPARE(w->hkrzhEdit->count(), 0);
    w->hkrbankEdit->setCurrentIndex(w->hkrbankEdit->findText(QStringLiteral("招商银行")));
    // Choosing a bank fills its account.
    QCOMPARE(w->hkrzhEdit->currentText(), QStringLiteral("755123"));
    // 新增 takes the choice back when there is one to make.
    w->TBAddClick();
    QCOMPARE(w->hkrbankEdit->currentIndex(), -1);
    QCOMPARE(w->hkrzhEdit->count(), 0);
}

void TestDraft::checksInOrder_data()
{
    // breakIt holds one or more keys separated by spaces; each key empties or overfills one field
    // of a complete entry.
    QTest::addColumn<QString>("breakIt");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no payee") << "payee" << SCnHPMsgSkrCheck << "skrEdit";
    QTest::newRow("blank payee account") << "payeeAccount" << SCnHPMsgSkrCheck << "skrEdit";
    // With two fields broken only the earlier check speaks: the payee checks come before the own
    // bank, then the amount, then the business type.
    QTest::newRow("no payee bank, no amount") << "payeeBank amount" << SCnHPMsgSkrCheck << "skrEdit";
    QTest::newRow("no own bank, no amount") << "ownBank amount" << SCnHPMsgCprCheck << "hkrbankEdit";
    QTest::newRow("no amount, no type") << "amount type" << SCnMsgJECheck << "MoneyEdit";
    // A lone point is refused as no amount.
    QTest::newRow("a lone point") << "point" << SCnMsgJECheck << "MoneyEdit";
    QTest::newRow("no business type") << "type" << SCnHPMsgywTypeCheck << "ywType_CB";
    // 51 characters against a limit of 50; the province row below uses 21 against 20.
    QTest::newRow("payee bank too long") << "longBank" << QStringLiteral("“汇入行名称”最多只能有50个字符！")
                                         << "skrbankEdit";
    QTest::newRow("province too long") << "longProvince" << QStringLiteral("“汇出地点(省)”最多只能有20个字符！")
                                       << "HCSEdit";
}

void TestDraft::checksInOrder()
{
    QFETCH(QString, breakIt);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    auto *w = openDraft();
    fillByHand(w);
    const QStringList broken = breakIt.split(u' ');
    if (broken.contains(QStringLiteral("payee")))
        w->skrEdit->clear();
    if (broken.contains(QStringLiteral("payeeAccount")))
        w->skrzhEdit->setText(QStringLiteral("  "));
    if (broken.contains(QStringLiteral("payeeBank")))
        w->skrbankEdit->setEditText(QString());
    if (broken.contains(QStringLiteral("ownBank")))
        w->hkrbankEdit->setCurrentIndex(-1);
    if (broken.contains(QStringLiteral("amount")))
        w->MoneyEdit->clear();
    if (broken.contains(QStringLiteral("point")))
        typeAmount(w, QStringLiteral("."));
    if (broken.contains(QStringLiteral("type")))
        w->ywType_CB->setEditText(QString());
    if (broken.contains(QStringLiteral("longBank")))
        w->skrbankEdit->setEditText(QString(51, u'银'));
    if (broken.contains(QStringLiteral("longProvince")))
        w->HCSEdit->setText(QString(21, u'省'));

    // A failed check shows one information message, focuses the offending field, leaves the window
    // unvalidated and stores nothing.
    w->TBSave->trigger();
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{message, MsgInformation}}));
    QCOMPARE(w->focusWidget()->objectName(), focus);
    QVERIFY(!w->isValidated());
    QCOMPARE(draftRows(), 0);
    // Printing stops at the same rule, before any question.
    env->messages->shown.clear();
    w->TBPrint->trigger();
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{message, MsgInformation}}));
    QVERIFY(env->messages->asked.isEmpty());
    QCOMPARE(prints->printed, 0);
}

void TestDraft::savedRowAndWriteBack()
{
    // One bank and one account in the book, so a different account typed later counts as new.
    addCustomer(QStringLiteral("C01"), Customer, QStringLiteral("招商银行"), QStringLiteral("111"));
    auto *w = openDraft();
    w->TBAddClick();
    enterPayee(w, QStringLiteral("C01"));
    QCOMPARE(w->skrEdit->text(), Customer);
    QCOMPARE(w->skrbankEdit->currentText(), QStringLiteral("招商银行"));
    QCOMPARE(w->skrzhEdit->text(), QStringLiteral("111"));
    QCOMPARE(w->HRSEdit->text(), QStringLiteral("浙江"));
    // After the book fills the payee, focus jumps straight to the amount.
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->MoneyEdit));
    // Minus and letter are refused and the third decimal is dropped: "-98a765.437" ends as
    // "98765.43".
    QTest::keyClicks(w->MoneyEdit, QStringLiteral("-98a765.437"));
    QCOMPARE(w->MoneyEdit->text(), QStringLiteral("98765.43")); // no sign, no letter, two decimals
    // Each pasted value breaks a rule (sign, comma, three decimals, thirteen digits) and is
    // refused whole, leaving the earlier amount in place.
    for (const char *pasted : {"-5", "1,000", "1.234", "1234567890123"}) {
        w->MoneyEdit->selectAll();
        w->MoneyEdit->insert(QString::fromLatin1(pasted)); // pasted text follows the typing rules
        QCOMPARE(w->MoneyEdit->text(), QStringLiteral("98765.43"));
    }
    // Return in the amount field moves on to Memo1.
    QTest::keyClick(w->MoneyEdit, Qt::Key_Return);
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->Memo1));
    // 999 differs from the stored 111, so the save appends it to the customer.
    w->skrzhEdit->setText(QStringLiteral("999")); // a new account for the customer
    w->HRSEdit->setText(QStringLiteral("浙江省"));
    w->HCSEdit->setText(QStringLiteral("广东省 ")); // the company keeps it as typed, the row trimmed
    w->HCSXEdit->setText(QStringLiteral("广州"));
    w->checkjj->setItemIndex(1);
    w->BZComboBox->setCurrentText(QStringLiteral("美元"));
    // A trailing space in the purpose is stored as typed, unlike the province, which the row
    // trims.
    w->useing->setEditText(QStringLiteral("货款 "));
    w->Memo1->setPlainText(QStringLiteral("附言"));
    w->PassEdit->setText(QStringLiteral("123456"));
    w->Datecheck->setDate(Today.addDays(-15));

    // A good save reports success, marks the window saved and disables 保存 until the next 新增.
    w->TBSave->trigger();
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{SCnMsgSaveSucess, MsgInformation}}));
    QVERIFY(w->isSaved());
    QVERIFY(!w->TBSave->isEnabled());
    const auto rows = dm->ConnData->select(QStringLiteral(
        "select TaxNo,Remitter,RemitterAccount,RemitterBank,RemitterProvince,RemitterCity,Payee,PayeeAccount,PayeeBank,"
        "PayeeProvince,PayeeCity,MoneyT,MakeDate,Use,Notes,Urgent,CurrencyStyle,MoneyType,YWType,PrintBank,TemplateCode "
        "from bank_hp"));
    QCOMPARE(rows.size(), 1);
    // Values follow the select's column order: MoneyT holds the integer units of 98765.43,
    // MakeDate is the chosen day at midnight, CurrencyStyle is the MoneyList value for 美元, and
    // YWType is the 电汇 the window opened on.
    const QVariantList expected{TaxNo, Company, OwnAccount, OwnBank, QStringLiteral("广东省"), QStringLiteral("广州"),
                                Customer, QStringLiteral("999"), QStringLiteral("招商银行"), QStringLiteral("浙江省"),
                                QStringLiteral("杭州"), Money::parse(u"98765.43")->units(),
                                QDateTime(Today.addDays(-15), QTime(0, 0)), QStringLiteral("货款 "),
                                QStringLiteral("附言"), 1, MoneyList.value(QStringLiteral("美元")), QStringLiteral("美元"),
                                QStringLiteral("电汇"), 1, DraftTemplate};
    // Each read value is converted to the expected type first, a date-time as such and any
    // non-string as a 64-bit integer; a value or string match is then accepted, so driver
    // differences between integer and text columns do not fail the test.
    for (int i = 0; i < expected.size(); ++i) {
        QVariant got = rows.first().value(i);
        if (expected[i].typeId() == QMetaType::QDateTime)
            got = got.toDateTime();
        else if (expected[i].typeId() != QMetaType::QString)
            got = got.toLongLong();
        QVERIFY2(got == expected[i] || got.toString() == expected[i].toString(),
                 qPrintable(QStringLiteral("column %1: %2").arg(i).arg(got.toString())));
    }
    // The customer gains the account, its banks joined with CR LF; its place follows the payee's.
    const auto customer = dm->ConnData->select(QStringLiteral("select Bank, Account, Province, City from Customer"));
    QCOMPARE(customer.size(), 1);
    // The bank already on file is appended once more, so banks stay paired line for line with the
    // accounts 111 and 999; the edited payee province replaces 浙江, and the city stays 杭州 as filled
    // from the book.
    QCOMPARE(customer.first(), (QVariantList{QStringLiteral("招商银行\r\n招商银行"), QStringLiteral("111\n999"),
                                             QStringLiteral("浙江省"), QStringLiteral("杭州")}));
    // The company's remitting place, and the next window starts from it.
    QCOMPARE(dm->ConnData->select(QStringLiteral("select Province, City from Company where TaxNo=:a"),
                                  {{QStringLiteral("a"), TaxNo}}).first(),
             (QVariantList{QStringLiteral("广东省 "), QStringLiteral("广州")}));
    // The global keeps the untrimmed text, and a window opened next starts from it.
    QCOMPARE(CurrentProvince, QStringLiteral("广东省 "));
    auto *next = openDraft();
    QCOMPARE(next->HCSEdit->text(), QStringLiteral("广东省 "));
    QCOMPARE(next->HCSXEdit->text(), QStringLiteral("广州"));

    // 新增 offers the purpose used before and empties the entry; the remitter stays.
    w->TBAddClick();
    // The list now offers the one purpose saved so far, trailing space included.
    QCOMPARE(w->useing->count(), 1);
    QCOMPARE(w->useing->itemText(0), QStringLiteral("货款 "));
    QVERIFY(w->skrEdit->text().isEmpty() && w->MoneyEdit->text().isEmpty() && w->PassEdit->text().isEmpty());
    QVERIFY(w->HRSEdit->text().isEmpty() && w->skrbankEdit->currentText().isEmpty());
    QCOMPARE(w->hkrbankEdit->currentText(), OwnBank);
    QVERIFY(w->TBSave->isEnabled());
    QVERIFY(!w->isSaved());
}

void TestDraft::typedPayeeBecomesACustomer()
{
    auto *w = openDraft();
    // Answers yes to the not-found question raised by Return on an unknown name.
    env->messages->answers = {true}; // it is that company
    enterPayee(w, QStringLiteral("某某供应商有限公司"));
    QCOMPARE(env->messages->asked, QStringList{SCnMsgNotFound});
    // The payee stays unfound and focus moves to the payee bank to go on typing details.
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->skrbankEdit));
    QVERIFY(!w->payee()->isFound());
    w->skrbankEdit->setEditText(QStringLiteral("交通银行深圳分行"));
    // Enter walks on from the fields without an Enter of their own.
    QTest::keyClick(w->skrbankEdit, Qt::Key_Return);
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->skrzhEdit));
    QTest::keyClick(w->skrzhEdit, Qt::Key_Return);
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->HRSEdit));
    w->skrzhEdit->setText(QStringLiteral("443066"));
    w->HRSEdit->setText(QStringLiteral("江苏"));
    w->HRSXEdit->setText(QStringLiteral("南京"));
    // Zero passes the save checks and is stored as 0 units.
    typeAmount(w, QStringLiteral("0")); // the value is not checked
    {
        // Saving an unfound payee opens TInputQYBMFrm once for a code; giveCode supplies S01, and
        // the customer is stored under it with the typed bank, account and place.
        ModalAnswers<TInputQYBMFrm> prompt({[](TInputQYBMFrm *d) { giveCode(d, QStringLiteral("S01")); }});
        w->TBSave->trigger();
        QCOMPARE(prompt.shown, 1);
    }
    QCOMPARE(dm->ConnData->select(QStringLiteral("select MoneyT from bank_hp")).first().value(0).toLongLong(), 0);
    QCOMPARE(dm->ConnData->select(QStringLiteral("select CompanyCode, CompanyName, Bank, Account, Province, City from Customer")),
             (QList<QVariantList>{{QStringLiteral("S01"), QStringLiteral("某某供应商有限公司"),
                                   QStringLiteral("交通银行深圳分行"), QStringLiteral("443066"), QStringLiteral("江苏"),
                                   QStringLiteral("南京")}}));
}

void TestDraft::saveIsAllOrNothing()
{
    // C01 is seeded so the account change to 999 below makes the save update Customer.
    addCustomer(QStringLiteral("C01"), Customer, QStringLiteral("招商银行"), QStringLiteral("111"));
    auto *w = openDraft();
    enterPayee(w, QStringLiteral("C01"));
    w->skrzhEdit->setText(QStringLiteral("999"));
    typeAmount(w, QStringLiteral("50"));
    w->HCSEdit->setText(QStringLiteral("湖南"));

    // Sixteen days ahead is one past the 15-day window: an error is shown and the date goes back
    // to Today.
    w->Datecheck->setDate(Today.addDays(16));
    w->TBSave->trigger();
    QCOMPARE(env->messages->shown,
             (QList<QPair<QString, int>>{{QStringLiteral("只能保存当前日期前后15天内的汇票！"), MsgError}}));
    QCOMPARE(w->Datecheck->date(), Today);

    // The trigger aborts any update of Customer, so the save fails at the payee's write-back after
    // the draft row and the company place were already under way.
    dm->ConnData->execute(QStringLiteral(
        "create trigger refuse before update on Customer begin select raise(abort, 'book locked'); end"));
    w->TBSave->trigger();
    // The error text starts with SCnMsgSaveError and CR LF, followed by the database's reason.
    QVERIFY(env->messages->shown.last().first.startsWith(SCnMsgSaveError + QStringLiteral("\r\n")));
    QCOMPARE(env->messages->shown.last().second, int(MsgError));
    // No draft row, no saved state, and the remitting place unchanged in the global, the Company
    // row and the in-memory CompanyTable, which must still agree.
    QCOMPARE(draftRows(), 0);
    QVERIFY(!w->isSaved());
    QCOMPARE(CurrentProvince, QStringLiteral("广东"));
    QCOMPARE(dm->ConnData->select(QStringLiteral("select Province from Company where TaxNo=:a"),
                                  {{QStringLiteral("a"), TaxNo}}).first().value(0).toString(),
             dm->CompanyTable->text(QStringLiteral("Province")));
    QVERIFY(dm->CompanyTable->text(QStringLiteral("Province")) != QStringLiteral("湖南"));

    // With the trigger gone, the same unchanged window saves, and 湖南 reaches every copy of the
    // place.
    dm->ConnData->execute(QStringLiteral("drop trigger refuse"));
    w->TBSave->trigger();
    QCOMPARE(draftRows(), 1);
    QCOMPARE(CurrentProvince, QStringLiteral("湖南"));
    QCOMPARE(dm->CompanyTable->text(QStringLiteral("Province")), QStringLiteral("湖南"));
}

void TestDraft::companyGoneFailsTheSave()
{
    // The data module as the log-in leaves it, with a second company after the logged-in one.
    DbConnection &c = *dm->ConnData;
    c.execute(QStringLiteral("insert into Company(TaxNo, CompanyName) values('990000000000000', '另一家公司')"));
    c.execute(QStringLiteral("insert into bank(TaxNo, Bank, Account, BankCode) values('990000000000000', '另一家银行', '9', '001')"));
    // CompanyTable is reopened and positioned on the logged-in company, the state the later bank
    // check depends on.
    dm->CompanyTable->open();
    QVERIFY(dm->CompanyTable->locate(QStringLiteral("TaxNo"), {TaxNo}));
    addCustomer(QStringLiteral("C01"), Customer, QStringLiteral("招商银行"), QStringLiteral("111"));
    // Snapshot of the customer book before the save, to prove the failed save changed none of it.
    const auto book = c.select(QStringLiteral("select * from Customer"));

    auto *w = openDraft();
    // typeText here, not setText, so the fields receive typed input before the company row is
    // deleted.
    typeText(w->skrEdit, QStringLiteral("C01"));
    QTest::keyClick(w->skrEdit, Qt::Key_Return);
    QCOMPARE(w->skrEdit->text(), Customer);
    typeText(w->MoneyEdit, QStringLiteral("50"));
    typeText(w->HCSEdit, QStringLiteral("湖南"));
    // The company row disappears after entry but before the save, which is then started by a mouse
    // click on the toolbar button.
    c.execute(QStringLiteral("delete from Company where TaxNo=:a"), {{QStringLiteral("a"), TaxNo}});
    QTest::mouseClick(w->findChild<QToolBar *>()->widgetForAction(w->TBSave), Qt::LeftButton);

    // Nothing stored, and the user is told why.
    QCOMPARE(env->messages->shown.last(),
             qMakePair(SCnMsgSaveError + QStringLiteral("\r\n") + fillMessage(SCnMsgCompanyGone, {Company, TaxNo}),
                       int(MsgError)));
    QCOMPARE(draftRows(), 0);
    QCOMPARE(c.select(QStringLiteral("select * from Customer")), book);
    QVERIFY(!w->isSaved());
    QCOMPARE(CurrentProvince, QStringLiteral("广东"));

    // The next cash slip still offers the company's own bank, and only it.
    auto *slip = new TBankXJCKInputFrm();
    windows << slip;
    slip->show();
    // Exactly one bank, the logged-in company's; the other company's bank is not offered.
    QCOMPARE(slip->ckrbankEdit->count(), 1);
    QCOMPARE(slip->ckrbankEdit->itemText(0), OwnBank);
}

void TestDraft::printQuestion_data()
{
    QTest::addColumn<QByteArray>("typeFile");
    // A type found in the list is selected, otherwise it is typed as text.
    QTest::addColumn<QString>("type");    // chosen from the list, or typed when not in it
    QTest::addColumn<int>("urgency");
    QTest::addColumn<QString>("asked");
    QTest::newRow("普通电汇") << QByteArray() << "电汇" << 0 << "要打印的是普通电汇汇票吗？";
    QTest::newRow("加急电汇") << QByteArray() << "电汇" << 1 << "要打印的是加急电汇汇票吗？";
    QTest::newRow("信汇, 加急 kept") << QByteArray() << "信汇" << 1 << "要打印的是信汇汇票吗？";
    // The urgency word is added only for the first type in the list: 汇兑 heads type.ini and gets
    // 加急, while 信汇 and a typed 托收 get none.
    QTest::newRow("type.ini first") << QByteArray("汇兑\n票汇\n") << "汇兑" << 1 << "要打印的是加急汇兑汇票吗？";
    QTest::newRow("typed type") << QByteArray() << "托收" << 0 << "要打印的是托收汇票吗？";
}

void TestDraft::printQuestion()
{
    QFETCH(QByteArray, typeFile);
    QFETCH(QString, type);
    QFETCH(int, urgency);
    QFETCH(QString, asked);
    if (!typeFile.isEmpty()) {
        QFile f(AppPath + QStringLiteral("type.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(typeFile);
    }
    auto *w = openDraft();
    fillByHand(w);
    w->checkjj->setItemIndex(urgency);
    // findText returns -1 for a type not in the list, which then goes in as edit text.
    if (const int i = w->ywType_CB->findText(type); i >= 0)
        w->ywType_CB->setCurrentIndex(i);
    else
        w->ywType_CB->setEditText(type);
    // No prints nothing and saves nothing.
    env->messages->answers = {false};
    w->TBPrint->trigger();
    QCOMPARE(env->messages->asked, QStringList{asked});
    QCOMPARE(prints->printed, 0);
    QCOMPARE(draftRows(), 0);
}

void TestDraft::printReachesThePages_data()
{
    QTest::addColumn<bool>("printBank");
    QTest::addColumn<bool>("urgent");
    QTest::newRow("own bank printed, 普通") << true << false;
    QTest::newRow("own bank left out, 加急 信汇") << false << true;
}

void TestDraft::printReachesThePages()
{
    QFETCH(bool, printBank);
    QFETCH(bool, urgent);
    auto *w = openDraft();
    fillByHand(w);
    w->PassEdit->setText(QStringLiteral("8866"));
    // Set after fillByHand so each row decides whether the own bank and account reach the page.
    w->CheckHKRYH->setChecked(printBank);
    if (urgent) {
        w->checkjj->setItemIndex(1);
        w->ywType_CB->setCurrentIndex(1);
    }
    // Yes to the business type, then yes to saving first; the unfound payee also prompts for a
    // code.
    env->messages->answers = {true, true}; // this type; save first
    {
        ModalAnswers<TInputQYBMFrm> prompt({[](TInputQYBMFrm *d) { giveCode(d, QStringLiteral("S01")); }});
        ModalAnswers<TprintFrm> dialog({printIt});
        w->TBPrint->trigger();
        QCOMPARE(dialog.shown, 1);
    }
    // The second question asked is the one about saving.
    QCOMPARE(env->messages->asked.value(1), QStringLiteral("确定保存该汇票吗？"));
    QCOMPARE(draftRows(), 1);
    QCOMPARE(prints->printed, 1);
    ReportEngine &e = *dm->RMReport1;
    // The amount reaches the report as typed, 1234.5, not padded to two decimals.
    QCOMPARE(textOf(e, "Money"), QStringLiteral("1234.5"));
    QCOMPARE(textOf(e, "zhifuPass"), QStringLiteral("8866"));
    // putong and jiaji are ticked as a pair, one set and the other empty, following the urgency.
    QCOMPARE(textOf(e, "putong"), urgent ? QString() : QStringLiteral("√"));
    QCOMPARE(textOf(e, "jiaji"), urgent ? QStringLiteral("√") : QString());
    QCOMPARE(textOf(e, "CurrencySymbol"), QStringLiteral("￥"));
    QCOMPARE(textOf(e, "ywType"), urgent ? QStringLiteral("信汇") : QStringLiteral("电汇"));

    // Every filled value must appear on the prepared pages; the own bank and account appear only
    // when CheckHKRYH is on.
    const QStringList texts = preparedTexts(prints->pages);
    for (const QString &t : {Company, QStringLiteral("某某供应商有限公司"), QStringLiteral("443066"),
                             QStringLiteral("交通银行深圳分行"), QStringLiteral("江苏"), QStringLiteral("南京"),
                             QStringLiteral("广东"), QStringLiteral("8866"), QStringLiteral("货款"),
                             QStringLiteral("三月份货款"), QStringLiteral("人民币"), QStringLiteral("√")})
        QVERIFY2(texts.contains(t), qPrintable(t + QStringLiteral(" in ") + texts.join(u'|')));
    QCOMPARE(texts.contains(OwnAccount), printBank);
    QCOMPARE(texts.contains(OwnBank), printBank);

    // A saved draft prints again with the business-type question only.
    env->messages->asked.clear();
    env->messages->answers = {true};
    {
        ModalAnswers<TprintFrm> dialog({printIt});
        w->TBPrint->trigger();
        QCOMPARE(dialog.shown, 1);
    }
    QCOMPARE(env->messages->asked.size(), 1);
    QCOMPARE(draftRows(), 1);
}

void TestDraft::templateViewRules_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QSizeF>("sizeMm"); // empty: the view is missing
    QTest::addColumn<bool>("multiCurrency");
    QTest::addColumn<QString>("message"); // empty: it prints
    // Sizes are kept in millimetres, so 29 and 3 report units are converted before use.
    const double w29 = ReportUnits::toMm(29), h3 = ReportUnits::toMm(3);
    QTest::newRow("hkr missing") << "hkr" << QSizeF() << true << SCnHPMsgHkrMemoNotExist;
    QTest::newRow("hkr 29 wide") << "hkr" << QSizeF(w29, 10) << true << SCnHPMsgHkrMemoSmall;
    QTest::newRow("hkr 3 high") << "hkr" << QSizeF(40, h3) << true << SCnHPMsgHkrMemoSmall;
    QTest::newRow("money view missing") << "MoneyMemo1" << QSizeF() << true << SCnMsgMBJEMemoNotExist;
    // The money view is only required while SelectedMulCurrency is on.
    QTest::newRow("money view unneeded") << "MoneyMemo1" << QSizeF() << false << QString();
    // With CheckHKRYH off, as the test sets it, removing HKRZHMemo still lets the print go ahead.
    QTest::newRow("no HKRZHMemo") << "HKRZHMemo" << QSizeF() << true << QString();
}

void TestDraft::templateViewRules()
{
    QFETCH(QString, view);
    QFETCH(QSizeF, sizeMm);
    QFETCH(bool, multiCurrency);
    QFETCH(QString, message);
    // A default QSizeF is empty, which here means remove the view.
    changeTemplateView(view, sizeMm.isEmpty() ? std::nullopt : std::optional<QSizeF>(sizeMm));
    SelectedMulCurrency = multiCurrency;
    auto *w = openDraft();
    fillByHand(w);
    w->CheckHKRYH->setChecked(false);
    // Yes to the type, no to saving, so a print goes ahead without storing a row.
    env->messages->answers = {true, false}; // this type; do not save
    ModalAnswers<TprintFrm> dialog({printIt});
    w->TBPrint->trigger();
    // An empty message means the dialog opens once with no message; otherwise the message shows
    // and nothing is printed.
    if (message.isEmpty()) {
        QCOMPARE(dialog.shown, 1);
        QVERIFY(env->messages->shown.isEmpty());
    } else {
        QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{message, MsgInformation}}));
        QCOMPARE(dialog.shown, 0);
        QCOMPARE(prints->printed, 0);
    }
}

void TestDraft::reprintEqualsTheEntryPrint()
{
    auto *w = openDraft();
    fillByHand(w);
    // Urgent and three days back, so the reprint must carry both from the stored row.
    w->checkjj->setItemIndex(1);
    w->Datecheck->setDate(Today.addDays(-3));
    env->messages->answers = {true, true};
    {
        ModalAnswers<TInputQYBMFrm> prompt({[](TInputQYBMFrm *d) { giveCode(d, QStringLiteral("S01")); }});
        ModalAnswers<TprintFrm> dialog({printIt});
        w->TBPrint->trigger();
        QCOMPARE(dialog.shown, 1);
    }
    // Snapshots of the entry print, taken before the entry window is deleted.
    const QStringList entryVariables = variables();
    const QStringList entryTexts = preparedTexts(prints->pages, true);
    // The registered QPointer turns null here, so cleanup skips this window.
    delete w;

    auto *q = new TBankHPQueryFrm();
    windows << q;
    q->resize(1000, 420);
    q->show();
    QCOMPARE(q->windowTitle(), QStringLiteral("汇票(结算业务)查询"));
    // An empty And group keeps every row, and the run must succeed.
    QVERIFY(runUserAction([&] { q->runQuery(FilterNode::group(FilterGroupOp::And), Today); }));
    QCOMPARE(q->model()->rowCount(), 1);
    // The reprint works on the selected row, so the single row is selected first.
    q->Grid->selectionModel()->select(q->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    {
        ModalAnswers<TprintFrm> dialog({printIt});
        q->TBPrint->trigger();
        QCOMPARE(dialog.shown, 1);
    }
    // Two prints in all, the entry's and the query's, with identical variables and page texts.
    QCOMPARE(prints->printed, 2);
    QCOMPARE(variables(), entryVariables);
    QCOMPARE(preparedTexts(prints->pages, true), entryTexts);
}

void TestDraft::storedDraftPrintsAgain()
{
    // A row stored without an entry window: urgent, PrintBank 0, no password, 1234.50 in units.
    dm->ConnData->execute(
        QStringLiteral("insert into bank_hp(TaxNo,Remitter,Payee,MoneyT,MakeDate,Urgent,PrintBank,CurrencyStyle,MoneyType,"
                       "YWType,TemplateCode,RemitterBank,RemitterAccount) values(:a,:b,'乙',:c,'2024-03-10 00:00:00',1,0,"
                       "'￥','人民币','信汇','003',:d,:e)"),
        {{QStringLiteral("a"), TaxNo}, {QStringLiteral("b"), Company},
         {QStringLiteral("c"), Money::parse(u"1234.50")->units()}, {QStringLiteral("d"), OwnBank},
         {QStringLiteral("e"), OwnAccount}});
    auto *q = new TBankHPQueryFrm();
    windows << q;
    q->show();
    QVERIFY(runUserAction([&] { q->runQuery(FilterNode::group(FilterGroupOp::And), Today); }));
    q->Grid->selectionModel()->select(q->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ModalAnswers<TprintFrm> dialog({printIt});
    q->TBPrint->trigger();
    QCOMPARE(dialog.shown, 1);
    ReportEngine &e = *dm->RMReport1;
    // 1234.50 prints as 1234.5, matching what the entry print gives for the same amount.
    QCOMPARE(textOf(e, "Money"), QStringLiteral("1234.5"));
    QCOMPARE(textOf(e, "zhifuPass"), QString());
    QCOMPARE(textOf(e, "jiaji"), QStringLiteral("√"));
    QCOMPARE(textOf(e, "putong"), QString());
    const QStringList texts = preparedTexts(prints->pages);
    // PrintBank 0 in the row keeps the own account off the page even though the row holds it.
    QVERIFY(!texts.contains(OwnAccount)); // stored without the own bank
    QVERIFY(texts.contains(Company));
}

void TestDraft::newUserPrintsToThePdfQueue()
{
    const QString queue = qEnvironmentVariable("TALLYFERN_TEST_PRINTER");
    // The variable names the print queue; without it the test is skipped.
    if (queue.isEmpty())
        QSKIP("TALLYFERN_TEST_PRINTER is not set (scripts/start-cups.sh sets up the PDF queue)");
    // Capturing is replaced by the real print services, and prints is cleared since the capture no
    // longer exists.
    setPrintServices(std::make_unique<PrintServices>()); // the real spooler
    prints = nullptr;
    addCustomer(QStringLiteral("C01"), Customer, QStringLiteral("招商银行"), QStringLiteral("755900001"));
    auto *w = openDraft();
    enterPayee(w, QStringLiteral("C01"));
    typeAmount(w, QStringLiteral("1234.56"));
    env->messages->answers = {true, true};
    {
        // The dialog picks the named queue and clicks JvBitBtn1 to send the job.
        ModalAnswers<TprintFrm> dialog({[queue](TprintFrm *d) {
            d->PrinterNameBox->setCurrentText(queue);
            d->JvBitBtn1->click();
        }});
        w->TBPrint->trigger();
        QCOMPARE(dialog.shown, 1);
    }
    // No error message of any kind during the print.
    for (const auto &m : env->messages->shown)
        QVERIFY2(m.second != MsgError, qPrintable(m.first));
    QCOMPARE(draftRows(), 1);
    // The job id from the report engine is used to read the spooled document back and look for
    // both the payee account and the own account in it.
    const QString job = dm->RMReport1->lastJobId();
    QVERIFY2(!job.isEmpty(), "the queue took no job");
    const QString printed = spooledText(job);
    QVERIFY2(!printed.isEmpty(), "the document the queue took cannot be read");
    QVERIFY2(printed.contains(QStringLiteral("755900001")) && printed.contains(OwnAccount), qPrintable(printed));
}

void TestDraft::screenshot()
{
    // Two banks and two accounts in the book's joined form, so the window offers a choice.
    addCustomer(QStringLiteral("C07"), Customer, QStringLiteral("招商银行深圳分行\r\n建设银行"),
                QStringLiteral("755900001\n4420001"));
    auto *w = openDraft();
    w->TBAddClick();
    enterPayee(w, QStringLiteral("C07"));
    typeAmount(w, QStringLiteral("1234.56"));
    w->useing->setEditText(QStringLiteral("货款"));
    w->Memo1->setPlainText(QStringLiteral("三月份货款"));
    w->toolBar->setFocus();
    const QString out = qEnvironmentVariable("TALLYFERN_SCREENSHOT_DIR");
    // The skip comes only after the window is filled, so filling runs even when no picture is
    // kept.
    if (out.isEmpty())
        QSKIP("set TALLYFERN_SCREENSHOT_DIR to keep a picture of the window");
    QVERIFY(w->grab().save(out + QStringLiteral("/draft-entry.png")));
}

// QTEST_MAIN supplies main, which creates the application object and runs every private slot in
// turn.
QTEST_MAIN(TestDraft)
#include "tst_draft.moc"
