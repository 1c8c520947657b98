// Uploads inside whole rounds against the stand-in: a file or signature the
// cloud refuses ends its own upload at once and holds none of the others,
// the round ends and the user is told which one and why; a refused content
// goes after the others next time; and a content is never sent twice, also
// when a round starts while contents are on their way, nor held for ever by
// one that went missing before its turn.
#include "core/helper.h"
#include "core/nethelper.h"
#include "library/librarycodes.h"
#include "sync/uploadthread.h"
#include "tests/support/localcloud.h"
#include "tests/support/testsupport.h"
#include "tests/sync/rounddriver.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace SyncTest;

namespace {

constexpr int kGenerousWait = 60000;
// The upload's own bound: a round that ends within the test's bounds has
// not waited it out.
constexpr int kUploadBound = 120000;
// Larger than the stand-in takes in one body.
constexpr qint64 kTooLarge = 65LL * 1024 * 1024;
const QString kDocs = QStringLiteral("qx0000001");
const QString kDocsPath = QStringLiteral("/My Folder/My Documents");

QString fileIdOf(const SyncClient& client, const QString& name)
{
    return scalar(client.databasePath(), QStringLiteral("SELECT id FROM file_info WHERE file_name = ?;"), {name})
        .toString();
}

QString cloudIdOf(const SyncClient& client, const QString& name)
{
    return scalar(client.databasePath(), QStringLiteral("SELECT cloud_file_id FROM file_info WHERE file_name = ?;"),
                  {name})
        .toString();
}

// Runs a round and waits until what its uploads were answered is written
// (an upload's answer is written after its wait has ended).
bool runSettledRound(RoundDriver* driver, bool pushFirst)
{
    QSignalSpy settled(driver, &SyncRounds::roundSettled);
    return driver->runRound(pushFirst)
        && QTest::qWaitFor([&] { return !settled.isEmpty() && settled.last().at(0).toInt() == driver->round(); },
                           kGenerousWait);
}

// The file names of the upload requests since seq, in the order they came.
QStringList uploadsSince(QxTest::LocalCloud& cloud, int seq, const QString& path)
{
    QStringList names;
    for (const QJsonValue& entry : requestsSince(&cloud, seq, {path}))
        names << entry.toObject().value("parts").toArray().at(0).toObject().value("filename").toString();
    return names;
}

} // namespace

class TestUploadRounds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refusedUploadsNotice_data();
    void refusedUploadsNotice();
    void refusedUploads_data();
    void refusedUploads();
    void refusedContentGoesLast();
    void contentsOnTheirWay_data();
    void contentsOnTheirWay();

private:
    QxTest::LocalCloud m_cloud;
    Environment m_env;
    int m_accounts = 0;
};

void TestUploadRounds::initTestCase()
{
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    QVERIFY(m_env.setUp(&m_cloud));
}

void TestUploadRounds::init()
{
    NetHelper::setTransferTimeout(kGenerousWait);
    Helper::setUploadWaitTimeout(kUploadBound);
    m_env.takeNotices();
}

void TestUploadRounds::cleanup()
{
    m_cloud.clearFailures();
}

// ---------------------------------------------------------------------------

void TestUploadRounds::refusedUploadsNotice_data()
{
    QTest::addColumn<QStringList>("refused"); // "name|reason", "|signature" for a signature
    QTest::addColumn<QString>("named");       // between "Not uploaded to the cloud: " and ". The next ..."

    QTest::newRow("one file") << QStringList{"huge.bin|the cloud answered 413 Payload Too Large"}
                              << "huge.bin (the cloud answered 413 Payload Too Large)";
    QTest::newRow("one reason, named together") << QStringList{"a.png|r", "b.png|r"} << "a.png, b.png (r)";
    QTest::newRow("two reasons") << QStringList{"a.png|r1", "b.png|r2", "c.png|r1"} << "a.png, c.png (r1); b.png (r2)";
    QTest::newRow("a signature") << QStringList{"a.png|r", "s.png|r|signature"} << "a.png, the signature s.png (r)";
    QTest::newRow("more than three") << QStringList{"a|r", "b|r", "c|r", "d|r", "e|r"} << "a, b, c (r); 2 more";
    QTest::newRow("the rest refused for another reason") << QStringList{"a|r1", "b|r1", "c|r1", "d|r2"}
                                                         << "a, b, c (r1); 1 more";
}

// The notice that names the refused uploads holds one line.
void TestUploadRounds::refusedUploadsNotice()
{
    QFETCH(QStringList, refused);
    QFETCH(QString, named);

    QList<SyncRounds::RefusedUpload> uploads;
    for (const QString& entry : refused) {
        const QStringList fields = entry.split(QLatin1Char('|'));
        uploads << SyncRounds::RefusedUpload{fields.at(0), fields.at(1), fields.size() > 2};
    }
    QCOMPARE(SyncRounds::refusedUploadsText(uploads),
             QStringLiteral("Not uploaded to the cloud: %1. The next sync tries again.").arg(named));
}

void TestUploadRounds::refusedUploads_data()
{
    QTest::addColumn<bool>("signatures");   // which upload stage refuses
    QTest::addColumn<QJsonObject>("failure"); // empty: the file is too large for the cloud
    QTest::addColumn<bool>("every");        // every upload of the stage, or one of them
    QTest::addColumn<QString>("reason");    // how the cloud's reason reads

    const auto http = [](int status) { return QJsonObject{{"mode", "http"}, {"httpStatus", status}}; };
    const QJsonObject drop{{"mode", "drop"}};
    const QJsonObject refused{{"mode", "status_false"}, {"msg", "Not taken"}};
    QTest::newRow("contents, one too large for the cloud") << false << QJsonObject() << false
                                                           << "the cloud answered 413";
    for (bool signatures : {false, true}) {
        const char* stage = signatures ? "signatures" : "contents";
        QTest::addRow("%s, one answered 413", stage) << signatures << http(413) << false << "the cloud answered 413";
        QTest::addRow("%s, one answered 500", stage) << signatures << http(500) << false << "the cloud answered 500";
        QTest::addRow("%s, one broken connection", stage)
            << signatures << drop << false << "the connection to the cloud broke off";
        QTest::addRow("%s, one status false", stage) << signatures << refused << false
                                                     << "the cloud refused it: Not taken";
        QTest::addRow("%s, every one refused", stage) << signatures << http(500) << true << "the cloud answered 500";
    }
    QTest::newRow("contents, every one status false") << false << refused << true << "the cloud refused it: Not taken";
}

// One upload (or every one) of a stage refused: the others go up in the
// same round, the round ends long before an upload's bound, the refused
// items stay pending and show failed, one notice names them with the
// cloud's reason, nothing on disk changes, and once the cloud takes them
// the next round brings both devices into step.
void TestUploadRounds::refusedUploads()
{
    QFETCH(bool, signatures);
    QFETCH(QJsonObject, failure);
    QFETCH(bool, every);
    QFETCH(QString, reason);

    const int n = ++m_accounts;
    const QString user = m_env.signUp(QStringLiteral("refused%1@mail.test").arg(n));
    auto a = m_env.newClient(QStringLiteral("refused-a%1").arg(n));
    QVERIFY(a->activate(user));
    const bool tooLarge = failure.isEmpty();
    QStringList files{"c1.png", "c2.png", "c3.png"};
    for (int i = 0; i < files.size(); ++i)
        QVERIFY(!importFile(*a, kDocs, kDocsPath, files.at(i), 10 * n + i).isEmpty());
    const QString target = tooLarge ? QStringLiteral("huge.bin") : QStringLiteral("target.png");
    if (tooLarge)
        QVERIFY(!addLargeFile(*a, kDocs, kDocsPath, target, kTooLarge).isEmpty());
    else
        QVERIFY(!importFile(*a, kDocs, kDocsPath, target, 10 * n + 5).isEmpty());
    files << target;
    QStringList signs{"s1.png", "s2.png", "target-sign.png"};
    for (int i = 0; i < signs.size(); ++i)
        QVERIFY(addSignature(*a, signs.at(i), 10 * n + 6 + i) > 0);
    const QStringList disk = diskFiles(a->userFolder());

    const QString path = signatures ? QStringLiteral("dataSync/pushSignInfo") : QStringLiteral("dataSync/uploadFile");
    const QStringList items = signatures ? signs : files;
    const QString one = signatures ? QStringLiteral("target-sign.png") : target;
    const QStringList refusedItems = every ? items : QStringList{one};
    if (!tooLarge) {
        failure.insert(QStringLiteral("path"), path);
        failure.insert(QStringLiteral("count"), -1);
        if (!every)
            failure.insert(QStringLiteral("fileName"), one);
        QVERIFY(m_cloud.fail(failure));
    }

    RoundDriver* driver = a->driver();
    QSignalSpy ended(driver, &RoundDriver::roundEnded);
    QSignalSpy notices(driver, &RoundDriver::notice);
    QSignalSpy states(driver->uploadThread(), &UploadThread::signalUploadState);
    QSignalSpy givenUp(Helper::getInstance(), &Helper::signalExternalUpdateFileError);
    const int seq = m_cloud.lastRequestSeq();
    QVERIFY(runSettledRound(driver, true));
    QCOMPARE(ended.size(), 1);
    QCOMPARE(givenUp.size(), 0);

    // Every item of the stage was tried in this round, once, the refused
    // ones included.
    QStringList tried = uploadsSince(m_cloud, seq, path);
    // A body too large is refused before it is read: its file name is not
    // known to the log.
    if (tooLarge)
        tried.replaceInStrings(QRegularExpression(QStringLiteral("^$")), target);
    tried.removeDuplicates(); // a broken connection is tried again by the network layer itself
    tried.sort();
    QStringList all = items;
    all.sort();
    QCOMPARE(tried, all);

    // The others are in step already.
    const QString db = a->databasePath();
    for (const QString& name : files) {
        const bool refused = !signatures && refusedItems.contains(name);
        QCOMPARE(scalar(db, QStringLiteral("SELECT updatestatus FROM file_info WHERE file_name = ?;"), {name}).toInt(),
                 refused ? int(UpdateStatus::ContentPending) : int(UpdateStatus::InStep));
        QCOMPARE(scalar(db, QStringLiteral("SELECT a.sync_flag FROM folder_2_file a JOIN file_info b ON a.file_id = b.id "
                                           "WHERE b.file_name = ?;"),
                        {name})
                     .toInt(),
                 refused ? int(SyncState::Failed) : int(SyncState::Synced));
        if (refused) {
            // Shown failed at once, by its cloud id.
            const QString cloudId = cloudIdOf(*a, name);
            QVERIFY(std::any_of(states.cbegin(), states.cend(), [&](const QList<QVariant>& args) {
                return args.at(0).toStringList() == QStringList{cloudId}
                    && args.at(1).value<QList<int>>() == QList<int>{SyncState::Failed} && args.at(3).toInt() == 1;
            }));
        }
    }
    for (const QString& name : signs) {
        const bool refused = signatures && refusedItems.contains(name);
        const bool inStep = scalar(db, QStringLiteral("SELECT count(*) FROM sign_info WHERE sign_image_path = ? AND "
                                                      "IFNULL(cloud_sign_id, '') != '' AND updatestatus = 0;"),
                                   {QStringLiteral("/Sign/") + name})
                                .toInt()
            == 1;
        QCOMPARE(inStep, !refused);
    }

    // One notice names what was refused, and why.
    QCOMPARE(notices.size(), 1);
    const QString text = notices.first().first().toString();
    QVERIFY2(text.startsWith(QLatin1String("Not uploaded to the cloud: ")), qPrintable(text));
    // Those refused for one reason are named together; a long list names
    // three and counts the rest.
    const QString shown = signatures ? QStringLiteral("the signature %1") : QStringLiteral("%1");
    QStringList names;
    for (int i = 0; i < refusedItems.size() && i < 3; ++i)
        names << shown.arg(refusedItems.at(i));
    QVERIFY2(text.contains(names.join(QStringLiteral(", ")) + QStringLiteral(" (") + reason), qPrintable(text));
    QCOMPARE(text.contains(QLatin1String("; 1 more. ")), refusedItems.size() == 4);
    for (const QString& name : items) {
        if (!refusedItems.contains(name))
            QVERIFY2(!text.contains(name), qPrintable(text));
    }
    // Nothing of the user's was touched.
    QCOMPARE(diskFiles(a->userFolder()), disk);

    // The next round tries them again; a file too large stays refused.
    m_cloud.clearFailures();
    notices.clear();
    QVERIFY(runSettledRound(driver, true));
    if (tooLarge) {
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices.first().first().toString().contains(target));
        QCOMPARE(pending(db).filter(target).size(), 1);
    } else {
        QCOMPARE(notices.size(), 0);
        QCOMPARE(pending(db), QStringList());
    }
    const QStringList view = snapshot(db);
    a->deactivate();

    // Every other file's content reached the cloud, and the second device.
    auto b = m_env.newClient(QStringLiteral("refused-b%1").arg(n));
    QVERIFY(b->activate(user));
    QVERIFY(runSettledRound(b->driver(), false));
    if (!tooLarge)
        QCOMPARE(snapshot(b->databasePath()), view);
    for (const QString& name : files) {
        if (name == target && tooLarge)
            continue;
        const QString stored = scalar(b->databasePath(), QStringLiteral("SELECT file_path FROM file_info WHERE file_name = ?;"),
                                      {name})
                                   .toString();
        QVERIFY2(stored.startsWith(QLatin1String("https://")), qPrintable(name + QLatin1Char(' ') + stored));
    }
    QCOMPARE(scalar(b->databasePath(), QStringLiteral("SELECT count(*) FROM sign_info WHERE status = 0;")).toInt(),
             signs.size());
}

// A content the cloud refused is tried again by the next round, after the
// ones that were not refused, even when it is older.
void TestUploadRounds::refusedContentGoesLast()
{
    const QString user = m_env.signUp(QStringLiteral("last@mail.test"));
    auto a = m_env.newClient(QStringLiteral("last"));
    QVERIFY(a->activate(user));
    QVERIFY(!importFile(*a, kDocs, kDocsPath, QStringLiteral("old.png"), 1).isEmpty());
    QVERIFY(!importFile(*a, kDocs, kDocsPath, QStringLiteral("other.png"), 2).isEmpty());
    // Older than anything imported after it.
    rows(a->databasePath(), QStringLiteral("UPDATE file_info SET create_date = '2020-01-01 00:00:00' WHERE file_name = ?;"),
         {QStringLiteral("old.png")});
    QVERIFY(m_cloud.fail(QJsonObject{{"path", "dataSync/uploadFile"}, {"fileName", "old.png"}, {"mode", "http"},
                                     {"httpStatus", 413}, {"count", -1}}));
    QVERIFY(runSettledRound(a->driver(), true));
    QCOMPARE(pending(a->databasePath()).filter(QStringLiteral("old.png")).size(), 1);

    m_cloud.clearFailures();
    QVERIFY(!importFile(*a, kDocs, kDocsPath, QStringLiteral("new1.png"), 3).isEmpty());
    QVERIFY(!importFile(*a, kDocs, kDocsPath, QStringLiteral("new2.png"), 4).isEmpty());
    const int seq = m_cloud.lastRequestSeq();
    QVERIFY(runSettledRound(a->driver(), true));
    QStringList sent = uploadsSince(m_cloud, seq, QStringLiteral("dataSync/uploadFile"));
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent.last(), QStringLiteral("old.png"));
    sent.sort();
    QCOMPARE(sent, QStringList({"new1.png", "new2.png", "old.png"}));
    QCOMPARE(pending(a->databasePath()), QStringList());
}

// ---------------------------------------------------------------------------

void TestUploadRounds::contentsOnTheirWay_data()
{
    // While the first of two contents is on its way and the second waits its
    // turn behind it, this happens to the second...
    QTest::addColumn<QString>("change");
    // ...and a push-first round starts (as the import or rename asks).
    QTest::addColumn<bool>("newRound");
    // Whether the second is in step once everything has ended, and after a
    // further round.
    QTest::addColumn<bool>("secondInStep");
    QTest::addColumn<bool>("secondInStepLater");

    QTest::newRow("another file imported") << "import" << true << true << true;
    // Its upload, made before the rename, finds the old name gone: it ends
    // without sending, the new round leaves it to that upload, and the
    // round after sends it under its new name.
    QTest::newRow("renamed") << "rename" << true << false << true;
    // Gone from the disk before its turn: the round still ends.
    QTest::newRow("deleted from the disk") << "delete" << false << false << false;
}

// Contents on their way are sent once: a round that starts meanwhile pushes
// their records again but leaves their contents to the uploads already
// under way; whatever happens to one before its turn, every round ends.
void TestUploadRounds::contentsOnTheirWay()
{
    QFETCH(QString, change);
    QFETCH(bool, newRound);
    QFETCH(bool, secondInStep);
    QFETCH(bool, secondInStepLater);

    const int n = ++m_accounts;
    const QString user = m_env.signUp(QStringLiteral("way%1@mail.test").arg(n));
    auto a = m_env.newClient(QStringLiteral("way%1").arg(n));
    QVERIFY(a->activate(user));
    QVERIFY(!importFile(*a, kDocs, kDocsPath, QStringLiteral("first.png"), 1).isEmpty());
    QVERIFY(!importFile(*a, kDocs, kDocsPath, QStringLiteral("second.png"), 2).isEmpty());
    QString second = QStringLiteral("second.png");
    const QString secondId = fileIdOf(*a, second);
    // The older goes first.
    rows(a->databasePath(), QStringLiteral("UPDATE file_info SET create_date = '2020-01-01 00:00:00' WHERE file_name = ?;"),
         {QStringLiteral("first.png")});

    RoundDriver* driver = a->driver();
    QSignalSpy batches(driver->uploadThread(), &UploadThread::signalUploaduploadFile);
    QSignalSpy settled(driver, &SyncRounds::roundSettled);
    // The first content is held on its way until the test lets it go.
    QVERIFY(m_cloud.fail(QJsonObject{{"path", "dataSync/uploadFile"}, {"fileName", "first.png"}, {"mode", "hold"}}));
    const int seq = m_cloud.lastRequestSeq();

    // Everything below runs from inside the upload's wait, as a user's
    // actions do. The stand-in's log is not asked meanwhile: a call to it
    // runs the events that bring the upload about, and its wait, inside
    // this handler.
    const auto firstOnItsWay = [] {
        const QList<QNetworkReply*> replies = Helper::GetQNetworkAccessManagert()->findChildren<QNetworkReply*>();
        return std::any_of(replies.cbegin(), replies.cend(), [](QNetworkReply* reply) {
            return !reply->isFinished() && reply->url().path().endsWith(QLatin1String("dataSync/uploadFile"));
        });
    };
    int stage = 0;
    bool busy = false;
    QTimer watch;
    watch.setInterval(50);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (busy)
            return;
        busy = true;
        if (stage == 0 && firstOnItsWay()) {
            stage = 1;
            if (change == QLatin1String("import")) {
                importFile(*a, kDocs, kDocsPath, QStringLiteral("third.png"), 3);
            } else if (change == QLatin1String("rename")) {
                second = QStringLiteral("second renamed.png");
                renameFile(*a, secondId, second);
            } else {
                QFile::remove(a->userFolder() + kDocsPath + QStringLiteral("/second.png"));
            }
            if (newRound)
                driver->slotSysn(true);
        } else if (stage == 1 && (!newRound || !batches.isEmpty())) {
            // The new round's contents are through (the held batch is not
            // counted before it ends): the held one may go.
            stage = 2;
            m_cloud.clearFailures();
        }
        busy = false;
    });
    watch.start();
    driver->slotSysn(true);
    // The latest round has ended and every answer of its uploads, and of
    // the ones under way when it began, is written.
    QTRY_VERIFY_WITH_TIMEOUT(stage == 2 && !settled.isEmpty() && settled.last().at(0).toInt() == driver->round(),
                             kGenerousWait);
    watch.stop();

    // Each content went up once at most, under either of its names.
    const auto sentOfSecond = [&](const QStringList& sent) {
        return sent.count(QStringLiteral("second.png"))
            + (second == QLatin1String("second.png") ? 0 : sent.count(second));
    };
    QStringList sent = uploadsSince(m_cloud, seq, QStringLiteral("dataSync/uploadFile"));
    QCOMPARE(sent.count(QStringLiteral("first.png")), 1);
    QCOMPARE(sentOfSecond(sent), secondInStep ? 1 : 0);
    QCOMPARE(sent.count(QStringLiteral("third.png")), change == QLatin1String("import") ? 1 : 0);
    const QString db = a->databasePath();
    const QString inStep = QStringLiteral("SELECT count(*) FROM file_info WHERE id = ? AND updatestatus = 0;");
    QCOMPARE(scalar(db, inStep, {fileIdOf(*a, QStringLiteral("first.png"))}).toInt(), 1);
    QCOMPARE(scalar(db, inStep, {secondId}).toInt(), secondInStep ? 1 : 0);
    if (!secondInStep) {
        // Not gone up: its row says so.
        QCOMPARE(scalar(db, QStringLiteral("SELECT sync_flag FROM folder_2_file WHERE file_id = ?;"), {secondId}).toInt(),
                 int(SyncState::Failed));
    }

    // A further round sends what is left, once, and nothing twice.
    QVERIFY(runSettledRound(driver, true));
    sent = uploadsSince(m_cloud, seq, QStringLiteral("dataSync/uploadFile"));
    QCOMPARE(sent.count(QStringLiteral("first.png")), 1);
    QCOMPARE(sentOfSecond(sent), secondInStepLater ? 1 : 0);
    QCOMPARE(scalar(db, inStep, {secondId}).toInt(), secondInStepLater ? 1 : 0);
    if (secondInStepLater)
        QCOMPARE(pending(db), QStringList());
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestUploadRounds test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_uploadrounds.moc"
