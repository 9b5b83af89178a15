// The cheque entry window and the entry-window skeleton it stands on: the flags through
// creation, checks, saves and 新增; the checks in order; the date window at its edges; the
// amount edit; the stored row and the customer book after a save (all or nothing); the report
// variables and option views that reach the engine; a print to the PDF queue.
#include "bills/entry/BankCheckInputUnit.h"
#include "bills/entry/CurrencyEditUnit.h"
#include "bills/entry/CustomerUnit.h"
#include "bills/entry/InputQYBMUnit.h"
#include "bills/print/PrintUnit.h"
#include "data/Capitals.h"
#include "data/DataMUnit.h"
#include "data/MessageTable.h"
#include "data/Settings.h"
#include "data/UserAction.h"
#include "libs/report/ReportEngine.h"
#include "tests/support/BillTestKit.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace BillTestKit;

namespace {

// Fixed day handed to startBills, so the date window and the stored MakeDate are known. Worked
// edges: Today minus 15 days is 2024-02-29, because 2024 is a leap year, and minus 16 days is
// 2024-02-28.
const QDate Today(2024, 3, 15);

// Joins the text of every prepared page with '|' so a check can find one view's text as a whole.
// For example, the stub payee 某某科技 is also part of the full payee 深圳市某某科技有限公司, so a plain
// contains() would match whenever the payee prints; matching "某某科技|" or a text ending in it finds
// the stub's own view.
QString preparedText(const PreparedReport &report)
{
    return preparedTexts(report, true).join(u'|');
}

} // namespace

// Test case for the cheque entry window. Every slot runs between init and cleanup. Each *_data
// slot feeds rows to the slot of the same name through QFETCH. Answers to questions and message
// boxes come through env->messages, scripted dialogs through ModalAnswers, and the database
// through dm->ConnData.
class TestCheque : public BillTestCase
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void formPictureHasTheChequesProportions();
    void skeletonStateTable();
    void checksInOrder_data();
    void checksInOrder();
    void dateWindowEdges_data();
    void dateWindowEdges();
    void amountEditTypingAndLeaving();
    void amountEditPasteAndLonePoint();
    void printWayNoneSavesWithoutBankAndAccount();
    void saveStoresTheRowAndWritesBack();
    void failingWriteBackStoresNothing();
    void newPayeePromptExistingCodeThenGiveUp();
    void emptyPayeeSkipsTheWriteBack();
    void payeeWithTwoBankLines();
    void pickedPayeeFillsTheStub_data();
    void pickedPayeeFillsTheStub();
    void printSetsVariablesAndOptionViews_data();
    void printSetsVariablesAndOptionViews();
    void printWithoutMoneyViewInMultiCurrencyTemplate();
    void printsToThePdfQueue();
    void longTextsRefusedOnTheField_data();
    void longTextsRefusedOnTheField();
    void controlCharactersRefused_data();
    void controlCharactersRefused();
    void printNamesTheField();
    void amountSaysWhereItIsTyped();
    void screenshot();

private:
    // Opens a new window, remembers it in window so cleanup can delete it, and waits until it is
    // the active window.
    TBankCheckInputFrm *open();
    void type(TBankCheckInputFrm *w, const QString &amount);
    void enterPayee(TBankCheckInputFrm *w, const QString &text);
    void typePayee(TBankCheckInputFrm *w, const QString &text);
    void activate(QWidget *w);
    // Runs one user action through runUserAction; the bool is what checksInOrder and
    // skeletonStateTable read as "the checks passed".
    bool run(const std::function<void()> &action) { return runUserAction(action); }
    int chequeRows();
    void addCustomer(const QString &code, const QString &name, const QString &shortName, const QString &banks,
                     const QString &accounts);
    void addTemplate(const QString &code, const QString &name, const QByteArray &json);

    // Holds the window open() made last. QPointer turns null when its widget is destroyed, so a
    // test that deletes its window itself leaves cleanup deleting a null pointer, which the
    // language makes a no-op.
    QPointer<TBankCheckInputFrm> window;
};

void TestCheque::init()
{
    // Each test starts the bills environment with the code "001" and the fixed Today.
    startBills(QStringLiteral("001"), Today);
}

void TestCheque::cleanup()
{
    // The window is deleted first, while the environment it was made in is still running, and only
    // then is the environment stopped.
    delete window.data();
    stopBills();
}

TBankCheckInputFrm *TestCheque::open()
{
    window = new TBankCheckInputFrm();
    window->resize(1100, 640);
    window->show();
    activate(window);
    return window;
}

// Focus follows only in the active window; a modal dialog may have taken that from it.
void TestCheque::activate(QWidget *w)
{
    // The window is only activated when it is not already active. A failing QVERIFY here returns
    // from this helper only; the failure is still recorded for the test.
    if (QApplication::activeWindow() != w) {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }
}

void TestCheque::type(TBankCheckInputFrm *w, const QString &amount)
{
    // Focus is set on the capitals box first because the edit shows figures while it has focus and
    // spelled capitals after it is left (amountEditTypingAndLeaving). commit() then takes the
    // typed amount without moving focus away.
    activate(w);
    w->CNMoneyEdit->setFocus();
    QTest::keyClicks(w->CNMoneyEdit, amount);
    w->CNMoneyEdit->commit();
}

// Types into the payee and presses Enter, as a user looks a customer up.
void TestCheque::enterPayee(TBankCheckInputFrm *w, const QString &text)
{
    activate(w);
    w->skrEdit->setFocus();
    w->skrEdit->setText(text); // Chinese comes in through the input method, not as keys
    // Return is what starts the customer look-up. With a code or a full name it fills the fields
    // directly; with part of a name it opens the picker (pickedPayeeFillsTheStub).
    QTest::keyClick(w->skrEdit, Qt::Key_Return);
}

// Types a payee by hand (the field is left later, as a user moves on).
void TestCheque::typePayee(TBankCheckInputFrm *w, const QString &text)
{
    activate(w);
    w->skrEdit->setFocus();
    // No key is sent, so no look-up runs. The payee stays a name the customer book may not hold,
    // and saving it prompts for a code.
    w->skrEdit->setText(text);
}

int TestCheque::chequeRows()
{
    // Counts the rows in bank_check, which shows whether a save stored anything.
    return dm->ConnData->select(QStringLiteral("select count(*) from bank_check")).first().value(0).toInt();
}

void TestCheque::addCustomer(const QString &code, const QString &name, const QString &shortName, const QString &banks,
                             const QString &accounts)
{
    // Bank and Account hold one line per bank, and line n of one pairs with line n of the other.
    // The tests split them with "\r\n" or "\n".
    dm->ConnData->execute(QStringLiteral("insert into Customer(CompanyCode,CompanyName,ShortName,Bank,Account) "
                                         "values(:a,:b,:c,:d,:e)"),
                          {{QStringLiteral("a"), code}, {QStringLiteral("b"), name}, {QStringLiteral("c"), shortName},
                           {QStringLiteral("d"), banks}, {QStringLiteral("e"), accounts}});
}

void TestCheque::addTemplate(const QString &code, const QString &name, const QByteArray &json)
{
    // Adds a template of type '001' with IsGrid 0 and MulCurrency 1. SelectedTemplateCode must
    // name it before open() for the window to use it.
    dm->ConnData->execute(QStringLiteral("insert into Basic_Report(TemplateCode,TemplateTypeCode,TemplateName,IsGrid,"
                                         "TemplateData,MulCurrency) values(:a,'001',:b,0,:c,1)"),
                          {{QStringLiteral("a"), code}, {QStringLiteral("b"), name}, {QStringLiteral("c"), json}});
}

// ---------------------------------------------------------------------------------------------

void TestCheque::formPictureHasTheChequesProportions()
{
    auto *w = open();
    // 225 mm × 80 mm, the size of a transfer cheque with its stub.
    QCOMPARE(w->Image1->sizeMm(), QSizeF(225, 80));
    // Each side is converted separately: millimetres times PixelsPerMm, then rounded.
    QCOMPARE(w->Image1->size(), QSize(qRound(225 * FormPicture::PixelsPerMm), qRound(80 * FormPicture::PixelsPerMm)));
    // The amount cells sit inside the picture, captions directly above the cells.
    const QRect cells = w->Currency->geometry();
    QVERIFY(w->Image1->rect().contains(cells));
    // QRect::bottom() is top + height - 1. A caption at y 10 with a height of 20 has bottom 29, so
    // the cells must start at 30 to touch it.
    QCOMPARE(w->sncCurrencyLabel1->geometry().bottom() + 1, cells.top());
    QCOMPARE(w->windowTitle(), QStringLiteral("通用支票[填开]"));
    QVERIFY(w->TBItem1->isEnabled());
    QVERIFY(w->TBItem2->isEnabled());
}

void TestCheque::skeletonStateTable()
{
    auto *w = open();
    // Creation runs 新增.
    QVERIFY(!w->isValidated());
    QVERIFY(!w->isSaved());
    QVERIFY(w->TBSave->isEnabled());
    // One own bank: chosen with its account.
    QCOMPARE(w->bank->currentText(), OwnBank);
    QCOMPARE(w->bankNO->currentText(), OwnAccount);

    w->skrEdit->setText(QStringLiteral("某某公司"));
    type(w, QStringLiteral("100"));
    // checkstaus runs the checks alone. It marks the entry validated but stores nothing.
    QVERIFY(run([w] { w->checkstaus(); }));
    QVERIFY(w->isValidated());
    QVERIFY(!w->isSaved());

    // A failing save keeps every flag (and stores nothing).
    dm->ConnData->execute(QStringLiteral(
        "create trigger refuse before insert on bank_check begin select raise(abort, 'refused'); end"));
    env->messages->answers = {};
    // 某某公司 is not in the customer book, so a save may ask for a customer code. The script rejects
    // that dialog so the cheque is saved without a new customer.
    ModalAnswers<TInputQYBMFrm> giveUp({[](TInputQYBMFrm *d) { d->reject(); }});
    w->TBSave->trigger();
    QCOMPARE(env->messages->shown.last().second, int(MsgError));
    // The error text is built as SCnMsgSaveError, CRLF, SCnDbErrGeneral, CRLF, then
    // "EDatabaseError " followed by the database's own message, which is checked next.
    QVERIFY(env->messages->shown.last().first.startsWith(SCnMsgSaveError + QStringLiteral("\r\n") + SCnDbErrGeneral
                                                         + QStringLiteral("\r\nEDatabaseError ")));
    QVERIFY(env->messages->shown.last().first.contains(QStringLiteral("refused")));
    QVERIFY(w->isValidated());
    QVERIFY(!w->isSaved());
    QVERIFY(w->TBSave->isEnabled());
    QCOMPARE(chequeRows(), 0);

    dm->ConnData->execute(QStringLiteral("drop trigger refuse"));
    ModalAnswers<TInputQYBMFrm> giveUpAgain({[](TInputQYBMFrm *d) { d->reject(); }});
    // With the trigger gone the same entry saves. Save is then disabled until 新增.
    w->TBSave->trigger();
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnMsgSaveSucess, int(MsgInformation)));
    QVERIFY(w->isSaved());
    QVERIFY(!w->TBSave->isEnabled());
    QCOMPARE(chequeRows(), 1);

    // TBAdd is 新增. It clears the payee and the amount and resets both flags.
    w->TBAdd->trigger();
    QVERIFY(!w->isValidated());
    QVERIFY(!w->isSaved());
    QVERIFY(w->TBSave->isEnabled());
    QVERIFY(w->skrEdit->text().isEmpty());
    QVERIFY(w->amount().isZero());
    QVERIFY(w->CNMoneyEdit->text().isEmpty());
    // With one own bank 新增 keeps it; the history now offers the use typed before.
    QCOMPARE(w->bank->currentText(), OwnBank);
    QCOMPARE(w->bankNO->currentText(), OwnAccount);
}

void TestCheque::checksInOrder_data()
{
    // way is the checkbank index: 0 prints bank and account, 1 the account only, 2 neither
    // (PrintNone). focus is the objectName expected to hold focus after a refusal, and empty for a
    // row that passes.
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("withBank");
    QTest::addColumn<QString>("payee");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("use");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    const QString p = QStringLiteral("某某公司");
    // Rows are in the order the checks run. The bank is checked before the payee and the amount,
    // so these rows leave both empty and still get the bank message.
    QTest::newRow("全打 without bank") << 0 << false << QString() << QString() << QString()
                                     << SCnCheckInputMsgBankCheck << "bank";
    QTest::newRow("只打帐号 without account") << 1 << false << QString() << QString() << QString()
                                         << SCnCheckInputMsgZHCheck << "bank";
    // With way 2 no bank is needed. The empty payee makes the window ask a question; the row
    // expects it to be answered No, which returns focus to skrEdit.
    QTest::newRow("empty payee, No") << 2 << false << QString() << "5" << QString() << QString() << "skrEdit";
    // The smallest amount taken is 1.00, so 0.99 is refused.
    QTest::newRow("0.99 is below 1.00") << 0 << true << p << "0.99" << QString() << SCnMsgJECheck << "CNMoneyEdit";
    // 123456789 has nine integer digits and is refused. 12345678.99 in the last row has eight and
    // passes.
    QTest::newRow("more than 8 integer digits") << 0 << true << p << "123456789" << QString()
                                                << QStringLiteral("金额太大，金额框只能容纳8位整数！") << "CNMoneyEdit";
    // The use column holds 20 characters, so 21 are refused.
    QTest::newRow("use longer than its column") << 0 << true << p << "1" << QString(21, u'用')
                                                << QStringLiteral("“用途”最多只能有20个字符！") << "useing";
    QTest::newRow("1.00 passes") << 0 << true << p << "1.00" << QString() << QString() << QString();
    QTest::newRow("8 integer digits pass") << 0 << true << p << "12345678.99" << QString() << QString() << QString();
}

void TestCheque::checksInOrder()
{
    QFETCH(int, way);
    QFETCH(bool, withBank);
    QFETCH(QString, payee);
    QFETCH(QString, amount);
    QFETCH(QString, use);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    // Two own banks: none is chosen after 新增.
    dm->ConnData->execute(QStringLiteral("insert into bank(TaxNo,Bank,Account,BankCode) values(:a,'中国银行深圳分行','7770001','003')"),
                          {{QStringLiteral("a"), TaxNo}});
    BankAccountList.add(QStringLiteral("中国银行深圳分行"), QStringLiteral("7770001"));
    auto *w = open();
    QCOMPARE(w->bank->currentIndex(), -1);
    w->checkbank->setItemIndex(way);
    if (withBank) {
        // Index 0 is the own bank from the setup. Choosing it fills bankNO with OwnAccount.
        w->bank->setCurrentIndex(0);
        QCOMPARE(w->bankNO->currentText(), OwnAccount);
    }
    w->skrEdit->setText(payee);
    // An empty amount is never typed, so the amount stays zero.
    if (!amount.isEmpty())
        type(w, amount);
    w->useing->setEditText(use);

    const bool passed = run([w] { w->checkstaus(); });
    // Only the rows with no expected focus pass.
    QCOMPARE(passed, focus.isEmpty());
    QCOMPARE(w->isValidated(), passed);
    if (passed)
        return;
    // An empty message marks the payee question. It is asked rather than shown, and nothing else
    // is shown.
    if (message.isEmpty()) { // the payee question
        QCOMPARE(env->messages->asked, QStringList{SCnCheckInputMsgSKDWCheck});
        QVERIFY(env->messages->shown.isEmpty());
    } else {
        QCOMPARE(env->messages->shown.size(), 1);
        QCOMPARE(env->messages->shown.first(), qMakePair(message, int(MsgInformation)));
    }
    // Compared by objectName. An empty string stands for no focused widget.
    QCOMPARE(w->focusWidget() ? w->focusWidget()->objectName() : QString(), focus);
}

void TestCheque::dateWindowEdges_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("inside");
    // ±15 days are inside the window and ±16 outside. Worked: 2024-02-29 is saved, 2024-02-28 is
    // refused.
    QTest::newRow("16 days before") << -16 << false;
    QTest::newRow("15 days before") << -15 << true;
    QTest::newRow("today") << 0 << true;
    QTest::newRow("15 days after") << 15 << true;
    QTest::newRow("16 days after") << 16 << false;
}

void TestCheque::dateWindowEdges()
{
    QFETCH(int, offset);
    QFETCH(bool, inside);
    // The static check is tested on its own first, then through Save and Print in the window.
    QCOMPARE(EntryWindow::isInDateWindow(Today.addDays(offset), Today), inside);

    auto *w = open();
    w->skrEdit->setText(QStringLiteral("某某公司"));
    type(w, QStringLiteral("10"));
    w->Datecheck->setDate(Today.addDays(offset));
    // The payee is new, so the code prompt may appear; it is rejected so that only the date
    // decides the save.
    ModalAnswers<TInputQYBMFrm> giveUp({[](TInputQYBMFrm *d) { d->reject(); }});
    w->TBSave->trigger();
    QCOMPARE(chequeRows(), inside ? 1 : 0);
    if (inside) {
        QCOMPARE(w->Datecheck->date(), Today.addDays(offset));
        return;
    }
    QCOMPARE(env->messages->shown.first(),
             qMakePair(QStringLiteral("只能保存当前日期前后15天内的支票！"), int(MsgError)));
    // A refused date is put back to Today.
    QCOMPARE(w->Datecheck->date(), Today);

    // The print is refused the same way, before any question.
    env->messages->shown.clear();
    w->Datecheck->setDate(Today.addDays(offset));
    w->TBPrint->trigger();
    // The print is refused with its own message before the save question. Nothing is asked, the
    // date is reset again, and no page reaches the printer.
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{QStringLiteral("只能打印当前日期前后15天内的支票！"), MsgError}}));
    QVERIFY(env->messages->asked.isEmpty());
    QCOMPARE(w->Datecheck->date(), Today);
    QCOMPARE(prints->printed, 0);
}

void TestCheque::amountEditTypingAndLeaving()
{
    auto *w = open();
    w->CNMoneyEdit->setFocus();
    QTest::keyClicks(w->CNMoneyEdit, QStringLiteral("1234.567"));
    // Keys that would make a third decimal are refused. The cells under the picture update after
    // every key.
    QCOMPARE(w->CNMoneyEdit->text(), QStringLiteral("1234.56")); // the third decimal is refused
    QCOMPARE(w->Currency->value(), Money::parse(u"1234.56").value()); // the cells follow every key
    // A minus sign and letters are refused, and the text stays as it was.
    QTest::keyClicks(w->CNMoneyEdit, QStringLiteral("-a"));
    QCOMPARE(w->CNMoneyEdit->text(), QStringLiteral("1234.56"));

    // Enter goes on to the use; leaving spells the amount and fills the stub.
    QTest::keyClick(w->CNMoneyEdit, Qt::Key_Return);
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->useing));
    QCOMPARE(w->CNMoneyEdit->text(), QStringLiteral("壹仟贰佰叁拾肆圆伍角陆分"));
    QCOMPARE(w->cgMoney->text(), QStringLiteral("￥1234.56"));
    QCOMPARE(w->amount(), Money::parse(u"1234.56").value());

    // Coming back shows the figures, shortest form, caret at the end.
    w->CNMoneyEdit->setFocus();
    QCOMPARE(w->CNMoneyEdit->text(), QStringLiteral("1234.56"));
    // The caret goes to position 7, the end of "1234.56".
    QCOMPARE(w->CNMoneyEdit->cursorPosition(), 7);

    // Another currency: the stub and the label follow, the cells take its symbol.
    w->BZComboBox->setCurrentText(QStringLiteral("美元"));
    QCOMPARE(w->BZLabel->text(), SCnMoneyWB);
    QCOMPARE(w->Currency->currencySymbol(), QStringLiteral("US$"));
    QCOMPARE(w->cgMoney->text(), QStringLiteral("US$1234.56"));

    // Emptied: value 0, stub amount empty.
    w->CNMoneyEdit->setFocus();
    w->CNMoneyEdit->clear();
    // An emptied edit commits as zero and empties the stub amount.
    w->CNMoneyEdit->commit();
    QVERIFY(w->amount().isZero());
    QVERIFY(w->cgMoney->text().isEmpty());
}

void TestCheque::amountEditPasteAndLonePoint()
{
    auto *w = open();
    w->CNMoneyEdit->setFocus();
    // Each paste is checked as a whole and leaves the edit empty: a negative sign, a letter, three
    // decimals, a thousands separator and an exponent are all refused.
    for (const char *refused : {"-5", "12a", "1234.567", "1,234", "1e5"}) {
        w->CNMoneyEdit->clear();
        QGuiApplication::clipboard()->setText(QString::fromLatin1(refused));
        w->CNMoneyEdit->paste();
        QVERIFY2(w->CNMoneyEdit->text().isEmpty(), refused);
    }
    // 88.5, with one decimal, is taken as it is.
    QGuiApplication::clipboard()->setText(QStringLiteral("88.5"));
    w->CNMoneyEdit->paste();
    QCOMPARE(w->CNMoneyEdit->text(), QStringLiteral("88.5"));

    // A point left alone after the digits before it were deleted reads as 0.
    w->CNMoneyEdit->setText(QStringLiteral("5."));
    w->CNMoneyEdit->setCursorPosition(1);
    QTest::keyClick(w->CNMoneyEdit, Qt::Key_Backspace);
    QCOMPARE(w->CNMoneyEdit->text(), QStringLiteral("."));
    QVERIFY(w->Currency->value().isZero());
    w->CNMoneyEdit->commit();
    QVERIFY(w->amount().isZero());
}

void TestCheque::printWayNoneSavesWithoutBankAndAccount()
{
    // A second own bank leaves none chosen, so only PrintNone lets the save go through without a
    // bank.
    dm->ConnData->execute(QStringLiteral("insert into bank(TaxNo,Bank,Account,BankCode) values(:a,'中国银行深圳分行','7770001','003')"),
                          {{QStringLiteral("a"), TaxNo}});
    auto *w = open();
    QCOMPARE(w->bank->currentIndex(), -1);
    w->checkbank->setItemIndex(TBankCheckInputFrm::PrintNone);
    w->skrEdit->setText(QStringLiteral("某某公司"));
    type(w, QStringLiteral("12"));
    ModalAnswers<TInputQYBMFrm> giveUp({[](TInputQYBMFrm *d) { d->reject(); }});
    w->TBSave->trigger();
    const auto rows = dm->ConnData->select(QStringLiteral("select PayerBank, PayerAccount, PayerBankPrintWay from bank_check"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0].toString(), QString());
    QCOMPARE(rows[0][1].toString(), QString());
    // PrintNone is stored as 2 in PayerBankPrintWay, and the bank and the account are stored
    // empty.
    QCOMPARE(rows[0][2].toInt(), 2);
}

void TestCheque::saveStoresTheRowAndWritesBack()
{
    addCustomer(QStringLiteral("C01"), QStringLiteral("深圳市某某科技有限公司"), QStringLiteral("某某科技"),
                QStringLiteral("招商银行"), QStringLiteral("755900001"));
    // zpcheckCG is read when the window is made, so it must be written before open(). Off here, it
    // leaves CheckCG unchecked and CounterfoilPrint 0.
    IniWriteBool(SetIniFile(), AppSection, QStringLiteral("zpcheckCG"), false);
    auto *w = open();
    QVERIFY(!w->CheckCG->isChecked()); // read at creation
    // Looking up code C01 fills the full name into the payee and the short name into the stub
    // payee (cgskr).
    enterPayee(w, QStringLiteral("C01"));
    QCOMPARE(w->skrEdit->text(), QStringLiteral("深圳市某某科技有限公司"));
    QCOMPARE(w->cgskr->text(), QStringLiteral("某某科技"));
    type(w, QStringLiteral("1234.56"));
    w->useing->setEditText(QStringLiteral("货款"));
    w->Memo1->setPlainText(QStringLiteral("三月"));
    w->mima->setText(QStringLiteral("1234567890123456"));
    // The stub payee is padded with spaces. The cheque row stores it trimmed, while the customer
    // book below gets the text as typed.
    w->cgskr->setText(QStringLiteral("  科技  "));
    w->TBSave->trigger();
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnMsgSaveSucess, int(MsgInformation)));

    const auto rows = dm->ConnData->select(QStringLiteral(
        "select TaxNo,Payee,PayeeShortName,PayerBank,PayerAccount,MoneyT,Use,Notes,MakeDate,CurrencyStyle,DatePrint,"
        "CounterfoilPrint,PayerBankPrintWay,CheckSKR,TemplateCode from bank_check"));
    QCOMPARE(rows.size(), 1);
    const QVariantList r = rows.first();
    QCOMPARE(r[0].toString(), TaxNo);
    QCOMPARE(r[1].toString(), QStringLiteral("深圳市某某科技有限公司"));
    QCOMPARE(r[2].toString(), QStringLiteral("科技")); // trimmed
    QCOMPARE(r[3].toString(), OwnBank);
    QCOMPARE(r[4].toString(), OwnAccount);
    // Amounts are stored in ten-thousandths: 1234.56 × 10000 = 12345600.
    QCOMPARE(r[5].toLongLong(), 12345600LL); // ten-thousandths
    QCOMPARE(r[6].toString(), QStringLiteral("货款"));
    QCOMPARE(r[7].toString(), QStringLiteral("三月"));
    // MakeDate is the fixed Today at midnight.
    QCOMPARE(r[8].toString(), QStringLiteral("2024-03-15 00:00:00"));
    QCOMPARE(r[9].toString(), QStringLiteral("￥"));
    // These columns are the flags as the window left them: the date printed (1), no stub (0),
    // print way 0, payee printed (1), and template "001".
    QCOMPARE(r[10].toInt(), 1);
    QCOMPARE(r[11].toInt(), 0);
    QCOMPARE(r[12].toInt(), 0);
    QCOMPARE(r[13].toInt(), 1);
    QCOMPARE(r[14].toString(), QStringLiteral("001"));

    // The customer the look-up took gets the stub payee as its short name.
    const auto book = dm->ConnData->select(QStringLiteral("select ShortName from Customer where CompanyCode='C01'"));
    QCOMPARE(book.first().value(0).toString(), QStringLiteral("  科技  "));

    // 新增 offers the use just stored.
    w->TBAdd->trigger();
    QCOMPARE(w->useing->count(), 1);
    QCOMPARE(w->useing->itemText(0), QStringLiteral("货款"));
    QVERIFY(w->useing->currentText().isEmpty());
}

void TestCheque::failingWriteBackStoresNothing()
{
    addCustomer(QStringLiteral("C01"), QStringLiteral("某某公司"), QStringLiteral("某某"), QString(), QString());
    // The trigger aborts every update of Customer, so the write-back of the short name fails after
    // the cheque row could have been inserted.
    dm->ConnData->execute(QStringLiteral(
        "create trigger refuse before update on Customer begin select raise(abort, 'book locked'); end"));
    auto *w = open();
    // The full name is entered, so the look-up takes C01 and the save writes the short name back
    // to it.
    enterPayee(w, QStringLiteral("某某公司"));
    type(w, QStringLiteral("50"));
    w->TBSave->trigger();
    QVERIFY(env->messages->shown.last().first.startsWith(SCnMsgSaveError + QStringLiteral("\r\n")));
    QVERIFY(env->messages->shown.last().first.contains(QStringLiteral("book locked")));
    // The failed write-back leaves no cheque row either: the save is all or nothing.
    QCOMPARE(chequeRows(), 0);
    QVERIFY(!w->isSaved());
    QVERIFY(w->TBSave->isEnabled());

    // Once the book takes it, the same entry saves exactly once.
    dm->ConnData->execute(QStringLiteral("drop trigger refuse"));
    w->TBSave->trigger();
    // One row, not two, so the failed attempt left nothing behind.
    QCOMPARE(chequeRows(), 1);
}

void TestCheque::newPayeePromptExistingCodeThenGiveUp()
{
    addCustomer(QStringLiteral("C01"), QStringLiteral("甲公司"), QString(), QString(), QString());
    auto *w = open();
    // 乙公司 is not in the book, so the save asks for a code under which to add it.
    typePayee(w, QStringLiteral("乙公司"));
    type(w, QStringLiteral("8"));
    // The first answer gives the existing code C01, which is refused with SCnMsgCuntomerExist. The
    // prompt then comes back with an empty field and is rejected, so the cheque is saved while the
    // book still holds one customer.
    ModalAnswers<TInputQYBMFrm> prompts({
        [](TInputQYBMFrm *d) { d->QYBMEdit->setText(QStringLiteral("C01")); d->BTOk->click(); },
        [](TInputQYBMFrm *d) { QVERIFY(d->QYBMEdit->text().isEmpty()); d->reject(); },
    });
    w->TBSave->trigger();
    QCOMPARE(prompts.shown, 2);
    QCOMPARE(env->messages->shown.first(), qMakePair(SCnMsgCuntomerExist, int(MsgError)));
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnMsgSaveSucess, int(MsgInformation)));
    QCOMPARE(chequeRows(), 1);
    QCOMPARE(dm->ConnData->select(QStringLiteral("select count(*) from Customer")).first().value(0).toInt(), 1);

    // OK with a free code adds the payee under it.
    w->TBAdd->trigger();
    typePayee(w, QStringLiteral("丙公司"));
    type(w, QStringLiteral("9"));
    // The code is given with spaces around it. The customer is found under "C02", so the code is
    // trimmed before it is stored.
    ModalAnswers<TInputQYBMFrm> add({[](TInputQYBMFrm *d) { d->QYBMEdit->setText(QStringLiteral(" C02 ")); d->BTOk->click(); }});
    w->TBSave->trigger();
    const auto added = dm->ConnData->select(QStringLiteral("select CompanyName, ShortName from Customer where CompanyCode='C02'"));
    QCOMPARE(added.size(), 1);
    QCOMPARE(added[0][0].toString(), QStringLiteral("丙公司"));
    // The short name written is the stub payee, which is the full name when no short name was set.
    QCOMPARE(added[0][1].toString(), QStringLiteral("丙公司")); // the stub payee
}

void TestCheque::emptyPayeeSkipsTheWriteBack()
{
    auto *w = open();
    type(w, QStringLiteral("3"));
    // The answer true says yes to saving without a payee. No write-back runs, so the code prompt
    // never appears and no customer is added.
    env->messages->answers = {true}; // yes, no payee
    ModalAnswers<TInputQYBMFrm> prompts({[](TInputQYBMFrm *d) { d->reject(); }});
    w->TBSave->trigger();
    QCOMPARE(prompts.shown, 0);
    QCOMPARE(chequeRows(), 1);
    QCOMPARE(dm->ConnData->select(QStringLiteral("select count(*) from Customer")).first().value(0).toInt(), 0);
}

void TestCheque::payeeWithTwoBankLines()
{
    addCustomer(QStringLiteral("C07"), QStringLiteral("一家很长名字的深圳市某某某某某某国际贸易有限责任公司"), QString(),
                QStringLiteral("招商银行\r\n建设银行"), QStringLiteral("111\r\n222"));
    auto *w = open();
    // The payee bank box stays hidden until a customer with banks is looked up.
    QVERIFY(w->skrbankEdit->isHidden());
    enterPayee(w, QStringLiteral("C07"));
    QVERIFY(!w->skrbankEdit->isHidden());
    QVERIFY(!w->SkrZHLabel->isHidden());
    // Two bank lines give two entries. The first entry's account, 111, is shown, and choosing the
    // second entry shows 222.
    QCOMPARE(w->skrbankEdit->count(), 2);
    QCOMPARE(w->skrzhEdit->text(), QStringLiteral("111"));
    w->skrbankEdit->setCurrentIndex(1);
    QCOMPARE(w->skrzhEdit->text(), QStringLiteral("222"));
    // Without a short name the stub takes the name whole, never cut unseen: the save asks for a
    // name that fits (longTextsRefusedOnTheField).
    QCOMPARE(w->cgskr->text(), w->skrEdit->text());
    // After the look-up, focus moves on to the amount.
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->CNMoneyEdit));
}

void TestCheque::pickedPayeeFillsTheStub_data()
{
    QTest::addColumn<QString>("typed"); // empty: the picker button
    QTest::newRow("picker button") << QString();
    QTest::newRow("Enter on part of the name") << QStringLiteral("某某");
}

void TestCheque::pickedPayeeFillsTheStub()
{
    QFETCH(QString, typed);
    addCustomer(QStringLiteral("C01"), QStringLiteral("深圳市某某科技有限公司"), QStringLiteral("某某科技"),
                QStringLiteral("招商银行"), QStringLiteral("755900001"));
    addCustomer(QStringLiteral("C02"), QStringLiteral("深圳市某某贸易有限公司"), QStringLiteral("某某贸易"), QString(), QString());
    auto *w = open();
    int pickerRows = -1;
    // The scripted picker records how many rows it shows, picks the first (C01) and presses OK.
    ModalAnswers<TCustomerForm> picker({[&](TCustomerForm *d) {
        pickerRows = d->visibleRowCount();
        d->selectVisibleRow(0); // C01
        QTest::mouseClick(d->BTOk, Qt::LeftButton);
    }});
    if (typed.isEmpty()) {
        QToolButton *button = nullptr;
        // The look-up button is found among skrEdit's tool buttons by its default action, the one
        // payee() names.
        for (QToolButton *b : w->skrEdit->findChildren<QToolButton *>())
            if (b->defaultAction() == w->payee()->lookupButton())
                button = b;
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        // Part of the name matches both customers, so Enter opens the picker with two rows instead
        // of filling the fields directly.
        typeText(w->skrEdit, typed);
        QTest::keyClick(w->skrEdit, Qt::Key_Return);
    }
    QCOMPARE(picker.shown, 1);
    QCOMPARE(pickerRows, 2);
    activate(w);
    QCOMPARE(w->skrEdit->text(), QStringLiteral("深圳市某某科技有限公司"));
    QCOMPARE(w->cgskr->text(), QStringLiteral("某某科技")); // as the exact match fills it
    // The compare is retried until it holds, because focus comes back to the amount only after the
    // picker has closed.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->CNMoneyEdit));
    QTest::keyClicks(w->CNMoneyEdit, QStringLiteral("100"));
    // Tab leaves the amount, which commits it. The save is then clicked on the toolbar button
    // itself rather than by triggering the action.
    QTest::keyClick(w->CNMoneyEdit, Qt::Key_Tab);
    QTest::mouseClick(w->findChild<QToolBar *>()->widgetForAction(w->TBSave), Qt::LeftButton);
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnMsgSaveSucess, int(MsgInformation)));

    const auto stored = dm->ConnData->select(QStringLiteral("select Payee, PayeeShortName, MoneyT from bank_check"));
    // 100 is stored as 100 × 10000 = 1000000 ten-thousandths.
    QCOMPARE(stored, (QList<QVariantList>{{QStringLiteral("深圳市某某科技有限公司"), QStringLiteral("某某科技"), 1000000}}));
    // The customer keeps his short name.
    QCOMPARE(dm->ConnData->select(QStringLiteral("select ShortName from Customer order by CompanyCode")),
             (QList<QVariantList>{{QStringLiteral("某某科技")}, {QStringLiteral("某某贸易")}}));
}

void TestCheque::printSetsVariablesAndOptionViews_data()
{
    // way as in checksInOrder. date, stub and payee set CheckDate, CheckCG and CheckSKR.
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("date");
    QTest::addColumn<bool>("stub");
    QTest::addColumn<bool>("payee");
    QTest::newRow("everything") << 0 << true << true << true;
    QTest::newRow("account only, no date") << 1 << false << true << true;
    QTest::newRow("no bank, no stub") << 2 << true << false << true;
    QTest::newRow("no payee") << 0 << true << true << false;
}

void TestCheque::printSetsVariablesAndOptionViews()
{
    QFETCH(int, way);
    QFETCH(bool, date);
    QFETCH(bool, stub);
    QFETCH(bool, payee);

    auto *w = open();
    w->checkbank->setItemIndex(way);
    w->CheckDate->setChecked(date);
    w->CheckCG->setChecked(stub);
    w->CheckSKR->setChecked(payee);
    w->skrEdit->setText(QStringLiteral("深圳市某某科技有限公司"));
    w->cgskr->setText(QStringLiteral("某某科技"));
    type(w, QStringLiteral("1234.56"));
    w->useing->setEditText(QStringLiteral("货款"));
    w->Memo1->setPlainText(QStringLiteral("附言"));
    w->mima->setText(QStringLiteral("8888"));
    // The answer false to the save question prints without saving, so no row is stored.
    env->messages->answers = {false}; // print without saving
    // JvBitBtn1 is the button these tests print with, and JvBitBtn3 the one they give up with.
    ModalAnswers<TprintFrm> printIt({[](TprintFrm *d) { d->JvBitBtn1->click(); }});
    w->TBPrint->trigger();
    QCOMPARE(env->messages->asked, QStringList{QStringLiteral("确定保存该支票吗？")});
    QCOMPARE(chequeRows(), 0);
    QCOMPARE(printIt.shown, 1);
    QCOMPARE(prints->printed, 1);
    QCOMPARE(CurrentReportName, QStringLiteral("通用支票"));

    ReportEngine &e = *dm->RMReport1;
    // A variable the engine does not hold reads as a default ReportValue's text.
    auto text = [&e](const char *name) { return e.value(QLatin1String(name)).value_or(ReportValue()).toText(); };
    QCOMPARE(text("skr"), QStringLiteral("深圳市某某科技有限公司"));
    QCOMPARE(text("Lskr"), QStringLiteral("某某科技"));
    QCOMPARE(text("BankNum"), OwnBankNum);
    QCOMPARE(text("mima"), QStringLiteral("8888"));
    // fkh carries the bank only with way 0. zhanghao is empty only with way 2.
    QCOMPARE(text("fkh"), way == 0 ? OwnBank : QString());
    QCOMPARE(text("zhanghao"), way == 2 ? QString() : OwnAccount);
    QCOMPARE(text("yongtu"), QStringLiteral("货款"));
    QCOMPARE(text("CurrencySymbol"), QStringLiteral("￥"));
    QCOMPARE(text("CurrencyName"), QStringLiteral("人民币"));
    // Money reaches the engine as an exact value, not as a double, and date as a DateTime.
    QVERIFY(e.value(QStringLiteral("Money"))->isExact());
    QCOMPARE(e.value(QStringLiteral("Money"))->toText(), QStringLiteral("1234.56"));
    QCOMPARE(e.value(QStringLiteral("date"))->type(), ReportValue::Type::DateTime);

    // What reached the printer.
    const QString printed = preparedText(prints->pages);
    QCOMPARE(printed.contains(QStringLiteral("深圳市某某科技有限公司")), payee);
    // The stub payee must be found as a whole view text (see preparedText). It prints only when
    // both the stub and the payee are checked.
    QCOMPARE(printed.contains(QStringLiteral("某某科技|")) || printed.endsWith(QStringLiteral("某某科技")), stub && payee);
    QCOMPARE(printed.contains(OwnBank), way == 0);
    QCOMPARE(printed.contains(OwnAccount), way != 2);
    // The date is checked through its year in capitals, which prints only when CheckDate is on.
    QCOMPARE(printed.contains(YearToCapitals(Today)), date);
    QVERIFY(printed.contains(QStringLiteral("壹仟贰佰叁拾肆圆伍角陆分")));
    QVERIFY(printed.contains(OwnBankNum));
    // The notes print only with the stub.
    QCOMPARE(printed.contains(QStringLiteral("附言")), stub);

    // The next print asks again: nothing was saved.
    env->messages->asked.clear();
    env->messages->answers = {false};
    ModalAnswers<TprintFrm> giveUp({[](TprintFrm *d) { d->JvBitBtn3->click(); }});
    w->TBPrint->trigger();
    QCOMPARE(env->messages->asked.size(), 1);
}

void TestCheque::printWithoutMoneyViewInMultiCurrencyTemplate()
{
    // The shipped cheque without its money box.
    const auto stored = dm->ConnData->select(QStringLiteral("select TemplateData from Basic_Report where TemplateCode='001'"));
    // The shipped template 001 is copied as JSON, its MoneyMemo1 object is dropped, and the copy
    // is stored as T99.
    QJsonObject doc = QJsonDocument::fromJson(stored.first().value(0).toByteArray()).object();
    QJsonArray pages = doc[QStringLiteral("pages")].toArray();
    QJsonObject page = pages[0].toObject();
    QJsonArray objects;
    for (const auto &o : page[QStringLiteral("objects")].toArray())
        if (o.toObject()[QStringLiteral("name")].toString() != u"MoneyMemo1")
            objects.append(o);
    page[QStringLiteral("objects")] = objects;
    pages[0] = page;
    doc[QStringLiteral("pages")] = pages;
    addTemplate(QStringLiteral("T99"), QStringLiteral("无金额框"), QJsonDocument(doc).toJson());

    // The window reads the template choice when it is made, so it is set before open().
    SelectedTemplateCode = QStringLiteral("T99");
    auto *w = open();
    w->skrEdit->setText(QStringLiteral("某某公司"));
    type(w, QStringLiteral("10"));
    env->messages->answers = {false};
    {
        ModalAnswers<TprintFrm> dialog({[](TprintFrm *d) { d->JvBitBtn3->click(); }});
        w->TBPrint->trigger();
        // Without the money box, a multi-currency print stops with SCnMsgMBJEMemoNotExist before
        // the print dialog ever opens.
        QCOMPARE(env->messages->shown.last(), qMakePair(SCnMsgMBJEMemoNotExist, int(MsgInformation)));
        QCOMPARE(dialog.shown, 0);
    }

    // A single-currency window needs no money box and sets no currency variables.
    delete w;
    // Read at creation, like the template. The currency box is disabled and the cells show no
    // symbol.
    SelectedMulCurrency = false;
    env->messages->shown.clear();
    w = open();
    QVERIFY(!w->BZComboBox->isEnabled());
    QCOMPARE(w->BZLabel->text(), SCnMoneyWB);
    QVERIFY(w->Currency->currencySymbol().isEmpty());
    w->skrEdit->setText(QStringLiteral("某某公司"));
    type(w, QStringLiteral("10"));
    // A single-currency stub shows the amount with two decimals and no symbol.
    QCOMPARE(w->cgMoney->text(), QStringLiteral("10.00"));
    env->messages->answers = {false};
    ModalAnswers<TprintFrm> printIt({[](TprintFrm *d) { d->JvBitBtn1->click(); }});
    w->TBPrint->trigger();
    QCOMPARE(printIt.shown, 1);
    QVERIFY(env->messages->shown.isEmpty());
    // No currency variable is set, so CurrencySymbol keeps the template's own value, which is
    // empty here.
    QCOMPARE(dm->RMReport1->value(QStringLiteral("CurrencySymbol"))->toText(), QString()); // the template's own
}

void TestCheque::printsToThePdfQueue()
{
    // The test needs a PDF queue named in TALLYFERN_TEST_PRINTER and skips without one.
    const QString queue = qEnvironmentVariable("TALLYFERN_TEST_PRINTER");
    if (queue.isEmpty())
        QSKIP("TALLYFERN_TEST_PRINTER is not set (scripts/start-cups.sh sets up the PDF queue)");
    // The recording print service is replaced by the real one, and prints is set to null because
    // nothing records the pages any more.
    setPrintServices(std::make_unique<PrintServices>()); // the real spooler
    prints = nullptr;

    auto *w = open();
    w->skrEdit->setText(QStringLiteral("深圳市某某科技有限公司"));
    type(w, QStringLiteral("1234.56"));
    w->useing->setEditText(QStringLiteral("货款"));
    // Yes to saving first. The payee is new, so the code prompt follows and gets K1, and the
    // cheque is stored before the print.
    env->messages->answers = {true}; // save first
    ModalAnswers<TInputQYBMFrm> prompt({[](TInputQYBMFrm *d) { d->QYBMEdit->setText(QStringLiteral("K1")); d->BTOk->click(); }});
    // The queue is captured by value into the scripted dialog, which chooses it as the printer.
    ModalAnswers<TprintFrm> printIt({[queue](TprintFrm *d) {
        d->PrinterNameBox->setCurrentText(queue);
        d->JvBitBtn1->click();
    }});
    w->TBPrint->trigger();
    QCOMPARE(printIt.shown, 1);
    QCOMPARE(chequeRows(), 1);
    // A message of any kind may be shown, but no error.
    for (const auto &m : env->messages->shown)
        QVERIFY2(m.second != MsgError, qPrintable(m.first));
    const QString job = dm->RMReport1->lastJobId();
    // The job id starts with the queue name and a hyphen.
    QVERIFY2(job.startsWith(queue + u'-'), qPrintable(job));

    // The document the queue took reads as this cheque.
    const QString content = spooledText(job);
    QVERIFY2(!content.isEmpty(), "the document the queue took cannot be read");
    QVERIFY2(content.contains(QStringLiteral("深圳市某某科技有限公司")), qPrintable(content));
    // (The text layer may give 角 as its radical form, so look around it.)
    QVERIFY(content.contains(QStringLiteral("壹仟贰佰叁拾肆圆伍")));
    QVERIFY(content.contains(QStringLiteral("陆分")));
    QVERIFY(content.contains(OwnAccount));
}

void TestCheque::longTextsRefusedOnTheField_data()
{
    QTest::addColumn<QString>("payee");
    QTest::addColumn<QString>("stub");
    // stubWidth is the width in mm given to the stub payee view of a copied template, and 0 keeps
    // the shipped template. field is the objectName the refusal sends focus to, caption the
    // field's name in the message, and variable the report variable that prints it.
    QTest::addColumn<double>("stubWidth"); // mm of the stub payee's box, 0 as shipped
    QTest::addColumn<QString>("field");    // the field the clerk is sent back to
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("variable"); // what the template prints it through
    // 42 characters: the column holds 60, the payee's box on the cheque fewer.
    const QString longPayee = QStringLiteral("深圳市某某某某国际贸易有限责任公司驻北京联络处第二办事处后勤服务中心综合管理部第三组");
    QTest::newRow("42-character payee") << longPayee << QStringLiteral("某某") << 0.0 << QStringLiteral("skrEdit")
                                        << QStringLiteral("收款人") << QStringLiteral("skr");
    // 20 characters, as many as the column holds, on a form whose stub has a narrower line.
    QTest::newRow("full stub payee, narrow stub") << QStringLiteral("某某公司") << QStringLiteral("深圳市某某某某国际贸易有限公司北京办事处")
                                                  << 20.0 << QStringLiteral("cgskr") << QStringLiteral("存根收款人")
                                                  << QStringLiteral("Lskr");
}

// A text the cheque cannot print is refused when it is saved, on its field, saying in the
// clerk's words how many of its characters the form holds; nothing is stored, the payee is not
// written to the customer book.
void TestCheque::longTextsRefusedOnTheField()
{
    QFETCH(QString, payee);
    QFETCH(QString, stub);
    QFETCH(double, stubWidth);
    QFETCH(QString, field);
    QFETCH(QString, caption);
    QFETCH(QString, variable);
    // The rows are kept honest: the payee row must really be 42 characters.
    QVERIFY(payee.size() == 42 || field != u"skrEdit");
    QString code = QStringLiteral("001");
    // A narrow stub uses a copy of template 001 stored as T31, with the Lskr view resized to
    // stubWidth × 7 mm and selected before open().
    if (stubWidth > 0) {
        code = QStringLiteral("T31");
        const QByteArray shipped = dm->ConnData->select(QStringLiteral("select TemplateData from Basic_Report where TemplateCode='001'"))
                                       .first().value(0).toByteArray();
        addTemplate(code, QStringLiteral("窄存根"), changedView(shipped, QStringLiteral("Lskr"), QSizeF(stubWidth, 7)));
        SelectedTemplateCode = code;
    }
    auto *w = open();
    // Tab leaves the payee before the stub payee is typed over.
    typeText(w->skrEdit, payee);
    QTest::keyClick(w->skrEdit, Qt::Key_Tab);
    typeText(w->cgskr, stub);
    type(w, QStringLiteral("100"));
    // Ctrl+S saves from anywhere in the window.
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    const QString text = field == u"cgskr" ? stub : payee;
    // charactersThatPrint measures, with the template's view for variable, how many leading
    // characters fit. The row is only meaningful when the text does not fit whole.
    const int fit = charactersThatPrint(code, variable, text);
    QVERIFY(fit > 0 && fit < text.size());
    // The message names the caption, then how many characters fit, then the text's length; for the
    // payee row the last argument is "42".
    QCOMPARE(env->messages->shown.last(),
             qMakePair(fillMessage(SCnMsgFieldDoesNotPrint, {caption, QString::number(fit), QString::number(text.size())}),
                       int(MsgInformation)));
    QCOMPARE(w->focusWidget()->objectName(), field);
    QCOMPARE(chequeRows(), 0);
    QVERIFY(!w->isSaved());
    // The refused save does not write the payee to the customer book.
    QCOMPARE(dm->ConnData->select(QStringLiteral("select count(*) from Customer")).first().value(0).toInt(), 0);
    // Cut to what fits, it is stored.
    if (field == u"cgskr")
        typeText(w->cgskr, stub.left(fit));
    else
        typeText(w->skrEdit, payee.left(fit));
    // The payee is new, so the code prompt appears once and gets K01.
    ModalAnswers<TInputQYBMFrm> prompt({[](TInputQYBMFrm *d) { giveCode(d, QStringLiteral("K01")); }});
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(prompt.shown, 1);
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnMsgSaveSucess, int(MsgInformation)));
    QCOMPARE(chequeRows(), 1);
}

void TestCheque::controlCharactersRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("caption");
    QTest::newRow("payee") << QStringLiteral("skrEdit") << QStringLiteral("收款人");
    QTest::newRow("use") << QStringLiteral("useing") << QStringLiteral("用途");
    QTest::newRow("notes") << QStringLiteral("Memo1") << QStringLiteral("备注");
}

// A text pasted with a control character in it is refused on its field.
void TestCheque::controlCharactersRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, caption);
    auto *w = open();
    typeText(w->skrEdit, QStringLiteral("某某公司"));
    type(w, QStringLiteral("100"));
    QWidget *target = w->findChild<QWidget *>(field);
    QVERIFY(target);
    // Combo boxes are pasted into through their line edit.
    if (auto *box = qobject_cast<QComboBox *>(target))
        target = box->lineEdit();
    // U+0007 is placed between two words, so only the control character is wrong with the text.
    QApplication::clipboard()->setText(QStringLiteral("货款\u0007三月"));
    target->setFocus();
    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    // The save is refused with the field's caption, and focus goes back to that field.
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(env->messages->shown.last(),
             qMakePair(fillMessage(SCnMsgFieldControlCharacters, caption), int(MsgInformation)));
    QCOMPARE(w->focusWidget()->objectName(), field);
    QCOMPARE(chequeRows(), 0);
}

// A cheque printed unsaved that the form cannot hold is refused by the print set-up, naming the
// field as the clerk knows it.
void TestCheque::printNamesTheField()
{
    auto *w = open();
    // The answer false prints without saving, so the print set-up sees a payee that was never
    // checked by a save.
    env->messages->answers = {false}; // not saved before the print
    // The same 42-character payee that longTextsRefusedOnTheField refuses on Save.
    typeText(w->skrEdit, QStringLiteral("深圳市某某某某国际贸易有限责任公司驻北京联络处第二办事处后勤服务中心综合管理部第三组"));
    QTest::keyClick(w->skrEdit, Qt::Key_Tab);
    typeText(w->cgskr, QStringLiteral("某某"));
    type(w, QStringLiteral("100"));
    // The print is pressed first. If the dialog is still visible afterwards, the print was
    // refused, and the dialog is given up so the test can go on.
    ModalAnswers<TprintFrm> dialog({[](TprintFrm *d) {
        d->JvBitBtn1->click();
        if (d->isVisible())
            d->JvBitBtn3->click();
    }});
    w->TBPrint->trigger();
    QCOMPARE(dialog.shown, 1);
    const QString message = env->messages->shown.last().first;
    QCOMPARE(env->messages->shown.last().second, int(MsgError));
    // The error quotes the field as 收款人 and does not give the template's view name, Memo2.
    QVERIFY2(message.contains(QStringLiteral("“收款人”")) && !message.contains(QStringLiteral("Memo2")), qPrintable(message));
}

// The amount is typed in the box of capitals; the empty box says so, and the cells and the
// stub's amount, which take no typing, say where it goes.
void TestCheque::amountSaysWhereItIsTyped()
{
    auto *w = open();
    QVERIFY(w->CNMoneyEdit->text().isEmpty());
    // The empty capitals box shows SCnAmountTypedHere, and the cells and the stub amount have
    // SCnAmountTypedElsewhere as their tooltip.
    QCOMPARE(w->CNMoneyEdit->placeholderText(), SCnAmountTypedHere);
    for (QWidget *display : std::initializer_list<QWidget *>{w->Currency, w->cgMoney})
        QCOMPARE(display->toolTip(), SCnAmountTypedElsewhere);
    // Drawn in the empty box, left as it is when the amount comes.
    const QImage empty = w->CNMoneyEdit->grab().toImage();
    w->CNMoneyEdit->setPlaceholderText(QString());
    QVERIFY(w->CNMoneyEdit->grab().toImage() != empty);
}

void TestCheque::screenshot()
{
    addCustomer(QStringLiteral("C07"), QStringLiteral("深圳市某某科技有限公司"), QStringLiteral("某某科技"),
                QStringLiteral("招商银行\n建设银行"), QStringLiteral("755900001\n4420001"));
    auto *w = open();
    enterPayee(w, QStringLiteral("C07"));
    type(w, QStringLiteral("1234.56"));
    w->useing->setEditText(QStringLiteral("货款"));
    w->Memo1->setPlainText(QStringLiteral("三月份货款"));
    w->mima->setText(QStringLiteral("2468135790"));
    // Focus is moved to the toolbar before the picture is taken.
    w->toolBar->setFocus();
    const QString out = qEnvironmentVariable("TALLYFERN_SCREENSHOT_DIR");
    // The window is filled before this check, so a test run without the directory still runs the
    // look-up and the typing.
    if (out.isEmpty())
        QSKIP("set TALLYFERN_SCREENSHOT_DIR to keep a picture of the window");
    QVERIFY(w->grab().save(out + QStringLiteral("/cheque-entry.png")));
}

// QTEST_MAIN creates the application and runs every slot in declaration order.
QTEST_MAIN(TestCheque)
#include "tst_cheque.moc"
