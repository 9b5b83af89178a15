// The shared grid parts and pictures: the stored grid layout, the row-number indicator, and
// the image list's table of theme pictures.
#include "data/Globals.h"
#include "data/MessageTable.h"
#include "libs/platform/IniFile.h"
#include "ui/GridLayoutStore.h"
#include "ui/Icons.h"
#include "ui/RowNumberHeader.h"

#include <QFile>
#include <QHeaderView>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A table of the model with the row numbers beside it, shown, rows selected whole.
RowNumberHeader *showWithRowNumbers(QTableView &view, QAbstractItemModel *model)
{
    // The header is made with the view as its parent before the model is set. The later check that
    // verticalHeader() returns it shows that making it is what installs it.
    auto *header = new RowNumberHeader(&view);
    view.setModel(model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.resize(300, 240);
    view.show();
    // A null return means the window never became exposed. Callers QVERIFY it before grabbing
    // pixels, which needs a shown window.
    return QTest::qWaitForWindowExposed(&view) ? header : nullptr;
}

} // namespace

// init() gives each test a fresh temporary folder as the program folder, so layout files from one
// test never reach the next.
class TestGridParts : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void layoutRoundTrip();
    void layoutSkipsUnknownColumns();
    void layoutWriteFailureLeavesOldFile();
    void rowNumbersFollowSortedRows();
    void rowNumbersDrawnWhereTextDrawingPutsThem();
    void imageListCoversEveryIndex();
    void missingThemeGivesEmptyIcons();

private:
    // The caller's model is only borrowed by the view, so it must outlive the returned view.
    std::unique_ptr<QTableView> view(QStandardItemModel &model);
    // Replacing it in the next init() deletes the previous folder and every file written into it.
    std::unique_ptr<QTemporaryDir> dir;
};

void TestGridParts::init()
{
    dir = std::make_unique<QTemporaryDir>();
    // The trailing slash matters because paths are built by plain concatenation, as in AppPath +
    // "Layout/W.ini".
    AppPath = dir->path() + u'/';
}

std::unique_ptr<QTableView> TestGridParts::view(QStandardItemModel &model)
{
    model.setColumnCount(4);
    model.setRowCount(3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            model.setItem(r, c, new QStandardItem(QString::number((r * 7 + c * 3) % 5)));
    auto v = std::make_unique<QTableView>();
    v->setModel(&model);
    v->setSortingEnabled(true);
    // Section -1 clears the sort indicator, so a fresh view has no sort column and any sort seen
    // after restore came from the stored file.
    v->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    return v;
}

void TestGridParts::layoutRoundTrip()
{
    const QStringList keys{QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Kind"), QStringLiteral("Memo")};
    QStandardItemModel model;
    auto before = view(model);
    QHeaderView *h = before->horizontalHeader();
    // Logical column 2 goes to visual place 0, giving the visual order 2, 0, 1, 3. The loop below
    // compares every logical column's place, not just the moved one.
    h->moveSection(h->visualIndex(2), 0); // Kind first
    h->resizeSection(1, 211);
    h->setSectionHidden(3, true);
    before->sortByColumn(1, Qt::DescendingOrder);
    // restore reports false while no file has been stored under the name.
    QVERIFY(!GridLayoutStore::restore(before.get(), QStringLiteral("W"), keys)); // nothing stored yet
    GridLayoutStore::save(before.get(), QStringLiteral("W"), keys);
    QVERIFY(QFile::exists(AppPath + QStringLiteral("Layout/W.ini")));
    // The save leaves no .new side file behind once it succeeds.
    QVERIFY(!QFile::exists(AppPath + QStringLiteral("Layout/W.ini.new")));

    QStandardItemModel model2;
    auto after = view(model2);
    // A second, separate model and view take the layout, so only the file can carry it over.
    QVERIFY(GridLayoutStore::restore(after.get(), QStringLiteral("W"), keys));
    QHeaderView *a = after->horizontalHeader();
    for (int logical = 0; logical < 4; ++logical)
        QCOMPARE(a->visualIndex(logical), h->visualIndex(logical));
    QCOMPARE(a->sectionSize(1), 211);
    QVERIFY(a->isSectionHidden(3));
    QVERIFY(!a->isSectionHidden(0));
    QCOMPARE(a->sortIndicatorSection(), 1);
    QCOMPARE(a->sortIndicatorOrder(), Qt::DescendingOrder);
}

void TestGridParts::layoutSkipsUnknownColumns()
{
    // A stored layout of an older column set: unknown keys are skipped, new columns stay.
    const QString file = GridLayoutStore::layoutFile(QStringLiteral("Old"));
    QDir().mkpath(AppPath + QStringLiteral("Layout"));
    // The stored form is written by hand: a column count, then one comma-separated entry per place
    // giving key, width and a third field.
    IniFile::write(file, QStringLiteral("Layout"), QStringLiteral("Columns"), QStringLiteral("3"));
    IniFile::write(file, QStringLiteral("Layout"), QStringLiteral("Column0"), QStringLiteral("Gone,90,1"));
    IniFile::write(file, QStringLiteral("Layout"), QStringLiteral("Column1"), QStringLiteral("Name,77,1"));
    IniFile::write(file, QStringLiteral("Layout"), QStringLiteral("Column2"), QStringLiteral("garbage"));
    QStandardItemModel model;
    auto v = view(model);
    const int codeWidth = v->horizontalHeader()->sectionSize(0);
    // Only Code and Name are known keys, though the model has four columns. The Gone entry and the
    // unparsable garbage entry are skipped, and restore still reports true.
    QVERIFY(GridLayoutStore::restore(v.get(), QStringLiteral("Old"), {QStringLiteral("Code"), QStringLiteral("Name")}));
    // The skipped Gone entry takes no place, so Name, stored as Column1, lands at visual place 0.
    QCOMPARE(v->horizontalHeader()->visualIndex(1), 0); // Name moved to the front
    QCOMPARE(v->horizontalHeader()->sectionSize(1), 77);
    // Code had no usable entry, so its width stays what the fresh view gave it.
    QCOMPARE(v->horizontalHeader()->sectionSize(0), codeWidth);
}

void TestGridParts::layoutWriteFailureLeavesOldFile()
{
    QStandardItemModel model;
    auto v = view(model);
    // This first save succeeds and gives the bytes that must survive the failed save.
    GridLayoutStore::save(v.get(), QStringLiteral("W"));
    const QByteArray old = [&] {
        QFile f(GridLayoutStore::layoutFile(QStringLiteral("W")));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // A folder where the new file must go: the write fails halfway, as on a full disk.
    QVERIFY(QDir().mkpath(GridLayoutStore::layoutFile(QStringLiteral("W")) + QStringLiteral(".new")));
    // A changed width makes the second save differ, so any overwrite of the file would show.
    v->horizontalHeader()->resizeSection(0, 333);
    // The failure comes out of save as an IniWriteError exception, not as a quiet return.
    QVERIFY_THROWS_EXCEPTION(IniWriteError, GridLayoutStore::save(v.get(), QStringLiteral("W")));
    QFile f(GridLayoutStore::layoutFile(QStringLiteral("W")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The bytes match exactly, so the failed write left the stored layout file untouched.
    QCOMPARE(f.readAll(), old);
}

void TestGridParts::rowNumbersFollowSortedRows()
{
    QStandardItemModel model(4, 1);
    const QStringList codes{QStringLiteral("003"), QStringLiteral("001"), QStringLiteral("004"), QStringLiteral("002")};
    for (int r = 0; r < codes.size(); ++r)
        model.setItem(r, 0, new QStandardItem(codes[r]));
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    QTableView v;
    RowNumberHeader *header = showWithRowNumbers(v, &proxy);
    QVERIFY(header);
    QCOMPARE(v.verticalHeader(), header);
    // The width hint never drops below IndicatorWidth.
    QVERIFY(header->sizeHint().width() >= RowNumberHeader::IndicatorWidth);

    // Sorting happens in the proxy. The source model keeps its rows in the order 003, 001, 004,
    // 002.
    v.sortByColumn(0, Qt::DescendingOrder);
    // The first row shown is "004" and carries number 1, whichever row of the data it is.
    QCOMPARE(proxy.index(0, 0).data().toString(), QStringLiteral("004"));
    for (int row = 0; row < 4; ++row)
        QCOMPARE(header->rowNumber(row), row + 1);

    // Only the selected row's number is red.
    v.selectRow(2);
    // The grab comes after the selection so the selected row's colour is in the picture.
    const QImage image = header->viewport()->grab().toImage();
    auto hasRed = [&](int row) {
        const int top = header->sectionViewportPosition(row), height = header->sectionSize(row);
        for (int y = top; y < top + height; ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Section positions are in logical pixels while the grabbed image is in device
                // pixels. Scaling by devicePixelRatio keeps each sample inside the right row on
                // high-density screens.
                const QColor c = image.pixelColor(x * image.devicePixelRatio(), y * image.devicePixelRatio());
                // The loose thresholds accept antialiased red text pixels but reject black text
                // and the grey frame lines.
                if (c.red() > 180 && c.green() < 80 && c.blue() < 80)
                    return true;
            }
        return false;
    };
    QVERIFY(hasRed(2));
    QVERIFY(!hasRed(0));
    QVERIFY(!hasRed(1));
}

void TestGridParts::rowNumbersDrawnWhereTextDrawingPutsThem()
{
    // The numbers are drawn from laid-out texts: each section looks as the frame lines and
    // drawText(AlignRight | AlignTop) draw it, scrolled to three-digit numbers, one selected.
    QStandardItemModel model(130, 1);
    QTableView v;
    RowNumberHeader *header = showWithRowNumbers(v, &model);
    QVERIFY(header);
    // With row 120 at the top, the shown numbers are three digits wide, which exercises the right
    // alignment.
    v.scrollTo(model.index(120, 0), QAbstractItemView::PositionAtTop);
    // Row 121 shows the number 122, the only one the expected images draw in red.
    v.selectRow(121);
    // Both sides use RGB32, so QCOMPARE compares pixel values rather than differing formats.
    const QImage shown = header->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int compared = 0;
    for (int row = 118; row < 130; ++row) {
        const QRect rect(0, header->sectionViewportPosition(row), header->viewport()->width(), header->sectionSize(row));
        // Rows above the viewport (118 and 119) and any row cut off at the bottom are skipped.
        // Only fully shown sections are compared.
        if (rect.top() < 0 || rect.bottom() >= shown.height())
            continue;
        QImage expected(rect.size(), QImage::Format_RGB32);
        {
            QPainter p(&expected);
            p.setFont(header->font());
            const QRect local(QPoint(0, 0), rect.size());
            // The background takes the view's Base colour, not a colour from the header's own
            // palette.
            p.fillRect(local, v.palette().color(QPalette::Base));
            p.setPen(header->palette().color(QPalette::Mid));
            p.drawLine(local.topLeft(), local.bottomLeft());
            p.drawLine(local.topRight(), local.bottomRight());
            p.drawLine(local.bottomLeft(), local.bottomRight());
            p.setPen(row == 121 ? QColor(Qt::red) : QColor(Qt::black));
            // The text box is inset 3 pixels left and right and 2 top and bottom. Changing those
            // margins in the header breaks the exact compare.
            p.drawText(local.adjusted(3, 2, -3, -2), Qt::AlignRight | Qt::AlignTop, QString::number(row + 1));
        }
        // The compare is pixel-exact, so font, colours, frame lines and text placement must all
        // match.
        QCOMPARE(shown.copy(rect), expected);
        ++compared;
    }
    // This guards against a loop that skipped every row, for example in too short a viewport,
    // passing with no comparison at all.
    QVERIFY(compared >= 5);
}

void TestGridParts::imageListCoversEveryIndex()
{
    // The pictures can only be checked when the theme's index file exists in the configured
    // folder.
    if (!QFile::exists(IconThemeFolder() + QStringLiteral("/index.theme")))
        QSKIP("the Tango icon theme is not installed");
    for (int i = 0; i < MenuImageCount; ++i) {
        const QIcon icon = MenuImage(i);
        QVERIFY2(!icon.isNull(), qPrintable(QString::number(i)));
        // Every menu picture must offer both 16 and 32 pixel sizes. The failing index is printed
        // with the message.
        QVERIFY2(icon.availableSizes().contains(QSize(16, 16)), qPrintable(QString::number(i)));
        QVERIFY2(icon.availableSizes().contains(QSize(32, 32)), qPrintable(QString::number(i)));
    }
    // The main toolbar table has six pictures, indices 0 to 5.
    for (int i = 0; i < 6; ++i)
        QVERIFY(!MainToolbarImage(i).isNull());
    // An index one below or one past either table gives a null icon instead of failing.
    QVERIFY(MenuImage(-1).isNull());
    QVERIFY(MenuImage(MenuImageCount).isNull());
    QVERIFY(MainToolbarImage(6).isNull());
}

void TestGridParts::missingThemeGivesEmptyIcons()
{
    const QString installed = IconThemeFolder();
    // Pointing the theme folder at the empty temporary folder makes every picture lookup miss.
    SetIconThemeFolder(dir->path());
    QVERIFY(MenuImage(5).isNull());
    // A lookup by context and name also gives a null icon.
    QVERIFY(ThemeImage("actions", "go-first").isNull());
    // This restores the installed folder so later lookups find the theme again.
    SetIconThemeFolder(installed);
}

QTEST_MAIN(TestGridParts)
#include "tst_gridparts.moc"
