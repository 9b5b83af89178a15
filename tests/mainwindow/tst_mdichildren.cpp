// The main window's child windows open as they are meant to: every bill window (entry and
// query), the template window and the customer book maximised, with their minimum sizes; a
// restored window gets a usable size, centred; cascade and tile still rearrange them. While one
// child is maximised every child shows maximised, however the others were closed; and the menu
// keys work as soon as a query window opens and after its dialog closes, and over every entry
// window in both languages, whose labels take none of the menu bar's letters.
#include "app/BillClasses.h"
#include "app/MainUnit.h"
#include "bills/query/AdvanceFilterDialogUnit.h"
#include "bills/query/QueryWindow.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "ui/BillRegistry.h"
#include "tests/support/BillTestKit.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

using BillTestKit::ModalAnswers;

namespace {

void flushDeletes()
{
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Presses a menu key where the keyboard is (the focus widget, else the active window) and
// returns the caption of the menu it opened ("" when none), closing it again.
QString menuOpenedBy(Qt::Key key)
{
    QApplication::processEvents();
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    if (!target)
        return QStringLiteral("<no window has the keyboard>");
    QTest::keyClick(target, key, Qt::AltModifier);
    QApplication::processEvents();
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return QString();
    const QString title = menu->title();
    QTest::keyClick(menu, Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // and out of the menu bar
    QApplication::processEvents();
    return title;
}

} // namespace

class TestMdiChildren : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void childOpensMaximised_data();
    void childOpensMaximised();
    void cascadeAndTileStillWork();
    void maximisedOutlivesClosedChildren();
    void menuKeysWorkAtOnce_data();
    void menuKeysWorkAtOnce();
    void menuKeysWorkAfterTheQueryDialog();
    void menuLettersReachTheMenu_data();
    void menuLettersReachTheMenu();

private:
    QMdiSubWindow *openChild(const QString &how, const QString &className);
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
    std::unique_ptr<TMainFrm> frame;
};

void TestMdiChildren::init()
{
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    folder->holdRegionalSettings();
    dm = std::make_unique<TDataM>(folder->path());
    DataM = dm.get();
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    dm->CompanyTable->open();
    CurrentUser = QStringLiteral("admin");
    CurrentTaxNo = QStringLiteral("440300123456789");
    UserStatus = 3;
    UnregisterAllBillClasses();
    RegisterBillClasses();
    frame = std::make_unique<TMainFrm>();
    frame->resize(1280, 900);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
}

void TestMdiChildren::cleanup()
{
    frame.reset();
    flushDeletes();
    dm.reset();
    folder.reset();
}

QMdiSubWindow *TestMdiChildren::openChild(const QString &how, const QString &className)
{
    if (how == u"menu") {
        (className == u"TReportInfoFrm" ? frame->M1N3 : frame->M1N5)->trigger();
        return frame->mdiArea()->activeSubWindow();
    }
    // The template of the bill kind, as the chooser would set it.
    const auto rows = dm->ConnData->select(
        QStringLiteral("select r.TemplateCode, r.TemplateID, r.MulCurrency, r.BankCode from Basic_Report r join Basic_PJ_Type t "
                       "on t.BillTypeCode = r.TemplateTypeCode where t.InputFrm = :c or t.QueryFrm = :c order by r.TemplateID"),
        {{QStringLiteral("c"), className}});
    if (rows.isEmpty())
        return nullptr;
    SelectedTemplateCode = rows[0].value(0).toString();
    SelectedMulCurrency = rows[0].value(2).toBool();
    SelectedBankCode = rows[0].value(3).toString();
    frame->OpenBillForm(className, QStringLiteral("模板"), rows[0].value(1).toInt(), how);
    return (how == u"I" ? frame->InputForms : frame->QueryForms).value(rows[0].value(1).toInt());
}

void TestMdiChildren::childOpensMaximised_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QSize>("minimum");
    const QStringList names = BillClassNames();
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << (name.endsWith(QStringLiteral("QueryFrm")) ? QStringLiteral("Q") : QStringLiteral("I"))
                                        << name << QSize();
    QTest::newRow("TReportInfoFrm") << "menu" << "TReportInfoFrm" << QSize(704, 422);
    QTest::newRow("TCustomerManageFrm") << "menu" << "TCustomerManageFrm" << QSize(616, 439);
}

void TestMdiChildren::childOpensMaximised()
{
    QFETCH(QString, how);
    QFETCH(QString, className);
    QFETCH(QSize, minimum);
    QMdiSubWindow *sub = openChild(how, className);
    if (!sub && how != u"menu")
        QSKIP("no shipped template of this bill kind");
    QVERIFY(sub);
    QCOMPARE(sub->widget()->metaObject()->className(), qPrintable(className));
    QVERIFY(sub->isMaximized());
    QCOMPARE(sub->geometry(), frame->mdiArea()->viewport()->rect());
    if (minimum.isValid())
        QCOMPARE(sub->widget()->minimumSize(), minimum);
    // Restored: a usable window, not the bare size of its contents, centred in the work area.
    sub->showNormal();
    const QSize area = frame->mdiArea()->viewport()->size();
    QVERIFY(!sub->isMaximized());
    QVERIFY2(sub->width() >= area.width() / 2 && sub->height() >= area.height() / 2,
             qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(sub->width()).arg(sub->height()).arg(area.width()).arg(area.height())));
    QVERIFY(sub->width() >= sub->widget()->minimumWidth() && sub->height() >= sub->widget()->minimumHeight());
    QVERIFY(qAbs(sub->geometry().center().x() - area.width() / 2) <= 2);
    QVERIFY(env->messages->shown.isEmpty());
}

void TestMdiChildren::cascadeAndTileStillWork()
{
    QMdiSubWindow *query = openChild(QStringLiteral("Q"), QStringLiteral("TBankCheckQueryFrm"));
    QMdiSubWindow *entry = openChild(QStringLiteral("I"), QStringLiteral("TBankCheckInputFrm"));
    QVERIFY(query && entry);
    QVERIFY(entry->isMaximized());
    frame->M6N5->trigger(); // tile horizontally: one under the other, the full width
    QVERIFY(!query->isMaximized() && !entry->isMaximized());
    QCOMPARE(query->width(), frame->mdiArea()->viewport()->width());
    QVERIFY(query->geometry().bottom() < entry->geometry().top() || entry->geometry().bottom() < query->geometry().top());
    frame->M6N4->trigger(); // cascade
    QVERIFY(!query->isMaximized() && !entry->isMaximized());
    QVERIFY(query->geometry().topLeft() != entry->geometry().topLeft());
    QVERIFY(env->messages->shown.isEmpty());
}

void TestMdiChildren::menuLettersReachTheMenu_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("className");
    for (int language : {0, 1})
        for (const QString &name : BillClassNames())
            if (name.endsWith(QStringLiteral("InputFrm")))
                QTest::addRow("%s %s", language ? "CHT" : "CHS", qPrintable(name)) << language << name;
}

// A field's letter (Alt and the underlined letter of its label) that a menu also has makes the
// key reach neither: every menu of the bar opens with its letter while a field has the focus,
// and no label or button of the window takes a letter twice.
void TestMdiChildren::menuLettersReachTheMenu()
{
    QFETCH(int, language);
    QFETCH(QString, className);
    if (language != Language)
        frame->TBCHTLang->trigger();
    QCOMPARE(Language, language);
    QMdiSubWindow *sub = openChild(QStringLiteral("I"), className);
    if (!sub)
        QSKIP("no shipped template of this bill kind");
    // Typed where the clerk types.
    QWidget *field = QApplication::focusWidget();
    QVERIFY(field && sub->widget()->isAncestorOf(field));
    for (QAction *menu : frame->menuBar()->actions()) {
        const QKeySequence letter = QKeySequence::mnemonic(menu->text());
        if (!letter.isEmpty() && menu->menu())
            QCOMPARE(menuOpenedBy(Qt::Key(letter[0].key())), menu->menu()->title());
    }
    // No label or button of the window takes a letter of the bar's or another's.
    QHash<QChar, QString> taken;
    for (QAction *menu : frame->menuBar()->actions())
        if (const QKeySequence letter = QKeySequence::mnemonic(menu->text()); !letter.isEmpty())
            taken.insert(letter.toString().back().toUpper(), menu->text());
    QVERIFY(taken.size() >= 4);
    QStringList texts;
    for (QLabel *label : sub->widget()->findChildren<QLabel *>())
        if (label->buddy())
            texts << label->text();
    for (QAbstractButton *button : sub->widget()->findChildren<QAbstractButton *>())
        texts << button->text();
    for (const QString &text : texts) {
        const QKeySequence letter = QKeySequence::mnemonic(text);
        if (letter.isEmpty())
            continue;
        const QChar key = letter.toString().back().toUpper();
        QVERIFY2(!taken.contains(key), qPrintable(text + QStringLiteral(" shares its letter with ") + taken.value(key)));
        taken.insert(key, text);
    }
}

void TestMdiChildren::maximisedOutlivesClosedChildren()
{
    QMdiSubWindow *cheque = openChild(QStringLiteral("I"), QStringLiteral("TBankCheckInputFrm"));
    QMdiSubWindow *slip = openChild(QStringLiteral("I"), QStringLiteral("TBankJZDInputFrm"));
    QMdiSubWindow *book = openChild(QStringLiteral("menu"), QStringLiteral("TCustomerManageFrm"));
    QMdiSubWindow *query = openChild(QStringLiteral("Q"), QStringLiteral("TBankCheckQueryFrm"));
    QVERIFY(cheque && slip && book && query);
    QMdiArea *area = frame->mdiArea();
    // Each child comes to the front (as the window menu brings it) in the state the frame
    // shows; the one in front before is in front again after.
    auto eachShows = [&](bool maximised) {
        QMdiSubWindow *front = area->activeSubWindow();
        bool all = front && front->isMaximized() == maximised;
        for (QMdiSubWindow *sub : area->subWindowList()) {
            area->setActiveSubWindow(sub);
            all = all && sub->isMaximized() == maximised;
        }
        area->setActiveSubWindow(front);
        return all && front->isMaximized() == maximised;
    };
    auto allMaximised = [&] { return eachShows(true); };
    QVERIFY(allMaximised());

    // The active maximised window closes (its own 退出): the one that comes to the front is
    // maximised too.
    query->widget()->close();
    flushDeletes();
    QApplication::processEvents();
    QVERIFY(area->activeSubWindow());
    QVERIFY(area->activeSubWindow()->isMaximized());
    QVERIFY(allMaximised());
    book->widget()->close();
    flushDeletes();
    QApplication::processEvents();
    QVERIFY(allMaximised());
    QCOMPARE(area->subWindowList().size(), 2);

    // Chosen again from 票据填开, an open window comes to the front maximised.
    openChild(QStringLiteral("I"), QStringLiteral("TBankCheckInputFrm"));
    QCOMPARE(area->activeSubWindow(), cheque);
    QVERIFY(cheque->isMaximized());
    QVERIFY(allMaximised());
    // Chosen from the window menu, likewise.
    const QList<QAction *> entries = frame->windowListEntries();
    for (QAction *entry : entries)
        if (entry->text().contains(slip->windowTitle()))
            entry->trigger();
    QCOMPARE(area->activeSubWindow(), slip);
    QVERIFY(slip->isMaximized());

    // The clerk restores a window: every child shows restored, as in an MDI frame.
    slip->showNormal();
    QApplication::processEvents();
    QVERIFY(eachShows(false));
    // The customer book opens maximised all the same, and the others follow it.
    book = openChild(QStringLiteral("menu"), QStringLiteral("TCustomerManageFrm"));
    QVERIFY(book->isMaximized());
    QVERIFY(allMaximised());
    QVERIFY(env->messages->shown.isEmpty());
}

void TestMdiChildren::menuKeysWorkAtOnce_data()
{
    QTest::addColumn<QString>("className");
    for (const QString &name : BillClassNames())
        if (name.endsWith(QStringLiteral("QueryFrm")))
            QTest::newRow(qPrintable(name)) << name;
}

void TestMdiChildren::menuKeysWorkAtOnce()
{
    QFETCH(QString, className);
    QMdiSubWindow *sub = openChild(QStringLiteral("Q"), className);
    if (!sub)
        QSKIP("no shipped template of this bill kind");
    QVERIFY(QTest::qWaitForWindowActive(frame.get()));
    // The keyboard is in the grid of the window just opened, and the menu keys reach the menu bar.
    auto *window = qobject_cast<QueryWindow *>(sub->widget());
    QVERIFY(window);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(window->Grid));
    QCOMPARE(menuOpenedBy(Qt::Key_M), frame->M2->title());
    QCOMPARE(menuOpenedBy(Qt::Key_S), frame->M5->title());
}

void TestMdiChildren::menuKeysWorkAfterTheQueryDialog()
{
    QMdiSubWindow *sub = openChild(QStringLiteral("Q"), QStringLiteral("TBankCheckQueryFrm"));
    QVERIFY(sub);
    QVERIFY(QTest::qWaitForWindowActive(frame.get()));
    auto *window = qobject_cast<QueryWindow *>(sub->widget());
    QVERIFY(window);
    // 查询 → 确定, then 查询 → 取消: each time the grid has the keyboard again.
    for (bool ok : {true, false}) {
        ModalAnswers<TAdvanceFilterDialogForm> answer({[ok](TAdvanceFilterDialogForm *d) {
            (ok ? d->btnOK : d->btnCancel)->click();
        }});
        window->TBQuery->trigger();
        QCOMPARE(answer.shown, 1);
        QApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(window->Grid));
        QCOMPARE(menuOpenedBy(Qt::Key_S), frame->M5->title());
        QCOMPARE(menuOpenedBy(Qt::Key_M), frame->M2->title());
    }
}

QTEST_MAIN(TestMdiChildren)
#include "tst_mdichildren.moc"
