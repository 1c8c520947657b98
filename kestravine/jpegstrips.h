#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <vector>

class QIODevice;

// A JPEG page encoded as horizontal strips that do not depend on each
// other: each strip is one restart interval, so its coded data starts from
// fresh predictors and whole bytes. Several threads can then encode one
// page at once, each strip as soon as its lines are read, and the file is
// the strips joined with restart markers: an ordinary baseline JPEG that
// decodes to the same pixels as the page encoded in one piece.
class JpegStrips
{
public:
    // channels: 3 for RGB, 1 for grey, 8 bits each. dpi 0: not known.
    JpegStrips(int width, int height, int channels, int quality, int dpi);
    // Whether a page of this size fits in a JPEG file at all.
    static bool fits(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int channels() const { return m_channels; }
    // Lines of every strip but the last, which may have fewer.
    int stripLines() const { return m_stripLines; }
    int stripCount() const { return int(m_strips.size()); }
    int linesOf(int strip) const;

    // Encodes one strip from its lines, bytesPerLine apart. Different
    // strips may be encoded at the same time from different threads.
    // False when the encoder fails (no memory).
    bool encodeStrip(int strip, const uchar* lines, int bytesPerLine);

    // The file, once every strip is encoded.
    bool writeTo(QIODevice* device) const;

private:
    int m_width;
    int m_height;
    int m_channels;
    int m_quality;
    int m_dpi;
    int m_stripLines = 0;
    int m_mcusPerStrip = 0;
    QByteArray m_header; // up to the start of the coded data; from strip 0
    std::vector<QByteArray> m_strips; // coded data of each strip
};
