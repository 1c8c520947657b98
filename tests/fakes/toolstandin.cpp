// Stands in for a tool program the suite does not ship (or one that would
// need a device): it records how it was started and runs until it is asked
// to stop. Files beside the executable (X = its own path) steer it:
//   X.record  written at start: "arg:" lines, then "cwd:" and "PATH:"
//   X.crash   present: it aborts at once (a crash at start)
//   X.exit    holds a number: it exits with that code at once
//   X.stubborn present: SIGTERM is ignored (a program that hangs)
// Otherwise SIGTERM or SIGINT end it normally (exit code 0).
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onStop(int)
{
    stopRequested = 1;
}

std::string ownPath()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

bool exists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    struct sigaction action = {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    const std::string self = ownPath();
    if (exists(self + ".stubborn"))
        action.sa_handler = SIG_IGN;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    {
        char cwd[4096];
        const char* path = std::getenv("PATH");
        std::ofstream record(self + ".record.part", std::ios::binary | std::ios::trunc);
        for (int i = 1; i < argc; ++i)
            record << "arg:" << argv[i] << '\n';
        record << "cwd:" << (::getcwd(cwd, sizeof cwd) ? cwd : "") << '\n';
        record << "PATH:" << (path ? path : "") << '\n';
    }
    // Complete or not there at all, for a reader that polls for it.
    std::rename((self + ".record.part").c_str(), (self + ".record").c_str());

    if (exists(self + ".crash"))
        std::abort();
    std::ifstream code(self + ".exit");
    int exitCode = 0;
    if (code >> exitCode)
        return exitCode;
    while (!stopRequested)
        ::pause();
    return 0;
}
