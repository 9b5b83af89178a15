// The counterparty of an entry window and the customer book: picking or looking up the payee or
// recipient while the bill is filled in, offering its bank accounts, and bringing the book up to
// date when the bill is saved. One mechanism for the six windows that have a counterparty; each
// window states only which one it is (CounterpartyWindow) and hands over its widgets.
//
// Cheque window, at creation:
//
//     m_payee = new Counterparty(CounterpartyWindow::Cheque, skrEdit, this);
//     m_payee->attachBankFields(skrbankEdit, skrzhEdit, skrzh_CB);
//     m_payee->setSeveralBanksWidgets({skrbankEdit, skrzhEdit, SkrBankLabel, SkrZHLabel});
//     m_payee->bindField(QStringLiteral("ShortName"), cgskr);     // the stub payee
//     m_payee->setAmountEdit(CNMoneyEdit);
//
// skrEdit is a QLineEdit; the constructor gives it the picker button (a trailing action, also
// reachable as lookupButton()) and handles its Enter, double-click, text change and (cheque)
// leaving. Every handler runs as a user action (connectAction).
//
// Saving (all or nothing):
//
//     WriteBackPlan plan = m_payee->prepareWriteBack(); // may ask for a company code; may Abort()
//     Transaction t(*DataM->ConnData);
//     ... the INSERT of the bill ...
//     m_payee->applyWriteBack(plan);                    // SQL only; throws DbError
//     t.commit();
//
// prepareWriteBack() asks its questions before anything is written, so a failing INSERT or
// write-back leaves neither the bill nor a changed customer behind, and "放弃" in the prompt
// still lets the bill be saved with the book unchanged (plan.action == Skip).
#pragma once

#include "libs/dataset/DbConnection.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class QAction;
class QComboBox;
class QLineEdit;
class QWidget;

// The six windows with a counterparty; each picks its row of the table in Counterparty.cpp
// (what is looked up, what a take fills in, what the write-back writes).
enum class CounterpartyWindow { Cheque, DepositSlip, Draft, DomesticWaybill, SameCityWaybill, CourierWaybill };

// What a save will do to the customer book, decided before the save's transaction.
struct WriteBackPlan
{
    enum Action {
        Skip,   // nothing: an empty counterparty, or "放弃" in the company-code prompt
        Update, // the customer `customerCode`, as read in `asRead`, gets `values`
        Append  // a new customer `customerCode` named `name` with `values`
    };
    Action action = Skip;
    bool cancelled = false;     // Skip because the user chose "放弃"
    QString customerCode;
    QString name;
    RowImage asRead;            // Update: the row as found when the plan was made; the update
                                // lands on it only while it is still so
    QList<QPair<QString, QVariant>> values; // field -> value, in the table's column order
    bool appendAccount = false; // Update: add the shown bank and account as a new line unless known
    QString bank;               // appendAccount: the bank and account shown
    QString account;
};

class Counterparty : public QObject
{
    Q_OBJECT
public:
    // owner: the entry window (parent of the picker, the prompt and the questions).
    Counterparty(CounterpartyWindow window, QLineEdit *lookupEdit, QWidget *owner);

    CounterpartyWindow window() const { return m_window; }
    bool isBankWindow() const;
    QLineEdit *lookupEdit() const { return m_edit; }
    QAction *lookupButton() const { return m_button; }

    // Bank windows: the bank list (editable), the account field (a QLineEdit or an editable
    // QComboBox) and the hidden account list kept parallel to the bank list (may be null: the
    // lines are kept here all the same).
    void attachBankFields(QComboBox *bankList, QWidget *accountField, QComboBox *accountList = nullptr);
    // Cheque: widgets shown only while the customer has more than one bank line.
    void setSeveralBanksWidgets(const QList<QWidget *> &widgets);
    // A window field that shows a customer field: filled when a customer is taken (waybills:
    // the recipient's fields; draft: "Province", "City" on change) and read by the write-back.
    // Cheque: "ShortName" is the stub payee. Accepts QLineEdit and editable QComboBox.
    // The write-back of a customer found in the book never empties a stored value with an empty
    // field, unless the user emptied that field himself.
    void bindField(const QString &customerField, QWidget *widget);
    // Where the focus goes after a customer is taken (bank windows: the amount edit) and after
    // Yes to the not-found question (cheque: the amount edit; deposit slip and draft: the bank
    // list; waybills: the first recipient address field). Null leaves the focus alone.
    void setAmountEdit(QWidget *widget);
    void setNotFoundFocus(QWidget *widget);
    // Deposit slip: only the counterparty side looks up; the own side's object is switched off
    // (no picker button; Enter, double-click, text and bank changes are left alone).
    void setActive(bool on);
    bool isActive() const { return m_active; }

    // State of the counterparty on screen.
    bool isFound() const { return m_found; }          // taken from, or found in, the book
    QString takenCode() const { return m_takenCode; } // code of the customer the look-up took
    QStringList bankLines() const { return m_banks; }
    QStringList accountLines() const { return m_accounts; }
    // Forgets the taken customer (新增 empties the look-up edit, which also clears the banks).
    void clear();

    // The handlers, wired by the constructor and attachBankFields; public for the windows' own
    // use and for tests. Each may end the action with Abort().
    void pick();                 // button or double-click: the picker
    void lookUp();               // Enter: code, then name, then part of the name
    void showCustomer();         // the look-up text changed: the banks of the customer shown
    void bankChosen(int index);  // a bank of a found customer: its account
    void leaveLookup();          // cheque: the stub payee from the book's short name

    // The write-back, in two steps (see the header comment). prepareWriteBack shows the
    // company-code prompt when needed and refuses, with a message naming the field and Abort(),
    // a value longer than its column. applyWriteBack only writes; it throws DbError, RowChanged
    // when another program changed or removed the customer since the plan was made.
    WriteBackPlan prepareWriteBack();
    void applyWriteBack(const WriteBackPlan &plan);

    // "“企业简称”最多只能有50个字符！": the refusal of a value longer than its column.
    static QString tooLongMessage(const QString &caption, int width);

signals:
    // After a look-up text change: found or not in the book (deposit slip: the found mark).
    void customerShown(bool found);
    // A customer was taken by the picker or by Enter.
    void customerTaken();
    // Yes to "系统中未找到该企业,确定是该企业吗！": the typed name stands as a counterparty not in the book.
    void typedNameAccepted();

public:
    // The window's row of the table in Counterparty.cpp (what is looked up and written back).
    struct Row;

private:
    const Row &row() const;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void take(const QHash<QString, QVariant> &customer, bool fromPicker);
    bool runPicker(const QString &filter);
    void setAccountText(const QString &text);
    QString accountText() const;
    QString fieldText(const QString &field) const;
    void setFieldText(const QString &field, const QString &text);
    void updateSeveralBanksWidgets();
    void setStub(const QString &shortName, const QString &payee);
    bool clearedByUser(const QString &field) const;

    CounterpartyWindow m_window;
    QPointer<QLineEdit> m_edit;
    const QObject *m_editObject; // the look-up edit, for identity only
    QPointer<QWidget> m_owner;
    QAction *m_button = nullptr;
    QPointer<QComboBox> m_bankList;
    QPointer<QWidget> m_accountField;
    QPointer<QComboBox> m_accountList;
    QList<QPointer<QWidget>> m_severalBanksWidgets;
    QHash<QString, QPointer<QWidget>> m_fields;
    QHash<QString, QString> m_typed; // field -> its text after the user's last edit of it
    QPointer<QWidget> m_amountEdit;
    QPointer<QWidget> m_notFoundFocus;
    bool m_active = true;
    bool m_found = false;
    QString m_takenCode;
    QStringList m_banks;
    QStringList m_accounts;
    bool m_filling = false; // the bank list is being refilled: its change is not a choice
};
