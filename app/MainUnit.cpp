/*
 * Builds the MDI main frame: menus, toolbar and status bar whose entries, wired through
 * connectAction, open registered windows by class name either as modal dialogs or as MDI children.
 * Bill windows are kept one per template and kind in InputForms and QueryForms, and the two single
 * admin children are tracked through QPointer members. The frame keeps its own maximised mode in
 * m_childrenMaximised, set and cleared by childStateChanged, tile and cascade and applied by
 * childActivated. FormCreate runs once from the constructor; FormShow runs on the first show,
 * after a language switch and on later translation events, restoring texts set in code and the
 * rights-driven enabling. The about box animates two labels with a timer that runs only while it
 * is shown.
 */
#include "app/MainUnit.h"
#include "app/SelectPJZLUnit.h"
#include "data/DataMUnit.h"
#include "data/InterfaceLanguage.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/Settings.h"
#include "data/UserAction.h"
#include "libs/report/ReportTexts.h"
#include "libs/platform/RegionalFormat.h"
#include "ui/BillRegistry.h"
#include "ui/HelpWindow.h"
#include "ui/Icons.h"
#include "ui/Skins.h"
#include "ui/WindowTranslator.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <array>
#include <memory>

// Set by the constructor and cleared by the destructor only while it still points at that frame.
TMainFrm *MainFrm = nullptr;

namespace {

// Dynamic property holding a bill frame's caption, so that FormShow can put the title back after a
// translation; FormShow skips frames where it is empty.
const char *const BillCaptionProperty = "billCaption";
// The desktop short date format that FormCreate enforces whenever it differs.
const QString ShortDateFormat = QStringLiteral("yyyy-M-d");

// The hint of a menu entry: its caption without the accelerator.
QString hintOf(const QString &caption)
{
    QString hint = caption;
    // Only a "(&x)" group that ends the caption is cut: "Bank(&B)" becomes "Bank"; in "&Close"
    // there is no such group, and the ampersand removed at the end gives "Close".
    const qsizetype at = hint.indexOf(QStringLiteral("(&"));
    if (at >= 0 && hint.endsWith(u')'))
        hint.truncate(at);
    return hint.remove(u'&');
}

// Object names are what the language file and RightsTable refer to; a negative picture leaves the
// entry without an icon.
QAction *addEntry(QMenu *menu, const char *name, const QString &caption, int picture = -1)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hintOf(caption));
    if (picture >= 0)
        action->setIcon(MenuImage(picture));
    return action;
}

// A class name that nobody registered: the window cannot be made.
[[noreturn]] void classNotFound(const QString &className)
{
    MsgBox(fillMessage(SCnClassNotFound, className), MsgError);
    // Because this is noreturn, callers such as openDialog carry on after the check as though the
    // factory had been found.
    Abort();
}

// Rights by level: 1 enables, 0 disables, -1 leaves the entry as it is.
struct RightsRow
{
    // A pointer to the TMainFrm member holding the entry, so one table serves any frame instance.
    QAction *TMainFrm::*entry;
    // Indexed by the user level 0 to 3, after applyRights has clamped it.
    std::array<signed char, 4> byLevel;
};
// Eight entries; the column chosen by applyRights decides each one's enabled state, and column 2
// is all zeros, so level 2 disables all eight.
const RightsRow RightsTable[] = {
    {&TMainFrm::M1N1, {1, 0, 0, -1}},
    {&TMainFrm::M1N2, {-1, -1, 0, -1}},
    {&TMainFrm::M5N1, {1, 0, 0, -1}},
    {&TMainFrm::M5N2, {-1, -1, 0, -1}},
    {&TMainFrm::M5N3, {0, 0, 0, 1}},
    {&TMainFrm::M5N4, {0, 0, 0, 1}},
    {&TMainFrm::T1B1, {1, 0, 0, -1}},
    {&TMainFrm::T1B5, {1, 1, 0, -1}},
};

// Holds the drawing of a widget while windows are made, so a maximised child does not flash.
class FreezeDrawing
{
public:
    // The previous update state is remembered, so nested freezes restore the outer one and do not
    // switch drawing back on too early.
    explicit FreezeDrawing(QWidget *widget) : m_widget(widget), m_was(widget->updatesEnabled()) { widget->setUpdatesEnabled(false); }
    ~FreezeDrawing()
    {
        if (m_widget)
            m_widget->setUpdatesEnabled(m_was);
    }
    FreezeDrawing(const FreezeDrawing &) = delete;
    FreezeDrawing &operator=(const FreezeDrawing &) = delete;

private:
    // A QPointer, so a widget destroyed while frozen is not touched by the destructor.
    QPointer<QWidget> m_widget;
    bool m_was;
};

} // namespace

TMainFrm::TMainFrm(QWidget *parent) : QMainWindow(parent), m_mdi(new QMdiArea(this))
{
    // Set before the menus are built and FormCreate runs, so anything they reach through MainFrm
    // already sees this frame.
    MainFrm = this;
    setObjectName(QStringLiteral("MainFrm"));
    setCentralWidget(m_mdi);
    // Kept so that M6N1L1Click can restore the work area's background after a skin has replaced
    // it.
    m_defaultBackground = m_mdi->background();
    setMinimumSize(508, 363);
    resize(1024, 700);
    buildMenus();
    buildToolbar();
    buildStatusBar();
    // Each activation also rebuilds the window list, so its check mark follows the window in
    // front.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        childActivated(sub);
        updateWindowMenu();
    });
    // Run as a user action, so an error raised in FormCreate is handled like any user action's
    // instead of leaving the constructor.
    runUserAction([this] { FormCreate(); });
    updateWindowMenu(); // no child window yet: the window actions start disabled
}

TMainFrm::~TMainFrm()
{
    // The child windows go before the tables that track them.
    disconnect(m_mdi, nullptr, this, nullptr);
    // Frames still alive are destroyed later; their destroyed and state lambdas capture this, so
    // their links to the frame are cut first.
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        disconnect(sub, nullptr, this, nullptr);
    // The tables hold raw frame pointers and are emptied so that nothing reads them during
    // teardown.
    InputForms.clear();
    QueryForms.clear();
    if (MainFrm == this)
        MainFrm = nullptr;
}

void TMainFrm::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));

    // The number after each caption is a picture index passed to MenuImage.
    M1 = bar->addMenu(QStringLiteral("基本信息(&B)"));
    M1N1 = addEntry(M1, "M1N1", QStringLiteral("企业帐户信息(&Q)"), 0);
    M1N2 = addEntry(M1, "M1N2", QStringLiteral("银行信息(&B)"), 1);
    M1N3 = addEntry(M1, "M1N3", QStringLiteral("打印模版(&M)"), 2);
    M1N4 = addEntry(M1, "M1N4", QStringLiteral("货币信息(&C)"), 3);
    M1N5 = addEntry(M1, "M1N5", QStringLiteral("客户信息(&K)"), 4);

    M2 = bar->addMenu(QStringLiteral("票据管理(&M)"));
    M2N1 = addEntry(M2, "M2N1", QStringLiteral("票据填开(&I)"), 5);
    M2N2 = addEntry(M2, "M2N2", QStringLiteral("票据查询(&Q)"), 6);

    M5 = bar->addMenu(QStringLiteral("系统管理(&S)"));
    // The two language entries are checkable but not grouped, so switchLanguage sets both checks
    // itself.
    TBSubmenuItem1 = M5->addMenu(QStringLiteral("Languages"));
    TBCHSLang = addEntry(TBSubmenuItem1, "TBCHSLang", QStringLiteral("简体中文"));
    TBCHTLang = addEntry(TBSubmenuItem1, "TBCHTLang", QStringLiteral("繁體中文"));
    TBCHSLang->setCheckable(true);
    TBCHTLang->setCheckable(true);
    M5N1 = addEntry(M5, "M5N1", QStringLiteral("修改密码(&P)"), 7);
    M5N2 = addEntry(M5, "M5N2", QStringLiteral("用户管理(&U)"), 8);
    M5N3 = addEntry(M5, "M5N3", QStringLiteral("数据维护"), 9);
    M5N4 = addEntry(M5, "M5N4", QStringLiteral("退出系统(&E)"), 10);

    M6 = bar->addMenu(QStringLiteral("窗口(&W)"));
    M6N1 = M6->addMenu(MenuImage(11), QStringLiteral("窗口风格(&S)"));
    M6N1->menuAction()->setObjectName(QStringLiteral("M6N1"));
    // An exclusive group: checking one skin entry unchecks the rest. buildSkinEntries later adds
    // one entry per skin file to it.
    SkinEntries = new QActionGroup(this);
    M6N1L1 = addEntry(M6N1, "M6N1L1", QStringLiteral("默认窗口风格(&D)"));
    M6N1L1->setCheckable(true);
    SkinEntries->addAction(M6N1L1);
    M6N2 = addEntry(M6, "M6N2", QStringLiteral("工具栏(&T)"));
    M6N3 = addEntry(M6, "M6N3", QStringLiteral("状态栏(&E)"));
    M6N2->setCheckable(true);
    M6N3->setCheckable(true);
    // The toolbar starts shown; M6N3 is checked later, in FormCreate.
    M6N2->setChecked(true);
    M6->addSeparator();
    M6N4 = addEntry(M6, "M6N4", QStringLiteral("层叠窗口(&C)"), 12);
    M6N5 = addEntry(M6, "M6N5", QStringLiteral("横向平铺(&H)"), 13);
    M6N6 = addEntry(M6, "M6N6", QStringLiteral("纵向平铺(&V)"), 14);
    M6->addSeparator();
    M6N7 = addEntry(M6, "M6N7", QStringLiteral("全部窗口最小化(&M)"), 15);
    M6N8 = addEntry(M6, "M6N8", QStringLiteral("关闭(&G)"), 16);
    // updateWindowMenu appends its list of open windows after this separator and hides it when
    // none are open.
    m_windowListSeparator = M6->addSeparator();

    M7 = bar->addMenu(QStringLiteral("帮助(&H)"));
    M7N1 = addEntry(M7, "M7N1", QStringLiteral("帮助主题(&H)"), 17);
    M7N3 = addEntry(M7, "M7N3", QStringLiteral("关于(&A)"), 18);
    for (QMenu *menu : {M1, M2, M5, M6, M7})
        menu->setToolTipsVisible(true);

    connectAction(M1N1, &QAction::triggered, this, [this] { M1N1Click(); });
    connectAction(M1N2, &QAction::triggered, this, [this] { M1N2Click(); });
    connectAction(M1N3, &QAction::triggered, this, [this] { M1N3Click(); });
    connectAction(M1N4, &QAction::triggered, this, [this] { M1N4Click(); });
    connectAction(M1N5, &QAction::triggered, this, [this] { M1N5Click(); });
    connectAction(M2N1, &QAction::triggered, this, [this] { M2N1Click(); });
    connectAction(M2N2, &QAction::triggered, this, [this] { M2N2Click(); });
    connectAction(M5N1, &QAction::triggered, this, [this] { M5N1Click(); });
    connectAction(M5N2, &QAction::triggered, this, [this] { M5N2Click(); });
    connectAction(M5N3, &QAction::triggered, this, [this] { M5N3Click(); });
    connectAction(M5N4, &QAction::triggered, this, [this] { M5N4Click(); });
    connectAction(M6N2, &QAction::triggered, this, [this](bool checked) { setToolbarShown(checked); });
    connectAction(M6N3, &QAction::triggered, this, [this](bool checked) { setStatusShown(checked); });
    // Cascading ends maximised mode, so childActivated no longer maximises a window that comes to
    // the front.
    connectAction(M6N4, &QAction::triggered, this, [this] {
        m_childrenMaximised = false;
        m_mdi->cascadeSubWindows();
    });
    connectAction(M6N5, &QAction::triggered, this, [this] { tile(Qt::Horizontal); });
    connectAction(M6N6, &QAction::triggered, this, [this] { tile(Qt::Vertical); });
    connectAction(M6N7, &QAction::triggered, this, [this] {
        for (QMdiSubWindow *sub : m_mdi->subWindowList())
            sub->showMinimized();
    });
    connectAction(M6N8, &QAction::triggered, this, [this] { m_mdi->closeActiveSubWindow(); });
    connectAction(M7N1, &QAction::triggered, this, [this] { M7N1Click(); });
    connectAction(M7N3, &QAction::triggered, this, [this] { M7N3Click(); });
    // Rebuilt each time the menu opens, so titles changed since the last activation are current.
    connect(M6, &QMenu::aboutToShow, this, [this] { updateWindowMenu(); });

    // The pop-up of the menu bar, the toolbar and the status bar.
    PopupMenu = new QMenu(this);
    TBToolbar = PopupMenu->addAction(QStringLiteral("工具栏"));
    TBStatus = PopupMenu->addAction(QStringLiteral("状态栏"));
    TBToolbar->setObjectName(QStringLiteral("TBToolbar"));
    TBStatus->setObjectName(QStringLiteral("TBStatus"));
    TBToolbar->setCheckable(true);
    TBStatus->setCheckable(true);
    TBToolbar->setChecked(true);
    TBStatus->setChecked(true);
    connectAction(TBToolbar, &QAction::triggered, this, [this](bool checked) { setToolbarShown(checked); });
    connectAction(TBStatus, &QAction::triggered, this, [this](bool checked) { setStatusShown(checked); });
    // A right click on the menu bar, the toolbar or the status bar opens the same PopupMenu at the
    // cursor.
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this, [this, bar](const QPoint &at) { PopupMenu->popup(bar->mapToGlobal(at)); });
}

void TMainFrm::buildToolbar()
{
    Toolbar1 = new QToolBar(QStringLiteral("工具栏"), this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setIconSize(QSize(32, 32));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, Toolbar1);
    // Each button is named for the language file and given a tooltip of its own, which can be
    // longer than its caption.
    auto add = [this](const char *name, const QString &caption, const QString &hint, int picture) {
        QAction *button = Toolbar1->addAction(MainToolbarImage(picture), caption);
        button->setObjectName(QLatin1String(name));
        button->setToolTip(hint);
        return button;
    };
    T1B1 = add("T1B1", QStringLiteral("帐户信息"), QStringLiteral("企业帐户信息"), 0);
    T1B5 = add("T1B5", QStringLiteral("客户信息"), QStringLiteral("客户信息"), 1);
    Toolbar1->addSeparator();
    T2B1 = add("T2B1", QStringLiteral("票据填开"), QStringLiteral("票据填开"), 2);
    T2B2 = add("T2B2", QStringLiteral("票据查询"), QStringLiteral("票据查询"), 3);
    Toolbar1->addSeparator();
    T5B1 = add("T5B1", QStringLiteral("修改密码"), QStringLiteral("修改密码"), 4);
    T5B4 = add("T5B4", QStringLiteral("退出系统"), QStringLiteral("退出系统"), 5);

    // The buttons run their menu entry's handler, whatever the entry's own state.
    connectAction(T1B1, &QAction::triggered, this, [this] { M1N1Click(); });
    connectAction(T1B5, &QAction::triggered, this, [this] { M1N5Click(); });
    connectAction(T2B1, &QAction::triggered, this, [this] { M2N1Click(); });
    connectAction(T2B2, &QAction::triggered, this, [this] { M2N2Click(); });
    connectAction(T5B1, &QAction::triggered, this, [this] { M5N1Click(); });
    connectAction(T5B4, &QAction::triggered, this, [this] { M5N4Click(); });

    // However the toolbar was hidden or shown, both checks follow it.
    connect(Toolbar1, &QToolBar::visibilityChanged, this, [this](bool visible) {
        TBToolbar->setChecked(visible);
        M6N2->setChecked(visible);
    });
    Toolbar1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Toolbar1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) { PopupMenu->popup(Toolbar1->mapToGlobal(at)); });
}

void TMainFrm::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    // Panel 0 shows the user, panel 1 the rights level and panel 2 the company; FormShow and
    // applyRights fill them.
    const int widths[3] = {180, 180, 500};
    for (int i = 0; i < 3; ++i) {
        StatusPanel[i] = new QLabel(bar);
        StatusPanel[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        if (i < 2) {
            StatusPanel[i]->setFixedWidth(widths[i]);
            bar->addWidget(StatusPanel[i]);
        } else {
            // The last panel gives way when the window is narrow.
            StatusPanel[i]->setMinimumWidth(1);
            StatusPanel[i]->setMaximumWidth(widths[i]);
            StatusPanel[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            bar->addWidget(StatusPanel[i], 10);
        }
    }
    // A stretch-1 spacer takes the space left over once panel 2 has reached its 500-pixel maximum.
    bar->addWidget(new QWidget(bar), 1);
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this, [this, bar](const QPoint &at) { PopupMenu->popup(bar->mapToGlobal(at)); });
}

// The two actions are shared with PopupMenu, so toggling either menu updates the same checks.
QMenu *TMainFrm::createPopupMenu()
{
    // The frame's own pop-up (toolbar area, dock separators): the same two entries.
    auto *menu = new QMenu(this);
    menu->addAction(TBToolbar);
    menu->addAction(TBStatus);
    return menu;
}

void TMainFrm::setToolbarShown(bool shown)
{
    // Both check marks are set before the toolbar changes, so the menu bar's entry and the
    // pop-up's entry agree whichever was used.
    TBToolbar->setChecked(shown);
    M6N2->setChecked(shown);
    Toolbar1->setVisible(shown);
}

void TMainFrm::setStatusShown(bool shown)
{
    // Same pairing as setToolbarShown, for the status bar.
    TBStatus->setChecked(shown);
    M6N3->setChecked(shown);
    statusBar()->setVisible(shown);
}

void TMainFrm::FormCreate()
{
    // Menus get their object names before TranslateWindow, which finds their texts by those names.
    nameMenusForTranslation();
    TranslateWindow(this);
    // Only the entry for the language in use (0 or 1) is checked.
    TBCHSLang->setChecked(Language == 0);
    TBCHTLang->setChecked(Language == 1);
    setWindowTitle(AppTitleName + u'(' + CurrentCompanyName + u')');
    // The status bar shows from the start; TBStatus was already checked in buildMenus.
    M6N3->setChecked(true);
    buildSkinEntries();
    // Loads the bank and account pairs of the Bank table into BankAccountList.
    fillBankAccountList();
    // The short date format of the desktop is kept at the program's own.
    if (GetShortDateFormat() != ShortDateFormat)
        SetShortDateFormat(ShortDateFormat);
}

void TMainFrm::buildSkinEntries()
{
    bool defaultStyle = true;
    // Only *.skn files in the skin folder under AppPath, sorted by name; a missing folder gives no
    // entries and leaves the default style checked.
    const QFileInfoList files = QDir(AppPath + QStringLiteral("skin")).entryInfoList({QStringLiteral("*.skn")}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        QString name = file.fileName().toLower();
        // The entry text is the lower-cased file name without ".skn": "Blue.SKN" gives "blue",
        // which is then compared with SkinName.
        name.remove(name.indexOf(QStringLiteral(".skn")), 4);
        QAction *entry = M6N1->addAction(name);
        // Names continue from M6N1L1 by position: the first skin file is the submenu's second
        // action and so becomes M6N1L2.
        entry->setObjectName(QStringLiteral("M6N1L%1").arg(M6N1->actions().size()));
        entry->setCheckable(true);
        SkinEntries->addAction(entry);
        connectAction(entry, &QAction::triggered, this, [this, entry] { skinClick(entry); });
        if (name == SkinName) {
            entry->setChecked(true);
            defaultStyle = false;
        }
    }
    M6N1L1->setChecked(defaultStyle);
    // Remembered so that M6N1L1Click can tell a click on the style already in use.
    m_checkedSkinEntry = SkinEntries->checkedAction();
    connectAction(M6N1L1, &QAction::triggered, this, [this] { M6N1L1Click(); });
    connectAction(TBCHSLang, &QAction::triggered, this, [this] { TBCHSLangClick(); });
    connectAction(TBCHTLang, &QAction::triggered, this, [this] { TBCHTLangClick(); });
}

void TMainFrm::nameMenusForTranslation()
{
    // The language file names the menus by these names, as it names the entries.
    M1->setObjectName(QStringLiteral("M1"));
    M2->setObjectName(QStringLiteral("M2"));
    M5->setObjectName(QStringLiteral("M5"));
    M6->setObjectName(QStringLiteral("M6"));
    M6N1->setObjectName(QStringLiteral("M6N1"));
    M7->setObjectName(QStringLiteral("M7"));
    TBSubmenuItem1->setObjectName(QStringLiteral("TBSubmenuItem1"));
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
}

void TMainFrm::skinClick(QAction *entry)
{
    const QString name = entry->text();
    // Every check, and the remembered entry, are cleared first; the clicked entry is checked and
    // remembered only after the skin has loaded and its name has been saved.
    for (QAction *action : M6N1->actions())
        action->setChecked(false);
    m_checkedSkinEntry = nullptr;
    // A file that has gone since start-up is ignored by the engine: the look stays as it was.
    Skins::loadSkinFile(Skins::skinFile(name));
    IniWriteString(SetIniFile(), AppSection, QStringLiteral("skin"), name);
    SkinName = name;
    entry->setChecked(true);
    m_checkedSkinEntry = entry;
}

void TMainFrm::M6N1L1Click()
{
    // A click on the default style while it is in use only keeps its check and reloads nothing.
    if (m_checkedSkinEntry == M6N1L1) {
        M6N1L1->setChecked(true);
        return;
    }
    for (QAction *action : M6N1->actions())
        action->setChecked(false);
    M6N1L1->setChecked(true);
    m_checkedSkinEntry = M6N1L1;
    Skins::loadDefault();
    // A skin sets the work area's background as a property, which an empty style sheet does
    // not take back.
    m_mdi->setBackground(m_defaultBackground);
    IniWriteString(SetIniFile(), AppSection, QStringLiteral("skin"), QString());
    SkinName.clear();
}

void TMainFrm::TBCHSLangClick() { switchLanguage(0); }
void TMainFrm::TBCHTLangClick() { switchLanguage(1); }

void TMainFrm::switchLanguage(int target)
{
    // The entries show the language in use until the switch has succeeded.
    TBCHSLang->setChecked(Language == 0);
    TBCHTLang->setChecked(Language == 1);

    // Open windows hold rows of the database being left: they are closed first, after asking.
    const QList<QMdiSubWindow *> open = m_mdi->subWindowList();
    if (!open.isEmpty()) {
        // Abort ends the switch at the first refusal, either the question declined or a window
        // that would not close; windows already closed stay closed.
        if (!AskYesNo(SCnSwitchLanguageQuestion))
            Abort();
        for (QMdiSubWindow *sub : open) {
            if (!sub->close())
                Abort(); // the window kept itself open (and said why)
        }
    }

    // The other database first: when it cannot be opened the previous one is open again and
    // nothing else has changed.
    DataM->SwitchDatabase(target);
    // Language changes only after SwitchDatabase has returned, so an abort there leaves the old
    // value, and the checks set above stay true.
    Language = target;
    DataM->TranslateStrings();
    QCoreApplication::setApplicationName(AppTitleName);
    setReportLanguage(target);
    ApplyInterfaceLanguage(target);
    TranslateAllWindows();
    TBCHSLang->setChecked(target == 0);
    TBCHTLang->setChecked(target == 1);
    fillBankAccountList();
    FormShow();
    // The new language is saved last, after everything else has switched.
    IniWriteInteger(SetIniFile(), AppSection, QStringLiteral("Language"), target);
}

void TMainFrm::fillBankAccountList()
{
    DataSet *bank = DataM->Bank;
    if (!bank->isActive())
        bank->open();
    // first() moves the table's cursor, while the loop reads rows by index through valueAt; an
    // empty table leaves the list empty.
    bank->first();
    BankAccountList.clear();
    const int bankField = bank->fieldIndex(QStringLiteral("Bank"));
    const int accountField = bank->fieldIndex(QStringLiteral("Account"));
    for (int row = 0; row < bank->recordCount(); ++row)
        BankAccountList.add(bank->valueAt(row, bankField).toString(), bank->valueAt(row, accountField).toString());
}

void TMainFrm::showEvent(QShowEvent *event)
{
    // FormShow runs on the first show only; changeEvent and switchLanguage run it again when the
    // texts need resetting.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
    QMainWindow::showEvent(event);
}

// m_shownOnce keeps translation events out until the first FormShow, and m_applyingTexts stops one
// that arrives during FormShow from running it again.
void TMainFrm::changeEvent(QEvent *event)
{
    // A translation of the window overwrites the texts set in code: set them again.
    if (event->type() == QEvent::LanguageChange && m_shownOnce && !m_applyingTexts)
        FormShow();
    QMainWindow::changeEvent(event);
}

void TMainFrm::FormShow()
{
    // Held for the length of FormShow, so changeEvent does not re-enter it.
    m_applyingTexts = true;
    StatusPanel[0]->setText(SCnUserName + CurrentUser);
    StatusPanel[2]->setText(SCnCompanyName + CurrentCompanyName);
    applyRights();
    // Texts set in code, which a translation of the windows would have replaced.
    setWindowTitle(AppTitleName + u'(' + CurrentCompanyName + u')');
    // Only bill frames carry the caption property; both the frame and the window inside get their
    // title back.
    for (QMdiSubWindow *sub : m_mdi->subWindowList()) {
        const QString caption = sub->property(BillCaptionProperty).toString();
        if (caption.isEmpty())
            continue;
        if (sub->widget())
            sub->widget()->setWindowTitle(caption);
        sub->setWindowTitle(caption);
    }
    m_applyingTexts = false;
}

void TMainFrm::applyRights()
{
    // A level outside the four known ones is treated as no rights at all.
    const int level = UserStatus >= 0 && UserStatus <= 3 ? UserStatus : 2;
    // UserStatus 7 or -1 becomes 2: every entry in the table is disabled, and panel 1 shows
    // SCnUserPopedom3.
    for (const RightsRow &row : RightsTable) {
        const signed char on = row.byLevel[level];
        (this->*row.entry)->setEnabled(on != 0);
    }
    // The rights texts by level, indexed like the RightsTable columns.
    const QString *texts[4] = {&SCnUserPopedom1, &SCnUserPopedom2, &SCnUserPopedom3, &SCnUserPopedom4};
    StatusPanel[1]->setText(*texts[level]);
}

void TMainFrm::closeEvent(QCloseEvent *event)
{
    // Every close of the frame asks first, including the close() behind M5N4; a declined question
    // keeps the program running.
    if (AskYesNo(fillMessage(SCnAppExitConfirm, AppTitleName)))
        event->accept();
    else
        event->ignore();
}

// --- Other windows -------------------------------------------------------------------------

void TMainFrm::openDialog(const QString &className)
{
    // A registered window opens modally: a QDialog runs its own exec, and any other widget is
    // placed in a plain dialog box.
    const BillFormFactory factory = FindBillClass(className);
    if (!factory)
        classNotFound(className);
    // The unique_ptr owns a dialog for the length of exec and deletes it when openDialog returns
    // or unwinds.
    std::unique_ptr<QWidget> window(factory(this));
    // A factory may return null, and then nothing opens.
    if (!window)
        return;
    // The dialog exists only while it is shown; this frame frees it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    if (auto *dialog = qobject_cast<QDialog *>(window.get())) {
        dialog->exec();
        return;
    }
    // The box has no section of its own: the window inside is translated as the window.
    TranslateWindow(window.get());
    // A local box: once released into its layout the window is the box's child and goes with the
    // box when openDialog returns.
    QDialog box(this);
    box.setWindowTitle(window->windowTitle());
    auto *layout = new QVBoxLayout(&box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(window.release());
    box.exec();
}

QMdiSubWindow *TMainFrm::addChild(QWidget *window)
{
    // The state the window asked for before it is framed decides whether the frame opens
    // maximised.
    const bool maximised = window->windowState() & Qt::WindowMaximized;
    QMdiSubWindow *sub = m_mdi->addSubWindow(window);
    // Closing the frame deletes it along with the window inside.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // A window that closes itself takes its frame with it.
    connect(window, &QObject::destroyed, sub, &QObject::deleteLater);
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            [this, sub](Qt::WindowStates before, Qt::WindowStates now) { childStateChanged(sub, before, now); });
    if (maximised) {
        // A window that opens maximised makes every child show maximised again, however the
        // others were left.
        m_childrenMaximised = true;
        // Restoring returns to the geometry before maximising: make that a usable window,
        // three quarters of the work area (at least the window's minimum), centred.
        const QSize area = m_mdi->viewport()->size();
        // For a 1200x800 work area and a small minimum this is 900x600 at (150, 100); a minimum
        // larger than the area is cut back to the area.
        const QSize normal = (area * 3 / 4).expandedTo(sub->minimumSizeHint()).boundedTo(area);
        sub->setGeometry(QRect(QPoint((area.width() - normal.width()) / 2, (area.height() - normal.height()) / 2), normal));
        sub->showMaximized();
        return sub;
    }
    sub->show();
    // A scroll area asks for little by itself: open the window large enough to show the whole
    // form it scrolls, as far as the work area allows, and keep it inside the area.
    QSize want = sub->size();
    for (QScrollArea *scroll : window->findChildren<QScrollArea *>()) {
        if (QWidget *content = scroll->widget()) {
            // A content that stretches with the view asks through its size hint.
            const QSize extra = content->size().expandedTo(content->sizeHint()) - scroll->viewport()->size();
            // Content of 800x1200 in a 400x300 viewport adds 400x900 to the frame's size; content
            // smaller than its viewport adds nothing.
            want += QSize(qMax(0, extra.width()), qMax(0, extra.height()));
        }
    }
    const QSize area = m_mdi->viewport()->size();
    sub->resize(want.boundedTo(area));
    // Clamped so the frame's right and bottom edges stay inside the area and its left and top are
    // never negative; a frame as large as the area lands at 0,0.
    sub->move(qMax(0, qMin(sub->x(), area.width() - sub->width())), qMax(0, qMin(sub->y(), area.height() - sub->height())));
    return sub;
}

// sub is null when no window is active, for example after the last one has closed; then neither
// step does anything.
void TMainFrm::childActivated(QMdiSubWindow *sub)
{
    // Qt maximises the window that comes to the front only while the one it replaces is
    // maximised, and a window that closes maximised is no longer that one: the frame keeps the
    // children's state itself, as an MDI frame does.
    if (sub && m_childrenMaximised && sub->isVisible() && !sub->isMaximized() && !sub->isMinimized())
        sub->showMaximized();
    // The keyboard goes into the window in front, so that keys and menu keys work at once.
    if (sub && sub->widget() && !sub->isAncestorOf(QApplication::focusWidget())) {
        QWidget *window = sub->widget();
        // A window that takes focus itself or through a proxy gets it directly. Otherwise the
        // first visible, enabled descendant in its chain that accepts Tab focus gets it. A window
        // with no such descendant leaves the focus where it was.
        if (window->focusProxy() || window->focusPolicy() != Qt::NoFocus)
            window->setFocus(Qt::ActiveWindowFocusReason);
        else
            for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
                if (window->isAncestorOf(w) && w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                    w->setFocus(Qt::ActiveWindowFocusReason);
                    break;
                }
    }
}

void TMainFrm::childStateChanged(QMdiSubWindow *sub, Qt::WindowStates before, Qt::WindowStates now)
{
    // Gaining the maximised flag sets the shared mode at once; not losing it, or losing it by
    // being minimised, changes nothing.
    const bool was = before & Qt::WindowMaximized;
    const bool is = now & Qt::WindowMaximized;
    if (is && !was) {
        m_childrenMaximised = true;
        return;
    }
    if (!was || is || (now & Qt::WindowMinimized))
        return;
    // Qt restores the window it puts behind when another comes to the front maximised; only a
    // window that stays in front restored was restored by the clerk, and then every child
    // shows restored.
    QTimer::singleShot(0, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
        // Deferred to the next pass of the event loop, so another window's activation has settled;
        // the QPointer makes a frame closed in between a no-op.
        if (sub && sub == m_mdi->activeSubWindow() && sub->isVisible() && !sub->isMaximized() && !sub->isMinimized())
            m_childrenMaximised = false;
    });
}

void TMainFrm::openSingleChild(const QString &className, int picture, QPointer<QMdiSubWindow> &instance)
{
    FreezeDrawing freeze(m_mdi);
    // With no live instance, or only a hidden one, a new window is made and framed; a live one is
    // restored if minimised and brought to the front.
    if (!instance || instance->isHidden()) {
        const BillFormFactory factory = FindBillClass(className);
        if (!factory)
            classNotFound(className);
        QWidget *window = factory(nullptr);
        if (!window)
            return;
        instance = addChild(window);
        // The icon is the menu's picture for the entry: 2 for M1N3, 4 for M1N5.
        instance->setWindowIcon(MenuImage(picture));
    } else if (instance->isMinimized()) {
        instance->showNormal();
    }
    instance->show();
    m_mdi->setActiveSubWindow(instance);
    instance->raise();
}

void TMainFrm::M1N1Click() { openDialog(QStringLiteral("TCompanyInfoFrm")); }
void TMainFrm::M1N2Click() { openDialog(QStringLiteral("TBankInfoFrm")); }
// The template list and the customer window are single MDI children; the other entries in this
// group open as modal dialogs by class name.
void TMainFrm::M1N3Click() { openSingleChild(QStringLiteral("TReportInfoFrm"), 2, m_reportInfo); }
void TMainFrm::M1N4Click() { openDialog(QStringLiteral("TMoneyInfoFrm")); }
void TMainFrm::M1N5Click() { openSingleChild(QStringLiteral("TCustomerManageFrm"), 4, m_customerManage); }
// Entry and query share one template chooser, and the flag picks which class column is read.
void TMainFrm::M2N1Click() { chooseTemplate(true); }
void TMainFrm::M2N2Click() { chooseTemplate(false); }
void TMainFrm::M5N1Click() { openDialog(QStringLiteral("TChangePassFrm")); }
void TMainFrm::M5N2Click() { openDialog(QStringLiteral("TusercfgForm")); }
void TMainFrm::M5N3Click() { openDialog(QStringLiteral("TDataManageFrm")); }
// close() goes through closeEvent, so quitting from the menu or the toolbar asks for confirmation
// too.
void TMainFrm::M5N4Click() { close(); }

void TMainFrm::M7N1Click()
{
    // The user manual of the language in use: the desktop's handler, else our own window.
    const QString help = AppPath + HelpFileName(Language);
    // A missing file, or a path that is a folder, ends with a message and nothing is opened.
    if (!QFileInfo(help).isFile()) {
        MsgBox(SCnHelpFileNotExist, MsgError);
        return;
    }
    OpenHelpFile(help, this);
}

QString HelpFileName(int language)
{
    // Language 1 uses helpft.html and any other value help.html, both looked up under AppPath.
    return language == 1 ? QStringLiteral("helpft.html") : QStringLiteral("help.html");
}

void TMainFrm::M7N3Click()
{
    Tabout_frm about(this);
    about.exec();
}

// --- Bill windows ----------------------------------------------------------------------------

void TMainFrm::chooseTemplate(bool entry)
{
    // An entry reads the InputFrm column and a query reads QueryFrm; rows where that column is
    // empty are filtered out of the chooser.
    const QString classField = entry ? QStringLiteral("InputFrm") : QStringLiteral("QueryFrm");
    // The chooser lives for this choice only, whatever happens below.
    TSelectPJZLFrm chooser(this);
    chooser.setWindowTitle(entry ? SCnBillMake : SCnBillQuery);
    DataSet *templates = DataM->SelectReport;
    // Closed and reopened, so the chooser lists the templates as they are stored now.
    if (templates->isActive())
        templates->close();
    templates->open();
    chooser.setRowFilter(TSelectPJZLFrm::fieldNotEmpty(classField));
    // Nothing opens when the chooser is cancelled or recNo() is negative.
    if (chooser.exec() != QDialog::Accepted || templates->recNo() < 0)
        return;
    const QString className = templates->text(classField);
    const QString templateName = templates->text(QStringLiteral("TemplateName"));
    const int templateID = templates->asInteger(QStringLiteral("TemplateID"));
    // Only entry windows take a bank code; the currency flag and the template code are set for
    // both kinds.
    if (entry)
        SelectedBankCode = templates->text(QStringLiteral("BankCode"));
    SelectedMulCurrency = templates->asBoolean(QStringLiteral("MulCurrency"));
    SelectedTemplateCode = templates->text(QStringLiteral("TemplateCode"));
    // Kind "I" asks for an entry window, "Q" for a query window.
    OpenBillForm(className, templateName, templateID, entry ? QStringLiteral("I") : QStringLiteral("Q"));
}

void TMainFrm::OpenBillForm(const QString &className, const QString &templateName, int templateID, const QString &kind)
{
    const BillFormFactory factory = FindBillClass(className);
    // An unknown class aborts before the template ID is looked at.
    if (!factory)
        classNotFound(className);
    // A negative template ID opens nothing.
    if (templateID < 0)
        return;
    const bool entry = kind == u"I";
    // Entry and query windows are tracked apart, so one template can have both open at once.
    QHash<int, QMdiSubWindow *> &forms = entry ? InputForms : QueryForms;

    // One window per template and kind: a second choice brings it to the front as it is.
    if (QMdiSubWindow *open = forms.value(templateID); open && !open->isHidden()) {
        if (open->isMinimized())
            open->showNormal();
        open->show();
        m_mdi->setActiveSubWindow(open);
        open->raise();
        return;
    }

    FreezeDrawing freeze(m_mdi);
    QWidget *window = factory(nullptr);
    if (!window)
        return;
    // The caption is the template name plus the kind's tag, and is also stored on the frame for
    // FormShow.
    const QString caption = templateName + (entry ? SCnBillInputTag : SCnBillQueryTag);
    // The template ID travels on the window as the dynamic property Tag.
    window->setProperty("Tag", templateID);
    window->setWindowTitle(caption);
    QMdiSubWindow *sub = addChild(window);
    // Pictures 5 and 6 are the menu images of M2N1 and M2N2.
    sub->setWindowIcon(MenuImage(entry ? 5 : 6));
    sub->setProperty(BillCaptionProperty, caption);
    sub->setWindowTitle(caption);
    forms.insert(templateID, sub);
    // The entry is removed only while it still points at this frame, so a newer frame registered
    // for the same template is not dropped when an older one goes.
    connect(sub, &QObject::destroyed, this, [this, entry, templateID, sub] {
        QHash<int, QMdiSubWindow *> &table = entry ? InputForms : QueryForms;
        if (table.value(templateID) == sub)
            table.remove(templateID);
    });
    m_mdi->setActiveSubWindow(sub);
    sub->raise();
}

// --- Window menu -----------------------------------------------------------------------------

void TMainFrm::updateWindowMenu()
{
    // Hidden frames count as closed: they neither enable the window commands nor appear in the
    // list.
    QList<QMdiSubWindow *> open;
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        if (!sub->isHidden())
            open << sub;
    for (QAction *action : {M6N4, M6N5, M6N6, M6N7, M6N8})
        action->setEnabled(!open.isEmpty());

    // The previous list entries are deleted and made again on every call.
    qDeleteAll(m_windowList);
    m_windowList.clear();
    QMdiSubWindow *active = m_mdi->activeSubWindow();
    for (int i = 0; i < open.size(); ++i) {
        QMdiSubWindow *sub = open[i];
        // Only the first nine get an accelerator: the third window reads "&3 " plus its title, and
        // a tenth has no number.
        const QString number = i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QString();
        auto *entry = new QAction(number + sub->windowTitle(), M6);
        entry->setCheckable(true);
        entry->setChecked(sub == active);
        // A QPointer, so choosing an entry whose frame has closed since the list was built does
        // nothing.
        connect(entry, &QAction::triggered, this, [this, target = QPointer<QMdiSubWindow>(sub)] {
            if (!target)
                return;
            if (target->isMinimized())
                target->showNormal();
            m_mdi->setActiveSubWindow(target);
        });
        M6->addAction(entry);
        m_windowList << entry;
    }
    m_windowListSeparator->setVisible(!open.isEmpty());
}

void TMainFrm::tile(Qt::Orientation orientation)
{
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        if (!sub->isHidden() && !sub->isMinimized())
            windows << sub;
    // Minimised and hidden frames stay where they are; with none left to tile nothing changes,
    // maximised mode included.
    if (windows.isEmpty())
        return;
    // Tiling leaves maximised mode, as cascading does.
    m_childrenMaximised = false;
    const QRect area = m_mdi->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *sub = windows[i];
        if (sub->isMaximized())
            sub->showNormal();
        // Horizontal: one window under the other, each the full width; vertical: side by side.
        if (orientation == Qt::Horizontal) {
            // Integer shares fill the area exactly: a height of 700 and 3 windows give tops 0, 233
            // and 466 and heights 233, 233 and 234.
            const int top = area.height() * i / n, bottom = area.height() * (i + 1) / n;
            sub->setGeometry(area.left(), area.top() + top, area.width(), bottom - top);
        } else {
            const int left = area.width() * i / n, right = area.width() * (i + 1) / n;
            sub->setGeometry(area.left() + left, area.top(), right - left, area.height());
        }
    }
}

// --- About box -------------------------------------------------------------------------------

Tabout_frm::Tabout_frm(QWidget *parent) : QDialog(parent), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("about_frm"));
    setWindowTitle(QStringLiteral("关于"));
    // A title bar without close or system buttons; the box closes through a click on either
    // animated label, or Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    FadingText = new QLabel(QStringLiteral("银行票据与快递运单填开打印"), this);
    FadingText->setObjectName(QStringLiteral("FadingText"));
    FadingText->setAlignment(Qt::AlignCenter);
    QFont big = FadingText->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    FadingText->setFont(big);
    // The label owns the effect, and each timer tick sets its opacity.
    FadingText->setGraphicsEffect(new QGraphicsOpacityEffect(FadingText));
    auto *product = new QLabel(QStringLiteral("Tallyfern"), this);
    QFont title = product->font();
    title.setPointSizeF(title.pointSizeF() * 2);
    title.setBold(true);
    product->setFont(title);
    product->setAlignment(Qt::AlignCenter);
    auto *version = new QLabel(QStringLiteral("版本：2.2.12.18"), this);
    version->setObjectName(QStringLiteral("VersionLabel"));
    version->setAlignment(Qt::AlignCenter);

    // The scrolling text moves upwards through a clipped frame.
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFixedSize(340, 90);
    ScrollingText = new QLabel(QStringLiteral("■ 版 本 号：2.2.12.18\n■ 系统类型：单机版\n■ 应用平台：Linux 桌面系统\n"
                                              "■ 用　　途：填开、保存、查询和打印银行票据\n　　　　　　（支票、进帐单、汇票、现金存款单）\n"
                                              "　　　　　　与快递运单"),
                               frame);
    ScrollingText->setObjectName(QStringLiteral("ScrollingText"));
    // Translated before it is measured: the scrolling text moves by its own height.
    TranslateWindow(this);
    ScrollingText->adjustSize();
    // Starts just below the frame's visible area, so the text scrolls in from the bottom.
    ScrollingText->move(10, frame->height());

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FadingText);
    layout->addWidget(product);
    layout->addWidget(version);
    layout->addSpacing(8);
    layout->addWidget(frame, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A mouse button released on either label closes the box as accepted (see eventFilter).
    FadingText->installEventFilter(this);
    ScrollingText->installEventFilter(this);
    // 40 ms a tick, so the fade's 100-tick cycle lasts four seconds.
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, [this, frame] {
        ++m_tick;
        // Fades in and out over four seconds.
        const int phase = m_tick % 100;
        // A triangle wave: phase 25 gives 0.5, 50 gives 1 and 75 gives 0.5; mapping it to 0.15–1
        // keeps the text from ever vanishing.
        const double opacity = phase < 50 ? phase / 50.0 : (100 - phase) / 50.0;
        static_cast<QGraphicsOpacityEffect *>(FadingText->graphicsEffect())->setOpacity(0.15 + 0.85 * opacity);
        int y = ScrollingText->y() - 1;
        // Moving one pixel a tick, the text restarts below the frame once its bottom edge has
        // passed above the frame's top.
        if (y < -ScrollingText->height())
            y = frame->height();
        ScrollingText->move(ScrollingText->x(), y);
    });
}

void Tabout_frm::showEvent(QShowEvent *event)
{
    m_timer->start(); // the animation runs only while the box is shown
    QDialog::showEvent(event);
}

void Tabout_frm::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QDialog::hideEvent(event);
}

bool Tabout_frm::eventFilter(QObject *watched, QEvent *event)
{
    // Only the two animated labels close the box on a release; every other event goes on to
    // QDialog.
    if ((watched == FadingText || watched == ScrollingText) && event->type() == QEvent::MouseButtonRelease) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
