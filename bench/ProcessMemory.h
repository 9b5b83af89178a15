// The benchmarks' reading of their own memory: the present and the peak resident size from
// /proc/self/status, and a reset of the peak so that one step's peak can be read alone.
#pragma once

#include <QByteArray>
#include <QFile>

// Kilobytes of a field of /proc/self/status ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Makes VmHWM start again from the present VmRSS.
inline void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}
