// The same-city express-mail waybill entry window (同城特快专递): one waybill at a time, the
// sender taken from the logged-in company, the recipient from the customer book or typed, the
// addresses in district, town, road, number and a free line, and the optional services; stored
// as a row of EMS_YZTC, the sender written back to the company and the recipient to the book,
// and printed. Also the same-city waybill's report variables, fed from a plain record so that a
// reprint from the query window sets them alike.
#pragma once

#include "bills/entry/WaybillWindow.h"

class QCheckBox;
class QGroupBox;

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

class TYZTCEMSInputFrm : public WaybillWindow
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

    // The conversions of the save, made before it (see prepareSave); one that failed makes the
    // save fail with it, before anything is asked or written.
    QString m_conversionError;
    int m_pieceCount = 0;
    Money m_cashOnDelivery;
    Money m_insured;
};
