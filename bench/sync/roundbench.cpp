// Rounds of the running program: a main window signed in to a library of
// many files (pulled by its first round from the stand-in, as a second
// device gets it), then rounds with nothing changed, started the way the
// program starts them, and the window left idle between rounds.
//
// Usage: qx_bench_round <stage folder> <work folder> [files] [folders] [rounds] [idle seconds]
// Prints "<measure> <value>" lines:
//   files           file rows in the library after the first round
//   first_round_ms  the first round (pull first), bringing the library
//   push_round_ms   median of the push-first rounds (after a local change)
//   pull_round_ms   median of the pull-first rounds
//   push_round_parts, pull_round_parts
//                   medians of the first pass, the second pass and the
//                   rebuilt tree and view, in ms
//   round_max_ms    the slowest of those rounds
//   push_records    push and upload requests those rounds sent
//   idle_cpu_pct    the process's CPU time while idle between rounds, in
//                   per cent of one core
// With QX_ROUND_TRACE set, each reply's arrival in a round, the end of its
// first pass, its end and the view loaded after it go to stderr.
#include "bench/benchsupport.h"
#include "bench/sync/seedlibrary.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "core/nethelper.h"
#include "filebrowser/filewidget.h"
#include "filebrowser/folderwidget.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/syncrounds.h"
#include "platform/heaptuning.h"
#include "tests/support/localcloud.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Where a round's time goes: its first pass, its second pass, and the
// tree and the view rebuilt after its end.
struct Parts {
    QVector<double> first, second, views;
};

// Starts a round the way the program does and waits for its end and the
// view reloaded; ms, or -1.
double round(MainWindow& w, bool pushFirst, Parts& parts)
{
    bool ended = false;
    double middleAt = -1;
    double endAt = -1;
    QElapsedTimer clock;
    const bool tracing = qEnvironmentVariableIsSet("QX_ROUND_TRACE");
    const char* kind = pushFirst ? "push-first" : "pull-first";
    const QMetaObject::Connection middle = QObject::connect(w.rounds(), &SyncRounds::middleStep, &w, [&] {
        middleAt = clock.nsecsElapsed() / 1e6;
        if (tracing)
            std::fprintf(stderr, "%s %.1f (first pass ended)\n", kind, middleAt);
    });
    const QMetaObject::Connection done = QObject::connect(w.rounds(), &SyncRounds::roundEnded, &w, [&] {
        endAt = clock.nsecsElapsed() / 1e6;
        ended = true;
        if (tracing)
            std::fprintf(stderr, "%s %.1f (round ended)\n", kind, endAt);
    });
    const QMetaObject::Connection trace = QObject::connect(
        Helper::getInstance(), &Helper::signalExternalHttpData, &w,
        [&](const QString& url) {
            if (tracing)
                std::fprintf(stderr, "%s %.1f %s\n", kind, clock.nsecsElapsed() / 1e6,
                             qPrintable(url.section(QLatin1Char('/'), -2)));
        },
        Qt::DirectConnection);
    clock.start();
    if (pushFirst)
        emit w.folderPanel()->signalSyncData();
    else
        w.slotSysn(false);
    const bool ok = BenchSupport::spin([&] { return ended && w.filePane()->isLoaded(); }, 600000);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (tracing)
        std::fprintf(stderr, "%s %.1f (view loaded)\n", kind, ms);
    QObject::disconnect(middle);
    QObject::disconnect(done);
    QObject::disconnect(trace);
    parts.first << middleAt;
    parts.second << endAt - middleAt;
    parts.views << ms - endAt;
    return ok ? ms : -1;
}

int fileRows(const QString& database)
{
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("roundbench"));
        db.setDatabaseName(database);
        if (db.open()) {
            QSqlQuery query(QStringLiteral("SELECT count(*) FROM file_info;"), db);
            count = query.next() ? query.value(0).toInt() : -1;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("roundbench"));
    return count;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    keepLargeBlocksInHeap();
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <stage folder> <work folder> [files] [folders] [rounds] [idle seconds]\n",
                     argv[0]);
        return 2;
    }
    const QString stage = QString::fromLocal8Bit(argv[1]);
    const QString work = QString::fromLocal8Bit(argv[2]);
    const int files = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 10000;
    const int folders = argc > 4 ? qMax(1, QString::fromLocal8Bit(argv[4]).toInt()) : 200;
    const int rounds = argc > 5 ? qMax(1, QString::fromLocal8Bit(argv[5]).toInt()) : 5;
    const int idleSeconds = argc > 6 ? qMax(1, QString::fromLocal8Bit(argv[6]).toInt()) : 10;

    QxTest::LocalCloud cloud;
    if (!SeedLibrary::startCloud(stage, work, cloud))
        return 1;
    NetHelper::setTransferTimeout(600000);
    const QString user = SeedLibrary::signUp(cloud);
    if (user.isEmpty() || !SeedLibrary::seed(cloud, user, files, folders)) {
        std::fprintf(stderr, "the stand-in refused the account or the library\n");
        return 1;
    }
    if (!SeedLibrary::useClient(work, QStringLiteral("device"), user))
        return 1;

    MainWindow::setProcessExit([](int) {});
    MainWindow w(user, LOGIN_ACCOUNT, {}, nullptr);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    bool firstEnded = false;
    QObject::connect(w.rounds(), &SyncRounds::roundEnded, &w, [&] { firstEnded = true; });
    QElapsedTimer clock;
    clock.start();
    w.show();
    if (!BenchSupport::spin([&] { return firstEnded && w.filePane()->isLoaded(); }, 600000)) {
        std::fprintf(stderr, "the first round did not end\n");
        return 1;
    }
    const double firstMs = clock.nsecsElapsed() / 1e6;
    // The pane shows a folder of the library, as it would after the user
    // opened one: each round's end reloads it.
    w.folderPanel()->setFolderIdChecked(TOOLBAR_MYFOLDER, SeedLibrary::folderId(0));
    BenchSupport::spin([&] { return w.filePane()->isLoaded(); }, 60000);

    const int seq = cloud.lastRequestSeq();
    QVector<double> push;
    QVector<double> pull;
    Parts pushParts;
    Parts pullParts;
    for (int i = 0; i < rounds; ++i) {
        push << round(w, true, pushParts);
        pull << round(w, false, pullParts);
    }
    int pushRequests = 0;
    for (const QJsonValue& entry : cloud.requests(seq)) {
        const QString path = entry.toObject().value(QStringLiteral("path")).toString();
        pushRequests += path.startsWith(QLatin1String("dataSync/push")) || path.startsWith(QLatin1String("dataSync/uploadFile"))
                || path.startsWith(QLatin1String("dataSync/deleteSignInfo"))
            ? 1
            : 0;
    }

    // Idle: the window shown, no round running, the event loop turning.
    const double cpuStart = SeedLibrary::cpuSeconds();
    QElapsedTimer idle;
    idle.start();
    QEventLoop loop;
    QTimer::singleShot(idleSeconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double idleCpu = 100.0 * (SeedLibrary::cpuSeconds() - cpuStart) / (idle.nsecsElapsed() / 1e9);

    QVector<double> all = push + pull;
    std::printf("files %d\n", fileRows(Helper::getCurrectDataBaseInfo()->databaseName));
    std::printf("first_round_ms %.1f\n", firstMs);
    std::printf("push_round_ms %.1f\n", median(push));
    std::printf("pull_round_ms %.1f\n", median(pull));
    std::printf("push_round_parts %.1f %.1f %.1f\n", median(pushParts.first), median(pushParts.second),
                median(pushParts.views));
    std::printf("pull_round_parts %.1f %.1f %.1f\n", median(pullParts.first), median(pullParts.second),
                median(pullParts.views));
    std::printf("round_max_ms %.1f\n", *std::max_element(all.begin(), all.end()));
    std::printf("push_records %d\n", pushRequests);
    std::printf("idle_cpu_pct %.2f\n", idleCpu);
    w.rounds()->retire();
    return 0;
}
