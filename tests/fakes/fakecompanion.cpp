// Stands in for a companion program where the real one cannot produce the
// case: garbage or partial output, a hang, a program that ignores SIGTERM.
// Its behaviour comes from files beside the executable (X = its own path):
//   X.args      created by the run: the arguments, one per line
//   X.out       bytes written to standard output first
//   X.sleep     milliseconds to wait after writing, then exit
//   X.stubborn  present: SIGTERM is ignored
// Without X.out and X.sleep it waits until a signal ends it.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

std::string ownPath()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

bool readFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    const std::string self = ownPath();
    std::string text;
    if (readFile(self + ".stubborn", text))
        std::signal(SIGTERM, SIG_IGN);

    {
        std::ofstream args(self + ".args", std::ios::binary | std::ios::trunc);
        for (int i = 1; i < argc; ++i)
            args << argv[i] << '\n';
    }

    const bool writes = readFile(self + ".out", text);
    if (writes) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
    std::string sleep;
    if (readFile(self + ".sleep", sleep)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::strtol(sleep.c_str(), nullptr, 10)));
        return 0;
    }
    if (writes)
        return 0;
    for (;;)
        ::pause();
}
