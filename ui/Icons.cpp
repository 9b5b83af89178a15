#include "ui/Icons.h"

#include <QFileInfo>
#include <QIconEngine>
#include <QPainter>
#include <array>
#include <optional>

namespace {

struct ThemeName
{
    const char *context;
    const char *name;
};

// The one table of the image list: index -> Tango picture. Indexes 0 to 18 are the main
// menu's; the others serve the toolbars of the chooser, the template, master-data,
// customer, entry and query windows.
constexpr std::array<ThemeName, MenuImageCount> ImageTable{{
    {"places", "user-home"},                  // 0  企业帐户信息: the own company
    {"places", "network-server"},             // 1  银行信息
    {"mimetypes", "x-office-document-template"}, // 2  打印模版
    {"apps", "accessories-calculator"},       // 3  货币信息
    {"mimetypes", "x-office-address-book"},   // 4  客户信息
    {"actions", "document-new"},              // 5  票据填开
    {"actions", "system-search"},             // 6  票据查询
    {"actions", "system-lock-screen"},        // 7  修改密码
    {"apps", "system-users"},                 // 8  用户管理
    {"devices", "drive-harddisk"},            // 9  数据维护
    {"actions", "system-shutdown"},           // 10 退出系统
    {"apps", "preferences-desktop-theme"},    // 11 窗口风格
    {"apps", "preferences-system-windows"},   // 12 层叠窗口
    {"actions", "format-justify-fill"},       // 13 横向平铺: windows stacked in rows
    {"actions", "format-justify-center"},     // 14 纵向平铺
    {"actions", "go-bottom"},                 // 15 全部窗口最小化
    {"actions", "process-stop"},              // 16 关闭 (the active child window)
    {"apps", "help-browser"},                 // 17 帮助主题
    {"status", "dialog-information"},         // 18 关于
    {"actions", "system-log-out"},            // 19 退出 (close a window)
    {"actions", "list-add"},                  // 20 新增
    {"apps", "accessories-text-editor"},      // 21 修改
    {"actions", "edit-delete"},               // 22 删除
    {"actions", "document-save"},             // 23 保存
    {"actions", "document-print"},            // 24 打印
    {"actions", "edit-find"},                 // 25 查询
    {"mimetypes", "x-office-spreadsheet"},    // 26 导出 (to a spreadsheet)
    {"actions", "document-open"},             // 27 导入
    {"actions", "edit-copy"},                 // 28 复制
    {"actions", "edit-undo"},                 // 29 恢复
    {"actions", "go-jump"},                   // 30 选择
    {"actions", "mail-forward"},              // 31 出票进帐单
    {"actions", "mail-reply-sender"},         // 32 入票进帐单
}};

// The main toolbar's six pictures, as indexes of the image list.
constexpr std::array<int, 6> MainToolbarTable{0, 4, 5, 6, 7, 10};

constexpr std::array<int, 4> ThemeSizes{16, 22, 24, 32};

QString &themeFolder()
{
    static QString folder = QStringLiteral("/usr/share/icons/Tango");
    return folder;
}

std::array<std::optional<QIcon>, MenuImageCount> &cache()
{
    static std::array<std::optional<QIcon>, MenuImageCount> icons;
    return icons;
}

// Holds the theme files of one picture and reads them only when the picture is first drawn:
// a window full of menu entries costs no image reading until a menu opens.
class LazyThemeIcon : public QIconEngine
{
public:
    explicit LazyThemeIcon(QList<QPair<QString, int>> files) : m_files(std::move(files)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override { return icon().pixmap(size, mode, state); }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const auto &file : m_files)
            sizes << QSize(file.second, file.second);
        return sizes;
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    bool isNull() override { return m_files.isEmpty(); }
    QString key() const override { return QStringLiteral("TallyfernLazyThemeIcon"); }
    QIconEngine *clone() const override { return new LazyThemeIcon(*this); }

private:
    const QIcon &icon()
    {
        if (m_icon.isNull())
            for (const auto &file : m_files)
                m_icon.addFile(file.first, QSize(file.second, file.second));
        return m_icon;
    }
    QList<QPair<QString, int>> m_files;
    QIcon m_icon;
};

QIcon load(const char *context, const char *name)
{
    QList<QPair<QString, int>> files;
    const QString file = QLatin1String(context) + u'/' + QLatin1String(name) + QStringLiteral(".png");
    for (int size : ThemeSizes) {
        const QString path = themeFolder() + u'/' + QString::number(size) + u'x' + QString::number(size) + u'/' + file;
        if (QFileInfo::exists(path))
            files.append({path, size});
    }
    return files.isEmpty() ? QIcon() : QIcon(new LazyThemeIcon(std::move(files)));
}

} // namespace

QIcon MenuImage(int index)
{
    if (index < 0 || index >= MenuImageCount)
        return {};
    std::optional<QIcon> &slot = cache()[index];
    if (!slot)
        slot = load(ImageTable[index].context, ImageTable[index].name);
    return *slot;
}

QIcon MainToolbarImage(int index)
{
    if (index < 0 || index >= int(MainToolbarTable.size()))
        return {};
    return MenuImage(MainToolbarTable[index]);
}

QIcon ThemeImage(const char *context, const char *name)
{
    return load(context, name);
}

void SetIconThemeFolder(const QString &folder)
{
    themeFolder() = folder;
    cache().fill(std::nullopt);
}

QString IconThemeFolder()
{
    return themeFolder();
}
