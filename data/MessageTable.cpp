#include "data/MessageTable.h"


#define MESSAGE(name, text) QString name = QString::fromUtf16(u"" text);
#include "data/MessageTable.def"
#undef MESSAGE

namespace {
// A plain array: deducing a std::array from this many entries exceeds clang's nesting limit.
const MessageEntry entries[] = {
#define MESSAGE(name, text) MessageEntry{#name, &name, u"" text},
#include "data/MessageTable.def"
#undef MESSAGE
};
} // namespace

std::span<const MessageEntry> messageTable()
{
    return entries;
}

void translateMessages(const std::function<QString(const QString &)> &lookup)
{
    for (const MessageEntry &e : entries) {
        const QString text = lookup ? lookup(QString::fromLatin1(e.name)) : QString();
        *e.value = text.isEmpty() ? QString::fromUtf16(e.defaultText) : text;
    }
}

QString fillMessage(const QString &text, const QStringList &args)
{
    // Scanned once, left to right: a "%" in an argument (typed by the user) is never read again.
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] == u's' && !args.isEmpty()) {
            out += args.at(qMin(next++, args.size() - 1));
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}
