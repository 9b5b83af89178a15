// The query window on the largest company (100,000 cheques) of a database of 1,000,000 cheques of
// 20 companies, step by step as a clerk works it, beside the sqlite3 shell running the very
// statements the window ran, on equal terms: one shell process for the whole run, with the
// program's page cache and pragmas, every step run once before it is timed (warm), the shell's
// rows written to /dev/null. The window's time runs from the click to the painted window.
//
//   bench_query [--db FILE] [--runs N] [--export] [--detail]
//
// Prints one line per step, "STEP: program X ms, shell Y ms, ratio Z" (medians of N runs, 5 by
// default), the load average, and last the largest ratio. The sort by payee compares the
// program's sort by the language (pinyin) with the shell's plain sort of the same column, which
// is all the shell can do; for a text column's value list, which the program picks from the rows
// in the language's order, the shell groups and orders the same rows plainly in SQL and stops
// at as many values as the program read. --export first times the export of the 100,000 rows to .xlsx beside
// python3-xlsxwriter writing the same cells; --detail tells how much of each step is the query.
//
// The database is generated once (about a minute) and kept at FILE (default
// /tmp/tallyfern-bench-query/pj.mdb) for later runs.
#include "bills/query/BankCheckQueryUnit.h"
#include "bills/query/GridExport.h"
#include "bills/query/QueryModel.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/InterfaceLanguage.h"
#include "libs/dataset/DbConnection.h"
#include "libs/dataset/TextCollation.h"
#include "ui/ColumnFilterHeader.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QListWidget>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int Cheques = 1000000;
constexpr int Companies = 20;
constexpr int BigCompanyRows = 100000; // company 0
const QString Template = QStringLiteral("001");

QString taxNo(int company)
{
    return QStringLiteral("9144030000000000%1").arg(company, 2, 10, QLatin1Char('0'));
}

void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(u' ', 0, 2);
}

void generate(const QString &file)
{
    const QString shipped = qEnvironmentVariable("TALLYFERN_PROGRAM_DIR", QCoreApplication::applicationDirPath()) + QStringLiteral("/pj.mdb");
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile::remove(file);
    if (!QFile::copy(shipped, file))
        qFatal("cannot copy %s", qPrintable(shipped));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    DbConnection db;
    db.setConnectionString(TDataM::connectionStringFor(file));
    db.open();
    QElapsedTimer t;
    t.start();
    QRandomGenerator rng(20240306);
    const QStringList uses{QStringLiteral("货款"), QStringLiteral("运费"), QStringLiteral("工资"), QStringLiteral("杂费"), QStringLiteral("往来款")};
    db.beginTransaction();
    QSqlQuery q(db.database());
    q.prepare(QStringLiteral("insert into bank_check (TaxNo, Payee, PayeeShortName, PayerBank, PayerAccount, MoneyT, Use, Notes, "
                             "MakeDate, CurrencyStyle, DatePrint, CounterfoilPrint, PayerBankPrintWay, CheckSKR, TemplateCode) "
                             "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, 0, 1, ?)"));
    const QDate first(2020, 1, 1);
    for (int i = 0; i < Cheques; ++i) {
        const int company = i < BigCompanyRows ? 0 : 1 + (i % (Companies - 1));
        const int payee = int(rng.bounded(500));
        q.bindValue(0, taxNo(company));
        q.bindValue(1, QStringLiteral("深圳市第%1号贸易有限公司").arg(payee));
        q.bindValue(2, QStringLiteral("贸易%1").arg(payee));
        q.bindValue(3, QStringLiteral("中国工商银行深圳分行"));
        q.bindValue(4, QStringLiteral("40000%1").arg(rng.bounded(100000000), 10, 10, QLatin1Char('0')));
        q.bindValue(5, qint64(rng.bounded(1, 100000000)) * 100); // 0.01 to 999,999.99
        q.bindValue(6, uses[int(rng.bounded(uses.size()))]);
        q.bindValue(7, QStringLiteral("第%1号").arg(i));
        q.bindValue(8, first.addDays(rng.bounded(5 * 365)).toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
        q.bindValue(9, QStringLiteral("¥"));
        q.bindValue(10, Template);
        if (!q.exec())
            qFatal("insert: %s", qPrintable(q.lastError().text()));
    }
    db.commit();
    db.execute(QStringLiteral("analyze"));
    say(QStringLiteral("generated %1 cheques in %2 s").arg(Cheques).arg(ms(t) / 1000, 0, 'f', 1));
}

sqlite3 *handleOf(DbConnection &db)
{
    const QVariant handle = db.database().driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        qFatal("not an SQLite connection");
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// Every statement the program's connection finishes, with its values written in, as the shell
// is to run it.
struct StatementLog
{
    QStringList statements; // only in the round that keeps them: the timed rounds write out no SQL
    double ms = 0; // from each statement's first step to its end, rows handed on included
    bool on = false;
    bool keep = false;
};

int traced(unsigned type, void *context, void *statement, void *nanoseconds)
{
    auto *log = static_cast<StatementLog *>(context);
    if (type != SQLITE_TRACE_PROFILE || !log->on)
        return 0;
    if (!log->keep) {
        // Timed: the time alone, nothing written out inside the program's step.
    } else if (char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement))) {
        log->statements << QString::fromUtf8(sql);
        sqlite3_free(sql);
    }
    log->ms += double(*static_cast<sqlite3_int64 *>(nanoseconds)) / 1e6;
    return 0;
}

// The window as the user sees it after a step: its posted layouts and updates (the paint) done.
void painted()
{
    QApplication::sendPostedEvents();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The shell's form of the statements a step ran (see forShell).
using ShellForm = std::function<QStringList(const QStringList &statements)>;

struct Step
{
    Step(QString n, std::function<void(QueryWindow &)> b, std::function<void(QueryWindow &)> a, ShellForm f = {})
        : name(std::move(n)), before(std::move(b)), act(std::move(a)), shellForm(std::move(f)) {}
    QString name;
    std::function<void(QueryWindow &)> before; // untimed: the state the step starts from
    std::function<void(QueryWindow &)> act;    // timed, up to the painted window
    ShellForm shellForm;                       // empty: every statement as forShell gives it
    QList<double> program;
    QList<double> query; // of it, from the query's start to the model's reset (keys, footer, views)
    QList<double> sql;   // of it, the statements' own time
    QStringList statements; // as the warm-up round ran them
    QList<double> shellRuns;
};

// How many values the drop-down read, the one more that tells it there are more included.
int valuesRead = 0;

// The column filter drop-down of a column, from the click to its painted list, closed again.
void valueList(QueryWindow &w, const QString &field)
{
    QTimer::singleShot(0, [] {
        ColumnFilterPopup *popup = ColumnFilterPopup::active();
        if (!popup)
            qFatal("the value list did not open");
        popup->list()->viewport()->repaint();
        valuesRead = popup->valueCount() + (popup->list()->count() > popup->valueCount() + 4 ? 1 : 0);
        popup->hide();
    });
    w.columnFilterDropDown(w.model()->columnOf(field));
}

QString forShell(QString statement);

// The program orders a text column by the language itself, from the keys read beside their texts
// ("SELECT key, amount, text FROM ... WHERE ..."); the shell sorts by the plain column in SQL.
QStringList plainSort(const QStringList &statements, const QString &order)
{
    static const QRegularExpression keys(QStringLiteral("^SELECT (\"ID\",\"MoneyT\"),(\"[^\"]+\") (FROM .*)$"));
    QStringList shell;
    for (const QString &s : statements) {
        const QRegularExpressionMatch m = keys.match(s);
        if (m.hasMatch() && !s.contains(QStringLiteral(" ORDER BY ")))
            shell << QStringLiteral("SELECT %1 %2 ORDER BY %3 %4,\"ID\"").arg(m.captured(1), m.captured(3), m.captured(2), order);
        else
            shell << forShell(s);
    }
    if (shell == statements)
        qFatal("the sort by the language ran no statement the shell can sort plainly");
    return shell;
}

// The program picks a text column's first values in the language's order from the rows; the
// shell groups the rows in SQL, in its own order, which is the order of the groups.
QStringList plainValues(const QStringList &statements)
{
    static const QRegularExpression values(QStringLiteral("^SELECT (\"[^\"]+\") FROM .*<> ''$"));
    QStringList shell;
    for (const QString &s : statements) {
        const QRegularExpressionMatch m = values.match(s);
        if (!m.hasMatch())
            qFatal("the value list ran a statement of another form: %s", qPrintable(s));
        shell << QStringLiteral("%1 GROUP BY 1 ORDER BY %2 LIMIT %3").arg(s, m.captured(1)).arg(valuesRead);
    }
    return shell;
}

QList<Step> steps()
{
    auto sortBy = [](QueryWindow &w, const char *field, Qt::SortOrder order) {
        w.Grid->horizontalHeader()->setSortIndicator(w.model()->columnOf(QLatin1String(field)), order);
    };
    const QVariant from = QVariant::fromValue(Money::fromYuan(100000)), to = QVariant::fromValue(Money::fromYuan(300000));
    return {
        {QStringLiteral("first screen"), {}, [](QueryWindow &w) { w.runQuery(FilterNode()); }},
        {QStringLiteral("sort by amount"), {}, [=](QueryWindow &w) { sortBy(w, "MoneyT", Qt::DescendingOrder); }},
        {QStringLiteral("sort by payee (pinyin)"), {}, [=](QueryWindow &w) { sortBy(w, "Payee", Qt::AscendingOrder); },
         [](const QStringList &s) { return plainSort(s, QStringLiteral("ASC")); }},
        {QStringLiteral("column filter"), [=](QueryWindow &w) { sortBy(w, "MoneyT", Qt::DescendingOrder); },
         [](QueryWindow &w) {
             w.setColumnFilter(w.model()->columnOf(QStringLiteral("Use")),
                               FilterNode::when(QStringLiteral("Use"), FilterOp::Equal, {QStringLiteral("货款")}));
         }},
        {QStringLiteral("custom filter"),
         [](QueryWindow &w) { w.setColumnFilter(w.model()->columnOf(QStringLiteral("Use")), FilterNode()); },
         [=](QueryWindow &w) {
             // 金额 大于等于 100000 并且 小于等于 300000, as the custom filter dialog gives it.
             w.setColumnFilter(w.model()->columnOf(QStringLiteral("MoneyT")),
                               FilterNode::group(FilterGroupOp::And,
                                                 {FilterNode::when(QStringLiteral("MoneyT"), FilterOp::GreaterOrEqual, {from}),
                                                  FilterNode::when(QStringLiteral("MoneyT"), FilterOp::LessOrEqual, {to})}));
         }},
        {QStringLiteral("value list"),
         [](QueryWindow &w) { w.setColumnFilter(w.model()->columnOf(QStringLiteral("MoneyT")), FilterNode()); },
         [](QueryWindow &w) { valueList(w, QStringLiteral("Notes")); }, plainValues},
    };
}

class Shell;
double runInShell(Shell &shell, const Step &step);

// One round of the steps in a fresh window; each step's time and, when asked, its statements.
// With a shell, the shell runs each step's statements right after the window, so that both
// meet the machine in the same state.
void round(DbConnection &db, StatementLog &log, QList<Step> &list, bool timed, QString *totals, Shell *shell)
{
    CurrentTaxNo = taxNo(0);
    SelectedTemplateCode = Template;
    QueryWindow w(TBankCheckQueryFrm::spec(), nullptr, &db);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.setWindowState(Qt::WindowNoState);
    w.resize(1200, 800);
    w.show();
    painted();
    QStringList cold;
    for (Step &step : list) {
        if (step.before) {
            step.before(w);
            painted();
        }
        log.statements.clear();
        log.ms = 0;
        log.keep = !timed;
        log.on = true;
        QElapsedTimer t;
        double queryStart = -1, queryEnd = -1;
        const QMetaObject::Connection started = QObject::connect(w.model(), &QAbstractItemModel::modelAboutToBeReset, [&] {
            if (queryStart < 0)
                queryStart = ms(t);
        });
        const QMetaObject::Connection ended = QObject::connect(w.model(), &QAbstractItemModel::modelReset, [&] { queryEnd = ms(t); });
        t.start();
        step.act(w);
        painted();
        const double took = ms(t);
        QObject::disconnect(started);
        QObject::disconnect(ended);
        log.on = false;
        if (shell)
            step.shellRuns << runInShell(*shell, step);
        if (timed) {
            step.program << took;
            step.query << (queryStart >= 0 && queryEnd >= queryStart ? queryEnd - queryStart : 0);
            step.sql << log.ms;
        } else {
            step.statements = log.statements;
            cold << QStringLiteral("%1 %2 ms").arg(step.name).arg(took, 0, 'f', 1);
        }
        if (totals && step.name == u"first screen")
            *totals = QStringLiteral("%1 rows, sum %2").arg(w.model()->rowCount()).arg(w.model()->sum().toString(2));
    }
    if (!timed)
        say(QStringLiteral("first round (the program's page cache and its own caches cold): ") + cold.join(QStringLiteral("; ")));
}

// One sqlite3 shell for the whole run, with the program's pragmas, its rows discarded.
class Shell
{
public:
    Shell(const QString &sqlite3, const QString &file, const QStringList &pragmas)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(sqlite3, {QStringLiteral("-batch"), file});
        if (!m_process.waitForStarted())
            qFatal("cannot start %s", qPrintable(sqlite3));
        send(pragmas.join(u'\n') + QStringLiteral("\n.output /dev/null\n"));
        // The round trip of the pipe alone, taken off every step.
        QList<double> empty;
        for (int i = 0; i < 7; ++i)
            empty << run({});
        m_pipe = median(empty);
    }
    ~Shell()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(5000);
    }

    // The statements once, in ms (the pipe's round trip taken off).
    double run(const QStringList &statements)
    {
        QString script;
        for (const QString &s : statements)
            script += s + QStringLiteral(";\n");
        QElapsedTimer t;
        t.start();
        send(script + QStringLiteral(".output\n.print @@done\n.output /dev/null\n"));
        while (!m_buffer.contains("@@done\n")) {
            if (!m_process.waitForReadyRead(60000))
                qFatal("sqlite3 gave no answer: %s", m_process.readAllStandardError().constData());
            m_buffer += m_process.readAllStandardOutput();
        }
        const double took = ms(t);
        m_buffer.clear();
        const QByteArray errors = m_process.readAllStandardError();
        if (!errors.isEmpty())
            say(QStringLiteral("sqlite3: ") + QString::fromUtf8(errors).trimmed());
        return std::max(0.0, took - m_pipe);
    }

private:
    void send(const QString &text)
    {
        m_process.write(text.toUtf8());
        m_process.waitForBytesWritten();
    }
    QProcess m_process;
    QByteArray m_buffer;
    double m_pipe = 0;
};

// The shell's form of a statement: the same, but texts sort by code, the only order it knows.
QString forShell(QString statement)
{
    static const QRegularExpression key(QStringLiteral("%1\\((\"[^\"]*\")\\)").arg(QLatin1StringView(TextCollation::KeyFunction)));
    return statement.replace(QStringLiteral(" COLLATE ") + QLatin1StringView(TextCollation::Name), QString())
        .replace(key, QStringLiteral("\\1"));
}

QStringList shellStatements(const Step &step)
{
    if (step.shellForm)
        return step.shellForm(step.statements);
    QStringList forIt;
    for (const QString &s : step.statements)
        forIt << forShell(s);
    return forIt;
}

double runInShell(Shell &shell, const Step &step)
{
    return shell.run(shellStatements(step));
}

// The pragmas of the program's connection that bear on reading, as statements for the shell;
// their values are all numbers, and only a number goes into the script.
QStringList programPragmas(DbConnection &db)
{
    QStringList pragmas;
    for (const char *name : {"cache_size", "temp_store", "mmap_size", "threads", "cache_spill", "automatic_index"}) {
        const QList<QVariantList> rows = db.select(QStringLiteral("pragma %1").arg(QLatin1String(name)));
        if (!rows.isEmpty())
            pragmas << QStringLiteral("pragma %1 = %2;").arg(QLatin1String(name), QString::number(rows.value(0).value(0).toLongLong()));
    }
    return pragmas;
}

void exportBench(DbConnection &db, const QString &file)
{
    QueryKind kind = QueryKind::bankCheck();
    kind.describe(db);
    QueryModel big(&db, kind);
    big.setScope(taxNo(0), Template);
    big.select();
    const QString out = QFileInfo(file).absolutePath() + QStringLiteral("/export-100000.xlsx");
    QList<int> columns;
    for (int c = 0; c < big.columnCount(); ++c)
        columns << c;
    QElapsedTimer t;
    t.start();
    GridExport::exportToXlsx(big, columns, out);
    const double ours = ms(t);
    const QString script = QStringLiteral(TALLYFERN_BENCH_DIR "/export_xlsxwriter.py");
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStringLiteral("python3");
    QProcess p;
    t.restart();
    p.start(python, {script, file, taxNo(0), QFileInfo(file).absolutePath() + QStringLiteral("/export-python.xlsx")});
    p.waitForFinished(-1);
    say(QStringLiteral("export of %1 rows x %2 columns to .xlsx: %3 ms (%4 bytes); python3-xlsxwriter, same cells from the "
                       "same database: %5 ms (process), %6")
            .arg(big.rowCount()).arg(columns.size()).arg(ours, 0, 'f', 0).arg(QFileInfo(out).size()).arg(ms(t), 0, 'f', 0)
            .arg(QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed()));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's notes on what it cannot do (raise a window, grab the keyboard).
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtWarningMsg || !text.startsWith(QStringLiteral("This plugin does not support")))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("db"), QStringLiteral("database file"), QStringLiteral("file"),
                      QStringLiteral("/tmp/tallyfern-bench-query/pj.mdb")});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("timed runs of each step"), QStringLiteral("n"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("export"), QStringLiteral("time the export too")});
    parser.addOption({QStringLiteral("detail"), QStringLiteral("how much of each step is the query")});
    parser.process(app);
    // The window as the clerk sees it: the Simplified interface with its face.
    ApplyInterfaceLanguage(0);
    const QString file = QFileInfo(parser.value(QStringLiteral("db"))).absoluteFilePath();
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty()) {
        say(QStringLiteral("sqlite3 shell not found (apt-get install sqlite3)"));
        return 1;
    }

    {
        bool ready = QFileInfo::exists(file);
        if (ready) {
            DbConnection probe;
            probe.setConnectionString(TDataM::connectionStringFor(file));
            probe.open();
            ready = probe.select(QStringLiteral("select count(*) from bank_check")).value(0).value(0).toInt() == Cheques;
        }
        if (!ready)
            generate(file);
    }

    DbConnection db;
    db.setConnectionString(TDataM::connectionStringFor(file));
    db.open();
    {
        // A database generated before the query indexes gets them as the start-up upgrade adds them.
        QElapsedTimer t;
        t.start();
        TDataM::EnsureQueryIndexes(db);
        if (ms(t) > 50)
            say(QStringLiteral("query indexes created: %1 ms").arg(ms(t), 0, 'f', 0));
    }
    if (parser.isSet(QStringLiteral("export")))
        exportBench(db, file);

    const QString loadBefore = loadAverage();
    StatementLog log;
    sqlite3_trace_v2(handleOf(db), SQLITE_TRACE_PROFILE, traced, &log);
    QList<Step> list = steps();
    QString totals;
    // The first round warms the page cache and the program's own caches and gives the
    // statements; the shell runs each of them once to be as warm.
    round(db, log, list, false, &totals, nullptr);
    const QStringList pragmas = programPragmas(db);
    Shell shell(sqlite3, file, pragmas);
    for (const Step &step : std::as_const(list))
        runInShell(shell, step);
    for (int i = 0; i < runs; ++i)
        round(db, log, list, true, nullptr, &shell);
    sqlite3_trace_v2(handleOf(db), 0, nullptr, nullptr);

    say(QStringLiteral("largest company: %1; the shell: %2 in one process, with %3")
            .arg(totals, sqlite3, pragmas.join(u' ')));
    if (parser.isSet(QStringLiteral("detail"))) {
        for (const Step &step : std::as_const(list))
            say(QStringLiteral("  %1: of the program's time, the query to the model's reset %2 ms; %3 statements, %4 ms")
                    .arg(step.name).arg(median(step.query), 0, 'f', 1).arg(step.statements.size()).arg(median(step.sql), 0, 'f', 1));
        // The spread behind each median: a round's program and shell ran back to back.
        for (const Step &step : std::as_const(list)) {
            QStringList pairs;
            for (qsizetype i = 0; i < step.program.size(); ++i)
                pairs << QStringLiteral("%1/%2").arg(step.program[i], 0, 'f', 1).arg(step.shellRuns.value(i), 0, 'f', 1);
            say(QStringLiteral("  %1, each round (program/shell ms): %2").arg(step.name, pairs.join(u' ')));
        }
    }
    double largest = 0;
    QString largestStep;
    for (const Step &step : std::as_const(list)) {
        const double program = median(step.program);
        const double inShell = median(step.shellRuns);
        const double ratio = program / std::max(0.01, inShell);
        say(QStringLiteral("%1: program %2 ms, shell %3 ms, ratio %4")
                .arg(step.name).arg(program, 0, 'f', 1).arg(inShell, 0, 'f', 1).arg(ratio, 0, 'f', 2));
        if (ratio > largest) {
            largest = ratio;
            largestStep = step.name;
        }
    }
    say(QStringLiteral("load average: %1 before, %2 after").arg(loadBefore, loadAverage()));
    say(QStringLiteral("largest ratio: %1 (%2)").arg(largest, 0, 'f', 2).arg(largestStep));
    return 0;
}
