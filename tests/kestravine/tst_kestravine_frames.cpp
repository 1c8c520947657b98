#include "kestravine/jpegstrips.h"
#include "kestravine/pagepipeline.h"
#include "kestravine/partfiles.h"
#include "kestravine/sanesession.h"

#include <QImageWriter>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Reading pages into images: frames are read into buffers the session
// reuses from page to page, and one-frame pages become images over those
// buffers. What can go wrong: a page read into a buffer an earlier image
// still shows, a line padding taken for pixels, a frame of unknown length
// cut short or a short frame taken for a whole page.
// Reading pages in strips that are encoded as they come: a strip handed on
// before its lines are in, lines landing in the wrong strip, strips joined
// into a file that decodes to other pixels than the page encoded whole, or
// a page broken off that still leaves a file.
namespace {

// One backend page: every byte a function of the page, line and offset, so
// an image showing another page's bytes does not match.
struct PageShape
{
    SANE_Frame format = SANE_FRAME_RGB;
    int depth = 8;
    int width = 0;
    int lines = 0;
    int padding = 0;       // bytes after the pixels of each line
    bool announceLines = true; // false: lines -1, as a hand scanner gives
    int linesSent = -1;    // fewer than lines: the backend ends early
    int readLimit = 4093;  // at most this many bytes a read, an odd number
    // What a read gives after the last byte: the end of the page, or an
    // error the backend reports only then.
    SANE_Status endStatus = SANE_STATUS_EOF;
};

uchar patternByte(int page, int line, int offset)
{
    return uchar((page * 73 + line * 31 + offset * 7) & 0xff);
}

int bytesPerLine(const PageShape& s)
{
    const int channels = s.format == SANE_FRAME_RGB ? 3 : 1;
    return (s.width * channels * s.depth + 7) / 8 + s.padding;
}

// Gives pages of one shape, one after another; only what reading a page
// calls does anything.
class PagesApi : public ISaneApi
{
public:
    explicit PagesApi(const PageShape& shape) : m_shape(shape) {}

    SANE_Status init(SANE_Int*) override { return SANE_STATUS_GOOD; }
    void exit() override {}
    SANE_Status getDevices(const SANE_Device***, SANE_Bool) override { return SANE_STATUS_UNSUPPORTED; }
    SANE_Status open(SANE_String_Const, SANE_Handle*) override { return SANE_STATUS_UNSUPPORTED; }
    void close(SANE_Handle) override {}
    const SANE_Option_Descriptor* optionDescriptor(SANE_Handle, SANE_Int) override { return nullptr; }
    SANE_Status controlOption(SANE_Handle, SANE_Int, SANE_Action, void*, SANE_Int*) override
    {
        return SANE_STATUS_UNSUPPORTED;
    }
    SANE_Status parameters(SANE_Handle, SANE_Parameters* p) override
    {
        p->format = m_shape.format;
        p->last_frame = SANE_TRUE;
        p->bytes_per_line = bytesPerLine(m_shape);
        p->pixels_per_line = m_shape.width;
        p->lines = m_shape.announceLines ? m_shape.lines : -1;
        p->depth = m_shape.depth;
        return SANE_STATUS_GOOD;
    }
    SANE_Status start(SANE_Handle) override
    {
        ++m_page;
        m_sent = 0;
        return SANE_STATUS_GOOD;
    }
    SANE_Status read(SANE_Handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length) override
    {
        const int bpl = bytesPerLine(m_shape);
        const qint64 total = qint64(bpl) * (m_shape.linesSent >= 0 ? m_shape.linesSent : m_shape.lines);
        *length = 0;
        if (m_sent >= total)
            return m_shape.endStatus;
        const int n = int(qMin<qint64>(qMin(maxLength, m_shape.readLimit), total - m_sent));
        for (int i = 0; i < n; ++i, ++m_sent)
            data[i] = patternByte(m_page, int(m_sent / bpl), int(m_sent % bpl));
        *length = n;
        return SANE_STATUS_GOOD;
    }
    void cancel(SANE_Handle) override {}

private:
    PageShape m_shape;
    int m_page = 0;
    qint64 m_sent = 0;
};

// Whether every pixel of image is what the backend sent for page (padding
// bytes are not pixels).
bool showsPage(const QImage& image, const PageShape& s, int page, QString* why)
{
    if (image.width() != s.width || image.height() != s.lines) {
        *why = QStringLiteral("size %1 x %2").arg(image.width()).arg(image.height());
        return false;
    }
    for (int y = 0; y < s.lines; ++y) {
        for (int x = 0; x < s.width; ++x) {
            int expected;
            int actual;
            if (s.depth == 1) {
                // SANE: a set bit is black; the image keeps it as colour index 1.
                const int bit = (patternByte(page, y, x / 8) >> (7 - x % 8)) & 1;
                expected = bit ? 0 : 255;
                actual = qGray(image.pixel(x, y));
            } else if (s.format == SANE_FRAME_RGB) {
                expected = qRgb(patternByte(page, y, x * 3), patternByte(page, y, x * 3 + 1),
                                patternByte(page, y, x * 3 + 2));
                actual = int(image.pixel(x, y) & 0xffffff);
                expected &= 0xffffff;
            } else {
                expected = patternByte(page, y, x);
                actual = qGray(image.pixel(x, y));
            }
            if (expected != actual) {
                *why = QStringLiteral("pixel %1,%2 is %3, not %4").arg(x).arg(y).arg(actual, 0, 16).arg(expected, 0, 16);
                return false;
            }
        }
    }
    return true;
}

// The columns that every table of page shapes starts with.
void addShapeColumns()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("padding");
}

PageShape fetchShape()
{
    QFETCH(int, format);
    QFETCH(int, width);
    QFETCH(int, lines);
    QFETCH(int, padding);
    PageShape shape;
    shape.format = SANE_Frame(format);
    shape.width = width;
    shape.lines = lines;
    shape.padding = padding;
    return shape;
}

// The page as an image, made from the bytes the backend sends.
QImage patternImage(const PageShape& s, int page)
{
    QImage image(s.width, s.lines, s.format == SANE_FRAME_RGB ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    const int bytes = s.width * (s.format == SANE_FRAME_RGB ? 3 : 1);
    for (int y = 0; y < s.lines; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < bytes; ++x)
            line[x] = patternByte(page, y, x);
    }
    return image;
}

// What Qt's own JPEG writer makes of an image, decoded again.
QImage throughQtJpeg(const QImage& image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(PageWriter::kJpegQuality);
    return writer.write(image) ? QImage::fromData(buffer.data(), "jpg") : QImage();
}

// Keeps the strips it is given, each in memory of its own, and notes the
// order in which they are reported read.
class KeepingSink : public LineSink
{
public:
    explicit KeepingSink(int stripLines) : m_stripLines(stripLines) {}

    bool takes(const SANE_Parameters& p) override
    {
        m_params = p;
        return p.lines > 0 && p.depth == 8;
    }
    uchar* strip(int, int* lines) override
    {
        *lines = m_stripLines;
        strips.emplace_back(size_t(m_stripLines) * size_t(m_params.bytes_per_line), uchar(0xAA));
        return strips.back().data();
    }
    void stripRead(int index) override { order << index; }

    // The lines as they landed, strip after strip, cut to the page.
    QByteArray lines() const
    {
        QByteArray all;
        for (const auto& strip : strips)
            all.append(reinterpret_cast<const char*>(strip.data()), int(strip.size()));
        all.truncate(m_params.lines * m_params.bytes_per_line);
        return all;
    }

    std::vector<std::vector<uchar>> strips;
    QList<int> order;

private:
    int m_stripLines;
    SANE_Parameters m_params{};
};

QByteArray sentBytes(const PageShape& s, int page, int lines)
{
    const int bpl = bytesPerLine(s);
    QByteArray out(lines * bpl, Qt::Uninitialized);
    for (int i = 0; i < out.size(); ++i)
        out[i] = char(patternByte(page, i / bpl, i % bpl));
    return out;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

class TestKestravineFrames : public QObject
{
    Q_OBJECT

private slots:
    void pagesKeepTheirOwnPixels_data();
    void pagesKeepTheirOwnPixels();
    void shortFrameIsAnError_data();
    void shortFrameIsAnError();
    void stripsDecodeAsOnePiece_data();
    void stripsDecodeAsOnePiece();
    void linesLandInTheirStrips_data();
    void linesLandInTheirStrips();
    void pipelineWritesEveryPage_data();
    void pipelineWritesEveryPage();
    void brokenOffPageLeavesNoFile_data();
    void brokenOffPageLeavesNoFile();
    void pageRunningOnIsRefused_data();
    void pageRunningOnIsRefused();
    void pagesKeepTheUmask_data();
    void pagesKeepTheUmask();
    void namesLeadingOutAreRefused_data();
    void namesLeadingOutAreRefused();
    void leftoverPartFiles_data();
    void leftoverPartFiles();
};

void TestKestravineFrames::pagesKeepTheirOwnPixels_data()
{
    addShapeColumns();
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("announceLines");

    // Lines of 3 * 101 bytes: not a multiple of 4, as Qt would lay them out.
    QTest::newRow("colour, odd line length") << int(SANE_FRAME_RGB) << 101 << 37 << 0 << 8 << true;
    QTest::newRow("colour, padded lines") << int(SANE_FRAME_RGB) << 64 << 20 << 5 << 8 << true;
    QTest::newRow("grey, padded lines") << int(SANE_FRAME_GRAY) << 50 << 30 << 3 << 8 << true;
    QTest::newRow("line art") << int(SANE_FRAME_GRAY) << 45 << 21 << 1 << 1 << true;
    // More than one read buffer's worth, length not known in advance.
    QTest::newRow("colour, hand scanner, 600 KB") << int(SANE_FRAME_RGB) << 1000 << 200 << 0 << 8 << false;
    QTest::newRow("grey, hand scanner, a few lines") << int(SANE_FRAME_GRAY) << 33 << 7 << 0 << 8 << false;
}

void TestKestravineFrames::pagesKeepTheirOwnPixels()
{
    QFETCH(int, depth);
    QFETCH(bool, announceLines);
    PageShape shape = fetchShape();
    shape.depth = depth;
    shape.announceLines = announceLines;
    PagesApi api(shape);
    SaneSession session(api, reinterpret_cast<SANE_Handle>(1));
    const std::atomic_bool never{false};
    QString why;

    // Pages held on to while more are read, as images wait for their
    // encoder while the scanner reads on: none may show a later page.
    const auto readNext = [&]() {
        QImage image;
        if (api.start(nullptr) != SANE_STATUS_GOOD || session.readPage(&image, never, {}) != SANE_STATUS_GOOD)
            return QImage();
        return image;
    };
    std::vector<QImage> held;
    for (int page = 1; page <= 4; ++page)
        held.push_back(readNext());
    for (int page = 1; page <= 4; ++page)
        QVERIFY2(showsPage(held[size_t(page - 1)], shape, page, &why), qPrintable(QStringLiteral("page %1: %2").arg(page).arg(why)));

    // Let go of some, so their buffers are taken again, and read on.
    held.erase(held.begin(), held.begin() + 3);
    for (int page = 5; page <= 7; ++page) {
        const QImage image = readNext();
        QVERIFY2(showsPage(image, shape, page, &why), qPrintable(QStringLiteral("page %1: %2").arg(page).arg(why)));
        held.push_back(image);
    }
    QVERIFY2(showsPage(held.front(), shape, 4, &why), qPrintable(QStringLiteral("page 4: %1").arg(why)));
}

void TestKestravineFrames::shortFrameIsAnError_data()
{
    QTest::addColumn<int>("linesSent");
    QTest::newRow("no data at all") << 0;
    QTest::newRow("half the page") << 10;
    QTest::newRow("one line missing") << 19;
}

void TestKestravineFrames::shortFrameIsAnError()
{
    QFETCH(int, linesSent);
    PageShape shape;
    shape.width = 64;
    shape.lines = 20;
    shape.linesSent = linesSent;
    PagesApi api(shape);
    SaneSession session(api, reinterpret_cast<SANE_Handle>(1));
    const std::atomic_bool never{false};
    QCOMPARE(api.start(nullptr), SANE_STATUS_GOOD);
    QImage image;
    QCOMPARE(session.readPage(&image, never, {}), SANE_STATUS_IO_ERROR);
    QVERIFY(image.isNull());
}

void TestKestravineFrames::stripsDecodeAsOnePiece_data()
{
    addShapeColumns();
    QTest::newRow("colour, one pixel") << int(SANE_FRAME_RGB) << 1 << 1 << 0;
    QTest::newRow("colour, blocks cut at both edges") << int(SANE_FRAME_RGB) << 101 << 37 << 0;
    QTest::newRow("colour, strips filled exactly") << int(SANE_FRAME_RGB) << 64 << 128 << 0;
    // More strips than restart marker numbers: the numbers wrap.
    QTest::newRow("colour, eleven strips") << int(SANE_FRAME_RGB) << 45 << 64 * 10 + 5 << 0;
    QTest::newRow("colour, padded lines") << int(SANE_FRAME_RGB) << 30 << 150 << 7;
    QTest::newRow("grey, blocks cut at both edges") << int(SANE_FRAME_GRAY) << 13 << 11 << 0;
    QTest::newRow("grey, eleven strips, padded") << int(SANE_FRAME_GRAY) << 77 << 64 * 10 + 1 << 3;
}

void TestKestravineFrames::stripsDecodeAsOnePiece()
{
    const PageShape shape = fetchShape();
    const QByteArray sent = sentBytes(shape, 1, shape.lines);
    const int bpl = bytesPerLine(shape);

    JpegStrips jpeg(shape.width, shape.lines, shape.format == SANE_FRAME_RGB ? 3 : 1, PageWriter::kJpegQuality, 300);
    QCOMPARE(jpeg.stripCount(), (shape.lines + jpeg.stripLines() - 1) / jpeg.stripLines());
    // Last strip first: strips are encoded in whatever order they finish.
    for (int strip = jpeg.stripCount() - 1; strip >= 0; --strip)
        QVERIFY(jpeg.encodeStrip(strip, reinterpret_cast<const uchar*>(sent.constData()) + strip * jpeg.stripLines() * bpl, bpl));
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    QVERIFY(jpeg.writeTo(&file));

    const QImage decoded = QImage::fromData(file.data(), "jpg");
    QVERIFY(!decoded.isNull());
    QCOMPARE(decoded.size(), QSize(shape.width, shape.lines));
    QCOMPARE(decoded, throughQtJpeg(patternImage(shape, 1)));
    QCOMPARE(decoded.dotsPerMeterX(), qRound(300 / 0.0254));
}

void TestKestravineFrames::linesLandInTheirStrips_data()
{
    addShapeColumns();
    QTest::addColumn<int>("stripLines");
    QTest::addColumn<int>("readLimit");
    QTest::addColumn<int>("linesSent");
    QTest::addColumn<int>("status");

    const int good = SANE_STATUS_GOOD;
    const int short_ = SANE_STATUS_IO_ERROR;
    const int big = 1 << 20;
    QTest::newRow("colour, reads ending inside a line") << int(SANE_FRAME_RGB) << 101 << 37 << 0 << 5 << 4093 << -1 << good;
    QTest::newRow("colour, one strip longer than the page") << int(SANE_FRAME_RGB) << 20 << 6 << 2 << 64 << big << -1 << good;
    QTest::newRow("grey, reads larger than a strip") << int(SANE_FRAME_GRAY) << 50 << 30 << 3 << 4 << big << -1 << good;
    // A backend that sends more than it announced: the page is what it said.
    QTest::newRow("colour, lines past the end") << int(SANE_FRAME_RGB) << 40 << 12 << 0 << 5 << 999 << 20 << good;
    QTest::newRow("grey, cut short after whole strips") << int(SANE_FRAME_GRAY) << 50 << 30 << 3 << 4 << big << 20 << short_;
    QTest::newRow("colour, a line missing") << int(SANE_FRAME_RGB) << 40 << 12 << 0 << 5 << 999 << 11 << short_;
    QTest::newRow("colour, no data") << int(SANE_FRAME_RGB) << 40 << 12 << 0 << 5 << 999 << 0 << short_;
}

void TestKestravineFrames::linesLandInTheirStrips()
{
    QFETCH(int, stripLines);
    QFETCH(int, readLimit);
    QFETCH(int, linesSent);
    QFETCH(int, status);
    PageShape shape = fetchShape();
    const int lines = shape.lines;
    shape.readLimit = readLimit;
    shape.linesSent = linesSent;
    PagesApi api(shape);
    SaneSession session(api, reinterpret_cast<SANE_Handle>(1));
    const std::atomic_bool never{false};
    KeepingSink sink(stripLines);
    QImage image;
    QCOMPARE(api.start(nullptr), SANE_STATUS_GOOD);
    QCOMPARE(int(session.readPage(&image, &sink, never, {})), status);
    QVERIFY(image.isNull());

    const int linesIn = linesSent >= 0 ? qMin(linesSent, lines) : lines;
    // Only strips whose every line is in are reported, in order.
    const int stripsIn = status == SANE_STATUS_GOOD ? (lines + stripLines - 1) / stripLines : linesIn / stripLines;
    QList<int> expectedOrder;
    for (int i = 0; i < stripsIn; ++i)
        expectedOrder << i;
    QCOMPARE(sink.order, expectedOrder);
    if (status == SANE_STATUS_GOOD)
        QCOMPARE(sink.lines(), sentBytes(shape, 1, lines));
}

void TestKestravineFrames::pipelineWritesEveryPage_data()
{
    addShapeColumns();
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("suffix");
    // Several strips, the last one short.
    QTest::newRow("colour, in strips") << int(SANE_FRAME_RGB) << 203 << 333 << 0 << 8 << ".jpg";
    QTest::newRow("grey, in strips, padded") << int(SANE_FRAME_GRAY) << 203 << 333 << 3 << 8 << ".jpg";
    QTest::newRow("line art, whole") << int(SANE_FRAME_GRAY) << 203 << 333 << 0 << 1 << ".png";
}

void TestKestravineFrames::pipelineWritesEveryPage()
{
    QFETCH(int, depth);
    QFETCH(QString, suffix);
    PageShape shape = fetchShape();
    shape.depth = depth;
    PagesApi api(shape);
    SaneSession session(api, reinterpret_cast<SANE_Handle>(1));
    const std::atomic_bool never{false};
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/Scan pages.strips-XXXXXX"));
    QVERIFY(folder.isValid());

    std::vector<std::future<PageWriter::EncodedPage>> pages;
    {
        // More pages than strip buffers: the reader waits for the encoders.
        PagePipeline pipeline(folder.path(), 150);
        for (int page = 1; page <= 6; ++page) {
            QImage image;
            QCOMPARE(api.start(nullptr), SANE_STATUS_GOOD);
            QCOMPARE(session.readPage(&image, &pipeline, never, {}), SANE_STATUS_GOOD);
            QCOMPARE(image.isNull(), depth == 8);
            pages.push_back(image.isNull() ? pipeline.endPage() : pipeline.encode(image));
        }
    }
    QStringList paths;
    for (auto& page : pages) {
        QString error;
        paths << PageWriter::publish(page.get(), QStringLiteral("Scan"), &error);
        QVERIFY2(!paths.last().isEmpty(), qPrintable(error));
    }
    QCOMPARE(filesIn(folder.path()).size(), 6);
    QString why;
    for (int page = 1; page <= 6; ++page) {
        const QString& path = paths[page - 1];
        QVERIFY2(path.endsWith(QStringLiteral("Scan-%1%2").arg(page, 3, 10, QLatin1Char('0')).arg(suffix)), qPrintable(path));
        const QImage file(path);
        if (depth == 8)
            QVERIFY2(file == throughQtJpeg(patternImage(shape, page)), qPrintable(path));
        else
            QVERIFY2(showsPage(file, shape, page, &why), qPrintable(why));
    }
}

void TestKestravineFrames::brokenOffPageLeavesNoFile_data()
{
    QTest::addColumn<int>("linesSent");
    QTest::addColumn<int>("endStatus");
    QTest::addColumn<bool>("cancelAtTheEnd");
    QTest::addColumn<int>("status");
    // Several strips in, and then the end.
    QTest::newRow("cut short") << 250 << int(SANE_STATUS_EOF) << false << int(SANE_STATUS_IO_ERROR);
    // Every line in, every strip handed to the encoders: the page is still
    // not whole.
    QTest::newRow("jam after the last byte") << 400 << int(SANE_STATUS_JAMMED) << false << int(SANE_STATUS_JAMMED);
    QTest::newRow("I/O error after the last byte") << 400 << int(SANE_STATUS_IO_ERROR) << false
                                                   << int(SANE_STATUS_IO_ERROR);
    QTest::newRow("cancelled after the last byte") << 400 << int(SANE_STATUS_EOF) << true << int(SANE_STATUS_CANCELLED);
}

void TestKestravineFrames::brokenOffPageLeavesNoFile()
{
    QFETCH(int, linesSent);
    QFETCH(int, endStatus);
    QFETCH(bool, cancelAtTheEnd);
    QFETCH(int, status);
    PageShape shape;
    shape.width = 300;
    shape.lines = 400;
    shape.linesSent = linesSent;
    shape.endStatus = SANE_Status(endStatus);
    PagesApi api(shape);
    SaneSession session(api, reinterpret_cast<SANE_Handle>(1));
    std::atomic_bool cancelled{false};
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    {
        PagePipeline pipeline(folder.path(), 0);
        QImage image;
        QCOMPARE(api.start(nullptr), SANE_STATUS_GOOD);
        const auto progress = [&](qint64 done, qint64 expected) {
            if (cancelAtTheEnd && done == expected)
                cancelled.store(true);
        };
        QCOMPARE(int(session.readPage(&image, &pipeline, cancelled, progress)), status);
        pipeline.dropPage();
    }
    // The pipeline has waited for its encoders: whatever they left is there.
    QCOMPARE(filesIn(folder.path()), QStringList());
}

void TestKestravineFrames::pageRunningOnIsRefused_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("announceLines");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("linesSent");
    // Ten million lines: far past what a page may hold, yet few enough
    // bytes that a reader without a bound still comes to their end.
    const int endless = 10000000;
    QTest::newRow("hand scanner that does not end") << 8 << false << 100 << endless;
    QTest::newRow("more lines than announced, read whole") << 16 << true << 100 << endless;
    QTest::newRow("more lines than announced, read in strips") << 8 << true << 100 << endless;
    QTest::newRow("announced longer than a page may be") << 8 << true << kMaxPageLines + 1 << -1;
}

// A page that runs on and on is given up with its own error once it passes
// the most a page may hold, not read into memory without an end.
void TestKestravineFrames::pageRunningOnIsRefused()
{
    QFETCH(int, depth);
    QFETCH(bool, announceLines);
    QFETCH(int, lines);
    QFETCH(int, linesSent);
    PageShape shape;
    shape.format = SANE_FRAME_GRAY;
    shape.depth = depth;
    shape.width = 2;
    shape.lines = lines;
    shape.announceLines = announceLines;
    shape.linesSent = linesSent;
    shape.readLimit = 1 << 20;
    PagesApi api(shape);
    SaneSession session(api, reinterpret_cast<SANE_Handle>(1));
    const std::atomic_bool never{false};
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    {
        PagePipeline pipeline(folder.path(), 0);
        QImage image;
        QCOMPARE(api.start(nullptr), SANE_STATUS_GOOD);
        QCOMPARE(int(session.readPage(&image, &pipeline, never, {})), int(SANE_STATUS_NO_MEM));
        QVERIFY(session.pageTooLarge());
        QVERIFY(image.isNull());
        pipeline.dropPage();
    }
    QCOMPARE(filesIn(folder.path()), QStringList());

    // The next page, of a sound length, reads as ever.
    PageShape sound = shape;
    sound.lines = 10;
    sound.linesSent = -1;
    sound.announceLines = true;
    PagesApi soundApi(sound);
    SaneSession soundSession(soundApi, reinterpret_cast<SANE_Handle>(1));
    QImage image;
    QCOMPARE(soundApi.start(nullptr), SANE_STATUS_GOOD);
    QCOMPARE(soundSession.readPage(&image, never, {}), SANE_STATUS_GOOD);
    QVERIFY(!soundSession.pageTooLarge());
}

void TestKestravineFrames::pagesKeepTheUmask_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("mode");
    QTest::newRow("022") << 022 << 0644;
    QTest::newRow("027: nothing for others") << 027 << 0640;
    QTest::newRow("077: the owner only") << 077 << 0600;
    QTest::newRow("002: the group may write") << 002 << 0664;
}

// A page file gets the permissions any new file of the user gets.
void TestKestravineFrames::pagesKeepTheUmask()
{
    QFETCH(int, umask);
    QFETCH(int, mode);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const mode_t before = ::umask(mode_t(umask));
    const auto restore = qScopeGuard([before] { ::umask(before); });
    QImage page(20, 10, QImage::Format_RGB888);
    page.fill(Qt::darkCyan);
    QString error;
    const QString path = PageWriter::publish(PageWriter::encode(page, folder.path()), QStringLiteral("Scan"), &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), mode);
}

void TestKestravineFrames::namesLeadingOutAreRefused_data()
{
    QTest::addColumn<QString>("base");
    QTest::newRow("parent folder") << "../Scan";
    QTest::newRow("a folder below") << "sub/Scan";
    QTest::newRow("two dots alone") << "..";
    QTest::newRow("absolute") << "<outer>/Scan";
    QTest::newRow("backslash") << "sub\\Scan";
}

void TestKestravineFrames::namesLeadingOutAreRefused()
{
    QFETCH(QString, base);
    QTemporaryDir outer;
    QVERIFY(outer.isValid());
    base.replace(QStringLiteral("<outer>"), outer.path());
    const QString folder = outer.filePath(QStringLiteral("My Scans"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
    QImage page(20, 10, QImage::Format_RGB888);
    page.fill(Qt::darkCyan);
    QString error;
    QCOMPARE(PageWriter::publish(PageWriter::encode(page, folder), base, &error), QString());
    QVERIFY(!error.isEmpty());
    QCOMPARE(filesIn(folder), QStringList());
    QCOMPARE(filesIn(folder + QStringLiteral("/sub")), QStringList());
    QCOMPARE(filesIn(outer.path()), QStringList());
}


void TestKestravineFrames::leftoverPartFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");
    QTest::newRow("left by a run that ended") << ".kestravine-Ab12Cd.part" << "file" << true;
    QTest::newRow("a page waiting for its name") << "" << "stored page" << false;
    QTest::newRow("written by a run that holds it") << ".kestravine-Ef34Gh.part" << "held" << false;
    QTest::newRow("another hidden file") << ".part.png" << "file" << false;
    QTest::newRow("a page's name, not hidden") << "kestravine-Ab12Cd.part" << "file" << false;
    QTest::newRow("hidden, another ending") << ".kestravine-Ab12Cd.jpg" << "file" << false;
    QTest::newRow("a link named like one") << ".kestravine-Ij56Kl.part" << "link" << false;
    QTest::newRow("a folder named like one") << ".kestravine-Mn78Op.part" << "folder" << false;
}

// Part files no writer holds (a run ended from outside left them) go; a
// page being written or waiting for its name stays, and so does anything
// else, also a link under a part file's name with what it points at.
void TestKestravineFrames::leftoverPartFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("a page.jpg"));
    QVERIFY(QFile(target).open(QIODevice::WriteOnly));
    int fd = -1;
    PartFiles::Hold hold;
    PageWriter::EncodedPage stored;
    if (kind == QLatin1String("stored page")) {
        QImage page(20, 10, QImage::Format_RGB888);
        page.fill(Qt::darkCyan);
        stored = PageWriter::encode(page, folder.path());
        QVERIFY2(!stored.tempPath.isEmpty(), qPrintable(stored.error));
        name = QFileInfo(stored.tempPath).fileName();
        QVERIFY(PartFiles::isPartName(name));
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(target, folder.filePath(name)));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(folder.path()).mkdir(name));
    } else {
        fd = ::open(QFile::encodeName(folder.filePath(name)).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        if (kind == QLatin1String("held"))
            hold = PartFiles::hold(fd, folder.filePath(name));
        ::close(fd);
    }
    QCOMPARE(PartFiles::removeAbandoned(folder.path()), removed ? 1 : 0);
    QCOMPARE(QFileInfo(folder.filePath(name)).exists() || QFileInfo(folder.filePath(name)).isSymLink(), !removed);
    QVERIFY(QFileInfo::exists(target));
    if (kind == QLatin1String("stored page")) {
        // It still takes its name.
        QString error;
        const QString path = PageWriter::publish(stored, QStringLiteral("Scan"), &error);
        QVERIFY2(!path.isEmpty(), qPrintable(error));
        QVERIFY(!QImage(path).isNull());
        QVERIFY(!QFileInfo::exists(stored.tempPath));
    }
    // Let go of, it is one a run left behind.
    hold.reset();
    stored = PageWriter::EncodedPage();
    if (kind == QLatin1String("held")) {
        QCOMPARE(PartFiles::removeAbandoned(folder.path()), 1);
        QVERIFY(!QFileInfo::exists(folder.filePath(name)));
    }
}

QTEST_GUILESS_MAIN(TestKestravineFrames)
#include "tst_kestravine_frames.moc"
