// The backup archive: round trips, the exact bytes of the framing, and readers that meet
// cut-off or damaged archives, hostile member names and failing targets.
#include "ArchiveTestKit.h"

#include "libs/archive/ArchiveSink.h"
#include "libs/archive/BackupFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <zlib.h>

namespace {

// Every test file gets this modification time; its even seconds fit a DOS date-time exactly, since
// that format stores seconds in steps of two.
const QDateTime Stamp(QDate(2024, 1, 15), QTime(10, 30, 20));
constexpr quint32 StampDos = 0x582F53CA; // 2024-01-15 10:30:20 as a DOS date-time

// A failing QVERIFY here returns only from this helper, and the calling test goes on; the time is
// set after the flush so that no later write changes it.
void writeFile(const QString &path, const QByteArray &data, const QDateTime &time = Stamp)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(data), data.size());
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// A missing file reads as "<missing>", so a single QCOMPARE can tell an absent file from one that
// holds old or new data.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Returns whatever was written even when BackupToStream fails, so callers can inspect a partial
// archive, as stopThroughProgress does.
QByteArray backup(TBackupFile &archive, const QStringList &patterns, bool *ok = nullptr)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool done = archive.BackupToStream(patterns, &buffer);
    if (ok)
        *ok = done;
    return bytes;
}

// A stream that cannot seek, like a pipe: the reader must not rely on sizes or seeking.
class PipeDevice : public QIODevice
{
public:
    // Opens itself on construction; isSequential returning true leaves the reader without a size
    // and without seeking.
    explicit PipeDevice(const QByteArray &data) : m_data(data) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 size) override
    {
        // Gives no more than what is left, e.g. 10 bytes with 8 already read and 4 asked for
        // yields 2, and returns 0 once everything has been read.
        size = std::min<qint64>(size, m_data.size() - m_at);
        std::memcpy(data, m_data.constData() + m_at, size_t(size));
        m_at += size;
        return size;
    }
    // Writing is refused with -1, as the device is read-only.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_at = 0;
};

// Builds both devices and hands only the chosen one to the reader; the copy exists because QBuffer
// needs a non-const QByteArray to point at.
bool restore(TBackupFile &archive, const QByteArray &bytes, ArchiveSink &sink, bool sequential = false)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    PipeDevice pipe(bytes);
    return archive.RestoreFromStream(sequential ? static_cast<QIODevice *>(&pipe) : &buffer, sink);
}

// Four members covering a compressed block, a raw block, a one-byte tail and an empty file.
QByteArray sampleArchive(const QString &folder, QList<QByteArray> *contents)
{
    // The 100 bytes of text fit one compressed block, 16385 bytes give a full block plus a
    // one-byte block, random bytes stay raw, and the empty file has no blocks. The tests pair
    // walk.members[i] with contents[i], so they expect the archive to keep this order.
    const QList<QPair<QString, QByteArray>> files = {
        {"a.txt", kit::tableText(100)},
        {"b.dat", kit::tableText(16385, 2)},
        {"c.bin", kit::randomBytes(300, 3)},
        {"d.txt", QByteArray()},
    };
    for (const auto &[name, data] : files) {
        writeFile(folder + '/' + name, data);
        *contents << data;
    }
    TBackupFile archive;
    return backup(archive, {folder + "/*.*"});
}

QByteArray hexOf(const QByteArray &bytes)
{
    return bytes.toHex();
}

} // namespace

class TestBackupArchive : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void goldenVectors_data();
    void goldenVectors();
    void truncatedArchive_data();
    void truncatedArchive();
    void damagedArchive_data();
    void damagedArchive();
    void memberNames_data();
    void memberNames();
    void laterMemberReplacesEarlier();
    void linkInTheFolderIsReplacedNotFollowed();
    void damagedMemberLeavesTheOldFile();
    void restoreModes_data();
    void restoreModes();
    void chineseText();
    void fileIdList();
    void progressStaysInRange_data();
    void progressStaysInRange();
    void stopThroughProgress_data();
    void stopThroughProgress();
    void writeFailuresAreReported_data();
    void writeFailuresAreReported();
    void archiveHoldsNoMoreThanItDeclares_data();
    void archiveHoldsNoMoreThanItDeclares();
};

void TestBackupArchive::roundTrip_data()
{
    // The sizes straddle the 16,384-byte block: 16383 is one short block, 16384 exactly one, 16385
    // two with a one-byte second block, and 32768 exactly two.
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("16383") << kit::tableText(16383);
    QTest::newRow("16384, one block") << kit::tableText(16384);
    QTest::newRow("16385, two blocks") << kit::tableText(16385);
    QTest::newRow("32768") << kit::tableText(32768);
    QTest::newRow("16 KiB random, raw") << kit::randomBytes(16384, 7);
    QByteArray mixed;
    // Alternating 7000 random bytes and 5000 zeros makes 72,000 bytes, five blocks whose content
    // is partly compressible, so the choice between raw and compressed is made block by block.
    for (int i = 0; i < 12; ++i)
        mixed += i % 2 ? QByteArray(5000, '\0') : kit::randomBytes(7000, 100 + i);
    QTest::newRow("random and zeros") << mixed;
}

void TestBackupArchive::roundTrip()
{
    QFETCH(QByteArray, data);
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("in")));
    // The upper-case name checks that the member is stored as "data.bin" and restored under that
    // name.
    writeFile(dir.filePath("in/Data.BIN"), data);

    TBackupFile writer;
    QList<int> percents;
    // The percents must start at 0, end at 100 and never go down.
    writer.OnProgress = [&](TBackupFile &, const QString &, int percent, bool &) { percents << percent; };
    bool ok = false;
    const QByteArray bytes = backup(writer, {dir.filePath("in") + "/*.*"}, &ok);
    QVERIFY(ok);
    QCOMPARE(writer.ErrorCode(), 0);
    QCOMPARE(percents.first(), 0);
    QCOMPARE(percents.last(), 100);
    QVERIFY(std::is_sorted(percents.begin(), percents.end()));

    // Chunks of 16,384 bytes; a block is compressed only when that makes it smaller, and
    // then holds exactly what a fresh zlib stream at level 1 makes of the chunk.
    const kit::Walk walk = kit::walk(bytes);
    QCOMPARE(walk.members.size(), 1);
    const auto &member = walk.members.first();
    QCOMPARE(member.name, QByteArray("data.bin"));
    QCOMPARE(member.dosTime, StampDos);
    // Rounds up to whole blocks: 0 bytes give no block, 16384 give one, 16385 give two.
    QCOMPARE(member.lengths.size(), (data.size() + 16383) / 16384);
    for (int i = 0; i < member.lengths.size(); ++i) {
        const QByteArray chunk = data.mid(i * 16384, 16384);
        const QByteArray block = bytes.mid(member.blockAt[i] + 4, std::abs(member.lengths[i]));
        // compressBound sizes the buffer so that compress2 cannot run out of room.
        QByteArray fresh(int(compressBound(uLong(chunk.size()))), '\0');
        uLongf freshSize = uLongf(fresh.size());
        QCOMPARE(compress2(reinterpret_cast<Bytef *>(fresh.data()), &freshSize,
                           reinterpret_cast<const Bytef *>(chunk.constData()), uLong(chunk.size()), 1), Z_OK);
        fresh.truncate(int(freshSize));
        // A positive length marks a compressed block, which must equal a fresh level-1 stream byte
        // for byte; a negative one marks raw bytes, allowed only when compression would not have
        // made the chunk smaller.
        if (member.lengths[i] > 0) {
            QCOMPARE(block, fresh);
        } else {
            QCOMPARE(-member.lengths[i], chunk.size());
            QCOMPARE(block, chunk);
            QVERIFY(fresh.size() >= chunk.size());
        }
    }

    TBackupFile reader;
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    // The "out" folder does not exist yet; the restore is expected to create it.
    QVERIFY(reader.RestoreFromStream(&source, dir.filePath("out")));
    QCOMPARE(reader.ErrorCode(), 0);
    QCOMPARE(reader.FilesDone(), 1);
    const QFileInfo restored(dir.filePath("out/data.bin"));
    QCOMPARE(readFile(restored.filePath()), data);
    // The restored file gets its time back from the stored DOS date-time.
    QCOMPARE(restored.lastModified(), Stamp);
}

void TestBackupArchive::goldenVectors_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("framing"); // hex of the archive without the raw data bytes
    QTest::addColumn<QByteArray>("dataHash"); // SHA-256 of the data bytes, hex

    // An archive with no files is four zero words: title length, declared total, member count and
    // end marker.
    QTest::newRow("empty archive") << QString() << QByteArray() << QString()
                                   << QByteArray("00000000" "00000000" "00000000" "00000000") << QByteArray();
    // A member with no data has its name, DOS time and magic followed at once by the closing 0.
    QTest::newRow("one empty file") << "Empty.TXT" << QByteArray() << QString()
                                    << QByteArray("00000000" "00000000" "01000000"
                                                  "09000000" "656d7074792e747874" "ca532f58" "45433200" "00000000"
                                                  "00000000")
                                    << QByteArray();
    // A random 16 KiB file is one raw block; the row also carries a non-ASCII title, and its data
    // is checked through the hash rather than spelled out in the framing.
    QTest::newRow("16 KiB random, raw") << "random.bin" << kit::randomBytes(16384, 20240115) << QStringLiteral("备份")
                                        << QByteArray("04000000" "b1b8b7dd" "00400000" "01000000"
                                                      "0a000000" "72616e646f6d2e62696e" "ca532f58" "45433200"
                                                      "00c0ffff" "00000000" "00000000")
                                        << QByteArray("58be288a5371b0a6524b890b636d9f9cb4e3943e3d5fd544dd2c2aa0bf692572");
}

void TestBackupArchive::goldenVectors()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, title);
    QFETCH(QByteArray, framing);
    QFETCH(QByteArray, dataHash);

    QTemporaryDir dir;
    if (!fileName.isEmpty())
        writeFile(dir.filePath(fileName), content);
    TBackupFile archive;
    archive.BackupTitle = title;
    bool ok = false;
    QByteArray bytes = backup(archive, {dir.path() + "/*.*"}, &ok);
    QVERIFY(ok);
    if (!content.isEmpty()) {
        // The data starts 8 bytes past the magic, after the magic itself and the one block length;
        // this holds because the member has a single block.
        const qint64 at = bytes.indexOf(QByteArray("EC2\0", 4)) + 8;
        QCOMPARE(QCryptographicHash::hash(bytes.mid(at, content.size()), QCryptographicHash::Sha256).toHex(), dataHash);
        QCOMPARE(bytes.mid(at, content.size()), content);
        // With the data removed, only the framing is left to compare against the hex.
        bytes.remove(at, content.size());
    }
    QCOMPARE(hexOf(bytes), framing);
}

void TestBackupArchive::truncatedArchive_data()
{
    QTest::addColumn<bool>("sequential");
    QTest::newRow("file") << false;
    QTest::newRow("pipe") << true;
}

void TestBackupArchive::truncatedArchive()
{
    QFETCH(bool, sequential);
    QTemporaryDir dir;
    QList<QByteArray> contents;
    const QByteArray bytes = sampleArchive(dir.path(), &contents);
    const kit::Walk walk = kit::walk(bytes);
    QCOMPARE(walk.members.size(), 4);

    // Cut at every offset: the restore fails, and exactly the members that were whole
    // before the cut are there, intact.
    for (qint64 cut = 0; cut <= bytes.size(); ++cut) {
        TBackupFile archive;
        MemorySink sink;
        const bool ok = restore(archive, bytes.left(cut), sink, sequential);
        // Only the whole archive succeeds; a prefix ending after the last member but before the
        // end marker still fails.
        QVERIFY2(ok == (cut == bytes.size()), qPrintable(QString("cut at %1 of %2").arg(cut).arg(bytes.size())));
        // Whole members are those whose closing 0 lies before the cut, and the sink must hold
        // exactly those, in order.
        const auto whole = std::count_if(walk.members.begin(), walk.members.end(),
                                         [&](const kit::Walk::Member &m) { return m.end <= cut; });
        QCOMPARE(sink.order().size(), whole);
        for (int i = 0; i < whole; ++i)
            QCOMPARE(sink.members().value(QString::fromLatin1(walk.members[i].name)).data, contents[i]);
        if (!ok)
            QVERIFY(archive.ErrorCode() == CannotReadArchiveError || archive.ErrorCode() == CannotReadFileError);
    }
}

void TestBackupArchive::damagedArchive_data()
{
    QTest::addColumn<QString>("field");  // which field of the sample archive is damaged
    QTest::addColumn<int>("member");
    QTest::addColumn<qint64>("value");   // the new length, for length fields
    QTest::addColumn<bool>("skipping");  // restored with every member skipped
    QTest::addColumn<int>("restored");
    QTest::addColumn<int>("code");

    // 1 << 20 is 1,048,576.
    const qint64 past = 1 << 20;
    // In each row "restored" counts the members that come before the damaged one, so a damaged
    // title leaves nothing restored.
    QTest::newRow("title length -1") << "title" << 0 << qint64(-1) << false << 0 << 3;
    QTest::newRow("title length INT_MIN") << "title" << 0 << qint64(INT_MIN) << false << 0 << 3;
    QTest::newRow("title length INT_MAX") << "title" << 0 << qint64(INT_MAX) << false << 0 << 3;
    QTest::newRow("title length past the end") << "title" << 0 << qint64(60000) << false << 0 << 3;
    QTest::newRow("name length -1") << "name" << 1 << qint64(-1) << false << 1 << 3;
    QTest::newRow("name length INT_MIN") << "name" << 1 << qint64(INT_MIN) << false << 1 << 3;
    QTest::newRow("name length huge") << "name" << 1 << past << false << 1 << 3;
    QTest::newRow("name length past the end") << "name" << 1 << qint64(5000) << false << 1 << 3;
    QTest::newRow("block length 16385") << "block" << 1 << qint64(16385) << false << 1 << 1;
    QTest::newRow("block length -16385") << "block" << 1 << qint64(-16385) << false << 1 << 1;
    QTest::newRow("block length INT_MIN") << "block" << 1 << qint64(INT_MIN) << false << 1 << 1;
    QTest::newRow("block length INT_MAX") << "block" << 1 << qint64(INT_MAX) << false << 1 << 1;
    QTest::newRow("raw block past the end") << "block" << 2 << qint64(-16000) << false << 2 << 1;
    QTest::newRow("compressed block cut short") << "shorter" << 1 << qint64(0) << false << 1 << 6;
    QTest::newRow("compressed block damaged") << "zlib" << 1 << qint64(0) << false << 1 << 6;
    QTest::newRow("block magic") << "magic" << 1 << qint64(0) << false << 1 << 1;
    // These rows damage a member the reader skips, so the damage is met while walking its blocks
    // instead of while writing them.
    QTest::newRow("skipped: block length INT_MIN") << "block" << 2 << qint64(INT_MIN) << true << 0 << 3;
    QTest::newRow("skipped: block length 16385") << "block" << 2 << qint64(16385) << true << 0 << 3;
    QTest::newRow("skipped: raw block past the end") << "block" << 2 << qint64(-16000) << true << 0 << 3;
    QTest::newRow("skipped: block magic") << "magic" << 1 << qint64(0) << true << 0 << 5;
}

void TestBackupArchive::damagedArchive()
{
    QFETCH(QString, field);
    QFETCH(int, member);
    QFETCH(qint64, value);
    QFETCH(bool, skipping);
    QFETCH(int, restored);
    QFETCH(int, code);

    QTemporaryDir dir;
    QList<QByteArray> contents;
    QByteArray bytes = sampleArchive(dir.path(), &contents);
    const kit::Walk walk = kit::walk(bytes);
    const auto &m = walk.members.at(member);
    // title changes the title length, name the name length of the chosen member, block its first
    // block length; shorter drops one byte from the first block's stated length, zlib flips bits
    // in the middle of that block, and magic changes the magic's third byte.
    if (field == "title")
        kit::set32(bytes, 0, qint32(value));
    else if (field == "name")
        kit::set32(bytes, m.nameLengthAt, qint32(value));
    else if (field == "block")
        kit::set32(bytes, m.blockAt.first(), qint32(value));
    else if (field == "shorter")
        kit::set32(bytes, m.blockAt.first(), m.lengths.first() - 1);
    else if (field == "zlib")
        bytes[m.blockAt.first() + 4 + m.lengths.first() / 2] ^= 0x55;
    else if (field == "magic")
        bytes[m.magicAt + 2] = '3';
    // The shorter case only makes sense for a compressed first block, which has a positive length.
    QVERIFY(m.lengths.first() > 0 || field != "shorter");

    TBackupFile archive;
    // With rmExisting and an empty memory sink no member exists yet, so every member is skipped.
    archive.RestoreMode = skipping ? rmExisting : rmAll;
    int shown = 0;
    // Each reported error must carry the text BackupErrorText gives for its code.
    archive.OnError = [&](TBackupFile &, int error, const QString &text) {
        shown = error;
        QCOMPARE(text, BackupErrorText(error));
    };
    MemorySink sink;
    QVERIFY(!restore(archive, bytes, sink));
    QCOMPARE(archive.ErrorCode(), code);
    QCOMPARE(sink.order().size(), restored);
    for (int i = 0; i < restored; ++i)
        QCOMPARE(sink.members().value(QString::fromLatin1(walk.members[i].name)).data, contents[i]);
    // Failures of a member being written are reported; a damaged archive met elsewhere
    // only makes the restore fail.
    QCOMPARE(shown, code == CannotReadFileError || code == CompressionError ? code : 0);
}

void TestBackupArchive::memberNames_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("written"); // the one file written in the target folder

    QTest::newRow("plain") << QByteArray("plain.txt") << true << "plain.txt";
    QTest::newRow("windows path") << QByteArray("c:\\temp\\save.dat\\_sql.txt") << true << "_sql.txt";
    QTest::newRow("upper case as stored") << QByteArray("C:\\DATA\\README.TXT") << true << "README.TXT";
    QTest::newRow("absolute path") << QByteArray("/etc/passwd") << true << "passwd";
    QTest::newRow("parent steps") << QByteArray("..\\..\\evil.txt") << true << "evil.txt";
    QTest::newRow("parent steps, slashes") << QByteArray("../../evil.txt") << true << "evil.txt";
    QTest::newRow("drive-relative") << QByteArray("d:evil.txt") << true << "evil.txt";
    QTest::newRow("dot dot") << QByteArray("c:\\temp\\..") << false << "";
    QTest::newRow("dot") << QByteArray(".") << false << "";
    QTest::newRow("ends in a separator") << QByteArray("c:\\temp\\") << false << "";
    QTest::newRow("drive only") << QByteArray("c:") << false << "";
    QTest::newRow("control character") << QByteArray("a\x01.txt") << false << "";
    QTest::newRow("line feed") << QByteArray("a\nb") << false << "";
    QTest::newRow("next disk") << QByteArray("NEXT:DISK002") << false << "";
    QTest::newRow("file list is never written") << QByteArray("FILE:LIST") << true << "";
}

void TestBackupArchive::memberNames()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, ok);
    QFETCH(QString, written);

    QTemporaryDir dir;
    // An archive holding a single raw member whose data is "x".
    const QByteArray bytes = kit::archive({kit::rawMember(stored, StampDos, "x")});
    TBackupFile archive;
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    // The target is two levels deep and does not exist yet.
    QCOMPARE(archive.RestoreFromStream(&source, dir.filePath("out/inner")), ok);
    if (!ok)
        QCOMPARE(archive.ErrorCode(), CannotReadArchiveError);

    // Nothing anywhere but the one file inside the target folder (made only for a file).
    const QDir::Filters all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    // The "out" folder appears only when a file was written, so a refused or unwritten name
    // creates no folder.
    QCOMPARE(QDir(dir.path()).entryList(all), written.isEmpty() ? QStringList() : QStringList{"out"});
    const QStringList inside = QDir(dir.filePath("out/inner")).entryList(all);
    QCOMPARE(inside, written.isEmpty() ? QStringList() : QStringList{written});
    if (!written.isEmpty())
        QCOMPARE(readFile(dir.filePath("out/inner/" + written)), QByteArray("x"));
}

void TestBackupArchive::laterMemberReplacesEarlier()
{
    QTemporaryDir dir;
    // Both members end in x.txt, so they land on the same file; FilesDone counts both, and the
    // later one's data remains.
    const QByteArray bytes = kit::archive({kit::rawMember("c:\\a\\x.txt", StampDos, "first"),
                                           kit::rawMember("c:\\b\\x.txt", StampDos, "second")});
    TBackupFile archive;
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QVERIFY(archive.RestoreFromStream(&source, dir.path()));
    QCOMPARE(archive.FilesDone(), 2);
    QCOMPARE(readFile(dir.filePath("x.txt")), QByteArray("second"));
}

void TestBackupArchive::linkInTheFolderIsReplacedNotFollowed()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("outside.txt"), "keep");
    QVERIFY(QDir().mkpath(dir.filePath("out")));
    // The target name is a link to a file outside the folder; the restore must replace the link
    // with a regular file and leave the outside file as it was.
    QVERIFY(QFile::link(dir.filePath("outside.txt"), dir.filePath("out/x.txt")));
    TBackupFile archive;
    QBuffer source;
    source.setData(kit::archive({kit::rawMember("x.txt", StampDos, "member")}));
    source.open(QIODevice::ReadOnly);
    QVERIFY(archive.RestoreFromStream(&source, dir.filePath("out")));
    QCOMPARE(readFile(dir.filePath("outside.txt")), QByteArray("keep"));
    QVERIFY(!QFileInfo(dir.filePath("out/x.txt")).isSymLink());
    QCOMPARE(readFile(dir.filePath("out/x.txt")), QByteArray("member"));
}

void TestBackupArchive::damagedMemberLeavesTheOldFile()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("x.txt"), "old");
    writeFile(dir.filePath("y.txt"), "old");
    QByteArray bytes = kit::archive({kit::rawMember("x.txt", StampDos, "new x"), kit::rawMember("y.txt", StampDos, "new y")});
    bytes.chop(8); // the end of y's data and the end marker
    TBackupFile archive;
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QVERIFY(!archive.RestoreFromStream(&source, dir.path()));
    // x.txt was completed and replaced; y.txt broke off mid-member and keeps its old content.
    QCOMPARE(archive.ErrorCode(), CannotReadFileError);
    QCOMPARE(readFile(dir.filePath("x.txt")), QByteArray("new x"));
    QCOMPARE(readFile(dir.filePath("y.txt")), QByteArray("old"));
    // No unfinished file is left beside them.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             (QStringList{"x.txt", "y.txt"}));
}

void TestBackupArchive::restoreModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("target"); // missing, older or newer than the stored member
    QTest::addColumn<bool>("written");

    // For each mode: whether the member is written when the target is missing, older or newer than
    // the stored time.
    const struct { TRestoreMode mode; const char *name; bool missing, older, newer; } modes[] = {
        {rmAll, "rmAll", true, true, true},
        {rmNoOverwrite, "rmNoOverwrite", true, false, false},
        {rmNewer, "rmNewer", true, true, false},
        {rmExisting, "rmExisting", false, true, true},
        {rmExistingNewer, "rmExistingNewer", false, true, false},
    };
    for (const auto &m : modes) {
        QTest::addRow("%s, missing", m.name) << int(m.mode) << "missing" << m.missing;
        QTest::addRow("%s, older", m.name) << int(m.mode) << "older" << m.older;
        QTest::addRow("%s, newer", m.name) << int(m.mode) << "newer" << m.newer;
    }
}

void TestBackupArchive::restoreModes()
{
    QFETCH(int, mode);
    QFETCH(QString, target);
    QFETCH(bool, written);

    QTemporaryDir dir;
    // The older target is dated three years before Stamp and the newer one three years after; for
    // missing no file is made.
    if (target == "older")
        writeFile(dir.filePath("t.txt"), "old", Stamp.addYears(-3));
    else if (target == "newer")
        writeFile(dir.filePath("t.txt"), "old", Stamp.addYears(3));
    TBackupFile archive;
    archive.RestoreMode = TRestoreMode(mode);
    QBuffer source;
    source.setData(kit::archive({kit::rawMember("t.txt", StampDos, "new")}));
    source.open(QIODevice::ReadOnly);
    QVERIFY(archive.RestoreFromStream(&source, dir.path()));
    // A member that was not written leaves either no file or the old one.
    QCOMPARE(readFile(dir.filePath("t.txt")), written ? QByteArray("new") : target == "missing" ? QByteArray("<missing>") : QByteArray("old"));
    QCOMPARE(archive.FilesDone(), written ? 1 : 0);
}

void TestBackupArchive::chineseText()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("in")));
    writeFile(dir.filePath("in/账单.XML"), "<rows/>");
    TBackupFile writer;
    writer.BackupTitle = QStringLiteral("备份");
    const QByteArray bytes = backup(writer, {dir.filePath("in") + "/*.*"});
    // The title is stored as exactly these four bytes and read back by ArchiveTitle as the same
    // text.
    QCOMPARE(bytes.mid(4, 4), QByteArray::fromHex("b1b8b7dd"));
    QCOMPARE(kit::walk(bytes).members.first().name, QByteArray::fromHex("d5cbb5a52e786d6c")); // 账单.xml

    TBackupFile reader;
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QVERIFY(reader.RestoreFromStream(&source, dir.filePath("out")));
    QCOMPARE(reader.ArchiveTitle(), QStringLiteral("备份"));
    QCOMPARE(readFile(dir.filePath(QStringLiteral("out/账单.xml"))), QByteArray("<rows/>"));
}

void TestBackupArchive::fileIdList()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("a.txt"), "12345");
    writeFile(dir.filePath("b.txt"), "");
    TBackupFile writer;
    writer.SaveFileID = true;
    const QByteArray bytes = backup(writer, {dir.path() + "/*.*"});
    // One line per file: name, a tab, the DOS time in decimal, '=', the size and CRLF.
    const QByteArray list = "a.txt\t" + QByteArray::number(StampDos) + "=5\r\nb.txt\t" + QByteArray::number(StampDos) + "=0\r\n";

    const kit::Walk walk = kit::walk(bytes);
    QCOMPARE(walk.members.size(), 3);
    QCOMPARE(walk.members.first().name, QByteArray("FILE:LIST"));
    // The declared total counts the file sizes, 5 + 0, plus the list's own size.
    QCOMPARE(kit::get32(bytes, walk.totalAt), qint32(5 + list.size()));
    QCOMPARE(kit::get32(bytes, walk.totalAt + 4), 2); // the list is not counted

    TBackupFile reader;
    MemorySink sink;
    QVERIFY(restore(reader, bytes, sink));
    // The list member reaches no sink; only the real files do.
    QCOMPARE(sink.order(), (QStringList{"a.txt", "b.txt"}));

    // memberData expands the list member so its text can be compared.
    QCOMPARE(kit::memberData(bytes, walk.members.first()), list);
}

void TestBackupArchive::progressStaysInRange_data()
{
    QTest::addColumn<qint64>("total"); // the total size written into the head; -1 keeps it
    QTest::newRow("as written") << qint64(-1);
    QTest::newRow("zero") << qint64(0);
    QTest::newRow("too small") << qint64(1);
    QTest::newRow("capped") << qint64(INT_MAX);
    QTest::newRow("negative") << qint64(INT_MIN);
}

void TestBackupArchive::progressStaysInRange()
{
    QFETCH(qint64, total);
    QTemporaryDir dir;
    QList<QByteArray> contents;
    QByteArray bytes = sampleArchive(dir.path(), &contents);
    // Every row except -1 overwrites the declared total in the head.
    if (total >= INT_MIN && total != -1)
        kit::set32(bytes, kit::walk(bytes).totalAt, qint32(total));

    // Runs both on a seekable buffer and on a pipe, so the percents may not depend on the stream's
    // size or on the declared total.
    for (bool sequential : {false, true}) {
        TBackupFile archive;
        QList<int> percents;
        archive.OnProgress = [&](TBackupFile &, const QString &, int percent, bool &) { percents << percent; };
        MemorySink sink;
        QVERIFY(restore(archive, bytes, sink, sequential));
        QVERIFY(!percents.isEmpty());
        QCOMPARE(percents.last(), 100);
        QVERIFY(std::is_sorted(percents.begin(), percents.end()));
        QVERIFY(percents.first() >= 0);
    }
}

void TestBackupArchive::stopThroughProgress_data()
{
    QTest::addColumn<bool>("restoring");
    QTest::newRow("backup") << false;
    QTest::newRow("restore") << true;
}

void TestBackupArchive::stopThroughProgress()
{
    QFETCH(bool, restoring);
    QTemporaryDir dir;
    // 100,000 bytes make seven blocks, so percents strictly between 0 and 100 are reported.
    writeFile(dir.filePath("big.txt"), kit::tableText(100000));
    TBackupFile archive;
    bool shown = false;
    archive.OnError = [&](TBackupFile &, int, const QString &) { shown = true; };
    // Clears go at the first percent strictly between 0 and 100, stopping the work partway
    // through.
    auto stopAfterFirstBlock = [](TBackupFile &, const QString &, int percent, bool &go) {
        if (percent > 0 && percent < 100)
            go = false;
    };

    if (!restoring) {
        archive.OnProgress = stopAfterFirstBlock;
        bool ok = true;
        const QByteArray bytes = backup(archive, {dir.path() + "/*.*"}, &ok);
        QVERIFY(!ok);
        MemorySink sink;
        TBackupFile reader;
        QVERIFY(!restore(reader, bytes, sink)); // no end marker: not a whole archive
    } else {
        // The archive is written whole first, and the stopping callback is set only for the
        // restore.
        const QByteArray bytes = backup(archive, {dir.path() + "/*.*"});
        archive.OnProgress = stopAfterFirstBlock;
        MemorySink sink;
        QVERIFY(!restore(archive, bytes, sink));
        QVERIFY(sink.order().isEmpty()); // the half-written member is dropped
    }
    // A stop through the callback is not an error: the code stays 0 and OnError is never called.
    QCOMPARE(archive.ErrorCode(), 0);
    QVERIFY(!shown);
}

void TestBackupArchive::writeFailuresAreReported_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("full disk, buffered") << "buffered";
    QTest::newRow("full disk, unbuffered") << "unbuffered";
    QTest::newRow("read-only stream") << "read-only";
}

void TestBackupArchive::writeFailuresAreReported()
{
    QFETCH(QString, target);
    QTemporaryDir dir;
    writeFile(dir.filePath("small.txt"), "a few bytes that stay in the file buffer");

    // A read-only QBuffer refuses every write; on /dev/full every write fails for lack of space.
    // In the buffered case the few bytes wait in QFile's buffer, so the failure shows only when
    // that buffer is flushed.
    std::unique_ptr<QIODevice> stream;
    if (target == "read-only") {
        auto buffer = std::make_unique<QBuffer>();
        buffer->open(QIODevice::ReadOnly);
        stream = std::move(buffer);
    } else {
        // Skips the test where /dev/full does not exist.
        if (!QFile::exists("/dev/full"))
            QSKIP("/dev/full is not available here");
        auto file = std::make_unique<QFile>("/dev/full");
        QVERIFY(file->open(target == "buffered" ? QIODevice::WriteOnly : QIODevice::WriteOnly | QIODevice::Unbuffered));
        stream = std::move(file);
    }
    TBackupFile archive;
    int shown = 0;
    archive.OnError = [&](TBackupFile &, int error, const QString &text) {
        shown = error;
        QCOMPARE(text, QStringLiteral("Cannot write to archive"));
    };
    QVERIFY(!archive.BackupToStream({dir.path() + "/*.*"}, stream.get()));
    QCOMPARE(archive.ErrorCode(), CannotWriteArchiveError);
    QCOMPARE(shown, CannotWriteArchiveError);
}

namespace {
// A member of `blocks` chunks of 16,384 zero bytes, each a zlib stream of a few dozen bytes.
QByteArray zeroMember(const QByteArray &name, int blocks)
{
    // Every block of this member holds the same level-9 stream of 16,384 zeros, and its DOS time
    // is 0.
    QByteArray member;
    kit::put32(member, qint32(name.size()));
    member += name;
    kit::put32(member, 0);
    member += QByteArray("EC2\0", 4);
    const QByteArray zeros(16384, '\0');
    QByteArray packed(compressBound(uLong(zeros.size())), '\0');
    uLongf size = uLongf(packed.size());
    compress2(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(zeros.constData()), uLong(zeros.size()), 9);
    packed.truncate(qsizetype(size));
    QByteArray block;
    kit::put32(block, qint32(packed.size()));
    block += packed;
    // 4096 copies make 64 MiB of zeros from a small archive.
    member += block.repeated(blocks);
    kit::put32(member, 0);
    return member;
}
} // namespace

void TestBackupArchive::archiveHoldsNoMoreThanItDeclares_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<bool>("restores");
    QTest::addColumn<qint64>("mostWritten");
    // 64 MiB from some 130 KB: stopped a margin past the 100 bytes it declares.
    QTest::newRow("expands past its declared size") << kit::archive({zeroMember("a", 4096)}, {}, 100) << false
                                                    << qint64(100 + TBackupFile::RestoreMargin);
    QTest::newRow("expands past it in several members")
        << kit::archive({zeroMember("a", 40), zeroMember("b", 40), zeroMember("c", 40)}, {}, 40 * 16384) << false
        << qint64(40 * 16384 + TBackupFile::RestoreMargin);
    // The two members hold "one" and "two", six bytes in all, which matches the declared total.
    QByteArray uncounted = kit::archive({kit::rawMember("a", 0, "one"), kit::rawMember("b", 0, "two")}, {}, 6);
    // With an empty title, offset 8 is the member count, set to 1 while two members follow.
    kit::set32(uncounted, 8, 1); // the head counts one member
    QTest::newRow("more members than it counts") << uncounted << false << qint64(6);
    QTest::newRow("exactly what it declares") << kit::archive({zeroMember("a", 64)}, {}, 64 * 16384) << true << qint64(64 * 16384);
    // A total of INT_MAX does not limit the restore, so the full megabyte is written.
    QTest::newRow("a capped total declares nothing") << kit::archive({zeroMember("a", 64)}, {}, INT_MAX) << true << qint64(64 * 16384);
}

// A few bytes of zlib make 16 KiB: an archive is never expanded far past the size its head
// declares, nor into more members than it counts.
void TestBackupArchive::archiveHoldsNoMoreThanItDeclares()
{
    QFETCH(QByteArray, archive);
    QFETCH(bool, restores);
    QFETCH(qint64, mostWritten);
    // Every input stays below 256 KiB, so any large output can only come from expansion.
    QVERIFY(archive.size() < 256 * 1024);
    QBuffer stream(&archive);
    stream.open(QIODevice::ReadOnly);
    TBackupFile reader;
    MemorySink sink;
    QCOMPARE(reader.RestoreFromStream(&stream, sink), restores);
    // BytesWritten must stay within the limit, and so must the data the sink keeps.
    QVERIFY2(reader.BytesWritten() <= mostWritten, qPrintable(QString::number(reader.BytesWritten())));
    qint64 kept = 0;
    for (const auto &member : sink.members())
        kept += member.data.size();
    QVERIFY(kept <= mostWritten);
    if (!restores)
        QCOMPARE(reader.ErrorCode(), int(CannotReadArchiveError));

    // Into a folder the same, and nothing of the refused member stays there.
    QTemporaryDir dir;
    // Rewinds the same buffer to restore it a second time, now into a folder.
    stream.seek(0);
    TBackupFile folderReader;
    QCOMPARE(folderReader.RestoreFromStream(&stream, dir.path()), restores);
    qint64 onDisk = 0;
    // The folder's files, hidden ones included, must also stay within the limit, so no part of a
    // refused member remains on disk.
    for (const QFileInfo &f : QDir(dir.path()).entryInfoList(QDir::Files | QDir::Hidden))
        onDisk += f.size();
    QVERIFY(onDisk <= mostWritten);
}

QTEST_GUILESS_MAIN(TestBackupArchive)
#include "tst_backuparchive.moc"
