// The offline merge's copy job in a process of its own, for the tests that
// kill it: it runs the job for the account on the machine's offline
// library and, at the named point's n-th pass, says so on standard output
// and waits there for the end. Point "none" runs the job through.
//
// offlinemergechild <install> <data root> <account> <point> <n>

#include "mainwindow/offlinemergejob.h"
#include "tests/support/childlibrary.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
        return 2;
    const QString user = args.at(3);
    QxTest::openChildLibrary(args.at(1), args.at(2), user);
    QxTest::stopAtCheckpoint(args.at(4), args.at(5).toInt());

    const OfflineMergeJob::Outcome outcome =
        OfflineMergeJob::run(OfflineMergeJob::readOfflineId(), user, [](int) {});
    std::printf("done %d merged %d kept %d\n", int(outcome.failure), outcome.merged, int(outcome.kept.size()));
    std::fflush(stdout);
    return outcome.ok() ? 0 : 1;
}
