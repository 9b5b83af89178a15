/*
 * Receives archive members by target name in two ways. FolderSink writes each member to a hidden
 * ".part" file beside its target and renames it into place on commit, so the target changes only
 * when the whole member was written. MemorySink keeps members' bytes and DOS times in a map, with
 * the order of commits in a list. Callers call begin for a device, write to it, then call commit
 * with the member's DOS time, or discard. Each sink holds at most one member in progress, and
 * exists reports an already present target.
 */
#include "libs/archive/ArchiveSink.h"

#include "libs/archive/DosDateTime.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

// An empty folder name means the current directory.
FolderSink::FolderSink(const QString &folder)
    : m_folder(folder.isEmpty() ? QStringLiteral(".") : folder)
{
}

// Removes a part file that was never committed.
FolderSink::~FolderSink()
{
    discard();
}

QString FolderSink::targetFor(const QString &fileName) const
{
    return QDir(m_folder).filePath(fileName);
}

bool FolderSink::exists(const QString &target, quint32 *dosTime) const
{
    const QFileInfo info(target);
    if (!info.exists())
        return false;
    if (dosTime)
        *dosTime = toDosDateTime(info.lastModified());
    return true;
}

// Returns nullptr if the folder cannot be made, if open fails for any reason but an existing name,
// or if all 16 names collide.
QIODevice *FolderSink::begin(const QString &target)
{
    discard();
    const QFileInfo info(target);
    if (!QDir().mkpath(info.absolutePath()))
        return nullptr;
    // A fresh name that no one else uses: created exclusively, with the permissions that
    // the user's umask gives any new file.
    for (int attempt = 0; attempt < 16 && !m_file; ++attempt) {
        // For example, target "a/report.xls" gives "a/.report.xls.<random base-36>.part". The file
        // name is cut to 64 characters.
        const QString part = info.absolutePath() + QStringLiteral("/.") + info.fileName().left(64) + u'.'
            + QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".part");
        // O_EXCL fails with EEXIST on a name already taken, which triggers a retry with a new
        // random number. O_NOFOLLOW refuses a symbolic link as the last component.
        const int fd = ::open(QFile::encodeName(part).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return nullptr;
        }
        auto file = std::make_unique<QFile>();
        // With AutoCloseHandle the QFile owns fd afterwards; if it cannot adopt fd, the descriptor
        // and the empty file are cleaned up here.
        if (!file->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            ::unlink(QFile::encodeName(part).constData());
            return nullptr;
        }
        m_file = std::move(file);
        m_partName = part;
    }
    m_target = target;
    return m_file.get();
}

bool FolderSink::commit(quint32 dosTime)
{
    if (!m_file)
        return false;
    // The time goes onto the written file before it takes the target's place: nothing
    // writes to it after this, and the rename keeps it.
    const QDateTime time = fromDosDateTime(dosTime);
    // A write error recorded during writing makes the commit fail.
    bool ok = m_file->error() == QFileDevice::NoError;
    // An invalid time from the DOS value leaves the file's own modification time.
    if (ok && time.isValid())
        m_file->setFileTime(time, QFileDevice::FileModificationTime);
    m_file->close();
    // The error is read again after close, since close can fail too; rename replaces any existing
    // target.
    ok = ok && m_file->error() == QFileDevice::NoError
        && ::rename(QFile::encodeName(m_partName).constData(), QFile::encodeName(m_target).constData()) == 0;
    m_file.reset();
    if (!ok)
        ::unlink(QFile::encodeName(m_partName).constData());
    m_partName.clear();
    return ok;
}

void FolderSink::discard()
{
    if (!m_file)
        return;
    m_file.reset();
    ::unlink(QFile::encodeName(m_partName).constData());
    m_partName.clear();
}

qint64 FolderSink::freeSpace() const
{
    // The folder may not exist yet: its nearest existing parent is on the same file system.
    QString path = QFileInfo(m_folder).absoluteFilePath();
    for (;;) {
        struct statvfs info;
        // Bytes available to unprivileged users, e.g. 1000 free blocks × 4096 bytes = 4,096,000.
        if (::statvfs(QFile::encodeName(path).constData(), &info) == 0)
            return qint64(info.f_bavail) * qint64(info.f_frsize);
        const QString parent = QFileInfo(path).absolutePath();
        // Gives -1 for any error other than a missing path, and at the root, whose parent is
        // itself.
        if (errno != ENOENT || parent == path)
            return -1;
        path = parent;
    }
}

MemorySink::MemorySink() = default;
MemorySink::~MemorySink() = default;

bool MemorySink::exists(const QString &target, quint32 *dosTime) const
{
    const auto it = m_members.constFind(target);
    if (it == m_members.constEnd())
        return false;
    if (dosTime)
        *dosTime = it->dosTime;
    return true;
}

// Any buffer in progress is replaced without being stored.
QIODevice *MemorySink::begin(const QString &target)
{
    m_target = target;
    m_buffer = std::make_unique<QBuffer>();
    m_buffer->open(QIODevice::WriteOnly);
    return m_buffer.get();
}

bool MemorySink::commit(quint32 dosTime)
{
    if (!m_buffer)
        return false;
    // Committing the same target again replaces its bytes and time in the map, while m_order gains
    // another entry.
    m_members.insert(m_target, Member{m_buffer->data(), dosTime});
    m_order.append(m_target);
    m_buffer.reset();
    return true;
}

void MemorySink::discard()
{
    // Members already committed stay.
    m_buffer.reset();
}
