// The data module's record rules and the data-set layer's guarantees: widths, exact money,
// master/detail, all-or-nothing transactions and slots run as user actions.
#include "data/DataMUnit.h"
#include "data/UserAction.h"
#include "libs/dataset/DbError.h"
#include "tests/support/TestSupport.h"

#include <QLineEdit>
#include <QtTest>

// Each case gets a fresh environment, program folder and data module from init. The env member is
// not reset in cleanup; the next init replaces it.
class TestRecords : public QObject
{
    Q_OBJECT
private slots:
    void init();
    // The data module is dropped before the folder its database lives in.
    void cleanup() { dm.reset(); folder.reset(); }
    void newRecordWithoutRequiredFieldIsDropped_data();
    void newRecordWithoutRequiredFieldIsDropped();
    void changedRecordGetsEveryOldValueBack();
    void blanksAreNotEmpty();
    void textLongerThanItsFieldIsRefused();
    void moneyIsExact();
    void bankFollowsTheCompany();
    void transactionIsAllOrNothing();
    void slotsRunAsUserActions();

private:
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
};

// DataModuleCreate must report Ready before any case runs. Bank is opened here because several
// cases read it at once and expect rows in it.
void TestRecords::init()
{
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    dm = std::make_unique<TDataM>(folder->path());
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    dm->Bank->open();
}

// Each row names a table and the fields that are filled, each row leaving one required field out.
// A pair is split on its first '=' only.
void TestRecords::newRecordWithoutRequiredFieldIsDropped_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("filled"); // field=value
    QTest::newRow("bank without code") << "bank" << QStringList{"Bank=某支行", "Account=123"};
    QTest::newRow("bank without account") << "bank" << QStringList{"Bank=某支行", "BankCode=001"};
    QTest::newRow("bank list without name") << "Basic_bank" << QStringList{"BankCode=099"};
    QTest::newRow("currency without symbol") << "MoneyKind" << QStringList{"MoneyName=卢布"};
    QTest::newRow("link without template") << "Basic_Report_Link" << QStringList{"BankCode=001", "TemplateTypeCode=001"};
}

void TestRecords::newRecordWithoutRequiredFieldIsDropped()
{
    QFETCH(QString, table);
    QFETCH(QStringList, filled);
    DataSet *ds = table == u"bank" ? dm->Bank
                : table == u"Basic_bank" ? dm->BasicBankTable
                : table == u"MoneyKind" ? dm->MoneyKind : dm->BasicReportLinkTable;
    if (!ds->isActive())
        ds->open();
    const int before = ds->recordCount();
    // The stored count is read straight from the database, to prove the post wrote nothing and did
    // not merely hide the row in the data set.
    const int stored = dm->ConnData->select(QStringLiteral("select count(*) from ") + quoteName(table)).value(0).value(0).toInt();
    bool reachedEnd = false;
    // runUserAction returns false when the action stops early. The flag shows that the post itself
    // ended it, with no message, leaving the data set in Browse and its row count unchanged.
    const bool completed = runUserAction([&] {
        ds->append();
        for (const QString &f : filled)
            ds->setValue(f.section(u'=', 0, 0), f.section(u'=', 1));
        ds->post();
        reachedEnd = true;
    });
    QVERIFY(!completed);
    QVERIFY(!reachedEnd);                      // the action ended at the post
    QVERIFY(env->messages->shown.isEmpty());   // silently
    QCOMPARE(ds->state(), DataSet::Browse);
    QCOMPARE(ds->recordCount(), before);
    QCOMPARE(dm->ConnData->select(QStringLiteral("select count(*) from ") + quoteName(table)).value(0).value(0).toInt(), stored);
}

// A refused post of an edited record must restore every field it changed, not just the one that
// failed. The refresh then confirms that the database still holds the old value.
void TestRecords::changedRecordGetsEveryOldValueBack()
{
    DataSet *bank = dm->Bank;
    QVERIFY(!bank->isEmpty());
    const QString oldBank = bank->text(QStringLiteral("Bank"));
    const QString oldAccount = bank->text(QStringLiteral("Account"));
    QVERIFY(!runUserAction([&] {
        bank->edit();
        bank->setValue(QStringLiteral("Bank"), QStringLiteral("改过的银行"));
        // The empty Account is what makes the post fail, and the Bank change made before it must
        // be undone too.
        bank->setValue(QStringLiteral("Account"), QString());
        bank->post();
    }));
    QCOMPARE(bank->text(QStringLiteral("Bank")), oldBank);
    QCOMPARE(bank->text(QStringLiteral("Account")), oldAccount);
    bank->refresh();
    QCOMPARE(bank->text(QStringLiteral("Bank")), oldBank);
}

// A text of blanks only counts as filled for a required field and is stored as it is, not trimmed.
void TestRecords::blanksAreNotEmpty()
{
    DataSet *bank = dm->Bank;
    const int before = bank->recordCount();
    QVERIFY(runUserAction([&] {
        bank->append();
        bank->setValue(QStringLiteral("Bank"), QStringLiteral("   "));
        bank->setValue(QStringLiteral("Account"), QStringLiteral("622200000001"));
        bank->setValue(QStringLiteral("BankCode"), QStringLiteral("001"));
        bank->post();
    }));
    QCOMPARE(bank->recordCount(), before + 1);
    QCOMPARE(bank->text(QStringLiteral("Bank")), QStringLiteral("   "));
}

void TestRecords::textLongerThanItsFieldIsRefused()
{
    DataSet *bank = dm->Bank;
    const int before = bank->recordCount();
    bank->append();
    // Fifty-one characters are past the Bank field's width, so post throws. Cancel then leaves the
    // insert so the count can be checked.
    bank->setValue(QStringLiteral("Bank"), QString(51, u'行'));
    bank->setValue(QStringLiteral("Account"), QStringLiteral("1"));
    bank->setValue(QStringLiteral("BankCode"), QStringLiteral("001"));
    QVERIFY_THROWS_EXCEPTION(DbError, bank->post());
    bank->cancel();
    QCOMPARE(bank->recordCount(), before);
    // Statements are guarded by the database itself, not only by the data sets.
    QVERIFY_THROWS_EXCEPTION(DbError, dm->ConnData->execute(
        QStringLiteral("insert into bank_check (TaxNo, Payee) values (:a, :b)"),
        {{QStringLiteral("a"), CurrentTaxNo}, {QStringLiteral("b"), QString(61, u'x')}}));
    // Payee takes 60 characters: 61 is refused by the database itself, while 60 is stored as the
    // only row.
    dm->ConnData->execute(QStringLiteral("insert into bank_check (TaxNo, Payee) values (:a, :b)"),
                          {{QStringLiteral("a"), CurrentTaxNo}, {QStringLiteral("b"), QString(60, u'x')}});
    QCOMPARE(dm->ConnData->select(QStringLiteral("select count(*) from bank_check")).value(0).value(0).toInt(), 1);
}

void TestRecords::moneyIsExact()
{
    const Money a = *Money::parse(u"0.1");
    const Money b = *Money::parse(u"0.2");
    // Money is bound as a QVariant and summed in SQL. The sum comes back as whole units, so 0.1
    // plus 0.2 equals 0.3 with no binary rounding.
    for (const Money m : {a, b})
        dm->ConnData->execute(QStringLiteral("insert into bank_check (TaxNo, MoneyT) values (:a, :b)"),
                              {{QStringLiteral("a"), QStringLiteral("T")}, {QStringLiteral("b"), QVariant::fromValue(m)}});
    const QVariant sum = dm->ConnData->select(QStringLiteral("select sum(MoneyT) from bank_check where TaxNo = :t"),
                                              {{QStringLiteral("t"), QStringLiteral("T")}}).value(0).value(0);
    QCOMPARE(Money::fromUnits(sum.toLongLong()), *Money::parse(u"0.3"));
    DataSet checks(dm->ConnData);
    checks.setSql(QStringLiteral("select MoneyT from bank_check where TaxNo = :t order by ID"));
    checks.setParam(QStringLiteral("t"), QStringLiteral("T"));
    checks.open();
    // Summing through the data set with asMoney gives the same exact 0.3000.
    Money total;
    for (checks.first(); !checks.eof(); checks.next())
        total += checks.asMoney(QStringLiteral("MoneyT"));
    QCOMPARE(total.toString(4), QStringLiteral("0.3000"));
    // Leading zeros parse, and a lone point is zero. Five decimals or a value too large give an
    // empty result, and -1.005 printed to two places becomes -1.01.
    QCOMPARE(Money::parse(u"0012.5")->toString(2), QStringLiteral("12.50"));
    QCOMPARE(Money::parse(u".")->units(), 0);
    QVERIFY(!Money::parse(u"1.23456"));
    QVERIFY(!Money::parse(u"99999999999999999"));
    QCOMPARE(Money::parse(u"-1.005")->toString(2), QStringLiteral("-1.01"));
}

// Bank follows the current CompanyTable row. Moving to the new company shows none of its banks, an
// appended bank takes that company's TaxNo, and moving back hides it again.
void TestRecords::bankFollowsTheCompany()
{
    const QString second = QStringLiteral("110000999999999");
    dm->ConnData->execute(QStringLiteral("insert into Company (TaxNo, CompanyName) values (:a, :b)"),
                          {{QStringLiteral("a"), second}, {QStringLiteral("b"), QStringLiteral("第二公司")}});
    dm->CompanyTable->refresh();
    QVERIFY(dm->CompanyTable->locate(QStringLiteral("TaxNo"), {second}));
    QCOMPARE(dm->Bank->recordCount(), 0);
    dm->Bank->append();
    dm->Bank->setValue(QStringLiteral("Bank"), QStringLiteral("北京分行"));
    dm->Bank->setValue(QStringLiteral("Account"), QStringLiteral("1"));
    dm->Bank->setValue(QStringLiteral("BankCode"), QStringLiteral("003"));
    dm->Bank->post();
    QCOMPARE(dm->Bank->text(QStringLiteral("TaxNo")), second); // the detail takes the master's key
    // Back on the first company, which has banks of its own, no row belongs to the second company.
    dm->CompanyTable->first();
    QVERIFY(dm->Bank->recordCount() >= 1);
    for (dm->Bank->first(); !dm->Bank->eof(); dm->Bank->next())
        QVERIFY(dm->Bank->text(QStringLiteral("TaxNo")) != second);
}

// The first insert succeeds, yet leaving the Transaction by an exception before commit must remove
// it and end the transaction.
void TestRecords::transactionIsAllOrNothing()
{
    auto count = [&] { return dm->ConnData->select(QStringLiteral("select count(*) from bank_check")).value(0).value(0).toInt(); };
    try {
        Transaction t(*dm->ConnData);
        dm->ConnData->execute(QStringLiteral("insert into bank_check (TaxNo) values ('A')"));
        // Eighty characters exceed Payee's width of 60, so this insert throws and commit is never
        // reached.
        dm->ConnData->execute(QStringLiteral("insert into bank_check (TaxNo, Payee) values ('A', :p)"),
                              {{QStringLiteral("p"), QString(80, u'x')}});
        t.commit();
        QFAIL("the second insert was accepted");
    } catch (const DbError &) {
    }
    QCOMPARE(count(), 0);
    QVERIFY(!dm->ConnData->inTransaction());
}

// connectAction hands a slot the signal's arguments when it takes them and none when it does
// not, and each signal is an action of its own: an error is shown once, Abort() is silent.
void TestRecords::slotsRunAsUserActions()
{
    QLineEdit edit;
    QStringList texts;
    int bare = 0, after = 0;
    // Three slots share one signal: one with the text, one with no arguments, and one that throws
    // on "a" and calls Abort on "ab".
    connectAction(&edit, &QLineEdit::textChanged, &edit, [&](const QString &text) { texts << text; });
    connectAction(&edit, &QLineEdit::textChanged, &edit, [&] { ++bare; });
    connectAction(&edit, &QLineEdit::textChanged, &edit, [&](const QString &text) {
        if (text == u"a")
            throw DbError(QStringLiteral("refused"));
        // Abort ends the action here without a message, so after never increases.
        Abort();
        ++after;
    });
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // Two keys give two signals, "a" then "ab". Each runs as its own action, so the throw on the
    // first does not stop the second.
    QTest::keyClicks(&edit, QStringLiteral("ab"));
    QCOMPARE(texts, (QStringList{QStringLiteral("a"), QStringLiteral("ab")}));
    QCOMPARE(bare, 2);
    QCOMPARE(after, 0);
    // Only the throw produced a message; the abort added none.
    QCOMPARE(env->messages->shown.size(), 1);
    // Shown once, the clerk's words first and the error's own text on the last line.
    QVERIFY2(env->messages->shown.first().first.endsWith(QStringLiteral("\r\nEDatabaseError refused")),
             qPrintable(env->messages->shown.first().first));
}

QTEST_MAIN(TestRecords)
#include "tst_records.moc"
