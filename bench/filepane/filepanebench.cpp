// Opening a folder of many files in the real file pane (shown, offscreen):
// the time from the view switch until the first 50 rows are painted and
// until the view has all its rows, then a scroll over the whole table
// while thumbnails come in, timing the longest gap between two ticks of a
// 16 ms timer on the GUI thread, and the memory the open view holds.
// Prints "name value" lines: first50_painted_ms, loaded_ms, max_gap_ms,
// ticks, kb_per_1000_rows.
#include "bench/benchsupport.h"
#include "filebrowser/fileitemmodel.h"
#include "filebrowser/fileviews.h"
#include "filebrowser/filewidget.h"
#include "library/records.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>

#include <cstdio>
#include <unistd.h>

namespace {

long residentKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <stage folder> <work folder> [files]\n", argv[0]);
        return 2;
    }
    const QString work = QString::fromLocal8Bit(argv[2]);
    const int files = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 10000;
    const QString userId = QStringLiteral("bench");
    if (!BenchSupport::useInstallFolder(QString::fromLocal8Bit(argv[1]), work + QStringLiteral("/install"))
        || !BenchSupport::openUserLibrary(work, userId))
        return 1;

    const QString folderId = QStringLiteral("qx0000001");
    const QByteArray thumb = BenchSupport::thumbnail();
    QList<FileData> records;
    QList<QByteArray> thumbnails;
    for (int i = 0; i < files; ++i) {
        FileData f;
        f.fileName = QStringLiteral("photo-%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        f.folderId = folderId;
        f.fileSuffix = QStringLiteral("JPG");
        f.fileSize = QStringLiteral("48.2");
        f.createDate = QStringLiteral("2024-03-01 10:00:00");
        f.filePath = QStringLiteral("/My Folder/My Documents/") + f.fileName;
        records << f;
        thumbnails << thumb;
    }
    if (!Helper::Insert_Files(records, thumbnails))
        return 1;

    Helper::WriteLastSettingConfIni(QStringLiteral("ShowModel"), QStringLiteral("ShowModel"), QStringLiteral("2"));
    FileWidget pane(userId, LOGIN_OFFLINE);
    pane.resize(1600, 900);
    pane.show();
    BenchSupport::spin([] { return false; }, 200);
    auto* table = pane.findChild<FileTableView*>();
    QElapsedTimer clock;
    BenchSupport::PaintWatch watch(table->viewport(), clock, [&pane] { return pane.model()->rowCount() >= 50; });

    const long before = residentKb();
    clock.start();
    double rows50 = -1;
    QObject::connect(pane.model(), &QAbstractItemModel::rowsInserted, [&] {
        if (rows50 < 0 && pane.model()->rowCount() >= 50)
            rows50 = clock.nsecsElapsed() / 1e6;
    });
    pane.setFolderId(folderId, TOOLBAR_MYFOLDER);
    const double switched = clock.nsecsElapsed() / 1e6;
    BenchSupport::spin([&] { return watch.painted; }, 60000);
    const double first50 = watch.paintedMs;
    BenchSupport::spin([&] { return pane.isLoaded(); }, 120000);
    const double loaded = clock.nsecsElapsed() / 1e6;
    BenchSupport::spin([] { return false; }, 300);
    const long after = residentKb();

    // Scroll the whole table a page per tick while the thumbnails load.
    const BenchSupport::ScrollRun scroll = BenchSupport::scrollToEnd(table);

    std::printf("switch_ms %.1f\nfirst50_rows_ms %.1f\n", switched, rows50);
    std::printf("rows %d\nfirst50_painted_ms %.1f\nloaded_ms %.1f\nmax_gap_ms %lld\nticks %d\n"
                "kb_per_1000_rows %.0f\n",
                pane.model()->rowCount(), first50, loaded, static_cast<long long>(scroll.maxGapMs), scroll.ticks,
                double(after - before) / (pane.model()->rowCount() / 1000.0));
    return 0;
}
