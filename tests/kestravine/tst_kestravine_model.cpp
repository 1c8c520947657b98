#include "kestravine/lhsaneimagemodel.h"
#include "kestravine/sanescanner.h"
#include "tests/kestravine/kestravinefixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The scanner model's list and naming rules, and what only a scripted
// backend can show: scanners that come and go, a busy scanner, a jam after
// good pages, and backends that hang in open or read.
class TestKestravineModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void removeKeepsCurrent_data();
    void removeKeepsCurrent();
    void namesListedOnce();
    void indexOutsideTheList();
    void textBuffers_data();
    void textBuffers();
    void uniqueDisplayNames_data();
    void uniqueDisplayNames();
    void scannersComeAndGo();
    void busyScannerIsReported();
    void readErrorKeepsTheGoodPages_data();
    void readErrorKeepsTheGoodPages();
    void hangInOpenIsBounded();
    void hangInReadIsBounded();
    void startScanWithoutScanner();

private:
    LhSaneImageModel* makeModel(const LhSaneImageModel::Timeouts& timeouts = fastTimeouts());
    static LhSaneImageModel::Timeouts fastTimeouts();

    std::shared_ptr<FakeSane> m_fake;
    LhSaneImageModel* m_model = nullptr;
    QTemporaryDir* m_folder = nullptr;
};

LhSaneImageModel::Timeouts TestKestravineModel::fastTimeouts()
{
    LhSaneImageModel::Timeouts t;
    t.firstDeviceMs = 5000;
    t.pollMs = 50;
    t.retryDelayMs = 10;
    return t;
}

void TestKestravineModel::init()
{
    m_fake = std::make_shared<FakeSane>();
    m_folder = new QTemporaryDir;
    QVERIFY(m_folder->isValid());
}

void TestKestravineModel::cleanup()
{
    if (m_fake)
        m_fake->release();
    delete m_model;
    m_model = nullptr;
    delete m_folder;
    m_folder = nullptr;
}

LhSaneImageModel* TestKestravineModel::makeModel(const LhSaneImageModel::Timeouts& timeouts)
{
    m_model = new LhSaneImageModel(m_fake, timeouts);
    return m_model;
}

void TestKestravineModel::removeKeepsCurrent_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("current");
    QTest::newRow("one before the current") << "A" << 0 << "B";
    QTest::newRow("the current itself") << "B" << 0 << "A";
    QTest::newRow("one after the current") << "C" << 1 << "B";
    QTest::newRow("one not listed") << "D" << 1 << "B";
}

void TestKestravineModel::removeKeepsCurrent()
{
    QFETCH(QString, removed);
    QFETCH(int, index);
    QFETCH(QString, current);
    LhSaneImageModel model(m_fake);
    for (const char* name : {"A", "B", "C"})
        model.addDeviceName(QString::fromLatin1(name));
    QCOMPARE(model.SetCurDS(1), 0);
    model.removeDeviceName(removed);
    QCOMPARE(model.currentIndex(), index);
    QCOMPARE(model.currentDeviceName(), current);
}

void TestKestravineModel::namesListedOnce()
{
    LhSaneImageModel model(m_fake);
    model.addDeviceName(QStringLiteral("Office"));
    QCOMPARE(model.currentIndex(), 0);
    model.addDeviceName(QStringLiteral("Office"));
    model.addDeviceName(QStringLiteral("office"));
    QCOMPARE(model.deviceNames(), QStringList({"Office", "office"}));
    model.removeDeviceName(QStringLiteral("Office"));
    model.removeDeviceName(QStringLiteral("office"));
    QCOMPARE(model.currentIndex(), -1);
    QVERIFY(model.currentDeviceName().isEmpty());
}

void TestKestravineModel::indexOutsideTheList()
{
    LhSaneImageModel model(m_fake);
    model.addDeviceName(QStringLiteral("Only"));
    QCOMPARE(model.SetCurDS(1), -1);
    QCOMPARE(model.SetCurDS(-1), -1);
    QCOMPARE(model.currentDeviceName(), QStringLiteral("Only"));
    wchar_t buffer[4] = {L'k', L'e', L'e', L'p'};
    QCOMPARE(model.GetDSAt(-1, buffer), -1);
    QCOMPARE(model.GetResultFileAt(0, buffer), -1);
    QCOMPARE(buffer[0], L'k');
}

void TestKestravineModel::textBuffers_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("written");
    QTest::newRow("fits") << 10 << 256 << 10;
    QTest::newRow("exactly fills") << 255 << 256 << 255;
    QTest::newRow("one too long, cut") << 256 << 256 << 255;
    QTest::newRow("small buffer, cut") << 40 << 8 << 7;
}

void TestKestravineModel::textBuffers()
{
    QFETCH(int, length);
    QFETCH(int, capacity);
    QFETCH(int, written);
    LhSaneImageModel model(m_fake);
    // A non-BMP character: one wide character on this platform.
    const QString name = QString(length - 1, QLatin1Char('n')) + QString::fromUcs4(U"\U0001F5A8");
    model.addDeviceName(name);
    std::vector<wchar_t> buffer(size_t(capacity) + 4, L'#');
    QCOMPARE(model.GetDSAt(0, buffer.data(), capacity), 0);
    QCOMPARE(int(std::wcslen(buffer.data())), written);
    QCOMPARE(buffer[size_t(capacity)], L'#'); // nothing past the buffer
    if (written == length)
        QCOMPARE(QString::fromWCharArray(buffer.data()), name);

    wchar_t type[256] = {};
    QCOMPARE(model.GetImageTypeAt(0, type), 0);
    QCOMPARE(QString::fromWCharArray(type), QStringLiteral("Flatbed"));
    QCOMPARE(model.GetImageTypeAt(1, type), -1);
    QCOMPARE(model.GetImageTypePropertyAt(0, type), 0);
    QCOMPARE(QString::fromWCharArray(type), QStringLiteral("Default"));
}

void TestKestravineModel::uniqueDisplayNames_data()
{
    QTest::addColumn<QStringList>("sane");
    QTest::addColumn<QStringList>("base");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("all different") << QStringList{"a:1", "b:1"} << QStringList{"Acme One", "Acme Two"}
                                   << QStringList{"Acme One", "Acme Two"};
    QTest::newRow("two alike") << QStringList{"a:1", "a:2", "b:1"} << QStringList{"Acme One", "Acme One", "Other"}
                               << QStringList{"Acme One (a:1)", "Acme One (a:2)", "Other"};
    QTest::newRow("no vendor or model") << QStringList{"net:host"} << QStringList{""} << QStringList{"net:host"};
}

void TestKestravineModel::uniqueDisplayNames()
{
    QFETCH(QStringList, sane);
    QFETCH(QStringList, base);
    QFETCH(QStringList, shown);
    QList<QPair<QString, QString>> in;
    for (int i = 0; i < sane.size(); ++i)
        in << qMakePair(sane[i], base[i]);
    QStringList out;
    for (const SaneDeviceInfo& d : SaneScanner::uniqueNames(in))
        out << d.displayName;
    QCOMPARE(out, shown);
}

void TestKestravineModel::scannersComeAndGo()
{
    FakeSane::Device a;
    a.name = "fake:a";
    a.model = "Alpha";
    FakeSane::Device b;
    b.name = "fake:b";
    b.model = "Beta";
    m_fake->setDevices({a});
    LhSaneImageModel* model = makeModel();
    QCOMPARE(model->Init(), 0);
    QCOMPARE(model->deviceNames(), QStringList({"Acme Alpha"}));

    m_fake->setDevices({a, b});
    QTRY_COMPARE_WITH_TIMEOUT(model->GetDSCount(), 2, 10000);
    QCOMPARE(model->SetCurDS(1), 0);
    m_fake->setDevices({b});
    QTRY_COMPARE_WITH_TIMEOUT(model->GetDSCount(), 1, 10000);
    QCOMPARE(model->currentDeviceName(), QStringLiteral("Acme Beta"));
    QCOMPARE(model->currentIndex(), 0);
    m_fake->setDevices({});
    QTRY_COMPARE_WITH_TIMEOUT(model->GetDSCount(), 0, 10000);
    QCOMPARE(model->currentIndex(), -1);
}

void TestKestravineModel::busyScannerIsReported()
{
    FakeSane::Device busy;
    busy.name = "fake:busy";
    busy.openStatus = SANE_STATUS_DEVICE_BUSY;
    m_fake->setDevices({busy});
    LhSaneImageModel* model = makeModel();
    QCOMPARE(model->Init(), 0);
    std::wstring folder = m_folder->path().toStdWString();
    model->SetSavePath(folder.data());
    QCOMPARE(model->StartScan(), 2);
    QCOMPARE(m_fake->openCount(), 2); // tried twice
    QVERIFY(pageFiles(m_folder->path()).isEmpty());
}

void TestKestravineModel::readErrorKeepsTheGoodPages_data()
{
    QTest::addColumn<int>("goodPages");
    QTest::addColumn<int>("status");
    QTest::newRow("jam on the first page") << 0 << int(SANE_STATUS_JAMMED);
    QTest::newRow("jam after two pages") << 2 << int(SANE_STATUS_JAMMED);
    QTest::newRow("I/O error on the first page") << 0 << int(SANE_STATUS_IO_ERROR);
    QTest::newRow("I/O error after four pages") << 4 << int(SANE_STATUS_IO_ERROR);
    QTest::newRow("cover opened after one page") << 1 << int(SANE_STATUS_COVER_OPEN);
}

void TestKestravineModel::readErrorKeepsTheGoodPages()
{
    QFETCH(int, goodPages);
    QFETCH(int, status);
    FakeSane::Device feeder;
    feeder.name = "fake:feeder";
    feeder.feederPages = 5;
    feeder.jamAfter = goodPages;
    feeder.readError = SANE_Status(status);
    m_fake->setDevices({feeder});
    LhSaneImageModel* model = makeModel();
    QCOMPARE(model->Init(), 0);
    SaneScanner* scanner = model->scanner();
    QSignalSpy ended(scanner, &SaneScanner::scanEnded);
    SaneScanJob job;
    job.saneName = QStringLiteral("fake:feeder");
    job.folder = m_folder->path();
    job.settings.source = QStringLiteral("ADF");
    scanner->scan(job);
    QVERIFY(ended.wait(30000));
    const SaneScanEnd end = ended.first().first().value<SaneScanEnd>();
    QCOMPARE(int(end.kind), int(SaneScanEnd::Failed));
    QCOMPARE(int(end.status), status);
    QCOMPARE(end.paths.size(), goodPages);
    QCOMPARE(pageFiles(m_folder->path()).size(), goodPages);
    for (const QString& path : end.paths)
        QVERIFY(!QImage(path).isNull());
    QVERIFY(partialFiles(m_folder->path()).isEmpty());
    QCOMPARE(m_fake->openHandles(), 0);
}

void TestKestravineModel::hangInOpenIsBounded()
{
    FakeSane::Device stuck;
    stuck.name = "fake:stuck";
    stuck.hangInOpen = true;
    m_fake->setDevices({stuck});
    LhSaneImageModel::Timeouts t = fastTimeouts();
    t.openMs = 200;
    LhSaneImageModel* model = makeModel(t);
    QCOMPARE(model->Init(), 0);
    std::wstring folder = m_folder->path().toStdWString();
    model->SetSavePath(folder.data());
    QElapsedTimer clock;
    clock.start();
    // The open never returns: both attempts end at the open time-out, and
    // the code stays at its starting value.
    QCOMPARE(model->StartScan(), 99);
    QVERIFY(clock.elapsed() < 20000);
    QVERIFY(pageFiles(m_folder->path()).isEmpty());
    m_fake->release();
}

void TestKestravineModel::hangInReadIsBounded()
{
    FakeSane::Device stuck;
    stuck.name = "fake:read";
    stuck.hangInRead = true;
    stuck.ignoreCancel = true;
    m_fake->setDevices({stuck});
    LhSaneImageModel::Timeouts t = fastTimeouts();
    t.scanMs = 150;
    LhSaneImageModel* model = makeModel(t);
    QCOMPARE(model->Init(), 0);
    SaneScanner* scanner = model->scanner();
    QSignalSpy ended(scanner, &SaneScanner::scanEnded);
    SaneScanJob job;
    job.saneName = QStringLiteral("fake:read");
    job.folder = m_folder->path();
    scanner->scan(job);
    QVERIFY(ended.wait(30000));
    QCOMPARE(int(ended.first().first().value<SaneScanEnd>().kind), int(SaneScanEnd::TimedOut));
    QVERIFY(pageFiles(m_folder->path()).isEmpty());
    QVERIFY(partialFiles(m_folder->path()).isEmpty());
    m_fake->release();
}

void TestKestravineModel::startScanWithoutScanner()
{
    LhSaneImageModel::Timeouts t = fastTimeouts();
    t.firstDeviceMs = 100;
    LhSaneImageModel* model = makeModel(t);
    QCOMPARE(model->StartScan(), 1); // not initialised
    QCOMPARE(model->Init(), 0);
    QCOMPARE(model->StartScan(), 1); // nothing listed
    QVERIFY(model->discoverAllCapabilities().isEmpty());
}

QTEST_MAIN(TestKestravineModel)
#include "tst_kestravine_model.moc"
