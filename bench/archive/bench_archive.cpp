// Backup archive throughput, by hand: archives and restores a set of table files (the XML
// text a backup package holds) and a set of incompressible files, and sets each against
//   - the bare loop: one zlib stream reset per 16 KiB chunk at level 1, read and write
//     through plain system calls with the same length framing (the limit for this format),
//   - gzip -1 on the same files, and gzip -d on its output.
// Every run writes its output to disk; each figure is the best of the runs.
//
//   bench_archive [--mb 200] [--runs 3] [--dir <scratch folder>]
#include "libs/archive/BackupFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

// Size of each piece fed to deflate. bareExpand also uses it as the largest size a restored piece
// can have.
constexpr int Chunk = 16384;
// With 10 << 20 bytes per file, --mb 200 gives 20 files in each set.
constexpr qint64 FileSize = 10 << 20; // the sets are made of 10 MiB files

// A table saved the way the backup saves result sets: a schema, then one row element per
// record with the bill's fields.
QByteArray tableFile(qint64 size, quint32 seed)
{
    // A fixed seed makes the same seed give the same file on every run.
    std::mt19937 rng(seed);
    const char *payees[] = {"深圳市福田区华强贸易有限公司", "广州天河电子科技股份有限公司", "上海浦东新区物流中心",
                            "北京海淀软件园开发有限公司", "杭州西湖茶叶进出口公司", "Shenzhen Trading Co., Ltd."};
    const char *banks[] = {"中国工商银行深圳分行", "中国建设银行广州支行", "招商银行上海分行", "中国银行北京分行"};
    QByteArray text =
        "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\n"
        "\txmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>\n<s:Schema id='RowsetSchema'>\n"
        "\t<s:ElementType name='row' content='eltOnly' rs:updatable='true'>\n"
        "\t\t<s:AttributeType name='ID' rs:number='1' rs:maybenull='false'><s:datatype dt:type='int' dt:maxLength='4'/></s:AttributeType>\n"
        "\t\t<s:AttributeType name='Payee' rs:number='2' rs:nullable='true'><s:datatype dt:type='string' dt:maxLength='100'/></s:AttributeType>\n"
        "\t</s:ElementType>\n</s:Schema>\n<rs:data>\n";
    // Whole rows are appended until the size is reached. The dates run from 2010 to 2024, months
    // from 01 to 09 and days from 10 to 28.
    for (int id = 1; text.size() < size; ++id) {
        text += "\t<z:row ID='" + QByteArray::number(id) + "' TaxNo='4403" + QByteArray::number(10000000 + rng() % 90000000)
            + "' BillNo='" + QByteArray::number(rng() % 100000000) + "' BillDate='20" + QByteArray::number(10 + rng() % 15) + "-0"
            + QByteArray::number(1 + rng() % 9) + "-" + QByteArray::number(10 + rng() % 19) + "T00:00:00' Money='"
            + QByteArray::number(rng() % 10000000) + "." + QByteArray::number(rng() % 100) + "' Payee='" + payees[rng() % 6]
            + "' PayeeBank='" + banks[rng() % 4] + "' PayeeAccount='" + QByteArray::number(4000000000ULL + rng() % 1000000000)
            + "' Purpose='货款' TemplateCode='001' Operator='admin'/>\n";
    }
    // Cuts the text to exactly size bytes, so the last row may end part-way through.
    text.truncate(size);
    return text;
}

QByteArray randomFile(qint64 size, quint64 seed)
{
    std::mt19937_64 rng(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    auto *words = reinterpret_cast<quint64 *>(bytes.data());
    // FileSize is a multiple of 8, so each byte of these files is set by the generator.
    for (qint64 i = 0; i < size / 8; ++i)
        words[i] = rng();
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // Counts as success only when every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

qint64 fileSize(const QString &path) { return QFileInfo(path).size(); }

// The limit: every chunk deflated by one reused stream, framed like the archive.
void bareCompress(const QStringList &files, const QString &out)
{
    z_stream zs{};
    // Level 1, a 15-bit window and memory level 8, with one stream kept for all pieces and reset
    // before each piece.
    deflateInit2(&zs, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    const int target = ::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // block leaves 4 bytes in front for the length, and is large enough to hold a piece stored
    // raw.
    std::vector<unsigned char> in(Chunk), block(Chunk + 4);
    for (const QString &name : files) {
        const int source = ::open(QFile::encodeName(name).constData(), O_RDONLY);
        for (;;) {
            const ssize_t got = ::read(source, in.data(), Chunk);
            if (got <= 0)
                break;
            deflateReset(&zs);
            zs.next_in = in.data();
            zs.avail_in = uInt(got);
            zs.next_out = block.data() + 4;
            // The output room is one byte less than the input, so Z_STREAM_END is reached only
            // when deflating really shrinks the piece.
            zs.avail_out = uInt(got - 1);
            qint32 length;
            if (deflate(&zs, Z_FINISH) == Z_STREAM_END) {
                length = qint32(zs.total_out);
            } else {
                // A negative length marks a raw piece. For example, a random 16384-byte piece is
                // written as length -16384 followed by 16384 bytes, 16388 in all.
                length = -qint32(got);
                std::memcpy(block.data() + 4, in.data(), size_t(got));
            }
            // The length is written little-endian into the 4 bytes left free, and the 4 bytes plus
            // the piece go out in one write.
            qToLittleEndian(length, block.data());
            if (::write(target, block.data(), size_t(4 + std::abs(length))) < 0)
                std::perror("write");
        }
        ::close(source);
    }
    ::close(target);
    deflateEnd(&zs);
}

void bareExpand(const QString &in, const QString &out)
{
    z_stream zs{};
    inflateInit2(&zs, 15);
    QFile source(in);
    source.open(QIODevice::ReadOnly);
    const int target = ::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<unsigned char> block(Chunk), chunk(Chunk);
    qint32 length;
    // Reads the 4-byte length prefix of each piece until the file ends.
    while (source.read(reinterpret_cast<char *>(&length), 4) == 4) {
        length = qFromLittleEndian(length);
        const qint64 size = std::abs(length);
        source.read(reinterpret_cast<char *>(block.data()), size);
        const unsigned char *data = block.data();
        qint64 produced = size;
        // A positive length is deflated data. Each piece was deflated from a reset stream, so the
        // inflate stream is reset too, and the output fits in Chunk bytes.
        if (length > 0) {
            inflateReset(&zs);
            zs.next_in = block.data();
            zs.avail_in = uInt(size);
            zs.next_out = chunk.data();
            zs.avail_out = Chunk;
            inflate(&zs, Z_FINISH);
            data = chunk.data();
            produced = qint64(zs.total_out);
        }
        if (::write(target, data, size_t(produced)) < 0)
            std::perror("write");
    }
    ::close(target);
    inflateEnd(&zs);
}

bool shell(const QString &command)
{
    // Runs through /bin/sh so the redirections in the commands work; true only for exit status 0.
    return QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}) == 0;
}

// Wraps the path in single quotes for the shell.
QString quoted(const QString &path) { return u'\'' + path + u'\''; }

struct Figures
{
    // Starts huge so the first run always sets seconds; size keeps the output of the last run.
    double seconds = 1e300;
    qint64 size = 0;
    // Times the work, then takes the size of what it wrote.
    template<typename F>
    void take(F &&work, const QString &output)
    {
        QElapsedTimer clock;
        clock.start();
        work();
        seconds = std::min(seconds, double(clock.nsecsElapsed()) / 1e9);
        // An empty output path gives size 0; the restore figures pass one, and their sizes are
        // never printed.
        size = QFileInfo(output).size();
    }
};

void runSet(QTextStream &out, const QString &label, const QString &folder, const QString &scratch, int runs)
{
    const QStringList files = [&] {
        QStringList names;
        // Sorted by name, and the zero-padded names keep the files in the order they were made.
        for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
            names << QDir(folder).filePath(name);
        return names;
    }();
    qint64 input = 0;
    for (const QString &name : files)
        input += fileSize(name);
    // Decimal megabytes, so the rates are in units of 1,000,000 bytes per second.
    const double mb = double(input) / 1e6;

    const QString archivePath = scratch + "/set.arc", barePath = scratch + "/set.bare", gzipPath = scratch + "/set.gz";
    const QString restoreDir = scratch + "/restored";
    Figures archive, bare, gzip, restore, bareRestore, gunzip;
    QStringList quotedFiles;
    for (const QString &name : files)
        quotedFiles << quoted(name);

    // Each output is removed before it is timed, so every run writes into a new file, and the
    // restore folder is removed before each restore.
    for (int run = 0; run < runs; ++run) {
        QFile::remove(archivePath);
        archive.take([&] {
            QFile target(archivePath);
            target.open(QIODevice::WriteOnly);
            TBackupFile writer;
            // The archive is given the folder as a wildcard pattern, the form BackupToStream
            // takes.
            if (!writer.BackupToStream({folder + "/*.*"}, &target))
                out << "archive failed: " << writer.ErrorCode() << Qt::endl;
        }, archivePath);
        QFile::remove(barePath);
        bare.take([&] { bareCompress(files, barePath); }, barePath);
        QFile::remove(gzipPath);
        gzip.take([&] { shell("gzip -1 -c " + quotedFiles.join(u' ') + " > " + quoted(gzipPath)); }, gzipPath);

        QDir(restoreDir).removeRecursively();
        restore.take([&] {
            QFile source(archivePath);
            source.open(QIODevice::ReadOnly);
            TBackupFile reader;
            if (!reader.RestoreFromStream(&source, restoreDir))
                out << "restore failed: " << reader.ErrorCode() << Qt::endl;
        }, QString());
        QFile::remove(scratch + "/bare.out");
        bareRestore.take([&] { bareExpand(barePath, scratch + "/bare.out"); }, QString());
        QFile::remove(scratch + "/gunzip.out");
        gunzip.take([&] { shell("gzip -d -c " + quoted(gzipPath) + " > " + quoted(scratch + "/gunzip.out")); }, QString());
    }

    // Percent of bare is the bare time over this time. For example, bare at 0.5 s and archive at
    // 0.8 s gives 62.5%. The gzip factor is gzip's time over this time.
    auto row = [&](const char *what, const Figures &f, const Figures &limit, const Figures &gz, bool sizes) {
        out << QStringLiteral("  %1 %2 MB/s  %3% of bare  %4x gzip's speed")
                   .arg(QString::fromLatin1(what), -22)
                   .arg(mb / f.seconds, 8, 'f', 1)
                   .arg(100.0 * limit.seconds / f.seconds, 6, 'f', 1)
                   .arg(gz.seconds / f.seconds, 5, 'f', 2);
        if (sizes)
            out << QStringLiteral("  ratio %1  size vs gzip -1 %2")
                       .arg(double(f.size) / double(input), 0, 'f', 4)
                       .arg(double(f.size) / double(gz.size), 0, 'f', 3);
        out << Qt::endl;
    };
    out << label << QStringLiteral(" (%1 files, %2 MB)").arg(files.size()).arg(mb, 0, 'f', 1) << Qt::endl;
    row("archive", archive, bare, gzip, true);
    row("bare zlib loop", bare, bare, gzip, true);
    row("gzip -1", gzip, bare, gzip, true);
    // The restore rows are measured against the inflate loop and gzip -d, which unpack what the
    // rows above wrote.
    row("restore", restore, bareRestore, gunzip, false);
    row("bare inflate loop", bareRestore, bareRestore, gunzip, false);
    row("gzip -d", gunzip, bareRestore, gunzip, false);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 megabytes = 200;
    int runs = 3;
    QString scratchRoot;
    const QStringList args = app.arguments();
    // Arguments are read in pairs. An unknown option is skipped together with its value, and a
    // lone trailing argument is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--mb")
            megabytes = args[i + 1].toLongLong();
        else if (args[i] == "--runs")
            runs = args[i + 1].toInt();
        else if (args[i] == "--dir")
            scratchRoot = args[i + 1];
    }
    // The XXXXXX is filled in by QTemporaryDir, and the folder is removed when scratch goes out of
    // scope.
    QTemporaryDir scratch(scratchRoot.isEmpty() ? QDir::tempPath() + "/bench_archive-XXXXXX" : scratchRoot + "/bench_archive-XXXXXX");
    if (!scratch.isValid())
        return 1;
    QTextStream out(stdout);

    // At least one file per set even for a tiny --mb. For example, 200 MB gives 209715200 /
    // 10485760 = 20.
    const qint64 count = std::max<qint64>(1, (megabytes << 20) / FileSize);
    QDir().mkpath(scratch.filePath("text"));
    QDir().mkpath(scratch.filePath("random"));
    for (qint64 i = 0; i < count; ++i) {
        // Names such as Dat00003 get seed i + 1, so each file differs from the others and is the
        // same from one run to the next.
        writeFile(scratch.filePath(QStringLiteral("text/Dat%1").arg(i, 5, 10, QLatin1Char('0'))), tableFile(FileSize, quint32(i + 1)));
        writeFile(scratch.filePath(QStringLiteral("random/Dat%1").arg(i, 5, 10, QLatin1Char('0'))), randomFile(FileSize, quint64(i + 1)));
    }
    out << QStringLiteral("best of %1 runs; zlib %2").arg(runs).arg(QString::fromLatin1(zlibVersion())) << Qt::endl;
    runSet(out, "table files (XML text)", scratch.filePath("text"), scratch.path(), runs);
    runSet(out, "incompressible data", scratch.filePath("random"), scratch.path(), runs);
    return 0;
}
