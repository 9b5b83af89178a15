// Fuzzes the language file reader (CHS.txt, CHT.txt): any bytes in the file load without a
// crash or a hang, and look-ups in what was loaded stay safe.
#include "fuzz/FuzzCheck.h"
#include "libs/platform/LanguageStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir *folder = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    folder = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString file = folder->filePath(QStringLiteral("CHS.txt"));
    {
        QFile out(file);
        check(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size());
    }
    LanguageStore store;
    check(store.load(file));

    // Only "Name=Text" lines make entries.
    if (!bytes.contains('='))
        check(store.isEmpty());
    // Look-ups as the program makes them, and one by a name out of the input.
    (void)store.text(QStringLiteral("Strings"), QStringLiteral("SCnConnectError"));
    const QString text = QString::fromUtf8(bytes.left(64));
    (void)store.text(text.section(u'=', 0, 0), text.section(u'=', 1));
    return 0;
}
