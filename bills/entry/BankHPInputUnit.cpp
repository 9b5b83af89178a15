/*
 * The draft entry window (汇票填开) lays out a remitter column and a payee column, reads them into one
 * HpPrintRecord, and runs checks, column texts, the bank_hp insert and the report variables from
 * that record. The checks, column texts, insert and print variables are free functions of the
 * record alone, so they depend on no widget. The window's overrides only build the record and map
 * an HpField back to the widget to focus. On save, prepareSave builds the payee write-back plan.
 * SaveInfo then writes the company's remitting place and applies that plan, and saveCommitted
 * carries the place into the session globals.
 */
#include "bills/entry/BankHPInputUnit.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/InputHelpers.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/Settings.h"
#include "data/UserAction.h"
#include "libs/dataset/DbError.h"
#include "libs/report/ReportEngine.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

const QString Table = QStringLiteral("bank_hp");
// Distinct past purposes; clearEntry refills the purpose list from it each time the entry is
// cleared.
const QString PurposeHistory = QStringLiteral("select Use from bank_hp group by Use");
// Settings key of the "print own bank" box: read with true as the fallback when the window opens
// and written again on each click.
const QString KeyPrintBank = QStringLiteral("hpCheckHKRYH");
// When this file exists under AppPath, its lines replace the built-in business types.
const QString TypesFile = QStringLiteral("type.ini");
// Compared through InterfaceText, so it matches the shown built-in item rather than the raw text.
const QString Telegraphic = QStringLiteral("电汇");
const QStringList BuiltInTypes = {QStringLiteral("电汇"), QStringLiteral("信汇"), QStringLiteral("汇票"),
                                  QStringLiteral("本票")};
// The report views emptied when the own bank is not to be printed.
const QStringList OwnBankViews = {QStringLiteral("HKRZHMemo"), QStringLiteral("HKRBankMemo")};
const QString Tick = QStringLiteral("√");

// The business types of "type.ini", one a line; blank lines are no type.
QStringList readTypesFile(const QString &fileName)
{
    // A missing or unreadable file yields an empty list, which leaves the type list empty.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList types;
    // Lines split on '\n' only; each passes through RemoveCR before the blank test.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString type = RemoveCR(line);
        // Only the blank test trims; a kept type keeps its surrounding spaces as read.
        if (!type.trimmed().isEmpty())
            types << type;
    }
    return types;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// What every draft shares

void HPReportVariables(ReportEngine &report, bool isGrid, const HpPrintRecord &r)
{
    // The only value set as a date rather than as text; the day comes from the record at midnight.
    report.setValue(QStringLiteral("date"), ReportValue::dateTime(r.date));
    report.setText(QStringLiteral("Money"), r.amountText);
    report.setText(QStringLiteral("zhifuPass"), r.password);
    report.setText(QStringLiteral("hkr"), r.remitter);
    applyNameView(report, QStringLiteral("hkr"), r.remitter, SCnHPMsgHkrMemoNotExist, SCnHPMsgHkrMemoSmall);
    report.setText(QStringLiteral("hkrzh"), r.remitterAccount);
    report.setText(QStringLiteral("hkrbank"), r.remitterBank);
    report.setText(QStringLiteral("hkrsheng"), r.remitterProvince);
    report.setText(QStringLiteral("hkrshixian"), r.remitterCity);
    report.setText(QStringLiteral("skr"), r.payee);
    report.setText(QStringLiteral("skrzh"), r.payeeAccount);
    report.setText(QStringLiteral("skrbank"), r.payeeBank);
    report.setText(QStringLiteral("skrsheng"), r.payeeProvince);
    report.setText(QStringLiteral("skrshixian"), r.payeeCity);
    report.setText(QStringLiteral("yongtu"), r.use);
    report.setText(QStringLiteral("notes"), r.notes);
    applyCurrencyVariables(report, isGrid, r.multiCurrency, {QStringLiteral("MoneyMemo1")}, r.currencySymbol,
                           r.currencyName);
    report.setText(QStringLiteral("MoneyType"), r.currencyName);
    report.setText(QStringLiteral("ywType"), r.businessType);
    // Exactly one of the two boxes gets the tick, so "putong" and "jiaji" never print together.
    report.setText(QStringLiteral("putong"), r.urgent ? QString() : Tick);
    report.setText(QStringLiteral("jiaji"), r.urgent ? Tick : QString());
    // Runs after every variable is set, so the emptied own-bank views stay empty whatever the
    // template put in them.
    if (!r.printBank)
        emptyViews(report, OwnBankViews);
}

// Returns the first refusal in a fixed order: payee, payee account and payee bank, then remitter
// account and bank, then an empty amount, then the business type. Whether the amount is a number
// is left to checkHpAmount.
std::optional<HpRefusal> checkHpRules(const HpPrintRecord &r)
{
    // Blanks alone are empty: the row stores the texts trimmed.
    auto empty = [](const QString &text) { return text.trimmed().isEmpty(); };
    if (empty(r.payee) || empty(r.payeeAccount) || empty(r.payeeBank))
        return HpRefusal{SCnHPMsgSkrCheck, HpField::Payee};
    // A missing remitter account or bank focuses the bank list, since the account list is filled
    // from the chosen bank.
    if (empty(r.remitterAccount) || empty(r.remitterBank))
        return HpRefusal{SCnHPMsgCprCheck, HpField::RemitterBank};
    if (empty(r.amountText))
        return HpRefusal{SCnMsgJECheck, HpField::Amount};
    if (empty(r.businessType))
        return HpRefusal{SCnHPMsgywTypeCheck, HpField::BusinessType};
    return std::nullopt;
}

// Yields the amount only for text the validator accepts. Empty text and a lone "." give no value,
// and a leading point gets a zero, so ".5" parses as "0.5".
std::optional<Money> hpAmountValue(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == u"." || !AmountValidator::isAmountText(t))
        return std::nullopt;
    return Money::parse(t.startsWith(u'.') ? u'0' + t : t);
}

// Refuses with the same message as an empty amount, for any text hpAmountValue cannot turn into
// Money, such as "12.3.4" if the validator rejects it.
std::optional<HpRefusal> checkHpAmount(const HpPrintRecord &r)
{
    if (hpAmountValue(r.amountText))
        return std::nullopt;
    return HpRefusal{SCnMsgJECheck, HpField::Amount};
}

// Seventeen entries of table, column, text, caption, field to focus and the report variables the
// text prints as. Remitter and payee texts are trimmed as the insert stores them. Purpose, notes,
// currency and type go as typed. The two Company entries print as nothing.
QList<HpColumnText> hpColumnTexts(const HpPrintRecord &r)
{
    const QString company = QStringLiteral("Company");
    // The remitter prints under both "hkr" and "@hkr".
    return {
        {Table, QStringLiteral("Remitter"), r.remitter.trimmed(), QStringLiteral("汇款人"), HpField::Remitter, {QStringLiteral("hkr"), QStringLiteral("@hkr")}},
        {Table, QStringLiteral("RemitterAccount"), r.remitterAccount.trimmed(), QStringLiteral("汇款帐号"), HpField::RemitterAccount, {QStringLiteral("hkrzh")}},
        {Table, QStringLiteral("RemitterBank"), r.remitterBank.trimmed(), QStringLiteral("汇出行名称"), HpField::RemitterBank, {QStringLiteral("hkrbank")}},
        {Table, QStringLiteral("RemitterProvince"), r.remitterProvince.trimmed(), QStringLiteral("汇出地点(省)"), HpField::RemitterProvince,
         {QStringLiteral("hkrsheng")}},
        {Table, QStringLiteral("RemitterCity"), r.remitterCity.trimmed(), QStringLiteral("汇出地点(市/县)"), HpField::RemitterCity,
         {QStringLiteral("hkrshixian")}},
        // The company keeps its place as typed.
        {company, QStringLiteral("Province"), r.remitterProvince, QStringLiteral("汇出地点(省)"), HpField::RemitterProvince},
        {company, QStringLiteral("City"), r.remitterCity, QStringLiteral("汇出地点(市/县)"), HpField::RemitterCity},
        {Table, QStringLiteral("Payee"), r.payee.trimmed(), QStringLiteral("收款人"), HpField::Payee, {QStringLiteral("skr")}},
        {Table, QStringLiteral("PayeeAccount"), r.payeeAccount.trimmed(), QStringLiteral("收款人帐号"), HpField::PayeeAccount, {QStringLiteral("skrzh")}},
        {Table, QStringLiteral("PayeeBank"), r.payeeBank.trimmed(), QStringLiteral("汇入行名称"), HpField::PayeeBank, {QStringLiteral("skrbank")}},
        {Table, QStringLiteral("PayeeProvince"), r.payeeProvince.trimmed(), QStringLiteral("汇入地点(省)"), HpField::PayeeProvince, {QStringLiteral("skrsheng")}},
        {Table, QStringLiteral("PayeeCity"), r.payeeCity.trimmed(), QStringLiteral("汇入地点(市/县)"), HpField::PayeeCity, {QStringLiteral("skrshixian")}},
        {Table, QStringLiteral("Use"), r.use, QStringLiteral("用途"), HpField::Use, {QStringLiteral("yongtu")}},
        {Table, QStringLiteral("Notes"), r.notes, QStringLiteral("附加信息"), HpField::Notes, {QStringLiteral("notes")}},
        {Table, QStringLiteral("CurrencyStyle"), r.currencySymbol, QStringLiteral("币种"), HpField::Currency},
        {Table, QStringLiteral("MoneyType"), r.currencyName, QStringLiteral("币种"), HpField::Currency},
        {Table, QStringLiteral("YWType"), r.businessType, QStringLiteral("业务类型"), HpField::BusinessType, {QStringLiteral("ywType")}},
    };
}

QString hpInsertStatement()
{
    // The 21 placeholders :a to :u follow the column list in order, and hpInsertParameters must
    // give each exactly one value.
    return QStringLiteral(
        "insert into bank_hp(TaxNo,Remitter,RemitterAccount,RemitterBank,RemitterProvince,RemitterCity,Payee,"
        "PayeeAccount,PayeeBank,PayeeProvince,PayeeCity,MoneyT,MakeDate,Use,Notes,Urgent,CurrencyStyle,MoneyType,"
        "YWType,PrintBank,TemplateCode)\n"
        "values(:a,:b,:c,:d,:e,:f,:g,:h,:i,:j,:k,:l,:m,:n,:o,:p,:q,:r,:s,:t,:u)");
}

// The record must already have passed checkHpAmount; the amount is parsed again here from the same
// text.
QVariantMap hpInsertParameters(const HpPrintRecord &r)
{
    // An amount that is no number was refused by the checks; should one get here all the same,
    // the save fails rather than store another amount.
    const std::optional<Money> amount = hpAmountValue(r.amountText);
    if (!amount)
        throw DbError(QStringLiteral("'%1' is not an amount.").arg(r.amountText));
    // Texts are trimmed exactly as in hpColumnTexts. Urgency is stored as 1 or 0, and the date is
    // the chosen day at midnight.
    return {
        {QStringLiteral("a"), CurrentTaxNo},
        {QStringLiteral("b"), r.remitter.trimmed()},
        {QStringLiteral("c"), r.remitterAccount.trimmed()},
        {QStringLiteral("d"), r.remitterBank.trimmed()},
        {QStringLiteral("e"), r.remitterProvince.trimmed()},
        {QStringLiteral("f"), r.remitterCity.trimmed()},
        {QStringLiteral("g"), r.payee.trimmed()},
        {QStringLiteral("h"), r.payeeAccount.trimmed()},
        {QStringLiteral("i"), r.payeeBank.trimmed()},
        {QStringLiteral("j"), r.payeeProvince.trimmed()},
        {QStringLiteral("k"), r.payeeCity.trimmed()},
        {QStringLiteral("l"), QVariant::fromValue(*amount)},
        {QStringLiteral("m"), r.date},
        {QStringLiteral("n"), r.use},
        {QStringLiteral("o"), r.notes},
        {QStringLiteral("p"), r.urgent ? 1 : 0},
        {QStringLiteral("q"), r.currencySymbol},
        {QStringLiteral("r"), r.currencyName},
        {QStringLiteral("s"), r.businessType},
        {QStringLiteral("t"), r.printBank},
        {QStringLiteral("u"), r.templateCode},
    };
}

// Names the draft in the print question. Only when the first type in the list is chosen does the
// urgency go in front; e.g. first type "电汇", urgent, gives SCnHPjiaji + "电汇", while "信汇" stays
// "信汇".
QString hpPrintQuestionType(const QString &businessType, bool firstTypeChosen, bool urgent)
{
    if (!firstTypeChosen)
        return businessType;
    return (urgent ? SCnHPjiaji : SCnHPPutong) + businessType;
}

// ---------------------------------------------------------------------------------------------
// The window

TBankHPInputFrm::TBankHPInputFrm(QWidget *parent) : EntryWindow(SCnHPCaption, parent)
{
    setObjectName(QStringLiteral("BankHPInputFrm"));
    setEntryCaption(QStringLiteral("汇票填开"));
    buildWindow();

    // The payee's lookup runs from the payee name, and the lines below tie its bank, account,
    // place and amount fields to it.
    m_payee = new Counterparty(CounterpartyWindow::Draft, skrEdit, this);
    m_payee->attachBankFields(skrbankEdit, skrzhEdit, skrzh_CB);
    m_payee->bindField(QStringLiteral("Province"), HRSEdit);
    m_payee->bindField(QStringLiteral("City"), HRSXEdit);
    m_payee->setAmountEdit(MoneyEdit);
    m_payee->setNotFoundFocus(skrbankEdit);

    // Opening: the remitter is the logged-in company, at its last remitting place.
    hkrEdit->setText(CurrentCompanyName);
    // Province and city start from the session values that saveCommitted updates after each save.
    HCSEdit->setText(CurrentProvince);
    HCSXEdit->setText(CurrentCity);
    // The stored choice is read with true as the fallback.
    CheckHKRYH->setChecked(IniReadBool(SetIniFile(), AppSection, KeyPrintBank, true));
    // Banks of SelectedBankCode first, then the accounts of whichever bank ended up current.
    fillOwnBanks(hkrbankEdit, SelectedBankCode);
    fillOwnAccounts(hkrzhEdit, hkrbankEdit->currentText());
    fillCurrencies(BZComboBox, SelectedMulCurrency);
    // With a types file no type is preselected, so checkHpRules refuses until one is picked or
    // typed. The built-in list starts on its first item.
    if (QFile::exists(AppPath + TypesFile)) {
        ywType_CB->addItems(readTypesFile(AppPath + TypesFile));
        ywType_CB->setCurrentIndex(-1);
        ywType_CB->setEditText(QString());
    } else {
        for (const QString &type : BuiltInTypes)
            ywType_CB->addItem(InterfaceText(type));
        ywType_CB->setCurrentIndex(0);
    }
    // Index 0 is normal; printRecord reads index 1 as urgent.
    checkjj->setItemIndex(0);

    connectAction(hkrbankEdit, &QComboBox::currentIndexChanged, this, [this] { hkrbankEditChange(); });
    connectAction(CheckHKRYH, &QCheckBox::clicked, this, [this] { CheckHKRYHClick(); });
    connectAction(ywType_CB, &QComboBox::currentTextChanged, this, [this] { ywType_CBChange(); });
    // Focus starts on the payee, the first widget of the tab chain built in buildWindow.
    skrEdit->setFocus();
}

TBankHPInputFrm::~TBankHPInputFrm()
{
    detachHandlers();
}

void TBankHPInputFrm::buildWindow()
{
    // The top band: date, urgency, currency, business type, the own-bank option.
    auto *bar = new QWidget(this);
    // The bar starts with the date and the currency; the widgets below take columns 2 to 4, and
    // column 5 absorbs the extra width.
    QGridLayout *top = startOptionBar(bar, Datecheck, BZComboBox, QStringLiteral("汇款日期(&D)："));
    // The item order fixes the indexes read elsewhere: 0 normal, 1 urgent.
    checkjj = new RadioGroup(QString(), {SCnHPPutong, SCnHPjiaji}, bar);
    checkjj->setObjectName(QStringLiteral("checkjj"));
    checkjj->setFlat(true);
    ywType_CB = new QComboBox(bar);
    ywType_CB->setObjectName(QStringLiteral("ywType_CB"));
    ywType_CB->setEditable(true);
    // A typed type is not added to the list, so the list stays the file's or the built-in types.
    ywType_CB->setInsertPolicy(QComboBox::NoInsert);
    ywType_CB->setMinimumContentsLength(10);
    CheckHKRYH = new QCheckBox(QStringLiteral("打印我方银行(&K)"), bar);
    CheckHKRYH->setObjectName(QStringLiteral("CheckHKRYH"));
    top->addWidget(checkjj, 0, 2, 1, 2);
    top->addWidget(barLabel(QStringLiteral("业务类型(&T)："), ywType_CB), 1, 2);
    top->addWidget(ywType_CB, 1, 3);
    top->addWidget(CheckHKRYH, 0, 4);
    top->setColumnStretch(5, 1);

    auto line = [](QWidget *parent, const char *name) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto list = [](QWidget *parent, const char *name, bool editable) {
        auto *c = new QComboBox(parent);
        c->setObjectName(QLatin1String(name));
        c->setEditable(editable);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumContentsLength(16);
        return c;
    };
    auto place = [](QGridLayout *grid, int row, const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, field->parentWidget());
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1, 1, 3);
    };
    // Puts province and city on one row, each with its unit label; both are moved into the row's
    // box.
    auto placePlace = [](QGridLayout *grid, int row, const QString &caption, QLineEdit *province, QLineEdit *city) {
        auto *label = new QLabel(caption, province->parentWidget());
        label->setBuddy(province);
        grid->addWidget(label, row, 0);
        auto *box = new QWidget(province->parentWidget());
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(province, 1);
        h->addWidget(new QLabel(QStringLiteral("省"), box));
        h->addSpacing(12);
        h->addWidget(city, 1);
        h->addWidget(new QLabel(QStringLiteral("市/县"), box));
        province->setParent(box);
        city->setParent(box);
        grid->addWidget(box, row, 1, 1, 3);
    };

    // The two columns fill the window.
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("DraftPanel"));

    // The remitter column.
    auto *remitter = new QGroupBox(QStringLiteral("汇款人"), panel);
    remitter->setObjectName(QStringLiteral("RemitterBox"));
    auto *left = new QGridLayout(remitter);
    hkrEdit = line(remitter, "hkrEdit");
    // The remitter is always the logged-in company, so it is not typed; being disabled, it cannot
    // take focus.
    hkrEdit->setEnabled(false);
    // Own bank and account are chosen, never typed.
    hkrbankEdit = list(remitter, "hkrbankEdit", false);
    hkrzhEdit = list(remitter, "hkrzhEdit", false);
    HCSEdit = line(remitter, "HCSEdit");
    HCSXEdit = line(remitter, "HCSXEdit");
    MoneyEdit = line(remitter, "MoneyEdit");
    installAmountInput(MoneyEdit);
    // Qt runs the last installed filter first, so this window sees Enter before the amount's
    // filters.
    MoneyEdit->installEventFilter(this); // after the amount's filters: Enter is the window's
    useing = list(remitter, "useing", true);
    Memo1 = new QPlainTextEdit(remitter);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Tab leaves the notes instead of inserting a tab character.
    Memo1->setTabChangesFocus(true);
    Memo1->setFixedHeight(64);
    place(left, 0, QStringLiteral("汇款人："), hkrEdit);
    place(left, 1, QStringLiteral("汇出行名称(&R)："), hkrbankEdit);
    place(left, 2, QStringLiteral("汇款帐号："), hkrzhEdit);
    placePlace(left, 3, QStringLiteral("汇出地点："), HCSEdit, HCSXEdit);
    place(left, 4, QStringLiteral("金额(小写)(&A)："), MoneyEdit);
    place(left, 5, QStringLiteral("用途(&U)："), useing);
    place(left, 6, QStringLiteral("附加信息(&N)："), Memo1);
    left->setRowStretch(7, 1);

    // The payee column.
    auto *payee = new QGroupBox(QStringLiteral("收款人"), panel);
    payee->setObjectName(QStringLiteral("PayeeBox"));
    auto *right = new QGridLayout(payee);
    skrEdit = line(payee, "skrEdit");
    skrbankEdit = list(payee, "skrbankEdit", true);
    skrzhEdit = line(payee, "skrzhEdit");
    skrzh_CB = list(payee, "skrzh_CB", false);
    // Kept hidden; it is only handed to the Counterparty with the other bank fields.
    skrzh_CB->hide();
    HRSEdit = line(payee, "HRSEdit");
    HRSXEdit = line(payee, "HRSXEdit");
    PassEdit = line(payee, "PassEdit");
    place(right, 0, QStringLiteral("收款人(&P)："), skrEdit);
    place(right, 1, QStringLiteral("汇入行名称："), skrbankEdit);
    place(right, 2, QStringLiteral("收款人帐号："), skrzhEdit);
    placePlace(right, 3, QStringLiteral("汇入地点："), HRSEdit, HRSXEdit);
    place(right, 4, QStringLiteral("支付密码："), PassEdit);
    right->setRowStretch(5, 1);

    auto *columns = new QHBoxLayout(panel);
    columns->setContentsMargins(8, 4, 8, 8);
    columns->addWidget(remitter, 1);
    columns->addWidget(payee, 1);
    layOutFrame(bar, panel, ContentFit::FillView);

    // Enter walks the fields that have no Enter of their own.
    for (QWidget *w : std::initializer_list<QWidget *>{skrbankEdit, skrzhEdit, HRSEdit, HRSXEdit, HCSEdit, HCSXEdit,
                                                       useing, PassEdit})
        w->installEventFilter(this);

    // Entry order: the payee first, then the amount and what goes with it, then the rest.
    QWidget *order[] = {skrEdit, skrbankEdit, skrzhEdit, HRSEdit, HRSXEdit, MoneyEdit, useing, Memo1, PassEdit,
                        hkrbankEdit, hkrzhEdit, HCSEdit, HCSXEdit, Datecheck, BZComboBox, ywType_CB, CheckHKRYH};
    // Chains each widget to the next, so Tab follows the order listed above.
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// Enter in the amount jumps to the notes. Elsewhere Enter moves to the next widget in tab order,
// e.g. from the payee city to the amount. An open combo popup keeps Enter so it can pick the
// highlighted item; all other events go on to EntryWindow.
bool TBankHPInputFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == MoneyEdit) {
            if (enter) {
                Memo1->setFocus();
                return true;
            }
        } else if (enter && watched->isWidgetType()) {
            auto *combo = qobject_cast<QComboBox *>(watched);
            if (!combo || !combo->view()->isVisible()) {
                focusNextChild();
                return true;
            }
        }
    }
    return EntryWindow::eventFilter(watched, event);
}

// --- Handlers --------------------------------------------------------------------------------

void TBankHPInputFrm::hkrbankEditChange()
{
    // With no bank chosen (index -1, as clearEntry leaves it), the accounts are filled for an
    // empty bank name.
    fillOwnAccounts(hkrzhEdit, hkrbankEdit->currentIndex() >= 0 ? hkrbankEdit->currentText() : QString());
}

void TBankHPInputFrm::CheckHKRYHClick()
{
    IniWriteBool(SetIniFile(), AppSection, KeyPrintBank, CheckHKRYH->isChecked());
}

void TBankHPInputFrm::ywType_CBChange()
{
    // Only a telegraphic transfer can be urgent; the choice stays, and is stored, all the same.
    checkjj->setEnabled(ywType_CB->currentText() == InterfaceText(Telegraphic));
}

// --- Skeleton --------------------------------------------------------------------------------

void TBankHPInputFrm::clearEntry()
{
    hkrEdit->setReadOnly(true);
    // With a single own bank the choice and its accounts stay; only a choice among several is
    // cleared.
    if (hkrbankEdit->count() > 1) {
        hkrbankEdit->setCurrentIndex(-1);
        hkrzhEdit->clear();
    }
    m_payee->clear(); // the payee, its banks, accounts and place
    skrbankEdit->clear();
    skrbankEdit->setEditText(QString());
    skrzhEdit->clear();
    skrzh_CB->clear();
    HRSEdit->clear();
    HRSXEdit->clear();
    PassEdit->clear();
    MoneyEdit->clear();
    Memo1->clear();
    useing->setEditText(QString());
    fillHistory(useing, PurposeHistory);
    // Cleared again after the refill, so the purpose starts blank however the refill leaves the
    // edit.
    useing->setEditText(QString());
}

// The single source that checks, column texts, insert and print all read, so they cannot disagree.
HpPrintRecord TBankHPInputFrm::printRecord() const
{
    HpPrintRecord r;
    // The draft date carries no time: midnight of the chosen day.
    r.date = QDateTime(Datecheck->date(), QTime(0, 0));
    r.amountText = MoneyEdit->text();
    r.password = PassEdit->text();
    r.remitter = hkrEdit->text();
    // With no account or bank selected (index -1) the text is empty even if the box shows one, so
    // the rule check refuses it.
    r.remitterAccount = hkrzhEdit->currentIndex() >= 0 ? hkrzhEdit->currentText() : QString();
    r.remitterBank = hkrbankEdit->currentIndex() >= 0 ? hkrbankEdit->currentText() : QString();
    r.remitterProvince = HCSEdit->text();
    r.remitterCity = HCSXEdit->text();
    r.payee = skrEdit->text();
    r.payeeAccount = skrzhEdit->text();
    r.payeeBank = skrbankEdit->currentText();
    r.payeeProvince = HRSEdit->text();
    r.payeeCity = HRSXEdit->text();
    r.use = useing->currentText();
    r.notes = Memo1->toPlainText();
    r.businessType = ywType_CB->currentText();
    r.urgent = checkjj->itemIndex() == 1;
    r.printBank = CheckHKRYH->isChecked();
    // The currency combo is enabled only when a choice of currency is offered, and that is passed
    // on as the multi-currency flag.
    r.multiCurrency = BZComboBox->isEnabled();
    r.currencySymbol = currencySymbolOf(BZComboBox);
    r.currencyName = currencyNameOf(BZComboBox);
    r.templateCode = templateCode();
    return r;
}

// Turns a refusal's field into the widget to focus. The remitter maps to the bank list because the
// name edit is disabled; a value outside the cases gives nullptr.
QWidget *TBankHPInputFrm::focusOf(HpField field) const
{
    switch (field) {
    case HpField::Remitter:
    case HpField::RemitterBank: return hkrbankEdit;
    case HpField::RemitterAccount: return hkrzhEdit;
    case HpField::RemitterProvince: return HCSEdit;
    case HpField::RemitterCity: return HCSXEdit;
    case HpField::Payee: return skrEdit;
    case HpField::PayeeAccount: return skrzhEdit;
    case HpField::PayeeBank: return skrbankEdit;
    case HpField::PayeeProvince: return HRSEdit;
    case HpField::PayeeCity: return HRSXEdit;
    case HpField::Amount: return MoneyEdit;
    case HpField::Use: return useing;
    case HpField::Notes: return Memo1;
    case HpField::BusinessType: return ywType_CB;
    case HpField::Currency: return BZComboBox;
    }
    return nullptr;
}

void TBankHPInputFrm::checkRules()
{
    // Only the first refusal is reported, with its message and focus widget going to failCheck.
    if (const auto refusal = checkHpRules(printRecord()))
        failCheck(refusal->message, focusOf(refusal->field));
}

QList<EntryWindow::ColumnText> TBankHPInputFrm::columnTexts() const
{
    QList<ColumnText> texts;
    // The field of each column text is turned into its widget here, so the free function stays
    // widget-free.
    for (const HpColumnText &t : hpColumnTexts(printRecord()))
        texts.append({t.table, t.column, t.text, t.caption, focusOf(t.field), t.printedAs});
    return texts;
}

// Kept apart from checkRules: this one tests that the amount parses, while that one tests only
// that it is present.
void TBankHPInputFrm::checkValueRanges()
{
    if (const auto refusal = checkHpAmount(printRecord()))
        failCheck(refusal->message, focusOf(refusal->field));
}

void TBankHPInputFrm::prepareSave()
{
    // The plan is made before the insert; SaveInfo applies it.
    m_plan = m_payee->prepareWriteBack();
}

QString TBankHPInputFrm::insertStatement() const
{
    return hpInsertStatement();
}

QVariantMap TBankHPInputFrm::insertParameters() const
{
    return hpInsertParameters(printRecord());
}

void TBankHPInputFrm::SaveInfo()
{
    // The company's remitting place, as typed, goes with the draft or not at all.
    updateCompanyRow({{QStringLiteral("Province"), HCSEdit->text()}, {QStringLiteral("City"), HCSXEdit->text()}});
    // Uses the plan prepareSave made for this same save.
    m_payee->applyWriteBack(m_plan);
}

void TBankHPInputFrm::saveCommitted()
{
    // A draft window opened later starts from this place; the company row is read again so that
    // it shows what the save wrote.
    CurrentProvince = HCSEdit->text();
    CurrentCity = HCSXEdit->text();
    // Reads the company row again so the window shows what SaveInfo wrote.
    showCompanyRowAgain();
}

void TBankHPInputFrm::confirmPrint()
{
    // The text must also equal the first item's text, so a type typed over index 0 counts as
    // another type and gets no urgency prefix.
    const bool firstType = ywType_CB->count() > 0 && ywType_CB->currentIndex() == 0
                           && ywType_CB->currentText() == ywType_CB->itemText(0);
    // A "no" answer calls Abort, and the print goes no further.
    if (!AskYesNo(fillMessage(SCnHPNeedPrint,
                              hpPrintQuestionType(ywType_CB->currentText(), firstType, checkjj->itemIndex() == 1))))
        Abort();
}

void TBankHPInputFrm::setReportVariables(ReportEngine &report, bool isGrid)
{
    // The print reads the same record as the save, so it shows what was stored.
    HPReportVariables(report, isGrid, printRecord());
}
