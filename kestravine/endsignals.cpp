// Part of the program itself, not of a library: these definitions take the
// place of the C library's for every library the program loads.
//
// SANE backends written for a reader process run their reader as a thread
// here, and that thread sets SIGTERM back to its default, which holds for
// the whole program (SANE's test backend does it for every page). The main
// program's request to end would then kill the program at once instead of
// letting it name its pages and let go of the scanner. The program sets the
// signals that ask it to end on its main thread only; a change that another
// thread asks for is not made (the caller is told the present action).
#include <csignal>
#include <dlfcn.h>
#include <unistd.h>

namespace {

bool endRequestChangedElsewhere(int sig)
{
    return (sig == SIGTERM || sig == SIGINT || sig == SIGHUP) && ::gettid() != ::getpid();
}

} // namespace

extern "C" int sigaction(int sig, const struct sigaction* action, struct sigaction* old) noexcept
{
    using Real = int (*)(int, const struct sigaction*, struct sigaction*);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "sigaction"));
    return real(sig, action && endRequestChangedElsewhere(sig) ? nullptr : action, old);
}

extern "C" sighandler_t signal(int sig, sighandler_t handler) noexcept
{
    if (endRequestChangedElsewhere(sig)) {
        struct sigaction present;
        return sigaction(sig, nullptr, &present) == 0 ? present.sa_handler : SIG_ERR;
    }
    using Real = sighandler_t (*)(int, sighandler_t);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "signal"));
    return real(sig, handler);
}
