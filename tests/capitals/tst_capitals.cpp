// Capital numerals of amounts and dates, the digit picker, and the report functions that
// templates call through the engine's user-function hook.
#include "data/Capitals.h"
#include "data/Globals.h"
#include "data/MessageTable.h"
#include "data/ReportFunctions.h"
#include "libs/report/ReportEngine.h"

#include <QtTest>

namespace {

// Options sets the global flags DXYuan and MonthAdd0 for one scope, and its destructor puts both
// back to false, so a QCOMPARE that fails and returns early still leaves them cleared for the next
// row.
struct Options
{
    Options(bool dxYuan, bool monthAdd0) { DXYuan = dxYuan; MonthAdd0 = monthAdd0; }
    ~Options() { DXYuan = MonthAdd0 = false; }
};

// Prepares a one-object report whose text is `text` and returns what it printed.
QString printed(ReportEngine &engine, const QString &text, QString *error = nullptr)
{
    // ReportDocument::empty is expected to yield at least one page, because pages[0] is written
    // without a check.
    ReportDocument doc = ReportDocument::empty(ReportKind::FreeForm);
    ReportObject o;
    o.name = QStringLiteral("Memo1");
    o.rect = QRectF(10, 10, 150, 10);
    o.text = text;
    doc.pages[0].objects = {o};
    QString reason;
    // A refused document comes back as a marked string rather than an empty one, so a failing
    // comparison shows the engine's reason.
    if (!engine.setDocument(doc, &reason))
        return QStringLiteral("<refused: %1>").arg(reason);
    // Failures of prepare are written to error, and the result is then empty, which the error
    // tests rely on instead of the printed text.
    const auto report = engine.prepare(error);
    if (!report)
        return {};
    // value(0) returns a default when there is no page or item, so a report that printed nothing
    // compares as an empty string instead of crashing.
    return report->pages.value(0).items.value(0).text;
}

} // namespace

class TestCapitals : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test row. It clears both flags and installs a translator that answers empty
    // for every name, which followsLanguage shows brings back the built-in simplified texts.
    void cleanup() { DXYuan = MonthAdd0 = false; translateMessages([](const QString &) { return QString(); }); }

    void amount_data();
    void amount();
    void amountRefused_data();
    void amountRefused();
    void amountFromMoney();
    void months_data();
    void months();
    void days_data();
    void days();
    void yearsAndDigits();
    void digitAt_data();
    void digitAt();
    void followsLanguage();

    void reportFunctions_data();
    void reportFunctions();
    void reportFunctionErrors_data();
    void reportFunctionErrors();
};

void TestCapitals::amount_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("dxYuan");
    QTest::addColumn<QString>("capitals");
    // The row helper takes UTF-8 literals and converts them, so the expected capitals can be
    // written directly.
    const auto row = [](const char *name, const char *amount, bool dx, const char *expected) {
        QTest::newRow(name) << QString::fromUtf8(amount) << dx << QString::fromUtf8(expected);
    };
    row("1234.56", "1234.56", false, "壹仟贰佰叁拾肆圆伍角陆分");
    // DXYuan changes only the unit after the integer part, from 圆 to 元; every other character
    // stays the same.
    row("1234.56 DXYuan", "1234.56", true, "壹仟贰佰叁拾肆元伍角陆分");
    row("100", "100", false, "壹佰圆整");
    row("100.00", "100.00", false, "壹佰圆整");
    // With zero 角 and a nonzero 分, a 零 stands in for the missing 角 and no 整 follows.
    row("10.05", "10.05", false, "壹拾圆零伍分");
    row("1010", "1010", false, "壹仟零壹拾圆整");
    // Zeros inside a group that ends at 万 are dropped without a 零: 100000 becomes 壹拾万 and nothing
    // more.
    row("100000", "100000", false, "壹拾万圆整");
    // For 100100000, the zero thousands of the 万 group leave a single 零 between 壹亿 and 壹拾万.
    row("100100000", "100100000", false, "壹亿零壹拾万圆整");
    row("1000000000", "1000000000", false, "壹拾亿圆整");
    row("1005000000", "1005000000", false, "壹拾亿零伍佰万圆整");
    row("10000000000", "10000000000", false, "壹佰亿圆整");
    // Thirteen integer digits are the largest amount accepted; the top digit takes the 万 that sits
    // above 亿.
    row("13 digits", "9999999999999.99", false, "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖圆玖角玖分");
    row("10^12", "1000000000000", false, "壹万亿圆整");
    // A zero integer part with a nonzero fraction spells no 圆, and 整 follows 角 when 分 is zero.
    row("0.5", "0.5", false, "伍角整");
    row("0.05", "0.05", false, "零伍分");
    row("0.50", "0.50", false, "伍角整");
    // Digits after the second decimal are cut off, never rounded: 12.349 gives 肆分, the same as
    // 12.345.
    row("12.345 ignores the third decimal", "12.345", false, "壹拾贰圆叁角肆分");
    row("12.349 is not rounded", "12.349", false, "壹拾贰圆叁角肆分");
    row("-12.50", "-12.50", false, "（负数）壹拾贰圆伍角整");
    row("blanks around", "  1.1 ", false, "壹圆壹角整");
    row("trailing point", "12.", false, "壹拾贰圆整");
    // Decided: zero is spelled, and leading zeros are read as the number they are.
    row("0", "0", false, "零圆整");
    row("0.00", "0.00", false, "零圆整");
    row("0 DXYuan", "0", true, "零元整");
    // Negative zero loses its sign, so no (负数) prefix is printed.
    row("-0", "-0", false, "零圆整");
    row("0012.5", "0012.5", false, "壹拾贰圆伍角整");
    row("000", "000", false, "零圆整");
    row("0100", "0100", false, "壹佰圆整");
}

void TestCapitals::amount()
{
    QFETCH(QString, amount);
    QFETCH(bool, dxYuan);
    QFETCH(QString, capitals);
    // The flags hold only until this row returns; the month flag stays off here.
    Options options(dxYuan, false);
    QCOMPARE(AmountToCapitals(amount), capitals);
}

void TestCapitals::amountRefused_data()
{
    QTest::addColumn<QString>("amount");
    QTest::newRow("empty") << QString();
    QTest::newRow("letters") << QStringLiteral("abc");
    QTest::newRow("thousands separator") << QStringLiteral("1,234.00");
    QTest::newRow("two points") << QStringLiteral("1.2.3");
    QTest::newRow("lone minus") << QStringLiteral("-");
    QTest::newRow("lone point") << QStringLiteral(".");
    QTest::newRow("exponent") << QStringLiteral("1e3");
    // Decided: beyond 13 integer digits the units run out; refused rather than misspelled.
    QTest::newRow("14 digits") << QStringLiteral("10000000000000");
    QTest::newRow("14 digits negative") << QStringLiteral("-12345678901234.5");
}

void TestCapitals::amountRefused()
{
    QFETCH(QString, amount);
    // The conversion must throw ConvertError specifically; returning an empty string would fail
    // this check.
    QVERIFY_THROWS_EXCEPTION(ConvertError, AmountToCapitals(amount));
}

void TestCapitals::amountFromMoney()
{
    // The Money overloads spell the same text as the string form. Parse results are dereferenced
    // because every literal here is a valid amount.
    QCOMPARE(AmountToCapitals(*Money::parse(u"1234.5")), QStringLiteral("壹仟贰佰叁拾肆圆伍角整"));
    QCOMPARE(AmountToCapitals(Money::fromUnits(0)), QStringLiteral("零圆整"));
    QCOMPARE(AmountToCapitals(*Money::parse(u"-0.05")), QStringLiteral("（负数）零伍分"));
    QCOMPARE(AmountToCapitals(Money::fromYuan(100)), QStringLiteral("壹佰圆整"));
}

void TestCapitals::months_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("withZero");
    // Even without the flag, months 1, 2 and 10 get a leading 零. With MonthAdd0, months 3 to 9 get
    // one too, and 11 and 12 stay the same.
    const char *plain[] = {"零壹", "零贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖", "零壹拾", "壹拾壹", "壹拾贰"};
    const char *withZero[] = {"零壹", "零贰", "零叁", "零肆", "零伍", "零陆", "零柒", "零捌", "零玖", "零壹拾", "壹拾壹", "壹拾贰"};
    for (int m = 1; m <= 12; ++m)
        QTest::addRow("%d", m) << m << QString::fromUtf8(plain[m - 1]) << QString::fromUtf8(withZero[m - 1]);
}

void TestCapitals::months()
{
    QFETCH(int, month);
    QFETCH(QString, plain);
    QFETCH(QString, withZero);
    // The day and year are fixed, so only the month varies between rows.
    const QDate date(2011, month, 15);
    QCOMPARE(MonthToCapitals(date), plain);
    // The flag is set after the first comparison, so that comparison runs with the flags cleanup
    // left off.
    Options options(false, true);
    QCOMPARE(MonthToCapitals(date), withZero);
}

void TestCapitals::days_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("capitals");
    // Days 1 to 9 and the round tens 10, 20 and 30 are preceded by 零; other days are spelled
    // plainly, for example 21 gives 贰拾壹.
    QTest::newRow("1") << 1 << QStringLiteral("零壹");
    QTest::newRow("9") << 9 << QStringLiteral("零玖");
    QTest::newRow("10") << 10 << QStringLiteral("零壹拾");
    QTest::newRow("11") << 11 << QStringLiteral("壹拾壹");
    QTest::newRow("15") << 15 << QStringLiteral("壹拾伍");
    QTest::newRow("20") << 20 << QStringLiteral("零贰拾");
    QTest::newRow("21") << 21 << QStringLiteral("贰拾壹");
    QTest::newRow("30") << 30 << QStringLiteral("零叁拾");
    QTest::newRow("31") << 31 << QStringLiteral("叁拾壹");
}

void TestCapitals::days()
{
    QFETCH(int, day);
    QFETCH(QString, capitals);
    QCOMPARE(DayToCapitals(QDate(2011, 1, day)), capitals);
    Options options(false, true); // MonthAdd0 is for months only
    QCOMPARE(DayToCapitals(QDate(2011, 1, day)), capitals);
}

void TestCapitals::yearsAndDigits()
{
    // A year is spelled digit by digit rather than as a number, and years below 1000 are padded to
    // four digits with 零 (999 gives 零玖玖玖).
    QCOMPARE(YearToCapitals(QDate(2011, 3, 1)), QStringLiteral("贰零壹壹"));
    QCOMPARE(YearToCapitals(QDate(2000, 1, 1)), QStringLiteral("贰零零零"));
    QCOMPARE(YearToCapitals(QDate(999, 1, 1)), QStringLiteral("零玖玖玖"));
    QCOMPARE(DigitsToCapitals(QStringLiteral("0123456789")), QStringLiteral("零壹贰叁肆伍陆柒捌玖"));
    // Empty input gives an empty result, while any character other than a digit, including a
    // decimal point, throws.
    QCOMPARE(DigitsToCapitals(QString()), QString());
    QVERIFY_THROWS_EXCEPTION(ConvertError, DigitsToCapitals(QStringLiteral("12a")));
    QVERIFY_THROWS_EXCEPTION(ConvertError, DigitsToCapitals(QStringLiteral("1.5")));
}

void TestCapitals::digitAt_data()
{
    QTest::addColumn<qint64>("number");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("digit"); // -1: refused
    // Positions count from 1 at the units digit, so for 1234, position 4 is the thousands digit 1.
    // A position past the last digit gives 0, however far away it is.
    QTest::newRow("units") << qint64(1234) << 1 << 4;
    QTest::newRow("thousands") << qint64(1234) << 4 << 1;
    QTest::newRow("beyond") << qint64(1234) << 6 << 0;
    QTest::newRow("far beyond") << qint64(1234) << 1000000 << 0;
    QTest::newRow("zero") << qint64(0) << 1 << 0;
    // For -57 the units digit is still 7. Position 3 falls where the minus sign stands in the text
    // and is refused, while position 4 and beyond give 0 again.
    QTest::newRow("negative units") << qint64(-57) << 1 << 7;
    QTest::newRow("on the minus sign") << qint64(-57) << 3 << -1;
    QTest::newRow("beyond the minus sign") << qint64(-57) << 4 << 0;
    QTest::newRow("position 0") << qint64(1234) << 0 << -1;
    QTest::newRow("negative position") << qint64(1234) << -1 << -1;
}

void TestCapitals::digitAt()
{
    QFETCH(qint64, number);
    QFETCH(int, position);
    QFETCH(int, digit);
    // A digit of -1 in the row selects the exception check instead of a value comparison.
    if (digit < 0)
        QVERIFY_THROWS_EXCEPTION(ConvertError, DigitAt(number, position));
    else
        QCOMPARE(DigitAt(number, position), digit);
}

void TestCapitals::followsLanguage()
{
    // Traditional texts of the capital-numeral entries; the digits are not translated.
    const QHash<QString, QString> cht{{QStringLiteral("SCnChineseNumWei"), QStringLiteral("拾佰仟萬億")},
                                      {QStringLiteral("SCnChineseNumWan"), QStringLiteral("萬")},
                                      {QStringLiteral("SCnChineseNumYi"), QStringLiteral("億")},
                                      {QStringLiteral("SCnChineseNum0Yi"), QStringLiteral("零億")},
                                      {QStringLiteral("SCnChineseNumYuan"), QStringLiteral("圓")},
                                      {QStringLiteral("SCnChineseNumFuShu"), QStringLiteral("（負數）")}};
    // Names missing from the hash come back empty. An empty answer leaves the built-in text, which
    // the last comparison shows after the translator is reset.
    translateMessages([&](const QString &name) { return cht.value(name); });
    // Eleven integer digits give 壹佰 before the translated 億, with the translated 圓 and the
    // translated negative prefix.
    QCOMPARE(AmountToCapitals(QStringLiteral("-10000000000.5")), QStringLiteral("（負數）壹佰億圓伍角整"));
    QCOMPARE(AmountToCapitals(QStringLiteral("100100000")), QStringLiteral("壹億零壹拾萬圓整"));
    translateMessages([](const QString &) { return QString(); });
    QCOMPARE(AmountToCapitals(QStringLiteral("100100000")), QStringLiteral("壹亿零壹拾万圆整"));
}

void TestCapitals::reportFunctions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("amount") << "[my_DXZH(1234.56)]" << "壹仟贰佰叁拾肆圆伍角陆分";
    // The engine matches the function name without regard to case.
    QTest::newRow("name in any case") << "[MY_dxzh(1234.56)]" << "壹仟贰佰叁拾肆圆伍角陆分";
    // The double 0.7*3 falls just below 2.1. The expected 贰圆壹角整 means the function first reduces
    // the value to 15 significant digits and only then cuts it to 分.
    QTest::newRow("15 significant digits") << "[my_DXZH(0.7*3)]" << "贰圆壹角整";
    // 10/3 is cut at 分 to 3.33; nothing is rounded up.
    QTest::newRow("inexact quotient") << "[my_DXZH(10/3)]" << "叁圆叁角叁分";
    // Amount is bound as the text 0012.5, so leading zeros reach the function and are read as
    // 12.5.
    QTest::newRow("amount variable as text") << "[my_DXZH([Amount])]" << "壹拾贰圆伍角整";
    QTest::newRow("digits") << "[my_DXZH1('2011')]" << "贰零壹壹";
    QTest::newRow("digits of a number") << "[my_DXZH1(305)]" << "叁零伍";
    // MakeDate is 2011-10-20: month 10 gives 零壹拾 and day 20 gives 零贰拾, following the day rules
    // above.
    QTest::newRow("year") << "[my_strtoyear([MakeDate])]" << "贰零壹壹";
    QTest::newRow("month") << "[my_strtomonth([MakeDate])]" << "零壹拾";
    QTest::newRow("day") << "[my_strtodday([MakeDate])]" << "零贰拾";
    QTest::newRow("date as text") << "[my_strtomonth('2011-2-5')]" << "零贰";
    QTest::newRow("digit") << "[GetWNum(1234, 1)]" << "4";
    QTest::newRow("digit 4") << "[GetWNum(1234, 4)]" << "1";
    QTest::newRow("digit beyond") << "[GetWNum(1234, 6)]" << "0";
    // 19.99*100 is just under 1999 as a double, and the digit picked is 9. Together with the next
    // row (1999.5 gives 0), this shows the number is rounded to an integer before a digit is
    // taken.
    QTest::newRow("digit of a product") << "[GetWNum(19.99*100, 1)]" << "9";
    QTest::newRow("digit rounds") << "[GetWNum(1999.5, 1)]" << "0";
    QTest::newRow("nested") << "[my_DXZH(GetWNum(1234, 4))]" << "壹圆整";
    // GetWNum of 12.5 at position 2 is 1 (12 and 13 both have tens digit 1), so the IIF takes the
    // first branch and spells 壹.
    QTest::newRow("inside IIF") << "[IIF(GetWNum([Amount], 2) = 1, my_DXZH1(GetWNum([Amount], 2)), 'x')]" << "壹";
}

void TestCapitals::reportFunctions()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    ReportEngine engine(ReportKind::FreeForm);
    // The handler is installed before printed calls setDocument and prepare, so the template's
    // calls reach RMReport1UserFunction.
    engine.setUserFunctionHandler(RMReport1UserFunction);
    engine.setText(QStringLiteral("Amount"), QStringLiteral("0012.5"));
    engine.setValue(QStringLiteral("MakeDate"), ReportValue::dateTime(QDateTime(QDate(2011, 10, 20), QTime(0, 0))));
    QString error;
    QCOMPARE(printed(engine, text, &error), expected);
    // A successful row must also leave the error text empty; a value printed alongside a reported
    // error still fails.
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestCapitals::reportFunctionErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("inError");
    QTest::newRow("not an amount") << "[my_DXZH('abc')]" << "abc";
    // Fifteen integer digits exceed the thirteen allowed, and the error names the number it
    // refused.
    QTest::newRow("amount too large") << "[my_DXZH(123456789012345)]" << "123456789012345";
    QTest::newRow("not digits") << "[my_DXZH1('12a')]" << "12a";
    QTest::newRow("not a date") << "[my_strtoyear('soon')]" << "soon";
    // A wrong argument count, like an unknown function, is reported under the function's name.
    QTest::newRow("argument count") << "[my_DXZH(1, 2)]" << "my_DXZH";
    // The expected fragment is empty, so this row checks only that some error was reported.
    QTest::newRow("position 0") << "[GetWNum(1234, 0)]" << "";
    QTest::newRow("unknown function") << "[my_DXZH2(1)]" << "my_DXZH2";
}

void TestCapitals::reportFunctionErrors()
{
    QFETCH(QString, text);
    QFETCH(QString, inError);
    ReportEngine engine(ReportKind::FreeForm);
    engine.setUserFunctionHandler(RMReport1UserFunction);
    QString error;
    // The printed text is ignored; only the error string is checked.
    printed(engine, text, &error);
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(inError), qPrintable(error));
}

QTEST_MAIN(TestCapitals)
#include "tst_capitals.moc"
