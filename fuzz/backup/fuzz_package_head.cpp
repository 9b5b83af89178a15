// Fuzzes the backup package's head as the open dialog's preview and the restore read it: the
// volume header (the first 136 bytes of a volume file) and the package head (signature, Info
// length, Info lines), from any bytes in a file. Whatever the bytes, reading ends without a
// crash; a volume header that was read writes and reads back the same, as far as the writer
// can hold its name.
#include "fuzz/FuzzCheck.h"
#include "admin/ADOBackUP.h"
#include "libs/archive/CodePage.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QTemporaryDir *folder = nullptr;
TADOBackUP *backup = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    folder = new QTemporaryDir;
    backup = new TADOBackUP;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    VolumeHeader header;
    if (VolumeHeader::fromBytes(bytes, header)) {
        check(header.packageName.size() <= 60);
        VolumeHeader again;
        check(VolumeHeader::fromBytes(header.toBytes(), again));
        check(std::memcmp(&again.time, &header.time, sizeof header.time) == 0);
        check(again.count == header.count && again.number == header.number && again.size == header.size);
        // The writer keeps names of at most 60 bytes (in the code page the header is written in).
        ArchiveCodePage codePage;
        if (codePage.encode(header.packageName).size() <= 60)
            check(again.packageName == header.packageName);
    }

    const QString file = folder->filePath(QStringLiteral("package.dat"));
    {
        QFile out(file);
        check(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size());
    }
    const bool signed_ = backup->ReadInfo(file);
    // A package's Info is at most 64 KiB of text; a file without the signature shows at most
    // its first seven bytes.
    check(backup->Info.join(QString()).size() <= 64 * 1024);
    if (!signed_)
        check(backup->Info.join(QString()).size() <= 7);
    return 0;
}
