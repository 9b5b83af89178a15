// The cash deposit slip query window (现金存款单查询): the stored cash slips of the company and
// the template, and their reprint with the same report variables as the entry print.
#pragma once

#include "bills/query/QueryWindow.h"

struct XjckPrintRecord;

class TBankXJCKQueryFrm : public QueryWindow
{
    Q_OBJECT
public:
    // Reads SelectedTemplateCode and SelectedMulCurrency (set by the opener before).
    explicit TBankXJCKQueryFrm(QWidget *parent = nullptr);

    // What the entry print would be given for a stored bank_xjck row (every field by name, as
    // program values): the amount in its shortest text, the currency as stored; the
    // multi-currency flag is the window's.
    static XjckPrintRecord slipFromRow(const QVariantMap &row, bool multiCurrency);
    // The reprint of one stored row: the entry print's variables and views, and the currency
    // name as stored for every template.
    static void reprint(ReportEngine &engine, bool isGrid, const QVariantMap &row, bool multiCurrency);
    static QueryWindowSpec spec();
};
