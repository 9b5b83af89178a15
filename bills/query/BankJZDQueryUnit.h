// The deposit-slip query window (进帐单查询): the stored deposit slips of the company and the
// template, and their reprint with the same report variables as the deposit-slip entry print.
#pragma once

#include "bills/query/QueryWindow.h"

struct JzdPrintRecord;

class TBankJZDQueryFrm : public QueryWindow
{
    Q_OBJECT
public:
    // Reads SelectedTemplateCode and SelectedMulCurrency (set by the opener before).
    explicit TBankJZDQueryFrm(QWidget *parent = nullptr);

    // What the deposit-slip entry print would be given for a stored bank_jzd row (every field
    // by name, as program values): the currency name comes from MoneyList, the multi-currency
    // flag is the window's; a bill count below 1 prints nothing.
    static JzdPrintRecord slipFromRow(const QVariantMap &row, bool multiCurrency);
    // Sets the slip's report variables and views from a stored row on the loaded template.
    static void reprint(ReportEngine &engine, bool isGrid, const QVariantMap &row, bool multiCurrency);
    static QueryWindowSpec spec();
};
