/*
 * Draws the two pictures pixel by pixel from a hash of the text given and returns them as encoded
 * image files. codeJpeg() takes a module's colour from the finder helpers in three corners and
 * from the hash bits elsewhere; avatarPng() takes only a colour from the hash.
 */
#include "localcloud/pictures.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>

namespace Pictures {

namespace {

QByteArray encode(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

bool inFinder(int x, int y, int size)
{
    auto mark = [](int dx, int dy) { return dx >= 0 && dx < 7 && dy >= 0 && dy < 7; };
    return mark(x, y) || mark(x - (size - 7), y) || mark(x, y - (size - 7));
}

bool finderDark(int x, int y, int size)
{
    const int ox = x >= size - 7 ? size - 7 : 0;
    const int oy = y >= size - 7 ? size - 7 : 0;
    const int dx = x - ox;
    const int dy = y - oy;
    // Distance from the mark's nearest edge: 0 is the dark outer frame, 1 the white ring, 2 and 3
    // the dark 3 by 3 centre. Meaningful only where inFinder() holds.
    const int ring = qMin(qMin(dx, dy), qMin(6 - dx, 6 - dy));
    return ring != 1;
}

} // namespace

QByteArray codeJpeg(const QByteArray& text)
{
    constexpr int modules = 25;
    constexpr int scale = 8;
    constexpr int quiet = 4;
    QByteArray bits = QCryptographicHash::hash(text, QCryptographicHash::Sha512);
    // 25 * 25 modules need 625 bits and one SHA-512 gives 512, so a second hash is appended.
    // Without it bits.at() would run past the end.
    while (bits.size() * 8 < modules * modules)
        bits += QCryptographicHash::hash(bits, QCryptographicHash::Sha512);
    const int side = (modules + 2 * quiet) * scale;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // Module x = 10, y = 2 is n = 60: byte 7, bit 4.
            const int n = y * modules + x;
            const bool dark = inFinder(x, y, modules) ? finderDark(x, y, modules)
                                                      : (bits.at(n / 8) >> (n % 8)) & 1;
            if (!dark)
                continue;
            for (int py = 0; py < scale; ++py)
                for (int px = 0; px < scale; ++px)
                    image.setPixel((quiet + x) * scale + px, (quiet + y) * scale + py, qRgb(0, 0, 0));
        }
    }
    return encode(image, "JPG", 90);
}

QByteArray avatarPng(const QByteArray& seed)
{
    constexpr int side = 96;
    const QByteArray hash = QCryptographicHash::hash(seed, QCryptographicHash::Sha256);
    // Halving and adding 64 keeps each channel between 64 and 191, neither near black nor near
    // white.
    const QRgb colour = qRgb(uchar(hash.at(0)) / 2 + 64, uchar(hash.at(1)) / 2 + 64, uchar(hash.at(2)) / 2 + 64);
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const double r = side / 2.0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Measured from the pixel's centre, which keeps the disc symmetric.
            const double dx = x + 0.5 - r;
            const double dy = y + 0.5 - r;
            if (dx * dx + dy * dy <= r * r)
                image.setPixel(x, y, colour);
        }
    }
    return encode(image, "PNG", -1);
}

} // namespace Pictures
