// Where a restore puts the members it unpacks: a folder on disk, or memory for tests and
// fuzzing. A member is written to a device that the sink hands out and becomes visible
// only when it is committed whole, so a damaged archive never leaves half a file behind
// and never destroys the file it would have replaced.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

class QBuffer;
class QIODevice;
class QFile;

class ArchiveSink
{
public:
    virtual ~ArchiveSink() = default;

    // The target of a member whose (already checked) file name is `fileName`.
    virtual QString targetFor(const QString &fileName) const = 0;
    // Whether the target exists; when it does, its last-write time as a DOS date-time.
    virtual bool exists(const QString &target, quint32 *dosTime) const = 0;
    // Starts writing the target; nullptr when it cannot be created.
    virtual QIODevice *begin(const QString &target) = 0;
    // Finishes the started target and gives it the stored DOS date-time.
    virtual bool commit(quint32 dosTime) = 0;
    // Drops the started target; an existing file of that name stays as it was.
    virtual void discard() = 0;
    // Bytes that may still be written where the targets go; -1 when nothing limits them.
    virtual qint64 freeSpace() const { return -1; }
};

// Members become files of one folder. A target is written to a new file beside its final
// name and renamed over it at commit, which replaces a file or a symbolic link of that
// name (a link is never followed). The restored files are the input of the next step of a
// restore, not the only copy of anything, so they are not synced to the disk one by one.
class FolderSink : public ArchiveSink
{
public:
    explicit FolderSink(const QString &folder);
    ~FolderSink() override;

    QString targetFor(const QString &fileName) const override;
    bool exists(const QString &target, quint32 *dosTime) const override;
    QIODevice *begin(const QString &target) override;
    bool commit(quint32 dosTime) override;
    void discard() override;
    qint64 freeSpace() const override; // of the file system that holds the folder

private:
    QString m_folder;
    QString m_target;
    QString m_partName; // the file being written, until it is renamed or removed
    std::unique_ptr<QFile> m_file;
};

// Members become byte arrays; committed ones are kept by target name.
class MemorySink : public ArchiveSink
{
public:
    MemorySink();
    ~MemorySink() override;

    QString targetFor(const QString &fileName) const override { return fileName; }
    bool exists(const QString &target, quint32 *dosTime) const override;
    QIODevice *begin(const QString &target) override;
    bool commit(quint32 dosTime) override;
    void discard() override;

    struct Member
    {
        QByteArray data;
        quint32 dosTime = 0;
    };
    const QMap<QString, Member> &members() const { return m_members; }
    // Names in the order they were committed (a name committed twice appears twice).
    const QStringList &order() const { return m_order; }

private:
    QMap<QString, Member> m_members;
    QStringList m_order;
    QString m_target;
    std::unique_ptr<QBuffer> m_buffer;
};
