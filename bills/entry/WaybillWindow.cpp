/*
 * Implements the frame the waybill entry windows share. The constructor builds the date band, a
 * scroll box holding the sender and recipient forms and the area below them, the six party edits
 * and the recipient look-up. A derived window then creates and places its own edits, binds extra
 * sender fields and calls openWaybill, which fills the sender block from the company row. On save,
 * prepareSave plans the customer write-back, SaveInfo writes the sender fields to the company row
 * and then applies that plan, and saveCommitted follows the commit. Static helpers give every
 * window the same checks, option edits and digit-only edits.
 */
#include "bills/entry/WaybillWindow.h"

#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/MessageTable.h"
#include "libs/dataset/DbConnection.h"
#include "libs/dataset/DbError.h"
#include "libs/report/ReportEngine.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

void applyWaybillHead(ReportEngine &report, const QDateTime &date, const QString &senderUnit)
{
    // date is set as a typed date-time value and jjrdw as plain text. The name view comes last,
    // with one message for a missing view and another for a view too small.
    report.setValue(QStringLiteral("date"), ReportValue::dateTime(date));
    report.setText(QStringLiteral("jjrdw"), senderUnit);
    applyNameView(report, QStringLiteral("jjrdwMemo"), senderUnit, SCnEMSMsgJjrdwMemoNotExist,
                  SCnEMSYMsgJjrdwMemoSmall);
}

// ---------------------------------------------------------------------------------------------
// The frame

WaybillWindow::WaybillWindow(CounterpartyWindow kind, QWidget *parent) : EntryWindow(BillName, parent)
{
    // The band with the bill date, today at opening.
    auto *band = new QWidget(this);
    band->setObjectName(QStringLiteral("Panel1"));
    auto *bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(8, 4, 8, 4);
    // Datecheck starts at today(); the skeleton reads and moves it through billDate and
    // setBillDate.
    Datecheck = new QDateEdit(today(), band);
    Datecheck->setObjectName(QStringLiteral("Datecheck"));
    Datecheck->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    Datecheck->setCalendarPopup(true);
    bandLayout->addWidget(barLabel(QStringLiteral("填开日期(&D)："), Datecheck));
    bandLayout->addWidget(Datecheck);
    bandLayout->addStretch(1);

    // The fields in a scroll box: the sender left, the recipient right, room below both.
    auto *fields = new QWidget;
    fields->setObjectName(QStringLiteral("Fields"));
    // The field area stops growing at 980 pixels; the scroll box centres it horizontally and keeps
    // it at the top.
    fields->setMaximumWidth(980);
    auto *grid = new QGridLayout(fields);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(12);
    senderColumn = new QVBoxLayout;
    recipientColumn = new QVBoxLayout;
    belowColumns = new QVBoxLayout;
    grid->addLayout(senderColumn, 0, 0);
    grid->addLayout(recipientColumn, 0, 1);
    grid->addLayout(belowColumns, 1, 0, 1, 2);
    // The empty row 2 takes all spare height, which keeps the columns and the area below them at
    // the top; the two columns share the width equally.
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    senderForm = new QFormLayout;
    recipientForm = new QFormLayout;
    for (QFormLayout *form : {senderForm, recipientForm}) {
        form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        form->setHorizontalSpacing(8);
    }
    senderColumn->addLayout(senderForm);
    recipientColumn->addLayout(recipientForm);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll->setWidgetResizable(true);
    scroll->setWidget(fields);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The tool bar sits on top and the band under it; the scroll box takes all remaining height.
    layout->addWidget(toolBar);
    layout->addWidget(band);
    layout->addWidget(scroll, 1);

    // The edits every waybill has; the window places them (addPartyRows or rows of its own).
    jjrdwEdit = newEdit("jjrdwEdit", fields);
    // The sender unit is shown but never typed. Because it is disabled, checkSender skips it and
    // uses its fallback when the unit is blank.
    jjrdwEdit->setEnabled(false);
    jjrxmEdit = newEdit("jjrxmEdit", fields);
    jjrdhEdit = newEdit("jjrdhEdit", fields);
    sjrdwEdit = newEdit("sjrdwEdit", fields);
    sjrxmEdit = newEdit("sjrxmEdit", fields);
    sjrdhEdit = newEdit("sjrdhEdit", fields);

    m_recipient = new Counterparty(kind, sjrdwEdit, this);
    m_recipient->bindField(QStringLiteral("Linkman"), sjrxmEdit);
    m_recipient->bindField(QStringLiteral("PhoneNumber"), sjrdhEdit);
    // The phone is bound here, before any derived window's fields, so PhoneNumber is always the
    // first sender field: the first column openWaybill selects and the first value SaveInfo
    // writes.
    bindSenderField(QStringLiteral("PhoneNumber"), jjrdhEdit, QStringLiteral("寄件人电话"));

    // The recipient comes first: the sender is the company's and rarely changes.
    setFocusProxy(sjrdwEdit);
}

WaybillWindow::~WaybillWindow() = default;

void WaybillWindow::addFormRow(QFormLayout *form, const QString &caption, QWidget *field)
{
    auto *label = new QLabel(caption);
    label->setBuddy(field);
    form->addRow(label, field);
}

QLineEdit *WaybillWindow::newEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

void WaybillWindow::addPartyRows()
{
    addFormRow(senderForm, QStringLiteral("寄件人姓名"), jjrxmEdit);
    addFormRow(senderForm, QStringLiteral("寄件人电话"), jjrdhEdit);
    addFormRow(senderForm, QStringLiteral("寄件人单位"), jjrdwEdit);
    addFormRow(recipientForm, QStringLiteral("收件人姓名"), sjrxmEdit);
    addFormRow(recipientForm, QStringLiteral("收件人电话"), sjrdhEdit);
    addFormRow(recipientForm, QStringLiteral("收件人单位"), sjrdwEdit);
}

void WaybillWindow::chainTabOrder(const QList<QWidget *> &order)
{
    // Neighbours are linked pairwise: n widgets give n − 1 setTabOrder calls, and a list of fewer
    // than two changes nothing.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// ---------------------------------------------------------------------------------------------
// The sender block

void WaybillWindow::bindSenderField(const QString &companyField, QLineEdit *edit, const QString &caption)
{
    // Binding order is kept, because it sets the column order of openWaybill's select and of
    // SaveInfo's values.
    m_senderFields.append({companyField, edit, caption});
}

void WaybillWindow::openWaybill()
{
    // Unit and name come from the log-in, not the company row, and SaveInfo never writes them
    // back.
    jjrdwEdit->setText(CurrentCompanyName);
    jjrxmEdit->setText(CurrentUser);
    QStringList columns;
    for (const SenderField &f : std::as_const(m_senderFields))
        columns << quoteName(f.companyField);
    // One select covers every bound field, each name passed through quoteName. With no company row
    // for CurrentTaxNo every sender edit is emptied; with several rows, the first by rowid is
    // used.
    const QList<QVariantList> rows = DataM->ConnData->select(
        QStringLiteral("select ") + columns.join(u',') + QStringLiteral(" from Company where TaxNo=:t order by rowid"),
        {{QStringLiteral(":t"), CurrentTaxNo}});
    // Column i of the row goes to m_senderFields[i], which works because the select lists the
    // fields in bind order.
    for (qsizetype i = 0; i < m_senderFields.size(); ++i)
        m_senderFields[i].edit->setText(rows.isEmpty() ? QString() : rows.first().value(i).toString());
    // 新增 runs with the sender already filled. The clearEntry overrides empty only the recipient
    // side and the window's options, so the values just read stay.
    TBAddClick();
}

QList<EntryWindow::ColumnText> WaybillWindow::companyColumnTexts() const
{
    QList<ColumnText> texts;
    // Texts are untrimmed, matching what SaveInfo writes; the table is Company and no printed-as
    // names are given.
    for (const SenderField &f : m_senderFields)
        texts.append({QStringLiteral("Company"), f.companyField, f.edit->text(), f.caption, f.edit});
    return texts;
}

// ---------------------------------------------------------------------------------------------
// The checks and the option edits

bool WaybillWindow::isBlank(const QLineEdit *edit)
{
    return edit->text().trimmed().isEmpty();
}

void WaybillWindow::checkSender(const QList<QLineEdit *> &fields, QWidget *fallback)
{
    // Nothing blank means no message. Otherwise failCheck is reached first for the first enabled
    // blank field in list order; the final call with fallback covers blanks that are all disabled,
    // such as jjrdwEdit.
    if (std::none_of(fields.begin(), fields.end(), isBlank))
        return;
    for (QLineEdit *f : fields)
        if (f->isEnabled() && isBlank(f))
            failCheck(SCnEMSMsgJjrCheck, f);
    failCheck(SCnEMSMsgJjrCheck, fallback);
}

void WaybillWindow::checkRecipient(const QList<QLineEdit *> &fields, QWidget *focus)
{
    // Unlike the sender check, the focus never goes to the blank field itself, only to focus.
    if (std::any_of(fields.begin(), fields.end(), isBlank))
        failCheck(SCnEMSMsgSjrCheck, focus);
}

void WaybillWindow::followOption(bool on, QLineEdit *edit)
{
    // The edit is emptied both ways, so switching the option on also starts from an empty edit.
    edit->setEnabled(on);
    edit->clear();
}

void WaybillWindow::bindOptionEdit(QCheckBox *box, QLineEdit *edit)
{
    // The edit's state is set from the box now, and later clicks keep it in step. edit is the
    // connection's context, so the connection ends when the edit is destroyed.
    edit->setEnabled(box->isChecked());
    QObject::connect(box, &QCheckBox::clicked, edit, [box, edit] { followOption(box->isChecked(), edit); });
}

void WaybillWindow::makeDigitsOnly(QLineEdit *edit, int maxDigits)
{
    // The validator judges typed and pasted text alike: a paste with anything but digits is refused.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxDigits)), edit));
}

Money WaybillWindow::wholeYuan(const QLineEdit *edit)
{
    // Text that fails to parse, including empty text, gives Money().
    return Money::parse(edit->text().trimmed()).value_or(Money());
}

// ---------------------------------------------------------------------------------------------
// The skeleton

QDate WaybillWindow::billDate() const
{
    return Datecheck->date();
}

void WaybillWindow::setBillDate(QDate date)
{
    Datecheck->setDate(date);
}

void WaybillWindow::clearEntry()
{
    m_recipient->clear(); // empties the unit and forgets the customer taken
    sjrxmEdit->clear();
    sjrdhEdit->clear();
    sjrdwEdit->setFocus();
}

void WaybillWindow::prepareSave()
{
    // m_plan holds the plan until SaveInfo applies it, so prepareSave must come first within the
    // same save.
    m_plan = m_recipient->prepareWriteBack();
}

void WaybillWindow::SaveInfo()
{
    // The sender as typed, so that the next waybill starts from it; unit and name stay.
    QList<QPair<QString, QVariant>> values;
    // Only the bound fields go back, in bind order with PhoneNumber first, each with its text as
    // typed.
    for (const SenderField &f : std::as_const(m_senderFields))
        values.append({f.companyField, f.edit->text()});
    updateCompanyRow(values);
    // The customer book is written after the company row, using the plan made before the
    // transaction.
    m_recipient->applyWriteBack(m_plan);
}

void WaybillWindow::saveCommitted()
{
    // Windows showing the company row see what was just written.
    showCompanyRowAgain();
}
