// An import of 200 files of mixed types, with names that clash among
// themselves and with files already in "My Input Files", through the folder
// panel: 200 rows with thumbnails and free names, which the one round the
// panel asks for pushes to the stand-in, contents and all.
#include "core/helper.h"
#include "core/nethelper.h"
#include "filebrowser/folderwidget.h"
#include "tests/filebrowser/samplefiles.h"
#include "tests/support/localcloud.h"
#include "tests/support/testsupport.h"
#include "tests/sync/rounddriver.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

constexpr int kWait = 120000;
const QString kInput = QStringLiteral("qx0000004");

} // namespace

class TestAddFilesSync : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void importPushedInOneRound();

private:
    QxTest::LocalCloud m_cloud;
    SyncTest::Environment m_env;
};

void TestAddFilesSync::initTestCase()
{
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    QVERIFY(m_env.setUp(&m_cloud));
    QVERIFY(QFile::link(QxTest::stageDir() + QStringLiteral("/Papyrant"),
                        m_env.installFolder() + QStringLiteral("/Papyrant")));
    NetHelper::setTransferTimeout(kWait);
    Helper::setUploadWaitTimeout(kWait);
}

void TestAddFilesSync::importPushedInOneRound()
{
    const QString user = m_env.signUp(QStringLiteral("addfiles@mail.test"));
    QVERIFY(!user.isEmpty());
    auto client = m_env.newClient(QStringLiteral("add files"));
    QVERIFY(client->activate(user));
    RoundDriver* driver = client->driver();

    // Already in the library and the cloud: the names of the first files.
    const QString inputPath = QStringLiteral("/My Folder/My Input Files");
    const QStringList earlier = {QStringLiteral("pick 0000.png"), QStringLiteral("pick 0001.jpg"),
                                 QStringLiteral("pick 0002.pdf")};
    for (int i = 0; i < earlier.size(); ++i)
        QVERIFY(!SyncTest::importFile(*client, kInput, inputPath, earlier.at(i), 50 + i).isEmpty());
    QVERIFY(driver->runRound(true));
    QCOMPARE(SyncTest::pending(client->databasePath()), QStringList());

    QTemporaryDir chosenDir(QDir::tempPath() + QStringLiteral("/to import.d-XXXXXX"));
    const QStringList chosen = SampleFiles::mixedSet(chosenDir.path(), 200, 10, QStringLiteral("pick"));
    QCOMPARE(chosen.size(), 200);
    FolderWidget::setFileChooser([&](const QString&) { return chosen; });

    FolderWidget panel(user, LOGIN_ACCOUNT);
    // The main window's wiring: a sync request starts a push-first round.
    connect(&panel, &FolderWidget::signalSyncData, driver, [driver] { driver->slotSysn(true); });
    QSignalSpy started(driver, &RoundDriver::roundStarted);
    QSignalSpy ended(driver, &RoundDriver::roundEnded);
    QSignalSpy notices(&panel, &FolderWidget::signalAddFilesNotice);
    panel.slotImportFiles();
    QVERIFY(QTest::qWaitFor([&] { return ended.count() > 0; }, 3 * kWait));
    QCOMPARE(started.count(), 1);
    QCOMPARE(notices.count(), 0);

    const QList<QVariantList> rows = SyncTest::rows(
        client->databasePath(),
        QStringLiteral("SELECT b.file_name, b.file_thumb_base, b.cloud_file_id FROM folder_2_file a "
                       "JOIN file_info b ON b.id = a.file_id WHERE a.folder_id = ? AND a.status = 0"),
        {kInput});
    QCOMPARE(rows.size(), 200 + earlier.size());
    QSet<QString> names;
    int withThumbnail = 0;
    for (const QVariantList& row : rows) {
        names.insert(row.at(0).toString().toLower());
        if (!QImage::fromData(QByteArray::fromBase64(row.at(1).toByteArray())).isNull())
            ++withThumbnail;
        QVERIFY2(!row.at(2).toString().isEmpty(), qPrintable(row.at(0).toString()));
    }
    QCOMPARE(names.size(), rows.size());
    QCOMPARE(withThumbnail, rows.size());
    for (const QString& name : earlier)
        QVERIFY(names.contains(name));
    // Clashes with the files that were there, and between two chosen files.
    for (const char* name : {"pick 0000-1.png", "pick 0001-1.jpg", "pick 0002-1.pdf", "pick 0009-1.jpg"})
        QVERIFY2(names.contains(QLatin1String(name)), name);
    QCOMPARE(QDir(client->userFolder() + inputPath).entryList(QDir::Files).size(), rows.size());
    QCOMPARE(SyncTest::pending(client->databasePath()), QStringList());

    // The stand-in's own store: every file with its thumbnail and contents.
    const QList<QVariantList> stored = SyncTest::rows(
        m_cloud.dataDir() + QStringLiteral("/cloud.db"),
        QStringLiteral("SELECT f.file_name, f.thumb, f.content_size FROM files f JOIN file_links l "
                       "ON l.cloud_file_id = f.cloud_file_id WHERE f.qx_id = ? AND l.local_folder_id = ? "
                       "AND l.status = 0"),
        {user, kInput});
    QCOMPARE(stored.size(), rows.size());
    QSet<QString> storedNames;
    for (const QVariantList& row : stored) {
        storedNames.insert(row.at(0).toString().toLower());
        QVERIFY2(!row.at(1).toString().isEmpty(), qPrintable(row.at(0).toString()));
        QVERIFY2(row.at(2).toLongLong() > 0, qPrintable(row.at(0).toString()));
    }
    QCOMPARE(storedNames, names);
}

QTEST_MAIN(TestAddFilesSync)
#include "tst_addfiles_sync.moc"
