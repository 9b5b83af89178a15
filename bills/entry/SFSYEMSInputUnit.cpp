/*
 * Builds the courier waybill entry on top of WaybillWindow. The constructor creates the address,
 * payment and text-message widgets and lets buildFields place them in the frame's forms and
 * belowColumns. It then binds the sender edits to company fields and the recipient edits to the
 * customer look-up, and calls openWaybill last, because openWaybill reads the sender fields bound
 * before it. The skeleton overrides work from the same widgets: clearEntry empties the recipient
 * side, checkRules rejects missing data, columnTexts and insertParameters feed the width check and
 * the EMS_SFSY insert, and printRecord gathers what SFSYEMSReportVariables sets on the report.
 */
#include "bills/entry/SFSYEMSInputUnit.h"
#include "data/Globals.h"
#include "data/MessageTable.h"
#include "data/UserAction.h"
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
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------------
// The courier waybill's report variables

void SFSYEMSReportVariables(ReportEngine &report, const CourierPrintRecord &r)
{
    // The head (date, jjrdw, jjrdwMemo) is shared with the other waybill prints. The variables
    // after it are this template's own, each named as in the printed-as lists of columnTexts.
    applyWaybillHead(report, r.date, r.senderUnit);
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
    // fkfs takes the payment index 0, 1 or 2 as an integer, and dxfw takes the option as a
    // boolean; neither is passed as text.
    report.setValue(QStringLiteral("fkfs"), ReportValue::integer(r.paymentWay));
    report.setText(QStringLiteral("dsfdz"), r.thirdPartyAddress);
    report.setValue(QStringLiteral("dxfw"), ReportValue::boolean(r.noteService));
    report.setText(QStringLiteral("sjhm"), r.mobileNumber);
}

// ---------------------------------------------------------------------------------------------
// The window

TSFSYEMSInputFrm::TSFSYEMSInputFrm(QWidget *parent) : WaybillWindow(CounterpartyWindow::CourierWaybill, parent)
{
    setObjectName(QStringLiteral("SFSYEMSInputFrm"));
    setEntryCaption(QStringLiteral("顺风速运填开"));

    jjrdzsEdit = newEdit("jjrdzsEdit");
    jjrdzshiEdit = newEdit("jjrdzshiEdit");
    jjrdzqEdit = newEdit("jjrdzqEdit");
    jjrdzzEdit = newEdit("jjrdzzEdit");
    jjrdzoEdit = newEdit("jjrdzoEdit");
    sjrdzsEdit = newEdit("sjrdzsEdit");
    sjrdzshiEdit = newEdit("sjrdzshiEdit");
    sjrdzqEdit = newEdit("sjrdzqEdit");
    sjrdzzEdit = newEdit("sjrdzzEdit");
    sjrdzoEdit = newEdit("sjrdzoEdit");
    dsfdzEdit = newEdit("dsfdzEdit");
    sjhmEdit = newEdit("sjhmEdit");
    // Typed or pasted text longer than 11 characters is cut at the limit.
    sjhmEdit->setMaxLength(MobileNumberLength);
    // The buttons are listed in PaymentWay order (0, 1, 2), the index that FKFS_RGClick,
    // checkRules and the stored PaymentWay column compare against.
    FKFS_RG = new RadioGroup(QStringLiteral("付款方式"),
                             {QStringLiteral("寄方付"), QStringLiteral("收方付"), QStringLiteral("第三方付")});
    FKFS_RG->setObjectName(QStringLiteral("FKFS_RG"));
    dxfw_CB = new QCheckBox(QStringLiteral("短信服务"));
    dxfw_CB->setObjectName(QStringLiteral("dxfw_CB"));
    // buildFields has to follow the creation of every edit above, because it places them; the
    // bindings below only need the edits to exist.
    buildFields();

    // The sender's free line belongs to the company's Other1 (Other is the same-city window's).
    bindSenderField(QStringLiteral("Province"), jjrdzsEdit, QStringLiteral("寄件人地址省"));
    bindSenderField(QStringLiteral("City"), jjrdzshiEdit, QStringLiteral("寄件人地址市"));
    bindSenderField(QStringLiteral("Borough"), jjrdzqEdit, QStringLiteral("寄件人地址区"));
    bindSenderField(QStringLiteral("Town"), jjrdzzEdit, QStringLiteral("寄件人地址镇"));
    bindSenderField(QStringLiteral("Other1"), jjrdzoEdit, QStringLiteral("寄件人地址其它"));
    // The recipient look-up is bound to the same five address fields as the sender block, Other1
    // included, beside the name and phone the frame bound.
    Counterparty *look = recipient();
    look->bindField(QStringLiteral("Province"), sjrdzsEdit);
    look->bindField(QStringLiteral("City"), sjrdzshiEdit);
    look->bindField(QStringLiteral("Borough"), sjrdzqEdit);
    look->bindField(QStringLiteral("Town"), sjrdzzEdit);
    look->bindField(QStringLiteral("Other1"), sjrdzoEdit);
    look->setNotFoundFocus(sjrdzqEdit);

    // The recipient comes first: the sender seldom changes.
    QList<QWidget *> order{sjrdwEdit, sjrxmEdit, sjrdhEdit, sjrdzsEdit, sjrdzshiEdit, sjrdzqEdit, sjrdzzEdit,
                           sjrdzoEdit};
    // Every payment button joins the chain, so Tab stops on each of them after the recipient
    // address.
    for (QAbstractButton *b : FKFS_RG->buttons()->buttons())
        order << b;
    // Datecheck closes the chain. jjrdwEdit is not in the list, since the frame disables it.
    order << dsfdzEdit << dxfw_CB << sjhmEdit << jjrxmEdit << jjrdhEdit << jjrdzsEdit << jjrdzshiEdit << jjrdzqEdit
          << jjrdzzEdit << jjrdzoEdit << Datecheck;
    chainTabOrder(order);

    connectAction(FKFS_RG, &RadioGroup::clicked, this, [this] { FKFS_RGClick(); });
    connectAction(dxfw_CB, &QCheckBox::clicked, this, [this] { dxfw_CBClick(); });

    // Opening: the payment by the sender, no third party.
    FKFS_RG->setItemIndex(SenderPays);
    dsfdzEdit->clear();
    dsfdzEdit->setEnabled(false);
    // Last, after every bindSenderField: openWaybill selects the company columns those calls
    // listed.
    openWaybill();
}

TSFSYEMSInputFrm::~TSFSYEMSInputFrm()
{
    detachHandlers();
}

// Lays out one party's address in a three-row grid. Province and city go on the first row and
// borough and town on the second, each edit followed by its caption; the free line spans all four
// columns on the third. Only the edit columns 0 and 2 stretch, so the captions keep their natural
// width. The box is created without a parent; the form row it is added to takes it.
QGroupBox *TSFSYEMSInputFrm::addressBox(const QString &title, QLineEdit *province, QLineEdit *city,
                                        QLineEdit *borough, QLineEdit *town, QLineEdit *other)
{
    auto *box = new QGroupBox(title);
    auto *grid = new QGridLayout(box);
    grid->setHorizontalSpacing(6);
    // Each caption is placed after its edit and made the edit's buddy, so its accelerator moves
    // the focus to that edit.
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

void TSFSYEMSInputFrm::buildFields()
{
    // The party rows go in first, so each form reads name, phone and unit, then the address box.
    addPartyRows();
    senderForm->addRow(addressBox(QStringLiteral("寄件人地址"), jjrdzsEdit, jjrdzshiEdit, jjrdzqEdit, jjrdzzEdit,
                                  jjrdzoEdit));
    recipientForm->addRow(addressBox(QStringLiteral("收件人地址"), sjrdzsEdit, sjrdzshiEdit, sjrdzqEdit, sjrdzzEdit,
                                     sjrdzoEdit));

    auto *paymentRow = new QHBoxLayout;
    paymentRow->addWidget(FKFS_RG);
    auto *thirdLabel = new QLabel(QStringLiteral("第三方地址"));
    thirdLabel->setBuddy(dsfdzEdit);
    paymentRow->addWidget(thirdLabel);
    paymentRow->addWidget(dsfdzEdit, 1);
    // The payment row and the note row span both columns, below the two forms.
    belowColumns->addLayout(paymentRow);

    auto *noteRow = new QHBoxLayout;
    noteRow->addWidget(dxfw_CB);
    auto *mobileLabel = new QLabel(QStringLiteral("手机号码"));
    mobileLabel->setBuddy(sjhmEdit);
    noteRow->addWidget(mobileLabel);
    // Room for the eleven digits of a mobile number, no more.
    sjhmEdit->setMaximumWidth(sjhmEdit->fontMetrics().horizontalAdvance(QString(MobileNumberLength + 4, u'0')));
    noteRow->addWidget(sjhmEdit);
    noteRow->addStretch(1);
    belowColumns->addLayout(noteRow);
}

// --- Handlers --------------------------------------------------------------------------------

void TSFSYEMSInputFrm::FKFS_RGClick()
{
    // Every click re-runs followOption, even on the button already chosen, so the third-party
    // address is emptied each time; it is enabled only for index 2.
    followOption(FKFS_RG->itemIndex() == ThirdPartyPays, dsfdzEdit);
}

void TSFSYEMSInputFrm::dxfw_CBClick()
{
    // Ticking or unticking the box empties the mobile number either way; the edit is enabled only
    // while the box is checked.
    followOption(dxfw_CB->isChecked(), sjhmEdit);
}

// --- Skeleton --------------------------------------------------------------------------------

void TSFSYEMSInputFrm::clearEntry()
{
    // The frame's part runs first, then this window's recipient address. The sender edits, the
    // payment way and the third-party address are left as they are, so they carry over to the next
    // waybill.
    WaybillWindow::clearEntry();
    for (QLineEdit *e : {sjrdzsEdit, sjrdzshiEdit, sjrdzqEdit, sjrdzzEdit, sjrdzoEdit})
        e->clear();
    dxfw_CB->setChecked(false);
    // setChecked does not emit clicked, so dxfw_CBClick does not run; the number is emptied and
    // disabled here by hand to match the unticked box.
    followOption(false, sjhmEdit);
}

void TSFSYEMSInputFrm::checkRules()
{
    // Only the borough is required of each address. A blank sender unit sends the focus to
    // jjrxmEdit, because jjrdwEdit is disabled; any blank recipient field sends it to sjrdzqEdit.
    checkSender({jjrdwEdit, jjrdzqEdit, jjrxmEdit, jjrdhEdit}, jjrxmEdit);
    checkRecipient({sjrdwEdit, sjrdzqEdit, sjrxmEdit, sjrdhEdit}, sjrdzqEdit);
    // The option edits are required only while their option is on: ThirdPartyPays (2) for the
    // address, a checked box for the mobile number.
    if (FKFS_RG->itemIndex() == ThirdPartyPays && isBlank(dsfdzEdit))
        failCheck(SCnEMSMsgdsfdzCheck, dsfdzEdit);
    if (dxfw_CB->isChecked() && isBlank(sjhmEdit))
        failCheck(SCnEMSMsgsjhmCheck, sjhmEdit);
}

QList<EntryWindow::ColumnText> TSFSYEMSInputFrm::columnTexts() const
{
    // Each row pairs an EMS_SFSY column with the trimmed text that insertParameters stores, a
    // caption for the message, the edit it comes from and the report variables it is printed as.
    // SenderUnit is printed both as jjrdw and through the jjrdwMemo view.
    const QString t = QStringLiteral("EMS_SFSY");
    auto row = [&t](const char *column, QLineEdit *edit, const char *caption, std::initializer_list<const char *> printedAs) {
        QStringList as;
        for (const char *name : printedAs)
            as << QLatin1String(name);
        return ColumnText{t, QLatin1String(column), edit->text().trimmed(), QString::fromUtf8(caption), edit, as};
    };
    QList<ColumnText> texts{
        row("SenderUnit", jjrdwEdit, "寄件人单位", {"jjrdw", "@jjrdwMemo"}),
        row("SenderProvince", jjrdzsEdit, "寄件人地址省", {"jjrdzs"}),
        row("SenderCity", jjrdzshiEdit, "寄件人地址市", {"jjrdzshi"}),
        row("SenderBorough", jjrdzqEdit, "寄件人地址区", {"jjrdzq"}),
        row("SenderTown", jjrdzzEdit, "寄件人地址镇", {"jjrdzz"}),
        row("SenderOther", jjrdzoEdit, "寄件人地址其它", {"jjrdzo"}),
        row("Sender", jjrxmEdit, "寄件人姓名", {"jjrxm"}),
        row("SenderPhone", jjrdhEdit, "寄件人电话", {"jjrdh"}),
        row("RecipientsUnit", sjrdwEdit, "收件人单位", {"sjrdw"}),
        row("RecipientsProvince", sjrdzsEdit, "收件人地址省", {"sjrdzs"}),
        row("RecipientsCity", sjrdzshiEdit, "收件人地址市", {"sjrdzshi"}),
        row("RecipientsBorough", sjrdzqEdit, "收件人地址区", {"sjrdzq"}),
        row("RecipientsTown", sjrdzzEdit, "收件人地址镇", {"sjrdzz"}),
        row("RecipientsOther", sjrdzoEdit, "收件人地址其它", {"sjrdzo"}),
        row("Recipients", sjrxmEdit, "收件人姓名", {"sjrxm"}),
        row("RecipientsPhone", sjrdhEdit, "收件人电话", {"sjrdh"}),
        row("ThirdPartyAddress", dsfdzEdit, "第三方地址", {"dsfdz"}),
        row("MobileNumber", sjhmEdit, "手机号码", {"sjhm"}),
    };
    // The company columns follow with untrimmed texts, matching what SaveInfo writes back to the
    // company row.
    texts << companyColumnTexts();
    return texts;
}

QString TSFSYEMSInputFrm::insertStatement() const
{
    // The 25 columns take the placeholders :a to :y in the same order, and insertParameters must
    // keep that pairing letter by letter.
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
    // Text columns get the trimmed texts, so an edit holding only blanks is stored empty. The two
    // postcode columns (k and t) always get empty strings, since this window has no postcode
    // edits.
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
    // Texts are taken as they stand, untrimmed, unlike the stored row; the date is the same
    // midnight value the insert uses.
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
    // isGrid is not used: the print always sets the same variables, from the record printRecord
    // builds.
    SFSYEMSReportVariables(report, printRecord());
}
