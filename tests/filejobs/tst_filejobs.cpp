// The file jobs on a real library and disk: move and copy into every kind of
// target, the recycle bin's restore, delete completely and empty, bad input,
// and jobs killed at their three dangerous points.

#include "filebrowser/jobs/filejobs.h"
#include "filebrowser/jobs/jobdisk.h"
#include "filebrowser/jobs/jobjournal.h"
#include "tests/filejobs/jobfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTranslator>

#include <atomic>
#include <cerrno>
#include <sys/stat.h>

using namespace JobFixture;

namespace {

const int kJobTimeoutMs = 120000;
const char* const kUser = "jobs_user";

QByteArray bytesOf(const QString& name)
{
    return QByteArray("content of ") + name.toUtf8() + QByteArray(3000, 'x');
}

// Content of several chunks of a copy, each different, so that a file cut
// anywhere differs from the whole.
QByteArray largeBytesOf(const QString& name)
{
    QByteArray bytes = bytesOf(name);
    bytes.reserve(3 * 1024 * 1024 + bytes.size());
    for (int i = 0; bytes.size() < 3 * 1024 * 1024 + 17; ++i)
        bytes += QByteArray::number(i).rightJustified(12, '.');
    return bytes;
}

} // namespace

class TestFileJobs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void transfer_data();
    void transfer();
    void targetInsideMovedTree();
    void badInput_data();
    void badInput();
    void restore_data();
    void restore();
    void deleteCompletely_data();
    void deleteCompletely();
    void unresolvedFolderIsNeverDeletedFromItsParent();
    void progressOfAMove();
    void looseFilesStoredTogether_data();
    void looseFilesStoredTogether();
    void oneFileOfABatchRefused_data();
    void oneFileOfABatchRefused();
    void freeNamesOfLooseFiles_data();
    void freeNamesOfLooseFiles();
    void syncedBeforeStored_data();
    void syncedBeforeStored();
    void killedJob_data();
    void killedJob();
    void closingWaitsBounded();
    void stopEndsAfterTheEntry_data();
    void stopEndsAfterTheEntry();
    void releasedJobLeavesTheLibrary();
    void textsAreTranslated();
    void twoJobsAtOnceTakeDifferentNames();
    void restoreFolderWhoseParentIsGone_data();
    void restoreFolderWhoseParentIsGone();
    void sourceThatCannotBeRemoved_data();
    void sourceThatCannotBeRemoved();
    void keptMoveAfterTheUserWentOn_data();
    void keptMoveAfterTheUserWentOn();
    void jobOutlivingItsWindow_data();
    void jobOutlivingItsWindow();

private:
    // Runs one job and waits for its end; the messages it gave.
    QStringList runJob(const std::function<void(FileJobs&)>& start);
    QString folderIdByName(const QString& name, const QString& parentId) const;
    // Scans, or the loose a.pdf, going to target.
    TransferInput scansTo(const QString& target) const;
    TransferInput looseFileTo(const QString& target) const;
    // looseFileTo(target) and more loose files of My Documents, made here.
    TransferInput looseFilesTo(const QString& target, const QStringList& more);
    QString dir(const QString& folderId) const { return userFolder(m_lib.userId()) + folderPath(folderId); }
    void expectAgreement();

    UserLibrary m_lib;
    // The standard library: My Documents/Scans/{s.pdf, Inner/{i.pdf, Deep/d.pdf}}, My Documents/a.pdf,
    // My Books/Target/Nested.
    QString m_scans, m_inner, m_deep, m_looseFile, m_target, m_nested;
};

void TestFileJobs::initTestCase()
{
    QVERIFY(m_lib.setUp(QLatin1String(kUser)));
}

void TestFileJobs::init()
{
    m_lib.clearRows();
    m_lib.exec(QStringLiteral("DELETE FROM folder_info WHERE id NOT LIKE 'qx%';"));
    QDir(userFolder(m_lib.userId()) + QStringLiteral("/My Folder")).removeRecursively();
    QDir(JobJournal::folder(userFolder(m_lib.userId()))).removeRecursively();
    for (const QString& id : {myDocuments(), myBooks()})
        QDir().mkpath(dir(id));
    m_scans = addFolder(m_lib.userId(), QStringLiteral("Scans"), myDocuments());
    m_inner = addFolder(m_lib.userId(), QStringLiteral("Inner"), m_scans);
    m_deep = addFolder(m_lib.userId(), QStringLiteral("Deep"), m_inner);
    QVERIFY(!addFile(m_lib, m_scans, QStringLiteral("s.pdf"), bytesOf(QStringLiteral("s"))).isEmpty());
    QVERIFY(!addFile(m_lib, m_inner, QStringLiteral("i.pdf"), bytesOf(QStringLiteral("i"))).isEmpty());
    QVERIFY(!addFile(m_lib, m_deep, QStringLiteral("d.pdf"), bytesOf(QStringLiteral("d"))).isEmpty());
    m_looseFile = addFile(m_lib, myDocuments(), QStringLiteral("a.pdf"), bytesOf(QStringLiteral("a")));
    m_target = addFolder(m_lib.userId(), QStringLiteral("Target"), myBooks());
    m_nested = addFolder(m_lib.userId(), QStringLiteral("Nested"), m_target);
    QVERIFY(!m_nested.isEmpty());
    expectAgreement();
}

void TestFileJobs::cleanup()
{
    JobDisk::setCheckpointHook(nullptr);
    if (m_lib.userId() != QLatin1String(kUser))
        QVERIFY(m_lib.switchUser(QLatin1String(kUser)));
    JobDisk::setWriteFaultHook(nullptr);
    JobDisk::setSyncFaultHook(nullptr);
    JobDisk::setRemoveFaultHook(nullptr);
    JobDisk::setSyncCallHook(nullptr);
}

QStringList TestFileJobs::runJob(const std::function<void(FileJobs&)>& start)
{
    FileJobs jobs(m_lib.userId());
    QSignalSpy ended(&jobs, &FileJobs::signalProcesEnd);
    QSignalSpy messages(&jobs, &FileJobs::jobMessage);
    start(jobs);
    [&] { QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kJobTimeoutMs); }();
    [&] { QVERIFY(jobs.waitForJobs(kJobTimeoutMs)); }();
    QStringList out;
    for (const QList<QVariant>& m : messages)
        out << m.at(0).toString();
    return out;
}

TransferInput TestFileJobs::scansTo(const QString& target) const
{
    TransferInput input;
    input.targetFolderId = target;
    input.targetPath = dir(target);
    input.folderIds << m_scans;
    input.folderNames << QStringLiteral("Scans");
    return input;
}

TransferInput TestFileJobs::looseFileTo(const QString& target) const
{
    TransferInput input;
    input.targetFolderId = target;
    input.targetPath = dir(target);
    input.fileIds << m_looseFile;
    input.fileNames << QStringLiteral("a.pdf");
    input.fileFolderIds << myDocuments();
    return input;
}

TransferInput TestFileJobs::looseFilesTo(const QString& target, const QStringList& more)
{
    TransferInput input = looseFileTo(target);
    for (const QString& name : more) {
        input.fileIds << addFile(m_lib, myDocuments(), name, bytesOf(name));
        input.fileNames << name;
        input.fileFolderIds << myDocuments();
    }
    return input;
}

QString TestFileJobs::folderIdByName(const QString& name, const QString& parentId) const
{
    return m_lib.scalar(QStringLiteral("SELECT id FROM folder_info WHERE folder_name = ? AND parent_id = ? AND status = 0;"),
                        {name, parentId}).toString();
}

void TestFileJobs::expectAgreement()
{
    const Census c = census(m_lib);
    QVERIFY2(c.problems.isEmpty(), qPrintable(c.problems.join(QLatin1Char('\n'))));
    QVERIFY(JobJournal::pending(userFolder(m_lib.userId())).isEmpty());
}

void TestFileJobs::transfer_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("target"); // builtin, nested, same, clash
    QTest::addColumn<QString>("expected");

    for (const bool move : {true, false}) {
        const char* op = move ? "move" : "copy";
        QTest::addRow("%s folder into built-in", op) << move << true << "builtin" << "Scans";
        QTest::addRow("%s folder into nested", op) << move << true << "nested" << "Scans";
        QTest::addRow("%s folder into clash", op) << move << true << "clash" << "Scans-2";
        QTest::addRow("%s file into built-in", op) << move << false << "builtin" << "a.pdf";
        QTest::addRow("%s file into nested", op) << move << false << "nested" << "a.pdf";
        QTest::addRow("%s file into clash", op) << move << false << "clash" << "a-2.pdf";
    }
    // Into the folder that holds it: a move leaves it, a copy takes a free name.
    QTest::addRow("move folder into same") << true << true << "same" << "Scans";
    QTest::addRow("copy folder into same") << false << true << "same" << "Scans-1";
    QTest::addRow("move file into same") << true << false << "same" << "a.pdf";
    QTest::addRow("copy file into same") << false << false << "same" << "a-1.pdf";
}

void TestFileJobs::transfer()
{
    QFETCH(bool, move);
    QFETCH(bool, folder);
    QFETCH(QString, target);
    QFETCH(QString, expected);

    QString targetId = target == QLatin1String("builtin") ? myBooks()
        : target == QLatin1String("nested")               ? m_nested
        : target == QLatin1String("same")                 ? myDocuments()
                                                          : m_target;
    if (target == QLatin1String("clash")) {
        // Taken in every way: a folder record, a directory only, a file record.
        addFolder(m_lib.userId(), QStringLiteral("Scans"), m_target);
        QDir().mkpath(dir(m_target) + QStringLiteral("/Scans-1"));
        addFile(m_lib, m_target, QStringLiteral("a.pdf"), "other");
        QxTest::writeFile(dir(m_target) + QStringLiteral("/a-1.pdf"), "stray");
        m_lib.add(UserLibrary::file(QStringLiteral("a-1.pdf"), m_target, folderPath(m_target) + "/a-1.pdf"));
    }
    const Census before = census(m_lib);
    const QString scansDir = dir(m_scans);

    const TransferInput input = folder ? scansTo(targetId) : looseFileTo(targetId);
    const QStringList messages = runJob([&](FileJobs& jobs) { move ? jobs.startMove(input) : jobs.startCopy(input); });
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    expectAgreement();

    const bool unchanged = move && target == QLatin1String("same");
    const Census after = census(m_lib);
    if (unchanged) {
        QCOMPARE(after.known, before.known);
        return;
    }
    if (folder) {
        const QString copyId = folderIdByName(expected, targetId);
        QVERIFY(!copyId.isEmpty());
        const QString inner = folderIdByName(QStringLiteral("Inner"), copyId);
        const QString deep = folderIdByName(QStringLiteral("Deep"), inner);
        QVERIFY2(!deep.isEmpty(), "the sub-folders keep their records");
        QCOMPARE(QxTest::readFile(dir(deep) + QStringLiteral("/d.pdf")), bytesOf(QStringLiteral("d")));
        QCOMPARE(QFileInfo::exists(scansDir), !move);
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT count(*) FROM folder_info WHERE id = ? AND status = 0;"), {m_scans})
                     .toInt(),
                 move ? 0 : 1);
    } else {
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT b.file_path FROM folder_2_file a JOIN file_info b ON b.id = a.file_id "
                                             "WHERE a.folder_id = ? AND b.file_name = ? AND a.status = 0;"),
                              {targetId, expected})
                     .toString(),
                 folderPath(targetId) + QLatin1Char('/') + expected);
        QCOMPARE(QxTest::readFile(dir(targetId) + QLatin1Char('/') + expected), bytesOf(QStringLiteral("a")));
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT status FROM folder_2_file WHERE file_id = ?;"), {m_looseFile}).toInt(),
                 move ? int(RecordStatus::Deleted) : int(RecordStatus::Live));
    }
    // Nothing lost, nothing doubled beyond what a copy makes.
    QCOMPARE(after.known.size(), before.known.size() + (move ? 0 : (folder ? 3 : 1)));
    if (move)
        QCOMPARE(contents(after), contents(before));
}

void TestFileJobs::targetInsideMovedTree()
{
    const Census before = census(m_lib);
    for (const QString& target : {m_scans, m_inner, m_deep}) {
        const TransferInput input = scansTo(target);
        for (const bool move : {true, false}) {
            runJob([&](FileJobs& jobs) { move ? jobs.startMove(input) : jobs.startCopy(input); });
            QCOMPARE(census(m_lib).known, before.known);
        }
    }
    expectAgreement();
}

void TestFileJobs::badInput_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("folder");
    QTest::newRow("full disk during a folder copy") << "write" << true;
    QTest::newRow("full disk during a file copy") << "write" << false;
    QTest::newRow("vanished source folder") << "vanished" << true;
    QTest::newRow("vanished source file") << "vanished" << false;
    QTest::newRow("vanished target folder") << "target" << true;
    // The copy is not on the disk for sure: the source must not go.
    QTest::newRow("copied folder cannot be synced to the disk") << "sync" << true;
    QTest::newRow("copied file cannot be synced to the disk") << "sync" << false;
    // The target folder has no directory here yet: the new directories'
    // entries are no more on the disk than the copy itself.
    QTest::newRow("new directories above the copy cannot be synced") << "new directories" << true;
    // The same where the disk says so itself: the system call fails.
    QTest::newRow("the disk refuses to sync a copied folder") << "sync call" << true;
    QTest::newRow("the disk refuses to sync a copied file") << "sync call" << false;
}

void TestFileJobs::badInput()
{
    QFETCH(QString, fault);
    QFETCH(bool, folder);
    if (fault == QLatin1String("write")) {
        // The third file written fails, as on a disk that fills up.
        auto writes = std::make_shared<QAtomicInt>(0);
        JobDisk::setWriteFaultHook([writes](const QString&) { return writes->fetchAndAddRelaxed(1) >= 2; });
        if (!folder)
            JobDisk::setWriteFaultHook([](const QString&) { return true; });
    } else if (fault == QLatin1String("sync")) {
        const QString target = dir(m_nested);
        JobDisk::setSyncFaultHook([target](const QString& path) { return path.startsWith(target); });
    } else if (fault == QLatin1String("new directories")) {
        const QString made = dir(m_target);
        QVERIFY(QDir(made).removeRecursively());
        JobDisk::setSyncFaultHook([made](const QString& path) { return path == made; });
    } else if (fault == QLatin1String("sync call")) {
        JobDisk::setSyncCallHook([](JobDisk::SyncCall call, int fd) {
            if (call == JobDisk::SyncCall::File)
                return JobDisk::systemSync(call, fd);
            errno = EIO;
            return -1;
        });
    } else if (fault == QLatin1String("vanished")) {
        if (folder)
            QDir(dir(m_scans)).removeRecursively();
        else
            QFile::remove(dir(myDocuments()) + QStringLiteral("/a.pdf"));
    }
    const Census before = census(m_lib);
    const TransferInput input = folder ? scansTo(m_nested) : looseFileTo(m_nested);
    if (fault == QLatin1String("target"))
        m_lib.exec(QStringLiteral("DELETE FROM folder_info WHERE id = ?;"), {m_target});
    const QStringList messages = runJob([&](FileJobs& jobs) { jobs.startMove(input); });
    QCOMPARE(messages.size(), 1);
    // Nothing moved, nothing half-made left in the target.
    QCOMPARE(census(m_lib).known, before.known);
    QCOMPARE(census(m_lib).onDisk, before.onDisk);
    QVERIFY(JobJournal::pending(userFolder(m_lib.userId())).isEmpty());
}

void TestFileJobs::restore_data()
{
    QTest::addColumn<QString>("folderState"); // of the file's folder: live, binned, deleted
    QTest::addColumn<QString>("expectedFolder");
    QTest::newRow("into its folder") << "live" << "own";
    QTest::newRow("folder in the bin as well") << "binned" << "documents";
    QTest::newRow("folder gone") << "deleted" << "documents";
}

void TestFileJobs::restore()
{
    QFETCH(QString, folderState);
    QFETCH(QString, expectedFolder);
    const QString file = addFile(m_lib, m_nested, QStringLiteral("r.pdf"), bytesOf(QStringLiteral("r")));
    QVERIFY(Helper::Delete_File(file, m_nested, RecordStatus::InBin));
    if (folderState == QLatin1String("binned"))
        QVERIFY(Helper::Delete_FolderInfo(m_nested, RecordStatus::InBin));
    if (folderState == QLatin1String("deleted"))
        QVERIFY(Helper::Delete_FolderInfo(m_nested, RecordStatus::Deleted));

    RestoreInput input;
    input.fileIds << file;
    input.fileFolderIds << m_nested;
    runJob([&](FileJobs& jobs) { jobs.startRestore(input); });

    const QString folderId = expectedFolder == QLatin1String("own") ? m_nested : myDocuments();
    QCOMPARE(m_lib.scalar(QStringLiteral("SELECT count(*) FROM folder_2_file a JOIN file_info b ON b.id = a.file_id "
                                         "WHERE a.folder_id = ? AND b.file_name = 'r.pdf' AND a.status = 0;"),
                          {folderId})
                 .toInt(),
             1);
    QCOMPARE(QxTest::readFile(dir(folderId) + QStringLiteral("/r.pdf")), bytesOf(QStringLiteral("r")));
    if (folderState == QLatin1String("deleted")) {
        // The emptied folder is now as deleted on disk as in the library.
        QDir(dir(m_nested)).removeRecursively();
    }
    expectAgreement();
}

void TestFileJobs::deleteCompletely_data()
{
    QTest::addColumn<bool>("empty");
    QTest::newRow("delete selected") << false;
    QTest::newRow("empty the bin") << true;
}

void TestFileJobs::deleteCompletely()
{
    QFETCH(bool, empty);
    QVERIFY(Helper::Delete_FolderInfo(m_scans, RecordStatus::InBin));
    QVERIFY(Helper::Delete_File(m_looseFile, myDocuments(), RecordStatus::InBin));
    FileData cloudOnly = UserLibrary::file(QStringLiteral("c.pdf"), myDocuments(),
                                           QStringLiteral("https://cloud.example/c.pdf"));
    const QString cloudId = m_lib.add(cloudOnly);
    QVERIFY(Helper::Delete_File(cloudId, myDocuments(), RecordStatus::InBin));
    const Census before = census(m_lib);

    DeleteInput input;
    input.folderIds << m_scans;
    input.fileIds << m_looseFile;
    input.fileFolderIds << myDocuments();
    input.fileNames << QStringLiteral("a.pdf");
    if (empty) {
        input.fileIds << cloudId;
        input.fileFolderIds << myDocuments();
        input.fileNames << QStringLiteral("c.pdf");
    }
    FileJobs jobs(m_lib.userId());
    QSignalSpy progress(&jobs, &FileJobs::signalProcessing);
    QSignalSpy mask(&jobs, &FileJobs::signalCloseMask);
    const QString scansDir = dir(m_scans);
    jobs.startDeleteCompletely(input);
    QTRY_COMPARE_WITH_TIMEOUT(mask.count(), 1, kJobTimeoutMs);

    QVERIFY(!QFileInfo::exists(scansDir));
    QVERIFY(!QFileInfo::exists(dir(myDocuments()) + QStringLiteral("/a.pdf")));
    QVERIFY(QFileInfo::exists(dir(m_nested)));
    for (const QString& id : {m_looseFile, cloudId})
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT status FROM folder_2_file WHERE file_id = ?;"), {id}).toInt(),
                 id == cloudId && !empty ? int(RecordStatus::InBin) : int(RecordStatus::Deleted));
    QCOMPARE(m_lib.scalar(QStringLiteral("SELECT status FROM folder_info WHERE id = ?;"), {m_scans}).toInt(),
             int(RecordStatus::Deleted));
    // Two busy reports, then one per folder and one per file.
    QCOMPARE(progress.count(), 2 + 1 + input.fileIds.size());
    QCOMPARE(progress.at(2).at(2).toString(), QStringLiteral("Scans"));
    QCOMPARE(census(m_lib).known.size(), before.known.size() - 4);
    expectAgreement();
}

void TestFileJobs::unresolvedFolderIsNeverDeletedFromItsParent()
{
    // Inner's parent record is gone: its path cannot be worked out, and
    // "<user>/My Folder" + a partial path would name its parent or worse.
    QVERIFY(Helper::Delete_FolderInfo(m_inner, RecordStatus::InBin));
    m_lib.exec(QStringLiteral("DELETE FROM folder_info WHERE id = ?;"), {m_scans});
    const Census before = census(m_lib);
    DeleteInput input;
    input.folderIds << m_inner << QString::fromLatin1(LibraryIds::Root) << myDocuments();
    const QStringList messages = runJob([&](FileJobs& jobs) { jobs.startDeleteCompletely(input); });
    QCOMPARE(messages.size(), 3);
    QCOMPARE(census(m_lib).onDisk, before.onDisk);
    QCOMPARE(m_lib.scalar(QStringLiteral("SELECT status FROM folder_info WHERE id = ?;"), {m_inner}).toInt(),
             int(RecordStatus::InBin));
}

void TestFileJobs::progressOfAMove()
{
    const QString b = addFile(m_lib, myDocuments(), QStringLiteral("b.pdf"), "b");
    TransferInput input = looseFileTo(m_target);
    input.fileIds << b;
    input.fileNames << QStringLiteral("b.pdf");
    input.fileFolderIds << myDocuments();

    FileJobs jobs(m_lib.userId());
    QStringList order;
    connect(&jobs, &FileJobs::signalProcessing, this,
            [&](int num, int sum, const QString& name, const QString& str, const QString& where) {
                order << QStringLiteral("%1/%2 %3 %4 %5").arg(num).arg(sum).arg(name, str, where);
            });
    connect(&jobs, &FileJobs::folderChanged, this, [&](const QString& id) { order << QStringLiteral("folder ") + id; });
    connect(&jobs, &FileJobs::currentFolderChanged, this, [&] { order << QStringLiteral("current"); });
    connect(&jobs, &FileJobs::signalProcesEnd, this, [&] { order << QStringLiteral("end"); });
    jobs.startMove(input);
    QTRY_VERIFY_WITH_TIMEOUT(order.contains(QStringLiteral("end")), kJobTimeoutMs);
    QCOMPARE(order, QStringList({QStringLiteral("0/2 a.pdf Move files Target"), QStringLiteral("1/2 b.pdf Move files Target"),
                                 QStringLiteral("0/0 Merge ... Move Target"), QStringLiteral("folder ") + m_target,
                                 QStringLiteral("current"), QStringLiteral("end")}));
}

void TestFileJobs::looseFilesStoredTogether_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("move") << true;
    QTest::newRow("copy") << false;
}

// A batch of loose files goes into the library in one commit, which the
// database writes to the disk once: the library shows none of the batch
// until it shows all of it.
void TestFileJobs::looseFilesStoredTogether()
{
    QFETCH(bool, move);
    const TransferInput input = looseFilesTo(m_target, {QStringLiteral("b.pdf"), QStringLiteral("c.pdf")});
    const Census before = census(m_lib);
    QMutex mutex;
    QStringList seen;
    JobDisk::setCheckpointHook([&](const QString& point) {
        if (point != QLatin1String("copied") && point != QLatin1String("committed"))
            return;
        const int shown = m_lib.scalar(QStringLiteral("SELECT count(*) FROM folder_2_file WHERE folder_id = ? "
                                                      "AND status = 0;"),
                                       {m_target})
                              .toInt();
        QMutexLocker lock(&mutex);
        seen << QStringLiteral("%1 %2").arg(point).arg(shown);
    });
    const QStringList messages = runJob([&](FileJobs& jobs) { move ? jobs.startMove(input) : jobs.startCopy(input); });
    JobDisk::setCheckpointHook(nullptr);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    QCOMPARE(seen, QStringList({QStringLiteral("copied 0"), QStringLiteral("copied 0"), QStringLiteral("copied 0"),
                                QStringLiteral("committed 3"), QStringLiteral("committed 3"),
                                QStringLiteral("committed 3")}));
    expectAgreement();
    QCOMPARE(census(m_lib).known.size(), before.known.size() + (move ? 0 : 3));
}

void TestFileJobs::oneFileOfABatchRefused_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("fault");
    for (const bool move : {true, false}) {
        const char* op = move ? "move" : "copy";
        QTest::addRow("%s, one file cannot be copied", op) << move << "copy";
        // The database refuses its link once its file row is written: what
        // it wrote of it goes, what the others wrote stays.
        QTest::addRow("%s, one file cannot be stored", op) << move << "store";
    }
}

// One file of a batch of loose files is refused: it is left as it was, and
// the others of the batch are moved or copied all the same.
void TestFileJobs::oneFileOfABatchRefused()
{
    QFETCH(bool, move);
    QFETCH(QString, fault);
    const TransferInput input = looseFilesTo(m_target, {QStringLiteral("b.pdf"), QStringLiteral("c.pdf")});
    const QString refused = dir(m_target) + QStringLiteral("/b.pdf");
    if (fault == QLatin1String("copy"))
        JobDisk::setWriteFaultHook([refused](const QString& target) { return target == refused; });
    else
        QVERIFY(m_lib.exec(QStringLiteral("CREATE TRIGGER refuse_b BEFORE INSERT ON folder_2_file WHEN "
                                          "(SELECT file_name FROM file_info WHERE id = NEW.file_id) = 'b.pdf' "
                                          "AND NEW.folder_id = '%1' BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                               .arg(m_target)));
    const auto noTrigger = qScopeGuard([this] { m_lib.exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_b;")); });
    const Census before = census(m_lib);
    const QStringList messages = runJob([&](FileJobs& jobs) { move ? jobs.startMove(input) : jobs.startCopy(input); });
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(QStringLiteral("\"b.pdf\"")), qPrintable(messages.first()));
    auto liveIn = [this](const QString& folderId) {
        QStringList names;
        for (const QVariantList& row : m_lib.rows(QStringLiteral("SELECT b.file_name FROM folder_2_file a JOIN file_info b "
                                                                 "ON b.id = a.file_id WHERE a.folder_id = ? AND a.status = 0 "
                                                                 "ORDER BY b.file_name;"),
                                                  {folderId}))
            names << row.at(0).toString();
        return names;
    };
    QCOMPARE(liveIn(m_target), QStringList({QStringLiteral("a.pdf"), QStringLiteral("c.pdf")}));
    QVERIFY(liveIn(myDocuments()).contains(QStringLiteral("b.pdf")));
    QCOMPARE(QxTest::readFile(dir(myDocuments()) + QStringLiteral("/b.pdf")), bytesOf(QStringLiteral("b.pdf")));
    QVERIFY(!QFileInfo::exists(refused));
    // Nothing of the refused file's new records is left behind.
    QCOMPARE(m_lib.scalar(QStringLiteral("SELECT count(*) FROM file_info WHERE file_name = 'b.pdf';")).toInt(), 1);
    expectAgreement();
    QCOMPARE(census(m_lib).known.size(), before.known.size() + (move ? 0 : 2));
}

void TestFileJobs::freeNamesOfLooseFiles_data()
{
    QTest::addColumn<QString>("held");      // in the target before: "file <name>" (only in the cloud) or "folder <name>"
    QTest::addColumn<QString>("meanwhile"); // stored there once the first file is copied (by a pull, say)
    QTest::addColumn<QStringList>("moved"); // each from a folder of its own
    QTest::addColumn<QStringList>("expected");
    const QStringList a{QStringLiteral("a.pdf")};
    const QStringList ab{QStringLiteral("a.pdf"), QStringLiteral("b.pdf")};
    QTest::newRow("two of one name") << "" << "" << QStringList{"a.pdf", "a.pdf"} << QStringList{"a.pdf", "a-1.pdf"};
    QTest::newRow("taken in another case") << "file A.PDF" << "" << a << QStringList{"a-1.pdf"};
    QTest::newRow("taken in another case, beyond ASCII")
        << QString::fromUtf8("file \xc3\x84.pdf") << "" << QStringList{QString::fromUtf8("\xc3\xa4.pdf")}
        << QStringList{QString::fromUtf8("\xc3\xa4-1.pdf")};
    // Made on another device: nothing of it is on this disk yet.
    QTest::newRow("taken by a folder with no directory here") << "folder a.pdf" << "" << a << QStringList{"a-1.pdf"};
    QTest::newRow("a file stored there meanwhile") << "" << "file b.pdf" << ab << QStringList{"a.pdf", "b-1.pdf"};
    QTest::newRow("a folder stored there meanwhile") << "" << "folder b.pdf" << ab << QStringList{"a.pdf", "b-1.pdf"};
}

// The free names of a batch of loose files: chosen one by one against the
// target's entries as they are when each is chosen.
void TestFileJobs::freeNamesOfLooseFiles()
{
    QFETCH(QString, held);
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, moved);
    QFETCH(QStringList, expected);
    auto store = [this](const QString& what) {
        const QString name = what.section(QLatin1Char(' '), 1);
        if (what.startsWith(QLatin1String("file "))) {
            m_lib.add(UserLibrary::file(name, m_target, QStringLiteral("https://cloud.example/") + name));
            return;
        }
        FolderData folder;
        folder.folderName = name;
        folder.parentId = m_target;
        folder.createDate = QStringLiteral("2024-03-01 10:00:00");
        QString id;
        Helper::Insert_Folder(folder, id);
    };
    if (!held.isEmpty())
        store(held);
    TransferInput input;
    input.targetFolderId = m_target;
    for (int i = 0; i < moved.size(); ++i) {
        const QString from = addFolder(m_lib.userId(), QStringLiteral("Source %1").arg(i), myDocuments());
        input.fileIds << addFile(m_lib, from, moved.at(i), bytesOf(moved.at(i) + QString::number(i)));
        input.fileNames << moved.at(i);
        input.fileFolderIds << from;
    }
    std::atomic_bool stored{meanwhile.isEmpty()};
    JobDisk::setCheckpointHook([&](const QString& point) {
        if (point == QLatin1String("copy") && !stored.exchange(true))
            store(meanwhile);
    });
    const QStringList messages = runJob([&](FileJobs& jobs) { jobs.startMove(input); });
    JobDisk::setCheckpointHook(nullptr);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    for (int i = 0; i < moved.size(); ++i) {
        QCOMPARE(QxTest::readFile(dir(m_target) + QLatin1Char('/') + expected.at(i)),
                 bytesOf(moved.at(i) + QString::number(i)));
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT count(*) FROM folder_2_file a JOIN file_info b ON b.id = a.file_id "
                                             "WHERE a.folder_id = ? AND b.file_name = ? AND a.status = 0;"),
                              {m_target, expected.at(i)})
                     .toInt(),
                 1);
    }
    expectAgreement();
}

void TestFileJobs::syncedBeforeStored_data()
{
    QTest::addColumn<QString>("job");
    QTest::newRow("move of a folder tree") << "move tree";
    QTest::newRow("copy of a folder tree") << "copy tree";
    QTest::newRow("move of loose files") << "move files";
    QTest::newRow("copy of loose files") << "copy files";
    QTest::newRow("a copy that is on the disk when it returns") << "file";
    QTest::newRow("a copy out of the library") << "out";
}

// What the jobs promise: nothing is stored, and no source removed, before
// the copies are on the disk. The syncs are seen where they are made, at the
// system call, in their order among the jobs' points: "copy" after each file
// copied, "committed" once the records are in.
void TestFileJobs::syncedBeforeStored()
{
    QFETCH(QString, job);
    QMutex mutex;
    QStringList events;
    auto note = [&](const QString& event) {
        QMutexLocker lock(&mutex);
        events << event;
    };
    JobDisk::setCheckpointHook([&](const QString& point) { note(point); });
    JobDisk::setSyncCallHook([&](JobDisk::SyncCall call, int fd) {
        struct stat info;
        const bool known = ::fstat(fd, &info) == 0;
        const int result = JobDisk::systemSync(call, fd);
        if (known && result == 0) {
            note(QStringLiteral("%1 %2 %3")
                     .arg(QLatin1String(call == JobDisk::SyncCall::File ? "fsync" : "syncfs"))
                     .arg(info.st_dev)
                     .arg(info.st_ino));
        }
        return result;
    });
    auto stated = [](const QString& path, bool node) {
        struct stat info;
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return QStringLiteral("<missing>");
        return node ? QStringLiteral("%1 %2").arg(info.st_dev).arg(info.st_ino) : QString::number(info.st_dev);
    };
    // The sync that came after every copy, or -1.
    auto syncAfterCopies = [&](const QString& sync) {
        const int lastCopy = events.lastIndexOf(QStringLiteral("copy"));
        for (int i = lastCopy + 1; lastCopy >= 0 && i < events.size(); ++i) {
            if (events.at(i).startsWith(sync))
                return i;
        }
        return -1;
    };
    QTemporaryDir outside;
    QString error;
    if (job == QLatin1String("file")) {
        // As the offline merge's copy beside its destination.
        const QString to = outside.filePath(QStringLiteral("a.pdf"));
        QVERIFY2(JobDisk::copyFile(dir(myDocuments()) + QStringLiteral("/a.pdf"), to, &error), qPrintable(error));
        QVERIFY2(events.contains(QStringLiteral("fsync ") + stated(to, true)), qPrintable(events.join(QStringLiteral(", "))));
        return;
    }
    if (job == QLatin1String("out")) {
        // As Download does, to a folder outside the library.
        QVERIFY2(JobDisk::copyTreeOut(dir(m_scans), outside.filePath(QStringLiteral("Scans")), &error),
                 qPrintable(error));
        QVERIFY2(syncAfterCopies(QStringLiteral("syncfs ") + stated(outside.path(), false) + QLatin1Char(' ')) >= 0,
                 qPrintable(events.join(QStringLiteral(", "))));
        return;
    }
    const bool move = job.startsWith(QLatin1String("move"));
    const TransferInput input =
        job.endsWith(QLatin1String("tree")) ? scansTo(m_target) : looseFilesTo(m_target, {QStringLiteral("b.pdf")});
    const QStringList messages = runJob([&](FileJobs& jobs) { move ? jobs.startMove(input) : jobs.startCopy(input); });
    JobDisk::setCheckpointHook(nullptr);
    JobDisk::setSyncCallHook(nullptr);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    const int synced = syncAfterCopies(QStringLiteral("syncfs ") + stated(dir(m_target), false) + QLatin1Char(' '));
    const int stored = events.indexOf(QStringLiteral("committed"));
    QVERIFY2(synced >= 0 && stored > synced, qPrintable(events.join(QStringLiteral(", "))));
    expectAgreement();
}

void TestFileJobs::killedJob_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("point");
    QTest::newRow("move killed during the copy") << "move" << "copy";
    QTest::newRow("move killed after the copy, before the source is retired") << "move" << "copied";
    QTest::newRow("move killed after the library commit, before the source is removed") << "move" << "committed";
    // Loose files: a batch of them shares one step.
    QTest::newRow("move of loose files killed during the batch's copies") << "move files" << "copy#2";
    QTest::newRow("move of loose files killed after the copies, before the commit") << "move files" << "copied";
    QTest::newRow("move of loose files killed after the commit, before the sources go") << "move files" << "committed";
    QTest::newRow("copy killed during the copy") << "copy" << "copy";
    QTest::newRow("copy of loose files killed during the batch's copies") << "copy files" << "copy#2";
    QTest::newRow("delete completely killed midway") << "delete" << "delete";
    QTest::newRow("import killed after a copy, before its record") << "import" << "copy";
    // Within the copy of a large file: nothing cut off has a name.
    QTest::newRow("move killed within a large file's copy") << "move" << "copying";
    QTest::newRow("copy killed within a large file's copy") << "copy" << "copying";
    QTest::newRow("import killed within a large file's copy") << "import" << "copying";
}

void TestFileJobs::killedJob()
{
    QFETCH(QString, op);
    QFETCH(QString, point);
    // More entries than the kill point needs, so that it falls midway.
    const bool large = point == QLatin1String("copying");
    const QString more = addFolder(m_lib.userId(), QStringLiteral("More"), myDocuments());
    addFile(m_lib, more, QStringLiteral("m.pdf"), large ? largeBytesOf(QStringLiteral("m")) : QByteArray("m"));
    const bool loose = op.endsWith(QLatin1String(" files"));
    QStringList files{m_looseFile};
    if (loose) {
        op = op.section(QLatin1Char(' '), 0, 0);
        for (const QString& name : {QStringLiteral("b.pdf"), QStringLiteral("c.pdf")})
            files << addFile(m_lib, myDocuments(), name, bytesOf(name));
    }
    if (op == QLatin1String("delete")) {
        QVERIFY(Helper::Delete_FolderInfo(m_scans, RecordStatus::InBin));
        QVERIFY(Helper::Delete_FolderInfo(more, RecordStatus::InBin));
        QVERIFY(Helper::Delete_File(m_looseFile, myDocuments(), RecordStatus::InBin));
    }
    const Census before = census(m_lib);

    // An import copies files from outside the library.
    QTemporaryDir outside;
    QStringList chosen;
    for (const char* name : {"x.pdf", "y.pdf"}) {
        chosen << outside.filePath(QLatin1String(name));
        const QString n = QLatin1String(name);
        QVERIFY(QxTest::writeFile(chosen.last(), large && n == QLatin1String("y.pdf") ? largeBytesOf(n) : bytesOf(n)));
    }
    const bool import = op == QLatin1String("import");
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(FILEJOB_CHILD),
                {m_lib.installFolder(), m_lib.dataRoot(), m_lib.userId(), op, point, import ? myDocuments() : m_nested,
                 (import ? chosen : loose ? QStringList() : QStringList({m_scans, more})).join(QLatin1Char(',')),
                 files.join(QLatin1Char(',')), myDocuments()});
    QVERIFY(child.waitForStarted(30000));
    QByteArray said;
    const QByteArray expected = "at " + point.section(QLatin1Char('#'), 0, 0).toLatin1();
    QDeadlineTimer deadline(kJobTimeoutMs);
    while (!said.contains(expected) && !deadline.hasExpired() && child.state() == QProcess::Running) {
        child.waitForReadyRead(1000);
        said += child.readAllStandardOutput();
    }
    QVERIFY2(said.contains(expected), said.constData());
    child.kill();
    QVERIFY(child.waitForFinished(30000));
    // Before anything is settled: every file under a name in the library is
    // a whole one, of the library or of those chosen for the import.
    QStringList whole = contents(before);
    for (const QString& file : chosen)
        whole << digestOf(file);
    QDirIterator disk(userFolder(m_lib.userId()) + QStringLiteral("/My Folder"), QDir::Files,
                      QDirIterator::Subdirectories);
    while (disk.hasNext()) {
        const QString file = disk.next();
        QVERIFY2(whole.contains(digestOf(file)), qPrintable(file + QStringLiteral(" is cut off")));
    }

    QVERIFY(!JobJournal::pending(userFolder(m_lib.userId())).isEmpty());
    QVERIFY(FileJobs::recoverInterruptedJobs(m_lib.userId()));
    expectAgreement();
    const Census after = census(m_lib);
    if (op == QLatin1String("move"))
        QCOMPARE(contents(after), contents(before));
    if (op == QLatin1String("copy")) {
        for (const QString& content : contents(before))
            QVERIFY(contents(after).contains(content));
    }
    if (op == QLatin1String("delete")) {
        // Whatever the library let go of is gone from the disk too; the rest stays.
        QVERIFY(after.known.size() < before.known.size());
    }
    // A copy that never got its record is taken out again.
    if (import)
        QCOMPARE(after.known, before.known);
}

void TestFileJobs::closingWaitsBounded()
{
    // A job held at its first copied file: the wait gives up when asked to,
    // and once released the job ends with the library in agreement.
    QMutex gate;
    gate.lock();
    JobDisk::setCheckpointHook([&gate](const QString& point) {
        if (point == QLatin1String("copy")) {
            gate.lock();
            gate.unlock();
        }
    });
    {
        FileJobs jobs(m_lib.userId());
        jobs.startMove(scansTo(m_target));
        QVERIFY(!jobs.waitForJobs(200));
        QCOMPARE(jobs.runningJobs(), 1);
        gate.unlock();
        QVERIFY(jobs.waitForJobs(kJobTimeoutMs));
    }
    JobDisk::setCheckpointHook(nullptr);
    expectAgreement();
    QVERIFY(!folderIdByName(QStringLiteral("Scans"), m_target).isEmpty());
}

void TestFileJobs::stopEndsAfterTheEntry_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<int>("entriesDone");
    // Where the stop comes: after a file's copy is whole ("copy"), or
    // within the copy of a large file ("copying").
    QTest::addColumn<QString>("point");
    // Each file is an entry: the one whose copy is whole is finished.
    QTest::newRow("move of two files") << true << false << 1 << "copy";
    QTest::newRow("copy of two files") << false << false << 1 << "copy";
    // A folder tree is one entry: the files of it still to copy are not
    // started, and the tree is left as it was.
    QTest::newRow("move of a folder tree") << true << true << 0 << "copy";
    QTest::newRow("copy of a folder tree") << false << true << 0 << "copy";
    // A large file gives way within its copy: nothing of it is left, and
    // the entry is as it was.
    QTest::newRow("move of two large files, stopped within the first") << true << false << 0 << "copying";
    QTest::newRow("copy of two large files, stopped within the first") << false << false << 0 << "copying";
    QTest::newRow("move of a folder tree, stopped within a large file") << true << true << 0 << "copying";
    QTest::newRow("copy of a folder tree, stopped within a large file") << false << true << 0 << "copying";
}

// The window closes or the user signs out while a job is on its first copy:
// the job ends after that entry, and the library and the disk agree.
void TestFileJobs::stopEndsAfterTheEntry()
{
    QFETCH(bool, move);
    QFETCH(bool, folder);
    QFETCH(int, entriesDone);
    QFETCH(QString, point);
    const bool large = point == QLatin1String("copying");
    TransferInput input = folder ? scansTo(m_target) : looseFileTo(m_target);
    if (!folder) {
        input.fileIds << addFile(m_lib, myDocuments(), QStringLiteral("b.pdf"), bytesOf(QStringLiteral("b")));
        input.fileNames << QStringLiteral("b.pdf");
        input.fileFolderIds << myDocuments();
    }
    if (large) {
        const QStringList files = folder
            ? QStringList{dir(m_scans) + QStringLiteral("/s.pdf"), dir(m_inner) + QStringLiteral("/i.pdf"),
                          dir(m_deep) + QStringLiteral("/d.pdf")}
            : QStringList{dir(myDocuments()) + QStringLiteral("/a.pdf"), dir(myDocuments()) + QStringLiteral("/b.pdf")};
        for (const QString& file : files)
            QVERIFY(QxTest::writeFile(file, largeBytesOf(file)));
    }
    const Census before = census(m_lib);
    FileJobs jobs(m_lib.userId());
    std::atomic_int copies{0};
    JobDisk::setCheckpointHook([&](const QString& reached) {
        if (reached != point || ++copies != 1)
            return;
        const QDeadlineTimer bound(kJobTimeoutMs);
        while (!jobs.isStopping() && !bound.hasExpired())
            QThread::msleep(5);
    });
    move ? jobs.startMove(input) : jobs.startCopy(input);
    QTRY_COMPARE_WITH_TIMEOUT(copies.load(), 1, kJobTimeoutMs);
    jobs.stop();
    QVERIFY(jobs.waitForJobs(kJobTimeoutMs));
    JobDisk::setCheckpointHook(nullptr);
    QCOMPARE(copies.load(), 1);
    expectAgreement();
    const Census after = census(m_lib);
    const int landed = folder ? (folderIdByName(QStringLiteral("Scans"), m_target).isEmpty() ? 0 : 1)
                              : m_lib.scalar(QStringLiteral("SELECT count(*) FROM folder_2_file WHERE folder_id = ? "
                                                            "AND status = 0;"),
                                             {m_target})
                                    .toInt();
    QCOMPARE(landed, entriesDone);
    QCOMPARE(after.known.size(), before.known.size() + (move ? 0 : entriesDone));
    if (move)
        QCOMPARE(contents(after), contents(before));
}

// A window that went while a job was still on its entry releases the jobs
// object: the entry is undone instead of stored (the library may be another
// user's by now), and the object deletes itself when the job ends.
void TestFileJobs::releasedJobLeavesTheLibrary()
{
    const Census before = census(m_lib);
    std::atomic_bool reached{false};
    std::atomic_bool goOn{false};
    JobDisk::setCheckpointHook([&](const QString& point) {
        if (point != QLatin1String("copy"))
            return;
        reached = true;
        const QDeadlineTimer bound(kJobTimeoutMs);
        while (!goOn && !bound.hasExpired())
            QThread::msleep(5);
    });
    auto* pane = new QObject;
    QPointer<FileJobs> jobs = new FileJobs(m_lib.userId(), pane);
    QSignalSpy ended(jobs.data(), &FileJobs::signalProcesEnd);
    jobs->startMove(looseFileTo(m_target));
    QTRY_VERIFY_WITH_TIMEOUT(reached.load(), kJobTimeoutMs);
    jobs->releaseWhenDone();
    delete pane;
    QVERIFY(jobs);
    goOn = true;
    QTRY_VERIFY_WITH_TIMEOUT(jobs.isNull(), kJobTimeoutMs);
    JobDisk::setCheckpointHook(nullptr);
    expectAgreement();
    QCOMPARE(census(m_lib).known, before.known);
}

void TestFileJobs::textsAreTranslated()
{
    QTranslator chinese;
    QVERIFY(chinese.load(QxTest::stageDir() + QStringLiteral("/CN.qm")));
    QCoreApplication::installTranslator(&chinese);
    QFile::remove(dir(myDocuments()) + QStringLiteral("/a.pdf"));
    const TransferInput input = looseFileTo(m_target);
    FileJobs jobs(m_lib.userId());
    QSignalSpy progress(&jobs, &FileJobs::signalProcessing);
    QSignalSpy messages(&jobs, &FileJobs::jobMessage);
    QSignalSpy ended(&jobs, &FileJobs::signalProcesEnd);
    jobs.startMove(input);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kJobTimeoutMs);
    QCoreApplication::removeTranslator(&chinese);
    QCOMPARE(progress.first().at(3).toString(), QString::fromUtf8("移动文件"));
    QCOMPARE(messages.first().at(0).toString(), QString::fromUtf8("“a.pdf”已不在磁盘上，已保持原样。"));
}

void TestFileJobs::twoJobsAtOnceTakeDifferentNames()
{
    // Both choose their names before either has made its directory.
    FileJobs jobs(m_lib.userId());
    QSignalSpy ended(&jobs, &FileJobs::signalProcesEnd);
    QSignalSpy messages(&jobs, &FileJobs::jobMessage);
    for (int i = 0; i < 4; ++i)
        jobs.startCopy(scansTo(m_target));
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 4, kJobTimeoutMs);
    QVERIFY(jobs.waitForJobs(kJobTimeoutMs));
    QCOMPARE(messages.count(), 0);
    for (const QString& name : {"Scans", "Scans-1", "Scans-2", "Scans-3"})
        QVERIFY2(!folderIdByName(name, m_target).isEmpty(), qPrintable(name));
    expectAgreement();
}

void TestFileJobs::restoreFolderWhoseParentIsGone_data()
{
    QTest::addColumn<bool>("parentRecordKept");
    QTest::newRow("parent deleted completely") << true;
    QTest::newRow("parent's record gone") << false;
}

void TestFileJobs::restoreFolderWhoseParentIsGone()
{
    QFETCH(bool, parentRecordKept);
    // Inner is in the bin and Scans, above it, was deleted completely
    // meanwhile (its own directory stays: Inner's is inside it). Without
    // Scans' record nothing tells where Inner lies: it stays in the bin,
    // and the user hears so.
    QVERIFY(Helper::Delete_FolderInfo(m_inner, RecordStatus::InBin));
    QVERIFY(Helper::Delete_FolderInfo(m_scans, RecordStatus::Deleted));
    if (!parentRecordKept)
        QVERIFY(m_lib.exec(QStringLiteral("DELETE FROM folder_info WHERE id = ?;"), {m_scans}));
    const Census before = census(m_lib);
    RestoreInput input;
    input.folderIds << m_inner;
    input.folderNames << QStringLiteral("Inner");
    input.hadFolder = true;
    const QStringList messages = runJob([&](FileJobs& jobs) { jobs.startRestore(input); });
    const QString inner = folderIdByName(QStringLiteral("Inner"), myDocuments());
    if (!parentRecordKept) {
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(QStringLiteral("\"Inner\"")), qPrintable(messages.first()));
        QVERIFY(inner.isEmpty());
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT status FROM folder_info WHERE id = ?;"), {m_inner}).toInt(),
                 int(RecordStatus::InBin));
        QCOMPARE(census(m_lib).onDisk, before.onDisk);
        return;
    }
    QVERIFY(messages.isEmpty());
    QVERIFY(!inner.isEmpty());
    QCOMPARE(QxTest::readFile(dir(folderIdByName(QStringLiteral("Deep"), inner)) + QStringLiteral("/d.pdf")),
             bytesOf(QStringLiteral("d")));
    QVERIFY(!QFileInfo::exists(dir(m_scans) + QStringLiteral("/Inner")));
}

void TestFileJobs::sourceThatCannotBeRemoved_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("folder") << true;
    QTest::newRow("file") << false;
}

// The move is in the library, but its source stays on the disk (in use,
// say): the user hears so, and the step stays journalled so that the next
// start removes the source rather than leaving an unknown duplicate.
void TestFileJobs::sourceThatCannotBeRemoved()
{
    QFETCH(bool, folder);
    const QString source = folder ? dir(m_scans) : dir(myDocuments()) + QStringLiteral("/a.pdf");
    JobDisk::setRemoveFaultHook([source](const QString& path) { return path == source; });
    const Census before = census(m_lib);
    const TransferInput input = folder ? scansTo(m_target) : looseFileTo(m_target);
    const QStringList messages = runJob([&](FileJobs& jobs) { jobs.startMove(input); });
    QCOMPARE(messages.size(), 1);
    const QString name = folder ? QStringLiteral("Scans") : QStringLiteral("a.pdf");
    QVERIFY2(messages.first().contains(QLatin1Char('"') + name + QLatin1Char('"'))
                 && messages.first().contains(QStringLiteral("could not be removed")),
             qPrintable(messages.first()));
    QVERIFY(QFileInfo::exists(source));
    QVERIFY(QFileInfo::exists(dir(m_target) + QLatin1Char('/') + name));
    QCOMPARE(JobJournal::pending(userFolder(m_lib.userId())).size(), 1);

    JobDisk::setRemoveFaultHook(nullptr);
    QVERIFY(FileJobs::recoverInterruptedJobs(m_lib.userId()));
    QVERIFY(!QFileInfo::exists(source));
    expectAgreement();
    QCOMPARE(contents(census(m_lib)), contents(before));
}

void TestFileJobs::keptMoveAfterTheUserWentOn_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("moved file put in the bin") << "bin";
    QTest::newRow("folder of the moved file moved on and back") << "folder moved back";
    QTest::newRow("moved folder moved on, its name taken by a new folder") << "name taken";
    QTest::newRow("step of an earlier build, moved file put in the bin") << "earlier build";
}

// A move stored in the library whose source stays on the disk keeps its
// step until the next start. Meanwhile the user goes on with what was moved;
// the next start then removes the source, and only that.
void TestFileJobs::keptMoveAfterTheUserWentOn()
{
    QFETCH(QString, then);
    const bool folder = then == QLatin1String("name taken");
    const QString source = folder ? dir(m_scans) : dir(myDocuments()) + QStringLiteral("/a.pdf");
    JobDisk::setRemoveFaultHook([source](const QString& path) { return path == source; });
    const Census before = census(m_lib);
    const QString target = folder ? m_target : m_nested;
    const QStringList told = runJob([&](FileJobs& jobs) { jobs.startMove(folder ? scansTo(target) : looseFileTo(target)); });
    QCOMPARE(told.size(), 1);
    JobDisk::setRemoveFaultHook(nullptr);
    const QList<JobJournal::Step> kept = JobJournal::pending(userFolder(m_lib.userId()));
    QCOMPARE(kept.size(), 1);

    auto move = [&](const QString& id, const QString& name, const QString& to) {
        TransferInput input;
        input.targetFolderId = to;
        input.folderIds << id;
        input.folderNames << name;
        QVERIFY(runJob([&](FileJobs& jobs) { jobs.startMove(input); }).isEmpty());
    };
    QStringList added;
    if (then == QLatin1String("bin") || then == QLatin1String("earlier build")) {
        const QString moved = m_lib.scalar(QStringLiteral("SELECT file_id FROM folder_2_file WHERE folder_id = ? "
                                                          "AND status = 0;"), {m_nested}).toString();
        QVERIFY(Helper::Delete_File(moved, m_nested, RecordStatus::InBin));
    } else if (then == QLatin1String("folder moved back")) {
        move(m_target, QStringLiteral("Target"), myDocuments());
        move(folderIdByName(QStringLiteral("Target"), myDocuments()), QStringLiteral("Target"), myBooks());
    } else {
        move(folderIdByName(QStringLiteral("Scans"), m_target), QStringLiteral("Scans"), m_nested);
        const QString reused = addFolder(m_lib.userId(), QStringLiteral("Scans"), m_target);
        QVERIFY(!addFile(m_lib, reused, QStringLiteral("n.pdf"), bytesOf(QStringLiteral("n"))).isEmpty());
        added << digestOf(dir(reused) + QStringLiteral("/n.pdf"));
    }
    if (then == QLatin1String("earlier build")) {
        // Steps written before the outcome was: a step of its own for the
        // entry, without it.
        const QJsonArray entries = kept.first().content.value(QStringLiteral("entries")).toArray();
        QCOMPARE(entries.size(), 1);
        QJsonObject step = entries.first().toObject();
        QVERIFY(step.contains(QStringLiteral("outcome")));
        step.remove(QStringLiteral("outcome"));
        QVERIFY(QxTest::writeFile(kept.first().path, QJsonDocument(step).toJson()));
    }

    QVERIFY(FileJobs::recoverInterruptedJobs(m_lib.userId()));
    QVERIFY(!QFileInfo::exists(source));
    expectAgreement();
    QStringList expected = contents(before) + added;
    expected.sort();
    QCOMPARE(contents(census(m_lib)), expected);
}

void TestFileJobs::jobOutlivingItsWindow_data()
{
    QTest::addColumn<QString>("job");      // move, restore, delete
    QTest::addColumn<QString>("point");    // where the job is held
    QTest::addColumn<QString>("meanwhile"); // released, next user, same user, stopped
    QTest::addColumn<bool>("done");        // the job changed its user's library
    QTest::addColumn<QStringList>("free"); // names in My Documents no job keeps afterwards
    const QStringList none;
    const QStringList both{"r.pdf", "q.pdf"};
    QTest::newRow("move released, next user signed in") << "move" << "copy" << "released" << false << none;
    QTest::newRow("move on its entry as the next user signs in") << "move" << "copy" << "next user" << true << none;
    // Its step, still open, is its own: the journal settled at that sign-in
    // leaves it alone.
    QTest::newRow("move on its entry as the same user signs in again")
        << "move" << "copied" << "same user" << true << none;
    QTest::newRow("restore released before its writes, next user signed in")
        << "restore" << "restore" << "released" << false << both;
    QTest::newRow("restore before its writes as the next user signs in")
        << "restore" << "restore" << "next user" << true << none;
    QTest::newRow("restore stopped before it starts") << "restore" << "" << "stopped" << false << both;
    QTest::newRow("restore stopped on its first placement")
        << "restore" << "copy" << "stopped" << true << QStringList{"q.pdf"};
    QTest::newRow("delete released before its writes, next user signed in")
        << "delete" << "delete-planned" << "released" << false << none;
    QTest::newRow("delete stopped before it starts") << "delete" << "" << "stopped" << false << none;
}

// A job the window left behind (it closed, the user signed out) may still
// be on an entry, or not even started, when the next user's library is
// opened, with the same built-in folders and the same file numbers. It
// stores nothing once stopped, never in another user's library, and gives
// back the names it kept for what it did not do.
void TestFileJobs::jobOutlivingItsWindow()
{
    QFETCH(QString, job);
    QFETCH(QString, point);
    QFETCH(QString, meanwhile);
    QFETCH(bool, done);
    QFETCH(QStringList, free);
    const QString user = m_lib.userId();
    const QString db = m_lib.databasePath();
    // Restored into My Documents: their folder is gone.
    const QStringList placed{QStringLiteral("r.pdf"), QStringLiteral("q.pdf")};
    if (job != QLatin1String("move")) {
        QVERIFY(Helper::Delete_File(m_looseFile, myDocuments(), RecordStatus::InBin));
        for (const QString& name : placed) {
            const QString id = addFile(m_lib, m_nested, name, bytesOf(name));
            QVERIFY(Helper::Delete_File(id, m_nested, RecordStatus::InBin));
        }
        QVERIFY(Helper::Delete_FolderInfo(m_nested, RecordStatus::Deleted));
    }
    const Census before = census(m_lib);
    auto links = [](const QString& database) {
        QList<QVariantList> out;
        UserLibrary::run(database, QStringLiteral("SELECT file_id, folder_id, status FROM folder_2_file ORDER BY id;"),
                         {}, &out);
        QStringList text;
        for (const QVariantList& row : out)
            text << QStringLiteral("%1 %2 %3").arg(row.at(0).toString(), row.at(1).toString(), row.at(2).toString());
        return text;
    };
    const QStringList linksBefore = links(db);

    std::atomic_bool reached{false};
    std::atomic_bool goOn{false};
    JobDisk::setCheckpointHook([&](const QString& at) {
        if (at != point || reached.exchange(true))
            return;
        const QDeadlineTimer bound(kJobTimeoutMs);
        while (!goOn && !bound.hasExpired())
            QThread::msleep(5);
    });
    auto* pane = new QObject;
    QPointer<FileJobs> jobs = new FileJobs(user, pane);
    QSignalSpy ended(jobs.data(), &FileJobs::signalProcesEnd);
    if (meanwhile == QLatin1String("stopped") && point.isEmpty())
        jobs->stop();
    if (job == QLatin1String("move")) {
        jobs->startMove(looseFileTo(myBooks()));
    } else if (job == QLatin1String("restore")) {
        RestoreInput input;
        input.fileIds << m_looseFile;
        for (const QVariantList& row : m_lib.rows(QStringLiteral("SELECT file_id FROM folder_2_file WHERE folder_id = ? "
                                                                 "ORDER BY id;"), {m_nested}))
            input.fileIds << row.at(0).toString();
        input.fileFolderIds = QStringList{myDocuments(), m_nested, m_nested};
        input.fileNames = QStringList{QStringLiteral("a.pdf")} + placed;
        jobs->startRestore(input);
    } else {
        DeleteInput input;
        input.fileIds << m_looseFile;
        input.fileFolderIds << myDocuments();
        input.fileNames << QStringLiteral("a.pdf");
        jobs->startDeleteCompletely(input);
    }
    if (!point.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(reached.load(), kJobTimeoutMs);
        if (meanwhile == QLatin1String("stopped")) {
            jobs->stop();
        } else if (meanwhile == QLatin1String("same user")) {
            QVERIFY(FileJobs::recoverInterruptedJobs(user));
        } else {
            if (meanwhile == QLatin1String("released")) {
                jobs->releaseWhenDone();
                delete pane;
                pane = nullptr;
            }
            // The next user: a.pdf in My Books as well, and in the bin of My
            // Documents under the same file number.
            QVERIFY(m_lib.switchUser(QStringLiteral("next_user")));
            m_lib.clearRows();
            QDir(m_lib.userFolder() + QStringLiteral("/My Folder")).removeRecursively();
            for (const char* name : {"s.pdf", "i.pdf", "d.pdf", "a.pdf"})
                QVERIFY(!addFile(m_lib, myDocuments(), QLatin1String(name), QByteArray("next user's ") + name).isEmpty());
            QVERIFY(Helper::Delete_File(m_looseFile, myDocuments(), RecordStatus::InBin));
            QVERIFY(!addFile(m_lib, myBooks(), QStringLiteral("a.pdf"), "next user's a.pdf in My Books").isEmpty());
        }
    }
    const Census nextBefore = census(m_lib);
    const QStringList nextLinks = links(m_lib.databasePath());
    goOn = true;
    if (pane) {
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() == 1, kJobTimeoutMs);
        QVERIFY(jobs->waitForJobs(kJobTimeoutMs));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(jobs.isNull(), kJobTimeoutMs);
    }
    // The next user's library is as they left it.
    if (m_lib.userId() != user) {
        QCOMPARE(links(m_lib.databasePath()), nextLinks);
        QCOMPARE(census(m_lib).known, nextBefore.known);
        QVERIFY(m_lib.switchUser(user));
    }
    delete pane;
    JobDisk::setCheckpointHook(nullptr);
    expectAgreement();
    // Its own library: changed only by a job that went on.
    QCOMPARE(links(db) != linksBefore, done);
    if (job != QLatin1String("delete") || !done)
        QCOMPARE(contents(census(m_lib)), contents(before));
    // The names kept in My Documents for what was not placed are free again.
    for (const QString& name : free) {
        const QString kept = JobDisk::reserveFreeName(name, dir(myDocuments()), {});
        JobDisk::releaseName(dir(myDocuments()) + QLatin1Char('/') + kept);
        QCOMPARE(kept, name);
    }
}

QTEST_GUILESS_MAIN(TestFileJobs)
#include "tst_filejobs.moc"
