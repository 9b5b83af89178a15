// The amount-cell widgets: where every character of an amount lands, what is painted there,
// the caption row, and the edit's keys, caret, focus and read-only and disabled states.
#include "bills/entry/CurrencyEditUnit.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// Parses a literal used as test input; the literals here are expected to parse, so the result is
// unwrapped with value() straight away.
Money money(const char *text)
{
    return Money::parse(QString::fromLatin1(text)).value();
}

// One character per cell, "_" for a blank cell.
QString cellsAsText(const AmountCellContent &c)
{
    // Every entry of cells adds exactly one character here, so each expected string has one
    // character per cell, cell 0 first.
    QString s;
    for (const QString &cell : c.cells)
        s += cell.isEmpty() ? QStringLiteral("_") : cell;
    return s;
}

} // namespace

// Each slot with a _data twin is run once per row that the twin adds; the slot reads that row's
// columns with QFETCH.
class TestAmountCells : public QObject
{
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void paintingFollowsTheLayout();
    void wideSymbolStaysInTheBox_data();
    void wideSymbolStaysInTheBox();
    void negativeLook();
    void labelCaptions_data();
    void labelCaptions();
    void fixedCellWidthSizesTheControls();
    void outOfRangePropertiesAreIgnored();
    void keys_data();
    void keys();
    void userEditsRaiseEventsProgramSetsDoNot();
    void readOnlyKeepsValueButMovesCaret();
    void moveOut();
    void focusCaretAndBlink();
    void mousePlacesTheCaret();
    void disabledIsADisplay();
};

void TestAmountCells::layout_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("cells");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<bool>("aligned");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<QString>("expected");

    // The fullwidth yen sign is a single QChar, so in each expected string it fills exactly one
    // cell, like a digit.
    const QString y = QStringLiteral("￥");
    // With 11 cells and 2 decimals, 1234.5 becomes the six digits 123450 in cells 5 to 10, and the
    // symbol takes cell 4, just before the highest digit.
    QTest::newRow("symbol before the highest digit") << "1234.5" << 11 << 2 << y << false << false << "____￥123450";
    QTest::newRow("symbol aligned to cell 0") << "1234.5" << 11 << 2 << y << true << false << "￥____123450";
    QTest::newRow("no symbol") << "1234.5" << 11 << 2 << QString() << false << false << "_____123450";
    // 1234.565 keeps two decimals by rounding the 5 away from zero: 1234.57, shown as 123457.
    QTest::newRow("rounded half away to the cents") << "1234.565" << 11 << 2 << y << false << false << "____￥123457";
    QTest::newRow("largest that fits: symbol in cell 0") << "99999999.99" << 11 << 2 << y << false << false
                                                         << "￥9999999999";
    // 100000000 needs 9 integer and 2 decimal digits, 11 in all, but only 10 cells are left after
    // the symbol in cell 0, so every digit cell shows a star and the symbol stays.
    QTest::newRow("nine integer digits overflow") << "100000000" << 11 << 2 << y << false << false << "￥**********";
    QTest::newRow("ten thousand million") << "10000000000" << 11 << 2 << y << false << false << "￥**********";
    // 1000000000 needs 12 digit cells and only 11 exist, so with no symbol all 11 cells show
    // stars.
    QTest::newRow("overflow without symbol") << "1000000000" << 11 << 2 << QString() << false << false
                                             << "***********";
    // Unfocused, a zero value blanks every cell, the symbol included; the focused row below shows
    // 0.00 as 000 with the symbol before it.
    QTest::newRow("zero blank while unfocused") << "0" << 11 << 2 << y << false << false << "___________";
    QTest::newRow("zero shown while focused") << "0" << 11 << 2 << y << false << true << "_______￥000";
    // The minus sign gets a cell of its own between the symbol and the highest digit: cell 7 here,
    // with the symbol in cell 6.
    QTest::newRow("negative: sign left of the digits") << "-5" << 11 << 2 << y << false << false << "______￥-500";
    // With 6 cells and no decimals, 1234 fills cells 2 to 5 and the symbol sits in cell 1, leaving
    // cell 0 blank.
    QTest::newRow("no decimal cells") << "1234" << 6 << 0 << y << false << false << "_￥1234";
}

void TestAmountCells::layout()
{
    QFETCH(QString, value);
    QFETCH(int, cells);
    QFETCH(int, decimals);
    QFETCH(QString, symbol);
    QFETCH(bool, aligned);
    QFETCH(bool, focused);
    QFETCH(QString, expected);

    // The edit is parented to a window so it can take the focus once the window is shown; only the
    // rows that need the focused look show it.
    QWidget window;
    auto *edit = new TsncCurrencyEdit(&window);
    edit->setDigitalNumber(cells);
    edit->setDecimalNumber(decimals);
    edit->setCurrencySymbol(symbol);
    edit->setCurrencySymbolAligned(aligned);
    edit->setValue(Money::parse(value).value());
    if (focused) {
        window.show();
        window.activateWindow();
        edit->setFocus();
        // Activation and focus arrive through the event loop, so QTRY_VERIFY polls until the edit
        // has the focus before the cells are read.
        QTRY_VERIFY(edit->hasFocus());
    }
    QCOMPARE(cellsAsText(edit->cellContent()), expected);
}

// The image shows ink exactly in the cells that have a character, and the separator lines
// in their colours.
void TestAmountCells::paintingFollowsTheLayout()
{
    TsncCurrencyEdit edit;
    edit.setBorderStyle(AmountBorderStyle::None);
    // With no border there is no frame, so the width is 11 cells of 16 pixels plus the 10
    // one-pixel lines between them: 186 pixels.
    edit.resize(11 * 16 + 10, 24);
    edit.setDigitalNumber(11);
    edit.setValue(money("1234.5"));
    QImage image(edit.size(), QImage::Format_RGB32);
    edit.render(&image);

    const AmountCellGeometry g = edit.cellGeometry();
    const AmountCellContent content = edit.cellContent();
    const QRgb background = QColor(Qt::white).rgb();
    // Each cell's columns are scanned for any pixel that is not white. A cell should hold ink
    // exactly when cellContent gives it a character, so paint and layout agree cell by cell.
    for (int k = 0; k < 11; ++k) {
        bool ink = false;
        for (int x = g.cellLeft(k); x < g.cellLeft(k) + g.cellWidth && !ink; ++x)
            for (int yy = 0; yy < image.height() && !ink; ++yy)
                ink = image.pixel(x, yy) != background;
        QCOMPARE(ink, !content.cells[k].isEmpty());
    }
    // The line colours are never set here, so these checks depend on the defaults. The line at
    // lineLeft(9), between the units cell 8 and the first decimal cell 9, is red. The lines at
    // cells 6 and 3, which bound the groups of three integer digits, are black. Other grid lines,
    // such as the one at cell 5, are light grey.
    QCOMPARE(QColor(image.pixel(g.lineLeft(9), 5)), QColor(Qt::red));
    QCOMPARE(QColor(image.pixel(g.lineLeft(3), 5)), QColor(Qt::black));
    QCOMPARE(QColor(image.pixel(g.lineLeft(6), 5)), QColor(Qt::black));
    QCOMPARE(QColor(image.pixel(g.lineLeft(5), 5)), QColor(0xC0, 0xC0, 0xC0));
}

// Columns [from, to) of `image` that hold ink (any pixel darker than mid-grey).
static QPair<int, int> inkColumns(const QImage &image, int from, int to)
{
    // Both stay -1 if the range holds no ink; the range is clamped to the image, so callers may
    // pass bounds outside it.
    int first = -1, last = -1;
    for (int x = std::max(from, 0); x < std::min(to, image.width()); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0)
                    first = x;
                last = x;
                // One dark pixel is enough to mark the column, so the scan skips the rest of it
                // and moves to the next column.
                break;
            }
    return {first, last};
}

void TestAmountCells::wideSymbolStaysInTheBox_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<bool>("aligned");
    QTest::addColumn<bool>("smaller"); // no empty cell to take: the symbol's font shrinks
    // 1234.56 fills cells 5 to 10, so a three-character symbol can spread into the empty cells 0
    // to 4 at full size.
    QTest::newRow("takes the empty cells to its left") << "1234.56" << "US$" << false << false;
    QTest::newRow("aligned: takes the cells before the digits") << "1234.56" << "US$" << true << false;
    // 12345678.90 fills cells 1 to 10 and leaves only cell 0, so the symbol must be drawn smaller
    // to fit that one cell.
    QTest::newRow("in cell 0 with no room: smaller") << "12345678.90" << "US$" << false << true;
    QTest::newRow("a symbol that fits keeps its cell") << "1234.56" << "￥" << false << false;
}

// A symbol wider than a cell ("US$") shows whole, inside the box and clear of the digits, as
// the cheque window's cells draw it (11 cells, a 15-pixel font).
void TestAmountCells::wideSymbolStaysInTheBox()
{
    QFETCH(QString, value);
    QFETCH(QString, symbol);
    QFETCH(bool, aligned);
    QFETCH(bool, smaller);

    TsncCurrencyEdit edit;
    edit.setBorderStyle(AmountBorderStyle::None);
    // Same 186-pixel frameless box as paintingFollowsTheLayout: 11 cells of 16 pixels and 10
    // lines.
    edit.resize(11 * 16 + 10, 24);
    edit.setDigitalNumber(11);
    QFont font = edit.font();
    font.setPixelSize(15);
    edit.setFont(font);
    // Lines out of the way: only characters are ink.
    edit.setGridLineColor(Qt::white);
    edit.setKilobitSeparatorColor(Qt::white);
    edit.setDecimalSeparatorColor(Qt::white);
    edit.setCurrencySymbolAligned(aligned);
    edit.setValue(money(value.toLatin1().constData()));
    auto paint = [&edit](const QString &s) {
        edit.setCurrencySymbol(s);
        QImage image(edit.size(), QImage::Format_RGB32);
        edit.render(&image);
        return image;
    };
    const QImage withSymbol = paint(symbol);
    // The lambda leaves the symbol empty after the second paint, so the symbol is set again before
    // the geometry and symbolPlace are read below.
    const QImage without = paint(QString());
    edit.setCurrencySymbol(symbol);

    const AmountCellGeometry g = edit.cellGeometry();
    const AmountCellContent content = edit.cellContent();
    // content.firstCell gives the left edge of the digits; everything from there to the right must
    // match, pixel for pixel, the image painted without a symbol.
    const int digitsLeft = g.cellLeft(content.firstCell);
    // The digits are painted exactly as without a symbol.
    QCOMPARE(withSymbol.copy(digitsLeft, 0, edit.width() - digitsLeft, edit.height()),
             without.copy(digitsLeft, 0, edit.width() - digitsLeft, edit.height()));

    // The symbol alone, at the cells' font, for its full ink width.
    QImage alone(200, 24, QImage::Format_RGB32);
    alone.fill(Qt::white);
    {
        QPainter p(&alone);
        p.setFont(edit.cellFont());
        p.setPen(Qt::black);
        // Drawn at x = 20 on a 200-pixel canvas with the cells' own font, the symbol is unclipped,
        // so its ink span gives the full width to compare against.
        p.drawText(20, 18, symbol);
    }
    const auto whole = inkColumns(alone, 0, alone.width());
    const int wholeWidth = whole.second - whole.first + 1;

    const auto ink = inkColumns(withSymbol, 0, digitsLeft);
    // A first ink column of 0 would mean the glyph reaches past the box's left edge. The check
    // below asks for at least one clear column before the digits start.
    QVERIFY2(ink.first > 0, "the symbol is cut at the box's left edge");
    QVERIFY2(ink.second < digitsLeft - 1, "the symbol runs into the digits");
    const int width = ink.second - ink.first + 1;
    const AmountSymbolPlace place = edit.symbolPlace();
    QCOMPARE(place.scale < 1, smaller);
    // When shrunk, the symbol must stay inside cell 0 and keep at least half its full ink width.
    // Otherwise its width must match the unclipped draw to within one pixel, and it spans more
    // than one cell only when it has more than one character.
    if (smaller) {
        QCOMPARE(place.firstCell, 0);
        QVERIFY2(ink.second < g.cellLeft(1), "the symbol leaves cell 0");
        QVERIFY(width >= wholeWidth / 2);
    } else {
        QVERIFY2(qAbs(width - wholeWidth) <= 1, qPrintable(QStringLiteral("%1 of %2 pixels").arg(width).arg(wholeWidth)));
        QCOMPARE(place.lastCell - place.firstCell > 0, symbol.size() > 1);
    }
}

void TestAmountCells::negativeLook()
{
    TsncCurrencyEdit edit;
    // By default neither the colour nor the font changes for a negative value; each flag below
    // turns one of them on separately.
    edit.setValue(money("-5"));
    QCOMPARE(edit.value(), money("-5"));
    QCOMPARE(edit.backgroundColor(), edit.color());
    edit.setShowNegativeColor(true);
    QCOMPARE(edit.backgroundColor(), QColor(Qt::red));
    QFont big = edit.font();
    big.setPointSize(big.pointSize() + 5);
    edit.setNegativeFont(big);
    QCOMPARE(edit.cellFont(), edit.font());
    edit.setShowNegativeFont(true);
    QCOMPARE(edit.cellFont(), big);
    edit.setShowNegativeSign(false);
    // With the sign hidden, valueText still carries the two decimals, so -5 reads 5.00.
    QCOMPARE(edit.valueText(), QStringLiteral("5.00"));
    edit.setValue(money("5"));
    // Going back to a positive value restores color() as the background even though
    // showNegativeColor is still on.
    QCOMPARE(edit.backgroundColor(), edit.color());
}

void TestAmountCells::labelCaptions_data()
{
    QTest::addColumn<int>("cells");
    QTest::addColumn<QStringList>("digital");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cheque box") << 11 << defaultAmountDigitalSymbols() << "亿千百十万千百十元角分";
    // The list is applied from the units cell leftwards: 元 to cell 8, 十 to 7, 百 to 6. Cells 0 to 5
    // get no caption, while the decimal cells still show 角 and 分.
    QTest::newRow("short list leaves the left cells empty") << 11 << QStringList{"元", "十", "百"} << "______百十元角分";
}

void TestAmountCells::labelCaptions()
{
    QFETCH(int, cells);
    QFETCH(QStringList, digital);
    QFETCH(QString, expected);
    TsncCurrencyLabel label;
    label.setDigitalNumber(cells);
    label.setDigitalSymbols(digital);
    QString shown;
    for (const QString &c : label.captions())
        shown += c.isEmpty() ? QStringLiteral("_") : c;
    QCOMPARE(shown, expected);
    QImage image(label.size(), QImage::Format_RGB32);
    // Only painting without a crash is checked: a caption list shorter than the cells must not
    // break render().
    label.render(&image); // paints without complaint, short list or not
}

void TestAmountCells::fixedCellWidthSizesTheControls()
{
    TsncCurrencyLabel label;
    label.setDigitalNumber(11);
    label.setCellWidth(12);
    // A fixed cell width sets the label's width: 11 cells of 12 pixels, 10 one-pixel lines and 2
    // pixels of frame on each side, 146 in all, with nothing left over.
    QCOMPARE(label.width(), 12 * 11 + 10 * 1 + 2 * 2);
    QCOMPARE(label.cellGeometry().remainder, 0);

    TsncCurrencyEdit edit;
    edit.setDigitalNumber(11);
    edit.setCellWidth(12);
    // For the edit, the 142 pixels of cells and lines are measured on clientRect, which leaves out
    // the frame.
    QCOMPARE(edit.clientRect().width(), 12 * 11 + 10);

    // Shared width: the remainder goes to cell 0.
    TsncCurrencyEdit shared;
    shared.setBorderStyle(AmountBorderStyle::None);
    shared.resize(100, 20);
    shared.setDigitalNumber(11);
    const AmountCellGeometry g = shared.cellGeometry();
    // 100 pixels less 10 lines leave 90; 90 / 11 gives 8-pixel cells, and the 2 pixels left over
    // are the remainder given to cell 0.
    QCOMPARE(g.cellWidth, (100 - 10) / 11);
    QCOMPARE(g.remainder, 100 - 10 - 11 * g.cellWidth);
}

void TestAmountCells::outOfRangePropertiesAreIgnored()
{
    TsncCurrencyEdit edit;
    // A rejected setter leaves the old value: 19 cells is refused, so the default 10 stays.
    edit.setDigitalNumber(19);
    QCOMPARE(edit.digitalNumber(), 10);
    edit.setDecimalNumber(10); // must stay below the cell count
    QCOMPARE(edit.decimalNumber(), 2);
    edit.setDigitalNumber(1); // below the decimals
    QCOMPARE(edit.digitalNumber(), 10);
    edit.setMaxLength(19);
    // maxLength 19 is refused and the value stays 18.
    QCOMPARE(edit.maxLength(), 18);

    TsncCurrencyLabel label;
    label.setDecimalNumber(11);
    QCOMPARE(label.decimalNumber(), 2);
    // The label lets the decimals equal the cell count, unlike the edit, which keeps them below
    // it.
    label.setDecimalNumber(10); // the label accepts D = N
    QCOMPARE(label.decimalNumber(), 10);
}

// Keys as letters: digits type, B backspace, D delete, X Ctrl+Delete, L/R left/right, l/r with
// Ctrl, H home, E end, - minus, + keypad plus, . full stop. The caret starts on the units cell.
void TestAmountCells::keys_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("caret");

    // With 11 cells and 2 decimals the units are cell 8. Typing on units shifts the integer left:
    // 0, then 1, 12, 123, and the caret stays on 8.
    QTest::newRow("digits on the units of zero") << "0" << "123" << "123" << 8;
    // On the first decimal the new digit goes into cell 9 and the old one moves right: 5.12
    // becomes 5.71, the 2 drops off, and the caret moves to 10.
    QTest::newRow("digit on the first decimal") << "5.12" << "R7" << "5.71" << 10;
    QTest::newRow("digit on the last decimal") << "5.12" << "E7" << "5.17" << 10;
    // 123 holds cells 6 to 8, so h = 6. One Left puts the caret on the 2 in cell 7, and the 9
    // lands after it: 1293.
    QTest::newRow("digit inside the integer part") << "123" << "L9" << "1293" << 7;
    // Home goes to h - 1, cell 5, the empty cell in front, and typing there puts a new highest
    // digit in front: 9123.
    QTest::newRow("digit in front (caret on h-1)") << "123" << "H9" << "9123" << 5;
    QTest::newRow("backspace on units removes the tens") << "123" << "B" << "13" << 8;
    QTest::newRow("backspace on a single digit") << "5" << "B" << "0" << 8;
    // Removing the highest digit moves the caret to the new highest, cell 7.
    QTest::newRow("backspace on the highest digit") << "123" << "LLB" << "23" << 7;
    QTest::newRow("backspace on first decimal") << "5.12" << "RB" << "5.20" << 9;
    QTest::newRow("backspace on second decimal") << "5.12" << "RRB" << "5.20" << 9;
    QTest::newRow("delete on the highest digit") << "123" << "LLD" << "23" << 7;
    QTest::newRow("delete on units stays") << "123" << "D" << "12" << 8;
    // On the empty cell h - 1 there is nothing to delete, so both keys only move the caret onto h.
    QTest::newRow("backspace on h-1 only moves") << "123" << "HB" << "123" << 6;
    QTest::newRow("delete on h-1 only moves") << "123" << "HD" << "123" << 6;
    QTest::newRow("delete a decimal") << "5.12" << "RD" << "5.20" << 9;
    // Ctrl+Delete clears the whole value, sign included, and returns the caret to units.
    QTest::newRow("ctrl+delete clears") << "-123.45" << "LLX" << "0" << 8;
    QTest::newRow("minus flips") << "5" << "-" << "-5" << 8;
    QTest::newRow("minus twice") << "5" << "--" << "5" << 8;
    QTest::newRow("zero stays positive") << "0" << "-" << "0" << 8;
    QTest::newRow("plus makes positive") << "-5" << "+" << "5" << 8;
    // Full stop toggles the caret between units (8) and the first decimal (9) without changing the
    // value.
    QTest::newRow("point to decimals and back") << "5" << "." << "5" << 9;
    QTest::newRow("point back to units") << "5" << "R." << "5" << 8;
    QTest::newRow("home and end") << "1234567.89" << "H" << "1234567.89" << 1;
    QTest::newRow("end") << "1234567.89" << "E" << "1234567.89" << 10;
    // 1234567.89 has digits in cells 2 to 8. Ctrl+Left jumps by groups of three from 8 to 5 and
    // then to 2, and a third press stops at h - 1, cell 1.
    QTest::newRow("ctrl+left by thousands") << "1234567.89" << "l" << "1234567.89" << 5;
    QTest::newRow("ctrl+left stops at h-1") << "1234567.89" << "lll" << "1234567.89" << 1;
    QTest::newRow("ctrl+right from h-1") << "1234567.89" << "Hr" << "1234567.89" << 2;
    QTest::newRow("ctrl+right units to decimals") << "1234567.89" << "r" << "1234567.89" << 9;
    QTest::newRow("ctrl+left decimals to units") << "1.5" << "Rl" << "1.5" << 8;
    QTest::newRow("left stops at h-1") << "5" << "LLLL" << "5" << 7;
    QTest::newRow("right stops at the last cell") << "5" << "RRRR" << "5" << 10;
    QTest::newRow("comma does nothing") << "5" << "," << "5" << 8;
    // The value is already at the money limit, so the extra digit is refused.
    QTest::newRow("digits stop at the money limit") << "99999999999999" << "1" << "99999999999999" << 8;
}

void TestAmountCells::keys()
{
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, value);
    QFETCH(int, caret);

    QWidget window;
    auto *edit = new TsncCurrencyEdit(&window);
    edit->setDigitalNumber(11);
    edit->setValue(Money::parse(start).value());
    window.show();
    window.activateWindow();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    // Every row starts with the caret on the units cell.
    QCOMPARE(edit->caretCell(), 8);

    for (const QChar k : keys) {
        switch (k.unicode()) {
        case 'B': QTest::keyClick(edit, Qt::Key_Backspace); break;
        case 'D': QTest::keyClick(edit, Qt::Key_Delete); break;
        case 'X': QTest::keyClick(edit, Qt::Key_Delete, Qt::ControlModifier); break;
        case 'L': QTest::keyClick(edit, Qt::Key_Left); break;
        case 'R': QTest::keyClick(edit, Qt::Key_Right); break;
        case 'l': QTest::keyClick(edit, Qt::Key_Left, Qt::ControlModifier); break;
        case 'r': QTest::keyClick(edit, Qt::Key_Right, Qt::ControlModifier); break;
        case 'H': QTest::keyClick(edit, Qt::Key_Home); break;
        case 'E': QTest::keyClick(edit, Qt::Key_End); break;
        case '-': QTest::keyClick(edit, Qt::Key_Minus); break;
        // Plus is sent with the keypad modifier, as the key letters above describe.
        case '+': QTest::keyClick(edit, Qt::Key_Plus, Qt::KeypadModifier); break;
        case '.': QTest::keyClick(edit, Qt::Key_Period); break;
        case ',': QTest::keyClick(edit, Qt::Key_Comma); break;
        // Any other letter is a digit and is sent as that character.
        default: QTest::keyClick(edit, k.toLatin1()); break;
        }
    }
    QCOMPARE(edit->value(), Money::parse(value).value());
    QCOMPARE(edit->caretCell(), caret);
}

void TestAmountCells::userEditsRaiseEventsProgramSetsDoNot()
{
    QWidget window;
    auto *edit = new TsncCurrencyEdit(&window);
    edit->setDigitalNumber(11);
    int before = 0, changed = 0;
    connect(edit, &TsncCustomCurrencyEdit::beforeChange, this, [&] { ++before; });
    connect(edit, &TsncCustomCurrencyEdit::changed, this, [&] { ++changed; });
    edit->setValue(money("7"));
    // Setting the value from code raises neither signal.
    QCOMPARE(before + changed, 0);
    window.show();
    window.activateWindow();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClicks(edit, QStringLiteral("12"));
    QCOMPARE(before, 1);
    // Two keystrokes give two changed signals but one beforeChange, which comes once at the start
    // of a run of user edits.
    QCOMPARE(changed, 2);
    edit->setValue(money("3")); // a programmatic set ends the run of user edits
    QTest::keyClick(edit, '4');
    // After the programmatic set, the next keystroke starts a new run and raises beforeChange
    // again; typing on units turns 3 into 34.
    QCOMPARE(before, 2);
    QCOMPARE(changed, 3);
    QCOMPARE(edit->value(), money("34"));
}

void TestAmountCells::readOnlyKeepsValueButMovesCaret()
{
    QWidget window;
    auto *edit = new TsncCurrencyEdit(&window);
    edit->setDigitalNumber(11);
    edit->setReadOnly(true);
    edit->setValue(money("5.12"));
    window.show();
    window.activateWindow();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    // Digits, Backspace, Delete and Minus all leave a read-only value alone, and so does
    // Ctrl+Delete below.
    for (int key : {int(Qt::Key_1), int(Qt::Key_Backspace), int(Qt::Key_Delete), int(Qt::Key_Minus)})
        QTest::keyClick(edit, Qt::Key(key));
    QTest::keyClick(edit, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(edit->value(), money("5.12"));
    QTest::keyClick(edit, Qt::Key_Period);
    // Moving keys still work when read-only: Full stop takes the caret from 8 to 9 and Left brings
    // it back.
    QCOMPARE(edit->caretCell(), 9);
    QTest::keyClick(edit, Qt::Key_Left);
    QCOMPARE(edit->caretCell(), 8);
}

void TestAmountCells::moveOut()
{
    QWidget window;
    auto *edit = new TsncCurrencyEdit(&window);
    edit->setDigitalNumber(11);
    QList<int> outs;
    connect(edit, &TsncCustomCurrencyEdit::moveOut, this, [&](int key, Qt::KeyboardModifiers) { outs << key; });
    window.show();
    window.activateWindow();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_Up);
    QVERIFY(outs.isEmpty()); // swallowed without MoveOutAllowed
    edit->setMoveOutAllowed(true);
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_End);
    // End alone raises nothing; Right from the last cell, cell 10, has nowhere to go, so it is
    // passed out.
    QTest::keyClick(edit, Qt::Key_Right); // on the last cell
    QCOMPARE(outs, (QList<int>{Qt::Key_Down, Qt::Key_Right}));
}

void TestAmountCells::focusCaretAndBlink()
{
    QWidget window;
    auto *edit = new TsncCurrencyEdit(&window);
    // The second edit is only there to take the focus away.
    auto *other = new TsncCurrencyEdit(&window);
    other->move(0, 40);
    edit->setDigitalNumber(11);
    edit->setValue(money("12"));
    window.show();
    window.activateWindow();
    QVERIFY(!edit->isBlinking());
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QVERIFY(edit->isBlinking());
    QVERIFY(edit->caretShown());
    QCOMPARE(edit->caretCell(), 8);
    // Focus turns on blinking and the caret, puts the caret on units, and makes the background
    // yellow; losing it turns all of these back.
    QCOMPARE(edit->backgroundColor(), QColor(Qt::yellow));
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QVERIFY(!edit->isBlinking());
    QVERIFY(!edit->caretShown());
    QCOMPARE(edit->backgroundColor(), edit->color());
}

void TestAmountCells::mousePlacesTheCaret()
{
    QWidget window;
    auto *edit = new TsncCurrencyEdit(&window);
    auto *other = new TsncCurrencyEdit(&window);
    other->move(0, 40);
    edit->setDigitalNumber(11);
    // 11 cells of 14 pixels, 10 lines and 4 pixels of frame, 2 on each side as with the label
    // above.
    edit->resize(11 * 14 + 10 + 4, 25);
    edit->setValue(money("1234.5")); // h = 5
    window.show();
    window.activateWindow();
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    const AmountCellGeometry g = edit->cellGeometry();
    // cellLeft is measured inside the client area, so clientRect's top-left is added to get widget
    // coordinates for the click.
    auto cellCentre = [&](int k) { return edit->clientRect().topLeft() + QPoint(g.cellLeft(k) + g.cellWidth / 2, 5); };

    // Without the focus: not left of h.
    QTest::mouseClick(edit, Qt::LeftButton, {}, cellCentre(2));
    QVERIFY(edit->hasFocus());
    // 1234.5 fills cells 5 to 10, so h = 5. A click that also gives the focus moves the caret no
    // further left than h: cell 2 becomes 5.
    QCOMPARE(edit->caretCell(), 5);
    // With the focus: not left of h - 1.
    QTest::mouseClick(edit, Qt::LeftButton, {}, cellCentre(1));
    // Once focused, a click can reach h - 1, cell 4, but no further left: cell 1 becomes 4.
    QCOMPARE(edit->caretCell(), 4);
    QTest::mouseClick(edit, Qt::LeftButton, {}, cellCentre(10));
    QCOMPARE(edit->caretCell(), 10);
}

void TestAmountCells::disabledIsADisplay()
{
    QWidget window;
    auto *edit = new TsncCurrencyEdit(&window);
    edit->setDigitalNumber(11);
    edit->setEnabled(false);
    edit->setReadOnly(true);
    edit->setValue(money("1234.56"));
    window.show();
    window.activateWindow();
    edit->setFocus();
    // A disabled edit refuses the focus, so it neither blinks nor takes keys.
    QVERIFY(!edit->hasFocus());
    QVERIFY(!edit->isBlinking());
    QTest::keyClick(edit, '9');
    QCOMPARE(edit->value(), money("1234.56"));
    // The symbol was never set, yet ￥ shows before the digits, so the default symbol is ￥; a
    // disabled edit still lays out the value.
    QCOMPARE(cellsAsText(edit->cellContent()), QStringLiteral("____￥123456"));
}

// Generates the main() that runs every slot above. The moc include after it is needed because this
// class, with Q_OBJECT, is declared in a .cpp file.
QTEST_MAIN(TestAmountCells)
#include "tst_amountcells.moc"
