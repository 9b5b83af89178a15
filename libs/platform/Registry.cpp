/*
 * FileRegistry maps key paths to INI sections read through IniFile. registry() lazily creates a
 * FileRegistry on the default file unless setRegistry installed another store first.
 */
#include "libs/platform/Registry.h"
#include "libs/platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

FileRegistry::FileRegistry(QString fileName) : m_fileName(std::move(fileName)) {}

QString FileRegistry::defaultFileName()
{
    const QString fromEnv = qEnvironmentVariable("TALLYFERN_REGISTRY");
    return fromEnv.isEmpty() ? QStringLiteral("/etc/tallyfern/registry.ini") : fromEnv;
}

bool FileRegistry::openKey(const QString &keyPath)
{
    // A key exists once its section does; creating it writes nothing but the section header.
    QFile file(m_fileName);
    // When the file exists, success only means it can be opened for reading; nothing is written to
    // it.
    if (file.exists())
        return file.open(QIODevice::ReadOnly);
    if (!QDir().mkpath(QFileInfo(m_fileName).absolutePath()))
        return false;
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Only a newly created file gets the header of this key.
    file.write(QStringLiteral("[%1]\n").arg(keyPath).toUtf8());
    return true;
}

std::optional<QString> FileRegistry::readString(const QString &keyPath, const QString &name) const
{
    return IniFile::read(m_fileName, keyPath, name);
}

namespace {
std::unique_ptr<RegistryStore> &storeSlot()
{
    static std::unique_ptr<RegistryStore> store;
    return store;
}
} // namespace

RegistryStore &registry()
{
    auto &store = storeSlot();
    // After setRegistry(nullptr), the next call creates a fresh default store.
    if (!store)
        store = std::make_unique<FileRegistry>();
    return *store;
}

void setRegistry(std::unique_ptr<RegistryStore> store)
{
    storeSlot() = std::move(store);
}
