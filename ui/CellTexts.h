#pragma once
// The texts of the grids' cells, laid out once and drawn many times: a grid repaints a
// screenful of new texts after every query, sort and filter, and laying each out anew through
// the text engine costs more than drawing it. The laid-out texts are kept per font for every
// grid of the program (the same payees, banks and uses come back in every window), and so are
// pictures of them as drawn on a cell of one colour, which cost a copy to show again instead of
// drawing each glyph; GUI thread only.

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QSizeF>
#include <QStaticText>

#include <memory>

class QPainter;

class CellTexts
{
public:
    // A text as last drawn on a ground of one colour: copied back where it is drawn the same way
    // again (same ink, ground and place within a pixel) instead of being drawn glyph by glyph.
    struct Picture
    {
        QImage image; // the text on its ground, a margin around it
        QPointF fraction{-1, -1}; // of the text's top left corner within its pixel
        QRgb ink = 0;
        QRgb ground = 0;
        bool inkBeyond = false; // the text draws outside any picture of it: always drawn
    };

    struct Text
    {
        QSizeF size;        // of the laid-out line, as the text engine gives it
        QGlyphRun glyphs;   // the plain texts: glyphs placed from their advances
        QStaticText shaped; // every other text, shaped by the text engine
        std::shared_ptr<Picture> picture; // shared by the copies of the kept text
    };

    // The text laid out in the font; kept while at most MaxTexts texts of the font are held.
    Text text(const QString &text, const QFont &font);
    // The same text always through the text engine (what the plain path must match).
    static Text shapedText(const QString &text, const QFont &font);
    // Draws a text with its top left corner at the point.
    static void draw(QPainter *painter, const QPointF &topLeft, const Text &text);
    // The same, on a cell filled with the one colour `ground` where the text stands: from the
    // text's picture when the painter puts it on the screen pixel for pixel as the glyphs would
    // be drawn there, otherwise (and for the first time) by draw().
    void drawOnGround(QPainter *painter, const QPointF &topLeft, const Text &text, const QColor &ground, const QRect &cell);
    // Pictures on (the program's way) or off (every text drawn glyph by glyph); for comparison.
    static void setPicturesEnabled(bool enabled);

    // Whether texts of digits and signs (amounts, dates, numbers) skip the text engine in this
    // font: only where it gives each character one glyph and advance, and each pair one spacing.
    bool plainPathFor(const QFont &font);

    static constexpr int MaxTexts = 16384;
    // The pictures of a font's texts together: some screenfuls of a grid.
    static constexpr qsizetype MaxPictureBytes = 24 * 1024 * 1024;

    struct Face;

private:
    void setFont(const QFont &font);

    QFont m_font;
    Face *m_face = nullptr; // of m_font, one for the whole program
};
