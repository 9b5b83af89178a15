// The template store of the data module: loading by code into the engine of the template's
// kind, the unknown-code message with its silent end of the action, the designer's save with
// its backup row in one transaction, and the start-up refresh of the built-in cheque template.
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/UserAction.h"
#include "libs/dataset/DbError.h"
#include "libs/report/ReportEngine.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Builds a one-page, one-object template of the given kind and returns its JSON bytes; a grid
// object gets a cell and a free-form object a rectangle, and a fixture that fails validate stops
// the whole run through qFatal rather than letting a test run on bad input.
QByteArray templateBytes(ReportKind kind, const QString &view, const QString &text = QStringLiteral("x"))
{
    ReportDocument doc = ReportDocument::empty(kind);
    ReportObject o;
    o.name = view;
    o.text = text;
    if (kind == ReportKind::Grid)
        o.cell = ReportGridCell{};
    else
        o.rect = QRectF(10, 10, 60, 8);
    doc.pages[0].objects = {o};
    QString error;
    // Checking here keeps a fixture mistake from showing up later as a puzzling load failure
    // inside the code under test.
    if (!doc.validate(&error))
        qFatal("fixture template refused: %s", qPrintable(error));
    return doc.toJson();
}

// Prepares the engine's loaded report and returns the text of the first item on the first page, so
// a test can compare what would be printed.
QString printedText(const ReportEngine &engine)
{
    QString error;
    const auto report = engine.prepare(&error);
    // When prepare gives nothing, the error is returned in angle brackets, so a failed QCOMPARE
    // shows the reason instead of an empty string.
    return report ? report->pages.value(0).items.value(0).text : QStringLiteral("<%1>").arg(error);
}

} // namespace

// Each test gets a fresh environment, program folder and data module from init, and cleanup drops
// them, so rows a test inserts or saves never reach the next test.
class TestTemplateStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void loadsIntoTheEngineOfItsKind();
    void loadLeavesTheTemplateGridAlone();
    void loadRefused_data();
    void loadRefused();
    void reportFunctionsOnBothEngines();

    void saveNewTemplateTwice();
    void saveAsStoresNothing();
    void saveEdit_data();
    void saveEdit();
    void saveGridTemplate();
    void failedSaveStoresNothing();

    void chequeTemplateRefresh_data();
    void chequeTemplateRefresh();

private:
    void insertTemplate(const QString &code, const QString &name, bool isGrid, const QByteArray &data);
    int count(const QString &sql, const QString &code);
    void designNew(const QString &code, const QString &name, bool backup);

    // Declared before folder and dm, so it is destroyed after them and still holds the recorded
    // messages while they go.
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    // Also published through the DataM global in init, for code that reaches the module that way.
    std::unique_ptr<TDataM> dm;
};

void TestTemplateStore::init()
{
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    dm = std::make_unique<TDataM>(folder->path());
    // Any start result other than Ready fails init, and then no test body runs on a half-started
    // module.
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    DataM = dm.get();
    CurrentUser = QStringLiteral("tester");
    // Tests that load a template compare against this value to see whether a load wrote the name
    // back.
    CurrentReportName = QStringLiteral("before");
    insertTemplate(QStringLiteral("F91"), QStringLiteral("自由模版"), false, templateBytes(ReportKind::FreeForm, QStringLiteral("FreeView")));
    insertTemplate(QStringLiteral("G91"), QStringLiteral("表格模版"), true, templateBytes(ReportKind::Grid, QStringLiteral("GridView")));
    // The bytes are cut off in the middle, so loading D91 must fail when the template is parsed,
    // not when the row is looked up.
    insertTemplate(QStringLiteral("D91"), QStringLiteral("坏模版"), false, QByteArray("{\"format\": truncated"));
}

void TestTemplateStore::cleanup()
{
    // The module goes before the folder that holds its database files.
    dm.reset();
    folder.reset();
}

// Inserts a stored template row with fixed build and edit times and a fixed EditMan, so later
// tests can tell an updated row from an untouched one.
void TestTemplateStore::insertTemplate(const QString &code, const QString &name, bool isGrid, const QByteArray &data)
{
    dm->ConnData->execute(QStringLiteral("insert into Basic_Report (TemplateCode, TemplateTypeCode, TemplateName, IsGrid, "
                                         "TemplateData, BuildTime, EditTime, EditMan) values (:c, '001', :n, :g, :d, "
                                         "'2010-01-02 03:04:05', '2010-01-02 03:04:05', 'maker')"),
                          {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}, {QStringLiteral("g"), isGrid},
                           {QStringLiteral("d"), data}});
}

// Counts the rows of the given table whose TemplateCode equals code; the table name is put into
// the SQL text and the code is bound as a parameter.
int TestTemplateStore::count(const QString &table, const QString &code)
{
    return dm->ConnData->select(QStringLiteral("select count(*) from %1 where TemplateCode = :c").arg(table),
                                {{QStringLiteral("c"), code}})
        .value(0)
        .value(0)
        .toInt();
}

void TestTemplateStore::loadsIntoTheEngineOfItsKind()
{
    QString name;
    // Starts as true so that the check below proves the load wrote false for a free-form template.
    bool isGrid = true;
    QVERIFY(dm->LoadReportTemplate(QStringLiteral("F91"), name, isGrid));
    QCOMPARE(name, QStringLiteral("自由模版"));
    QVERIFY(!isGrid);
    // The lower-case view name checks that the lookup does not depend on case.
    QVERIFY(dm->RMReport1->hasView(QStringLiteral("freeview")));
    QCOMPARE(dm->RMReport1->reportName(), QStringLiteral("自由模版"));

    QVERIFY(dm->LoadReportTemplate(QStringLiteral("G91"), name, isGrid));
    QCOMPARE(name, QStringLiteral("表格模版"));
    QVERIFY(isGrid);
    // After the grid load, both engines are checked: the grid template went only into
    // RMGridReport1.
    QVERIFY(dm->RMGridReport1->hasView(QStringLiteral("GridView")));
    // Each engine keeps its own last report.
    QVERIFY(dm->RMReport1->hasView(QStringLiteral("FreeView")));
    QCOMPARE(dm->RMReport1->reportName(), QStringLiteral("自由模版"));
    QVERIFY(env->messages->shown.isEmpty());
}

// The load must use its own query, so the window's data set keeps its row, its Edit state and the
// unsaved value.
void TestTemplateStore::loadLeavesTheTemplateGridAlone()
{
    // The template window's grid has a row chosen and an edit pending: a print must keep both.
    DataSet *grid = dm->BasicReportTable;
    grid->open();
    QVERIFY(grid->locate(QStringLiteral("TemplateCode"), {QStringLiteral("G91")}));
    const int row = grid->recNo();
    grid->edit();
    grid->setValue(QStringLiteral("TemplateExplain"), QStringLiteral("pending"));
    QString name;
    bool isGrid = false;
    QVERIFY(dm->LoadReportTemplate(QStringLiteral("F91"), name, isGrid));
    QCOMPARE(grid->state(), DataSet::Edit);
    QCOMPARE(grid->recNo(), row);
    QCOMPARE(grid->text(QStringLiteral("TemplateExplain")), QStringLiteral("pending"));
}

// Each row gives a code that must be refused and a part of the error text; the damaged row expects
// the template's name in the message.
void TestTemplateStore::loadRefused_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message"); // a part of the one message shown
    QTest::newRow("unknown code") << "X99" << "当前模版不存在！";
    // A prefix of an existing code must not match it.
    QTest::newRow("no partial match") << "F9" << "当前模版不存在！";
    QTest::newRow("empty code") << "" << "当前模版不存在！";
    QTest::newRow("damaged template") << "D91" << "坏模版";
}

// Loads F91 first so there is a report that a refused load could overwrite; afterwards the engine
// must still hold FreeView and name must still read "before".
void TestTemplateStore::loadRefused()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    QString name = CurrentReportName;
    bool isGrid = false;
    QVERIFY(dm->LoadReportTemplate(QStringLiteral("F91"), name, isGrid));
    name = QStringLiteral("before");
    bool printed = false;
    // runUserAction returns false when the action was ended silently; printed staying false shows
    // that LoadReportTemplate did not return to its caller.
    const bool done = runUserAction([&] {
        dm->LoadReportTemplate(code, name, isGrid);
        printed = true; // the print set-up would come here
    });
    QVERIFY(!done);
    QVERIFY(!printed);
    QCOMPARE(env->messages->shown.size(), 1);
    QVERIFY2(env->messages->shown.first().first.contains(message), qPrintable(env->messages->shown.first().first));
    // Exactly one message is shown, of error type, and it holds the expected text.
    QCOMPARE(env->messages->shown.first().second, int(MsgError));
    QCOMPARE(name, QStringLiteral("before"));
    QVERIFY(dm->RMReport1->hasView(QStringLiteral("FreeView")));
}

// The free-form template uses lower-case function names and the grid template upper-case names
// with a nested call; both engines must print the same text, so the functions are registered on
// each engine.
void TestTemplateStore::reportFunctionsOnBothEngines()
{
    insertTemplate(QStringLiteral("F92"), QStringLiteral("函数"), false,
                   templateBytes(ReportKind::FreeForm, QStringLiteral("Memo"), QStringLiteral("[my_DXZH(1)]")));
    insertTemplate(QStringLiteral("G92"), QStringLiteral("表格函数"), true,
                   templateBytes(ReportKind::Grid, QStringLiteral("Cell"), QStringLiteral("[MY_DXZH(GetWNum(1234, 4))]")));
    QString name;
    bool isGrid = false;
    dm->LoadReportTemplate(QStringLiteral("F92"), name, isGrid);
    dm->LoadReportTemplate(QStringLiteral("G92"), name, isGrid);
    QCOMPARE(printedText(*dm->RMReport1), QStringLiteral("壹圆整"));
    QCOMPARE(printedText(*dm->RMGridReport1), QStringLiteral("壹圆整"));
}

// Puts the designer state in place as the designer window would for a new template; NoDelete
// follows backup, and RMReport1 is loaded with a free-form design whose bytes the save should
// store.
void TestTemplateStore::designNew(const QString &code, const QString &name, bool backup)
{
    dm->IsNewTemplate = true;
    dm->SaveBackupToo = backup;
    dm->DesignIsGrid = false;
    dm->DesignNoDelete = backup;
    dm->DesignDisplay = true;
    dm->DesignMulCurrency = true;
    dm->DesignTemplateCode = code;
    dm->DesignTemplateTypeCode = QStringLiteral("002");
    dm->DesignTemplateName = name;
    dm->DesignTemplateExplain = QStringLiteral("说明");
    dm->DesignBankCode = QStringLiteral("003");
    QString error;
    QVERIFY(dm->RMReport1->loadFromData(templateBytes(ReportKind::FreeForm, QStringLiteral("Designed")), name, &error));
}

// A first save inserts the template row and one backup row, both with the designer fields, and
// then clears the new and backup flags, so a second save only updates.
void TestTemplateStore::saveNewTemplateTwice()
{
    designNew(QStringLiteral("N01"), QStringLiteral("新模版"), true);
    QString reportName;
    bool saved = true;
    // One second is taken off so a timestamp stored to whole seconds still compares as not
    // earlier.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // false here is the save-as case that saveAsStoresNothing runs with true.
    dm->RMDesigner1SaveReport(dm->RMReport1, reportName, false, saved);
    QVERIFY(saved);
    QVERIFY(!dm->IsNewTemplate);
    QVERIFY(!dm->SaveBackupToo);
    QCOMPARE(count(QStringLiteral("Basic_Report"), QStringLiteral("N01")), 1);
    QCOMPARE(count(QStringLiteral("Basic_Report_Bak"), QStringLiteral("N01")), 1);

    const QString columns = QStringLiteral("TemplateTypeCode, TemplateName, TemplateExplain, IsGrid, NoDelete, Display, "
                                           "BankCode, MulCurrency, EditMan, TemplateData, BuildTime, EditTime");
    // Ten values are listed for the twelve columns; the two timestamps at positions 10 and 11 are
    // checked on their own below.
    const QVariantList expected{QStringLiteral("002"), QStringLiteral("新模版"), QStringLiteral("说明"), 0, 1, 1,
                                QStringLiteral("003"), 1, QStringLiteral("tester"), dm->RMReport1->saveToData()};
    for (const QString &table : {QStringLiteral("Basic_Report"), QStringLiteral("Basic_Report_Bak")}) {
        const QVariantList row = dm->ConnData->select(QStringLiteral("select %1 from %2 where TemplateCode = 'N01'").arg(columns, table)).value(0);
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(row.value(i).toString(), expected[i].toString());
        // BuildTime and EditTime are both set at this save, in the template row and in the backup
        // row.
        QVERIFY(row.value(10).toDateTime() >= before);
        QVERIFY(row.value(11).toDateTime() >= before);
    }
    // The new row can be printed at once.
    QString name;
    bool isGrid = true;
    QVERIFY(dm->LoadReportTemplate(QStringLiteral("N01"), name, isGrid));
    QVERIFY(!isGrid);

    // A second save while the designer stays open changes that row and appends no backup.
    dm->DesignTemplateExplain = QStringLiteral("改过");
    dm->RMDesigner1SaveReport(dm->RMReport1, reportName, false, saved);
    QCOMPARE(count(QStringLiteral("Basic_Report"), QStringLiteral("N01")), 1);
    QCOMPARE(count(QStringLiteral("Basic_Report_Bak"), QStringLiteral("N01")), 1);
    QCOMPARE(dm->ConnData->select(QStringLiteral("select TemplateExplain from Basic_Report where TemplateCode = 'N01'")).value(0).value(0).toString(),
             QStringLiteral("改过"));
}

// With true passed, nothing is written, saved comes back false and both flags stay set, so the
// next ordinary save still inserts the row and its backup.
void TestTemplateStore::saveAsStoresNothing()
{
    designNew(QStringLiteral("N02"), QStringLiteral("另存"), true);
    QString reportName;
    bool saved = true;
    dm->RMDesigner1SaveReport(dm->RMReport1, reportName, true, saved);
    QVERIFY(!saved);
    QVERIFY(dm->IsNewTemplate);
    QVERIFY(dm->SaveBackupToo);
    QCOMPARE(count(QStringLiteral("Basic_Report"), QStringLiteral("N02")), 0);
    QCOMPARE(count(QStringLiteral("Basic_Report_Bak"), QStringLiteral("N02")), 0);
    saved = true;
    dm->RMDesigner1SaveReport(dm->RMReport1, reportName, false, saved);
    QCOMPARE(count(QStringLiteral("Basic_Report"), QStringLiteral("N02")), 1);
    QCOMPARE(count(QStringLiteral("Basic_Report_Bak"), QStringLiteral("N02")), 1);
}

// Both rows edit the existing F91 row; the flag decides whether the edit also writes a backup row.
void TestTemplateStore::saveEdit_data()
{
    QTest::addColumn<bool>("backup");
    QTest::newRow("NoDelete already set") << false;
    QTest::newRow("NoDelete switched on") << true;
}

void TestTemplateStore::saveEdit()
{
    QFETCH(bool, backup);
    DataSet *grid = dm->BasicReportTable;
    grid->open();
    QVERIFY(grid->locate(QStringLiteral("TemplateCode"), {QStringLiteral("F91")}));
    // IsNewTemplate is cleared right after, so the save updates F91 in place instead of inserting.
    designNew(QStringLiteral("F91"), QStringLiteral("自由模版改"), backup);
    dm->IsNewTemplate = false;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QString reportName;
    bool saved = true;
    dm->RMDesigner1SaveReport(dm->RMReport1, reportName, false, saved);
    QVERIFY(saved);
    QCOMPARE(count(QStringLiteral("Basic_Report"), QStringLiteral("F91")), 1);
    QCOMPARE(count(QStringLiteral("Basic_Report_Bak"), QStringLiteral("F91")), backup ? 1 : 0);
    // The row keeps the build time that insertTemplate wrote, while EditTime is set to now and
    // EditMan to the current user.
    const QVariantList row = dm->ConnData->select(QStringLiteral("select TemplateName, BuildTime, EditTime, EditMan from Basic_Report where TemplateCode = 'F91'")).value(0);
    QCOMPARE(row.value(0).toString(), QStringLiteral("自由模版改"));
    QCOMPARE(row.value(1).toDateTime(), QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5)));
    QVERIFY(row.value(2).toDateTime() >= before);
    QCOMPARE(row.value(3).toString(), QStringLiteral("tester"));
}

// RMReport1 is passed in, yet with DesignIsGrid set the stored bytes must match RMGridReport1, so
// the save picks the engine from the flag.
void TestTemplateStore::saveGridTemplate()
{
    designNew(QStringLiteral("N03"), QStringLiteral("表格新"), false);
    dm->DesignIsGrid = true;
    QString error;
    QVERIFY(dm->RMGridReport1->loadFromData(templateBytes(ReportKind::Grid, QStringLiteral("GridDesigned")), QString(), &error));
    QString reportName;
    bool saved = true;
    dm->RMDesigner1SaveReport(dm->RMReport1, reportName, false, saved);
    const QVariantList row = dm->ConnData->select(QStringLiteral("select IsGrid, TemplateData from Basic_Report where TemplateCode = 'N03'")).value(0);
    QCOMPARE(row.value(0).toInt(), 1);
    QCOMPARE(row.value(1).toByteArray(), dm->RMGridReport1->saveToData());
}

// The trigger aborts every insert into Basic_Report, so the save fails after its backup insert; no
// backup row then remains, which shows both inserts share one transaction that is rolled back.
void TestTemplateStore::failedSaveStoresNothing()
{
    // The database refuses the template row after the backup row went in.
    dm->ConnData->execute(QStringLiteral("create trigger refuse_report before insert on Basic_Report "
                                         "begin select raise(abort, 'refused by the test'); end"));
    dm->BasicReportTableBak->open();
    // Taken before the failed save, so the data set can be compared after the rollback.
    const int backups = dm->BasicReportTableBak->recordCount();
    designNew(QStringLiteral("N04"), QStringLiteral("失败"), true);
    QString reportName;
    bool saved = true;
    // The DbError is allowed to leave the save, and the checks below show that the rollback
    // happened before it did.
    QVERIFY_THROWS_EXCEPTION(DbError, dm->RMDesigner1SaveReport(dm->RMReport1, reportName, false, saved));
    QCOMPARE(count(QStringLiteral("Basic_Report_Bak"), QStringLiteral("N04")), 0);
    QCOMPARE(count(QStringLiteral("Basic_Report"), QStringLiteral("N04")), 0);
    // The data sets show what the database holds, and the flags stay for another try.
    QCOMPARE(dm->BasicReportTableBak->recordCount(), backups);
    QCOMPARE(dm->BasicReportTableBak->state(), DataSet::Browse);
    QCOMPARE(dm->BasicReportTable->state(), DataSet::Browse);
    QVERIFY(dm->IsNewTemplate);
    QVERIFY(dm->SaveBackupToo);

    dm->ConnData->execute(QStringLiteral("drop trigger refuse_report"));
    // With the trigger gone, the same flags and design save both rows on the retry.
    dm->RMDesigner1SaveReport(dm->RMReport1, reportName, false, saved);
    QCOMPARE(count(QStringLiteral("Basic_Report_Bak"), QStringLiteral("N04")), 1);
    QCOMPARE(count(QStringLiteral("Basic_Report"), QStringLiteral("N04")), 1);
}

// A readable template file must replace the built-in cheque backup row at start-up; a damaged file
// must end the start-up and leave the row untouched.
void TestTemplateStore::chequeTemplateRefresh_data()
{
    QTest::addColumn<bool>("valid");
    QTest::newRow("good file") << true;
    QTest::newRow("damaged file") << false;
}

void TestTemplateStore::chequeTemplateRefresh()
{
    QFETCH(bool, valid);
    // The module is closed before the fixture opens the same database through its own connection.
    dm.reset();
    const QString db = folder->file(QStringLiteral("pj.mdb"));
    const QByteArray file = valid ? templateBytes(ReportKind::FreeForm, QStringLiteral("Cheque")) : QByteArray("{\"kind\": ");
    QDir().mkpath(folder->file(QStringLiteral("mb")));
    // The file is written under the mb folder of the program folder, where start-up looks for the
    // cheque template.
    QFile f(folder->file(QStringLiteral("mb/通用支票2010.rmf")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(file);
    f.close();
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        c.setDatabaseName(db);
        QVERIFY(c.open());
        QSqlQuery q(c);
        QVERIFY(q.exec(QStringLiteral("delete from Basic_Report_Bak where TemplateCode = '001'")));
        // The backup row holds one zero byte and a build time earlier than the cut-off checked at
        // the end, so any refresh shows in both columns.
        QVERIFY(q.exec(QStringLiteral("insert into Basic_Report_Bak (TemplateCode, TemplateName, BuildTime, TemplateData) "
                                      "values ('001', '通用支票', '2011-02-28 00:00:00', x'00')")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));

    // A fresh module runs the start-up refresh against the file and row prepared above.
    dm = std::make_unique<TDataM>(folder->path());
    const auto result = dm->DataModuleCreate();
    if (!valid) {
        QCOMPARE(result, TDataM::StartResult::Ended);
        QCOMPARE(env->messages->shown.size(), 1);
        // The damaged file ends start-up with one message whose text holds the line checked here.
        QVERIFY(env->messages->shown.first().first.contains(QStringLiteral("\r\n模板更新\r\n")));
        dm = std::make_unique<TDataM>(folder->path());
        // A start without the file becomes Ready and does not refresh, so the row can be read and
        // compared with what the fixture wrote.
        QFile::remove(f.fileName()); // start again without the file to look at the rows
        QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    } else {
        QCOMPARE(result, TDataM::StartResult::Ready);
    }
    const QVariantList row = dm->ConnData->select(QStringLiteral("select TemplateData, BuildTime from Basic_Report_Bak where TemplateCode = '001'")).value(0);
    QCOMPARE(row.value(0).toByteArray(), valid ? file : QByteArray(1, '\0'));
    // The build time is past the cut-off only when the row was refreshed from the file.
    QCOMPARE(row.value(1).toDateTime() > QDateTime(QDate(2011, 3, 1), QTime(0, 0, 1)), valid);
}

QTEST_MAIN(TestTemplateStore)
#include "tst_templatestore.moc"
