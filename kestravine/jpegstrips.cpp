#include "kestravine/jpegstrips.h"

#include <QIODevice>
#include <QtEndian>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// Small enough that the strips of the last page are all encoded in a moment
// once its lines are in, large enough that what each strip costs on its own
// (an encoder set up, a restart marker) does not count.
constexpr int kStripLinesWanted = 64;
// The restart interval is a 16-bit field.
constexpr int kMaxMcusPerInterval = 65535;
constexpr int kOutputStep = 1 << 16;

struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg's own error exit ends the process.
[[noreturn]] void jumpOut(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void stayQuiet(j_common_ptr) {}

// Coded bytes into a QByteArray that grows as needed.
struct Destination
{
    jpeg_destination_mgr pub;
    QByteArray* out;
};

Destination* destinationOf(j_compress_ptr cinfo)
{
    return reinterpret_cast<Destination*>(cinfo->dest);
}

void pointAt(Destination* d, int used)
{
    d->pub.next_output_byte = reinterpret_cast<JOCTET*>(d->out->data()) + used;
    d->pub.free_in_buffer = size_t(d->out->size() - used);
}

void startOutput(j_compress_ptr cinfo)
{
    // All the room the buffer has from earlier strips.
    Destination* d = destinationOf(cinfo);
    d->out->resize(qMax(kOutputStep, int(d->out->capacity())));
    pointAt(d, 0);
}

boolean growOutput(j_compress_ptr cinfo)
{
    // Called with the whole buffer used.
    Destination* d = destinationOf(cinfo);
    const int used = d->out->size();
    d->out->resize(used * 2);
    pointAt(d, used);
    return TRUE;
}

void endOutput(j_compress_ptr cinfo)
{
    Destination* d = destinationOf(cinfo);
    d->out->resize(d->out->size() - int(d->pub.free_in_buffer));
}

// One strip encoded as a JPEG file of its own; false when libjpeg fails.
// Only plain C data live across the jump.
bool encodeFile(QByteArray* out, int width, int lines, int channels, int quality, int dpi,
                int restartInterval, const uchar* pixels, int bytesPerLine)
{
    jpeg_compress_struct cinfo;
    ErrorManager error;
    Destination destination;
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = jumpOut;
    error.pub.output_message = stayQuiet;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    destination.pub.init_destination = startOutput;
    destination.pub.empty_output_buffer = growOutput;
    destination.pub.term_destination = endOutput;
    destination.out = out;
    cinfo.dest = &destination.pub;
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(lines);
    cinfo.input_components = channels;
    cinfo.in_color_space = channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (dpi > 0) {
        cinfo.density_unit = 1; // dots per inch
        cinfo.X_density = cinfo.Y_density = UINT16(qMin(dpi, 65535));
    }
    cinfo.restart_interval = unsigned(restartInterval);
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < lines; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + qint64(y) * bytesPerLine);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// Where a file of our own encoder has its frame header and its coded data.
bool locate(const QByteArray& file, int* frameAt, int* dataAt)
{
    const auto* b = reinterpret_cast<const uchar*>(file.constData());
    const int size = file.size();
    *frameAt = -1;
    for (int pos = 2; pos + 4 <= size && b[pos] == 0xFF;) {
        const int marker = b[pos + 1];
        if (marker == 0xC0)
            *frameAt = pos;
        pos += 2 + ((b[pos + 2] << 8) | b[pos + 3]);
        if (marker == 0xDA) {
            *dataAt = pos;
            return *frameAt >= 0 && pos <= size - 2 && b[size - 2] == 0xFF && b[size - 1] == 0xD9;
        }
    }
    return false;
}

} // namespace

JpegStrips::JpegStrips(int width, int height, int channels, int quality, int dpi)
    : m_width(width)
    , m_height(height)
    , m_channels(channels)
    , m_quality(quality)
    , m_dpi(dpi)
{
    // libjpeg's defaults: colour as luma at full and chroma at half size
    // both ways (MCUs of 16 x 16 pixels), grey in blocks of 8 x 8.
    const int mcu = channels == 3 ? 16 : 8;
    const int mcusPerRow = qMax(1, (width + mcu - 1) / mcu);
    const int mcuRows = qBound(1, kStripLinesWanted / mcu, kMaxMcusPerInterval / mcusPerRow);
    m_stripLines = mcuRows * mcu;
    m_mcusPerStrip = mcuRows * mcusPerRow;
    m_strips.resize(size_t(height > 0 ? (height + m_stripLines - 1) / m_stripLines : 0));
}

bool JpegStrips::fits(int width, int height)
{
    return width > 0 && height > 0 && width <= JPEG_MAX_DIMENSION && height <= JPEG_MAX_DIMENSION;
}

int JpegStrips::linesOf(int strip) const
{
    return qMin(m_stripLines, m_height - strip * m_stripLines);
}

bool JpegStrips::encodeStrip(int strip, const uchar* lines, int bytesPerLine)
{
    // Each thread encodes into one buffer from strip to strip: memory that
    // is new to the process costs a fault every page, which on a virtual
    // machine weighs as much as encoding a good part of it.
    static thread_local QByteArray file;
    int frameAt = 0;
    int dataAt = 0;
    if (!encodeFile(&file, m_width, linesOf(strip), m_channels, m_quality, m_dpi, m_mcusPerStrip, lines,
                    bytesPerLine)
        || !locate(file, &frameAt, &dataAt))
        return false;
    if (strip == 0) {
        // The headers of the page: the frame's height is the page's.
        m_header = file.left(dataAt);
        qToBigEndian<quint16>(quint16(m_height), m_header.data() + frameAt + 5);
    }
    m_strips[size_t(strip)] = file.mid(dataAt, file.size() - 2 - dataAt);
    return true;
}

bool JpegStrips::writeTo(QIODevice* device) const
{
    bool ok = !m_header.isEmpty() && device->write(m_header) == m_header.size();
    for (size_t i = 0; ok && i < m_strips.size(); ++i) {
        ok = device->write(m_strips[i]) == m_strips[i].size();
        if (ok && i + 1 < m_strips.size()) {
            const char restart[2] = {char(0xFF), char(0xD0 + i % 8)};
            ok = device->write(restart, 2) == 2;
        }
    }
    const char end[2] = {char(0xFF), char(0xD9)};
    return ok && device->write(end, 2) == 2;
}
