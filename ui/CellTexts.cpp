#include "ui/CellTexts.h"

#include <QCoreApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// A text as the text engine lays it out on one line: its glyph runs, from the top left corner.
QList<QGlyphRun> laidOut(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e9);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return layout.glyphRuns();
}

// The characters of amounts, dates, times and numbers: digits, spaces and signs, which belong to
// no script. A letter would put the whole text into its script, and some faces (Noto Sans CJK)
// draw digits with other glyphs there: texts with letters stay with the text engine.
constexpr char16_t PlainCandidates[] = u" 0123456789,.-:/+()%#*&@_=<>![]{}'\"";
constexpr size_t PlainCount = 0x80; // looked up by character code

} // namespace

// One font's laid-out texts, and its plain characters by character code: glyph, advance and
// what the face adds between two of them (kerning); glyph 0 where the character is not one of
// them, the face lacks it or the text engine sets it otherwise than by these.
struct CellTexts::Face
{
    QHash<QString, Text> texts;
    std::array<quint32, PlainCount> glyph{};
    std::array<qreal, PlainCount> advance{};
    std::vector<qreal> kerning = std::vector<qreal>(PlainCount * PlainCount, 0.0); // [first * PlainCount + second]
    QRawFont raw;
    qreal ascent = 0;
    qreal height = 0;
    bool usable = false;
    qsizetype pictureBytes = 0;
    std::optional<bool> picturesAsDrawn; // see picturesHold()

    explicit Face(const QFont &font);
    bool place(const QString &text, Text &out) const;
    bool picturesHold(const QFont &font);
    void dropPictures();
};

CellTexts::Face::Face(const QFont &font)
{
    // What the text engine gives for every ordered pair of plain characters, a line for each
    // first character: a character keeps the plain path only while its glyph is its own and the
    // next glyph stands its advance and the pair's kerning further on, whatever stands around
    // the pair.
    std::array<bool, PlainCount> bad{};
    std::vector<bool> kerningSeen(PlainCount * PlainCount, false);
    const std::u16string_view candidates(PlainCandidates);
    for (const char16_t a : candidates) {
        QString pairs;
        pairs.reserve(int(2 * candidates.size()));
        for (const char16_t b : candidates)
            pairs.append(QChar(a)).append(QChar(b));
        const QList<QGlyphRun> runs = laidOut(pairs, font);
        if (runs.size() != 1 || (raw.isValid() && runs.first().rawFont() != raw))
            return; // more than one face: the text engine decides
        raw = runs.first().rawFont();
        const QList<quint32> indexes = runs.first().glyphIndexes();
        const QList<QPointF> positions = runs.first().positions();
        if (indexes.size() != pairs.size() || positions.size() != pairs.size()) {
            bad[a] = true; // glyphs joined or split
            continue;
        }
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes);
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            const char16_t c = pairs[i].unicode();
            if (indexes[i] == 0)
                bad[c] = true;
            else if (glyph[c] == 0)
                glyph[c] = indexes[i], advance[c] = advances[i].x();
            else if (glyph[c] != indexes[i] || advance[c] != advances[i].x())
                bad[c] = true;
            if (i + 1 == pairs.size())
                break;
            const char16_t next = pairs[i + 1].unicode();
            const size_t pair = c * PlainCount + next;
            const qreal between = positions[i + 1].x() - positions[i].x() - advances[i].x();
            if (positions[i + 1].y() != positions[i].y() || (kerningSeen[pair] && kerning[pair] != between)) {
                bad[c] = true;
                bad[next] = true;
            }
            kerning[pair] = between;
            kerningSeen[pair] = true;
        }
        ascent = positions.first().y();
    }
    for (size_t c = 0; c < PlainCount; ++c)
        if (bad[c])
            glyph[c] = 0;

    // The line's height as the grid measures it, and a check that plain texts come out as the
    // text engine lays them: same size, same glyphs, same places.
    height = CellTexts::shapedText(QStringLiteral("0"), font).size.height();
    usable = true;
    for (const QString &sample : {QStringLiteral("1,234,567.89"), QStringLiteral("2026-12-13 08:30:00"), QStringLiteral("(12)/3%")}) {
        Text plain;
        const Text shaped = CellTexts::shapedText(sample, font);
        const QList<QGlyphRun> engine = laidOut(sample, font);
        if (!place(sample, plain) || plain.size != shaped.size || engine.size() != 1
            || engine.first().glyphIndexes() != plain.glyphs.glyphIndexes()
            || engine.first().positions() != plain.glyphs.positions()) {
            usable = false;
            return;
        }
    }
}

bool CellTexts::Face::place(const QString &text, Text &out) const
{
    // Leading and trailing spaces count in a text engine's line in its own way: not plain.
    if (!usable || text.isEmpty() || text.front() == u' ' || text.back() == u' ')
        return false;
    QList<quint32> indexes(text.size());
    QList<QPointF> positions(text.size());
    qreal x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= PlainCount || glyph[c] == 0)
            return false;
        indexes[i] = glyph[c];
        positions[i] = QPointF(x, ascent);
        x += advance[c];
        if (i + 1 < text.size() && text[i + 1].unicode() < PlainCount)
            x += kerning[c * PlainCount + text[i + 1].unicode()];
    }
    out.glyphs.setRawFont(raw);
    out.glyphs.setGlyphIndexes(indexes);
    out.glyphs.setPositions(positions);
    out.size = QSizeF(x, height);
    return true;
}

namespace {

bool g_picturesEnabled = true;

// A picture's margin around the text's line, and how far beyond it a first drawing is looked
// at for ink that the picture would cut off.
constexpr int PadX = 2;
constexpr int PadY = 1;
constexpr int Beyond = 8;

// Whether the painter puts a picture on its device pixel for pixel as it would draw the glyphs
// there: the raster engine on an opaque device of 24 or 32 bits, moved by whole pixels only,
// nothing blended over what it draws.
bool drawsAsPictures(QPainter *painter)
{
    const QPaintEngine *engine = painter->paintEngine();
    const QPaintDevice *device = painter->device();
    if (!engine || engine->type() != QPaintEngine::Raster || !device || device->devicePixelRatio() != 1 || device->depth() < 24)
        return false;
    const QTransform t = painter->deviceTransform();
    return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy())
        && painter->opacity() == 1.0 && painter->compositionMode() == QPainter::CompositionMode_SourceOver
        && painter->pen().style() == Qt::SolidLine && painter->pen().brush().style() == Qt::SolidPattern;
}

// The text drawn in the ink at the point of an image of the format on the ground colour.
QImage drawnOn(QImage::Format format, const QSize &size, const QColor &ground, const QColor &ink, const QPointF &topLeft,
               const CellTexts::Text &text)
{
    QImage image(size, format);
    image.fill(ground);
    QPainter painter(&image);
    painter.setPen(ink);
    CellTexts::draw(&painter, topLeft, text);
    painter.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

using Faces = std::unordered_map<QString, std::unique_ptr<CellTexts::Face>>;

// The faces go with the application, while its fonts are still there (the post routines run at
// the start of its destruction), not after main returns.
Faces &faces()
{
    static Faces *all = nullptr;
    if (!all) {
        all = new Faces;
        qAddPostRoutine([] {
            delete all;
            all = nullptr;
        });
    }
    return *all;
}

} // namespace

bool CellTexts::Face::picturesHold(const QFont &font)
{
    // A text comes out the same on a screen of either form of 32-bit pixels (with and without
    // alpha) only where the face's glyphs are drawn as grey levels; where they are drawn for the
    // screen's sub-pixels they differ, and the pictures are not used.
    if (!picturesAsDrawn) {
        const Text sample = CellTexts::shapedText(QStringLiteral("1,234.50 中国工商银行 AVW"), font);
        const QSize size(int(std::ceil(sample.size.width())) + 8, int(std::ceil(sample.size.height())) + 8);
        const QPointF at(3.25, 3.5);
        picturesAsDrawn = drawnOn(QImage::Format_RGB32, size, Qt::white, Qt::black, at, sample)
                          == drawnOn(QImage::Format_ARGB32_Premultiplied, size, Qt::white, Qt::black, at, sample);
    }
    return *picturesAsDrawn;
}

void CellTexts::Face::dropPictures()
{
    for (Text &text : texts)
        if (text.picture)
            *text.picture = Picture();
    pictureBytes = 0;
}

void CellTexts::setPicturesEnabled(bool enabled)
{
    g_picturesEnabled = enabled;
}

void CellTexts::drawOnGround(QPainter *painter, const QPointF &topLeft, const Text &text, const QColor &ground, const QRect &cell)
{
    Picture *picture = text.picture.get();
    if (!g_picturesEnabled || !picture || picture->inkBeyond || !m_face || !ground.isValid() || ground.alpha() != 255
        || !drawsAsPictures(painter)) {
        draw(painter, topLeft, text);
        return;
    }
    const QPoint whole(int(std::floor(topLeft.x())), int(std::floor(topLeft.y())));
    const QPointF fraction = topLeft - QPointF(whole);
    const QRect place(whole - QPoint(PadX, PadY), QSize(int(std::ceil(fraction.x() + text.size.width())) + 2 * PadX,
                                                        int(std::ceil(fraction.y() + text.size.height())) + 2 * PadY));
    const QColor ink = painter->pen().color();
    // The picture's margin is the cell's ground only inside the cell.
    if (!cell.contains(place) || !m_face->picturesHold(m_font)) {
        draw(painter, topLeft, text);
        return;
    }
    // The place within a pixel exactly (QPointF compares fuzzily): glyphs are drawn for it.
    if (picture->image.size() != place.size() || picture->fraction.x() != fraction.x() || picture->fraction.y() != fraction.y()
        || picture->ink != ink.rgba() || picture->ground != ground.rgba()) {
        // Drawn once with room around it: ink beyond the picture's margin would be cut off.
        const QRect inside(Beyond, Beyond, place.width(), place.height());
        const QImage drawn = drawnOn(QImage::Format_ARGB32_Premultiplied, place.size() + QSize(2 * Beyond, 2 * Beyond), ground, ink,
                                     QPointF(Beyond + PadX, Beyond + PadY) + fraction, text);
        const QRgb bare = ground.rgba();
        for (int y = 0; y < drawn.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
            for (int x = 0; x < drawn.width(); ++x) {
                if (line[x] != bare && !inside.contains(x, y)) {
                    const qsizetype had = picture->image.sizeInBytes();
                    *picture = Picture();
                    picture->inkBeyond = true;
                    m_face->pictureBytes -= had;
                    draw(painter, topLeft, text);
                    return;
                }
            }
        }
        const qsizetype had = picture->image.sizeInBytes();
        const QImage image = drawn.copy(inside);
        if (m_face->pictureBytes - had + image.sizeInBytes() > MaxPictureBytes)
            m_face->dropPictures();
        else
            m_face->pictureBytes -= had;
        picture->image = image;
        picture->fraction = fraction;
        picture->ink = ink.rgba();
        picture->ground = ground.rgba();
        m_face->pictureBytes += image.sizeInBytes();
    }
    painter->drawImage(place.topLeft(), picture->image);
}

void CellTexts::setFont(const QFont &font)
{
    // Read once per font for the whole program: the plain table lays out every pair of the
    // plain characters, too much for every window's first paint.
    auto &face = faces()[font.key() + u'|' + font.families().join(u',')];
    if (!face)
        face = std::make_unique<Face>(font);
    m_face = face.get();
    m_font = font;
}

bool CellTexts::plainPathFor(const QFont &font)
{
    if (!m_face || font != m_font)
        setFont(font);
    return m_face->usable;
}

CellTexts::Text CellTexts::shapedText(const QString &text, const QFont &font)
{
    Text out;
    out.shaped = QStaticText(text);
    out.shaped.setTextFormat(Qt::PlainText);
    out.shaped.prepare(QTransform(), font);
    out.size = out.shaped.size();
    return out;
}

CellTexts::Text CellTexts::text(const QString &text, const QFont &font)
{
    if (!m_face || font != m_font)
        setFont(font);
    QHash<QString, Text> &texts = m_face->texts;
    auto it = texts.constFind(text);
    if (it != texts.constEnd())
        return *it;
    if (texts.size() >= MaxTexts) {
        m_face->dropPictures();
        texts.clear();
    }
    Text laid;
    if (!m_face->place(text, laid))
        laid = shapedText(text, font);
    laid.picture = std::make_shared<Picture>();
    texts.insert(text, laid);
    return laid;
}

void CellTexts::draw(QPainter *painter, const QPointF &topLeft, const Text &text)
{
    if (!text.glyphs.isEmpty())
        painter->drawGlyphRun(topLeft, text.glyphs);
    else
        painter->drawStaticText(topLeft, text.shaped);
}
