// The courier waybill entry window (顺风速运): one waybill at a time, the sender taken from the
// logged-in company, the recipient picked from the customer book or typed, the payment way and
// the text-message service; checked, stored as a row of EMS_SFSY, the sender written back to the
// company row and the recipient to the customer book, and printed. Also the courier waybill's
// report variables, fed from a plain record so that a reprint from the query window sets them
// alike.
#pragma once

#include "bills/entry/WaybillWindow.h"

class QCheckBox;
class QGroupBox;

// What a courier waybill prints: the entry window's fields or a stored EMS_SFSY row.
struct CourierPrintRecord
{
    QDateTime date;
    QString senderUnit;
    QString senderName;
    QString senderPhone;
    QString senderProvince;
    QString senderCity;
    QString senderBorough;
    QString senderTown;
    QString senderOther;
    QString recipientUnit;
    QString recipientName;
    QString recipientPhone;
    QString recipientProvince;
    QString recipientCity;
    QString recipientBorough;
    QString recipientTown;
    QString recipientOther;
    int paymentWay = 0; // 0 寄方付, 1 收方付, 2 第三方付
    QString thirdPartyAddress;
    bool noteService = false;
    QString mobileNumber;
};

// Sets the courier waybill's report variables in their order on the engine holding the loaded
// template; a name view "jjrdwMemo" that is missing or too small says so and ends the action.
void SFSYEMSReportVariables(ReportEngine &report, const CourierPrintRecord &record);

class TSFSYEMSInputFrm : public WaybillWindow
{
    Q_OBJECT
public:
    // Reads SelectedTemplateCode.
    explicit TSFSYEMSInputFrm(QWidget *parent = nullptr);
    ~TSFSYEMSInputFrm() override;

    enum PaymentWay { SenderPays = 0, RecipientPays = 1, ThirdPartyPays = 2 };
    // The mobile number edit takes at most this many characters.
    static constexpr int MobileNumberLength = 11;

    // Sender address.
    QLineEdit *jjrdzsEdit;   // 省
    QLineEdit *jjrdzshiEdit; // 市
    QLineEdit *jjrdzqEdit;   // 区
    QLineEdit *jjrdzzEdit;   // (镇)
    QLineEdit *jjrdzoEdit;   // free line
    // Recipient address.
    QLineEdit *sjrdzsEdit;
    QLineEdit *sjrdzshiEdit;
    QLineEdit *sjrdzqEdit;
    QLineEdit *sjrdzzEdit;
    QLineEdit *sjrdzoEdit;
    RadioGroup *FKFS_RG;
    QLineEdit *dsfdzEdit;
    QCheckBox *dxfw_CB;
    QLineEdit *sjhmEdit;

    // The record the print is made from.
    CourierPrintRecord printRecord() const;

    // Handlers (each a user action when wired).
    void FKFS_RGClick();
    void dxfw_CBClick();

protected:
    void clearEntry() override;
    void checkRules() override;
    QList<ColumnText> columnTexts() const override;
    QString insertStatement() const override;
    QVariantMap insertParameters() const override;
    void setReportVariables(ReportEngine &report, bool isGrid) override;

private:
    void buildFields();
    QGroupBox *addressBox(const QString &title, QLineEdit *province, QLineEdit *city, QLineEdit *borough,
                          QLineEdit *town, QLineEdit *other);
};
