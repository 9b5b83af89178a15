// The named translatable texts that code shows (messages, captions set in code, the pieces of
// the capital numerals). Each is a program-wide variable holding its current language's text.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <span>

#define MESSAGE(name, text) extern QString name;
#include "data/MessageTable.def"
#undef MESSAGE

struct MessageEntry
{
    const char *name;
    QString *value;
    const char16_t *defaultText; // Simplified Chinese
};

// Every entry, in table order.
std::span<const MessageEntry> messageTable();

// Replaces each entry by lookup(name); an entry the lookup lacks (empty) falls back to its
// Simplified default, so switching languages and back never leaves another language behind.
void translateMessages(const std::function<QString(const QString &name)> &lookup);

// Fills each "%s" of a translated text with the next argument by plain substitution (never as
// a format string); when the arguments run out, the last one fills the rest.
QString fillMessage(const QString &text, const QStringList &args);
inline QString fillMessage(const QString &text, const QString &arg) { return fillMessage(text, QStringList{arg}); }
