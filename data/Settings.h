// The settings-file routines: each call opens the file, reads or writes one value, and closes
// it, so every read sees the disk and every write reaches it at once. Booleans are "1"/"0".
#pragma once

#include <QString>

int IniReadInteger(const QString &fileName, const QString &section, const QString &key, int defaultValue);
QString IniReadString(const QString &fileName, const QString &section, const QString &key, const QString &defaultValue);
bool IniReadBool(const QString &fileName, const QString &section, const QString &key, bool defaultValue);
// Writes throw IniWriteError ("Unable to write to <file>") when the file cannot be written.
void IniWriteInteger(const QString &fileName, const QString &section, const QString &key, int value);
void IniWriteString(const QString &fileName, const QString &section, const QString &key, const QString &value);
void IniWriteBool(const QString &fileName, const QString &section, const QString &key, bool value);

// AppPath + "set.ini", the program's settings file (section "App").
QString SetIniFile();
inline const QString AppSection = QStringLiteral("App");
