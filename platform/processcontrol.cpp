#include "platform/processcontrol.h"

#include "platform/processlist.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QVector>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ProcessControl {

namespace {

// A process found in the table. Where the kernel offers process descriptors,
// signals go through one, so a process id that is reused after the target has
// ended can never make an unrelated program receive them.
struct Target {
    pid_t pid = 0;
    int pidfd = -1;
};

int openPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid)
    errno = ENOSYS;
    return -1;
#endif
}

bool sendSignal(const Target& target, int sig)
{
#ifdef SYS_pidfd_send_signal
    if (target.pidfd >= 0)
        return ::syscall(SYS_pidfd_send_signal, target.pidfd, sig, nullptr, 0) == 0;
#endif
    return ::kill(target.pid, sig) == 0;
}

bool hasEnded(const Target& target, const QString& executable)
{
    if (target.pidfd >= 0) {
        pollfd p = {target.pidfd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    // Without a descriptor: gone, a zombie (no executable any more), or the id
    // now belongs to another program.
    return ProcessList::executableOf(target.pid) != executable;
}

QString resolved(const QString& executable)
{
    const QFileInfo info(executable);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

int stopByExecutable(const QString& executable, int graceMs)
{
    if (executable.isEmpty())
        return 0;
    const QString wanted = resolved(executable);
    const qint64 self = ::getpid();

    QVector<Target> targets;
    for (const ProcessList::Entry& entry : ProcessList::currentUserProcesses()) {
        if (entry.pid == self || entry.executable != wanted)
            continue;
        Target target;
        target.pid = pid_t(entry.pid);
        target.pidfd = openPidfd(target.pid);
        // The table was read a moment ago: make sure the descriptor (or the
        // id) still refers to the same program before anything is sent.
        if (ProcessList::executableOf(target.pid) != wanted) {
            if (target.pidfd >= 0)
                ::close(target.pidfd);
            continue;
        }
        if (sendSignal(target, SIGTERM))
            targets.append(target);
        else if (target.pidfd >= 0)
            ::close(target.pidfd);
    }

    const QDeadlineTimer deadline(qMax(0, graceMs));
    QVector<Target> left = targets;
    while (!left.isEmpty()) {
        for (int i = left.size() - 1; i >= 0; --i) {
            if (hasEnded(left.at(i), wanted))
                left.remove(i);
        }
        if (left.isEmpty() || deadline.hasExpired())
            break;
        QThread::msleep(20);
    }
    for (const Target& target : qAsConst(left))
        sendSignal(target, SIGKILL);

    for (const Target& target : qAsConst(targets)) {
        if (target.pidfd >= 0)
            ::close(target.pidfd);
    }
    return targets.size();
}

} // namespace ProcessControl
