/*
 * Adds a filter drop-down to a table's horizontal header and provides the list that drops down.
 * The header paints a small arrow button at the right end of each section wide enough for it. It
 * draws the filtered columns in the active colour and emits filterButtonClicked when a left press
 * and its release land on the same button. The popup starts with four fixed choices, then lists
 * values fetched a page at a time through m_fetch, with a trailing entry that reads the next page.
 * exec() reads the first page, places the popup under its anchor and blocks until the popup hides,
 * then returns the choice; setCurrent and removeEntry take effect when called before it.
 */
#include "ui/ColumnFilterHeader.h"

#include "data/MessageTable.h"
#include "data/UserAction.h"
#include "ui/GridTexts.h"

#include <QApplication>
#include <QEventLoop>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// buttonRect needs a section of at least ButtonWidth + 4 (18) pixels, and sectionSizeFromContents
// adds the same 4 + 14 to every section's wanted width.
constexpr int ButtonWidth = 14;
const QColor ActiveColour(49, 106, 197);

// The popup whose exec() is running, or null; the QPointer turns null by itself if that popup is
// destroyed.
QPointer<ColumnFilterPopup> &shownPopup()
{
    static QPointer<ColumnFilterPopup> popup;
    return popup;
}

// The fixed entries keep their choice in the item's data; values keep their index.
constexpr int ChoiceRole = Qt::UserRole + 1;
// Its presence is what tells a value entry from a fixed entry or the more entry, which carry no
// such data.
constexpr int ValueIndexRole = Qt::UserRole + 2;

} // namespace

// ---------------------------------------------------------------------------------------------
// The header

ColumnFilterHeader::ColumnFilterHeader(QTableView *view) : QHeaderView(Qt::Horizontal, view)
{
    setSectionsClickable(true);
    // Without tracking, move events come only while a mouse button is held, and the hover
    // highlight would not follow the pointer.
    setMouseTracking(true);
    view->setHorizontalHeader(this);
}

void ColumnFilterHeader::setFilterActive(int logicalIndex, bool active)
{
    // Nothing changes when the mark already is as asked, so repeated calls cause no repaint.
    if (active == m_active.contains(logicalIndex))
        return;
    if (active)
        m_active.insert(logicalIndex);
    else
        m_active.remove(logicalIndex);
    viewport()->update();
}

void ColumnFilterHeader::clearFilterMarks()
{
    if (m_active.isEmpty())
        return;
    m_active.clear();
    viewport()->update();
}

QRect ColumnFilterHeader::buttonRect(int logicalIndex) const
{
    // An empty rect means no button, both for buttonAt and paintSection. For example, a section 17
    // pixels wide is below 14 + 4 and gets none.
    if (logicalIndex < 0 || logicalIndex >= count() || isSectionHidden(logicalIndex))
        return {};
    const int size = sectionSize(logicalIndex);
    if (size < ButtonWidth + 4)
        return {};
    // Right-aligned with a 2-pixel gap: a section at viewport x 100 and 80 wide puts the button at
    // x 164 to 177, inset 2 pixels from the header's top and bottom.
    const int x = sectionViewportPosition(logicalIndex) + size - ButtonWidth - 2;
    return QRect(x, 2, ButtonWidth, height() - 4);
}

int ColumnFilterHeader::buttonAt(const QPoint &pos) const
{
    const int section = logicalIndexAt(pos);
    // logicalIndexAt gives -1 outside any section, and buttonRect(-1) is empty, so that also ends
    // in -1.
    return buttonRect(section).contains(pos) ? section : -1;
}

QSize ColumnFilterHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // Room for the button, so sizing to contents leaves the caption clear of it.
    size.rwidth() += ButtonWidth + 4;
    return size;
}

void ColumnFilterHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    const bool active = isFilterActive(logicalIndex);
    painter->save();
    // Drawn inside save/restore so that whatever painter state the style leaves does not reach the
    // button drawing.
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    const QRect button = buttonRect(logicalIndex);
    if (button.isEmpty())
        return;
    painter->save();
    const bool hot = m_hovered == logicalIndex || m_pressed == logicalIndex;
    // The button covers whatever of a long caption runs under it.
    painter->fillRect(button, active ? ActiveColour : palette().color(hot ? QPalette::Midlight : QPalette::Button));
    if (active || hot) {
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawRect(button.adjusted(0, 0, -1, -1));
    }
    // A small triangle pointing down; white on the active colour.
    const QPoint c = button.center();
    // Three points 6 pixels wide and 3 high around the button's centre.
    const QPolygon arrow({QPoint(c.x() - 3, c.y() - 1), QPoint(c.x() + 3, c.y() - 1), QPoint(c.x(), c.y() + 2)});
    painter->setRenderHint(QPainter::Antialiasing, false);
    const QColor ink = active ? QColor(Qt::white) : palette().color(QPalette::ButtonText);
    painter->setPen(ink);
    painter->setBrush(ink);
    painter->drawPolygon(arrow);
    painter->restore();
}

void ColumnFilterHeader::mousePressEvent(QMouseEvent *event)
{
    // Only a left press on a button is taken here. Any other press, including one on the caption,
    // goes to the base class for sorting, resizing and selecting.
    const int section = event->button() == Qt::LeftButton ? buttonAt(event->position().toPoint()) : -1;
    if (section < 0) {
        QHeaderView::mousePressEvent(event);
        return;
    }
    // The button does not sort, resize or select: only the drop-down opens.
    m_pressed = section;
    viewport()->update();
    event->accept();
}

void ColumnFilterHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressed < 0) {
        QHeaderView::mouseReleaseEvent(event);
        return;
    }
    const int section = m_pressed;
    m_pressed = -1;
    viewport()->update();
    event->accept();
    // A release away from the pressed button cancels, like a push button: nothing is emitted,
    // though the release is still consumed.
    if (buttonAt(event->position().toPoint()) == section)
        emit filterButtonClicked(section);
}

void ColumnFilterHeader::mouseMoveEvent(QMouseEvent *event)
{
    const int hovered = buttonAt(event->position().toPoint());
    if (hovered != m_hovered) {
        m_hovered = hovered;
        viewport()->update();
    }
    if (m_pressed < 0)
        QHeaderView::mouseMoveEvent(event);
}

bool ColumnFilterHeader::event(QEvent *event)
{
    // No move event comes once the pointer has left the header, so the hover is cleared here.
    if (event->type() == QEvent::Leave && m_hovered >= 0) {
        m_hovered = -1;
        viewport()->update();
    }
    return QHeaderView::event(event);
}

// ---------------------------------------------------------------------------------------------
// The drop-down list

ColumnFilterPopup::ColumnFilterPopup(Fetch fetch, int pageSize, QWidget *parent)
    : QFrame(parent, Qt::Popup), m_fetch(std::move(fetch)), m_pageSize(qMax(1, pageSize)), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("ColumnFilterPopup"));
    // A click outside closes a Qt::Popup; the popup must survive that to return from exec() and be
    // read afterwards.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_list);
    m_list->setUniformItemSizes(true);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    // Only key presses at the list are acted on, so Escape and Return reach the popup before the
    // list handles them.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    // The current row follows the pointer, so Return after hovering activates the hovered entry.
    connect(m_list, &QListWidget::itemEntered, m_list, [this](QListWidgetItem *item) { m_list->setCurrentItem(item); });
    connect(m_list, &QListWidget::itemClicked, this, &ColumnFilterPopup::activate);
    connect(m_list, &QListWidget::itemActivated, this, &ColumnFilterPopup::activate);

    // Each fixed entry carries its Choice under ChoiceRole; readPage() appends the value pages
    // after them.
    const std::pair<Choice, GridText> fixed[] = {{Choice::All, GridText::FilterAll},
                                                 {Choice::Custom, GridText::FilterCustom},
                                                 {Choice::Blanks, GridText::FilterBlanks},
                                                 {Choice::NonBlanks, GridText::FilterNonBlanks}};
    for (const auto &[choice, text] : fixed) {
        auto *item = new QListWidgetItem(gridText(text), m_list);
        item->setData(ChoiceRole, int(choice));
    }
}

int ColumnFilterPopup::valueCount() const
{
    int n = 0;
    // Counts value entries only: fixed entries and the more entry have no ValueIndexRole.
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(ValueIndexRole).isValid())
            ++n;
    return n;
}

ColumnFilterPopup *ColumnFilterPopup::active()
{
    return shownPopup();
}

void ColumnFilterPopup::removeEntry(Choice choice)
{
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        // The more entry has no ChoiceRole, and its toInt() of 0 could match a Choice, so it is
        // excluded by pointer.
        if (!item->data(ValueIndexRole).isValid() && item != m_more && Choice(item->data(ChoiceRole).toInt()) == choice) {
            delete item;
            return;
        }
    }
}

void ColumnFilterPopup::setCurrent(Choice choice, const QString &valueText)
{
    m_currentChoice = choice;
    m_currentText = valueText;
}

void ColumnFilterPopup::readPage()
{
    // Once a page came back short, m_end stays set and nothing more is fetched.
    if (m_end)
        return;
    // One more than a page is asked for from after the last value read; the extra row only tells
    // whether another page exists and is not shown. With a page of 50, 51 rows back shows 50 plus
    // the more entry, while 50 or fewer shows them all and ends.
    const QList<ColumnFilterValue> values = m_fetch(m_last, m_pageSize + 1);
    const bool more = values.size() > m_pageSize;
    const int n = more ? m_pageSize : int(values.size());
    // The more entry is deleted before the page is appended and added again after it, so it stays
    // last.
    if (m_more) {
        delete m_more;
        m_more = nullptr;
    }
    QFont bold = m_list->font();
    bold.setBold(true);
    // The page's entries go in at once: one at a time, the list lays itself out for each.
    QStringList texts;
    texts.reserve(n);
    for (int i = 0; i < n; ++i)
        texts << values[i].text;
    const int first = m_list->count();
    m_list->addItems(texts);
    for (int i = 0; i < n; ++i) {
        QListWidgetItem *item = m_list->item(first + i);
        item->setData(ValueIndexRole, values[i].value);
        item->setToolTip(values[i].text);
        // A value entry is bolded when its text equals the current value's text.
        if (m_currentChoice == Choice::Value && values[i].text == m_currentText)
            item->setFont(bold);
    }
    // The last shown value is the key for the next fetch; an empty page leaves it unchanged.
    if (n > 0)
        m_last = values[n - 1].value;
    m_end = !more;
    if (more) {
        m_more = new QListWidgetItem(SCnGridMoreValues, m_list);
        m_more->setForeground(palette().color(QPalette::PlaceholderText));
    }
}

ColumnFilterPopup::Choice ColumnFilterPopup::exec(const QRect &anchor)
{
    // The first page is read before sizing, so the width and height count its entries.
    readPage();
    QFont bold = m_list->font();
    bold.setBold(true);
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        // Bolds the fixed entry of the current choice; a current value is bolded by readPage
        // instead.
        if (item->data(ChoiceRole).isValid() && Choice(item->data(ChoiceRole).toInt()) == m_currentChoice
            && m_currentChoice != Choice::Value)
            item->setFont(bold);
    }
    m_list->setCurrentRow(0);

    // As wide as the widest entry (within reason), at least as the column; 16 entries high.
    const QFontMetrics metrics(m_list->font());
    int width = anchor.width();
    // Only the first 200 entries are measured, which bounds the cost on long lists.
    for (int i = 0; i < qMin(m_list->count(), 200); ++i)
        width = qMax(width, metrics.horizontalAdvance(m_list->item(i)->text()) + 32);
    const int rowHeight = qMax(metrics.height() + 2, m_list->sizeHintForRow(0));
    // Width is capped at 480 and height fits at most 16 rows plus 6: with 18-pixel rows and 20
    // entries, that gives 16 * 18 + 6 = 294.
    QRect geometry(anchor.bottomLeft() + QPoint(0, 1), QSize(qMin(width, 480), rowHeight * qMin(16, m_list->count()) + 6));
    if (const QScreen *screen = QGuiApplication::screenAt(anchor.center())) {
        const QRect area = screen->availableGeometry();
        // The popup flips above the anchor when it would pass the screen's bottom, and moves left
        // when it would pass the right edge; with no screen at the anchor it stays as placed.
        if (geometry.bottom() > area.bottom())
            geometry.moveBottom(anchor.top() - 1);
        if (geometry.right() > area.right())
            geometry.moveRight(area.right());
    }
    setGeometry(geometry);

    m_choice = Choice::None;
    // The local loop returns only when hideEvent calls m_quit, whether an entry was picked, Escape
    // pressed or a click outside closed the popup; m_choice stays None unless activate set it.
    QEventLoop loop;
    m_quit = [&loop] { loop.quit(); };
    shownPopup() = this;
    show();
    m_list->setFocus();
    loop.exec();
    // Cleared so that a later hide, outside exec(), quits no finished loop.
    m_quit = nullptr;
    shownPopup() = nullptr;
    return m_choice;
}

void ColumnFilterPopup::activate(QListWidgetItem *item)
{
    if (!item)
        return;
    if (item == m_more) {
        // After the page is read, this row holds the first new value, so the current row lands
        // there.
        const int row = m_list->row(item);
        // Inside the list's own event loop: a database error is shown here, once.
        runUserAction([this] { readPage(); });
        m_list->setCurrentRow(row);
        return;
    }
    if (item->data(ValueIndexRole).isValid()) {
        m_choice = Choice::Value;
        m_chosen = {item->text(), item->data(ValueIndexRole)};
    } else {
        m_choice = Choice(item->data(ChoiceRole).toInt());
    }
    // Hiding ends exec()'s loop through hideEvent.
    hide();
}

void ColumnFilterPopup::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    if (m_quit)
        m_quit();
}

bool ColumnFilterPopup::eventFilter(QObject *watched, QEvent *event)
{
    // Escape hides without a choice and Return or Enter activates the current entry. Both keys are
    // consumed so the list does not handle them as well.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            hide();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            activate(m_list->currentItem());
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
