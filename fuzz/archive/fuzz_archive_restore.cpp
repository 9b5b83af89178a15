// Fuzzes the archive reader over any bytes: a random-access stream and a pipe-like one,
// restored into memory. Whatever the input, the reader ends without a crash, a large
// allocation (run with -malloc_limit_mb) or a hang, and keeps its promises about results.
#include "libs/archive/ArchiveSink.h"
#include "libs/archive/BackupFile.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class PipeDevice : public QIODevice
{
public:
    PipeDevice(const char *data, qint64 size) : m_data(data), m_size(size) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 size) override
    {
        // Short reads, as a pipe gives them.
        size = std::min<qint64>({size, m_size - m_at, 4096});
        std::memcpy(data, m_data + m_at, size_t(size));
        m_at += size;
        return size;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const char *m_data;
    qint64 m_size;
    qint64 m_at = 0;
};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void restoreOnce(QIODevice &device)
{
    TBackupFile archive;
    int reported = 0;
    archive.OnError = [&](TBackupFile &, int code, const QString &text) {
        reported = code;
        check(!text.isEmpty());
    };
    int last = 0;
    archive.OnProgress = [&](TBackupFile &, const QString &, int percent, bool &) {
        check(percent >= 0 && percent <= 100);
        last = percent;
    };
    MemorySink sink;
    const bool ok = archive.RestoreFromStream(&device, sink);
    check(!archive.Busy());
    if (ok) {
        check(archive.ErrorCode() == 0 && reported == 0 && last == 100);
        check(archive.FilesDone() == sink.order().size());
    }
    check(reported == 0 || reported == archive.ErrorCode());
    for (const QString &name : sink.order()) {
        check(!name.isEmpty() && name != u"." && name != u"..");
        check(!name.contains(u'/') && !name.contains(u'\\') && !name.contains(u':'));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    restoreOnce(buffer);
    PipeDevice pipe(reinterpret_cast<const char *>(data), qint64(size));
    restoreOnce(pipe);
    return 0;
}
