// The custom filter of one grid column ("定制过滤", from the column's drop-down): one or two
// conditions on the column joined by 并且 or 或者, each an operator of the grid texts and a value.
#pragma once

#include "bills/query/FilterTree.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QRadioButton;
class ValueEditor;

class CustomFilterDialog : public QDialog
{
    Q_OBJECT
public:
    CustomFilterDialog(const QueryField &field, QWidget *parent = nullptr);

    // Shows a column filter that the dialog can hold (one condition, or two under 并且/或者);
    // anything else starts empty.
    void setFilter(const FilterNode &filter);
    // The conditions as edited; a second row without an operator adds nothing. A value that does
    // not fit the field throws FilterError after moving the focus to its editor.
    FilterNode filter() const;

    // The operators the dialog offers for a field of this type.
    static QList<FilterOp> operatorsFor(FieldType type);

    QComboBox *operatorBox(int row) const { return m_ops[row]; }
    ValueEditor *valueEditor(int row) const { return m_values[row]; }
    QRadioButton *andButton() const { return m_and; }
    QRadioButton *orButton() const { return m_or; }

    void accept() override;

private:
    void rebuildValue(int row, const QVariantList &values);
    std::optional<FilterCondition> conditionOf(int row) const;

    QueryField m_field;
    QComboBox *m_ops[2];
    ValueEditor *m_values[2] = {nullptr, nullptr};
    QWidget *m_valueSlots[2];
    QRadioButton *m_and;
    QRadioButton *m_or;
};
