// Imports chosen files through "Import the files" in a main window, as a user
// does: copies under free names, records with thumbnails (the PDFs' from the
// conversion program), "My Input Files" selected and its view loaded, the
// progress box following along. Prints the time from the choice to the round
// request, the copy step's share, and the window thread's longest stall
// meanwhile (a timer on it that should tick every 2 ms), beside the same
// probe's figures for 3 s before the import (the machine's share).
//
// Usage: qx_bench_addfiles <stage> <work> <files>|large [account]
// <files> small pictures and PDFs taking turns, or "large": 25 photos of
// 3000 x 3000 (about 4.7 MB each) and one PDF of about 23 MB. An offline
// user's window, or with "account" a signed-in one against the stand-in,
// whose push round (uploading the files) is watched to its end as well.
// The chosen files are left in <work>/chosen for the script's `cp`.
#include "accounts/loginwechatwidget.h"
#include "bench/benchsupport.h"
#include "bench/sync/seedlibrary.h"
#include "core/nethelper.h"
#include "mainwindow/syncrounds.h"
#include "filebrowser/filewidget.h"
#include "filebrowser/folderwidget.h"
#include "mainwindow/mainwindow.h"
#include "platform/heaptuning.h"
#include "tests/filebrowser/samplefiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>

namespace {

// A photo-like picture: a colour ramp with grain, which JPEG cannot squeeze
// much (about 4.7 MB at 3000 x 3000).
QImage grainyPicture(int side, int seed)
{
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator grain(quint32(seed + 1));
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const int n = int(grain.bounded(71)) - 35;
            line[x] = qRgb(qBound(0, x / 12 + n + seed, 255), qBound(0, y / 12 + n, 255),
                           qBound(0, (x + y) / 24 + n, 255));
        }
    }
    return image;
}

QStringList largeSet(const QString& folder)
{
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < 25; ++i) {
        const QString path = folder + QStringLiteral("/photo %1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'));
        if (!grainyPicture(3000, i).save(path, "JPEG", 92))
            return {};
        paths << path;
    }
    // Five scanned pages of about 4.6 MB each.
    const QString pdf = folder + QStringLiteral("/scanned manual.pdf");
    QPdfWriter writer(pdf);
    writer.setResolution(300);
    QPainter painter(&writer);
    for (int page = 0; page < 5; ++page) {
        if (page > 0)
            writer.newPage();
        painter.drawImage(QRect(0, 0, 2400, 3300), grainyPicture(2900, 40 + page));
    }
    if (!painter.end())
        return {};
    paths << pdf;
    return paths;
}

} // namespace

int main(int argc, char** argv)
{
    keepLargeBlocksInHeap(); // as the main program does
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <stage> <work> <files>|large\n", argv[0]);
        return 2;
    }
    const QString stage = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString work = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const bool large = QString::fromLocal8Bit(argv[3]) == QLatin1String("large");
    const int files = large ? 0 : QString::fromLocal8Bit(argv[3]).toInt();
    const bool account = argc > 4 && QString::fromLocal8Bit(argv[4]) == QLatin1String("account");
    const QString install = work + QStringLiteral("/install");
    QString userId = QStringLiteral("qxbenchimport");
    QxTest::LocalCloud cloud;
    if (account) {
        if (!SeedLibrary::startCloud(stage, work, cloud))
            return 1;
        NetHelper::setTransferTimeout(600000);
        userId = SeedLibrary::signUp(cloud);
        if (userId.isEmpty() || !SeedLibrary::useClient(work, QStringLiteral("device"), userId)
            || !QFile::link(stage + QStringLiteral("/Papyrant"), install + QStringLiteral("/Papyrant")))
            return 1;
    } else if (!BenchSupport::useInstallFolder(stage, install)
        || !QFile::link(stage + QStringLiteral("/Papyrant"), install + QStringLiteral("/Papyrant"))
        || !BenchSupport::openUserLibrary(work, userId))
        return 1;
    const QString chosenFolder = work + QStringLiteral("/chosen");
    const QStringList chosen = large ? largeSet(chosenFolder) : SampleFiles::mixedSet(chosenFolder, files, 0);
    if (chosen.isEmpty() || (!large && chosen.size() != files))
        return 1;
    qint64 bytes = 0;
    for (const QString& path : chosen)
        bytes += QFileInfo(path).size();
    FolderWidget::setFileChooser([&](const QString&) { return chosen; });
    LoginWeChatWidget::setWebViewEnabled(false);
    MainWindow::setProcessExit([](int) {});

    auto* window = new MainWindow(userId, account ? LOGIN_ACCOUNT : LOGIN_OFFLINE, QJsonObject());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    bool roundEnded = false;
    if (account)
        QObject::connect(window->rounds(), &SyncRounds::roundEnded, window, [&] { roundEnded = true; });
    window->show();
    if (account && !BenchSupport::spin([&] { return roundEnded; }, 600000))
        return 1;
    roundEnded = false;
    FolderWidget* panel = window->folderPanel();
    QElapsedTimer clock;
    qint64 copiedAt = -1;
    qint64 doneAt = -1;
    QObject::connect(panel, &FolderWidget::signalFilesImported, panel, [&] { copiedAt = clock.elapsed(); });
    QObject::connect(panel, &FolderWidget::signalSyncData, panel, [&] { doneAt = clock.elapsed(); });

    QElapsedTimer tick;
    qint64 longest = 0;
    qint64 longestAt = 0;
    int over50 = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(2);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 gap = tick.restart();
        if (gap > 50)
            ++over50;
        if (gap > longest) {
            longest = gap;
            longestAt = clock.elapsed();
        }
    });
    probe.start();
    tick.start();
    clock.start();
    // The machine's own share first: the same probe while nothing runs here.
    BenchSupport::spin([&] { return clock.elapsed() >= 3000; }, 10000);
    const qint64 idleLongest = longest;
    const int idleOver50 = over50;
    longest = 0;
    over50 = 0;
    clock.restart();
    panel->slotImportFiles();
    if (!BenchSupport::spin([&] { return doneAt >= 0; }, 30 * 60 * 1000)) {
        std::fprintf(stderr, "the import did not end\n");
        return 1;
    }
    // The folder's view and its thumbnails come in on the window thread too.
    BenchSupport::spin([&] { return clock.elapsed() >= doneAt + 2000; }, 10000);
    qint64 roundAt = -1;
    if (account) {
        BenchSupport::spin([&] { return roundEnded && window->filePane()->isLoaded(); }, 600000);
        roundAt = clock.elapsed();
    }
    std::printf("round %lld\n", roundAt);
    probe.stop();
    std::printf("files %d\n", int(chosen.size()));
    std::printf("megabytes %.1f\n", bytes / 1048576.0);
    std::printf("import %lld\n", doneAt);
    std::printf("copied %lld\n", copiedAt);
    std::printf("stall %lld\n", longest);
    std::printf("stallAt %lld\n", longestAt);
    std::printf("stallsOver50 %d\n", over50);
    std::printf("idleStall %lld\n", idleLongest);
    std::printf("idleStallsOver50 %d\n", idleOver50);
    std::printf("chosen %s\n", qPrintable(chosenFolder));
    delete window;
    return 0;
}
