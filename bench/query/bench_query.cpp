// The query layer on a database of 1,000,000 cheques of 20 companies: open the grid model,
// filter to one company and a year, sort by amount, read the first and the last screen, sum
// the footer; the same query in the sqlite3 shell; export of 100,000 rows to .xlsx. Then the
// largest company (100,000 cheques) in the query window as a clerk meets it: the first screen,
// a header sort, a column filter chosen from the drop-down and the drop-down's value list on a
// column of 100,000 distinct values, each beside the sqlite3 shell running the same statements.
//
//   bench_query [--db FILE] [--no-shell] [--no-export]
//
// The database is generated once (about a minute) and kept at FILE (default
// /tmp/tallyfern-bench-query/pj.mdb) for later runs.
#include "bills/query/BankCheckQueryUnit.h"
#include "bills/query/GridExport.h"
#include "bills/query/QueryModel.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "ui/ColumnFilterHeader.h"
#include "libs/dataset/DbConnection.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Cheques = 1000000;
constexpr int Companies = 20;
constexpr int BigCompanyRows = 100000; // company 0 holds the export's 100,000 rows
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

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Run
{
    double select = 0, first = 0, last = 0, paint = 0;
};

// One query as the window runs it: select with filter and sort (keys, count and sum in SQL),
// then the first and the last screen of 40 rows.
Run queryOnce(DbConnection &db, const QueryKind &kind, const QString &company, QTableView *view)
{
    QueryModel model(&db, kind);
    model.setScope(company, Template);
    model.setFilter(FilterNode::group(FilterGroupOp::And,
                                      {FilterNode::when(QStringLiteral("MakeDate"), FilterOp::Between,
                                                        {QDate(2023, 1, 1), QDate(2023, 12, 31)})}));
    model.sort(model.columnOf(QStringLiteral("MoneyT")), Qt::AscendingOrder);
    Run r;
    QElapsedTimer t;
    t.start();
    model.select();
    r.select = ms(t);
    const int cols = model.columnCount();
    t.restart();
    for (int row = 0; row < 40 && row < model.rowCount(); ++row)
        for (int c = 0; c < cols; ++c)
            model.data(model.index(row, c));
    r.first = ms(t);
    t.restart();
    for (int row = std::max(0, model.rowCount() - 40); row < model.rowCount(); ++row)
        for (int c = 0; c < cols; ++c)
            model.data(model.index(row, c));
    r.last = ms(t);
    (void)model.sum().toString(2);
    if (view) {
        // The first screen as a grid paints it, from a fresh model.
        QueryModel fresh(&db, kind);
        fresh.setScope(company, Template);
        fresh.setFilter(model.filter());
        fresh.sort(model.sortColumn(), Qt::AscendingOrder);
        t.restart();
        fresh.select();
        view->setModel(&fresh);
        (void)view->grab();
        r.paint = ms(t);
        view->scrollToBottom();
        (void)view->grab();
        view->setModel(nullptr);
    }
    return r;
}

// The same query through the cheque query window: the query, the first screen painted, then
// sorted by amount (header click), then scrolled to the end, each painted as the user sees it.
struct WindowRun
{
    double firstScreen = 0, sorted = 0, end = 0;
};

WindowRun windowOnce(DbConnection &db, const QString &company)
{
    CurrentTaxNo = company;
    SelectedTemplateCode = Template;
    QueryWindow w(TBankCheckQueryFrm::spec(), nullptr, &db);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(1000, 700);
    w.show();
    QApplication::processEvents();
    const FilterNode filter = FilterNode::group(
        FilterGroupOp::And, {FilterNode::when(QStringLiteral("MakeDate"), FilterOp::Between, {QDate(2023, 1, 1), QDate(2023, 12, 31)})});
    WindowRun r;
    QElapsedTimer t;
    t.start();
    w.runQuery(filter);
    (void)w.grab();
    r.firstScreen = ms(t);
    t.restart();
    w.Grid->horizontalHeader()->setSortIndicator(w.model()->columnOf(QStringLiteral("MoneyT")), Qt::AscendingOrder);
    (void)w.grab();
    r.sorted = ms(t);
    t.restart();
    w.Grid->scrollToBottom();
    (void)w.grab();
    r.end = ms(t);
    return r;
}

// The largest company through the query window: each step as the user sees it, painted.
struct BigRun
{
    double first = 0, sorted = 0, sortedByText = 0, filtered = 0, values = 0;
    int rows = 0, filteredRows = 0, valueCount = 0;
    QString sum, filteredSum;
    QList<QStringList> pages; // the keys of the first page after each step, for the shell
};

QStringList firstPage(const QueryModel &model)
{
    QStringList ids;
    for (int row = 0; row < QueryModel::PageRows && row < model.rowCount(); ++row)
        ids << QString::number(model.rowId(row));
    return ids;
}

BigRun bigOnce(DbConnection &db)
{
    CurrentTaxNo = taxNo(0);
    SelectedTemplateCode = Template;
    QueryWindow w(TBankCheckQueryFrm::spec(), nullptr, &db);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.setWindowState(Qt::WindowNoState);
    w.resize(1200, 800);
    w.show();
    QApplication::processEvents();
    BigRun r;
    QElapsedTimer t;
    t.start();
    w.runQuery(FilterNode());
    (void)w.grab();
    r.first = ms(t);
    r.rows = w.model()->rowCount();
    r.sum = w.model()->sum().toString(2);
    r.pages << firstPage(*w.model());
    t.restart();
    w.Grid->horizontalHeader()->setSortIndicator(w.model()->columnOf(QStringLiteral("MoneyT")), Qt::DescendingOrder);
    (void)w.grab();
    r.sorted = ms(t);
    r.pages << firstPage(*w.model());
    // A text column without an index of its own.
    t.restart();
    w.Grid->horizontalHeader()->setSortIndicator(w.model()->columnOf(QStringLiteral("Payee")), Qt::AscendingOrder);
    (void)w.grab();
    r.sortedByText = ms(t);
    r.pages << firstPage(*w.model());
    w.Grid->horizontalHeader()->setSortIndicator(w.model()->columnOf(QStringLiteral("MoneyT")), Qt::DescendingOrder);
    t.restart();
    w.setColumnFilter(w.model()->columnOf(QStringLiteral("Use")),
                      FilterNode::when(QStringLiteral("Use"), FilterOp::Equal, {QStringLiteral("货款")}));
    (void)w.grab();
    r.filtered = ms(t);
    r.filteredRows = w.model()->rowCount();
    r.filteredSum = w.model()->sum().toString(2);
    r.pages << firstPage(*w.model());
    t.restart();
    const QList<ColumnFilterValue> values = w.model()->columnValues(w.model()->columnOf(QStringLiteral("Notes")), QVariant(), 1001);
    r.values = ms(t);
    r.valueCount = int(values.size());
    return r;
}

// The statements the window runs for those steps: the keys with their amounts in the grid's
// order, then the first page of rows by their keys.
// The shell binds the values as the program does: its own parameters, set before the statements.
QString shellParameters(const QList<std::pair<QString, QString>> &values)
{
    // The shell reads the value as an SQL literal inside its own double-quoted argument.
    QString script = QStringLiteral(".parameter init\n");
    for (const auto &[name, value] : values) {
        QString literal = u'\'' + QString(value).replace(u'\'', QStringLiteral("''")) + u'\'';
        literal.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        script += QStringLiteral(".parameter set %1 \"%2\"\n").arg(name, literal);
    }
    return script;
}

QStringList bigShellScripts(const QString &company, const QList<QStringList> &pages)
{
    const QString scope = QStringLiteral("\"TaxNo\" = @tax AND \"TemplateCode\" = @template");
    const QString filtered = scope + QStringLiteral(" AND (\"Use\" IS NOT NULL AND \"Use\" = @use)");
    const QString cols = QStringLiteral("\"ID\",\"Payee\",\"PayeeShortName\",\"PayerBank\",\"PayerAccount\",\"MoneyT\",\"Use\","
                                        "\"Notes\",\"MakeDate\",\"CurrencyStyle\"");
    const QList<std::pair<QString, QString>> common{{QStringLiteral("@tax"), company}, {QStringLiteral("@template"), Template},
                                                    {QStringLiteral("@use"), QStringLiteral("货款")}};
    // The page's keys go in as one JSON array parameter.
    auto step = [&](const QString &where, const QString &order, const QStringList &page) {
        return shellParameters(common + QList<std::pair<QString, QString>>{{QStringLiteral("@page"), u'[' + page.join(u',') + u']'}})
            + QStringLiteral("SELECT \"ID\",\"MoneyT\" FROM \"bank_check\" WHERE %1 ORDER BY %2;\n"
                             "SELECT %3 FROM \"bank_check\" WHERE \"ID\" IN (SELECT value FROM json_each(@page));\n")
                  .arg(where, order, cols);
    };
    return {step(scope, QStringLiteral("+\"ID\""), pages.value(0)),
            step(scope, QStringLiteral("\"MoneyT\" DESC,\"ID\""), pages.value(1)),
            step(filtered, QStringLiteral("\"MoneyT\" DESC,\"ID\""), pages.value(3)),
            shellParameters(common)
                + QStringLiteral("SELECT DISTINCT \"Notes\" FROM \"bank_check\" WHERE %1 AND \"Notes\" IS NOT NULL AND \"Notes\" <> '' "
                                 "ORDER BY 1 LIMIT 1001;\n").arg(scope),
            step(scope, QStringLiteral("\"Payee\" ASC,\"ID\""), pages.value(2))};
}

QString shellScript(const QString &company, int rows)
{
    const QString where = QStringLiteral("WHERE TaxNo = @tax AND TemplateCode = @template AND (MakeDate IS NOT NULL AND "
                                         "MakeDate >= @from AND MakeDate < @to)");
    const QString cols = QStringLiteral("ID, Payee, PayeeShortName, PayerBank, PayerAccount, MoneyT, Use, Notes, MakeDate, CurrencyStyle");
    return shellParameters({{QStringLiteral("@tax"), company}, {QStringLiteral("@template"), Template},
                            {QStringLiteral("@from"), QStringLiteral("2023-01-01")}, {QStringLiteral("@to"), QStringLiteral("2024-01-01")},
                            {QStringLiteral("@offset"), QString::number(std::max(0, rows - 40))}})
        + QStringLiteral("SELECT count(*), sum(MoneyT) FROM bank_check %1;\n"
                         "SELECT %2 FROM bank_check %1 ORDER BY MoneyT, ID LIMIT 40;\n"
                         "SELECT %2 FROM bank_check %1 ORDER BY MoneyT, ID LIMIT 40 OFFSET CAST(@offset AS INTEGER);\n")
              .arg(where, cols);
}

double shellOnce(const QString &sqlite3, const QString &db, const QString &script)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(sqlite3, {db});
    p.write(script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const double took = ms(t);
    if (p.exitCode() != 0)
        say(QStringLiteral("sqlite3 failed: ") + QString::fromUtf8(p.readAllStandardError()));
    return took;
}

// The largest company's steps, ours and the shell's.
void runBig(DbConnection &db, const QString &file, bool withShell)
{
    QList<double> firsts, sorts, textSorts, filters, values;
    BigRun last;
    for (int i = 0; i < 5; ++i) {
        last = bigOnce(db);
        firsts << last.first;
        sorts << last.sorted;
        textSorts << last.sortedByText;
        filters << last.filtered;
        values << last.values;
    }
    say(QStringLiteral("largest company in the query window (%1 rows, sum %2; 用途=货款: %3 rows, sum %4), median of 5: "
                       "first screen %5 ms; header sort by amount %6 ms; column filter choice %7 ms; "
                       "value list of 附加信息 (%8 of 100000 distinct values) %9 ms; header sort by payee %10 ms")
            .arg(last.rows).arg(last.sum).arg(last.filteredRows).arg(last.filteredSum)
            .arg(median(firsts), 0, 'f', 1).arg(median(sorts), 0, 'f', 1).arg(median(filters), 0, 'f', 1)
            .arg(last.valueCount).arg(median(values), 0, 'f', 1).arg(median(textSorts), 0, 'f', 1));
    const QString sqlite3 = !withShell ? QString() : QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (!sqlite3.isEmpty()) {
        QList<double> empty;
        for (int i = 0; i < 5; ++i)
            empty << shellOnce(sqlite3, file, QStringLiteral("select 1;\n"));
        const double start = median(empty);
        QStringList figures;
        for (const QString &script : bigShellScripts(taxNo(0), last.pages)) {
            QList<double> runs;
            for (int i = 0; i < 5; ++i)
                runs << shellOnce(sqlite3, file, script) - start;
            figures << QStringLiteral("%1 ms").arg(median(runs), 0, 'f', 1);
        }
        say(QStringLiteral("sqlite3 shell, the same statements (start of the shell, %1 ms, taken off): first screen %2; "
                           "header sort %3; column filter choice %4; value list %5; header sort by payee %6")
                .arg(start, 0, 'f', 1).arg(figures.value(0), figures.value(1), figures.value(2), figures.value(3), figures.value(4)));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("db"), QStringLiteral("database file"), QStringLiteral("file"),
                      QStringLiteral("/tmp/tallyfern-bench-query/pj.mdb")});
    parser.addOption({QStringLiteral("no-shell"), QStringLiteral("skip the sqlite3 shell")});
    parser.addOption({QStringLiteral("no-export"), QStringLiteral("skip the export")});
    parser.addOption({QStringLiteral("big-only"), QStringLiteral("only the largest company in the query window")});
    parser.process(app);
    const QString file = QFileInfo(parser.value(QStringLiteral("db"))).absoluteFilePath();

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
    QueryKind kind = QueryKind::bankCheck();
    kind.describe(db);
    const QString company = taxNo(7);
    if (parser.isSet(QStringLiteral("big-only"))) {
        runBig(db, file, !parser.isSet(QStringLiteral("no-shell")));
        return 0;
    }

    QTableView view;
    view.resize(1000, 700);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.show();

    QList<double> selects, firsts, lasts, paints;
    int rows = 0;
    for (int i = 0; i < 7; ++i) {
        const Run r = queryOnce(db, kind, company, &view);
        if (i == 0)
            say(QStringLiteral("cold: select %1 ms, first screen %2 ms, last screen %3 ms, grid first paint %4 ms")
                    .arg(r.select, 0, 'f', 1).arg(r.first, 0, 'f', 1).arg(r.last, 0, 'f', 1).arg(r.paint, 0, 'f', 1));
        selects << r.select;
        firsts << r.first;
        lasts << r.last;
        paints << r.paint;
    }
    {
        QueryModel m(&db, kind);
        m.setScope(company, Template);
        m.setFilter(FilterNode::group(FilterGroupOp::And, {FilterNode::when(QStringLiteral("MakeDate"), FilterOp::Between,
                                                                              {QDate(2023, 1, 1), QDate(2023, 12, 31)})}));
        m.select();
        rows = m.rowCount();
        say(QStringLiteral("company %1, 2023: %2 rows, sum %3").arg(company).arg(rows).arg(m.sum().toString(2)));
    }
    const double ours = median(selects) + median(firsts) + median(lasts);
    say(QStringLiteral("median of 7: select+sort+sum %1 ms, first screen %2 ms, last screen %3 ms (total %4 ms); "
                       "grid first paint incl. select %5 ms")
            .arg(median(selects), 0, 'f', 1).arg(median(firsts), 0, 'f', 1).arg(median(lasts), 0, 'f', 1)
            .arg(ours, 0, 'f', 1).arg(median(paints), 0, 'f', 1));

    {
        // The largest company without a filter, sorted by amount, as the grid first shows it.
        QList<double> paints100k;
        for (int i = 0; i < 5; ++i) {
            QueryModel m(&db, kind);
            m.setScope(taxNo(0), Template);
            m.sort(m.columnOf(QStringLiteral("MoneyT")), Qt::DescendingOrder);
            QElapsedTimer t;
            t.start();
            m.select();
            view.setModel(&m);
            (void)view.grab();
            paints100k << ms(t);
            view.setModel(nullptr);
        }
        say(QStringLiteral("largest company (100000 rows), no filter, sorted by amount: grid first paint incl. select, "
                           "median of 5: %1 ms").arg(median(paints100k), 0, 'f', 1));
    }

    {
        QList<double> firsts, sorts, ends;
        for (int i = 0; i < 5; ++i) {
            const WindowRun r = windowOnce(db, company);
            firsts << r.firstScreen;
            sorts << r.sorted;
            ends << r.end;
        }
        say(QStringLiteral("query window, same filter, median of 5: query + first screen painted %1 ms; sort by amount "
                           "+ repaint %2 ms; scroll to the end + repaint %3 ms")
                .arg(median(firsts), 0, 'f', 1).arg(median(sorts), 0, 'f', 1).arg(median(ends), 0, 'f', 1));
    }

    if (!parser.isSet(QStringLiteral("no-shell"))) {
        const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (sqlite3.isEmpty()) {
            say(QStringLiteral("sqlite3 shell not found (apt-get install sqlite3)"));
        } else {
            const QString script = shellScript(company, rows);
            QList<double> shell;
            for (int i = 0; i < 7; ++i)
                shell << shellOnce(sqlite3, file, script);
            const double empty = median({shellOnce(sqlite3, file, QStringLiteral("select 1;\n")),
                                         shellOnce(sqlite3, file, QStringLiteral("select 1;\n")),
                                         shellOnce(sqlite3, file, QStringLiteral("select 1;\n"))});
            say(QStringLiteral("sqlite3 shell, same query (count+sum, first 40, last 40): median %1 ms, of which %2 ms "
                               "starting the shell; ratio ours/shell-without-start %3")
                    .arg(median(shell), 0, 'f', 1).arg(empty, 0, 'f', 1)
                    .arg(ours / std::max(0.1, median(shell) - empty), 0, 'f', 2));
        }
    }

    runBig(db, file, !parser.isSet(QStringLiteral("no-shell")));

    if (!parser.isSet(QStringLiteral("no-export"))) {
        QueryModel big(&db, kind);
        big.setScope(taxNo(0), Template);
        QElapsedTimer t;
        t.start();
        big.select();
        const QString out = QFileInfo(file).absolutePath() + QStringLiteral("/export-100000.xlsx");
        QList<int> columns;
        for (int c = 0; c < big.columnCount(); ++c)
            columns << c;
        const double selected = ms(t);
        t.restart();
        big.forEachRow(columns, [](int, const QVariantList &) {});
        const double reading = ms(t);
        t.restart();
        GridExport::exportToXlsx(big, columns, out);
        say(QStringLiteral("  (select %1 ms; reading the rows alone %2 ms)").arg(selected, 0, 'f', 0).arg(reading, 0, 'f', 0));
        say(QStringLiteral("export of %1 rows x %2 columns to .xlsx: %3 ms (%4 bytes)")
                .arg(big.rowCount()).arg(columns.size()).arg(ms(t), 0, 'f', 0).arg(QFileInfo(out).size()));
        const QString script = QStringLiteral(TALLYFERN_BENCH_DIR "/export_xlsxwriter.py");
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
        QProcess p;
        t.restart();
        p.start(python, {script, file, taxNo(0), QFileInfo(file).absolutePath() + QStringLiteral("/export-python.xlsx")});
        p.waitForFinished(-1);
        say(QStringLiteral("python3-xlsxwriter, same cells read from the same database: %1 ms (process), %2")
                .arg(ms(t), 0, 'f', 0)
                .arg(QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed()));
    }
    return 0;
}
