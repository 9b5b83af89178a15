/*
 * Runs the data maintenance dialog, whose four sheets clear the bill tables, compact the database
 * file, back it up to a package file and restore it from one. For compaction, CompactDatabase
 * writes a vacuumed copy through its own private SQLite connection and checks it against the
 * source with an integrity check and per-table fingerprints. Only then does btnOK2Click rename the
 * copy over the live file, while the shared connection is closed. Backup and restore go through
 * the TADOBackUP member. Its progress callback feeds whichever bar m_runningBar points at, and
 * setButtonsEnabled locks the dialog for that span. The path of the last successful backup is kept
 * in the settings file and read back on first show.
 */
#include "admin/DataManageUnit.h"
#include "admin/ADOBackUP.h"
#include "data/DataMUnit.h"
#include "data/ErrorTexts.h"
#include "data/Globals.h"
#include "data/MessageTable.h"
#include "data/CustomerImport.h"
#include "data/MsgBox.h"
#include "data/Settings.h"
#include "data/UserAction.h"
#include "libs/dataset/DbError.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Settings key under AppSection; it holds the folder plus file name of the last successful backup,
// which FormShow splits again at the last slash.
const QString BackupPathKey = QStringLiteral("BackupPath");

// The statements of a backup: the master data and every bill table. The company row, the
// templates and the bill types are not saved.
const QStringList BackupStatements = {
    QStringLiteral("Select * from bank"),      QStringLiteral("Select * from Basic_bank"),
    QStringLiteral("Select * from Customer"),  QStringLiteral("Select * from MoneyKind"),
    QStringLiteral("Select * from users"),     QStringLiteral("Select * from bank_check"),
    QStringLiteral("Select * from bank_jzd"),  QStringLiteral("Select * from bank_hp"),
    QStringLiteral("Select * from bank_xjck"), QStringLiteral("Select * from EMS_YZGN"),
    QStringLiteral("Select * from EMS_YZTC"),  QStringLiteral("Select * from EMS_SFSY"),
};

// The tables emptied by the initialisation, all in one transaction; they are the bill tables the
// backup statements read after the master data.
const QStringList BillTables = {
    QStringLiteral("bank_check"), QStringLiteral("bank_jzd"), QStringLiteral("bank_hp"), QStringLiteral("bank_xjck"),
    QStringLiteral("EMS_YZGN"),   QStringLiteral("EMS_YZTC"), QStringLiteral("EMS_SFSY"),
};

// Shorthand for the information-style box used for most outcomes here; readPackageInfo uses the
// error style for a bad package.
void infoBox(const QString &text) { MsgBox(text, MsgInformation); }

// Flushes a file, or a directory when directory is true, to disk. A directory is opened read-only,
// and its fsync makes a rename inside it durable. Returns false when the open or the fsync fails.
bool syncPath(const QString &path, bool directory)
{
    const int fd = ::open(QFile::encodeName(path).constData(), (directory ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Whether the database file may be written, by its mode bits and the process's access: a file
// without any write bit is read-only for everybody, also for the superuser, whom the access
// check alone would let through.
bool mayBeWritten(const QString &file, struct stat &status)
{
    const QByteArray path = QFile::encodeName(file);
    // stat fills status whenever it succeeds; btnOK2Click uses it only when all three tests pass.
    // The mask 0222 covers the owner, group and other write bits.
    return ::stat(path.constData(), &status) == 0 && (status.st_mode & 0222) != 0 && ::access(path.constData(), W_OK) == 0;
}

// The compacted copy takes the owner and mode of the file it replaces.
bool takeOwnerAndMode(const QString &file, const struct stat &of)
{
    const QByteArray path = QFile::encodeName(file);
    struct stat now {};
    if (::stat(path.constData(), &now) != 0)
        return false;
    // chown is tried only when owner or group differ, so an unprivileged process still succeeds
    // when they already match.
    if ((now.st_uid != of.st_uid || now.st_gid != of.st_gid) && ::chown(path.constData(), of.st_uid, of.st_gid) != 0)
        return false;
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits of st_mode.
    return ::chmod(path.constData(), of.st_mode & 07777) == 0;
}

// One private connection to a database file for the compaction, gone when this goes.
class FileConnection
{
public:
    // The UUID makes each name unique, so two instances never share an entry in Qt's process-wide
    // connection registry.
    FileConnection(const QString &file, bool readOnly)
        : m_name(QStringLiteral("tallyfern-compact-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        // The URI form with mode=ro or mode=rw keeps SQLite from creating a file that is not
        // there. Full encoding lets spaces or '#' in the path survive the URI.
        db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded)
                           + (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
        // QSQLITE_OPEN_URI makes SQLite honour the ?mode part. The busy timeout of 5000 ms waits
        // for locks held elsewhere instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        // A path that is not a regular file counts as failure even if the open would have gone
        // through.
        m_ok = QFileInfo(file).isFile() && db.open();
    }
    ~FileConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool ok() const { return m_ok; }
    // Passing false returns the registered connection without trying to open it again.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    bool m_ok = false;
};

// Per table: rows and the sum of their row ids, so that a copy with a row missing or
// renumbered (data sets keep row ids) is noticed.
bool tableFingerprints(const QSqlDatabase &db, QStringList &result)
{
    QSqlQuery tables(db);
    // Only user tables are listed, sorted by name, so two fingerprint lists can be compared
    // element by element; SQLite's own tables are left out.
    if (!tables.exec(QStringLiteral("select name from sqlite_master where type = 'table' and name not like 'sqlite_%' order by name")))
        return false;
    QStringList names;
    while (tables.next())
        names << tables.value(0).toString();
    for (const QString &name : names) {
        QSqlQuery q(db);
        // total() yields 0.0 rather than null on an empty table and cannot overflow. Example: a
        // table t with row ids 1, 2 and 5 gives "t:3:8".
        if (!q.exec(QStringLiteral("select count(*), total(rowid) from ") + quoteName(name)) || !q.next())
            return false;
        result << name + u':' + q.value(0).toString() + u':' + q.value(1).toString();
    }
    return true;
}

} // namespace

// Returns true only when target is a vacuumed copy of source that passed every check and reached
// the disk; on any failure target is removed. Source is opened read-only, so it is never changed
// here.
bool CompactDatabase(const QString &source, const QString &target, const QString &password, bool usePassword)
{
    Q_UNUSED(password);
    Q_UNUSED(usePassword);
    // An earlier leftover is removed first because the open below uses O_EXCL and would fail on an
    // existing file. O_NOFOLLOW refuses a symbolic link at that name.
    QFile::remove(target);
    // The copy holds the whole database: it starts as an empty file only the owner can read,
    // whatever the umask, and takes the database's own mode only once it is complete.
    // SQLite fills an empty file as it would a new one.
    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // If fchmod fails, created stays false: nothing is written, and the empty file is removed at
    // the end.
    const bool created = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    bool ok = false;
    if (created) {
        FileConnection from(source, true);
        if (from.ok()) {
            QSqlQuery vacuum(from.db());
            QStringList before;
            // The source fingerprints are taken before the copy is made, and the copy must
            // reproduce them exactly.
            ok = tableFingerprints(from.db(), before) && vacuum.prepare(QStringLiteral("vacuum into ?"));
            if (ok) {
                // VACUUM INTO takes the target name as a bound value; the absolute path makes it
                // independent of the working directory.
                vacuum.addBindValue(QFileInfo(target).absoluteFilePath());
                ok = vacuum.exec();
            }
            // finish releases the statement before the check connection opens and before the
            // source connection is dropped.
            vacuum.finish();
            if (ok) {
                // The copy is reopened read-only on its own connection, so the checks see what is
                // on disk.
                FileConnection to(target, true);
                QSqlQuery check(to.db());
                QStringList after;
                // integrity_check returns one row reading "ok" when it finds nothing wrong. The
                // fingerprints must then match in table names, row counts and rowid sums, in the
                // same order.
                ok = to.ok() && check.exec(QStringLiteral("pragma integrity_check")) && check.next()
                     && check.value(0).toString() == u"ok" && tableFingerprints(to.db(), after) && after == before;
            }
        }
    }
    // The flush runs only after everything else passed; a failed fsync also discards the copy.
    ok = ok && syncPath(target, false);
    if (!ok)
        QFile::remove(target);
    return ok;
}

// A null dataModule falls back to the global DataM; m_dm may still end up null, which FormCreate
// checks. ADOBackUP is a child of the dialog and goes with it.
TDataManageFrm::TDataManageFrm(QWidget *owner, TDataM *dataModule)
    : QDialog(owner), m_dm(dataModule ? dataModule : DataM)
{
    setObjectName(QStringLiteral("DataManageFrm"));
    ADOBackUP = new TADOBackUP(this);
    ADOBackUP->BackUpFileName = QStringLiteral("Save.dat");
    ADOBackUP->ADOConnection = m_dm ? m_dm->ConnData : nullptr;
    ADOBackUP->IsDevide = false;
    // Progress from the backup object is forwarded to ADOBackUPProcession; the sender is ignored.
    ADOBackUP->Procession = [this](QObject *, int ratio) { ADOBackUPProcession(ratio); };
    // The layout comes first because FormCreate reads the widgets' default texts back as fallbacks
    // for missing translations.
    buildLayout();
    FormCreate();
}

TDataManageFrm::~TDataManageFrm() = default;

void TDataManageFrm::buildLayout()
{
    setWindowTitle(QStringLiteral("数据维护"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    auto *outer = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    outer->addWidget(PageControl1);

    // The stretch comes before the buttons, so they sit at the right edge of the sheet.
    auto addButtons = [](QBoxLayout *layout, QPushButton *ok, QPushButton *cancel) {
        auto *row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(ok);
        row->addWidget(cancel);
        layout->addLayout(row);
    };

    TabSheet1 = new QWidget;
    {
        auto *l = new QVBoxLayout(TabSheet1);
        JvStaticText1 = new QLabel(QStringLiteral("初始化将清空系统所有票据记录"), TabSheet1);
        JvStaticText1->setObjectName(QStringLiteral("JvStaticText1"));
        JvStaticText1->setAlignment(Qt::AlignCenter);
        l->addStretch();
        l->addWidget(JvStaticText1);
        l->addStretch();
        btnOK1 = new QPushButton(QStringLiteral("初始化"), TabSheet1);
        btnCancel1 = new QPushButton(QStringLiteral("退出"), TabSheet1);
        btnOK1->setObjectName(QStringLiteral("btnOK1"));
        addButtons(l, btnOK1, btnCancel1);
    }
    TabSheet2 = new QWidget;
    {
        auto *l = new QVBoxLayout(TabSheet2);
        l->addStretch();
        btnOK2 = new QPushButton(QStringLiteral("压缩"), TabSheet2);
        btnCancel2 = new QPushButton(QStringLiteral("退出"), TabSheet2);
        btnOK2->setObjectName(QStringLiteral("btnOK2"));
        addButtons(l, btnOK2, btnCancel2);
    }
    TabSheet3 = new QWidget;
    {
        auto *l = new QVBoxLayout(TabSheet3);
        auto *box = new QGroupBox(TabSheet3);
        auto *g = new QGridLayout(box);
        edt_Path = new QLineEdit(box);
        edt_PathButton = new QToolButton(box);
        edt_PathButton->setText(QStringLiteral("..."));
        Edt_FileName = new QLineEdit(box);
        auto *pathLabel = new QLabel(QStringLiteral("备份目录："), box);
        auto *nameLabel = new QLabel(QStringLiteral("备份文件名："), box);
        pathLabel->setObjectName(QStringLiteral("Label1"));
        nameLabel->setObjectName(QStringLiteral("Label2"));
        pathLabel->setBuddy(edt_Path);
        nameLabel->setBuddy(Edt_FileName);
        g->addWidget(pathLabel, 0, 0);
        g->addWidget(edt_Path, 0, 1);
        g->addWidget(edt_PathButton, 0, 2);
        g->addWidget(nameLabel, 1, 0);
        g->addWidget(Edt_FileName, 1, 1, 1, 2);
        l->addWidget(box);
        ProgressBar = new QProgressBar(TabSheet3);
        ProgressBar->setRange(0, 100);
        ProgressBar->setValue(0);
        l->addWidget(ProgressBar);
        btnOK3 = new QPushButton(QStringLiteral("备份"), TabSheet3);
        btnCancel3 = new QPushButton(QStringLiteral("退出"), TabSheet3);
        addButtons(l, btnOK3, btnCancel3);
    }
    TabSheet4 = new QWidget;
    {
        auto *l = new QVBoxLayout(TabSheet4);
        auto *box = new QGroupBox(TabSheet4);
        auto *g = new QGridLayout(box);
        edt_bakFilename = new QLineEdit(box);
        SpeedButton1 = new QToolButton(box);
        SpeedButton1->setText(QStringLiteral("..."));
        BACK_Datetime_Edit = new QLineEdit(box);
        BACK_Datetime_Edit->setReadOnly(true);
        BACK_Datetime_Edit->setBackgroundRole(QPalette::Button);
        QPalette pal = BACK_Datetime_Edit->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::Button));
        BACK_Datetime_Edit->setPalette(pal);
        auto *fileLabel = new QLabel(QStringLiteral("备份文件："), box);
        fileLabel->setObjectName(QStringLiteral("Label3"));
        fileLabel->setBuddy(edt_bakFilename);
        g->addWidget(fileLabel, 0, 0);
        g->addWidget(edt_bakFilename, 0, 1);
        g->addWidget(SpeedButton1, 0, 2);
        g->addWidget(new QLabel(QStringLiteral("备份时间："), box), 1, 0);
        g->addWidget(BACK_Datetime_Edit, 1, 1, 1, 2);
        l->addWidget(box);
        ProgressBar1 = new QProgressBar(TabSheet4);
        ProgressBar1->setRange(0, 100);
        ProgressBar1->setValue(0);
        l->addWidget(ProgressBar1);
        btnOK4 = new QPushButton(QStringLiteral("恢复"), TabSheet4);
        btnCancel4 = new QPushButton(QStringLiteral("退出"), TabSheet4);
        btnOK4->setObjectName(QStringLiteral("btnOK4"));
        addButtons(l, btnOK4, btnCancel4);
    }
    PageControl1->addTab(TabSheet1, QStringLiteral("数据初始化"));
    PageControl1->addTab(TabSheet2, QStringLiteral("数据修复压缩"));
    PageControl1->addTab(TabSheet3, QStringLiteral("数据备份"));
    PageControl1->addTab(TabSheet4, QStringLiteral("数据恢复"));
    resize(387, 211);

    // Enter in a field must never start a clearing or a compaction: buttons act on Space or a click.
    for (QPushButton *b : {btnOK1, btnCancel1, btnOK2, btnCancel2, btnOK3, btnCancel3, btnOK4, btnCancel4})
        b->setAutoDefault(false);
    // All four exit buttons share one handler, which rejects the dialog.
    for (QPushButton *cancel : {btnCancel1, btnCancel2, btnCancel3, btnCancel4})
        connectAction(cancel, &QPushButton::clicked, this, [this] { btnCancel1Click(); });
    connectAction(btnOK1, &QPushButton::clicked, this, [this] { btnOK1Click(); });
    connectAction(btnOK2, &QPushButton::clicked, this, [this] { btnOK2Click(); });
    connectAction(btnOK3, &QPushButton::clicked, this, [this] { btnOK3Click(); });
    connectAction(btnOK4, &QPushButton::clicked, this, [this] { btnOK4Click(); });
    connectAction(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connectAction(edt_PathButton, &QToolButton::clicked, this, [this] {
        // When the chooseFolder hook is set, it replaces the system folder dialog.
        const QString folder = chooseFolder ? chooseFolder(edt_Path->text())
                                            : QFileDialog::getExistingDirectory(this, QString(), edt_Path->text());
        // An empty result, as on cancel, leaves the path unchanged. A chosen folder gets a
        // trailing slash, so a file name can be appended directly.
        if (!folder.isEmpty())
            edt_Path->setText(QDir::toNativeSeparators(folder) + u'/');
    });
}

void TDataManageFrm::FormCreate()
{
    // The window's own texts in the current language, where the language file has them.
    if (!m_dm)
        return;
    // The section of the language file that holds this window's texts.
    const QString section = QStringLiteral("TDataManageFrm");
    // An empty translation, as for a key the file lacks, keeps the current text. This local tr
    // hides QObject::tr inside the function.
    auto tr = [&](const QString &name, const QString &fallback) {
        const QString t = m_dm->translate(section, name);
        return t.isEmpty() ? fallback : t;
    };
    setWindowTitle(tr(QStringLiteral("Caption"), windowTitle()));
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabText(i, tr(QStringLiteral("TabSheet%1.Caption").arg(i + 1), PageControl1->tabText(i)));
    JvStaticText1->setText(tr(QStringLiteral("JvStaticText1.Caption"), JvStaticText1->text()));
    // All four exit buttons look up the btnCancel1 key, so one translation names them all.
    const std::pair<QPushButton *, const char *> buttons[] = {
        {btnOK1, "btnOK1"}, {btnOK2, "btnOK2"}, {btnOK3, "btnOK3"}, {btnOK4, "btnOK4"},
        {btnCancel1, "btnCancel1"}, {btnCancel2, "btnCancel1"}, {btnCancel3, "btnCancel1"}, {btnCancel4, "btnCancel1"}};
    for (const auto &[button, name] : buttons)
        button->setText(tr(QLatin1String(name) + QStringLiteral(".Caption"), button->text()));
}

void TDataManageFrm::showEvent(QShowEvent *event)
{
    // The settings are loaded and the dialog placed only on the first show.
    if (!m_shownOnce) {
        m_shownOnce = true;
        runUserAction([this] { FormShow(); });
        // Subtracting the local rect centre puts the dialog's centre on the centre of the owner's
        // top-level window.
        if (auto *owner = parentWidget())
            move(owner->window()->geometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

void TDataManageFrm::FormShow()
{
    const QString last = IniReadString(SetIniFile(), AppSection, BackupPathKey, QString());
    if (!last.isEmpty()) {
        // Example: a stored "/data/bak/a.dat" sets the folder to "/data/bak/" and the restore file
        // to the whole path. A value without a slash leaves the folder empty.
        const qsizetype slash = last.lastIndexOf(u'/');
        edt_Path->setText(slash >= 0 ? last.left(slash + 1) : QString());
        edt_bakFilename->setText(last);
    } else {
        // With nothing stored, both fields start at AppPath followed by "backup".
        edt_Path->setText(AppPath + QStringLiteral("backup"));
        edt_bakFilename->setText(AppPath + QStringLiteral("backup"));
    }
    // The proposed backup name is today's date in yyyy-MM-dd form plus ".dat".
    Edt_FileName->setText(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".dat"));
    // Anyone but status 3 has the initialisation sheet hidden and starts on the compaction sheet.
    const bool administrator = UserStatus == 3;
    PageControl1->setTabVisible(0, administrator);
    PageControl1->setCurrentIndex(administrator ? 0 : 1);
}

void TDataManageFrm::btnCancel1Click() { reject(); }

void TDataManageFrm::setButtonsEnabled(bool enabled)
{
    // The folder and file pickers and every exit button are included, so none of them works while
    // a backup or restore runs.
    for (QWidget *w : std::initializer_list<QWidget *>{btnOK1, btnOK2, btnOK3, btnOK4, SpeedButton1, edt_PathButton,
                                                       btnCancel1, btnCancel2, btnCancel3, btnCancel4})
        w->setEnabled(enabled);
}

void TDataManageFrm::btnOK1Click()
{
    // Only an administrator empties the bill tables, whatever sheet is showing.
    if (UserStatus != 3)
        Abort();
    try {
        // commit is reached only when all seven deletes succeeded; a DbError from any one of them
        // skips it.
        Transaction transaction(*m_dm->ConnData);
        for (const QString &table : BillTables) {
            m_dm->CFGCommand.commandText = QStringLiteral("delete from ") + table;
            // CFGCommand belongs to the shared data module, so parameters left by an earlier use
            // are cleared.
            m_dm->CFGCommand.parameters.clear();
            m_dm->CFGCommand.execute();
        }
        transaction.commit();
    } catch (const DbError &e) {
        // Why nothing was cleared, in the clerk's words before the database's own.
        infoBox(SCnSysInitError + QStringLiteral("\r\n") + DbErrorText(e));
        return;
    }
    infoBox(SCnSysInitSucess);
}

QString TDataManageFrm::databaseFile() const
{
    // The file is named by the shared connection's connection string, made absolute.
    return QFileInfo(DbConnection::dataSource(m_dm->ConnData->connectionString())).absoluteFilePath();
}

QString TDataManageFrm::compactTargetFor(const QString &databaseFile)
{
    const QFileInfo info(databaseFile);
    // "pj.mdb" compacts through "newpj.mdb", "pjft.mdb" through "newpjft.mdb".
    return info.absolutePath() + QStringLiteral("/new") + info.fileName();
}

void TDataManageFrm::btnOK2Click()
{
    DbConnection *connection = m_dm->ConnData;
    const QString source = databaseFile();
    const QString target = compactTargetFor(source);
    // Filled by mayBeWritten and used later to give the copy the database's owner and mode.
    struct stat status {};
    if (!mayBeWritten(source, status)) {
        // A read-only database stays as it is, read-only.
        infoBox(SCnZipError);
        return;
    }
    // The shared connection stays closed through the whole compaction, so this process holds no
    // handle on the file being replaced.
    connection->close();
    bool ok = false;
    try {
        // A write-ahead log beside the file would be replayed onto the compacted copy.
        if (!QFileInfo::exists(source + QStringLiteral("-wal"))
            && CompactDatabase(source, target, QLatin1String(TDataM::DatabasePassword), true)
            && takeOwnerAndMode(target, status)) {
            // One rename puts the copy in place: the database is the old file or the new one,
            // never neither.
            ok = std::rename(QFile::encodeName(target).constData(), QFile::encodeName(source).constData()) == 0;
            if (ok)
                syncPath(QFileInfo(source).absolutePath(), true);
        }
    } catch (...) {
        // Any exception counts as failure and takes the same cleanup path.
        ok = false;
    }
    if (!ok)
        QFile::remove(target);
    connection->open(); // in every case; a failure here is shown as the database error
    infoBox(ok ? SCnZipSucess : SCnZipError);
}

void TDataManageFrm::btnOK3Click()
{
    ProgressBar->setValue(0);
    // While set, progress callbacks move this bar.
    m_runningBar = ProgressBar;
    ADOBackUP->SQLStrings = BackupStatements;
    // Packages are split only for floppies, and there is no floppy drive here: a volume set
    // restored earlier must not make this backup a volume set too.
    ADOBackUP->IsDevide = false;
    // A trailing slash is added, so the stored path is folder plus file name; an empty folder
    // stays empty.
    QString folder = edt_Path->text();
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    // The trimmed name is written back so the field shows what is used; a blank name falls back to
    // today's date.
    Edt_FileName->setText(Edt_FileName->text().trimmed());
    ADOBackUP->BackUpFileName = Edt_FileName->text().isEmpty()
        ? QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".dat")
        : Edt_FileName->text();
    // The first line is the marker readPackageInfo checks for. The second is the timestamp the
    // restore sheet shows as the backup time.
    ADOBackUP->Info = QStringList{SCnBakFileInfo1,
                                  QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                  SCnBakFileInfo2, SCnBakFileInfo3, SCnBakFileInfo4, SCnBakFileInfo5,
                                  SCnBakFileInfo6, SCnBakFileInfo7,
                                  // whose data it is, asked about again before a restore
                                  fillMessage(SCnBakCompanyName, CurrentCompanyName),
                                  fillMessage(SCnBakCompanyTaxNo, CurrentTaxNo)};
    setButtonsEnabled(false);
    // On leaving scope, including when BackUp throws, the buttons are enabled again and
    // m_runningBar is cleared.
    struct Enable
    {
        TDataManageFrm *w;
        ~Enable() { w->setButtonsEnabled(true); w->m_runningBar = nullptr; }
    } enable{this};
    if (ADOBackUP->BackUp(folder)) {
        // Only a successful backup is remembered, as the full path of the package.
        IniWriteString(SetIniFile(), AppSection, BackupPathKey, folder + ADOBackUP->BackUpFileName);
        infoBox(SCnBakSucess);
    } else {
        infoBox(SCnBakError);
    }
}

bool TDataManageFrm::readPackageInfo(const QString &fileName)
{
    // Info is cleared first, so a failed read cannot leave the previous package's lines behind.
    // The package is accepted only when its first line is the marker that backups write first.
    ADOBackUP->Info.clear();
    ADOBackUP->ReadInfo(fileName);
    if (ADOBackUP->Info.isEmpty() || ADOBackUP->Info.first() != SCnBakFileInfo1) {
        MsgBox(SCnBakFileFormatNotRight, MsgError);
        return false;
    }
    return true;
}

void TDataManageFrm::SpeedButton1Click()
{
    // When the chooseBackupFile hook is set, it replaces the selection dialog; an empty result, as
    // on cancel, changes nothing.
    const QString file = chooseBackupFile ? chooseBackupFile() : ADOBackUP->SelectBackupFile(this);
    if (file.isEmpty())
        return;
    if (!readPackageInfo(file))
        return;
    edt_bakFilename->setText(file);
    // value(1) gives an empty text when the package holds only the marker line.
    BACK_Datetime_Edit->setText(ADOBackUP->Info.value(1));
}

void TDataManageFrm::btnOK4Click()
{
    const QString file = edt_bakFilename->text();
    if (!QFileInfo(file).isFile()) {
        infoBox(SCnBakFileNotExist);
        return;
    }
    // The suffix test is case-sensitive, so "x.DAT" is refused; the marker is checked only after
    // that.
    if (!file.endsWith(QStringLiteral(".dat"), Qt::CaseSensitive)) {
        infoBox(SCnBakFileFormatNotRight);
        return;
    }
    if (!readPackageInfo(file))
        return;
    BACK_Datetime_Edit->setText(ADOBackUP->Info.value(1));
    // The question names the company whose data the package holds; a package of another
    // company (or of one it does not name) is asked about once more, No being the default.
    QString name, taxNo;
    // When PackageCompany reports no company, the unknown-company text is shown in the question
    // instead.
    const bool named = TADOBackUP::PackageCompany(ADOBackUP->Info, &name, &taxNo);
    const QString company = named ? fillMessage(SCnBakCompanyName, name) + QStringLiteral("\r\n") + fillMessage(SCnBakCompanyTaxNo, taxNo)
                                  : SCnBakCompanyUnknown;
    bool ok = false;
    QString reason;
    try {
        // Declining either question returns from inside the try block: ok stays false, and no
        // message follows.
        if (!AskYesNo(fillMessage(SCnRestoreMsg, file) + QStringLiteral("\r\n") + company))
            return;
        // The tax numbers are compared ignoring case, and only the current one is trimmed of
        // spaces.
        if (!named || taxNo.compare(CurrentTaxNo.trimmed(), Qt::CaseInsensitive) != 0) {
            const QString warning = named ? fillMessage(SCnRestoreOtherCompany, {name, taxNo, CurrentCompanyName, CurrentTaxNo})
                                          : fillMessage(SCnRestoreUnknownCompany, {CurrentCompanyName, CurrentTaxNo});
            if (!AskYesNoDefaultNo(warning))
                return;
        }
        ProgressBar1->setValue(0);
        m_runningBar = ProgressBar1;
        setButtonsEnabled(false);
        struct Enable
        {
            TDataManageFrm *w;
            ~Enable() { w->setButtonsEnabled(true); w->m_runningBar = nullptr; }
        } enable{this};
        ok = ADOBackUP->Restore(file);
        // The backup object's own error text becomes the reason shown with the failure message.
        if (!ok)
            reason = ADOBackUP->lastError();
    } catch (const SilentAbort &) {
        // SilentAbort is passed on unchanged rather than reported as a failed restore.
        throw;
    } catch (const MissingFieldError &e) {
        ok = false;
        reason = e.message(); // names the table and the field in the clerk's words
    } catch (const DbError &e) {
        ok = false;
        reason = DbErrorText(e);
    } catch (...) {
        // Any other exception gives the plain failure message with no reason.
        ok = false;
    }
    if (ok)
        refreshDataSets();
    // A failure says why.
    infoBox(ok ? SCnRestoreSucess : reason.isEmpty() ? SCnRestoreError : SCnRestoreError + QStringLiteral("\r\n") + reason);
    // A package of an earlier system may give one code to several customers: say which, once.
    if (ok) {
        // The check for doubled customer codes runs only after a successful restore.
        const QString doubled = CustomerImport::doubledCodesNotice(*m_dm->ConnData);
        if (!doubled.isEmpty())
            MsgBox(doubled, MsgWarning);
    }
}

void TDataManageFrm::refreshDataSets()
{
    // Restored rows are new rows: an open data set would otherwise edit rows that are gone.
    for (DataSet *set : m_dm->findChildren<DataSet *>()) {
        if (!set->isActive())
            continue;
        try {
            set->refresh();
        } catch (const DbError &) {
            set->close(); // reopened by its next user; the restore itself stands
        }
    }
}

// Progress callback from ADOBackUP; outside a run m_runningBar is null, so stray progress is
// ignored.
void TDataManageFrm::ADOBackUPProcession(int ratio)
{
    if (m_runningBar)
        m_runningBar->setValue(ratio);
}
