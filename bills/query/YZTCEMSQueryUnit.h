// The same-city express-mail waybill query window (邮政同城EMS（深圳）查询): the stored waybills of
// the company and the template, and their reprint with the same report variables as the entry print.
#pragma once

#include "bills/query/QueryWindow.h"

struct YztcPrintRecord;

class TYZTCEMSQueryFrm : public QueryWindow
{
    Q_OBJECT
public:
    // Reads SelectedTemplateCode (set by the opener before).
    explicit TYZTCEMSQueryFrm(QWidget *parent = nullptr);

    // What the entry print would be given for a stored EMS_YZTC row (every field by name, as
    // program values).
    static YztcPrintRecord waybillFromRow(const QVariantMap &row);
    static QueryWindowSpec spec();
};
