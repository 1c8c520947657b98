#include "kestravine/sanesession.h"

#include <QtTest>

#include <atomic>
#include <vector>

// Reading pages into images: frames are read into buffers the session
// reuses from page to page, and one-frame pages become images over those
// buffers. What can go wrong: a page read into a buffer an earlier image
// still shows, a line padding taken for pixels, a frame of unknown length
// cut short or a short frame taken for a whole page.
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
            return SANE_STATUS_EOF;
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

} // namespace

class TestKestravineFrames : public QObject
{
    Q_OBJECT

private slots:
    void pagesKeepTheirOwnPixels_data();
    void pagesKeepTheirOwnPixels();
    void shortFrameIsAnError_data();
    void shortFrameIsAnError();
};

void TestKestravineFrames::pagesKeepTheirOwnPixels_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("padding");
    QTest::addColumn<bool>("announceLines");

    // Lines of 3 * 101 bytes: not a multiple of 4, as Qt would lay them out.
    QTest::newRow("colour, odd line length") << int(SANE_FRAME_RGB) << 8 << 101 << 37 << 0 << true;
    QTest::newRow("colour, padded lines") << int(SANE_FRAME_RGB) << 8 << 64 << 20 << 5 << true;
    QTest::newRow("grey, padded lines") << int(SANE_FRAME_GRAY) << 8 << 50 << 30 << 3 << true;
    QTest::newRow("line art") << int(SANE_FRAME_GRAY) << 1 << 45 << 21 << 1 << true;
    // More than one read buffer's worth, length not known in advance.
    QTest::newRow("colour, hand scanner, 600 KB") << int(SANE_FRAME_RGB) << 8 << 1000 << 200 << 0 << false;
    QTest::newRow("grey, hand scanner, a few lines") << int(SANE_FRAME_GRAY) << 8 << 33 << 7 << 0 << false;
}

void TestKestravineFrames::pagesKeepTheirOwnPixels()
{
    QFETCH(int, format);
    QFETCH(int, depth);
    QFETCH(int, width);
    QFETCH(int, lines);
    QFETCH(int, padding);
    QFETCH(bool, announceLines);
    PageShape shape;
    shape.format = SANE_Frame(format);
    shape.depth = depth;
    shape.width = width;
    shape.lines = lines;
    shape.padding = padding;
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

QTEST_GUILESS_MAIN(TestKestravineFrames)
#include "tst_kestravine_frames.moc"
