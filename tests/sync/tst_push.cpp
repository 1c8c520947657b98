// The push synchroniser against the stand-in: what one pass sends and in
// which order, how each row's update status moves with the answers, how the
// replies are read, and when a pass ends.
#include "core/helper.h"
#include "core/nethelper.h"
#include "library/librarycodes.h"
#include "sync/sysnthread.h"
#include "sync/uploadthread.h"
#include "tests/support/localcloud.h"
#include "tests/support/testsupport.h"
#include "tests/sync/rounddriver.h"
#include "tests/sync/watchlooks.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

using namespace SyncTest;

namespace {

// Both limits are installed for the whole run by initTestCase. signaturesAndThePassEnd raises the
// second one to 5000 while it delays an answer by 1500 ms, and puts this value back after its
// round.
constexpr int kTransferTimeout = 2000;
constexpr int kUploadWait = 800;

// Local time as text, to the second, for the create_date column of rows that tests insert with
// their own SQL.
QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Reads one id from each record of a pushed array and returns them as sorted text. Duplicates
// stay, so a file pushed for two folders is counted twice. The sort is by text ("10" comes before
// "9"), so an expected list has to be sorted as a QStringList as well. A body that is not an array
// gives an empty list.
QStringList localIdsOf(const QJsonValue& body, const char* key)
{
    QStringList ids;
    for (const QJsonValue& item : body.toArray()) {
        const QJsonValue id = item.toObject().value(QLatin1String(key));
        // Ids may arrive as JSON text or as JSON numbers. The cast to qint64 keeps every digit:
        // QString::number on the double itself would turn 1234567 into "1.23457e+06".
        ids << (id.isString() ? id.toString() : QString::number(qint64(id.toDouble())));
    }
    ids.sort();
    return ids;
}

// The part of an upload request that names the cloud id.
QString uploadedId(const QJsonObject& request)
{
    // The first part named "params" decides, and its whole text is taken as the id. A request
    // without such a part gives a null string, which matches no file that has a cloud id.
    for (const QJsonValue& part : request.value(QStringLiteral("parts")).toArray()) {
        if (part.toObject().value(QStringLiteral("name")).toString() == QLatin1String("params"))
            return part.toObject().value(QStringLiteral("text")).toString();
    }
    return QString();
}

// Builds the body of an answer. The status goes in as a JSON boolean and the code as text, and
// data is passed on untouched even for a refusal, so a test can refuse an answer whose data would
// otherwise be accepted.
QString reply(const QJsonValue& data, bool status = true)
{
    // The compact form is relied on: fileStepEndsWhateverTheReply searches the text for an empty
    // validList written without spaces.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"status", status}, {"code", status ? "0" : "69999"},
                                                       {"msg", status ? "success" : "refused"}, {"data", data}})
                                 .toJson(QJsonDocument::Compact));
}

} // namespace

// Tests of two kinds. Some run whole rounds through a client's driver against the local cloud and
// then read the request log and the database. The others construct an UploadThread themselves,
// call slotExternalHttp with prepared answers and watch its signals. Qt Test runs the slots in the
// order declared here, and those using m_client share one library, so a row left pending by one
// test would show up in the pass of the next.
class TestPush : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void pushPass();
    void fileRecordsCarryTheirThumbnails_data();
    void fileRecordsCarryTheirThumbnails();
    void updateStatusAfterReplies_data();
    void updateStatusAfterReplies();
    void thumbnailWaitsForAPull_data();
    void thumbnailWaitsForAPull();
    void signaturesAndThePassEnd_data();
    void signaturesAndThePassEnd();

    void repliesThatChangeNothing_data();
    void repliesThatChangeNothing();
    void fileRecordReply();
    void fileStepEndsWhateverTheReply_data();
    void fileStepEndsWhateverTheReply();
    void uploadTimeoutThenLateAnswer();
    void watchLoop();

private:
    // Looks in the database of m_client, so it is of no use to tests that work with a client of
    // their own.
    QString cloudIdOf(const QString& fileId) const;

    // Members are destroyed in reverse order: m_client goes first, then m_env, and the cloud they
    // talk to last. Keep the declarations in this order.
    QxTest::LocalCloud m_cloud;
    Environment m_env;
    QString m_user;
    std::unique_ptr<SyncClient> m_client;
    // Raised before it is used, so that file names, contents and client names built from it differ
    // between tests and between the data rows of one test.
    int m_seed = 0;
};

// The cloud has to be running before the environment is set up with it, and the account has to
// exist before a test can activate a client for it. A failure here makes Qt Test skip all the
// tests.
void TestPush::initTestCase()
{
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    QVERIFY(m_env.setUp(&m_cloud));
    NetHelper::setTransferTimeout(kTransferTimeout);
    Helper::setUploadWaitTimeout(kUploadWait);
    m_user = m_env.signUp(QStringLiteral("push@mail.test"));
    QVERIFY(!m_user.isEmpty());
    m_client = m_env.newClient(QStringLiteral("push"));
}

// Runs after each data row, also after a failed one. It drops failures set up with a count of -1,
// such as the slow uploads of pushPass, which would otherwise slow down the tests that follow.
// Since the shared client is deactivated here, each test that uses it begins with activate().
void TestPush::cleanup()
{
    m_cloud.clearFailures();
    m_client->deactivate();
}

QString TestPush::cloudIdOf(const QString& fileId) const
{
    return scalar(m_client->databasePath(), QStringLiteral("SELECT cloud_file_id FROM file_info WHERE id = ?;"),
                  {fileId})
        .toString();
}

void TestPush::fileRecordsCarryTheirThumbnails_data()
{
    QTest::addColumn<bool>("indexed");
    QTest::newRow("rows read through the index") << true;
    // A database that has not been signed in to since it came.
    QTest::newRow("a database without the index") << false;
}

// The pending rows are chosen without their thumbnails, which are fetched
// for those rows only: each record must still carry its own.
void TestPush::fileRecordsCarryTheirThumbnails()
{
    QFETCH(bool, indexed);
    SyncClient& c = *m_client;
    QVERIFY(c.activate(m_user));
    // The index is dropped after the sign-in and before the round, so that the pass itself has to
    // do without it. IF EXISTS lets the statement succeed when there is nothing to drop.
    if (!indexed)
        rows(c.databasePath(), QStringLiteral("DROP INDEX IF EXISTS %1;").arg(QLatin1String(LibraryIndexes::FileRows)));
    // The three files get different seeds and so different pictures; the count of distinct
    // thumbnails at the end depends on that.
    QStringList files;
    for (const QString& name : {QStringLiteral("t1.png"), QStringLiteral("t2.png"), QStringLiteral("t3.png")})
        files << importFile(c, QStringLiteral("qx0000001"), QStringLiteral("/My Folder/My Documents"), name, ++m_seed);
    QVERIFY(!files.contains(QString()));

    // The number of the last request before the round. requestsSince() then leaves out whatever
    // earlier rounds sent to the same cloud.
    const int seq = m_cloud.lastRequestSeq();
    // True makes the round push before it pulls; thumbnailWaitsForAPull passes the negation of its
    // pullFirst column to the same parameter.
    QVERIFY(c.driver()->runRound(true));
    const QJsonArray pushes = requestsSince(&m_cloud, seq, {QStringLiteral("dataSync/pushFileInfo")});
    QVERIFY(!pushes.isEmpty());
    QSet<QString> seen;
    QSet<QString> thumbnails;
    // The first record push is read alone, so the comparison of seen with files below also demands
    // that all three records travel in one request and that no other file was waiting.
    for (const QJsonValue& item : pushes.first().toObject().value(QStringLiteral("json")).toArray()) {
        const QJsonObject record = item.toObject();
        const QString id = record.value(QStringLiteral("localFileId")).toString();
        const QString stored =
            scalar(c.databasePath(), QStringLiteral("SELECT file_thumb_base FROM file_info WHERE id = ?;"), {id})
                .toString();
        // Without this check an empty thumbnail in the database and an empty one in the record
        // would compare equal and prove nothing.
        QVERIFY(!stored.isEmpty());
        QCOMPARE(record.value(QStringLiteral("fileThumbBase")).toString(), stored);
        seen << id;
        thumbnails << stored;
    }
    QCOMPARE(seen, QSet<QString>(files.cbegin(), files.cend()));
    // Catches a mix-up between rows: if two of the three records carried the same thumbnail, the
    // set would hold 2 entries instead of 3.
    QCOMPARE(thumbnails.size(), files.size());
    QVERIFY(pending(c.databasePath()).isEmpty());
}

// One pass with something of every kind: what goes out, in which order, one
// upload at a time, and every row in step afterwards.
void TestPush::pushPass()
{
    SyncClient& c = *m_client;
    QVERIFY(c.activate(m_user));
    // The library is filled so that each kind of push has something to send: a folder inside
    // another new folder, files at three places, a second link, a recent entry, a recycle entry
    // and signatures.
    const QString trips = addFolder(QStringLiteral("Trips"));
    const QString inner = addFolder(QStringLiteral("Inner"), trips);
    const QString a = importFile(c, trips, QStringLiteral("/My Folder/Trips"), QStringLiteral("a.png"), ++m_seed);
    const QString b = importFile(c, inner, QStringLiteral("/My Folder/Trips/Inner"), QStringLiteral("b.png"), ++m_seed);
    const QString d = importFile(c, QStringLiteral("qx0000001"), QStringLiteral("/My Folder/My Documents"),
                                 QStringLiteral("d.png"), ++m_seed);
    QVERIFY(!a.isEmpty() && !b.isEmpty() && !d.isEmpty());
    // a also lies in My Books.
    QVERIFY(rows(c.databasePath(), QStringLiteral("INSERT INTO folder_2_file (folder_id, file_id, status, sync_flag, "
                                                  "create_date, updatestatus) VALUES ('qx0000002', ?, 0, 1, ?, 1);"),
                 {a, now()})
                .isEmpty());
    QVERIFY(openRecent(b));
    QVERIFY(trashFile(d, QStringLiteral("qx0000001")));
    // Two signatures that the cloud has not seen, one of them deleted again before the pass. The
    // deleted one must cause neither an upload nor a deletion request.
    const int live = addSignature(c, QStringLiteral("live.png"), ++m_seed);
    const int gone = addSignature(c, QStringLiteral("gone.png"), ++m_seed);
    QVERIFY(live > 0 && gone > 0 && deleteSignature(gone));
    // Deleted before it reached the cloud, with the negative id of an old client.
    rows(c.databasePath(), QStringLiteral("INSERT INTO sign_info (sign_image_path, status, create_date, cloud_sign_id, "
                                          "updatestatus) VALUES ('/Sign/old.png', 1, ?, -4, 3);"),
         {now()});

    // The spies sit on the driver's own synchroniser and must be attached before the round, as a
    // QSignalSpy records nothing that was emitted earlier.
    UploadThread* upload = c.driver()->uploadThread();
    QSignalSpy toLocal(upload, &UploadThread::signalClouldToLocal);
    QSignalSpy states(upload, &UploadThread::signalUploadState);

    // Uploads are answered slowly; none may arrive while another is on its way.
    QVERIFY(m_cloud.fail(QJsonObject{{"path", "dataSync/uploadFile"}, {"mode", "delay"}, {"delayMs", 150}, {"count", -1}}));
    const int seq = m_cloud.lastRequestSeq();
    QVERIFY(c.driver()->runRound(true));
    const QJsonArray uploads = requestsSince(&m_cloud, seq, {QStringLiteral("dataSync/uploadFile")});
    // With a single upload the check for overlap would pass without having tested anything.
    QVERIFY(uploads.size() > 1);
    // The cloud notes with each request how many others were under way. The default of -1 makes a
    // missing entry fail instead of passing as 0.
    for (const QJsonValue& entry : uploads)
        QCOMPARE(entry.toObject().value(QStringLiteral("concurrent")).toInt(-1), 0);

    const QJsonArray log = requestsSince(&m_cloud, seq, pushPaths());
    // Requests are grouped by path, in the order of the log, and the sequence number of the first
    // one per path is kept. The checks on order below compare these numbers.
    QMap<QString, QList<QJsonObject>> byPath;
    QMap<QString, int> firstSeq;
    for (const QJsonValue& entry : log) {
        const QString path = entry.toObject().value(QStringLiteral("path")).toString();
        byPath[path] << entry.toObject();
        if (!firstSeq.contains(path))
            firstSeq[path] = entry.toObject().value(QStringLiteral("seq")).toInt();
    }
    // QMap returns its keys sorted, so this list is alphabetical and says nothing about the order
    // of sending. It does fail both when a path is missing and when an unexpected one is in the
    // log.
    QCOMPARE(byPath.keys(), (QStringList{"dataSync/pushFileInfo", "dataSync/pushFolderInfo", "dataSync/pushRecentInfo",
                                         "dataSync/pushRecycleInfo", "dataSync/pushSignInfo", "dataSync/uploadFile"}));
    QStringList folders{inner, trips};
    folders.sort();
    // Looking at the first request alone requires both folders, the outer and the inner one, to go
    // out together.
    QCOMPARE(localIdsOf(byPath["dataSync/pushFolderInfo"].first().value("json"), "localFolderId"), folders);
    // One record goes out per folder link: a has two links and is listed twice, b and d once. That
    // makes four records for three files, and d is among them although it lies in the recycle bin.
    QStringList files{a, a, b, d};
    files.sort();
    QCOMPARE(localIdsOf(byPath["dataSync/pushFileInfo"].first().value("json"), "localFileId"), files);

    // Contents go up after the records, one request per file (a, in two
    // folders, too), each with its file's bytes; recent and recycle entries
    // carry their files' cloud ids.
    QStringList uploaded;
    for (const QJsonObject& request : byPath["dataSync/uploadFile"]) {
        uploaded << uploadedId(request);
        // A content is uploaded under its cloud id, and the file gets that id from the answer to
        // the record push, so no upload can come first.
        QVERIFY(request.value("seq").toInt() > firstSeq["dataSync/pushFileInfo"]);
    }
    uploaded.sort();
    // Read from the database after the round, when the answers have been stored. Three ids are
    // expected for the four records, as a's content goes up once.
    QStringList expectedUploads{cloudIdOf(a), cloudIdOf(b), cloudIdOf(d)};
    expectedUploads.sort();
    QCOMPARE(uploaded, expectedUploads);
    // The bytes are checked by their number, for the first upload: the first part of the form must
    // be as long as the file on disk. file_path is stored relative to the user folder, hence the
    // prefix.
    const QJsonObject firstUpload = byPath["dataSync/uploadFile"].first();
    const QString firstPath = scalar(c.databasePath(), QStringLiteral("SELECT file_path FROM file_info WHERE cloud_file_id = ?;"),
                                     {uploadedId(firstUpload)}).toString();
    QCOMPARE(firstUpload.value("parts").toArray().at(0).toObject().value("size").toInt(),
             int(QFileInfo(c.userFolder() + firstPath).size()));
    QVERIFY(firstSeq["dataSync/pushRecentInfo"] > firstSeq["dataSync/pushFileInfo"]);
    // The id is a number in the request and text in the database; converting both to double makes
    // them comparable.
    QCOMPARE(byPath["dataSync/pushRecentInfo"].first().value("json").toArray().at(0).toObject().value("cloudFileId").toDouble(),
             cloudIdOf(b).toDouble());
    QCOMPARE(byPath["dataSync/pushRecycleInfo"].first().value("json").toArray().at(0).toObject().value("cloudFileId").toDouble(),
             cloudIdOf(d).toDouble());
    // Only the live signature goes up; nothing is deleted in the cloud.
    QCOMPARE(byPath["dataSync/pushSignInfo"].size(), 1);

    QCOMPARE(pending(c.databasePath()), QStringList());
    // Covers the second link of a as well, which was inserted with sync_flag 1. Both links of a
    // file have to be brought in step by its single upload.
    QCOMPARE(scalar(c.databasePath(), QStringLiteral("SELECT count(*) FROM folder_2_file WHERE sync_flag != 0;")).toInt(), 0);
    // The file browser learnt every cloud id and state.
    QCOMPARE(toLocal.size(), 5);
    // The first argument of the state signal lists ids and the second their states, position by
    // position. A 1 in the third argument marks folders, named by local id; a 1 in the fourth
    // marks ids that are cloud ids.
    bool foldersShown = false;
    QStringList syncedByCloudId;
    for (const QList<QVariant>& args : qAsConst(states)) {
        if (args.at(2).toInt() == 1) {
            QStringList shown = args.at(0).toStringList();
            shown.sort();
            QStringList expected{trips, inner};
            expected.sort();
            // Assigned, not accumulated: if several folder signals come, the last one decides, and
            // it must name both folders with state 0.
            foldersShown = shown == expected && args.at(1).value<QList<int>>() == QList<int>{0, 0};
        }
        // Signals with another state, such as the 2 of a failed upload, are left out. The
        // comparison below therefore wants each cloud id reported as synced exactly once.
        if (args.at(3).toInt() == 1 && args.at(1).value<QList<int>>() == QList<int>{0})
            syncedByCloudId += args.at(0).toStringList();
    }
    QVERIFY(foldersShown);
    syncedByCloudId.sort();
    QCOMPARE(syncedByCloudId, expectedUploads);
}

void TestPush::updateStatusAfterReplies_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("updateStatus"); // of the file after the pass
    QTest::addColumn<int>("uploads");      // of its content in the pass
    QTest::addColumn<int>("syncFlag");     // of its link after the pass

    QTest::newRow("new file") << "new" << 0 << 1 << 0;
    // A new name is a matter of the record, so the record goes out again and the content does not.
    // The row below differs: a changed picture means new content and one more upload.
    QTest::newRow("renamed after its push") << "rename" << 0 << 0 << 0;
    QTest::newRow("new picture after its push") << "picture" << 0 << 1 << 0;
    // There is no file to read, so nothing is sent. The row keeps 5, which leaves the content
    // waiting for a later pass, and the link ends at 2.
    QTest::newRow("content waiting, copy gone") << "copy gone" << 5 << 0 << 2;
    // The rename makes the record pending while the content still waits. The push of the record
    // must not lose the upload: it follows in the same pass, and only then is the status 0.
    QTest::newRow("content waiting, renamed meanwhile") << "rename waiting" << 0 << 1 << 0;
    // The content of a deleted file is not uploaded, yet its record is still settled: the last
    // check of the test wants a cloud id in this case too.
    QTest::newRow("deleted for good before its push") << "deleted" << 0 << 0 << 0;
    QTest::newRow("content waiting, copy outside the user folder") << "outside" << 5 << 0 << 2;
}

void TestPush::updateStatusAfterReplies()
{
    QFETCH(QString, change);
    QFETCH(int, updateStatus);
    QFETCH(int, uploads);
    QFETCH(int, syncFlag);

    SyncClient& c = *m_client;
    QVERIFY(c.activate(m_user));
    const QString name = QStringLiteral("t%1.png").arg(++m_seed);
    const QString file = importFile(c, QStringLiteral("qx0000003"), QStringLiteral("/My Folder/My Scans"), name, m_seed);
    QVERIFY(!file.isEmpty());
    const QString db = c.databasePath();
    // The other cases start from a file that is already in step with the cloud. "new" and
    // "deleted" are about a first push, so no round may run before the one under test.
    if (change != QLatin1String("new") && change != QLatin1String("deleted"))
        QVERIFY(c.driver()->runRound(true));

    if (change == QLatin1String("rename")) {
        QVERIFY(renameFile(c, file, QStringLiteral("r") + name));
    } else if (change == QLatin1String("picture")) {
        QVERIFY(Helper::Update_FileImage(file, QByteArray("bmV3")));
    } else if (change == QLatin1String("copy gone")) {
        // Sets the row back to "content waiting" by hand, which saves the test from having to make
        // an upload fail first.
        rows(db, QStringLiteral("UPDATE file_info SET updatestatus = 5 WHERE id = ?;"), {file});
        QVERIFY(QFile::remove(c.userFolder() + QStringLiteral("/My Folder/My Scans/") + name));
    } else if (change == QLatin1String("rename waiting")) {
        rows(db, QStringLiteral("UPDATE file_info SET updatestatus = 5 WHERE id = ?;"), {file});
        QVERIFY(renameFile(c, file, QStringLiteral("r") + name));
    } else if (change == QLatin1String("deleted")) {
        QVERIFY(Helper::Delete_Files({file}, {QStringLiteral("qx0000003")}, 2));
    } else if (change == QLatin1String("outside")) {
        // The stored path leads through a link to a file outside.
        const QString outside = m_env.root() + QStringLiteral("/outside.png");
        // The linked file exists and can be read, and the stored path still begins inside the user
        // folder. Looking at the path's text or at the file's existence would not tell this case
        // apart; the expected result is that nothing is uploaded.
        QVERIFY(QFile::copy(c.userFolder() + QStringLiteral("/My Folder/My Scans/") + name, outside));
        const QString link = QStringLiteral("/My Folder/My Scans/link-") + name;
        QVERIFY(QFile::link(outside, c.userFolder() + link));
        rows(db, QStringLiteral("UPDATE file_info SET updatestatus = 5, file_path = ? WHERE id = ?;"), {link, file});
    }

    // Taken after the preparing round, so that the upload of the file's first content is not
    // counted.
    const int seq = m_cloud.lastRequestSeq();
    QVERIFY(c.driver()->runRound(true));
    QCOMPARE(scalar(db, QStringLiteral("SELECT updatestatus FROM file_info WHERE id = ?;"), {file}).toInt(), updateStatus);
    int sent = 0;
    // Counted by cloud id, so uploads of other files in the shared library do not disturb the
    // number.
    for (const QJsonValue& request : requestsSince(&m_cloud, seq, {QStringLiteral("dataSync/uploadFile")}))
        sent += uploadedId(request.toObject()) == cloudIdOf(file) ? 1 : 0;
    QCOMPARE(sent, uploads);
    QCOMPARE(scalar(db, QStringLiteral("SELECT sync_flag FROM folder_2_file WHERE file_id = ?;"), {file}).toInt(), syncFlag);
    QVERIFY(!cloudIdOf(file).isEmpty());
}

void TestPush::thumbnailWaitsForAPull_data()
{
    QTest::addColumn<bool>("binned");      // the file is in the recycle bin
    QTest::addColumn<bool>("pullFirst");   // the round's order
    // When the thumbnail is made: "before" the round, "midway" (once the
    // round's first pass ended), or "checked" (before an earlier round,
    // whose pull found the record as the cloud holds it; this round's file
    // pull then fails).
    QTest::addColumn<QString>("made");
    QTest::addColumn<bool>("recordSent");  // the file's record goes out, with the thumbnail
    QTest::addColumn<int>("updateStatus"); // of the file after the round

    // The round's pull found the record as the cloud holds it.
    const int checked = UpdateStatus::ThumbnailChecked;
    // The push finds a thumbnail that no pull has looked at and leaves it alone. The pull that
    // follows in the same round moves the file from ThumbnailMade to ThumbnailChecked.
    QTest::newRow("push first: nothing goes out") << false << false << "before" << false << checked;
    // Here the pull comes first, so when the push runs the record has just been compared with the
    // cloud's. The thumbnail goes out and the status drops to 0 within one round.
    QTest::newRow("pull first: the thumbnail goes out") << false << true << "before" << true << 0;
    // Nor does the file's bin entry go out again.
    QTest::newRow("binned, push first: nothing goes out") << true << false << "before" << false << checked;
    QTest::newRow("binned, pull first: the thumbnail goes out") << true << true << "before" << true << 0;
    // No pull has looked at the record since.
    QTest::newRow("made after the pull, before the push")
        << false << true << "midway" << false << int(UpdateStatus::ThumbnailMade);
    // The pull did not bring the cloud's records.
    QTest::newRow("pull first, its file stage failing: nothing goes out")
        << false << true << "checked" << false << checked;
}

// A thumbnail made for a file the cloud holds goes out only right after a
// pull, when the rest of the record is the cloud's own: a push that comes
// first would send values another device may have changed since.
void TestPush::thumbnailWaitsForAPull()
{
    QFETCH(bool, binned);
    QFETCH(bool, pullFirst);
    QFETCH(QString, made);
    QFETCH(bool, recordSent);
    QFETCH(int, updateStatus);

    // An account of its own: nothing else waits in its library.
    const QString user = m_env.signUp(QStringLiteral("thumb%1@mail.test").arg(++m_seed));
    QVERIFY(!user.isEmpty());
    const std::unique_ptr<SyncClient> device = m_env.newClient(QStringLiteral("thumb %1").arg(m_seed));
    SyncClient& c = *device;
    QVERIFY(c.activate(user));
    const QString name = QStringLiteral("t%1.png").arg(m_seed);
    const QString file = importFile(c, QStringLiteral("qx0000003"), QStringLiteral("/My Folder/My Scans"), name, m_seed);
    QVERIFY(!file.isEmpty());
    const QString db = c.databasePath();
    // Its import could not make the thumbnail.
    rows(db, QStringLiteral("UPDATE file_info SET file_thumb_base = '' WHERE id = ?;"), {file});
    if (binned)
        QVERIFY(trashFile(file, QStringLiteral("qx0000003")));
    // Brings the record, still without a thumbnail, and the bin entry if there is one to the
    // cloud. With nothing pending afterwards, whatever the later round sends is due to the
    // thumbnail alone.
    QVERIFY(c.driver()->runRound(true));
    QCOMPARE(pending(db), QStringList());
    QString thumbnail;
    QMetaObject::Connection midway;
    if (made == QLatin1String("midway")) {
        // As the loader stores it, the moment the first pass has ended.
        thumbnail = QString::fromLatin1(QByteArray("made while the round ran").toBase64());
        // middleStep falls between the two passes of a round. In this case the pull comes first,
        // so the row turns to ThumbnailMade after the pull has looked and before the push collects
        // its records.
        midway = connect(c.driver(), &SyncRounds::middleStep, this, [&] {
            rows(db, QStringLiteral("UPDATE file_info SET file_thumb_base = ?, updatestatus = ? WHERE id = ?;"),
                 {thumbnail, int(UpdateStatus::ThumbnailMade), file});
        });
    } else {
        thumbnail = showThumbnail(c, file);
        QVERIFY(!thumbnail.isEmpty());
    }
    if (made == QLatin1String("checked")) {
        // A round that pushes first leaves the thumbnail unsent but checked. The file pull of the
        // next round then fails once with a 503. The test is that the mark from the earlier pull
        // is not enough for the push; the single failure is used up by the time of the last round.
        QVERIFY(c.driver()->runRound(true));
        QCOMPARE(scalar(db, QStringLiteral("SELECT updatestatus FROM file_info WHERE id = ?;"), {file}).toInt(),
                 int(UpdateStatus::ThumbnailChecked));
        QVERIFY(m_cloud.fail(QJsonObject{{"path", "dataSync/pullFileInfo"}, {"mode", "http"}, {"count", 1},
                                         {"httpStatus", 503}}));
    }

    const int seq = m_cloud.lastRequestSeq();
    QVERIFY(c.driver()->runRound(!pullFirst));
    // The last round below passes the middle step as well and would set the row back to
    // ThumbnailMade. In the cases that made no connection the handle is empty and this does
    // nothing.
    disconnect(midway);
    // A list instead of a flag, so that a record sent twice in the round fails the comparison too.
    QStringList thumbnailsSent;
    for (const QJsonValue& request : requestsSince(&m_cloud, seq, {QStringLiteral("dataSync/pushFileInfo")})) {
        for (const QJsonValue& item : request.toObject().value(QStringLiteral("json")).toArray()) {
            if (item.toObject().value(QStringLiteral("localFileId")).toString() == file)
                thumbnailsSent << item.toObject().value(QStringLiteral("fileThumbBase")).toString();
        }
    }
    QCOMPARE(thumbnailsSent, recordSent ? QStringList{thumbnail} : QStringList());
    // The bin entry went out in the first round. A thumbnail that waits or is sent must not bring
    // it up again.
    QCOMPARE(requestsSince(&m_cloud, seq, {QStringLiteral("dataSync/pushRecycleInfo")}), QJsonArray());
    QCOMPARE(scalar(db, QStringLiteral("SELECT updatestatus FROM file_info WHERE id = ?;"), {file}).toInt(), updateStatus);
    // A waiting thumbnail does not make the file look out of step: its link stays at 0 in all the
    // cases.
    QCOMPARE(scalar(db, QStringLiteral("SELECT sync_flag FROM folder_2_file WHERE file_id = ?;"), {file}).toInt(), 0);
    // The next round that pulls first sends what still waits.
    QVERIFY(c.driver()->runRound(false));
    QCOMPARE(pending(db), QStringList());
}

void TestPush::signaturesAndThePassEnd_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("holds");
    // An upload is not waited for: the pass ends while a slow one is still on
    // its way.
    QTest::newRow("upload") << "dataSync/pushSignInfo" << false;
    // A deletion is: a round that ended before its answer would leave it
    // pending, to be sent again.
    QTest::newRow("deletion") << "dataSync/deleteSignInfo" << true;
}

void TestPush::signaturesAndThePassEnd()
{
    QFETCH(QString, path);
    QFETCH(bool, holds);

    SyncClient& c = *m_client;
    QVERIFY(c.activate(m_user));
    QVERIFY(c.driver()->runRound(true)); // the watch loop runs from here on
    const int seed = ++m_seed;
    const int sign = addSignature(c, QStringLiteral("slow%1.png").arg(seed), seed);
    QVERIFY(sign > 0);
    // A signature that never reached the cloud is not deleted there, as pushPass shows. So it is
    // uploaded in a round of its own before it is deleted here.
    if (path.endsWith(QLatin1String("deleteSignInfo"))) {
        QVERIFY(c.driver()->runRound(true)); // the cloud has it, then it goes
        QVERIFY(deleteSignature(sign));
    }
    // Above the 1500 ms delay, so that this limit does not run out before the slow answer arrives.
    Helper::setUploadWaitTimeout(5000);
    QVERIFY(m_cloud.fail(QJsonObject{{"path", path}, {"mode", "delay"}, {"delayMs", 1500}}));

    QStringList order;
    // The context of both connections. It is declared after order and so destroyed before it,
    // which cuts the connections on every way out of the test, also when a check fails. Signals
    // from another thread are queued to this one, so the list is changed on one thread only.
    QObject scope;
    connect(c.driver()->uploadThread(), &UploadThread::signalUploadEnd, &scope, [&] { order << "pass ended"; });
    // The signal reports the answers to other requests as well, hence the filter by path.
    connect(Helper::getInstance(), &Helper::signalExternalHttp, &scope, [&](QString url) {
        if (url.contains(path))
            order << "signature answered";
    });
    QVERIFY(c.driver()->runRound(true));
    Helper::setUploadWaitTimeout(kUploadWait);
    // Both entries must be there when runRound() returns, and neither may occur twice.
    const QStringList expected = holds ? QStringList{"signature answered", "pass ended"}
                                       : QStringList{"pass ended", "signature answered"};
    QCOMPARE(order, expected);
    // The answer is written when it comes: for a deletion before the round
    // ends.
    const QString stillPending = QStringLiteral(
        "SELECT count(*) FROM sign_info WHERE id = ? AND (IFNULL(cloud_sign_id, '') = '' OR updatestatus != 0);");
    // Counts the signature as long as it has no cloud id or a status other than 0, which suits the
    // upload and the deletion alike. After a deletion the row must be settled at once; the check
    // below gives the upload up to 30 seconds.
    if (holds)
        QCOMPARE(scalar(c.databasePath(), stillPending, {sign}).toInt(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scalar(c.databasePath(), stillPending, {sign}).toInt(), 0, 30000);
}

// ---------------------------------------------------------------------------
// Replies handed to a synchroniser of its own (no requests go out).

void TestPush::repliesThatChangeNothing_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("body");

    // An answer that would be accepted on its proper path. FOLDER is replaced by the id of a real
    // folder when the row runs, because the folder does not exist yet while the rows are built.
    const QString folderAnswer = reply(QJsonArray{QJsonObject{{"localFolderId", "FOLDER"}, {"cloudFolderId", 9001}}});
    // Acceptable data under the path of another request: the path must be looked at before the
    // data.
    QTest::newRow("a pull reply") << "dataSync/pullFolderInfo" << 200 << folderAnswer;
    QTest::newRow("a login reply") << "user/login" << 200 << reply(QJsonObject{{"qxId", "x"}});
    QTest::newRow("tool push") << "dataSync/pushToolInfo" << 200
                               << reply(QJsonArray{QJsonObject{{"sort", 1}, {"custom_sort", 2}}});
    QTest::newRow("folders, empty data") << "dataSync/pushFolderInfo" << 200 << reply(QJsonArray());
    QTest::newRow("folders, data an object") << "dataSync/pushFolderInfo" << 200 << reply(QJsonObject());
    // Written out by hand because reply() always produces a boolean. A status of 1 must not pass
    // for true.
    QTest::newRow("folders, status the number 1") << "dataSync/pushFolderInfo" << 200
        << R"({"status":1,"data":[{"localFolderId":"FOLDER","cloudFolderId":9001}]})";
    QTest::newRow("folders, refused") << "dataSync/pushFolderInfo" << 200
        << reply(QJsonArray{QJsonObject{{"localFolderId", "FOLDER"}, {"cloudFolderId", 9001}}}, false);
    QTest::newRow("folders, HTTP 500") << "dataSync/pushFolderInfo" << 500 << folderAnswer;
    // The types are checked, and they differ by path: a folder's cloud id has to be a number,
    // while an upload's has to be text. The upload row below therefore sends 9002 as a number and
    // must be ignored.
    QTest::newRow("folders, cloud id as text") << "dataSync/pushFolderInfo" << 200
        << reply(QJsonArray{QJsonObject{{"localFolderId", "FOLDER"}, {"cloudFolderId", "9001"}}});
    QTest::newRow("files, data an array") << "dataSync/pushFileInfo" << 200 << reply(QJsonArray());
    QTest::newRow("files, not JSON") << "dataSync/pushFileInfo" << 200 << "{\"status\": true, \"data\": [";
    QTest::newRow("upload, cloud id a number") << "dataSync/uploadFile" << 200
                                               << reply(QJsonObject{{"cloudFileId", 9002}});
    QTest::newRow("recent, data null") << "dataSync/pushRecentInfo" << 200 << reply(QJsonValue::Null);
    QTest::newRow("signature, local id not a number") << "dataSync/pushSignInfo" << 200
        << reply(QJsonObject{{"localSignId", "x"}, {"cloudSignId", 9003}});
}

void TestPush::repliesThatChangeNothing()
{
    QFETCH(QString, path);
    QFETCH(int, code);
    QFETCH(QString, body);

    auto local = m_env.newClient(QStringLiteral("local%1").arg(++m_seed));
    SyncClient& c = *local;
    QVERIFY(c.activate(m_user, false));
    const int seed = ++m_seed;
    const QString folder = addFolder(QStringLiteral("Quiet%1").arg(seed));
    const QString file = importFile(c, folder, QStringLiteral("/My Folder/Quiet%1").arg(seed),
                                    QStringLiteral("q.png"), seed);
    QVERIFY(!file.isEmpty());
    // Gives the upload answer with id 9002 a file that is waiting for it. If the number were
    // accepted, the status would change and the comparison would show it.
    rows(c.databasePath(), QStringLiteral("UPDATE file_info SET cloud_file_id = 9002, updatestatus = 5 WHERE id = ?;"),
         {file});
    rows(c.databasePath(), QStringLiteral("INSERT INTO sign_info (sign_image_path, status, create_date, cloud_sign_id, "
                                          "updatestatus) VALUES ('/Sign/q.png', 0, ?, '', 1);"),
         {now()});
    // The contents of the library and its pending rows together, so that a changed value and a
    // changed status are both noticed.
    const QStringList before = snapshot(c.databasePath()) + pending(c.databasePath());

    UploadThread upload;
    QSignalSpy toLocal(&upload, &UploadThread::signalClouldToLocal);
    QSignalSpy states(&upload, &UploadThread::signalUploadState);
    QSignalSpy storage(&upload, &UploadThread::signalStorgeFull);
    QSignalSpy batches(&upload, &UploadThread::signalUploaduploadFile);
    // The slot is called directly on this thread and the synchroniser is never started, so the
    // results can be compared right after the call.
    upload.slotExternalHttp(m_cloud.baseUrl() + path, code, QString(body).replace(QStringLiteral("FOLDER"), folder));

    QCOMPARE(snapshot(c.databasePath()) + pending(c.databasePath()), before);
    // Sizes cannot be negative, so a sum of 0 means that none of the four signals was emitted.
    QCOMPARE(toLocal.size() + states.size() + storage.size() + batches.size(), 0);
}

// A record push the cloud answers partly: the refused files show failed and
// keep no cloud id, the accepted ones get theirs and go to the upload.
void TestPush::fileRecordReply()
{
    auto local = m_env.newClient(QStringLiteral("local%1").arg(++m_seed));
    SyncClient& c = *local;
    QVERIFY(c.activate(m_user, false));
    const QString folder = addFolder(QStringLiteral("Mixed"));
    // The first file is going to be refused and the other two accepted. The client is a new one,
    // so the counts over whole tables further down see these three files alone.
    QStringList ids;
    for (int i = 0; i < 3; ++i)
        ids << importFile(c, folder, QStringLiteral("/My Folder/Mixed"), QStringLiteral("m%1.png").arg(i), ++m_seed);
    const QString db = c.databasePath();

    UploadThread upload;
    QSignalSpy storage(&upload, &UploadThread::signalStorgeFull);
    QSignalSpy states(&upload, &UploadThread::signalUploadState);
    QSignalSpy toLocal(&upload, &UploadThread::signalClouldToLocal);
    QSignalSpy batches(&upload, &UploadThread::signalUploaduploadFile);
    QSignalSpy ends(&upload, &UploadThread::signalUploadEnd);
    // A pass is opened with setStart(), then each collector looks for its pending rows, and
    // start() sets the watch loop going. Its end depends on all the steps, so the collectors have
    // to run even where they find nothing.
    upload.setStart();
    upload.Upload_ToolManager();
    upload.Upload_Folder();
    upload.Upload_File();
    upload.Upload_Sign();
    upload.start();

    const QJsonObject data{
        {"illegalList", QJsonArray{QJsonObject{{"localFileId", ids.at(0).toInt()}}}},
        {"validList", QJsonArray{QJsonObject{{"localFileId", ids.at(1).toInt()}, {"cloudFileId", 700001}},
                                 QJsonObject{{"localFileId", ids.at(2).toInt()}, {"cloudFileId", 700002}}}}};
    // The folder push is out as well and needs its answer, or the pass could not end later in the
    // test.
    upload.slotExternalHttp(m_cloud.baseUrl() + QStringLiteral("dataSync/pushFolderInfo"), 200,
                            reply(QJsonArray{QJsonObject{{"localFolderId", folder}, {"cloudFolderId", 100900}}}));
    upload.slotExternalHttp(m_cloud.baseUrl() + QStringLiteral("dataSync/pushFileInfo"), 200, reply(data));

    // One refused file is enough for the storage signal.
    QCOMPARE(storage.size(), 1);
    QCOMPARE(toLocal.size(), 3); // the folder and the two accepted files
    QCOMPARE(batches.size(), 1);
    const QList<FileData> batch = batches.first().first().value<QList<FileData>>();
    QCOMPARE(batch.size(), 2);
    // Joining the ids checks their order too: 700001 comes first, as in validList.
    QCOMPARE(batch.at(0).cloudFileId + batch.at(1).cloudFileId, QStringLiteral("700001700002"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT IFNULL(cloud_file_id, '') FROM file_info WHERE id = ?;"), {ids.at(0)}).toString(),
             QString());
    QCOMPARE(scalar(db, QStringLiteral("SELECT sync_flag FROM folder_2_file WHERE file_id = ?;"), {ids.at(0)}).toInt(),
             int(SyncState::Failed));
    // An accepted record is only half the work: the file stands at 5 until the answer to its
    // content sets it to 0.
    QCOMPARE(scalar(db, QStringLiteral("SELECT updatestatus FROM file_info WHERE id = ?;"), {ids.at(1)}).toInt(), 5);
    QCOMPARE(scalar(db, QStringLiteral("SELECT cloud_folder_id FROM folder_info WHERE id = ?;"), {folder}).toString(),
             QStringLiteral("100900"));

    // The pass waits for both contents; the answers set the files in step.
    QVERIFY(SyncTest::watchLoopHasLooked(upload));
    // Meaningful because the loop is known to have looked by now. Without that wait, a count of 0
    // could also mean that the loop had not run yet.
    QCOMPARE(ends.size(), 0);
    for (const char* id : {"700001", "700002"}) {
        upload.slotExternalHttp(m_cloud.baseUrl() + QStringLiteral("dataSync/uploadFile"), 200,
                                reply(QJsonObject{{"cloudFileId", QString::fromLatin1(id)}}));
    }
    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 30000);
    // Two of three: the refused file is neither in step itself nor is its link.
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM file_info WHERE updatestatus = 0;")).toInt(), 2);
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM folder_2_file WHERE sync_flag = 0;")).toInt(), 2);
    // More answers than uploads change nothing further.
    upload.slotExternalHttp(m_cloud.baseUrl() + QStringLiteral("dataSync/uploadFile"), 200,
                            reply(QJsonObject{{"cloudFileId", "700001"}}));
    // Only the refused file is pushed again.
    QSignalSpy pushed(&upload, &UploadThread::signalUploadpushFileInfo);
    // Opens another pass on the same object. The accepted files are at 0 and are passed over, so
    // the refused one is the whole batch.
    upload.setStart();
    upload.Upload_File();
    QCOMPARE(pushed.size(), 1);
    const QList<FileData> again = pushed.first().first().value<QList<FileData>>();
    QCOMPARE(again.size(), 1);
    QCOMPARE(again.first().fileId, ids.at(0));
    upload.stop();
}

void TestPush::fileStepEndsWhateverTheReply_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("body");

    QTest::newRow("HTTP 502") << 502 << "Bad gateway";
    QTest::newRow("refused") << 200 << reply(QJsonObject(), false);
    QTest::newRow("not JSON") << 200 << "<html>";
    QTest::newRow("data null") << 200 << reply(QJsonValue::Null);
    QTest::newRow("no validList") << 200 << reply(QJsonObject{{"illegalList", QJsonArray()}});
    // Of these answers only this one leads to an upload batch, and that batch is empty. The others
    // leave the upload out altogether.
    QTest::newRow("empty validList") << 200 << reply(QJsonObject{{"validList", QJsonArray()}});
}

// Whatever becomes of the record push, the file step ends, the recent and
// recycle entries are collected after it, and the pass ends.
void TestPush::fileStepEndsWhateverTheReply()
{
    QFETCH(int, code);
    QFETCH(QString, body);

    auto local = m_env.newClient(QStringLiteral("local%1").arg(++m_seed));
    SyncClient& c = *local;
    QVERIFY(c.activate(m_user, false));
    const int seed = ++m_seed;
    // This file is already known to the cloud, so its recent entry has a cloud id to send whatever
    // happens to the push. The second import is new, and it is what the file step waits for.
    const QString known = importFile(c, QStringLiteral("qx0000004"), QStringLiteral("/My Folder/My Input Files"),
                                     QStringLiteral("k%1.png").arg(seed), seed);
    QVERIFY(!importFile(c, QStringLiteral("qx0000004"), QStringLiteral("/My Folder/My Input Files"),
                        QStringLiteral("n%1.png").arg(seed), seed + 1).isEmpty());
    rows(c.databasePath(), QStringLiteral("UPDATE file_info SET cloud_file_id = 700100, updatestatus = 0 WHERE id = ?;"),
         {known});
    rows(c.databasePath(), QStringLiteral("UPDATE folder_2_file SET updatestatus = 0 WHERE file_id = ?;"), {known});
    QVERIFY(openRecent(known));

    UploadThread upload;
    QSignalSpy recents(&upload, &UploadThread::signalUploadpushRecentInfo);
    QSignalSpy batches(&upload, &UploadThread::signalUploaduploadFile);
    QSignalSpy ends(&upload, &UploadThread::signalUploadEnd);
    upload.setStart();
    upload.Upload_ToolManager();
    upload.Upload_Folder();
    upload.Upload_File();
    upload.Upload_Sign();
    upload.start();
    QCOMPARE(recents.size(), 0); // waits for the file step
    upload.slotExternalHttp(m_cloud.baseUrl() + QStringLiteral("dataSync/pushFileInfo"), code, body);
    // The recent entries are collected inside the call that takes the answer, so they can be
    // checked without waiting.
    QCOMPARE(recents.size(), 1);
    QCOMPARE(recents.first().first().value<QList<RencentInfo>>().first().cloudFileId, 700100);
    QCOMPARE(batches.size(), body.contains(QLatin1String("validList\":[]")) ? 1 : 0);
    QVERIFY(SyncTest::watchLoopHasLooked(upload));
    QCOMPARE(ends.size(), 0); // the recent push is still out
    // An answer with empty data changes no row but still ends the recent step, the last one that
    // was open.
    upload.slotExternalHttp(m_cloud.baseUrl() + QStringLiteral("dataSync/pushRecentInfo"), 200, reply(QJsonArray()));
    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 30000);
    upload.stop();
}

// An upload given up on shows failed; its answer arriving later shows synced.
void TestPush::uploadTimeoutThenLateAnswer()
{
    auto local = m_env.newClient(QStringLiteral("local%1").arg(++m_seed));
    SyncClient& c = *local;
    QVERIFY(c.activate(m_user, false));
    const int seed = ++m_seed;
    const QString file = importFile(c, QStringLiteral("qx0000004"), QStringLiteral("/My Folder/My Input Files"),
                                    QStringLiteral("late%1.png").arg(seed), seed);
    rows(c.databasePath(), QStringLiteral("UPDATE file_info SET cloud_file_id = 700200, updatestatus = 5 WHERE id = ?;"),
         {file});

    UploadThread upload;
    QSignalSpy states(&upload, &UploadThread::signalUploadState);
    // Emitted by hand in place of a real timeout. The synchroniser listens to this signal from its
    // construction on and does not have to be started.
    emit Helper::getInstance()->signalExternalUpdateFileError(QStringLiteral("700200"));
    upload.slotExternalHttp(m_cloud.baseUrl() + QStringLiteral("dataSync/uploadFile"), 200,
                            reply(QJsonObject{{"cloudFileId", "700200"}}));
    // First the failure with state 2, then the late answer with state 0. Both name the file by its
    // cloud id, hence the 1 in the fourth argument.
    QCOMPARE(states.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(states.at(i).at(0).toStringList(), QStringList{"700200"});
        QCOMPARE(states.at(i).at(1).value<QList<int>>(), QList<int>{i == 0 ? 2 : 0});
        QCOMPARE(states.at(i).at(3).toInt(), 1);
    }
    QCOMPARE(scalar(c.databasePath(), QStringLiteral("SELECT updatestatus FROM file_info WHERE id = ?;"), {file}).toInt(), 0);
}

void TestPush::watchLoop()
{
    auto local = m_env.newClient(QStringLiteral("local%1").arg(++m_seed));
    SyncClient& c = *local;
    QVERIFY(c.activate(m_user, false));
    // Without a WHERE clause these statements settle all rows of the new client, including those
    // it came with. Files get distinct cloud ids (id 4 becomes 5) and folders get text ones; for
    // the rest a constant will do.
    rows(c.databasePath(), QStringLiteral("UPDATE file_info SET updatestatus = 0, cloud_file_id = 1 + id;"));
    rows(c.databasePath(), QStringLiteral("UPDATE folder_2_file SET updatestatus = 0;"));
    rows(c.databasePath(), QStringLiteral("UPDATE folder_info SET updatestatus = 0, cloud_folder_id = 'c' || id;"));
    rows(c.databasePath(), QStringLiteral("UPDATE recent_file_view SET updatestatus = 0, cloud_recent_file_id = 1;"));
    rows(c.databasePath(), QStringLiteral("UPDATE delete_file_view SET updatestatus = 0, cloud_delete_file_id = 1;"));
    rows(c.databasePath(), QStringLiteral("UPDATE sign_info SET updatestatus = 0, cloud_sign_id = 1;"));

    // Nothing pending: the collectors end every step and the loop the pass.
    UploadThread upload;
    QSignalSpy ends(&upload, &UploadThread::signalUploadEnd);
    upload.setStart();
    upload.Upload_ToolManager();
    upload.Upload_Folder();
    upload.Upload_File();
    upload.Upload_Sign();
    // True from setStart() on, and false once the loop has announced the end of the pass.
    QVERIFY(upload.getUpdateState());
    upload.start();
    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 30000);
    QVERIFY(!upload.getUpdateState());

    upload.stop();
    // Waiting for the thread makes the count below final: stopping a loop whose pass has already
    // ended must not announce an end a second time.
    QVERIFY(upload.wait(30000));
    QCOMPARE(ends.size(), 1);

    // Stopped during a pass that the loop's first look would end, as above:
    // the loop ends without announcing it.
    UploadThread stopped;
    QSignalSpy stoppedEnds(&stopped, &UploadThread::signalUploadEnd);
    stopped.setStart();
    stopped.Upload_ToolManager();
    stopped.Upload_Folder();
    stopped.Upload_File();
    stopped.Upload_Sign();
    // Stopped before it is started, so the result does not depend on how quickly the thread gets
    // going. It also shows that start() does not take back an earlier stop().
    stopped.stop();
    stopped.start();
    QVERIFY(stopped.wait(30000));
    QCOMPARE(stoppedEnds.size(), 0);
    // The pass was not finished but abandoned, so it still counts as running. This has to be
    // checked before the network signals below, which reach this object as well.
    QVERIFY(stopped.getUpdateState());

    // A lost network ends a running pass once, and an idle one not at all.
    UploadThread other;
    QSignalSpy otherEnds(&other, &UploadThread::signalUploadEnd);
    // This one is never started: the network signal ends the pass directly, without the loop. The
    // second signal finds no pass running and adds nothing.
    other.setStart();
    emit Helper::getInstance()->signalExternalHttpConnect(false);
    emit Helper::getInstance()->signalExternalHttpConnect(false);
    QCOMPARE(otherEnds.size(), 1);
    QVERIFY(!other.getUpdateState());
}

int main(int argc, char** argv)
{
    // Constructed before the test object and therefore destroyed after it, so the client and the
    // cloud are taken down while the application still exists.
    QApplication app(argc, argv);
    TestPush test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_push.moc"
