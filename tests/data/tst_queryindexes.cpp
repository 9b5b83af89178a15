// The start-up upgrade gives a database made before them the query windows' indexes, with the
// planner's statistics where the database keeps them, and leaves a current database alone.
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "libs/dataset/DbConnection.h"
#include "libs/dataset/DbError.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

class TestQueryIndexes : public QObject
{
    Q_OBJECT
private slots:
    void upgradeAddsMissingIndexes_data();
    void upgradeAddsMissingIndexes();

private:
    void run(bool statistics);
};

void TestQueryIndexes::upgradeAddsMissingIndexes_data()
{
    QTest::addColumn<bool>("statistics");
    QTest::newRow("without statistics") << false;
    QTest::newRow("with statistics") << true;
}

void TestQueryIndexes::upgradeAddsMissingIndexes()
{
    QFETCH(bool, statistics);
    try {
        run(statistics);
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.message()));
    }
}

void TestQueryIndexes::run(bool statistics)
{
    TestEnvironment env;
    ProgramFolder folder;
    const QStringList names{QStringLiteral("bank_check_amount"), QStringLiteral("bank_hp_amount"), QStringLiteral("bank_check_scope"),
                            QStringLiteral("EMS_SFSY_scope")};
    {
        // An older database: no amount indexes, one scope index missing too.
        DbConnection old;
        AppPath = folder.path();
        old.setConnectionString(TDataM::connectionStringFor(QStringLiteral("pj.mdb")));
        old.open();
        for (const QString &name : names)
            old.execute(QStringLiteral("drop index %1").arg(name));
        old.execute(QStringLiteral("insert into bank_check (TaxNo, TemplateCode, MoneyT) values ('T', '001', 10000)"));
        if (statistics)
            old.execute(QStringLiteral("analyze"));
        for (const QString &name : names)
            QVERIFY(!TDataM::IndexExists(old, name));
    }
    TDataM dm(folder.path());
    DataM = &dm;
    QCOMPARE(dm.DataModuleCreate(), TDataM::StartResult::Ready);
    for (const QString &name : names) {
        QVERIFY2(TDataM::IndexExists(*dm.ConnData, name), qPrintable(name));
        const bool counted = !dm.ConnData->select(QStringLiteral("select 1 from sqlite_master where name = 'sqlite_stat1'")).isEmpty()
                             && !dm.ConnData->select(QStringLiteral("select 1 from sqlite_stat1 where idx = :i"), {{QStringLiteral(":i"), name}}).isEmpty();
        // SQLite keeps statistics for the indexes of tables that hold rows.
        if (name.startsWith(QStringLiteral("bank_check")))
            QCOMPARE(counted, statistics);
    }
    // The query windows' plan for a company's amounts reads the amount index alone.
    const auto plan = dm.ConnData->select(QStringLiteral("explain query plan select ID, MoneyT from bank_check where TaxNo = 'T' "
                                                         "and TemplateCode = '001' order by MoneyT, ID"));
    QVERIFY(!plan.isEmpty());
    QVERIFY2(plan.last().last().toString().contains(QStringLiteral("COVERING INDEX bank_check_amount")), qPrintable(plan.last().last().toString()));
    DataM = nullptr;
}

QTEST_MAIN(TestQueryIndexes)
#include "tst_queryindexes.moc"
