// The page finder on drawn camera frames with known corners, and the crop
// that straightens the page and writes it.
#include "capture/camerarectdetector.h"
#include "capture/pagecrop.h"
#include "tests/capture/syntheticpage.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using SyntheticPage::Background;

// Qt Test keeps each table value in a QVariant, so the enum has to be a known metatype before
// addColumn<Background> and QFETCH(Background, ...) can use it.
Q_DECLARE_METATYPE(Background)

class TestPageDetection : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
    // table for the slot of the same name, which then runs once per row.
    void findsPage_data();
    void findsPage();
    void reportsNothing_data();
    void reportsNothing();
    void cropPlan_data();
    void cropPlan();
    void cropStraightensPixels();
    void savedAsJpegQuality95();
    void capturesInOneMillisecondKeepBothFiles();
};

// Corners are fractions of the frame's width and height, in the order top left, top right, bottom
// right, bottom left. In the first perspective row, (0.8, 0.1) on a 1000 by 800 frame is the pixel
// (800, 80).
void TestPageDetection::findsPage_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPolygonF>("corners");
    QTest::addColumn<Background>("background");
    QTest::addColumn<bool>("shadow");

    const QSize hd(1920, 1080);
    QTest::newRow("upright, plain desk") << hd << SyntheticPage::sheet(hd, 0.5, 0.5, 0.8, 0) << Background::Plain << false;
    QTest::newRow("in perspective")
        << QSize(1000, 800)
        << QPolygonF({QPointF(0.1, 0.2), QPointF(0.8, 0.1), QPointF(0.9, 0.9), QPointF(0.15, 0.8)})
        << Background::Plain << false;
    QTest::newRow("in perspective, textured desk")
        << hd << QPolygonF({QPointF(0.3, 0.15), QPointF(0.68, 0.1), QPointF(0.75, 0.92), QPointF(0.25, 0.85)})
        << Background::Textured << false;
    QTest::newRow("turned 15 degrees") << hd << SyntheticPage::sheet(hd, 0.5, 0.5, 0.7, 15) << Background::Plain << false;
    QTest::newRow("turned -25 degrees, textured")
        << hd << SyntheticPage::sheet(hd, 0.45, 0.5, 0.7, -25) << Background::Textured << false;
    QTest::newRow("partly shadowed") << hd << SyntheticPage::sheet(hd, 0.5, 0.5, 0.75, 5) << Background::Plain << true;
    QTest::newRow("shadowed on a textured desk")
        << hd << SyntheticPage::sheet(hd, 0.55, 0.5, 0.75, -8) << Background::Textured << true;
    QTest::newRow("small sheet off centre") << hd << SyntheticPage::sheet(hd, 0.3, 0.4, 0.35, 10) << Background::Plain << false;
    QTest::newRow("gradient desk") << hd << SyntheticPage::sheet(hd, 0.5, 0.5, 0.6, 0) << Background::Gradient << false;
    QTest::newRow("VGA frame") << QSize(640, 480) << SyntheticPage::sheet(QSize(640, 480), 0.5, 0.5, 0.8, 12)
                               << Background::Plain << false;
    QTest::newRow("4K frame") << QSize(3840, 2160) << SyntheticPage::sheet(QSize(3840, 2160), 0.5, 0.5, 0.8, -6)
                              << Background::Textured << false;
    QTest::newRow("portrait frame") << QSize(1080, 1920)
                                    << SyntheticPage::sheet(QSize(1080, 1920), 0.5, 0.5, 0.55, 4)
                                    << Background::Plain << false;
}

void TestPageDetection::findsPage()
{
    QFETCH(QSize, frame);
    QFETCH(QPolygonF, corners);
    QFETCH(Background, background);
    QFETCH(bool, shadow);
    SyntheticPage::Scene scene;
    scene.frame = frame;
    scene.corners = corners;
    scene.background = background;
    scene.shadow = shadow;
    const QImage image = SyntheticPage::draw(scene);

    QPolygonF found;
    // The stale point shows whether the detector replaces the polygon: if it merely appended its
    // four corners, the size below would be 5.
    found << QPointF(9, 9);
    CameraRectDetector::detectRectangle(image, found);
    QCOMPARE(found.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QPointF d = found.at(i) - corners.at(i);
        // The corners are compared index by index, so the right points in another order fail too.
        // The tolerance is 2 percent of each side: on a 1920 by 1080 frame 38.4 pixels across and
        // 21.6 down.
        QVERIFY2(qAbs(d.x()) <= 0.02 && qAbs(d.y()) <= 0.02,
                 qPrintable(QStringLiteral("corner %1: found (%2, %3), drawn (%4, %5)")
                                .arg(i).arg(found.at(i).x()).arg(found.at(i).y())
                                .arg(corners.at(i).x()).arg(corners.at(i).y())));
    }
}

void TestPageDetection::reportsNothing_data()
{
    QTest::addColumn<QImage>("image");
    // Draws a desk without giving the scene any corners; the rows below use it as it is or paint a
    // shape on it that must not pass for a page.
    auto scene = [](Background b, QSize size = QSize(1920, 1080)) {
        SyntheticPage::Scene s;
        s.frame = size;
        s.background = b;
        return SyntheticPage::draw(s);
    };
    QTest::newRow("plain desk") << scene(Background::Plain);
    QTest::newRow("textured desk") << scene(Background::Textured);
    QTest::newRow("gradient") << scene(Background::Gradient);
    // Bright and 600 pixels across, so size and contrast alone would let it pass; what it lacks is
    // four corners. The inner block ends the painter before the image goes into the table.
    QImage disc = scene(Background::Plain);
    {
        QPainter p(&disc);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(235, 235, 230));
        p.drawEllipse(QPointF(960, 540), 300, 300);
    }
    QTest::newRow("a round plate") << disc;
    QImage sliver = scene(Background::Plain);
    // 60 / 1700 is about 0.035, well under a tenth. The temporary painter ends with this
    // statement, so the image is finished when the row takes it.
    QPainter(&sliver).fillRect(QRect(100, 500, 1700, 60), QColor(235, 235, 230));
    QTest::newRow("a strip thinner than a tenth of its length") << sliver;
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(Qt::white);
    QTest::newRow("1x1 frame") << one;
    QTest::newRow("null image") << QImage();
    // One byte per pixel keeps this frame at 100 MB, where a 32-bit format would need 400 MB. The
    // row shares the pixel data instead of copying it.
    QImage huge(10000, 10000, QImage::Format_Grayscale8);
    huge.fill(40);
    QTest::newRow("10000x10000 frame") << huge;
}

void TestPageDetection::reportsNothing()
{
    QFETCH(QImage, image);
    QPolygonF found;
    // Two leftover points: the detector has to clear the polygon when it finds nothing, or a
    // caller would go on with the corners of an earlier frame.
    found << QPointF(1, 1) << QPointF(2, 2);
    CameraRectDetector::detectRectangle(image, found);
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("found %1 corners").arg(found.size())));
}

void TestPageDetection::cropPlan_data()
{
    QTest::addColumn<QPolygonF>("corners");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QSize>("target");
    QTest::newRow("page at an angle")
        << QPolygonF({QPointF(0.1, 0.2), QPointF(0.8, 0.1), QPointF(0.9, 0.9), QPointF(0.15, 0.8)})
        << QSize(1000, 800) << true << QSize(754, 647);
    // Edges of 10.9 and 11.0 pixels on a 1024 pixel wide frame (11 / 1024 is
    // exact in binary, so the 11 really is 11.0).
    QTest::newRow("10.9 pixels wide")
        << QPolygonF({QPointF(0.5, 0.125), QPointF(0.5 + 10.9 / 1024, 0.125), QPointF(0.5 + 10.9 / 1024, 0.875),
                      QPointF(0.5, 0.875)})
        << QSize(1024, 800) << false << QSize(10, 600);
    // Together with the row above this brackets the smallest accepted width. Both pages are 0.75 *
    // 800 = 600 pixels high; 10.9 is cut to 10 and refused, 11.0 stays 11 and passes.
    QTest::newRow("11 pixels wide")
        << QPolygonF({QPointF(0.5, 0.125), QPointF(0.5 + 11.0 / 1024, 0.125), QPointF(0.5 + 11.0 / 1024, 0.875),
                      QPointF(0.5, 0.875)})
        << QSize(1024, 800) << true << QSize(11, 600);
    // QSize() is invalid (-1 by -1), which makes cropPlan skip the target comparison: without four
    // corners there is no size to expect.
    QTest::newRow("three corners") << QPolygonF({QPointF(0.1, 0.1), QPointF(0.9, 0.1), QPointF(0.9, 0.9)})
                                   << QSize(1000, 800) << false << QSize();
    // Unlike QSize(), QSize(0, 0) counts as valid in Qt, so here the target is compared although
    // the plan itself is refused.
    QTest::newRow("all corners on one point")
        << QPolygonF({QPointF(0.5, 0.5), QPointF(0.5, 0.5), QPointF(0.5, 0.5), QPointF(0.5, 0.5)})
        << QSize(1000, 800) << false << QSize(0, 0);
}

void TestPageDetection::cropPlan()
{
    QFETCH(QPolygonF, corners);
    QFETCH(QSize, image);
    QFETCH(bool, valid);
    QFETCH(QSize, target);
    const PageCrop::Plan plan = PageCrop::plan(corners, image);
    QCOMPARE(plan.valid, valid);
    if (target.isValid())
        QCOMPARE(plan.target, target);
    // The crop has to agree with the plan: a null image exactly when the plan is not valid, and
    // otherwise a picture of the planned size.
    QImage base(image, QImage::Format_RGB32);
    base.fill(Qt::gray);
    const QImage page = PageCrop::crop(base, corners);
    QCOMPARE(page.isNull(), !valid);
    if (valid)
        QCOMPARE(page.size(), target);
}

void TestPageDetection::cropStraightensPixels()
{
    // A sheet in four coloured quarters, seen in perspective.
    const QPolygonF corners({QPointF(0.1, 0.2), QPointF(0.8, 0.1), QPointF(0.9, 0.9), QPointF(0.15, 0.8)});
    QImage frame(1000, 800, QImage::Format_RGB32);
    frame.fill(Qt::black);
    QPolygonF px;
    // From fractions to pixels of the 1000 by 800 frame; quadToQuad below works in pixels.
    for (const QPointF& n : corners)
        px << QPointF(n.x() * 1000, n.y() * 800);
    QTransform t;
    // A polygon made from a rectangle repeats its first point at the end, and quadToQuad takes
    // exactly four points, so mid(0, 4) drops the fifth. The remaining order matches that of the
    // corners.
    QVERIFY(QTransform::quadToQuad(QPolygonF(QRectF(0, 0, 100, 100)).mid(0, 4), px, t));
    {
        QPainter p(&frame);
        p.setTransform(t);
        p.fillRect(QRectF(0, 0, 50, 50), Qt::red);
        p.fillRect(QRectF(50, 0, 50, 50), Qt::green);
        p.fillRect(QRectF(50, 50, 50, 50), Qt::blue);
        p.fillRect(QRectF(0, 50, 50, 50), Qt::yellow);
    }
    const QImage page = PageCrop::crop(frame, corners);
    QCOMPARE(page.size(), QSize(754, 647));
    // Samples the page at a fraction of its size: 0.98 of 754 by 647 is the pixel (738, 634). The
    // 40 levels per channel leave room for blending when the page is resampled.
    auto near = [&](double fx, double fy, QColor want) {
        const QColor got = page.pixelColor(int(fx * page.width()), int(fy * page.height()));
        return qAbs(got.red() - want.red()) < 40 && qAbs(got.green() - want.green()) < 40
            && qAbs(got.blue() - want.blue()) < 40;
    };
    // One sample in the middle of each quarter. Four different colours reveal a page that comes
    // out turned or mirrored, which its size alone would not.
    QVERIFY(near(0.25, 0.25, Qt::red));
    QVERIFY(near(0.75, 0.25, Qt::green));
    QVERIFY(near(0.75, 0.75, Qt::blue));
    QVERIFY(near(0.25, 0.75, Qt::yellow));
    // Close to the edges the page still fills the picture: no black from the desk.
    QVERIFY(near(0.02, 0.02, Qt::red));
    QVERIFY(near(0.98, 0.98, Qt::blue));

    // Parts no source pixel reaches stay white: a page half out of the frame.
    const QPolygonF outside({QPointF(0.5, 0.5), QPointF(1.5, 0.5), QPointF(1.5, 1.5), QPointF(0.5, 1.5)});
    // The crop spans 1000 by 800 pixels starting at (500, 400), so only its top left quarter lies
    // on the frame. The sampled pixel falls near (1498, 1198), outside it, and the frame holds no
    // white that could be mistaken for the fill.
    const QImage half = PageCrop::crop(frame, outside);
    QCOMPARE(half.pixelColor(half.width() - 2, half.height() - 2), QColor(Qt::white));
}

void TestPageDetection::savedAsJpegQuality95()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SyntheticPage::Scene scene;
    scene.frame = QSize(640, 480);
    scene.corners = SyntheticPage::sheet(scene.frame, 0.5, 0.5, 0.8, 0);
    const QImage image = SyntheticPage::draw(scene);
    const QString path = dir.filePath(QStringLiteral("page.jpg"));
    QVERIFY(PageCrop::saveJpeg(image, path));

    QByteArray expected;
    QBuffer buffer(&expected);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QImageWriter writer(&buffer, "jpg");
    // The same image encoded in memory at quality 95 must match the file byte for byte; any other
    // quality setting would give different data.
    writer.setQuality(95);
    QVERIFY(writer.write(image));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);

    // An existing file is never replaced.
    QVERIFY(!PageCrop::saveJpeg(QImage(8, 8, QImage::Format_RGB32), path));
    // The refused 8 by 8 image would have made a much smaller file, so the unchanged size shows
    // the first one was left alone.
    QCOMPARE(QFileInfo(path).size(), qint64(expected.size()));
    QVERIFY(!PageCrop::saveJpeg(QImage(), dir.filePath(QStringLiteral("null.jpg"))));
    // A refused save must not leave an empty file behind either.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("null.jpg"))));
}

void TestPageDetection::capturesInOneMillisecondKeepBothFiles()
{
    // Dots and blanks in the folder name catch a path that is split at the wrong dot: the number
    // belongs before the .jpg of the file name.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/with blank.and.dots-XXXXXX"));
    QVERIFY(dir.isValid());
    const QDateTime when(QDate(2026, 3, 1), QTime(14, 5, 9, 42));
    const QString first = PageCrop::capturePath(dir.path(), when);
    QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("2026-03-01_14-05-09-042.jpg"));
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The first picture has to be on disk before the second path is asked for. Folder and time are
    // the same in both calls, so the existing file is what leads to the "-1".
    QVERIFY(PageCrop::saveJpeg(image, first));
    const QString second = PageCrop::capturePath(dir.path(), when);
    QVERIFY(second != first);
    QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("2026-03-01_14-05-09-042-1.jpg"));
    image.fill(Qt::blue);
    QVERIFY(PageCrop::saveJpeg(image, second));
    // JPEG is lossy, so the colours are checked against a threshold. Red in one file and blue in
    // the other prove that neither overwrote the other.
    QVERIFY(QImage(first).pixelColor(10, 10).red() > 200);
    QVERIFY(QImage(second).pixelColor(10, 10).blue() > 200);
}

QTEST_MAIN(TestPageDetection)

#include "tst_pagedetection.moc"
