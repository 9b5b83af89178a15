#include "bills/entry/Counterparty.h"
#include "bills/entry/CustomerUnit.h"
#include "bills/entry/InputQYBMUnit.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/InputHelpers.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/UserAction.h"
#include "libs/dataset/DbError.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QStyle>

#include <optional>

// What each window looks up and writes back.
struct Counterparty::Row
{
    bool bank = true;               // a bank window: bank list, account field, CurrentCustomerCode
    QStringList takes;              // waybills: fields copied into the bound widgets on a take
    QStringList shownFields;        // bank windows: bound fields filled (or emptied) on a text change
    QStringList foundFields;        // written to a customer found in the book
    QStringList newFields;          // written to a new customer besides code and name
    bool appendAccount = false;     // a found customer gains the shown account when new to it
    QString bankSeparator = QStringLiteral("\n");
    bool pickerMovesFocus = true;   // after the picker, focus to the amount
    bool stubFromShortName = false; // cheque: the stub payee follows the book's short name
};

namespace {

const QString BankField = QStringLiteral("Bank");
const QString AccountField = QStringLiteral("Account");
const QString CodeField = QStringLiteral("CompanyCode");
const QString NameField = QStringLiteral("CompanyName");
const QString ShortNameField = QStringLiteral("ShortName");

const Counterparty::Row &rowFor(CounterpartyWindow w);

QString widgetText(const QWidget *w)
{
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    return {};
}

void setWidgetText(QWidget *w, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(w)) {
        if (c->isEditable())
            c->setEditText(text);
        else
            c->setCurrentIndex(c->findText(text));
    }
}

QStringList readLines(const QVariant &memo)
{
    return SplitString(RemoveCR(memo.toString()), QStringLiteral("\n"));
}

// One customer row as field -> stored value, with its rowid under "rowid".
using CustomerRow = QHash<QString, QVariant>;

// The customer as the look-up read it: what its write-back must still find.
RowImage imageOf(const CustomerRow &row)
{
    RowImage image;
    image.rowid = row.value(QStringLiteral("rowid"));
    for (const QString &n : DataM->ConnData->fieldNames(QStringLiteral("Customer"))) {
        image.columns << n;
        image.stored << row.value(n);
    }
    return image;
}

QList<CustomerRow> selectCustomers(const QString &where, const QVariantMap &params, const QString &order)
{
    const QStringList names = DataM->ConnData->fieldNames(QStringLiteral("Customer"));
    QStringList quoted;
    for (const QString &n : names)
        quoted << quoteName(n);
    const QString sql = QStringLiteral("select rowid, ") + quoted.join(u',') + QStringLiteral(" from Customer where ")
                        + where + QStringLiteral(" order by ") + order;
    QList<CustomerRow> rows;
    for (const QVariantList &values : DataM->ConnData->select(sql, params)) {
        CustomerRow row;
        row.insert(QStringLiteral("rowid"), values.value(0));
        for (int i = 0; i < names.size(); ++i)
            row.insert(names[i], values.value(i + 1));
        rows << row;
    }
    return rows;
}

// Look-ups by code and by name go in code order (the book's own order); the write-back's
// match by name goes in stored order, as the book's plain query lists it.
const QString CodeOrder = QStringLiteral("CompanyCode, rowid");
const QString StoredOrder = QStringLiteral("rowid");

QString likePattern(const QString &text)
{
    // The typed text is matched literally: its own % and _ are not wildcards.
    QString escaped;
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

std::optional<FieldDef> customerField(const QString &name)
{
    for (const FieldDef &d : DataM->ConnData->fieldDefs(QStringLiteral("Customer")))
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return d;
    return std::nullopt;
}

// A value longer than its text column is refused before anything is written.
bool fitsOrSay(const QString &field, const QString &value, QWidget *focus)
{
    const std::optional<FieldDef> d = customerField(field);
    if (!d || d->type != FieldType::Text || value.size() <= d->size)
        return true;
    MsgBox(Counterparty::tooLongMessage(d->displayLabel(), d->size), MsgInformation);
    if (focus)
        focus->setFocus();
    return false;
}

int stubWidth()
{
    for (const FieldDef &d : DataM->ConnData->fieldDefs(QStringLiteral("bank_check")))
        if (d.name == u"PayeeShortName")
            return d.size;
    return 20;
}

} // namespace

namespace {

const Counterparty::Row &rowFor(CounterpartyWindow w)
{
    static const Counterparty::Row cheque = [] {
        Counterparty::Row r;
        r.foundFields = {ShortNameField};
        r.newFields = {ShortNameField};
        r.stubFromShortName = true;
        return r;
    }();
    static const Counterparty::Row depositSlip = [] {
        Counterparty::Row r;
        r.appendAccount = true;
        r.newFields = {AccountField, BankField};
        return r;
    }();
    static const Counterparty::Row draft = [] {
        Counterparty::Row r;
        r.shownFields = {QStringLiteral("Province"), QStringLiteral("City")};
        r.foundFields = {QStringLiteral("Province"), QStringLiteral("City")}; // with an appended account only
        r.appendAccount = true;
        r.bankSeparator = QStringLiteral("\r\n");
        r.newFields = {BankField, AccountField, QStringLiteral("Province"), QStringLiteral("City")};
        r.pickerMovesFocus = false;
        return r;
    }();
    auto waybill = [](QStringList fields) {
        Counterparty::Row r;
        r.bank = false;
        r.takes = fields;
        r.foundFields = fields;
        r.newFields = fields;
        r.pickerMovesFocus = false;
        return r;
    };
    static const Counterparty::Row domestic = waybill({QStringLiteral("Address"), QStringLiteral("Linkman"),
                                                        QStringLiteral("PhoneNumber"), QStringLiteral("Postcode"),
                                                        QStringLiteral("City")});
    static const Counterparty::Row sameCity = waybill({QStringLiteral("Linkman"), QStringLiteral("PhoneNumber"),
                                                        QStringLiteral("Borough"), QStringLiteral("Town"),
                                                        QStringLiteral("Road"), QStringLiteral("Number"),
                                                        QStringLiteral("Other")});
    static const Counterparty::Row courier = waybill({QStringLiteral("Linkman"), QStringLiteral("PhoneNumber"),
                                                       QStringLiteral("Province"), QStringLiteral("City"),
                                                       QStringLiteral("Borough"), QStringLiteral("Town"),
                                                       QStringLiteral("Other1")});
    switch (w) {
    case CounterpartyWindow::Cheque: return cheque;
    case CounterpartyWindow::DepositSlip: return depositSlip;
    case CounterpartyWindow::Draft: return draft;
    case CounterpartyWindow::DomesticWaybill: return domestic;
    case CounterpartyWindow::SameCityWaybill: return sameCity;
    case CounterpartyWindow::CourierWaybill: return courier;
    }
    return cheque;
}

} // namespace

Counterparty::Counterparty(CounterpartyWindow window, QLineEdit *lookupEdit, QWidget *owner)
    : QObject(owner), m_window(window), m_edit(lookupEdit), m_editObject(lookupEdit), m_owner(owner)
{
    m_button = m_edit->addAction(m_edit->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                 QLineEdit::TrailingPosition);
    m_button->setToolTip(QStringLiteral("选择单位"));
    connectAction(m_button, &QAction::triggered, this, [this] { pick(); });
    connectAction(m_edit.data(), &QLineEdit::returnPressed, this, [this] { lookUp(); });
    connectAction(m_edit.data(), &QLineEdit::textChanged, this, [this] { showCustomer(); });
    m_edit->installEventFilter(this);
}

const Counterparty::Row &Counterparty::row() const
{
    return rowFor(m_window);
}

bool Counterparty::isBankWindow() const
{
    return row().bank;
}

void Counterparty::attachBankFields(QComboBox *bankList, QWidget *accountField, QComboBox *accountList)
{
    m_bankList = bankList;
    m_accountField = accountField;
    m_accountList = accountList;
    connectAction(bankList, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling)
            bankChosen(index);
    });
}

void Counterparty::setSeveralBanksWidgets(const QList<QWidget *> &widgets)
{
    m_severalBanksWidgets.clear();
    for (QWidget *w : widgets)
        m_severalBanksWidgets << w;
    updateSeveralBanksWidgets();
}

void Counterparty::bindField(const QString &customerField, QWidget *widget)
{
    m_fields.insert(customerField, widget);
    QLineEdit *edit = qobject_cast<QLineEdit *>(widget);
    if (auto *box = qobject_cast<QComboBox *>(widget))
        edit = box->lineEdit();
    if (edit)
        connect(edit, &QLineEdit::textEdited, this, [this, customerField](const QString &text) { m_typed.insert(customerField, text); });
}

bool Counterparty::clearedByUser(const QString &field) const
{
    // Empty now, and empty as the user's own last edit left it: not emptied by a look-up, 新增
    // or a field never filled in.
    const auto typed = m_typed.constFind(field);
    return typed != m_typed.constEnd() && typed->isEmpty() && fieldText(field).isEmpty();
}

void Counterparty::setAmountEdit(QWidget *widget)
{
    m_amountEdit = widget;
}

void Counterparty::setNotFoundFocus(QWidget *widget)
{
    m_notFoundFocus = widget;
}

void Counterparty::setActive(bool on)
{
    m_active = on;
    m_button->setVisible(on);
}

void Counterparty::clear()
{
    m_typed.clear();
    m_takenCode.clear();
    m_found = false;
    m_banks.clear();
    m_accounts.clear();
    if (m_edit)
        m_edit->clear();
    showCustomer();
}

QString Counterparty::tooLongMessage(const QString &caption, int width)
{
    return fillMessage(SCnMsgFieldTooLong, {InterfaceText(caption), QString::number(width)});
}

bool Counterparty::eventFilter(QObject *watched, QEvent *event)
{
    // Compared as objects: the edit may be in its destructor, no longer a line edit.
    if (watched == m_editObject && m_active) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            runUserAction([this] { pick(); });
            return true;
        }
        if (event->type() == QEvent::FocusOut && row().stubFromShortName) {
            // A dialog or menu over the window is no leaving of the field.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                runUserAction([this] { leaveLookup(); });
        }
    }
    return QObject::eventFilter(watched, event);
}

QString Counterparty::fieldText(const QString &field) const
{
    if (field == BankField && m_bankList)
        return m_bankList->currentText();
    if (field == AccountField && m_accountField)
        return accountText();
    return widgetText(m_fields.value(field));
}

void Counterparty::setFieldText(const QString &field, const QString &text)
{
    if (QWidget *w = m_fields.value(field))
        setWidgetText(w, text);
}

QString Counterparty::accountText() const
{
    return widgetText(m_accountField);
}

void Counterparty::setAccountText(const QString &text)
{
    if (m_accountField)
        setWidgetText(m_accountField, text);
}

void Counterparty::updateSeveralBanksWidgets()
{
    const bool show = m_found && m_banks.size() > 1;
    for (const QPointer<QWidget> &w : std::as_const(m_severalBanksWidgets))
        if (w)
            w->setVisible(show);
}

// Picker OK or an Enter hit: the customer becomes the counterparty on screen.
void Counterparty::take(const QHash<QString, QVariant> &customer, bool fromPicker)
{
    const QString code = customer.value(CodeField).toString();
    const QString name = customer.value(NameField).toString();
    m_takenCode = code;
    m_typed.clear(); // the fields show the customer now
    if (row().bank) {
        CurrentCustomerCode = code;
        // The code first: the change handling finds the customer by code and name.
        if (m_edit->text() == name)
            showCustomer(); // same name, perhaps another customer: no change signal comes
        else
            m_edit->setText(name);
        m_found = true;
        // Whichever way the customer came, the stub payee is his short name at once: after the
        // picker the focus may come back to the window without leaving the payee field.
        if (row().stubFromShortName)
            setStub(customer.value(ShortNameField).toString(), name);
        if (m_amountEdit && (!fromPicker || row().pickerMovesFocus))
            m_amountEdit->setFocus();
    } else {
        m_edit->setText(name);
        for (const QString &f : row().takes)
            setFieldText(f, customer.value(f).toString());
    }
    emit customerTaken();
}

bool Counterparty::runPicker(const QString &filter)
{
    // The picker reads the book through its own query: what the customer book window is
    // editing is neither shown, nor moved, nor stored by a pick.
    TCustomerForm picker(m_owner);
    if (!filter.isEmpty())
        picker.setNameFilter(filter);
    if (picker.exec() != QDialog::Accepted || !picker.hasChoice())
        return false;
    take(picker.chosen(), filter.isEmpty());
    return true;
}

void Counterparty::pick()
{
    if (!m_active)
        return;
    runPicker(QString());
}

void Counterparty::lookUp()
{
    if (!m_active || !m_edit)
        return;
    const QString text = m_edit->text();
    if (text.isEmpty())
        return;

    QList<CustomerRow> hits = selectCustomers(QStringLiteral("CompanyCode = :t"), {{QStringLiteral(":t"), text}}, CodeOrder);
    if (hits.isEmpty())
        hits = selectCustomers(QStringLiteral("CompanyName = :t"), {{QStringLiteral(":t"), text}}, CodeOrder);
    if (!hits.isEmpty()) {
        take(hits.first(), false);
        if (row().bank && m_amountEdit)
            m_amountEdit->setFocus();
        return;
    }

    if (row().bank) {
        const QList<CustomerRow> partial = selectCustomers(QStringLiteral("CompanyName like :p escape '\\'"),
                                                           {{QStringLiteral(":p"), likePattern(text)}}, CodeOrder);
        if (partial.size() == 1) {
            take(partial.first(), false);
            if (m_amountEdit)
                m_amountEdit->setFocus();
            return;
        }
        if (partial.size() > 1) {
            if (runPicker(text) && m_amountEdit)
                m_amountEdit->setFocus();
            return;
        }
    }

    if (!AskYesNo(SCnMsgNotFound)) {
        m_edit->clear();
        return;
    }
    // The typed name stands as a counterparty that is not in the book.
    if (row().bank) {
        m_found = false;
        m_accounts.clear();
        if (m_accountList)
            m_accountList->clear();
    }
    if (row().stubFromShortName)
        setFieldText(ShortNameField, text.left(stubWidth()));
    if (m_notFoundFocus)
        m_notFoundFocus->setFocus();
    emit typedNameAccepted();
}

void Counterparty::showCustomer()
{
    if (!row().bank || !m_edit || !m_active)
        return;
    m_filling = true;
    struct EndFilling
    {
        bool &flag;
        ~EndFilling() { flag = false; }
    } endFilling{m_filling};

    m_banks.clear();
    m_accounts.clear();
    if (m_bankList)
        m_bankList->clear();
    if (m_accountList)
        m_accountList->clear();

    QList<CustomerRow> hits;
    if (!m_takenCode.isEmpty() && !m_edit->text().isEmpty())
        hits = selectCustomers(QStringLiteral("CompanyCode = :c and CompanyName = :n"),
                               {{QStringLiteral(":c"), m_takenCode}, {QStringLiteral(":n"), m_edit->text()}},
                               StoredOrder);
    m_found = !hits.isEmpty();
    if (m_found) {
        const CustomerRow &c = hits.first();
        m_banks = readLines(c.value(BankField));
        m_accounts = readLines(c.value(AccountField));
        if (m_bankList)
            m_bankList->addItems(m_banks);
        if (m_accountList)
            m_accountList->addItems(m_accounts);
        if (!m_banks.isEmpty()) {
            if (m_bankList)
                m_bankList->setCurrentIndex(0);
            if (m_accountList && !m_accounts.isEmpty())
                m_accountList->setCurrentIndex(0);
            setAccountText(m_accounts.value(0));
        }
        for (const QString &f : row().shownFields)
            setFieldText(f, c.value(f).toString());
    } else {
        if (m_bankList)
            m_bankList->setEditText(QString());
        setAccountText(QString());
        for (const QString &f : row().shownFields)
            setFieldText(f, QString());
    }
    updateSeveralBanksWidgets();
    emit customerShown(m_found);
}

void Counterparty::bankChosen(int index)
{
    if (!m_active || !m_found || index < 0)
        return;
    if (m_accountList && index < m_accountList->count())
        m_accountList->setCurrentIndex(index);
    setAccountText(m_accounts.value(index));
}

void Counterparty::leaveLookup()
{
    if (!row().stubFromShortName || !m_edit)
        return;
    const QString payee = m_edit->text();
    if (payee.isEmpty()) {
        setFieldText(ShortNameField, QString());
        return;
    }
    QString shortName = fieldText(ShortNameField);
    if (!m_takenCode.isEmpty()) {
        const QList<CustomerRow> hits = selectCustomers(QStringLiteral("CompanyCode = :c and CompanyName = :n"),
                                                        {{QStringLiteral(":c"), m_takenCode}, {QStringLiteral(":n"), payee}},
                                                        CodeOrder);
        if (!hits.isEmpty())
            shortName = hits.first().value(ShortNameField).toString();
    }
    setStub(shortName, payee);
}

void Counterparty::setStub(const QString &shortName, const QString &payee)
{
    // A long name is cut to what the stub holds; the user sees it there and can change it.
    const int width = stubWidth();
    setFieldText(ShortNameField, shortName.isEmpty() ? payee.left(width) : shortName.left(width));
}

WriteBackPlan Counterparty::prepareWriteBack()
{
    WriteBackPlan plan;
    if (!m_edit)
        return plan;
    const QString name = m_edit->text(); // as shown: the book matches whole values
    if (name.trimmed().isEmpty())
        return plan; // nobody to write back: never a customer without a name
    plan.name = name;

    // The customer the look-up took, while its name is still the one shown; a name typed by
    // hand is matched by name.
    QList<CustomerRow> hits;
    if (!m_takenCode.isEmpty())
        hits = selectCustomers(QStringLiteral("CompanyCode = :c and CompanyName = :n"),
                               {{QStringLiteral(":c"), m_takenCode}, {QStringLiteral(":n"), name}}, StoredOrder);
    if (hits.isEmpty())
        hits = selectCustomers(QStringLiteral("CompanyName = :n"), {{QStringLiteral(":n"), name}}, StoredOrder);

    auto collect = [this](const QStringList &fields) {
        QList<QPair<QString, QVariant>> values;
        for (const QString &f : fields)
            values.append({f, fieldText(f)});
        return values;
    };
    auto focusOf = [this](const QString &field) -> QWidget * {
        if (field == BankField)
            return m_bankList;
        if (field == AccountField)
            return m_accountField;
        return m_fields.value(field);
    };

    if (!hits.isEmpty()) {
        const CustomerRow &c = hits.first();
        plan.action = WriteBackPlan::Update;
        plan.asRead = imageOf(c);
        plan.customerCode = c.value(CodeField).toString();
        plan.values = collect(row().foundFields);
        // An empty field keeps the stored value, unless the user emptied it himself.
        plan.values.removeIf([this](const QPair<QString, QVariant> &v) {
            return v.second.toString().isEmpty() && !clearedByUser(v.first);
        });
        plan.appendAccount = row().appendAccount;
        if (plan.appendAccount) {
            plan.bank = fieldText(BankField);
            plan.account = accountText();
        }
        for (const auto &[field, value] : std::as_const(plan.values))
            if (!fitsOrSay(field, value.toString(), focusOf(field)))
                Abort();
        return plan;
    }

    plan.values = collect(row().newFields);
    if (!fitsOrSay(NameField, name, m_edit))
        Abort();
    for (const auto &[field, value] : std::as_const(plan.values))
        if (!fitsOrSay(field, value.toString(), focusOf(field)))
            Abort();

    for (;;) {
        TInputQYBMFrm prompt(m_owner);
        if (prompt.exec() != QDialog::Accepted) {
            plan.action = WriteBackPlan::Skip;
            plan.cancelled = true;
            return plan;
        }
        const QString code = prompt.code();
        if (!fitsOrSay(CodeField, code, nullptr))
            continue;
        if (!DataM->ConnData->select(QStringLiteral("select 1 from Customer where CompanyCode = :c"),
                                     {{QStringLiteral(":c"), code}}).isEmpty()) {
            MsgBox(SCnMsgCuntomerExist, MsgError);
            continue;
        }
        plan.action = WriteBackPlan::Append;
        plan.customerCode = code;
        return plan;
    }
}

void Counterparty::applyWriteBack(const WriteBackPlan &plan)
{
    DbConnection *db = DataM->ConnData;
    if (plan.action == WriteBackPlan::Skip)
        return;

    if (plan.action == WriteBackPlan::Append) {
        // The code was free when the prompt took it; say so plainly should that have changed.
        if (!db->select(QStringLiteral("select 1 from Customer where CompanyCode = :c"),
                        {{QStringLiteral(":c"), plan.customerCode}}).isEmpty())
            throw DbError(QStringLiteral("Customer code '%1' already exists.").arg(plan.customerCode));
        QStringList columns{quoteName(CodeField), quoteName(NameField)};
        QStringList marks{QStringLiteral(":p0"), QStringLiteral(":p1")};
        QVariantMap params{{QStringLiteral(":p0"), plan.customerCode}, {QStringLiteral(":p1"), plan.name}};
        for (const auto &[field, value] : plan.values) {
            const QString mark = QStringLiteral(":p%1").arg(marks.size());
            columns << quoteName(field);
            marks << mark;
            params.insert(mark, value);
        }
        db->execute(QStringLiteral("insert into Customer(") + columns.join(u',') + QStringLiteral(") values(")
                        + marks.join(u',') + u')',
                    params);
        return;
    }

    // Update: the customer as the plan read him, or nobody.
    QList<QPair<QString, QVariant>> values = plan.values;
    if (plan.appendAccount) {
        const int bankAt = int(plan.asRead.columns.indexOf(BankField));
        const int accountAt = int(plan.asRead.columns.indexOf(AccountField));
        QStringList banks = readLines(plan.asRead.stored.value(bankAt));
        QStringList accounts = readLines(plan.asRead.stored.value(accountAt));
        if (accounts.contains(plan.account))
            return; // a known account: the customer stays as stored
        // An empty memo reads as one empty line; a first account takes its place.
        if (accounts.size() == 1 && accounts.first().isEmpty() && banks.size() == 1 && banks.first().isEmpty()) {
            accounts.clear();
            banks.clear();
        }
        accounts << plan.account;
        banks << plan.bank;
        values.prepend({BankField, JoinLines(banks, row().bankSeparator)});
        values.prepend({AccountField, JoinLines(accounts, QStringLiteral("\n"))});
    }
    if (values.isEmpty())
        return;
    db->updateRow(QStringLiteral("Customer"), plan.asRead, values);
}
