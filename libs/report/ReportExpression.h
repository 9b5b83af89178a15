// Expressions of templates: [variable] references, literals, arithmetic, comparison, logic,
// the engine's functions (IIF, FormatFloat, FormatDateTime, Copy, Length, Trim) and a hook for
// functions that the application supplies. Texts are parsed once, when a template is loaded,
// and evaluated at every prepare.
#pragma once

#include "ReportValue.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct ReportExprNode;
class ReportFunctionCall;

// Serves the names that an expression cannot resolve by itself.
class ReportEvaluator
{
public:
    virtual ~ReportEvaluator() = default;
    // Throws ReportError for a name the dictionary does not hold.
    virtual ReportValue variable(const QString &name) = 0;
    // A function the engine does not know; false when nobody knows it.
    virtual bool userFunction(const QString &name, ReportFunctionCall &call, ReportValue &result) = 0;
};

// The application's handler of functions that templates call by name. It evaluates the
// arguments it needs through the call (in the calling engine), sets the result and returns true;
// false leaves the name unknown. It may throw ReportError.
using ReportUserFunction =
    std::function<bool(const QString &name, ReportFunctionCall &call, ReportValue &result)>;

class ReportFunctionCall
{
public:
    ReportFunctionCall(const QString &name, const std::vector<std::shared_ptr<const ReportExprNode>> &arguments,
                       ReportEvaluator &evaluator)
        : m_name(name), m_arguments(arguments), m_evaluator(evaluator)
    {
    }
    const QString &name() const { return m_name; }
    int argumentCount() const { return int(m_arguments.size()); }
    // Evaluates argument `index` (0-based); throws ReportError on a wrong count or a failure.
    ReportValue argument(int index);
    // Throws the engine's "wrong number of arguments" error unless there are exactly `count`.
    void requireArguments(int count) const;

private:
    const QString &m_name;
    const std::vector<std::shared_ptr<const ReportExprNode>> &m_arguments;
    ReportEvaluator &m_evaluator;
};

// A variable an expression reads, with what happens to it on its way to the page: the innermost
// function it is passed to and that function's literal text argument (a format), or that it only
// decides what prints (an IIF condition), compared there with a literal.
struct ReportReference
{
    QString variable;
    QString function;
    QString format;
    bool condition = false;
    QString comparedWith;
};

class ReportExpression
{
public:
    ReportExpression() = default;
    // Nothing, and the reason in `error`, when the text is not an expression.
    static std::optional<ReportExpression> parse(QStringView text, QString *error = nullptr);

    bool isNull() const { return !m_root; }
    ReportValue evaluate(ReportEvaluator &evaluator) const; // throws ReportError
    // The variables it reads, in the order they appear.
    QList<ReportReference> references() const;

private:
    std::shared_ptr<const ReportExprNode> m_root;
};

// A text with [expression] parts, as text and money objects hold it.
class ReportTextTemplate
{
public:
    ReportTextTemplate() = default;
    static std::optional<ReportTextTemplate> parse(QStringView text, QString *error = nullptr);
    // A text printed as it is: brackets in it are not expressions.
    static ReportTextTemplate literal(const QString &text);

    bool hasExpressions() const;
    QList<ReportReference> references() const;
    // The literal text between the expressions, joined.
    QString literalText() const;
    QString evaluate(ReportEvaluator &evaluator) const; // throws ReportError
    // The value of a text that is one [expression] and nothing else (so a number stays a
    // number); otherwise the evaluated text.
    ReportValue evaluateValue(ReportEvaluator &evaluator) const;

private:
    struct Part
    {
        QString literal;
        ReportExpression expression;
    };
    QList<Part> m_parts;
};

// Formats as the template functions of the same names do; exposed for tests and the designer.
QString reportFormatFloat(const QString &format, const ReportValue &number); // throws ReportError
QString reportFormatDateTime(const QString &format, const QDateTime &value);
