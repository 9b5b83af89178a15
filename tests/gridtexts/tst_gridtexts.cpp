// The grid texts: both languages give their own text for entries of each table (also entries
// that share an English default), the filter's words follow, and windows built after a
// language switch show the new language, as does a navigator hint of a window left open.
#include "admin/CustomerManageUnit.h"
#include "bills/query/AdvanceFilterDialogUnit.h"
#include "bills/query/BankCheckQueryUnit.h"
#include "bills/query/FilterTexts.h"
#include "bills/query/QueryModel.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "libs/dataset/DbConnection.h"
#include "tests/support/TestSupport.h"
#include "ui/GridTexts.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

// Registering the enum lets it travel as QVariant test data, which QTest::addColumn<GridText> and
// QFETCH need in bothLanguages.
Q_DECLARE_METATYPE(GridText)

namespace {

// The captions of the pop-up menu that `open` shows (and that is closed again at once).
QStringList popupTexts(const std::function<void()> &open)
{
    QStringList texts;
    QTimer timer;
    timer.setInterval(5);
    // Polls every 5 ms until a visible pop-up menu is the active pop-up, then stops itself,
    // collects the non-separator captions with accelerator marks kept, and closes the menu so that
    // control comes back out of `open`.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        timer.stop();
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                texts << a->text();
        menu->close();
    });
    // The timer is started before `open` runs so that it can fire while `open` is still running,
    // as it does when the pop-up runs its own event loop; if `open` returns without any pop-up
    // having appeared, the list comes back empty.
    timer.start();
    open();
    return texts;
}

} // namespace

// Two tests read the text tables without a database; the two window tests first build data through
// startData, and cleanup undoes both kinds after every test function.
class TestGridTexts : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void bothLanguages_data();
    void bothLanguages();
    void filterWords();
    void windowsBuiltAfterSwitch();
    void openNavigatorHintFollows();

private:
    void startData();
    // Created in this order by startData: the environment, then the program folder, then the data
    // module on the folder's path.
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
};

// Qt Test calls this after each test function, even one stopped early by a failed QCOMPARE, so a
// Language left at 1 never reaches the next test. The global DataM is cleared before the module it
// points to is destroyed, and the members go in reverse order of creation, the module before the
// folder whose path it was built on.
void TestGridTexts::cleanup()
{
    Language = 0;
    DataM = nullptr;
    dm.reset();
    folder.reset();
    env.reset();
}

// Called only by the window tests. It creates the data module, requires it to report Ready, and
// sets the global tax number, template code, multi-currency flag and user level before any window
// is built.
void TestGridTexts::startData()
{
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    dm = std::make_unique<TDataM>(folder->path());
    DataM = dm.get();
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    CurrentTaxNo = QStringLiteral("440300123456789");
    SelectedTemplateCode = QStringLiteral("001");
    SelectedMulCurrency = true;
    UserStatus = 0;
}

// Each row pairs a grid text with its expected simplified and traditional wording. Some rows share
// a wording on purpose (MenuNone and SummaryNone, FilterOk and DateOk), so each entry of a shared
// wording is checked on its own. InvalidDate is written alike in both languages.
void TestGridTexts::bothLanguages_data()
{
    QTest::addColumn<GridText>("id");
    QTest::addColumn<QString>("simplified");
    QTest::addColumn<QString>("traditional");
    // The expected texts are char16_t literals read with fromUtf16, so they do not depend on how
    // the compiler reads narrow string literals.
    auto row = [](const char *name, GridText id, const char16_t *s, const char16_t *t) {
        QTest::newRow(name) << id << QString::fromUtf16(s) << QString::fromUtf16(t);
    };
    row("empty grid", GridText::NoDataToDisplay, u"<没有任何记录>", u"<沒有任何記錄>");
    row("menu None", GridText::MenuNone, u"无", u"無");
    row("summary None", GridText::SummaryNone, u"无", u"無");
    row("best fit all", GridText::BestFitAllColumns, u"适合列宽 (所有列)", u"適合列寬 (所有列)");
    row("group footers", GridText::GroupFooters, u"组脚注", u"組腳注");
    row("not between", GridText::NotBetween, u"不在...之间", u"不在...之間");
    row("is not blank", GridText::IsNotBlank, u"不为空", u"不為空");
    row("all values", GridText::FilterAll, u"(全部显示)", u"(全部顯示)");
    row("blanks", GridText::FilterBlanks, u"(为空)", u"(為空)");
    row("add condition", GridText::AddCondition, u"添加条件(&C)", u"添加條件(&C)");
    row("custom AND", GridText::CustomFilterAnd, u"并且", u"並且");
    row("filter OK", GridText::FilterOk, u"确定", u"確定");
    row("date OK", GridText::DateOk, u"确定", u"確定");
    row("invalid date", GridText::InvalidDate, u"非法日期", u"非法日期");
    row("prior page", GridText::PriorPage, u"上移一页", u"上移一頁");
    row("delete record", GridText::DeleteRecord, u"删除", u"刪除");
    row("goto bookmark", GridText::GotoBookmark, u"转到书签", u"轉到書簽");
}

// The first two calls name the language explicitly. The calls without it must follow the global
// Language both ways, so a text that stayed fixed at whichever language was read first fails on
// the switch back to 0.
void TestGridTexts::bothLanguages()
{
    QFETCH(GridText, id);
    QFETCH(QString, simplified);
    QFETCH(QString, traditional);
    QCOMPARE(gridText(id, 0), simplified);
    QCOMPARE(gridText(id, 1), traditional);
    Language = 1;
    QCOMPARE(gridText(id), traditional);
    Language = 0;
    QCOMPARE(gridText(id), simplified);
}

void TestGridTexts::filterWords()
{
    // Every operator and group kind has its own text (none lost to a shifted table).
    QSet<QString> ops;
    // Walks every operator value from 0 through NotBlank; this relies on NotBlank being the last
    // value and the values having no gaps.
    for (int op = 0; op <= int(FilterOp::NotBlank); ++op)
        ops << FilterTexts::op(FilterOp(op));
    // A set keeps one copy of equal texts, so for example eleven operators with two sharing a text
    // would give a size of ten and fail.
    QCOMPARE(ops.size(), int(FilterOp::NotBlank) + 1);
    Language = 1;
    QCOMPARE(FilterTexts::op(FilterOp::Between), QStringLiteral("在...之間"));
    QCOMPARE(FilterTexts::op(FilterOp::Blank), QStringLiteral("為空"));
    QCOMPARE(FilterTexts::group(FilterGroupOp::NotOr), QStringLiteral("非或者"));
    QCOMPARE(FilterTexts::unknownField(QStringLiteral("X")), QStringLiteral("不能從源建立過濾: X"));
    Language = 0;
    QCOMPARE(FilterTexts::op(FilterOp::Between), QStringLiteral("在...之间"));
    QCOMPARE(FilterTexts::invalidValue(), QStringLiteral("输入值非法"));
}

// The customer C002 stores a null CompanyType so that the blanks entry appears in the type
// column's filter list, and C001's type is data, so it must stay in simplified characters after
// the switch.
void TestGridTexts::windowsBuiltAfterSwitch()
{
    startData();
    dm->ConnData->execute(QStringLiteral("insert into Customer (CompanyCode, CompanyName, CompanyType) "
                                         "values ('C001', '甲公司', '供应商'), ('C002', '乙公司', null)"));
    // The language is switched before any window exists, so every text below is one taken when a
    // window is built.
    Language = 1;

    TBankCheckQueryFrm query;
    query.resize(900, 400);
    query.show();
    QVERIFY(QTest::qWaitForWindowExposed(&query));
    // The navigator buttons are picked by index: 2 is the one-row-up button, 4 the one-page-down
    // button and 8 the go-to-bookmark button.
    QCOMPARE(query.Navigator[2]->toolTip(), QStringLiteral("上移一行"));
    QCOMPARE(query.Navigator[4]->toolTip(), QStringLiteral("下移一頁"));
    QCOMPARE(query.Navigator[8]->toolTip(), QStringLiteral("轉到書簽"));

    QHeaderView *header = query.Grid->horizontalHeader();
    // Five pixels inside the first column, at half the header's height, in the header's viewport
    // coordinates; the signal is emitted directly instead of sending a right click.
    const QPoint onColumn(header->sectionViewportPosition(0) + 5, header->height() / 2);
    const QStringList headerMenu = popupTexts([&] { emit header->customContextMenuRequested(onColumn); });
    // QVERIFY2 prints every caption joined by '|' on failure, so a missing text shows what was
    // offered instead.
    QVERIFY2(headerMenu.contains(QStringLiteral("對齊")), qPrintable(headerMenu.join(u'|')));
    QVERIFY(headerMenu.contains(QStringLiteral("刪除此列")));
    QVERIFY(headerMenu.contains(QStringLiteral("適合列寬 (所有列)")));
    // The footer must exist, because the next line emits a signal on it.
    QVERIFY(query.Footer);
    const QStringList footerMenu = popupTexts([&] { emit query.Footer->customContextMenuRequested(QPoint(5, 5)); });
    // The whole footer menu is compared in order, with the None entry last.
    QCOMPARE(footerMenu, (QStringList{QStringLiteral("合計"), QStringLiteral("最小"), QStringLiteral("最大"),
                                      QStringLiteral("計數"), QStringLiteral("平均"), QStringLiteral("無")}));

    // The dialog is never shown; its filter editor is built for the same query kind as the
    // window's model, and its tool buttons are read straight from the widget tree.
    TAdvanceFilterDialogForm dialog;
    dialog.setQueryKind(query.model()->kind());
    FilterEditor *editor = dialog.cxDBFilterControl;
    QStringList commands;
    for (QToolButton *b : editor->findChildren<QToolButton *>())
        commands << b->text();
    QVERIFY2(commands.contains(QStringLiteral("添加條件(&C)")), qPrintable(commands.join(u'|')));
    QVERIFY(commands.contains(QStringLiteral("刪除行(&R)")));
    // The first top-level row of the filter tree holds the root condition, and column 1 of that
    // row holds its caption.
    QCOMPARE(editor->tree()->topLevelItem(0)->text(1), QStringLiteral("使用下面的條件"));

    TCustomerManageFrm book;
    book.show();
    QHeaderView *bookHeader = book.TVCustomer->horizontalHeader();
    const int typeColumn = 1; // 企业类别: one customer leaves it blank
    const QPoint onType(bookHeader->sectionViewportPosition(typeColumn) + 5, bookHeader->height() / 2);
    const QStringList filterMenu = popupTexts([&] { emit bookHeader->customContextMenuRequested(onType); });
    // value(0) returns an empty string when the menu came back empty, so the check fails with the
    // list printed instead of indexing past its end.
    QVERIFY2(filterMenu.value(0) == QStringLiteral("(全部顯示)"), qPrintable(filterMenu.join(u'|')));
    QVERIFY(filterMenu.contains(QStringLiteral("(為空)")));
    QVERIFY(filterMenu.contains(QStringLiteral("供应商")));
}

// Unlike windowsBuiltAfterSwitch, the window here is built while Language is still 0, so its hint
// starts in simplified characters.
void TestGridTexts::openNavigatorHintFollows()
{
    startData();
    TBankCheckQueryFrm query;
    query.show();
    QVERIFY(QTest::qWaitForWindowExposed(&query));
    QToolButton *priorPage = query.Navigator[1];
    QCOMPARE(priorPage->toolTip(), QStringLiteral("上移一页"));
    // A switch while the window is open: the hint shows in the new language the next time.
    Language = 1;
    // A ToolTip help event at a point inside the button, with the matching global position;
    // sendEvent delivers it at once, so the button's toolTip can be read right after.
    QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), priorPage->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(priorPage, &hover);
    QCOMPARE(priorPage->toolTip(), QStringLiteral("上移一頁"));
}

// QTEST_MAIN creates the QApplication that every widget and pop-up in these tests needs.
QTEST_MAIN(TestGridTexts)
#include "tst_gridtexts.moc"
