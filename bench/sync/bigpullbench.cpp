// Pulls a library of pictures, each with a PNG thumbnail of about 80 kB as
// Base64, from the local stand-in into an empty client: the answer of the
// file stage runs to hundreds of megabytes.
//
// Usage: qx_bench_bigpull <stage folder> <work folder> [pictures] [folders] [thumbnail kB]
// Prints "<measure> <value>" lines:
//   pictures, folders
//   thumbnail_bytes    the Base64 text of one thumbnail
//   seed_ms            seeding the stand-in (not part of the pull)
//   answer_bytes       the file stage's answer as it arrived
//   kept_in_file       1 when that answer came through a file
//   pass_ms            the whole pull pass: requests, replies, reading, writing
//   file_stage_ms      the file answer's arrival to the stage's end (reading
//                      it off the window's thread, then the writer)
//   start_rss_mb       the process before the pass
//   peak_rss_mb        its peak during the pass (VmHWM, reset before it)
//   stall_arriving_ms  the longest time the window's thread handled no event
//                      (a 10 ms timer's late ticks) before the file answer
//                      was in: while the answers arrive and are stored
//   stall_file_ms      the same from its arrival to the stage's end: reading
//                      it elsewhere, then the writer, with its transaction
//   stall_rest_ms      the same for the rest of the pass
//   rows               file rows written
#include "bench/benchsupport.h"
#include "bench/sync/seedlibrary.h"
#include "core/helper.h"
#include "core/nethelper.h"
#include "platform/heaptuning.h"
#include "sync/sysnthread.h"
#include "tests/support/localcloud.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

using namespace SeedLibrary;

// A PNG of noise (it does not compress) whose Base64 text is about kb kB.
QString noiseThumbnail(int kb)
{
    const int side = qMax(8, int(std::sqrt(kb * 1024.0 * 3 / 4 / 3)));
    QImage image(side, side, QImage::Format_RGB888);
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < side * 3; ++x)
            line[x] = uchar(random.bounded(256));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

bool seedPictures(QxTest::LocalCloud& cloud, const QString& qxId, int pictures, int folders, const QString& thumb)
{
    QJsonArray folderItems;
    for (int k = 0; k < folders; ++k)
        folderItems.append(QJsonObject{{"localFolderId", folderId(k)}, {"folderName", folderName(k)},
                                       {"localParentId", kRoot}});
    QJsonArray files;
    for (int i = 0; i < pictures; ++i) {
        const QString name = QStringLiteral("picture-%1.png").arg(i);
        files.append(QJsonObject{{"localFolderId", folderId(i % folders)},
                                 {"fileName", name},
                                 {"filePath", QStringLiteral("/My Folder/%1/%2").arg(folderName(i % folders), name)},
                                 {"fileSize", "2048.0"}});
    }
    const QJsonObject body{{"qxId", qxId}, {"folders", folderItems}, {"files", files}, {"thumbnail", thumb}};
    return cloud.postJson(QStringLiteral("__test/seed-library"), body).object().value("ok").toBool();
}

qint64 statusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The peak resident size starts again from the present one.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

} // namespace

int main(int argc, char** argv)
{
    keepLargeBlocksInHeap();
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <stage folder> <work folder> [pictures] [folders] [thumbnail kB]\n", argv[0]);
        return 2;
    }
    const QString stage = QString::fromLocal8Bit(argv[1]);
    const QString work = QString::fromLocal8Bit(argv[2]);
    const int pictures = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 10000;
    const int folders = argc > 4 ? qMax(1, QString::fromLocal8Bit(argv[4]).toInt()) : 100;
    const int thumbKb = argc > 5 ? qMax(1, QString::fromLocal8Bit(argv[5]).toInt()) : 80;

    QxTest::LocalCloud cloud;
    const QString user = startWithAccount(stage, work, cloud);
    if (user.isEmpty())
        return 1;
    const QString thumb = noiseThumbnail(thumbKb);
    QElapsedTimer timer;
    timer.start();
    if (!seedPictures(cloud, user, pictures, folders, thumb)) {
        std::fprintf(stderr, "the stand-in refused the library\n");
        return 1;
    }
    const double seedMs = timer.nsecsElapsed() / 1e6;
    if (!useClient(work, QStringLiteral("pictures"), user))
        return 1;

    qint64 answerBytes = -1;
    bool keptInFile = false;
    QElapsedTimer fileStage;
    double fileStageMs = -1;
    // Before the file answer, while it is read and written, after it.
    double stalls[3] = {0, 0, 0};
    int phase = 0;
    double passMs = -1;
    qint64 startRss = 0;
    qint64 peakRss = 0;
    {
        SysnThread sync;
        sync.start();
        QObject scope;
        // The window's thread: a tick every 10 ms, late by as long as it
        // was kept from its events.
        QElapsedTimer sinceTick;
        QObject::connect(Helper::getInstance(), &Helper::signalExternalHttpFile, &scope,
                         [&](const QString& url, int, const ReplyFile& file) {
                             if (!url.contains(QLatin1String("dataSync/pullFileInfo")))
                                 return;
                             answerBytes = file->size();
                             keptInFile = true;
                             fileStage.start();
                             phase = 1;
                         });
        QObject::connect(Helper::getInstance(), &Helper::signalExternalHttpData, &scope,
                         [&](const QString& url, int, const QByteArray& body) {
                             if (!url.contains(QLatin1String("dataSync/pullFileInfo")))
                                 return;
                             answerBytes = body.size();
                             fileStage.start();
                             phase = 1;
                         });
        QObject::connect(&sync, &SysnThread::signalSysnFileEnd, &scope, [&] {
            fileStageMs = fileStage.nsecsElapsed() / 1e6;
            stalls[1] = qMax(stalls[1], sinceTick.nsecsElapsed() / 1e6 - 10);
            sinceTick.restart();
            phase = 2;
        });
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, &scope, [&] {
            stalls[phase] = qMax(stalls[phase], sinceTick.nsecsElapsed() / 1e6 - 10);
            sinceTick.restart();
        });
        startRss = statusKb("VmRSS:");
        resetPeak();
        sinceTick.start();
        tick.start(10);
        passMs = pullPass(sync);
        tick.stop();
        peakRss = statusKb("VmHWM:");
        sync.stop();
        sync.wait();
    }

    int rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bigpull-count"));
        db.setDatabaseName(Helper::getCurrectDataBaseInfo()->databaseName);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT count(*) FROM file_info WHERE length(file_thumb_base) > 0")) && q.next())
                rows = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bigpull-count"));

    std::printf("pictures %d\n", pictures);
    std::printf("folders %d\n", folders);
    std::printf("thumbnail_bytes %d\n", thumb.size());
    std::printf("seed_ms %.1f\n", seedMs);
    std::printf("answer_bytes %lld\n", answerBytes);
    std::printf("kept_in_file %d\n", keptInFile ? 1 : 0);
    std::printf("pass_ms %.1f\n", passMs);
    std::printf("file_stage_ms %.1f\n", fileStageMs);
    std::printf("start_rss_mb %.1f\n", startRss / 1024.0);
    std::printf("peak_rss_mb %.1f\n", peakRss / 1024.0);
    std::printf("stall_arriving_ms %.1f\n", stalls[0]);
    std::printf("stall_file_ms %.1f\n", stalls[1]);
    std::printf("stall_rest_ms %.1f\n", stalls[2]);
    std::printf("rows %d\n", rows);
    std::fflush(stdout);
    return passMs < 0 || rows != pictures ? 1 : 0;
}
