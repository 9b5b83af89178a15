/*
 * Gathers the variables a bill type's templates may use and gives them sample values so the
 * designer can draw a template as it would print. The per-type entries come first, then any
 * variable stored in the document that none of them already names. The sample amount is sized to
 * the narrowest money field, so the drawn digits fill it. DesignerSampleEvaluator answers variable
 * lookups from those samples and falls back to the document's own variables, which lets
 * designerTextOverflows evaluate a text field and ask the renderer whether its text would fit.
 */
#include "bills/print/designer/DesignerVariables.h"

#include "data/FieldCaptions.h"
#include "data/MessageTable.h"
#include "data/ReportFunctions.h"
#include "libs/report/ReportEngine.h"
#include "libs/report/ReportRenderer.h"

#include <QSet>

namespace {

using Kind = DesignerVariable::Kind;

// One variable as a bill type sets it; `required` is false unless an entry sets it, and only View
// entries do.
struct Entry
{
    const char *name;
    Kind kind;
    bool required = false;
};

// What each kind's entry window and reprint set, in the order they set it.
QList<Entry> kindEntries(const QString &code)
{
    // The two currency entries go into the lists of types 001 to 004 only.
    const QList<Entry> currency = {{"CurrencySymbol", Kind::Text}, {"CurrencyName", Kind::Text}};
    QList<Entry> list;
    // A code not listed here gives an empty list, so only the document's stored variables are
    // offered.
    if (code == u"001") {
        list = {{"date", Kind::Date}, {"Money", Kind::Amount}, {"skr", Kind::Text}, {"Lskr", Kind::Text},
                {"BankNum", Kind::Text}, {"mima", Kind::Text}, {"fkh", Kind::Text}, {"zhanghao", Kind::Text},
                {"yongtu", Kind::Text}, {"notes", Kind::Text}};
        list += currency;
        list += {{"MoneyMemo1", Kind::View, true}, {"Memo2", Kind::View}};
    } else if (code == u"002") {
        list = {{"date", Kind::Date}, {"Money", Kind::Amount}, {"cpr", Kind::Text}, {"cprzh", Kind::Text},
                {"cprbank", Kind::Text}, {"skr", Kind::Text}, {"skrzh", Kind::Text}, {"skrbank", Kind::Text},
                {"notes", Kind::Text}, {"pjzl", Kind::Text}, {"pjzs", Kind::Text}, {"pjhm", Kind::Text}};
        list += currency;
        list += {{"CprMemo", Kind::View, true}, {"SkrMemo", Kind::View, true}, {"Money", Kind::View, true},
                 {"LMoney", Kind::View, true}};
    } else if (code == u"003") {
        list = {{"date", Kind::Date}, {"Money", Kind::Text}, {"zhifuPass", Kind::Text}, {"hkr", Kind::Text},
                {"hkrzh", Kind::Text}, {"hkrbank", Kind::Text}, {"hkrsheng", Kind::Text}, {"hkrshixian", Kind::Text},
                {"skr", Kind::Text}, {"skrzh", Kind::Text}, {"skrbank", Kind::Text}, {"skrsheng", Kind::Text},
                {"skrshixian", Kind::Text}, {"yongtu", Kind::Text}, {"notes", Kind::Text}};
        list += currency;
        list += {{"MoneyType", Kind::Text}, {"ywType", Kind::Text}, {"putong", Kind::Text}, {"jiaji", Kind::Text},
                 {"hkr", Kind::View, true}, {"MoneyMemo1", Kind::View, true}, {"HKRZHMemo", Kind::View},
                 {"HKRBankMemo", Kind::View}};
    } else if (code == u"004") {
        list = {{"date", Kind::Date}, {"Money", Kind::Text}, {"ckrzh", Kind::Text}, {"ckrbank", Kind::Text},
                {"kxly", Kind::Text}, {"jkr", Kind::Text}};
        list += currency;
        list += {{"ckrMemo", Kind::View, true}, {"MoneyMemo1", Kind::View, true}};
    } else if (code == u"005") {
        list = {{"date", Kind::Date}, {"jjrdw", Kind::Text}, {"jjrdz", Kind::Text}, {"jjrxm", Kind::Text},
                {"jjrdh", Kind::Text}, {"jjryb", Kind::Text}, {"sjrdw", Kind::Text}, {"sjrdz", Kind::Text},
                {"sjrxm", Kind::Text}, {"sjrdh", Kind::Text}, {"sjryb", Kind::Text}, {"sjrshixian", Kind::Text},
                {"yjlb", Kind::Integer}, {"njpm", Kind::Text}, {"sl", Kind::Text}, {"bj", Kind::Boolean},
                {"bjje", Kind::Text}, {"jjrdwMemo", Kind::View, true}};
    } else if (code == u"006") {
        list = {{"date", Kind::Date}, {"jjrdw", Kind::Text}, {"jjrxm", Kind::Text}, {"jjrdh", Kind::Text},
                {"jjrdzq", Kind::Text}, {"jjrdzz", Kind::Text}, {"jjrdzl", Kind::Text}, {"jjrdzh", Kind::Text},
                {"jjrdzo", Kind::Text}, {"sjrdw", Kind::Text}, {"sjrxm", Kind::Text}, {"sjrdh", Kind::Text},
                {"sjrdzq", Kind::Text}, {"sjrdzz", Kind::Text}, {"sjrdzl", Kind::Text}, {"sjrdzh", Kind::Text},
                {"sjrdzo", Kind::Text}, {"dfyz", Kind::Boolean}, {"dshz", Kind::Boolean},
                {"fhxqdhzl", Kind::Boolean}, {"dxtz", Kind::Boolean}, {"gxhfw", Kind::Boolean},
                {"ypdj", Kind::Boolean}, {"js", Kind::Text}, {"dshk", Kind::Boolean}, {"dsje", Kind::Text},
                {"bx", Kind::Boolean}, {"bxje", Kind::Text}, {"jjrdwMemo", Kind::View, true}};
    } else if (code == u"007") {
        list = {{"date", Kind::Date}, {"jjrdw", Kind::Text}, {"jjrxm", Kind::Text}, {"jjrdh", Kind::Text},
                {"jjrdzs", Kind::Text}, {"jjrdzshi", Kind::Text}, {"jjrdzq", Kind::Text}, {"jjrdzz", Kind::Text},
                {"jjrdzo", Kind::Text}, {"sjrdw", Kind::Text}, {"sjrxm", Kind::Text}, {"sjrdh", Kind::Text},
                {"sjrdzs", Kind::Text}, {"sjrdzshi", Kind::Text}, {"sjrdzq", Kind::Text}, {"sjrdzz", Kind::Text},
                {"sjrdzo", Kind::Text}, {"fkfs", Kind::Integer}, {"dsfdz", Kind::Text}, {"dxfw", Kind::Boolean},
                {"sjhm", Kind::Text}, {"jjrdwMemo", Kind::View, true}};
    }
    return list;
}

} // namespace

QList<DesignerVariable> designerVariables(const QString &billTypeCode, const ReportDocument &document)
{
    const FieldCaptions captions(billTypeCode);
    QList<DesignerVariable> list;
    QSet<QString> known;
    for (const Entry &e : kindEntries(billTypeCode)) {
        DesignerVariable v;
        v.name = QString::fromLatin1(e.name);
        v.kind = e.kind;
        v.required = e.required;
        // The caption lookup is told whether the name is a View, since the same name can appear as
        // both kinds (Money in 002, hkr in 003).
        v.description = captions.description(v.name, e.kind == Kind::View);
        // View names are left out of `known`, so a stored variable with a View's name is still
        // listed. Names are case-folded, so "money" matches "Money".
        if (e.kind != Kind::View)
            known.insert(v.name.toCaseFolded());
        list.append(v);
    }
    for (const ReportVariable &stored : document.variables) {
        if (known.contains(stored.name.toCaseFolded()))
            continue;
        DesignerVariable v;
        v.name = stored.name;
        // This description marks a variable as the template's own; the sample setters test for it
        // to leave such variables to the document.
        v.description = SCnDesignTemplateVariable;
        v.kind = Kind::Text;
        list.append(v);
    }
    return list;
}

// The smallest room decides: room is the cell count less one when a currency symbol takes a cell.
// Plain amounts are skipped. On a tie the first field found is kept, since the test is strictly
// less.
QString designerSampleAmount(const ReportDocument &document)
{
    const ReportObject *smallest = nullptr;
    const auto room = [](const ReportObject &o) { return o.cells - (o.currencySymbol.isEmpty() ? 0 : 1); };
    for (const ReportPage &page : document.pages)
        for (const ReportObject &o : page.objects)
            if (o.type == ReportObject::Type::Money && !o.plainAmount && (!smallest || room(o) < room(*smallest)))
                smallest = &o;
    // With no money field the fixed sample is used.
    if (!smallest)
        return QStringLiteral("1234.56");
    // Example: 10 cells with a symbol gives room 9; decimals 2 gives countingDigits(7, 2), that is
    // "1234567.89". qMax keeps at least one integer digit, so room 2 with 4 decimals still gives
    // one.
    const int decimals = qBound(0, smallest->decimals, 4);
    return countingDigits(qMax(1, room(*smallest) - decimals), decimals);
}

QString countingDigits(int integers, int decimals)
{
    QString digits;
    // Digits count 1 to 9 and then wrap to 0, so 12 digits read "123456789012".
    for (int i = 0; i < integers + decimals; ++i)
        digits += QChar(u'0' + (i + 1) % 10);
    return decimals > 0 ? digits.left(integers) + u'.' + digits.mid(integers) : digits;
}

ReportValue designerSampleValue(const DesignerVariable &v, const QString &amount)
{
    switch (v.kind) {
    case Kind::Date:
        // Dates are today at midnight, so every sample shows the current day.
        return ReportValue::dateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    case Kind::Amount:
        return ReportValue::number(*ReportDecimal::parse(amount));
    case Kind::Integer:
        return ReportValue::integer(0);
    case Kind::Boolean:
        return ReportValue::boolean(true);
    case Kind::Text:
    case Kind::View:
        break;
    }
    // Amounts that a kind passes as text read as one.
    if (v.name.compare(u"Money", Qt::CaseInsensitive) == 0)
        return ReportValue::text(amount);
    if (v.name.compare(u"CurrencySymbol", Qt::CaseInsensitive) == 0)
        return ReportValue::text(QStringLiteral("￥"));
    // Any other text shows its own description, so each field reads as what it holds.
    return ReportValue::text(v.description);
}

void setDesignerSamples(ReportEngine &engine, const QList<DesignerVariable> &variables, const ReportDocument &document)
{
    const QString amount = designerSampleAmount(document);
    for (const DesignerVariable &v : variables)
        if (v.kind != Kind::View && v.description != SCnDesignTemplateVariable)
            engine.setValue(v.name, designerSampleValue(v, amount));
}

DesignerSampleEvaluator::DesignerSampleEvaluator(const ReportDocument &document, const QList<DesignerVariable> &variables)
    : m_document(document)
{
    const QString amount = designerSampleAmount(document);
    for (const DesignerVariable &v : variables)
        if (v.kind != Kind::View && v.description != SCnDesignTemplateVariable)
            m_samples.insert(v.name.toCaseFolded(), designerSampleValue(v, amount));
}

// Samples win over the document. After them the first document variable whose name matches in any
// case is used: a plain variable gives its value, an expression is parsed and evaluated through
// this evaluator, so it may refer to other variables. The depth limit stops variables that refer
// to each other from recursing without end. A missing name, an unparsable expression or too deep a
// chain throws ReportError carrying the name.
ReportValue DesignerSampleEvaluator::variable(const QString &name)
{
    const QString key = name.toCaseFolded();
    const auto sample = m_samples.constFind(key);
    if (sample != m_samples.constEnd())
        return *sample;
    for (const ReportVariable &v : m_document.variables) {
        if (v.name.toCaseFolded() != key)
            continue;
        if (v.type != ReportVariable::Type::Expression)
            return v.value();
        if (m_depth > 32)
            throw ReportError(name);
        const auto parsed = ReportExpression::parse(v.text);
        if (!parsed)
            throw ReportError(name);
        ++m_depth;
        ReportValue result = parsed->evaluate(*this);
        --m_depth;
        return result;
    }
    throw ReportError(name);
}

bool DesignerSampleEvaluator::userFunction(const QString &name, ReportFunctionCall &call, ReportValue &result)
{
    // User functions are handed to RMReport1UserFunction, and its answer is passed back unchanged.
    return RMReport1UserFunction(name, call, result);
}

// Only text objects are checked. A literal text is taken as written, while any other is parsed as
// a template. Parse failures and empty results count as fitting.
bool designerTextOverflows(const ReportObject &o, DesignerSampleEvaluator &evaluator)
{
    if (o.type != ReportObject::Type::Text)
        return false;
    QString text;
    try {
        const auto parsed = o.literal ? std::optional(ReportTextTemplate::literal(o.text)) : ReportTextTemplate::parse(o.text);
        if (!parsed)
            return false;
        text = parsed->evaluate(evaluator);
    } catch (const ReportError &) {
        return false; // a content that cannot be evaluated is reported by the preview
    }
    if (text.isEmpty())
        return false;
    // What the print will do with it: a text that would be refused, or shrunk where the object
    // was not meant to shrink, is flagged.
    const ReportTextFit fit = reportFitText(o, text).fit;
    // A text that only shrinks is flagged just when the object does not allow shrinking.
    return fit == ReportTextFit::Refused || (fit == ReportTextFit::Shrinks && !o.shrinkToFit);
}
