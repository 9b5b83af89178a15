/*
 * Rebuilds a cash deposit slip's print record from a stored bank_xjck row and reprints it with the
 * entry window's report variables. spec() wires the query window so that its reprint callback
 * passes each chosen row and the window's multi-currency flag to reprint. reprint builds the
 * record with slipFromRow, applies XJCKReportVariables, and then sets CurrencyName again from the
 * row.
 */
#include "bills/query/BankXJCKQueryUnit.h"

#include "bills/entry/BankXJCKInputUnit.h"
#include "libs/dataset/Money.h"
#include "libs/report/ReportEngine.h"

#include <QDateTime>

XjckPrintRecord TBankXJCKQueryFrm::slipFromRow(const QVariantMap &row, bool multiCurrency)
{
    auto text = [&row](const char *field) { return row.value(QLatin1String(field)).toString(); };
    XjckPrintRecord r;
    r.date = row.value(QStringLiteral("MakeDate")).toDateTime();
    // The record holds the amount as text, so the stored Money is passed through
    // AmountEdit::shortestText rather than copied.
    r.amountText = AmountEdit::shortestText(row.value(QStringLiteral("MoneyT")).value<Money>());
    r.depositor = text("Depositor");
    r.depositorAccount = text("DepositorAccount");
    r.depositorBank = text("DepositorBank");
    r.fundSource = text("FundSource");
    r.savingMan = text("SavingMan");
    r.multiCurrency = multiCurrency;
    r.currencySymbol = text("CurrencyStyle");
    // Unlike the deposit slip, the currency name is read from the row's own CurrencyKind and is
    // not looked up from the symbol in MoneyList.
    r.currencyName = text("CurrencyKind");
    return r;
}

void TBankXJCKQueryFrm::reprint(ReportEngine &engine, bool isGrid, const QVariantMap &row, bool multiCurrency)
{
    const XjckPrintRecord r = slipFromRow(row, multiCurrency);
    XJCKReportVariables(engine, isGrid, r);
    // The stored slip names its currency whatever the template offers.
    engine.setText(QStringLiteral("CurrencyName"), r.currencyName);
}

QueryWindowSpec TBankXJCKQueryFrm::spec()
{
    QueryWindowSpec s;
    s.kind = QueryKind::forTable(QStringLiteral("bank_xjck"));
    s.caption = QStringLiteral("现金存款单查询");
    s.windowName = QStringLiteral("BankXJCKQueryFrm");
    s.viewName = QStringLiteral("TVXJCK");
    s.reprint = [](ReportEngine &engine, bool isGrid, const QVariantMap &row, const QueryWindow &window) {
        reprint(engine, isGrid, row, window.isMultiCurrency());
    };
    return s;
}

TBankXJCKQueryFrm::TBankXJCKQueryFrm(QWidget *parent) : QueryWindow(spec(), parent)
{
}
