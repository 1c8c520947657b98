/*
 * Runs the staged program as a child process with key=value words and judges it from outside: by
 * exit status, exact bytes on standard output, messages on standard error and the files it leaves.
 * initTestCase builds the shared PDFs once; later cases depend on it, as do the data functions
 * that put those paths into their rows. A case picks the operation with type=, checks through
 * fault how the run ended, and then compares output and files. Images are checked by sampling
 * pixels, and joined PDFs by running the program on them again.
 */
#include "tests/papyrant/papyrantfixtures.h"
#include "tests/support/testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace PapyrantFixture;

namespace {

// Any two of these differ by 255 in at least one channel, far beyond the tolerances given to near,
// so JPEG loss cannot make one pass for another.
const QColor red(255, 0, 0);
const QColor green(0, 160, 0);
const QColor blue(0, 0, 255);
const QColor yellow(255, 255, 0);
const QColor white(255, 255, 255);

// Output is compared byte for byte, so a path with an umlaut must come out of the program as
// UTF-8.
QByteArray utf8(const QString& s)
{
    return s.toUtf8();
}

// A page image as the colour PDFs draw it: the page's colour over the left
// half and nothing (so white) over the right half.
bool pageLooksRight(const QImage& img, const QSize& size, const QColor& colour)
{
    if (img.size() != size) {
        qWarning() << "image size" << img.size() << "expected" << size;
        return false;
    }
    // Samples the middle of each half, away from the edge between them where scaling and JPEG blur
    // the colours. For a 1200 by 1800 image these are x 300 and x 900 at y 900.
    const int y = img.height() / 2;
    const QColor left = img.pixelColor(img.width() / 4, y);
    const QColor right = img.pixelColor(img.width() * 3 / 4, y);
    if (!near(left, colour) || !near(right, white)) {
        qWarning() << "left" << left << "right" << right << "expected" << colour;
        return false;
    }
    return true;
}

// A BMP header that claims 100000 by 100000 pixels and carries none of them.
QByteArray hugeBmp()
{
    // The 54 bytes are the 14-byte file header and the 40-byte info header. Numbers go in with the
    // lowest byte first: 100000 becomes a0 86 01 00. A decoder that trusts the size would try to
    // reserve room for ten thousand million pixels.
    QByteArray b(54, '\0');
    auto put32 = [&b](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xff);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 100000);
    put32(22, 100000);
    b[26] = 1;
    b[28] = 24;
    return b;
}

// A JPEG result only comes close to the colour asked for, so compare what is made from it with
// near and not for equality.
QByteArray solidImage(const QColor& colour, const QSize& size, const char* format)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

} // namespace

// Qt Test calls initTestCase first and runs each slot whose name ends in _data just before the
// slot it feeds, once per row of the table. The paths below are therefore set by the time a table
// uses them.
class TestPapyrant : public QObject
{
    Q_OBJECT

private:
    QString at(const QString& name) const { return m_dir.filePath(name); }
    // A fresh empty folder for one case, ending with "/".
    QString freshFolder(const QString& name) const
    {
        const QString dir = at(name);
        // Files left by an earlier use of the same name would let a case pass without the program
        // having written anything.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        return dir + QLatin1Char('/');
    }

    // Holds the files of all cases but the one for the default folder, and is deleted with
    // everything in it when the test object goes.
    QTemporaryDir m_dir;
    QString m_program;
    QString m_three;  // red, green, blue pages of 2 by 3 inches
    QString m_two;    // red, green
    QString m_locked; // m_three behind a user password
    QString m_zero;   // a document without pages
    QString m_huge;   // one page of 200 by 200 inches

private slots:
    void initTestCase();

    void pageImagesForPrinting();
    void pageImagesForPrintingDefaultFolder();
    void pageImagesAtResolution_data();
    void pageImagesAtResolution();
    void pageCount_data();
    void pageCount();
    void singlePage_data();
    void singlePage();
    void thumbnail_data();
    void thumbnail();
    void argumentWords_data();
    void argumentWords();
    void unwritableOrUnrenderable_data();
    void unwritableOrUnrenderable();
    void joinImagesOrderAndPlacement();
    void joinImagesFailures_data();
    void joinImagesFailures();
    void closedStandardOutput_data();
    void closedStandardOutput();
    void waitsWithoutArguments();
    void needsNoDisplay();
};

// A failed check here makes Qt Test skip the remaining cases, so these can use the files without
// checking for them again.
void TestPapyrant::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_program = stagedProgram();
    QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));

    m_three = at(QStringLiteral("three.pdf"));
    m_two = at(QStringLiteral("two.pdf"));
    m_locked = at(QStringLiteral("locked.pdf"));
    m_zero = at(QStringLiteral("zero.pdf"));
    m_huge = at(QStringLiteral("huge.pdf"));
    QVERIFY(writeColourPdf(m_three, {red, green, blue}));
    QVERIFY(writeColourPdf(m_two, {red, green}));
    // Reads m_three, so that file must be written first.
    QVERIFY2(lockPdf(m_three, m_locked), "qpdf could not lock the test PDF");
    // This PDF and the next are written by hand without a cross-reference table, so a reader has
    // to find the objects by scanning. A page count of 0 is a valid answer for this one, unlike
    // the -1 for a file that cannot be opened.
    QVERIFY(QxTest::writeFile(m_zero, "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\n"
                                      "endobj\n2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\n"
                                      "endobj\ntrailer\n<< /Root 1 0 R /Size 3 >>\n%%EOF\n"));
    // The page box is in points, 72 to the inch: 14400 / 72 = 200 inches a side.
    QVERIFY(QxTest::writeFile(
        m_huge, "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 14400 14400] >>\nendobj\n"
                "trailer\n<< /Root 1 0 R /Size 4 >>\n%%EOF\n"));
    // Inputs of the wrong kind under a PDF name: text, nothing at all and a directory. plain.txt
    // serves as a parent folder below which nothing can be created.
    QVERIFY(QxTest::writeFile(at(QStringLiteral("notes.pdf")), "just some text\n"));
    QVERIFY(QxTest::writeFile(at(QStringLiteral("empty.pdf")), QByteArray()));
    QVERIFY(QDir().mkpath(at(QStringLiteral("folder.pdf"))));
    QVERIFY(QxTest::writeFile(at(QStringLiteral("plain.txt")), "a file, not a folder\n"));
}

void TestPapyrant::pageImagesForPrinting()
{
    // A non-ASCII name and a folder that does not exist yet.
    const QString pdf = at(QStringLiteral("Bericht-äö.pdf"));
    // The images take their names from the PDF, so the copy carries the umlauts into the output
    // paths too.
    QVERIFY(QFile::copy(m_three, pdf));
    const QString dir = at(QStringLiteral("print ü/nested/"));

    const Run r = run(m_program, {"path=" + pdf, "type=1", "directory=" + dir});
    QCOMPARE(r.fault(), QString());
    const QString p1 = dir + QStringLiteral("Bericht-äö-1.jpg");
    const QString p2 = dir + QStringLiteral("Bericht-äö-2.jpg");
    const QString p3 = dir + QStringLiteral("Bericht-äö-3.jpg");
    // Every path is followed by a semicolon, the last one included.
    QCOMPARE(r.out, utf8(p1 + ';' + p2 + ';' + p3 + ';'));

    // Type 1 renders at 600 dpi without being told: 2 by 3 inches gives 1200 by 1800 pixels.
    const QSize at600(1200, 1800);
    QVERIFY(pageLooksRight(QImage(p1, "JPG"), at600, red));
    QVERIFY(pageLooksRight(QImage(p2, "JPG"), at600, green));
    QVERIFY(pageLooksRight(QImage(p3, "JPG"), at600, blue));
    // Saved as JPEG whatever else the name might suggest.
    QCOMPARE(QxTest::readFile(p1).left(3), QByteArray("\xff\xd8\xff"));

    // A second run overwrites the same names.
    QVERIFY(QxTest::writeFile(p2, "old"));
    // One page image was replaced by junk above. The same output and a good image afterwards show
    // that an existing file is neither kept nor given a new name.
    const Run again = run(m_program, {"path=" + pdf, "type=1", "directory=" + dir});
    QCOMPARE(again.fault(), QString());
    QCOMPARE(again.out, r.out);
    QVERIFY(pageLooksRight(QImage(p2, "JPG"), at600, green));
}

void TestPapyrant::pageImagesForPrintingDefaultFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without directory= the images go to tmp in the Documents folder. Clearing it first means
    // that an image found there was made by this run.
    QDir(docs + QStringLiteral("/tmp")).removeRecursively();

    // The words come in another order than in the case before, type first.
    const Run r = run(m_program, {"type=1", "path=" + m_two});
    QCOMPARE(r.fault(), QString());
    const QString dir = docs + QStringLiteral("/tmp/");
    QCOMPARE(r.out, utf8(dir + "two-1.jpg;" + dir + "two-2.jpg;"));
    QVERIFY(pageLooksRight(QImage(dir + "two-2.jpg"), QSize(1200, 1800), green));
}

void TestPapyrant::pageImagesAtResolution_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QSize>("size"); // invalid: no page can be made

    // Type 2 takes the resolution as given: 2 by 3 inches at 30 dpi is 60 by 90 pixels. Type 4
    // raises the same value to 72, see singlePage_data.
    QTest::newRow("30 dpi, no lower limit of 72") << QStringList{"resolution=30"} << QSize(60, 90);
    QTest::newRow("default 300 dpi") << QStringList{} << QSize(600, 900);
    QTest::newRow("zero") << QStringList{"resolution=0"} << QSize();
    QTest::newRow("negative") << QStringList{"resolution=-40"} << QSize();
    QTest::newRow("not a number counts as zero") << QStringList{"resolution=high"} << QSize();
    // Would need 200000 by 300000 pixels for one page. The program must give the page up and still
    // end with status 0.
    QTest::newRow("beyond the render bound") << QStringList{"resolution=100000"} << QSize();
}

void TestPapyrant::pageImagesAtResolution()
{
    QFETCH(QStringList, extra);
    QFETCH(QSize, size);
    // The row's name becomes part of a path passed to the program, which finds keys anywhere in a
    // word. A row name must therefore not contain text such as type= or path=.
    const QString dir = freshFolder(QStringLiteral("res/") + QTest::currentDataTag());

    const Run r = run(m_program, QStringList{"type=2", "path=" + m_two, "directory=" + dir} + extra);
    QCOMPARE(r.fault(), QString());
    // With no page made, the output is empty, the status is still 0 and no partial file stays in
    // the folder.
    if (!size.isValid()) {
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList());
        return;
    }
    // One path after the other, nothing between them.
    QCOMPARE(r.out, utf8(dir + "two-1.jpg" + dir + "two-2.jpg"));
    QVERIFY(pageLooksRight(QImage(dir + "two-1.jpg"), size, red));
    QVERIFY(pageLooksRight(QImage(dir + "two-2.jpg"), size, green));
}

// A document that opens but has no pages counts 0; whatever cannot be opened as a PDF without a
// password counts -1.
void TestPapyrant::pageCount_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("three pages") << "three.pdf" << QByteArray("3");
    QTest::newRow("no pages") << "zero.pdf" << QByteArray("0");
    QTest::newRow("locked") << "locked.pdf" << QByteArray("-1");
    QTest::newRow("missing") << "nothing-here.pdf" << QByteArray("-1");
    QTest::newRow("a folder") << "folder.pdf" << QByteArray("-1");
    QTest::newRow("text, not PDF") << "notes.pdf" << QByteArray("-1");
    QTest::newRow("empty file") << "empty.pdf" << QByteArray("-1");
}

void TestPapyrant::pageCount()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, expected);
    const Run r = run(m_program, {"path=" + at(file), "type=3"});
    // Failure to open is told by the printed number alone; the exit status is 0 in all rows.
    QCOMPARE(r.fault(), QString());
    QCOMPARE(r.out, expected);
}

// page= counts from 0, while the numbers in the file names of types 1 and 2 count from 1.
void TestPapyrant::singlePage_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("pixname");
    QTest::addColumn<QColor>("colour"); // invalid: no image is written
    QTest::addColumn<QSize>("size");

    // Page 5 of a three-page file falls back to page 0, the red one. 30 dpi is raised to 72, so 2
    // by 3 inches gives 144 by 216 pixels; unraised it would be 60 by 90.
    QTest::newRow("page beyond the end gives the first, 30 dpi raised to 72")
        << "three.pdf" << QStringList{"page=5", "resolution=30"} << "shot.png" << red
        << QSize(144, 216);
    // 2 * 144 = 288 and 3 * 144 = 432, so a resolution above 72 is used unchanged.
    QTest::newRow("second page at 144 dpi") << "three.pdf" << QStringList{"page=1", "resolution=144"}
                                            << "shot.png" << green << QSize(288, 432);
    QTest::newRow("last page as JPEG") << "three.pdf" << QStringList{"page=2", "resolution=72"}
                                       << "shot.jpg" << blue << QSize(144, 216);
    // Only a page past the end falls back to the first; a negative one gives no image.
    QTest::newRow("negative page") << "three.pdf" << QStringList{"page=-1"} << "shot.png"
                                   << QColor() << QSize();
    QTest::newRow("missing file") << "nothing-here.pdf" << QStringList{} << "shot.png" << QColor()
                                  << QSize();
    QTest::newRow("locked file") << "locked.pdf" << QStringList{} << "shot.png" << QColor()
                                 << QSize();
    // The value itself fits a 32-bit int, but two inches of it make 4000000000 pixels, more than
    // such an int can hold. The size has to be checked before it is used.
    QTest::newRow("absurd resolution") << "three.pdf" << QStringList{"resolution=2000000000"}
                                       << "shot.png" << QColor() << QSize();
}

void TestPapyrant::singlePage()
{
    QFETCH(QString, file);
    QFETCH(QStringList, extra);
    QFETCH(QString, pixname);
    QFETCH(QColor, colour);
    QFETCH(QSize, size);
    const QString work = freshFolder(QStringLiteral("single/") + QTest::currentDataTag());

    // A relative name is taken from the working directory.
    const Run r = run(m_program, QStringList{"type=4", "path=" + at(file), "pixname=" + pixname}
                          + extra,
                      60000, work);
    QCOMPARE(r.fault(), QString());
    // The name is printed whether or not an image was written, so the output does not tell success
    // from failure; only the file does.
    QCOMPARE(r.out, utf8(pixname));
    if (!colour.isValid()) {
        QVERIFY(!QFileInfo::exists(work + pixname));
        return;
    }
    QVERIFY(pageLooksRight(QImage(work + pixname), size, colour));
}

// Unlike type 4, a thumbnail that cannot be made leaves the output empty.
void TestPapyrant::thumbnail_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("image");

    QTest::newRow("first page") << "three.pdf" << true;
    QTest::newRow("missing") << "nothing-here.pdf" << false;
    QTest::newRow("locked") << "locked.pdf" << false;
    QTest::newRow("no pages") << "zero.pdf" << false;
    QTest::newRow("not a PDF") << "notes.pdf" << false;
}

void TestPapyrant::thumbnail()
{
    QFETCH(QString, file);
    QFETCH(bool, image);
    const Run r = run(m_program, {"path=" + at(file), "type=0"});
    QCOMPARE(r.fault(), QString());
    if (!image) {
        QCOMPARE(r.out, QByteArray());
        return;
    }
    // One unbroken line of standard Base64 holding a PNG.
    const QByteArray png = QByteArray::fromBase64(r.out);
    // Decoding skips characters that are not Base64, so a line break or a stray byte would go
    // unnoticed. Encoding the result again and comparing catches those, and missing padding too.
    QCOMPARE(png.toBase64(), r.out);
    QVERIFY(png.startsWith("\x89PNG"));
    // 144 by 216 pixels is the 2 by 3 inch page at 72 dpi.
    QVERIFY(pageLooksRight(QImage::fromData(png, "PNG"), QSize(144, 216), red));
}

void TestPapyrant::argumentWords_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QByteArray>("expected"); // "PNG": a thumbnail was written

    const QString three = at(QStringLiteral("three.pdf"));
    // The word holds path= twice. The value is what stands between the two, so three.pdf is
    // counted and elsewhere.pdf is never looked at.
    QTest::newRow("value ends at the key's next occurrence")
        << QStringList{"type=3", "path=" + three + "path=elsewhere.pdf"} << QByteArray("3");
    QTest::newRow("any order") << QStringList{"path=" + three, "type=3"} << QByteArray("3");
    // Type 9 would print nothing, so the 3 shows that the last type= was taken.
    QTest::newRow("later word wins") << QStringList{"type=9", "path=" + three, "type=3"}
                                     << QByteArray("3");
    // The leading dash is no option syntax; the key is simply found one character into the word.
    QTest::newRow("key anywhere in a word") << QStringList{"path=" + three, "-type=3"}
                                            << QByteArray("3");
    // The last word sets pixname and also type to 9, overriding the earlier type=3. Nothing is
    // printed.
    QTest::newRow("one word sets two keys")
        << QStringList{"path=" + three, "type=3", "pixname=x-type=9"} << QByteArray();
    // A missing type counts as 0, the thumbnail. So does one that is not a number, and Type=3 is
    // not seen as the key at all.
    QTest::newRow("type missing runs the thumbnail") << QStringList{"path=" + three}
                                                     << QByteArray("PNG");
    QTest::newRow("type not a number runs the thumbnail")
        << QStringList{"type=three", "path=" + three} << QByteArray("PNG");
    QTest::newRow("keys are case-sensitive") << QStringList{"Type=3", "path=" + three}
                                             << QByteArray("PNG");
    // A number that names no operation is no error: the output is empty and the status 0.
    QTest::newRow("type 9 does nothing") << QStringList{"type=9", "path=" + three} << QByteArray();
    QTest::newRow("negative type does nothing") << QStringList{"type=-1", "path=" + three}
                                                << QByteArray();
}

void TestPapyrant::argumentWords()
{
    QFETCH(QStringList, words);
    QFETCH(QByteArray, expected);
    const Run r = run(m_program, words);
    QCOMPARE(r.fault(), QString());
    // Only the signature is checked here, enough to tell that the thumbnail ran; its pixels are
    // covered by thumbnail.
    if (expected == "PNG")
        QVERIFY(QByteArray::fromBase64(r.out).startsWith("\x89PNG"));
    else
        QCOMPARE(r.out, expected);
}

void TestPapyrant::unwritableOrUnrenderable_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("mustNotExist");

    // plain.txt is a regular file, so no folder can be made below it, whatever rights the user
    // running the test has.
    const QString blocked = at(QStringLiteral("plain.txt/out/"));
    QTest::newRow("type 1 into a folder below a file")
        << QStringList{"type=1", "path=" + m_two, "directory=" + blocked} << QByteArray()
        << blocked + "two-1.jpg";
    QTest::newRow("type 2 into a folder below a file")
        << QStringList{"type=2", "path=" + m_two, "directory=" + blocked} << QByteArray()
        << blocked + "two-1.jpg";
    // Type 4 prints the image name although the image could not be saved.
    QTest::newRow("type 4 image below a file")
        << QStringList{"type=4", "path=" + m_two, "pixname=" + blocked + "x.png"}
        << utf8(blocked + "x.png") << blocked + "x.png";
    const QString hugeDir = at(QStringLiteral("huge-out/"));
    // 200 inches at 600 dpi is 120000 pixels a side, so here the rendering is what fails, not the
    // folder.
    QTest::newRow("type 1 page too large at 600 dpi")
        << QStringList{"type=1", "path=" + m_huge, "directory=" + hugeDir} << QByteArray()
        << hugeDir + "huge-1.jpg";
}

void TestPapyrant::unwritableOrUnrenderable()
{
    QFETCH(QStringList, words);
    QFETCH(QByteArray, expected);
    QFETCH(QString, mustNotExist);
    const Run r = run(m_program, words);
    QCOMPARE(r.fault(), QString());
    QCOMPARE(r.out, expected);
    QVERIFY(!QFileInfo::exists(mustNotExist));
    // The message is matched in the program's own spelling. Type 4 is left out, so these rows make
    // no claim about its standard error.
    if (!words.contains(QStringLiteral("type=4")))
        QVERIFY2(r.err.contains("Save Faild"), r.err.constData());
}

void TestPapyrant::joinImagesOrderAndPlacement()
{
    const QString folder = freshFolder(QStringLiteral("join/images"));
    const QString elsewhere = freshFolder(QStringLiteral("join/elsewhere"));
    // The page order must be a, B, c, d, which ignores case; by byte value B.JPG would come first.
    // The upper-case ending also has to be recognised as an image.
    QVERIFY(QxTest::writeFile(folder + "a.png", solidImage(red, QSize(200, 100), "PNG")));
    QVERIFY(QxTest::writeFile(folder + "B.JPG", solidImage(green, QSize(100, 300), "JPG")));
    QVERIFY(QxTest::writeFile(folder + "c.bmp", solidImage(blue, QSize(50, 50), "BMP")));
    QVERIFY(QxTest::writeFile(elsewhere + "y.png", solidImage(yellow, QSize(60, 20), "PNG")));
    // The linked image lies outside the folder, so its page can only come from following the link.
    QVERIFY(QFile::link(elsewhere + "y.png", folder + "d.png"));
    // Not joined: a folder with an image name, a hidden image, other files.
    QVERIFY(QDir().mkpath(folder + "x.jpg"));
    QVERIFY(QxTest::writeFile(folder + ".hidden.png", solidImage(red, QSize(10, 10), "PNG")));
    QVERIFY(QxTest::writeFile(folder + "notes.txt", "text"));

    const QString pdf = at(QStringLiteral("join/out.pdf"));
    const Run r = run(m_program, {"imgsFolderPath=" + folder, "type=5", "outputPath=" + pdf});
    QCOMPARE(r.fault(), QString());
    // Type 5 prints 0 when the PDF was made and 1 when it was not.
    QCOMPARE(r.out, QByteArray("0"));
    const Run count = run(m_program, {"type=3", "path=" + pdf});
    QCOMPARE(count.fault(), QString());
    // Four pages for the four images: one more would mean that the folder, the hidden file or the
    // text file was taken in.
    QCOMPARE(count.out, QByteArray("4"));

    // Pages are A4 (595 by 842 at 72 dpi); each image as large as fits,
    // centred, white along one axis only.
    const QString pages = freshFolder(QStringLiteral("join/pages"));
    // Rendering at 72 dpi makes one pixel one point, so the probes below can be given in page
    // coordinates.
    const Run render = run(m_program, {"type=2", "resolution=72", "path=" + pdf,
                                       "directory=" + pages});
    QCOMPARE(render.fault(), QString());
    QImage p[4];
    for (int i = 0; i < 4; ++i) {
        // The file numbers start at 1, the array at 0.
        p[i] = QImage(pages + QStringLiteral("out-%1.jpg").arg(i + 1));
        QCOMPARE(p[i].size(), QSize(595, 842));
    }
    struct Probe
    {
        int page, x, y;
        QColor colour;
    };
    // Each image is scaled by the smaller of 595 / width and 842 / height. For 200 by 100 that is
    // 595 / 200 = 2.975, giving 595 by 297.5 and a white band of about 272 above and below. For
    // 100 by 300 it is 842 / 300, giving about 281 by 842 with 157 white on each side. Probes lie
    // some pixels inside or outside these edges, so rounding does not matter.
    const Probe probes[] = {
        // wide: full width, 298 high from y 272
        {0, 297, 421, red}, {0, 8, 421, red}, {0, 587, 421, red},
        {0, 297, 250, white}, {0, 297, 592, white},
        // tall: full height, 281 wide from x 157
        {1, 297, 421, green}, {1, 297, 8, green}, {1, 297, 834, green},
        {1, 135, 421, white}, {1, 460, 421, white},
        // small square, enlarged: full width, from y 123 to 718
        {2, 297, 421, blue}, {2, 8, 421, blue}, {2, 297, 140, blue},
        {2, 297, 100, white}, {2, 297, 742, white},
        // through the link
        {3, 297, 421, yellow},
    };
    for (const Probe& pr : probes) {
        const QColor got = p[pr.page].pixelColor(pr.x, pr.y);
        // The tolerance is wider than elsewhere because the colours may have been through JPEG
        // twice, in the source image and in the rendered page.
        QVERIFY2(near(got, pr.colour, 40),
                 qPrintable(QStringLiteral("page %1 at %2,%3: %4")
                                .arg(pr.page + 1).arg(pr.x).arg(pr.y).arg(got.name())));
    }
}

void TestPapyrant::joinImagesFailures_data()
{
    // files: "name=kind" with kind red (a valid image), bad (not an image) or
    // huge (a header claiming 10 gigapixels); "-" for a folder that does not
    // exist. output: below the case's folder; "plain" puts it below a file.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QByteArray>("before"); // content at the output before the run
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("pages"); // pages of the result; -1: output as before

    const QByteArray stale("stale file from an earlier run");
    QTest::newRow("empty folder") << QStringList{} << "out.pdf" << QByteArray() << QByteArray("1")
                                  << -1;
    // The dash makes the case remove its images folder again, so the program is pointed at a path
    // that does not exist.
    QTest::newRow("missing folder") << QStringList{"-"} << "out.pdf" << QByteArray()
                                    << QByteArray("1") << -1;
    // The file holds a valid PNG under a text name, so it is the name that decides what is joined.
    QTest::newRow("only other files") << QStringList{"notes.txt=red"} << "out.pdf" << QByteArray()
                                      << QByteArray("1") << -1;
    // The earlier output must survive byte for byte, and its mere presence must not be taken for
    // success.
    QTest::newRow("no image decodes, older PDF kept and not reported")
        << QStringList{"a.png=bad", "b.jpg=bad"} << "out.pdf" << stale << QByteArray("1") << -1;
    // The header alone has to be enough to turn the image down, without the memory it asks for
    // being reserved.
    QTest::newRow("image claims 10 gigapixels") << QStringList{"big.bmp=huge"} << "out.pdf"
                                                << QByteArray() << QByteArray("1") << -1;
    // A file that cannot be decoded is passed over and the rest is joined: two files, one page,
    // and still a 0.
    QTest::newRow("first file not an image") << QStringList{"a.png=bad", "b.png=red"} << "out.pdf"
                                             << QByteArray() << QByteArray("0") << 1;
    QTest::newRow("older PDF replaced") << QStringList{"a.png=red", "b.png=red"} << "out.pdf"
                                        << stale << QByteArray("0") << 2;
    // The program does not create missing folders for the PDF, whereas type 1 does so for its
    // images.
    QTest::newRow("output folder missing") << QStringList{"a.png=red"} << "no/such/out.pdf"
                                           << QByteArray() << QByteArray("1") << -1;
    QTest::newRow("output folder is a file") << QStringList{"a.png=red"} << "plain"
                                             << QByteArray() << QByteArray("1") << -1;
}

void TestPapyrant::joinImagesFailures()
{
    QFETCH(QStringList, files);
    QFETCH(QString, output);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, expected);
    QFETCH(int, pages);

    const QString base = freshFolder(QStringLiteral("joinfail/") + QTest::currentDataTag());
    QString folder = base + "images";
    QDir().mkpath(folder);
    for (const QString& f : files) {
        if (f == QLatin1String("-")) {
            QDir(folder).removeRecursively();
            continue;
        }
        // Splits "a.png=bad" into the name a.png and the kind bad.
        const QString name = f.section(QLatin1Char('='), 0, 0);
        const QString kind = f.section(QLatin1Char('='), 1);
        QByteArray bytes;
        if (kind == QLatin1String("red"))
            bytes = solidImage(red, QSize(40, 30), "PNG");
        else if (kind == QLatin1String("huge"))
            bytes = hugeBmp();
        else
            bytes = "\x89PNG\r\n\x1a\n but nothing after the signature";
        QVERIFY(QxTest::writeFile(folder + QLatin1Char('/') + name, bytes));
    }
    const QString out =
        output == QLatin1String("plain") ? at(QStringLiteral("plain.txt/out.pdf")) : base + output;
    // An empty before means that no file is put there, which the check after the run relies on.
    if (!before.isEmpty())
        QVERIFY(QxTest::writeFile(out, before));

    const Run r = run(m_program, {"imgsFolderPath=" + folder, "type=5", "outputPath=" + out});
    QCOMPARE(r.fault(), QString());
    QCOMPARE(r.out, expected);
    if (pages < 0) {
        // After a failed run the output must be as it was: absent if it was absent, otherwise with
        // the same content.
        QCOMPARE(QFileInfo::exists(out), !before.isEmpty());
        if (!before.isEmpty())
            QCOMPARE(QxTest::readFile(out), before);
    } else {
        const Run count = run(m_program, {"type=3", "path=" + out});
        QCOMPARE(count.fault(), QString());
        QCOMPARE(count.out, QByteArray::number(pages));
    }
    // No temporary file is left beside the output.
    QStringList left = QDir(QFileInfo(out).absolutePath()).entryList(QDir::Files);
    // The PDF itself may stay; another file beside it fails the case. The images folder does not
    // show up because only files are listed.
    left.removeAll(QFileInfo(out).fileName());
    left.removeAll(QStringLiteral("plain.txt"));
    QCOMPARE(left, QStringList());
}

// With descriptor 1 closed, writing a result fails, and the program has to report this by status
// 255. Runs that have nothing to write still end with 0.
void TestPapyrant::closedStandardOutput_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("mustExist");
    QTest::addColumn<QStringList>("mustNotExist");

    const QString d = at(QStringLiteral("closed/"));
    QTest::newRow("type 0") << QStringList{"type=0", "path=" + m_three} << 255 << QStringList{}
                            << QStringList{};
    // Both images are there although the write failed, so type 1 saves all pages before it prints
    // their paths.
    QTest::newRow("type 1 keeps the pages saved")
        << QStringList{"type=1", "path=" + m_two, "directory=" + d + "t1/"} << 255
        << QStringList{d + "t1/two-1.jpg", d + "t1/two-2.jpg"} << QStringList{};
    // Type 2 prints each path after saving its page. The first write fails, so two-1.jpg exists
    // and two-2.jpg is never made.
    QTest::newRow("type 2 stops after the first page")
        << QStringList{"type=2", "resolution=20", "path=" + m_two, "directory=" + d + "t2/"} << 255
        << QStringList{d + "t2/two-1.jpg"} << QStringList{d + "t2/two-2.jpg"};
    // Resolution 0 gives no page and so no path to print; the closed output is never noticed.
    QTest::newRow("type 2 with nothing to write")
        << QStringList{"type=2", "resolution=0", "path=" + m_two, "directory=" + d + "t2z/"} << 0
        << QStringList{} << QStringList{};
    QTest::newRow("type 3") << QStringList{"type=3", "path=" + m_three} << 255 << QStringList{}
                            << QStringList{};
    QTest::newRow("type 4") << QStringList{"type=4", "path=" + m_three, "pixname=" + d + "p.png"}
                            << 255 << QStringList{d + "p.png"} << QStringList{};
    // The folder does not exist, but the 1 that would report this is itself output and cannot be
    // written, hence 255.
    QTest::newRow("type 5") << QStringList{"type=5", "imgsFolderPath=" + d + "none"} << 255
                            << QStringList{} << QStringList{};
    QTest::newRow("type 9") << QStringList{"type=9"} << 0 << QStringList{} << QStringList{};
}

void TestPapyrant::closedStandardOutput()
{
    QFETCH(QStringList, words);
    QFETCH(int, status);
    QFETCH(QStringList, mustExist);
    QFETCH(QStringList, mustNotExist);
    // Type 4 saves straight into this folder, so it has to be there before the run. The rows for
    // types 1 and 2 name subfolders of their own, so they do not see each other's files.
    QDir().mkpath(at(QStringLiteral("closed")));

    const Run r = runWithoutStdout(m_program, words);
    // The expected status is passed in because 255 is the right ending for most of these rows.
    QCOMPARE(r.fault(status), QString());
    for (const QString& f : mustExist)
        QVERIFY2(QFileInfo::exists(f), qPrintable(f));
    for (const QString& f : mustNotExist)
        QVERIFY2(!QFileInfo::exists(f), qPrintable(f));
}

void TestPapyrant::waitsWithoutArguments()
{
    // Started directly and not through run, which would close standard input and wait for an end
    // that must not come yet.
    QProcess proc;
    proc.start(m_program, QStringList());
    QVERIFY(proc.waitForStarted(10000));
    // Asked to end only once it listens for the request: before that, the
    // system ends it by the signal, however long its start takes.
    const auto catchesTerm = [&proc] {
        // The kernel lists the signals a process handles as a hexadecimal mask in the SigCgt line,
        // signal n at bit n - 1. SIGTERM is 15, so bit 14 is tested: a mask of 4000 gives 1.
        QFile status(QStringLiteral("/proc/%1/status").arg(proc.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("SigCgt:"))
                return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1) != 0;
        }
        return false;
    };
    // Also stops when the program has ended by itself, rather than polling for two minutes; the
    // wait after terminate then returns false and fails the case.
    QVERIFY(QTest::qWaitFor([&] { return catchesTerm() || proc.state() == QProcess::NotRunning; }, 120000));
    // For another second it must keep waiting, with no arguments and nothing sent to it.
    QVERIFY(!proc.waitForFinished(1000));
    proc.terminate();
    QVERIFY(proc.waitForFinished(10000));
    // A normal exit with status 0 means that the program handled SIGTERM and shut down; ended by
    // the signal itself it would show as a crash.
    QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
    QCOMPARE(proc.exitCode(), 0);
    QCOMPARE(proc.readAllStandardOutput(), QByteArray());
}

void TestPapyrant::needsNoDisplay()
{
    // Only the child gets this reduced environment. Without these variables it cannot be told of a
    // display or a platform plugin, yet the thumbnail has to be drawn.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    const Run r = run(m_program, {"type=0", "path=" + m_three}, 60000, QString(), env);
    QCOMPARE(r.fault(), QString());
    QVERIFY(QByteArray::fromBase64(r.out).startsWith("\x89PNG"));
}

// Supplies main with the application object Qt Test needs. The moc output is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestPapyrant)
#include "tst_papyrant.moc"
