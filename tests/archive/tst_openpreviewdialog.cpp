// The open dialog with its preview pane, on the offscreen platform: which selections reach
// the preview callback, where the pane sits, and a preview read that never blocks.
#include "admin/OpenPreviewDialog.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes a package begins with. showPackage accepts a file only when its head starts with them.
// initTestCase also writes them into the non-root "unreadable" file, so only a failed read can
// turn that file into a refusal.
const QByteArray Signature = QByteArray::fromHex("aa550053574154");

// What the backup restore's preview does: the package's Info lines, or a refusal in red.
void showPackage(TOpenPreviewDialog &dialog, const QString &fileName, int *calls)
{
    // Counted before any check, so a row can tell whether the dialog called the preview at all,
    // whatever the file turned out to hold.
    ++*calls;
    bool ok = false;
    // Asks for at most 256 bytes. ok stays false for every case readFileStart refuses, and those
    // cases take the refusal branch below.
    const QByteArray head = TOpenPreviewDialog::readFileStart(fileName, 256, &ok);
    if (ok && head.startsWith(Signature)) {
        dialog.SetHintText(QStringLiteral("备份数据内容："));
        dialog.previewText()->setTextColor(Qt::black);
        // mid(11) skips the seven signature bytes and the four-byte length that follows them, so
        // only the info text reaches the pane. For package.dat that is the UTF-8 company line the
        // "package" row looks for.
        dialog.previewText()->append(QString::fromUtf8(head.mid(11)));
    } else {
        dialog.SetHintText(QStringLiteral("文件格式错误"));
        dialog.previewText()->setTextColor(Qt::red);
        // This is the text the "other file" and "unreadable file" rows expect, together with the
        // red error hint.
        dialog.previewText()->append(QStringLiteral("无法识别的文件格式：\r\n  此文件不是备份文件"));
    }
}

// Hands a name straight to the selection handler, for names the list never shows.
class ExposedDialog : public TOpenPreviewDialog
{
public:
    using TOpenPreviewDialog::FireSelectionChange;
};

// Moves the selection of the dialog's list to the entry, as a click or the arrow keys do.
void selectInList(TOpenPreviewDialog &dialog, const QString &fileName)
{
    // QVERIFY here returns from this helper only, not from the calling test. A failure still marks
    // the test as failed.
    auto *list = dialog.findChild<QListView *>("listView");
    QVERIFY(list);
    // The list shows the file system through the dialog's proxy (sizes in Chinese units).
    auto *proxy = qobject_cast<QAbstractProxyModel *>(list->model());
    // Without a proxy, the list's own model is the file system model, so both layouts work.
    auto *model = qobject_cast<QFileSystemModel *>(proxy ? proxy->sourceModel() : list->model());
    QVERIFY(model);
    QModelIndex index;
    // The file system model fills in the background. This retries until the entry has an index and
    // the list shows rows; the assignment inside the condition keeps the last index that was
    // found.
    QTRY_VERIFY((index = model->index(fileName)).isValid() && list->model()->rowCount(list->rootIndex()) > 0);
    if (proxy)
        index = proxy->mapFromSource(index);
    // Selecting through the selection model emits the same change that a click or an arrow key
    // causes, and the dialog's handler reacts to that change.
    list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace

// Each test builds its own dialog over the one temporary folder that initTestCase fills.
class TestOpenPreviewDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void previewOnSelection_data();
    void previewOnSelection();
    void selectingInTheListPreviews();
    void paneSitsRightOfTheControls();
    void showDialog_data();
    void showDialog();
    void readFileStart_data();
    void readFileStart();

private:
    // Gives the full path of a name inside the shared folder, whether or not a file exists there.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Lives for the whole run, so every test sees the files that initTestCase made; it is removed
    // with the test object.
    QTemporaryDir m_dir;
};

void TestOpenPreviewDialog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    auto write = [&](const QString &name, const QByteArray &data) {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
    };
    // A package as the preview expects it: the signature, a four-byte length field, then UTF-8
    // info text.
    write("package.dat", Signature + QByteArray::fromHex("0c000000") + QByteArray("公司：测试"));
    write("notes.txt", "just some text");
    // Permissions do not stop root; /proc/self/mem is a regular file that fails every read.
    if (::geteuid() == 0) {
        // A link, so the name resolves to a file that cannot be read even by root.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path("unreadable")));
    } else {
        write("unreadable", Signature);
        // Mode 0 keeps a non-root owner from opening the file at all.
        QVERIFY(::chmod(QFile::encodeName(path("unreadable")).constData(), 0) == 0);
    }
    QVERIFY(QDir().mkpath(path("folder")));
    // A FIFO: opening it to read would wait for a writer, and the one-second limits in the tests
    // would catch that.
    QVERIFY(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600) == 0);
    QFile huge(path("huge.bin"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    // The readFileStart row for this file asks for 136 bytes, so a read of the whole file would
    // break the time limit.
    QVERIFY(huge.resize(qint64(4) << 30)); // sparse: 4 GiB that take no room
}

void TestOpenPreviewDialog::previewOnSelection_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("inList"); // chosen in the dialog's list, else handed in directly
    QTest::addColumn<int>("calls");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("text");

    QTest::newRow("package") << "package.dat" << true << 1 << "备份数据内容：" << "公司：测试";
    QTest::newRow("other file") << "notes.txt" << true << 1 << "文件格式错误" << "此文件不是备份文件";
    QTest::newRow("unreadable file") << "unreadable" << true << 1 << "文件格式错误" << "此文件不是备份文件";
    // A folder is never previewed. The hint set before the selection stays as it was.
    QTest::newRow("folder") << "folder" << true << 0 << "earlier hint" << "";
    // The list does not show pipes, but a name can still arrive from elsewhere.
    QTest::newRow("named pipe") << "pipe" << false << 0 << "earlier hint" << "";
    QTest::newRow("gone") << "no such file" << false << 0 << "earlier hint" << "";
    QTest::newRow("nothing selected") << "" << false << 0 << "earlier hint" << "";
}

void TestOpenPreviewDialog::previewOnSelection()
{
    QFETCH(QString, selected);
    QFETCH(bool, inList);
    QFETCH(int, calls);
    QFETCH(QString, hint);
    QFETCH(QString, text);

    ExposedDialog dialog;
    int called = 0;
    dialog.OnPreview = [&](TOpenPreviewDialog &sender, const QString &fileName) { showPackage(sender, fileName, &called); };
    dialog.setDirectory(m_dir.path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Set after the dialog is shown, so any later change is the selection's doing. The rows that
    // expect no call compare against this hint.
    dialog.SetHintText("earlier hint");
    // Rows with an empty expected text prove that a selection which is not previewed still clears
    // this text, even though the hint stays.
    dialog.previewText()->setPlainText("earlier text");

    // An empty name stays an empty QString, so the "nothing selected" row hands the handler no
    // path at all.
    const QString full = selected.isEmpty() ? QString() : path(selected);
    QElapsedTimer clock;
    clock.start();
    if (inList)
        selectInList(dialog, full);
    else
        dialog.FireSelectionChange(full);
    // The pipe and unreadable rows would pass this bound only if nothing waits on them.
    QVERIFY(clock.elapsed() < 1000);
    QCOMPARE(called, calls);
    QCOMPARE(dialog.hintLabel()->text(), hint);
    if (text.isEmpty())
        QVERIFY(dialog.previewText()->toPlainText().isEmpty());
    else
        QVERIFY2(dialog.previewText()->toPlainText().contains(text), qPrintable(dialog.previewText()->toPlainText()));
}

void TestOpenPreviewDialog::selectingInTheListPreviews()
{
    // One preview per move of the selection, with the full name, as the user goes from
    // file to file with the keyboard; FileName follows the selection while the dialog is open.
    TOpenPreviewDialog dialog;
    QStringList previewed;
    // Records each name passed to the callback, in order.
    dialog.OnPreview = [&](TOpenPreviewDialog &, const QString &fileName) { previewed << fileName; };
    dialog.setDirectory(m_dir.path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    selectInList(dialog, path("notes.txt"));
    selectInList(dialog, path("package.dat"));
    // Exactly one call for each move, in order, each with the full path.
    QCOMPARE(previewed, (QStringList{path("notes.txt"), path("package.dat")}));
    // FileName is read while the dialog is still open, and it already names the current selection.
    QCOMPARE(dialog.FileName(), path("package.dat"));
}

void TestOpenPreviewDialog::paneSitsRightOfTheControls()
{
    TOpenPreviewDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The rectangle of the dialog's own controls. The pane begins at its right edge.
    const QRect standard = dialog.GetStandardArea();
    auto *box = dialog.findChild<QFrame *>("ScrollBox");
    auto *panel = dialog.findChild<QFrame *>("HintPanel");
    QVERIFY(box && panel && dialog.findChild<QLabel *>("HintLabel"));
    const int left = standard.x() + standard.width();
    // The box starts 35 pixels down and keeps 8 pixels of margin on the right and at the bottom.
    // For a dialog 800 wide whose standard area ends at x 500, the box is 292 wide.
    QCOMPARE(box->geometry(), QRect(left, 35, dialog.width() - 8 - left, dialog.height() - 8 - 35));
    // The panel covers rows 0 to 33, above the box, so one pixel row lies between the two.
    QCOMPARE(panel->geometry(), QRect(left, 0, dialog.width() - 8 - left, 34));
    QVERIFY(box->width() > 100);
    // The dialog's own controls stay clear of the pane.
    int checked = 0;
    for (QWidget *child : dialog.findChildren<QWidget *>()) {
        // Hidden widgets, and the pane with its own children, are left out; the pane's geometry
        // was checked above.
        if (!child->isVisible() || child == box || child == panel || box->isAncestorOf(child) || panel->isAncestorOf(child))
            continue;
        // mapTo gives the child's corner in dialog coordinates, which can then be compared with
        // the standard area and the pane.
        const QRect area(child->mapTo(&dialog, QPoint(0, 0)), child->size());
        QVERIFY2(standard.contains(area) && !area.intersects(box->geometry()) && !area.intersects(panel->geometry()),
                 qPrintable(child->objectName() + QString(" at %1,%2 %3x%4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())));
        ++checked;
    }
    // Guards against a loop that checks almost nothing, as it would if most controls were hidden.
    QVERIFY(checked > 5);
}

void TestOpenPreviewDialog::showDialog_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

void TestOpenPreviewDialog::showDialog()
{
    QFETCH(bool, confirm);
    TOpenPreviewDialog dialog;
    dialog.Title = QStringLiteral("指定需恢复的备份文件");
    // A "description|pattern" filter. The check below expects it turned into a Qt name filter,
    // with *.* written as *.
    dialog.Filter = QStringLiteral("数据备份文件(*.*)|*.*");
    dialog.InitialDir = m_dir.path();
    // A name set beforehand, so the cancelled row can show that FileName is left alone.
    dialog.SetFileName(QStringLiteral("before"));
    // A zero timer fires inside ShowDialog's modal loop, so the checks and the answer happen while
    // the dialog is open.
    QTimer::singleShot(0, &dialog, [&] {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("指定需恢复的备份文件"));
        QCOMPARE(dialog.nameFilters(), QStringList{QStringLiteral("数据备份文件(*.*) (*)")});
        dialog.selectFile(path("notes.txt"));
        if (confirm)
            static_cast<QDialog &>(dialog).accept(); // QFileDialog::accept, which checks the name
        else
            dialog.reject();
    });
    // ShowDialog returns true only when the dialog is accepted.
    QCOMPARE(dialog.ShowDialog(), confirm);
    QCOMPARE(dialog.FileName(), confirm ? path("notes.txt") : QStringLiteral("before"));
}

void TestOpenPreviewDialog::readFileStart_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("size");

    // notes.txt holds 14 bytes, so asking for 100 returns all 14 and ok is true.
    QTest::newRow("file, shorter than asked") << "notes.txt" << qint64(100) << true << 14;
    QTest::newRow("file, first bytes") << "notes.txt" << qint64(4) << true << 4;
    // Only the 136 bytes asked for come back, out of the 4 GiB.
    QTest::newRow("huge sparse file") << "huge.bin" << qint64(136) << true << 136;
    QTest::newRow("folder") << "folder" << qint64(100) << false << 0;
    QTest::newRow("named pipe") << "pipe" << qint64(100) << false << 0;
    // A device with no end is refused like the folder and the pipe, with nothing returned.
    QTest::newRow("endless device") << "/dev/zero" << qint64(100) << false << 0;
    QTest::newRow("unreadable") << "unreadable" << qint64(100) << false << 0;
    QTest::newRow("missing") << "no such file" << qint64(100) << false << 0;
}

void TestOpenPreviewDialog::readFileStart()
{
    QFETCH(QString, file);
    QFETCH(qint64, maxBytes);
    QFETCH(bool, ok);
    QFETCH(int, size);
    // Absolute names such as /dev/zero are used as they stand; any other name is looked up inside
    // the temporary folder.
    const QString full = file.startsWith('/') ? file : path(file);
    QElapsedTimer clock;
    clock.start();
    // Starts opposite to the expected value, so the comparison below proves that readFileStart set
    // the flag itself.
    bool read = !ok;
    const QByteArray bytes = TOpenPreviewDialog::readFileStart(full, maxBytes, &read);
    QVERIFY(clock.elapsed() < 1000);
    QCOMPARE(read, ok);
    QCOMPARE(bytes.size(), size);
}

QTEST_MAIN(TestOpenPreviewDialog)
#include "tst_openpreviewdialog.moc"
