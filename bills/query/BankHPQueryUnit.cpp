/*
 * Maps a stored bank_hp row onto the record the draft entry print takes, and passes it to
 * HPReportVariables for a reprint. spec() gives the query window its table, names, view and that
 * reprint.
 */
#include "bills/query/BankHPQueryUnit.h"

#include "bills/entry/BankHPInputUnit.h"
#include "bills/query/QueryKind.h"
#include "libs/dataset/Money.h"

#include <QDateTime>

HpPrintRecord TBankHPQueryFrm::draftFromRow(const QVariantMap &row, bool multiCurrency)
{
    auto text = [&row](const char *field) { return row.value(QLatin1String(field)).toString(); };
    HpPrintRecord r;
    r.date = row.value(QStringLiteral("MakeDate")).toDateTime();
    // The amount is stored as Money but goes to the print as text, in AmountEdit's shortest form.
    r.amountText = AmountEdit::shortestText(row.value(QStringLiteral("MoneyT")).value<Money>());
    r.remitter = text("Remitter");
    r.remitterAccount = text("RemitterAccount");
    r.remitterBank = text("RemitterBank");
    r.remitterProvince = text("RemitterProvince");
    r.remitterCity = text("RemitterCity");
    r.payee = text("Payee");
    r.payeeAccount = text("PayeeAccount");
    r.payeeBank = text("PayeeBank");
    r.payeeProvince = text("PayeeProvince");
    r.payeeCity = text("PayeeCity");
    r.use = text("Use");
    r.notes = text("Notes");
    r.businessType = text("YWType");
    // Unlike PrintBank, a null or missing Urgent reads as false.
    r.urgent = row.value(QStringLiteral("Urgent")).toBool();
    // A flag the row leaves empty prints as the entry window's default: on.
    const QVariant printBank = row.value(QStringLiteral("PrintBank"));
    r.printBank = printBank.isNull() || printBank.toBool();
    r.multiCurrency = multiCurrency;
    r.currencySymbol = text("CurrencyStyle");
    // The currency name is the row's own MoneyType, whereas the cheque reprint looks it up in
    // MoneyList.
    r.currencyName = text("MoneyType");
    r.templateCode = text("TemplateCode");
    return r; // no payment password: it is never stored
}

QueryWindowSpec TBankHPQueryFrm::spec()
{
    QueryWindowSpec s;
    // The kind comes from the table name here, whereas the cheque window uses a named kind.
    s.kind = QueryKind::forTable(QStringLiteral("bank_hp"));
    s.caption = QStringLiteral("汇票(结算业务)查询");
    s.windowName = QStringLiteral("BankHPQueryFrm");
    s.viewName = QStringLiteral("TVHP");
    s.reprint = [](ReportEngine &engine, bool isGrid, const QVariantMap &row, const QueryWindow &window) {
        HPReportVariables(engine, isGrid, draftFromRow(row, window.isMultiCurrency()));
    };
    return s;
}

TBankHPQueryFrm::TBankHPQueryFrm(QWidget *parent) : QueryWindow(spec(), parent)
{
}
