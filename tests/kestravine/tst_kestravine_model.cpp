/*
 * Runs LhSaneImageModel and the SaneScanner below it against a scripted FakeSane backend, next to
 * checks of the list, name and settings conversions that start no scanner. A scanner test
 * describes its devices, builds the model with shortened time-outs, starts a scan or a settings
 * read and waits for the outcome. It then compares the reported end with the files in the
 * temporary folder and the backend's own counts of opens, cancels and open handles. Backend calls
 * scripted to hang are let go by release(), which cleanup() calls before it deletes the model.
 */
#include "kestravine/lhsaneimagemodel.h"
#include "kestravine/sanescanner.h"
#include "tests/kestravine/kestravinefixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The scanner model's list and naming rules, and what only a scripted
// backend can show: scanners that come and go, a busy scanner, a jam after
// good pages, backends that hang in open, read or cancel, and a device
// listing slower than an open may take.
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
    void cancelReachesTheScannerOnce();
    void hangInOpenIsBounded();
    void hangInReadIsBounded();
    void staleScanEndKeepsTheWatchdog();
    void jobBehindASlowListing_data();
    void jobBehindASlowListing();
    void endThatHangsIsBounded_data();
    void endThatHangsIsBounded();
    void pageNamedWhileTheNextReadHangs_data();
    void pageNamedWhileTheNextReadHangs();
    void endDoesNotWaitForAListing_data();
    void endDoesNotWaitForAListing();
    void startScanWithoutScanner();
    void unInitDuringStartScan();
    void namesLeadingOutAreRefused_data();
    void namesLeadingOutAreRefused();
    void parametersBecomeSettings_data();
    void parametersBecomeSettings();
    void capabilityEntries_data();
    void capabilityEntries();

private:
    LhSaneImageModel* makeModel(const LhSaneImageModel::Timeouts& timeouts = fastTimeouts());
    // The scanner layer of a model over the one device, which lists it;
    // null when it does not start.
    SaneScanner* scannerFor(const FakeSane::Device& device, const LhSaneImageModel::Timeouts& timeouts);
    static LhSaneImageModel::Timeouts fastTimeouts();

    // New for each row, so its counts of opens, cancels and exits start afresh and a check for one
    // cancel speaks of that row alone.
    std::shared_ptr<FakeSane> m_fake;
    // Owned by the test and deleted in cleanup(). As makeModel() overwrites the pointer, a test
    // may call makeModel() or scannerFor() once at most; a second call would lose the first model.
    LhSaneImageModel* m_model = nullptr;
    QTemporaryDir* m_folder = nullptr;
};

// Shortens the polling and the pause between two opens for the tests at large. The open, scan and
// end limits keep the values the model gives them, and a test that is about one of them sets it on
// the returned copy.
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

// The order matters. Hung backend calls are let go first, so that the end of the model does not
// meet a stuck worker, and the model goes before the folder its scans write to. Tests that build
// no model leave m_model null, which delete accepts.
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

SaneScanner* TestKestravineModel::scannerFor(const FakeSane::Device& device,
                                             const LhSaneImageModel::Timeouts& timeouts)
{
    m_fake->setDevices({device});
    LhSaneImageModel* model = makeModel(timeouts);
    // Null also when Init() succeeds but the list does not hold exactly one device, so callers
    // check the result before they use it. The scanner stays the model's: after UnInit() the model
    // has none.
    return model->Init() == 0 && model->GetDSCount() == 1 ? model->scanner() : nullptr;
}

// Each row starts from A, B, C with B current at index 1. Removing A moves B to index 0, and
// removing B falls back to A at index 0. Removing C, or a name not listed, leaves B at index 1.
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
    // Init() is not called: the list is filled by hand, so the scripted backend plays no part in
    // the result.
    LhSaneImageModel model(m_fake);
    for (const char* name : {"A", "B", "C"})
        model.addDeviceName(QString::fromLatin1(name));
    QCOMPARE(model.SetCurDS(1), 0);
    model.removeDeviceName(removed);
    QCOMPARE(model.currentIndex(), index);
    QCOMPARE(model.currentDeviceName(), current);
}

// The first name added becomes the current one without SetCurDS. The same name again is dropped,
// while one that differs only in case counts as another scanner. Once the list is empty, the index
// is -1 and the current name is empty.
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
    // Four characters and no terminator: a refused call has to return before it writes, so that
    // the caller's text survives. No scan has run, so even result file 0 is out of range.
    wchar_t buffer[4] = {L'k', L'e', L'e', L'p'};
    QCOMPARE(model.GetDSAt(-1, buffer), -1);
    QCOMPARE(model.GetResultFileAt(0, buffer), -1);
    QCOMPARE(buffer[0], L'k');
}

// The capacity counts the terminator: 256 leave room for 255 characters, 8 for 7. A name that is
// too long is cut, still terminated, and the call returns 0 all the same.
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
    // The name has one UTF-16 unit more than it has wide characters. In the "exactly fills" row
    // that is 256 units for 255 characters, so a limit counted in QString units would cut a name
    // that fits.
    model.addDeviceName(name);
    // The four spare characters keep a small overrun inside the vector, where the mark at index
    // "capacity" gives it away.
    std::vector<wchar_t> buffer(size_t(capacity) + 4, L'#');
    QCOMPARE(model.GetDSAt(0, buffer.data(), capacity), 0);
    QCOMPARE(int(std::wcslen(buffer.data())), written);
    QCOMPARE(buffer[size_t(capacity)], L'#'); // nothing past the buffer
    if (written == length)
        QCOMPARE(QString::fromWCharArray(buffer.data()), name);

    // The type and its property are there without any scanner having been opened. Index 0 is the
    // one entry; index 1 is refused.
    wchar_t type[256] = {};
    QCOMPARE(model.GetImageTypeAt(0, type), 0);
    QCOMPARE(QString::fromWCharArray(type), QStringLiteral("Flatbed"));
    QCOMPARE(model.GetImageTypeAt(1, type), -1);
    QCOMPARE(model.GetImageTypePropertyAt(0, type), 0);
    QCOMPARE(QString::fromWCharArray(type), QStringLiteral("Default"));
}

// Where display names are alike, every one of them gets its SANE name in brackets, not just the
// second, and a name that is unique stays bare. With no vendor or model to show, the SANE name
// stands alone.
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

// The model picks up a changed device script by polling, some time after setDevices(), hence the
// retried compares. The selection follows the scanner and not the index: Beta is chosen at index 1
// and, when Alpha goes, is still current at index 0. With the last scanner gone the index is -1.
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

// A busy scanner is still listed and Init() still succeeds. The two opens counted at the end are
// those of StartScan, so neither Init() nor the listing opens a device.
void TestKestravineModel::busyScannerIsReported()
{
    FakeSane::Device busy;
    busy.name = "fake:busy";
    busy.openStatus = SANE_STATUS_DEVICE_BUSY;
    m_fake->setDevices({busy});
    LhSaneImageModel* model = makeModel();
    QCOMPARE(model->Init(), 0);
    // A named string, so that the pointer handed over stays good until StartScan has returned.
    std::wstring folder = m_folder->path().toStdWString();
    model->SetSavePath(folder.data());
    QCOMPARE(model->StartScan(), 2);
    QCOMPARE(m_fake->openCount(), 2); // tried twice
    QVERIFY(pageFiles(m_folder->path()).isEmpty());
}

// The number of good pages is both the script and the expectation: with 2, two pages are kept and
// the third one fails. In the last two rows the first page delivers all its bytes and only then
// reports the error; such a page does not count as good, so nothing is kept.
void TestKestravineModel::readErrorKeepsTheGoodPages_data()
{
    QTest::addColumn<int>("goodPages");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("afterTheLastByte"); // of the first page
    QTest::newRow("jam on the first page") << 0 << int(SANE_STATUS_JAMMED) << false;
    QTest::newRow("jam after two pages") << 2 << int(SANE_STATUS_JAMMED) << false;
    QTest::newRow("I/O error on the first page") << 0 << int(SANE_STATUS_IO_ERROR) << false;
    QTest::newRow("I/O error after four pages") << 4 << int(SANE_STATUS_IO_ERROR) << false;
    QTest::newRow("cover opened after one page") << 1 << int(SANE_STATUS_COVER_OPEN) << false;
    QTest::newRow("jam after the last byte of the first page") << 0 << int(SANE_STATUS_JAMMED) << true;
    QTest::newRow("I/O error after the last byte of the first page") << 0 << int(SANE_STATUS_IO_ERROR) << true;
}

void TestKestravineModel::readErrorKeepsTheGoodPages()
{
    QFETCH(int, goodPages);
    QFETCH(int, status);
    QFETCH(bool, afterTheLastByte);
    FakeSane::Device feeder;
    feeder.name = "fake:feeder";
    feeder.feederPages = 5;
    // The error is scripted either as the status after a page's last byte or as a failed read
    // after the good pages, never as both.
    if (afterTheLastByte) {
        feeder.endStatus = SANE_Status(status);
    } else {
        feeder.jamAfter = goodPages;
        feeder.readError = SANE_Status(status);
    }
    m_fake->setDevices({feeder});
    LhSaneImageModel* model = makeModel();
    QCOMPARE(model->Init(), 0);
    SaneScanner* scanner = model->scanner();
    // The spy is connected before the scan starts, since scan() does not wait for the end and
    // reports it by signal.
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
    // Each reported path has to load as an image; a cut-off file under a page name would pass the
    // two counts above.
    for (const QString& path : end.paths)
        QVERIFY(!QImage(path).isNull());
    QVERIFY(partialFiles(m_folder->path()).isEmpty());
    QCOMPARE(m_fake->openHandles(), 0);
    // One cancel ends the scan, once the backend's reader had its moment
    // (see settleBeforeCancel).
    QCOMPARE(m_fake->cancelCount(), 1);
    QVERIFY2(m_fake->msFromReadErrorToCancel() >= kSettleBeforeCancelMs,
             qPrintable(QString::number(m_fake->msFromReadErrorToCancel())));
}

// The user's cancel in the middle of a page reaches the backend once: a
// second cancel on the same scan is more than some backends survive.
void TestKestravineModel::cancelReachesTheScannerOnce()
{
    FakeSane::Device slow;
    slow.name = "fake:slow";
    // At 100 bytes a read and 20 ms between reads, about 5000 bytes a second come in, so the page
    // is still unfinished when the cancel goes out.
    slow.readLimit = 100;
    slow.readDelayMs = 20;
    m_fake->setDevices({slow});
    LhSaneImageModel* model = makeModel();
    QCOMPARE(model->Init(), 0);
    SaneScanJob job;
    job.saneName = QStringLiteral("fake:slow");
    job.folder = m_folder->path();
    QCOMPARE(int(scanCancelledMidPage(*model->scanner(), job).kind), int(SaneScanEnd::Cancelled));
    QCOMPARE(m_fake->cancelCount(), 1);
    QCOMPARE(m_fake->openHandles(), 0);
    QVERIFY(pageFiles(m_folder->path()).isEmpty());
    QVERIFY(partialFiles(m_folder->path()).isEmpty());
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
    // Two attempts of 200 ms and the pause of 10 ms come to about 410 ms. The bound is far wider,
    // so that a loaded machine does not fail the test.
    QVERIFY(clock.elapsed() < 20000);
    QVERIFY(pageFiles(m_folder->path()).isEmpty());
    // The open is still hanging in the backend at this point and has to be let go before the model
    // is deleted.
    m_fake->release();
}

void TestKestravineModel::hangInReadIsBounded()
{
    FakeSane::Device stuck;
    stuck.name = "fake:read";
    stuck.hangInRead = true;
    // Without this the cancel would end the hanging read, and the test could not tell whether the
    // scanner layer waits again for a read that stays stuck.
    stuck.ignoreCancel = true;
    m_fake->setDevices({stuck});
    LhSaneImageModel::Timeouts t = fastTimeouts();
    t.scanMs = 2000;
    LhSaneImageModel* model = makeModel(t);
    QCOMPARE(model->Init(), 0);
    SaneScanner* scanner = model->scanner();
    QSignalSpy ended(scanner, &SaneScanner::scanEnded);
    qint64 endedAt = 0;
    // Stamped with FakeSane's clock, so that it can be set against the time of the last cancel.
    connect(scanner, &SaneScanner::scanEnded, this, [&endedAt]() { endedAt = FakeSane::steadyNowMs(); });
    SaneScanJob job;
    job.saneName = QStringLiteral("fake:read");
    job.folder = m_folder->path();
    scanner->scan(job);
    QVERIFY(ended.wait(30000));
    QCOMPARE(int(ended.first().first().value<SaneScanEnd>().kind), int(SaneScanEnd::TimedOut));
    // Given up when the cancel went out, not after a second wait for a
    // read that ignores it.
    QCOMPARE(m_fake->cancelCount(), 1);
    QVERIFY2(endedAt - m_fake->lastCancelMs() < t.scanMs,
             qPrintable(QStringLiteral("ended %1 ms after the cancel").arg(endedAt - m_fake->lastCancelMs())));
    QVERIFY(pageFiles(m_folder->path()).isEmpty());
    QVERIFY(partialFiles(m_folder->path()).isEmpty());
    m_fake->release();
}

// The window's scan is left behind (another "Select") while its read hangs,
// and the new window asks a scanner whose open never returns: the end of the
// old scan neither reaches the new window nor switches off the watchdog
// that bounds the new open.
void TestKestravineModel::staleScanEndKeepsTheWatchdog()
{
    FakeSane::Device slow;
    slow.name = "fake:slow";
    slow.hangInRead = true; // until cancelled
    FakeSane::Device stuck;
    stuck.name = "fake:stuck";
    stuck.hangInOpen = true;
    m_fake->setDevices({slow, stuck});
    LhSaneImageModel::Timeouts t = fastTimeouts();
    t.scanMs = 300;
    t.openMs = 500;
    LhSaneImageModel* model = makeModel(t);
    QCOMPARE(model->Init(), 0);
    SaneScanner* scanner = model->scanner();
    QSignalSpy started(scanner, &SaneScanner::pageStarted);
    QSignalSpy ended(scanner, &SaneScanner::scanEnded);
    QSignalSpy ready(scanner, &SaneScanner::capabilitiesReady);
    SaneScanJob job;
    job.saneName = QStringLiteral("fake:slow");
    job.folder = m_folder->path();
    scanner->scan(job);
    // The scan must be inside its page before it is left behind; otherwise the cancel might meet a
    // job that has not begun, and no late end would be on its way.
    QVERIFY(started.wait(30000));
    scanner->cancel();
    scanner->requestCapabilities(QStringLiteral("fake:stuck"));
    // The open never returns, so this signal can only come from a limit that is still running. Had
    // the end of the old scan switched it off, the wait would run out after 30 s.
    QVERIFY(ready.wait(30000));
    QCOMPARE(ready.first().at(0).toString(), QStringLiteral("fake:stuck"));
    // Argument 0 names the scanner that was asked, argument 2 tells whether its settings were
    // read.
    QCOMPARE(ready.first().at(2).toBool(), false);
    // The scan left behind gives no end signal at all, not even a cancelled one, because the
    // settings request has taken its place.
    QCOMPARE(ended.size(), 0);
    QVERIFY(!scanner->isBusy());
    QVERIFY(pageFiles(m_folder->path()).isEmpty());
    QVERIFY(partialFiles(m_folder->path()).isEmpty());
    m_fake->release();
}

// A listing of 2000 ms lies between the open limit of 200 ms and the scan limit of 5000 ms. A job
// whose open limit ran from the hand-over would fail behind it; one whose limit runs from the open
// itself is served.
void TestKestravineModel::jobBehindASlowListing_data()
{
    QTest::addColumn<bool>("settingsRead"); // else a scan
    QTest::addColumn<int>("listingMs");     // -1: never ends
    QTest::addColumn<bool>("cancelled");    // by the user while it waits
    QTest::addColumn<int>("kind");          // of a settings read: Completed when read
    const int done = SaneScanEnd::Completed;
    const int timedOut = SaneScanEnd::TimedOut;
    QTest::newRow("scan, listing ten times the open limit") << false << 2000 << false << done;
    QTest::newRow("settings read, listing ten times the open limit") << true << 2000 << false << done;
    QTest::newRow("scan, listing that never ends") << false << -1 << false << timedOut;
    QTest::newRow("settings read, listing that never ends") << true << -1 << false << timedOut;
    QTest::newRow("scan cancelled while it waits") << false << 2000 << true << int(SaneScanEnd::Cancelled);
}

// A job handed over while the worker lists the devices waits for the
// listing: its open counts from when the worker begins it. A listing that
// does not end gives the job up once a silent scanner would be; a scan
// cancelled while it waits ends without opening the scanner.
void TestKestravineModel::jobBehindASlowListing()
{
    QFETCH(bool, settingsRead);
    QFETCH(int, listingMs);
    QFETCH(bool, cancelled);
    QFETCH(int, kind);
    FakeSane::Device flatbed;
    flatbed.name = "fake:flat";
    LhSaneImageModel::Timeouts t = fastTimeouts();
    t.openMs = 200;
    t.scanMs = 5000;
    SaneScanner* scanner = scannerFor(flatbed, t);
    QVERIFY(scanner);
    QSignalSpy ended(scanner, &SaneScanner::scanEnded);
    QSignalSpy ready(scanner, &SaneScanner::capabilitiesReady);
    // Slowed down only now, because scannerFor() needs a quick first listing to find the device.
    // The job is handed over once the worker is known to be inside a slow one.
    m_fake->setListingMs(listingMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_fake->isListing(), 30000);
    // A settings read reports no end kind, so for it the column only says whether the scanner is
    // reached. The same flag gives the expected number of pages and opens.
    const bool served = kind == SaneScanEnd::Completed;
    if (settingsRead) {
        scanner->requestCapabilities(QStringLiteral("fake:flat"));
        QVERIFY(ready.wait(30000));
        QCOMPARE(ready.first().at(2).toBool(), served);
    } else {
        SaneScanJob job;
        job.saneName = QStringLiteral("fake:flat");
        job.folder = m_folder->path();
        scanner->scan(job);
        if (cancelled)
            scanner->cancel();
        QVERIFY(ended.wait(30000));
        QCOMPARE(int(ended.first().first().value<SaneScanEnd>().kind), kind);
        QCOMPARE(pageFiles(m_folder->path()).size(), served ? 1 : 0);
    }
    QCOMPARE(m_fake->openCount(), served ? 1 : 0);
    QVERIFY(!scanner->isBusy());
    m_fake->release();
}

void TestKestravineModel::endThatHangsIsBounded_data()
{
    QTest::addColumn<int>("jamAfter"); // -1: no jam
    QTest::addColumn<bool>("cancelMidPage");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("pages");
    // The test sets no number of pages, so the 3 are what a FakeSane feeder holds by default.
    // Running out of paper is the normal end of a feeder scan: Completed, with the status for no
    // documents.
    QTest::newRow("feeder emptied") << -1 << false << int(SaneScanEnd::Completed) << int(SANE_STATUS_NO_DOCS) << 3;
    QTest::newRow("jam after two pages") << 2 << false << int(SaneScanEnd::Failed) << int(SANE_STATUS_JAMMED) << 2;
    QTest::newRow("cancelled mid-page") << -1 << true << int(SaneScanEnd::Cancelled) << int(SANE_STATUS_CANCELLED)
                                        << 0;
}

// A backend that never returns from the cancel that ends a scan: the scan
// ends all the same, the way it ended, with its pages; the next job is
// given up as stuck behind it instead of waiting for ever.
void TestKestravineModel::endThatHangsIsBounded()
{
    QFETCH(int, jamAfter);
    QFETCH(bool, cancelMidPage);
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(int, pages);
    FakeSane::Device feeder;
    feeder.name = "fake:feeder";
    feeder.jamAfter = jamAfter;
    feeder.hangInCancel = true;
    // Only the cancelled row needs a page slow enough to be caught in the middle; the other rows
    // read at full speed.
    if (cancelMidPage) {
        feeder.readLimit = 100;
        feeder.readDelayMs = 20;
    }
    LhSaneImageModel::Timeouts t = fastTimeouts();
    // The end limit bounds the wait for the cancel that hangs. The open limit bounds the settings
    // read further down, which cannot begin while the worker is still inside that cancel.
    t.openMs = 300;
    t.endMs = 500;
    SaneScanner* scanner = scannerFor(feeder, t);
    QVERIFY(scanner);
    SaneScanJob job;
    job.saneName = QStringLiteral("fake:feeder");
    job.folder = m_folder->path();
    job.settings.source = QStringLiteral("ADF");
    SaneScanEnd end;
    if (cancelMidPage) {
        end = scanCancelledMidPage(*scanner, job);
    } else {
        QSignalSpy ended(scanner, &SaneScanner::scanEnded);
        scanner->scan(job);
        QVERIFY(ended.wait(30000));
        end = ended.first().first().value<SaneScanEnd>();
    }
    QCOMPARE(int(end.kind), kind);
    // The status is the one the scan had before its cancel hung, such as the jam, and not a
    // time-out brought on by the hang.
    QCOMPARE(int(end.status), status);
    QCOMPARE(end.paths.size(), pages);
    QCOMPARE(pageFiles(m_folder->path()).size(), pages);
    QVERIFY(partialFiles(m_folder->path()).isEmpty());
    QCOMPARE(m_fake->cancelCount(), 1);
    // Not busy although the worker still hangs: the layer has closed the job and takes the next
    // request.
    QVERIFY(!scanner->isBusy());

    QSignalSpy ready(scanner, &SaneScanner::capabilitiesReady);
    scanner->requestCapabilities(QStringLiteral("fake:feeder"));
    QVERIFY(ready.wait(30000));
    QCOMPARE(ready.first().at(2).toBool(), false);
    m_fake->release();
}

// The feeder holds three pages. A run that is ended keeps the ones read whole before the hang, 1
// or 2; when the read goes on, the others follow and all three are there.
void TestKestravineModel::pageNamedWhileTheNextReadHangs_data()
{
    QTest::addColumn<int>("pagesFirst");     // read before the next read hangs
    QTest::addColumn<QString>("ending");     // how the run ends
    QTest::addColumn<int>("pages");          // there in the end
    QTest::newRow("one page, then the program ends") << 1 << "end" << 1;
    QTest::newRow("two pages, then the program ends") << 2 << "end" << 2;
    QTest::newRow("one page, then the read goes on") << 1 << "goes on" << 3;
    QTest::newRow("one page, the read ignores the end") << 1 << "ignored" << 1;
}

// A feeder whose next read does not return: the page read before it has
// its name while that read waits, not only once the next page is in. The
// run then ends (the program ends, the read comes back, or never does):
// the pages read whole stay, nothing hidden is left.
void TestKestravineModel::pageNamedWhileTheNextReadHangs()
{
    QFETCH(int, pagesFirst);
    QFETCH(QString, ending);
    QFETCH(int, pages);
    FakeSane::Device feeder;
    feeder.name = "fake:feeder";
    feeder.feederPages = 3;
    feeder.hangAfterPages = pagesFirst;
    feeder.ignoreCancel = ending == QLatin1String("ignored");
    LhSaneImageModel::Timeouts t = fastTimeouts();
    t.scanMs = 600000; // the watchdog stays out of it
    SaneScanner* scanner = scannerFor(feeder, t);
    QVERIFY(scanner);
    QSignalSpy started(scanner, &SaneScanner::pageStarted);
    QSignalSpy written(scanner, &SaneScanner::pageWritten);
    QSignalSpy ended(scanner, &SaneScanner::scanEnded);
    SaneScanJob job;
    job.saneName = QStringLiteral("fake:feeder");
    job.folder = m_folder->path();
    job.settings.source = QStringLiteral("ADF");
    scanner->scan(job);
    // One start more than there are whole pages: with two pages first, the third has started, so
    // the worker has come to the read that hangs.
    QTRY_COMPARE_WITH_TIMEOUT(started.size(), pagesFirst + 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(pageFiles(m_folder->path()).size(), pagesFirst, 30000);
    QCOMPARE(partialFiles(m_folder->path()), QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(written.size(), pagesFirst, 30000);
    QVERIFY(ended.isEmpty());

    // The count belongs to the class and not to one scanner, and earlier rows may have raised it,
    // so only the difference is compared.
    const int leftBefore = SaneScanner::workersLeftBehind();
    if (ending == QLatin1String("goes on")) {
        m_fake->release();
        QVERIFY(ended.wait(30000));
        QCOMPARE(int(ended.first().first().value<SaneScanEnd>().kind), int(SaneScanEnd::Completed));
    } else {
        QCOMPARE(m_model->UnInit(), 0);
        // A read that gives way to the end lets the worker finish. One that ignores it leaves the
        // worker behind, and the count goes up by one.
        QCOMPARE(SaneScanner::workersLeftBehind(), leftBefore + (ending == QLatin1String("ignored") ? 1 : 0));
    }
    QCOMPARE(pageFiles(m_folder->path()).size(), pages);
    QCOMPARE(partialFiles(m_folder->path()), QStringList());
    if (ending == QLatin1String("end"))
        QCOMPARE(m_fake->openHandles(), 0);
}

void TestKestravineModel::endDoesNotWaitForAListing_data()
{
    QTest::addColumn<bool>("scanWaits"); // a scan handed over waits behind the listing
    QTest::newRow("the dialog waits") << false;
    QTest::newRow("a scan waits behind the listing") << true;
}

// The scanner layer is stopped (the program ends) while the worker lists
// the devices, which takes longer than the stop would wait: the stop does
// not wait for it. The worker ends the listing, and nothing after it: a
// scan that waited behind it never opens the scanner.
void TestKestravineModel::endDoesNotWaitForAListing()
{
    QFETCH(bool, scanWaits);
    FakeSane::Device flatbed;
    flatbed.name = "fake:flat";
    m_fake->setDevices({flatbed});
    // The scanner layer is built without a model, to call stop() on it directly. With ten minutes
    // for stall and stop, a stop that waited would last until the 60 s listing was over, and
    // isListing() would then be false.
    SaneScanner::Timeouts t;
    t.pollMs = 50;
    t.stallMs = 600000;
    t.stopMs = 600000;
    SaneScanner scanner(m_fake, t);
    QSignalSpy listed(&scanner, &SaneScanner::devicesChanged);
    scanner.start();
    // A first, quick listing has to be through before the later ones are slowed down, or the
    // scanner would not be known yet.
    QTRY_VERIFY_WITH_TIMEOUT(!listed.isEmpty(), 30000);
    m_fake->setListingMs(60000);
    QTRY_VERIFY_WITH_TIMEOUT(m_fake->isListing(), 30000);
    if (scanWaits) {
        SaneScanJob job;
        job.saneName = QStringLiteral("fake:flat");
        job.folder = m_folder->path();
        scanner.scan(job);
    }
    const int leftBefore = SaneScanner::workersLeftBehind();
    scanner.stop();
    QVERIFY2(m_fake->isListing(), "the stop waited for the listing");
    QCOMPARE(SaneScanner::workersLeftBehind(), leftBefore + 1);
    m_fake->release();
    // Once released, the worker left behind ends its listing and leaves the backend. Only after
    // that exit is the number of opens final, so it is checked last.
    QTRY_COMPARE_WITH_TIMEOUT(m_fake->exitCount(), 1, 30000);
    QCOMPARE(m_fake->openCount(), 0);
    QVERIFY(pageFiles(m_folder->path()).isEmpty());
}

void TestKestravineModel::startScanWithoutScanner()
{
    LhSaneImageModel::Timeouts t = fastTimeouts();
    // No device is ever listed, so the wait for a first one is cut from 5000 to 100 ms. Init()
    // succeeds even so: an empty list is not an error.
    t.firstDeviceMs = 100;
    LhSaneImageModel* model = makeModel(t);
    QCOMPARE(model->StartScan(), 1); // not initialised
    QCOMPARE(model->Init(), 0);
    QCOMPARE(model->StartScan(), 1); // nothing listed
    QVERIFY(model->discoverAllCapabilities().isEmpty());
}

// The wait of a direct scan runs the event loop; an event handled in it
// (here: the first page starting) may end the model's scanner layer. The
// scan then ends at once, without touching the layer again.
void TestKestravineModel::unInitDuringStartScan()
{
    FakeSane::Device slow;
    slow.name = "fake:slow";
    slow.hangInRead = true; // until cancelled
    m_fake->setDevices({slow});
    LhSaneImageModel::Timeouts t = fastTimeouts();
    t.scanMs = 20000;
    LhSaneImageModel* model = makeModel(t);
    QCOMPARE(model->Init(), 0);
    std::wstring folder = m_folder->path().toStdWString();
    model->SetSavePath(folder.data());
    // The model is the connection's context object, so the call is made in the model's thread, out
    // of the event loop that StartScan() runs while it waits.
    connect(model->scanner(), &SaneScanner::pageStarted, model, [model]() { model->UnInit(); });
    QElapsedTimer clock;
    clock.start();
    // The same code as for a model with no scanner, which is what UnInit() has turned this one
    // into.
    QCOMPARE(model->StartScan(), 1);
    // Ending by the scan limit would take 20 s. A shorter time shows that the wait ended with the
    // layer.
    QVERIFY2(clock.elapsed() < t.scanMs, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!model->scanner());
    QCOMPARE(model->GetDSCount(), 0);
    QCOMPARE(m_fake->openHandles(), 0);
    QVERIFY(pageFiles(m_folder->path()).isEmpty());
    QVERIFY(partialFiles(m_folder->path()).isEmpty());
}

void TestKestravineModel::namesLeadingOutAreRefused_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("index");
    QTest::newRow("prefix into the parent folder") << "../out" << "";
    QTest::newRow("prefix into a folder below") << "sub/page" << "";
    // Joined, the two parts read "page/../../x": the first pair of dots undoes "page", the second
    // leaves the scan folder. Neither part has to be refused alone for the whole to lead out.
    QTest::newRow("index into the parent folder") << "page" << "/../../x";
    QTest::newRow("two dots as the index") << "" << "..";
}

// The direct scan's file names are the prefix and the index: one that leads
// out of the folder is refused before the scanner is opened.
void TestKestravineModel::namesLeadingOutAreRefused()
{
    QFETCH(QString, prefix);
    QFETCH(QString, index);
    FakeSane::Device flatbed;
    flatbed.name = "fake:flat";
    m_fake->setDevices({flatbed});
    LhSaneImageModel* model = makeModel();
    QCOMPARE(model->Init(), 0);
    // The scan folder lies one level down, so that a file written through "../out" would land in
    // the temporary folder, where the test looks for it. The "sub" folder exists, so "sub/page"
    // cannot fail merely for want of a folder.
    const QString scans = m_folder->filePath(QStringLiteral("My Scans"));
    QVERIFY(QDir().mkpath(scans + QStringLiteral("/sub")));
    std::wstring folder = scans.toStdWString();
    model->SetSavePath(folder.data());
    std::wstring prefixText = prefix.toStdWString();
    model->SetNamePrefix(prefixText.data());
    std::wstring indexText = index.toStdWString();
    model->SetNameIndex(indexText.data());
    QCOMPARE(model->StartScan(), 5);
    QCOMPARE(m_fake->openCount(), 0);
    QCOMPARE(model->GetResultFileCount(), 0);
    QCOMPARE(pageFiles(scans), QStringList());
    QCOMPARE(pageFiles(scans + QStringLiteral("/sub")), QStringList());
    QCOMPARE(pageFiles(m_folder->path()), QStringList());

    // A plain name scans.
    std::wstring plain = L"page";
    // The same model goes on after the refusal: a refused name must not keep the next scan from
    // running.
    model->SetNamePrefix(plain.data());
    std::wstring noIndex;
    model->SetNameIndex(noIndex.data());
    QCOMPARE(model->StartScan(), 0);
    QCOMPARE(pageFiles(scans), QStringList({"page0001-001.jpg"}));
}

namespace {

// A flatbed with colour, grey and line-art modes (or without line art), one
// bit and eight, on a bed of the given size in mm.
SaneCapabilities scannerWith(const QSizeF& bed, bool lineArt, const QString& mode = QStringLiteral("Color"),
                             int depth = 8)
{
    SaneCapabilities caps;
    caps.sources = QStringList{QStringLiteral("Flatbed")};
    caps.source = caps.sources.first();
    caps.modes = QStringList{QStringLiteral("Color"), QStringLiteral("Gray")};
    if (lineArt)
        caps.modes << QStringLiteral("Lineart");
    caps.mode = mode;
    caps.depths = {1, 8};
    caps.depth = depth;
    caps.resolutions = {75, 150, 300};
    caps.resolution = 150;
    caps.maxResolution = 300;
    caps.hasArea = true;
    caps.maxArea = bed;
    // The area in use starts as the whole bed; a test that wants another one replaces it in the
    // returned value.
    caps.area = QRectF(QPointF(0, 0), bed);
    return caps;
}

// Takes A4 at 210 x 297 and Letter at 215.9 x 279.4, the latter exactly as wide as the bed, so a
// size that just fits has to count as fitting. Legal and A3 are too long for it.
const QSizeF kA4Bed(215.9, 297.2);

} // namespace

using ParameterMap = QMap<QString, QString>;

// An empty mode, a depth of 0 and a null area stand for "leave the scanner as it is". Where both
// colour keys are given, the one that differs from the scanner's present state decides: on a
// colour scanner, Grayscale in either key beside an unchanged colour value in the other gives
// Gray.
void TestKestravineModel::parametersBecomeSettings_data()
{
    using Map = ParameterMap;
    QTest::addColumn<Map>("parameters");
    QTest::addColumn<bool>("lineArt");    // the scanner has a line-art mode
    QTest::addColumn<bool>("oneBitGrey"); // it is set to grey at one bit; else colour
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QRectF>("area");

    const QRectF none;
    const QRectF bed(QPointF(0, 0), kA4Bed);
    QTest::newRow("pixel type grey") << Map{{"pixelDataType", "Grayscale"}} << true << false << "Gray" << 0 << none;
    QTest::newRow("pixel type black and white")
        << Map{{"pixelDataType", "Black & White"}} << true << false << "Lineart" << 0 << none;
    // Grey at one bit stands in for line art here, so the mode alone is not enough and the depth
    // is set to 1 with it.
    QTest::newRow("black and white without a line-art mode")
        << Map{{"pixelDataType", "Black & White"}} << false << false << "Gray" << 1 << none;
    QTest::newRow("CMYK, which SANE does not give") << Map{{"pixelDataType", "CMYK"}} << true << false << "" << 0 << none;
    QTest::newRow("colour mode changed, pixel type as it was")
        << Map{{"colorMode", "Grayscale"}, {"pixelDataType", "RGB"}} << true << false << "Gray" << 0 << none;
    QTest::newRow("pixel type changed, colour mode as it was")
        << Map{{"colorMode", "Color"}, {"pixelDataType", "Grayscale"}} << true << false << "Gray" << 0 << none;
    // Grey at one bit counts as black and white, so the pixel type Grayscale is a change and
    // raises the depth to 8. The colour mode Grayscale in the next row already matches the
    // scanner, so nothing is set.
    QTest::newRow("pixel type grey out of one-bit grey")
        << Map{{"pixelDataType", "Grayscale"}} << false << true << "Gray" << 8 << none;
    QTest::newRow("colour mode grey keeps one-bit grey")
        << Map{{"colorMode", "Grayscale"}} << false << true << "" << 0 << none;
    QTest::newRow("page size A4") << Map{{"documentType", "A4"}} << true << false << "" << 0 << QRectF(0, 0, 210, 297);
    QTest::newRow("page size Letter")
        << Map{{"documentType", "Letter"}} << true << false << "" << 0 << QRectF(0, 0, 215.9, 279.4);
    QTest::newRow("page size Auto: the whole bed") << Map{{"documentType", "Auto"}} << true << false << "" << 0 << bed;
    QTest::newRow("a page size not listed: the whole bed")
        << Map{{"documentType", "Type_9"}} << true << false << "" << 0 << bed;
    // A known size that does not fit leaves the area unset, while an unknown name, as in the row
    // above, falls back to the whole bed.
    QTest::newRow("A3 does not fit an A4 bed") << Map{{"documentType", "A3"}} << true << false << "" << 0 << none;
    QTest::newRow("keys SANE has no option for")
        << Map{{"measurementUnit", "Centimeters"}, {"scaleFactor", "50"}, {"scanAreaOrientation", "3"}} << true
        << false << "" << 0 << none;
}

void TestKestravineModel::parametersBecomeSettings()
{
    // The map type has a name of its own because the comma in its template arguments would split
    // the macro's argument in two.
    QFETCH(ParameterMap, parameters);
    QFETCH(bool, lineArt);
    QFETCH(bool, oneBitGrey);
    QFETCH(QString, mode);
    QFETCH(int, depth);
    QFETCH(QRectF, area);
    const SaneCapabilities caps = oneBitGrey ? scannerWith(kA4Bed, lineArt, QStringLiteral("Gray"), 1)
                                             : scannerWith(kA4Bed, lineArt);
    const SaneSettings s = LhSaneImageModel::toSettings(parameters, caps);
    QCOMPARE(s.mode, mode);
    QCOMPARE(s.depth, depth);
    QCOMPARE(s.areaMm, area);
    // No row asks for a resolution or a source, so both have to stay unset whatever else is
    // converted.
    QCOMPARE(s.resolution, 0);
    QVERIFY(s.source.isEmpty());
}

// The current page size comes from the area: the whole bed is "Auto", 210 x 297 is "A4", and a
// patch of 50 x 50 matches no entry and gives an empty value. The bed decides what is offered:
// Legal appears only on the one 356 mm long, and a bed of 100 x 150 leaves "Auto" alone.
void TestKestravineModel::capabilityEntries_data()
{
    QTest::addColumn<QSizeF>("bed");
    QTest::addColumn<QRectF>("area");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QStringList>("pageSizes");
    QTest::addColumn<QString>("pageSize");
    QTest::addColumn<QString>("pixelType");

    const QStringList a4Bed{"Auto", "A4", "Letter", "B5"};
    QTest::newRow("A4 bed, whole area, colour") << kA4Bed << QRectF(QPointF(0, 0), kA4Bed) << "Color" << 8 << a4Bed
                                                << "Auto" << "RGB";
    QTest::newRow("A4 bed, A4 area, grey") << kA4Bed << QRectF(0, 0, 210, 297) << "Gray" << 8 << a4Bed << "A4"
                                           << "Grayscale";
    QTest::newRow("legal bed, letter area, line art") << QSizeF(216, 356) << QRectF(0, 0, 215.9, 279.4) << "Lineart"
                                                      << 1 << QStringList{"Auto", "A4", "Legal", "Letter", "B5"}
                                                      << "Letter" << "Black & White";
    QTest::newRow("grey at one bit, an area of its own") << kA4Bed << QRectF(10, 10, 50, 50) << "Gray" << 1 << a4Bed
                                                         << "" << "Black & White";
    QTest::newRow("small bed") << QSizeF(100, 150) << QRectF(0, 0, 100, 150) << "Color" << 8 << QStringList{"Auto"}
                               << "Auto" << "RGB";
}

// The entries SANE can fill: page sizes from the scanner's area, the pixel
// data type from its mode. Unit, scale factor and orientation have no SANE
// option and stay out.
void TestKestravineModel::capabilityEntries()
{
    QFETCH(QSizeF, bed);
    QFETCH(QRectF, area);
    QFETCH(QString, mode);
    QFETCH(int, depth);
    QFETCH(QStringList, pageSizes);
    QFETCH(QString, pageSize);
    QFETCH(QString, pixelType);
    SaneCapabilities caps = scannerWith(bed, true, mode, depth);
    caps.area = area;
    QMap<QString, ScanParameter> byKey;
    // Kept beside the map, which sorts by key and would lose the order of the entries. The compare
    // below fixes that order and also fails on an entry too many.
    QStringList keys;
    for (const ScanParameter& p : LhSaneImageModel::toParameters(caps)) {
        keys << p.key;
        byKey.insert(p.key, p);
    }
    QCOMPARE(keys, QStringList({"colorMode", "resolution", "bitDepth", "documentType", "pixelDataType", "scanArea",
                                "nativeXResolution", "nativeYResolution", "physicalSize"}));
    QCOMPARE(byKey["documentType"].displayName, QStringLiteral("Page Size"));
    QCOMPARE(byKey["documentType"].options, pageSizes);
    QCOMPARE(byKey["documentType"].currentValue, pageSize);
    QVERIFY(!byKey["documentType"].readOnly);
    QCOMPARE(byKey["pixelDataType"].displayName, QStringLiteral("Pixel Data Type"));
    QCOMPARE(byKey["pixelDataType"].options, QStringList({"RGB", "Grayscale", "Black & White"}));
    QCOMPARE(byKey["pixelDataType"].currentValue, pixelType);

    // What is listed, chosen again, leaves the scanner as it is.
    QMap<QString, QString> same;
    // Grey at one bit is the case to watch: its pixel type is listed as "Black & White". If that
    // were taken as a change, the scanner would be switched to its line-art mode.
    for (const QString& key : {QStringLiteral("colorMode"), QStringLiteral("pixelDataType")})
        same.insert(key, byKey[key].currentValue);
    QVERIFY(LhSaneImageModel::toSettings(same, caps).mode.isEmpty());
}

// Supplies main() and runs the slots above. The class with Q_OBJECT stands in a source file, so
// its moc output is included at the end, after the class is complete.
QTEST_MAIN(TestKestravineModel)
#include "tst_kestravine_model.moc"
