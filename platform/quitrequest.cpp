#include "platform/quitrequest.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace QuitRequest {

namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int quitPipe[2] = {-1, -1};

// Only what a signal handler may do: a byte the event loop will see, the
// signal's number.
void requestQuit(int sig)
{
    const char byte = char(sig);
    [[maybe_unused]] const ssize_t n = ::write(quitPipe[1], &byte, 1);
}

// The last request not yet taken, or 0.
int takeRequests()
{
    int last = 0;
    char bytes[16];
    for (ssize_t n; (n = ::read(quitPipe[0], bytes, sizeof bytes)) > 0;)
        last = bytes[n - 1];
    return last;
}

} // namespace

bool quitOnRequest(QCoreApplication& app)
{
    if (quitPipe[0] < 0 && ::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        takeRequests();
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = requestQuit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
    return true;
}

void endAtOnce()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
    // A request that came after the event loop had ended is done now.
    if (quitPipe[0] >= 0) {
        if (const int sig = takeRequests())
            ::raise(sig);
    }
}

} // namespace QuitRequest
