// Every way the stand-in can fail, at every step of a push: the round still
// ends, the failure shows, the rows concerned stay pending, and the next
// round completes the work so that a second device sees exactly the first
// one's library, nothing lost and nothing twice.
#include "core/helper.h"
#include "core/nethelper.h"
#include "library/librarycodes.h"
#include "sync/sysnthread.h"
#include "sync/uploadthread.h"
#include "tests/support/localcloud.h"
#include "tests/support/testsupport.h"
#include "tests/sync/rounddriver.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

using namespace SyncTest;

namespace {

// A short request limit for the round a failure is injected into only, so
// that requests left hanging end soon. Every other round must succeed however
// slowly the machine answers: a limit this short would end its requests as
// failures under load and leave their rows pending.
constexpr int kTransferTimeout = 500;
constexpr int kGenerousWait = 60000;

void useLimits(int transferTimeout, int uploadWait)
{
    NetHelper::setTransferTimeout(transferTimeout);
    Helper::setUploadWaitTimeout(uploadWait);
}

int countOf(const QString& databasePath, const QString& sql)
{
    return scalar(databasePath, sql).toInt();
}

} // namespace

class TestPushFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void failureEndsRoundAndNextRoundCompletes_data();
    void failureEndsRoundAndNextRoundCompletes();

private:
    QxTest::LocalCloud m_cloud;
    Environment m_env;
    QString m_user;
    // Two devices of one account. Every case changes A's library further,
    // fails one step of A's push, lets the next round complete it, and then
    // B pulls.
    std::unique_ptr<SyncClient> m_a;
    std::unique_ptr<SyncClient> m_b;
    int m_case = 0;
    // What the next case renames, trashes and deletes.
    QString m_renameNext;
    QString m_trashNext;
    QString m_trashNextFolder;
    int m_signNext = 0;
};

void TestPushFaults::initTestCase()
{
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    QVERIFY(m_env.setUp(&m_cloud));
    useLimits(kGenerousWait, kGenerousWait);

    m_user = m_env.signUp(QStringLiteral("faults@mail.test"));
    QVERIFY(!m_user.isEmpty());
    m_a = m_env.newClient(QStringLiteral("a"));
    m_b = m_env.newClient(QStringLiteral("b"));
    QVERIFY(m_a->activate(m_user));
    const QString base = addFolder(QStringLiteral("Base"));
    m_renameNext = importFile(*m_a, base, QStringLiteral("/My Folder/Base"), QStringLiteral("keep.png"), 1);
    m_trashNext = importFile(*m_a, base, QStringLiteral("/My Folder/Base"), QStringLiteral("bin.png"), 2);
    m_trashNextFolder = base;
    m_signNext = addSignature(*m_a, QStringLiteral("old.png"), 3);
    QVERIFY(!m_renameNext.isEmpty() && !m_trashNext.isEmpty() && m_signNext > 0);
    QVERIFY(m_a->driver()->runRound(true));
    QCOMPARE(pending(m_a->databasePath()), QStringList());
    m_a->deactivate();
}

void TestPushFaults::cleanup()
{
    m_cloud.clearFailures();
    m_b->deactivate();
}

void TestPushFaults::failureEndsRoundAndNextRoundCompletes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("mode");
    // Rows of the failed step that must still wait after the failed round.
    QTest::addColumn<QString>("stillPending");
    // The recovery round's first request of the failed step answers later
    // than the failed round's limits allow.
    QTest::addColumn<bool>("slowRecovery");

    struct Step {
        const char* name;
        const char* path;
        const char* pendingSql;
    };
    const Step steps[] = {
        {"folders", "dataSync/pushFolderInfo",
         "SELECT count(*) FROM folder_info WHERE folder_name LIKE 'New %' AND (IFNULL(cloud_folder_id, '') = '' "
         "OR updatestatus != 0)"},
        {"file records", "dataSync/pushFileInfo",
         "SELECT count(*) FROM file_info WHERE file_name LIKE 'n1-%' AND (IFNULL(cloud_file_id, '') IN ('', 0) "
         "OR updatestatus != 0)"},
        {"contents", "dataSync/uploadFile", "SELECT count(*) FROM file_info WHERE updatestatus = 5"},
        {"recent files", "dataSync/pushRecentInfo",
         "SELECT count(*) FROM recent_file_view WHERE IFNULL(cloud_recent_file_id, '') = '' OR updatestatus != 0"},
        {"recycle bin", "dataSync/pushRecycleInfo",
         "SELECT count(*) FROM delete_file_view WHERE status = 0 AND (IFNULL(cloud_delete_file_id, '') = '' "
         "OR updatestatus != 0)"},
        {"signatures", "dataSync/pushSignInfo",
         "SELECT count(*) FROM sign_info WHERE status = 0 AND (IFNULL(cloud_sign_id, '') = '' OR updatestatus != 0)"},
        {"signature deletions", "dataSync/deleteSignInfo",
         "SELECT count(*) FROM sign_info WHERE status = 1 AND updatestatus != 0"},
    };
    for (const Step& step : steps) {
        for (const char* mode : {"http", "status_false", "invalid_json", "hang", "drop"}) {
            QTest::addRow("%s, %s", step.name, mode)
                << QString::fromLatin1(step.path) << QString::fromLatin1(mode) << QString::fromLatin1(step.pendingSql)
                << false;
        }
    }
    // Carried out by the cloud, the answer lost on its way: the pull of the
    // same round and the next round (pull-first, as after a restart) must
    // pair the records with what the cloud holds, never bring them twice. A
    // signature is whole once the cloud has it, so nothing of it is left
    // pending.
    for (const Step& step : steps) {
        const bool whole = QByteArray(step.path).endsWith("pushSignInfo");
        QTest::addRow("%s, lost answer", step.name)
            << QString::fromLatin1(step.path) << "lost answer"
            << (whole ? QString() : QString::fromLatin1(step.pendingSql)) << false;
    }
    const QString refusedFiles = QStringLiteral(
        "SELECT count(*) FROM file_info WHERE (file_name LIKE 'n1-%' OR file_name LIKE 'n2-%') AND "
        "IFNULL(cloud_file_id, '') IN ('', 0)");
    QTest::newRow("file records, storage full") << "dataSync/pushFileInfo" << "quota" << refusedFiles << false;
    QTest::newRow("file records, storage full, slow recovery")
        << "dataSync/pushFileInfo" << "quota" << refusedFiles << true;
}

void TestPushFaults::failureEndsRoundAndNextRoundCompletes()
{
    QFETCH(QString, path);
    QFETCH(QString, mode);
    QFETCH(QString, stillPending);
    QFETCH(bool, slowRecovery);

    SyncClient& a = *m_a;
    QVERIFY(a.activate(m_user));
    // A case that failed leaves its changes behind: they go first.
    if (!pending(a.databasePath()).isEmpty())
        QVERIFY(a.driver()->runRound(true));
    QCOMPARE(pending(a.databasePath()), QStringList());

    // Changes of every kind.
    const int n = ++m_case;
    const QString added = addFolder(QStringLiteral("New %1").arg(n));
    const QString n1 = importFile(a, added, QStringLiteral("/My Folder/New %1").arg(n),
                                  QStringLiteral("n1-%1.png").arg(n), 10 + n);
    const QString n2 = importFile(a, QStringLiteral("qx0000001"), QStringLiteral("/My Folder/My Documents"),
                                  QStringLiteral("n2-%1.png").arg(n), 50 + n);
    QVERIFY(!added.isEmpty() && !n1.isEmpty() && !n2.isEmpty());
    QVERIFY(renameFile(a, m_renameNext, QStringLiteral("renamed-%1.png").arg(n)));
    QVERIFY(trashFile(m_trashNext, m_trashNextFolder));
    QVERIFY(openRecent(n1));
    const int sign = addSignature(a, QStringLiteral("sign-%1.png").arg(n), 90 + n);
    QVERIFY(sign > 0);
    QVERIFY(deleteSignature(m_signNext));
    m_renameNext = n2;
    m_trashNext = n1;
    m_trashNextFolder = added;
    m_signNext = sign;
    const QStringList disk = diskFiles(a.userFolder());

    UploadThread* upload = a.driver()->uploadThread();
    QSignalSpy uploadEnds(upload, &UploadThread::signalUploadEnd);
    QSignalSpy pullEnds(a.driver()->sysnThread(), &SysnThread::signalSysnEnd);
    QSignalSpy roundEnds(a.driver(), &RoundDriver::roundEnded);
    QSignalSpy storage(upload, &UploadThread::signalStorgeFull);
    QSignalSpy states(upload, &UploadThread::signalUploadState);
    QSignalSpy notices(a.driver(), &RoundDriver::notice);
    m_env.takeNotices();

    if (mode == QLatin1String("quota"))
        QVERIFY(m_cloud.setQuota(m_user, 1));
    else if (mode == QLatin1String("lost answer"))
        QVERIFY(m_cloud.fail(QJsonObject{{"path", path}, {"mode", "http"}, {"count", -1}, {"afterProcessing", true}}));
    else
        QVERIFY(m_cloud.fail(QJsonObject{{"path", path}, {"mode", mode}, {"count", -1}, {"httpStatus", 500}}));
    // Only a hanging answer needs a short request limit to end the round;
    // with it any other request of a loaded machine could run out and show
    // a network notice that the failure itself does not cause. A failed
    // upload ends with its answer, so the uploads keep the generous wait:
    // the round must end without it running out.
    useLimits(mode == QLatin1String("hang") ? kTransferTimeout : kGenerousWait, kGenerousWait);
    QVERIFY(a.driver()->runRound(true));

    // The round ended the ordinary way, once.
    QCOMPARE(roundEnds.size(), 1);
    QCOMPARE(uploadEnds.size(), 1);
    QCOMPARE(pullEnds.size(), 1);
    if (!stillPending.isEmpty())
        QVERIFY2(countOf(a.databasePath(), stillPending) > 0, qPrintable(pending(a.databasePath()).join('\n')));
    // Nothing came back from the cloud as a second copy.
    QCOMPARE(countOf(a.databasePath(), QStringLiteral("SELECT count(*) FROM file_info")), 2 + 2 * n);
    QCOMPARE(countOf(a.databasePath(), QStringLiteral("SELECT count(*) FROM sign_info")), 1 + n);

    // Requests left hanging end before the next round starts.
    QVERIFY(QxTest::networkQuiet(Helper::GetQNetworkAccessManagert()));
    // Requests sent from here on keep the generous limits.
    useLimits(kGenerousWait, kGenerousWait);

    // What the user is shown.
    const bool transportFailure = mode == QLatin1String("http") || mode == QLatin1String("hang")
        || mode == QLatin1String("drop") || mode == QLatin1String("lost answer");
    QCOMPARE(!m_env.takeNotices().isEmpty(), transportFailure);
    // Uploads the cloud refused are named in notices of their own. A dropped
    // connection or the short limit of a hanging round can take an upload
    // under way with it too, which is then named as well.
    QStringList uploadNotices;
    QStringList otherNotices;
    for (const QList<QVariant>& args : qAsConst(notices)) {
        const QString text = args.first().toString();
        (text.startsWith(QLatin1String("Not uploaded to the cloud: ")) ? uploadNotices : otherNotices) << text;
    }
    const bool collateral = mode == QLatin1String("drop") || mode == QLatin1String("hang");
    if (mode == QLatin1String("quota")) {
        QCOMPARE(storage.size(), 1);
        QCOMPARE(otherNotices.size(), 1);
        QVERIFY(otherNotices.first().startsWith(QStringLiteral("Your cloud storage space is insufficient.")));
        QCOMPARE(uploadNotices, QStringList());
        // The refused files show failed.
        QStringList refused;
        for (const QList<QVariant>& args : qAsConst(states)) {
            if (args.at(1).value<QList<int>>().contains(SyncState::Failed) && args.at(3).toInt() == 0)
                refused += args.at(0).toStringList();
        }
        refused.sort();
        QStringList expected{n1, n2};
        expected.sort();
        QCOMPARE(refused, expected);
    } else {
        QCOMPARE(storage.size(), 0);
        QCOMPARE(otherNotices, QStringList());
        if (path == QLatin1String("dataSync/uploadFile") || path == QLatin1String("dataSync/pushSignInfo")) {
            // Every upload of the stage was refused: a notice names them.
            const QString text = uploadNotices.join(QLatin1Char('\n'));
            const QStringList names = path.endsWith(QLatin1String("uploadFile"))
                ? QStringList{QStringLiteral("n1-%1.png").arg(n), QStringLiteral("n2-%1.png").arg(n)}
                : QStringList{QStringLiteral("the signature sign-%1.png").arg(n)};
            for (const QString& name : names)
                QVERIFY2(text.contains(name), qPrintable(text));
            if (!collateral)
                QCOMPARE(uploadNotices.size(), 1);
        } else if (!collateral) {
            QCOMPARE(uploadNotices, QStringList());
        }
    }
    if (path == QLatin1String("dataSync/uploadFile")) {
        // The files show that their upload failed.
        bool shownFailed = false;
        for (const QList<QVariant>& args : qAsConst(states))
            shownFailed = shownFailed || args.at(1).value<QList<int>>().contains(SyncState::Failed);
        QVERIFY(shownFailed);
    }

    m_cloud.clearFailures();
    if (mode == QLatin1String("quota"))
        QVERIFY(m_cloud.setQuota(m_user, qint64(204800) * 1024));
    if (slowRecovery)
        QVERIFY(m_cloud.fail(QJsonObject{{"path", path}, {"mode", "delay"}, {"delayMs", 4 * kTransferTimeout}}));
    QVERIFY(a.driver()->runRound(mode != QLatin1String("lost answer")));
    QVERIFY2(pending(a.databasePath()).isEmpty(), qPrintable(pending(a.databasePath()).join('\n')));
    QCOMPARE(diskFiles(a.userFolder()), disk);
    const QStringList view = snapshot(a.databasePath());
    a.deactivate();

    // The other device sees exactly this library, every file's content in
    // the cloud.
    SyncClient& b = *m_b;
    QVERIFY(b.activate(m_user));
    QVERIFY(b.driver()->runRound(false));
    QCOMPARE(snapshot(b.databasePath()), view);
    QCOMPARE(pending(b.databasePath()), QStringList());
    const QList<QVariantList> paths = rows(b.databasePath(), QStringLiteral("SELECT file_path FROM file_info;"));
    QCOMPARE(paths.size(), 2 + 2 * n);
    for (const QVariantList& row : paths)
        QVERIFY2(row.at(0).toString().startsWith(QLatin1String("https://")), qPrintable(row.at(0).toString()));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestPushFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pushfaults.moc"
