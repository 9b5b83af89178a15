// Skins and the language switch: the skin menu built from the skin folder, the choice stored and
// applied at start-up, Tag-99 controls left alone; switching between Simplified and Traditional
// Chinese reconnects to the other database and re-translates messages, grid texts and windows.
#include "app/BillClasses.h"
#include "app/MainUnit.h"
#include "app/SelectPJZLUnit.h"
#include "bills/print/ReportInfoUnit.h"
#include "data/DataMUnit.h"
#include "data/MessageTable.h"
#include "data/Settings.h"
#include "ui/GridTexts.h"
#include "ui/BillRegistry.h"
#include "ui/Skins.h"
#include "tests/support/TestSupport.h"
#include "LookChecks.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>
#include <cmath>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QtTest>

namespace {

// A skin whose only rule paints push buttons red. The tests find it by "#ff0000" in the
// application style sheet and by the pixel colour qRgb(255, 0, 0). Its leading comment has to be
// dropped when the sheet is narrowed.
const QString RedButtons = QStringLiteral("/* test skin */\nQPushButton { background: #ff0000; border: none; }\n");

// Every text of the main window that the language file may change, by object and property.
QStringList windowTexts(TMainFrm *w)
{
    QStringList texts;
    // Each action gives "name=text|toolTip", so a change to either its text or its tip changes the
    // list. Lists taken from the same window come out in the same order and can be compared whole.
    for (QAction *a : w->findChildren<QAction *>())
        texts << a->objectName() + u'=' + a->text() + u'|' + a->toolTip();
    for (QMenu *m : w->findChildren<QMenu *>())
        texts << m->objectName() + u'=' + m->title();
    texts << w->Toolbar1->windowTitle();
    return texts;
}

QString databaseFile()
{
    // Only the file name of the data source is kept, so the tests compare "pj.mdb" with "pjft.mdb"
    // whatever temporary folder holds them.
    return QFileInfo(DbConnection::dataSource(DataM->ConnData->connectionString())).fileName();
}

// Headers whose text the section's width cuts: "name: width < needed".
QStringList cutHeaders(QTableView *view)
{
    QStringList cut;
    QHeaderView *header = view->horizontalHeader();
    // The loop goes by logical index, which is what headerData takes, whatever order the user
    // dragged the columns into.
    for (int logical = 0; logical < header->count(); ++logical) {
        // A hidden section has no width to cut, so it is never reported.
        if (header->isSectionHidden(logical))
            continue;
        // A section narrower than its size hint cannot show its whole caption. For example, a
        // section 60 wide with a hint of 72 gives "name: 60 < 72".
        if (header->sectionSize(logical) < header->sectionSizeHint(logical))
            cut << QStringLiteral("%1: %2 < %3")
                       .arg(view->model()->headerData(logical, Qt::Horizontal).toString())
                       .arg(header->sectionSize(logical))
                       .arg(header->sectionSizeHint(logical));
    }
    return cut;
}

// Each name must exist as "<name>.skn" under resources/skin of the source folder, because
// useShippedSkin copies it from there.
const QStringList ShippedSkins = {QStringLiteral("海洋"), QStringLiteral("石墨"), QStringLiteral("翡翠")};

} // namespace

// Every test slot runs between init and cleanup. The members hold one test's environment,
// temporary program folder, data module and main window, and cleanup releases them window first.
class TestSkins : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void narrowsEveryRuleToSkinnedControls_data();
    void narrowsEveryRuleToSkinnedControls();
    void skinMenuListsFilesChecksOneAndStoresTheChoice();
    void startUpAppliesTheStoredSkin_data();
    void startUpAppliesTheStoredSkin();
    void tag99ControlKeepsItsOwnLook();
    void savedLayoutNeverCutsHeaders_data();
    void savedLayoutNeverCutsHeaders();
    void selectedRowsAreLegible_data();
    void selectedRowsAreLegible();
    void fileDialogButtonsShowTheirPictures_data();
    void fileDialogButtonsShowTheirPictures();

    void switchToTraditionalAndBack();
    void switchAsksBeforeClosingOpenWindows();
    void missingDatabaseKeepsTheCurrentLanguage();

private:
    void writeSkin(const QString &fileName, const QString &text);
    // Loads a skin the program ships (an empty name: the built-in look).
    void useShippedSkin(const QString &name);
    void start(int language = 0);
    TMainFrm *openFrame();
    // The settings file inside the temporary program folder. start writes the language to it, and
    // the skin menu stores its choice there.
    QString setIni() const { return folder->file(QStringLiteral("set.ini")); }

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
    // Reset before dm in cleanup, because the window is built on the data module.
    std::unique_ptr<TMainFrm> frame;
};

void TestSkins::init()
{
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    folder->holdRegionalSettings();
    // The skin folder is emptied and made again, so the skin menu lists only the files the running
    // test writes.
    QDir(folder->file(QStringLiteral("skin"))).removeRecursively();
    QVERIFY(QDir().mkpath(folder->file(QStringLiteral("skin"))));
}

void TestSkins::cleanup()
{
    // The main window goes first, while the data module it was built on still exists.
    frame.reset();
    // Destroying objects can post further deferred deletes, so several passes empty that queue
    // before the next test.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The application-wide style sheet is cleared, so the next test starts in the built-in look.
    Skins::loadDefault();
    // Only when a test started a data module. The translated strings are globals and would
    // otherwise stay Traditional after a language switch.
    if (dm) {
        // Later tests start from the Simplified texts again.
        Language = 0;
        dm->TranslateStrings();
    }
    dm.reset();
    folder.reset();
    // SkinName is a global that start-up fills, and startUpAppliesTheStoredSkin compares it.
    SkinName.clear();
}

void TestSkins::writeSkin(const QString &fileName, const QString &text)
{
    QFile f(folder->file(QStringLiteral("skin/") + fileName));
    // A QVERIFY failure here returns only from this helper, but the test is still marked failed.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

void TestSkins::useShippedSkin(const QString &name)
{
    // The empty name stands for the built-in look in the data rows of selectedRowsAreLegible.
    if (name.isEmpty()) {
        Skins::loadDefault();
        return;
    }
    const QString shipped = qEnvironmentVariable("TALLYFERN_SOURCE_DIR") + QStringLiteral("/resources/skin/") + name + QStringLiteral(".skn");
    // QFile::copy does not overwrite an existing file, so a copy left by an earlier row is removed
    // first.
    QFile::remove(folder->file(QStringLiteral("skin/") + name + QStringLiteral(".skn")));
    QVERIFY2(QFile::copy(shipped, folder->file(QStringLiteral("skin/") + name + QStringLiteral(".skn"))), qPrintable(shipped));
    // AppPath is pointed at the test folder before Skins::skinFile is asked for the path.
    AppPath = folder->path();
    QVERIFY(Skins::loadSkinFile(Skins::skinFile(name)));
}

void TestSkins::start(int language)
{
    // The language is written before the data module is made, so the module starts in that
    // language.
    IniWriteInteger(setIni(), AppSection, QStringLiteral("Language"), language);
    dm = std::make_unique<TDataM>(folder->path());
    // Set before DataModuleCreate runs, so code that reaches the data through the global sees this
    // module.
    DataM = dm.get();
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    dm->CompanyTable->open();
    // Locating the sample company by tax number makes it the current row, so the name read below
    // is that company's.
    QVERIFY(dm->CompanyTable->locate(QStringLiteral("TaxNo"), {QStringLiteral("440300123456789")}));
    CurrentUser = QStringLiteral("admin");
    CurrentTaxNo = QStringLiteral("440300123456789");
    CurrentCompanyName = dm->CompanyTable->text(QStringLiteral("CompanyName"));
    UserStatus = 3;
}

TMainFrm *TestSkins::openFrame()
{
    frame = std::make_unique<TMainFrm>();
    frame->show();
    return frame.get();
}

// The attribute selector is added to the last compound selector of each comma-separated part. It
// goes after any property selector and before pseudo-states or sub-controls. Each rule comes out
// on its own line, with one space before its brace and the body left as written.
void TestSkins::narrowsEveryRuleToSkinnedControls_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("narrowed");
    const QString c = QStringLiteral("[tallyfernSkinned=\"true\"]");
    QTest::newRow("type") << "QPushButton { color: red; }" << "QPushButton" + c + " { color: red; }\n";
    QTest::newRow("pseudo-state and sub-control")
        << "QMenuBar::item:selected{background:#fff}" << "QMenuBar" + c + "::item:selected {background:#fff}\n";
    QTest::newRow("list, descendant, child")
        << "QDialog QLineEdit, QToolBar > QToolButton:hover { a: b }"
        << "QDialog QLineEdit" + c + ", QToolBar > QToolButton" + c + ":hover { a: b }\n";
    QTest::newRow("property selector with a colon")
        << "QLabel[note=\"a:b\"] { x: y }" << "QLabel[note=\"a:b\"]" + c + " { x: y }\n";
    QTest::newRow("comments dropped") << "/* look */ QLabel { x: y } /* end */" << "QLabel" + c + " { x: y }\n";
    // A rule with no closing brace is dropped whole, leaving nothing.
    QTest::newRow("unclosed rule dropped") << "QLabel { x: y" << "";
}

void TestSkins::narrowsEveryRuleToSkinnedControls()
{
    QFETCH(QString, sheet);
    QFETCH(QString, narrowed);
    QCOMPARE(Skins::narrowToSkinned(sheet), narrowed);
}

void TestSkins::skinMenuListsFilesChecksOneAndStoresTheChoice()
{
    writeSkin(QStringLiteral("Blue.skn"), RedButtons);
    writeSkin(QStringLiteral("green.skn"), RedButtons);
    // A file without the .skn suffix is not listed, so the menu holds the default entry plus two.
    writeSkin(QStringLiteral("notes.txt"), RedButtons);
    start();
    TMainFrm *w = openFrame();

    const QList<QAction *> entries = w->M6N1->actions();
    // The names come from the file names in lower case ("Blue.skn" gives "blue"), and the objects
    // are named M6N1L plus their position.
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[1]->text(), QStringLiteral("blue"));
    QCOMPARE(entries[1]->objectName(), QStringLiteral("M6N1L2"));
    QCOMPARE(entries[2]->text(), QStringLiteral("green"));
    QCOMPARE(entries[2]->objectName(), QStringLiteral("M6N1L3"));
    QVERIFY(w->M6N1L1->isChecked());

    // Clicking the default while it is in use writes nothing.
    QVERIFY(!QFile::exists(setIni()) || IniReadString(setIni(), AppSection, QStringLiteral("skin"), QStringLiteral("none")) == u"none");
    // A snapshot of the file's bytes. A file that cannot be opened reads as empty, so this also
    // covers a file that does not exist.
    const QByteArray before = [&] { QFile f(setIni()); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    w->M6N1L1->trigger();
    QCOMPARE([&] { QFile f(setIni()); f.open(QIODevice::ReadOnly); return f.readAll(); }(), before);

    // Choosing a file entry stores its name, checks only that entry and applies the red sheet.
    entries[1]->trigger();
    QCOMPARE(IniReadString(setIni(), AppSection, QStringLiteral("skin"), QString()), QStringLiteral("blue"));
    QVERIFY(entries[1]->isChecked());
    QVERIFY(!entries[0]->isChecked());
    QVERIFY(!entries[2]->isChecked());
    QVERIFY(Skins::isActive());
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("#ff0000")));

    // A skin file gone since start-up leaves the look, but the choice is stored and checked.
    QVERIFY(QFile::remove(folder->file(QStringLiteral("skin/green.skn"))));
    entries[2]->trigger();
    QCOMPARE(IniReadString(setIni(), AppSection, QStringLiteral("skin"), QString()), QStringLiteral("green"));
    QVERIFY(entries[2]->isChecked() && !entries[1]->isChecked());
    // The stored choice moves to green, but the look that is loaded is still blue's.
    QCOMPARE(Skins::currentFile(), Skins::skinFile(QStringLiteral("blue")));

    w->M6N1L1->trigger();
    // The "x" default shows that the key exists and holds an empty name, rather than being absent.
    QCOMPARE(IniReadString(setIni(), AppSection, QStringLiteral("skin"), QStringLiteral("x")), QString());
    QVERIFY(w->M6N1L1->isChecked());
    QVERIFY(!entries[1]->isChecked() && !entries[2]->isChecked());
    QVERIFY(!Skins::isActive());
    QVERIFY(qApp->styleSheet().isEmpty());
}

void TestSkins::startUpAppliesTheStoredSkin_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("fileText");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<bool>("entryChecked");
    QTest::newRow("good file") << "blue" << RedButtons << true << true;
    // File names are not case-sensitive, menu names are: the look loads, no entry matches.
    QTest::newRow("name in other case") << "Blue" << RedButtons << true << false;
    // Neither the look nor any entry follows a name with no file behind it.
    QTest::newRow("missing file") << "purple" << RedButtons << false << false;
    // The entry shows the choice, but a file that holds no rules keeps the built-in look.
    QTest::newRow("empty file") << "blue" << QString() << false << true;
    QTest::newRow("only comments") << "blue" << "/* nothing here */" << false << true;
}

void TestSkins::startUpAppliesTheStoredSkin()
{
    QFETCH(QString, stored);
    QFETCH(QString, fileText);
    QFETCH(bool, applied);
    QFETCH(bool, entryChecked);
    writeSkin(QStringLiteral("blue.skn"), fileText);
    // The choice is stored before start, which is when it is read.
    IniWriteString(setIni(), AppSection, QStringLiteral("skin"), stored);
    start();
    // SkinName keeps the stored name as written, even when no file matches it or nothing is
    // applied.
    QCOMPARE(SkinName, stored);
    QCOMPARE(Skins::isActive(), applied);
    QCOMPARE(qApp->styleSheet().isEmpty(), !applied);
    TMainFrm *w = openFrame();
    // Exactly one of the default entry and the blue entry (index 1) is checked. For "Blue" and
    // "purple", the default stays checked.
    QCOMPARE(w->M6N1L1->isChecked(), !entryChecked);
    QCOMPARE(w->M6N1->actions().at(1)->isChecked(), entryChecked);
}

void TestSkins::tag99ControlKeepsItsOwnLook()
{
    QWidget window;
    auto *skinned = new QPushButton(QStringLiteral("A"), &window);
    auto *own = new QPushButton(QStringLiteral("B"), &window);
    // Marked with the disable tag, so the skin's red must not reach this button.
    own->setProperty(Skins::TagProperty, Skins::DisableTag);
    skinned->setGeometry(0, 0, 60, 30);
    own->setGeometry(0, 40, 60, 30);
    window.resize(80, 80);
    window.show();
    writeSkin(QStringLiteral("red.skn"), RedButtons);
    AppPath = folder->path();
    // The skin loads after the first two buttons exist, so the test shows that existing controls
    // are restyled.
    QVERIFY(Skins::loadSkinFile(Skins::skinFile(QStringLiteral("red"))));
    // A control made after the skin is marked as it is polished.
    auto *later = new QPushButton(QStringLiteral("C"), &window);
    // Only 4 px high, so the pixel sampled at y = 2 lies inside it.
    later->setGeometry(0, 75, 60, 4);
    later->show();

    const QRgb red = qRgb(255, 0, 0);
    // The point (5, 15) lies inside the 60×30 button. With "border: none", that pixel shows the
    // background colour.
    QCOMPARE(skinned->grab().toImage().pixel(5, 15), red);
    QVERIFY(own->grab().toImage().pixel(5, 15) != red);
    QCOMPARE(later->grab().toImage().pixel(5, 2), red);

    // Back to the built-in look, the red must leave the skinned button.
    Skins::loadDefault();
    QVERIFY(skinned->grab().toImage().pixel(5, 15) != red);
}

void TestSkins::savedLayoutNeverCutsHeaders_data()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<int>("language");
    // Three skins in two languages give six rows, each named by the skin and the language.
    for (const QString &skin : ShippedSkins)
        for (int language : {0, 1})
            QTest::newRow(qPrintable(skin + (language ? QStringLiteral(" 繁體") : QStringLiteral(" 简体")))) << skin << language;
}

// Layouts saved in the plain look, then the grids opened under a skin (which pads its headers),
// and the skin chosen while a grid is open: every header text stays whole.
void TestSkins::savedLayoutNeverCutsHeaders()
{
    QFETCH(QString, skin);
    QFETCH(int, language);
    start(language);
    // The registry is cleared and filled again, so FindBillClass finds the query window whatever
    // an earlier test left in it.
    UnregisterAllBillClasses();
    RegisterBillClasses();
    SelectedTemplateCode = QStringLiteral("001");
    SelectedMulCurrency = true;
    // Windows that delete themselves when closed.
    const auto queryWindow = [] {
        const BillFormFactory make = FindBillClass(QStringLiteral("TBankCheckQueryFrm"));
        // A null factory gives a null pointer, which the QVERIFY below reports. The QPointer also
        // becomes null once the window deletes itself.
        return QPointer<QWidget>(make ? make(nullptr) : nullptr);
    };
    const auto gridOf = [](QWidget *w) { return w->findChild<QTableView *>(); };

    // In the plain look: each window opened and closed once, which saves its layout.
    {
        auto *list = new TReportInfoFrm;
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list));
        settle();
        list->close();
        TSelectPJZLFrm chooser;
        // The report query is opened before the chooser is shown.
        DataM->SelectReport->open();
        chooser.show();
        settle();
        chooser.reject();
        QPointer<QWidget> query = queryWindow();
        QVERIFY(query);
        query->show();
        settle();
        query->close();
        settle();
    }
    // Closing the windows wrote their layouts. These are the files the skinned pass reads back.
    QVERIFY(QFile::exists(folder->file(QStringLiteral("Layout/ReportInfoFrm.ini"))));
    QVERIFY(QFile::exists(folder->file(QStringLiteral("Layout/SelectPJZLFrm.ini"))));

    useShippedSkin(skin);
    {
        auto *list = new TReportInfoFrm;
        list->show();
        settle();
        // On failure, the message lists each cut header with its width and the width it needs.
        QVERIFY2(cutHeaders(list->TVReport).isEmpty(), qPrintable(cutHeaders(list->TVReport).join(u'\n')));
        TSelectPJZLFrm chooser;
        chooser.show();
        settle();
        QVERIFY2(cutHeaders(chooser.TVPJZL).isEmpty(), qPrintable(cutHeaders(chooser.TVPJZL).join(u'\n')));
        chooser.reject();
        QPointer<QWidget> query = queryWindow();
        query->show();
        settle();
        QTableView *grid = gridOf(query);
        QVERIFY2(cutHeaders(grid).isEmpty(), qPrintable(cutHeaders(grid).join(u'\n')));
        query->close();
        list->close();
        settle();
    }

    // The plain look again, a grid open, and the skin chosen while it stays open.
    Skins::loadDefault();
    // Without a saved layout, the window opens at its own column widths before the skin is chosen.
    QFile::remove(folder->file(QStringLiteral("Layout/ReportInfoFrm.ini")));
    auto *list = new TReportInfoFrm;
    list->show();
    settle();
    useShippedSkin(skin);
    // Lets the style change reach the open grid before its headers are measured.
    settle();
    QVERIFY2(cutHeaders(list->TVReport).isEmpty(), qPrintable(cutHeaders(list->TVReport).join(u'\n')));
    list->close();
    settle();
}

void TestSkins::selectedRowsAreLegible_data()
{
    QTest::addColumn<QString>("skin");
    QTest::newRow("默认窗口风格") << QString();
    // The built-in look plus the three shipped skins, four rows in all.
    for (const QString &skin : ShippedSkins)
        QTest::newRow(qPrintable(skin)) << skin;
}

// The text of a selected row against its highlight, in every kind of list, reaches 4.5.
void TestSkins::selectedRowsAreLegible()
{
    QFETCH(QString, skin);
    useShippedSkin(skin);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // The views are owned by the window through their parent and laid out in it.
    const QList<QAbstractItemView *> views{new QTableView(&window), new QTreeView(&window), new QListView(&window)};
    for (QAbstractItemView *view : views)
        layout->addWidget(view);
    window.show();
    settle();
    for (QAbstractItemView *view : views) {
        const QPalette palette = view->palette();
        // Both the Active and the Inactive colours are checked, because a list keeps its selection
        // highlighted when focus leaves it.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            const double c = contrast(palette.color(group, QPalette::Highlight), palette.color(group, QPalette::HighlightedText));
            // The message names the view class, the colour group as a number, the text and
            // highlight colours, and the ratio to two decimals.
            QVERIFY2(c >= 4.5, qPrintable(QStringLiteral("%1 %2: %3 on %4 is %5")
                                             .arg(QString::fromLatin1(view->metaObject()->className()))
                                             .arg(group)
                                             .arg(palette.color(group, QPalette::HighlightedText).name(),
                                                  palette.color(group, QPalette::Highlight).name())
                                             .arg(c, 0, 'f', 2)));
        }
    }
}

void TestSkins::fileDialogButtonsShowTheirPictures_data()
{
    // The same rows as the legibility test: the built-in look and each shipped skin.
    selectedRowsAreLegible_data();
}

// The six buttons of the file dialogs (back, forward, up, new folder, list, details) show
// their pictures under every skin.
void TestSkins::fileDialogButtonsShowTheirPictures()
{
    QFETCH(QString, skin);
    useShippedSkin(skin);
    QFileDialog dialog;
    // Only Qt's own dialog holds tool buttons with these object names.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    settle();
    for (const char *name : {"backButton", "forwardButton", "toParentButton", "newFolderButton", "listModeButton", "detailModeButton"}) {
        auto *button = dialog.findChild<QToolButton *>(QLatin1String(name));
        QVERIFY2(button, name);
        QVERIFY2(!button->icon().isNull(), name);
        // The picture is drawn: without it the button looks different.
        const QImage with = button->grab().toImage();
        const QIcon icon = button->icon();
        // The icon is taken away and put back, so the same button is grabbed twice. Identical
        // images mean the icon was never painted.
        button->setIcon(QIcon());
        const QImage without = button->grab().toImage();
        button->setIcon(icon);
        QVERIFY2(with != without, qPrintable(QStringLiteral("%1 (%2x%3) shows no picture").arg(QLatin1String(name))
                                                 .arg(button->width()).arg(button->height())));
    }
}

void TestSkins::switchToTraditionalAndBack()
{
    start();
    TMainFrm *w = openFrame();
    const QStringList simplified = windowTexts(w);
    // Two of the translated globals are kept, to show that switching back restores them exactly.
    const QString caption = SCnMsgCaption;
    const QString sum = SCnSum;
    QCOMPARE(databaseFile(), QStringLiteral("pj.mdb"));

    w->TBCHTLang->trigger();
    // No message may be shown. value(0) gives an empty pair when the list is empty, so the failure
    // text is empty then.
    QVERIFY2(env->messages->shown.isEmpty(), qPrintable(env->messages->shown.value(0).first));
    QCOMPARE(Language, 1);
    QCOMPARE(databaseFile(), QStringLiteral("pjft.mdb"));
    QVERIFY(DataM->ConnData->isConnected());
    // The choice is stored in set.ini, so the next start opens in Traditional.
    QCOMPARE(IniReadInteger(setIni(), AppSection, QStringLiteral("Language"), -1), 1);
    QCOMPARE(SCnSum, QStringLiteral("合計"));
    // The grid texts are re-translated along with the message globals.
    QCOMPARE(gridText(GridText::Sum), QStringLiteral("合計"));
    QCOMPARE(w->M1N1->text(), QStringLiteral("企業帳戶資料(&Q)"));
    QCOMPARE(w->M1->title(), QStringLiteral("基本資料(&B)"));
    QCOMPARE(w->M5->title(), QStringLiteral("系統管理(&S)"));
    QCOMPARE(w->T5B4->text(), QStringLiteral("退出系統"));
    QCOMPARE(w->M6N1L1->text(), QStringLiteral("預設視窗風格(&D)"));
    QVERIFY(w->TBCHTLang->isChecked() && !w->TBCHSLang->isChecked());
    // The logged-in company is current in the other database, with that database's name.
    QVERIFY(DataM->CompanyTable->isActive());
    QCOMPARE(CurrentCompanyName, QStringLiteral("示例貿易有限公司"));
    QCOMPARE(w->StatusPanel[2]->text(), SCnCompanyName + QStringLiteral("示例貿易有限公司"));
    // The bank list is loaded again from the other database and must not come back empty.
    QVERIFY(!BankList.lines().isEmpty());
    QVERIFY(windowTexts(w) != simplified);

    w->TBCHSLang->trigger();
    QCOMPARE(Language, 0);
    QCOMPARE(databaseFile(), QStringLiteral("pj.mdb"));
    QCOMPARE(IniReadInteger(setIni(), AppSection, QStringLiteral("Language"), -1), 0);
    QCOMPARE(SCnMsgCaption, caption);
    QCOMPARE(SCnSum, sum);
    QCOMPARE(gridText(GridText::Sum), QStringLiteral("合计"));
    // Switching back restores every action text, tip, menu title and toolbar caption.
    QCOMPARE(windowTexts(w), simplified);
    QCOMPARE(CurrentCompanyName, QStringLiteral("示例贸易有限公司"));
    QVERIFY(w->TBCHSLang->isChecked() && !w->TBCHTLang->isChecked());
}

void TestSkins::switchAsksBeforeClosingOpenWindows()
{
    start();
    TMainFrm *w = openFrame();
    // A plain label stands as the open child window. The QPointer below becomes null once the
    // sub-window is deleted on close.
    auto *child = new QLabel(QStringLiteral("child"));
    child->setObjectName(QStringLiteral("ChildFrm"));
    QMdiSubWindow *sub = w->mdiArea()->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    QPointer<QMdiSubWindow> guard(sub);

    // The first question is answered "no", which leaves language, database, buttons and the open
    // window as they were.
    env->messages->answers = {false};
    w->TBCHTLang->trigger();
    QCOMPARE(env->messages->asked.size(), 1);
    QCOMPARE(env->messages->asked.first(), QStringLiteral("切换语言将关闭所有打开的窗口，是否继续？"));
    QCOMPARE(Language, 0);
    QCOMPARE(databaseFile(), QStringLiteral("pj.mdb"));
    QVERIFY(w->TBCHSLang->isChecked() && !w->TBCHTLang->isChecked());
    QVERIFY(guard && guard->isVisible());

    // After "yes", the switch happens and the open sub-window closes: it is either deleted or no
    // longer visible.
    env->messages->answers = {true};
    w->TBCHTLang->trigger();
    QCOMPARE(Language, 1);
    QCOMPARE(databaseFile(), QStringLiteral("pjft.mdb"));
    QVERIFY(!guard || !guard->isVisible());
}

void TestSkins::missingDatabaseKeepsTheCurrentLanguage()
{
    start();
    TMainFrm *w = openFrame();
    const QStringList simplified = windowTexts(w);
    const QString caption = SCnMsgCaption;
    // Without the Traditional database, the switch cannot connect.
    QVERIFY(QFile::remove(folder->file(QStringLiteral("pjft.mdb"))));

    w->TBCHTLang->trigger();
    // Exactly one error message is shown, and it names the file.
    QCOMPARE(env->messages->shown.size(), 1);
    QCOMPARE(env->messages->shown.first().second, int(MsgError));
    QVERIFY(env->messages->shown.first().first.contains(QStringLiteral("pjft.mdb")));
    // Everything stays as it was: the language, the connection, the current company row, the
    // stored setting, the texts and which button is checked.
    QCOMPARE(Language, 0);
    QCOMPARE(databaseFile(), QStringLiteral("pj.mdb"));
    QVERIFY(DataM->ConnData->isConnected());
    QVERIFY(DataM->CompanyTable->isActive());
    QCOMPARE(DataM->CompanyTable->text(QStringLiteral("TaxNo")), QStringLiteral("440300123456789"));
    QCOMPARE(IniReadInteger(setIni(), AppSection, QStringLiteral("Language"), -1), 0);
    QCOMPARE(SCnMsgCaption, caption);
    QCOMPARE(windowTexts(w), simplified);
    QVERIFY(w->TBCHSLang->isChecked() && !w->TBCHTLang->isChecked());
}

QTEST_MAIN(TestSkins)
#include "tst_skins.moc"
