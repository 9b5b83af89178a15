// The query model: scoping and filter, the SQL-side count, sum and sort, rows read a page at a
// time, row identity, and the all-or-nothing delete.
#include "QueryFixture.h"

#include "bills/query/QueryModel.h"
#include "libs/dataset/DbError.h"

#include <QtTest>

using enum FilterOp;
using G = FilterGroupOp;

// init builds Rows cheques in scope T1/001 plus five outside it, and each test gets a fresh
// fixture. Rows and expectedSum describe only the in-scope cheques.
class TestQueryModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void closedUntilTheFirstQuery();
    void countAndSumOverTheScopeOnly();
    void filterNarrowsCountAndSum();
    void readsOnlyThePagesShown();
    void holdsAtMostItsPages();
    void sortsInSql_data();
    void sortsInSql();
    void showsAmountsDatesAndKeys();
    void recordHoldsEveryField();
    void forEachRowFollowsTheGridOrder();
    void deleteIsAllOrNothing();
    void deleteNeverLeavesTheScope();
    void failedQueryLeavesTheModelClosed();
    void amountNotStoredAsAmount_data();
    void amountNotStoredAsAmount();

private:
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<QueryFixture> fx;
    std::unique_ptr<QueryModel> model;
    // Sum of the in-scope amounts as init stores them, built with Money's own addition so that it
    // compares exactly.
    Money expectedSum;
    // The in-scope rows are added first, so their IDs run from 1 to Rows, and the five others take
    // 1001 to 1005.
    static constexpr int Rows = 1000;
};

void TestQueryModel::init()
{
    env = std::make_unique<TestEnvironment>();
    fx = std::make_unique<QueryFixture>();
    expectedSum = Money();
    // All 1005 inserts go in one transaction, committed before the model is built.
    Transaction t(fx->db);
    for (int i = 1; i <= Rows; ++i) {
        Cheque c;
        // There are only seven payees, so sorting by payee meets many ties; row 1 has 收款人1.
        c.payee = QStringLiteral("收款人%1").arg(i % 7);
        // "00" followed by i padded to eight digits: i = 2 gives 0000000002.
        c.payerAccount = QStringLiteral("00%1").arg(i, 8, 10, QLatin1Char('0'));
        // Amounts repeat every 50 rows so that sorting meets equal values; odd ten-thousandths.
        const Money m = Money::fromUnits(qint64(i % 50) * 1234567 + 1);
        c.money = QVariant::fromValue(m);
        expectedSum += m;
        // i = 2 gives 2024-01-03. Only 90 distinct dates exist, so dates repeat too.
        c.makeDate = QDate(2024, 1, 1).addDays(i % 90).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
        c.currency = QStringLiteral("¥");
        // True on even IDs; recordHoldsEveryField reads it on ID 2.
        c.checkSkr = i % 2 == 0;
        fx->add(c);
    }
    // Three rows of company T2 and two of template 002 of T1, each of 99999. Any that leaked into
    // the scope would show in the count, the sum or a delete.
    for (int i = 0; i < 5; ++i) { // another company, another template
        Cheque c;
        c.taxNo = i < 3 ? QStringLiteral("T2") : QStringLiteral("T1");
        c.templateCode = i < 3 ? QStringLiteral("001") : QStringLiteral("002");
        c.money = money("99999");
        fx->add(c);
    }
    t.commit();
    model = std::make_unique<QueryModel>(&fx->db, fx->kind);
    // The model stays closed until a test selects.
    model->setScope(QStringLiteral("T1"), QStringLiteral("001"));
}

void TestQueryModel::cleanup()
{
    model.reset();
    fx.reset();
}

void TestQueryModel::closedUntilTheFirstQuery()
{
    // While closed, the model already knows its columns, headers and sum column, yet has no rows
    // and a zero sum.
    QVERIFY(!model->isActive());
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(model->columnCount(), 10);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("序号"));
    QCOMPARE(model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("金额"));
    QCOMPARE(model->headerData(8, Qt::Horizontal).toString(), QStringLiteral("出票日期"));
    QCOMPARE(model->sumColumn(), 5);
    QVERIFY(model->sum().isZero());
}

void TestQueryModel::countAndSumOverTheScopeOnly()
{
    QSignalSpy queried(model.get(), &QueryModel::queried);
    // Count and sum come from SQL; the page cache stays empty until data is asked for.
    model->select();
    QVERIFY(model->isActive());
    QCOMPARE(queried.size(), 1);
    QCOMPARE(model->rowCount(), Rows);
    QCOMPARE(model->sum(), expectedSum);
    QCOMPARE(model->cachedPages(), 0); // nothing read yet but the keys
}

void TestQueryModel::filterNarrowsCountAndSum()
{
    // The first 10 days of January, and a top-level OR that must not leave the scope.
    model->setFilter(group(G::Or, {when("MakeDate", Between, {QVariant(QDate(2024, 1, 1)), QVariant(QDate(2024, 1, 10))}),
                                   when("MoneyT", Equal, {money("99999")})}));
    model->select();
    Money sum;
    int count = 0;
    // Recomputes the expected rows from init's formulas: offsets 0 to 9 from January 1 are the
    // rows with i % 90 below 10, and none of the five outside rows count.
    for (int i = 1; i <= Rows; ++i)
        if (i % 90 < 10) {
            ++count;
            sum += Money::fromUnits(qint64(i % 50) * 1234567 + 1);
        }
    QCOMPARE(model->rowCount(), count);
    QCOMPARE(model->sum(), sum);

    // A filter with no match still leaves the model active, with a count of 0 and a zero sum.
    model->setFilter(when("Payee", Equal, {QStringLiteral("无此人")}));
    model->select();
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(model->sum().isZero());
    QVERIFY(model->isActive());
}

void TestQueryModel::readsOnlyThePagesShown()
{
    model->select();
    // Reading row 0 loads one page. Reading row Rows - 1 (ID 1000) loads a second, and the first
    // stays held.
    QCOMPARE(model->data(model->index(0, 1)).toString(), QStringLiteral("收款人1"));
    QCOMPARE(model->cachedPages(), 1);
    QCOMPARE(model->data(model->index(Rows - 1, 0)).toLongLong(), qint64(Rows));
    QCOMPARE(model->cachedPages(), 2);
    QCOMPARE(model->data(model->index(1, 0)).toLongLong(), qint64(2)); // the first page is still held
    QCOMPARE(model->cachedPages(), 2);
    // Scrolling through everything holds at most the cache's pages.
    for (int r = 0; r < Rows; r += 50)
        QCOMPARE(model->data(model->index(r, 0)).toLongLong(), qint64(r + 1));
    // Both checks can hold only while Rows / PageRows is at most MaxPages, so that all 1000 rows
    // fit in the cache.
    QVERIFY(model->cachedPages() <= QueryModel::MaxPages);
    QVERIFY(model->cachedPages() >= Rows / QueryModel::PageRows);
}

void TestQueryModel::holdsAtMostItsPages()
{
    // More rows than the cache holds pages: scrolling to the end and back reads the first page
    // again, and every row shows its own values on the way.
    const int total = (QueryModel::MaxPages + 4) * QueryModel::PageRows;
    {
        Transaction t(fx->db);
        Cheque c;
        c.money = money("1");
        // The same default cheque is added again. These rows fall in the scope and take IDs from
        // 1006, so row 1000 has ID 1006, hence idAt's r + 6.
        for (int i = Rows; i < total; ++i)
            fx->add(c);
        t.commit();
    }
    model->select();
    QCOMPARE(model->rowCount(), total);
    auto idAt = [](int row) { return qint64(row < Rows ? row + 1 : row + 6); }; // 5 rows of other scopes between
    // Steps of half a page touch each page twice.
    for (int r = 0; r < total; r += QueryModel::PageRows / 2)
        QCOMPARE(model->data(model->index(r, 0)).toLongLong(), idAt(r));
    // After the scan the cache is full. Reading row 0 again brings its page back while the count
    // stays at MaxPages.
    QCOMPARE(model->cachedPages(), QueryModel::MaxPages);
    QCOMPARE(model->data(model->index(0, 1)).toString(), QStringLiteral("收款人1"));
    QCOMPARE(model->cachedPages(), QueryModel::MaxPages);
    QCOMPARE(model->data(model->index(total - 1, 0)).toLongLong(), idAt(total - 1));
}

void TestQueryModel::sortsInSql_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::newRow("amount ascending") << 5 << int(Qt::AscendingOrder);
    QTest::newRow("amount descending") << 5 << int(Qt::DescendingOrder);
    QTest::newRow("payee ascending") << 1 << int(Qt::AscendingOrder);
    QTest::newRow("date descending") << 8 << int(Qt::DescendingOrder);
    QTest::newRow("ID descending") << 0 << int(Qt::DescendingOrder);
}

void TestQueryModel::sortsInSql()
{
    QFETCH(int, column);
    QFETCH(int, order);
    model->select();
    // Sorting after select leaves count and sum unchanged and drops the cached pages.
    model->sort(column, Qt::SortOrder(order));
    QCOMPARE(model->rowCount(), Rows);
    QCOMPARE(model->sum(), expectedSum);
    QCOMPARE(model->cachedPages(), 0);
    // Walk the whole order: each row in order by the column, equal values by key.
    QVariant previous;
    qint64 previousId = 0;
    for (int r = 0; r < Rows; ++r) {
        // ValueRole gives the stored value (a Money for the amount) rather than the display text;
        // RowIdRole gives the key.
        const QVariant v = model->data(model->index(r, column), QueryModel::ValueRole);
        const qint64 id = model->data(model->index(r, 0), QueryModel::RowIdRole).toLongLong();
        if (r > 0) {
            const auto cmp = QVariant::compare(previous, v);
            // Amounts are compared with Money's operators. Equal amounts, which recur every 50
            // rows, must come in ascending ID even in a descending sort.
            if (v.metaType() == QMetaType::fromType<Money>()) {
                const Money a = previous.value<Money>(), b = v.value<Money>();
                QVERIFY(order == Qt::AscendingOrder ? a <= b : a >= b);
                if (a == b)
                    QVERIFY(previousId < id);
            } else if (column == 0) {
                // Sorting by ID has no ties, so the IDs fall strictly.
                QVERIFY(previousId > id);
            } else {
                // Payees (seven values) and dates (90 values) tie often, and tied rows must come
                // in ascending ID in both directions.
                QVERIFY(order == Qt::AscendingOrder ? cmp <= 0 : cmp >= 0);
                if (cmp == 0)
                    QVERIFY(previousId < id);
            }
        }
        previous = v;
        previousId = id;
    }
    // Back to the table's order.
    model->sort(-1);
    QCOMPARE(model->rowId(0), qint64(1));
    QCOMPARE(model->rowId(Rows - 1), qint64(Rows));
}

void TestQueryModel::showsAmountsDatesAndKeys()
{
    // add returns the new row's ID, which is 1006 here, after the 1005 rows of init.
    const qint64 id = fx->add([] {
        Cheque c;
        c.payee = QStringLiteral("显示");
        c.payerAccount = QStringLiteral("0012345678");
        c.money = money("1234.5");
        c.makeDate = QStringLiteral("2024-03-01 00:00:00");
        return c;
    }());
    model->setFilter(when("ID", Equal, {id}));
    model->select();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->rowId(0), id);
    QCOMPARE(model->rowOfId(id), 0);
    // ID 1 exists but is filtered out, so it has no row.
    QCOMPARE(model->rowOfId(1), -1);
    QCOMPARE(model->data(model->index(0, 5)).toString(), QStringLiteral("1234.50"));
    // 12345000 ten-thousandths are 1234.5, and the display text shows it with two decimals.
    QCOMPARE(model->data(model->index(0, 5), QueryModel::ValueRole).value<Money>(), Money::fromUnits(12345000));
    // Dates show year, month and day, without zero padding and without the time.
    QCOMPARE(model->data(model->index(0, 8)).toString(), QStringLiteral("2024-3-1"));
    QCOMPARE(model->data(model->index(0, 4)).toString(), QStringLiteral("0012345678"));
    QCOMPARE(model->data(model->index(0, 6)).toString(), QString()); // no use stored
    QCOMPARE(model->data(model->index(0, 0), QueryModel::RowIdRole).toLongLong(), id);
    // The vertical header numbers rows from 1, not by ID.
    QCOMPARE(model->headerData(0, Qt::Vertical).toInt(), 1);
    QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsEditable));
    QCOMPARE(model->sum().toString(2), QStringLiteral("1234.50"));
}

void TestQueryModel::recordHoldsEveryField()
{
    model->select();
    // record looks up by ID. Row 1 in table order is ID 2, an even i, so CheckSKR is true, the
    // amount is 2 × 1234567 + 1 units and the date is January 3. An unknown ID gives an empty map.
    const QVariantMap r = model->record(model->rowId(1));
    QCOMPARE(r.value(QStringLiteral("ID")).toLongLong(), qint64(2));
    QCOMPARE(r.value(QStringLiteral("TaxNo")).toString(), QStringLiteral("T1"));
    QCOMPARE(r.value(QStringLiteral("CheckSKR")).toBool(), true);
    QCOMPARE(r.value(QStringLiteral("PayerBankPrintWay")).toInt(), 0);
    QCOMPARE(r.value(QStringLiteral("MoneyT")).value<Money>(), Money::fromUnits(2 * 1234567 + 1));
    QCOMPARE(r.value(QStringLiteral("MakeDate")).toDateTime(), QDateTime(QDate(2024, 1, 3), QTime(0, 0)));
    QVERIFY(model->record(999999).isEmpty());
}

void TestQueryModel::forEachRowFollowsTheGridOrder()
{
    // Amounts below 500 are those with i % 50 from 0 to 4 (4 × 123.4567 is 493.83, while 5 gives
    // 617.28). That is 20 rows each, 100 rows in all.
    model->setFilter(when("MoneyT", Less, {money("500")}));
    model->select();
    model->sort(5, Qt::DescendingOrder);
    QList<qint64> seen;
    int expectedRow = 0;
    // Values come in the order of the columns asked for, one call per row in grid order. The
    // reading goes past the page cache, which stays empty.
    model->forEachRow({0, 5}, [&](int row, const QVariantList &values) {
        QCOMPARE(row, expectedRow++);
        QCOMPARE(values.size(), 2);
        seen << values[0].toLongLong();
    });
    QCOMPARE(seen.size(), model->rowCount());
    for (int r = 0; r < model->rowCount(); ++r)
        QCOMPARE(seen[r], model->rowId(r));
    QCOMPARE(model->cachedPages(), 0); // the grid's pages are left alone
}

void TestQueryModel::deleteIsAllOrNothing()
{
    model->select();
    // Rows 0, 5 and 999 of table order map to IDs 1, 6 and 1000.
    const QList<qint64> ids = model->rowIds({0, 5, 999});
    QCOMPARE(ids, QList<qint64>({1, 6, 1000}));
    // ID 6 is deleted behind the model's back. deleteRows then returns the IDs it could not delete
    // and deletes none of the others, so 1 and 1000 stay.
    fx->db.execute(QStringLiteral("delete from bank_check where ID = 6")); // gone meanwhile
    QCOMPARE(model->deleteRows(ids), QList<qint64>{6});
    QCOMPARE(fx->db.select(QStringLiteral("select count(*) from bank_check where ID in (1, 1000)")).value(0).value(0).toInt(), 2);

    // refresh re-reads the 999 rows. gone is the sum of the amounts of the first and last rows,
    // IDs 1 and 1000.
    model->refresh();
    const AmountTotal before = model->sum();
    const Money gone = model->data(model->index(0, 5), QueryModel::ValueRole).value<Money>()
                     + model->data(model->index(model->rowCount() - 1, 5), QueryModel::ValueRole).value<Money>();
    QSignalSpy queried(model.get(), &QueryModel::queried);
    // An empty list means all were deleted. The model re-queries once, leaving 997 rows and the
    // sum less the two amounts.
    QVERIFY(model->deleteRows({1, 1000}).isEmpty());
    QCOMPARE(queried.size(), 1);
    QCOMPARE(model->rowCount(), Rows - 3);
    QCOMPARE(model->sum(), before - gone);
    QCOMPARE(fx->db.select(QStringLiteral("select count(*) from bank_check where ID in (1, 1000)")).value(0).value(0).toInt(), 0);
}

void TestQueryModel::deleteNeverLeavesTheScope()
{
    model->select();
    const qint64 otherCompany = Rows + 1; // T2's first row
    // ID 1001 is outside the scope, so the whole delete is refused: 1001 is returned, and ID 2
    // survives, as the count of Rows + 5 shows.
    QCOMPARE(model->deleteRows({2, otherCompany}), QList<qint64>{otherCompany});
    QCOMPARE(fx->db.select(QStringLiteral("select count(*) from bank_check")).value(0).value(0).toInt(), Rows + 5);
}

void TestQueryModel::failedQueryLeavesTheModelClosed()
{
    model->select();
    QVERIFY(model->rowCount() > 0);
    model->setFilter(when("TaxNo", Equal, {QStringLiteral("T2")}));
    // A filter on TaxNo, which the scope already fixes, is refused with FilterError, and the model
    // is left closed with no rows.
    QVERIFY_THROWS_EXCEPTION(FilterError, model->select());
    QVERIFY(!model->isActive());
    QCOMPARE(model->rowCount(), 0);
    // With the filter emptied, the next select fails on the closed database instead, with a
    // DbError, and the model still has no rows.
    model->setFilter(group(G::And, {}));
    fx->db.close();
    QVERIFY_THROWS_EXCEPTION(DbError, model->select());
    QCOMPARE(model->rowCount(), 0);
}

void TestQueryModel::amountNotStoredAsAmount_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("text") << QVariant(QStringLiteral("abc"));
    QTest::newRow("fraction") << QVariant(12.5);
}

// Another program wrote something that is no amount into the money column: the sum refuses it
// by its kind and caption, and the grid shows what is there rather than an amount of 0.00.
void TestQueryModel::amountNotStoredAsAmount()
{
    QFETCH(QVariant, stored);
    // ID 2's amount is overwritten with the text abc or with the floating-point 12.5.
    fx->db.execute(QStringLiteral("update bank_check set MoneyT = :m where ID = 2"), {{QStringLiteral("m"), stored}});
    try {
        model->select();
        QFAIL("the sum took a value that is no amount");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::BadValue);
        QCOMPARE(e.subject(), QStringLiteral("金额"));
    }
    // The display shows what is stored, abc or 12.5, not 0.00.
    QCOMPARE(QueryModel::displayText(stored, FieldType::Currency), stored.toString());
}

QTEST_MAIN(TestQueryModel)
#include "tst_querymodel.moc"
