#pragma once

#include "kestravine/pagewriter.h"
#include "kestravine/sanesession.h"

#include <QThreadPool>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

// The pages of one scan on their way to files. A colour or grey page is
// taken strip by strip while it is read, and its strips are encoded on a
// pool of threads as they come, so a page's file is ready a moment after
// its last line; any other page is read whole and encoded on the same
// pool. The strips wait in a few buffers used over and over, which bounds
// the memory a fast scanner can fill ahead of the encoders. Pages end as
// temporary files, in any order; the caller publishes them in page order.
class PagePipeline : public LineSink
{
public:
    // dpi: the scan's resolution, recorded in the files (0: unknown);
    // quality: of the JPEG files, 0 to 100.
    PagePipeline(const QString& folder, int dpi, int quality = PageWriter::kJpegQuality);
    // Waits for every encoder still at work.
    ~PagePipeline() override;

    bool takes(const SANE_Parameters& params) override;
    uchar* strip(int index, int* lines) override;
    void stripRead(int index) override;

    // The page the sink took, read to its end: its file once every strip
    // is encoded.
    std::future<PageWriter::EncodedPage> endPage();
    // The page the sink took broke off, also after its last line (a cancel
    // or an error reported at its end): it leaves no file, not even one its
    // encoders are still writing.
    void dropPage();
    // A page read whole.
    std::future<PageWriter::EncodedPage> encode(const QImage& page);

private:
    using Buffer = std::shared_ptr<std::vector<uchar>>;
    struct Page;
    void giveBack(Buffer buffer);

    QString m_folder;
    int m_dpi;
    int m_quality;
    QThreadPool m_pool;
    std::shared_ptr<Page> m_page; // the page the sink is taking
    int m_bytesPerLine = 0;
    Buffer m_filling; // the strip being read

    std::mutex m_mutex; // guards what follows
    std::condition_variable m_returned;
    std::vector<Buffer> m_free;
    int m_buffers = 0; // made so far, free or not
    int m_maxBuffers;
};
