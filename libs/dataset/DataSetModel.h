// An item model over a data set, for grids: one column per field (or the chosen fields),
// headed by the field captions, and the view's current row kept in step with the data set's.
// A row being added shows as one more row after the stored ones; a row being changed shows
// what is typed into it.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>

class DataSet;
class QAbstractItemView;

class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DataSetModel(DataSet *dataSet, QObject *parent = nullptr);

    // Only these fields, in this order; empty shows every field.
    void setColumns(const QStringList &fields);
    QString fieldAt(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Selecting a row in the view makes it the data set's current row, and the other way round.
    void bindView(QAbstractItemView *view);

    // Between the announcement of a change and the return of its end: the rows and the data
    // set may not agree yet, so nothing should be asked of them but what the change tells.
    bool isChanging() const { return m_changing > 0; }

private:
    void rebuildColumns();
    QPointer<DataSet> m_dataSet;
    QStringList m_wanted;
    QList<int> m_columns; // field index per model column
    int m_changing = 0;
};
