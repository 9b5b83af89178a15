// The machine-wide registry stand-in: string values under a key path, kept in one INI file
// per machine. Tests inject their own store.
#pragma once

#include <QString>
#include <memory>
#include <optional>

class RegistryStore
{
public:
    virtual ~RegistryStore() = default;
    // Opens the key, creating it when missing; false when it can be neither opened nor created.
    virtual bool openKey(const QString &keyPath) = 0;
    virtual std::optional<QString> readString(const QString &keyPath, const QString &name) const = 0;
};

// Keys are sections of an INI file, by default /etc/tallyfern/registry.ini (the environment
// variable TALLYFERN_REGISTRY names another file).
class FileRegistry : public RegistryStore
{
public:
    explicit FileRegistry(QString fileName = defaultFileName());
    static QString defaultFileName();
    bool openKey(const QString &keyPath) override;
    std::optional<QString> readString(const QString &keyPath, const QString &name) const override;

private:
    QString m_fileName;
};

// The store the program uses; tests replace it with setRegistry.
RegistryStore &registry();
void setRegistry(std::unique_ptr<RegistryStore> store);
