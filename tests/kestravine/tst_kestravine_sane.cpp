#include "kestravine/lhsaneimagemodel.h"
#include "kestravine/sanescanner.h"
#include "tests/kestravine/kestravinefixtures.h"

#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The scanner layer against SANE's own "test" backend: listing, flatbed and
// feeder scans in every mode, the errors a read reports, cancels and stalls,
// with the pages checked as files a reader can open. Errors after good pages
// and hangs are scripted (tst_kestravine_model): the backend reports its
// error on every read or none.
namespace {

// The first entry of a JPEG file's first quantisation table: the DC step
// of the luminance, which the encoder's quality sets. 0 when not found.
int jpegLuminanceDc(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray data = file.readAll();
    const int marker = data.indexOf(QByteArray("\xFF\xDB", 2));
    // Marker, length (2), precision and table number (1), then 64 entries
    // in zigzag order, the DC step first.
    return marker >= 0 && marker + 5 < data.size() ? uchar(data[marker + 5]) : 0;
}

// libjpeg's luminance DC step at a quality, as it scales the standard
// table's 16.
int luminanceDcAtQuality(int quality)
{
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    return qBound(1, (16 * scale + 50) / 100, 255);
}

} // namespace

class TestKestravineSane : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { delete m_config; }
    void init();
    void cleanup();
    void twoDevicesWithDistinctNames();
    void flatbedPage_data();
    void flatbedPage();
    void feederTenPages();
    void readErrors_data();
    void readErrors();
    void cancelMidPage();
    void stalledReadIsBounded();
    void capabilitiesOfTheTestDevice();
    void modelListsAndScans();

private:
    // Starts the scanner layer and waits for the device list.
    bool startScanner(const SaneScanner::Timeouts& timeouts = {});
    SaneScanEnd runScan(const SaneScanJob& job, int boundMs = 60000);

    SaneTestConfig* m_config = nullptr;
    SaneScanner* m_scanner = nullptr;
    QTemporaryDir* m_folder = nullptr;
};

void TestKestravineSane::initTestCase()
{
    // SANE reads where its configuration is once per process: one folder
    // for the whole run, its test.conf rewritten for each case.
    m_config = new SaneTestConfig;
    QVERIFY(m_config->isValid());
    qRegisterMetaType<SaneScanEnd>();
}

void TestKestravineSane::init()
{
    m_config->write();
    // A blank and a dot in the folder name, as user folders have.
    m_folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/My Scans.kestra-XXXXXX"));
    QVERIFY(m_folder->isValid());
}

void TestKestravineSane::cleanup()
{
    delete m_scanner;
    m_scanner = nullptr;
    delete m_folder;
    m_folder = nullptr;
}

bool TestKestravineSane::startScanner(const SaneScanner::Timeouts& timeouts)
{
    m_scanner = new SaneScanner(systemSaneApi(), timeouts);
    QSignalSpy listed(m_scanner, &SaneScanner::devicesChanged);
    m_scanner->start();
    return listed.wait(30000) && !m_scanner->devices().isEmpty();
}

SaneScanEnd TestKestravineSane::runScan(const SaneScanJob& job, int boundMs)
{
    QSignalSpy ended(m_scanner, &SaneScanner::scanEnded);
    m_scanner->scan(job);
    if (!ended.wait(boundMs)) {
        SaneScanEnd none;
        none.kind = SaneScanEnd::TimedOut;
        none.message = QStringLiteral("no end");
        return none;
    }
    return ended.first().first().value<SaneScanEnd>();
}

void TestKestravineSane::twoDevicesWithDistinctNames()
{
    QVERIFY(startScanner());
    const QList<SaneDeviceInfo> devices = m_scanner->devices();
    QCOMPARE(devices.size(), 2);
    // Both report vendor "Noname" and model "frontend-tester".
    QCOMPARE(devices[0].displayName, QStringLiteral("Noname frontend-tester (test:0)"));
    QCOMPARE(devices[1].displayName, QStringLiteral("Noname frontend-tester (test:1)"));
    QCOMPARE(m_scanner->saneNameOf(devices[1].displayName), QStringLiteral("test:1"));
}

void TestKestravineSane::flatbedPage_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("threePass");
    QTest::addColumn<bool>("grey");
    QTest::addColumn<QString>("suffix");

    QTest::newRow("colour 8 bit") << "Color" << 8 << false << false << ".jpg";
    QTest::newRow("colour 8 bit three-pass") << "Color" << 8 << true << false << ".jpg";
    QTest::newRow("colour 16 bit") << "Color" << 16 << false << false << ".jpg";
    QTest::newRow("colour 1 bit") << "Color" << 1 << false << false << ".jpg";
    QTest::newRow("grey 8 bit") << "Gray" << 8 << false << true << ".jpg";
    QTest::newRow("grey 16 bit") << "Gray" << 16 << false << true << ".jpg";
    QTest::newRow("line art 1 bit") << "Gray" << 1 << false << true << ".png";
}

void TestKestravineSane::flatbedPage()
{
    QFETCH(QString, mode);
    QFETCH(int, depth);
    QFETCH(bool, threePass);
    QFETCH(bool, grey);
    QFETCH(QString, suffix);
    if (threePass)
        m_config->write({QStringLiteral("three-pass true")});
    QVERIFY(startScanner());

    SaneScanJob job;
    job.saneName = QStringLiteral("test:0");
    job.folder = m_folder->path();
    job.settings.mode = mode;
    job.settings.depth = depth;
    job.settings.resolution = 100;
    const SaneScanEnd end = runScan(job);
    QCOMPARE(int(end.kind), int(SaneScanEnd::Completed));
    QCOMPARE(end.paths.size(), 1);
    QVERIFY(end.paths.first().endsWith(suffix));
    QCOMPARE(pageFiles(m_folder->path()).size(), 1);
    QVERIFY(partialFiles(m_folder->path()).isEmpty());

    QImageReader reader(end.paths.first());
    const QImage page = reader.read();
    QVERIFY2(!page.isNull(), qPrintable(reader.errorString()));
    // 40 x 50 mm at 100 dpi.
    QVERIFY(qAbs(page.width() - 157) <= 1);
    QVERIFY(qAbs(page.height() - 197) <= 1);
    QCOMPARE(page.allGray(), grey);
    if (depth == 1 && grey)
        QCOMPARE(page.depth(), 1);
}

void TestKestravineSane::feederTenPages()
{
    QVERIFY(startScanner());
    QSignalSpy pages(m_scanner, &SaneScanner::pageWritten);
    SaneScanJob job;
    job.saneName = QStringLiteral("test:0");
    job.folder = m_folder->path();
    job.settings.source = QStringLiteral("Automatic Document Feeder");
    const SaneScanEnd end = runScan(job);
    QCOMPARE(int(end.kind), int(SaneScanEnd::Completed));
    QCOMPARE(end.paths.size(), 10);
    QCOMPARE(pages.size(), 10);
    QCOMPARE(pageFiles(m_folder->path()).size(), 10);
    QCOMPARE(QSet<QString>(end.paths.begin(), end.paths.end()).size(), 10);
    for (const QString& path : end.paths)
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));

    // A second feeder scan into the same folder, within the same second:
    // its pages are added under new names, none is replaced.
    const SaneScanEnd again = runScan(job);
    QCOMPARE(int(again.kind), int(SaneScanEnd::Completed));
    QCOMPARE(again.paths.size(), 10);
    QCOMPARE(pageFiles(m_folder->path()).size(), 20);
    for (const QString& path : end.paths)
        QVERIFY(!again.paths.contains(path));
}

void TestKestravineSane::readErrors_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("source");
    const QString feeder = QStringLiteral("Automatic Document Feeder");
    QTest::newRow("jam in the feeder") << "SANE_STATUS_JAMMED" << int(SANE_STATUS_JAMMED) << feeder;
    QTest::newRow("I/O error on the flatbed") << "SANE_STATUS_IO_ERROR" << int(SANE_STATUS_IO_ERROR) << "Flatbed";
    QTest::newRow("I/O error in the feeder") << "SANE_STATUS_IO_ERROR" << int(SANE_STATUS_IO_ERROR) << feeder;
    QTest::newRow("cover open") << "SANE_STATUS_COVER_OPEN" << int(SANE_STATUS_COVER_OPEN) << "Flatbed";
    QTest::newRow("out of memory") << "SANE_STATUS_NO_MEM" << int(SANE_STATUS_NO_MEM) << "Flatbed";
}

// The backend's reader is still setting up the page when the first read
// fails; the scan is cancelled and closed as SANE asks, without taking the
// backend down. Several scans in a row, each one a chance for that.
void TestKestravineSane::readErrors()
{
    QFETCH(QString, code);
    QFETCH(int, status);
    QFETCH(QString, source);
    m_config->write({QStringLiteral("read-status-code ") + code});
    QVERIFY(startScanner());
    SaneScanJob job;
    job.saneName = QStringLiteral("test:0");
    job.folder = m_folder->path();
    job.settings.source = source;
    for (int scan = 1; scan <= 5; ++scan) {
        const SaneScanEnd end = runScan(job);
        QCOMPARE(int(end.kind), int(SaneScanEnd::Failed));
        QCOMPARE(int(end.status), status);
        QVERIFY(end.paths.isEmpty());
        QVERIFY(pageFiles(m_folder->path()).isEmpty());
        QVERIFY(partialFiles(m_folder->path()).isEmpty());
    }
}

void TestKestravineSane::cancelMidPage()
{
    // A pause after each piece the backend passes on: a page takes seconds.
    m_config->write({QStringLiteral("resolution 300"), QStringLiteral("read-delay true"),
                     QStringLiteral("read-delay-duration 200000")});
    QVERIFY(startScanner());
    SaneScanJob job;
    job.saneName = QStringLiteral("test:0");
    job.folder = m_folder->path();
    const SaneScanEnd end = scanCancelledMidPage(*m_scanner, job);
    QCOMPARE(int(end.kind), int(SaneScanEnd::Cancelled));
    QVERIFY(pageFiles(m_folder->path()).isEmpty());
    QVERIFY(partialFiles(m_folder->path()).isEmpty());
}

void TestKestravineSane::stalledReadIsBounded()
{
    // 200 ms between the pieces of a page; a page that sends nothing for
    // 50 ms counts as stalled.
    m_config->write({QStringLiteral("resolution 300"), QStringLiteral("read-delay true"),
                     QStringLiteral("read-delay-duration 200000")});
    SaneScanner::Timeouts timeouts;
    timeouts.stallMs = 50;
    QVERIFY(startScanner(timeouts));
    SaneScanJob job;
    job.saneName = QStringLiteral("test:0");
    job.folder = m_folder->path();
    const SaneScanEnd end = runScan(job);
    QCOMPARE(int(end.kind), int(SaneScanEnd::TimedOut));
    QVERIFY(pageFiles(m_folder->path()).isEmpty());
    QVERIFY(partialFiles(m_folder->path()).isEmpty());
}

void TestKestravineSane::capabilitiesOfTheTestDevice()
{
    QVERIFY(startScanner());
    QSignalSpy ready(m_scanner, &SaneScanner::capabilitiesReady);
    m_scanner->requestCapabilities(QStringLiteral("test:1"));
    QVERIFY(ready.wait(30000));
    QVERIFY(ready.first().at(2).toBool());
    const SaneCapabilities caps = ready.first().at(1).value<SaneCapabilities>();
    QCOMPARE(caps.sources, QStringList({QStringLiteral("Flatbed"), QStringLiteral("Automatic Document Feeder")}));
    QCOMPARE(caps.modes, QStringList({QStringLiteral("Gray"), QStringLiteral("Color")}));
    QCOMPARE(caps.mode, QStringLiteral("Color"));
    QCOMPARE(caps.resolutions, QList<int>({75, 100, 150, 200, 300, 600, 1200}));
    QCOMPARE(caps.resolution, 50);
    QCOMPARE(caps.depths, QList<int>({1, 8, 16}));
    QVERIFY(caps.hasArea);
    QCOMPARE(caps.maxArea, QSizeF(200, 200));
    QCOMPARE(caps.area, QRectF(0, 0, 40, 50));

    const QList<ScanParameter> params = LhSaneImageModel::toParameters(caps);
    QStringList keys;
    for (const ScanParameter& p : params)
        keys << p.key;
    QCOMPARE(keys, QStringList({"colorMode", "resolution", "bitDepth", "documentType", "pixelDataType", "scanArea",
                                "nativeXResolution", "nativeYResolution", "physicalSize"}));
    QCOMPARE(params[0].options, QStringList({"Grayscale", "Color"}));
    QCOMPARE(params[0].currentValue, QStringLiteral("Color"));
    // A 200 mm square bed holds none of the page sizes; the area is its own.
    QCOMPARE(params[3].options, QStringList({"Auto"}));
    QCOMPARE(params[3].currentValue, QString());
    QCOMPARE(params[4].options, QStringList({"Grayscale", "Black & White", "RGB"}));
    QCOMPARE(params[4].currentValue, QStringLiteral("RGB"));
    QCOMPARE(params[5].currentValue, QStringLiteral("x:0 y:0 w:40 h:50"));
    QCOMPARE(params[8].currentValue, QStringLiteral("200 x 200"));
}

void TestKestravineSane::modelListsAndScans()
{
    LhSaneImageModel model;
    QCOMPARE(model.Init(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(model.GetDSCount(), 2, 30000);
    QCOMPARE(model.currentIndex(), 0);
    QCOMPARE(model.SetCurDS(1), 0);

    std::wstring folder = m_folder->path().toStdWString();
    model.SetSavePath(folder.data());
    std::wstring prefix = L"page";
    model.SetNamePrefix(prefix.data());
    QSignalSpy uploaded(&model, &LhSaneImageModel::signal_scanImageUploaded);
    model.setScanParameters({{QStringLiteral("colorMode"), QStringLiteral("Grayscale")}});
    QCOMPARE(model.StartScan(), 0);
    QCOMPARE(model.GetResultFileCount(), 1);
    QCOMPARE(uploaded.size(), 1);
    wchar_t buffer[256] = {};
    QCOMPARE(model.GetResultFileAt(0, buffer), 0);
    const QString path = QString::fromWCharArray(buffer);
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("page0001-001.jpg"));
    QVERIFY(QImage(path).isGrayscale());
    QCOMPARE(jpegLuminanceDc(path), luminanceDcAtQuality(30));

    // Black and white as a pixel type: the test device has no line-art mode
    // but grey at one bit, which is the same picture.
    model.setScanParameters({{QStringLiteral("pixelDataType"), QStringLiteral("Black & White")}});
    QCOMPARE(model.StartScan(), 0);
    QCOMPARE(model.GetResultFileAt(0, buffer), 0);
    const QImage lineArt(QString::fromWCharArray(buffer));
    QCOMPARE(lineArt.depth(), 1);
    // A buffer too small for the path is refused, not filled with a cut path.
    wchar_t small[8];
    std::fill(std::begin(small), std::end(small), L'x');
    QCOMPARE(model.GetResultFileAt(0, small, 8), -1);
    QCOMPARE(small[0], L'x');

    QCOMPARE(model.UnInit(), 0);
    QCOMPARE(model.GetDSCount(), 0);
    QCOMPARE(model.UnInit(), 0);
}

QTEST_MAIN(TestKestravineSane)
#include "tst_kestravine_sane.moc"
