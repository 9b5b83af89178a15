/*
 * Reads report templates from JSON, checks them and writes them back. fromJson checks the format
 * tag and version, then reads variables and pages through typed readers that throw LoadError with
 * a message saying where the fault lies. Only fromJson and validate catch it, turning it into an
 * error string and a failed result. After reading, fromJson calls validate, which checks ranges,
 * names and grid cells across the whole document and rebuilds the derived fields: parsed
 * expressions and text templates, rectangles of grid cells, and decoded pictures. toJson writes
 * mostly what differs from defaults, so reading its output gives the same document.
 */
#include "ReportDocument.h"

#include "ReportTexts.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace {

// Every file must carry this tag and exactly this version number; fromJson refuses anything else.
const QString FormatTag = QStringLiteral("tallyfern-report");
constexpr int FormatVersion = 1;

// Thrown by fail and caught only in fromJson and validate; message is the text shown to the user.
struct LoadError
{
    QString message;
};

[[noreturn]] void fail(const QString &message)
{
    throw LoadError{message};
}

// Pages are counted from zero in code and from one in messages: page 0 is shown as page 1.
QString wherePage(int page)
{
    return reportText(ReportText::WherePage).arg(page + 1);
}

// With a namer the object is named by it. Otherwise it is named by its own name or, when that is
// empty, by its position; e.g. the third unnamed object is #3.
QString whereObject(int page, const ReportObject &o, int index, const ReportFieldNamer &namer)
{
    if (namer)
        return wherePage(page) + reportText(ReportText::WhereField).arg(namer(o));
    const QString name = o.name.isEmpty() ? QStringLiteral("#%1").arg(index + 1) : o.name;
    return wherePage(page) + reportText(ReportText::WhereObject).arg(name);
}

// Without a location, as for the root kind field, the problem is reported on its own.
[[noreturn]] void badField(const QString &where, const char *field)
{
    const QString problem = reportFieldProblem(QString::fromLatin1(field));
    fail(where.isEmpty() ? problem : reportText(ReportText::BadField).arg(where, problem));
}

[[noreturn]] void missingField(const QString &where, const char *field)
{
    fail(reportText(ReportText::MissingField).arg(where, reportFieldWord(QString::fromLatin1(field))));
}

QString tooMany(const char *what, int most)
{
    return reportText(ReportText::TooMany).arg(reportFieldWord(QString::fromLatin1(what))).arg(most);
}

// Typed readers: a key that is absent gives the default; a key of the wrong type is an error.
double readNumber(const QJsonObject &o, const char *key, double fallback, const QString &where)
{
    // An absent key gives the fallback. A present key must be a finite number, so NaN and infinity
    // never reach sizes or coordinates.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        badField(where, key);
    return v.toDouble();
}

int readInt(const QJsonObject &o, const char *key, int fallback, int low, int high, const QString &where)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    // A non-number gives NaN here, which fails the check below. The value must be a whole number
    // within [low, high]; e.g. for 1..18, 3.5 and 19 fail while 18.0 reads as 18.
    const double d = v.toDouble(std::nan(""));
    if (!v.isDouble() || !std::isfinite(d) || d != std::floor(d) || d < low || d > high)
        badField(where, key);
    return int(d);
}

bool readBool(const QJsonObject &o, const char *key, bool fallback, const QString &where)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    if (!v.isBool())
        badField(where, key);
    return v.toBool();
}

QString readString(const QJsonObject &o, const char *key, const QString &fallback, const QString &where)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    if (!v.isString())
        badField(where, key);
    return v.toString();
}

QJsonArray readArray(const QJsonObject &o, const char *key, const QString &where)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return {};
    if (!v.isArray())
        badField(where, key);
    return v.toArray();
}

const char *objectTypeName(ReportObject::Type t)
{
    // These names match what readObject accepts, so writing and reading give back the same type.
    // The final return is reached only for a value outside the enum.
    switch (t) {
    case ReportObject::Type::Text:
        return "text";
    case ReportObject::Type::Money:
        return "money";
    case ReportObject::Type::Picture:
        return "picture";
    case ReportObject::Type::Line:
        return "line";
    }
    return "text";
}

const char *variableTypeName(ReportVariable::Type t)
{
    // These names match what readVariable accepts; the final return is reached only for a value
    // outside the enum.
    switch (t) {
    case ReportVariable::Type::Text:
        return "text";
    case ReportVariable::Type::Expression:
        return "expression";
    case ReportVariable::Type::Number:
        return "number";
    case ReportVariable::Type::Integer:
        return "integer";
    case ReportVariable::Type::Boolean:
        return "boolean";
    case ReportVariable::Type::DateTime:
        return "datetime";
    }
    return "text";
}

// Seconds precision with no zone, so a value written and read back loses any milliseconds.
const QString DateTimeFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss");

// Colours are written "#rrggbb" (opaque ink); black is the default and is not written.
quint32 readColor(const QJsonObject &o, quint32 fallback, const QString &where)
{
    // An absent or empty colour keeps the fallback.
    const QString text = readString(o, "color", QString(), where);
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const uint rgb = text.mid(1).toUInt(&ok, 16);
    // Exactly seven characters: a # and six hex digits. E.g. "#ff0000" gives 0xffff0000, with
    // alpha always forced to opaque.
    if (text.size() != 7 || text[0] != u'#' || !ok)
        badField(where, "color");
    return 0xff000000u | rgb;
}

// Drops alpha and pads to six digits; e.g. 0xff0000ff gives "#0000ff".
QString colorText(quint32 color)
{
    return u'#' + QString::number(color & 0xffffffu, 16).rightJustified(6, u'0');
}

// An absent font keeps every default, and each member that is present overrides only its own
// default. Faults are reported at the object's location.
ReportFont readFont(const QJsonObject &o, const QString &where)
{
    ReportFont f;
    const QJsonValue v = o.value(QLatin1String("font"));
    if (v.isUndefined())
        return f;
    if (!v.isObject())
        badField(where, "font");
    const QJsonObject fo = v.toObject();
    f.family = readString(fo, "family", f.family, where);
    f.size = readNumber(fo, "size", f.size, where);
    f.bold = readBool(fo, "bold", f.bold, where);
    f.italic = readBool(fo, "italic", f.italic, where);
    return f;
}

ReportObject readObject(const QJsonObject &o, int page, int index, bool gridPage, const ReportFieldNamer &namer)
{
    // What names the field in a message is read first, without judging it.
    ReportObject obj;
    // These lenient reads only feed whereObject, so that a fault in type or name can still be
    // reported against the right object. Those that matter for the object's type are read again
    // strictly below.
    obj.name = o.value(QLatin1String("name")).toString();
    const QString peekType = o.value(QLatin1String("type")).toString();
    if (peekType == u"money")
        obj.type = ReportObject::Type::Money;
    else if (peekType == u"picture")
        obj.type = ReportObject::Type::Picture;
    else if (peekType == u"line")
        obj.type = ReportObject::Type::Line;
    obj.text = o.value(QLatin1String("text")).toString();
    obj.literal = o.value(QLatin1String("literal")).toBool();
    obj.printable = o.value(QLatin1String("printable")).toBool(true);
    obj.frame = o.value(QLatin1String("frame")).toBool();
    const QString where = whereObject(page, obj, index, namer);
    // Type is required: an absent type reads as empty and fails.
    const QString type = readString(o, "type", QString(), where);
    if (type == u"text")
        obj.type = ReportObject::Type::Text;
    else if (type == u"money")
        obj.type = ReportObject::Type::Money;
    else if (type == u"picture")
        obj.type = ReportObject::Type::Picture;
    else if (type == u"line")
        obj.type = ReportObject::Type::Line;
    else
        badField(where, "type");
    obj.name = readString(o, "name", QString(), where);
    obj.printable = readBool(o, "printable", true, where);
    // Pictures carry no colour; other types keep ReportObject's own colour when none is given.
    if (obj.type != ReportObject::Type::Picture)
        obj.color = readColor(o, obj.color, where);

    // A cell places the object in the page's grid and is allowed only on grid pages; without a
    // cell the object takes x, y, w and h, each defaulting to 0. Row and column fall back to -1,
    // so an absent one is reported as missing rather than out of range.
    const QJsonValue cell = o.value(QLatin1String("cell"));
    if (!cell.isUndefined()) {
        if (!gridPage || !cell.isObject())
            badField(where, "cell");
        const QJsonObject c = cell.toObject();
        ReportGridCell gc;
        gc.row = readInt(c, "row", -1, 0, ReportLimits::MaxGridLines, where);
        gc.column = readInt(c, "column", -1, 0, ReportLimits::MaxGridLines, where);
        gc.rowSpan = readInt(c, "rowSpan", 1, 1, ReportLimits::MaxGridLines, where);
        gc.columnSpan = readInt(c, "columnSpan", 1, 1, ReportLimits::MaxGridLines, where);
        if (gc.row < 0 || gc.column < 0)
            missingField(where, "cell");
        obj.cell = gc;
    } else {
        obj.rect = QRectF(readNumber(o, "x", 0, where), readNumber(o, "y", 0, where), readNumber(o, "w", 0, where),
                          readNumber(o, "h", 0, where));
    }

    // Money reads its own fields, then falls through to read the text fields as well.
    switch (obj.type) {
    case ReportObject::Type::Money:
        // Cells 1 to 18 and decimals 0 to 17 here; validate then also requires fewer decimals than
        // cells.
        obj.cells = readInt(o, "cells", obj.cells, 1, 18, where);
        obj.decimals = readInt(o, "decimals", obj.decimals, 0, 17, where);
        obj.currencySymbol = readString(o, "symbol", obj.currencySymbol, where);
        obj.symbolAligned = readBool(o, "symbolAligned", false, where);
        obj.gridLines = readBool(o, "gridLines", false, where);
        obj.plainAmount = readBool(o, "plain", false, where);
        obj.lineWidth = readNumber(o, "lineWidth", obj.lineWidth, where);
        [[fallthrough]];
    case ReportObject::Type::Text: {
        obj.text = readString(o, "text", QString(), where);
        obj.literal = readBool(o, "literal", false, where);
        obj.font = readFont(o, where);
        const QString align = readString(o, "align", QStringLiteral("left"), where);
        if (align == u"left")
            obj.align = ReportObject::HAlign::Left;
        else if (align == u"center")
            obj.align = ReportObject::HAlign::Center;
        else if (align == u"right")
            obj.align = ReportObject::HAlign::Right;
        else
            badField(where, "align");
        const QString valign = readString(o, "valign", QStringLiteral("middle"), where);
        if (valign == u"top")
            obj.valign = ReportObject::VAlign::Top;
        else if (valign == u"middle")
            obj.valign = ReportObject::VAlign::Middle;
        else if (valign == u"bottom")
            obj.valign = ReportObject::VAlign::Bottom;
        else
            badField(where, "valign");
        obj.wordWrap = readBool(o, "wrap", false, where);
        obj.shrinkToFit = readBool(o, "fit", false, where);
        // Only Text reads frame strictly, and its line width is read only when framed; Money takes
        // its line width above.
        if (obj.type == ReportObject::Type::Text) {
            obj.frame = readBool(o, "frame", false, where);
            if (obj.frame)
                obj.lineWidth = readNumber(o, "lineWidth", obj.lineWidth, where);
        }
        break;
    }
    case ReportObject::Type::Picture: {
        const QString data = readString(o, "data", QString(), where);
        // The length is checked before decoding. Base64 takes 4 characters for every 3 bytes, so a
        // limit of 3000 bytes would allow 1000 * 4 + 4 = 4004 characters.
        if (data.size() > ReportLimits::MaxPictureBytes / 3 * 4 + 4)
            fail(reportText(ReportText::BadPicture).arg(where));
        // Any invalid character aborts decoding instead of being skipped, and an empty result
        // counts as a bad picture too.
        const auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty())
            fail(reportText(ReportText::BadPicture).arg(where));
        obj.pictureData = decoded.decoded;
        break;
    }
    case ReportObject::Type::Line:
        // Lines default to 0.3, the same value toJson leaves out.
        obj.lineWidth = readNumber(o, "lineWidth", 0.3, where);
        break;
    }
    return obj;
}

ReportVariable readVariable(const QJsonObject &o, int index)
{
    ReportVariable v;
    v.name = o.value(QLatin1String("name")).toString();
    // The name is read leniently only to label messages; an unnamed variable is labelled by its
    // position, e.g. the second one as 2.
    const QString where = reportText(ReportText::WhereVariable).arg(v.name.isEmpty() ? QString::number(index + 1) : v.name);
    v.name = readString(o, "name", QString(), where);
    // type defaults to text, and each type reads value in its own way, with an absent value giving
    // that type's zero.
    const QString type = readString(o, "type", QStringLiteral("text"), where);
    const QJsonValue value = o.value(QLatin1String("value"));
    if (type == u"text" || type == u"expression") {
        v.type = type == u"text" ? ReportVariable::Type::Text : ReportVariable::Type::Expression;
        v.text = readString(o, "value", QString(), where);
    } else if (type == u"number") {
        v.type = ReportVariable::Type::Number;
        // Numbers are kept as strings and parsed into ReportDecimal, so their exact decimal digits
        // survive; an absent value means 0.
        const auto d = ReportDecimal::parse(readString(o, "value", QStringLiteral("0"), where));
        if (!d)
            badField(where, "value");
        v.number = *d;
    } else if (type == u"integer") {
        v.type = ReportVariable::Type::Integer;
        const double d = value.isUndefined() ? 0 : value.toDouble(std::nan(""));
        // Integers are JSON numbers. Fractions and sizes above 9e15 are refused, which keeps them
        // within the range where a double holds every whole number exactly before the qint64 cast.
        if ((!value.isUndefined() && !value.isDouble()) || !std::isfinite(d) || d != std::floor(d) || std::abs(d) > 9e15)
            badField(where, "value");
        v.number = ReportDecimal::fromInteger(qint64(d));
    } else if (type == u"boolean") {
        v.type = ReportVariable::Type::Boolean;
        v.boolean = readBool(o, "value", false, where);
    } else if (type == u"datetime") {
        v.type = ReportVariable::Type::DateTime;
        // An absent or unparsable text gives an invalid QDateTime and is refused.
        v.dateTime = QDateTime::fromString(readString(o, "value", QString(), where), DateTimeFormat);
        if (!v.dateTime.isValid())
            badField(where, "value");
    } else {
        badField(where, "type");
    }
    return v;
}

// A name must be present, at most MaxNameLength characters long, and contain no control characters
// such as tab or newline.
void checkName(const QString &name, const QString &where)
{
    if (name.isEmpty())
        missingField(where, "name");
    if (name.size() > ReportLimits::MaxNameLength)
        badField(where, "name");
    for (QChar c : name)
        if (c.category() == QChar::Other_Control)
            badField(where, "name");
}

// NaN and infinities fall outside every range.
bool inRange(double v, double low, double high)
{
    return std::isfinite(v) && v >= low && v <= high;
}

} // namespace

// Sums the widths of the columns before the cell, starting from the left edge, then the widths of
// the columns it spans; rows work the same way. E.g. columns {40, 30, 20}, left 10, column 1 with
// span 2 give x 50 and width 50. Indices past the end of the lists add nothing.
QRectF ReportGrid::cellRect(const ReportGridCell &cell) const
{
    double x = left;
    for (int c = 0; c < cell.column && c < columns.size(); ++c)
        x += columns[c];
    double y = top;
    for (int r = 0; r < cell.row && r < rows.size(); ++r)
        y += rows[r];
    double w = 0;
    for (int c = cell.column; c < cell.column + cell.columnSpan && c < columns.size(); ++c)
        w += columns[c];
    double h = 0;
    for (int r = cell.row; r < cell.row + cell.rowSpan && r < rows.size(); ++r)
        h += rows[r];
    return QRectF(x, y, w, h);
}

ReportValue ReportVariable::value() const
{
    // Text and expression variables both yield their raw text; integers share the decimal field
    // with numbers.
    switch (type) {
    case Type::Text:
    case Type::Expression:
        return ReportValue::text(text);
    case Type::Number:
    case Type::Integer:
        return ReportValue::number(number);
    case Type::Boolean:
        return ReportValue::boolean(boolean);
    case Type::DateTime:
        return ReportValue::dateTime(dateTime);
    }
    return {};
}

ReportDocument ReportDocument::empty(ReportKind kind)
{
    ReportDocument d;
    d.kind = kind;
    ReportPage page;
    // A grid document needs a grid on every page, so the single page gets a one-cell grid 40 wide
    // and 8 high at 10, 10.
    if (kind == ReportKind::Grid) {
        ReportGrid grid;
        grid.left = 10;
        grid.top = 10;
        grid.columns = {40};
        grid.rows = {8};
        page.grid = grid;
    }
    d.pages.append(page);
    QString ignored;
    // Run for the derived fields it fills; its result and message are dropped.
    d.validate(&ignored);
    return d;
}

std::optional<ReportDocument> ReportDocument::fromJson(const QByteArray &json, QString *error,
                                                      const ReportFieldNamer &namer)
{
    try {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
        // A syntax error carries Qt's own description.
        if (parseError.error != QJsonParseError::NoError)
            fail(reportText(ReportText::NotJson).arg(parseError.errorString()));
        if (!doc.isObject())
            fail(reportText(ReportText::WrongFormat));
        const QJsonObject root = doc.object();
        if (root.value(QLatin1String("format")).toString() != FormatTag)
            fail(reportText(ReportText::WrongFormat));
        const QJsonValue version = root.value(QLatin1String("version"));
        // version must be the JSON number 1; a string "1" or 1.5 is refused, and the message shows
        // what was found.
        if (!version.isDouble() || version.toDouble() != FormatVersion)
            fail(reportText(ReportText::UnsupportedVersion).arg(version.toVariant().toString()));

        ReportDocument d;
        const QString kind = root.value(QLatin1String("kind")).toString();
        if (kind == u"freeform")
            d.kind = ReportKind::FreeForm;
        else if (kind == u"grid")
            d.kind = ReportKind::Grid;
        else
            badField(QString(), "kind");

        const QJsonArray variables = readArray(root, "variables", QString());
        // Counts are checked before any entry is read, so an oversized array fails before its
        // entries are processed.
        if (variables.size() > ReportLimits::MaxVariables)
            fail(tooMany("variables", ReportLimits::MaxVariables));
        for (int i = 0; i < variables.size(); ++i) {
            if (!variables[i].isObject())
                badField(reportText(ReportText::WhereVariable).arg(i + 1), "variables");
            d.variables.append(readVariable(variables[i].toObject(), i));
        }

        const QJsonArray pages = readArray(root, "pages", QString());
        if (pages.size() > ReportLimits::MaxPages)
            fail(tooMany("pages", ReportLimits::MaxPages));
        for (int p = 0; p < pages.size(); ++p) {
            const QString where = wherePage(p);
            if (!pages[p].isObject())
                badField(where, "pages");
            const QJsonObject po = pages[p].toObject();
            ReportPage page;
            // Width and height default to -1, so an absent size fails the paper range check in
            // validate.
            page.width = readNumber(po, "width", -1, where);
            page.height = readNumber(po, "height", -1, where);
            const QJsonValue grid = po.value(QLatin1String("grid"));
            if (!grid.isUndefined()) {
                if (!grid.isObject())
                    badField(where, "grid");
                const QJsonObject go = grid.toObject();
                ReportGrid g;
                g.left = readNumber(go, "left", 0, where);
                g.top = readNumber(go, "top", 0, where);
                // Grid lines default to on; toJson writes lines only when they are off.
                g.lines = readBool(go, "lines", true, where);
                const QJsonArray columns = readArray(go, "columns", where);
                const QJsonArray rows = readArray(go, "rows", where);
                // Only the counts and types of column widths and row heights are checked here;
                // their ranges are checked in validate.
                if (columns.size() > ReportLimits::MaxGridLines || rows.size() > ReportLimits::MaxGridLines)
                    fail(reportText(ReportText::BadField).arg(where, tooMany("grid", ReportLimits::MaxGridLines)));
                for (const QJsonValue &c : columns) {
                    if (!c.isDouble())
                        badField(where, "columns");
                    g.columns.append(c.toDouble());
                }
                for (const QJsonValue &r : rows) {
                    if (!r.isDouble())
                        badField(where, "rows");
                    g.rows.append(r.toDouble());
                }
                page.grid = g;
            }
            const QJsonArray objects = readArray(po, "objects", where);
            if (objects.size() > ReportLimits::MaxObjectsPerPage)
                fail(reportText(ReportText::BadField).arg(where, tooMany("objects", ReportLimits::MaxObjectsPerPage)));
            for (int i = 0; i < objects.size(); ++i) {
                if (!objects[i].isObject())
                    badField(where, "objects");
                // Whether this page has a grid decides whether objects may carry cells.
                page.objects.append(readObject(objects[i].toObject(), p, i, page.grid.has_value(), namer));
            }
            d.pages.append(page);
        }
        QString validation;
        // Reading checks types and shapes. validate then checks ranges, names and cells across the
        // whole document, and its message becomes the load error.
        if (!d.validate(&validation, namer))
            fail(validation);
        return d;
    } catch (const LoadError &e) {
        if (error)
            *error = e.message;
        return std::nullopt;
    }
}

// Checks the document and rebuilds its derived fields in the same pass. Each entry's parsed
// expression, template, grid rectangle and picture is reset and filled again as it is checked. The
// first fault ends the pass, so entries after it keep whatever they held before.
bool ReportDocument::validate(QString *error, const ReportFieldNamer &namer)
{
    try {
        if (pages.isEmpty())
            fail(reportText(ReportText::NoPages));
        if (pages.size() > ReportLimits::MaxPages)
            fail(tooMany("pages", ReportLimits::MaxPages));
        if (variables.size() > ReportLimits::MaxVariables)
            fail(tooMany("variables", ReportLimits::MaxVariables));

        QHash<QString, int> variableNames;
        for (int i = 0; i < variables.size(); ++i) {
            ReportVariable &v = variables[i];
            // Here the message names the variable by its name, not by its position.
            const QString where = reportText(ReportText::WhereVariable).arg(v.name);
            checkName(v.name, where);
            // Names are compared case-folded: "Total" and "TOTAL" count as duplicates.
            if (variableNames.contains(v.name.toCaseFolded()))
                fail(reportText(ReportText::DuplicateVariable).arg(v.name));
            variableNames.insert(v.name.toCaseFolded(), i);
            if (v.text.size() > ReportLimits::MaxTextLength)
                badField(where, "value");
            // Reset first, so a variable whose type moved away from Expression keeps no old parse.
            v.parsedExpression = ReportExpression();
            if (v.type == ReportVariable::Type::Expression) {
                QString syntax;
                const auto e = ReportExpression::parse(v.text, &syntax);
                if (!e)
                    fail(reportText(ReportText::ExpressionSyntax).arg(where, syntax));
                v.parsedExpression = *e;
            }
            if (v.type == ReportVariable::Type::DateTime && !v.dateTime.isValid())
                badField(where, "value");
        }

        // Object names must be unique across all pages, not just within one, and are case-folded
        // like variable names; findObject matches them case-insensitively too.
        QHash<QString, QString> objectNames;
        for (int p = 0; p < pages.size(); ++p) {
            ReportPage &page = pages[p];
            const QString pageWhere = wherePage(p);
            if (!inRange(page.width, ReportLimits::MinPaper, ReportLimits::MaxPaper))
                badField(pageWhere, "width");
            if (!inRange(page.height, ReportLimits::MinPaper, ReportLimits::MaxPaper))
                badField(pageWhere, "height");
            // A grid document needs a grid on every page, and a free-form document none.
            if ((kind == ReportKind::Grid) != page.grid.has_value())
                badField(pageWhere, "grid");
            if (page.grid) {
                const ReportGrid &g = *page.grid;
                if (!inRange(g.left, -ReportLimits::MaxCoordinate, ReportLimits::MaxCoordinate))
                    badField(pageWhere, "left");
                if (!inRange(g.top, -ReportLimits::MaxCoordinate, ReportLimits::MaxCoordinate))
                    badField(pageWhere, "top");
                // A grid needs at least one column and one row, each at least 0.1 wide or high.
                if (g.columns.isEmpty() || g.rows.isEmpty() || g.columns.size() > ReportLimits::MaxGridLines
                    || g.rows.size() > ReportLimits::MaxGridLines)
                    badField(pageWhere, "grid");
                for (double c : g.columns)
                    if (!inRange(c, 0.1, ReportLimits::MaxCoordinate))
                        badField(pageWhere, "columns");
                for (double r : g.rows)
                    if (!inRange(r, 0.1, ReportLimits::MaxCoordinate))
                        badField(pageWhere, "rows");
            }
            if (page.objects.size() > ReportLimits::MaxObjectsPerPage)
                fail(reportText(ReportText::BadField).arg(pageWhere, tooMany("objects", ReportLimits::MaxObjectsPerPage)));

            // Records, per page, which object covers each grid cell, so spans that overlap are
            // refused with the name of the object already there.
            QHash<QPair<int, int>, QString> occupied;
            for (int i = 0; i < page.objects.size(); ++i) {
                ReportObject &o = page.objects[i];
                const QString where = whereObject(p, o, i, namer);
                checkName(o.name, where);
                const QString key = o.name.toCaseFolded();
                if (objectNames.contains(key))
                    fail(reportText(ReportText::DuplicateName).arg(o.name));
                objectNames.insert(key, o.name);

                if (o.cell) {
                    if (!page.grid)
                        badField(where, "cell");
                    const ReportGridCell &c = *o.cell;
                    const ReportGrid &g = *page.grid;
                    // qint64 keeps row plus span from overflowing; e.g. with 3 rows, row 2 with
                    // span 2 reaches 4 and lies outside the grid.
                    if (c.row < 0 || c.column < 0 || c.rowSpan < 1 || c.columnSpan < 1
                        || qint64(c.row) + c.rowSpan > g.rows.size() || qint64(c.column) + c.columnSpan > g.columns.size())
                        fail(reportText(ReportText::CellOutsideGrid).arg(where));
                    for (int r = c.row; r < c.row + c.rowSpan; ++r)
                        for (int k = c.column; k < c.column + c.columnSpan; ++k) {
                            const auto at = qMakePair(r, k);
                            if (occupied.contains(at))
                                fail(reportText(ReportText::CellOverlap).arg(where, occupied.value(at)));
                            occupied.insert(at, o.name);
                        }
                    // A grid object's rect is recomputed from its cell each time, replacing
                    // whatever rect it held.
                    o.rect = g.cellRect(c);
                } else {
                    // Free positions may lie anywhere within MaxCoordinate either way, while width
                    // and height may be zero but not negative.
                    if (!inRange(o.rect.x(), -ReportLimits::MaxCoordinate, ReportLimits::MaxCoordinate))
                        badField(where, "x");
                    if (!inRange(o.rect.y(), -ReportLimits::MaxCoordinate, ReportLimits::MaxCoordinate))
                        badField(where, "y");
                    if (!inRange(o.rect.width(), 0, ReportLimits::MaxCoordinate))
                        badField(where, "w");
                    if (!inRange(o.rect.height(), 0, ReportLimits::MaxCoordinate))
                        badField(where, "h");
                }

                // Cleared before the type checks, so an object that changed type keeps neither an
                // old template nor an old image.
                o.parsedText = ReportTextTemplate();
                o.picture = QImage();
                switch (o.type) {
                case ReportObject::Type::Money:
                    // Money allows 1 to 18 cells, fewer decimals than cells (10 cells allow at
                    // most 9), a symbol of at most 4 characters and a line width from 0 to 10.
                    if (o.cells < 1 || o.cells > 18)
                        badField(where, "cells");
                    if (o.decimals < 0 || o.decimals >= o.cells)
                        badField(where, "decimals");
                    if (o.currencySymbol.size() > 4)
                        badField(where, "symbol");
                    if (!inRange(o.lineWidth, 0, 10))
                        badField(where, "lineWidth");
                    [[fallthrough]];
                case ReportObject::Type::Text: {
                    if (o.text.size() > ReportLimits::MaxTextLength)
                        badField(where, "text");
                    if (o.font.family.isEmpty() || o.font.family.size() > 100)
                        badField(where, "font");
                    if (!inRange(o.font.size, 1, 200))
                        badField(where, "size");
                    if (o.frame && !inRange(o.lineWidth, 0, 10))
                        badField(where, "lineWidth");
                    // Literal text is taken as it stands; any other text is parsed as a template,
                    // and a syntax error fails with the parser's message.
                    if (o.literal) {
                        o.parsedText = ReportTextTemplate::literal(o.text);
                    } else {
                        QString syntax;
                        const auto t = ReportTextTemplate::parse(o.text, &syntax);
                        if (!t)
                            fail(reportText(ReportText::ExpressionSyntax).arg(where, syntax));
                        o.parsedText = *t;
                    }
                    break;
                }
                case ReportObject::Type::Picture: {
                    // Only non-empty PNG or JPEG data within MaxPictureBytes, recognised by its
                    // leading bytes, is decoded.
                    if (o.pictureData.isEmpty() || o.pictureData.size() > ReportLimits::MaxPictureBytes)
                        fail(reportText(ReportText::BadPicture).arg(where));
                    const bool png = o.pictureData.startsWith("\x89PNG\r\n\x1a\n");
                    const bool jpeg = o.pictureData.startsWith("\xff\xd8\xff");
                    if (!png && !jpeg)
                        fail(reportText(ReportText::BadPicture).arg(where));
                    QBuffer buffer(&o.pictureData);
                    buffer.open(QIODevice::ReadOnly);
                    // The format is forced from the signature check. The size comes from the image
                    // header before the pixels are decoded, so a picture above MaxPictureSide on
                    // either side is refused early.
                    QImageReader reader(&buffer, png ? "png" : "jpeg");
                    const QSize size = reader.size();
                    if (!size.isValid() || size.width() > ReportLimits::MaxPictureSide
                        || size.height() > ReportLimits::MaxPictureSide)
                        fail(reportText(ReportText::BadPicture).arg(where));
                    o.picture = reader.read();
                    if (o.picture.isNull())
                        fail(reportText(ReportText::BadPicture).arg(where));
                    break;
                }
                case ReportObject::Type::Line:
                    // Lines allow widths up to 50, wider than frames and money grids allow.
                    if (!inRange(o.lineWidth, 0, 50))
                        badField(where, "lineWidth");
                    break;
                }
            }
        }
        return true;
    } catch (const LoadError &e) {
        if (error)
            *error = e.message;
        return false;
    }
}

// Searches pages in order and objects within each page, ignoring case; gives {-1, -1} when no
// object has the name.
std::pair<int, int> ReportDocument::findObject(const QString &name) const
{
    for (int p = 0; p < pages.size(); ++p)
        for (int i = 0; i < pages[p].objects.size(); ++i)
            if (pages[p].objects[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return {p, i};
    return {-1, -1};
}

QByteArray ReportDocument::toJson() const
{
    // Only what differs from the defaults is written, so that files stay readable by hand and
    // writing what was read gives the same bytes.
    const ReportObject defaults;
    QJsonObject root;
    root.insert(QLatin1String("format"), FormatTag);
    root.insert(QLatin1String("version"), FormatVersion);
    root.insert(QLatin1String("kind"), kind == ReportKind::Grid ? QStringLiteral("grid") : QStringLiteral("freeform"));

    QJsonArray vars;
    for (const ReportVariable &v : variables) {
        QJsonObject vo;
        vo.insert(QLatin1String("name"), v.name);
        vo.insert(QLatin1String("type"), QLatin1String(variableTypeName(v.type)));
        switch (v.type) {
        case ReportVariable::Type::Text:
        case ReportVariable::Type::Expression:
            vo.insert(QLatin1String("value"), v.text);
            break;
        case ReportVariable::Type::Number:
            // Numbers go out as decimal strings, so no digits are lost to a double.
            vo.insert(QLatin1String("value"), v.number.toString());
            break;
        case ReportVariable::Type::Integer:
            // Integers go out as JSON numbers; a value that cannot be rounded to an integer is
            // written as 0.
            vo.insert(QLatin1String("value"), double(v.number.roundedToInteger().value_or(0)));
            break;
        case ReportVariable::Type::Boolean:
            vo.insert(QLatin1String("value"), v.boolean);
            break;
        case ReportVariable::Type::DateTime:
            vo.insert(QLatin1String("value"), v.dateTime.toString(DateTimeFormat));
            break;
        }
        vars.append(vo);
    }
    root.insert(QLatin1String("variables"), vars);

    QJsonArray pagesArray;
    for (const ReportPage &page : pages) {
        QJsonObject po;
        // Page size, grid origin, columns and rows are always written, even at their defaults.
        po.insert(QLatin1String("width"), page.width);
        po.insert(QLatin1String("height"), page.height);
        if (page.grid) {
            QJsonObject go;
            go.insert(QLatin1String("left"), page.grid->left);
            go.insert(QLatin1String("top"), page.grid->top);
            if (!page.grid->lines)
                go.insert(QLatin1String("lines"), false);
            QJsonArray columns;
            for (double c : page.grid->columns)
                columns.append(c);
            QJsonArray rows;
            for (double r : page.grid->rows)
                rows.append(r);
            go.insert(QLatin1String("columns"), columns);
            go.insert(QLatin1String("rows"), rows);
            po.insert(QLatin1String("grid"), go);
        }
        QJsonArray objects;
        for (const ReportObject &o : page.objects) {
            QJsonObject oo;
            oo.insert(QLatin1String("type"), QLatin1String(objectTypeName(o.type)));
            oo.insert(QLatin1String("name"), o.name);
            if (!o.printable)
                oo.insert(QLatin1String("printable"), false);
            if (o.cell) {
                QJsonObject co;
                co.insert(QLatin1String("row"), o.cell->row);
                co.insert(QLatin1String("column"), o.cell->column);
                if (o.cell->rowSpan != 1)
                    co.insert(QLatin1String("rowSpan"), o.cell->rowSpan);
                if (o.cell->columnSpan != 1)
                    co.insert(QLatin1String("columnSpan"), o.cell->columnSpan);
                oo.insert(QLatin1String("cell"), co);
            } else {
                oo.insert(QLatin1String("x"), o.rect.x());
                oo.insert(QLatin1String("y"), o.rect.y());
                oo.insert(QLatin1String("w"), o.rect.width());
                oo.insert(QLatin1String("h"), o.rect.height());
            }
            if (o.type == ReportObject::Type::Text || o.type == ReportObject::Type::Money) {
                oo.insert(QLatin1String("text"), o.text);
                if (o.literal)
                    oo.insert(QLatin1String("literal"), true);
                // Only the font members that differ from the defaults are written.
                if (!(o.font == defaults.font)) {
                    QJsonObject fo;
                    if (o.font.family != defaults.font.family)
                        fo.insert(QLatin1String("family"), o.font.family);
                    if (o.font.size != defaults.font.size)
                        fo.insert(QLatin1String("size"), o.font.size);
                    if (o.font.bold)
                        fo.insert(QLatin1String("bold"), true);
                    if (o.font.italic)
                        fo.insert(QLatin1String("italic"), true);
                    oo.insert(QLatin1String("font"), fo);
                }
                if (o.align != ReportObject::HAlign::Left)
                    oo.insert(QLatin1String("align"), o.align == ReportObject::HAlign::Center ? QStringLiteral("center")
                                                                                              : QStringLiteral("right"));
                if (o.valign != ReportObject::VAlign::Middle)
                    oo.insert(QLatin1String("valign"), o.valign == ReportObject::VAlign::Top ? QStringLiteral("top")
                                                                                             : QStringLiteral("bottom"));
                if (o.wordWrap)
                    oo.insert(QLatin1String("wrap"), true);
                if (o.shrinkToFit)
                    oo.insert(QLatin1String("fit"), true);
                // Frame and its width are written only for Text; Money writes its line width in
                // its own block below.
                if (o.type == ReportObject::Type::Text && o.frame) {
                    oo.insert(QLatin1String("frame"), true);
                    if (o.lineWidth != defaults.lineWidth)
                        oo.insert(QLatin1String("lineWidth"), o.lineWidth);
                }
            }
            // A colour whose RGB part is zero is left out, whatever its alpha; reading then keeps
            // the object's default colour.
            if (o.type != ReportObject::Type::Picture && (o.color & 0xffffffu) != 0)
                oo.insert(QLatin1String("color"), colorText(o.color));
            if (o.type == ReportObject::Type::Money) {
                if (o.cells != defaults.cells)
                    oo.insert(QLatin1String("cells"), o.cells);
                if (o.decimals != defaults.decimals)
                    oo.insert(QLatin1String("decimals"), o.decimals);
                if (o.currencySymbol != defaults.currencySymbol)
                    oo.insert(QLatin1String("symbol"), o.currencySymbol);
                if (o.symbolAligned)
                    oo.insert(QLatin1String("symbolAligned"), true);
                if (o.gridLines)
                    oo.insert(QLatin1String("gridLines"), true);
                if (o.plainAmount)
                    oo.insert(QLatin1String("plain"), true);
                if (o.lineWidth != defaults.lineWidth)
                    oo.insert(QLatin1String("lineWidth"), o.lineWidth);
            }
            if (o.type == ReportObject::Type::Picture)
                oo.insert(QLatin1String("data"), QString::fromLatin1(o.pictureData.toBase64()));
            // 0.3 is the same default readObject uses for lines.
            if (o.type == ReportObject::Type::Line && o.lineWidth != 0.3)
                oo.insert(QLatin1String("lineWidth"), o.lineWidth);
            objects.append(oo);
        }
        po.insert(QLatin1String("objects"), objects);
        pagesArray.append(po);
    }
    root.insert(QLatin1String("pages"), pagesArray);
    // Indented output keeps files readable by hand.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
