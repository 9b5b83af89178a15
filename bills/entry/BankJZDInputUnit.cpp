/*
 * Deposit slip (进帐单) entry: the shared rules, the stored bank_jzd row and the report variables are
 * all built from one JzdPrintRecord, and this window's printRecord() fills that record from its
 * fields. The window places its editors on a picture of the paper slip, with a stub at the right
 * whose labels mirror the slip fields. The 出票/入票 direction decides which side is the own company
 * (read-only name, chosen banks and accounts) and which is the counterparty handled by its
 * Counterparty look-up. Before the insert, prepareSave stores the counterparty's write-back plan
 * in m_plan, and SaveInfo applies it, so prepareSave has to run first.
 */
#include "bills/entry/BankJZDInputUnit.h"
#include "bills/entry/CurrencyEditUnit.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/Settings.h"
#include "data/UserAction.h"
#include "libs/dataset/DbError.h"
#include "libs/report/ReportEngine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

// Resources of a static library are registered by hand.
static void initJzdForms()
{
    // Called from the constructor before FormPicture loads JzdForm, so the ":/forms" path is
    // registered by the time it is read.
    Q_INIT_RESOURCE(EntryForms);
}

namespace {

const QString JzdForm = QStringLiteral(":/forms/jzd-entry.svg");
const QString Table = QStringLiteral("bank_jzd");
// Each distinct non-empty bill type stored so far, one row per type; clearEntry loads them into
// the editable PJZLEdit list.
const QString BillTypeHistory = QStringLiteral("select BillType from bank_jzd where BillType<>'' group by BillType");

// set.ini keys under AppSection: whether the stub is printed, and the index of the direction last
// chosen.
const QString KeyStub = QStringLiteral("jzdcheckCG");
const QString KeyWay = QStringLiteral("jzdJZWay");

// The largest bill count its column (a small integer) holds.
constexpr int MaxBillCount = 32767;

// Texts of this window that the message table does not have yet.

const QStringList StubViews = {
    QStringLiteral("Lyear"),  QStringLiteral("Lmonth"), QStringLiteral("Lday"),     QStringLiteral("Lcpr"),
    QStringLiteral("Lcprzh"), QStringLiteral("Lcprbank"), QStringLiteral("LMoney"), QStringLiteral("Lskr"),
    QStringLiteral("Lskrzh"), QStringLiteral("Lskrbank"), QStringLiteral("Lpjzl"), QStringLiteral("Lpjzs"),
};

} // namespace

// ---------------------------------------------------------------------------------------------
// What every deposit slip shares

void JZDReportVariables(ReportEngine &report, bool isGrid, const JzdPrintRecord &r)
{
    report.setValue(QStringLiteral("date"), ReportValue::dateTime(r.date));
    // The amount's units() and 4 go to ReportDecimal::fromParts; if that gives no value, a
    // default-constructed ReportDecimal is printed instead.
    report.setValue(QStringLiteral("Money"),
                    ReportValue::number(ReportDecimal::fromParts(r.amount.units(), 4).value_or(ReportDecimal())));
    report.setText(QStringLiteral("cpr"), r.drawer);
    // The name view gets the same text as "cpr", with one message for a view that is missing and
    // one for a view that is too small.
    applyNameView(report, QStringLiteral("CprMemo"), r.drawer, SCnJZDMsgCprMemoNotExist, SCnJZDMsgCprMemoSmall);
    report.setText(QStringLiteral("cprzh"), r.drawerAccount);
    report.setText(QStringLiteral("cprbank"), r.drawerBank);
    report.setText(QStringLiteral("skr"), r.payee);
    applyNameView(report, QStringLiteral("SkrMemo"), r.payee, SCnJZDPMsgSkrMemoNotExist, SCnJZDMsgSkrMemoSmall);
    report.setText(QStringLiteral("skrzh"), r.payeeAccount);
    report.setText(QStringLiteral("skrbank"), r.payeeBank);
    report.setText(QStringLiteral("notes"), r.notes);
    // Currency symbol and name go onto both the slip's "Money" and the stub's "LMoney".
    applyCurrencyVariables(report, isGrid, r.multiCurrency, {QStringLiteral("Money"), QStringLiteral("LMoney")},
                           r.currencySymbol, r.currencyName);
    // Bill type, count and number are set only when given, so an empty field leaves its variable
    // as the engine holds it; the count alone is trimmed, so a count of only spaces counts as
    // empty.
    if (!r.billType.isEmpty())
        report.setText(QStringLiteral("pjzl"), r.billType);
    if (!r.billCount.trimmed().isEmpty())
        report.setText(QStringLiteral("pjzs"), r.billCount);
    if (!r.billNumber.isEmpty())
        report.setText(QStringLiteral("pjhm"), r.billNumber);
    // With the stub switched off, each view in StubViews is emptied, so only the slip part of the
    // template prints.
    if (!r.printStub)
        emptyViews(report, StubViews);
}

// The rules are tried in this order and only the first failure is returned, carrying the field to
// focus: payee, drawer, amount, then the amount's fit in the cells.
std::optional<JzdRefusal> checkJzdRules(const JzdPrintRecord &r)
{
    // A value made only of spaces counts as missing.
    auto empty = [](const QString &text) { return text.trimmed().isEmpty(); };
    if (empty(r.payee) || empty(r.payeeAccount) || empty(r.payeeBank))
        return JzdRefusal{SCnHPMsgSkrCheck, JzdField::Payee};
    if (empty(r.drawer) || empty(r.drawerAccount) || empty(r.drawerBank))
        return JzdRefusal{SCnHPMsgCprCheck, JzdField::Drawer};
    // Anything under one yuan is refused, zero included, so 0.50 fails here.
    if (r.amount < Money::fromYuan(1))
        return JzdRefusal{SCnMsgJECheck, JzdField::Amount};
    // amountBoxRefusal returns an empty text when the amount fits JzdAmountCells cells with
    // JzdAmountDecimals decimals, and a message otherwise.
    if (const QString tooLarge = amountBoxRefusal(r.amount, JzdAmountCells, JzdAmountDecimals, r.currencySymbol);
        !tooLarge.isEmpty())
        return JzdRefusal{tooLarge, JzdField::Amount};
    return std::nullopt;
}

namespace {

// The bill count as stored: empty is 0; nothing when it is no count its column holds.
std::optional<int> billCountValue(const QString &text)
{
    // Worked cases: "" or "  " give 0, " 12 " gives 12, "-3" gives nothing, "1.5" fails toInt and
    // gives nothing, "40000" exceeds MaxBillCount and gives nothing.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok || n < 0 || n > MaxBillCount)
        return std::nullopt;
    return n;
}

} // namespace

// A blank count passes, because billCountValue reads it as 0.
std::optional<JzdRefusal> checkJzdBillCount(const JzdPrintRecord &r)
{
    if (billCountValue(r.billCount))
        return std::nullopt;
    return JzdRefusal{SCnJZDMsgBillCountRange, JzdField::BillCount};
}

// One entry for each column of bank_jzd whose width is limited, with the text trimmed as it will
// be stored, its caption, the field to focus and the report names that print it; an "@" name is a
// name view.
QList<JzdColumnText> jzdColumnTexts(const JzdPrintRecord &r)
{
    // Turns the C-string names into a QStringList for the printedAs member.
    const auto as = [](std::initializer_list<const char *> names) {
        QStringList list;
        for (const char *n : names)
            list << QLatin1String(n);
        return list;
    };
    // CurrencyStyle is the only entry that is not trimmed and the only one with no report names.
    return {
        {QStringLiteral("RemitterName"), r.drawer.trimmed(), QStringLiteral("出票人全称"), JzdField::Drawer, as({"cpr", "@CprMemo"})},
        {QStringLiteral("RemitterBank"), r.drawerBank.trimmed(), QStringLiteral("出票人开户银行"), JzdField::DrawerBank, as({"cprbank"})},
        {QStringLiteral("RemitterAccount"), r.drawerAccount.trimmed(), QStringLiteral("出票人帐号"), JzdField::DrawerAccount,
         as({"cprzh"})},
        {QStringLiteral("PayeeName"), r.payee.trimmed(), QStringLiteral("收款人全称"), JzdField::Payee, as({"skr", "@SkrMemo"})},
        {QStringLiteral("PayeeBank"), r.payeeBank.trimmed(), QStringLiteral("收款人开户银行"), JzdField::PayeeBank, as({"skrbank"})},
        {QStringLiteral("PayeeAccount"), r.payeeAccount.trimmed(), QStringLiteral("收款人帐号"), JzdField::PayeeAccount, as({"skrzh"})},
        {QStringLiteral("Notes"), r.notes.trimmed(), QStringLiteral("备注"), JzdField::Notes, as({"notes"})},
        {QStringLiteral("BillType"), r.billType.trimmed(), QStringLiteral("票据种类"), JzdField::BillType, as({"pjzl"})},
        {QStringLiteral("BillNumber"), r.billNumber.trimmed(), QStringLiteral("票据号码"), JzdField::BillNumber, as({"pjhm"})},
        {QStringLiteral("CurrencyStyle"), r.currencySymbol, QStringLiteral("币种"), JzdField::Currency},
    };
}

QString jzdInsertStatement()
{
    // The seventeen placeholders a to q stand for the listed columns in order, and
    // jzdInsertParameters binds each of them.
    return QStringLiteral(
        "insert into bank_jzd(TaxNo,RemitterName,RemitterBank,RemitterAccount,PayeeName,PayeeBank,PayeeAccount,MoneyT,"
        "MakeDate,Notes,BillType,BillCount,BillNumber,CounterfoilPrint,MakeWay,CurrencyStyle,TemplateCode)\n"
        "values(:a,:b,:c,:d,:e,:f,:g,:h,:i,:j,:k,:l,:m,:n,:o,:p,:q)");
}

QVariantMap jzdInsertParameters(const JzdPrintRecord &r)
{
    // A count its column cannot hold was refused by the checks; should one get here all the
    // same, the save fails rather than store another number.
    const std::optional<int> count = billCountValue(r.billCount);
    // Throws rather than storing a different number, so a count that slipped past
    // checkJzdBillCount makes the save fail.
    if (!count)
        throw DbError(QStringLiteral("The bill count '%1' is not a number from 0 to %2.")
                          .arg(r.billCount.trimmed(), QString::number(MaxBillCount)));
    return {
        {QStringLiteral("a"), CurrentTaxNo},
        {QStringLiteral("b"), r.drawer.trimmed()},
        {QStringLiteral("c"), r.drawerBank.trimmed()},
        {QStringLiteral("d"), r.drawerAccount.trimmed()},
        {QStringLiteral("e"), r.payee.trimmed()},
        {QStringLiteral("f"), r.payeeBank.trimmed()},
        {QStringLiteral("g"), r.payeeAccount.trimmed()},
        {QStringLiteral("h"), QVariant::fromValue(r.amount)},
        {QStringLiteral("i"), r.date},
        {QStringLiteral("j"), r.notes.trimmed()},
        {QStringLiteral("k"), r.billType.trimmed()},
        {QStringLiteral("l"), *count},
        {QStringLiteral("m"), r.billNumber.trimmed()},
        {QStringLiteral("n"), r.printStub},
        {QStringLiteral("o"), r.makeWay},
        {QStringLiteral("p"), r.currencySymbol},
        {QStringLiteral("q"), r.templateCode},
    };
}

// ---------------------------------------------------------------------------------------------
// The window

TBankJZDInputFrm::TBankJZDInputFrm(QWidget *parent) : EntryWindow(SCnJZDCaption, parent)
{
    // Has to come before FormPicture(JzdForm) below, which reads from the resource.
    initJzdForms();
    setObjectName(QStringLiteral("BankJZDInputFrm"));
    setEntryCaption(QStringLiteral("进帐单填开"));

    // The top bar and the form are built before the Counterparty look-ups, because the look-ups
    // are given the editors that buildForm creates.
    auto *bar = new QWidget(this);
    buildTopBar(bar);
    Image1 = new FormPicture(JzdForm);
    buildForm();
    layOutFrame(bar, Image1);

    // One look-up per side; the direction switches on the counterparty's and off the own one's.
    m_drawer = new Counterparty(CounterpartyWindow::DepositSlip, CPRMCEdit, this);
    m_drawer->attachBankFields(CPRKHHEdit, CPRZHEdit, CPRZH_CB);
    m_drawer->setAmountEdit(CNMoneyEdit);
    m_drawer->setNotFoundFocus(CPRKHHEdit);
    m_payee = new Counterparty(CounterpartyWindow::DepositSlip, SKRMCEdit, this);
    m_payee->attachBankFields(SKRKHHEdit, SKRZHEdit, SKRZH_CB);
    m_payee->setAmountEdit(CNMoneyEdit);
    m_payee->setNotFoundFocus(SKRKHHEdit);

    // Handlers.
    connectAction(CheckCG, &QCheckBox::clicked, this, [this] { CheckCGClick(); });
    connectAction(CheckJZWay, &RadioGroup::clicked, this, [this] { CheckJZWayClick(); });
    connectAction(BZComboBox, &QComboBox::currentIndexChanged, this, [this] { BZComboBoxChange(); });
    connectAction(Datecheck, &QDateEdit::dateChanged, this, [this] { DatecheckChange(); });
    connectAction(CPRKHHEdit, &QComboBox::currentIndexChanged, this, [this] { ownBankChange(CPRKHHEdit); });
    connectAction(SKRKHHEdit, &QComboBox::currentIndexChanged, this, [this] { ownBankChange(SKRKHHEdit); });
    // While typing, only the slip's cells follow the amount; the stub's LCurrency catches up when
    // the amount is committed.
    connectAction(CNMoneyEdit, &AmountEdit::typed, this, [this](Money v) { Currency->setValue(v); });
    connectAction(CNMoneyEdit, &AmountEdit::committed, this, [this](Money v) { amountCommitted(v); });
    // Enter in the amount goes straight to the notes, although Tab goes on to the bill type.
    connectAction(CNMoneyEdit, &AmountEdit::enterPressed, this, [this] { BZMemo->setFocus(); });
    connectAction(PJZSEdit, &QLineEdit::returnPressed, this, [this] { PJHMEdit->setFocus(); });
    connectAction(PJHMEdit, &QLineEdit::returnPressed, this, [this] { BZMemo->setFocus(); });

    // The stub mirrors the slip.
    auto mirror = [](QLineEdit *from, QLabel *to) { connect(from, &QLineEdit::textChanged, to, &QLabel::setText); };
    // Both signals are connected, so text typed into an editable list reaches the stub as well as
    // a chosen item.
    auto mirrorList = [](QComboBox *from, QLabel *to) {
        connect(from, &QComboBox::currentTextChanged, to, &QLabel::setText);
        connect(from, &QComboBox::editTextChanged, to, &QLabel::setText);
    };
    mirror(CPRMCEdit, LCPRMC);
    mirror(SKRMCEdit, LSKRMC);
    mirror(PJZSEdit, LPJZS);
    mirror(PJHMEdit, LPJHM);
    mirrorList(CPRKHHEdit, LCPRKHH);
    mirrorList(CPRZHEdit, LCPRZH);
    mirrorList(SKRKHHEdit, LSKRKHH);
    mirrorList(SKRZHEdit, LSKRZH);
    mirrorList(PJZLEdit, LPJZL);
    // Enter in these lists is handled in eventFilter, which moves focus in place of the list's own
    // handling.
    for (QComboBox *list : {CPRKHHEdit, CPRZHEdit, SKRKHHEdit, SKRZHEdit, PJZLEdit})
        list->installEventFilter(this);

    // Creation: the options, the date, the layout of the direction, the currencies.
    const QString ini = SetIniFile();
    // The stub prints by default until the option has been saved.
    CheckCG->setChecked(IniReadBool(ini, AppSection, KeyStub, true));
    // Any stored value other than Issued, including a missing or bad one, lays the window out as
    // Received.
    const int way = IniReadInteger(ini, AppSection, KeyWay, Received);
    CheckJZWay->setItemIndex(way == Issued ? Issued : Received);
    // Fills the year, month and day labels of the slip and the stub from the date editor.
    DatecheckChange();
    // Has to follow the direction read above, since addClick lays out the own and the other side
    // from direction() and records it in m_laidOut.
    addClick();
    fillCurrencies(BZComboBox, SelectedMulCurrency);
    // Called once by hand so the symbol and captions match the first currency before any change
    // signal arrives.
    BZComboBoxChange();
}

TBankJZDInputFrm::~TBankJZDInputFrm()
{
    detachHandlers();
}

void TBankJZDInputFrm::buildTopBar(QWidget *bar)
{
    QGridLayout *grid = startOptionBar(bar, Datecheck, BZComboBox);
    CheckCG = new QCheckBox(QStringLiteral("打印存根"), bar);
    CheckCG->setObjectName(QStringLiteral("CheckCG"));
    CheckJZWay = new RadioGroup(QStringLiteral("出入票"), {QStringLiteral("出票"), QStringLiteral("入票")}, bar);
    CheckJZWay->setObjectName(QStringLiteral("CheckJZWay"));

    // The stub box goes at column 2 and the direction group spans two rows at column 3; column 4
    // stretches and keeps both to the left.
    grid->addWidget(CheckCG, 0, 2);
    grid->addWidget(CheckJZWay, 0, 3, 2, 1);
    grid->setColumnStretch(4, 1);
}

void TBankJZDInputFrm::buildForm()
{
    // The fields sit where a person writes on the paper slip (millimetres of the form picture,
    // scripts/forms/jzd_form.py).
    Image1->setInk(QColor(0x14, 0x30, 0x7a), QColor(QStringLiteral("#e2b9b4")), QColor(QStringLiteral("#a8322d")));
    const QFont ink = Image1->font();
    // NoInsert keeps text typed into an editable list from being added to its items.
    auto list = [this](const char *name) {
        QComboBox *c = Image1->addComboBox(name);
        c->setInsertPolicy(QComboBox::NoInsert);
        return c;
    };

    // The date, in figures.
    RYear = Image1->addLabel("RYear", Qt::AlignCenter);
    RMonth = Image1->addLabel("RMonth", Qt::AlignCenter);
    RDay = Image1->addLabel("RDay", Qt::AlignCenter);
    Image1->place(RYear, {70.8, 13.0, 14.4, 5.2});
    Image1->place(RMonth, {90.8, 13.0, 8.4, 5.2});
    Image1->place(RDay, {104.8, 13.0, 8.4, 5.2});

    // The drawer (left) and the payee (right): name, account, bank.
    const double rows[] = {20.0, 28.2, 36.4};
    // Each party has three rows 8.2 mm apart, with every editor 1.2 mm below the row line and 5.8
    // mm high; the drawer gets x 27.0 and width 55.0, so its name sits at y 21.2, its account at
    // 29.4 and its bank at 37.6.
    auto placeParty = [this, &rows](double left, double right, QWidget *name, QWidget *account, QWidget *bank) {
        Image1->place(name, {left, rows[0] + 1.2, right - left, 5.8});
        Image1->place(account, {left, rows[1] + 1.2, right - left, 5.8});
        Image1->place(bank, {left, rows[2] + 1.2, right - left, 5.8});
    };
    CPRMCEdit = Image1->addLineEdit("CPRMCEdit");
    CPRZHEdit = list("CPRZHEdit");
    CPRKHHEdit = list("CPRKHHEdit");
    // The hidden list holding the drawer's accounts beside its banks, handed to the look-up in
    // attachBankFields.
    CPRZH_CB = list("CPRZH_CB");
    CPRZH_CB->hide();
    placeParty(27.0, 82.0, CPRMCEdit, CPRZHEdit, CPRKHHEdit);
    SKRMCEdit = Image1->addLineEdit("SKRMCEdit");
    SKRZHEdit = list("SKRZHEdit");
    SKRKHHEdit = list("SKRKHHEdit");
    SKRZH_CB = list("SKRZH_CB");
    SKRZH_CB->hide();
    placeParty(103.5, 159.5, SKRMCEdit, SKRZHEdit, SKRKHHEdit);

    // The amount: the currency, the capitals, the cells.
    QFont caption = ink;
    caption.setBold(true);
    BZLabel = Image1->addLabel("BZLabel");
    BZLabel->setFont(caption);
    Image1->place(BZLabel, {19.0, 45.4, 14.0, 5.0});
    CNMoneyEdit = new AmountEdit(Image1);
    CNMoneyEdit->setObjectName(QStringLiteral("CNMoneyEdit"));
    QFont capitals = ink;
    capitals.setPixelSize(17);
    CNMoneyEdit->setFont(capitals);
    Image1->place(CNMoneyEdit, {36.0, 46.0, 61.0, 10.6});

    QFont cellFont = ink;
    cellFont.setPixelSize(15);
    // The amount cells are display-only TsncCurrencyEdit widgets with the same cell and decimal
    // counts that checkJzdRules uses, so an amount passing amountBoxRefusal fits them.
    auto cells = [this](const char *name, QFont font) {
        auto *c = new TsncCurrencyEdit(Image1);
        c->setObjectName(QLatin1String(name));
        c->setDigitalNumber(JzdAmountCells);
        c->setDecimalNumber(JzdAmountDecimals);
        c->setCurrencySymbol(QStringLiteral("￥"));
        c->setEnabled(false);
        c->setReadOnly(true);
        c->setFont(font);
        // A display, disabled so it takes no focus, but the figures print black on the form.
        QPalette cellInk = c->palette();
        // A disabled widget draws in its Disabled palette, so WindowText is set to black there.
        cellInk.setColor(QPalette::Disabled, QPalette::WindowText, Qt::black);
        c->setPalette(cellInk);
        return c;
    };
    auto captions = [this](const char *name) {
        auto *l = new TsncCurrencyLabel(Image1);
        l->setObjectName(QLatin1String(name));
        l->setDigitalNumber(JzdAmountCells);
        return l;
    };
    sncCurrencyLabel1 = captions("sncCurrencyLabel1");
    Image1->place(sncCurrencyLabel1, {98.0, 44.6, 62.0, 4.6});
    Currency = cells("Currency", cellFont);
    Image1->place(Currency, {98.0, 49.2, 62.0, 8.4});

    // The bills paid in.
    PJZLEdit = list("PJZLEdit");
    // The bill type can be typed or picked from the history; because of NoInsert, typed text does
    // not become an item.
    PJZLEdit->setEditable(true);
    Image1->place(PJZLEdit, {23.0, 58.6, 26.5, 5.8});
    PJZSEdit = Image1->addLineEdit("PJZSEdit");
    // Digits only and at most five of them, so up to 99999 can be typed; anything above
    // MaxBillCount is refused later by checkJzdBillCount.
    PJZSEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), PJZSEdit));
    PJZSEdit->setMaxLength(5);
    PJZSEdit->setAlignment(Qt::AlignCenter);
    Image1->place(PJZSEdit, {67.0, 58.6, 12.5, 5.8});
    PJHMEdit = Image1->addLineEdit("PJHMEdit");
    Image1->place(PJHMEdit, {97.0, 58.6, 62.5, 5.8});

    BZMemo = new QPlainTextEdit(Image1);
    BZMemo->setObjectName(QStringLiteral("BZMemo"));
    BZMemo->setTabChangesFocus(true);
    Image1->place(BZMemo, {19.0, 66.2, 68.5, 29.2});

    // The stub.
    QFont stubCaptions = ink;
    stubCaptions.setPixelSize(9);
    QFont small = ink;
    small.setPixelSize(12);
    LYear = Image1->addLabel("LYear", Qt::AlignCenter);
    LMonth = Image1->addLabel("LMonth", Qt::AlignCenter);
    LDay = Image1->addLabel("LDay", Qt::AlignCenter);
    Image1->place(LYear, {164.0, 12.8, 11.0, 5.0});
    Image1->place(LMonth, {178.6, 12.8, 6.8, 5.0});
    Image1->place(LDay, {189.2, 12.8, 6.8, 5.0});
    // Ten stub rows; row 6 (61.0) gets no label because the stub's currency caption and cells sit
    // there.
    const double stubRows[] = {19.0, 26.0, 33.0, 40.0, 47.0, 54.0, 61.0, 72.0, 79.0, 86.0};
    auto stubLabel = [&](const char *name, int row) {
        QLabel *l = Image1->addLabel(name);
        l->setFont(small);
        // Every stub label is placed at x 175.6, 34.8 mm wide, 0.8 mm below its row line.
        Image1->place(l, {175.6, stubRows[row] + 0.8, 34.8, 5.4});
        return l;
    };
    LCPRMC = stubLabel("LCPRMC", 0);
    LCPRZH = stubLabel("LCPRZH", 1);
    LCPRKHH = stubLabel("LCPRKHH", 2);
    LSKRMC = stubLabel("LSKRMC", 3);
    LSKRZH = stubLabel("LSKRZH", 4);
    LSKRKHH = stubLabel("LSKRKHH", 5);
    LPJZL = stubLabel("LPJZL", 7);
    LPJZS = stubLabel("LPJZS", 8);
    LPJHM = stubLabel("LPJHM", 9);
    for (QLabel *l : {LYear, LMonth, LDay})
        l->setFont(small);
    LBZLabel = Image1->addLabel("LBZLabel");
    LBZLabel->setFont(small);
    Image1->place(LBZLabel, {164.0, 65.5, 11.5, 5.0});
    sncCurrencyLabel2 = captions("sncCurrencyLabel2");
    sncCurrencyLabel2->setFont(stubCaptions);
    QFont stubCells = ink;
    stubCells.setPixelSize(11);
    LCurrency = cells("LCurrency", stubCells);
    Image1->place(sncCurrencyLabel2, {175.5, 61.5, 35.0, 4.0});
    Image1->place(LCurrency, {175.5, 65.5, 35.0, 6.0});
    // The four amount displays are tied to CNMoneyEdit, the editor where the amount is actually
    // typed.
    showWhereAmountIsTyped(CNMoneyEdit, {Currency, sncCurrencyLabel1, LCurrency, sncCurrencyLabel2});

    // Entry order: drawer, payee, amount, bills, notes.
    QWidget::setTabOrder(CPRMCEdit, CPRZHEdit);
    // Tab order follows the paper: drawer name, account and bank, then the payee's, then the
    // amount, the bill fields and the notes.
    QWidget::setTabOrder(CPRZHEdit, CPRKHHEdit);
    QWidget::setTabOrder(CPRKHHEdit, SKRMCEdit);
    QWidget::setTabOrder(SKRMCEdit, SKRZHEdit);
    QWidget::setTabOrder(SKRZHEdit, SKRKHHEdit);
    QWidget::setTabOrder(SKRKHHEdit, CNMoneyEdit);
    QWidget::setTabOrder(CNMoneyEdit, PJZLEdit);
    QWidget::setTabOrder(PJZLEdit, PJZSEdit);
    QWidget::setTabOrder(PJZSEdit, PJHMEdit);
    QWidget::setTabOrder(PJHMEdit, BZMemo);
}

// --- The two sides ---------------------------------------------------------------------------

TBankJZDInputFrm::Direction TBankJZDInputFrm::direction() const
{
    // An index other than Issued reads as Received, the same rule the constructor applies to the
    // stored value.
    return CheckJZWay->itemIndex() == Issued ? Issued : Received;
}

TBankJZDInputFrm::Side TBankJZDInputFrm::drawerSide() const
{
    return {CPRMCEdit, CPRKHHEdit, CPRZHEdit, CPRZH_CB, m_drawer};
}

TBankJZDInputFrm::Side TBankJZDInputFrm::payeeSide() const
{
    return {SKRMCEdit, SKRKHHEdit, SKRZHEdit, SKRZH_CB, m_payee};
}

TBankJZDInputFrm::Side TBankJZDInputFrm::ownSide() const
{
    // Issued (出票) makes the own company the drawer; Received makes it the payee.
    return direction() == Issued ? drawerSide() : payeeSide();
}

TBankJZDInputFrm::Side TBankJZDInputFrm::otherSide() const
{
    return direction() == Issued ? payeeSide() : drawerSide();
}

Counterparty *TBankJZDInputFrm::counterparty() const
{
    // Only the other side's look-up is checked and written back; the own side's stays inactive.
    return otherSide().lookup;
}

bool TBankJZDInputFrm::isFound() const
{
    return counterparty()->isFound();
}

Money TBankJZDInputFrm::amount() const
{
    // The amount is read from the Currency cells, which the typed and committed signals of
    // CNMoneyEdit keep up to date.
    return Currency->value();
}

void TBankJZDInputFrm::applyEditModes()
{
    const Side own = ownSide(), other = otherSide();
    // Only the counterparty's look-up responds to typing.
    own.lookup->setActive(false);
    other.lookup->setActive(true);
    // The own company is fixed: its name cannot be typed, its banks only chosen.
    own.name->setReadOnly(true);
    own.name->setEnabled(false);
    other.name->setReadOnly(false);
    other.name->setEnabled(true);
    // The own side's lists are not editable, so only its stored banks and accounts can be chosen.
    own.bank->setEditable(false);
    own.account->setEditable(false);
    other.bank->setEditable(true);
    other.account->setEditable(true);
}

void TBankJZDInputFrm::addClick()
{
    // Recording the direction that was laid out lets CheckJZWayClick ignore clicks on it; the
    // entry is then started afresh.
    m_laidOut = direction();
    applyEditModes();
    // A new direction is a new entry, flags included: what was saved is another slip.
    TBAddClick();
}

void TBankJZDInputFrm::clearEntry()
{
    // Resets the amount editor and both cell displays, the stub's included, since the committed
    // signal alone would not clear the cells.
    CNMoneyEdit->setValue(Money());
    CNMoneyEdit->clear();
    Currency->setValue(Money());
    LCurrency->setValue(Money());

    const Side own = ownSide(), other = otherSide();
    other.lookup->clear(); // empties the name, its banks and accounts
    // Clears the own look-up as well, after which its name, banks and accounts are filled again
    // below.
    own.lookup->clear();
    // The lists of both sides are emptied; on editable ones (the counterparty's) the typed text is
    // cleared as well.
    for (QComboBox *l : {CPRKHHEdit, CPRZHEdit, CPRZH_CB, SKRKHHEdit, SKRZHEdit, SKRZH_CB}) {
        l->clear();
        if (l->isEditable())
            l->setEditText(QString());
    }
    // The own name is CurrentCompanyName; its banks come from SelectedBankCode, and the accounts
    // follow the bank chosen first.
    own.name->setText(CurrentCompanyName);
    fillOwnBanks(own.bank, SelectedBankCode);
    ownBankChange(own.bank);

    BZMemo->clear();
    PJZLEdit->setEditText(QString());
    PJZSEdit->clear();
    PJHMEdit->clear();
    // Reloads the bill-type history so types saved since then appear, and leaves nothing selected.
    fillHistory(PJZLEdit, BillTypeHistory);
    PJZLEdit->setCurrentIndex(-1);
    PJZLEdit->setEditText(QString());

    // The stub shows what its fields show now.
    LCPRMC->setText(CPRMCEdit->text());
    // The stub labels are set here so they match the slip after the lists have been cleared and
    // refilled.
    LSKRMC->setText(SKRMCEdit->text());
    LCPRKHH->setText(CPRKHHEdit->currentText());
    LCPRZH->setText(CPRZHEdit->currentText());
    LSKRKHH->setText(SKRKHHEdit->currentText());
    LSKRZH->setText(SKRZHEdit->currentText());
    LPJZL->clear();
    LPJZS->clear();
    LPJHM->clear();
}

void TBankJZDInputFrm::ownBankChange(QComboBox *bank)
{
    const Side own = ownSide();
    // Only the own side's accounts are refilled from its bank; the counterparty's banks and
    // accounts belong to its look-up.
    if (bank != own.bank)
        return; // the counterparty's banks are the look-up's
    fillOwnAccounts(own.account, own.bank->currentText());
}

bool TBankJZDInputFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter in the bill type always goes to the count, whatever the direction.
            if (watched == PJZLEdit) {
                PJZSEdit->setFocus();
                return true;
            }
            // Enter walks bank, account, amount only while the own company is paid.
            if (direction() == Received) {
                if (watched == CPRKHHEdit || watched == SKRKHHEdit) {
                    (watched == CPRKHHEdit ? CPRZHEdit : SKRZHEdit)->setFocus();
                    return true;
                }
                if (watched == CPRZHEdit || watched == SKRZHEdit) {
                    CNMoneyEdit->setFocus();
                    return true;
                }
            }
        }
    }
    // Other events, and Enter on lists not handled above, go to EntryWindow.
    return EntryWindow::eventFilter(watched, event);
}

// --- Handlers --------------------------------------------------------------------------------

void TBankJZDInputFrm::CheckCGClick()
{
    // Saved at once, so the next window opens with the same stub option.
    IniWriteBool(SetIniFile(), AppSection, KeyStub, CheckCG->isChecked());
}

void TBankJZDInputFrm::CheckJZWayClick()
{
    // A click on the direction already laid out changes nothing: the entry stays.
    if (direction() == m_laidOut)
        return;
    // The direction is saved only when it actually changes, and then the entry is started afresh
    // for it.
    IniWriteInteger(SetIniFile(), AppSection, KeyWay, CheckJZWay->itemIndex());
    addClick();
}

void TBankJZDInputFrm::BZComboBoxChange()
{
    // The symbol also becomes the global CurrentCurrencySymbol, and both cell rows and both
    // captions take it.
    const QString symbol = currencySymbolOf(BZComboBox);
    CurrentCurrencySymbol = symbol;
    Currency->setCurrencySymbol(symbol);
    LCurrency->setCurrencySymbol(symbol);
    BZLabel->setText(currencyCaption(symbol));
    LBZLabel->setText(currencyCaption(symbol));
}

void TBankJZDInputFrm::DatecheckChange()
{
    // The year, month and day go into the slip's and the stub's labels as plain numbers, with no
    // leading zero, so March shows as "3".
    const QDate d = Datecheck->date();
    for (QLabel *year : {RYear, LYear})
        year->setText(QString::number(d.year()));
    for (QLabel *month : {RMonth, LMonth})
        month->setText(QString::number(d.month()));
    for (QLabel *day : {RDay, LDay})
        day->setText(QString::number(d.day()));
}

void TBankJZDInputFrm::amountCommitted(Money value)
{
    // The committed amount reaches both the slip's cells and the stub's.
    Currency->setValue(value);
    LCurrency->setValue(value);
}

// --- Skeleton --------------------------------------------------------------------------------

JzdPrintRecord TBankJZDInputFrm::printRecord() const
{
    JzdPrintRecord r;
    // The slip's date is stored and printed at midnight.
    r.date = QDateTime(Datecheck->date(), QTime(0, 0));
    r.amount = amount();
    r.drawer = CPRMCEdit->text();
    r.drawerAccount = CPRZHEdit->currentText();
    r.drawerBank = CPRKHHEdit->currentText();
    r.payee = SKRMCEdit->text();
    r.payeeAccount = SKRZHEdit->currentText();
    r.payeeBank = SKRKHHEdit->currentText();
    r.notes = BZMemo->toPlainText();
    r.billType = PJZLEdit->currentText();
    r.billCount = PJZSEdit->text();
    r.billNumber = PJHMEdit->text();
    r.printStub = CheckCG->isChecked();
    r.makeWay = direction();
    // Whether a currency can be chosen follows from whether the currency box is enabled.
    r.multiCurrency = BZComboBox->isEnabled();
    r.currencySymbol = currencySymbolOf(BZComboBox);
    r.currencyName = currencyNameOf(BZComboBox);
    r.templateCode = templateCode();
    return r;
}

QWidget *TBankJZDInputFrm::focusOf(JzdField field) const
{
    // A party's name, or its bank list when the name is the own company's (no focus there).
    switch (field) {
    case JzdField::Drawer:
        return CPRMCEdit->isEnabled() ? static_cast<QWidget *>(CPRMCEdit) : CPRKHHEdit;
    case JzdField::DrawerAccount: return CPRZHEdit;
    case JzdField::DrawerBank: return CPRKHHEdit;
    case JzdField::Payee:
        return SKRMCEdit->isEnabled() ? static_cast<QWidget *>(SKRMCEdit) : SKRKHHEdit;
    case JzdField::PayeeAccount: return SKRZHEdit;
    case JzdField::PayeeBank: return SKRKHHEdit;
    case JzdField::Amount: return CNMoneyEdit;
    case JzdField::Notes: return BZMemo;
    case JzdField::BillType: return PJZLEdit;
    case JzdField::BillCount: return PJZSEdit;
    case JzdField::BillNumber: return PJHMEdit;
    case JzdField::Currency: return BZComboBox;
    }
    return nullptr;
}

void TBankJZDInputFrm::checkRules()
{
    // The record is built afresh from the fields, so the check sees what is on screen at that
    // moment.
    if (const auto refusal = checkJzdRules(printRecord()))
        failCheck(refusal->message, focusOf(refusal->field));
}

QList<EntryWindow::ColumnText> TBankJZDInputFrm::columnTexts() const
{
    QList<ColumnText> texts;
    // Every column text goes to bank_jzd, carrying the widget that should get focus when the text
    // is too long for its column.
    for (const JzdColumnText &t : jzdColumnTexts(printRecord()))
        texts.append({Table, t.column, t.text, t.caption, focusOf(t.field), t.printedAs});
    return texts;
}

void TBankJZDInputFrm::checkValueRanges()
{
    // Only the bill count has a range check; the amount's range belongs to checkRules.
    if (const auto refusal = checkJzdBillCount(printRecord()))
        failCheck(refusal->message, focusOf(refusal->field));
}

void TBankJZDInputFrm::prepareSave()
{
    // The plan is built from the look-up as it stands before the insert and kept in m_plan for
    // SaveInfo.
    m_plan = counterparty()->prepareWriteBack();
}

QString TBankJZDInputFrm::insertStatement() const
{
    return jzdInsertStatement();
}

QVariantMap TBankJZDInputFrm::insertParameters() const
{
    return jzdInsertParameters(printRecord());
}

void TBankJZDInputFrm::SaveInfo()
{
    // Applies the plan prepared in prepareSave to the counterparty look-up of the current
    // direction.
    counterparty()->applyWriteBack(m_plan);
}

void TBankJZDInputFrm::setReportVariables(ReportEngine &report, bool isGrid)
{
    // The print uses the same record as the save, so the printed slip shows what was checked and
    // stored.
    JZDReportVariables(report, isGrid, printRecord());
}
