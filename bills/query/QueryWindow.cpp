#include "bills/query/QueryWindow.h"

#include "bills/print/PrintUnit.h"
#include "bills/query/AdvanceFilterDialogUnit.h"
#include "bills/query/CustomFilterDialog.h"
#include "bills/query/GridExport.h"
#include "bills/query/QueryModel.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/ErrorTexts.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/Settings.h"
#include "data/UserAction.h"
#include "libs/dataset/DbConnection.h"
#include "libs/dataset/DbError.h"
#include "libs/platform/IniFile.h"
#include "libs/report/ReportPrinting.h"
#include "ui/ColumnFilterHeader.h"
#include "ui/GridLayoutStore.h"
#include "ui/GridTexts.h"
#include "ui/Icons.h"
#include "ui/RowNumberHeader.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolBar>
#include <QToolButton>
#include <QHelpEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Where the window keeps its footer's summary kind with the grid's layout.
const QString FooterSummaryKey = QStringLiteral("FooterSummary");

const QColor IndicatorColour(49, 106, 197);
constexpr int RowHeight = 22;
// The footer value's margins inside its cell.
constexpr int SumMarginLeft = 3;
constexpr int SumMarginRight = 4;
// The values the column filter's drop-down reads at a time.
constexpr int FilterValuePage = 1000;

QueryWindow::FileChooser &fileChooser()
{
    static QueryWindow::FileChooser chooser;
    return chooser;
}

// Gives the keyboard back to the grid when a handler's dialogs and messages have closed,
// whatever the desktop activates after them, so that keys and the menu keys reach the window.
class KeyboardBack
{
public:
    explicit KeyboardBack(QueryWindow *window) : m_window(window) {}
    ~KeyboardBack()
    {
        if (!m_window || !m_window->isVisible())
            return;
        m_window->activateWindow();
        m_window->Grid->setFocus(Qt::OtherFocusReason);
    }
    KeyboardBack(const KeyboardBack &) = delete;
    KeyboardBack &operator=(const KeyboardBack &) = delete;

private:
    QPointer<QueryWindow> m_window;
};

// The grid's vertical scroll bar, repainted only when what it draws changes. A query or a sort
// sets its range anew, but for a result of thousands of rows the slider keeps its least length
// at the top before and after, and the style's scroll bar costs about a millisecond to paint.
class GridScrollBar : public QScrollBar
{
public:
    explicit GridScrollBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent) {}

protected:
    void sliderChange(SliderChange change) override
    {
        if (change == SliderOrientationChange || !m_drawn || look() != *m_drawn)
            QScrollBar::sliderChange(change);
    }
    void paintEvent(QPaintEvent *event) override
    {
        QScrollBar::paintEvent(event);
        m_drawn = look();
    }

private:
    // Everything of the slider's values that the style draws.
    struct Look
    {
        QRect rect, slider;
        QStyle::State state;
        QStyle::SubControls active;
        bool empty, atStart, atEnd;
        bool operator==(const Look &) const = default;
    };
    Look look() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {option.rect, style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                option.state, option.activeSubControls, option.minimum == option.maximum,
                option.sliderPosition == option.minimum, option.sliderPosition == option.maximum};
    }
    std::optional<Look> m_drawn;
};

} // namespace

QString generalNumberText(const Money &amount)
{
    QString text = amount.toString(4);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// The grid and its footer

QueryGrid::QueryGrid(QWidget *parent) : QTableView(parent)
{
    // The cells keep the room of a shown grid; its lines are filled here (see drawGridLines).
    setGridStyle(Qt::NoPen);
}

void QueryGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (showGrid()) {
        QPainter p(viewport());
        drawGridLines(&p, event->region());
    }
    if (model() && model()->rowCount() == 0) {
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                   gridText(GridText::NoDataToDisplay));
    }
}

void QueryGrid::drawGridLines(QPainter *painter, const QRegion &region) const
{
    // The lines the table view draws below and right of each cell, as one-pixel rectangles: its
    // pen steps along every pixel of some forty lines, a tenth of a repaint after each query.
    // Same places: below each row and right of each column, up to the last row and column.
    const QHeaderView *rows = verticalHeader();
    const QHeaderView *columns = horizontalHeader();
    if (rows->count() == 0 || columns->count() == 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor colour = QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const int lastX = columns->length() - columns->offset() - 1;
    const int lastY = rows->length() - rows->offset() - 1;
    for (QRect area : region) {
        area.setBottom(qMin(area.bottom(), lastY));
        area.setRight(qMin(area.right(), lastX));
        if (!area.isValid())
            continue;
        const int top = rows->visualIndexAt(area.top());
        int bottom = rows->visualIndexAt(area.bottom());
        if (bottom < 0)
            bottom = rows->count() - 1;
        int left = columns->visualIndexAt(area.left());
        int right = columns->visualIndexAt(area.right());
        if (left < 0)
            left = 0;
        if (right < 0)
            right = columns->count() - 1;
        if (top < 0)
            continue;
        for (int visual = top; visual <= bottom; ++visual) {
            const int row = rows->logicalIndex(visual);
            if (rows->isSectionHidden(row))
                continue;
            const int y = rowViewportPosition(row) + rowHeight(row) - 1;
            painter->fillRect(QRect(area.left(), y, area.width(), 1), colour);
        }
        for (int visual = left; visual <= right; ++visual) {
            const int column = columns->logicalIndex(visual);
            if (columns->isSectionHidden(column))
                continue;
            const int x = columnViewportPosition(column) + columnWidth(column) - 1;
            painter->fillRect(QRect(x, area.top(), 1, area.height()), colour);
        }
    }
}

QueryCellDelegate::QueryCellDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void QueryCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The cells the grid shows many of at a time, drawn directly: the selection, the text (shaped
    // once while the cache holds it) or the check mark, and the focus frame; the style's
    // general item drawing lays each cell out again on every paint.
    const QWidget *view = option.widget;
    QStyle *style = view ? view->style() : QApplication::style();
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                     : (option.state & QStyle::State_Active)  ? QPalette::Active
                                                                               : QPalette::Inactive;
    const QBrush highlight = option.palette.brush(group, QPalette::Highlight);
    if (selected)
        painter->fillRect(option.rect, highlight);
    const Qt::Alignment alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    const QVariant check = index.data(Qt::CheckStateRole);
    if (check.isValid()) {
        QStyleOptionViewItem box(option);
        const int size = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, view);
        box.rect = QStyle::alignedRect(option.direction, (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                                       QSize(size, size), option.rect.adjusted(textMargin(style, view), 0, -textMargin(style, view), 0));
        box.state = (option.state & ~(QStyle::State_On | QStyle::State_Off | QStyle::State_HasFocus))
                  | (check.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, view);
    } else {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            const int margin = textMargin(style, view);
            const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
            painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
            const CellTexts::Text whole = m_texts.text(text, option.font);
            const QSizeF size = whole.size;
            if (size.width() > area.width()) {
                // Never a figure cut at the edge: what does not fit ends in "…".
                const QString elided = option.fontMetrics.elidedText(text, Qt::ElideRight, area.width());
                painter->drawText(area, int(alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine, elided);
            } else {
                qreal x = area.left();
                if (alignment & Qt::AlignRight)
                    x = area.right() + 1 - size.width();
                else if (alignment & Qt::AlignHCenter)
                    x = area.left() + (area.width() - size.width()) / 2;
                m_texts.drawOnGround(painter, QPointF(x, area.top() + (area.height() - size.height()) / 2), whole,
                                     groundOf(option, selected ? &highlight : nullptr), option.rect);
            }
        }
    }
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = option.rect;
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, view);
    }
}

QColor QueryCellDelegate::groundOf(const QStyleOptionViewItem &option, const QBrush *filled)
{
    // What lies under a cell's text: the selection the cell was filled with, or else the view's
    // own background; a colour only where that is one solid colour the view's look lays there
    // (a skin's style sheet may lay pictures or gradients).
    QBrush brush;
    if (filled) {
        brush = *filled;
    } else {
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        if (!view || (option.features & QStyleOptionViewItem::Alternate) || option.backgroundBrush.style() != Qt::NoBrush
            || !view->viewport()->autoFillBackground())
            return {};
        brush = view->viewport()->palette().brush(view->viewport()->backgroundRole());
    }
    if (!option.widget || option.widget->style()->inherits("QStyleSheetStyle") || brush.style() != Qt::SolidPattern || !brush.isOpaque())
        return {};
    return brush.color();
}

QSize QueryCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *view = option.widget;
    QStyle *style = view ? view->style() : QApplication::style();
    int width = 0;
    if (index.data(Qt::CheckStateRole).isValid())
        width = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, view);
    else if (const QString text = index.data(Qt::DisplayRole).toString(); !text.isEmpty())
        width = int(std::ceil(m_texts.text(text, option.font).size.width()));
    return {width + 2 * textMargin(style, view) + 1, option.fontMetrics.height() + 4};
}

int QueryCellDelegate::textMargin(const QStyle *style, const QWidget *view)
{
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
}

QModelIndex QueryGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Rows are what the clerk works on: Home and End (with or without Ctrl) go to the first and
    // the last row, staying in the column.
    if ((cursorAction == MoveHome || cursorAction == MoveEnd) && model() && model()->rowCount() > 0) {
        const QModelIndex current = currentIndex();
        const int column = current.isValid() ? current.column() : qMax(0, horizontalHeader()->logicalIndex(0));
        return model()->index(cursorAction == MoveHome ? 0 : model()->rowCount() - 1, column);
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

QItemSelectionModel::SelectionFlags QueryGrid::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    // Qt moves the cursor without selecting when Ctrl is held; in a list Ctrl+Shift+End selects
    // to the end, as Shift+End does.
    if (event && event->type() == QEvent::KeyPress && selectionMode() == ExtendedSelection) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (key->modifiers() & Qt::ShiftModifier)
                return QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows;
            break;
        default:
            break;
        }
    }
    return QTableView::selectionCommand(index, event);
}

QueryFooter::QueryFooter(QTableView *grid, QueryModel *model, QWidget *parent)
    : QWidget(parent), m_grid(grid), m_model(model)
{
    setObjectName(QStringLiteral("Footer"));
    QHeaderView *header = grid->horizontalHeader();
    auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    connect(grid->verticalHeader(), &QHeaderView::geometriesChanged, this, repaint);
    connect(model, &QueryModel::queried, this, repaint);
    connect(model, &QueryModel::summaryChanged, this, repaint);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

QSize QueryFooter::sizeHint() const
{
    return {m_grid->sizeHint().width(), RowHeight + 2};
}

QString QueryFooter::sumText() const
{
    return m_model->summaryText();
}

QRect QueryFooter::indicatorRect() const
{
    const int left = m_grid->frameWidth();
    return QRect(left, 0, m_grid->verticalHeader()->width(), height());
}

QRect QueryFooter::sumRect() const
{
    const int column = m_model->sumColumn();
    QHeaderView *header = m_grid->horizontalHeader();
    if (column < 0 || header->isSectionHidden(column))
        return {};
    const int x = indicatorRect().right() + 1 + header->sectionViewportPosition(column);
    return QRect(x, 0, header->sectionSize(column), height());
}

void QueryFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    // The indicator's footer cell: as its header cell, the text "合计" in bold red.
    const QRect cell = indicatorRect();
    p.fillRect(cell, IndicatorColour);
    qDrawShadePanel(&p, cell, palette(), false, 1);
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(Qt::red);
    p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignCenter, SCnSum);

    // The summary under its column, clipped to the grid's visible width; "无" leaves the
    // column's footer cell empty.
    const QRect sum = sumRect();
    if (sum.isEmpty() || m_model->summary() == QueryModel::Summary::None)
        return;
    p.setClipRect(QRect(cell.right() + 1, 0, m_grid->viewport()->width(), height()));
    p.setFont(font());
    p.setPen(palette().color(QPalette::Text));
    qDrawShadePanel(&p, sum, palette(), true, 1);
    p.drawText(sum.adjusted(SumMarginLeft, 0, -SumMarginRight, 0), Qt::AlignRight | Qt::AlignVCenter, shownSumText());
}

QString QueryFooter::shownSumText() const
{
    const QRect sum = sumRect();
    const QString text = sumText();
    if (sum.isEmpty())
        return text;
    // Never a figure cut at the edge: a value wider than its cell keeps its leading digits and
    // ends in "…", so it cannot be read as a smaller amount.
    return fontMetrics().elidedText(text, Qt::ElideRight, sum.width() - SumMarginLeft - SumMarginRight);
}

int QueryFooter::sumWidthNeeded() const
{
    return fontMetrics().horizontalAdvance(sumText()) + SumMarginLeft + SumMarginRight + 2;
}

bool QueryFooter::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QRect sum = sumRect();
        if (sum.contains(help->pos()) && m_model->summary() != QueryModel::Summary::None && !sumText().isEmpty())
            QToolTip::showText(help->globalPos(), sumText(), this, sum);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// ---------------------------------------------------------------------------------------------
// The window

QueryWindow::QueryWindow(const QueryWindowSpec &spec, QWidget *parent, DbConnection *db)
    : QWidget(parent), m_spec(spec), m_db(db ? db : DataM->ConnData), m_templateCode(SelectedTemplateCode),
      m_mulCurrency(spec.kind->keepsMulCurrency && SelectedMulCurrency)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(spec.windowName);
    setWindowTitle(InterfaceText(spec.caption));
    // An MDI child shown maximised from its creation; the main window opens it so.
    setWindowState(Qt::WindowMaximized);

    toolBar = new QToolBar(QStringLiteral("系统设置工具栏"), this);
    toolBar->setObjectName(QStringLiteral("TBToolbar1"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->setMovable(false);
    auto addItem = [this](const QString &caption, int image) {
        QAction *a = toolBar->addAction(MenuImage(image), caption);
        a->setToolTip(caption);
        addAction(a);
        return a;
    };
    TBClose = addItem(QStringLiteral("退出"), 19);
    toolBar->addSeparator();
    TBQuery = addItem(QStringLiteral("查询"), 25);
    TBDelete = addItem(QStringLiteral("删除"), 22);
    TBPrint = addItem(QStringLiteral("打印"), 24);
    TBExport = addItem(QStringLiteral("导出"), 26);
    TBClose->setObjectName(QStringLiteral("TBClose"));
    TBQuery->setObjectName(QStringLiteral("TBQuery"));
    TBDelete->setObjectName(QStringLiteral("TBDelete"));
    TBPrint->setObjectName(QStringLiteral("TBPrint"));
    TBExport->setObjectName(QStringLiteral("TBExport"));
    TBQuery->setShortcut(QKeySequence::Find);
    TBPrint->setShortcut(QKeySequence::Print);
    for (QAction *a : {TBQuery, TBPrint})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    m_model = new QueryModel(m_db, *spec.kind, this);
    m_model->setScope(CurrentTaxNo, m_templateCode);

    Grid = new QueryGrid(this);
    Grid->setObjectName(spec.viewName);
    Grid->setItemDelegate(new QueryCellDelegate(Grid));
    Grid->setVerticalScrollBar(new GridScrollBar(Grid));
    Header = new ColumnFilterHeader(Grid);
    Indicator = new RowNumberHeader(Grid);
    Indicator->setSectionResizeMode(QHeaderView::Fixed);
    Indicator->setDefaultSectionSize(RowHeight);
    Grid->setModel(m_model);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Grid->setWordWrap(false);
    Grid->setAlternatingRowColors(false);
    QHeaderView *header = Grid->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setHighlightSections(false);
    header->setSectionsMovable(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    Grid->setSortingEnabled(true);
    Grid->installEventFilter(this);
    Grid->viewport()->installEventFilter(this);
    // The window's keyboard is the grid's: the frame and the keys find it when it opens.
    setFocusProxy(Grid);
    connect(header, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) { headerMenu(pos); });
    connect(Header, &ColumnFilterHeader::filterButtonClicked, this,
            [this](int column) { runUserAction([this, column] { columnFilterDropDown(column); }); });

    Footer = m_model->hasSum() ? new QueryFooter(Grid, m_model, this) : nullptr;
    if (Footer)
        connect(Footer, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) { footerMenu(pos); });

    auto *navigator = new QWidget(this);
    buildNavigator(navigator);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(Grid, 1);
    if (Footer)
        layout->addWidget(Footer);
    layout->addWidget(navigator);

    connectAction(TBClose, &QAction::triggered, this, [this] { TBCloseClick(); });
    connectAction(TBQuery, &QAction::triggered, this, [this] { TBQueryClick(); });
    connectAction(TBDelete, &QAction::triggered, this, [this] { TBDeleteClick(); });
    connectAction(TBPrint, &QAction::triggered, this, [this] { TBPrintClick(); });
    connectAction(TBExport, &QAction::triggered, this, [this] { TBExportClick(); });
    connectAction(Grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) { GridDblClick(i); });
    // After a query or a sort the first row is the current one, as the grid library shows it.
    connect(m_model, &QueryModel::queried, this, [this] {
        if (m_model->rowCount() > 0 && !Grid->currentIndex().isValid())
            Grid->setCurrentIndex(m_model->index(0, qMax(0, Grid->horizontalHeader()->logicalIndexAt(0))));
        Indicator->updateGeometry();
        fitColumns();
        fitSumColumn();
    });
}

QueryWindow::~QueryWindow() = default;

void QueryWindow::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

void QueryWindow::buildNavigator(QWidget *bar)
{
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(1);
    struct Button
    {
        const char *icon;
        GridText hint;
        std::function<void()> move;
    };
    const QList<Button> buttons = {
        {"go-first", GridText::FirstRecord, [this] { moveTo(0); }},
        {"go-up", GridText::PriorPage, [this] { moveTo(Grid->currentIndex().row() - qMax(1, Grid->viewport()->height() / RowHeight)); }},
        {"go-previous", GridText::PriorRecord, [this] { moveTo(Grid->currentIndex().row() - 1); }},
        {"go-next", GridText::NextRecord, [this] { moveTo(Grid->currentIndex().row() + 1); }},
        {"go-down", GridText::NextPage, [this] { moveTo(Grid->currentIndex().row() + qMax(1, Grid->viewport()->height() / RowHeight)); }},
        {"go-last", GridText::LastRecord, [this] { moveTo(m_model->rowCount() - 1); }},
        {"view-refresh", GridText::RefreshData, [this] {
             if (m_model->isActive())
                 m_model->refresh();
         }},
        // The bookmark holds the row itself (its key), so it finds the row again after a sort.
        {"bookmark-new", GridText::SaveBookmark, [this] {
             if (!Grid->currentIndex().isValid())
                 return;
             m_bookmark = m_model->rowId(Grid->currentIndex().row());
             Navigator.last()->setEnabled(m_bookmark >= 0);
         }},
        {"go-jump", GridText::GotoBookmark, [this] {
             const int row = m_model->rowOfId(m_bookmark);
             if (row < 0) {
                 QApplication::beep(); // the row is no longer among those listed
                 return;
             }
             moveTo(row);
         }},
    };
    for (const Button &b : buttons) {
        auto *button = new QToolButton(bar);
        button->setIcon(ThemeImage("actions", b.icon));
        setGridTextHint(button, b.hint);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
        Navigator << button;
        connectAction(button, &QToolButton::clicked, this, b.move);
    }
    Navigator.last()->setEnabled(false); // nothing to go to until a bookmark is set
    row->addStretch();
}

void QueryWindow::moveTo(int row)
{
    const int count = m_model->rowCount();
    if (count == 0)
        return;
    row = std::clamp(row, 0, count - 1);
    const int column = Grid->currentIndex().isValid() ? Grid->currentIndex().column()
                                                      : qMax(0, Grid->horizontalHeader()->logicalIndexAt(0));
    Grid->setCurrentIndex(m_model->index(row, column));
    Grid->scrollTo(Grid->currentIndex());
}

QStringList QueryWindow::columnKeys() const
{
    return m_spec.kind->columns;
}

QList<int> QueryWindow::visibleColumns() const
{
    QList<int> columns;
    const QHeaderView *header = Grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns << logical;
    }
    return columns;
}

QList<int> QueryWindow::selectedRows() const
{
    QList<int> rows;
    if (QItemSelectionModel *selection = Grid->selectionModel()) {
        for (const QItemSelectionRange &range : selection->selection())
            for (int r = range.top(); r <= range.bottom(); ++r)
                rows << r;
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.isEmpty() && Grid->currentIndex().isValid())
        rows << Grid->currentIndex().row();
    return rows;
}

QList<int> QueryWindow::printOrder() const
{
    QList<int> rows = selectedRows();
    if (m_spec.kind->gridMode) {
        std::stable_sort(rows.begin(), rows.end(),
                         [this](int a, int b) { return m_model->rowId(a) < m_model->rowId(b); });
    }
    return rows;
}

void QueryWindow::showEvent(QShowEvent *event)
{
    if (!m_layoutApplied)
        runUserAction([this] { FormCreate(); });
    QWidget::showEvent(event);
}

void QueryWindow::FormCreate()
{
    m_layoutApplied = true;
    GridLayoutExtras extras;
    extras.values.insert(FooterSummaryKey, QueryModel::summaryName(m_model->summary()));
    m_columnsFitted = GridLayoutStore::restore(Grid, m_spec.windowName, columnKeys(), &extras);
    for (auto it = extras.alignments.begin(); it != extras.alignments.end(); ++it)
        m_model->setColumnAlignment(it.key(), it.value());
    m_model->setSummary(QueryModel::summaryFromName(extras.values.value(FooterSummaryKey)));
    if (!m_columnsFitted) {
        // Until the first rows come, the headers set the widths.
        const QFontMetrics metrics = Grid->horizontalHeader()->fontMetrics();
        for (int c = 0; c < m_model->columnCount(); ++c)
            Grid->setColumnWidth(c, metrics.horizontalAdvance(m_model->headerData(c, Qt::Horizontal).toString()) + 32);
    }
}

void QueryWindow::fitColumns()
{
    // Once, on the first rows, when the user has no stored layout: by the rows on screen only,
    // so a large result reads no more than its first page.
    if (m_columnsFitted || m_model->rowCount() == 0 || !m_layoutApplied)
        return;
    m_columnsFitted = true;
    QHeaderView *header = Grid->horizontalHeader();
    header->setResizeContentsPrecision(0);
    const int widest = Grid->fontMetrics().horizontalAdvance(QString(16, QChar(0x4E2D))); // 16 ideographs
    // What 最适合宽度 gives a column (its cells and its header), set once per column.
    const QAbstractItemView *view = Grid;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (Grid->isColumnHidden(c))
            continue;
        const int fitted = std::max(view->sizeHintForColumn(c), header->sectionSizeHint(c));
        Grid->setColumnWidth(c, std::min(fitted + 8, widest));
    }
}

void QueryWindow::fitSumColumn()
{
    // The footer's value is never cut: its column widens to show it whole (a user who narrows
    // it again sees it elided, with the whole value as the tooltip).
    if (!Footer || !m_model->isActive())
        return;
    const int column = m_model->sumColumn();
    if (column < 0 || Grid->horizontalHeader()->isSectionHidden(column))
        return;
    const int needed = Footer->sumWidthNeeded();
    if (Grid->columnWidth(column) < needed)
        Grid->setColumnWidth(column, needed);
}

void QueryWindow::FormClose()
{
    m_model->close();
    if (!m_layoutApplied)
        return;
    try {
        GridLayoutExtras extras;
        extras.alignments = m_model->chosenAlignments();
        if (Footer)
            extras.values.insert(FooterSummaryKey, QueryModel::summaryName(m_model->summary()));
        GridLayoutStore::save(Grid, m_spec.windowName, columnKeys(), extras);
    } catch (const IniWriteError &) {
        // A program folder that cannot be written only loses the column layout.
    }
}

void QueryWindow::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

bool QueryWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Grid->viewport() && event->type() == QEvent::MouseButtonDblClick && m_model->rowCount() == 0) {
        // An empty grid: 打印 says there is nothing to print.
        runUserAction([this] { TBPrintClick(); });
        return true;
    }
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            if (TBDelete->isEnabled())
                runUserAction([this] { TBDeleteClick(); });
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            if (TBPrint->isEnabled())
                runUserAction([this] { TBPrintClick(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QueryWindow::headerMenu(const QPoint &pos)
{
    QHeaderView *header = Grid->horizontalHeader();
    const int column = header->logicalIndexAt(pos);
    QMenu menu(this);
    if (column >= 0) {
        QAction *up = menu.addAction(gridText(GridText::SortAscending), this, [header, column] {
            header->setSortIndicator(column, Qt::AscendingOrder);
        });
        QAction *down = menu.addAction(gridText(GridText::SortDescending), this, [header, column] {
            header->setSortIndicator(column, Qt::DescendingOrder);
        });
        QAction *clear = menu.addAction(gridText(GridText::ClearSorting), this, [header] { header->setSortIndicator(-1, Qt::AscendingOrder); });
        const bool sorted = header->sortIndicatorSection() == column;
        up->setCheckable(true);
        down->setCheckable(true);
        up->setChecked(sorted && header->sortIndicatorOrder() == Qt::AscendingOrder);
        down->setChecked(sorted && header->sortIndicatorOrder() == Qt::DescendingOrder);
        clear->setEnabled(header->sortIndicatorSection() >= 0);
        menu.addSeparator();
        // The cells of the clicked column; kept with the column layout.
        QMenu *align = menu.addMenu(gridText(GridText::Alignment));
        auto *aligns = new QActionGroup(align);
        const std::pair<Qt::Alignment, GridText> choices[] = {
            {Qt::AlignLeft, GridText::AlignLeft}, {Qt::AlignRight, GridText::AlignRight}, {Qt::AlignHCenter, GridText::AlignCenter}};
        for (const auto &[horizontal, text] : choices) {
            QAction *a = align->addAction(gridText(text), this, [this, column, h = horizontal] {
                m_model->setColumnAlignment(column, h);
            });
            a->setCheckable(true);
            a->setChecked(m_model->columnAlignment(column) == horizontal);
            aligns->addAction(a);
        }
        QAction *remove = menu.addAction(gridText(GridText::RemoveThisColumn), this, [header, column] { header->setSectionHidden(column, true); });
        remove->setEnabled(visibleColumns().size() > 1); // the last column stays
    }
    QMenu *chooser = menu.addMenu(gridText(GridText::FieldChooser));
    for (int c = 0; c < m_model->columnCount(); ++c) {
        QAction *a = chooser->addAction(m_model->headerData(c, Qt::Horizontal).toString());
        a->setCheckable(true);
        a->setChecked(!header->isSectionHidden(c));
        connect(a, &QAction::toggled, this, [this, header, c](bool on) {
            if (on || visibleColumns().size() > 1)
                header->setSectionHidden(c, !on);
        });
    }
    menu.addSeparator();
    if (column >= 0)
        menu.addAction(gridText(GridText::BestFit), this, [this, column] { Grid->resizeColumnToContents(column); });
    menu.addAction(gridText(GridText::BestFitAllColumns), this, [this] { Grid->resizeColumnsToContents(); });
    menu.exec(header->mapToGlobal(pos));
}

void QueryWindow::footerMenu(const QPoint &pos)
{
    // The footer's one item, the amount's: which summary it shows.
    QMenu menu(this);
    auto *kinds = new QActionGroup(&menu);
    const std::pair<QueryModel::Summary, GridText> choices[] = {
        {QueryModel::Summary::Sum, GridText::Sum},         {QueryModel::Summary::Min, GridText::Min},
        {QueryModel::Summary::Max, GridText::Max},         {QueryModel::Summary::Count, GridText::Count},
        {QueryModel::Summary::Average, GridText::Average}, {QueryModel::Summary::None, GridText::SummaryNone}};
    for (const auto &[kind, text] : choices) {
        QAction *a = menu.addAction(gridText(text), this, [this, k = kind] { m_model->setSummary(k); });
        a->setCheckable(true);
        a->setChecked(m_model->summary() == kind);
        kinds->addAction(a);
    }
    menu.exec(Footer->mapToGlobal(pos));
}

// --- 退出 and 查询 -------------------------------------------------------------------------------

void QueryWindow::TBCloseClick()
{
    close();
}

void QueryWindow::TBQueryClick()
{
    const KeyboardBack keyboard(this);
    if (!AdvanceFilterDialogForm)
        AdvanceFilterDialogForm = new TAdvanceFilterDialogForm(this);
    // The dialog lives for this one click, whatever happens in it.
    struct Free
    {
        ~Free()
        {
            delete AdvanceFilterDialogForm;
            AdvanceFilterDialogForm = nullptr;
        }
    } freeDialog;
    AdvanceFilterDialogForm->setQueryKind(m_model->kind());
    if (AdvanceFilterDialogForm->exec() != QDialog::Accepted)
        return; // the grid, its filter and the toolbar stay as they were
    const FilterNode filter = AdvanceFilterDialogForm->filter();
    runQuery(filter);
}

void QueryWindow::runQuery(const FilterNode &filter, const QDate &today)
{
    m_model->setScope(CurrentTaxNo, m_templateCode);
    m_model->setFilter(filter, today);
    // A new query starts without the column filters of the last one.
    m_model->clearColumnFilters();
    m_columnFilterTexts.clear();
    Header->clearFilterMarks();
    Grid->clearSelection();
    Grid->setCurrentIndex({});
    try {
        m_model->select();
    } catch (const FilterError &e) {
        setToolStates();
        MsgBox(e.message(), MsgError);
        Abort();
    } catch (...) {
        setToolStates();
        throw; // shown once as the database's error
    }
    setToolStates();
}

void QueryWindow::columnFilterDropDown(int column)
{
    // The values are those of the query on screen: before the first query there are none.
    if (!m_model->isActive() || column < 0 || column >= m_model->columnCount()) {
        QApplication::beep();
        return;
    }
    const QueryField *field = m_model->kind().field(m_model->fieldAt(column));
    if (!field)
        return;
    const KeyboardBack keyboard(this);
    ColumnFilterPopup popup([this, column](const QVariant &after, int limit) { return m_model->columnValues(column, after, limit); },
                            FilterValuePage, this);
    const FilterNode current = m_model->columnFilter(column);
    if (!m_model->hasColumnFilter(column))
        popup.setCurrent(ColumnFilterPopup::Choice::All);
    else if (!current.isGroup && current.condition.op == FilterOp::Blank)
        popup.setCurrent(ColumnFilterPopup::Choice::Blanks);
    else if (!current.isGroup && current.condition.op == FilterOp::NotBlank)
        popup.setCurrent(ColumnFilterPopup::Choice::NonBlanks);
    else if (!current.isGroup && current.condition.op == FilterOp::Equal && current.condition.values.size() == 1)
        popup.setCurrent(ColumnFilterPopup::Choice::Value, m_columnFilterTexts.value(column));
    else
        popup.setCurrent(ColumnFilterPopup::Choice::Custom);
    const int x = Grid->horizontalHeader()->sectionViewportPosition(column);
    const QRect section(Header->mapToGlobal(QPoint(x, 0)), QSize(Grid->columnWidth(column), Header->height()));
    switch (popup.exec(section)) {
    case ColumnFilterPopup::Choice::None:
        return;
    case ColumnFilterPopup::Choice::All:
        setColumnFilter(column, {});
        return;
    case ColumnFilterPopup::Choice::Blanks:
        setColumnFilter(column, FilterNode::when(field->name, FilterOp::Blank));
        return;
    case ColumnFilterPopup::Choice::NonBlanks:
        setColumnFilter(column, FilterNode::when(field->name, FilterOp::NotBlank));
        return;
    case ColumnFilterPopup::Choice::Value:
        m_columnFilterTexts.insert(column, popup.chosen().text);
        setColumnFilter(column, FilterNode::when(field->name, FilterOp::Equal, {popup.chosen().value}));
        return;
    case ColumnFilterPopup::Choice::Custom: {
        CustomFilterDialog dialog(*field, this);
        if (m_model->hasColumnFilter(column))
            dialog.setFilter(current);
        if (dialog.exec() != QDialog::Accepted)
            return;
        setColumnFilter(column, dialog.filter());
        return;
    }
    }
}

void QueryWindow::setColumnFilter(int column, const FilterNode &filter)
{
    const FilterNode before = m_model->columnFilter(column);
    const bool had = m_model->hasColumnFilter(column);
    m_model->setColumnFilter(column, filter);
    Grid->clearSelection();
    Grid->setCurrentIndex({});
    try {
        m_model->select();
    } catch (const FilterError &e) {
        // The filter as it was, with the rows it gave.
        m_model->setColumnFilter(column, had ? before : FilterNode());
        runUserAction([this] { m_model->select(); });
        setToolStates();
        MsgBox(e.message(), MsgError);
        Abort();
    } catch (...) {
        setToolStates();
        throw;
    }
    Header->setFilterActive(column, m_model->hasColumnFilter(column));
    setToolStates();
}

bool QueryWindow::mayDelete() const
{
    return UserStatus == 0 || UserStatus == 3;
}

void QueryWindow::setToolStates()
{
    const bool rows = m_model->rowCount() > 0;
    TBDelete->setEnabled(rows && mayDelete());
    TBPrint->setEnabled(rows);
    TBExport->setEnabled(rows);
}

// --- 删除 ---------------------------------------------------------------------------------------

bool QueryWindow::isRowShown(int row) const
{
    const int middle = Grid->rowViewportPosition(row) + Grid->rowHeight(row) / 2;
    return isVisible() && middle >= 0 && middle < Grid->viewport()->height();
}

void QueryWindow::TBDeleteClick()
{
    const KeyboardBack keyboard(this);
    if (m_model->rowCount() == 0 || !Grid->currentIndex().isValid()) {
        MsgBox(SCnMsgNoDataCanDel, MsgWarning);
        Abort();
    }
    if (!mayDelete())
        Abort(); // the button is disabled for this level; a key or a stray call changes nothing
    // The question names how many rows go whenever the clerk may not see them all: more than
    // one, or one scrolled out of sight.
    const QList<int> rows = selectedRows();
    const bool seen = rows.size() == 1 && isRowShown(rows.first());
    if (!AskYesNo(seen ? SCnMsgDelconfirm : fillMessage(SCnQueryMsgDelRowsConfirm, {QString::number(rows.size())})))
        Abort();
    const QList<qint64> ids = m_model->rowIds(rows);
    if (ids.isEmpty())
        return;
    const QList<qint64> missing = m_model->deleteRows(ids);
    if (!missing.isEmpty()) {
        // Nothing was deleted: show what the table holds now, then say why.
        m_model->refresh();
        MsgBox(fillMessage(SCnQueryMsgDelRowsMissing, {QString::number(missing.size())}), MsgWarning);
        Abort();
    }
    if (m_model->rowCount() > 0 && !Grid->currentIndex().isValid())
        moveTo(0);
}

// --- 导出 ---------------------------------------------------------------------------------------

void QueryWindow::TBExportClick()
{
    const KeyboardBack keyboard(this);
    const QString filter = GridExport::fileFilter();
    QString name;
    if (fileChooser())
        name = fileChooser()(this, filter);
    else
        name = QFileDialog::getSaveFileName(this, QString(), QString(), filter);
    if (name.isEmpty())
        return;
    exportTo(GridExport::withXlsxExtension(name));
}

void QueryWindow::exportTo(const QString &fileName)
{
    try {
        GridExport::exportToXlsx(*m_model, visibleColumns(), fileName);
    } catch (const ExportError &e) {
        MsgBox(e.message(), MsgError);
        Abort();
    }
}

// --- 打印 ---------------------------------------------------------------------------------------

void QueryWindow::GridDblClick(const QModelIndex &index)
{
    // Only a row's cell: the header and the empty area below the rows print nothing, and
    // neither does a double-click while 打印 is disabled.
    if (!index.isValid() || !TBPrint->isEnabled())
        return;
    TBPrintClick();
}

namespace {

// A row that reached no printer, with the reason to show.
struct PrintFailed
{
    QString reason;
};

} // namespace

bool QueryWindow::printDirect(bool isGrid, int *printed)
{
    const StoredPrintSettings stored = ReadPrintSettings(CurrentReportName);
    const QString printer = stored.printerName.trimmed();
    if (printer != ReportPrinting::DefaultPrinterName && printer != m_checkedPrinter) {
        bool installed = false;
        try {
            printServices().listPrinters([&](const QString &name) {
                if (name.trimmed() == printer)
                    installed = true;
            });
        } catch (const std::exception &) {
            // A list that cannot be read finds nothing: ask rather than guess.
        }
        if (!installed) {
            // Bank forms never go to whatever printer happens to be the default one.
            if (!AskYesNo(fillMessage(SCnQueryMsgPrinterMissing, {CurrentReportName, printer})))
                return false;
            TprintFrm setup(this);
            setup.IsGridReport = isGrid;
            if (setup.exec() != QDialog::Accepted)
                return false;
            ++*printed; // printed by the dialog, which stored the printer for the rows to come
            m_checkedPrinter.clear();
            return true;
        }
        m_checkedPrinter = printer;
    }
    const QString error = PrintWithStoredSettings(isGrid);
    if (!error.isEmpty())
        throw PrintFailed{error};
    ++*printed;
    return true;
}

void QueryWindow::TBPrintClick()
{
    const KeyboardBack keyboard(this);
    if (m_model->rowCount() == 0 || !Grid->currentIndex().isValid()) {
        MsgBox(SCnMsgNoDataCanPrint, MsgWarning);
        Abort();
    }
    const QList<int> rows = printOrder();
    if (rows.isEmpty())
        return;
    const bool single = rows.size() == 1;
    int printed = 0;
    m_checkedPrinter.clear();
    for (int row : rows) {
        QString failure;
        bool gaveUp = false;
        try {
            const QVariantMap record = m_model->record(m_model->rowId(row));
            if (record.isEmpty())
                throw PrintFailed{SCnQueryMsgRowGone};
            // Loaded afresh for every row: nothing set for one row carries over to the next.
            bool isGrid = false;
            DataM->LoadReportTemplate(m_templateCode, CurrentReportName, isGrid);
            m_spec.reprint(*DataM->engineFor(isGrid), isGrid, record, *this);
            if (single) {
                ShowPrintSetup(this, isGrid);
                return;
            }
            gaveUp = !printDirect(isGrid, &printed);
        } catch (const SilentAbort &) {
            // The template's or a view's message has been shown; say how far the print got.
            if (!single && printed > 0)
                MsgBox(fillMessage(SCnQueryMsgPrintedBefore, {QString::number(printed)}), MsgInformation);
            throw;
        } catch (const PrintFailed &e) {
            failure = e.reason;
        } catch (const DbError &e) {
            failure = DbErrorText(e);
        }
        if (!failure.isEmpty()) {
            QString text = fillMessage(SCnQueryMsgRowNotPrinted, {QString::number(Indicator->rowNumber(row)), failure});
            if (!single)
                text += QStringLiteral("\r\n") + fillMessage(SCnQueryMsgPrintedBefore, {QString::number(printed)});
            MsgBox(text, MsgError);
            Abort();
        }
        if (gaveUp) {
            MsgBox(fillMessage(SCnQueryMsgPrintedBefore, {QString::number(printed)}), MsgInformation);
            Abort();
        }
    }
}
