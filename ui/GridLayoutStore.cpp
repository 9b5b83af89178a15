/*
 * Saves and restores a table view's column layout in a per-window INI file, under the section
 * "Layout", and keeps header sections at least as wide as their texts. Columns are matched by key:
 * the caller's name for the column, or else its logical number. A layout therefore survives
 * columns being reordered in the model. save writes entries "ColumnN" in visual order, and restore
 * reads them back to move, size and hide sections. A HeaderTextGuard, one per header and found by
 * its object name, widens sections after style, font, language or geometry changes. restore
 * installs it and runs it once more after applying the stored widths.
 */
#include "ui/GridLayoutStore.h"
#include "data/Globals.h"
#include "libs/platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

const QString Section = QStringLiteral("Layout");
// Largest width restored, in pixels: a stored 9000 comes back as 4000.
constexpr int MaxWidth = 4000;

// The caller's key when there is a non-empty one for that logical index, else the number. With
// keys {"id", ""}, column 0 is "id", column 1 is "1" and column 5 is "5".
QString keyOf(const QStringList &keys, int logical)
{
    return logical < keys.size() && !keys[logical].isEmpty() ? keys[logical] : QString::number(logical);
}

int logicalOf(const QStringList &keys, const QHeaderView *header, const QString &key)
{
    // Scans the logical columns in order, so with duplicate keys the first one wins. Gives -1 when
    // no column has the key.
    for (int logical = 0; logical < header->count(); ++logical)
        if (keyOf(keys, logical) == key)
            return logical;
    return -1;
}

// A column's alignment as stored beside it ("AlignN" for "ColumnN"): left, right or center.
QString alignmentName(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    return QStringLiteral("left");
}

std::optional<Qt::Alignment> alignmentOf(const QString &name)
{
    // Any other text gives no value, including the empty one read for an absent entry, so the
    // column keeps its own alignment.
    if (name == u"left")
        return Qt::AlignLeft;
    if (name == u"right")
        return Qt::AlignRight;
    if (name == u"center")
        return Qt::AlignHCenter;
    return std::nullopt;
}

int readInt(const QString &file, const QString &key, int fallback)
{
    bool ok = false;
    const int v = IniFile::read(file, Section, key).value_or(QString()).toInt(&ok);
    return ok ? v : fallback;
}

// Widens the sections of one header that its texts do not fit. The work waits for the event
// loop, so that it measures with the look the header has just been given (a skin marks its
// controls while they are polished).
class HeaderTextGuard : public QObject
{
public:
    static constexpr const char *Name = "tallyfernHeaderTextGuard";

    static HeaderTextGuard *of(QHeaderView *header)
    {
        return static_cast<HeaderTextGuard *>(header->findChild<QObject *>(QLatin1String(Name), Qt::FindDirectChildrenOnly));
    }

    explicit HeaderTextGuard(QHeaderView *header) : QObject(header), m_header(header)
    {
        setObjectName(Name);
        header->installEventFilter(this);
        connect(header, &QHeaderView::sectionCountChanged, this, &HeaderTextGuard::schedule);
        connect(header, &QHeaderView::geometriesChanged, this, &HeaderTextGuard::schedule);
        schedule();
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::LanguageChange:
        case QEvent::Show:
            schedule();
            break;
        default:
            break;
        }
        return false;
    }

    void fit()
    {
        // Cleared first so that a change made while fitting, such as a resize, can schedule one
        // more pass. That pass finds every section wide enough and does nothing.
        m_scheduled = false;
        QHeaderView *header = m_header;
        if (!header)
            return;
        for (int logical = 0; logical < header->count(); ++logical) {
            if (header->isSectionHidden(logical))
                continue;
            // The size hint is the width the section's text needs. A narrower section is widened
            // to it; a wider one is never narrowed.
            const int needed = header->sectionSizeHint(logical);
            if (header->sectionSize(logical) < needed)
                header->resizeSection(logical, needed);
        }
    }

private:
    void schedule()
    {
        // Many triggers within one pass of the event loop collapse into a single fit. The zero
        // timer takes the guard as its context, so it does not fire once the guard is gone.
        if (m_scheduled)
            return;
        m_scheduled = true;
        QTimer::singleShot(0, this, [this] { fit(); });
    }

    QPointer<QHeaderView> m_header;
    bool m_scheduled = false;
};

} // namespace

void GridLayoutStore::keepHeaderTextsWhole(QHeaderView *header)
{
    // A null header does nothing, and a header that already has a guard keeps it, so repeated
    // calls never stack filters or connections.
    if (!header || HeaderTextGuard::of(header))
        return;
    auto *guard = new HeaderTextGuard(header);
    guard->fit(); // at once as well, for a window measured before it shows
}

QString GridLayoutStore::layoutFile(const QString &windowName)
{
    return AppPath + QStringLiteral("Layout/") + windowName + QStringLiteral(".ini");
}

bool GridLayoutStore::restore(QTableView *view, const QString &windowName, const QStringList &columnKeys,
                              GridLayoutExtras *extras)
{
    const QString file = layoutFile(windowName);
    keepHeaderTextsWhole(view->horizontalHeader());
    if (!QFileInfo(file).isFile())
        return false;
    QHeaderView *header = view->horizontalHeader();
    // A missing or non-numeric count reads as 0. Clamping to 0..1000 bounds the loop for a damaged
    // file.
    const int stored = qBound(0, readInt(file, QStringLiteral("Columns"), 0), 1000);
    int place = 0; // visual place of the next stored column that the view has
    for (int i = 0; i < stored; ++i) {
        // "key,width,visible"; the key itself may hold commas.
        const QStringList parts = IniFile::read(file, Section, QStringLiteral("Column%1").arg(i)).value_or(QString()).split(u',');
        if (parts.size() < 3)
            continue;
        // All but the last two parts form the key: "a,b,80,0" gives key "a,b", width 80, hidden.
        const QString key = parts.mid(0, parts.size() - 2).join(u',');
        const int logical = logicalOf(columnKeys, header, key);
        if (logical < 0)
            continue;
        // Stored columns take visual places 0, 1, 2 and so on in stored order, and columns the
        // file lacks end up after them. With view keys a, b, c and stored c then a, the order
        // becomes c, a, b.
        header->moveSection(header->visualIndex(logical), place++);
        bool ok = false;
        const int width = parts[parts.size() - 2].toInt(&ok);
        // A width that is not a number, or is 0 or less, keeps the current width.
        if (ok && width > 0)
            header->resizeSection(logical, qMin(width, MaxWidth));
        header->setSectionHidden(logical, parts.last() == u"0");
        if (extras) {
            const auto align = alignmentOf(IniFile::read(file, Section, QStringLiteral("Align%1").arg(i)).value_or(QString()));
            if (align)
                extras->alignments.insert(logical, *align);
        }
    }
    if (extras) {
        // Only names already in the caller's map are read. A name absent from the file keeps the
        // caller's value.
        for (auto it = extras->values.begin(); it != extras->values.end(); ++it)
            if (const auto stored = IniFile::read(file, Section, it.key()))
                it.value() = *stored;
    }
    if (view->isSortingEnabled()) {
        const QString sortKey = IniFile::read(file, Section, QStringLiteral("SortColumn")).value_or(QString());
        const int logical = sortKey.isEmpty() ? -1 : logicalOf(columnKeys, header, sortKey);
        if (logical >= 0) {
            // An empty or unknown sort key sorts nothing. SortOrder 1 means descending, and a
            // missing or other value means ascending.
            const auto order = readInt(file, QStringLiteral("SortOrder"), 0) == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
            view->sortByColumn(logical, order);
        }
    }
    // Run again now that stored widths are applied, so a too-narrow saved width is widened at once
    // rather than on the next event-loop pass.
    if (HeaderTextGuard *guard = HeaderTextGuard::of(header))
        guard->fit();
    return true;
}

void GridLayoutStore::save(const QTableView *view, const QString &windowName, const QStringList &columnKeys,
                          const GridLayoutExtras &extras)
{
    const QString file = layoutFile(windowName);
    const QString folder = QFileInfo(file).absolutePath();
    // Creates the "Layout" folder and any missing parents. On failure it throws before anything is
    // written.
    if (!QDir().mkpath(folder))
        throw IniWriteError(QStringLiteral("Unable to write to %1").arg(file), file);

    // Written beside the old file and put in its place at the end: the file is replaced as a
    // whole, and a failure halfway leaves the previous layout.
    const QString partial = file + QStringLiteral(".new");
    // Cleared so that the new file starts empty instead of from one left by an earlier failed
    // save.
    QFile::remove(partial);
    const QHeaderView *header = view->horizontalHeader();
    try {
        IniFile::write(partial, Section, QStringLiteral("Columns"), QString::number(header->count()));
        // Entries are numbered by visual place, which restore reads back as the column order.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            IniFile::write(partial, Section, QStringLiteral("Column%1").arg(visual),
                           keyOf(columnKeys, logical) + u',' + QString::number(header->sectionSize(logical)) + u','
                               + (header->isSectionHidden(logical) ? u'0' : u'1'));
            const auto align = extras.alignments.constFind(logical);
            if (align != extras.alignments.constEnd())
                IniFile::write(partial, Section, QStringLiteral("Align%1").arg(visual), alignmentName(*align));
        }
        for (auto it = extras.values.begin(); it != extras.values.end(); ++it)
            IniFile::write(partial, Section, it.key(), it.value());
        // Gives -1 when sorting is off. A section outside the header writes no sort entries, and
        // restore then leaves the order alone.
        const int sorted = view->isSortingEnabled() ? header->sortIndicatorSection() : -1;
        if (sorted >= 0 && sorted < header->count()) {
            IniFile::write(partial, Section, QStringLiteral("SortColumn"), keyOf(columnKeys, sorted));
            IniFile::write(partial, Section, QStringLiteral("SortOrder"),
                           header->sortIndicatorOrder() == Qt::DescendingOrder ? QStringLiteral("1") : QStringLiteral("0"));
        }
    } catch (const IniWriteError &) {
        // The partial file is removed and the error passed on; the layout file itself has not been
        // touched yet.
        QFile::remove(partial);
        throw;
    }
    // Moves the finished file to the layout's name. If the move fails, the partial file is removed
    // and the failure is thrown as an IniWriteError.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(file).constData()) != 0) {
        QFile::remove(partial);
        throw IniWriteError(QStringLiteral("Unable to write to %1").arg(file), file);
    }
}
