// The cash deposit slip: its entry window (the own banks and accounts, what 新增 keeps, the checks
// in order, the amount edit, the stored row, the all-or-nothing save, the print with its name
// view and money view) and its query window's reprint, which must equal the entry print. Prints
// go to a capturing printer, one to the PDF queue.
#include "bills/entry/BankXJCKInputUnit.h"
#include "bills/print/PrintUnit.h"
#include "bills/query/BankXJCKQueryUnit.h"
#include "bills/query/QueryModel.h"
#include "data/DataMUnit.h"
#include "data/MessageTable.h"
#include "data/UserAction.h"
#include "libs/report/ReportEngine.h"
#include "libs/report/ReportUnits.h"
#include "tests/support/BillTestKit.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolBar>
#include <QtTest>

using namespace BillTestKit;

namespace {

// Every date in these tests is taken relative to Today, which startBills uses as the current date;
// the date window is 15 days either side of it.
const QDate Today(2024, 3, 15);
// init makes this name CurrentUser, and a new slip fills the person paying in with it.
const QString User = QStringLiteral("李出纳");
// The window title and CurrentReportName both start from this template name.
const QString Template = QStringLiteral("现金存款单");

using Messages = QList<QPair<QString, int>>;

} // namespace

class TestCashSlip : public BillTestCase
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensWithTheOwnBankAndTheUser();
    void severalOwnBanksAreChosenAgain();
    void checksInOrder_data();
    void checksInOrder();
    void amountTakesDigitsAndOnePoint();
    void saveStoresTheRow_data();
    void saveStoresTheRow();
    void saveRefusedWholly();
    void printUnsavedAsksEachTime();
    void viewRules_data();
    void viewRules();
    void reprintEqualsTheEntryPrint_data();
    void reprintEqualsTheEntryPrint();
    void reprintNamesTheStoredCurrency();
    void newUserPrintsToThePdfQueue();
    void screenshot();

private:
    TBankXJCKInputFrm *openSlip();
    void fill(TBankXJCKInputFrm *w, const QString &fundSource, const QString &amount);
    void typeAmount(TBankXJCKInputFrm *w, const QString &amount);
    void addOwnBank(const QString &bank, const QString &account);
    void setTemplate(const QByteArray &json);
    QByteArray shippedTemplate();
    int slipRows();
    TBankXJCKQueryFrm *openQuery();

    // QPointer lets cleanup skip windows a test deleted itself, as the reprint test does: deleting
    // the null it then holds does nothing.
    QList<QPointer<QWidget>> windows;
};

void TestCashSlip::init()
{
    // The template code 004 is the same one that shippedTemplate, setTemplate and the stored rows
    // use.
    startBills(QStringLiteral("004"), Today);
    CurrentUser = User;
}

void TestCashSlip::cleanup()
{
    for (const QPointer<QWidget> &w : std::as_const(windows))
        delete w.data();
    windows.clear();
    // The windows are deleted before stopBills runs.
    stopBills();
}

TBankXJCKInputFrm *TestCashSlip::openSlip()
{
    auto *w = new TBankXJCKInputFrm();
    windows << w;
    w->resize(900, 520);
    w->show();
    w->activateWindow();
    // QVERIFY returns from the function it is written in, and openSlip returns a pointer. Wrapping
    // it in a void lambda lets it compile: a failure is recorded, but the window is still
    // returned.
    [&] { QVERIFY(QTest::qWaitForWindowActive(w)); }();
    return w;
}

TBankXJCKQueryFrm *TestCashSlip::openQuery()
{
    auto *q = new TBankXJCKQueryFrm();
    windows << q;
    q->resize(1000, 500);
    q->show();
    // runQuery receives an empty And group, which means no conditions, so every stored slip is
    // listed.
    [&] { QVERIFY(runUserAction([q] { q->runQuery(FilterNode::group(FilterGroupOp::And), Today); })); }();
    return q;
}

void TestCashSlip::typeAmount(TBankXJCKInputFrm *w, const QString &amount)
{
    // Keys are typed through keyClicks rather than setText, so every character meets the edit's
    // typing rules as a user's would.
    w->MoneyEdit->setFocus();
    QTest::keyClicks(w->MoneyEdit, amount);
}

void TestCashSlip::fill(TBankXJCKInputFrm *w, const QString &fundSource, const QString &amount)
{
    w->KXLYEdit->setEditText(fundSource);
    typeAmount(w, amount);
}

void TestCashSlip::addOwnBank(const QString &bank, const QString &account)
{
    // The row is inserted with the company's TaxNo, and BankAccountList is updated too, so a
    // window opened afterwards offers the new account.
    dm->ConnData->execute(QStringLiteral("insert into bank(TaxNo,Bank,Account,BankCode) values(:a,:b,:c,'003')"),
                          {{QStringLiteral("a"), TaxNo}, {QStringLiteral("b"), bank}, {QStringLiteral("c"), account}});
    BankAccountList.add(bank, account);
}

QByteArray TestCashSlip::shippedTemplate()
{
    // first() assumes the shipped template row for 004 exists in the test database.
    return dm->ConnData->select(QStringLiteral("select TemplateData from Basic_Report where TemplateCode='004'"))
        .first()
        .value(0)
        .toByteArray();
}

void TestCashSlip::setTemplate(const QByteArray &json)
{
    dm->ConnData->execute(QStringLiteral("update Basic_Report set TemplateData=:a where TemplateCode='004'"),
                          {{QStringLiteral("a"), json}});
}

int TestCashSlip::slipRows()
{
    // Counts every stored slip; all tests start from an empty table.
    return dm->ConnData->select(QStringLiteral("select count(*) from bank_xjck")).first().value(0).toInt();
}

// --- The entry window ------------------------------------------------------------------------

void TestCashSlip::opensWithTheOwnBankAndTheUser()
{
    auto *w = openSlip();
    QCOMPARE(w->windowTitle(), Template + QStringLiteral("[填开]"));
    // The depositor is always the company and cannot be edited.
    QCOMPARE(w->ckrEdit->text(), Company);
    QVERIFY(!w->ckrEdit->isEnabled());
    QCOMPARE(w->ckrbankEdit->currentText(), OwnBank);
    QCOMPARE(w->ckrzhEdit->currentText(), OwnAccount);
    QCOMPARE(w->JKREdit->text(), User);
    QCOMPARE(w->BZComboBox->currentText(), SCnMoneyRMB);
    // A new slip is neither checked nor saved, and its save button is enabled.
    QVERIFY(!w->isValidated() && !w->isSaved() && w->TBSave->isEnabled());

    // A saved slip: its fund source is offered after 新增, which keeps the bank, the person
    // paying in (even when changed), the date and the currency.
    fill(w, QStringLiteral("营业款"), QStringLiteral("500"));
    w->JKREdit->setText(QStringLiteral("王五"));
    w->Datecheck->setDate(Today.addDays(-2));
    w->BZComboBox->setCurrentText(QStringLiteral("港币"));
    w->TBSave->trigger();
    QCOMPARE(slipRows(), 1);
    // Once saved, the save button is disabled, so the same slip cannot be stored twice.
    QVERIFY(w->isSaved() && !w->TBSave->isEnabled());
    w->TBAdd->trigger();
    QVERIFY(!w->isValidated() && !w->isSaved() && w->TBSave->isEnabled());
    QCOMPARE(w->KXLYEdit->currentText(), QString());
    // The saved fund source is now at index 0 of the combo, while the edit text itself is cleared.
    QCOMPARE(w->KXLYEdit->findText(QStringLiteral("营业款")), 0);
    QCOMPARE(w->MoneyEdit->text(), QString());
    // With a single own bank and account, 新增 keeps them chosen.
    QCOMPARE(w->ckrzhEdit->currentText(), OwnAccount);
    QCOMPARE(w->JKREdit->text(), QStringLiteral("王五"));
    QCOMPARE(w->Datecheck->date(), Today.addDays(-2));
    QCOMPARE(w->BZComboBox->currentText(), QStringLiteral("港币"));
}

void TestCashSlip::severalOwnBanksAreChosenAgain()
{
    addOwnBank(QStringLiteral("中国银行深圳分行"), QStringLiteral("7770001"));
    addOwnBank(QStringLiteral("中国银行深圳分行"), QStringLiteral("7770002"));
    auto *w = openSlip();
    // The two accounts belong to the same bank name, so the bank combo lists two banks: the
    // shipped one and this one. With more than one, none is preselected and the account list stays
    // empty.
    QCOMPARE(w->ckrbankEdit->count(), 2);
    QCOMPARE(w->ckrbankEdit->currentIndex(), -1);
    QCOMPARE(w->ckrzhEdit->count(), 0);
    w->ckrbankEdit->setCurrentIndex(1);
    QCOMPARE(w->ckrzhEdit->count(), 2); // two accounts: none chosen for the user
    QCOMPARE(w->ckrzhEdit->currentIndex(), -1);
    w->ckrzhEdit->setCurrentIndex(1);
    // With several banks, 新增 clears the choice again, unlike the single-bank case in the previous
    // test.
    w->TBAdd->trigger();
    QCOMPARE(w->ckrbankEdit->currentIndex(), -1);
    QCOMPARE(w->ckrzhEdit->count(), 0);

    fill(w, QStringLiteral("营业款"), QStringLiteral("1"));
    w->TBSave->trigger();
    // Saving with no account chosen shows one message, moves the focus to the account combo and
    // stores nothing.
    QCOMPARE(env->messages->shown, (Messages{{SCnXJCKMsgCkrCheck, MsgInformation}}));
    QCOMPARE(w->focusWidget(), w->ckrzhEdit);
    QCOMPARE(slipRows(), 0);
}

void TestCashSlip::checksInOrder_data()
{
    QTest::addColumn<QString>("fundSource");
    QTest::addColumn<QString>("payer");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    // Checks run in the order fund source, payer, amount, amount size, then field lengths, and
    // stop at the first failure. In this row the payer and amount are empty as well, yet only the
    // fund source message is shown.
    QTest::newRow("no fund source") << "" << "" << "" << SCnXJCKMsgKXLYCheck << "KXLYEdit";
    // A fund source of blanks counts as empty, so it is trimmed before the check.
    QTest::newRow("fund source of blanks") << "  " << User << "5" << SCnXJCKMsgKXLYCheck << "KXLYEdit";
    QTest::newRow("no payer") << "营业款" << "" << "" << SCnXJCKMsgJkrCheck << "JKREdit";
    QTest::newRow("no amount") << "营业款" << User << "" << SCnMsgJECheck << "MoneyEdit";
    // Nine integer digits exceed the eight the edit holds.
    QTest::newRow("more than 8 integer digits") << "营业款" << User << "123456789"
                                                << QStringLiteral("金额太大，金额框只能容纳8位整数！") << "MoneyEdit";
    // Twenty-one characters exceed the 20 the column holds; exactly 20 would pass.
    QTest::newRow("fund source longer than its column") << QString(21, u'款') << User << "5"
                                                        << QStringLiteral("“款项来源”最多只能有20个字符！") << "KXLYEdit";
    QTest::newRow("payer longer than its column") << "营业款" << QString(21, u'人') << "5"
                                                  << QStringLiteral("“交款人”最多只能有20个字符！") << "JKREdit";
    QTest::newRow("0 passes") << "营业款" << User << "0" << "" << "";
    QTest::newRow("8 integer digits pass") << "营业款" << User << "12345678.99" << "" << "";
}

void TestCashSlip::checksInOrder()
{
    QFETCH(QString, fundSource);
    QFETCH(QString, payer);
    QFETCH(QString, amount);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    auto *w = openSlip();
    w->JKREdit->setText(payer);
    fill(w, fundSource, amount);
    // Focus is moved off the fields first, so the focus a failing check sets can be told apart.
    w->toolBar->setFocus();
    const bool passed = runUserAction([w] { w->checkstaus(); });
    QCOMPARE(passed, message.isEmpty());
    QCOMPARE(w->isValidated(), passed);
    if (passed) {
        w->TBSave->trigger();
        QCOMPARE(slipRows(), 1);
        // MoneyT stores ten-thousandths of a yuan: 12345678.99 becomes 123456789900, and 0 stays
        // 0.
        const QString units = amount == u"0" ? QStringLiteral("0") : QStringLiteral("123456789900");
        QCOMPARE(dm->ConnData->select(QStringLiteral("select MoneyT from bank_xjck")).first().value(0).toString(), units);
        return;
    }
    QCOMPARE(env->messages->shown, (Messages{{message, MsgInformation}}));
    // Compared by objectName, so the row data can name the field that should hold the focus.
    QCOMPARE(w->focusWidget() ? w->focusWidget()->objectName() : QString(), focus);
    // The save and the print refuse the same way; nothing is stored or printed.
    env->messages->shown.clear();
    w->TBSave->trigger();
    w->TBPrint->trigger();
    // The save and the print each repeat the check, and each shows the message once.
    QCOMPARE(env->messages->shown, (Messages{{message, MsgInformation}, {message, MsgInformation}}));
    QCOMPARE(slipRows(), 0);
    QCOMPARE(prints->printed, 0);
}

void TestCashSlip::amountTakesDigitsAndOnePoint()
{
    auto *w = openSlip();
    // The minus sign, the letter, the second point and the third decimal are all dropped while
    // typing, which leaves 123.45.
    typeAmount(w, QStringLiteral("-12a3.4.567"));
    QCOMPARE(w->MoneyEdit->text(), QStringLiteral("123.45"));
    QTest::keyClick(w->MoneyEdit, Qt::Key_Return);
    QCOMPARE(w->focusWidget(), w->MoneyEdit); // Enter moves no focus
    QTest::keyClick(w->MoneyEdit, Qt::Key_Backspace);
    QCOMPARE(w->MoneyEdit->text(), QStringLiteral("123.4"));

    // Pasted text follows the typing rules.
    w->MoneyEdit->clear();
    // Pasted text that breaks a rule is refused whole rather than trimmed. The last string has 13
    // integer digits, beyond the 8 allowed.
    for (const char *refused : {"-5", ".5", "1.234", "12,5", "1234567890123"}) {
        w->MoneyEdit->insert(QString::fromLatin1(refused));
        QVERIFY2(w->MoneyEdit->text().isEmpty(), refused);
    }
    w->MoneyEdit->insert(QStringLiteral("88.8"));
    QCOMPARE(w->amount(), Money::parse(u"88.8").value());
    // The printed amount keeps the typed text, not a formatted one such as 88.80.
    QCOMPARE(w->printRecord().amountText, QStringLiteral("88.8")); // printed as typed
    // A point left at the end prints as the amount it stands for.
    w->MoneyEdit->setText(QStringLiteral("5."));
    // A trailing point is dropped from the printed text, and the amount reads as 5.
    QCOMPARE(w->printRecord().amountText, QStringLiteral("5"));
    QCOMPARE(w->amount(), Money::fromYuan(5));
}

void TestCashSlip::saveStoresTheRow_data()
{
    QTest::addColumn<bool>("multiCurrency");
    QTest::newRow("several currencies") << true;
    QTest::newRow("one currency") << false;
}

void TestCashSlip::saveStoresTheRow()
{
    QFETCH(bool, multiCurrency);
    // The global currency flag decides whether the currency combo is enabled and whether currency
    // columns are filled.
    SelectedMulCurrency = multiCurrency;
    auto *w = openSlip();
    QCOMPARE(w->BZComboBox->isEnabled(), multiCurrency);
    if (multiCurrency)
        w->BZComboBox->setCurrentText(QStringLiteral("美元"));
    // Fifteen days ahead is still inside the window; sixteen days either side is refused below.
    w->Datecheck->setDate(Today.addDays(15));
    // Blanks around the payer and the fund source are trimmed before the row is stored.
    w->JKREdit->setText(QStringLiteral(" 王五 "));
    fill(w, QStringLiteral(" 营业款 "), QStringLiteral("1234.56"));
    w->TBSave->trigger();
    QCOMPARE(env->messages->shown, (Messages{{SCnMsgSaveSucess, MsgInformation}}));
    QVERIFY(w->isSaved() && !w->TBSave->isEnabled());

    const auto rows = dm->ConnData->select(QStringLiteral(
        "select TaxNo,Depositor,DepositorAccount,DepositorBank,FundSource,SavingMan,MoneyT,MakeDate,CurrencyKind,"
        "CurrencyStyle,TemplateCode from bank_xjck"));
    QCOMPARE(rows.size(), 1);
    QStringList stored;
    for (const QVariant &v : rows.first())
        stored << v.toString();
    const QStringList expected{TaxNo,
                               Company,
                               OwnAccount,
                               OwnBank,
                               QStringLiteral("营业款"),
                               QStringLiteral("王五"),
                               QStringLiteral("12345600"),
                               QStringLiteral("2024-03-30 00:00:00"),
                               multiCurrency ? QStringLiteral("美元") : QString(),
                               multiCurrency ? QStringLiteral("US$") : QString(),
                               QStringLiteral("004")};
    QCOMPARE(stored, expected);
    // Saving also sets the global currency symbol, which stays empty with one currency.
    QCOMPARE(CurrentCurrencySymbol, multiCurrency ? QStringLiteral("US$") : QString());

    // A saved slip prints without the question.
    ModalAnswers<TprintFrm> dialog({printIt});
    w->TBPrint->trigger();
    QVERIFY(env->messages->asked.isEmpty());
    QCOMPARE(prints->printed, 1);
    QCOMPARE(slipRows(), 1);
}

void TestCashSlip::saveRefusedWholly()
{
    auto *w = openSlip();
    fill(w, QStringLiteral("营业款"), QStringLiteral("50"));

    // Outside the date window: refused, naming the slip, the date back to today.
    w->Datecheck->setDate(Today.addDays(-16));
    w->TBSave->trigger();
    QCOMPARE(env->messages->shown, (Messages{{QStringLiteral("只能保存当前日期前后15天内的现金存款单！"), MsgError}}));
    // After a refusal the date is set back to Today.
    QCOMPARE(w->Datecheck->date(), Today);
    w->Datecheck->setDate(Today.addDays(16));
    env->messages->shown.clear();
    // The print repeats the date check with its own message and sends nothing to the printer.
    w->TBPrint->trigger();
    QCOMPARE(env->messages->shown, (Messages{{QStringLiteral("只能打印当前日期前后15天内的现金存款单！"), MsgError}}));
    QCOMPARE(prints->printed, 0);

    // The database refuses the row: said so, nothing stored, the window as it was.
    dm->ConnData->execute(QStringLiteral(
        "create trigger refuse before insert on bank_xjck begin select raise(abort, 'disk full'); end"));
    env->messages->shown.clear();
    w->TBSave->trigger();
    QCOMPARE(env->messages->shown.size(), 1);
    // The message is the save error, CRLF, the general database error, CRLF, then EDatabaseError
    // followed by the driver's text.
    QVERIFY(env->messages->shown.first().first.startsWith(SCnMsgSaveError + QStringLiteral("\r\n") + SCnDbErrGeneral
                                                         + QStringLiteral("\r\nEDatabaseError ")));
    QVERIFY(env->messages->shown.first().first.contains(QStringLiteral("disk full")));
    QCOMPARE(env->messages->shown.first().second, int(MsgError));
    QCOMPARE(slipRows(), 0);
    // The window is left as it was: still checked, not saved, with save enabled. That is why
    // saving again after the trigger is dropped stores the row.
    QVERIFY(w->isValidated() && !w->isSaved() && w->TBSave->isEnabled());
    dm->ConnData->execute(QStringLiteral("drop trigger refuse"));
    w->TBSave->trigger();
    QCOMPARE(slipRows(), 1);
}

// --- Printing --------------------------------------------------------------------------------

void TestCashSlip::printUnsavedAsksEachTime()
{
    auto *w = openSlip();
    fill(w, QStringLiteral("营业款"), QStringLiteral("1234.50"));
    // Answering no to the save question still prints, and it asks again on the next print because
    // the slip stays unsaved.
    env->messages->answers = {false, false};
    ModalAnswers<TprintFrm> dialog({printIt, printIt});
    w->TBPrint->trigger();
    w->TBPrint->trigger();
    const QString question = QStringLiteral("确定保存该现金存款单吗？");
    QCOMPARE(env->messages->asked, (QStringList{question, question}));
    QCOMPARE(dialog.shown, 2);
    QCOMPARE(prints->printed, 2);
    QCOMPARE(slipRows(), 0);
    // The report name is the template name, not the window title with its suffix.
    QCOMPARE(CurrentReportName, Template);

    ReportEngine &e = *dm->RMReport1;
    // date is bound as a midnight DateTime, while Money stays text exactly as typed.
    QCOMPARE(e.value(QStringLiteral("date"))->type(), ReportValue::Type::DateTime);
    QCOMPARE(e.value(QStringLiteral("date"))->dateTimeValue(), QDateTime(Today, QTime(0, 0)));
    QCOMPARE(e.value(QStringLiteral("Money"))->type(), ReportValue::Type::Text);
    QCOMPARE(textOf(e, QStringLiteral("Money")), QStringLiteral("1234.50")); // as typed
    QCOMPARE(textOf(e, QStringLiteral("ckrzh")), OwnAccount);
    QCOMPARE(textOf(e, QStringLiteral("ckrbank")), OwnBank);
    QCOMPARE(textOf(e, QStringLiteral("kxly")), QStringLiteral("营业款"));
    QCOMPARE(textOf(e, QStringLiteral("jkr")), User);
    // Without the multi-currency flag, the default currency binds ￥ and the RMB name.
    QCOMPARE(textOf(e, QStringLiteral("CurrencySymbol")), QStringLiteral("￥"));
    QCOMPARE(textOf(e, QStringLiteral("CurrencyName")), SCnMoneyRMB);

    // What reached the printer: the depositor only through its view, the amount in words.
    const QStringList printed = preparedTexts(prints->pages);
    for (const QString &t : {Company, OwnAccount, OwnBank, QStringLiteral("营业款"), User, SCnMoneyRMB})
        QVERIFY2(printed.contains(t), qPrintable(t + u'|' + printed.join(u'|')));
    // The amount in words comes from the template, not from a variable this window sets.
    QVERIFY(printed.join(u'|').contains(QStringLiteral("壹仟贰佰叁拾肆圆伍角")));

    // Yes saves first, and the next print asks nothing.
    env->messages->answers = {true};
    ModalAnswers<TprintFrm> again({printIt, printIt});
    w->TBPrint->trigger();
    w->TBPrint->trigger();
    QCOMPARE(env->messages->asked.size(), 3);
    QCOMPARE(slipRows(), 1);
    QCOMPARE(prints->printed, 4);
}

void TestCashSlip::viewRules_data()
{
    QTest::addColumn<bool>("multiCurrency");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QSizeF>("sizeMm"); // empty: the view is missing
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("fits"); // the name fits its view, so the print goes out

    // These sizes are just over 30 by 4 in the units ReportUnits converts to millimetres. The
    // 29-wide and 3-high rows fall below that threshold.
    const double w30 = ReportUnits::toMm(30.01), h4 = ReportUnits::toMm(4.01);
    // fits is true here, so the save succeeds and only the print is refused, with the message
    // given.
    QTest::newRow("ckrMemo missing") << true << "ckrMemo" << QSizeF() << SCnXJCKMsgCkrMemoNotExist << true;
    QTest::newRow("ckrMemo 29 wide") << true << "ckrMemo" << QSizeF(ReportUnits::toMm(29), 8) << SCnXJCKMsgCkrMemoSmall << true;
    QTest::newRow("ckrMemo 3 high") << true << "ckrMemo" << QSizeF(50, ReportUnits::toMm(3)) << SCnXJCKMsgCkrMemoSmall << true;
    // Passes the window's check, but about a millimetre high: the save refuses the name rather
    // than store a bill that cannot print.
    QTest::newRow("ckrMemo just over 30 by 4") << true << "ckrMemo" << QSizeF(w30, h4) << QString() << false;
    // The money view is required only with several currencies; with one currency its absence is
    // not an error.
    QTest::newRow("MoneyMemo1 missing, several currencies") << true << "MoneyMemo1" << QSizeF() << SCnMsgMBJEMemoNotExist << true;
    QTest::newRow("MoneyMemo1 missing, one currency") << false << "MoneyMemo1" << QSizeF() << QString() << true;
}

void TestCashSlip::viewRules()
{
    QFETCH(bool, multiCurrency);
    QFETCH(QString, view);
    QFETCH(QSizeF, sizeMm);
    QFETCH(QString, message);
    QFETCH(bool, fits);

    // changedView resizes the named view in the shipped template, or removes it when given
    // nullopt.
    setTemplate(changedView(shippedTemplate(), view, sizeMm.isEmpty() ? std::nullopt : std::optional<QSizeF>(sizeMm)));
    SelectedMulCurrency = multiCurrency;
    auto *w = openSlip();
    fill(w, QStringLiteral("营业款"), QStringLiteral("10"));
    env->messages->answers = {true}; // saved before the print, and stays saved
    // A single answer to the dialog: it asks to print, and cancels if the dialog stays open after
    // that.
    ModalAnswers<TprintFrm> dialog({[](TprintFrm *d) {
        d->JvBitBtn1->click();
        if (d->isVisible())
            d->JvBitBtn3->click(); // the print was refused: give up
    }});
    w->TBPrint->trigger();
    if (!fits) {
        // The save refuses the depositor, whom the view cannot show at any size the print allows,
        // naming the field; what cannot be stored for that is not printed either.
        QCOMPARE(slipRows(), 0);
        QCOMPARE(dialog.shown, 0);
        QCOMPARE(env->messages->shown,
                 (Messages{{fillMessage(SCnMsgFieldBoxTooSmall, QStringLiteral("存款人全称")), MsgInformation}}));
        return;
    }
    // In every row that fits, the save succeeds before the print's own view check.
    QCOMPARE(slipRows(), 1);
    Messages said{{SCnMsgSaveSucess, MsgInformation}};
    if (!message.isEmpty())
        said.append({message, MsgInformation});
    QCOMPARE(env->messages->shown, said);
    // The print goes out only when no message was shown.
    QCOMPARE(prints->printed, message.isEmpty() ? 1 : 0);
    ReportEngine &e = *dm->RMReport1;
    // The variables before the view are set either way; a single-currency free-form template
    // gets no currency.
    QCOMPARE(textOf(e, QStringLiteral("Money")), QStringLiteral("10"));
    if (!multiCurrency)
        QCOMPARE(textOf(e, QStringLiteral("CurrencyName")), QString());
    if (message == SCnXJCKMsgCkrMemoNotExist || message == SCnXJCKMsgCkrMemoSmall)
        QVERIFY(textOf(e, QStringLiteral("ckrzh")).isEmpty());
}

// --- The query window's reprint ---------------------------------------------------------------

void TestCashSlip::reprintEqualsTheEntryPrint_data()
{
    QTest::addColumn<bool>("multiCurrency");
    QTest::addColumn<QString>("amount");
    QTest::newRow("several currencies") << true << "98765.43";
    QTest::newRow("one currency") << false << "100";
}

void TestCashSlip::reprintEqualsTheEntryPrint()
{
    QFETCH(bool, multiCurrency);
    QFETCH(QString, amount);
    SelectedMulCurrency = multiCurrency;
    auto *w = openSlip();
    if (multiCurrency)
        w->BZComboBox->setCurrentText(QStringLiteral("港币"));
    w->Datecheck->setDate(Today.addDays(-3));
    // The brackets must print literally; a value is not read as a template expression.
    fill(w, QStringLiteral("[营业]款"), amount);
    env->messages->answers = {true};
    ModalAnswers<TprintFrm> printEntry({printIt});
    w->TBPrint->trigger();
    QCOMPARE(printEntry.shown, 1);
    QCOMPARE(slipRows(), 1);

    const QStringList names{"date", "Money", "ckrzh", "ckrbank", "kxly", "jkr", "CurrencySymbol", "CurrencyName"};
    auto variables = [&] {
        QStringList values;
        for (const QString &n : names) {
            const auto v = dm->RMReport1->value(n);
            // Each variable is compared by its text and its type number, or as <unset>, so the
            // reprint must also bind the same types.
            values << n + u'=' + (v ? v->toText() + u'/' + QString::number(int(v->type())) : QStringLiteral("<unset>"));
        }
        return values;
    };
    const QStringList entryVariables = variables();
    const QStringList entryText = preparedTexts(prints->pages);
    QVERIFY(entryText.contains(Company));
    QVERIFY(entryText.contains(QStringLiteral("[营业]款")));
    // The entry window is deleted before the query window opens; the QPointer in windows then
    // holds null.
    delete w;

    auto *q = openQuery();
    QCOMPARE(q->windowTitle(), QStringLiteral("现金存款单查询"));
    QCOMPARE(q->model()->rowCount(), 1);
    // The first row is selected and made current without changing the selection, which is what the
    // query's print reads.
    q->Grid->selectionModel()->select(q->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    q->Grid->selectionModel()->setCurrentIndex(q->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    ModalAnswers<TprintFrm> printAgain({printIt});
    q->TBPrint->trigger();
    QCOMPARE(printAgain.shown, 1);
    QCOMPARE(prints->printed, 2);
    QCOMPARE(variables(), entryVariables);
    // The reprint must produce exactly the texts the entry window printed.
    QCOMPARE(preparedTexts(prints->pages), entryText);
}

void TestCashSlip::reprintNamesTheStoredCurrency()
{
    // A slip stored with a currency, printed again through a free-form template without the
    // multi-currency flag: the name as stored, no symbol, no money view needed.
    setTemplate(changedView(shippedTemplate(), QStringLiteral("MoneyMemo1"), std::nullopt));
    // The row is stored directly with a currency, and MoneyT 12345000 reads back as 1234.5.
    dm->ConnData->execute(QStringLiteral(
        "insert into bank_xjck(TaxNo,Depositor,DepositorAccount,DepositorBank,FundSource,SavingMan,MoneyT,MakeDate,"
        "CurrencyKind,CurrencyStyle,TemplateCode) values(:a,'某公司','111','工行','货款','张三',12345000,"
        "'2024-03-10 00:00:00','港币','HK$','004')"),
        {{QStringLiteral("a"), TaxNo}});
    SelectedMulCurrency = false;
    auto *q = openQuery();
    q->Grid->selectRow(0);
    ModalAnswers<TprintFrm> printAgain({printIt});
    q->TBPrint->trigger();
    QCOMPARE(printAgain.shown, 1);
    ReportEngine &e = *dm->RMReport1;
    QCOMPARE(textOf(e, QStringLiteral("CurrencyName")), QStringLiteral("港币"));
    QCOMPARE(textOf(e, QStringLiteral("CurrencySymbol")), QString()); // the template's own
    // The stored units are printed without trailing zeros.
    QCOMPARE(textOf(e, QStringLiteral("Money")), QStringLiteral("1234.5"));
    QVERIFY(preparedTexts(prints->pages).contains(QStringLiteral("某公司")));
}

// --- The real printer and a look at the window ------------------------------------------------

void TestCashSlip::newUserPrintsToThePdfQueue()
{
    const QString queue = qEnvironmentVariable("TALLYFERN_TEST_PRINTER");
    if (queue.isEmpty())
        QSKIP("TALLYFERN_TEST_PRINTER is not set (scripts/start-cups.sh sets up the PDF queue)");
    // The real spooler replaces the capturing one, so prints is set to null and must not be used
    // below.
    setPrintServices(std::make_unique<PrintServices>()); // the real spooler
    prints = nullptr;
    auto *w = openSlip();
    fill(w, QStringLiteral("营业款"), QStringLiteral("3456.78"));
    env->messages->answers = {true};
    ModalAnswers<TprintFrm> dialog({[queue](TprintFrm *d) {
        d->PrinterNameBox->setCurrentText(queue);
        d->JvBitBtn1->click();
    }});
    w->TBPrint->trigger();
    QCOMPARE(dialog.shown, 1);
    for (const auto &m : env->messages->shown)
        QVERIFY2(m.second != MsgError, qPrintable(m.first));
    QCOMPARE(slipRows(), 1);

    // The engine keeps the spooler's job id, and spooledText reads back what the queue took.
    const QString job = dm->RMReport1->lastJobId();
    QVERIFY(!job.isEmpty());
    const QString printed = spooledText(job);
    QVERIFY2(!printed.isEmpty(), "the document the queue took cannot be read");
    QVERIFY2(printed.contains(OwnAccount), qPrintable(printed));
}

void TestCashSlip::screenshot()
{
    auto *w = openSlip();
    fill(w, QStringLiteral("营业款"), QStringLiteral("1234.56"));
    // Focus goes to the toolbar so the picture shows no field as focused.
    w->toolBar->setFocus();
    const QString out = qEnvironmentVariable("TALLYFERN_SCREENSHOT_DIR");
    // The window is opened and filled before the skip check, so this runs even when no picture is
    // kept.
    if (out.isEmpty())
        QSKIP("set TALLYFERN_SCREENSHOT_DIR to keep a picture of the window");
    QVERIFY(w->grab().save(out + QStringLiteral("/cashslip-entry.png")));
}

QTEST_MAIN(TestCashSlip)
#include "tst_cashslip.moc"
