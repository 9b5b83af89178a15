/*
 * Maps a stored bank_check row onto the record the cheque entry print takes, and hands it to
 * CheckReportVariables for a reprint. spec() gives the query window its kind, names, view and that
 * reprint.
 */
#include "bills/query/BankCheckQueryUnit.h"

#include "bills/entry/BankCheckInputUnit.h"
#include "data/Globals.h"
#include "libs/dataset/Money.h"

#include <QDateTime>

ChequePrintRecord TBankCheckQueryFrm::chequeFromRow(const QVariantMap &row, bool multiCurrency)
{
    auto text = [&row](const char *field) { return row.value(QLatin1String(field)).toString(); };
    // A flag the row leaves empty prints as the entry window's default: on.
    auto flag = [&row](const char *field) {
        const QVariant v = row.value(QLatin1String(field));
        // QVariantMap::value gives a null QVariant for a missing key as well, so an absent field
        // also counts as on.
        return v.isNull() || v.toBool();
    };
    ChequePrintRecord r;
    r.date = row.value(QStringLiteral("MakeDate")).toDateTime();
    r.amount = row.value(QStringLiteral("MoneyT")).value<Money>();
    r.payee = text("Payee");
    r.stubPayee = text("PayeeShortName");
    r.account = text("PayerAccount");
    r.bank = text("PayerBank");
    r.bankNumber = ownBankNumber(r.account);
    r.use = text("Use");
    r.notes = text("Notes");
    // A missing or null print way reads as 0.
    r.printWay = row.value(QStringLiteral("PayerBankPrintWay")).toInt();
    r.printDate = flag("DatePrint");
    r.printStub = flag("CounterfoilPrint");
    r.printPayee = flag("CheckSKR");
    r.multiCurrency = multiCurrency;
    r.currencySymbol = text("CurrencyStyle");
    // The name comes from MoneyList by the row's symbol, not from the row itself.
    r.currencyName = MoneyList.value(r.currencySymbol);
    return r; // no password: it is never stored
}

QueryWindowSpec TBankCheckQueryFrm::spec()
{
    QueryWindowSpec s;
    s.kind = &QueryKind::bankCheck();
    s.caption = QStringLiteral("支票查询");
    s.windowName = QStringLiteral("BankCheckQueryFrm");
    s.viewName = QStringLiteral("TVCheck");
    s.reprint = [](ReportEngine &engine, bool isGrid, const QVariantMap &row, const QueryWindow &window) {
        // The multi-currency flag is the window's at reprint time, not a stored one.
        CheckReportVariables(engine, isGrid, chequeFromRow(row, window.isMultiCurrency()));
    };
    return s;
}

TBankCheckQueryFrm::TBankCheckQueryFrm(QWidget *parent) : QueryWindow(spec(), parent)
{
}
