// The print set-up dialog and the preview window with a fake printer list and a fake print:
// what is read from and written to "printcfg.ini", what the engine is given, and that a bad
// offset or a failed print leaves the user in the dialog with a message.
#include "bills/print/PreviewUnit.h"
#include "bills/print/PrintUnit.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/MessageTable.h"
#include "data/Settings.h"
#include "libs/report/ReportEngine.h"
#include "libs/report/ReportPreview.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <zlib.h>

namespace {

// Replaces the printer layer for every test: init hands ownership to setPrintServices and keeps
// only the raw pointer `fake`, so the tests set the printer names and the outcome of a print, then
// read back what the code under test passed when it printed.
class FakePrintServices : public PrintServices
{
public:
    // Each name goes to `add` in list order, and a throw at index failAt comes before that name is
    // added. With printers {HP, Canon} and failAt 1, HP is added and then the throw follows, so
    // the dialog has already received one name. If failAt equals printers.size(), the throw comes
    // after every name. The value -1 never matches, so nothing is thrown.
    void listPrinters(const std::function<void(const QString &)> &add) override
    {
        for (int i = 0; i < printers.size(); ++i) {
            if (i == failAt)
                throw std::runtime_error("spooler stopped");
            add(printers[i]);
        }
        if (failAt == printers.size())
            throw std::runtime_error("spooler stopped");
    }
    // Records the engine's printer name and offsets as they are at the moment of printing, so a
    // test sees what the caller set on the engine just before this call. The count goes up on
    // failures as well, and the error text is written only when the print fails and a pointer was
    // given.
    bool print(ReportEngine &engine, const PreparedReport *prepared, QString *error) override
    {
        ++prints;
        printedOn = &engine;
        printer = engine.printerName();
        top = engine.printOffsetTop();
        left = engine.printOffsetLeft();
        withPrepared = prepared != nullptr;
        if (!succeed && error)
            *error = QStringLiteral("打印机没有接受作业");
        return succeed;
    }

    QStringList printers;
    // -1 matches no index, so listing never fails.
    int failAt = -1;
    bool succeed = true;
    // Counts every call, failed ones included; printFailureKeepsTheDialog expects 2 after one
    // failure and one success.
    int prints = 0;
    ReportEngine *printedOn = nullptr;
    QString printer;
    // Starts at -1, so a later 0 shows that a print actually set the offset to zero.
    int top = -1;
    int left = -1;
    bool withPrepared = false;
};

// Builds a one-page template with one memo called Memo1. A grid template gives it a grid cell; a
// free-form one gives it a rectangle. The document is returned as JSON, ready for loadFromData.
QByteArray simpleTemplate(ReportKind kind, const QString &text = QStringLiteral("支票"))
{
    ReportDocument doc = ReportDocument::empty(kind);
    ReportObject o;
    o.name = QStringLiteral("Memo1");
    o.text = text;
    if (kind == ReportKind::Grid)
        o.cell = ReportGridCell{};
    else
        o.rect = QRectF(20, 30, 60, 8);
    doc.pages[0].objects = {o};
    QString error;
    doc.validate(&error);
    return doc.toJson();
}

// The template name and the ini section are the same string. init also makes it the current report
// name, and the preview caption is built from it.
const QString Section = QStringLiteral("通用支票");

} // namespace

// Each test gets a new environment, temporary folder and data module from init. The tests assume
// printcfg.ini does not exist when a test starts, because several of them check that it was never
// created.
class TestPrintSetup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void layout();
    void firstPrint();
    void offsets_data();
    void offsets();
    void badOffsetWritesNothing_data();
    void badOffsetWritesNothing();
    void emptiedOffsetMeansZero();
    void printers_data();
    void printers();
    void printerListFails();
    void printFailureKeepsTheDialog();
    void gridTemplatePrintsOnTheGridEngine();
    void cancelWritesNothing();

    void previewWritesAndStaysOpen();
    void previewPrintUsesStoredSettings();
    void previewFiles();
    void previewOfAReportThatCannotBePrepared();
    void oversizedPreviewFileIsRefused_data();
    void oversizedPreviewFileIsRefused();

    void showPrintSetup();
    void directReprint();

private:
    QString ini(const QString &key) const;
    bool hasKey(const QString &key) const;
    void store(const QString &key, const QString &value);

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TDataM> dm;
    FakePrintServices *fake = nullptr;
};

void TestPrintSetup::init()
{
    env = std::make_unique<TestEnvironment>();
    dir = std::make_unique<QTemporaryDir>();
    dm = std::make_unique<TDataM>(dir->path() + u'/');
    DataM = dm.get();
    // Ownership moves to setPrintServices; `fake` stays usable only until cleanup replaces the
    // services.
    auto services = std::make_unique<FakePrintServices>();
    fake = services.get();
    setPrintServices(std::move(services));
    CurrentReportName = Section;
    QString error;
    // Both engines are loaded, so tests can tell from fake->printedOn whether the free-form engine
    // or the grid engine printed.
    QVERIFY(dm->RMReport1->loadFromData(simpleTemplate(ReportKind::FreeForm), Section, &error));
    QVERIFY(dm->RMGridReport1->loadFromData(simpleTemplate(ReportKind::Grid), Section, &error));
}

void TestPrintSetup::cleanup()
{
    // Replaces the fake before the data module goes, so `fake` must not be touched after this.
    setPrintServices(std::make_unique<PrintServices>());
    dm.reset();
    dir.reset();
}

QString TestPrintSetup::ini(const QString &key) const
{
    return IniReadString(PrintCfgFile(), Section, key, QStringLiteral("<none>"));
}

bool TestPrintSetup::hasKey(const QString &key) const
{
    return ini(key) != u"<none>";
}

void TestPrintSetup::store(const QString &key, const QString &value)
{
    // In the data tables a null QString means "no key", so nothing is written. An empty but
    // non-null string would still be written.
    if (!value.isNull())
        IniWriteString(PrintCfgFile(), Section, key, value);
}

void TestPrintSetup::layout()
{
    TprintFrm dlg(nullptr);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("打印设置"));
    QCOMPARE(dlg.JvBitBtn1->text(), QStringLiteral("打印"));
    QCOMPARE(dlg.JvBitBtn2->text(), QStringLiteral("预 览"));
    QCOMPARE(dlg.JvBitBtn3->text(), QStringLiteral("放 弃"));
    QVERIFY(!dlg.PrinterNameBox->isEditable());
    QVERIFY(!(dlg.windowFlags() & Qt::WindowSystemMenuHint));
    QVERIFY(dlg.width() >= 271 && dlg.height() >= 190);
    QStringList labels;
    for (QLabel *l : dlg.findChildren<QLabel *>())
        labels << l->text();
    QVERIFY(labels.contains(QStringLiteral("选择打印机：")));
    QVERIFY(labels.contains(QStringLiteral("向下调整(厘米)：")));
    QVERIFY(labels.contains(QStringLiteral("向右调整(厘米)：")));

    // Tab order: 打印, printer list, 预 览, 放 弃, downward offset, rightward offset.
    const QList<QWidget *> expected{dlg.JvBitBtn1, dlg.PrinterNameBox, dlg.JvBitBtn2, dlg.JvBitBtn3, dlg.OffsetTopEdit, dlg.OffsetLeftEdit};
    // Follows the focus chain from the print button and keeps only widgets that take Tab focus. It
    // stops on returning to the start, or after ten widgets if the chain never comes back.
    QList<QWidget *> order;
    QWidget *w = dlg.JvBitBtn1;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            order << w;
        w = w->nextInFocusChain();
    } while (w != dlg.JvBitBtn1 && order.size() < 10);
    QCOMPARE(order, expected);

    // The offset edits take a decimal with two places at most.
    dlg.OffsetTopEdit->clear();
    // Trace: "-1.2" is accepted, the "a" is refused, and the first "5" is accepted. The last "5"
    // would be a third decimal place, so it is refused, which leaves "-1.25".
    QTest::keyClicks(dlg.OffsetTopEdit, QStringLiteral("-1.2a55"));
    QCOMPARE(dlg.OffsetTopEdit->text(), QStringLiteral("-1.25"));
}

// With nothing stored, the dialog shows the system-default entry and two zero offsets. Printing
// writes only the printer name, and the engine gets 0 and 0.
void TestPrintSetup::firstPrint()
{
    fake->printers = {QStringLiteral("HP LaserJet"), QStringLiteral("Canon")};
    TprintFrm dlg(nullptr);
    dlg.show();
    // The system-default entry plus the two listed printers.
    QCOMPARE(dlg.PrinterNameBox->count(), 3);
    QCOMPARE(dlg.PrinterNameBox->currentIndex(), 0);
    QCOMPARE(dlg.PrinterNameBox->currentText(), QStringLiteral("系统默认"));
    QCOMPARE(dlg.OffsetTopEdit->text(), QStringLiteral("0.00"));
    QCOMPARE(dlg.OffsetLeftEdit->text(), QStringLiteral("0.00"));
    dlg.JvBitBtn1->click();
    // The list shows 系统默认, but the file and the engine get "Default Printer".
    QCOMPARE(ini(QStringLiteral("PrinterName")), QStringLiteral("Default Printer"));
    // Offsets left at their shown value are not written as keys.
    QVERIFY(!hasKey(QStringLiteral("mmPrintOffsetTop")));
    QVERIFY(!hasKey(QStringLiteral("mmPrintOffsetLeft")));
    QCOMPARE(fake->prints, 1);
    QCOMPARE(fake->printedOn, dm->RMReport1);
    QCOMPARE(fake->printer, QStringLiteral("Default Printer"));
    QCOMPARE(fake->top, 0);
    QCOMPARE(fake->left, 0);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(!dlg.isVisible());
    QVERIFY(env->messages->shown.isEmpty());
}

// Stored offsets are whole units of which 10000 make one centimetre, and the edits show
// centimetres to two places. A key is rewritten only when the number printed differs from the
// number read.
void TestPrintSetup::offsets_data()
{
    QTest::addColumn<QString>("storedTop");   // null: no key
    QTest::addColumn<QString>("storedLeft");
    QTest::addColumn<QString>("shownTop");
    QTest::addColumn<QString>("typedTop");    // null: left as shown
    QTest::addColumn<QString>("typedLeft");
    QTest::addColumn<QString>("fileTop");     // "<none>": no key
    QTest::addColumn<QString>("fileLeft");
    QTest::addColumn<int>("engineTop");
    QTest::addColumn<int>("engineLeft");
    const QString none = QStringLiteral("<none>");
    // 1.25 cm is typed, so 12500 is written and given to the engine. The untouched left offset has
    // no key and stays absent.
    QTest::newRow("1.25 cm down") << QString() << QString() << "0.00" << "1.25" << QString() << "12500" << none << 12500 << 0;
    QTest::newRow("-0.5 cm right") << QString() << QString() << "0.00" << QString() << "-0.5" << none << "-5000" << 0 << -5000;
    // 12345 is 1.2345 cm and shows as 1.23. Printing sends back 12300, which differs from 12345,
    // so the key is rewritten.
    QTest::newRow("12345 is shown as 1.23 and stored as 12300") << "12345" << QString() << "1.23" << QString() << QString() << "12300" << none << 12300 << 0;
    // +12300 and -700 read as 1.23 and -0.07 and convert back to the same numbers. The file
    // therefore keeps its text, plus sign included.
    QTest::newRow("an unchanged offset is not written") << "+12300" << "-700" << "1.23" << QString() << QString() << "+12300" << "-700" << 12300 << -700;
    // A stored value that is not a whole number reads as 0 and the engine gets 0. Since the shown
    // 0.00 matches what was read, the odd text stays in the file.
    QTest::newRow("a stored fraction reads as 0") << "12345.6" << QString() << "0.00" << QString() << QString() << "12345.6" << none << 0 << 0;
    // 0.01 cm gives 100 and -0.01 cm gives -100.
    QTest::newRow("a typed fraction is stored whole") << QString() << QString() << "0.00" << "0.01" << "-0.01" << "100" << "-100" << 100 << -100;
    // -12350 is -1.235 cm, which shows as -1.24 and is stored as -12400.
    QTest::newRow("half a hundredth rounds away from zero") << "-12350" << QString() << "-1.24" << QString() << QString() << "-12400" << none << -12400 << 0;
}

void TestPrintSetup::offsets()
{
    QFETCH(QString, storedTop);
    QFETCH(QString, storedLeft);
    QFETCH(QString, shownTop);
    QFETCH(QString, typedTop);
    QFETCH(QString, typedLeft);
    QFETCH(QString, fileTop);
    QFETCH(QString, fileLeft);
    QFETCH(int, engineTop);
    QFETCH(int, engineLeft);
    // Stored before the dialog is built, so the dialog reads these values when it opens.
    store(QStringLiteral("mmPrintOffsetTop"), storedTop);
    store(QStringLiteral("mmPrintOffsetLeft"), storedLeft);
    TprintFrm dlg(nullptr);
    dlg.show();
    QCOMPARE(dlg.OffsetTopEdit->text(), shownTop);
    if (!typedTop.isNull())
        dlg.OffsetTopEdit->setText(typedTop);
    if (!typedLeft.isNull())
        dlg.OffsetLeftEdit->setText(typedLeft);
    dlg.JvBitBtn1->click();
    QCOMPARE(ini(QStringLiteral("mmPrintOffsetTop")), fileTop);
    QCOMPARE(ini(QStringLiteral("mmPrintOffsetLeft")), fileLeft);
    QCOMPARE(fake->top, engineTop);
    QCOMPARE(fake->left, engineLeft);
}

void TestPrintSetup::badOffsetWritesNothing_data()
{
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("left");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("bad");
    // The label text without its trailing full-width colon, as it appears in the error message.
    QTest::addColumn<QString>("field"); // as its label reads
    QTest::newRow("lone minus rightward") << "1.5" << "-" << false << "-" << "向右调整(厘米)";
    QTest::newRow("lone point rightward, preview") << "2" << "." << true << "." << "向右调整(厘米)";
    QTest::newRow("lone minus downward") << "-" << "1" << false << "-" << "向下调整(厘米)";
    // 300000 cm would be 3,000,000,000 units, which is more than a 32-bit int can hold
    // (2,147,483,647).
    QTest::newRow("too far to store") << "300000" << "0" << false << "300000" << "向下调整(厘米)";
}

void TestPrintSetup::badOffsetWritesNothing()
{
    QFETCH(QString, top);
    QFETCH(QString, left);
    QFETCH(bool, preview);
    QFETCH(QString, bad);
    QFETCH(QString, field);
    fake->printers = {QStringLiteral("HP")};
    TprintFrm dlg(nullptr);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Picking a real printer gives the dialog a change it could write, so the test shows that
    // nothing at all reaches the file.
    dlg.PrinterNameBox->setCurrentIndex(1);
    for (QLineEdit *edit : {dlg.OffsetTopEdit, dlg.OffsetLeftEdit}) {
        // Each edit is emptied with a click, select-all and Delete, and then the text is typed.
        // Any characters the key filter refuses are put in directly afterwards, so the check at
        // print time has to catch them.
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        const QString text = edit == dlg.OffsetTopEdit ? top : left;
        QTest::keyClicks(edit, text);
        if (edit->text() != text)
            edit->setText(text); // kept out by the key filter, yet a paste brings it in
    }
    QCOMPARE(dlg.OffsetTopEdit->text(), top);
    QCOMPARE(dlg.OffsetLeftEdit->text(), left);
    QTest::mouseClick(preview ? dlg.JvBitBtn2 : dlg.JvBitBtn1, Qt::LeftButton);
    // Exactly one message, and it is an error.
    QCOMPARE(env->messages->shown.size(), 1);
    QCOMPARE(env->messages->shown.first().second, int(MsgError));
    // The clerk reads which box is wrong, in the words of its label, and nothing in English.
    QCOMPARE(env->messages->shown.first().first, fillMessage(SCnPrintOffsetBad, {field, bad}));
    // Both edits are checked before anything is written: not even the printer name is.
    QVERIFY(!QFile::exists(PrintCfgFile()));
    // The bad offset stops the print as well as the write.
    QCOMPARE(fake->prints, 0);
    QVERIFY(dlg.isVisible());
}

// A downward offset emptied with the keyboard prints with no shift: it is not a wrong number.
void TestPrintSetup::emptiedOffsetMeansZero()
{
    // 12500 is stored so the edit starts at 1.25 and the emptied value is a real change.
    store(QStringLiteral("mmPrintOffsetTop"), QStringLiteral("12500"));
    TprintFrm dlg(nullptr);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.OffsetTopEdit->text(), QStringLiteral("1.25"));
    QTest::mouseClick(dlg.OffsetTopEdit, Qt::LeftButton);
    QTest::keyClick(dlg.OffsetTopEdit, Qt::Key_Home);
    QTest::keyClick(dlg.OffsetTopEdit, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(dlg.OffsetTopEdit, Qt::Key_Backspace);
    QCOMPARE(dlg.OffsetTopEdit->text(), QString());
    QTest::mouseClick(dlg.JvBitBtn1, Qt::LeftButton);
    QVERIFY2(env->messages->shown.isEmpty(), qPrintable(env->messages->shown.value(0).first));
    QCOMPARE(fake->prints, 1);
    QCOMPARE(fake->top, 0);
    // Stored as the bare "0": the value changed from 12500, so the key is rewritten rather than
    // left out.
    QCOMPARE(ini(QStringLiteral("mmPrintOffsetTop")), QStringLiteral("0"));
    QVERIFY(!dlg.isVisible());
}

// Printer names are trimmed before they are listed and compared, and matching is case-sensitive. A
// stored name that is not found falls back to the system-default entry at index 0.
void TestPrintSetup::printers_data()
{
    QTest::addColumn<QStringList>("printers");
    QTest::addColumn<QString>("stored"); // null: no key
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("written");
    const QString def = QStringLiteral("系统默认");
    QTest::newRow("no printer installed") << QStringList() << QString() << QStringList{def} << 0 << "Default Printer";
    // " HP " is listed as "HP", and the stored " HP" matches it at index 2. The trimmed name is
    // the one written.
    QTest::newRow("stored printer, names trimmed") << QStringList{"Canon", " HP "} << " HP" << QStringList{def, "Canon", "HP"} << 2 << "HP";
    // Two entries trim to "HP", and the later one, at index 3, is selected.
    QTest::newRow("two equal names: the later") << QStringList{"HP", "Canon", "HP "} << "HP" << QStringList{def, "HP", "Canon", "HP"} << 3 << "HP";
    // Canon is listed but HP is not, so the default is selected and "Default Printer" is written
    // back.
    QTest::newRow("stored printer gone") << QStringList{"Canon"} << "HP" << QStringList{def, "Canon"} << 0 << "Default Printer";
    QTest::newRow("names are case-sensitive") << QStringList{"HP"} << "hp" << QStringList{def, "HP"} << 0 << "Default Printer";
    // A stored "Default Printer" maps onto the 系统默认 entry, not onto a listed printer.
    QTest::newRow("Default Printer stored") << QStringList{"HP"} << "Default Printer" << QStringList{def, "HP"} << 0 << "Default Printer";
}

void TestPrintSetup::printers()
{
    QFETCH(QStringList, printers);
    QFETCH(QString, stored);
    QFETCH(QStringList, items);
    QFETCH(int, selected);
    QFETCH(QString, written);
    fake->printers = printers;
    // A null `stored` writes no key.
    store(QStringLiteral("PrinterName"), stored);
    TprintFrm dlg(nullptr);
    dlg.show();
    QStringList shown;
    for (int i = 0; i < dlg.PrinterNameBox->count(); ++i)
        shown << dlg.PrinterNameBox->itemText(i);
    QCOMPARE(shown, items);
    QCOMPARE(dlg.PrinterNameBox->currentIndex(), selected);
    dlg.JvBitBtn1->click();
    QCOMPARE(ini(QStringLiteral("PrinterName")), written);
    QCOMPARE(fake->printer, written);
}

void TestPrintSetup::printerListFails()
{
    fake->printers = {QStringLiteral("HP"), QStringLiteral("Canon")};
    // The throw comes on the second name, after HP has been added.
    fake->failAt = 1;
    TprintFrm dlg(nullptr);
    dlg.show();
    QCOMPARE(env->messages->shown.size(), 1);
    // The thrown text follows a fixed prefix in the message.
    QCOMPARE(env->messages->shown.first().first, QStringLiteral("打印机列表获取失败!\r\nEPrinter spooler stopped"));
    // The system-default entry plus HP, added before the failure.
    QCOMPARE(dlg.PrinterNameBox->count(), 2);
    QCOMPARE(dlg.PrinterNameBox->itemText(1), QStringLiteral("HP"));
    QCOMPARE(dlg.OffsetTopEdit->text(), QStringLiteral("0.00")); // the dialog goes on
}

void TestPrintSetup::printFailureKeepsTheDialog()
{
    fake->succeed = false;
    TprintFrm dlg(nullptr);
    dlg.show();
    dlg.OffsetTopEdit->setText(QStringLiteral("1"));
    dlg.JvBitBtn1->click();
    QCOMPARE(fake->prints, 1);
    QCOMPARE(env->messages->shown.size(), 1);
    // The text is the one the failing print wrote into its error argument.
    QCOMPARE(env->messages->shown.first().first, QStringLiteral("打印机没有接受作业"));
    QVERIFY(dlg.isVisible());
    // A second try after the printer is back.
    fake->succeed = true;
    dlg.JvBitBtn1->click();
    QCOMPARE(fake->prints, 2);
    // The "1" typed earlier is still in the edit: 1 cm is 10000 units.
    QCOMPARE(fake->top, 10000);
    QVERIFY(!dlg.isVisible());
}

void TestPrintSetup::gridTemplatePrintsOnTheGridEngine()
{
    TprintFrm dlg(nullptr);
    // Set before show, so this dialog targets the grid engine.
    dlg.IsGridReport = true;
    dlg.show();
    dlg.OffsetLeftEdit->setText(QStringLiteral("0.3"));
    dlg.JvBitBtn1->click();
    QCOMPARE(fake->printedOn, dm->RMGridReport1);
    // 0.3 cm gives 3000 on the grid engine, while the free-form engine's offset stays at 0.
    QCOMPARE(dm->RMGridReport1->printOffsetLeft(), 3000);
    QCOMPARE(dm->RMReport1->printOffsetLeft(), 0);
}

void TestPrintSetup::cancelWritesNothing()
{
    fake->printers = {QStringLiteral("HP")};
    TprintFrm dlg(nullptr);
    dlg.show();
    dlg.PrinterNameBox->setCurrentIndex(1);
    dlg.OffsetTopEdit->setText(QStringLiteral("2"));
    // 放 弃 rejects the dialog without writing the printer or the offset changed above.
    dlg.JvBitBtn3->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!QFile::exists(PrintCfgFile()));
    QCOMPARE(fake->prints, 0);
}

void TestPrintSetup::previewWritesAndStaysOpen()
{
    fake->printers = {QStringLiteral("HP")};
    TprintFrm dlg(nullptr);
    dlg.show();
    dlg.PrinterNameBox->setCurrentIndex(1);
    dlg.OffsetTopEdit->setText(QStringLiteral("1.25"));
    QString caption;
    bool zoomedTo100 = false;
    int pages = 0;
    // click() below runs the preview's modal loop, and this zero-time timer fires inside it. It
    // reads the preview's state and then presses ToolButton14, which must end the preview for
    // click() to return.
    QTimer::singleShot(0, this, [&] {
        auto *preview = qobject_cast<TPreviewFrm *>(QApplication::activeModalWidget());
        QVERIFY(preview);
        caption = preview->windowTitle();
        zoomedTo100 = preview->ToolButton1->isChecked() && !preview->ToolButton2->isChecked();
        pages = preview->RMPreview1->pageCount();
        preview->ToolButton14->click();
    });
    dlg.JvBitBtn2->click();
    // The caption is the report name followed by 打印预览.
    QCOMPARE(caption, Section + QStringLiteral("打印预览"));
    QVERIFY(zoomedTo100);
    QCOMPARE(pages, 1);
    QVERIFY(dlg.isVisible());
    // Opening the preview writes the printer name and 1.25 cm as 12500 before the preview appears.
    QCOMPARE(ini(QStringLiteral("PrinterName")), QStringLiteral("HP"));
    QCOMPARE(ini(QStringLiteral("mmPrintOffsetTop")), QStringLiteral("12500"));
    // The preview path gives the engine nothing.
    QCOMPARE(dm->RMReport1->printOffsetTop(), 0);
    QCOMPARE(fake->prints, 0);
    // Giving up afterwards keeps what the preview wrote.
    dlg.JvBitBtn3->click();
    QCOMPARE(ini(QStringLiteral("mmPrintOffsetTop")), QStringLiteral("12500"));
}

// A print from the preview takes its printer and offsets from the file. The leftovers on the
// engine (Canon, 999) do not count, and neither does the left offset still unwritten in the
// dialog. The typed 0.8 cm is written as 8000 when the preview opens, and the stored -2500 is read
// as it is.
void TestPrintSetup::previewPrintUsesStoredSettings()
{
    fake->printers = {QStringLiteral("HP")};
    store(QStringLiteral("PrinterName"), QStringLiteral("HP"));
    store(QStringLiteral("mmPrintOffsetLeft"), QStringLiteral("-2500"));
    dm->RMReport1->setPrinterName(QStringLiteral("Canon")); // left from an earlier print
    dm->RMReport1->setPrintOffsets(999, 999);
    TprintFrm dlg(nullptr);
    dlg.show();
    dlg.OffsetTopEdit->setText(QStringLiteral("0.8"));
    int messagesWhileOpen = -1;
    bool stayedOpen = false;
    QTimer::singleShot(0, this, [&] {
        auto *preview = qobject_cast<TPreviewFrm *>(QApplication::activeModalWidget());
        QVERIFY(preview);
        // The first print fails, to show that the preview stays open with one message. The second
        // then succeeds.
        fake->succeed = false;
        preview->ToolButton12->click();
        messagesWhileOpen = int(env->messages->shown.size());
        stayedOpen = preview->isVisible();
        fake->succeed = true;
        preview->ToolButton12->click();
        preview->close();
    });
    dlg.JvBitBtn2->click();
    QCOMPARE(messagesWhileOpen, 1);
    QVERIFY(stayedOpen);
    QCOMPARE(fake->prints, 2);
    // The preview passes its prepared report to the print.
    QVERIFY(fake->withPrepared);
    QCOMPARE(fake->printer, QStringLiteral("HP"));
    QCOMPARE(fake->top, 8000);
    QCOMPARE(fake->left, -2500);
}

void TestPrintSetup::previewFiles()
{
    TPreviewFrm preview(nullptr);
    QVERIFY(preview.ShowReport(*dm->RMReport1));
    QCOMPARE(preview.saveFilters(), QStringList{ReportEngine::preparedReportFilesText() + QStringLiteral(" (*.rmp)")});

    const QString saved = dir->filePath(QStringLiteral("cheque"));
    // The chosen name has no extension, and ".rmp" is added when saving.
    preview.chooseSaveFile = [&](const QStringList &, int *index) {
        *index = 1;
        return saved;
    };
    preview.ToolButton11->click();
    QVERIFY(QFile::exists(saved + QStringLiteral(".rmp")));

    // A file that is no prepared report is refused and the report shown stays.
    QFile bad(dir->filePath(QStringLiteral("bad.rmp")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not a report");
    bad.close();
    QString filter;
    preview.chooseOpenFile = [&](const QString &f) {
        filter = f;
        return bad.fileName();
    };
    preview.ToolButton10->click();
    QCOMPARE(env->messages->shown.size(), 1);
    QVERIFY(preview.RMPreview1->hasReport());
    QVERIFY(filter.endsWith(QStringLiteral(" (*.rmp)")));

    // The saved file loads in place of the report shown.
    QVERIFY(dm->RMReport1->loadFromData(simpleTemplate(ReportKind::FreeForm, QStringLiteral("另一张")), Section, nullptr));
    QVERIFY(preview.ShowReport(*dm->RMReport1));
    preview.chooseOpenFile = [&](const QString &) { return saved + QStringLiteral(".rmp"); };
    preview.ToolButton10->click();
    QCOMPARE(preview.RMPreview1->report().pages.value(0).items.value(0).text, QStringLiteral("支票"));
}

namespace {
// A prepared-report file made at test time: the file head, the size the stream states (4 bytes,
// big-endian) and a zlib stream of `items` text items on one page. The JSON is never held whole.
QByteArray preparedFileOf(qint64 items, quint32 statedSize)
{
    // The head is 7 bytes and the size takes 4 more, so the zlib stream starts at offset 11. The
    // oversized test reads from there and patches bytes 7 to 10.
    QByteArray out = QByteArrayLiteral("TFRMP1\n");
    // Most significant byte first: 1024 becomes 00 00 04 00.
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((statedSize >> shift) & 0xff);
    // Zero-initialised so that deflateInit uses zlib's default allocator; 9 is the highest
    // compression level.
    z_stream zs{};
    deflateInit(&zs, 9);
    // Output is drained in 64 KB pieces. A piece that comes back completely full means deflate may
    // hold more, so the loop repeats until one comes back short.
    auto feed = [&](const QByteArray &in, int flush) {
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        zs.avail_in = uInt(in.size());
        char buffer[64 * 1024];
        do {
            zs.next_out = reinterpret_cast<Bytef *>(buffer);
            zs.avail_out = sizeof buffer;
            deflate(&zs, flush);
            out.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
        } while (zs.avail_out == 0);
    };
    feed(R"({"name":"x","pictures":[],"pages":[{"w":210,"h":297,"items":[)", Z_NO_FLUSH);
    // Each item ends with a comma, so the line item fed last, which has no comma, closes the array
    // into valid JSON.
    const QByteArray item = R"({"k":0,"r":[10,10,50,8],"t":"支票","f":["Noto Sans CJK SC",9,false,false],"fl":129},)";
    // Items are fed in blocks of 4096. For 2,500,000 items that is 611 blocks, the last holding
    // 1,440 items.
    const qint64 perBlock = 4096;
    for (qint64 done = 0; done < items; done += perBlock)
        feed(item.repeated(qsizetype(std::min(perBlock, items - done))), Z_NO_FLUSH);
    feed(R"({"k":1,"l":[0,0,1,1],"lw":0.3,"c":0}]}]})", Z_FINISH);
    deflateEnd(&zs);
    return out;
}
} // namespace

void TestPrintSetup::oversizedPreviewFileIsRefused_data()
{
    QTest::addColumn<qint64>("items");
    QTest::addColumn<quint32>("statedSize");
    // About 100 bytes of JSON an item: 2.5 million items are some 250 MB of JSON in 0.5 MB of file.
    QTest::newRow("states 250 MB") << qint64(2'500'000) << quint32(250'000'000);
    // The stated 1 KB understates the contents, so a reader that trusts the stated size is not
    // enough.
    QTest::newRow("states 1 KB, unpacks to 250 MB") << qint64(2'500'000) << quint32(1024);
    // 0 means the test measures the true unpacked size and writes it into the head.
    QTest::newRow("within the size, too many items") << qint64(300'000) << quint32(0);
}

// A saved preview that would unpack into more than memory holds is refused with a message naming
// it; the report shown stays.
void TestPrintSetup::oversizedPreviewFileIsRefused()
{
    QFETCH(qint64, items);
    QFETCH(quint32, statedSize);
    QByteArray bytes = preparedFileOf(items, statedSize);
    // Inflates into a 64 MB buffer in one Z_FINISH call, which reaches Z_STREAM_END only if
    // everything fits. 300,000 items at about 100 bytes make some 30 MB, and the size is checked
    // to be under 32 MB, so the refusal has to come from the item count rather than the byte size.
    if (statedSize == 0) { // the true size
        z_stream zs{};
        QVERIFY(bytes.size() > 11);
        const QByteArray packed = bytes.mid(11);
        QByteArray json(64 << 20, Qt::Uninitialized);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
        zs.avail_in = uInt(packed.size());
        zs.next_out = reinterpret_cast<Bytef *>(json.data());
        zs.avail_out = uInt(json.size());
        inflateInit(&zs);
        QCOMPARE(inflate(&zs, Z_FINISH), Z_STREAM_END);
        const quint32 size = quint32(zs.total_out);
        inflateEnd(&zs);
        QVERIFY(size < (32u << 20));
        for (int i = 0; i < 4; ++i)
            bytes[7 + i] = char((size >> (24 - 8 * i)) & 0xff);
    }
    // The file itself stays under 2 MB, so only its unpacked contents can make it too large.
    QVERIFY(bytes.size() < (2 << 20));
    const QString file = dir->filePath(QStringLiteral("large.rmp"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    TPreviewFrm preview(nullptr);
    QVERIFY(preview.ShowReport(*dm->RMReport1));
    // The first item's text is kept to show that the same report is still displayed after the
    // refusal.
    const QString shown = preview.RMPreview1->report().pages.value(0).items.value(0).text;
    preview.chooseOpenFile = [&](const QString &) { return file; };
    env->messages->shown.clear();
    preview.ToolButton10->click();
    QCOMPARE(env->messages->shown.size(), 1);
    // The message names the full path of the file that was refused.
    QCOMPARE(env->messages->shown[0].first, QStringLiteral("报表预览文件“%1”太大，无法打开").arg(file));
    QVERIFY(preview.RMPreview1->hasReport());
    QCOMPARE(preview.RMPreview1->report().pages.value(0).items.value(0).text, shown);
}

void TestPrintSetup::previewOfAReportThatCannotBePrepared()
{
    // The memo names a variable that does not exist, so preparing the report fails before any
    // preview opens.
    QVERIFY(dm->RMReport1->loadFromData(simpleTemplate(ReportKind::FreeForm, QStringLiteral("[NoSuchVariable]")), Section, nullptr));
    TprintFrm dlg(nullptr);
    dlg.show();
    bool previewShown = false;
    QTimer::singleShot(0, this, [&] {
        if (auto *w = QApplication::activeModalWidget()) {
            previewShown = true;
            w->close();
        }
    });
    dlg.JvBitBtn2->click();
    // Lets the zero-time timer run while the locals it captures still exist, since no modal loop
    // ran to fire it.
    QCoreApplication::processEvents();
    QVERIFY(!previewShown);
    QCOMPARE(env->messages->shown.size(), 1);
    QVERIFY(env->messages->shown.first().first.contains(QStringLiteral("NoSuchVariable")));
    QVERIFY(dlg.isVisible());
}

void TestPrintSetup::showPrintSetup()
{
    QWidget owner;
    bool grid = false;
    // The QPointer becomes null once the dialog is deleted, which shows that ShowPrintSetup frees
    // it after it closes.
    QPointer<TprintFrm> shown;
    QTimer::singleShot(0, this, [&] {
        shown = qobject_cast<TprintFrm *>(QApplication::activeModalWidget());
        QVERIFY(shown);
        grid = shown->IsGridReport;
        QCOMPARE(shown->parentWidget(), &owner);
        shown->JvBitBtn3->click();
    });
    // The true flag must reach the dialog as IsGridReport, and the dialog's parent must be owner.
    ShowPrintSetup(&owner, true);
    QVERIFY(grid);
    QVERIFY(shown.isNull()); // freed after it closed
}

void TestPrintSetup::directReprint()
{
    // With no file, it prints on the default printer with zero offsets and no prepared report, and
    // an empty string means success.
    QCOMPARE(PrintWithStoredSettings(false), QString());
    QCOMPARE(fake->printer, QStringLiteral("Default Printer"));
    QCOMPARE(fake->top, 0);
    QCOMPARE(fake->left, 0);
    QVERIFY(!fake->withPrepared);

    store(QStringLiteral("PrinterName"), QStringLiteral("Canon"));
    store(QStringLiteral("mmPrintOffsetTop"), QStringLiteral("12345"));
    store(QStringLiteral("mmPrintOffsetLeft"), QStringLiteral("-70"));
    QCOMPARE(PrintWithStoredSettings(true), QString());
    QCOMPARE(fake->printedOn, dm->RMGridReport1);
    QCOMPARE(fake->printer, QStringLiteral("Canon"));
    // 12345 reaches the engine as it was stored, where the dialog would have rounded it to 12300.
    QCOMPARE(fake->top, 12345); // the stored integers, unchanged
    QCOMPARE(fake->left, -70);

    fake->succeed = false;
    // A failure returns the print's error text.
    QCOMPARE(PrintWithStoredSettings(false), QStringLiteral("打印机没有接受作业"));
    QVERIFY(env->messages->shown.isEmpty()); // the caller shows it
}

QTEST_MAIN(TestPrintSetup)
#include "tst_printsetup.moc"
