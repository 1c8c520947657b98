// Whole synchronisation rounds against the stand-in: two devices of one user
// converge, also when one only made a thumbnail while the other changed the
// file, every pull stage's failure ends the round and the next round
// completes it, no round while offline, and a client killed in the middle of
// a round recovers.
#include "core/commonfunc.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "core/nethelper.h"
#include "library/librarycodes.h"
#include "library/libraryimport.h"
#include "sync/filedatebasethread.h"
#include "sync/sysnthread.h"
#include "sync/uploadthread.h"
#include "tests/support/localcloud.h"
#include "tests/support/testsupport.h"
#include "tests/sync/rounddriver.h"
#include "tests/sync/watchlooks.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

using namespace SyncTest;

namespace {

// Short request limits end the requests a failure case leaves hanging; they
// hold only for the round a failure is injected into. Every other round gets
// generous ones, so a slow answer on a loaded machine is never cut off.
constexpr int kTransferTimeout = 500;
constexpr int kUploadWait = 500;
constexpr int kGenerousWait = 60000;

void useLimits(int transferTimeout, int uploadWait)
{
    NetHelper::setTransferTimeout(transferTimeout);
    Helper::setUploadWaitTimeout(uploadWait);
}

QString str(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

class TestRounds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void twoClientsConverge();
    void thumbnailMadeWhileChangedElsewhere_data();
    void thumbnailMadeWhileChangedElsewhere();
    void pullStageFailures_data();
    void pullStageFailures();
    void offlineStartsNoRound();
    void networkLostMidRound_data();
    void networkLostMidRound();
    void killedClientRecovers_data();
    void killedClientRecovers();

private:
    // A device with a small library that has been pushed: two folders, files
    // in them and in a built-in folder, one renamed, one in the recycle bin,
    // a recent file and a signature.
    bool makeLibrary(SyncClient& client);
    // B's view must be A's, with B's files only in the cloud until opened.
    void compareDevices(const SyncClient& a, const SyncClient& b);

    QxTest::LocalCloud m_cloud;
    Environment m_env;
    QString m_user;          // the account of the shared library
    QStringList m_reference; // its snapshot on the device that made it
    std::unique_ptr<SyncClient> m_maker;
    int m_clients = 0;
};

void TestRounds::initTestCase()
{
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    QVERIFY(m_env.setUp(&m_cloud));
    useLimits(kGenerousWait, kGenerousWait);

    // The library most cases pull.
    m_user = m_env.signUp(QStringLiteral("rounds@mail.test"));
    QVERIFY(!m_user.isEmpty());
    m_maker = m_env.newClient(QStringLiteral("maker"));
    QVERIFY(m_maker->activate(m_user));
    QVERIFY(makeLibrary(*m_maker));
    m_reference = snapshot(m_maker->databasePath());
    m_maker->deactivate();
}

void TestRounds::init()
{
    m_env.takeNotices();
    m_env.setReachable(true);
}

void TestRounds::cleanup()
{
    m_cloud.clearFailures();
    m_env.setReachable(true);
}

bool TestRounds::makeLibrary(SyncClient& client)
{
    const QString trips = addFolder(QStringLiteral("Trips"));
    const QString paris = addFolder(str("Paris é"), trips);
    const QString beach = importFile(client, trips, QStringLiteral("/My Folder/Trips"), QStringLiteral("beach.png"), 1);
    const QString tower = importFile(client, paris, str("/My Folder/Trips/Paris é"), QStringLiteral("tower.png"), 2);
    const QString scan = importFile(client, QStringLiteral("qx0000001"), QStringLiteral("/My Folder/My Documents"),
                                    QStringLiteral("scan.png"), 3);
    const QString old = importFile(client, trips, QStringLiteral("/My Folder/Trips"), QStringLiteral("old.png"), 4);
    if (trips.isEmpty() || paris.isEmpty() || beach.isEmpty() || tower.isEmpty() || scan.isEmpty() || old.isEmpty())
        return false;
    if (!renameFile(client, beach, QStringLiteral("sunny beach.png")) || !trashFile(old, trips) || !openRecent(tower)
        || addSignature(client, QStringLiteral("me.png"), 5) == 0)
        return false;
    if (!client.driver()->runRound(true))
        return false;
    const QStringList left = pending(client.databasePath());
    if (!left.isEmpty()) {
        qWarning() << "still pending:" << left;
        return false;
    }
    return true;
}

void TestRounds::compareDevices(const SyncClient& a, const SyncClient& b)
{
    QCOMPARE(snapshot(b.databasePath()), snapshot(a.databasePath()));
    QCOMPARE(pending(b.databasePath()), QStringList());
    // Files arrive as cloud-only rows with their thumbnails; nothing of them
    // is on B's disk until opened.
    const QList<QVariantList> files =
        rows(b.databasePath(), QStringLiteral("SELECT b.file_path, a.sync_flag, length(b.file_thumb_base) "
                                              "FROM folder_2_file a JOIN file_info b ON a.file_id = b.id;"));
    QVERIFY(!files.isEmpty());
    for (const QVariantList& row : files) {
        QVERIFY2(row.at(0).toString().startsWith(QLatin1String("https://127.0.0.1:")), qPrintable(row.at(0).toString()));
        QCOMPARE(row.at(1).toInt(), int(SyncState::CloudOnly));
        QVERIFY(row.at(2).toInt() > 0);
    }
    // Signature images are fetched.
    const QList<QVariantList> signs =
        rows(b.databasePath(), QStringLiteral("SELECT sign_image_path FROM sign_info WHERE status = 0;"));
    const QList<QVariantList> own =
        rows(a.databasePath(), QStringLiteral("SELECT sign_image_path FROM sign_info WHERE status = 0;"));
    QCOMPARE(signs.size(), own.size());
    for (int i = 0; i < signs.size(); ++i) {
        QCOMPARE(QxTest::readFile(b.userFolder() + signs.at(i).at(0).toString()),
                 QxTest::readFile(a.userFolder() + own.at(i).at(0).toString()));
    }
}

// ---------------------------------------------------------------------------

void TestRounds::twoClientsConverge()
{
    const QString user = m_env.signUp(QStringLiteral("converge@mail.test"));
    auto a = m_env.newClient(QStringLiteral("conv-a"));
    QVERIFY(a->activate(user));
    QVERIFY(makeLibrary(*a));
    const QStringList diskA = diskFiles(a->userFolder());
    a->deactivate();

    // B starts empty and pulls first, as the first round of a session does.
    auto b = m_env.newClient(QStringLiteral("conv-b"));
    QVERIFY(b->activate(user));
    QVERIFY(b->driver()->runRound(false));
    compareDevices(*a, *b);

    // B renames a file it has only in the cloud and syncs; A syncs and sees it.
    const QString scanOnB =
        scalar(b->databasePath(), QStringLiteral("SELECT id FROM file_info WHERE file_name = 'scan.png';")).toString();
    QVERIFY(!scanOnB.isEmpty());
    QVERIFY(renameFile(*b, scanOnB, QStringLiteral("scan renamed.png")));
    QVERIFY(b->driver()->runRound(true));
    QCOMPARE(pending(b->databasePath()), QStringList());
    const QStringList viewB = snapshot(b->databasePath());
    QVERIFY(viewB.join(QLatin1Char('\n')).contains(QStringLiteral("scan renamed.png")));
    b->deactivate();

    QVERIFY(a->activate(user));
    QVERIFY(a->driver()->runRound(true));
    QCOMPARE(snapshot(a->databasePath()), viewB);
    QCOMPARE(pending(a->databasePath()), QStringList());
    // A's own copy follows the new name; nothing else on its disk changed.
    QStringList expectedDisk = diskA;
    for (QString& line : expectedDisk)
        line.replace(QStringLiteral("/My Documents/scan.png "), QStringLiteral("/My Documents/scan renamed.png "));
    expectedDisk.sort();
    QCOMPARE(diskFiles(a->userFolder()), expectedDisk);

    // A round without changes pushes nothing, on either device.
    int seq = m_cloud.lastRequestSeq();
    QVERIFY(a->driver()->runRound(true));
    QCOMPARE(requestsSince(&m_cloud, seq, pushPaths()), QJsonArray());
    QVERIFY(!requestsSince(&m_cloud, seq, {QStringLiteral("dataSync/pull")}).isEmpty());
    a->deactivate();
    QVERIFY(b->activate(user));
    seq = m_cloud.lastRequestSeq();
    QVERIFY(b->driver()->runRound(false));
    QCOMPARE(requestsSince(&m_cloud, seq, pushPaths()), QJsonArray());
    QCOMPARE(snapshot(b->databasePath()), viewB);
}

// ---------------------------------------------------------------------------

void TestRounds::thumbnailMadeWhileChangedElsewhere_data()
{
    QTest::addColumn<QString>("elsewhere"); // what A does to the file: "rename" or "new content"
    QTest::addColumn<QString>("renameHere"); // B's own rename of it, if any
    QTest::addColumn<QString>("finalName");

    QTest::newRow("renamed elsewhere") << "rename" << "" << "photo renamed.png";
    QTest::newRow("new content elsewhere") << "new content" << "" << "photo.png";
    // A change of B's own still wins over the cloud's.
    QTest::newRow("renamed elsewhere and here") << "rename" << "photo from b.png" << "photo from b.png";
}

// B's copy of a picture has no thumbnail (its import was cut short), and
// the loader makes one when the file comes into view, after A changed the
// file in the cloud. B's rounds must not send its old values over A's
// change: both devices end with A's change, and the cloud gets B's
// thumbnail unless A's new content came with its own.
void TestRounds::thumbnailMadeWhileChangedElsewhere()
{
    QFETCH(QString, elsewhere);
    QFETCH(QString, renameHere);
    QFETCH(QString, finalName);
    const QString docs = QStringLiteral("qx0000001");
    const QString docsPath = QStringLiteral("/My Folder/My Documents");

    ++m_clients;
    const QString user = m_env.signUp(QStringLiteral("thumb%1@mail.test").arg(m_clients));
    auto a = m_env.newClient(QStringLiteral("thumb-a%1").arg(m_clients));
    auto b = m_env.newClient(QStringLiteral("thumb-b%1").arg(m_clients));

    QVERIFY(b->activate(user));
    const QString onB = importFile(*b, docs, docsPath, QStringLiteral("photo.png"), 1);
    QVERIFY(!onB.isEmpty());
    rows(b->databasePath(), QStringLiteral("UPDATE file_info SET file_thumb_base = '' WHERE id = ?;"), {onB});
    QVERIFY(b->driver()->runRound(true));
    QCOMPARE(pending(b->databasePath()), QStringList());
    const QString cloudId =
        scalar(b->databasePath(), QStringLiteral("SELECT cloud_file_id FROM file_info WHERE id = ?;"), {onB}).toString();
    QVERIFY(!cloudId.isEmpty());
    QCOMPARE(cloudFile(&m_cloud, user, cloudId).value("fileThumbBase").toString(), QString());
    const QByteArray oldContent = QxTest::readFile(b->userFolder() + docsPath + QStringLiteral("/photo.png"));
    b->deactivate();

    // A has the file from the cloud and changes it there.
    QVERIFY(a->activate(user));
    QVERIFY(a->driver()->runRound(false));
    const QString onA =
        scalar(a->databasePath(), QStringLiteral("SELECT id FROM file_info WHERE cloud_file_id = ?;"), {cloudId})
            .toString();
    QVERIFY(!onA.isEmpty());
    if (elsewhere == QLatin1String("rename")) {
        QVERIFY(renameFile(*a, onA, QStringLiteral("photo renamed.png")));
    } else {
        // Opened on A, then saved with other content.
        const QString address =
            scalar(a->databasePath(), QStringLiteral("SELECT file_path FROM file_info WHERE id = ?;"), {onA}).toString();
        FileDatebaseThread fetcher;
        QSignalSpy fetched(&fetcher, &FileDatebaseThread::signalFileDownloaded);
        fetcher.slotDownLoadFile(docs, cloudId, onA, QStringLiteral("photo.png"), address);
        QTRY_VERIFY_WITH_TIMEOUT(!fetched.isEmpty(), kGenerousWait);
        const QString local = a->userFolder() + docsPath + QStringLiteral("/photo.png");
        QCOMPARE(QxTest::readFile(local), oldContent);
        QImage picture(160, 120, QImage::Format_RGB32);
        picture.fill(Qt::darkMagenta);
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, (x * 7) % picture.height(), qRgb(x, 200, 40));
        QVERIFY(picture.save(local, "PNG"));
        FileData saved;
        saved.folderId = docs;
        saved.fileName = QStringLiteral("photo.png");
        saved.filePath = docsPath + QStringLiteral("/photo.png");
        saved.fileSize = QString::number(double(QFileInfo(local).size()) / 1024.0, 'g', 6);
        QVERIFY(Helper::Insert_File(saved, LibraryImport::thumbnailOf(local, LibraryImport::configuredThumbnailBox())));
    }
    QVERIFY(a->driver()->runRound(true));
    QCOMPARE(pending(a->databasePath()), QStringList());
    const QJsonObject changed = cloudFile(&m_cloud, user, cloudId);
    const QString sizeElsewhere = changed.value("fileSize").toString();
    const QString thumbnailElsewhere = changed.value("fileThumbBase").toString();
    QCOMPARE(thumbnailElsewhere.isEmpty(), elsewhere == QLatin1String("rename"));
    a->deactivate();

    // B shows the file: its thumbnail is made from the old copy here.
    QVERIFY(b->activate(user));
    const QString made = showThumbnail(*b, onB);
    QVERIFY(!made.isEmpty());
    if (!renameHere.isEmpty())
        QVERIFY(renameFile(*b, onB, renameHere));

    // A round after a change here pushes first; the cloud keeps A's change
    // (or takes B's own rename).
    QVERIFY(b->driver()->runRound(true));
    QJsonObject inCloud = cloudFile(&m_cloud, user, cloudId);
    QCOMPARE(inCloud.value("fileName").toString(), finalName);
    QCOMPARE(inCloud.value("fileSize").toString(), sizeElsewhere);
    // The next session's round pulls first.
    QVERIFY(b->driver()->runRound(false));
    QCOMPARE(pending(b->databasePath()), QStringList());

    inCloud = cloudFile(&m_cloud, user, cloudId);
    QCOMPARE(inCloud.value("fileName").toString(), finalName);
    QCOMPARE(inCloud.value("fileSize").toString(), sizeElsewhere);
    // A thumbnail of the old content goes nowhere; the new content's stays.
    const QString expectedThumbnail = elsewhere == QLatin1String("rename") ? made : thumbnailElsewhere;
    QCOMPARE(inCloud.value("fileThumbBase").toString(), expectedThumbnail);
    const QVariantList rowB = rows(b->databasePath(),
                                   QStringLiteral("SELECT file_name, file_size, file_thumb_base, file_path "
                                                  "FROM file_info WHERE id = ?;"),
                                   {onB})
                                  .value(0);
    QCOMPARE(rowB.mid(0, 3), (QVariantList{finalName, sizeElsewhere, expectedThumbnail}));
    if (elsewhere == QLatin1String("rename")) {
        QCOMPARE(rowB.value(3).toString(), docsPath + QLatin1Char('/') + finalName);
        QVERIFY(QFileInfo::exists(b->userFolder() + rowB.value(3).toString()));
    } else {
        // The new content is fetched when opened; the old copy stays as it is.
        QVERIFY2(rowB.value(3).toString().startsWith(m_cloud.baseUrl()), qPrintable(rowB.value(3).toString()));
        QCOMPARE(QxTest::readFile(b->userFolder() + docsPath + QStringLiteral("/photo.png")), oldContent);
    }
    b->deactivate();

    // A catches up: both hold the same record.
    QVERIFY(a->activate(user));
    QVERIFY(a->driver()->runRound(false));
    QCOMPARE(pending(a->databasePath()), QStringList());
    const QString fields = QStringLiteral("SELECT b.file_name, b.file_size, b.file_suffix, b.create_date, l.folder_id, "
                                          "l.status FROM file_info b JOIN folder_2_file l ON l.file_id = b.id "
                                          "WHERE b.cloud_file_id = ?;");
    QCOMPARE(rows(a->databasePath(), fields, {cloudId}), rows(b->databasePath(), fields, {cloudId}));
    QCOMPARE(rows(a->databasePath(), fields, {cloudId}).value(0).value(0).toString(), finalName);
    a->deactivate();
}

// ---------------------------------------------------------------------------

void TestRounds::pullStageFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("mode");

    for (const char* path : {"dataSync/pullToolInfo", "dataSync/pullFolderInfo", "dataSync/pullFileInfo",
                             "dataSync/pullRecentInfo", "dataSync/pullRecycleInfo", "dataSync/pullSignInfo",
                             "user/queryUserInfo"}) {
        for (const char* mode : {"http", "status_false", "invalid_json", "hang", "drop"})
            QTest::addRow("%s, %s", path + QByteArray(path).indexOf('/') + 1, mode) << path << mode;
    }
    // The signature images, fetched by the signature stage.
    for (const char* mode : {"http", "empty", "hang", "drop"})
        QTest::addRow("signature image, %s", mode) << "content/sign/*" << mode;
}

// A fresh device pulls the shared library while one stage fails: the round
// still ends once, and the next round brings exactly the library.
void TestRounds::pullStageFailures()
{
    QFETCH(QString, path);
    QFETCH(QString, mode);

    auto b = m_env.newClient(QStringLiteral("pull%1").arg(++m_clients));
    QVERIFY(b->activate(m_user));
    QSignalSpy uploadEnds(b->driver()->uploadThread(), &UploadThread::signalUploadEnd);
    QSignalSpy pullEnds(b->driver()->sysnThread(), &SysnThread::signalSysnEnd);
    QSignalSpy roundEnds(b->driver(), &RoundDriver::roundEnded);

    QVERIFY(m_cloud.fail(QJsonObject{{"path", path}, {"mode", mode}, {"count", -1}, {"httpStatus", 503}}));
    const int seq = m_cloud.lastRequestSeq();
    useLimits(kTransferTimeout, kUploadWait);
    const bool ended = b->driver()->runRound(false);
    useLimits(kGenerousWait, kGenerousWait);
    QVERIFY(ended);
    QCOMPARE(roundEnds.size(), 1);
    QCOMPARE(pullEnds.size(), 1);
    QCOMPARE(uploadEnds.size(), 1);
    // Every stage was still asked for, and nothing of the shared library
    // was pushed back.
    // (A request left hanging is logged once the client gives up on it.)
    QTRY_VERIFY(requestsSince(&m_cloud, seq, {QStringLiteral("dataSync/pull"), QStringLiteral("user/queryUserInfo")})
                    .size()
                >= 7);
    QCOMPARE(requestsSince(&m_cloud, seq, pushPaths()), QJsonArray());

    // Requests left hanging end before the next round starts.
    QVERIFY(QxTest::networkQuiet(Helper::GetQNetworkAccessManagert()));
    m_cloud.clearFailures();
    QVERIFY(b->driver()->runRound(false));
    QCOMPARE(snapshot(b->databasePath()), m_reference);
    QCOMPARE(pending(b->databasePath()), QStringList());
    const QString image = scalar(b->databasePath(), QStringLiteral("SELECT sign_image_path FROM sign_info;")).toString();
    QVERIFY2(image.startsWith(QLatin1String("/Sign/")) && QFileInfo(b->userFolder() + image).size() > 0,
             qPrintable(image));
}

void TestRounds::offlineStartsNoRound()
{
    auto b = m_env.newClient(QStringLiteral("offline"));
    QVERIFY(b->activate(m_user));
    QSignalSpy roundEnds(b->driver(), &RoundDriver::roundEnded);
    QSignalSpy notices(b->driver(), &RoundDriver::notice);
    m_env.setReachable(false);
    const int seq = m_cloud.lastRequestSeq();
    for (bool pushFirst : {true, false})
        QVERIFY(b->driver()->runRound(pushFirst));
    // Whatever the rounds set off has been looked at and answered by now.
    QVERIFY(watchLoopHasLooked(*b->driver()->sysnThread()));
    QVERIFY(watchLoopHasLooked(*b->driver()->uploadThread()));
    QVERIFY(QxTest::networkQuiet(Helper::GetQNetworkAccessManagert()));
    QCOMPARE(requestsSince(&m_cloud, seq), QJsonArray());
    QCOMPARE(roundEnds.size(), 0);
    QCOMPARE(notices.size(), 2);
    QCOMPARE(notices.first().first().toString(), QStringLiteral("No Internet ..."));
    QCOMPARE(b->driver()->sysnThread()->getSysnState(), 0);
    QVERIFY(!b->driver()->uploadThread()->getUpdateState());
}

void TestRounds::networkLostMidRound_data()
{
    QTest::addColumn<bool>("pushFirst");
    QTest::addColumn<QString>("path");

    QTest::newRow("pull first, pull fails") << false << "dataSync/pullFileInfo";
    QTest::newRow("pull first, push fails") << false << "dataSync/pushFileInfo";
    QTest::newRow("push first, push fails") << true << "dataSync/pushFileInfo";
    QTest::newRow("push first, pull fails") << true << "dataSync/pullFolderInfo";
}

// A failed request finds the network gone: the round ends once, and nothing
// keeps sending requests while the network stays away.
void TestRounds::networkLostMidRound()
{
    QFETCH(bool, pushFirst);
    QFETCH(QString, path);

    const QString user = m_env.signUp(QStringLiteral("lost%1@mail.test").arg(++m_clients));
    auto a = m_env.newClient(QStringLiteral("lost%1").arg(m_clients));
    QVERIFY(a->activate(user));
    const QString folder = addFolder(QStringLiteral("Lost"));
    QVERIFY(!importFile(*a, folder, QStringLiteral("/My Folder/Lost"), QStringLiteral("l.png"), 7).isEmpty());

    QSignalSpy roundEnds(a->driver(), &RoundDriver::roundEnded);
    QSignalSpy notices(a->driver(), &RoundDriver::notice);
    // The failure leaves the probe unanswered: the network is gone.
    QVERIFY(m_cloud.fail(QJsonObject{{"path", path}, {"mode", "http"}, {"count", -1}}));
    connect(Helper::getInstance(), &Helper::signalExternalHttp, a->driver(), [this](QString, int code) {
        if (code != 200)
            m_env.setReachable(false);
    });
    QVERIFY(a->driver()->runRound(pushFirst));
    QCOMPARE(roundEnds.size(), 1);

    const int seq = m_cloud.lastRequestSeq();
    // Requests that went on after the end would keep the network busy, or
    // start again once the watch loops have looked.
    QVERIFY(QxTest::networkQuiet(Helper::GetQNetworkAccessManagert()));
    QVERIFY(watchLoopHasLooked(*a->driver()->sysnThread()));
    QVERIFY(watchLoopHasLooked(*a->driver()->uploadThread()));
    QVERIFY(QxTest::networkQuiet(Helper::GetQNetworkAccessManagert()));
    QVERIFY2(requestsSince(&m_cloud, seq).size() <= 6, "requests go on after the round ended");
    QCOMPARE(roundEnds.size(), 1);
    QVERIFY(notices.size() >= 1);
    QCOMPARE(a->driver()->sysnThread()->getSysnState(), 0);
    QVERIFY(!a->driver()->uploadThread()->getUpdateState());

    // Back online, the next round completes the work.
    disconnect(Helper::getInstance(), &Helper::signalExternalHttp, a->driver(), nullptr);
    m_cloud.clearFailures();
    m_env.setReachable(true);
    QVERIFY(a->driver()->runRound(true));
    QCOMPARE(pending(a->databasePath()), QStringList());
    const QStringList view = snapshot(a->databasePath());
    a->deactivate();
    auto b = m_env.newClient(QStringLiteral("lostb%1").arg(m_clients));
    QVERIFY(b->activate(user));
    QVERIFY(b->driver()->runRound(false));
    QCOMPARE(snapshot(b->databasePath()), view);
}

void TestRounds::killedClientRecovers_data()
{
    QTest::addColumn<bool>("push");
    QTest::addColumn<QString>("killAfter"); // the request whose arrival ends the client
    QTest::addColumn<int>("extraDelay");    // ms between that request and the kill
    QTest::addColumn<QString>("delayPath"); // held back so the kill finds the round there, or before it
    QTest::addColumn<bool>("stored");       // the cloud carries the request out before holding its answer

    QTest::newRow("pull, files written") << false << "dataSync/pullRecycleInfo" << 0 << "dataSync/pullRecycleInfo"
                                         << false;
    // The next stage is held back so that a quick client cannot end its
    // round before the kill reaches it.
    QTest::newRow("pull, while writing files") << false << "dataSync/pullFileInfo" << 15 << "dataSync/pullRecentInfo"
                                               << false;
    QTest::newRow("push, records written, uploading")
        << true << "dataSync/uploadFile" << 0 << "dataSync/uploadFile" << false;
    QTest::newRow("push, while writing records") << true << "dataSync/pushFileInfo" << 10 << "dataSync/uploadFile"
                                                 << false;
    // The cloud has the records; the ids it gave them never reached the device.
    QTest::newRow("push, file records stored, answer not back")
        << true << "dataSync/pushFileInfo" << 300 << "dataSync/pushFileInfo" << true;
    QTest::newRow("push, signature stored, answer not back")
        << true << "dataSync/pushSignInfo" << 300 << "dataSync/pushSignInfo" << true;
}

// A client killed with SIGKILL in the middle of a round: the database stays
// sound, and the next round converges with what the cloud has.
void TestRounds::killedClientRecovers()
{
    QFETCH(bool, push);
    QFETCH(QString, killAfter);
    QFETCH(int, extraDelay);
    QFETCH(QString, delayPath);
    QFETCH(bool, stored);

    const int n = ++m_clients;
    QString user = m_user;
    QStringList expected = m_reference;
    auto client = m_env.newClient(QStringLiteral("killed%1").arg(n));
    if (push) {
        // A library of its own with new files waiting for their push.
        user = m_env.signUp(QStringLiteral("killed%1@mail.test").arg(n));
        QVERIFY(client->activate(user));
        const QString folder = addFolder(QStringLiteral("Crash"));
        for (int i = 0; i < 12; ++i) {
            QVERIFY(!importFile(*client, folder, QStringLiteral("/My Folder/Crash"), QStringLiteral("c%1.png").arg(i), i)
                         .isEmpty());
        }
        QVERIFY(openRecent(scalar(client->databasePath(), QStringLiteral("SELECT min(id) FROM file_info;")).toString()));
        QVERIFY(addSignature(*client, QStringLiteral("crash.png"), 40) > 0);
        client->deactivate();
    }

    // The child gets an install folder of its own: it writes its data root
    // into the configuration.
    const QString install = m_env.root() + QStringLiteral("/install-killed%1").arg(n);
    QDir().mkpath(install + QStringLiteral("/configuration"));
    for (const QString& name : QDir(m_env.installFolder() + QStringLiteral("/configuration")).entryList(QDir::Files)) {
        QVERIFY(QFile::copy(m_env.installFolder() + QStringLiteral("/configuration/") + name,
                            install + QStringLiteral("/configuration/") + name));
    }

    if (!delayPath.isEmpty())
        QVERIFY(m_cloud.fail(QJsonObject{
            {"path", delayPath}, {"mode", "delay"}, {"delayMs", 3000}, {"count", -1}, {"afterProcessing", stored}}));
    const int seq = m_cloud.lastRequestSeq();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--client-round"), install, client->dataRoot(), user,
                 push ? QStringLiteral("push") : QStringLiteral("pull")});
    QVERIFY(child.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return !requestsSince(&m_cloud, seq, {killAfter}).isEmpty(); }, 20000));
    if (extraDelay > 0)
        QTest::qWait(extraDelay);
    child.kill();
    QVERIFY(child.waitForFinished(5000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    m_cloud.clearFailures();

    // Started again: the database checks out and the next round converges.
    QVERIFY(client->activate(user));
    QVERIFY(integrityOk(client->databasePath()));
    // The first round of a restarted program pulls first: records a push
    // cut short sent may be in the cloud without this device having heard
    // their ids, and the pull must pair them rather than bring them twice.
    QVERIFY(client->driver()->runRound(false));
    QCOMPARE(pending(client->databasePath()), QStringList());
    if (push) {
        expected = snapshot(client->databasePath());
        QCOMPARE(rows(client->databasePath(), QStringLiteral("SELECT id FROM file_info;")).size(), 12);
        QCOMPARE(rows(client->databasePath(), QStringLiteral("SELECT id FROM sign_info;")).size(), 1);
    }
    QCOMPARE(snapshot(client->databasePath()), expected);
    client->deactivate();

    // A device that starts empty sees the same, every content in the cloud.
    auto other = m_env.newClient(QStringLiteral("killed-other%1").arg(n));
    QVERIFY(other->activate(user));
    QVERIFY(other->driver()->runRound(false));
    QCOMPARE(snapshot(other->databasePath()), expected);
    for (const QVariantList& row : rows(other->databasePath(), QStringLiteral("SELECT file_path FROM file_info;")))
        QVERIFY2(row.at(0).toString().startsWith(QLatin1String("https://")), qPrintable(row.at(0).toString()));
}

namespace {

// The child of killedClientRecovers: one device running one round.
int clientRound(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 6)
        return 2;
    const QString install = QString::fromLocal8Bit(argv[2]);
    const QString dataRoot = QString::fromLocal8Bit(argv[3]);
    const QString user = QString::fromLocal8Bit(argv[4]);
    const bool push = qstrcmp(argv[5], "push") == 0;

    CommonFunc::setTheSoftPathOverride(install);
    LogHelper::setLogPath(dataRoot + QStringLiteral("/logs"));
    LogHelper::LogConfig config;
    config.isRecord2File = true;
    if (!LogHelper::init(config) || !Helper::InitConf() || !Helper::ReadNetConfIni())
        return 3;
    // Killed while it waits: a short limit could end its round first.
    useLimits(kGenerousWait, kGenerousWait);
    SyncClient client(QStringLiteral("child"), dataRoot);
    if (!client.activate(user))
        return 4;
    return client.driver()->runRound(push) ? 0 : 5;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--client-round") == 0)
        return clientRound(argc, argv);
    QApplication app(argc, argv);
    TestRounds test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rounds.moc"
