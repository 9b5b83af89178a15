#include "libs/platform/RegionalFormat.h"
#include "libs/platform/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {
QString storeFile()
{
    const QString fromEnv = qEnvironmentVariable("TALLYFERN_REGIONAL");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir::homePath() + QStringLiteral("/.config/tallyfern/regional.ini");
}
} // namespace

QString GetShortDateFormat()
{
    if (auto stored = IniFile::read(storeFile(), QStringLiteral("Regional"), QStringLiteral("sShortDate")))
        return *stored;
    const QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    // The Windows call read into 12 characters: a longer format came back empty.
    return format.size() > 11 ? QString() : format;
}

void SetShortDateFormat(const QString &format)
{
    const QString file = storeFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    try {
        IniFile::write(file, QStringLiteral("Regional"), QStringLiteral("sShortDate"), format);
    } catch (const IniWriteError &) {
        // As on Windows, a refused setting is ignored.
    }
}
