// The deposit slip entry window (进帐单填开): one deposit slip filled in over a picture of the
// paper form, in either direction (the own company draws, or it is paid), checked, stored as a
// row of bank_jzd, its counterparty written back to the customer book, and printed. Also what
// every deposit slip shares wherever it comes from (this window, the slip made from a cheque,
// a reprint from the query window): the stored row, the rules it must pass and the report
// variables, each fed from one plain record.
#pragma once

#include "bills/entry/Counterparty.h"
#include "bills/entry/EntryWindow.h"

#include <QDateTime>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class TsncCurrencyEdit;
class TsncCurrencyLabel;

// A deposit slip as it is stored and printed: the window's fields, a slip made from a cheque,
// or a stored bank_jzd row.
struct JzdPrintRecord
{
    QDateTime date;
    Money amount;
    QString drawer; // 出票人
    QString drawerAccount;
    QString drawerBank;
    QString payee;  // 收款人
    QString payeeAccount;
    QString payeeBank;
    QString notes;
    QString billType;
    QString billCount; // as typed; empty prints nothing and stores 0
    QString billNumber;
    bool printStub = true;
    int makeWay = 1;            // 0 出票 (the own company draws), 1 入票 (the own company is paid)
    bool multiCurrency = false; // the template offers a choice of currency
    QString currencySymbol;
    QString currencyName;
    QString templateCode;
};

// Sets the deposit slip's report variables and applies its view rules on the engine holding the
// loaded template, in the order the templates expect. A name view "CprMemo" or "SkrMemo" that is
// missing or too small, or a missing money view of a multi-currency free-form template, says so
// and ends the action.
void JZDReportVariables(ReportEngine &report, bool isGrid, const JzdPrintRecord &record);

// The fields of a slip that its rules and its columns speak of; each caller maps them to the
// widget that takes the focus.
enum class JzdField { Drawer, DrawerAccount, DrawerBank, Payee, PayeeAccount, PayeeBank, Amount, Notes, BillType,
                      BillCount, BillNumber, Currency };

struct JzdRefusal
{
    QString message;
    JzdField field;
};
// The rules a slip must pass before it is stored, in order, on the texts the row stores
// (trimmed): the payee complete, the drawer complete, at least 1.00, an amount its box of cells
// can hold. The first rule that fails, or nothing.
std::optional<JzdRefusal> checkJzdRules(const JzdPrintRecord &record);
// The bill count: empty, or a whole number its column holds (0 to 32767).
std::optional<JzdRefusal> checkJzdBillCount(const JzdPrintRecord &record);
// The texts bound for bank_jzd columns of limited width, with the field as the user knows it.
struct JzdColumnText
{
    QString column;
    QString text;
    QString caption;
    JzdField field;
    QStringList printedAs = {}; // its report variables and name views ("@CprMemo")
};
QList<JzdColumnText> jzdColumnTexts(const JzdPrintRecord &record);
// The bank_jzd row of a slip: the INSERT (two lines) and its parameters, texts trimmed.
QString jzdInsertStatement();
QVariantMap jzdInsertParameters(const JzdPrintRecord &record);

// The slip's amount box: eleven cells, two of them decimals.
constexpr int JzdAmountCells = 11;
constexpr int JzdAmountDecimals = 2;

class TBankJZDInputFrm : public EntryWindow
{
    Q_OBJECT
public:
    // Reads SelectedTemplateCode, SelectedBankCode and SelectedMulCurrency.
    explicit TBankJZDInputFrm(QWidget *parent = nullptr);
    ~TBankJZDInputFrm() override;

    enum Direction { Issued = 0, Received = 1 }; // 出票, 入票

    // Top bar.
    QDateEdit *Datecheck;
    QCheckBox *CheckCG;
    RadioGroup *CheckJZWay;
    QComboBox *BZComboBox;

    // On the form.
    FormPicture *Image1;
    QLineEdit *CPRMCEdit;
    QComboBox *CPRKHHEdit;
    QComboBox *CPRZHEdit;
    QComboBox *CPRZH_CB;
    QLineEdit *SKRMCEdit;
    QComboBox *SKRKHHEdit;
    QComboBox *SKRZHEdit;
    QComboBox *SKRZH_CB;
    AmountEdit *CNMoneyEdit;
    TsncCurrencyEdit *Currency;
    TsncCurrencyLabel *sncCurrencyLabel1;
    TsncCurrencyEdit *LCurrency;
    TsncCurrencyLabel *sncCurrencyLabel2;
    QLabel *BZLabel;
    QLabel *LBZLabel;
    QComboBox *PJZLEdit;
    QLineEdit *PJZSEdit;
    QLineEdit *PJHMEdit;
    QPlainTextEdit *BZMemo;
    QLabel *RYear;
    QLabel *RMonth;
    QLabel *RDay;
    QLabel *LYear;
    QLabel *LMonth;
    QLabel *LDay;
    QLabel *LCPRMC;
    QLabel *LCPRZH;
    QLabel *LCPRKHH;
    QLabel *LSKRMC;
    QLabel *LSKRZH;
    QLabel *LSKRKHH;
    QLabel *LPJZL;
    QLabel *LPJZS;
    QLabel *LPJHM;

    Direction direction() const;
    // The side looked up in the customer book: the payee when the own company draws, else
    // the drawer.
    Counterparty *counterparty() const;
    // The found mark: the counterparty on screen was taken from the customer book.
    bool isFound() const;
    Money amount() const;
    // The record the save and the print are made from.
    JzdPrintRecord printRecord() const;

    // Handlers (each a user action when wired).
    void CheckCGClick();
    void CheckJZWayClick();
    void BZComboBoxChange();
    void DatecheckChange();
    // Lays the window out for the direction: which side is the own company's, then a new entry.
    void addClick();

protected:
    void clearEntry() override;
    void checkRules() override;
    QList<ColumnText> columnTexts() const override;
    void checkValueRanges() override;
    void prepareSave() override;
    QString insertStatement() const override;
    QVariantMap insertParameters() const override;
    void SaveInfo() override;
    void setReportVariables(ReportEngine &report, bool isGrid) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Side
    {
        QLineEdit *name;
        QComboBox *bank;
        QComboBox *account;
        QComboBox *accounts; // hidden, parallel to the bank list
        Counterparty *lookup;
    };
    void buildTopBar(QWidget *bar);
    void buildForm();
    Side drawerSide() const;
    Side payeeSide() const;
    Side ownSide() const;
    Side otherSide() const;
    void applyEditModes();
    void ownBankChange(QComboBox *bank);
    void amountCommitted(Money value);
    QWidget *focusOf(JzdField field) const;

    Counterparty *m_drawer = nullptr;
    Counterparty *m_payee = nullptr;
    WriteBackPlan m_plan;
    int m_laidOut = -1; // the direction the window is laid out for
};
