// The data-set layer's promises to the windows above it: an update or delete lands on the row
// as it was read or nowhere, a rollback leaves no row behind, a write transaction waits for the
// write lock, amounts are exact and never wrap, a pending edit is never stored by a move, and
// the item model announces every change before it is made.
#include "bills/query/QueryKind.h"
#include "bills/query/QueryModel.h"
#include "data/DataMUnit.h"
#include "libs/dataset/DataSet.h"
#include "libs/dataset/DataSetModel.h"
#include "libs/dataset/DbConnection.h"
#include "libs/dataset/DbError.h"
#include "libs/dataset/Money.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <limits>

class TestDataSet : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void staleRowIsNeverChanged_data();
    void staleRowIsNeverChanged();
    void rowsOfARolledBackTransactionAreReadAgain();
    void writeTransactionWaitsForTheWriteLock();
    void moneyParsing_data();
    void moneyParsing();
    void moneyArithmeticNeverWraps();
    void moneyColumnsHoldOnlyAmounts_data();
    void moneyColumnsHoldOnlyAmounts();
    void reopenedFileIsReadAgain();
    void movingNeverStoresAPendingEdit_data();
    void movingNeverStoresAPendingEdit();
    void modelAnnouncesEveryChange();
    void queryDeleteKeepsTheErrorKind();

private:
    int count(DbConnection &c, const QString &sql) { return c.select(sql).value(0).value(0).toInt(); }
    QString phoneOf(const QString &code)
    {
        return other->select(QStringLiteral("select PhoneNumber from Customer where CompanyCode = :c"),
                             {{QStringLiteral(":c"), code}}).value(0).value(0).toString();
    }
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<DbConnection> db;    // this program
    std::unique_ptr<DbConnection> other; // another program on the same file
};

void TestDataSet::init()
{
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    for (auto *c : {&db, &other}) {
        *c = std::make_unique<DbConnection>();
        (*c)->setConnectionString(TDataM::connectionStringFor(folder->file(QStringLiteral("pj.mdb"))));
        (*c)->open();
    }
    db->execute(QStringLiteral("delete from Customer"));
    db->execute(QStringLiteral("insert into Customer (CompanyCode, CompanyName, PhoneNumber) values "
                               "('X0', '旧客户', '000'), ('C001', '甲公司', '111'), ('C002', '乙公司', '222')"));
}

void TestDataSet::cleanup()
{
    db.reset();
    other.reset();
    folder.reset();
    env.reset();
}

// The other program restores a package without X0: the customers come back under new row ids,
// C001 where X0 was. What this program still shows is changed or deleted nowhere.
void TestDataSet::staleRowIsNeverChanged_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("change C001's phone") << "update";
    QTest::newRow("delete X0") << "delete";
}

void TestDataSet::staleRowIsNeverChanged()
{
    QFETCH(QString, action);
    DataSet customers(db.get());
    customers.setTableName(QStringLiteral("Customer"));
    customers.open(); // stored order: X0, C001, C002
    {
        Transaction restore(*other);
        other->execute(QStringLiteral("delete from Customer"));
        other->execute(QStringLiteral("insert into Customer (CompanyCode, CompanyName, PhoneNumber) values "
                                      "('C001', '甲公司', '111'), ('C002', '乙公司', '222')"));
        restore.commit();
    }
    QSignalSpy reread(&customers, &DataSet::rowsReset);
    if (action == u"update") {
        customers.moveTo(1);
        QCOMPARE(customers.text(QStringLiteral("CompanyCode")), QStringLiteral("C001"));
        customers.edit();
        customers.setValue(QStringLiteral("PhoneNumber"), QStringLiteral("13800000000"));
        try {
            customers.post();
            QFAIL("the change was stored on a row the program did not read");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::RowChanged);
        }
    } else {
        customers.first();
        QCOMPARE(customers.text(QStringLiteral("CompanyCode")), QStringLiteral("X0"));
        QVERIFY_THROWS_EXCEPTION(DbError, customers.deleteRecord());
    }
    QCOMPARE(phoneOf(QStringLiteral("C001")), QStringLiteral("111"));
    QCOMPARE(phoneOf(QStringLiteral("C002")), QStringLiteral("222"));
    QCOMPARE(count(*other, QStringLiteral("select count(*) from Customer")), 2);
    // The list is read again: it shows what the other program left, browsing.
    QCOMPARE(customers.state(), DataSet::Browse);
    QVERIFY(reread.size() >= 1);
    QCOMPARE(customers.recordCount(), 2);
    QVERIFY(!customers.locate(QStringLiteral("CompanyCode"), {QStringLiteral("X0")}));

    // Read again, the same change lands on the right customer.
    QVERIFY(customers.locate(QStringLiteral("CompanyCode"), {QStringLiteral("C001")}));
    customers.edit();
    customers.setValue(QStringLiteral("PhoneNumber"), QStringLiteral("13800000000"));
    customers.post();
    QCOMPARE(phoneOf(QStringLiteral("C001")), QStringLiteral("13800000000"));
    QCOMPARE(phoneOf(QStringLiteral("C002")), QStringLiteral("222"));
}

void TestDataSet::rowsOfARolledBackTransactionAreReadAgain()
{
    DataSet customers(db.get());
    customers.setTableName(QStringLiteral("Customer"));
    customers.open();
    try {
        Transaction t(*db);
        customers.append();
        customers.setValue(QStringLiteral("CompanyCode"), QStringLiteral("P1"));
        customers.setValue(QStringLiteral("CompanyName"), QStringLiteral("幻影公司"));
        customers.post();
        db->execute(QStringLiteral("insert into Customer (CompanyCode) values (:c)"), {{QStringLiteral(":c"), QString(30, u'x')}});
        t.commit();
        QFAIL("a code longer than its column was stored");
    } catch (const DbError &) {
    }
    // The row the rolled-back insert gave is gone from the list, not only from the file.
    QCOMPARE(customers.recordCount(), 3);
    QVERIFY(!customers.locate(QStringLiteral("CompanyCode"), {QStringLiteral("P1")}));
    // SQLite gives that row id to the next insert: deleting what the list shows never reaches it.
    other->execute(QStringLiteral("insert into Customer (CompanyCode, CompanyName) values ('C009', '真公司')"));
    for (customers.first(); !customers.isEmpty(); customers.first())
        customers.deleteRecord();
    QCOMPARE(count(*other, QStringLiteral("select count(*) from Customer where CompanyCode = 'C009'")), 1);
}

// Another program holds the write lock for a moment; a save that reads before it writes waits
// for it (the busy wait), instead of failing at once.
void TestDataSet::writeTransactionWaitsForTheWriteLock()
{
    const QString file = folder->file(QStringLiteral("pj.mdb"));
    QSemaphore locked;
    QThread *holder = QThread::create([file, &locked] {
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
            c.setDatabaseName(file);
            c.open();
            QSqlQuery q(c);
            q.exec(QStringLiteral("begin immediate"));
            q.exec(QStringLiteral("insert into Customer (CompanyCode, CompanyName) values ('H1', '另一程序')"));
            locked.release();
            QThread::msleep(400);
            q.exec(QStringLiteral("commit"));
            q.finish();
            c.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    });
    holder->start();
    locked.acquire();
    QElapsedTimer waited;
    waited.start();
    QString refused;
    try {
        Transaction t(*db);
        const int before = count(*db, QStringLiteral("select count(*) from Customer"));
        db->execute(QStringLiteral("insert into Customer (CompanyCode, CompanyName) values ('C010', :n)"),
                    {{QStringLiteral(":n"), QString::number(before)}});
        t.commit();
    } catch (const DbError &e) {
        refused = QStringLiteral("refused after %1 ms: %2").arg(waited.elapsed()).arg(e.message());
    }
    const qint64 elapsed = waited.elapsed();
    holder->wait();
    delete holder;
    QVERIFY2(refused.isEmpty(), qPrintable(refused));
    QVERIFY(elapsed >= 200);
    // The save read what the other program had committed before it wrote.
    QCOMPARE(count(*db, QStringLiteral("select count(*) from Customer")), 5);
    QCOMPARE(db->select(QStringLiteral("select CompanyName from Customer where CompanyCode = 'C010'")).value(0).value(0).toString(),
             QStringLiteral("4"));
}

void TestDataSet::moneyParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("units");
    constexpr qint64 Max = std::numeric_limits<qint64>::max();
    QTest::newRow("largest") << "922337203685477.5807" << true << Max;
    QTest::newRow("smallest") << "-922337203685477.5807" << true << -Max;
    QTest::newRow("one unit over") << "922337203685477.5808" << false << qint64(0);
    QTest::newRow("fifteen digits over") << "922337203685479" << false << qint64(0);
    QTest::newRow("sixteen digits") << "9223372036854775" << false << qint64(0);
    QTest::newRow("negative over") << "-922337203685478" << false << qint64(0);
    QTest::newRow("grouped") << "1,234.50" << false << qint64(0);
    QTest::newRow("ordinary") << " 1234.5 " << true << qint64(12345000);
}

void TestDataSet::moneyParsing()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, units);
    const std::optional<Money> m = Money::parse(text);
    QCOMPARE(m.has_value(), valid);
    if (valid)
        QCOMPARE(m->units(), units);
}

void TestDataSet::moneyArithmeticNeverWraps()
{
    const Money largest = Money::fromUnits(std::numeric_limits<qint64>::max());
    const Money one = Money::fromYuan(1);
    QCOMPARE((largest - one) + one, largest);
    QVERIFY_THROWS_EXCEPTION(DbError, largest + one);
    QVERIFY_THROWS_EXCEPTION(DbError, -largest - largest);
    Money total = largest;
    QVERIFY_THROWS_EXCEPTION(DbError, total += one);
    QCOMPARE(total, largest); // a refused sum leaves the total as it was
    try {
        (void)(largest + one);
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::OutOfRange);
    }
}

// A money column holds integer ten-thousandths; anything else is refused on the way in and
// reported on the way out, never stored as no value or shown as 0.00.
void TestDataSet::moneyColumnsHoldOnlyAmounts_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("anAmount"); // typed into the data set, it is one
    QTest::newRow("grouped text") << "1,234.50" << false;
    QTest::newRow("decimal text") << "12.50" << true;
}

void TestDataSet::moneyColumnsHoldOnlyAmounts()
{
    QFETCH(QString, stored);
    QFETCH(bool, anAmount);
    DataSet cheques(db.get());
    cheques.setSql(QStringLiteral("select TaxNo, MoneyT from bank_check where TaxNo = 'M'"));
    cheques.open();
    cheques.append();
    cheques.setValue(QStringLiteral("TaxNo"), QStringLiteral("M"));
    if (anAmount) {
        cheques.setValue(QStringLiteral("MoneyT"), stored);
        cheques.post();
        QCOMPARE(db->select(QStringLiteral("select MoneyT from bank_check where TaxNo = 'M'")).value(0).value(0).toLongLong(), 125000);
        db->execute(QStringLiteral("delete from bank_check"));
    } else {
        QVERIFY_THROWS_EXCEPTION(DbError, cheques.setValue(QStringLiteral("MoneyT"), stored));
        cheques.cancel();
        QCOMPARE(count(*db, QStringLiteral("select count(*) from bank_check where TaxNo = 'M'")), 0);
    }

    // Written by another program as text: reading it is an error, not an amount of 0.00.
    other->execute(QStringLiteral("insert into bank_check (TaxNo, MoneyT) values ('M', :m)"), {{QStringLiteral(":m"), stored}});
    cheques.close();
    try {
        cheques.open();
        QFAIL(qPrintable(QStringLiteral("read as %1").arg(cheques.text(QStringLiteral("MoneyT")))));
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::BadValue);
        QCOMPARE(e.subject(), QStringLiteral("金额"));
    }
}

// A compaction closes the connection and puts a new file in place of the old one (rows renumbered):
// the open data sets read their rows again, and an edit pending on one is dropped, saying so.
void TestDataSet::reopenedFileIsReadAgain()
{
    DataSet customers(db.get());
    customers.setTableName(QStringLiteral("Customer"));
    customers.open();
    customers.moveTo(1);
    customers.edit();
    customers.setValue(QStringLiteral("PhoneNumber"), QStringLiteral("999"));
    QSignalSpy discarded(&customers, &DataSet::editDiscarded);
    db->close();
    other->execute(QStringLiteral("delete from Customer where CompanyCode = 'X0'"));
    db->open();
    QCOMPARE(discarded.size(), 1);
    QCOMPARE(customers.state(), DataSet::Browse);
    QCOMPARE(customers.recordCount(), 2);
    QCOMPARE(customers.text(QStringLiteral("CompanyCode")), QStringLiteral("C001")); // the row it was on
    QCOMPARE(phoneOf(QStringLiteral("C001")), QStringLiteral("111"));
}

void TestDataSet::movingNeverStoresAPendingEdit_data()
{
    QTest::addColumn<QString>("move");
    QTest::newRow("moveTo") << "moveTo";
    QTest::newRow("first") << "first";
    QTest::newRow("next") << "next";
    QTest::newRow("locate") << "locate";
    QTest::newRow("append") << "append";
}

void TestDataSet::movingNeverStoresAPendingEdit()
{
    QFETCH(QString, move);
    DataSet customers(db.get());
    customers.setTableName(QStringLiteral("Customer"));
    customers.setIndexFieldNames(QStringLiteral("CompanyCode"));
    customers.open();
    customers.moveTo(1);
    customers.edit();
    customers.setValue(QStringLiteral("CompanyName"), QStringLiteral("未保存的名称"));
    try {
        if (move == u"moveTo")
            customers.moveTo(2);
        else if (move == u"first")
            customers.first();
        else if (move == u"next")
            customers.next();
        else if (move == u"locate")
            customers.locate(QStringLiteral("CompanyCode"), {QStringLiteral("X0")});
        else
            customers.append();
        QFAIL("the data set left a row with a pending edit");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::Editing);
    }
    QCOMPARE(count(*db, QStringLiteral("select count(*) from Customer where CompanyName = '未保存的名称'")), 0);
    QCOMPARE(customers.state(), DataSet::Edit); // the owner decides
    QCOMPARE(customers.recNo(), 1);
    customers.cancel();
}

// The model over a data set, and a sorting proxy over the model, under Qt's own checks.
void TestDataSet::modelAnnouncesEveryChange()
{
    DataSet customers(db.get());
    customers.setTableName(QStringLiteral("Customer"));
    customers.setIndexFieldNames(QStringLiteral("CompanyCode"));
    DataSetModel model(&customers);
    QSortFilterProxyModel sorted;
    sorted.setSourceModel(&model);
    sorted.sort(0, Qt::DescendingOrder);
    QAbstractItemModelTester modelTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester proxyTester(&sorted, QAbstractItemModelTester::FailureReportingMode::QtTest);
    customers.open();
    QCOMPARE(model.rowCount(), 3);

    customers.append(); // shown as a fourth row
    QCOMPARE(model.rowCount(), 4);
    customers.setValue(QStringLiteral("CompanyCode"), QStringLiteral("C005"));
    QCOMPARE(model.index(3, 0).data().toString(), QStringLiteral("C005"));
    customers.cancel();
    QCOMPARE(model.rowCount(), 3);

    customers.append();
    customers.setValue(QStringLiteral("CompanyCode"), QStringLiteral("C005"));
    customers.post();
    QCOMPARE(model.rowCount(), 4);

    customers.first();
    customers.deleteRecord();
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(sorted.rowCount(), 3);
    customers.last();
    customers.deleteRecord();
    QCOMPARE(model.rowCount(), 2);

    other->execute(QStringLiteral("insert into Customer (CompanyCode) values ('C000')"));
    customers.refresh();
    QCOMPARE(model.rowCount(), 3);
    customers.close();
    QCOMPARE(model.rowCount(), 0);
}

// A delete of the query window that the database refuses says why, in the clerk's words.
void TestDataSet::queryDeleteKeepsTheErrorKind()
{
    db->execute(QStringLiteral("insert into bank_check (TaxNo, TemplateCode, Payee) values ('T1', '001', '甲')"));
    QueryKind kind = QueryKind::bankCheck();
    kind.describe(*db);
    QueryModel model(db.get(), kind);
    model.setScope(QStringLiteral("T1"), QStringLiteral("001"));
    model.select();
    QCOMPARE(model.rowCount(), 1);
    db->execute(QStringLiteral("pragma query_only = 1")); // as a file that cannot be written
    try {
        model.deleteRows({model.rowId(0)});
        QFAIL("the delete was not refused");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::ReadOnly);
    }
    db->execute(QStringLiteral("pragma query_only = 0"));
    QCOMPARE(count(*db, QStringLiteral("select count(*) from bank_check")), 1);
}

QTEST_MAIN(TestDataSet)
#include "tst_dataset.moc"
