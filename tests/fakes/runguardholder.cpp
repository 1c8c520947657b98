// Holds a run guard for the tests: takes the key as its only argument, tries
// to become the running copy, prints "another=<0|1> run=<0|1>" and keeps the
// guard until its standard input ends (or a line arrives), then exits
// normally so the guard is released. Gives up on its own after two minutes
// so a failed test never leaves it behind.
#include "core/runguard.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: runguardholder <key>\n");
        return 2;
    }
    ::alarm(120);

    RunGuard guard(QString::fromLocal8Bit(argv[1]));
    const bool another = guard.isAnotherRunning();
    const bool run = guard.tryToRun();
    std::printf("another=%d run=%d\n", another ? 1 : 0, run ? 1 : 0);
    std::fflush(stdout);

    std::string line;
    std::getline(std::cin, line);
    return 0;
}
