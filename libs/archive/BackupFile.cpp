#include "libs/archive/BackupFile.h"

#include "libs/archive/ArchiveSink.h"
#include "libs/archive/BlockCodec.h"
#include "libs/archive/CodePage.h"
#include "libs/archive/DosDateTime.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

// Archive layout. Integers are 32-bit signed little-endian; texts are GB18030 without a
// terminator.
//   head    title length T, title, total size of the files (capped at 2^31-1), file count
//   member  name length N > 0, name, DOS date-time, block stream
//   end     0 (a zero name length)
// Block stream of one file's data:
//   "EC2" 0x00, then per chunk of up to 16,384 bytes its length L and |L| bytes (a whole
//   zlib stream when L > 0, the raw chunk when L < 0), then 0.
// Member names are the bare lower-case file names; other writers store full Windows paths,
// so a reader keeps only what follows the last separator.

namespace {

using ArchiveFormat::ChunkSize;

// Far above anything a writer produces (Windows paths stop at 32,767 UTF-16 units), and
// small enough that a damaged length never turns into a large allocation.
constexpr qint32 MaxTitleLength = 64 * 1024;
constexpr qint32 MaxNameLength = 64 * 1024;

const QByteArray FileListName = QByteArrayLiteral("FILE:LIST");
const QByteArray NextDiskPrefix = QByteArrayLiteral("NEXT:DISK");

// Raised inside the reader for an archive that is damaged or ends too early.
struct ArchiveDamaged
{
    int code;
};

int zlibLevel(TCompressionLevel level)
{
    switch (level) {
    case clNone: return 0;
    case clDefault: return -1;
    case clMax: return 9;
    case clFastest: break;
    }
    return 1;
}

void putInt32(QByteArray &bytes, qint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

// The file part of a stored name, or nothing when it could not be a plain file name in the
// target folder: whatever a name says, its file is written into that folder and nowhere else.
std::optional<QString> memberFileName(const QString &stored)
{
    const qsizetype cut = std::max({stored.lastIndexOf(u'\\'), stored.lastIndexOf(u'/'), stored.lastIndexOf(u':')});
    const QString name = stored.mid(cut + 1);
    if (name.isEmpty() || name == u"." || name == u"..")
        return std::nullopt;
    for (QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    return name;
}

} // namespace

QString BackupErrorText(int code)
{
    switch (code) {
    case CannotReadFileError: return QStringLiteral("Cannot read file");
    case OverwriteFailedError: return QStringLiteral("Overwriting file failed");
    case CannotReadArchiveError: return QStringLiteral("Cannot read archive");
    case CannotWriteArchiveError: return QStringLiteral("Cannot write to archive");
    case InvalidArchiveTypeError: return QStringLiteral("Invalid archive type");
    case CompressionError: return QStringLiteral("Compression error");
    case FileIdListError: return QStringLiteral("Cannot create temporary file to save the file IDs");
    case DiskFullError: return QStringLiteral("Not enough disk space");
    default: return QString();
    }
}

// Exact reads from the archive stream. On a random-access stream every length is first
// checked against the bytes that are left; a sequential stream simply ends.
class TBackupFile::Reader
{
public:
    explicit Reader(QIODevice &device)
        : m_device(device), m_sequential(device.isSequential()), m_end(m_sequential ? -1 : device.size())
    {
    }

    QIODevice &device() { return m_device; }
    bool sequential() const { return m_sequential; }

    void require(qint64 size)
    {
        if (!m_sequential && size > m_end - m_device.pos())
            throw ArchiveDamaged{CannotReadArchiveError};
    }

    void read(char *data, qint64 size)
    {
        qint64 done = 0;
        while (done < size) {
            const qint64 got = m_device.read(data + done, size - done);
            if (got < 0)
                throw ArchiveDamaged{CannotReadArchiveError};
            if (got == 0) {
                // Only a sequential stream (a pipe) may have more to come.
                if (!m_sequential || !m_device.waitForReadyRead(30000))
                    throw ArchiveDamaged{CannotReadArchiveError};
                continue;
            }
            done += got;
        }
    }

    qint32 int32()
    {
        char raw[4];
        read(raw, 4);
        return qFromLittleEndian<qint32>(raw);
    }

    QByteArray bytes(qint32 size)
    {
        require(size);
        QByteArray data(size, Qt::Uninitialized);
        read(data.data(), size);
        return data;
    }

    void skip(qint64 size, char *scratch)
    {
        require(size);
        if (!m_sequential) {
            if (!m_device.seek(m_device.pos() + size))
                throw ArchiveDamaged{CannotReadArchiveError};
            return;
        }
        while (size > 0) {
            const qint64 part = std::min<qint64>(size, ChunkSize);
            read(scratch, part);
            size -= part;
        }
    }

private:
    QIODevice &m_device;
    const bool m_sequential;
    const qint64 m_end;
};

TBackupFile::TBackupFile() = default;
TBackupFile::~TBackupFile() = default;

void TBackupFile::ShowBackupError(int code)
{
    if (OnError)
        OnError(*this, code, BackupErrorText(code));
}

void TBackupFile::fail(int code)
{
    // The first failure is the one reported; whatever follows from it is not.
    if (m_error == NoBackupError)
        m_error = code;
    m_continue = false;
}

void TBackupFile::raiseProgress(int percent)
{
    if (OnProgress)
        OnProgress(*this, m_currentName, percent, m_continue);
}

void TBackupFile::progress(qint64 done)
{
    if (!OnProgress)
        return;
    qint64 total = m_progressTotal;
    if (m_progressStream) {
        done = m_progressStream->pos() - m_progressBase;
        total = m_progressStream->size() - m_progressBase;
    }
    // 64-bit throughout: archives pass 2 GiB, and a total of 0 means all is done.
    const int percent = total > 0 ? int(std::clamp<qint64>(done * 100 / total, 0, 100)) : 100;
    OnProgress(*this, m_currentName, percent, m_continue);
}

// ---- Writing ------------------------------------------------------------------------------

struct TBackupFile::Collection
{
    struct File
    {
        QString path;       // as found on disk
        QString storedName; // the lower-case file name that goes into the archive
    };
    QList<File> files;
    QSet<QString> seen;     // absolute paths already taken
    QString excluded;       // the archive's own file, when it is one
};

// Windows patterns: "*.*" and "*" take every file, dotted or not.
void TBackupFile::collectFolder(const QDir &dir, const QString &pattern, bool recursive, Collection &collection)
{
    QStringList filters;
    if (pattern != u"*.*" && pattern != u"*")
        filters << pattern;
    // Regular files only (no pipes or devices, which would block or never end); names
    // match without regard to case, as they did where these patterns come from.
    const QFileInfoList entries = dir.entryInfoList(filters, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (collection.seen.contains(path))
            continue;
        if (!collection.excluded.isEmpty() && entry.canonicalFilePath() == collection.excluded)
            continue;
        collection.seen.insert(path);
        collection.files.append({path, entry.fileName().trimmed().toLower()});
    }
    if (!recursive)
        return;
    const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &folder : folders)
        collectFolder(QDir(folder.absoluteFilePath()), pattern, true, collection);
}

void TBackupFile::CollectFiles(const QString &entry, Collection &collection)
{
    // "/s" is a switch only as the last word: on this system "/s" also starts folder names.
    static const QRegularExpression subfolderSwitch(QStringLiteral("\\s/s$"), QRegularExpression::CaseInsensitiveOption);
    QString pattern = entry.trimmed();
    bool recursive = false;
    const QRegularExpressionMatch match = subfolderSwitch.match(pattern);
    if (match.hasMatch()) {
        recursive = true;
        pattern = pattern.left(match.capturedStart()).trimmed();
    }
    if (pattern.isEmpty())
        return;
    const QFileInfo info(pattern);
    if (info.fileName().isEmpty())
        return;
    collectFolder(info.dir(), info.fileName(), recursive, collection);
}

bool TBackupFile::writeBytes(QIODevice &target, const QByteArray &bytes)
{
    if (target.write(bytes) != bytes.size()) {
        fail(CannotWriteArchiveError);
        return false;
    }
    return true;
}

bool TBackupFile::writeMember(QIODevice &target, const QString &name, quint32 dosTime)
{
    bool encoded = false;
    const QByteArray raw = m_codePage->encode(name, &encoded);
    if (!encoded || raw.isEmpty() || raw.size() > MaxNameLength) {
        fail(CannotWriteArchiveError);
        return false;
    }
    QByteArray record;
    record.reserve(raw.size() + 8);
    putInt32(record, qint32(raw.size()));
    record.append(raw);
    putInt32(record, qint32(dosTime));
    return writeBytes(target, record);
}

bool TBackupFile::CompressBlocks(QIODevice &source, QIODevice &target)
{
    if (!writeBytes(target, QByteArray(ArchiveFormat::BlockMagic, 4)))
        return false;
    char *chunk = m_in.data();
    char *block = m_out.data(); // 4 bytes of length, then the block's bytes
    while (m_continue) {
        qint64 size = 0;
        while (size < ChunkSize) {
            const qint64 got = source.read(chunk + size, ChunkSize - size);
            if (got < 0) {
                fail(CannotWriteArchiveError);
                return false;
            }
            if (got == 0)
                break;
            size += got;
        }
        if (size == 0)
            break;
        m_bytesRead += size;
        const int packed = m_compressor->compress(chunk, int(size), block + 4);
        if (packed < 0) {
            fail(CompressionError);
            return false;
        }
        qint32 length = packed;
        if (packed == 0) {
            length = -qint32(size);
            std::memcpy(block + 4, chunk, size_t(size));
        }
        qToLittleEndian(length, block);
        const qint64 blockSize = 4 + qint64(std::abs(length));
        if (target.write(block, blockSize) != blockSize) {
            fail(CannotWriteArchiveError);
            return false;
        }
        progress(m_bytesRead);
        if (size < ChunkSize)
            break; // the file's end was reached
    }
    QByteArray end;
    putInt32(end, 0);
    return writeBytes(target, end);
}

bool TBackupFile::WriteArchive(const QStringList &files, QIODevice &target)
{
    m_error = NoBackupError;
    m_continue = true;
    m_filesDone = 0;
    m_bytesRead = 0;
    m_bytesWritten = 0;
    m_currentName.clear();
    m_progressStream = nullptr;
    raiseProgress(0);

    Collection collection;
    if (auto *file = qobject_cast<QFileDevice *>(&target); file && !file->fileName().isEmpty())
        collection.excluded = QFileInfo(file->fileName()).canonicalFilePath();
    for (const QString &entry : files)
        CollectFiles(entry, collection);
    m_fileCount = int(std::min<qsizetype>(collection.files.size(), INT_MAX));

    qint64 total = 0;
    QByteArray fileList;
    for (const auto &file : collection.files) {
        const QFileInfo info(file.path);
        if (!info.exists())
            continue;
        total += info.size();
        if (SaveFileID) {
            fileList += m_codePage->encode(file.storedName) + '\t'
                + QByteArray::number(toDosDateTime(info.lastModified())) + '='
                + QByteArray::number(info.size()) + "\r\n";
        }
    }
    total += fileList.size();
    m_totalSize = total;
    m_progressTotal = total;

    QByteArray head;
    const QByteArray title = m_codePage->encode(BackupTitle);
    putInt32(head, qint32(title.size()));
    head.append(title);
    // The head has 32 bits for the total; it only ever feeds progress percentages.
    putInt32(head, qint32(std::min<qint64>(total, INT_MAX)));
    putInt32(head, qint32(m_fileCount));
    writeBytes(target, head);

    if (m_continue && SaveFileID) {
        // The list lives in memory: there is no temporary file that could fail.
        QBuffer list(&fileList);
        list.open(QIODevice::ReadOnly);
        m_currentName = QString::fromLatin1(FileListName);
        if (writeMember(target, m_currentName, toDosDateTime(QDateTime::currentDateTime())))
            CompressBlocks(list, target);
    }

    for (const auto &file : collection.files) {
        if (!m_continue)
            break;
        QFile source(file.path);
        if (!source.exists())
            continue;
        if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            fail(CannotReadFileError);
            break;
        }
        m_currentName = file.storedName;
        if (!writeMember(target, file.storedName, toDosDateTime(QFileInfo(source).lastModified())))
            break;
        if (!CompressBlocks(source, target))
            break;
        ++m_filesDone;
    }

    bool written = false;
    if (m_continue) {
        QByteArray end;
        putInt32(end, 0);
        written = writeBytes(target, end);
        // Bytes still in a file's buffer are not yet in the archive: a full disk shows here.
        if (written) {
            if (auto *file = qobject_cast<QFileDevice *>(&target); file && !file->flush()) {
                fail(CannotWriteArchiveError);
                written = false;
            }
        }
    }

    raiseProgress(100);
    if (m_error != NoBackupError)
        ShowBackupError(m_error);
    return written && m_error == NoBackupError;
}

bool TBackupFile::BackupToStream(const QStringList &files, QIODevice *stream)
{
    // A handler that pumps events could start a second run on the same object.
    if (!stream || m_busy)
        return false;
    m_busy = true;
    bool ok = false;
    try {
        m_codePage = std::make_unique<ArchiveCodePage>();
        m_compressor = std::make_unique<BlockCompressor>(zlibLevel(CompressionLevel));
        m_in.resize(ChunkSize);
        m_out.resize(ChunkSize + 4);
        if (m_compressor->isValid()) {
            ok = WriteArchive(files, *stream);
        } else {
            m_error = CompressionError;
            ShowBackupError(m_error);
        }
    } catch (...) {
        ok = false;
    }
    m_compressor.reset();
    m_codePage.reset();
    m_in = {};
    m_out = {};
    m_busy = false;
    return ok;
}

// ---- Reading ------------------------------------------------------------------------------

// Whether `needed` more bytes leave the reserve free where the sink writes; records the
// figures of the refusal.
bool TBackupFile::enoughSpace(const ArchiveSink &sink, qint64 needed)
{
    const qint64 free = sink.freeSpace();
    if (free < 0 || free - needed >= FreeSpaceReserve)
        return true;
    m_spaceNeeded = needed + FreeSpaceReserve;
    m_spaceFree = free;
    return false;
}

// A target that could not be created or written: a full disk is told apart from the rest.
void TBackupFile::failWriting(const ArchiveSink &sink)
{
    fail(enoughSpace(sink, ChunkSize) ? CannotReadFileError : DiskFullError);
}

bool TBackupFile::ExpandBlocks(Reader &source, QIODevice *target, ArchiveSink *sink)
{
    char magic[4];
    source.read(magic, 4);
    if (std::memcmp(magic, ArchiveFormat::BlockMagic, 4) != 0)
        throw ArchiveDamaged{InvalidArchiveTypeError};
    char *block = m_in.data();
    char *chunk = m_out.data();
    while (m_continue) {
        const qint32 length = source.int32();
        if (length == 0)
            return true;
        // No writer makes a block longer than a chunk, and the buffers hold no more.
        if (length > ChunkSize || length < -ChunkSize)
            throw ArchiveDamaged{CannotReadArchiveError};
        const qint64 size = std::abs(length);
        if (!target) {
            source.skip(size, block);
            continue;
        }
        source.require(size);
        source.read(block, size);
        const char *data = block;
        qint64 produced = size;
        if (length > 0) {
            const int expanded = m_expander->expand(block, int(size), chunk);
            if (expanded < 0) {
                fail(CompressionError);
                return false;
            }
            data = chunk;
            produced = expanded;
        }
        // A few bytes of zlib make 16 KiB: an archive that holds more than it declares is
        // refused before it fills the disk.
        if (m_writeLimit >= 0 && m_bytesWritten + produced > m_writeLimit) {
            fail(CannotReadArchiveError);
            return false;
        }
        if (m_bytesWritten + produced >= m_nextSpaceCheck) {
            m_nextSpaceCheck = m_bytesWritten + produced + RestoreMargin;
            if (!enoughSpace(*sink, produced)) {
                fail(DiskFullError);
                return false;
            }
        }
        if (target->write(data, produced) != produced) {
            failWriting(*sink);
            return false;
        }
        m_bytesWritten += produced;
        progress(m_bytesWritten);
    }
    return false; // stopped through OnProgress before the end of this file's data
}

bool TBackupFile::ReadArchive(Reader &source, ArchiveSink &sink)
{
    m_error = NoBackupError;
    m_continue = true;
    m_filesDone = 0;
    m_bytesRead = 0;
    m_bytesWritten = 0;
    m_currentName.clear();
    m_title.clear();
    m_progressStream = nullptr;
    m_writeLimit = -1;
    m_nextSpaceCheck = 0;
    m_spaceNeeded = m_spaceFree = 0;

    const qint64 start = source.device().pos();
    const qint32 titleLength = source.int32();
    if (titleLength < 0 || titleLength > MaxTitleLength)
        throw ArchiveDamaged{CannotReadArchiveError};
    const QByteArray title = source.bytes(titleLength);
    m_title = m_codePage->decode(title).value_or(QString::fromLatin1(title));
    const qint32 total = source.int32();
    m_fileCount = source.int32();
    if (m_fileCount < 0)
        throw ArchiveDamaged{CannotReadArchiveError};
    m_totalSize = total;
    m_progressTotal = total;
    // The head's total bounds what is written. A capped total (archives past 2 GiB) or a
    // negative one (a writer that overflowed 32 bits) declares nothing; then only the free
    // space bounds it.
    if (total >= 0 && total < INT_MAX) {
        m_writeLimit = total + std::max<qint64>(RestoreMargin, total / 8);
        if (!enoughSpace(sink, total)) {
            fail(DiskFullError);
            raiseProgress(100);
            ShowBackupError(m_error);
            return false;
        }
    }
    // A head total that is missing or capped says nothing; the stream position does.
    if ((total <= 0 || total == INT_MAX) && !source.sequential()) {
        m_progressStream = &source.device();
        m_progressBase = start;
    }

    bool ended = false;
    qint64 members = 0;
    while (m_continue) {
        const qint32 nameLength = source.int32();
        if (nameLength == 0) {
            ended = true;
            break;
        }
        if (nameLength < 0 || nameLength > MaxNameLength)
            throw ArchiveDamaged{CannotReadArchiveError};
        const QByteArray rawName = source.bytes(nameLength);
        // A spanned archive continues in another file that a stream cannot reach.
        if (rawName.startsWith(NextDiskPrefix))
            throw ArchiveDamaged{CannotReadArchiveError};
        const qint32 stamp = source.int32();

        if (rawName.compare(FileListName, Qt::CaseInsensitive) == 0) {
            m_currentName = QString::fromLatin1(FileListName);
            ExpandBlocks(source, nullptr, nullptr);
            continue;
        }
        // Every member was counted in the head: more of them is damage, not data.
        if (++members > m_fileCount)
            throw ArchiveDamaged{CannotReadArchiveError};
        const std::optional<QString> storedName = m_codePage->decode(rawName);
        const std::optional<QString> fileName = storedName ? memberFileName(*storedName) : std::nullopt;
        if (!fileName)
            throw ArchiveDamaged{CannotReadArchiveError};

        QString target = sink.targetFor(*fileName);
        m_currentName = target;
        quint32 existingTime = 0;
        const bool exists = sink.exists(target, &existingTime);
        const bool newer = !exists || existingTime < quint32(stamp);
        bool restore = true;
        switch (RestoreMode) {
        case rmAll: restore = true; break;
        case rmNoOverwrite: restore = !exists; break;
        case rmNewer: restore = newer; break;
        case rmExisting: restore = exists; break;
        case rmExistingNewer: restore = exists && newer; break;
        }
        if (OnRestoreFile)
            OnRestoreFile(*this, target, stamp, restore);
        m_currentName = target;
        if (!restore) {
            ExpandBlocks(source, nullptr, nullptr);
            continue;
        }

        QIODevice *file = sink.begin(target);
        if (!file) {
            failWriting(sink);
            break;
        }
        bool expanded = false;
        try {
            expanded = ExpandBlocks(source, file, &sink);
        } catch (const ArchiveDamaged &) {
            // Damage inside a member that is being written counts against the file.
            fail(CannotReadFileError);
        }
        if (!expanded) {
            sink.discard();
            break;
        }
        if (OnFileRestored)
            OnFileRestored(*this, target, *file);
        if (!sink.commit(quint32(stamp))) {
            failWriting(sink);
            break;
        }
        ++m_filesDone;
    }

    raiseProgress(100);
    if (m_error != NoBackupError)
        ShowBackupError(m_error);
    return ended && m_continue && m_error == NoBackupError;
}

bool TBackupFile::RestoreFromStream(QIODevice *stream, const QString &folder)
{
    if (!stream)
        return false;
    FolderSink sink(folder);
    return RestoreFromStream(stream, sink);
}

bool TBackupFile::RestoreFromStream(QIODevice *stream, ArchiveSink &sink)
{
    if (!stream || m_busy)
        return false;
    m_busy = true;
    bool ok = false;
    try {
        m_codePage = std::make_unique<ArchiveCodePage>();
        m_expander = std::make_unique<BlockExpander>();
        m_in.resize(ChunkSize);
        m_out.resize(ChunkSize);
        if (m_expander->isValid()) {
            Reader reader(*stream);
            ok = ReadArchive(reader, sink);
        } else {
            m_error = CompressionError;
            ShowBackupError(m_error);
        }
    } catch (const ArchiveDamaged &damage) {
        // A damaged or cut-off archive ends the restore without a message; the code stays
        // readable. Members finished before the damage stay where they were written.
        sink.discard();
        m_error = damage.code;
    } catch (...) {
        sink.discard();
        ok = false;
    }
    m_progressStream = nullptr;
    m_expander.reset();
    m_codePage.reset();
    m_in = {};
    m_out = {};
    m_busy = false;
    return ok;
}
