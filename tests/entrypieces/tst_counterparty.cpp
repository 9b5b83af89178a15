// The counterparty of the entry windows: look-up by code, name and part of a name, the picker,
// the parallel bank and account lists, the cheque's stub payee, and the write-back to the
// customer book inside the caller's transaction.
#include "bills/entry/Counterparty.h"
#include "bills/entry/CustomerUnit.h"
#include "bills/entry/InputQYBMUnit.h"
#include "data/DataMUnit.h"
#include "data/MessageTable.h"
#include "data/UserAction.h"
#include "libs/dataset/DbError.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>

namespace {

// Answers the modal dialogs that appear, in order; a dialog nobody expected is rejected and counted.
class ModalScript : public QObject
{
public:
    // Takes the steps by value and moves them in. The timer polls every 5 ms, and Qt keeps
    // delivering timer events inside each dialog's own event loop, so the script can act while the
    // code under test is blocked waiting on its dialog.
    explicit ModalScript(QList<std::function<void(QWidget *)>> steps) : m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(5);
    }
    // handled counts dialogs given to a step. unexpected counts dialogs rejected because no step
    // was left, or because a dialog a step had already received stayed open too long.
    int handled = 0;
    int unexpected = 0;

private:
    // Each new modal widget gets the "scripted" property and goes to exactly one step. While that
    // marked widget is still the active modal, poll only waits. After more than 400 consecutive
    // polls (about two seconds at 5 ms) it rejects the widget and counts it as unexpected.
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        // A marked widget is one a step already received, so seeing it again means that step left
        // it open.
        if (w && w->property("scripted").toBool()) {
            // A step that failed to close its dialog: end it rather than hang the test.
            if (++m_stuck > 400) {
                ++unexpected;
                static_cast<QDialog *>(w)->reject();
            }
            return;
        }
        // The stuck count restarts once no marked dialog is active, so each dialog gets its own
        // two seconds.
        m_stuck = 0;
        if (!w)
            return;
        // The mark is set before the step runs because a step may leave the dialog open, as a
        // prompt does when it refuses an entry. The mark keeps later polls from handing that
        // dialog to the next step.
        w->setProperty("scripted", true);
        if (m_steps.isEmpty()) {
            ++unexpected;
            static_cast<QDialog *>(w)->reject();
            return;
        }
        ++handled;
        // takeFirst removes the step, so steps run in list order and each is used once.
        m_steps.takeFirst()(w);
    }
    QList<std::function<void(QWidget *)>> m_steps;
    QTimer m_timer;
    int m_stuck = 0;
};

// Builds a step for the code prompt that types the given code and presses OK. Inside the lambda a
// failing QVERIFY only returns from the lambda: it records the failure without running the rest of
// the step.
std::function<void(QWidget *)> promptAnswers(const QString &code)
{
    return [code](QWidget *w) {
        auto *prompt = qobject_cast<TInputQYBMFrm *>(w);
        QVERIFY(prompt);
        prompt->QYBMEdit->setText(code);
        prompt->BTOk->click();
    };
}

// Builds a step that presses Cancel on the code prompt. The write-back tests read that as giving
// up the new customer.
std::function<void(QWidget *)> promptGivesUp()
{
    return [](QWidget *w) {
        auto *prompt = qobject_cast<TInputQYBMFrm *>(w);
        QVERIFY(prompt);
        prompt->BTCancel->click();
    };
}

// An entry window's counterparty fields.
struct Window
{
    // The banks combo is editable so a bank that is not in the customer's list can be typed. The
    // accounts combo is hidden because it only follows the banks combo line for line (see
    // bankLinesStayPaired).
    explicit Window(CounterpartyWindow kind = CounterpartyWindow::Cheque)
    {
        payee = new QLineEdit(&widget);
        banks = new QComboBox(&widget);
        banks->setEditable(true);
        account = new QLineEdit(&widget);
        accounts = new QComboBox(&widget);
        accounts->hide();
        stub = new QLineEdit(&widget);
        amount = new QLineEdit(&widget);
        bankLabel = new QLabel(QStringLiteral("客户开户银行"), &widget);
        province = new QLineEdit(&widget);
        city = new QLineEdit(&widget);
        cp = new Counterparty(kind, payee, &widget);
        cp->attachBankFields(banks, account, accounts);
        // The widgets named here are hidden together when the customer has no bank line, as
        // notFoundQuestion and bankLinesStayPaired check through the label.
        cp->setSeveralBanksWidgets({banks, account, bankLabel});
        cp->setAmountEdit(amount);
        cp->setNotFoundFocus(amount);
        // Bound edits take the values of the Customer column of the same name. The write-back
        // reads them again, so the stub's text ends up in ShortName.
        cp->bindField(QStringLiteral("ShortName"), stub);
        cp->bindField(QStringLiteral("Province"), province);
        cp->bindField(QStringLiteral("City"), city);
        auto *layout = new QVBoxLayout(&widget);
        // Province and city are bound but left out of the layout. They still carry values into the
        // write-back, as accountAppendedToAFoundCustomer relies on.
        for (QWidget *w : {static_cast<QWidget *>(payee), static_cast<QWidget *>(banks), static_cast<QWidget *>(account),
                           static_cast<QWidget *>(stub), static_cast<QWidget *>(amount), static_cast<QWidget *>(bankLabel)})
            layout->addWidget(w);
        // The window is shown and activated so that real focus-in and focus-out events occur. The
        // stub filling and the focus checks depend on those events.
        widget.show();
        widget.activateWindow();
        payee->setFocus();
    }
    // Pressing Return in the payee edit is what starts the look-up of the text.
    void enter(const QString &text)
    {
        payee->setText(text);
        QTest::keyClick(payee, Qt::Key_Return);
    }
    QWidget widget;
    QLineEdit *payee, *account, *stub, *amount, *province, *city;
    QComboBox *banks, *accounts;
    QLabel *bankLabel;
    Counterparty *cp;
};

} // namespace

class TestCounterparty : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void lookUp_data();
    void lookUp();
    void notFoundQuestion();
    void waybillTakesTheRecipientFields();
    void bankLinesStayPaired();
    void leavingThePayeeFillsTheStub();
    void newCustomerUnderPromptedCode();
    void promptRefusesEmptyAndExistingCodes();
    void giveUpSavesTheBillAndLeavesTheBook();
    void updatesTheTakenCustomerAmongNamesakes();
    void emptyPayeeSkipsTheWriteBack();
    void failingWriteBackStoresNothing();
    void writeBackLandsOnTheCustomerAsRead_data();
    void writeBackLandsOnTheCustomerAsRead();
    void tooLongValueIsRefusedNamingTheField_data();
    void tooLongValueIsRefusedNamingTheField();
    void accountAppendedToAFoundCustomer_data();
    void accountAppendedToAFoundCustomer();

private:
    void addCustomer(const QString &code, const QString &name, const QString &shortName = QString(),
                     const QVariant &bank = QVariant(), const QVariant &account = QVariant());
    int count(const QString &table) const;
    QVariantList customer(const QString &code, const QString &fields) const;
    void insertBill();

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
};

// Each test gets a fresh environment, program folder and data module. The global DataM points at
// this module for the code under test. Customer is emptied so each test builds its own book, and
// CurrentCustomerCode is cleared because look-ups set it.
void TestCounterparty::init()
{
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    dm = std::make_unique<TDataM>(folder->path());
    DataM = dm.get();
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    dm->ConnData->execute(QStringLiteral("delete from Customer"));
    CurrentCustomerCode.clear();
}

// The module is released before the folder it was created from, and DataM is cleared so it does
// not point at the freed module.
void TestCounterparty::cleanup()
{
    dm.reset();
    DataM = nullptr;
    folder.reset();
}

// bank and account default to a null QVariant, which stores null memos. The "empty memos" data row
// depends on this.
void TestCounterparty::addCustomer(const QString &code, const QString &name, const QString &shortName,
                                   const QVariant &bank, const QVariant &account)
{
    dm->ConnData->execute(QStringLiteral("insert into Customer(CompanyCode, CompanyName, ShortName, Bank, Account) "
                                         "values(:c, :n, :s, :b, :a)"),
                          {{":c", code}, {":n", name}, {":s", shortName}, {":b", bank}, {":a", account}});
}

// The table name is passed through quoteName because it is concatenated into the SQL. The result
// is the first column of the first row.
int TestCounterparty::count(const QString &table) const
{
    return dm->ConnData->select(QStringLiteral("select count(*) from ") + quoteName(table)).value(0).value(0).toInt();
}

// Returns the first row's values for the comma-separated field list. An unknown code gives an
// empty list, so value(0) yields an invalid QVariant and toString() yields an empty string.
QVariantList TestCounterparty::customer(const QString &code, const QString &fields) const
{
    return dm->ConnData->select(QStringLiteral("select ") + fields + QStringLiteral(" from Customer where CompanyCode = :c"),
                                {{":c", code}})
        .value(0);
}

// Writes one bank_check row, the bill a save would add. Tests run it in the same transaction as
// applyWriteBack to see whether the bill survives a failing write-back.
void TestCounterparty::insertBill()
{
    dm->ConnData->execute(QStringLiteral("insert into bank_check(TaxNo, Payee) values(:a, :b)"),
                          {{":a", QStringLiteral("T1")}, {":b", QStringLiteral("x")}});
}

void TestCounterparty::lookUp_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("pickerRows"); // -1: no picker

    // Typing "100" must take customer 100 by its code, even though customer 200's name is "100".
    QTest::newRow("code before another's equal name") << "100" << "甲公司" << "100" << -1;
    QTest::newRow("exact name") << "华光科技有限公司" << "华光科技有限公司" << "301" << -1;
    QTest::newRow("one partial match taken") << "工商" << "北京工商服务部" << "400" << -1;
    // The quote and percent rows check that the typed text is matched literally. Customer 601's
    // name contains "50", so a wildcard reading of "50%" would find a second match.
    QTest::newRow("quote in the typed text") << "O'Br" << "O'Brien & Co" << "500" << -1;
    QTest::newRow("percent matched literally") << "50%" << "50%折扣店" << "600" << -1;
    // The typed text matches 301 and 302 by part of their names, so the picker opens showing just
    // those two rows.
    QTest::newRow("several open the picker filtered") << "华光" << "华光贸易" << "302" << 2;
}

void TestCounterparty::lookUp()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(int, pickerRows);

    addCustomer("100", "甲公司");
    addCustomer("200", "100");
    addCustomer("301", "华光科技有限公司");
    addCustomer("302", "华光贸易");
    addCustomer("400", "北京工商服务部");
    addCustomer("500", "O'Brien & Co");
    addCustomer("600", "50%折扣店");
    addCustomer("601", "1500号仓库");

    // shownRows stays -1 unless the picker step runs, so rows without a picker also prove that no
    // picker opened.
    int shownRows = -1;
    QStringList headers;
    QList<std::function<void(QWidget *)>> steps;
    if (pickerRows >= 0)
        steps << [&](QWidget *w) {
            auto *picker = qobject_cast<TCustomerForm *>(w);
            QVERIFY(picker);
            shownRows = picker->visibleRowCount();
            for (int c = 0; c < picker->TVCustomer->model()->columnCount(); ++c)
                headers << picker->TVCustomer->model()->headerData(c, Qt::Horizontal).toString();
            // Visible row 1 of the two filtered rows is code 302, which this data row expects.
            picker->selectVisibleRow(1);
            picker->BTOk->click();
        };
    ModalScript script(steps);
    Window win;
    // Waits until the window is really active, so the later check that focus moved to the amount
    // is meaningful.
    QTRY_VERIFY(win.payee->hasFocus());
    win.enter(typed);

    // Any dialog besides the scripted picker would have been rejected and counted here.
    QCOMPARE(script.unexpected, 0);
    QCOMPARE(shownRows, pickerRows);
    if (pickerRows >= 0)
        QCOMPARE(headers, (QStringList{"企业编码", "企业名称", "企业类别", "企业简称", "企业地址", "开户银行", "帐号",
                                       "联系人", "联系电话", "省", "城市"}));
    QCOMPARE(win.payee->text(), name);
    QCOMPARE(win.cp->takenCode(), code);
    QCOMPARE(CurrentCustomerCode, code);
    QVERIFY(win.cp->isFound());
    QCOMPARE(win.widget.focusWidget(), win.amount); // has it once the window is active again
    // A found customer is taken without any question to the user.
    QVERIFY(env->messages->asked.isEmpty());
    QVERIFY(!dm->Customer->isActive()); // opened for the look-up only
}

// Answering no to the not-found question clears the payee. Answering yes keeps the typed name,
// emits typedNameAccepted once, leaves the counterparty not found and hides the bank widgets.
void TestCounterparty::notFoundQuestion()
{
    addCustomer("100", "甲公司");
    Window win;
    int accepted = 0;
    connect(win.cp, &Counterparty::typedNameAccepted, this, [&] { ++accepted; });

    env->messages->answers = {false};
    win.enter(QStringLiteral("无此单位"));
    QCOMPARE(env->messages->asked, QStringList{SCnMsgNotFound});
    QCOMPARE(win.payee->text(), QString());

    // The name is 25 characters long, so the stub's cut to its first 20 characters is visible.
    const QString longName = QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三四五");
    env->messages->answers = {true};
    win.enter(longName);
    QCOMPARE(accepted, 1);
    QCOMPARE(win.payee->text(), longName);
    QVERIFY(!win.cp->isFound());
    QCOMPARE(win.stub->text(), longName.left(20)); // the stub holds 20 characters
    QVERIFY(win.bankLabel->isHidden());
}

void TestCounterparty::waybillTakesTheRecipientFields()
{
    addCustomer("100", "甲公司");
    dm->ConnData->execute(QStringLiteral("update Customer set Address = '西湖路1号', Linkman = '张三', PhoneNumber = '0571', "
                                         "Postcode = '310000', City = '杭州'"));
    // A value that no customer code equals, so the test can see whether a waybill pick touches
    // CurrentCustomerCode.
    CurrentCustomerCode = QStringLiteral("keep");
    QWidget widget;
    auto *recipient = new QLineEdit(&widget);
    QList<QLineEdit *> fields;
    const QStringList names{"Address", "Linkman", "PhoneNumber", "Postcode", "City"};
    auto *cp = new Counterparty(CounterpartyWindow::DomesticWaybill, recipient, &widget);
    for (const QString &n : names) {
        fields << new QLineEdit(&widget);
        cp->bindField(n, fields.last());
    }
    QVERIFY(!cp->isBankWindow());

    // The first pick closes the picker with OK on whatever row is current; the book holds one
    // customer. The second pick selects row 0 and double-clicks it.
    ModalScript script({[](QWidget *w) { qobject_cast<TCustomerForm *>(w)->BTOk->click(); },
                        [](QWidget *w) {
                            auto *picker = qobject_cast<TCustomerForm *>(w);
                            picker->selectVisibleRow(0);
                            // Emitting doubleClicked on the current index has the effect of a
                            // mouse double-click without needing screen coordinates.
                            emit picker->TVCustomer->doubleClicked(picker->TVCustomer->currentIndex());
                        }});
    cp->pick();
    QCOMPARE(recipient->text(), QStringLiteral("甲公司"));
    QStringList shown;
    for (QLineEdit *f : fields)
        shown << f->text();
    QCOMPARE(shown, (QStringList{"西湖路1号", "张三", "0571", "310000", "杭州"}));
    QCOMPARE(CurrentCustomerCode, QStringLiteral("keep")); // the waybills leave it alone
    cp->pick();
    QCOMPARE(CurrentCustomerCode, QStringLiteral("100")); // but the picker's double-click sets it
    QCOMPARE(script.handled, 2);
}

void TestCounterparty::bankLinesStayPaired()
{
    addCustomer("100", "甲公司", "甲", QStringLiteral("工商银行\r\n建设银行"), QStringLiteral("111\n222"));
    addCustomer("200", "乙公司", "乙", QVariant(), QVariant());
    Window win;

    win.enter("100");
    QCOMPARE(win.cp->bankLines(), (QStringList{"工商银行", "建设银行"}));
    QCOMPARE(win.banks->count(), 2);
    QCOMPARE(win.banks->currentText(), QStringLiteral("工商银行"));
    QCOMPARE(win.account->text(), QStringLiteral("111"));
    QVERIFY(!win.bankLabel->isHidden());
    // Choosing the second bank shows its paired account and moves the hidden accounts combo to the
    // same index.
    win.banks->setCurrentIndex(1);
    QCOMPARE(win.account->text(), QStringLiteral("222"));
    QCOMPARE(win.accounts->currentIndex(), 1);

    // An empty memo is one empty bank line: the bank fields hide.
    win.enter("200");
    // A null bank memo yields one empty line, not an empty list, and one empty line counts as
    // having no bank.
    QCOMPARE(win.cp->bankLines(), QStringList{QString()});
    QVERIFY(win.bankLabel->isHidden());

    // A name changed by hand is not the taken customer any more.
    win.payee->setText(QStringLiteral("甲公司X"));
    QVERIFY(!win.cp->isFound());
    QCOMPARE(win.banks->count(), 0);
    QCOMPARE(win.account->text(), QString());
}

// The stub gets the found customer's short name, or the hand-typed payee when focus leaves it, or
// becomes empty when the payee is cleared. QTRY_VERIFY after each focus change waits for the focus
// events to be delivered.
void TestCounterparty::leavingThePayeeFillsTheStub()
{
    addCustomer("100", "甲公司", "甲简称");
    Window win;
    QTRY_VERIFY(win.payee->hasFocus());
    win.enter("100"); // the focus goes on to the amount: the payee is left
    QCOMPARE(win.stub->text(), QStringLiteral("甲简称"));

    win.stub->clear();
    win.payee->setFocus();
    QTRY_VERIFY(win.payee->hasFocus());
    win.payee->setText(QStringLiteral("手写单位"));
    win.amount->setFocus();
    QTRY_VERIFY(win.amount->hasFocus());
    QCOMPARE(win.stub->text(), QStringLiteral("手写单位"));

    win.payee->setFocus();
    QTRY_VERIFY(win.payee->hasFocus());
    win.payee->clear();
    win.amount->setFocus();
    QTRY_VERIFY(win.amount->hasFocus());
    QCOMPARE(win.stub->text(), QString());
}

// A payee missing from the book makes prepareWriteBack ask for a new code. Spaces around the
// entered code are dropped, so "  N01 " becomes "N01".
void TestCounterparty::newCustomerUnderPromptedCode()
{
    addCustomer("100", "甲公司");
    Window win;
    win.payee->setText(QStringLiteral("新客户"));
    win.stub->setText(QStringLiteral("新"));
    ModalScript script({promptAnswers(QStringLiteral("  N01 "))});
    WriteBackPlan plan;
    // runUserAction reports false when the action is refused, as
    // tooLongValueIsRefusedNamingTheField shows. Here the prompt and the plan must go through.
    QVERIFY(runUserAction([&] { plan = win.cp->prepareWriteBack(); }));
    QCOMPARE(script.handled, 1);
    QCOMPARE(plan.action, WriteBackPlan::Append);
    QCOMPARE(plan.customerCode, QStringLiteral("N01")); // trimmed

    // The bill and the new customer are written in one transaction, and after the commit both are
    // present.
    const int bills = count("bank_check");
    {
        Transaction t(*dm->ConnData);
        insertBill();
        win.cp->applyWriteBack(plan);
        t.commit();
    }
    QCOMPARE(count("bank_check"), bills + 1);
    QCOMPARE(customer("N01", "CompanyName, ShortName"), (QVariantList{"新客户", "新"}));
}

// A blank code shows SCnQYBMEmpty and leaves the same prompt open, which stayedOpen records. An
// existing code shows SCnMsgCuntomerExist and a second prompt comes, which the second step answers
// with "N02".
void TestCounterparty::promptRefusesEmptyAndExistingCodes()
{
    addCustomer("100", "甲公司");
    Window win;
    win.payee->setText(QStringLiteral("新客户"));
    bool stayedOpen = false;
    ModalScript script({[&](QWidget *w) {
                            auto *prompt = qobject_cast<TInputQYBMFrm *>(w);
                            prompt->QYBMEdit->setText(QStringLiteral("   "));
                            prompt->BTOk->click();
                            stayedOpen = prompt->isVisible();
                            prompt->QYBMEdit->setText(QStringLiteral("100"));
                            prompt->BTOk->click();
                        },
                        promptAnswers(QStringLiteral("N02"))});
    WriteBackPlan plan;
    QVERIFY(runUserAction([&] { plan = win.cp->prepareWriteBack(); }));
    QVERIFY(stayedOpen);
    QCOMPARE(script.handled, 2);
    QCOMPARE(env->messages->shown.size(), 2);
    QCOMPARE(env->messages->shown[0], qMakePair(SCnQYBMEmpty, int(MsgError)));
    QCOMPARE(env->messages->shown[1], qMakePair(SCnMsgCuntomerExist, int(MsgError)));
    // Pins the exact text of the existing-code message, including its CR LF.
    QCOMPARE(SCnMsgCuntomerExist, QStringLiteral("该企业编码已经存在\r\n请重新输入！"));
    QCOMPARE(plan.customerCode, QStringLiteral("N02"));
}

// Cancelling the code prompt gives a Skip plan with cancelled set. The bill is still saved, and
// the book keeps its single customer.
void TestCounterparty::giveUpSavesTheBillAndLeavesTheBook()
{
    addCustomer("100", "甲公司");
    Window win;
    win.payee->setText(QStringLiteral("新客户"));
    ModalScript script({promptGivesUp()});
    WriteBackPlan plan;
    QVERIFY(runUserAction([&] { plan = win.cp->prepareWriteBack(); }));
    QCOMPARE(plan.action, WriteBackPlan::Skip);
    QVERIFY(plan.cancelled);

    const int bills = count("bank_check");
    {
        Transaction t(*dm->ConnData);
        insertBill();
        win.cp->applyWriteBack(plan);
        t.commit();
    }
    QCOMPARE(count("bank_check"), bills + 1);
    QCOMPARE(count("Customer"), 1);
}

// Two customers share one name. Taking D2 by its code makes the update land on D2 rather than on
// the first namesake.
void TestCounterparty::updatesTheTakenCustomerAmongNamesakes()
{
    addCustomer("D1", "同名公司", "一号");
    addCustomer("D2", "同名公司", "二号");
    Window win;
    win.enter("D2");
    QCOMPARE(win.cp->takenCode(), QStringLiteral("D2"));
    win.stub->setText(QStringLiteral("新二号"));
    ModalScript script({});
    // No runUserAction wrapper is needed: no prompt or refusal is expected, and the empty script
    // counts any dialog.
    WriteBackPlan plan = win.cp->prepareWriteBack();
    QCOMPARE(plan.action, WriteBackPlan::Update);
    QCOMPARE(plan.customerCode, QStringLiteral("D2"));
    win.cp->applyWriteBack(plan);
    QCOMPARE(customer("D2", "ShortName").value(0).toString(), QStringLiteral("新二号"));
    QCOMPARE(customer("D1", "ShortName").value(0).toString(), QStringLiteral("一号"));

    // A name typed by hand falls back to the match by name (the first in the book).
    Window typed;
    typed.payee->setText(QStringLiteral("同名公司"));
    typed.stub->setText(QStringLiteral("手写"));
    plan = typed.cp->prepareWriteBack();
    QCOMPARE(plan.customerCode, QStringLiteral("D1"));
    typed.cp->applyWriteBack(plan);
    QCOMPARE(customer("D1", "ShortName").value(0).toString(), QStringLiteral("手写"));
    QCOMPARE(script.unexpected, 0);
}

// The same window is reused for an empty and a blank payee. Both give a Skip plan that is not
// cancelled, and applying that plan adds no customer.
void TestCounterparty::emptyPayeeSkipsTheWriteBack()
{
    Window win;
    ModalScript script({});
    for (const QString &payee : {QString(), QStringLiteral("   ")}) {
        win.payee->setText(payee);
        const WriteBackPlan plan = win.cp->prepareWriteBack();
        QCOMPARE(plan.action, WriteBackPlan::Skip);
        QVERIFY(!plan.cancelled);
        win.cp->applyWriteBack(plan);
    }
    QCOMPARE(script.unexpected, 0);
    QCOMPARE(count("Customer"), 0);
}

// Two plans that fail only when applied. The code clash appears after prepareWriteBack has run,
// and the over-long plan is built by hand. Each throws DbError from applyWriteBack before the
// commit, so the transaction is left uncommitted and the counts show the bill insert was undone as
// well.
void TestCounterparty::failingWriteBackStoresNothing()
{
    addCustomer("100", "甲公司");
    Window win;
    win.payee->setText(QStringLiteral("新客户"));
    ModalScript script({promptAnswers(QStringLiteral("N05"))});
    const WriteBackPlan clash = win.cp->prepareWriteBack();
    addCustomer("N05", "别的客户"); // the code is taken before the save writes

    WriteBackPlan tooLong; // past the checks, the database itself refuses it
    tooLong.action = WriteBackPlan::Append;
    tooLong.customerCode = QStringLiteral("N06");
    tooLong.name = QStringLiteral("长");
    // 51 characters is the short-name length that tooLongValueIsRefusedNamingTheField shows
    // prepareWriteBack refusing. Set directly here, it reaches the database.
    tooLong.values = {{QStringLiteral("ShortName"), QString(51, u'短')}};

    const int bills = count("bank_check");
    const int customers = count("Customer");
    for (const WriteBackPlan &plan : {clash, tooLong}) {
        bool failed = false;
        try {
            Transaction t(*dm->ConnData);
            insertBill();
            win.cp->applyWriteBack(plan);
            t.commit();
        } catch (const DbError &) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(count("bank_check"), bills);
        QCOMPARE(count("Customer"), customers);
    }
}

// Between the look-up and the save another program restores the book (every customer under a
// new row id) or changes the customer: the write-back changes nobody, and the bill is not saved.
void TestCounterparty::writeBackLandsOnTheCustomerAsRead_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("appendAccount");
    // The account-append row uses a deposit slip, so the as-read check also covers a found
    // customer whose account is appended.
    QTest::newRow("restored: renumbered") << "renumber" << false;
    QTest::newRow("the customer changed") << "change" << false;
    QTest::newRow("renumbered, an account to append") << "renumber" << true;
}

// Takes customer 100, edits the stub, bank and account, and prepares an Update. A second
// connection then alters the book. Applying the plan must throw RowChanged, leave the book
// identical and roll back the bill.
void TestCounterparty::writeBackLandsOnTheCustomerAsRead()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, appendAccount);
    addCustomer("100", "甲公司", "甲", QStringLiteral("工行"), QStringLiteral("111"));
    addCustomer("200", "乙公司", "乙", QStringLiteral("建行"), QStringLiteral("222"));
    Window win(appendAccount ? CounterpartyWindow::DepositSlip : CounterpartyWindow::Cheque);
    win.enter(QStringLiteral("100"));
    QCOMPARE(win.payee->text(), QStringLiteral("甲公司"));
    win.stub->setText(QStringLiteral("新简称"));
    win.banks->setEditText(QStringLiteral("农行"));
    win.account->setText(QStringLiteral("333"));
    const WriteBackPlan plan = win.cp->prepareWriteBack();
    QCOMPARE(plan.action, WriteBackPlan::Update);
    {
        DbConnection other;
        // The second connection opens the same database file the module uses, so its changes are
        // visible to dm.
        other.setConnectionString(TDataM::connectionStringFor(QStringLiteral("pj.mdb")));
        other.open();
        if (meanwhile == u"renumber") {
            Transaction t(other);
            // The rows are copied out in descending code order and inserted again, so every
            // customer keeps its values but gets a new row id.
            other.execute(QStringLiteral("create temp table keep as select * from Customer order by CompanyCode desc"));
            other.execute(QStringLiteral("delete from Customer"));
            other.execute(QStringLiteral("insert into Customer select * from keep"));
            t.commit();
        } else {
            // Changing a column the window never edited is enough to make the row differ from the
            // one the look-up read.
            other.execute(QStringLiteral("update Customer set Linkman = '王' where CompanyCode = '100'"));
        }
    }
    // A snapshot of the whole book, compared after the failure to prove that no row was touched.
    const auto before = dm->ConnData->select(QStringLiteral("select * from Customer order by CompanyCode"));
    const int bills = count("bank_check");
    try {
        Transaction t(*dm->ConnData);
        insertBill();
        win.cp->applyWriteBack(plan);
        t.commit();
        // Reaching this line means applyWriteBack did not throw.
        QFAIL("the write-back changed a customer the look-up did not read");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::RowChanged);
    }
    QCOMPARE(dm->ConnData->select(QStringLiteral("select * from Customer order by CompanyCode")), before);
    QCOMPARE(count("bank_check"), bills);
}

void TestCounterparty::tooLongValueIsRefusedNamingTheField_data()
{
    QTest::addColumn<QString>("payee");
    QTest::addColumn<QString>("stub");
    QTest::addColumn<QString>("caption");
    // An 81-character name for a new customer, and a 51-character short name for a found one. In
    // each case the message must contain the column's caption.
    QTest::newRow("new customer's name") << QString(81, u'名') << QString() << "企业名称";
    QTest::newRow("found customer's short name") << "甲公司" << QString(51, u'简') << "企业简称";
}

void TestCounterparty::tooLongValueIsRefusedNamingTheField()
{
    QFETCH(QString, payee);
    QFETCH(QString, stub);
    QFETCH(QString, caption);
    addCustomer("100", "甲公司", "甲");
    Window win;
    win.payee->setText(payee);
    win.stub->setText(stub);
    ModalScript script({});
    // The refusal ends the action, so runUserAction returns false and no code prompt is opened.
    QVERIFY(!runUserAction([&] { win.cp->prepareWriteBack(); }));
    QCOMPARE(env->messages->shown.size(), 1);
    QVERIFY(env->messages->shown[0].first.contains(caption));
    QCOMPARE(script.unexpected, 0); // refused before any prompt
    // The found customer's short name stays as stored.
    QCOMPARE(customer("100", "ShortName").value(0).toString(), QStringLiteral("甲"));
}

void TestCounterparty::accountAppendedToAFoundCustomer_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("storedBank");
    QTest::addColumn<QVariant>("storedAccount");
    QTest::addColumn<QString>("bank");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("expectedBank");
    QTest::addColumn<QString>("expectedAccount");

    // The enum goes through the test data as an int and is cast back when the window is built.
    const int slip = int(CounterpartyWindow::DepositSlip);
    const int draft = int(CounterpartyWindow::Draft);
    // A bank and account pair that is already stored leaves both memos unchanged. A new pair is
    // added as a last line to each memo, and the draft joins bank lines with CR LF. With null
    // memos the pair becomes the only line.
    QTest::newRow("known account: unchanged") << slip << QVariant("工行\r\n建行") << QVariant("111\n222") << "建行" << "222"
                                              << "工行\r\n建行" << "111\n222";
    QTest::newRow("new account appended") << slip << QVariant("工行\n建行") << QVariant("111\n222") << "农行" << "333"
                                          << "工行\n建行\n农行" << "111\n222\n333";
    QTest::newRow("draft joins banks with CR LF") << draft << QVariant("工行\n建行") << QVariant("111\n222") << "农行"
                                                  << "333" << "工行\r\n建行\r\n农行" << "111\n222\n333";
    QTest::newRow("empty memos take the first line") << slip << QVariant() << QVariant() << "农行" << "333" << "农行"
                                                     << "333";
}

void TestCounterparty::accountAppendedToAFoundCustomer()
{
    QFETCH(int, kind);
    QFETCH(QVariant, storedBank);
    QFETCH(QVariant, storedAccount);
    QFETCH(QString, bank);
    QFETCH(QString, account);
    QFETCH(QString, expectedBank);
    QFETCH(QString, expectedAccount);

    addCustomer("100", "甲公司", "甲", storedBank, storedAccount);
    Window win{static_cast<CounterpartyWindow>(kind)};
    win.enter("100");
    win.banks->setEditText(bank);
    win.account->setText(account);
    win.province->setText(QStringLiteral("浙江"));
    ModalScript script({});
    // A found customer is updated without any dialog, so no steps are given and none are expected.
    const WriteBackPlan plan = win.cp->prepareWriteBack();
    QCOMPARE(plan.action, WriteBackPlan::Update);
    win.cp->applyWriteBack(plan);
    const QVariantList row = customer("100", "Bank, Account, Province");
    QCOMPARE(row.value(0).toString(), expectedBank);
    QCOMPARE(row.value(1).toString(), expectedAccount);
    // The draft writes its province with an appended account only.
    const bool provinceWritten = kind == int(CounterpartyWindow::Draft) && expectedAccount != storedAccount.toString();
    QCOMPARE(row.value(2).toString(), provinceWritten ? QStringLiteral("浙江") : QString());
    QCOMPARE(script.unexpected, 0);
}

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot. The moc include
// is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestCounterparty)
#include "tst_counterparty.moc"
