#pragma once

// Set-up the benchmark programs share: a private install folder made from
// the staged configuration, and a user library in a work folder.

#include "core/commonfunc.h"
#include "core/helper.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <cstdio>

namespace BenchSupport {

// Copies the staged configuration into install/configuration and makes
// install the program's install folder. False when nothing was copied.
inline bool useInstallFolder(const QString& stage, const QString& install)
{
    const QString to = install + QStringLiteral("/configuration");
    QDir().mkpath(to);
    QDirIterator it(stage + QStringLiteral("/configuration"), QDir::Files);
    bool any = false;
    while (it.hasNext()) {
        it.next();
        const QString target = to + QLatin1Char('/') + it.fileName();
        QFile::remove(target);
        any = QFile::copy(it.filePath(), target) || any;
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    if (!any) {
        std::fprintf(stderr, "no configuration in %s\n", qPrintable(stage));
        return false;
    }
    CommonFunc::setTheSoftPathOverride(install);
    return true;
}

// Signs userId in to a fresh library below work/data, as a login does.
inline bool openUserLibrary(const QString& work, const QString& userId)
{
    if (!Helper::InitConf())
        return false;
    Helper::WriteConfIni(QStringLiteral("Base"), QStringLiteral("UserLocation"), work + QStringLiteral("/data"));
    Helper::CreateLastSettingConfIni(userId);
    Helper::WriteLastSettingConfIni(QStringLiteral("UserId"), QStringLiteral("UserId"), userId);
    Helper::ReadDatabaseConfIni(Helper::baseSoftwareDataPath() + userId);
    return Helper::CreateInitTable();
}

} // namespace BenchSupport
