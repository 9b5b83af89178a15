/*
 * Supplies the courier waybill query window's description to the shared query window: the EMS_SFSY
 * kind, its caption and object names, and a reprint that turns a stored row into the record the
 * courier entry print takes and sets the report variables from it. The constructor only hands
 * spec() to the base, which does all the querying, printing and exporting.
 */
#include "bills/query/SFSYEMSQueryUnit.h"

#include "bills/entry/SFSYEMSInputUnit.h"

CourierPrintRecord TSFSYEMSQueryFrm::courierFromRow(const QVariantMap &row)
{
    // A field absent from the row reads as an invalid value, so its text is empty rather than an
    // error.
    auto text = [&row](const char *field) { return row.value(QLatin1String(field)).toString(); };
    CourierPrintRecord r;
    r.date = row.value(QStringLiteral("MakeDate")).toDateTime();
    r.senderUnit = text("SenderUnit");
    r.senderName = text("Sender");
    r.senderPhone = text("SenderPhone");
    r.senderProvince = text("SenderProvince");
    r.senderCity = text("SenderCity");
    r.senderBorough = text("SenderBorough");
    r.senderTown = text("SenderTown");
    r.senderOther = text("SenderOther");
    r.recipientUnit = text("RecipientsUnit");
    r.recipientName = text("Recipients");
    r.recipientPhone = text("RecipientsPhone");
    r.recipientProvince = text("RecipientsProvince");
    r.recipientCity = text("RecipientsCity");
    r.recipientBorough = text("RecipientsBorough");
    r.recipientTown = text("RecipientsTown");
    r.recipientOther = text("RecipientsOther");
    // An absent payment way becomes 0 and an absent NoteService false.
    r.paymentWay = row.value(QStringLiteral("PaymentWay")).toInt();
    r.thirdPartyAddress = text("ThirdPartyAddress");
    r.noteService = row.value(QStringLiteral("NoteService")).toBool();
    r.mobileNumber = text("MobileNumber");
    return r;
}

QueryWindowSpec TSFSYEMSQueryFrm::spec()
{
    QueryWindowSpec s;
    s.kind = QueryKind::forTable(QStringLiteral("EMS_SFSY"));
    s.caption = QStringLiteral("顺风速递查询");
    s.windowName = QStringLiteral("SFSYEMSQueryFrm");
    s.viewName = QStringLiteral("TVSFSYEMS");
    s.reprint = [](ReportEngine &engine, bool, const QVariantMap &row, const QueryWindow &) {
        SFSYEMSReportVariables(engine, courierFromRow(row));
    };
    return s;
}

TSFSYEMSQueryFrm::TSFSYEMSQueryFrm(QWidget *parent) : QueryWindow(spec(), parent)
{
}
