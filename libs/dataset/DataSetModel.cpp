/*
 * Adapts a data set to Qt's item model for grids: each data set signal that announces a change
 * opens the matching begin call, and its partner signal closes it, with m_changing counting the
 * ones still open. Model columns map to field indexes through m_columns, which is rebuilt on every
 * reset because opening or reading again may change the fields. The row count is the stored rows
 * plus one while a row is being added, and cells come from shownValueAt, so typed values show.
 * bindView keeps a view's current row and the data set's current row in step both ways.
 */
#include "libs/dataset/DataSetModel.h"
#include "libs/dataset/DataSet.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

DataSetModel::DataSetModel(DataSet *dataSet, QObject *parent) : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    // The data set announces each change before it makes it: the views hear of it in time.
    connect(dataSet, &DataSet::rowsAboutToBeReset, this, [this] {
        ++m_changing;
        beginResetModel();
    });
    connect(dataSet, &DataSet::rowsReset, this, [this] {
        // Rebuilt before endResetModel, so the view asks for the columns of the new field list,
        // not the old one.
        rebuildColumns();
        endResetModel();
        --m_changing;
    });
    connect(dataSet, &DataSet::rowChanged, this, [this](int row) {
        // A row outside the model's rows is ignored, and with no columns there is no range to
        // name.
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(dataSet, &DataSet::pendingRowAboutToBeAdded, this, [this](int row) {
        ++m_changing;
        beginInsertRows({}, row, row);
    });
    connect(dataSet, &DataSet::pendingRowAdded, this, [this] {
        endInsertRows();
        --m_changing;
    });
    connect(dataSet, &DataSet::pendingRowAboutToBeRemoved, this, [this](int row) {
        ++m_changing;
        beginRemoveRows({}, row, row);
    });
    connect(dataSet, &DataSet::pendingRowRemoved, this, [this] {
        endRemoveRows();
        --m_changing;
    });
    connect(dataSet, &DataSet::pendingRowStored, this, [this](int row) {
        // The pending row becomes the stored row at the same index. For example, with 5 stored
        // rows it was row 5 and stays row 5, so the row count is unchanged and only its cells are
        // refreshed.
        if (columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(dataSet, &DataSet::rowAboutToBeRemoved, this, [this](int row) {
        ++m_changing;
        beginRemoveRows({}, row, row);
    });
    connect(dataSet, &DataSet::rowRemoved, this, [this] {
        endRemoveRows();
        --m_changing;
    });
    rebuildColumns();
}

void DataSetModel::setColumns(const QStringList &fields)
{
    beginResetModel();
    m_wanted = fields;
    rebuildColumns();
    endResetModel();
}

void DataSetModel::rebuildColumns()
{
    m_columns.clear();
    if (!m_dataSet)
        return;
    if (m_wanted.isEmpty()) {
        for (int i = 0; i < m_dataSet->fields().size(); ++i)
            m_columns << i;
    } else {
        // Names the data set does not have are skipped; the next rebuild on a reset tries them
        // again.
        for (const QString &f : m_wanted) {
            const int i = m_dataSet->fieldIndex(f);
            if (i >= 0)
                m_columns << i;
        }
    }
}

QString DataSetModel::fieldAt(int column) const
{
    if (!m_dataSet || column < 0 || column >= m_columns.size())
        return {};
    return m_dataSet->fields().at(m_columns[column]).name;
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    // Example: 5 stored rows while one is being added give 6 rows, the last one being pendingRow()
    // 5.
    return parent.isValid() || !m_dataSet ? 0 : m_dataSet->recordCount() + (m_dataSet->pendingRow() >= 0 ? 1 : 0);
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!m_dataSet || !index.isValid() || index.column() >= m_columns.size())
        return {};
    const int field = m_columns[index.column()];
    const QVariant v = m_dataSet->shownValueAt(index.row(), field);
    switch (role) {
    case Qt::DisplayRole:
        return DataSet::displayText(m_dataSet->fields().at(field), v);
    case Qt::EditRole:
        return v;
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_dataSet)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= m_columns.size())
        return {};
    return m_dataSet->fields().at(m_columns[section]).displayLabel();
}

void DataSetModel::bindView(QAbstractItemView *view)
{
    view->setModel(this);
    QItemSelectionModel *sel = view->selectionModel();
    connect(sel, &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        // Skipping the data set's own current row stops the echo when follow moved the view.
        // moveTo refuses with DbError while a row is being added or changed.
        if (m_dataSet && current.isValid() && current.row() != m_dataSet->recNo())
            m_dataSet->moveTo(current.row());
    });
    auto follow = [this, view](int row) {
        if (row >= 0 && view->currentIndex().row() != row)
            view->setCurrentIndex(index(row, qMax(0, view->currentIndex().column())));
    };
    connect(m_dataSet, &DataSet::currentChanged, view, follow);
    // A reset clears the view's current index, so it is set again from recNo.
    connect(this, &QAbstractItemModel::modelReset, view, [this, follow] {
        if (m_dataSet)
            follow(m_dataSet->recNo());
    });
    if (m_dataSet)
        follow(m_dataSet->recNo());
}
