// What the three waybill windows share, run against each of them: the frame (date band, sender
// column left of the recipient column, the recipient unit first), the sender block read from the
// company row as stored when the window opens and written back inside the save's transaction,
// and a save refused when the logged-in company is no longer in the database.
#include "bills/entry/SFSYEMSInputUnit.h"
#include "bills/entry/YZEMSInputUnit.h"
#include "bills/entry/YZTCEMSInputUnit.h"
#include "data/MessageTable.h"
#include "tests/support/BillTestKit.h"

#include <QDateEdit>
#include <QScrollArea>
#include <QtTest>

using namespace BillTestKit;

namespace {

const QDate Today(2024, 3, 15);
const QString Recipient = QStringLiteral("北京某某有限公司");

enum class Kind { Domestic, SameCity, Courier };

struct KindInfo
{
    QString templateCode;
    QString table;
};

KindInfo info(Kind kind)
{
    switch (kind) {
    case Kind::Domestic:
        return {QStringLiteral("005"), QStringLiteral("EMS_YZGN")};
    case Kind::SameCity:
        return {QStringLiteral("006"), QStringLiteral("EMS_YZTC")};
    case Kind::Courier:
        break;
    }
    return {QStringLiteral("007"), QStringLiteral("EMS_SFSY")};
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestWaybillFrame : public BillTestCase
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void frame_data() { kinds(); }
    void frame();
    void companyGoneRefusesTheSave_data() { kinds(); }
    void companyGoneRefusesTheSave();
    void senderPhoneReachesEveryWaybillWindow_data() { kinds(); }
    void senderPhoneReachesEveryWaybillWindow();

private:
    static void kinds();
    WaybillWindow *open(Kind kind);
    // Every required recipient field filled, the unit a customer of the book (no prompt).
    void fill(WaybillWindow *w);
    int rows(Kind kind);

    QList<QPointer<QWidget>> windows;
};

void TestWaybillFrame::kinds()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("domestic") << Kind::Domestic;
    QTest::newRow("same-city") << Kind::SameCity;
    QTest::newRow("courier") << Kind::Courier;
}

void TestWaybillFrame::init()
{
    startBills(QStringLiteral("005"), Today, false);
    CurrentUser = QStringLiteral("张三");
    dm->ConnData->execute(QStringLiteral("insert into Customer(CompanyCode, CompanyName) values('B01', :n)"),
                          {{QStringLiteral(":n"), Recipient}});
}

void TestWaybillFrame::cleanup()
{
    for (const QPointer<QWidget> &w : std::as_const(windows))
        delete w.data();
    windows.clear();
    stopBills();
}

WaybillWindow *TestWaybillFrame::open(Kind kind)
{
    SelectedTemplateCode = info(kind).templateCode;
    WaybillWindow *w = nullptr;
    switch (kind) {
    case Kind::Domestic:
        w = new TYZEMSInputFrm();
        break;
    case Kind::SameCity:
        w = new TYZTCEMSInputFrm();
        break;
    case Kind::Courier:
        w = new TSFSYEMSInputFrm();
        break;
    }
    windows << w;
    w->resize(1000, 640);
    w->show();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w))
        qWarning("window not active");
    return w;
}

void TestWaybillFrame::fill(WaybillWindow *w)
{
    const QList<QLineEdit *> edits = w->findChildren<QLineEdit *>();
    for (QLineEdit *e : edits)
        if (e->objectName().startsWith(QLatin1String("sjr")) && e->isEnabled())
            e->setText(QStringLiteral("北京"));
    w->sjrdwEdit->setText(Recipient);
}

int TestWaybillFrame::rows(Kind kind)
{
    return dm->ConnData->select(QStringLiteral("select count(*) from ") + info(kind).table).first().value(0).toInt();
}

void TestWaybillFrame::frame()
{
    QFETCH(Kind, kind);
    WaybillWindow *w = open(kind);
    QCOMPARE(w->Datecheck->date(), Today);
    QCOMPARE(w->Datecheck->displayFormat(), QStringLiteral("yyyy-MM-dd"));
    QVERIFY(!w->findChild<QScrollArea *>(QStringLiteral("ScrollBox1"))->isAncestorOf(w->Datecheck));
    QVERIFY(w->findChild<QScrollArea *>(QStringLiteral("ScrollBox1"))->isAncestorOf(w->sjrdwEdit));
    // The sender column stands left of the recipient column.
    const auto left = [w](QWidget *e) { return e->mapTo(w, QPoint()).x(); };
    for (QLineEdit *e : {w->jjrdwEdit, w->jjrxmEdit, w->jjrdhEdit})
        QVERIFY(left(e) + e->width() <= left(w->sjrdwEdit));
    QCOMPARE(w->jjrdwEdit->text(), Company);
    QVERIFY(!w->jjrdwEdit->isEnabled());
    QCOMPARE(w->jjrxmEdit->text(), QStringLiteral("张三"));
    QCOMPARE(w->focusWidget(), w->sjrdwEdit);
    QVERIFY(w->recipient()->lookupButton());

    // 新增 empties the recipient and brings the focus back to its unit; the sender stays.
    fill(w);
    w->jjrdhEdit->setFocus();
    w->TBAdd->trigger();
    QVERIFY(w->sjrdwEdit->text().isEmpty() && w->sjrxmEdit->text().isEmpty() && w->sjrdhEdit->text().isEmpty());
    QCOMPARE(w->jjrdwEdit->text(), Company);
    QCOMPARE(w->focusWidget(), w->sjrdwEdit);
}

void TestWaybillFrame::companyGoneRefusesTheSave()
{
    QFETCH(Kind, kind);
    WaybillWindow *w = open(kind);
    fill(w);
    // The sender block stood on the company row; a save must not store the waybill while its
    // write-back goes nowhere.
    dm->ConnData->execute(QStringLiteral("update Company set TaxNo='gone'"));
    w->TBSave->trigger();
    QCOMPARE(env->messages->shown.size(), 1);
    QVERIFY(env->messages->shown.first().first.startsWith(SCnMsgSaveError + QStringLiteral("\r\n")));
    QVERIFY(env->messages->shown.first().first.contains(TaxNo));
    QCOMPARE(env->messages->shown.first().second, int(MsgError));
    QCOMPARE(rows(kind), 0);
    QVERIFY(!w->isSaved());
    QVERIFY(w->TBSave->isEnabled());

    // With the company back, the same entry is stored exactly once.
    dm->ConnData->execute(QStringLiteral("update Company set TaxNo=:t"), {{QStringLiteral(":t"), TaxNo}});
    env->messages->shown.clear();
    w->TBSave->trigger();
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{SCnMsgSaveSucess, MsgInformation}}));
    QCOMPARE(rows(kind), 1);
}

void TestWaybillFrame::senderPhoneReachesEveryWaybillWindow()
{
    QFETCH(Kind, kind);
    WaybillWindow *w = open(kind);
    fill(w);
    const QString phone = QStringLiteral(" 0755-11112222 "); // written back as typed
    w->jjrdhEdit->setText(phone);
    w->TBSave->trigger();
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{SCnMsgSaveSucess, MsgInformation}}));
    QCOMPARE(dm->CompanyTable->value(QStringLiteral("PhoneNumber")).toString(), phone);
    // The customer book took the recipient's phone as typed.
    QCOMPARE(dm->ConnData->select(QStringLiteral("select PhoneNumber from Customer where CompanyCode='B01'"))
                 .first()
                 .value(0)
                 .toString(),
             QStringLiteral("北京"));
    // Every waybill window opened afterwards starts from the company row as now stored.
    for (Kind next : {Kind::Domestic, Kind::SameCity, Kind::Courier})
        QCOMPARE(open(next)->jjrdhEdit->text(), phone);
}

QTEST_MAIN(TestWaybillFrame)
#include "tst_waybillframe.moc"
