// The courier waybill entry window (顺风速运): one waybill at a time, the sender taken from the
// logged-in company, the recipient picked from the customer book or typed, the payment way and
// the text-message service; checked, stored as a row of EMS_SFSY, the sender written back to the
// company row and the recipient to the customer book, and printed. Also the courier waybill's
// report variables, fed from a plain record so that a reprint from the query window sets them
// alike, and (namespace sfsy) what every waybill window shares, until the skeleton takes it.
#pragma once

#include "bills/entry/Counterparty.h"
#include "bills/entry/EntryWindow.h"

#include <QDateTime>

class QCheckBox;
class QDateEdit;
class QGroupBox;

namespace sfsy {

// --- What the three waybill windows share ------------------------------------------------------

// The bill name the shared messages speak of ("只能保存当前日期前后15天内的EMS！").
inline const QString WaybillBillName = QStringLiteral("EMS");

// The head of every waybill print: "date" (typed) and "jjrdw" (text) first, then the sender
// unit's name view "jjrdwMemo", which must exist and be large enough (else its message, and the
// action ends); it then shows the sender unit.
void applyWaybillHead(ReportEngine &report, const QDateTime &date, const QString &senderUnit);

// Empty for a required waybill field: nothing but blanks, since the row stores the text trimmed.
bool isBlank(const QLineEdit *edit);

// A waybill entry window: the band with the bill date over a scroll box of fields; the sender
// block taken from the logged-in company (unit and name from the log-in, the rest from the
// company row) and written back to that row after a save; the recipient unit looked up in the
// customer book and the recipient written back to it; all in the one transaction of the save.
// A kind creates its own fields, binds them and lays them out with layOutWaybill.
class WaybillEntryWindow : public EntryWindow
{
    Q_OBJECT
public:
    ~WaybillEntryWindow() override;

    // The fields every waybill has.
    QDateEdit *Datecheck; // 填开日期
    QLineEdit *jjrdwEdit; // sender unit: the company's name, not editable here
    QLineEdit *jjrxmEdit; // sender name: the user logged in
    QLineEdit *jjrdhEdit; // sender phone
    QLineEdit *sjrdwEdit; // recipient unit, with the look-up
    QLineEdit *sjrxmEdit; // recipient name
    QLineEdit *sjrdhEdit; // recipient phone

    Counterparty *recipient() const { return m_recipient; }

protected:
    WaybillEntryWindow(CounterpartyWindow kind, QWidget *parent);

    // The toolbar, the date band and the scroll box holding `fields`.
    void layOutWaybill(QWidget *fields);
    // A sender field shown from, and written back to, a field of the company row.
    void bindSenderField(const QString &companyField, QLineEdit *edit, const QString &caption);
    // A recipient field filled by a look-up from, and written back to, a field of the customer.
    void bindRecipientField(const QString &customerField, QLineEdit *edit);
    // Opening: the sender block from the log-in and the company row.
    void fillSender();
    // The sender fields against the widths of the company row they are written back to.
    QList<ColumnText> companyColumnTexts() const;
    // A line edit named as the window's handlers know it.
    static QLineEdit *newEdit(QWidget *parent, const char *name);

    QDate billDate() const override;
    void setBillDate(QDate date) override;
    void prepareSave() override;
    void SaveInfo() override;

private:
    struct SenderField
    {
        QString companyField;
        QLineEdit *edit;
        QString caption;
    };
    void writeSenderBack();

    Counterparty *m_recipient = nullptr;
    WriteBackPlan m_plan;
    QList<SenderField> m_senderFields;
};

} // namespace sfsy

// --- The courier waybill ------------------------------------------------------------------------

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

class TSFSYEMSInputFrm : public sfsy::WaybillEntryWindow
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
    QWidget *buildFields();
    void orderTabs(); // once the fields stand in the window
    QGroupBox *addressBox(const QString &title, QLineEdit *province, QLineEdit *city, QLineEdit *borough,
                          QLineEdit *town, QLineEdit *other);
};
