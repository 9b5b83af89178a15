// INI profile files as the Windows profile functions kept them: sections and keys compared
// without regard to case, values as text, comments kept. UTF-8. A write replaces the file
// atomically, so a crash never leaves half a settings file.
#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

class IniWriteError : public std::runtime_error
{
public:
    explicit IniWriteError(const QString &message, const QString &fileName = QString())
        : std::runtime_error(message.toStdString()), m_message(message), m_fileName(fileName) {}
    QString message() const { return m_message; }
    // The file that could not be written.
    QString fileName() const { return m_fileName; }

private:
    QString m_message;
    QString m_fileName;
};

namespace IniFile {

// The stored text, or nothing when the file, section or key is missing. At most 2047 characters.
std::optional<QString> read(const QString &fileName, const QString &section, const QString &key);

// Writes one value; creates the file and the section when missing.
// Throws IniWriteError ("Unable to write to <file>") when the file cannot be written.
void write(const QString &fileName, const QString &section, const QString &key, const QString &value);

} // namespace IniFile
