// The deposit slip: its entry window in both directions (which side is the own company's, what a
// change of direction empties), its checks in order, the stored row and the customer book after a
// save in each direction, its report variables and views; and the slip made from a cheque (both
// modes, the chooser over deposit-slip templates, the refusal of a slip that fails the checks,
// the per-mode stored flag). Prints go to a capturing printer, one to the PDF queue.
#include "app/SelectPJZLUnit.h"
#include "bills/entry/BankCheckInputUnit.h"
#include "bills/entry/BankJZDInputUnit.h"
#include "bills/entry/CurrencyEditUnit.h"
#include "bills/entry/InputQYBMUnit.h"
#include "bills/print/PrintUnit.h"
#include "data/DataMUnit.h"
#include "data/MessageTable.h"
#include "data/Settings.h"
#include "data/UserAction.h"
#include "libs/report/ReportEngine.h"
#include "libs/report/ReportUnits.h"
#include "tests/support/BillTestKit.h"
#include "tests/support/TestSupport.h"
#include "ui/TemplateChooser.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

using namespace BillTestKit;

namespace {

// Fixed date handed to startBills, so every date check is deterministic: the slip's date labels
// read 2024, 3 and 15, and the 15-day save window is counted from it (Today.addDays(16) and -16
// both fall outside).
const QDate Today(2024, 3, 15);
// Customer name stored in the customer book by addCustomer, then expected back in stored rows
// (RemitterName or PayeeName), in report variables and in printed or spooled text.
const QString Customer = QStringLiteral("深圳市某某科技有限公司");
// Message the slip shows for a bill count out of range; checksInOrder expects it for "32768", and
// "32767" and "0" pass.
const QString BillCountRange = QStringLiteral("票据张数只能是0到32767之间的整数！");

} // namespace

// Qt test case over the shared bill fixture; QtTest runs the private slots in order, each
// name_data slot feeding rows to its namesake, with init and cleanup around the tests. Windows
// opened through show() are collected in windows so cleanup can delete them.
class TestDepositSlip : public BillTestCase
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void formPictureHasTheSlipsProportions();
    void directionSwap_data();
    void directionSwap();
    void enterWalksTheOwnSideOnlyWhenPaid();
    void checksInOrder_data();
    void checksInOrder();
    void saveInEachDirection_data();
    void saveInEachDirection();
    void saveRefusedWholly();
    void longDrawerRefusedOnTheField();
    void reportVariablesInOrder_data();
    void reportVariablesInOrder();
    void windowPrintAndStubOption_data();
    void windowPrintAndStubOption();
    void slipFromChequeInBothModes_data();
    void slipFromChequeInBothModes();
    void slipFromChequeRefused_data();
    void slipFromChequeRefused();
    void slipSavedIsKeptPerMode();
    void chooserOverSeveralSlipTemplates();
    void newUserPrintsBothSlipsToThePdfQueue();
    void screenshot();

private:
    // The open helpers, show and activate put a window on screen and make it active, because
    // several checks read focusWidget, and focus only follows in the active window.
    TBankJZDInputFrm *openSlip();
    TBankCheckInputFrm *openCheque();
    void show(QWidget *w);
    void activate(QWidget *w);
    void typeAmount(AmountEdit *edit, const QString &amount);
    void enterName(QLineEdit *edit, const QString &text);
    void clickDirection(TBankJZDInputFrm *w, int index);
    void fillCounterparty(TBankJZDInputFrm *w, const QString &code);
    int slipRows();
    void addCustomer(const QString &code, const QString &name, const QString &banks, const QString &accounts);
    void addOwnBank(const QString &bank, const QString &account);
    QByteArray slipTemplate();
    void addSlipTemplate(const QString &code, const QString &name, const QByteArray &json);

    // Guarded pointers: a window already destroyed reads as null here, and deleting null does
    // nothing in cleanup.
    QList<QPointer<QWidget>> windows;
};

// Starts the bill environment on template code "002" and the fixed Today; "002" is also the
// TemplateCode the stored slips carry and the TemplateTypeCode that slipTemplate and
// addSlipTemplate use for deposit slips.
void TestDepositSlip::init()
{
    startBills(QStringLiteral("002"), Today);
    // As the program installs it: the bill chooser, captioned and filtered by the caller.
    setTemplateChooser([](QWidget *owner, const QString &caption, const TemplateRowFilter &filter) {
        TSelectPJZLFrm chooser(owner);
        chooser.setWindowTitle(caption);
        chooser.setRowFilter(filter);
        return chooser.exec() == QDialog::Accepted;
    });
}

// Deletes the test's windows first, then clears the chooser, and only then stops the bill
// environment.
void TestDepositSlip::cleanup()
{
    for (const QPointer<QWidget> &w : std::as_const(windows))
        delete w.data();
    windows.clear();
    setTemplateChooser({});
    stopBills();
}

// Registers the window for cleanup, gives it a fixed 1100 by 700 size, shows it and waits until it
// is active.
void TestDepositSlip::show(QWidget *w)
{
    windows << w;
    w->resize(1100, 700);
    w->show();
    activate(w);
}

TBankJZDInputFrm *TestDepositSlip::openSlip()
{
    auto *w = new TBankJZDInputFrm();
    show(w);
    return w;
}

// The cheque window is built while SelectedTemplateCode is "001";
// newUserPrintsBothSlipsToThePdfQueue sets it back to "002" before opening a slip.
TBankCheckInputFrm *TestDepositSlip::openCheque()
{
    SelectedTemplateCode = QStringLiteral("001");
    auto *w = new TBankCheckInputFrm();
    show(w);
    return w;
}

// Focus follows only in the active window; a modal dialog may have taken that from it.
void TestDepositSlip::activate(QWidget *w)
{
    // Activation is requested only when another window is active, and the wait fails the test if
    // it never arrives.
    if (QApplication::activeWindow() != w) {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }
}

// Types the amount key by key into the focused edit, then commits it; checks that read the amount
// back, such as LCurrency showing 88 after "88", come after this commit.
void TestDepositSlip::typeAmount(AmountEdit *edit, const QString &amount)
{
    activate(edit->window());
    edit->setFocus();
    QTest::keyClicks(edit, amount);
    edit->commit();
}

// Types a name and presses Enter, as a user looks a customer up.
void TestDepositSlip::enterName(QLineEdit *edit, const QString &text)
{
    activate(edit->window());
    edit->setFocus();
    edit->setText(text); // Chinese comes in through the input method, not as keys
    QTest::keyClick(edit, Qt::Key_Return);
}

// Clicks button 0 or 1 of the CheckJZWay group; a real click goes through the window's handlers,
// which write the jzdJZWay setting and, on a change, empty the entry. Direction 0 makes the own
// company the drawer, 1 the payee.
void TestDepositSlip::clickDirection(TBankJZDInputFrm *w, int index)
{
    w->CheckJZWay->buttons()->button(index)->click();
}

// Takes the customer of this code as the counterparty of the window's direction.
void TestDepositSlip::fillCounterparty(TBankJZDInputFrm *w, const QString &code)
{
    enterName(w->direction() == TBankJZDInputFrm::Issued ? w->SKRMCEdit : w->CPRMCEdit, code);
}

// Number of stored slips; tests compare it with 0, 1 or 2 to tell whether a save or a print stored
// a row.
int TestDepositSlip::slipRows()
{
    return dm->ConnData->select(QStringLiteral("select count(*) from bank_jzd")).first().value(0).toInt();
}

// Banks and accounts are newline-joined lists paired by position: with "招商银行\n建设银行" and
// "111\n222", choosing 建设银行 for a found customer brings account 222.
void TestDepositSlip::addCustomer(const QString &code, const QString &name, const QString &banks, const QString &accounts)
{
    dm->ConnData->execute(QStringLiteral("insert into Customer(CompanyCode,CompanyName,Bank,Account) values(:a,:b,:c,:d)"),
                          {{QStringLiteral("a"), code}, {QStringLiteral("b"), name}, {QStringLiteral("c"), banks},
                           {QStringLiteral("d"), accounts}});
}

// Adds a second own bank both to the bank table under the company's TaxNo and to the in-memory
// BankAccountList; with two own banks the slip opens with the own bank combo unselected (index
// -1), which the "without a bank" rows rely on.
void TestDepositSlip::addOwnBank(const QString &bank, const QString &account)
{
    dm->ConnData->execute(QStringLiteral("insert into bank(TaxNo,Bank,Account,BankCode) values(:a,:b,:c,'003')"),
                          {{QStringLiteral("a"), TaxNo}, {QStringLiteral("b"), bank}, {QStringLiteral("c"), account}});
    BankAccountList.add(bank, account);
}

// Template JSON of the deposit-slip template "002"; first() expects that row to exist.
QByteArray TestDepositSlip::slipTemplate()
{
    return dm->ConnData->select(QStringLiteral("select TemplateData from Basic_Report where TemplateCode='002'"))
        .first()
        .value(0)
        .toByteArray();
}

// A template inserted with TemplateTypeCode "002" counts as a deposit-slip template, so the cheque
// window's chooser offers it alongside "002"; MulCurrency is set to 1 and IsGrid to 0.
void TestDepositSlip::addSlipTemplate(const QString &code, const QString &name, const QByteArray &json)
{
    dm->ConnData->execute(QStringLiteral("insert into Basic_Report(TemplateCode,TemplateTypeCode,TemplateName,IsGrid,"
                                         "TemplateData,MulCurrency) values(:a,'002',:b,0,:c,1)"),
                          {{QStringLiteral("a"), code}, {QStringLiteral("b"), name}, {QStringLiteral("c"), json}});
}

// ---------------------------------------------------------------------------------------------

void TestDepositSlip::formPictureHasTheSlipsProportions()
{
    // Opens in the default direction, whose title carries 填开.
    auto *w = openSlip();
    // 212 mm × 102 mm, the size of the printed slip with its stub.
    QCOMPARE(w->Image1->sizeMm(), QSizeF(212, 102));
    QCOMPARE(w->windowTitle(), QStringLiteral("进帐单[填开]"));
    // Each listed edit and label must lie inside the slip picture; the object name in the message
    // tells which one does not.
    for (QWidget *f : std::initializer_list<QWidget *>{w->CPRMCEdit, w->SKRKHHEdit, w->Currency, w->LCurrency, w->BZMemo,
                                                       w->PJHMEdit, w->LPJHM})
        QVERIFY2(w->Image1->rect().contains(f->geometry()), qPrintable(f->objectName()));
    // QRect::bottom() is top + height - 1, so bottom() + 1 equal to top means the currency label
    // sits directly on the amount box with no gap and no overlap.
    QCOMPARE(w->sncCurrencyLabel1->geometry().bottom() + 1, w->Currency->geometry().top());
    QCOMPARE(w->sncCurrencyLabel2->geometry().bottom() + 1, w->LCurrency->geometry().top());
    // The date in figures on the slip and on the stub.
    QCOMPARE(w->RYear->text(), QStringLiteral("2024"));
    QCOMPARE(w->RMonth->text(), QStringLiteral("3"));
    QCOMPARE(w->LDay->text(), QStringLiteral("15"));
}

void TestDepositSlip::directionSwap_data()
{
    // An invalid QVariant means no jzdJZWay setting is written before the window opens, which
    // opens it in direction 1; a stored 0 or 1 opens in that direction.
    QTest::addColumn<QVariant>("stored"); // "jzdJZWay" before opening; invalid: none yet
    QTest::addColumn<int>("opensIn");
    QTest::newRow("first opening") << QVariant() << 1;
    QTest::newRow("stored 出票") << QVariant(0) << 0;
    QTest::newRow("stored 入票") << QVariant(1) << 1;
}

void TestDepositSlip::directionSwap()
{
    QFETCH(QVariant, stored);
    QFETCH(int, opensIn);
    // Only the rows with a stored value write the setting before the window opens.
    if (stored.isValid())
        IniWriteInteger(SetIniFile(), AppSection, QStringLiteral("jzdJZWay"), stored.toInt());
    addCustomer(QStringLiteral("C01"), Customer, QStringLiteral("招商银行"), QStringLiteral("755900001"));

    auto *w = openSlip();
    // Visits the opening direction and then the other one; for opensIn 1 the loop runs over {1,
    // 0}, and the second pass clicks 0 and expects 0 stored in jzdJZWay.
    for (int direction : {opensIn, 1 - opensIn}) {
        if (direction != opensIn) {
            clickDirection(w, direction);
            QCOMPARE(IniReadInteger(SetIniFile(), AppSection, QStringLiteral("jzdJZWay"), -1), direction);
        }
        QCOMPARE(int(w->direction()), direction);
        // In direction 0 the own company draws, so its side is the CPR fields and the counterparty
        // is the SKR fields; direction 1 swaps them.
        const bool ownDraws = direction == 0;
        QLineEdit *ownName = ownDraws ? w->CPRMCEdit : w->SKRMCEdit;
        QLineEdit *otherName = ownDraws ? w->SKRMCEdit : w->CPRMCEdit;
        QComboBox *ownBank = ownDraws ? w->CPRKHHEdit : w->SKRKHHEdit;
        QComboBox *ownAccount = ownDraws ? w->CPRZHEdit : w->SKRZHEdit;
        QComboBox *otherBank = ownDraws ? w->SKRKHHEdit : w->CPRKHHEdit;
        QComboBox *otherAccount = ownDraws ? w->SKRZHEdit : w->CPRZHEdit;
        QLabel *ownStubName = ownDraws ? w->LCPRMC : w->LSKRMC;

        // The own company: fixed name, its one bank and account chosen, lists pick-only.
        QCOMPARE(ownName->text(), Company);
        QVERIFY(ownName->isReadOnly());
        QVERIFY(!ownName->isEnabled());
        QCOMPARE(ownBank->currentText(), OwnBank);
        QCOMPARE(ownAccount->currentText(), OwnAccount);
        QVERIFY(!ownBank->isEditable());
        QVERIFY(!ownAccount->isEditable());
        QCOMPARE(ownStubName->text(), Company);
        // The counterparty: empty, looked up, its lists editable.
        QVERIFY(otherName->text().isEmpty());
        QVERIFY(otherName->isEnabled());
        QVERIFY(!otherName->isReadOnly());
        QVERIFY(otherBank->isEditable());
        QVERIFY(otherAccount->isEditable());
        QCOMPARE(otherBank->count(), 0);
        QCOMPARE(w->counterparty()->lookupEdit(), otherName);
        QVERIFY(w->counterparty()->lookupButton()->isVisible());
        // The own name's first action is kept but hidden, so its picker cannot be used.
        QVERIFY(!ownName->actions().isEmpty() && !ownName->actions().first()->isVisible()); // no picker

        // Fill in a whole entry, then the other direction empties it.
        fillCounterparty(w, QStringLiteral("C01"));
        QCOMPARE(otherName->text(), Customer);
        QCOMPARE(otherBank->currentText(), QStringLiteral("招商银行"));
        QCOMPARE(otherAccount->currentText(), QStringLiteral("755900001"));
        QVERIFY(w->isFound());
        QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->CNMoneyEdit));
        // Enter in the own side's name does nothing: it cannot be looked up.
        ownName->setEnabled(true);
        enterName(ownName, QStringLiteral("C01"));
        QCOMPARE(ownName->text(), QStringLiteral("C01"));
        ownName->setText(Company);
        ownName->setEnabled(false);
        typeAmount(w->CNMoneyEdit, QStringLiteral("88"));
        QCOMPARE(w->LCurrency->value(), Money::fromYuan(88));
        // Each entry field is mirrored on the stub labels (LPJZL, LPJZS, LPJHM), checked just
        // below.
        w->PJZLEdit->setEditText(QStringLiteral("转账支票"));
        w->PJZSEdit->setText(QStringLiteral("2"));
        w->PJHMEdit->setText(QStringLiteral("10203040"));
        w->BZMemo->setPlainText(QStringLiteral("货款"));
        QCOMPARE(w->LPJZL->text(), QStringLiteral("转账支票"));
        QCOMPARE(w->LPJZS->text(), QStringLiteral("2"));
        QCOMPARE(w->LPJHM->text(), QStringLiteral("10203040"));
        // A click on the direction already chosen keeps the entry.
        clickDirection(w, direction);
        QCOMPARE(otherName->text(), Customer);
        QCOMPARE(w->PJHMEdit->text(), QStringLiteral("10203040"));
    }
    // Back to where it opened: everything but the own company is empty again.
    clickDirection(w, opensIn);
    QVERIFY((opensIn == 0 ? w->SKRMCEdit : w->CPRMCEdit)->text().isEmpty());
    // A change of direction also zeroes the amount, empties the bill fields, notes and stub
    // labels, and clears the found and validated flags.
    QVERIFY(w->amount().isZero());
    QVERIFY(w->LCurrency->value().isZero());
    QVERIFY(w->CNMoneyEdit->text().isEmpty());
    QVERIFY(w->PJZLEdit->currentText().isEmpty());
    QVERIFY(w->PJZSEdit->text().isEmpty());
    QVERIFY(w->PJHMEdit->text().isEmpty());
    QVERIFY(w->BZMemo->toPlainText().isEmpty());
    QVERIFY(w->LPJZL->text().isEmpty());
    QVERIFY(w->LPJHM->text().isEmpty());
    QVERIFY(!w->isFound());
    QVERIFY(!w->isValidated());
}

void TestDepositSlip::enterWalksTheOwnSideOnlyWhenPaid()
{
    auto *w = openSlip();
    // With no stored setting the window opens in direction 1, where the own company is the payee
    // and its bank and account are on the SKR side.
    QCOMPARE(int(w->direction()), 1);
    // Enter walks the own payee's bank, then account, amount and notes; the bill type walks to
    // count and count to number.
    w->SKRKHHEdit->setFocus();
    QTest::keyClick(w->SKRKHHEdit, Qt::Key_Return);
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->SKRZHEdit));
    QTest::keyClick(w->SKRZHEdit, Qt::Key_Return);
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->CNMoneyEdit));
    QTest::keyClick(w->CNMoneyEdit, Qt::Key_Return);
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->BZMemo));
    w->PJZLEdit->setFocus();
    QTest::keyClick(w->PJZLEdit, Qt::Key_Return);
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->PJZSEdit));
    // The count box takes digits only: "1a-.2" leaves "12".
    QTest::keyClicks(w->PJZSEdit, QStringLiteral("1a-.2"));
    QCOMPARE(w->PJZSEdit->text(), QStringLiteral("12")); // digits only
    QTest::keyClick(w->PJZSEdit, Qt::Key_Return);
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->PJHMEdit));

    // In direction 0 the own side is the drawer, and Enter on its bank leaves focus where it is.
    clickDirection(w, 0);
    w->CPRKHHEdit->setFocus();
    QTest::keyClick(w->CPRKHHEdit, Qt::Key_Return);
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->CPRKHHEdit));
}

void TestDepositSlip::checksInOrder_data()
{
    // A row passes when message and focus are empty; otherwise it names the one information
    // message expected and the object name of the field that gets focus.
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("twoOwnBanks");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("bank");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    const QString n = Customer, b = QStringLiteral("招商银行"), a = QStringLiteral("755900001");
    // The payee-side message is expected for any payee failure and the drawer-side message for any
    // drawer failure, whichever side is the own company.
    const QString skr = SCnHPMsgSkrCheck, cpr = SCnHPMsgCprCheck;
    // 出票: the counterparty is the payee.
    QTest::newRow("payee name empty") << 0 << false << "" << b << a << "5" << "" << "" << skr << "SKRMCEdit";
    // A bank of a single blank counts as empty.
    QTest::newRow("payee bank one blank") << 0 << false << n << " " << a << "5" << "" << "" << skr << "SKRMCEdit";
    QTest::newRow("payee account empty") << 0 << false << n << b << "" << "5" << "" << "" << skr << "SKRMCEdit";
    // Two own banks leave the own drawer's bank unselected, so with a complete payee the drawer
    // check fails on CPRKHHEdit.
    QTest::newRow("own drawer without a bank") << 0 << true << n << b << a << "5" << "" << "" << cpr << "CPRKHHEdit";
    // 入票: the counterparty is the drawer, checked after the payee (the own company).
    QTest::newRow("own payee without a bank") << 1 << true << "" << "" << "" << "" << "" << "" << skr << "SKRKHHEdit";
    QTest::newRow("drawer name blank") << 1 << false << "  " << b << a << "5" << "" << "" << cpr << "CPRMCEdit";
    // The smallest amount passing is 1.00, so 0.99 is refused on the amount.
    QTest::newRow("0.99 is below 1.00") << 1 << false << n << b << a << "0.99" << "" << "" << SCnMsgJECheck
                                        << "CNMoneyEdit";
    // "123456789" has nine integer digits, one more than the amount box holds; "12345678.99" in
    // the last row has eight and passes.
    QTest::newRow("more than 8 integer digits") << 1 << false << n << b << a << "123456789" << "" << ""
                                                << QStringLiteral("金额太大，金额框只能容纳8位整数！") << "CNMoneyEdit";
    // 201 characters, one more than the 200 the notes allow.
    QTest::newRow("notes longer than the column") << 1 << false << n << b << a << "1" << "" << QString(201, u'注')
                                                  << QStringLiteral("“备注”最多只能有200个字符！") << "BZMemo";
    // 32768 is one past 32767, the largest count accepted in the next row.
    QTest::newRow("count beyond its column") << 1 << false << n << b << a << "1" << "32768" << "" << BillCountRange
                                             << "PJZSEdit";
    QTest::newRow("count 32767 passes") << 1 << false << n << b << a << "1.00" << "32767" << "" << "" << "";
    QTest::newRow("count 0 passes") << 0 << false << n << b << a << "12345678.99" << "0" << "" << "" << "";
}

void TestDepositSlip::checksInOrder()
{
    QFETCH(int, way);
    QFETCH(bool, twoOwnBanks);
    QFETCH(QString, name);
    QFETCH(QString, bank);
    QFETCH(QString, account);
    QFETCH(QString, amount);
    QFETCH(QString, count);
    QFETCH(QString, notes);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    // Added before the window opens, so the own bank combo starts unselected.
    if (twoOwnBanks)
        addOwnBank(QStringLiteral("中国银行深圳分行"), QStringLiteral("7770001"));
    IniWriteInteger(SetIniFile(), AppSection, QStringLiteral("jzdJZWay"), way);
    auto *w = openSlip();
    // One own bank is chosen at opening (index 0); two leave none chosen (-1).
    QCOMPARE((way == 0 ? w->CPRKHHEdit : w->SKRKHHEdit)->currentIndex(), twoOwnBanks ? -1 : 0);
    // A counterparty typed by hand, with its bank and account.
    QLineEdit *other = way == 0 ? w->SKRMCEdit : w->CPRMCEdit;
    other->setText(name);
    (way == 0 ? w->SKRKHHEdit : w->CPRKHHEdit)->setEditText(bank);
    (way == 0 ? w->SKRZHEdit : w->CPRZHEdit)->setEditText(account);
    if (!amount.isEmpty())
        typeAmount(w->CNMoneyEdit, amount);
    w->PJZSEdit->setText(count);
    w->BZMemo->setPlainText(notes);

    // The result is read as whether checkstaus got through every check; it must agree with the
    // window's validated flag.
    const bool passed = runUserAction([w] { w->checkstaus(); });
    QCOMPARE(passed, focus.isEmpty());
    QCOMPARE(w->isValidated(), passed);
    if (passed)
        return;
    // Exactly one message, of information kind, and nothing else shown.
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{message, MsgInformation}}));
    QCOMPARE(w->focusWidget() ? w->focusWidget()->objectName() : QString(), focus);

    // The save refuses the same way and stores nothing.
    env->messages->shown.clear();
    w->TBSave->trigger();
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{message, MsgInformation}}));
    QCOMPARE(slipRows(), 0);
}

void TestDepositSlip::saveInEachDirection_data()
{
    QTest::addColumn<int>("way");
    // The bank and account the counterparty ends up with: chosen from the book when the bank is
    // there, typed otherwise.
    QTest::addColumn<QString>("bank");    // as chosen or typed for the counterparty
    QTest::addColumn<QString>("account");
    // The customer's bank and account lists after the save: 建设银行/222 is already in the book so
    // nothing changes, while 农业银行/333 is appended to both lists.
    QTest::addColumn<QString>("bookBanks");    // the customer's memos after the save
    QTest::addColumn<QString>("bookAccounts");
    QTest::newRow("出票, an account the customer has") << 0 << "建设银行" << "222" << "招商银行\n建设银行" << "111\n222";
    QTest::newRow("入票, a new account") << 1 << "农业银行" << "333" << "招商银行\n建设银行\n农业银行"
                                         << "111\n222\n333";
}

void TestDepositSlip::saveInEachDirection()
{
    QFETCH(int, way);
    QFETCH(QString, bank);
    QFETCH(QString, account);
    QFETCH(QString, bookBanks);
    QFETCH(QString, bookAccounts);

    addCustomer(QStringLiteral("C01"), Customer, QStringLiteral("招商银行\n建设银行"), QStringLiteral("111\n222"));
    // With the stub option off before opening, CounterfoilPrint is stored as 0.
    IniWriteBool(SetIniFile(), AppSection, QStringLiteral("jzdcheckCG"), false);
    IniWriteInteger(SetIniFile(), AppSection, QStringLiteral("jzdJZWay"), way);
    auto *w = openSlip();
    QVERIFY(!w->CheckCG->isChecked());
    fillCounterparty(w, QStringLiteral("C01"));
    QComboBox *otherBank = way == 0 ? w->SKRKHHEdit : w->CPRKHHEdit;
    QComboBox *otherAccount = way == 0 ? w->SKRZHEdit : w->CPRZHEdit;
    // A bank found in the list is selected, which brings its paired account; an unknown bank and
    // account are typed into the editable combos.
    const int known = otherBank->findText(bank);
    if (known >= 0) {
        otherBank->setCurrentIndex(known); // a found customer's bank brings its account
        QCOMPARE(otherAccount->currentText(), account);
    } else {
        otherBank->setEditText(bank);
        otherAccount->setEditText(account);
    }
    typeAmount(w->CNMoneyEdit, QStringLiteral("1234.56"));
    // The bill type is typed with surrounding spaces and expected trimmed in BillType.
    w->PJZLEdit->setEditText(QStringLiteral(" 转账支票 "));
    w->PJHMEdit->setText(QStringLiteral("10203040"));
    w->BZMemo->setPlainText(QStringLiteral("三月货款"));
    // Choosing 美元 stores "US$" in CurrencyStyle.
    w->BZComboBox->setCurrentText(QStringLiteral("美元"));
    w->TBSave->trigger();
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnMsgSaveSucess, int(MsgInformation)));
    QVERIFY(w->isSaved());
    QVERIFY(!w->TBSave->isEnabled());

    const auto rows = dm->ConnData->select(QStringLiteral(
        "select TaxNo,RemitterName,RemitterBank,RemitterAccount,PayeeName,PayeeBank,PayeeAccount,MoneyT,MakeDate,Notes,"
        "BillType,BillCount,BillNumber,CounterfoilPrint,MakeWay,CurrencyStyle,TemplateCode from bank_jzd"));
    QCOMPARE(rows.size(), 1);
    const QVariantList r = rows.first();
    const QStringList own{Company, OwnBank, OwnAccount};
    const QStringList other{Customer, bank, account};
    // Direction 0 makes the own company the drawer (Remitter columns) and the counterparty the
    // payee; direction 1 is the reverse.
    const QStringList drawer = way == 0 ? own : other, payee = way == 0 ? other : own;
    QCOMPARE(r[0].toString(), TaxNo);
    QCOMPARE((QStringList{r[1].toString(), r[2].toString(), r[3].toString()}), drawer);
    QCOMPARE((QStringList{r[4].toString(), r[5].toString(), r[6].toString()}), payee);
    // MoneyT holds the amount in ten-thousandths: 1234.56 is stored as 12345600 (and 2000 as
    // 20000000 in slipFromChequeInBothModes).
    QCOMPARE(r[7].toLongLong(), 12345600LL);
    // MakeDate is Today at midnight.
    QCOMPARE(r[8].toString(), QStringLiteral("2024-03-15 00:00:00"));
    QCOMPARE(r[9].toString(), QStringLiteral("三月货款"));
    QCOMPARE(r[10].toString(), QStringLiteral("转账支票"));
    // An empty count is stored as 0.
    QCOMPARE(r[11].toInt(), 0); // no count typed
    QCOMPARE(r[12].toString(), QStringLiteral("10203040"));
    QCOMPARE(r[13].toInt(), 0);
    // MakeWay stores the direction the slip was saved in.
    QCOMPARE(r[14].toInt(), way);
    QCOMPARE(r[15].toString(), QStringLiteral("US$"));
    QCOMPARE(r[16].toString(), QStringLiteral("002"));

    // The counterparty's side went back to the book; the earlier lines stay as they were.
    const auto book = dm->ConnData->select(QStringLiteral("select Bank, Account from Customer where CompanyCode='C01'"));
    QCOMPARE(book.first().value(0).toString(), bookBanks);
    QCOMPARE(book.first().value(1).toString(), bookAccounts);
    // The write-back updates the existing customer rather than adding one.
    QCOMPARE(dm->ConnData->select(QStringLiteral("select count(*) from Customer")).first().value(0).toInt(), 1);

    // A new direction is a new entry: saved cleared, 保存 enabled, and a print asks again.
    clickDirection(w, 1 - way);
    QVERIFY(!w->isSaved());
    QVERIFY(w->TBSave->isEnabled());
    // 新增 offers the bill type just stored, and keeps the own company's one bank and account.
    w->TBAdd->trigger();
    QCOMPARE((way == 0 ? w->SKRKHHEdit : w->CPRKHHEdit)->currentText(), OwnBank);
    QCOMPARE((way == 0 ? w->SKRZHEdit : w->CPRZHEdit)->currentText(), OwnAccount);
    // The bill type list now offers the one type stored, trimmed.
    QCOMPARE(w->PJZLEdit->count(), 1);
    QCOMPARE(w->PJZLEdit->itemText(0), QStringLiteral("转账支票"));

    // A counterparty not in the book: Yes to the question, typed bank and account, then a code.
    QLineEdit *name = way == 0 ? w->CPRMCEdit : w->SKRMCEdit; // the other direction now
    // The queued Yes answers the not-found question asked when the name is not in the book.
    env->messages->answers = {true};
    enterName(name, QStringLiteral("新客户有限公司"));
    QCOMPARE(env->messages->asked.last(), SCnMsgNotFound);
    QVERIFY(!w->isFound());
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(way == 0 ? w->CPRKHHEdit : w->SKRKHHEdit));
    (way == 0 ? w->CPRKHHEdit : w->SKRKHHEdit)->setEditText(QStringLiteral("交通银行"));
    (way == 0 ? w->CPRZHEdit : w->SKRZHEdit)->setEditText(QStringLiteral("444"));
    typeAmount(w->CNMoneyEdit, QStringLiteral("10"));
    w->PJZSEdit->setText(QStringLiteral("3"));
    // The save asks once for a code for the new customer; the handler enters N01 and confirms, and
    // the customer is added with the typed bank and account.
    ModalAnswers<TInputQYBMFrm> prompt({[](TInputQYBMFrm *d) {
        d->QYBMEdit->setText(QStringLiteral("N01"));
        d->BTOk->click();
    }});
    w->TBSave->trigger();
    QCOMPARE(prompt.shown, 1);
    QCOMPARE(slipRows(), 2);
    const auto added = dm->ConnData->select(
        QStringLiteral("select CompanyName, Bank, Account from Customer where CompanyCode='N01'"));
    QCOMPARE(added.size(), 1);
    QCOMPARE(added[0][0].toString(), QStringLiteral("新客户有限公司"));
    QCOMPARE(added[0][1].toString(), QStringLiteral("交通银行"));
    QCOMPARE(added[0][2].toString(), QStringLiteral("444"));
    // The newest row carries the typed count 3 and the direction switched to.
    QCOMPARE(dm->ConnData->select(QStringLiteral("select BillCount, MakeWay from bank_jzd order by ID desc")).first(),
             (QVariantList{3, 1 - way}));
}

void TestDepositSlip::saveRefusedWholly()
{
    addCustomer(QStringLiteral("C01"), Customer, QStringLiteral("招商银行"), QStringLiteral("111"));
    auto *w = openSlip();
    fillCounterparty(w, QStringLiteral("C01"));
    // In the default direction 1 the counterparty is the drawer, so this account goes on the CPR
    // side and becomes a new account for C01.
    w->CPRZHEdit->setEditText(QStringLiteral("999")); // a new account for the customer
    typeAmount(w->CNMoneyEdit, QStringLiteral("50"));

    // Outside the date window: refused, naming the slip, the date back to today.
    w->Datecheck->setDate(Today.addDays(16));
    w->TBSave->trigger();
    QCOMPARE(env->messages->shown,
             (QList<QPair<QString, int>>{{QStringLiteral("只能保存当前日期前后15天内的进帐单！"), MsgError}}));
    QCOMPARE(w->Datecheck->date(), Today);

    // A write-back the book refuses takes the slip with it.
    dm->ConnData->execute(QStringLiteral(
        "create trigger refuse before update on Customer begin select raise(abort, 'book locked'); end"));
    w->TBSave->trigger();
    // The message starts with the save error, then the general database error, then the
    // EDatabaseError text, separated by CRLF.
    QVERIFY(env->messages->shown.last().first.startsWith(SCnMsgSaveError + QStringLiteral("\r\n") + SCnDbErrGeneral
                                                         + QStringLiteral("\r\nEDatabaseError ")));
    QCOMPARE(slipRows(), 0);
    QVERIFY(!w->isSaved());
    // Once the trigger is gone the same save stores the slip and appends 999 to the customer's
    // accounts.
    dm->ConnData->execute(QStringLiteral("drop trigger refuse"));
    w->TBSave->trigger();
    QCOMPARE(slipRows(), 1);
    QCOMPARE(dm->ConnData->select(QStringLiteral("select Account from Customer")).first().value(0).toString(),
             QStringLiteral("111\n999"));
}

// A drawer's name the slip's drawer box cannot print is refused when the slip is saved, on the
// field, saying how many of its characters the box holds; the book is not written.
void TestDepositSlip::longDrawerRefusedOnTheField()
{
    // In the Received direction the counterparty is the drawer, so the long name goes in
    // CPRMCEdit.
    IniWriteInteger(SetIniFile(), AppSection, QStringLiteral("jzdJZWay"), TBankJZDInputFrm::Received);
    auto *w = openSlip();
    // 31 characters: the column holds more, the box on the slip fewer.
    const QString drawer = QStringLiteral("深圳市某某某某国际贸易有限责任公司驻北京联络处第二办事处后勤部");
    QCOMPARE(drawer.size(), 31);
    typeText(w->CPRMCEdit, drawer);
    w->CPRKHHEdit->setEditText(QStringLiteral("招商银行"));
    w->CPRZHEdit->setEditText(QStringLiteral("111"));
    typeAmount(w->CNMoneyEdit, QStringLiteral("50"));
    // Ctrl+S starts the save.
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    // Counts how many of the drawer's characters fit the @CprMemo view of template "002"; the test
    // means something only when that is above 0 and below 31.
    const int fit = charactersThatPrint(QStringLiteral("002"), QStringLiteral("@CprMemo"), drawer);
    QVERIFY(fit > 0 && fit < drawer.size());
    // The message names the field, the characters that fit and the name's full length.
    QCOMPARE(env->messages->shown.last(),
             qMakePair(fillMessage(SCnMsgFieldDoesNotPrint, {QStringLiteral("出票人全称"), QString::number(fit),
                                                             QString::number(drawer.size())}),
                       int(MsgInformation)));
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->CPRMCEdit));
    QCOMPARE(slipRows(), 0);
    // The refusal comes before the book is written, so the drawer is not added as a customer.
    QCOMPARE(dm->ConnData->select(QStringLiteral("select count(*) from Customer")).first().value(0).toInt(), 0);
}

void TestDepositSlip::reportVariablesInOrder_data()
{
    QTest::addColumn<QString>("view");
    // An empty size means the row removes the view instead of resizing it.
    QTest::addColumn<QSizeF>("sizeMm"); // empty: the view is missing
    QTest::addColumn<QString>("message");
    // The last variable JZDReportVariables sets before it stops; for a passing row it is pjhm, the
    // last in order.
    QTest::addColumn<QString>("lastSet");  // the variable set just before the print ended
    QTest::addColumn<QString>("firstUnset");
    QTest::addColumn<bool>("prints"); // the name fits its view

    // Sizes given in report units are converted to millimetres: w29 makes CprMemo 29 units wide
    // and h3 makes SkrMemo 3 units high, both refused with the view's "small" message.
    const double w29 = ReportUnits::toMm(29), h3 = ReportUnits::toMm(3);
    QTest::newRow("complete") << QString() << QSizeF() << QString() << "pjhm" << QString() << true;
    // A missing CprMemo stops the setting after cpr, so cprzh keeps the template's own value.
    QTest::newRow("CprMemo missing") << "CprMemo" << QSizeF() << SCnJZDMsgCprMemoNotExist << "cpr" << "cprzh" << false;
    QTest::newRow("CprMemo 29 wide") << "CprMemo" << QSizeF(w29, 10) << SCnJZDMsgCprMemoSmall << "cpr" << "cprzh" << false;
    // Large enough for the window's check, but about a millimetre high: no legible size fits,
    // so the print refuses the name rather than cut it.
    QTest::newRow("CprMemo just over 30 by 4") << "CprMemo" << QSizeF(ReportUnits::toMm(30.01), ReportUnits::toMm(4.01))
                                               << QString() << "pjhm" << QString() << false;
    QTest::newRow("SkrMemo missing") << "SkrMemo" << QSizeF() << SCnJZDPMsgSkrMemoNotExist << "skr" << "skrzh" << false;
    QTest::newRow("SkrMemo 3 high") << "SkrMemo" << QSizeF(40, h3) << SCnJZDMsgSkrMemoSmall << "skr" << "skrzh" << false;
    // A missing LMoney stops after notes, before CurrencySymbol.
    QTest::newRow("LMoney missing") << "LMoney" << QSizeF() << SCnMsgMBJEMemoNotExist << "notes" << "CurrencySymbol"
                                    << false;
}

void TestDepositSlip::reportVariablesInOrder()
{
    QFETCH(QString, view);
    QFETCH(QSizeF, sizeMm);
    QFETCH(QString, message);
    QFETCH(QString, lastSet);
    QFETCH(QString, firstUnset);
    QFETCH(bool, prints);

    QByteArray json = slipTemplate();
    if (!view.isEmpty())
        json = changedView(json, view, sizeMm.isEmpty() ? std::nullopt : std::optional<QSizeF>(sizeMm));
    ReportEngine &e = *dm->RMReport1;
    QString error;
    // Loads the changed template into the shared engine that the window's prints also use; a load
    // failure stops the test with the engine's error.
    QVERIFY2(e.loadFromData(json, QStringLiteral("进账单"), &error), qPrintable(error));

    // Every field gets a distinct value so each variable can be traced; the drawer's square
    // brackets are what the prepare check below needs to find printed as typed.
    JzdPrintRecord r;
    r.date = QDateTime(Today, QTime(0, 0));
    r.amount = Money::fromYuan(500);
    r.drawer = QStringLiteral("[出票]单位");
    r.drawerAccount = QStringLiteral("111");
    r.drawerBank = QStringLiteral("工行");
    r.payee = QStringLiteral("收款单位");
    r.payeeAccount = QStringLiteral("222");
    r.payeeBank = QStringLiteral("建行");
    r.notes = QStringLiteral("备注");
    r.billType = QStringLiteral("支票");
    r.billCount = QStringLiteral("1");
    r.billNumber = QStringLiteral("No1");
    r.multiCurrency = true;
    r.currencySymbol = QStringLiteral("HK$");
    r.currencyName = QStringLiteral("港币");
    // Runs inside runUserAction, whose result is true only when no check stopped the setting,
    // which must match an empty expected message.
    const bool done = runUserAction([&] { JZDReportVariables(e, false, r); });
    QCOMPARE(done, message.isEmpty());
    QList<QPair<QString, int>> said;
    if (!message.isEmpty())
        said.append({message, MsgInformation});
    QCOMPARE(env->messages->shown, said);

    // Typed values first, whatever follows.
    QCOMPARE(e.value(QStringLiteral("date"))->type(), ReportValue::Type::DateTime);
    QVERIFY(e.value(QStringLiteral("Money"))->isExact());
    const QStringList order{"cpr", "cprzh", "cprbank", "skr", "skrzh", "skrbank", "notes",
                            "CurrencySymbol", "CurrencyName", "pjzl", "pjzs", "pjhm"};
    const QStringList values{r.drawer, "111", "工行", r.payee, "222", "建行", "备注", "HK$",
                             "港币", "支票", "1", "No1"};
    // Each variable up to the last one set starts with its record value; each one after it must
    // not, so it still holds the template's own text.
    const int last = int(order.indexOf(lastSet));
    QVERIFY(last >= 0);
    for (int i = 0; i < order.size(); ++i) {
        const QString v = textOf(e, order[i]);
        if (i <= last)
            QVERIFY2(v.startsWith(values[i]), qPrintable(order[i] + u'=' + v));
        else
            QVERIFY2(!v.startsWith(values[i]), qPrintable(order[i] + u'=' + v)); // the template's own
    }
    // The first variable left unset must come right after the last one set.
    if (!firstUnset.isEmpty())
        QCOMPARE(order.indexOf(firstUnset), last + 1);
    if (done) {
        // The name views carry the names as typed, never read as expressions.
        QString prepError;
        // prepare is tried only when the variables were all set; the 30.01 by 4.01 row gets that
        // far but must fail here, with an error naming the CprMemo view and the drawer.
        const auto prepared = e.prepare(&prepError);
        QCOMPARE(bool(prepared), prints);
        if (prints)
            QVERIFY(preparedTexts(*prepared).contains(r.drawer));
        else
            QVERIFY2(prepError.contains(QStringLiteral("“CprMemo”")) && prepError.contains(r.drawer), qPrintable(prepError));
    }
}

void TestDepositSlip::windowPrintAndStubOption_data()
{
    QTest::addColumn<bool>("stub");
    QTest::addColumn<bool>("multiCurrency");
    QTest::newRow("stub, several currencies") << true << true;
    QTest::newRow("no stub, one currency") << false << false;
}

void TestDepositSlip::windowPrintAndStubOption()
{
    QFETCH(bool, stub);
    QFETCH(bool, multiCurrency);
    // The multi-currency flag is set before the window opens; CurrencySymbol carries ￥ only with
    // it.
    SelectedMulCurrency = multiCurrency;
    addCustomer(QStringLiteral("C01"), Customer, QStringLiteral("招商银行"), QStringLiteral("755900001"));
    auto *w = openSlip();
    // The first click writes the setting whatever the state; a second click follows only when the
    // state differs from the row's stub value. Reading with the default !stub shows the value was
    // really stored.
    w->CheckCG->click();
    if (w->CheckCG->isChecked() != stub)
        w->CheckCG->click();
    QCOMPARE(IniReadBool(SetIniFile(), AppSection, QStringLiteral("jzdcheckCG"), !stub), stub);
    fillCounterparty(w, QStringLiteral("C01"));
    typeAmount(w->CNMoneyEdit, QStringLiteral("1234.56"));
    w->PJHMEdit->setText(QStringLiteral("NO-778899"));
    // No to the save question: the slip prints without being stored, so no row is added.
    env->messages->answers = {false}; // print without saving
    // The print dialog is answered with printIt, and exactly one page set must reach the capturing
    // printer.
    ModalAnswers<TprintFrm> dialog({printIt});
    w->TBPrint->trigger();
    QCOMPARE(env->messages->asked, QStringList{QStringLiteral("确定保存该进帐单吗？")});
    QCOMPARE(dialog.shown, 1);
    QCOMPARE(prints->printed, 1);
    QCOMPARE(slipRows(), 0);
    QCOMPARE(CurrentReportName, QStringLiteral("进帐单"));

    ReportEngine &e = *dm->RMReport1;
    QCOMPARE(textOf(e, QStringLiteral("cpr")), Customer);
    // In the default direction 1 the customer is the drawer (cpr) and the own company the payee
    // (skr, skrzh).
    QCOMPARE(textOf(e, QStringLiteral("skr")), Company);
    QCOMPARE(textOf(e, QStringLiteral("skrzh")), OwnAccount);
    QCOMPARE(textOf(e, QStringLiteral("cprbank")), QStringLiteral("招商银行"));
    QCOMPARE(e.value(QStringLiteral("Money"))->toText(), QStringLiteral("1234.56"));
    QCOMPARE(e.value(QStringLiteral("date"))->type(), ReportValue::Type::DateTime);
    QCOMPARE(textOf(e, QStringLiteral("CurrencySymbol")), multiCurrency ? QStringLiteral("￥") : QString());
    QCOMPARE(textOf(e, QStringLiteral("pjhm")), QStringLiteral("NO-778899"));
    QCOMPARE(textOf(e, QStringLiteral("pjzs")), QString()); // no count typed: the template's own

    // What reached the printer: the stub repeats the parties only when it is printed.
    const QStringList printed = preparedTexts(prints->pages);
    // With the stub printed the counterparty name and own account appear twice, once on the slip
    // and once on the stub.
    QCOMPARE(printed.count(Customer), stub ? 2 : 1);
    QCOMPARE(printed.count(OwnAccount), stub ? 2 : 1);
    QVERIFY(printed.contains(QStringLiteral("NO-778899")));
    // The amount in words for 1234.56 must be found somewhere in the printed texts joined with
    // "|".
    QVERIFY(printed.join(u'|').contains(QStringLiteral("壹仟贰佰叁拾肆圆伍角陆分")));
}

void TestDepositSlip::slipFromChequeInBothModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("出票进帐单") << 0;
    QTest::newRow("入票进帐单") << 1;
}

void TestDepositSlip::slipFromChequeInBothModes()
{
    QFETCH(int, mode);
    addCustomer(QStringLiteral("C01"), Customer, QStringLiteral("招商银行"), QStringLiteral("755900001"));
    // The stub option is off before the cheque opens; the slips made from it store
    // CounterfoilPrint 0 and print the customer once.
    IniWriteBool(SetIniFile(), AppSection, QStringLiteral("jzdcheckCG"), false);
    auto *w = openCheque();
    enterName(w->skrEdit, QStringLiteral("C01"));
    typeAmount(w->CNMoneyEdit, QStringLiteral("2000"));
    w->Memo1->setPlainText(QStringLiteral(" 附言 "));
    w->PJZLEdit->setEditText(QStringLiteral("转账支票"));
    w->PJHMEdit->setText(QStringLiteral("30405060"));
    env->messages->answers = {true};
    ModalAnswers<TprintFrm> dialog({printIt});
    // The chooser would be rejected if it opened; zero showings prove that a single deposit-slip
    // template is taken without one.
    ModalAnswers<TSelectPJZLFrm> chooser({[](TSelectPJZLFrm *d) { d->reject(); }});
    (mode == 0 ? w->TBItem1 : w->TBItem2)->trigger();
    // TBItem1 makes the mode 0 slip and TBItem2 the mode 1 slip.
    QCOMPARE(chooser.shown, 0); // one deposit-slip template: taken without asking
    QCOMPARE(env->messages->asked, QStringList{QStringLiteral("确定保存该进帐单吗？")});
    QCOMPARE(dialog.shown, 1);
    // The stored flag is set only for the mode just made.
    QVERIFY(w->isSlipSaved(mode));
    QVERIFY(!w->isSlipSaved(1 - mode));
    QVERIFY(!w->isSaved()); // the cheque itself is not stored
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{})); // no success message

    const auto rows = dm->ConnData->select(QStringLiteral(
        "select RemitterName,RemitterBank,RemitterAccount,PayeeName,PayeeBank,PayeeAccount,MoneyT,Notes,BillType,"
        "BillCount,BillNumber,CounterfoilPrint,MakeWay,CurrencyStyle,TemplateCode from bank_jzd"));
    QCOMPARE(rows.size(), 1);
    const QVariantList r = rows.first();
    const QStringList own{Company, OwnBank, OwnAccount};
    const QStringList other{Customer, QStringLiteral("招商银行"), QStringLiteral("755900001")};
    QCOMPARE((QStringList{r[0].toString(), r[1].toString(), r[2].toString()}), mode == 0 ? own : other);
    QCOMPARE((QStringList{r[3].toString(), r[4].toString(), r[5].toString()}), mode == 0 ? other : own);
    QCOMPARE(r[6].toLongLong(), 20000000LL);
    // Notes are stored trimmed as 附言, while the notes report variable at the end keeps the spaces.
    QCOMPARE(r[7].toString(), QStringLiteral("附言"));
    QCOMPARE(r[8].toString(), QStringLiteral("转账支票"));
    // No count was typed on the cheque, yet the slip stores a count of 1.
    QCOMPARE(r[9].toInt(), 1);
    QCOMPARE(r[10].toString(), QStringLiteral("30405060"));
    QCOMPARE(r[11].toInt(), 0);
    QCOMPARE(r[12].toInt(), mode);
    // CurrencyStyle is "￥".
    QCOMPARE(r[13].toString(), QStringLiteral("￥"));
    QCOMPARE(r[14].toString(), QStringLiteral("002"));
    // The slip leaves the customer book alone.
    QCOMPARE(dm->ConnData->select(QStringLiteral("select Bank from Customer")).first().value(0).toString(),
             QStringLiteral("招商银行"));

    ReportEngine &e = *dm->RMReport1;
    QCOMPARE(CurrentReportName, QStringLiteral("进帐单"));
    // Mode 0 makes the own company the drawer, so cpr is Company and skrzh the customer's account;
    // mode 1 is the reverse.
    QCOMPARE(textOf(e, QStringLiteral("cpr")), mode == 0 ? Company : Customer);
    QCOMPARE(textOf(e, QStringLiteral("skrzh")), mode == 0 ? QStringLiteral("755900001") : OwnAccount);
    QCOMPARE(textOf(e, QStringLiteral("pjzs")), QStringLiteral("1"));
    QCOMPARE(textOf(e, QStringLiteral("pjhm")), QStringLiteral("30405060"));
    QCOMPARE(textOf(e, QStringLiteral("notes")), QStringLiteral(" 附言 "));
    // 打印存根 is off for deposit slips: the stub's party views are empty.
    QCOMPARE(preparedTexts(prints->pages).count(Customer), 1);
}

void TestDepositSlip::slipFromChequeRefused_data()
{
    // "C01" is looked up as a customer; any other text is a name not in the book, accepted with
    // the queued Yes.
    QTest::addColumn<QString>("payee");     // a customer code, or a name typed by hand
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("dateOffset");
    QTest::addColumn<bool>("twoOwnBanks");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("focus");

    // A payee typed by hand has no bank from the book: refused as an error, with no focus
    // expected.
    QTest::newRow("payee not in the book") << "某某公司" << "50" << 0 << false << 1 << SCnZPJZDKHHError << int(MsgError)
                                           << QString();
    QTest::newRow("amount below 1.00") << "C01" << "0.5" << 0 << false << 0 << SCnMsgJECheck << int(MsgInformation)
                                       << "CNMoneyEdit";
    // An empty amount is not typed, so the amount stays zero and meets the same check as 0.5.
    QTest::newRow("amount 0") << "C01" << "" << 0 << false << 1 << SCnMsgJECheck << int(MsgInformation)
                              << "CNMoneyEdit";
    // 16 days back is one past the 15-day window and is refused as an error.
    QTest::newRow("16 days old") << "C01" << "50" << -16 << false << 1
                                 << QStringLiteral("只能保存当前日期前后15天内的进帐单！") << int(MsgError) << QString();
    // With two own banks the own side has no bank; mode 0 makes it the drawer and gives the drawer
    // message, mode 1 the payee message; focus goes to the field named "bank".
    QTest::newRow("出票 without an own bank") << "C01" << "50" << 0 << true << 0 << SCnHPMsgCprCheck
                                             << int(MsgInformation) << "bank";
    QTest::newRow("入票 without an own bank") << "C01" << "50" << 0 << true << 1 << SCnHPMsgSkrCheck
                                             << int(MsgInformation) << "bank";
}

void TestDepositSlip::slipFromChequeRefused()
{
    QFETCH(QString, payee);
    QFETCH(QString, amount);
    QFETCH(int, dateOffset);
    QFETCH(bool, twoOwnBanks);
    QFETCH(int, mode);
    QFETCH(QString, message);
    QFETCH(int, kind);
    QFETCH(QString, focus);

    addCustomer(QStringLiteral("C01"), Customer, QStringLiteral("招商银行"), QStringLiteral("755900001"));
    if (twoOwnBanks)
        addOwnBank(QStringLiteral("中国银行深圳分行"), QStringLiteral("7770001"));
    auto *w = openCheque();
    // Answers the not-found question for the hand-typed name; the log of questions is cleared
    // afterwards so only questions from the slip count.
    env->messages->answers = {true}; // Yes: a payee not in the book
    enterName(w->skrEdit, payee);
    env->messages->asked.clear();
    if (!amount.isEmpty())
        typeAmount(w->CNMoneyEdit, amount);
    w->Datecheck->setDate(Today.addDays(dateOffset));
    // A Yes is queued for the save question, which must never be asked: each refusal comes before
    // it.
    env->messages->answers = {true};
    ModalAnswers<TprintFrm> dialog({printIt});
    (mode == 0 ? w->TBItem1 : w->TBItem2)->trigger();
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{message, kind}}));
    QVERIFY(env->messages->asked.isEmpty());
    QCOMPARE(dialog.shown, 0);
    QCOMPARE(slipRows(), 0);
    QVERIFY(!w->isSlipSaved(mode));
    // The refusal leaves the cheque's date as set, for instance Today - 16, while the slip
    // window's refusal put its own date back to Today.
    QCOMPARE(w->Datecheck->date(), Today.addDays(dateOffset)); // the cheque's own date is left alone
    if (!focus.isEmpty())
        QCOMPARE(w->focusWidget() ? w->focusWidget()->objectName() : QString(), focus);
}

void TestDepositSlip::slipSavedIsKeptPerMode()
{
    addCustomer(QStringLiteral("C01"), Customer, QStringLiteral("招商银行"), QStringLiteral("755900001"));
    auto *w = openCheque();
    enterName(w->skrEdit, QStringLiteral("C01"));
    typeAmount(w->CNMoneyEdit, QStringLiteral("300"));
    // Clears the question log, queues the given answers and expects one print dialog for the
    // trigger.
    auto make = [&](QAction *item, QList<bool> answers) {
        env->messages->asked.clear();
        env->messages->answers = answers;
        ModalAnswers<TprintFrm> dialog({printIt});
        item->trigger();
        QCOMPARE(dialog.shown, 1);
    };
    make(w->TBItem2, {false}); // No: printed, not stored, asked again next time
    QCOMPARE(slipRows(), 0);
    make(w->TBItem2, {true});
    QCOMPARE(env->messages->asked.size(), 1);
    QCOMPARE(slipRows(), 1);
    // An empty queue: the check below shows the save question is no longer asked for this mode.
    make(w->TBItem2, {});
    QVERIFY(env->messages->asked.isEmpty()); // stored once: printed again without asking
    QCOMPARE(slipRows(), 1);
    // The other mode is another slip: it is offered for storing, and stored.
    make(w->TBItem1, {true});
    QCOMPARE(env->messages->asked.size(), 1);
    QCOMPARE(slipRows(), 2);
    // Rows in insertion order: the mode 1 slip first, then the mode 0 slip.
    QCOMPARE(dm->ConnData->select(QStringLiteral("select MakeWay from bank_jzd order by ID")),
             (QList<QVariantList>{{1}, {0}}));
    // A failing INSERT keeps the flag clear.
    w->TBAdd->trigger();
    QVERIFY(!w->isSlipSaved(0) && !w->isSlipSaved(1));
    enterName(w->skrEdit, QStringLiteral("C01"));
    typeAmount(w->CNMoneyEdit, QStringLiteral("300"));
    // Aborting every insert into bank_jzd makes storing the slip fail.
    dm->ConnData->execute(QStringLiteral(
        "create trigger refuse before insert on bank_jzd begin select raise(abort, 'refused'); end"));
    env->messages->answers = {true};
    // The print dialog must not open when storing failed.
    ModalAnswers<TprintFrm> none({printIt});
    w->TBItem1->trigger();
    QCOMPARE(none.shown, 0);
    // The message starts with the general database error and the EDatabaseError text and carries
    // the trigger's text.
    QVERIFY(env->messages->shown.last().first.startsWith(SCnDbErrGeneral + QStringLiteral("\r\nEDatabaseError ")));
    QVERIFY(env->messages->shown.last().first.contains(QStringLiteral("refused")));
    QVERIFY(!w->isSlipSaved(0));
    QCOMPARE(slipRows(), 2);
}

void TestDepositSlip::chooserOverSeveralSlipTemplates()
{
    addCustomer(QStringLiteral("C01"), Customer, QStringLiteral("招商银行"), QStringLiteral("755900001"));
    // A second deposit-slip template with the same layout, so the chooser is needed.
    addSlipTemplate(QStringLiteral("J2"), QStringLiteral("进账单（三联）"), slipTemplate());
    auto *w = openCheque();
    enterName(w->skrEdit, QStringLiteral("C01"));
    typeAmount(w->CNMoneyEdit, QStringLiteral("300"));

    // Cancel ends the operation without a word.
    {
        // Closing the chooser ends the operation with no question and no message.
        ModalAnswers<TSelectPJZLFrm> cancel({[](TSelectPJZLFrm *d) { d->TBClose->trigger(); }});
        w->TBItem1->trigger();
        QCOMPARE(cancel.shown, 1);
        QVERIFY(env->messages->asked.isEmpty());
        QVERIFY(env->messages->shown.isEmpty());
    }
    // The list offers the deposit-slip templates only; the second is taken.
    int offered = 0;
    QString caption;
    ModalAnswers<TSelectPJZLFrm> second({[&](TSelectPJZLFrm *d) {
        // Only the two deposit-slip templates are visible in the chooser; row 1, the second
        // visible row, is selected and taken.
        offered = d->visibleRowCount();
        caption = d->windowTitle();
        d->TVPJZL->setCurrentIndex(d->TVPJZL->model()->index(1, 0));
        d->TBSelect->trigger();
    }});
    env->messages->answers = {true};
    ModalAnswers<TprintFrm> dialog({printIt});
    w->TBItem1->trigger();
    QCOMPARE(offered, 2);
    QCOMPARE(caption, SCnZPJZDSelectCaption);
    QCOMPARE(dialog.shown, 1);
    // The report name is the chosen template's name, and the stored slip carries its code J2.
    QCOMPARE(CurrentReportName, QStringLiteral("进账单（三联）"));
    QCOMPARE(dm->ConnData->select(QStringLiteral("select TemplateCode from bank_jzd")).first().value(0).toString(),
             QStringLiteral("J2"));

    // Without deposit-slip templates there is nothing to print on.
    dm->ConnData->execute(QStringLiteral("delete from Basic_Report where TemplateTypeCode='002'"));
    env->messages->shown.clear();
    w->TBItem2->trigger();
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{SCnZPJZDNoReport, MsgError}}));
}

void TestDepositSlip::newUserPrintsBothSlipsToThePdfQueue()
{
    // Skipped unless the queue is named in the environment.
    const QString queue = qEnvironmentVariable("TALLYFERN_TEST_PRINTER");
    if (queue.isEmpty())
        QSKIP("TALLYFERN_TEST_PRINTER is not set (scripts/start-cups.sh sets up the PDF queue)");
    // The capturing printer is replaced by the real spooler, so prints is nulled.
    setPrintServices(std::make_unique<PrintServices>()); // the real spooler
    prints = nullptr;
    // Answers the print dialog by choosing the named queue and confirming.
    auto printTo = [queue](TprintFrm *d) {
        d->PrinterNameBox->setCurrentText(queue);
        d->JvBitBtn1->click();
    };
    addCustomer(QStringLiteral("C01"), Customer, QStringLiteral("招商银行"), QStringLiteral("755900001"));

    // A cheque received from a customer, paid in with its 入票 slip.
    auto *cheque = openCheque();
    enterName(cheque->skrEdit, QStringLiteral("C01"));
    typeAmount(cheque->CNMoneyEdit, QStringLiteral("1234.56"));
    env->messages->answers = {true};
    {
        ModalAnswers<TprintFrm> dialog({printTo});
        cheque->TBItem2->trigger();
        QCOMPARE(dialog.shown, 1);
    }
    // The spooled text is read right after each print, through the engine's last job id.
    const QString received = spooledText(dm->RMReport1->lastJobId());

    // A slip filled in by hand: the own company pays a supplier.
    SelectedTemplateCode = QStringLiteral("002");
    auto *slip = openSlip();
    // Direction 0: the own company pays, so the supplier is the payee in the SKR fields.
    clickDirection(slip, 0);
    // Yes to the not-found question for the supplier's name.
    env->messages->answers = {true};
    enterName(slip->SKRMCEdit, QStringLiteral("某某供应商有限公司"));
    slip->SKRKHHEdit->setEditText(QStringLiteral("交通银行深圳分行"));
    slip->SKRZHEdit->setEditText(QStringLiteral("443066"));
    typeAmount(slip->CNMoneyEdit, QStringLiteral("1234.56"));
    // Yes to the save question the print asks; the save then asks for the new customer's code,
    // answered with S01.
    env->messages->answers = {true};
    {
        ModalAnswers<TInputQYBMFrm> prompt({[](TInputQYBMFrm *d) { d->QYBMEdit->setText(QStringLiteral("S01")); d->BTOk->click(); }});
        ModalAnswers<TprintFrm> dialog({printTo});
        slip->TBPrint->trigger();
        QCOMPARE(dialog.shown, 1);
    }
    // Any error message shown along the way fails the test with its text.
    for (const auto &m : env->messages->shown)
        QVERIFY2(m.second != MsgError, qPrintable(m.first));
    const QString issued = spooledText(dm->RMReport1->lastJobId());
    const auto issuedWords = spooledWords(dm->RMReport1->lastJobId());

    // The cheque's mode 1 slip has the customer drawing and the company paid; the hand-filled slip
    // has the company drawing and MakeWay 0.
    const auto rows = dm->ConnData->select(QStringLiteral("select RemitterName, PayeeName, MakeWay from bank_jzd order by ID"));
    const QList<QVariantList> expected{{Customer, Company, 1}, {Company, QStringLiteral("某某供应商有限公司"), 0}};
    QCOMPARE(rows, expected);
    // Empty text from either job is read as the text extraction tool being absent; the database
    // checks above have already run.
    if (received.isEmpty() || issued.isEmpty())
        QSKIP("pdftotext is not available");
    // (The text layer may give some characters as their radical forms, so look at names that
    // have none, and at the accounts.)
    QVERIFY2(received.contains(Customer) && received.contains(OwnAccount), qPrintable(received));
    QVERIFY2(issued.contains(QStringLiteral("某某供应商有限公司")) && issued.contains(QStringLiteral("443066")),
             qPrintable(issued));
    // The stub's amount reads as an amount, "¥1,234.56" in one piece, inside the stub's amount
    // line, not a digit per cell that a bank clerk reads as 123,456.
    const QRectF stubAmount(175.8, 71.5, 33.4, 7.5);
    QRectF found;
    // Looks for the amount as one word; if several words match, the last match is kept.
    for (const auto &[word, box] : issuedWords)
        if (word == u"¥1,234.56")
            found = box;
    // Collects the words overlapping the stub's amount line, only for the failure message.
    QStringList seen;
    for (const auto &[word, box] : issuedWords)
        if (box.intersects(stubAmount))
            seen << word;
    QVERIFY2(!found.isNull(), qPrintable(seen.join(u' ')));
    // The found word must lie inside the amount line, with half a unit of slack on each side.
    QVERIFY2(stubAmount.adjusted(-0.5, -0.5, 0.5, 0.5).contains(found),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(found.x()).arg(found.y()).arg(found.width()).arg(found.height())));
}

void TestDepositSlip::screenshot()
{
    addCustomer(QStringLiteral("C07"), Customer, QStringLiteral("招商银行深圳分行\n建设银行"), QStringLiteral("755900001\n4420001"));
    auto *w = openSlip();
    // Fills in a full entry before checking the environment, so the fill-in runs even when no
    // picture is kept.
    fillCounterparty(w, QStringLiteral("C07"));
    typeAmount(w->CNMoneyEdit, QStringLiteral("1234.56"));
    w->PJZLEdit->setEditText(QStringLiteral("转账支票"));
    w->PJZSEdit->setText(QStringLiteral("1"));
    w->PJHMEdit->setText(QStringLiteral("10203040"));
    w->BZMemo->setPlainText(QStringLiteral("三月份货款"));
    // Focus goes to the toolbar before the picture is taken.
    w->toolBar->setFocus();
    const QString out = qEnvironmentVariable("TALLYFERN_SCREENSHOT_DIR");
    if (out.isEmpty())
        QSKIP("set TALLYFERN_SCREENSHOT_DIR to keep a picture of the window");
    QVERIFY(w->grab().save(out + QStringLiteral("/depositslip-entry.png")));
}

// Builds the application object and runs the test slots; the moc include supplies the Q_OBJECT
// code for a class declared in this .cpp.
QTEST_MAIN(TestDepositSlip)
#include "tst_depositslip.moc"
