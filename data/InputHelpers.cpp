/*
 * Filters what may be typed into or pasted into a numeric line edit, and provides small text
 * helpers for splitting, joining, padding and checking strings. FilterNumericKey holds the rules
 * and decides one key at a time against the current text, caret and selection. isNumericText
 * replays a whole text through those rules, one character at a time at the end.
 * installNumericFilter attaches both checks to an edit: the event filter applies the rules to
 * typed keys, and the validator applies them to every other change.
 */
#include "data/InputHelpers.h"

#include <QKeyEvent>
#include <QLineEdit>

QChar FilterNumericKey(const QString &text, int selStart, int selLength, QChar key, int kind, int decimals)
{
    // Backspace (8) and escape (27) always pass, as does any key for AnyKey.
    const ushort code = key.unicode();
    if (code == 8 || code == 27 || kind == AnyKey)
        return key;
    const bool digit = key >= u'0' && key <= u'9';
    if (kind == IntegerKey && !(digit || key == u'-'))
        return {};
    if (kind == DecimalKey && !(digit || key == u'-' || key == u'.'))
        return {};
    // A minus is allowed only at position 0, and only when the text has none yet or a selection is
    // being replaced.
    if (key == u'-') {
        if (text.contains(u'-') && selLength == 0)
            return {};
        if (selStart > 0)
            return {};
    }
    if (key == u'.' && kind == DecimalKey) {
        // A point needs at least one character before it, and there can be only one.
        if (selStart == 0 || text.contains(u'.'))
            return {};
    }
    const int point = int(text.indexOf(u'.')) + 1; // 1-based, 0 when none
    // Keys typed after the point are limited by decimals. For example, with "12.34" and decimals
    // 2, point is 3; with the caret at 5, 5 - 3 = 2 >= 2, so the key is refused. With the caret at
    // 1 the key is allowed.
    if (kind == DecimalKey && decimals > 0 && selStart + selLength > 0 && point > 0 && selStart >= point) {
        if (text.size() - point >= decimals)
            return {};
    }
    return key;
}

bool isNumericText(const QString &text, int kind, int decimals)
{
    // Each character is checked as if typed at the end of the text built so far. "-1.5" passes,
    // ".5" fails because of the leading point, and an empty text passes.
    QString built;
    for (const QChar c : text) {
        if (FilterNumericKey(built, int(built.size()), 0, c, kind, decimals).isNull())
            return false;
        built += c;
    }
    return true;
}

namespace {

// Typed keys go through FilterNumericKey with the edit's real caret and selection; the
// validator catches every other way text gets in (paste, drop, setText by the user).
class NumericKeyFilter : public QObject
{
public:
    NumericKeyFilter(QLineEdit *edit, int kind, int decimals)
        : QObject(edit), m_kind(kind), m_decimals(decimals) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *edit = static_cast<QLineEdit *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->text();
        // Multi-character texts and non-printing keys such as Ctrl shortcuts are not filtered.
        if (typed.size() != 1 || (!typed[0].isPrint() && typed[0].unicode() != 8 && typed[0].unicode() != 27))
            return false; // navigation and shortcuts are not characters
        const int selStart = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        const int selLength = int(edit->selectedText().size());
        // Returning true swallows a refused key.
        return FilterNumericKey(edit->text(), selStart, selLength, typed[0], m_kind, m_decimals).isNull();
    }

private:
    int m_kind;
    int m_decimals;
};

class NumericValidator : public QValidator
{
public:
    NumericValidator(QObject *parent, int kind, int decimals) : QValidator(parent), m_kind(kind), m_decimals(decimals) {}
    State validate(QString &input, int &) const override
    {
        // The result is only ever Acceptable or Invalid, so any change that leaves a text the
        // rules could not have typed is rejected outright.
        return isNumericText(input, m_kind, m_decimals) ? Acceptable : Invalid;
    }

private:
    int m_kind;
    int m_decimals;
};

} // namespace

void installNumericFilter(QLineEdit *edit, int kind, int decimals)
{
    // Both objects are parented to the edit and are deleted with it.
    edit->installEventFilter(new NumericKeyFilter(edit, kind, decimals));
    edit->setValidator(new NumericValidator(edit, kind, decimals));
}

QStringList SplitString(const QString &text, const QString &separator)
{
    // An empty separator gives the whole text as one piece. Otherwise "a,,b" split at "," gives
    // "a", "" and "b".
    if (separator.isEmpty())
        return {text};
    return text.split(separator, Qt::KeepEmptyParts);
}

QString RemoveCR(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        // Copying stops at the first NUL; everything after it is dropped.
        if (c.unicode() == 0)
            break;
        if (c != u'\r')
            result += c;
    }
    return result;
}

QString JoinLines(const QStringList &lines, const QString &separator)
{
    return lines.join(separator);
}

QString PadZeros(QString text, int width)
{
    // Blanks do not count toward the width. "7" padded to 3 becomes "007", and a text already at
    // or past the width is returned unchanged.
    while (text.trimmed().size() < width)
        text.prepend(u'0');
    return text;
}

bool hasControlCharacters(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r')
            return true;
    }
    return false;
}
