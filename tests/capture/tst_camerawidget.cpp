// The camera window driven through a fake camera whose frames arrive from
// another thread: the video surface, hot-plug, resolutions, the detection
// cadence, capture, the page list and export.
#include "capture/camerawidget.h"
#include "capture/customvideosurface.h"
#include "capture/pagecrop.h"
#include "capture/qtcamerabackend.h"
#include "tests/capture/fakecamera.h"
#include "tests/capture/syntheticpage.h"
#include "tests/support/testsupport.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTranslator>
#include <QVideoFrame>
#include <QtTest>

#include <memory>

namespace {

// Upper bound for one wait, not a delay: the waits below return as soon as their condition holds,
// so a generous limit costs time only when a test fails.
constexpr int kWaitMs = 10000;

// The size goes both into the scene and into the computation of the sheet's corners, so the sheet
// keeps its place in the picture whatever frame size a test asks for.
QImage sheetFrame(QSize size = QSize(1280, 720))
{
    SyntheticPage::Scene scene;
    scene.frame = size;
    scene.corners = SyntheticPage::sheet(size, 0.5, 0.5, 0.8, 0);
    return SyntheticPage::draw(scene);
}

// Looks for the outline by colour: one pixel with green above 200 and red and blue below 60 is
// enough. Only even rows are read, but each pixel in them, so an upright line is caught at any
// column. A null pixmap becomes an image of height 0 and gives false.
bool hasGreen(const QPixmap& pixmap)
{
    // Reading a scan line as QRgb needs 32-bit pixels, which the conversion guarantees whatever
    // format the pixmap had.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); y += 2) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qGreen(line[x]) > 200 && qRed(line[x]) < 60 && qBlue(line[x]) < 60)
                return true;
        }
    }
    return false;
}

// A window on the fake cameras, shown, with its parts at hand.
struct Window
{
    // Finds the controls by object name, so renaming one in the window leaves a null pointer here.
    // These pointers are fetched once and are children of the widget: once the window has gone
    // they must not be used, and only `widget` can tell.
    explicit Window(const QString& folder) : widget(new CameraWidget(folder))
    {
        device = widget->findChild<QComboBox*>(QStringLiteral("deviceCombox"));
        resolution = widget->findChild<QComboBox*>(QStringLiteral("resolutionCombox"));
        list = widget->findChild<QListView*>(QStringLiteral("cameraImgListView"));
        shot = widget->findChild<QPushButton*>(QStringLiteral("shotBtn"));
        exportButton = widget->findChild<QPushButton*>(QStringLiteral("exportBtn"));
        selectAll = widget->findChild<QPushButton*>(QStringLiteral("selectAllBtn"));
        remove = widget->findChild<QPushButton*>(QStringLiteral("removeSelectedBtn"));
        pages = widget->findChild<QStackedLayout*>();
        surface = widget->findChild<CustomVideoSurface*>();
        widget->show();
    }
    // The tests also let the window delete itself after closing. The QPointer is null by then, and
    // deleting null does nothing, so the window is never deleted twice.
    ~Window() { delete widget.data(); }

    QStandardItemModel* model() const { return qobject_cast<QStandardItemModel*>(list->model()); }
    // Entry 1 of the stacked layout is the live picture, entry 0 the page shown without a camera;
    // the tests below compare currentIndex() with these two numbers.
    QLabel* preview() const { return qobject_cast<QLabel*>(pages->widget(1)); }

    // Turns null when the widget is destroyed. Tests wait for that to learn that a closed window
    // has really gone; the plain pointers below give no such sign.
    QPointer<CameraWidget> widget;
    QComboBox* device;
    QComboBox* resolution;
    QListView* list;
    QPushButton* shot;
    QPushButton* exportButton;
    QPushButton* selectAll;
    QPushButton* remove;
    QStackedLayout* pages;
    CustomVideoSurface* surface;
};

// One frame from the camera's thread, waited for until the window took it.
bool feed(FakeCamera* camera, const QImage& frame)
{
    // Read before the frame is presented, since the camera's thread may deliver it at any moment
    // afterwards. The test is for exactly one more: with 7 accepted before, 8 passes, while a
    // count that jumped to 9 would run into the time limit.
    const int before = CameraWidget::acceptedFrames();
    camera->present(frame);
    return QTest::qWaitFor([&] { return CameraWidget::acceptedFrames() == before + 1; }, kWaitMs);
}

// Waits (bounded) until the open camera runs at the resolution the window
// chose for it (or at all, when it reports none).
bool cameraRuns(const FakeCameraBackend& backend)
{
    // The current camera is read again on each pass because the window may replace it while this
    // waits. A camera that reports sizes can be active before its resolution has been applied, so
    // being active is enough only when the list of sizes is empty.
    const bool runs = QTest::qWaitFor([&] {
        FakeCamera* camera = backend.current;
        return camera && camera->isActive() && (backend.sizes.isEmpty() || !camera->resolutions.isEmpty());
    }, kWaitMs);
    // The window takes the camera's answer queued.
    QxTest::processPostedEvents();
    return runs;
}

// Waits (bounded) until the camera check has run `count` more times, and
// what those runs posted has been handled.
bool waitForPolls(QWidget* widget, int count)
{
    // The timer need not exist as soon as the window is built, so it is waited for before a spy is
    // attached to it.
    if (!QTest::qWaitFor([widget] { return widget->findChild<QTimer*>(QStringLiteral("cameraCheckTimer")); },
                         kWaitMs))
        return false;
    // Counts from this moment on: polls that ran earlier do not shorten the wait.
    QSignalSpy polls(widget->findChild<QTimer*>(QStringLiteral("cameraCheckTimer")), &QTimer::timeout);
    // The limit grows with the number of polls, so three polls may take up to 30 seconds.
    const bool polled = QTest::qWaitFor([&] { return polls.count() >= count; }, kWaitMs * count);
    QxTest::processPostedEvents();
    return polled;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data
// supplies the rows for the test of the same name, and cleanup() runs after each test and each
// row. Helpers stay outside the slots section, or they would be run as tests.
class TestCameraWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void surfaceFrames_data();
    void surfaceFrames();
    void surfaceDropsWhileFramePending();
    void slowGuiThreadTakesOneFrame();

    void noCamera();
    void hotPlug();
    void unchangedPollKeepsCamera();
    void resolutions_data();
    void resolutions();
    void cameraThatFailsToStart();
    void interruptedOpening_data();
    void interruptedOpening();
    void cameraVanishesMidPreview();
    void defaultPollEveryTwoSeconds();
    void multimediaBackendWithoutCamera();

    void detectionCadence();
    void captureStraightensPage();
    void captureWithoutOutlineKeepsFrame();
    void noPictureYet_data();
    void noPictureYet();
    void savedFileChecks_data();
    void savedFileChecks();
    void selectAllAndRemove();
    void checkBoxByMouseAndSpace();
    void exportCheckedPages();

private:
    // One folder for the whole run. Its name holds a space and a dot, so the paths going through
    // saving, the page list and export contain both.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/camera pages.with dots-XXXXXX")};
    // Raised before each use by writePage() and savedFileChecks(). As the folder is shared, this
    // keeps a later test from meeting a file left by an earlier one.
    int m_fileNo = 0;
    QString writePage(QColor colour);
    void addRows(Window& w, int n);
};

void TestCameraWidget::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The timings belong to the class, not to a window, so they hold for later windows until they
    // are set again. Short values keep the tests that wait for several camera checks quick; zeros
    // bring back the default that defaultPollEveryTwoSeconds() checks.
    CameraWidget::setCameraTimings(20, 150);
}

// Undoes what a test left in static state. The detectors capture local variables of their test by
// reference, so none may stay installed for the next one. Waiting for the count of living cameras
// to reach 0 lets the following tests compare it with exact numbers.
void TestCameraWidget::cleanup()
{
    CameraWidget::setRectDetector({});
    CameraWidget::setCameraTimings(20, 150);
    QTRY_COMPARE_WITH_TIMEOUT(FakeCamera::alive, 0, kWaitMs);
}

// Returns the path of a fresh 300x400 picture on disk, for tests that need pages in the list
// without a camera.
QString TestCameraWidget::writePage(QColor colour)
{
    QImage image(300, 400, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = m_dir.filePath(QStringLiteral("page%1.jpg").arg(++m_fileNo));
    image.save(path);
    return path;
}

// Fills the list through the slot that takes a saved picture, so no camera or shot is involved.
// The hue is i * 60, which gives 0 to 240 for five rows; it must stay below 360, so six rows are
// the most this formula serves.
void TestCameraWidget::addRows(Window& w, int n)
{
    for (int i = 0; i < n; ++i)
        w.widget->slotImageSaved(100 + i, writePage(QColor::fromHsv(i * 60, 200, 200)));
    QCOMPARE(w.model()->rowCount(), n);
}

// ---- the video surface -----------------------------------------------------

void TestCameraWidget::surfaceFrames_data()
{
    // Taking a frame and passing it on are separate results: the last three rows expect present()
    // to return true and yet no picture to come out. Only the invalid frame is refused.
    QTest::addColumn<QVideoFrame>("frame");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QSize>("emitted"); // invalid: nothing emitted

    QImage rgb(64, 48, QImage::Format_RGB32);
    rgb.fill(QColor(10, 200, 30));
    QImage argb(64, 48, QImage::Format_ARGB32);
    argb.fill(QColor(200, 10, 30, 255));
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(Qt::white);
    QTest::newRow("RGB32") << QVideoFrame(rgb) << true << QSize(64, 48);
    QTest::newRow("ARGB32") << QVideoFrame(argb) << true << QSize(64, 48);
    QTest::newRow("1x1") << QVideoFrame(one) << true << QSize(1, 1);
    QTest::newRow("invalid frame") << QVideoFrame() << false << QSize();
    // A buffer far shorter than its rows claim must not be read past its end.
    QTest::newRow("short buffer") << QVideoFrame(16, QSize(100, 100), 400, QVideoFrame::Format_RGB32) << true
                                  << QSize();
    // 10000 rows of 40000 bytes would be 400,000,000 bytes, against the 16 the buffer holds.
    QTest::newRow("10000x10000") << QVideoFrame(16, QSize(10000, 10000), 40000, QVideoFrame::Format_RGB32)
                                 << true << QSize();
    // The buffer has 6144 bytes and this format needs 64 * 48 * 3 / 2 = 4608, so length is no
    // obstacle here: the row is about the format alone, which QImage cannot represent.
    QTest::newRow("format without image counterpart")
        << QVideoFrame(64 * 48 * 2, QSize(64, 48), 64, QVideoFrame::Format_YUV420P) << true << QSize();
}

void TestCameraWidget::surfaceFrames()
{
    QFETCH(QVideoFrame, frame);
    QFETCH(bool, accepted);
    QFETCH(QSize, emitted);
    CustomVideoSurface surface;
    // The answer has to be these two formats in this order even when a texture handle is asked
    // for.
    QCOMPARE(surface.supportedPixelFormats(QAbstractVideoBuffer::GLTextureHandle),
             (QList<QVideoFrame::PixelFormat>{QVideoFrame::Format_RGB32, QVideoFrame::Format_ARGB32}));
    // The spy is counted right after present() returns, without an event loop in between, so the
    // signal has to be emitted within the call.
    QSignalSpy spy(&surface, &CustomVideoSurface::frameProcessed);
    QCOMPARE(surface.present(frame), accepted);
    QCOMPARE(spy.count(), emitted.isValid() ? 1 : 0);
    if (!emitted.isValid())
        return;
    const QImage image = spy.at(0).at(0).value<QImage>();
    QCOMPARE(image.size(), emitted);
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    // Copies of a QVideoFrame share one buffer, so this maps the same pixels the surface was
    // given.
    QVideoFrame source(frame);
    QVERIFY(source.map(QAbstractVideoBuffer::ReadOnly));
    // This QImage only wraps the mapped memory, so the frame must stay mapped until the last
    // comparison has been made.
    const QImage original(source.bits(), source.width(), source.height(), source.bytesPerLine(),
                          QVideoFrame::imageFormatFromPixelFormat(source.pixelFormat()));
    // RGB32 does not define its top byte while ARGB32 uses it as alpha. Setting it to 0xff on both
    // sides leaves just the colour to compare.
    QCOMPARE(image.pixel(0, 0) | 0xff000000, original.pixel(0, 0) | 0xff000000);
    // The image owns its pixels: it never points into the camera's buffer.
    QVERIFY(image.constBits() != source.bits());
    source.unmap();
}

void TestCameraWidget::surfaceDropsWhileFramePending()
{
    // No window is connected, so nothing reports a frame as handled except the explicit call
    // below. The first frame therefore stays pending through the loop: five are accepted and one
    // is emitted.
    CustomVideoSurface surface;
    QSignalSpy spy(&surface, &CustomVideoSurface::frameProcessed);
    const QVideoFrame frame(sheetFrame(QSize(64, 48)));
    for (int i = 0; i < 5; ++i)
        QVERIFY(surface.present(frame));
    QCOMPARE(spy.count(), 1);
    // Ends the pending state. A receiver that never makes this call gets no second frame.
    surface.frameHandled();
    QVERIFY(surface.present(frame));
    QCOMPARE(spy.count(), 2);
}

void TestCameraWidget::slowGuiThreadTakesOneFrame()
{
    // The back end is not passed to the window, so it is declared first: it exists when the window
    // is built and, as locals are destroyed in reverse order, outlives it. The other tests keep
    // this order too.
    FakeCameraBackend backend;
    backend.plug(QStringLiteral("cam0"));
    Window w(m_dir.path());
    QTRY_VERIFY_WITH_TIMEOUT(backend.current, kWaitMs);
    // One ordinary frame first, to show that the way from camera to window is open before the
    // burst.
    QVERIFY(feed(backend.current, sheetFrame()));
    // The GUI thread is busy while the camera delivers 50 frames: only one
    // reaches the queue, the rest are dropped at the surface.
    const int before = CameraWidget::acceptedFrames();
    backend.current->present(sheetFrame(), 50);
    QTRY_COMPARE_WITH_TIMEOUT(CameraWidget::acceptedFrames(), before + 1, kWaitMs);
    // The burst is over when present() returns: a second frame of it would
    // be waiting in the event queue now.
    QxTest::processPostedEvents();
    // Compared a second time on purpose: the wait above ends at the first accepted frame, and only
    // after the event queue has been emptied does an unchanged count rule out another.
    QCOMPARE(CameraWidget::acceptedFrames(), before + 1);
    // And the next frame gets through again.
    QVERIFY(feed(backend.current, sheetFrame()));
    QCOMPARE(CameraWidget::acceptedFrames(), before + 2);
}

// ---- cameras ---------------------------------------------------------------

void TestCameraWidget::noCamera()
{
    FakeCameraBackend backend;
    // Collects the texts of the message boxes, so it has to exist before the click that brings one
    // up.
    QxTest::ModalCloser closer;
    Window w(m_dir.path());
    QCOMPARE(w.pages->currentIndex(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(w.widget->findChild<QTimer*>(QStringLiteral("cameraCheckTimer")), kWaitMs);
    // Three checks that find nothing must not switch the controls off. That happens when the last
    // camera is lost, as hotPlug() shows, but not when there never was one, and so the click below
    // still gets its message.
    QVERIFY(waitForPolls(w.widget, 3));
    QCOMPARE(w.pages->currentIndex(), 0);
    QVERIFY(w.device->isEnabled());
    QVERIFY(w.resolution->isEnabled());
    QVERIFY(w.shot->isEnabled());
    QCOMPARE(w.device->count(), 0);
    QVERIFY(backend.opened.isEmpty());
    QTest::mouseClick(w.shot, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(closer.texts(), QStringList{QStringLiteral("No picture has come from the camera yet.")}, kWaitMs);
    QCOMPARE(w.model()->rowCount(), 0);
}

// One window goes through the whole sequence, and each step starts from the state the step before
// left behind. `opened` is a log of the cameras opened, so its last entry is the latest one.
void TestCameraWidget::hotPlug()
{
    FakeCameraBackend backend;
    backend.plug(QStringLiteral("A"));
    backend.plug(QStringLiteral("B"));
    Window w(m_dir.path());
    QTRY_COMPARE_WITH_TIMEOUT(backend.opened, QStringList{QStringLiteral("A")}, kWaitMs);
    QCOMPARE(w.pages->currentIndex(), 1);
    QCOMPARE(w.device->count(), 2);
    QCOMPARE(w.device->itemText(1), QStringLiteral("Camera B"));
    QCOMPARE(w.device->itemData(1).toString(), QStringLiteral("B"));

    // Checked without waiting: choosing an entry has to open that camera within the call and
    // release the former one, which leaves a single living camera.
    w.device->setCurrentIndex(1);
    QCOMPARE(backend.opened.last(), QStringLiteral("B"));
    QCOMPARE(FakeCamera::alive, 1);

    // The first camera goes: the list is rebuilt and B, still there, reopened.
    backend.unplug(QStringLiteral("A"));
    QTRY_COMPARE_WITH_TIMEOUT(w.device->count(), 1, kWaitMs);
    QCOMPARE(backend.opened.last(), QStringLiteral("B"));
    QCOMPARE(w.device->currentData().toString(), QStringLiteral("B"));

    // A comes back at the front and B, the selected one, goes: entry 0 opens.
    backend.cameras.prepend({QStringLiteral("A"), QStringLiteral("Camera A")});
    // With A put in front, B moves from entry 0 to entry 1. The selection has to follow the
    // camera's name, not its position, or A would be opened here.
    QTRY_COMPARE_WITH_TIMEOUT(w.device->count(), 2, kWaitMs);
    QCOMPARE(backend.opened.last(), QStringLiteral("B"));
    backend.unplug(QStringLiteral("B"));
    QTRY_COMPARE_WITH_TIMEOUT(w.device->count(), 1, kWaitMs);
    QCOMPARE(backend.opened.last(), QStringLiteral("A"));
    QCOMPARE(FakeCamera::alive, 1);

    // None left: "No Camera", controls off, the camera released.
    backend.unplug(QStringLiteral("A"));
    QTRY_COMPARE_WITH_TIMEOUT(w.pages->currentIndex(), 0, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(FakeCamera::alive, 0, kWaitMs);
    QVERIFY(!w.device->isEnabled());
    QVERIFY(!w.resolution->isEnabled());
    QVERIFY(!w.shot->isEnabled());
    // The page buttons work on pictures already taken, so losing the camera leaves them on.
    QVERIFY(w.selectAll->isEnabled() && w.remove->isEnabled() && w.exportButton->isEnabled());

    // Plugged in again: all back on, the resolutions once the camera runs.
    backend.plug(QStringLiteral("C"));
    QTRY_COMPARE_WITH_TIMEOUT(backend.opened.last(), QStringLiteral("C"), kWaitMs);
    QCOMPARE(w.pages->currentIndex(), 1);
    QVERIFY(w.device->isEnabled() && w.shot->isEnabled());
    // The list of sizes is filled from the running camera, so its box is checked only after this
    // wait, unlike the other two controls.
    QVERIFY(cameraRuns(backend));
    QVERIFY(w.resolution->isEnabled());
}

void TestCameraWidget::unchangedPollKeepsCamera()
{
    FakeCameraBackend backend;
    backend.plug(QStringLiteral("A"));
    Window w(m_dir.path());
    QVERIFY(cameraRuns(backend));
    // Kept to compare identity. The two checks after the polls show that the camera was not
    // replaced, and they come before the lines that use this pointer again.
    FakeCamera* camera = backend.current;
    const int starts = camera->starts;
    const int sizesSet = camera->resolutions.size();
    // Catches a list that is rebuilt to the same content: the final index would look unchanged,
    // but the signals would have been counted.
    QSignalSpy resolutionChanges(w.resolution, QOverload<int>::of(&QComboBox::currentIndexChanged));
    QVERIFY(waitForPolls(w.widget, 5));
    QCOMPARE(backend.opened.size(), 1);
    QCOMPARE(backend.current.data(), camera);
    QCOMPARE(camera->starts, starts);
    QCOMPARE(camera->resolutions.size(), sizesSet);
    QCOMPARE(resolutionChanges.count(), 0);
}

void TestCameraWidget::resolutions_data()
{
    // In the rows with sizes, the chosen one is the entry at half the count of the cleaned list:
    // three entries give index 1, two give 1, one gives 0. In the first row seven sizes are
    // reported; half of that, index 3, would be 640x480, so the duplicates have to go first.
    QTest::addColumn<QList<QSize>>("reported");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QSize>("chosen");
    const QSize vga(640, 480), hd(1280, 720), fhd(1920, 1080);
    QTest::newRow("duplicates of each")
        << QList<QSize>{vga, hd, fhd, vga, hd, fhd, hd}
        << QStringList{"640x480", "1280x720", "1920x1080"} << hd;
    // QSize() is -1 by -1, and one negative side is enough to make a size invalid.
    QTest::newRow("invalid sizes skipped")
        << QList<QSize>{QSize(), vga, QSize(-1, 5), fhd}
        << QStringList{"640x480", "1920x1080"} << fhd;
    QTest::newRow("one") << QList<QSize>{vga} << QStringList{"640x480"} << vga;
    QTest::newRow("none") << QList<QSize>{} << QStringList{} << QSize();
}

void TestCameraWidget::resolutions()
{
    QFETCH(QList<QSize>, reported);
    QFETCH(QStringList, entries);
    QFETCH(QSize, chosen);
    FakeCameraBackend backend;
    backend.sizes = reported;
    backend.plug(QStringLiteral("A"));
    Window w(m_dir.path());
    QVERIFY(cameraRuns(backend));
    QStringList texts;
    for (int i = 0; i < w.resolution->count(); ++i)
        texts << w.resolution->itemText(i);
    // Order counts as well: sizes are listed in the order in which they were first reported.
    QCOMPARE(texts, entries);
    QCOMPARE(w.resolution->isEnabled(), !entries.isEmpty());
    if (chosen.isValid()) {
        QCOMPARE(w.resolution->currentData().toSize(), chosen);
        // Applied once, and the camera runs again afterwards.
        QCOMPARE(backend.current->resolutions, QList<QSize>{chosen});
        QVERIFY(backend.current->isActive());
        // A choice by the user applies that resolution.
        if (w.resolution->count() > 1) {
            // Index 1 is the current one in the rows that come here, so 0 is a real change.
            // Setting the index a box already has emits nothing, and no resolution would be
            // applied.
            w.resolution->setCurrentIndex(0);
            QTRY_COMPARE_WITH_TIMEOUT(backend.current->resolutions.size(), 2, kWaitMs);
            QCOMPARE(backend.current->resolutions.last(), w.resolution->itemData(0).toSize());
            // Waited for, since the camera may pause while its resolution changes.
            QTRY_VERIFY_WITH_TIMEOUT(backend.current->isActive(), kWaitMs);
        }
    } else {
        QVERIFY(backend.current->resolutions.isEmpty());
    }
}

void TestCameraWidget::cameraThatFailsToStart()
{
    FakeCameraBackend backend;
    backend.startFails = true;
    backend.plug(QStringLiteral("A"));
    // Set up before the window, because the message comes from opening the camera, without a
    // click.
    QxTest::ModalCloser closer;
    Window w(m_dir.path());
    QTRY_COMPARE_WITH_TIMEOUT(closer.texts(), QStringList{QStringLiteral("Camera failed to open")}, kWaitMs);
    // The fake camera offers sizes unless told otherwise, so an empty box shows that a camera
    // which did not start fills in nothing.
    QCOMPARE(w.resolution->count(), 0);
}

void TestCameraWidget::interruptedOpening_data()
{
    QTest::addColumn<bool>("spins"); // the camera's start runs an event loop of its own
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("runs"); // the camera running afterwards; empty: the window is gone
    // Two ways of starting times four interruptions make eight rows. A camera that is lost but
    // still listed is opened again, hence A; one that is unplugged as well leaves B as the sole
    // entry.
    for (const bool spins : {false, true}) {
        const char* start = spins ? "start spins" : "start answers later";
        QTest::addRow("%s, window closed", start) << spins << "close" << QString();
        QTest::addRow("%s, other camera chosen", start) << spins << "choose B" << "B";
        QTest::addRow("%s, camera lost", start) << spins << "lost" << "A";
        QTest::addRow("%s, camera unplugged", start) << spins << "unplug" << "B";
    }
}

// Interrupts the opening of A from inside its start. Whatever happens there, the camera must not
// be deleted while it is starting, and the window must end up either gone or running the expected
// camera.
void TestCameraWidget::interruptedOpening()
{
    QFETCH(bool, spins);
    QFETCH(QString, action);
    QFETCH(QString, runs);
    FakeCameraBackend backend;
    backend.plug(QStringLiteral("A"));
    backend.plug(QStringLiteral("B"));
    backend.startSpins = spins;
    QxTest::ModalCloser closer;
    // The hook below refers to this window and so can be installed only after it is built. It
    // takes effect because the camera is started later, from the event loop.
    Window w(m_dir.path());
    // What the user or the system does while the first camera opens.
    backend.whileStarting = [&](FakeCamera* camera) {
        if (action == QLatin1String("close")) {
            w.widget->close();
        } else if (action == QLatin1String("choose B")) {
            w.device->setCurrentIndex(1);
        } else {
            // Unplugging removes the name from the list before the camera breaks, so the check
            // that follows no longer finds it. A lost camera breaks but stays listed.
            if (action == QLatin1String("unplug"))
                backend.unplug(camera->name);
            camera->vanish();
        }
    };
    // A running total over the whole process, so it is compared with its value at this point
    // rather than with zero.
    const int deletedWhileStarting = FakeCamera::deletedWhileStarting;
    if (runs.isEmpty()) {
        // The rest of the test uses controls that go with the window, so the rows that close it
        // are settled here and return early. The log must still hold A alone: a window being
        // closed opens no further camera.
        QTRY_VERIFY_WITH_TIMEOUT(w.widget.isNull(), kWaitMs);
        QCOMPARE(FakeCamera::deletedWhileStarting, deletedWhileStarting);
        QTRY_COMPARE_WITH_TIMEOUT(FakeCamera::alive, 0, kWaitMs);
        QCOMPARE(backend.opened, QStringList{QStringLiteral("A")});
        return;
    }
    // The name alone would not do: in the row that loses the camera, A is current before and
    // after. Two entries in the log show that it was opened again, and exactly once.
    QTRY_VERIFY_WITH_TIMEOUT(backend.current && backend.current->name == runs && backend.opened.size() == 2, kWaitMs);
    QVERIFY(cameraRuns(backend));
    QCOMPARE(FakeCamera::deletedWhileStarting, deletedWhileStarting);
    QCOMPARE(FakeCamera::alive, 1);
    QCOMPARE(w.device->currentData().toString(), runs);
    QCOMPARE(w.pages->currentIndex(), 1);
    // The three sizes of the fake camera, once each: the interrupted opening must not leave its
    // own entries beside them.
    QCOMPARE(w.resolution->count(), 3);
    QCOMPARE(closer.texts(), QStringList());
    // And the window is at the user's service: a page is shot.
    QVERIFY(feed(backend.current, sheetFrame()));
    QTest::mouseClick(w.shot, Qt::LeftButton);
    QCOMPARE(w.model()->rowCount(), 1);
}

// Two losses in a row: first the camera breaks while still listed and has to come back, then it
// breaks after being taken off the list and has to stay away.
void TestCameraWidget::cameraVanishesMidPreview()
{
    FakeCameraBackend backend;
    backend.plug(QStringLiteral("A"));
    Window w(m_dir.path());
    QTRY_VERIFY_WITH_TIMEOUT(backend.current, kWaitMs);
    QVERIFY(feed(backend.current, sheetFrame()));
    // The device breaks but is still listed: released at once, opened again
    // by the next poll. The empty page shows only until that poll, which a
    // busy machine may not let a polling check see: the page changes are
    // recorded instead.
    QSignalSpy pageChanges(w.pages, &QStackedLayout::currentChanged);
    backend.current->vanish();
    QTRY_COMPARE_WITH_TIMEOUT(backend.opened.size(), 2, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(w.pages->currentIndex(), 1, kWaitMs);
    QVERIFY(!pageChanges.isEmpty());
    // The first change recorded leads to entry 0, so the window did leave the live picture before
    // the reopened camera brought it back.
    QCOMPARE(pageChanges.first().at(0).toInt(), 0);
    QCOMPARE(FakeCamera::alive, 1);
    // Broken and gone from the list.
    backend.unplug(QStringLiteral("A"));
    // The name was removed first. In the other order a check could run in between, find the camera
    // listed and open it a third time.
    backend.current->vanish();
    QTRY_COMPARE_WITH_TIMEOUT(FakeCamera::alive, 0, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!w.shot->isEnabled(), kWaitMs);
    QCOMPARE(w.pages->currentIndex(), 0);
    // Still the two openings from above: nothing was opened after the camera left the list.
    QCOMPARE(backend.opened.size(), 2);
}

void TestCameraWidget::defaultPollEveryTwoSeconds()
{
    // Zeros select the built-in timings. They are set before the window is built, and cleanup()
    // puts the short ones back.
    CameraWidget::setCameraTimings(0, 0);
    FakeCameraBackend backend;
    Window w(m_dir.path());
    QTRY_VERIFY_WITH_TIMEOUT(w.widget->findChild<QTimer*>(QStringLiteral("cameraCheckTimer")), kWaitMs);
    QTimer* poll = w.widget->findChild<QTimer*>(QStringLiteral("cameraCheckTimer"));
    QCOMPARE(poll->interval(), 2000);
    QVERIFY(poll->isActive());
    // Plugged in only after the timer is known to run, so it is a later check that finds it. At
    // 2000 ms per check the time limit leaves room for several.
    backend.plug(QStringLiteral("late"));
    QTRY_COMPARE_WITH_TIMEOUT(backend.opened, QStringList{QStringLiteral("late")}, kWaitMs);
    // Closing stops the poll and releases the camera.
    w.widget->close();
    // cleanup() then waits until no fake camera is alive, which covers the release.
    QTRY_VERIFY_WITH_TIMEOUT(w.widget.isNull(), kWaitMs);
}

void TestCameraWidget::multimediaBackendWithoutCamera()
{
    // This test asks the real system for cameras and expects none. QDir::System is needed because
    // device nodes are not listed as ordinary files.
    if (!QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System).isEmpty())
        QSKIP("this machine has a camera device");
    QtCameraBackend backend;
    QVERIFY(backend.availableCameras().isEmpty());
    // Installed before open(), which reports a missing camera in two ways: a null result and a
    // message naming the device.
    QxTest::MessageRecorder messages;
    QObject owner;
    CustomVideoSurface surface;
    QVERIFY(backend.open(QStringLiteral("/dev/video7"), &surface, &owner) == nullptr);
    QVERIFY(messages.take().join(QLatin1Char('\n')).contains(QStringLiteral("Camera not present: /dev/video7")));
    // The window on the real back end says so and stays usable.
    Window w(m_dir.path());
    QTRY_VERIFY_WITH_TIMEOUT(w.widget->findChild<QTimer*>(QStringLiteral("cameraCheckTimer")), kWaitMs);
    QCOMPARE(w.pages->currentIndex(), 0);
    QCOMPARE(w.device->count(), 0);
}

// ---- frames, detection and capture -----------------------------------------

void TestCameraWidget::detectionCadence()
{
    // Holds the count of accepted frames at each detection. It and the polygon below are captured
    // by reference, so they are declared before the detector, and changing the polygon later
    // changes what the detector answers.
    QList<int> calledAt;
    // Corners are fractions of the frame's width and height, not pixels.
    QPolygonF answer({QPointF(0.2, 0.2), QPointF(0.8, 0.2), QPointF(0.8, 0.8), QPointF(0.2, 0.8)});
    CameraWidget::setRectDetector([&](const QImage& image, QPolygonF& polygon) {
        QVERIFY(!hasGreen(QPixmap::fromImage(image))); // runs before the outline is drawn
        // The recorded values are expected to be multiples of ten, so a frame must be counted
        // before the detector is called for it.
        calledAt << CameraWidget::acceptedFrames();
        polygon = answer;
    });
    FakeCameraBackend backend;
    backend.plug(QStringLiteral("A"));
    const QImage frame = sheetFrame();
    const int before = CameraWidget::acceptedFrames();
    // Two windows, since the count belongs to the process and goes on from one to the next, while
    // the outline belongs to a window.
    for (int window = 0; window < 2; ++window) {
        Window w(m_dir.path());
        QTRY_VERIFY_WITH_TIMEOUT(backend.current, kWaitMs);
        bool found = false; // a detection ran in this window
        // 23 frames hold at least two multiples of ten wherever the count stands, so each window
        // sees a detection and then frames that follow it.
        for (int i = 0; i < 23; ++i) {
            const int calls = calledAt.size();
            QVERIFY(feed(backend.current, frame));
            found = found || calledAt.size() > calls;
            // Once found, the outline stays on every frame in between; a new
            // window starts without one. (Exact, whatever count earlier
            // tests left.)
            QCOMPARE(hasGreen(w.preview()->pixmap(Qt::ReturnByValue)), found);
        }
        w.widget->close();
        QTRY_VERIFY_WITH_TIMEOUT(w.widget.isNull(), kWaitMs);
    }
    // Every tenth frame since the process started, across both windows.
    QCOMPARE(CameraWidget::acceptedFrames(), before + 46);
    // Counts the multiples of ten passed on the way. Starting from 7 the total ends at 53, and 53
    // / 10 - 7 / 10 = 5 stands for the frames 10, 20, 30, 40 and 50.
    QCOMPARE(calledAt.size(), (before + 46) / 10 - before / 10);
    for (int at : qAsConst(calledAt))
        QCOMPARE(at % 10, 0);

    // A detection that finds nothing takes the outline away.
    answer.clear();
    Window w(m_dir.path());
    QTRY_VERIFY_WITH_TIMEOUT(backend.current, kWaitMs);
    // Stops one short of a multiple of ten, so that the next frame is sure to be one the detector
    // sees. From 53 this feeds six frames, and the one after the loop is the 60th.
    while (CameraWidget::acceptedFrames() % 10 != 9)
        QVERIFY(feed(backend.current, frame));
    QVERIFY(feed(backend.current, frame));
    QVERIFY(!hasGreen(w.preview()->pixmap(Qt::ReturnByValue)));
}

// Shoots a page whose outline is known and checks the file, its list entry and the size of the
// straightened picture.
void TestCameraWidget::captureStraightensPage()
{
    const QPolygonF corners({QPointF(0.1, 0.2), QPointF(0.8, 0.1), QPointF(0.9, 0.9), QPointF(0.15, 0.8)});
    CameraWidget::setRectDetector([&](const QImage&, QPolygonF& polygon) { polygon = corners; });
    FakeCameraBackend backend;
    backend.plug(QStringLiteral("A"));
    QTemporaryDir folder(m_dir.filePath(QStringLiteral("My Documents-XXXXXX")));
    // The folder does not exist yet, so taking a picture also has to create it. Its path contains
    // spaces.
    const QString savePath = folder.path() + QStringLiteral("/not yet there");
    Window w(savePath);
    QTRY_VERIFY_WITH_TIMEOUT(backend.current, kWaitMs);
    const QImage frame = sheetFrame(QSize(1000, 800));
    // Feeds at least one frame and stops at a multiple of ten, so the picture on show is one the
    // detector has just run on and the outline is known when the button is pressed.
    do {
        QVERIFY(feed(backend.current, frame));
    } while (CameraWidget::acceptedFrames() % 10 != 0);

    // Two shots of the same frame in quick succession: they must become two files with different
    // names, neither overwriting the other.
    QTest::mouseClick(w.shot, Qt::LeftButton);
    QTest::mouseClick(w.shot, Qt::LeftButton);
    QCOMPARE(w.model()->rowCount(), 2);
    QStringList files = QDir(savePath).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 2);
    for (int row = 0; row < 2; ++row) {
        QStandardItem* item = w.model()->item(row);
        const QString path = item->data(Qt::UserRole + 1).toString();
        QVERIFY(QFileInfo(path).isAbsolute());
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(savePath).absolutePath());
        QCOMPARE(item->toolTip(), path);
        // The label is the file name up to its first dot. Cutting the whole path instead would go
        // wrong on the dot in the name of the test folder.
        QCOMPARE(item->text(), QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0));
        QCOMPARE(item->checkState(), Qt::Checked);
        QVERIFY(item->isCheckable());
        QVERIFY(!item->icon().isNull());
        // On the 1000x800 frame the corners are (100,160), (800,80), (900,720) and (150,640). The
        // upper and lower edges measure 704.6 and 754.2, the left and right ones 482.6 and 647.8.
        // The longer of each pair, cut to whole pixels, gives 754x647.
        QCOMPARE(QImage(path).size(), QSize(754, 647));
    }
    // Qt::UserRole holds the picture's number, which goes up by one per shot; the role after it
    // holds the path.
    QCOMPARE(w.model()->item(1)->data(Qt::UserRole).toInt(), w.model()->item(0)->data(Qt::UserRole).toInt() + 1);
    QVERIFY(w.model()->item(0)->data(Qt::UserRole + 1) != w.model()->item(1)->data(Qt::UserRole + 1));
}

void TestCameraWidget::captureWithoutOutlineKeepsFrame()
{
    // Finds nothing on purpose. The single frame below may or may not fall on a detection, and in
    // both cases there is no outline, so the picture is saved at its full size.
    CameraWidget::setRectDetector([](const QImage&, QPolygonF& polygon) { polygon.clear(); });
    FakeCameraBackend backend;
    backend.plug(QStringLiteral("A"));
    Window w(m_dir.path());
    QTRY_VERIFY_WITH_TIMEOUT(backend.current, kWaitMs);
    QVERIFY(feed(backend.current, sheetFrame(QSize(1000, 800))));
    QTest::mouseClick(w.shot, Qt::LeftButton);
    QCOMPARE(w.model()->rowCount(), 1);
    QCOMPARE(QImage(w.model()->item(0)->data(Qt::UserRole + 1).toString()).size(), QSize(1000, 800));
}

void TestCameraWidget::noPictureYet_data()
{
    // The language is the base name of the translation file to load.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("English") << "EN" << "No picture has come from the camera yet.";
    QTest::newRow("Chinese") << "CN" << "未获取到有效的实时检测画面！";
}

void TestCameraWidget::noPictureYet()
{
    QFETCH(QString, language);
    QFETCH(QString, text);
    QTranslator translator;
    // Loaded and installed before the window is built, so texts set up during construction are
    // translated as well as those looked up at the click.
    QVERIFY(translator.load(QxTest::stageDir() + QStringLiteral("/%1.qm").arg(language)));
    QCoreApplication::installTranslator(&translator);
    FakeCameraBackend backend;
    Window w(m_dir.path());
    QxTest::ModalCloser closer;
    // No camera is plugged in, so no frame can have arrived. The message must come even though no
    // camera check has been waited for.
    QTest::mouseClick(w.shot, Qt::LeftButton);
    // Removed before the comparison, so the next row starts without it even if this one fails.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(closer.texts(), QStringList{text});
}

void TestCameraWidget::savedFileChecks_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    // A null QByteArray means that no file is written, an empty one that a file of zero bytes is.
    // Both give the same message; a file that has content but is no picture gets another.
    QTest::newRow("missing") << QByteArray() << "图片保存失败，文件无效！";
    QTest::newRow("empty") << QByteArray("") << "图片保存失败，文件无效！";
    QTest::newRow("not an image") << QByteArray("no picture here") << "无法加载保存的图片！";
}

void TestCameraWidget::savedFileChecks()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    FakeCameraBackend backend;
    Window w(m_dir.path());
    // The number makes the name new, so in the row without content nothing can exist at this path.
    const QString path = m_dir.filePath(QStringLiteral("checked-%1.jpg").arg(++m_fileNo));
    // isNull() and not isEmpty(): the latter is true for both of the first two rows and would
    // leave the empty file unwritten.
    if (!content.isNull())
        QVERIFY(QxTest::writeFile(path, content));
    QxTest::ModalCloser closer;
    // Called directly, as after a shot. The message is shown within the call, so the closer has to
    // be in place before it.
    w.widget->slotImageSaved(1, path);
    QCOMPARE(closer.texts(), QStringList{message});
    QCOMPARE(w.model()->rowCount(), 0);
}

void TestCameraWidget::selectAllAndRemove()
{
    FakeCameraBackend backend;
    Window w(m_dir.path());
    addRows(w, 5);
    // One unchecked among checked rows: the first click must check them all instead of flipping
    // each box, and only the second one clears them.
    w.model()->item(2)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(w.selectAll, Qt::LeftButton);
    for (int row = 0; row < 5; ++row)
        QCOMPARE(w.model()->item(row)->checkState(), Qt::Checked);
    QVERIFY(w.selectAll->isChecked());
    QTest::mouseClick(w.selectAll, Qt::LeftButton);
    for (int row = 0; row < 5; ++row)
        QCOMPARE(w.model()->item(row)->checkState(), Qt::Unchecked);
    QVERIFY(!w.selectAll->isChecked());

    // Noted before the removal, when row numbers still match the order in which the pages were
    // added.
    QStringList paths;
    for (int row = 0; row < 5; ++row)
        paths << w.model()->item(row)->data(Qt::UserRole + 1).toString();
    // With rows 1 and 3 removed, the old rows 0, 2 and 4 move up to 0, 1 and 2, hence i * 2 below.
    // Removal has to allow for this shift: taking out row 1 turns the old row 3 into row 2.
    w.model()->item(1)->setCheckState(Qt::Checked);
    w.model()->item(3)->setCheckState(Qt::Checked);
    QTest::mouseClick(w.remove, Qt::LeftButton);
    QCOMPARE(w.model()->rowCount(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(w.model()->item(i)->data(Qt::UserRole + 1).toString(), paths.at(i * 2));
    // The files stay where they are.
    QVERIFY(QFile::exists(paths.at(1)) && QFile::exists(paths.at(3)));
}

void TestCameraWidget::checkBoxByMouseAndSpace()
{
    FakeCameraBackend backend;
    Window w(m_dir.path());
    addRows(w, 2);
    // The clicks below depend on where the rows lie, so the window has to be on screen and laid
    // out before a row's rectangle is asked for.
    QVERIFY(QTest::qWaitForWindowExposed(w.widget));
    const QRect rect = w.list->visualRect(w.model()->index(1, 0));
    // Outside the box nothing toggles; inside it does, on release.
    QTest::mouseClick(w.list->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(w.model()->item(1)->checkState(), Qt::Checked);
    // 14 pixels right and down from the row's corner falls on the check box. If the box is drawn
    // elsewhere or smaller, this offset has to change with it.
    QTest::mouseClick(w.list->viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(14, 14));
    QCOMPARE(w.model()->item(1)->checkState(), Qt::Unchecked);
    QTest::mouseClick(w.list->viewport(), Qt::RightButton, {}, rect.topLeft() + QPoint(14, 14));
    QCOMPARE(w.model()->item(1)->checkState(), Qt::Unchecked);
    // The space key acts on the current row. Making row 1 current must not toggle it by itself, or
    // the key would turn it back to unchecked.
    w.list->setCurrentIndex(w.model()->index(1, 0));
    w.list->setFocus();
    QTest::keyClick(w.list->viewport(), Qt::Key_Space);
    QCOMPARE(w.model()->item(1)->checkState(), Qt::Checked);
}

// Each case has its own window, because the export button closes the window whether or not there
// is something to export.
void TestCameraWidget::exportCheckedPages()
{
    FakeCameraBackend backend;
    {
        Window w(m_dir.path());
        addRows(w, 3);
        w.model()->item(1)->setCheckState(Qt::Unchecked);
        QSignalSpy spy(w.widget.data(), &CameraWidget::signalExportImages);
        QTest::mouseClick(w.exportButton, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        // The paths come in list order without the unchecked row 1. The model is read here, before
        // the wait below, because it goes away with the window.
        QCOMPARE(spy.at(0).at(0).toStringList(),
                 (QStringList{w.model()->item(0)->data(Qt::UserRole + 1).toString(),
                              w.model()->item(2)->data(Qt::UserRole + 1).toString()}));
        QTRY_VERIFY_WITH_TIMEOUT(w.widget.isNull(), kWaitMs);
    }
    {
        Window w(m_dir.path());
        addRows(w, 2);
        QTest::mouseClick(w.selectAll, Qt::LeftButton); // all were checked: now none
        QSignalSpy spy(w.widget.data(), &CameraWidget::signalExportImages);
        QTest::mouseClick(w.exportButton, Qt::LeftButton);
        // With nothing checked no empty list is sent: the signal stays away and the window just
        // closes.
        QCOMPARE(spy.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(w.widget.isNull(), kWaitMs);
    }
}

// Supplies main() with a QApplication, which the widgets need. The class is declared in a source
// file, so the moc output has to be included below it.
QTEST_MAIN(TestCameraWidget)

#include "tst_camerawidget.moc"
