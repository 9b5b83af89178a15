#include "admin/OpenPreviewDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QStyle>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Room added to the right of the dialog's controls for the pane (the width the dialog's
// layout gives the standard controls is left as it is).
constexpr int PaneWidth = 200;
constexpr int PaneTop = 35;    // the text pane starts this far below the top
constexpr int PaneMargin = 8;  // and ends this far inside the right and bottom edges
// The dialog's size when it first shows, before it grows for a long folder name.
constexpr int DefaultWidth = 860;
constexpr int DefaultHeight = 460;

// The face of the program's language (the application's font), at the pane's 9 points: a
// Traditional text is drawn in the Traditional face, as in every other window.
QFont previewFont()
{
    QFont font = QApplication::font();
    font.setPointSize(9);
    return font;
}

bool isRegularFile(const QByteArray &path)
{
    struct stat info;
    return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// The file list's sizes as the clerk's file manager gives them: KB (a small file as 1 KB), MB,
// GB, in place of Qt's "bytes", "KiB" and "MiB", words no Chinese translation of Qt changes.
class FileSizeProxy : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || index.column() != 1)
            return QIdentityProxyModel::data(index, role);
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        const QModelIndex source = mapToSource(index);
        if (!files || files->isDir(source))
            return QIdentityProxyModel::data(index, role);
        return sizeText(files->size(source));
    }

    static QString sizeText(qint64 bytes)
    {
        static const char *const units[] = {"KB", "MB", "GB", "TB"};
        double value = double(bytes) / 1024;
        int unit = 0;
        while (value >= 1024 && unit < 3) {
            value /= 1024;
            ++unit;
        }
        if (unit == 0 && bytes > 0 && value < 1)
            value = 1;
        return QLocale().toString(value, 'f', value < 10 && unit > 0 ? 1 : 0) + u' ' + QLatin1String(units[unit]);
    }
};

} // namespace

TOpenPreviewDialog::TOpenPreviewDialog(QWidget *owner)
    : QFileDialog(owner)
{
    // Always Qt's own dialog: a platform dialog has no room for the pane.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setSizeGripEnabled(false);

    m_scrollBox = new QFrame(this);
    m_scrollBox->setObjectName(QStringLiteral("ScrollBox"));
    m_scrollBox->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_scrollBox->setAutoFillBackground(true);
    m_scrollBox->setBackgroundRole(QPalette::Button);
    auto *boxLayout = new QVBoxLayout(m_scrollBox);
    boxLayout->setContentsMargins(1, 1, 1, 1);

    m_text = new QTextEdit(m_scrollBox);
    m_text->setObjectName(QStringLiteral("RichEdit"));
    m_text->setReadOnly(true);
    m_text->setFrameStyle(QFrame::NoFrame);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->setTabChangesFocus(true);
    m_text->setFont(previewFont());
    QPalette white = m_text->palette();
    white.setColor(QPalette::Base, Qt::white);
    m_text->setPalette(white);
    boxLayout->addWidget(m_text);

    m_hintPanel = new QFrame(this);
    m_hintPanel->setObjectName(QStringLiteral("HintPanel"));
    m_hintPanel->setFrameStyle(QFrame::NoFrame);
    auto *hintLayout = new QVBoxLayout(m_hintPanel);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    m_hintLabel = new QLabel(m_hintPanel);
    m_hintLabel->setObjectName(QStringLiteral("HintLabel"));
    m_hintLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = previewFont();
    bold.setBold(true);
    m_hintLabel->setFont(bold);
    hintLayout->addWidget(m_hintLabel);

    // Widen the dialog: its own layout keeps the controls left of the added room.
    if (auto *grid = layout()) {
        QMargins margins = grid->contentsMargins();
        margins.setRight(margins.right() + PaneWidth);
        grid->setContentsMargins(margins);
    }

    // The detail view as the clerk reads it: sizes in KB and MB, every column as wide as its
    // texts (the name column takes the rest).
    setProxyModel(new FileSizeProxy(this));
    if (auto *tree = findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = tree->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }

    // The list and the detail view share one selection model; a click, the arrow keys and
    // a typed name that matches an entry all move it (currentChanged misses the last).
    if (auto *list = findChild<QAbstractItemView *>(QStringLiteral("listView")); list && list->selectionModel()) {
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, list] {
            const QModelIndexList rows = list->selectionModel()->selectedRows();
            FireSelectionChange(rows.isEmpty() ? QString() : rows.first().data(QFileSystemModel::FilePathRole).toString());
        });
    }
    connect(this, &QDialog::finished, this, [this] { FireClose(); });
}

TOpenPreviewDialog::~TOpenPreviewDialog() = default;

QStringList TOpenPreviewDialog::nameFilterList() const
{
    // "Description|patterns|..." into Qt's "Description (patterns)"; "*.*" takes every
    // file here, dotted or not, as it did on the system these filters were written for.
    QStringList filters;
    const QStringList parts = Filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts.at(i + 1).split(u';', Qt::SkipEmptyParts);
        for (QString &pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == u"*.*")
                pattern = QStringLiteral("*");
        }
        filters << parts.at(i) + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters;
}

bool TOpenPreviewDialog::ShowDialog()
{
    setWindowTitle(Title.isEmpty() ? tr("Open") : Title);
    const QStringList filters = nameFilterList();
    if (!filters.isEmpty()) {
        setNameFilters(filters);
        selectNameFilter(filters.value(std::clamp(FilterIndex, 1, int(filters.size())) - 1));
    }
    if (!InitialDir.isEmpty())
        setDirectory(InitialDir);
    setDefaultSuffix(DefaultExt.isEmpty() ? QFileInfo(m_fileName).suffix() : DefaultExt);
    if (!m_fileName.isEmpty())
        selectFile(m_fileName);
    fitToContents();

    if (exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty())
        return false;
    m_fileName = chosen.first();
    const qsizetype index = filters.indexOf(selectedNameFilter());
    if (index >= 0)
        FilterIndex = int(index) + 1;
    return true;
}

void TOpenPreviewDialog::fitToContents()
{
    // Wide enough that the folder box shows the folder whole and the list its name, size and
    // date columns, in either language's face; never wider than the screen.
    ensurePolished();
    if (layout())
        layout()->activate();
    QSize size = sizeHint().expandedTo(QSize(DefaultWidth, DefaultHeight)).expandedTo(this->size());
    if (auto *lookIn = findChild<QComboBox *>(QStringLiteral("lookInCombo"))) {
        resize(size);
        layout()->activate();
        const QString folder = QDir::toNativeSeparators(directory().absolutePath());
        // Icon, arrow and frame around the text.
        const int needed = lookIn->fontMetrics().horizontalAdvance(folder) + lookIn->iconSize().width()
            + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 24;
        if (needed > lookIn->width())
            size.rwidth() += needed - lookIn->width();
    }
    if (const QScreen *screen = (parentWidget() ? parentWidget()->window()->screen() : QGuiApplication::primaryScreen())) {
        const QRect available = screen->availableGeometry();
        size = size.boundedTo(QSize(available.width() - 40, available.height() - 80));
    }
    resize(size);
}

QString TOpenPreviewDialog::FileName() const
{
    if (isVisible()) {
        const QStringList chosen = selectedFiles();
        return chosen.isEmpty() ? QString() : chosen.first();
    }
    return m_fileName;
}

void TOpenPreviewDialog::SetFileName(const QString &fileName)
{
    m_fileName = fileName;
}

void TOpenPreviewDialog::SetHintText(const QString &text)
{
    m_hintLabel->setText(text);
}

QRect TOpenPreviewDialog::GetStandardArea() const
{
    // The dialog's own layout keeps its controls left of the room added for the pane.
    if (!isVisible())
        return {};
    return QRect(0, 0, std::max(0, width() - PaneWidth), height());
}

void TOpenPreviewDialog::showEvent(QShowEvent *event)
{
    QFileDialog::showEvent(event);
    if (!event->spontaneous()) {
        centreOnScreen();
        FireShow();
    }
}

void TOpenPreviewDialog::resizeEvent(QResizeEvent *event)
{
    QFileDialog::resizeEvent(event);
    // The dialog is not meant to be resized, but a window manager may still do it.
    if (m_placed)
        placePreviewPane();
}

void TOpenPreviewDialog::centreOnScreen()
{
    // The screen of the window the user was working in, else of the owner, else the first.
    QWidget *active = QApplication::activeWindow();
    if (active == this)
        active = nullptr;
    QScreen *screen = active ? active->screen() : nullptr;
    if (!screen && parentWidget())
        screen = parentWidget()->window()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect monitor = screen->geometry();
    const QSize size = frameGeometry().size();
    move(monitor.left() + (monitor.width() - size.width()) / 2,
         monitor.top() + (monitor.height() - size.height()) / 3);
}

void TOpenPreviewDialog::placePreviewPane()
{
    const QRect client = rect();
    const QRect standard = GetStandardArea();
    const int left = standard.isEmpty() ? std::max(0, client.width() - PaneWidth) : standard.x() + standard.width();
    const int right = client.width() - PaneMargin;
    m_scrollBox->setGeometry(left, client.top() + PaneTop, right - left, client.height() - PaneMargin - PaneTop);
    m_hintPanel->setGeometry(left, client.top(), right - left, PaneTop - 1);
    m_scrollBox->raise();
    m_hintPanel->raise();
}

void TOpenPreviewDialog::FireShow()
{
    if (OnShow)
        OnShow(*this);
    m_scrollBox->setFont(font());
    placePreviewPane();
    m_placed = true;
    m_scrollBox->show();
    m_hintPanel->show();
    m_text->setVisible(true);
    m_text->clear();
    m_text->setAlignment(Qt::AlignLeft);
}

void TOpenPreviewDialog::FireSelectionChange(const QString &path)
{
    if (OnSelectionChange)
        OnSelectionChange(*this);
    m_text->clear();
    // Only regular files: a folder just empties the pane, and a pipe or a device is never
    // handed to a callback that would read it. stat itself does not open the file.
    if (OnPreview && !path.isEmpty() && isRegularFile(QFile::encodeName(path))) {
        try {
            OnPreview(*this, path);
        } catch (...) {
            // A preview that fails shows what it managed; the dialog goes on.
        }
    }
    m_text->viewport()->update();
}

void TOpenPreviewDialog::FireClose()
{
    if (OnClose)
        OnClose(*this);
    QToolTip::hideText();
}

QByteArray TOpenPreviewDialog::readFileStart(const QString &fileName, qint64 maxBytes, bool *ok)
{
    if (ok)
        *ok = false;
    const QByteArray path = QFile::encodeName(fileName);
    if (maxBytes < 0 || path.isEmpty() || !isRegularFile(path))
        return {};
    // Not blocking even if the name was swapped for a pipe since the check; the second
    // check on the open descriptor settles it.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat info;
    QByteArray data;
    bool good = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (good) {
        // Some files (under /proc) report a size of 0 and still have bytes.
        data.resize(info.st_size > 0 ? std::min<qint64>(maxBytes, info.st_size) : maxBytes);
        qint64 done = 0;
        while (done < data.size()) {
            const ssize_t got = ::read(fd, data.data() + done, size_t(data.size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                good = false;
                break;
            }
            if (got == 0)
                break;
            done += got;
        }
        data.resize(done);
    }
    ::close(fd);
    if (!good)
        return {};
    if (ok)
        *ok = true;
    return data;
}
