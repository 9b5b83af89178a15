// The bank draft query window (汇票(结算业务)查询): the stored drafts and remittances of the company
// and the template, and their reprint with the same report variables as the draft entry print.
#pragma once

#include "bills/query/QueryWindow.h"

struct HpPrintRecord;

class TBankHPQueryFrm : public QueryWindow
{
    Q_OBJECT
public:
    // Reads SelectedTemplateCode and SelectedMulCurrency (set by the opener before).
    explicit TBankHPQueryFrm(QWidget *parent = nullptr);

    // What the draft entry print would be given for a stored bank_hp row (every field by name,
    // as program values): the amount in its shortest form, no payment password (never stored);
    // the multi-currency flag is the window's.
    static HpPrintRecord draftFromRow(const QVariantMap &row, bool multiCurrency);
    static QueryWindowSpec spec();
};
