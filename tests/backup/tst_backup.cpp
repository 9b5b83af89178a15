// Data maintenance: a backup restores to exactly the database it was made of, a damaged or
// foreign package changes nothing, clearing needs an administrator, compaction keeps every
// row, and packages cut into volumes join again.
#include "admin/ADOBackUP.h"
#include "admin/BackupTableFile.h"
#include "admin/DataManageUnit.h"
#include "data/DataMUnit.h"
#include "data/MessageTable.h"
#include "data/Settings.h"
#include "libs/dataset/DbError.h"
#include "tests/support/TestSupport.h"

#include "libs/archive/BackupFile.h"

#include <QBuffer>
#include <QProgressBar>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using Snapshot = QMap<QString, QList<QVariantList>>;

namespace {

const QStringList SavedTables = {"bank", "Basic_bank", "Customer", "MoneyKind", "users", "bank_check",
                                 "bank_jzd", "bank_hp", "bank_xjck", "EMS_YZGN", "EMS_YZTC", "EMS_SFSY"};
const QStringList BillTables = {"bank_check", "bank_jzd", "bank_hp", "bank_xjck", "EMS_YZGN", "EMS_YZTC", "EMS_SFSY"};

// Every stored value of the tables, in row order; auto-numbers are left out (a restore
// numbers rows afresh) unless withRowIds asks for the row ids themselves.
Snapshot snapshot(DbConnection &c, const QStringList &tables, bool withRowIds = false)
{
    Snapshot s;
    for (const QString &t : tables) {
        QStringList cols;
        for (const FieldDef &d : c.fieldDefs(t))
            if (d.type != FieldType::AutoInc)
                cols << quoteName(d.name);
        if (withRowIds)
            cols.prepend(QStringLiteral("rowid"));
        s.insert(t, c.select(QStringLiteral("select %1 from %2 order by rowid").arg(cols.join(u','), quoteName(t))));
    }
    return s;
}

QStringList shownTexts(const ScriptedMessages &m)
{
    QStringList texts;
    for (const auto &p : m.shown)
        texts << p.first;
    return texts;
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void backupThenRestoreGivesTheSameDatabase();
    void damagedPackageChangesNothing_data();
    void damagedPackageChangesNothing();
    void foreignDatabaseChangesNothing_data();
    void foreignDatabaseChangesNothing();
    void refusedRowFailsTheRestore();
    void packageStatementsAreNeverRun_data();
    void packageStatementsAreNeverRun();
    void tableFileRefusesDamage_data();
    void tableFileRefusesDamage();
    void restoreFieldsFollowTheSettings();

    void clearingNeedsAnAdministrator_data();
    void clearingNeedsAnAdministrator();
    void clearingIsAllOrNothing();

    void compactionKeepsEveryRow();
    void failedCompactionKeepsTheDatabase();

    void volumesSplitAndJoin();
    void missingVolumeFailsTheRestore();
    void namesAndStatements();
    void readInfoOnOtherFiles();

private:
    void fillBills();
    QString makePackage(const QString &name = QStringLiteral("pack.dat"));
    // A package made by hand: one saved table under the given statement.
    QString handMadePackage(const QByteArray &statement, const BackupTable &table);
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
    std::unique_ptr<QTemporaryDir> out;
};

void TestBackup::init()
{
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    dm = std::make_unique<TDataM>(folder->path());
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    out = std::make_unique<QTemporaryDir>();
    UserStatus = 3;
    fillBills();
}

void TestBackup::cleanup()
{
    dm.reset();
    folder.reset();
    out.reset();
}

// Rows that test the edges of the format: large exact amounts, text with tabs, line breaks
// and backslashes, Chinese, nulls and an empty text.
void TestBackup::fillBills()
{
    DbConnection &c = *dm->ConnData;
    const QString insert = QStringLiteral("insert into bank_check (TaxNo, Payee, MoneyT, Notes, MakeDate, DatePrint, PayerBankPrintWay, Use) "
                                          "values (:a, :b, :c, :d, :e, :f, :g, :h)");
    const QList<QVariantList> rows = {
        {"110101", QStringLiteral("北京某某公司"), qlonglong(1234567890123), QStringLiteral("tab\there\\n\r\nline"),
         "2024-01-15T00:00:00", 1, 2, QStringLiteral("货款")},
        {"110101", QStringLiteral("甲\\乙"), qlonglong(1), QString(), "2023-12-31T00:00:00", 0, 0, QString("")},
        {"110101", QVariant(), qlonglong(-99999999999), QStringLiteral("零"), QVariant(), QVariant(), QVariant(), QVariant()},
    };
    for (const QVariantList &r : rows) {
        QVariantMap p;
        for (int i = 0; i < r.size(); ++i)
            p.insert(QString(QChar(u'a' + i)), r[i]);
        c.execute(insert, p);
    }
    c.execute(QStringLiteral("insert into EMS_SFSY (TaxNo, SenderUnit) values ('110101', :u)"), {{"u", QStringLiteral("顺丰寄件")}});
    c.execute(QStringLiteral("insert into Customer (CompanyCode, CompanyName, Bank, Account) values ('C01', :n, :b, :a)"),
              {{"n", QStringLiteral("客户一")}, {"b", QStringLiteral("工行\n建行")}, {"a", QStringLiteral("1\n2")}});
}

QString TestBackup::makePackage(const QString &name)
{
    TDataManageFrm w(nullptr, dm.get());
    w.FormShow();
    w.edt_Path->setText(out->path());
    w.Edt_FileName->setText(QStringLiteral("  ") + name + QStringLiteral(" "));
    env->messages->shown.clear();
    w.btnOK3->click();
    [&] {
        QCOMPARE(shownTexts(*env->messages), QStringList{SCnBakSucess});
        QCOMPARE(w.ProgressBar->value(), 100); // the backup's bar, not the restore's
        QCOMPARE(w.ProgressBar1->value(), 0);
    }();
    return out->path() + u'/' + name;
}

void TestBackup::backupThenRestoreGivesTheSameDatabase()
{
    DbConnection &c = *dm->ConnData;
    const Snapshot before = snapshot(c, SavedTables);
    const QString package = makePackage();
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(IniReadString(SetIniFile(), AppSection, "BackupPath", {}), package);

    // Change everything the package holds, then restore.
    for (const QString &t : BillTables)
        c.execute(QStringLiteral("delete from ") + t);
    c.execute(QStringLiteral("insert into bank_jzd (TaxNo) values ('x')"));
    c.execute(QStringLiteral("update Customer set CompanyName = 'changed'"));
    c.execute(QStringLiteral("insert into users (UserName, Status) values ('extra', 1)"));
    dm->Customer->open();

    TDataManageFrm w(nullptr, dm.get());
    w.FormShow();
    QCOMPARE(w.edt_bakFilename->text(), package);
    env->messages->shown.clear();
    env->messages->answers = {true};
    w.btnOK4->click();
    QCOMPARE(shownTexts(*env->messages), QStringList{SCnRestoreSucess});
    QCOMPARE(env->messages->asked, QStringList{fillMessage(SCnRestoreMsg, package)});
    QCOMPARE(w.BACK_Datetime_Edit->text().size(), 19);
    QCOMPARE(w.ProgressBar1->value(), 100);
    QCOMPARE(snapshot(c, SavedTables), before);
    // The exact amount, not only an equal snapshot.
    QCOMPARE(c.select("select MoneyT from bank_check where Payee = :p", {{"p", QStringLiteral("北京某某公司")}}).value(0).value(0).toLongLong(),
             qlonglong(1234567890123));
    // The data module's open data sets show the restored rows.
    QVERIFY(dm->Customer->locate("CompanyName", {QStringLiteral("客户一")}));

    // Backing up twice under one name replaces the package.
    const QByteArray first = [&] { QFile f(package); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    c.execute(QStringLiteral("delete from bank_check"));
    makePackage();
    QFile second(package);
    QVERIFY(second.open(QIODevice::ReadOnly));
    QVERIFY(second.size() < first.size());
}

void TestBackup::damagedPackageChangesNothing_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("cause"); // what the clerk is told first, when it is certain
    QTest::newRow("cut in half") << "half" << SCnRestoreError << SCnBakErrDamaged;
    QTest::newRow("last byte missing") << "chop1" << SCnRestoreError << SCnBakErrDamaged;
    QTest::newRow("byte flipped in the archive") << "flip" << SCnRestoreError << QString();
    QTest::newRow("signature broken") << "signature" << SCnBakFileFormatNotRight << QString();
    QTest::newRow("extension in capitals") << "capitals" << SCnBakFileFormatNotRight << QString();
    QTest::newRow("no such file") << "missing" << SCnBakFileNotExist << QString();
    QTest::newRow("a folder") << "folder" << SCnBakFileNotExist << QString();
}

void TestBackup::damagedPackageChangesNothing()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    QFETCH(QString, cause);
    QString package = makePackage();
    QVERIFY(!QTest::currentTestFailed());
    DbConnection &c = *dm->ConnData;
    c.execute(QStringLiteral("delete from bank_check where MoneyT = 1"));
    const Snapshot before = snapshot(c, SavedTables, true);

    QFile f(package);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    if (damage == u"half")
        bytes.truncate(bytes.size() / 2);
    else if (damage == u"chop1")
        bytes.chop(1);
    else if (damage == u"flip")
        bytes[bytes.size() - 40] = char(bytes[bytes.size() - 40] ^ 0x5a);
    else if (damage == u"signature")
        bytes[3] = 'x';
    f.resize(0);
    f.seek(0);
    f.write(bytes);
    f.close();
    if (damage == u"capitals") {
        QVERIFY(QFile::rename(package, out->path() + "/PACK.DAT"));
        package = out->path() + "/PACK.DAT";
    } else if (damage == u"missing") {
        QFile::remove(package);
    } else if (damage == u"folder") {
        package = out->path();
    }

    TDataManageFrm w(nullptr, dm.get());
    w.FormShow();
    w.edt_bakFilename->setText(package);
    env->messages->shown.clear();
    env->messages->answers = {true};
    w.btnOK4->click();
    // The archive may first say in its own words what it found.
    const QStringList texts = shownTexts(*env->messages);
    QVERIFY(!texts.isEmpty() && texts.size() <= 2);
    QCOMPARE(texts.last(), message);
    if (!cause.isEmpty()) {
        // A cut-off package is called incomplete or damaged, never a file that cannot be read;
        // the technical detail follows on a line of its own.
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts.first().startsWith(cause + QStringLiteral("\r\n")), qPrintable(texts.first()));
        QVERIFY(!texts.first().contains(QStringLiteral("Cannot read file")));
    }
    QCOMPARE(snapshot(c, SavedTables, true), before);
}

void TestBackup::foreignDatabaseChangesNothing_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("missingField");
    QTest::newRow("a saved table is missing") << "drop table EMS_SFSY" << false;
    QTest::newRow("a saved field is missing") << "alter table Customer rename column Linkman to Contact" << true;
}

void TestBackup::foreignDatabaseChangesNothing()
{
    QFETCH(QString, change);
    QFETCH(bool, missingField);
    DbConnection &c = *dm->ConnData;
    const QString package = makePackage();
    QVERIFY(!QTest::currentTestFailed());
    c.execute(QStringLiteral("delete from bank_check where MoneyT = 1"));
    c.execute(change);
    c.schemaChanged();
    QStringList tables = SavedTables;
    if (change.contains("drop table"))
        tables.removeAll("EMS_SFSY");
    const Snapshot before = snapshot(c, tables, true);

    TADOBackUP backup;
    backup.ADOConnection = &c;
    bool threw = false;
    try {
        QVERIFY(!backup.Restore(package));
    } catch (const MissingFieldError &e) {
        threw = true;
        QCOMPARE(e.message(), missingFieldMessage("Customer", "Linkman"));
    }
    QCOMPARE(threw, missingField);
    QCOMPARE(snapshot(c, tables, true), before);

    // Through the window the same ends as "恢复失败！".
    TDataManageFrm w(nullptr, dm.get());
    w.edt_bakFilename->setText(package);
    env->messages->shown.clear();
    env->messages->answers = {true};
    w.btnOK4->click();
    QCOMPARE(shownTexts(*env->messages), QStringList{SCnRestoreError});
    QCOMPARE(snapshot(c, tables, true), before);
}

void TestBackup::refusedRowFailsTheRestore()
{
    // A package (made by hand) with a text longer than its column: the database refuses that
    // row, and the whole restore fails instead of dropping it.
    DbConnection &c = *dm->ConnData;
    BackupTable t;
    t.fields = {{"BankCode", FieldType::Text}, {"Bank", FieldType::Text}};
    t.rows = {{"001", QStringLiteral("好")}, {"002", QString(60, u'长')}};
    QString package = handMadePackage("Select * from Basic_bank", t);
    QVERIFY(!QTest::currentTestFailed());

    const Snapshot before = snapshot(c, SavedTables, true);
    TADOBackUP backup;
    backup.ADOConnection = &c;
    QVERIFY(!backup.Restore(package));
    QCOMPARE(snapshot(c, SavedTables, true), before);
    t.rows.removeLast(); // the same package without the long row restores
    package = handMadePackage("Select * from Basic_bank", t);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(backup.Restore(package));
    QCOMPARE(c.select("select BankCode, Bank from Basic_bank"), (QList<QVariantList>{{"001", QStringLiteral("好")}}));
}

void TestBackup::packageStatementsAreNeverRun_data()
{
    QTest::addColumn<QByteArray>("statement");
    QTest::newRow("a where clause") << QByteArray("Select * from Basic_bank Where BankCode <> 'x' or 1=1");
    QTest::newRow("a view") << QByteArray("Select * from report_view");
    QTest::newRow("a second statement") << QByteArray("Select * from Basic_bank;delete from users");
    QTest::newRow("no such table") << QByteArray("Select * from nothing_here");
}

// The statements of a package are its own words: only a whole table of this database is ever
// emptied and refilled, and nothing from the package runs as SQL.
void TestBackup::packageStatementsAreNeverRun()
{
    QFETCH(QByteArray, statement);
    DbConnection &c = *dm->ConnData;
    BackupTable t;
    t.fields = {{"BankCode", FieldType::Text}, {"Bank", FieldType::Text}};
    t.rows = {{"001", QStringLiteral("好")}};
    const QString package = handMadePackage(statement, t);
    QVERIFY(!QTest::currentTestFailed());
    const Snapshot before = snapshot(c, SavedTables, true);
    TADOBackUP backup;
    backup.ADOConnection = &c;
    QVERIFY(!backup.Restore(package));
    QCOMPARE(snapshot(c, SavedTables, true), before);
}

QString TestBackup::handMadePackage(const QByteArray &statement, const BackupTable &table)
{
    const QString work = out->path() + "/w/";
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    QFile sql(work + "_SQL.Txt"), map(work + "_TblMap.txt"), data(work + "Dat00001");
    if (!sql.open(QIODevice::WriteOnly) || !map.open(QIODevice::WriteOnly) || !data.open(QIODevice::WriteOnly))
        return QString();
    sql.write(statement + "\r\n");
    map.write("Dat00001\r\n");
    [&] { QVERIFY(WriteBackupTable(table, data)); }();
    sql.close();
    map.close();
    data.close();
    QFile package(out->path() + "/handmade.dat");
    if (!package.open(QIODevice::WriteOnly))
        return QString();
    const QByteArray info = SCnBakFileInfo1.toUtf8() + "\r\n";
    const char length[4] = {char(info.size()), 0, 0, 0};
    package.write(TADOBackUP::Signature + QByteArray(length, 4) + info);
    TBackupFile archive;
    [&] { QVERIFY(archive.BackupToStream({work + "*.*"}, &package)); }();
    return package.fileName();
}

void TestBackup::tableFileRefusesDamage_data()
{
    QTest::addColumn<int>("offset"); // from the end; 0 cuts the last line break
    QTest::newRow("cut at the end") << 0;
    QTest::newRow("digit of an amount changed") << -1;
    QTest::newRow("trailer row count changed") << -2;
}

void TestBackup::tableFileRefusesDamage()
{
    QFETCH(int, offset);
    BackupTable t;
    t.fields = {{"MoneyT", FieldType::Currency}, {"Notes", FieldType::Text}, {"Pic", FieldType::Blob}};
    t.rows = {{qlonglong(1234567890123), QStringLiteral("a\tb\\c\n"), QByteArray("\0\1\2", 3)},
              {QVariant(), QString(""), QVariant()},
              {qlonglong(-5), QStringLiteral("中文"), QByteArray()}};
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QVERIFY(WriteBackupTable(t, buffer));
    QByteArray bytes = buffer.data();
    {
        QBuffer back(&bytes);
        back.open(QIODevice::ReadOnly);
        BackupTable read;
        QVERIFY(ReadBackupTable(back, read));
        QCOMPARE(read.rows.size(), 3);
        QCOMPARE(read.rows[0][0].toLongLong(), qlonglong(1234567890123));
        QCOMPARE(read.rows[0][1].toString(), t.rows[0][1].toString());
        QCOMPARE(read.rows[0][2].toByteArray(), QByteArray("\0\1\2", 3));
        QVERIFY(read.rows[1][0].isNull());
        QVERIFY(!read.rows[1][1].isNull());
        QCOMPARE(read.rows[2][1].toString(), QStringLiteral("中文"));
        QCOMPARE(read.fields[0].type, FieldType::Currency);
    }
    if (offset == 0)
        bytes.chop(1);
    else if (offset == -1)
        bytes.replace("i1234567890123", "i1234567890124");
    else
        bytes.replace("end\t3", "end\t2");
    QBuffer damaged(&bytes);
    damaged.open(QIODevice::ReadOnly);
    BackupTable read;
    QVERIFY(!ReadBackupTable(damaged, read));
}

void TestBackup::restoreFieldsFollowTheSettings()
{
    // Nothing remembered: both fields name the program folder's "backup", which is no file.
    TDataManageFrm w(nullptr, dm.get());
    w.FormShow();
    QCOMPARE(w.edt_Path->text(), AppPath + "backup");
    QCOMPARE(w.edt_bakFilename->text(), AppPath + "backup");
    QCOMPARE(w.Edt_FileName->text(), QDate::currentDate().toString("yyyy-MM-dd") + ".dat");
    QDir().mkpath(AppPath + "backup");
    w.btnOK4->click();
    QCOMPARE(shownTexts(*env->messages), QStringList{SCnBakFileNotExist});

    // An empty name backs up under today's date, and the field stays empty.
    w.edt_Path->setText(out->path());
    w.Edt_FileName->setText("   ");
    env->messages->shown.clear();
    w.btnOK3->click();
    QCOMPARE(shownTexts(*env->messages), QStringList{SCnBakSucess});
    QCOMPARE(w.Edt_FileName->text(), QString());
    const QString made = out->path() + u'/' + QDate::currentDate().toString("yyyy-MM-dd") + ".dat";
    QVERIFY(QFileInfo(made).isFile());

    // Picking a file reads its head; a foreign file is refused and the fields stay.
    QFile foreign(out->path() + "/notes.dat");
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.write(QByteArray(300, 'x'));
    foreign.close();
    QString chosen = foreign.fileName();
    w.chooseBackupFile = [&] { return chosen; };
    w.edt_bakFilename->setText("keep");
    env->messages->shown.clear();
    w.SpeedButton1->click();
    QCOMPARE(env->messages->shown.value(0), qMakePair(SCnBakFileFormatNotRight, int(MsgError)));
    QCOMPARE(w.edt_bakFilename->text(), QString("keep"));
    chosen = made;
    w.SpeedButton1->click();
    QCOMPARE(w.edt_bakFilename->text(), made);
    QCOMPARE(w.BACK_Datetime_Edit->text().left(10), QDate::currentDate().toString("yyyy-MM-dd"));
}

void TestBackup::clearingNeedsAnAdministrator_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("clears");
    QTest::newRow("edit and browse") << 0 << false;
    QTest::newRow("browse") << 1 << false;
    QTest::newRow("no rights") << 2 << false;
    QTest::newRow("administrator") << 3 << true;
}

void TestBackup::clearingNeedsAnAdministrator()
{
    QFETCH(int, status);
    QFETCH(bool, clears);
    UserStatus = status;
    DbConnection &c = *dm->ConnData;
    const Snapshot masters = snapshot(c, {"bank", "Customer", "users", "MoneyKind", "Basic_bank"});
    TDataManageFrm w(nullptr, dm.get());
    w.FormShow();
    QCOMPARE(w.PageControl1->isTabVisible(0), clears);
    QCOMPARE(w.PageControl1->currentIndex(), clears ? 0 : 1);
    w.btnOK1->click();
    int bills = 0;
    for (const QString &t : BillTables)
        bills += c.select("select count(*) from " + t).value(0).value(0).toInt();
    QCOMPARE(bills == 0, clears);
    QCOMPARE(shownTexts(*env->messages), clears ? QStringList{SCnSysInitSucess} : QStringList{});
    QCOMPARE(snapshot(c, {"bank", "Customer", "users", "MoneyKind", "Basic_bank"}), masters);
}

void TestBackup::clearingIsAllOrNothing()
{
    DbConnection &c = *dm->ConnData;
    c.execute("drop table EMS_YZTC"); // the sixth of seven: five deletions come before it
    c.schemaChanged();
    const Snapshot before = snapshot(c, {"bank_check", "EMS_SFSY"});
    TDataManageFrm w(nullptr, dm.get());
    w.btnOK1->click();
    QCOMPARE(shownTexts(*env->messages), QStringList{SCnSysInitError});
    QCOMPARE(snapshot(c, {"bank_check", "EMS_SFSY"}), before);
    QVERIFY(!c.inTransaction());
}

void TestBackup::compactionKeepsEveryRow()
{
    DbConnection &c = *dm->ConnData;
    {
        Transaction t(c);
        for (int i = 0; i < 2000; ++i)
            c.execute("insert into bank_jzd (TaxNo, RemitterName) values ('1', :n)", {{"n", QString(50, QChar(u'a' + i % 26))}});
        t.commit();
    }
    c.execute("delete from bank_jzd where ID % 3 = 0");
    dm->Bank->open();
    QStringList tables = SavedTables;
    tables << "Company" << "Basic_Report" << "Basic_Report_Bak" << "Basic_PJ_Type" << "Basic_Report_Link";
    const Snapshot before = snapshot(c, tables, true);
    const QString file = folder->file("pj.mdb");
    const qint64 sizeBefore = QFileInfo(file).size();

    TDataManageFrm w(nullptr, dm.get());
    w.btnOK2->click();
    QCOMPARE(shownTexts(*env->messages), QStringList{SCnZipSucess});
    QVERIFY(c.isConnected());
    QVERIFY(!QFileInfo::exists(folder->file("newpj.mdb")));
    QVERIFY(QFileInfo(file).size() < sizeBefore);
    QCOMPARE(snapshot(c, tables, true), before);
    // The data module's data sets still work on the new file.
    dm->Bank->refresh();
    QVERIFY(dm->Bank->recordCount() >= 0);
    c.execute("insert into bank_check (TaxNo) values ('after')");
}

void TestBackup::failedCompactionKeepsTheDatabase()
{
    DbConnection &c = *dm->ConnData;
    const Snapshot before = snapshot(c, SavedTables, true);
    // A folder in the way of the compacted copy: VACUUM cannot write it.
    QVERIFY(QDir().mkpath(folder->file("newpj.mdb") + "/x"));
    TDataManageFrm w(nullptr, dm.get());
    w.btnOK2->click();
    QCOMPARE(shownTexts(*env->messages), QStringList{SCnZipError});
    QVERIFY(c.isConnected());
    QCOMPARE(snapshot(c, SavedTables, true), before);
    QVERIFY(QFileInfo(folder->file("pj.mdb")).isFile());
}

void TestBackup::volumesSplitAndJoin()
{
    DbConnection &c = *dm->ConnData;
    {
        Transaction t(c);
        for (int i = 0; i < 300; ++i)
            c.execute("insert into bank_xjck (TaxNo, Depositor) values ('1', :n)", {{"n", QString::number(i * 7919)}});
        t.commit();
    }
    const Snapshot before = snapshot(c, SavedTables);
    TADOBackUP backup;
    backup.ADOConnection = &c;
    backup.SQLStrings = {"Select * from bank_xjck", "Select * from bank_check"};
    backup.Info = {SCnBakFileInfo1, "2024-01-15 10:00:00"};
    backup.BackUpFileName = "vol.pk.dat";
    backup.IsDevide = true;
    backup.PackSize = 136 + 1000;
    // A second run started from a progress callback is refused; the first goes on.
    bool nested = true;
    backup.Procession = [&](QObject *, int) { nested = backup.BackUp(out->path() + "/other"); };
    QVERIFY(backup.BackUp(out->path()));
    QVERIFY(!nested);
    QVERIFY(shownTexts(*env->messages).contains(SCnBakBusy));
    backup.Procession = nullptr;
    const auto &headers = backup.volumeHeaders();
    QVERIFY(headers.size() >= 2);
    QDir dir(out->path());
    for (const VolumeHeader &h : headers) {
        const QString name = TADOBackUP::VolumeName("vol.pk.dat", h.number);
        QCOMPARE(QFileInfo(dir.filePath(name)).size(), qint64(h.size));
        QVERIFY(h.number == headers.size() ? h.size <= 1136 : h.size == 1136);
    }
    QVERIFY(dir.exists("vol2.pk2.dat"));
    QVERIFY(backup.ReadInfo(dir.filePath("vol.pk.dat")));
    QCOMPARE(backup.Info.value(1), QString("2024-01-15 10:00:00"));

    c.execute("delete from bank_xjck");
    c.execute("delete from bank_check");
    TADOBackUP restore;
    restore.ADOConnection = &c;
    QVERIFY(restore.Restore(dir.filePath("vol.pk.dat")));
    QCOMPARE(restore.BackUpFileName, QString("vol.pk.dat"));
    QCOMPARE(snapshot(c, SavedTables), before);
}

void TestBackup::missingVolumeFailsTheRestore()
{
    DbConnection &c = *dm->ConnData;
    TADOBackUP backup;
    backup.ADOConnection = &c;
    backup.SQLStrings = {"Select * from bank_check", "Select * from Customer"};
    backup.BackUpFileName = "v.dat";
    backup.IsDevide = true;
    backup.PackSize = 136 + 300;
    QVERIFY(backup.BackUp(out->path()));
    QVERIFY(backup.volumeHeaders().size() >= 3);
    QVERIFY(QFile::remove(out->path() + "/v2.dat"));
    c.execute("delete from bank_check where MoneyT = 1");
    const Snapshot before = snapshot(c, SavedTables, true);
    TADOBackUP restore;
    restore.ADOConnection = &c;
    QVERIFY(!restore.Restore(out->path() + "/v.dat"));
    QCOMPARE(snapshot(c, SavedTables, true), before);
}

void TestBackup::namesAndStatements()
{
    const QStringList statements = {"Select * from bank", "select a, b FROM bank_check where TaxNo = '1'", "no table here"};
    QCOMPARE(TADOBackUP::SplitSQL(statements, 1), (QStringList{"bank", "bank_check"}));
    QCOMPARE(TADOBackUP::SplitSQL(statements, 2), (QStringList{"", "Where TaxNo = '1'"}));
    QCOMPARE(TADOBackUP::SplitSQL(statements, 0), (QStringList{"bank", "bank_check,Where TaxNo = '1'"}));

    QCOMPARE(TADOBackUP::tempName(0), QString("Dat00000"));
    QCOMPARE(TADOBackUP::tempName(33554431), QString("DatVVVVV"));
    QCOMPARE(TADOBackUP::tempName(32 * 32 + 10), QString("Dat0010A"));
    const QString name = TADOBackUP::MakeTempName(out->path());
    QVERIFY(name.startsWith("Dat") && name.size() == 8);

    QCOMPARE(TADOBackUP::VolumeName("Save.dat", 1), QString("Save.dat"));
    QCOMPARE(TADOBackUP::VolumeName("Save.dat", 2), QString("Save2.dat"));
    QCOMPARE(TADOBackUP::VolumeName("2024-01-15.dat", 10), QString("2024-01-1510.dat"));
    QCOMPARE(TADOBackUP::VolumeName("a.b.c", 3), QString("a3.b3.c"));
    QCOMPARE(TADOBackUP::VolumeName("nodot", 2), QString("nodot2"));

    VolumeHeader h;
    h.time = 45000.5;
    h.count = 3;
    h.number = 2;
    h.size = 1456000;
    h.packageName = QStringLiteral("备份.dat");
    const QByteArray bytes = h.toBytes();
    QCOMPARE(bytes.size(), 136);
    QVERIFY(bytes.startsWith("JSFB"));
    VolumeHeader back;
    QVERIFY(VolumeHeader::fromBytes(bytes, back));
    QCOMPARE(back.time, h.time);
    QCOMPARE(back.number, h.number);
    QCOMPARE(back.size, h.size);
    QCOMPARE(back.packageName, h.packageName);
}

void TestBackup::readInfoOnOtherFiles()
{
    TADOBackUP backup;
    QFile text(out->path() + "/text.txt");
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("abcdefghij" + QByteArray(200, 'z'));
    text.close();
    QVERIFY(!backup.ReadInfo(text.fileName()));
    QCOMPARE(backup.Info, QStringList{"abcdefg"});
    QFile small(out->path() + "/small.dat");
    QVERIFY(small.open(QIODevice::WriteOnly));
    small.write(TADOBackUP::Signature + QByteArray(20, '\0'));
    small.close();
    QVERIFY(!backup.ReadInfo(small.fileName()));
    QVERIFY(backup.Info.isEmpty());
    QVERIFY(!backup.ReadInfo(out->path())); // a folder
}

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
