/*
 * Reads and writes single settings values through IniFile. Integer and boolean reads parse the
 * stored text; when the key is absent or the text does not parse, the caller's default is
 * returned.
 */
#include "data/Settings.h"
#include "data/Globals.h"
#include "libs/platform/IniFile.h"

namespace {
std::optional<int> asInteger(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const QString t = text->trimmed();
    // Windows' reader took decimal and "0x" hexadecimal integers.
    const int v = t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) ? t.mid(2).toInt(&ok, 16) : t.toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}
} // namespace

int IniReadInteger(const QString &fileName, const QString &section, const QString &key, int defaultValue)
{
    return asInteger(IniFile::read(fileName, section, key)).value_or(defaultValue);
}

QString IniReadString(const QString &fileName, const QString &section, const QString &key, const QString &defaultValue)
{
    return IniFile::read(fileName, section, key).value_or(defaultValue);
}

bool IniReadBool(const QString &fileName, const QString &section, const QString &key, bool defaultValue)
{
    const auto v = asInteger(IniFile::read(fileName, section, key));
    // Any nonzero integer is true. "yes" is not an integer, so the default is returned.
    return v ? *v != 0 : defaultValue;
}

void IniWriteInteger(const QString &fileName, const QString &section, const QString &key, int value)
{
    IniFile::write(fileName, section, key, QString::number(value));
}

void IniWriteString(const QString &fileName, const QString &section, const QString &key, const QString &value)
{
    IniFile::write(fileName, section, key, value);
}

void IniWriteBool(const QString &fileName, const QString &section, const QString &key, bool value)
{
    IniFile::write(fileName, section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString SetIniFile()
{
    // AppPath is joined without a separator, so it must already end with one.
    return AppPath + QStringLiteral("set.ini");
}
