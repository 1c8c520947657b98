/*
 * Checks how identifiers are built from fixed prefixes, random tails and, for device and folder
 * ids, a fingerprint of the machine. The fingerprint joins system type, version, architecture and
 * the host name up to its first dash. The client device id is made once, stored whole in the
 * settings of the bound user and cut to 64 characters when returned. initTestCase() has to move
 * the user folders to a temporary place before init() deletes settings files and binds user 42.
 */
#include "core/helper.h"
#include "core/helper_ids.h"
#include "tests/support/testsupport.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

namespace {

// Accepts an empty tail as well, because a device id cut at 64 characters may have lost it; the
// lengths are checked separately.
const QRegularExpression kRandomTail(QStringLiteral("^[0-9A-Za-z]*$"));

// SysBase-shaped facts with only the four entries the fingerprint uses set.
QStringList facts(const QString& type, const QString& version, const QString& arch,
                  const QString& host)
{
    QStringList list;
    for (int i = 0; i < 9; ++i)
        list << QString();
    // The positions are those fromSysBase() reads. The parameters follow the order in which the
    // fingerprint joins them, not the order of the list.
    list[7] = type;
    list[8] = version;
    list[2] = arch;
    list[5] = host;
    return list;
}

} // namespace

class TestIdentifiers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void fingerprintFromFacts_data();
    void fingerprintFromFacts();
    void fingerprintOfThisMachine();

    void clientDeviceIdMadeOnceAndReused();
    void clientDeviceIdPerUser();
    void longStoredClientDeviceIdCutOnlyOnReturn();

    void offlineUserIdForm();
    void folderIdForm();
    void idsDistinctAcrossPoolThreads();

private:
    QString lastSettingFile(const QString& userId) const;

    QTemporaryDir m_tmp;
};

// The order matters: lastSettingFile() builds on baseSoftwareDataPath(), so UserLocation must be
// written before init() deletes its first file, or the deletion would aim at another folder.
void TestIdentifiers::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    QxTest::makeInstallFolder(m_tmp.filePath(QStringLiteral("install")));
    QVERIFY(Helper::InitConf());
    // User folders below this test's temporary folder.
    QVERIFY(Helper::WriteConfIni(QStringLiteral("Base"), QStringLiteral("UserLocation"),
                                 m_tmp.filePath(QStringLiteral("data"))));
}

void TestIdentifiers::init()
{
    // Every test starts as user 42 with no stored device id.
    QFile::remove(lastSettingFile(QStringLiteral("42")));
    QFile::remove(lastSettingFile(QStringLiteral("43")));
    QVERIFY(Helper::CreateLastSettingConfIni(QStringLiteral("42")));
}

QString TestIdentifiers::lastSettingFile(const QString& userId) const
{
    // No separator is added here, so baseSoftwareDataPath() has to end in a slash.
    return Helper::baseSoftwareDataPath() + userId + QStringLiteral("/config/lastSetting.ini");
}

void TestIdentifiers::fingerprintFromFacts_data()
{
    QTest::addColumn<QStringList>("sysBase");
    QTest::addColumn<QString>("expected");

    QTest::newRow("host cut at first dash")
        << facts("macos", "14.5", "arm64", "studio-mac") << QStringLiteral("macos14.5arm64studio");
    QTest::newRow("host without dash whole")
        << facts("debian", "12", "x86_64", "builder") << QStringLiteral("debian12x86_64builder");
    QTest::newRow("several dashes") << facts("debian", "12", "x86_64", "a-b-c")
                                    << QStringLiteral("debian12x86_64a");
    // Nothing stands before the dash, so the host adds nothing.
    QTest::newRow("host starting with dash") << facts("debian", "12", "x86_64", "-box")
                                             << QStringLiteral("debian12x86_64");
    // A list too short for the four positions gives an empty fingerprint, not a partial one.
    QTest::newRow("missing facts") << QStringList {QStringLiteral("only")} << QString();
}

void TestIdentifiers::fingerprintFromFacts()
{
    QFETCH(QStringList, sysBase);
    QFETCH(QString, expected);
    QCOMPARE(DeviceFingerprint::fromSysBase(sysBase), expected);
}

void TestIdentifiers::fingerprintOfThisMachine()
{
    const QString host = QSysInfo::machineHostName();
    const QString expected = QSysInfo::productType() + QSysInfo::productVersion()
        + QSysInfo::currentCpuArchitecture() + host.section(QLatin1Char('-'), 0, 0);
    QCOMPARE(Helper::buildDeviceSoleId(), expected);
}

void TestIdentifiers::clientDeviceIdMadeOnceAndReused()
{
    const QString prefix = QStringLiteral("qx") + Helper::buildDeviceSoleId();
    const QString id = Helper::buildClientDeviceId();

    QVERIFY(id.startsWith(prefix.left(64)));
    // For example, the fingerprint debian12x86_64builder has 21 characters, qx makes it 23 and the
    // tail of 6 gives 29. A prefix of 62 would be stored as 68 characters and returned as 64.
    QCOMPARE(id.size(), qMin(64, prefix.size() + 6));
    QVERIFY(kRandomTail.match(id.mid(prefix.size())).hasMatch());

    // Stored once, then read back on every call, also after the settings
    // file is bound again (a new start).
    QCOMPARE(Helper::buildClientDeviceId(), id);
    QVERIFY(Helper::CreateLastSettingConfIni(QStringLiteral("42")));
    QCOMPARE(Helper::buildClientDeviceId(), id);

    QSettings stored(lastSettingFile(QStringLiteral("42")), QSettings::IniFormat);
    const QString inFile = stored.value(QStringLiteral("ClientDeviceId/ClientDeviceId")).toString();
    QCOMPARE(inFile.left(64), id);
    QCOMPARE(inFile.size(), prefix.size() + 6);
}

void TestIdentifiers::clientDeviceIdPerUser()
{
    const QString first = Helper::buildClientDeviceId();
    QVERIFY(Helper::CreateLastSettingConfIni(QStringLiteral("43")));
    const QString second = Helper::buildClientDeviceId();
    // Both ids share the prefix, so they differ only in their random tails, as far as the cut
    // leaves them.
    QVERIFY(second != first);
    QVERIFY(Helper::CreateLastSettingConfIni(QStringLiteral("42")));
    QCOMPARE(Helper::buildClientDeviceId(), first);
}

void TestIdentifiers::longStoredClientDeviceIdCutOnlyOnReturn()
{
    const QString stored = QStringLiteral("qx") + QString(68, QLatin1Char('a'));
    QCOMPARE(stored.size(), 70);
    QVERIFY(Helper::WriteLastSettingConfIni(QStringLiteral("ClientDeviceId"),
                                            QStringLiteral("ClientDeviceId"), stored));

    // 70 characters are stored and 64 come back; the check of the file below shows that reading
    // does not shorten the stored value.
    QCOMPARE(Helper::buildClientDeviceId(), stored.left(64));

    QSettings file(lastSettingFile(QStringLiteral("42")), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("ClientDeviceId/ClientDeviceId")).toString(), stored);
}

void TestIdentifiers::offlineUserIdForm()
{
    const QRegularExpression form(QStringLiteral("^qxlu[0-9A-Za-z]{10}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = Helper::buildOfflineUserId();
        QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
        seen.insert(id);
    }
    // Ids taken from the clock alone would repeat in a loop this tight.
    QCOMPARE(seen.size(), 200);
}

void TestIdentifiers::folderIdForm()
{
    const QString prefix = QStringLiteral("qx") + Helper::buildDeviceSoleId();
    const QString first = Helper::buildFolderId();
    const QString second = Helper::buildFolderId();
    for (const QString& id : {first, second}) {
        QVERIFY(id.startsWith(prefix));
        // Unlike the client device id, this one is not cut: the tail of 10 is there in full.
        QCOMPARE(id.size(), prefix.size() + 10);
        QVERIFY(kRandomTail.match(id.mid(prefix.size())).hasMatch());
    }
    // Within the same second, and on the same thread, still two ids.
    QVERIFY(first != second);
}

void TestIdentifiers::idsDistinctAcrossPoolThreads()
{
    QThreadPool pool;
    pool.setMaxThreadCount(8);
    QMutex mutex;
    QStringList ids;
    const int jobs = 16;
    const int perJob = 25;
    for (int j = 0; j < jobs; ++j) {
        // Each job collects into its own list and locks only to append, so the ids themselves are
        // made on up to 8 threads at once. The captured locals are shared by reference and must
        // outlive the jobs.
        pool.start([&] {
            QStringList mine;
            for (int i = 0; i < perJob; ++i)
                mine << Helper::buildFolderId() << Helper::buildOfflineUserId();
            QMutexLocker lock(&mutex);
            ids << mine;
        });
    }
    // Only after this wait may ids be read without the lock. It then holds 16 * 25 * 2 = 800
    // entries.
    QVERIFY(pool.waitForDone(60000));
    QCOMPARE(ids.size(), jobs * perJob * 2);
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
}

QTEST_MAIN(TestIdentifiers)
#include "tst_identifiers.moc"
