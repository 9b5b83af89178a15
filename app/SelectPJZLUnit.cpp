/*
 * Shows the rows of DataM->SelectReport in a table, so the user can pick one. A DataSetModel
 * limited to the three fields in Columns feeds the RowsShown proxy, which filters and sorts the
 * rows. The view's current row and the data set's current row are kept equal in both directions:
 * currentRowChanged moves the data set, and focusFirstRow moves the view. The saved column layout
 * is restored the first time the dialog is shown, and saved in done. Choosing a row works through
 * the Select button, a double click or Enter, and each of these ends in accept; Exit ends in
 * reject.
 */
#include "app/SelectPJZLUnit.h"
#include "data/DataMUnit.h"
#include "data/UserAction.h"
#include "libs/dataset/DataSetModel.h"
#include "libs/platform/IniFile.h"
#include "ui/GridLayoutStore.h"
#include "ui/GridTexts.h"
#include "ui/Icons.h"
#include "ui/RowNumberHeader.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {
// Used both as the dialog's object name and as the name under which GridLayoutStore restores and
// saves the column layout.
const QString WindowName = QStringLiteral("SelectPJZLFrm");

// Holds a field of the data set, its header title (shown through InterfaceText) and its starting
// width in pixels.
struct Column
{
    const char *field;
    const char16_t *title;
    int width;
};
// The model's fields, the header titles and the keys given to GridLayoutStore all come from this
// one list, in this order.
constexpr Column Columns[] = {
    {"TemplateCode", u"模版编号", 65},
    {"TemplateName", u"模版名称", 154},
    {"BillTypeName", u"票据种类名称", 132},
};
} // namespace

// The rows of the data set that the filter lets through, in the order the user sorts them.
class TSelectPJZLFrm::RowsShown : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // An empty function lets every row through.
    RowFilter filter;
    // invalidateFilter is protected, so the dialog calls this after it changes filter.
    void refilter() { invalidateFilter(); }

    bool filterAcceptsRow(int sourceRow, const QModelIndex &) const override
    {
        // The code treats the source row as the data set's row, and hands it to the filter as is.
        // With no filter, or with DataM null, every row is kept.
        return !filter || !DataM || filter(*DataM->SelectReport, sourceRow);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only the sections of Columns get a translated title; the vertical header and any other
        // section fall back to the base class.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < int(std::size(Columns)))
            return InterfaceText(QString::fromUtf16(Columns[section].title));
        return QSortFilterProxyModel::headerData(section, orientation, role);
    }
};

TSelectPJZLFrm::TSelectPJZLFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(WindowName);
    setWindowTitle(QStringLiteral("票据种类选择"));
    // Only a title and a close button are shown, with no minimise, maximise or help buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Toolbar = new QToolBar(QStringLiteral("系统设置工具栏"), this);
    Toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Toolbar->setIconSize(QSize(16, 16));
    TBClose = Toolbar->addAction(MenuImage(19), QStringLiteral("退出"));
    Toolbar->addSeparator();
    TBSelect = Toolbar->addAction(MenuImage(30), QStringLiteral("选择"));
    TBClose->setToolTip(QStringLiteral("退出"));
    TBSelect->setToolTip(QStringLiteral("选择票据种类"));
    TBClose->setObjectName(QStringLiteral("TBClose"));
    TBSelect->setObjectName(QStringLiteral("TBSelect"));

    TVPJZL = new QTableView(this);
    m_model = new DataSetModel(DataM->SelectReport, this);
    QStringList fields;
    for (const Column &c : Columns)
        fields << QLatin1String(c.field);
    m_model->setColumns(fields);
    m_rows = new RowsShown(this);
    m_rows->setSourceModel(m_model);
    Indicator = new RowNumberHeader(TVPJZL);
    TVPJZL->setModel(m_rows);
    TVPJZL->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TVPJZL->setSelectionBehavior(QAbstractItemView::SelectRows);
    TVPJZL->setSelectionMode(QAbstractItemView::SingleSelection);
    TVPJZL->verticalHeader()->setDefaultSectionSize(22);
    QHeaderView *columns = TVPJZL->horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignCenter);
    columns->setHighlightSections(false);
    columns->setSectionsMovable(false);
    // Sorting from the headers, starting in the view's own order.
    columns->setSortIndicator(-1, Qt::AscendingOrder);
    TVPJZL->setSortingEnabled(true);
    // Lets eventFilter catch Return and Enter before the view handles them.
    TVPJZL->installEventFilter(this);

    // The record navigator: moving between rows only.
    auto *navigator = new QHBoxLayout;
    navigator->setContentsMargins(2, 0, 2, 2);
    navigator->setSpacing(1);
    // Each button moves the current row by step, through moveBy.
    auto addMove = [this, navigator](const char *icon, GridText hint, int step) {
        auto *button = new QToolButton(this);
        button->setIcon(ThemeImage("actions", icon));
        setGridTextHint(button, hint);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        navigator->addWidget(button);
        connectAction(button, &QToolButton::clicked, this, [this, step] { moveBy(step); });
    };
    // The huge steps are clamped by moveBy to the first or last row shown. For example, from row 5
    // a step of -1000000000 lands on row 0.
    addMove("go-first", GridText::FirstRecord, -1000000000);
    addMove("go-previous", GridText::PriorRecord, -1);
    addMove("go-next", GridText::NextRecord, 1);
    addMove("go-last", GridText::LastRecord, 1000000000);
    navigator->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Toolbar);
    layout->addWidget(TVPJZL);
    layout->addLayout(navigator);
    resize(400, 345);

    connectAction(TBSelect, &QAction::triggered, this, [this] { TBSelectClick(); });
    connectAction(TBClose, &QAction::triggered, this, [this] { TBCloseClick(); });
    connectAction(TVPJZL, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) { TVPJZLDblClick(index); });
    // The list's current row is the data set's current row.
    connect(TVPJZL->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        // Maps the proxy row to the data set's row; an invalid index gives -1, and then nothing
        // moves.
        const int row = current.isValid() ? m_rows->mapToSource(current).row() : -1;
        DataSet *set = DataM->SelectReport;
        // Moves only when the row differs, so a change that the data set started itself does not
        // move it a second time.
        if (row >= 0 && set->isActive() && row != set->recNo())
            set->moveTo(row);
    });
    // A model reset leaves no current row, so one is chosen again.
    connect(m_rows, &QAbstractItemModel::modelReset, this, [this] { focusFirstRow(); });
    // A sort keeps the current row but may move it out of sight.
    connect(m_rows, &QAbstractItemModel::layoutChanged, this, [this] { TVPJZL->scrollTo(TVPJZL->currentIndex()); });
}

TSelectPJZLFrm::~TSelectPJZLFrm() = default;

void TSelectPJZLFrm::setRowFilter(RowFilter accept)
{
    // A new filter can hide the current row, so after the filter runs again the current row is
    // chosen anew.
    m_rows->filter = std::move(accept);
    m_rows->refilter();
    focusFirstRow();
}

TSelectPJZLFrm::RowFilter TSelectPJZLFrm::fieldNotEmpty(const QString &field)
{
    // The field is looked up on each call. A field missing from the data set rejects every row,
    // and so does a value whose text is empty.
    return [field](const DataSet &set, int row) {
        const int column = set.fieldIndex(field);
        return column >= 0 && !set.valueAt(row, column).toString().isEmpty();
    };
}

int TSelectPJZLFrm::visibleRowCount() const
{
    return m_rows->rowCount();
}

// place counts rows in the order shown, after filtering and sorting.
int TSelectPJZLFrm::dataSetRowAt(int place) const
{
    if (place < 0 || place >= m_rows->rowCount())
        return -1;
    return m_rows->mapToSource(m_rows->index(place, 0)).row();
}

QStringList TSelectPJZLFrm::columnKeys() const
{
    QStringList keys;
    for (const Column &c : Columns)
        keys << QLatin1String(c.field);
    return keys;
}

void TSelectPJZLFrm::focusFirstRow()
{
    // An empty list leaves the data set's row untouched.
    if (m_rows->rowCount() == 0)
        return;
    // The data set's row when the list shows it, else the first row shown.
    DataSet *set = DataM->SelectReport;
    QModelIndex at;
    if (set->isActive() && set->recNo() >= 0)
        at = m_rows->mapFromSource(m_model->index(set->recNo(), 0));
    if (!at.isValid())
        at = m_rows->index(0, 0);
    TVPJZL->setCurrentIndex(at);
    // setCurrentIndex does not signal when the index was current already.
    const int row = m_rows->mapToSource(at).row();
    if (set->isActive() && row != set->recNo())
        set->moveTo(row);
}

void TSelectPJZLFrm::moveBy(int step)
{
    const int count = m_rows->rowCount();
    if (count == 0)
        return;
    // Starts from row 0 when there is no current row.
    const int from = TVPJZL->currentIndex().isValid() ? TVPJZL->currentIndex().row() : 0;
    // The sum is taken in qint64, so the ±1000000000 steps cannot overflow. For example, with 12
    // rows, from 3 with step 1000000000 the result clamps to 11.
    const int to = int(std::clamp<qint64>(qint64(from) + step, 0, count - 1));
    // Keeps the current column, or column 0 when there is none.
    TVPJZL->setCurrentIndex(m_rows->index(to, qMax(0, TVPJZL->currentIndex().column())));
}

void TSelectPJZLFrm::FormCreate()
{
    // Done when first shown: the caller opens the data set after creating the chooser, and
    // the columns exist only then.
    DataSet *set = DataM->SelectReport;
    if (!set->isActive())
        set->open();
    // The starting widths are set first. If no saved layout is found, resizeColumnsToContents then
    // replaces them.
    for (int i = 0; i < int(std::size(Columns)); ++i)
        TVPJZL->setColumnWidth(i, Columns[i].width);
    if (!GridLayoutStore::restore(TVPJZL, WindowName, columnKeys()))
        TVPJZL->resizeColumnsToContents();
    // FormClose saves only once this is set, so closing a dialog that was never shown keeps the
    // saved layout.
    m_layoutApplied = true;
}

void TSelectPJZLFrm::FormClose()
{
    if (!m_layoutApplied)
        return;
    try {
        GridLayoutStore::save(TVPJZL, WindowName, columnKeys());
    } catch (const IniWriteError &) {
        // A program folder that cannot be written only loses the column widths; the choice
        // the user made still stands.
    }
}

void TSelectPJZLFrm::showEvent(QShowEvent *event)
{
    // FormCreate runs only on the first show; the row and focus are set again on every show.
    if (!m_layoutApplied)
        runUserAction([this] { FormCreate(); });
    focusFirstRow();
    TVPJZL->setFocus();
    QDialog::showEvent(event);
}

void TSelectPJZLFrm::done(int result)
{
    // accept, reject and the window's close button all end here, so the layout is saved however
    // the dialog ends.
    FormClose();
    QDialog::done(result);
}

void TSelectPJZLFrm::TBSelectClick()
{
    // An empty list has no row to choose: the button does nothing.
    const QModelIndex current = TVPJZL->currentIndex();
    if (!current.isValid())
        return;
    // The data set is moved here explicitly, before accept, so the caller reads the chosen row
    // even if the data set was not moved by currentRowChanged.
    DataM->SelectReport->moveTo(m_rows->mapToSource(current).row());
    accept();
}

void TSelectPJZLFrm::TBCloseClick()
{
    reject();
}

void TSelectPJZLFrm::TVPJZLDblClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Makes the clicked row current, because TBSelectClick reads the current index.
    TVPJZL->setCurrentIndex(index);
    TBSelectClick();
}

bool TSelectPJZLFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TVPJZL && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            runUserAction([this] { TBSelectClick(); });
            // Returning true keeps the key from both the view and the dialog's default-button
            // handling.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
