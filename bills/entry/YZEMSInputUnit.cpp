#include "bills/entry/YZEMSInputUnit.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/UserAction.h"
#include "libs/dataset/DbError.h"
#include "libs/report/ReportEngine.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// ---------------------------------------------------------------------------------------------
// What the three waybill windows share, kept together so that it can move into the skeleton:
// the frame without a form picture, captioned fields in titled boxes, the sender from and back to
// the logged-in company's row, the whole-yuan money edits, the blank test of the checks and the
// sender's name view.

// The frame of a waybill: the toolbar, the band with the bill date, and the fields in a scroll box.
void layOutWaybillFrame(QWidget *window, QToolBar *toolBar, QWidget *band, QWidget *fields)
{
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(band);
    auto *scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll->setWidgetResizable(true);
    scroll->setWidget(fields);
    layout->addWidget(scroll, 1);
}

// The band above the fields: the bill date, today at opening.
QDateEdit *addDateBand(QWidget *band, const QString &caption)
{
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(10, 6, 10, 6);
    auto *date = new QDateEdit(EntryWindow::today(), band);
    date->setObjectName(QStringLiteral("Datecheck"));
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setCalendarPopup(true);
    auto *label = new QLabel(caption, band);
    label->setBuddy(date);
    row->addWidget(label);
    row->addWidget(date);
    row->addStretch(1);
    return date;
}

// A captioned edit in a box of fields.
QLineEdit *addField(QFormLayout *form, const QString &caption, const char *name)
{
    auto *edit = new QLineEdit(form->parentWidget());
    edit->setObjectName(QLatin1String(name));
    edit->setMinimumWidth(260);
    auto *label = new QLabel(caption, form->parentWidget());
    label->setBuddy(edit);
    form->addRow(label, edit);
    return edit;
}

QFormLayout *fieldBox(QGroupBox *box)
{
    auto *form = new QFormLayout(box);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setVerticalSpacing(8);
    return form;
}

// The logged-in company's row (the data module's CompanyTable stands on it): the fields asked
// for, empty when the company is not in the table.
QHash<QString, QString> companyFields(const QStringList &fields)
{
    QHash<QString, QString> values;
    QStringList quoted;
    for (const QString &f : fields)
        quoted << quoteName(f);
    const QList<QVariantList> rows = DataM->ConnData->select(
        QStringLiteral("select ") + quoted.join(u',') + QStringLiteral(" from Company where TaxNo = :t order by rowid"),
        {{QStringLiteral(":t"), CurrentTaxNo}});
    for (int i = 0; i < fields.size(); ++i)
        values.insert(fields[i], rows.isEmpty() ? QString() : rows.first().value(i).toString());
    return values;
}

// The sender written back to the company row, inside the save's transaction, so that the next
// waybill starts from it. CompanyTable is brought up to date by the caller once nothing more
// can fail.
void writeCompanyFields(const QList<QPair<QString, QString>> &values)
{
    QStringList sets;
    QVariantMap params{{QStringLiteral(":t"), CurrentTaxNo}};
    for (int i = 0; i < values.size(); ++i) {
        const QString mark = QStringLiteral(":v%1").arg(i);
        sets << quoteName(values[i].first) + QStringLiteral(" = ") + mark;
        params.insert(mark, values[i].second);
    }
    DataM->ConnData->execute(QStringLiteral("update Company set ") + sets.join(u',') + QStringLiteral(" where TaxNo = :t"),
                             params);
}

void refreshCompanyTable()
{
    DataSet *company = DataM->CompanyTable;
    if (company->isActive() && company->state() == DataSet::Browse)
        company->refresh();
}

// The most digits a whole-yuan edit takes: far beyond any insured value, well inside what the
// Currency columns hold.
constexpr int WholeYuanDigits = 12;

// A money edit in whole yuan: digits only, typed or pasted; a point or a sign never gets in.
void makeWholeYuanEdit(QLineEdit *edit)
{
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(WholeYuanDigits)), edit));
}

Money wholeYuan(const QString &text)
{
    return Money::parse(text.trimmed()).value_or(Money());
}

// A required field is empty when nothing but blanks is in it: the row stores the trimmed text.
bool isBlank(const QLineEdit *edit)
{
    return edit->text().trimmed().isEmpty();
}

// The sender's unit goes onto the template's name view, which must be there and large enough.
void applySenderNameView(ReportEngine &report, const QString &senderUnit)
{
    applyNameView(report, QStringLiteral("jjrdwMemo"), senderUnit, SCnEMSMsgJjrdwMemoNotExist, SCnEMSYMsgJjrdwMemoSmall);
}

// ---------------------------------------------------------------------------------------------

const QString Table = QStringLiteral("EMS_YZGN");
// The bill's name in the shared messages.
const QString BillName = QStringLiteral("EMS");

} // namespace

// ---------------------------------------------------------------------------------------------
// Report variables

void YZEMSReportVariables(ReportEngine &report, const YZEMSPrintRecord &r)
{
    report.setValue(QStringLiteral("date"), ReportValue::dateTime(r.date));
    report.setText(QStringLiteral("jjrdw"), r.senderUnit);
    applySenderNameView(report, r.senderUnit);
    report.setText(QStringLiteral("jjrdz"), r.senderAddress);
    report.setText(QStringLiteral("jjrxm"), r.sender);
    report.setText(QStringLiteral("jjrdh"), r.senderPhone);
    report.setText(QStringLiteral("jjryb"), r.senderPostcode);
    report.setText(QStringLiteral("sjrdw"), r.recipientUnit);
    report.setText(QStringLiteral("sjrdz"), r.recipientAddress);
    report.setText(QStringLiteral("sjrxm"), r.recipient);
    report.setText(QStringLiteral("sjrdh"), r.recipientPhone);
    report.setText(QStringLiteral("sjryb"), r.recipientPostcode);
    report.setText(QStringLiteral("sjrshixian"), r.recipientCity);
    report.setValue(QStringLiteral("yjlb"), ReportValue::integer(r.goodsType));
    report.setText(QStringLiteral("njpm"), r.goodsName);
    report.setText(QStringLiteral("sl"), r.quantity);
    report.setValue(QStringLiteral("bj"), ReportValue::boolean(r.insured));
    report.setText(QStringLiteral("bjje"), r.insuredValue);
}

// ---------------------------------------------------------------------------------------------
// The window

TYZEMSInputFrm::TYZEMSInputFrm(QWidget *parent) : EntryWindow(BillName, parent)
{
    setObjectName(QStringLiteral("YZEMSInputFrm"));
    setEntryCaption(QStringLiteral("国内EMS填开"));

    auto *band = new QWidget(this);
    band->setObjectName(QStringLiteral("Panel1"));
    Datecheck = addDateBand(band, QStringLiteral("填开日期(&D)："));
    auto *fields = new QWidget;
    buildForm(fields);
    layOutWaybillFrame(this, toolBar, band, fields);
    setEntryOrder();

    m_recipient = new Counterparty(CounterpartyWindow::DomesticWaybill, sjrdwEdit, this);
    m_recipient->bindField(QStringLiteral("Address"), sjrdzEdit);
    m_recipient->bindField(QStringLiteral("Linkman"), sjrxmEdit);
    m_recipient->bindField(QStringLiteral("PhoneNumber"), sjrdhEdit);
    m_recipient->bindField(QStringLiteral("Postcode"), sjrybEdit);
    m_recipient->bindField(QStringLiteral("City"), sjrSXEdit);
    m_recipient->setNotFoundFocus(sjrdzEdit);

    connectAction(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });

    // The sender: the logged-in company and user.
    const QHash<QString, QString> company =
        companyFields({QStringLiteral("Address"), QStringLiteral("PhoneNumber"), QStringLiteral("Postcode")});
    jjrdwEdit->setText(CurrentCompanyName);
    jjrdzEdit->setText(company.value(QStringLiteral("Address")));
    jjrxmEdit->setText(CurrentUser);
    jjrdhEdit->setText(company.value(QStringLiteral("PhoneNumber")));
    jjrybEdit->setText(company.value(QStringLiteral("Postcode")));
    TBAddClick();
}

TYZEMSInputFrm::~TYZEMSInputFrm()
{
    detachHandlers();
}

void TYZEMSInputFrm::buildForm(QWidget *fields)
{
    fields->setObjectName(QStringLiteral("Fields"));
    auto *grid = new QGridLayout(fields);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);

    auto *senderBox = new QGroupBox(QStringLiteral("寄件人"), fields);
    QFormLayout *sender = fieldBox(senderBox);
    jjrdwEdit = addField(sender, QStringLiteral("寄件人单位："), "jjrdwEdit");
    jjrdwEdit->setEnabled(false); // the logged-in company
    jjrdzEdit = addField(sender, QStringLiteral("寄件人地址："), "jjrdzEdit");
    jjrxmEdit = addField(sender, QStringLiteral("寄件人姓名："), "jjrxmEdit");
    jjrdhEdit = addField(sender, QStringLiteral("寄件人电话："), "jjrdhEdit");
    jjrybEdit = addField(sender, QStringLiteral("寄件人邮编："), "jjrybEdit");
    // The insurance line follows the sender's fields.
    CheckBox1 = new QCheckBox(QStringLiteral("保价 保费金额"), senderBox);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    bfjeEdit = new QLineEdit(senderBox);
    bfjeEdit->setObjectName(QStringLiteral("bfjeEdit"));
    bfjeEdit->setEnabled(false);
    makeWholeYuanEdit(bfjeEdit);
    sender->addRow(CheckBox1, bfjeEdit);

    auto *recipientBox = new QGroupBox(QStringLiteral("收件人"), fields);
    QFormLayout *recipient = fieldBox(recipientBox);
    sjrdwEdit = addField(recipient, QStringLiteral("收件人单位(&U)："), "sjrdwEdit");
    sjrdzEdit = addField(recipient, QStringLiteral("收件人地址："), "sjrdzEdit");
    sjrxmEdit = addField(recipient, QStringLiteral("收件人姓名："), "sjrxmEdit");
    sjrdhEdit = addField(recipient, QStringLiteral("收件人电话："), "sjrdhEdit");
    sjrybEdit = addField(recipient, QStringLiteral("收件人邮编："), "sjrybEdit");
    sjrSXEdit = addField(recipient, QStringLiteral("收件人城市："), "sjrSXEdit");

    auto *goodsBox = new QGroupBox(fields);
    auto *goods = new QGridLayout(goodsBox);
    goods->setHorizontalSpacing(10);
    LB_RG = new RadioGroup(QStringLiteral("类别"),
                           {QStringLiteral("信函"), QStringLiteral("文件资料"), QStringLiteral("物品")}, goodsBox);
    LB_RG->setObjectName(QStringLiteral("LB_RG"));
    pmEdit = new QLineEdit(goodsBox);
    pmEdit->setObjectName(QStringLiteral("pmEdit"));
    slEdit = new QLineEdit(goodsBox);
    slEdit->setObjectName(QStringLiteral("slEdit"));
    slEdit->setMaximumWidth(120);
    goods->addWidget(LB_RG, 0, 0, 2, 1);
    goods->addWidget(EntryWindow::barLabel(QStringLiteral("内件品名："), pmEdit), 0, 1);
    goods->addWidget(pmEdit, 0, 2);
    goods->addWidget(EntryWindow::barLabel(QStringLiteral("数量："), slEdit), 0, 3);
    goods->addWidget(slEdit, 0, 4);
    goods->setColumnStretch(2, 1);

    grid->addWidget(senderBox, 0, 0, Qt::AlignTop);
    grid->addWidget(recipientBox, 0, 1, Qt::AlignTop);
    grid->addWidget(goodsBox, 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);

    fields->setFocusProxy(sjrdwEdit);
}

void TYZEMSInputFrm::setEntryOrder()
{
    // The recipient comes first: the sender is the company's and rarely changes.
    QWidget::setTabOrder(sjrdwEdit, sjrdzEdit);
    QWidget::setTabOrder(sjrdzEdit, sjrxmEdit);
    QWidget::setTabOrder(sjrxmEdit, sjrdhEdit);
    QWidget::setTabOrder(sjrdhEdit, sjrybEdit);
    QWidget::setTabOrder(sjrybEdit, sjrSXEdit);
    QWidget *previous = sjrSXEdit;
    for (QAbstractButton *b : LB_RG->buttons()->buttons()) {
        QWidget::setTabOrder(previous, b);
        previous = b;
    }
    for (QWidget *next : std::initializer_list<QWidget *>{pmEdit, slEdit, CheckBox1, bfjeEdit, jjrdzEdit, jjrxmEdit,
                                                          jjrdhEdit, jjrybEdit, Datecheck}) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
}

QDate TYZEMSInputFrm::billDate() const
{
    return Datecheck->date();
}

void TYZEMSInputFrm::setBillDate(QDate date)
{
    Datecheck->setDate(date);
}

void TYZEMSInputFrm::CheckBox1Click()
{
    bfjeEdit->setEnabled(CheckBox1->isChecked());
    bfjeEdit->clear();
    if (CheckBox1->isChecked())
        bfjeEdit->setFocus();
}

// --- Skeleton --------------------------------------------------------------------------------

void TYZEMSInputFrm::clearEntry()
{
    // The sender, the date, the goods and the insurance line stay for the next waybill.
    m_recipient->clear();
    for (QLineEdit *e : {sjrdwEdit, sjrdzEdit, sjrxmEdit, sjrdhEdit, sjrybEdit, sjrSXEdit})
        e->clear();
    sjrdwEdit->setFocus();
}

void TYZEMSInputFrm::checkRules()
{
    // A sender field is empty only when the user emptied it or the company row lacks it; the
    // focus goes to the first such field the user can fill in.
    const QList<QLineEdit *> senderFields{jjrdwEdit, jjrdzEdit, jjrxmEdit, jjrdhEdit, jjrybEdit};
    for (QLineEdit *e : senderFields) {
        if (!isBlank(e))
            continue;
        QLineEdit *focus = jjrdzEdit;
        for (QLineEdit *f : senderFields)
            if (f->isEnabled() && isBlank(f)) {
                focus = f;
                break;
            }
        failCheck(SCnEMSMsgJjrCheck, focus);
    }
    for (QLineEdit *e : {sjrdwEdit, sjrdzEdit, sjrxmEdit, sjrdhEdit, sjrybEdit, sjrSXEdit})
        if (isBlank(e))
            failCheck(SCnEMSMsgSjrCheck, sjrdzEdit);
    if (CheckBox1->isChecked() && isBlank(bfjeEdit))
        failCheck(SCnEMSMsgbfjeCheck, bfjeEdit);
    if (goodsType() == Goods && (isBlank(pmEdit) || isBlank(slEdit)))
        failCheck(SCnEMSMsgpmslCheck, pmEdit);
}

QList<EntryWindow::ColumnText> TYZEMSInputFrm::columnTexts() const
{
    const QString company = QStringLiteral("Company");
    return {
        {Table, QStringLiteral("SenderUnit"), jjrdwEdit->text().trimmed(), QStringLiteral("寄件人单位"), jjrdzEdit},
        {Table, QStringLiteral("SenderAddress"), jjrdzEdit->text().trimmed(), QStringLiteral("寄件人地址"), jjrdzEdit},
        {Table, QStringLiteral("Sender"), jjrxmEdit->text().trimmed(), QStringLiteral("寄件人姓名"), jjrxmEdit},
        {Table, QStringLiteral("SenderPhone"), jjrdhEdit->text().trimmed(), QStringLiteral("寄件人电话"), jjrdhEdit},
        {Table, QStringLiteral("SenderPostcode"), jjrybEdit->text().trimmed(), QStringLiteral("寄件人邮编"), jjrybEdit},
        {Table, QStringLiteral("RecipientsUnit"), sjrdwEdit->text().trimmed(), QStringLiteral("收件人单位"), sjrdwEdit},
        {Table, QStringLiteral("RecipientsAddress"), sjrdzEdit->text().trimmed(), QStringLiteral("收件人地址"), sjrdzEdit},
        {Table, QStringLiteral("Recipients"), sjrxmEdit->text().trimmed(), QStringLiteral("收件人姓名"), sjrxmEdit},
        {Table, QStringLiteral("RecipientsPhone"), sjrdhEdit->text().trimmed(), QStringLiteral("收件人电话"), sjrdhEdit},
        {Table, QStringLiteral("RecipientsPostcode"), sjrybEdit->text().trimmed(), QStringLiteral("收件人邮编"), sjrybEdit},
        {Table, QStringLiteral("RecipientsCity"), sjrSXEdit->text().trimmed(), QStringLiteral("收件人城市"), sjrSXEdit},
        {Table, QStringLiteral("GoodsName"), pmEdit->text().trimmed(), QStringLiteral("内件品名"), pmEdit},
        {Table, QStringLiteral("amount"), slEdit->text().trimmed(), QStringLiteral("数量"), slEdit},
        // The company row takes the sender as typed.
        {company, QStringLiteral("Address"), jjrdzEdit->text(), QStringLiteral("寄件人地址"), jjrdzEdit},
        {company, QStringLiteral("PhoneNumber"), jjrdhEdit->text(), QStringLiteral("寄件人电话"), jjrdhEdit},
        {company, QStringLiteral("Postcode"), jjrybEdit->text(), QStringLiteral("寄件人邮编"), jjrybEdit},
    };
}

void TYZEMSInputFrm::prepareSave()
{
    m_plan = m_recipient->prepareWriteBack();
}

QString TYZEMSInputFrm::insertStatement() const
{
    return QStringLiteral(
        "insert into EMS_YZGN(TaxNo,MakeDate,SenderUnit,SenderAddress,Sender,SenderPhone,SenderPostcode,RecipientsUnit,"
        "RecipientsAddress,Recipients,RecipientsPhone,RecipientsPostcode,RecipientsCity,GoodsType,GoodsName,amount,"
        "SafePrice,SafePriceMoney,TemplateCode)\n"
        "values(:a,:b,:c,:d,:e,:f,:g,:h,:i,:j,:k,:l,:m,:n,:o,:p,:q,:r,:s)");
}

QVariantMap TYZEMSInputFrm::insertParameters() const
{
    const QString quantity = slEdit->text().trimmed();
    return {
        {QStringLiteral("a"), CurrentTaxNo},
        {QStringLiteral("b"), QDateTime(Datecheck->date(), QTime(0, 0))},
        {QStringLiteral("c"), jjrdwEdit->text().trimmed()},
        {QStringLiteral("d"), jjrdzEdit->text().trimmed()},
        {QStringLiteral("e"), jjrxmEdit->text().trimmed()},
        {QStringLiteral("f"), jjrdhEdit->text().trimmed()},
        {QStringLiteral("g"), jjrybEdit->text().trimmed()},
        {QStringLiteral("h"), sjrdwEdit->text().trimmed()},
        {QStringLiteral("i"), sjrdzEdit->text().trimmed()},
        {QStringLiteral("j"), sjrxmEdit->text().trimmed()},
        {QStringLiteral("k"), sjrdhEdit->text().trimmed()},
        {QStringLiteral("l"), sjrybEdit->text().trimmed()},
        {QStringLiteral("m"), sjrSXEdit->text().trimmed()},
        {QStringLiteral("n"), goodsType()},
        {QStringLiteral("o"), pmEdit->text().trimmed()},
        {QStringLiteral("p"), quantity.isEmpty() ? QStringLiteral("0") : quantity},
        {QStringLiteral("q"), CheckBox1->isChecked()},
        {QStringLiteral("r"), QVariant::fromValue(wholeYuan(bfjeEdit->text()))},
        {QStringLiteral("s"), templateCode()},
    };
}

void TYZEMSInputFrm::SaveInfo()
{
    // The company's address, telephone and postcode as typed; unit and name are not written.
    writeCompanyFields({{QStringLiteral("Address"), jjrdzEdit->text()},
                        {QStringLiteral("PhoneNumber"), jjrdhEdit->text()},
                        {QStringLiteral("Postcode"), jjrybEdit->text()}});
    m_recipient->applyWriteBack(m_plan);
    refreshCompanyTable();
}

YZEMSPrintRecord TYZEMSInputFrm::printRecord() const
{
    YZEMSPrintRecord r;
    r.date = QDateTime(Datecheck->date(), QTime(0, 0));
    r.senderUnit = jjrdwEdit->text();
    r.senderAddress = jjrdzEdit->text();
    r.sender = jjrxmEdit->text();
    r.senderPhone = jjrdhEdit->text();
    r.senderPostcode = jjrybEdit->text();
    r.recipientUnit = sjrdwEdit->text();
    r.recipientAddress = sjrdzEdit->text();
    r.recipient = sjrxmEdit->text();
    r.recipientPhone = sjrdhEdit->text();
    r.recipientPostcode = sjrybEdit->text();
    r.recipientCity = sjrSXEdit->text();
    r.goodsType = goodsType();
    r.goodsName = pmEdit->text();
    r.quantity = slEdit->text();
    r.insured = CheckBox1->isChecked();
    r.insuredValue = bfjeEdit->text().isEmpty() ? QStringLiteral("0") : bfjeEdit->text();
    return r;
}

void TYZEMSInputFrm::setReportVariables(ReportEngine &report, bool)
{
    YZEMSReportVariables(report, printRecord());
}
