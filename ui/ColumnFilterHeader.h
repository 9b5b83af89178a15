// The column filter of the list grids: a header whose sections carry a drop-down button (drawn
// highlighted while the column's filter is on), and the drop-down list that the button opens:
// "(全部显示)", "(定制过滤...)", "(为空)", "(不为空)" and the column's values, read a page at a
// time from whoever owns the data, with a last entry "(更多...)" that reads the next page when
// chosen.
#pragma once

#include <QFrame>
#include <QHeaderView>
#include <QSet>
#include <QVariant>
#include <functional>

class QListWidget;
class QListWidgetItem;
class QTableView;

class ColumnFilterHeader : public QHeaderView
{
    Q_OBJECT
public:
    // Becomes the view's horizontal header.
    explicit ColumnFilterHeader(QTableView *view);

    void setFilterActive(int logicalIndex, bool active);
    bool isFilterActive(int logicalIndex) const { return m_active.contains(logicalIndex); }
    void clearFilterMarks();
    // The drop-down button of a section, in the header's coordinates (empty when not shown).
    QRect buttonRect(int logicalIndex) const;

signals:
    void filterButtonClicked(int logicalIndex);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    int buttonAt(const QPoint &pos) const;
    QSet<int> m_active;
    int m_pressed = -1;
    int m_hovered = -1;
};

// One value of a column as the drop-down lists it: the text as the grid shows it and the value
// a filter compares with.
struct ColumnFilterValue
{
    QString text;
    QVariant value;
};

class ColumnFilterPopup : public QFrame
{
    Q_OBJECT
public:
    enum class Choice { None, All, Custom, Blanks, NonBlanks, Value };

    // Reads up to `limit` values after the value `after` (invalid: from the first), in order.
    using Fetch = std::function<QList<ColumnFilterValue>(const QVariant &after, int limit)>;

    ColumnFilterPopup(Fetch fetch, int pageSize, QWidget *parent = nullptr);

    // Shows the list under `anchor` (global coordinates) and waits until the user chooses or
    // leaves it. Reads the first page of values first.
    Choice exec(const QRect &anchor);
    // The value chosen with Choice::Value.
    const ColumnFilterValue &chosen() const { return m_chosen; }
    // Leaves out a fixed entry that the list's filter cannot hold.
    void removeEntry(Choice choice);
    // Marks the entry of the current filter: a value's text, or one of the fixed entries.
    void setCurrent(Choice choice, const QString &valueText = QString());

    QListWidget *list() const { return m_list; }
    int valueCount() const;
    static ColumnFilterPopup *active(); // the list being shown (tests)

protected:
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readPage();
    void activate(QListWidgetItem *item);

    Fetch m_fetch;
    int m_pageSize;
    QListWidget *m_list;
    QListWidgetItem *m_more = nullptr;
    QVariant m_last;
    bool m_end = false;
    Choice m_choice = Choice::None;
    Choice m_currentChoice = Choice::All;
    QString m_currentText;
    ColumnFilterValue m_chosen;
    std::function<void()> m_quit;
};
