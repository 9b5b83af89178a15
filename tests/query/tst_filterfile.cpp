// Filter files and the filter dialog: a tree survives the editor and a save and load whole;
// a file that is damaged or does not fit the window's fields is refused with a message.
#include "QueryFixture.h"

#include "bills/query/AdvanceFilterDialogUnit.h"
#include "bills/query/FilterEditor.h"
#include "bills/query/FilterFile.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using enum FilterOp;
using G = FilterGroupOp;

namespace {

// Covers every group operator and an empty group. It also has text with a quote, a double quote,
// non-ASCII and a %, an amount with four decimals, a leap day, a date operator with no values, a
// boolean and a key list. Tests compare two separate calls with operator==, so the tree must come
// out equal each time.
FilterNode sampleTree()
{
    auto s = [](const char *t) { return QVariant(QString::fromUtf8(t)); };
    return group(G::Or,
                 {when("Payee", Equal, {s("O'Brien \"引号\" 50%")}),
                  when("MoneyT", Between, {money("0.01"), money("1234567.8912")}),
                  group(G::NotAnd,
                        {when("MakeDate", ThisWeek), when("MakeDate", In, {QVariant(QDate(2024, 2, 29)), QVariant(QDate(2023, 1, 1))}),
                         group(G::NotOr, {when("CheckSKR", Equal, {false}), when("Notes", Blank)})}),
                  when("ID", NotIn, {qint64(3), qint64(99)}),
                  when("PayerAccount", Like, {s("0012%")}),
                  group(G::And, {})});
}

} // namespace

// init and cleanup give each test a fresh fixture and environment. dir is one temporary folder
// kept for the whole run, so each test uses its own file name in it.
class TestFilterFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup() { fx.reset(); }
    void fileRoundTrip();
    void damagedFileRefused_data();
    void damagedFileRefused();
    void editorShowsAndReturnsTheTree();
    void dialogSavesAndLoads();
    void dialogRefusesDamagedFileAndKeepsItsTree();
    void invalidValueKeepsTheDialogOpen();
    void dialogLayout();

private:
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<QueryFixture> fx;
    QTemporaryDir dir;
};

void TestFilterFile::init()
{
    // The environment is built before the fixture. The dialog tests read what it records in
    // messages->shown, as text and level pairs.
    env = std::make_unique<TestEnvironment>();
    fx = std::make_unique<QueryFixture>();
}

void TestFilterFile::fileRoundTrip()
{
    // A non-ASCII file name checks that save and load handle such paths.
    const QString name = dir.filePath(QStringLiteral("筛选.sft"));
    FilterFile::save(name, sampleTree(), fx->kind);
    QCOMPARE(FilterFile::load(name, fx->kind), sampleTree());
    // UTF-8 JSON naming columns, not SQL.
    QFile f(name);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The match needs the exact spacing after the colon, so this depends on how toJson formats its
    // output.
    QVERIFY(text.contains("\"field\": \"Payee\""));
    QVERIFY(text.contains(QString::fromUtf8("引号").toUtf8()));
    QVERIFY(!text.contains("SELECT") && !text.contains("LIKE"));
    // Saving again over it replaces it.
    FilterFile::save(name, group(G::And, {}), fx->kind);
    QVERIFY(FilterFile::load(name, fx->kind).isEmpty());
}

void TestFilterFile::damagedFileRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    // wrap supplies a valid header, so each wrapped row fails only on its filter part.
    auto wrap = [](const char *filter) {
        return QByteArray(R"({"format": "tallyfern-filter", "version": 1, "table": "bank_check", "filter": )") + filter + "}";
    };
    const QByteArray good = FilterFile::toJson(sampleTree(), QueryKind::bankCheck());
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("Standard filter\x01\x02");
    // Half of a real file gives JSON that ends partway through.
    QTest::newRow("cut short") << good.left(good.size() / 2);
    QTest::newRow("a JSON array") << QByteArray("[]");
    QTest::newRow("another format") << QByteArray(R"({"format": "x", "version": 1, "filter": {"group": "and", "items": []}})");
    QTest::newRow("a later version") << QByteArray(R"({"format": "tallyfern-filter", "version": 2, "filter": {"group": "and", "items": []}})");
    QTest::newRow("no filter") << QByteArray(R"({"format": "tallyfern-filter", "version": 1})");
    QTest::newRow("root is a condition") << wrap(R"({"field": "Payee", "op": "equal", "values": ["a"]})");
    QTest::newRow("unknown group") << wrap(R"({"group": "xor", "items": []})");
    QTest::newRow("items not a list") << wrap(R"({"group": "and", "items": {}})");
    QTest::newRow("unknown field") << wrap(R"({"group": "and", "items": [{"field": "Nope", "op": "equal", "values": ["a"]}]})");
    // TaxNo is a real column but is not offered, so a file naming it is refused like an unknown
    // field.
    QTest::newRow("hidden field") << wrap(R"({"group": "and", "items": [{"field": "TaxNo", "op": "equal", "values": ["T2"]}]})");
    // A field name made of SQL must be refused as unknown and never written into a query.
    QTest::newRow("SQL for a field") << wrap(R"({"group": "and", "items": [{"field": "1=1) or (1", "op": "equal", "values": ["a"]}]})");
    QTest::newRow("unknown operator") << wrap(R"({"group": "and", "items": [{"field": "Payee", "op": "startsWith", "values": ["a"]}]})");
    QTest::newRow("operator not for the type") << wrap(R"({"group": "and", "items": [{"field": "MoneyT", "op": "like", "values": ["1"]}]})");
    // Amounts must be strings. A JSON number is refused, and so is a fifth decimal, which goes
    // past ten-thousandths.
    QTest::newRow("amount as a number") << wrap(R"({"group": "and", "items": [{"field": "MoneyT", "op": "equal", "values": [12.5]}]})");
    QTest::newRow("amount with five decimals") << wrap(R"({"group": "and", "items": [{"field": "MoneyT", "op": "equal", "values": ["1.00001"]}]})");
    // 2023 is not a leap year, so the date does not exist.
    QTest::newRow("no such day") << wrap(R"({"group": "and", "items": [{"field": "MakeDate", "op": "equal", "values": ["2023-02-29"]}]})");
    QTest::newRow("yes/no as text") << wrap(R"({"group": "and", "items": [{"field": "CheckSKR", "op": "equal", "values": ["true"]}]})");
    QTest::newRow("fraction for a key") << wrap(R"({"group": "and", "items": [{"field": "ID", "op": "equal", "values": [1.5]}]})");
    QTest::newRow("between with one value") << wrap(R"({"group": "and", "items": [{"field": "MoneyT", "op": "between", "values": ["1"]}]})");
    QTest::newRow("text as a number") << wrap(R"({"group": "and", "items": [{"field": "Payee", "op": "equal", "values": [5]}]})");
    // Wraps the condition in 40 more group levels. The replace comes after the loop and makes
    // every level a valid group name, so depth is the only fault left.
    QByteArray deep = R"({"group": "and", "items": [{"field": "Payee", "op": "blank", "values": []}]})";
    for (int i = 0; i < 40; ++i)
        deep = R"({"group": "not", "items": [)" + deep + "]}";
    deep.replace("\"not\"", "\"notAnd\"");
    QTest::newRow("nested beyond reason") << wrap(deep.constData());
}

void TestFilterFile::damagedFileRefused()
{
    QFETCH(QByteArray, content);
    const QString name = dir.filePath(QStringLiteral("bad.sft"));
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    // Every row must make load throw FilterError and must not return a tree.
    QVERIFY_THROWS_EXCEPTION(FilterError, FilterFile::load(name, fx->kind));
}

void TestFilterFile::editorShowsAndReturnsTheTree()
{
    FilterEditor editor;
    editor.setQueryKind(fx->kind);
    editor.setFilter(sampleTree());
    // The editor must rebuild the whole sample tree from its widgets and give it back unchanged.
    QCOMPARE(editor.filter(), sampleTree());

    // The field list offers the visible fields by label: CheckSKR without a column, never TaxNo.
    editor.clearAll();
    // clearAll leaves one top-level root group, and addCondition adds its row as the root's first
    // child. In that row, column 0 holds the field combo, column 1 the operator combo and column 2
    // the value widget.
    editor.addCondition();
    QTreeWidgetItem *item = editor.tree()->topLevelItem(0)->child(0);
    auto *fields = qobject_cast<QComboBox *>(editor.tree()->itemWidget(item, 0));
    QVERIFY(fields);
    QStringList labels;
    for (int i = 0; i < fields->count(); ++i)
        labels << fields->itemText(i);
    QCOMPARE(labels, QStringList({"序号", "收款人", "收款人简称", "付款人开户行", "付款人帐号", "金额", "用途", "附加信息",
                                  "出票日期", "货币符号", "打印收款人"}));
    auto *ops = qobject_cast<QComboBox *>(editor.tree()->itemWidget(item, 1));
    // Choosing the date field refills the operator combo: a relative week operator is offered and
    // the like operator is not.
    fields->setCurrentIndex(fields->findText(QStringLiteral("出票日期")));
    QVERIFY(ops->findText(QStringLiteral("本周")) >= 0);
    QVERIFY(ops->findText(QStringLiteral("相似")) < 0);
    // Between gives a value widget with two date edits, used for the low and high ends.
    ops->setCurrentIndex(ops->findText(QStringLiteral("在...之间")));
    const QList<QDateEdit *> dates = editor.tree()->itemWidget(item, 2)->findChildren<QDateEdit *>();
    QCOMPARE(dates.size(), 2);
    dates[0]->setDate(QDate(2024, 3, 1));
    dates[1]->setDate(QDate(2024, 3, 31));
    // The editor returns the condition wrapped in an And root.
    QCOMPARE(editor.filter(), group(G::And, {when("MakeDate", Between, {QVariant(QDate(2024, 3, 1)), QVariant(QDate(2024, 3, 31))})}));

    // Removing a row, and a typed amount list for "in".
    editor.tree()->setCurrentItem(item);
    // removeRow removes the current item and leaves the root with no children, which counts as an
    // empty filter.
    editor.removeRow();
    QVERIFY(editor.filter().isEmpty());
    editor.addCondition();
    item = editor.tree()->topLevelItem(0)->child(0);
    fields = qobject_cast<QComboBox *>(editor.tree()->itemWidget(item, 0));
    ops = qobject_cast<QComboBox *>(editor.tree()->itemWidget(item, 1));
    fields->setCurrentIndex(fields->findText(QStringLiteral("金额")));
    ops->setCurrentIndex(ops->findText(QStringLiteral("包含")));
    // The amount list is split on a comma and on a full-width semicolon, with spaces allowed, and
    // each part is read as Money.
    editor.tree()->itemWidget(item, 2)->findChild<QLineEdit *>()->setText(QStringLiteral("10, 20.5；0.01"));
    QCOMPARE(editor.filter(), group(G::And, {when("MoneyT", In, {money("10"), money("20.5"), money("0.01")})}));
}

void TestFilterFile::dialogSavesAndLoads()
{
    // A name typed with no extension.
    const QString name = dir.filePath(QStringLiteral("saved"));
    {
        // Scoped so the saving dialog is gone before a second dialog loads the file.
        TAdvanceFilterDialogForm dialog;
        dialog.setQueryKind(fx->kind);
        dialog.cxDBFilterControl->setFilter(sampleTree());
        QVERIFY(dialog.saveFilterFile(name));
    }
    QVERIFY(QFile::exists(name)); // no extension added to a name typed without one
    TAdvanceFilterDialogForm dialog;
    dialog.setQueryKind(fx->kind);
    QVERIFY(dialog.loadFilterFile(name));
    QCOMPARE(dialog.cxDBFilterControl->filter(), sampleTree());
    QSignalSpy applied(&dialog, &TAdvanceFilterDialogForm::filterApplied);
    // OK must accept the dialog, emit filterApplied exactly once and make filter() return the
    // loaded tree.
    dialog.btnOK->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(applied.size(), 1);
    QCOMPARE(dialog.filter(), sampleTree());
    QVERIFY(env->messages->shown.isEmpty());
}

void TestFilterFile::dialogRefusesDamagedFileAndKeepsItsTree()
{
    const QString name = dir.filePath(QStringLiteral("damaged.sft"));
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A file that is otherwise valid but names the hidden TaxNo field.
    f.write(R"({"format": "tallyfern-filter", "version": 1, "filter": {"group": "and", "items": [{"field": "TaxNo", "op": "equal", "values": ["T2"]}]}})");
    f.close();
    TAdvanceFilterDialogForm dialog;
    dialog.setQueryKind(fx->kind);
    dialog.cxDBFilterControl->setFilter(sampleTree());
    // The load fails and shows one error message, and the tree already in the editor stays as it
    // was.
    QVERIFY(!dialog.loadFilterFile(name));
    QCOMPARE(env->messages->shown.size(), 1);
    QVERIFY(env->messages->shown[0].first.startsWith(QStringLiteral("不能从源建立过滤")));
    QCOMPARE(env->messages->shown[0].second, int(MsgError));
    QCOMPARE(dialog.cxDBFilterControl->filter(), sampleTree());
    // A file that does not exist also fails, with a second message.
    QVERIFY(!dialog.loadFilterFile(dir.filePath(QStringLiteral("missing.sft"))));
    QCOMPARE(env->messages->shown.size(), 2);
}

void TestFilterFile::invalidValueKeepsTheDialogOpen()
{
    TAdvanceFilterDialogForm dialog;
    dialog.setQueryKind(fx->kind);
    dialog.cxDBFilterControl->setFilter(group(G::And, {when("MoneyT", Equal, {money("1")})}));
    QTreeWidgetItem *item = dialog.cxDBFilterControl->tree()->topLevelItem(0)->child(0);
    auto *edit = dialog.cxDBFilterControl->tree()->itemWidget(item, 2)->findChild<QLineEdit *>();
    edit->setText(QString()); // an amount left empty
    QSignalSpy applied(&dialog, &TAdvanceFilterDialogForm::filterApplied);
    // With an invalid value, OK shows a message naming the field, emits nothing and leaves the
    // dialog open.
    dialog.btnOK->click();
    QCOMPARE(applied.size(), 0);
    QVERIFY(dialog.result() != QDialog::Accepted);
    QCOMPARE(env->messages->shown.size(), 1);
    QCOMPARE(env->messages->shown[0].first, QStringLiteral("输入值非法: 金额"));
    QVERIFY(dialog.filter().isEmpty()); // nothing applied
}

void TestFilterFile::dialogLayout()
{
    // The layout is checked without calling setQueryKind.
    TAdvanceFilterDialogForm dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("高级查询"));
    QCOMPARE(dialog.size(), QSize(459, 264));
    QCOMPARE(dialog.btnLoad->text(), QStringLiteral("打开..."));
    QCOMPARE(dialog.btnSaveAs->text(), QStringLiteral("保存..."));
    QCOMPARE(dialog.btnOK->text(), QStringLiteral("确定"));
    QCOMPARE(dialog.btnCancel->text(), QStringLiteral("取消"));
    QVERIFY(dialog.btnApply->isHidden());
    // Expected sizes are exact pixel values.
    QCOMPARE(dialog.Panel1->height(), 44);
}

QTEST_MAIN(TestFilterFile)
#include "tst_filterfile.moc"
