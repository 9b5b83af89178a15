// The report engine's model, expressions and preparing: what every print path relies on.
#include "ReportTestKit.h"

#include "report/AmountCells.h"
#include "report/ReportRenderer.h"
#include "report/ReportUnits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace ReportTestKit;

namespace {

// A small free-form template: one text and one money box.
QByteArray smallTemplate(const QString &text, const QString &moneyText = QStringLiteral("[Money]"), int cells = 11)
{
    // Memo1's top is 10 mm and MoneyMemo1's top is 20 mm. prepareText keeps items whose top is
    // under 15 and moneyCells keeps items whose top is 20 or more, so moving either box vertically
    // breaks both helpers.
    QJsonObject textObject{{"type", "text"}, {"name", "Memo1"}, {"x", 10}, {"y", 10}, {"w", 80}, {"h", 8}, {"text", text}};
    // The money box's cell count comes from the caller and defaults to 11. damagedTemplates sets
    // it to 40 to check that a template with too many cells is refused.
    QJsonObject money{{"type", "money"}, {"name", "MoneyMemo1"}, {"x", 10}, {"y", 20}, {"w", 66}, {"h", 8},
                      {"text", moneyText}, {"cells", cells}};
    QJsonObject page{{"width", 240}, {"height", 80}, {"objects", QJsonArray{textObject, money}}};
    // The tests rely on these template values. skr prints "stored", Money is 0, and Twice is the
    // expression [Money]*2, so it prints 0 until Money is set.
    QJsonArray variables{QJsonObject{{"name", "Money"}, {"type", "number"}, {"value", "0"}},
                         QJsonObject{{"name", "skr"}, {"type", "text"}, {"value", "stored"}},
                         QJsonObject{{"name", "Twice"}, {"type", "expression"}, {"value", "[Money]*2"}}};
    // damagedTemplates changes kind and version here and expects each change to be refused.
    QJsonObject root{{"format", "tallyfern-report"}, {"version", 1}, {"kind", "freeform"}, {"variables", variables},
                     {"pages", QJsonArray{page}}};
    return QJsonDocument(root).toJson();
}

// One literal text in a box of w x h mm at `size` points.
QByteArray oneTextTemplate(const QString &text, double w, double h, double size, bool wrap)
{
    // Because literal is true, the text is printed exactly as typed with no bracket parsing. The
    // box size is in mm and the font size is in points, which is what the fitting tests vary.
    QJsonObject o{{"type", "text"}, {"name", "Memo1"}, {"x", 10}, {"y", 10}, {"w", w}, {"h", h}, {"text", text},
                  {"literal", true}, {"wrap", wrap}, {"font", QJsonObject{{"family", "Noto Sans CJK SC"}, {"size", size}}}};
    QJsonObject page{{"width", 200}, {"height", 100}, {"objects", QJsonArray{o}}};
    QJsonObject root{{"format", "tallyfern-report"}, {"version", 1}, {"kind", "freeform"}, {"pages", QJsonArray{page}}};
    return QJsonDocument(root).toJson();
}

// Returns the text of the first text item on page one whose top is above 15 mm, which is Memo1.
// Returns "<error>" when prepare fails and an empty string when no such item exists. The failure
// reason is copied into error whenever error is non-null, even when prepare succeeds.
QString prepareText(ReportEngine &engine, QString *error = nullptr)
{
    QString reason;
    const auto r = engine.prepare(&reason);
    if (error)
        *error = reason;
    if (!r)
        return QStringLiteral("<error>");
    for (const PreparedItem &item : r->pages[0].items)
        if (item.kind == PreparedItem::Kind::Text && item.rect.y() < 15)
            return item.text;
    return {};
}

// Collects, in item order, the text of every text item on page one whose top is at 20 mm or lower,
// which means the money box's output. moneyBox compares the result against the non-empty cells
// left to right. plainAmountBox expects a single text here.
QStringList moneyCells(const PreparedReport &r)
{
    QStringList cells;
    for (const PreparedItem &item : r.pages[0].items)
        if (item.kind == PreparedItem::Kind::Text && item.rect.y() >= 20)
            cells << item.text;
    return cells;
}

} // namespace

// Each slot loads a template into its own ReportEngine, prepares it, and checks the prepared items
// or the refusal reason.
class TestReportEngine : public QObject
{
    Q_OBJECT

private slots:
    void expressions_data();
    void expressions();
    void literalTextsAreNeverParsed();
    void variablesKeepTheTemplateValueUntilSet();
    void userFunctionEvaluatesInTheCallingEngine();
    void moneyBox_data();
    void moneyBox();
    void amountCellLayout();
    void plainAmountBox();
    void textThatDoesNotFit_data();
    void textThatDoesNotFit();
    void views();
    void damagedTemplates_data();
    void damagedTemplates();
    void roundTripIsByteStable();
    void gridTemplate();
    void shippedTemplates_data();
    void shippedTemplates();
    void shippedIndexAndChequeFile();
};

// Each row becomes Memo1's text. The expected value is the printed text, or "<error>" when prepare
// must fail. In that case expressions() also requires the reason to name Memo1.
void TestReportEngine::expressions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The expected "2.1" shows decimal arithmetic. A binary double would give 2.0999... here.
    QTest::newRow("decimal arithmetic") << "[0.7*3]" << "2.1";
    QTest::newRow("capitals of 0.7*3") << "[my_DXZH(0.7*3)]" << "贰圆壹角整";
    QTest::newRow("function name in any case") << "[MY_dxzh(1234.56)]" << "壹仟贰佰叁拾肆圆伍角陆分";
    QTest::newRow("division has 15 digits") << "[1/3]" << "0.333333333333333";
    QTest::newRow("nested calls") << "[FormatFloat('#,##0.00', [Money] + 1234.5)]" << "1,234.50";
    // Twice is the template's stored expression [Money]*2. Money is still 0, so Twice prints 0.
    QTest::newRow("stored expression variable") << "[Twice]" << "0";
    QTest::newRow("IIF mark set") << "[IIF(1 = 1, '√', '')]" << "√";
    // The condition is false because Money is 0, so IIF yields an empty string and only the
    // trailing literal x is printed.
    QTest::newRow("IIF mark clear") << "[IIF([Money] > 0, '√', '')]x" << "x";
    QTest::newRow("text and expressions") << "A[1+1]B[skr]" << "A2Bstored";
    QTest::newRow("FormatDateTime") << "[FormatDateTime('yyyy-mm-dd hh:nn', '2011-3-9 8:05:00')]" << "2011-03-09 08:05";
    QTest::newRow("FormatDateTime short") << "[FormatDateTime('yyyy年m月d日', '2011-3-9')]" << "2011年3月9日";
    // 19.99*100 is exactly 1999 in decimal arithmetic, so the digit at position 1 is 9.
    QTest::newRow("GetWNum rounds 19.99*100") << "[GetWNum(19.99*100, 1)]" << "9";
    QTest::newRow("GetWNum digit 4") << "[GetWNum(1234, 4)]" << "1";
    // 1234 has only four digits, so asking for position 6 yields 0 instead of an error.
    QTest::newRow("GetWNum past the digits") << "[GetWNum(1234, 6)]" << "0";
    QTest::newRow("leading zeros read as number") << "['0012.5' * 1]" << "12.5";
    QTest::newRow("unknown variable") << "[nosuch]" << "<error>";
    QTest::newRow("unknown function") << "[NoSuch(1)]" << "<error>";
    QTest::newRow("wrong argument count") << "[IIF(1, 2)]" << "<error>";
    QTest::newRow("division by zero") << "[1/0]" << "<error>";
}

void TestReportEngine::expressions()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    ReportEngine engine(ReportKind::FreeForm);
    QString error;
    QVERIFY2(engine.loadFromData(smallTemplate(text), QStringLiteral("t"), &error), qPrintable(error));
    // sampleFunctions() provides the user functions these rows call, such as my_DXZH. Without a
    // handler, those names would be unknown and prepare would fail.
    engine.setUserFunctionHandler(sampleFunctions());
    QCOMPARE(prepareText(engine, &error), expected);
    if (expected == u"<error>") // the reason names the report and the object
        QVERIFY2(error.contains(u"Memo1"), qPrintable(error));
}

// The variable is declared as skr but set as SKR, so variable names match regardless of case. The
// value contains brackets and must not be evaluated.
void TestReportEngine::literalTextsAreNeverParsed()
{
    ReportEngine engine(ReportKind::FreeForm);
    QVERIFY(engine.loadFromData(smallTemplate(QStringLiteral("[skr]")), QStringLiteral("t"), nullptr));
    engine.setText(QStringLiteral("SKR"), QStringLiteral("[深圳]某公司"));
    QCOMPARE(prepareText(engine), QStringLiteral("[深圳]某公司"));
    // A view text set by the print is printed as typed too.
    QVERIFY(engine.setViewText(QStringLiteral("memo1"), QStringLiteral("[Money]*2 'x'")));
    QCOMPARE(prepareText(engine), QStringLiteral("[Money]*2 'x'"));
}

void TestReportEngine::variablesKeepTheTemplateValueUntilSet()
{
    ReportEngine engine(ReportKind::FreeForm);
    QVERIFY(engine.loadFromData(smallTemplate(QStringLiteral("[skr]|[Twice]")), QStringLiteral("t"), nullptr));
    QCOMPARE(prepareText(engine), QStringLiteral("stored|0"));
    // Setting money in lower case changes the template's Money variable. Twice then becomes
    // 12.5*2, which prints as 25.
    engine.setValue(QStringLiteral("money"), ReportValue::number(*ReportDecimal::parse(u"12.5")));
    QCOMPARE(prepareText(engine), QStringLiteral("stored|25"));
    // A fresh load forgets what the last print set.
    QVERIFY(engine.loadFromData(smallTemplate(QStringLiteral("[skr]|[Twice]")), QStringLiteral("t"), nullptr));
    QCOMPARE(prepareText(engine), QStringLiteral("stored|0"));
}

// The handler receives the argument exactly as the calling engine evaluated it. seen records that
// argument as "1234.56".
void TestReportEngine::userFunctionEvaluatesInTheCallingEngine()
{
    ReportEngine freeForm(ReportKind::FreeForm);
    QVERIFY(freeForm.loadFromData(smallTemplate(QStringLiteral("[my_DXZH([Money])]")), QStringLiteral("t"), nullptr));
    QStringList seen;
    freeForm.setUserFunctionHandler(sampleFunctions(&seen));
    freeForm.setValue(QStringLiteral("Money"), ReportValue::number(*ReportDecimal::parse(u"1234.56")));
    QCOMPARE(prepareText(freeForm), QStringLiteral("壹仟贰佰叁拾肆圆伍角陆分"));
    // A handler that does not know the name leaves it unknown: a prepare error, nothing printed.
    freeForm.setUserFunctionHandler([](const QString &, ReportFunctionCall &, ReportValue &) { return false; });
    QString error;
    QVERIFY(!freeForm.prepare(&error));
    QVERIFY2(error.contains(u"my_DXZH"), qPrintable(error));
    QCOMPARE(seen, QStringList{QStringLiteral("1234.56")});
}

// Each amount is wrapped in brackets and becomes the money box's expression. expected lists the
// cells that carry text, so blank leading cells do not appear.
void TestReportEngine::moneyBox_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("cells");
    QTest::addColumn<QString>("expected"); // the non-empty cells, left to right; "<error>" when refused
    QTest::newRow("1234.5") << "1234.5" << 11 << "￥,1,2,3,4,5,0";
    // 0.005 rounds to 0.01, which fills three cells after the symbol: 0, 0 and 1.
    QTest::newRow("rounded to cents") << "0.005" << 11 << "￥,0,0,1";
    // Ten digits plus the symbol fill all 11 cells exactly.
    QTest::newRow("largest that fits") << "99999999.99" << 11 << "￥,9,9,9,9,9,9,9,9,9,9";
    // 1000000000.00 needs 12 digits, which is more than the 11 cells, so prepare is refused and
    // the reason names MoneyMemo1.
    QTest::newRow("too large for the box") << "1000000000" << 11 << "<error>";
    QTest::newRow("text amount") << "'1234.50'" << 11 << "￥,1,2,3,4,5,0";
    QTest::newRow("empty leaves cells blank") << "''" << 11 << "";
    QTest::newRow("not a number") << "'12a'" << 11 << "<error>";
}

void TestReportEngine::moneyBox()
{
    QFETCH(QString, amount);
    QFETCH(int, cells);
    QFETCH(QString, expected);
    ReportEngine engine(ReportKind::FreeForm);
    // Memo1 is given the plain text x, so any failure here can only come from the money box.
    QVERIFY(engine.loadFromData(smallTemplate(QStringLiteral("x"), u'[' + amount + u']', cells), QStringLiteral("t"), nullptr));
    QString error;
    const auto r = engine.prepare(&error);
    if (expected == u"<error>") {
        QVERIFY(!r);
        QVERIFY2(error.contains(u"MoneyMemo1"), qPrintable(error));
        return;
    }
    QVERIFY2(r, qPrintable(error));
    QCOMPARE(moneyCells(*r).join(u','), expected);
    // The symbol goes where the amount-cell widget puts it.
    QVERIFY(engine.setMoneySymbol(QStringLiteral("moneymemo1"), QStringLiteral("US$")));
    QVERIFY(!engine.setMoneySymbol(QStringLiteral("Memo1"), QStringLiteral("US$"))); // not a money box
}

// The AmountCells functions are checked directly here, without building an engine.
void TestReportEngine::amountCellLayout()
{
    // The widget's worked example: N = 11, D = 2, "￥", 1234.50.
    const AmountCellContent c = amountCellContent(QStringLiteral("1234.50"), 11, 2, QStringLiteral("￥"), false);
    // 1234.50 has six digits and there are 11 cells, so the digits take cells 5 to 10 and the
    // symbol goes just before them in cell 4.
    QCOMPARE(c.firstCell, 5);
    QCOMPARE(c.symbolCell, 4);
    QCOMPARE(c.cells.mid(4).join(u','), QStringLiteral("￥,1,2,3,4,5,0"));
    // With the last argument true, the symbol moves to cell 0 instead of sitting next to the
    // digits.
    const AmountCellContent aligned = amountCellContent(QStringLiteral("1234.50"), 11, 2, QStringLiteral("￥"), true);
    QCOMPARE(aligned.symbolCell, 0);
    // This amount has more digits than there are cells. It is flagged as overflow, and the symbol
    // plus ten asterisks fill the box.
    const AmountCellContent over = amountCellContent(QStringLiteral("10000000000.00"), 11, 2, QStringLiteral("￥"), false);
    QVERIFY(over.overflow);
    QCOMPARE(over.cells.join(QString()), QStringLiteral("￥**********"));
    // A stub's amount as one text.
    QCOMPARE(amountPlainText(QStringLiteral("1234.56"), QStringLiteral("￥")), QStringLiteral("￥1,234.56"));
    // A negative amount puts its minus sign before the symbol and groups the digits by thousands.
    QCOMPARE(amountPlainText(QStringLiteral("-1234567.00"), QStringLiteral("US$")), QStringLiteral("-US$1,234,567.00"));
    // An empty symbol adds no prefix at all.
    QCOMPARE(amountPlainText(QStringLiteral("999"), QString()), QStringLiteral("999"));
    const AmountCellGeometry g = amountCellGeometry(100, 11, 1);
    QCOMPARE(g.cellWidth, 8);
    QCOMPARE(g.remainder, 2);
    // cellAt at a cell's left edge gives back that cell. At the left edge of a separator line it
    // gives -1, so lines belong to no cell.
    QCOMPARE(g.cellAt(g.cellLeft(10)), 10);
    QCOMPARE(g.cellAt(g.lineLeft(3)), -1);
}

// A money box set to print its amount as one text: fitted like a text, refused like an amount.
void TestReportEngine::plainAmountBox()
{
    // QJsonValue::toArray and toObject return copies. Each nested level must therefore be written
    // back, innermost first, or the change is lost.
    QJsonObject root = QJsonDocument::fromJson(smallTemplate(QStringLiteral("x"))).object();
    QJsonArray pages = root["pages"].toArray();
    QJsonObject page = pages[0].toObject();
    QJsonArray objects = page["objects"].toArray();
    QJsonObject money = objects[1].toObject();
    money["plain"] = true;
    // At 15 mm wide, the money box is narrow enough that the formatted amount has to be fitted
    // like a text.
    money["w"] = 15;
    objects[1] = money;
    page["objects"] = objects;
    pages[0] = page;
    root["pages"] = pages;
    ReportEngine engine(ReportKind::FreeForm);
    QString error;
    QVERIFY2(engine.loadFromData(QJsonDocument(root).toJson(), QStringLiteral("t"), &error), qPrintable(error));
    // The plain flag must survive saving.
    QVERIFY(engine.saveToData().contains("\"plain\": true"));

    engine.setValue(QStringLiteral("Money"), ReportValue::number(*ReportDecimal::parse(u"1234.56")));
    auto r = engine.prepare(&error);
    QVERIFY2(r, qPrintable(error));
    // In plain mode, the amount prints as one grouped text with its symbol, in the box's own rect.
    QCOMPARE(moneyCells(*r), QStringList{QStringLiteral("￥1,234.56")});
    QCOMPARE(r->pages[0].items.last().rect, QRectF(10, 20, 15, 8));

    // This amount is too wide for 15 mm even at the smallest size, so the plain box is refused the
    // way an overflowing amount is.
    engine.setValue(QStringLiteral("Money"), ReportValue::number(*ReportDecimal::parse(u"98765432109876.54")));
    QVERIFY(!engine.prepare(&error));
    QVERIFY2(error.contains(QStringLiteral("金额框“MoneyMemo1”")), qPrintable(error));
}

void TestReportEngine::textThatDoesNotFit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSizeF>("box"); // mm
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<int>("fit");    // ReportTextFit
    QTest::addColumn<double>("size"); // the object's own, in points

    // The widths below scale from this measurement. For example, at 6 pt the address needs about
    // 56*0.6, roughly 34 mm, so a 20 mm box cannot hold it on one line.
    const QString address = QStringLiteral("深圳市福田区深南大道一号示例大厦"); // 16 ideographs, 56 mm at 10 pt
    const int fits = int(ReportTextFit::Fits), wraps = int(ReportTextFit::Wraps), shrinks = int(ReportTextFit::Shrinks),
              refused = int(ReportTextFit::Refused);
    QTest::newRow("fits as it is") << address << QSizeF(80, 8) << false << fits << 10.0;
    // An empty text fits even in a 5 by 1 mm box.
    QTest::newRow("empty") << QString() << QSizeF(5, 1) << false << fits << 10.0;
    // In a 40 mm box, the 56 mm line breaks into two lines. Two lines fit in 12 mm at 10 pt, so no
    // shrinking is needed.
    QTest::newRow("wraps where the object wraps") << address << QSizeF(40, 12) << true << wraps << 10.0;
    // Without wrapping, the text must shrink below 10 pt so that 56 mm becomes at most 40 mm.
    QTest::newRow("one line shrinks") << address << QSizeF(40, 8) << false << shrinks << 10.0;
    QTest::newRow("too many lines shrink") << address + address << QSizeF(40, 12) << true << shrinks << 10.0;
    QTest::newRow("too wide at 6 pt") << address << QSizeF(20, 8) << false << refused << 10.0;
    // A 1.5 mm tall box is lower than one line even at the minimum size.
    QTest::newRow("too low for any size") << QStringLiteral("示例") << QSizeF(80, 1.5) << false << refused << 10.0;
    QTest::newRow("wrapped, too much even at 6 pt") << address.repeated(4) << QSizeF(20, 8) << true << refused << 10.0;
    QTest::newRow("a page of text in a small box") << address.repeated(13) << QSizeF(30, 10) << true << refused << 10.0;
    // 1250 copies of the 16-character address make 20000 characters, which stresses the fitting
    // search.
    QTest::newRow("twenty thousand characters") << address.repeated(1250) << QSizeF(200, 280) << true << refused << 10.0;
    QTest::newRow("a long text shrinks far") << address.repeated(4) << QSizeF(60, 12) << true << shrinks << 10.0;
    // A large face leaves some four hundred half points to search between it and the floor.
    QTest::newRow("200 pt, shrinks to fit") << address << QSizeF(60, 12) << true << shrinks << 200.0;
    QTest::newRow("200 pt, 200 characters in a small box") << address.repeated(13).left(200) << QSizeF(30, 10) << true
                                                          << refused << 200.0;
    QTest::newRow("200 pt, twenty thousand characters") << address.repeated(1250) << QSizeF(200, 280) << false
                                                       << refused << 200.0;
}

// A text wraps where its object wraps, else shrinks down to 6 pt, else the print is refused
// naming the object: nothing is ever cut at the edge of its box.
void TestReportEngine::textThatDoesNotFit()
{
    QFETCH(QString, text);
    QFETCH(QSizeF, box);
    QFETCH(bool, wrap);
    QFETCH(int, fit);
    QFETCH(double, size);

    ReportEngine engine(ReportKind::FreeForm);
    QString error;
    QVERIFY2(engine.loadFromData(oneTextTemplate(text, box.width(), box.height(), size, wrap), QStringLiteral("t"), &error),
             qPrintable(error));
    // Fitting is computed directly on the loaded object so that prepare can be checked against the
    // same result.
    const ReportObject &object = engine.document().pages[0].objects[0];
    const ReportTextFitting fitting = reportFitText(object, text);
    QCOMPARE(int(fitting.fit), fit);

    const auto r = engine.prepare(&error);
    if (fit == int(ReportTextFit::Refused)) {
        QVERIFY(!r);
        // The refusal must quote the object's name and include the start of the offending text.
        QVERIFY2(error.contains(QStringLiteral("“Memo1”")) && error.contains(text.left(8)), qPrintable(error));
        return;
    }
    QVERIFY2(r, qPrintable(error));
    const PreparedItem &item = r->pages[0].items[0];
    // The prepared font size is the one reportFitText chose, so prepare and the fitting function
    // cannot drift apart.
    QCOMPARE(item.font.size, fitting.pointSize);
    QCOMPARE(bool(item.flags & Qt::TextWordWrap), wrap);
    if (fit == int(ReportTextFit::Shrinks)) {
        QVERIFY(item.font.size >= ReportMinTextPointSize && item.font.size < size);
        // The largest half point that fits: half a point more does not.
        QVERIFY(!reportTextFits(item.text, item.font, item.font.size + 0.5, item.rect.size(), item.flags));
    } else
        QCOMPARE(item.font.size, size);
    // What the renderer draws is what fits: nothing is clipped.
    QVERIFY(text.isEmpty() || reportTextFits(item.text, item.font, item.font.size, item.rect.size(), item.flags));
    // For a Wraps row, wrapping is what made the text fit. Without the word-wrap flag, the same
    // text must fail to fit.
    if (fit == int(ReportTextFit::Wraps))
        QVERIFY(!reportTextFits(item.text, item.font, item.font.size, item.rect.size(), item.flags & ~Qt::TextWordWrap));
}

// View lookups ignore case, and views report their size in 1/96 inch.
void TestReportEngine::views()
{
    ReportEngine engine(ReportKind::FreeForm);
    QVERIFY(engine.loadFromData(smallTemplate(QStringLiteral("x")), QStringLiteral("t"), nullptr));
    // 80 mm x 8 mm in 1/96 inch.
    const auto size = engine.viewSize(QStringLiteral("MEMO1"));
    QVERIFY(size);
    // Memo1 is 80 mm wide: 80/25.4*96 is about 302.4, which rounds to 302. Its 8 mm height becomes
    // about 30.
    QCOMPARE(qRound(size->width()), qRound(80 / 25.4 * 96));
    QCOMPARE(qRound(size->height()), qRound(8 / 25.4 * 96));
    QVERIFY(engine.isNameViewLargeEnough(QStringLiteral("Memo1")));
    QVERIFY(!engine.hasView(QStringLiteral("Memo2")));
    QVERIFY(!engine.viewSize(QStringLiteral("Memo2")));
    // These three calls bracket the threshold: a name view needs at least 30 wide and 4 high.
    // Memo1, at 80 by 8, passes.
    QVERIFY(!ReportUnits::nameViewLargeEnough(29.9, 10));
    QVERIFY(!ReportUnits::nameViewLargeEnough(30, 3.9));
    QVERIFY(ReportUnits::nameViewLargeEnough(30, 4));
    // An empty view text is accepted and prints as empty.
    QVERIFY(engine.setViewText(QStringLiteral("Memo1"), QString()));
    QCOMPARE(prepareText(engine), QString());
    QVERIFY(engine.setViewPrintable(QStringLiteral("Memo1"), false));
    // Setters on views return false when the name is unknown.
    QVERIFY(!engine.setViewPrintable(QStringLiteral("nosuch"), false));
}

void TestReportEngine::damagedTemplates_data()
{
    // reason is a substring the error must contain. An empty reason accepts any message, as long
    // as it still names the template.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("reason");
    const QByteArray good = smallTemplate(QStringLiteral("x"));
    // Parses the good template, applies one change, and serializes it again. Every row therefore
    // differs from a loadable template in exactly one way.
    const auto edit = [&](auto change) {
        QJsonObject root = QJsonDocument::fromJson(good).object();
        change(root);
        return QJsonDocument(root).toJson();
    };
    // Edits object 0 (Memo1) or object 1 (MoneyMemo1) on page one, writing each copied level back.
    const auto editObject = [&](int index, auto change) {
        return edit([&](QJsonObject &root) {
            QJsonArray pages = root["pages"].toArray();
            QJsonObject page = pages[0].toObject();
            QJsonArray objects = page["objects"].toArray();
            QJsonObject o = objects[index].toObject();
            change(o, objects);
            objects[index] = o;
            page["objects"] = objects;
            pages[0] = page;
            root["pages"] = pages;
        });
    };
    QTest::newRow("truncated") << good.left(good.size() / 2) << "";
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("not ours") << QByteArray("{\"pages\": []}") << "";
    // These byte replacements match QJsonDocument's indented output, which writes a space after
    // each colon. If the format differed, the replacement would do nothing and the row would load
    // a good template.
    QTest::newRow("NaN size") << QByteArray(good).replace("\"width\": 240", "\"width\": NaN") << "";
    QTest::newRow("huge size") << QByteArray(good).replace("\"width\": 240", "\"width\": 1e999") << "";
    QTest::newRow("negative height") << QByteArray(good).replace("\"height\": 80", "\"height\": -80") << "";
    QTest::newRow("wrong kind") << edit([](QJsonObject &r) { r["kind"] = "grid"; }) << "";
    QTest::newRow("no pages") << edit([](QJsonObject &r) { r["pages"] = QJsonArray(); }) << "";
    QTest::newRow("later version") << edit([](QJsonObject &r) { r["version"] = 2; }) << "";
    // MEMO1 differs from Memo1 only in case, so the load fails on a duplicate name.
    QTest::newRow("names equal but for case") << editObject(1, [](QJsonObject &o, QJsonArray &) { o["name"] = "MEMO1"; }) << "MEMO1";
    // The picture's data is base64 of bytes that do not decode as an image. The reason must name
    // the picture.
    QTest::newRow("bad picture") << editObject(1, [](QJsonObject &o, QJsonArray &) {
        o = QJsonObject{{"type", "picture"}, {"name", "Pic"}, {"w", 10}, {"h", 10},
                        {"data", QString::fromLatin1(QByteArray("\x89PNG\r\n\x1a\nbroken").toBase64())}};
    }) << "Pic";
    QTest::newRow("bad expression") << editObject(0, [](QJsonObject &o, QJsonArray &) { o["text"] = "[1 +]"; }) << "Memo1";
    QTest::newRow("too many cells") << editObject(1, [](QJsonObject &o, QJsonArray &) { o["cells"] = 40; }) << "金额格数";
    // A grid cell position is not allowed on a free-form page.
    QTest::newRow("cell outside a free-form page")
        << editObject(0, [](QJsonObject &o, QJsonArray &) { o["cell"] = QJsonObject{{"row", 0}, {"column", 0}}; }) << "单元格";
    QTest::newRow("bad colour") << editObject(0, [](QJsonObject &o, QJsonArray &) { o["color"] = "red"; }) << "颜色";
    // MONEY repeats the Money variable up to case.
    QTest::newRow("variable twice") << edit([](QJsonObject &r) {
        QJsonArray v = r["variables"].toArray();
        v.append(QJsonObject{{"name", "MONEY"}, {"type", "text"}});
        r["variables"] = v;
    }) << "MONEY";
    // A grid template whose cell lies outside its grid.
    QJsonObject cell{{"type", "text"}, {"name", "C"}, {"text", "x"}, {"cell", QJsonObject{{"row", 2}, {"column", 0}}}};
    QJsonObject grid{{"left", 10}, {"top", 10}, {"columns", QJsonArray{20, 30}}, {"rows", QJsonArray{8, 8}}};
    QJsonObject page{{"width", 210}, {"height", 297}, {"grid", grid}, {"objects", QJsonArray{cell}}};
    QJsonObject root{{"format", "tallyfern-report"}, {"version", 1}, {"kind", "grid"}, {"pages", QJsonArray{page}}};
    QTest::newRow("grid cell outside the grid") << QJsonDocument(root).toJson() << "C";
}

// Loads a good template first, so the test can show that a failed load leaves the earlier report
// in place.
void TestReportEngine::damagedTemplates()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, reason);
    ReportEngine engine(ReportKind::FreeForm);
    QVERIFY(engine.loadFromData(smallTemplate(QStringLiteral("previous")), QStringLiteral("t"), nullptr));
    QString error;
    // The template name passed here must appear in the error.
    QVERIFY(!engine.loadFromData(data, QStringLiteral("坏模板"), &error));
    QVERIFY2(error.contains(u"坏模板"), qPrintable(error)); // the error names the template
    QVERIFY2(error.contains(reason), qPrintable(error));
    QCOMPARE(prepareText(engine), QStringLiteral("previous")); // and the engine keeps its report
}

// The shipped files must match byte for byte. smallTemplate's output is not in the engine's own
// form, so its check is instead that a second save equals the first.
void TestReportEngine::roundTripIsByteStable()
{
    for (const Sample &s : samples()) {
        ReportEngine engine(ReportKind::FreeForm);
        const QByteArray shipped = shippedTemplate(s.code);
        QString error;
        QVERIFY2(engine.loadFromData(shipped, s.code, &error), qPrintable(error));
        // The shipped files are in the engine's own form: saving what was loaded gives the same bytes.
        QCOMPARE(engine.saveToData(), shipped);
    }
    ReportEngine engine(ReportKind::FreeForm);
    QVERIFY(engine.loadFromData(smallTemplate(QStringLiteral("x")), QStringLiteral("t"), nullptr));
    const QByteArray once = engine.saveToData();
    QVERIFY(engine.loadFromData(once, QStringLiteral("t"), nullptr));
    QCOMPARE(engine.saveToData(), once);
}

void TestReportEngine::gridTemplate()
{
    // Head spans both columns of row 0, and Payee fills row 1, column 1.
    QJsonArray cells{
        QJsonObject{{"type", "text"}, {"name", "Head"}, {"text", "收款人"}, {"cell", QJsonObject{{"row", 0}, {"column", 0}, {"columnSpan", 2}}}},
        QJsonObject{{"type", "text"}, {"name", "Payee"}, {"text", "[skr]"}, {"cell", QJsonObject{{"row", 1}, {"column", 1}}}},
    };
    // Columns are 20 and 30 mm wide and rows are 8 and 6 mm high, starting at (10, 20). Payee's
    // cell is therefore x = 10+20 = 30, y = 20+8 = 28, 30 wide and 6 high.
    QJsonObject grid{{"left", 10}, {"top", 20}, {"columns", QJsonArray{20, 30}}, {"rows", QJsonArray{8, 6}}};
    QJsonObject page{{"width", 210}, {"height", 297}, {"grid", grid}, {"objects", cells}};
    QJsonObject root{{"format", "tallyfern-report"}, {"version", 1}, {"kind", "grid"},
                     {"variables", QJsonArray{QJsonObject{{"name", "skr"}}}}, {"pages", QJsonArray{page}}};
    const QByteArray data = QJsonDocument(root).toJson();

    ReportEngine freeForm(ReportKind::FreeForm);
    QString error;
    // Each engine accepts only its own kind of template.
    QVERIFY(!freeForm.loadFromData(data, QStringLiteral("g"), &error)); // the free-form engine refuses it
    ReportEngine gridEngine(ReportKind::Grid);
    QVERIFY2(gridEngine.loadFromData(data, QStringLiteral("g"), &error), qPrintable(error));
    // skr is declared with just a name, and setText supplies its value.
    gridEngine.setText(QStringLiteral("skr"), QStringLiteral("某公司"));
    const auto size = gridEngine.viewSize(QStringLiteral("payee"));
    QVERIFY(size);
    // Payee's view width is column 1's 30 mm in 1/96 inch.
    QCOMPARE(qRound(size->width()), qRound(30 / 25.4 * 96));
    const auto r = gridEngine.prepare(&error);
    QVERIFY2(r, qPrintable(error));
    bool found = false;
    int lines = 0;
    for (const PreparedItem &item : r->pages[0].items) {
        if (item.kind == PreparedItem::Kind::Text && item.text == u"某公司") {
            QCOMPARE(item.rect, QRectF(30, 28, 30, 6)); // the cell became a positioned box
            found = true;
        }
        lines += item.kind == PreparedItem::Kind::Line;
    }
    QVERIFY(found);
    QCOMPARE(lines, 9); // each cell border once; the spanned cell has no inner line
}

void TestReportEngine::shippedTemplates_data()
{
    // Each row carries an index into samples() and is named after the sample's code, so each
    // shipped template passes or fails separately.
    QTest::addColumn<int>("index");
    const auto all = samples();
    for (int i = 0; i < all.size(); ++i)
        QTest::newRow(qPrintable(all[i].code)) << i;
}

// The template is prepared twice: once as loaded and once with a print's sample values. Between
// the two, the test checks that the views a print uses exist.
void TestReportEngine::shippedTemplates()
{
    QFETCH(int, index);
    const Sample s = samples()[index];
    ReportEngine engine(ReportKind::FreeForm);
    QString error;
    QVERIFY2(engine.loadFromData(shippedTemplate(s.code), s.code, &error), qPrintable(error));
    engine.setUserFunctionHandler(sampleFunctions());

    // As freshly loaded, with only the template's own values.
    QVERIFY2(engine.prepare(&error), qPrintable(error));

    // Every variable a print sets is in the dictionary (so what a print leaves unset has a value).
    for (const QString &v : s.textVariables + s.otherVariables)
        QVERIFY2(engine.value(v), qPrintable(s.code + u' ' + v));
    if (!s.nameView.isEmpty())
        QVERIFY2(engine.isNameViewLargeEnough(s.nameView), qPrintable(s.nameView));
    for (const QString &m : s.moneyViews)
        QVERIFY2(engine.isMoneyView(m), qPrintable(m));
    for (const QString &o : s.optionViews)
        QVERIFY2(engine.hasView(o), qPrintable(o));
    // Every shipped template has a FormPicture view. The final loop requires every picture item to
    // be non-printable.
    QVERIFY(engine.hasView(QStringLiteral("FormPicture")));

    // These steps mirror a print: set the sample values, change the money symbol, and clear each
    // option view.
    setSampleValues(engine, s);
    for (const QString &m : s.moneyViews)
        QVERIFY(engine.setMoneySymbol(m, QStringLiteral("US$")));
    for (const QString &o : s.optionViews)
        QVERIFY(engine.setViewText(o, QString()));
    const auto r = engine.prepare(&error);
    QVERIFY2(r, qPrintable(error));
    QCOMPARE(r->pages.size(), 1);
    // Every printed text lies on the paper, and the form's picture never prints.
    const QRectF paper(QPointF(0, 0), r->pages[0].size);
    // Text items must lie entirely inside the paper's rect, which is page one's size from the
    // origin.
    for (const PreparedItem &item : r->pages[0].items) {
        if (item.kind == PreparedItem::Kind::Picture)
            QVERIFY(!item.printable);
        else if (item.kind == PreparedItem::Kind::Text)
            QVERIFY2(paper.contains(item.rect), qPrintable(item.text));
    }
}

// Checks the shipped template index: seven entries coded 001 to 007, each with typeCode equal to
// its code, none of them grid templates, names of at most 30 characters, and only 001 marked
// noDelete.
void TestReportEngine::shippedIndexAndChequeFile()
{
    const QJsonArray index = QJsonDocument::fromJson(readFile(sourceDir() + QStringLiteral("/resources/templates/index.json"))).array();
    QCOMPARE(index.size(), 7);
    QStringList codes;
    for (const QJsonValue &v : index) {
        const QJsonObject t = v.toObject();
        codes << t["code"].toString();
        QCOMPARE(t["typeCode"].toString(), t["code"].toString());
        QVERIFY(!t["isGrid"].toBool());
        QVERIFY(t["name"].toString().size() <= 30);
        QCOMPARE(t["noDelete"].toBool(), t["code"].toString() == u"001");
    }
    QCOMPARE(codes, QStringLiteral("001 002 003 004 005 006 007").split(u' '));
    QCOMPARE(index[0].toObject()["name"].toString(), QStringLiteral("通用支票"));
    // The built-in cheque file holds the same bytes as the stored template.
    QCOMPARE(readFile(sourceDir() + QStringLiteral("/resources/mb/通用支票2010.rmf")), shippedTemplate(QStringLiteral("001")));
}

QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
