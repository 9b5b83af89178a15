// The deposit-slip query window and what the query windows of other kinds ask of the shared
// one: a reprinted slip sets the variables its entry print set, a stored bill count of 0 prints
// empty while an empty bill type or number leaves the template's own, the slip window's
// columns and footer, delete by rights as for cheques, and a waybill kind without footer or
// multi-currency flag whose rows print in the table's record order.
#include "bills/entry/BankJZDInputUnit.h"
#include "bills/print/PrintUnit.h"
#include "bills/query/BankJZDQueryUnit.h"
#include "bills/query/QueryModel.h"
#include "data/DataMUnit.h"
#include "data/MessageTable.h"
#include "data/Settings.h"
#include "data/UserAction.h"
#include "libs/report/ReportEngine.h"
#include "tests/support/BillTestKit.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace BillTestKit;

namespace {

// A fixed day passed to startBills and to every query. The entry test dates its slip two days
// before it.
const QDate Today(2024, 3, 15);
const QString Customer = QStringLiteral("深圳市某某科技有限公司");

// The slip's variables with their types, as the engine holds them after a print.
QStringList slipVariables(ReportEngine &e)
{
    static const QStringList names{"date", "Money", "cpr", "cprzh", "cprbank", "skr", "skrzh", "skrbank", "notes",
                                   "CurrencySymbol", "CurrencyName", "pjzl", "pjzs", "pjhm"};
    QStringList values;
    for (const QString &n : names) {
        const auto v = e.value(n);
        values << n + u'=' + (v ? v->toText() + u'/' + QString::number(int(v->type())) : QStringLiteral("<unset>"));
    }
    return values;
}

// Prepares the report's pages and joins their texts with '|'; when preparing fails, the error text
// is returned instead, so a comparison against it fails and shows the error.
QString printedText(ReportEngine &e)
{
    QString error;
    const auto pages = e.prepare(&error);
    return pages ? preparedTexts(*pages, true).join(u'|') : error;
}

} // namespace

// The windows each test opens are kept as QPointers, so a window already deleted, like the entry
// window, becomes null and is skipped by cleanup.
class TestJzdQuery : public BillTestCase
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void reprintedSlipEqualsItsEntryPrint_data();
    void reprintedSlipEqualsItsEntryPrint();
    void storedCountTypeAndNumber_data();
    void storedCountTypeAndNumber();
    void slipWindowColumnsAndFooter();
    void deleteByRightsAsForCheques_data();
    void deleteByRightsAsForCheques();
    void waybillKindHasNoFooterAndPrintsInRecordOrder();
    void generalNumberText_data();
    void generalNumberText();

private:
    void show(QWidget *w);
    TBankJZDQueryFrm *openQuery();
    // A stored slip of the company: the own company draws, the stub is printed, in yuan.
    qint64 addSlip(const QString &payee, const char *money, int billCount = 0, const QString &billType = {},
                   const QString &billNumber = {}, const QString &templateCode = QStringLiteral("002"));
    void query(QueryWindow *w);
    void select(QueryWindow *w, const QList<int> &rows);
    int slipRows();

    QList<QPointer<QWidget>> windows;
};

// Runs before every test function: the bills data starts on template 002 and the fixed day, and
// the user level goes back to 0, which deleteByRightsAsForCheques changes.
void TestJzdQuery::init()
{
    startBills(QStringLiteral("002"), Today);
    UserStatus = 0;
}

// The windows still alive are deleted before stopBills, so none outlives the data it was built on;
// delete on a null QPointer does nothing.
void TestJzdQuery::cleanup()
{
    for (const QPointer<QWidget> &w : std::as_const(windows))
        delete w.data();
    windows.clear();
    stopBills();
}

// The window is recorded before the wait, so cleanup still deletes it if the QVERIFY fails. The
// wait for an active window matters because the entry test types into its fields with key clicks.
void TestJzdQuery::show(QWidget *w)
{
    windows << w;
    w->resize(1100, 600);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

TBankJZDQueryFrm *TestJzdQuery::openQuery()
{
    auto *w = new TBankJZDQueryFrm();
    show(w);
    return w;
}

// Besides the parameters, every slip gets the same payee bank and account, make date and notes,
// stub printing on (CounterfoilPrint 1), MakeWay 0 and the yuan sign. The amount is stored as the
// units of the parsed Money, so "1234.50" and "1234.5" store the same value.
qint64 TestJzdQuery::addSlip(const QString &payee, const char *money, int billCount, const QString &billType,
                             const QString &billNumber, const QString &templateCode)
{
    dm->ConnData->execute(
        QStringLiteral("insert into bank_jzd (TaxNo, TemplateCode, RemitterName, RemitterBank, RemitterAccount, PayeeName, "
                       "PayeeBank, PayeeAccount, MoneyT, MakeDate, Notes, BillType, BillCount, BillNumber, "
                       "CounterfoilPrint, MakeWay, CurrencyStyle) "
                       "values (:a, :b, :c, :d, :e, :f, '招商银行', '755900001', :g, '2024-03-10 00:00:00', '附言', "
                       ":h, :i, :j, 1, 0, '￥')"),
        {{QStringLiteral("a"), TaxNo}, {QStringLiteral("b"), templateCode}, {QStringLiteral("c"), Company},
         {QStringLiteral("d"), OwnBank}, {QStringLiteral("e"), OwnAccount}, {QStringLiteral("f"), payee},
         {QStringLiteral("g"), Money::parse(QString::fromLatin1(money))->units()}, {QStringLiteral("h"), billType},
         {QStringLiteral("i"), billCount}, {QStringLiteral("j"), billNumber}});
    // last_insert_rowid() reports the row inserted on this same connection, so the id of the slip
    // just added is returned.
    return dm->ConnData->select(QStringLiteral("select last_insert_rowid()")).value(0).value(0).toLongLong();
}

void TestJzdQuery::query(QueryWindow *w)
{
    // An empty And group sets no condition, so the window shows every row its own kind and
    // template let through; runUserAction must report success.
    QVERIFY(runUserAction([w] { w->runQuery(FilterNode::group(FilterGroupOp::And), Today); }));
}

// Selects whole rows by their first cell after clearing the old selection. It then moves the
// current index to the first listed row without changing the selection; for an empty list,
// value(0) gives row 0.
void TestJzdQuery::select(QueryWindow *w, const QList<int> &rows)
{
    QItemSelectionModel *s = w->Grid->selectionModel();
    s->clear();
    for (int r : rows)
        s->select(w->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    s->setCurrentIndex(w->model()->index(rows.value(0), 0), QItemSelectionModel::NoUpdate);
}

// Counts the table directly, so a delete is checked against the stored rows and not only against
// the window's model.
int TestJzdQuery::slipRows()
{
    return dm->ConnData->select(QStringLiteral("select count(*) from bank_jzd")).first().value(0).toInt();
}

// ---------------------------------------------------------------------------------------------

void TestJzdQuery::reprintedSlipEqualsItsEntryPrint_data()
{
    // way 0 makes the customer the payee, way 1 the remitter. A dollar slip is typed only when the
    // row is multi-currency and way is 0, so the third row prints in yuan.
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("stub");
    QTest::addColumn<bool>("multiCurrency");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("billType");
    QTest::newRow("issued, stub, dollars, count") << 0 << true << true << "3" << "转账支票";
    QTest::newRow("received, no stub, one currency, nothing typed") << 1 << false << false << "" << "";
    QTest::newRow("received, stub, yuan, count") << 1 << true << true << "12" << "银行汇票";
}

void TestJzdQuery::reprintedSlipEqualsItsEntryPrint()
{
    QFETCH(int, way);
    QFETCH(bool, stub);
    QFETCH(bool, multiCurrency);
    QFETCH(QString, count);
    QFETCH(QString, billType);
    // The ini values are written before the entry window is built; the CheckCG check below shows
    // the window picked up the stub setting from them.
    SelectedMulCurrency = multiCurrency;
    dm->ConnData->execute(QStringLiteral("insert into Customer(CompanyCode,CompanyName,Bank,Account) "
                                         "values('C01',:a,'招商银行','755900001')"),
                          {{QStringLiteral("a"), Customer}});
    IniWriteInteger(SetIniFile(), AppSection, QStringLiteral("jzdJZWay"), way);
    IniWriteBool(SetIniFile(), AppSection, QStringLiteral("jzdcheckCG"), stub);

    // A slip filled in, saved and printed from the entry window.
    auto *entry = new TBankJZDInputFrm();
    show(entry);
    QCOMPARE(entry->CheckCG->isChecked(), stub);
    QLineEdit *name = way == 0 ? entry->SKRMCEdit : entry->CPRMCEdit;
    name->setFocus();
    name->setText(QStringLiteral("C01"));
    // Return in the name field looks up the code C01, and the field then holds the customer's full
    // name.
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(name->text(), Customer);
    entry->Datecheck->setDate(Today.addDays(-2));
    entry->CNMoneyEdit->setFocus();
    QTest::keyClicks(entry->CNMoneyEdit, QStringLiteral("98765.43"));
    entry->CNMoneyEdit->commit();
    entry->PJZLEdit->setEditText(billType);
    entry->PJZSEdit->setText(count);
    entry->PJHMEdit->setText(billType.isEmpty() ? QString() : QStringLiteral("NO-778899"));
    entry->BZMemo->setPlainText(QStringLiteral("三月份货款"));
    if (multiCurrency && way == 0)
        entry->BZComboBox->setCurrentText(QStringLiteral("美元"));
    // The single true answers the question to save before printing; the saved row is what the
    // query window reprints later.
    env->messages->answers = {true}; // save before printing
    ModalAnswers<TprintFrm> printEntry({printIt});
    entry->TBPrint->trigger();
    QCOMPARE(printEntry.shown, 1);
    QCOMPARE(slipRows(), 1);
    QCOMPARE(prints->printed, 1);
    // Both prints go through this same engine, so the entry print's variables and text are
    // captured before the query window prints over them.
    ReportEngine &e = *dm->RMReport1;
    const QStringList entryVariables = slipVariables(e);
    const QString entryText = printedText(e);
    QVERIFY(entryText.contains(Customer));
    delete entry;

    // The same slip printed again from the query window.
    auto *w = openQuery();
    // The query window's multi-currency flag follows SelectedMulCurrency, which this row set
    // before either window was built.
    QCOMPARE(w->isMultiCurrency(), multiCurrency);
    query(w);
    QCOMPARE(w->model()->rowCount(), 1);
    select(w, {0});
    ModalAnswers<TprintFrm> printAgain({printIt});
    w->TBPrint->trigger();
    QCOMPARE(printAgain.shown, 1);
    QCOMPARE(prints->printed, 2);
    QCOMPARE(CurrentReportName, QStringLiteral("进帐单"));
    QCOMPARE(slipVariables(e), entryVariables);
    QCOMPARE(printedText(e), entryText);
}

void TestJzdQuery::storedCountTypeAndNumber_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("billType");
    QTest::addColumn<QString>("billNumber");
    QTest::addColumn<QString>("pjzs");
    QTest::addColumn<QString>("pjzl");
    QTest::addColumn<QString>("pjhm");
    // The template holds "9", "模版种类" and "模版号码" for the three.
    QTest::newRow("count 0, type and number empty") << 0 << "" << "" << "" << "模版种类" << "模版号码";
    QTest::newRow("all stored") << 2 << "转账支票" << "No.1" << "2" << "转账支票" << "No.1";
}

void TestJzdQuery::storedCountTypeAndNumber()
{
    QFETCH(int, count);
    QFETCH(QString, billType);
    QFETCH(QString, billNumber);
    QFETCH(QString, pjzs);
    QFETCH(QString, pjzl);
    QFETCH(QString, pjhm);

    // The template's stored JSON is rewritten so that pjzs, pjzl and pjhm carry known values,
    // which shows whether a print replaces a variable or keeps the template's own.
    const QByteArray json = dm->ConnData->select(QStringLiteral("select TemplateData from Basic_Report where TemplateCode='002'"))
                                .first()
                                .value(0)
                                .toByteArray();
    QJsonObject doc = QJsonDocument::fromJson(json).object();
    QJsonArray variables = doc[QStringLiteral("variables")].toArray();
    const QHash<QString, QString> defaults{{"pjzs", "9"}, {"pjzl", "模版种类"}, {"pjhm", "模版号码"}};
    for (auto v : variables) {
        QJsonObject o = v.toObject();
        if (defaults.contains(o[QStringLiteral("name")].toString()))
            o[QStringLiteral("value")] = defaults.value(o[QStringLiteral("name")].toString());
        v = o;
    }
    doc[QStringLiteral("variables")] = variables;
    dm->ConnData->execute(QStringLiteral("update Basic_Report set TemplateData=:a where TemplateCode='002'"),
                          {{QStringLiteral("a"), QJsonDocument(doc).toJson()}});

    addSlip(Customer, "1234.50", count, billType, billNumber);
    auto *w = openQuery();
    query(w);
    select(w, {0});
    ModalAnswers<TprintFrm> dialog({printIt});
    w->TBPrint->trigger();
    QCOMPARE(dialog.shown, 1);
    ReportEngine &e = *dm->RMReport1;
    QCOMPARE(textOf(e, QStringLiteral("pjzs")), pjzs);
    QCOMPARE(textOf(e, QStringLiteral("pjzl")), pjzl);
    QCOMPARE(textOf(e, QStringLiteral("pjhm")), pjhm);
    QCOMPARE(textOf(e, QStringLiteral("skr")), Customer);
    QCOMPARE(textOf(e, QStringLiteral("CurrencyName")), MoneyList.value(QStringLiteral("￥")));
    // The amount prints in general number form, so 1234.50 is stored and printed as 1234.5 (see
    // generalNumberText).
    QCOMPARE(e.value(QStringLiteral("Money"))->toText(), QStringLiteral("1234.5"));
}

void TestJzdQuery::slipWindowColumnsAndFooter()
{
    addSlip(QStringLiteral("甲"), "10.10");
    addSlip(QStringLiteral("乙"), "20.25");
    // The third slip belongs to template 009 while init selected 002, so the query shows two rows
    // and the footer sums only 10.10 + 20.25 = 30.35.
    addSlip(QStringLiteral("丙"), "30", 0, {}, {}, QStringLiteral("009")); // another template
    auto *w = openQuery();
    QCOMPARE(w->windowTitle(), QStringLiteral("进帐单查询"));
    QCOMPARE(w->Grid->objectName(), QStringLiteral("TVJZD"));
    QStringList headers;
    for (int c = 0; c < w->model()->columnCount(); ++c)
        headers << w->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"序号", "出票人名称", "出票人开户行", "出票人帐号", "收款人名称", "收款人开户行",
                                   "收款人帐号", "金额", "出票日期", "备注", "票据种类", "票据张数", "票据号码"}));
    // Offered by the filter dialog without a column, CurrencyStyle under its own name.
    QStringList offered;
    // Fields the filter dialog offers that have no grid column; exactly these three are expected.
    for (const QueryField *f : w->model()->kind().offeredFields())
        if (!w->model()->kind().columns.contains(f->name))
            offered << f->label;
    QCOMPARE(offered, (QStringList{"打印存根", "出入票", "CurrencyStyle"}));
    QVERIFY(w->Footer);
    query(w);
    QCOMPARE(w->model()->rowCount(), 2);
    QCOMPARE(w->Footer->sumText(), QStringLiteral("30.35"));
    // A non-empty sum rectangle means the footer has a place where it draws the sum.
    QVERIFY(!w->Footer->sumRect().isEmpty());
}

void TestJzdQuery::deleteByRightsAsForCheques_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("deletes");
    QTest::newRow("edit and browse") << 0 << true;
    QTest::newRow("browse only") << 1 << false;
}

void TestJzdQuery::deleteByRightsAsForCheques()
{
    QFETCH(int, level);
    QFETCH(bool, deletes);
    // Level 0 is expected to enable delete and level 1 not; printing stays enabled at both levels.
    UserStatus = level;
    for (const char *p : {"一", "二", "三"})
        addSlip(QString::fromUtf8(p), "10");
    auto *w = openQuery();
    query(w);
    QCOMPARE(w->TBDelete->isEnabled(), deletes);
    QVERIFY(w->TBPrint->isEnabled());
    // Rows 0 and 2 of the three are selected, so a delete removes two and leaves one.
    select(w, {0, 2});
    env->messages->answers = {true};
    QTest::keyClick(w->Grid, Qt::Key_Delete); // as 删除 does, while it is enabled
    // Whatever calls it, a level without the right changes nothing and asks nothing.
    if (!deletes)
        QVERIFY(!runUserAction([w] { w->TBDeleteClick(); }));
    // Two rows: the question says how many go.
    QCOMPARE(env->messages->asked, deletes ? QStringList{QStringLiteral("确定要删除所选的2条记录吗？")} : QStringList());
    // With the right, 3 − 2 = 1 row of 10 is left, so the footer reads 10.00; without it, all
    // three remain and it reads 3 × 10 = 30.00.
    QCOMPARE(slipRows(), deletes ? 1 : 3);
    QCOMPARE(w->model()->rowCount(), deletes ? 1 : 3);
    QCOMPARE(w->Footer->sumText(), deletes ? QStringLiteral("10.00") : QStringLiteral("30.00"));
}

void TestJzdQuery::waybillKindHasNoFooterAndPrintsInRecordOrder()
{
    // The waybill rows use template 005, and the multi-currency flag is set on purpose to show
    // that this kind does not keep it.
    SelectedTemplateCode = QStringLiteral("005");
    SelectedMulCurrency = true;
    QList<qint64> ids;
    // The rows are inserted as B, A, C, so ids holds the record order that the print must keep.
    for (const char *r : {"B", "A", "C"}) {
        dm->ConnData->execute(QStringLiteral("insert into EMS_YZGN (TaxNo, TemplateCode, MakeDate, SenderUnit, Recipients) "
                                             "values (:a, '005', '2024-03-10 00:00:00', :b, :c)"),
                              {{QStringLiteral("a"), TaxNo}, {QStringLiteral("b"), Company},
                               {QStringLiteral("c"), QString::fromUtf8(r)}});
        ids << dm->ConnData->select(QStringLiteral("select last_insert_rowid()")).value(0).value(0).toLongLong();
    }
    QList<qint64> printed;
    QueryWindowSpec spec;
    spec.kind = QueryKind::forTable(QStringLiteral("EMS_YZGN"));
    spec.caption = QStringLiteral("邮政国内EMS查询");
    spec.windowName = QStringLiteral("YZEMSQueryFrm");
    spec.viewName = QStringLiteral("TVYZEMS");
    // The spec's reprint hook only records the ID of each row it is given, so the order the window
    // hands out rows is visible.
    spec.reprint = [&printed](ReportEngine &, bool, const QVariantMap &row, const QueryWindow &) {
        printed << row.value(QStringLiteral("ID")).toLongLong();
    };
    auto *w = new QueryWindow(spec);
    show(w);
    QVERIFY(!w->Footer);
    QVERIFY(!w->findChild<QueryFooter *>());
    QVERIFY(!w->isMultiCurrency()); // only the kinds with money views keep the flag
    // ID is no column of the grid, yet the row map passed to reprint still carries it.
    QCOMPARE(w->model()->columnOf(QStringLiteral("ID")), -1);
    query(w);
    QCOMPARE(w->model()->rowCount(), 3);

    // Shown by recipient, descending: C, B, A; the rows go to the printer by their keys.
    w->Grid->sortByColumn(w->model()->columnOf(QStringLiteral("Recipients")), Qt::DescendingOrder);
    // Sorted by recipient descending, the display order is C, B, A, which is ids[2], ids[0],
    // ids[1]. The expected print list below is B, A, C, the order of insertion.
    QCOMPARE(w->model()->rowIds({0, 1, 2}), (QList<qint64>{ids[2], ids[0], ids[1]}));
    select(w, {0, 1, 2});
    // No answers are given because no print dialog is expected for this kind; shown must stay 0.
    ModalAnswers<TprintFrm> none({});
    w->TBPrint->trigger();
    QCOMPARE(none.shown, 0);
    QCOMPARE(printed, ids);
    // One print is counted per selected row, three in all.
    QCOMPARE(prints->printed, 3);

    // A bank kind prints top-most first.
    QCOMPARE(QueryKind::bankJZD().gridMode, false);
    // Unlike the waybill window above, the bank slip kind keeps the multi-currency flag.
    QVERIFY(QueryKind::bankJZD().keepsMulCurrency);
}

void TestJzdQuery::generalNumberText_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("text");
    // Trailing zeros and a trailing point are dropped, four decimals survive, and large amounts
    // get no thousands separators.
    QTest::newRow("trailing zero") << "1234.50" << "1234.5";
    QTest::newRow("whole") << "100.00" << "100";
    QTest::newRow("zero") << "0" << "0";
    QTest::newRow("four decimals") << "0.0001" << "0.0001";
    QTest::newRow("negative") << "-12.30" << "-12.3";
    QTest::newRow("large, no separators") << "12345678901.23" << "12345678901.23";
}

void TestJzdQuery::generalNumberText()
{
    QFETCH(QString, amount);
    QFETCH(QString, text);
    // The leading :: calls the free function, because the test slot of the same name hides it
    // inside the class.
    QCOMPARE(::generalNumberText(*Money::parse(amount)), text);
}

// QTEST_MAIN creates the QApplication the windows need and runs each test slot, with init and
// cleanup around every one.
QTEST_MAIN(TestJzdQuery)
#include "tst_jzdquery.moc"
