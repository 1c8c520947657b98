/*
 * Checks the picture operations of CommonFunc on synthetic images whose result pixels can be
 * worked out by hand. The colour operations come in two kinds: some return a new image and leave
 * the source alone, the others change the image passed in. Further tests load files within a pixel
 * budget, turn points, flip and rotate, and paint strokes, eraser marks and watermarks, then
 * sample single pixels or areas. In the table-driven tests a _data slot supplies inputs and
 * expected values, and the slot of the same name runs the operation and compares.
 */
#include "core/commonfunc.h"

#include <QFontMetrics>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

enum ChannelOp { Contrast, Brightness, Saturation };

QImage solid(int w, int h, QRgb colour, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(w, h, format);
    // fill() gets a QColor so that the colour is converted to the chosen format; a plain number
    // would be taken as the raw pixel value.
    image.fill(QColor::fromRgba(colour));
    return image;
}

// Colours may differ by the tolerance, alpha not at all, so a changed transparency fails even
// where rounding is allowed.
bool closeTo(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance && qAlpha(a) == qAlpha(b);
}

QString rgbaText(QRgb p)
{
    return QStringLiteral("(%1,%2,%3,%4)").arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p)).arg(qAlpha(p));
}

// Pixels of image that differ from colour within rect.
int changedIn(const QImage& image, const QRect& rect, QRgb colour)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += image.pixel(x, y) != colour;
    return count;
}

// Reads red only, which is enough for black drawn on white, where the channels are equal. An area
// without a mark, or an empty one, gives 255.
int darkestIn(const QImage& image, const QRect& rect)
{
    int darkest = 255;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            darkest = qMin(darkest, qRed(image.pixel(x, y)));
    return darkest;
}

QImage runChannelOp(int op, const QImage& image, int value)
{
    switch (op) {
    case Contrast:
        return CommonFunc::adjustContrast(image, value);
    case Brightness:
        return CommonFunc::adjustBrightness(image, value);
    default:
        return CommonFunc::adjustSaturation(image, value);
    }
}

} // namespace

// Lets QImage::Format serve as a column type in otherFormats_data().
Q_DECLARE_METATYPE(QImage::Format)

class TestImageOps : public QObject
{
    Q_OBJECT

private slots:
    void channelOps_data();
    void channelOps();
    void otherFormats_data();
    void otherFormats();
    void sharpen();
    void inPlaceOps_data();
    void inPlaceOps();

    void adjustPathtoImage_data();
    void adjustPathtoImage();
    void palettePictureLoadsAs32Bit();

    void pointFRotatedPointF_data();
    void pointFRotatedPointF();
    void flipImage();
    void rotateAndOverlap();

    void drawLine_data();
    void drawLine();
    void drawLines_data();
    void drawLines();
    void drawWaterMark_data();
    void drawWaterMark();
    void tiledWaterMarkDrawsEachTileOnce();
};

void TestImageOps::channelOps_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("value");
    QTest::addColumn<uint>("input");
    QTest::addColumn<uint>("expected");
    QTest::addColumn<int>("tolerance");

    // Brightness shifts each colour channel by the value and holds it within 0 to 255; alpha
    // passes through.
    QTest::newRow("brightness +300") << int(Brightness) << 300 << qRgba(10, 20, 30, 100)
                                     << qRgba(255, 255, 255, 100) << 0;
    QTest::newRow("brightness -300") << int(Brightness) << -300 << qRgba(10, 220, 255, 100)
                                     << qRgba(0, 0, 0, 100) << 0;
    QTest::newRow("brightness +10 clamps") << int(Brightness) << 10 << qRgba(250, 100, 0, 255)
                                           << qRgba(255, 110, 10, 255) << 0;
    // INT_MAX plus a channel of 1 does not fit into an int, so the sum has to reach 255 without
    // wrapping round.
    QTest::newRow("brightness huge") << int(Brightness) << INT_MAX << qRgba(1, 2, 3, 4)
                                     << qRgba(255, 255, 255, 4) << 0;

    // The contrast rows follow v + (v - 127) * f, held within 0 to 255. With f = 1 for the value
    // 50, 200 gives 273 and ends at 255, 100 gives 73, and 127 stays where it is.
    QTest::newRow("contrast 50") << int(Contrast) << 50 << qRgba(127, 200, 100, 255)
                                 << qRgba(127, 255, 73, 255) << 0;
    QTest::newRow("contrast 0") << int(Contrast) << 0 << qRgba(12, 127, 250, 80)
                                << qRgba(12, 127, 250, 80) << 0;
    QTest::newRow("contrast -100") << int(Contrast) << -100 << qRgba(0, 200, 255, 9)
                                   << qRgba(127, 127, 127, 9) << 0;
    // The factor is value / (100 - value): 50 / 50 = 1 above and 99 / 1 = 99 here. One step off
    // the middle therefore moves by 99: 128 gives 227 and 126 gives 27.
    QTest::newRow("contrast 99 factor 99") << int(Contrast) << 99 << qRgba(128, 127, 126, 255)
                                           << qRgba(227, 127, 27, 255) << 0;
    // That quotient would divide by 0 at 100, so this value needs a rule of its own; its factor is
    // 1, with the same effect as the value 50.
    QTest::newRow("contrast 100 factor 1") << int(Contrast) << 100 << qRgba(200, 100, 127, 255)
                                           << qRgba(255, 73, 127, 255) << 0;
    QTest::newRow("contrast huge") << int(Contrast) << INT_MAX << qRgba(126, 127, 128, 255)
                                   << qRgba(0, 127, 255, 255) << 0;

    QTest::newRow("saturation 0") << int(Saturation) << 0 << qRgba(200, 100, 50, 255)
                                  << qRgba(200, 100, 50, 255) << 1;
    // Saturation moves the channels away from or towards L, the mean of the highest and the lowest
    // channel: (200 + 50) / 2 = 125. At -100 no distance is left and the three channels meet
    // there.
    QTest::newRow("saturation -100 grey of L") << int(Saturation) << -100 << qRgba(200, 100, 50, 70)
                                               << qRgba(125, 125, 125, 70) << 1;
    QTest::newRow("saturation +50") << int(Saturation) << 50 << qRgba(200, 100, 100, 255)
                                    << qRgba(250, 50, 50, 255) << 1;
    // L is 150, but the distance grows from 50 to 105 only, the point at which the highest channel
    // reaches 255; the low channels follow to 45.
    QTest::newRow("saturation +100 colour") << int(Saturation) << 100 << qRgba(200, 100, 100, 255)
                                            << qRgba(255, 45, 45, 255) << 1;
    // With equal channels there is no distance to scale. Grey, black and white also make the usual
    // saturation quotient 0 or undefined, so these rows must come back exactly, without tolerance.
    QTest::newRow("saturation +100 grey") << int(Saturation) << 100 << qRgba(90, 90, 90, 255)
                                          << qRgba(90, 90, 90, 255) << 0;
    QTest::newRow("saturation +150 grey") << int(Saturation) << 150 << qRgba(200, 200, 200, 30)
                                          << qRgba(200, 200, 200, 30) << 0;
    QTest::newRow("saturation +50 black") << int(Saturation) << 50 << qRgba(0, 0, 0, 255)
                                          << qRgba(0, 0, 0, 255) << 0;
    QTest::newRow("saturation +100 white") << int(Saturation) << 100 << qRgba(255, 255, 255, 255)
                                           << qRgba(255, 255, 255, 255) << 0;
    QTest::newRow("saturation -50 white") << int(Saturation) << -50 << qRgba(255, 255, 255, 255)
                                          << qRgba(255, 255, 255, 255) << 0;
}

void TestImageOps::channelOps()
{
    QFETCH(int, op);
    QFETCH(int, value);
    QFETCH(uint, input);
    QFETCH(uint, expected);
    QFETCH(int, tolerance);

    const QImage source = solid(3, 2, input);
    const QImage result = runChannelOp(op, source, value);
    QCOMPARE(result.size(), source.size());
    QCOMPARE(source.pixel(0, 0), QRgb(input));
    for (int y = 0; y < result.height(); ++y) {
        for (int x = 0; x < result.width(); ++x) {
            const QRgb got = result.pixel(x, y);
            QVERIFY2(closeTo(got, expected, tolerance),
                     qPrintable(rgbaText(got) + QStringLiteral(" expected ") + rgbaText(expected)));
        }
    }
    if (op == Saturation && value == 0) {
        // At most one lower, never higher.
        const QRgb got = result.pixel(0, 0);
        QVERIFY(qRed(got) <= qRed(input) && qGreen(got) <= qGreen(input) && qBlue(got) <= qBlue(input));
    }
}

void TestImageOps::otherFormats_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QImage::Format>("resultFormat");
    QTest::addColumn<int>("tolerance");

    // Odd widths: palette and 16-bit rows hold far fewer bytes than width x 4.
    QTest::newRow("8-bit palette") << QImage::Format_Indexed8 << QImage::Format_RGB32 << 0;
    QTest::newRow("one bit") << QImage::Format_Mono << QImage::Format_RGB32 << 0;
    QTest::newRow("grey 8") << QImage::Format_Grayscale8 << QImage::Format_RGB32 << 0;
    // Red and blue have 5 bits each in this format, so neighbouring levels lie about 8 apart and
    // exact values cannot be expected.
    QTest::newRow("RGB16") << QImage::Format_RGB16 << QImage::Format_RGB16 << 8;
    QTest::newRow("RGB888") << QImage::Format_RGB888 << QImage::Format_RGB888 << 0;
    QTest::newRow("premultiplied") << QImage::Format_ARGB32_Premultiplied
                                   << QImage::Format_ARGB32_Premultiplied << 0;
}

void TestImageOps::otherFormats()
{
    QFETCH(QImage::Format, format);
    QFETCH(QImage::Format, resultFormat);
    QFETCH(int, tolerance);

    const QRgb grey = qRgb(100, 100, 100);
    // At 37 pixels a one-bit row takes 8 bytes and an 8-bit row 40, against 148 at four bytes a
    // pixel. Code that walked such rows as 32-bit pixels would run past the data.
    QImage source(37, 5, format);
    // Indexed formats are filled by table index, here 0 for grey. Grayscale8 also has 8 bits but
    // no table, so it takes the colour itself.
    if (source.depth() <= 8 && format != QImage::Format_Grayscale8) {
        source.setColorTable({grey, qRgb(200, 50, 25)});
        source.fill(0);
    } else {
        source.fill(QColor(grey));
    }
    // copy() makes separate pixel data. A plain assignment would share it, and a write into the
    // shared data would then change both sides of the comparison below.
    const QImage before = source.copy();

    struct Case {
        const char* name;
        QImage result;
        QRgb expected;
    };
    const Case cases[] = {
        {"brightness +300", CommonFunc::adjustBrightness(source, 300), qRgb(255, 255, 255)},
        {"brightness -300", CommonFunc::adjustBrightness(source, -300), qRgb(0, 0, 0)},
        {"contrast -100", CommonFunc::adjustContrast(source, -100), qRgb(127, 127, 127)},
        {"contrast 50", CommonFunc::adjustContrast(source, 50), qRgb(73, 73, 73)},
        {"saturation -100", CommonFunc::adjustSaturation(source, -100), grey},
        {"sharpen 0", CommonFunc::adjustSharpen(source, 0), grey},
    };
    for (const Case& c : cases) {
        QCOMPARE(c.result.size(), source.size());
        if (qstrcmp(c.name, "sharpen 0") != 0)
            QCOMPARE(c.result.format(), resultFormat);
        // closeTo() wants equal alpha, so both sides are made opaque and only the colour decides.
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                QVERIFY2(closeTo(c.result.pixel(x, y) | 0xff000000u, c.expected | 0xff000000u,
                                 tolerance),
                         c.name);
    }
    QCOMPARE(source, before);

    // The in-place operations end in the same layout as the ones above.
    QImage image = source;
    CommonFunc::adjustGray(image);
    QCOMPARE(image.format(), resultFormat);
    // The steps build on each other, sampled at the last pixel: grey 100 stays 100, the gain of
    // 2.0 makes it 200, and 200 is below the threshold 250, so it turns black.
    QVERIFY(closeTo(image.pixel(36, 4) | 0xff000000u, grey, tolerance));
    CommonFunc::enhanceColor(image, 2.0);
    QVERIFY(closeTo(image.pixel(36, 4) | 0xff000000u, qRgb(200, 200, 200), tolerance));
    CommonFunc::adjustBinarize(image, 250);
    QCOMPARE(image.format(), resultFormat);
    QCOMPARE(image.pixel(36, 4) | 0xff000000u, qRgb(0, 0, 0));
}

void TestImageOps::sharpen()
{
    const QImage uniform = solid(6, 5, qRgba(100, 150, 0, 100));
    const QImage lowered = CommonFunc::adjustSharpen(uniform, 1);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool border = x == 0 || y == 0 || x == 5 || y == 4;
            // Inner pixels become 5v - 4v - 1: 100 gives 99, 150 gives 149 and 0 stays at 0, with
            // alpha set to 255. The outermost ring lacks neighbours and keeps its pixels, alpha
            // 100 included.
            QCOMPARE(lowered.pixel(x, y), border ? qRgba(100, 150, 0, 100) : qRgba(99, 149, 0, 255));
        }
    }
    // Value 0 gives the picture back as it is: even the inner alpha of 100 survives, which the
    // value 1 turned into 255.
    QCOMPARE(CommonFunc::adjustSharpen(uniform, 0), uniform);

    // The kernel reads the unchanged source: centre 5 x 50 - 4 x 10, its
    // neighbour 5 x 10 - 3 x 10 - 50 (clamped at 0).
    QImage spot = solid(5, 5, qRgb(10, 10, 10));
    spot.setPixel(2, 2, qRgb(50, 50, 50));
    const QImage sharp = CommonFunc::adjustSharpen(spot, 5);
    QCOMPARE(sharp.pixel(2, 2), qRgb(205, 205, 205));
    QCOMPARE(sharp.pixel(1, 2), qRgb(0, 0, 0));
    // Diagonal neighbours do not count: (1,1) sees only tens beside it, so 5 * 10 - 4 * 10 - 5 =
    // 5.
    QCOMPARE(sharp.pixel(1, 1), qRgb(5, 5, 5));
    QCOMPARE(sharp.pixel(0, 2), qRgb(10, 10, 10));

    // Too small to have inner pixels: unchanged.
    const QImage thin = solid(2, 9, qRgb(1, 2, 3));
    QCOMPARE(CommonFunc::adjustSharpen(thin, 3), thin);
}

void TestImageOps::inPlaceOps_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<double>("param");
    QTest::addColumn<uint>("input");
    QTest::addColumn<uint>("expected");

    // The result fits the weights of qGray(): (100 * 11 + 200 * 16 + 50 * 5) / 32 = 142. Alpha is
    // kept here, while the rows for the other two operations expect 255.
    QTest::newRow("grey") << "gray" << 0.0 << qRgba(100, 200, 50, 77) << qRgba(142, 142, 142, 77);
    QTest::newRow("binarize 127 black") << "binarize" << 128.0 << qRgba(127, 127, 127, 10)
                                        << qRgba(0, 0, 0, 255);
    QTest::newRow("binarize 128 white") << "binarize" << 128.0 << qRgba(128, 128, 128, 10)
                                        << qRgba(255, 255, 255, 255);
    QTest::newRow("binarize mean by integers") << "binarize" << 128.0 << qRgba(200, 100, 86, 255)
                                               << qRgba(255, 255, 255, 255);
    QTest::newRow("gain 1.5") << "enhance" << 1.5 << qRgba(100, 200, 3, 40)
                              << qRgba(150, 255, 5, 255);
    QTest::newRow("gain 0.5 rounds halves up") << "enhance" << 0.5 << qRgba(3, 5, 255, 255)
                                               << qRgba(2, 3, 128, 255);
    QTest::newRow("negative gain is black") << "enhance" << -1.0 << qRgba(3, 5, 255, 9)
                                            << qRgba(0, 0, 0, 255);
}

void TestImageOps::inPlaceOps()
{
    QFETCH(QString, op);
    QFETCH(double, param);
    QFETCH(uint, input);
    QFETCH(uint, expected);

    QImage image = solid(4, 3, input);
    if (op == QLatin1String("gray"))
        CommonFunc::adjustGray(image);
    else if (op == QLatin1String("binarize"))
        CommonFunc::adjustBinarize(image, int(param));
    else
        CommonFunc::enhanceColor(image, param);
    QCOMPARE(image.size(), QSize(4, 3));
    QCOMPARE(rgbaText(image.pixel(3, 2)), rgbaText(expected));

    QImage null;
    CommonFunc::adjustGray(null);
    CommonFunc::adjustBinarize(null, 1);
    QVERIFY(null.isNull());
}

// A picture may hold half of maxPixels, here 1000000 pixels. Larger ones shrink in both directions
// by the root of budget over size, rounded down: 3000x1000 is scaled by 0.577 to 1732x577. Exactly
// 1000x1000 still fits, and without a budget 1x1 is the floor.
void TestImageOps::adjustPathtoImage_data()
{
    QTest::addColumn<QSize>("fileSize");
    QTest::addColumn<int>("maxPixels");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<bool>("scaled");

    QTest::newRow("2000x2000 halved") << QSize(2000, 2000) << 2000000 << QSize(1000, 1000) << true;
    QTest::newRow("1000x1000 whole") << QSize(1000, 1000) << 2000000 << QSize(1000, 1000) << false;
    QTest::newRow("1000x1001 just over") << QSize(1000, 1001) << 2000000 << QSize(999, 1000) << true;
    QTest::newRow("3000x1000 keeps shape") << QSize(3000, 1000) << 2000000 << QSize(1732, 577) << true;
    QTest::newRow("no budget") << QSize(30, 20) << 0 << QSize(1, 1) << true;
}

void TestImageOps::adjustPathtoImage()
{
    QFETCH(QSize, fileSize);
    QFETCH(int, maxPixels);
    QFETCH(QSize, expected);
    QFETCH(bool, scaled);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    QVERIFY(solid(fileSize.width(), fileSize.height(), qRgb(30, 60, 90), QImage::Format_RGB32)
                .save(path));

    QImage image;
    // Starts with the opposite of the expected answer, so the check fails if the flag is not
    // written.
    bool wasScaled = !scaled;
    QVERIFY(CommonFunc::adjustPathtoImage(path, image, wasScaled, maxPixels));
    QCOMPARE(image.size(), expected);
    QCOMPARE(wasScaled, scaled);
    QVERIFY(qint64(image.width()) * image.height() <= qMax<qint64>(maxPixels / 2, 1));
    QCOMPARE(CommonFunc::comparePathImageSize(path, maxPixels), scaled);

    // Not an image: false, the picture left as it was.
    const QString text = dir.filePath(QStringLiteral("notes.png"));
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    const QImage kept = image;
    wasScaled = true;
    // The name promises a picture, but the content is text. Failure has to clear the flag, set to
    // true just before, and must not touch the image from the earlier load.
    QVERIFY(!CommonFunc::adjustPathtoImage(text, image, wasScaled, maxPixels));
    QVERIFY(!wasScaled);
    QCOMPARE(image, kept);
    QVERIFY(!CommonFunc::comparePathImageSize(text, maxPixels));
}

void TestImageOps::palettePictureLoadsAs32Bit()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("palette.png"));
    QImage palette(9, 7, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    // Fills with table index 1, which is blue. The 63 pixels fit into half of the budget of 1000,
    // so the picture loads unscaled.
    palette.fill(1);
    QVERIFY(palette.save(path));

    QImage image;
    bool scaled = true;
    QVERIFY(CommonFunc::adjustPathtoImage(path, image, scaled, 1000));
    QVERIFY(!scaled);
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    QCOMPARE(image.pixel(8, 6), qRgb(0, 0, 255));
}

// The y axis points down, so a positive angle turns clockwise on the screen. In the half turn,
// (2,1) lies (1,0) from its centre, which becomes (-1,0) and lands on (0,1).
void TestImageOps::pointFRotatedPointF_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPointF>("center");
    QTest::addColumn<float>("angle");
    QTest::addColumn<QPointF>("expected");

    QTest::newRow("quarter turn clockwise on screen") << QPointF(10, 0) << QPointF(0, 0) << 90.0f
                                                      << QPointF(0, 10);
    QTest::newRow("quarter turn back") << QPointF(10, 0) << QPointF(0, 0) << -90.0f
                                       << QPointF(0, -10);
    QTest::newRow("half turn about a centre") << QPointF(2, 1) << QPointF(1, 1) << 180.0f
                                              << QPointF(0, 1);
    QTest::newRow("no turn") << QPointF(3.5, -2) << QPointF(7, 7) << 0.0f << QPointF(3.5, -2);
    QTest::newRow("centre stays") << QPointF(5, 5) << QPointF(5, 5) << 33.0f << QPointF(5, 5);
}

void TestImageOps::pointFRotatedPointF()
{
    QFETCH(QPointF, point);
    QFETCH(QPointF, center);
    QFETCH(float, angle);
    QFETCH(QPointF, expected);

    const QPointF got = CommonFunc::pointFRotatedPointF(point, center, angle);
    QVERIFY2(qAbs(got.x() - expected.x()) < 1e-4 && qAbs(got.y() - expected.y()) < 1e-4,
             qPrintable(QStringLiteral("%1,%2").arg(got.x()).arg(got.y())));
}

void TestImageOps::flipImage()
{
    QImage image = solid(4, 3, qRgb(0, 0, 0));
    image.setPixel(0, 0, qRgb(255, 0, 0));
    const QImage start = image;

    CommonFunc::flipImage(image, 0);
    QCOMPARE(image.pixel(0, 2), qRgb(255, 0, 0));
    CommonFunc::flipImage(image, 0);
    QCOMPARE(image, start);

    // 1 mirrors left to right, and 7 does the same: the second call undoes the first.
    CommonFunc::flipImage(image, 1);
    QCOMPARE(image.pixel(3, 0), qRgb(255, 0, 0));
    CommonFunc::flipImage(image, 7);
    QCOMPARE(image, start);
}

void TestImageOps::rotateAndOverlap()
{
    // A quarter turn holds the whole picture: width and height swap.
    QImage image = solid(40, 10, qRgb(9, 9, 9));
    CommonFunc::rotateImage(image, 90);
    QCOMPARE(image.size(), QSize(10, 40));

    // The overlay blends over the base where it lies, and only there.
    QImage base = solid(20, 20, qRgb(255, 255, 255));
    QImage overlay = solid(5, 5, qRgba(0, 0, 0, 255));
    CommonFunc::imgQverlap(base, overlay, QPoint(10, 10), 0.0f);
    QCOMPARE(overlay.size(), QSize(5, 5));
    // The 5x5 overlay at (10,10) covers 10 to 14 in both directions, so (9,9) and (15,15) are the
    // nearest pixels outside it on the diagonal.
    QCOMPARE(base.pixel(12, 12), qRgb(0, 0, 0));
    QCOMPARE(base.pixel(9, 9), qRgb(255, 255, 255));
    QCOMPARE(base.pixel(15, 15), qRgb(255, 255, 255));

    QImage translucent = solid(4, 4, qRgba(0, 0, 0, 0));
    CommonFunc::imgQverlap(base, translucent, QPoint(0, 0), 0.0f);
    QCOMPARE(base.pixel(1, 1), qRgb(255, 255, 255));

    // A turned overlay is replaced by its turned copy.
    QImage wide = solid(8, 2, qRgb(0, 0, 0));
    CommonFunc::imgQverlap(base, wide, QPoint(0, 0), 90.0f);
    QCOMPARE(wide.size(), QSize(2, 8));
}

// 0u is a fully transparent pixel: the erasers remove the picture instead of painting over it.
// Type 5 is treated like the plain stroke.
void TestImageOps::drawLine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<uint>("onLine");
    QTest::addColumn<bool>("squareCorners");

    const QRgb blue = qRgb(0, 0, 255);
    QTest::newRow("stroke") << 0 << blue << false;
    QTest::newRow("eraser stroke") << 1 << 0u << false;
    QTest::newRow("square eraser") << 2 << 0u << true;
    QTest::newRow("other type strokes") << 5 << blue << false;
}

void TestImageOps::drawLine()
{
    QFETCH(int, type);
    QFETCH(uint, onLine);
    QFETCH(bool, squareCorners);

    // Segment (5,20)-(35,20), 6 pixels wide.
    QImage image = solid(40, 40, qRgb(255, 0, 0));
    // With 3 pixels to each side the line covers rows 17 to 22 and its end reaches x = 38. The
    // centre of the corner pixel (37,22) lies about 3.5 from the end point, outside a round cap of
    // radius 3 but inside a square.
    CommonFunc::drawLine(image, QPointF(5, 20), QPointF(35, 20), 6, QColor(0, 0, 255), type);
    QCOMPARE(rgbaText(image.pixel(20, 20)), rgbaText(onLine));
    QCOMPARE(rgbaText(image.pixel(20, 18)), rgbaText(onLine));
    // Past the end, a round cap leaves the corner pixel partly standing; a
    // square stamp clears it.
    if (type == 1 || type == 2)
        QCOMPARE(qAlpha(image.pixel(37, 22)) == 0, squareCorners);
    // Well away from the stroke nothing changed.
    QCOMPARE(image.pixel(20, 30), qRgb(255, 0, 0));
    QCOMPARE(image.pixel(39, 20), qRgb(255, 0, 0));
}

void TestImageOps::drawLines_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVector<QPoint>>("points");
    QTest::addColumn<uint>("firstSegment");
    QTest::addColumn<uint>("secondSegment");

    const QVector<QPoint> path {QPoint(5, 10), QPoint(30, 10), QPoint(30, 35)};
    const QRgb red = qRgb(255, 0, 0);
    const QRgb blue = qRgb(0, 0, 255);
    QTest::newRow("strokes") << 0 << path << blue << blue;
    // Erasers skip the leg up to the second point, so the first sample stays red and only the
    // second is cleared. With just two points, as in a row below, nothing is left to erase.
    QTest::newRow("eraser from second point") << 1 << path << red << 0u;
    QTest::newRow("square eraser from second point") << 2 << path << red << 0u;
    // The lone point is the sampled pixel itself, so even a dot would be noticed.
    QTest::newRow("single point") << 0 << QVector<QPoint> {QPoint(15, 10)} << red << red;
    QTest::newRow("eraser with two points") << 1 << QVector<QPoint> {QPoint(5, 10), QPoint(30, 10)}
                                            << red << red;
    // Differs from drawLine(), where the unlisted type 5 still draws a stroke.
    QTest::newRow("unknown type draws nothing") << 7 << path << red << red;
}

void TestImageOps::drawLines()
{
    QFETCH(int, type);
    QFETCH(QVector<QPoint>, points);
    QFETCH(uint, firstSegment);
    QFETCH(uint, secondSegment);

    QImage image = solid(40, 40, qRgb(255, 0, 0));
    CommonFunc::drawLines(image, points, 4, QColor(0, 0, 255), type);
    QCOMPARE(rgbaText(image.pixel(15, 10)), rgbaText(firstSegment));
    QCOMPARE(rgbaText(image.pixel(30, 22)), rgbaText(secondSegment));
    // The top-left corner is never touched.
    QCOMPARE(image.pixel(0, 0), qRgb(255, 0, 0));
}

void TestImageOps::drawWaterMark_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("centre");
    QTest::addColumn<bool>("corner");

    // Mode 1 puts the text in the middle once, 0 repeats it over the picture, and 3 draws nothing.
    QTest::newRow("once") << 1 << true << false;
    QTest::newRow("tiled") << 0 << true << true;
    QTest::newRow("other mode") << 3 << false << false;
}

void TestImageOps::drawWaterMark()
{
    QFETCH(int, mode);
    QFETCH(bool, centre);
    QFETCH(bool, corner);

    const QRgb white = qRgb(255, 255, 255);
    QImage image = solid(400, 300, white, QImage::Format_RGB32);
    CommonFunc::drawWaterMark(image, QStringLiteral("QX"), mode, 20, QStringLiteral("Sans"),
                              QColor(0, 0, 0), 0, 255);
    QCOMPARE(changedIn(image, QRect(150, 120, 100, 60), white) > 0, centre);
    QCOMPARE(changedIn(image, QRect(0, 0, 120, 110), white) > 0, corner);
}

void TestImageOps::tiledWaterMarkDrawsEachTileOnce()
{
    // 400x300, "QX" at 20 px: tiles every 164 px across and 82 px down from
    // the centre. A half-transparent colour shows how often a tile was drawn.
    const QRgb white = qRgb(255, 255, 255);
    QImage image = solid(400, 300, white, QImage::Format_RGB32);
    CommonFunc::drawWaterMark(image, QStringLiteral("QX"), 0, 20, QStringLiteral("Sans"),
                              QColor(0, 0, 0), 0, 128);

    // Must match the font the watermark is drawn with, size and letter spacing included, or the
    // tiles would be looked for in the wrong place.
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(20);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 10);
    const QFontMetrics metrics(font);
    const int hw = metrics.horizontalAdvance(QStringLiteral("QX")) / 2;
    const int hh = metrics.height() / 2;
    // tile(0, 0) is the middle one; i counts across and j down. The baseline lies half a line
    // height below the tile's centre, so the top edge is the baseline less the ascent. Clipping to
    // the picture keeps the pixel reads inside it.
    auto tile = [&](int i, int j) {
        return QRect(200 + i * 164 - hw, 150 + hh + j * 82 - metrics.ascent(), 2 * hw,
                     metrics.height()).intersected(image.rect());
    };
    const int onCentreRow = darkestIn(image, tile(1, 0));
    const int offCentre = darkestIn(image, tile(1, 1));
    const int centreTile = darkestIn(image, tile(0, 0));
    QVERIFY(offCentre < 255);
    // Black at alpha 128 leaves about 127 of 255 when drawn once and about 63 when drawn twice,
    // far beyond the allowed 2. The centre row and the centre tile are where a walk outward from
    // the middle could pass twice.
    QVERIFY2(qAbs(onCentreRow - offCentre) <= 2, qPrintable(QString::number(onCentreRow)));
    QVERIFY2(qAbs(centreTile - offCentre) <= 2, qPrintable(QString::number(centreTile)));
}

QTEST_MAIN(TestImageOps)
#include "tst_imageops.moc"
