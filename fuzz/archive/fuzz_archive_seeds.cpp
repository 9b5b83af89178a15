// Writes the seed corpus of the archive fuzzers: the golden archives of the tests (empty,
// one empty file, one raw 16 KiB block) and archives with compressed blocks, a file list,
// Chinese names and stored Windows paths.
#include "libs/archive/BackupFile.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>
#include <random>

namespace {

// A fixed seed gives the same bytes on every run; each byte is the low eight bits of one generator
// value.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    std::mt19937 generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(generator() & 0xFF);
    return bytes;
}

QByteArray tableText(qsizetype size)
{
    QByteArray text;
    // Rows are added until the text reaches at least `size`, then it is cut to exactly `size`, so
    // the last row may end part-way; for example, id 3 gives Money="111.00".
    for (int id = 1; text.size() < size; ++id)
        text += "<z:row ID=\"" + QByteArray::number(id) + "\" Money=\"" + QByteArray::number(id * 37 % 100000) + ".00\"/>\r\n";
    text.truncate(size);
    return text;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // A short write counts as a failure, like a file that cannot be opened.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return false;
    // A fixed time keeps the seeds the same from run to run.
    file.setFileTime(QDateTime(QDate(2024, 1, 15), QTime(10, 30, 20)), QFileDevice::FileModificationTime);
    return true;
}

bool archiveOf(const QList<QPair<QString, QByteArray>> &files, const QString &title, bool fileList, const QString &out)
{
    QTemporaryDir dir;
    for (const auto &[name, data] : files) {
        if (!writeFile(dir.filePath(name), data))
            return false;
    }
    TBackupFile archive;
    archive.BackupTitle = title;
    // `fileList` decides whether the archive stores its file list.
    archive.SaveFileID = fileList;
    QFile target(out);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    return archive.BackupToStream({dir.path() + QStringLiteral("/*.*")}, &target);
}

void put32(QByteArray &bytes, qint32 value)
{
    char raw[4];
    // Always little-endian, whatever the host's byte order.
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

// Member names as other writers store them: full Windows paths.
QByteArray windowsPaths()
{
    // Built by hand rather than by TBackupFile, so the member name keeps its backslashes and drive
    // colon as they are.
    QByteArray bytes;
    put32(bytes, 0);
    put32(bytes, 5);
    put32(bytes, 1);
    const QByteArray name = "c:\\temp\\save.dat\\_sql.txt";
    put32(bytes, qint32(name.size()));
    bytes += name;
    put32(bytes, 0x582F53CA);
    bytes += QByteArray("EC2\0", 4);
    put32(bytes, -5);
    bytes += "hello";
    put32(bytes, 0);
    put32(bytes, 0);
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path()))
        return 1;
    // The && chain stops at the first failure, and no later seed is written then.
    bool ok = archiveOf({}, {}, false, out.filePath("empty-archive"))
        && archiveOf({{"Empty.TXT", {}}}, {}, false, out.filePath("one-empty-file"))
        && archiveOf({{"random.bin", randomBytes(16384, 20240115)}}, QStringLiteral("备份"), false, out.filePath("raw-block"))
        && archiveOf({{"_SQL.Txt", "Select * from bank\r\n"},
                      {"_TblMap.txt", "Dat00001\r\n"},
                      {"Dat00001", tableText(40000)},
                      {QStringLiteral("账单.xml"), randomBytes(300, 7)},
                      {"empty", {}}},
                     QStringLiteral("备份"), true, out.filePath("package-members"));
    QFile paths(out.filePath("windows-paths"));
    // The hand-built archive counts as written when the file opens and at least one byte goes in.
    ok = ok && paths.open(QIODevice::WriteOnly) && paths.write(windowsPaths()) > 0;
    return ok ? 0 : 1;
}
