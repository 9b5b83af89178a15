// The query grid's column filters, driven as a clerk does it (the header's drop-down button,
// the list, the custom filter dialog): the rows and the footer sum checked against the rows of
// the database, the company and template scope kept under every column filter, a new query
// clearing them; the grid texts of the list and the dialog in both languages; and a footer that
// never cuts a figure, checked on the painted footer.
#include "bills/query/BankCheckQueryUnit.h"
#include "bills/query/CustomFilterDialog.h"
#include "bills/query/QueryModel.h"
#include "bills/query/ValueEditor.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/MessageTable.h"
#include "data/UserAction.h"
#include "libs/platform/DateFormats.h"
#include "ui/ColumnFilterHeader.h"
#include "ui/GridTexts.h"
#include "ui/RowNumberHeader.h"
#include "tests/support/BillTestKit.h"
#include "tests/support/TestSupport.h"

#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>
#include <QtTest>

using namespace BillTestKit;

namespace {

// Runs `step` from the event loop until it reports done: the pop-up list and the dialog run
// modal loops of their own. Gives up (closing what is open) after about four seconds.
void whenReady(std::function<bool()> step)
{
    // The timer has no parent and deletes itself once done; `step` is copied into the connection,
    // so the timer and the counter are captured by value and live as long as the connection.
    auto *timer = new QTimer;
    // A shared counter, because the lambda is not mutable and each tick must see the count the
    // last tick left.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, step, tries] {
        // One try every 5 ms; 800 tries make the four seconds. A step that returns true ends the
        // polling at once.
        if (step() || ++*tries > 800) {
            timer->stop();
            timer->deleteLater();
            // Only when giving up: hiding the pop-up or closing the modal dialog ends its event
            // loop, so the click that opened it returns and the test goes on to fail on its
            // checks.
            if (*tries > 800) {
                // The pop-up is closed before the modal dialog, since the list can be open while
                // no dialog is.
                if (ColumnFilterPopup *p = ColumnFilterPopup::active())
                    p->hide();
                if (QWidget *modal = QApplication::activeModalWidget())
                    modal->close();
            }
        }
    });
    // The timer fires inside whatever modal loop is running, so the steps run while the list or
    // the dialog blocks the test.
    timer->start(5);
}

// Clicks the entry of the shown drop-down list whose text is `text`.
bool clickEntry(const QString &text)
{
    // Returns false while no list is shown, so whenReady tries again on the next tick.
    ColumnFilterPopup *popup = ColumnFilterPopup::active();
    if (!popup || !popup->isVisible())
        return false;
    QListWidget *list = popup->list();
    const QList<QListWidgetItem *> hits = list->findItems(text, Qt::MatchExactly);
    // A missing entry still returns true after closing the list. The case then fails on its rows
    // rather than waiting four seconds.
    if (hits.isEmpty()) {
        qWarning("no entry %s", qPrintable(text));
        popup->hide();
        return true;
    }
    // In a long list the entry can lie below the visible part, where its rectangle would miss the
    // viewport.
    list->scrollToItem(hits.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(hits.first()).center());
    return true;
}

// Moves a combo box to the operator with the arrow keys.
void chooseOperator(QComboBox *box, int op)
{
    box->setFocus();
    // An op below zero means the first entry of the box, index 0; otherwise the index whose item
    // data holds that FilterOp.
    const int target = op < 0 ? 0 : box->findData(op);
    // QVERIFY returns from this void helper on failure, so no keys are pressed for an operator the
    // box lacks.
    QVERIFY(target >= 0);
    // Each arrow key moves the current index by one step, so these two loops walk it up or down to
    // the target.
    while (box->currentIndex() < target)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > target)
        QTest::keyClick(box, Qt::Key_Up);
}

void typeValue(CustomFilterDialog *dialog, int row, const QString &text)
{
    // The first QLineEdit inside the value editor of that condition row.
    QLineEdit *edit = dialog->valueEditor(row)->findChild<QLineEdit *>();
    QVERIFY(edit);
    // From the operator to its value with Tab, as a clerk goes.
    QTest::keyClick(dialog->operatorBox(row), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), edit);
    // Latin letters and digits as keys; Chinese as an input method commits it.
    for (QChar c : text) {
        // Characters below 128 have a key of their own. Anything else, such as 甲, is delivered as
        // a committed input-method string, the way a Chinese input method enters it.
        if (c.unicode() < 128) {
            QTest::keyClick(edit, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(edit, &commit);
        }
    }
}

// One condition of the custom dialog: operator (FilterOp) and the value as typed.
struct Typed
{
    // -1 is no condition: chooseOperator then stays on the first entry, and a second condition is
    // skipped.
    int op = -1;
    // A null value types nothing, e.g. for Blank, which needs no value.
    QString value;
};

// How a case narrows the column: an entry of the list (a value as listed, or a fixed entry), or
// the custom dialog with one or two conditions.
struct Choice
{
    // When this equals the custom-filter text, `first` and `second` fill the dialog; otherwise
    // they are ignored.
    QString entry;        // the list entry clicked
    Typed first, second;  // with "(定制过滤...)"
    // Picks the OR button instead of AND between the two conditions. It is used only when
    // `second.op` is set.
    bool orJoin = false;
};

} // namespace

// Lets Choice be a column of the QTest data tables.
Q_DECLARE_METATYPE(Choice)

class TestColumnFilter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void filterByColumn_data();
    void filterByColumn();
    void scopeKeptUnderEveryColumnFilter();
    void newQueryClearsTheColumnFilters();
    void listAndDialogTexts_data();
    void listAndDialogTexts();
    void longListReadsOnWithMore();
    void footerNeverCutsTheTotal();

private:
    void open();
    qint64 add(const QString &taxNo, const QString &templateCode, const QVariant &payee, qint64 units, const QVariant &use,
               const QVariant &notes, const QString &day);
    void choose(const QString &field, const Choice &choice);
    QList<qint64> shownIds() const;
    QList<qint64> storedIds(const QString &where) const;
    QString storedSum(const QString &where) const;

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
    QPointer<TBankCheckQueryFrm> window;
};

void TestColumnFilter::init()
{
    // Each test function starts from a new environment, program folder and data module, and
    // cleanup drops them again.
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    dm = std::make_unique<TDataM>(folder->path());
    // The global DataM is what the window reads the database through.
    DataM = dm.get();
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    // Empties the table, so only the rows added below exist.
    dm->ConnData->execute(QStringLiteral("delete from bank_check"));
    // These globals set the scope of every query: company TaxNo and template 001.
    CurrentTaxNo = TaxNo;
    UserStatus = 0;
    Language = 0;
    SelectedTemplateCode = QStringLiteral("001");
    SelectedMulCurrency = true;

    // A tax number other than TaxNo, standing for another company.
    const QString other = QStringLiteral("999999999999999");
    add(TaxNo, QStringLiteral("001"), QStringLiteral("甲"), 100000, QStringLiteral("货款"), QStringLiteral("附言"), QStringLiteral("2024-03-10"));
    add(TaxNo, QStringLiteral("001"), QStringLiteral("乙"), 200000, QStringLiteral("运费"), QVariant(), QStringLiteral("2024-03-11"));
    // The quote and the % test escaping of both SQL and LIKE. "O'Neil 100x" on the next row must
    // not match the literal %.
    add(TaxNo, QStringLiteral("001"), QStringLiteral("O'Neil 100%"), 300000, QStringLiteral("货款"), QStringLiteral(""), QStringLiteral("2024-03-10"));
    add(TaxNo, QStringLiteral("001"), QStringLiteral("O'Neil 100x"), 400000, QStringLiteral("工资"), QStringLiteral("备注"), QStringLiteral("2024-03-12"));
    // The empty payee and the null Use make blank values. Notes hold both null (row 2) and '' (row
    // 3).
    add(TaxNo, QStringLiteral("001"), QStringLiteral(""), 500000, QVariant(), QStringLiteral("附言"), QStringLiteral("2024-03-13"));
    // The same values under another company and another template: never shown, never summed.
    add(other, QStringLiteral("001"), QStringLiteral("甲"), 10000000, QStringLiteral("货款"), QStringLiteral("附言"), QStringLiteral("2024-03-10"));
    // Amounts 10000000 to 40000000 show as 1000.00 to 4000.00, figures no row in scope holds.
    add(other, QStringLiteral("001"), QStringLiteral("O'Neil 100%"), 30000000, QStringLiteral("货款"), QVariant(), QStringLiteral("2024-03-10"));
    add(TaxNo, QStringLiteral("002"), QStringLiteral("甲"), 20000000, QStringLiteral("货款"), QVariant(), QStringLiteral("2024-03-10"));
    add(TaxNo, QStringLiteral("002"), QStringLiteral("外模板"), 40000000, QStringLiteral("外用途"), QStringLiteral("外附言"), QStringLiteral("2024-04-01"));
}

void TestColumnFilter::cleanup()
{
    // Deleting through the QPointer yields null if the window is already gone. The window goes
    // before the data module and folder.
    delete window.data();
    // listAndDialogTexts sets Language, so it is reset for the next test.
    Language = 0;
    dm.reset();
    folder.reset();
}

void TestColumnFilter::open()
{
    window = new TBankCheckQueryFrm();
    // Leaves any maximized state, so the resize below takes effect.
    window->setWindowState(Qt::WindowNoState);
    window->resize(1200, 420);
    window->show();
    // Clicks at header and list rectangles need a shown, laid-out window.
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

qint64 TestColumnFilter::add(const QString &taxNo, const QString &templateCode, const QVariant &payee, qint64 units,
                             const QVariant &use, const QVariant &notes, const QString &day)
{
    // The extra columns get fixed values. MakeDate is stored as a date with " 00:00:00", so the
    // date filter must match the whole day rather than the bare date.
    dm->ConnData->execute(
        QStringLiteral("insert into bank_check (TaxNo, TemplateCode, Payee, PayeeShortName, PayerBank, PayerAccount, MoneyT, Use, "
                       "Notes, MakeDate, CurrencyStyle, DatePrint, CounterfoilPrint, PayerBankPrintWay, CheckSKR) "
                       "values (:a, :b, :c, '简称', :d, :e, :f, :g, :h, :i, '￥', 1, 1, 0, 1)"),
        {{QStringLiteral("a"), taxNo}, {QStringLiteral("b"), templateCode}, {QStringLiteral("c"), payee},
         {QStringLiteral("d"), OwnBank}, {QStringLiteral("e"), OwnAccount}, {QStringLiteral("f"), units},
         {QStringLiteral("g"), use}, {QStringLiteral("h"), notes}, {QStringLiteral("i"), day + QStringLiteral(" 00:00:00")}});
    // The ID of the row just inserted, the same ID rowId reports for a grid row.
    return dm->ConnData->select(QStringLiteral("select last_insert_rowid()")).value(0).value(0).toLongLong();
}

void TestColumnFilter::choose(const QString &field, const Choice &choice)
{
    // -1 for a field the model does not list, which the check below rejects.
    const int column = window->model()->columnOf(field);
    QVERIFY(column >= 0);
    // The rectangle of the header's drop-down button of that column; the click at the end is aimed
    // at its centre.
    const QRect button = window->Header->buttonRect(column);
    QVERIFY(!button.isEmpty());
    const bool custom = choice.entry == gridText(GridText::FilterCustom);
    // Scheduled before the click, because the click opens the list's own modal loop and only
    // returns once the list closes.
    whenReady([entry = choice.entry] { return clickEntry(entry); });
    if (custom) {
        // This step finds no dialog until the custom entry has been clicked and the dialog has
        // opened its own loop.
        whenReady([choice] {
            auto *dialog = qobject_cast<CustomFilterDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return false;
            // Keys go to the active window: wait until the dialog is it.
            if (!dialog->isActiveWindow()) {
                dialog->activateWindow();
                return false;
            }
            // Always run, so an op of -1 leaves the first operator chosen.
            chooseOperator(dialog->operatorBox(0), choice.first.op);
            if (choice.first.op >= 0 && !choice.first.value.isNull())
                typeValue(dialog, 0, choice.first.value);
            if (choice.second.op >= 0) {
                // The join button is pressed before the second operator, in the order a clerk
                // fills the dialog.
                QTest::mouseClick(choice.orJoin ? dialog->orButton() : dialog->andButton(), Qt::LeftButton);
                chooseOperator(dialog->operatorBox(1), choice.second.op);
                if (!choice.second.value.isNull())
                    typeValue(dialog, 1, choice.second.value);
            }
            // Looked up by object name: OkButton.
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("OkButton")), Qt::LeftButton);
            if (dialog->isVisible()) // refused: the case fails on its rows, not by hanging here
                dialog->reject();
            return true;
        });
    }
    // Returns only after the scheduled steps have closed the list and, for custom, the dialog.
    QTest::mouseClick(window->Header->viewport(), Qt::LeftButton, {}, button.center());
    // After the click no list may stay open.
    QVERIFY(!ColumnFilterPopup::active());
}

QList<qint64> TestColumnFilter::shownIds() const
{
    QList<qint64> ids;
    for (int r = 0; r < window->model()->rowCount(); ++r)
        ids << window->model()->rowId(r);
    // Sorted by ID, so the comparison with storedIds does not depend on the grid's sort order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<qint64> TestColumnFilter::storedIds(const QString &where) const
{
    QList<qint64> ids;
    // `where` is pasted into the SQL as it stands. The company and template scope is always added,
    // so the expected conditions name only the column filter.
    for (const QVariantList &row : dm->ConnData->select(
             QStringLiteral("select ID from bank_check where TaxNo = :t and TemplateCode = '001' and (%1) order by ID").arg(where),
             {{QStringLiteral("t"), TaxNo}}))
        ids << row.value(0).toLongLong();
    return ids;
}

QString TestColumnFilter::storedSum(const QString &where) const
{
    // coalesce turns the NULL sum of no rows into 0.
    const QVariant units = dm->ConnData->select(
        QStringLiteral("select coalesce(sum(MoneyT), 0) from bank_check where TaxNo = :t and TemplateCode = '001' and (%1)").arg(where),
        {{QStringLiteral("t"), TaxNo}}).value(0).value(0);
    // The stored units are ten-thousandths: 300000 gives "30.00", the text the footer shows.
    return Money::fromUnits(units.toLongLong()).toString(2);
}

// ---------------------------------------------------------------------------------------------

void TestColumnFilter::filterByColumn_data()
{
    // Empty means the query runs with no condition; otherwise Use must equal this value before the
    // column filter applies.
    QTest::addColumn<QString>("dialogUse"); // a condition of the filter dialog (用途 equals), or none
    QTest::addColumn<QString>("field");
    QTest::addColumn<Choice>("choice");
    // The same rows written as SQL over the stored cheques, in storedIds' scope.
    QTest::addColumn<QString>("expected"); // the same rows as SQL over the stored cheques
    const QString custom = gridText(GridText::FilterCustom);
    // The list shows dates in the program's format, so the entry is formatted the same way.
    const QString day = DateFormats::formatDate(QDate(2024, 3, 10));

    // Only the 100% row: the doubled quote is SQL's escape.
    QTest::newRow("value with a quote and %") << QString() << "Payee" << Choice{QStringLiteral("O'Neil 100%")}
                                              << "Payee = 'O''Neil 100%'";
    // 30.00 is 300000 stored units.
    QTest::newRow("amount as shown") << QString() << "MoneyT" << Choice{QStringLiteral("30.00")} << "MoneyT = 300000";
    QTest::newRow("date as shown, the whole day") << QString() << "MakeDate" << Choice{day} << "MakeDate like '2024-03-10%'";
    // Blanks take the null Notes of row 2 and the '' Notes of row 3.
    QTest::newRow("blanks: null and empty") << QString() << "Notes" << Choice{gridText(GridText::FilterBlanks)}
                                            << "Notes is null or Notes = ''";
    QTest::newRow("not blank") << QString() << "Use" << Choice{gridText(GridText::FilterNonBlanks)}
                               << "Use is not null and Use <> ''";
    // "All" lifts the column filter: all five rows, and the header shows no filter.
    QTest::newRow("all again") << QString() << "Use" << Choice{gridText(GridText::FilterAll)} << "1 = 1";
    QTest::newRow("custom like OR equals")
        << QString() << "Payee" << Choice{custom, {int(FilterOp::Like), QStringLiteral("O'Neil%")}, {int(FilterOp::Equal), QStringLiteral("甲")}, true}
        << "Payee like 'O''Neil%' or Payee = '甲'";
    // Typed 15 and 40 become 150000 and 400000 units, so 20.00, 30.00 and 40.00 remain.
    QTest::newRow("custom greater AND at most")
        << QString() << "MoneyT" << Choice{custom, {int(FilterOp::Greater), QStringLiteral("15")}, {int(FilterOp::LessOrEqual), QStringLiteral("40")}, false}
        << "MoneyT > 150000 and MoneyT <= 400000";
    // An empty Typed leaves op at -1, so only one condition is filled.
    QTest::newRow("custom not like, one condition")
        << QString() << "Payee" << Choice{custom, {int(FilterOp::NotLike), QStringLiteral("%100%")}, {}, false}
        << "Payee not like '%100%'";
    // A null value: nothing is typed for Blank.
    QTest::newRow("custom is blank") << QString() << "Use" << Choice{custom, {int(FilterOp::Blank), QString()}, {}, false}
                                     << "Use is null or Use = ''";
    // The column filter narrows within the query's own condition: only the 货款 row of 30.00.
    QTest::newRow("AND the dialog's condition") << QStringLiteral("货款") << "MoneyT" << Choice{QStringLiteral("30.00")}
                                                << "Use = '货款' and MoneyT = 300000";
    QTest::newRow("dialog's condition, value of another column")
        << QStringLiteral("货款") << "Payee" << Choice{QStringLiteral("甲")} << "Use = '货款' and Payee = '甲'";
}

void TestColumnFilter::filterByColumn()
{
    QFETCH(QString, dialogUse);
    QFETCH(QString, field);
    QFETCH(Choice, choice);
    QFETCH(QString, expected);
    open();
    // An empty AND group lists the whole scope.
    FilterNode filter = FilterNode::group(FilterGroupOp::And);
    if (!dialogUse.isEmpty())
        filter.children.push_back(FilterNode::when(QStringLiteral("Use"), FilterOp::Equal, {dialogUse}));
    // runUserAction reports whether the action succeeded.
    QVERIFY(runUserAction([&] { window->runQuery(filter); }));
    choose(field, choice);
    // The failure message shows the first message text when any was shown.
    QVERIFY2(env->messages->shown.isEmpty(), qPrintable(env->messages->shown.value(0).first));
    QCOMPARE(shownIds(), storedIds(expected));
    // Guards against a case that compares two empty lists.
    QVERIFY(!shownIds().isEmpty());
    // The footer sums only the rows the column filter leaves.
    QCOMPARE(window->Footer->sumText(), storedSum(expected));
    const int column = window->model()->columnOf(field);
    // The header marks the column as filtered for every choice except "All".
    QCOMPARE(window->Header->isFilterActive(column), choice.entry != gridText(GridText::FilterAll));
    // The row numbers follow the rows left.
    QCOMPARE(window->Indicator->rowNumber(window->model()->rowCount() - 1), window->model()->rowCount());
}

void TestColumnFilter::scopeKeptUnderEveryColumnFilter()
{
    open();
    QVERIFY(runUserAction([&] { window->runQuery(FilterNode::group(FilterGroupOp::And)); }));
    // The IDs of all five rows in scope.
    const QList<qint64> scope = storedIds(QStringLiteral("1 = 1"));
    // Values that only the other company's or the other template's cheques hold.
    const QStringList outside{QStringLiteral("外模板"), QStringLiteral("外用途"), QStringLiteral("外附言"),
                              QStringLiteral("1000.00"), QStringLiteral("2000.00"), QStringLiteral("3000.00"),
                              QStringLiteral("4000.00"), DateFormats::formatDate(QDate(2024, 4, 1))};
    for (int column = 0; column < window->model()->columnCount(); ++column) {
        const QString field = window->model()->fieldAt(column);
        // The list holds only the values of the company's cheques of this template.
        const QList<ColumnFilterValue> values = window->model()->columnValues(column, QVariant(), 100);
        QVERIFY2(!values.isEmpty(), qPrintable(field));
        for (const ColumnFilterValue &v : values)
            QVERIFY2(!outside.contains(v.text), qPrintable(field + u' ' + v.text));
        // Each column is tried with its first and last listed value, non-blank and blank.
        for (const QString &entry : {values.first().text, values.last().text, gridText(GridText::FilterNonBlanks),
                                     gridText(GridText::FilterBlanks)}) {
            choose(field, Choice{entry});
            // Every row a column filter leaves must be one of the scope's rows.
            for (qint64 id : shownIds())
                QVERIFY2(scope.contains(id), qPrintable(field + u' ' + entry));
        }
        // Back to "All" before the next column, so the filters do not stack across columns.
        choose(field, Choice{gridText(GridText::FilterAll)});
        QCOMPARE(shownIds(), scope);
    }
    QVERIFY(env->messages->shown.isEmpty());
}

void TestColumnFilter::newQueryClearsTheColumnFilters()
{
    open();
    QVERIFY(runUserAction([&] { window->runQuery(FilterNode::group(FilterGroupOp::And)); }));
    choose(QStringLiteral("Use"), Choice{QStringLiteral("货款")});
    choose(QStringLiteral("Payee"), Choice{QStringLiteral("甲")});
    // Filters of two columns combine with AND.
    QCOMPARE(shownIds(), storedIds(QStringLiteral("Use = '货款' and Payee = '甲'")));
    // A header sort keeps them.
    window->Grid->horizontalHeader()->setSortIndicator(window->model()->columnOf(QStringLiteral("MoneyT")), Qt::DescendingOrder);
    QCOMPARE(shownIds(), storedIds(QStringLiteral("Use = '货款' and Payee = '甲'")));
    // A column's list offers what the other column filters leave.
    const QList<ColumnFilterValue> payees = window->model()->columnValues(window->model()->columnOf(QStringLiteral("Payee")), {}, 10);
    QCOMPARE(payees.size(), 2); // 甲 and O'Neil 100%: the rows of 货款
    // A new query drops both column filters.
    QVERIFY(runUserAction([&] { window->runQuery(FilterNode::group(FilterGroupOp::And)); }));
    QCOMPARE(shownIds(), storedIds(QStringLiteral("1 = 1")));
    QCOMPARE(window->Footer->sumText(), storedSum(QStringLiteral("1 = 1")));
    // No column is left marked as filtered.
    for (int c = 0; c < window->model()->columnCount(); ++c)
        QVERIFY(!window->Header->isFilterActive(c));
}

void TestColumnFilter::listAndDialogTexts_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("fixedEntries");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("where");
    // Language 0 is Simplified and 1 Traditional. The list's fixed entries, then the dialog's
    // title and the label above its conditions.
    QTest::newRow("Simplified") << 0 << QStringList{"(全部显示)", "(定制过滤...)", "(为空)", "(不为空)"} << "定制过滤" << "显示条件行:";
    QTest::newRow("Traditional") << 1 << QStringList{"(全部顯示)", "(定製過濾...)", "(為空)", "(不為空)"} << "定製過濾" << "顯示條件行:";
}

void TestColumnFilter::listAndDialogTexts()
{
    QFETCH(int, language);
    QFETCH(QStringList, fixedEntries);
    QFETCH(QString, title);
    QFETCH(QString, where);
    // Set before the window is built, so its texts follow the language.
    Language = language;
    open();
    QVERIFY(runUserAction([&] { window->runQuery(FilterNode::group(FilterGroupOp::And)); }));
    QStringList listed;
    QString shownTitle, shownWhere;
    // Copies every entry of the open list, then clicks the custom entry, fixedEntries[1].
    whenReady([&] {
        ColumnFilterPopup *popup = ColumnFilterPopup::active();
        if (!popup || !popup->isVisible())
            return false;
        for (int i = 0; i < popup->list()->count(); ++i)
            listed << popup->list()->item(i)->text();
        return clickEntry(fixedEntries[1]);
    });
    // Reads the dialog's title and label, then cancels it.
    whenReady([&] {
        auto *dialog = qobject_cast<CustomFilterDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        shownTitle = dialog->windowTitle();
        shownWhere = dialog->findChild<QLabel *>(QStringLiteral("ShowRowsWhere"))->text();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("CancelButton")), Qt::LeftButton);
        return true;
    });
    const int column = window->model()->columnOf(QStringLiteral("Use"));
    // Opening the Use column's list. The two steps above run inside this call.
    QTest::mouseClick(window->Header->viewport(), Qt::LeftButton, {}, window->Header->buttonRect(column).center());
    // The fixed entries, then the values in order, each once, the blank one left out.
    QCOMPARE(listed, fixedEntries + (QStringList{"工资", "货款", "运费"}));
    QCOMPARE(shownTitle, title);
    QCOMPARE(shownWhere, where);
    // The cancelled dialog leaves the rows as they were.
    QCOMPARE(shownIds(), storedIds(QStringLiteral("1 = 1")));
    QVERIFY(!window->Header->isFilterActive(column));
}

void TestColumnFilter::longListReadsOnWithMore()
{
    // 1,202 distinct notes: more than one page of the list.
    dm->ConnData->beginTransaction();
    for (int i = 0; i < 1200; ++i)
        add(TaxNo, QStringLiteral("001"), QStringLiteral("丙"), 10000, QStringLiteral("杂费"),
            QStringLiteral("N%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("2024-05-01"));
    dm->ConnData->commit();
    open();
    QVERIFY(runUserAction([&] { window->runQuery(FilterNode::group(FilterGroupOp::And)); }));
    int firstPage = 0, afterMore = 0;
    bool moreShown = false, moreLeft = true;
    const QString last = QStringLiteral("N1199");
    int stage = 0;
    whenReady([&] {
        ColumnFilterPopup *popup = ColumnFilterPopup::active();
        if (!popup || !popup->isVisible())
            return false;
        QListWidget *list = popup->list();
        // First visit: the first page of values, then the "more" entry that ends the list.
        if (stage++ == 0) {
            firstPage = popup->valueCount();
            QListWidgetItem *more = list->item(list->count() - 1);
            moreShown = more->text() == SCnGridMoreValues;
            // With no "more" entry the list is closed and the checks below fail.
            if (!moreShown) {
                popup->hide();
                return true;
            }
            list->scrollToItem(more);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(more).center());
            return false; // the list lays its new entries out first
        }
        // Second visit, after the list has grown.
        afterMore = popup->valueCount();
        // Once every value is listed, the last entry is no longer "more".
        moreLeft = list->item(list->count() - 1)->text() == SCnGridMoreValues;
        return clickEntry(last);
    });
    const int column = window->model()->columnOf(QStringLiteral("Notes"));
    QTest::mouseClick(window->Header->viewport(), Qt::LeftButton, {}, window->Header->buttonRect(column).center());
    QVERIFY(moreShown);
    // A page holds 1,000 values.
    QCOMPARE(firstPage, 1000);
    QCOMPARE(afterMore, 1202); // the 1,200 numbered notes, 备注 and 附言, each once
    QVERIFY(!moreLeft);
    // The last value reached through "more" filters like any other.
    QCOMPARE(shownIds(), storedIds(QStringLiteral("Notes = 'N1199'")));
}

void TestColumnFilter::footerNeverCutsTheTotal()
{
    // Only the two large rows below remain.
    dm->ConnData->execute(QStringLiteral("delete from bank_check"));
    // 1,234,567,890,123.45: fifteen digits.
    add(TaxNo, QStringLiteral("001"), QStringLiteral("甲"), 6172839450617250, QStringLiteral("货款"), QVariant(), QStringLiteral("2024-03-10"));
    add(TaxNo, QStringLiteral("001"), QStringLiteral("乙"), 6172839450617250, QStringLiteral("货款"), QVariant(), QStringLiteral("2024-03-10"));
    open();
    QueryFooter *footer = window->Footer;
    const QString whole = QStringLiteral("1234567890123.45");
    // The column whose figures the footer sums.
    const int column = window->model()->sumColumn();
    // A narrow stored layout: the column is narrower than the total before the query.
    window->Grid->setColumnWidth(column, 40);
    QVERIFY(runUserAction([&] { window->runQuery(FilterNode::group(FilterGroupOp::And)); }));
    QCOMPARE(footer->sumText(), whole);

    // Where the ink falls: inside the sum's cell, clear of both edges, as wide as the whole text.
    auto ink = [footer] {
        const QImage image = footer->grab().toImage();
        const QRect cell = footer->sumRect();
        int left = INT_MAX, right = -1;
        for (int y = cell.top() + 3; y < cell.bottom() - 2; ++y)
            for (int x = cell.left(); x <= cell.right() && x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 90) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return std::make_pair(left, right);
    };
    // The query widened the column to show the whole total.
    QVERIFY(window->Grid->columnWidth(column) >= footer->sumWidthNeeded());
    QCOMPARE(footer->shownSumText(), whole);
    auto [left, right] = ink();
    const QRect cell = footer->sumRect();
    // The ink must keep more than 2 px from each edge of the cell.
    QVERIFY2(left > cell.left() + 2 && right < cell.right() - 2, qPrintable(QStringLiteral("%1..%2 in %3..%4").arg(left).arg(right).arg(cell.left()).arg(cell.right())));
    // The ink spans about the text's advance; the small slack allows for antialiasing and side
    // bearings.
    QVERIFY(right - left + 3 >= footer->fontMetrics().horizontalAdvance(whole) - 2);

    // Narrowed again by the user: the leading digits stay, an ellipsis marks the cut, and the
    // tooltip holds the whole value.
    window->Grid->setColumnWidth(column, 70);
    // Lets the footer lay out and paint for the new width.
    QCoreApplication::processEvents();
    const QString shown = footer->shownSumText();
    // U+2026 ends the text, and what precedes it is a leading part of the whole figure.
    QVERIFY2(shown.endsWith(QChar(0x2026)) && whole.startsWith(shown.chopped(1)), qPrintable(shown));
    std::tie(left, right) = ink();
    const QRect narrow = footer->sumRect();
    QVERIFY(left > narrow.left() + 2 && right < narrow.right() - 2);
    // The help event at the cell's centre asks the footer for its tooltip.
    QHelpEvent help(QEvent::ToolTip, narrow.center(), footer->mapToGlobal(narrow.center()));
    QApplication::sendEvent(footer, &help);
    QCOMPARE(QToolTip::text(), whole);
    // Hides the tooltip, so it does not linger into later tests.
    QToolTip::hideText();
}

QTEST_MAIN(TestColumnFilter)
#include "tst_columnfilter.moc"
