// The row indicator of the list grids: a vertical header that numbers the rows 1..n in the
// order they are shown (also after sorting), marks the selected row's number in red, and
// heads the column with "行号" in the view's corner. It is as wide as its largest number has
// needed, and not narrower than 35 pixels.
#pragma once

#include "ui/CellTexts.h"

#include <QHeaderView>

class QAbstractButton;
class QTableView;

class RowNumberHeader : public QHeaderView
{
    Q_OBJECT
public:
    // Becomes the view's vertical header and draws the view's corner cell.
    explicit RowNumberHeader(QTableView *view);

    static constexpr int IndicatorWidth = 35;
    // The number shown beside a row of the model: its place in the view, counting from 1.
    int rowNumber(int logicalIndex) const { return visualIndex(logicalIndex) + 1; }

    QSize sizeHint() const override;
    void setSelectionModel(QItemSelectionModel *selectionModel) override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintCorner(QPainter *painter, const QRect &rect) const;
    QTableView *m_view;
    QAbstractButton *m_corner = nullptr;
    mutable int m_width = 0; // the widest the numbers have needed
    mutable CellTexts m_numbers;
};
