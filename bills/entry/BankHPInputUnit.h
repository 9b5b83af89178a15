// The bank draft / remittance entry window (汇票填开): one telegraphic or mail transfer, bank draft
// or cashier's order at a time, remitted by the logged-in company from one of its own accounts to a
// payee from the customer book or typed; checked, stored as a row of bank_hp, the payee and the
// remitting place written back, and printed. Also what a draft shares wherever it is printed from
// (this window, a reprint from the query window): the rules, the stored row and the report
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

// A draft as it is stored and printed: the window's fields, or a stored bank_hp row.
struct HpPrintRecord
{
    QDateTime date;
    QString amountText; // as typed; a reprint gives the stored amount in its shortest form
    QString password;   // 支付密码: printed, never stored
    QString remitter;   // 汇款人
    QString remitterAccount;
    QString remitterBank;
    QString remitterProvince;
    QString remitterCity;
    QString payee;      // 收款人
    QString payeeAccount;
    QString payeeBank;
    QString payeeProvince;
    QString payeeCity;
    QString use;        // 用途
    QString notes;      // 附加信息
    QString businessType; // 业务类型
    bool urgent = false;  // 加急
    bool printBank = true; // 打印我方银行
    bool multiCurrency = false; // the template offers a choice of currency
    QString currencySymbol;
    QString currencyName;
    QString templateCode;
};

// Sets the draft's report variables and applies its view rules on the engine holding the loaded
// template. A name view "hkr" that is missing or too small, or a missing money view "MoneyMemo1"
// of a multi-currency free-form template, says so and ends the action.
void HPReportVariables(ReportEngine &report, bool isGrid, const HpPrintRecord &record);

// The fields of a draft that its rules and columns speak of.
enum class HpField { Remitter, RemitterAccount, RemitterBank, RemitterProvince, RemitterCity, Payee, PayeeAccount,
                     PayeeBank, PayeeProvince, PayeeCity, Amount, Use, Notes, BusinessType, Currency };

struct HpRefusal
{
    QString message;
    HpField field;
};
// The rules a draft must pass before it is stored or printed, in order: the payee complete, the
// remitter complete, an amount, a business type. The first that fails, or nothing.
std::optional<HpRefusal> checkHpRules(const HpPrintRecord &record);
// The amount must be a number its column holds (digits, one point, two decimals at most).
std::optional<HpRefusal> checkHpAmount(const HpPrintRecord &record);
// The amount as stored; nothing when the text is no amount.
std::optional<Money> hpAmountValue(const QString &text);

struct HpColumnText
{
    QString table;
    QString column;
    QString text;
    QString caption;
    HpField field;
    QStringList printedAs = {}; // its report variables and name views ("@hkr")
};
// The texts bound for columns of limited width (bank_hp, and the company's remitting place).
QList<HpColumnText> hpColumnTexts(const HpPrintRecord &record);
QString hpInsertStatement();
QVariantMap hpInsertParameters(const HpPrintRecord &record);

// The "%s" of "要打印的是%s汇票吗？": the business type, after 普通 or 加急 when the first type of
// the list is the one chosen.
QString hpPrintQuestionType(const QString &businessType, bool firstTypeChosen, bool urgent);

class TBankHPInputFrm : public EntryWindow
{
    Q_OBJECT
public:
    // Reads SelectedTemplateCode, SelectedBankCode and SelectedMulCurrency, the logged-in company's
    // name and place, set.ini "hpCheckHKRYH" and the program folder's "type.ini".
    explicit TBankHPInputFrm(QWidget *parent = nullptr);
    ~TBankHPInputFrm() override;

    // Top band.
    QDateEdit *Datecheck;
    RadioGroup *checkjj;
    QComboBox *BZComboBox;
    QComboBox *ywType_CB;
    QCheckBox *CheckHKRYH;
    // Remitter.
    QLineEdit *hkrEdit;
    QComboBox *hkrbankEdit;
    QComboBox *hkrzhEdit;
    QLineEdit *HCSEdit;
    QLineEdit *HCSXEdit;
    QLineEdit *MoneyEdit;
    QComboBox *useing;
    QPlainTextEdit *Memo1;
    // Payee.
    QLineEdit *skrEdit;
    QComboBox *skrbankEdit;
    QLineEdit *skrzhEdit;
    QComboBox *skrzh_CB; // hidden: the payee's accounts beside its banks
    QLineEdit *HRSEdit;
    QLineEdit *HRSXEdit;
    QLineEdit *PassEdit;

    Counterparty *payee() const { return m_payee; }
    // The record the save and the print are made from.
    HpPrintRecord printRecord() const;

    void hkrbankEditChange();
    void CheckHKRYHClick();
    void ywType_CBChange();

protected:
    void clearEntry() override;
    void checkRules() override;
    QList<ColumnText> columnTexts() const override;
    void checkValueRanges() override;
    void prepareSave() override;
    QString insertStatement() const override;
    QVariantMap insertParameters() const override;
    void SaveInfo() override;
    // The remitting place becomes the company's current one.
    void saveCommitted() override;
    // Which kind of draft is printed: No ends the print.
    void confirmPrint() override;
    void setReportVariables(ReportEngine &report, bool isGrid) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    QWidget *focusOf(HpField field) const;

    Counterparty *m_payee = nullptr;
    WriteBackPlan m_plan;
};
