// What the record windows of this folder share: editors tied to the fields of a data set's
// current row, a read-only list kept in step with that row, and the record toolbar.
#pragma once

#include "libs/dataset/DataSetModel.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class DataSet;
class QAbstractProxyModel;
class QAction;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QToolBar;
class QWidget;

// Editors showing the current row (or the pending edit) of a data set. What the user types
// goes into the pending edit at once, so that posting stores it and the record rules see it.
class RecordEditors : public QObject
{
    Q_OBJECT
public:
    explicit RecordEditors(DataSet *dataSet, QObject *parent = nullptr);

    // A text editor, limited to the width of its field.
    void addLine(QLineEdit *edit, const QString &field);
    // A drop-down list: with byData the item's data is stored and its text shown; otherwise
    // (an editable list) the text itself is the value.
    void addCombo(QComboBox *combo, const QString &field, bool byData);
    // A multi-line text whose lines are stored joined with LF.
    void addMemo(QPlainTextEdit *memo, const QString &field);

    void setEnabled(bool enabled);
    QList<QWidget *> widgets() const;
    // Shows the data set's values again (after the items of a drop-down list were rebuilt).
    void reload();
    // Empties every editor and the fields of a pending edit.
    void clear();

private:
    struct Binding
    {
        QPointer<QWidget> widget;
        QString field;
        int kind; // 0 line, 1 combo by data, 2 combo by text, 3 memo
    };
    void load(const Binding &b);
    void store(const Binding &b, const QVariant &value);
    bool editing() const;

    DataSet *m_dataSet;
    QList<Binding> m_bindings;
    bool m_loading = false;
    bool m_storing = false;
};

// The list of a record window: a data-set model whose column titles or shown texts can be
// replaced per field.
class RecordListModel : public DataSetModel
{
    Q_OBJECT
public:
    using DataSetModel::DataSetModel;
    void setTitle(const QString &field, const QString &title) { m_titles.insert(field, title); }
    void setDisplay(const QString &field, std::function<QString(const QVariant &)> display)
    {
        m_display.insert(field, std::move(display));
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QHash<QString, QString> m_titles;
    QHash<QString, std::function<QString(const QVariant &)>> m_display;
};

// Keeps the view's current row and the data set's current row in step (through the proxy
// when the view sorts). beforeMove runs before the data set leaves its row for another the
// user chose, so that a window can discard a pending edit instead of having it stored.
void bindRecordList(QTableView *view, DataSet *dataSet, QAbstractProxyModel *proxy, std::function<void()> beforeMove);

// The record toolbar: 退出 | 新增 修改 删除 保存.
struct RecordToolbar
{
    explicit RecordToolbar(QWidget *owner);
    void setBrowsing();
    void setEditing(bool keepAdd = false);
    QToolBar *bar;
    QAction *TBClose;
    QAction *TBAdd;
    QAction *TBEdit;
    QAction *TBDelete;
    QAction *TBSave;
};
