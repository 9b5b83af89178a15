// The courier waybill query window (顺风速递查询): the stored courier waybills of the company and
// the template, and their reprint with the same report variables as the courier entry print.
#pragma once

#include "bills/query/QueryWindow.h"

struct CourierPrintRecord;

class TSFSYEMSQueryFrm : public QueryWindow
{
    Q_OBJECT
public:
    // Reads SelectedTemplateCode (set by the opener before).
    explicit TSFSYEMSQueryFrm(QWidget *parent = nullptr);

    // What the courier entry print would be given for a stored EMS_SFSY row (every field by
    // name, as program values).
    static CourierPrintRecord courierFromRow(const QVariantMap &row);
    static QueryWindowSpec spec();
};
