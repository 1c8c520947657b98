// Times the copy job and the move job on many files, each from the pane's
// start to the job's end: disk copy, verification, the records, and for the
// move the sources' removal. Two shapes, as a user meets them: a folder
// tree ("tree": sub-folders of 100 files, chosen as one folder) and loose
// files ("loose": every file directly in one folder, all of them chosen and
// moved into an empty folder). bench/filejobs.sh sets the figures beside
// `cp -r`.
//
// Usage: qx_bench_filejobs <stage folder> <work folder> [files] [megabytes] [tree|loose]
// Prints "tree <path>" (the folder whose content is copied), "copy <ms>"
// and "move <ms>"; for loose files also "batch <n> <ms>" per 500 files of
// the move, from the job's start.
#include "bench/benchsupport.h"
#include "core/helper.h"
#include "filebrowser/jobs/filejobs.h"
#include "library/libraryconnection.h"
#include "library/records.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <unistd.h>

namespace {

const QString kUser = QStringLiteral("bench_user");
const QString kDocuments = QStringLiteral("qx0000001");
const QString kBooks = QStringLiteral("qx0000002");
const int kPerFolder = 100;
const int kBatch = 500;

QString makeFolder(const QString& name, const QString& parentId)
{
    FolderData folder;
    folder.folderName = name;
    folder.parentId = parentId;
    folder.createDate = QStringLiteral("2024-03-01 10:00:00");
    folder.syncFlag = 1;
    folder.updateStatus = 1;
    QString id;
    return Helper::Insert_Folder(folder, id) ? id : QString();
}

qint64 timeJob(const std::function<void(FileJobs&)>& start, int files = 0)
{
    // What earlier steps left to be written goes to the disk first: each
    // job pays for its own writes only, as `cp -r` beside it does.
    ::sync();
    FileJobs jobs(kUser);
    // Direct: the signals come from the pool thread and nothing runs the events here.
    QObject::connect(&jobs, &FileJobs::jobMessage, &jobs, [](const QString& text) {
        std::fprintf(stderr, "job: %s\n", qPrintable(text));
    }, Qt::DirectConnection);
    QElapsedTimer timer;
    // How the time is spread over the files: each batch should cost the same.
    QObject::connect(&jobs, &FileJobs::signalProcessing, &jobs, [&timer, files](int num, int sum) {
        if (files > 0 && sum == files && num > 0 && num % kBatch == 0)
            std::printf("batch %d %lld\n", num, timer.elapsed());
    }, Qt::DirectConnection);
    timer.start();
    start(jobs);
    jobs.waitForJobs(3600 * 1000);
    return timer.elapsed();
}

// The live files of a folder, as the pane hands them to a job.
TransferInput filesOf(const QString& folderId, const QString& targetId)
{
    TransferInput input;
    input.targetFolderId = targetId;
    QList<FileData> files;
    Helper::Select_Folder_files(folderId, files);
    for (const FileData& file : qAsConst(files)) {
        input.fileIds << file.fileId;
        input.fileNames << file.fileName;
        input.fileFolderIds << folderId;
    }
    return input;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: qx_bench_filejobs <stage> <work> [files] [megabytes] [tree|loose]\n");
        return 2;
    }
    const QString work = args.at(2);
    const int files = args.value(3, QStringLiteral("2000")).toInt();
    const qint64 bytes = args.value(4, QStringLiteral("100")).toLongLong() * 1024 * 1024;
    const bool loose = args.value(5, QStringLiteral("tree")) == QLatin1String("loose");
    if (!BenchSupport::useInstallFolder(args.at(1), work + QStringLiteral("/install"))
        || !BenchSupport::openUserLibrary(work, kUser))
        return 1;

    const QString userFolder = Helper::baseSoftwareDataPath() + kUser;
    const QString top = makeFolder(QStringLiteral("Bench"), kDocuments);
    const QString topPath = QStringLiteral("/My Folder/My Documents/Bench");
    QDir().mkpath(userFolder + topPath);
    QList<FileData> records;
    // Each record with a thumbnail of the size an import stores, as in a
    // library that was filled through the window.
    QList<QByteArray> thumbnails;
    const QByteArray thumbnail = BenchSupport::thumbnail();
    QString folderId = top, folderPath = topPath;
    const QByteArray content(int(bytes / qMax(1, files)), 'q');
    for (int i = 0; i < files; ++i) {
        if (!loose && i % kPerFolder == 0) {
            const QString name = QStringLiteral("part-%1").arg(i / kPerFolder);
            folderId = makeFolder(name, top);
            folderPath = topPath + QLatin1Char('/') + name;
            QDir().mkpath(userFolder + folderPath);
        }
        FileData f;
        f.fileName = QStringLiteral("doc-%1.pdf").arg(i);
        f.folderId = folderId;
        f.filePath = folderPath + QLatin1Char('/') + f.fileName;
        f.fileSuffix = QStringLiteral("PDF");
        f.fileSize = QString::number(content.size());
        f.createDate = QStringLiteral("2024-03-01 10:00:00");
        f.syncFlag = 1;
        f.updateStatus = 1;
        QFile out(userFolder + f.filePath);
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
            return 1;
        records << f;
        thumbnails << thumbnail;
    }
    if (!Helper::Insert_Files(records, thumbnails))
        return 1;
    // The main window keeps a connection to the library open while it
    // shows (it watches for changes): the jobs' connections are never the
    // last one, and closing them costs no checkpoint of the write-ahead log.
    LibraryConnection watch;
    watch.exec(QStringLiteral("PRAGMA data_version;"));
    std::printf("tree %s\n", qPrintable(userFolder + topPath));
    std::fflush(stdout);

    if (loose) {
        // Into an empty folder, then from there into another empty one.
        const QString copied = makeFolder(QStringLiteral("Copied"), kBooks);
        const QString moved = makeFolder(QStringLiteral("Moved"), kBooks);
        const TransferInput copyInput = filesOf(top, copied);
        std::printf("copy %lld\n", timeJob([&](FileJobs& jobs) { jobs.startCopy(copyInput); }));
        std::fflush(stdout);
        const TransferInput moveInput = filesOf(copied, moved);
        const qint64 ms = timeJob([&](FileJobs& jobs) { jobs.startMove(moveInput); }, moveInput.fileIds.size());
        std::printf("move %lld\n", ms);
        QList<FileData> landed;
        Helper::Select_Folder_files(moved, landed);
        return landed.size() == files ? 0 : 1;
    }
    TransferInput input;
    input.folderIds << top;
    input.folderNames << QStringLiteral("Bench");
    input.targetFolderId = kBooks;
    std::printf("copy %lld\n", timeJob([&](FileJobs& jobs) { jobs.startCopy(input); }));
    // The copy moves back beside the original under a free name.
    Helper::Select_FolderId(QStringLiteral("Bench"), kBooks, input.folderIds.first());
    input.targetFolderId = kDocuments;
    std::printf("move %lld\n", timeJob([&](FileJobs& jobs) { jobs.startMove(input); }));
    return 0;
}
