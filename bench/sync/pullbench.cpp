// Pulls a library that another client pushed to the local stand-in into an
// empty client, and writes the same rows as an SQL script for the sqlite3
// shell, so that bench/sync.sh can set the pull writers beside SQLite's own
// insert rate.
//
// Usage: qx_bench_syncpull <stage folder> <work folder> [files] [folders] [repeats]
// Prints "<measure> <value>" lines:
//   rows            file and folder rows the pull writes
//   seed_ms         pushing the library to the stand-in (not part of the pull)
//   pass_ms         a whole pull pass into an empty client: requests, replies,
//                   parsing and writing, stage after stage
//   writers_ms      the folder and file replies handed to the synchroniser's
//                   reply handler on another empty client: parsing and writing
//   repeat_ms       the same pass again on the first client (nothing to write),
//                   the median of <repeats> such passes (default 5)
//   repeat_cpu_ms   the CPU time this process (every thread of it) took for
//                   such a pass, the median: less moved by a loaded machine
//   repeat_text_ms  that pass once more with a receiver of Helper's text
//                   signal connected, as the sign-in pages and the main
//                   window were: every reply is then also made into text
//   database        the client's database (for its schema)
// and leaves <work>/pull-insert.sql: the same rows as plain INSERTs in one
// transaction.
#include "bench/benchsupport.h"
#include "bench/sync/seedlibrary.h"
#include "core/commonfunc.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "core/nethelper.h"
#include "platform/heaptuning.h"
#include "core/syshelper.h"
#include "library/libraryimages.h"
#include "sync/sysnthread.h"
#include "tests/support/localcloud.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using namespace SeedLibrary;

// The same rows as the pull writes them, as plain statements for the shell.
bool writeInsertScript(const QString& path, int files, int folders)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    const QString icon = LibraryImages::pngBase64Text(LibraryImages::builtInFolderIcon());
    const QString thumb = thumbnail();
    out << "BEGIN IMMEDIATE;\n";
    for (int k = 0; k < folders; ++k) {
        out << "INSERT INTO folder_info (id, folder_name, parent_id, status, sync_flag, create_date, update_date, "
               "folder_icon, cloud_folder_id, updatestatus) VALUES ('"
            << folderId(k) << "', '" << folderName(k) << "', '" << kRoot << "', 0, 0, '" << kDate << "', '', '"
            << icon << "', '" << (100001 + k) << "', 0);\n";
    }
    for (int i = 0; i < files; ++i) {
        out << "INSERT INTO file_info (file_path, file_thumb_base, file_name, file_size, file_suffix, create_date, "
               "cloud_file_id, updatestatus) VALUES ('"
            << filePath(i, folders) << "', '" << thumb << "', '" << fileName(i) << "', '1.5', 'PDF', '" << kDate
            << "', " << (200001 + i) << ", 0);\n";
        out << "INSERT INTO folder_2_file (folder_id, file_id, status, sync_flag, create_date, updatestatus) "
               "VALUES ('"
            << folderId(i % folders) << "', last_insert_rowid(), 0, 0, '" << kDate << "', 0);\n";
    }
    out << "COMMIT;\n";
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // As the program does when it starts.
    keepLargeBlocksInHeap();
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <stage folder> <work folder> [files] [folders]\n", argv[0]);
        return 2;
    }
    const QString stage = QString::fromLocal8Bit(argv[1]);
    const QString work = QString::fromLocal8Bit(argv[2]);
    const int files = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 10000;
    const int folders = argc > 4 ? qMax(1, QString::fromLocal8Bit(argv[4]).toInt()) : 200;
    const int repeats = argc > 5 ? qMax(1, QString::fromLocal8Bit(argv[5]).toInt()) : 5;

    QxTest::LocalCloud cloud;
    const QString user = startWithAccount(stage, work, cloud);
    if (user.isEmpty())
        return 1;

    QElapsedTimer timer;
    timer.start();
    if (!seed(cloud, user, files, folders)) {
        std::fprintf(stderr, "the stand-in refused the library\n");
        return 1;
    }
    const double seedMs = timer.nsecsElapsed() / 1e6;

    // A whole pass into an empty client, and the same pass once more.
    if (!useClient(work, QStringLiteral("pass"), user))
        return 1;
    double passMs = -1;
    double repeatMs = -1;
    double repeatTextMs = -1;
    double repeatCpuMs = -1;
    StageTimes passStages;
    StageTimes repeatStages;
    {
        SysnThread sync;
        sync.start();
        passMs = pullPass(sync, &passStages);
        // A loaded machine slows single passes at random: the median of a
        // few, and the stages of that median pass.
        QVector<QPair<double, StageTimes>> passes;
        QVector<double> cpu;
        for (int i = 0; i < repeats; ++i) {
            StageTimes stages;
            const double cpuBefore = cpuSeconds();
            const double ms = pullPass(sync, &stages);
            cpu.append((cpuSeconds() - cpuBefore) * 1000);
            passes.append({ms < 0 ? 1e12 : ms, stages});
        }
        std::sort(cpu.begin(), cpu.end());
        repeatCpuMs = cpu.at(cpu.size() / 2);
        std::sort(passes.begin(), passes.end(),
                  [](const QPair<double, StageTimes>& a, const QPair<double, StageTimes>& b) { return a.first < b.first; });
        const auto& middle = passes.at(passes.size() / 2);
        repeatMs = middle.first >= 1e12 ? -1 : middle.first;
        repeatStages = middle.second;
        {
            QObject textReceiver;
            QObject::connect(Helper::getInstance(), &Helper::signalExternalHttp, &textReceiver, [](QString) {});
            repeatTextMs = pullPass(sync);
        }
        sync.stop();
        sync.wait();
    }
    const QString database = Helper::getCurrectDataBaseInfo()->databaseName;

    // The writers alone: the folder and file replies, fetched once, handed to
    // the reply handler of a synchroniser on another empty client.
    const QJsonObject ident{{"qxId", user}, {"deviceId", Helper::buildClientDeviceId()}};
    const QByteArray folderReply = cloud.postJson(QStringLiteral("dataSync/pullFolderInfo"), ident).body;
    const QByteArray fileReply = cloud.postJson(QStringLiteral("dataSync/pullFileInfo"), ident).body;
    if (!useClient(work, QStringLiteral("writers"), user))
        return 1;
    double writersMs = 0;
    {
        SysnThread sync;
        const QString base = cloud.baseUrl() + QStringLiteral("dataSync/");
        timer.restart();
        sync.slotExternalHttpData(base + QStringLiteral("pullFolderInfo"), 200, folderReply);
        sync.slotExternalHttpData(base + QStringLiteral("pullFileInfo"), 200, fileReply);
        writersMs = timer.nsecsElapsed() / 1e6;
    }

    if (!writeInsertScript(work + QStringLiteral("/pull-insert.sql"), files, folders))
        return 1;
    std::printf("rows %d\n", files + folders);
    std::printf("seed_ms %.1f\n", seedMs);
    std::printf("pass_ms %.1f\n", passMs);
    std::printf("writers_ms %.1f\n", writersMs);
    std::printf("repeat_ms %.1f\n", repeatMs);
    std::printf("repeat_cpu_ms %.1f\n", repeatCpuMs);
    std::printf("repeat_text_ms %.1f\n", repeatTextMs);
    std::printf("database %s\n", qPrintable(database));
    auto printStages = [](const char* name, const StageTimes& t) {
        std::printf("%s", name);
        for (int i = 0; i < t.waiting.size(); ++i)
            std::printf(" %.0f+%.0f", t.waiting.at(i), t.handling.value(i, -1));
        std::printf("\n");
    };
    printStages("pass_stages", passStages);
    printStages("repeat_stages", repeatStages);
    std::fflush(stdout);
    return passMs < 0 || repeatMs < 0 || repeatTextMs < 0 ? 1 : 0;
}
