// Importing files in an offline user's main window on an X server, as the
// user lives it: the window's close button during an import, signing out
// during an import or a copy in the file pane, a disk that fills up
// part-way (a small tmpfs, which needs root to mount), and the scanner
// program still running when the window goes.
#include "core/helper.h"
#include "filebrowser/filewidget.h"
#include "filebrowser/folderwidget.h"
#include "filebrowser/jobs/filejobs.h"
#include "filebrowser/jobs/importcopy.h"
#include "filebrowser/jobs/jobdisk.h"
#include "filebrowser/jobs/jobjournal.h"
#include "mainwindow/mainwindow.h"
#include "tests/filebrowser/importhold.h"
#include "tests/filebrowser/samplefiles.h"
#include "tests/kestravine/kestravinefixtures.h"
#include "tests/library/userlibrary.h"
#include "tests/support/smalldisk.h"
#include "tests/support/testsupport.h"
#include "widgets/remindmessagebox.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QtTest>

#include <atomic>

namespace {

constexpr int kWait = 60000;
const QString kDocs = QStringLiteral("qx0000001");
const QString kBooks = QStringLiteral("qx0000002");
const QString kScans = QStringLiteral("qx0000003");
const QString kInput = QStringLiteral("qx0000004");

} // namespace

class TestAddFilesWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void closeButtonDuringImport();
    void signOutDuringJob_data();
    void signOutDuringJob();
    void fullDisk_data();
    void fullDisk();
    void scannerRunningWhenWindowGoes_data();
    void scannerRunningWhenWindowGoes();

private:
    MainWindow* openWindow();
    void importChosen(MainWindow* window, const QStringList& chosen);
    QStringList namesIn(const QString& folderId) const;
    QStringList filesIn(const QString& folderId) const;
    QStringList namesWithoutThumbnail(const QString& folderId) const;

    UserLibrary m_lib;
    QTemporaryDir m_files;
    QList<int> m_exits;
    SaneTestConfig m_sane;
};

void TestAddFilesWindow::initTestCase()
{
    if (!qEnvironmentVariableIsEmpty("QX_XVFB_UNAVAILABLE"))
        QSKIP(qPrintable(qEnvironmentVariable("QX_XVFB_UNAVAILABLE")));
    QVERIFY2(qEnvironmentVariableIsEmpty("QX_XVFB_FAILED"), qPrintable(qEnvironmentVariable("QX_XVFB_FAILED")));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(m_files.isValid());
    QVERIFY(m_lib.setUp(QStringLiteral("qximportwin")));
    MainWindow::setProcessExit([this](int code) { m_exits << code; });
}

void TestAddFilesWindow::init()
{
    m_lib.clearRows();
    m_exits.clear();
    QDir(m_lib.userFolder() + QStringLiteral("/My Folder/My Input Files")).removeRecursively();
    QDir(JobJournal::folder(m_lib.userFolder())).removeRecursively();
}

void TestAddFilesWindow::cleanupTestCase()
{
    MainWindow::setProcessExit({});
}

MainWindow* TestAddFilesWindow::openWindow()
{
    auto* window = new MainWindow(m_lib.userId(), LOGIN_OFFLINE, QJsonObject());
    // Deleted by the test, not by closing.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    [&] { QVERIFY(QTest::qWaitForWindowExposed(window)); }();
    return window;
}

void TestAddFilesWindow::importChosen(MainWindow* window, const QStringList& chosen)
{
    FolderWidget::setFileChooser([chosen](const QString&) { return chosen; });
    window->folderPanel()->slotImportFiles();
    FolderWidget::setFileChooser({});
}

QStringList TestAddFilesWindow::namesIn(const QString& folderId) const
{
    QStringList names;
    for (const QVariantList& row :
         m_lib.rows(QStringLiteral("SELECT b.file_name FROM folder_2_file a JOIN file_info b ON b.id = a.file_id "
                                   "WHERE a.folder_id = ? AND a.status = 0 ORDER BY b.file_name;"),
                    {folderId}))
        names << row.at(0).toString();
    return names;
}

QStringList TestAddFilesWindow::namesWithoutThumbnail(const QString& folderId) const
{
    QStringList names;
    for (const QVariantList& row :
         m_lib.rows(QStringLiteral("SELECT b.file_name FROM folder_2_file a JOIN file_info b ON b.id = a.file_id "
                                   "WHERE a.folder_id = ? AND a.status = 0 AND IFNULL(b.file_thumb_base, '') = '' "
                                   "ORDER BY b.file_name;"),
                    {folderId}))
        names << row.at(0).toString();
    return names;
}

QStringList TestAddFilesWindow::filesIn(const QString& folderId) const
{
    const QString folder = folderId == kInput ? QStringLiteral("My Input Files") : QStringLiteral("My Books");
    QStringList names = QDir(m_lib.userFolder() + QStringLiteral("/My Folder/") + folder).entryList(QDir::Files);
    names.sort();
    return names;
}

// The close button while an import runs, with its progress box up: the
// window closes once the file being copied is done; that file and the ones
// before it are in the library, nothing further was copied.
void TestAddFilesWindow::closeButtonDuringImport()
{
    const QStringList chosen = SampleFiles::mixedSet(m_files.filePath(QStringLiteral("closing")), 10, 0);
    QCOMPARE(chosen.size(), 10);
    std::unique_ptr<MainWindow> window(openWindow());
    ImportHold hold(1, kWait);
    importChosen(window.get(), chosen);
    QTRY_COMPARE_WITH_TIMEOUT(hold.copies.load(), 2, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(window->progressBox()->isVisible(), kWait);

    QVERIFY(QxTest::askToClose(quint32(window->winId())));
    QTRY_COMPARE_WITH_TIMEOUT(m_exits, QList<int>{0}, kWait);
    QCOMPARE(hold.copies.load(), 2);
    QCOMPARE(filesIn(kInput).size(), 2);
    QCOMPARE(namesIn(kInput), filesIn(kInput));
    QVERIFY(JobJournal::pending(m_lib.userFolder()).isEmpty());
}

void TestAddFilesWindow::signOutDuringJob_data()
{
    QTest::addColumn<bool>("import");
    QTest::newRow("an import") << true;
    QTest::newRow("a copy in the file pane") << false;
}

// Signing out while a long import or copy runs ends it after the file it is
// on, as closing does; the library and its folders agree afterwards. The
// files an import recorded in a hurry get their thumbnails once the folder
// is shown again after the next sign-in.
void TestAddFilesWindow::signOutDuringJob()
{
    QFETCH(bool, import);
    const int files = 10;
    TransferInput copy;
    QStringList chosen;
    if (import) {
        chosen = SampleFiles::mixedSet(m_files.filePath(QStringLiteral("signing out")), files, 0);
        QCOMPARE(chosen.size(), files);
    } else {
        QString docs;
        QVERIFY(Helper::SelectFolderRelativePath(kDocs, docs));
        QString books;
        QVERIFY(Helper::SelectFolderRelativePath(kBooks, books));
        copy.targetFolderId = kBooks;
        copy.targetPath = m_lib.userFolder() + books;
        for (int i = 0; i < files; ++i) {
            const QString name = QStringLiteral("page %1.png").arg(i);
            QVERIFY(SampleFiles::writeImage(m_lib.userFolder() + docs + QLatin1Char('/') + name, i));
            copy.fileIds << m_lib.add(UserLibrary::file(name, kDocs, docs + QLatin1Char('/') + name));
            copy.fileNames << name;
            copy.fileFolderIds << kDocs;
        }
    }
    MainWindow* window = openWindow();
    ImportHold hold(1, kWait);
    std::atomic_int paneCopies{0};
    FileJobs* paneJobs = window->filePane()->findChild<FileJobs*>();
    QVERIFY(paneJobs);
    JobDisk::setCheckpointHook([&](const QString& point) {
        if (import || point != QLatin1String("copy") || ++paneCopies != 2)
            return;
        const QDeadlineTimer bound(kWait);
        while (!paneJobs->isStopping() && !bound.hasExpired())
            QThread::msleep(5);
    });
    const auto unhook = qScopeGuard([] { JobDisk::setCheckpointHook(nullptr); });
    if (import)
        importChosen(window, chosen);
    else
        paneJobs->startCopy(copy);
    QTRY_COMPARE_WITH_TIMEOUT(import ? hold.copies.load() : paneCopies.load(), 2, kWait);

    // What the first window does with the main window at sign-out.
    delete window;
    QCOMPARE(import ? hold.copies.load() : paneCopies.load(), 2);
    const QString folder = import ? kInput : kBooks;
    QCOMPARE(filesIn(folder).size(), 2);
    QCOMPARE(namesIn(folder), filesIn(folder));
    QVERIFY(JobJournal::pending(m_lib.userFolder()).isEmpty());
    if (!import)
        return;

    QCOMPARE(namesWithoutThumbnail(kInput), filesIn(kInput));
    std::unique_ptr<MainWindow> again(openWindow());
    again->folderPanel()->setFolderIdChecked(TOOLBAR_MYFOLDER, kInput);
    QTRY_COMPARE_WITH_TIMEOUT(namesWithoutThumbnail(kInput), QStringList(), kWait);
}

void TestAddFilesWindow::fullDisk_data()
{
    QTest::addColumn<bool>("libraryFull");
    QTest::addColumn<QStringList>("recorded"); // after the import
    QTest::addColumn<QStringList>("again");    // imported once space is freed
    // Room for two of the three copies and for their records.
    QTest::newRow("the third copy does not fit")
        << false << QStringList{"a.txt", "b.txt"} << QStringList{"c.txt"};
    // The disk fills up completely after the second copy: the library
    // cannot store the records either.
    QTest::newRow("the library cannot write either")
        << true << QStringList() << QStringList{"a.txt", "b.txt", "c.txt"};
}

// A disk that fills up during an import of three 2 MB files: the user hears
// that the disk is full and the progress box goes. Once space is freed and
// the program started again, the library and "My Input Files" agree (the
// copies it does not hold are taken out again), and importing what was left
// gives the files their own names.
void TestAddFilesWindow::fullDisk()
{
    QFETCH(bool, libraryFull);
    QFETCH(QStringList, recorded);
    QFETCH(QStringList, again);
    QxTest::SmallDisk disk;
    if (!disk.mount(24 << 20))
        QSKIP("A small tmpfs cannot be mounted here (it needs root, as in CI).");
    const QString normalRoot = m_lib.dataRoot();
    Helper::WriteConfIni(QStringLiteral("Base"), QStringLiteral("UserLocation"), disk.path());
    const auto restore = qScopeGuard([this, normalRoot] {
        ImportCopy::setCopyHook({});
        Helper::WriteConfIni(QStringLiteral("Base"), QStringLiteral("UserLocation"), normalRoot);
        m_lib.switchUser(QStringLiteral("qximportwin"));
    });
    QVERIFY(m_lib.switchUser(QStringLiteral("qxfulldisk")));
    const QString database = m_lib.databasePath();
    QVERIFY(database.startsWith(disk.path()));

    QTemporaryDir source(m_files.filePath(QStringLiteral("full-XXXXXX")));
    auto chosen = [&source](const QStringList& names) {
        QStringList paths;
        for (const QString& name : names)
            paths << source.filePath(name);
        return paths;
    };
    for (const QString& path : chosen({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}))
        QVERIFY(QxTest::writeFile(path, QByteArray(2 << 20, 'q')));

    std::unique_ptr<MainWindow> window(openWindow());
    QVERIFY(disk.leave(5 << 20));
    if (libraryFull) {
        ImportCopy::setCopyHook([&](int index, const ImportCopy::Stop&) {
            if (index != 1)
                return;
            // An empty write-ahead log: the records need room that is not there.
            const QDeadlineTimer bound(kWait);
            QList<QVariantList> result;
            while (!bound.hasExpired()) {
                result.clear();
                UserLibrary::run(database, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"), {}, &result);
                if (!result.isEmpty() && result.first().value(0).toInt() == 0
                    && QFileInfo(database + QStringLiteral("-wal")).size() == 0)
                    break;
                QThread::msleep(20);
            }
            disk.fill();
        });
    }
    QSignalSpy notices(window->folderPanel(), &FolderWidget::signalAddFilesNotice);
    QSignalSpy ended(window->folderPanel(), &FolderWidget::signalAddFilesEnded);
    importChosen(window.get(), chosen({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!window->progressBox()->isVisible(), kWait);
    QStringList said;
    for (const QList<QVariant>& notice : notices)
        said << notice.at(0).toString();
    const QString text = said.join(QLatin1Char('\n'));
    QVERIFY2(text.contains(QStringLiteral("is full")) && text.contains(disk.path()), qPrintable(text));
    ImportCopy::setCopyHook({});

    // Space freed (the library can be read again), the program started again.
    disk.freeAgain();
    QCOMPARE(namesIn(kInput), recorded);
    window.reset();
    window.reset(openWindow());
    QCOMPARE(namesIn(kInput), recorded);
    QCOMPARE(filesIn(kInput), recorded);
    QVERIFY(JobJournal::pending(m_lib.userFolder()).isEmpty());
    QSignalSpy endedAgain(window->folderPanel(), &FolderWidget::signalAddFilesEnded);
    QSignalSpy noticesAgain(window->folderPanel(), &FolderWidget::signalAddFilesNotice);
    importChosen(window.get(), chosen(again));
    QTRY_VERIFY_WITH_TIMEOUT(!endedAgain.isEmpty(), kWait);
    QCOMPARE(noticesAgain.count(), 0);
    const QStringList all{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")};
    QCOMPARE(namesIn(kInput), all);
    QCOMPARE(filesIn(kInput), all);
    QVERIFY(JobJournal::pending(m_lib.userFolder()).isEmpty());
    window.reset();
}

void TestAddFilesWindow::scannerRunningWhenWindowGoes_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("signing out") << false;
    QTest::newRow("the close button") << true;
}

// The staged scanner program has written its page and stays (its teardown
// hangs) when the user signs out or closes the window: it is ended, and the
// page is in the library of the user who scanned, before the process ends
// (with status 0) when the window was closed. The user who signs in next
// finds nothing of it in theirs.
void TestAddFilesWindow::scannerRunningWhenWindowGoes()
{
    QFETCH(bool, close);
    QVERIFY(m_sane.isValid());
    const QString staged = QxTest::stageDir() + QStringLiteral("/Kestravine/Kestravine");
    const QString installed = m_lib.installFolder() + QStringLiteral("/Kestravine/Kestravine");
    QVERIFY(QDir().mkpath(QFileInfo(installed).absolutePath()));
    QFile::remove(installed);
    QVERIFY(QFile::link(staged, installed));
    qputenv("KESTRAVINE_UNATTENDED_SCAN", "1");
    qputenv("KESTRAVINE_TEST_HANG_AT_EXIT", "forever");
    // An import left waiting would come at once.
    FolderWidget::setScanSettleMs(50);
    QStringList recordedAtExit;
    MainWindow::setProcessExit([&](int code) {
        m_exits << code;
        recordedAtExit = namesIn(kScans);
    });
    const QString user = m_lib.userId();
    const auto restore = qScopeGuard([&] {
        qunsetenv("KESTRAVINE_UNATTENDED_SCAN");
        qunsetenv("KESTRAVINE_TEST_HANG_AT_EXIT");
        FolderWidget::setScanSettleMs(-1);
        MainWindow::setProcessExit([this](int code) { m_exits << code; });
        QFile::remove(installed);
        m_lib.switchUser(user);
    });
    const QString scans = m_lib.userFolder() + QStringLiteral("/My Folder/My Scans");
    QDir(scans).removeRecursively();

    MainWindow* window = openWindow();
    window->folderPanel()->slotCreateFromScanner();
    QTRY_COMPARE_WITH_TIMEOUT(pageFiles(scans).size(), 1, 180000);
    QCOMPARE(runningCopies(staged), 1);
    if (close) {
        QVERIFY(QxTest::askToClose(quint32(window->winId())));
        QTRY_COMPARE_WITH_TIMEOUT(m_exits, QList<int>{0}, kWait);
        QCOMPARE(recordedAtExit, pageFiles(scans));
    }
    // What the first window does at sign-out (after a close the process
    // would have ended).
    delete window;
    QCOMPARE(runningCopies(staged), 0);
    QCOMPARE(namesIn(kScans), pageFiles(scans));

    QVERIFY(m_lib.switchUser(QStringLiteral("qxscannext")));
    std::unique_ptr<MainWindow> next(openWindow());
    QTRY_VERIFY_WITH_TIMEOUT(next->filePane()->isLoaded(), kWait);
    QCOMPARE(namesIn(kScans), QStringList());
    next.reset();
    QVERIFY(m_lib.switchUser(user));
    QCOMPARE(namesIn(kScans), pageFiles(scans));
}

QTEST_MAIN(TestAddFilesWindow)
#include "tst_addfiles_window.moc"
