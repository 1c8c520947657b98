// Browsing a 2,000-file library in the main window, signed in to a stand-in
// account that another device filled: once the first round has pulled it,
// clicks in the folder tree switch between a small folder and the big one
// (1,200 files); each switch to the big folder is timed to its first 50 rows
// painted and to the whole view loaded, then the big folder is scrolled to
// its end while thumbnails come in, timing the longest stall of the GUI
// thread. Prints "name value" lines, one per run for the switch figures.
#include "bench/benchsupport.h"
#include "filebrowser/browsertypes.h"
#include "filebrowser/fileitemmodel.h"
#include "filebrowser/fileviews.h"
#include "filebrowser/filewidget.h"
#include "filebrowser/folderwidget.h"
#include "accounts/loginwechatwidget.h"
#include "mainwindow/initwidget.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/vapplication.h"
#include "sync/sysnthread.h"
#include "tests/mainwindow/bigaccount.h"
#include "tests/mainwindow/mainwindowtest.h"
#include "widgets/foldertreewidget.h"

#include <QTest>
#include <QTreeWidget>

#include <cstdio>

namespace {

QTreeWidgetItem* folderItem(QTreeWidget* tree, const QString& folderId)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->data(0, TREE_FOLDER_ID).toString() == folderId)
            return *it;
    }
    return nullptr;
}

void clickFolder(QTreeWidget* tree, QTreeWidgetItem* item)
{
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

} // namespace

int main(int argc, char** argv)
{
    VApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    QxTest::LocalCloud cloud;
    QTemporaryDir install;
    if (!cloud.start() || !install.isValid() || !MainWindowTest::useInstallFolder(install.path(), &cloud)) {
        std::fprintf(stderr, "no stand-in: %s\n", qPrintable(cloud.lastError()));
        return 1;
    }
    LoginWeChatWidget::setWebViewEnabled(false);
    CredentialStore::setInstance(new MainWindowTest::NoStore);
    MainWindow::setProcessExit([](int) {});
    auto home = MainWindowTest::freshHome();
    Helper::WriteLastSettingConfIni(QStringLiteral("ShowModel"), QStringLiteral("ShowModel"), QStringLiteral("2"));
    const BigAccount::Library lib = BigAccount::seed(cloud, QStringLiteral("bench@mail.test"));
    if (!lib.error.isEmpty()) {
        std::fprintf(stderr, "seeding: %s\n", qPrintable(lib.error));
        return 1;
    }
    const QJsonObject login =
        cloud.postJson(QStringLiteral("user/login"),
                       QJsonObject{{"account", lib.account}, {"password", BigAccount::kPassword}, {"loginType", 0}})
            .object().value("data").toObject();

    InitWidget first(nullptr);
    app.setActivationWindow(&first);
    QElapsedTimer pullClock;
    pullClock.start();
    first.slotLoginMainWindow(lib.qxId, LOGIN_ACCOUNT, login);
    MainWindow* main = first.mainWindow();
    if (!main)
        return 1;
    main->resize(1600, 900);
    QTreeWidget* tree = main->folderPanel()->tree();
    FileWidget* pane = main->filePane();
    if (!BenchSupport::spin([&] { return folderItem(tree, BigAccount::kBig) && folderItem(tree, "qxArch"); }, 300000)) {
        std::fprintf(stderr, "the pull brought no tree\n");
        return 1;
    }
    std::printf("pull_to_tree_ms %lld\n", static_cast<long long>(pullClock.elapsed()));
    BenchSupport::spin([&] { return pane->isLoaded(); }, 60000);

    auto* table = pane->findChild<FileTableView*>();
    for (int run = 0; run < runs; ++run) {
        clickFolder(tree, folderItem(tree, QStringLiteral("qxProj")));
        BenchSupport::spin([&] { return pane->currentFolderId() == "qxProj" && pane->isLoaded(); }, 60000);
        BenchSupport::spin([] { return false; }, 200);

        QElapsedTimer clock;
        BenchSupport::PaintWatch watch(table->viewport(), clock, [&] {
            return pane->currentFolderId() == BigAccount::kBig && pane->model()->rowCount() >= 50;
        });
        clock.start();
        clickFolder(tree, folderItem(tree, BigAccount::kBig));
        BenchSupport::spin([&] { return watch.painted; }, 60000);
        BenchSupport::spin([&] { return pane->isLoaded(); }, 120000);
        const double loaded = clock.nsecsElapsed() / 1e6;
        std::printf("first50_painted_ms %.1f\nloaded_ms %.1f\n", watch.paintedMs, loaded);
    }
    std::printf("rows %d\n", pane->model()->rowCount());
    const BenchSupport::ScrollRun scroll = BenchSupport::scrollToEnd(table);
    std::printf("max_gap_ms %lld\nticks %d\n", static_cast<long long>(scroll.maxGapMs), scroll.ticks);
    std::fflush(stdout);
    delete main;
    return 0;
}
