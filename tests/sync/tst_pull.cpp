// Pull passes against the running stand-in: a library another client pushed
// arrives whole in an empty client, name clashes move local files aside on
// disk, local changes not yet pushed survive, hostile names stay out, and
// every failure of every stage ends the pass and is made good by the next.
#include "tests/sync/tst_pull_support.h"

#include "sync/filedatebasethread.h"

#include <QFile>
#include <QSignalSpy>

using namespace PullTest;

namespace {

// A port on 127.0.0.1 that nothing listens on: the probe fails at once.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace

class TestPull : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void pullsLibrary();
    void failureModes_data();
    void failureModes();
    void answersKeptInFiles_data();
    void answersKeptInFiles();
    void connectionLoss();
    void nameClashes_data();
    void nameClashes();
    void pendingChangesSurvive_data();
    void pendingChangesSurvive();
    void signImagesOnlyFromTheCloudHost();
    void contentChangedElsewhere_data();
    void contentChangedElsewhere();
    void hostileNames();

private:
    // A new, empty client of user below the test's root; false when it cannot be made.
    bool freshClient(const QString& name, const QString& user);
    int fileIdOf(qint64 cloudId) const;
    // Opens a cloud file the way the file view does: its content is fetched
    // from address into its folder. The stored path afterwards, empty when
    // nothing arrived.
    QString download(const QString& folderId, qint64 cloudId, const QString& name, const QString& address);

    QxTest::LocalCloud m_cloud;
    UserLibrary m_lib;
    QString m_user;
    QStringList m_reference;
    QVector<SysHelper::ProbeEndpoint> m_probe;
    // The cloud library: folders, file cloud ids a..e, signature ids.
    qint64 m_a = 0, m_b = 0, m_c = 0, m_d = 0, m_e = 0;
    qint64 m_sign1 = 0, m_sign2 = 0;
    QByteArray m_sign1Png, m_sign2Png;
};

bool TestPull::freshClient(const QString& name, const QString& user)
{
    return useClient(m_lib, m_lib.root() + QStringLiteral("/clients/") + name, user);
}

int TestPull::fileIdOf(qint64 cloudId) const
{
    return m_lib.scalar("SELECT id FROM file_info WHERE cloud_file_id = ?", {cloudId}).toInt();
}

QString TestPull::download(const QString& folderId, qint64 cloudId, const QString& name, const QString& address)
{
    const int id = fileIdOf(cloudId);
    FileDatebaseThread loader;
    QSignalSpy done(&loader, &FileDatebaseThread::signalFileDownloaded);
    loader.slotDownLoadFile(folderId, QString::number(cloudId), QString::number(id), name, address);
    if (!done.wait(kWait))
        return QString();
    return m_lib.scalar("SELECT file_path FROM file_info WHERE id = ?", {id}).toString();
}

void TestPull::initTestCase()
{
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    m_user = signUp(m_cloud, QStringLiteral("pull@mail.test"));
    QVERIFY(!m_user.isEmpty());
    QVERIFY(m_lib.setUp(m_user));
    QVERIFY(m_cloud.configureInstall(m_lib.installFolder()));
    QVERIFY(Helper::ReadNetConfIni());
    SysHelper::setProbeTimeout(500);
    m_probe = SysHelper::probeTable();
    QCOMPARE(m_probe.size(), 1);

    CloudLibrary cloud(m_cloud, m_user);
    QVERIFY(cloud.folder("qxF1", "Projects", kRoot));
    QVERIFY(cloud.folder("qxF2", "Drafts", "qxF1"));
    QVERIFY(cloud.folder("qxF3", "Old", kRoot, 1));
    m_a = cloud.file("a.pdf", {"qxF1"}, "/My Folder/Projects/a.pdf");
    m_b = cloud.file("b.png", {"qxF2"}, "/My Folder/Projects/Drafts/b.png");
    m_c = cloud.file("c.txt", {"qx0000001"}, "/My Folder/My Documents/c.txt");
    m_d = cloud.file("d.pdf", {"qxF1"}, "/My Folder/Projects/d.pdf", 1);
    m_e = cloud.file("e.pdf", {"qxF1", "qxF2"}, "/My Folder/Projects/e.pdf");
    QVERIFY(m_a && m_b && m_c && m_d && m_e);
    for (qint64 id : {m_a, m_c, m_d, m_e})
        QVERIFY(cloud.upload(id, "content " + QByteArray::number(id), "x.pdf"));
    QVERIFY(cloud.recent(m_a, 0) && cloud.recent(m_c, 1));
    QVERIFY(cloud.recycle("qxF1", m_d, 1) && cloud.recycle("qxF3", 0, 0));
    m_sign1Png = png(Qt::red);
    m_sign2Png = png(Qt::blue);
    m_sign1 = cloud.sign(m_sign1Png);
    m_sign2 = cloud.sign(m_sign2Png);
    QVERIFY(m_sign1 && m_sign2 && cloud.deleteSign(m_sign2));

    QVERIFY(freshClient("reference", m_user));
    PullDriver driver;
    QVERIFY(driver.pull());
    m_reference = picture(m_lib);
}

void TestPull::cleanup()
{
    m_cloud.clearFailures();
    NetHelper::setTransferTimeout(120000);
    SysHelper::setProbeTable(m_probe);
}

void TestPull::pullsLibrary()
{
    QVERIFY(freshClient("library", m_user));
    PullDriver driver;
    QVERIFY(driver.pull());
    QCOMPARE(driver.signalsSeen(), PullDriver::fullPass());
    QCOMPARE(driver.sync()->getSysnState(), 0);

    // Folders with their numeric cloud ids, beside the untouched built-in ones.
    const QList<QVariantList> folders =
        m_lib.rows("SELECT id, folder_name, parent_id, status, cloud_folder_id, updatestatus FROM folder_info "
                   "WHERE id LIKE 'qxF%' ORDER BY id");
    QCOMPARE(folders.size(), 3);
    QCOMPARE(folders.at(0).mid(0, 4), (QVariantList{"qxF1", "Projects", kRoot, 0}));
    QCOMPARE(folders.at(1).mid(0, 4), (QVariantList{"qxF2", "Drafts", "qxF1", 0}));
    QCOMPARE(folders.at(2).mid(0, 4), (QVariantList{"qxF3", "Old", kRoot, 1}));
    for (const QVariantList& f : folders) {
        QVERIFY(f.at(4).toLongLong() > 100000);
        QCOMPARE(f.at(5).toInt(), 0);
    }
    QCOMPARE(m_lib.scalar("SELECT cloud_folder_id FROM folder_info WHERE id = 'qx0000001'").toString(),
             QStringLiteral("qx0000001"));

    // Uploaded files stay in the cloud (its address, sync state 3, the
    // thumbnail); a file whose content never arrived keeps its path.
    auto file = [&](qint64 cloudId) {
        return m_lib.rows("SELECT b.file_name, b.file_path, b.file_thumb_base, b.updatestatus, a.folder_id, "
                          "a.status, a.sync_flag FROM file_info b JOIN folder_2_file a ON a.file_id = b.id "
                          "WHERE b.cloud_file_id = ? ORDER BY a.folder_id",
                          {cloudId});
    };
    const QString contentBase = m_cloud.baseUrl() + QStringLiteral("content/file/");
    const QList<QVariantList> a = file(m_a);
    QCOMPARE(a.size(), 1);
    QCOMPARE(a.first().at(0).toString(), QStringLiteral("a.pdf"));
    QVERIFY(a.first().at(1).toString().startsWith(contentBase + QString::number(m_a) + "/"));
    QCOMPARE(a.first().at(2).toString(), QStringLiteral("dGh1bWI="));
    QCOMPARE(a.first().mid(3), (QVariantList{0, "qxF1", 0, 3}));
    QCOMPARE(file(m_b).value(0), (QVariantList{"b.png", "/My Folder/Projects/Drafts/b.png", "dGh1bWI=", 0, "qxF2", 0, 0}));
    QCOMPARE(file(m_d).value(0).value(5).toInt(), 1);
    const QList<QVariantList> e = file(m_e);
    QCOMPARE(e.size(), 2);
    QCOMPARE(e.at(0).at(4).toString(), QStringLiteral("qxF1"));
    QCOMPARE(e.at(1).at(4).toString(), QStringLiteral("qxF2"));
    QCOMPARE(m_lib.scalar("SELECT count(*) FROM file_info WHERE cloud_file_id = ?", {m_e}).toInt(), 1);
    QCOMPARE(m_lib.scalar("SELECT count(*) FROM file_info").toInt(), 5);

    // Recent files and the bin point at the local rows of their files.
    QCOMPARE(m_lib.rows("SELECT file_id, status, updatestatus FROM recent_file_view ORDER BY cloud_recent_file_id"),
             (QList<QVariantList>{{fileIdOf(m_a), 0, 0}, {fileIdOf(m_c), 1, 0}}));
    QCOMPARE(m_lib.rows("SELECT folder_id, file_id, type, status, updatestatus FROM delete_file_view "
                        "ORDER BY cloud_delete_file_id"),
             (QList<QVariantList>{{"qxF1", fileIdOf(m_d), 1, 0, 0}, {"qxF3", 0, 0, 0, 0}}));

    // Signatures with their images in "Sign", the deleted one as well.
    const QString sign1 = QStringLiteral("/Sign/%1.png").arg(m_sign1);
    const QString sign2 = QStringLiteral("/Sign/%1.png").arg(m_sign2);
    QCOMPARE(m_lib.rows("SELECT sign_image_path, status, updatestatus FROM sign_info ORDER BY cloud_sign_id"),
             (QList<QVariantList>{{sign1, 0, 0}, {sign2, 1, 0}}));
    QCOMPARE(QxTest::readFile(m_lib.userFolder() + sign1), m_sign1Png);
    QCOMPARE(QxTest::readFile(m_lib.userFolder() + sign2), m_sign2Png);
    QCOMPARE(QDir(m_lib.userFolder() + "/Sign").entryList(QDir::Files).size(), 2);
    QVERIFY(!QDir(m_lib.userFolder() + "/My Folder").exists());
    QCOMPARE(picture(m_lib), m_reference);

    // The same library again: nothing to write.
    QVERIFY(countWrites(m_lib));
    QVERIFY(driver.pull());
    QCOMPARE(driver.signalsSeen(), PullDriver::fullPass());
    QCOMPARE(writesCounted(m_lib), 0);
    QCOMPARE(picture(m_lib), m_reference);
}

void TestPull::failureModes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("rowsOfStage");

    const QList<QPair<QString, QString>> stages = {
        {"pullToolInfo", QString()},
        {"pullFolderInfo", "SELECT count(*) FROM folder_info WHERE id LIKE 'qxF%'"},
        {"pullFileInfo", "SELECT count(*) FROM file_info"},
        {"pullRecentInfo", "SELECT count(*) FROM recent_file_view"},
        {"pullRecycleInfo", "SELECT count(*) FROM delete_file_view"},
        {"pullSignInfo", "SELECT count(*) FROM sign_info"},
    };
    for (const auto& stage : stages) {
        for (const char* mode : {"http", "status_false", "invalid_json", "hang", "drop"}) {
            QTest::addRow("%s %s", qPrintable(stage.first), mode)
                << QStringLiteral("dataSync/") + stage.first << QString::fromLatin1(mode) << stage.second;
        }
    }
}

// A stage whose reply fails or is refused still counts as done: the pass
// goes on to its end with every stage signal, only that stage's rows are
// missing, and the next pass brings exactly the reference library.
void TestPull::failureModes()
{
    QFETCH(QString, path);
    QFETCH(QString, mode);
    QFETCH(QString, rowsOfStage);

    QVERIFY(freshClient(QString(QTest::currentDataTag()).replace(' ', '-'), m_user));
    QJsonObject rule{{"path", path}, {"mode", mode}, {"count", 1}};
    if (mode == QLatin1String("drop"))
        rule.insert("count", -1); // a single drop is hidden by the toolkit's resend
    if (mode == QLatin1String("hang"))
        NetHelper::setTransferTimeout(1500);
    QVERIFY(m_cloud.fail(rule));

    PullDriver driver;
    QVERIFY(driver.pull());
    QCOMPARE(driver.signalsSeen(), PullDriver::fullPass());
    QCOMPARE(driver.sync()->getSysnState(), 0);
    if (!rowsOfStage.isEmpty()) {
        QCOMPARE(m_lib.scalar(rowsOfStage).toInt(), 0);
        QVERIFY(picture(m_lib) != m_reference);
    }

    QVERIFY(m_cloud.clearFailures());
    NetHelper::setTransferTimeout(120000);
    QVERIFY(driver.pull());
    QCOMPARE(driver.signalsSeen(), PullDriver::fullPass());
    QCOMPARE(picture(m_lib), m_reference);
}

void TestPull::answersKeptInFiles_data()
{
    QTest::addColumn<qint64>("libraryLimit"); // 0: none
    QTest::addColumn<bool>("folderUsable");   // where answers are kept can hold files
    // How the refusal begins; empty: the pass brings the whole library.
    QTest::addColumn<QString>("refusal");

    QTest::newRow("every answer kept in a file") << qint64(0) << true << QString();
    QTest::newRow("answers too large to take in") << qint64(16) << true << "The reply is larger than 16 bytes";
    QTest::newRow("no place to keep the answers") << qint64(0) << false << "The reply could not be stored in ";
}

// Library answers larger than is held in memory come through files and are
// read from there, stage by stage, as the library they hold. An answer that
// cannot be taken in is refused with a reason the rounds pass on; nothing
// of the library is lost, and the next pass brings it whole.
void TestPull::answersKeptInFiles()
{
    QFETCH(qint64, libraryLimit);
    QFETCH(bool, folderUsable);
    QFETCH(QString, refusal);
    const QString kept = m_lib.root() + QStringLiteral("/kept");
    QVERIFY(QDir().mkpath(kept));
    // Every library answer is larger than this.
    NetHelper::setSpoolThreshold(1);
    NetHelper::setReplyLimits(0, libraryLimit);
    NetHelper::setSpoolFolder(folderUsable ? kept : kept + QStringLiteral("/missing"));
    const auto restore = qScopeGuard([] {
        NetHelper::setSpoolThreshold(0);
        NetHelper::setReplyLimits(0, 0);
        NetHelper::setSpoolFolder(QString());
    });

    QVERIFY(freshClient(QString(QTest::currentDataTag()).replace(' ', '-'), m_user));
    QSignalSpy files(Helper::getInstance(), &Helper::signalExternalHttpFile);
    QSignalSpy refusals(Helper::getInstance(), &Helper::signalExternalHttpRefused);
    PullDriver driver;
    QVERIFY(driver.pull());
    QCOMPARE(driver.signalsSeen(), PullDriver::fullPass());
    if (refusal.isEmpty()) {
        QCOMPARE(files.count(), 6);
        QCOMPARE(refusals.count(), 0);
        QCOMPARE(picture(m_lib), m_reference);
    } else {
        QCOMPARE(files.count(), 0);
        QCOMPARE(refusals.count(), 6);
        for (const QList<QVariant>& args : qAsConst(refusals))
            QVERIFY2(args.value(1).toString().startsWith(refusal), qPrintable(args.value(1).toString()));
        QCOMPARE(m_lib.scalar("SELECT count(*) FROM file_info").toInt(), 0);

        NetHelper::setReplyLimits(0, 0);
        NetHelper::setSpoolFolder(kept);
        QVERIFY(driver.pull());
        QCOMPARE(picture(m_lib), m_reference);
    }
    // Nothing is left where the answers were kept.
    files.clear();
    QTRY_COMPARE_WITH_TIMEOUT(QDir(kept).entryList(QDir::Files | QDir::Hidden), QStringList(), kWait);
}

// When the network is gone (a failed request and a failed probe) a running
// pass ends at once and its chain stops; an idle synchroniser announces
// nothing, so no owner is sent round again while offline.
void TestPull::connectionLoss()
{
    QVERIFY(freshClient("offline", m_user));
    PullDriver driver;
    QSignalSpy ends(driver.sync(), &SysnThread::signalSysnEnd);

    emit Helper::getInstance()->signalExternalHttpConnect(false);
    QVERIFY(SyncTest::watchLoopHasLooked(*driver.sync()));
    QCOMPARE(ends.count(), 0);

    SysHelper::setProbeTable({{QStringLiteral("127.0.0.1"), closedPort()}});
    QVERIFY(m_cloud.fail({{"path", "dataSync/pullFolderInfo"}, {"mode", "http"}, {"httpStatus", 502}}));
    QVERIFY(driver.pull());
    QCOMPARE(driver.signalsSeen(), (QStringList{"tools", "end"}));
    QCOMPARE(ends.count(), 1);
    QCOMPARE(driver.sync()->getSysnState(), 0);
    QCOMPARE(m_lib.scalar("SELECT count(*) FROM file_info").toInt(), 0);

    emit Helper::getInstance()->signalExternalHttpConnect(false);
    QVERIFY(SyncTest::watchLoopHasLooked(*driver.sync()));
    QCOMPARE(ends.count(), 1);

    // Back online: nothing was lost.
    SysHelper::setProbeTable(m_probe);
    QVERIFY(driver.pull());
    QCOMPARE(driver.signalsSeen(), PullDriver::fullPass());
    QCOMPARE(picture(m_lib), m_reference);
}

void TestPull::nameClashes_data()
{
    QTest::addColumn<int>("linkStatus");
    QTest::addColumn<int>("localUpdate");
    QTest::addColumn<QString>("localPath");
    QTest::addColumn<QString>("strayFile");
    QTest::addColumn<QString>("expectLocal");
    QTest::addColumn<QString>("expectCloud");

    const QString docs = QStringLiteral("/My Folder/My Documents/");
    // Beside the clashing report.pdf a live report-1.pdf is always there.
    QTest::newRow("live file gives way") << 0 << 0 << docs + "report.pdf" << "" << "report-2.pdf" << "report.pdf";
    QTest::newRow("file in the bin gives way") << 1 << 0 << docs + "report.pdf" << "" << "report-2.pdf" << "report.pdf";
    QTest::newRow("deleted file is no clash") << 2 << 0 << docs + "report.pdf" << "" << "report.pdf" << "report.pdf";
    QTest::newRow("stray file on disk keeps its name") << 0 << 0 << docs + "report.pdf" << "report-2.pdf"
                                                       << "report-3.pdf" << "report.pdf";
    QTest::newRow("cloud-only file keeps its address") << 0 << 0 << "https://127.0.0.1:1/content/file/1/x" << ""
                                                       << "report-2.pdf" << "report.pdf";
    // Where the local file may not give way, the cloud's file steps aside.
    QTest::newRow("pending file keeps its name") << 0 << 1 << docs + "report.pdf" << "" << "report.pdf"
                                                 << "report-2.pdf";
    QTest::newRow("file outside the user's folder is not touched")
        << 0 << 0 << "/../escape/report.pdf" << "" << "report.pdf" << "report-2.pdf";
}

void TestPull::nameClashes()
{
    QFETCH(int, linkStatus);
    QFETCH(int, localUpdate);
    QFETCH(QString, localPath);
    QFETCH(QString, strayFile);
    QFETCH(QString, expectLocal);
    QFETCH(QString, expectCloud);

    static QString user;
    static qint64 cloudReport = 0;
    if (user.isEmpty()) {
        user = signUp(m_cloud, QStringLiteral("clash@mail.test"));
        CloudLibrary cloud(m_cloud, user);
        cloudReport = cloud.file("report.pdf", {"qx0000001"}, "/My Folder/My Documents/report.pdf");
        QVERIFY(cloudReport && cloud.upload(cloudReport, "cloud report", "report.pdf"));
    }
    QVERIFY(freshClient(QStringLiteral("clash-%1").arg(QTest::currentDataTag()).replace(' ', '-'), user));
    const QString docs = m_lib.userFolder() + QStringLiteral("/My Folder/My Documents/");
    QDir().mkpath(docs);
    auto addLocal = [&](const QString& name, const QString& path, int status, int update) {
        const QVariant cloudId = update == 0 ? QVariant(900000 + name.size()) : QVariant(QString());
        m_lib.exec("INSERT INTO file_info (file_path, file_thumb_base, file_name, file_size, file_suffix, create_date, "
                   "cloud_file_id, updatestatus) VALUES (?, '', ?, '1', 'PDF', ?, ?, ?)",
                   {path, name, kDate, cloudId, update});
        const int id = m_lib.scalar("SELECT max(id) FROM file_info").toInt();
        m_lib.exec("INSERT INTO folder_2_file (folder_id, file_id, status, sync_flag, create_date, updatestatus) "
                   "VALUES ('qx0000001', ?, ?, 0, ?, ?)",
                   {id, status, kDate, update});
        if (path.startsWith('/')) {
            QDir().mkpath(QFileInfo(m_lib.userFolder() + path).path());
            QxTest::writeFile(m_lib.userFolder() + path, "local " + name.toUtf8());
        }
        return id;
    };
    const int local = addLocal("report.pdf", localPath, linkStatus, localUpdate);
    const int other = addLocal("report-1.pdf", QStringLiteral("/My Folder/My Documents/report-1.pdf"), 0, 0);
    if (!strayFile.isEmpty())
        QxTest::writeFile(docs + strayFile, "stray");

    PullDriver driver;
    QVERIFY(driver.pull());

    const QVariantList after =
        m_lib.rows("SELECT file_name, file_path, updatestatus FROM file_info WHERE id = ?", {local}).value(0);
    QCOMPARE(after.value(0).toString(), expectLocal);
    const bool renamed = expectLocal != QLatin1String("report.pdf");
    QCOMPARE(after.value(2).toInt(), renamed ? 2 : localUpdate);
    if (localPath.startsWith(QLatin1String("/My Folder"))) {
        // The content moved with its row.
        const QString newPath = QStringLiteral("/My Folder/My Documents/") + expectLocal;
        QCOMPARE(after.value(1).toString(), newPath);
        QCOMPARE(QxTest::readFile(m_lib.userFolder() + newPath), QByteArray("local report.pdf"));
        QCOMPARE(QFileInfo::exists(docs + "report.pdf"), !renamed);
    } else {
        QCOMPARE(after.value(1).toString(), localPath);
    }
    if (localPath.startsWith(QLatin1String("/..")))
        QCOMPARE(QxTest::readFile(m_lib.userFolder() + localPath), QByteArray("local report.pdf"));
    if (!strayFile.isEmpty())
        QCOMPARE(QxTest::readFile(docs + strayFile), QByteArray("stray"));
    QCOMPARE(m_lib.scalar("SELECT file_name FROM file_info WHERE id = ?", {other}).toString(),
             QStringLiteral("report-1.pdf"));

    const QVariantList cloud =
        m_lib.rows("SELECT b.file_name, b.file_path, b.updatestatus, a.sync_flag FROM file_info b "
                   "JOIN folder_2_file a ON a.file_id = b.id WHERE b.cloud_file_id = ?",
                   {cloudReport}).value(0);
    QCOMPARE(cloud.value(0).toString(), expectCloud);
    QVERIFY(cloud.value(1).toString().startsWith(m_cloud.baseUrl()));
    QCOMPARE(cloud.value(2).toInt(), expectCloud == QLatin1String("report.pdf") ? 0 : 2);
    QCOMPARE(cloud.value(3).toInt(), 3);
}

void TestPull::pendingChangesSurvive_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("probe");

    QTest::newRow("renamed file") << "rename b"
        << "SELECT file_name || '|' || updatestatus FROM file_info WHERE cloud_file_id = %b";
    QTest::newRow("file put in the bin") << "bin a"
        << "SELECT status || '|' || updatestatus FROM folder_2_file WHERE file_id = %ida";
    QTest::newRow("file restored from the bin") << "restore d"
        << "SELECT (SELECT status || '|' || updatestatus FROM folder_2_file WHERE file_id = %idd) || '|' || "
           "(SELECT status || '|' || updatestatus FROM delete_file_view WHERE file_id = %idd)";
    QTest::newRow("renamed folder") << "rename qxF2"
        << "SELECT folder_name || '|' || updatestatus FROM folder_info WHERE id = 'qxF2'";
    QTest::newRow("folder put in the bin") << "bin qxF1"
        << "SELECT status || '|' || updatestatus FROM folder_info WHERE id = 'qxF1'";
    QTest::newRow("deleted signature") << "delete sign"
        << "SELECT status || '|' || updatestatus FROM sign_info WHERE cloud_sign_id = %s1";
    QTest::newRow("recent entry removed") << "unlist a"
        << "SELECT status || '|' || updatestatus FROM recent_file_view WHERE file_id = %ida";
}

// A pull never undoes a local change that still waits for its push.
void TestPull::pendingChangesSurvive()
{
    QFETCH(QString, change);
    QFETCH(QString, probe);

    QVERIFY(freshClient(QStringLiteral("pending-%1").arg(QTest::currentDataTag()).replace(' ', '-'), m_user));
    PullDriver driver;
    QVERIFY(driver.pull());
    probe.replace("%ida", QString::number(fileIdOf(m_a)))
        .replace("%idd", QString::number(fileIdOf(m_d)))
        .replace("%b", QString::number(m_b))
        .replace("%s1", QString::number(m_sign1));
    const QString clean = m_lib.scalar(probe).toString();
    QVERIFY(!clean.isEmpty());

    bool changed = false;
    if (change == "rename b")
        changed = Helper::Update_FileName(QString::number(fileIdOf(m_b)), "b-local.png",
                                          "/My Folder/Projects/Drafts/b-local.png");
    else if (change == "bin a")
        changed = Helper::Delete_File(QString::number(fileIdOf(m_a)), "qxF1", 1);
    else if (change == "restore d")
        changed = Helper::Delete_File(QString::number(fileIdOf(m_d)), "qxF1", 0);
    else if (change == "rename qxF2")
        changed = Helper::Update_FolderName("qxF2", "Drafts-local");
    else if (change == "bin qxF1")
        changed = Helper::Delete_FolderInfo("qxF1", 1);
    else if (change == "delete sign")
        changed = Helper::Delete_SignInfo(m_lib.scalar("SELECT id FROM sign_info WHERE cloud_sign_id = ?", {m_sign1}).toInt());
    else if (change == "unlist a")
        changed = Helper::Delete_Recent_files({QString::number(fileIdOf(m_a))});
    QVERIFY(changed);
    const QString local = m_lib.scalar(probe).toString();
    QVERIFY(local != clean);

    QVERIFY(driver.pull());
    QCOMPARE(driver.signalsSeen(), PullDriver::fullPass());
    QCOMPARE(m_lib.scalar(probe).toString(), local);
}

// Signature images are fetched from the configured cloud host only: with
// the cloud configured as "localhost" (the same server, a name its
// certificate carries), addresses on 127.0.0.1 are refused and the rows keep
// them; configured back, the next pull fetches the images.
void TestPull::signImagesOnlyFromTheCloudHost()
{
    const QString user = signUp(m_cloud, QStringLiteral("signhost@mail.test"));
    CloudLibrary other(m_cloud, user, QStringLiteral("other-device"));
    const qint64 sign = other.sign(png(Qt::darkCyan));
    QVERIFY(sign);
    QVERIFY(freshClient(QStringLiteral("signhost"), user));
    const QString group = QStringLiteral("NetSet");
    const QString key = QStringLiteral("Com");
    const QString configured = Helper::ReadConfIni(group, key);
    QVERIFY(configured.startsWith(QLatin1String("https://127.0.0.1:")));
    QVERIFY(Helper::WriteConfIni(group, key,
                                 QStringLiteral("https://localhost:%1/").arg(m_cloud.port())));

    PullDriver driver;
    const bool pulled = driver.pull();
    QVERIFY(Helper::WriteConfIni(group, key, configured));
    QVERIFY(pulled);
    QCOMPARE(driver.signalsSeen(), PullDriver::fullPass());
    const QString kept = m_lib.scalar("SELECT sign_image_path FROM sign_info WHERE cloud_sign_id = ?", {sign}).toString();
    QVERIFY2(kept.startsWith(QLatin1String("https://127.0.0.1:")), qPrintable(kept));
    QVERIFY(QDir(m_lib.userFolder() + "/Sign").entryList(QDir::Files).isEmpty());

    QVERIFY(driver.pull());
    QCOMPARE(m_lib.scalar("SELECT sign_image_path FROM sign_info WHERE cloud_sign_id = ?", {sign}).toString(),
             QStringLiteral("/Sign/%1.png").arg(sign));
}

void TestPull::contentChangedElsewhere_data()
{
    QTest::addColumn<int>("localUpdate"); // update status of this device's row before the pull
    QTest::addColumn<QString>("account");

    QTest::newRow("row in step") << 0 << "instep@mail.test";
    QTest::newRow("row renamed here, not pushed") << 2 << "renamed@mail.test";
    QTest::newRow("row with new data here, not pushed") << 6 << "newdata@mail.test";
}

// Another device changed a file's content and pushed it. A row in step takes
// the cloud's address and size, so opening the file fetches the new content;
// the old copy is not deleted. A row with a change of its own waiting for the
// push keeps its path, its values and its content.
void TestPull::contentChangedElsewhere()
{
    QFETCH(int, localUpdate);
    QFETCH(QString, account);

    const QString user = signUp(m_cloud, account);
    CloudLibrary other(m_cloud, user, QStringLiteral("other-device"));
    const QString folder = QStringLiteral("qx0000001");
    const QString path = QStringLiteral("/My Folder/My Documents/notes.txt");
    const qint64 id = other.file("notes.txt", {folder}, path);
    QVERIFY(id && other.upload(id, "first version", "notes.txt"));

    // This device pulls the file and opens it once: its content is here.
    QVERIFY(freshClient(account, user));
    PullDriver driver;
    QVERIFY(driver.pull());
    const QString firstAddress = m_lib.scalar("SELECT file_path FROM file_info WHERE cloud_file_id = ?", {id}).toString();
    QVERIFY(firstAddress.startsWith(m_cloud.baseUrl()));
    QCOMPARE(download(folder, id, "notes.txt", firstAddress), path);
    const QString local = m_lib.userFolder() + path;
    QCOMPARE(QxTest::readFile(local), QByteArray("first version"));
    if (localUpdate != 0) {
        QxTest::writeFile(local, "edited here");
        QVERIFY(m_lib.exec("UPDATE file_info SET updatestatus = ? WHERE cloud_file_id = ?", {localUpdate, id}));
    }

    QVERIFY(other.change(id, "notes.txt", folder, path, "3.5"));
    QVERIFY(other.upload(id, "second version", "notes.txt"));
    QVERIFY(driver.pull());
    QCOMPARE(driver.signalsSeen(), PullDriver::fullPass());

    const QVariantList row =
        m_lib.rows("SELECT b.file_path, b.file_size, b.updatestatus, a.sync_flag FROM file_info b "
                   "JOIN folder_2_file a ON a.file_id = b.id WHERE b.cloud_file_id = ?",
                   {id}).value(0);
    if (localUpdate != 0) {
        QCOMPARE(row, (QVariantList{path, "2.5", localUpdate, 0}));
        QCOMPARE(QxTest::readFile(local), QByteArray("edited here"));
        return;
    }
    const QString address = row.value(0).toString();
    QVERIFY2(address.startsWith(m_cloud.baseUrl()), qPrintable(address));
    QCOMPARE(row.mid(1), (QVariantList{"3.5", 0, 3}));
    QCOMPARE(QxTest::readFile(local), QByteArray("first version"));
    // Opening it now brings the new content to the same place.
    QCOMPARE(download(folder, id, "notes.txt", address), path);
    QCOMPARE(QxTest::readFile(local), QByteArray("second version"));

    // And once more: nothing left to change.
    QVERIFY(countWrites(m_lib));
    QVERIFY(driver.pull());
    QCOMPARE(writesCounted(m_lib), 0);
}

// Names and addresses from the cloud never lead out of the user's folder.
void TestPull::hostileNames()
{
    const QString user = signUp(m_cloud, QStringLiteral("hostile@mail.test"));
    CloudLibrary cloud(m_cloud, user);
    QVERIFY(cloud.folder("qxH1", "..", kRoot));
    QVERIFY(cloud.folder("qxH2", "a/b", kRoot));
    QVERIFY(cloud.folder("qxH3", "x\\y", kRoot));
    QVERIFY(cloud.folder("qxH4", ".", kRoot));
    QVERIFY(cloud.folder("qxH5", "ok", kRoot));
    QVERIFY(cloud.file("../../evil.pdf", {"qxH5"}, "/My Folder/ok/evil.pdf"));
    QVERIFY(cloud.file("outside.pdf", {"qxH5"}, "/../../outside.pdf"));
    QVERIFY(cloud.file("up.pdf", {"qxH5"}, "/My Folder/../../up.pdf"));
    QVERIFY(cloud.file("plain.pdf", {"qxH5"}, "http://127.0.0.1/plain.pdf"));
    const qint64 ok = cloud.file("ok.pdf", {"qxH5"}, "/My Folder/ok/ok.pdf");
    const qint64 sign = cloud.sign(png(Qt::green));
    QVERIFY(ok && sign);

    QVERIFY(freshClient("hostile", user));
    const QString clientRoot = m_lib.root() + QStringLiteral("/clients/hostile");
    PullDriver driver;
    QVERIFY(driver.pull());
    QCOMPARE(driver.signalsSeen(), PullDriver::fullPass());
    QCOMPARE(m_lib.rows("SELECT id, folder_name FROM folder_info WHERE id LIKE 'qxH%'"),
             (QList<QVariantList>{{"qxH5", "ok"}}));
    QCOMPARE(m_lib.rows("SELECT file_name, file_path FROM file_info"),
             (QList<QVariantList>{{"ok.pdf", "/My Folder/ok/ok.pdf"}}));
    QVERIFY(m_lib.logText().contains("refused"));

    // Signature addresses whose last segment is no plain name are kept as
    // they are and fetched nowhere.
    const QString content = m_cloud.baseUrl() + QStringLiteral("content/sign/");
    QList<SignInfo> hostile;
    for (const QString& address : {content + "x/..", content + "x/.", content + "x/"}) {
        SignInfo s;
        s.cloudSignId = 990000 + hostile.size();
        s.signImagePath = address;
        hostile << s;
    }
    QVERIFY(driver.sync()->Insert_Sign(hostile));
    QCOMPARE(m_lib.scalar("SELECT count(*) FROM sign_info WHERE sign_image_path LIKE 'https://%'").toInt(), 3);

    // A "Sign" folder that is a link to elsewhere is not written through.
    const QString elsewhere = m_lib.root() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    QDir(m_lib.userFolder() + "/Sign").removeRecursively();
    QVERIFY(QFile::link(elsewhere, m_lib.userFolder() + "/Sign"));
    m_lib.exec("DELETE FROM sign_info");
    QVERIFY(driver.pull());
    QVERIFY(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(m_lib.scalar("SELECT sign_image_path FROM sign_info WHERE cloud_sign_id = ?", {sign})
                .toString().startsWith("https://"));

    // Nothing appeared beside the user's folder.
    QStringList outside;
    QDirIterator it(clientRoot, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.startsWith(m_lib.userFolder()) && !m_lib.userFolder().startsWith(path))
            outside << path;
    }
    QCOMPARE(outside, QStringList());
    QVERIFY(!QFileInfo::exists(m_lib.root() + "/clients/outside.pdf"));
    QVERIFY(!QFileInfo::exists(m_lib.root() + "/clients/up.pdf"));
}

QTEST_MAIN(TestPull)
#include "tst_pull.moc"
