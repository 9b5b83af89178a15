// What leaves the engine: PDF pages at the paper's size with every box where the template puts
// it (plus the print offsets), prepared-report files, and the preview control.
#include "PdfInk.h"
#include "ReportTestKit.h"

#include "report/ReportPreview.h"
#include "report/ReportPrinting.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace ReportTestKit;

namespace {

// A 1 mm thick horizontal bar from (50, 30) to (100, 30) on a 200 x 100 mm page.
QByteArray barTemplate()
{
    // With h 0 and lineWidth 1, the bar is 1 mm thick around y = 30. The rendered ink is therefore
    // about 10 px tall at 10 px per mm.
    QJsonObject bar{{"type", "line"}, {"name", "Bar"}, {"x", 50}, {"y", 30}, {"w", 50}, {"h", 0}, {"lineWidth", 1}};
    QJsonObject page{{"width", 200}, {"height", 100}, {"objects", QJsonArray{bar}}};
    QJsonObject root{{"format", "tallyfern-report"}, {"version", 1}, {"kind", "freeform"}, {"pages", QJsonArray{page}}};
    return QJsonDocument(root).toJson();
}

// Prepares template 001 with the first sample's values and the sample functions. Returns nullopt
// if the load or the prepare fails.
std::optional<PreparedReport> preparedCheque()
{
    ReportEngine engine(ReportKind::FreeForm);
    if (!engine.loadFromData(shippedTemplate(QStringLiteral("001")), QStringLiteral("通用支票"), nullptr))
        return std::nullopt;
    engine.setUserFunctionHandler(sampleFunctions());
    setSampleValues(engine, samples().first());
    return engine.prepare(nullptr);
}

} // namespace

class TestReportOutput : public QObject
{
    Q_OBJECT

private slots:
    void boxLandsAtItsPlacePlusOffsets_data();
    void boxLandsAtItsPlacePlusOffsets();
    void shippedTemplatesToPdf();
    void preparedReportFiles();
    void preview();
};

// Offsets are in 1/10000 cm, so 12500 means 12.5 mm.
void TestReportOutput::boxLandsAtItsPlacePlusOffsets_data()
{
    QTest::addColumn<int>("left"); // 1/10000 cm
    QTest::addColumn<int>("top");
    QTest::newRow("no offset") << 0 << 0;
    QTest::newRow("1.25 cm down") << 0 << 12500;
    QTest::newRow("right and up") << 5000 << -5000;
}

void TestReportOutput::boxLandsAtItsPlacePlusOffsets()
{
    QFETCH(int, left);
    QFETCH(int, top);
    // The check reads the PDF back through external renderers, so it skips when those are missing.
    if (!PdfInk::available())
        QSKIP("pdftoppm and pdftotext (poppler-utils) are not installed");
    ReportEngine engine(ReportKind::FreeForm);
    QVERIFY(engine.loadFromData(barTemplate(), QStringLiteral("bar"), nullptr));
    const auto report = engine.prepare(nullptr);
    QVERIFY(report);
    QTemporaryDir dir;
    QFile pdf(dir.filePath(QStringLiteral("bar.pdf")));
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    ReportRenderOptions options;
    // Dividing by 1000 turns 1/10000 cm into mm. For the "right and up" row, that gives (5, -5)
    // mm.
    options.offset = QPointF(left / 1000.0, top / 1000.0); // the engine's conversion, in mm
    QString error;
    QVERIFY2(ReportPrinting::writePdf(*report, &pdf, options, &error), qPrintable(error));
    pdf.close();
    const QImage page = PdfInk::render(pdf.fileName(), 254); // 10 pixels per mm
    // The paper's own size (PDF pages are whole points: within 1 pixel).
    QVERIFY2(qAbs(page.width() - 2000) <= 2 && qAbs(page.height() - 1000) <= 2, qPrintable(QString::number(page.width())));
    const QRect ink = PdfInk::inkBox(page);
    // For the "right and up" row, the bar should start at 55 mm and be centred at 25 mm, which is
    // 550 px and 250 px.
    const double mmLeft = 50 + left / 1000.0;
    const double mmTop = 30 + top / 1000.0;
    QVERIFY2(qAbs(ink.left() - mmLeft * 10) <= 6, qPrintable(QString::number(ink.left())));   // square caps: 0.5 mm
    QVERIFY2(qAbs(ink.center().y() - mmTop * 10) <= 1.5, qPrintable(QString::number(ink.center().y())));
    QVERIFY2(qAbs(ink.height() - 10) <= 2, qPrintable(QString::number(ink.height())));
}

void TestReportOutput::shippedTemplatesToPdf()
{
    if (!PdfInk::available())
        QSKIP("pdftoppm and pdftotext (poppler-utils) are not installed");
    const auto report = preparedCheque();
    QVERIFY(report);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cheque.pdf"));
    QString error;
    QVERIFY2(ReportEngine::writePdfFile(*report, path, false, &error), qPrintable(error));
    const QString text = PdfInk::text(path);
    QVERIFY2(text.contains(QStringLiteral("壹仟贰佰叁拾肆圆伍角陆分")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("深圳市示例贸易有限公司")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("转帐支票")), qPrintable(text)); // the form's picture stays off paper
}

void TestReportOutput::preparedReportFiles()
{
    // The prepared report must survive a save and load with identical bytes.
    const auto report = preparedCheque();
    QVERIFY(report);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cheque.rmp"));
    QString error;
    QVERIFY2(report->saveToFile(path, &error), qPrintable(error));
    const auto loaded = PreparedReport::loadFromFile(path, &error);
    QVERIFY2(loaded, qPrintable(error));
    QCOMPARE(loaded->toBytes(), report->toBytes());
    // Damaged files are refused with a reason.
    QByteArray bytes = report->toBytes();
    // Three damaged inputs: a half-length file, a short header followed by bytes that do not form
    // a report, and plain junk. Each must fail with a non-empty reason.
    for (const QByteArray &bad : {bytes.left(bytes.size() / 2), QByteArray("TFRMP1\n\xff\xff\xff\xff"), QByteArray("junk")}) {
        error.clear();
        QVERIFY(!PreparedReport::fromBytes(bad, &error));
        QVERIFY(!error.isEmpty());
    }
}

void TestReportOutput::preview()
{
    // Pages are numbered from 1, and currentPage is 0 while no report is set.
    ReportPreview preview;
    preview.resize(800, 600);
    QSignalSpy pages(&preview, &ReportPreview::pageChanged);
    QVERIFY(!preview.hasReport());
    QCOMPARE(preview.currentPage(), 0);
    auto report = preparedCheque();
    QVERIFY(report);
    report->pages.append(report->pages.first()); // two pages
    preview.setReport(*report);
    QCOMPARE(preview.pageCount(), 2);
    QCOMPARE(preview.currentPage(), 1);
    preview.nextPage();
    preview.nextPage(); // stays on the last page
    QCOMPARE(preview.currentPage(), 2);
    preview.firstPage();
    QCOMPARE(preview.currentPage(), 1);
    // pageChanged fires three times: when the report is set, on the first nextPage, and on
    // firstPage. The second nextPage changes nothing and does not fire.
    QCOMPARE(pages.count(), 3);

    preview.setZoomPercent(100);
    QCOMPARE(preview.zoomPercent(), 100.0);
    preview.setZoomMode(ReportPreview::ZoomMode::PageWidth);
    const double pageWidth = preview.zoomPercent();
    preview.setZoomMode(ReportPreview::ZoomMode::WholePage);
    // Fitting the whole page never zooms in further than fitting its width.
    QVERIFY(preview.zoomPercent() <= pageWidth);
    preview.grab(); // paints without a crash

    QTemporaryDir dir;
    QString error;
    // The path given ends in .pdf, but the file is written under the prepared-report suffix.
    QVERIFY2(preview.saveFile(dir.filePath(QStringLiteral("saved.pdf")), &error), qPrintable(error));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("saved.rmp")))); // the suffix is the prepared-report one
    ReportPreview other;
    QVERIFY2(other.loadFile(dir.filePath(QStringLiteral("saved.rmp")), &error), qPrintable(error));
    QCOMPARE(other.pageCount(), 2);
    QVERIFY(!other.loadFile(dir.filePath(QStringLiteral("missing.rmp")), &error));
    // Loading a missing file fails without clearing the two pages already shown.
    QCOMPARE(other.pageCount(), 2); // a bad file leaves the report shown
}

QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"
