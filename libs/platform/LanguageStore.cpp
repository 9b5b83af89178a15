/*
 * Loads a language file into one hash keyed by the lowercased section and name joined with a
 * newline, so lookups ignore case. load clears the previous texts first, so a failed load leaves
 * the store empty. Lines before any header go to the section "".
 */
#include "libs/platform/LanguageStore.h"

#include <QFile>

namespace {
QString unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A lone backslash at the very end is kept as it is; any other escaped character, a
        // backslash included, stands for itself.
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar next = text[++i];
            out += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
        } else {
            out += text[i];
        }
    }
    return out;
}
} // namespace

bool LanguageStore::load(const QString &fileName)
{
    m_texts.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString section;
    const QString all = QString::fromUtf8(file.readAll());
    for (QStringView line : QStringView(all).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringView t = line.trimmed();
        if (t.isEmpty() || t.startsWith(u';'))
            continue;
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            section = t.mid(1, t.size() - 2).trimmed().toString().toLower();
            continue;
        }
        // The key is split from the untrimmed line and the text after "=" keeps its blanks; a
        // later duplicate name replaces the earlier text.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        m_texts.insert(section + u'\n' + line.left(eq).trimmed().toString().toLower(), unescape(line.mid(eq + 1)));
    }
    return true;
}

QString LanguageStore::text(const QString &section, const QString &name) const
{
    return m_texts.value(section.toLower() + u'\n' + name.toLower());
}
