// Export of a query grid to .xlsx, read back with a spreadsheet reader (openpyxl): labels,
// columns in the order given, amounts as numbers, dates as dates, account numbers as text,
// the footer sum; a file that cannot be written is reported and nothing half-written stays.
#include "QueryFixture.h"

#include "bills/query/GridExport.h"
#include "bills/query/QueryModel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Prints every sheet as JSON: rows of [value, type, number format] per cell.
const char *ReadBack = R"PY(
import json, sys, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in wb.worksheets:
    rows = []
    for row in ws.iter_rows():
        cells = []
        for c in row:
            v = c.value
            t = type(v).__name__
            if isinstance(v, datetime.datetime):
                v = v.isoformat(sep=' ')
            cells.append([v, t, c.number_format])
        rows.append(cells)
    out.append(rows)
print(json.dumps(out, ensure_ascii=False))
)PY";

// Picks the interpreter for the spreadsheet reader. It tries /usr/bin/python3 first, then whatever
// python3 the PATH finds, and returns the first that exists and can import openpyxl. It returns an
// empty string when none can, which makes every read-back test skip.
QString readerPython()
{
    QStringList candidates{QStringLiteral("/usr/bin/python3")};
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!onPath.isEmpty())
        candidates << onPath;
    for (const QString &python : candidates) {
        if (!QFile::exists(python))
            continue;
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        // A crash, a run longer than 30 seconds or a failed import all count as unusable, and the
        // next candidate is tried.
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return python;
    }
    return {};
}

} // namespace

// QtTest runs every slot on one object, so dir is shared by all tests of a run, while init builds
// a new fixture and model for each test. Files in the shared folder are told apart by their names.
class TestGridExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cellsAndTypes();
    void columnsInTheOrderShown();
    void emptyGridWritesItsHeader();
    void unwritableTargetIsReported_data();
    void unwritableTargetIsReported();
    void extensionBecomesXlsx_data();
    void extensionBecomesXlsx();
    void fileKeepsThePrivacySettings_data();
    void fileKeepsThePrivacySettings();

private:
    // Runs ReadBack on file and returns one array per sheet; each sheet is a list of rows of
    // [value, type name, number format] triples.
    QJsonArray readBack(const QString &file);
    QString python;
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<QueryFixture> fx;
    std::unique_ptr<QueryModel> model;
    // Shared by all tests. cellsAndTypes runs first and can expect the folder to hold only its own
    // file; later tests compare listings or remove their file first instead.
    QTemporaryDir dir;
};

void TestGridExport::initTestCase()
{
    // Probed once per run, since each candidate may take up to 30 seconds.
    python = readerPython();
}

void TestGridExport::init()
{
    env = std::make_unique<TestEnvironment>();
    fx = std::make_unique<QueryFixture>();
    // The payee holds quotes, an ampersand and angle brackets, all special in XML. The account
    // number has two leading zeros and 19 digits, more than a double keeps exactly.
    Cheque a;
    a.payee = QStringLiteral("甲公司 \"引号\" & <标记>");
    a.payerAccount = QStringLiteral("0012345678901234567");
    a.money = money("1234.5");
    a.use = QStringLiteral("货款");
    a.makeDate = QStringLiteral("2024-03-01 00:00:00");
    a.currency = QStringLiteral("¥");
    fx->add(a);
    Cheque b;
    b.payee = QStringLiteral("乙");
    b.payerAccount = QStringLiteral("000");
    b.money = money("0.01");
    // A leap day with a time of day, to check that a date keeps its time in the sheet.
    b.makeDate = QStringLiteral("2024-02-29 13:45:10");
    fx->add(b);
    Cheque empty; // nothing but the scope
    // Gives the row of empty cells, which adds nothing to the footer sum.
    fx->add(empty);
    // The model is not selected here: each test calls select itself, and emptyGridWritesItsHeader
    // relies on it still being closed.
    model = std::make_unique<QueryModel>(&fx->db, fx->kind);
    model->setScope(QStringLiteral("T1"), QStringLiteral("001"));
}

void TestGridExport::cleanup()
{
    // The model is released before the fixture because it was built on &fx->db.
    model.reset();
    fx.reset();
}

QJsonArray TestGridExport::readBack(const QString &file)
{
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(ReadBack), file});
    // A failed or timed-out reader only logs its error output. The empty output then parses to an
    // empty array, so the size checks that follow fail.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning() << p.readAllStandardError();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

void TestGridExport::cellsAndTypes()
{
    if (python.isEmpty())
        QSKIP("python3-openpyxl is not installed");
    model->select();
    const QString file = dir.filePath(QStringLiteral("支票.xlsx"));
    // The target's name is not ASCII, and all ten columns are exported in the model's own order.
    GridExport::exportToXlsx(*model, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, file);
    const QJsonArray sheets = readBack(file);
    QCOMPARE(sheets.size(), 1);
    const QJsonArray rows = sheets[0].toArray();
    QCOMPARE(rows.size(), 1 + 3 + 1); // header, rows, footer

    QStringList header;
    for (const QJsonValue &c : rows[0].toArray())
        header << c.toArray()[0].toString();
    QCOMPARE(header, QStringList({"序号", "收款人", "收款人简称", "付款人开户行", "付款人帐号", "金额", "用途", "附加信息",
                                  "出票日期", "货币符号"}));

    // cell(row, col) is the [value, type, format] triple. With no sort, row 1 is cheque a (key 1,
    // added first), row 2 is cheque b and row 3 is the empty cheque.
    auto cell = [&](int row, int col) { return rows[row].toArray()[col].toArray(); };
    QCOMPARE(cell(1, 0)[0].toInt(), 1);
    QCOMPARE(cell(1, 0)[1].toString(), QStringLiteral("int"));
    QCOMPARE(cell(1, 1)[0].toString(), QStringLiteral("甲公司 \"引号\" & <标记>"));
    // An account number stays text, every digit and leading zero kept.
    QCOMPARE(cell(1, 4)[0].toString(), QStringLiteral("0012345678901234567"));
    // The type str shows the account was written as text; as a number it would lose both leading
    // zeros and its last digits.
    QCOMPARE(cell(1, 4)[1].toString(), QStringLiteral("str"));
    QCOMPARE(cell(2, 4)[0].toString(), QStringLiteral("000"));
    // Amounts are numbers shown with two decimals.
    QCOMPARE(cell(1, 5)[0].toDouble(), 1234.5);
    QCOMPARE(cell(1, 5)[1].toString(), QStringLiteral("float"));
    QCOMPARE(cell(1, 5)[2].toString(), QStringLiteral("0.00"));
    QCOMPARE(cell(2, 5)[0].toDouble(), 0.01);
    // Dates are dates; a time of day is kept.
    QCOMPARE(cell(1, 8)[0].toString(), QStringLiteral("2024-03-01 00:00:00"));
    QCOMPARE(cell(1, 8)[1].toString(), QStringLiteral("datetime"));
    // The format shows the day only, as the grid does (2024-3-1), while the value still holds the
    // time.
    QCOMPARE(cell(1, 8)[2].toString(), QStringLiteral("yyyy-m-d"));
    QCOMPARE(cell(2, 8)[0].toString(), QStringLiteral("2024-02-29 13:45:10"));
    QCOMPARE(cell(1, 9)[0].toString(), QStringLiteral("¥"));
    // Stored nothing: an empty cell.
    QCOMPARE(cell(3, 5)[1].toString(), QStringLiteral("NoneType"));
    QCOMPARE(cell(3, 8)[1].toString(), QStringLiteral("NoneType"));
    // The footer: 合计 and the sum under the amount.
    QCOMPARE(cell(4, 0)[0].toString(), QStringLiteral("合计"));
    // 1234.5 + 0.01 = 1234.51, since the empty row adds nothing; the sum keeps the amounts'
    // two-decimal format.
    QCOMPARE(cell(4, 5)[0].toDouble(), 1234.51);
    QCOMPARE(cell(4, 5)[2].toString(), QStringLiteral("0.00"));
    // No temporary file stays beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("支票.xlsx")});
}

void TestGridExport::columnsInTheOrderShown()
{
    if (python.isEmpty())
        QSKIP("python3-openpyxl is not installed");
    // Sorting before select sets the order the query uses, and the export follows the grid's order
    // rather than the table's.
    model->sort(5, Qt::DescendingOrder);
    model->select();
    const QString file = dir.filePath(QStringLiteral("order.xlsx"));
    // With the amount first, the footer's sum lands in column 0, where the 合计 label would
    // otherwise go.
    GridExport::exportToXlsx(*model, {5, 4, 1}, file);
    const QJsonArray rows = readBack(file)[0].toArray();
    QCOMPARE(rows[0].toArray()[0].toArray()[0].toString(), QStringLiteral("金额"));
    QCOMPARE(rows[0].toArray()[1].toArray()[0].toString(), QStringLiteral("付款人帐号"));
    QCOMPARE(rows[0].toArray()[2].toArray()[0].toString(), QStringLiteral("收款人"));
    QCOMPARE(rows[1].toArray()[0].toArray()[0].toDouble(), 1234.5); // the grid's order: by amount, descending
    QCOMPARE(rows[2].toArray()[0].toArray()[0].toDouble(), 0.01);
    QCOMPARE(rows[4].toArray()[0].toArray()[0].toDouble(), 1234.51); // the sum in the first column, no label over it
}

void TestGridExport::emptyGridWritesItsHeader()
{
    if (python.isEmpty())
        QSKIP("python3-openpyxl is not installed");
    // Before any query (and after one without rows) the export still writes the headers.
    const QString file = dir.filePath(QStringLiteral("empty.xlsx"));
    // With no select the model is closed and has no rows, so the sheet holds only the header row
    // and no footer; column 5 comes third here.
    GridExport::exportToXlsx(*model, {0, 1, 5}, file);
    const QJsonArray rows = readBack(file)[0].toArray();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].toArray()[2].toArray()[0].toString(), QStringLiteral("金额"));
}

void TestGridExport::unwritableTargetIsReported_data()
{
    QTest::addColumn<QString>("target");
    // The parent folders do not exist.
    QTest::newRow("folder missing") << QStringLiteral("no/such/folder/x.xlsx");
    // The name is a folder made by the test body, holding a child, so no file can take its place.
    QTest::newRow("target is a folder") << QStringLiteral("folder.xlsx");
}

void TestGridExport::unwritableTargetIsReported()
{
    QFETCH(QString, target);
    // mkpath succeeds when the path already exists, so the second data row finds the same folder.
    QDir(dir.path()).mkpath(QStringLiteral("folder.xlsx/inside"));
    model->select();
    // The shared folder holds files of earlier tests; comparing full listings before and after
    // shows that the failed export added and removed nothing.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    bool reported = false;
    try {
        GridExport::exportToXlsx(*model, {0, 1, 5}, dir.filePath(target));
    } catch (const ExportError &e) {
        reported = true;
        // The message must name the target, whichever of the two cases it is.
        QVERIFY(e.message().contains(QStringLiteral("x.xlsx")) || e.message().contains(QStringLiteral("folder.xlsx")));
    }
    QVERIFY(reported);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    // The folder under the target's name and its child both survive.
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder.xlsx/inside"))).isDir());
}

void TestGridExport::extensionBecomesXlsx_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    // Any case of .xls, no suffix, or another suffix all end in .xlsx, and .xlsx is kept as it is.
    // Only the last suffix is replaced, so a.b.txt gives a.b.xlsx. No file is touched, and the
    // paths need not exist.
    QTest::newRow("xls") << "/d/支票.xls" << "/d/支票.xlsx";
    QTest::newRow("XLS") << "/d/a.XLS" << "/d/a.xlsx";
    QTest::newRow("none") << "/d/report" << "/d/report.xlsx";
    QTest::newRow("other") << "/d/a.b.txt" << "/d/a.b.xlsx";
    QTest::newRow("xlsx") << "/d/a.xlsx" << "/d/a.xlsx";
}

void TestGridExport::extensionBecomesXlsx()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(GridExport::withXlsxExtension(chosen), written);
}

void TestGridExport::fileKeepsThePrivacySettings_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("existing"); // the mode of the file replaced; 0 for none
    QTest::addColumn<int>("mode");
    // A new file gets 0666 less the umask: 0666 & ~022 is 0644, 0666 & ~077 is 0600 and 0666 &
    // ~027 is 0640.
    QTest::newRow("new file, umask 022") << 022 << 0 << 0644;
    QTest::newRow("new file, umask 077") << 077 << 0 << 0600;
    QTest::newRow("new file, umask 027") << 027 << 0 << 0640;
    // A replaced file keeps its mode whatever the umask: 0600 under 022 stays 0600 rather than
    // 0644, and 0660 under 077 stays 0660.
    QTest::newRow("replaces a private file") << 022 << 0600 << 0600;
    QTest::newRow("replaces a group file") << 077 << 0660 << 0660;
}

// An export is created with the mode the clerk's umask gives a new file, and a replaced file
// keeps its own: a private file never becomes readable by others.
void TestGridExport::fileKeepsThePrivacySettings()
{
    QFETCH(int, umask);
    QFETCH(int, existing);
    QFETCH(int, mode);
    const QString file = dir.filePath(QStringLiteral("mode.xlsx"));
    // All rows use the same name in the shared folder, so a file left by the previous row is
    // removed first.
    QFile::remove(file);
    if (existing) {
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        // The mode is set with chmod after creating the file, so the test process's umask does not
        // trim the wanted bits.
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(existing)), 0);
    }
    model->select();
    // The umask belongs to the whole process. It is set only around the export and restored even
    // when the export throws, so later rows and tests run with the old one.
    const mode_t before = ::umask(mode_t(umask));
    try {
        GridExport::exportToXlsx(*model, {0, 1, 5}, file);
    } catch (...) {
        ::umask(before);
        throw;
    }
    ::umask(before);
    struct stat written {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &written), 0);
    // 07777 keeps the permission bits plus setuid, setgid and sticky, and drops the file-type
    // bits.
    QCOMPARE(int(written.st_mode & 07777), mode);
    // A workbook was written over the empty placeholder.
    QVERIFY(written.st_size > 0);
}

QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
