#pragma once

// Set-up the benchmark programs share: a private install folder made from
// the staged configuration, and a user library in a work folder.

#include "core/commonfunc.h"
#include "core/helper.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio>
#include <functional>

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

// A 200 x 150 JPEG, the size the import stores, as Base64 text.
inline QByteArray thumbnail()
{
    QImage image(200, 150, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x, y, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes.toBase64();
}

// Runs the event loop until done() or the time is up.
inline bool spin(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

} // namespace BenchSupport
