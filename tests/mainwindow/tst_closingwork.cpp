// An offline user's main window on an X server, closed through the server
// the way a window manager closes it while long work runs: a Download out
// of the library, a move, a copy, an import. The window is gone from the
// screen while the work still runs; the work gives way within the file it
// is on; the program is told to end, with status 0, only once nothing runs
// any more. Every file the work wrote is whole under its name or absent,
// nothing half written is left under any name, and at the next sign-in the
// library agrees with the disk. Signing out stops a Download as closing does.
#include "filebrowser/fileitemmodel.h"
#include "filebrowser/filewidget.h"
#include "filebrowser/folderwidget.h"
#include "filebrowser/jobs/filejobs.h"
#include "filebrowser/jobs/jobdisk.h"
#include "filebrowser/jobs/jobjournal.h"
#include "mainwindow/mainwindow.h"
#include "sync/fileitemrole.h"
#include "tests/filejobs/jobfixture.h"
#include "tests/support/testsupport.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>

using namespace JobFixture;

namespace {

constexpr int kWait = 60000;
const QString kInput = QString::fromLatin1(LibraryIds::MyInputFiles);

// Several chunks of the copy, each different: a file cut anywhere differs
// from the whole.
QByteArray largeContent(char seed)
{
    QByteArray bytes(4 * 1024 * 1024 + 123, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i / 4096 + seed) & 0x7f);
    return bytes;
}

// Everything in a folder, hidden entries too, below it included.
QStringList entriesBelow(const QString& dir)
{
    QStringList found;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next().mid(dir.size() + 1);
    found.sort();
    return found;
}

} // namespace

class TestClosingWork : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void closeDuringWork_data();
    void closeDuringWork();

private:
    QStandardItem* row(FileWidget* pane, const QString& name) const;

    UserLibrary m_lib;
    QTemporaryDir m_outside;
};

void TestClosingWork::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "X server of tests/widgets/run-under-xvfb.sh");
    QVERIFY(m_outside.isValid());
    QVERIFY(m_lib.setUp(QStringLiteral("qxclosingwork")));
}

void TestClosingWork::init()
{
    m_lib.clearRows();
    m_lib.exec(QStringLiteral("DELETE FROM folder_info WHERE id NOT LIKE 'qx%';"));
    QDir(m_lib.userFolder() + QStringLiteral("/My Folder")).removeRecursively();
    QDir(JobJournal::folder(m_lib.userFolder())).removeRecursively();
    for (const QString& id : {myDocuments(), myBooks(), kInput})
        QVERIFY(QDir().mkpath(m_lib.userFolder() + folderPath(id)));
}

void TestClosingWork::cleanup()
{
    JobDisk::setCheckpointHook(nullptr);
    JobDisk::setWriteFaultHook(nullptr);
    JobDisk::setLinkFaultHook(nullptr);
    FolderWidget::setFileChooser({});
    MainWindow::setProcessExit({});
}

void TestClosingWork::cleanupTestCase()
{
    MainWindow::setProcessExit({});
}

QStandardItem* TestClosingWork::row(FileWidget* pane, const QString& name) const
{
    for (int r = 0; r < pane->model()->rowCount(); ++r) {
        QStandardItem* item = pane->model()->item(r, 0);
        if (item->data(ROLE_NAME).toString() == name)
            return item;
    }
    return nullptr;
}

void TestClosingWork::closeDuringWork_data()
{
    QTest::addColumn<QString>("work");
    // Signing out instead: the first window deletes the main window.
    QTest::addColumn<bool>("signOut");
    QTest::newRow("Download of a small and a large file out of the library") << "download files" << false;
    QTest::newRow("Download of a folder holding a large file") << "download folder" << false;
    // Only a move to another file system copies its bytes: within one, a
    // file takes its new name by a hard link, with no moment within it.
    QTest::newRow("move of a large file to another file system") << "move" << false;
    QTest::newRow("copy of a large file") << "copy" << false;
    QTest::newRow("import of a small and a large file") << "import" << false;
    QTest::newRow("sign-out during a Download of a small and a large file") << "download files" << true;
}

// The window is asked to close while the work is within the large file,
// held there until the X server shows the window unmapped (or a generous
// bound passed): the window goes first, the work after it. Signing out
// instead, the work is held until the library jobs are told to stop: it
// is told with them.
void TestClosingWork::closeDuringWork()
{
    QFETCH(QString, work);
    QFETCH(bool, signOut);
    const bool download = work.startsWith(QLatin1String("download"));
    if (work == QLatin1String("move"))
        JobDisk::setLinkFaultHook([](const QString&) { return EXDEV; });
    const QByteArray large = largeContent('a');
    const QByteArray small("a small file's few bytes");
    const QString largeId = addFile(m_lib, myDocuments(), QStringLiteral("large.pdf"), large);
    QVERIFY(!addFile(m_lib, myDocuments(), QStringLiteral("small.pdf"), small).isEmpty());
    const QString scans = addFolder(m_lib.userId(), QStringLiteral("Scans"), myDocuments());
    QVERIFY(!addFile(m_lib, scans, QStringLiteral("first.pdf"), small).isEmpty());
    QVERIFY(!addFile(m_lib, scans, QStringLiteral("second.pdf"), largeContent('b')).isEmpty());
    const QString chosenLarge = m_outside.filePath(QStringLiteral("chosen large.pdf"));
    const QString chosenSmall = m_outside.filePath(QStringLiteral("chosen small.pdf"));
    QVERIFY(QxTest::writeFile(chosenLarge, large));
    QVERIFY(QxTest::writeFile(chosenSmall, small));
    const Census before = census(m_lib);
    QVERIFY2(before.problems.isEmpty(), qPrintable(before.problems.join('\n')));
    QTemporaryDir destination(m_outside.filePath(QStringLiteral("stick.XXXXXX")));
    QVERIFY(destination.isValid());

    std::unique_ptr<MainWindow> window(new MainWindow(m_lib.userId(), LOGIN_OFFLINE, QJsonObject()));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const quint32 windowId = quint32(window->winId());
    FileWidget* pane = window->filePane();
    pane->setFolderId(myDocuments(), TOOLBAR_MYFOLDER, true);
    QTRY_VERIFY_WITH_TIMEOUT(pane->isLoaded() && row(pane, QStringLiteral("Scans")), kWait);

    // Shared with the pool thread, which may outlive a failed check.
    struct Seen {
        std::atomic<bool> held{false};
        std::atomic<bool> exited{false};
        std::atomic<int> unmappedWhileHeld{-1}; // 1 before the end was asked for, 0 after, -1 never
        std::mutex lock;
        QStringList started; // the copies begun
    };
    auto seen = std::make_shared<Seen>();
    QList<int> exits;
    bool busyAtExit = false;
    bool unmappedAtExit = false;
    MainWindow::setProcessExit([&exits, &busyAtExit, &unmappedAtExit, seen, windowId](int code) {
        exits << code;
        busyAtExit = QThreadPool::globalInstance()->activeThreadCount() > 0;
        unmappedAtExit = QxTest::isUnmapped(windowId);
        seen->exited = true;
    });
    // Each copy says where it goes before it starts: what began before the
    // large file is whole by the time the large one is held. (The folder
    // check of a Download asks with a "/" at the end: no copy.)
    JobDisk::setWriteFaultHook([seen](const QString& target) {
        if (!target.endsWith(QLatin1Char('/'))) {
            std::lock_guard<std::mutex> lock(seen->lock);
            seen->started << target;
        }
        return false;
    });
    // The X server is asked first, the end second: a window seen unmapped
    // while the end was not yet asked for went before the work did.
    // Stopped in the window's teardown, after the work is let go: gone
    // only with the window.
    FileJobs* paneJobs = pane->findChild<FileJobs*>();
    QVERIFY(paneJobs);
    // Once the window is seen gone, the copy goes on only after its stop was
    // asked for, as it would on a slow disk: the end is not won by a race.
    FolderWidget* panel = window->folderPanel();
    const auto stopAsked = [paneJobs, pane, panel, work] {
        if (work.startsWith(QLatin1String("download")))
            return pane->copiesOutStopping();
        if (work == QLatin1String("import"))
            return panel->addFileJobsStopping();
        return paneJobs->isStopping();
    };
    JobDisk::setCheckpointHook([seen, windowId, signOut, stopAsked](const QString& point) {
        if (point != QLatin1String("copying") || seen->held.exchange(true))
            return;
        const QDeadlineTimer bound(kWait);
        while (signOut && !stopAsked() && !bound.hasExpired())
            QThread::msleep(5);
        while (!signOut && !bound.hasExpired()) {
            if (QxTest::isUnmapped(windowId)) {
                seen->unmappedWhileHeld = seen->exited ? 0 : 1;
                while (!stopAsked() && !bound.hasExpired())
                    QThread::msleep(5);
                return;
            }
            QThread::msleep(5);
        }
    });

    const QString books = m_lib.userFolder() + folderPath(myBooks());
    const QString input = m_lib.userFolder() + folderPath(kInput);
    if (download) {
        for (const QString& name : work == QLatin1String("download files")
                 ? QStringList{QStringLiteral("small.pdf"), QStringLiteral("large.pdf")}
                 : QStringList{QStringLiteral("Scans")}) {
            QStandardItem* item = row(pane, name);
            QVERIFY(item);
            item->setData(Qt::Checked, Qt::CheckStateRole);
        }
        pane->slotSeletedDownload(destination.path());
    } else if (work == QLatin1String("import")) {
        FolderWidget::setFileChooser([=](const QString&) { return QStringList{chosenSmall, chosenLarge}; });
        window->folderPanel()->slotImportFiles();
    } else {
        TransferInput input;
        input.targetFolderId = myBooks();
        input.fileIds << largeId;
        input.fileNames << QStringLiteral("large.pdf");
        input.fileFolderIds << myDocuments();
        work == QLatin1String("move") ? paneJobs->startMove(input) : paneJobs->startCopy(input);
    }
    QTRY_VERIFY_WITH_TIMEOUT(seen->held, kWait);

    if (signOut) {
        window.reset();
        QVERIFY2(QThreadPool::globalInstance()->waitForDone(kWait), "the work outlived the window");
    } else {
        QVERIFY(QxTest::askToClose(windowId));
        QTRY_COMPARE_WITH_TIMEOUT(exits, QList<int>{0}, kWait);
        QCOMPARE(seen->unmappedWhileHeld.load(), 1);
        QVERIFY(unmappedAtExit);
        QVERIFY2(!busyAtExit, "the program was told to end while work still ran");
    }

    // What began before the large file is whole under its name; the large
    // file, and a folder it was in, left nothing under any name.
    QStringList whole;
    if (work != QLatin1String("download folder")) {
        std::lock_guard<std::mutex> lock(seen->lock);
        for (const QString& target : qAsConst(seen->started)) {
            if (!target.endsWith(QLatin1String("large.pdf")))
                whole << QFileInfo(target).fileName();
        }
    }
    whole.sort();
    if (download) {
        QVERIFY2(entriesBelow(destination.path()) == whole, qPrintable(entriesBelow(destination.path()).join(QLatin1String(", ")) + QLatin1String(" / ") + whole.join(QLatin1String(", "))));
        for (const QString& name : qAsConst(whole))
            QCOMPARE(QxTest::readFile(destination.filePath(name)), small);
    } else if (work == QLatin1String("import")) {
        QVERIFY2(entriesBelow(input) == whole, qPrintable(entriesBelow(input).join(QLatin1String(", ")) + QLatin1String(" / ") + whole.join(QLatin1String(", "))));
        for (const QString& name : qAsConst(whole))
            QCOMPARE(QxTest::readFile(input + QLatin1Char('/') + name), small);
    } else {
        QVERIFY2(entriesBelow(books).isEmpty(), qPrintable(entriesBelow(books).join(QLatin1String(", "))));
    }
    QCOMPARE(QxTest::readFile(m_lib.userFolder() + folderPath(myDocuments()) + QStringLiteral("/large.pdf")), large);

    // The next sign-in finds the library and the disk in agreement, and
    // every file the library knew as it was.
    window.reset();
    QVERIFY(FileJobs::recoverInterruptedJobs(m_lib.userId()));
    const Census after = census(m_lib);
    QVERIFY2(after.problems.isEmpty(), qPrintable(after.problems.join('\n')));
    for (const QString& known : before.known)
        QVERIFY2(after.known.contains(known), qPrintable(known));
    if (work != QLatin1String("import"))
        QCOMPARE(after.known, before.known);
}

QTEST_MAIN(TestClosingWork)
#include "tst_closingwork.moc"
