// The data maintenance window: empties every bill table (administrators only), compacts the
// database file, and backs the data up into a package or restores it from one.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
class TADOBackUP;
class TDataM;

// Copies the database file source into target, compacted, and checks the copy. The password
// is accepted for the callers' sake: the files carry none. False leaves no target behind.
bool CompactDatabase(const QString &source, const QString &target, const QString &password, bool usePassword);

class TDataManageFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TDataManageFrm(QWidget *owner = nullptr, TDataM *dataModule = nullptr);
    ~TDataManageFrm() override;

    void FormCreate();
    void FormShow();
    void btnCancel1Click();
    void btnOK1Click();
    void btnOK2Click();
    void btnOK3Click();
    void SpeedButton1Click();
    void btnOK4Click();
    void ADOBackUPProcession(int ratio);

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QWidget *TabSheet3 = nullptr;
    QWidget *TabSheet4 = nullptr;
    QLabel *JvStaticText1 = nullptr;
    QPushButton *btnOK1 = nullptr;
    QPushButton *btnCancel1 = nullptr;
    QPushButton *btnOK2 = nullptr;
    QPushButton *btnCancel2 = nullptr;
    QLineEdit *edt_Path = nullptr;
    QToolButton *edt_PathButton = nullptr;
    QLineEdit *Edt_FileName = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *btnOK3 = nullptr;
    QPushButton *btnCancel3 = nullptr;
    QLineEdit *edt_bakFilename = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QLineEdit *BACK_Datetime_Edit = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *btnOK4 = nullptr;
    QPushButton *btnCancel4 = nullptr;

    TADOBackUP *ADOBackUP = nullptr;

    // Picks the backup folder (the directory edit's button); tests replace it.
    std::function<QString(const QString &current)> chooseFolder;
    // Picks a restore file; by default the component's open dialog with the package preview.
    std::function<QString()> chooseBackupFile;

    // The database file of the current connection and the compaction's target beside it.
    QString databaseFile() const;
    static QString compactTargetFor(const QString &databaseFile);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildLayout();
    void setButtonsEnabled(bool enabled);
    bool readPackageInfo(const QString &fileName); // false after the format message
    void refreshDataSets();
    TDataM *m_dm;
    QProgressBar *m_runningBar = nullptr;
    bool m_shownOnce = false;
};

