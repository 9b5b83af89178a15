// The template model: pages with their paper size and objects (text, money box, picture, line),
// and the variables dictionary with its stored values. Free-form pages place objects by their
// geometry; a grid page is a table of named cells that becomes positioned objects. The model is
// plain data that a designer can edit; its JSON form (UTF-8) is what the template store and the
// template files hold, and reading it validates everything.
#pragma once

#include "ReportExpression.h"
#include "ReportValue.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

enum class ReportKind { FreeForm, Grid };

struct ReportFont
{
    QString family = QStringLiteral("Noto Serif CJK SC");
    double size = 10.0; // points
    bool bold = false;
    bool italic = false;

    friend bool operator==(const ReportFont &, const ReportFont &) = default;
};

struct ReportGridCell
{
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
};

struct ReportGrid
{
    double left = 0;          // mm from the page's top-left corner
    double top = 0;
    QList<double> columns;    // widths in mm
    QList<double> rows;       // heights in mm
    bool lines = true;        // print the cell borders

    QRectF cellRect(const ReportGridCell &cell) const;
};

struct ReportObject
{
    enum class Type { Text, Money, Picture, Line };
    enum class HAlign { Left, Center, Right };
    enum class VAlign { Top, Middle, Bottom };

    Type type = Type::Text;
    QString name;
    QRectF rect;                       // mm; a grid object's comes from its cell
    std::optional<ReportGridCell> cell;
    bool printable = true;

    // Text and money box: the content with [expression] parts, or, when literal, the text itself.
    QString text;
    bool literal = false;
    ReportFont font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Middle;
    bool wordWrap = false;
    // Kept as the file has it. Printing no longer asks: every text that does not fit shrinks
    // (reportFitText), since a cut text is never printed.
    bool shrinkToFit = false;
    bool frame = false;                // text: draw the box's outline with lineWidth
    quint32 color = 0xff000000;        // ink of text, frames, lines and money cells (ARGB)

    // Money box.
    int cells = 11;
    int decimals = 2;
    QString currencySymbol = QStringLiteral("￥");
    bool symbolAligned = false;
    bool gridLines = false;            // pre-printed forms have their own cell lines
    bool plainAmount = false;          // one text ("￥1,234.56") in place of a digit per cell
    double lineWidth = 0.2;            // mm: money cell spacing, text frame, line pen

    // Picture: the encoded bytes (PNG or JPEG) and the decoded image.
    QByteArray pictureData;
    QImage picture;

    // Line from the rectangle's top-left to its bottom-right corner; lineWidth is its pen.

    // Parsed content, filled by validation.
    ReportTextTemplate parsedText;
};

struct ReportPage
{
    double width = 210;                // mm
    double height = 297;
    QList<ReportObject> objects;
    std::optional<ReportGrid> grid;    // grid templates only
};

struct ReportVariable
{
    enum class Type { Text, Expression, Number, Integer, Boolean, DateTime };
    QString name;
    Type type = Type::Text;
    QString text;                      // text and expression
    ReportDecimal number;              // number and integer
    bool boolean = false;
    QDateTime dateTime;

    ReportExpression parsedExpression; // filled by validation

    // The stored value as the dictionary hands it out (an expression is evaluated by the engine).
    ReportValue value() const;
};

struct ReportObject;
// The name a field goes by in messages ("收款人" for the object "Memo2"); the application gives
// one, else the object's own name is used.
using ReportFieldNamer = std::function<QString(const ReportObject &)>;

class ReportDocument
{
public:
    ReportKind kind = ReportKind::FreeForm;
    QList<ReportVariable> variables;
    QList<ReportPage> pages;

    // An empty report of a kind, with one A4 page (and one cell for a grid report).
    static ReportDocument empty(ReportKind kind);

    // Reads and fully validates JSON; nothing and a reason in `error` when anything is wrong,
    // naming the field with `namer` and saying in words what is wrong with it.
    static std::optional<ReportDocument> fromJson(const QByteArray &json, QString *error,
                                                  const ReportFieldNamer &namer = {});
    QByteArray toJson() const;

    // Checks sizes, counts, names (unique without regard to case), grid cells and pictures, and
    // parses every expression; fills the derived fields (grid rectangles, parsed texts, decoded
    // pictures). The designer calls it after editing.
    bool validate(QString *error, const ReportFieldNamer &namer = {});

    // Page and index of the object with this name (case-insensitive), or {-1, -1}.
    std::pair<int, int> findObject(const QString &name) const;
};

// The picture of the paper form behind a template's fields: a guide on the screen that never prints.
inline const QString FormPictureName = QStringLiteral("FormPicture");
inline bool isFormPicture(const ReportObject &o)
{
    return o.type == ReportObject::Type::Picture && !o.printable;
}

// Limits that every template must keep.
namespace ReportLimits {
inline constexpr int MaxPages = 64;
inline constexpr int MaxObjectsPerPage = 2000;
inline constexpr int MaxVariables = 2000;
inline constexpr int MaxNameLength = 64;
inline constexpr int MaxTextLength = 20000;
inline constexpr double MinPaper = 10;     // mm
inline constexpr double MaxPaper = 2000;   // mm
inline constexpr double MaxCoordinate = 4000; // mm, also for grid widths and heights
inline constexpr int MaxGridLines = 500;
inline constexpr int MaxPictureBytes = 8 * 1024 * 1024;
inline constexpr int MaxPictureSide = 10000; // pixels
} // namespace ReportLimits
