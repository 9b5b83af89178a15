/*
 * Talks to the print service through libcups. queueState opens one connection for a single
 * question. submitPdf keeps one connection for the whole sequence: it asks the queue, creates a
 * job, streams the PDF into it, then polls the job and the queue. Each connection and each IPP
 * message is owned by a unique_ptr with a libcups deleter, so early returns free them. Requests
 * are released into cupsDoRequest, which frees them. Failures become a QueueState or a message
 * whose last line is the service's own error text, and the final watch blocks the calling thread
 * for about WatchJobMs.
 */
#include "PrintQueue.h"

#include "ReportTexts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <cups/cups.h>

#include <memory>

namespace PrintQueue {

namespace {

// A connection to the service that never blocks the window for long.
constexpr int ConnectTimeoutMs = 5000;
// How long a job is watched after it was handed over: long enough for a queue that drops it
// at once (or stops on its first page) to say so, short enough not to hold up the clerk.
constexpr int WatchJobMs = 1500;
// Pause between polls; with WatchJobMs at 1500 this gives roughly fifteen rounds of asking the job
// and the queue before a still-running job is taken as handed over.
constexpr int WatchStepMs = 100;

// Deleters that let unique_ptr close connections and free IPP messages on every return path.
struct HttpClose
{
    void operator()(http_t *http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpClose>;

struct IppDelete
{
    void operator()(ipp_t *ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

// Connects to the server and port libcups is configured for, in any address family and with its
// configured encryption, blocking for at most ConnectTimeoutMs. On failure the pointer is null
// and, when detail is given, it names the server and the libcups error.
Http connect(QString *detail)
{
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, ConnectTimeoutMs, nullptr);
    if (!http && detail)
        *detail = QStringLiteral("%1: %2").arg(QString::fromUtf8(cupsServer()), QString::fromUtf8(cupsLastErrorString()));
    return Http(http);
}

QByteArray printerUri(const QString &queue)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.toUtf8().constData());
    return QByteArray(uri);
}

// Joins every value of a multi-valued attribute with commas. A null attribute, one absent from the
// reply, gives an empty string, which callers treat as no reasons or no message.
QString strings(ipp_attribute_t *attribute)
{
    QStringList values;
    for (int i = 0; attribute && i < ippGetCount(attribute); ++i)
        values << QString::fromUtf8(ippGetString(attribute, i, nullptr));
    return values.join(u',');
}

QString lastError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

// Statuses taken as the service itself failing rather than the queue being at fault.
bool isUnreachable(ipp_status_t status)
{
    return status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL;
}

// Sends Get-Printer-Attributes for only the four attributes read below and classifies the reply.
// Any status above the successful range counts as failure. Not-found and other errors map to
// Missing, while unavailable or internal statuses, or no reply at all, map to ServiceDown.
QueueState askQueue(http_t *http, const QString &queue)
{
    Ipp request(ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES));
    const QByteArray uri = printerUri(queue);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    static const char *const wanted[] = {"printer-state", "printer-state-reasons", "printer-state-message",
                                         "printer-is-accepting-jobs"};
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)), nullptr,
                  wanted);
    Ipp response(cupsDoRequest(http, request.release(), "/"));
    // Read straight away, because later libcups calls on this thread replace the last error.
    const ipp_status_t status = cupsLastError();
    QueueState state;
    if (!response || status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        state.kind = status == IPP_STATUS_ERROR_NOT_FOUND ? QueueState::Missing
                     : isUnreachable(status) || !response ? QueueState::ServiceDown
                                                          : QueueState::Missing;
        state.detail = lastError();
        return state;
    }
    ipp_attribute_t *printerState = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM);
    ipp_attribute_t *accepting = ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    const QString reasons = strings(ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD));
    const QString message = strings(ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT));
    // An absent attribute counts as not stopped and as accepting. Stopped wins over refusing, but
    // the detail lists both facts when both hold.
    const bool stopped = printerState && ippGetInteger(printerState, 0) == IPP_PSTATE_STOPPED;
    const bool refusing = accepting && !ippGetBoolean(accepting, 0);
    state.kind = stopped ? QueueState::Stopped : refusing ? QueueState::Rejecting : QueueState::Ready;
    QStringList detail;
    if (stopped)
        detail << QStringLiteral("printer-state=stopped");
    if (refusing)
        detail << QStringLiteral("printer-is-accepting-jobs=false");
    // The keyword none means there are no reasons, so it is left out of the detail.
    if (!reasons.isEmpty() && reasons != u"none")
        detail << QStringLiteral("printer-state-reasons=") + reasons;
    if (!message.isEmpty())
        detail << QStringLiteral("printer-state-message=\"%1\"").arg(message);
    // E.g. a stopped queue with reason paused gives "printer-state=stopped;
    // printer-state-reasons=paused".
    state.detail = detail.join(QStringLiteral("; "));
    return state;
}

// known stays false when the service did not answer or sent no job-state; state then holds only
// the pending default.
struct JobState
{
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    QString reasons;
    bool known = false;
};

// Asks for job-state and job-state-reasons, addressing the job by its URI on localhost and asking
// as the current libcups user. Any failure gives a JobState with known false rather than an error,
// so the watch loop simply asks again.
JobState askJob(http_t *http, int jobId)
{
    Ipp request(ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES));
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d", jobId);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char *const wanted[] = {"job-state", "job-state-reasons"};
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)), nullptr,
                  wanted);
    Ipp response(cupsDoRequest(http, request.release(), "/"));
    JobState job;
    if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
        return job;
    if (ipp_attribute_t *state = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM)) {
        job.state = ipp_jstate_t(ippGetInteger(state, 0));
        job.known = true;
    }
    job.reasons = strings(ippFindAttribute(response.get(), "job-state-reasons", IPP_TAG_KEYWORD));
    return job;
}

// Appends the service's detail on a line of its own through the TechnicalDetail text; an empty
// detail leaves the words unchanged.
QString withDetail(const QString &words, const QString &detail)
{
    if (detail.isEmpty())
        return words;
    return words + u'\n' + reportText(ReportText::TechnicalDetail).arg(detail);
}

// Sends the file as the job's one document; the service's error text when it fails.
bool sendDocument(http_t *http, const QString &queue, int jobId, const QString &pdfPath, QString *detail)
{
    QFile file(pdfPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *detail = file.errorString();
        return false;
    }
    const QByteArray name = queue.toUtf8();
    // Starts the job's one document as PDF, with the last argument marking it as the final
    // document. Only HTTP_STATUS_CONTINUE lets data be written.
    if (cupsStartDocument(http, name.constData(), jobId, "document.pdf", CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE) {
        *detail = lastError();
        return false;
    }
    QByteArray chunk;
    bool written = true;
    // Streams the file in 64 KiB pieces and stops at the first piece the connection does not take.
    // An empty read ends the loop, so an empty file sends no data.
    while (written && !(chunk = file.read(64 * 1024)).isEmpty())
        written = cupsWriteRequestData(http, chunk.constData(), size_t(chunk.size())) == HTTP_STATUS_CONTINUE;
    // Finishing is called even after a failed write; either the failed write or an error status
    // from the finish makes the send fail.
    const ipp_status_t finished = cupsFinishDocument(http, name.constData());
    if (!written || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
        *detail = lastError();
        return false;
    }
    return true;
}

} // namespace

// Opens a fresh connection for each call. When it cannot be opened, the default kind ServiceDown
// is returned with the connect error as its detail.
QueueState queueState(const QString &queue)
{
    QueueState state;
    Http http = connect(&state.detail);
    if (!http)
        return state;
    return askQueue(http.get(), queue);
}

QString stateMessage(const QString &queue, const QueueState &state)
{
    // Only ServiceDown leaves the queue name out, since no queue was reached.
    switch (state.kind) {
    case QueueState::Ready:
        return {};
    case QueueState::Stopped:
        return withDetail(reportText(ReportText::QueueStopped).arg(queue), state.detail);
    case QueueState::Rejecting:
        return withDetail(reportText(ReportText::QueueRejecting).arg(queue), state.detail);
    case QueueState::Missing:
        return withDetail(reportText(ReportText::QueueMissing).arg(queue), state.detail);
    case QueueState::ServiceDown:
        return withDetail(reportText(ReportText::PrintServiceDown), state.detail);
    }
    // Reached only for a kind outside the enum.
    return {};
}

bool submitPdf(const QString &queue, const QString &pdfPath, const QString &title, QString *jobId, QString *error,
               const QSizeF &paperMm)
{
    // Cleared up front, so a failed call never leaves an earlier id behind.
    if (jobId)
        jobId->clear();
    // Returns false, so that each failure path is a single return; error may be null.
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    QueueState before;
    // If the connect fails, before keeps its default kind ServiceDown, so stateMessage reports the
    // service as down with the connect error.
    Http http = connect(&before.detail);
    if (!http)
        return fail(stateMessage(queue, before));
    // Asked on the same connection that will create the job.
    before = askQueue(http.get(), queue);
    if (before.kind != QueueState::Ready)
        return fail(stateMessage(queue, before));

    // The job prints at the size of its pages: no scaling onto the queue's default paper.
    cups_option_t *options = nullptr;
    int count = 0;
    count = cupsAddOption("fit-to-page", "false", count, &options);
    count = cupsAddOption("print-scaling", "none", count, &options);
    // Paper is requested only for a valid, non-empty size, with one decimal each; e.g. 210 by 297
    // gives media Custom.210.0x297.0mm.
    if (paperMm.isValid() && !paperMm.isEmpty()) {
        const QByteArray media = QStringLiteral("Custom.%1x%2mm")
                                     .arg(QString::number(paperMm.width(), 'f', 1), QString::number(paperMm.height(), 'f', 1))
                                     .toUtf8();
        count = cupsAddOption("media", media.constData(), count, &options);
    }
    const QByteArray name = queue.toUtf8();
    const QByteArray jobTitle = (title.isEmpty() ? QStringLiteral("Tallyfern") : title).toUtf8();
    // A result of 0 or less means no job was created. The options are freed straight after,
    // whichever way it went.
    const int id = cupsCreateJob(http.get(), name.constData(), jobTitle.constData(), count, options);
    cupsFreeOptions(count, options);
    if (id <= 0) {
        // The queue may have changed between the question and the job: say what it is now.
        const QString detail = lastError();
        const QueueState now = askQueue(http.get(), queue);
        if (now.kind != QueueState::Ready)
            return fail(stateMessage(queue, now));
        return fail(withDetail(reportText(ReportText::JobNotTaken).arg(queue), detail));
    }
    QString detail;
    if (!sendDocument(http.get(), queue, id, pdfPath, &detail)) {
        // The created job is cancelled, so an empty or partial job does not stay in the queue.
        cupsCancelJob2(http.get(), name.constData(), id, 0);
        return fail(withDetail(reportText(ReportText::JobNotTaken).arg(queue), detail));
    }

    // Watch the job for a moment: a job the queue aborts or cancels at once did not print, and
    // a queue that stops on it would hold it for ever, so the job is withdrawn (it must not
    // come out later, after the clerk has printed the form again elsewhere).
    QElapsedTimer watch;
    watch.start();
    // Each round asks the job first, then the queue. A completed job ends the watch as success,
    // while an aborted or cancelled job fails. A stopped job or a stopped queue has the job
    // cancelled. A job still pending or processing when the time runs out counts as handed over.
    for (;;) {
        const JobState job = askJob(http.get(), id);
        if (job.known && job.state == IPP_JSTATE_COMPLETED)
            break;
        if (job.known && (job.state == IPP_JSTATE_ABORTED || job.state == IPP_JSTATE_CANCELED))
            return fail(withDetail(reportText(ReportText::JobFailed).arg(queue), QStringLiteral("job-state-reasons=") + job.reasons));
        const QueueState now = askQueue(http.get(), queue);
        // When the job's state is unknown it holds the pending default, so only a stopped queue
        // can lead here. The message is built as Stopped even when only the job stopped.
        if (job.state == IPP_JSTATE_STOPPED || now.kind == QueueState::Stopped) {
            cupsCancelJob2(http.get(), name.constData(), id, 0);
            return fail(stateMessage(queue, QueueState{QueueState::Stopped, now.detail}));
        }
        if (watch.elapsed() >= WatchJobMs)
            break;
        QThread::msleep(WatchStepMs);
    }
    // E.g. queue Office and job 42 give "Office-42".
    if (jobId)
        *jobId = queue + u'-' + QString::number(id);
    return true;
}

} // namespace PrintQueue
