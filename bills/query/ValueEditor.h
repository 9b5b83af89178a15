// The value editors of one filter condition (the filter dialog's tree and the custom filter
// dialog of a column): none, one, two (between) or a list (in), by the field's type.
#pragma once

#include "bills/query/FilterTexts.h"
#include "bills/query/FilterTree.h"
#include "data/InputHelpers.h"
#include "libs/dataset/Money.h"
#include "libs/platform/DateFormats.h"
#include "ui/GridTexts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QWidget>

namespace ValueEditorDetail {
// Values of "in" are typed in one line, separated by commas or semicolons.
inline const QRegularExpression ListSeparators(QStringLiteral("[,;，；]"));
} // namespace ValueEditorDetail

// The value editors of one condition: none, one, two (between) or a list (in), by the
// field's type: text, amount, date, whole number or yes/no.
class ValueEditor : public QWidget
{
public:
    // Builds the editors from operandCount(op). A negative count gets one line edit holding the
    // list's values joined by ", ". A positive count gets that many single editors, with the "and"
    // label between them. Zero gets only a stretch. The first editor, when there is one, takes the
    // widget's focus.
    ValueEditor(const QueryField &field, FilterOp op, const QVariantList &values, QWidget *parent)
        : QWidget(parent), m_field(field), m_op(op)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        const int n = operandCount(op);
        if (n < 0) {
            auto *edit = new QLineEdit(this);
            QStringList texts;
            for (const QVariant &v : values)
                texts << valueText(v);
            edit->setText(texts.join(QStringLiteral(", ")));
            layout->addWidget(edit);
            m_editors << edit;
        }
        for (int i = 0; i < n; ++i) {
            if (i > 0)
                layout->addWidget(new QLabel(gridText(GridText::And), this));
            QWidget *e = singleEditor(values.value(i));
            layout->addWidget(e, 1);
            m_editors << e;
        }
        if (n == 0)
            layout->addStretch(1);
        if (!m_editors.isEmpty())
            setFocusProxy(m_editors.front());
    }

    // Reads the editors back in the same shape. For a list, each piece between commas or
    // semicolons (half- or full-width) that is not blank is parsed, so "1, ,2;" gives two values;
    // a list with no value at all is refused. Otherwise it returns one value per editor, in order.
    // Any unreadable value throws FilterError through refuse.
    QVariantList values() const
    {
        QVariantList result;
        const int n = operandCount(m_op);
        if (n < 0) {
            auto *edit = static_cast<QLineEdit *>(m_editors.front());
            for (const QString &piece : edit->text().split(ValueEditorDetail::ListSeparators)) {
                if (piece.trimmed().isEmpty())
                    continue;
                result << parse(piece, edit);
            }
            if (result.isEmpty())
                refuse(edit);
            return result;
        }
        for (QWidget *e : m_editors)
            result << valueOf(e);
        return result;
    }

private:
    QWidget *singleEditor(const QVariant &v)
    {
        switch (m_field.type) {
        case FieldType::DateTime: {
            // With no value the date starts at today.
            auto *e = new QDateEdit(v.isValid() ? v.toDate() : QDate::currentDate(), this);
            e->setCalendarPopup(true);
            e->setDisplayFormat(DateFormats::shortDateFormat());
            return e;
        }
        case FieldType::Boolean: {
            auto *e = new QComboBox(this);
            e->addItem(gridText(GridText::BooleanTrue), true);
            e->addItem(gridText(GridText::BooleanFalse), false);
            // Only a valid false value selects the second item; no value starts at true.
            e->setCurrentIndex(v.isValid() && !v.toBool() ? 1 : 0);
            return e;
        }
        default: {
            auto *e = new QLineEdit(valueText(v), this);
            // Amounts get the decimal key filter with 4 places and the other non-text types the
            // whole-number one. Text and memo fields are only capped at the field's size when it
            // has one.
            if (m_field.type == FieldType::Currency)
                installNumericFilter(e, DecimalKey, 4);
            else if (m_field.type != FieldType::Text && m_field.type != FieldType::Memo)
                installNumericFilter(e, IntegerKey, 0);
            else if (m_field.size > 0)
                e->setMaxLength(m_field.size);
            return e;
        }
        }
    }

    QString valueText(const QVariant &v) const
    {
        if (!v.isValid())
            return {};
        if (v.metaType() == QMetaType::fromType<Money>()) {
            QString t = v.value<Money>().toString(4);
            // Trims trailing zeros from the 4-place text but keeps at least 2 decimals: 12.5000
            // gives "12.50" and 3.1250 gives "3.125".
            while (t.endsWith(u'0') && t.contains(u'.') && t.section(u'.', 1).size() > 2)
                t.chop(1);
            return t;
        }
        if (v.metaType() == QMetaType::fromType<QDate>())
            return DateFormats::formatDate(v.toDate());
        return v.toString();
    }

    QVariant valueOf(QWidget *e) const
    {
        // A date editor yields a QDate and the yes/no box yields the bool stored with its item.
        // Any other editor is a line edit, whose text is parsed.
        if (auto *d = qobject_cast<QDateEdit *>(e))
            return d->date();
        if (auto *c = qobject_cast<QComboBox *>(e))
            return c->currentData().toBool();
        return parse(static_cast<QLineEdit *>(e)->text(), e);
    }

    QVariant parse(const QString &text, QWidget *editor) const
    {
        switch (m_field.type) {
        case FieldType::Currency: {
            // Blank text is refused like unreadable text, so an amount value is never empty.
            const auto m = text.trimmed().isEmpty() ? std::nullopt : Money::parse(text);
            if (!m)
                refuse(editor);
            return QVariant::fromValue(*m);
        }
        case FieldType::DateTime: {
            const auto dt = DateFormats::parseDateTime(text.trimmed());
            if (!dt)
                refuse(editor);
            // Only the date part of what was typed is kept.
            return dt->date();
        }
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::AutoInc: {
            bool ok = false;
            const qint64 n = text.trimmed().toLongLong(&ok);
            if (!ok)
                refuse(editor);
            return n;
        }
        // Yes/no values come from the combo box, so typed text for them, as in a list, is always
        // refused.
        case FieldType::Boolean:
            refuse(editor);
        default:
            // "in" lists lose the blanks around each piece; a single value keeps what was typed.
            return operandCount(m_op) < 0 ? text.trimmed() : text;
        }
    }

    // Puts focus on the bad editor, selects its text when it is a line edit, then throws
    // FilterError naming the field's label. It never returns, so the callers' code after it runs
    // only for valid input.
    [[noreturn]] void refuse(QWidget *editor) const
    {
        editor->setFocus();
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->selectAll();
        throw FilterError(FilterTexts::invalidValue() + QStringLiteral(": ") + m_field.label);
    }

    QueryField m_field;
    FilterOp m_op;
    QList<QWidget *> m_editors;
};

