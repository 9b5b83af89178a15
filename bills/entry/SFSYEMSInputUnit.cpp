#include "bills/entry/SFSYEMSInputUnit.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/MessageTable.h"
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
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace sfsy {

// ---------------------------------------------------------------------------------------------
// What the waybill windows share

void applyWaybillHead(ReportEngine &report, const QDateTime &date, const QString &senderUnit)
{
    report.setValue(QStringLiteral("date"), ReportValue::dateTime(date));
    report.setText(QStringLiteral("jjrdw"), senderUnit);
    applyNameView(report, QStringLiteral("jjrdwMemo"), senderUnit, SCnEMSMsgJjrdwMemoNotExist,
                  SCnEMSYMsgJjrdwMemoSmall);
}

bool isBlank(const QLineEdit *edit)
{
    return edit->text().trimmed().isEmpty();
}

namespace {

// The company row of the logged-in company; null when the database no longer holds it.
DataSet *loggedInCompany()
{
    DataSet *company = DataM->CompanyTable;
    if (!company->isActive())
        company->open();
    if (company->isEmpty())
        return nullptr;
    if (company->value(QStringLiteral("TaxNo")).toString() == CurrentTaxNo)
        return company;
    return company->locate(QStringLiteral("TaxNo"), {CurrentTaxNo}) ? company : nullptr;
}

} // namespace

WaybillEntryWindow::WaybillEntryWindow(CounterpartyWindow kind, QWidget *parent)
    : EntryWindow(WaybillBillName, parent)
{
    Datecheck = new QDateEdit(today(), this);
    Datecheck->setObjectName(QStringLiteral("Datecheck"));
    Datecheck->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    Datecheck->setCalendarPopup(true);
    jjrdwEdit = newEdit(this, "jjrdwEdit");
    jjrdwEdit->setEnabled(false);
    jjrxmEdit = newEdit(this, "jjrxmEdit");
    jjrdhEdit = newEdit(this, "jjrdhEdit");
    sjrdwEdit = newEdit(this, "sjrdwEdit");
    sjrxmEdit = newEdit(this, "sjrxmEdit");
    sjrdhEdit = newEdit(this, "sjrdhEdit");
    m_recipient = new Counterparty(kind, sjrdwEdit, this);
    bindRecipientField(QStringLiteral("Linkman"), sjrxmEdit);
    bindRecipientField(QStringLiteral("PhoneNumber"), sjrdhEdit);
    bindSenderField(QStringLiteral("PhoneNumber"), jjrdhEdit, QStringLiteral("寄件人电话"));
}

WaybillEntryWindow::~WaybillEntryWindow() = default;

QLineEdit *WaybillEntryWindow::newEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

void WaybillEntryWindow::layOutWaybill(QWidget *fields)
{
    auto *band = new QWidget(this);
    band->setObjectName(QStringLiteral("TopBand"));
    auto *bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(8, 4, 8, 4);
    bandLayout->addWidget(barLabel(QStringLiteral("填开日期(&D)："), Datecheck));
    bandLayout->addWidget(Datecheck);
    bandLayout->addStretch(1);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    scroll->setWidgetResizable(true);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll->setWidget(fields);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(band);
    layout->addWidget(scroll, 1);
}

void WaybillEntryWindow::bindSenderField(const QString &companyField, QLineEdit *edit, const QString &caption)
{
    m_senderFields.append({companyField, edit, caption});
}

void WaybillEntryWindow::bindRecipientField(const QString &customerField, QLineEdit *edit)
{
    m_recipient->bindField(customerField, edit);
}

void WaybillEntryWindow::fillSender()
{
    jjrdwEdit->setText(CurrentCompanyName);
    jjrxmEdit->setText(CurrentUser);
    DataSet *company = loggedInCompany();
    for (const SenderField &f : std::as_const(m_senderFields))
        f.edit->setText(company ? company->value(f.companyField).toString() : QString());
}

QList<EntryWindow::ColumnText> WaybillEntryWindow::companyColumnTexts() const
{
    QList<ColumnText> texts;
    for (const SenderField &f : m_senderFields)
        texts.append({QStringLiteral("Company"), f.companyField, f.edit->text(), f.caption, f.edit});
    return texts;
}

QDate WaybillEntryWindow::billDate() const
{
    return Datecheck->date();
}

void WaybillEntryWindow::setBillDate(QDate date)
{
    Datecheck->setDate(date);
}

void WaybillEntryWindow::prepareSave()
{
    m_plan = m_recipient->prepareWriteBack();
}

void WaybillEntryWindow::SaveInfo()
{
    // Both in the save's transaction. The customer comes first so that the company row's data
    // set, which keeps what it posts, is touched only when nothing after it can fail.
    m_recipient->applyWriteBack(m_plan);
    writeSenderBack();
}

void WaybillEntryWindow::writeSenderBack()
{
    DataSet *company = loggedInCompany();
    if (!company)
        throw DbError(QStringLiteral("The company '%1' is no longer in the database.").arg(CurrentTaxNo));
    company->edit();
    try {
        for (const SenderField &f : std::as_const(m_senderFields))
            company->setValue(f.companyField, f.edit->text()); // as typed
        company->post();
    } catch (...) {
        company->cancel();
        throw;
    }
}

} // namespace sfsy

// ---------------------------------------------------------------------------------------------
// The courier waybill's report variables

void SFSYEMSReportVariables(ReportEngine &report, const CourierPrintRecord &r)
{
    sfsy::applyWaybillHead(report, r.date, r.senderUnit);
    report.setText(QStringLiteral("jjrxm"), r.senderName);
    report.setText(QStringLiteral("jjrdh"), r.senderPhone);
    report.setText(QStringLiteral("jjrdzs"), r.senderProvince);
    report.setText(QStringLiteral("jjrdzshi"), r.senderCity);
    report.setText(QStringLiteral("jjrdzq"), r.senderBorough);
    report.setText(QStringLiteral("jjrdzz"), r.senderTown);
    report.setText(QStringLiteral("jjrdzo"), r.senderOther);
    report.setText(QStringLiteral("sjrdw"), r.recipientUnit);
    report.setText(QStringLiteral("sjrxm"), r.recipientName);
    report.setText(QStringLiteral("sjrdh"), r.recipientPhone);
    report.setText(QStringLiteral("sjrdzs"), r.recipientProvince);
    report.setText(QStringLiteral("sjrdzshi"), r.recipientCity);
    report.setText(QStringLiteral("sjrdzq"), r.recipientBorough);
    report.setText(QStringLiteral("sjrdzz"), r.recipientTown);
    report.setText(QStringLiteral("sjrdzo"), r.recipientOther);
    report.setValue(QStringLiteral("fkfs"), ReportValue::integer(r.paymentWay));
    report.setText(QStringLiteral("dsfdz"), r.thirdPartyAddress);
    report.setValue(QStringLiteral("dxfw"), ReportValue::boolean(r.noteService));
    report.setText(QStringLiteral("sjhm"), r.mobileNumber);
}

// ---------------------------------------------------------------------------------------------
// The window

TSFSYEMSInputFrm::TSFSYEMSInputFrm(QWidget *parent) : WaybillEntryWindow(CounterpartyWindow::CourierWaybill, parent)
{
    setObjectName(QStringLiteral("SFSYEMSInputFrm"));
    setEntryCaption(QStringLiteral("顺风速运填开"));

    jjrdzsEdit = newEdit(this, "jjrdzsEdit");
    jjrdzshiEdit = newEdit(this, "jjrdzshiEdit");
    jjrdzqEdit = newEdit(this, "jjrdzqEdit");
    jjrdzzEdit = newEdit(this, "jjrdzzEdit");
    jjrdzoEdit = newEdit(this, "jjrdzoEdit");
    sjrdzsEdit = newEdit(this, "sjrdzsEdit");
    sjrdzshiEdit = newEdit(this, "sjrdzshiEdit");
    sjrdzqEdit = newEdit(this, "sjrdzqEdit");
    sjrdzzEdit = newEdit(this, "sjrdzzEdit");
    sjrdzoEdit = newEdit(this, "sjrdzoEdit");
    dsfdzEdit = newEdit(this, "dsfdzEdit");
    sjhmEdit = newEdit(this, "sjhmEdit");
    sjhmEdit->setMaxLength(MobileNumberLength);
    FKFS_RG = new RadioGroup(QStringLiteral("付款方式"),
                             {QStringLiteral("寄方付"), QStringLiteral("收方付"), QStringLiteral("第三方付")}, this);
    FKFS_RG->setObjectName(QStringLiteral("FKFS_RG"));
    dxfw_CB = new QCheckBox(QStringLiteral("短信服务"), this);
    dxfw_CB->setObjectName(QStringLiteral("dxfw_CB"));

    // The sender's free line belongs to the company's Other1 (Other is the same-city window's).
    bindSenderField(QStringLiteral("Province"), jjrdzsEdit, QStringLiteral("寄件人地址省"));
    bindSenderField(QStringLiteral("City"), jjrdzshiEdit, QStringLiteral("寄件人地址市"));
    bindSenderField(QStringLiteral("Borough"), jjrdzqEdit, QStringLiteral("寄件人地址区"));
    bindSenderField(QStringLiteral("Town"), jjrdzzEdit, QStringLiteral("寄件人地址镇"));
    bindSenderField(QStringLiteral("Other1"), jjrdzoEdit, QStringLiteral("寄件人地址其它"));
    bindRecipientField(QStringLiteral("Province"), sjrdzsEdit);
    bindRecipientField(QStringLiteral("City"), sjrdzshiEdit);
    bindRecipientField(QStringLiteral("Borough"), sjrdzqEdit);
    bindRecipientField(QStringLiteral("Town"), sjrdzzEdit);
    bindRecipientField(QStringLiteral("Other1"), sjrdzoEdit);
    recipient()->setNotFoundFocus(sjrdzqEdit);

    layOutWaybill(buildFields());
    orderTabs();

    connectAction(FKFS_RG, &RadioGroup::clicked, this, [this] { FKFS_RGClick(); });
    connectAction(dxfw_CB, &QCheckBox::clicked, this, [this] { dxfw_CBClick(); });

    // Opening.
    fillSender();
    FKFS_RG->setItemIndex(SenderPays);
    dsfdzEdit->clear();
    dsfdzEdit->setEnabled(false);
    TBAddClick();
    sjrdwEdit->setFocus();
}

TSFSYEMSInputFrm::~TSFSYEMSInputFrm()
{
    detachHandlers();
}

QGroupBox *TSFSYEMSInputFrm::addressBox(const QString &title, QLineEdit *province, QLineEdit *city,
                                        QLineEdit *borough, QLineEdit *town, QLineEdit *other)
{
    auto *box = new QGroupBox(title);
    auto *grid = new QGridLayout(box);
    grid->setHorizontalSpacing(6);
    auto after = [box](const QString &text, QLineEdit *buddy) {
        auto *label = new QLabel(text, box);
        label->setBuddy(buddy);
        return label;
    };
    grid->addWidget(province, 0, 0);
    grid->addWidget(after(QStringLiteral("省"), province), 0, 1);
    grid->addWidget(city, 0, 2);
    grid->addWidget(after(QStringLiteral("市"), city), 0, 3);
    grid->addWidget(borough, 1, 0);
    grid->addWidget(after(QStringLiteral("区"), borough), 1, 1);
    grid->addWidget(town, 1, 2);
    grid->addWidget(after(QStringLiteral("(镇)"), town), 1, 3);
    grid->addWidget(other, 2, 0, 1, 4);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    return box;
}

QWidget *TSFSYEMSInputFrm::buildFields()
{
    auto *fields = new QWidget;
    fields->setObjectName(QStringLiteral("Fields"));
    fields->setMaximumWidth(980);

    auto column = [](QLineEdit *name, QLineEdit *phone, QLineEdit *unit, const QString &who, QGroupBox *address) {
        auto *box = new QWidget;
        auto *form = new QFormLayout(box);
        form->setContentsMargins(0, 0, 0, 0);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        auto row = [form](const QString &caption, QLineEdit *edit) {
            auto *label = new QLabel(caption);
            label->setBuddy(edit);
            form->addRow(label, edit);
        };
        row(who + QStringLiteral("姓名"), name);
        row(who + QStringLiteral("电话"), phone);
        row(who + QStringLiteral("单位"), unit);
        form->addRow(address);
        return box;
    };
    QWidget *sender = column(jjrxmEdit, jjrdhEdit, jjrdwEdit, QStringLiteral("寄件人"),
                             addressBox(QStringLiteral("寄件人地址"), jjrdzsEdit, jjrdzshiEdit, jjrdzqEdit,
                                        jjrdzzEdit, jjrdzoEdit));
    QWidget *recipientColumn = column(sjrxmEdit, sjrdhEdit, sjrdwEdit, QStringLiteral("收件人"),
                                      addressBox(QStringLiteral("收件人地址"), sjrdzsEdit, sjrdzshiEdit,
                                                 sjrdzqEdit, sjrdzzEdit, sjrdzoEdit));

    auto *payment = new QWidget;
    auto *paymentRow = new QHBoxLayout(payment);
    paymentRow->setContentsMargins(0, 0, 0, 0);
    paymentRow->addWidget(FKFS_RG);
    auto *thirdLabel = new QLabel(QStringLiteral("第三方地址"));
    thirdLabel->setBuddy(dsfdzEdit);
    paymentRow->addWidget(thirdLabel);
    paymentRow->addWidget(dsfdzEdit, 1);

    auto *note = new QWidget;
    auto *noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(0, 0, 0, 0);
    noteRow->addWidget(dxfw_CB);
    auto *mobileLabel = new QLabel(QStringLiteral("手机号码"));
    mobileLabel->setBuddy(sjhmEdit);
    noteRow->addWidget(mobileLabel);
    // Room for the eleven digits of a mobile number, no more.
    sjhmEdit->setMaximumWidth(sjhmEdit->fontMetrics().horizontalAdvance(QString(MobileNumberLength + 4, u'0')));
    noteRow->addWidget(sjhmEdit);
    noteRow->addStretch(1);

    auto *grid = new QGridLayout(fields);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(12);
    grid->addWidget(sender, 0, 0);
    grid->addWidget(recipientColumn, 0, 1);
    grid->addWidget(payment, 1, 0, 1, 2);
    grid->addWidget(note, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    return fields;
}

void TSFSYEMSInputFrm::orderTabs()
{
    // The recipient comes first: the sender seldom changes.
    const QList<QWidget *> order{sjrdwEdit, sjrxmEdit, sjrdhEdit, sjrdzsEdit, sjrdzshiEdit, sjrdzqEdit, sjrdzzEdit,
                                 sjrdzoEdit};
    QList<QWidget *> chain = order;
    for (QAbstractButton *b : FKFS_RG->buttons()->buttons())
        chain << b;
    chain << dsfdzEdit << dxfw_CB << sjhmEdit << jjrxmEdit << jjrdhEdit << jjrdzsEdit << jjrdzshiEdit << jjrdzqEdit
          << jjrdzzEdit << jjrdzoEdit << Datecheck;
    for (int i = 0; i + 1 < chain.size(); ++i)
        QWidget::setTabOrder(chain[i], chain[i + 1]);
}

// --- Handlers --------------------------------------------------------------------------------

void TSFSYEMSInputFrm::FKFS_RGClick()
{
    dsfdzEdit->setEnabled(FKFS_RG->itemIndex() == ThirdPartyPays);
    dsfdzEdit->clear();
}

void TSFSYEMSInputFrm::dxfw_CBClick()
{
    sjhmEdit->setEnabled(dxfw_CB->isChecked());
    sjhmEdit->clear();
}

// --- Skeleton --------------------------------------------------------------------------------

void TSFSYEMSInputFrm::clearEntry()
{
    recipient()->clear(); // empties the unit and forgets the customer taken
    for (QLineEdit *e : {sjrxmEdit, sjrdhEdit, sjrdzsEdit, sjrdzshiEdit, sjrdzqEdit, sjrdzzEdit, sjrdzoEdit})
        e->clear();
    dxfw_CB->setChecked(false);
    sjhmEdit->clear();
    sjhmEdit->setEnabled(false);
}

void TSFSYEMSInputFrm::checkRules()
{
    // The focus goes to the first empty sender field the user can fill in: the unit is the
    // company's name and cannot be changed here.
    QLineEdit *blankSender = nullptr;
    for (QLineEdit *e : {jjrdzqEdit, jjrxmEdit, jjrdhEdit}) {
        if (sfsy::isBlank(e)) {
            blankSender = e;
            break;
        }
    }
    if (sfsy::isBlank(jjrdwEdit) || blankSender)
        failCheck(SCnEMSMsgJjrCheck, blankSender ? blankSender : jjrxmEdit);
    for (QLineEdit *e : {sjrdwEdit, sjrdzqEdit, sjrxmEdit, sjrdhEdit})
        if (sfsy::isBlank(e))
            failCheck(SCnEMSMsgSjrCheck, sjrdzqEdit);
    if (FKFS_RG->itemIndex() == ThirdPartyPays && sfsy::isBlank(dsfdzEdit))
        failCheck(SCnEMSMsgdsfdzCheck, dsfdzEdit);
    if (dxfw_CB->isChecked() && sfsy::isBlank(sjhmEdit))
        failCheck(SCnEMSMsgsjhmCheck, sjhmEdit);
}

QList<EntryWindow::ColumnText> TSFSYEMSInputFrm::columnTexts() const
{
    const QString t = QStringLiteral("EMS_SFSY");
    auto row = [&t](const char *column, QLineEdit *edit, const char *caption) {
        return ColumnText{t, QLatin1String(column), edit->text().trimmed(), QString::fromUtf8(caption), edit};
    };
    QList<ColumnText> texts{
        row("SenderUnit", jjrdwEdit, "寄件人单位"),
        row("SenderProvince", jjrdzsEdit, "寄件人地址省"),
        row("SenderCity", jjrdzshiEdit, "寄件人地址市"),
        row("SenderBorough", jjrdzqEdit, "寄件人地址区"),
        row("SenderTown", jjrdzzEdit, "寄件人地址镇"),
        row("SenderOther", jjrdzoEdit, "寄件人地址其它"),
        row("Sender", jjrxmEdit, "寄件人姓名"),
        row("SenderPhone", jjrdhEdit, "寄件人电话"),
        row("RecipientsUnit", sjrdwEdit, "收件人单位"),
        row("RecipientsProvince", sjrdzsEdit, "收件人地址省"),
        row("RecipientsCity", sjrdzshiEdit, "收件人地址市"),
        row("RecipientsBorough", sjrdzqEdit, "收件人地址区"),
        row("RecipientsTown", sjrdzzEdit, "收件人地址镇"),
        row("RecipientsOther", sjrdzoEdit, "收件人地址其它"),
        row("Recipients", sjrxmEdit, "收件人姓名"),
        row("RecipientsPhone", sjrdhEdit, "收件人电话"),
        row("ThirdPartyAddress", dsfdzEdit, "第三方地址"),
        row("MobileNumber", sjhmEdit, "手机号码"),
    };
    texts << companyColumnTexts();
    return texts;
}

QString TSFSYEMSInputFrm::insertStatement() const
{
    return QStringLiteral(
        "insert into EMS_SFSY(TaxNo,MakeDate,SenderUnit,SenderProvince,SenderCity,SenderBorough,SenderTown,"
        "SenderOther,Sender,SenderPhone,SenderPostcode,RecipientsUnit,RecipientsProvince,RecipientsCity,"
        "RecipientsBorough,RecipientsTown,RecipientsOther,Recipients,RecipientsPhone,RecipientsPostcode,PaymentWay,"
        "ThirdPartyAddress,NoteService,MobileNumber,TemplateCode)\n"
        "values(:a,:b,:c,:d,:e,:f,:g,:h,:i,:j,:k,:l,:m,:n,:o,:p,:q,:r,:s,:t,:u,:v,:w,:x,:y)");
}

QVariantMap TSFSYEMSInputFrm::insertParameters() const
{
    auto trimmed = [](const QLineEdit *e) { return e->text().trimmed(); };
    return {
        {QStringLiteral("a"), CurrentTaxNo},
        {QStringLiteral("b"), QDateTime(Datecheck->date(), QTime(0, 0))},
        {QStringLiteral("c"), trimmed(jjrdwEdit)},
        {QStringLiteral("d"), trimmed(jjrdzsEdit)},
        {QStringLiteral("e"), trimmed(jjrdzshiEdit)},
        {QStringLiteral("f"), trimmed(jjrdzqEdit)},
        {QStringLiteral("g"), trimmed(jjrdzzEdit)},
        {QStringLiteral("h"), trimmed(jjrdzoEdit)},
        {QStringLiteral("i"), trimmed(jjrxmEdit)},
        {QStringLiteral("j"), trimmed(jjrdhEdit)},
        {QStringLiteral("k"), QString()},
        {QStringLiteral("l"), trimmed(sjrdwEdit)},
        {QStringLiteral("m"), trimmed(sjrdzsEdit)},
        {QStringLiteral("n"), trimmed(sjrdzshiEdit)},
        {QStringLiteral("o"), trimmed(sjrdzqEdit)},
        {QStringLiteral("p"), trimmed(sjrdzzEdit)},
        {QStringLiteral("q"), trimmed(sjrdzoEdit)},
        {QStringLiteral("r"), trimmed(sjrxmEdit)},
        {QStringLiteral("s"), trimmed(sjrdhEdit)},
        {QStringLiteral("t"), QString()},
        {QStringLiteral("u"), FKFS_RG->itemIndex()},
        {QStringLiteral("v"), trimmed(dsfdzEdit)},
        {QStringLiteral("w"), dxfw_CB->isChecked()},
        {QStringLiteral("x"), trimmed(sjhmEdit)},
        {QStringLiteral("y"), templateCode()},
    };
}

CourierPrintRecord TSFSYEMSInputFrm::printRecord() const
{
    CourierPrintRecord r;
    r.date = QDateTime(Datecheck->date(), QTime(0, 0));
    r.senderUnit = jjrdwEdit->text();
    r.senderName = jjrxmEdit->text();
    r.senderPhone = jjrdhEdit->text();
    r.senderProvince = jjrdzsEdit->text();
    r.senderCity = jjrdzshiEdit->text();
    r.senderBorough = jjrdzqEdit->text();
    r.senderTown = jjrdzzEdit->text();
    r.senderOther = jjrdzoEdit->text();
    r.recipientUnit = sjrdwEdit->text();
    r.recipientName = sjrxmEdit->text();
    r.recipientPhone = sjrdhEdit->text();
    r.recipientProvince = sjrdzsEdit->text();
    r.recipientCity = sjrdzshiEdit->text();
    r.recipientBorough = sjrdzqEdit->text();
    r.recipientTown = sjrdzzEdit->text();
    r.recipientOther = sjrdzoEdit->text();
    r.paymentWay = FKFS_RG->itemIndex();
    r.thirdPartyAddress = dsfdzEdit->text();
    r.noteService = dxfw_CB->isChecked();
    r.mobileNumber = sjhmEdit->text();
    return r;
}

void TSFSYEMSInputFrm::setReportVariables(ReportEngine &report, bool)
{
    SFSYEMSReportVariables(report, printRecord());
}
