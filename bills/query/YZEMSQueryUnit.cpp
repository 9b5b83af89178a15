/*
 * Supplies the domestic express-mail query window's description to the shared query window: the
 * EMS_YZGN kind, its caption and names, and a reprint that rebuilds the entry print's record from
 * a stored row and sets the report variables with it. The constructor only passes spec() to the
 * base.
 */
#include "bills/query/YZEMSQueryUnit.h"

#include "bills/entry/YZEMSInputUnit.h"
#include "bills/query/QueryKind.h"
#include "libs/dataset/Money.h"

#include <QDateTime>

YZEMSPrintRecord TYZEMSQueryFrm::waybillFromRow(const QVariantMap &row)
{
    auto text = [&row](const char *field) { return row.value(QLatin1String(field)).toString(); };
    YZEMSPrintRecord r;
    r.date = row.value(QStringLiteral("MakeDate")).toDateTime();
    r.senderUnit = text("SenderUnit");
    r.senderAddress = text("SenderAddress");
    r.sender = text("Sender");
    r.senderPhone = text("SenderPhone");
    r.senderPostcode = text("SenderPostcode");
    r.recipientUnit = text("RecipientsUnit");
    r.recipientAddress = text("RecipientsAddress");
    r.recipient = text("Recipients");
    r.recipientPhone = text("RecipientsPhone");
    r.recipientPostcode = text("RecipientsPostcode");
    r.recipientCity = text("RecipientsCity");
    const QVariant type = row.value(QStringLiteral("GoodsType"));
    // A null or absent goods type becomes -1, kept apart from a stored 0.
    r.goodsType = type.isNull() ? -1 : type.toInt();
    r.goodsName = text("GoodsName");
    // An empty quantity is stored as "0"; without goods it means nothing and prints empty.
    r.quantity = r.goodsName.isEmpty() ? QString() : text("amount");
    r.insured = row.value(QStringLiteral("SafePrice")).toBool();
    // Read as Money and printed in the general number format, so 1234.50 prints as "1234.5" and
    // 100.00 as "100".
    r.insuredValue = generalNumberText(row.value(QStringLiteral("SafePriceMoney")).value<Money>());
    return r;
}

QueryWindowSpec TYZEMSQueryFrm::spec()
{
    QueryWindowSpec s;
    s.kind = QueryKind::forTable(QStringLiteral("EMS_YZGN"));
    s.caption = QStringLiteral("邮政国内EMS查询");
    s.windowName = QStringLiteral("YZEMSQueryFrm");
    s.viewName = QStringLiteral("TVYZEMS");
    // The grid flag and the window are not used here; only the row decides the variables.
    s.reprint = [](ReportEngine &engine, bool, const QVariantMap &row, const QueryWindow &) {
        YZEMSReportVariables(engine, waybillFromRow(row));
    };
    return s;
}

TYZEMSQueryFrm::TYZEMSQueryFrm(QWidget *parent) : QueryWindow(spec(), parent)
{
}
