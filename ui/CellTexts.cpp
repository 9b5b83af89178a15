#include "ui/CellTexts.h"

#include <QCoreApplication>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <array>
#include <memory>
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

    explicit Face(const QFont &font);
    bool place(const QString &text, Text &out) const;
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
    if (texts.size() >= MaxTexts)
        texts.clear();
    Text laid;
    if (!m_face->place(text, laid))
        laid = shapedText(text, font);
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
