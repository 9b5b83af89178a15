// The backup archive: packs the files named by a list of patterns into one archive written
// to a stream, and unpacks such an archive into a folder. The format is byte for byte the
// one other readers and writers of it use (see BackupFile.cpp for the layout). Progress
// and errors go to callbacks; this library never shows anything and never runs an event
// loop, so a caller that wants its windows painted during a long run pumps events in
// its OnProgress handler.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class ArchiveCodePage;
class ArchiveSink;
class BlockCompressor;
class BlockExpander;
class QDir;
class QIODevice;

enum TCompressionLevel { clFastest, clNone, clDefault, clMax };
enum TRestoreMode { rmAll, rmNoOverwrite, rmNewer, rmExisting, rmExistingNewer };

// Error codes and their texts (BackupErrorText).
enum BackupError {
    NoBackupError = 0,
    CannotReadFileError = 1,
    OverwriteFailedError = 2,
    CannotReadArchiveError = 3,
    CannotWriteArchiveError = 4,
    InvalidArchiveTypeError = 5,
    CompressionError = 6,
    FileIdListError = 7,
    DiskFullError = 8, // a restore would leave less than FreeSpaceReserve where it writes
};

class TBackupFile;

// Percent runs from 0 to 100; clearing Continue stops the run (the result is then false).
using TProgressEvent = std::function<void(TBackupFile &sender, const QString &Filename, int Percent, bool &Continue)>;
// Before a member is written: may change the target (a full path for a folder restore)
// and the decision. FA is the member's stored DOS date-time.
using TRestoreFileEvent = std::function<void(TBackupFile &sender, QString &Filename, qint32 FA, bool &DoRestore)>;
// After a member's data is written, before it gets its date-time and takes its place.
using TFileRestoredEvent = std::function<void(TBackupFile &sender, const QString &Filename, QIODevice &Stream)>;
// Receives every error that the archive reports (see ShowBackupError).
using TBackupErrorEvent = std::function<void(TBackupFile &sender, int Error, const QString &ErrString)>;

QString BackupErrorText(int code);

class TBackupFile
{
public:
    TBackupFile();
    ~TBackupFile();
    TBackupFile(const TBackupFile &) = delete;
    TBackupFile &operator=(const TBackupFile &) = delete;

    static QString Version() { return QStringLiteral("5.00"); }

    // A restore keeps this much free where it writes: it stops with DiskFullError, before the
    // disk is full, and before it writes anything when the archive's head declares more than
    // fits. It refuses as damaged an archive that holds more than its head declares (plus a
    // margin) or more members than it counts.
    static constexpr qint64 FreeSpaceReserve = 8 << 20;
    static constexpr qint64 RestoreMargin = 1 << 20;

    QString BackupTitle;
    TCompressionLevel CompressionLevel = clFastest;
    TRestoreMode RestoreMode = rmAll;
    bool SaveFileID = false; // also store the list of archived files as the first member

    TProgressEvent OnProgress;
    TRestoreFileEvent OnRestoreFile;
    TFileRestoredEvent OnFileRestored;
    TBackupErrorEvent OnError;

    // Writes a whole archive of the files that the patterns name ("folder/*.*"; a trailing
    // " /s" also searches every subfolder) at the stream's position. True only when the
    // archive was completed and the stream took every byte.
    bool BackupToStream(const QStringList &files, QIODevice *stream);
    // Restores the archive at the stream's position into the folder (created as needed).
    // True only when the archive was read to its end marker without an error.
    bool RestoreFromStream(QIODevice *stream, const QString &folder);
    bool RestoreFromStream(QIODevice *stream, ArchiveSink &sink);

    // Hands the error to OnError. Without a handler nothing is shown (this library has no
    // user interface): the caller reads ErrorCode() and BackupErrorText().
    void ShowBackupError(int code);

    // State of the current or last run.
    int ErrorCode() const { return m_error; }
    bool Busy() const { return m_busy; }
    QString ArchiveTitle() const { return m_title; }   // the title read by the last restore
    int FileCount() const { return m_fileCount; }      // from the head
    int FilesDone() const { return m_filesDone; }
    qint64 TotalSize() const { return m_totalSize; }
    qint64 BytesRead() const { return m_bytesRead; }
    qint64 BytesWritten() const { return m_bytesWritten; }
    // After DiskFullError: the space the restore needs at least (FreeSpaceReserve included)
    // and the space that was free.
    qint64 SpaceNeeded() const { return m_spaceNeeded; }
    qint64 SpaceFree() const { return m_spaceFree; }
    QString CurrentName() const { return m_currentName; }

private:
    struct Collection;
    class Reader;

    bool WriteArchive(const QStringList &files, QIODevice &target);
    void CollectFiles(const QString &entry, Collection &collection);
    void collectFolder(const QDir &dir, const QString &pattern, bool recursive, Collection &collection);
    bool CompressBlocks(QIODevice &source, QIODevice &target);
    bool writeBytes(QIODevice &target, const QByteArray &bytes);
    bool writeMember(QIODevice &target, const QString &name, quint32 dosTime);

    bool ReadArchive(Reader &source, ArchiveSink &sink);
    bool ExpandBlocks(Reader &source, QIODevice *target, ArchiveSink *sink);
    bool enoughSpace(const ArchiveSink &sink, qint64 needed);
    void failWriting(const ArchiveSink &sink);

    void raiseProgress(int percent);
    void progress(qint64 done);
    void fail(int code);

    int m_error = NoBackupError;
    bool m_continue = true;
    bool m_busy = false;
    QString m_title;
    int m_fileCount = 0;
    int m_filesDone = 0;
    qint64 m_totalSize = 0;
    qint64 m_bytesRead = 0;
    qint64 m_bytesWritten = 0;
    qint64 m_writeLimit = -1;     // what the head declares, plus the margin; -1: not declared
    qint64 m_nextSpaceCheck = 0;  // bytes written when the free space is looked at again
    qint64 m_spaceNeeded = 0;
    qint64 m_spaceFree = 0;
    QString m_currentName;
    // Scratch of one run: one zlib state per direction, one block on each side.
    std::unique_ptr<BlockCompressor> m_compressor;
    std::unique_ptr<BlockExpander> m_expander;
    std::unique_ptr<ArchiveCodePage> m_codePage;
    std::vector<char> m_in;
    std::vector<char> m_out;
    qint64 m_progressTotal = 0;             // what percentages are taken of
    QIODevice *m_progressStream = nullptr;  // set: percentages by position in this stream
    qint64 m_progressBase = 0;              // where the archive starts in that stream
};
