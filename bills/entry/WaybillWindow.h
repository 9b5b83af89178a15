// What the three waybill entry windows (domestic, same-city, courier) share over the entry-window
// skeleton: the band with the bill date over a scroll box holding the sender column, the
// recipient column and room below; the sender block read from the logged-in company's row and
// written back to it inside the save's transaction; the recipient looked up in the customer book
// and written back to it; the checks of both blocks; the option edits; and the head of the print.
#pragma once

#include "bills/entry/Counterparty.h"
#include "bills/entry/EntryWindow.h"

#include <QDateTime>

class QCheckBox;
class QDateEdit;
class QFormLayout;
class QVBoxLayout;

// The head of every waybill print: "date" (typed) and "jjrdw" (text) first, then the sender
// unit's name view "jjrdwMemo", which must exist and be large enough (else its message, and the
// action ends); it then shows the sender unit. The reprints of the query windows use it too.
void applyWaybillHead(ReportEngine &report, const QDateTime &date, const QString &senderUnit);

class WaybillWindow : public EntryWindow
{
    Q_OBJECT
public:
    ~WaybillWindow() override;

    // The bill name the shared messages speak of ("只能保存当前日期前后15天内的EMS！").
    inline static const QString BillName = QStringLiteral("EMS");
    // The most digits an option edit in whole yuan takes: far beyond any insured value, well
    // inside what the money columns hold.
    static constexpr int WholeYuanDigits = 12;

    QDateEdit *Datecheck; // 填开日期
    QLineEdit *jjrdwEdit; // sender unit: the company's name, not editable here
    QLineEdit *jjrxmEdit; // sender name: the user logged in
    QLineEdit *jjrdhEdit; // sender phone, from and back to the company's PhoneNumber
    QLineEdit *sjrdwEdit; // recipient unit, with the look-up
    QLineEdit *sjrxmEdit; // recipient name (the customer's Linkman)
    QLineEdit *sjrdhEdit; // recipient phone (the customer's PhoneNumber)

    Counterparty *recipient() const { return m_recipient; }

protected:
    WaybillWindow(CounterpartyWindow kind, QWidget *parent);

    // --- The frame ---------------------------------------------------------------------------
    // The columns the windows fill: each starts with its form (senderForm, recipientForm);
    // belowColumns spans both.
    QVBoxLayout *senderColumn;
    QVBoxLayout *recipientColumn;
    QVBoxLayout *belowColumns;
    QFormLayout *senderForm;
    QFormLayout *recipientForm;
    // A captioned row of a form whose caption's accelerator moves to the edit.
    static void addFormRow(QFormLayout *form, const QString &caption, QWidget *field);
    // A line edit named as the window's handlers know it.
    static QLineEdit *newEdit(const char *name, QWidget *parent = nullptr);
    // The name, phone and unit of each party, in that order, captioned "寄件人姓名" and so on.
    void addPartyRows();
    // The Tab key walks the widgets in this order.
    static void chainTabOrder(const QList<QWidget *> &order);

    // --- The sender block --------------------------------------------------------------------
    // A sender edit shown from, and written back to, a field of the company row; the caption
    // names it in the width check. The phone is bound by the frame.
    void bindSenderField(const QString &companyField, QLineEdit *edit, const QString &caption);
    // Call last in the window's constructor: the sender block from the log-in and the company
    // row as stored now (another waybill window may have written it since), then 新增.
    void openWaybill();
    // The sender edits against the widths of the company row they go back to, texts as typed.
    QList<ColumnText> companyColumnTexts() const;

    // --- The checks ----------------------------------------------------------------------------
    // Empty for a required field: nothing but blanks, since the row stores the text trimmed.
    static bool isBlank(const QLineEdit *edit);
    // A sender field is empty only when the user emptied it or the company row lacks it: the
    // focus goes to the first empty one the user can fill in (not the unit), else to `fallback`.
    void checkSender(const QList<QLineEdit *> &fields, QWidget *fallback);
    // Any recipient field empty: its message, the focus to `focus`.
    void checkRecipient(const QList<QLineEdit *> &fields, QWidget *focus);

    // --- The option edits --------------------------------------------------------------------
    // An option's edit follows it: enabled exactly while it is on, emptied on every change.
    static void followOption(bool on, QLineEdit *edit);
    // A check box whose edit follows it (followOption on every click).
    static void bindOptionEdit(QCheckBox *box, QLineEdit *edit);
    // An edit that takes digits only, typed or pasted: no point, no sign.
    static void makeDigitsOnly(QLineEdit *edit, int maxDigits = WholeYuanDigits);
    // The amount of a whole-yuan edit; empty is 0.
    static Money wholeYuan(const QLineEdit *edit);

    // --- The skeleton ------------------------------------------------------------------------
    QDate billDate() const override;
    void setBillDate(QDate date) override;
    // 新增's shared part: the recipient's unit, name and phone are emptied (the look-up forgets
    // the customer taken) and the focus goes to the unit; the window empties its own after.
    void clearEntry() override;
    // The customer write-back is planned before the transaction (the company-code prompt).
    void prepareSave() override;
    // Inside the save's transaction: the company row first, then the customer book.
    void SaveInfo() override;
    void saveCommitted() override;

private:
    struct SenderField
    {
        QString companyField;
        QLineEdit *edit;
        QString caption;
    };

    Counterparty *m_recipient = nullptr;
    QList<SenderField> m_senderFields;
    WriteBackPlan m_plan;
};
