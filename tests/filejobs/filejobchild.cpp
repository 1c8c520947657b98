// A file job in a process of its own, for the tests that kill one: it runs
// the job on an existing library and, at the named point, says so on
// standard output and waits there for the end.
//
// filejobchild <install> <data root> <user> move|copy|delete <point>[#<pass>]
//              <target folder> <folder ids, comma-separated> <file ids, comma-separated> <the files' folder>
// filejobchild <install> <data root> <user> import <point>
//              <target folder> <chosen files, comma-separated> <unused> <unused>
// An import copies the chosen files in, as "Import the files" does, and
// records them once all are copied.

#include "filebrowser/jobs/filejobs.h"
#include "filebrowser/jobs/importcopy.h"
#include "library/libraryimport.h"
#include "tests/support/childlibrary.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 10)
        return 2;
    const QString user = args.at(3);
    QxTest::openChildLibrary(args.at(1), args.at(2), user);
    const QString op = args.at(4);
    QxTest::stopAtCheckpoint(args.at(5).section(QLatin1Char('#'), 0, 0),
                             args.at(5).contains(QLatin1Char('#')) ? args.at(5).section(QLatin1Char('#'), 1).toInt() : 1);

    const QStringList folders = args.at(7).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QStringList files = args.at(8).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (op == QLatin1String("import")) {
        const QString userFolder = Helper::baseSoftwareDataPath() + user;
        QString relative;
        Helper::SelectFolderRelativePath(args.at(6), relative);
        const ImportCopy::Result copied =
            ImportCopy::copyInto(folders, userFolder + relative, args.at(6), userFolder);
        LibraryImport::recordFiles(copied.copies, args.at(6), userFolder);
        ImportCopy::settle(copied.copies, copied.steps, args.at(6), userFolder);
        return 0;
    }
    FileJobs jobs(user);
    QObject::connect(&jobs, &FileJobs::signalProcesEnd, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (op == QLatin1String("delete")) {
        DeleteInput input;
        input.folderIds = folders;
        input.fileIds = files;
        for (int i = 0; i < files.size(); ++i)
            input.fileFolderIds << args.at(9);
        jobs.startDeleteCompletely(input);
    } else {
        TransferInput input;
        input.targetFolderId = args.at(6);
        input.folderIds = folders;
        input.folderNames = folders;
        input.fileIds = files;
        for (int i = 0; i < files.size(); ++i) {
            input.fileFolderIds << args.at(9);
            input.fileNames << QString();
        }
        op == QLatin1String("move") ? jobs.startMove(input) : jobs.startCopy(input);
    }
    return app.exec();
}
