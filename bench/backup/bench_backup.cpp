// Backup and restore of a database of cheques, by hand: the package with rowset XML table
// files (what a backup writes now) beside the same package with table files of our earlier
// format, restored into the same database in the same run. For each size it prints the best
// time of the runs and how far the restore raised the process's peak memory (VmHWM, reset
// before each restore), so that a table ten times larger shows whether memory follows it.
//
//   bench_backup [--rows 100000] [--runs 3] [--dir <scratch folder>]
#include "bench/ProcessMemory.h"
#include "admin/ADOBackUP.h"
#include "admin/BackupTableFile.h"
#include "data/DataMUnit.h"
#include "libs/archive/BackupFile.h"
#include "libs/archive/CodePage.h"
#include "libs/dataset/DbConnection.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>

namespace {

void say(const QString &line)
{
    // Flushes every line, so progress shows even when the output goes to a pipe.
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

void fill(DbConnection &db, int rows)
{
    // A fixed seed, so each fill at a given size inserts the same cheques.
    QRandomGenerator rng(20240306);
    const QStringList payees{QStringLiteral("深圳市福田区华强贸易有限公司"), QStringLiteral("广州天河电子科技股份有限公司"),
                             QStringLiteral("上海浦东新区物流中心"), QStringLiteral("北京海淀软件园开发有限公司")};
    const QStringList uses{QStringLiteral("货款"), QStringLiteral("运费"), QStringLiteral("工资"), QStringLiteral("往来款")};
    // Each size starts from an empty table, so the later count check can expect exactly n rows.
    db.execute(QStringLiteral("delete from bank_check"));
    // One transaction for all inserts; row-by-row commits would dominate the time.
    db.beginTransaction();
    QSqlQuery q(db.database());
    q.prepare(QStringLiteral("insert into bank_check (TaxNo, Payee, PayeeShortName, PayerBank, PayerAccount, MoneyT, Use, Notes, "
                             "MakeDate, CurrencyStyle, DatePrint, CounterfoilPrint, PayerBankPrintWay, CheckSKR, TemplateCode) "
                             "values (?, ?, ?, ?, ?, ?, ?, ?, ?, '￥', 1, 1, 0, 1, '001')"));
    const QDate first(2020, 1, 1);
    for (int i = 0; i < rows; ++i) {
        const QString payee = payees[int(rng.bounded(payees.size()))];
        q.addBindValue(QStringLiteral("440300123456789"));
        q.addBindValue(payee);
        q.addBindValue(payee.left(4));
        q.addBindValue(QStringLiteral("中国工商银行深圳分行"));
        q.addBindValue(QString::number(4000000000ULL + rng.bounded(1000000000)));
        // Amounts are multiples of 100, below 100000000000.
        q.addBindValue(qlonglong(rng.bounded(1000000000)) * 100);
        q.addBindValue(uses[int(rng.bounded(uses.size()))]);
        // One row in seven (i % 7 == 0) gets a note with quotes, an ampersand and angle brackets,
        // the characters XML must escape; the others are NULL.
        q.addBindValue(i % 7 ? QVariant() : QVariant(QStringLiteral("附加“信息”&<%1>").arg(i)));
        // Dates fall between 2020-01-01 and 1499 days after it.
        q.addBindValue(first.addDays(int(rng.bounded(1500))).toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
        if (!q.exec())
            qFatal("insert failed");
    }
    db.commit();
}

// The same tables as a package of our earlier format, made the way that format was written.
bool ownFormatPackage(DbConnection &db, const QStringList &tables, const QString &work, const QString &path)
{
    // The work folder is emptied so files from an earlier run are not packed again.
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    QFile sql(work + QStringLiteral("/_SQL.Txt")), map(work + QStringLiteral("/_TblMap.txt"));
    if (!sql.open(QIODevice::WriteOnly) || !map.open(QIODevice::WriteOnly))
        return false;
    for (int i = 0; i < tables.size(); ++i) {
        // File names are numbered from 1, the same order as the lines of _SQL.Txt and _TblMap.txt,
        // both ending lines with CRLF.
        const QString name = TADOBackUP::tempName(quint32(i + 1));
        sql.write("Select * from " + tables[i].toLatin1() + "\r\n");
        map.write(name.toLatin1() + "\r\n");
        QSqlQuery q(db.database());
        q.setForwardOnly(true);
        QFile data(work + u'/' + name);
        // Stops at the first table that fails to query, open or write, and returns false.
        if (!q.exec(QStringLiteral("select * from ") + quoteName(tables[i])) || !data.open(QIODevice::WriteOnly)
            || !WriteBackupTable(q, db.fieldDefs(tables[i]), data))
            return false;
    }
    sql.close();
    map.close();
    QFile package(path);
    if (!package.open(QIODevice::WriteOnly))
        return false;
    // The length prefix counts the bytes of the encoded text, not its characters.
    const QByteArray info = ArchiveCodePage().encode(QStringLiteral("Tallyfern数据备份\r\n"));
    char length[4];
    qToLittleEndian(qint32(info.size()), length);
    package.write(TADOBackUP::Signature + QByteArray(length, 4) + info);
    TBackupFile archive;
    return archive.BackupToStream({work + QStringLiteral("/*.*")}, &package);
}

struct Figures
{
    // ms is the best of the runs; peakKb is the largest rise in memory over the runs.
    double ms = 1e300;
    qint64 peakKb = 0;
};

} // namespace

int main(int argc, char **argv)
{
    // QApplication needs a display platform, and offscreen lets the program run without one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("rows"), QStringLiteral("cheques in the larger run"), QStringLiteral("n"), QStringLiteral("100000")});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("runs of each step"), QStringLiteral("n"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("dir"), QStringLiteral("scratch folder"), QStringLiteral("path")});
    parser.process(app);
    const int rows = parser.value(QStringLiteral("rows")).toInt();
    // At least one run, so the figures are always set.
    const int runs = qMax(1, parser.value(QStringLiteral("runs")).toInt());
    QTemporaryDir scratch(parser.isSet(QStringLiteral("dir")) ? parser.value(QStringLiteral("dir")) + QStringLiteral("/bench-backup-XXXXXX")
                                                               : QDir::tempPath() + QStringLiteral("/bench-backup-XXXXXX"));
    if (!scratch.isValid())
        qFatal("cannot make a scratch folder (does the --dir folder exist?)");
    const QString dir = scratch.path();
    const QString file = dir + QStringLiteral("/pj.mdb");
    // TALLYFERN_PROGRAM_DIR, when set, replaces the program's own folder as the source of the
    // shipped database; the copy keeps that database unchanged.
    const QString shipped = qEnvironmentVariable("TALLYFERN_PROGRAM_DIR", QCoreApplication::applicationDirPath()) + QStringLiteral("/pj.mdb");
    if (!QFile::copy(shipped, file))
        qFatal("cannot copy %s", qPrintable(shipped));
    // The copy may keep a read-only mode, and the benchmark writes to it.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    DbConnection db;
    db.setConnectionString(TDataM::connectionStringFor(file));
    db.open();
    const QStringList tables{QStringLiteral("bank"), QStringLiteral("Customer"), QStringLiteral("bank_check")};

    say(QStringLiteral("cheques    step                       rowset XML     earlier format   ratio"));
    // Two sizes, a tenth and the whole. With the default, 10000 and then 100000 cheques, to show
    // whether memory grows with the table.
    for (const int n : {rows / 10, rows}) {
        fill(db, n);
        TADOBackUP backup;
        backup.ADOConnection = &db;
        backup.IsDevide = false;
        backup.BackUpFileName = QStringLiteral("xml.dat");
        for (const QString &t : tables)
            backup.SQLStrings << QStringLiteral("Select * from ") + t;
        Figures xmlBackup, ownBackup, xmlRestore, ownRestore;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            t.start();
            if (!backup.BackUp(dir))
                qFatal("backup failed");
            xmlBackup.ms = qMin(xmlBackup.ms, t.nsecsElapsed() / 1e6);
            t.restart();
            if (!ownFormatPackage(db, tables, dir + QStringLiteral("/own"), dir + QStringLiteral("/own.dat")))
                qFatal("own-format package failed");
            ownBackup.ms = qMin(ownBackup.ms, t.nsecsElapsed() / 1e6);
        }
        for (int r = 0; r < runs; ++r) {
            // Each run restores both packages into the same database, the rowset XML package
            // first.
            for (auto [package, figures] : {std::pair{QStringLiteral("/xml.dat"), &xmlRestore}, std::pair{QStringLiteral("/own.dat"), &ownRestore}}) {
                const qint64 before = statusKb("VmRSS:");
                // Restarts VmHWM from the present VmRSS, so the peak read afterwards minus before
                // is this restore's rise. For example, 120000 kB before and 180000 kB at the peak
                // gives 60000 kB.
                resetPeak();
                QElapsedTimer t;
                t.start();
                if (!backup.Restore(dir + package))
                    qFatal("restore failed: %s", qPrintable(backup.lastError()));
                figures->ms = qMin(figures->ms, t.nsecsElapsed() / 1e6);
                figures->peakKb = qMax(figures->peakKb, statusKb("VmHWM:") - before);
            }
        }
        // The last restore was the earlier-format package, so this count checks that restore
        // against n.
        if (db.select(QStringLiteral("select count(*) from bank_check")).value(0).value(0).toInt() != n)
            qFatal("the restore lost rows");
        const qint64 xmlSize = QFileInfo(dir + QStringLiteral("/xml.dat")).size();
        const qint64 ownSize = QFileInfo(dir + QStringLiteral("/own.dat")).size();
        // The ratio column is rowset XML over earlier format, and "-" when the second figure is
        // zero. For example, 850 ms against 1700 ms prints 0.50.
        auto line = [&](const QString &step, double a, double b, const QString &unit) {
            say(QStringLiteral("%1  %2 %3 %4   %5")
                    .arg(n, 7)
                    .arg(step, -24)
                    .arg(QString::number(a, 'f', 0) + unit, 14)
                    .arg(QString::number(b, 'f', 0) + unit, 14)
                    .arg(b > 0 ? QString::number(a / b, 'f', 2) : QStringLiteral("-")));
        };
        line(QStringLiteral("backup"), xmlBackup.ms, ownBackup.ms, QStringLiteral(" ms"));
        line(QStringLiteral("restore"), xmlRestore.ms, ownRestore.ms, QStringLiteral(" ms"));
        // The kilobyte figures are divided by 1024 to show MiB.
        line(QStringLiteral("restore peak memory +"), xmlRestore.peakKb / 1024.0, ownRestore.peakKb / 1024.0, QStringLiteral(" MiB"));
        line(QStringLiteral("package size"), xmlSize / 1024.0, ownSize / 1024.0, QStringLiteral(" KiB"));
    }
    return 0;
}
