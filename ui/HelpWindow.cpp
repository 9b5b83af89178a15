#include "ui/HelpWindow.h"
#include "ui/Icons.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

DesktopOpener &desktopOpener()
{
    static DesktopOpener opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return opener;
}

QPointer<THelpFrm> helpFrm;

// Reads the manual as the desktop's browser shows it. The rich-text engine lays a picture that
// stands between blocks into the block before it (a list item grows as tall as the picture),
// so each picture gets a paragraph of its own.
class ManualBrowser : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl &name) override
    {
        QVariant resource = QTextBrowser::loadResource(type, name);
        if (type != QTextDocument::HtmlResource)
            return resource;
        QString html = resource.typeId() == QMetaType::QByteArray ? QString::fromUtf8(resource.toByteArray()) : resource.toString();
        static const QRegularExpression picture(QStringLiteral("(<img\\b[^>]*>)"), QRegularExpression::CaseInsensitiveOption);
        html.replace(picture, QStringLiteral("<p>\\1</p>"));
        return html;
    }
};

} // namespace

THelpFrm::THelpFrm(const QString &file, QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpFrm"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    TBBack = bar->addAction(ThemeImage("actions", "go-previous"), QStringLiteral("后退"));
    TBForward = bar->addAction(ThemeImage("actions", "go-next"), QStringLiteral("前进"));
    TBHome = bar->addAction(ThemeImage("actions", "go-home"), QStringLiteral("目录"));
    bar->addSeparator();
    TBClose = bar->addAction(MenuImage(19), QStringLiteral("关闭"));
    TBBack->setShortcut(QKeySequence(QKeySequence::Back));
    TBForward->setShortcut(QKeySequence(QKeySequence::Forward));
    TBClose->setShortcut(QKeySequence(Qt::Key_Escape));

    Browser = new ManualBrowser(this);
    Browser->setObjectName(QStringLiteral("Browser"));
    Browser->setOpenExternalLinks(true);
    Browser->setSearchPaths({QFileInfo(file).absolutePath()});
    Browser->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(Browser, 1);

    TBBack->setEnabled(false);
    TBForward->setEnabled(false);
    connect(Browser, &QTextBrowser::backwardAvailable, TBBack, &QAction::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, TBForward, &QAction::setEnabled);
    connect(TBBack, &QAction::triggered, Browser, &QTextBrowser::backward);
    connect(TBForward, &QAction::triggered, Browser, &QTextBrowser::forward);
    connect(TBHome, &QAction::triggered, Browser, &QTextBrowser::home);
    connect(TBClose, &QAction::triggered, this, &QWidget::close);
    // The window's title is the manual's own.
    const auto title = [this] { setWindowTitle(Browser->documentTitle()); };
    connect(Browser, &QTextBrowser::sourceChanged, this, title);
    title();

    // Wide enough for the manual's lines and pictures, never larger than the screen, and in
    // the middle of it.
    QSize size(1020, 760);
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        size = size.boundedTo(area.size() * 9 / 10);
        resize(size);
        move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    } else {
        resize(size);
    }
}

void OpenHelpFile(const QString &file, QWidget *owner)
{
    if (desktopOpener()(QUrl::fromLocalFile(file)))
        return;
    // No desktop handler for HTML here (or it failed): the manual opens in our own window.
    const QString path = QFileInfo(file).absoluteFilePath();
    // The window keeps the manual it shows; another one (the other language's) replaces it.
    if (helpFrm && helpFrm->property("manual").toString() != path) {
        helpFrm->close();
        helpFrm = nullptr;
    }
    if (!helpFrm) {
        helpFrm = new THelpFrm(path, owner);
        helpFrm->setProperty("manual", path);
    }
    helpFrm->show();
    helpFrm->raise();
    helpFrm->activateWindow();
}

DesktopOpener SetDesktopOpener(DesktopOpener opener)
{
    std::swap(desktopOpener(), opener);
    return opener;
}
