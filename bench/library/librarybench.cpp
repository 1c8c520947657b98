// Times the library operations on one folder of many files, and writes the
// same work as SQL scripts for the sqlite3 shell, so that bench/library.sh
// can set the two side by side.
//
// Usage: qx_bench_library <stage folder> <work folder> [files] [clashes]
// Prints "<operation> <milliseconds>" per operation and leaves in the work
// folder: schema.sql, insert.sql, list.sql, clash.sql, completer.sql.
#include "bench/benchsupport.h"
#include "core/commonfunc.h"
#include "core/helper.h"
#include "core/sqlhelper.h"
#include "library/records.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardItemModel>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The records and the SQL scripts both use this folder id, so the program and the sqlite3 shell
// work on the same data.
const QString kFolder = QStringLiteral("qx0000001");
const QString kDate = QStringLiteral("2024-03-01 10:00:00");

// The number is not padded, so doc-1.pdf shares its beginning with doc-10.pdf and doc-100.pdf. The
// name search of the clash step depends on this for its number of matches.
QString fileName(int i)
{
    return QStringLiteral("doc-%1.pdf").arg(i);
}

QString filePath(int i)
{
    return QStringLiteral("/My Folder/My Documents/") + fileName(i);
}

// About what a 200 x 150 JPEG thumbnail takes as Base64 text.
QByteArray thumbnail()
{
    // Only the length and the character set resemble a thumbnail; the text is no real image. The
    // index mixes i * 7 with i / 13 so that the pattern shifts as it goes: i = 13 gives (91 + 1) %
    // 64 = 28, the letter c.
    QByteArray text;
    const QByteArray alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    for (int i = 0; i < 6000; ++i)
        text.append(alphabet.at((i * 7 + i / 13) % alphabet.size()));
    return text;
}

// The LEFT JOIN starts from the folder's links, so a link without a file_info row would still be
// listed, with nulls in the file columns. Only links with status 0 count.
QString listQuery(const QString& folderId)
{
    return QStringLiteral("SELECT a.file_id, b.file_name, a.folder_id, b.cloud_file_id, b.file_suffix, b.file_size, "
                          "b.create_date, b.update_date, b.file_path, a.status, a.sync_flag, b.updatestatus "
                          "FROM folder_2_file a LEFT JOIN file_info b ON b.id = a.file_id "
                          "WHERE a.folder_id = '%1' AND a.status = 0;")
        .arg(folderId);
}

bool writeText(const QString& path, const std::function<void(QTextStream&)>& body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Declared after the file, so it is destroyed first and flushes its buffered text while the
    // file is still open.
    QTextStream out(&file);
    out.setCodec("UTF-8");
    body(out);
    return true;
}

// Only the program's own names and digits go into these scripts.
bool writeScripts(const QString& dir, int files, int clashes, const QByteArray& thumb)
{
    const QString thumbText = QString::fromLatin1(thumb);
    bool ok = writeText(dir + QStringLiteral("/insert.sql"), [&](QTextStream& out) {
        // One transaction around all rows; without it the shell would commit after each statement
        // and mostly measure those commits.
        out << "BEGIN IMMEDIATE;\n";
        for (int i = 0; i < files; ++i) {
            out << "INSERT INTO file_info (file_path, file_thumb_base, file_name, file_size, file_suffix, "
                   "create_date, updatestatus, cloud_file_id) VALUES ('"
                << filePath(i) << "', '" << thumbText << "', '" << fileName(i) << "', '1.5', 'PDF', '" << kDate
                << "', 1, '');\n";
            // last_insert_rowid() is the id of the file_info row inserted just before, so this
            // statement must directly follow that one, with no other insert between them.
            out << "INSERT INTO folder_2_file (folder_id, file_id, status, sync_flag, create_date, updatestatus) "
                   "VALUES ('"
                << kFolder << "', last_insert_rowid(), 0, 1, '" << kDate << "', 1);\n";
        }
        out << "COMMIT;\n";
    });
    // After a failed script the && skips the remaining ones, and the caller gets false.
    ok = ok && writeText(dir + QStringLiteral("/list.sql"), [&](QTextStream& out) {
        // The rows are still read and formatted but go to /dev/null, so output to a terminal or
        // pipe does not slow the shell.
        out << ".output /dev/null\nBEGIN;\n" << listQuery(kFolder) << "\nCOMMIT;\n";
    });
    ok = ok && writeText(dir + QStringLiteral("/clash.sql"), [&](QTextStream& out) {
        out << ".output /dev/null\nBEGIN;\n";
        for (int i = 0; i < clashes; ++i) {
            // The pattern also finds longer numbers: with 10,000 files doc-1%.pdf matches doc-1,
            // 10 to 19, 100 to 199 and 1000 to 1999, 1,111 rows. Unlike the list query, this takes
            // every status except 2.
            out << "SELECT a.file_id, b.file_name, a.folder_id, b.cloud_file_id, b.file_suffix, b.file_size, "
                   "b.create_date, b.update_date, b.file_path, a.status, a.sync_flag, b.updatestatus "
                   "FROM folder_2_file a JOIN file_info b ON b.id = a.file_id WHERE a.folder_id = '"
                << kFolder << "' AND a.status <> 2 AND b.file_name LIKE 'doc-" << i << "%.pdf';\n";
        }
        out << "COMMIT;\n";
    });
    ok = ok && writeText(dir + QStringLiteral("/completer.sql"), [&](QTextStream& out) {
        out << ".output /dev/null\nBEGIN;\n"
               "SELECT file_info.id, file_info.cloud_file_id, folder_2_file.folder_id, file_info.file_name, "
               "file_info.create_date, file_info.update_date, file_info.file_size, file_info.file_suffix, "
               "file_info.file_path FROM file_info INNER JOIN folder_2_file "
               "ON folder_2_file.file_id = file_info.id WHERE folder_2_file.status = 0;\nCOMMIT;\n";
    });
    return ok;
}

// Runs the work once, on the calling thread, and returns milliseconds with their fraction, so
// short operations do not round to 0.
double timed(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <stage folder> <work folder> [files] [clashes]\n", argv[0]);
        return 2;
    }
    const QString stage = QString::fromLocal8Bit(argv[1]);
    const QString work = QString::fromLocal8Bit(argv[2]);
    const int files = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 10000;
    const int clashes = argc > 4 ? QString::fromLocal8Bit(argv[4]).toInt() : 1000;

    const QString install = work + QStringLiteral("/install");
    const QString userId = QStringLiteral("bench");
    // The order matters: the library is opened only once the install folder with its configuration
    // is in place.
    if (!BenchSupport::useInstallFolder(stage, install) || !BenchSupport::openUserLibrary(work, userId))
        return 1;

    // The scripts and the records get the same text, so the rows on both sides are equally large.
    const QByteArray thumb = thumbnail();
    if (!writeScripts(work, files, clashes, thumb))
        return 1;

    // Built before any clock starts, so only the library call is timed. Entry i of the thumbnails
    // belongs to record i, so both lists must grow together. The entries share one QByteArray
    // buffer, which keeps 10,000 thumbnails from taking 60 MB here.
    QList<FileData> records;
    QList<QByteArray> thumbnails;
    for (int i = 0; i < files; ++i) {
        FileData f;
        f.fileName = fileName(i);
        f.folderId = kFolder;
        f.fileSuffix = QStringLiteral("PDF");
        f.fileSize = QStringLiteral("1.5");
        f.createDate = kDate;
        f.filePath = filePath(i);
        f.syncFlag = 1;
        f.updateStatus = 1;
        records << f;
        thumbnails << thumb;
    }

    bool ok = true;
    // Has to run first, since the three operations after it read the rows it stores.
    const double insertMs = timed([&] { ok = Helper::Insert_Files(records, thumbnails); });
    QList<FileData> listed;
    const double listMs = timed([&] { Helper::Select_Folder_files(kFolder, listed); });
    int renamed = 0;
    const double clashMs = timed([&] {
        for (int i = 0; i < clashes; ++i) {
            const QString wanted = fileName(i);
            // Each wanted name is already taken in the folder, so a different one has to come
            // back. This holds only while clashes is not above files: with 500 files, doc-500.pdf
            // would be a free name.
            if (Helper::ProcessSameFileName(Helper::Select_LikeFileNameByFolderID(kFolder, wanted), wanted) != wanted)
                ++renamed;
        }
    });
    int completions = 0;
    const double completerMs = timed([&] {
        // The caller owns the returned model. It is freed at the end of this block, so the time
        // includes its destruction.
        std::unique_ptr<QStandardItemModel> model(Helper::SelectAllFileFromDBToQCompleter());
        completions = model->rowCount();
    });

    // No figure is printed unless every operation did its full work, so a quick but incomplete run
    // cannot pass as a fast one. The listing must match the file count exactly, so rows already in
    // the folder from before also lead here.
    if (!ok || listed.size() != files || renamed != clashes || completions != files) {
        std::fprintf(stderr, "wrong results: insert %d, listed %d, renamed %d, completions %d\n", ok,
                     int(listed.size()), renamed, completions);
        return 1;
    }
    std::printf("database %s\n", qPrintable(Helper::getCurrectDataBaseInfo()->databaseName));
    std::printf("insert %.1f\nlist %.1f\nclash %.1f\ncompleter %.1f\n", insertMs, listMs, clashMs, completerMs);
    return 0;
}
