#include "kestravine/pagepipeline.h"

#include "kestravine/jpegstrips.h"

#include <QFile>
#include <QThread>

#include <atomic>

namespace {

// Strip buffers per encoder: one being encoded, one read ahead. More would
// only let the reader run further ahead of encoders that set the pace, in
// memory it touches for the first time.
constexpr int kBuffersPerEncoder = 2;

// The pool's threads: the reader (and the backend's own reader) keep a
// core, which is the scan's pace; the rest encode.
int encoderCount()
{
    return qMax(2, QThread::idealThreadCount() - 1);
}

} // namespace

struct PagePipeline::Page
{
    Page(int width, int height, int channels, int quality, int dpi)
        : jpeg(width, height, channels, quality, dpi)
        , left(jpeg.stripCount())
    {
    }

    JpegStrips jpeg;
    std::atomic<int> left;            // strips not yet encoded
    std::atomic_bool failed{false};
    std::promise<PageWriter::EncodedPage> file;

    // A page dropped after its last strip was handed over still gets its
    // temporary file written by the last encoder; whichever of the two
    // comes second removes it.
    std::mutex mutex;
    bool dropped = false;   // guarded by mutex
    QString stored;         // the temporary file, once written; guarded by mutex
};

PagePipeline::PagePipeline(const QString& folder, int dpi, int quality)
    : m_folder(folder)
    , m_dpi(dpi)
    , m_quality(quality)
    , m_maxBuffers(encoderCount() * kBuffersPerEncoder)
{
    m_pool.setMaxThreadCount(encoderCount());
}

PagePipeline::~PagePipeline()
{
    m_pool.waitForDone();
}

bool PagePipeline::takes(const SANE_Parameters& p)
{
    if (!p.last_frame || p.depth != 8 || (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB))
        return false;
    const int channels = p.format == SANE_FRAME_RGB ? 3 : 1;
    // A length the backend does not know (a hand scanner) has no strips.
    if (!JpegStrips::fits(p.pixels_per_line, p.lines) || p.bytes_per_line < p.pixels_per_line * channels)
        return false;
    m_page = std::make_shared<Page>(p.pixels_per_line, p.lines, channels, m_quality, m_dpi);
    m_bytesPerLine = p.bytes_per_line;
    return true;
}

uchar* PagePipeline::strip(int index, int* lines)
{
    *lines = m_page->jpeg.linesOf(index);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_returned.wait(lock, [this]() { return !m_free.empty() || m_buffers < m_maxBuffers; });
    if (m_free.empty()) {
        m_free.push_back(std::make_shared<std::vector<uchar>>());
        ++m_buffers;
    }
    m_filling = std::move(m_free.back());
    m_free.pop_back();
    lock.unlock();
    // Within what the buffer held before from the second page on: memory
    // that is touched for the first time costs a fault every page of it.
    m_filling->resize(size_t(*lines) * size_t(m_bytesPerLine));
    return m_filling->data();
}

void PagePipeline::stripRead(int index)
{
    m_pool.start([this, page = m_page, index, buffer = std::move(m_filling), bytesPerLine = m_bytesPerLine]() {
        refuseThreadCancel();
        if (!page->jpeg.encodeStrip(index, buffer->data(), bytesPerLine))
            page->failed.store(true);
        giveBack(buffer);
        if (page->left.fetch_sub(1) != 1)
            return;
        // The last strip of the page: the file.
        PageWriter::EncodedPage none;
        if (page->failed.load()) {
            none.error = QStringLiteral("not enough memory to encode the page");
            page->file.set_value(none);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(page->mutex);
            if (page->dropped) {
                page->file.set_value(none);
                return;
            }
        }
        PageWriter::EncodedPage file = PageWriter::store(m_folder, QStringLiteral(".jpg"), [&](QIODevice* out, QString*) {
            return page->jpeg.writeTo(out);
        });
        {
            std::lock_guard<std::mutex> lock(page->mutex);
            if (page->dropped && !file.tempPath.isEmpty()) {
                QFile::remove(file.tempPath);
                file = none;
            }
            page->stored = file.tempPath;
        }
        page->file.set_value(file);
    });
    m_filling.reset();
}

std::future<PageWriter::EncodedPage> PagePipeline::endPage()
{
    auto file = m_page->file.get_future();
    m_page.reset();
    return file;
}

void PagePipeline::dropPage()
{
    // Strips already handed over finish and are forgotten.
    if (m_page) {
        std::lock_guard<std::mutex> lock(m_page->mutex);
        m_page->dropped = true;
        if (!m_page->stored.isEmpty())
            QFile::remove(m_page->stored);
    }
    m_page.reset();
    if (m_filling)
        giveBack(std::move(m_filling));
}

std::future<PageWriter::EncodedPage> PagePipeline::encode(const QImage& page)
{
    auto file = std::make_shared<std::promise<PageWriter::EncodedPage>>();
    m_pool.start([file, page, folder = m_folder, quality = m_quality]() {
        refuseThreadCancel();
        file->set_value(PageWriter::encode(page, folder, quality));
    });
    return file->get_future();
}

void PagePipeline::giveBack(Buffer buffer)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_free.push_back(std::move(buffer));
    }
    m_returned.notify_one();
}
