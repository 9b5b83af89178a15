/*
 * Reads and rewrites INI files as lists of lines: readLines loads the whole file, the section and
 * key helpers classify each line, and read and write scan those lines with case-insensitive
 * matching. write edits the list in memory and then replaces the whole file through QSaveFile,
 * leaving comments and other lines as they were.
 */
#include "libs/platform/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <optional>

namespace {

constexpr int MaxValueLength = 2047;

// The exists flag is set before opening; a file that cannot be opened yields an empty list, so
// write then starts a fresh file.
QStringList readLines(const QString &fileName, bool *exists = nullptr)
{
    QFile file(fileName);
    if (exists)
        *exists = file.exists();
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // A UTF-8 byte-order mark would otherwise stick to the first section name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.remove(u'\r');
    QStringList lines = text.split(u'\n');
    // Drops the empty piece after a final newline, so a rewrite does not add one more blank line
    // each time.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// "[name]" (blanks around allowed) gives the name; anything else gives nothing.
std::optional<QString> sectionName(const QString &line)
{
    const QString t = line.trimmed();
    if (t.size() >= 2 && t.startsWith(u'[') && t.endsWith(u']'))
        return t.mid(1, t.size() - 2).trimmed();
    return std::nullopt;
}

// "key=value" gives the trimmed key; comment and blank lines give nothing.
std::optional<QString> keyName(const QString &line)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#'))
        return std::nullopt;
    const qsizetype eq = t.indexOf(u'=');
    // eq <= 0 rejects both lines without "=" and lines starting with "=", which have no key.
    if (eq <= 0)
        return std::nullopt;
    return t.left(eq).trimmed();
}

QString valueOf(const QString &line)
{
    // Splits at the first "=", so "a=b=c" has the value "b=c".
    QString v = line.mid(line.indexOf(u'=') + 1).trimmed();
    // The profile functions drop one pair of surrounding quotes.
    if (v.size() >= 2 && ((v.startsWith(u'"') && v.endsWith(u'"')) || (v.startsWith(u'\'') && v.endsWith(u'\''))))
        v = v.mid(1, v.size() - 2);
    return v;
}

bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QString> IniFile::read(const QString &fileName, const QString &section, const QString &key)
{
    bool inSection = false;
    for (const QString &line : readLines(fileName)) {
        if (auto s = sectionName(line)) {
            // A header with another name ends the section; a repeated header with the same name
            // enters it again, and the first matching key wins.
            inSection = same(*s, section);
            continue;
        }
        if (inSection) {
            // Values longer than MaxValueLength are cut to that many characters.
            if (auto k = keyName(line); k && same(*k, key))
                return valueOf(line).left(MaxValueLength);
        }
    }
    return std::nullopt;
}

void IniFile::write(const QString &fileName, const QString &section, const QString &key, const QString &value)
{
    QStringList lines = readLines(fileName);
    const QString entry = key + u'=' + value;
    qsizetype sectionStart = -1;
    // Stays at lines.size() when the section runs to the end of the file.
    qsizetype sectionEnd = lines.size(); // one past the last line of the section
    bool replaced = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (auto s = sectionName(lines[i])) {
            if (sectionStart >= 0) {
                sectionEnd = i;
                break;
            }
            if (same(*s, section))
                sectionStart = i;
            continue;
        }
        if (sectionStart >= 0) {
            if (auto k = keyName(lines[i]); k && same(*k, key)) {
                // Only the first matching key is replaced, and the whole line is rewritten with
                // the key as passed, so the old line's case and blanks are lost.
                lines[i] = entry;
                replaced = true;
                break;
            }
        }
    }
    if (!replaced) {
        if (sectionStart < 0) {
            // One blank line separates a new section from the text before it.
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines << QString();
            lines << u'[' + section + u']' << entry;
        } else {
            // Keep the new key beside its section's last key, before any blank separator lines.
            qsizetype at = sectionEnd;
            // With "[s]", "a=1", "", "[t]", sectionEnd is 3; the loop steps back to 2, so the
            // entry follows "a=1" and the blank line stays before "[t]".
            while (at > sectionStart + 1 && lines[at - 1].trimmed().isEmpty())
                --at;
            lines.insert(at, entry);
        }
    }

    QSaveFile file(fileName);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        const QByteArray bytes = (lines.join(u'\n') + u'\n').toUtf8();
        ok = file.write(bytes) == bytes.size();
        // commit runs even after a short write; the result is true only when both succeeded.
        ok = file.commit() && ok;
    }
    if (!ok)
        throw IniWriteError(QStringLiteral("Unable to write to %1").arg(fileName), fileName);
}
