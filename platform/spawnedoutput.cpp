#include "platform/spawnedoutput.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QVector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// How long one wait for output lasts: a run that may be cancelled looks at
// that more often than one that only has its deadline.
constexpr qint64 kWaitSliceMs = 1000;
constexpr qint64 kCancellableSliceMs = 20;

} // namespace

QByteArray spawnedOutput(const QString& program, const QStringList& arguments, int finishMs, qint64 maxBytes,
                         const std::function<bool()>& cancelled)
{
    if (program.isEmpty())
        return {};
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};

    QVector<QByteArray> words;
    words << QFile::encodeName(program);
    for (const QString& argument : arguments)
        words << argument.toLocal8Bit();
    QVector<char*> argv;
    for (QByteArray& word : words)
        argv << word.data();
    argv << nullptr;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with no signal blocked and SIGPIPE at its default,
    // whatever this program set for its own threads.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int started = ::posix_spawnp(&pid, argv.first(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    closeQuietly(pipeFds[1]);
    if (started != 0) {
        closeQuietly(pipeFds[0]);
        return {};
    }

    QByteArray output;
    const QDeadlineTimer deadline(finishMs);
    bool ended = false;
    const qint64 slice = cancelled ? kCancellableSliceMs : kWaitSliceMs;
    const auto stopAsked = [&cancelled] { return cancelled && cancelled(); };
    char buffer[65536];
    while (!deadline.hasExpired() && !stopAsked()) {
        pollfd wanted = {pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&wanted, 1, int(qBound<qint64>(1, deadline.remainingTime(), slice)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ended = true; // the output is closed: the program is done writing
            break;
        }
        if (output.size() + n > maxBytes) {
            output.append(buffer, int(maxBytes - output.size()));
            break;
        }
        output.append(buffer, int(n));
    }
    closeQuietly(pipeFds[0]);

    // A program that closed its output goes on to its end; one that did not
    // is out of time (or wrote too much) and is killed.
    int status = 0;
    if (ended) {
        while (!deadline.hasExpired() && !stopAsked()) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid || (done < 0 && errno != EINTR))
                return output;
            ::usleep(2000);
        }
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return output;
}
