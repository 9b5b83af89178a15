/*
 * Computes amount-cell layouts in plain integers. amountCellGeometry fixes the cell widths,
 * amountCellContent places the characters and the symbol, and amountSymbolPlace sizes the symbol's
 * area from both results. amountLineKind and amountCellCaptions describe lines and captions by
 * index alone. None of the functions keeps state, so they can be called in any order.
 */
#include "AmountCells.h"

#include <algorithm>

int AmountCellGeometry::cellAt(int x) const
{
    for (int k = 0; k < cells; ++k) {
        const int left = cellLeft(k);
        // The edges are inclusive, so x = left + W − 1 is the last pixel of cell k; the lineWidth
        // pixels after it return -1.
        if (x >= left && x <= left + cellWidth - 1)
            return k;
    }
    return -1;
}

AmountCellGeometry amountCellGeometry(int available, int cells, int lineWidth, int fixedCellWidth)
{
    AmountCellGeometry g;
    g.cells = std::max(cells, 1);
    g.lineWidth = std::max(lineWidth, 0);
    if (fixedCellWidth < 0) {
        const int space = available - (g.cells - 1) * g.lineWidth;
        // Integer division truncating toward zero, as the widgets compute it.
        g.cellWidth = space / g.cells;
        g.remainder = space - g.cells * g.cellWidth;
    } else {
        g.cellWidth = fixedCellWidth;
        g.remainder = 0;
    }
    return g;
}

AmountLineKind amountLineKind(int line, int cells, int decimals)
{
    if (decimals > 0 && line == cells - decimals)
        return AmountLineKind::Decimal;
    if ((cells - decimals - line) % 3 == 0)
        return AmountLineKind::Thousands;
    return AmountLineKind::Grid;
}

AmountCellContent amountCellContent(const QString &valueText, int cells, int decimals, const QString &symbol,
                                    bool symbolAligned)
{
    AmountCellContent c;
    const int n = std::max(cells, 1);
    const int d = std::clamp(decimals, 0, n);
    c.cells = QStringList(n, QString());

    QString s = valueText;
    if (d > 0) {
        // Only the first point is removed; with no decimals the text is kept whole, point
        // included.
        const qsizetype point = s.indexOf(u'.');
        if (point >= 0)
            s.remove(point, 1);
    }
    int m = int(s.size());
    const bool hasSymbol = !symbol.isEmpty();
    const int room = hasSymbol ? n - 1 : n;
    // A symbol needs its own cell, so the digits get one cell fewer; a value too long becomes a
    // row of asterisks as wide as that room.
    if (m > room) {
        c.overflow = true;
        s = QString(room, u'*');
        m = room;
    }
    c.firstCell = n - m;
    if (hasSymbol) {
        // Example: "1234.50" in 10 cells with 2 decimals and "￥" puts six digits from cell 4 and
        // the symbol in cell 3, or in cell 0 when aligned. When the digits start at cell 1, both
        // cases use cell 0.
        c.symbolCell = (symbolAligned || c.firstCell == 1) ? 0 : c.firstCell - 1;
        c.cells[c.symbolCell] = symbol;
    }
    for (int i = 0; i < m; ++i)
        c.cells[c.firstCell + i] = s.at(i);
    return c;
}

QString amountPlainText(const QString &valueText, const QString &symbol)
{
    QString digits = valueText;
    const bool negative = digits.startsWith(u'-');
    if (negative)
        digits.remove(0, 1);
    const qsizetype point = digits.indexOf(u'.');
    QString integer = point < 0 ? digits : digits.left(point);
    // Commas go in from the right, so "1234567" becomes "1,234,567"; the sign was taken off first
    // and never counts as a digit.
    for (qsizetype i = integer.size() - 3; i > 0; i -= 3)
        integer.insert(i, u',');
    return (negative ? QStringLiteral("-") : QString()) + symbol + integer + (point < 0 ? QString() : digits.mid(point));
}

AmountSymbolPlace amountSymbolPlace(const AmountCellContent &c, const AmountCellGeometry &g, int symbolWidth)
{
    AmountSymbolPlace p;
    if (c.symbolCell < 0 || c.symbolCell >= g.cells)
        return p;
    // Cell 0's area starts at 0, so it includes the remainder pixels on its left.
    const auto areaLeft = [&](int k) { return k == 0 ? 0 : g.cellLeft(k); };
    const auto areaRight = [&](int k) { return g.cellLeft(k) + g.cellWidth; };
    p.firstCell = p.lastCell = c.symbolCell;
    // Aligned to cell 0, the empty cells lie between the symbol and the digits.
    const bool widenRight = c.symbolCell < c.firstCell - 1;
    // Each step adds one empty cell, with the separator before it, until the area is wide enough
    // or no empty cell is left on the widening side.
    while (areaRight(p.lastCell) - areaLeft(p.firstCell) < symbolWidth) {
        if (widenRight && p.lastCell + 1 < c.firstCell)
            ++p.lastCell;
        else if (!widenRight && p.firstCell > 0)
            --p.firstCell;
        else
            break;
    }
    p.left = areaLeft(p.firstCell);
    p.width = areaRight(p.lastCell) - p.left;
    if (symbolWidth > p.width) {
        // A zero-width area gives scale 0.
        p.scale = p.width > 0 ? double(p.width) / symbolWidth : 0;
        p.x = p.left;
    } else if (p.firstCell == p.lastCell && symbolWidth <= g.cellWidth) {
        // In cell 0 the centring offset adds half the remainder, so the symbol sits over the cell
        // and its extra pixels together.
        p.x = p.firstCell == 0 ? g.remainder / 2 + (g.cellWidth - symbolWidth) / 2
                               : g.cellLeft(p.firstCell) + (g.cellWidth - symbolWidth) / 2;
    } else {
        p.x = p.left + (p.width - symbolWidth) / 2;
    }
    return p;
}

QStringList amountCellCaptions(int cells, int decimals, const QStringList &digitalSymbols,
                               const QStringList &decimalSymbols)
{
    const int n = std::max(cells, 1);
    const int d = std::clamp(decimals, 0, n);
    QStringList captions(n, QString());
    // With 10 cells and 2 decimals, cell 0 takes digitalSymbols[7] and cell 7 takes
    // digitalSymbols[0].
    for (int k = 0; k <= n - d - 1; ++k) {
        const int index = n - d - 1 - k;
        if (index < digitalSymbols.size())
            captions[k] = digitalSymbols[index];
    }
    for (int j = 0; j < d; ++j)
        if (j < decimalSymbols.size())
            captions[n - d + j] = decimalSymbols[j];
    return captions;
}

QStringList defaultAmountDigitalSymbols()
{
    return {QStringLiteral("元"), QStringLiteral("十"), QStringLiteral("百"), QStringLiteral("千"),
            QStringLiteral("万"), QStringLiteral("十"), QStringLiteral("百"), QStringLiteral("千"),
            QStringLiteral("亿"), QStringLiteral("十"), QStringLiteral("百"), QStringLiteral("千"),
            QStringLiteral("万")};
}

QStringList defaultAmountDecimalSymbols()
{
    return {QStringLiteral("角"), QStringLiteral("分")};
}
