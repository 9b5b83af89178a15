// The query window on cheques: the scope a filter cannot leave, the toolbar by rights and rows,
// 删除 (rights, question, all or nothing, a vanished row reported), 打印 (one row through the
// print set-up, several straight to the stored printer and offsets, a missing printer, a row
// that cannot be printed), the reprinted cheque against its entry print, the double-click
// rules, export of the columns shown, the footer's summary kinds, the navigator's bookmark,
// the alignment and summary kept with the layout, and a picture of the window.
#include "bills/entry/BankCheckInputUnit.h"
#include "bills/entry/InputQYBMUnit.h"
#include "bills/print/PrintUnit.h"
#include "bills/query/AdvanceFilterDialogUnit.h"
#include "bills/query/BankCheckQueryUnit.h"
#include "ui/CellTexts.h"
#include "bills/query/QueryModel.h"
#include "data/DataMUnit.h"
#include "data/InterfaceLanguage.h"
#include "data/MessageTable.h"
#include "data/Settings.h"
#include "data/UserAction.h"
#include "libs/platform/IniFile.h"
#include "libs/report/ReportEngine.h"
#include "ui/ColumnFilterHeader.h"
#include "ui/RowNumberHeader.h"
#include "tests/support/BillTestKit.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace BillTestKit;

namespace {

const QDate Today(2024, 3, 15);
const QString ChequeTemplate = QStringLiteral("通用支票"); // the name of template 001

// Records each print (in order) instead of printing, or passes it on to the spooler.
class RecordingPrints : public PrintServices
{
public:
    explicit RecordingPrints(bool spool = false) : m_spool(spool) {}
    void listPrinters(const std::function<void(const QString &)> &add) override
    {
        if (m_spool)
            PrintServices::listPrinters(add);
        else
            for (const QString &p : printers)
                add(p);
    }
    bool print(ReportEngine &engine, const PreparedReport *prepared, QString *error) override
    {
        if (failAt == int(payees.size()) + 1) {
            *error = QStringLiteral("打印机脱机");
            failAt = 0;
            return false;
        }
        Print p;
        p.printer = engine.printerName();
        p.left = engine.printOffsetLeft();
        p.top = engine.printOffsetTop();
        p.payee = engine.value(QStringLiteral("skr")).value_or(ReportValue()).toText();
        if (m_spool) {
            if (!PrintServices::print(engine, prepared, error))
                return false;
            p.job = engine.lastJobId();
        } else {
            auto pages = prepared ? std::optional<PreparedReport>(*prepared) : engine.prepare(error);
            if (!pages)
                return false;
        }
        payees << p.payee;
        prints << p;
        return true;
    }
    struct Print
    {
        QString printer, payee, job;
        int left = 0, top = 0;
    };
    QStringList printers{QStringLiteral("Queue")};
    QStringList payees;
    QList<Print> prints;
    int failAt = 0; // the print (counted from 1) that fails once

private:
    bool m_spool;
};

// Picks an entry, by its caption path ("对齐", "居中对齐"), of the pop-up menu that the next
// user step opens.
class MenuChoice
{
public:
    explicit MenuChoice(QStringList path) : m_path(std::move(path))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *top = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!top || !top->isVisible())
                return;
            m_timer.stop();
            QMenu *menu = top;
            for (int i = 0; menu && i < m_path.size(); ++i) {
                QAction *hit = nullptr;
                for (QAction *a : menu->actions())
                    if (a->text() == m_path[i])
                        hit = a;
                if (!hit)
                    break;
                if (i + 1 < m_path.size()) {
                    menu = hit->menu();
                    continue;
                }
                checkedBefore = hit->isChecked();
                hit->trigger();
                chosen = true;
            }
            top->close();
        });
        m_timer.start();
    }
    bool chosen = false;
    bool checkedBefore = false;

private:
    QStringList m_path;
    QTimer m_timer;
};

void contextMenu(QWidget *w, QPoint at)
{
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &e);
}

QString preparedText(const PreparedReport &report)
{
    return preparedTexts(report, true).join(u'|');
}

struct Row
{
    QString payee;
    const char *money;
    QString taxNo = TaxNo;
    QString templateCode = QStringLiteral("001");
    int way = 0;
};

} // namespace

class TestQueryWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void scopeCannotBeEscaped();
    void toolbarByRightsAndRows_data();
    void toolbarByRightsAndRows();
    void queryCancelledChangesNothing();
    void deleteAsksAndRemovesTheSelection();
    void deleteIsAllOrNothing();
    void deleteBeforeAnyQueryAndWithoutRights();
    void reprintOneRowThroughTheDialog();
    void reprintedChequeEqualsItsEntryPrint_data();
    void reprintedChequeEqualsItsEntryPrint();
    void severalRowsGoStraightToTheStoredPrinter();
    void severalRowsStopAtARowThatCannotPrint_data();
    void severalRowsStopAtARowThatCannotPrint();
    void missingStoredPrinterAsks();
    void severalRowsToThePdfQueue();
    void doubleClickRules();
    void doubleClickOnAnEmptyGrid();
    void keysExtendTheSelection_data();
    void keysExtendTheSelection();
    void exportWritesTheColumnsShown();
    void exportEndsWithTheFooterShown_data();
    void exportEndsWithTheFooterShown();
    void footerSummaryKinds_data();
    void footerSummaryKinds();
    void footerTotalBeyondSixtyFourBits();
    void amountThatIsNoAmountIsRefused_data();
    void amountThatIsNoAmountIsRefused();
    void textColumnsSortByTheLanguage_data();
    void textColumnsSortByTheLanguage();
    void bookmarkFindsItsRowAfterSorting();
    void scrollBarShowsTheRowsListed();
    void cellTextsDrawAsTheTextEngine_data();
    void cellTextsDrawAsTheTextEngine();
    void gridLinesWhereTheTableViewDrawsThem();
    void cellPicturesAsTheGlyphs_data();
    void cellPicturesAsTheGlyphs();
    void alignmentAndSummaryKeptAcrossReopen();
    void newUserRoad();
    void screenshot();

private:
    TBankCheckQueryFrm *open();
    qint64 add(const Row &r);
    qint64 addAmount(const QVariant &units);
    void chooseSummary(const QString &caption);
    void query(const FilterNode &filter = FilterNode::group(FilterGroupOp::And));
    void select(const QList<int> &rows);
    // The cells of the first sheet of an .xlsx file, row by row (empty without python3-openpyxl).
    static QJsonArray sheetRows(const QString &file);
    // 导出 into a file of that name, read back as sheetRows does.
    QJsonArray exportThroughTheWindow(const QString &name);
    int chequeRows();
    QStringList shownPayees();
    void storePrintSettings(const QString &printer, int left, int top);

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
    QPointer<TBankCheckQueryFrm> window;
    QPointer<TBankCheckInputFrm> entry;
    RecordingPrints *prints = nullptr;
};

void TestQueryWindow::init()
{
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    dm = std::make_unique<TDataM>(folder->path());
    DataM = dm.get();
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    dm->ConnData->execute(QStringLiteral("delete from bank_check"));
    CurrentTaxNo = TaxNo;
    CurrentCompanyName = Company;
    BankAccountList.clear();
    BankAccountList.add(OwnBank, OwnAccount);
    UserStatus = 0;
    SelectedTemplateCode = QStringLiteral("001");
    SelectedBankCode.clear();
    SelectedMulCurrency = true;
    EntryWindow::setClock([] { return Today; });
    auto recording = std::make_unique<RecordingPrints>();
    prints = recording.get();
    setPrintServices(std::move(recording));
}

void TestQueryWindow::cleanup()
{
    delete window.data();
    delete entry.data();
    QueryWindow::setFileChooser({});
    setPrintServices(std::make_unique<PrintServices>());
    EntryWindow::setClock({});
    dm.reset();
    folder.reset();
}

TBankCheckQueryFrm *TestQueryWindow::open()
{
    window = new TBankCheckQueryFrm();
    window->resize(1000, 420);
    window->show();
    return window;
}

qint64 TestQueryWindow::add(const Row &r)
{
    dm->ConnData->execute(
        QStringLiteral("insert into bank_check (TaxNo, TemplateCode, Payee, PayeeShortName, PayerBank, PayerAccount, "
                       "MoneyT, Use, Notes, MakeDate, CurrencyStyle, DatePrint, CounterfoilPrint, PayerBankPrintWay, CheckSKR) "
                       "values (:a, :b, :c, :d, :e, :f, :g, '货款', '附言', '2024-03-10 00:00:00', '￥', 1, 1, :h, 1)"),
        {{QStringLiteral("a"), r.taxNo}, {QStringLiteral("b"), r.templateCode}, {QStringLiteral("c"), r.payee},
         {QStringLiteral("d"), r.payee.left(4)}, {QStringLiteral("e"), OwnBank}, {QStringLiteral("f"), OwnAccount},
         {QStringLiteral("g"), Money::parse(QString::fromLatin1(r.money))->units()}, {QStringLiteral("h"), r.way}});
    return dm->ConnData->select(QStringLiteral("select last_insert_rowid()")).value(0).value(0).toLongLong();
}

qint64 TestQueryWindow::addAmount(const QVariant &units)
{
    const qint64 id = add({QStringLiteral("甲"), "0"});
    dm->ConnData->execute(QStringLiteral("update bank_check set MoneyT=:a where ID=:b"),
                          {{QStringLiteral("a"), units}, {QStringLiteral("b"), id}});
    return id;
}

void TestQueryWindow::chooseSummary(const QString &caption)
{
    MenuChoice choice({caption});
    contextMenu(window->Footer, window->Footer->sumRect().center());
    QVERIFY2(choice.chosen, qPrintable(caption));
}

void TestQueryWindow::query(const FilterNode &filter)
{
    QVERIFY(runUserAction([&] { window->runQuery(filter, Today); }));
}

QJsonArray TestQueryWindow::sheetRows(const QString &file)
{
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStandardPaths::findExecutable(QStringLiteral("python3"));
    QProcess p;
    if (python.isEmpty())
        return {};
    p.start(python, {QStringLiteral("-c"), QStringLiteral("import json,sys,openpyxl\n"
                                                          "ws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                                          "print(json.dumps([[c.value for c in r] for r in ws.iter_rows()],ensure_ascii=False,default=str))"),
                     file});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

QJsonArray TestQueryWindow::exportThroughTheWindow(const QString &name)
{
    QTemporaryDir dir;
    QueryWindow::setFileChooser([&](QWidget *, const QString &) { return dir.filePath(name); });
    window->TBExport->trigger();
    QueryWindow::setFileChooser({});
    return sheetRows(dir.filePath(name + QStringLiteral(".xlsx")));
}

void TestQueryWindow::select(const QList<int> &rows)
{
    QItemSelectionModel *s = window->Grid->selectionModel();
    s->clear();
    for (int r : rows)
        s->select(window->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    s->setCurrentIndex(window->model()->index(rows.value(0), 0), QItemSelectionModel::NoUpdate);
}

int TestQueryWindow::chequeRows()
{
    return dm->ConnData->select(QStringLiteral("select count(*) from bank_check")).first().value(0).toInt();
}

QStringList TestQueryWindow::shownPayees()
{
    QStringList payees;
    const int column = window->model()->columnOf(QStringLiteral("Payee"));
    for (int r = 0; r < window->model()->rowCount(); ++r)
        payees << window->model()->index(r, column).data().toString();
    return payees;
}

void TestQueryWindow::storePrintSettings(const QString &printer, int left, int top)
{
    IniWriteString(PrintCfgFile(), ChequeTemplate, QStringLiteral("PrinterName"), printer);
    IniWriteString(PrintCfgFile(), ChequeTemplate, QStringLiteral("mmPrintOffsetLeft"), QString::number(left));
    IniWriteString(PrintCfgFile(), ChequeTemplate, QStringLiteral("mmPrintOffsetTop"), QString::number(top));
}

// ---------------------------------------------------------------------------------------------

void TestQueryWindow::scopeCannotBeEscaped()
{
    add({QStringLiteral("甲"), "10"});
    add({QStringLiteral("乙"), "20"});
    add({QStringLiteral("丙"), "30", QStringLiteral("999999999999999")}); // another company
    add({QStringLiteral("丁"), "40", TaxNo, QStringLiteral("002")});      // another template
    open();
    // A top-level OR that on its own would take every row of the table.
    query(FilterNode::group(FilterGroupOp::Or, {FilterNode::when(QStringLiteral("Payee"), FilterOp::Equal, {QStringLiteral("甲")}),
                                                FilterNode::when(QStringLiteral("Payee"), FilterOp::NotBlank)}));
    QStringList shown = shownPayees();
    shown.sort();
    QCOMPARE(shown, (QStringList{QStringLiteral("乙"), QStringLiteral("甲")}));
    QCOMPARE(window->Footer->sumText(), QStringLiteral("30.00"));
}

void TestQueryWindow::toolbarByRightsAndRows_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("withRows");
    QTest::addColumn<bool>("del");
    QTest::addColumn<bool>("printExport");
    QTest::newRow("edit, rows") << 0 << true << true << true;
    QTest::newRow("browse, rows") << 1 << true << false << true;
    QTest::newRow("no rights, rows") << 2 << true << false << true;
    QTest::newRow("administrator, rows") << 3 << true << true << true;
    QTest::newRow("administrator, no rows") << 3 << false << false << false;
    QTest::newRow("browse, no rows") << 1 << false << false << false;
}

void TestQueryWindow::toolbarByRightsAndRows()
{
    QFETCH(int, level);
    QFETCH(bool, withRows);
    QFETCH(bool, del);
    QFETCH(bool, printExport);
    UserStatus = level;
    if (withRows)
        add({QStringLiteral("甲"), "10"});
    open();
    // Every item is enabled until the first query.
    for (QAction *a : {window->TBClose, window->TBQuery, window->TBDelete, window->TBPrint, window->TBExport})
        QVERIFY(a->isEnabled());
    // The query through the dialog, as the user runs it.
    ModalAnswers<TAdvanceFilterDialogForm> ok({[](TAdvanceFilterDialogForm *d) { d->btnOK->click(); }});
    window->TBQuery->trigger();
    QCOMPARE(ok.shown, 1);
    QVERIFY(!AdvanceFilterDialogForm); // freed after the query
    QCOMPARE(window->model()->rowCount(), withRows ? 1 : 0);
    QCOMPARE(window->TBDelete->isEnabled(), del);
    QCOMPARE(window->TBPrint->isEnabled(), printExport);
    QCOMPARE(window->TBExport->isEnabled(), printExport);
    QVERIFY(window->TBQuery->isEnabled());
}

void TestQueryWindow::queryCancelledChangesNothing()
{
    add({QStringLiteral("甲"), "10"});
    add({QStringLiteral("乙"), "20"});
    open();
    query(FilterNode::group(FilterGroupOp::And, {FilterNode::when(QStringLiteral("Payee"), FilterOp::Equal, {QStringLiteral("乙")})}));
    QCOMPARE(shownPayees(), QStringList{QStringLiteral("乙")});
    window->TBPrint->setEnabled(false); // a state the cancelled query must leave alone
    ModalAnswers<TAdvanceFilterDialogForm> cancel({[](TAdvanceFilterDialogForm *d) { d->btnCancel->click(); }});
    window->TBQuery->trigger();
    QCOMPARE(cancel.shown, 1);
    QVERIFY(!AdvanceFilterDialogForm);
    QCOMPARE(shownPayees(), QStringList{QStringLiteral("乙")});
    QVERIFY(!window->TBPrint->isEnabled());
}

void TestQueryWindow::deleteAsksAndRemovesTheSelection()
{
    for (const char *p : {"一", "二", "三", "四"})
        add({QString::fromUtf8(p), "10"});
    open();
    query();
    select({1, 3});
    env->messages->answers = {false};
    window->TBDelete->trigger();
    QCOMPARE(env->messages->asked, QStringList{QStringLiteral("确定要删除所选的2条记录吗？")});
    QCOMPARE(chequeRows(), 4);

    env->messages->answers = {true};
    window->TBDelete->trigger();
    QCOMPARE(chequeRows(), 2);
    QCOMPARE(shownPayees(), (QStringList{QStringLiteral("一"), QStringLiteral("三")}));
    QCOMPARE(window->Footer->sumText(), QStringLiteral("20.00"));
    QVERIFY(env->messages->shown.isEmpty());
}

void TestQueryWindow::deleteIsAllOrNothing()
{
    QList<qint64> ids;
    for (const char *p : {"一", "二", "三", "四"})
        ids << add({QString::fromUtf8(p), "10"});
    open();
    query();
    select({0, 1, 2});
    // Another window removes one of the selected rows meanwhile.
    dm->ConnData->execute(QStringLiteral("delete from bank_check where ID=:a"), {{QStringLiteral("a"), ids[1]}});
    env->messages->answers = {true};
    window->TBDelete->trigger();
    QCOMPARE(chequeRows(), 3); // nothing of the selection was deleted
    QCOMPARE(env->messages->shown.size(), 1);
    QCOMPARE(env->messages->shown.first().second, int(MsgWarning));
    QVERIFY(env->messages->shown.first().first.contains(QStringLiteral("有1条已不存在")));
    // The grid shows what is stored now.
    QCOMPARE(shownPayees(), (QStringList{QStringLiteral("一"), QStringLiteral("三"), QStringLiteral("四")}));
}

void TestQueryWindow::deleteBeforeAnyQueryAndWithoutRights()
{
    add({QStringLiteral("甲"), "10"});
    open();
    window->TBDelete->trigger();
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{SCnMsgNoDataCanDel, int(MsgWarning)}}));
    QVERIFY(env->messages->asked.isEmpty());
    window->TBPrint->trigger();
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnMsgNoDataCanPrint, int(MsgWarning)));

    // A browsing user: the button is off, and the Delete key or a direct call changes nothing.
    UserStatus = 1;
    env->messages->shown.clear();
    query();
    QVERIFY(!window->TBDelete->isEnabled());
    env->messages->answers = {true};
    QTest::keyClick(window->Grid, Qt::Key_Delete);
    QVERIFY(!runUserAction([this] { window->TBDeleteClick(); }));
    QVERIFY(env->messages->asked.isEmpty());
    QCOMPARE(chequeRows(), 1);
}

void TestQueryWindow::reprintOneRowThroughTheDialog()
{
    add({QStringLiteral("甲"), "10"});
    add({QStringLiteral("深圳市某某科技有限公司"), "1234.56", TaxNo, QStringLiteral("001"), 1});
    open();
    query();
    select({1});
    ModalAnswers<TprintFrm> printIt({[](TprintFrm *d) {
        d->OffsetTopEdit->setText(QStringLiteral("0.50"));
        d->JvBitBtn1->click();
    }});
    window->TBPrint->trigger();
    QCOMPARE(printIt.shown, 1);
    QCOMPARE(prints->payees, QStringList{QStringLiteral("深圳市某某科技有限公司")});
    QCOMPARE(prints->prints.first().top, 5000);
    QCOMPARE(CurrentReportName, ChequeTemplate);
    // PayerBankPrintWay 1: the account without the bank.
    ReportEngine &e = *dm->RMReport1;
    QCOMPARE(e.value(QStringLiteral("fkh"))->toText(), QString());
    QCOMPARE(e.value(QStringLiteral("zhanghao"))->toText(), OwnAccount);
    QCOMPARE(e.value(QStringLiteral("BankNum"))->toText(), OwnBankNum);
    QCOMPARE(e.value(QStringLiteral("Money"))->toText(), QStringLiteral("1234.56"));
}

void TestQueryWindow::reprintedChequeEqualsItsEntryPrint_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("date");
    QTest::addColumn<bool>("stub");
    QTest::addColumn<bool>("payee");
    QTest::newRow("everything printed") << 0 << true << true << true;
    QTest::newRow("account only, no date") << 1 << false << true << true;
    QTest::newRow("neither, no stub, no payee") << 2 << true << false << false;
}

void TestQueryWindow::reprintedChequeEqualsItsEntryPrint()
{
    QFETCH(int, way);
    QFETCH(bool, date);
    QFETCH(bool, stub);
    QFETCH(bool, payee);

    // A cheque filled in, saved and printed from the entry window.
    entry = new TBankCheckInputFrm();
    entry->resize(1100, 640);
    entry->show();
    entry->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(entry));
    entry->checkbank->setItemIndex(way);
    entry->CheckDate->setChecked(date);
    entry->CheckCG->setChecked(stub);
    entry->CheckSKR->setChecked(payee);
    entry->Datecheck->setDate(Today.addDays(-3));
    entry->skrEdit->setText(QStringLiteral("深圳市某某科技有限公司"));
    entry->cgskr->setText(QStringLiteral("某某科技"));
    entry->CNMoneyEdit->setFocus();
    QTest::keyClicks(entry->CNMoneyEdit, QStringLiteral("98765.43"));
    entry->CNMoneyEdit->commit();
    entry->useing->setEditText(QStringLiteral("货款"));
    entry->Memo1->setPlainText(QStringLiteral("三月份货款"));
    env->messages->answers = {true}; // save before printing
    ModalAnswers<TInputQYBMFrm> code({[](TInputQYBMFrm *d) { d->QYBMEdit->setText(QStringLiteral("K1")); d->BTOk->click(); }});
    ModalAnswers<TprintFrm> printEntry({[](TprintFrm *d) { d->JvBitBtn1->click(); }});
    entry->TBPrint->trigger();
    QCOMPARE(printEntry.shown, 1);
    QCOMPARE(chequeRows(), 1);
    QCOMPARE(prints->prints.size(), 1);
    const QStringList names{"date", "Money", "skr", "Lskr", "BankNum", "fkh", "zhanghao", "yongtu", "notes",
                            "CurrencySymbol", "CurrencyName"};
    auto variables = [&] {
        QStringList values;
        for (const QString &n : names) {
            const auto v = dm->RMReport1->value(n);
            values << n + u'=' + (v ? v->toText() + u'/' + QString::number(int(v->type())) : QStringLiteral("<unset>"));
        }
        return values;
    };
    auto printedText = [&] {
        QString error;
        const auto pages = dm->RMReport1->prepare(&error);
        return pages ? preparedText(*pages) : error;
    };
    const QStringList entryVariables = variables();
    const QString entryText = printedText();
    delete entry.data();

    // The same cheque printed again from the query window.
    open();
    query();
    QCOMPARE(window->model()->rowCount(), 1);
    select({0});
    ModalAnswers<TprintFrm> printAgain({[](TprintFrm *d) { d->JvBitBtn1->click(); }});
    window->TBPrint->trigger();
    QCOMPARE(printAgain.shown, 1);
    QCOMPARE(prints->prints.size(), 2);
    QCOMPARE(variables(), entryVariables);
    QCOMPARE(printedText(), entryText);
}

void TestQueryWindow::severalRowsGoStraightToTheStoredPrinter()
{
    for (const char *p : {"一", "二", "三", "四"})
        add({QString::fromUtf8(p), "10"});
    storePrintSettings(QStringLiteral("Queue"), 1200, -800);
    open();
    query();
    select({3, 0, 2}); // selected in any order, printed top-most first
    ModalAnswers<TprintFrm> none({});
    window->TBPrint->trigger();
    QCOMPARE(none.shown, 0);
    QCOMPARE(prints->payees, (QStringList{QStringLiteral("一"), QStringLiteral("三"), QStringLiteral("四")}));
    for (const auto &p : prints->prints) {
        QCOMPARE(p.printer, QStringLiteral("Queue"));
        QCOMPARE(p.left, 1200);
        QCOMPARE(p.top, -800);
    }
    QVERIFY(env->messages->shown.isEmpty());
    QVERIFY(env->messages->asked.isEmpty());
}

void TestQueryWindow::severalRowsStopAtARowThatCannotPrint_data()
{
    QTest::addColumn<bool>("rowGone");
    QTest::addColumn<QString>("reason");
    QTest::newRow("row deleted meanwhile") << true << QStringLiteral("该数据已不存在");
    QTest::newRow("printer refuses") << false << QStringLiteral("打印机脱机");
}

void TestQueryWindow::severalRowsStopAtARowThatCannotPrint()
{
    QFETCH(bool, rowGone);
    QFETCH(QString, reason);
    QList<qint64> ids;
    for (const char *p : {"一", "二", "三"})
        ids << add({QString::fromUtf8(p), "10"});
    open();
    query();
    select({0, 1, 2});
    if (rowGone)
        dm->ConnData->execute(QStringLiteral("delete from bank_check where ID=:a"), {{QStringLiteral("a"), ids[1]}});
    else
        prints->failAt = 2;
    window->TBPrint->trigger();
    QCOMPARE(prints->payees, QStringList{QStringLiteral("一")});
    QCOMPARE(env->messages->shown.size(), 1);
    const auto &shown = env->messages->shown.first();
    QCOMPARE(shown.second, int(MsgError));
    QVERIFY2(shown.first.startsWith(QStringLiteral("第2行未能打印：") + reason), qPrintable(shown.first));
    QVERIFY2(shown.first.contains(QStringLiteral("已打印1张")), qPrintable(shown.first));
}

void TestQueryWindow::missingStoredPrinterAsks()
{
    for (const char *p : {"一", "二", "三"})
        add({QString::fromUtf8(p), "10"});
    storePrintSettings(QStringLiteral("Gone"), 0, 0);
    open();
    query();

    // No: nothing is printed, on no printer.
    select({0, 1, 2});
    env->messages->answers = {false};
    window->TBPrint->trigger();
    QCOMPARE(env->messages->asked.size(), 1);
    QVERIFY(env->messages->asked.first().contains(QStringLiteral("“Gone”")));
    QVERIFY(prints->payees.isEmpty());
    QVERIFY(env->messages->shown.last().first.contains(QStringLiteral("已打印0张")));

    // Yes: the print set-up for the first row, then the rest on the printer chosen there.
    env->messages->answers = {true};
    ModalAnswers<TprintFrm> setup({[](TprintFrm *d) {
        d->PrinterNameBox->setCurrentText(QStringLiteral("Queue"));
        d->JvBitBtn1->click();
    }});
    window->TBPrint->trigger();
    QCOMPARE(setup.shown, 1);
    QCOMPARE(prints->payees, (QStringList{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}));
    for (const auto &p : prints->prints)
        QCOMPARE(p.printer, QStringLiteral("Queue"));
    QCOMPARE(ReadPrintSettings(ChequeTemplate).printerName, QStringLiteral("Queue"));
}

void TestQueryWindow::severalRowsToThePdfQueue()
{
    const QString queue = qEnvironmentVariable("TALLYFERN_TEST_PRINTER");
    if (queue.isEmpty())
        QSKIP("TALLYFERN_TEST_PRINTER is not set (scripts/start-cups.sh sets up the PDF queue)");
    auto spooling = std::make_unique<RecordingPrints>(true);
    prints = spooling.get();
    setPrintServices(std::move(spooling));

    const QStringList payees{QStringLiteral("深圳市甲乙科技有限公司"), QStringLiteral("广州市丙丁贸易有限公司"),
                             QStringLiteral("东莞市戊己实业有限公司")};
    for (const QString &p : payees)
        add({p, "321.09"});
    storePrintSettings(queue, 2500, 1500);
    open();
    query();
    select({0, 1, 2});
    window->TBPrint->trigger();
    for (const auto &m : env->messages->shown)
        QVERIFY2(m.second != MsgError, qPrintable(m.first));
    QCOMPARE(prints->payees, payees);
    for (const auto &p : prints->prints) {
        QVERIFY2(p.job.startsWith(queue + u'-'), qPrintable(p.job));
        QCOMPARE(p.left, 2500);
        QCOMPARE(p.top, 1500);
    }

    // Each document the queue took reads as its cheque.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not available");
    for (int i = 0; i < prints->prints.size(); ++i) {
        // Radicals that some CJK fonts map their ideographs to fold back by normalisation.
        const QString content = spooledText(prints->prints[i].job).normalized(QString::NormalizationForm_KC);
        QVERIFY2(content.contains(payees[i]), qPrintable(content));
    }
}

void TestQueryWindow::doubleClickRules()
{
    add({QStringLiteral("甲"), "10"});
    add({QStringLiteral("乙"), "20"});
    open();
    query();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTableView *grid = window->Grid;
    // The press that a double-click starts with comes first, as from a real mouse.
    auto doubleClick = [](QWidget *w, QPoint at) {
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
        QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    };
    const QPoint onRow = grid->visualRect(window->model()->index(1, 2)).center();
    int dialogs = 0;
    auto reject = [&dialogs](TprintFrm *d) {
        ++dialogs;
        d->JvBitBtn3->click();
    };

    // A row: printed as 打印 prints one row, through the print set-up.
    {
        ModalAnswers<TprintFrm> answer({reject});
        doubleClick(grid->viewport(), onRow);
        QCOMPARE(dialogs, 1);
    }
    // The header and the empty area below the rows print nothing.
    {
        ModalAnswers<TprintFrm> answer({reject});
        doubleClick(grid->horizontalHeader()->viewport(), QPoint(grid->horizontalHeader()->sectionViewportPosition(2) + 5, 5));
        doubleClick(grid->viewport(), QPoint(onRow.x(), grid->viewport()->height() - 3));
        QTest::qWait(30);
        QCOMPARE(dialogs, 1);
    }
    // With 打印 disabled a row's double-click prints nothing either.
    {
        window->TBPrint->setEnabled(false);
        ModalAnswers<TprintFrm> answer({reject});
        doubleClick(grid->viewport(), onRow);
        QTest::qWait(30);
        QCOMPARE(dialogs, 1);
    }
    QVERIFY(prints->payees.isEmpty());
    QVERIFY(env->messages->shown.isEmpty());
}

void TestQueryWindow::doubleClickOnAnEmptyGrid()
{
    add({QStringLiteral("甲"), "10", QStringLiteral("999999999999999")}); // another company's only
    open();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QWidget *viewport = window->Grid->viewport();
    const QPoint middle = viewport->rect().center();
    // Before the first query, and after a query that finds nothing (打印 then off): the clerk is
    // told why nothing prints.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, middle);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, middle);
    QCOMPARE(env->messages->shown, (QList<QPair<QString, int>>{{SCnMsgNoDataCanPrint, int(MsgWarning)}}));
    query();
    QVERIFY(!window->TBPrint->isEnabled());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, middle);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, middle);
    QCOMPARE(env->messages->shown.size(), 2);
    QCOMPARE(env->messages->shown.last(), qMakePair(SCnMsgNoDataCanPrint, int(MsgWarning)));
    QVERIFY(prints->payees.isEmpty());
}

void TestQueryWindow::keysExtendTheSelection_data()
{
    // Forty cheques, about a dozen on screen. The row clicked, the keys pressed after it (with
    // Shift, and Ctrl for the ends), whether the clerk then scrolls the selection out of sight
    // with the scroll bar, and the rows then selected (-1: the row the page key reached).
    QTest::addColumn<int>("clicked");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("scrollAway");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    const int shift = int(Qt::ShiftModifier), ctrlShift = int(Qt::ShiftModifier | Qt::ControlModifier);
    QTest::newRow("Ctrl+Shift+End") << 1 << int(Qt::Key_End) << ctrlShift << false << 1 << 39;
    QTest::newRow("Shift+End") << 1 << int(Qt::Key_End) << shift << false << 1 << 39;
    QTest::newRow("Shift+PgDn") << 1 << int(Qt::Key_PageDown) << shift << false << 1 << -1;
    QTest::newRow("Shift+PgUp") << 38 << int(Qt::Key_PageUp) << shift << false << -1 << 38;
    QTest::newRow("Ctrl+Shift+Home") << 2 << int(Qt::Key_Home) << ctrlShift << false << 0 << 2;
    QTest::newRow("Shift+Home") << 2 << int(Qt::Key_Home) << shift << false << 0 << 2;
    QTest::newRow("Shift+Down") << 1 << int(Qt::Key_Down) << shift << false << 1 << 2;
    QTest::newRow("one row, on screen") << 1 << 0 << 0 << false << 1 << 1;
    QTest::newRow("one row, scrolled away") << 1 << 0 << 0 << true << 1 << 1;
}

void TestQueryWindow::keysExtendTheSelection()
{
    QFETCH(int, clicked);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, scrollAway);
    QFETCH(int, first);
    QFETCH(int, last);
    for (int i = 0; i < 40; ++i)
        add({QStringLiteral("收款人%1").arg(i, 2, 10, QLatin1Char('0')), "10"});
    open();
    query();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTableView *grid = window->Grid;
    grid->scrollTo(window->model()->index(clicked, 2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(window->model()->index(clicked, 2)).center());
    if (key)
        QTest::keyClick(grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (scrollAway)
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    const int current = grid->currentIndex().row();
    if (last < 0) {
        QVERIFY2(current > clicked + 5 && current < 39, qPrintable(QString::number(current))); // a page further
        last = current;
    } else if (first < 0) {
        QVERIFY2(current < clicked - 5 && current > 0, qPrintable(QString::number(current))); // a page back
        first = current;
    } else {
        QCOMPARE(current, clicked == first ? last : first);
    }
    QList<int> expected;
    for (int r = first; r <= last; ++r)
        expected << r;
    QCOMPARE(window->selectedRows(), expected);
    // Every selected row has its number in red: the indicator marks what 删除 takes.
    for (int r : expected)
        QVERIFY(grid->selectionModel()->isRowSelected(r, {}));
    QStringList kept = shownPayees();
    for (int r = last; r >= first; --r)
        kept.removeAt(r);

    // 删除 names how many rows it takes whenever that is more than one, or the one is out of sight.
    env->messages->answers = {true};
    window->TBDelete->trigger();
    const int n = last - first + 1;
    QCOMPARE(env->messages->asked,
             QStringList{n == 1 && !scrollAway ? SCnMsgDelconfirm : QStringLiteral("确定要删除所选的%1条记录吗？").arg(n)});
    QCOMPARE(chequeRows(), 40 - n);
    QStringList stored;
    for (const QVariantList &row : dm->ConnData->select(QStringLiteral("select Payee from bank_check order by ID")))
        stored << row.value(0).toString();
    QCOMPARE(stored, kept);
    QVERIFY(env->messages->shown.isEmpty());
}

void TestQueryWindow::exportWritesTheColumnsShown()
{
    add({QStringLiteral("甲"), "10"});
    open();
    QTemporaryDir dir;
    QString asked;
    QueryWindow::setFileChooser([&](QWidget *, const QString &filter) {
        asked = filter;
        return dir.filePath(QStringLiteral("支票.xls"));
    });
    // Before any query: the empty grid, headers only.
    window->TBExport->trigger();
    QCOMPARE(asked, QStringLiteral("Excel文件(*.xlsx)"));
    const QString file = dir.filePath(QStringLiteral("支票.xlsx"));
    QVERIFY(QFile::exists(file));
    QFile::remove(file);

    query();
    // The user hides a column through the header menu's field list.
    window->Grid->horizontalHeader()->setSectionHidden(window->model()->columnOf(QStringLiteral("PayeeShortName")), true);
    window->TBExport->trigger();
    QVERIFY(QFile::exists(file));
    QVERIFY(env->messages->shown.isEmpty());

    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStandardPaths::findExecutable(QStringLiteral("python3"));
    QProcess p;
    if (!python.isEmpty())
        p.start(python, {QStringLiteral("-c"), QStringLiteral("import json,sys,openpyxl\n"
                                                              "ws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                                              "print(json.dumps([c.value for c in ws[1]]+[c.value for c in ws[2]],ensure_ascii=False,default=str))"),
                         file});
    if (python.isEmpty() || !p.waitForFinished(30000) || p.exitCode() != 0)
        QSKIP("python3-openpyxl is not available to read the file back");
    const QJsonArray cells = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    QCOMPARE(cells.size(), 18); // nine columns shown, header and row
    QCOMPARE(cells[0].toString(), QStringLiteral("序号"));
    QCOMPARE(cells[1].toString(), QStringLiteral("收款人"));
    QCOMPARE(cells[2].toString(), QStringLiteral("付款人开户行"));
    QCOMPARE(cells[10].toString(), QStringLiteral("甲"));
    QCOMPARE(cells[9 + 4].toDouble(), 10.0); // 金额, a number
}

void TestQueryWindow::exportEndsWithTheFooterShown_data()
{
    // The footer's kind as chosen in its menu, and the export's last row: its caption in the
    // first column and the value under the amount's column, as the footer shows them.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("合计") << "合计" << "合计" << QVariant(60.5);
    QTest::newRow("计数") << "计数" << "计数" << QVariant(3);
    QTest::newRow("平均") << "平均" << "平均" << QVariant(20.17);
    QTest::newRow("最小") << "最小" << "最小" << QVariant(10.0);
    QTest::newRow("最大") << "最大" << "最大" << QVariant(30.0);
    QTest::newRow("无") << "无" << "" << QVariant();
}

void TestQueryWindow::exportEndsWithTheFooterShown()
{
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(QVariant, value);
    add({QStringLiteral("甲"), "10"});
    add({QStringLiteral("乙"), "20.50"});
    add({QStringLiteral("丙"), "30"});
    open();
    query();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    chooseSummary(kind);
    const QJsonArray rows = exportThroughTheWindow(QStringLiteral("支票"));
    QVERIFY(env->messages->shown.isEmpty());
    if (rows.isEmpty())
        QSKIP("python3-openpyxl is not available to read the file back");
    const int amount = 5; // 金额 is the sixth column
    QCOMPARE(rows[0].toArray()[amount].toString(), QStringLiteral("金额"));
    if (caption.isEmpty()) {
        QCOMPARE(rows.size(), 4); // the header and the three rows: no footer row
        return;
    }
    QCOMPARE(rows.size(), 5);
    const QJsonArray footer = rows[4].toArray();
    QCOMPARE(footer[0].toString(), caption);
    QCOMPARE(footer[amount].toDouble(), value.toDouble());
}

void TestQueryWindow::footerSummaryKinds_data()
{
    // Stored amounts in ten-thousandths (an empty text stores NULL), and the footer's text for
    // each kind of its menu: 合计, 最小, 最大, 计数, 平均, 无.
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("exact ten-thousandths") << QStringList{"12345678", "1", "987654321"}
                                           << QStringList{"100000.00", "0.00", "98765.43", "3", "33333.33", ""};
    // 0.015 is no binary fraction: an average through a double would show 0.01.
    QTest::newRow("average rounds half up") << QStringList{"100", "200"}
                                            << QStringList{"0.03", "0.01", "0.02", "2", "0.02", ""};
    QTest::newRow("a row without amount") << QStringList{"100000", ""}
                                          << QStringList{"10.00", "10.00", "10.00", "2", "10.00", ""};
    QTest::newRow("no amount at all") << QStringList{""} << QStringList{"0.00", "", "", "1", "", ""};
    QTest::newRow("no rows") << QStringList{} << QStringList{"0.00", "", "", "0", "", ""};
}

void TestQueryWindow::footerSummaryKinds()
{
    QFETCH(QStringList, amounts);
    QFETCH(QStringList, shown);
    for (const QString &a : amounts)
        addAmount(a.isEmpty() ? QVariant() : QVariant(a.toLongLong()));
    add({QStringLiteral("乙"), "500", QStringLiteral("999999999999999")}); // another company's
    open();
    query();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QStringList kinds{QStringLiteral("合计"), QStringLiteral("最小"), QStringLiteral("最大"),
                            QStringLiteral("计数"), QStringLiteral("平均"), QStringLiteral("无")};
    for (int i = 0; i < kinds.size(); ++i) {
        chooseSummary(kinds[i]);
        QCOMPARE(window->Footer->sumText(), shown[i]);
    }
    // The chosen kind outlives the next query.
    chooseSummary(kinds[1]);
    query();
    QCOMPARE(window->Footer->sumText(), shown[1]);
}

void TestQueryWindow::footerTotalBeyondSixtyFourBits()
{
    // Eight valid amounts of 123,456,789,012,345.6789 add up beyond a 64-bit count of
    // ten-thousandths: every row still lists, and the footer and the export show the exact total.
    for (int i = 0; i < 8; ++i)
        addAmount(QVariant(qint64(1234567890123456789)));
    open();
    query();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(env->messages->shown.isEmpty());
    QCOMPARE(window->model()->rowCount(), 8);
    for (QAction *a : {window->TBDelete, window->TBPrint, window->TBExport})
        QVERIFY(a->isEnabled());
    QCOMPARE(window->Footer->sumText(), QStringLiteral("987654312098765.43"));
    QCOMPARE(window->Footer->shownSumText(), QStringLiteral("987654312098765.43")); // the column widened
    chooseSummary(QStringLiteral("平均"));
    QCOMPARE(window->Footer->sumText(), QStringLiteral("123456789012345.68"));
    chooseSummary(QStringLiteral("合计"));

    const QJsonArray rows = exportThroughTheWindow(QStringLiteral("大额"));
    QVERIFY(env->messages->shown.isEmpty());
    if (rows.isEmpty())
        QSKIP("python3-openpyxl is not available to read the file back");
    QCOMPARE(rows.size(), 10);
    // More digits than a spreadsheet number holds: the exact figures as text.
    QCOMPARE(rows[1].toArray()[5].toString(), QStringLiteral("123456789012345.68"));
    QCOMPARE(rows[9].toArray()[0].toString(), QStringLiteral("合计"));
    QCOMPARE(rows[9].toArray()[5].toString(), QStringLiteral("987654312098765.43"));
}

void TestQueryWindow::amountThatIsNoAmountIsRefused_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("查询") << QStringLiteral("query");
    QTest::newRow("排序") << QStringLiteral("sort");
    QTest::newRow("金额的值列表") << QStringLiteral("values");
}

// Another program wrote text into the amount column while the window was open: whatever the
// clerk does next that reads it says so in the clerk's words, naming the column, and the
// window goes on working.
void TestQueryWindow::amountThatIsNoAmountIsRefused()
{
    QFETCH(QString, step);
    add({QStringLiteral("甲"), "10"});
    const qint64 bad = add({QStringLiteral("乙"), "20"});
    open();
    query();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    dm->ConnData->execute(QStringLiteral("update bank_check set MoneyT = 'abc' where ID = :id"), {{QStringLiteral("id"), bad}});
    const int money = window->model()->columnOf(QStringLiteral("MoneyT"));
    QHeaderView *header = window->Grid->horizontalHeader();
    if (step == u"query") {
        QVERIFY(!runUserAction([&] { window->runQuery(FilterNode::group(FilterGroupOp::And), Today); }));
    } else if (step == u"sort") {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(money) + 10, header->height() / 2));
    } else {
        QTimer::singleShot(0, [] {
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->hide();
        });
        emit window->Header->filterButtonClicked(money);
    }
    QCOMPARE(env->messages->shown.size(), 1);
    const QString text = env->messages->shown.first().first;
    QCOMPARE(env->messages->shown.first().second, int(MsgError));
    QVERIFY2(text.startsWith(QStringLiteral("“金额”中的值不是有效的金额")), qPrintable(text));
    QVERIFY(window->isVisible());
}

void TestQueryWindow::textColumnsSortByTheLanguage_data()
{
    // Payees as stored, and the order a header click on 收款人 lists them in: pinyin for
    // Simplified Chinese (a li, bei jing, li si, wang wu, zhang san, zhao liu), the strokes of a
    // Traditional locale for Traditional, as a grid or a spreadsheet on such a desktop sorts them.
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("sorted");
    QTest::newRow("简体") << 0 << QStringList{"张三", "李四", "王五", "赵六", "阿里", "北京"}
                          << QStringList{"阿里", "北京", "李四", "王五", "张三", "赵六"};
    // 王 4 strokes, 北 5, 李 7, 阿 8, 張 11, 趙 14.
    QTest::newRow("繁體") << 1 << QStringList{"張三", "李四", "王五", "趙六", "阿里", "北京"}
                          << QStringList{"王五", "北京", "李四", "阿里", "張三", "趙六"};
}

void TestQueryWindow::textColumnsSortByTheLanguage()
{
    QFETCH(int, language);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, sorted);
    Language = language;
    ApplyInterfaceLanguage(language);
    struct Restore
    {
        ~Restore()
        {
            Language = 0;
            ApplyInterfaceLanguage(0);
        }
    } restore;
    for (const QString &payee : stored)
        add({payee, "10"});
    open();
    query();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QHeaderView *header = window->Grid->horizontalHeader();
    const int payee = window->model()->columnOf(QStringLiteral("Payee"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(payee) + 10, header->height() / 2));
    QCOMPARE(header->sortIndicatorSection(), payee);
    QCOMPARE(shownPayees(), sorted);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(payee) + 10, header->height() / 2));
    QStringList reversed(sorted.rbegin(), sorted.rend());
    QCOMPARE(shownPayees(), reversed);

    // The column's value list reads in the same order, and the export keeps the grid's.
    QStringList listed;
    for (const ColumnFilterValue &v : window->model()->columnValues(payee, QVariant(), 3))
        listed << v.text;
    for (const ColumnFilterValue &v : window->model()->columnValues(payee, listed.last(), 10))
        listed << v.text;
    QCOMPARE(listed, sorted);
    const QJsonArray rows = exportThroughTheWindow(QStringLiteral("支票"));
    if (rows.isEmpty())
        QSKIP("python3-openpyxl is not available to read the file back");
    QStringList exported;
    for (int r = 1; r <= sorted.size(); ++r)
        exported << rows[r].toArray()[1].toString();
    QCOMPARE(exported, reversed);
}

void TestQueryWindow::scrollBarShowsTheRowsListed()
{
    // The grid's scroll bar is repainted only when its slider changes: after a query that lists
    // fewer rows, a filter and a scroll, the screen shows the slider of the rows listed.
    for (int i = 0; i < 200; ++i)
        add({QStringLiteral("收款人%1").arg(i), i % 2 ? "10.00" : "20.00"});
    open();
    QScrollBar *bar = window->Grid->verticalScrollBar();
    auto onScreen = [&] {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        const QPoint at = bar->mapTo(window, QPoint(0, 0));
        return window->screen()->grabWindow(window->winId(), at.x(), at.y(), bar->width(), bar->height())
            .toImage().convertToFormat(QImage::Format_RGB32);
    };
    auto asDrawn = [&] { return bar->grab().toImage().convertToFormat(QImage::Format_RGB32); };

    query();
    QCOMPARE(window->model()->rowCount(), 200);
    const QImage all = onScreen();
    QVERIFY(bar->isVisible() && bar->maximum() > 0);
    QCOMPARE(all, asDrawn());

    window->setColumnFilter(window->model()->columnOf(QStringLiteral("MoneyT")),
                            FilterNode::when(QStringLiteral("MoneyT"), FilterOp::Equal, {QVariant::fromValue(Money::fromYuan(10))}));
    QCOMPARE(window->model()->rowCount(), 100);
    const QImage half = onScreen();
    QVERIFY(bar->isVisible());
    QVERIFY(half != all); // a longer slider
    QCOMPARE(half, asDrawn());

    bar->setValue(bar->maximum());
    QCOMPARE(onScreen(), asDrawn());
    QVERIFY(onScreen() != half);
}

void TestQueryWindow::cellTextsDrawAsTheTextEngine_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QStringList>("texts");
    const QStringList texts{QStringLiteral("1,234,567.89"), QStringLiteral("-0.01"), QStringLiteral("2026-12-13 08:30:00"),
                            QStringLiteral("C001"), QStringLiteral("AV-T.Y,W"), QStringLiteral("LT(7)/F.P"),
                            QStringLiteral("No.12"), QStringLiteral("中国工商银行 1001"), QStringLiteral("fi fl"),
                            QStringLiteral(" 12"), QStringLiteral("12 ")};
    // The program's faces in each language (Noto Sans CJK draws digits with other glyphs beside
    // letters), a face of plain Latin, and sizes and weights the skins use.
    for (int language : {0, 1}) {
        QFont font;
        font.setFamilies(InterfaceFontFamilies(language));
        QTest::addRow("interface face %d", language) << font << texts;
        font.setPointSize(14);
        font.setBold(true);
        QTest::addRow("interface face %d, larger and bold", language) << font << texts;
    }
    QTest::newRow("DejaVu Sans") << QFont(QStringLiteral("DejaVu Sans"), 9) << texts;
}

void TestQueryWindow::cellTextsDrawAsTheTextEngine()
{
    // The cells' numbers and codes skip the text engine: each must come out with the same
    // glyphs in the same places and with the same size as the engine lays it out.
    QFETCH(QFont, font);
    QFETCH(QStringList, texts);
    CellTexts cells;
    QVERIFY(cells.plainPathFor(font));
    for (const QString &text : texts) {
        const CellTexts::Text plain = cells.text(text, font);
        const CellTexts::Text shaped = CellTexts::shapedText(text, font);
        QCOMPARE(plain.size, shaped.size);
        auto drawn = [&font](const CellTexts::Text &t) {
            QImage image(200, 40, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setFont(font); // as the view's painter has it
            painter.setPen(Qt::black);
            CellTexts::draw(&painter, QPointF(3.5, 4.25), t);
            return image;
        };
        QVERIFY2(drawn(plain) == drawn(shaped), qPrintable(text));
    }
    // Amounts and dates take the plain path; a text with letters never does.
    QVERIFY(!cells.text(QStringLiteral("1,234,567.89"), font).glyphs.isEmpty());
    QVERIFY(!cells.text(QStringLiteral("2026-12-13 08:30"), font).glyphs.isEmpty());
    QVERIFY(cells.text(QStringLiteral("C001"), font).glyphs.isEmpty());
}

void TestQueryWindow::gridLinesWhereTheTableViewDrawsThem()
{
    // The grid fills its own lines; with the table view's pen drawing its lines as well, not a
    // pixel differs, scrolled and with a column hidden.
    for (int i = 0; i < 60; ++i)
        add({QStringLiteral("收款人%1").arg(i), i % 2 ? "10.00" : "123456.78"});
    open();
    query();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QueryGrid *grid = window->Grid;
    auto bothAgree = [grid] {
        const QImage ours = grid->viewport()->grab().toImage();
        grid->setGridStyle(Qt::SolidLine);
        const QImage both = grid->viewport()->grab().toImage();
        grid->setGridStyle(Qt::NoPen);
        return ours == both;
    };
    QVERIFY(bothAgree());
    grid->verticalScrollBar()->setValue(7);
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum() / 2);
    QVERIFY(bothAgree());
    grid->setColumnHidden(window->model()->columnOf(QStringLiteral("Payee")), true);
    QVERIFY(bothAgree());
}

void TestQueryWindow::cellPicturesAsTheGlyphs_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("styleSheet");
    QTest::addColumn<int>("firstCompany"); // texts of each row its own
    QTest::newRow("简体") << 0 << QString() << 100;
    QTest::newRow("繁體") << 1 << QString() << 200;
    QTest::newRow("a skin's background") << 0
                                         << QStringLiteral("QTableView { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                                           "stop:0 #ffffff, stop:1 #c8d8ec); }")
                                         << 300;
}

void TestQueryWindow::cellPicturesAsTheGlyphs()
{
    // A text the grid has drawn once comes back from its picture: on the screen pixel for pixel
    // what drawing its glyphs gives, on selected rows and others, moved by a scroll; a skin's
    // background that is no one colour keeps the glyphs.
    QFETCH(int, language);
    QFETCH(QString, styleSheet);
    QFETCH(int, firstCompany);
    ApplyInterfaceLanguage(language);
    qApp->setStyleSheet(styleSheet);
    struct Restore
    {
        ~Restore()
        {
            CellTexts::setPicturesEnabled(true);
            qApp->setStyleSheet(QString());
            ApplyInterfaceLanguage(0);
        }
    } restore;
    for (int i = 0; i < 40; ++i)
        add({QStringLiteral("深圳市第%1号贸易有限公司").arg(firstCompany + i), i % 3 ? "123456.78" : "0.05"});
    open();
    query();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    select({2, 3});
    QueryGrid *grid = window->Grid;
    auto onScreen = [&] {
        grid->viewport()->repaint();
        const QPoint at = grid->viewport()->mapTo(window, QPoint(0, 0));
        return window->screen()
            ->grabWindow(window->winId(), at.x(), at.y(), grid->viewport()->width(), grid->viewport()->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    auto asGlyphs = [&] {
        CellTexts::setPicturesEnabled(false);
        const QImage glyphs = onScreen();
        CellTexts::setPicturesEnabled(true);
        return glyphs;
    };
    const QImage glyphs = asGlyphs();
    QCOMPARE(onScreen(), glyphs); // the pictures made
    QCOMPARE(onScreen(), glyphs); // and drawn from
    CellTexts probe; // the grid's texts are kept for every grid of the font
    const QModelIndex third = window->model()->index(3, window->model()->columnOf(QStringLiteral("Payee")));
    QCOMPARE(third.data().toString(), QStringLiteral("深圳市第%1号贸易有限公司").arg(firstCompany + 3));
    const CellTexts::Text payee = probe.text(third.data().toString(), grid->font());
    const CellTexts::Text amount = probe.text(third.siblingAtColumn(window->model()->sumColumn()).data().toString(), grid->font());
    QVERIFY(!amount.glyphs.isEmpty()); // placed from its glyphs, then pictured as well
    QCOMPARE(!payee.picture->image.isNull(), styleSheet.isEmpty());
    if (styleSheet.isEmpty()) {
        QVERIFY(!amount.picture->image.isNull());
        QCOMPARE(payee.picture->ground, grid->palette().color(QPalette::Active, QPalette::Highlight).rgba()); // row 3, selected
    }

    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum() / 2 + 1);
    grid->verticalScrollBar()->setValue(5);
    select({6});
    const QImage moved = asGlyphs();
    QCOMPARE(onScreen(), moved);
    QCOMPARE(onScreen(), moved);
}

void TestQueryWindow::bookmarkFindsItsRowAfterSorting()
{
    add({QStringLiteral("甲"), "10"});
    add({QStringLiteral("乙"), "30"});
    add({QStringLiteral("丙"), "20"});
    open();
    query();
    QToolButton *saveMark = window->Navigator[7];
    QToolButton *gotoMark = window->Navigator[8];
    QCOMPARE(saveMark->toolTip(), QStringLiteral("保存书签"));
    QCOMPARE(gotoMark->toolTip(), QStringLiteral("转到书签"));
    QVERIFY(!gotoMark->isEnabled()); // no bookmark yet

    select({2}); // 丙
    saveMark->click();
    QVERIFY(gotoMark->isEnabled());
    window->Grid->horizontalHeader()->setSortIndicator(window->model()->columnOf(QStringLiteral("MoneyT")), Qt::DescendingOrder);
    QCOMPARE(shownPayees(), (QStringList{QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("甲")}));
    window->Navigator[5]->click(); // to the last row
    gotoMark->click();
    QCOMPARE(window->Grid->currentIndex().row(), 1);
    QCOMPARE(window->selectedRows(), QList<int>{1});
    QCOMPARE(shownPayees().at(window->Grid->currentIndex().row()), QStringLiteral("丙"));

    // A bookmarked row that the query no longer holds: the grid stays where it is.
    query(FilterNode::group(FilterGroupOp::And, {FilterNode::when(QStringLiteral("Payee"), FilterOp::NotEqual, {QStringLiteral("丙")})}));
    window->Navigator[5]->click();
    gotoMark->click();
    QCOMPARE(window->Grid->currentIndex().row(), 1);
    QVERIFY(env->messages->shown.isEmpty());
}

void TestQueryWindow::alignmentAndSummaryKeptAcrossReopen()
{
    add({QStringLiteral("甲"), "10"});
    add({QStringLiteral("乙"), "30"});
    open();
    query();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const int payee = window->model()->columnOf(QStringLiteral("Payee"));
    const int amount = window->model()->sumColumn();
    auto alignmentOf = [this](int column) {
        return Qt::Alignment(window->model()->index(0, column).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask;
    };
    QCOMPARE(alignmentOf(payee), Qt::AlignLeft);
    QCOMPARE(alignmentOf(amount), Qt::AlignRight);

    // The header menu of the payee's column: 对齐 > 居中对齐; of the amount's: 左对齐.
    QHeaderView *header = window->Grid->horizontalHeader();
    // Whether the chosen entry was checked before: "" when the menu had no such entry.
    auto alignColumn = [&](int column, const QString &caption) {
        MenuChoice choice({QStringLiteral("对齐"), caption});
        contextMenu(header->viewport(), QPoint(header->sectionViewportPosition(column) + 5, 5));
        return !choice.chosen ? QString() : choice.checkedBefore ? QStringLiteral("checked") : QStringLiteral("unchecked");
    };
    QCOMPARE(alignColumn(payee, QStringLiteral("左对齐")), QStringLiteral("checked")); // the column's own
    QCOMPARE(alignColumn(payee, QStringLiteral("居中对齐")), QStringLiteral("unchecked"));
    QCOMPARE(alignColumn(amount, QStringLiteral("左对齐")), QStringLiteral("unchecked"));
    QCOMPARE(alignmentOf(payee), Qt::AlignHCenter);
    QCOMPARE(alignmentOf(amount), Qt::AlignLeft);
    chooseSummary(QStringLiteral("最大"));
    QCOMPARE(window->Footer->sumText(), QStringLiteral("30.00"));

    window->TBClose->trigger();
    QTRY_VERIFY(window.isNull());
    open();
    query();
    QCOMPARE(alignmentOf(payee), Qt::AlignHCenter);
    QCOMPARE(alignmentOf(amount), Qt::AlignLeft);
    QCOMPARE(alignmentOf(window->model()->columnOf(QStringLiteral("PayerBank"))), Qt::AlignLeft); // untouched
    QCOMPARE(window->Footer->sumText(), QStringLiteral("30.00"));
    MenuChoice checked({QStringLiteral("最大")});
    contextMenu(window->Footer, window->Footer->sumRect().center());
    QVERIFY(checked.checkedBefore);
}

// Store cheques, query them with a filter saved to a file and loaded again, export them, print
// two at once, delete one: the road a new user takes through the window.
void TestQueryWindow::newUserRoad()
{
    add({QStringLiteral("深圳市某某科技有限公司"), "1500"});
    add({QStringLiteral("广州市某某贸易有限公司"), "250.50"});
    add({QStringLiteral("东莞市某某实业有限公司"), "980"});
    add({QStringLiteral("佛山市某某陶瓷有限公司"), "60"});
    storePrintSettings(QStringLiteral("Queue"), 0, 0);
    open();
    QTemporaryDir dir;
    const QString sft = dir.filePath(QStringLiteral("大额.sft"));

    // 查询: amounts of 100 or more, saved to a file before 确定.
    ModalAnswers<TAdvanceFilterDialogForm> first({[sft](TAdvanceFilterDialogForm *d) {
        d->cxDBFilterControl->setFilter(FilterNode::group(
            FilterGroupOp::And, {FilterNode::when(QStringLiteral("MoneyT"), FilterOp::GreaterOrEqual,
                                                  {QVariant::fromValue(*Money::parse(QStringLiteral("100")))})}));
        QVERIFY(d->saveFilterFile(sft));
        d->btnOK->click();
    }});
    window->TBQuery->trigger();
    QCOMPARE(window->model()->rowCount(), 3);
    QCOMPARE(window->Footer->sumText(), QStringLiteral("2730.50"));

    // The next 查询 starts empty; the file brings the condition back.
    ModalAnswers<TAdvanceFilterDialogForm> second({[sft](TAdvanceFilterDialogForm *d) {
        QVERIFY(d->cxDBFilterControl->filter().isEmpty());
        QVERIFY(d->loadFilterFile(sft));
        d->btnOK->click();
    }});
    window->TBQuery->trigger();
    QCOMPARE(second.shown, 1);
    QCOMPARE(window->model()->rowCount(), 3);

    QueryWindow::setFileChooser([&](QWidget *, const QString &) { return dir.filePath(QStringLiteral("支票")); });
    window->TBExport->trigger();
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("支票.xlsx"))));

    select({0, 2});
    window->TBPrint->trigger();
    QCOMPARE(prints->payees, (QStringList{QStringLiteral("深圳市某某科技有限公司"), QStringLiteral("东莞市某某实业有限公司")}));

    select({1});
    env->messages->answers = {true};
    window->TBDelete->trigger();
    QCOMPARE(window->model()->rowCount(), 2);
    QCOMPARE(window->Footer->sumText(), QStringLiteral("2480.00"));
    QCOMPARE(chequeRows(), 3);
    QVERIFY(env->messages->shown.isEmpty());
}

void TestQueryWindow::screenshot()
{
    const char *names[] = {"深圳市某某科技有限公司", "广州市某某贸易有限公司", "东莞市某某实业有限公司",
                           "佛山市某某陶瓷有限公司", "珠海市某某电子有限公司"};
    const char *amounts[] = {"1234.56", "98765.40", "500", "12000.05", "77.70"};
    for (int i = 0; i < 5; ++i)
        add({QString::fromUtf8(names[i]), amounts[i]});
    open();
    query();
    // Sorted by amount, largest first: the numbers follow the shown order.
    window->Grid->horizontalHeader()->setSortIndicator(window->model()->columnOf(QStringLiteral("MoneyT")), Qt::DescendingOrder);
    QCOMPARE(shownPayees().first(), QString::fromUtf8(names[1]));
    QCOMPARE(window->Indicator->rowNumber(0), 1);
    QCOMPARE(window->Footer->sumText(), QStringLiteral("112577.71"));
    QVERIFY(!window->Footer->sumRect().isEmpty());
    // The sum sits under its column.
    const QHeaderView *header = window->Grid->horizontalHeader();
    const int column = window->model()->sumColumn();
    QCOMPARE(window->Footer->mapTo(window, window->Footer->sumRect().topLeft()).x(),
             header->mapTo(window, QPoint(header->sectionViewportPosition(column), 0)).x());
    select({1, 3});
    const QString out = qEnvironmentVariable("TALLYFERN_SCREENSHOT_DIR");
    if (out.isEmpty())
        QSKIP("set TALLYFERN_SCREENSHOT_DIR to keep a picture of the window");
    QVERIFY(window->grab().save(out + QStringLiteral("/cheque-query.png")));
}

QTEST_MAIN(TestQueryWindow)
#include "tst_querywindow.moc"
