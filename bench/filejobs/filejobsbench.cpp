// Times the copy job and the move job on one folder of many files (in
// sub-folders), each from the pane's start to the job's end: disk copy,
// verification, the records in one transaction, and for the move the
// source's removal. bench/filejobs.sh sets the figures beside `cp -r`.
//
// Usage: qx_bench_filejobs <stage folder> <work folder> [files] [megabytes]
// Prints "tree <path>", "copy <ms>" and "move <ms>".
#include "bench/benchsupport.h"
#include "core/helper.h"
#include "filebrowser/jobs/filejobs.h"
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

qint64 timeJob(const std::function<void(FileJobs&)>& start)
{
    // What earlier steps left to be written goes to the disk first: each
    // job pays for its own writes only, as `cp -r` beside it does.
    ::sync();
    FileJobs jobs(kUser);
    // Direct: the messages come from the pool thread and nothing runs the events here.
    QObject::connect(&jobs, &FileJobs::jobMessage, &jobs, [](const QString& text) {
        std::fprintf(stderr, "job: %s\n", qPrintable(text));
    }, Qt::DirectConnection);
    QElapsedTimer timer;
    timer.start();
    start(jobs);
    jobs.waitForJobs(3600 * 1000);
    return timer.elapsed();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: qx_bench_filejobs <stage> <work> [files] [megabytes]\n");
        return 2;
    }
    const QString work = args.at(2);
    const int files = args.value(3, QStringLiteral("2000")).toInt();
    const qint64 bytes = args.value(4, QStringLiteral("100")).toLongLong() * 1024 * 1024;
    if (!BenchSupport::useInstallFolder(args.at(1), work + QStringLiteral("/install"))
        || !BenchSupport::openUserLibrary(work, kUser))
        return 1;

    const QString userFolder = Helper::baseSoftwareDataPath() + kUser;
    const QString top = makeFolder(QStringLiteral("Bench"), kDocuments);
    const QString topPath = QStringLiteral("/My Folder/My Documents/Bench");
    QList<FileData> records;
    QString folderId, folderPath;
    const QByteArray content(int(bytes / qMax(1, files)), 'q');
    for (int i = 0; i < files; ++i) {
        if (i % kPerFolder == 0) {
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
    }
    if (!Helper::Insert_Files(records, {}))
        return 1;
    std::printf("tree %s\n", qPrintable(userFolder + topPath));
    std::fflush(stdout);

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
