// Imports <files> chosen files (pictures and PDFs taking turns) through the
// folder panel, as "Import the files" does: copies under free names, records
// with thumbnails (the PDFs' from the conversion program), the folder
// selected and a round asked for. Prints the time from the choice to the
// round request, the copy step's share, and the GUI thread's longest stall
// meanwhile (a timer on the GUI thread that should tick every 2 ms), beside
// the same probe's figures for 3 s before the import (the machine's share).
//
// Usage: qx_bench_addfiles <stage> <work> <files>; the chosen files are left
// in <work>/chosen for the script's `cp`.
#include "bench/benchsupport.h"
#include "filebrowser/folderwidget.h"
#include "platform/heaptuning.h"
#include "tests/filebrowser/samplefiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    keepLargeBlocksInHeap(); // as the main program does
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <stage> <work> <files>\n", argv[0]);
        return 2;
    }
    const QString stage = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString work = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const int files = QString::fromLocal8Bit(argv[3]).toInt();
    const QString install = work + QStringLiteral("/install");
    if (!BenchSupport::useInstallFolder(stage, install)
        || !QFile::link(stage + QStringLiteral("/Papyrant"), install + QStringLiteral("/Papyrant"))
        || !BenchSupport::openUserLibrary(work, QStringLiteral("bench user")))
        return 1;
    const QStringList chosen = SampleFiles::mixedSet(work + QStringLiteral("/chosen"), files, 0);
    if (chosen.size() != files)
        return 1;
    FolderWidget::setFileChooser([&](const QString&) { return chosen; });

    FolderWidget panel(QStringLiteral("bench user"), LOGIN_ACCOUNT);
    QElapsedTimer clock;
    qint64 copiedAt = -1;
    qint64 doneAt = -1;
    QObject::connect(&panel, &FolderWidget::signalFilesImported, &panel, [&] { copiedAt = clock.elapsed(); });
    QObject::connect(&panel, &FolderWidget::signalSyncData, &panel, [&] { doneAt = clock.elapsed(); });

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
    panel.slotImportFiles();
    if (!BenchSupport::spin([&] { return doneAt >= 0; }, 30 * 60 * 1000)) {
        std::fprintf(stderr, "the import did not end\n");
        return 1;
    }
    probe.stop();
    std::printf("import %lld\n", doneAt);
    std::printf("copied %lld\n", copiedAt);
    std::printf("stall %lld\n", longest);
    std::printf("stallAt %lld\n", longestAt);
    std::printf("stallsOver50 %d\n", over50);
    std::printf("idleStall %lld\n", idleLongest);
    std::printf("idleStallsOver50 %d\n", idleOver50);
    std::printf("chosen %s\n", qPrintable(work + QStringLiteral("/chosen")));
    return 0;
}
