#pragma once

// A library of many files in the local stand-in, as another device pushed
// it, and a client of its own to bring it into: what the synchronisation
// benchmarks share.

#include "bench/benchsupport.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "sync/sysnthread.h"
#include "tests/support/localcloud.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

#include <cstdio>
#include <ctime>

namespace SeedLibrary {

// CPU time of the whole process (every thread), in seconds.
inline double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline const QString kDate = QStringLiteral("2024-03-01 10:00:00");
inline const QString kRoot = QStringLiteral("qx0000000");
inline constexpr int kBatch = 500;

// About what a 200 x 150 JPEG thumbnail takes as Base64 text (the library
// benchmark's thumbnail, so both compare the same rows).
inline QString thumbnail()
{
    QString text;
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    for (int i = 0; i < 6000; ++i)
        text.append(alphabet.at((i * 7 + i / 13) % alphabet.size()));
    return text;
}

inline QString folderId(int k)
{
    return QStringLiteral("qxbench%1").arg(k, 4, 10, QLatin1Char('0'));
}
inline QString folderName(int k)
{
    return QStringLiteral("Folder %1").arg(k);
}
inline QString fileName(int i)
{
    return QStringLiteral("doc-%1.pdf").arg(i);
}
inline QString filePath(int i, int folders)
{
    return QStringLiteral("/My Folder/") + folderName(i % folders) + QLatin1Char('/') + fileName(i);
}

inline QString signUp(QxTest::LocalCloud& cloud)
{
    const QString email = QStringLiteral("bench@mail.test");
    const QString voucher = QString::fromLatin1(QUrl::toPercentEncoding(email));
    cloud.get(QStringLiteral("user/getCode?voucher=%1&type=0").arg(voucher));
    const QString code = cloud.verificationCode(email);
    const QString token = cloud.get(QStringLiteral("user/checkCode?voucher=%1&authCode=%2&type=0").arg(voucher, code))
                              .object().value("data").toObject().value("token").toString();
    cloud.postJson(QStringLiteral("user/register"), QJsonObject{{"account", email}, {"password", "Secret-123"},
                                                                {"token", token}, {"nickName", "bench"}});
    return cloud.postJson(QStringLiteral("user/login"),
                          QJsonObject{{"account", email}, {"password", "Secret-123"}, {"loginType", 0}})
        .object().value("data").toObject().value("qxId").toString();
}

// The library as another client pushes it: the folders, then the file records
// in batches. Returns false when the stand-in refused any of it.
inline bool seed(QxTest::LocalCloud& cloud, const QString& qxId, int files, int folders)
{
    const QJsonObject ident{{"qxId", qxId}, {"deviceId", "bench-seed"}};
    QJsonArray folderItems;
    for (int k = 0; k < folders; ++k) {
        QJsonObject o = ident;
        o.insert("localFolderId", folderId(k));
        o.insert("folderName", folderName(k));
        o.insert("localParentId", kRoot);
        o.insert("status", 0);
        o.insert("createDate", kDate);
        folderItems.append(o);
    }
    if (!cloud.postJson(QStringLiteral("dataSync/pushFolderInfo"), folderItems).object().value("status").toBool())
        return false;
    const QString thumb = thumbnail();
    for (int start = 0; start < files; start += kBatch) {
        QJsonArray items;
        for (int i = start; i < qMin(files, start + kBatch); ++i) {
            QJsonObject o = ident;
            o.insert("cloudFileId", "");
            o.insert("localFileId", QString::number(i + 1));
            o.insert("localFolderId", folderId(i % folders));
            o.insert("fileThumbBase", thumb);
            o.insert("fileName", fileName(i));
            o.insert("filePath", filePath(i, folders));
            o.insert("fileSize", "1.5");
            o.insert("fileSuffix", "PDF");
            o.insert("fileMd5", "");
            o.insert("status", 0);
            o.insert("createDate", kDate);
            items.append(o);
        }
        const QJsonObject reply = cloud.postJson(QStringLiteral("dataSync/pushFileInfo"), items).object();
        if (!reply.value("status").toBool()
            || reply.value("data").toObject().value("validList").toArray().size() != items.size())
            return false;
    }
    return true;
}

// A client of its own: a data root below work, the user signed in there with
// an empty library.
inline bool useClient(const QString& work, const QString& name, const QString& userId)
{
    const QString root = work + QStringLiteral("/clients/") + name;
    QDir().mkpath(root);
    Helper::WriteConfIni(QStringLiteral("Base"), QStringLiteral("UserLocation"), root);
    if (!Helper::CreateLastSettingConfIni(userId)
        || !Helper::WriteLastSettingConfIni(QStringLiteral("UserId"), QStringLiteral("UserId"), userId))
        return false;
    Helper::ReadDatabaseConfIni(Helper::baseSoftwareDataPath() + userId);
    return Helper::CreateInitTable();
}

// The install folder below work made from the stage, the log, and the
// stand-in started and configured as the cloud. False (with a line on
// stderr where there is one to say) when any of it fails.
inline bool startCloud(const QString& stage, const QString& work, QxTest::LocalCloud& cloud)
{
    qputenv("QX_STAGE", stage.toLocal8Bit());
    const QString install = work + QStringLiteral("/install");
    if (!BenchSupport::useInstallFolder(stage, install))
        return false;
    LogHelper::setLogPath(work + QStringLiteral("/logs"));
    if (!Helper::InitConf())
        return false;
    if (!cloud.start()) {
        std::fprintf(stderr, "stand-in: %s\n", qPrintable(cloud.lastError()));
        return false;
    }
    return cloud.configureInstall(install) && Helper::ReadNetConfIni();
}

// startCloud, then an account on it: its user id, or empty (with a line on
// stderr where there is one to say).
inline QString startWithAccount(const QString& stage, const QString& work, QxTest::LocalCloud& cloud)
{
    if (!startCloud(stage, work, cloud))
        return QString();
    const QString user = signUp(cloud);
    if (user.isEmpty())
        std::fprintf(stderr, "no account on the stand-in\n");
    return user;
}

// Waits the way the program's event loop does, asleep until an event comes:
// a loop that spins would take a core from the transfer it measures. The
// tick only lets it look at the bound.
inline bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    tick.start(20);
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

// Where a pass spends its time: for each stage, from its request to its
// reply's arrival (the stand-in answering and the transfer), and from there
// to the stage's end signal (parsing and writing).
struct StageTimes {
    QVector<double> waiting;
    QVector<double> handling;
};

// One pull pass the way the main window chains its stages; milliseconds, or
// -1 when it did not end.
inline double pullPass(SysnThread& sync, StageTimes* stages = nullptr)
{
    bool ended = false;
    QList<QMetaObject::Connection> links;
    QElapsedTimer clock;
    double mark = 0;
    auto lap = [&](QVector<double>* into) {
        const double at = clock.nsecsElapsed() / 1e6;
        if (stages)
            into->append(at - mark);
        mark = at;
    };
    // Direct: the reply's announcement itself, before the queued delivery.
    const auto arrived = [&](const QString& url) {
        if (url.contains(QLatin1String("dataSync/pull")))
            lap(stages ? &stages->waiting : nullptr);
    };
    links << QObject::connect(Helper::getInstance(), &Helper::signalExternalHttpData, &sync, arrived,
                              Qt::DirectConnection);
    links << QObject::connect(Helper::getInstance(), &Helper::signalExternalHttpFile, &sync, arrived,
                              Qt::DirectConnection);
    for (auto signal : {&SysnThread::signalSysnToolManagerEnd, &SysnThread::signalSysnFolderEnd,
                        &SysnThread::signalSysnFileEnd, &SysnThread::signalSysnRectentEnd,
                        &SysnThread::signalSysnDeleteEnd, &SysnThread::signalSysnSignEnd})
        links << QObject::connect(&sync, signal, &sync, [&] { lap(stages ? &stages->handling : nullptr); });
    auto chain = [&](void (SysnThread::*signal)(), void (*next)()) {
        links << QObject::connect(&sync, signal, &sync, next);
    };
    chain(&SysnThread::signalSysnToolManagerEnd, &Helper::GetFoldersInfo);
    chain(&SysnThread::signalSysnFolderEnd, &Helper::GetFilesInfo);
    chain(&SysnThread::signalSysnFileEnd, &Helper::GetRecentInfo);
    chain(&SysnThread::signalSysnRectentEnd, &Helper::GetRecycleInfo);
    chain(&SysnThread::signalSysnDeleteEnd, &Helper::GetSignInfo);
    links << QObject::connect(&sync, &SysnThread::signalSysnEnd, &sync, [&] { ended = true; });
    QElapsedTimer timer;
    timer.start();
    clock.start();
    sync.setStart();
    Helper::GetToolsInfo();
    const bool ok = waitFor([&] { return ended; }, 600000);
    const double ms = timer.nsecsElapsed() / 1e6;
    for (const auto& link : qAsConst(links))
        QObject::disconnect(link);
    return ok ? ms : -1;
}

} // namespace SeedLibrary
