/*
 * Checks PdfUtils, the folder listing and saveJpeg by calling them in process and comparing sizes,
 * pixels, messages and bytes. Qt Test runs initTestCase first, which writes a two-page PDF and a
 * locked copy of it into the temporary folder the slots share. Later slots open those two files or
 * write their own beside them, so file names must stay distinct between slots. Slots with a _data
 * partner run once for every row that partner adds.
 */
#include "papyrant/jpegfile.h"
#include "papyrant/pdfutils.h"
#include "tests/papyrant/papyrantfixtures.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace PapyrantFixture;

// The document class in process, for what the command line cannot show:
// members no command calls, exact messages, pages drawn from a list.
class TestPdfUtils : public QObject
{
    Q_OBJECT

private:
    QString at(const QString& name) const { return m_dir.filePath(name); }
    // Saves a picture of one colour and returns its path, or an empty string when saving fails.
    // The file type follows from the suffix in name.
    QString image(const QString& name, const QColor& colour, const QSize& size = QSize(40, 20))
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(colour);
        const QString path = at(name);
        return img.save(path) ? path : QString();
    }

    // Removed with its contents when the test object goes. QVERIFY(m_dir.isValid()) must come
    // before anything is written through at().
    QTemporaryDir m_dir;
    QString m_pdf;
    QString m_locked;

private slots:
    void initTestCase();
    void openedDocument();
    void lockedDocument();
    void cmykCorrection_data();
    void cmykCorrection();
    void imageFilesOfFolder();
    void imagesToPdfPages();
    void imagesToPdfMessages();
    void printPageJpeg_data();
    void printPageJpeg();
};

void TestPdfUtils::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_pdf = at(QStringLiteral("two.pdf"));
    m_locked = at(QStringLiteral("locked.pdf"));
    QVERIFY(writeColourPdf(m_pdf, {Qt::red, Qt::blue}));
    // The locked copy is made from m_pdf, so the plain file has to be written first.
    QVERIFY(lockPdf(m_pdf, m_locked));
}

void TestPdfUtils::openedDocument()
{
    PdfUtils pdf(m_pdf);
    QCOMPARE(pdf.getNumPages(), 2);
    // Pages count from 0: 1 is the second, blue page, and 2 is already past the end and gives the
    // invalid size.
    QCOMPARE(pdf.getPageSize(1), QSize(144, 216));
    QCOMPARE(pdf.getPageSize(2), QSize(-1, -1));

    // The resolutions differ across and down, so swapped arguments would show: 144 * 36 / 72 gives
    // 72 pixels of width, 216 * 72 / 72 gives 216 of height.
    const QImage page = pdf.getPdfImage(1, 36, 72);
    QCOMPARE(page.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(page.size(), QSize(72, 216));
    QCOMPARE(page.pixelColor(10, 100), QColor(Qt::blue));
    // Unpainted parts come out opaque white.
    QCOMPARE(page.pixelColor(60, 100), QColor(Qt::white));

    // A null image answers a page past the end, a negative page, and a zero or negative
    // resolution. The last case would need 144 * 100000 / 72 = 200000 by 300000 pixels.
    QVERIFY(pdf.getPdfImage(2, 72, 72).isNull());
    QVERIFY(pdf.getPdfImage(-1, 72, 72).isNull());
    QVERIFY(pdf.getPdfImage(0, 0, 72).isNull());
    QVERIFY(pdf.getPdfImage(0, 72, -72).isNull());
    QVERIFY(pdf.getPdfImage(0, 100000, 100000).isNull());
}

void TestPdfUtils::lockedDocument()
{
    // Rendering is asked for first here, so a file that cannot be opened has to be handled by
    // getPdfImage itself and not just after a page count. A locked file and a missing one give the
    // same answers.
    PdfUtils pdf(m_locked);
    QVERIFY(pdf.getPdfImage(0, 72, 72).isNull());
    QCOMPARE(pdf.getNumPages(), -1);
    QCOMPARE(pdf.getPageSize(0), QSize(-1, -1));
    PdfUtils missing(at(QStringLiteral("nothing.pdf")));
    QCOMPARE(missing.getNumPages(), -1);
    QVERIFY(missing.getPdfImage(0, 72, 72).isNull());
}

void TestPdfUtils::cmykCorrection_data()
{
    QTest::addColumn<QRgb>("in");
    QTest::addColumn<QRgb>("out");

    QTest::newRow("black unchanged") << qRgb(0, 0, 0) << qRgb(0, 0, 0);
    QTest::newRow("white unchanged") << qRgb(255, 255, 255) << qRgb(255, 255, 255);
    // The expected 25 is a tenth of 255, 25.5, with the fraction dropped. Channels already at 255
    // stay there.
    QTest::newRow("red loses 90% of the other inks") << qRgb(255, 0, 0) << qRgb(255, 25, 25);
    QTest::newRow("cyan") << qRgb(0, 255, 255) << qRgb(25, 255, 255);
    // The colour values are not multiplied by alpha: blue stays 255 at alpha 100.
    QTest::newRow("alpha kept") << qRgba(0, 0, 255, 100) << qRgba(25, 25, 255, 100);
}

void TestPdfUtils::cmykCorrection()
{
    QFETCH(QRgb, in);
    QFETCH(QRgb, out);
    QImage img(3, 2, QImage::Format_ARGB32);
    // fromRgba keeps the alpha of the value; building a QColor straight from a QRgb would drop it
    // and break the alpha row.
    img.fill(QColor::fromRgba(in));
    const QImage result = PdfUtils::applyCMYKCorrection(img);
    QCOMPARE(result.format(), QImage::Format_ARGB32);
    QCOMPARE(result.size(), img.size());
    // This is the last pixel of the last line, so a loop that ends one column or one line early is
    // noticed.
    QCOMPARE(result.pixel(2, 1), out);
}

void TestPdfUtils::imageFilesOfFolder()
{
    const QString folder = at(QStringLiteral("listing"));
    // A folder with an image suffix, which must not be listed.
    QVERIFY(QDir().mkpath(folder + "/x.jpg"));
    // Listing goes by names, not by content.
    for (const char* name : {"b.jpg", "C.gif", "a.PNG", "d.Jpeg", ".hidden.png", "e.txt", "f.pdf"})
        QVERIFY(QxTest::writeFile(folder + '/' + name, "x"));
    // A link counts under its own name and suffix, next to the file it points at.
    QVERIFY(QFile::link(folder + "/b.jpg", folder + "/link.bmp"));

    // The order ignores case: by character code C.gif would come before a.PNG. The hidden file,
    // the other suffixes and the folder x.jpg are left out.
    const QStringList expected = {folder + "/a.PNG", folder + "/b.jpg", folder + "/C.gif",
                                  folder + "/d.Jpeg", folder + "/link.bmp"};
    QCOMPARE(getAllImageFilesInFolder(folder), expected);
    QCOMPARE(getAllImageFilesInFolder(folder + "/missing"), QStringList());
    // QDir takes an empty path for the current folder, so this makes sure that folder is not
    // listed by accident.
    QCOMPARE(getAllImageFilesInFolder(QString()), QStringList());
}

void TestPdfUtils::imagesToPdfPages()
{
    const QString red = image(QStringLiteral("r.png"), Qt::red);
    const QString bad = at(QStringLiteral("bad.png"));
    QVERIFY(QxTest::writeFile(bad, "not an image"));
    const QString out = at(QStringLiteral("pages.pdf"));

    // Expected messages have to be announced before the call that logs them, and one that does not
    // arrive fails the test. The pattern leaves the path open.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to load image:"));
    // The same file twice gives two pages; the unreadable one none.
    QCOMPARE(PdfUtils::imagesToPdf({bad, red, red}, out), 0);
    // One unreadable picture does not make the whole call fail: it returns 0 and the two readable
    // entries become pages.
    QCOMPARE(PdfUtils(out).getNumPages(), 2);
    const QImage first = PdfUtils(out).getPdfImage(0, 36, 36);
    QVERIFY(!first.isNull());
    // The middle of the page is sampled, so margins or blended edge pixels do not matter.
    QVERIFY(near(first.pixelColor(first.width() / 2, first.height() / 2), Qt::red));
}

void TestPdfUtils::imagesToPdfMessages()
{
    const QString bad = at(QStringLiteral("bad2.png"));
    QVERIFY(QxTest::writeFile(bad, "not an image"));
    const QString out = at(QStringLiteral("messages.pdf"));

    QTest::ignoreMessage(QtWarningMsg, "No image paths provided.");
    // 1 is the failure result, here for an empty list.
    QCOMPARE(PdfUtils::imagesToPdf({}, out), 1);

    // A plain string must match the whole message, including the quotation marks around the path.
    QTest::ignoreMessage(QtWarningMsg, qPrintable("Failed to load image: \"" + bad + "\""));
    QTest::ignoreMessage(QtCriticalMsg, qPrintable("Failed to create PDF: \"" + out + "\""));
    QCOMPARE(PdfUtils::imagesToPdf({bad}, out), 1);
    // When no picture could be loaded, no file may be left at the output path.
    QVERIFY(!QFile::exists(out));

    const QString red = image(QStringLiteral("r2.png"), Qt::red);
    // The picture is fine here but the target folder does not exist, so the failure comes at a
    // later stage and has its own message.
    QTest::ignoreMessage(QtWarningMsg, "Failed to initialize painter for PDF creation.");
    QCOMPARE(PdfUtils::imagesToPdf({red}, at(QStringLiteral("no/such/folder/x.pdf"))), 1);

    QTest::ignoreMessage(QtDebugMsg, qPrintable("Successfully created PDF: \"" + out + "\""));
    // The same path that failed above now succeeds.
    QCOMPARE(PdfUtils::imagesToPdf({red}, out), 0);
}

void TestPdfUtils::printPageJpeg_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("alpha");

    // The formats travel as int and are cast back to QImage::Format in printPageJpeg.
    QTest::newRow("opaque page") << int(QImage::Format_RGB32) << 255;
    QTest::newRow("premultiplied page") << int(QImage::Format_ARGB32_Premultiplied) << 255;
    QTest::newRow("premultiplied, translucent") << int(QImage::Format_ARGB32_Premultiplied) << 90;
    QTest::newRow("straight alpha, translucent") << int(QImage::Format_ARGB32) << 90;
    QTest::newRow("grey, through the toolkit") << int(QImage::Format_Grayscale8) << 255;
}

// Page images are encoded without the toolkit's encoder for speed; the files
// must be the ones that encoder would have written.
void TestPdfUtils::printPageJpeg()
{
    QFETCH(int, format);
    QFETCH(int, alpha);
    // Neither side is a multiple of 8, so the JPEG blocks at the right and lower edges are partly
    // filled: 37 is 4 * 8 + 5 and 23 is 2 * 8 + 7.
    QImage img(37, 23, QImage::Format_ARGB32);
    // The red and green ramps stay within a byte, 36 * 7 = 252 and 22 * 11 = 242; the product
    // reaches 36 * 22 = 792 and needs the remainder.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgba(x * 7, y * 11, (x * y) % 256, alpha));
    img = img.convertToFormat(QImage::Format(format));
    // The density is stored in the JPEG header, so the byte comparison covers it too. 600 / 0.0254
    // is 23622 when rounded.
    img.setDotsPerMeterX(23622); // 600 dpi
    img.setDotsPerMeterY(23622);

    const QString ours = at(QStringLiteral("ours.jpg"));
    const QString toolkits = at(QStringLiteral("toolkit.jpg"));
    QVERIFY(saveJpeg(img, ours, 95));
    QVERIFY(img.save(toolkits, "JPG", 95));
    // Both files are written at quality 95 and compared byte for byte, headers included.
    QCOMPARE(QxTest::readFile(ours), QxTest::readFile(toolkits));

    QVERIFY(!saveJpeg(img, at(QStringLiteral("no/such/folder/x.jpg")), 95));
    // A null image has to be refused before a file is made, which the next line checks.
    QVERIFY(!saveJpeg(QImage(), at(QStringLiteral("null.jpg")), 95));
    QVERIFY(!QFile::exists(at(QStringLiteral("null.jpg"))));
}

// QTEST_MAIN supplies main() and the application object. The .moc include after it is needed
// because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPdfUtils)
#include "tst_pdfutils.moc"
