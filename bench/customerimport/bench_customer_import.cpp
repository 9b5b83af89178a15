// The customer book's import of a large sheet: 100,000 customers from .xlsx (written by
// libxlsxwriter) and 65,000 from .xls (written by python3-xlwt; the format holds 65,536 rows,
// read by the reader program), into a copy of the shipped database; then the book's data set
// reloaded as the window does. Prints the time of each step and the peak memory above the idle
// process. With --bombs, the hostile workbooks of tests/admin/make_sheets.py at full size
// instead (a cell of 2.5 G characters, 30 M shared strings, a million rows reaching column
// XFD): how each ends, in what time and memory.
//
//   bench_customer_import [rows]
//   bench_customer_import --bombs
#include "bench/ProcessMemory.h"
#include "data/CustomerImport.h"
#include "data/DataMUnit.h"
#include "libs/dataset/DataSet.h"
#include "libs/dataset/DbConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

QString cell(int column, int row)
{
    switch (column) {
    case 0: return QStringLiteral("%1").arg(row, 8, 10, QLatin1Char('0'));
    case 1: return row % 3 ? QStringLiteral("供应商") : QStringLiteral("客户");
    case 2: return QStringLiteral("深圳市第%1号贸易有限公司").arg(row);
    case 3: return QStringLiteral("贸易%1").arg(row);
    case 4: return QStringLiteral("中国工商银行深圳分行\n中国建设银行深圳分行");
    case 5: return QStringLiteral("62220%1\n43670%1").arg(row, 12, 10, QLatin1Char('0'));
    case 6: return QStringLiteral("深圳市福田区深南大道%1号").arg(row % 9000);
    case 7: return QStringLiteral("张三");
    case 8: return QStringLiteral("0755-8%1").arg(row % 10000000, 7, 10, QLatin1Char('0'));
    case 9: return QStringLiteral("广东");
    case 10: return QStringLiteral("深圳");
    default: return QStringLiteral("518000");
    }
}

void writeXlsx(const QString &file, const QList<CustomerColumn> &columns, int rows)
{
    // Shared strings, as Excel and the customer book's own export write them.
    lxw_workbook *book = workbook_new(QFile::encodeName(file).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, QFileInfo(file).completeBaseName().toUtf8().constData());
    for (int c = 0; c < columns.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), columns[c].header.toUtf8().constData(), nullptr);
    for (int r = 1; r <= rows; ++r)
        for (int c = 0; c < columns.size(); ++c)
            worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), cell(c, r).toUtf8().constData(), nullptr);
    workbook_close(book);
}

bool writeXls(const QString &file, const QList<CustomerColumn> &columns, int rows)
{
    QString script = QStringLiteral("import sys, xlwt\nb = xlwt.Workbook(encoding='utf-8')\ns = b.add_sheet(sys.argv[2])\n");
    QStringList headers;
    for (const CustomerColumn &c : columns)
        headers << u'"' + c.header + u'"';
    script += QStringLiteral("for c, h in enumerate([%1]): s.write(0, c, h)\n").arg(headers.join(u','));
    script += QStringLiteral(
        "for r in range(1, int(sys.argv[3]) + 1):\n"
        "    row = ['%08d' % r, '供应商' if r % 3 else '客户', '深圳市第%d号贸易有限公司' % r, '贸易%d' % r,\n"
        "           '中国工商银行深圳分行\\n中国建设银行深圳分行', '62220%012d\\n43670%012d' % (r, r), '深圳市福田区深南大道%d号' % (r % 9000),\n"
        "           '张三', '0755-8%07d' % (r % 10000000), '广东', '深圳', '518000']\n"
        "    for c, v in enumerate(row): s.write(r, c, v)\n"
        "b.save(sys.argv[1])\n");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file, QFileInfo(file).completeBaseName(), QString::number(rows)});
    return p.waitForFinished(600000) && p.exitCode() == 0;
}

// One import in a process of its own, so that its peak is its own: the file into an empty
// book, then the book's data set reloaded as the customer book window does.
int importOnce(const QString &file, const QString &database)
{
    DbConnection db;
    db.setConnectionString(TDataM::connectionStringFor(database));
    db.open();
    db.execute(QStringLiteral("delete from Customer"));
    DataSet customers(&db);
    customers.setTableName(QStringLiteral("Customer"));
    customers.setIndexFieldNames(QStringLiteral("CompanyCode"));
    customers.open();
    const qint64 idle = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    const CustomerSheet::Outcome o = CustomerImport::run(db, file, [](int) { return true; });
    const double import = double(t.nsecsElapsed()) / 1e9;
    const qint64 importPeak = statusKb("VmHWM:");
    t.restart();
    customers.refresh();
    const double reload = double(t.nsecsElapsed()) / 1e9;
    const qint64 peak = statusKb("VmHWM:");
    if (o.result != CustomerSheet::Result::Done) {
        say(QStringLiteral("%1: ended in %2 s, peak %3 MB above idle, with: %4")
                .arg(QFileInfo(file).fileName())
                .arg(import, 0, 'f', 2)
                .arg(double(importPeak - idle) / 1024, 0, 'f', 1)
                .arg(CustomerImport::message(o).first.replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
        return 1;
    }
    say(QStringLiteral("%1: %2 customers imported in %3 s, peak %4 MB above idle; "
                       "the book's data set reloaded with them in %5 s, peak %6 MB above idle")
            .arg(QFileInfo(file).suffix())
            .arg(o.imported)
            .arg(import, 0, 'f', 2)
            .arg(double(importPeak - idle) / 1024, 0, 'f', 1)
            .arg(reload, 0, 'f', 2)
            .arg(double(peak - idle) / 1024, 0, 'f', 1));
    return o.result == CustomerSheet::Result::Done ? 0 : 1;
}

bool child(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QCoreApplication::applicationFilePath(), args);
    return p.waitForFinished(600000) && p.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // bench_customer_import --write FILE ROWS DB: the workbook alone, in a process of its own.
    if (args.value(1) == u"--write") {
        DbConnection db;
        db.setConnectionString(TDataM::connectionStringFor(args.value(4)));
        db.open();
        writeXlsx(args.value(2), CustomerImport::columns(db), args.value(3).toInt());
        return 0;
    }
    // bench_customer_import --import FILE DB
    if (args.value(1) == u"--import")
        return importOnce(args.value(2), args.value(3));

    QTemporaryDir dir;
    const QString program = qEnvironmentVariable("TALLYFERN_PROGRAM_DIR", QCoreApplication::applicationDirPath() + QStringLiteral("/../program"));
    const QString database = dir.filePath(QStringLiteral("pj.mdb"));
    if (!QFile::copy(program + QStringLiteral("/pj.mdb"), database)) {
        say(QStringLiteral("no pj.mdb in %1").arg(program));
        return 1;
    }
    QFile(database).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    if (args.value(1) == u"--bombs") {
        QProcess make;
        make.setProcessChannelMode(QProcess::ForwardedChannels);
        make.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TALLYFERN_SOURCE_DIR "/tests/admin/make_sheets.py"), QStringLiteral("--bombs"), dir.path()});
        if (!make.waitForFinished(1800000) || make.exitCode() != 0) {
            say(QStringLiteral("the bombs could not be written (python3-openpyxl and python3-xlwt are needed)"));
            return 1;
        }
        for (const QFileInfo &bomb : QDir(dir.path()).entryInfoList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name)) {
            say(QStringLiteral("%1: %2 KB").arg(bomb.fileName()).arg(bomb.size() / 1024));
            child({QStringLiteral("--import"), bomb.filePath(), database});
        }
        return 0;
    }

    const int rows = args.size() > 1 ? args.value(1).toInt() : 100000;

    const QString xlsx = dir.filePath(QStringLiteral("客户.xlsx"));
    QElapsedTimer t;
    t.start();
    if (!child({QStringLiteral("--write"), xlsx, QString::number(rows), database}))
        return 1;
    say(QStringLiteral("written %1 rows to .xlsx in %2 s (%3 KB)").arg(rows).arg(double(t.nsecsElapsed()) / 1e9, 0, 'f', 1).arg(QFileInfo(xlsx).size() / 1024));
    child({QStringLiteral("--import"), xlsx, database});

    const QString xls = dir.filePath(QStringLiteral("客户.xls"));
    const int xlsRows = qMin(rows, 65000);
    t.restart();
    DbConnection db;
    db.setConnectionString(TDataM::connectionStringFor(database));
    db.open();
    if (writeXls(xls, CustomerImport::columns(db), xlsRows)) {
        say(QStringLiteral("written %1 rows to .xls in %2 s (%3 KB)").arg(xlsRows).arg(double(t.nsecsElapsed()) / 1e9, 0, 'f', 1).arg(QFileInfo(xls).size() / 1024));
        child({QStringLiteral("--import"), xls, database});
    } else {
        say(QStringLiteral(".xls skipped: python3-xlwt is needed to write it"));
    }
    return 0;
}
