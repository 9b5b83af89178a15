#include "ui/RowNumberHeader.h"
#include "data/MessageTable.h"

#include <QAbstractButton>
#include <QEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QTableView>
#include <qdrawutil.h>

namespace {
const QColor HeaderColour(49, 106, 197);
}

RowNumberHeader::RowNumberHeader(QTableView *view) : QHeaderView(Qt::Vertical, view), m_view(view)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    view->setVerticalHeader(this);
    // The corner cell heads the indicator column; clicking it selects nothing.
    view->setCornerButtonEnabled(false);
    for (QAbstractButton *button : view->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (qstrcmp(button->metaObject()->className(), "QTableCornerButton") == 0) {
            m_corner = button;
            button->installEventFilter(this);
            break;
        }
    }
}

QSize RowNumberHeader::sizeHint() const
{
    // Wide enough for the largest number, never measured row by row (QHeaderView would measure
    // two hundred rows' numbers after every query). It does not narrow again: a query with fewer
    // rows leaves the grid where it was instead of shifting its columns and laying it out anew.
    const int digits = fontMetrics().horizontalAdvance(QString(QString::number(qMax(count(), 1)).size(), u'0'));
    m_width = qMax(m_width, qMax(IndicatorWidth, digits + 10));
    return {m_width, defaultSectionSize()};
}

void RowNumberHeader::setSelectionModel(QItemSelectionModel *selectionModel)
{
    QHeaderView::setSelectionModel(selectionModel);
    // The selected row's number changes colour: repaint when the selection moves.
    if (selectionModel)
        connect(selectionModel, &QItemSelectionModel::selectionChanged, viewport(), qOverload<>(&QWidget::update),
                Qt::UniqueConnection);
}

void RowNumberHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    // Drawn after every query: the frame as one-pixel fills, the number from the grids' laid-out
    // texts, where drawText(AlignRight | AlignTop) would put it.
    painter->save();
    painter->fillRect(rect, m_view->palette().color(QPalette::Base));
    const QColor frame = palette().color(QPalette::Mid);
    painter->fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), frame);
    painter->fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), frame);
    painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), frame);

    bool selected = false;
    if (QItemSelectionModel *selection = m_view->selectionModel())
        selected = selection->isRowSelected(logicalIndex, m_view->rootIndex());
    painter->setPen(selected ? QColor(Qt::red) : QColor(Qt::black));
    painter->setBackgroundMode(Qt::TransparentMode);
    const QRect area = rect.adjusted(3, 2, -3, -2);
    const QString number = QString::number(rowNumber(logicalIndex));
    const CellTexts::Text text = m_numbers.text(number, painter->font());
    if (text.size.width() <= area.width() && text.size.height() <= area.height())
        CellTexts::draw(painter, QPointF(area.left() + area.width() - text.size.width(), area.top()), text);
    else
        painter->drawText(area, Qt::AlignRight | Qt::AlignTop, number);
    painter->restore();
}

void RowNumberHeader::paintCorner(QPainter *painter, const QRect &rect) const
{
    painter->fillRect(rect, HeaderColour);
    qDrawShadePanel(painter, rect, palette(), false, 1);
    QFont bold = font();
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(Qt::white);
    painter->setBackgroundMode(Qt::TransparentMode);
    painter->drawText(rect.adjusted(3, 0, -3, 0), Qt::AlignCenter, SCnRowNum);
}

bool RowNumberHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_corner && event->type() == QEvent::Paint) {
        QPainter painter(m_corner);
        paintCorner(&painter, m_corner->rect());
        return true;
    }
    return QHeaderView::eventFilter(watched, event);
}
