// Pushes a fresh client's library of new file records, some with contents,
// to the local stand-in, and writes the same rows as an SQL script for the
// sqlite3 shell, so that bench/sync.sh can set the push beside SQLite's own
// insert rate.
//
// Usage: qx_bench_syncpush <stage folder> <work folder> [files] [contents] [folders]
// Prints "<measure> <value>" lines:
//   rows         file records pushed
//   uploads      contents uploaded in the pass
//   records_ms   from the start of the pass to the answer of the record push:
//                collecting the rows, the request, the stand-in storing them
//   writers_ms   that answer handed to the synchroniser of a second client
//                with the same rows: reading it and writing the cloud ids
//   pass_ms      the whole push pass: records, write-back, every upload
//   database     the client's database (for its schema)
// and leaves <work>/push-insert.sql: the same rows as plain INSERTs in one
// transaction.
#include "core/helper.h"
#include "core/loghelper.h"
#include "core/nethelper.h"
#include "library/records.h"
#include "sync/uploadthread.h"
#include "tests/support/localcloud.h"
#include "tests/support/testsupport.h"
#include "tests/sync/rounddriver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

const QString kDate = QStringLiteral("2024-03-01 10:00:00");

// A small thumbnail's Base64 text: ten thousand of them stay well below the
// largest request body the service takes.
QByteArray thumbnail(int i)
{
    QByteArray text;
    const QByteArray alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    for (int k = 0; k < 1500; ++k)
        text.append(alphabet.at((k * 7 + i + k / 13) % alphabet.size()));
    return text;
}

QString folderName(int k)
{
    return QStringLiteral("Folder %1").arg(k, 3, 10, QLatin1Char('0'));
}

FileData record(int i, const QString& folderId, int folderIndex)
{
    FileData f;
    f.fileName = QStringLiteral("doc-%1.pdf").arg(i);
    f.folderId = folderId;
    f.fileSuffix = QStringLiteral("PDF");
    f.fileSize = QStringLiteral("2");
    f.createDate = kDate;
    f.filePath = QStringLiteral("/My Folder/") + folderName(folderIndex) + QLatin1Char('/') + f.fileName;
    f.syncFlag = 1;
    f.updateStatus = 1;
    return f;
}

QString quoted(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The library rows of the benchmark, folders first; the same on every client
// they are made on, local ids included.
bool makeRows(const SyncClient& client, int files, int contents, int folders,
              QTextStream* script)
{
    QStringList folderIds;
    for (int k = 0; k < folders; ++k) {
        const QString id = SyncTest::addFolder(folderName(k));
        if (id.isEmpty())
            return false;
        folderIds << id;
    }
    QList<FileData> records;
    QList<QByteArray> thumbnails;
    for (int i = 0; i < files; ++i) {
        records << record(i, folderIds.at(i % folders), i % folders);
        thumbnails << thumbnail(i);
        if (i < contents) {
            const QString path = client.userFolder() + records.last().filePath;
            if (!QxTest::writeFile(path, QByteArray(2048, char('a' + i % 26))))
                return false;
        }
    }
    if (!Helper::Insert_Files(records, thumbnails))
        return false;
    if (!script)
        return true;
    *script << "BEGIN;\n";
    for (int i = 0; i < records.size(); ++i) {
        const FileData& f = records.at(i);
        *script << "INSERT INTO file_info (file_path, file_thumb_base, file_name, file_size, file_suffix, "
                   "create_date, updatestatus, cloud_file_id) VALUES ("
                << quoted(f.filePath) << ", '" << thumbnails.at(i) << "', " << quoted(f.fileName) << ", '"
                << f.fileSize << "', '" << f.fileSuffix << "', '" << f.createDate << "', 1, '');\n"
                << "INSERT INTO folder_2_file (folder_id, file_id, status, sync_flag, create_date, updatestatus) "
                   "VALUES ('"
                << f.folderId << "', last_insert_rowid(), 0, 1, '" << f.createDate << "', 1);\n";
    }
    *script << "COMMIT;\n";
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: qx_bench_syncpush <stage> <work> [files] [contents] [folders]\n");
        return 2;
    }
    qputenv("QX_STAGE", argv[1]);
    const QString work = QString::fromLocal8Bit(argv[2]);
    const int files = argc > 3 ? QString::fromLatin1(argv[3]).toInt() : 10000;
    const int contents = argc > 4 ? QString::fromLatin1(argv[4]).toInt() : 200;
    const int folders = argc > 5 ? QString::fromLatin1(argv[5]).toInt() : 200;

    QxTest::LocalCloud cloud;
    if (!cloud.start()) {
        std::fprintf(stderr, "the stand-in did not start: %s\n", qPrintable(cloud.lastError()));
        return 1;
    }
    SyncTest::Environment env;
    if (!env.setUp(&cloud)) {
        std::fprintf(stderr, "no environment\n");
        return 1;
    }
    const QString user = env.signUp(QStringLiteral("pushbench@mail.test"));

    // The writers' client first: the same rows, the same local ids, no
    // synchroniser running.
    auto quiet = env.newClient(QStringLiteral("writers"));
    if (!quiet->activate(user, false) || !makeRows(*quiet, files, contents, folders, nullptr))
        return 1;
    quiet->deactivate();

    auto client = env.newClient(QStringLiteral("push"));
    QFile sql(work + QStringLiteral("/push-insert.sql"));
    if (!client->activate(user) || !sql.open(QIODevice::WriteOnly))
        return 1;
    {
        QTextStream script(&sql);
        if (!makeRows(*client, files, contents, folders, &script))
            return 1;
    }
    sql.close();

    QElapsedTimer clock;
    qint64 recordsMs = -1;
    qint64 passMs = -1;
    int uploads = 0;
    QString fileReplyUrl;
    QString fileReply;
    QObject scope;
    QObject::connect(Helper::getInstance(), &Helper::signalExternalHttp, &scope,
                     [&](QString url, int code, QString body) {
                         if (url.contains(QLatin1String("dataSync/pushFileInfo")) && recordsMs < 0) {
                             recordsMs = clock.elapsed();
                             fileReplyUrl = url;
                             fileReply = code == 200 ? body : QString();
                         }
                         uploads += url.contains(QLatin1String("dataSync/uploadFile")) && code == 200 ? 1 : 0;
                     });
    QEventLoop loop;
    QObject::connect(client->driver(), &RoundDriver::middleStep, &scope, [&] {
        passMs = clock.elapsed();
        loop.quit();
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    clock.start();
    client->driver()->slotSysn(true);
    if (passMs < 0)
        loop.exec();
    const QString database = client->databasePath();
    const int pending = SyncTest::scalar(database, QStringLiteral("SELECT count(*) FROM file_info WHERE "
                                                                  "IFNULL(cloud_file_id, '') IN ('', 0);"))
                            .toInt();
    client->deactivate();
    if (passMs < 0 || fileReply.isEmpty() || pending != 0) {
        std::fprintf(stderr, "the push did not complete: pass %lld ms, %d records without a cloud id\n",
                     static_cast<long long>(passMs), pending);
        return 1;
    }

    // The same answer handed to the second client's synchroniser.
    if (!quiet->activate(user, false))
        return 1;
    qint64 writersMs = 0;
    {
        UploadThread writer;
        writer.setStart();
        QElapsedTimer writing;
        writing.start();
        writer.slotExternalHttp(fileReplyUrl, 200, fileReply);
        writersMs = writing.elapsed();
    }
    const int unwritten = SyncTest::scalar(quiet->databasePath(),
                                           QStringLiteral("SELECT count(*) FROM file_info WHERE "
                                                          "IFNULL(cloud_file_id, '') IN ('', 0);"))
                              .toInt();
    quiet->deactivate();
    if (unwritten != 0) {
        std::fprintf(stderr, "the writers left %d records without a cloud id\n", unwritten);
        return 1;
    }
    // The client's folders go with the environment; its schema stays.
    const QString kept = work + QStringLiteral("/push-client.db");
    QFile::remove(kept);
    if (!QFile::copy(database, kept))
        return 1;

    std::printf("rows %d\nuploads %d\nrecords_ms %lld\nwriters_ms %lld\npass_ms %lld\ndatabase %s\n", files, uploads,
                static_cast<long long>(recordsMs), static_cast<long long>(writersMs),
                static_cast<long long>(passMs), qPrintable(kept));
    return 0;
}
