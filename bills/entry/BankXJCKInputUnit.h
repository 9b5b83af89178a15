// The cash deposit slip entry window (现金存款单填开): the logged-in company pays cash into one
// of its own accounts. No counterparty, no form picture, no amount cells: one column of fields,
// checked, stored as a row of bank_xjck and printed. Also what every cash slip shares wherever
// it is printed from (this window, a reprint from the query window): the report variables and
// the name view, fed from one plain record.
#pragma once

#include "bills/entry/EntryWindow.h"

#include <QDateTime>

class QComboBox;
class QDateEdit;
class QLineEdit;

// A cash slip as it is printed: the window's fields or a stored bank_xjck row.
struct XjckPrintRecord
{
    QDateTime date;
    QString amountText; // "Money": the amount as typed, or the stored amount's shortest text
    QString depositor;  // 存款人, printed only in the name view
    QString depositorAccount;
    QString depositorBank;
    QString fundSource; // 款项来源
    QString savingMan;  // 交款人
    bool multiCurrency = false; // the template offers a choice of currency
    QString currencySymbol;
    QString currencyName;
};

// Sets the cash slip's report variables and its name view "ckrMemo" on the engine holding the
// loaded template, in the order the print takes them. A missing or too small "ckrMemo", or a
// missing money view "MoneyMemo1" of a multi-currency free-form template, says so and ends the
// action.
void XJCKReportVariables(ReportEngine &report, bool isGrid, const XjckPrintRecord &record);

// The slip's amount box on the shipped template: eleven cells, two of them decimals.
constexpr int XjckAmountCells = 11;
constexpr int XjckAmountDecimals = 2;

class TBankXJCKInputFrm : public EntryWindow
{
    Q_OBJECT
public:
    // Reads SelectedTemplateCode, SelectedBankCode and SelectedMulCurrency.
    explicit TBankXJCKInputFrm(QWidget *parent = nullptr);
    ~TBankXJCKInputFrm() override;

    // Top bar.
    QDateEdit *Datecheck;
    QComboBox *BZComboBox;
    // The slip, top to bottom.
    QLineEdit *ckrEdit;
    QComboBox *ckrbankEdit;
    QComboBox *ckrzhEdit;
    QComboBox *KXLYEdit;
    QLineEdit *JKREdit;
    QLineEdit *MoneyEdit;

    // The amount as stored: empty is 0.
    Money amount() const;
    // The record the print is made from.
    XjckPrintRecord printRecord() const;

    // Handlers (each a user action when wired).
    void ckrbankEditChange();

protected:
    void clearEntry() override;
    void checkRules() override;
    QList<ColumnText> columnTexts() const override;
    void checkValueRanges() override;
    QString insertStatement() const override;
    QVariantMap insertParameters() const override;
    void setReportVariables(ReportEngine &report, bool isGrid) override;

private:
    QWidget *buildSlip();
};
