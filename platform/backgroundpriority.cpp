#include "platform/backgroundpriority.h"

#include <QtGlobal>

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

bool lowerCurrentThreadPriority(int niceIncrement)
{
    // On Linux the nice value belongs to the thread: PRIO_PROCESS with a
    // thread id changes that thread only.
    const id_t thread = id_t(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (current == -1 && errno != 0)
        return false;
    if (niceIncrement <= 0)
        return true;
    return ::setpriority(PRIO_PROCESS, thread, qMin(19, current + niceIncrement)) == 0;
}
