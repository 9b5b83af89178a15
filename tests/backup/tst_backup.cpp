// Data maintenance: a backup restores to exactly the database it was made of, a damaged or
// foreign package changes nothing, clearing needs an administrator, compaction keeps every
// row, and packages cut into volumes join again.
#include "admin/ADOBackUP.h"
#include "admin/BackupTableFile.h"
#include "admin/DataManageUnit.h"
#include "admin/OpenPreviewDialog.h"
#include "admin/XmlTableFile.h"
#include "data/DataMUnit.h"
#include "data/InterfaceLanguage.h"
#include "data/Globals.h"
#include "data/MessageTable.h"
#include "data/Passwords.h"
#include "data/Settings.h"
#include "libs/dataset/DbError.h"
#include "tests/language/TextWalk.h"
#include "tests/support/TestSupport.h"

#include "libs/archive/BackupFile.h"
#include "libs/archive/CodePage.h"

#include <QBuffer>
#include <QProgressBar>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QXmlStreamReader>

#include <atomic>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

using Snapshot = QMap<QString, QList<QVariantList>>;

namespace {

// The tables a window backup saves, in the order of its table map.
// storedControlCharactersRoundTrip pairs each line of the unpacked _tblmap.txt with the entry at
// the same position here.
const QStringList SavedTables = {"bank", "Basic_bank", "Customer", "MoneyKind", "users", "bank_check",
                                 "bank_jzd", "bank_hp", "bank_xjck", "EMS_YZGN", "EMS_YZTC", "EMS_SFSY"};
// The bill tables that clearing empties, in the order it deletes them. The other SavedTables are
// master data that clearing keeps.
const QStringList BillTables = {"bank_check", "bank_jzd", "bank_hp", "bank_xjck", "EMS_YZGN", "EMS_YZTC", "EMS_SFSY"};

// Every stored value of the tables, in row order; auto-numbers are left out (a restore
// numbers rows afresh) unless withRowIds asks for the row ids themselves, and so are the
// users' passwords (a restore keeps a plain-text one as its hash; see passwordsVerify).
Snapshot snapshot(DbConnection &c, const QStringList &tables, bool withRowIds = false)
{
    Snapshot s;
    for (const QString &t : tables) {
        QStringList cols;
        for (const FieldDef &d : c.fieldDefs(t))
            if (d.type != FieldType::AutoInc && !(t == u"users" && d.name == u"PassWord"))
                cols << quoteName(d.name);
        // With row ids, a failed restore that deleted rows and inserted equal ones again would
        // still differ from the snapshot taken before.
        if (withRowIds)
            cols.prepend(QStringLiteral("rowid"));
        // Ordering by rowid makes the order of the rows part of the comparison.
        s.insert(t, c.select(QStringLiteral("select %1 from %2 order by rowid").arg(cols.join(u','), quoteName(t))));
    }
    return s;
}

// Every user's stored password is a hash that the given plain password (by user name) matches.
bool passwordsVerify(DbConnection &c, const QMap<QString, QString> &plain)
{
    const QList<QVariantList> rows = c.select(QStringLiteral("select UserName, PassWord from users"));
    for (const QVariantList &r : rows)
        if (!isPasswordHash(r[1].toString()) || !verifyPassword(r[1].toString(), plain.value(r[0].toString())))
            return false;
    // Also requires one user for each entry of plain. A user left over from before a restore, such
    // as "extra", makes the count differ.
    return rows.size() == plain.size();
}

// The rows of a statement with every NULL as QVariant() (the driver types its NULLs).
QList<QVariantList> rowsOf(DbConnection &c, const QString &sql)
{
    QList<QVariantList> rows = c.select(sql);
    for (QVariantList &r : rows)
        for (QVariant &v : r)
            if (v.isNull())
                v = QVariant();
    return rows;
}

QString sourceFile(const QString &relative)
{
    // The environment variable, when set, overrides the compiled-in fallback, so the example files
    // are found from any build folder.
    return qEnvironmentVariable("TALLYFERN_SOURCE_DIR", QStringLiteral(TALLYFERN_SOURCE_DIR_FALLBACK)) + u'/' + relative;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives empty bytes. The caller's later comparison then fails
    // instead of the test stopping here.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList shownTexts(const ScriptedMessages &m)
{
    QStringList texts;
    // Keeps only the text of each shown message and drops its kind; restoreFieldsFollowTheSettings
    // compares the kind separately.
    for (const auto &p : m.shown)
        texts << p.first;
    return texts;
}

} // namespace

// Each test starts from a fresh program folder and database made by init and filled by fillBills.
// Shown messages are recorded in env->messages, and questions take their answers from its scripted
// list.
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
    void compactionKeepsModeAndOwner_data();
    void compactionKeepsModeAndOwner();

    void volumesSplitAndJoin();
    void missingVolumeFailsTheRestore();
    void namesAndStatements();
    void readInfoOnOtherFiles();

    void adoExamplesRestoreExactly_data();
    void adoExamplesRestoreExactly();
    void everyTableRoundTrips();
    void ownFormatPackageStillRestores();
    void hostileTableFileChangesNothing_data();
    void hostileTableFileChangesNothing();
    void otherCompanysPackageIsAskedAboutAgain_data();
    void otherCompanysPackageIsAskedAboutAgain();

    void storedControlCharactersRoundTrip();
    void earlierFormatValuesAreChecked_data();
    void earlierFormatValuesAreChecked();
    void backupReadsOneState();
    void fullWorkFolderIsNotADamagedPackage_data();
    void fullWorkFolderIsNotADamagedPackage();
    void leftoversOfKilledRunsGoAtStart();
    void compactionCopyIsNeverReadableByOthers();
    void restoreDialogInTraditional();

private:
    // Drives the restore sheet as a user does: the sheet's tab, the file typed, "恢复" clicked.
    void restoreThroughWindow(TDataManageFrm &w, const QString &package);
    void fillBills();
    QString makePackage(const QString &name = QStringLiteral("pack.dat"));
    // A package made by hand: one saved table under the given statement.
    QString handMadePackage(const QByteArray &statement, const BackupTable &table);
    // A package made by hand of table files given as bytes, one per statement.
    QString handMadePackage(const QList<QPair<QByteArray, QByteArray>> &tables);
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
    // The folder that packages are written to; handMadePackage also builds its work folder inside
    // it.
    std::unique_ptr<QTemporaryDir> out;
};

void TestBackup::init()
{
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    dm = std::make_unique<TDataM>(folder->path());
    // Every test needs a database that opened fully before it adds rows.
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    out = std::make_unique<QTemporaryDir>();
    // Status 3 is the administrator, the only status whose rows in clearingNeedsAnAdministrator
    // clear the bills.
    UserStatus = 3;
    CurrentTaxNo = QStringLiteral("110101");
    // A package's info names this company and tax number, and the restore's question quotes them.
    CurrentCompanyName = QStringLiteral("北京某某公司");
    fillBills();
}

void TestBackup::cleanup()
{
    // The data module is released before the program folder it opened its database in.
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
    // Three cheques. The first has a 13-digit amount and a text with a tab, a literal backslash-n
    // and CRLF. The second has amount 1 (the row the damage tests delete), a null Notes and an
    // empty Use. The third has NULLs and a large negative amount.
    const QList<QVariantList> rows = {
        {"110101", QStringLiteral("北京某某公司"), qlonglong(1234567890123), QStringLiteral("tab\there\\n\r\nline"),
         "2024-01-15 00:00:00", 1, 2, QStringLiteral("货款")},
        {"110101", QStringLiteral("甲\\乙"), qlonglong(1), QString(), "2023-12-31 00:00:00", 0, 0, QString("")},
        {"110101", QVariant(), qlonglong(-99999999999), QStringLiteral("零"), QVariant(), QVariant(), QVariant(), QVariant()},
    };
    for (const QVariantList &r : rows) {
        QVariantMap p;
        for (int i = 0; i < r.size(); ++i)
            p.insert(QString(QChar(u'a' + i)), r[i]);
        c.execute(insert, p);
    }
    // The one waybill. backupReadsOneState counts it as the single waybill present before the
    // move.
    c.execute(QStringLiteral("insert into EMS_SFSY (TaxNo, SenderUnit) values ('110101', :u)"), {{"u", QStringLiteral("顺丰寄件")}});
    // Both Bank and Account hold line breaks.
    c.execute(QStringLiteral("insert into Customer (CompanyCode, CompanyName, Bank, Account) values ('C01', :n, :b, :a)"),
              {{"n", QStringLiteral("客户一")}, {"b", QStringLiteral("工行\n建行")}, {"a", QStringLiteral("1\n2")}});
}

QString TestBackup::makePackage(const QString &name)
{
    TDataManageFrm w(nullptr, dm.get());
    w.FormShow();
    w.edt_Path->setText(out->path());
    // The spaces around the name check that the window trims them; the returned path uses the bare
    // name.
    w.Edt_FileName->setText(QStringLiteral("  ") + name + QStringLiteral(" "));
    // Cleared so that only this backup's messages are compared.
    env->messages->shown.clear();
    w.btnOK3->click();
    // QCOMPARE inside a lambda returns from the lambda only. Callers check
    // QTest::currentTestFailed afterwards.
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
    // The window remembers the package in the settings file. The restore sheet then proposes it,
    // as checked below.
    QCOMPARE(IniReadString(SetIniFile(), AppSection, "BackupPath", {}), package);

    // Change everything the package holds, then restore.
    for (const QString &t : BillTables)
        c.execute(QStringLiteral("delete from ") + t);
    // An extra bill, a changed customer and a user without a password. The restore must undo all
    // three, and passwordsVerify's count catches the extra user.
    c.execute(QStringLiteral("insert into bank_jzd (TaxNo) values ('x')"));
    c.execute(QStringLiteral("update Customer set CompanyName = 'changed'"));
    c.execute(QStringLiteral("insert into users (UserName, Status) values ('extra', 1)"));
    // Reopened after the changes, so the locate check below proves that the restore refreshes the
    // module's open data sets.
    dm->Customer->open();

    TDataManageFrm w(nullptr, dm.get());
    w.FormShow();
    QCOMPARE(w.edt_bakFilename->text(), package);
    env->messages->shown.clear();
    // One "yes", for the restore's question.
    env->messages->answers = {true};
    w.btnOK4->click();
    QCOMPARE(shownTexts(*env->messages), QStringList{SCnRestoreSucess});
    // The question quotes the package path, then the company name and the tax number from the
    // package info, each on its own CRLF-separated line.
    QCOMPARE(env->messages->asked, QStringList{fillMessage(SCnRestoreMsg, package) + "\r\n"
                                               + fillMessage(SCnBakCompanyName, CurrentCompanyName) + "\r\n"
                                               + fillMessage(SCnBakCompanyTaxNo, CurrentTaxNo)});
    QVERIFY(passwordsVerify(c, {{"admin", "admin"}}));
    // Nineteen characters. The restore's test of this field shows that its first ten are the
    // package's date.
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
    // This backup has no cheques. A smaller file therefore shows that the package was replaced,
    // not added to.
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
    // Damage inside the compressed data can be found only by the archive's own check, so no
    // certain cause is given.
    QTest::newRow("byte flipped in the archive") << "flip" << SCnRestoreError << QString();
    QTest::newRow("signature broken") << "signature" << SCnBakFileFormatNotRight << QString();
    // The same bytes under an upper-case name are refused as the wrong format, so the extension
    // check tells the cases apart.
    QTest::newRow("extension in capitals") << "capitals" << SCnBakFileFormatNotRight << QString();
    QTest::newRow("no such file") << "missing" << SCnBakFileNotExist << QString();
    // A folder is reported as no file.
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
    // The cheque with amount 1 is deleted after the backup, so a restore that went through would
    // change the snapshot.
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
    // The file is rewritten in place. For the capitals, missing and folder rows the bytes are
    // unchanged, and only the name is acted on below.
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
    // The archive may first say in its own words what it found; a failed restore says why.
    const QStringList texts = shownTexts(*env->messages);
    // At most two messages: the archive's own words, then the window's.
    QVERIFY(!texts.isEmpty() && texts.size() <= 2);
    if (message == SCnRestoreError)
        QCOMPARE(texts.last(), SCnRestoreError + "\r\n" + SBakPackageDamaged);
    else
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
    // The package's Customer table carries a field that this database no longer has.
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
    // Called after the schema change and before fieldDefs is read again by snapshot and by the
    // restore.
    c.schemaChanged();
    QStringList tables = SavedTables;
    // A dropped table cannot be read, so it is left out of both snapshots.
    if (change.contains("drop table"))
        tables.removeAll("EMS_SFSY");
    const Snapshot before = snapshot(c, tables, true);

    TADOBackUP backup;
    backup.ADOConnection = &c;
    bool threw = false;
    // A missing table makes Restore return false; a missing field throws MissingFieldError. threw
    // records which happened, and it must match the row.
    try {
        QVERIFY(!backup.Restore(package));
    } catch (const MissingFieldError &e) {
        threw = true;
        QCOMPARE(e.message(), missingFieldMessage("Customer", "Linkman"));
    }
    QCOMPARE(threw, missingField);
    QCOMPARE(snapshot(c, tables, true), before);

    // Through the window the same ends as "恢复失败！" with the component's own words.
    TDataManageFrm w(nullptr, dm.get());
    env->messages->shown.clear();
    env->messages->answers = {true};
    restoreThroughWindow(w, package);
    QCOMPARE(shownTexts(*env->messages),
             QStringList{SCnRestoreError + "\r\n"
                         + (missingField ? missingFieldMessage("Customer", "Linkman") : SBakNoTargetTable.arg("EMS_SFSY"))});
    QCOMPARE(snapshot(c, tables, true), before);
}

void TestBackup::refusedRowFailsTheRestore()
{
    // A package (made by hand) with a text longer than its column: the database refuses that
    // row, and the whole restore fails instead of dropping it.
    DbConnection &c = *dm->ConnData;
    BackupTable t;
    t.fields = {{"BankCode", FieldType::Text}, {"Bank", FieldType::Text}};
    // Sixty characters, the over-long row of the comment above. The first row is valid, so the
    // failure must undo its insertion too.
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
    // Run as SQL, this clause would select every row.
    QTest::newRow("a where clause") << QByteArray("Select * from Basic_bank Where BankCode <> 'x' or 1=1");
    QTest::newRow("a view") << QByteArray("Select * from report_view");
    // Run as SQL, the second statement would empty users.
    QTest::newRow("a second statement") << QByteArray("Select * from Basic_bank;delete from users");
    // Every row names no whole table of this database, so each restore must fail and leave all
    // saved tables untouched.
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
    QBuffer data;
    data.open(QIODevice::WriteOnly);
    // WriteBackupTable writes the table in the format before rowset XML, and the buffer's bytes
    // become the one data file.
    [&] { QVERIFY(WriteBackupTable(table, data)); }();
    return handMadePackage({{statement, data.data()}});
}

QString TestBackup::handMadePackage(const QList<QPair<QByteArray, QByteArray>> &tables)
{
    const QString work = out->path() + "/w/";
    // Removed and made again so that files left by an earlier call do not enter the archive, which
    // takes everything in the folder.
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    // _SQL.Txt holds one statement per line and _TblMap.txt the data file name for each, line for
    // line, both with CRLF.
    QFile sql(work + "_SQL.Txt"), map(work + "_TblMap.txt");
    if (!sql.open(QIODevice::WriteOnly) || !map.open(QIODevice::WriteOnly))
        return QString();
    for (int i = 0; i < tables.size(); ++i) {
        // Data files are numbered from 1; tempName(1) gives "Dat00001".
        const QString name = TADOBackUP::tempName(quint32(i + 1));
        sql.write(tables[i].first + "\r\n");
        map.write(name.toLatin1() + "\r\n");
        QFile data(work + name);
        if (!data.open(QIODevice::WriteOnly) || data.write(tables[i].second) != tables[i].second.size())
            return QString();
    }
    sql.close();
    map.close();
    QFile package(out->path() + "/handmade.dat");
    if (!package.open(QIODevice::WriteOnly))
        return QString();
    const QByteArray info = ArchiveCodePage().encode(SCnBakFileInfo1 + "\r\n");
    // Only the lowest byte of the four-byte little-endian length is set, which holds while the
    // encoded info is shorter than 256 bytes.
    const char length[4] = {char(info.size()), 0, 0, 0};
    package.write(TADOBackUP::Signature + QByteArray(length, 4) + info);
    TBackupFile archive;
    // The archive of the work folder follows straight after the head.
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
    // Rows with a 13-digit amount, a text with tab, backslash and line feed, bytes with a NUL, a
    // null beside an empty text, a negative amount and Chinese text.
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
        // The undamaged bytes are read back first, so the failures below come from the damage
        // alone.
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
    // Each damage, even a missing final line break, makes the read fail.
    QVERIFY(!ReadBackupTable(damaged, read));
}

void TestBackup::restoreFieldsFollowTheSettings()
{
    // Nothing remembered: both fields name the program folder's "backup", which is no file.
    TDataManageFrm w(nullptr, dm.get());
    w.FormShow();
    QCOMPARE(w.edt_Path->text(), AppPath + "backup");
    QCOMPARE(w.edt_bakFilename->text(), AppPath + "backup");
    // The proposed name is today's date with ".dat".
    QCOMPARE(w.Edt_FileName->text(), QDate::currentDate().toString("yyyy-MM-dd") + ".dat");
    QDir().mkpath(AppPath + "backup");
    // A folder of that name now exists, yet the restore reports that no file exists.
    w.btnOK4->click();
    QCOMPARE(shownTexts(*env->messages), QStringList{SCnBakFileNotExist});

    // An empty name backs up under today's date, and the field stays empty.
    w.edt_Path->setText(out->path());
    // Spaces only count as an empty name.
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
    // Takes the place of the file dialog and returns the chosen path.
    w.chooseBackupFile = [&] { return chosen; };
    w.edt_bakFilename->setText("keep");
    env->messages->shown.clear();
    w.SpeedButton1->click();
    // The refusal is shown as an error, and the field keeps "keep".
    QCOMPARE(env->messages->shown.value(0), qMakePair(SCnBakFileFormatNotRight, int(MsgError)));
    QCOMPARE(w.edt_bakFilename->text(), QString("keep"));
    chosen = made;
    w.SpeedButton1->click();
    QCOMPARE(w.edt_bakFilename->text(), made);
    // The date shown is the package's own, made today.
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
    // Below status 3 the clearing tab (index 0) is hidden, and the window opens on tab 1.
    QCOMPARE(w.PageControl1->isTabVisible(0), clears);
    QCOMPARE(w.PageControl1->currentIndex(), clears ? 0 : 1);
    // The button is clicked even when its tab is hidden. Below status 3 it clears nothing and
    // shows no message.
    w.btnOK1->click();
    int bills = 0;
    for (const QString &t : BillTables)
        bills += c.select("select count(*) from " + t).value(0).value(0).toInt();
    QCOMPARE(bills == 0, clears);
    QCOMPARE(shownTexts(*env->messages), clears ? QStringList{SCnSysInitSucess} : QStringList{});
    // Master tables never change, whether or not the bills are cleared.
    QCOMPARE(snapshot(c, {"bank", "Customer", "users", "MoneyKind", "Basic_bank"}), masters);
}

void TestBackup::clearingIsAllOrNothing()
{
    DbConnection &c = *dm->ConnData;
    c.execute("drop table EMS_YZTC"); // the sixth of seven: five deletions come before it
    c.schemaChanged();
    // bank_check comes before the dropped table in the deletion order and EMS_SFSY after it, so
    // both sides of the failure are checked.
    const Snapshot before = snapshot(c, {"bank_check", "EMS_SFSY"});
    TDataManageFrm w(nullptr, dm.get());
    w.btnOK1->click();
    // The failure, and why, in the clerk's words before the database's own.
    const QStringList shown = shownTexts(*env->messages);
    QCOMPARE(shown.size(), 1);
    // The clearing error, then the general database error, each after CRLF, followed by the
    // database's own words.
    QVERIFY2(shown.first().startsWith(SCnSysInitError + QStringLiteral("\r\n") + SCnDbErrGeneral), qPrintable(shown.first()));
    QCOMPARE(snapshot(c, {"bank_check", "EMS_SFSY"}), before);
    // No transaction is left open after the failure.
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
    // Deleting every third row leaves free pages, so compaction must shrink the file.
    c.execute("delete from bank_jzd where ID % 3 = 0");
    // A data set open during compaction; it is refreshed on the new file below.
    dm->Bank->open();
    QStringList tables = SavedTables;
    // Tables outside the backup's list must survive compaction too.
    tables << "Company" << "Basic_Report" << "Basic_Report_Bak" << "Basic_PJ_Type" << "Basic_Report_Link";
    const Snapshot before = snapshot(c, tables, true);
    const QString file = folder->file("pj.mdb");
    const qint64 sizeBefore = QFileInfo(file).size();

    TDataManageFrm w(nullptr, dm.get());
    w.btnOK2->click();
    QCOMPARE(shownTexts(*env->messages), QStringList{SCnZipSucess});
    QVERIFY(c.isConnected());
    // The compacted copy's name is gone once the copy has replaced pj.mdb.
    QVERIFY(!QFileInfo::exists(folder->file("newpj.mdb")));
    QVERIFY(QFileInfo(file).size() < sizeBefore);
    QCOMPARE(snapshot(c, tables, true), before);
    // The data module's data sets still work on the new file.
    dm->Bank->refresh();
    QVERIFY(dm->Bank->recordCount() >= 0);
    // The connection can still write after the swap.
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
    // The connection is still open on the old file after the failure.
    QVERIFY(c.isConnected());
    QCOMPARE(snapshot(c, SavedTables, true), before);
    QVERIFY(QFileInfo(folder->file("pj.mdb")).isFile());
}

void TestBackup::compactionKeepsModeAndOwner_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("compacted");
    // Without write permission for the owner, compaction fails and leaves the file byte for byte.
    QTest::newRow("read-only for everybody") << 0444 << false;
    QTest::newRow("owner may only read") << 0400 << false;
    QTest::newRow("owner and group write") << 0660 << true;
    QTest::newRow("owner writes, others read") << 0604 << true;
}

void TestBackup::compactionKeepsModeAndOwner()
{
    QFETCH(int, mode);
    QFETCH(bool, compacted);
    DbConnection &c = *dm->ConnData;
    {
        Transaction t(c);
        for (int i = 0; i < 500; ++i)
            c.execute("insert into bank_jzd (TaxNo, RemitterName) values ('1', :n)", {{"n", QString(50, u'a')}});
        t.commit();
    }
    // All rows deleted, so there is free space to reclaim.
    c.execute("delete from bank_jzd");
    const Snapshot before = snapshot(c, SavedTables, true);
    const QString file = folder->file("pj.mdb");
    const QByteArray path = QFile::encodeName(file);
    // Owned by somebody else where the process may give a file away (tests run as root).
    const bool root = ::geteuid() == 0;
    if (root)
        QCOMPARE(::chown(path.constData(), 1234, 2345), 0);
    QCOMPARE(::chmod(path.constData(), mode), 0);
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    // Kept to compare an unchanged file with the original, or a compacted file's size against it.
    const QByteArray bytes = in.readAll();
    in.close();

    TDataManageFrm w(nullptr, dm.get());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.PageControl1->setCurrentWidget(w.TabSheet2);
    // Clicked through the shown window, on the compaction sheet.
    QTest::mouseClick(w.btnOK2, Qt::LeftButton);
    QCOMPARE(shownTexts(*env->messages), QStringList{compacted ? SCnZipSucess : SCnZipError});

    struct stat after {};
    QCOMPARE(::stat(path.constData(), &after), 0);
    // The file keeps its old permission bits after the copy replaces it.
    QCOMPARE(int(after.st_mode & 07777), mode);
    if (root) {
        QCOMPARE(int(after.st_uid), 1234);
        QCOMPARE(int(after.st_gid), 2345);
    }
    QVERIFY(!QFileInfo::exists(folder->file("newpj.mdb")));
    // Reopened by name, so it reads whatever file is now at that path.
    QVERIFY(in.open(QIODevice::ReadOnly));
    if (compacted)
        QVERIFY(in.size() < bytes.size());
    else
        QCOMPARE(in.readAll(), bytes); // left exactly as it was
    QVERIFY(c.isConnected());
    QCOMPARE(snapshot(c, SavedTables, true), before);
}

void TestBackup::volumesSplitAndJoin()
{
    DbConnection &c = *dm->ConnData;
    {
        Transaction t(c);
        // Three hundred rows of varied digits, enough for several small volumes.
        for (int i = 0; i < 300; ++i)
            c.execute("insert into bank_xjck (TaxNo, Depositor) values ('1', :n)", {{"n", QString::number(i * 7919)}});
        t.commit();
    }
    const Snapshot before = snapshot(c, SavedTables);
    TADOBackUP backup;
    backup.ADOConnection = &c;
    backup.SQLStrings = {"Select * from bank_xjck", "Select * from bank_check"};
    // The second info line is the date-time that ReadInfo returns as Info[1] below.
    backup.Info = {SCnBakFileInfo1, "2024-01-15 10:00:00"};
    backup.BackUpFileName = "vol.pk.dat";
    backup.IsDevide = true;
    // 136 is the size of a volume header (checked in namesAndStatements). Each volume is then 1136
    // bytes in all, with 1000 bytes of data, and the last is at most that.
    backup.PackSize = 136 + 1000;
    // A second run started from a progress callback is refused; the first goes on.
    bool nested = true;
    // Tries a second backup from inside the progress callback. It must return false and show the
    // busy message, while the first run goes on.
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
        // Every volume but the last is exactly 1136 bytes.
        QVERIFY(h.number == headers.size() ? h.size <= 1136 : h.size == 1136);
    }
    // VolumeName puts the number before each dot, so volume 2 of "vol.pk.dat" is "vol2.pk2.dat".
    QVERIFY(dir.exists("vol2.pk2.dat"));
    QVERIFY(backup.ReadInfo(dir.filePath("vol.pk.dat")));
    QCOMPARE(backup.Info.value(1), QString("2024-01-15 10:00:00"));

    c.execute("delete from bank_xjck");
    c.execute("delete from bank_check");
    TADOBackUP restore;
    restore.ADOConnection = &c;
    // Restoring from the first volume joins all of them.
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
    // 300 data bytes per volume; the test requires at least three volumes.
    backup.PackSize = 136 + 300;
    QVERIFY(backup.BackUp(out->path()));
    QVERIFY(backup.volumeHeaders().size() >= 3);
    // The second volume is removed, so the restore cannot join the package.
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
    // Part 1 is the table after "from", whatever the case of the keyword. A statement with no
    // "from" gives no entry at all.
    QCOMPARE(TADOBackUP::SplitSQL(statements, 1), (QStringList{"bank", "bank_check"}));
    // Part 2 is the clause from "where" on, spelled "Where"; a statement with no clause gives an
    // empty string.
    QCOMPARE(TADOBackUP::SplitSQL(statements, 2), (QStringList{"", "Where TaxNo = '1'"}));
    // Part 0 joins the table and its clause with a comma when there is a clause.
    QCOMPARE(TADOBackUP::SplitSQL(statements, 0), (QStringList{"bank", "bank_check,Where TaxNo = '1'"}));

    QCOMPARE(TADOBackUP::tempName(0), QString("Dat00000"));
    // Five base-32 digits, 0 to 9 then A to V. 33554431 is 32^5 minus 1, so every digit is V.
    QCOMPARE(TADOBackUP::tempName(33554431), QString("DatVVVVV"));
    // 32 × 32 + 10 = 1034 gives the digits 0, 0, 1, 0, A.
    QCOMPARE(TADOBackUP::tempName(32 * 32 + 10), QString("Dat0010A"));
    const QString name = TADOBackUP::MakeTempName(out->path());
    // A fresh name of the same form for the given folder.
    QVERIFY(name.startsWith("Dat") && name.size() == 8);

    // Volume 1 keeps the package's own name.
    QCOMPARE(TADOBackUP::VolumeName("Save.dat", 1), QString("Save.dat"));
    QCOMPARE(TADOBackUP::VolumeName("Save.dat", 2), QString("Save2.dat"));
    QCOMPARE(TADOBackUP::VolumeName("2024-01-15.dat", 10), QString("2024-01-1510.dat"));
    QCOMPARE(TADOBackUP::VolumeName("a.b.c", 3), QString("a3.b3.c"));
    // With no dot, the number goes at the end.
    QCOMPARE(TADOBackUP::VolumeName("nodot", 2), QString("nodot2"));

    VolumeHeader h;
    // A fraction of a day, which must survive the round trip exactly.
    h.time = 45000.5;
    h.count = 3;
    h.number = 2;
    h.size = 1456000;
    h.packageName = QStringLiteral("备份.dat");
    const QByteArray bytes = h.toBytes();
    // The header has a fixed size, the 136 that the volume tests add to PackSize.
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
    // No signature, so ReadInfo fails. Info still holds the first seven bytes, as many as the
    // signature has, as text.
    QVERIFY(!backup.ReadInfo(text.fileName()));
    QCOMPARE(backup.Info, QStringList{"abcdefg"});
    QFile small(out->path() + "/small.dat");
    QVERIFY(small.open(QIODevice::WriteOnly));
    // A signature followed by zero bytes only: a length of zero and no archive, so ReadInfo fails
    // with no info.
    small.write(TADOBackUP::Signature + QByteArray(20, '\0'));
    small.close();
    QVERIFY(!backup.ReadInfo(small.fileName()));
    QVERIFY(backup.Info.isEmpty());
    QVERIFY(!backup.ReadInfo(out->path())); // a folder
}

void TestBackup::restoreThroughWindow(TDataManageFrm &w, const QString &package)
{
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTabBar *tabs = w.PageControl1->tabBar();
    // Clicks the centre of the restore tab, as a user would.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(w.PageControl1->indexOf(w.TabSheet4)).center());
    QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet4);
    QTest::mouseClick(w.edt_bakFilename, Qt::LeftButton);
    // Select all and Delete empty the field before the name is typed.
    QTest::keyClick(w.edt_bakFilename, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.edt_bakFilename, Qt::Key_Delete);
    QTest::keyClicks(w.edt_bakFilename, package);
    QTest::mouseClick(w.btnOK4, Qt::LeftButton);
}

namespace {
// A one-table rowset for bank_check with the given columns (name, dt:type, maxLength) and rows.
QByteArray rowset(const QByteArray &columns, const QByteArray &rows)
{
    // The root element and namespaces of a rowset, in single quotes. The backup's own files use
    // the same namespaces in double quotes, as everyTableRoundTrips checks.
    return "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
           "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>\n<s:Schema id='RowsetSchema'>"
           "<s:ElementType name='row' content='eltOnly'>\n"
        + columns + "</s:ElementType></s:Schema>\n<rs:data>\n" + rows + "</rs:data>\n</xml>\n";
}
QByteArray column(const char *name, int number, const char *type, int maxLength = 0, const char *more = "")
{
    // maxLength is written only when it is not zero, and more appends further attributes.
    // column("TaxNo", 1, "string", 20) declares TaxNo as column number 1, a string of at most 20.
    return QByteArray("<s:AttributeType name='") + name + "' rs:number='" + QByteArray::number(number) + "'><s:datatype dt:type='"
        + type + "'" + (maxLength ? " dt:maxLength='" + QByteArray::number(maxLength) + "'" : QByteArray()) + more
        + "/></s:AttributeType>\n";
}
// The four bank_check columns the hostile rows use: TaxNo (20), MoneyT as currency, MakeDate, and
// Payee (60).
const QByteArray MoneyColumns = column("TaxNo", 1, "string", 20) + column("MoneyT", 2, "number", 8, " rs:dbtype='currency'")
    + column("MakeDate", 3, "dateTime") + column("Payee", 4, "string", 60);
} // namespace

// Table files written as ADO writes them (the documented layout, single or double quotes,
// character references, rs:name, columns out of order, absent attributes for NULL): every value
// arrives exact, and plain-text passwords are stored as hashes.
void TestBackup::adoExamplesRestoreExactly_data()
{
    // ADO writes UTF-8, or UTF-16 with a byte-order mark when it saves through a Unicode stream.
    QTest::addColumn<int>("encoding");
    QTest::newRow("UTF-8") << int(QStringConverter::Utf8);
    QTest::newRow("UTF-16 LE") << int(QStringConverter::Utf16LE);
    QTest::newRow("UTF-16 BE") << int(QStringConverter::Utf16BE);
}

void TestBackup::adoExamplesRestoreExactly()
{
    QFETCH(int, encoding);
    DbConnection &c = *dm->ConnData;
    auto encoded = [&](const QByteArray &utf8) {
        if (encoding == QStringConverter::Utf8)
            return utf8;
        // The UTF-16 forms get a byte-order mark in front.
        QStringEncoder encoder(QStringConverter::Encoding(encoding), QStringConverter::Flag::WriteBom);
        return QByteArray(encoder(QString::fromUtf8(utf8)));
    };
    // Three example files from the source tree, and an EMS_SFSY table that has no rows.
    const QString package = handMadePackage({{"Select * from bank_check", encoded(fileBytes(sourceFile("tests/backup/ado/bank_check.xml")))},
                                             {"Select * from Customer", encoded(fileBytes(sourceFile("tests/backup/ado/Customer.xml")))},
                                             {"Select * from users", encoded(fileBytes(sourceFile("tests/backup/ado/users.xml")))},
                                             {"Select * from EMS_SFSY", encoded(rowset(column("TaxNo", 1, "string", 50), ""))}});
    QVERIFY(!QTest::currentTestFailed());
    TADOBackUP backup;
    backup.ADOConnection = &c;
    int progress = -1;
    backup.Procession = [&](QObject *, int ratio) { progress = ratio; };
    QVERIFY2(backup.Restore(package), qPrintable(backup.lastError()));
    QCOMPARE(progress, 100); // an empty table at the end too
    QVERIFY(c.select("select * from EMS_SFSY").isEmpty());

    const QList<QVariantList> cheques = c.select("select TaxNo, Payee, MoneyT, Notes, MakeDate, DatePrint, PayerBankPrintWay, Use, "
                                                 "PayeeShortName from bank_check order by rowid");
    // MoneyT holds ten-thousandths as an integer: the writer's 12345000 is written as 1234.5 in
    // the hostile rows. The third and fourth rows use the full 64-bit range.
    const QList<QVariantList> expected = {
        {"440301999999999", QStringLiteral("深圳市福田区华强贸易有限公司"), qlonglong(12345000), "Joe's & <Garage> \"q\"",
         "2003-05-06 00:00:00", qlonglong(1), qlonglong(2), QStringLiteral("货款"), QVariant()},
        {"440301999999999", "", qlonglong(1), QVariant(), "1999-12-31 23:59:59", qlonglong(0), QVariant(), QVariant(), QVariant()},
        {"440301999999999", QStringLiteral("上海浦东"), std::numeric_limits<qlonglong>::min(), QStringLiteral("第一行\r\n第二行\t完"),
         "2024-02-29 08:30:15.250", qlonglong(1), qlonglong(-32768), QVariant(), QVariant()},
        {QVariant(), QVariant(), std::numeric_limits<qlonglong>::max(), QVariant(), QVariant(), qlonglong(0), QVariant(), QVariant(), QVariant()},
    };
    QCOMPARE(cheques.size(), expected.size());
    for (int r = 0; r < expected.size(); ++r)
        for (int k = 0; k < expected[r].size(); ++k) {
            // Compared by nullness and by text, so the types the driver chose do not matter.
            QCOMPARE(cheques[r][k].isNull(), expected[r][k].isNull());
            QCOMPARE(cheques[r][k].toString(), expected[r][k].toString());
        }
    // The second row's empty Payee stays an empty text, not NULL.
    QVERIFY(!c.select("select Payee from bank_check where rowid = (select min(rowid) + 1 from bank_check)")[0][0].isNull());
    // Line breaks arrive as CRLF. One name holds a character outside the Basic Multilingual Plane.
    // An empty Bank stays apart from a NULL Account.
    QCOMPARE(rowsOf(c, "select CompanyCode, CompanyName, Bank, Account from Customer order by CompanyCode"),
             (QList<QVariantList>{{"C001", QStringLiteral("广州天河电子科技股份有限公司"), QStringLiteral("中国工商银行\r\n中国建设银行"),
                                   "6222000011112222\r\n4367000033334444"},
                                  {"C002", QStringLiteral("𠀀字公司"), "", QVariant()}}));
    // Plain passwords from the package are stored as hashes that still match them.
    QVERIFY(passwordsVerify(c, {{"admin", "admin"}, {QStringLiteral("出纳"), QStringLiteral("秘密123")}}));
    QCOMPARE(c.select("select Status from users order by rowid"), (QList<QVariantList>{{3}, {1}}));
}

// Every table of the database, every column type, NULLs, empty texts, quotes, line breaks,
// non-ASCII text and binary data: backed up as rowset XML and restored unchanged.
void TestBackup::everyTableRoundTrips()
{
    DbConnection &c = *dm->ConnData;
    c.execute("insert into Basic_Report (TemplateCode, TemplateTypeCode, TemplateName, TemplateExplain, IsGrid, TemplateData, "
              "BuildTime, NoDelete) values ('T9', '01', :n, :e, 1, :d, '2020-02-29 23:59:59', 0)",
              {{"n", QStringLiteral("测试“模版”")}, {"e", QStringLiteral("<a href='x'>&amp;</a>\n\t")}, {"d", QByteArray("\0\x01\xff<>&", 6)}});
    c.execute("insert into users (UserName, PassWord, Status) values (:u, :p, 1)",
              {{"u", QStringLiteral("张三")}, {"p", hashPassword(QStringLiteral("口令 '\"<&"))}});
    c.execute("insert into Customer (CompanyCode, CompanyName, ShortName, Address) values ('C02', :n, '', NULL)",
              {{"n", QStringLiteral("\"引号\" 'single' & <angle> \r\n 𠀀")}});
    QStringList tables;
    // Every user table, leaving out SQLite's own.
    for (const QVariantList &r : c.select("select name from sqlite_master where type = 'table' and name not like 'sqlite%'"))
        tables << r[0].toString();
    QVERIFY(tables.contains("Basic_Report") && tables.contains("Company"));
    const Snapshot before = snapshot(c, tables);

    TADOBackUP backup;
    backup.ADOConnection = &c;
    for (const QString &t : tables)
        backup.SQLStrings << "Select * from " + t;
    backup.IsDevide = false;
    backup.BackUpFileName = "all.dat";
    QVERIFY(backup.BackUp(out->path()));

    // The table files are the rowset XML, each one readable on its own.
    QFile package(out->path() + "/all.dat");
    QVERIFY(package.open(QIODevice::ReadOnly));
    // The head is 11 bytes, and bytes 7 to 10 hold the info length, little-endian. The archive
    // starts after the info: with 30 bytes of info, at offset 41.
    QVERIFY(package.seek(11 + qFromLittleEndian<qint32>(package.read(11).constData() + 7)));
    TBackupFile archive;
    const QString unpacked = out->path() + "/unpacked";
    QVERIFY(archive.RestoreFromStream(&package, unpacked));
    int files = 0;
    // Unpacked names are in lower case; storedControlCharactersRoundTrip lowers the map's names
    // for the same reason.
    for (const QString &name : QDir(unpacked).entryList({"dat*"}, QDir::Files)) {
        QFile f(unpacked + u'/' + name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.peek(200).startsWith("<xml xmlns:s=\"uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882\""));
        QCOMPARE(CheckXmlTableDigest(f), XmlDigest::Matches);
        XmlTableReader reader(f);
        QVERIFY2(reader.readSchema(), qPrintable(reader.errorString()));
        QVariantList row;
        // Reads every row; any error is reported by the check after the loop.
        while (reader.readRow(row)) {
        }
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        ++files;
    }
    // One data file for each table.
    QCOMPARE(files, tables.size());

    for (const QString &t : tables)
        c.execute("delete from " + quoteName(t));
    QVERIFY2(backup.Restore(out->path() + "/all.dat"), qPrintable(backup.lastError()));
    QCOMPARE(snapshot(c, tables), before);
    QVERIFY(passwordsVerify(c, {{"admin", "admin"}, {QStringLiteral("张三"), QStringLiteral("口令 '\"<&")}}));
}

void TestBackup::ownFormatPackageStillRestores()
{
    DbConnection &c = *dm->ConnData;
    BackupTable t;
    // The format used before rowset XML, with an AutoInc column whose stored numbers 5 and 6 are
    // not compared.
    t.fields = {{"ID", FieldType::AutoInc}, {"TaxNo", FieldType::Text}, {"MoneyT", FieldType::Currency},
                {"MakeDate", FieldType::DateTime}, {"Notes", FieldType::Text}, {"DatePrint", FieldType::Boolean}};
    t.rows = {{qlonglong(5), "110101", qlonglong(12345000), "2024-01-15 00:00:00", QStringLiteral("a\tb\r\n中"), qlonglong(1)},
              {qlonglong(6), "110101", QVariant(), QVariant(), QString(""), qlonglong(0)}};
    const QString package = handMadePackage("Select * from bank_check", t);
    QVERIFY(!QTest::currentTestFailed());
    TADOBackUP backup;
    backup.ADOConnection = &c;
    QVERIFY2(backup.Restore(package), qPrintable(backup.lastError()));
    QCOMPARE(rowsOf(c, "select TaxNo, MoneyT, MakeDate, Notes, DatePrint from bank_check order by rowid"),
             (QList<QVariantList>{{"110101", qlonglong(12345000), "2024-01-15 00:00:00", QStringLiteral("a\tb\r\n中"), 1},
                                  {"110101", QVariant(), QVariant(), "", 0}}));
}


void TestBackup::hostileTableFileChangesNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    // A valid row: the bad rows below differ from it in one way each.
    const QByteArray good = "<z:row TaxNo='1' MoneyT='1.5' MakeDate='2024-01-01T00:00:00' Payee='p'/>\n";
    QTest::newRow("no XML") << QByteArray("MoneyT,Payee\n1.5,p\n");
    QTest::newRow("XML of another shape") << QByteArray("<html><body><table><tr><td>1.5</td></tr></table></body></html>");
    // A column name repeated in another letter case.
    QTest::newRow("a column twice") << rowset(MoneyColumns + column("moneyt", 5, "number"), good);
    QTest::newRow("a column number twice") << rowset(MoneyColumns + column("Notes", 2, "string", 50), good);
    QTest::newRow("money not a number") << rowset(MoneyColumns, "<z:row MoneyT='12,5'/>");
    // Five decimals is finer than a ten-thousandth.
    QTest::newRow("money with five decimals") << rowset(MoneyColumns, "<z:row MoneyT='1.00001'/>");
    // One ten-thousandth beyond the largest amount a 64-bit count of ten-thousandths can hold.
    QTest::newRow("money beyond the currency range") << rowset(MoneyColumns, "<z:row MoneyT='922337203685477.5808'/>");
    QTest::newRow("money as a float") << rowset(MoneyColumns, "<z:row MoneyT='1.5E3'/>");
    // 21 characters against a declared width of 20.
    QTest::newRow("text wider than its declaration") << rowset(MoneyColumns, "<z:row TaxNo='123456789012345678901'/>");
    // Within its own declared 100, but 61 characters, wider than the database's column.
    QTest::newRow("text wider than the target column")
        << rowset(column("Payee", 1, "string", 100), "<z:row Payee='" + QString(61, u'长').toUtf8() + "'/>");
    // 2023 is not a leap year.
    QTest::newRow("a date out of range") << rowset(MoneyColumns, "<z:row MakeDate='2023-02-29T00:00:00'/>");
    QTest::newRow("a year beyond 9999") << rowset(MoneyColumns, "<z:row MakeDate='10000-01-01T00:00:00'/>");
    QTest::newRow("a time out of range") << rowset(MoneyColumns, "<z:row MakeDate='2024-01-01T24:00:00'/>");
    QTest::newRow("a Boolean that is none") << rowset(column("DatePrint", 1, "boolean"), "<z:row DatePrint='yes'/>");
    // 32768 is one more than the largest small integer.
    QTest::newRow("an integer out of range") << rowset(column("PayerBankPrintWay", 1, "int"), "<z:row PayerBankPrintWay='32768'/>");
    QTest::newRow("text into a money column") << rowset(column("MoneyT", 1, "string", 20), "<z:row MoneyT='1'/>");
    QTest::newRow("an unknown element among the rows") << rowset(MoneyColumns, good + "<rs:insert>" + good + "</rs:insert>");
    // A hundred thousand rows opened inside one another.
    QTest::newRow("deep nesting") << rowset(MoneyColumns, good + QByteArray("<z:row>").repeated(100000));
    QTest::newRow("cut off") << rowset(MoneyColumns, good + good).chopped(30);
    // An entity that names a local file; its contents must never reach the database.
    QTest::newRow("an external entity")
        << ("<?xml version='1.0'?><!DOCTYPE xml [<!ENTITY e SYSTEM 'file:///etc/passwd'>]>"
            + rowset(MoneyColumns, "<z:row TaxNo='&e;'/>").mid(0));
    QByteArray laughs = "<!DOCTYPE xml [<!ENTITY a0 'haha'>";
    // Each entity holds ten of the one before. The ninth would expand to 10^9 copies of "haha".
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY a" + QByteArray::number(i) + " '" + QByteArray("&a" + QByteArray::number(i - 1) + ";").repeated(10) + "'>";
    QTest::newRow("entity expansion") << laughs + "]>" + rowset(MoneyColumns, "<z:row Payee='&a9;'/>");
    // XML 1.1 is read in UTF-8 only, and only as XML 1.1 allows it to be written.
    QTest::newRow("XML 1.1 in another encoding")
        << "<?xml version='1.1' encoding='ISO-8859-1'?>" + rowset(MoneyColumns, "<z:row TaxNo='&#x7;' Payee='\xe9'/>");
    QTest::newRow("XML 1.1 with a C1 control as it is")
        << "<?xml version='1.1'?>" + rowset(MoneyColumns, "<z:row TaxNo='1' Payee='a\xc2\x85b'/>");
    QTest::newRow("a reference to no character") << "<?xml version='1.1'?>" + rowset(MoneyColumns, "<z:row Payee='&#x110000;'/>");
    QTest::newRow("a row of 20 MB")
        << rowset(column("Notes", 1, "string", 0, " rs:long='true'"), "<z:row Notes='" + QByteArray(20 << 20, 'x') + "'/>");
    QByteArray written;
    {
        QBuffer b(&written);
        b.open(QIODevice::WriteOnly);
        XmlTableWriter w(b);
        w.writeSchema({{"TaxNo", FieldType::Text, 20, {}}, {"MoneyT", FieldType::Currency, 0, {}}});
        w.writeRow({"110101", qlonglong(12345000)});
        QVERIFY(w.finish());
    }
    // Changing the amount after writing leaves the file's digest wrong.
    QTest::newRow("a digit changed under the digest") << QByteArray(written).replace("1234.5", "1234.6");
    // Our own file, its digest right, with a value too wide for this database: found while the
    // rows are inserted, and everything is rolled back.
    QByteArray wide;
    {
        QBuffer b(&wide);
        b.open(QIODevice::WriteOnly);
        XmlTableWriter w(b);
        w.writeSchema({{"TaxNo", FieldType::Text, 20, {}}, {"Payee", FieldType::Text, 100, {}}});
        w.writeRow({"110101", QStringLiteral("短")});
        w.writeRow({"110101", QString(61, u'长')});
        QVERIFY(w.finish());
    }
    QTest::newRow("a value too wide found after the digest") << wide;
}

void TestBackup::hostileTableFileChangesNothing()
{
    QFETCH(QByteArray, file);
    DbConnection &c = *dm->ConnData;
    // A good table first: the bad one must undo it too.
    const QByteArray good = rowset(MoneyColumns, "<z:row TaxNo='9' MoneyT='7' Payee='good'/>");
    // The bank_jzd table comes before the bad file and restores first, so the rollback must undo
    // it too.
    const QString package = handMadePackage({{"Select * from bank_jzd", rowset(column("TaxNo", 1, "string", 50), "<z:row TaxNo='9'/>")},
                                             {"Select * from bank_check", file}});
    QVERIFY(!QTest::currentTestFailed());
    const Snapshot before = snapshot(c, SavedTables, true);
    TADOBackUP backup;
    backup.ADOConnection = &c;
    bool restored = true;
    QString why;
    // A refusal may come as false with lastError or as a thrown DbError; either way it must give a
    // reason.
    try {
        restored = backup.Restore(package);
        why = backup.lastError();
    } catch (const DbError &e) {
        restored = false;
        why = e.message();
    }
    QVERIFY(!restored);
    QVERIFY(!why.isEmpty());
    QCOMPARE(snapshot(c, SavedTables, true), before);
    // The same package with a good table file restores: the refusal was the file's.
    const QString fine = handMadePackage({{"Select * from bank_check", good}});
    // The good table file under the same statement restores, so the refusal came from the file
    // alone.
    QVERIFY2(backup.Restore(fine), qPrintable(backup.lastError()));
}

void TestBackup::otherCompanysPackageIsAskedAboutAgain_data()
{
    QTest::addColumn<QString>("restoringTaxNo");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("secondQuestion");
    QTest::addColumn<bool>("restores");
    QTest::newRow("this company") << "110101" << QList<bool>{true} << false << true;
    // The first "yes" answers the usual question; the second question, which defaults to No, gets
    // the answer that decides the restore.
    QTest::newRow("another company, No") << "220202" << QList<bool>{true, false} << true << false;
    QTest::newRow("another company, Yes") << "220202" << QList<bool>{true, true} << true << true;
}

void TestBackup::otherCompanysPackageIsAskedAboutAgain()
{
    QFETCH(QString, restoringTaxNo);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, secondQuestion);
    QFETCH(bool, restores);
    DbConnection &c = *dm->ConnData;
    const QString package = makePackage(); // made by 北京某某公司, 110101
    QVERIFY(!QTest::currentTestFailed());
    c.execute("delete from bank_check where MoneyT = 1");
    c.execute("insert into bank_check (TaxNo, Payee) values ('220202', :p)", {{"p", QStringLiteral("上海的票")}});
    const Snapshot changed = snapshot(c, SavedTables);

    // The preview names the company.
    TADOBackUP preview;
    QVERIFY(preview.ReadInfo(package));
    QString name, taxNo;
    // Takes the company's name and tax number from the package's info lines.
    QVERIFY(TADOBackUP::PackageCompany(preview.Info, &name, &taxNo));
    QCOMPARE(name, QStringLiteral("北京某某公司"));
    QCOMPARE(taxNo, QStringLiteral("110101"));
    TOpenPreviewDialog dialog;
    preview.ShowPackagePreview(dialog, package);
    // The pane's plain text ends with the name and tax-number lines, joined by a line feed.
    QVERIFY(dialog.previewText()->toPlainText().endsWith(fillMessage(SCnBakCompanyName, QStringLiteral("北京某某公司")) + "\n"
                                                          + fillMessage(SCnBakCompanyTaxNo, "110101")));

    CurrentTaxNo = restoringTaxNo;
    CurrentCompanyName = restoringTaxNo == u"110101" ? QStringLiteral("北京某某公司") : QStringLiteral("上海某某公司");
    TDataManageFrm w(nullptr, dm.get());
    w.FormShow();
    env->messages->shown.clear();
    env->messages->asked.clear();
    env->messages->answers = answers;
    restoreThroughWindow(w, package);
    QCOMPARE(env->messages->asked.size(), answers.size());
    // The first question always names the package's company.
    QVERIFY(env->messages->asked[0].contains(QStringLiteral("北京某某公司")) && env->messages->asked[0].contains("110101"));
    if (secondQuestion) {
        QCOMPARE(env->messages->askedDefaultNo,
                 QStringList{fillMessage(SCnRestoreOtherCompany, {QStringLiteral("北京某某公司"), "110101", CurrentCompanyName, "220202"})});
    } else {
        QVERIFY(env->messages->askedDefaultNo.isEmpty());
    }
    QCOMPARE(shownTexts(*env->messages), restores ? QStringList{SCnRestoreSucess} : QStringList{});
    if (restores)
        QVERIFY(snapshot(c, SavedTables) != changed);
    else
        QCOMPARE(snapshot(c, SavedTables), changed);

    // A package that names no company (made before packages said so) is asked about too.
    CurrentTaxNo = "110101";
    // A hand-made package's info is only the first info line, with no company.
    const QString unnamed = handMadePackage("Select * from Basic_bank", BackupTable{{{"BankCode", FieldType::Text}}, {{"009"}}});
    env->messages->asked.clear();
    env->messages->askedDefaultNo.clear();
    // "Yes" to the first question, "No" to the one about the unknown company, so nothing is
    // restored.
    env->messages->answers = {true, false};
    restoreThroughWindow(w, unnamed);
    QCOMPARE(env->messages->askedDefaultNo, QStringList{fillMessage(SCnRestoreUnknownCompany, {CurrentCompanyName, "110101"})});
    QVERIFY(env->messages->asked[0].endsWith(SCnBakCompanyUnknown));
    preview.ShowPackagePreview(dialog, unnamed);
    QVERIFY(dialog.previewText()->toPlainText().endsWith(SCnBakCompanyUnknown));
}

// A stored text may hold any character, control characters among them (pasted from another
// program, or kept by an earlier version): a backup still succeeds, and the restore gives every
// value back exactly. A table file that holds such a character is XML 1.1 with the characters as
// references, which an XML 1.0 reader (ADO's) refuses instead of reading other text; the other
// table files stay as ADO writes them.
void TestBackup::storedControlCharactersRoundTrip()
{
    DbConnection &c = *dm->ConnData;
    // BEL, C0 controls with ESC, DEL with C1 controls and U+2028, noncharacters with private-use
    // characters, text that looks like references, a NUL inside a text, and tab with CR and LF.
    const QStringList texts = {
        QStringLiteral("响铃\x07" "结束"),
        QStringLiteral("a\x01\x1f\x0b\x0c\x1b[0m b"),
        QString::fromUtf16(u"\u007f\u0085\u009f\u2028 C1 与分行符"),
        QString::fromUtf16(u"\uFDD0\uE000 \uFDD0\uFDD0\uE843"),
        QStringLiteral("&#x7; &amp; &#0; 像引用的文字"),
        QString::fromUtf16(u"nul\u0000in", 6),
        QStringLiteral("\t\r\n 制表与换行"),
    };
    for (const QString &t : texts)
        c.execute("insert into bank_check (TaxNo, Notes) values ('110101', :n)", {{"n", t}});
    c.execute("insert into Customer (CompanyCode, CompanyName) values ('C09', :n)", {{"n", QStringLiteral("客户\x08退格")}});
    // The database itself keeps them as they are.
    QList<QVariantList> stored = c.select("select Notes from bank_check where Notes is not null order by rowid");
    // The database gives back the last inserted text as it was stored.
    QCOMPARE(stored.mid(stored.size() - texts.size()).last().value(0).toString(), texts.last());
    const Snapshot before = snapshot(c, SavedTables);

    const QString package = makePackage();
    QVERIFY(!QTest::currentTestFailed());
    c.execute("delete from bank_check");
    c.execute("delete from Customer");
    TDataManageFrm w(nullptr, dm.get());
    w.FormShow();
    env->messages->shown.clear();
    env->messages->answers = {true};
    restoreThroughWindow(w, package);
    QCOMPARE(shownTexts(*env->messages), QStringList{SCnRestoreSucess});
    QCOMPARE(snapshot(c, SavedTables), before);
    stored = c.select("select Notes from bank_check order by rowid");
    for (const QString &t : texts)
        QVERIFY2(std::any_of(stored.begin(), stored.end(), [&](const QVariantList &r) { return r.value(0).toString() == t; }),
                 qPrintable(t.toUtf8().toHex()));

    // The table files as other readers see them.
    QFile file(package);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.seek(11 + qFromLittleEndian<qint32>(file.read(11).constData() + 7)));
    TBackupFile archive;
    const QString unpacked = out->path() + "/unpacked";
    QVERIFY(archive.RestoreFromStream(&file, unpacked));
    // The map lists the data files one per line, in the order of SavedTables.
    const QStringList names = QString::fromUtf8(fileBytes(unpacked + "/_tblmap.txt")).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(names.size(), SavedTables.size());
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray bytes = fileBytes(unpacked + u'/' + names[i].toLower());
        // Only bank_check and Customer hold control characters, so only their files are XML 1.1.
        const bool special = SavedTables[i] == u"bank_check" || SavedTables[i] == u"Customer";
        QCOMPARE(bytes.startsWith("<?xml version=\"1.1\""), special);
        QXmlStreamReader xml10(bytes);
        while (!xml10.atEnd())
            xml10.readNext();
        QCOMPARE(xml10.hasError(), special); // an XML 1.0 reader refuses, never reads other text
        if (SavedTables[i] == u"bank_check")
            QVERIFY(bytes.contains("&#x7;") && bytes.contains("&#x0;") && bytes.contains("&#x85;") && bytes.contains("\xEF\xB7\x90\xEE\x80\x80"));
    }
}

void TestBackup::earlierFormatValuesAreChecked_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("not a date") << "MakeDate" << int(FieldType::DateTime) << QVariant("not a date");
    QTest::newRow("the 30th of February") << "MakeDate" << int(FieldType::DateTime) << QVariant("2024-02-30 00:00:00");
    QTest::newRow("a number for a date") << "MakeDate" << int(FieldType::DateTime) << QVariant(qlonglong(45000));
    QTest::newRow("text in a small integer") << "PayerBankPrintWay" << int(FieldType::SmallInt) << QVariant("abc");
    QTest::newRow("a small integer out of range") << "PayerBankPrintWay" << int(FieldType::SmallInt) << QVariant(qlonglong(40000));
    QTest::newRow("a fraction in a small integer") << "PayerBankPrintWay" << int(FieldType::SmallInt) << QVariant(1.5);
    // 1.5 ten-thousandths is not a whole count.
    QTest::newRow("a fraction of a ten-thousandth") << "MoneyT" << int(FieldType::Currency) << QVariant(1.5);
    QTest::newRow("text for money") << "MoneyT" << int(FieldType::Currency) << QVariant("100");
    QTest::newRow("a Boolean that is none") << "DatePrint" << int(FieldType::Boolean) << QVariant(qlonglong(2));
    QTest::newRow("bytes for text") << "Payee" << int(FieldType::Text) << QVariant(QByteArray("\xff\xfe", 2));
    // Without a recorded kind, a value is still checked against the target column.
    QTest::newRow("unrecorded kind, text for money") << "MoneyT" << int(FieldType::Unknown) << QVariant("1,5");
}

// A package of an earlier version stores nothing that its rowset twin would not: every value is
// held to its field's kind before anything is stored, the restore says which, and the next
// backup still works.
void TestBackup::earlierFormatValuesAreChecked()
{
    QFETCH(QString, field);
    QFETCH(int, type);
    QFETCH(QVariant, value);
    DbConnection &c = *dm->ConnData;
    BackupTable t;
    t.fields = {{"TaxNo", FieldType::Text}, {field, FieldType(type)}};
    // A NULL row first, so the bad row must also undo a row that was valid.
    t.rows = {{"110101", QVariant()}, {"110101", value}};
    const QString package = handMadePackage("Select * from bank_check", t);
    QVERIFY(!QTest::currentTestFailed());
    const Snapshot before = snapshot(c, SavedTables, true);
    TDataManageFrm w(nullptr, dm.get());
    w.FormShow();
    env->messages->shown.clear();
    // Two answers, in case a second question about the company is asked.
    env->messages->answers = {true, true};
    restoreThroughWindow(w, package);
    const QStringList texts = shownTexts(*env->messages);
    QCOMPARE(texts.size(), 1);
    // The message names the field that held the bad value.
    QVERIFY2(texts[0].startsWith(SCnRestoreError + "\r\n") && texts[0].contains(field), qPrintable(texts[0]));
    QCOMPARE(snapshot(c, SavedTables, true), before);

    // A good value of the same kind restores.
    const QVariant good = type == int(FieldType::DateTime) ? QVariant("2024-02-29 00:00:00")
        : type == int(FieldType::Text)                     ? QVariant(QStringLiteral("收款人"))
                                                           : QVariant(qlonglong(1));
    t.rows = {{"110101", good}};
    TADOBackUP backup;
    backup.ADOConnection = &c;
    QVERIFY2(backup.Restore(handMadePackage("Select * from bank_check", t)), qPrintable(backup.lastError()));
    // And the data maintenance can still back everything up.
    makePackage();
}

// A backup is one state of the database: what a second program writes while it runs is in the
// package whole or not at all.
void TestBackup::backupReadsOneState()
{
    DbConnection &c = *dm->ConnData;
    const QString file = DbConnection::dataSource(c.connectionString());
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "second-program");
    other.setDatabaseName(file);
    // With no busy timeout, the second connection fails at once instead of waiting while the
    // database is locked.
    other.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
    QVERIFY(other.open());
    TADOBackUP backup;
    backup.ADOConnection = &c;
    backup.IsDevide = false;
    backup.BackUpFileName = "state.dat";
    backup.SQLStrings = {"Select * from bank", "Select * from bank_check", "Select * from EMS_SFSY"};
    // The second program moves a bill from one table to the other once the first table is read.
    bool wrote = false;
    // Once the first table is read, the second connection moves a bill: it adds a waybill and
    // deletes the cheque with amount 1, in one transaction.
    backup.Procession = [&](QObject *, int ratio) {
        if (ratio == 0 || wrote)
            return;
        QSqlQuery q(other);
        wrote = other.transaction() && q.exec("insert into EMS_SFSY (TaxNo, SenderUnit) values ('110101', 'moved')")
            && q.exec("delete from bank_check where MoneyT = 1") && other.commit();
        if (!wrote)
            other.rollback();
    };
    QVERIFY(backup.BackUp(out->path()));
    // Counts of the live database after the run: 3 and 1 without the move, 2 and 2 with it.
    const int checks = c.select("select count(*) from bank_check").value(0).value(0).toInt();
    const int waybills = c.select("select count(*) from EMS_SFSY").value(0).value(0).toInt();

    c.execute("delete from bank_check");
    c.execute("delete from EMS_SFSY");
    backup.Procession = nullptr;
    QVERIFY2(backup.Restore(out->path() + "/state.dat"), qPrintable(backup.lastError()));
    const int restoredChecks = c.select("select count(*) from bank_check").value(0).value(0).toInt();
    const int restoredWaybills = c.select("select count(*) from EMS_SFSY").value(0).value(0).toInt();
    // Either before the move (3 cheques, 1 waybill) or after it (2, 2); never 3 and 2.
    QCOMPARE(restoredChecks + restoredWaybills, 4);
    if (wrote)
        QCOMPARE(checks + waybills, 4);
    other.close();
    // The handle is dropped before removeDatabase, so no copy of the connection is still in use.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("second-program");
}

namespace {
// A small file system of its own for the temporary folder, in a mount namespace of this process
// (gone with it). Needs the right to mount (root); empty when there is none.
QString smallFileSystem(const QString &where, int megabytes)
{
    // A new mount namespace, with / made private recursively so that the tmpfs mount below stays
    // inside this process.
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return {};
    QDir().mkpath(where);
    const QByteArray options = "size=" + QByteArray::number(megabytes) + "m";
    // A tmpfs with the given size in MiB.
    if (::mount("tmpfs", QFile::encodeName(where).constData(), "tmpfs", 0, options.constData()) != 0)
        return {};
    return where;
}

// Takes all but `leave` bytes of the file system that holds the folder.
bool fillUp(const QString &folder, qint64 leave)
{
    struct statvfs info;
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    // Free space is available blocks times fragment size, less what is to be left. With 10 MiB
    // free and 256 KiB to leave, it takes 9.75 MiB.
    const qint64 take = qint64(info.f_bavail) * qint64(info.f_frsize) - leave;
    const int fd = ::open(QFile::encodeName(folder + "/filler").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_fallocate reserves real blocks, unlike a sparse file, so the space is truly gone.
    const bool ok = fd >= 0 && take > 0 && ::posix_fallocate(fd, 0, take) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}
} // namespace

void TestBackup::fullWorkFolderIsNotADamagedPackage_data()
{
    QTest::addColumn<bool>("sizeDeclared");
    QTest::newRow("the package declares its size") << true;
    QTest::newRow("the package declares none") << false;
}

// The work folder's disk is full: the clerk is told that, with the folder and the space needed,
// never that a good package is damaged; with room made, the same package restores.
void TestBackup::fullWorkFolderIsNotADamagedPackage()
{
    QFETCH(bool, sizeDeclared);
    DbConnection &c = *dm->ConnData;
    {
        Transaction t(c);
        // Three thousand rows, so the unpacked tables need more room than is left.
        for (int i = 0; i < 3000; ++i)
            c.execute("insert into bank_check (TaxNo, Payee, Notes) values ('110101', :p, :n)",
                      {{"p", QStringLiteral("收款人%1").arg(i)}, {"n", QString::number(i * 7919) + QStringLiteral("附加信息")}});
        t.commit();
    }
    QString package = makePackage();
    QVERIFY(!QTest::currentTestFailed());
    if (!sizeDeclared) {
        // The head's total capped, as a writer of archives past 2 GiB leaves it.
        QFile f(package);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The head's info length is read from bytes 7 to 10. After the info come a four-byte title
        // length, the title, and then the total that is overwritten.
        const qint32 infoLength = qFromLittleEndian<qint32>(f.read(11).constData() + 7);
        QVERIFY(f.seek(11 + infoLength));
        const qint32 titleLength = qFromLittleEndian<qint32>(f.read(4).constData());
        QVERIFY(f.seek(11 + infoLength + 4 + titleLength));
        QCOMPARE(f.write(QByteArray("\xff\xff\xff\x7f", 4)), qint64(4));
    }
    // 24 MiB for the temporary folder.
    const QString temp = smallFileSystem(out->path() + "/small", 24);
    if (temp.isEmpty())
        QSKIP("mounting a small file system for the temporary folder needs root");
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp));
    auto restoreTemp = qScopeGuard([&] { qputenv("TMPDIR", oldTemp); });
    // Deletes every other row, so a restore that went through would show in the snapshot.
    c.execute("delete from bank_check where rowid % 2 = 0");
    const Snapshot before = snapshot(c, SavedTables, true);

    TDataManageFrm w(nullptr, dm.get()); // its work folder is on the small file system now
    QVERIFY(w.ADOBackUP->workFolder().startsWith(temp));
    // Leaves 256 KiB free.
    QVERIFY(fillUp(temp, 256 * 1024));
    env->messages->shown.clear();
    env->messages->answers = {true};
    restoreThroughWindow(w, package);
    const QStringList texts = shownTexts(*env->messages);
    QCOMPARE(texts.size(), 1);
    // The disk-full text names the work folder inside its curly quotes.
    QVERIFY2(texts[0].startsWith(SCnRestoreError + "\r\n" + SCnBakDiskFull.section(u'“', 0, 0) + u'“' + temp + u'”'), qPrintable(texts[0]));
    // Neither damage message appears.
    QVERIFY(!texts[0].contains(SBakPackageDamaged) && !texts[0].contains(SCnBakErrDamaged.section("\r\n", 0, 0)));
    QCOMPARE(snapshot(c, SavedTables, true), before);
    // The mount point itself is still there.
    QVERIFY(QFileInfo(temp).isDir());

    // Room made: the same package restores.
    QVERIFY(QFile::remove(temp + "/filler"));
    env->messages->shown.clear();
    env->messages->answers = {true};
    restoreThroughWindow(w, package);
    QCOMPARE(shownTexts(*env->messages), QStringList{SCnRestoreSucess});
}

// A backup or restore killed half way leaves its work folder (company data) behind: the next
// start removes it, and leaves alone the work folder of a program that is running.
void TestBackup::leftoversOfKilledRunsGoAtStart()
{
    const QString temp = out->path() + "/tmp";
    QVERIFY(QDir().mkpath(temp));
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp));
    auto restoreTemp = qScopeGuard([&] { qputenv("TMPDIR", oldTemp); });
    const QString flock = QStandardPaths::findExecutable("flock");
    if (flock.isEmpty())
        QSKIP("util-linux's flock is not installed");

    // A running program: this one's component, and another process holding its folder.
    TADOBackUP running;
    QVERIFY(running.workFolder().startsWith(temp));
    auto makeFolder = [&](const QString &name) {
        // The name form of the work folders that RemoveLeftovers looks for, each with a package
        // folder and a data file inside.
        const QString root = temp + "/tallyfern-backup-" + name;
        QDir().mkpath(root + "/Save.dat");
        QFile data(root + "/Save.dat/Dat00001");
        data.open(QIODevice::WriteOnly);
        data.write(QByteArray(4096, 'x'));
        data.close();
        // Made a while ago.
        const QByteArray path = QFile::encodeName(root);
        // Backdated by an hour, so the folders look old.
        struct timeval times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ::utimes(path.constData(), times);
        return root;
    };
    const QString other = makeFolder("other1");
    const QString killed = makeFolder("killed");
    const QString older = makeFolder("earlier"); // of a version that did not lock its folder
    // Each a process that locks the folder as a running program does, and holds it alone.
    const QString lockAndWait = QStringLiteral("exec 9<\"$0\" && %1 -x 9 && exec sleep 60").arg(flock);
    QProcess holder, victim;
    holder.start("sh", {"-c", lockAndWait, other});
    victim.start("sh", {"-c", lockAndWait, killed});
    QVERIFY(holder.waitForStarted() && victim.waitForStarted());
    QTest::qWait(300); // both hold their locks
    // Only the unlocked folder goes; both locked folders stay.
    QCOMPARE(TADOBackUP::RemoveLeftovers(), 0 + 1); // the earlier version's only
    QVERIFY(QFileInfo(other).isDir() && QFileInfo(killed).isDir() && !QFileInfo(older).exists());

    ::kill(pid_t(victim.processId()), SIGKILL); // killed half way: the kernel drops its lock
    QVERIFY(victim.waitForFinished());
    ::utimes(QFile::encodeName(killed).constData(), nullptr);
    struct timeval times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ::utimes(QFile::encodeName(killed).constData(), times);
    // The killed process's lock is gone, so its folder is now removed, while the held one stays.
    QCOMPARE(TADOBackUP::RemoveLeftovers(), 1);
    QVERIFY(!QFileInfo(killed).exists());
    QVERIFY(QFileInfo(other).isDir());
    // This process's own work folder is never removed.
    QVERIFY(QFileInfo(running.workFolder()).dir().exists() || QFileInfo(running.tempBack()).isDir());
    holder.kill();
    holder.waitForFinished();
}

// Compaction writes a whole copy of the database: a database only its owner may read is never
// readable by others through that copy, not even while it is being written.
void TestBackup::compactionCopyIsNeverReadableByOthers()
{
    DbConnection &c = *dm->ConnData;
    {
        Transaction t(c);
        for (int i = 0; i < 40; ++i)
            c.execute("insert into Basic_Report (TemplateCode, TemplateName, TemplateData) values (:c, 'big', randomblob(1000000))",
                      {{"c", QStringLiteral("B%1").arg(i)}});
        t.commit();
    }
    const QString file = folder->file("pj.mdb");
    const QByteArray target = QFile::encodeName(folder->file("newpj.mdb"));
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    // With umask 022 a new file would get 0644, so the 0600 seen below must come from the code
    // itself.
    const mode_t oldMask = ::umask(022);
    auto restoreMask = qScopeGuard([&] { ::umask(oldMask); });
    std::atomic<bool> running{true};
    std::set<int> modes;
    // Polls the copy's mode for as long as compaction runs.
    std::thread watcher([&] {
        while (running) {
            struct stat info {};
            if (::stat(target.constData(), &info) == 0)
                modes.insert(int(info.st_mode & 07777));
        }
    });
    TDataManageFrm w(nullptr, dm.get());
    w.btnOK2->click();
    running = false;
    watcher.join();
    QCOMPARE(shownTexts(*env->messages), QStringList{SCnZipSucess});
    QVERIFY2(!modes.empty(), "the copy was never seen");
    // 0600 is the only mode ever seen on the copy.
    QCOMPARE(modes, std::set<int>{0600});
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &after), 0);
    QCOMPARE(int(after.st_mode & 07777), 0600);
}

// The restore's file dialog in the Traditional program: its title, file type, pane heading and
// refusal are Traditional (OpenCC's s2t changes none of them), drawn in the Traditional face,
// and its folder box shows the folder whole.
void TestBackup::restoreDialogInTraditional()
{
    const QString package = makePackage();
    QVERIFY(!QTest::currentTestFailed());
    QFile foreign(out->path() + "/notes.txt");
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.write(QByteArray(300, 'x'));
    foreign.close();
    TDataM *const oldDataM = DataM;
    // DataM points at this test's data module for the switch, and the guard below sets it back.
    DataM = dm.get(); // the program's data module: the texts come from its language files
    dm->SwitchDatabase(1);
    Language = 1;
    dm->TranslateStrings();
    ApplyInterfaceLanguage(1);
    // Puts database, language, texts and interface back to simplified even if a check fails.
    auto back = qScopeGuard([&] {
        dm->SwitchDatabase(0);
        Language = 0;
        dm->TranslateStrings();
        ApplyInterfaceLanguage(0);
        DataM = oldDataM;
    });
    // The program folder's "backup", which the window proposes first.
    const QString folderShown = AppPath + "backup";
    QVERIFY(QDir().mkpath(folderShown));
    QVERIFY(QFile::copy(package, folderShown + "/pack.dat"));
    // A file dialog opens where the last one of the program was (else in the working folder):
    // here, the program folder's "backup".
    { QFileDialog lastOne(nullptr, QString(), folderShown); }

    TDataManageFrm w(nullptr, dm.get());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.PageControl1->setCurrentWidget(w.TabSheet4);
    QStringList texts;
    QString face, paneFace;
    int comboWidth = 0, textWidth = 0;
    // Runs inside the file dialog's modal loop, which the click below opens.
    QTimer::singleShot(100, this, [&] {
        auto *dialog = qobject_cast<TOpenPreviewDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        texts << dialog->windowTitle() << dialog->nameFilters();
        // The clerk types the package's name: the list selects it and the pane shows its head.
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        auto *list = dialog->findChild<QAbstractItemView *>("listView");
        const bool listed = QTest::qWaitFor([&] { // the folder is read in the background
            const QModelIndex root = list->rootIndex();
            for (int r = 0; r < list->model()->rowCount(root); ++r)
                if (list->model()->index(r, 0, root).data().toString() == u"pack.dat")
                    return true;
            return false;
        }, 5000);
        if (name && listed)
            QTest::keyClicks(name, "pack.dat");
        // The pane's hint shows once the typed name has been previewed.
        if (!QTest::qWaitFor([&] { return !dialog->hintLabel()->text().isEmpty(); }, 5000))
            qWarning("the pane showed nothing");
        texts << dialog->hintLabel()->text();
        paneFace = dialog->previewText()->font().family();
        auto *lookIn = dialog->findChild<QComboBox *>("lookInCombo");
        if (lookIn) {
            comboWidth = lookIn->width();
            // The width of the folder text against the width of the box.
            textWidth = lookIn->fontMetrics().horizontalAdvance(lookIn->currentText());
        }
        face = dialog->font().family();
        dialog->reject();
    });
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    // The title, the one filter and the pane's hint.
    QCOMPARE(texts.size(), 3);
    QCOMPARE(texts[0], QStringLiteral("指定需恢復的備份檔案"));
    QCOMPARE(texts[2], QStringLiteral("備份資料內容："));
    Conversion toTraditional("s2t.json");
    QVERIFY2(toTraditional.isOpen(), "OpenCC's s2t configuration is missing");
    // s2t leaves each text unchanged, so every text is already Traditional.
    for (const QString &t : texts)
        QVERIFY2(toTraditional.convert(t) == t, qPrintable(t + " -> " + toTraditional.convert(t)));
    QCOMPARE(paneFace, InterfaceFontFamily(1));
    QCOMPARE(face, InterfaceFontFamily(1));
    // The box is wider than the folder text it shows.
    QVERIFY2(textWidth > 0 && comboWidth > textWidth, qPrintable(QStringLiteral("%1 in %2").arg(textWidth).arg(comboWidth)));

    // A file that is no package is refused in Traditional too.
    TADOBackUP preview;
    TOpenPreviewDialog dialog;
    preview.ShowPackagePreview(dialog, foreign.fileName());
    // Both the refusal's hint and its text are Traditional and contain 檔案.
    for (const QString &t : {dialog.hintLabel()->text(), dialog.previewText()->toPlainText()})
        QVERIFY2(toTraditional.convert(t) == t && t.contains(QStringLiteral("檔案")), qPrintable(t));
}

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
