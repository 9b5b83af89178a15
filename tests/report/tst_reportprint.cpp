// Real printing through CUPS: the cheque goes to the queue named by TALLYFERN_TEST_PRINTER
// (scripts/start-cups.sh makes a cups-pdf queue and keeps job files). Checks the document the
// engine handed to the spooler, the page cups-pdf wrote, the print offset on that page, and that
// no printer at all is an error. A stopped and a refusing queue (TALLYFERN_TEST_STATE_PRINTER,
// stopped and rejected by the test and put back after it) get no job and a message in the
// clerk's words in both languages. Skips when no queue is set up.
#include "PdfInk.h"
#include "ReportTestKit.h"

#include "report/AmountCells.h"
#include "report/PrintQueue.h"
#include "report/ReportPrinting.h"
#include "report/ReportRenderer.h"
#include "report/ReportTexts.h"
#include "../language/TextWalk.h"
#include "../support/QueueStateChange.h"

#include <cups/cups.h>

#include <QDir>
#include <QPainter>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTest>
#include <QStandardPaths>
#include <QThread>

using namespace ReportTestKit;

namespace {

QString testQueue()
{
    return qEnvironmentVariable("TALLYFERN_TEST_PRINTER");
}

// The job's spooled document: /var/spool/cups/dNNNNN-001.
QString spoolFile(const QString &jobId)
{
    const QString number = jobId.section(u'-', -1);
    return QStringLiteral("/var/spool/cups/d%1-001").arg(number.toInt(), 5, 10, QLatin1Char('0'));
}

// The file cups-pdf wrote for the job (scripts/start-cups.sh has it end in "-job_N"), once done.
QString cupsPdfOutput(const QString &jobId)
{
    const QString suffix = QStringLiteral("-job_") + jobId.section(u'-', -1) + QStringLiteral(".pdf");
    QStringList folders = {QDir::homePath() + QStringLiteral("/PDF")};
    for (const QFileInfo &d : QDir(QStringLiteral("/var/spool/cups-pdf")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders << d.absoluteFilePath();
    for (int attempt = 0; attempt < 150; ++attempt) {
        for (const QString &folder : folders)
            for (const QFileInfo &f : QDir(folder).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
                if (f.fileName().endsWith(suffix) && f.size() > 0) {
                    QThread::msleep(200); // let cups-pdf finish writing
                    return f.absoluteFilePath();
                }
        QThread::msleep(100);
    }
    return {};
}

QSizeF pageSizePoints(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

bool printCheque(const QString &queue, int top, QString *jobId, QString *error)
{
    ReportEngine engine(ReportKind::FreeForm);
    if (!engine.loadFromData(shippedTemplate(QStringLiteral("001")), QStringLiteral("通用支票"), error))
        return false;
    engine.setReportName(QStringLiteral("通用支票"));
    engine.setUserFunctionHandler(sampleFunctions());
    setSampleValues(engine, samples().first());
    engine.setPrinterName(queue);
    engine.setPrintOffsets(0, top);
    const bool ok = engine.print(error);
    *jobId = engine.lastJobId();
    return ok;
}


// Jobs of the queue that the service has not finished.
int activeJobs(const QString &queue)
{
    cups_job_t *jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(count, jobs);
    return count;
}

} // namespace

class TestReportPrint : public QObject
{
    Q_OBJECT

private slots:
    void chequeThroughCups();
    void everyShippedTemplatePrints();
    void wideSymbolInsideTheMoneyBox_data();
    void wideSymbolInsideTheMoneyBox();
    void stoppedOrRefusingQueue_data();
    void stoppedOrRefusingQueue();
    void missingQueue();
    void noPrinterIsAnError();
    void noPrinterChild();
};

void TestReportPrint::chequeThroughCups()
{
    const QString queue = testQueue();
    if (queue.isEmpty())
        QSKIP("no print queue: set TALLYFERN_TEST_PRINTER (scripts/start-cups.sh makes one)");
    if (!ReportPrinting::printerNames().contains(queue))
        QSKIP("the queue in TALLYFERN_TEST_PRINTER is not installed");
    if (!PdfInk::available())
        QSKIP("pdftoppm and pdftotext (poppler-utils) are not installed");

    QString error, plainJob, shiftedJob;
    QVERIFY2(printCheque(queue, 0, &plainJob, &error), qPrintable(error));
    QVERIFY2(printCheque(queue, 12500, &shiftedJob, &error), qPrintable(error));
    QVERIFY(plainJob.startsWith(queue));

    // What the spooler got: a PDF with the amount in capitals as text.
    const QString spooled = spoolFile(plainJob);
    if (!QFileInfo(spooled).isReadable())
        QSKIP("the spooled job file is not readable (needs root and PreserveJobFiles=Yes)");
    const QString text = PdfInk::text(spooled);
    QVERIFY2(text.contains(QStringLiteral("壹仟贰佰叁拾肆圆伍角陆分")), qPrintable(text));

    // What the printer made of it: a page of the cheque's size, 240 x 80 mm.
    const QString plain = cupsPdfOutput(plainJob);
    const QString shifted = cupsPdfOutput(shiftedJob);
    QVERIFY2(!plain.isEmpty() && !shifted.isEmpty(), "cups-pdf wrote no file");
    const QSizeF points = pageSizePoints(plain);
    QVERIFY2(qAbs(points.width() - 240 / 25.4 * 72) < 2 && qAbs(points.height() - 80 / 25.4 * 72) < 2,
             qPrintable(QStringLiteral("%1 x %2").arg(points.width()).arg(points.height())));

    // The 1.25 cm downward offset moves the ink of the date boxes (the topmost fields) down by
    // 1.25 cm (at 254 dpi, 125 pixels); cups-pdf turns text into glyph drawings, so positions are
    // read from the pixels.
    const QImage a = PdfInk::render(plain, 254);
    const QImage b = PdfInk::render(shifted, 254);
    const QRect dateRow(880, 100, 700, 100); // 88..158 mm, 10..20 mm: year, month and day
    const QRect inkA = PdfInk::inkBox(a, dateRow);
    const QRect inkB = PdfInk::inkBox(b, dateRow.translated(0, 125));
    QVERIFY2(!inkA.isNull() && !inkB.isNull(), "no ink where the date prints");
    QVERIFY2(qAbs(inkB.top() - inkA.top() - 125) <= 2, qPrintable(QStringLiteral("%1 -> %2").arg(inkA.top()).arg(inkB.top())));
    QVERIFY2(qAbs(inkB.left() - inkA.left()) <= 2, qPrintable(QStringLiteral("%1 -> %2").arg(inkA.left()).arg(inkB.left())));
    // The date sits inside its boxes on the form (the year box starts at 88 mm, the day box ends at 158 mm).
    QVERIFY2(inkA.left() >= 880 && inkA.right() <= 1580 && inkA.top() >= 130 && inkA.bottom() <= 200,
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(inkA.left()).arg(inkA.top()).arg(inkA.width()).arg(inkA.height())));
}

void TestReportPrint::everyShippedTemplatePrints()
{
    const QString queue = testQueue();
    if (queue.isEmpty() || !ReportPrinting::printerNames().contains(queue))
        QSKIP("no print queue: set TALLYFERN_TEST_PRINTER (scripts/start-cups.sh makes one)");
    // TALLYFERN_PRINT_PAGES names a folder for the printed pages as pictures, to look at by eye.
    const QString keep = qEnvironmentVariable("TALLYFERN_PRINT_PAGES");
    for (const Sample &s : samples()) {
        ReportEngine engine(ReportKind::FreeForm);
        QString error;
        QVERIFY2(engine.loadFromData(shippedTemplate(s.code), s.code, &error), qPrintable(error));
        engine.setUserFunctionHandler(sampleFunctions());
        setSampleValues(engine, s);
        engine.setPrinterName(queue);
        QVERIFY2(engine.print(&error), qPrintable(s.code + u' ' + error));
        const QString out = cupsPdfOutput(engine.lastJobId());
        QVERIFY2(!out.isEmpty(), qPrintable(s.code));
        const QSizeF mm = engine.document().pages.first().width * QSizeF(1, 0) + engine.document().pages.first().height * QSizeF(0, 1);
        const QSizeF points = pageSizePoints(out);
        QVERIFY2(qAbs(points.width() - mm.width() / 25.4 * 72) < 2 && qAbs(points.height() - mm.height() / 25.4 * 72) < 2,
                 qPrintable(s.code));
        if (!keep.isEmpty() && PdfInk::available())
            PdfInk::render(out, 150).save(keep + u'/' + s.code + QStringLiteral(".png"));
    }
}

void TestReportPrint::wideSymbolInsideTheMoneyBox_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("smaller"); // the symbol lands in cell 0: no empty cell to take
    QTest::newRow("empty cells to take") << "1234.56" << false;
    QTest::newRow("in cell 0") << "12345678.90" << true;
}

// "US$" on the deposit slip's money box (62 mm, 11 cells of about 5.5 mm, 10 pt): on the
// printed page the whole symbol shows inside the box and clear of the digits.
void TestReportPrint::wideSymbolInsideTheMoneyBox()
{
    QFETCH(QString, amount);
    QFETCH(bool, smaller);
    const QString queue = testQueue();
    if (queue.isEmpty() || !ReportPrinting::printerNames().contains(queue))
        QSKIP("no print queue: set TALLYFERN_TEST_PRINTER (scripts/start-cups.sh makes one)");
    if (!PdfInk::available())
        QSKIP("pdftoppm and pdftotext (poppler-utils) are not installed");

    const QString symbol = QStringLiteral("US$");
    ReportEngine engine(ReportKind::FreeForm);
    QString error;
    QVERIFY2(engine.loadFromData(shippedTemplate(QStringLiteral("002")), QStringLiteral("进账单"), &error), qPrintable(error));
    engine.setUserFunctionHandler(sampleFunctions());
    setSampleValues(engine, samples()[1]);
    engine.setValue(QStringLiteral("Money"), ReportValue::number(*ReportDecimal::parse(amount)));
    engine.setMoneySymbol(QStringLiteral("Money"), symbol);
    engine.setMoneySymbol(QStringLiteral("LMoney"), symbol);
    engine.setPrinterName(queue);
    QVERIFY2(engine.print(&error), qPrintable(error));
    const QString out = cupsPdfOutput(engine.lastJobId());
    QVERIFY2(!out.isEmpty(), "cups-pdf wrote no file");
    const QImage page = PdfInk::render(out, 254); // 10 pixels a millimetre

    const ReportObject &box = engine.document().pages[0].objects[engine.document().findObject(QStringLiteral("Money")).second];
    const auto px = [](double mm) { return int(std::lround(mm * 10)); };
    const AmountCellGeometry g = amountCellGeometry(int(std::lround(box.rect.width() * 100)), box.cells,
                                                    int(std::lround(box.lineWidth * 100)));
    const AmountCellContent content = amountCellContent(amount, box.cells, box.decimals, symbol, false);
    const int boxLeft = px(box.rect.left()), boxRight = px(box.rect.right());
    const int digitsLeft = px(box.rect.left() + g.cellLeft(content.firstCell) / 100.0);
    const QRect row(boxLeft - 5, px(box.rect.top()), boxRight - boxLeft + 100, px(box.rect.height()));

    // Nothing of the amount leaves the box.
    const QRect all = PdfInk::inkBox(page, row);
    QVERIFY2(all.left() > boxLeft && all.right() < boxRight,
             qPrintable(QStringLiteral("ink %1..%2, box %3..%4").arg(all.left()).arg(all.right()).arg(boxLeft).arg(boxRight)));
    // The symbol: left of the digits' cells, and whole.
    const QRect ink = PdfInk::inkBox(page, QRect(row.left(), row.top(), digitsLeft - row.left(), row.height()));
    QVERIFY(!ink.isNull());
    QVERIFY2(ink.right() < digitsLeft - 1, "the symbol runs into the digits");

    // The symbol alone, by the same renderer at the same resolution, for its whole width.
    PreparedReport alone;
    PreparedPage sheet;
    sheet.size = QSizeF(100, 20);
    PreparedItem text;
    text.text = symbol;
    text.font = box.font;
    text.rect = QRectF(10, 5, 80, 10);
    text.flags = Qt::AlignLeft | Qt::AlignVCenter;
    sheet.items.append(text);
    alone.pages.append(sheet);
    QImage reference(1000, 200, QImage::Format_Grayscale8);
    reference.setDotsPerMeterX(10000);
    reference.setDotsPerMeterY(10000);
    reference.fill(Qt::white);
    {
        QPainter painter(&reference);
        renderPreparedPage(painter, alone, 0, {});
    }
    const int whole = PdfInk::inkBox(reference).width();
    if (smaller) {
        QVERIFY2(ink.right() < px(box.rect.left() + g.cellLeft(1) / 100.0), "the symbol leaves cell 0");
        QVERIFY(ink.width() >= whole / 2);
    } else {
        QVERIFY2(qAbs(ink.width() - whole) <= 3, qPrintable(QStringLiteral("%1 of %2 pixels").arg(ink.width()).arg(whole)));
    }
}

void TestReportPrint::stoppedOrRefusingQueue_data()
{
    QTest::addColumn<QStringList>("tools");
    QTest::addColumn<int>("said");
    QTest::addColumn<QString>("detail");
    QTest::newRow("stopped") << QStringList{"cupsdisable"} << int(ReportText::QueueStopped) << "printer-state=stopped";
    QTest::newRow("refusing") << QStringList{"cupsreject"} << int(ReportText::QueueRejecting) << "printer-is-accepting-jobs=false";
    QTest::newRow("stopped and refusing") << QStringList{"cupsreject", "cupsdisable"} << int(ReportText::QueueStopped)
                                          << "printer-state=stopped";
}

// The clerk is told that the printer is stopped or refusing and what to do, in both languages;
// no job is left waiting at it, and once the queue is back the same print goes through.
void TestReportPrint::stoppedOrRefusingQueue()
{
    QFETCH(QStringList, tools);
    QFETCH(int, said);
    QFETCH(QString, detail);
    const QString queue = qEnvironmentVariable("TALLYFERN_TEST_STATE_PRINTER");
    if (queue.isEmpty() || !ReportPrinting::printerNames().contains(queue))
        QSKIP("no state queue: set TALLYFERN_TEST_STATE_PRINTER (scripts/start-cups.sh makes one)");
    const Conversion toTraditional("s2t.json");
    QVERIFY2(toTraditional.isOpen(), "OpenCC's s2t configuration is missing");

    QueueStateChange change(queue);
    QVERIFY2(change.locked(), "another test holds the state queue");
    for (const QString &tool : tools)
        QVERIFY2(change.apply(tool), qPrintable(tool));
    const int waiting = activeJobs(queue);

    for (int language : {0, 1}) {
        setReportLanguage(language);
        QString error, job;
        const bool printed = printCheque(queue, 0, &job, &error);
        setReportLanguage(0);
        QVERIFY(!printed);
        QVERIFY(job.isEmpty());
        const QStringList lines = error.split(u'\n');
        setReportLanguage(language);
        const QString expected = reportText(ReportText(said)).arg(queue);
        setReportLanguage(0);
        QVERIFY2(error.startsWith(expected + u'\n'), qPrintable(error));
        // The service's own detail comes last, on its own line, after the Chinese.
        QVERIFY2(lines.last().contains(detail), qPrintable(error));
        QVERIFY2(lines.last().startsWith(language == 1 ? QStringLiteral("技術資訊：") : QStringLiteral("技术信息：")),
                 qPrintable(error));
        if (language == 1) {
            const QString chinese = lines.mid(0, lines.size() - 1).join(u'\n');
            QCOMPARE(toTraditional.convert(chinese), chinese);
        }
    }
    QCOMPARE(activeJobs(queue), waiting);

    QVERIFY(change.restore());
    QString error, job;
    QVERIFY2(printCheque(queue, 0, &job, &error), qPrintable(error));
    QVERIFY2(!cupsPdfOutput(job).isEmpty(), "cups-pdf wrote no file once the queue was back");
}

void TestReportPrint::missingQueue()
{
    if (testQueue().isEmpty())
        QSKIP("no print queue: set TALLYFERN_TEST_PRINTER (scripts/start-cups.sh makes one)");
    QString error, job;
    QVERIFY(!PrintQueue::submitPdf(QStringLiteral("TallyfernNoSuchQueue"), QCoreApplication::applicationFilePath(),
                                   QStringLiteral("t"), &job, &error));
    QVERIFY2(error.startsWith(reportText(ReportText::QueueMissing).arg(QStringLiteral("TallyfernNoSuchQueue")) + u'\n'),
             qPrintable(error));
    QVERIFY(job.isEmpty());
}

void TestReportPrint::noPrinterIsAnError()
{
    // With the print service out of reach (a process of its own, since the client library keeps
    // its server for the life of the process), printing must fail and say so.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), QStringLiteral("/nonexistent/cups.sock"));
    env.insert(QStringLiteral("TALLYFERN_PRINT_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("noPrinterChild")});
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitCode() == 0, child.readAllStandardOutput().constData());
}

void TestReportPrint::noPrinterChild()
{
    if (qEnvironmentVariableIsEmpty("TALLYFERN_PRINT_CHILD"))
        QSKIP("runs in the child process of noPrinterIsAnError");
    QVERIFY(ReportPrinting::resolvePrinter(ReportPrinting::DefaultPrinterName).isEmpty());
    QString error, job;
    QVERIFY(!printCheque(QStringLiteral("Default Printer"), 0, &job, &error));
    QVERIFY2(!error.isEmpty(), "a failed print must say why");
    QVERIFY(job.isEmpty());
    // A named queue that cannot be reached is not taken for done, and the clerk reads why.
    QVERIFY(!PrintQueue::submitPdf(QStringLiteral("TallyfernPDF"), QCoreApplication::applicationFilePath(),
                                   QStringLiteral("t"), &job, &error));
    QVERIFY2(error.startsWith(reportText(ReportText::PrintServiceDown) + u'\n'), qPrintable(error));
}

QTEST_MAIN(TestReportPrint)
#include "tst_reportprint.moc"
