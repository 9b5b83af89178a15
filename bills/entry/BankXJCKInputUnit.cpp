#include "bills/entry/BankXJCKInputUnit.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/InputHelpers.h"
#include "data/MessageTable.h"
#include "data/UserAction.h"
#include "libs/dataset/DbError.h"
#include "libs/report/ReportEngine.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

const QString Table = QStringLiteral("bank_xjck");
// Fund sources used before, the empty one left out (it is no choice).
const QString FundSourceHistory =
    QStringLiteral("select FundSource from bank_xjck where FundSource<>'' group by FundSource");

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// Shortest decimal text of an amount, as the stored amount is printed again.
QString shortestText(Money value)
{
    return AmountEdit::shortestText(value);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// What every cash slip shares

void XJCKReportVariables(ReportEngine &report, bool isGrid, const XjckPrintRecord &r)
{
    report.setValue(QStringLiteral("date"), ReportValue::dateTime(r.date));
    report.setText(QStringLiteral("Money"), r.amountText);
    applyNameView(report, QStringLiteral("ckrMemo"), r.depositor, SCnXJCKMsgCkrMemoNotExist, SCnXJCKMsgCkrMemoSmall);
    report.setText(QStringLiteral("ckrzh"), r.depositorAccount);
    report.setText(QStringLiteral("ckrbank"), r.depositorBank);
    report.setText(QStringLiteral("kxly"), r.fundSource);
    report.setText(QStringLiteral("jkr"), r.savingMan);
    applyCurrencyVariables(report, isGrid, r.multiCurrency, {QStringLiteral("MoneyMemo1")}, r.currencySymbol,
                           r.currencyName);
}

// ---------------------------------------------------------------------------------------------
// The window

TBankXJCKInputFrm::TBankXJCKInputFrm(QWidget *parent) : EntryWindow(SCnXJCKCaption, parent)
{
    setObjectName(QStringLiteral("BankXJCKInputFrm"));
    setEntryCaption(QStringLiteral("现金存款单填开"));

    auto *bar = new QWidget(this);
    QGridLayout *options = startOptionBar(bar, Datecheck, BZComboBox, QStringLiteral("存款日期(&D)："));
    options->setColumnStretch(2, 1);
    layOutFrame(bar, buildSlip(), ContentFit::Sheet);

    connectAction(ckrbankEdit, &QComboBox::currentIndexChanged, this, [this] { ckrbankEditChange(); });

    // Creation: the depositor is the company itself, its banks (one is chosen with its
    // accounts), the currencies, a new entry, and the logged-in user pays the cash in.
    ckrEdit->setText(CurrentCompanyName);
    fillOwnBanks(ckrbankEdit, SelectedBankCode);
    ckrbankEditChange();
    fillCurrencies(BZComboBox, SelectedMulCurrency);
    TBAddClick();
    JKREdit->setText(CurrentUser);
}

TBankXJCKInputFrm::~TBankXJCKInputFrm()
{
    detachHandlers();
}

QWidget *TBankXJCKInputFrm::buildSlip()
{
    auto *slip = new QFrame;
    slip->setObjectName(QStringLiteral("SlipPanel"));
    slip->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(slip);
    grid->setContentsMargins(24, 16, 24, 16);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);

    ckrEdit = new QLineEdit(slip);
    ckrEdit->setObjectName(QStringLiteral("ckrEdit"));
    ckrEdit->setEnabled(false);
    // Disabled because the depositor is always the company, yet it must read as clearly as
    // the fields around it.
    QPalette readable = ckrEdit->palette();
    readable.setColor(QPalette::Disabled, QPalette::Text, readable.color(QPalette::Active, QPalette::Text));
    ckrEdit->setPalette(readable);
    ckrbankEdit = new QComboBox(slip);
    ckrbankEdit->setObjectName(QStringLiteral("ckrbankEdit"));
    ckrzhEdit = new QComboBox(slip);
    ckrzhEdit->setObjectName(QStringLiteral("ckrzhEdit"));
    KXLYEdit = new QComboBox(slip);
    KXLYEdit->setObjectName(QStringLiteral("KXLYEdit"));
    KXLYEdit->setEditable(true);
    KXLYEdit->setInsertPolicy(QComboBox::NoInsert);
    JKREdit = new QLineEdit(slip);
    JKREdit->setObjectName(QStringLiteral("JKREdit"));
    MoneyEdit = new QLineEdit(slip);
    MoneyEdit->setObjectName(QStringLiteral("MoneyEdit"));
    // Enter moves no focus. A leading point is refused: the amount must be read as typed.
    installAmountInput(MoneyEdit, AmountValidator::LeadingPointRefused);
    MoneyEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    const QList<QPair<QString, QWidget *>> rows{
        {QStringLiteral("存款人全称(&N)："), ckrEdit}, {QStringLiteral("存款人开户行(&K)："), ckrbankEdit},
        {QStringLiteral("存款人帐号(&Z)："), ckrzhEdit}, {QStringLiteral("款项来源(&L)："), KXLYEdit},
        {QStringLiteral("交款人(&J)："), JKREdit},      {QStringLiteral("金额(小写)(&A)："), MoneyEdit},
    };
    for (int i = 0; i < rows.size(); ++i) {
        auto *caption = new QLabel(rows[i].first, slip);
        caption->setBuddy(rows[i].second);
        grid->addWidget(caption, i, 0, Qt::AlignRight);
        rows[i].second->setMinimumWidth(420);
        grid->addWidget(rows[i].second, i, 1);
    }
    slip->adjustSize();

    // Entry order: top to bottom.
    QWidget::setTabOrder(ckrbankEdit, ckrzhEdit);
    QWidget::setTabOrder(ckrzhEdit, KXLYEdit);
    QWidget::setTabOrder(KXLYEdit, JKREdit);
    QWidget::setTabOrder(JKREdit, MoneyEdit);
    return slip;
}

// --- Handlers --------------------------------------------------------------------------------

void TBankXJCKInputFrm::ckrbankEditChange()
{
    fillOwnAccounts(ckrzhEdit, ckrbankEdit->currentIndex() >= 0 ? ckrbankEdit->currentText() : QString());
}

// --- Skeleton --------------------------------------------------------------------------------

void TBankXJCKInputFrm::clearEntry()
{
    // A single own bank stays chosen; among several the user chooses again.
    if (ckrbankEdit->count() > 1) {
        ckrbankEdit->setCurrentIndex(-1);
        ckrzhEdit->clear();
    }
    KXLYEdit->setCurrentIndex(-1);
    KXLYEdit->setEditText(QString());
    MoneyEdit->clear();
    fillHistory(KXLYEdit, FundSourceHistory);
    KXLYEdit->setCurrentIndex(-1);
    KXLYEdit->setEditText(QString());
}

Money TBankXJCKInputFrm::amount() const
{
    return Money::parse(MoneyEdit->text()).value_or(Money());
}

XjckPrintRecord TBankXJCKInputFrm::printRecord() const
{
    XjckPrintRecord r;
    r.date = QDateTime(Datecheck->date(), QTime(0, 0));
    // The amount as typed; a text the money box could misread ("5.") prints as its value.
    static const QRegularExpression plain(QStringLiteral("^[0-9]+(\\.[0-9]{1,2})?$"));
    const QString typed = MoneyEdit->text();
    r.amountText = plain.match(typed).hasMatch() ? typed : shortestText(amount());
    r.depositor = ckrEdit->text();
    r.depositorAccount = ckrzhEdit->currentText();
    r.depositorBank = ckrbankEdit->currentText();
    r.fundSource = KXLYEdit->currentText();
    r.savingMan = JKREdit->text();
    r.multiCurrency = BZComboBox->isEnabled();
    r.currencySymbol = currencySymbolOf(BZComboBox);
    r.currencyName = currencyNameOf(BZComboBox);
    return r;
}

void TBankXJCKInputFrm::checkRules()
{
    // A text of blanks is stored trimmed, that is empty: it is as empty as no text.
    if (isBlank(ckrEdit->text()) || isBlank(ckrzhEdit->currentText()) || isBlank(ckrbankEdit->currentText()))
        failCheck(SCnXJCKMsgCkrCheck, ckrzhEdit);
    if (isBlank(KXLYEdit->currentText()))
        failCheck(SCnXJCKMsgKXLYCheck, KXLYEdit);
    if (isBlank(JKREdit->text()))
        failCheck(SCnXJCKMsgJkrCheck, JKREdit);
    if (MoneyEdit->text().isEmpty())
        failCheck(SCnMsgJECheck, MoneyEdit);
}

QList<EntryWindow::ColumnText> TBankXJCKInputFrm::columnTexts() const
{
    return {
        {Table, QStringLiteral("Depositor"), ckrEdit->text().trimmed(), QStringLiteral("存款人全称"), ckrzhEdit,
         {QStringLiteral("@ckrMemo")}},
        {Table, QStringLiteral("DepositorAccount"), ckrzhEdit->currentText().trimmed(), QStringLiteral("存款人帐号"),
         ckrzhEdit, {QStringLiteral("ckrzh")}},
        {Table, QStringLiteral("DepositorBank"), ckrbankEdit->currentText().trimmed(), QStringLiteral("存款人开户行"),
         ckrbankEdit, {QStringLiteral("ckrbank")}},
        {Table, QStringLiteral("FundSource"), KXLYEdit->currentText().trimmed(), QStringLiteral("款项来源"), KXLYEdit,
         {QStringLiteral("kxly")}},
        {Table, QStringLiteral("SavingMan"), JKREdit->text().trimmed(), QStringLiteral("交款人"), JKREdit, {QStringLiteral("jkr")}},
        {Table, QStringLiteral("CurrencyKind"), currencyNameOf(BZComboBox), QStringLiteral("币种"), BZComboBox},
        {Table, QStringLiteral("CurrencyStyle"), currencySymbolOf(BZComboBox), QStringLiteral("币种"), BZComboBox},
    };
}

void TBankXJCKInputFrm::checkValueRanges()
{
    // The amount must fit the money box it is printed in; the template's own symbol (￥) takes
    // a cell unless the window chooses the currency.
    const QString symbol = BZComboBox->isEnabled() ? currencySymbolOf(BZComboBox) : QStringLiteral("￥");
    checkAmountBox(amount(), XjckAmountCells, XjckAmountDecimals, symbol, MoneyEdit);
}

QString TBankXJCKInputFrm::insertStatement() const
{
    return QStringLiteral("insert into bank_xjck(TaxNo,Depositor,DepositorAccount,DepositorBank,FundSource,SavingMan,"
                          "MoneyT,MakeDate,CurrencyKind,CurrencyStyle,TemplateCode)\n"
                          "values(:a,:b,:c,:d,:e,:f,:g,:h,:i,:j,:k)");
}

QVariantMap TBankXJCKInputFrm::insertParameters() const
{
    // The edit lets only amounts in; should another text get here all the same, the save fails
    // rather than store a number nobody typed.
    const std::optional<Money> value = Money::parse(MoneyEdit->text());
    if (!value)
        throw DbError(QStringLiteral("The amount '%1' is not a number.").arg(MoneyEdit->text()));
    return {
        {QStringLiteral("a"), CurrentTaxNo},
        {QStringLiteral("b"), ckrEdit->text().trimmed()},
        {QStringLiteral("c"), ckrzhEdit->currentText().trimmed()},
        {QStringLiteral("d"), ckrbankEdit->currentText().trimmed()},
        {QStringLiteral("e"), KXLYEdit->currentText().trimmed()},
        {QStringLiteral("f"), JKREdit->text().trimmed()},
        {QStringLiteral("g"), QVariant::fromValue(*value)},
        {QStringLiteral("h"), QDateTime(Datecheck->date(), QTime(0, 0))},
        {QStringLiteral("i"), currencyNameOf(BZComboBox)},
        {QStringLiteral("j"), CurrentCurrencySymbol},
        {QStringLiteral("k"), templateCode()},
    };
}

void TBankXJCKInputFrm::setReportVariables(ReportEngine &report, bool isGrid)
{
    XJCKReportVariables(report, isGrid, printRecord());
}
