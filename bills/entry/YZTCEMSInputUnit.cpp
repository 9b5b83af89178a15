/*
 * Runs the same-city express waybill entry window, where each party's address is split into
 * district, town, road, number and a free line, with a box of optional services beneath. The
 * constructor builds both address boxes and the services, binds recipient and sender fields,
 * chains the tab order and opens the waybill. A save runs checkRules and checkValueRanges, then
 * prepareSave converts the piece count and the two amounts into members. insertParameters reads
 * those members and throws if a conversion failed, so nothing is written. printRecord gives the
 * same fields as typed to YZTCEMSReportVariables.
 */
#include "bills/entry/YZTCEMSInputUnit.h"

#include "data/Globals.h"
#include "data/Capitals.h"
#include "data/MessageTable.h"
#include "libs/report/ReportEngine.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Table name given to every ColumnText built in columnTexts.
const QString Table = QStringLiteral("EMS_YZTC");

// The piece count's column is a small integer.
constexpr int MaxPieceCount = 32767;

} // namespace

// ---------------------------------------------------------------------------------------------
// The same-city waybill

void YZTCEMSReportVariables(ReportEngine &report, const YztcPrintRecord &r)
{
    // The head is set first; the lambdas below only shorten the calls that follow.
    applyWaybillHead(report, r.date, r.senderUnit);
    auto text = [&report](const char *name, const QString &value) { report.setText(QLatin1String(name), value); };
    auto flag = [&report](const char *name, bool value) {
        report.setValue(QLatin1String(name), ReportValue::boolean(value));
    };
    text("jjrxm", r.senderName);
    text("jjrdh", r.senderPhone);
    text("jjrdzq", r.senderBorough);
    text("jjrdzz", r.senderTown);
    text("jjrdzl", r.senderRoad);
    text("jjrdzh", r.senderNumber);
    text("jjrdzo", r.senderOther);
    text("sjrdw", r.recipientUnit);
    text("sjrxm", r.recipientName);
    text("sjrdh", r.recipientPhone);
    text("sjrdzq", r.recipientBorough);
    text("sjrdzz", r.recipientTown);
    text("sjrdzl", r.recipientRoad);
    text("sjrdzh", r.recipientNumber);
    text("sjrdzo", r.recipientOther);
    // Each service is passed as a boolean, and each amount or count as the text in its record
    // field.
    flag("dfyz", r.postagePaidByRecipient);
    flag("dshz", r.receiptCollected);
    flag("fhxqdhzl", r.returnDetail);
    flag("dxtz", r.textNotice);
    flag("gxhfw", r.personalService);
    flag("ypdj", r.severalPieces);
    text("js", r.pieceCount);
    flag("dshk", r.cashOnDelivery);
    text("dsje", r.cashOnDeliveryAmount);
    flag("bx", r.insured);
    text("bxje", r.insuredAmount);
}

// The party rows from the frame (unit, name, phone) come first, then each column's address box
// below them.
TYZTCEMSInputFrm::TYZTCEMSInputFrm(QWidget *parent) : WaybillWindow(CounterpartyWindow::SameCityWaybill, parent)
{
    setObjectName(QStringLiteral("YZTCEMSInputFrm"));
    setEntryCaption(QStringLiteral("同城特快专递填开"));

    addPartyRows();
    // addressBox creates the five edits through its reference parameters, so the members exist
    // only after this call.
    senderColumn->addWidget(addressBox(QStringLiteral("寄件人地址"), jjrdzqEdit, jjrdzzEdit, jjrdzlEdit, jjrdzhEdit,
                                       jjrdzoEdit, "jjr"));
    senderColumn->addStretch(1);
    recipientColumn->addWidget(addressBox(QStringLiteral("收件人地址"), sjrdzqEdit, sjrdzzEdit, sjrdzlEdit,
                                          sjrdzhEdit, sjrdzoEdit, "sjr"));
    recipientColumn->addStretch(1);
    buildServices();

    Counterparty *look = recipient();
    // A picked customer fills all five address parts of the recipient.
    look->bindField(QStringLiteral("Borough"), sjrdzqEdit);
    look->bindField(QStringLiteral("Town"), sjrdzzEdit);
    look->bindField(QStringLiteral("Road"), sjrdzlEdit);
    look->bindField(QStringLiteral("Number"), sjrdzhEdit);
    look->bindField(QStringLiteral("Other"), sjrdzoEdit);
    // With no customer found, the cursor goes to the recipient's district.
    look->setNotFoundFocus(sjrdzqEdit);

    // The recipient first: the sender is filled in from the company row.
    const QList<QWidget *> order{sjrdwEdit,  sjrxmEdit,  sjrdhEdit,  sjrdzqEdit, sjrdzzEdit, sjrdzlEdit,
                                 sjrdzhEdit, sjrdzoEdit, jjrxmEdit,  jjrdhEdit,  jjrdzqEdit, jjrdzzEdit,
                                 jjrdzlEdit, jjrdzhEdit, jjrdzoEdit, CheckBox1,  CheckBox2,  CheckBox3,
                                 CheckBox4,  CheckBox5,  CheckBox6,  jsEdit,     CheckBox7,  dsjeEdit,
                                 CheckBox8,  bxjeEdit,   Datecheck};
    // The list holds every edit and box built above, so it must stay after addPartyRows, the
    // address boxes and buildServices.
    chainTabOrder(order);

    // The captions here name each sender address part when it is written back to the company row.
    bindSenderField(QStringLiteral("Borough"), jjrdzqEdit, QStringLiteral("寄件人地址区"));
    bindSenderField(QStringLiteral("Town"), jjrdzzEdit, QStringLiteral("寄件人地址镇"));
    bindSenderField(QStringLiteral("Road"), jjrdzlEdit, QStringLiteral("寄件人地址路"));
    bindSenderField(QStringLiteral("Number"), jjrdzhEdit, QStringLiteral("寄件人地址号"));
    bindSenderField(QStringLiteral("Other"), jjrdzoEdit, QStringLiteral("寄件人地址其它"));
    // Called last, once every edit exists and is bound.
    openWaybill();
}

TYZTCEMSInputFrm::~TYZTCEMSInputFrm()
{
    // Handlers are detached before the edits they touch are destroyed.
    detachHandlers();
}

// The edit parameters are references to pointers, so the caller's members receive the new edits.
QGroupBox *TYZTCEMSInputFrm::addressBox(const QString &title, QLineEdit *&district, QLineEdit *&town,
                                        QLineEdit *&road, QLineEdit *&number, QLineEdit *&other, const char *prefix)
{
    auto *box = new QGroupBox(title);
    // For example, prefix "jjr" gives "jjrAddressBox".
    box->setObjectName(QLatin1String(prefix) + QStringLiteral("AddressBox"));
    auto *grid = new QGridLayout(box);
    auto edit = [&](const char *part) {
        auto *e = new QLineEdit(box);
        // Prefix "sjr" with part "q" gives "sjrdzqEdit", the same as the member name.
        e->setObjectName(QLatin1String(prefix) + QStringLiteral("dz") + QLatin1String(part) + QStringLiteral("Edit"));
        return e;
    };
    auto after = [box](const QString &text, QLineEdit *buddy) {
        auto *label = new QLabel(text, box);
        // The buddy ties each unit label to the edit before it.
        label->setBuddy(buddy);
        return label;
    };
    district = edit("q");
    town = edit("z");
    road = edit("l");
    number = edit("h");
    other = edit("o");
    grid->addWidget(district, 0, 0);
    // Each label follows its edit, as in "... 区", so the address reads in the usual order.
    grid->addWidget(after(QStringLiteral("区"), district), 0, 1);
    grid->addWidget(town, 0, 2);
    grid->addWidget(after(QStringLiteral("(镇)"), town), 0, 3);
    grid->addWidget(road, 1, 0);
    grid->addWidget(after(QStringLiteral("路"), road), 1, 1);
    grid->addWidget(number, 1, 2);
    grid->addWidget(after(QStringLiteral("号"), number), 1, 3);
    // The free line spans all four columns of row 2.
    grid->addWidget(other, 2, 0, 1, 4);
    // Only the two edit columns grow; the labels keep their width.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    return box;
}

void TYZTCEMSInputFrm::buildServices()
{
    // Created on the member so the lambdas below can parent their widgets to it.
    ServicesBox = new QGroupBox(QStringLiteral("自选服务种类"));
    ServicesBox->setObjectName(QStringLiteral("ServicesBox"));
    auto *grid = new QGridLayout(ServicesBox);
    auto box = [this](const QString &caption, const char *name) {
        auto *b = new QCheckBox(caption, ServicesBox);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(ServicesBox);
        e->setObjectName(QLatin1String(name));
        e->setMaximumWidth(160);
        return e;
    };
    auto label = [this](const QString &text) { return new QLabel(text, ServicesBox); };

    // The boxes map one-to-one onto the insert columns u to z, a2 and a4, and onto the printed
    // flags.
    CheckBox1 = box(QStringLiteral("到付邮资"), "CheckBox1");
    CheckBox2 = box(QStringLiteral("代收回执"), "CheckBox2");
    CheckBox3 = box(QStringLiteral("返回详情单回执联"), "CheckBox3");
    CheckBox4 = box(QStringLiteral("短信通知"), "CheckBox4");
    CheckBox5 = box(QStringLiteral("个性化服务"), "CheckBox5");
    CheckBox6 = box(QStringLiteral("一票多件共"), "CheckBox6");
    jsEdit = edit("jsEdit");
    CheckBox7 = box(QStringLiteral("代收货款"), "CheckBox7");
    dsjeEdit = edit("dsjeEdit");
    CheckBox8 = box(QStringLiteral("保险"), "CheckBox8");
    bxjeEdit = edit("bxjeEdit");

    grid->addWidget(CheckBox1, 0, 0);
    grid->addWidget(CheckBox2, 0, 1);
    grid->addWidget(CheckBox3, 0, 2);
    grid->addWidget(CheckBox4, 0, 3);
    grid->addWidget(CheckBox5, 0, 4);
    auto *line = new QHBoxLayout;
    line->addWidget(CheckBox6);
    line->addWidget(jsEdit);
    line->addWidget(label(QStringLiteral("件")));
    line->addSpacing(24);
    line->addWidget(CheckBox7);
    line->addWidget(label(QStringLiteral("（小写）")));
    line->addWidget(dsjeEdit);
    line->addSpacing(24);
    line->addWidget(CheckBox8);
    line->addWidget(label(QStringLiteral("（小写）")));
    line->addWidget(bxjeEdit);
    line->addStretch(1);
    // The second row spans six columns, one more than the five boxes above, and column 5 takes the
    // spare width.
    grid->addLayout(line, 1, 0, 1, 6);
    grid->setColumnStretch(5, 1);
    belowColumns->addWidget(ServicesBox);

    // The piece count takes any key (the checks refuse a count that is no whole number); the two
    // amounts take digits only.
    bindOptionEdit(CheckBox6, jsEdit);
    // Each amount edit is tied to its box the same way as the piece count.
    bindOptionEdit(CheckBox7, dsjeEdit);
    bindOptionEdit(CheckBox8, bxjeEdit);
    // Only the two amounts are restricted to digits.
    makeDigitsOnly(dsjeEdit);
    makeDigitsOnly(bxjeEdit);
}

void TYZTCEMSInputFrm::clearEntry()
{
    WaybillWindow::clearEntry();
    // The recipient's address parts are this window's own edits, so they are cleared after the
    // frame's clear.
    for (QLineEdit *e : {sjrdzqEdit, sjrdzzEdit, sjrdzlEdit, sjrdzhEdit, sjrdzoEdit})
        e->clear();
    // The services box keeps its state.
}

void TYZTCEMSInputFrm::checkRules()
{
    // The edit that receives the cursor is the second argument.
    checkSender({jjrdwEdit, jjrdzqEdit, jjrxmEdit, jjrdhEdit}, sjrdzqEdit);
    checkRecipient({sjrdwEdit, sjrdzqEdit, sjrxmEdit, sjrdhEdit}, sjrdzqEdit);
    // Each checked service needs its text; these checks test only for emptiness, and range and
    // type are checked later.
    if (CheckBox6->isChecked() && jsEdit->text().isEmpty())
        failCheck(SCnEMSMsgyjdpjsCheck, jsEdit);
    if (CheckBox7->isChecked() && dsjeEdit->text().isEmpty())
        failCheck(SCnEMSMsgdsjeCheck, dsjeEdit);
    if (CheckBox8->isChecked() && bxjeEdit->text().isEmpty())
        failCheck(SCnEMSMsgbxjeCheck, bxjeEdit);
}

QList<EntryWindow::ColumnText> TYZTCEMSInputFrm::columnTexts() const
{
    // The ColumnText stores a non-const edit so a check can focus it; this const method casts the
    // constness away to fill it.
    auto t = [](const char *column, const QLineEdit *edit, const QString &caption, QStringList printedAs) {
        return ColumnText{Table, QLatin1String(column), edit->text().trimmed(), caption, const_cast<QLineEdit *>(edit),
                          std::move(printedAs)};
    };
    // The sender's postcode has no column text here, and it is saved as an empty string.
    QList<ColumnText> texts{
        t("SenderUnit", jjrdwEdit, QStringLiteral("寄件人单位"), {QStringLiteral("jjrdw"), QStringLiteral("@jjrdwMemo")}),
        t("Sender", jjrxmEdit, QStringLiteral("寄件人姓名"), {QStringLiteral("jjrxm")}),
        t("SenderPhone", jjrdhEdit, QStringLiteral("寄件人电话"), {QStringLiteral("jjrdh")}),
        t("SenderBorough", jjrdzqEdit, QStringLiteral("寄件人地址区"), {QStringLiteral("jjrdzq")}),
        t("SenderTown", jjrdzzEdit, QStringLiteral("寄件人地址镇"), {QStringLiteral("jjrdzz")}),
        t("SenderRoad", jjrdzlEdit, QStringLiteral("寄件人地址路"), {QStringLiteral("jjrdzl")}),
        t("SenderNumber", jjrdzhEdit, QStringLiteral("寄件人地址号"), {QStringLiteral("jjrdzh")}),
        t("SenderOther", jjrdzoEdit, QStringLiteral("寄件人地址其它"), {QStringLiteral("jjrdzo")}),
        t("RecipientsUnit", sjrdwEdit, QStringLiteral("收件人单位"), {QStringLiteral("sjrdw")}),
        t("Recipients", sjrxmEdit, QStringLiteral("收件人姓名"), {QStringLiteral("sjrxm")}),
        t("RecipientsPhone", sjrdhEdit, QStringLiteral("收件人电话"), {QStringLiteral("sjrdh")}),
        t("RecipientsBorough", sjrdzqEdit, QStringLiteral("收件人地址区"), {QStringLiteral("sjrdzq")}),
        t("RecipientsTown", sjrdzzEdit, QStringLiteral("收件人地址镇"), {QStringLiteral("sjrdzz")}),
        t("RecipientsRoad", sjrdzlEdit, QStringLiteral("收件人地址路"), {QStringLiteral("sjrdzl")}),
        t("RecipientsNumber", sjrdzhEdit, QStringLiteral("收件人地址号"), {QStringLiteral("sjrdzh")}),
        t("RecipientsOther", sjrdzoEdit, QStringLiteral("收件人地址其它"), {QStringLiteral("sjrdzo")}),
    };
    // The company row's columns are narrower for some of the sender's fields (号, the free line).
    return texts + companyColumnTexts();
}

void TYZTCEMSInputFrm::checkValueRanges()
{
    // Several pieces are at least one; the column holds a small integer. A count with anything
    // but digits is refused here, before the save, with the field to mend.
    if (!CheckBox6->isChecked())
        return;
    // Trimmed, so " 5 " counts as 5.
    const QString text = jsEdit->text().trimmed();
    // Only the characters 0 to 9 are allowed, so "-1", "1.5" and "" are all refused.
    bool digits = !text.isEmpty()
                  && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // toLongLong clears digits on overflow and returns 0, so a very long run of digits also gives
    // 0.
    const qlonglong count = digits ? text.toLongLong(&digits) : 0;
    // Examples: "0" gives 0 and fails, "12" passes, "40000" exceeds 32767 and fails, "1a" is no
    // digit run, gives 0 and fails.
    if (count < 1 || count > MaxPieceCount)
        failCheck(SCnEMSMsgYPDJCountRange, jsEdit);
}

void TYZTCEMSInputFrm::prepareSave()
{
    // The conversions of the save, as typed; one that fails makes the save fail with it and
    // nothing is stored (and no company code is asked for a save that cannot succeed).
    m_conversionError.clear();
    // Reset on every save so values from the previous waybill never reach the insert.
    m_pieceCount = 0;
    m_cashOnDelivery = Money();
    m_insured = Money();
    if (CheckBox6->isChecked()) {
        bool ok = false;
        // A count is converted only when its box is checked; otherwise 0 is stored.
        m_pieceCount = jsEdit->text().trimmed().toInt(&ok);
        if (!ok)
            m_conversionError = NotAnIntegerError(jsEdit->text()).message();
    }
    // The first failure is kept: once an error is set, the later amounts are not parsed.
    auto amount = [this](QCheckBox *box, QLineEdit *edit, Money &into) {
        if (!box->isChecked() || !m_conversionError.isEmpty())
            return;
        // The text is passed untrimmed to Money::parse.
        const std::optional<Money> m = Money::parse(edit->text());
        if (m)
            into = *m;
        else
            m_conversionError = NotANumberError(edit->text()).message();
    };
    // The cash-on-delivery amount is parsed before the insured amount, so its error wins when both
    // fail.
    amount(CheckBox7, dsjeEdit, m_cashOnDelivery);
    amount(CheckBox8, bxjeEdit, m_insured);
    if (m_conversionError.isEmpty()) // else the save fails before the write-back: nothing is asked
        WaybillWindow::prepareSave();
}

QString TYZTCEMSInputFrm::insertStatement() const
{
    // Thirty-two columns match the placeholders :a to :z and then :a1 to :a6, in order.
    return QStringLiteral(
        "insert into EMS_YZTC(TaxNo,MakeDate,SenderUnit,SenderBorough,SenderTown,SenderRoad,SenderNumber,SenderOther,"
        "Sender,SenderPhone,SenderPostcode,RecipientsUnit,RecipientsBorough,RecipientsTown,RecipientsRoad,"
        "RecipientsNumber,RecipientsOther,Recipients,RecipientsPhone,RecipientsPostcode,DaoFuPostage,DaiShouReceipt,"
        "ReturnDetail,NoteMessage,SelfhoodService,YPDJ,YPDJCount,DaiShou,DaiShouMoney,SafePrice,SafePriceMoney,"
        "TemplateCode)\n"
        "values(:a,:b,:c,:d,:e,:f,:g,:h,:i,:j,:k,:l,:m,:n,:o,:p,:q,:r,:s,:t,:u,:v,:w,:x,:y,:z,:a1,:a2,:a3,:a4,:a5,:a6)");
}

QVariantMap TYZTCEMSInputFrm::insertParameters() const
{
    // The save fails here with the message recorded by prepareSave.
    if (!m_conversionError.isEmpty())
        throw ConvertError(m_conversionError);
    // Every text column is stored trimmed.
    auto t = [](const QLineEdit *e) { return QVariant(e->text().trimmed()); };
    return {
        {QStringLiteral("a"), CurrentTaxNo},
        {QStringLiteral("b"), QDateTime(Datecheck->date(), QTime(0, 0))},
        {QStringLiteral("c"), t(jjrdwEdit)},
        {QStringLiteral("d"), t(jjrdzqEdit)},
        {QStringLiteral("e"), t(jjrdzzEdit)},
        {QStringLiteral("f"), t(jjrdzlEdit)},
        {QStringLiteral("g"), t(jjrdzhEdit)},
        {QStringLiteral("h"), t(jjrdzoEdit)},
        {QStringLiteral("i"), t(jjrxmEdit)},
        {QStringLiteral("j"), t(jjrdhEdit)},
        {QStringLiteral("k"), QString()},
        {QStringLiteral("l"), t(sjrdwEdit)},
        {QStringLiteral("m"), t(sjrdzqEdit)},
        {QStringLiteral("n"), t(sjrdzzEdit)},
        {QStringLiteral("o"), t(sjrdzlEdit)},
        {QStringLiteral("p"), t(sjrdzhEdit)},
        {QStringLiteral("q"), t(sjrdzoEdit)},
        {QStringLiteral("r"), t(sjrxmEdit)},
        {QStringLiteral("s"), t(sjrdhEdit)},
        {QStringLiteral("t"), QString()},
        {QStringLiteral("u"), CheckBox1->isChecked()},
        {QStringLiteral("v"), CheckBox2->isChecked()},
        {QStringLiteral("w"), CheckBox3->isChecked()},
        {QStringLiteral("x"), CheckBox4->isChecked()},
        {QStringLiteral("y"), CheckBox5->isChecked()},
        {QStringLiteral("z"), CheckBox6->isChecked()},
        {QStringLiteral("a1"), m_pieceCount},
        {QStringLiteral("a2"), CheckBox7->isChecked()},
        {QStringLiteral("a3"), QVariant::fromValue(m_cashOnDelivery)},
        {QStringLiteral("a4"), CheckBox8->isChecked()},
        {QStringLiteral("a5"), QVariant::fromValue(m_insured)},
        {QStringLiteral("a6"), templateCode()},
    };
}

YztcPrintRecord TYZTCEMSInputFrm::printRecord() const
{
    YztcPrintRecord r;
    r.date = QDateTime(Datecheck->date(), QTime(0, 0));
    r.senderUnit = jjrdwEdit->text();
    r.senderName = jjrxmEdit->text();
    r.senderPhone = jjrdhEdit->text();
    r.senderBorough = jjrdzqEdit->text();
    r.senderTown = jjrdzzEdit->text();
    r.senderRoad = jjrdzlEdit->text();
    r.senderNumber = jjrdzhEdit->text();
    r.senderOther = jjrdzoEdit->text();
    r.recipientUnit = sjrdwEdit->text();
    r.recipientName = sjrxmEdit->text();
    r.recipientPhone = sjrdhEdit->text();
    r.recipientBorough = sjrdzqEdit->text();
    r.recipientTown = sjrdzzEdit->text();
    r.recipientRoad = sjrdzlEdit->text();
    r.recipientNumber = sjrdzhEdit->text();
    r.recipientOther = sjrdzoEdit->text();
    r.postagePaidByRecipient = CheckBox1->isChecked();
    r.receiptCollected = CheckBox2->isChecked();
    r.returnDetail = CheckBox3->isChecked();
    r.textNotice = CheckBox4->isChecked();
    r.personalService = CheckBox5->isChecked();
    r.severalPieces = CheckBox6->isChecked();
    // The piece count prints as typed, even if blank.
    r.pieceCount = jsEdit->text();
    r.cashOnDelivery = CheckBox7->isChecked();
    // An empty amount prints as "0", but a blank piece count stays blank.
    r.cashOnDeliveryAmount = dsjeEdit->text().isEmpty() ? QStringLiteral("0") : dsjeEdit->text();
    r.insured = CheckBox8->isChecked();
    r.insuredAmount = bxjeEdit->text().isEmpty() ? QStringLiteral("0") : bxjeEdit->text();
    return r;
}

void TYZTCEMSInputFrm::setReportVariables(ReportEngine &report, bool)
{
    // The grid flag is ignored; the record is rebuilt from the edits on each call.
    YZTCEMSReportVariables(report, printRecord());
}
