// The main window: rights by level, texts set in code, the toggles of toolbar and status
// bar, the window menu, the exit question, and the opening of bill windows through the
// chooser (one window per template and kind, in tables without an upper bound).
#include "app/BillClasses.h"
#include "app/MainUnit.h"
#include "app/SelectPJZLUnit.h"
#include "data/DataMUnit.h"
#include "data/MessageTable.h"
#include "libs/platform/RegionalFormat.h"
#include "ui/BillRegistry.h"
#include "ui/GridLayoutStore.h"
#include "ui/HelpWindow.h"
#include "tests/support/TestSupport.h"

#include <QActionGroup>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTableView>
#include <QToolBar>
#include <QtTest>

// Stands in for the desktop's handler of file addresses.
class UrlCatcher : public QObject
{
    Q_OBJECT
public slots:
    // QDesktopServices calls this slot by name with the URL, so it must stay a slot taking a QUrl.
    void open(const QUrl &url) { opened << url; }

public:
    // This records every URL handed to the handler, in order. Tests check both the contents and
    // the count.
    QList<QUrl> opened;
};

namespace {

// A bill window of the tests: counts how often it was made and remembers the globals.
struct Made
{
    // The count rises only inside the factory, so a window brought to the front instead of made
    // leaves it unchanged.
    int count = 0;
    // This is copied from SelectedTemplateCode at the moment the window is made. It shows what the
    // chooser had set by then.
    QString templateCode;
};

// Three rounds give the chain of posted deletions time to finish before a test checks the form
// tables or the window list.
void flushDeletes()
{
    // A window's frame goes one round after the window.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs fn on the chooser once it is shown modally, and closes it if fn left it open.
void whenChooserShows(std::function<void(TSelectPJZLFrm *)> fn)
{
    // A zero timer fires inside the modal loop that the menu trigger starts; the trigger call
    // returns only after the chooser closes.
    QTimer::singleShot(0, [fn] {
        TSelectPJZLFrm *chooser = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *c = qobject_cast<TSelectPJZLFrm *>(w); c && c->isVisible())
                chooser = c;
        // A failing QVERIFY here only returns from the lambda. The checks after the trigger then
        // fail instead.
        QVERIFY(chooser);
        fn(chooser);
        if (chooser->isVisible())
            chooser->TBCloseClick();
    });
}

int placeOf(TSelectPJZLFrm *chooser, const QString &templateName)
{
    // The search goes by template name in column 1 because sorting moves rows. It gives -1 when
    // the name is absent, which makes an invalid index.
    for (int place = 0; place < chooser->visibleRowCount(); ++place)
        if (chooser->TVPJZL->model()->index(place, 1).data().toString() == templateName)
            return place;
    return -1;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rights_data();
    void rights();
    void everyBillTypeNamesARegisteredClass();
    void formCreateFillsAccountsSkinsAndDateFormat();
    void codeTextsSurviveRetranslation();
    void dispatchKeepsOneWindowPerTemplate();
    void windowThatClosesItselfFreesItsEntry();
    void unknownClassIsReported();
    void chooserOpensTheChosenTemplate_data();
    void chooserOpensTheChosenTemplate();
    void chooserWithNoRowsDoesNothing();
    void chooserKeepsItsLayoutAndNumbersRows();
    void togglesStayInStep();
    void windowMenuFollowsChildren();
    void exitAsksFirst();
    void singleInstanceChildComesToFront();
    void helpOpensTheManualOfTheLanguage();
    void helpWithoutADesktopHandler_data();
    void helpWithoutADesktopHandler();

private:
    TMainFrm *open(int level = 3);
    void registerTestClass(const QString &name, Made &made);
    void addTemplates();
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
    // The fixture owns the frame so cleanup() can destroy it before the data module.
    std::unique_ptr<TMainFrm> frame;
};

void TestMainWindow::init()
{
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    folder->holdRegionalSettings();
    // The data module works in the test folder and is published through the global DataM that
    // application code reads.
    dm = std::make_unique<TDataM>(folder->path());
    DataM = dm.get();
    // Start-up must reach Ready; any other result stops the test here.
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    dm->CompanyTable->open();
    CurrentUser = QStringLiteral("admin");
    CurrentCompanyName = QStringLiteral("示例贸易有限公司");
    CurrentTaxNo = QStringLiteral("440300123456789");
    SelectedTemplateCode.clear();
    // This marker value survives any choice that never sets the bank code, as the query case
    // expects.
    SelectedBankCode = QStringLiteral("untouched");
    SelectedMulCurrency = false;
    UnregisterAllBillClasses();
    // Clearing and then registering gives each test only the shipped classes, dropping test
    // classes registered earlier.
    RegisterBillClasses();
}

void TestMainWindow::cleanup()
{
    // The frame goes first so its windows are gone before the data module. The folder goes last
    // because the data module was built on its path.
    frame.reset();
    flushDeletes();
    dm.reset();
    folder.reset();
}

TMainFrm *TestMainWindow::open(int level)
{
    // The level must be set before the frame is built and shown, where the tests see the rights
    // applied.
    UserStatus = level;
    frame = std::make_unique<TMainFrm>();
    frame->show();
    return frame.get();
}

void TestMainWindow::registerTestClass(const QString &name, Made &made)
{
    // The factory captures made by reference, so made must outlive every window the factory makes
    // in the test.
    RegisterBillClass(name, [&made](QWidget *parent) {
        ++made.count;
        made.templateCode = SelectedTemplateCode;
        auto *w = new QLabel(QStringLiteral("test window"), parent);
        // Delete-on-close is what lets closing a bill window free its entry in the frame's tables.
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
}

void TestMainWindow::addTemplates()
{
    // Clearing first leaves exactly these four template rows.
    dm->ConnData->execute(QStringLiteral("delete from Basic_Report"));
    // Windows are keyed by TemplateID, which differs from the code (id 300 has code 301). Ids such
    // as 300 check that no fixed upper bound applies.
    dm->ConnData->execute(QStringLiteral(
        "insert into Basic_Report (TemplateID, TemplateCode, TemplateTypeCode, TemplateName, BankCode, MulCurrency) values "
        "(4, '101', '001', '工行支票', '001', 0), (7, '201', '002', '进账单甲', '', 1), (300, '301', '003', '汇票三百', '003', 1),"
        "(9, '901', '099', '无查询类', '', 0)"));
    // Bill type 099 has an entry window but an empty query window, so its template should be
    // offered only for entry.
    dm->ConnData->execute(QStringLiteral("insert into Basic_PJ_Type (BillTypeCode, BillTypeName, InputFrm, QueryFrm) values ('099', '只填开', 'TBankCheckInputFrm', '')"));
}

// --- Rights ----------------------------------------------------------------------------------

void TestMainWindow::rights_data()
{
    // Enabled entries in the order M1N1 M1N2 M5N1 M5N2 M5N3 M5N4 T1B1 T1B5.
    QTest::addColumn<int>("level");
    // Each character of enabled matches the ruled action at that position. For example, level 1's
    // "01010001" enables M1N2, M5N2 and T1B5 only.
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QString>("panel");
    QTest::newRow("0 edit and browse") << 0 << "11110011" << SCnUserPopedom1;
    QTest::newRow("1 browse") << 1 << "01010001" << SCnUserPopedom2;
    QTest::newRow("2 no rights") << 2 << "00000000" << SCnUserPopedom3;
    QTest::newRow("3 administrator") << 3 << "11111111" << SCnUserPopedom4;
    // Levels outside 0 to 3 get the same result and panel text as level 2.
    QTest::newRow("7 unknown: no rights") << 7 << "00000000" << SCnUserPopedom3;
    QTest::newRow("-1 unknown: no rights") << -1 << "00000000" << SCnUserPopedom3;
}

void TestMainWindow::rights()
{
    QFETCH(int, level);
    QFETCH(QString, enabled);
    QFETCH(QString, panel);
    TMainFrm *w = open(level);
    // This order must match the positions in the enabled strings.
    const QList<QAction *> ruled{w->M1N1, w->M1N2, w->M5N1, w->M5N2, w->M5N3, w->M5N4, w->T1B1, w->T1B5};
    for (int i = 0; i < ruled.size(); ++i)
        QVERIFY2(ruled[i]->isEnabled() == (enabled[i] == u'1'), qPrintable(ruled[i]->objectName()));
    // These entries stay enabled at every level, including the unknown ones.
    for (QAction *always : {w->M1N3, w->M1N4, w->M1N5, w->M2N1, w->M2N2, w->T2B1, w->T2B2, w->T5B1, w->T5B4, w->M7N1, w->M7N3,
                            w->TBCHSLang, w->TBCHTLang})
        QVERIFY2(always->isEnabled(), qPrintable(always->objectName()));
    QCOMPARE(w->StatusPanel[0]->text(), SCnUserName + QStringLiteral("admin"));
    QCOMPARE(w->StatusPanel[1]->text(), panel);
    QCOMPARE(w->StatusPanel[2]->text(), SCnCompanyName + QStringLiteral("示例贸易有限公司"));
    // Applying the rights again (a language switch) gives the same result.
    w->FormShow();
    for (int i = 0; i < ruled.size(); ++i)
        QCOMPARE(ruled[i]->isEnabled(), enabled[i] == u'1');
}

void TestMainWindow::formCreateFillsAccountsSkinsAndDateFormat()
{
    // A different format is set first, to see that building the frame replaces it.
    SetShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    QDir(folder->file(QStringLiteral("skin"))).removeRecursively(); // the shipped skins
    QDir().mkpath(folder->file(QStringLiteral("skin")));
    // There are two skin files with differently cased names and one file of another kind.
    for (const char *name : {"Blue.skn", "green.skn", "notes.txt"}) {
        QFile f(folder->file(QStringLiteral("skin/") + QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    SkinName = QStringLiteral("green");
    // Building the frame must drop this stale account, so the list is refilled rather than added
    // to.
    BankAccountList.add(QStringLiteral("stale"), QStringLiteral("1"));
    TMainFrm *w = open();

    QCOMPARE(BankAccountList.lines(), QStringList{QStringLiteral("中国工商银行深圳福田支行=4000021109200123456")});
    // The frame sets its own short date format whatever was set before.
    QCOMPARE(GetShortDateFormat(), QStringLiteral("yyyy-M-d"));
    const QList<QAction *> styles = w->M6N1->actions();
    // The list holds the default entry plus one per .skn file; notes.txt gives no entry.
    QCOMPARE(styles.size(), 3);
    // Names appear lower-cased after the default, blue before green, with object names counting on
    // from M6N1L1.
    QCOMPARE(styles[1]->text(), QStringLiteral("blue"));
    QCOMPARE(styles[1]->objectName(), QStringLiteral("M6N1L2"));
    QCOMPARE(styles[2]->text(), QStringLiteral("green"));
    // The checked style follows SkinName, so the default entry is unchecked.
    QVERIFY(styles[2]->isChecked());
    QVERIFY(!w->M6N1L1->isChecked());
    QVERIFY(w->TBCHSLang->isChecked());
    QVERIFY(!w->TBCHTLang->isChecked());
    // SkinName is global, and clearing it keeps later tests on the default.
    SkinName.clear();
}

void TestMainWindow::codeTextsSurviveRetranslation()
{
    addTemplates();
    TMainFrm *w = open();
    QCOMPARE(w->windowTitle(), AppTitleName + QStringLiteral("(示例贸易有限公司)"));
    // Template id 4 with "I" opens the entry window, filed under 4 in InputForms.
    w->OpenBillForm(QStringLiteral("TBankCheckInputFrm"), QStringLiteral("工行支票"), 4, QStringLiteral("I"));
    QMdiSubWindow *bill = w->InputForms.value(4);
    QVERIFY(bill);
    // The title is the template name followed by the entry suffix.
    QCOMPARE(bill->windowTitle(), QStringLiteral("工行支票[填开]"));

    // A translation of the windows puts the designed captions back, and the messages change.
    const QString title = AppTitleName;
    // Setting the designed names and a new application title imitates what retranslating the
    // designed forms does.
    w->setWindowTitle(QStringLiteral("TMainFrm"));
    bill->widget()->setWindowTitle(QStringLiteral("TBankCheckInputFrm"));
    AppTitleName = QStringLiteral("Tallyfern 繁");
    QEvent change(QEvent::LanguageChange);
    // On LanguageChange the frame rebuilds its code-set titles from the globals as they are at
    // that moment.
    QCoreApplication::sendEvent(w, &change);
    // The bill window is maximised: the frame's title names it too, as an MDI frame does.
    QCOMPARE(w->windowTitle(), QStringLiteral("Tallyfern 繁(示例贸易有限公司) - [工行支票[填开]]"));
    QCOMPARE(bill->windowTitle(), QStringLiteral("工行支票[填开]"));
    QCOMPARE(bill->widget()->windowTitle(), QStringLiteral("工行支票[填开]"));
    // The global is restored for later tests.
    AppTitleName = title;
}

// --- Dispatch --------------------------------------------------------------------------------

void TestMainWindow::dispatchKeepsOneWindowPerTemplate()
{
    Made made;
    registerTestClass(QStringLiteral("TTestFrm"), made);
    TMainFrm *w = open();
    // Ids 5 and 8 are two templates, so two windows are made.
    w->OpenBillForm(QStringLiteral("TTestFrm"), QStringLiteral("甲"), 5, QStringLiteral("I"));
    w->OpenBillForm(QStringLiteral("TTestFrm"), QStringLiteral("乙"), 8, QStringLiteral("I"));
    QCOMPARE(made.count, 2);
    QMdiSubWindow *first = w->InputForms.value(5);
    QVERIFY(first);
    // Each window carries its template id in the Tag property.
    QCOMPARE(first->widget()->property("Tag").toInt(), 5);

    // A second choice of the same template brings the open window to the front, unchanged.
    w->OpenBillForm(QStringLiteral("TTestFrm"), QStringLiteral("改名"), 5, QStringLiteral("I"));
    QCOMPARE(made.count, 2);
    QCOMPARE(w->mdiArea()->activeSubWindow(), first);
    // The newer name is ignored, and the title keeps the one given when the window was made.
    QCOMPARE(first->windowTitle(), QStringLiteral("甲[填开]"));

    // Entry and query of one template are two windows in two tables.
    w->OpenBillForm(QStringLiteral("TTestFrm"), QStringLiteral("甲"), 5, QStringLiteral("Q"));
    QCOMPARE(made.count, 3);
    // The query window of the same id sits in QueryForms with its own suffix.
    QCOMPARE(w->QueryForms.value(5)->windowTitle(), QStringLiteral("甲[查询]"));

    // No upper bound on the template number; below 0 nothing opens.
    w->OpenBillForm(QStringLiteral("TTestFrm"), QStringLiteral("大号"), 300, QStringLiteral("I"));
    QVERIFY(w->InputForms.value(300));
    w->OpenBillForm(QStringLiteral("TTestFrm"), QStringLiteral("负号"), -1, QStringLiteral("I"));
    // The count is 4 because id 300 made a window and -1 made none.
    QCOMPARE(made.count, 4);
    // The open windows are entry 5, entry 8, query 5 and entry 300.
    QCOMPARE(w->mdiArea()->subWindowList().size(), 4);

    // Closing frees the entry; the next choice makes a new window.
    first->close();
    flushDeletes();
    // Only entry 5 is freed; entries 8 and 300 stay.
    QVERIFY(!w->InputForms.contains(5));
    QCOMPARE(w->InputForms.size(), 2);
    w->OpenBillForm(QStringLiteral("TTestFrm"), QStringLiteral("甲"), 5, QStringLiteral("I"));
    QCOMPARE(made.count, 5);
    QVERIFY(w->InputForms.value(5));
    // The -1 request opened nothing and showed no message either.
    QVERIFY(env->messages->shown.isEmpty());
}

void TestMainWindow::windowThatClosesItselfFreesItsEntry()
{
    Made made;
    registerTestClass(QStringLiteral("TTestFrm"), made);
    TMainFrm *w = open();
    w->OpenBillForm(QStringLiteral("TTestFrm"), QStringLiteral("甲"), 5, QStringLiteral("Q"));
    QPointer<QMdiSubWindow> frameOfBill = w->QueryForms.value(5);
    // Closing the inner widget rather than its frame must still drop the frame and its table
    // entry.
    frameOfBill->widget()->close(); // the window's own 退出
    flushDeletes();
    // The QPointer turns null once the frame has been deleted.
    QVERIFY(!frameOfBill);
    QVERIFY(w->QueryForms.isEmpty());
    QVERIFY(w->mdiArea()->subWindowList().isEmpty());
}

void TestMainWindow::unknownClassIsReported()
{
    addTemplates();
    // Bill type 001, used by template 工行支票, now names a class that is not registered.
    dm->ConnData->execute(QStringLiteral("update Basic_PJ_Type set InputFrm = 'TNoSuchFrm' where BillTypeCode = '001'"));
    TMainFrm *w = open();
    whenChooserShows([](TSelectPJZLFrm *chooser) {
        chooser->TVPJZL->setCurrentIndex(chooser->TVPJZL->model()->index(placeOf(chooser, QStringLiteral("工行支票")), 0));
        chooser->TBSelectClick();
    });
    // The trigger returns only after the chooser has closed.
    w->M2N1->trigger();
    QCOMPARE(env->messages->shown.size(), 1);
    // Exactly one error message appears, and it names the missing class.
    QVERIFY(env->messages->shown[0].first.contains(QStringLiteral("TNoSuchFrm")));
    QCOMPARE(env->messages->shown[0].second, int(MsgError));
    QVERIFY(w->mdiArea()->subWindowList().isEmpty());
    // The chooser is closed even though opening the chosen window failed.
    QVERIFY(w->findChildren<TSelectPJZLFrm *>().isEmpty()); // the chooser is gone all the same
}

void TestMainWindow::chooserOpensTheChosenTemplate_data()
{
    QTest::addColumn<bool>("entry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("bankCode");
    QTest::addColumn<QString>("className");
    QTest::newRow("entry") << true << SCnBillMake << "003" << "TBankHPInputFrm";
    QTest::newRow("query") << false << SCnBillQuery << "untouched" << "TBankHPQueryFrm";
}

void TestMainWindow::chooserOpensTheChosenTemplate()
{
    QFETCH(bool, entry);
    QFETCH(QString, caption);
    QFETCH(QString, bankCode);
    QFETCH(QString, className);
    addTemplates();
    Made made;
    // The later check that made.count is 1 shows this test factory is the one used for the chosen
    // row.
    registerTestClass(className, made);
    TMainFrm *w = open();
    QStringList shown;
    whenChooserShows([&](TSelectPJZLFrm *chooser) {
        QCOMPARE(chooser->windowTitle(), caption);
        // The offered template names are collected before any choice is made.
        for (int place = 0; place < chooser->visibleRowCount(); ++place)
            shown << chooser->TVPJZL->model()->index(place, 1).data().toString();
        // A double click on a row chooses it like "选择".
        const QModelIndex row = chooser->TVPJZL->model()->index(placeOf(chooser, QStringLiteral("汇票三百")), 1);
        chooser->TVPJZLDblClick(row);
    });
    (entry ? w->M2N1 : w->M2N2)->trigger();

    // Only templates whose bill type names a window of this kind are offered.
    QCOMPARE(shown.contains(QStringLiteral("无查询类")), entry);
    QVERIFY(shown.contains(QStringLiteral("工行支票")));
    // The globals come from the chosen row: code 301, bank code 003 on entry only, and MulCurrency
    // 1.
    QCOMPARE(SelectedTemplateCode, QStringLiteral("301"));
    QCOMPARE(SelectedBankCode, bankCode);
    QVERIFY(SelectedMulCurrency);
    // The window is keyed by template id 300, not by code 301.
    QMdiSubWindow *bill = (entry ? w->InputForms : w->QueryForms).value(300);
    QVERIFY(bill);
    QCOMPARE(made.count, 1);
    // The global was already set when the factory ran.
    QCOMPARE(made.templateCode, QStringLiteral("301"));
    QCOMPARE(bill->windowTitle(), QStringLiteral("汇票三百") + (entry ? QStringLiteral("[填开]") : QStringLiteral("[查询]")));
    QVERIFY(env->messages->shown.isEmpty());

    // Cancel opens nothing and leaves the globals as they are.
    whenChooserShows([](TSelectPJZLFrm *chooser) {
        chooser->TVPJZL->setCurrentIndex(chooser->TVPJZL->model()->index(placeOf(chooser, QStringLiteral("工行支票")), 0));
        // Closing with a row current must not count as a choice.
        chooser->TBCloseClick();
    });
    (entry ? w->M2N1 : w->M2N2)->trigger();
    QCOMPARE(SelectedTemplateCode, QStringLiteral("301"));
    // Only the window from the first choice is still open.
    QCOMPARE(w->mdiArea()->subWindowList().size(), 1);
}

void TestMainWindow::chooserWithNoRowsDoesNothing()
{
    dm->ConnData->execute(QStringLiteral("delete from Basic_Report"));
    TMainFrm *w = open();
    bool stayedOpen = false;
    whenChooserShows([&](TSelectPJZLFrm *chooser) {
        QCOMPARE(chooser->visibleRowCount(), 0);
        chooser->TBSelectClick();
        QTest::keyClick(chooser->TVPJZL, Qt::Key_Return);
        // Neither the select button nor Return chooses anything in an empty list, so the chooser
        // stays open until the helper closes it.
        stayedOpen = chooser->isVisible();
    });
    w->M2N1->trigger();
    QVERIFY(stayedOpen);
    QVERIFY(w->mdiArea()->subWindowList().isEmpty());
    QVERIFY(env->messages->shown.isEmpty());
    // The template code stays as empty as init() left it.
    QCOMPARE(SelectedTemplateCode, QString());
}

void TestMainWindow::chooserKeepsItsLayoutAndNumbersRows()
{
    addTemplates();
    TMainFrm *w = open();
    const QString file = GridLayoutStore::layoutFile(QStringLiteral("SelectPJZLFrm"));
    // With no stored layout, the first showing starts from the defaults.
    QFile::remove(file);
    whenChooserShows([](TSelectPJZLFrm *chooser) {
        // The row-number column starts at a fixed width of 35.
        QCOMPARE(chooser->TVPJZL->verticalHeader()->width(), 35);
        // Sorted by code, highest first: the numbers still run 1, 2, 3 down the list.
        chooser->TVPJZL->sortByColumn(0, Qt::DescendingOrder);
        QCOMPARE(chooser->TVPJZL->model()->index(0, 0).data().toString(), QStringLiteral("901"));
        // The current row stays the one the user was on, wherever sorting put it.
        const QModelIndex current = chooser->TVPJZL->currentIndex();
        // dataSetRowAt maps a shown row back to a data set row. The current shown row must match
        // the data set's current record after sorting.
        QCOMPARE(DataM->SelectReport->recNo(), chooser->dataSetRowAt(current.row()));
        // The width is saved when the chooser closes, as the file check after the trigger shows.
        chooser->TVPJZL->horizontalHeader()->resizeSection(1, 201);
    });
    w->M2N1->trigger();
    QVERIFY(QFile::exists(file));
    whenChooserShows([](TSelectPJZLFrm *chooser) {
        QCOMPARE(chooser->TVPJZL->horizontalHeader()->sectionSize(1), 201);
        // The sort was stored too, so the second showing starts with 901 at the top.
        QCOMPARE(chooser->TVPJZL->model()->index(0, 0).data().toString(), QStringLiteral("901"));
        // Moving in the list moves the data set: the chosen row is the data set's row.
        chooser->TVPJZL->setCurrentIndex(chooser->TVPJZL->model()->index(2, 0));
        // Setting the current row moves SelectReport to the matching data set row.
        QCOMPARE(DataM->SelectReport->recNo(), chooser->dataSetRowAt(2));
    });
    w->M2N1->trigger();
}

// --- Frame -----------------------------------------------------------------------------------

void TestMainWindow::togglesStayInStep()
{
    TMainFrm *w = open();
    // Toolbar and status bar report visible only once the frame itself is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(w->TBToolbar->isChecked() && w->M6N2->isChecked() && w->Toolbar1->isVisible());
    QVERIFY(w->TBStatus->isChecked() && w->M6N3->isChecked() && w->statusBar()->isVisible());

    // TBToolbar and M6N2 are two entries for one state; triggering either moves both.
    w->TBToolbar->trigger(); // from the pop-up
    QVERIFY(!w->Toolbar1->isVisible());
    QVERIFY(!w->TBToolbar->isChecked() && !w->M6N2->isChecked());
    w->M6N2->trigger(); // from the window menu
    QVERIFY(w->Toolbar1->isVisible());
    QVERIFY(w->TBToolbar->isChecked() && w->M6N2->isChecked());
    w->Toolbar1->hide(); // hidden other than through the two entries
    // Hiding the toolbar directly also unchecks both entries, so the check marks follow
    // visibility, not just clicks.
    QVERIFY(!w->TBToolbar->isChecked() && !w->M6N2->isChecked());
    w->TBToolbar->trigger();
    QVERIFY(w->Toolbar1->isVisible() && w->M6N2->isChecked());

    w->M6N3->trigger();
    QVERIFY(!w->statusBar()->isVisible());
    QVERIFY(!w->TBStatus->isChecked() && !w->M6N3->isChecked());
    w->TBStatus->trigger();
    QVERIFY(w->statusBar()->isVisible());
    QVERIFY(w->TBStatus->isChecked() && w->M6N3->isChecked());

    // The frame's own pop-up offers the same two entries.
    std::unique_ptr<QMenu> popup(w->createPopupMenu());
    // The pop-up holds exactly these two actions, in this order.
    QCOMPARE(popup->actions(), (QList<QAction *>{w->TBToolbar, w->TBStatus}));
}

void TestMainWindow::windowMenuFollowsChildren()
{
    Made made;
    registerTestClass(QStringLiteral("TTestFrm"), made);
    TMainFrm *w = open();
    // With no child windows, the arrange and close entries are disabled.
    for (QAction *a : {w->M6N4, w->M6N5, w->M6N6, w->M6N7, w->M6N8})
        QVERIFY(!a->isEnabled());
    QVERIFY(w->windowListEntries().isEmpty());

    w->OpenBillForm(QStringLiteral("TTestFrm"), QStringLiteral("甲"), 1, QStringLiteral("I"));
    w->OpenBillForm(QStringLiteral("TTestFrm"), QStringLiteral("乙"), 2, QStringLiteral("I"));
    // The menu state is refreshed here by a direct call after the windows open.
    w->updateWindowMenu();
    for (QAction *a : {w->M6N4, w->M6N5, w->M6N6, w->M6N7, w->M6N8})
        QVERIFY(a->isEnabled());
    const QList<QAction *> list = w->windowListEntries();
    QCOMPARE(list.size(), 2);
    QVERIFY(list[0]->text().endsWith(QStringLiteral("甲[填开]")));
    // The window opened last is active and checked in the list.
    QVERIFY(list[1]->isChecked()); // the active window
    list[0]->trigger();
    QCOMPARE(w->mdiArea()->activeSubWindow(), w->InputForms.value(1));

    w->M6N5->trigger(); // tile: one under the other, full width
    const QRect a = w->InputForms.value(1)->geometry(), b = w->InputForms.value(2)->geometry();
    QCOMPARE(a.width(), w->mdiArea()->viewport()->width());
    // Tiling stacks the two windows vertically, each as wide as the viewport.
    QVERIFY(a.bottom() < b.top());

    // Window 1 became active through its list entry, so it is the one closed, leaving only 2.
    w->M6N8->trigger(); // close the active one
    flushDeletes();
    QCOMPARE(w->InputForms.keys(), QList<int>{2});
}

void TestMainWindow::exitAsksFirst()
{
    TMainFrm *w = open(1);
    QVERIFY(!w->M5N4->isEnabled());
    // Answers are taken in order; false declines the exit question.
    env->messages->answers = {false};
    w->T5B4->trigger();
    // The question text is filled with the application title.
    QCOMPARE(env->messages->asked, QStringList{fillMessage(SCnAppExitConfirm, AppTitleName)});
    QVERIFY(w->isVisible());
    env->messages->answers = {true};
    w->T5B4->trigger(); // the toolbar's 退出系统 works at every level
    // Agreeing hides the frame, where declining had kept it shown.
    QVERIFY(!w->isVisible());
}

void TestMainWindow::singleInstanceChildComesToFront()
{
    Made made;
    registerTestClass(QStringLiteral("TReportInfoFrm"), made);
    TMainFrm *w = open();
    // M1N3 makes its window through the registered class, counted by the test factory.
    w->M1N3->trigger();
    w->OpenBillForm(QStringLiteral("TBankCheckInputFrm"), QStringLiteral("工行支票"), 4, QStringLiteral("I"));
    // After another window became active, the second trigger brings the existing one forward and
    // the count stays 1.
    w->M1N3->trigger();
    QCOMPARE(made.count, 1);
    // QLabel is the class of the test factory's widget, so the single-instance window is active
    // again.
    QCOMPARE(w->mdiArea()->activeSubWindow()->widget()->metaObject()->className(), "QLabel");
    // A menu entry whose window class is missing says so instead of failing silently.
    UnregisterBillClass(QStringLiteral("TCompanyInfoFrm"));
    w->M1N1->trigger();
    QCOMPARE(env->messages->shown.size(), 1);
    QVERIFY(env->messages->shown[0].first.contains(QStringLiteral("TCompanyInfoFrm")));
}

void TestMainWindow::helpOpensTheManualOfTheLanguage()
{
    // The desktop's handler for files, as the menu reaches it.
    UrlCatcher desktop;
    // File URLs now go to desktop.open instead of the system handler.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    TMainFrm *w = open();
    w->M7N1->trigger();
    // The manual opened is help.html in the program folder, with no error.
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(folder->file(QStringLiteral("help.html")))});
    QVERIFY(env->messages->shown.isEmpty());

    QFile::remove(folder->file(QStringLiteral("help.html")));
    w->M7N1->trigger();
    // With the file gone, no URL is passed on and exactly one error message is shown.
    QCOMPARE(desktop.opened.size(), 1);
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{SCnHelpFileNotExist, int(MsgError)}}));
    // Unsetting the handler lets later tests use the normal route again.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TestMainWindow::helpWithoutADesktopHandler_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("heading");
    QTest::newRow("Simplified") << 0 << "Tallyfern 使用说明" << "一、登录与修改密码";
    QTest::newRow("Traditional") << 1 << "Tallyfern 使用說明" << "一、登入與修改密碼";
}

// A machine without a handler for HTML files still shows the manual: in a window of our own,
// with its pictures, and a second 帮助主题 brings the same window to the front.
void TestMainWindow::helpWithoutADesktopHandler()
{
    QFETCH(int, language);
    QFETCH(QString, title);
    QFETCH(QString, heading);
    QList<QUrl> asked;
    // The opener records the URL and reports failure, which makes the frame show the manual in its
    // own window. The previous opener is kept so it can be restored.
    const DesktopOpener previous = SetDesktopOpener([&asked](const QUrl &url) {
        asked << url;
        return false;
    });
    TMainFrm *w = open();
    // Language is read when the entry is triggered and is reset to 0 straight after.
    Language = language;
    w->M7N1->trigger();
    Language = 0;
    SetDesktopOpener(previous);
    // HelpFileName picks the file for the language that was set during the trigger.
    QCOMPARE(asked, QList<QUrl>{QUrl::fromLocalFile(folder->file(HelpFileName(language)))});
    QVERIFY(env->messages->shown.isEmpty());
    QList<THelpFrm *> shown;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *help = qobject_cast<THelpFrm *>(top); help && help->isVisible())
            shown << help;
    QCOMPARE(shown.size(), 1);
    THelpFrm *help = shown.first();
    QCOMPARE(help->windowTitle(), title);
    QVERIFY(help->Browser->toPlainText().contains(heading));
    // Picture paths resolve relative to the manual. An invalid or empty result means its pictures
    // do not load.
    const QVariant picture = help->Browser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("help/main.png")));
    QVERIFY2(picture.isValid() && !picture.toByteArray().isEmpty(), "the manual's pictures do not load");
    // A link inside the manual stays in the window.
    help->Browser->setSource(QUrl(QStringLiteral("#backup")));
    QVERIFY(help->TBBack->isEnabled());
    // Asked again, the same window comes to the front.
    SetDesktopOpener([](const QUrl &) { return false; });
    Language = language;
    w->M7N1->trigger();
    Language = 0;
    SetDesktopOpener(previous);
    int windows = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        windows += qobject_cast<THelpFrm *>(top) && top->isVisible();
    QCOMPARE(windows, 1);
    QVERIFY(help->isVisible());
    // The window is closed and its deletion flushed so it does not reach the next test.
    help->close();
    flushDeletes();
}

QTEST_MAIN(TestMainWindow)
// A bill type whose window class is misspelt, here or in the shipped rows, could never open.
void TestMainWindow::everyBillTypeNamesARegisteredClass()
{
    const auto rows = dm->ConnData->select(QStringLiteral("select InputFrm, QueryFrm from Basic_PJ_Type"), {});
    // The shipped table has 7 bill types here, since addTemplates is not called in this test.
    QCOMPARE(rows.size(), 7);
    QStringList named;
    for (const auto &row : rows)
        named << row.value(0).toString() << row.value(1).toString();
    named.sort();
    QStringList registered = BillClassNames();
    registered.sort();
    // The sorted lists must match exactly, so both an extra registration and a table name with no
    // class fail.
    QCOMPARE(named, registered);
    for (const QString &name : std::as_const(registered))
        QVERIFY2(FindBillClass(name), qPrintable(name));
}

#include "tst_mainwindow.moc"
