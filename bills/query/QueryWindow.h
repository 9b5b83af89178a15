// The query window that every bill kind shares: the stored bills of one kind for the logged-in
// company and the window's template, narrowed by the filter dialog, in a read-only grid with row
// numbers, the amount's sum (or another summary from the footer's menu), header menus for sort,
// alignment and columns, and a navigator with a bookmark; 删除 (one transaction), 打印 (one row
// through the print set-up, several straight to the stored printer and offsets) and 导出 (.xlsx).
// A kind brings only its description and the function that sets its report variables from a
// stored row.
#pragma once

#include "bills/query/FilterTree.h"
#include "libs/dataset/Money.h"
#include "ui/CellTexts.h"

#include <QStyledItemDelegate>
#include <QTableView>
#include <QHash>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class DbConnection;
class QAction;
class QLabel;
class QToolBar;
class QToolButton;
class QueryModel;
class ReportEngine;
class RowNumberHeader;
class QueryFooter;
class QueryWindow;
class ColumnFilterHeader;

// Sets the report variables and view rules of one stored row (every field by name, hidden ones
// too, as program values) on the engine that holds the freshly loaded template. A failing view
// rule shows its message and ends the action.
using ReprintFunction = std::function<void(ReportEngine &engine, bool isGrid, const QVariantMap &row,
                                           const QueryWindow &window)>;

struct QueryWindowSpec
{
    const QueryKind *kind = nullptr; // table, fields, labels, footer sum
    QString caption;                 // the window's own caption ("支票查询")
    QString windowName;              // object name; also names the stored grid layout
    QString viewName;                // the grid's object name ("TVCheck")
    ReprintFunction reprint;
};

// A stored amount as a reprint sets it as text: the general number format, without thousands
// separators or trailing zeros after the point (1234.50 gives "1234.5", 100.00 gives "100").
QString generalNumberText(const Money &amount);

// The grid's cells, drawn lean: a query grid repaints a screenful of cells after every query,
// sort and scroll.
class QueryCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit QueryCellDelegate(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    static int textMargin(const QStyle *style, const QWidget *view);
    static QColor groundOf(const QStyleOptionViewItem &option, const QBrush *filled);
    mutable CellTexts m_texts;
};

// The grid: read-only, several rows selectable, "<没有任何记录>" when it holds nothing. Its keys
// are a list's: Home and End go to the first and the last row, and Shift with the movement keys
// (with or without Ctrl) extends the selection from the row it started at.
class QueryGrid : public QTableView
{
    Q_OBJECT
public:
    explicit QueryGrid(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void drawGridLines(QPainter *painter, const QRegion &region) const;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index, const QEvent *event = nullptr) const override;
};

class QueryWindow : public QWidget
{
    Q_OBJECT
public:
    // Keeps SelectedTemplateCode and, for a kind that keeps it, SelectedMulCurrency (set by the
    // opener before; a kind that does not keep it is never multi-currency). Works on
    // db, or on the data module's connection when it is null.
    QueryWindow(const QueryWindowSpec &spec, QWidget *parent = nullptr, DbConnection *db = nullptr);
    ~QueryWindow() override;

    QString templateCode() const { return m_templateCode; }
    bool isMultiCurrency() const { return m_mulCurrency; }
    QueryModel *model() const { return m_model; }
    const QueryWindowSpec &spec() const { return m_spec; }

    QToolBar *toolBar;
    QAction *TBClose;
    QAction *TBQuery;
    QAction *TBDelete;
    QAction *TBPrint;
    QAction *TBExport;
    QueryGrid *Grid;
    ColumnFilterHeader *Header;    // the grid's header, with the column filter drop-downs
    RowNumberHeader *Indicator;
    QueryFooter *Footer;           // null when the kind sums nothing
    // first, prior page, prior, next, next page, last, refresh, save bookmark, go to bookmark
    QList<QToolButton *> Navigator;

    // The handlers; each may end the current user action (Abort). The toolbar runs them as
    // user actions, tests through the actions or runUserAction.
    void TBCloseClick();
    void TBQueryClick();
    void TBDeleteClick();
    void TBPrintClick();
    void TBExportClick();
    // A double-click on a row of the grid: prints only as 打印 would, and only while 打印 is enabled.
    void GridDblClick(const QModelIndex &index);

    // The query with a filter as the dialog gives it (what 查询 runs after 确定). Dates relative to
    // today use `today` (invalid: the day of the query). An unusable filter is shown and ends it.
    void runQuery(const FilterNode &filter, const QDate &today = QDate());
    // The column filter drop-down of a model column (its header button): the value list, the
    // blanks, or the custom filter dialog; the query runs again with the choice.
    void columnFilterDropDown(int column);
    // Sets or clears (empty node) a column's filter and runs the query again with it. An
    // unusable filter is shown and ends the action, the column's filter as it was.
    void setColumnFilter(int column, const FilterNode &filter);
    // Writes the grid (visible columns in their shown order, every row) to an .xlsx file.
    void exportTo(const QString &fileName);

    // The model rows the user has selected, top-most first; the current row when none is.
    QList<int> selectedRows() const;
    // Whether a row is on screen now (at least half of it).
    bool isRowShown(int row) const;
    // The selected rows in the order 打印 prints them: top-most first, or for a kind in grid
    // mode in the table's record order (by key), as that grid keeps its selection.
    QList<int> printOrder() const;
    // The grid's visible columns (model columns) in their shown order.
    QList<int> visibleColumns() const;
    // Keys for the stored layout: the field name of each model column.
    QStringList columnKeys() const;

    // The save dialog of 导出 (tests put their own in its place); empty: cancelled.
    using FileChooser = std::function<QString(QWidget *parent, const QString &filter)>;
    static void setFileChooser(FileChooser chooser);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormClose();
    void fitColumns();
    void fitSumColumn();
    void buildNavigator(QWidget *bar);
    void moveTo(int row);
    void setToolStates();
    void headerMenu(const QPoint &pos);
    void footerMenu(const QPoint &pos);
    bool mayDelete() const;
    // Prints one row without a dialog on the stored printer; false when the user gave up
    // (the printer no longer exists and the print set-up was declined).
    bool printDirect(bool isGrid, int *printed);

    QueryWindowSpec m_spec;
    DbConnection *m_db;
    QueryModel *m_model;
    QString m_templateCode;
    bool m_mulCurrency = false;
    bool m_layoutApplied = false;
    bool m_columnsFitted = false; // a stored layout, or fitted to the first rows
    QString m_checkedPrinter; // the stored printer found installed during this print
    qint64 m_bookmark = -1;   // the row key the navigator's bookmark holds
    QHash<int, QString> m_columnFilterTexts; // the value chosen in a column's drop-down, as listed
};

// The footer row under the grid: "合计" in the indicator's cell and, under the amount's column,
// the summary the footer's menu chose (the sum unless the user picks another).
class QueryFooter : public QWidget
{
    Q_OBJECT
public:
    QueryFooter(QTableView *grid, QueryModel *model, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QString sumText() const; // the value as shown under the column
    // Where the sum is drawn, in the footer's coordinates (empty when its column is hidden).
    QRect sumRect() const;
    QRect indicatorRect() const;
    // The value drawn: the whole of sumText(), or, when the column is too narrow for it, its
    // leading part elided with "…" (the whole value is the footer's tooltip there).
    QString shownSumText() const;
    // The width the column needs to show the value whole.
    int sumWidthNeeded() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QTableView *m_grid;
    QueryModel *m_model;
};
