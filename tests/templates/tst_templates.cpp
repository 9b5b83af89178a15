// Template management: new, copy, change, delete and restore through the template window and
// its properties dialog, the designer's edits stored and read back by the print path, the
// list's own edits, and the two capital-numeral options.
#include "bills/print/AddReportUnit.h"
#include "bills/print/ReportDesignerUnit.h"
#include "bills/print/ReportInfoUnit.h"
#include "data/Capitals.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/MessageTable.h"
#include "data/Settings.h"
#include "data/UserAction.h"
#include "libs/dataset/DataSet.h"
#include "libs/report/ReportEngine.h"
#include "libs/report/ReportPreview.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

namespace {

// Types into a field of the designer's property panel and confirms it with Enter; Chinese
// arrives as an input method commits it.
void typeInto(QLineEdit *edit, const QString &text)
{
    // Focus and select-all come first so insert() replaces the whole old value instead of adding
    // to it. No keys are typed, unlike typeText in the test support.
    edit->setFocus();
    edit->selectAll();
    edit->insert(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// One scripted answer to the properties dialog. A null string leaves that field as the dialog
// showed it, noDelete sets the protection check, and accept false cancels before anything is
// changed.
struct DialogAnswer
{
    QString code;
    QString typeName;
    QString name;
    bool noDelete = false;
    bool accept = true;
};

} // namespace

// Each slot runs against a fresh program folder and data module made by init, so rows a test
// stores in the tables never reach the next one.
class TestTemplates : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newTemplate();
    void newGridTemplate();
    void dialogChecks_data();
    void dialogChecks();
    void copyTemplate();
    void protectedTemplateDialog();
    void editSwitchesNoDeleteOn();
    void deleteTemplate_data();
    void deleteTemplate();
    void restoreTemplate();
    void restoreRefused();
    void designerEditReachesPrint();
    void designerRefusesBadTemplate();
    void designerCellChecks();
    void listEditStoredWhenLeavingRow();
    void options_data();
    void options();

private:
    // Answers the next properties dialog as given; records what the dialog showed.
    void answer(TReportInfoFrm &window, const DialogAnswer &a);
    // Moves the report table to the template with this code and checks that the window's list
    // follows that record. A missing code records a failure.
    void selectCode(TReportInfoFrm &window, const QString &code);
    // Counts the rows of the given table with this template code, read straight from the database
    // rather than through the window's data sets.
    int count(const QString &table, const QString &code);
    QVariant field(const QString &code, const QString &column);

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
    // What the last dialog showed when it was answered.
    QString shownCaption, shownName, shownCode, shownType;
    bool shownGridEnabled = true, shownCodeEnabled = true;
    // Reset in init, so a check of 0 or 1 shows whether the dialog's OK led to the designer.
    int designerRuns = 0;
};

// Each test gets its own registry, message boxes, folder copy and data module. DataM and
// CurrentUser are program globals the windows use, so they are set before any window is built.
void TestTemplates::init()
{
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    dm = std::make_unique<TDataM>(folder->path());
    // Everything below depends on the data module having opened its tables in the copied folder; a
    // failed start ends the test here.
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    DataM = dm.get();
    CurrentUser = QStringLiteral("tester");
    designerRuns = 0;
    // By default the designer saves at once, as a user who only presses 保存 would.
    SetDesignerLauncher([this](ReportEngine &engine, QWidget *) {
        // Default launcher: counts the run and saves the engine's report under its own name, so a
        // new or changed template is stored without a designer window.
        ++designerRuns;
        QString name = engine.reportName();
        bool saved = true;
        DataM->RMDesigner1SaveReport(&engine, name, false, saved);
    });
}

void TestTemplates::cleanup()
{
    // The launcher is cleared first so no later test keeps a lambda that captures this object. The
    // data module then goes before the folder it was opened on.
    SetDesignerLauncher({});
    DataM = nullptr;
    dm.reset();
    folder.reset();
}

void TestTemplates::answer(TReportInfoFrm &window, const DialogAnswer &a)
{
    // The lambda copies a by value, so the answer outlives the caller's temporary. Every later
    // dialog of this window gets the same answer until answer is called again.
    window.runDialog = [this, a](TAddReportFrm &dialog) {
        // FormShow fills the fields before they are recorded, so the recorded values are what the
        // add, copy or edit dialog proposed.
        dialog.FormShow();
        shownCaption = dialog.windowTitle();
        shownName = dialog.MBMC_Edit->text();
        shownCode = dialog.MBBH_Edit->text();
        shownType = dialog.MBZLBH_CB->currentText();
        shownGridEnabled = dialog.IsGrid_Check->isEnabled();
        shownCodeEnabled = dialog.MBBH_Edit->isEnabled();
        if (!a.accept)
            return false;
        // A null code, type or name leaves the proposed value. An empty but non-null string would
        // clear the field.
        if (!a.code.isNull())
            dialog.MBBH_Edit->setText(a.code);
        // findText gives -1 for an unknown kind, and setCurrentIndex(-1) leaves the list with no
        // current item.
        if (!a.typeName.isNull())
            dialog.MBZLBH_CB->setCurrentIndex(dialog.MBZLBH_CB->findText(a.typeName));
        if (!a.name.isNull())
            dialog.MBMC_Edit->setText(a.name);
        // Always set, so the check shows a.noDelete when OK is pressed, whatever the dialog
        // loaded.
        dialog.CanDelete_Check->setChecked(a.noDelete);
        runUserAction([&] { dialog.OK_BTClick(); });
        // The return value is what the window acts on: false for a refused entry, true only when
        // OK_BTClick accepted the dialog.
        return dialog.result() == QDialog::Accepted;
    };
}

void TestTemplates::selectCode(TReportInfoFrm &window, const QString &code)
{
    DataSet *reports = DataM->BasicReportTable;
    QVERIFY(reports->locate(QStringLiteral("TemplateCode"), {code}));
    QCOMPARE(window.TVReport->currentIndex().row(), reports->recNo());
}

int TestTemplates::count(const QString &table, const QString &code)
{
    return dm->ConnData->select(QStringLiteral("select count(*) from %1 where TemplateCode = :c").arg(table),
                                {{QStringLiteral("c"), code}})
        .value(0).value(0).toInt();
}

QVariant TestTemplates::field(const QString &code, const QString &column)
{
    return dm->ConnData->select(QStringLiteral("select %1 from Basic_Report where TemplateCode = :c").arg(column),
                                {{QStringLiteral("c"), code}})
        .value(0).value(0);
}

void TestTemplates::newTemplate()
{
    TReportInfoFrm window;
    // The fourth value turns noDelete on, so the template is protected as it is created.
    answer(window, {QStringLiteral("N01"), QStringLiteral("进帐单"), QStringLiteral("新进账单"), true});
    window.TBAddClick();
    QCOMPARE(shownCaption, SCnAddReportFrmCaption1);
    QCOMPARE(designerRuns, 1);
    QCOMPARE(count(QStringLiteral("Basic_Report"), QStringLiteral("N01")), 1);
    // The kind 进帐单 is stored by its code, here 002.
    QCOMPARE(field(QStringLiteral("N01"), QStringLiteral("TemplateTypeCode")).toString(), QStringLiteral("002"));
    QCOMPARE(field(QStringLiteral("N01"), QStringLiteral("TemplateName")).toString(), QStringLiteral("新进账单"));
    QCOMPARE(field(QStringLiteral("N01"), QStringLiteral("Display")).toBool(), true);
    // Created as not deletable: its first design leaves a backup.
    QCOMPARE(count(QStringLiteral("Basic_Report_Bak"), QStringLiteral("N01")), 1);
    // The new template is an empty report of the engine's kind and prints at once.
    QString name;
    // Starts true so the check below proves the load set it to false rather than leaving it alone.
    bool isGrid = true;
    QVERIFY(DataM->LoadReportTemplate(QStringLiteral("N01"), name, isGrid));
    QCOMPARE(name, QStringLiteral("新进账单"));
    QVERIFY(!isGrid);
    QVERIFY(DataM->RMReport1->document().pages.value(0).objects.isEmpty());

    // Cancelled: nothing designed, nothing stored.
    answer(window, {QString(), QString(), QString(), false, false});
    // The runner now cancels, and designerRuns must stay at the 1 of the first add.
    window.TBAddClick();
    QCOMPARE(designerRuns, 1);
}

void TestTemplates::newGridTemplate()
{
    // The free-form engine's data is taken before the grid add, so the end can prove only the grid
    // engine was used.
    const QByteArray freeForm = DataM->RMReport1->saveToData();
    TReportInfoFrm window;
    // Built directly rather than through answer, which has no grid option. Kind index 0 is
    // whichever kind comes first in the list.
    window.runDialog = [](TAddReportFrm &dialog) {
        dialog.FormShow();
        dialog.MBBH_Edit->setText(QStringLiteral("G01"));
        dialog.MBZLBH_CB->setCurrentIndex(0);
        dialog.MBMC_Edit->setText(QStringLiteral("表格支票"));
        dialog.IsGrid_Check->setChecked(true);
        runUserAction([&] { dialog.OK_BTClick(); });
        return dialog.result() == QDialog::Accepted;
    };
    // This launcher opens a real designer, and it must be handed the grid engine because the
    // template was marked as a grid.
    SetDesignerLauncher([this](ReportEngine &engine, QWidget *owner) {
        ++designerRuns;
        QCOMPARE(&engine, DataM->RMGridReport1);
        TReportDesignerFrm designer(engine, owner);
        // A money box takes the grid's free cell.
        const int row = designer.addObject(ReportObject::Type::Money);
        typeInto(designer.ContentEdit, QStringLiteral("1234.5"));
        QCOMPARE(designer.document().pages[0].objects[row].text, QStringLiteral("1234.5"));
        QVERIFY(designer.document().pages[0].objects[row].cell.has_value());
        // The status text is the failure message, so an unexpected designer complaint shows in the
        // test output.
        QVERIFY2(designer.StatusLabel->text().isEmpty(), qPrintable(designer.StatusLabel->text()));
        runUserAction([&] { designer.SaveClick(); });
    });
    window.TBAddClick();
    QCOMPARE(designerRuns, 1);
    QCOMPARE(field(QStringLiteral("G01"), QStringLiteral("IsGrid")).toBool(), true);
    QString name;
    bool isGrid = false;
    QVERIFY(DataM->LoadReportTemplate(QStringLiteral("G01"), name, isGrid));
    QVERIFY(isGrid);
    QVERIFY(DataM->RMGridReport1->isMoneyView(QStringLiteral("Money1")));
    // The free-form engine was not touched.
    QCOMPARE(DataM->RMReport1->saveToData(), freeForm);
}

// Each row names the error the dialog must show. An empty message means the entry is valid and
// must be stored under its code.
void TestTemplates::dialogChecks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // A code of blanks only counts as missing, as does the name of one blank in "no name".
    QTest::newRow("no code") << QStringLiteral("  ") << QStringLiteral("支票") << QStringLiteral("甲") << SCnAddReportFrmMsgMBBH;
    // A null kind leaves the list as FormShow set it, and the dialog must report that no kind is
    // chosen.
    QTest::newRow("no kind") << QStringLiteral("N02") << QString() << QStringLiteral("甲") << SCnAddReportFrmMsgMBZL;
    QTest::newRow("no name") << QStringLiteral("N02") << QStringLiteral("支票") << QStringLiteral(" ") << SCnAddReportFrmMsgMBMC;
    QTest::newRow("code taken") << QStringLiteral("001") << QStringLiteral("支票") << QStringLiteral("甲") << SCnAddReportFrmMsgMBBHCZ;
    // " 002 " only collides with the stored 002 if the dialog trims it before the lookup.
    QTest::newRow("code taken, blanks") << QStringLiteral(" 002 ") << QStringLiteral("支票") << QStringLiteral("甲") << SCnAddReportFrmMsgMBBHCZ;
    // 汇票 is the name of a template already stored.
    QTest::newRow("name taken") << QStringLiteral("N02") << QStringLiteral("支票") << QStringLiteral("汇票") << SCnAddReportFrmMsgMBMCCZ;
    QTest::newRow("accepted") << QStringLiteral("N02") << QStringLiteral("支票") << QStringLiteral("甲") << QString();
}

void TestTemplates::dialogChecks()
{
    QFETCH(QString, code);
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QString, message);
    TReportInfoFrm window;
    answer(window, {code, type, name});
    window.TBAddClick();
    if (message.isEmpty()) {
        QVERIFY(env->messages->shown.isEmpty());
        QCOMPARE(count(QStringLiteral("Basic_Report"), code), 1);
    } else {
        QCOMPARE(env->messages->shown.size(), 1);
        QCOMPARE(env->messages->shown[0].first, message);
        QCOMPARE(env->messages->shown[0].second, int(MsgError));
        QCOMPARE(designerRuns, 0);
        // The trimmed code is counted because " 002 " has no row of its own. Codes 001 and 002
        // must still have one row and any other none, e.g. "code taken, blanks" counts 002 and
        // expects 1.
        QCOMPARE(count(QStringLiteral("Basic_Report"), code.trimmed()), (QStringList{QStringLiteral("001"), QStringLiteral("002")}.contains(code.trimmed()) ? 1 : 0));
    }
}

void TestTemplates::copyTemplate()
{
    TReportInfoFrm window;
    selectCode(window, QStringLiteral("001"));
    const QByteArray source = field(QStringLiteral("001"), QStringLiteral("TemplateData")).toByteArray();
    // Only the code is given; name and kind stay as the dialog proposed them from 001.
    answer(window, {QStringLiteral("C01"), QString(), QString()});
    window.TBCopyClick();
    // The proposed name is the source's name with 1 appended: 通用支票 becomes 通用支票1.
    QCOMPARE(shownName, QStringLiteral("通用支票1"));
    QCOMPARE(shownCode, QString());
    QCOMPARE(shownType, QStringLiteral("支票"));
    // The grid option cannot change on a copy, so the copy keeps the source's engine kind.
    QVERIFY(!shownGridEnabled);
    QCOMPARE(designerRuns, 1);
    QCOMPARE(field(QStringLiteral("C01"), QStringLiteral("TemplateName")).toString(), QStringLiteral("通用支票1"));
    QCOMPARE(field(QStringLiteral("C01"), QStringLiteral("MulCurrency")).toBool(), true);
    // The answer leaves noDelete false, so the copy is unprotected and gets no backup row,
    // although 001 is protected.
    QCOMPARE(field(QStringLiteral("C01"), QStringLiteral("NoDelete")).toBool(), false);
    QCOMPARE(count(QStringLiteral("Basic_Report_Bak"), QStringLiteral("C01")), 0);
    // The copy holds the same report; the source row is untouched.
    QString error;
    // The copy is compared after a parse and re-serialise, so JSON formatting does not matter; the
    // source row is compared byte for byte.
    const auto copied = ReportDocument::fromJson(field(QStringLiteral("C01"), QStringLiteral("TemplateData")).toByteArray(), &error);
    QVERIFY2(copied, qPrintable(error));
    QCOMPARE(copied->toJson(), ReportDocument::fromJson(source, &error)->toJson());
    QCOMPARE(field(QStringLiteral("001"), QStringLiteral("TemplateData")).toByteArray(), source);

    // A second copy under the proposed name is refused: that name is taken now.
    env->messages->shown.clear();
    // 001 is selected again so the dialog proposes 通用支票1 once more, a name C01 now holds.
    selectCode(window, QStringLiteral("001"));
    answer(window, {QStringLiteral("C02"), QString(), QString()});
    window.TBCopyClick();
    QCOMPARE(env->messages->shown.value(0).first, SCnAddReportFrmMsgMBMCCZ);
    QCOMPARE(designerRuns, 1);
}

void TestTemplates::protectedTemplateDialog()
{
    TReportInfoFrm window;
    selectCode(window, QStringLiteral("001"));
    // Changing a template while keeping its own code and name passes the checks.
    answer(window, {QString(), QString(), QString(), true});
    // An edit locks the code field, so only kind, name and protection can change; 001 keeps both,
    // and the checks must not see its own code and name as taken.
    window.TBEditClick();
    QCOMPARE(shownCaption, SCnAddReportFrmCaption2);
    QVERIFY(!shownCodeEnabled);
    QVERIFY(env->messages->shown.isEmpty());
    QCOMPARE(designerRuns, 1);
    // The designer ran on an existing template, not a new one.
    QVERIFY(!DataM->IsNewTemplate);
    // Already protected: no further backup row.
    QCOMPARE(count(QStringLiteral("Basic_Report_Bak"), QStringLiteral("001")), 1);
    QCOMPARE(count(QStringLiteral("Basic_Report"), QStringLiteral("001")), 1);
    // The edit records CurrentUser, set in init, as the editor.
    QCOMPARE(field(QStringLiteral("001"), QStringLiteral("EditMan")).toString(), QStringLiteral("tester"));
}

void TestTemplates::editSwitchesNoDeleteOn()
{
    TReportInfoFrm window;
    selectCode(window, QStringLiteral("003"));
    // Answering with noDelete on protects 003, and this first protecting edit writes its one
    // backup row.
    answer(window, {QString(), QString(), QString(), true});
    window.TBEditClick();
    QCOMPARE(count(QStringLiteral("Basic_Report_Bak"), QStringLiteral("003")), 1);
    QCOMPARE(field(QStringLiteral("003"), QStringLiteral("NoDelete")).toBool(), true);
    // Changed again later: no second backup.
    selectCode(window, QStringLiteral("003"));
    // The same answer is still installed, so the second edit also passes noDelete on.
    window.TBEditClick();
    QCOMPARE(count(QStringLiteral("Basic_Report_Bak"), QStringLiteral("003")), 1);
}

void TestTemplates::deleteTemplate_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("left");
    // 001 is protected: the delete is refused with a warning before any question is asked.
    QTest::newRow("protected") << QStringLiteral("001") << true << SCnMBCanNotDel << 1;
    QTest::newRow("answered no") << QStringLiteral("002") << false << QString() << 1;
    QTest::newRow("answered yes") << QStringLiteral("002") << true << QString() << 0;
}

void TestTemplates::deleteTemplate()
{
    QFETCH(QString, code);
    QFETCH(bool, yes);
    QFETCH(QString, message);
    QFETCH(int, left);
    TReportInfoFrm window;
    selectCode(window, code);
    // The one scripted answer is taken by the confirmation. With the list empty, askYesNo would
    // answer false.
    env->messages->answers = {yes};
    runUserAction([&] { window.TBDeleteClick(); });
    QCOMPARE(count(QStringLiteral("Basic_Report"), code), left);
    if (message.isEmpty()) {
        QCOMPARE(env->messages->asked, QStringList{SCnMBDelConfirm});
    } else {
        QVERIFY(env->messages->asked.isEmpty());
        QCOMPARE(env->messages->shown.value(0).first, message);
        QCOMPARE(env->messages->shown.value(0).second, int(MsgWarning));
    }
    // Whether a row went or not, the list view and the data set must agree on the number of rows.
    QCOMPARE(window.TVReport->model()->rowCount(), DataM->BasicReportTable->recordCount());
}

void TestTemplates::restoreTemplate()
{
    TReportInfoFrm window;
    selectCode(window, QStringLiteral("001"));
    // The backup is read first. Then the current data is overwritten with an empty object so the
    // restore has something to put back.
    const QByteArray backup = dm->ConnData->select(QStringLiteral("select TemplateData from Basic_Report_Bak where TemplateCode = '001'"))
                                  .value(0).value(0).toByteArray();
    dm->ConnData->execute(QStringLiteral("update Basic_Report set TemplateData = :d where TemplateCode = '001'"),
                          {{QStringLiteral("d"), QByteArray("{}")}});
    // The data set is refreshed to see the change made behind it, and 001 is located again before
    // restoring.
    DataM->BasicReportTable->refresh();
    selectCode(window, QStringLiteral("001"));
    runUserAction([&] { window.TBRestoreClick(); });
    QCOMPARE(env->messages->shown.value(0).first, SCnRestoreSucess);
    QCOMPARE(field(QStringLiteral("001"), QStringLiteral("TemplateData")).toByteArray(), backup);
    QCOMPARE(field(QStringLiteral("001"), QStringLiteral("TemplateName")).toString(), QStringLiteral("通用支票"));
}

void TestTemplates::restoreRefused()
{
    TReportInfoFrm window;
    // 002 is not protected, and restoring it is refused with an error.
    selectCode(window, QStringLiteral("002"));
    runUserAction([&] { window.TBRestoreClick(); });
    QCOMPARE(env->messages->shown.value(0), qMakePair(SCnMBDataNotBak, int(MsgError)));

    // Protected, but its backup is gone.
    env->messages->shown.clear();
    // The backup rows go from the database and the backup data set is closed, leaving nothing to
    // restore 001 from.
    dm->ConnData->execute(QStringLiteral("delete from Basic_Report_Bak"));
    DataM->BasicReportTableBak->close();
    selectCode(window, QStringLiteral("001"));
    const QByteArray before = field(QStringLiteral("001"), QStringLiteral("TemplateData")).toByteArray();
    runUserAction([&] { window.TBRestoreClick(); });
    QCOMPARE(env->messages->shown.value(0), qMakePair(SCnMBBakNotExist, int(MsgError)));
    QCOMPARE(field(QStringLiteral("001"), QStringLiteral("TemplateData")).toByteArray(), before);

    // An empty table: every button says so.
    env->messages->shown.clear();
    dm->ConnData->execute(QStringLiteral("delete from Basic_Report"));
    DataM->BasicReportTable->refresh();
    runUserAction([&] { window.TBRestoreClick(); });
    runUserAction([&] { window.TBEditClick(); });
    // Restore reports the empty table as an error and edit as a warning: same text, different
    // kind.
    QCOMPARE(env->messages->shown.value(0), qMakePair(SCnMBDataIsEmpty, int(MsgError)));
    QCOMPARE(env->messages->shown.value(1), qMakePair(SCnMBDataIsEmpty, int(MsgWarning)));
}

void TestTemplates::designerEditReachesPrint()
{
    TReportInfoFrm window;
    selectCode(window, QStringLiteral("002"));
    // An edit must leave BuildTime as it was.
    const QDateTime built = field(QStringLiteral("002"), QStringLiteral("BuildTime")).toDateTime();
    SetDesignerLauncher([this](ReportEngine &engine, QWidget *owner) {
        ++designerRuns;
        TReportDesignerFrm designer(engine, owner);
        designer.addObject(ReportObject::Type::Text);
        typeInto(designer.ContentEdit, QStringLiteral("设计文字"));
        typeInto(designer.LeftEdit, QStringLiteral("33.5"));
        typeInto(designer.TopEdit, QStringLiteral("44"));
        typeInto(designer.WidthEdit, QStringLiteral("50"));
        // 201 is checked below as the prepared page's width.
        designer.PaperWidth->setValue(201);
        QVERIFY(designer.isModified());
        runUserAction([&] { designer.SaveClick(); });
        // Saving clears the modified flag.
        QVERIFY(!designer.isModified());
    });
    answer(window, {QString(), QString(), QString()});
    window.TBEditClick();
    QCOMPARE(designerRuns, 1);
    QVERIFY(env->messages->shown.isEmpty());
    QCOMPARE(field(QStringLiteral("002"), QStringLiteral("BuildTime")).toDateTime(), built);

    QString name;
    bool isGrid = true;
    QVERIFY(DataM->LoadReportTemplate(QStringLiteral("002"), name, isGrid));
    QString error;
    // The saved template is loaded into RMReport1 and prepared as for printing. The text item must
    // sit at 33.5, 44 with width 50, so the panel values reach print through the stored data.
    const auto prepared = DataM->RMReport1->prepare(&error);
    QVERIFY2(prepared, qPrintable(error));
    QCOMPARE(prepared->pages.value(0).size.width(), 201.0);
    bool found = false;
    for (const PreparedItem &item : prepared->pages.value(0).items)
        if (item.text == u"设计文字") {
            found = true;
            QCOMPARE(item.rect.topLeft(), QPointF(33.5, 44));
            QCOMPARE(item.rect.width(), 50.0);
        }
    QVERIFY(found);
}

void TestTemplates::designerRefusesBadTemplate()
{
    TReportInfoFrm window;
    selectCode(window, QStringLiteral("002"));
    const QByteArray before = field(QStringLiteral("002"), QStringLiteral("TemplateData")).toByteArray();
    SetDesignerLauncher([this](ReportEngine &engine, QWidget *owner) {
        ++designerRuns;
        TReportDesignerFrm designer(engine, owner);
        const int row = designer.addObject(ReportObject::Type::Text);
        // The caption is taken before the edit, so the message can be checked to name this field.
        const QString caption = designer.fieldCaption(designer.document().pages[0].objects[row]);
        // An expression that does not parse is refused at once, naming the field as the panel does.
        typeInto(designer.ContentEdit, QStringLiteral("[IIF(1"));
        // Refused at once: one message while the designer is still open.
        QCOMPARE(env->messages->shown.size(), 1);
        QVERIFY2(env->messages->shown[0].first.contains(caption), qPrintable(env->messages->shown[0].first));
        QCOMPARE(designer.document().pages[0].objects[row].text, QString());
        QCOMPARE(designer.ContentEdit->text(), QString());
        // With the added object undone, the designer has no change left and nothing is saved.
        designer.undoStack()->undo(); // the object added goes again
        QVERIFY(!designer.isModified());
    });
    answer(window, {QString(), QString(), QString()});
    window.TBEditClick();
    QCOMPARE(designerRuns, 1);
    // Still only that message after the designer closes, and it was a warning.
    QCOMPARE(env->messages->shown.size(), 1);
    QCOMPARE(env->messages->shown[0].second, int(MsgWarning));
    QCOMPARE(field(QStringLiteral("002"), QStringLiteral("TemplateData")).toByteArray(), before);
}

void TestTemplates::designerCellChecks()
{
    QString name;
    bool isGrid = false;
    QVERIFY(DataM->LoadReportTemplate(QStringLiteral("001"), name, isGrid));
    DataM->DesignTemplateTypeCode = QStringLiteral("001");
    TReportDesignerFrm designer(*DataM->RMReport1, nullptr);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    // A lambda rather than a reference: each call reads the designer's current document as objects
    // are deleted.
    const auto &objects = [&]() -> const QList<ReportObject> & { return designer.document().pages[0].objects; };
    const int count = int(objects().size());
    QVERIFY(count > 5);
    // A name another object has, a width that is not a number: refused, the field shows the old value.
    designer.selectObjects({2});
    // The lowercased name of object 1 must still clash, so the name check ignores case.
    typeInto(designer.NameEdit, objects()[1].name.toLower());
    QCOMPARE(env->messages->shown.size(), 1);
    QCOMPARE(designer.NameEdit->text(), objects()[2].name);
    typeInto(designer.WidthEdit, QStringLiteral("abc"));
    QCOMPARE(env->messages->shown.size(), 2);
    // The field is put back to object 2's width as QString::number formats it.
    QCOMPARE(designer.WidthEdit->text(), QString::number(objects()[2].rect.width()));
    QVERIFY(!designer.isModified());
    // Deleting an object removes it from the page; the engine keeps its report until a save.
    designer.ActDelete->trigger();
    QCOMPARE(objects().size(), count - 1);
    // The engine still holds count objects: the deletion lives in the designer until a save.
    QCOMPARE(DataM->RMReport1->document().pages[0].objects.size(), count);
    // The money box a print needs cannot be deleted; its symbol and printing are set in the panel.
    const auto [page, money] = designer.document().findObject(QStringLiteral("MoneyMemo1"));
    // A negative index means no object has that name.
    QVERIFY(money >= 0);
    designer.selectObjects({money});
    designer.ActDelete->trigger();
    // A third message: deleting the money box was refused, and the count stays count - 1.
    QCOMPARE(env->messages->shown.size(), 3);
    QCOMPARE(objects().size(), count - 1);
    typeInto(designer.SymbolEdit, QStringLiteral("$"));
    QCOMPARE(objects()[money].currencySymbol, QStringLiteral("$"));
    // The click at x 8 lands on the check box's indicator rather than its label.
    QTest::mouseClick(designer.PrintableCheck, Qt::LeftButton, {}, QPoint(8, designer.PrintableCheck->height() / 2));
    QVERIFY(!objects()[money].printable);
}

void TestTemplates::listEditStoredWhenLeavingRow()
{
    TReportInfoFrm window;
    selectCode(window, QStringLiteral("002"));
    const QDateTime edited = field(QStringLiteral("002"), QStringLiteral("EditTime")).toDateTime();
    QAbstractItemModel *model = window.TVReport->model();
    const int row = DataM->BasicReportTable->recNo();
    const QStringList fields = TReportInfoFrm::columnFields();
    // Display is cleared and BankCode set through the model, as an edit in the list would.
    QVERIFY(model->setData(model->index(row, fields.indexOf(QStringLiteral("Display"))), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(model->setData(model->index(row, fields.indexOf(QStringLiteral("BankCode"))), QStringLiteral("003"), Qt::EditRole));
    // The bank column shows the bank's name for code 003, not the code.
    QCOMPARE(model->index(row, fields.indexOf(QStringLiteral("BankCode"))).data().toString(), QStringLiteral("中国银行"));
    // Pending until the row is left.
    QCOMPARE(field(QStringLiteral("002"), QStringLiteral("Display")).toBool(), true);
    // Moving to another row, row 1 when the current one is 0 and row 0 otherwise, stores the
    // pending edits.
    window.TVReport->setCurrentIndex(model->index(row == 0 ? 1 : 0, 0));
    QCOMPARE(field(QStringLiteral("002"), QStringLiteral("Display")).toBool(), false);
    QCOMPARE(field(QStringLiteral("002"), QStringLiteral("BankCode")).toString(), QStringLiteral("003"));
    // List edits leave EditTime as it was.
    QCOMPARE(field(QStringLiteral("002"), QStringLiteral("EditTime")).toDateTime(), edited);
    // Columns other than the three are not editable.
    QVERIFY(!(model->flags(model->index(row, fields.indexOf(QStringLiteral("NoDelete")))) & Qt::ItemIsUserCheckable));
    QVERIFY(!model->setData(model->index(row, fields.indexOf(QStringLiteral("NoDelete"))), Qt::Checked, Qt::CheckStateRole));

    // A change still pending when the window closes is stored too.
    selectCode(window, QStringLiteral("002"));
    QVERIFY(model->setData(model->index(DataM->BasicReportTable->recNo(), fields.indexOf(QStringLiteral("MulCurrency"))), Qt::Unchecked,
                           Qt::CheckStateRole));
    // Closing stores the pending MulCurrency change.
    window.close();
    QCOMPARE(field(QStringLiteral("002"), QStringLiteral("MulCurrency")).toBool(), false);
    // ProgramFolder does not copy Layout, so this file was written by this window on closing.
    QVERIFY(QFile::exists(folder->file(QStringLiteral("Layout/ReportInfoFrm.ini"))));
}

void TestTemplates::options_data()
{
    // Box 1 is CheckBox1 for MonthAdd0 and box 2 is CheckBox2 for DXYuan; on is the state after
    // one click.
    QTest::addColumn<int>("box");
    QTest::addColumn<bool>("on");
    QTest::newRow("MonthAdd0 on") << 1 << true;
    QTest::newRow("MonthAdd0 off") << 1 << false;
    QTest::newRow("DXYuan on") << 2 << true;
    QTest::newRow("DXYuan off") << 2 << false;
}

void TestTemplates::options()
{
    QFETCH(int, box);
    QFETCH(bool, on);
    const QString key = box == 1 ? QStringLiteral("MonthAdd0") : QStringLiteral("DXYuan");
    bool &global = box == 1 ? MonthAdd0 : DXYuan;
    // The global and the ini file first get the opposite value, so the click must flip both.
    global = !on;
    IniWriteBool(SetIniFile(), AppSection, key, !on);
    TReportInfoFrm window;
    QCheckBox *check = box == 1 ? window.CheckBox1 : window.CheckBox2;
    // The window takes its starting state from them.
    QCOMPARE(check->isChecked(), !on);
    check->click();
    QCOMPARE(global, on);
    QCOMPARE(IniReadBool(SetIniFile(), AppSection, key, !on), on);
    // With DXYuan on, 12 becomes 壹拾贰元整 and off 壹拾贰圆整. With MonthAdd0 on, March becomes 零叁 and off
    // 叁.
    if (box == 2)
        QCOMPARE(AmountToCapitals(QStringLiteral("12")), on ? QStringLiteral("壹拾贰元整") : QStringLiteral("壹拾贰圆整"));
    else
        QCOMPARE(MonthToCapitals(QDate(2020, 3, 1)), on ? QStringLiteral("零叁") : QStringLiteral("叁"));
    // The globals outlive the test, so they go back to false for the next rows and tests.
    global = false;
}

QTEST_MAIN(TestTemplates)
#include "tst_templates.moc"
