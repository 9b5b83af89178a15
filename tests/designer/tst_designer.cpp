// The template designer driven as a user drives it: mouse drags and arrow keys on the page, the
// property panel for one and several objects, undo and redo, the form's picture imported from a
// scan, template files saved and opened, a text that does not fit outlined in red, and an edit
// saved to the store that the real print queue prints with the field where it was moved.
#include "bills/print/ReportDesignerUnit.h"
#include "bills/print/designer/DesignerCanvas.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/MsgBox.h"
#include "data/Settings.h"
#include "data/TemplateStore.h"
#include "data/UserAction.h"
#include "libs/dataset/DataSet.h"
#include "libs/report/ReportEngine.h"
#include "libs/report/ReportPrinting.h"
#include "tests/report/PdfInk.h"
#include "tests/support/BillTestKit.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest>

namespace {

void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    edit->insert(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

void typeInto(QDoubleSpinBox *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestDesigner : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dragMoves_data();
    void dragMoves();
    void arrowKeys_data();
    void arrowKeys();
    void undoRedoRestores();
    void multiSelectionEdit();
    void variableInserted();
    void importedPictureIsBackground_data();
    void importedPictureIsBackground();
    void saveAsOpenRoundTrip();
    void damagedFileRefused_data();
    void damagedFileRefused();
    void overflowOutlined();
    void testPrintThroughSetup_data();
    void testPrintThroughSetup();
    void gridLinesAndCells();
    void movedFieldPrintsMoved();

private:
    // A designer on the shipped template of a code, shown, at 4 pixels per millimetre.
    std::unique_ptr<TReportDesignerFrm> openDesigner(const QString &code);
    QPoint viewPoint(TReportDesignerFrm &d, QPointF mm);
    int indexOf(TReportDesignerFrm &d, const QString &name);
    const ReportObject &object(TReportDesignerFrm &d, const QString &name);

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TDataM> dm;
    QTemporaryDir files;
};

void TestDesigner::init()
{
    env = std::make_unique<TestEnvironment>();
    folder = std::make_unique<ProgramFolder>();
    dm = std::make_unique<TDataM>(folder->path());
    QCOMPARE(dm->DataModuleCreate(), TDataM::StartResult::Ready);
    DataM = dm.get();
    CurrentUser = QStringLiteral("tester");
}

void TestDesigner::cleanup()
{
    DataM = nullptr;
    dm.reset();
    folder.reset();
}

std::unique_ptr<TReportDesignerFrm> TestDesigner::openDesigner(const QString &code)
{
    QString name;
    bool isGrid = false;
    DataM->LoadReportTemplate(code, name, isGrid);
    DataM->DesignTemplateTypeCode = code;
    auto d = std::make_unique<TReportDesignerFrm>(*DataM->engineFor(isGrid), nullptr);
    d->show();
    if (!QTest::qWaitForWindowExposed(d.get()))
        return nullptr;
    d->canvas()->setZoom(4.0 * 25.4 / d->canvas()->viewport()->logicalDpiX());
    return d;
}

QPoint TestDesigner::viewPoint(TReportDesignerFrm &d, QPointF mm)
{
    return d.canvas()->toView(mm).toPoint();
}

int TestDesigner::indexOf(TReportDesignerFrm &d, const QString &name)
{
    return d.document().findObject(name).second;
}

const ReportObject &TestDesigner::object(TReportDesignerFrm &d, const QString &name)
{
    return d.document().pages[0].objects[indexOf(d, name)];
}

void TestDesigner::dragMoves_data()
{
    QTest::addColumn<bool>("snap");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QPointF>("expected");
    // The payee box of the cheque is at 76.8, 20.5 mm; the drag is 40 and 20 pixels, 10 and 5 mm.
    QTest::newRow("free") << false << Qt::KeyboardModifiers() << QPointF(86.8, 25.5);
    QTest::newRow("snapped to whole millimetres") << true << Qt::KeyboardModifiers() << QPointF(87, 26);
    QTest::newRow("Alt moves freely") << true << Qt::KeyboardModifiers(Qt::AltModifier) << QPointF(86.8, 25.5);
}

void TestDesigner::dragMoves()
{
    QFETCH(bool, snap);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QPointF, expected);
    auto d = openDesigner(QStringLiteral("001"));
    QVERIFY(d);
    if (snap)
        d->ActSnap->trigger();
    const QRectF before = object(*d, QStringLiteral("Memo2")).rect;
    QWidget *view = d->canvas()->viewport();
    const QPoint start = viewPoint(*d, before.center());
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    QTest::mouseEvent(QTest::MouseMove, view, Qt::NoButton, modifiers, start + QPoint(20, 10));
    QTest::mouseEvent(QTest::MouseMove, view, Qt::NoButton, modifiers, start + QPoint(40, 20));
    QTest::mouseRelease(view, Qt::LeftButton, modifiers, start + QPoint(40, 20));
    const QRectF after = object(*d, QStringLiteral("Memo2")).rect;
    QCOMPARE(after.topLeft(), expected);
    QCOMPARE(after.size(), before.size());
    QCOMPARE(d->selectedObjects(), QList<int>{indexOf(*d, QStringLiteral("Memo2"))});
    QCOMPARE(d->LeftEdit->text().toDouble(), expected.x());
    QCOMPARE(d->undoStack()->count(), 1);
}

void TestDesigner::arrowKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QPointF>("step");
    QTest::newRow("right") << int(Qt::Key_Right) << Qt::KeyboardModifiers() << QPointF(0.1, 0);
    QTest::newRow("down") << int(Qt::Key_Down) << Qt::KeyboardModifiers() << QPointF(0, 0.1);
    QTest::newRow("Shift+left") << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::ShiftModifier) << QPointF(-1, 0);
    QTest::newRow("Shift+up") << int(Qt::Key_Up) << Qt::KeyboardModifiers(Qt::ShiftModifier) << QPointF(0, -1);
}

void TestDesigner::arrowKeys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QPointF, step);
    auto d = openDesigner(QStringLiteral("001"));
    QVERIFY(d);
    const QRectF before = object(*d, QStringLiteral("Memo2")).rect;
    QTest::mouseClick(d->canvas()->viewport(), Qt::LeftButton, {}, viewPoint(*d, before.center()));
    // Three presses, three steps, no drift of the decimals.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(d->canvas(), Qt::Key(key), modifiers);
    const QPointF moved = object(*d, QStringLiteral("Memo2")).rect.topLeft();
    QCOMPARE(moved, QPointF(std::round((before.x() + 3 * step.x()) * 100) / 100, std::round((before.y() + 3 * step.y()) * 100) / 100));
    QCOMPARE(d->undoStack()->count(), 3);
}

void TestDesigner::undoRedoRestores()
{
    auto d = openDesigner(QStringLiteral("002"));
    QVERIFY(d);
    const QByteArray original = d->document().toJson();
    QWidget *view = d->canvas()->viewport();
    // A drag, a content edit, a font size, a deletion.
    const QPoint start = viewPoint(*d, object(*d, QStringLiteral("skrzhMemo")).rect.center());
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    QTest::mouseMove(view, start + QPoint(30, 8));
    QTest::mouseRelease(view, Qt::LeftButton, {}, start + QPoint(30, 8));
    typeInto(d->ContentEdit, QStringLiteral("[skrzh]（账号）"));
    typeInto(d->SizeEdit, QStringLiteral("12"));
    QTest::mouseClick(view, Qt::LeftButton, {}, viewPoint(*d, object(*d, QStringLiteral("pjhmMemo")).rect.center()));
    d->canvas()->setFocus();
    QTest::keyClick(d.get(), Qt::Key_Delete);
    QVERIFY(d->document().findObject(QStringLiteral("pjhmMemo")).first < 0);
    const QByteArray edited = d->document().toJson();
    QCOMPARE(d->undoStack()->count(), 4);
    QVERIFY(edited != original);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(d.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(d->document().toJson(), original);
    QVERIFY(!d->isModified());
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(d.get(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(d->document().toJson(), edited);
    QCOMPARE(object(*d, QStringLiteral("skrzhMemo")).text, QStringLiteral("[skrzh]（账号）"));
}

void TestDesigner::multiSelectionEdit()
{
    auto d = openDesigner(QStringLiteral("002"));
    QVERIFY(d);
    QWidget *view = d->canvas()->viewport();
    const QStringList names = {QStringLiteral("CprMemo"), QStringLiteral("cprzhMemo"), QStringLiteral("cprbankMemo")};
    QTest::mouseClick(view, Qt::LeftButton, {}, viewPoint(*d, object(*d, names[0]).rect.center()));
    QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, viewPoint(*d, object(*d, names[1]).rect.center()));
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, viewPoint(*d, object(*d, names[2]).rect.center()));
    QCOMPARE(d->selectedObjects().size(), 3);
    // What the three share is shown; their contents differ and stay as they are.
    QCOMPARE(d->LeftEdit->text(), QStringLiteral("26.8"));
    QVERIFY(d->ContentEdit->text().isEmpty());
    QVERIFY(!d->NameEdit->isEnabled());
    typeInto(d->SizeEdit, QStringLiteral("12"));
    QTest::mouseClick(d->BoldCheck, Qt::LeftButton, {}, QPoint(8, d->BoldCheck->height() / 2));
    typeInto(d->WidthEdit, QStringLiteral("70"));
    for (const QString &name : names) {
        QCOMPARE(object(*d, name).font.size, 12.0);
        QVERIFY(object(*d, name).font.bold);
        QCOMPARE(object(*d, name).rect.width(), 70.0);
    }
    QCOMPARE(object(*d, QStringLiteral("CprMemo")).text, QStringLiteral("[cpr]"));
    QCOMPARE(object(*d, QStringLiteral("SkrMemo")).font.size, 10.0);
    // One step each, undone as one.
    QCOMPARE(d->undoStack()->count(), 3);
    d->ActUndo->trigger();
    QCOMPARE(object(*d, names[2]).rect.width(), 55.4);
}

void TestDesigner::variableInserted()
{
    auto d = openDesigner(QStringLiteral("002"));
    QVERIFY(d);
    // The deposit slip's list: its variables and the views its print needs.
    QStringList names;
    for (const DesignerVariable &v : d->variables())
        names << v.name;
    QVERIFY(names.contains(QStringLiteral("pjhm")) && names.contains(QStringLiteral("CprMemo")));
    d->selectObjects({indexOf(*d, QStringLiteral("notesMemo"))});
    const auto items = d->VariableList->findItems(QStringLiteral("[cprbank]"), Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    const QPoint at = d->VariableList->visualItemRect(items.first()).center();
    QTest::mouseClick(d->VariableList->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(d->VariableList->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(object(*d, QStringLiteral("notesMemo")).text, QStringLiteral("[cprbank]"));
    QCOMPARE(d->undoStack()->count(), 1);
}

void TestDesigner::importedPictureIsBackground_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("PNG") << QByteArray("PNG");
    QTest::newRow("BMP") << QByteArray("BMP");
}

void TestDesigner::importedPictureIsBackground()
{
    QFETCH(QByteArray, format);
    auto d = openDesigner(QStringLiteral("001"));
    QVERIFY(d);
    const int objects = int(d->document().pages[0].objects.size());
    // A scan of a 200 x 90 mm form at 200 dpi.
    QImage scan(1575, 709, QImage::Format_RGB32);
    scan.fill(QColor(0xee, 0xf4, 0xea));
    scan.setDotsPerMeterX(7874);
    scan.setDotsPerMeterY(7874);
    const QString path = files.filePath(QStringLiteral("scan.") + QString::fromLatin1(format).toLower());
    QVERIFY(scan.save(path, format.constData()));
    d->choosePicture = [&](const QString &) { return path; };
    env->messages->answers = {true}; // take the paper size from the scan
    QVERIFY(runUserAction([&] { d->ImportPictureClick(); }));
    const ReportPage &page = d->document().pages[0];
    QCOMPARE(page.width, 200.0);
    QCOMPARE(page.height, 90.0);
    QCOMPARE(page.objects.size(), objects); // the shipped picture is replaced, not doubled
    const ReportObject &picture = page.objects[0];
    QVERIFY(isFormPicture(picture));
    QCOMPARE(picture.rect, QRectF(0, 0, 200, 90));
    QVERIFY(picture.pictureData.startsWith("\x89PNG"));
    QCOMPARE(QImage::fromData(picture.pictureData).size(), scan.size());
    // It cannot be picked on the page, and a print leaves it out.
    QCOMPARE(d->canvas()->objectAt(QPointF(1, 1)), -1);
    runUserAction([&] { d->SaveClick(); });
    QString error;
    const auto prepared = DataM->RMReport1->prepare(&error);
    QVERIFY2(prepared, qPrintable(error));
    for (const PreparedItem &item : prepared->pages[0].items)
        if (item.kind == PreparedItem::Kind::Picture)
            QVERIFY(!item.printable);
    // Removed only on its own command, after a question.
    env->messages->answers = {true};
    QVERIFY(runUserAction([&] { d->RemovePictureClick(); }));
    QCOMPARE(d->document().pages[0].objects.size(), objects - 1);
}

void TestDesigner::saveAsOpenRoundTrip()
{
    auto d = openDesigner(QStringLiteral("003"));
    QVERIFY(d);
    const auto storedData = [] { return TemplateStore::findByCode(*DataM->ConnData, QStringLiteral("003"))->data; };
    const QByteArray stored = storedData();
    typeInto(d->PaperWidth, QStringLiteral("215"));
    const QString first = files.filePath(QStringLiteral("first.json"));
    const QString second = files.filePath(QStringLiteral("second"));
    d->chooseSaveFile = [&](const QString &) { return first; };
    QVERIFY(runUserAction([&] { d->SaveAsClick(); }));
    // Stores nothing and leaves the design unsaved.
    QVERIFY(d->isModified());
    QCOMPARE(storedData(), stored);
    QCOMPARE(fileBytes(first), d->document().toJson());

    d->undoStack()->undo();
    QCOMPARE(d->document().pages[0].width, 212.0);
    d->chooseOpenFile = [&](const QString &) { return first; };
    QVERIFY(runUserAction([&] { d->OpenClick(); }));
    QCOMPARE(d->document().pages[0].width, 215.0);
    QCOMPARE(d->PaperWidth->value(), 215.0);
    d->chooseSaveFile = [&](const QString &) { return second; };
    QVERIFY(runUserAction([&] { d->SaveAsClick(); }));
    QCOMPARE(fileBytes(second + QStringLiteral(".json")), fileBytes(first));
    QVERIFY(env->messages->shown.isEmpty());
}

void TestDesigner::damagedFileRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("mistake");
    QTest::newRow("not JSON") << QByteArray("{\"format\": \"tallyfern-report\", ") << QString();
    QTest::newRow("another format") << QByteArray("{\"format\": \"other\", \"version\": 1}") << QString();
    QTest::newRow("object without a name")
        << QByteArray("{\"format\":\"tallyfern-report\",\"version\":1,\"kind\":\"freeform\",\"pages\":[{\"width\":100,"
                      "\"height\":50,\"objects\":[{\"type\":\"text\",\"x\":1,\"y\":1,\"w\":10,\"h\":5}]}]}")
        << QStringLiteral("name");
    QTest::newRow("a bad expression")
        << QByteArray("{\"format\":\"tallyfern-report\",\"version\":1,\"kind\":\"freeform\",\"pages\":[{\"width\":100,"
                      "\"height\":50,\"objects\":[{\"type\":\"text\",\"name\":\"Bad\",\"text\":\"[IIF(1\"}]}]}")
        << QStringLiteral("Bad");
    QTest::newRow("a grid template")
        << QByteArray("{\"format\":\"tallyfern-report\",\"version\":1,\"kind\":\"grid\",\"pages\":[{\"width\":100,"
                      "\"height\":50,\"grid\":{\"columns\":[10],\"rows\":[5]},\"objects\":[]}]}")
        << QString();
}

void TestDesigner::damagedFileRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, mistake);
    auto d = openDesigner(QStringLiteral("001"));
    QVERIFY(d);
    typeInto(d->PaperHeight, QStringLiteral("85"));
    const QByteArray design = d->document().toJson();
    const QString path = files.filePath(QStringLiteral("damaged.json"));
    writeFile(path, content);
    d->chooseOpenFile = [&](const QString &) { return path; };
    QVERIFY(!runUserAction([&] { d->OpenClick(); }));
    QCOMPARE(env->messages->shown.size(), 1);
    const QString message = env->messages->shown[0].first;
    QCOMPARE(env->messages->shown[0].second, int(MsgError));
    QVERIFY2(message.contains(QStringLiteral("damaged.json")), qPrintable(message));
    QVERIFY2(message.contains(mistake), qPrintable(message));
    QCOMPARE(d->document().toJson(), design);
    QCOMPARE(d->undoStack()->count(), 1);
}

void TestDesigner::overflowOutlined()
{
    auto d = openDesigner(QStringLiteral("002"));
    QVERIFY(d);
    const int index = indexOf(*d, QStringLiteral("pjzsMemo")); // 12.4 x 7 mm, shrinks to fit
    QVERIFY(!d->overflowingObjects().contains(index));
    d->selectObjects({index});
    typeInto(d->ContentEdit, QStringLiteral("[pjzs]张，另附清单共计二十三页请核对"));
    QVERIFY(d->overflowingObjects().contains(index));
    QVERIFY2(d->StatusLabel->text().contains(QStringLiteral("pjzsMemo")), qPrintable(d->StatusLabel->text()));
    // The page shows it: red pixels along the box's edge.
    const QImage shot = d->canvas()->viewport()->grab().toImage();
    const QRectF box(d->canvas()->toView(object(*d, QStringLiteral("pjzsMemo")).rect.topLeft()),
                     d->canvas()->toView(object(*d, QStringLiteral("pjzsMemo")).rect.bottomRight()));
    int red = 0;
    for (int x = int(box.left()); x <= int(box.right()); ++x) {
        const QColor c = shot.pixelColor(x, int(box.top()) - 1);
        if (c.red() > 180 && c.green() < 60 && c.blue() < 60)
            ++red;
    }
    QVERIFY2(red > box.width() / 2, qPrintable(QString::number(red)));
    // Made large enough to wrap, it fits.
    QTest::mouseClick(d->WrapCheck, Qt::LeftButton, {}, QPoint(8, d->WrapCheck->height() / 2));
    typeInto(d->HeightEdit, QStringLiteral("20"));
    typeInto(d->WidthEdit, QStringLiteral("40"));
    QVERIFY(!d->overflowingObjects().contains(index));
}

void TestDesigner::testPrintThroughSetup_data()
{
    QTest::addColumn<bool>("calibration");
    QTest::newRow("test print") << false;
    QTest::newRow("calibration page") << true;
}

void TestDesigner::testPrintThroughSetup()
{
    QFETCH(bool, calibration);
    auto d = openDesigner(QStringLiteral("001"));
    QVERIFY(d);
    const QByteArray engineBefore = DataM->RMReport1->saveToData();
    // The offsets stored for the template are the ones the print set-up offers.
    IniWriteString(PrintCfgFile(), DataM->RMReport1->reportName(), QStringLiteral("mmPrintOffsetTop"), QStringLiteral("5000"));
    typeInto(d->LeftEdit, QString()); // nothing selected: nothing happens
    d->selectObjects({indexOf(*d, QStringLiteral("Memo2"))});
    typeInto(d->LeftEdit, QStringLiteral("80"));
    auto *capture = new BillTestKit::CapturingPrints;
    auto previous = setPrintServices(std::unique_ptr<PrintServices>(capture));
    QString offsetShown;
    BillTestKit::ModalAnswers<TprintFrm> answers({[&](TprintFrm *p) {
        offsetShown = p->OffsetTopEdit->text();
        p->JvBitBtn1->click();
    }});
    QVERIFY(runUserAction([&] { (calibration ? d->ActCalibration : d->ActTestPrint)->trigger(); }));
    const auto kept = setPrintServices(std::move(previous)); // the capture lives on here
    QCOMPARE(capture->printed, 1);
    QCOMPARE(offsetShown, QStringLiteral("0.50"));
    const PreparedPage &page = capture->pages.pages.value(0);
    QCOMPARE(page.size, QSizeF(240, 80));
    bool memo2 = false;
    int lines = 0;
    for (const PreparedItem &item : page.items) {
        lines += item.kind == PreparedItem::Kind::Line;
        if (item.kind == PreparedItem::Kind::Text && !item.text.isEmpty() && qAbs(item.rect.x() - 80) < 0.01) {
            memo2 = true;
            // The sample value of the payee, or the field's name on the calibration page.
            QCOMPARE(item.text, calibration ? QStringLiteral("Memo2") : QStringLiteral("收款人"));
        }
    }
    QVERIFY(memo2);
    if (calibration)
        QVERIFY2(lines > 60, qPrintable(QString::number(lines)));
    // The engine has its template back; the edit is still the designer's only.
    QCOMPARE(DataM->RMReport1->saveToData(), engineBefore);
    QVERIFY(d->isModified());
}

void TestDesigner::gridLinesAndCells()
{
    DataM->DesignTemplateTypeCode = QStringLiteral("001");
    DataM->RMGridReport1->newReport();
    TReportDesignerFrm d(*DataM->RMGridReport1, nullptr);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.canvas()->setZoom(4.0 * 25.4 / d.canvas()->viewport()->logicalDpiX());
    QVERIFY(d.GridPanel->isVisible());
    // Two columns and two rows typed in the panel; the grid starts at 10, 10 mm.
    typeInto(d.GridColumnsEdit, QStringLiteral("40, 30"));
    typeInto(d.GridRowsEdit, QStringLiteral("8，12"));
    QCOMPARE(d.document().pages[0].grid->columns, (QList<double>{40, 30}));
    QCOMPARE(d.document().pages[0].grid->rows, (QList<double>{8, 12}));
    // A double click on an empty cell makes an object there; a money box takes the next free one.
    QWidget *view = d.canvas()->viewport();
    QTest::mouseDClick(view, Qt::LeftButton, {}, d.canvas()->toView(QPointF(60, 25)).toPoint());
    QCOMPARE(d.document().pages[0].objects.size(), 1);
    QCOMPARE(d.document().pages[0].objects[0].cell->column, 1);
    QCOMPARE(d.document().pages[0].objects[0].cell->row, 1);
    d.addObject(ReportObject::Type::Money);
    QCOMPARE(d.document().pages[0].objects[1].cell->row, 0);
    QCOMPARE(d.document().pages[0].objects[1].cell->column, 0);
    // The line between the columns dragged 8 mm to the right: the first column widens, the
    // cell objects follow.
    const QPoint line = d.canvas()->toView(QPointF(50, 12)).toPoint();
    QTest::mousePress(view, Qt::LeftButton, {}, line);
    QTest::mouseMove(view, line + QPoint(32, 0));
    QTest::mouseRelease(view, Qt::LeftButton, {}, line + QPoint(32, 0));
    QCOMPARE(d.document().pages[0].grid->columns, (QList<double>{48, 30}));
    QCOMPARE(d.GridColumnsEdit->text(), QStringLiteral("48, 30"));
    QCOMPARE(d.document().pages[0].objects[0].rect.left(), 58.0);
    d.undoStack()->undo();
    QCOMPARE(d.document().pages[0].grid->columns, (QList<double>{40, 30}));
    // A row that still holds an object cannot go.
    typeInto(d.GridRowsEdit, QStringLiteral("8"));
    QCOMPARE(env->messages->shown.size(), 1);
    QCOMPARE(d.document().pages[0].grid->rows.size(), 2);
    runUserAction([&] { d.SaveClick(); });
}

void TestDesigner::movedFieldPrintsMoved()
{
    const QString queue = qEnvironmentVariable("TALLYFERN_TEST_PRINTER");
    if (queue.isEmpty() || !ReportPrinting::printerNames().contains(queue))
        QSKIP("no print queue: set TALLYFERN_TEST_PRINTER (scripts/start-cups.sh makes one)");
    if (!PdfInk::available())
        QSKIP("pdftoppm (poppler-utils) is not installed");
    // Prints the stored cheque with only its year field, returns the year's ink on the page.
    const auto printYear = [&]() -> QRect {
        QString name, error;
        bool isGrid = false;
        DataM->LoadReportTemplate(QStringLiteral("001"), name, isGrid);
        ReportEngine &engine = *DataM->RMReport1;
        for (const ReportObject &o : engine.document().pages[0].objects)
            if (o.name != u"year")
                engine.setViewPrintable(o.name, false);
        engine.setValue(QStringLiteral("date"), ReportValue::dateTime(QDateTime(QDate(2026, 12, 12), QTime())));
        engine.setPrinterName(queue);
        if (!engine.print(&error)) {
            qWarning() << error;
            return {};
        }
        const QString spooled = QStringLiteral("/var/spool/cups/d%1-001").arg(engine.lastJobId().section(u'-', -1).toInt(), 5, 10, QChar(u'0'));
        if (!QTest::qWaitFor([&] { return QFile::exists(spooled); }, 10000))
            return {};
        return PdfInk::inkBox(PdfInk::render(spooled, 254));
    };
    const QRect before = printYear();
    QVERIFY(!before.isNull());

    // The designer, opened for the stored cheque as template management opens it for a change.
    if (!DataM->BasicReportTable->isActive())
        DataM->BasicReportTable->open();
    QVERIFY(DataM->BasicReportTable->locate(QStringLiteral("TemplateCode"), {QStringLiteral("001")}));
    DataM->IsNewTemplate = false;
    DataM->SaveBackupToo = false;
    DataM->DesignIsGrid = false;
    DataM->DesignTemplateCode = QStringLiteral("001");
    DataM->DesignTemplateTypeCode = QStringLiteral("001");
    DataM->DesignTemplateName = DataM->BasicReportTable->value(QStringLiteral("TemplateName")).toString();
    DataM->DesignNoDelete = true;
    DataM->DesignDisplay = true;
    DataM->DesignMulCurrency = true;
    auto d = openDesigner(QStringLiteral("001"));
    QVERIFY(d);
    QWidget *view = d->canvas()->viewport();
    const QPoint start = viewPoint(*d, object(*d, QStringLiteral("year")).rect.center());
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    QTest::mouseMove(view, start + QPoint(40, 60));
    QTest::mouseMove(view, start + QPoint(80, 120));
    QTest::mouseRelease(view, Qt::LeftButton, {}, start + QPoint(80, 120)); // 20 mm right, 30 mm down
    QCOMPARE(object(*d, QStringLiteral("year")).rect.topLeft(), QPointF(108.8, 43.5));
    runUserAction([&] { d->SaveClick(); });
    QVERIFY(!d->isModified());
    d.reset();

    const QRect after = printYear();
    QVERIFY(!after.isNull());
    // 254 dpi: ten pixels to the millimetre.
    QVERIFY2(qAbs(after.left() - before.left() - 200) <= 2 && qAbs(after.top() - before.top() - 300) <= 2,
             qPrintable(QStringLiteral("%1,%2 -> %3,%4").arg(before.left()).arg(before.top()).arg(after.left()).arg(after.top())));
}

QTEST_MAIN(TestDesigner)
#include "tst_designer.moc"
