// A reader program run apart from the program: started with one socket as its standard input and
// output and its error output thrown away, read from in bounded pieces with a time limit, and
// killed and reaped when it is no longer wanted, however it ended.
#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

class ReaderProcess
{
public:
    ReaderProcess() = default;
    ~ReaderProcess() { stop(); }
    ReaderProcess(const ReaderProcess &) = delete;
    ReaderProcess &operator=(const ReaderProcess &) = delete;

    bool start(const QString &program, const QStringList &arguments);
    bool send(const char *data, qsizetype size);
    // Waits at most timeoutMs for bytes: how many were read, 0 when none came in the time, -1
    // when the reader has closed its end (it ended) or cannot be read.
    qsizetype read(char *buffer, qsizetype size, int timeoutMs);
    // Kills the reader if it still runs and waits for its end.
    void stop();

private:
    pid_t m_pid = -1;
    int m_socket = -1;
};
