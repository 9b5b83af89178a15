// The language manager's text files: one UTF-8 file per language, "[Section]" headers and
// "Name=Text" lines, where \n, \r and \\ in a text stand for LF, CR and a backslash.
// Messages sit in section "Strings"; windows translate their controls from their own sections.
#pragma once

#include <QHash>
#include <QString>

class LanguageStore
{
public:
    // Loads a file; a missing or unreadable file leaves the store empty and returns false.
    bool load(const QString &fileName);
    // The text of name in the section, or an empty text when the file lacks it.
    QString text(const QString &section, const QString &name) const;
    bool isEmpty() const { return m_texts.isEmpty(); }

private:
    QHash<QString, QString> m_texts; // "section\nname" -> text
};
