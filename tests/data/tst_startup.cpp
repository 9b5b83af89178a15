// Start-up of the data module against copies of the shipped databases, and how the program
// ends when start-up fails.
#include "app/Application.h"
#include "data/DataMUnit.h"
#include "data/MessageTable.h"
#include "data/Settings.h"
#include "libs/platform/ProcessStart.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {

// Runs statements on a program-folder database outside the data module.
void sql(const QString &file, const QStringList &statements, const QVariantList &binds = {})
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(file);
        // The connection handle lives only inside this inner scope, so it is gone before
        // removeDatabase runs and Qt does not report the "fixture" connection as still in use. A
        // failed QVERIFY returns from this helper only, not from the calling test, and the scope
        // still closes first.
        QVERIFY(db.open());
        for (const QString &s : statements) {
            QSqlQuery q(db);
            QVERIFY2(q.prepare(s), qPrintable(s));
            // Every bind value goes to each statement that contains a question mark, and none go
            // to the others. With templateRefresh's single build time, only the Basic_Report_Bak
            // insert gets it, and the delete statements get nothing.
            for (const QVariant &b : binds)
                if (s.contains(u'?'))
                    q.addBindValue(b);
            QVERIFY2(q.exec(), qPrintable(s));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

// Returns the columns of the first row only. Nothing here is verified, so a failed open, a failed
// query or an empty result all give an empty list, whose value(0) is an invalid variant that reads
// as 0 or as an empty string.
QVariantList row(const QString &file, const QString &statement)
{
    QVariantList values;
    {
        // This uses a connection name of its own, so a read never collides with a "fixture"
        // connection from sql().
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        q.exec(statement);
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return values;
}

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name, which then runs once per row.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test and before every data row, so each one gets a fresh environment, with
    // an empty list of shown messages and an empty registry. Assigning the new environment
    // destroys the previous one.
    void init() { env = std::make_unique<TestEnvironment>(); }
    void withoutSettingsFile();
    void languageOneOpensTraditionalFile();
    void unknownLanguageEnds();
    void missingDatabaseFailsAtConnect();
    void fileThatIsNoDatabase();
    void pendingUpgrade_data();
    void pendingUpgrade();
    void oldFileGetsBankNumOnce();
    void templateRefresh_data();
    void templateRefresh();
    void failedStartEndsWithStatus_data();
    void failedStartEndsWithStatus();
    void damagedTemplateFileAdvice();

private:
    std::unique_ptr<TestEnvironment> env;
};

void TestStartup::withoutSettingsFile()
{
    ProgramFolder folder;
    // Both flags are set beforehand, so the later checks prove that start-up overwrites them when
    // there is no set.ini, rather than leaving them as they were.
    DXYuan = MonthAdd0 = true;
    TDataM dm(folder.path());
    QCOMPARE(dm.DataModuleCreate(), TDataM::StartResult::Ready);
    QVERIFY(env->messages->shown.isEmpty());
    QCOMPARE(Language, 0);
    QCOMPARE(DbConnection::dataSource(dm.ConnData->connectionString()), folder.file(QStringLiteral("pj.mdb")));
    // The connection string for the traditional file is prepared even while language 0 opens
    // pj.mdb.
    QVERIFY(ConnStrBig5.contains(QStringLiteral("pjft.mdb;Persist Security Info=False;Jet OLEDB:Database Password=5e646bf536f033aa1064")));
    QVERIFY(!DXYuan);
    QVERIFY(!MonthAdd0);
    QVERIFY(dm.CompanyTable->isActive());
    // Two entries per currency, symbol first; banks and bill types one each, in table order.
    const auto currencies = row(folder.file(QStringLiteral("pj.mdb")), QStringLiteral("select count(*) from MoneyKind"));
    // Each currency row gives a symbol=name line and a name=symbol line, so 3 rows in MoneyKind
    // would give 6 entries.
    QCOMPARE(MoneyList.count(), 2 * currencies.value(0).toInt());
    QCOMPARE(MoneyList.lines().first(), QStringLiteral("￥=人民币"));
    QCOMPARE(MoneyList.lines().at(1), QStringLiteral("人民币=￥"));
    QCOMPARE(BillTypeList.count(), 7);
    QCOMPARE(BillTypeList.value(QStringLiteral("进帐单")), QStringLiteral("002"));
    QCOMPARE(BankList.value(QStringLiteral("中国银行")), QStringLiteral("003"));
    // The shipped database yields no bank accounts, so the list is empty after start-up.
    QCOMPARE(BankAccountList.count(), 0);
}

void TestStartup::languageOneOpensTraditionalFile()
{
    ProgramFolder folder;
    // Language 1 in the App section selects pjft.mdb, and DXYuan set to true here must survive
    // start-up, unlike the default case.
    IniWriteInteger(folder.file(QStringLiteral("set.ini")), QStringLiteral("App"), QStringLiteral("Language"), 1);
    IniWriteBool(folder.file(QStringLiteral("set.ini")), QStringLiteral("App"), QStringLiteral("DXYuan"), true);
    TDataM dm(folder.path());
    QCOMPARE(dm.DataModuleCreate(), TDataM::StartResult::Ready);
    QCOMPARE(DbConnection::dataSource(dm.ConnData->connectionString()), folder.file(QStringLiteral("pjft.mdb")));
    QCOMPARE(MoneyList.value(QStringLiteral("￥")), QStringLiteral("人民幣"));
    QCOMPARE(SCnMoneyRMB, QStringLiteral("人民幣")); // the messages follow the language
    QVERIFY(DXYuan);
}

void TestStartup::unknownLanguageEnds()
{
    ProgramFolder folder;
    // Any language other than 0 or 1 is refused before a connection is attempted, as the final
    // check shows.
    IniWriteInteger(folder.file(QStringLiteral("set.ini")), QStringLiteral("App"), QStringLiteral("Language"), 2);
    TDataM dm(folder.path());
    QCOMPARE(dm.DataModuleCreate(), TDataM::StartResult::Ended);
    QCOMPARE(env->messages->shown.size(), 1);
    QCOMPARE(env->messages->shown.first().first, QStringLiteral("Languages is not exist!"));
    // The second member of the shown entry is the message kind passed with the text. Here it is
    // compared with the literal 1.
    QCOMPARE(env->messages->shown.first().second, 1);
    QVERIFY(!dm.ConnData->isConnected());
}

void TestStartup::missingDatabaseFailsAtConnect()
{
    ProgramFolder folder;
    // QVERIFY fails the test if the copy had no pj.mdb to remove.
    QVERIFY(QFile::remove(folder.file(QStringLiteral("pj.mdb"))));
    TDataM dm(folder.path());
    QCOMPARE(dm.DataModuleCreate(), TDataM::StartResult::Ended);
    QCOMPARE(env->messages->shown.size(), 1);
    const QString text = env->messages->shown.first().first;
    // The fixed message, then the cause in the clerk's words, then the technical detail.
    QVERIFY(text.startsWith(QStringLiteral("连接数据库发生错误！\r\n") + SCnDbErrCannotOpen + QStringLiteral("\r\nEDatabaseError ")));
    // The message ends with a line marking the connect step and then the program folder itself,
    // not the database file name.
    QVERIFY(text.endsWith(QStringLiteral("\r\n准备连接\r\n") + folder.path()));
    QVERIFY(!QFile::exists(folder.file(QStringLiteral("pj.mdb")))); // never created
}

void TestStartup::fileThatIsNoDatabase()
{
    ProgramFolder folder;
    QFile f(folder.file(QStringLiteral("pj.mdb")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 4096 bytes of one letter form no database header, so opening fails at connect. Only the
    // connect-step marker is checked, not the cause text.
    f.write(QByteArray(4096, 'x'));
    f.close();
    TDataM dm(folder.path());
    QCOMPARE(dm.DataModuleCreate(), TDataM::StartResult::Ended);
    QVERIFY(env->messages->shown.first().first.contains(QStringLiteral("\r\n准备连接\r\n")));
}

void TestStartup::pendingUpgrade_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("updaterPresent");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("message");
    // The enum values are stored as ints so that the data table can hold them.
    const int pending = int(TDataM::StartResult::UpdatePending);
    const int ready = int(TDataM::StartResult::Ready);
    QTest::newRow("update, program present") << "update" << true << pending << true << QString();
    QTest::newRow("update, program missing") << "update" << false << pending << false << QStringLiteral("升级程序updatetool.exe不存在！");
    // The registry value is compared exactly: only the lowercase "update" starts an upgrade, and
    // other spellings start normally with nothing run.
    QTest::newRow("Update is no upgrade") << "Update" << true << ready << false << QString();
    QTest::newRow("UPDATE is no upgrade") << "UPDATE" << true << ready << false << QString();
}

void TestStartup::pendingUpgrade()
{
    QFETCH(QString, value);
    QFETCH(bool, updaterPresent);
    QFETCH(int, result);
    QFETCH(bool, started);
    QFETCH(QString, message);
    ProgramFolder folder;
    if (updaterPresent) {
        // An empty file is enough, because only its existence is tested and the process starter
        // below never launches it.
        QFile f(folder.file(QStringLiteral("updatetool.exe")));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    env->registry->values.insert(QStringLiteral("\\SOFTWARE\\Corvane\\Tallyfern\\setup"), value);
    QStringList ran;
    // The lambda replaces real process launching: it only records the program path and reports
    // success. The expected list therefore holds the updater's full path exactly when an upgrade
    // is started.
    setProcessStarter([&](const QString &program) { ran << program; return true; });
    TDataM dm(folder.path());
    QCOMPARE(int(dm.DataModuleCreate()), result);
    QCOMPARE(ran, started ? QStringList{folder.file(QStringLiteral("updatetool.exe"))} : QStringList());
    if (message.isEmpty())
        QVERIFY(env->messages->shown.isEmpty());
    else
        QCOMPARE(env->messages->shown.value(0).first, message);
}

void TestStartup::oldFileGetsBankNumOnce()
{
    ProgramFolder folder;
    const QString db = folder.file(QStringLiteral("pj.mdb"));
    // Both bank triggers are dropped before the column, so the file ends up without BankNum. The
    // next check reads the stored table SQL to confirm it.
    sql(db, {QStringLiteral("drop trigger bank_width_insert"), QStringLiteral("drop trigger bank_width_update"),
             QStringLiteral("alter table bank drop column BankNum")});
    QVERIFY(!row(db, QStringLiteral("select sql from sqlite_master where name = 'bank'")).value(0).toString().contains(QStringLiteral("BankNum")));
    {
        // The first data module lives only in this scope, so it is destroyed before the file is
        // altered again.
        TDataM dm(folder.path());
        QCOMPARE(dm.DataModuleCreate(), TDataM::StartResult::Ready);
        // The column added by start-up is looked up in lower case.
        QVERIFY(TDataM::FieldExists(*dm.ConnData, QStringLiteral("bank"), QStringLiteral("banknum")));
    }
    // A second start finds the field (in any case) and runs no statement: a second
    // "alter table" would fail on the duplicate column and end the start-up.
    sql(db, {QStringLiteral("alter table bank rename column BankNum to banknum")});
    TDataM again(folder.path());
    QCOMPARE(again.DataModuleCreate(), TDataM::StartResult::Ready);
    QVERIFY(env->messages->shown.isEmpty());
}

void TestStartup::templateRefresh_data()
{
    QTest::addColumn<QString>("bakBuildTime");
    QTest::addColumn<bool>("withReportRow");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<bool>("bakRefreshed");
    QTest::addColumn<bool>("reportRefreshed");
    // Rows one and two put a build time just before the threshold and one second after it. The row
    // with no template row refreshes only the backup. The row with no file refreshes nothing. An
    // empty build time is stored as NULL and is refreshed like an old one.
    QTest::newRow("before the threshold") << "2011-02-28 00:00:00" << true << true << true << true;
    QTest::newRow("at the threshold") << "2011-03-01 00:00:01" << true << true << false << false;
    QTest::newRow("no template row") << "2011-02-28 00:00:00" << false << true << true << false;
    QTest::newRow("no file") << "2011-02-28 00:00:00" << true << false << false << false;
    QTest::newRow("empty build time") << "" << true << true << true << true;
}

void TestStartup::templateRefresh()
{
    QFETCH(QString, bakBuildTime);
    QFETCH(bool, withReportRow);
    QFETCH(bool, withFile);
    QFETCH(bool, bakRefreshed);
    QFETCH(bool, reportRefreshed);
    ProgramFolder folder;
    const QString db = folder.file(QStringLiteral("pj.mdb"));
    // If the copied program folder already ships this file, its bytes are kept. Otherwise
    // placeholder bytes are written. Either way fileBytes holds what a refresh must copy into
    // TemplateData.
    const QString file = folder.file(QStringLiteral("mb/通用支票2010.rmf"));
    QByteArray fileBytes;
    if (withFile) {
        QFile f(file);
        if (!f.exists()) {
            QDir().mkpath(QFileInfo(file).absolutePath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("template bytes");
            f.close();
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        fileBytes = f.readAll();
    } else {
        // The return value is ignored because the file may not exist at all.
        QFile::remove(file);
    }
    // Both '001' rows are replaced. Their TemplateData is the single byte x'00', which differs
    // from the file, so equal bytes afterwards prove that a refresh copied the file.
    QStringList statements{QStringLiteral("delete from Basic_Report_Bak where TemplateCode = '001'"),
                           QStringLiteral("delete from Basic_Report where TemplateCode = '001'"),
                           QStringLiteral("insert into Basic_Report_Bak (TemplateCode, TemplateName, BuildTime, EditTime, TemplateData) "
                                          "values ('001', '通用支票', nullif(?, ''), '2010-01-01 00:00:00', x'00')")};
    // The report row carries an older build time and an EditMan. A refresh must keep the EditMan.
    if (withReportRow)
        statements << QStringLiteral("insert into Basic_Report (TemplateCode, TemplateName, BuildTime, EditTime, EditMan, TemplateData) "
                                     "values ('001', '通用支票', '2009-01-01 00:00:00', '2010-01-01 00:00:00', 'someone', x'00')");
    sql(db, statements, {bakBuildTime});

    // One second is subtracted because the stored build time has whole seconds. If start-up begins
    // at 10:00:00.700, then before is 09:59:59.700, and a stamp of 10:00:00 still passes the
    // check.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    TDataM dm(folder.path());
    QCOMPARE(dm.DataModuleCreate(), TDataM::StartResult::Ready);
    const QVariantList bak = row(db, QStringLiteral("select BuildTime, TemplateData, EditTime from Basic_Report_Bak where TemplateCode = '001'"));
    const QVariantList rep = row(db, QStringLiteral("select BuildTime, TemplateData, EditTime, EditMan from Basic_Report where TemplateCode = '001'"));
    QCOMPARE(bak.value(1).toByteArray() == fileBytes, bakRefreshed);
    // The refresh never touches EditTime.
    QCOMPARE(bak.value(2).toString(), QStringLiteral("2010-01-01 00:00:00"));
    if (bakRefreshed)
        QVERIFY(QDateTime::fromString(bak.value(0).toString(), Qt::ISODate) >= before);
    else
        QCOMPARE(bak.value(0).toString(), bakBuildTime);
    if (withReportRow) {
        QCOMPARE(rep.value(1).toByteArray() == fileBytes, reportRefreshed);
        // The two build times match only after a refresh, since the report row started with a
        // different, older time.
        QCOMPARE(rep.value(0) == bak.value(0), reportRefreshed); // the same new build time
        QCOMPARE(rep.value(3).toString(), QStringLiteral("someone"));
    }
}

void TestStartup::failedStartEndsWithStatus_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("removeDatabase");
    QTest::addColumn<QString>("message"); // the start of the one message shown
    QTest::addColumn<QString>("mentions");
    // The cause in the clerk's words follows on its own line, the technical detail after it.
    const QString connectError = SCnConnectError + QStringLiteral("\r\n");
    QTest::newRow("users table missing") << QStringList{QStringLiteral("drop table users")} << false << connectError
                                         << QStringLiteral("users");
    QTest::newRow("database missing") << QStringList() << true << connectError << QStringLiteral("pj.mdb");
    QTest::newRow("no company") << QStringList{QStringLiteral("delete from Company")} << false
                                << SCnLoginNoCompany << QString();
}

// Every start-up that cannot reach the log-in shows one message, in Chinese with the error,
// and ends the program with a failure status.
void TestStartup::failedStartEndsWithStatus()
{
    QFETCH(QStringList, statements);
    QFETCH(bool, removeDatabase);
    QFETCH(QString, message);
    QFETCH(QString, mentions);
    ProgramFolder folder;
    const QString db = folder.file(QStringLiteral("pj.mdb"));
    if (!statements.isEmpty())
        sql(db, statements);
    if (removeDatabase)
        QVERIFY(QFile::remove(db));
    TDataM dm(folder.path());
    // A failed start-up makes startUp return the exit status 1 instead of an empty optional.
    QCOMPARE(startUp(dm), std::optional<int>(1));
    QCOMPARE(env->messages->shown.size(), 1);
    // Each shown entry pairs the text with its message kind.
    const auto [text, kind] = env->messages->shown.first();
    QVERIFY2(text.startsWith(message), qPrintable(text));
    QVERIFY2(text.contains(mentions), qPrintable(text));
    QCOMPARE(kind, int(MsgError));
}

// A damaged cheque template file ends the start before the log-in: the advice is one the clerk
// can follow from outside the program (no window of it is reachable), and names the file.
void TestStartup::damagedTemplateFileAdvice()
{
    ProgramFolder folder;
    // A build time before the threshold makes start-up refresh from the file, so it reads the
    // damaged file written below.
    sql(folder.file(QStringLiteral("pj.mdb")), {QStringLiteral("update Basic_Report_Bak set BuildTime = '2011-02-28 00:00:00' "
                                                               "where TemplateCode = '001'")});
    const QString file = folder.file(QStringLiteral("mb/通用支票2010.rmf"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("{ not a template");
    f.close();
    TDataM dm(folder.path());
    QCOMPARE(startUp(dm), std::optional<int>(1));
    QCOMPARE(env->messages->shown.size(), 1);
    const QString text = env->messages->shown.first().first;
    // The file is named by its path relative to the program folder, not by the test's temporary
    // absolute path.
    QVERIFY2(text.contains(fillMessage(SCnTemplateFileDamaged, QStringLiteral("mb/通用支票2010.rmf"))), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("数据维护")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("模板更新")), qPrintable(text));
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
