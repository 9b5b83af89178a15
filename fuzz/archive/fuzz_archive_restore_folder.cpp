// Fuzzes a restore into a real folder: whatever the member names say, nothing appears
// beside the target folder, and the folder holds only plain files.
#include "libs/archive/BackupFile.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Made once for the whole fuzzing run, and every input uses the same root; the inner folder is
    // emptied first, so files from the last input are never counted.
    static QTemporaryDir root;
    if (!root.isValid())
        std::abort();
    const QString target = root.filePath(QStringLiteral("inner/target"));
    QDir(root.filePath(QStringLiteral("inner"))).removeRecursively();

    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TBackupFile archive;
    // The result is not looked at: a failed restore must leave the same layout as a good one.
    archive.RestoreFromStream(&buffer, target);

    const QStringList beside = QDir(root.filePath(QStringLiteral("inner"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // inner may hold only the target folder, and may be empty when nothing was restored.
    if (!beside.isEmpty() && beside != QStringList{QStringLiteral("target")})
        std::abort();
    const QFileInfoList inside = QDir(target).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : inside) {
        // QFileInfo::isFile follows links, so a link to a file is caught by the separate isSymLink
        // test.
        if (!entry.isFile() || entry.isSymLink())
            std::abort();
    }
    // The root may hold nothing but inner, so a name that climbs above it is caught too.
    const QStringList top = QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (!top.isEmpty() && top != QStringList{QStringLiteral("inner")})
        std::abort();
    return 0;
}
