/*
 * Builds a field's caption from a bill kind's variable descriptions. The constructor splits the
 * "name=text" lines into a variable map and a view map, both keyed by case-folded name. caption()
 * tries the printed variables first, then the deciding variables, then a named view's description,
 * then a shortened literal, and last a frame or empty-text word. fieldCaptioner rebuilds this for
 * every field, so the texts of the current language are read each time.
 */
#include "data/FieldCaptions.h"

#include "data/MessageTable.h"
#include "libs/report/ReportDocument.h"

#include <QRegularExpression>
#include <QStringList>
#include <optional>

namespace {

// The parts of SCnFieldCaptionWords, in its order.
enum class Word { Year, Month, Day, Capitals, Figures, FormPicture, Picture, Line, Frame, Literal, EmptyText };

QString word(Word w)
{
    // value() gives an empty string for an index past the end, so a translation with fewer parts
    // yields empty words instead of failing.
    return SCnFieldCaptionWords.split(u'|').value(int(w));
}

// "邮件类别（0信函 1文件 2物品）" → "邮件类别"; the remark goes into `remark`.
QString withoutRemark(const QString &text, QString *remark = nullptr)
{
    // Only a full-width bracket pair that ends the text counts. open > 0 keeps a text that is
    // nothing but a bracketed remark. The remark is the text between the last opening bracket and
    // the final closing one.
    const qsizetype open = text.lastIndexOf(u'（');
    if (open > 0 && text.endsWith(u'）')) {
        if (remark)
            *remark = text.mid(open + 1, text.size() - open - 2);
        return text.left(open).trimmed();
    }
    return text;
}

// What a function does to the value it is given, as a word after the value's caption.
std::optional<Word> decoration(const ReportReference &r)
{
    // Function names are compared lower-cased, so any spelling case matches.
    const QString f = r.function.toLower();
    if (f == u"my_strtoyear")
        return Word::Year;
    if (f == u"my_strtomonth")
        return Word::Month;
    if (f == u"my_strtodday")
        return Word::Day;
    if (f == u"my_dxzh" || f == u"my_dxzh1")
        return Word::Capitals;
    if (f == u"formatfloat")
        return Word::Figures;
    if (f == u"formatdatetime") {
        // A format that shows one part of the date names that part.
        static const QRegularExpression year(QStringLiteral("^y+$")), month(QStringLiteral("^m+$")),
            day(QStringLiteral("^d+$"));
        // A format such as "yyyy" names the year; a mixed one such as "yyyy-mm" matches none and
        // adds no word.
        const QString format = r.format.toLower();
        if (year.match(format).hasMatch())
            return Word::Year;
        if (month.match(format).hasMatch())
            return Word::Month;
        if (day.match(format).hasMatch())
            return Word::Day;
    }
    return std::nullopt;
}

QString shortLiteral(const QString &text)
{
    // For example, a 14-character literal shows its first 10 characters and an ellipsis, in place
    // of %s in the literal word.
    constexpr int Shown = 10;
    QString s = text.simplified();
    if (s.size() > Shown)
        s = s.left(Shown) + u'…';
    return word(Word::Literal).replace(QStringLiteral("%s"), s);
}

} // namespace

QString billKindDescriptions(const QString &code)
{
    if (code == u"001")
        return SCnDesignVarsCheque;
    if (code == u"002")
        return SCnDesignVarsDeposit;
    if (code == u"003")
        return SCnDesignVarsDraft;
    if (code == u"004")
        return SCnDesignVarsCash;
    if (code == u"005")
        return SCnDesignVarsEms;
    if (code == u"006")
        return SCnDesignVarsCityMail;
    if (code == u"007")
        return SCnDesignVarsCourier;
    // An unknown code gives an empty text, so the maps stay empty and captions fall back to names.
    return {};
}

FieldCaptions::FieldCaptions(const QString &billTypeCode)
{
    for (const QString &line : billKindDescriptions(billTypeCode).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(u'=');
        // A line with no '=' or starting with '=' is skipped.
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed();
        const QString text = line.mid(eq + 1).trimmed();
        if (name.startsWith(u'@'))
            m_views.insert(name.mid(1).toCaseFolded(), text);
        else
            m_variables.insert(name.toCaseFolded(), text);
    }
}

QString FieldCaptions::description(const QString &name, bool view) const
{
    // A name the kind does not describe comes back unchanged.
    return (view ? m_views : m_variables).value(name.toCaseFolded(), name);
}

QString FieldCaptions::caption(const ReportObject &o) const
{
    switch (o.type) {
    case ReportObject::Type::Picture:
        return word(isFormPicture(o) ? Word::FormPicture : Word::Picture);
    case ReportObject::Type::Line:
        return word(Word::Line);
    case ReportObject::Type::Text:
    case ReportObject::Type::Money:
        break;
    }
    // A literal object's whole text is literal. Otherwise the text is parsed, and nullopt means it
    // did not read.
    const std::optional<ReportTextTemplate> content =
        o.literal ? std::optional(ReportTextTemplate::literal(o.text)) : ReportTextTemplate::parse(o.text);
    // With no name either, the step falls through to the object's raw text as a literal.
    if (!content && !o.name.isEmpty())
        return o.name; // a content that does not read tells nothing; whoever mends it knows names
    QStringList printed, deciding;
    if (content && !o.literal) {
        for (const ReportReference &r : content->references()) {
            if (r.condition) {
                // A variable that only decides what prints: its caption, and the choice it stands
                // for when its description lists them ("0信函 1文件 2物品").
                QString remark;
                QString text = withoutRemark(description(r.variable), &remark);
                if (!r.comparedWith.isEmpty()) {
                    QString choice;
                    // With comparedWith "1", an option "12…" is rejected because the next
                    // character is a digit, while "1X" gives the choice "X". The last matching
                    // option wins.
                    for (const QString &option : remark.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                        if (option.startsWith(r.comparedWith) && option.size() > r.comparedWith.size()
                            && !option.at(r.comparedWith.size()).isDigit())
                            choice = option.mid(r.comparedWith.size());
                    // With no matching option the value itself is shown after '='.
                    text += choice.isEmpty() ? u'=' + r.comparedWith : u'·' + choice;
                }
                // Duplicates are dropped, and the first-seen order is kept.
                if (!deciding.contains(text))
                    deciding.append(text);
                continue;
            }
            std::optional<Word> part = decoration(r);
            // A money object whose reference has no decorating function is described as figures.
            if (!part && o.type == ReportObject::Type::Money)
                part = Word::Figures;
            const QString text = description(r.variable) + (part ? word(*part) : QString());
            if (!printed.contains(text))
                printed.append(text);
        }
    }
    // Printed variables win over deciding ones; the deciding ones name the field only when nothing
    // is printed.
    if (!printed.isEmpty())
        return printed.join(u'、');
    if (!deciding.isEmpty())
        return deciding.join(u'、');
    // A view that the print fills in with a name goes by its own description, whatever text it
    // holds at the moment.
    if (const auto view = m_views.constFind(o.name.toCaseFolded()); view != m_views.constEnd())
        return withoutRemark(*view);
    const QString literal = content ? content->literalText() : o.text;
    if (!literal.trimmed().isEmpty())
        return shortLiteral(literal);
    // A field with no text and no variables is named by whether it has a frame.
    return word(o.frame ? Word::Frame : Word::EmptyText);
}

std::function<QString(const ReportObject &)> fieldCaptioner(const QString &billTypeCode)
{
    // The lambda holds a copy of the code and builds the captions anew on every call. The caption
    // therefore follows a language switch, at the cost of re-reading the descriptions for each
    // field.
    return [billTypeCode](const ReportObject &o) { return FieldCaptions(billTypeCode).caption(o); };
}
