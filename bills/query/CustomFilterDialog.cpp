/*
 * Builds a dialog with two condition rows for one column. Each row is an operator combo with a
 * value-editor slot beside it, and the 并且/或者 radio pair sits between the two rows. Changing a
 * row's operator rebuilds its ValueEditor through rebuildValue, which also redoes the tab chain
 * across both rows. setFilter loads an existing FilterNode into the rows. filter() reads the rows
 * back as a single condition or as an And/Or group, and accept keeps the dialog open while
 * filter() throws.
 */
#include "bills/query/CustomFilterDialog.h"

#include "bills/query/FilterTexts.h"
#include "bills/query/ValueEditor.h"
#include "data/MsgBox.h"
#include "ui/GridTexts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CustomFilterDialog::CustomFilterDialog(const QueryField &field, QWidget *parent) : QDialog(parent), m_field(field)
{
    setObjectName(QStringLiteral("CustomFilterDialog"));
    setWindowTitle(gridText(GridText::CustomFilter));
    // The flags are set explicitly so the title bar shows only the close button, and the
    // fixed-size hint keeps the dialog from being resized on Windows.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto *layout = new QVBoxLayout(this);
    auto *where = new QLabel(gridText(GridText::ShowRowsWhere), this);
    where->setObjectName(QStringLiteral("ShowRowsWhere"));
    layout->addWidget(where);
    // A field with an empty label shows its name instead.
    auto *name = new QLabel(field.label.isEmpty() ? field.name : field.label, this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    name->setContentsMargins(12, 0, 0, 0);
    layout->addWidget(name);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(12, 0, 0, 0);
    grid->setColumnMinimumWidth(1, 200);
    grid->setColumnStretch(1, 1);
    m_and = new QRadioButton(gridText(GridText::CustomFilterAnd), this);
    m_or = new QRadioButton(gridText(GridText::CustomFilterOr), this);
    m_and->setObjectName(QStringLiteral("AndButton"));
    m_or->setObjectName(QStringLiteral("OrButton"));
    // 并且 starts checked, so a second condition joins by And unless the user picks 或者.
    m_and->setChecked(true);
    auto *joins = new QButtonGroup(this);
    joins->addButton(m_and);
    joins->addButton(m_or);
    auto *joinRow = new QHBoxLayout;
    joinRow->addWidget(m_and);
    joinRow->addWidget(m_or);
    joinRow->addStretch(1);

    // Both rows offer the same operators, chosen once from the field's type.
    const QList<FilterOp> ops = operatorsFor(field.type);
    for (int row = 0; row < 2; ++row) {
        m_ops[row] = new QComboBox(this);
        m_ops[row]->setObjectName(QStringLiteral("Operator%1").arg(row + 1));
        // Item 0 carries the data -1 and means "no condition". rebuildValue and conditionOf treat
        // any negative data as an empty row, and setFilter clamps a missing operator to this
        // index.
        m_ops[row]->addItem(QString(), -1); // no condition
        for (FilterOp op : ops)
            m_ops[row]->addItem(FilterTexts::op(op), int(op));
        m_ops[row]->setMinimumContentsLength(8);
        m_valueSlots[row] = new QWidget(this);
        auto *slotLayout = new QHBoxLayout(m_valueSlots[row]);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        const int line = row == 0 ? 0 : 2;
        grid->addWidget(m_ops[row], line, 0);
        grid->addWidget(m_valueSlots[row], line, 1);
        // The handler passes no values, so switching a row's operator discards what was typed in
        // it.
        connect(m_ops[row], &QComboBox::currentIndexChanged, this, [this, row] { rebuildValue(row, {}); });
    }
    grid->addLayout(joinRow, 1, 0, 1, 2);
    layout->addLayout(grid);

    // The wildcards of 相似 and 不相似, as the grid library explains them.
    if (ops.contains(FilterOp::Like)) {
        layout->addWidget(new QLabel(gridText(GridText::Use) + QStringLiteral(" _ ") + gridText(GridText::AnySingleCharacter), this));
        layout->addWidget(new QLabel(gridText(GridText::Use) + QStringLiteral(" % ") + gridText(GridText::AnySeriesOfCharacters), this));
    }

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(gridText(GridText::FilterOk), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    buttons->addButton(gridText(GridText::FilterCancel), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Row 0 opens on Equal and row 1 on the empty item. Row 1's index does not change, so it emits
    // nothing, and the explicit calls below build both editors.
    m_ops[0]->setCurrentIndex(m_ops[0]->findData(int(FilterOp::Equal)));
    rebuildValue(0, {});
    rebuildValue(1, {});
    m_ops[0]->setFocus();
}

QList<FilterOp> CustomFilterDialog::operatorsFor(FieldType type)
{
    // The comparisons, 相似 and 不相似 on texts, and the blanks: ranges, lists and the days
    // relative to today belong to the filter dialog.
    QList<FilterOp> result;
    // ::operatorsFor is the full list for the type. Operators that take exactly one value are
    // kept, and Blank and NotBlank are kept by name.
    for (FilterOp op : ::operatorsFor(type))
        if (operandCount(op) == 1 || op == FilterOp::Blank || op == FilterOp::NotBlank)
            result << op;
    return result;
}

void CustomFilterDialog::rebuildValue(int row, const QVariantList &values)
{
    // The old editor is deleted outright, so valueEditor(row) returns null for a row that has no
    // operator.
    delete m_values[row];
    m_values[row] = nullptr;
    const int data = m_ops[row]->currentData().toInt();
    if (data < 0)
        return;
    m_values[row] = new ValueEditor(m_field, FilterOp(data), values, m_valueSlots[row]);
    m_values[row]->setObjectName(QStringLiteral("Value%1").arg(row + 1));
    m_valueSlots[row]->layout()->addWidget(m_values[row]);
    m_values[row]->show(); // now, not after the event loop: the next key may be Tab into it
    // Tab follows the rows as they read: operator, value, 并且/或者, operator, value.
    auto editorsOf = [](QWidget *value) {
        QList<QWidget *> editors;
        if (value)
            for (QWidget *w : value->findChildren<QWidget *>())
                if (w->focusPolicy() & Qt::TabFocus)
                    editors << w;
        return editors;
    };
    // setTabOrder is applied pair by pair from the first widget, so each call places the next
    // widget right after the one before it. Focusable widgets inside a ValueEditor are found by
    // their TabFocus policy.
    QList<QWidget *> chain{m_ops[0]};
    chain << editorsOf(m_values[0]) << m_and << m_or << m_ops[1] << editorsOf(m_values[1]);
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// Only a plain condition, or an And/Or group of at most two plain conditions, fills the rows. Any
// other group leaves the conditions empty, and the rows reset below. A group holding a subgroup
// returns early and leaves the rows as they were.
void CustomFilterDialog::setFilter(const FilterNode &filter)
{
    std::vector<FilterCondition> conditions;
    FilterGroupOp join = FilterGroupOp::And;
    if (!filter.isGroup) {
        conditions.push_back(filter.condition);
    } else if ((filter.groupOp == FilterGroupOp::And || filter.groupOp == FilterGroupOp::Or) && filter.children.size() <= 2) {
        join = filter.groupOp;
        for (const FilterNode &child : filter.children) {
            if (child.isGroup)
                return;
            conditions.push_back(child.condition);
        }
    }
    for (int row = 0; row < 2; ++row) {
        // A row without a condition takes index 1 for row 0 (the first offered operator) and index
        // 0 for row 1 (the empty item). An operator this dialog does not offer makes findData
        // return -1, which is clamped to 0 below.
        const int index = row < int(conditions.size()) ? m_ops[row]->findData(int(conditions[row].op)) : (row == 0 ? 1 : 0);
        // Signals are blocked so the index change does not rebuild the editor without values. The
        // call just after rebuilds it with the stored values instead.
        QSignalBlocker block(m_ops[row]);
        m_ops[row]->setCurrentIndex(qMax(0, index));
        rebuildValue(row, row < int(conditions.size()) ? conditions[row].values : QVariantList());
    }
    (join == FilterGroupOp::Or ? m_or : m_and)->setChecked(true);
}

std::optional<FilterCondition> CustomFilterDialog::conditionOf(int row) const
{
    const int data = m_ops[row]->currentData().toInt();
    // A row on the empty item yields nothing. values() may throw FilterError, and filter() lets
    // that error through.
    if (data < 0 || !m_values[row])
        return std::nullopt;
    return FilterCondition{m_field.name, FilterOp(data), m_values[row]->values()};
}

FilterNode CustomFilterDialog::filter() const
{
    std::vector<FilterNode> parts;
    for (int row = 0; row < 2; ++row)
        if (const auto c = conditionOf(row))
            parts.push_back(FilterNode::when(c->field, c->op, c->values));
    // A single condition comes back bare rather than as a one-child group. With no conditions, the
    // result is an empty group of the checked join.
    if (parts.size() == 1)
        return parts.front();
    return FilterNode::group(m_or->isChecked() ? FilterGroupOp::Or : FilterGroupOp::And, std::move(parts));
}

void CustomFilterDialog::accept()
{
    // filter() is called here only for the FilterError it may throw; the node it builds is
    // discarded, and callers read it again through filter().
    try {
        (void)filter();
    } catch (const FilterError &e) {
        MsgBox(e.message(), MsgWarning);
        return; // the dialog stays, the focus on the value to mend
    }
    QDialog::accept();
}
