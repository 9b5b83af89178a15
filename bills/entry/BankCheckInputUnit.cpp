/*
 * A bank-cheque entry window, plus the function that turns a cheque record into report variables.
 * The constructor builds an option bar and a form picture whose fields sit at millimetre
 * positions, then wires handlers that keep the stub's mirror fields (date, payee, amount, use) and
 * the amount cells in step with the cheque's fields. The methods under Skeleton supply what a save
 * needs: rule checks, the texts to measure against their columns, the insert with its parameters,
 * and the payee write-back planned in prepareSave and applied in SaveInfo. printRecord gathers the
 * fields for CheckReportVariables. The two toolbar items build a deposit slip from the cheque in
 * either direction, storing it at most once per direction until clearEntry.
 */
#include "bills/entry/BankCheckInputUnit.h"
#include "bills/entry/CurrencyEditUnit.h"
#include "bills/print/PrintUnit.h"
#include "data/Capitals.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/ErrorTexts.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/Settings.h"
#include "data/UserAction.h"
#include "libs/dataset/DbError.h"
#include "libs/report/ReportEngine.h"
#include "ui/TemplateChooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

// Resources of a static library are registered by hand.
static void initEntryForms()
{
    // Q_INIT_RESOURCE cannot sit inside a namespace, hence this wrapper; the constructor calls it
    // before the form picture is loaded from the resource.
    Q_INIT_RESOURCE(EntryForms);
}

namespace {

const QString ChequeForm = QStringLiteral(":/forms/cheque-entry.svg");
// The amount box of the cheque: eleven cells, two of them decimals.
constexpr int AmountCells = 11;
// Both the cell display and checkAmountBox use these two constants, so the check refuses exactly
// the amounts the 11 cells cannot show.
constexpr int AmountDecimals = 2;

// Distinct earlier entries, used to fill the drop-downs of the use and the bill type; empty bill
// types are left out.
const QString UseHistory = QStringLiteral("select Use from bank_check group by Use");
const QString BillTypeHistory = QStringLiteral("select BillType from bank_jzd where BillType<>'' group by BillType");

// Keys in AppSection of the settings file, each read once in readSettings and written whenever its
// control is clicked.
const QString KeyDate = QStringLiteral("zpcheckDate");
const QString KeyStub = QStringLiteral("zpcheckCG");
const QString KeyBankWay = QStringLiteral("zpcheckbank");
const QString KeyPayee = QStringLiteral("zpCheckSKR");

// Compares column names case-insensitively; an unknown column gives 0, which no non-empty stub
// text can equal.
int columnWidth(const QString &table, const QString &column)
{
    for (const FieldDef &def : DataM->ConnData->fieldDefs(table))
        if (def.name.compare(column, Qt::CaseInsensitive) == 0)
            return def.size;
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Report variables

void CheckReportVariables(ReportEngine &report, bool isGrid, const ChequePrintRecord &r)
{
    report.setValue(QStringLiteral("date"), ReportValue::dateTime(r.date));
    // Money's units are read as a decimal with four places; if fromParts gives nothing, a default
    // ReportDecimal is set instead.
    report.setValue(QStringLiteral("Money"),
                    ReportValue::number(ReportDecimal::fromParts(r.amount.units(), 4).value_or(ReportDecimal())));
    report.setText(QStringLiteral("skr"), r.payee);
    report.setText(QStringLiteral("Lskr"), r.stubPayee);
    report.setText(QStringLiteral("BankNum"), r.bankNumber);
    // With no password typed, the mima variable is not set at all.
    if (!r.password.isEmpty())
        report.setText(QStringLiteral("mima"), r.password);
    // printWay follows the radio items: 0 prints bank and account, 1 only the account, 2 neither,
    // so the bank needs 0 and the account 0 or 1.
    report.setText(QStringLiteral("fkh"), r.printWay == 0 ? r.bank : QString());
    report.setText(QStringLiteral("zhanghao"), r.printWay == 0 || r.printWay == 1 ? r.account : QString());
    report.setText(QStringLiteral("yongtu"), r.use);
    report.setText(QStringLiteral("notes"), r.notes);
    applyCurrencyVariables(report, isGrid, r.multiCurrency, {QStringLiteral("MoneyMemo1")}, r.currencySymbol,
                           r.currencyName);
    // The date, stub and payee switches each blank a group of views; Lyear, Lmonth and Lday sit in
    // two groups, so either switch clears them.
    if (!r.printDate)
        emptyViews(report, {QStringLiteral("year"), QStringLiteral("month"), QStringLiteral("day"), QStringLiteral("Lyear"),
                            QStringLiteral("Lmonth"), QStringLiteral("Lday")});
    if (!r.printStub)
        emptyViews(report, {QStringLiteral("Lskr"), QStringLiteral("Lmoney"), QStringLiteral("Lyongtu"),
                            QStringLiteral("Lnotes"), QStringLiteral("Lyear"), QStringLiteral("Lmonth"),
                            QStringLiteral("Lday")});
    if (!r.printPayee)
        emptyViews(report, {QStringLiteral("Lskr"), QStringLiteral("Memo2")});
}

// ---------------------------------------------------------------------------------------------
// The window

TBankCheckInputFrm::TBankCheckInputFrm(QWidget *parent) : EntryWindow(SCnCheckCaption, parent)
{
    // The resource must be registered before FormPicture reads ChequeForm.
    initEntryForms();
    setObjectName(QStringLiteral("BankCheckInputFrm"));
    setEntryCaption(QStringLiteral("支票填开"));

    TBItem1 = addToolItem(QStringLiteral("出票进帐单"), 31);
    TBItem2 = addToolItem(QStringLiteral("入票进帐单"), 32);
    TBItem1->setObjectName(QStringLiteral("TBItem1"));
    TBItem2->setObjectName(QStringLiteral("TBItem2"));
    connectAction(TBItem1, &QAction::triggered, this, [this] { TBItem1Click(); });
    connectAction(TBItem2, &QAction::triggered, this, [this] { TBItem2Click(); });

    // buildForm creates every form widget before the Counterparty below is given them, so this
    // order cannot change.
    auto *bar = new QWidget(this);
    buildTopBar(bar);
    Image1 = new FormPicture(ChequeForm);
    buildForm();
    layOutFrame(bar, Image1);

    m_payee = new Counterparty(CounterpartyWindow::Cheque, skrEdit, this);
    m_payee->attachBankFields(skrbankEdit, skrzhEdit, skrzh_CB);
    m_payee->setSeveralBanksWidgets({skrbankEdit, skrzhEdit, SkrBankLabel, SkrZHLabel});
    m_payee->bindField(QStringLiteral("ShortName"), cgskr);
    m_payee->setAmountEdit(CNMoneyEdit);
    m_payee->setNotFoundFocus(CNMoneyEdit);
    // The look-up fills the stub with the payee cut to the stub's column. A name cut off there is
    // no name anyone chose: the stub shows the payee whole, and the save asks for a shorter one.
    connect(cgskr, &QLineEdit::textChanged, this, [this](const QString &stub) {
        // Replaces the stub only when the user has not edited it, it is not empty, it is exactly
        // the column's width and it begins the longer payee. Example: a 10-character column and an
        // 11-character payee; the look-up writes the first 10 characters, which are replaced by
        // all 11, and the save then refuses the stub as too long.
        const QString payee = skrEdit->text();
        if (!cgskr->isModified() && !stub.isEmpty() && payee.size() > stub.size()
            && stub.size() == columnWidth(QStringLiteral("bank_check"), QStringLiteral("PayeeShortName"))
            && payee.startsWith(stub))
            cgskr->setText(payee);
    });

    // Handlers.
    connectAction(bank, &QComboBox::currentIndexChanged, this, [this] { bankChange(); });
    connectAction(BZComboBox, &QComboBox::currentIndexChanged, this, [this] { BZComboBoxChange(); });
    connectAction(checkbank, &RadioGroup::clicked, this, [this] { checkbankClick(); });
    connectAction(CheckCG, &QCheckBox::clicked, this, [this] { CheckCGClick(); });
    connectAction(CheckDate, &QCheckBox::clicked, this, [this] { CheckDateClick(); });
    connectAction(CheckSKR, &QCheckBox::clicked, this, [this] { CheckSKRClick(); });
    connectAction(Datecheck, &QDateEdit::dateChanged, this, [this] { DatecheckChange(); });
    connectAction(useing, &QComboBox::currentTextChanged, this, [this] { useingChange(); });
    // Typing updates only the cells; a commit also writes the stub amount; Enter moves on to the
    // use.
    connectAction(CNMoneyEdit, &AmountEdit::typed, this, [this](Money v) { amountTyped(v); });
    connectAction(CNMoneyEdit, &AmountEdit::committed, this, [this](Money v) { amountCommitted(v); });
    connectAction(CNMoneyEdit, &AmountEdit::enterPressed, this, [this] { useing->setFocus(); });

    // Creation.
    readSettings();
    // Seeds the stub's payee and use from the cheque's fields and fills the date labels before any
    // change signal has fired.
    skrEdit->clear();
    cgskr->setText(skrEdit->text());
    cguseing->setText(useing->currentText());
    cgMoney->clear();
    DatecheckChange();
    fillOwnBanks(bank, SelectedBankCode);
    // With a single bank its accounts are filled here; clearEntry keeps that bank selected, since
    // it resets the bank only when there are several.
    if (bank->count() == 1)
        bankChange();
    fillCurrencies(BZComboBox, SelectedMulCurrency);
    BZComboBoxChange();
    // Starts the first entry, so the window opens ready for typing.
    TBAddClick();
}

TBankCheckInputFrm::~TBankCheckInputFrm()
{
    detachHandlers();
}

void TBankCheckInputFrm::buildTopBar(QWidget *bar)
{
    // The option bar's grid uses columns 2 to 7 here; the stretch in column 8 keeps the controls
    // packed to the left.
    QGridLayout *grid = startOptionBar(bar, Datecheck, BZComboBox);
    CheckDate = new QCheckBox(QStringLiteral("打印日期"), bar);
    CheckCG = new QCheckBox(QStringLiteral("打印存根"), bar);
    CheckSKR = new QCheckBox(QStringLiteral("打印收款人"), bar);
    CheckDate->setObjectName(QStringLiteral("CheckDate"));
    CheckCG->setObjectName(QStringLiteral("CheckCG"));
    CheckSKR->setObjectName(QStringLiteral("CheckSKR"));
    // The item index is stored under KeyBankWay and becomes printWay when printing.
    checkbank = new RadioGroup(QStringLiteral("付款行名称及帐号打印设置"),
                               {QStringLiteral("全打"), QStringLiteral("只打帐号"), QStringLiteral("不打印")}, bar);
    checkbank->setObjectName(QStringLiteral("checkbank"));
    PJZLEdit = new QComboBox(bar);
    PJZLEdit->setObjectName(QStringLiteral("PJZLEdit"));
    PJZLEdit->setEditable(true);
    PJZLEdit->setInsertPolicy(QComboBox::NoInsert);
    PJZLEdit->setMinimumContentsLength(10);
    PJHMEdit = new QLineEdit(bar);
    PJHMEdit->setObjectName(QStringLiteral("PJHMEdit"));

    grid->addWidget(CheckDate, 0, 2);
    grid->addWidget(CheckCG, 0, 3);
    grid->addWidget(CheckSKR, 0, 4);
    grid->addWidget(checkbank, 0, 5, 2, 1);
    grid->addWidget(barLabel(QStringLiteral("票据种类："), PJZLEdit), 0, 6);
    grid->addWidget(PJZLEdit, 0, 7);
    grid->addWidget(barLabel(QStringLiteral("票据号码："), PJHMEdit), 1, 6);
    grid->addWidget(PJHMEdit, 1, 7);
    grid->setColumnStretch(8, 1);
}

void TBankCheckInputFrm::buildForm()
{
    // The fields sit where a person writes on the paper cheque (millimetres of the form
    // picture, scripts/forms/cheque_form.py).
    Image1->setInk(QColor(0x14, 0x30, 0x7a), QColor(0xa9, 0xc9, 0xc2), QColor(0x2f, 0x6f, 0x6a));
    const QFont ink = Image1->font();

    // The cheque.
    YearEdit = Image1->addLabel("YearEdit", Qt::AlignCenter);
    MonthEdit = Image1->addLabel("MonthEdit", Qt::AlignCenter);
    DayEdit = Image1->addLabel("DayEdit", Qt::AlignCenter);
    // The rectangles are left, top, width, height in millimetres of the form picture.
    Image1->place(YearEdit, {94.0, 12.6, 17.5, 5.2});
    Image1->place(MonthEdit, {115.0, 12.6, 13.2, 5.2});
    Image1->place(DayEdit, {131.5, 12.6, 13.2, 5.2});
    bank = Image1->addComboBox("bank");
    Image1->place(bank, {167.5, 12.2, 53.0, 5.4});
    skrEdit = Image1->addLineEdit("skrEdit");
    Image1->place(skrEdit, {84.5, 19.1, 65.0, 5.4});
    bankNO = Image1->addComboBox("bankNO");
    Image1->place(bankNO, {167.5, 19.1, 53.0, 5.4});

    BZLabel = Image1->addLabel("BZLabel");
    Image1->place(BZLabel, {73.0, 27.4, 12.5, 5.0});
    QFont caption = ink;
    caption.setBold(true);
    BZLabel->setFont(caption);
    CNMoneyEdit = new AmountEdit(Image1);
    CNMoneyEdit->setObjectName(QStringLiteral("CNMoneyEdit"));
    Image1->place(CNMoneyEdit, {86.0, 27.6, 83.5, 10.6});
    QFont capitals = ink;
    capitals.setPixelSize(17);
    CNMoneyEdit->setFont(capitals);

    // The heading cells and the figures share a left edge, width and cell count, so each digit
    // sits under its heading.
    const double cellsLeft = 170.4, cellsWidth = 50.6;
    sncCurrencyLabel1 = new TsncCurrencyLabel(Image1);
    sncCurrencyLabel1->setObjectName(QStringLiteral("sncCurrencyLabel1"));
    sncCurrencyLabel1->setDigitalNumber(AmountCells);
    Image1->place(sncCurrencyLabel1, {cellsLeft, 26.5, cellsWidth, 4.5});
    Currency = new TsncCurrencyEdit(Image1);
    Currency->setObjectName(QStringLiteral("Currency"));
    Currency->setDigitalNumber(AmountCells);
    Currency->setDecimalNumber(AmountDecimals);
    Currency->setCurrencySymbol(QStringLiteral("￥"));
    Currency->setEnabled(false);
    Currency->setReadOnly(true);
    QFont cellFont = ink;
    cellFont.setPixelSize(15);
    Currency->setFont(cellFont);
    // A display, disabled so it takes no focus, but the figures print black on the form.
    QPalette cellInk = Currency->palette();
    cellInk.setColor(QPalette::Disabled, QPalette::WindowText, Qt::black);
    Currency->setPalette(cellInk);
    Image1->place(Currency, {cellsLeft, 31.0, cellsWidth, 8.0});

    // NoInsert keeps typed uses out of the list; the list holds only what fillHistory reads from
    // earlier cheques.
    useing = Image1->addComboBox("useing");
    useing->setEditable(true);
    useing->setInsertPolicy(QComboBox::NoInsert);
    Image1->place(useing, {80.5, 40.1, 53.0, 5.4});
    mima = Image1->addLineEdit("mima");
    Image1->place(mima, {159.5, 40.1, 60.5, 5.4});

    SkrBankLabel = Image1->addLabel("SkrBankLabel");
    SkrBankLabel->setText(QStringLiteral("客户开户银行"));
    SkrZHLabel = Image1->addLabel("SkrZHLabel");
    SkrZHLabel->setText(QStringLiteral("客户银行帐号"));
    skrbankEdit = Image1->addComboBox("skrbankEdit");
    skrbankEdit->setEditable(true);
    skrbankEdit->setInsertPolicy(QComboBox::NoInsert);
    skrzhEdit = Image1->addLineEdit("skrzhEdit");
    // Kept hidden; it is used only through the Counterparty it is attached to.
    skrzh_CB = Image1->addComboBox("skrzh_CB");
    skrzh_CB->hide();
    Image1->place(SkrBankLabel, {142.0, 55.2, 21.0, 5.0});
    Image1->place(skrbankEdit, {163.5, 55.0, 56.5, 5.4});
    Image1->place(SkrZHLabel, {142.0, 61.4, 21.0, 5.0});
    Image1->place(skrzhEdit, {163.5, 61.2, 56.5, 5.4});

    // The stub.
    Memo1 = new QPlainTextEdit(Image1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setTabChangesFocus(true);
    Image1->place(Memo1, {6.0, 22.6, 53.0, 13.4});
    cgYear = Image1->addLabel("cgYear", Qt::AlignCenter);
    cgMonth = Image1->addLabel("cgMonth", Qt::AlignCenter);
    cgDay = Image1->addLabel("cgDay", Qt::AlignCenter);
    Image1->place(cgYear, {19.0, 38.2, 18.5, 4.8});
    Image1->place(cgMonth, {41.0, 38.2, 7.3, 4.8});
    Image1->place(cgDay, {51.0, 38.2, 6.8, 4.8});
    cgskr = Image1->addLineEdit("cgskr");
    Image1->place(cgskr, {18.5, 46.4, 40.5, 5.2});
    cgMoney = Image1->addLabel("cgMoney");
    Image1->place(cgMoney, {18.5, 53.4, 40.5, 5.2});
    cguseing = Image1->addLabel("cguseing");
    Image1->place(cguseing, {18.5, 60.4, 40.5, 5.2});

    showWhereAmountIsTyped(CNMoneyEdit, {Currency, sncCurrencyLabel1, cgMoney});

    // Entry order: payer, payee, amount, use, password, then the stub.
    QWidget::setTabOrder(bank, bankNO);
    QWidget::setTabOrder(bankNO, skrEdit);
    QWidget::setTabOrder(skrEdit, skrbankEdit);
    QWidget::setTabOrder(skrbankEdit, skrzhEdit);
    QWidget::setTabOrder(skrzhEdit, CNMoneyEdit);
    QWidget::setTabOrder(CNMoneyEdit, useing);
    QWidget::setTabOrder(useing, mima);
    QWidget::setTabOrder(mima, Memo1);
    QWidget::setTabOrder(Memo1, cgskr);
}

// Date, stub and payee printing default to on. A stored bank way outside 0 to 2, e.g. 5, falls
// back to 0, so checkbank always gets a valid item.
void TBankCheckInputFrm::readSettings()
{
    const QString ini = SetIniFile();
    CheckDate->setChecked(IniReadBool(ini, AppSection, KeyDate, true));
    CheckCG->setChecked(IniReadBool(ini, AppSection, KeyStub, true));
    const int way = IniReadInteger(ini, AppSection, KeyBankWay, 0);
    checkbank->setItemIndex(way >= 0 && way <= 2 ? way : 0);
    CheckSKR->setChecked(IniReadBool(ini, AppSection, KeyPayee, true));
}

// The amount is read from the cell display, which amountTyped and amountCommitted keep equal to
// what was typed.
Money TBankCheckInputFrm::amount() const
{
    return Currency->value();
}

// --- Handlers --------------------------------------------------------------------------------

void TBankCheckInputFrm::bankChange()
{
    fillOwnAccounts(bankNO, bank->currentText());
}

void TBankCheckInputFrm::BZComboBoxChange()
{
    const QString symbol = currencySymbolOf(BZComboBox);
    // The symbol is also stored globally, where other code can read the currency now chosen.
    CurrentCurrencySymbol = symbol;
    Currency->setCurrencySymbol(symbol);
    BZLabel->setText(currencyCaption(symbol));
    // The stub shows the amount with the symbol of the currency now chosen.
    if (!cgMoney->text().isEmpty())
        cgMoney->setText(symbol + amount().toString(2));
}

// Each option is written as soon as it is clicked, so the next window starts with the same
// choices.
void TBankCheckInputFrm::checkbankClick()
{
    IniWriteInteger(SetIniFile(), AppSection, KeyBankWay, checkbank->itemIndex());
}

void TBankCheckInputFrm::CheckCGClick()
{
    IniWriteBool(SetIniFile(), AppSection, KeyStub, CheckCG->isChecked());
}

void TBankCheckInputFrm::CheckDateClick()
{
    IniWriteBool(SetIniFile(), AppSection, KeyDate, CheckDate->isChecked());
}

void TBankCheckInputFrm::CheckSKRClick()
{
    IniWriteBool(SetIniFile(), AppSection, KeyPayee, CheckSKR->isChecked());
}

void TBankCheckInputFrm::DatecheckChange()
{
    const QDate d = Datecheck->date();
    YearEdit->setText(YearToCapitals(d));
    MonthEdit->setText(MonthToCapitals(d));
    DayEdit->setText(DayToCapitals(d));
    // The stub gets plain numbers without padding, so month 3 shows as "3"; the cheque gets the
    // capitals.
    cgYear->setText(QString::number(d.year()));
    cgMonth->setText(QString::number(d.month()));
    cgDay->setText(QString::number(d.day()));
}

void TBankCheckInputFrm::useingChange()
{
    cguseing->setText(useing->currentText());
}

void TBankCheckInputFrm::amountTyped(Money value)
{
    Currency->setValue(value);
}

void TBankCheckInputFrm::amountCommitted(Money value)
{
    Currency->setValue(value);
    // An empty amount clears the stub; otherwise the stub shows the symbol and two decimals, e.g.
    // 1234.56 becomes the symbol followed by "1234.56".
    if (CNMoneyEdit->text().isEmpty())
        cgMoney->clear();
    else
        cgMoney->setText(currencySymbolOf(BZComboBox) + value.toString(2));
}

// --- Skeleton --------------------------------------------------------------------------------

void TBankCheckInputFrm::clearEntry()
{
    skrEdit->clear();
    m_payee->clear();
    // A single bank stays selected along with its accounts; with several, the selection, the
    // accounts and the looked-up bank number are all cleared.
    if (bank->count() > 1) {
        bank->setCurrentIndex(-1);
        bankNO->clear();
        m_bankNumber.clear();
    }
    CNMoneyEdit->setValue(Money());
    CNMoneyEdit->clear();
    Currency->setValue(Money());
    useing->setEditText(QString());
    cgskr->clear();
    cgMoney->clear();
    cguseing->clear();
    Memo1->clear();
    mima->clear();
    // A new cheque has stored no slips, so both directions may be stored again.
    m_slipSaved[0] = m_slipSaved[1] = false;
    // The use history is refilled with any new use, and the edit text is then cleared a second
    // time, so the refill leaves no text behind.
    fillHistory(useing, UseHistory);
    useing->setEditText(QString());
    fillHistory(PJZLEdit, BillTypeHistory);
}

void TBankCheckInputFrm::checkRules()
{
    // With the account-only way the missing account is reported on bank, the first payer field. An
    // empty payee is accepted only when the user answers yes; amounts under one yuan are refused,
    // as are those that do not fit 11 cells with 2 decimals.
    const int way = checkbank->itemIndex();
    if (way == PrintAll && bank->currentText().isEmpty())
        failCheck(SCnCheckInputMsgBankCheck, bank);
    if (way == PrintAccountOnly && bankNO->currentText().isEmpty())
        failCheck(SCnCheckInputMsgZHCheck, bank);
    if (skrEdit->text().trimmed().isEmpty() && !AskYesNo(SCnCheckInputMsgSKDWCheck)) {
        skrEdit->setFocus();
        Abort();
    }
    if (amount() < Money::fromYuan(1))
        failCheck(SCnMsgJECheck, CNMoneyEdit);
    checkAmountBox(amount(), AmountCells, AmountDecimals, Currency->currencySymbol(), CNMoneyEdit);
}

QList<EntryWindow::ColumnText> TBankCheckInputFrm::columnTexts() const
{
    // Each entry gives a table and column for the width check, the text, a caption, the widget to
    // focus and the report views it fills. Payee texts are trimmed here just as they are when
    // stored.
    const QString t = QStringLiteral("bank_check");
    return {
        {t, QStringLiteral("Payee"), skrEdit->text().trimmed(), QStringLiteral("收款人"), skrEdit, {QStringLiteral("skr")}},
        {t, QStringLiteral("PayeeShortName"), cgskr->text().trimmed(), QStringLiteral("存根收款人"), cgskr,
         {QStringLiteral("Lskr")}},
        {t, QStringLiteral("PayerBank"), bank->currentText(), QStringLiteral("付款行名称"), bank, {QStringLiteral("fkh")}},
        {t, QStringLiteral("PayerAccount"), bankNO->currentText(), QStringLiteral("出票人帐号"), bankNO,
         {QStringLiteral("zhanghao")}},
        {t, QStringLiteral("Use"), useing->currentText(), QStringLiteral("用途"), useing, {QStringLiteral("yongtu")}},
        {t, QStringLiteral("Notes"), Memo1->toPlainText(), QStringLiteral("备注"), Memo1, {QStringLiteral("notes")}},
        {t, QStringLiteral("CurrencyStyle"), currencySymbolOf(BZComboBox), QStringLiteral("币种"), BZComboBox},
        // Printed, not stored.
        {QString(), QString(), mima->text(), QStringLiteral("支付密码"), mima, {QStringLiteral("mima")}},
    };
}

void TBankCheckInputFrm::prepareSave()
{
    // The write-back is planned before the insert and applied in SaveInfo; m_plan carries it
    // between the two.
    m_plan = m_payee->prepareWriteBack();
}

QString TBankCheckInputFrm::insertStatement() const
{
    // The fifteen parameters a to o match the keys of insertParameters one by one.
    return QStringLiteral(
        "insert into bank_check(TaxNo,Payee,PayeeShortName,PayerBank,PayerAccount,MoneyT,Use,Notes,MakeDate,"
        "CurrencyStyle,DatePrint,CounterfoilPrint,PayerBankPrintWay,CheckSKR,TemplateCode)\n"
        "values(:a,:b,:c,:d,:e,:f,:g,:h,:i,:j,:k,:l,:m,:n,:o)");
}

QVariantMap TBankCheckInputFrm::insertParameters() const
{
    return {
        {QStringLiteral("a"), CurrentTaxNo},
        {QStringLiteral("b"), skrEdit->text().trimmed()},
        {QStringLiteral("c"), cgskr->text().trimmed()},
        {QStringLiteral("d"), bank->currentText()},
        {QStringLiteral("e"), bankNO->currentText()},
        {QStringLiteral("f"), QVariant::fromValue(amount())},
        {QStringLiteral("g"), useing->currentText()},
        {QStringLiteral("h"), Memo1->toPlainText()},
        {QStringLiteral("i"), QDateTime(Datecheck->date(), QTime(0, 0))},
        {QStringLiteral("j"), currencySymbolOf(BZComboBox)},
        {QStringLiteral("k"), CheckDate->isChecked()},
        {QStringLiteral("l"), CheckCG->isChecked()},
        {QStringLiteral("m"), checkbank->itemIndex()},
        {QStringLiteral("n"), CheckSKR->isChecked()},
        {QStringLiteral("o"), templateCode()},
    };
}

void TBankCheckInputFrm::SaveInfo()
{
    m_payee->applyWriteBack(m_plan);
}

void TBankCheckInputFrm::preparePrint()
{
    // printRecord reads m_bankNumber, so this must run before it for the bank number to match the
    // chosen account.
    m_bankNumber = ownBankNumber(bankNO->currentText());
}

ChequePrintRecord TBankCheckInputFrm::printRecord() const
{
    ChequePrintRecord r;
    r.date = QDateTime(Datecheck->date(), QTime(0, 0));
    r.amount = amount();
    r.payee = skrEdit->text();
    r.stubPayee = cgskr->text();
    r.bankNumber = m_bankNumber;
    r.password = mima->text();
    r.bank = bank->currentText();
    r.account = bankNO->currentText();
    r.use = useing->currentText();
    r.notes = Memo1->toPlainText();
    r.printWay = checkbank->itemIndex();
    r.printDate = CheckDate->isChecked();
    r.printStub = CheckCG->isChecked();
    r.printPayee = CheckSKR->isChecked();
    // Multiple currencies count as on when the currency list is enabled.
    r.multiCurrency = BZComboBox->isEnabled();
    r.currencySymbol = currencySymbolOf(BZComboBox);
    r.currencyName = currencyNameOf(BZComboBox);
    return r;
}

void TBankCheckInputFrm::setReportVariables(ReportEngine &report, bool isGrid)
{
    CheckReportVariables(report, isGrid, printRecord());
}

// ---------------------------------------------------------------------------------------------
// The deposit slip made from the cheque

void TBankCheckInputFrm::TBItem1Click()
{
    MakeJZD(0);
}

void TBankCheckInputFrm::TBItem2Click()
{
    MakeJZD(1);
}

JzdPrintRecord TBankCheckInputFrm::slipRecord(int mode, const QString &slipTemplateCode) const
{
    JzdPrintRecord r;
    r.date = QDateTime(Datecheck->date(), QTime(0, 0));
    r.amount = amount();
    // The own company and its account on one side, the cheque's payee on the other.
    const QString other = skrEdit->text().trimmed();
    const QString otherBank = skrbankEdit->currentText();
    const QString otherAccount = skrzhEdit->text();
    // Mode 0 has the own company as drawer and the payee as receiver; mode 1 swaps the two sides.
    if (mode == 0) {
        r.drawer = CurrentCompanyName;
        r.drawerBank = bank->currentText();
        r.drawerAccount = bankNO->currentText();
        r.payee = other;
        r.payeeBank = otherBank;
        r.payeeAccount = otherAccount;
    } else {
        r.drawer = other;
        r.drawerBank = otherBank;
        r.drawerAccount = otherAccount;
        r.payee = CurrentCompanyName;
        r.payeeBank = bank->currentText();
        r.payeeAccount = bankNO->currentText();
    }
    r.notes = Memo1->toPlainText();
    r.billType = PJZLEdit->currentText();
    // One cheque is one bill, counted when it has a number.
    r.billNumber = PJHMEdit->text();
    // Example: a bill number of "  " gives no count, while "12345" gives "1".
    r.billCount = r.billNumber.trimmed().isEmpty() ? QString() : QStringLiteral("1");
    // Whether the slip's stub prints comes from its own setting, jzdcheckCG, which defaults to on.
    r.printStub = IniReadBool(SetIniFile(), AppSection, QStringLiteral("jzdcheckCG"), true);
    r.makeWay = mode;
    r.multiCurrency = BZComboBox->isEnabled();
    r.currencySymbol = currencySymbolOf(BZComboBox);
    r.currencyName = currencyNameOf(BZComboBox);
    r.templateCode = slipTemplateCode;
    return r;
}

void TBankCheckInputFrm::MakeJZD(int mode)
{
    // Any other mode would index past the two m_slipSaved flags, so it is ignored.
    if (mode != 0 && mode != 1)
        return;
    try {
        makeSlip(mode);
    } catch (const DbError &e) {
        MsgBox(DbErrorText(e), MsgError);
        Abort();
    }
}

void TBankCheckInputFrm::makeSlip(int mode)
{
    leaveField();
    // A slip needs the payee's bank and account, which the cheque itself does not require.
    if (skrbankEdit->currentText().trimmed().isEmpty() || skrzhEdit->text().trimmed().isEmpty()) {
        MsgBox(SCnZPJZDKHHError, MsgError);
        Abort();
    }

    // A slip is stored only when it passes what the deposit-slip window demands of it; the
    // fields named are the cheque's that the slip takes its texts from.
    auto focusOf = [this, mode](JzdField field) -> QWidget * {
        // Maps a slip field to the cheque widget its text came from, so a refusal focuses the
        // right field. In mode 0 the drawer's name and bank come from bank and the payee's from
        // skrEdit and skrbankEdit; mode 1 swaps them.
        const bool ownIsDrawer = mode == 0;
        switch (field) {
        case JzdField::Drawer:
        case JzdField::DrawerBank:
            if (ownIsDrawer)
                return bank;
            return field == JzdField::Drawer ? static_cast<QWidget *>(skrEdit) : skrbankEdit;
        case JzdField::DrawerAccount: return ownIsDrawer ? static_cast<QWidget *>(bankNO) : skrzhEdit;
        case JzdField::Payee:
        case JzdField::PayeeBank:
            if (!ownIsDrawer)
                return bank;
            return field == JzdField::Payee ? static_cast<QWidget *>(skrEdit) : skrbankEdit;
        case JzdField::PayeeAccount: return !ownIsDrawer ? static_cast<QWidget *>(bankNO) : skrzhEdit;
        case JzdField::Amount: return CNMoneyEdit;
        case JzdField::Notes: return Memo1;
        case JzdField::BillType: return PJZLEdit;
        case JzdField::BillCount:
        case JzdField::BillNumber: return PJHMEdit;
        case JzdField::Currency: return BZComboBox;
        }
        return nullptr;
    };
    // Checks run only while this direction is still unsaved: the date window, the slip rules, then
    // the column widths. The draft has no template code yet.
    if (!m_slipSaved[mode]) {
        const JzdPrintRecord draft = slipRecord(mode, QString());
        if (!isInDateWindow(Datecheck->date(), today())) {
            MsgBox(fillMessage(SCnMsgSaveXZ, SCnJZDCaption), MsgError);
            Abort();
        }
        if (const auto refusal = checkJzdRules(draft))
            failCheck(refusal->message, focusOf(refusal->field));
        QList<ColumnText> texts;
        for (const JzdColumnText &t : jzdColumnTexts(draft))
            texts.append({QStringLiteral("bank_jzd"), t.column, t.text, t.caption, focusOf(t.field)});
        checkColumnTexts(texts);
    }

    // The deposit-slip templates that have an entry window.
    DataSet *reports = DataM->SelectReport;
    // Reopened each time, so templates added since the last slip are seen.
    if (reports->isActive())
        reports->close();
    reports->open();
    // A slip template is a row with a non-empty InputFrm and BillTypeCode "002"; without either
    // column no row passes.
    const TemplateRowFilter slipTemplates = [](const DataSet &set, int row) {
        const int input = set.fieldIndex(QStringLiteral("InputFrm"));
        const int type = set.fieldIndex(QStringLiteral("BillTypeCode"));
        return input >= 0 && type >= 0 && !set.valueAt(row, input).toString().isEmpty()
               && set.valueAt(row, type).toString() == u"002";
    };
    QList<int> rows;
    for (int row = 0; row < reports->recordCount(); ++row)
        if (slipTemplates(*reports, row))
            rows << row;
    if (rows.isEmpty()) {
        MsgBox(SCnZPJZDNoReport, MsgError);
        Abort();
    }
    const int codeColumn = reports->fieldIndex(QStringLiteral("TemplateCode"));
    QString slipTemplate;
    // A single template is used directly; with several, the chooser's current row is used only if
    // it still passes the filter. No template means Abort.
    if (rows.size() == 1)
        slipTemplate = reports->valueAt(rows.first(), codeColumn).toString();
    else if (chooseTemplate(this, SCnZPJZDSelectCaption, slipTemplates) && reports->recNo() >= 0
             && slipTemplates(*reports, reports->recNo()))
        slipTemplate = reports->valueAt(reports->recNo(), codeColumn).toString();
    if (slipTemplate.isEmpty())
        Abort();

    CurrentCurrencySymbol = currencySymbolOf(BZComboBox);
    const JzdPrintRecord slip = slipRecord(mode, slipTemplate);
    // Stored at most once per direction, and only when the user confirms. The flag is set after
    // the commit, so a failed insert leaves it false and a later click may try again.
    if (!m_slipSaved[mode] && AskYesNo(fillMessage(SCnMsgSaveConfirm, SCnJZDCaption))) {
        Transaction transaction(*DataM->ConnData);
        if (DataM->AddDataQuery->isActive())
            DataM->AddDataQuery->close();
        DataM->ConnData->execute(jzdInsertStatement(), jzdInsertParameters(slip));
        transaction.commit();
        m_slipSaved[mode] = true;
    }

    // The slip is printed even when it was not stored now; LoadReportTemplate reports through
    // isGrid which engine gets the variables.
    bool isGrid = false;
    DataM->LoadReportTemplate(slipTemplate, CurrentReportName, isGrid);
    JZDReportVariables(*DataM->engineFor(isGrid), isGrid, slip);
    ShowPrintSetup(this, isGrid);
}
