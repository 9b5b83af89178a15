/*
 * Supplies the same-city express-mail query window's description to the shared query window: the
 * EMS_YZTC kind, its caption and names, and a reprint that rebuilds the entry print's record from
 * a stored row and sets its report variables. Flags, amounts and the piece count are turned into
 * the forms the entry print takes.
 */
#include "bills/query/YZTCEMSQueryUnit.h"

#include "bills/entry/YZTCEMSInputUnit.h"
#include "libs/dataset/Money.h"

YztcPrintRecord TYZTCEMSQueryFrm::waybillFromRow(const QVariantMap &row)
{
    auto text = [&row](const char *field) { return row.value(QLatin1String(field)).toString(); };
    // An absent flag reads as false.
    auto flag = [&row](const char *field) { return row.value(QLatin1String(field)).toBool(); };
    // Amounts print in the general number format: 500, 12.5.
    auto amount = [&row](const char *field) {
        const QVariant v = row.value(QLatin1String(field));
        // Accepts the amount either as Money or as text. Text that does not parse, or an absent
        // field, falls back to a default-constructed Money.
        const Money m = v.metaType() == QMetaType::fromType<Money>() ? v.value<Money>()
                                                                       : Money::parse(v.toString()).value_or(Money());
        return generalNumberText(m);
    };
    YztcPrintRecord r;
    r.date = row.value(QStringLiteral("MakeDate")).toDateTime();
    r.senderUnit = text("SenderUnit");
    r.senderName = text("Sender");
    r.senderPhone = text("SenderPhone");
    r.senderBorough = text("SenderBorough");
    r.senderTown = text("SenderTown");
    r.senderRoad = text("SenderRoad");
    r.senderNumber = text("SenderNumber");
    r.senderOther = text("SenderOther");
    r.recipientUnit = text("RecipientsUnit");
    r.recipientName = text("Recipients");
    r.recipientPhone = text("RecipientsPhone");
    r.recipientBorough = text("RecipientsBorough");
    r.recipientTown = text("RecipientsTown");
    r.recipientRoad = text("RecipientsRoad");
    r.recipientNumber = text("RecipientsNumber");
    r.recipientOther = text("RecipientsOther");
    r.postagePaidByRecipient = flag("DaoFuPostage");
    r.receiptCollected = flag("DaiShouReceipt");
    r.returnDetail = flag("ReturnDetail");
    r.textNotice = flag("NoteMessage");
    r.personalService = flag("SelfhoodService");
    r.severalPieces = flag("YPDJ");
    // The piece count is printed only when several pieces is flagged: YPDJ true with YPDJCount 3
    // gives "3", and with an absent count gives "0". Otherwise the count is empty.
    r.pieceCount = r.severalPieces ? QString::number(row.value(QStringLiteral("YPDJCount")).toLongLong()) : QString();
    r.cashOnDelivery = flag("DaiShou");
    r.cashOnDeliveryAmount = amount("DaiShouMoney");
    r.insured = flag("SafePrice");
    r.insuredAmount = amount("SafePriceMoney");
    return r;
}

QueryWindowSpec TYZTCEMSQueryFrm::spec()
{
    QueryWindowSpec s;
    s.kind = QueryKind::forTable(QStringLiteral("EMS_YZTC"));
    s.caption = QStringLiteral("邮政同城EMS（深圳）查询");
    s.windowName = QStringLiteral("YZTCEMSQueryFrm");
    s.viewName = QStringLiteral("TVYZTCEMS");
    // The grid flag and the window are ignored; the record depends only on the row.
    s.reprint = [](ReportEngine &engine, bool, const QVariantMap &row, const QueryWindow &) {
        YZTCEMSReportVariables(engine, waybillFromRow(row));
    };
    return s;
}

TYZTCEMSQueryFrm::TYZTCEMSQueryFrm(QWidget *parent) : QueryWindow(spec(), parent)
{
}
