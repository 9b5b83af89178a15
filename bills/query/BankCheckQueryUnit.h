// The cheque query window (支票查询): the stored cheques of the company and the template, and
// their reprint with the same report variables as the cheque entry print.
#pragma once

#include "bills/query/QueryWindow.h"

struct ChequePrintRecord;

class TBankCheckQueryFrm : public QueryWindow
{
    Q_OBJECT
public:
    // Reads SelectedTemplateCode and SelectedMulCurrency (set by the opener before).
    explicit TBankCheckQueryFrm(QWidget *parent = nullptr);

    // What the cheque entry print would be given for a stored bank_check row (every field by
    // name, as program values): the bank number is looked up among the company's accounts, the
    // currency name in MoneyList; the multi-currency flag is the window's.
    static ChequePrintRecord chequeFromRow(const QVariantMap &row, bool multiCurrency);
    static QueryWindowSpec spec();
};
