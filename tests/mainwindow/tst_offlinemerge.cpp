// A library made offline on a machine, then an account with a library of
// its own signed in on it: the merge offered in place of the first round,
// accepted or declined, cut off by a kill and run again, and fed an offline
// database it cannot read. Rounds run against the stand-in, and a second
// device of the account checks what reached the cloud.
#include "core/helper.h"
#include "core/nethelper.h"
#include "filebrowser/jobs/jobdisk.h"
#include "library/librarycodes.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/offlinemerge.h"
#include "mainwindow/offlinemergejob.h"
#include "mainwindow/syncrounds.h"
#include "filebrowser/folderwidget.h"
#include "tests/support/localcloud.h"
#include "tests/support/testsupport.h"
#include "tests/sync/rounddriver.h"
#include "widgets/sysnprocesswidget.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QHash>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>

#ifndef MERGE_CHILD
#define MERGE_CHILD "offlinemergechild"
#endif

namespace {

const int kWait = 120000;
const QString kDocs = QString::fromLatin1(LibraryIds::MyDocuments);
const QString kScans = QString::fromLatin1(LibraryIds::MyScans);
const QString kRoot = QString::fromLatin1(LibraryIds::Root);

// What the offline user made: three folder levels below My Documents, a
// folder at the top, files at every level, names the account also holds.
const QStringList kOfflineFiles = {
    QStringLiteral("/My Folder/My Documents/report.png"),
    QStringLiteral("/My Folder/My Documents/Projects/plan.png"),
    QStringLiteral("/My Folder/My Documents/Projects/2024/budget.png"),
    QStringLiteral("/My Folder/My Documents/Projects/2024/Q1/q1.png"),
    QStringLiteral("/My Folder/My Scans/scan.png"),
    QStringLiteral("/My Folder/Letters/letter.png"),
};

// The union: the account's own entries, the offline ones, clashing names
// numbered.
const QStringList kUnionFiles = {
    QStringLiteral("/My Folder/Letters/letter.png"),
    QStringLiteral("/My Folder/My Documents/Projects/2024/Q1/q1.png"),
    QStringLiteral("/My Folder/My Documents/Projects/2024/budget.png"),
    QStringLiteral("/My Folder/My Documents/Projects/plan.png"),
    QStringLiteral("/My Folder/My Documents/Projects/old.png"),
    QStringLiteral("/My Folder/My Documents/report-1.png"),
    QStringLiteral("/My Folder/My Documents/report.png"),
    QStringLiteral("/My Folder/My Scans/scan-1.png"),
    QStringLiteral("/My Folder/My Scans/scan.png"),
};
const QStringList kAccountFiles = {
    QStringLiteral("/My Folder/My Documents/Projects/old.png"),
    QStringLiteral("/My Folder/My Documents/report.png"),
    QStringLiteral("/My Folder/My Scans/scan.png"),
};
const QStringList kUnionFolders = {
    QStringLiteral("/My Folder/Letters"),
    QStringLiteral("/My Folder/My Documents/Projects"),
    QStringLiteral("/My Folder/My Documents/Projects/2024"),
    QStringLiteral("/My Folder/My Documents/Projects/2024/Q1"),
};

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

QString digestOf(const QString& path)
{
    return QString::fromLatin1(QCryptographicHash::hash(QxTest::readFile(path), QCryptographicHash::Sha256).toHex());
}

// Live folders of a database as paths of names, keyed by id.
QHash<QString, QString> folderPaths(const QString& db)
{
    QHash<QString, QStringList> rows;
    for (const QVariantList& row :
         SyncTest::rows(db, QStringLiteral("SELECT id, folder_name, parent_id FROM folder_info WHERE status = 0;")))
        rows.insert(row.value(0).toString(), {row.value(1).toString(), row.value(2).toString()});
    QHash<QString, QString> paths;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        QString path;
        QString id = it.key();
        for (int depth = 0; depth < 64 && rows.contains(id); ++depth) {
            path.prepend(QLatin1Char('/') + rows.value(id).value(0));
            id = rows.value(id).value(1);
        }
        paths.insert(it.key(), id == kRoot ? QStringLiteral("/My Folder") + path : QStringLiteral("?") + path);
    }
    paths.insert(kRoot, QStringLiteral("/My Folder"));
    return paths;
}

QStringList liveFolders(const QString& db)
{
    QStringList out;
    const QHash<QString, QString> paths = folderPaths(db);
    for (auto it = paths.cbegin(); it != paths.cend(); ++it) {
        if (!it.key().startsWith(QLatin1String("qx000000")))
            out << it.value();
    }
    out.sort();
    return out;
}

// Every live file as its folder's path and its name: comparable between
// devices, whether or not the bytes are there.
QStringList liveFiles(const QString& db)
{
    const QHash<QString, QString> paths = folderPaths(db);
    QStringList out;
    for (const QVariantList& row :
         SyncTest::rows(db, QStringLiteral("SELECT a.folder_id, b.file_name FROM folder_2_file a "
                                           "JOIN file_info b ON a.file_id = b.id WHERE a.status = 0;")))
        out << paths.value(row.value(0).toString(), QStringLiteral("?")) + QLatin1Char('/') + row.value(1).toString();
    out.sort();
    return out;
}

QStringList liveSigns(const QString& db)
{
    QStringList out;
    for (const QVariantList& row :
         SyncTest::rows(db, QStringLiteral("SELECT sign_image_path FROM sign_info WHERE status = 0;")))
        out << row.value(0).toString();
    out.sort();
    return out;
}

// Files below a folder, hidden ones included, with their digests; not the
// database's own side files, which come and go with its connections.
QStringList filesBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String("-wal")) || path.endsWith(QLatin1String("-shm")))
            continue;
        out << path.mid(folder.size()) + QLatin1Char(' ') + digestOf(path);
    }
    out.sort();
    return out;
}

struct Scenario {
    QString user;
    QString offlineId;
    std::unique_ptr<SyncClient> machine; // the offline library and then the account
    std::unique_ptr<SyncClient> other;   // a second device of the account
    QHash<QString, QString> offlineDigests;
    QString offlineFolder() const { return machine->dataRoot() + QStringLiteral("/Quorlix_Files/") + offlineId; }
};

} // namespace

class TestOfflineMerge : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void acceptedMergeReachesAnotherDevice();
    void declineKeepsBothApart();
    void killedHalfwayThenRunAgain_data();
    void killedHalfwayThenRunAgain();
    void unreadableOfflineDatabase_data();
    void unreadableOfflineDatabase();
    void offerChecks_data();
    void offerChecks();
    void unplacedEntriesStayOffline();
    void copyOutlivingItsWindow();
    void windowOffersInPlaceOfItsFirstRound();
    void windowMergeCutShort_data();
    void windowMergeCutShort();
    void windowMergeWaitsForSignatureUpload();
    void copiedFileCountedAsUploaded_data();
    void copiedFileCountedAsUploaded();

private:
    bool makeScenario(const QString& tag, Scenario& s);
    // The merge wired to the machine's rounds as the main window wires it.
    std::unique_ptr<OfflineMerge> wire(Scenario& s);
    void press(QWidget* dialog, const char* button);
    void checkUnion(const Scenario& s);

    QxTest::LocalCloud m_cloud;
    SyncTest::Environment m_env;
    QWidget m_window;
    int m_count = 0;
};

void TestOfflineMerge::initTestCase()
{
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    QVERIFY(m_env.setUp(&m_cloud));
    NetHelper::setTransferTimeout(kWait);
    Helper::setUploadWaitTimeout(kWait);
}

bool TestOfflineMerge::makeScenario(const QString& tag, Scenario& s)
{
    const int n = ++m_count;
    s.user = m_env.signUp(QStringLiteral("merge%1@mail.test").arg(n));
    if (s.user.isEmpty())
        return false;

    // The account's library, made and pushed on another device.
    s.other = m_env.newClient(QStringLiteral("other %1.%2").arg(tag).arg(n));
    if (!s.other->activate(s.user))
        return false;
    const QString projects = SyncTest::addFolder(QStringLiteral("Projects"), kDocs);
    if (projects.isEmpty()
        || SyncTest::importFile(*s.other, kDocs, QStringLiteral("/My Folder/My Documents"), QStringLiteral("report.png"), 101).isEmpty()
        || SyncTest::importFile(*s.other, projects, QStringLiteral("/My Folder/My Documents/Projects"), QStringLiteral("old.png"), 102).isEmpty()
        || SyncTest::importFile(*s.other, kScans, QStringLiteral("/My Folder/My Scans"), QStringLiteral("scan.png"), 103).isEmpty()
        || !SyncTest::addSignature(*s.other, QStringLiteral("sig.png"), 104) || !s.other->driver()->runRound(true)
        || !SyncTest::pending(s.other->databasePath()).isEmpty())
        return false;
    s.other->deactivate();

    // The offline library on the machine.
    s.machine = m_env.newClient(QStringLiteral("machine %1.%2").arg(tag).arg(n));
    s.offlineId = Helper::buildOfflineUserId();
    if (!s.machine->activate(s.offlineId, false))
        return false;
    const QString offProjects = SyncTest::addFolder(QStringLiteral("Projects"), kDocs);
    const QString year = SyncTest::addFolder(QStringLiteral("2024"), offProjects);
    const QString quarter = SyncTest::addFolder(QStringLiteral("Q1"), year);
    const QString letters = SyncTest::addFolder(QStringLiteral("Letters"), kRoot);
    const QHash<QString, QString> folderOf = {
        {QStringLiteral("/My Folder/My Documents"), kDocs},
        {QStringLiteral("/My Folder/My Documents/Projects"), offProjects},
        {QStringLiteral("/My Folder/My Documents/Projects/2024"), year},
        {QStringLiteral("/My Folder/My Documents/Projects/2024/Q1"), quarter},
        {QStringLiteral("/My Folder/My Scans"), kScans},
        {QStringLiteral("/My Folder/Letters"), letters},
    };
    int seed = 1;
    for (const QString& file : kOfflineFiles) {
        const QString dir = file.left(file.lastIndexOf(QLatin1Char('/')));
        if (SyncTest::importFile(*s.machine, folderOf.value(dir), dir, file.mid(dir.size() + 1), seed++).isEmpty())
            return false;
        s.offlineDigests.insert(file, digestOf(s.machine->userFolder() + file));
    }
    for (const char* sign : {"sig.png", "mine.png"}) {
        if (!SyncTest::addSignature(*s.machine, QString::fromLatin1(sign), seed++))
            return false;
        const QString path = QStringLiteral("/Sign/") + QString::fromLatin1(sign);
        s.offlineDigests.insert(path, digestOf(s.machine->userFolder() + path));
    }
    if (!Helper::WriteUserSettingConfIni(QStringLiteral("Base"), QStringLiteral("OfflineUserId"), s.offlineId))
        return false;

    // Then the account signs in on the machine, where it had made a
    // signature of the same name before (pulled ones stay in the cloud).
    return s.machine->activate(s.user) && SyncTest::addSignature(*s.machine, QStringLiteral("sig.png"), 99);
}

std::unique_ptr<OfflineMerge> TestOfflineMerge::wire(Scenario& s)
{
    auto merge = std::make_unique<OfflineMerge>(s.user, &m_window);
    RoundDriver* rounds = s.machine->driver();
    connect(merge.get(), &OfflineMerge::startRound, rounds, &RoundDriver::slotSysn);
    connect(rounds, &RoundDriver::middleStep, merge.get(), &OfflineMerge::roundHalfway);
    OfflineMerge* m = merge.get();
    connect(rounds, &RoundDriver::roundSettled, m, [m](int, bool, int result) { m->roundEnded(result); });
    connect(rounds, &RoundDriver::connectionLost, m, &OfflineMerge::connectionLost);
    return merge;
}

void TestOfflineMerge::press(QWidget* dialog, const char* button)
{
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), kWait);
    auto* target = dialog->findChild<QToolButton*>(QString::fromLatin1(button));
    QVERIFY(target);
    target->click();
}

// The machine's account library holds the union, its disk the offline bytes
// under their new names, and nothing of the offline library is left.
void TestOfflineMerge::checkUnion(const Scenario& s)
{
    const QString db = s.machine->databasePath();
    QCOMPARE(liveFolders(db), kUnionFolders);
    QCOMPARE(liveFiles(db), sorted(kUnionFiles));
    QCOMPARE(liveSigns(db).size(), 4);
    const QHash<QString, QString> placedAt = {
        {QStringLiteral("/My Folder/My Documents/report.png"), QStringLiteral("/My Folder/My Documents/report-1.png")},
        {QStringLiteral("/My Folder/My Scans/scan.png"), QStringLiteral("/My Folder/My Scans/scan-1.png")},
        {QStringLiteral("/Sign/sig.png"), QStringLiteral("/Sign/sig-1.png")},
    };
    for (auto it = s.offlineDigests.cbegin(); it != s.offlineDigests.cend(); ++it) {
        const QString dest = placedAt.value(it.key(), it.key());
        QVERIFY2(digestOf(s.machine->userFolder() + dest) == it.value(), qPrintable(dest));
    }
    QVERIFY(liveSigns(db).contains(QStringLiteral("/Sign/sig.png")));
    QVERIFY(liveSigns(db).contains(QStringLiteral("/Sign/sig-1.png")));
    QVERIFY(liveSigns(db).contains(QStringLiteral("/Sign/mine.png")));
    for (const QString& file : filesBelow(s.machine->userFolder()))
        QVERIFY2(!file.contains(QLatin1String(".merging-")), qPrintable(file));
    QVERIFY(!QFileInfo::exists(s.offlineFolder()));
    QVERIFY(!QFileInfo::exists(s.offlineFolder() + QStringLiteral(".merged")));
    QCOMPARE(OfflineMergeJob::readOfflineId(), QString());
    QVERIFY(SyncTest::integrityOk(db));
}

void TestOfflineMerge::acceptedMergeReachesAnotherDevice()
{
    Scenario s;
    QVERIFY(makeScenario(QStringLiteral("accept"), s));
    auto merge = wire(s);
    QSignalSpy masks(merge.get(), &OfflineMerge::showMask);
    QSignalSpy unmasks(merge.get(), &OfflineMerge::closeMask);
    QSignalSpy succeeded(merge.get(), &OfflineMerge::mergeSucceeded);
    QSignalSpy progress(merge.get(), &OfflineMerge::progressShown);

    QVERIFY(merge->offerInsteadOfRound());
    QCOMPARE(merge->state(), OfflineMerge::MERGE_OFFERED);
    QVERIFY(merge->hidesSyncToast());
    QCOMPARE(masks.count(), 1);
    QVERIFY(!merge->offerInsteadOfRound()); // only once per window
    press(merge->askDialog(), "SysnProcessConfirmButton");

    QTRY_COMPARE_WITH_TIMEOUT(merge->state(), OfflineMerge::MERGE_DONE, kWait);
    QCOMPARE(succeeded.count(), 1);
    QVERIFY(merge->completedDialog()->isVisible());
    QVERIFY(!merge->uploadingDialog()->isVisible());
    QCOMPARE(merge->uploadingDialog()->message(), QStringLiteral("Uploading... 100%"));
    // 10 when the copy starts, up to 20 over the folders, 40 over the files,
    // 50 over the signatures, 75 between the upload round's halves, 100.
    QList<int> shown;
    for (const QList<QVariant>& call : progress)
        shown << call.at(0).toInt();
    QVERIFY(std::is_sorted(shown.cbegin(), shown.cend()));
    for (int milestone : {10, 20, 40, 50, 75, 100})
        QVERIFY2(shown.contains(milestone), qPrintable(QString::number(milestone)));
    QCOMPARE(shown.first(), 10);
    QCOMPARE(shown.last(), 100);
    QCOMPARE(shown.mid(shown.indexOf(50)), (QList<int>{50, 75, 100}));
    QVERIFY(merge->lastOutcome().kept.isEmpty());
    QCOMPARE(unmasks.count(), 0); // the mask stays until "Done"
    press(merge->completedDialog(), "SysnProcessConfirmButton");
    QCOMPARE(unmasks.count(), 1);
    QVERIFY(!merge->hidesSyncToast());

    checkUnion(s);
    // The push-first round that ended the merge sent everything.
    QCOMPARE(SyncTest::pending(s.machine->databasePath()), QStringList());
    const QStringList machineView = SyncTest::snapshot(s.machine->databasePath());
    s.machine->deactivate();

    QVERIFY(s.other->activate(s.user));
    QVERIFY(s.other->driver()->runRound(false));
    QCOMPARE(liveFolders(s.other->databasePath()), kUnionFolders);
    QCOMPARE(liveFiles(s.other->databasePath()), sorted(kUnionFiles));
    QCOMPARE(liveSigns(s.other->databasePath()).size(), 4);
    QCOMPARE(SyncTest::snapshot(s.other->databasePath()), machineView);
}

void TestOfflineMerge::declineKeepsBothApart()
{
    Scenario s;
    QVERIFY(makeScenario(QStringLiteral("decline"), s));
    const QStringList offlineBefore = filesBelow(s.offlineFolder());
    auto merge = wire(s);
    QSignalSpy ended(s.machine->driver(), &RoundDriver::roundEnded);
    QSignalSpy unmasks(merge.get(), &OfflineMerge::closeMask);

    QVERIFY(merge->offerInsteadOfRound());
    press(merge->askDialog(), "SysnProcessCancelButtonl");
    QCOMPARE(merge->state(), OfflineMerge::MERGE_SKIPPED);
    QCOMPARE(unmasks.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWait);
    QVERIFY(!merge->uploadingDialog());

    // The account as it was, the offline library and its id as they were:
    // the next sign-in asks again.
    QCOMPARE(liveFiles(s.machine->databasePath()), sorted(kAccountFiles));
    QCOMPARE(liveFolders(s.machine->databasePath()), QStringList{QStringLiteral("/My Folder/My Documents/Projects")});
    QCOMPARE(filesBelow(s.offlineFolder()), offlineBefore);
    QCOMPARE(OfflineMergeJob::readOfflineId(), s.offlineId);
    OfflineMerge nextSignIn(s.user, &m_window);
    QVERIFY(nextSignIn.offerInsteadOfRound());
    QVERIFY(nextSignIn.askDialog() && nextSignIn.askDialog()->isVisible());
    nextSignIn.askDialog()->close();
    s.machine->deactivate();

    QVERIFY(s.other->activate(s.user));
    QVERIFY(s.other->driver()->runRound(false));
    QCOMPARE(liveFiles(s.other->databasePath()), sorted(kAccountFiles));
    Helper::WriteUserSettingConfIni(QStringLiteral("Base"), QStringLiteral("OfflineUserId"), QString());
}

void TestOfflineMerge::killedHalfwayThenRunAgain_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<int>("pass");
    // Folder made on disk, not yet recorded.
    QTest::newRow("folder made") << QStringLiteral("merge-folder-made") << 2;
    // A copy complete beside its place, not yet moved in.
    QTest::newRow("file copied") << QStringLiteral("copy") << 3;
    // Moved into place, no record.
    QTest::newRow("file placed") << QStringLiteral("merge-placed") << 4;
    // Recorded, not yet in the ledger.
    QTest::newRow("file recorded") << QStringLiteral("merge-recorded") << 2;
    // A signature recorded, not in the ledger.
    QTest::newRow("signature recorded") << QStringLiteral("merge-recorded") << 7;
    // Everything merged, the offline folder renamed for removal.
    QTest::newRow("library retired") << QStringLiteral("merge-retired") << 1;
}

void TestOfflineMerge::killedHalfwayThenRunAgain()
{
    QFETCH(QString, point);
    QFETCH(int, pass);
    Scenario s;
    QVERIFY(makeScenario(QStringLiteral("kill"), s));
    QVERIFY(s.machine->driver()->runRound(false)); // the round before the copy job

    const QStringList args = {m_env.installFolder(), s.machine->dataRoot(), s.user};
    QProcess child;
    child.start(QStringLiteral(MERGE_CHILD), args + QStringList{point, QString::number(pass)});
    QVERIFY(child.waitForStarted(kWait));
    QByteArray said;
    QDeadlineTimer deadline(kWait);
    while (!said.contains("at " + point.toUtf8()) && child.state() == QProcess::Running && !deadline.hasExpired()) {
        child.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
        said += child.readAllStandardOutput();
    }
    QVERIFY2(said.contains("at " + point.toUtf8()), said.constData());
    child.kill();
    QVERIFY(child.waitForFinished(kWait));

    QProcess again;
    again.start(QStringLiteral(MERGE_CHILD), args + QStringList{QStringLiteral("none"), QStringLiteral("0")});
    QVERIFY(again.waitForFinished(kWait));
    QVERIFY2(again.exitCode() == 0, again.readAll().constData());
    checkUnion(s);

    // And what it copied goes up in the next round like any other change.
    QVERIFY(s.machine->driver()->runRound(true));
    QCOMPARE(SyncTest::pending(s.machine->databasePath()), QStringList());
    s.machine->deactivate();
}

void TestOfflineMerge::unreadableOfflineDatabase_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("overwritten with noise") << QStringLiteral("noise");
    QTest::newRow("cut to nothing") << QStringLiteral("empty");
    QTest::newRow("locked by another program") << QStringLiteral("locked");
}

void TestOfflineMerge::unreadableOfflineDatabase()
{
    QFETCH(QString, damage);
    Scenario s;
    QVERIFY(makeScenario(QStringLiteral("bad"), s));
    const QString offlineDb = OfflineMergeJob::offlineDatabase(s.offlineId);
    QVERIFY(QFileInfo::exists(offlineDb));
    QSqlDatabase locker;
    if (damage == QLatin1String("noise")) {
        QByteArray noise(int(QFileInfo(offlineDb).size()), 'x');
        QVERIFY(QxTest::writeFile(offlineDb, noise));
    } else if (damage == QLatin1String("empty")) {
        QVERIFY(QxTest::writeFile(offlineDb, QByteArray()));
    } else {
        locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        locker.setDatabaseName(offlineDb);
        QVERIFY(locker.open());
        QSqlQuery lock(locker);
        QVERIFY(lock.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE;")));
        QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE;")));
        QVERIFY(lock.exec(QStringLiteral("UPDATE folder_info SET status = status WHERE 0;")));
    }
    const QStringList offlineBefore = filesBelow(s.offlineFolder());

    auto merge = wire(s);
    QSignalSpy failed(merge.get(), &OfflineMerge::mergeFailed);
    QVERIFY(merge->offerInsteadOfRound());
    press(merge->askDialog(), "SysnProcessConfirmButton");
    QTRY_COMPARE_WITH_TIMEOUT(merge->state(), OfflineMerge::MERGE_FAILED, kWait);
    QCOMPARE(failed.count(), 1);
    QVERIFY(merge->failedDialog()->isVisible());
    QCOMPARE(merge->failedDialog()->message(), OfflineMerge::failureText(OfflineMergeJob::Failure::Unreadable));
    QVERIFY(!merge->uploadingDialog()->isVisible());

    // Neither library lost anything, nor gained anything: the account holds
    // what its first round pulled.
    QCOMPARE(filesBelow(s.offlineFolder()), offlineBefore);
    QCOMPARE(OfflineMergeJob::readOfflineId(), s.offlineId);
    QCOMPARE(liveFiles(s.machine->databasePath()), sorted(kAccountFiles));
    QVERIFY(SyncTest::integrityOk(s.machine->databasePath()));

    if (damage == QLatin1String("locked")) {
        // Once the other program lets go, "Try again" merges it all.
        QSqlQuery(locker).exec(QStringLiteral("ROLLBACK;"));
        locker.close();
        locker = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("locker"));
        press(merge->failedDialog(), "SysnProcessConfirmButton");
        QTRY_COMPARE_WITH_TIMEOUT(merge->state(), OfflineMerge::MERGE_DONE, kWait);
        checkUnion(s);
    } else {
        press(merge->failedDialog(), "SysnProcessCancelButtonl");
        QCOMPARE(merge->state(), OfflineMerge::MERGE_FAILED);
        Helper::WriteUserSettingConfIni(QStringLiteral("Base"), QStringLiteral("OfflineUserId"), QString());
    }
    s.machine->deactivate();
}

void TestOfflineMerge::offerChecks_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("offlineFolderStays");
    QTest::newRow("no offline id") << QStringLiteral("none") << false << true;
    QTest::newRow("id that climbs out") << QStringLiteral("climb") << false << true;
    QTest::newRow("the account's own id") << QStringLiteral("account") << false << true;
    QTest::newRow("offline folder gone") << QStringLiteral("gone") << false << false;
    QTest::newRow("offline database gone") << QStringLiteral("nodb") << false << false;
    QTest::newRow("offline library there") << QStringLiteral("there") << true << true;
}

void TestOfflineMerge::offerChecks()
{
    QFETCH(QString, setting);
    QFETCH(bool, asks);
    QFETCH(bool, offlineFolderStays);
    auto client = m_env.newClient(QStringLiteral("offer %1").arg(setting));
    const QString offlineId = Helper::buildOfflineUserId();
    QVERIFY(client->activate(offlineId, false));
    QVERIFY(QxTest::writeFile(client->userFolder() + QStringLiteral("/My Folder/My Documents/kept.txt"), "kept"));
    const QString offline = client->userFolder();
    // An account whose own folder sits beside it.
    const QString account = QStringLiteral("qxlu") + QStringLiteral("ACCOUNT%1").arg(m_count++, 3, 10, QLatin1Char('0'));
    QVERIFY(client->activate(account, false));
    QVERIFY(QxTest::writeFile(client->userFolder() + QStringLiteral("/My Folder/mine.txt"), "mine"));
    const QStringList accountBefore = filesBelow(client->userFolder());

    QString id = offlineId;
    if (setting == QLatin1String("none"))
        id.clear();
    else if (setting == QLatin1String("climb"))
        id = QStringLiteral("../") + QFileInfo(client->dataRoot()).fileName() + QStringLiteral("/Quorlix_Files/") + offlineId;
    else if (setting == QLatin1String("account"))
        id = account;
    else if (setting == QLatin1String("gone"))
        QVERIFY(QDir(offline).rename(offline, offline + QStringLiteral("-elsewhere")));
    else if (setting == QLatin1String("nodb"))
        QVERIFY(QFile::remove(OfflineMergeJob::offlineDatabase(offlineId)));
    QVERIFY(Helper::WriteUserSettingConfIni(QStringLiteral("Base"), QStringLiteral("OfflineUserId"), id));

    OfflineMerge merge(account, &m_window);
    QSignalSpy rounds(&merge, &OfflineMerge::startRound);
    QSignalSpy masks(&merge, &OfflineMerge::showMask);
    QSignalSpy unmasks(&merge, &OfflineMerge::closeMask);
    QVERIFY(merge.offerInsteadOfRound());
    QCOMPARE(masks.count(), 1);
    if (asks) {
        QCOMPARE(merge.state(), OfflineMerge::MERGE_OFFERED);
        QVERIFY(merge.askDialog() && merge.askDialog()->isVisible());
        QCOMPARE(rounds.count(), 0);
        QCOMPARE(unmasks.count(), 0);
        QCOMPARE(OfflineMergeJob::readOfflineId(), offlineId);
        merge.askDialog()->close();
    } else {
        QCOMPARE(merge.state(), OfflineMerge::MERGE_SKIPPED);
        QVERIFY(!merge.askDialog());
        QCOMPARE(rounds.count(), 1);
        QCOMPARE(rounds.at(0).at(0).toBool(), false);
        QCOMPARE(unmasks.count(), 1);
        QCOMPARE(OfflineMergeJob::readOfflineId(), QString());
    }
    QCOMPARE(QFileInfo::exists(offline + QStringLiteral("/My Folder/My Documents/kept.txt"))
                 || QFileInfo::exists(offline + QStringLiteral("-elsewhere/My Folder/My Documents/kept.txt")),
             offlineFolderStays || setting == QLatin1String("gone"));
    QCOMPARE(QFileInfo::exists(offline), offlineFolderStays);
    QCOMPARE(filesBelow(client->userFolder()), accountBefore);
    Helper::WriteUserSettingConfIni(QStringLiteral("Base"), QStringLiteral("OfflineUserId"), QString());
}

// Entries the job cannot place (here a folder whose parent row is gone) are
// reported and left in the offline library with its id; once they can be
// placed, the next run brings only them.
void TestOfflineMerge::unplacedEntriesStayOffline()
{
    auto client = m_env.newClient(QStringLiteral("unplaced"));
    const QString offlineId = Helper::buildOfflineUserId();
    QVERIFY(client->activate(offlineId, false));
    const QString ghost = SyncTest::addFolder(QStringLiteral("Ghost"), QStringLiteral("gone-parent"));
    QVERIFY(!ghost.isEmpty());
    QVERIFY(!SyncTest::importFile(*client, ghost, QStringLiteral("/My Folder/Ghost"), QStringLiteral("lost.png"), 7).isEmpty());
    QVERIFY(!SyncTest::importFile(*client, kDocs, QStringLiteral("/My Folder/My Documents"), QStringLiteral("fine.png"), 8).isEmpty());
    const QString offlineDb = client->databasePath();
    const QString offline = client->userFolder();
    const QString account = QStringLiteral("unplaced-account");
    QVERIFY(client->activate(account, false));
    QVERIFY(Helper::WriteUserSettingConfIni(QStringLiteral("Base"), QStringLiteral("OfflineUserId"), offlineId));

    OfflineMergeJob::Outcome first = OfflineMergeJob::run(offlineId, account, [](int) {});
    QVERIFY(first.ok());
    QCOMPARE(first.merged, 1);
    QCOMPARE(first.kept, (QStringList{QStringLiteral("folder ") + ghost, QStringLiteral("file /My Folder/Ghost/lost.png")}));
    QVERIFY(!first.libraryRemoved);
    QVERIFY(QFileInfo::exists(offline + QStringLiteral("/My Folder/Ghost/lost.png")));
    QCOMPARE(OfflineMergeJob::readOfflineId(), offlineId);
    QVERIFY(!OfflineMerge::keptText(first.kept.size()).isEmpty());

    // Run again as it is: nothing twice.
    OfflineMergeJob::Outcome second = OfflineMergeJob::run(offlineId, account, [](int) {});
    QCOMPARE(second.kept, first.kept);
    QCOMPARE(liveFiles(client->databasePath()), QStringList{QStringLiteral("/My Folder/My Documents/fine.png")});

    // The folder's parent is found again: the rest comes over, once.
    QVERIFY(SyncTest::rows(offlineDb, QStringLiteral("UPDATE folder_info SET parent_id = ? WHERE id = ?;"),
                           {kDocs, ghost})
                .isEmpty());
    OfflineMergeJob::Outcome third = OfflineMergeJob::run(offlineId, account, [](int) {});
    QVERIFY(third.kept.isEmpty());
    QVERIFY(third.libraryRemoved);
    QCOMPARE(liveFiles(client->databasePath()),
             (QStringList{QStringLiteral("/My Folder/My Documents/Ghost/lost.png"),
                          QStringLiteral("/My Folder/My Documents/fine.png")}));
    QVERIFY(!QFileInfo::exists(offline));
    QCOMPARE(OfflineMergeJob::readOfflineId(), QString());
}

// The copy job is still placing entries when the user signs out and the
// next user's library is opened: what it places goes into the account it was
// started for, nothing into the next user's library.
void TestOfflineMerge::copyOutlivingItsWindow()
{
    auto client = m_env.newClient(QStringLiteral("outliving"));
    const QString offlineId = Helper::buildOfflineUserId();
    QVERIFY(client->activate(offlineId, false));
    const QString letters = SyncTest::addFolder(QStringLiteral("Letters"), kRoot);
    QVERIFY(!SyncTest::importFile(*client, letters, QStringLiteral("/My Folder/Letters"), QStringLiteral("letter.png"), 5)
                 .isEmpty());
    QVERIFY(!SyncTest::importFile(*client, kDocs, QStringLiteral("/My Folder/My Documents"), QStringLiteral("report.png"), 6)
                 .isEmpty());
    QVERIFY(client->activate(QStringLiteral("outliving-account"), false));
    const QString accountDb = client->databasePath();
    QVERIFY(Helper::WriteUserSettingConfIni(QStringLiteral("Base"), QStringLiteral("OfflineUserId"), offlineId));

    // Held once it made the account's first folder.
    const auto reached = std::make_shared<std::atomic<bool>>(false);
    const auto goOn = std::make_shared<std::atomic<bool>>(false);
    const auto letGo = qScopeGuard([goOn] {
        *goOn = true;
        JobDisk::setCheckpointHook(nullptr);
    });
    JobDisk::setCheckpointHook([reached, goOn](const QString& point) {
        if (point != QLatin1String("merge-folder-made") || reached->exchange(true))
            return;
        const QDeadlineTimer bound(kWait);
        while (!*goOn && !bound.hasExpired())
            QThread::msleep(5);
    });
    OfflineMerge merge(QStringLiteral("outliving-account"), &m_window);
    QSignalSpy rounds(&merge, &OfflineMerge::startRound);
    QVERIFY(merge.offerInsteadOfRound());
    press(merge.askDialog(), "SysnProcessConfirmButton");
    // The pull-first round before the copy, as the window runs it.
    merge.roundEnded(SyncRounds::RoundComplete);
    QTRY_VERIFY_WITH_TIMEOUT(*reached, kWait);

    QVERIFY(client->activate(QStringLiteral("outliving-next"), false));
    const QString nextDb = client->databasePath();
    const QStringList nextBefore = liveFolders(nextDb) + liveFiles(nextDb);
    *goOn = true;
    // Its end asks for the round that uploads what it copied.
    QTRY_VERIFY_WITH_TIMEOUT(rounds.contains({true}), kWait);
    QCOMPARE(liveFolders(nextDb) + liveFiles(nextDb), nextBefore);
    QCOMPARE(liveFolders(accountDb), QStringList{QStringLiteral("/My Folder/Letters")});
    QCOMPARE(liveFiles(accountDb), (QStringList{QStringLiteral("/My Folder/Letters/letter.png"),
                                                QStringLiteral("/My Folder/My Documents/report.png")}));
    Helper::WriteUserSettingConfIni(QStringLiteral("Base"), QStringLiteral("OfflineUserId"), QString());
}

// The main window hands its first connected round to the offer, covers
// itself meanwhile, and a lost connection ends the offer.
void TestOfflineMerge::windowOffersInPlaceOfItsFirstRound()
{
    auto client = m_env.newClient(QStringLiteral("window"));
    const QString offlineId = Helper::buildOfflineUserId();
    QVERIFY(client->activate(offlineId, false));
    QVERIFY(!SyncTest::importFile(*client, kDocs, QStringLiteral("/My Folder/My Documents"), QStringLiteral("a.png"), 9).isEmpty());
    const QString account = QStringLiteral("window-account");
    QVERIFY(client->activate(account, false));
    QVERIFY(Helper::WriteUserSettingConfIni(QStringLiteral("Base"), QStringLiteral("OfflineUserId"), offlineId));
    MainWindow::setProcessExit([](int) {});
    const int requestsBefore = m_cloud.lastRequestSeq();
    {
        MainWindow window(account, LOGIN_ACCOUNT, QJsonObject(), nullptr);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        OfflineMerge* merge = window.offlineMerge();
        QVERIFY(merge);
        QCOMPARE(merge->state(), OfflineMerge::MERGE_PENDING);

        window.slotSysn(false);
        QCOMPARE(merge->state(), OfflineMerge::MERGE_OFFERED);
        QVERIFY(!window.mask()->isHidden());
        QVERIFY(merge->askDialog() && merge->askDialog()->isVisible());
        QCOMPARE(merge->askDialog()->parentWidget(), &window);
        // No round was started in its place.
        QCOMPARE(m_cloud.lastRequestSeq(), requestsBefore);

        // A request fails and the network is found gone, as the program
        // learns of a lost connection.
        m_env.setReachable(false);
        QVERIFY(m_cloud.fail(QJsonObject{{"path", "user/queryUserInfo"}, {"mode", "http"}, {"count", 1}}));
        Helper::GetUserInfo();
        QTRY_COMPARE_WITH_TIMEOUT(merge->state(), OfflineMerge::MERGE_FAILED, kWait);
        m_env.setReachable(true);
        m_cloud.clearFailures();
        QVERIFY(window.mask()->isHidden());
        QVERIFY(!merge->askDialog()->isVisible());
        QVERIFY(!merge->offerInsteadOfRound());
    }
    MainWindow::setProcessExit({});
    // Nothing was taken from the offline library: the next sign-in asks.
    QCOMPARE(OfflineMergeJob::readOfflineId(), offlineId);
    QVERIFY(QFileInfo::exists(OfflineMergeJob::offlineDatabase(offlineId)));
    Helper::WriteUserSettingConfIni(QStringLiteral("Base"), QStringLiteral("OfflineUserId"), QString());
}

void TestOfflineMerge::windowMergeCutShort_data()
{
    QTest::addColumn<QString>("round"); // "offer", "pull" (before the copy) or "upload" (after it)
    QTest::addColumn<QString>("fault");
    // The network found gone: no dialog left, the mask hidden. Otherwise the
    // failed dialog tells why and "Try again" finishes the merge.
    QTest::addColumn<bool>("lost");

    QTest::newRow("offer, network unreachable") << "offer" << "unreachable" << true;
    for (const char* round : {"pull", "upload"}) {
        QTest::addRow("%s round, network unreachable", round) << round << "unreachable" << true;
        QTest::addRow("%s round, HTTP 500 and the network gone", round) << round << "lost" << true;
        QTest::addRow("%s round, HTTP 500", round) << round << "http" << false;
        QTest::addRow("%s round, status false", round) << round << "status_false" << false;
    }
}

// A signed-in window as the program wires it, its merge cut short at each
// step by the stand-in's failures: no step counts that did not complete,
// "Upload Completed!" only once the copy is in the cloud, the window never
// left covered, and nothing of either library lost.
void TestOfflineMerge::windowMergeCutShort()
{
    QFETCH(QString, round);
    QFETCH(QString, fault);
    QFETCH(bool, lost);

    const int n = ++m_count;
    const QString user = m_env.signUp(QStringLiteral("cut%1@mail.test").arg(n));
    QVERIFY(!user.isEmpty());
    auto machine = m_env.newClient(QStringLiteral("cut %1").arg(n));
    const QString offlineId = Helper::buildOfflineUserId();
    QVERIFY(machine->activate(offlineId, false));
    const QString letters = SyncTest::addFolder(QStringLiteral("Letters"), kRoot);
    QVERIFY(!SyncTest::importFile(*machine, letters, QStringLiteral("/My Folder/Letters"), QStringLiteral("letter.png"), 5)
                 .isEmpty());
    QVERIFY(!SyncTest::importFile(*machine, kDocs, QStringLiteral("/My Folder/My Documents"), QStringLiteral("report.png"), 6)
                 .isEmpty());
    QVERIFY(SyncTest::addSignature(*machine, QStringLiteral("sig.png"), 7));
    const QString offline = machine->userFolder();
    const QStringList offlineBefore = filesBelow(offline);
    QVERIFY(machine->activate(user, false));
    QVERIFY(Helper::WriteUserSettingConfIni(QStringLiteral("Base"), QStringLiteral("OfflineUserId"), offlineId));
    const QString db = machine->databasePath();
    const QStringList merged = {QStringLiteral("/My Folder/Letters/letter.png"),
                                QStringLiteral("/My Folder/My Documents/report.png")};

    // The faults: a stage of the round before the copy, or the push of the
    // copied files.
    const QString path = round == QLatin1String("pull") ? QStringLiteral("dataSync/pullFolderInfo")
                                                        : QStringLiteral("dataSync/pushFileInfo");
    if (fault != QLatin1String("unreachable")) {
        const QString mode = fault == QLatin1String("status_false") ? fault : QStringLiteral("http");
        QVERIFY(m_cloud.fail(QJsonObject{{"path", path}, {"mode", mode}, {"httpStatus", 500}, {"count", -1}}));
    }
    QObject scope;
    if (fault == QLatin1String("lost")) {
        connect(Helper::getInstance(), &Helper::signalExternalHttpData, &scope, [this](QString, int code) {
            if (code != 200)
                m_env.setReachable(false);
        });
    }
    if (round == QLatin1String("offer"))
        m_env.setReachable(false);

    MainWindow::setProcessExit([](int) {});
    {
        MainWindow window(user, LOGIN_ACCOUNT, QJsonObject(), nullptr);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        OfflineMerge* merge = window.offlineMerge();
        QSignalSpy succeeded(merge, &OfflineMerge::mergeSucceeded);
        QSignalSpy states(merge, &OfflineMerge::stateChanged);
        if (round == QLatin1String("upload") && fault == QLatin1String("unreachable")) {
            // Gone as the copy job hands over to the upload.
            connect(merge, &OfflineMerge::progressShown, &scope, [this](int percent) {
                if (percent == 50)
                    m_env.setReachable(false);
            });
        }
        // Its first round, shortly after it shows, is the offer.
        window.show();
        if (round == QLatin1String("offer")) {
            QTRY_COMPARE_WITH_TIMEOUT(merge->state(), OfflineMerge::MERGE_FAILED, kWait);
            QVERIFY(!merge->askDialog());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(merge->askDialog() && merge->askDialog()->isVisible(), kWait);
            QVERIFY(!window.mask()->isHidden());
            if (round == QLatin1String("pull") && fault == QLatin1String("unreachable"))
                m_env.setReachable(false);
            press(merge->askDialog(), "SysnProcessConfirmButton");
            QTRY_COMPARE_WITH_TIMEOUT(merge->state(), OfflineMerge::MERGE_FAILED, kWait);
        }
        QCOMPARE(succeeded.count(), 0);
        QVERIFY(!states.contains({int(OfflineMerge::MERGE_DONE)}));
        QVERIFY(!merge->completedDialog() || !merge->completedDialog()->isVisible());
        // Copied only after a complete round before it.
        const bool copied = round == QLatin1String("upload");
        QCOMPARE(states.contains({int(OfflineMerge::MERGE_COPYING)}), copied);
        for (const QString& file : merged)
            QCOMPARE(liveFiles(db).contains(file), copied);
        QCOMPARE(QFileInfo::exists(offline), !copied);
        if (!copied) {
            QCOMPARE(filesBelow(offline), offlineBefore);
            QCOMPARE(OfflineMergeJob::readOfflineId(), offlineId);
        }

        scope.disconnect(Helper::getInstance());
        m_cloud.clearFailures();
        m_env.setReachable(true);
        if (lost) {
            // Nothing left over the window; what was copied goes up with the
            // next round like any other change.
            QVERIFY(window.mask()->isHidden());
            for (SysnProcessWidget* dialog :
                 {merge->uploadingDialog(), merge->failedDialog(), merge->completedDialog()})
                QVERIFY(!dialog || !dialog->isVisible());
            if (copied) {
                QVERIFY(!SyncTest::pending(db).isEmpty());
                QSignalSpy ended(window.rounds(), &SyncRounds::roundEnded);
                emit window.folderPanel()->signalSyncData();
                QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), kWait);
                QCOMPARE(SyncTest::pending(db), QStringList());
            }
        } else {
            // Still covered, the failed dialog says why; "Try again" ends it.
            QVERIFY(!window.mask()->isHidden());
            QVERIFY(merge->failedDialog()->isVisible());
            QCOMPARE(merge->failedDialog()->message(),
                     copied ? OfflineMerge::notUploadedText(2) : OfflineMerge::pullFailedText());
            press(merge->failedDialog(), "SysnProcessConfirmButton");
            QTRY_COMPARE_WITH_TIMEOUT(merge->state(), OfflineMerge::MERGE_DONE, kWait);
            QCOMPARE(succeeded.count(), 1);
            QCOMPARE(SyncTest::pending(db), QStringList());
            press(merge->completedDialog(), "SysnProcessConfirmButton");
            QVERIFY(window.mask()->isHidden());
            for (const QString& file : merged)
                QVERIFY2(liveFiles(db).contains(file), qPrintable(liveFiles(db).join(',')));
            QVERIFY(!QFileInfo::exists(offline));
        }
        QVERIFY(SyncTest::integrityOk(db));
    }
    MainWindow::setProcessExit({});
    machine->deactivate();
    Helper::WriteUserSettingConfIni(QStringLiteral("Base"), QStringLiteral("OfflineUserId"), QString());
}

void TestOfflineMerge::copiedFileCountedAsUploaded_data()
{
    QTest::addColumn<QString>("since"); // what happened to the copied file after its push
    QTest::addColumn<int>("notUploaded");

    QTest::newRow("nothing") << "" << 0;
    // Only a later pull-first round sends the thumbnail: the merge does not
    // wait for it.
    QTest::newRow("its thumbnail made") << "thumbnail" << 0;
    QTest::newRow("renamed") << "rename" << 1;
}

// What the merge counts as not uploaded when it judges the copy's round.
void TestOfflineMerge::copiedFileCountedAsUploaded()
{
    QFETCH(QString, since);
    QFETCH(int, notUploaded);

    const int n = ++m_count;
    const QString user = m_env.signUp(QStringLiteral("counted%1@mail.test").arg(n));
    QVERIFY(!user.isEmpty());
    auto machine = m_env.newClient(QStringLiteral("counted %1").arg(n));
    QVERIFY(machine->activate(user));
    const QString file = SyncTest::importFile(*machine, kDocs, QStringLiteral("/My Folder/My Documents"),
                                              QStringLiteral("copied.png"), n);
    QVERIFY(!file.isEmpty());
    // Copied from an offline import that could not make its thumbnail.
    SyncTest::rows(machine->databasePath(), QStringLiteral("UPDATE file_info SET file_thumb_base = '' WHERE id = ?;"),
                   {file});
    QVERIFY(machine->driver()->runRound(true));
    OfflineMergeJob::Outcome outcome;
    outcome.placedFiles = QStringList{file};
    QCOMPARE(OfflineMergeJob::notUploaded(outcome), 0);

    if (since == QLatin1String("thumbnail"))
        QVERIFY(!SyncTest::showThumbnail(*machine, file).isEmpty());
    else if (since == QLatin1String("rename"))
        QVERIFY(SyncTest::renameFile(*machine, file, QStringLiteral("copied renamed.png")));
    QCOMPARE(OfflineMergeJob::notUploaded(outcome), notUploaded);
    machine->deactivate();
}

// The round that uploads the copy ends without waiting for a signature's
// upload: the merge judges what reached the cloud only once that upload has
// its answer, and never says it failed while it is still under way.
void TestOfflineMerge::windowMergeWaitsForSignatureUpload()
{
    const int n = ++m_count;
    const QString user = m_env.signUp(QStringLiteral("held%1@mail.test").arg(n));
    QVERIFY(!user.isEmpty());
    auto machine = m_env.newClient(QStringLiteral("held %1").arg(n));
    const QString offlineId = Helper::buildOfflineUserId();
    QVERIFY(machine->activate(offlineId, false));
    QVERIFY(!SyncTest::importFile(*machine, kDocs, QStringLiteral("/My Folder/My Documents"), QStringLiteral("report.png"), 6)
                 .isEmpty());
    QVERIFY(SyncTest::addSignature(*machine, QStringLiteral("sig.png"), 7));
    QVERIFY(machine->activate(user, false));
    QVERIFY(Helper::WriteUserSettingConfIni(QStringLiteral("Base"), QStringLiteral("OfflineUserId"), offlineId));
    const QString db = machine->databasePath();
    // The stand-in answers the signature's upload only once the failures
    // are cleared.
    QVERIFY(m_cloud.fail(QJsonObject{{"path", "dataSync/pushSignInfo"}, {"mode", "hold"}, {"count", -1}}));

    MainWindow::setProcessExit([](int) {});
    {
        MainWindow window(user, LOGIN_ACCOUNT, QJsonObject(), nullptr);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        OfflineMerge* merge = window.offlineMerge();
        QSignalSpy failed(merge, &OfflineMerge::mergeFailed);
        QSignalSpy succeeded(merge, &OfflineMerge::mergeSucceeded);
        // The round that uploads the copy ends while the signature's upload
        // still waits for its answer, in a loop of its own below this test:
        // what the window shows then is taken as the round ends, and the
        // answer is let go after it.
        struct {
            bool seen = false;
            bool uploadsUnderWay = false;
            int state = -1;
            int failures = -1;
            bool failedShown = true;
        } atEnd;
        QObject scope;
        connect(window.rounds(), &SyncRounds::roundEnded, &scope, [&](int, bool pushFirst, int) {
            if (!pushFirst || atEnd.seen)
                return;
            atEnd.seen = true;
            atEnd.uploadsUnderWay = window.rounds()->uploadsUnderWay();
            atEnd.state = merge->state();
            atEnd.failures = failed.count();
            atEnd.failedShown = merge->failedDialog()->isVisible();
            QTimer::singleShot(0, &scope, [this] { m_cloud.clearFailures(); });
        });
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(merge->askDialog() && merge->askDialog()->isVisible(), kWait);
        press(merge->askDialog(), "SysnProcessConfirmButton");

        // Answered: the merge is done, with nothing left to upload, and it
        // never said otherwise.
        QTRY_VERIFY_WITH_TIMEOUT(merge->state() == OfflineMerge::MERGE_DONE || !failed.isEmpty(), kWait);
        QVERIFY(atEnd.seen);
        QVERIFY(atEnd.uploadsUnderWay);
        QCOMPARE(atEnd.state, int(OfflineMerge::MERGE_COPYING));
        QCOMPARE(atEnd.failures, 0);
        QVERIFY(!atEnd.failedShown);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(succeeded.count(), 1);
        QVERIFY(merge->completedDialog()->isVisible());
        QCOMPARE(SyncTest::pending(db), QStringList());
        QVERIFY(liveSigns(db).contains(QStringLiteral("/Sign/sig.png")));
        press(merge->completedDialog(), "SysnProcessConfirmButton");
        QVERIFY(window.mask()->isHidden());
    }
    MainWindow::setProcessExit({});
    machine->deactivate();
    Helper::WriteUserSettingConfIni(QStringLiteral("Base"), QStringLiteral("OfflineUserId"), QString());
}

QTEST_MAIN(TestOfflineMerge)
#include "tst_offlinemerge.moc"
