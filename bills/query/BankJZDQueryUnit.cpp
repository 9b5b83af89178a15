#include "bills/query/BankJZDQueryUnit.h"

#include "bills/entry/BankJZDInputUnit.h"
#include "data/Globals.h"
#include "libs/dataset/Money.h"
#include "libs/report/ReportEngine.h"

#include <QDateTime>

JzdPrintRecord TBankJZDQueryFrm::slipFromRow(const QVariantMap &row, bool multiCurrency)
{
    auto text = [&row](const char *field) { return row.value(QLatin1String(field)).toString(); };
    JzdPrintRecord r;
    r.date = row.value(QStringLiteral("MakeDate")).toDateTime();
    r.amount = row.value(QStringLiteral("MoneyT")).value<Money>();
    r.drawer = text("RemitterName");
    r.drawerAccount = text("RemitterAccount");
    r.drawerBank = text("RemitterBank");
    r.payee = text("PayeeName");
    r.payeeAccount = text("PayeeAccount");
    r.payeeBank = text("PayeeBank");
    r.notes = text("Notes");
    r.billType = text("BillType");
    const int count = row.value(QStringLiteral("BillCount")).toInt();
    if (count >= 1)
        r.billCount = QString::number(count);
    r.billNumber = text("BillNumber");
    // A flag the row leaves empty prints as the entry window's default: the stub on.
    const QVariant stub = row.value(QStringLiteral("CounterfoilPrint"));
    r.printStub = stub.isNull() || stub.toBool();
    // The stored row already holds the drawer and the payee, whichever side was the company's.
    r.makeWay = row.value(QStringLiteral("MakeWay")).toInt();
    r.multiCurrency = multiCurrency;
    r.currencySymbol = text("CurrencyStyle");
    r.currencyName = MoneyList.value(r.currencySymbol);
    r.templateCode = text("TemplateCode");
    return r;
}

void TBankJZDQueryFrm::reprint(ReportEngine &engine, bool isGrid, const QVariantMap &row, bool multiCurrency)
{
    const JzdPrintRecord slip = slipFromRow(row, multiCurrency);
    JZDReportVariables(engine, isGrid, slip);
    // A stored count of 0 means none was typed: the count prints empty, whatever the
    // template holds.
    if (slip.billCount.isEmpty())
        engine.setText(QStringLiteral("pjzs"), QString());
}

QueryWindowSpec TBankJZDQueryFrm::spec()
{
    QueryWindowSpec s;
    s.kind = &QueryKind::bankJZD();
    s.caption = QStringLiteral("进帐单查询");
    s.windowName = QStringLiteral("BankJZDQueryFrm");
    s.viewName = QStringLiteral("TVJZD");
    s.reprint = [](ReportEngine &engine, bool isGrid, const QVariantMap &row, const QueryWindow &window) {
        reprint(engine, isGrid, row, window.isMultiCurrency());
    };
    return s;
}

TBankJZDQueryFrm::TBankJZDQueryFrm(QWidget *parent) : QueryWindow(spec(), parent)
{
}
