#include "ui/Skins.h"
#include "data/DataMUnit.h"

#include <QApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPalette>
#include <QWidget>

namespace {

// Set on every control before it is polished: true unless the control's Tag is 99. The rules of
// a skin match only controls where it is true, so a Tag-99 control is drawn by the plain style.
constexpr const char *SkinnedProperty = "tallyfernSkinned";

QString g_currentFile;

bool isSkinned(const QWidget *widget)
{
    const QVariant tag = widget->property(Skins::TagProperty);
    return !(tag.isValid() && tag.toInt() == Skins::DisableTag);
}

void mark(QWidget *widget)
{
    widget->setProperty(SkinnedProperty, isSkinned(widget));
}

// Marks each control as it is polished, which is before the style sheet is matched against it.
class SkinMarker : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType())
            mark(static_cast<QWidget *>(watched));
        return false;
    }
};

SkinMarker *g_marker = nullptr;

void installMarker()
{
    if (g_marker)
        return;
    g_marker = new SkinMarker(qApp);
    qApp->installEventFilter(g_marker);
    // Controls that exist already were polished before: mark them now.
    for (QWidget *widget : QApplication::allWidgets())
        mark(widget);
}

void removeMarker()
{
    delete g_marker;
    g_marker = nullptr;
}

// Inserts the skinned condition into the last compound of one selector, before its pseudo-states
// and sub-controls: "QMenuBar QMenu::item:selected" -> "QMenuBar QMenu[...]::item:selected".
QString narrowSelector(const QString &selector)
{
    const QString condition = QStringLiteral("[%1=\"true\"]").arg(QLatin1String(SkinnedProperty));
    qsizetype compoundStart = 0;
    int depth = 0;
    for (qsizetype i = 0; i < selector.size(); ++i) {
        const QChar c = selector.at(i);
        if (c == u'[')
            ++depth;
        else if (c == u']')
            --depth;
        else if (depth == 0 && (c.isSpace() || c == u'>'))
            compoundStart = i + 1;
    }
    depth = 0;
    for (qsizetype i = compoundStart; i < selector.size(); ++i) {
        const QChar c = selector.at(i);
        if (c == u'[')
            ++depth;
        else if (c == u']')
            --depth;
        else if (depth == 0 && c == u':')
            return selector.left(i) + condition + selector.mid(i);
    }
    return selector + condition;
}

QString stripComments(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QStringLiteral("/*"), i);
        if (open < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, open - i);
        const qsizetype close = text.indexOf(QStringLiteral("*/"), open + 2);
        if (close < 0)
            break;
        i = close + 2;
    }
    return out;
}

// The built-in look's highlight. Fusion's own blue gives the white text of a selected row a
// contrast of 3.7; a shade darker reaches 5. The skins set their own on top of it.
void applyBuiltInPalette()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QPalette palette = QApplication::palette();
    const QColor highlight(0x2a, 0x72, 0xb0);
    if (palette.color(QPalette::Active, QPalette::Highlight) == highlight)
        return;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, highlight);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    QApplication::setPalette(palette);
}

// The window layer's loader for start-up, which runs in the data module before any window; an
// empty name is the built-in look.
[[maybe_unused]] const bool registered = [] {
    SkinData1Load = [](const QString &name) {
        applyBuiltInPalette();
        return !name.isEmpty() && Skins::loadSkinFile(Skins::skinFile(name));
    };
    return true;
}();

} // namespace

namespace Skins {

QString skinFile(const QString &name)
{
    const QString folder = AppPath + QStringLiteral("skin/");
    const QString exact = folder + name + QStringLiteral(".skn");
    if (name.isEmpty() || QFileInfo::exists(exact))
        return exact;
    // Skin names are not case-sensitive ("Blue.skn" is the skin blue): look for the file only
    // when the exact name is not there.
    const QString wanted = name + QStringLiteral(".skn");
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.skn")}, QDir::Files);
    for (const QString &file : files)
        if (file.compare(wanted, Qt::CaseInsensitive) == 0)
            return folder + file;
    return exact;
}

QString narrowToSkinned(const QString &styleSheet)
{
    const QString text = stripComments(styleSheet);
    QString out;
    out.reserve(text.size() + text.size() / 4);
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'{', i);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u'}', open);
        if (close < 0)
            break;
        QStringList selectors;
        for (const QString &selector : text.mid(i, open - i).split(u',')) {
            const QString trimmed = selector.trimmed();
            if (!trimmed.isEmpty())
                selectors << narrowSelector(trimmed);
        }
        if (!selectors.isEmpty())
        {
            out += selectors.join(QStringLiteral(", "));
            out += u' ';
            out += QStringView(text).mid(open, close - open + 1);
            out += u'\n';
        }
        i = close + 1;
    }
    return out;
}

bool loadSkinFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString sheet = narrowToSkinned(QString::fromUtf8(file.readAll()));
    if (sheet.trimmed().isEmpty() || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    installMarker();
    qApp->setStyleSheet(sheet);
    g_currentFile = fileName;
    return true;
}

void loadDefault()
{
    applyBuiltInPalette();
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        app->setStyleSheet(QString());
    removeMarker();
    g_currentFile.clear();
}

bool isActive()
{
    return !g_currentFile.isEmpty();
}

QString currentFile()
{
    return g_currentFile;
}

} // namespace Skins
