// The cheque entry window (支票填开): one cheque filled in over a picture of the paper form,
// checked, stored as a row of bank_check, its payee written back to the customer book, and
// printed through the template chosen in the bill chooser; from it the matching deposit slip is
// made, stored and printed in one step. Also the cheque's report variables, fed from a plain
// record so that a reprint from the query window sets them alike.
#pragma once

#include "bills/entry/BankJZDInputUnit.h"
#include "bills/entry/Counterparty.h"
#include "bills/entry/EntryWindow.h"

#include <QDateTime>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class TsncCurrencyEdit;
class TsncCurrencyLabel;

// What a cheque prints: the entry window's fields or a stored bank_check row.
struct ChequePrintRecord
{
    QDateTime date;
    Money amount;
    QString payee;
    QString stubPayee;
    QString bankNumber;   // BankNum of the payer account
    QString password;
    QString bank;
    QString account;
    QString use;
    QString notes;
    int printWay = 0;     // 0 全打, 1 只打帐号, 2 不打印
    bool printDate = true;
    bool printStub = true;
    bool printPayee = true;
    bool multiCurrency = false; // the template offers a choice of currency
    QString currencySymbol;
    QString currencyName;
};

// Sets the cheque's report variables and applies its view rules on the engine holding the
// loaded template. A multi-currency free-form template without "MoneyMemo1" ends the action.
void CheckReportVariables(ReportEngine &report, bool isGrid, const ChequePrintRecord &record);

class TBankCheckInputFrm : public EntryWindow
{
    Q_OBJECT
public:
    // Reads SelectedTemplateCode, SelectedBankCode and SelectedMulCurrency.
    explicit TBankCheckInputFrm(QWidget *parent = nullptr);
    ~TBankCheckInputFrm() override;

    // The print way of the payer bank and account.
    enum PrintWay { PrintAll = 0, PrintAccountOnly = 1, PrintNone = 2 };

    // Top bar.
    QDateEdit *Datecheck;
    QCheckBox *CheckDate;
    QCheckBox *CheckCG;
    QCheckBox *CheckSKR;
    RadioGroup *checkbank;
    QComboBox *BZComboBox;
    QComboBox *PJZLEdit;
    QLineEdit *PJHMEdit;

    // On the form.
    FormPicture *Image1;
    QComboBox *bank;
    QComboBox *bankNO;
    QLineEdit *skrEdit;
    QComboBox *skrbankEdit;
    QLineEdit *skrzhEdit;
    QComboBox *skrzh_CB;
    QLabel *SkrBankLabel;
    QLabel *SkrZHLabel;
    AmountEdit *CNMoneyEdit;
    TsncCurrencyEdit *Currency;
    TsncCurrencyLabel *sncCurrencyLabel1;
    QLabel *BZLabel;
    QComboBox *useing;
    QPlainTextEdit *Memo1;
    QLineEdit *mima;
    QLabel *YearEdit;
    QLabel *MonthEdit;
    QLabel *DayEdit;
    QLineEdit *cgskr;
    QLabel *cgMoney;
    QLabel *cguseing;
    QLabel *cgYear;
    QLabel *cgMonth;
    QLabel *cgDay;

    QAction *TBItem1;
    QAction *TBItem2;

    Counterparty *payee() const { return m_payee; }
    // The deposit slip of a mode (0 出票进帐单, 1 入票进帐单) made from this cheque is stored.
    bool isSlipSaved(int mode) const { return mode == 0 || mode == 1 ? m_slipSaved[mode] : false; }
    // The amount as the checks, the save and the print read it.
    Money amount() const;
    // The record the print is made from.
    ChequePrintRecord printRecord() const;

    // Handlers (each a user action when wired).
    void bankChange();
    void BZComboBoxChange();
    void checkbankClick();
    void CheckCGClick();
    void CheckDateClick();
    void CheckSKRClick();
    void DatecheckChange();
    void useingChange();
    void TBItem1Click();
    void TBItem2Click();

    // Makes the deposit slip of this cheque (mode 0: the own company drew the cheque; 1: it
    // received it): a deposit-slip template, the slip stored to bank_jzd, then printed.
    void MakeJZD(int mode);
    // The slip of a mode as MakeJZD stores and prints it, with the template it names.
    JzdPrintRecord slipRecord(int mode, const QString &slipTemplateCode) const;

protected:
    void clearEntry() override;
    void checkRules() override;
    QList<ColumnText> columnTexts() const override;
    void prepareSave() override;
    QString insertStatement() const override;
    QVariantMap insertParameters() const override;
    void SaveInfo() override;
    void preparePrint() override;
    void setReportVariables(ReportEngine &report, bool isGrid) override;

private:
    void buildTopBar(QWidget *bar);
    void buildForm();
    void readSettings();
    void amountTyped(Money value);
    void amountCommitted(Money value);
    void makeSlip(int mode);

    Counterparty *m_payee = nullptr;
    WriteBackPlan m_plan;
    QString m_bankNumber;
    bool m_slipSaved[2] = {false, false}; // per mode: a slip of the other mode is another slip
};
