// The domestic express-mail waybill query window (邮政国内EMS查询): the stored waybills of the
// company and the template, and their reprint with the same report variables as the entry print.
#pragma once

#include "bills/query/QueryWindow.h"

struct YZEMSPrintRecord;

class TYZEMSQueryFrm : public QueryWindow
{
    Q_OBJECT
public:
    // Reads SelectedTemplateCode (set by the opener before).
    explicit TYZEMSQueryFrm(QWidget *parent = nullptr);

    // What the entry print would be given for a stored EMS_YZGN row (every field by name, as
    // program values). The quantity prints only with a goods name; the insured value prints in
    // its shortest figures (1234, 1234.5).
    static YZEMSPrintRecord waybillFromRow(const QVariantMap &row);
    static QueryWindowSpec spec();
};
