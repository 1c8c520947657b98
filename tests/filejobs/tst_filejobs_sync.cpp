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

// Milliseconds, as the Qt Test macros count them, so 60 seconds. The same limit goes to the
// transfer and upload timeouts and to the wait for a job's end.
const int kWait = 60000;

// Ids handed out by makeLibrary(). The tests use the folder ids on the pulling device too, so they
// have to be the same on both devices; the file ids needed there are read from that device's own
// database. tower.png gets no field, since no job addresses it directly.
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
    void cloudOnlyFileThenRound_data();
    void cloudOnlyFileThenRound();
    void cloudOnlyTreeThenRound_data();
    void cloudOnlyTreeThenRound();

private:
    bool makeLibrary(SyncClient& client, Library& lib);
    // The helpers that use QVERIFY or QCOMPARE return void, because those macros leave the
    // function with a plain return. Each call runs one job on a FileJobs object of its own.
    void runJob(const QString& userId, const std::function<void(FileJobs&)>& start, QStringList* messages = nullptr);
    void settlesAndAgrees(std::unique_ptr<SyncClient> a, const QString& user);
    // The library made and pushed by one device, pulled by a new one that
    // downloads none of it: null when a step fails.
    std::unique_ptr<SyncClient> pulledLibrary(const QString& user, Library& lib);

    // Declared before m_env, which is given a pointer to it, so it is also destroyed after it.
    QxTest::LocalCloud m_cloud;
    SyncTest::Environment m_env;
    // Raised once per data row, in the signUp() call, and then read for the device names. All
    // three tests share it, so no row reuses an account or a device name of an earlier one.
    int m_users = 0;
};

// Runs once before the tests, and Qt Test skips them all if a check here fails. The cloud has to
// be running before the environment is set up on it.
void TestFileJobsSync::initTestCase()
{
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    QVERIFY(m_env.setUp(&m_cloud));
    NetHelper::setTransferTimeout(kWait);
    Helper::setUploadWaitTimeout(kWait);
}

// Builds Trips with beach.png, Trips/Paris with tower.png, and an empty Box and scan.png in My
// Documents, then pushes it. Returns false if a checked id is empty, the round fails or a row
// still waits for a push, so a job starts from a fully synchronised state.
bool TestFileJobsSync::makeLibrary(SyncClient& client, Library& lib)
{
    const QString docs = QString::fromLatin1(LibraryIds::MyDocuments);
    lib.trips = SyncTest::addFolder(QStringLiteral("Trips"));
    lib.paris = SyncTest::addFolder(QStringLiteral("Paris"), lib.trips);
    lib.box = SyncTest::addFolder(QStringLiteral("Box"), docs);
    // No file is imported into Box, so its directory is made here by hand.
    QDir().mkpath(client.userFolder() + QStringLiteral("/My Folder/My Documents/Box"));
    lib.beach = SyncTest::importFile(client, lib.trips, QStringLiteral("/My Folder/Trips"), QStringLiteral("beach.png"), 1);
    SyncTest::importFile(client, lib.paris, QStringLiteral("/My Folder/Trips/Paris"), QStringLiteral("tower.png"), 2);
    lib.scan = SyncTest::importFile(client, docs, QStringLiteral("/My Folder/My Documents"), QStringLiteral("scan.png"), 3);
    if (lib.box.isEmpty() || lib.beach.isEmpty() || lib.scan.isEmpty() || !client.driver()->runRound(true))
        return false;
    return SyncTest::pending(client.databasePath()).isEmpty();
}

// Runs one job to its end, spinning the event loop meanwhile. Texts from jobMessage are appended
// to messages, so a list passed to two jobs in turn holds the notices of both; without a list they
// are dropped.
void TestFileJobsSync::runJob(const QString& userId, const std::function<void(FileJobs&)>& start,
                              QStringList* messages)
{
    FileJobs jobs(userId);
    // Both spies are attached before start() is called, so a signal emitted while the job is being
    // started is counted too.
    QSignalSpy ended(&jobs, &FileJobs::signalProcesEnd);
    QSignalSpy told(&jobs, &FileJobs::jobMessage);
    start(jobs);
    // The end signal alone does not finish the wait: waitForJobs() must also succeed before the
    // local FileJobs object is destroyed.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWait);
    QVERIFY(jobs.waitForJobs(kWait));
    for (const QList<QVariant>& message : told)
        if (messages)
            *messages << message.at(0).toString();
}

// The device that ran the job pushes and has nothing left waiting; a new
// device of the same user pulls the very same library.
void TestFileJobsSync::settlesAndAgrees(std::unique_ptr<SyncClient> a, const QString& user)
{
    // The disk and database are compared before the round, so a mismatch is put down to the job
    // itself and not to what synchronising did afterwards.
    const JobFixture::Census census = JobFixture::census(a->userFolder(), a->databasePath());
    QVERIFY2(census.problems.isEmpty(), qPrintable(census.problems.join(QLatin1Char('\n'))));

    QVERIFY(a->driver()->runRound(true));
    // Joining the rows into one string makes a failure print which rows are still waiting, where a
    // list comparison would report only the first difference.
    QCOMPARE(SyncTest::pending(a->databasePath()).join(QLatin1String("; ")), QString());
    // Taken after the push and before the device is deactivated; this is the state the late device
    // has to reproduce exactly.
    const QStringList viewA = SyncTest::snapshot(a->databasePath());
    a->deactivate();

    // The first device is deactivated before this one is activated, so only one client is active
    // at a time. The new one starts without local data, so what it shows has come from the cloud.
    auto b = m_env.newClient(QStringLiteral("jobs-late%1").arg(m_users));
    QVERIFY(b->activate(user));
    QVERIFY(b->driver()->runRound(false));
    QCOMPARE(SyncTest::snapshot(b->databasePath()), viewA);
    QCOMPARE(SyncTest::pending(b->databasePath()), QStringList());
    QVERIFY(SyncTest::integrityOk(b->databasePath()));
    b->deactivate();
}

// The maker is deactivated whether or not its library was made, and only then is the puller
// activated. On success the puller is returned still active, and the caller owns it and must
// deactivate it, which settlesAndAgrees() does.
std::unique_ptr<SyncClient> TestFileJobsSync::pulledLibrary(const QString& user, Library& lib)
{
    auto maker = m_env.newClient(QStringLiteral("jobs-maker%1").arg(m_users));
    const bool made = maker->activate(user) && makeLibrary(*maker, lib);
    maker->deactivate();
    auto puller = m_env.newClient(QStringLiteral("jobs-puller%1").arg(m_users));
    // Rounds after local changes are run with true; a device that only pulls, here and in
    // settlesAndAgrees(), runs its round with false.
    if (!made || !puller->activate(user) || !puller->driver()->runRound(false))
        return nullptr;
    return puller;
}

void TestFileJobsSync::jobThenRound_data()
{
    // The row's name is also its value, and jobThenRound() picks the branch by comparing its text,
    // start or end. A changed wording can therefore change what the row runs: a name that matches
    // nothing lands in the deleting branch.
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
    // The counter is raised here first; the device name below then carries the same number as the
    // account.
    const QString user = m_env.signUp(QStringLiteral("jobs%1@mail.test").arg(++m_users));
    QVERIFY(!user.isEmpty());
    auto a = m_env.newClient(QStringLiteral("jobs-a%1").arg(m_users));
    QVERIFY(a->activate(user));
    Library lib;
    QVERIFY(makeLibrary(*a, lib));

    // Both inputs are filled for every row, and the branches add the target to the one they use:
    // Trips as a whole folder, or scan.png out of My Documents. Id, name and source folder of a
    // file sit at the same index of their lists.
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
        // Two rows share this branch. "move folder into nested" starts with "move" and calls
        // startMove; "copy folder into nested" does not and calls startCopy, with the same input.
        transfer.targetFolderId = lib.box;
        runJob(user, [&](FileJobs& jobs) { job.startsWith(QLatin1String("move")) ? jobs.startMove(transfer)
                                                                                   : jobs.startCopy(transfer); });
    } else if (job == QLatin1String("copy file into same folder")) {
        // The target is the folder the file is already in, so the copy meets its own original
        // there.
        fileTransfer.targetFolderId = docs;
        runJob(user, [&](FileJobs& jobs) { jobs.startCopy(fileTransfer); });
    } else if (job == QLatin1String("move file into built-in")) {
        fileTransfer.targetFolderId = books;
        runJob(user, [&](FileJobs& jobs) { jobs.startMove(fileTransfer); });
    } else if (job.startsWith(QLatin1String("restore"))) {
        // beach.png goes into the bin first, and for the vanished folder Trips is then marked
        // deleted under it. The order matters: the file must already be a bin entry of Trips when
        // the folder goes.
        QVERIFY(SyncTest::trashFile(lib.beach, lib.trips));
        if (job.endsWith(QLatin1String("vanished folder")))
            // Paris went with what it held; Trips' mark came from another
            // device, with beach.png still in this one's bin.
            QVERIFY(LibraryTransfer::deleteFolderTrees({lib.paris}) == QStringList{lib.paris}
                    && Helper::Delete_FolderInfo(lib.trips, RecordStatus::Deleted));
        // Pushes the binned state, so the restore works on rows the cloud already knows and its
        // own changes are the ones the final round has to settle.
        QVERIFY(a->driver()->runRound(true));
        RestoreInput restore;
        restore.fileIds << lib.beach;
        restore.fileFolderIds << lib.trips;
        runJob(user, [&](FileJobs& jobs) { jobs.startRestore(restore); });
        // Only the record of Trips was marked deleted above, which leaves its directory to be
        // cleared here. This has to happen before settlesAndAgrees() compares the disk with the
        // database.
        if (job.endsWith(QLatin1String("vanished folder")))
            QDir(a->userFolder() + QStringLiteral("/My Folder/Trips")).removeRecursively();
    } else {
        // Covers "delete completely" and "empty the bin". Trips and scan.png are both binned and
        // pushed before the job, so the deletion has to reach the cloud as a change of its own.
        QVERIFY(Helper::Delete_FolderInfo(lib.trips, RecordStatus::InBin));
        QVERIFY(SyncTest::trashFile(lib.scan, docs));
        QVERIFY(a->driver()->runRound(true));
        DeleteInput remove;
        remove.folderIds << lib.trips;
        remove.fileIds << lib.scan;
        remove.fileFolderIds << docs;
        remove.fileNames << QStringLiteral("scan.png");
        // Both rows call the same job and differ only here: "delete completely" removes scan.png
        // and leaves Trips in the bin, while "empty the bin" removes both.
        if (job == QLatin1String("delete completely"))
            remove.folderIds.clear();
        runJob(user, [&](FileJobs& jobs) { jobs.startDeleteCompletely(remove); });
    }
    // Hands the device over for good; a is null afterwards, so any check on it has to come before
    // this line.
    settlesAndAgrees(std::move(a), user);
}

// A device that pulled the library but never downloaded scan.png moves or
// copies it: a move keeps the cloud's file and only changes its folder; a
// copy has no content to copy and is refused, leaving everything as it was.
void TestFileJobsSync::cloudOnlyFileThenRound_data()
{
    // The target is a short word that the test turns into a folder id: books and box are matched,
    // anything else means My Documents. andBack adds a second move back to the starting folder,
    // with a round in between.
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("andBack");
    QTest::newRow("move into built-in") << true << "books" << false;
    QTest::newRow("move into nested") << true << "box" << false;
    QTest::newRow("move away and back") << true << "books" << true;
    QTest::newRow("copy into same folder") << false << "docs" << false;
    QTest::newRow("copy into nested") << false << "box" << false;
}

void TestFileJobsSync::cloudOnlyFileThenRound()
{
    QFETCH(bool, move);
    QFETCH(QString, target);
    QFETCH(bool, andBack);
    const QString docs = QString::fromLatin1(LibraryIds::MyDocuments);
    const QString user = m_env.signUp(QStringLiteral("jobs%1@mail.test").arg(++m_users));
    QVERIFY(!user.isEmpty());
    Library lib;
    auto a = pulledLibrary(user, lib);
    QVERIFY(a);
    // Looked up by name in the puller's own database instead of taken from lib.scan, which was
    // filled on the maker.
    const QString fileId = SyncTest::scalar(a->databasePath(),
                                            QStringLiteral("SELECT id FROM file_info WHERE file_name = 'scan.png';"))
                               .toString();
    QVERIFY(!fileId.isEmpty());
    // Read before the job, so the check after a move can tell whether the record kept its link to
    // the cloud's file.
    const QString cloudId = SyncTest::scalar(a->databasePath(),
                                             QStringLiteral("SELECT cloud_file_id FROM file_info WHERE id = ?;"), {fileId})
                                .toString();
    // Guards the premise of the test: had the round downloaded the file, the jobs would have local
    // content and a copy would not be refused.
    QVERIFY2(SyncTest::scalar(a->databasePath(), QStringLiteral("SELECT file_path FROM file_info WHERE id = ?;"),
                              {fileId})
                 .toString()
                 .startsWith(QLatin1String("https://")),
             "scan.png should be known here only by its cloud address");
    // Taken just before the job; a refused copy must leave the database equal to this.
    const QStringList before = SyncTest::snapshot(a->databasePath());

    const QString targetId = target == QLatin1String("books") ? QString::fromLatin1(LibraryIds::MyBooks)
                           : target == QLatin1String("box")   ? lib.box
                                                               : docs;
    // The source folder is a parameter because the way back starts from the first move's target.
    // For "move away and back" the calls are docs to books, then books to docs.
    auto transferTo = [&](const QString& from, const QString& to, QStringList* messages) {
        TransferInput input;
        input.fileIds << fileId;
        input.fileNames << QStringLiteral("scan.png");
        input.fileFolderIds << from;
        input.targetFolderId = to;
        runJob(user, [&](FileJobs& jobs) { move ? jobs.startMove(input) : jobs.startCopy(input); }, messages);
    };
    QStringList messages;
    transferTo(docs, targetId, &messages);
    // The first move is pushed and settled before the second starts, so the way back is a change
    // against a state the cloud already has, not one cancelled out locally.
    if (andBack) {
        QVERIFY(a->driver()->runRound(true));
        QCOMPARE(SyncTest::pending(a->databasePath()).join(QLatin1String("; ")), QString());
        transferTo(targetId, docs, &messages);
    }

    if (move) {
        QCOMPARE(messages.join(QLatin1Char('\n')), QString());
        const QString lastFolder = andBack ? docs : targetId;
        // The one record there is keeps the cloud's id and is live only in
        // the folder it was moved to last.
        QStringList live;
        // Selects by file name and not by id, so a second record made for scan.png would show up
        // as well. The comparison wants exactly one line: a live link left in the old folder would
        // add another and fail it.
        for (const QVariantList& row : SyncTest::rows(a->databasePath(),
                                                      QStringLiteral("SELECT b.id, b.cloud_file_id, a.folder_id "
                                                                     "FROM folder_2_file a JOIN file_info b "
                                                                     "ON b.id = a.file_id WHERE b.file_name = "
                                                                     "'scan.png' AND a.status = 0;")))
            live << QStringLiteral("%1|%2|%3").arg(row.value(0).toString(), row.value(1).toString(),
                                                   row.value(2).toString());
        QCOMPARE(live, QStringList{fileId + QLatin1Char('|') + cloudId + QLatin1Char('|') + lastFolder});
    } else {
        // One notice, not one per step, and an unchanged snapshot: the refusal must not leave a
        // half-made record or link behind.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(QLatin1String("only in the cloud")), qPrintable(messages.first()));
        QCOMPARE(SyncTest::snapshot(a->databasePath()), before);
    }
    settlesAndAgrees(std::move(a), user);
}

// The live folder links of a file, each as the names of its folders from
// the top down ("Trips/Paris").
// "name|id|cloud id|https://" of beach.png and tower.png, the files the
// pulling device knows only by their cloud addresses.
static QStringList cloudOnlyRecords(const QString& db)
{
    QStringList out;
    for (const QVariantList& row : SyncTest::rows(
             db, QStringLiteral("SELECT file_name, id, cloud_file_id, substr(file_path, 1, 8) FROM file_info "
                                "WHERE file_name IN ('beach.png', 'tower.png') ORDER BY file_name;")))
        out << QStringList{row.at(0).toString(), row.at(1).toString(), row.at(2).toString(), row.at(3).toString()}
                   .join(QLatin1Char('|'));
    return out;
}

// Climbs from each live link through the parents until an id begins with "qx", which is put in
// front as it is. For tower.png the names grow from Paris to Trips/Paris, and then the root's id
// is prepended. A file without live links gives an empty list.
static QStringList livePlaces(const QString& db, const QString& fileId)
{
    QStringList places;
    for (const QVariantList& link :
         SyncTest::rows(db, QStringLiteral("SELECT folder_id FROM folder_2_file WHERE file_id = ? AND status = 0;"),
                        {fileId})) {
        QStringList names;
        QString folder = link.at(0).toString();
        // The depth limit ends the climb even if the parent links form a loop.
        for (int depth = 0; depth < 16 && !folder.startsWith(QLatin1String("qx")); ++depth) {
            const QList<QVariantList> up = SyncTest::rows(
                db, QStringLiteral("SELECT folder_name, parent_id FROM folder_info WHERE id = ? AND status = 0;"),
                {folder});
            // One folder on the way that is missing or not live makes the whole result this single
            // marker, dropping places already found, so a link under a deleted folder cannot pass
            // for a visible place.
            if (up.isEmpty())
                return {QStringLiteral("<not shown>")};
            names.prepend(up.first().at(0).toString());
            folder = up.first().at(1).toString();
        }
        names.prepend(folder);
        places << names.join(QLatin1Char('/'));
    }
    return places;
}

// A device that pulled the library downloaded none of it: beach.png in
// Trips and tower.png in Trips/Paris are only in the cloud there, and Paris
// has no directory. It adds mine.png to Trips itself. Its copy of a tree
// carries the folders and mine.png and leaves the cloud-only files out with
// one notice; its move carries the cloud-only files by their links, so they
// keep their records and cloud ids. Either way the round settles every row.
void TestFileJobsSync::cloudOnlyTreeThenRound_data()
{
    QTest::addColumn<QString>("job");        // copy, move, move twice, restore
    QTest::addColumn<QString>("tree");       // the folder carried
    QTest::addColumn<QString>("target");     // books, box, root
    QTest::addColumn<QString>("notice");     // part of the one notice; empty: none
    QTest::addColumn<QStringList>("places"); // beach.png's and tower.png's live places afterwards
    const QString books = QString::fromLatin1(LibraryIds::MyBooks);
    const QString docs = QString::fromLatin1(LibraryIds::MyDocuments);
    const QString root = QString::fromLatin1(LibraryIds::Root);
    // Places are listed in the order beach.png, tower.png, the order in which the test collects
    // them.
    const QStringList unchanged{root + "/Trips", root + "/Trips/Paris"};
    QTest::newRow("copy tree into nested") << "copy" << "Trips" << "box" << "2 files are only in the cloud" << unchanged;
    QTest::newRow("copy tree into its own folder")
        << "copy" << "Trips" << "root" << "2 files are only in the cloud" << unchanged;
    // Paris holds only tower.png, so the notice names the file instead of giving a count.
    QTest::newRow("copy cloud-only sub-folder")
        << "copy" << "Paris" << "books" << "\"tower.png\" is only in the cloud" << unchanged;
    QTest::newRow("move tree into built-in")
        << "move" << "Trips" << "books" << "" << QStringList{books + "/Trips", books + "/Trips/Paris"};
    QTest::newRow("move tree into nested")
        << "move" << "Trips" << "box" << "" << QStringList{docs + "/Box/Trips", docs + "/Box/Trips/Paris"};
    // Only tower.png travels with Paris; beach.png stays in Trips.
    QTest::newRow("move cloud-only sub-folder")
        << "move" << "Paris" << "books" << "" << QStringList{root + "/Trips", books + "/Paris"};
    QTest::newRow("move tree twice before a round")
        << "move twice" << "Trips" << "box" << "" << QStringList{docs + "/Box/Trips", docs + "/Box/Trips/Paris"};
    // One place only: beach.png lies in the bin and has no live link, so the test drops its empty
    // entry and tower.png's remains.
    QTest::newRow("move tree with a cloud-only file in its bin")
        << "move binned" << "Trips" << "books" << "" << QStringList{books + "/Trips/Paris"};
    // Paris is deleted here, so tower.png has no live place and only beach.png is listed. The
    // target word is not looked up for a restore; the expected folder is the one in the places
    // column.
    QTest::newRow("restore cloud-only file whose folder is gone")
        << "restore" << "Trips" << "docs" << "" << QStringList{docs};
}

void TestFileJobsSync::cloudOnlyTreeThenRound()
{
    QFETCH(QString, job);
    QFETCH(QString, tree);
    QFETCH(QString, target);
    QFETCH(QString, notice);
    QFETCH(QStringList, places);
    const QString user = m_env.signUp(QStringLiteral("jobs%1@mail.test").arg(++m_users));
    QVERIFY(!user.isEmpty());
    Library lib;
    auto a = pulledLibrary(user, lib);
    QVERIFY(a);
    const QString db = a->databasePath();
    // Together with the https check below this fixes the starting point: the pulled Paris exists
    // in the database but not on disk, so a job cannot rely on its directory being there.
    QVERIFY(!QFileInfo::exists(a->userFolder() + QStringLiteral("/My Folder/Trips/Paris")));
    const QString mine = SyncTest::importFile(*a, lib.trips, QStringLiteral("/My Folder/Trips"),
                                              QStringLiteral("mine.png"), 4);
    QVERIFY(!mine.isEmpty());
    // mine.png is pushed before the job, so it is a local file that the cloud knows too, and
    // nothing but the job's changes is waiting afterwards.
    QVERIFY(a->driver()->runRound(true));
    QCOMPARE(SyncTest::pending(db).join(QLatin1String("; ")), QString());
    // The cloud-only files as this device knows them.
    const QStringList cloudOnly = cloudOnlyRecords(db);
    QCOMPARE(cloudOnly.size(), 2);
    QVERIFY2(cloudOnly.filter(QLatin1String("|https://")).size() == 2,
             qPrintable(cloudOnly.join(QLatin1Char('\n'))));
    const QString beach = cloudOnly.first().section(QLatin1Char('|'), 1, 1);
    // The binned state is pushed before Trips is moved; the move then has to carry a bin entry
    // along with the live links.
    if (job == QLatin1String("move binned")) {
        QVERIFY(SyncTest::trashFile(beach, lib.trips));
        QVERIFY(a->driver()->runRound(true));
    }

    const QString treeId = tree == QLatin1String("Paris") ? lib.paris : lib.trips;
    const QMap<QString, QString> targets{{QStringLiteral("books"), QString::fromLatin1(LibraryIds::MyBooks)},
                                         {QStringLiteral("box"), lib.box},
                                         {QStringLiteral("root"), QString::fromLatin1(LibraryIds::Root)}};
    // The folder id is passed in, while the name comes from the row's tree column. This fits both
    // steps of "move twice", since each carries a folder called Trips.
    auto carry = [&](const QString& folderId, const QString& to, bool move, QStringList* messages) {
        TransferInput input;
        input.folderIds << folderId;
        input.folderNames << tree;
        input.targetFolderId = to;
        runJob(user, [&](FileJobs& jobs) { move ? jobs.startMove(input) : jobs.startCopy(input); }, messages);
    };
    QStringList messages;
    if (job == QLatin1String("restore")) {
        // beach.png and mine.png went into the bin; Trips was then deleted
        // completely on another device, so the restore finds beach.png a
        // place in My Documents.
        QVERIFY(SyncTest::trashFile(beach, lib.trips) && SyncTest::trashFile(mine, lib.trips));
        QVERIFY(a->driver()->runRound(true));
        // Paris is removed as a tree, but Trips only has its record marked, so the bin entries of
        // beach.png and mine.png still point to a folder that is no longer live.
        QVERIFY(LibraryTransfer::deleteFolderTrees({lib.paris}) == QStringList{lib.paris}
                && Helper::Delete_FolderInfo(lib.trips, RecordStatus::Deleted));
        RestoreInput restore;
        restore.fileIds << beach;
        restore.fileFolderIds << lib.trips;
        runJob(user, [&](FileJobs& jobs) { jobs.startRestore(restore); }, &messages);
        // Out of the bin, not shown in both places.
        QCOMPARE(SyncTest::scalar(db, QStringLiteral("SELECT count(*) FROM delete_file_view WHERE status = 0 "
                                                     "AND file_id = ?;"), {beach})
                     .toInt(),
                 0);
    } else if (job == QLatin1String("move twice")) {
        // Into My Books, and on before any round.
        carry(treeId, QString::fromLatin1(LibraryIds::MyBooks), true, &messages);
        // The id is looked up again by name, so the second move works whether or not the first one
        // gave the folder a new id.
        carry(SyncTest::scalar(db, QStringLiteral("SELECT id FROM folder_info WHERE folder_name = 'Trips' AND "
                                                  "status = 0;"))
                  .toString(),
              targets.value(target), true, &messages);
    } else {
        // Every remaining job other than "copy" is a move, which includes "move binned".
        carry(treeId, targets.value(target), job != QLatin1String("copy"), &messages);
    }
    if (job == QLatin1String("move binned")) {
        // beach.png is in the bin of the carried Trips.
        QCOMPARE(SyncTest::scalar(db, QStringLiteral("SELECT count(*) FROM delete_file_view d JOIN folder_info f ON "
                                                     "f.id = d.folder_id WHERE d.status = 0 AND d.file_id = ? AND "
                                                     "f.status = 0 AND f.parent_id = ?;"),
                                  {beach, targets.value(target)})
                     .toInt(),
                 1);
    }

    // An empty notice means the job must be silent; comparing the joined text shows any unexpected
    // message in the failure.
    if (notice.isEmpty()) {
        QCOMPARE(messages.join(QLatin1Char('\n')), QString());
    } else {
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(notice), qPrintable(messages.first()));
    }
    // The cloud-only files kept their records and cloud ids; a copy left
    // them where they were, a move took them along with their folders.
    QCOMPARE(cloudOnlyRecords(db), cloudOnly);
    // Several live places of one file are joined with a comma, so a link left behind by a move
    // makes the entry differ from the expected single path. Files without a live place are removed
    // before the comparison.
    QStringList seen;
    for (const QString& file : qAsConst(cloudOnly)) {
        const QStringList live = livePlaces(db, file.section(QLatin1Char('|'), 1, 1));
        seen << (live.isEmpty() ? QString() : live.join(QLatin1Char(',')));
    }
    seen.removeAll(QString());
    QCOMPARE(seen, places);
    // A copy carries the folders and the local file, and nothing on disk
    // that the library does not know.
    if (job == QLatin1String("copy")) {
        // In the root the copy meets the original Trips and is expected as "Trips-1"; in the other
        // targets the name is free and stays as it was.
        const QString copyName = target == QLatin1String("root") ? tree + QStringLiteral("-1") : tree;
        const QString copy = SyncTest::scalar(db, QStringLiteral("SELECT id FROM folder_info WHERE folder_name = ? AND "
                                                                 "parent_id = ? AND status = 0;"),
                                              {copyName, targets.value(target)})
                                 .toString();
        QVERIFY(!copy.isEmpty());
        // Copying Trips brings Paris and the local mine.png but not beach.png. Copying Paris gives
        // an empty folder, as its only file is in the cloud. The order matches the sort below,
        // which puts capitals before small letters.
        const QStringList expected = tree == QLatin1String("Trips") ? QStringList{"Paris", "mine.png"} : QStringList{};
        QStringList names;
        // Lists sub-folders and files of the copy together; UNION ALL keeps duplicates, so an item
        // carried over twice would be noticed.
        for (const QVariantList& row : SyncTest::rows(
                 db, QStringLiteral("SELECT folder_name FROM folder_info WHERE parent_id = ? AND status = 0 UNION ALL "
                                    "SELECT b.file_name FROM folder_2_file a JOIN file_info b ON b.id = a.file_id "
                                    "WHERE a.folder_id = ? AND a.status = 0;"),
                 {copy, copy}))
            names << row.at(0).toString();
        names.sort();
        QCOMPARE(names, expected);
    }
    settlesAndAgrees(std::move(a), user);
}

// The test class is declared in this .cpp file, so the moc output has to be included after it for
// its signals and slots to link.
QTEST_MAIN(TestFileJobsSync)
#include "tst_filejobs_sync.moc"
