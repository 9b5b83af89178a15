/*
 * Holds one report document of a fixed kind and turns it into prepared pages for printing or PDF
 * output. Loading, setting and editing go through case-folded indexes of object and variable
 * names, which must be rebuilt whenever the document is replaced, since lookups and the evaluator
 * read only them. During preparation, values set by the application take precedence over the
 * variables stored in the document. prepare() walks every page and converts each object into text,
 * line and picture items, evaluating content through ReportEngineEvaluator. An object that does
 * not fit its box is reported apart from content that cannot be evaluated. Printing resolves a
 * printer, writes a temporary PDF with the print offsets and submits it to the queue, while export
 * writes the PDF straight to a file.
 */
#include "ReportEngine.h"

#include "AmountCells.h"
#include "PrintQueue.h"
#include "ReportPrinting.h"
#include "ReportRenderer.h"
#include "ReportTexts.h"
#include "ReportUnits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cmath>

namespace {

// Stored expressions may refer to other variables; a chain this long is a loop.
constexpr int MaxVariableDepth = 32;

// Every key in the engine's maps and every lookup passes through this, so names match without
// regard to case; a key stored unfolded would never be found.
QString folded(const QString &name)
{
    return name.toCaseFolded();
}

// The refusal of a text that would be cut: the text (its start, when long) and the size that
// was still too large.
QString textDoesNotFit(const QString &text, double pointSize)
{
    // Worked: a text of 30 characters after simplified() is shown as its first 24 characters plus
    // an ellipsis, while a 10-character text is shown whole.
    constexpr int Shown = 24;
    QString shown = text.simplified();
    if (shown.size() > Shown)
        shown = shown.left(Shown) + u'…';
    return reportText(ReportText::TextDoesNotFit).arg(shown, QString::number(pointSize));
}

// A text or an amount that does not fit its box, as opposed to a content that cannot be evaluated.
// An amount's message names the box, which the catcher does: naming a field costs a little, so
// it is done only when a field is refused.
class FitError : public ReportError
{
public:
    using ReportError::ReportError;
    // Carries only the amount, as text, with an empty message; message() composes the full wording
    // later from the field name that the catcher supplies.
    static FitError amount(const ReportDecimal &value)
    {
        FitError e{QString()};
        e.m_amount = value.toString();
        return e;
    }
    // With no amount stored, this returns the message given at construction (from textDoesNotFit)
    // and ignores field; otherwise it names the field and the amount.
    QString message(const QString &field) const
    {
        return m_amount.isEmpty() ? ReportError::message()
                                  : reportText(ReportText::AmountDoesNotFit).arg(field, m_amount);
    }

private:
    QString m_amount;
};

// Colour of a money box divider, as opaque ARGB: red for the decimal line, black for thousands
// lines, light grey for plain grid lines.
quint32 lineColor(AmountLineKind kind)
{
    switch (kind) {
    case AmountLineKind::Decimal:
        return 0xffff0000;
    case AmountLineKind::Thousands:
        return 0xff000000;
    case AmountLineKind::Grid:
        break;
    }
    return 0xffc0c0c0;
}

} // namespace

// Resolves variable names during evaluation and recurses through itself, so a stored expression
// may refer to other variables, whether set or stored.
class ReportEngineEvaluator : public ReportEvaluator
{
public:
    explicit ReportEngineEvaluator(const ReportEngine &engine) : m_engine(engine) {}

    // A value given through setValue wins over the stored variable. An unknown name throws, which
    // prepare reports as an evaluation failure, not as a fit failure.
    ReportValue variable(const QString &name) override
    {
        const QString key = folded(name);
        const auto set = m_engine.m_values.constFind(key);
        if (set != m_engine.m_values.constEnd())
            return *set;
        const auto stored = m_engine.m_variableIndex.constFind(key);
        if (stored == m_engine.m_variableIndex.constEnd())
            throw ReportError(reportText(ReportText::UnknownVariable).arg(name));
        const ReportVariable &v = m_engine.m_document.variables[*stored];
        if (v.type != ReportVariable::Type::Expression)
            return v.value();
        // The counter counts nested expression variables in progress, so a self-reference or a
        // chain deeper than 32 throws instead of recursing forever. After a throw the counter is
        // not restored, but prepare and objectFits each build a fresh evaluator.
        if (++m_depth > MaxVariableDepth)
            throw ReportError(reportText(ReportText::TooDeep));
        ReportValue result = v.parsedExpression.evaluate(*this);
        --m_depth;
        return result;
    }

    // Functions the expression language does not know go to the application's handler; without a
    // handler the call is reported as unhandled.
    bool userFunction(const QString &name, ReportFunctionCall &call, ReportValue &result) override
    {
        return m_engine.m_userFunction && m_engine.m_userFunction(name, call, result);
    }

private:
    const ReportEngine &m_engine;
    int m_depth = 0;
};

// The kind stays fixed for the engine's life: loading and setDocument refuse a document of the
// other kind.
ReportEngine::ReportEngine(ReportKind kind) : m_kind(kind), m_printerName(ReportPrinting::DefaultPrinterName)
{
    newReport();
}

// Set values are dropped together with the old document, and the indexes are rebuilt because
// findObject and the evaluator read only them.
void ReportEngine::newReport()
{
    m_document = ReportDocument::empty(m_kind);
    m_values.clear();
    rebuildIndexes();
}

// fromJson already validates. A valid document of the wrong kind is turned into a failure with the
// wrong-kind reason. On any failure the current document and set values stay as they were; on
// success the set values are cleared.
bool ReportEngine::loadFromData(const QByteArray &data, const QString &templateName, QString *error)
{
    QString reason;
    auto document = ReportDocument::fromJson(data, &reason, m_namer);
    if (document && document->kind != m_kind) {
        reason = reportText(ReportText::WrongKind)
                     .arg(reportText(m_kind == ReportKind::Grid ? ReportText::KindGrid : ReportText::KindFreeForm));
        document.reset();
    }
    if (!document) {
        if (error)
            *error = reportText(ReportText::LoadFailed).arg(templateName, reason);
        return false;
    }
    m_document = std::move(*document);
    m_values.clear();
    rebuildIndexes();
    return true;
}

bool ReportEngine::loadFromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = reportText(ReportText::LoadFailed).arg(QFileInfo(path).fileName(), reportText(ReportText::ReadFailed).arg(path));
        return false;
    }
    return loadFromData(file.readAll(), QFileInfo(path).fileName(), error);
}

bool ReportEngine::saveToFile(const QString &path, QString *error) const
{
    // QSaveFile replaces the target only on commit, so a failed open, write or commit leaves an
    // existing file untouched; all three failures give the same message.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(saveToData()) < 0 || !file.commit()) {
        if (error)
            *error = reportText(ReportText::WriteFailed).arg(path);
        return false;
    }
    return true;
}

// Unlike loading, this keeps the set values. validate() fills the derived fields before the
// document replaces the current one.
bool ReportEngine::setDocument(ReportDocument document, QString *error)
{
    QString reason;
    if (document.kind != m_kind) {
        if (error)
            *error = reportText(ReportText::WrongKind)
                         .arg(reportText(m_kind == ReportKind::Grid ? ReportText::KindGrid : ReportText::KindFreeForm));
        return false;
    }
    if (!document.validate(&reason, m_namer)) {
        if (error)
            *error = reason;
        return false;
    }
    m_document = std::move(document);
    rebuildIndexes();
    return true;
}

// Maps each folded object name to its (page, index) and each variable name to its position. For
// duplicate folded names, insert keeps the last one; validation requires names to be unique
// without regard to case.
void ReportEngine::rebuildIndexes()
{
    m_objectIndex.clear();
    m_variableIndex.clear();
    for (int p = 0; p < m_document.pages.size(); ++p)
        for (int i = 0; i < m_document.pages[p].objects.size(); ++i)
            m_objectIndex.insert(folded(m_document.pages[p].objects[i].name), qMakePair(p, i));
    for (int i = 0; i < m_document.variables.size(); ++i)
        m_variableIndex.insert(folded(m_document.variables[i].name), i);
}

void ReportEngine::setValue(const QString &name, const ReportValue &value)
{
    // Needs no matching stored variable. The value lasts until newReport or a successful load.
    m_values.insert(folded(name), value);
}

// Same precedence as the evaluator, except that a stored expression variable is returned through
// value() without being evaluated.
std::optional<ReportValue> ReportEngine::value(const QString &name) const
{
    const QString key = folded(name);
    if (m_values.contains(key))
        return m_values.value(key);
    const auto stored = m_variableIndex.constFind(key);
    if (stored == m_variableIndex.constEnd())
        return std::nullopt;
    return m_document.variables[*stored].value();
}

ReportObject *ReportEngine::findObject(const QString &name)
{
    const auto it = m_objectIndex.constFind(folded(name));
    if (it == m_objectIndex.constEnd())
        return nullptr;
    // The pointer points into m_document and is valid only until the document is replaced or its
    // object lists change.
    return &m_document.pages[it->first].objects[it->second];
}

const ReportObject *ReportEngine::findObject(const QString &name) const
{
    const auto it = m_objectIndex.constFind(folded(name));
    if (it == m_objectIndex.constEnd())
        return nullptr;
    return &m_document.pages[it->first].objects[it->second];
}

bool ReportEngine::hasView(const QString &name) const
{
    return findObject(name) != nullptr;
}

std::optional<QSizeF> ReportEngine::viewSize(const QString &name) const
{
    const ReportObject *o = findObject(name);
    if (!o)
        return std::nullopt;
    return QSizeF(ReportUnits::fromMm(o->rect.width()), ReportUnits::fromMm(o->rect.height()));
}

bool ReportEngine::isNameViewLargeEnough(const QString &name) const
{
    const auto size = viewSize(name);
    return size && ReportUnits::nameViewLargeEnough(size->width(), size->height());
}

// Only text and money boxes accept this. The text becomes literal, so brackets in it are no longer
// expressions, and parsedText is rebuilt here because no validation runs.
bool ReportEngine::setViewText(const QString &name, const QString &text)
{
    ReportObject *o = findObject(name);
    if (!o || (o->type != ReportObject::Type::Text && o->type != ReportObject::Type::Money))
        return false;
    o->text = text;
    o->literal = true;
    o->parsedText = ReportTextTemplate::literal(text);
    return true;
}

bool ReportEngine::setViewPrintable(const QString &name, bool printable)
{
    ReportObject *o = findObject(name);
    if (!o)
        return false;
    o->printable = printable;
    return true;
}

bool ReportEngine::isMoneyView(const QString &name) const
{
    const ReportObject *o = findObject(name);
    return o && o->type == ReportObject::Type::Money;
}

bool ReportEngine::setMoneySymbol(const QString &name, const QString &symbol)
{
    ReportObject *o = findObject(name);
    if (!o || o->type != ReportObject::Type::Money)
        return false;
    o->currencySymbol = symbol;
    return true;
}

// Offsets are kept in the caller's units and converted to mm only in printPrepared; PDF export
// does not apply them.
void ReportEngine::setPrintOffsets(int left, int top)
{
    m_offsetLeft = left;
    m_offsetTop = top;
}

namespace {

// A money box that prints its amount as one text, as a stub does: "￥1,234.56" in the box with
// the object's alignment. It fits as any text does, or is refused as an amount that does not fit.
void addPlainAmount(PreparedPage &page, const ReportObject &o, const std::optional<QString> &fixed,
                    const std::optional<ReportDecimal> &amount)
{
    // No fixed text means an empty amount, which prints nothing in plain form. When fixed is
    // present, amount is too, since fixed was derived from it.
    if (!fixed)
        return;
    PreparedItem item;
    item.kind = PreparedItem::Kind::Text;
    item.printable = o.printable;
    item.rect = o.rect;
    item.text = amountPlainText(*fixed, o.currencySymbol);
    item.font = o.font;
    item.color = o.color;
    const ReportTextFitting fitting = reportFitText(o, item.text);
    if (fitting.fit == ReportTextFit::Refused)
        throw FitError::amount(*amount);
    item.font.size = fitting.pointSize;
    item.flags = fitting.flags;
    page.items.append(item);
}

void addMoneyItems(PreparedPage &page, const ReportObject &o, ReportEvaluator &ev)
{
    // A null value or blank text counts as an empty amount. Otherwise the value must convert to a
    // number: exact numbers keep their decimal, others go through fromDouble, and toFixed rounds
    // to o.decimals places. If any step fails, NotANumber is thrown as an evaluation error.
    const ReportValue v = o.parsedText.evaluateValue(ev);
    std::optional<QString> fixed;
    std::optional<ReportDecimal> amount;
    if (!(v.isNull() || (v.isText() && v.textValue().trimmed().isEmpty()))) {
        const auto n = v.toNumber();
        if (n)
            amount = n->isExact() ? std::optional(n->decimalValue()) : ReportDecimal::fromDouble(n->doubleValue());
        if (amount)
            fixed = amount->toFixed(o.decimals);
        if (!fixed)
            throw ReportError(reportText(ReportText::NotANumber).arg(v.toText()));
    }
    if (o.plainAmount) {
        addPlainAmount(page, o, fixed, amount);
        return;
    }
    // Work in hundredths of a millimetre: fine enough for paper, whole numbers for the layout.
    constexpr double Scale = 100.0;
    // Example: a box 55.5 mm wide with lineWidth 0.2 becomes 5550 and 20 hundredths, which the
    // geometry divides among o.cells cells.
    const AmountCellGeometry g = amountCellGeometry(int(std::lround(o.rect.width() * Scale)), o.cells,
                                                    int(std::lround(o.lineWidth * Scale)));
    AmountCellContent content;
    AmountSymbolPlace symbol;
    if (fixed) {
        // overflow means the amount needs more cells than the box has, and it is refused as a fit
        // failure. When the symbol takes a cell, its place comes from its printed width in
        // hundredths, rounded up.
        content = amountCellContent(*fixed, o.cells, o.decimals, o.currencySymbol, o.symbolAligned);
        if (content.overflow)
            throw FitError::amount(*amount);
        if (content.symbolCell >= 0)
            symbol = amountSymbolPlace(content, g, int(std::ceil(reportTextWidth(o.currencySymbol, o.font, o.font.size) * Scale)));
    }
    if (o.gridLines) {
        // Draws o.cells − 1 dividers, one before each cell but the first. Each is centred in its
        // line slot: x = box left + (lineLeft + lineWidth/2) / 100 mm.
        for (int i = 1; i < o.cells; ++i) {
            if (symbol.covers(i))
                continue; // a wide symbol's cells are one
            PreparedItem line;
            line.kind = PreparedItem::Kind::Line;
            line.printable = o.printable;
            const double x = o.rect.x() + (g.lineLeft(i) + g.lineWidth / 2.0) / Scale;
            line.line = QLineF(x, o.rect.top(), x, o.rect.bottom());
            line.lineWidth = o.lineWidth;
            line.color = lineColor(amountLineKind(i, o.cells, o.decimals));
            page.items.append(line);
        }
    }
    if (!fixed)
        return; // an empty amount leaves the cells blank
    for (int k = 0; k < o.cells; ++k) {
        if (content.cells[k].isEmpty())
            continue;
        PreparedItem item;
        item.kind = PreparedItem::Kind::Text;
        item.printable = o.printable;
        item.text = content.cells[k];
        item.font = o.font;
        item.color = o.color;
        item.flags = Qt::AlignHCenter | Qt::AlignVCenter;
        if (k == content.symbolCell) {
            item.rect = QRectF(o.rect.x() + symbol.left / Scale, o.rect.y(), symbol.width / Scale, o.rect.height());
            if (symbol.scale < 1) {
                // No empty cell left to take: the symbol gets smaller until it fits its cell.
                item.font.size = std::floor(o.font.size * symbol.scale * 4) / 4;
                while (item.font.size > 1 && !reportTextFits(item.text, item.font, item.font.size, item.rect.size(), item.flags))
                    item.font.size -= 0.25;
            }
        } else {
            // Cell 0 starts at the box's left edge and takes the width that does not divide evenly
            // among the cells, so every other cell has the same width.
            const double left = k == 0 ? 0 : g.cellLeft(k);
            const double width = k == 0 ? g.cellWidth + g.remainder : g.cellWidth;
            item.rect = QRectF(o.rect.x() + left / Scale, o.rect.y(), width / Scale, o.rect.height());
        }
        page.items.append(item);
    }
}

void addFrame(PreparedPage &page, const ReportObject &o);

// Evaluates the content and fits it with reportFitText. A refused text throws a FitError with the
// text and the last size tried. The frame is added only once the text has been accepted.
void addTextItems(PreparedPage &page, const ReportObject &o, ReportEvaluator &ev)
{
    PreparedItem item;
    item.kind = PreparedItem::Kind::Text;
    item.printable = o.printable;
    item.rect = o.rect;
    item.text = o.parsedText.evaluate(ev);
    item.font = o.font;
    item.color = o.color;
    const ReportTextFitting fitting = reportFitText(o, item.text);
    if (fitting.fit == ReportTextFit::Refused)
        throw FitError(textDoesNotFit(item.text, fitting.pointSize));
    item.font.size = fitting.pointSize;
    item.flags = fitting.flags;
    page.items.append(item);
    if (o.frame)
        addFrame(page, o);
}

// Four separate line items in the object's colour, with lineWidth as the pen, and printable like
// the text.
void addFrame(PreparedPage &page, const ReportObject &o)
{
    const QRectF r = o.rect;
    const QLineF sides[] = {QLineF(r.topLeft(), r.topRight()), QLineF(r.topRight(), r.bottomRight()),
                            QLineF(r.bottomRight(), r.bottomLeft()), QLineF(r.bottomLeft(), r.topLeft())};
    for (const QLineF &side : sides) {
        PreparedItem line;
        line.kind = PreparedItem::Kind::Line;
        line.printable = o.printable;
        line.line = side;
        line.lineWidth = o.lineWidth;
        line.color = o.color;
        page.items.append(line);
    }
}

void addGridLines(PreparedPage &page, const ReportPage &source)
{
    const ReportGrid &g = *source.grid;
    // A spanning object makes its cells one region; cells without an object are regions alone.
    QHash<QPair<int, int>, ReportGridCell> owner;
    for (const ReportObject &o : source.objects)
        if (o.cell)
            for (int r = o.cell->row; r < o.cell->row + o.cell->rowSpan; ++r)
                for (int c = o.cell->column; c < o.cell->column + o.cell->columnSpan; ++c)
                    owner.insert(qMakePair(r, c), *o.cell);
    const auto add = [&](QPointF a, QPointF b) {
        PreparedItem line;
        line.kind = PreparedItem::Kind::Line;
        line.line = QLineF(a, b);
        // Grid borders use a fixed 0.2 mm pen and the item's default colour and printable flag,
        // not the settings of any object.
        line.lineWidth = 0.2;
        page.items.append(line);
    };
    // Each region draws its bottom and right edges, and its top or left edge on the grid's
    // border, so every border is drawn once.
    for (int r = 0; r < g.rows.size(); ++r)
        for (int c = 0; c < g.columns.size(); ++c) {
            // Example: a 2×2 grid whose object spans columns 0–1 of row 0. At (0,0), the merged
            // rectangle draws its top, left, bottom and right edges; (0,1) is skipped, because its
            // owner starts at (0,0); (1,0) and (1,1) draw their own edges.
            const ReportGridCell cell = owner.value(qMakePair(r, c), ReportGridCell{r, c, 1, 1});
            if (cell.row != r || cell.column != c)
                continue; // not the region's first cell
            const QRectF rect = g.cellRect(cell);
            if (r == 0)
                add(rect.topLeft(), rect.topRight());
            if (c == 0)
                add(rect.topLeft(), rect.bottomLeft());
            add(rect.bottomLeft(), rect.bottomRight());
            add(rect.topRight(), rect.bottomRight());
        }
}

} // namespace

// Pages and objects are prepared in list order, and grid borders are appended after a page's
// objects. The first error stops everything, so no partial report is returned.
std::optional<PreparedReport> ReportEngine::prepare(QString *error) const
{
    ReportEngineEvaluator evaluator(*this);
    PreparedReport report;
    report.name = m_reportName;
    // Pictures are stored once per object address, and each picture item refers to its entry by
    // index.
    QHash<const ReportObject *, int> pictureIndex;
    // Tracks the object being processed so a failure can name it; the name is left empty if the
    // failure comes before any object.
    const ReportObject *current = nullptr;
    const auto failure = [&](const QString &message) {
        if (error) {
            // Prefers the application's field name, falling back to the object's own name.
            const QString where = !current ? QString()
                                  : m_namer ? reportText(ReportText::WhereField).arg(m_namer(*current))
                                            : reportText(ReportText::WhereObject).arg(current->name);
            *error = reportText(ReportText::PrepareFailed).arg(m_reportName, where + u'：' + message);
        }
    };
    try {
        for (int p = 0; p < m_document.pages.size(); ++p) {
            const ReportPage &source = m_document.pages[p];
            PreparedPage page;
            page.size = QSizeF(source.width, source.height);
            for (const ReportObject &o : source.objects) {
                current = &o;
                switch (o.type) {
                case ReportObject::Type::Text:
                    addTextItems(page, o, evaluator);
                    break;
                case ReportObject::Type::Money:
                    addMoneyItems(page, o, evaluator);
                    break;
                case ReportObject::Type::Picture: {
                    int index = pictureIndex.value(&o, -1);
                    if (index < 0) {
                        index = int(report.pictures.size());
                        report.pictures.append(PreparedPicture{o.pictureData, o.picture});
                        pictureIndex.insert(&o, index);
                    }
                    PreparedItem item;
                    item.kind = PreparedItem::Kind::Picture;
                    item.printable = o.printable;
                    item.rect = o.rect;
                    item.picture = index;
                    page.items.append(item);
                    break;
                }
                case ReportObject::Type::Line: {
                    PreparedItem item;
                    item.kind = PreparedItem::Kind::Line;
                    item.printable = o.printable;
                    item.line = QLineF(o.rect.topLeft(), o.rect.bottomRight());
                    item.lineWidth = o.lineWidth;
                    item.color = o.color;
                    page.items.append(item);
                    break;
                }
                }
            }
            if (source.grid && source.grid->lines)
                addGridLines(page, source);
            report.pages.append(page);
        }
    } catch (const FitError &e) {
        // fieldName is called only here, so a field is named only when it is actually refused.
        failure(e.message(current ? fieldName(*current) : QString()));
        return std::nullopt;
    } catch (const ReportError &e) {
        failure(e.message());
        return std::nullopt;
    }
    return report;
}

// Returns true when the object would prepare, false on a fit failure, and nothing when the object
// is missing, is not text or money, or cannot be evaluated. It works on a scratch page, so the
// document is left unchanged.
std::optional<bool> ReportEngine::objectFits(const QString &name) const
{
    const ReportObject *o = findObject(name);
    if (!o || (o->type != ReportObject::Type::Text && o->type != ReportObject::Type::Money))
        return std::nullopt;
    ReportEngineEvaluator evaluator(*this);
    PreparedPage scratch;
    try {
        if (o->type == ReportObject::Type::Text)
            addTextItems(scratch, *o, evaluator);
        else
            addMoneyItems(scratch, *o, evaluator);
    } catch (const FitError &) {
        return false;
    } catch (const ReportError &) {
        return std::nullopt;
    }
    return true;
}

bool ReportEngine::print(QString *error)
{
    const auto report = prepare(error);
    if (!report)
        return false;
    return printPrepared(*report, error);
}

bool ReportEngine::printPrepared(const PreparedReport &report, QString *error)
{
    // Cleared first, so a failure before submission cannot leave the previous job's id behind.
    m_lastJobId.clear();
    const QString printer = ReportPrinting::resolvePrinter(m_printerName);
    if (printer.isEmpty()) {
        // No printer at all, or no print service to ask: the clerk's remedy differs.
        if (error) {
            // The queue is asked only when a message is wanted, to tell a missing printer apart
            // from a print service that is down.
            const PrintQueue::QueueState service = PrintQueue::queueState(m_printerName);
            *error = service.kind == PrintQueue::QueueState::ServiceDown ? PrintQueue::stateMessage(m_printerName, service)
                                                                         : reportText(ReportText::NoPrinter);
        }
        return false;
    }
    // The temporary PDF is removed when file goes out of scope, after submission. It is closed
    // first so its contents are complete when the queue reads it.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tallyfern-XXXXXX.pdf"));
    if (!file.open()) {
        if (error)
            *error = reportText(ReportText::WriteFailed).arg(file.fileName());
        return false;
    }
    ReportRenderOptions options;
    options.offset = QPointF(ReportUnits::offsetToMm(m_offsetLeft), ReportUnits::offsetToMm(m_offsetTop));
    if (!ReportPrinting::writePdf(report, &file, options, error))
        return false;
    file.close();
    const QString title = report.name.isEmpty() ? m_reportName : report.name;
    // The title falls back to the engine's report name. The paper size passed to the queue is the
    // first page's.
    return PrintQueue::submitPdf(printer, file.fileName(), title, &m_lastJobId, error, report.pages.first().size);
}

bool ReportEngine::exportPdf(const QString &path, QString *error) const
{
    const auto report = prepare(error);
    if (!report)
        return false;
    return writePdfFile(*report, path, false, error);
}

// exportPdf passes false for includeNonPrintable. If writePdf fails, nothing is committed, so an
// existing file at path stays as it was.
bool ReportEngine::writePdfFile(const PreparedReport &report, const QString &path, bool includeNonPrintable, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = reportText(ReportText::WriteFailed).arg(path);
        return false;
    }
    ReportRenderOptions options;
    options.includeNonPrintable = includeNonPrintable;
    if (!ReportPrinting::writePdf(report, &file, options, error))
        return false;
    if (!file.commit()) {
        if (error)
            *error = reportText(ReportText::WriteFailed).arg(path);
        return false;
    }
    return true;
}

QString ReportEngine::preparedReportFilesText()
{
    return reportText(ReportText::PreparedFiles);
}
