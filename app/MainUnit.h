// The main window: the MDI frame with the menu bar, toolbar and status bar, the rights of
// the logged-in user, the opening of every other window (the bill windows by class name,
// one per template), the window menu, the exit confirmation, and the about box.
#pragma once

#include <QBrush>
#include <QDialog>
#include <QHash>
#include <QMainWindow>
#include <QPointer>

class QActionGroup;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;

class TMainFrm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainFrm(QWidget *parent = nullptr);
    ~TMainFrm() override;
    QMdiArea *mdiArea() const { return m_mdi; }

    // Menu bar.
    QMenu *M1, *M2, *M5, *M6, *M7;
    QAction *M1N1, *M1N2, *M1N3, *M1N4, *M1N5;
    QAction *M2N1, *M2N2;
    QMenu *TBSubmenuItem1; // "Languages"
    QAction *TBCHSLang, *TBCHTLang;
    QAction *M5N1, *M5N2, *M5N3, *M5N4;
    QMenu *M6N1; // window styles: M6N1L1 and one entry per skin file
    QAction *M6N1L1;
    QActionGroup *SkinEntries;
    QAction *M6N2, *M6N3, *M6N4, *M6N5, *M6N6, *M6N7, *M6N8;
    QAction *M7N1, *M7N3;
    // Toolbar "工具栏".
    QToolBar *Toolbar1;
    QAction *T1B1, *T1B5, *T2B1, *T2B2, *T5B1, *T5B4;
    // Pop-up of the menu bar, the toolbar and the status bar.
    QMenu *PopupMenu;
    QAction *TBToolbar, *TBStatus;
    // Status bar panels 0 (user), 1 (rights), 2 (company).
    QLabel *StatusPanel[3];

    // Open bill windows by TemplateID; a window leaves its table when it is closed.
    QHash<int, QMdiSubWindow *> InputForms;
    QHash<int, QMdiSubWindow *> QueryForms;

    // Status texts and rights; again after a language switch.
    void FormShow();

    void M1N1Click();
    void M1N2Click();
    void M1N3Click();
    void M1N4Click();
    void M1N5Click();
    void M2N1Click();
    void M2N2Click();
    void M5N1Click();
    void M5N2Click();
    void M5N3Click();
    void M5N4Click();
    void M7N1Click();
    void M7N3Click();

    // Skins: a skin entry (its caption names the skin) and the built-in default style.
    void skinClick(QAction *entry);
    void M6N1L1Click();
    // Language switch to Simplified (0) or Traditional (1) Chinese, while the program runs.
    void TBCHSLangClick();
    void TBCHTLangClick();

    // Opens (or brings to the front) the bill window of a template; kind "I" entry, else query.
    void OpenBillForm(const QString &className, const QString &templateName, int templateID, const QString &kind);

    // The window menu's list of open child windows, and the child-window actions' state.
    void updateWindowMenu();
    QList<QAction *> windowListEntries() const { return m_windowList; }

    // The frame's own pop-up (toolbar area): the toolbar and status bar entries.
    QMenu *createPopupMenu() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override; // FormCloseQuery
    void changeEvent(QEvent *event) override;

private:
    void FormCreate();
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void buildSkinEntries();
    void nameMenusForTranslation();
    void switchLanguage(int target);
    void fillBankAccountList();
    void applyRights();
    void chooseTemplate(bool entry);
    void openDialog(const QString &className);
    void openSingleChild(const QString &className, int picture, QPointer<QMdiSubWindow> &instance);
    QMdiSubWindow *addChild(QWidget *window);
    void childActivated(QMdiSubWindow *sub);
    void childStateChanged(QMdiSubWindow *sub, Qt::WindowStates before, Qt::WindowStates now);
    void tile(Qt::Orientation orientation);
    void setToolbarShown(bool shown);
    void setStatusShown(bool shown);

    QMdiArea *m_mdi;
    QBrush m_defaultBackground;
    QAction *m_windowListSeparator;
    QList<QAction *> m_windowList;
    QPointer<QMdiSubWindow> m_reportInfo;     // the template window
    QPointer<QMdiSubWindow> m_customerManage; // the customer book
    QAction *m_checkedSkinEntry = nullptr; // the entry of the look in use
    // Whether the children show maximised: each comes to the front maximised while it holds.
    bool m_childrenMaximised = true;
    bool m_shownOnce = false;
    bool m_applyingTexts = false;
};

extern TMainFrm *MainFrm;

// The about box.
// The user manual in the program folder, by Language.
QString HelpFileName(int language);

class Tabout_frm : public QDialog
{
    Q_OBJECT
public:
    explicit Tabout_frm(QWidget *parent = nullptr);
    QLabel *FadingText;
    QLabel *ScrollingText;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTimer *m_timer;
    int m_tick = 0;
};
