// Texts the clerk must read, whole and legible, in both languages: the filter dialog's buttons and
// the two date boxes of 在...之间, the names in the template list, and the navigator hints of the
// chooser and the template list (the grid texts, as the query grids have them).
#include "app/SelectPJZLUnit.h"
#include "bills/print/ReportInfoUnit.h"
#include "bills/query/AdvanceFilterDialogUnit.h"
#include "bills/query/FilterEditor.h"
#include "bills/query/QueryKind.h"
#include "data/DataMUnit.h"
#include "data/Settings.h"
#include "ui/GridTexts.h"
#include "ui/Skins.h"
#include "tests/support/TestSupport.h"
#include "LookChecks.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <cmath>

namespace {

// The hint a control shows when the mouse rests on it.
QString shownHint(QWidget *control)
{
    // The tooltip event is sent synchronously at a point inside the control before its toolTip()
    // is read, so any handler that sets the hint when asked runs first, and the returned text is
    // the hint as it would show.
    QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), control->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(control, &event);
    return control->toolTip();
}

// The order is first, prior, next, last; the expected lists are built in this order and compared
// with QCOMPARE to buttons and actions in their own order, so reordering breaks both comparisons.
const QList<GridText> NavigatorHints{GridText::FirstRecord, GridText::PriorRecord, GridText::NextRecord, GridText::LastRecord};

} // namespace

// Each test builds its own program folder and data module in the chosen language through start();
// init() and cleanup() bracket every test so language, skin and globals never leak into the next.
class TestLegibility : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void filterDialogButtonsAreLegible();
    void betweenDatesShowWhole_data();
    void betweenDatesShowWhole();
    void templateNamesShowWhole_data();
    void templateNamesShowWhole();
    void navigatorHintsAreTheGridTexts_data();
    void navigatorHintsAreTheGridTexts();

private:
    void start(int language);
    void useSkin(const QString &name);

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
};

void TestLegibility::init()
{
    // A fresh environment and program folder for each test, with the regional settings held so
    // date texts do not depend on the machine.
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    folder->holdRegionalSettings();
}

void TestLegibility::cleanup()
{
    // Up to three rounds of deferred deletions are delivered while the data module still exists,
    // so objects queued for deletion, including ones queued by other deletions, go before it does.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Back to the default skin, so a skin loaded by useSkin does not carry into the next test.
    Skins::loadDefault();
    // Language returns to 0 and the strings are translated again before the data module is
    // destroyed, because translating needs it.
    if (dm) {
        Language = 0;
        dm->TranslateStrings();
    }
    // The data module goes before the folder it was created from.
    dm.reset();
    folder.reset();
}

void TestLegibility::start(int language)
{
    // The language is written to set.ini before the data module is created from that folder.
    IniWriteInteger(folder->file(QStringLiteral("set.ini")), AppSection, QStringLiteral("Language"), language);
    dm = std::make_unique<TDataM>(folder->path());
    // The global DataM points at the owned module; the tests reach the connection and SelectReport
    // through it.
    DataM = dm.get();
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    CurrentUser = QStringLiteral("admin");
    CurrentTaxNo = QStringLiteral("440300123456789");
    UserStatus = 3;
}

void TestLegibility::useSkin(const QString &name)
{
    // An empty name, as in the rows without a skin, keeps the default skin.
    if (name.isEmpty())
        return;
    // AppPath points at the test folder before the skin file is looked up.
    AppPath = folder->path();
    QVERIFY(Skins::loadSkinFile(Skins::skinFile(name)));
}

// 打开.../保存... read as buttons that work: their captions stand out from their face.
void TestLegibility::filterDialogButtonsAreLegible()
{
    start(0);
    TAdvanceFilterDialogForm dialog;
    dialog.show();
    settle();
    // For each button the face colour is taken three pixels in from the left edge at half height,
    // clear of the caption, and its contrast with ButtonText must reach 4.5; for example black on
    // white gives 21.
    for (QPushButton *b : {dialog.btnLoad, dialog.btnSaveAs, dialog.btnOK, dialog.btnCancel}) {
        const QImage face = b->grab().toImage();
        const QColor button = face.pixelColor(3, face.height() / 2);
        const double c = contrast(b->palette().color(QPalette::ButtonText), button);
        QVERIFY2(c >= 4.5, qPrintable(QStringLiteral("%1: %2 on %3 is %4")
                                          .arg(b->text(), b->palette().color(QPalette::ButtonText).name(), button.name())
                                          .arg(c, 0, 'f', 2)));
    }
}

void TestLegibility::betweenDatesShowWhole_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("skin");
    // Both languages without a skin, then each with a named skin.
    QTest::newRow("简体") << 0 << QString();
    QTest::newRow("繁體") << 1 << QString();
    QTest::newRow("简体 海洋") << 0 << QStringLiteral("海洋");
    QTest::newRow("繁體 翡翠") << 1 << QStringLiteral("翡翠");
}

// The two dates of 在...之间 at the dialog's own size: each box is as wide as its date needs.
void TestLegibility::betweenDatesShowWhole()
{
    QFETCH(int, language);
    QFETCH(QString, skin);
    start(language);
    useSkin(skin);
    QueryKind kind = QueryKind::bankCheck();
    kind.describe(*DataM->ConnData);
    TAdvanceFilterDialogForm dialog;
    dialog.setQueryKind(kind);
    // One And group holding a single Between condition on MakeDate; that condition is what yields
    // the two date boxes counted below.
    dialog.cxDBFilterControl->setFilter(FilterNode::group(
        FilterGroupOp::And, {FilterNode::when(QStringLiteral("MakeDate"), FilterOp::Between, {QDate(2026, 12, 13), QDate(2026, 12, 31)})}));
    dialog.show();
    // After exposure, settle() lets queued layout work run, so the widths read below are the final
    // ones.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    settle();
    const QList<QDateEdit *> dates = dialog.findChildren<QDateEdit *>();
    QCOMPARE(dates.size(), 2);
    for (QDateEdit *date : dates) {
        QVERIFY2(date->isVisible(), "a date box is hidden");
        // A box narrower than its minimumSizeHint would cut its date.
        QVERIFY2(date->width() >= date->minimumSizeHint().width(),
                 qPrintable(QStringLiteral("%1: %2 < %3").arg(date->text()).arg(date->width()).arg(date->minimumSizeHint().width())));
    }
    // Both boxes in sight at once, without scrolling the list sideways.
    QTreeWidget *tree = dialog.cxDBFilterControl->tree();
    // The last box's right edge in viewport coordinates; with a maximum of 0 the horizontal
    // scrollbar has no range, so nothing sits off to the side.
    const int right = dates.last()->mapTo(tree->viewport(), QPoint(dates.last()->width(), 0)).x();
    QVERIFY2(right <= tree->viewport()->width(), qPrintable(QStringLiteral("%1 > %2").arg(right).arg(tree->viewport()->width())));
    QCOMPARE(tree->horizontalScrollBar()->maximum(), 0);
    // The field and the operator beside them still read whole.
    for (QComboBox *box : tree->findChildren<QComboBox *>())
        QVERIFY2(box->width() >= box->sizeHint().width(),
                 qPrintable(QStringLiteral("%1: %2 < %3").arg(box->currentText()).arg(box->width()).arg(box->sizeHint().width())));
}

void TestLegibility::templateNamesShowWhole_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("简体") << 0;
    QTest::newRow("繁體") << 1;
}

// A layout saved with narrow columns, then a template with a longer name: every name shows whole.
void TestLegibility::templateNamesShowWhole()
{
    QFETCH(int, language);
    start(language);
    {
        // A named connection leaves the default one alone; the inner block destroys db and q
        // before removeDatabase, which Qt requires for a connection no longer in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("legibility"));
        // Language 1 reads pjft.mdb, language 0 pj.mdb.
        db.setDatabaseName(folder->file(language == 1 ? QStringLiteral("pjft.mdb") : QStringLiteral("pj.mdb")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        // Template 001 is copied as 0099 with a longer name and shown (Display 1), so the list has
        // a name wider than the saved column.
        QVERIFY(q.exec(QStringLiteral("insert into Basic_Report (TemplateCode, TemplateTypeCode, TemplateName, TemplateExplain, "
                                      "BuildTime, EditTime, EditMan, TemplateData, IsGrid, NoDelete, Display, MulCurrency, BankCode) "
                                      "select '0099', TemplateTypeCode, '中国工商银行深圳分行转账支票（新版）', TemplateExplain, BuildTime, "
                                      "EditTime, EditMan, TemplateData, IsGrid, 0, 1, 0, BankCode from Basic_Report where TemplateCode = '001'")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("legibility"));
    QDir().mkpath(folder->file(QStringLiteral("Layout")));
    // A saved layout of three columns at widths 30, 40 and 60, narrower than the names need.
    IniWriteString(folder->file(QStringLiteral("Layout/ReportInfoFrm.ini")), QStringLiteral("Layout"), QStringLiteral("Columns"), QStringLiteral("3"));
    IniWriteString(folder->file(QStringLiteral("Layout/ReportInfoFrm.ini")), QStringLiteral("Layout"), QStringLiteral("Column0"), QStringLiteral("TemplateCode,30,1"));
    IniWriteString(folder->file(QStringLiteral("Layout/ReportInfoFrm.ini")), QStringLiteral("Layout"), QStringLiteral("Column1"), QStringLiteral("TemplateTypeCode,40,1"));
    IniWriteString(folder->file(QStringLiteral("Layout/ReportInfoFrm.ini")), QStringLiteral("Layout"), QStringLiteral("Column2"), QStringLiteral("TemplateName,60,1"));

    auto *list = new TReportInfoFrm;
    list->resize(1024, 600);
    list->show();
    QVERIFY(QTest::qWaitForWindowExposed(list));
    settle();
    QTableView *view = list->TVReport;
    const QFontMetrics metrics(view->font());
    // Cell padding is the focus-frame margin plus one on each side; a margin metric of 2 gives 2 *
    // (2 + 1) = 6 pixels.
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    QStringList cut;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        for (int column : {0, 1, 2}) {
            const QString text = view->model()->index(row, column).data().toString();
            // Every cut text is collected with its needed and actual widths, so one failure
            // reports all of them.
            if (metrics.horizontalAdvance(text) + margin > view->columnWidth(column))
                cut << QStringLiteral("%1 (%2 > %3)").arg(text).arg(metrics.horizontalAdvance(text) + margin).arg(view->columnWidth(column));
        }
    // Closed before the check, since a failing QVERIFY2 returns from the test at once.
    list->close();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
}

void TestLegibility::navigatorHintsAreTheGridTexts_data()
{
    // The same two language rows.
    templateNamesShowWhole_data();
}

// The navigators of the chooser and the template list hint as the query grids do, in the
// language in use, and follow a switch while the template list stays open.
void TestLegibility::navigatorHintsAreTheGridTexts()
{
    QFETCH(int, language);
    start(language);
    QStringList expected;
    // The hints the query grids use in the language being tested.
    for (GridText hint : NavigatorHints)
        expected << gridText(hint, language);

    TSelectPJZLFrm chooser;
    DataM->SelectReport->open();
    chooser.show();
    settle();
    QStringList chooserHints;
    // Tool buttons that have a hint and are not on a toolbar are taken as the chooser's navigator,
    // in child order.
    for (QToolButton *b : chooser.findChildren<QToolButton *>())
        if (!b->toolTip().isEmpty() && !qobject_cast<QToolBar *>(b->parentWidget()))
            chooserHints << shownHint(b);
    QCOMPARE(chooserHints, expected);
    chooser.reject();

    auto *list = new TReportInfoFrm;
    list->show();
    settle();
    QStringList listHints;
    // The navigator's actions in order, each read through the button that shows it.
    const QList<QAction *> moves = list->Navigator->actions();
    for (QAction *a : moves)
        listHints << shownHint(list->Navigator->widgetForAction(a));
    QCOMPARE(listHints, expected);
    // The language switches while the list stays open; because shownHint asks the button again,
    // the first and last hints must come back in the other language. The language is then set
    // back.
    Language = 1 - language;
    QCOMPARE(shownHint(list->Navigator->widgetForAction(moves.first())), gridText(GridText::FirstRecord, 1 - language));
    QCOMPARE(shownHint(list->Navigator->widgetForAction(moves.last())), gridText(GridText::LastRecord, 1 - language));
    Language = language;
    list->close();
}

QTEST_MAIN(TestLegibility)
#include "tst_legibility.moc"
