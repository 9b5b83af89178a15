/*
 * Two widgets draw a money amount in a row of equal cells. TsncCurrencyLabel paints a heading of
 * unit captions over the grid, thousands and decimal separator lines. TsncCustomCurrencyEdit keeps
 * a Money value as a sign and a magnitude and edits it digit by digit under a blinking caret. Both
 * place their cells with amountCellGeometry over the width inside the border, and share the line,
 * frame and text-offset helpers below. A key goes first to moveKey, then to editKey; each edit
 * rebuilds the magnitude text and passes through applyUserText and applyUserValue, which emit
 * beforeChange once per run of edits and changed after every edit.
 */
#include "bills/entry/CurrencyEditUnit.h"
#include "data/DataMUnit.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

// Money keeps four decimals; more decimal cells show zeros there.
constexpr int MoneyDecimals = 4;
// The integer digits Money can hold whatever the fraction: typing stops before it overflows.
constexpr int MoneyIntegerDigits = 14;
// Milliseconds between two toggles of the caret, used as the QTimer interval while the edit has
// focus.
constexpr int CaretInterval = 500;

// Money::toString is asked for at most four decimals, and further decimal cells get zeros
// appended: with 6 decimal cells, four decimals come from toString and two '0' characters follow.
QString formatMagnitude(Money magnitude, int decimals)
{
    QString s = magnitude.toString(qMin(decimals, MoneyDecimals));
    if (decimals > MoneyDecimals)
        s += QString(decimals - MoneyDecimals, u'0');
    return s;
}

// One line of lineWidth pixels before each cell but the first, so 10 cells give 9 lines;
// amountLineKind picks the decimal, thousands or grid colour. left and top shift the lines by the
// border.
void drawLines(QPainter &p, const AmountCellGeometry &g, int decimals, int left, int top, int height,
               const QColor &grid, const QColor &kilobit, const QColor &decimal)
{
    if (g.lineWidth <= 0)
        return;
    for (int i = 1; i < g.cells; ++i) {
        QColor c = grid;
        switch (amountLineKind(i, g.cells, decimals)) {
        case AmountLineKind::Decimal: c = decimal; break;
        case AmountLineKind::Thousands: c = kilobit; break;
        case AmountLineKind::Grid: break;
        }
        p.fillRect(left + g.lineLeft(i), top, g.lineWidth, height, c);
    }
}

// The sunken 2-pixel frame of a 3-D control, or a 1-pixel black line.
void drawFrame(QPainter &p, const QRect &r, int width)
{
    // Gray and black on the top and left edges, white and silver on the bottom and right: the two
    // outer and two inner pixel lines give the sunken look.
    if (width >= 2) {
        const int x1 = r.left(), y1 = r.top(), x2 = r.right(), y2 = r.bottom();
        p.fillRect(x1, y1, r.width(), 1, Qt::gray);
        p.fillRect(x1, y1, 1, r.height(), Qt::gray);
        p.fillRect(x1 + 1, y1 + 1, r.width() - 2, 1, Qt::black);
        p.fillRect(x1 + 1, y1 + 1, 1, r.height() - 2, Qt::black);
        p.fillRect(x1, y2, r.width(), 1, Qt::white);
        p.fillRect(x2, y1, 1, r.height(), Qt::white);
        p.fillRect(x1 + 1, y2 - 1, r.width() - 2, 1, QColor(0xC0, 0xC0, 0xC0));
        p.fillRect(x2 - 1, y1 + 1, 1, r.height() - 2, QColor(0xC0, 0xC0, 0xC0));
    } else if (width == 1) {
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        // Qt strokes a rectangle one pen width larger than the QRect, so it is shrunk by one pixel
        // to keep the line inside the widget.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

// Top of the text inside a room of the given height. Center, for example, with room 21 and text
// height 15 gives (21 - 15) / 2 + 1 = 4; Bottom goes negative when the text is taller than the
// room.
int layoutOffset(AmountTextLayout layout, int room, int textHeight)
{
    switch (layout) {
    case AmountTextLayout::Top: return 0;
    case AmountTextLayout::Bottom: return room - textHeight;
    case AmountTextLayout::Center: break;
    }
    return (room - textHeight) / 2 + 1;
}

const QColor Silver(0xC0, 0xC0, 0xC0);

} // namespace

// ---------------------------------------------------------------------------------------------
// TsncCurrencyLabel

TsncCurrencyLabel::TsncCurrencyLabel(QWidget *parent)
    : QWidget(parent),
      m_digitalSymbols(defaultAmountDigitalSymbols()),
      m_decimalSymbols(defaultAmountDecimalSymbols()),
      m_color(Qt::white),
      m_gridLineColor(Silver),
      m_kilobitColor(Qt::black),
      m_decimalColor(Qt::red)
{
    resize(121, 25);
}

// 0 without a border, 2 for the 3-D frame, 1 for the plain line; this thickness is both the frame
// and the inset of the cells on every side.
int TsncCurrencyLabel::borderWidth() const
{
    if (m_borderStyle == AmountBorderStyle::None)
        return 0;
    return m_ctl3D ? 2 : 1;
}

void TsncCurrencyLabel::setBorderStyle(AmountBorderStyle style)
{
    m_borderStyle = style;
    // With a fixed cell width, the total width includes the border, so it is recomputed.
    applyFixedCellWidth();
    update();
}

void TsncCurrencyLabel::setCtl3D(bool on)
{
    m_ctl3D = on;
    applyFixedCellWidth();
    update();
}

void TsncCurrencyLabel::setCellWidth(int width)
{
    m_cellWidth = width;
    applyFixedCellWidth();
    update();
}

void TsncCurrencyLabel::setDigitalNumber(int cells)
{
    // A count below the decimal count or below 1 is refused and the old count stays.
    if (cells < m_decimalNumber || cells < 1)
        return;
    m_digitalNumber = cells;
    applyFixedCellWidth();
    update();
}

void TsncCurrencyLabel::setDecimalNumber(int decimals)
{
    // Unlike the edit, the label accepts as many decimals as it has cells.
    if (decimals < 0 || decimals > m_digitalNumber)
        return;
    m_decimalNumber = decimals;
    update();
}

void TsncCurrencyLabel::setDigitalSymbols(const QStringList &symbols)
{
    m_digitalSymbols = symbols;
    update();
}

void TsncCurrencyLabel::setDecimalSymbols(const QStringList &symbols)
{
    m_decimalSymbols = symbols;
    update();
}

void TsncCurrencyLabel::setColor(const QColor &c) { m_color = c; update(); }
void TsncCurrencyLabel::setGridLineColor(const QColor &c) { m_gridLineColor = c; update(); }
void TsncCurrencyLabel::setKilobitSeparatorColor(const QColor &c) { m_kilobitColor = c; update(); }
void TsncCurrencyLabel::setDecimalSeparatorColor(const QColor &c) { m_decimalColor = c; update(); }
void TsncCurrencyLabel::setTextLayout(AmountTextLayout layout) { m_textLayout = layout; update(); }

void TsncCurrencyLabel::setGridLineWidth(int width)
{
    m_gridLineWidth = qMax(0, width);
    applyFixedCellWidth();
    update();
}

// A negative cell width leaves the widget's width alone. Otherwise the width is n cells, n - 1
// grid lines and the border twice: 10 cells of 12 pixels with 1-pixel lines and a 3-D border give
// 120 + 9 + 4 = 133. The height is kept.
void TsncCurrencyLabel::applyFixedCellWidth()
{
    if (m_cellWidth < 0)
        return;
    const int n = m_digitalNumber;
    resize(m_cellWidth * n + (n - 1) * m_gridLineWidth + 2 * borderWidth(), height());
}

AmountCellGeometry TsncCurrencyLabel::cellGeometry() const
{
    return amountCellGeometry(width() - 2 * borderWidth(), m_digitalNumber, m_gridLineWidth, m_cellWidth);
}

// captions() gives the raw unit texts; only the drawn ones pass through InterfaceText.
QStringList TsncCurrencyLabel::drawnTexts() const
{
    QStringList texts = captions();
    for (QString &text : texts)
        text = InterfaceText(text);
    return texts;
}

QStringList TsncCurrencyLabel::captions() const
{
    return amountCellCaptions(m_digitalNumber, m_decimalNumber, m_digitalSymbols, m_decimalSymbols);
}

// Order: inner background, frame, separator lines, then each caption over its own cell rectangle,
// so the filled cell hides nothing of the lines beside it.
void TsncCurrencyLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int b = borderWidth();
    const QRect all = rect();
    const QRect inner = all.adjusted(b, b, -b, -b);
    p.fillRect(inner, m_color);
    if (m_borderStyle == AmountBorderStyle::Single)
        drawFrame(p, all, b);

    const AmountCellGeometry g = cellGeometry();
    drawLines(p, g, m_decimalNumber, b, b, inner.height(), m_gridLineColor, m_kilobitColor, m_decimalColor);

    // With neither digit nor decimal symbols there is no caption to draw, only the grid.
    if (m_digitalSymbols.isEmpty() && m_decimalSymbols.isEmpty())
        return;
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics fm(font());
    // Qt measures every text of a font at the same height, so an empty unit list still has one.
    const int a = layoutOffset(m_textLayout, height() - 2 * b, fm.height());
    const QStringList texts = drawnTexts();
    // Index of the first decimal cell: 10 cells with 2 decimals make cells 8 and 9 decimal
    // captions.
    const int firstDecimal = m_digitalNumber - m_decimalNumber;
    for (int k = 0; k < texts.size(); ++k) {
        const int shift = k >= firstDecimal ? 1 : 0; // decimal captions sit one pixel lower right
        const QRect cell(g.cellLeft(k) + b + shift, b + shift, g.cellWidth, height() - 2 * b - shift);
        p.fillRect(cell, m_color);
        if (texts[k].isEmpty())
            continue;
        p.save();
        p.setClipRect(cell);
        // The caption is centred horizontally in its cell and clipped to it, so a wide caption
        // cannot spill over a neighbour.
        const int x = g.cellLeft(k) + b + (g.cellWidth - fm.horizontalAdvance(texts[k])) / 2 + shift;
        p.drawText(x, b + a + shift + fm.ascent(), texts[k]);
        p.restore();
    }
}

// ---------------------------------------------------------------------------------------------
// TsncCustomCurrencyEdit

TsncCustomCurrencyEdit::TsncCustomCurrencyEdit(QWidget *parent)
    : QWidget(parent),
      m_currencySymbol(QStringLiteral("￥")),
      m_color(Qt::white),
      m_focusedColor(Qt::yellow),
      m_gridLineColor(Silver),
      m_kilobitColor(Qt::black),
      m_decimalColor(Qt::red),
      m_negativeColor(Qt::red)
{
    // Strong focus lets both Tab and a click reach the cells; with the input method off, every
    // typed character arrives as a key event that editKey reads.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    resize(121, 25);
    // A new edit starts with the caret on unitsCell.
    m_caret = unitsCell();
}

TsncCustomCurrencyEdit::~TsncCustomCurrencyEdit() = default;

// Zero is not negative, so it is stored with sign 1. The caret goes back to unitsCell only when it
// sits more than one cell left of the first filled cell. Resetting m_changing makes the next user
// edit emit beforeChange again; setValue itself emits nothing.
void TsncCustomCurrencyEdit::setValue(Money value)
{
    m_sign = value.isNegative() ? -1 : 1;
    m_magnitude = value.isNegative() ? -value : value;
    const AmountCellContent c = amountCellContent(valueText(), m_digitalNumber, m_decimalNumber, m_currencySymbol,
                                                  m_symbolAligned);
    if (m_caret < c.firstCell - 1)
        m_caret = unitsCell();
    m_changing = false;
    redraw();
}

void TsncCustomCurrencyEdit::setCurrencySymbol(const QString &symbol) { m_currencySymbol = symbol; redraw(); }
void TsncCustomCurrencyEdit::setCurrencySymbolAligned(bool on) { m_symbolAligned = on; redraw(); }
void TsncCustomCurrencyEdit::setZeroEmpty(bool on) { m_zeroEmpty = on; redraw(); }
void TsncCustomCurrencyEdit::setTextLayout(AmountTextLayout layout) { m_textLayout = layout; redraw(); }
void TsncCustomCurrencyEdit::setColor(const QColor &c) { m_color = c; update(); }
void TsncCustomCurrencyEdit::setFocusedColor(const QColor &c) { m_focusedColor = c; update(); }
void TsncCustomCurrencyEdit::setGridLineColor(const QColor &c) { m_gridLineColor = c; update(); }
void TsncCustomCurrencyEdit::setKilobitSeparatorColor(const QColor &c) { m_kilobitColor = c; update(); }
void TsncCustomCurrencyEdit::setDecimalSeparatorColor(const QColor &c) { m_decimalColor = c; update(); }
void TsncCustomCurrencyEdit::setShowNegativeSign(bool on) { m_showNegativeSign = on; redraw(); }
void TsncCustomCurrencyEdit::setShowNegativeColor(bool on) { m_showNegativeColor = on; redraw(); }
void TsncCustomCurrencyEdit::setNegativeColor(const QColor &c) { m_negativeColor = c; redraw(); }
void TsncCustomCurrencyEdit::setShowNegativeFont(bool on) { m_showNegativeFont = on; redraw(); }
void TsncCustomCurrencyEdit::setNegativeFont(const QFont &font) { m_negativeFont = font; redraw(); }

void TsncCustomCurrencyEdit::setDigitalNumber(int cells)
{
    // At most 18 cells, never fewer than the decimals or than 1; the caret is clamped into the new
    // range.
    if (cells < m_decimalNumber || cells > 18 || cells < 1)
        return;
    m_digitalNumber = cells;
    m_caret = qBound(0, m_caret, cells - 1);
    applyFixedCellWidth();
    update();
}

void TsncCustomCurrencyEdit::setDecimalNumber(int decimals)
{
    // At least one cell must remain for the integer part, so decimals must be fewer than the
    // cells.
    if (decimals < 0 || decimals >= m_digitalNumber)
        return;
    m_decimalNumber = decimals;
    update();
}

void TsncCustomCurrencyEdit::setCellWidth(int width)
{
    m_cellWidth = width;
    applyFixedCellWidth();
    update();
}

void TsncCustomCurrencyEdit::setMaxLength(int length)
{
    // The integer digits typed are limited by the smaller of this length and MoneyIntegerDigits;
    // with a length of 0 no digit can be typed.
    if (length < 0 || length > 18)
        return;
    m_maxLength = length;
}

void TsncCustomCurrencyEdit::setBorderStyle(AmountBorderStyle style)
{
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    applyFixedCellWidth();
    update();
}

void TsncCustomCurrencyEdit::setCtl3D(bool on)
{
    m_ctl3D = on;
    applyFixedCellWidth();
    update();
}

void TsncCustomCurrencyEdit::setGridLineWidth(int width)
{
    m_gridLineWidth = qMax(0, width);
    applyFixedCellWidth();
    update();
}

int TsncCustomCurrencyEdit::frameWidth() const
{
    if (m_borderStyle == AmountBorderStyle::None)
        return 0;
    return m_ctl3D ? 2 : 1;
}

QRect TsncCustomCurrencyEdit::clientRect() const
{
    const int f = frameWidth();
    return rect().adjusted(f, f, -f, -f);
}

void TsncCustomCurrencyEdit::applyFixedCellWidth()
{
    if (m_cellWidth < 0)
        return;
    const int n = m_digitalNumber;
    resize(m_cellWidth * n + (n - 1) * m_gridLineWidth + 2 * frameWidth(), height());
}

AmountCellGeometry TsncCustomCurrencyEdit::cellGeometry() const
{
    return amountCellGeometry(clientRect().width(), m_digitalNumber, m_gridLineWidth, m_cellWidth);
}

// The minus appears only for a negative sign with the sign display on and a non-zero magnitude.
QString TsncCustomCurrencyEdit::valueText() const
{
    const QString s = formatMagnitude(m_magnitude, m_decimalNumber);
    if (m_sign < 0 && m_showNegativeSign && !m_magnitude.isZero())
        return u'-' + s;
    return s;
}

AmountCellContent TsncCustomCurrencyEdit::cellContent() const
{
    // A zero with zeroEmpty set shows blank cells only while unfocused; firstCell equal to the
    // cell count means that no cell is used.
    if (m_zeroEmpty && m_magnitude.isZero() && !hasFocus()) {
        AmountCellContent blank;
        blank.cells = QStringList(m_digitalNumber, QString());
        blank.firstCell = m_digitalNumber;
        return blank;
    }
    return amountCellContent(valueText(), m_digitalNumber, m_decimalNumber, m_currencySymbol, m_symbolAligned);
}

// Focus colour wins over the negative colour, which wins over the normal colour.
QColor TsncCustomCurrencyEdit::backgroundColor() const
{
    if (hasFocus())
        return m_focusedColor;
    if (value().isNegative() && m_showNegativeColor)
        return m_negativeColor;
    return m_color;
}

QFont TsncCustomCurrencyEdit::cellFont() const
{
    return value().isNegative() && m_showNegativeFont ? m_negativeFont : font();
}

void TsncCustomCurrencyEdit::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int f = frameWidth();
    if (m_borderStyle == AmountBorderStyle::Single)
        drawFrame(p, rect(), f);
    const QRect client = clientRect();
    // After the translation, cell geometry is measured from the client rectangle's corner; the
    // clip keeps cell drawing off the frame.
    p.translate(client.topLeft());
    p.setClipRect(QRect(QPoint(0, 0), client.size()));

    const QColor background = backgroundColor();
    const int ch = client.height();
    p.fillRect(0, 0, client.width(), ch, background);
    const AmountCellGeometry g = cellGeometry();
    drawLines(p, g, m_decimalNumber, 0, 0, ch, m_gridLineColor, m_kilobitColor, m_decimalColor);

    const QFont cf = cellFont();
    const QFontMetrics fm(cf);
    const int t = layoutOffset(m_textLayout, ch, fm.height());
    const int zeroWidth = fm.horizontalAdvance(u'0');
    const AmountCellContent content = cellContent();
    p.setFont(cf);
    p.setPen(palette().color(QPalette::WindowText));
    for (int k = 0; k < content.cells.size(); ++k) {
        const QString &s = content.cells[k];
        if (s.isEmpty())
            continue;
        // The symbol cell is drawn by drawSymbol, which may cover more than one cell.
        if (k == content.symbolCell) {
            drawSymbol(p, content, background);
            continue;
        }
        // The first cell's fill is widened by g.remainder pixels; the others cover exactly
        // cellWidth.
        if (k == 0)
            p.fillRect(0, 0, g.cellWidth + g.remainder, ch, background);
        else
            p.fillRect(g.cellLeft(k), 0, g.cellWidth, ch, background);
        // Each character is centred as if it were a '0', so all digits share one column position
        // per cell.
        p.drawText(g.cellLeft(k) + (g.cellWidth - zeroWidth) / 2, t + fm.ascent(), s);
    }

    if (m_caretShown) {
        // Exclusive-or in the control's colour: the bar shows on any background.
        const int cw = zeroWidth + 2;
        // The bar sits just below the text; when that would leave less than two pixels at the
        // bottom it is raised to the last two rows.
        int y = t + fm.height();
        if (ch <= y + 1)
            y = ch - 2;
        const int x = g.cellLeft(m_caret) + (g.cellWidth - cw) / 2;
        // XOR with m_color: drawing the same bar twice restores the pixels beneath it.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(x, y, cw, 2, m_color);
    }
}

// An empty place when the content has no symbol cell; otherwise amountSymbolPlace decides from the
// content, the geometry and the symbol's width in the cell font.
AmountSymbolPlace TsncCustomCurrencyEdit::symbolPlace() const
{
    const AmountCellContent content = cellContent();
    if (content.symbolCell < 0)
        return {};
    return amountSymbolPlace(content, cellGeometry(), QFontMetrics(cellFont()).horizontalAdvance(m_currencySymbol));
}

void TsncCustomCurrencyEdit::drawSymbol(QPainter &p, const AmountCellContent &content, const QColor &background)
{
    const QFont cf = cellFont();
    const QFontMetrics fm(cf);
    const int ch = clientRect().height();
    const int t = layoutOffset(m_textLayout, ch, fm.height());
    const QString &symbol = content.cells[content.symbolCell];
    const AmountSymbolPlace place = symbolPlace();
    // One area for the cells it takes: the separator lines between them go.
    p.fillRect(place.left, 0, place.width, ch, background);
    int x = place.x;
    // The font shrinks by the place's scale and then in steps of 0.05 until the symbol fits or the
    // factor reaches 0.1: a 14-point font with scale 0.8 becomes 11.2 points, then 10.5.
    // Pixel-sized and point-sized fonts are scaled each in their own unit.
    if (place.scale < 1) {
        // No empty cell left to take: a smaller font, on the digits' baseline.
        QFont small = cf;
        const auto smaller = [&](double factor) {
            if (cf.pixelSize() > 0)
                small.setPixelSize(std::max(1, int(cf.pixelSize() * factor)));
            else
                small.setPointSizeF(std::max(1.0, cf.pointSizeF() * factor));
        };
        double factor = place.scale;
        smaller(factor);
        while (QFontMetrics(small).horizontalAdvance(symbol) > place.width && factor > 0.1) {
            factor -= 0.05;
            smaller(factor);
        }
        x = place.left + (place.width - QFontMetrics(small).horizontalAdvance(symbol)) / 2;
        p.save();
        p.setFont(small);
        // The smaller symbol uses the full font's ascent, so it stands on the digits' baseline.
        p.drawText(x, t + fm.ascent(), symbol);
        p.restore();
        return;
    }
    p.drawText(x, t + fm.ascent(), symbol);
}

void TsncCustomCurrencyEdit::redraw()
{
    update();
}

// The cell is clamped to the existing cells; an unchanged caret causes no repaint.
void TsncCustomCurrencyEdit::setCaret(int cell)
{
    cell = qBound(0, cell, m_digitalNumber - 1);
    if (cell == m_caret)
        return;
    m_caret = cell;
    update();
}

void TsncCustomCurrencyEdit::setCaretShown(bool shown)
{
    if (shown == m_caretShown)
        return;
    m_caretShown = shown;
    update();
}

void TsncCustomCurrencyEdit::toggleCaret()
{
    setCaretShown(!m_caretShown);
}

void TsncCustomCurrencyEdit::doBeforeChange() { emit beforeChange(); }
void TsncCustomCurrencyEdit::doMoveOut(int key, Qt::KeyboardModifiers modifiers) { emit moveOut(key, modifiers); }
void TsncCustomCurrencyEdit::doChange() { emit changed(); }

QString TsncCustomCurrencyEdit::magnitudeText() const
{
    return formatMagnitude(m_magnitude, m_decimalNumber);
}

// Index of the leftmost cell holding a digit of the magnitude, point removed: with 10 cells and 2
// decimals, 123.45 has 5 digits, so it is 5.
int TsncCustomCurrencyEdit::highCell() const
{
    QString t = magnitudeText();
    t.remove(u'.');
    return m_digitalNumber - int(t.size());
}

// With 6 decimal cells, "1.234500" is cut to "1.2345" before Money::parse; an empty text or a lone
// point counts as zero.
void TsncCustomCurrencyEdit::applyUserText(const QString &digits)
{
    // Decimals beyond what Money keeps are zeros by construction; drop them before reading.
    QString text = digits;
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0 && text.size() - point - 1 > MoneyDecimals)
        text.truncate(point + 1 + MoneyDecimals);
    Money m;
    if (!text.isEmpty() && text != u".") {
        const auto parsed = Money::parse(text);
        if (!parsed)
            return; // cannot happen within the digit limit; refuse rather than guess
        m = *parsed;
    }
    applyUserValue(m, m_sign);
}

// beforeChange fires only on the first edit after setValue. A zero magnitude always becomes
// positive. The caret is kept no further left than one cell before the first digit, the place
// where a new leading digit is typed.
void TsncCustomCurrencyEdit::applyUserValue(Money magnitude, int sign)
{
    if (!m_changing) {
        doBeforeChange();
        m_changing = true;
    }
    m_magnitude = magnitude;
    m_sign = magnitude.isZero() ? 1 : sign;
    // The caret stays on the cells of the value.
    m_caret = qBound(qMax(0, highCell() - 1), m_caret, m_digitalNumber - 1);
    update();
    doChange();
}

// Splits the magnitude text into whole and decimals; h is the first cell with a digit. Returns
// true for a key it consumed, including keys refused because the edit is read-only.
bool TsncCustomCurrencyEdit::editKey(QKeyEvent *event)
{
    const int n = m_digitalNumber;
    const int d = m_decimalNumber;
    const int units = unitsCell();
    const int firstDecimal = n - d;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    const QString text = event->text();

    QString t = magnitudeText();
    const qsizetype point = t.indexOf(u'.');
    QString whole = point >= 0 ? t.left(point) : t;
    QString decimals = point >= 0 ? t.mid(point + 1) : QString();
    const int h = n - int(whole.size() + decimals.size());
    auto rebuilt = [&] { return d > 0 ? whole + u'.' + decimals : whole; };
    const bool inDecimals = d > 0 && m_caret >= firstDecimal;

    // Digits.
    if (text.size() == 1 && text[0] >= u'0' && text[0] <= u'9' && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        if (m_readOnly)
            return true;
        // The integer part may not grow past the smaller of the maximum length and
        // MoneyIntegerDigits; the key is still consumed.
        if (whole.size() >= qMin(m_maxLength, MoneyIntegerDigits))
            return true;
        // In the decimals, the digit goes in at the caret's position, later decimals move right
        // and the last falls off: decimals "50" with the caret on the first decimal and the key 7
        // give "750", cut to "75", and the caret moves one cell right.
        if (inDecimals) {
            const int j = m_caret - firstDecimal;
            decimals.insert(j, text[0]);
            decimals.truncate(d);
            applyUserText(rebuilt());
            if (m_caret < n - 1)
                setCaret(m_caret + 1);
        } else {
            // Number of whole characters up to and including the caret cell: with 10 cells, 2
            // decimals and 123.45 (h = 5), a caret on cell 7 gives 3, so the digit is appended; a
            // caret on cell 4 gives 0, so it goes in front.
            const int after = qMax(0, m_caret - h + 1); // characters of whole up to the caret cell
            whole.insert(qMin<qsizetype>(after, whole.size()), text[0]);
            applyUserText(rebuilt());
        }
        return true;
    }

    switch (event->key()) {
    case Qt::Key_Backspace:
        if (m_readOnly)
            return true;
        // The decimal left of the caret is removed and a zero fills the end; on the first decimal
        // (j = 0), that decimal itself is removed and the caret stays, otherwise the caret moves
        // one cell left.
        if (inDecimals) {
            const int j = m_caret - firstDecimal;
            const int remove = j == 0 ? 0 : j - 1;
            decimals.remove(remove, 1);
            decimals += u'0';
            const int caret = j == 0 ? m_caret : m_caret - 1;
            applyUserText(rebuilt());
            setCaret(caret);
        } else if (m_caret > h) {
            whole.remove(m_caret - 1 - h, 1);
            applyUserText(rebuilt());
        } else {
            // At or left of the first digit: when on it, that leading digit goes; the caret moves
            // one cell right, never past unitsCell and never left of the cell before the number.
            const int caret = qMin(m_caret + 1, units);
            if (m_caret == h) {
                whole.remove(0, 1);
                applyUserText(rebuilt());
            }
            setCaret(qMax(caret, qMax(0, highCell() - 1)));
        }
        return true;
    case Qt::Key_Delete:
        // Ctrl+Delete sets the value to a positive zero and puts the caret on unitsCell.
        if (mods == Qt::ControlModifier) {
            if (m_readOnly)
                return true;
            m_sign = 1;
            applyUserValue(Money(), 1);
            setCaret(units);
            return true;
        }
        if (mods != Qt::NoModifier)
            return false;
        if (m_readOnly)
            return true;
        // Delete removes the digit under the caret; in the decimals the later ones move left and a
        // zero is appended.
        if (inDecimals) {
            decimals.remove(m_caret - firstDecimal, 1);
            decimals += u'0';
            applyUserText(rebuilt());
        } else {
            // In the integer part the caret steps right unless it is already on unitsCell.
            const int caret = m_caret < units ? m_caret + 1 : m_caret;
            if (m_caret >= h) {
                whole.remove(m_caret - h, 1);
                applyUserText(rebuilt());
            }
            setCaret(qMax(caret, qMax(0, highCell() - 1)));
        }
        return true;
    case Qt::Key_Plus:
        // The numeric pad's add key, or Shift with the equals key.
        if (!keypad && mods != Qt::ShiftModifier)
            return false;
        if (m_readOnly)
            return true;
        // Plus only turns a negative value positive; a positive value is left as it is.
        if (value().isNegative())
            applyUserValue(m_magnitude, 1);
        return true;
    case Qt::Key_Minus:
        if (!keypad && mods != Qt::NoModifier)
            return false;
        if (m_readOnly)
            return true;
        // Minus flips the sign; on a zero, applyUserValue forces it back to positive, so nothing
        // changes.
        applyUserValue(m_magnitude, -m_sign);
        return true;
    case Qt::Key_Period:
        if (!keypad && mods != Qt::NoModifier)
            return false;
        // The point jumps between unitsCell and the first decimal; with no decimals it is consumed
        // and does nothing.
        if (d > 0)
            setCaret(inDecimals ? units : firstDecimal);
        return true;
    case Qt::Key_Comma:
        // A comma is consumed and ignored, so typed thousands separators do not reach the parent.
        return mods == Qt::NoModifier || keypad;
    default:
        return false;
    }
}

bool TsncCustomCurrencyEdit::moveKey(QKeyEvent *event)
{
    const int n = m_digitalNumber;
    const int d = m_decimalNumber;
    const int units = unitsCell();
    const int firstDecimal = n - d;
    // The caret may go no further left than one cell before the first digit, so a new leading
    // digit can be typed there.
    const int low = qMax(0, highCell() - 1); // leftmost cell the caret may take
    const bool ctrl = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    const int key = event->key();

    // At an edge the key either leaves the edit, ignored so the parent handles it and moveOut is
    // emitted, or is swallowed when moving out is not allowed.
    auto moveOutNow = [&] {
        if (m_moveOutAllowed) {
            event->ignore(); // the parent's own key handling gets it
            doMoveOut(key, event->modifiers());
        } else {
            event->accept();
        }
        return true;
    };

    switch (key) {
    case Qt::Key_End:
        setCaret(n - 1);
        break;
    case Qt::Key_Home:
        setCaret(low);
        break;
    case Qt::Key_Left:
        if (m_caret <= low)
            return moveOutNow();
        if (!ctrl) {
            setCaret(m_caret - 1);
        } else if (m_caret <= units) {
            // Ctrl+Left in the integer part stops at the previous cell whose distance from
            // unitsCell is a multiple of three: from unitsCell 7 it goes 6, 5, then stops at 4.
            int c = m_caret - 1;
            while (c > low && (units - c) % 3 != 0)
                --c;
            setCaret(qMax(c, low));
        } else if (m_caret == firstDecimal) {
            setCaret(units);
        } else {
            // Within the decimals, Ctrl+Left stops at cells a multiple of three past the first
            // decimal.
            int c = m_caret - 1;
            while (c > firstDecimal && (c - firstDecimal) % 3 != 0)
                --c;
            setCaret(c);
        }
        break;
    case Qt::Key_Right:
        if (m_caret >= n - 1)
            return moveOutNow();
        if (!ctrl) {
            setCaret(m_caret + 1);
        } else if (m_caret < units) {
            // Ctrl+Right mirrors Ctrl+Left: thousands groups up to unitsCell, then the first
            // decimal, then groups of three decimals up to the last cell.
            int c = m_caret + 1;
            while (c < units && (units - c) % 3 != 0)
                ++c;
            setCaret(c);
        } else if (m_caret == units) {
            setCaret(firstDecimal);
        } else {
            int c = m_caret + 1;
            while (c < n - 1 && (c - firstDecimal) % 3 != 0)
                ++c;
            setCaret(c);
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        return moveOutNow();
    default:
        return false;
    }
    event->accept();
    return true;
}

void TsncCustomCurrencyEdit::keyPressEvent(QKeyEvent *event)
{
    // Accepted first because moveKey may ignore the event on purpose to pass it to the parent;
    // keys neither navigation nor editing go to QWidget ignored.
    event->accept();
    if (moveKey(event))
        return;
    if (editKey(event)) {
        event->accept();
        return;
    }
    event->ignore();
    QWidget::keyPressEvent(event);
}

bool TsncCustomCurrencyEdit::event(QEvent *e)
{
    // Keys the cells use are theirs while focused, not a window shortcut's.
    if (e->type() == QEvent::ShortcutOverride) {
        // These keys are accepted as shortcut overrides, so while the edit has focus they arrive
        // as key presses instead of triggering a window shortcut.
        auto *k = static_cast<QKeyEvent *>(e);
        switch (k->key()) {
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Plus:
        case Qt::Key_Minus:
        case Qt::Key_Period:
        case Qt::Key_Comma:
            k->accept();
            return true;
        default:
            break;
        }
    }
    return QWidget::event(e);
}

void TsncCustomCurrencyEdit::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A click that brought the focus, flagged by focusInEvent, counts as a first click and not as
    // a click into an edit that was already focused.
    const bool hadFocus = hasFocus() && !m_focusByThisClick;
    m_focusByThisClick = false;
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint() - clientRect().topLeft();
    const int cell = cellGeometry().cellAt(at.x());
    const int h = highCell();
    // In an edit already focused, the clicked cell is taken, but not left of the cell before the
    // first digit. A first click starts from unitsCell and goes to the clicked cell only when it
    // is not left of the first digit or unitsCell, whichever is smaller.
    if (hadFocus) {
        if (cell >= 0)
            setCaret(qMax(cell, qMax(0, h - 1)));
    } else {
        setCaret(unitsCell());
        if (cell >= 0)
            setCaret(qMax(cell, qMin(h, unitsCell())));
    }
    setCaretShown(true);
}

void TsncCustomCurrencyEdit::focusInEvent(QFocusEvent *event)
{
    // The flag records a mouse focus, so the press that follows is treated as the first click.
    m_focusByThisClick = event->reason() == Qt::MouseFocusReason;
    m_caret = unitsCell();
    // One blink timer exists while the edit has focus; focusOutEvent deletes it.
    if (!m_blinkTimer) {
        m_blinkTimer = new QTimer(this);
        m_blinkTimer->setInterval(CaretInterval);
        connect(m_blinkTimer, &QTimer::timeout, this, &TsncCustomCurrencyEdit::toggleCaret);
        m_blinkTimer->start();
    }
    m_caretShown = true;
    update();
    QWidget::focusInEvent(event);
}

void TsncCustomCurrencyEdit::focusOutEvent(QFocusEvent *event)
{
    // Deleting the timer stops the blinking; the caret is hidden until focus returns.
    delete m_blinkTimer;
    m_blinkTimer = nullptr;
    m_caretShown = false;
    m_focusByThisClick = false;
    update();
    QWidget::focusOutEvent(event);
}

void TsncCustomCurrencyEdit::changeEvent(QEvent *event)
{
    // A change of font or enabled state changes how the cells are drawn, so they are repainted.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}
