// What the language tests read off a window: every interface text a user can meet in it (titles,
// labels, buttons, group titles, tool tips, place-holders, combo and tab items, grid column
// headers, menu and tool-bar entries down every submenu), each with where it was found. Data in
// grid cells and in edits is left out. The conversion check runs OpenCC over each text.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTreeView>
#include <QWidget>

#include <opencc.h>

struct FoundText
{
    QString where;
    QString text;
};

class TextWalk
{
public:
    QList<FoundText> texts;

    void window(QWidget *w, const QString &name)
    {
        add(name + QStringLiteral(" title"), w->windowTitle());
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            add(name + QStringLiteral(" frame title"), sub->windowTitle());
        widget(w, name);
        for (QWidget *child : w->findChildren<QWidget *>())
            widget(child, name + u'/' + label(child));
        // Actions held by the window itself (shortcuts, tool-bar entries not on a widget).
        for (QAction *a : w->findChildren<QAction *>())
            action(a, name + u'/' + label(a));
    }

private:
    QSet<const QObject *> m_menus;

    static QString label(const QObject *o)
    {
        return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
    }

    void add(const QString &where, QString text)
    {
        if (text.isEmpty())
            return;
        if (Qt::mightBeRichText(text))
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        // Kept with its accelerator mark, as the code and the language files write it.
        if (!text.trimmed().isEmpty())
            texts.append({where, text});
    }

    void action(QAction *a, const QString &where)
    {
        if (a->isSeparator())
            return;
        add(where, a->text());
        if (a->toolTip() != a->text() && a->toolTip() != QString(a->text()).remove(u'&'))
            add(where + QStringLiteral(" tip"), a->toolTip());
        add(where + QStringLiteral(" status"), a->statusTip());
        if (QMenu *m = a->menu())
            menu(m, where);
    }

    void menu(QMenu *m, const QString &where)
    {
        if (m_menus.contains(m))
            return;
        m_menus.insert(m);
        add(where, m->title());
        for (QAction *a : m->actions())
            action(a, where + u'>' + QString(a->text()).remove(u'&'));
    }

    void widget(QWidget *w, const QString &where)
    {
        add(where + QStringLiteral(" tip"), w->toolTip());
        // Captions a widget paints itself (the pictures of the paper forms) and names.
        for (const QString &drawn : w->property("drawnTexts").toStringList())
            add(where + QStringLiteral(" drawn"), drawn);
        add(where + QStringLiteral(" what"), w->whatsThis());
        for (QAction *a : w->actions())
            action(a, where + u'/' + label(a));
        if (auto *l = qobject_cast<QLabel *>(w))
            add(where, l->text());
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            add(where, b->text());
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            add(where, g->title());
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            add(where + QStringLiteral(" hint"), e->placeholderText());
        else if (auto *e = qobject_cast<QPlainTextEdit *>(w))
            add(where + QStringLiteral(" hint"), e->placeholderText());
        else if (auto *e = qobject_cast<QTextEdit *>(w))
            add(where + QStringLiteral(" hint"), e->placeholderText());
        else if (auto *m = qobject_cast<QMenu *>(w))
            menu(m, where);
        else if (auto *c = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < c->count(); ++i)
                add(where + QStringLiteral(" item"), c->itemText(i));
            add(where + QStringLiteral(" hint"), c->placeholderText());
        } else if (auto *t = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < t->count(); ++i) {
                add(where + QStringLiteral(" tab"), t->tabText(i));
                add(where + QStringLiteral(" tab tip"), t->tabToolTip(i));
            }
        } else if (auto *s = qobject_cast<QSpinBox *>(w)) {
            add(where + QStringLiteral(" prefix"), s->prefix());
            add(where + QStringLiteral(" suffix"), s->suffix());
            add(where + QStringLiteral(" special"), s->specialValueText());
        } else if (auto *s = qobject_cast<QDoubleSpinBox *>(w)) {
            add(where + QStringLiteral(" prefix"), s->prefix());
            add(where + QStringLiteral(" suffix"), s->suffix());
        } else if (auto *v = qobject_cast<QAbstractItemView *>(w)) {
            view(v, where);
        }
    }

    void view(QAbstractItemView *v, const QString &where)
    {
        QAbstractItemModel *model = v->model();
        if (!model)
            return;
        QHeaderView *header = nullptr;
        if (auto *t = qobject_cast<QTableView *>(v))
            header = t->horizontalHeader();
        else if (auto *t = qobject_cast<QTreeView *>(v))
            header = t->header();
        if (!header)
            return;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            add(where + QStringLiteral(" column %1").arg(c), model->headerData(c, Qt::Horizontal).toString());
            add(where + QStringLiteral(" column %1 tip").arg(c), model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString());
        }
    }
};

// OpenCC over UTF-8; s2t finds Simplified characters, t2s Traditional ones.
class Conversion
{
public:
    explicit Conversion(const char *config) : m_handle(opencc_open(config)) {}
    ~Conversion()
    {
        if (isOpen())
            opencc_close(m_handle);
    }
    Conversion(const Conversion &) = delete;
    Conversion &operator=(const Conversion &) = delete;
    bool isOpen() const { return m_handle != reinterpret_cast<opencc_t>(-1); }
    QString convert(const QString &text) const
    {
        const QByteArray in = text.toUtf8();
        char *out = opencc_convert_utf8(m_handle, in.constData(), size_t(in.size()));
        if (!out)
            return text;
        const QString result = QString::fromUtf8(out);
        opencc_convert_utf8_free(out);
        return result;
    }

private:
    opencc_t m_handle;
};

// Words of Latin letters a Chinese reader may meet: the product's name, the names of file kinds
// and keys as the keyboard and file names write them, the shipped user name that is typed at
// the first log-in, the letters of currency symbols (US$) and the number mark "No." that the
// banks print on their own forms.
inline bool isAllowedLatinWord(const QString &word)
{
    static const QSet<QString> allowed = {QStringLiteral("Tallyfern"), QStringLiteral("EMS"), QStringLiteral("PDF"),
                                          QStringLiteral("Excel"), QStringLiteral("xlsx"), QStringLiteral("xls"),
                                          QStringLiteral("ini"), QStringLiteral("Enter"), QStringLiteral("Esc"),
                                          QStringLiteral("Tab"), QStringLiteral("Ctrl"), QStringLiteral("Del"),
                                          QStringLiteral("sft"), QStringLiteral("rmp"), QStringLiteral("txt"),
                                          QStringLiteral("csv"), QStringLiteral("cm"), QStringLiteral("mm"),
                                          QStringLiteral("Linux"), QStringLiteral("updatetool"),
                                          QStringLiteral("exe"), QStringLiteral("admin"), QStringLiteral("US"),
                                          QStringLiteral("HK"), QStringLiteral("JP"), QStringLiteral("No"),
                                          QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                          QStringLiteral("bmp"), QStringLiteral("json"), QStringLiteral("PNG"),
                                          QStringLiteral("JPEG"), QStringLiteral("BMP")};
    return allowed.contains(word);
}

// The Latin words of a text that a Chinese reader should not meet.
inline QStringList englishWords(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    QStringList found;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        if (!isAllowedLatinWord(w))
            found << w;
    }
    return found;
}
