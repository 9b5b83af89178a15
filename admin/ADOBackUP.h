// The backup component: saves the rows of a list of SELECT statements into one package file
// (a signed head with free Info lines, then an archive of one data file per statement) and
// restores such a package into the same tables in one transaction, all or nothing. It can
// also cut a package into volumes of a fixed size and join them again.
#pragma once

#include "libs/dataset/DbError.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <functional>
#include <memory>

class DbConnection;
class QWidget;
class TBackupFile;
class TOpenPreviewDialog;

// Progress of a backup or restore, 0 to 100.
using TRatioChangedEvent = std::function<void(QObject *sender, int Ratio)>;

// The fixed texts of the component (it does not use the message table); shown through
// InterfaceText, so that the Traditional program shows them in its own script.
inline const QString SBakNoConnection = QStringLiteral("请先设置ADO连接!");
inline const QString SBakNoPackageName = QStringLiteral("请先设置备份包名!");
inline const QString SBakInvalidPath = QStringLiteral("路径无效，请检查!");
inline const QString SBakNoTempName = QStringLiteral("建立临时文件失败");
inline const QString SBakCopyFailed = QStringLiteral("拷贝失败!");
// Why a restore failed or a table could not be saved (lastError()); %1 is a table's name.
inline const QString SBakPackageDamaged = QStringLiteral("备份包已损坏或不完整");
inline const QString SBakPackageIncomplete = QStringLiteral("备份包中缺少数据文件");
inline const QString SBakTableDamaged = QStringLiteral("表“%1”的备份数据不能读取：%2");
inline const QString SBakTableFormat = QStringLiteral("文件格式不对");
inline const QString SBakTableDigest = QStringLiteral("文件已损坏（校验不符）");
inline const QString SBakNoTargetTable = QStringLiteral("目标数据库中没有表“%1”");
inline const QString SBakValueDoesNotFit = QStringLiteral("目标数据库表“%1”中字段“%2”容纳不下备份中的值“%3”");
inline const QString SBakTableNotSaved = QStringLiteral("表“%1”不能备份：%2");
// A saved field that the target table lacks; %1 the table, %2 the field.
inline const QString SBakMissingField = QStringLiteral("目标数据库表“%1”中字段“%2”不存在！");
// The texts this component adds (a second run while one is going, a package name too long
// for the volume header) are SCnBakBusy and SCnBakNameTooLong of the message table.
QString missingFieldMessage(const QString &table, const QString &field);

// A saved field that the target table lacks: the restore is rolled back and this reaches the caller.
class MissingFieldError : public DbError
{
public:
    using DbError::DbError;
};

// The head of one volume file, 136 bytes on disk.
struct VolumeHeader
{
    static constexpr int Size = 136;
    double time = 0;      // days since 1899-12-30, local time; the package's serial number
    qint16 count = 0;     // volumes in the package
    qint16 number = 0;    // this volume, from 1
    qint32 size = 0;      // this volume file, header included
    QString packageName;  // at most 60 characters

    QByteArray toBytes() const;
    // False when the bytes do not begin with the volume mark or are too short.
    static bool fromBytes(const QByteArray &bytes, VolumeHeader &header);
};

class TADOBackUP : public QObject
{
    Q_OBJECT
public:
    explicit TADOBackUP(QObject *owner = nullptr);
    ~TADOBackUP() override;

    DbConnection *ADOConnection = nullptr;
    QStringList SQLStrings;
    QStringList DelSQLStrings;
    bool AutoDel = true;
    QStringList Info;
    QString BackUpFileName = QStringLiteral("Save.dat");
    bool IsDevide = true;
    qint32 PackSize = 1456000;
    TRatioChangedEvent Procession;

    // Backs up into folder + BackUpFileName (or its volumes). A statement that does not run
    // throws DbError after the work folder is cleared.
    bool BackUp(const QString &folder);
    // Restores every saved table; the missing-field error arrives as DbError, with the
    // database as it was.
    bool Restore(const QString &packageFile);
    // Fills Info from a package's head; true when the package signature was found.
    bool ReadInfo(const QString &fileName);
    // The open dialog with the package preview; empty when cancelled.
    QString SelectBackupFile(QWidget *parent = nullptr);
    void ShowPackagePreview(TOpenPreviewDialog &dialog, const QString &fileName);
    // The company a package was made for: Info lines 9 and 10 as the data maintenance window
    // writes them, each a label, a full-width colon and the value. False when it names none.
    static bool PackageCompany(const QStringList &info, QString *name, QString *taxNo);
    // True (after its message) when a required setting is missing.
    bool CheckSettings();
    bool ExtractPackage(const QString &fileName);
    bool LoadTables();
    // Per statement: its table (mode 1), where clause (mode 2) or both joined by "," (mode 0).
    static QStringList SplitSQL(const QStringList &statements, int mode);
    // A data-file name not used in the folder; throws DbError when none is free.
    static QString MakeTempName(const QString &folder);
    static QString tempName(quint32 number); // "Dat" + five base-32 digits
    static void ClearFolder(const QString &folder);

    // Volumes.
    static QString VolumeName(const QString &packageName, int number);
    void MakeVolumeHeaders();
    bool SplitVolumes();
    bool CopyToDisks();
    bool CopyFromFolder(const QString &folder);
    bool JoinVolumes();
    const QVector<VolumeHeader> &volumeHeaders() const { return m_headers; }

    // Removes the work folders that runs of this program killed before they could (in the
    // temporary folder, or the one given); a folder that a running program uses stays. Returns
    // how many went. Called at start-up.
    static int RemoveLeftovers(const QString &tempFolder = QString());
    // A size for the clerk, in MB.
    static QString sizeText(qint64 bytes);

    // The private folders of this component (each with a trailing separator).
    QString workFolder() const { return m_workFolder; }
    QString tempBack() const { return m_tempBack; }
    QString packagePath() const { return m_packagePath; }
    bool busy() const { return m_busy; }
    // Why the last Restore returned false (empty when it gave no reason).
    QString lastError() const { return m_lastError; }

    static const QByteArray Signature;

private:
    bool makeWorkFolders();
    QString workFoldersMissing(); // makes them again when needed; empty, or why it cannot
    QString diskFullText() const;
    void raiseProgress(int ratio);
    bool writePackage(const QString &path);
    void pumpEvents();
    bool failRestore(const QString &why);

    std::unique_ptr<QTemporaryDir> m_root;
    int m_rootLock = -1; // the root folder, locked while this component lives
    QString m_workFolder;
    QString m_tempBack;
    QString m_targetFolder;
    QString m_pieceFolder;
    QString m_packagePath;
    QStringList m_tableMap;
    QVector<VolumeHeader> m_headers;
    std::unique_ptr<TBackupFile> m_archive;
    int m_lastProgress = -1;
    bool m_archiveErrorShown = false; // the archive has reported an error of this run
    bool m_extracting = false;        // the archive is being read into the work folder
    bool m_diskFull = false;          // the archive stopped for lack of disk space
    bool m_busy = false;
    QString m_lastError;
};
