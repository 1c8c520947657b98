/*
 * Tests how files become thumbnails, type icons and Base64 text through CommonFunc, Pictures and
 * FileTypeIcons. Small helpers build solid pictures, a one-page PDF, and PNG and BMP files whose
 * headers claim far more pixels than they carry. The setup step writes these into one temporary
 * folder, and the later tests read them from there by name. Expected icons are scaled here from
 * the same resources and compared pixel by pixel, while decoded pictures are checked by size and
 * by the colour of their middle pixel. PDF pages go through a companion program, either the staged
 * one or a fake with prepared output.
 */
#include "core/commonfunc.h"
#include "core/companionprogram.h"
#include "core/pictures.h"
#include "tests/fakes/fakecompanion.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtEndian>
#include <QtTest>

#include <cmath>

namespace {

// Ends with a slash because icon file names are appended to it directly.
const QString kIcons = QStringLiteral(":/images/FileType/");

// Bitwise CRC-32 as PNG chunks need it: the register starts with all bits set, is shifted right
// through the reflected polynomial, and is inverted at the end. Without a correct CRC a decoder
// could reject the chunk itself, and the huge size in the header would never be put to the test.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // The cast matters where char is signed: a byte such as 0x89 would otherwise be
        // sign-extended and flip the upper 24 bits of the register too.
        crc ^= quint8(c);
        // The unsigned subtraction turns the low bit into a mask: 1 gives all ones, so the
        // polynomial is applied, and 0 gives zero, so the step is a plain shift.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its integers with the most significant byte first, so 60000 becomes 00 00 EA 60.
QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// BMP stores its integers with the least significant byte first, so 60000 becomes 60 EA 00 00.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// The length counts only the data, while the CRC covers type and data but not the length. An empty
// chunk such as IEND therefore still takes 12 bytes.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    return be32(quint32(data.size())) + type + data + be32(crc32(type + data));
}

// A well-formed PNG header claiming a huge RGBA picture, followed by the
// compressed data of a single row.
QByteArray hugePng(quint32 side)
{
    // The explicit length of 5 keeps the zero bytes, at which a plain C string would end. The
    // bytes mean 8 bits per channel, RGBA, and default compression, filter and no interlacing;
    // with the two sides they make the 13 bytes IHDR must have.
    const QByteArray ihdr = be32(side) + be32(side) + QByteArray("\x08\x06\x00\x00\x00", 5);
    // One row is a filter byte plus four bytes per pixel, 240001 bytes for a side of 60000.
    // qCompress puts a four-byte length before the zlib stream, which is not part of PNG and has
    // to be cut off.
    const QByteArray row = qCompress(QByteArray(1 + 4 * int(side), '\0')).mid(4); // zlib stream
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", row)
        + pngChunk("IEND", {});
}

// A BMP header claiming a huge 24-bit picture, followed by a few pixels.
QByteArray hugeBmp(quint32 side)
{
    // The fields add up to the 40 bytes the first one announces. An image size of 0 is allowed for
    // uncompressed pixels, so nothing here contradicts the claimed sides.
    QByteArray info = le32(40) + le32(side) + le32(side) + le16(1) + le16(24) + le32(0) + le32(0)
        + le32(2835) + le32(2835) + le32(0) + le32(0);
    // The file size, 14 + 40 + 64 = 118 bytes, matches what is really written, and the pixel
    // offset of 54 points just past both headers. Only the sides promise more data than there is.
    QByteArray file = "BM" + le32(14 + 40 + 64) + le32(0) + le32(14 + 40);
    return file + info + QByteArray(64, '\x7f');
}

QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Returns false when painting cannot start, for instance because the file cannot be opened, or
// when it cannot be finished. The page is 100 by 150 mm, and this 2:3 shape is what the expected
// thumbnail size of 133x200 rests on.
bool writePdf(const QString& path, QColor colour)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(100, 150), QPageSize::Millimeter));
    // With no margins, the writer's width and height span the whole page, so the fill below leaves
    // no white border.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    if (!painter.isActive())
        return false;
    painter.fillRect(QRect(0, 0, writer.width(), writer.height()), colour);
    // Ending the painter completes the document, so its result belongs to the success of the whole
    // function.
    return painter.end();
}

// The expected picture for an icon test. The box is filled only as far as the icon's shape allows,
// so callers pass the final size, and smooth scaling has to stay the same as in the tested code
// for exact comparisons to hold.
QImage iconAt(const QString& name, QSize size)
{
    return QImage(kIcons + name).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Allows each channel to be off by up to 23, since JPEG and scaling may shift a solid colour
// slightly.
bool closeTo(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24
        && std::abs(a.blue() - b.blue()) < 24;
}

// The image must not be empty, as there would be no pixel to read; the tests compare the size
// first.
QColor centre(const QImage& image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

// Qt Test runs each private slot as a test, except the special setup and cleanup slots and those
// ending in _data, which supply the rows for the test of the same name. Fixture files live in
// m_dir for the lifetime of the object, so tests should not change them.
class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void fittedSize_data();
    void fittedSize();
    void decodesAtFittedSize_data();
    void decodesAtFittedSize();
    void fallbacks_data();
    void fallbacks();
    void pdfThumbnailFromRealProgram();
    void pdfThumbnailWhateverTheSuffixCase_data();
    void pdfThumbnailWhateverTheSuffixCase();

    void typeIcons_data();
    void typeIcons();
    void typeIconWithoutSizeLeavesOutAlone();
    void iconCacheDropsLeastRecentlyUsed();

    void base64RoundTrip_data();
    void base64RoundTrip();
    void base64BadInput_data();
    void base64BadInput();

    void thumbnailsOnPoolThreads();

private:
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
    QString m_pdf;
};

// Runs once before the tests; if a check fails here, Qt Test does not run them. New fixture files
// belong here, and the suffix given to save() chooses the picture format.
void TestPictures::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(solid({4000, 3000}, Qt::darkGreen).save(file("photo.jpg")));
    QVERIFY(solid({100, 400}, Qt::blue).save(file("tall.png")));
    QVERIFY(solid({10, 10}, Qt::red).save(file("tiny.bmp")));
    QVERIFY(QxTest::writeFile(file("empty.png"), {}));
    QVERIFY(QxTest::writeFile(file("notes.png"), "not a picture at all\n"));
    QVERIFY(QxTest::writeFile(file("notes.txt"), "plain text\n"));
    QVERIFY(QxTest::writeFile(file("Notes.TXT"), "plain text\n"));
    QVERIFY(QxTest::writeFile(file("sheet.xlsx"), "PK"));
    QVERIFY(QxTest::writeFile(file("archive.zip"), "PK"));
    QVERIFY(QxTest::writeFile(file("huge.png"), hugePng(60000)));
    QVERIFY(QxTest::writeFile(file("huge.bmp"), hugeBmp(60000)));
    // At four bytes per pixel this would need 1.024 GB, against 14.4 GB for a side of 60000, so it
    // covers a claim that is much smaller but still has to be refused.
    QVERIFY(QxTest::writeFile(file("large.bmp"), hugeBmp(16000)));
    QVERIFY(QDir().mkpath(file("Folder")));
    QVERIFY(QDir().mkpath(file("my.folder")));
    QVERIFY(QDir().mkpath(file("first.last/Folder")));
    m_pdf = file("page.pdf");
    QVERIFY(writePdf(m_pdf, Qt::red));
    // The staged program is needed by the tests that render m_pdf, so its absence shows up here
    // and not as a puzzling empty thumbnail.
    QVERIFY(QFile::exists(QxTest::stageDir() + QStringLiteral("/Papyrant/Papyrant")));
}

// Runs after each test and each data row, even a failed one, so a path override set by one test
// does not reach the next.
void TestPictures::cleanup()
{
    CommonFunc::setTheSoftPathOverride(QString());
}

void TestPictures::fittedSize_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("fitted");
    QTest::newRow("wide photo") << QSize(4000, 3000) << QSize(200, 200) << QSize(200, 150);
    QTest::newRow("tall picture") << QSize(100, 400) << QSize(200, 200) << QSize(50, 200);
    QTest::newRow("small picture grows") << QSize(10, 10) << QSize(200, 100) << QSize(100, 100);
    // The scale is 100 / 3, which makes the height 66.67; the expected 66 shows that the fraction
    // is dropped, not rounded.
    QTest::newRow("cut toward zero") << QSize(3, 2) << QSize(100, 100) << QSize(100, 66);
    // A size of -1x-1 stands for a picture that cannot be measured and gives a square of the
    // smaller requested side. The 0x0 row below is a different case: it is a valid size and yields
    // 0x200.
    QTest::newRow("unreadable is square") << QSize(-1, -1) << QSize(200, 100) << QSize(100, 100);
    QTest::newRow("no aspect (0x0)") << QSize(0, 0) << QSize(200, 200) << QSize(0, 200);
    QTest::newRow("zero height") << QSize(100, 0) << QSize(200, 200) << QSize(200, 0);
    QTest::newRow("nothing requested") << QSize(100, 50) << QSize(0, 0) << QSize(0, 0);
}

void TestPictures::fittedSize()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, requested);
    QFETCH(QSize, fitted);
    QCOMPARE(Pictures::fittedSize(picture, requested), fitted);
}

void TestPictures::decodesAtFittedSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("jpg 4000x3000") << "photo.jpg" << QSize(200, 200) << QSize(200, 150)
                                   << QColor(Qt::darkGreen);
    QTest::newRow("png 100x400") << "tall.png" << QSize(200, 200) << QSize(50, 200)
                                 << QColor(Qt::blue);
    QTest::newRow("bmp 10x10 grows") << "tiny.bmp" << QSize(200, 100) << QSize(100, 100)
                                     << QColor(Qt::red);
}

void TestPictures::decodesAtFittedSize()
{
    QFETCH(QString, name);
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);
    QFETCH(QColor, colour);
    // Asking for type icons must not replace a picture that can be decoded, so both settings have
    // to give the same result.
    for (bool byType : {false, true}) {
        QPixmap out;
        CommonFunc::picScale(out, file(name), requested, byType);
        QCOMPARE(out.size(), expected);
        QVERIFY(closeTo(centre(out.toImage()), colour));
    }
}

void TestPictures::fallbacks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("byType");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QString>("icon"); // empty: a null pixmap
    QTest::addColumn<QSize>("expected");

    const QSize s64(64, 64);
    QTest::newRow("folder") << "Folder" << false << s64 << "folder.png" << s64;
    QTest::newRow("folder, wide request") << "Folder" << false << QSize(80, 40) << "folder.png"
                                          << QSize(40, 40);
    // A folder whose own name contains a dot gets no folder icon, whereas a dot in a parent
    // folder, as in the next row, makes no difference.
    QTest::newRow("folder with a dot") << "my.folder" << false << s64 << "" << QSize();
    QTest::newRow("folder below a dotted folder") << "first.last/Folder" << false << s64 << "folder.png"
                                                  << s64;
    QTest::newRow("missing folder") << "Gone" << false << s64 << "" << QSize();
    QTest::newRow("missing file") << "gone.png" << false << s64 << "" << QSize();
    QTest::newRow("zero bytes") << "empty.png" << false << s64 << "" << QSize();
    QTest::newRow("not a picture") << "notes.png" << false << s64 << "" << QSize();
    QTest::newRow("png header 60000x60000") << "huge.png" << false << s64 << "" << QSize();
    QTest::newRow("bmp header 60000x60000") << "huge.bmp" << false << s64 << "" << QSize();
    QTest::newRow("bmp header 16000x16000") << "large.bmp" << false << s64 << "" << QSize();
    QTest::newRow("text, no type icon") << "notes.txt" << false << s64 << "" << QSize();
    QTest::newRow("text by type") << "notes.txt" << true << s64 << "TXT.png" << s64;
    QTest::newRow("xlsx by type") << "sheet.xlsx" << true << QSize(32, 48) << "excle.png"
                                  << QSize(32, 32);
    QTest::newRow("huge png by type") << "huge.png" << true << s64 << "png.png" << s64;
    // This lookup by type is case-sensitive and has no general icon for unlisted suffixes. The one
    // tested by typeIcons ignores case and falls back to WZWJ.png, so the two must not be taken
    // for one.
    QTest::newRow("upper-case suffix by type") << "Notes.TXT" << true << s64 << "" << QSize();
    QTest::newRow("unlisted suffix by type") << "archive.zip" << true << s64 << "" << QSize();
}

void TestPictures::fallbacks()
{
    QFETCH(QString, name);
    QFETCH(bool, byType);
    QFETCH(QSize, requested);
    QFETCH(QString, icon);
    QFETCH(QSize, expected);

    QPixmap out(5, 5); // whatever was there goes
    CommonFunc::picScale(out, file(name), requested, byType);
    if (icon.isEmpty()) {
        QVERIFY(out.isNull());
        // Rows without an icon leave the expected size invalid, so it is not compared.
        return;
    }
    QCOMPARE(out.size(), expected);
    // Image comparison also looks at the pixel format, so both sides are brought to the same one
    // first.
    QCOMPARE(out.toImage().convertToFormat(QImage::Format_ARGB32),
             iconAt(icon, expected).convertToFormat(QImage::Format_ARGB32));
}

void TestPictures::pdfThumbnailFromRealProgram()
{
    // Makes the lookup use the staged folder, where setup has checked that the program exists.
    CommonFunc::setTheSoftPathOverride(QxTest::stageDir());
    QPixmap out;
    CommonFunc::picScale(out, m_pdf, QSize(200, 300), false);
    // The reader cannot size a PDF, so the box is the smaller requested side,
    // square; the page keeps its 2:3 shape inside it.
    QCOMPARE(out.size(), QSize(133, 200));
    QVERIFY(closeTo(centre(out.toImage()), Qt::red));
}

void TestPictures::pdfThumbnailWhateverTheSuffixCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("byType");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<QString>("icon"); // "thumb": the program's picture; empty: null

    // Base64 text of a PNG, which is the form in which the fake hands over its picture. Its 2:1
    // shape turns a 64x64 request into 64x32, so the thumbnail differs from the 64x64 type icon in
    // size as well as colour.
    const QByteArray thumb = CommonFunc::imagetoBase64(solid({40, 20}, Qt::yellow), "png");
    QTest::newRow(".pdf") << "a.pdf" << thumb << false << true << "thumb";
    QTest::newRow(".pdf, by type keeps the thumbnail") << "a.pdf" << thumb << true << true
                                                       << "thumb";
    // None of these characters belongs to the Base64 alphabet, so no picture can come out. The
    // program still runs, and only the by-type setting then brings in the PDF icon.
    QTest::newRow(".pdf, garbage output") << "a.pdf" << QByteArray("%%%") << false << true << "";
    QTest::newRow(".pdf, garbage output, by type") << "a.pdf" << QByteArray("%%%") << true << true
                                                   << "pdf.png";
    QTest::newRow(".PDF") << "a.PDF" << thumb << false << true << "thumb";
    QTest::newRow(".PDF, by type") << "a.PDF" << thumb << true << true << "thumb";
}

void TestPictures::pdfThumbnailWhateverTheSuffixCase()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, output);
    QFETCH(bool, byType);
    QFETCH(bool, runs);
    QFETCH(QString, icon);

    // Each row gets its own install folder and fake, so a run recorded in one row cannot count for
    // another.
    QTemporaryDir dir;
    QxTest::makeInstallFolder(dir.path());
    FakeCompanion fake;
    QVERIFY(fake.place(dir.filePath("Papyrant/Papyrant"), output));
    const QString pdf = dir.filePath(name);
    // The file holds only a PDF header and no page, so a yellow thumbnail can come only from the
    // fake's output.
    QVERIFY(QxTest::writeFile(pdf, "%PDF-1.4\n"));

    QPixmap out;
    CommonFunc::picScale(out, pdf, QSize(64, 64), byType);
    QCOMPARE(fake.ran(), runs);
    if (runs)
        QCOMPARE(fake.arguments(), QStringList({"path=" + pdf, "type=0"}));
    if (icon.isEmpty()) {
        QVERIFY(out.isNull());
    } else if (icon == QLatin1String("thumb")) {
        QCOMPARE(out.size(), QSize(64, 32));
        QVERIFY(closeTo(centre(out.toImage()), Qt::yellow));
    } else {
        QCOMPARE(out.toImage().convertToFormat(QImage::Format_ARGB32),
                 iconAt(icon, {64, 64}).convertToFormat(QImage::Format_ARGB32));
    }
}

void TestPictures::typeIcons_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("Report.DOCX") << "Report.DOCX" << QSize(48, 48) << "docx_48x48" << "word.png"
                                 << QSize(48, 48);
    // Each side is capped at 256 on its own, before the key is built. The JPeG row shows this with
    // 20x300: the key says 20x256, and the icon then fits into that box as 20x20.
    QTest::newRow("pdf capped") << "/a/b.pdf" << QSize(512, 300) << "pdf_256x256" << "pdf.png"
                                << QSize(256, 256);
    QTest::newRow("no suffix") << "README" << QSize(48, 48) << "_48x48" << "WZWJ.png"
                               << QSize(48, 48);
    // Only the file name counts for the suffix, so the dot in the folder is ignored and the key is
    // the same as in the row above.
    QTest::newRow("dot only in the folder") << "/data.v2/README" << QSize(48, 48) << "_48x48"
                                            << "WZWJ.png" << QSize(48, 48);
    QTest::newRow("zip") << "archive.zip" << QSize(32, 16) << "zip_32x16" << "WZWJ.png"
                         << QSize(16, 16);
    QTest::newRow("last suffix counts") << "photo.tar.JPeG" << QSize(20, 300) << "jpeg_20x256"
                                        << "jepg.png" << QSize(20, 20);
    QTest::newRow("xls") << "x.xls" << QSize(24, 24) << "xls_24x24" << "excle.png" << QSize(24, 24);
    QTest::newRow("tiff") << "x.tiff" << QSize(24, 24) << "tiff_24x24" << "TIF.png" << QSize(24, 24);
}

void TestPictures::typeIcons()
{
    QFETCH(QString, fileName);
    QFETCH(QSize, requested);
    QFETCH(QString, key);
    QFETCH(QString, icon);
    QFETCH(QSize, expected);

    QCOMPARE(FileTypeIcons::cacheKey(fileName, requested), key);
    QCOMPARE(FileTypeIcons::resourceFor(fileName), kIcons + icon);
    const QImage wanted = iconAt(icon, expected);
    QVERIFY(!wanted.isNull());

    // Once made, once from the cache: the same picture both times.
    for (int round = 0; round < 2; ++round) {
        QPixmap out;
        CommonFunc::picIconScale(out, fileName, requested);
        QCOMPARE(out.size(), expected);
        // Compared without conversion, so the pixel format has to match the expected image as
        // well.
        QCOMPARE(out.toImage(), wanted);
        QVERIFY(FileTypeIcons::isCached(key));
    }
}

// A request with a zero or negative side must leave the pixmap as it was, here 7x9, while the
// variant returning an image gives a null one.
void TestPictures::typeIconWithoutSizeLeavesOutAlone()
{
    for (const QSize size : {QSize(0, 48), QSize(48, 0), QSize(-1, -1)}) {
        QPixmap out(7, 9);
        CommonFunc::picIconScale(out, "a.pdf", size);
        QCOMPARE(out.size(), QSize(7, 9));
        QVERIFY(CommonFunc::picIconScaleImage("a.pdf", size).isNull());
    }
}

void TestPictures::iconCacheDropsLeastRecentlyUsed()
{
    const QSize size(16, 16);
    auto name = [](int i) { return QStringLiteral("f.k%1").arg(i); };
    auto key = [](int i) { return QStringLiteral("k%1_16x16").arg(i); };
    // Adding as many new keys as the cache holds pushes out whatever earlier tests left behind and
    // makes k0 the oldest entry.
    for (int i = 0; i < FileTypeIcons::kCacheEntries; ++i)
        QVERIFY(!CommonFunc::picIconScaleImage(name(i), size).isNull());
    // Checked in the order of insertion, so k0 would stay the oldest even if a check counted as
    // use.
    for (int i = 0; i < FileTypeIcons::kCacheEntries; ++i)
        QVERIFY2(FileTypeIcons::isCached(key(i)), qPrintable(key(i)));

    CommonFunc::picIconScaleImage(name(0), size); // k0 becomes the most recently used
    // One entry too many. As k0 has just been used, k1 is now the oldest and has to go, while k2
    // stays; dropping by age of insertion would remove k0 instead.
    CommonFunc::picIconScaleImage(name(FileTypeIcons::kCacheEntries), size);
    QVERIFY(FileTypeIcons::isCached(key(FileTypeIcons::kCacheEntries)));
    QVERIFY(FileTypeIcons::isCached(key(0)));
    QVERIFY(!FileTypeIcons::isCached(key(1)));
    QVERIFY(FileTypeIcons::isCached(key(2)));
}

void TestPictures::base64RoundTrip_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("lineBreaks");
    QTest::newRow("png") << "png" << false;
    QTest::newRow("jpg") << "jpg" << false;
    QTest::newRow("bmp") << "bmp" << false;
    QTest::newRow("png with line breaks") << "png" << true;
}

void TestPictures::base64RoundTrip()
{
    QFETCH(QString, format);
    QFETCH(bool, lineBreaks);

    const QImage image = solid({30, 20}, Qt::magenta);
    QByteArray text = CommonFunc::pixtoBase64(QPixmap::fromImage(image), format);
    QCOMPARE(text, CommonFunc::imagetoBase64(image, format));
    QVERIFY(!text.isEmpty());
    QVERIFY(!text.contains('\n'));
    // Padded Base64 comes in groups of four characters, so another length would mean that padding
    // is missing.
    QCOMPARE(text.size() % 4, 0);
    if (lineBreaks) {
        // Works from the end towards the start, so that an insertion moves only text already
        // handled and the remaining positions stay right. A text of 24 characters would be broken
        // at 14 and then at 4.
        for (int at = text.size() - 10; at > 0; at -= 10)
            text.insert(at, "\r\n");
    }
    const QPixmap back = CommonFunc::base64toPix(text, format);
    QCOMPARE(back.size(), image.size());
    QVERIFY(closeTo(centre(back.toImage()), Qt::magenta));
    QCOMPARE(CommonFunc::base64toImage(text, format).size(), image.size());
}

void TestPictures::base64BadInput_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("null") << QByteArray();
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("not Base64 of a picture") << QByteArray("!!!! not a picture ####");
    // 40 Base64 characters decode to 30 bytes: the 8-byte signature and most of the 25-byte IHDR
    // chunk, which ends inside its CRC.
    QTest::newRow("cut short") << CommonFunc::imagetoBase64(solid({30, 20}, Qt::red), "png").left(40);
    QTest::newRow("png header 60000x60000") << hugePng(60000).toBase64();
    // The picture itself is sound, but the format passed in must be honoured and not replaced by
    // one detected from the data.
    QTest::newRow("jpg bytes read as png")
        << CommonFunc::imagetoBase64(solid({30, 20}, Qt::red), "jpg");
}

void TestPictures::base64BadInput()
{
    QFETCH(QByteArray, text);
    QVERIFY(CommonFunc::base64toPix(text, "png").isNull());
    QVERIFY(CommonFunc::base64toImage(text, "png").isNull());
}

// Runs the variants that return QImage, because QPixmap is tied to the GUI thread. The tasks only
// store results; the checks come afterwards on the main thread, since a failing QVERIFY merely
// returns from the function it stands in.
void TestPictures::thumbnailsOnPoolThreads()
{
    CommonFunc::setTheSoftPathOverride(QxTest::stageDir());
    struct Job {
        QString path;
        bool icon;
        QSize expected;
        QImage result;
    };
    QVector<Job> jobs = {
        {file("photo.jpg"), false, QSize(200, 150), {}},
        {file("tall.png"), false, QSize(50, 200), {}},
        {m_pdf, false, QSize(133, 200), {}},
        {file("Folder"), false, QSize(200, 200), {}},
        {QStringLiteral("pool.docx"), true, QSize(200, 200), {}},
        {QStringLiteral("pool.ppt"), true, QSize(200, 200), {}},
    };
    QThreadPool pool;
    QThread* const gui = QThread::currentThread();
    QAtomicInt offGuiThread(0);
    // Each task keeps a reference to its own element, so the vector must not grow or be copied on
    // write while the pool is working.
    for (Job& job : jobs) {
        pool.start([&job, gui, &offGuiThread] {
            if (QThread::currentThread() != gui)
                offGuiThread.ref();
            job.result = job.icon ? CommonFunc::picIconScaleImage(job.path, {200, 200})
                                  : CommonFunc::picScaleImage(job.path, {200, 200}, false);
        });
    }
    // No result may be read before this returns. The limit of two minutes turns a deadlock into a
    // failure.
    QVERIFY(pool.waitForDone(120000));
    // Each task must have counted itself once, which proves that none ran on the GUI thread.
    QCOMPARE(offGuiThread.loadRelaxed(), jobs.size());
    for (const Job& job : qAsConst(jobs)) {
        QVERIFY2(!job.result.isNull(), qPrintable(job.path));
        QCOMPARE(job.result.size(), job.expected);
    }
    // Index 4 is pool.docx; inserting a job before it means changing this number.
    QCOMPARE(jobs.at(4).result, iconAt("word.png", {200, 200}));
}

// QPixmap needs a GUI application object, which this main function creates. The moc file is
// included afterwards because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
