/*
 * Runs Helper::initDBFiles on real files in the user's input folder and checks the rows it leaves
 * in file_info and folder_2_file, along with the console messages. The library is set up once and
 * shared by the tests; init() empties the rows and drops recorded messages before each test
 * function and each data row, so counts and positions start from zero. Each test writes its files,
 * imports them and reads the result through imported(), whose columns are addressed by number.
 */
#include "core/helper.h"
#include "library/records.h"
#include "tests/library/userlibrary.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

const QString kInput = QStringLiteral("qx0000004");

// The smallest GIF there is: decodable, but Qt has no GIF encoder.
const QByteArray kGif = QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c0000"
                                            "0000010001000002024401003b");

// The buffer writes straight into bytes and has to be open before save() can use it.
QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestImport : public QObject
{
    Q_OBJECT

private:
    UserLibrary m_lib;
    // Created only once the library is set up and released in cleanupTestCase(), so it covers just
    // the tests themselves.
    std::unique_ptr<QxTest::MessageRecorder> m_messages;

    QString inputFolder() const { return m_lib.userFolder() + QStringLiteral("/My Folder/My Input Files/"); }

    // The stored rows of the import, in insert order.
    QList<QVariantList> imported()
    {
        // The inner join leaves out a file without a folder link, so the row count proves that
        // both rows were written. Positions 0 to 7 come from the file and 8 to 11 from the link;
        // both parts have an updatestatus, at 7 and 11.
        return m_lib.rows(QStringLiteral(
            "SELECT b.file_name, b.file_suffix, b.file_size, b.file_path, b.file_thumb_base, b.create_date, "
            "typeof(b.cloud_file_id), b.updatestatus, a.folder_id, a.status, a.sync_flag, a.updatestatus "
            "FROM file_info b JOIN folder_2_file a ON a.file_id = b.id ORDER BY b.id;"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_lib.setUp());
        m_messages.reset(new QxTest::MessageRecorder);
    }
    void cleanupTestCase() { m_messages.reset(); }
    void init()
    {
        m_lib.clearRows();
        m_messages->take();
    }

    // An image becomes a live, not uploaded, pending record with a
    // thumbnail in its own format; missing paths leave no trace.
    void importsFilesOfTheUserFolder()
    {
        const QString photo = inputFolder() + QStringLiteral("photo.PNG");
        const QString jpeg = inputFolder() + QStringLiteral("scan.jpeg");
        QVERIFY(QxTest::writeFile(photo, pngBytes(400, 300)));
        QImage picture(50, 100, QImage::Format_RGB32);
        picture.fill(Qt::darkRed);
        QVERIFY(picture.save(jpeg, "JPEG"));

        // The missing path stands between two good ones, which shows that it is skipped without
        // ending the import.
        Helper::initDBFiles({photo, inputFolder() + QStringLiteral("missing.png"), jpeg}, kInput);
        const auto rows = imported();
        QCOMPARE(rows.size(), 2);
        const QVariantList& first = rows.at(0);
        QCOMPARE(first.at(0).toString(), QStringLiteral("photo.PNG"));
        QCOMPARE(first.at(1).toString(), QStringLiteral("PNG"));
        QCOMPARE(first.at(2).toString(), QString::number(QFileInfo(photo).size() / 1024.0, 'g', 6));
        QCOMPARE(first.at(3).toString(), QStringLiteral("/My Folder/My Input Files/photo.PNG"));
        QVERIFY(first.at(5).toString().contains(
            QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))));
        // The column holds text, not NULL, even though the file has no cloud copy yet.
        QCOMPARE(first.at(6).toString(), QStringLiteral("text"));
        QCOMPARE(first.at(7).toInt(), 1);
        QCOMPARE(first.at(8).toString(), kInput);
        QCOMPARE(first.at(9).toInt(), 0);
        QCOMPARE(first.at(10).toInt(), 1);
        QCOMPARE(first.at(11).toInt(), 1);

        // The thumbnail fits the configured box (200 x 200) in the file's format.
        QByteArray png = QByteArray::fromBase64(first.at(4).toByteArray());
        QBuffer buffer(&png);
        QImageReader reader(&buffer);
        QCOMPARE(reader.format(), QByteArray("png"));
        // 400 x 300 is halved to fit the width of the box, which gives 200 x 150 with the
        // proportions kept.
        QCOMPARE(reader.size(), QSize(200, 150));

        QCOMPARE(rows.at(1).at(0).toString(), QStringLiteral("scan.jpeg"));
        // A JPEG stream starts with these two bytes, so the second thumbnail was not turned into a
        // PNG.
        QVERIFY(QByteArray::fromBase64(rows.at(1).at(4).toByteArray()).startsWith("\xff\xd8"));
    }

    // Files that give no picture, or no encodable one, still enter the
    // library, with an empty thumbnail.
    void filesWithoutThumbnail_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("console");
        QTest::newRow("upper-case PDF") << QStringLiteral("Report.PDF") << QByteArray("%PDF-1.4 not really")
                                        << QStringLiteral("PDF") << QStringLiteral("pix not support.....");
        QTest::newRow("document") << QStringLiteral("notes.docx") << QByteArray("PK\x03\x04")
                                  << QStringLiteral("DOCX") << QStringLiteral("pix not support.....");
        // This one fails later than the others: the picture loads but cannot be written as GIF,
        // hence the different message.
        QTest::newRow("gif has no encoder") << QStringLiteral("anim.gif") << kGif << QStringLiteral("GIF")
                                            << QStringLiteral("fileData isEmpty.....");
        // Without a dot the whole file name, in upper case, serves as the suffix. The dot in the
        // folder name "a.b" must not be taken for the start of one.
        QTest::newRow("no dot in the name") << QStringLiteral("a.b/noext") << QByteArray("x")
                                            << QStringLiteral("NOEXT") << QStringLiteral("pix not support.....");
    }
    void filesWithoutThumbnail()
    {
        QFETCH(QString, relative);
        QFETCH(QByteArray, content);
        QFETCH(QString, suffix);
        QFETCH(QString, console);
        const QString path = inputFolder() + relative;
        QVERIFY(QxTest::writeFile(path, content));

        Helper::initDBFiles({path}, kInput);
        const auto rows = imported();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).at(1).toString(), suffix);
        QCOMPARE(rows.at(0).at(4).toString(), QString());
        QCOMPARE(rows.at(0).at(3).toString(), QStringLiteral("/My Folder/My Input Files/") + relative);
        QVERIFY2(m_messages->take().join(QLatin1Char('\n')).contains(console), qPrintable(console));
    }

    // Sizes are kilobytes in the general number format.
    void sizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // Bytes divided by 1024 with six significant digits: 1536 gives 1.5 and 5000 gives
        // 4.8828125, cut to 4.88281. A gigabyte is 1048576 kilobytes, seven digits, so the text
        // switches to an exponent.
        QTest::newRow("empty") << qint64(0) << QStringLiteral("0");
        QTest::newRow("one and a half") << qint64(1536) << QStringLiteral("1.5");
        QTest::newRow("six digits") << qint64(5000) << QStringLiteral("4.88281");
        QTest::newRow("a gigabyte") << qint64(1073741824) << QStringLiteral("1.04858e+06");
    }
    void sizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        const QString path = inputFolder() + QStringLiteral("sized.bin");
        {
            // The inner block closes the file before the import looks at its size.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(file.resize(bytes)); // sparse: takes no space
        }
        Helper::initDBFiles({path}, kInput);
        // Removed before the comparison, because a failing QCOMPARE leaves the function at once
        // and the file would stay behind.
        QFile::remove(path);
        // value() gives an empty default when no row was imported, so that case shows up as a
        // failed comparison and not as an index out of range.
        QCOMPARE(imported().value(0).value(2).toString(), text);
    }

    void nothingToImport()
    {
        Helper::initDBFiles({}, kInput);
        Helper::initDBFiles({inputFolder() + QStringLiteral("none.png")}, kInput);
        QVERIFY(imported().isEmpty());
    }
};

QTEST_MAIN(TestImport)
#include "tst_import.moc"
