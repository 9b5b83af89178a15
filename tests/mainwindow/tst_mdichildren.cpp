// The main window's child windows open as they are meant to: every bill window (entry and
// query), the template window and the customer book maximised, with their minimum sizes; a
// restored window gets a usable size, centred; cascade and tile still rearrange them. Alt and a
// menu's letter opens that menu over an entry window too, in both languages.
#include "app/BillClasses.h"
#include "app/MainUnit.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "ui/BillRegistry.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QtTest>

namespace {

void flushDeletes()
{
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
    qputenv("TALLYFERN_REGIONAL", folder->file(QStringLiteral("regional.ini")).toUtf8());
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
        if (letter.isEmpty() || !menu->menu())
            continue;
        field->setFocus();
        QTest::keyClick(field, Qt::Key(letter[0].key()), Qt::AltModifier);
        QVERIFY2(QTest::qWaitFor([&] { return menu->menu()->isVisible(); }, 1000), qPrintable(menu->text()));
        // Escape closes the menu, a second leaves the menu bar.
        QTest::keyClick(menu->menu(), Qt::Key_Escape);
        QTest::keyClick(frame->menuBar(), Qt::Key_Escape);
        QVERIFY(!menu->menu()->isVisible());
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

QTEST_MAIN(TestMdiChildren)
#include "tst_mdichildren.moc"
