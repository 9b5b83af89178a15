#include "ui/WindowTranslator.h"
#include "data/DataMUnit.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QWidget>

namespace {

// The properties a language file may set, as written in its keys.
constexpr const char *Properties[] = {"text", "title", "windowTitle", "toolTip", "statusTip", "placeholderText", "whatsThis"};

// The property "caption" stands for: a menu's title, an action's or a button's text, else a
// window's title.
const char *captionProperty(const QObject *object)
{
    if (qobject_cast<const QMenu *>(object))
        return "title";
    if (object->metaObject()->indexOfProperty("text") >= 0)
        return "text";
    return "windowTitle";
}

void translateObject(const QString &section, QObject *object)
{
    const QString name = object->objectName();
    if (name.isEmpty())
        return;
    const QMetaObject *meta = object->metaObject();
    for (const char *property : Properties) {
        if (meta->indexOfProperty(property) < 0)
            continue;
        const QString text = DataM->translate(section, name + u'.' + QLatin1String(property));
        if (!text.isEmpty())
            object->setProperty(property, text);
    }
    const QString caption = DataM->translate(section, name + QStringLiteral(".caption"));
    if (!caption.isEmpty())
        object->setProperty(captionProperty(object), caption);
}

// Walks the tree below object; an MDI child window is a window of its own, with its own section.
void translateTree(const QString &section, QObject *object)
{
    for (QObject *child : object->children()) {
        if (qobject_cast<QMdiSubWindow *>(child))
            continue;
        translateObject(section, child);
        translateTree(section, child);
    }
}

} // namespace

void TranslateWindow(QWidget *window)
{
    if (!window || !DataM)
        return;
    const QString section = window->objectName();
    if (section.isEmpty())
        return;
    translateObject(section, window);
    // Actions and menus are children of the window or of its menus, so one walk finds them all.
    translateTree(section, window);
}

void TranslateAllWindows()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (qobject_cast<QMenu *>(window))
            continue; // a menu is translated with the window that owns it
        TranslateWindow(window);
        // An MDI child is a window of its own, below the frame's tree.
        for (QMdiArea *area : window->findChildren<QMdiArea *>())
            for (QMdiSubWindow *sub : area->subWindowList())
                TranslateWindow(sub->widget());
    }
}
