// Screenshots of the camera window on a real X server (run-under-xvfb.sh)
// with the application's style, in English and Chinese: a fake camera shows
// a sheet on a desk, the real page finder outlines it, two pages have been
// captured. The pictures stay in the build tree's test-artifacts/capture.
#include "capture/camerawidget.h"
#include "tests/capture/fakecamera.h"
#include "tests/capture/stagedlook.h"
#include "tests/capture/syntheticpage.h"
#include "tests/support/testsupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

// QtTest runs initTestCase() once and then window() for each data row; a failed check in
// initTestCase() keeps the rows from running.
class TestCameraShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void window_data();
    void window();

private:
    // Shared by the rows as the folder handed to each window, and removed with the test object.
    QTemporaryDir m_dir;
};

void TestCameraShots::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "X server of tests/widgets/run-under-xvfb.sh");
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(QStringLiteral(QX_SHOT_DIR)));
    // The window's size follows from the screen's, so a fixed screen keeps the pictures comparable
    // between runs.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
    QVERIFY(useStagedLook());
    CameraWidget::setCameraTimings(20, 500);
}

void TestCameraShots::window_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("camera");
    QTest::newRow("EN") << "EN" << true;
    QTest::newRow("CN") << "CN" << true;
    QTest::newRow("CN, no camera") << "CN" << false;
}

void TestCameraShots::window()
{
    QFETCH(QString, language);
    QFETCH(bool, camera);
    QTranslator translator;
    QVERIFY(translator.load(QxTest::stageDir() + QStringLiteral("/%1.qm").arg(language)));
    QCoreApplication::installTranslator(&translator);
    FakeCameraBackend backend;
    if (camera) {
        backend.cameras.append({QStringLiteral("/dev/video0"), QStringLiteral("Integrated Camera")});
        backend.cameras.append({QStringLiteral("/dev/video2"), QStringLiteral("USB Document Camera")});
    }
    // A QPointer, because the window is expected to delete itself once closed, which the end of
    // the test checks.
    QPointer<CameraWidget> w(new CameraWidget(m_dir.path()));
    // The translator serves only while the constructor runs: texts looked up there get the row's
    // language, later lookups do not go through it.
    QCoreApplication::removeTranslator(&translator);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The window takes two thirds of the screen's width, 16:9, centred.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // With all of a 1920x1080 screen available this is 1280x720.
    QCOMPARE(w->width(), screen.width() * 2 / 3);
    QCOMPARE(w->height(), w->width() * 9 / 16);

    auto* preview = qobject_cast<QLabel*>(w->findChild<QStackedLayout*>()->widget(1));
    if (camera) {
        // The test never opens a camera itself; it waits until the window has asked the back end
        // for one.
        QTRY_VERIFY_WITH_TIMEOUT(backend.current, 10000);
        SyntheticPage::Scene scene;
        scene.frame = QSize(1920, 1080);
        scene.background = SyntheticPage::Background::Textured;
        // Uneven on purpose, for a view in perspective. The top edge lies between 0.08 and 0.12 of
        // the frame's height, which the search for the outline below relies on.
        scene.corners = QPolygonF({QPointF(0.33, 0.12), QPointF(0.66, 0.08), QPointF(0.72, 0.9), QPointF(0.28, 0.86)});
        const QImage frame = SyntheticPage::draw(scene);
        for (int i = 0; i < 10; ++i) {
            const int before = CameraWidget::acceptedFrames();
            backend.current->present(frame);
            // Waiting turns the event loop and holds back the next frame until this one is
            // counted. A dropped frame leaves the counter short and fails the test here.
            QTRY_COMPARE_WITH_TIMEOUT(CameraWidget::acceptedFrames(), before + 1, 10000);
        }
        auto* shot = w->findChild<QPushButton*>(QStringLiteral("shotBtn"));
        QTest::mouseClick(shot, Qt::LeftButton);
        QTest::mouseClick(shot, Qt::LeftButton);
        // Compared without waiting, so both pages must be in the list as soon as the clicks
        // return.
        QCOMPARE(w->findChild<QListView*>()->model()->rowCount(), 2);
        do { // an outline on the preview
            const int before = CameraWidget::acceptedFrames();
            backend.current->present(frame);
            QTRY_COMPARE_WITH_TIMEOUT(CameraWidget::acceptedFrames(), before + 1, 10000);
        } while (CameraWidget::acceptedFrames() % 10 != 1);
    }
    QVERIFY(QxTest::waitUntilPainted(w));
    // Grabbed from the screen, not rendered by the widget, hence the wait for painting just
    // before.
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0, w->x(), w->y(), w->width(), w->height()).toImage();
    // The suffix keeps the second CN row from overwriting the first: camera-CN.png and
    // camera-CN-nocamera.png.
    const QString name = QStringLiteral(QX_SHOT_DIR "/camera-%1%2.png").arg(language, camera ? "" : "-nocamera");
    QVERIFY(image.save(name));

    // Every text fits its widget.
    for (QLabel* label : w->findChildren<QLabel*>()) {
        if (label->text().isEmpty() || !label->isVisible())
            continue;
        // Measured as a single line, without regard to word wrap.
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
                 qPrintable(label->text()));
    }
    // The outline: green on the preview where the sheet's top edge lies.
    if (camera) {
        const QImage shown = preview->pixmap(Qt::ReturnByValue).toImage();
        bool green = false;
        for (int x = 0; x < shown.width() && !green; ++x) {
            for (int y = 0; y < shown.height() / 4 && !green; ++y) {
                const QColor c = shown.pixelColor(x, y);
                // Neither desk nor sheet can pass for the outline: the stripes' green stays below
                // 120, and the light paper has far too much red and blue.
                green = c.green() > 200 && c.red() < 80 && c.blue() < 80;
            }
        }
        QVERIFY(green);
    }
    w->close();
    // Also makes sure the window is gone before the back end it uses leaves scope.
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 10000);
}

QTEST_MAIN(TestCameraShots)

#include "tst_camerashots.moc"
