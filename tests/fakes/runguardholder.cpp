// Holds a run guard for the tests: takes the key as its only argument, tries
// to become the running copy, prints "another=<0|1> run=<0|1>" and keeps the
// guard until its standard input ends (or a line arrives), then exits
// normally so the guard is released. Gives up on its own after two minutes
// so a failed test never leaves it behind.
//
// With "keeper" as a second argument it first forks a child that holds the
// marked segment on after the holder has gone, the way a dying copy's memory
// can stay a while, and adds " keeper=<pid>" to its line.
#include "core/runguard.h"

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "keeper")) {
        std::fprintf(stderr, "usage: runguardholder <key> [keeper]\n");
        return 2;
    }
    ::alarm(120);

    RunGuard guard(QString::fromLocal8Bit(argv[1]));
    const bool another = guard.isAnotherRunning();
    const bool run = guard.tryToRun();
    pid_t keeper = 0;
    if (argc == 3) {
        keeper = ::fork();
        if (keeper == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            for (;;)
                ::pause();
        }
    }
    if (keeper > 0)
        std::printf("another=%d run=%d keeper=%d\n", another ? 1 : 0, run ? 1 : 0, int(keeper));
    else
        std::printf("another=%d run=%d\n", another ? 1 : 0, run ? 1 : 0);
    std::fflush(stdout);

    std::string line;
    std::getline(std::cin, line);
    return 0;
}
