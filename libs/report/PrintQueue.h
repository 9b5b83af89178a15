// A print queue of the print service (CUPS), asked through libcups: its state before a job is
// handed over, the job itself, and the job's state afterwards. What went wrong is read from the
// service's attributes (printer-state, printer-is-accepting-jobs, job-state), never from a
// program's text output, and told in the clerk's words with the service's own detail after them.
#pragma once

#include <QSizeF>
#include <QString>

namespace PrintQueue {

// What the service says of a queue.
struct QueueState
{
    enum Kind {
        Ready,        // idle or printing, and taking jobs
        Stopped,      // printer-state "stopped" (disabled): jobs would wait for ever
        Rejecting,    // printer-is-accepting-jobs false
        Missing,      // the service has no such queue
        ServiceDown,  // the service cannot be reached
    };
    Kind kind = ServiceDown;
    // The service's own words: the state message and reasons, or its error (for 技术信息).
    QString detail;
};

// Asks the service for the queue's state.
QueueState queueState(const QString &queue);

// The clerk's words for a state that is not Ready, with the service's detail on a line of its
// own; empty for Ready.
QString stateMessage(const QString &queue, const QueueState &state);

// Hands a PDF file to the queue: its state first (a stopped or refusing queue gets no job),
// then the job, then the job's state for a short while, so that a job the queue drops at once
// is not taken for printed. The job id ("queue-123") on success; otherwise false and the
// clerk's words in `error`. With a paper size the job asks for that paper, so that the queue
// neither scales nor moves the page onto its default paper.
bool submitPdf(const QString &queue, const QString &pdfPath, const QString &title, QString *jobId, QString *error,
               const QSizeF &paperMm = QSizeF());

} // namespace PrintQueue
