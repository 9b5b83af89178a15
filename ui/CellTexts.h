#pragma once
// The texts of the grids' cells, laid out once and drawn many times: a grid repaints a
// screenful of new texts after every query, sort and filter, and laying each out anew through
// the text engine costs more than drawing it. The laid-out texts are kept per font for every
// grid of the program (the same payees, banks and uses come back in every window); GUI thread
// only.

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QSizeF>
#include <QStaticText>

class QPainter;

class CellTexts
{
public:
    struct Text
    {
        QSizeF size;        // of the laid-out line, as the text engine gives it
        QGlyphRun glyphs;   // the plain texts: glyphs placed from their advances
        QStaticText shaped; // every other text, shaped by the text engine
    };

    // The text laid out in the font; kept while at most MaxTexts texts of the font are held.
    Text text(const QString &text, const QFont &font);
    // The same text always through the text engine (what the plain path must match).
    static Text shapedText(const QString &text, const QFont &font);
    // Draws a text with its top left corner at the point.
    static void draw(QPainter *painter, const QPointF &topLeft, const Text &text);

    // Whether texts of digits and signs (amounts, dates, numbers) skip the text engine in this
    // font: only where it gives each character one glyph and advance, and each pair one spacing.
    bool plainPathFor(const QFont &font);

    static constexpr int MaxTexts = 16384;

    struct Face;

private:
    void setFont(const QFont &font);

    QFont m_font;
    Face *m_face = nullptr; // of m_font, one for the whole program
};
