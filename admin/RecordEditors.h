// What the record windows of this folder share: editors tied to the fields of a data set's
// current row, a read-only list kept on that same row, and the record toolbar.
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
    // window: the record window, named in the messages about its pending edit.
    RecordEditors(DataSet *dataSet, QWidget *window);

    // A text editor, limited to the width of its field. caption: its label, as the clerk reads
    // it beside the editor (messages name the field by it).
    void addLine(QLineEdit *edit, const QString &field, const QString &caption);
    // A drop-down list: with byData the item's data is stored and its text shown; otherwise
    // (an editable list) the text itself is the value.
    void addCombo(QComboBox *combo, const QString &field, bool byData, const QString &caption);
    // A multi-line text whose lines are stored joined with LF.
    void addMemo(QPlainTextEdit *memo, const QString &field, const QString &caption);

    void setEnabled(bool enabled);
    QList<QWidget *> widgets() const;
    // Shows the data set's values again (after the items of a drop-down list were rebuilt).
    void reload();
    // Empties every editor and the fields of a pending edit.
    void clear();
    // Shows nothing while the list shows no current row (every row filtered out).
    void setBlank(bool blank);
    // Refuses, naming the field, a typed text that holds a control character (one that no key
    // types and no page prints); the editor gets the focus and the action ends.
    void checkTexts() const;

    // Runs when the pending add or change ends, whoever ended it (a save, a cancel, a record
    // rule, a change refused because another program changed the row, a restore): the window
    // goes back to browsing.
    std::function<void()> editEnded;

private:
    struct Binding
    {
        QPointer<QWidget> widget;
        QString field;
        int kind; // 0 line, 1 combo by data, 2 combo by text, 3 memo
        QString caption;
    };
    void add(QWidget *widget, const QString &field, int kind, const QString &caption);
    void load(const Binding &b);
    void store(const Binding &b, const QVariant &value);
    bool editing() const;

    DataSet *m_dataSet;
    QPointer<QWidget> m_window;
    QList<Binding> m_bindings;
    bool m_loading = false;
    bool m_storing = false;
    bool m_blank = false;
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

// Keeps one row for the clerk: the row highlighted in the list, the row in the editors (the data
// set's current row) and the row a window acts on are the same, after a click or a key, an add
// that is dropped, a delete, a reading again, a sort or a filter of the list (through the proxy
// when the view sorts or filters). beforeMove runs before the data set leaves its row for
// another the user chose, so that the window can discard a pending edit instead of having it
// stored; a click while a row is added or changed lands on the row under the pointer as the
// clerk saw it, even when dropping the added row moves the list.
class RecordList : public QObject
{
    Q_OBJECT
public:
    RecordList(QTableView *view, DataSet *dataSet, QAbstractProxyModel *proxy, RecordEditors *editors,
               std::function<void()> beforeMove);

    // A row is current and shown (false over an empty list, or when every row is filtered out).
    bool hasCurrentRow() const;
    // The data set's stored rows highlighted in the list, in ascending order.
    QList<int> selectedRows() const;

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void viewMoved(const QModelIndex &current, const QModelIndex &previous);
    void follow();
    // The data set's row becomes the row shown at target, the window's beforeMove first.
    void leaveFor(const QPersistentModelIndex &target, bool beforeMove);
    void moveTo(int row);
    QModelIndex shownIndex(int row) const;
    int dataSetRow(const QModelIndex &shown) const;
    bool sourceChanging() const;

    QTableView *m_view;
    // Compared by address only: events reach the filter while the view is being torn down.
    const QObject *m_viewport;
    DataSet *m_dataSet;
    QAbstractProxyModel *m_proxy;
    QPointer<RecordEditors> m_editors;
    std::function<void()> m_beforeMove;
    int m_changing = 0; // the list's model is between an announced change and its end
    bool m_following = false;
    bool m_eatMouse = false;
};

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
