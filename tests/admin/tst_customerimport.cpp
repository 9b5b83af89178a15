// The customer book's import from .xls and .xlsx workbooks written by other programs (xlwt,
// openpyxl, libxlsxwriter), its all-or-nothing rule and messages; hostile workbooks and a .xls
// reader that crashes, hangs or talks nonsense; one code per customer; the row being added in
// the list and in the export; the notice of doubled codes after a restore.
#include "admin/CustomerManageUnit.h"
#include "admin/DataManageUnit.h"
#include "data/CustomerImport.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/UserAction.h"
#include "libs/dataset/DataSet.h"
#include "libs/dataset/DbConnection.h"
#include "libs/spreadsheet/SpreadsheetReader.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <xlsxwriter.h>

#include <csignal>

namespace {

// Tests importing customers from .xls and .xlsx files into the Customer table, and exporting them
// back, mostly through the customer form's importFrom and exportTo and partly through
// CustomerImport::run. Workbooks come from a Python script run once in initTestCase, from
// libxlsxwriter inside a test, or from copied and cut files. The .xls path can be pointed at a
// scripted reader whose process must be gone afterwards. Each test starts from a fresh database
// holding C001 and C002, so a count of 2 means nothing was stored. Fields gives the table's
// columns in the order used by storedRows and the export header.
const QStringList Fields = {QStringLiteral("CompanyCode"), QStringLiteral("CompanyType"), QStringLiteral("CompanyName"),
                            QStringLiteral("ShortName"),   QStringLiteral("Address"),     QStringLiteral("Bank"),
                            QStringLiteral("Account"),     QStringLiteral("Linkman"),     QStringLiteral("PhoneNumber"),
                            QStringLiteral("Province"),    QStringLiteral("City"),        QStringLiteral("Postcode")};

// Prints the first sheet as JSON rows of cell texts.
const char *ReadBack = R"PY(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([[("" if c.value is None else str(c.value)) for c in row] for row in ws.iter_rows()], ensure_ascii=False))
)PY";

QString python()
{
    // /usr/bin/python3 is tried before the one found on PATH, and empty or missing candidates are
    // skipped. A candidate counts only if it imports both openpyxl and xlwt and exits 0 within 30
    // seconds; otherwise the result is empty.
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStandardPaths::findExecutable(QStringLiteral("python3"))}) {
        if (candidate.isEmpty() || !QFile::exists(candidate))
            continue;
        QProcess p;
        p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import openpyxl, xlwt")});
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return candidate;
    }
    return {};
}

bool act(const std::function<void()> &fn)
{
    // The tests read the returned bool as whether the action went through; it is false for every
    // refused import checked below.
    return runUserAction(fn);
}

void clickTool(QToolBar *bar, QAction *action)
{
    // Clicks the widget the toolbar made for the action, after checking that the widget exists and
    // is enabled.
    QWidget *button = bar->widgetForAction(action);
    QVERIFY(button && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

// Typed key by key, Chinese too (QTest::keyClicks knows ASCII keys only).
void type(QWidget *widget, const QString &text)
{
    // Each character is sent as a press and release with Key_unknown and the character as its
    // text, so the widget receives the text itself, whatever its script.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

QString failure(const QString &detail)
{
    // A refused import's message: the failure heading, then the detail on its own line, then the
    // closing line saying nothing was imported, joined with CRLF.
    return SCnMsgImport5 + QStringLiteral("\r\n") + detail + QStringLiteral("\r\n") + SCnMsgImportNothing;
}

QString damaged()
{
    // Same heading followed by the not-a-workbook line and no closing line; every unreadable or
    // oversized file below must produce exactly this.
    return SCnMsgImport5 + QStringLiteral("\r\n") + SCnMsgImportNotExcel;
}

// A stand-in for the .xls reader program, in Python: frame() and cell() write its frames,
// HEADERS are the book's column headers, and the case's own lines follow. It leaves its
// process id beside the workbook.
const char *StandIn = R"PY(
import json, os, signal, struct, sys, time
def frame(kind, payload=b''):
    sys.stdout.buffer.write(kind + struct.pack('<I', len(payload)) + payload)
    sys.stdout.buffer.flush()
def cell(row, column, text):
    frame(b'C', struct.pack('<IHB', row, column, ord('t')) + text.encode())
def opened():
    frame(b'N', os.path.splitext(os.path.basename(sys.argv[1]))[0].encode())
    frame(b'O', b'\0')
    sys.stdin.buffer.read(2)
    frame(b'D', struct.pack('<I', 1000000))
    for column, header in enumerate(HEADERS):
        cell(0, column, header)
with open(sys.argv[1] + '.pid', 'w') as f:
    f.write(str(os.getpid()))
)PY";

// Tells whether the reader process whose id was written beside the workbook has ended. The script
// writes that file before the case's own lines run, so the file exists even for a reader that
// hangs at once. A missing or unreadable file gives false.
bool processGone(const QString &pidFile)
{
    QFile f(pidFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const int pid = f.readAll().trimmed().toInt();
    // kill with signal 0 sends nothing; it fails with ESRCH only when no such process exists, so a
    // process that is still running, or one that cannot be signalled, gives false.
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

// Each _data slot adds rows that the slot of the same name reads with QFETCH; init and cleanup
// wrap every test function and every row.
class TestCustomerImport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fixtures_data();
    void fixtures();
    void badFiles_data();
    void badFiles();
    void fuzzFindings_data();
    void fuzzFindings();
    void xlsReaderApart_data();
    void xlsReaderApart();
    void cancelEndsReader();
    void hostileWorkbooks_data();
    void hostileWorkbooks();
    void progressOverEmptyRows();
    void numbersAsDigits_data();
    void numbersAsDigits();
    void cellsRefused_data();
    void cellsRefused();
    void cellsAsShown_data();
    void cellsAsShown();
    void formulasShowTheirValues();
    void cancelStoresNothing();
    void exportImportsBack();
    void codeGivenOnce();
    void pendingRowInList();
    void exportReadsStoredRows_data();
    void exportReadsStoredRows();
    void restoreTellsDoubledCodes();

private:
    QString sheet(const QString &name) const { return m_sheets.filePath(name); }
    // Counts Customer rows matching a condition spliced into the SQL; the default "1" counts them
    // all.
    int count(const QString &where = QStringLiteral("1")) const
    {
        return dm->ConnData->select(QStringLiteral("select count(*) from Customer where ") + where).value(0).value(0).toInt();
    }
    // The code is bound as a parameter and the column name is spliced in. With no such customer,
    // value(0) on the empty result gives an empty QVariant, so the result is an empty string, just
    // as for a null field.
    QString field(const QString &code, const QString &name) const
    {
        return dm->ConnData->select(QStringLiteral("select ") + name + QStringLiteral(" from Customer where CompanyCode = :c"),
                                    {{QStringLiteral(":c"), code}})
            .value(0)
            .value(0)
            .toString();
    }
    QList<QStringList> storedRows() const;
    QList<QStringList> readBack(const QString &file) const;
    // A stand-in .xls reader that runs the case's lines, made executable in dir.
    QString standIn(const QTemporaryDir &dir, const QString &lines) const;
    // The text of the last message shown, or empty if none was shown.
    QString shown() const { return env->messages->shown.isEmpty() ? QString() : env->messages->shown.last().first; }

    // Filled once by make_sheets.py in initTestCase and read by every test through sheet(); it
    // lives as long as the test object.
    QTemporaryDir m_sheets;
    QString m_python;
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
};

void TestCustomerImport::initTestCase()
{
    m_python = python();
    // Without python3 and both modules, the whole run stops here rather than each test failing on
    // a missing workbook.
    if (m_python.isEmpty())
        QFAIL("python3 with python3-xlwt and python3-openpyxl is needed to write the workbooks (scripts/setup.sh installs them)");
    QProcess p;
    // The script is found through TALLYFERN_SOURCE_DIR and writes into m_sheets; if it fails, its
    // stderr becomes the failure text.
    p.start(m_python, {qEnvironmentVariable("TALLYFERN_SOURCE_DIR") + QStringLiteral("/tests/admin/make_sheets.py"), m_sheets.path()});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
}

void TestCustomerImport::init()
{
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    dm = std::make_unique<TDataM>(folder->path());
    DataM = dm.get();
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    // C001 has a bank, an account and a postcode with a leading zero, while C002 leaves those
    // null. A count of 2 after a refused import shows that both are untouched and nothing was
    // added.
    dm->ConnData->execute(QStringLiteral(
        "insert into Customer (CompanyCode, CompanyType, CompanyName, Bank, Account, Postcode) values "
        "('C001', '供应商', '甲公司', '工行', '111', '010020'), ('C002', '客户', '乙公司', null, null, null)"));
}

void TestCustomerImport::cleanup()
{
    DataM = nullptr;
    dm.reset();
    folder.reset();
}

QList<QStringList> TestCustomerImport::storedRows() const
{
    // Column names go through quoteName. Ordering by rowid after CompanyCode keeps two rows with
    // the same code in a stable order, and the doubled-code tests create such rows. Null values
    // read as empty strings.
    QStringList quoted;
    for (const QString &f : Fields)
        quoted << quoteName(f);
    QList<QStringList> rows;
    for (const QVariantList &values :
         dm->ConnData->select(QStringLiteral("select ") + quoted.join(u',') + QStringLiteral(" from Customer order by CompanyCode, rowid"))) {
        QStringList row;
        for (const QVariant &v : values)
            row << v.toString();
        rows << row;
    }
    return rows;
}

QList<QStringList> TestCustomerImport::readBack(const QString &file) const
{
    QProcess p;
    // With -c, the arguments after the script text become sys.argv[1:], so the file is sys.argv[1]
    // inside ReadBack. A timeout or non-zero exit returns an empty list, which then fails the
    // comparison with the expected cells.
    p.start(m_python, {QStringLiteral("-c"), QString::fromUtf8(ReadBack), file});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QList<QStringList> rows;
    // The script has already turned empty cells into "" and every other value into Python's str of
    // it, so each cell is read as a plain string.
    for (const QJsonValue &row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

void TestCustomerImport::fixtures_data()
{
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("stored"); // codes the import adds

    const QStringList none;
    // "rich list" and "only sheet, other name" hold the same three rows, one numeric code and two
    // text codes, so both must store 123, 00123 and C-3.
    QTest::newRow("rich list") << "客户" << fillMessage(SCnMsgImport2, QStringLiteral("3"))
                               << QStringList{"123", "00123", "C-3"};
    QTest::newRow("merged cells, blank rows first") << "合并" << fillMessage(SCnMsgImport2, QStringLiteral("1")) << QStringList{"M1"};
    QTest::newRow("only sheet, other name") << "改名" << fillMessage(SCnMsgImport2, QStringLiteral("3"))
                                            << QStringList{"123", "00123", "C-3"};
    // The duplicates file yields SCnMsgImport1 filled with two numbers, 2 and 2, and still stores
    // D1 and D2 once each.
    QTest::newRow("duplicates") << "重复" << fillMessage(SCnMsgImport1, {QStringLiteral("2"), QStringLiteral("2")})
                                << QStringList{"D1", "D2"};
    QTest::newRow("headers only") << "空表" << SCnMsgImport4 << none;
    // A missing sheet shows the heading and the sheet's name on the next line, without the closing
    // line that failure() adds.
    QTest::newRow("no sheet of the name")
        << "无表" << SCnMsgImport5 + QStringLiteral("\r\n") + fillMessage(SCnMsgImportNoSheet, QStringLiteral("无表")) << none;
    // For refused rows, the detail carries a row number, 3 here, and the field's display name; the
    // too-long case also passes 80.
    QTest::newRow("no code column") << "无编码" << failure(fillMessage(SCnMsgImportNoColumn, {QStringLiteral("无编码"), SCnCuntomerFieldCompanyCode}))
                                    << none;
    QTest::newRow("no short-name column")
        << "无简称" << failure(fillMessage(SCnMsgImportNoColumn, {QStringLiteral("无简称"), SCnCuntomerFieldShortName})) << none;
    QTest::newRow("too long") << "过长" << failure(fillMessage(SCnMsgImportTooLong, {QStringLiteral("3"), SCnCuntomerFieldCompanyName, QStringLiteral("80")}))
                              << none;
    QTest::newRow("line break") << "换行" << failure(fillMessage(SCnMsgImportLineBreak, {QStringLiteral("3"), SCnCuntomerFieldCompanyName}))
                                << none;
    QTest::newRow("no code") << "缺编码" << failure(fillMessage(SCnMsgImportEmptyCode, {QStringLiteral("3"), SCnCuntomerFieldCompanyCode}))
                             << none;
}

void TestCustomerImport::fixtures()
{
    QFETCH(QString, stem);
    QFETCH(QString, message);
    QFETCH(QStringList, stored);
    // Every stem is tried in both formats. Before each pass, customers other than init's two are
    // deleted and the recorded messages cleared, so the .xlsx pass starts exactly as the .xls pass
    // did.
    for (const QString &extension : {QStringLiteral(".xls"), QStringLiteral(".xlsx")}) {
        dm->ConnData->execute(QStringLiteral("delete from Customer where CompanyCode not in ('C001', 'C002')"));
        env->messages->shown.clear();
        // A new form for each pass, so its starting row count is read after the book was reset.
        TCustomerManageFrm w;
        const int before = w.TVCustomer->model()->rowCount();
        const bool done = act([&] { w.importFrom(sheet(stem + extension)); });
        QCOMPARE(shown(), message);
        QCOMPARE(env->messages->shown.size(), 1);
        // An import counts as done exactly when its message does not start with the failure
        // heading; "no sheet of the name" is therefore not done.
        QCOMPARE(done, message.startsWith(SCnMsgImport5) ? false : true);
        // All rows or none: the book holds its two customers and exactly the new codes.
        QCOMPARE(count(), 2 + int(stored.size()));
        for (const QString &code : std::as_const(stored))
            QCOMPARE(count(QStringLiteral("CompanyCode = '") + code + u'\''), 1);
        // C001's name is checked unchanged after every file, refused or not.
        QCOMPARE(field(QStringLiteral("C001"), QStringLiteral("CompanyName")), QStringLiteral("甲公司"));
        // The list shows what was imported.
        QCOMPARE(w.TVCustomer->model()->rowCount(), before + int(stored.size()));
    }
}

void TestCustomerImport::badFiles_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("keep"); // bytes kept of it; -1 writes a text file
    QTest::addColumn<QString>("name");
    // -1 writes two lines of comma-separated text under an .xls name. 0 empties a real .xlsx, and
    // 3000 keeps only the first 3000 bytes of a workbook. 1 writes a whole .xlsx under an .xls
    // name.
    QTest::newRow("text file") << "" << -1 << "客户.xls";
    QTest::newRow("empty file") << "客户.xlsx" << 0 << "客户.xlsx";
    QTest::newRow("truncated xls") << "客户.xls" << 3000 << "客户.xls";
    QTest::newRow("truncated xlsx") << "客户.xlsx" << 3000 << "客户.xlsx";
    QTest::newRow("xlsx renamed xls") << "客户.xlsx" << 1 << "客户.xls"; // read by its content
}

void TestCustomerImport::badFiles()
{
    QFETCH(QString, from);
    QFETCH(int, keep);
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    QByteArray bytes = "企业编码,企业名称\nC9,某公司\n";
    if (keep >= 0) {
        QFile source(sheet(from));
        QVERIFY(source.open(QIODevice::ReadOnly));
        bytes = source.readAll();
        // keep == 1 matches neither branch, so the full file is written; only keep > 1 truncates,
        // and 0 clears.
        if (keep > 1)
            bytes.truncate(keep);
        else if (keep == 0)
            bytes.clear();
    }
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    TCustomerManageFrm w;
    const bool done = act([&] { w.importFrom(file); });
    // The renamed .xlsx is read by its content and imports its three rows, so it is the one case
    // that must succeed.
    if (keep == 1) {
        QVERIFY(done);
        QCOMPARE(shown(), fillMessage(SCnMsgImport2, QStringLiteral("3")));
        return;
    }
    QVERIFY(!done);
    // Exactly one warning is shown, with no detail line and no closing line, and no rows are
    // stored.
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{SCnMsgImport5 + QStringLiteral("\r\n") + SCnMsgImportNotExcel, MsgWarning}}));
    QCOMPARE(count(), 2);
}

void TestCustomerImport::fuzzFindings_data()
{
    // Damaged workbooks the fuzzer made, on which the reader (FreeXL) misbehaved.
    QTest::addColumn<QString>("file");
    // One row for each file in tests/admin/fuzz under TALLYFERN_SOURCE_DIR; a missing or empty
    // folder adds no rows.
    const QDir folder(qEnvironmentVariable("TALLYFERN_SOURCE_DIR") + QStringLiteral("/tests/admin/fuzz"));
    for (const QString &name : folder.entryList(QDir::Files))
        QTest::newRow(qPrintable(name)) << folder.filePath(name);
}

void TestCustomerImport::fuzzFindings()
{
    QFETCH(QString, file);
    QTemporaryDir dir;
    // Copied under an .xls name, so the .xls reading path handles it whatever the file's own name
    // is.
    const QString copy = dir.filePath(QStringLiteral("客户.xls"));
    QVERIFY(QFile::copy(file, copy));
    TCustomerManageFrm w;
    const bool done = act([&] { w.importFrom(copy); });
    // One message; a refused file leaves the book as it was. The file on which FreeXL crashes
    // ends the reader program, not this one.
    QCOMPARE(env->messages->shown.size(), 1);
    // An accepted file may store rows, so the count is checked only when the import was refused.
    // The message is checked only for the file whose name ends in freexl-crash.xls.
    if (!done)
        QCOMPARE(count(), 2);
    if (file.endsWith(u"freexl-crash.xls"))
        QCOMPARE(shown(), damaged());
}

QString TestCustomerImport::standIn(const QTemporaryDir &dir, const QString &lines) const
{
    // Headers are taken from CustomerImport::columns in their order, so the scripted reader's row
    // 0 holds the headers the import looks for.
    QStringList headers;
    for (const CustomerColumn &c : CustomerImport::columns(*dm->ConnData))
        headers << c.header;
    const QString path = dir.filePath(QStringLiteral("reader"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // The shebang names the python found in initTestCase, so the file can be run by its path.
    // After it come the shared helpers, HEADERS parsed from compact JSON, and the case's lines.
    // The result is an empty path if the file cannot be written, and the permissions are owner
    // read, write and execute.
    f.write("#!" + QFile::encodeName(m_python) + '\n');
    f.write(StandIn);
    f.write("HEADERS = json.loads('" + QJsonDocument(QJsonArray::fromStringList(headers)).toJson(QJsonDocument::Compact) + "')\n");
    f.write(lines.toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void TestCustomerImport::xlsReaderApart_data()
{
    // The reader program's lines: however it fails, the workbook counts as damaged, nothing is
    // stored and the program is gone.
    QTest::addColumn<QString>("lines");
    QTest::newRow("hangs before opening") << "time.sleep(600)\n";
    QTest::newRow("hangs in the sheet") << "opened()\ntime.sleep(600)\n";
    // "crashes after rows" sends 49 rows (range 1 to 49), each with a code in column 0 and a name
    // in column 2, then kills itself with SIGSEGV. "floods" sends 60000-character cells in column
    // 20 on rows that never stop growing.
    QTest::newRow("crashes after rows") << "opened()\nfor r in range(1, 50):\n    cell(r, 0, 'X%d' % r)\n    cell(r, 2, '某公司')\n"
                                           "os.kill(os.getpid(), signal.SIGSEGV)\n";
    QTest::newRow("ends without its last frame") << "opened()\ncell(1, 0, 'X1')\ncell(1, 2, '某公司')\n";
    QTest::newRow("writes nonsense") << "sys.stdout.buffer.write(b'Z' * 100)\nsys.stdout.flush()\ntime.sleep(600)\n";
    QTest::newRow("announces a huge frame") << "sys.stdout.buffer.write(b'N\\xff\\xff\\xff\\x7f')\nsys.stdout.flush()\ntime.sleep(600)\n";
    QTest::newRow("goes back a row") << "opened()\ncell(5, 0, 'X5')\ncell(4, 0, 'X4')\ntime.sleep(600)\n";
    QTest::newRow("floods") << "opened()\nr = 1\nwhile True:\n    cell(r, 20, 'x' * 60000)\n    r += 1\n";
}

void TestCustomerImport::xlsReaderApart()
{
    QFETCH(QString, lines);
    QTemporaryDir dir;
    // The reader is reset to an empty path and 0 right after the import and before any check, so a
    // failing check cannot leave the scripted reader set for later tests.
    SpreadsheetReader::setXlsReader(standIn(dir, lines), 1500);
    const QString copy = dir.filePath(QStringLiteral("客户.xls"));
    // The script writes its pid file next to the path it is given, here inside dir, which
    // processGone reads below.
    QVERIFY(QFile::copy(sheet(QStringLiteral("客户.xls")), copy));
    TCustomerManageFrm w;
    const bool done = act([&] { w.importFrom(copy); });
    SpreadsheetReader::setXlsReader(QString(), 0);
    QVERIFY(!done);
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{damaged(), MsgWarning}}));
    QCOMPARE(count(), 2);
    QVERIFY(processGone(copy + QStringLiteral(".pid")));
}

void TestCustomerImport::cancelEndsReader()
{
    // 取消 while the reader works stops it at once; nothing is stored.
    QTemporaryDir dir;
    // The second argument is far larger than xlsReaderApart's 1500, so the stop has to come from
    // cancelling. The callback returns true on calls 1 to 19 and false on the 20th.
    SpreadsheetReader::setXlsReader(standIn(dir, QStringLiteral("opened()\ncell(1, 0, 'X1')\ntime.sleep(600)\n")), 600000);
    const QString copy = dir.filePath(QStringLiteral("客户.xls"));
    QVERIFY(QFile::copy(sheet(QStringLiteral("客户.xls")), copy));
    int calls = 0;
    // run is called without a form, so no message is shown and the outcome is read directly.
    const CustomerSheet::Outcome o = CustomerImport::run(*dm->ConnData, copy, [&](int) { return ++calls < 20; });
    SpreadsheetReader::setXlsReader(QString(), 0);
    QCOMPARE(int(o.result), int(CustomerSheet::Result::Cancelled));
    QCOMPARE(count(), 2);
    QVERIFY(processGone(copy + QStringLiteral(".pid")));
}

void TestCustomerImport::hostileWorkbooks_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("a cell over 32,767 characters") << "超长.xlsx";
    QTest::newRow("a cell of 100 million characters") << "长文本.xlsx";
    QTest::newRow("4.2 million shared strings") << "共享字符串.xlsx";
    QTest::newRow("a row of 16,384 copies of a long text") << "宽行.xlsx";
    QTest::newRow("unpacks a thousandfold") << "膨胀.xlsx";
    QTest::newRow("a CDATA section of 50 MB") << "CDATA.xlsx";
    QTest::newRow("nested a million deep") << "嵌套.xlsx";
}

void TestCustomerImport::hostileWorkbooks()
{
    // Refused as damaged, not read to the end of memory or patience.
    QFETCH(QString, file);
    TCustomerManageFrm w;
    // act must return false, with a single damaged warning and no rows stored.
    QVERIFY(!act([&] { w.importFrom(sheet(file)); }));
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{damaged(), MsgWarning}}));
    QCOMPARE(count(), 2);
}

void TestCustomerImport::progressOverEmptyRows()
{
    // Ten thousand rows with a cell in column XFD and nothing under the book's columns: the
    // progress (and with it 取消) goes on as the file is read, not only on rows with values.
    int calls = 0;
    // The callback gives true on calls 1 to 3 and false on the 4th, so the run must end Cancelled
    // although no cell under the book's columns holds a value.
    const CustomerSheet::Outcome o = CustomerImport::run(*dm->ConnData, sheet(QStringLiteral("列尾.xlsx")), [&](int) { return ++calls < 4; });
    QCOMPARE(int(o.result), int(CustomerSheet::Result::Cancelled));
    QCOMPARE(count(), 2);
    // Without a callback, the same file is read through and ends Done.
    QCOMPARE(int(CustomerImport::run(*dm->ConnData, sheet(QStringLiteral("列尾.xlsx"))).result), int(CustomerSheet::Result::Done));
}

void TestCustomerImport::numbersAsDigits_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xls") << "数字.xls";
    QTest::newRow("xlsx") << "数字.xlsx";
}

void TestCustomerImport::numbersAsDigits()
{
    // Number cells read as the spreadsheet shows them, whole numbers as their digits.
    QFETCH(QString, file);
    TCustomerManageFrm w;
    // The stored texts are the digits of whole numbers, such as the 16-digit account and the phone
    // number, and decimals as written, 12.5 and 0.3.
    QVERIFY(act([&] { w.importFrom(sheet(file)); }));
    QCOMPARE(shown(), fillMessage(SCnMsgImport2, QStringLiteral("1")));
    QCOMPARE(field(QStringLiteral("N1"), QStringLiteral("Account")), QStringLiteral("6217000010001230"));
    QCOMPARE(field(QStringLiteral("N1"), QStringLiteral("PhoneNumber")), QStringLiteral("13800138000"));
    QCOMPARE(field(QStringLiteral("N1"), QStringLiteral("Address")), QStringLiteral("12.5"));
    QCOMPARE(field(QStringLiteral("N1"), QStringLiteral("ShortName")), QStringLiteral("0.3"));
    QCOMPARE(field(QStringLiteral("N1"), QStringLiteral("Postcode")), QStringLiteral("518000"));
}

void TestCustomerImport::cellsRefused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    // Each refusal is tried in both formats, while the formula case exists only for .xlsx. The
    // number in each message is the row of the offending cell, 3 or 2 here.
    for (const QString &extension : {QStringLiteral(".xls"), QStringLiteral(".xlsx")}) {
        QTest::addRow("16-digit account%s", qPrintable(extension))
            << "长账号" + extension << failure(fillMessage(SCnMsgImportLongNumber, {QStringLiteral("3"), SCnCuntomerFieldAccount}));
        QTest::addRow("19-digit account%s", qPrintable(extension))
            << "更长账号" + extension << failure(fillMessage(SCnMsgImportLongNumber, {QStringLiteral("2"), SCnCuntomerFieldAccount}));
        QTest::addRow("control character%s", qPrintable(extension))
            << "控制" + extension << failure(fillMessage(SCnMsgImportControlCharacter, {QStringLiteral("2"), SCnCuntomerFieldCompanyName}));
    }
    QTest::newRow("formula without its result")
        << "公式.xlsx" << failure(fillMessage(SCnMsgImportFormulaNoValue, {QStringLiteral("3"), SCnCuntomerFieldCompanyName}));
}

void TestCustomerImport::cellsRefused()
{
    // A cell whose value the file has lost or never held is refused by row and column; the
    // rows before it are not stored either.
    QFETCH(QString, file);
    QFETCH(QString, message);
    TCustomerManageFrm w;
    // Exactly one warning, and the count of 2 shows that rows before the bad cell were not stored
    // either.
    QVERIFY(!act([&] { w.importFrom(sheet(file)); }));
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{message, MsgWarning}}));
    QCOMPARE(count(), 2);
}

void TestCustomerImport::cellsAsShown_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xls") << "客户.xls";
    QTest::newRow("xlsx") << "客户.xlsx";
}

void TestCustomerImport::cellsAsShown()
{
    QFETCH(QString, file);
    // run is called inside act without a form; only act's result and the stored fields are
    // checked, not the outcome.
    QVERIFY(act([&] { CustomerImport::run(*dm->ConnData, sheet(file)); }));
    // A numeric code reads as its whole number; a text code keeps its zeros.
    QCOMPARE(field(QStringLiteral("123"), QStringLiteral("CompanyName")), QStringLiteral("甲公司"));
    QCOMPARE(field(QStringLiteral("123"), QStringLiteral("PhoneNumber")), QStringLiteral("13800138000"));
    // Bank and Account keep the line break between their two values.
    QCOMPARE(field(QStringLiteral("123"), QStringLiteral("Bank")), QStringLiteral("工行\n建行"));
    QCOMPARE(field(QStringLiteral("123"), QStringLiteral("Account")), QStringLiteral("6222 0001\n6222 0002"));
    QCOMPARE(field(QStringLiteral("123"), QStringLiteral("Postcode")), QStringLiteral("518000"));
    // Quotes and a percent sign are plain text; empty cells are not copied.
    QCOMPARE(field(QStringLiteral("00123"), QStringLiteral("CompanyName")), QStringLiteral("乙\"公司\"%s"));
    QCOMPARE(count(QStringLiteral("CompanyCode = '00123' and CompanyType is null and Bank is null")), 1);
    // Texts are trimmed; a date shows as the program shows dates.
    QCOMPARE(field(QStringLiteral("C-3"), QStringLiteral("CompanyName")), QStringLiteral("丙公司"));
    QCOMPARE(field(QStringLiteral("C-3"), QStringLiteral("Address")), QStringLiteral("2024-1-5"));
}

void TestCustomerImport::formulasShowTheirValues()
{
    // A workbook as Excel saves it: formulas with their last values.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("公式.xlsx"));
    // The lxw calls only build the book in memory; workbook_close writes it to disk and must
    // return LXW_NO_ERROR.
    lxw_workbook *book = workbook_new(QFile::encodeName(file).constData());
    lxw_worksheet *ws = workbook_add_worksheet(book, "公式");
    // Headers for the first Fields.size() columns are taken from CustomerImport::columns by
    // position.
    for (int c = 0; c < Fields.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), CustomerImport::columns(*dm->ConnData)[c].header.toUtf8().constData(), nullptr);
    // Rows and columns are zero-based, so row 1 is the first data row, column 0 holds the code and
    // column 2 the name. Each formula is stored with a result (F01, 123 and 2). The checks below
    // expect those results: the name of F01 is "123", and row 2's code is "2".
    worksheet_write_formula_str(ws, 1, 0, "=\"F\"&\"01\"", nullptr, "F01");
    worksheet_write_formula_num(ws, 1, 2, "=100+23", nullptr, 123);
    worksheet_write_formula_num(ws, 2, 0, "=1+1", nullptr, 2);
    worksheet_write_string(ws, 2, 2, "二号", nullptr);
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
    const CustomerSheet::Outcome o = CustomerImport::run(*dm->ConnData, file);
    QCOMPARE(int(o.result), int(CustomerSheet::Result::Done));
    QCOMPARE(field(QStringLiteral("F01"), QStringLiteral("CompanyName")), QStringLiteral("123"));
    QCOMPARE(field(QStringLiteral("2"), QStringLiteral("CompanyName")), QStringLiteral("二号"));
}

void TestCustomerImport::cancelStoresNothing()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("多.xlsx"));
    lxw_workbook *book = workbook_new(QFile::encodeName(file).constData());
    // With nullptr, libxlsxwriter gives the sheet its default name, so the import must take the
    // only sheet whatever it is called.
    lxw_worksheet *ws = workbook_add_worksheet(book, nullptr);
    const QList<CustomerColumn> columns = CustomerImport::columns(*dm->ConnData);
    for (int c = 0; c < columns.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), columns[c].header.toUtf8().constData(), nullptr);
    // 2000 data rows, N1 to N2000, each with a code in column 0 and a name in column 2.
    for (int r = 1; r <= 2000; ++r) {
        worksheet_write_string(ws, lxw_row_t(r), 0, QStringLiteral("N%1").arg(r).toUtf8().constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 2, "某公司", nullptr);
    }
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
    int calls = 0;
    // Cancelled on the third progress call. The message for that outcome is the cancellation text,
    // and the count stays 2.
    const CustomerSheet::Outcome o = CustomerImport::run(*dm->ConnData, file, [&](int) { return ++calls < 3; });
    QCOMPARE(int(o.result), int(CustomerSheet::Result::Cancelled));
    QCOMPARE(CustomerImport::message(o).first, SCnMsgImportCancelled);
    QCOMPARE(count(), 2);
    // Read through, it imports every row.
    QCOMPARE(CustomerImport::run(*dm->ConnData, file).imported, 2000);
    // Without a callback, the same file imports all 2000 rows, 2 + 2000 = 2002 in all.
    QCOMPARE(count(), 2002);
}

void TestCustomerImport::exportImportsBack()
{
    // Every field, leading zeros, two banks, quotes and percent signs; then the book is
    // emptied and the file imported.
    dm->ConnData->execute(QStringLiteral(
        "insert into Customer (CompanyCode, CompanyType, CompanyName, ShortName, Address, Bank, Account, Linkman, PhoneNumber, "
        "Province, City, Postcode) values ('007', '客户', '零\"七\"%s公司', '零七', '北京路', '工行\n建行', '0001\n0002', '李四', "
        "'010-8888', '北京', '北京', '100000')"));
    // The new customer has a code with leading zeros, line breaks in Bank and Account, and quotes
    // and %s in the name. The export and import must keep each of these as text.
    const QList<QStringList> before = storedRows();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("客户导出.xlsx"));
    {
        // The exporting form lives in its own scope, so it is gone before the table is emptied.
        TCustomerManageFrm w;
        w.exportTo(file);
    }
    dm->ConnData->execute(QStringLiteral("delete from Customer"));
    TCustomerManageFrm w;
    QVERIFY(act([&] { w.importFrom(file); }));
    QCOMPARE(shown(), fillMessage(SCnMsgImport2, QStringLiteral("3")));
    // storedRows reads nulls as "", so C002's null fields may come back null or empty.
    QCOMPARE(storedRows(), before);
}

void TestCustomerImport::codeGivenOnce()
{
    TCustomerManageFrm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Add puts focus in the code edit, and the code typed next, C001, already exists.
    clickTool(w.toolbar.bar, w.toolbar.TBAdd);
    QVERIFY(w.CompanyCodeEdit->hasFocus());
    type(w.CompanyCodeEdit, QStringLiteral("C001"));
    QTest::keyClick(w.CompanyCodeEdit, Qt::Key_Tab);
    type(w.CompanyNameEdit, QStringLiteral("另一家"));
    clickTool(w.toolbar.bar, w.toolbar.TBSave);
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{SCnMsgCuntomerExist, MsgWarning}}));
    QCOMPARE(count(QStringLiteral("CompanyCode = 'C001'")), 1);
    // After the refused save the dataset stays in Insert, so the code can be changed and saved
    // again, as happens next.
    QCOMPARE(dm->Customer->state(), DataSet::Insert);
    // A free code is taken.
    w.CompanyCodeEdit->selectAll();
    type(w.CompanyCodeEdit, QStringLiteral("C003"));
    clickTool(w.toolbar.bar, w.toolbar.TBSave);
    QCOMPARE(field(QStringLiteral("C003"), QStringLiteral("CompanyName")), QStringLiteral("另一家"));

    // Changing a customer to another's code is refused; a code held twice since a restore
    // may stay on a customer whose name is mended.
    dm->ConnData->execute(QStringLiteral("insert into Customer (CompanyCode, CompanyName) values ('C002', '乙公司二')"));
    // The doubled C002 is inserted with SQL and the dataset refreshed inside act, so the list
    // shows both rows.
    act([&] { dm->Customer->refresh(); });
    QAbstractItemModel *model = w.TVCustomer->model();
    // Finds a row by the name in column 2, or -1 if no row shows it.
    const auto rowOf = [&](const QString &name) {
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 2).data().toString() == name)
                return r;
        return -1;
    };
    QTest::mouseClick(w.TVCustomer->viewport(), Qt::LeftButton, {}, w.TVCustomer->visualRect(model->index(rowOf(QStringLiteral("乙公司二")), 0)).center());
    clickTool(w.toolbar.bar, w.toolbar.TBEdit);
    w.CompanyNameEdit->selectAll();
    // Only the name changes, so saving the doubled C002 shows no message.
    type(w.CompanyNameEdit, QStringLiteral("丙公司"));
    env->messages->shown.clear();
    clickTool(w.toolbar.bar, w.toolbar.TBSave);
    QVERIFY(env->messages->shown.isEmpty());
    QCOMPARE(count(QStringLiteral("CompanyCode = 'C002' and CompanyName = '丙公司'")), 1);
    QTest::mouseClick(w.TVCustomer->viewport(), Qt::LeftButton, {}, w.TVCustomer->visualRect(model->index(rowOf(QStringLiteral("丙公司")), 0)).center());
    clickTool(w.toolbar.bar, w.toolbar.TBEdit);
    w.CompanyCodeEdit->selectAll();
    // C003 already belongs to the customer saved above, so this change is refused with the same
    // warning and C003 stays single.
    type(w.CompanyCodeEdit, QStringLiteral("C003"));
    clickTool(w.toolbar.bar, w.toolbar.TBSave);
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{SCnMsgCuntomerExist, MsgWarning}}));
    QCOMPARE(count(QStringLiteral("CompanyCode = 'C003'")), 1);
}

void TestCustomerImport::pendingRowInList()
{
    TCustomerManageFrm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QAbstractItemModel *model = w.TVCustomer->model();
    // Row 1 is C002 in the list's order.
    QTest::mouseClick(w.TVCustomer->viewport(), Qt::LeftButton, {}, w.TVCustomer->visualRect(model->index(1, 0)).center());
    QCOMPARE(w.CompanyCodeEdit->text(), QStringLiteral("C002"));
    clickTool(w.toolbar.bar, w.toolbar.TBAdd);
    // Import is disabled while a row is being added.
    QVERIFY(!w.TBImport->isEnabled());
    // The stored rows are as they were; the new row is the last, and the current one.
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("C002"));
    QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("乙公司"));
    QCOMPARE(w.TVCustomer->currentIndex().row(), 2);
    type(w.CompanyCodeEdit, QStringLiteral("A000"));
    QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("A000"));
    // The typed code shows in the list at once, but the dataset still holds 2 records, so the
    // pending row is not stored.
    QCOMPARE(dm->Customer->recordCount(), 2);
    // Sorted, it stays last; a column filter does not hide it.
    w.TVCustomer->sortByColumn(0, Qt::AscendingOrder);
    // Ascending by code would put A000 first, yet it stays in row 2.
    QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("A000"));
    // Filtering column 2 on C001's name leaves two rows: C001 and, last, the pending row. An empty
    // text clears the filter.
    w.setColumnFilter(2, QStringLiteral("甲公司"));
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("A000"));
    w.setColumnFilter(2, QString());
    // Another column: the new row is dropped and the list is as before.
    QTest::mouseClick(w.TVCustomer->viewport(), Qt::LeftButton, {}, w.TVCustomer->visualRect(model->index(2, 3)).center());
    // The dataset is back in Browse, nothing was stored, and Import is enabled again.
    QCOMPARE(dm->Customer->state(), DataSet::Browse);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(count(), 2);
    QVERIFY(w.TBImport->isEnabled());

    // Saved, the new row is a stored row.
    clickTool(w.toolbar.bar, w.toolbar.TBAdd);
    type(w.CompanyCodeEdit, QStringLiteral("C009"));
    QTest::keyClick(w.CompanyCodeEdit, Qt::Key_Tab);
    type(w.CompanyNameEdit, QStringLiteral("新公司"));
    clickTool(w.toolbar.bar, w.toolbar.TBSave);
    // After saving, the list and the dataset both hold 3 rows.
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(dm->Customer->recordCount(), 3);
    QCOMPARE(field(QStringLiteral("C009"), QStringLiteral("CompanyName")), QStringLiteral("新公司"));
}

void TestCustomerImport::exportReadsStoredRows_data()
{
    QTest::addColumn<bool>("adding");
    QTest::newRow("adding") << true;
    QTest::newRow("changing") << false;
}

void TestCustomerImport::exportReadsStoredRows()
{
    QFETCH(bool, adding);
    TCustomerManageFrm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QAbstractItemModel *model = w.TVCustomer->model();
    QTest::mouseClick(w.TVCustomer->viewport(), Qt::LeftButton, {}, w.TVCustomer->visualRect(model->index(0, 0)).center());
    // Row 0 is selected first, so adding starts a new row while editing changes row 0; either way
    // the code X1 and a name stay unsaved.
    clickTool(w.toolbar.bar, adding ? w.toolbar.TBAdd : w.toolbar.TBEdit);
    w.CompanyCodeEdit->selectAll();
    type(w.CompanyCodeEdit, QStringLiteral("X1"));
    QTest::keyClick(w.CompanyCodeEdit, Qt::Key_Tab);
    type(w.CompanyNameEdit, QStringLiteral("未保存"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("导出.xlsx"));
    w.exportTo(file);
    // Exporting leaves the pending insert or edit as it was.
    QCOMPARE(dm->Customer->state(), adding ? DataSet::Insert : DataSet::Edit);

    // Cell by cell, the file holds the stored rows: header, then each customer.
    const QList<QStringList> cells = readBack(file);
    // The list's columns are in the order of Fields.
    QList<QStringList> expected{{}};
    const QList<CustomerColumn> columns = CustomerImport::columns(*dm->ConnData);
    // expected starts with one empty row, which becomes the header row: each field in Fields order
    // gets the header of the matching column.
    for (const QString &f : Fields)
        for (const CustomerColumn &c : columns)
            if (c.field == f)
                expected[0] << c.header;
    const QList<QStringList> stored = storedRows();
    expected << stored;
    QCOMPARE(stored.size(), 2);
    // Only the 2 stored rows appear, without the unsaved values, and each cell must match
    // storedRows' text.
    QCOMPARE(cells, expected);
}

void TestCustomerImport::restoreTellsDoubledCodes()
{
    // A package that an earlier system wrote may hold one code twice: restored as it is.
    UserStatus = 3;
    // The package is this company's own: one question only.
    CurrentTaxNo = QStringLiteral("440300123456789");
    CurrentCompanyName = QStringLiteral("示例贸易有限公司");
    dm->ConnData->execute(QStringLiteral("insert into Customer (CompanyCode, CompanyName) values ('C001', '甲公司二')"));
    QTemporaryDir out;
    // The data manage form works on this test's module.
    TDataManageFrm w(nullptr, dm.get());
    w.FormShow();
    w.edt_Path->setText(out.path());
    w.Edt_FileName->setText(QStringLiteral("pack.dat"));
    // btnOK3 writes the backup to pack.dat in the temporary folder, and the first message must be
    // the backup success text.
    w.btnOK3->click();
    QCOMPARE(env->messages->shown.value(0).first, SCnBakSucess);
    dm->ConnData->execute(QStringLiteral("delete from Customer"));
    env->messages->shown.clear();
    // One queued yes, for the single question the restore asks.
    env->messages->answers = {true};
    w.FormShow();
    w.btnOK4->click();
    // A success notice and then one warning naming the doubled code C001; no other messages.
    QCOMPARE(env->messages->shown,
             (QList<QPair<QString, int>>{{SCnRestoreSucess, MsgInformation},
                                         {fillMessage(SCnMsgCustomerCodesDoubled, QStringLiteral("C001")), MsgWarning}}));
    QCOMPARE(count(QStringLiteral("CompanyCode = 'C001'")), 2);
    // Restored as it was: C001 twice plus C002, 3 rows.
    QCOMPARE(count(), 3);
}

QTEST_MAIN(TestCustomerImport)
#include "tst_customerimport.moc"
