// Windows translate themselves from the language file when they are first shown, whichever
// opener makes them, and get their own (Simplified) texts back when the language switches back.
#include "app/BillClasses.h"
#include "app/MainUnit.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "ui/BillRegistry.h"
#include "ui/WindowTranslator.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest>

namespace {

// Each round delivers the deleteLater calls posted so far, and deleting one object can post more,
// so three rounds also catch deletions that a deletion posted, up to three levels deep.
void flushDeletes()
{
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Returns the widget inside the frame's active MDI subwindow, or nullptr when the frame has no
// QMdiArea or no subwindow is active, so callers can QVERIFY the result before using it.
QWidget *activeChild(TMainFrm *frame)
{
    QMdiArea *area = frame->findChild<QMdiArea *>();
    return area && area->activeSubWindow() ? area->activeSubWindow()->widget() : nullptr;
}

// Searches the whole widget tree for the action by object name. When it is absent, the result is
// "<missing NAME>" rather than an empty string, so a failing QCOMPARE names the action that could
// not be found.
QString actionText(QWidget *window, const char *name)
{
    auto *action = window->findChild<QAction *>(QLatin1String(name));
    return action ? action->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// Opens the password dialog through the menu and hands it to fn while it is shown modally.
void withPasswordDialog(TMainFrm *frame, const std::function<void(QDialog *)> &fn)
{
    // A zero-delay timer fires only once an event loop runs, which here is the dialog's modal loop
    // inside M5N1Click, so the lambda finds the dialog already visible.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        // Only a visible QDialog named ChangePassFrm matches; any other top-level window is passed
        // over.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->objectName() == u"ChangePassFrm") {
                seen = true;
                fn(d);
                // Rejecting ends the modal loop, so M5N1Click returns and control reaches the
                // QVERIFY below.
                d->reject();
            }
    });
    frame->M5N1Click();
    // Inside this void function QVERIFY only returns from the function, but QtTest still records
    // the failure against the running test.
    QVERIFY(seen);
}

} // namespace

// QtTest runs init before each slot below and cleanup after it, so every test gets its own
// environment, program folder, data module and main frame.
class TestTranslate : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void windowsOpenedInTraditionalShowTraditionalTexts();
    void switchingBackRestoresSimplifiedTexts();
    void windowWithoutSectionIsLeftAlone();
    void everyTextOfASectionReachesItsControl_data();
    void everyTextOfASectionReachesItsControl();

private:
    void openFrame(int language);
    // Members are declared in this order, so an implicit destruction would run frame, dm, folder,
    // env, the same order cleanup uses.
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
    std::unique_ptr<TMainFrm> frame;
};

void TestTranslate::init()
{
    // Each init assigns a fresh environment, and the one from the previous test is destroyed
    // during that assignment.
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    folder->holdRegionalSettings();
    dm = std::make_unique<TDataM>(folder->path());
    // Windows reach the data module through the global DataM, so it is pointed at this test's
    // module; dm keeps ownership.
    DataM = dm.get();
    // When the module does not report Ready, the test stops here before any window is made.
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    CurrentUser = QStringLiteral("admin");
    UserStatus = 3;
    SelectedTemplateCode.clear();
    // Unregistering first means the registry holds only the standard bill classes, so a class
    // registered by an earlier test, such as TPlainFrm, does not carry over.
    UnregisterAllBillClasses();
    RegisterBillClasses();
}

void TestTranslate::cleanup()
{
    // The frame and the windows it owns are destroyed, and their deferred deletes are flushed,
    // before the language is reset and before the data module goes.
    frame.reset();
    flushDeletes();
    // Language is a global that outlives each test, so a test that left it non-zero has it set
    // back to 0 and re-translated; the next test then starts from the code's own texts.
    if (Language != 0) {
        Language = 0;
        dm->TranslateStrings();
    }
    // The data module is released before the folder whose path it was built on.
    dm.reset();
    folder.reset();
}

// Builds and shows the main frame. Only TBCHTLangClick is ever used to switch, so the QCOMPARE
// fails for any wanted language that this one click does not reach.
void TestTranslate::openFrame(int language)
{
    frame = std::make_unique<TMainFrm>();
    frame->show();
    if (language != Language)
        frame->TBCHTLangClick();
    QCOMPARE(Language, language);
}

void TestTranslate::windowsOpenedInTraditionalShowTraditionalTexts()
{
    // The language is switched before any window opens, so every window below is first shown while
    // Language is 1.
    openFrame(1);

    frame->OpenBillForm(QStringLiteral("TBankCheckInputFrm"), QStringLiteral("支票"), 1, QStringLiteral("I"));
    QWidget *cheque = activeChild(frame.get());
    QVERIFY(cheque);
    // The class name passed to OpenBillForm starts with T, while the window's object name, which
    // picks its section, does not.
    QCOMPARE(cheque->objectName(), QStringLiteral("BankCheckInputFrm"));
    QCOMPARE(actionText(cheque, "TBItem1"), QStringLiteral("出票進帳單"));
    // A group box title and a label text are checked alongside the action, so the translation is
    // seen to reach controls of several kinds.
    QCOMPARE(cheque->findChild<QGroupBox *>(QStringLiteral("checkbank"))->title(), QStringLiteral("付款行名稱及帳號列印設定"));
    QCOMPARE(cheque->findChild<QLabel *>(QStringLiteral("PJZLEditLabel"))->text(), QStringLiteral("票據種類："));
    // The opener's caption: the template name as given, the kind in the language.
    QCOMPARE(cheque->windowTitle(), QStringLiteral("支票[填開]"));

    frame->OpenBillForm(QStringLiteral("TBankCheckQueryFrm"), QStringLiteral("支票"), 1, QStringLiteral("Q"));
    QWidget *query = activeChild(frame.get());
    // Comparing against the cheque window shows that a new subwindow became active, rather than
    // the earlier one staying current.
    QVERIFY(query && query != cheque);
    QCOMPARE(actionText(query, "TBQuery"), QStringLiteral("查詢"));
    // A tooltip is checked as well, so a property other than text is seen to be translated too.
    QCOMPARE(query->findChild<QAction *>(QStringLiteral("TBExport"))->toolTip(), QStringLiteral("匯出"));

    // The password dialog is no MDI child; it is opened through the menu and checked while it is
    // still modal.
    withPasswordDialog(frame.get(), [](QDialog *dialog) { QCOMPARE(dialog->windowTitle(), QStringLiteral("修改密碼")); });
}

void TestTranslate::switchingBackRestoresSimplifiedTexts()
{
    openFrame(1);
    // A window that stays open across the switch (the switch closes only MDI children).
    QDialog users(frame.get());
    // The object name picks the usercfgForm section. The dialog is built here with Simplified
    // texts, and showing it is what the test expects to translate it.
    users.setObjectName(QStringLiteral("usercfgForm"));
    auto *add = new QPushButton(QStringLiteral("新增用户"), &users);
    add->setObjectName(QStringLiteral("AddBT"));
    users.setWindowTitle(QStringLiteral("用户设置"));
    users.show();
    QCOMPARE(add->text(), QStringLiteral("新增使用者"));
    QCOMPARE(users.windowTitle(), QStringLiteral("使用者設定"));

    // After switching back, both the button text and the title must equal the ones set in code, so
    // the texts from before translation have to have been kept.
    frame->TBCHSLangClick();
    QCOMPARE(Language, 0);
    QCOMPARE(add->text(), QStringLiteral("新增用户"));
    QCOMPARE(users.windowTitle(), QStringLiteral("用户设置"));

    // Windows opened after the switch keep the code's own texts.
    frame->OpenBillForm(QStringLiteral("TBankCheckInputFrm"), QStringLiteral("支票"), 1, QStringLiteral("I"));
    QWidget *cheque = activeChild(frame.get());
    QVERIFY(cheque);
    QCOMPARE(actionText(cheque, "TBItem1"), QStringLiteral("出票进帐单"));
    withPasswordDialog(frame.get(), [](QDialog *dialog) { QCOMPARE(dialog->windowTitle(), QStringLiteral("修改密码")); });
}

void TestTranslate::windowWithoutSectionIsLeftAlone()
{
    openFrame(1);
    // The label is a child of plain, so plain's destructor frees it at the end of the test.
    QWidget plain;
    plain.setObjectName(QStringLiteral("NoSuchSectionFrm"));
    plain.setWindowTitle(QStringLiteral("未翻译"));
    auto *label = new QLabel(QStringLiteral("原文"), &plain);
    label->setObjectName(QStringLiteral("TBQuery")); // a name other sections use
    plain.show();
    // No section is named NoSuchSectionFrm, so neither the title nor the label changes, even
    // though the label's name appears in other sections.
    QCOMPARE(plain.windowTitle(), QStringLiteral("未翻译"));
    QCOMPARE(label->text(), QStringLiteral("原文"));

    // An MDI child without a section, opened through the bill registry, is left as made.
    RegisterBillClass(QStringLiteral("TPlainFrm"), [](QWidget *parent) {
        auto *w = new QLabel(QStringLiteral("原文"), parent);
        w->setObjectName(QStringLiteral("PlainFrm"));
        // WA_DeleteOnClose lets the label be deleted when its subwindow is closed.
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
    frame->OpenBillForm(QStringLiteral("TPlainFrm"), QStringLiteral("测试"), 7, QStringLiteral("I"));
    // qobject_cast yields null unless the active child really is the registered label, which makes
    // the QVERIFY fail.
    auto *child = qobject_cast<QLabel *>(activeChild(frame.get()));
    QVERIFY(child);
    QCOMPARE(child->text(), QStringLiteral("原文"));
}

// Each "Control.property" key of a window's section names a control the window has, and the
// window shows that text once translated: a misspelt name would leave a text untranslated.
void TestTranslate::everyTextOfASectionReachesItsControl_data()
{
    QTest::addColumn<QString>("className");
    // Each class name becomes one data row, and the test below runs once per row.
    for (const char *name : {"TBankCheckInputFrm", "TBankHPInputFrm", "TBankJZDInputFrm", "TBankXJCKInputFrm",
                             "TYZEMSInputFrm", "TSFSYEMSInputFrm", "TYZTCEMSInputFrm", "TBankCheckQueryFrm",
                             "TBankHPQueryFrm", "TBankJZDQueryFrm", "TBankXJCKQueryFrm", "TYZEMSQueryFrm",
                             "TSFSYEMSQueryFrm", "TYZTCEMSQueryFrm", "TCompanyInfoFrm", "TBankInfoFrm",
                             "TMoneyInfoFrm", "TChangePassFrm", "TusercfgForm", "TDataManageFrm", "TReportInfoFrm",
                             "TCustomerManageFrm"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestTranslate::everyTextOfASectionReachesItsControl()
{
    QFETCH(QString, className);
    openFrame(1);
    // An empty factory means the class name is not registered, and the test stops.
    const BillFormFactory factory = FindBillClass(className);
    QVERIFY(factory);
    // The window is made without a parent and is owned by the unique_ptr.
    std::unique_ptr<QWidget> window(factory(nullptr));
    QVERIFY(window);
    // Clearing WA_DeleteOnClose keeps a close from deleting a widget that the unique_ptr still
    // owns.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // The window is translated directly, without being shown.
    TranslateWindow(window.get());

    QFile file(folder->file(languageFileName(1)));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The header is built from the window's object name, for example "[BankCheckInputFrm]", and is
    // compared case-insensitively against each trimmed header line.
    const QString section = u'[' + window->objectName() + u']';
    bool inSection = false;
    int checked = 0;
    // Lines are split on '\n' only, and the value compared is everything after the first '=',
    // untrimmed.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // Every line starting with '[' opens a new section, and inSection stays true only while
        // the section belongs to this window.
        if (line.startsWith(u'[')) {
            inSection = line.trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        const qsizetype dot = line.indexOf(u'.');
        // A line counts only inside the section and only if it has a dot before its first '='. For
        // "AddBT.text=X", dot is 5 and eq is 10, giving the control "AddBT" and the property
        // mid(6, 4), which is "text". "Key=a.b" is skipped because its dot lies after the '='.
        if (!inSection || eq < 0 || dot < 0 || dot > eq)
            continue;
        const QString control = line.left(dot);
        const QByteArray property = line.mid(dot + 1, eq - dot - 1).toLatin1();
        // A control equal to the window's own name refers to the window itself; any other name is
        // searched for among all of its descendants.
        QObject *object = control == window->objectName() ? window.get() : window->findChild<QObject *>(control);
        QVERIFY2(object, qPrintable(control));
        // An unknown property yields an invalid QVariant whose text is empty, so a misspelt
        // property fails here unless its value is empty too.
        QCOMPARE(object->property(property.constData()).toString(), line.mid(eq + 1));
        ++checked;
    }
    // A section that gives no usable lines at all also fails.
    QVERIFY2(checked > 0, "the window has no translated texts");
}

QTEST_MAIN(TestTranslate)
#include "tst_translate.moc"
