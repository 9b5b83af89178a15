// Settings files, the key filter of number edits, the text helpers and the message table.
#include "data/InputHelpers.h"
#include "data/MessageTable.h"
#include "data/Settings.h"
#include "libs/platform/IniFile.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

class TestHelpers : public QObject
{
    Q_OBJECT
private slots:
    void iniDefaultsAndBooleans();
    void iniWriteCreatesAndReplaces();
    void iniOddSectionNames_data();
    void iniOddSectionNames();
    void iniReadOnlyFileIsReported();
    void filterNumericKey_data();
    void filterNumericKey();
    void pastedTextFollowsTheRules();
    void splitAndJoin_data();
    void splitAndJoin();
    void padZeros();
    void controlCharacters_data();
    void controlCharacters();
    void translationFallsBackToDefault();
    void fillMessageIsPlainSubstitution();
};

// A file that does not exist yet returns the caller's default and is not created. Once the file is
// written, the reads show the rules: section and key match whatever their case, and a value that
// is not an integer falls back to the given default.
void TestHelpers::iniDefaultsAndBooleans()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("set.ini"));
    QCOMPARE(IniReadInteger(ini, QStringLiteral("App"), QStringLiteral("Language"), 0), 0);
    QCOMPARE(IniReadBool(ini, QStringLiteral("App"), QStringLiteral("zpcheckCG"), true), true);
    QVERIFY(!QFile::exists(ini)); // reading never creates the file

    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[App]\nA=2\nB=yes\nC=0\nN=abc\nT=  some text  \n");
    f.close();
    // The lower-case section and key still find A=2, so lookups ignore case, and any nonzero
    // integer reads as true, not only 1.
    QCOMPARE(IniReadBool(ini, QStringLiteral("app"), QStringLiteral("a"), false), true); // 2 is true
    QCOMPARE(IniReadBool(ini, QStringLiteral("App"), QStringLiteral("B"), false), false); // "yes" is no integer
    // Asking again with true as the default shows that the false above came from the default and
    // not from reading "yes".
    QCOMPARE(IniReadBool(ini, QStringLiteral("App"), QStringLiteral("B"), true), true);
    QCOMPARE(IniReadBool(ini, QStringLiteral("App"), QStringLiteral("C"), true), false);
    // N=abc is no integer, so the passed 7 comes back rather than 0 or a partial parse.
    QCOMPARE(IniReadInteger(ini, QStringLiteral("App"), QStringLiteral("N"), 7), 7);
    // The value was written with two blanks on each side, and the read trims them.
    QCOMPARE(IniReadString(ini, QStringLiteral("App"), QStringLiteral("T"), QString()), QStringLiteral("some text"));
}

// Writing creates the file on first use. A key that is already present, even spelled in another
// case, has its line replaced rather than a second line added.
void TestHelpers::iniWriteCreatesAndReplaces()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("set.ini"));
    IniWriteString(ini, QStringLiteral("App"), QStringLiteral("skin"), QStringLiteral("蓝色"));
    QVERIFY(QFile::exists(ini));
    IniWriteBool(ini, QStringLiteral("App"), QStringLiteral("DXYuan"), true);
    IniWriteInteger(ini, QStringLiteral("Other"), QStringLiteral("x"), 5);
    IniWriteString(ini, QStringLiteral("APP"), QStringLiteral("SKIN"), QStringLiteral("绿色")); // same key, other case
    QFile f(ini);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // This count is case-sensitive: the header written first as App keeps that spelling after the
    // write to APP, and no second section appears.
    QCOMPARE(text.count(QStringLiteral("[App]")), 1);
    QCOMPARE(text.count(QStringLiteral("skin="), Qt::CaseInsensitive), 1);
    // Booleans are stored as 1, so a later integer read of the same key works.
    QVERIFY(text.contains(QStringLiteral("DXYuan=1")));
    QCOMPARE(IniReadString(ini, QStringLiteral("App"), QStringLiteral("skin"), QString()), QStringLiteral("绿色"));
    QCOMPARE(IniReadInteger(ini, QStringLiteral("Other"), QStringLiteral("x"), 0), 5);
}

// Each section name holds characters with a meaning in ini syntax or in path-like keys: brackets,
// blanks, slashes, backslashes, equals, semicolon and percent.
void TestHelpers::iniOddSectionNames_data()
{
    QTest::addColumn<QString>("section");
    QTest::newRow("template name") << QStringLiteral("通用支票 (2010)");
    QTest::newRow("slashes") << QStringLiteral("Layout/TSelectPJZLFrm\\grid");
    QTest::newRow("equals and semicolon") << QStringLiteral("a=b;c");
    QTest::newRow("percent") << QStringLiteral("100%");
}

void TestHelpers::iniOddSectionNames()
{
    QFETCH(QString, section);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("printcfg.ini"));
    // A second section with the same key shows that the odd name neither collides with it nor
    // overwrites it.
    IniWriteInteger(ini, QStringLiteral("Other"), QStringLiteral("Left"), 1);
    IniWriteInteger(ini, section, QStringLiteral("Left"), 12346);
    QCOMPARE(IniReadInteger(ini, section, QStringLiteral("Left"), 0), 12346);
    QCOMPARE(IniReadInteger(ini, QStringLiteral("Other"), QStringLiteral("Left"), 0), 1);
}

// A write that cannot reach its file must raise IniWriteError, whose message names the path,
// rather than pass silently.
void TestHelpers::iniReadOnlyFileIsReported()
{
    // A path whose folder is a file cannot be written, not even by root.
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // The blocker is a plain file, so no folder can exist below it and opening set.ini for writing
    // fails.
    const QString ini = blocker + QStringLiteral("/set.ini");
    try {
        IniWriteString(ini, QStringLiteral("App"), QStringLiteral("Username"), QStringLiteral("admin"));
        QFAIL("the write was reported as done");
    } catch (const IniWriteError &e) {
        QCOMPARE(e.message(), QStringLiteral("Unable to write to ") + ini);
    }
}

// Each row holds the text before the key, the selection start and length, the key, the field kind,
// the decimal limit and whether the key passes. As the rows show, kind 3 takes a number with a
// point, kind 2 an integer and kind 1 any character.
void TestHelpers::filterNumericKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QChar>("key");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("accepted");
    // Backspace, character code 8, which the filter must always let through.
    const QChar bs(8);
    // A digit counts against the decimal limit only where it would land after the point: at the
    // end it would make a third decimal, and before the point it does not.
    QTest::newRow("decimals full, caret at end") << "12.34" << 5 << 0 << QChar(u'5') << 3 << 2 << false;
    QTest::newRow("caret before the point") << "12.34" << 2 << 0 << QChar(u'5') << 3 << 2 << true;
    QTest::newRow("last two selected") << "12.34" << 3 << 2 << QChar(u'5') << 3 << 2 << false;
    // A point cannot open an empty field, but it may follow a digit, and only one is allowed.
    QTest::newRow("point first") << "" << 0 << 0 << QChar(u'.') << 3 << 2 << false;
    QTest::newRow("point after 0") << "0" << 1 << 0 << QChar(u'.') << 3 << 2 << true;
    QTest::newRow("second point") << "1.2" << 3 << 0 << QChar(u'.') << 3 << 2 << false;
    // A minus is taken only at position 0 and only once, unless the selection covers the existing
    // minus and replaces it.
    QTest::newRow("minus at start") << "123" << 0 << 0 << QChar(u'-') << 3 << 2 << true;
    QTest::newRow("second minus") << "-123" << 0 << 0 << QChar(u'-') << 3 << 2 << false;
    QTest::newRow("minus over selection") << "-123" << 0 << 4 << QChar(u'-') << 3 << 2 << true;
    QTest::newRow("minus inside") << "123" << 2 << 0 << QChar(u'-') << 3 << 2 << false;
    QTest::newRow("integer refuses point") << "12" << 2 << 0 << QChar(u'.') << 2 << 0 << false;
    QTest::newRow("integer digit") << "12" << 2 << 0 << QChar(u'7') << 2 << 0 << true;
    QTest::newRow("letter in decimal") << "12" << 2 << 0 << QChar(u'a') << 3 << 2 << false;
    QTest::newRow("anything in kind 1") << "12" << 2 << 0 << QChar(u'a') << 1 << 0 << true;
    QTest::newRow("backspace passes") << "12.34" << 5 << 0 << bs << 3 << 2 << true;
    // With a decimal limit of 0, kind 3 places no limit on the digits after the point.
    QTest::newRow("no decimal limit") << "1.2345" << 6 << 0 << QChar(u'6') << 3 << 0 << true;
}

void TestHelpers::filterNumericKey()
{
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QChar, key);
    QFETCH(int, kind);
    QFETCH(int, decimals);
    QFETCH(bool, accepted);
    // FilterNumericKey gives a null result for a refused key and a non-null one for a key that
    // passes.
    QCOMPARE(!FilterNumericKey(text, selStart, selLength, key, kind, decimals).isNull(), accepted);
}

// Typed keys are judged one at a time, while an inserted string is judged whole. An insert that
// breaks the decimal limit is refused entirely, not trimmed.
void TestHelpers::pastedTextFollowsTheRules()
{
    QLineEdit edit;
    installNumericFilter(&edit, DecimalKey, 2);
    // Walking the keys: 1 and 2 pass, a is refused, the point passes, 3 and 4 pass, and 5 would be
    // a third decimal.
    QTest::keyClicks(&edit, QStringLiteral("12a.345"));
    QCOMPARE(edit.text(), QStringLiteral("12.34"));
    edit.clear();
    edit.insert(QStringLiteral("1.234")); // what a paste does
    QCOMPARE(edit.text(), QString());
    edit.insert(QStringLiteral("-7.5"));
    QCOMPARE(edit.text(), QStringLiteral("-7.5"));
}

void TestHelpers::splitAndJoin_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("one") << "x" << QStringList{"x"};
    // A trailing separator leaves a final empty piece, and an empty text splits into one empty
    // piece, not none, so splitting and joining undo each other exactly.
    QTest::newRow("trailing separator") << "x\n" << QStringList{"x", ""};
    QTest::newRow("empty") << "" << QStringList{""};
    // An empty line between two keeps the bank and account lists paired line by line.
    QTest::newRow("empty piece kept") << "a\n\nb" << QStringList{"a", "", "b"};
}

void TestHelpers::splitAndJoin()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    QCOMPARE(SplitString(text, QStringLiteral("\n")), pieces);
    QCOMPARE(JoinLines(pieces, QStringLiteral("\n")), text);
    // The same text with CRLF endings, passed through RemoveCR, splits into the same pieces as the
    // LF text.
    QCOMPARE(SplitString(RemoveCR(QString(text).replace(u'\n', QStringLiteral("\r\n"))), QStringLiteral("\n")), pieces);
    // Joining with CRLF puts separators only between pieces, so no stray CR is left at the end.
    QVERIFY(!JoinLines(pieces, QStringLiteral("\r\n")).endsWith(u'\r'));
}

// Zeros go on the left up to the width, longer text stays whole, and a blank counts as a character
// rather than being trimmed.
void TestHelpers::padZeros()
{
    QCOMPARE(PadZeros(QStringLiteral("7"), 3), QStringLiteral("007"));
    QCOMPARE(PadZeros(QStringLiteral("1234"), 3), QStringLiteral("1234"));
    QCOMPARE(PadZeros(QStringLiteral(" 7"), 3), QStringLiteral("0 7"));
}

// Line breaks and tabs are allowed. NUL, bell, DEL and the C1 control U+0085 are refused.
void TestHelpers::controlCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("plain") << QStringLiteral("甲公司 Ltd. 123") << false;
    QTest::newRow("lines and tabs") << QStringLiteral("一行\r\n二行\t三") << false;
    QTest::newRow("bell") << QStringLiteral("甲\u0007乙") << true;
    QTest::newRow("nul") << QString(QChar(0)) << true;
    QTest::newRow("delete") << QStringLiteral("a\u007fb") << true;
    QTest::newRow("c1 control") << QStringLiteral("a\u0085b") << true;
}

void TestHelpers::controlCharacters()
{
    QFETCH(QString, text);
    QFETCH(bool, refused);
    QCOMPARE(hasControlCharacters(text), refused);
}

// translateMessages sets each message to what the lookup returns for its name, and an empty answer
// restores the built-in text. The defaults are captured first so the second call can be checked
// against them.
void TestHelpers::translationFallsBackToDefault()
{
    const QString defaultCaption = SCnMsgCaption;
    const QString defaultTitle = AppTitleName;
    translateMessages([](const QString &name) {
        return name == u"SCnMsgCaption" ? QStringLiteral("提示(繁)") : QString();
    });
    QCOMPARE(SCnMsgCaption, QStringLiteral("提示(繁)"));
    // Back to a file that lacks the entry: the default returns, nothing of the other language stays.
    translateMessages([](const QString &) { return QString(); });
    QCOMPARE(SCnMsgCaption, defaultCaption);
    QCOMPARE(AppTitleName, defaultTitle);
}

// Every %s is filled, and the inserted text is not scanned again. One argument fills each
// placeholder, and a %d or %s inside the argument stays literal. A list fills the placeholders in
// order.
void TestHelpers::fillMessageIsPlainSubstitution()
{
    QCOMPARE(fillMessage(SCnMsgSaveConfirm, QStringLiteral("支票")), QStringLiteral("确定保存该支票吗？"));
    QCOMPARE(fillMessage(QStringLiteral("%s/%s"), QStringLiteral("%d%s")), QStringLiteral("%d%s/%d%s"));
    QCOMPARE(fillMessage(SCnMsgImport1, QStringList{QStringLiteral("5"), QStringLiteral("2")}),
             QStringLiteral("导入5条企业信息,有2条重复信息！"));
}

QTEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
