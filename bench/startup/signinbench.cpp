// Sign-in to the main window shown: an offline user whose library holds a
// given number of files signs in on the first window, and the time until the
// main window's first frame is on screen is printed in milliseconds (one
// line per run).
//
//   qx_bench_signin <stage folder> <work folder> <files> <runs>
#include "accounts/loginwechatwidget.h"
#include "bench/benchsupport.h"
#include "core/helper.h"
#include "library/records.h"
#include "mainwindow/initwidget.h"
#include "mainwindow/mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <cstdio>

namespace {

// True once the window's first frame was painted.
class FirstFrame : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

bool fillLibrary(int files)
{
    QList<FileData> records;
    QList<QByteArray> thumbnails;
    for (int i = 0; i < files; ++i) {
        FileData f;
        f.fileName = QStringLiteral("Document %1.pdf").arg(i);
        f.folderId = QStringLiteral("qx0000001");
        f.fileSuffix = QStringLiteral("PDF");
        f.fileSize = QStringLiteral("1.5");
        f.createDate = QStringLiteral("2026-01-01 10:00:00");
        f.filePath = QStringLiteral("/My Folder/My Documents/Document %1.pdf").arg(i);
        f.syncFlag = 1;
        f.updateStatus = 1;
        records << f;
        thumbnails << QByteArray();
    }
    return files == 0 || Helper::Insert_Files(records, thumbnails);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <stage folder> <work folder> <files> <runs>\n", argv[0]);
        return 2;
    }
    const QString stage = QString::fromLocal8Bit(argv[1]);
    const QString work = QString::fromLocal8Bit(argv[2]);
    const int files = QString::fromLocal8Bit(argv[3]).toInt();
    const int runs = QString::fromLocal8Bit(argv[4]).toInt();
    const QString userId = QStringLiteral("qxbenchsignin");
    if (!BenchSupport::useInstallFolder(stage, work + QStringLiteral("/install"))
        || !BenchSupport::openUserLibrary(work, userId) || !fillLibrary(files))
        return 1;
    LoginWeChatWidget::setWebViewEnabled(false);
    MainWindow::setProcessExit([](int) {});

    InitWidget first;
    first.show();
    for (int run = 0; run < runs; ++run) {
        FirstFrame frame;
        QElapsedTimer timer;
        timer.start();
        first.slotLoginMainWindow(userId, LOGIN_OFFLINE, QJsonObject());
        // The library is looked at off the window's thread before the main
        // window is made: that wait is part of the sign-in.
        while (!first.mainWindow() && first.notice().isEmpty() && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        MainWindow* main = first.mainWindow();
        if (!main) {
            std::fprintf(stderr, "no main window after the sign-in: %s\n", qPrintable(first.notice()));
            return 1;
        }
        main->installEventFilter(&frame);
        while (!frame.painted && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::printf("%.1f\n", timer.nsecsElapsed() / 1e6);
        std::fflush(stdout);
        main->removeEventFilter(&frame);
        emit main->signalLogout();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    return 0;
}
