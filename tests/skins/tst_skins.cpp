// Skins and the language switch: the skin menu built from the skin folder, the choice stored and
// applied at start-up, Tag-99 controls left alone; switching between Simplified and Traditional
// Chinese reconnects to the other database and re-translates messages, grid texts and windows.
#include "app/MainUnit.h"
#include "data/DataMUnit.h"
#include "data/MessageTable.h"
#include "data/Settings.h"
#include "ui/GridTexts.h"
#include "ui/Skins.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QtTest>

namespace {

const QString RedButtons = QStringLiteral("/* test skin */\nQPushButton { background: #ff0000; border: none; }\n");

// Every text of the main window that the language file may change, by object and property.
QStringList windowTexts(TMainFrm *w)
{
    QStringList texts;
    for (QAction *a : w->findChildren<QAction *>())
        texts << a->objectName() + u'=' + a->text() + u'|' + a->toolTip();
    for (QMenu *m : w->findChildren<QMenu *>())
        texts << m->objectName() + u'=' + m->title();
    texts << w->Toolbar1->windowTitle();
    return texts;
}

QString databaseFile()
{
    return QFileInfo(DbConnection::dataSource(DataM->ConnData->connectionString())).fileName();
}

} // namespace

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

    void switchToTraditionalAndBack();
    void switchAsksBeforeClosingOpenWindows();
    void missingDatabaseKeepsTheCurrentLanguage();

private:
    void writeSkin(const QString &fileName, const QString &text);
    void start(int language = 0);
    TMainFrm *openFrame();
    QString setIni() const { return folder->file(QStringLiteral("set.ini")); }

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
    std::unique_ptr<TMainFrm> frame;
};

void TestSkins::init()
{
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    qputenv("TALLYFERN_REGIONAL", folder->file(QStringLiteral("regional.ini")).toUtf8());
    QDir(folder->file(QStringLiteral("skin"))).removeRecursively();
    QVERIFY(QDir().mkpath(folder->file(QStringLiteral("skin"))));
}

void TestSkins::cleanup()
{
    frame.reset();
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Skins::loadDefault();
    if (dm) {
        // Later tests start from the Simplified texts again.
        Language = 0;
        dm->TranslateStrings();
    }
    dm.reset();
    folder.reset();
    SkinName.clear();
}

void TestSkins::writeSkin(const QString &fileName, const QString &text)
{
    QFile f(folder->file(QStringLiteral("skin/") + fileName));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

void TestSkins::start(int language)
{
    IniWriteInteger(setIni(), AppSection, QStringLiteral("Language"), language);
    dm = std::make_unique<TDataM>(folder->path());
    DataM = dm.get();
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    dm->CompanyTable->open();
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
    writeSkin(QStringLiteral("notes.txt"), RedButtons);
    start();
    TMainFrm *w = openFrame();

    const QList<QAction *> entries = w->M6N1->actions();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[1]->text(), QStringLiteral("blue"));
    QCOMPARE(entries[1]->objectName(), QStringLiteral("M6N1L2"));
    QCOMPARE(entries[2]->text(), QStringLiteral("green"));
    QCOMPARE(entries[2]->objectName(), QStringLiteral("M6N1L3"));
    QVERIFY(w->M6N1L1->isChecked());

    // Clicking the default while it is in use writes nothing.
    QVERIFY(!QFile::exists(setIni()) || IniReadString(setIni(), AppSection, QStringLiteral("skin"), QStringLiteral("none")) == u"none");
    const QByteArray before = [&] { QFile f(setIni()); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    w->M6N1L1->trigger();
    QCOMPARE([&] { QFile f(setIni()); f.open(QIODevice::ReadOnly); return f.readAll(); }(), before);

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
    QCOMPARE(Skins::currentFile(), Skins::skinFile(QStringLiteral("blue")));

    w->M6N1L1->trigger();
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
    IniWriteString(setIni(), AppSection, QStringLiteral("skin"), stored);
    start();
    QCOMPARE(SkinName, stored);
    QCOMPARE(Skins::isActive(), applied);
    QCOMPARE(qApp->styleSheet().isEmpty(), !applied);
    TMainFrm *w = openFrame();
    QCOMPARE(w->M6N1L1->isChecked(), !entryChecked);
    QCOMPARE(w->M6N1->actions().at(1)->isChecked(), entryChecked);
}

void TestSkins::tag99ControlKeepsItsOwnLook()
{
    QWidget window;
    auto *skinned = new QPushButton(QStringLiteral("A"), &window);
    auto *own = new QPushButton(QStringLiteral("B"), &window);
    own->setProperty(Skins::TagProperty, Skins::DisableTag);
    skinned->setGeometry(0, 0, 60, 30);
    own->setGeometry(0, 40, 60, 30);
    window.resize(80, 80);
    window.show();
    writeSkin(QStringLiteral("red.skn"), RedButtons);
    AppPath = folder->path();
    QVERIFY(Skins::loadSkinFile(Skins::skinFile(QStringLiteral("red"))));
    // A control made after the skin is marked as it is polished.
    auto *later = new QPushButton(QStringLiteral("C"), &window);
    later->setGeometry(0, 75, 60, 4);
    later->show();

    const QRgb red = qRgb(255, 0, 0);
    QCOMPARE(skinned->grab().toImage().pixel(5, 15), red);
    QVERIFY(own->grab().toImage().pixel(5, 15) != red);
    QCOMPARE(later->grab().toImage().pixel(5, 2), red);

    Skins::loadDefault();
    QVERIFY(skinned->grab().toImage().pixel(5, 15) != red);
}

void TestSkins::switchToTraditionalAndBack()
{
    start();
    TMainFrm *w = openFrame();
    const QStringList simplified = windowTexts(w);
    const QString caption = SCnMsgCaption;
    const QString sum = SCnSum;
    QCOMPARE(databaseFile(), QStringLiteral("pj.mdb"));

    w->TBCHTLang->trigger();
    QVERIFY2(env->messages->shown.isEmpty(), qPrintable(env->messages->shown.value(0).first));
    QCOMPARE(Language, 1);
    QCOMPARE(databaseFile(), QStringLiteral("pjft.mdb"));
    QVERIFY(DataM->ConnData->isConnected());
    QCOMPARE(IniReadInteger(setIni(), AppSection, QStringLiteral("Language"), -1), 1);
    QCOMPARE(SCnSum, QStringLiteral("合計"));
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
    QVERIFY(!BankList.lines().isEmpty());
    QVERIFY(windowTexts(w) != simplified);

    w->TBCHSLang->trigger();
    QCOMPARE(Language, 0);
    QCOMPARE(databaseFile(), QStringLiteral("pj.mdb"));
    QCOMPARE(IniReadInteger(setIni(), AppSection, QStringLiteral("Language"), -1), 0);
    QCOMPARE(SCnMsgCaption, caption);
    QCOMPARE(SCnSum, sum);
    QCOMPARE(gridText(GridText::Sum), QStringLiteral("合计"));
    QCOMPARE(windowTexts(w), simplified);
    QCOMPARE(CurrentCompanyName, QStringLiteral("示例贸易有限公司"));
    QVERIFY(w->TBCHSLang->isChecked() && !w->TBCHTLang->isChecked());
}

void TestSkins::switchAsksBeforeClosingOpenWindows()
{
    start();
    TMainFrm *w = openFrame();
    auto *child = new QLabel(QStringLiteral("child"));
    child->setObjectName(QStringLiteral("ChildFrm"));
    QMdiSubWindow *sub = w->mdiArea()->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    QPointer<QMdiSubWindow> guard(sub);

    env->messages->answers = {false};
    w->TBCHTLang->trigger();
    QCOMPARE(env->messages->asked.size(), 1);
    QCOMPARE(env->messages->asked.first(), QStringLiteral("切换语言将关闭所有打开的窗口，是否继续？"));
    QCOMPARE(Language, 0);
    QCOMPARE(databaseFile(), QStringLiteral("pj.mdb"));
    QVERIFY(w->TBCHSLang->isChecked() && !w->TBCHTLang->isChecked());
    QVERIFY(guard && guard->isVisible());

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
    QVERIFY(QFile::remove(folder->file(QStringLiteral("pjft.mdb"))));

    w->TBCHTLang->trigger();
    QCOMPARE(env->messages->shown.size(), 1);
    QCOMPARE(env->messages->shown.first().second, int(MsgError));
    QVERIFY(env->messages->shown.first().first.contains(QStringLiteral("pjft.mdb")));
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
