// Each file job followed by a synchronisation round against the stand-in,
// and a second device of the same user that pulls: both see one library,
// nothing is left waiting for a push, and the first device's database and
// disk agree.
#include "core/helper.h"
#include "core/nethelper.h"
#include "filebrowser/jobs/filejobs.h"
#include "filebrowser/jobs/librarytransfer.h"
#include "library/librarycodes.h"
#include "tests/filejobs/jobfixture.h"
#include "tests/support/localcloud.h"
#include "tests/sync/rounddriver.h"

#include <QApplication>
#include <QSignalSpy>

namespace {

const int kWait = 60000;

struct Library {
    QString trips, paris, box, scan, beach;
};

} // namespace

class TestFileJobsSync : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void jobThenRound_data();
    void jobThenRound();

private:
    bool makeLibrary(SyncClient& client, Library& lib);
    void runJob(const QString& userId, const std::function<void(FileJobs&)>& start);

    QxTest::LocalCloud m_cloud;
    SyncTest::Environment m_env;
    int m_users = 0;
};

void TestFileJobsSync::initTestCase()
{
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    QVERIFY(m_env.setUp(&m_cloud));
    NetHelper::setTransferTimeout(kWait);
    Helper::setUploadWaitTimeout(kWait);
}

bool TestFileJobsSync::makeLibrary(SyncClient& client, Library& lib)
{
    const QString docs = QString::fromLatin1(LibraryIds::MyDocuments);
    lib.trips = SyncTest::addFolder(QStringLiteral("Trips"));
    lib.paris = SyncTest::addFolder(QStringLiteral("Paris"), lib.trips);
    lib.box = SyncTest::addFolder(QStringLiteral("Box"), docs);
    QDir().mkpath(client.userFolder() + QStringLiteral("/My Folder/My Documents/Box"));
    lib.beach = SyncTest::importFile(client, lib.trips, QStringLiteral("/My Folder/Trips"), QStringLiteral("beach.png"), 1);
    SyncTest::importFile(client, lib.paris, QStringLiteral("/My Folder/Trips/Paris"), QStringLiteral("tower.png"), 2);
    lib.scan = SyncTest::importFile(client, docs, QStringLiteral("/My Folder/My Documents"), QStringLiteral("scan.png"), 3);
    if (lib.box.isEmpty() || lib.beach.isEmpty() || lib.scan.isEmpty() || !client.driver()->runRound(true))
        return false;
    return SyncTest::pending(client.databasePath()).isEmpty();
}

void TestFileJobsSync::runJob(const QString& userId, const std::function<void(FileJobs&)>& start)
{
    FileJobs jobs(userId);
    QSignalSpy ended(&jobs, &FileJobs::signalProcesEnd);
    start(jobs);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWait);
    QVERIFY(jobs.waitForJobs(kWait));
}

void TestFileJobsSync::jobThenRound_data()
{
    QTest::addColumn<QString>("job");
    for (const char* job : {"move folder into built-in", "copy folder into nested", "move folder into nested",
                            "copy file into same folder", "move file into built-in", "restore into its folder",
                            "restore into a vanished folder", "delete completely", "empty the bin"})
        QTest::newRow(job) << QString::fromLatin1(job);
}

void TestFileJobsSync::jobThenRound()
{
    QFETCH(QString, job);
    const QString docs = QString::fromLatin1(LibraryIds::MyDocuments);
    const QString books = QString::fromLatin1(LibraryIds::MyBooks);
    const QString user = m_env.signUp(QStringLiteral("jobs%1@mail.test").arg(++m_users));
    QVERIFY(!user.isEmpty());
    auto a = m_env.newClient(QStringLiteral("jobs-a%1").arg(m_users));
    QVERIFY(a->activate(user));
    Library lib;
    QVERIFY(makeLibrary(*a, lib));

    TransferInput transfer;
    transfer.folderIds << lib.trips;
    transfer.folderNames << QStringLiteral("Trips");
    TransferInput fileTransfer;
    fileTransfer.fileIds << lib.scan;
    fileTransfer.fileNames << QStringLiteral("scan.png");
    fileTransfer.fileFolderIds << docs;
    if (job == QLatin1String("move folder into built-in")) {
        transfer.targetFolderId = books;
        runJob(user, [&](FileJobs& jobs) { jobs.startMove(transfer); });
    } else if (job.endsWith(QLatin1String("folder into nested"))) {
        transfer.targetFolderId = lib.box;
        runJob(user, [&](FileJobs& jobs) { job.startsWith(QLatin1String("move")) ? jobs.startMove(transfer)
                                                                                   : jobs.startCopy(transfer); });
    } else if (job == QLatin1String("copy file into same folder")) {
        fileTransfer.targetFolderId = docs;
        runJob(user, [&](FileJobs& jobs) { jobs.startCopy(fileTransfer); });
    } else if (job == QLatin1String("move file into built-in")) {
        fileTransfer.targetFolderId = books;
        runJob(user, [&](FileJobs& jobs) { jobs.startMove(fileTransfer); });
    } else if (job.startsWith(QLatin1String("restore"))) {
        QVERIFY(SyncTest::trashFile(lib.beach, lib.trips));
        if (job.endsWith(QLatin1String("vanished folder")))
            // Paris went with what it held; Trips' mark came from another
            // device, with beach.png still in this one's bin.
            QVERIFY(LibraryTransfer::deleteFolderTrees({lib.paris}) == QStringList{lib.paris}
                    && Helper::Delete_FolderInfo(lib.trips, RecordStatus::Deleted));
        QVERIFY(a->driver()->runRound(true));
        RestoreInput restore;
        restore.fileIds << lib.beach;
        restore.fileFolderIds << lib.trips;
        runJob(user, [&](FileJobs& jobs) { jobs.startRestore(restore); });
        if (job.endsWith(QLatin1String("vanished folder")))
            QDir(a->userFolder() + QStringLiteral("/My Folder/Trips")).removeRecursively();
    } else {
        QVERIFY(Helper::Delete_FolderInfo(lib.trips, RecordStatus::InBin));
        QVERIFY(SyncTest::trashFile(lib.scan, docs));
        QVERIFY(a->driver()->runRound(true));
        DeleteInput remove;
        remove.folderIds << lib.trips;
        remove.fileIds << lib.scan;
        remove.fileFolderIds << docs;
        remove.fileNames << QStringLiteral("scan.png");
        if (job == QLatin1String("delete completely"))
            remove.folderIds.clear();
        runJob(user, [&](FileJobs& jobs) { jobs.startDeleteCompletely(remove); });
    }
    const JobFixture::Census census = JobFixture::census(a->userFolder(), a->databasePath());
    QVERIFY2(census.problems.isEmpty(), qPrintable(census.problems.join(QLatin1Char('\n'))));

    QVERIFY(a->driver()->runRound(true));
    QCOMPARE(SyncTest::pending(a->databasePath()), QStringList());
    const QStringList viewA = SyncTest::snapshot(a->databasePath());
    a->deactivate();

    auto b = m_env.newClient(QStringLiteral("jobs-b%1").arg(m_users));
    QVERIFY(b->activate(user));
    QVERIFY(b->driver()->runRound(false));
    QCOMPARE(SyncTest::snapshot(b->databasePath()), viewA);
    QCOMPARE(SyncTest::pending(b->databasePath()), QStringList());
    QVERIFY(SyncTest::integrityOk(b->databasePath()));
    b->deactivate();
}

QTEST_MAIN(TestFileJobsSync)
#include "tst_filejobs_sync.moc"
