// The tree editor of the filter dialog: groups (并且, 或者, 非并且, 非或者) and conditions over
// the fields a query kind offers, each condition a field, an operator and its values.
#pragma once

#include "bills/query/FilterTree.h"

#include <QWidget>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;
class ValueEditor;

class FilterEditor : public QWidget
{
    Q_OBJECT
public:
    explicit FilterEditor(QWidget *parent = nullptr);

    void setQueryKind(const QueryKind &kind);
    const QueryKind &queryKind() const { return m_kind; }

    // Shows the tree (a condition on a field the kind does not offer is dropped).
    void setFilter(const FilterNode &root);
    // The tree as edited. A value that does not fit its field throws FilterError after moving
    // the focus to its editor.
    FilterNode filter() const;

    // The commands of the tree, on the current row.
    void addCondition();
    void addGroup();
    void removeRow();
    void clearAll();

    QTreeWidget *tree() const { return m_tree; }

private:
    QTreeWidgetItem *currentGroup() const;
    QTreeWidgetItem *newGroupItem(QTreeWidgetItem *parent, FilterGroupOp op);
    QTreeWidgetItem *newConditionItem(QTreeWidgetItem *parent, const FilterCondition &c);
    void fillOperators(QTreeWidgetItem *item, FilterOp wanted);
    void rebuildValueEditor(QTreeWidgetItem *item, const QVariantList &values);
    void addNode(QTreeWidgetItem *parent, const FilterNode &n);
    FilterNode nodeOf(QTreeWidgetItem *item) const;

    QueryKind m_kind;
    QTreeWidget *m_tree;
    QTreeWidgetItem *m_root = nullptr;
};
