// The domestic express-mail waybill entry window (国内EMS): one waybill filled in at a time, the
// sender taken from the logged-in company, the recipient picked from the customer book or typed,
// the kind of goods and an optional insured value; checked, stored as a row of EMS_YZGN with the
// sender written back to the company and the recipient to the customer book in one transaction,
// and printed through the window's template. Also the waybill's report variables, fed from a
// plain record so that a reprint from the query window sets them alike.
#pragma once

#include "bills/entry/WaybillWindow.h"

class QCheckBox;

// What a domestic waybill prints: the entry window's fields or a stored EMS_YZGN row.
struct YZEMSPrintRecord
{
    QDateTime date;
    QString senderUnit;
    QString senderAddress;
    QString sender;
    QString senderPhone;
    QString senderPostcode;
    QString recipientUnit;
    QString recipientAddress;
    QString recipient;
    QString recipientPhone;
    QString recipientPostcode;
    QString recipientCity;
    int goodsType = -1; // 0 信函, 1 文件资料, 2 物品; -1 none chosen
    QString goodsName;
    QString quantity;      // as printed ("sl")
    bool insured = false;  // 保价
    QString insuredValue = QStringLiteral("0"); // as printed ("bjje")
};

// Sets the domestic waybill's report variables on the engine holding the loaded template: "date"
// and "jjrdw" first, then the sender's name view "jjrdwMemo" (missing or too small: its message,
// and the action ends), then the others in the templates' order.
void YZEMSReportVariables(ReportEngine &report, const YZEMSPrintRecord &record);

class TYZEMSInputFrm : public WaybillWindow
{
    Q_OBJECT
public:
    // Reads SelectedTemplateCode; the sender comes from the logged-in company and user.
    explicit TYZEMSInputFrm(QWidget *parent = nullptr);
    ~TYZEMSInputFrm() override;

    enum GoodsType { NoGoodsType = -1, Letter = 0, Documents = 1, Goods = 2 };

    // Sender (寄件人), from and back to the company row, besides the frame's unit, name and phone.
    QLineEdit *jjrdzEdit;
    QLineEdit *jjrybEdit;
    // Recipient (收件人), from and back to the customer book, besides unit, name and phone.
    QLineEdit *sjrdzEdit;
    QLineEdit *sjrybEdit;
    QLineEdit *sjrSXEdit;
    // Insurance: the box and the insured value in whole yuan.
    QCheckBox *CheckBox1;
    QLineEdit *bfjeEdit;
    // Goods.
    RadioGroup *LB_RG;
    QLineEdit *pmEdit;
    QLineEdit *slEdit;

    int goodsType() const { return LB_RG->itemIndex(); }
    // The record the print is made from.
    YZEMSPrintRecord printRecord() const;

    void CheckBox1Click();

protected:
    void clearEntry() override;
    void checkRules() override;
    QList<ColumnText> columnTexts() const override;
    QString insertStatement() const override;
    QVariantMap insertParameters() const override;
    void setReportVariables(ReportEngine &report, bool isGrid) override;

private:
    void buildForm();
    void setEntryOrder();
};
