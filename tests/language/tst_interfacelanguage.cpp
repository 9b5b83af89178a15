// What Qt itself shows follows the program's language on a machine whose own locale is not
// Chinese (the test runs under LANG=C): standard buttons, the calendar pop-up, the locale and
// the interface face, at start-up and after a switch; and the errors of the layers below reach
// the clerk in Chinese, in the language in use.
#include "app/BillClasses.h"
#include "app/MainUnit.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/InterfaceLanguage.h"
#include "data/MessageTable.h"
#include "data/Settings.h"
#include "libs/platform/DateFormats.h"
#include "ui/BillRegistry.h"
#include "tests/support/TestSupport.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest>

#include <cstdlib>

namespace {

// A button's text without its accelerator: "是(&Y)" reads 是.
QString shown(const QString &text)
{
    static const QRegularExpression accelerator(QStringLiteral("\\(&.\\)|&"));
    return QString(text).remove(accelerator).trimmed();
}

} // namespace

class TestInterfaceLanguage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void qtSpeaksTheLanguage_data();
    void qtSpeaksTheLanguage();
    void damagedDatabaseIsExplained_data();
    void damagedDatabaseIsExplained();

private:
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
};

void TestInterfaceLanguage::init()
{
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    folder->holdRegionalSettings();
}

void TestInterfaceLanguage::cleanup()
{
    dm.reset();
    folder.reset();
    Language = 0;
    ApplyInterfaceLanguage(0);
}

void TestInterfaceLanguage::qtSpeaksTheLanguage_data()
{
    QTest::addColumn<bool>("switched");
    QTest::addColumn<QStringList>("buttons"); // OK, Cancel, Yes, No
    QTest::addColumn<QString>("territory");
    QTest::addColumn<QString>("family");
    QTest::newRow("Simplified at start-up") << false << QStringList{u"确定"_qs, u"取消"_qs, u"是"_qs, u"否"_qs}
                                             << u"zh_CN"_qs << u"Noto Sans CJK SC"_qs;
    QTest::newRow("Traditional after a switch") << true << QStringList{u"確定"_qs, u"取消"_qs, u"是"_qs, u"否"_qs}
                                                 << u"zh_TW"_qs << u"Noto Sans CJK TC"_qs;
}

void TestInterfaceLanguage::qtSpeaksTheLanguage()
{
    QFETCH(bool, switched);
    QFETCH(QStringList, buttons);
    QFETCH(QString, territory);
    QFETCH(QString, family);
    QCOMPARE(QLocale::system().name(), QStringLiteral("C")); // the machine speaks no Chinese

    dm = std::make_unique<TDataM>(folder->path());
    DataM = dm.get();
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    std::unique_ptr<TMainFrm> frame;
    if (switched) {
        CurrentUser = QStringLiteral("admin");
        CurrentTaxNo = QStringLiteral("440300123456789");
        UserStatus = 3;
        UnregisterAllBillClasses();
        RegisterBillClasses();
        frame = std::make_unique<TMainFrm>();
        frame->show();
        frame->TBCHTLangClick();
        QCOMPARE(Language, 1);
    }

    // Standard buttons of a question and of a message.
    QMessageBox box(QMessageBox::Question, QString(), QString(),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    const QStringList texts = {shown(box.button(QMessageBox::Ok)->text()), shown(box.button(QMessageBox::Cancel)->text()),
                               shown(box.button(QMessageBox::Yes)->text()), shown(box.button(QMessageBox::No)->text())};
    QCOMPARE(texts, buttons);

    // The context menu of an edit (undo, cut, copy, paste, select all).
    QLineEdit edit(QStringLiteral("文字"));
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    int entries = 0;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        ++entries;
        // The key after the tab is written as the keyboard writes it (Ctrl+Z).
        QVERIFY2(!shown(a->text().section(u'\t', 0, 0)).contains(latin), qPrintable(a->text()));
    }
    QVERIFY(entries >= 5);

    // The locale of the program, whatever the machine's; the fixed date formats stay.
    QCOMPARE(QLocale().name(), territory);
    QCOMPARE(DateFormats::formatDate(QDate(2026, 12, 5)), QStringLiteral("2026-12-5"));

    // The calendar pop-up of a date edit names the month in Chinese.
    QDateEdit date(QDate(2026, 12, 5));
    date.setCalendarPopup(true);
    date.show();
    QCalendarWidget *calendar = date.calendarWidget();
    QVERIFY(calendar);
    auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    QVERIFY(month);
    QCOMPARE(month->text(), QLocale(territory).standaloneMonthName(12));
    QVERIFY2(month->text().contains(u'月'), qPrintable(month->text()));

    // The interface face is the language's, not what fontconfig would pick for Han characters.
    QLabel label(QStringLiteral("零令关户"));
    label.show();
    QCOMPARE(label.fontInfo().family(), family);
    QCOMPARE(QApplication::font().family(), family);
}

void TestInterfaceLanguage::damagedDatabaseIsExplained_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("step"); // where start-up was when the file failed
    QTest::newRow("Simplified") << 0 << QStringLiteral("准备连接");
    QTest::newRow("Traditional") << 1 << QStringLiteral("準備連線");
}

// A database file that is no database: start-up says so in the clerk's words of the language,
// with the technical detail on a line of its own and the step it had come to after it.
void TestInterfaceLanguage::damagedDatabaseIsExplained()
{
    QFETCH(int, language);
    QFETCH(QString, step);
    IniWriteInteger(folder->file(QStringLiteral("set.ini")), AppSection, QStringLiteral("Language"), language);
    QFile file(folder->file(language == 1 ? QStringLiteral("pjft.mdb") : QStringLiteral("pj.mdb")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(4096, 'x'));
    file.close();

    dm = std::make_unique<TDataM>(folder->path());
    DataM = dm.get();
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ended);
    QCOMPARE(env->messages->shown.size(), 1);
    const QString text = env->messages->shown.first().first;
    const QString damaged = language == 1 ? QStringLiteral("資料庫檔案已損壞") : QStringLiteral("数据库文件已损坏");
    QVERIFY2(text.startsWith(SCnConnectError + QStringLiteral("\r\n") + SCnDbErrDamaged + QStringLiteral("\r\nEDatabaseError ")),
             qPrintable(text));
    QVERIFY2(SCnDbErrDamaged.startsWith(damaged), qPrintable(SCnDbErrDamaged));
    QVERIFY2(text.split(QStringLiteral("\r\n")).contains(step), qPrintable(text));
}

int main(int argc, char **argv)
{
    // A machine whose own locale is not Chinese.
    setenv("LANG", "C", 1);
    setenv("LC_ALL", "C", 1);
    unsetenv("LANGUAGE");
    QApplication app(argc, argv);
    TestInterfaceLanguage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_interfacelanguage.moc"
