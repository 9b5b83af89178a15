/*
 * Shows a FilterNode as a three-column QTreeWidget whose cells are live widgets. A group row holds
 * a join combo in the field column; a condition row holds a field combo, an operator combo and a
 * ValueEditor. These widgets are the only copy of the tree: filter() walks them back into a
 * FilterNode through nodeOf, and setFilter rebuilds them from one. setFilter always recreates
 * m_root as a group item, so clearAll and setQueryKind both reset the editor to an empty And
 * group. The operators follow the chosen field through fillOperators, and the value editor follows
 * the operator through rebuildValueEditor.
 */
#include "bills/query/FilterEditor.h"

#include "bills/query/FilterTexts.h"
#include "bills/query/ValueEditor.h"
#include "data/InputHelpers.h"
#include "libs/dataset/Money.h"
#include "libs/platform/DateFormats.h"
#include "ui/GridTexts.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

enum Column { FieldColumn = 0, OpColumn = 1, ValueColumn = 2 };
// Stored on the field column of every item to tell groups from conditions. nodeOf and currentGroup
// read this role rather than inspecting the cell widget.
constexpr int IsGroupRole = Qt::UserRole + 1;

// The value column fills the list, and is never narrower than its widest editor needs: two
// dates side by side need more than the column's share of the dialog, and a date box cut to
// "2026-12-1" misleads. Then the list scrolls sideways instead.
void fitValueColumn(QTreeWidget *tree)
{
    QHeaderView *header = tree->header();
    int needed = 0;
    // The width is taken from the value editor of every item in the tree, whether its group is
    // expanded or not.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (QWidget *editor = tree->itemWidget(*it, ValueColumn))
            needed = qMax(needed, editor->minimumSizeHint().width());
    // The space the first two columns leave in the viewport. The value column takes the larger of
    // this and the widest editor, so it never cuts an editor short and only makes the list scroll.
    const int available = tree->viewport()->width() - header->sectionSize(FieldColumn) - header->sectionSize(OpColumn);
    header->resizeSection(ValueColumn, qMax(needed, available));
}

// Fits the value column again whenever the list changes size.
class ValueColumnFitter : public QObject
{
public:
    // Parented to the tree, so it is deleted along with it. It watches the viewport, whose width
    // is what fitValueColumn measures.
    explicit ValueColumnFitter(QTreeWidget *tree) : QObject(tree), m_tree(tree) { tree->viewport()->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            fitValueColumn(m_tree);
        // Returning false lets the resize event go on to the viewport as usual.
        return false;
    }

private:
    QTreeWidget *m_tree;
};


} // namespace

FilterEditor::FilterEditor(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto *commands = new QHBoxLayout;
    commands->setSpacing(2);
    // Each button calls its slot directly, and the same four slots back the context menu below.
    auto addCommand = [&](const QString &text, void (FilterEditor::*slot)()) {
        auto *button = new QToolButton(this);
        button->setText(text);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(button, &QToolButton::clicked, this, slot);
        commands->addWidget(button);
        return button;
    };
    addCommand(gridText(GridText::AddCondition), &FilterEditor::addCondition)
        ->setToolTip(gridText(GridText::AddConditionHint));
    addCommand(gridText(GridText::AddGroup), &FilterEditor::addGroup);
    addCommand(gridText(GridText::RemoveRow), &FilterEditor::removeRow);
    addCommand(gridText(GridText::ClearAll), &FilterEditor::clearAll);
    commands->addStretch(1);
    layout->addLayout(commands);

    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(3);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setIndentation(14);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Stretching is off so that fitValueColumn alone sets the value column's width.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->resizeSection(FieldColumn, 150);
    m_tree->header()->resizeSection(OpColumn, 100);
    new ValueColumnFitter(m_tree);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu(this);
        menu.addAction(gridText(GridText::AddCondition), this, &FilterEditor::addCondition);
        menu.addAction(gridText(GridText::AddGroup), this, &FilterEditor::addGroup);
        menu.addAction(gridText(GridText::RemoveRow), this, &FilterEditor::removeRow);
        menu.addAction(gridText(GridText::ClearAll), this, &FilterEditor::clearAll);
        menu.exec(m_tree->viewport()->mapToGlobal(pos));
    });
    // Keys of a data-entry grid: Insert adds a condition, Delete removes the current row.
    auto *insert = new QAction(m_tree);
    insert->setShortcut(QKeySequence(Qt::Key_Insert));
    // Insert works while the focus is in any editor of the tree. Delete below is WidgetShortcut,
    // so it fires only when the tree itself has the focus; inside a value editor, Delete edits
    // text instead of removing the row.
    insert->setShortcutContext(Qt::WidgetWithChildrenShortcut); // also from inside a row's editors
    connect(insert, &QAction::triggered, this, &FilterEditor::addCondition);
    m_tree->addAction(insert);
    auto *remove = new QAction(m_tree);
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    remove->setShortcutContext(Qt::WidgetShortcut);
    connect(remove, &QAction::triggered, this, &FilterEditor::removeRow);
    m_tree->addAction(remove);
    layout->addWidget(m_tree, 1);

    // Starts the tree with a root And group, so m_root is set before any command runs.
    clearAll();
}

void FilterEditor::setQueryKind(const QueryKind &kind)
{
    // The tree shown so far is dropped, because its fields may not belong to the new kind.
    m_kind = kind;
    clearAll();
}

QTreeWidgetItem *FilterEditor::newGroupItem(QTreeWidgetItem *parent, FilterGroupOp op)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setData(FieldColumn, IsGroupRole, true);
    // A group's operator column shows only fixed text; its join is read from the combo in the
    // field column.
    item->setText(OpColumn, gridText(GridText::AppliesToConditions));
    item->setFirstColumnSpanned(false);
    auto *combo = new QComboBox(m_tree);
    for (FilterGroupOp g : {FilterGroupOp::And, FilterGroupOp::Or, FilterGroupOp::NotAnd, FilterGroupOp::NotOr})
        combo->addItem(FilterTexts::group(g), int(g));
    combo->setCurrentIndex(combo->findData(int(op)));
    m_tree->setItemWidget(item, FieldColumn, combo);
    item->setExpanded(true);
    return item;
}

QTreeWidgetItem *FilterEditor::newConditionItem(QTreeWidgetItem *parent, const FilterCondition &c)
{
    auto *item = new QTreeWidgetItem(parent);
    item->setData(FieldColumn, IsGroupRole, false);
    auto *fields = new QComboBox(m_tree);
    for (const QueryField *f : m_kind.offeredFields())
        fields->addItem(f->label, f->name);
    // Field names match case-insensitively. Without a match, the combo shows the first offered
    // field.
    int at = 0;
    for (int i = 0; i < fields->count(); ++i)
        if (fields->itemData(i).toString().compare(c.field, Qt::CaseInsensitive) == 0)
            at = i;
    fields->setCurrentIndex(at);
    m_tree->setItemWidget(item, FieldColumn, fields);
    auto *ops = new QComboBox(m_tree);
    m_tree->setItemWidget(item, OpColumn, ops);
    // The operators are filled first, because rebuildValueEditor reads the operator combo.
    fillOperators(item, c.op);
    rebuildValueEditor(item, c.values);

    // A new field resets the operator to Equal, or to the first operator its type has, and drops
    // the values.
    connect(fields, &QComboBox::currentIndexChanged, this, [this, item] {
        fillOperators(item, FilterOp::Equal);
        rebuildValueEditor(item, {});
    });
    connect(ops, &QComboBox::currentIndexChanged, this, [this, item] {
        // Keep what was typed when the new operator takes values of the same kind.
        QVariantList keep;
        // values() throws FilterError on text that does not parse. The new editor then starts
        // empty instead of the error leaving the handler.
        try {
            if (auto *old = static_cast<ValueEditor *>(m_tree->itemWidget(item, ValueColumn)))
                keep = old->values();
        } catch (const FilterError &) {
        }
        rebuildValueEditor(item, keep);
    });
    return item;
}

void FilterEditor::fillOperators(QTreeWidgetItem *item, FilterOp wanted)
{
    auto *fields = static_cast<QComboBox *>(m_tree->itemWidget(item, FieldColumn));
    auto *ops = static_cast<QComboBox *>(m_tree->itemWidget(item, OpColumn));
    const QueryField *f = m_kind.field(fields->currentData().toString());
    // Blocked so that clearing and refilling the combo do not fire the operator handler, which
    // would rebuild the value editor partway through the fill.
    const QSignalBlocker block(ops);
    ops->clear();
    // An unknown field leaves the operator combo empty.
    if (!f)
        return;
    for (FilterOp op : operatorsFor(f->type))
        ops->addItem(FilterTexts::op(op), int(op));
    const int at = ops->findData(int(wanted));
    ops->setCurrentIndex(at < 0 ? 0 : at);
}

void FilterEditor::rebuildValueEditor(QTreeWidgetItem *item, const QVariantList &values)
{
    auto *fields = static_cast<QComboBox *>(m_tree->itemWidget(item, FieldColumn));
    auto *ops = static_cast<QComboBox *>(m_tree->itemWidget(item, OpColumn));
    const QueryField *f = m_kind.field(fields->currentData().toString());
    if (!f)
        return;
    const FilterOp op = FilterOp(ops->currentData().toInt());
    QVariantList fitting;
    // A negative operand count means any number of values; otherwise the list is cut to the count.
    // For example, three kept values under an operator that takes one keep only the first. Values
    // whose type is not the field's value type are dropped.
    const int n = operandCount(op);
    for (const QVariant &v : values)
        if (v.metaType() == valueTypeFor(f->type) && (n < 0 || fitting.size() < n))
            fitting << v;
    // Replaces the editor already in the cell; the view deletes the widget it replaces.
    m_tree->setItemWidget(item, ValueColumn, new ValueEditor(*f, op, fitting, m_tree));
    // The new editor may be wider, such as two dates for a range, so the column is fitted again.
    fitValueColumn(m_tree);
}

void FilterEditor::addNode(QTreeWidgetItem *parent, const FilterNode &n)
{
    if (n.isGroup) {
        QTreeWidgetItem *g = newGroupItem(parent, n.groupOp);
        for (const FilterNode &c : n.children)
            addNode(g, c);
        g->setExpanded(true);
    } else {
        // Conditions on fields the kind lacks or does not offer are skipped, so a shown tree can
        // hold fewer conditions than the node it came from. Groups are kept even if this leaves
        // them empty.
        const QueryField *f = m_kind.field(n.condition.field);
        if (f && f->offered())
            newConditionItem(parent, n.condition);
    }
}

void FilterEditor::setFilter(const FilterNode &root)
{
    m_tree->clear();
    // A bare condition given as the root is wrapped in an And group, so the root item is always a
    // group.
    m_root = newGroupItem(nullptr, root.isGroup ? root.groupOp : FilterGroupOp::And);
    if (root.isGroup) {
        for (const FilterNode &c : root.children)
            addNode(m_root, c);
    } else {
        addNode(m_root, root);
    }
    m_tree->expandAll();
    // With the root current, the next addCondition adds at the top level.
    m_tree->setCurrentItem(m_root);
}

FilterNode FilterEditor::nodeOf(QTreeWidgetItem *item) const
{
    if (item->data(FieldColumn, IsGroupRole).toBool()) {
        auto *combo = static_cast<QComboBox *>(m_tree->itemWidget(item, FieldColumn));
        FilterNode n = FilterNode::group(FilterGroupOp(combo->currentData().toInt()));
        for (int i = 0; i < item->childCount(); ++i)
            n.children.push_back(nodeOf(item->child(i)));
        return n;
    }
    auto *fields = static_cast<QComboBox *>(m_tree->itemWidget(item, FieldColumn));
    auto *ops = static_cast<QComboBox *>(m_tree->itemWidget(item, OpColumn));
    auto *values = static_cast<ValueEditor *>(m_tree->itemWidget(item, ValueColumn));
    // Each condition is scrolled into view as it is read. When values() throws, the failing row is
    // left visible.
    m_tree->scrollToItem(item);
    return FilterNode::when(fields->currentData().toString(), FilterOp(ops->currentData().toInt()), values->values());
}

FilterNode FilterEditor::filter() const
{
    // m_root is null only until the constructor's clearAll has run.
    return m_root ? nodeOf(m_root) : FilterNode::group(FilterGroupOp::And);
}

QTreeWidgetItem *FilterEditor::currentGroup() const
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return m_root;
    // A condition row resolves to its parent group, so new rows are added beside it.
    return item->data(FieldColumn, IsGroupRole).toBool() ? item : item->parent();
}

void FilterEditor::addCondition()
{
    const QList<const QueryField *> offered = m_kind.offeredFields();
    // Nothing is added when the kind offers no fields.
    if (offered.isEmpty())
        return;
    QTreeWidgetItem *group = currentGroup();
    // A new condition starts on the first offered field, with Equal and no values.
    QTreeWidgetItem *item = newConditionItem(group, {offered.front()->name, FilterOp::Equal, {}});
    group->setExpanded(true);
    m_tree->setCurrentItem(item);
    m_tree->itemWidget(item, FieldColumn)->setFocus();
}

void FilterEditor::addGroup()
{
    QTreeWidgetItem *group = newGroupItem(currentGroup(), FilterGroupOp::And);
    m_tree->setCurrentItem(group);
    // The new group becomes current before addCondition runs, so it never starts empty.
    addCondition();
}

void FilterEditor::removeRow()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    // The root cannot be removed. Deleting a group item also deletes its children.
    if (!item || item == m_root)
        return;
    QTreeWidgetItem *parent = item->parent();
    delete item;
    // The current row moves to the parent, so the next Insert adds into the same group.
    m_tree->setCurrentItem(parent);
}

void FilterEditor::clearAll()
{
    setFilter(FilterNode::group(FilterGroupOp::And));
}
