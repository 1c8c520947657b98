#pragma once

// For the helper programs that the kill tests start and stop at a chosen
// point: a user's library in an existing data root, opened the way the
// main program opens it, and a checkpoint that parks the process.

#include "core/commonfunc.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "filebrowser/jobs/jobdisk.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <memory>

namespace QxTest {

inline void openChildLibrary(const QString& install, const QString& dataRoot, const QString& user)
{
    CommonFunc::setTheSoftPathOverride(install);
    LogHelper::LogConfig config;
    config.isRecord2File = false;
    LogHelper::init(config);
    Helper::InitConf();
    Helper::WriteConfIni(QStringLiteral("Base"), QStringLiteral("UserLocation"), dataRoot);
    Helper::CreateLastSettingConfIni(user);
    Helper::WriteLastSettingConfIni(QStringLiteral("UserId"), QStringLiteral("UserId"), user);
    Helper::ReadDatabaseConfIni(Helper::baseSoftwareDataPath() + user);
}

// At the pass-th time the job reaches point, says "at <point>" on standard
// output and waits there for the end.
inline void stopAtCheckpoint(const QString& point, int pass = 1)
{
    auto passes = std::make_shared<std::atomic<int>>(0);
    JobDisk::setCheckpointHook([point, pass, passes](const QString& reached) {
        if (reached != point || ++*passes != pass)
            return;
        std::printf("at %s\n", qPrintable(point));
        std::fflush(stdout);
        for (;;)
            QThread::sleep(60);
    });
}

} // namespace QxTest
