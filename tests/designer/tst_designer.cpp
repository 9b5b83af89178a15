// The template designer driven as a user drives it: mouse drags and arrow keys on the page, the
// property panel for one and several objects, undo and redo, the form's picture imported from a
// scan or a photo at the size the clerk confirms, template files saved and opened, a text that
// does not fit outlined in red, the rulers against the cursor's position, fields named in Chinese
// on the page, in the panel and on the calibration page, snapping to other fields, the zoom, Tab
// through the fields, the marks of unsaved changes and the question on closing, the skins, and an
// edit saved to the store that the real print queue prints with the field where it was moved.
#include "bills/print/ReportDesignerUnit.h"
#include "bills/print/designer/DesignerCanvas.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/Settings.h"
#include "data/TemplateStore.h"
#include "data/UserAction.h"
#include "libs/dataset/DataSet.h"
#include "libs/report/ReportTexts.h"
#include "bills/print/designer/PictureSizeDialog.h"
#include "ui/Skins.h"
#include "libs/report/ReportEngine.h"
#include "libs/report/ReportPrinting.h"
#include "libs/report/ReportRenderer.h"
#include "tests/report/PdfInk.h"
#include "tests/support/BillTestKit.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QBuffer>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QtEndian>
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

// A picture file as most phone photos are: no resolution in it. Qt writes one into every PNG
// (pHYs) and JPEG (JFIF density); it is taken out again.
QByteArray withoutResolution(QByteArray bytes)
{
    if (bytes.startsWith("\x89PNG")) {
        for (qsizetype at = 8; at + 8 <= bytes.size();) {
            const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
            if (bytes.mid(at + 4, 4) == "pHYs") {
                bytes.remove(at, 12 + length);
                continue;
            }
            at += 12 + length;
        }
    } else {
        const qsizetype jfif = bytes.indexOf(QByteArray("JFIF", 5));
        if (jfif > 0)
            bytes[jfif + 7] = 0; // density unit: none, only the proportions
    }
    return bytes;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The horizontal position the status bar shows ("横 59.8  纵 40 毫米").
double shownX(const QLabel *position)
{
    static const QRegularExpression x(QStringLiteral("[横橫]\\s*(-?[0-9.]+)"));
    const auto m = x.match(position->text());
    return m.hasMatch() ? m.captured(1).toDouble() : -1e9;
}

bool isTickGrey(QColor c)
{
    return c.red() == 0x80 && c.green() == 0x80 && c.blue() == 0x80;
}

bool isRed(QColor c)
{
    return c.red() > 180 && c.green() < 60 && c.blue() < 60;
}

bool isGuide(QColor c)
{
    return c.red() > 180 && c.green() < 60 && c.blue() > 100;
}

void wheel(QWidget *view, QPoint at, QPoint angle, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent e(at, view->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &e);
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
    void fitsOnTheScreen();
    void rulersFollowThePage_data();
    void rulersFollowThePage();
    void snapsToOtherFields_data();
    void snapsToOtherFields();
    void zoomFollowsTheWheel();
    void tabCyclesTheFields();
    void fieldsNamedInChinese_data();
    void fieldsNamedInChinese();
    void unsavedChangesShown();
    void closingAsks_data();
    void closingAsks();
    void dialogsRememberTheFolder();
    void zeroWidthFieldFlagged();
    void nothingCutUnderSkins_data();
    void nothingCutUnderSkins();
    void arrowKeys_data();
    void arrowKeys();
    void undoRedoRestores();
    void multiSelectionEdit();
    void variableInserted();
    void importedPictureIsBackground_data();
    void importedPictureIsBackground();
    void pictureSizeAskedBeforeItIsPlaced_data();
    void pictureSizeAskedBeforeItIsPlaced();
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
    void useLanguage(int language);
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
    Skins::loadDefault();
    if (Language != 0)
        useLanguage(0);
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

// The texts of a language, as a switch of language gives them to the designer.
void TestDesigner::useLanguage(int language)
{
    Language = language;
    setReportLanguage(language);
    dm->TranslateStrings();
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
    // The payee box of the cheque is at 76.8, 20.5 mm; the drag is 40 and 200 pixels, 10 and
    // 50 mm, to the empty foot of the form, away from the other fields' edges.
    QTest::newRow("free") << false << Qt::KeyboardModifiers() << QPointF(86.8, 70.5);
    QTest::newRow("snapped to whole millimetres") << true << Qt::KeyboardModifiers() << QPointF(87, 71);
    QTest::newRow("Alt moves freely") << true << Qt::KeyboardModifiers(Qt::AltModifier) << QPointF(86.8, 70.5);
    // Desktops take Alt+drag for moving windows; Ctrl, held while dragging, is the program's.
    QTest::newRow("Ctrl moves freely") << true << Qt::KeyboardModifiers(Qt::ControlModifier) << QPointF(86.8, 70.5);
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
    QTest::mouseEvent(QTest::MouseMove, view, Qt::NoButton, modifiers, start + QPoint(20, 100));
    QTest::mouseEvent(QTest::MouseMove, view, Qt::NoButton, modifiers, start + QPoint(40, 200));
    QTest::mouseRelease(view, Qt::LeftButton, modifiers, start + QPoint(40, 200));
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
    // The size the scan states is offered and taken.
    BillTestKit::ModalAnswers<PictureSizeDialog> answers({[](PictureSizeDialog *dialog) { dialog->OkButton->click(); }});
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
        << QStringLiteral("缺少名称");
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
    QVERIFY2(d->StatusLabel->text().contains(QStringLiteral("“票据张数”")), qPrintable(d->StatusLabel->text()));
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
    const QRectF amount = object(*d, QStringLiteral("MoneyMemo1")).rect;
    QStringList inCells;
    int cellLines = 0;
    for (const PreparedItem &item : page.items) {
        lines += item.kind == PreparedItem::Kind::Line;
        if (item.kind == PreparedItem::Kind::Text && !item.text.isEmpty() && qAbs(item.rect.x() - 80) < 0.01) {
            memo2 = true;
            // The sample value of the payee, or the field's name on the calibration page.
            QCOMPARE(item.text, QStringLiteral("收款人"));
        }
        if (item.kind == PreparedItem::Kind::Text && !item.text.isEmpty() && amount.contains(item.rect.center()))
            inCells << item.text;
        if (item.kind == PreparedItem::Kind::Line && item.line.dx() == 0 && item.line.x1() > amount.left() + 0.5
            && item.line.x1() < amount.right() - 0.5 && qAbs(item.line.y1() - amount.top()) < 0.01)
            ++cellLines;
    }
    QVERIFY(memo2);
    // Every one of the eleven amount cells holds a sample digit (the symbol takes the first on
    // the test print); on the calibration page each cell is outlined.
    QCOMPARE(inCells.size(), 11);
    QCOMPARE(inCells.first(), calibration ? QStringLiteral("1") : QStringLiteral("￥"));
    if (calibration) {
        QVERIFY2(lines > 60, qPrintable(QString::number(lines)));
        QCOMPARE(cellLines, 10);
    }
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
    // Ctrl held: moved freely, not snapped to the fields it passes.
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    QTest::mouseEvent(QTest::MouseMove, view, Qt::NoButton, Qt::ControlModifier, start + QPoint(40, 60));
    QTest::mouseEvent(QTest::MouseMove, view, Qt::NoButton, Qt::ControlModifier, start + QPoint(80, 120));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::ControlModifier, start + QPoint(80, 120)); // 20 mm right, 30 mm down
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

// On a screen smaller than its usual size (the test screen is 800 x 600) the designer opens
// maximised rather than with its bottom rows and title bar off the screen.
void TestDesigner::fitsOnTheScreen()
{
    auto d = openDesigner(QStringLiteral("001"));
    QVERIFY(d);
    const QRect room = d->screen()->availableGeometry();
    QVERIFY2(d->isMaximized() || room.contains(d->frameGeometry()),
             qPrintable(QStringLiteral("%1x%2 on %3x%4").arg(d->width()).arg(d->height()).arg(room.width()).arg(room.height())));
}

void TestDesigner::rulersFollowThePage_data()
{
    QTest::addColumn<QString>("zoom"); // as typed into the zoom box
    QTest::addColumn<bool>("scrolled");
    QTest::newRow("fit width") << QStringLiteral("适合宽度") << false;
    QTest::newRow("50%") << QStringLiteral("50%") << false;
    QTest::newRow("100%") << QStringLiteral("100%") << false;
    QTest::newRow("150%") << QStringLiteral("150%") << false;
    QTest::newRow("400%, scrolled to the right") << QStringLiteral("400%") << true;
}

// The rulers' millimetres are the page's: the 10-mm mark under the cursor is where the status
// bar says the cursor is, and the rulers mark the cursor.
void TestDesigner::rulersFollowThePage()
{
    QFETCH(QString, zoom);
    QFETCH(bool, scrolled);
    auto d = openDesigner(QStringLiteral("001"));
    QVERIFY(d);
    typeText(d->ZoomBox, zoom);
    QTest::keyClick(d->ZoomBox->lineEdit(), Qt::Key_Return);
    DesignerCanvas *canvas = d->canvas();
    QWidget *view = canvas->viewport();
    if (scrolled) {
        for (int i = 0; i < 12; ++i)
            wheel(view, view->rect().center(), QPoint(-120, 0), Qt::NoModifier);
        QVERIFY(canvas->horizontalScrollBar()->value() > 0);
    }
    const double ppm = canvas->pixelsPerMm();
    const QPointF middle = canvas->toPage(QRectF(view->rect()).center());
    const double mm = std::round(middle.x() / 10) * 10;
    // A height on the page that the view shows, whatever the window's size.
    const double down = std::clamp(middle.y(), 5.0, 75.0);
    const QPoint at(int(std::floor(canvas->toView(QPointF(mm, down)).x())), int(canvas->toView(QPointF(mm, down)).y()));
    QTest::mouseMove(view, at);
    // The status bar, to within half a pixel of the screen.
    const double shown = shownX(d->PositionLabel);
    QVERIFY2(qAbs(shown - mm) <= qMax(0.2, 0.5 / ppm + 0.05),
             qPrintable(QStringLiteral("%1 shown for %2 mm").arg(shown).arg(mm)));
    auto *ruler = d->findChild<QWidget *>(QStringLiteral("TopRuler"));
    QVERIFY(ruler);
    const int x = ruler->mapFromGlobal(view->mapToGlobal(at)).x();
    // The cursor's mark on the ruler.
    QImage image = ruler->grab().toImage();
    QVERIFY2(isRed(image.pixelColor(x, 12)), qPrintable(image.pixelColor(x, 12).name()));
    // Away from the page, the 10-mm mark is there: a long tick down the ruler.
    QTest::mouseMove(view, QPoint(2, 2));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    image = ruler->grab().toImage();
    for (int y = 3; y < 20; ++y)
        QVERIFY2(isTickGrey(image.pixelColor(x, y)),
                 qPrintable(QStringLiteral("no tick at %1 mm (pixel %2, row %3)").arg(mm).arg(x).arg(y)));
    QVERIFY(!isTickGrey(image.pixelColor(x + 1, 6)) && !isTickGrey(image.pixelColor(x - 1, 6)));
}

void TestDesigner::snapsToOtherFields_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<double>("left");
    QTest::addColumn<bool>("guide");
    // The use field (74.8 mm) dragged 6 pixels, 1.5 mm, right: within reach of the left edge
    // the payee and the amount in words share (76.8 mm).
    QTest::newRow("snaps to the column") << Qt::KeyboardModifiers() << 76.8 << true;
    QTest::newRow("Ctrl moves freely") << Qt::KeyboardModifiers(Qt::ControlModifier) << 76.3 << false;
}

void TestDesigner::snapsToOtherFields()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(double, left);
    QFETCH(bool, guide);
    auto d = openDesigner(QStringLiteral("001"));
    QVERIFY(d);
    QWidget *view = d->canvas()->viewport();
    const QPoint start = viewPoint(*d, object(*d, QStringLiteral("yongtu")).rect.center());
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    QTest::mouseEvent(QTest::MouseMove, view, Qt::NoButton, modifiers, start + QPoint(4, 0));
    QTest::mouseEvent(QTest::MouseMove, view, Qt::NoButton, modifiers, start + QPoint(6, 0));
    // While it snaps, a guide line runs down the page through the edge it meets.
    const QImage shot = view->grab().toImage();
    const int gx = int(std::floor(d->canvas()->toView(QPointF(76.8, 0)).x()));
    int marked = 0;
    for (int y = 0; y < shot.height(); ++y)
        marked += isGuide(shot.pixelColor(gx, y));
    QCOMPARE(marked > shot.height() / 4, guide);
    QTest::mouseRelease(view, Qt::LeftButton, modifiers, start + QPoint(6, 0));
    QCOMPARE(object(*d, QStringLiteral("yongtu")).rect.left(), left);
}

// Ctrl and the wheel zoom about the point under the cursor, and the zoom box tells the zoom.
void TestDesigner::zoomFollowsTheWheel()
{
    auto d = openDesigner(QStringLiteral("001"));
    QVERIFY(d);
    typeText(d->ZoomBox, QStringLiteral("100%"));
    QTest::keyClick(d->ZoomBox->lineEdit(), Qt::Key_Return);
    DesignerCanvas *canvas = d->canvas();
    QWidget *view = canvas->viewport();
    const QPoint at = viewPoint(*d, QPointF(150, 40));
    const QPointF before = canvas->toPage(at);
    wheel(view, at, QPoint(0, 120), Qt::ControlModifier);
    QCOMPARE(d->ZoomBox->currentText(), QStringLiteral("125%"));
    // Across, where the page is wider than the view (it is not as high).
    QVERIFY(canvas->horizontalScrollBar()->maximum() > 0);
    QVERIFY(qAbs(canvas->toPage(at).x() - before.x()) < 1 / canvas->pixelsPerMm());
    wheel(view, at, QPoint(0, -120), Qt::ControlModifier);
    wheel(view, at, QPoint(0, -120), Qt::ControlModifier);
    QCOMPARE(d->ZoomBox->currentText(), QStringLiteral("80%"));
    // A zoom of one's own, typed.
    typeText(d->ZoomBox, QStringLiteral("130"));
    QTest::keyClick(d->ZoomBox->lineEdit(), Qt::Key_Return);
    QCOMPARE(canvas->zoom(), 1.3);
    QCOMPARE(d->ZoomBox->currentText(), QStringLiteral("130%"));
}

// Tab and Shift+Tab walk the fields in the page's order, so one hidden under another is reached.
void TestDesigner::tabCyclesTheFields()
{
    auto d = openDesigner(QStringLiteral("001"));
    QVERIFY(d);
    const int fields = int(d->document().pages[0].objects.size());
    // Two new fields on the same spot: the second hides the first.
    QTest::mouseClick(d->Palette->widgetForAction(d->ActAddText), Qt::LeftButton);
    QTest::mouseClick(d->Palette->widgetForAction(d->ActAddText), Qt::LeftButton);
    const int hidden = fields, top = fields + 1;
    QCOMPARE(d->document().pages[0].objects[hidden].rect, d->document().pages[0].objects[top].rect);
    QWidget *view = d->canvas()->viewport();
    QTest::mouseClick(view, Qt::LeftButton, {}, viewPoint(*d, d->document().pages[0].objects[top].rect.center()));
    QCOMPARE(d->selectedObjects(), QList<int>{top});
    QTest::keyClick(d->canvas(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(d->selectedObjects(), QList<int>{hidden});
    QTest::keyClick(d->canvas(), Qt::Key_Tab);
    QTest::keyClick(d->canvas(), Qt::Key_Tab);
    QCOMPARE(d->selectedObjects(), QList<int>{1}); // round to the first field; the form picture is skipped
    QCOMPARE(d->FieldCaption->text(), d->fieldCaption(d->document().pages[0].objects[1]));
    QVERIFY(d->canvas()->hasFocus());
    // Ctrl+Tab leaves the page.
    QTest::keyClick(d->canvas(), Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(!d->canvas()->hasFocus());
}

void TestDesigner::fieldsNamedInChinese_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("captions");
    const QStringList names = {QStringLiteral("year"), QStringLiteral("Memo2"), QStringLiteral("DXMemo"),
                               QStringLiteral("MoneyMemo1"), QStringLiteral("Lskr"), QStringLiteral("Lmoney")};
    QTest::newRow("Simplified") << 0 << names
                                << QStringList{QStringLiteral("出票日期·年"), QStringLiteral("收款人"), QStringLiteral("金额(大写)"),
                                               QStringLiteral("金额(小写)"), QStringLiteral("存根收款人"),
                                               QStringLiteral("货币符号、金额(小写)")};
    QTest::newRow("Traditional") << 1 << names
                                 << QStringList{QStringLiteral("出票日期·年"), QStringLiteral("收款人"), QStringLiteral("金額(大寫)"),
                                                QStringLiteral("金額(小寫)"), QStringLiteral("存根收款人"),
                                                QStringLiteral("貨幣符號、金額(小寫)")};
}

// Every field by what it prints: in the panel, in a tooltip on the page and on the calibration
// page; the internal name and the expression under 高级.
void TestDesigner::fieldsNamedInChinese()
{
    QFETCH(int, language);
    QFETCH(QStringList, names);
    QFETCH(QStringList, captions);
    useLanguage(language);
    auto d = openDesigner(QStringLiteral("001"));
    QVERIFY(d);
    QWidget *view = d->canvas()->viewport();
    QVERIFY(!d->NameEdit->isVisible() && !d->ContentEdit->isVisible());
    for (int i = 0; i < names.size(); ++i) {
        const QPoint at = viewPoint(*d, object(*d, names[i]).rect.center());
        QTest::mouseClick(view, Qt::LeftButton, {}, at);
        QCOMPARE(d->FieldCaption->text(), captions[i]);
        QHelpEvent help(QEvent::ToolTip, at, view->mapToGlobal(at));
        QApplication::sendEvent(view, &help);
        QCOMPARE(QToolTip::text(), captions[i]);
    }
    QTest::mouseClick(d->AdvancedButton, Qt::LeftButton);
    QVERIFY(d->NameEdit->isVisible());
    QCOMPARE(d->NameEdit->text(), names.last());
    QCOMPARE(d->ContentEdit->text(), object(*d, names.last()).text);

    // The calibration page names every printed field so, and never by its internal name.
    QStringList labels;
    const ReportDocument calibration = d->calibrationDocument();
    for (const ReportObject &o : calibration.pages[0].objects)
        if (o.type == ReportObject::Type::Text && !o.text.isEmpty())
            labels << o.text;
    for (const QString &caption : captions)
        QVERIFY2(labels.contains(caption), qPrintable(caption));
    for (const ReportObject &o : d->document().pages[0].objects)
        QVERIFY2(!labels.contains(o.name), qPrintable(o.name));
    // Each name can be read: none runs into another (the year's long name in its small box
    // beside the month's) or over the digits of an amount.
    QList<QPair<QString, QRectF>> inked;
    QList<QRectF> digits;
    for (const ReportObject &o : calibration.pages[0].objects) {
        if (o.type == ReportObject::Type::Money)
            digits << o.rect;
        else if (o.type == ReportObject::Type::Text && o.font.size == 6 && !o.text.isEmpty())
            inked.append({o.text, QRectF(o.rect.topLeft(), QSizeF(reportTextWidth(o.text, o.font, 6), 2.2))});
    }
    QCOMPARE(digits.size(), 1);
    for (int i = 0; i < inked.size(); ++i) {
        QVERIFY2(!inked[i].second.intersects(digits[0]), qPrintable(inked[i].first));
        for (int j = i + 1; j < inked.size(); ++j)
            QVERIFY2(!inked[i].second.intersects(inked[j].second), qPrintable(inked[i].first + u'/' + inked[j].first));
    }

    // A damaged file names the field and says what is wrong, in words.
    const QString path = files.filePath(QStringLiteral("damaged.json"));
    QJsonObject root = QJsonDocument::fromJson(d->document().toJson()).object();
    QJsonArray pages = root[QStringLiteral("pages")].toArray();
    QJsonObject page = pages[0].toObject();
    QJsonArray objects = page[QStringLiteral("objects")].toArray();
    for (int i = 0; i < objects.size(); ++i) {
        QJsonObject o = objects[i].toObject();
        if (o[QStringLiteral("name")] == QStringLiteral("MoneyMemo1")) {
            o[QStringLiteral("cells")] = 40;
            objects[i] = o;
        }
    }
    page[QStringLiteral("objects")] = objects;
    pages[0] = page;
    root[QStringLiteral("pages")] = pages;
    writeFile(path, QJsonDocument(root).toJson());
    d->chooseOpenFile = [&](const QString &) { return path; };
    QVERIFY(!runUserAction([&] { d->OpenClick(); }));
    const QString message = env->messages->shown.last().first;
    QVERIFY2(message.contains(captions[3]) && message.contains(language == 1 ? QStringLiteral("金額格數") : QStringLiteral("金额格数"))
                 && !message.contains(QStringLiteral("MoneyMemo1")) && !message.contains(QStringLiteral("cells")),
             qPrintable(message));
}

// The title and the status bar tell that changes are not saved yet, and that a save happened.
void TestDesigner::unsavedChangesShown()
{
    auto d = openDesigner(QStringLiteral("001"));
    QVERIFY(d);
    QVERIFY(d->windowTitle().contains(QStringLiteral("[*]")));
    QVERIFY(!d->isWindowModified());
    d->selectObjects({indexOf(*d, QStringLiteral("Memo2"))});
    d->canvas()->setFocus();
    QTest::keyClick(d->canvas(), Qt::Key_Right);
    QVERIFY(d->isWindowModified());
    QCOMPARE(d->SavedLabel->text(), SCnDesignNotSaved);
    QTest::keyClick(d.get(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!d->isWindowModified());
    QVERIFY2(d->SavedLabel->text().startsWith(SCnDesignSaved.left(SCnDesignSaved.indexOf(u'%'))),
             qPrintable(d->SavedLabel->text()));
}

void TestDesigner::closingAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("stored");
    QTest::newRow("取消 goes back to the design") << int(QMessageBox::Cancel) << false << false;
    QTest::newRow("否 leaves the changes") << int(QMessageBox::No) << true << false;
    QTest::newRow("是 saves") << int(QMessageBox::Yes) << true << true;
}

void TestDesigner::closingAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, stored);
    DataM->IsNewTemplate = false;
    DataM->DesignTemplateCode = QStringLiteral("001");
    DataM->DesignTemplateName = QStringLiteral("通用支票");
    if (!DataM->BasicReportTable->isActive())
        DataM->BasicReportTable->open();
    QVERIFY(DataM->BasicReportTable->locate(QStringLiteral("TemplateCode"), {QStringLiteral("001")}));
    const auto storedData = [] { return TemplateStore::findByCode(*DataM->ConnData, QStringLiteral("001"))->data; };
    const QByteArray before = storedData();
    auto d = openDesigner(QStringLiteral("001"));
    QVERIFY(d);
    typeInto(d->PaperHeight, QStringLiteral("85"));
    QStringList buttons;
    BillTestKit::ModalAnswers<QMessageBox> answers({[&](QMessageBox *box) {
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        QTest::mouseClick(box->button(QMessageBox::StandardButton(answer)), Qt::LeftButton);
    }});
    QTest::mouseClick(d->OutputBar->widgetForAction(d->ActClose), Qt::LeftButton);
    QCOMPARE(answers.shown, 1);
    QCOMPARE(buttons.size(), 3);
    QCOMPARE(d->isVisible(), !closed);
    QCOMPARE(d->isModified(), !closed || !stored);
    QCOMPARE(storedData() != before, stored);
    QCOMPARE(d->document().pages[0].height, 85.0);
}

// 打开, 另存为 and 导入底图 start where the last of them chose.
void TestDesigner::dialogsRememberTheFolder()
{
    auto d = openDesigner(QStringLiteral("003"));
    QVERIFY(d);
    QTemporaryDir elsewhere;
    const QString file = elsewhere.filePath(QStringLiteral("汇票.json"));
    writeFile(file, d->document().toJson());
    QStringList started;
    BillTestKit::ModalAnswers<QFileDialog> answers({[&](QFileDialog *dialog) {
                                                        started << dialog->directory().absolutePath();
                                                        dialog->selectFile(file);
                                                        QMetaObject::invokeMethod(dialog, "accept");
                                                    },
                                                    [&](QFileDialog *dialog) {
                                                        started << dialog->directory().absolutePath();
                                                        dialog->reject();
                                                    },
                                                    [&](QFileDialog *dialog) {
                                                        started << dialog->directory().absolutePath();
                                                        dialog->reject();
                                                    }});
    QVERIFY(runUserAction([&] { d->OpenClick(); }));
    QVERIFY(runUserAction([&] { d->SaveAsClick(); }));
    QVERIFY(runUserAction([&] { d->ImportPictureClick(); }));
    QCOMPARE(started.size(), 3);
    QCOMPARE(started[0], QDir(folder->path()).absolutePath());
    QCOMPARE(started[1], QDir(elsewhere.path()).absolutePath());
    QCOMPARE(started[2], QDir(elsewhere.path()).absolutePath());
}

// A field without width holds no text: a file that has one opens with it outlined in red.
void TestDesigner::zeroWidthFieldFlagged()
{
    auto d = openDesigner(QStringLiteral("001"));
    QVERIFY(d);
    QByteArray json = d->document().toJson();
    json.replace("\"w\": 78.4", "\"w\": 0");
    const QString path = files.filePath(QStringLiteral("zero.json"));
    writeFile(path, json);
    d->chooseOpenFile = [&](const QString &) { return path; };
    QVERIFY(runUserAction([&] { d->OpenClick(); }));
    QCOMPARE(object(*d, QStringLiteral("Memo2")).rect.width(), 0.0);
    QVERIFY(d->overflowingObjects().contains(indexOf(*d, QStringLiteral("Memo2"))));
    QVERIFY2(d->StatusLabel->text().contains(QStringLiteral("收款人")), qPrintable(d->StatusLabel->text()));
}

void TestDesigner::nothingCutUnderSkins_data()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<int>("language");
    for (const char *skin : {"海洋", "石墨", "翡翠"})
        for (int language : {0, 1})
            QTest::addRow("%s %s", skin, language == 1 ? "CHT" : "CHS") << QString::fromUtf8(skin) << language;
}

// Every tool of the designer's bars in sight, none in an overflow menu, and the page box showing
// its number, under each skin and in each language.
void TestDesigner::nothingCutUnderSkins()
{
    QFETCH(QString, skin);
    QFETCH(int, language);
    useLanguage(language);
    QVERIFY(Skins::loadSkinFile(Skins::skinFile(skin)));
    auto d = openDesigner(QStringLiteral("001"));
    QVERIFY(d);
    for (QToolBar *bar : d->ToolRows->findChildren<QToolBar *>()) {
        QVERIFY(d->ToolRows->rect().contains(bar->geometry()));
        for (QAction *a : bar->actions()) {
            QWidget *w = bar->widgetForAction(a);
            if (!w || a->isSeparator())
                continue;
            QVERIFY2(w->isVisible() && bar->rect().contains(w->geometry()),
                     qPrintable(a->text() + QStringLiteral(" is cut off")));
        }
        for (auto *extension : bar->findChildren<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
            QVERIFY2(!extension->isVisible(), "tools went into the overflow menu");
    }
    // The page box's number is drawn, clear of its arrow.
    const QImage page = d->PageCombo->grab().toImage();
    int ink = 0;
    for (int x = 2; x < page.width() - 22; ++x)
        for (int y = 2; y < page.height() - 2; ++y)
            ink += qGray(page.pixel(x, y)) < 110;
    QVERIFY2(ink > 4, "the page box shows no number");
}

void TestDesigner::pictureSizeAskedBeforeItIsPlaced_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("typeWidth");  // typed into the size question, empty for none
    QTest::addColumn<QString>("typeHeight");
    QTest::addColumn<QSizeF>("offered");
    QTest::addColumn<QSizeF>("paper");
    // A photo of a 250 x 85 mm cheque, 1000 x 340 pixels, that states no resolution.
    QImage photo(1000, 340, QImage::Format_RGB32);
    photo.fill(QColor(0xf4, 0xee, 0xe0));
    const QByteArray png = withoutResolution(encoded(photo, "PNG"));
    const QByteArray jpeg = withoutResolution(encoded(photo, "JPEG"));
    // Offered: the template's paper width (240 mm) with the photo's proportions.
    const QSizeF fromPaper(240, 81.6);
    QTest::newRow("PNG photo, width typed") << png << QStringLiteral("250") << QString() << fromPaper << QSizeF(250, 85);
    QTest::newRow("JPEG photo, height typed") << jpeg << QString() << QStringLiteral("85") << fromPaper << QSizeF(250, 85);
    QTest::newRow("photo as offered") << png << QString() << QString() << fromPaper << fromPaper;
    // A scan at 200 dpi says how large it is.
    QImage scan(1575, 709, QImage::Format_RGB32);
    scan.fill(Qt::white);
    scan.setDotsPerMeterX(7874);
    scan.setDotsPerMeterY(7874);
    QTest::newRow("scan at 200 dpi") << encoded(scan, "PNG") << QString() << QString() << QSizeF(200, 90) << QSizeF(200, 90);
    // A photo whose grain makes it larger than a template keeps (8 MB as PNG): kept as JPEG.
    QImage grainy(3400, 1156, QImage::Format_RGB32);
    quint32 seed = 1;
    for (int y = 0; y < grainy.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(grainy.scanLine(y));
        for (int x = 0; x < grainy.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = 0xff000000u | (seed >> 8);
        }
    }
    const QByteArray large = withoutResolution(encoded(grainy, "PNG"));
    QVERIFY(large.size() > ReportLimits::MaxPictureBytes);
    QTest::newRow("photo over 8 MB") << large << QStringLiteral("250") << QString() << fromPaper << QSizeF(250, 85);
}

// A picture that states no resolution is offered at the paper's width, to be measured and typed;
// one that states it, at its size. The paper takes the size and the picture covers it.
void TestDesigner::pictureSizeAskedBeforeItIsPlaced()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, typeWidth);
    QFETCH(QString, typeHeight);
    QFETCH(QSizeF, offered);
    QFETCH(QSizeF, paper);
    auto d = openDesigner(QStringLiteral("001"));
    QVERIFY(d);
    const QString path = files.filePath(QStringLiteral("form.pic"));
    writeFile(path, file);
    d->choosePicture = [&](const QString &) { return path; };
    QSizeF shown, followed;
    BillTestKit::ModalAnswers<PictureSizeDialog> answers({[&](PictureSizeDialog *dialog) {
        shown = QSizeF(dialog->WidthBox->value(), dialog->HeightBox->value());
        if (!typeWidth.isEmpty()) {
            dialog->WidthBox->selectAll();
            QTest::keyClicks(dialog->WidthBox, typeWidth);
        }
        if (!typeHeight.isEmpty()) {
            dialog->HeightBox->setFocus();
            dialog->HeightBox->selectAll();
            QTest::keyClicks(dialog->HeightBox, typeHeight);
        }
        followed = QSizeF(dialog->WidthBox->value(), dialog->HeightBox->value());
        // The README's picture of the question, when asked for.
        const QString out = qEnvironmentVariable("TALLYFERN_SCREENSHOT_DIR");
        if (!out.isEmpty() && QByteArray(QTest::currentDataTag()) == "PNG photo, width typed")
            QVERIFY(dialog->grab().save(out + QStringLiteral("/picture-size.png")));
        QTest::keyClick(dialog, Qt::Key_Return);
    }});
    QVERIFY(runUserAction([&] { d->ImportPictureClick(); }));
    QCOMPARE(answers.shown, 1);
    QVERIFY2(qAbs(shown.width() - offered.width()) < 0.06 && qAbs(shown.height() - offered.height()) < 0.06,
             qPrintable(QStringLiteral("%1 x %2").arg(shown.width()).arg(shown.height())));
    QVERIFY(qAbs(followed.width() - paper.width()) < 0.06 && qAbs(followed.height() - paper.height()) < 0.06);
    const ReportPage &page = d->document().pages[0];
    QVERIFY2(qAbs(page.width - paper.width()) < 0.06 && qAbs(page.height - paper.height()) < 0.06,
             qPrintable(QStringLiteral("%1 x %2").arg(page.width).arg(page.height)));
    QCOMPARE(page.objects[0].rect, QRectF(0, 0, page.width, page.height));
    QVERIFY(isFormPicture(page.objects[0]));
    QVERIFY(page.objects[0].pictureData.size() <= ReportLimits::MaxPictureBytes);
    // The template with it is one the engine takes.
    QString error;
    ReportDocument stored = d->document();
    QVERIFY2(stored.validate(&error), qPrintable(error));
}

QTEST_MAIN(TestDesigner)
#include "tst_designer.moc"
