// Stopping or refusing the print tests' state queue (TALLYFERN_TEST_STATE_PRINTER, made by
// scripts/start-cups.sh) for one test, under a lock that lets one test on the machine at a time
// change it, and putting it back afterwards, passed or not.
#pragma once

#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

inline bool runTool(const QString &tool, const QString &queue)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(tool, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")}), {queue});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Stops or rejects the state queue for one test and puts it back when the test ends, passed or
// not; one test at a time on this machine changes it.
class QueueStateChange
{
public:
    QueueStateChange(const QString &queue)
        : m_queue(queue), m_lock(QDir::tempPath() + QStringLiteral("/tallyfern-state-queue.lock"))
    {
        m_lock.setStaleLockTime(0);
        m_locked = m_lock.tryLock(120000);
    }
    ~QueueStateChange() { restore(); }
    bool locked() const { return m_locked; }
    bool apply(const QString &tool) { return runTool(tool, m_queue); }
    bool restore()
    {
        const bool enabled = runTool(QStringLiteral("cupsenable"), m_queue);
        const bool accepting = runTool(QStringLiteral("cupsaccept"), m_queue);
        return enabled && accepting;
    }

private:
    QString m_queue;
    QLockFile m_lock;
    bool m_locked = false;
};
