// The same-city express-mail waybill entry window (同城特快专递): one waybill at a time, the
// sender taken from the logged-in company, the recipient from the customer book or typed, the
// addresses in district, town, road, number and a free line, and the optional services; stored
// as a row of EMS_YZTC, the sender written back to the company and the recipient to the book,
// and printed. Also the waybill frame the three waybill windows share (yztc::WaybillWindow).
#pragma once

#include "bills/entry/Counterparty.h"
#include "bills/entry/EntryWindow.h"

#include <QDateTime>

class QCheckBox;
class QDateEdit;
class QFormLayout;
class QGroupBox;
class QVBoxLayout;

namespace yztc {

// What the waybill windows share over the entry-window skeleton: the band with the bill date,
// the fields in a scroll box (sender column left, recipient column right, room below), the
// sender's unit, name and phone and the recipient's unit (with the look-up), name and phone,
// the sender block read from the company row and written back to it in the save's
// transaction, the recipient written back to the customer book, and the head of the print
// (date, sender unit and its name view "jjrdwMemo").
class WaybillWindow : public EntryWindow
{
    Q_OBJECT
public:
    ~WaybillWindow() override;

    QDateEdit *Datecheck;
    QLineEdit *jjrdwEdit; // sender unit: the company's name, not editable
    QLineEdit *jjrxmEdit;
    QLineEdit *jjrdhEdit;
    QLineEdit *sjrdwEdit; // recipient unit, with the look-up button
    QLineEdit *sjrxmEdit;
    QLineEdit *sjrdhEdit;

    Counterparty *recipient() const { return m_recipient; }

protected:
    WaybillWindow(CounterpartyWindow kind, QWidget *parent);

    // A field of the company row shown in a sender edit and written back after a save.
    struct CompanyField
    {
        QString field;
        QLineEdit *edit;
    };
    // Call once the window's own fields exist: fills the sender block from the company row
    // (unit, name, phone and the window's company fields) and runs 新增.
    void openWaybill(const QList<CompanyField> &companyFields);

    // Where the windows add their own fields: under the name, phone and unit of each column,
    // and below both columns.
    QVBoxLayout *senderColumn;
    QVBoxLayout *recipientColumn;
    QVBoxLayout *belowColumns;
    QFormLayout *senderForm;
    QFormLayout *recipientForm;
    // A labelled edit in a form.
    static QLineEdit *addFormEdit(QFormLayout *form, const QString &caption, const char *name);

    // The company row's widths for the written-back fields, texts as typed (checked on save).
    QList<ColumnText> companyColumnTexts() const;
    // The write-back's plan is made before the transaction (the company-code prompt).
    void prepareSave() override;
    void SaveInfo() override;
    QDate billDate() const override;
    void setBillDate(QDate date) override;
    // 新增's shared part: the recipient is emptied; the window empties its own fields after.
    void clearEntry() override;
    // A conversion that failed before the save: the save fails with it, nothing is asked.
    QString m_conversionError;

private:
    Counterparty *m_recipient = nullptr;
    QList<CompanyField> m_companyFields;
    WriteBackPlan m_plan;
};

// A check box whose edit is enabled exactly while it is checked; each click empties the edit.
void bindOptionEdit(QCheckBox *box, QLineEdit *edit);
// An edit that takes digits only, typed or pasted (at most `maxDigits`).
void makeDigitsOnly(QLineEdit *edit, int maxDigits = 12);
// An amount in the general number format: no trailing zeros, no separators (12.5, 100).
QString generalNumber(Money value);
// The head of every waybill print: "date" and "jjrdw" first, then the name view "jjrdwMemo",
// which must exist and be large enough (else its message, and the action ends).
void applyWaybillHead(ReportEngine &report, const QDateTime &date, const QString &senderUnit);

} // namespace yztc

// A same-city waybill as it prints: the window's fields, or a stored EMS_YZTC row.
struct YztcPrintRecord
{
    QDateTime date;
    QString senderUnit, senderName, senderPhone;
    QString senderBorough, senderTown, senderRoad, senderNumber, senderOther;
    QString recipientUnit, recipientName, recipientPhone;
    QString recipientBorough, recipientTown, recipientRoad, recipientNumber, recipientOther;
    bool postagePaidByRecipient = false; // 到付邮资
    bool receiptCollected = false;       // 代收回执
    bool returnDetail = false;           // 返回详情单回执联
    bool textNotice = false;             // 短信通知
    bool personalService = false;        // 个性化服务
    bool severalPieces = false;          // 一票多件
    QString pieceCount;                  // "js" as printed
    bool cashOnDelivery = false;         // 代收货款
    QString cashOnDeliveryAmount;        // "dsje" as printed
    bool insured = false;                // 保险
    QString insuredAmount;               // "bxje" as printed
};

// Sets the same-city waybill's report variables on the engine holding the loaded template, in
// the order the templates expect; a missing or too small "jjrdwMemo" says so and ends the action.
void YZTCEMSReportVariables(ReportEngine &report, const YztcPrintRecord &record);

class TYZTCEMSInputFrm : public yztc::WaybillWindow
{
    Q_OBJECT
public:
    // Reads SelectedTemplateCode.
    explicit TYZTCEMSInputFrm(QWidget *parent = nullptr);
    ~TYZTCEMSInputFrm() override;

    QLineEdit *jjrdzqEdit; // sender district (区)
    QLineEdit *jjrdzzEdit; // town (镇)
    QLineEdit *jjrdzlEdit; // road (路)
    QLineEdit *jjrdzhEdit; // number (号)
    QLineEdit *jjrdzoEdit; // free line
    QLineEdit *sjrdzqEdit;
    QLineEdit *sjrdzzEdit;
    QLineEdit *sjrdzlEdit;
    QLineEdit *sjrdzhEdit;
    QLineEdit *sjrdzoEdit;
    QGroupBox *ServicesBox; // 自选服务种类
    QCheckBox *CheckBox1;   // 到付邮资
    QCheckBox *CheckBox2;   // 代收回执
    QCheckBox *CheckBox3;   // 返回详情单回执联
    QCheckBox *CheckBox4;   // 短信通知
    QCheckBox *CheckBox5;   // 个性化服务
    QCheckBox *CheckBox6;   // 一票多件共 … 件
    QLineEdit *jsEdit;
    QCheckBox *CheckBox7;   // 代收货款
    QLineEdit *dsjeEdit;
    QCheckBox *CheckBox8;   // 保险
    QLineEdit *bxjeEdit;

    // What the print is made from.
    YztcPrintRecord printRecord() const;

protected:
    void clearEntry() override;
    void checkRules() override;
    QList<ColumnText> columnTexts() const override;
    void checkValueRanges() override;
    void prepareSave() override;
    QString insertStatement() const override;
    QVariantMap insertParameters() const override;
    void setReportVariables(ReportEngine &report, bool isGrid) override;

private:
    QGroupBox *addressBox(const QString &title, QLineEdit *&district, QLineEdit *&town, QLineEdit *&road,
                          QLineEdit *&number, QLineEdit *&other, const char *prefix);
    void buildServices();

    // The conversions of the save, made before it (see prepareSave).
    int m_pieceCount = 0;
    Money m_cashOnDelivery;
    Money m_insured;
};
