/*
 * The reader program is spawned with posix_spawn so that both its standard input and output are
 * one end of a Unix socket pair; the other end stays in m_socket. start stops any earlier reader
 * first. send writes the whole buffer or fails, read polls once with the time limit before a
 * single recv, and stop closes the socket before it kills and reaps the reader. m_pid and m_socket
 * are -1 whenever no reader is held.
 */
#include "libs/spreadsheet/ReaderProcess.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <sys/socket.h>
#include <sys/wait.h>

#include <vector>

extern char **environ;

bool ReaderProcess::start(const QString &program, const QStringList &arguments)
{
    stop();
    int ends[2];
    // SOCK_CLOEXEC keeps both ends out of other children; the dup2 copies made in the spawned
    // child do not carry the flag, so the reader keeps them.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;

    // The encoded bytes are held here so that the argv pointers stay valid until posix_spawn
    // returns.
    std::vector<QByteArray> args{QFile::encodeName(program)};
    for (const QString &a : arguments)
        args.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The program's signal mask and ignored signals are not the reader's.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // posix_spawn takes argv[0] as a path and does no PATH search.
    const int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (error != 0) {
        ::close(ends[0]);
        return false;
    }
    m_pid = pid;
    m_socket = ends[0];
    return true;
}

bool ReaderProcess::send(const char *data, qsizetype size)
{
    while (m_socket >= 0 && size > 0) {
        // MSG_NOSIGNAL: a reader that has died must not take the program down with SIGPIPE.
        const ssize_t n = ::send(m_socket, data, size_t(size), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return m_socket >= 0;
}

qsizetype ReaderProcess::read(char *buffer, qsizetype size, int timeoutMs)
{
    if (m_socket < 0)
        return -1;
    pollfd p{m_socket, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    if (ready == 0)
        return 0;
    for (;;) {
        const ssize_t n = ::recv(m_socket, buffer, size_t(size), 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A recv of 0 means the reader closed its end, so it is reported as -1, like an error.
        return n > 0 ? qsizetype(n) : -1;
    }
}

void ReaderProcess::stop()
{
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        // waitpid is retried on EINTR so the killed reader is always reaped.
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
}
