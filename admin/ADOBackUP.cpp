#include "admin/ADOBackUP.h"
#include "data/MessageTable.h"
#include "admin/BackupTableFile.h"
#include "admin/XmlTableFile.h"
#include "data/Passwords.h"
#include "admin/OpenPreviewDialog.h"
#include "data/DataMUnit.h"
#include "data/ErrorTexts.h"
#include "data/MsgBox.h"
#include "libs/archive/ArchiveSink.h"
#include "libs/archive/BackupFile.h"
#include "libs/archive/CodePage.h"
#include "libs/dataset/DbConnection.h"
#include "libs/dataset/DbError.h"
#include "libs/dataset/SqlSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextEdit>
#include <QtEndian>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const QByteArray TADOBackUP::Signature = QByteArray("\xAA\x55\x00SWAT", 7);

namespace {

const QByteArray VolumeMark = QByteArrayLiteral("JSFB");
constexpr char WorkRootPrefix[] = "tallyfern-backup-";
constexpr qint32 MaxInfoBytes = 64 * 1024;
constexpr int MaxVolumeName = 60;
const QString SqlFileName = QStringLiteral("_SQL.Txt");
const QString TableMapName = QStringLiteral("_TblMap.txt");

QString withSeparator(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// A package or volume name is a bare file name: it never leads out of its folder.
bool isBareFileName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

// Opens an existing regular file for reading without ever waiting on a pipe or device.
bool openRegularFile(QFile &file, const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

QByteArray linesText(const QStringList &lines)
{
    QString text;
    for (const QString &l : lines)
        text += l + QStringLiteral("\r\n");
    return text.toUtf8();
}

QStringList textLines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The file of the work folder whose name matches without regard to case (members come back lower-case).
QString findMember(const QString &folder, const QString &name)
{
    for (const QString &entry : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder + entry;
    return {};
}

double nowAsDays()
{
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 ms = epoch.msecsTo(QDateTime(now.date(), now.time())); // local wall-clock time
    return double(ms) / 86400000.0;
}

struct BusyGuard
{
    explicit BusyGuard(bool &flag) : m_flag(flag) { m_flag = true; }
    ~BusyGuard() { m_flag = false; }
    bool &m_flag;
};

} // namespace

QString missingFieldMessage(const QString &table, const QString &field)
{
    return InterfaceText(SBakMissingField).arg(table, field);
}

// ---- volume header ---------------------------------------------------------------------

QByteArray VolumeHeader::toBytes() const
{
    QByteArray out(Size, '\0');
    char *p = out.data();
    memcpy(p, VolumeMark.constData(), 4);
    qToLittleEndian(time, p + 8);
    qToLittleEndian(count, p + 16);
    qToLittleEndian(number, p + 18);
    qToLittleEndian(size, p + 20);
    ArchiveCodePage codePage;
    const QByteArray name = codePage.encode(packageName.left(MaxVolumeName)).left(MaxVolumeName);
    p[24] = char(name.size());
    memcpy(p + 25, name.constData(), size_t(name.size()));
    return out;
}

bool VolumeHeader::fromBytes(const QByteArray &bytes, VolumeHeader &header)
{
    if (bytes.size() < Size || !bytes.startsWith(VolumeMark))
        return false;
    const char *p = bytes.constData();
    header.time = qFromLittleEndian<double>(p + 8);
    header.count = qFromLittleEndian<qint16>(p + 16);
    header.number = qFromLittleEndian<qint16>(p + 18);
    header.size = qFromLittleEndian<qint32>(p + 20);
    const int length = qMin(int(quint8(p[24])), MaxVolumeName);
    const QByteArray raw(p + 25, length);
    ArchiveCodePage codePage;
    header.packageName = codePage.decode(raw).value_or(QString());
    return true;
}

// ---- component -------------------------------------------------------------------------

TADOBackUP::TADOBackUP(QObject *owner)
    : QObject(owner),
      m_archive(std::make_unique<TBackupFile>())
{
    makeWorkFolders();
    m_archive->OnProgress = [this](TBackupFile &, const QString &, int, bool &) { pumpEvents(); };
    m_archive->OnError = [this](TBackupFile &, int code, const QString &text) {
        m_archiveErrorShown = true;
        // A full disk is the reason the restore gives (with the space it needs), not a box of
        // its own.
        if (code == DiskFullError) {
            m_diskFull = true;
            return;
        }
        // Extracting writes only into our own work folder: a member that cannot be written
        // there is a member whose data is cut off or damaged.
        if (m_extracting && code == CannotReadFileError)
            code = CannotReadArchiveError;
        MsgBox(BackupErrorMessage(code, m_extracting ? BackupErrorText(code) : text), MsgError);
    };
}

TADOBackUP::~TADOBackUP()
{
    m_root.reset(); // the temporary root goes with everything in it
    if (m_rootLock >= 0)
        ::close(m_rootLock);
}

bool TADOBackUP::makeWorkFolders()
{
    if (m_root && m_root->isValid() && QFileInfo(m_root->path()).isDir())
        return QDir().mkpath(m_tempBack);
    if (m_rootLock >= 0)
        ::close(m_rootLock);
    m_rootLock = -1;
    // Private work folders: two programs (or two tests) never share them. The folder stays
    // locked while this component lives, so that the start-up clean-up of another program
    // (RemoveLeftovers) leaves it alone, and the lock goes with the process however it ends.
    m_root = std::make_unique<QTemporaryDir>(QDir::tempPath() + u'/' + QLatin1String(WorkRootPrefix) + QStringLiteral("XXXXXX"));
    if (!m_root->isValid()) {
        m_workFolder.clear();
        m_tempBack.clear();
        return false;
    }
    m_rootLock = ::open(QFile::encodeName(m_root->path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_rootLock >= 0)
        ::flock(m_rootLock, LOCK_EX | LOCK_NB);
    m_workFolder = m_root->path() + QStringLiteral("/Save.dat/");
    m_tempBack = m_root->path() + QStringLiteral("/TempBack/");
    return QDir().mkpath(m_tempBack);
}

QString TADOBackUP::workFoldersMissing()
{
    if (makeWorkFolders())
        return {};
    const QString temp = QDir::toNativeSeparators(QDir::tempPath());
    FolderSink place(QDir::tempPath());
    const qint64 free = place.freeSpace();
    if (free >= 0 && free < TBackupFile::FreeSpaceReserve)
        return fillMessage(SCnBakDiskFull, {temp, sizeText(TBackupFile::FreeSpaceReserve), sizeText(free)});
    return fillMessage(SCnBakWorkFolderFailed, temp);
}

QString TADOBackUP::sizeText(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
}

int TADOBackUP::RemoveLeftovers(const QString &tempFolder)
{
    // Work folders of runs that were killed or crashed: nothing holds their lock any more. One
    // that changed in the last seconds may be one that another program is just making.
    const QDir temp(tempFolder.isEmpty() ? QDir::tempPath() : tempFolder);
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-5);
    int removed = 0;
    for (const QFileInfo &entry : temp.entryInfoList({QLatin1String(WorkRootPrefix) + u'*'}, QDir::Dirs | QDir::NoSymLinks | QDir::Hidden)) {
        if (entry.lastModified().toUTC() > settled)
            continue;
        const int fd = ::open(QFile::encodeName(entry.absoluteFilePath()).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && QDir(entry.absoluteFilePath()).removeRecursively())
            ++removed;
        ::close(fd);
    }
    return removed;
}

void TADOBackUP::pumpEvents()
{
    // Keep the windows painted; clicks and keys wait, so no second run can start meanwhile.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TADOBackUP::raiseProgress(int ratio)
{
    if (ratio == m_lastProgress)
        return;
    m_lastProgress = ratio;
    if (Procession)
        Procession(this, ratio);
    pumpEvents();
}

bool TADOBackUP::CheckSettings()
{
    if (!ADOConnection) {
        MsgBox(InterfaceText(SBakNoConnection), MsgInformation);
        return true;
    }
    if (BackUpFileName.isEmpty()) {
        MsgBox(InterfaceText(SBakNoPackageName), MsgInformation);
        return true;
    }
    return false;
}

void TADOBackUP::ClearFolder(const QString &folder)
{
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

QString TADOBackUP::tempName(quint32 number)
{
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
    QString name = QStringLiteral("Dat");
    for (int shift = 20; shift >= 0; shift -= 5)
        name += QLatin1Char(digits[(number >> shift) & 31]);
    return name;
}

QString TADOBackUP::MakeTempName(const QString &folder)
{
    constexpr quint32 range = 1u << 25;
    const quint32 start = QRandomGenerator::global()->bounded(range);
    for (quint32 n = (start + 1) % range; n != start; n = (n + 1) % range) {
        const QString name = tempName(n);
        if (!QFileInfo::exists(withSeparator(folder) + name))
            return name;
    }
    throw DbError(InterfaceText(SBakNoTempName));
}

QStringList TADOBackUP::SplitSQL(const QStringList &statements, int mode)
{
    QStringList result;
    for (const QString &s : statements) {
        const qsizetype from = s.indexOf(QStringLiteral("from"), 0, Qt::CaseInsensitive);
        if (from < 0)
            continue;
        const QString rest = s.mid(from + 5);
        QString table = rest.left(rest.indexOf(u' '));
        QString where;
        const qsizetype w = rest.indexOf(QStringLiteral("Where"), 0, Qt::CaseInsensitive);
        if (w >= 0)
            where = QStringLiteral("Where ") + rest.mid(w + 6);
        else
            table = rest;
        if (mode == 1)
            result << table;
        else if (mode == 2)
            result << where;
        else
            result << (where.isEmpty() ? table : table + u',' + where);
    }
    return result;
}

bool TADOBackUP::writePackage(const QString &path)
{
    ArchiveCodePage codePage;
    bool encoded = true;
    QString text;
    for (const QString &line : std::as_const(Info))
        text += line + QStringLiteral("\r\n");
    const QByteArray info = codePage.encode(text, &encoded);
    QSaveFile file(path);
    if (!encoded || info.size() > MaxInfoBytes || !file.open(QIODevice::WriteOnly))
        return false;
    QByteArray head = Signature;
    char length[4];
    qToLittleEndian(qint32(info.size()), length);
    head.append(length, 4);
    head += info;
    if (file.write(head) != head.size())
        return false;
    // The package replaces an older one of the same name only once it is complete.
    if (!m_archive->BackupToStream({m_workFolder + QStringLiteral("*.*")}, &file))
        return false;
    return file.commit();
}

bool TADOBackUP::BackUp(const QString &folder)
{
    if (m_busy) {
        MsgBox(SCnBakBusy, MsgInformation);
        return false;
    }
    if (CheckSettings())
        return false;
    if (folder.trimmed().isEmpty() || !isBareFileName(BackUpFileName)) {
        MsgBox(InterfaceText(SBakInvalidPath), MsgInformation);
        return false;
    }
    if (const QString missing = workFoldersMissing(); !missing.isEmpty()) {
        MsgBox(missing, MsgError);
        return false;
    }
    BusyGuard busy(m_busy);
    m_targetFolder = withSeparator(folder);
    ClearFolder(m_workFolder);
    QDir().mkpath(m_workFolder);
    QDir().mkpath(m_targetFolder);
    m_lastProgress = -1;

    struct Cleanup
    {
        QString folder;
        ~Cleanup() { ClearFolder(folder); }
    } cleanup{m_workFolder};

    // A file of the work folder that cannot be written: a full disk says so.
    auto cannotWrite = [this](const QFileDevice &f) {
        FolderSink place(m_workFolder);
        const qint64 free = place.freeSpace();
        const bool full = free >= 0 && free < TBackupFile::FreeSpaceReserve;
        return DbError(QDir::toNativeSeparators(f.fileName()) + QStringLiteral("：") + f.errorString(),
                       full ? DbError::Kind::DiskFull : DbError::Kind::Other);
    };
    auto writeFile = [&](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
            throw cannotWrite(f);
    };
    writeFile(m_workFolder + SqlFileName, linesText(SQLStrings));
    m_tableMap.clear();

    // Every table is read inside one read transaction: what another program (or another copy of
    // this one) writes meanwhile is in the package whole or not at all.
    Transaction reading(*ADOConnection, TransactionMode::Read);
    const QStringList tables = SplitSQL(SQLStrings, 1);
    const int c = int(SQLStrings.size());
    for (int b = 0; b < c; ++b) {
        QSqlQuery query(ADOConnection->database());
        query.setForwardOnly(true);
        if (!query.exec(SQLStrings[b]))
            throwSqlError(query);
        const QString name = MakeTempName(m_workFolder);
        m_tableMap << name;
        const QList<FieldDef> defs = b < tables.size() ? ADOConnection->fieldDefs(tables[b].trimmed()) : QList<FieldDef>();
        QFile data(m_workFolder + name);
        QString why;
        if (!data.open(QIODevice::WriteOnly) || !WriteXmlTable(query, defs, data, &why) || !data.flush()) {
            if (query.lastError().isValid())
                throwSqlError(query);
            if (!why.isEmpty())
                throw DbError(InterfaceText(SBakTableNotSaved).arg(tables.value(b), why));
            throw cannotWrite(data);
        }
        raiseProgress(c == 1 ? 100 : b * 100 / (c - 1));
    }
    reading.commit(); // nothing was written: this only ends the reading
    writeFile(m_workFolder + TableMapName, linesText(m_tableMap));

    // No drive A here: volumes are made only when asked for, into the target folder.
    m_pieceFolder = m_targetFolder;
    m_packagePath = (IsDevide ? m_tempBack : m_targetFolder) + BackUpFileName;
    if (!writePackage(m_packagePath))
        return false;
    if (IsDevide) {
        const bool ok = CopyToDisks();
        QFile::remove(m_packagePath);
        return ok;
    }
    return true;
}

bool TADOBackUP::ReadInfo(const QString &fileName)
{
    Info.clear();
    bool ok = false;
    const QByteArray head = TOpenPreviewDialog::readFileStart(fileName, VolumeHeader::Size + 11 + MaxInfoBytes, &ok);
    if (!ok || head.size() < VolumeHeader::Size)
        return false;
    const qsizetype start = head.startsWith(VolumeMark) ? VolumeHeader::Size : 0;
    if (head.size() < start + 7)
        return false;
    ArchiveCodePage codePage;
    const QByteArray signature = head.mid(start, 7);
    if (signature != Signature) {
        Info = textLines(codePage.decode(signature).value_or(QString::fromLatin1(signature)));
        return false;
    }
    if (head.size() < start + 11)
        return true;
    const qint32 length = qFromLittleEndian<qint32>(head.constData() + start + 7);
    if (length < 0 || length > MaxInfoBytes || head.size() < start + 11 + length)
        return true;
    Info = textLines(codePage.decode(head.mid(start + 11, length)).value_or(QString()));
    return true;
}

QString TADOBackUP::SelectBackupFile(QWidget *parent)
{
    TOpenPreviewDialog dialog(parent);
    dialog.Title = InterfaceText(QStringLiteral("指定需恢复的备份文件"));
    dialog.Filter = InterfaceText(QStringLiteral("数据备份文件(*.*)")) + QStringLiteral("|*.*");
    dialog.OnPreview = [this](TOpenPreviewDialog &d, const QString &f) { ShowPackagePreview(d, f); };
    return dialog.ShowDialog() ? dialog.FileName() : QString();
}

void TADOBackUP::ShowPackagePreview(TOpenPreviewDialog &dialog, const QString &fileName)
{
    QTextEdit *text = dialog.previewText();
    if (ReadInfo(fileName)) {
        dialog.SetHintText(InterfaceText(QStringLiteral("备份数据内容：")));
        text->setTextColor(Qt::black);
        // Which company's data it is matters before a restore: packages that do not say so are
        // marked as such.
        QStringList lines = Info;
        // The first line is the marker restore compares, kept in the one form it is written in;
        // the clerk reads it in the language in use.
        if (!lines.isEmpty())
            lines[0] = InterfaceText(lines[0]);
        if (!PackageCompany(Info, nullptr, nullptr))
            lines << SCnBakCompanyUnknown;
        text->setPlainText(lines.join(u'\n'));
    } else {
        dialog.SetHintText(InterfaceText(QStringLiteral("文件格式错误")));
        text->clear();
        text->setTextColor(Qt::red);
        text->setPlainText(InterfaceText(QStringLiteral("无法识别的文件格式：")) + QStringLiteral("\n  ")
                           + InterfaceText(QStringLiteral("此文件不是备份文件")));
    }
}

bool TADOBackUP::PackageCompany(const QStringList &info, QString *name, QString *taxNo)
{
    const QChar colon(0xFF1A);
    if (info.size() < 10 || !info[8].contains(colon) || !info[9].contains(colon))
        return false;
    const QString company = info[8].section(colon, 1).trimmed();
    const QString number = info[9].section(colon, 1).trimmed();
    if (number.isEmpty())
        return false;
    if (name)
        *name = company;
    if (taxNo)
        *taxNo = number;
    return true;
}

bool TADOBackUP::Restore(const QString &packageFile)
{
    if (m_busy) {
        MsgBox(SCnBakBusy, MsgInformation);
        return false;
    }
    if (CheckSettings())
        return false;
    m_lastError.clear();
    if (const QString missing = workFoldersMissing(); !missing.isEmpty())
        return failRestore(missing);
    BusyGuard busy(m_busy);
    struct Cleanup
    {
        QString folder;
        ~Cleanup() { ClearFolder(folder); }
    } cleanup{m_workFolder};
    m_lastProgress = -1;
    m_lastError.clear();
    m_diskFull = false;
    if (!ExtractPackage(packageFile))
        return failRestore(m_diskFull ? diskFullText() : InterfaceText(SBakPackageDamaged));
    return LoadTables();
}

QString TADOBackUP::diskFullText() const
{
    // The clerk frees space on the disk of the temporary folder, not in our folder inside it.
    return fillMessage(SCnBakDiskFull, {QDir::toNativeSeparators(QFileInfo(m_root->path()).absolutePath()),
                                        sizeText(m_archive->SpaceNeeded()), sizeText(m_archive->SpaceFree())});
}

bool TADOBackUP::ExtractPackage(const QString &fileName)
{
    m_packagePath = fileName;
    bool ok = false;
    const QByteArray head = TOpenPreviewDialog::readFileStart(fileName, VolumeHeader::Size, &ok);
    if (!ok || head.size() < VolumeHeader::Size)
        return false;
    ClearFolder(m_workFolder);
    QDir().mkpath(m_workFolder);
    VolumeHeader header;
    if (!VolumeHeader::fromBytes(head, header)) {
        IsDevide = false;
        BackUpFileName = QFileInfo(fileName).fileName();
    } else {
        IsDevide = true;
        if (!isBareFileName(header.packageName) || header.count < 1)
            return false;
        BackUpFileName = header.packageName;
        m_headers = QVector<VolumeHeader>(header.count);
        m_headers[0].time = header.time; // the reference of the whole set
        if (!CopyFromFolder(QFileInfo(fileName).absolutePath()) || !JoinVolumes())
            return false;
        m_packagePath = m_tempBack + BackUpFileName;
    }
    QFile package;
    if (!openRegularFile(package, m_packagePath))
        return false;
    const QByteArray start = package.read(11);
    bool extracted = false;
    bool damaged = false;
    if (start.size() == 11 && start.startsWith(Signature)) {
        const qint32 length = qFromLittleEndian<qint32>(start.constData() + 7);
        m_archiveErrorShown = false;
        if (length >= 0 && length <= package.size() - 11 && package.seek(11 + qint64(length))) {
            m_extracting = true;
            extracted = m_archive->RestoreFromStream(&package, m_workFolder);
            m_extracting = false;
            // A cut-off or damaged archive ends without a report of its own: the clerk is told
            // that the file is incomplete, not merely that the restore failed.
            damaged = !extracted && !m_archiveErrorShown && m_archive->ErrorCode() == CannotReadArchiveError;
        } else {
            damaged = true;
        }
    }
    if (damaged)
        MsgBox(BackupErrorMessage(CannotReadArchiveError, BackupErrorText(CannotReadArchiveError)), MsgError);
    package.close();
    if (IsDevide)
        QFile::remove(m_packagePath);
    return extracted;
}

namespace {

enum class TableFormat { Unknown, Own, Xml };

// A package's table files are all of one format, told apart by their first bytes.
TableFormat formatOf(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return TableFormat::Unknown;
    const QByteArray start = file.read(64);
    if (start.startsWith(QByteArrayLiteral("TallyfernTable ")))
        return TableFormat::Own;
    return isXmlTableStart(start) ? TableFormat::Xml : TableFormat::Unknown;
}

QString valueText(const QVariant &value)
{
    return value.typeId() == QMetaType::QByteArray ? QString::fromLatin1(value.toByteArray().left(20).toHex())
                                                   : value.toString().left(40);
}

// The saved rows of one table file, in either format, one row at a time. Files of our own
// earlier format are read whole when opened (as they always were); rowset XML is streamed and
// can be read again from its start.
class SavedRows
{
public:
    bool open(const QString &path, TableFormat format)
    {
        m_format = format;
        if (!openRegularFile(m_file, path))
            return false;
        if (format == TableFormat::Own) {
            if (!ReadBackupTable(m_file, m_own))
                return false;
            for (const auto &f : std::as_const(m_own.fields)) {
                names << f.name;
                types << f.type;
            }
            return true;
        }
        digest = CheckXmlTableDigest(m_file);
        if (digest == XmlDigest::Mismatch) {
            error = InterfaceText(SBakTableDigest);
            return false;
        }
        if (!rewind())
            return false;
        for (const XmlColumn &c : m_xml->columns()) {
            names << c.name;
            types << c.type;
        }
        return true;
    }
    bool rewind()
    {
        // A file of our earlier format read through once has every value in its checked form.
        m_checked = m_format == TableFormat::Own && m_at == m_own.rows.size();
        m_at = 0;
        if (m_format == TableFormat::Own)
            return true;
        if (!m_file.seek(0))
            return false;
        m_xml = std::make_unique<XmlTableReader>(m_file);
        if (m_xml->readSchema())
            return true;
        error = m_xml->errorString();
        return false;
    }
    bool next(QVariantList &row)
    {
        if (m_format == TableFormat::Own) {
            if (m_at >= m_own.rows.size())
                return false;
            QVariantList &stored = m_own.rows[m_at++];
            // Every value is held to its field's kind, as a rowset's are, before it is stored.
            for (qsizetype f = 0; !m_checked && f < stored.size(); ++f) {
                if (!CheckEarlierValue(types[f], stored[f])) {
                    error = fillMessage(SCnXmlValueWrong, {QString::number(m_at), QStringLiteral("“%1”").arg(names[f]),
                                                           QStringLiteral("“%1”").arg(valueText(stored[f]))});
                    return false;
                }
            }
            row = stored;
            return true;
        }
        if (m_xml->readRow(row))
            return true;
        error = m_xml->errorString();
        return false;
    }
    bool isXml() const { return m_format == TableFormat::Xml; }
    // How far the reading has come, in the unit of size(): rows, or bytes of rowset XML.
    qint64 done() const { return isXml() ? m_file.pos() : m_at; }
    qint64 size() const { return isXml() ? m_file.size() : m_own.rows.size(); }

    QStringList names;
    QList<FieldType> types;
    XmlDigest digest = XmlDigest::Absent;
    QString error; // empty at a clean end

private:
    TableFormat m_format = TableFormat::Unknown;
    QFile m_file;
    BackupTable m_own;
    qsizetype m_at = 0;
    bool m_checked = false;
    std::unique_ptr<XmlTableReader> m_xml;
};

bool isIntegerKind(FieldType t)
{
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::AutoInc;
}

// Whether a value read from rowset XML (already checked against its own declared type) fits
// the target column: the same kind of value, within the column's width or range.
bool fitsTarget(const FieldDef &target, FieldType declared, const QVariant &value)
{
    if (value.isNull())
        return true;
    switch (target.type) {
    case FieldType::Text: {
        if (declared != FieldType::Text && declared != FieldType::Memo)
            return false;
        const QString text = value.toString();
        return target.size <= 0 || text.size() <= target.size || text.toUcs4().size() <= target.size;
    }
    case FieldType::Memo: return declared == FieldType::Text || declared == FieldType::Memo;
    case FieldType::SmallInt: {
        const qlonglong n = value.toLongLong();
        return isIntegerKind(declared) && n >= -32768 && n <= 32767;
    }
    case FieldType::Integer:
    case FieldType::AutoInc: return isIntegerKind(declared);
    case FieldType::Unknown: return true;
    default: return declared == target.type;
    }
}

struct TablePlan
{
    QString table;
    QString path;
    QList<FieldDef> targets;
    QStringList columns;  // quoted target names
    QList<int> sources;   // saved field of each column
    QList<int> targetOf;  // target definition of each column
    int password = -1;    // the column of users.PassWord, hashed when it arrives in plain text
    std::unique_ptr<SavedRows> saved;

    // The saved values of a row in column order; false (with why) when one does not fit.
    bool values(const QVariantList &row, QVariantList &out, QString &why) const
    {
        out.resize(sources.size());
        for (qsizetype k = 0; k < sources.size(); ++k) {
            const int f = sources[k];
            const FieldDef &target = targets[targetOf[k]];
            out[k] = row[f];
            // A field of an earlier package whose kind it did not record is held to the target's.
            FieldType declared = saved->types[f];
            if (declared == FieldType::Unknown) {
                declared = target.type;
                if (!CheckEarlierValue(declared, out[k])) {
                    why = InterfaceText(SBakValueDoesNotFit).arg(table, target.name, valueText(row[f]));
                    return false;
                }
            }
            if (!fitsTarget(target, declared, out[k])) {
                why = InterfaceText(SBakValueDoesNotFit).arg(table, target.name, valueText(row[f]));
                return false;
            }
        }
        return true;
    }
};

} // namespace

bool TADOBackUP::failRestore(const QString &why)
{
    m_lastError = why;
    return false;
}

bool TADOBackUP::LoadTables()
{
    QFile sqlFile(findMember(m_workFolder, SqlFileName));
    QFile mapFile(findMember(m_workFolder, TableMapName));
    if (!sqlFile.open(QIODevice::ReadOnly) || !mapFile.open(QIODevice::ReadOnly))
        return failRestore(InterfaceText(SBakPackageIncomplete));
    const QStringList statements = textLines(QString::fromUtf8(sqlFile.readAll()));
    const QStringList map = textLines(QString::fromUtf8(mapFile.readAll()));
    const QStringList tables = SplitSQL(statements, 1);
    const QStringList wheres = SplitSQL(statements, 2);
    if (map.size() != statements.size() || tables.size() != statements.size())
        return failRestore(InterfaceText(SBakPackageIncomplete));

    DbConnection &db = *ADOConnection;
    std::vector<TablePlan> plans(statements.size());
    TableFormat format = TableFormat::Unknown;
    for (int i = 0; i < statements.size(); ++i) {
        TablePlan &plan = plans[i];
        plan.table = tables[i].trimmed();
        plan.path = isBareFileName(map[i]) ? findMember(m_workFolder, map[i]) : QString();
        if (plan.path.isEmpty())
            return failRestore(InterfaceText(SBakPackageIncomplete));
        const TableFormat f = formatOf(plan.path);
        if (f == TableFormat::Unknown || (i > 0 && f != format))
            return failRestore(InterfaceText(SBakTableDamaged).arg(plan.table, InterfaceText(SBakTableFormat)));
        format = f;
        // The statements come from the package, so they are never run as SQL: a table is
        // restored whole, only when this database has it, and its name is quoted.
        plan.targets = db.fieldDefs(plan.table);
        if (!wheres[i].isEmpty() || plan.targets.isEmpty() || db.isView(plan.table))
            return failRestore(InterfaceText(SBakNoTargetTable).arg(plan.table));
    }

    // Every saved table is opened and checked before the database is touched: a damaged file
    // of ours fails its digest, a saved field that this database lacks is found. A rowset that
    // carries no digest (another program wrote it) is read through and checked here as well, and
    // so is a file of our earlier format (held in memory already), value by value.
    qint64 total = 0;
    QVariantList row, values;
    QString why;
    for (TablePlan &plan : plans) {
        plan.saved = std::make_unique<SavedRows>();
        SavedRows &saved = *plan.saved;
        if (!saved.open(plan.path, format))
            return failRestore(InterfaceText(SBakTableDamaged).arg(plan.table, saved.error.isEmpty() ? InterfaceText(SBakTableFormat) : saved.error));
        for (int f = 0; f < saved.names.size(); ++f) {
            const QString &name = saved.names[f];
            const FieldDef *target = nullptr;
            for (const FieldDef &d : std::as_const(plan.targets))
                if (d.name.compare(name, Qt::CaseInsensitive) == 0)
                    target = &d;
            if (!target)
                throw MissingFieldError(missingFieldMessage(plan.table, name));
            if (target->type == FieldType::AutoInc)
                continue; // the database numbers restored rows afresh
            if (plan.table.compare(QStringLiteral("users"), Qt::CaseInsensitive) == 0
                && target->name.compare(QStringLiteral("PassWord"), Qt::CaseInsensitive) == 0)
                plan.password = int(plan.columns.size());
            plan.columns << quoteName(target->name);
            plan.sources << f;
            plan.targetOf << int(target - plan.targets.constData());
        }
        if (!saved.isXml() || saved.digest != XmlDigest::Matches) {
            while (saved.next(row))
                if (!plan.values(row, values, why))
                    return failRestore(why);
            if (!saved.error.isEmpty())
                return failRestore(InterfaceText(SBakTableDamaged).arg(plan.table, saved.error));
            if (!saved.rewind())
                return failRestore(InterfaceText(SBakTableDamaged).arg(plan.table, saved.error));
        }
        total += saved.size();
    }

    try {
        Transaction transaction(db);
        if (!AutoDel)
            for (const QString &del : DelSQLStrings) {
                try {
                    db.execute(del);
                } catch (const DbError &) {
                }
            }
        qint64 done = 0;
        for (const TablePlan &plan : std::as_const(plans)) {
            // Emptying must work: rows added on top of the old ones would double every bill.
            if (AutoDel)
                db.execute(QStringLiteral("delete from ") + quoteName(plan.table));
            QSqlQuery insert(db.database());
            QStringList marks;
            for (qsizetype k = 0; k < plan.columns.size(); ++k)
                marks << QStringLiteral("?");
            const QString sql = plan.columns.isEmpty()
                ? QStringLiteral("insert into %1 default values").arg(quoteName(plan.table))
                : QStringLiteral("insert into %1 (%2) values (%3)").arg(quoteName(plan.table), plan.columns.join(u','), marks.join(u','));
            // What the database refuses is said in the clerk's words, the table and SQLite's
            // own text on the technical line.
            const auto refused = [&](const QSqlError &e) {
                return failRestore(DbErrorText(DbError(plan.table + QStringLiteral("：") + (e.databaseText().isEmpty() ? e.text() : e.databaseText()),
                                                       DbError::kindOf(e))));
            };
            if (!insert.prepare(sql))
                return refused(insert.lastError());
            SavedRows &saved = *plan.saved;
            while (saved.next(row)) {
                // A rowset checked by its digest is checked value by value only now: a value
                // that does not fit rolls everything back.
                if (!plan.values(row, values, why))
                    return failRestore(why);
                // A password that arrives in plain text is kept only as its hash.
                if (plan.password >= 0) {
                    const QString password = values[plan.password].toString();
                    if (!password.isEmpty() && !isPasswordHash(password))
                        values[plan.password] = hashPassword(password);
                }
                for (int k = 0; k < values.size(); ++k)
                    insert.bindValue(k, values[k]);
                // A row the database refuses fails the whole restore: none is ever dropped silently.
                if (!insert.exec())
                    return refused(insert.lastError());
                raiseProgress(int((done + saved.done()) * 100 / qMax<qint64>(total, 1)));
            }
            if (!saved.error.isEmpty())
                return failRestore(InterfaceText(SBakTableDamaged).arg(plan.table, saved.error));
            done += saved.size();
            raiseProgress(int(done * 100 / qMax<qint64>(total, 1)));
        }
        if (total == 0)
            raiseProgress(100);
        transaction.commit();
        return true;
    } catch (const MissingFieldError &) {
        throw;
    } catch (const DbError &e) {
        return failRestore(DbErrorText(e));
    } catch (const std::exception &e) {
        return failRestore(QString::fromLocal8Bit(e.what()));
    }
}


// ---- volumes ---------------------------------------------------------------------------

QString TADOBackUP::VolumeName(const QString &packageName, int number)
{
    if (number <= 1)
        return packageName;
    // A name without a dot gets the number at its end, so volumes never share one name.
    if (!packageName.contains(u'.'))
        return packageName + QString::number(number);
    QString name = packageName;
    return name.replace(u'.', QString::number(number) + u'.');
}

void TADOBackUP::MakeVolumeHeaders()
{
    const qint64 s = QFileInfo(m_tempBack + BackUpFileName).size();
    const qint64 p = qint64(PackSize) - VolumeHeader::Size;
    m_headers.clear();
    if (p <= 0 || s <= 0)
        return;
    const qint64 count = (s + p - 1) / p;
    if (count > 32767)
        return;
    const double time = nowAsDays();
    for (qint64 k = 1; k <= count; ++k) {
        VolumeHeader h;
        h.time = time;
        h.count = qint16(count);
        h.number = qint16(k);
        h.size = k < count || s % p == 0 ? PackSize : qint32(s % p + VolumeHeader::Size);
        h.packageName = BackUpFileName.left(MaxVolumeName);
        m_headers << h;
    }
}

bool TADOBackUP::SplitVolumes()
{
    QFile package;
    if (m_headers.isEmpty() || !openRegularFile(package, m_tempBack + BackUpFileName))
        return false;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (const VolumeHeader &h : std::as_const(m_headers)) {
        QSaveFile volume(withSeparator(m_pieceFolder) + VolumeName(BackUpFileName, h.number));
        if (!volume.open(QIODevice::WriteOnly) || volume.write(h.toBytes()) != VolumeHeader::Size)
            return false;
        qint64 left = qint64(h.size) - VolumeHeader::Size;
        while (left > 0) {
            const qint64 n = package.read(buffer.data(), qMin<qint64>(left, buffer.size()));
            if (n <= 0 || volume.write(buffer.constData(), n) != n)
                return false;
            left -= n;
        }
        if (!volume.commit())
            return false;
    }
    return true;
}

bool TADOBackUP::CopyToDisks()
{
    ArchiveCodePage codePage;
    if (codePage.encode(BackUpFileName).size() > MaxVolumeName) {
        MsgBox(SCnBakNameTooLong, MsgInformation);
        return false;
    }
    MakeVolumeHeaders();
    return SplitVolumes();
}

bool TADOBackUP::CopyFromFolder(const QString &folder)
{
    const QString prefix = BackUpFileName.section(u'.', 0, 0);
    const double reference = m_headers.isEmpty() ? 0 : m_headers[0].time;
    const QDir dir(folder);
    for (const QString &entry : dir.entryList(QDir::Files)) {
        if (!entry.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const QByteArray head = TOpenPreviewDialog::readFileStart(dir.filePath(entry), VolumeHeader::Size, &ok);
        VolumeHeader h;
        if (!ok || !VolumeHeader::fromBytes(head, h) || h.time != reference || h.number < 1
            || h.number > m_headers.size())
            continue;
        const QString target = m_workFolder + VolumeName(BackUpFileName, h.number);
        QFile::remove(target);
        if (!QFile::copy(dir.filePath(entry), target))
            throw DbError(InterfaceText(SBakCopyFailed));
        m_headers[h.number - 1] = h;
    }
    return true;
}

bool TADOBackUP::JoinVolumes()
{
    QFile package(m_tempBack + BackUpFileName);
    if (!package.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (int k = 1; k <= m_headers.size(); ++k) {
        const VolumeHeader &h = m_headers[k - 1];
        const QString path = m_workFolder + VolumeName(BackUpFileName, k);
        QFile volume;
        if (h.number != k || !openRegularFile(volume, path) || volume.size() < h.size || h.size < VolumeHeader::Size
            || !volume.seek(VolumeHeader::Size))
            return false;
        qint64 left = qint64(h.size) - VolumeHeader::Size;
        while (left > 0) {
            const qint64 n = volume.read(buffer.data(), qMin<qint64>(left, buffer.size()));
            if (n <= 0 || package.write(buffer.constData(), n) != n)
                return false;
            left -= n;
        }
        volume.close();
        QFile::remove(path);
    }
    return package.flush();
}
