/*
 * Runs the domestic EMS waybill entry window and fills the waybill's report variables from a
 * YZEMSPrintRecord. The constructor builds the form, sets the tab order, binds recipient and
 * sender fields to their lookups and then opens the waybill. On save, checkRules guards the entry,
 * columnTexts describes each field's column and print names, and insertStatement and
 * insertParameters write one EMS_YZGN row. printRecord copies the same fields, as typed, into the
 * record that YZEMSReportVariables prints.
 */
#include "bills/entry/YZEMSInputUnit.h"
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
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Table name given to every ColumnText built in columnTexts; the insert statement spells the same
// table out.
const QString Table = QStringLiteral("EMS_YZGN");

} // namespace

// ---------------------------------------------------------------------------------------------
// Report variables

void YZEMSReportVariables(ReportEngine &report, const YZEMSPrintRecord &r)
{
    // The head goes first; every later setter works on the same engine whose template is already
    // loaded.
    applyWaybillHead(report, r.date, r.senderUnit);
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
    // goodsType is the radio group's index, so 0, 1 or 2, or -1 when no kind was chosen; it is
    // passed as an integer, not as text.
    report.setValue(QStringLiteral("yjlb"), ReportValue::integer(r.goodsType));
    report.setText(QStringLiteral("njpm"), r.goodsName);
    report.setText(QStringLiteral("sl"), r.quantity);
    // A boolean value rather than text, so the template gets the check state itself.
    report.setValue(QStringLiteral("bj"), ReportValue::boolean(r.insured));
    report.setText(QStringLiteral("bjje"), r.insuredValue);
}

// ---------------------------------------------------------------------------------------------
// The window

TYZEMSInputFrm::TYZEMSInputFrm(QWidget *parent) : WaybillWindow(CounterpartyWindow::DomesticWaybill, parent)
{
    // Rows are built before the tab order, because setEntryOrder lists widgets that buildForm
    // creates.
    setObjectName(QStringLiteral("YZEMSInputFrm"));
    setEntryCaption(QStringLiteral("国内EMS填开"));

    buildForm();
    setEntryOrder();

    // The recipient lookup fills address, postcode and city once a customer is picked; the unit,
    // name and phone edits come from the frame.
    Counterparty *look = recipient();
    look->bindField(QStringLiteral("Address"), sjrdzEdit);
    look->bindField(QStringLiteral("Postcode"), sjrybEdit);
    look->bindField(QStringLiteral("City"), sjrSXEdit);
    // When no customer matches, the cursor lands on the address edit so the new recipient can be
    // typed in.
    look->setNotFoundFocus(sjrdzEdit);

    // A click, not every state change, drives the insured value's edit.
    connectAction(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });

    // The captions given here are the ones shown when these sender fields are written back to the
    // company row.
    bindSenderField(QStringLiteral("Address"), jjrdzEdit, QStringLiteral("寄件人地址"));
    bindSenderField(QStringLiteral("Postcode"), jjrybEdit, QStringLiteral("寄件人邮编"));
    // Called last, once every edit exists and is bound.
    openWaybill();
}

TYZEMSInputFrm::~TYZEMSInputFrm()
{
    // Handlers are detached before the edits they touch are destroyed.
    detachHandlers();
}

void TYZEMSInputFrm::buildForm()
{
    // jjrdwEdit, jjrxmEdit and jjrdhEdit are created by the frame; only the address and postcode
    // edits are created here.
    addFormRow(senderForm, QStringLiteral("寄件人单位："), jjrdwEdit);
    jjrdzEdit = newEdit("jjrdzEdit");
    addFormRow(senderForm, QStringLiteral("寄件人地址："), jjrdzEdit);
    addFormRow(senderForm, QStringLiteral("寄件人姓名："), jjrxmEdit);
    addFormRow(senderForm, QStringLiteral("寄件人电话："), jjrdhEdit);
    jjrybEdit = newEdit("jjrybEdit");
    addFormRow(senderForm, QStringLiteral("寄件人邮编："), jjrybEdit);
    // The insurance line follows the sender's fields.
    CheckBox1 = new QCheckBox(QStringLiteral("保价 保费金额"));
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    bfjeEdit = newEdit("bfjeEdit");
    // The insured value stays disabled until the box is checked, and only digits can be typed in
    // it.
    bfjeEdit->setEnabled(false);
    makeDigitsOnly(bfjeEdit);
    senderForm->addRow(CheckBox1, bfjeEdit);
    senderColumn->addStretch(1);

    addFormRow(recipientForm, QStringLiteral("收件人单位(&U)："), sjrdwEdit);
    sjrdzEdit = newEdit("sjrdzEdit");
    addFormRow(recipientForm, QStringLiteral("收件人地址："), sjrdzEdit);
    addFormRow(recipientForm, QStringLiteral("收件人姓名："), sjrxmEdit);
    addFormRow(recipientForm, QStringLiteral("收件人电话："), sjrdhEdit);
    sjrybEdit = newEdit("sjrybEdit");
    addFormRow(recipientForm, QStringLiteral("收件人邮编："), sjrybEdit);
    sjrSXEdit = newEdit("sjrSXEdit");
    addFormRow(recipientForm, QStringLiteral("收件人城市："), sjrSXEdit);
    recipientColumn->addStretch(1);

    auto *goodsBox = new QGroupBox;
    auto *goods = new QGridLayout(goodsBox);
    goods->setHorizontalSpacing(10);
    // The button order gives the indexes 0, 1, 2 that the GoodsType enum and goodsType() rely on.
    LB_RG = new RadioGroup(QStringLiteral("类别"),
                           {QStringLiteral("信函"), QStringLiteral("文件资料"), QStringLiteral("物品")}, goodsBox);
    LB_RG->setObjectName(QStringLiteral("LB_RG"));
    pmEdit = newEdit("pmEdit", goodsBox);
    slEdit = newEdit("slEdit", goodsBox);
    slEdit->setMaximumWidth(120);
    // The group spans two rows on the left; name and quantity share row 0.
    goods->addWidget(LB_RG, 0, 0, 2, 1);
    goods->addWidget(barLabel(QStringLiteral("内件品名："), pmEdit), 0, 1);
    goods->addWidget(pmEdit, 0, 2);
    goods->addWidget(barLabel(QStringLiteral("数量："), slEdit), 0, 3);
    goods->addWidget(slEdit, 0, 4);
    // Only the goods-name column grows, so the quantity keeps its 120-pixel cap.
    goods->setColumnStretch(2, 1);
    belowColumns->addWidget(goodsBox);
}

void TYZEMSInputFrm::setEntryOrder()
{
    // The recipient comes first: the sender is the company's and rarely changes.
    QList<QWidget *> order{sjrdwEdit, sjrdzEdit, sjrxmEdit, sjrdhEdit, sjrybEdit, sjrSXEdit};
    // Each radio button is a tab stop of its own, in the group's order.
    for (QAbstractButton *b : LB_RG->buttons()->buttons())
        order << b;
    // The date is the last stop.
    order << pmEdit << slEdit << CheckBox1 << bfjeEdit << jjrdzEdit << jjrxmEdit << jjrdhEdit << jjrybEdit
          << Datecheck;
    chainTabOrder(order);
}

void TYZEMSInputFrm::CheckBox1Click()
{
    // The edit is enabled or disabled with the box, and focus moves to it only when the box is
    // checked.
    followOption(CheckBox1->isChecked(), bfjeEdit);
    if (CheckBox1->isChecked())
        bfjeEdit->setFocus();
}

// --- Skeleton --------------------------------------------------------------------------------

void TYZEMSInputFrm::clearEntry()
{
    // The sender, the date, the goods and the insurance line stay for the next waybill.
    WaybillWindow::clearEntry();
    // Recipient address, postcode and city are this window's own edits, so they are cleared here
    // after the frame has done its part.
    for (QLineEdit *e : {sjrdzEdit, sjrybEdit, sjrSXEdit})
        e->clear();
}

void TYZEMSInputFrm::checkRules()
{
    // The second argument is the edit that receives the cursor.
    checkSender({jjrdwEdit, jjrdzEdit, jjrxmEdit, jjrdhEdit, jjrybEdit}, jjrdzEdit);
    checkRecipient({sjrdwEdit, sjrdzEdit, sjrxmEdit, sjrdhEdit, sjrybEdit, sjrSXEdit}, sjrdzEdit);
    // An insured waybill needs a value; an unchecked box needs none.
    if (CheckBox1->isChecked() && isBlank(bfjeEdit))
        failCheck(SCnEMSMsgbfjeCheck, bfjeEdit);
    // Only goods (index 2) require both name and quantity; for a letter (0) or documents (1),
    // blank fields pass.
    if (goodsType() == Goods && (isBlank(pmEdit) || isBlank(slEdit)))
        failCheck(SCnEMSMsgpmslCheck, pmEdit);
}

QList<EntryWindow::ColumnText> TYZEMSInputFrm::columnTexts() const
{
    // Each entry gives table, column, trimmed text, caption, edit and the report variables the
    // text prints under; the sender unit feeds both jjrdw and the @jjrdwMemo view.
    return QList<ColumnText>{
        {Table, QStringLiteral("SenderUnit"), jjrdwEdit->text().trimmed(), QStringLiteral("寄件人单位"), jjrdzEdit, {QStringLiteral("jjrdw"), QStringLiteral("@jjrdwMemo")}},
        {Table, QStringLiteral("SenderAddress"), jjrdzEdit->text().trimmed(), QStringLiteral("寄件人地址"), jjrdzEdit, {QStringLiteral("jjrdz")}},
        {Table, QStringLiteral("Sender"), jjrxmEdit->text().trimmed(), QStringLiteral("寄件人姓名"), jjrxmEdit, {QStringLiteral("jjrxm")}},
        {Table, QStringLiteral("SenderPhone"), jjrdhEdit->text().trimmed(), QStringLiteral("寄件人电话"), jjrdhEdit, {QStringLiteral("jjrdh")}},
        {Table, QStringLiteral("SenderPostcode"), jjrybEdit->text().trimmed(), QStringLiteral("寄件人邮编"), jjrybEdit, {QStringLiteral("jjryb")}},
        {Table, QStringLiteral("RecipientsUnit"), sjrdwEdit->text().trimmed(), QStringLiteral("收件人单位"), sjrdwEdit, {QStringLiteral("sjrdw")}},
        {Table, QStringLiteral("RecipientsAddress"), sjrdzEdit->text().trimmed(), QStringLiteral("收件人地址"), sjrdzEdit, {QStringLiteral("sjrdz")}},
        {Table, QStringLiteral("Recipients"), sjrxmEdit->text().trimmed(), QStringLiteral("收件人姓名"), sjrxmEdit, {QStringLiteral("sjrxm")}},
        {Table, QStringLiteral("RecipientsPhone"), sjrdhEdit->text().trimmed(), QStringLiteral("收件人电话"), sjrdhEdit, {QStringLiteral("sjrdh")}},
        {Table, QStringLiteral("RecipientsPostcode"), sjrybEdit->text().trimmed(), QStringLiteral("收件人邮编"), sjrybEdit, {QStringLiteral("sjryb")}},
        {Table, QStringLiteral("RecipientsCity"), sjrSXEdit->text().trimmed(), QStringLiteral("收件人城市"), sjrSXEdit, {QStringLiteral("sjrshixian")}},
        {Table, QStringLiteral("GoodsName"), pmEdit->text().trimmed(), QStringLiteral("内件品名"), pmEdit, {QStringLiteral("njpm")}},
        {Table, QStringLiteral("amount"), slEdit->text().trimmed(), QStringLiteral("数量"), slEdit, {QStringLiteral("sl")}},
    } + companyColumnTexts(); // the company row takes the sender as typed
}

QString TYZEMSInputFrm::insertStatement() const
{
    // Nineteen columns match the nineteen placeholders :a to :s in the same order.
    return QStringLiteral(
        "insert into EMS_YZGN(TaxNo,MakeDate,SenderUnit,SenderAddress,Sender,SenderPhone,SenderPostcode,RecipientsUnit,"
        "RecipientsAddress,Recipients,RecipientsPhone,RecipientsPostcode,RecipientsCity,GoodsType,GoodsName,amount,"
        "SafePrice,SafePriceMoney,TemplateCode)\n"
        "values(:a,:b,:c,:d,:e,:f,:g,:h,:i,:j,:k,:l,:m,:n,:o,:p,:q,:r,:s)");
}

QVariantMap TYZEMSInputFrm::insertParameters() const
{
    // A blank quantity is stored as "0"; for example, a letter with no quantity typed saves "0".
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
        {QStringLiteral("r"), QVariant::fromValue(wholeYuan(bfjeEdit))},
        {QStringLiteral("s"), templateCode()},
    };
}

YZEMSPrintRecord TYZEMSInputFrm::printRecord() const
{
    YZEMSPrintRecord r;
    // The print uses the texts untrimmed, unlike the insert.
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
    // The quantity prints as typed, so a blank one prints blank although it is stored as "0".
    r.quantity = slEdit->text();
    r.insured = CheckBox1->isChecked();
    // An empty insured value prints as "0", the record's default.
    r.insuredValue = bfjeEdit->text().isEmpty() ? QStringLiteral("0") : bfjeEdit->text();
    return r;
}

void TYZEMSInputFrm::setReportVariables(ReportEngine &report, bool)
{
    // The grid flag is ignored; each call builds a fresh record from the edits.
    YZEMSReportVariables(report, printRecord());
}
