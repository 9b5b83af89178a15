/*
 * Binds line edits, combo boxes and memos to fields of a DataSet's current record, and keeps a
 * table view's current row in step with that record. RecordEditors reloads every binding when the
 * data set moves, resets, changes the current row or changes state, and writes typed text back
 * only while the data set is editing. The m_loading and m_storing flags stop a load from storing
 * and a store from reloading. RecordList and the data set steer each other through follow and
 * viewMoved, with the counter m_changing and the flag m_following keeping one move from echoing
 * back. RecordToolbar switches its actions between browsing and editing.
 */
#include "admin/RecordEditors.h"
#include "data/DataMUnit.h"

#include "data/InputHelpers.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/UserAction.h"
#include "libs/dataset/DataSet.h"
#include "ui/Icons.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTableView>
#include <QToolBar>

#include <algorithm>
#include <memory>

RecordEditors::RecordEditors(DataSet *dataSet, QWidget *window) : QObject(window), m_dataSet(dataSet), m_window(window)
{
    connect(dataSet, &DataSet::currentChanged, this, &RecordEditors::reload);
    connect(dataSet, &DataSet::rowsReset, this, &RecordEditors::reload);
    connect(dataSet, &DataSet::rowChanged, this, [this](int row) {
        // A change to any other row leaves the editors alone.
        if (row == m_dataSet->recNo())
            reload();
    });
    // Shared so the lambda keeps the previous state between calls; editEnded fires only on a step
    // out of Edit or Insert, not on every state change.
    auto wasEditing = std::make_shared<bool>(false);
    connect(dataSet, &DataSet::stateChanged, this, [this, wasEditing](DataSet::State state) {
        reload();
        const bool now = state == DataSet::Edit || state == DataSet::Insert;
        const bool ended = *wasEditing && !now;
        *wasEditing = now;
        if (ended && editEnded)
            editEnded();
    });
    // The data set itself dropped what the clerk had typed (its rows were read again after a
    // restore or a compaction): the window is browsing again, and says why.
    connect(dataSet, &DataSet::editDiscarded, this, [this] {
        const QString window = m_window ? m_window->windowTitle() : QString();
        MsgBox(fillMessage(SCnMsgEditDiscarded, window), MsgInformation);
    });
}

bool RecordEditors::editing() const
{
    return m_dataSet->isEditing();
}

void RecordEditors::add(QWidget *widget, const QString &field, int kind, const QString &caption)
{
    // Kinds: 0 line edit, 1 combo chosen by item data, 2 combo by its edit text, 3 memo.
    m_bindings.append({widget, field, kind, caption});
}

void RecordEditors::addLine(QLineEdit *edit, const QString &field, const QString &caption)
{
    add(edit, field, 0, caption);
    // A copy, captured by value below: appending later bindings may move the list's items, which
    // would leave a reference dangling.
    const Binding b = m_bindings.last();
    // Max length comes from the field's size only when the data set is open, has the field and
    // gives a positive size.
    if (m_dataSet->isActive() && m_dataSet->hasField(field) && m_dataSet->fieldDef(field).size > 0)
        edit->setMaxLength(m_dataSet->fieldDef(field).size);
    connect(edit, &QLineEdit::textChanged, this, [this, b](const QString &text) { store(b, text); });
    load(b);
}

void RecordEditors::addCombo(QComboBox *combo, const QString &field, bool byData, const QString &caption)
{
    add(combo, field, byData ? 1 : 2, caption);
    const Binding b = m_bindings.last();
    if (byData) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, b, combo](int index) {
            // Index -1 (nothing chosen) stores a null value.
            store(b, index < 0 ? QVariant() : combo->itemData(index));
        });
    } else {
        if (QLineEdit *edit = combo->lineEdit()) {
            if (m_dataSet->isActive() && m_dataSet->hasField(field) && m_dataSet->fieldDef(field).size > 0)
                edit->setMaxLength(m_dataSet->fieldDef(field).size);
        }
        connect(combo, &QComboBox::editTextChanged, this, [this, b](const QString &text) { store(b, text); });
    }
    load(b);
}

void RecordEditors::addMemo(QPlainTextEdit *memo, const QString &field, const QString &caption)
{
    add(memo, field, 3, caption);
    const Binding b = m_bindings.last();
    connect(memo, &QPlainTextEdit::textChanged, this, [this, b, memo] {
        // Both store and load pass the memo's text through RemoveCR, so the shown text and the
        // field are compared in the same form.
        store(b, RemoveCR(memo->toPlainText()));
    });
    load(b);
}

void RecordEditors::store(const Binding &b, const QVariant &value)
{
    // m_loading stops a load's own setText from being written straight back; outside an edit,
    // typing stores nothing.
    if (m_loading || !editing())
        return;
    const QVariant old = m_dataSet->value(b.field);
    // A null field and an empty editor count as equal, so focusing and leaving an empty field
    // writes nothing.
    const bool same = (old.isNull() && value.toString().isEmpty()) || old == value;
    if (same)
        return;
    // The editor already shows what it stores: no reload while the value goes in (it would
    // move the caret, and drop a line being started in a memo).
    // Typing runs outside any user action: an error is shown here and goes no further.
    m_storing = true;
    // An empty value for a by-data combo goes in as null, not as an empty string.
    runUserAction([&] { m_dataSet->setValue(b.field, value.toString().isEmpty() && b.kind == 1 ? QVariant() : value); });
    m_storing = false;
}

void RecordEditors::load(const Binding &b)
{
    if (!b.widget)
        return;
    QVariant v;
    // The value is read only when not blanked and the field exists, and only while editing or on a
    // real record (recNo >= 0); otherwise every editor shows empty text.
    if (!m_blank && m_dataSet->isActive() && m_dataSet->hasField(b.field) && (editing() || m_dataSet->recNo() >= 0))
        v = m_dataSet->value(b.field);
    const QString text = v.toString();
    m_loading = true;
    switch (b.kind) {
    case 0: {
        auto *edit = static_cast<QLineEdit *>(b.widget.data());
        // Set only when different, so a reload that changes nothing leaves the caret where it is.
        if (edit->text() != text)
            edit->setText(text);
        break;
    }
    case 1: {
        auto *combo = static_cast<QComboBox *>(b.widget.data());
        // findData gives -1 for a value not in the list, so an unknown value shows as no choice.
        combo->setCurrentIndex(v.isNull() ? -1 : combo->findData(v));
        break;
    }
    case 2: {
        auto *combo = static_cast<QComboBox *>(b.widget.data());
        if (combo->currentText() != text)
            combo->setEditText(text);
        break;
    }
    case 3: {
        auto *memo = static_cast<QPlainTextEdit *>(b.widget.data());
        const QString shown = RemoveCR(text);
        if (memo->toPlainText() != shown)
            memo->setPlainText(shown);
        break;
    }
    }
    m_loading = false;
}

void RecordEditors::reload()
{
    // setValue in store may emit rowChanged or other data-set signals; skipping here keeps the
    // editor being typed in untouched.
    if (m_storing)
        return;
    for (const Binding &b : std::as_const(m_bindings))
        load(b);
}

void RecordEditors::setBlank(bool blank)
{
    // Reloads only when the state really changes.
    if (m_blank == blank)
        return;
    m_blank = blank;
    reload();
}

// m_loading is not set here, so each cleared editor's change signal reaches store and, while
// editing, writes the empty value into the field.
void RecordEditors::clear()
{
    for (const Binding &b : std::as_const(m_bindings)) {
        if (!b.widget)
            continue;
        switch (b.kind) {
        case 0: static_cast<QLineEdit *>(b.widget.data())->clear(); break;
        case 1: static_cast<QComboBox *>(b.widget.data())->setCurrentIndex(-1); break;
        case 2: static_cast<QComboBox *>(b.widget.data())->setEditText(QString()); break;
        case 3: static_cast<QPlainTextEdit *>(b.widget.data())->clear(); break;
        }
    }
}

void RecordEditors::checkTexts() const
{
    if (!editing())
        return;
    for (const Binding &b : m_bindings) {
        // By-data combos and fields the data set lacks are never checked.
        if (b.kind == 1 || !m_dataSet->hasField(b.field) || !hasControlCharacters(m_dataSet->value(b.field).toString()))
            continue;
        // The label as the clerk reads it in his language, without its colon and padding.
        QString caption = InterfaceText(b.caption);
        // Strips whitespace and both the full-width and the ASCII colon.
        caption.remove(QRegularExpression(QStringLiteral("[\\s：:]")));
        MsgBox(fillMessage(SCnMsgControlChars, caption), MsgInformation);
        if (b.widget)
            b.widget->setFocus();
        // The message and focus on the offending editor come before Abort, so the clerk sees which
        // field to correct.
        Abort();
    }
}

void RecordEditors::setEnabled(bool enabled)
{
    for (const Binding &b : std::as_const(m_bindings))
        if (b.widget)
            b.widget->setEnabled(enabled);
}

QList<QWidget *> RecordEditors::widgets() const
{
    QList<QWidget *> list;
    // In binding order; a widget already gone is listed as null.
    for (const Binding &b : m_bindings)
        list << b.widget.data();
    return list;
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole) {
        // m_display holds a formatter per field, applied to the raw EditRole value; fields without
        // one show the base model's text.
        const auto it = m_display.constFind(fieldAt(index.column()));
        if (it != m_display.constEnd())
            return (*it)(DataSetModel::data(index, Qt::EditRole));
    }
    return DataSetModel::data(index, role);
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const auto it = m_titles.constFind(fieldAt(section));
        // A column title set for the field is shown through InterfaceText; other headers come from
        // the base model.
        if (it != m_titles.constEnd())
            return InterfaceText(*it);
    }
    return DataSetModel::headerData(section, orientation, role);
}

RecordList::RecordList(QTableView *view, DataSet *dataSet, QAbstractProxyModel *proxy, RecordEditors *editors,
                       std::function<void()> beforeMove)
    : QObject(view), m_view(view), m_viewport(view->viewport()), m_dataSet(dataSet), m_proxy(proxy), m_editors(editors), m_beforeMove(std::move(beforeMove))
{
    QAbstractItemModel *shown = view->model();
    // While the list's model changes, the view moves its own current row (off a removed row, for
    // one): that is no move by the user. Once a change of the list alone (a sort, a filter) is
    // over, the list shows the data set's row again; a change of the data set's rows ends with
    // its currentChanged.
    auto begin = [this] { ++m_changing; };
    // Changes may nest: follow runs only when the outermost one ends and the data set's model is
    // not itself mid-change.
    auto end = [this] {
        if (--m_changing == 0 && !sourceChanging())
            follow();
    };
    connect(shown, &QAbstractItemModel::rowsAboutToBeInserted, this, begin);
    connect(shown, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin);
    connect(shown, &QAbstractItemModel::layoutAboutToBeChanged, this, begin);
    connect(shown, &QAbstractItemModel::modelAboutToBeReset, this, begin);
    connect(shown, &QAbstractItemModel::rowsInserted, this, end);
    connect(shown, &QAbstractItemModel::rowsRemoved, this, end);
    connect(shown, &QAbstractItemModel::layoutChanged, this, end);
    connect(shown, &QAbstractItemModel::modelReset, this, end);
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, &RecordList::viewMoved);
    connect(dataSet, &DataSet::currentChanged, this, [this] {
        if (m_changing == 0 && !sourceChanging())
            follow();
    });
    connect(dataSet, &DataSet::stateChanged, this, [this] {
        if (m_changing == 0 && !sourceChanging())
            follow();
    });
    view->viewport()->installEventFilter(this);
    // Puts the view on the data set's row from the start.
    follow();
}

bool RecordList::sourceChanging() const
{
    // Its change is over when the data set says where it stands (currentChanged).
    const auto *source = qobject_cast<const DataSetModel *>(m_proxy ? m_proxy->sourceModel() : m_view->model());
    // The model under the proxy, or the view's own model when there is no proxy.
    return source && source->isChanging();
}

QModelIndex RecordList::shownIndex(int row) const
{
    QAbstractItemModel *shown = m_view->model();
    if (row < 0)
        return {};
    // Without a proxy, a data-set row is a view row; with one, the row is checked against the
    // source first, so row 5 with 3 source rows gives an invalid index.
    if (!m_proxy)
        return row < shown->rowCount() ? shown->index(row, 0) : QModelIndex();
    QAbstractItemModel *source = m_proxy->sourceModel();
    if (row >= source->rowCount())
        return {};
    return m_proxy->mapFromSource(source->index(row, 0));
}

int RecordList::dataSetRow(const QModelIndex &shown) const
{
    if (!shown.isValid())
        return -1;
    return m_proxy ? m_proxy->mapToSource(shown).row() : shown.row();
}

bool RecordList::hasCurrentRow() const
{
    return m_dataSet->isActive() && m_dataSet->recNo() >= 0 && shownIndex(m_dataSet->recNo()).isValid();
}

QList<int> RecordList::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_view->selectionModel()->selectedRows()) {
        const int row = dataSetRow(index);
        // Skips rows out of range and repeats, and returns the rest in ascending order.
        if (row >= 0 && row < m_dataSet->recordCount() && !rows.contains(row))
            rows << row;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void RecordList::moveTo(int row)
{
    // Negative rows and the row already current are ignored.
    if (row >= 0 && row != m_dataSet->recNo())
        runUserAction([&] { m_dataSet->moveTo(row); }); // refused while the window keeps an edit: said so
}

void RecordList::viewMoved(const QModelIndex &current, const QModelIndex &previous)
{
    if (m_following || m_changing > 0 || sourceChanging() || !current.isValid() || !m_dataSet->isActive())
        return;
    // A move along the same row to another column does not call beforeMove, unless the view's row
    // is not the data set's row.
    const bool rowMoved = previous.isValid() && current.row() != previous.row();
    leaveFor(current, rowMoved || dataSetRow(current) != m_dataSet->recNo());
    follow();
}

void RecordList::leaveFor(const QPersistentModelIndex &target, bool beforeMove)
{
    // The target is held across what the window's discarding does to the list, and the list
    // follows once, to the row chosen, not first to the row the discarding returns to.
    const QScopedValueRollback<bool> still(m_following, true);
    if (beforeMove && m_beforeMove)
        m_beforeMove();
    if (target.isValid())
        moveTo(dataSetRow(target));
}

void RecordList::follow()
{
    if (m_following)
        return;
    m_following = true;
    // Resets m_following on every way out of follow, exceptions included.
    struct Done
    {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_following};

    QItemSelectionModel *selection = m_view->selectionModel();
    QModelIndex at;
    if (m_dataSet->isActive()) {
        at = shownIndex(m_dataSet->recNo());
        // Not while editing: the row being edited may not appear in the list, and it must not be
        // left.
        if (!at.isValid() && m_dataSet->recNo() >= 0 && !m_dataSet->isEditing()) {
            // The data set's row is filtered out of the list: the row the list shows as current,
            // else its first row, becomes the data set's row.
            QModelIndex shown = selection->currentIndex();
            // A current row beyond the data set's records falls back to the list's first row.
            if (!shown.isValid() || dataSetRow(shown) >= m_dataSet->recordCount())
                shown = m_view->model()->index(0, 0);
            if (shown.isValid()) {
                leaveFor(shown, true);
                at = shownIndex(m_dataSet->recNo());
            }
        }
    }
    if (at.isValid()) {
        // Keeps the column the clerk was in; qMax turns an invalid column of -1 into 0.
        at = at.siblingAtColumn(qMax(0, selection->currentIndex().column()));
        // A selection the clerk extended around the current row stays; anything else becomes
        // the current row alone.
        if (selection->currentIndex() != at || !selection->isRowSelected(at.row(), at.parent()))
            selection->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else if (selection->currentIndex().isValid() || selection->hasSelection()) {
        selection->clear();
    }
    if (m_editors)
        m_editors->setBlank(!at.isValid() && !m_dataSet->isEditing());
}

bool RecordList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_viewport)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left press during an edit is taken over; other presses go to the view.
        if (mouse->button() != Qt::LeftButton || !m_dataSet->isActive() || !m_dataSet->isEditing())
            break;
        const QModelIndex under = m_view->indexAt(mouse->position().toPoint());
        const int row = dataSetRow(under);
        if (row < 0 || row == m_dataSet->recNo())
            break;
        // Dropping the row being added shortens the list and may scroll it: the row the clerk
        // clicked is taken now, before anything moves, and the view does not handle the press.
        // It stays where he clicked it.
        const QPersistentModelIndex target(under);
        const int shownAt = m_view->rowViewportPosition(under.row());
        m_view->setFocus(Qt::MouseFocusReason);
        leaveFor(target, true);
        follow();
        if (target.isValid()) {
            QScrollBar *bar = m_view->verticalScrollBar();
            // Scrolls back by how far the row moved: per item with rows 20 pixels high, a row that
            // rose 20 pixels gives -20 / 20 = -1 step.
            const int moved = m_view->rowViewportPosition(target.row()) - shownAt;
            const int step = m_view->verticalScrollMode() == QAbstractItemView::ScrollPerItem ? qMax(1, m_view->rowHeight(target.row())) : 1;
            bar->setValue(bar->value() + moved / step);
        }
        // The release, a double-click or a move after this press is swallowed too, so the view
        // never sees half a click.
        m_eatMouse = true;
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        if (m_eatMouse) {
            // The rest of the press that was taken above.
            if (event->type() != QEvent::MouseMove)
                m_eatMouse = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

RecordToolbar::RecordToolbar(QWidget *owner) : bar(new QToolBar(owner))
{
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setMovable(false);
    TBClose = bar->addAction(MenuImage(19), QStringLiteral("退出"));
    bar->addSeparator();
    TBAdd = bar->addAction(MenuImage(20), QStringLiteral("新增"));
    TBEdit = bar->addAction(MenuImage(21), QStringLiteral("修改"));
    TBDelete = bar->addAction(MenuImage(22), QStringLiteral("删除"));
    TBSave = bar->addAction(MenuImage(23), QStringLiteral("保存"));
    // Object names give each action a fixed name apart from its caption.
    TBClose->setObjectName(QStringLiteral("TBClose"));
    TBAdd->setObjectName(QStringLiteral("TBAdd"));
    TBEdit->setObjectName(QStringLiteral("TBEdit"));
    TBDelete->setObjectName(QStringLiteral("TBDelete"));
    TBSave->setObjectName(QStringLiteral("TBSave"));
    // A new toolbar starts in browsing state.
    setBrowsing();
}

void RecordToolbar::setBrowsing()
{
    TBAdd->setEnabled(true);
    TBEdit->setEnabled(true);
    TBDelete->setEnabled(true);
    TBSave->setEnabled(false);
}

void RecordToolbar::setEditing(bool keepAdd)
{
    // Add stays usable during an edit only when the caller asks; Save is usable only while
    // editing.
    TBAdd->setEnabled(keepAdd);
    TBEdit->setEnabled(false);
    TBDelete->setEnabled(false);
    TBSave->setEnabled(true);
}
