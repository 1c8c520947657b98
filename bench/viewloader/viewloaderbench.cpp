// Opens a folder of many files the way the file pane does: the view loader
// streams its rows into a model on the GUI thread, the thumbnail loader then
// serves the visible rows, and the open view idles.
//
// Usage: qx_bench_viewloader <stage folder> <work folder> [files] [visible rows] [runs]
// Prints "<measure> <value>" lines: first50_ms, last_ms (one per run),
// thumbs_ms, thumbs_per_s, idle_cpu_percent.
#include "bench/benchsupport.h"
#include "core/commonfunc.h"
#include "core/helper.h"
#include "library/records.h"
#include "sync/filedatebasethread.h"
#include "sync/fileitemrole.h"
#include "sync/picdatebasethread.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QStandardItemModel>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

const QString kFolder = QStringLiteral("qxbench01");
const QString kDate = QStringLiteral("2024-03-01 10:00:00");

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void spinFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <stage folder> <work folder> [files] [visible rows] [runs]\n", argv[0]);
        return 2;
    }
    const QString stage = QString::fromLocal8Bit(argv[1]);
    const QString work = QString::fromLocal8Bit(argv[2]);
    const int files = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 10000;
    const int visible = argc > 4 ? QString::fromLocal8Bit(argv[4]).toInt() : 500;
    const int runs = argc > 5 ? QString::fromLocal8Bit(argv[5]).toInt() : 3;

    const QString install = work + QStringLiteral("/install");
    const QString userId = QStringLiteral("bench");
    if (!BenchSupport::useInstallFolder(stage, install) || !BenchSupport::openUserLibrary(work, userId))
        return 1;

    // One folder of `files` pictures, each with a stored thumbnail.
    FolderData folder;
    folder.id = kFolder;
    folder.folderName = QStringLiteral("Bench");
    folder.parentId = QStringLiteral("qx0000000");
    folder.createDate = kDate;
    QString newId;
    if (!Helper::Insert_Folder(folder, newId))
        return 1;
    const QString folderId = newId.isEmpty() ? kFolder : newId;
    const QByteArray thumb = BenchSupport::thumbnail();
    QList<FileData> records;
    QList<QByteArray> thumbnails;
    for (int i = 0; i < files; ++i) {
        FileData f;
        f.fileName = QStringLiteral("photo-%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        f.folderId = folderId;
        f.fileSuffix = QStringLiteral("JPG");
        f.fileSize = QStringLiteral("48.2");
        f.createDate = kDate;
        f.filePath = QStringLiteral("/My Folder/Bench/") + f.fileName;
        records << f;
        thumbnails << thumb;
    }
    if (!Helper::Insert_Files(records, thumbnails))
        return 1;

    // Opening the folder: rows arrive queued on the GUI thread, as in the pane.
    QStandardItemModel model;
    for (int run = 0; run < runs; ++run) {
        model.clear();
        int finishes = 0;
        double first50 = -1;
        QElapsedTimer clock;
        auto* loader = new FileDatebaseThread();
        loader->slotSetFolderType(TOOLBAR_MYFOLDER);
        loader->slotSetFolderId(folderId);
        QObject::connect(loader, &FileDatebaseThread::signalAddItem, &model, [&](QStandardItem* item, QString) {
            model.appendRow(item);
            if (model.rowCount() == 50)
                first50 = clock.nsecsElapsed() / 1e6;
        });
        QObject::connect(loader, &FileDatebaseThread::signalFinish, &model, [&] { ++finishes; });
        clock.start();
        loader->start();
        if (!BenchSupport::spin([&] { return finishes == 1; }, 120000)) {
            std::fprintf(stderr, "the view did not finish loading\n");
            return 1;
        }
        const double last = clock.nsecsElapsed() / 1e6;
        loader->wait();
        std::printf("rows %d\nfirst50_ms %.1f\nlast_ms %.1f\n", model.rowCount(), first50, last);
        if (run + 1 < runs) {
            loader->stop();
            delete loader;
            continue;
        }

        // Thumbnails of the first screenful, then the open view idles with
        // all its workers alive: the loader's download worker and the
        // thumbnail loader.
        QPointer<PicDateBaseThread> pictures = new PicDateBaseThread();
        int shown = 0;
        QObject::connect(pictures.data(), &PicDateBaseThread::SignalSetPic, &model,
                         [&](const QPixmap&, const QString&) { ++shown; });
        pictures->start();
        QList<QString> ids;
        QList<int> states;
        const int count = qMin(visible, model.rowCount());
        for (int row = 0; row < count; ++row) {
            ids << model.item(row)->data(ROLE_ID).toString();
            states << model.item(row)->data(ROLE_THUMB_LOADED).toInt();
        }
        clock.restart();
        pictures->SlotAddPic(ids, 0, count, model.rowCount(), states);
        if (!BenchSupport::spin([&] { return shown == count; }, 120000)) {
            std::fprintf(stderr, "thumbnails: %d of %d\n", shown, count);
            return 1;
        }
        const double thumbsMs = clock.nsecsElapsed() / 1e6;
        std::printf("thumbs %d\nthumbs_ms %.1f\nthumbs_per_s %.0f\n", count, thumbsMs, count / (thumbsMs / 1000.0));

        spinFor(500);
        const double cpuBefore = processCpuSeconds();
        QElapsedTimer idle;
        idle.start();
        spinFor(5000);
        const double cpu = processCpuSeconds() - cpuBefore;
        std::printf("idle_cpu_percent %.2f\n", 100.0 * cpu / (idle.nsecsElapsed() / 1e9));

        pictures->stop();
        BenchSupport::spin([&] { return pictures.isNull(); }, 10000);
        loader->stop();
        delete loader;
    }
    std::fflush(stdout);
    return 0;
}
