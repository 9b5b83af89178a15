/*
 * Parses the bracketed expression language of report templates into immutable node trees and
 * evaluates those trees against a ReportEvaluator, which supplies variable values and user
 * functions. A recursive-descent Parser builds the tree. evaluateNode walks it, trying the
 * built-in functions before the evaluator's user functions. ReportTextTemplate cuts a text into
 * literal runs, each followed by an optional bracketed expression. collectReferences lists the
 * variables a tree reads, with the function and format around each one. reportFormatFloat and
 * reportFormatDateTime lay out numbers and dates from picture strings, and FormatFloat and
 * FormatDateTime call them.
 */
#include "ReportExpression.h"

#include "ReportTexts.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>
#include <limits>

enum class ReportBinaryOp { Add, Subtract, Multiply, Divide, IntDivide, Modulo, Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, And, Or };

// One node of a parsed expression. value is used by Literal, name by Variable and Call, and op by
// Binary. children holds one operand for Negate and Not, two for Binary, and the arguments in
// order for Call. Children are shared pointers to const, so a finished tree is never changed and
// copies of an expression share it.
struct ReportExprNode
{
    enum class Kind { Literal, Variable, Call, Negate, Not, Binary };
    Kind kind = Kind::Literal;
    ReportValue value;
    QString name;
    ReportBinaryOp op = ReportBinaryOp::Add;
    std::vector<std::shared_ptr<const ReportExprNode>> children;
};

namespace {

using NodePtr = std::shared_ptr<const ReportExprNode>;

// Deep enough for any real template, shallow enough that hostile input cannot exhaust the stack.
constexpr int MaxDepth = 64;

// Thrown only while parsing. ReportExpression::parse turns it into the caller's error text, and
// parseBracket catches it to try the bracket's content as a plain variable name.
struct SyntaxError
{
    QString message;
};

// Precedence runs from loosest to tightest: or, and, not, one comparison, + and -, then * / div
// mod, unary sign, primary. Binary chains are loops that associate to the left, so "8 - 3 - 2"
// parses as (8 - 3) - 2 and gives 3.
class Parser
{
public:
    // depth is the nesting already used by the caller, so a parser started for a bracket's content
    // continues the outer parser's count toward MaxDepth.
    Parser(QStringView text, int depth) : m_text(text), m_depth(depth) {}

    NodePtr parseAll()
    {
        skipBlanks();
        // An empty or all-blank text is a syntax error, not an empty value.
        if (atEnd())
            throw SyntaxError{reportText(ReportText::SyntaxEmpty)};
        NodePtr node = parseOr();
        skipBlanks();
        // The message shows at most the next 10 characters of the text that could not be parsed.
        if (!atEnd())
            throw SyntaxError{reportText(ReportText::SyntaxUnexpected).arg(m_text.mid(m_pos, 10).toString())};
        return node;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
    int m_depth;

    bool atEnd() const { return m_pos >= m_text.size(); }
    // Past the end it returns a null QChar, which matches none of the character tests, so the
    // lookahead needs no bounds check of its own.
    QChar peek(qsizetype ahead = 0) const { return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : QChar(); }
    void skipBlanks()
    {
        while (!atEnd() && peek().isSpace())
            ++m_pos;
    }

    // Only nesting constructs count here: not, unary signs, parentheses, brackets and calls. A
    // long chain such as "a+b+c+..." is a loop and costs no depth.
    void enter()
    {
        if (++m_depth > MaxDepth)
            throw SyntaxError{reportText(ReportText::TooDeep)};
    }
    void leave() { --m_depth; }

    static bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
    // A bracketed name that is no expression ("[Bill No]"): words and blanks, no operators.
    static bool isVariableName(const QString &name)
    {
        for (QChar c : name)
            if (!(c.isLetterOrNumber() || c == u'_' || c == u' ' || c == u'.'))
                return false;
        return true;
    }
    static bool isIdentPart(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

    // Looks at the next word without consuming it (keywords are case-insensitive).
    bool nextIsKeyword(QStringView word)
    {
        skipBlanks();
        if (m_pos + word.size() > m_text.size())
            return false;
        if (m_text.mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype end = m_pos + word.size();
        // The word must end at an identifier boundary, so "order" is not taken as "or" followed by
        // "der". "or(" does count as the keyword.
        return end >= m_text.size() || !isIdentPart(m_text[end]);
    }

    static NodePtr binary(ReportBinaryOp op, NodePtr l, NodePtr r)
    {
        auto n = std::make_shared<ReportExprNode>();
        n->kind = ReportExprNode::Kind::Binary;
        n->op = op;
        n->children = {std::move(l), std::move(r)};
        return n;
    }

    NodePtr parseOr()
    {
        NodePtr left = parseAnd();
        // nextIsKeyword has already skipped the blanks, so m_pos now sits on the keyword and
        // advancing by its length consumes it.
        while (nextIsKeyword(u"or")) {
            m_pos += 2;
            left = binary(ReportBinaryOp::Or, left, parseAnd());
        }
        return left;
    }

    NodePtr parseAnd()
    {
        NodePtr left = parseNot();
        while (nextIsKeyword(u"and")) {
            m_pos += 3;
            left = binary(ReportBinaryOp::And, left, parseNot());
        }
        return left;
    }

    NodePtr parseNot()
    {
        // "not" binds looser than comparisons, so "not a = b" means not (a = b). Repeated nots
        // recurse, and each one uses one level of depth.
        if (nextIsKeyword(u"not")) {
            m_pos += 3;
            enter();
            auto n = std::make_shared<ReportExprNode>();
            n->kind = ReportExprNode::Kind::Not;
            n->children = {parseNot()};
            leave();
            return n;
        }
        return parseComparison();
    }

    NodePtr parseComparison()
    {
        NodePtr left = parseAdditive();
        skipBlanks();
        const QChar c = peek();
        const QChar d = peek(1);
        // At most one comparison is taken. In "1 < 2 < 3" the second "<" is left unconsumed, and
        // the caller rejects it: parseAll as unexpected text, or a call's argument list as an
        // unclosed parenthesis.
        ReportBinaryOp op;
        int length = 1;
        // Equality is a single "=". The two-character forms are tested before the bare "<" and
        // ">", so "<=" is not read as "<" followed by "=".
        if (c == u'=') {
            op = ReportBinaryOp::Equal;
        } else if (c == u'<' && d == u'>') {
            op = ReportBinaryOp::NotEqual;
            length = 2;
        } else if (c == u'<' && d == u'=') {
            op = ReportBinaryOp::LessEqual;
            length = 2;
        } else if (c == u'>' && d == u'=') {
            op = ReportBinaryOp::GreaterEqual;
            length = 2;
        } else if (c == u'<') {
            op = ReportBinaryOp::Less;
        } else if (c == u'>') {
            op = ReportBinaryOp::Greater;
        } else {
            return left;
        }
        m_pos += length;
        return binary(op, left, parseAdditive());
    }

    NodePtr parseAdditive()
    {
        NodePtr left = parseTerm();
        for (;;) {
            skipBlanks();
            if (peek() == u'+') {
                ++m_pos;
                left = binary(ReportBinaryOp::Add, left, parseTerm());
            } else if (peek() == u'-') {
                ++m_pos;
                left = binary(ReportBinaryOp::Subtract, left, parseTerm());
            } else {
                return left;
            }
        }
    }

    NodePtr parseTerm()
    {
        NodePtr left = parseUnary();
        for (;;) {
            skipBlanks();
            if (peek() == u'*') {
                ++m_pos;
                left = binary(ReportBinaryOp::Multiply, left, parseUnary());
            } else if (peek() == u'/') {
                ++m_pos;
                left = binary(ReportBinaryOp::Divide, left, parseUnary());
            } else if (nextIsKeyword(u"div")) {
                m_pos += 3;
                left = binary(ReportBinaryOp::IntDivide, left, parseUnary());
            } else if (nextIsKeyword(u"mod")) {
                m_pos += 3;
                left = binary(ReportBinaryOp::Modulo, left, parseUnary());
            } else {
                return left;
            }
        }
    }

    NodePtr parseUnary()
    {
        skipBlanks();
        // A leading "+" is dropped. "--5" nests two Negate nodes and evaluates to 5.
        if (peek() == u'-' || peek() == u'+') {
            const bool negate = peek() == u'-';
            ++m_pos;
            enter();
            NodePtr operand = parseUnary();
            leave();
            if (!negate)
                return operand;
            auto n = std::make_shared<ReportExprNode>();
            n->kind = ReportExprNode::Kind::Negate;
            n->children = {operand};
            return n;
        }
        return parsePrimary();
    }

    static NodePtr literal(ReportValue v)
    {
        auto n = std::make_shared<ReportExprNode>();
        n->kind = ReportExprNode::Kind::Literal;
        n->value = std::move(v);
        return n;
    }

    static NodePtr variable(const QString &name)
    {
        auto n = std::make_shared<ReportExprNode>();
        n->kind = ReportExprNode::Kind::Variable;
        n->name = name;
        return n;
    }

    NodePtr parsePrimary()
    {
        skipBlanks();
        if (atEnd())
            throw SyntaxError{reportText(ReportText::SyntaxEmpty)};
        const QChar c = peek();
        // A number may start with a point, as in ".5". A point followed by a non-digit falls
        // through to the other cases.
        if (c.isDigit() || (c == u'.' && peek(1).isDigit()))
            return parseNumber();
        if (c == u'\'' || c == u'"')
            return literal(ReportValue::text(parseString(c)));
        if (c == u'[')
            return parseBracket();
        if (c == u'(') {
            ++m_pos;
            enter();
            NodePtr inner = parseOr();
            leave();
            skipBlanks();
            if (peek() != u')')
                throw SyntaxError{reportText(ReportText::SyntaxUnclosedParen)};
            ++m_pos;
            return inner;
        }
        if (isIdentStart(c))
            return parseIdentifier();
        throw SyntaxError{reportText(ReportText::SyntaxUnexpected).arg(c)};
    }

    NodePtr parseNumber()
    {
        const qsizetype start = m_pos;
        while (peek().isDigit())
            ++m_pos;
        if (peek() == u'.') {
            ++m_pos;
            while (peek().isDigit())
                ++m_pos;
        }
        bool exponent = false;
        // An "e" counts as an exponent only when a digit follows, either directly or after a sign.
        // "2e" stops before the "e", which is then parsed as an identifier or rejected by the
        // caller.
        if ((peek() == u'e' || peek() == u'E')
            && (peek(1).isDigit() || ((peek(1) == u'+' || peek(1) == u'-') && peek(2).isDigit()))) {
            exponent = true;
            m_pos += 2;
            while (peek().isDigit())
                ++m_pos;
        }
        const QStringView text = m_text.mid(start, m_pos - start);
        // Without an exponent the text becomes an exact decimal. When ReportDecimal::parse yields
        // nothing, or an exponent is present ("1e3"), it is read as a double instead. Non-finite
        // results such as "1e999" are rejected.
        if (!exponent)
            if (const auto d = ReportDecimal::parse(text))
                return literal(ReportValue::number(*d));
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            throw SyntaxError{reportText(ReportText::NotANumber).arg(text.toString())};
        return literal(ReportValue::number(v));
    }

    QString parseString(QChar quote)
    {
        ++m_pos;
        QString s;
        for (;;) {
            if (atEnd())
                throw SyntaxError{reportText(ReportText::SyntaxUnclosedString)};
            const QChar c = peek();
            ++m_pos;
            if (c == quote) {
                if (peek() == quote) { // doubled quote stands for itself
                    s += quote;
                    ++m_pos;
                    continue;
                }
                return s;
            }
            s += c;
        }
    }

    // [name] is a variable; [expression] nests an expression, as in [FormatFloat('0.00', [Money])].
    NodePtr parseBracket()
    {
        // The whole bracket is cut out first, using quote-aware matching, so the content is parsed
        // on its own and m_pos moves past the closing "]" whatever the outcome.
        const qsizetype open = m_pos;
        const qsizetype close = matchingBracket(m_text, open);
        if (close < 0)
            throw SyntaxError{reportText(ReportText::SyntaxUnclosedBracket)};
        const QStringView inner = m_text.mid(open + 1, close - open - 1);
        m_pos = close + 1;
        enter();
        NodePtr node;
        try {
            // Content that parses as an expression wins. "[Money]" becomes the variable Money
            // through parseIdentifier, and "[2]" becomes the number 2.
            Parser sub(inner, m_depth);
            node = sub.parseAll();
        } catch (const SyntaxError &) {
            // Not an expression: the whole content names a variable (names may hold blanks).
            const QString name = inner.trimmed().toString();
            // A content such as "Total.Sum" or "Bill No" fails as an expression but passes
            // isVariableName, so it becomes one variable with the trimmed name. Any other failing
            // content rethrows the original syntax error.
            if (name.isEmpty() || !isVariableName(name))
                throw;
            node = variable(name);
        }
        leave();
        return node;
    }

    NodePtr parseIdentifier()
    {
        const qsizetype start = m_pos;
        while (isIdentPart(peek()))
            ++m_pos;
        const QString name = m_text.mid(start, m_pos - start).toString();
        // true and false are keywords in any letter case, so a variable with either name can only
        // be reached as a function call.
        if (name.compare(u"true", Qt::CaseInsensitive) == 0)
            return literal(ReportValue::boolean(true));
        if (name.compare(u"false", Qt::CaseInsensitive) == 0)
            return literal(ReportValue::boolean(false));
        skipBlanks();
        // A name followed by "(" becomes a call, even with blanks between them. Identifiers here
        // hold no blanks or points; such names need brackets.
        if (peek() != u'(')
            return variable(name);
        ++m_pos;
        enter();
        auto n = std::make_shared<ReportExprNode>();
        n->kind = ReportExprNode::Kind::Call;
        n->name = name;
        skipBlanks();
        if (peek() == u')') {
            ++m_pos;
        } else {
            // Each argument is a full expression. "f()" has no arguments, while "f(1,)" fails
            // because the empty argument reaches parsePrimary at ")".
            for (;;) {
                n->children.push_back(parseOr());
                skipBlanks();
                if (peek() == u',') {
                    ++m_pos;
                    continue;
                }
                if (peek() == u')') {
                    ++m_pos;
                    break;
                }
                throw SyntaxError{reportText(ReportText::SyntaxUnclosedParen)};
            }
        }
        leave();
        return n;
    }

public:
    // Index of the ']' that closes the '[' at `open`, skipping quoted strings; -1 when none.
    static qsizetype matchingBracket(QStringView text, qsizetype open)
    {
        // Scanning starts at the opening "[", so the level becomes 1 there and the match is the
        // "]" that brings it back to 0. In "[a[b]c]" that is the last character.
        int level = 0;
        QChar quote;
        for (qsizetype i = open; i < text.size(); ++i) {
            const QChar c = text[i];
            // Inside quotes every character is skipped until the same quote comes back, so "]"
            // inside '...' does not close the bracket. A doubled quote closes and reopens, which
            // keeps the count right.
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == u'\'' || c == u'"') {
                quote = c;
            } else if (c == u'[') {
                ++level;
            } else if (c == u']') {
                if (--level == 0)
                    return i;
            }
        }
        return -1;
    }
};

// ---------------------------------------------------------------------------------------------

[[noreturn]] void throwNotANumber(const ReportValue &v)
{
    throw ReportError(reportText(ReportText::NotANumber).arg(v.toText()));
}

ReportValue numberOf(const ReportValue &v)
{
    const auto n = v.toNumber();
    if (!n)
        throwNotANumber(v);
    return *n;
}

double doubleOf(const ReportValue &n)
{
    return n.isExact() ? n.decimalValue().toDouble() : n.doubleValue();
}

qint64 integerOf(const ReportValue &v)
{
    const auto i = v.toInteger();
    if (!i)
        throwNotANumber(v);
    return *i;
}

bool boolOf(const ReportValue &v)
{
    const auto b = v.toBool();
    if (!b)
        throw ReportError(reportText(ReportText::NotABoolean).arg(v.toText()));
    return *b;
}

ReportValue arithmetic(ReportBinaryOp op, const ReportValue &a, const ReportValue &b)
{
    // An addition where either side is text concatenates the two texts. The other operators always
    // need both sides to be numbers.
    if (op == ReportBinaryOp::Add && (a.isText() || b.isText()))
        return ReportValue::text(a.toText() + b.toText());
    const ReportValue x = numberOf(a);
    const ReportValue y = numberOf(b);
    if (op == ReportBinaryOp::IntDivide || op == ReportBinaryOp::Modulo) {
        const qint64 i = integerOf(x);
        const qint64 j = integerOf(y);
        if (j == 0)
            throw ReportError(reportText(ReportText::DivisionByZero));
        // The quotient of the smallest qint64 by -1 does not fit in qint64, so it is reported as
        // not a number.
        if (i == std::numeric_limits<qint64>::min() && j == -1)
            throwNotANumber(x);
        return ReportValue::integer(op == ReportBinaryOp::IntDivide ? i / j : i % j);
    }
    // Addition, subtraction and multiplication of two exact decimals stay exact. When the
    // ReportDecimal operation yields nothing, the double path below is used. Division always goes
    // through doubles.
    if (x.isExact() && y.isExact() && op != ReportBinaryOp::Divide) {
        std::optional<ReportDecimal> r;
        if (op == ReportBinaryOp::Add)
            r = ReportDecimal::add(x.decimalValue(), y.decimalValue());
        else if (op == ReportBinaryOp::Subtract)
            r = ReportDecimal::subtract(x.decimalValue(), y.decimalValue());
        else
            r = ReportDecimal::multiply(x.decimalValue(), y.decimalValue());
        if (r)
            return ReportValue::number(*r);
    }
    const double p = doubleOf(x);
    const double q = doubleOf(y);
    switch (op) {
    case ReportBinaryOp::Add:
        return ReportValue::number(p + q);
    case ReportBinaryOp::Subtract:
        return ReportValue::number(p - q);
    case ReportBinaryOp::Multiply:
        return ReportValue::number(p * q);
    // Only Divide reaches this case. div and mod returned above, and evaluateNode never passes a
    // comparison or logical operator here.
    default:
        if (q == 0)
            throw ReportError(reportText(ReportText::DivisionByZero));
        return ReportValue::number(p / q);
    }
}

int compareValues(const ReportValue &a, const ReportValue &b)
{
    using T = ReportValue::Type;
    // Two texts compare by QString::compare, which is case-sensitive and works on UTF-16 code
    // units, so "10" sorts before "2".
    if (a.type() == T::Text && b.type() == T::Text)
        return QString::compare(a.textValue(), b.textValue());
    // A date on either side compares as dates only when both sides convert. Otherwise it falls
    // through to the numeric and then the text comparison.
    if (a.type() == T::DateTime || b.type() == T::DateTime) {
        const auto x = a.toDateTime();
        const auto y = b.toDateTime();
        if (x && y)
            return *x < *y ? -1 : (*y < *x ? 1 : 0);
    }
    const auto x = a.toNumber();
    const auto y = b.toNumber();
    if (x && y) {
        if (x->isExact() && y->isExact())
            return ReportDecimal::compare(x->decimalValue(), y->decimalValue());
        const double p = doubleOf(*x);
        const double q = doubleOf(*y);
        return p < q ? -1 : (p > q ? 1 : 0);
    }
    // When either side is not a number, both are compared as texts.
    return QString::compare(a.toText(), b.toText());
}

ReportValue evaluateNode(const ReportExprNode &node, ReportEvaluator &ev);

bool sameName(const QString &a, const char16_t *b)
{
    return a.compare(QStringView(b), Qt::CaseInsensitive) == 0;
}

// known tells the caller whether name is a built-in, so an unknown name can go on to the user
// function handler. Names match without regard to case.
ReportValue builtIn(const QString &name, ReportFunctionCall &call, bool &known)
{
    known = true;
    if (sameName(name, u"IIF")) {
        call.requireArguments(3);
        // argument evaluates on demand, so IIF evaluates only the branch it returns, and an error
        // in the other branch never surfaces.
        return boolOf(call.argument(0)) ? call.argument(1) : call.argument(2);
    }
    if (sameName(name, u"FormatFloat")) {
        call.requireArguments(2);
        const QString format = call.argument(0).toText();
        return ReportValue::text(reportFormatFloat(format, call.argument(1)));
    }
    if (sameName(name, u"FormatDateTime")) {
        call.requireArguments(2);
        const QString format = call.argument(0).toText();
        const ReportValue v = call.argument(1);
        const auto d = v.toDateTime();
        if (!d)
            throw ReportError(reportText(ReportText::NotADate).arg(v.toText()));
        return ReportValue::text(reportFormatDateTime(format, *d));
    }
    if (sameName(name, u"Length")) {
        call.requireArguments(1);
        // The length is counted in UTF-16 code units of the argument's text.
        return ReportValue::integer(call.argument(0).toText().size());
    }
    if (sameName(name, u"Trim")) {
        call.requireArguments(1);
        return ReportValue::text(call.argument(0).toText().trimmed());
    }
    if (sameName(name, u"Copy")) {
        call.requireArguments(3);
        const QString s = call.argument(0).toText();
        const qint64 from = integerOf(call.argument(1));
        const qint64 count = integerOf(call.argument(2));
        // The start is 1-based. Copy('abcdef', 2, 3) takes mid(1, 3), which is "bcd". A start
        // below 1 or past the end, or a count of zero or less, gives an empty text.
        if (from < 1 || count <= 0 || from > s.size())
            return ReportValue::text(QString());
        return ReportValue::text(s.mid(from - 1, std::min<qint64>(count, s.size())));
    }
    known = false;
    return {};
}

ReportValue evaluateNode(const ReportExprNode &node, ReportEvaluator &ev)
{
    using K = ReportExprNode::Kind;
    switch (node.kind) {
    case K::Literal:
        return node.value;
    // The evaluator resolves the name. Its rules for unknown or case-varied names are its own.
    case K::Variable:
        return ev.variable(node.name);
    case K::Negate: {
        const ReportValue v = numberOf(evaluateNode(*node.children[0], ev));
        if (v.isExact())
            return ReportValue::number(v.decimalValue().negated());
        return ReportValue::number(-v.doubleValue());
    }
    case K::Not:
        return ReportValue::boolean(!boolOf(evaluateNode(*node.children[0], ev)));
    case K::Binary: {
        const ReportBinaryOp op = node.op;
        // and and or short-circuit, and both operands must convert to booleans. In "false and X",
        // X is never evaluated.
        if (op == ReportBinaryOp::And) {
            if (!boolOf(evaluateNode(*node.children[0], ev)))
                return ReportValue::boolean(false);
            return ReportValue::boolean(boolOf(evaluateNode(*node.children[1], ev)));
        }
        if (op == ReportBinaryOp::Or) {
            if (boolOf(evaluateNode(*node.children[0], ev)))
                return ReportValue::boolean(true);
            return ReportValue::boolean(boolOf(evaluateNode(*node.children[1], ev)));
        }
        // Both operands are evaluated left to right before any comparison or arithmetic.
        const ReportValue a = evaluateNode(*node.children[0], ev);
        const ReportValue b = evaluateNode(*node.children[1], ev);
        switch (op) {
        case ReportBinaryOp::Equal:
            return ReportValue::boolean(compareValues(a, b) == 0);
        case ReportBinaryOp::NotEqual:
            return ReportValue::boolean(compareValues(a, b) != 0);
        case ReportBinaryOp::Less:
            return ReportValue::boolean(compareValues(a, b) < 0);
        case ReportBinaryOp::Greater:
            return ReportValue::boolean(compareValues(a, b) > 0);
        case ReportBinaryOp::LessEqual:
            return ReportValue::boolean(compareValues(a, b) <= 0);
        case ReportBinaryOp::GreaterEqual:
            return ReportValue::boolean(compareValues(a, b) >= 0);
        default:
            return arithmetic(op, a, b);
        }
    }
    case K::Call: {
        ReportFunctionCall call(node.name, node.children, ev);
        bool known = false;
        // Built-ins are tried first, so a user function with a built-in's name (say "Trim") is
        // never called.
        ReportValue result = builtIn(node.name, call, known);
        if (known)
            return result;
        if (ev.userFunction(node.name, call, result))
            return result;
        throw ReportError(reportText(ReportText::UnknownFunction).arg(node.name));
    }
    }
    return {};
}

} // namespace

// ---------------------------------------------------------------------------------------------

ReportValue ReportFunctionCall::argument(int index)
{
    // Each call evaluates the argument's subtree again, so a function that reads one argument
    // twice evaluates it twice.
    if (index < 0 || index >= argumentCount())
        throw ReportError(reportText(ReportText::ArgumentCount).arg(m_name));
    return evaluateNode(*m_arguments[size_t(index)], m_evaluator);
}

void ReportFunctionCall::requireArguments(int count) const
{
    // The count must match exactly. A missing or extra argument raises the same ArgumentCount
    // error that argument gives for an index out of range.
    if (argumentCount() != count)
        throw ReportError(reportText(ReportText::ArgumentCount).arg(m_name));
}

std::optional<ReportExpression> ReportExpression::parse(QStringView text, QString *error)
{
    // A syntax error yields nullopt, with its message in *error when error is given. Errors during
    // evaluation are thrown later, as ReportError.
    try {
        Parser parser(text, 0);
        ReportExpression e;
        e.m_root = parser.parseAll();
        return e;
    } catch (const SyntaxError &s) {
        if (error)
            *error = s.message;
        return std::nullopt;
    }
}

ReportValue ReportExpression::evaluate(ReportEvaluator &evaluator) const
{
    // A default-constructed expression has no tree and evaluates to a default value.
    if (!m_root)
        return {};
    return evaluateNode(*m_root, evaluator);
}

// Each Part is a literal run followed by an optional expression. "No. [Bill No] total" gives {"No.
// ", [Bill No]} and {" total", none}.
std::optional<ReportTextTemplate> ReportTextTemplate::parse(QStringView text, QString *error)
{
    ReportTextTemplate t;
    qsizetype pos = 0;
    QString literal;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'[', pos);
        if (open < 0) {
            literal += text.mid(pos);
            break;
        }
        literal += text.mid(pos, open - pos);
        // An unmatched "[" fails the whole template. A "]" with no opening "[" stays in the
        // literal text.
        const qsizetype close = Parser::matchingBracket(text, open);
        if (close < 0) {
            if (error)
                *error = reportText(ReportText::SyntaxUnclosedBracket);
            return std::nullopt;
        }
        // The brackets belong to the expression: [Money] is the variable, [[Money]*2] works too.
        auto expression = ReportExpression::parse(text.mid(open, close - open + 1), error);
        // A bracket that does not parse fails the whole template. ReportExpression::parse has
        // already written the message into *error.
        if (!expression)
            return std::nullopt;
        t.m_parts.append(Part{literal, *expression});
        literal.clear();
        pos = close + 1;
    }
    // A trailing literal gets its own part without an expression. An empty text still gets one
    // empty part, so a parsed template always has at least one part.
    if (!literal.isEmpty() || t.m_parts.isEmpty())
        t.m_parts.append(Part{literal, ReportExpression()});
    return t;
}

// The text becomes a single part with no expression, so brackets in it are printed exactly as they
// stand.
ReportTextTemplate ReportTextTemplate::literal(const QString &text)
{
    ReportTextTemplate t;
    t.m_parts.append(Part{text, ReportExpression()});
    return t;
}

namespace {

// The surroundings in which a variable is read. function is the innermost enclosing call other
// than IIF, format is that call's first text-literal argument, and condition marks any position
// inside an IIF condition.
struct ReferenceContext
{
    QString function;
    QString format;
    bool condition = false;
};

void collectReferences(const ReportExprNode *node, const ReferenceContext &context, QList<ReportReference> &out)
{
    if (!node)
        return;
    using Kind = ReportExprNode::Kind;
    switch (node->kind) {
    case Kind::Literal:
        return;
    case Kind::Variable:
        out.append({node->name, context.function, context.format, context.condition, QString()});
        return;
    case Kind::Call: {
        // For a three-argument IIF the condition is marked, and the branches keep the outer
        // context. IIF itself is never recorded as the enclosing function.
        if (node->name.compare(u"IIF", Qt::CaseInsensitive) == 0 && node->children.size() == 3) {
            ReferenceContext decides = context;
            decides.condition = true;
            collectReferences(node->children[0].get(), decides, out);
            collectReferences(node->children[1].get(), context, out);
            collectReferences(node->children[2].get(), context, out);
            return;
        }
        ReferenceContext inner = context;
        inner.function = node->name;
        inner.format.clear();
        // format takes the first direct argument that is a text literal. For FormatFloat('0.00',
        // [Money]), Money is recorded with function FormatFloat and format "0.00". A nested call
        // starts with an empty format.
        for (const auto &child : node->children)
            if (child->kind == Kind::Literal && child->value.isText() && inner.format.isEmpty())
                inner.format = child->value.textValue();
        for (const auto &child : node->children)
            collectReferences(child.get(), inner, out);
        return;
    }
    case Kind::Negate:
    case Kind::Not:
        for (const auto &child : node->children)
            collectReferences(child.get(), context, out);
        return;
    case Kind::Binary:
        // An equality between a variable and a literal records the literal as text, in either
        // order. [Kind] = 'A' and 'A' = [Kind] both give Kind with "A". Other comparisons only
        // recurse into their operands.
        if (node->op == ReportBinaryOp::Equal && node->children.size() == 2) {
            const ReportExprNode *a = node->children[0].get();
            const ReportExprNode *b = node->children[1].get();
            if (b->kind == Kind::Variable)
                std::swap(a, b);
            if (a->kind == Kind::Variable && b->kind == Kind::Literal) {
                out.append({a->name, context.function, context.format, context.condition, b->value.toText()});
                return;
            }
        }
        for (const auto &child : node->children)
            collectReferences(child.get(), context, out);
        return;
    }
}

} // namespace

QList<ReportReference> ReportExpression::references() const
{
    QList<ReportReference> out;
    // References come out in the tree's left-to-right order. A variable read in several places is
    // listed once per place.
    collectReferences(m_root.get(), ReferenceContext(), out);
    return out;
}

QList<ReportReference> ReportTextTemplate::references() const
{
    QList<ReportReference> out;
    for (const Part &p : m_parts)
        out += p.expression.references();
    return out;
}

QString ReportTextTemplate::literalText() const
{
    QString s;
    for (const Part &p : m_parts)
        s += p.literal;
    return s;
}

bool ReportTextTemplate::hasExpressions() const
{
    for (const Part &p : m_parts)
        if (!p.expression.isNull())
            return true;
    return false;
}

QString ReportTextTemplate::evaluate(ReportEvaluator &evaluator) const
{
    QString s;
    for (const Part &p : m_parts) {
        s += p.literal;
        if (!p.expression.isNull())
            s += p.expression.evaluate(evaluator).toText();
    }
    return s;
}

ReportValue ReportTextTemplate::evaluateValue(ReportEvaluator &evaluator) const
{
    // A part that is only an expression keeps its value's type, so "[Money]" yields a number. A
    // pure literal yields text, and any mix is concatenated into text.
    if (m_parts.size() == 1 && m_parts[0].literal.isEmpty() && !m_parts[0].expression.isNull())
        return m_parts[0].expression.evaluate(evaluator);
    if (m_parts.size() == 1 && m_parts[0].expression.isNull())
        return ReportValue::text(m_parts[0].literal);
    return ReportValue::text(evaluate(evaluator));
}

// ---------------------------------------------------------------------------------------------

namespace {

// Splits a format at ';' outside quotes.
QStringList formatSections(const QString &format)
{
    // Quote characters are kept in each section, so unquote can strip them after the placeholders
    // have been found.
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            current += c;
        } else if (c == u';') {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

// Removes the quote characters and keeps what they enclose verbatim. "'Total: '" becomes "Total:
// ". An unclosed quote runs to the end.
QString unquote(const QString &s)
{
    QString out;
    QChar quote;
    for (QChar c : s) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString reportFormatFloat(const QString &format, const ReportValue &value)
{
    const ReportValue n = numberOf(value);
    // A double is converted to a decimal first, so both kinds of number go through the same digit
    // layout below.
    std::optional<ReportDecimal> d = n.isExact() ? n.decimalValue() : ReportDecimal::fromDouble(n.doubleValue());
    if (!d) // too large for a plain decimal: nothing sensible to lay out
        return n.toText();
    const QStringList sections = formatSections(format);
    QString section = sections.value(0);
    bool sign = d->isNegative();
    // Sections are positive;negative;zero. A non-empty negative section replaces the minus sign:
    // "0.00;(0.00)" formats -3 as "(3.00)".
    if (sign && sections.size() > 1 && !sections[1].isEmpty()) {
        section = sections[1];
        sign = false;
    }
    // Scan the section: prefix literal, placeholders, suffix literal.
    qsizetype first = -1;
    qsizetype last = -1;
    QChar quote;
    // The number pattern runs from the first to the last of "0", "#", "." or "," outside quotes.
    // What lies before and after it becomes the prefix and the suffix.
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            continue;
        }
        if (c == u'0' || c == u'#' || c == u'.' || c == u',') {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // A section with no placeholders prints as its own text. "0;;'nil'" prints zero as "nil"
    // through the zero-section recursion below.
    if (first < 0)
        return unquote(section);
    const QString pattern = section.mid(first, last - first + 1);
    const qsizetype point = pattern.indexOf(u'.');
    const QString intPattern = point < 0 ? pattern : pattern.left(point);
    const QString fracPattern = point < 0 ? QString() : pattern.mid(point + 1);
    const bool thousands = intPattern.contains(u',');
    // Each "0" before the point is one digit that is always shown. "#" digits only appear when the
    // value needs them.
    const int minInt = int(intPattern.count(u'0'));
    int decimals = 0;
    int required = 0;
    // decimals counts every fractional placeholder. required is the position of the last "0" among
    // them, so with "0.0#" it rounds to 2 places and keeps at least 1.
    for (QChar c : fracPattern) {
        if (c == u'0' || c == u'#')
            ++decimals;
        if (c == u'0')
            required = decimals;
    }
    const auto fixed = d->toFixed(decimals);
    if (!fixed)
        return n.toText();
    QString digits = *fixed;
    if (digits.startsWith(u'-'))
        digits.remove(0, 1);
    QString intPart = decimals > 0 ? digits.left(digits.indexOf(u'.')) : digits;
    QString fracPart = decimals > 0 ? digits.mid(digits.indexOf(u'.') + 1) : QString();
    // Trailing zeros beyond required are dropped. "0.##" formats 2.50 as "2.5" and 2.00 as "2",
    // with no point left over.
    while (fracPart.size() > required && fracPart.endsWith(u'0'))
        fracPart.chop(1);
    // Leading zeros are removed, and the integer part is then padded back to minInt. "#.00"
    // formats 0.5 as ".50", while "0.00" gives "0.50".
    intPart.remove(QRegularExpression(QStringLiteral("^0+")));
    while (intPart.size() < minInt)
        intPart.prepend(u'0');
    if (thousands)
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, u',');
    QString number = intPart;
    if (!fracPart.isEmpty())
        number += u'.' + fracPart;
    // Zero is judged after rounding. With "0.00", both 0.004 and -0.004 print as "0.00": the minus
    // is suppressed, and a non-empty zero section is used instead.
    const bool allZero = !digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (allZero && sections.size() > 2 && !sections[2].isEmpty())
        return reportFormatFloat(sections[2], ReportValue::integer(0));
    if (sign && !allZero)
        number.prepend(u'-');
    // The result is prefix + number + suffix, with quotes removed from both literal parts.
    // "'$'#,##0.00" formats 1234.5 as "$1,234.50".
    return unquote(section.left(first)) + number + unquote(section.mid(last + 1));
}

QString reportFormatDateTime(const QString &format, const QDateTime &value)
{
    // The month table is indexed by month - 1. The weekday table starts with Sunday, matching
    // dayOfWeek() % 7, which maps Qt's Sunday (7) to 0 and Monday (1) to 1.
    static const char16_t *const months[] = {u"一月", u"二月", u"三月", u"四月", u"五月", u"六月",
                                             u"七月", u"八月", u"九月", u"十月", u"十一月", u"十二月"};
    static const char16_t *const days[] = {u"日", u"一", u"二", u"三", u"四", u"五", u"六"};
    const QDate date = value.date();
    const QTime time = value.time();
    QString out;
    bool afterHour = false;
    qsizetype i = 0;
    // Counts how many characters from i equal c, ignoring letter case, so "YYyy" is one run of
    // four. The whole run is consumed as one token.
    const auto run = [&](QChar c) {
        qsizetype n = 0;
        while (i + n < format.size() && format[i + n].toLower() == c)
            ++n;
        return n;
    };
    while (i < format.size()) {
        const QChar c = format[i];
        const QChar lower = c.toLower();
        // Quoted text is copied without its quotes, and an unclosed quote takes the rest of the
        // format. This branch skips the afterHour update, so in "h'x'mm" the "mm" still means
        // minutes.
        if (c == u'"' || c == u'\'') {
            const qsizetype end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        const qsizetype n = run(lower);
        switch (lower.unicode()) {
        case u'y':
            // One or two "y" give the year's last two digits, zero-padded: 2007 becomes "07".
            // Three or more give four digits.
            out += n <= 2 ? QString::number(date.year() % 100).rightJustified(2, u'0')
                          : QString::number(date.year()).rightJustified(4, u'0');
            break;
        case u'm':
            // "m" or "mm" right after an hour token, with only non-letters between, means minutes:
            // "hh:mm" gives minutes, "yyyy-mm" gives the month. Three or more give the month's
            // name from the table, whatever came before.
            if (afterHour && n <= 2) {
                out += n == 1 ? QString::number(time.minute()) : QString::number(time.minute()).rightJustified(2, u'0');
            } else if (n >= 3) {
                out += QString::fromUtf16(months[date.month() - 1]);
            } else {
                out += n == 1 ? QString::number(date.month()) : QString::number(date.month()).rightJustified(2, u'0');
            }
            break;
        case u'd':
            // Four or more "d" give one weekday prefix plus the day's table entry, three give a
            // shorter prefix with the same entry, and one or two give the day of the month.
            if (n >= 4)
                out += QStringLiteral("星期") + QString::fromUtf16(days[date.dayOfWeek() % 7]);
            else if (n == 3)
                out += QStringLiteral("周") + QString::fromUtf16(days[date.dayOfWeek() % 7]);
            else
                out += n == 1 ? QString::number(date.day()) : QString::number(date.day()).rightJustified(2, u'0');
            break;
        case u'h':
            out += n == 1 ? QString::number(time.hour()) : QString::number(time.hour()).rightJustified(2, u'0');
            break;
        case u'n':
            out += n == 1 ? QString::number(time.minute()) : QString::number(time.minute()).rightJustified(2, u'0');
            break;
        case u's':
            out += n == 1 ? QString::number(time.second()) : QString::number(time.second()).rightJustified(2, u'0');
            break;
        case u'z':
            // Fewer than three "z" print the milliseconds unpadded. Three or more pad them to
            // three digits.
            out += n < 3 ? QString::number(time.msec()) : QString::number(time.msec()).rightJustified(3, u'0');
            break;
        case u'c':
            // The whole run of "c" appends the reportDateTimeText of the value once.
            out += reportDateTimeText(value);
            break;
        case u'/':
            // Every "/" in the run becomes "-", so "yyyy/mm/dd" prints with dashes.
            out += QString(n, u'-'); // the program's date separator
            break;
        default:
            out += QString(n, c);
            break;
        }
        // afterHour stays set across non-letter tokens that follow an hour token. Any other letter
        // token clears it, so in "hh d mm" the "mm" is the month again.
        afterHour = lower == u'h' || (afterHour && !lower.isLetter());
        i += n;
    }
    return out;
}
