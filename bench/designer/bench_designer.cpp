// Measures the template designer as a user meets it. Goals: first paint of the designer on each
// shipped template under 300 ms; each repaint while one object is dragged on a page of 100
// objects under 16 ms; 1,000 undo steps held and undone within a few megabytes.
//   build/bench/designer/bench_designer
#include "bills/print/ReportDesignerUnit.h"
#include "bills/print/designer/DesignerCanvas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QUndoStack>

#include <algorithm>
#include <malloc.h>
#include <time.h>
#include <cstdio>

namespace {

QByteArray shipped(const QString &code)
{
    QFile f(QStringLiteral(TALLYFERN_SOURCE_DIR "/resources/templates/") + code + QStringLiteral(".json"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Bytes the heap holds in use (what the undo stack keeps, not what the allocator has cached).
long heapKb()
{
    malloc_trim(0);
    return long(mallinfo2().uordblks / 1024);
}

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// CPU time of this thread: what a frame costs, whatever else the machine runs.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void send(QWidget *w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);

    std::printf("first paint of the designer (goal < 300 ms):\n");
    for (const char *code : {"001", "002", "003", "004", "005", "006", "007"}) {
        ReportEngine engine(ReportKind::FreeForm);
        QString error;
        if (!engine.loadFromData(shipped(QLatin1String(code)), QLatin1String(code), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        TReportDesignerFrm designer(engine, nullptr);
        designer.show();
        while (designer.canvas()->lastPaintMs() == 0)
            QApplication::processEvents();
        std::printf("  %s  %6.1f ms\n", code, timer.nsecsElapsed() / 1e6);
    }

    // A page of 100 text objects in rows, each showing a variable.
    ReportDocument doc = ReportDocument::empty(ReportKind::FreeForm);
    doc.pages[0].width = 240;
    doc.pages[0].height = 200;
    ReportVariable v;
    v.name = QStringLiteral("skr");
    v.text = QStringLiteral("深圳市示例贸易有限公司");
    doc.variables.append(v);
    for (int i = 0; i < 100; ++i) {
        ReportObject o;
        o.name = QStringLiteral("Memo%1").arg(i + 1);
        o.rect = QRectF(5 + (i % 5) * 46, 5 + (i / 5) * 9.5, 44, 8);
        o.text = QStringLiteral("[skr]%1").arg(i);
        o.shrinkToFit = true;
        doc.pages[0].objects.append(o);
    }
    ReportEngine engine(ReportKind::FreeForm);
    QString error;
    if (!engine.setDocument(doc, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TReportDesignerFrm designer(engine, nullptr);
    designer.resize(1400, 900);
    designer.show();
    while (designer.canvas()->lastPaintMs() == 0)
        QApplication::processEvents();
    DesignerCanvas *canvas = designer.canvas();
    canvas->setZoom(1.5);
    QWidget *view = canvas->viewport();
    const QPointF start = canvas->toView(QPointF(27, 9));
    QList<double> frames, paints, cpu;
    send(view, QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int step = 1; step <= 120; ++step) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = cpuMs();
        send(view, QEvent::MouseMove, start + QPointF(step * 2, step), Qt::LeftButton);
        view->repaint();
        frames.append(timer.nsecsElapsed() / 1e6);
        cpu.append(cpuMs() - cpuStart);
        paints.append(canvas->lastPaintMs());
    }
    send(view, QEvent::MouseButtonRelease, start + QPointF(240, 120), Qt::NoButton);
    std::sort(frames.begin(), frames.end());
    std::sort(paints.begin(), paints.end());
    std::sort(cpu.begin(), cpu.end());
    // The first frame builds the picture of the page without the object in hand.
    std::printf("drag on 100 objects, 120 frames (goal < 16 ms each): first %.2f ms, median %.2f ms, "
                "95th %.2f ms, worst after the first %.2f ms (paint alone: median %.2f ms, 95th %.2f ms)\n",
                frames.last(), frames[frames.size() / 2], frames[int(frames.size() * 0.95)],
                frames[frames.size() - 2], paints[paints.size() / 2], paints[int(paints.size() * 0.95)]);

    std::printf("  CPU time a frame: median %.2f ms, 95th %.2f ms, worst after the first %.2f ms\n", cpu[cpu.size() / 2],
                cpu[int(cpu.size() * 0.95)], cpu[cpu.size() - 2]);

    // 1,000 arrow-key steps on the undo stack, then all undone.
    designer.selectObjects({10});
    canvas->setFocus();
    const long before = rssKb();
    const long heapBefore = heapKb();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 1000; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(canvas, &press);
    }
    const double stepMs = timer.nsecsElapsed() / 1e6 / 1000;
    const long held = rssKb();
    const long heapHeld = heapKb();
    timer.restart();
    while (designer.undoStack()->canUndo())
        designer.undoStack()->undo();
    const double undoMs = timer.nsecsElapsed() / 1e6 / 1000;
    const long undone = rssKb();
    const long heapUndone = heapKb();
    std::printf("1000 undo steps: %d held, resident memory %ld kB before, %ld kB held (+%ld kB), %ld kB after "
                "undoing all; %.2f ms a step, %.2f ms an undo\n",
                int(designer.undoStack()->count()), before, held, held - before, undone, stepMs, undoMs);
    std::printf("  heap in use: %ld kB before, %ld kB held (+%ld kB), %ld kB after undoing all\n", heapBefore, heapHeld,
                heapHeld - heapBefore, heapUndone);
    return 0;
}
