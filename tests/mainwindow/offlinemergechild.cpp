// The offline merge's copy job in a process of its own, for the tests that
// kill it: it runs the job for the account on the machine's offline
// library and, at the named point's n-th pass, says so on standard output
// and waits there for the end. Point "none" runs the job through.
//
// offlinemergechild <install> <data root> <account> <point> <n>

#include "core/commonfunc.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "filebrowser/jobs/jobdisk.h"
#include "mainwindow/offlinemergejob.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
        return 2;
    CommonFunc::setTheSoftPathOverride(args.at(1));
    LogHelper::LogConfig config;
    config.isRecord2File = false;
    LogHelper::init(config);
    Helper::InitConf();
    Helper::WriteConfIni(QStringLiteral("Base"), QStringLiteral("UserLocation"), args.at(2));
    const QString user = args.at(3);
    Helper::CreateLastSettingConfIni(user);
    Helper::WriteLastSettingConfIni(QStringLiteral("UserId"), QStringLiteral("UserId"), user);
    Helper::ReadDatabaseConfIni(Helper::baseSoftwareDataPath() + user);

    const QString point = args.at(4);
    const int pass = args.at(5).toInt();
    auto passes = std::make_shared<std::atomic<int>>(0);
    JobDisk::setCheckpointHook([point, pass, passes](const QString& reached) {
        if (reached != point || ++*passes != pass)
            return;
        std::printf("at %s\n", qPrintable(point));
        std::fflush(stdout);
        for (;;)
            QThread::sleep(60);
    });

    const OfflineMergeJob::Outcome outcome =
        OfflineMergeJob::run(OfflineMergeJob::readOfflineId(), user, [](int) {});
    std::printf("done %d merged %d kept %d\n", int(outcome.failure), outcome.merged, int(outcome.kept.size()));
    std::fflush(stdout);
    return outcome.ok() ? 0 : 1;
}
