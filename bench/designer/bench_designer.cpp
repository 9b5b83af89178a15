// Measures the template designer as a user meets it. Goals: first paint of the designer on each
// shipped template, and on the cheque with a full-size photo of a form behind it, under 300 ms;
// while one object is dragged on a page of 100 objects (with and without a form photo behind
// them), a frame takes a median under 8 ms and a 95th percentile under 16 ms, and no frame after
// the first more than 33 ms; 1,000 undo steps held and undone within a few megabytes. A frame is
// what the event loop does for one mouse move: the event, then the repaint of what it marked,
// in CPU time of the program's thread (the wall time also holds the platform's wait for its
// next repaint, up to 5 ms).
//   build/program/bench_designer
#include "bills/print/ReportDesignerUnit.h"
#include "bills/print/designer/DesignerCanvas.h"

#include "bills/print/designer/DesignerVariables.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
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

// A photo of a form as a phone takes it: 3000 x 1000 pixels of paper with printed boxes and
// grain, stored as JPEG like the camera's.
QByteArray formPhoto()
{
    QImage photo(3000, 1000, QImage::Format_RGB32);
    photo.fill(QColor(0xf2, 0xec, 0xdc));
    QPainter p(&photo);
    p.setPen(QPen(QColor(0x6a, 0x2c, 0x2c), 4));
    for (int i = 0; i < 12; ++i)
        p.drawRect(100 + i * 230, 120 + (i % 3) * 250, 200, 180);
    p.end();
    quint32 seed = 12345;
    for (int y = 0; y < photo.height(); y += 2)
        for (int x = 0; x < photo.width(); x += 3) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 28) - 8;
            const QColor c = photo.pixelColor(x, y);
            photo.setPixelColor(x, y, QColor(qBound(0, c.red() + grain, 255), qBound(0, c.green() + grain, 255),
                                             qBound(0, c.blue() + grain, 255)));
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPEG", 90);
    return bytes;
}

ReportObject formPictureObject(double width, double height)
{
    ReportObject o;
    o.type = ReportObject::Type::Picture;
    o.name = QStringLiteral("FormPicture");
    o.printable = false;
    o.pictureData = formPhoto();
    o.rect = QRectF(0, 0, width, height);
    return o;
}

struct Frames
{
    QList<double> wall, cpu, paint;
    int paints = 0; // paint events of the page while dragging: one a frame
};

// Counts the paint events the page gets.
class PaintCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

void send(QWidget *w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

double firstPaint(ReportEngine &engine)
{
    QElapsedTimer timer;
    timer.start();
    TReportDesignerFrm designer(engine, nullptr);
    designer.show();
    while (designer.canvas()->lastPaintMs() == 0)
        QApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

// 120 mouse moves dragging one object of the page, each followed by the repaint it asks for.
Frames drag(TReportDesignerFrm &designer)
{
    DesignerCanvas *canvas = designer.canvas();
    QWidget *view = canvas->viewport();
    const QPointF start = canvas->toView(QPointF(27, 9));
    // The first move takes the object in hand; then it goes 2 pixels right and 1 down a frame.
    const QPointF taken = start + QPointF(6, 0);
    Frames f;
    PaintCounter counter;
    view->installEventFilter(&counter);
    send(view, QEvent::MouseButtonPress, start, Qt::LeftButton);
    QApplication::processEvents();
    counter.count = 0;
    for (int step = 1; step <= 120; ++step) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = cpuMs();
        const int painted = counter.count;
        send(view, QEvent::MouseMove, taken + QPointF((step - 1) * 2, step - 1), Qt::LeftButton);
        // The platform delivers the repaint on its own timer: wait for it without spinning, so
        // the thread's CPU time is what the frame costs.
        QTimer give;
        give.setSingleShot(true);
        give.start(100); // a move that needs no repaint ends the wait
        while (counter.count == painted && give.isActive())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        f.wall.append(timer.nsecsElapsed() / 1e6);
        f.cpu.append(cpuMs() - cpuStart);
        f.paint.append(canvas->lastPaintMs());
    }
    f.paints = counter.count;
    send(view, QEvent::MouseButtonRelease, taken + QPointF(238, 119), Qt::NoButton);
    QApplication::processEvents();
    view->removeEventFilter(&counter);
    return f;
}

void report(const char *what, Frames f)
{
    // The first frame draws the page without the object in hand; the goal for the rest.
    const double first = f.wall.first();
    const double firstCpu = f.cpu.first();
    f.wall.removeFirst();
    f.cpu.removeFirst();
    f.paint.removeFirst();
    for (QList<double> *l : {&f.wall, &f.cpu, &f.paint})
        std::sort(l->begin(), l->end());
    const auto median = [](const QList<double> &l) { return l[l.size() / 2]; };
    const auto p95 = [](const QList<double> &l) { return l[int(l.size() * 0.95)]; };
    std::printf("drag on 100 objects %s, 120 frames, %d paints (goal: median < 8 ms, 95th < 16 ms, worst after "
                "the first < 33 ms):\n  wall: first %.2f ms, median %.2f ms, 95th %.2f ms, worst after the first %.2f ms\n"
                "  CPU:  first %.2f ms, median %.2f ms, 95th %.2f ms, worst after the first %.2f ms\n"
                "  paint alone: median %.2f ms, 95th %.2f ms\n",
                what, f.paints, first, median(f.wall), p95(f.wall), f.wall.last(), firstCpu, median(f.cpu), p95(f.cpu),
                f.cpu.last(), median(f.paint), p95(f.paint));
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
        std::printf("  %s  %6.1f ms\n", code, firstPaint(engine));
    }
    {
        // The cheque with a photo of another bank's cheque behind it, as a clerk imports one.
        ReportEngine engine(ReportKind::FreeForm);
        QString error;
        engine.loadFromData(shipped(QStringLiteral("001")), QStringLiteral("001"), &error);
        ReportDocument doc = engine.document();
        for (ReportObject &o : doc.pages[0].objects)
            if (isFormPicture(o))
                o = formPictureObject(doc.pages[0].width, doc.pages[0].height);
        if (!engine.setDocument(doc, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::printf("  001 with a 3000 x 1000 photo (%lld kB)  %6.1f ms\n",
                    qlonglong(doc.pages[0].objects[0].pictureData.size() / 1024), firstPaint(engine));
    }

    // A page of 100 text objects in rows, each showing a variable; once bare, once over a photo.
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
    ReportDocument withPhoto = doc;
    withPhoto.pages[0].objects.prepend(formPictureObject(240, 200));
    for (const auto &[what, document] : {std::pair{"bare", &doc}, std::pair{"over a form photo", &withPhoto}}) {
        ReportEngine engine(ReportKind::FreeForm);
        QString error;
        if (!engine.setDocument(*document, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        TReportDesignerFrm designer(engine, nullptr);
        designer.resize(1400, 900);
        designer.show();
        while (designer.canvas()->lastPaintMs() == 0)
            QApplication::processEvents();
        designer.canvas()->setZoomAt(1.5, QPointF(0, 0)); // the page's top left stays in sight
        QApplication::processEvents();
        report(what, drag(designer));
    }

    // 1,000 arrow-key steps on the undo stack, then all undone.
    ReportEngine engine(ReportKind::FreeForm);
    QString error;
    engine.setDocument(doc, &error);
    TReportDesignerFrm designer(engine, nullptr);
    designer.resize(1400, 900);
    designer.show();
    while (designer.canvas()->lastPaintMs() == 0)
        QApplication::processEvents();
    DesignerCanvas *canvas = designer.canvas();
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
