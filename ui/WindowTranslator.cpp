#include "ui/WindowTranslator.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QWidget>

namespace {

// The properties a language file may set, as written in its keys.
constexpr const char *Properties[] = {"text", "title", "windowTitle", "toolTip", "statusTip", "placeholderText", "whatsThis"};

// Marks a window that has been translated at least once: it is walked again on every later
// translation, so its controls get their own texts back where a language leaves them out.
constexpr const char *TranslatedMark = "tallyfernTranslated";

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

QByteArray originalKey(const char *property)
{
    return QByteArrayLiteral("tallyfernOriginal.") + property;
}

// The sections of the current language file (lower case, as the language store keys them),
// read again only when the file in use changes, so a window the file does not name costs one
// lookup.
const QSet<QString> &languageSections()
{
    static QString loadedFile;
    static QDateTime loadedTime;
    static qint64 loadedSize = -1;
    static QSet<QString> sections;
    const QString file = AppPath + languageFileName(Language);
    const QFileInfo info(file);
    const QDateTime time = info.lastModified();
    const qint64 size = info.exists() ? info.size() : -1;
    if (file == loadedFile && time == loadedTime && size == loadedSize)
        return sections;
    loadedFile = file;
    loadedTime = time;
    loadedSize = size;
    sections.clear();
    QFile in(file);
    if (in.open(QIODevice::ReadOnly)) {
        const QString all = QString::fromUtf8(in.readAll());
        for (QStringView line : QStringView(all).split(u'\n')) {
            const QStringView t = line.trimmed();
            if (t.startsWith(u'[') && t.endsWith(u']'))
                sections.insert(t.mid(1, t.size() - 2).trimmed().toString().toLower());
        }
    }
    return sections;
}

// Whether a property of the object is a text of the interface that the section [Texts] may
// translate by its wording: never the text of an edit, which is data.
bool isInterfaceText(const QObject *object, const char *property)
{
    if (qstrcmp(property, "text") != 0)
        return true;
    return qobject_cast<const QLabel *>(object) || qobject_cast<const QAbstractButton *>(object)
           || qobject_cast<const QAction *>(object);
}

// The items of a fixed list (not typed into) that the section [Texts] names; each keeps its own
// wording in a role of its own, for the way back.
constexpr int OriginalItemRole = Qt::UserRole + 0x5446;

// Gives an item its text in the language: keep(own) stores the item's own wording the first
// time it changes, set(text) shows the text.
template <typename Keep, typename Set>
void translateItem(const QVariant &original, const QString &current, Keep keep, Set set)
{
    const QString own = original.isValid() ? original.toString() : current;
    const QString text = InterfaceText(own);
    if (text != own && !original.isValid())
        keep(own);
    if (text != current)
        set(text);
}

void translateItems(QComboBox *combo)
{
    if (combo->isEditable())
        return;
    for (int i = 0; i < combo->count(); ++i)
        translateItem(
            combo->itemData(i, OriginalItemRole), combo->itemText(i),
            [&](const QString &own) { combo->setItemData(i, own, OriginalItemRole); },
            [&](const QString &text) { combo->setItemText(i, text); });
}

void translateHeader(QTableWidget *table)
{
    for (int c = 0; c < table->columnCount(); ++c) {
        if (QTableWidgetItem *item = table->horizontalHeaderItem(c))
            translateItem(
                item->data(OriginalItemRole), item->text(), [&](const QString &own) { item->setData(OriginalItemRole, own); },
                [&](const QString &text) { item->setText(text); });
    }
}

void translateObject(const QString &section, QObject *object)
{
    if (auto *combo = qobject_cast<QComboBox *>(object))
        translateItems(combo);
    else if (auto *table = qobject_cast<QTableWidget *>(object))
        translateHeader(table);
    const QString name = object->objectName();
    const QMetaObject *meta = object->metaObject();
    const QString caption = name.isEmpty() ? QString() : DataM->translate(section, name + QStringLiteral(".caption"));
    const char *captionTarget = captionProperty(object);
    for (const char *property : Properties) {
        if (meta->indexOfProperty(property) < 0)
            continue;
        QString text = name.isEmpty() ? QString() : DataM->translate(section, name + u'.' + QLatin1String(property));
        if (text.isEmpty() && qstrcmp(property, captionTarget) == 0)
            text = caption;
        const QByteArray key = originalKey(property);
        const QVariant original = object->property(key.constData());
        // Texts the code writes without a key of their own are found by their wording.
        if (text.isEmpty() && isInterfaceText(object, property)) {
            const QString own = original.isValid() ? original.toString() : object->property(property).toString();
            const QString worded = InterfaceText(own);
            if (worded != own)
                text = worded;
        }
        if (!text.isEmpty()) {
            if (!original.isValid())
                object->setProperty(key.constData(), object->property(property));
            object->setProperty(property, text);
        } else if (original.isValid()) {
            object->setProperty(property, original);
        }
    }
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

// A window in the sense of the language file: a top-level window, or the window an MDI
// frame holds.
bool isTranslatedWindow(const QWidget *widget)
{
    if (widget->isWindow())
        return !qobject_cast<const QMenu *>(widget);
    return qobject_cast<const QMdiSubWindow *>(widget->parentWidget()) != nullptr;
}

class FirstShowTranslator : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Show reaches the filter before the window's own show handling, so texts the window
        // sets when it shows are not overwritten.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            // A window its own code has translated already (the main window) is not walked twice.
            if (!widget->objectName().isEmpty() && isTranslatedWindow(widget) && !m_seen.contains(widget)
                && !widget->property(TranslatedMark).toBool()) {
                m_seen.insert(widget);
                connect(widget, &QObject::destroyed, this, [this, widget] { m_seen.remove(widget); });
                TranslateWindow(widget);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QSet<const QObject *> m_seen;
};

} // namespace

void TranslateWindow(QWidget *window)
{
    if (!window || !DataM)
        return;
    const QString section = window->objectName();
    if (section.isEmpty())
        return;
    if (!window->property(TranslatedMark).toBool()) {
        const QSet<QString> &sections = languageSections();
        if (!sections.contains(section.toLower()) && !sections.contains(QStringLiteral("texts")))
            return; // nothing to set and nothing to give back
        window->setProperty(TranslatedMark, true);
    }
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

void InstallWindowTranslator()
{
    static QPointer<FirstShowTranslator> installed;
    if (installed || !qApp)
        return;
    installed = new FirstShowTranslator(qApp);
    qApp->installEventFilter(installed);
}

// Every window translates itself, whichever code opens it: the filter is in place as soon as
// the application object exists.
Q_COREAPP_STARTUP_FUNCTION(InstallWindowTranslator)
