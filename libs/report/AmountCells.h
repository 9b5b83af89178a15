// How an amount is laid out in a row of cells, one character per cell, with the currency symbol
// in front of the highest digit: written once here so that the amount-cell widgets of the entry
// windows and the printed money box of a template place every digit alike. Pure functions on
// integer lengths in whatever unit the caller draws in.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct AmountCellGeometry
{
    int cells = 0;       // N
    int cellWidth = 0;   // W
    int remainder = 0;   // R: the pixels that do not divide evenly go to cell 0, on its left
    int lineWidth = 0;   // Lw, the separator between two cells

    int cellLeft(int k) const { return k * (cellWidth + lineWidth) + remainder; }
    // Left edge of separator line i (1 ≤ i ≤ N − 1).
    int lineLeft(int i) const { return i * (cellWidth + lineWidth) + remainder - lineWidth; }
    // Width of all cells and lines together.
    int totalWidth() const { return cells * cellWidth + (cells - 1) * lineWidth + remainder; }
    // The cell under x, or -1 on a separator line or in cell 0's extra pixels.
    int cellAt(int x) const;
};

// With `fixedCellWidth` < 0 the available width is shared among the cells; otherwise every cell
// is that wide and the caller sizes itself to totalWidth().
AmountCellGeometry amountCellGeometry(int available, int cells, int lineWidth, int fixedCellWidth = -1);

enum class AmountLineKind { Grid, Thousands, Decimal };
// The colour class of separator line i: the decimal line before the first decimal cell, the
// thousands lines every three integer cells from it, ordinary grid lines otherwise.
AmountLineKind amountLineKind(int line, int cells, int decimals);

struct AmountCellContent
{
    QStringList cells;      // one entry per cell; empty for a blank cell
    int firstCell = 0;      // h': the cell of the first character of the value text
    int symbolCell = -1;    // where the symbol went, -1 without a symbol
    bool overflow = false;  // the text did not fit: the cells hold asterisks
};

// `valueText` is the amount already formatted with `decimals` places and no separators, with a
// leading "-" when the sign is to show ("1234.50", "-5.00", "12" for no decimals). The point is
// not drawn: the last `decimals` characters go into the decimal cells.
AmountCellContent amountCellContent(const QString &valueText, int cells, int decimals, const QString &symbol,
                                    bool symbolAligned);

// An amount as one text, for a stub: the symbol, the sign, thousands separators and the
// decimals of `valueText` (formatted as for amountCellContent): "￥1,234.56", "-￥5.00".
QString amountPlainText(const QString &valueText, const QString &symbol);

// Where the currency symbol goes. One that is wider than its cell ("US$") takes as many of the
// empty cells beside it as it needs, as one area: those to its left, or, when it is aligned to
// cell 0, those between it and the digits. Only when they are not enough is it drawn smaller.
struct AmountSymbolPlace
{
    int firstCell = -1;   // the cells it covers; -1 without a symbol
    int lastCell = -1;
    int left = 0;         // their area, the separator lines between them included
    int width = 0;
    int x = 0;            // where the symbol's text starts
    double scale = 1.0;   // for the symbol's font: below 1 only when no empty cell was left

    // Whether separator line i lies inside the area (and is not drawn).
    bool covers(int line) const { return firstCell >= 0 && line > firstCell && line <= lastCell; }
};

// `symbolWidth` is the symbol's width in the geometry's unit. A symbol that fits its one cell
// is centred in it as before: in cell 0 over the cell and its extra pixels.
AmountSymbolPlace amountSymbolPlace(const AmountCellContent &content, const AmountCellGeometry &geometry, int symbolWidth);

// The unit captions over the cells: integer cell k shows digitalSymbols[N − D − 1 − k] (units
// first), decimal cell N − D + j shows decimalSymbols[j]; a short list leaves cells empty.
QStringList amountCellCaptions(int cells, int decimals, const QStringList &digitalSymbols,
                               const QStringList &decimalSymbols);

// The default caption lists: 元 十 百 千 万 十 百 千 亿 十 百 千 万, and 角 分.
QStringList defaultAmountDigitalSymbols();
QStringList defaultAmountDecimalSymbols();
