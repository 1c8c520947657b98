// Image adjustments and drawing for the suite's image tools. The channel
// arithmetic runs on 32-bit pixels only: any other layout is converted to a
// 32-bit working image first, so an 8-bit or 16-bit picture can never make a
// walk run past its pixel buffer.
#include "core/commonfunc.h"

#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

inline int clampChannel(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

bool is32Bit(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
}

// The picture as RGB32 or ARGB32 (straight, not premultiplied alpha).
QImage working32(const QImage& image)
{
    if (is32Bit(image.format()))
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32);
}

// Back to the caller's layout, except for palette and one-bit images: their
// colour tables cannot hold the new colours, so those stay 32-bit.
QImage restored(const QImage& work, QImage::Format original)
{
    if (work.format() == original || original == QImage::Format_Invalid || work.depth() == 0)
        return work;
    if (QImage::toPixelFormat(original).bitsPerPixel() <= 8)
        return work;
    return work.convertToFormat(original);
}

// Applies fn(QRgb) -> QRgb to every pixel of a 32-bit copy, row by row.
template <typename Fn>
QImage mapPixels(const QImage& image, Fn fn)
{
    if (image.isNull())
        return image;
    QImage work = working32(image);
    const int w = work.width();
    for (int y = 0; y < work.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(work.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = fn(line[x]);
    }
    return restored(work, image.format());
}

template <typename Fn>
void mapPixelsInPlace(QImage& image, Fn fn)
{
    if (image.isNull())
        return;
    image = mapPixels(image, fn);
}

// QPainter cannot draw on palette or one-bit images.
void makePaintable(QImage& image)
{
    if (image.depth() <= 8 && !image.isNull())
        image = image.convertToFormat(QImage::Format_ARGB32);
}

QPen strokePen(int width, const QColor& color)
{
    return QPen(QBrush(color, Qt::SolidPattern), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Erases squares of side width centred on evenly spaced points of the
// segment, one per pixel of its longer extent, so the eraser follows
// slanted and vertical strokes as well as horizontal ones.
void eraseSquares(QPainter& painter, QPointF p1, QPointF p2, int width)
{
    const QPointF delta = p2 - p1;
    const int steps = int(std::ceil(std::max(std::abs(delta.x()), std::abs(delta.y()))));
    const qreal half = width / 2.0;
    for (int i = 0; i <= steps; ++i) {
        const QPointF c = steps == 0 ? p1 : p1 + delta * (qreal(i) / steps);
        painter.fillRect(QRectF(c.x() - half, c.y() - half, width, width), Qt::black);
    }
}

} // namespace

void CommonFunc::drawWaterMark(QImage& image, const QString& text, int mode, int pixelSize,
                               const QString& family, const QColor& color, int angle, int alpha)
{
    // Sizes past kMaxFontPixels are not text any more; they would only
    // overflow the tile arithmetic.
    constexpr int kMaxFontPixels = 65535;
    if (image.isNull() || text.isEmpty() || pixelSize <= 0 || pixelSize > kMaxFontPixels
        || (mode != 0 && mode != 1))
        return;
    makePaintable(image);

    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 10);

    const int w = image.width();
    const int h = image.height();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(QColor(color.red(), color.green(), color.blue(), std::clamp(alpha, 0, 255)));
    painter.translate(w / 2, h / 2);
    painter.rotate(angle);

    const QFontMetrics metrics = painter.fontMetrics();
    const int advance = metrics.horizontalAdvance(text);
    const int hw = advance / 2;
    const int hh = metrics.height() / 2;

    if (mode == 1) {
        painter.drawText(-hw, hh, text);
        return;
    }

    const int diagonal = int((w * 0.8509035245341184 + h * 0.8509035245341184) * 0.5);
    const int step = pixelSize + 10;
    const qint64 cell = qint64(step) * (text.size() + 1);
    const int n = int(diagonal / cell);
    if (n < 0)
        return;
    const int sx = diagonal / (n + 1) + 3 * step;
    const int sy = sx / 2;
    const QTransform toImage = painter.transform();
    const QRect imageRect = image.rect();
    const int ascent = metrics.ascent();
    // Generous box around a tile: glyphs may reach a little past the advance.
    const int margin = pixelSize;
    const int boxWidth = advance + 2 * margin;
    const int boxHeight = metrics.height() + 2 * margin;
    // Every grid position once: a translucent colour would darken tiles that
    // were drawn twice. Tiles that land wholly outside the picture are skipped.
    for (int i = -n; i <= n; ++i) {
        for (int j = -(2 * n + 1); j <= 2 * n + 1; ++j) {
            const int x = i * sx - hw;
            const int y = hh + j * sy;
            if (!toImage.mapRect(QRect(x - margin, y - ascent - margin, boxWidth, boxHeight)).intersects(imageRect))
                continue;
            painter.drawText(x, y, text);
        }
    }
}

void CommonFunc::drawLine(QImage& image, QPointF p1, QPointF p2, int width, const QColor& color, int type)
{
    if (image.isNull())
        return;
    makePaintable(image);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(width, color));
    if (type == 1 || type == 2)
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
    if (type == 2)
        eraseSquares(painter, p1, p2, width);
    else
        painter.drawLine(p1, p2);
}

void CommonFunc::drawLines(QImage& image, const QVector<QPoint>& points, int width, const QColor& color,
                           int type)
{
    if (image.isNull() || points.size() < 2 || type < 0 || type > 2)
        return;
    // The eraser kinds start at the second point.
    if (type != 0 && points.size() < 3)
        return;
    makePaintable(image);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(width, color));
    if (type == 0) {
        painter.drawPolyline(points.constData(), points.size());
        return;
    }
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    if (type == 1) {
        painter.drawPolyline(points.constData() + 1, points.size() - 1);
        return;
    }
    for (int i = 1; i + 1 < points.size(); ++i)
        eraseSquares(painter, points.at(i), points.at(i + 1), width);
}

void CommonFunc::imgQverlap(QImage& base, QImage& overlay, QPoint pos, float angle)
{
    if (std::abs(angle) > 0.01f)
        overlay = overlay.transformed(QTransform().rotate(angle), Qt::SmoothTransformation);
    if (base.isNull() || overlay.isNull())
        return;
    makePaintable(base);
    QPainter painter(&base);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(pos, overlay);
}

void CommonFunc::rotateImage(QImage& image, float angle)
{
    image = image.transformed(QTransform().rotate(angle), Qt::SmoothTransformation);
}

QImage CommonFunc::adjustContrast(QImage image, int value)
{
    if (value >= 1 && value <= 99) {
        const float x = float(1.0 / (1.0 - value / 100.0) - 1.0);
        return mapPixels(image, [x](QRgb p) {
            auto f = [x](int v) { return clampChannel(int(float(v) + float(v - 127) * x)); };
            return qRgba(f(qRed(p)), f(qGreen(p)), f(qBlue(p)), qAlpha(p));
        });
    }
    // Beyond this every channel other than 127 saturates anyway; the bound
    // keeps the integer product from overflowing.
    const int factor = std::clamp(value, -1000000, 1000000);
    return mapPixels(image, [factor](QRgb p) {
        auto f = [factor](int v) { return clampChannel(int(v + ((v - 127) * factor) / 100.0)); };
        return qRgba(f(qRed(p)), f(qGreen(p)), f(qBlue(p)), qAlpha(p));
    });
}

QImage CommonFunc::adjustBrightness(QImage image, int value)
{
    // Kept within a range where v + value cannot overflow; anything beyond
    // ±255 gives the same result.
    const int delta = std::clamp(value, -256, 256);
    return mapPixels(image, [delta](QRgb p) {
        return qRgba(clampChannel(qRed(p) + delta), clampChannel(qGreen(p) + delta),
                     clampChannel(qBlue(p) + delta), qAlpha(p));
    });
}

QImage CommonFunc::adjustSaturation(QImage image, int value)
{
    const float inc = value / 100.0f;
    return mapPixels(image, [inc](QRgb p) {
        const int r = qRed(p);
        const int g = qGreen(p);
        const int b = qBlue(p);
        const int mx = std::max({r, g, b});
        const int mn = std::min({r, g, b});
        const float l = float((mx + mn) / 2.0 / 255.0);
        const float centre = 255.0f * l;
        if (inc > 0) {
            // A grey has no saturation to raise (and its formula divides by
            // zero at black and white): it stays as it is.
            if (mx == mn)
                return p;
            const float d = float((mx - mn) / 255.0);
            const float s = std::max((d / 2) / l, (d / 2) / (1 - l));
            const float a = std::max(1 - inc, s);
            const float k = 1 / a - 1;
            auto f = [centre, k](int v) { return clampChannel(int(float(v) + (float(v) - centre) * k)); };
            return qRgba(f(r), f(g), f(b), qAlpha(p));
        }
        const float keep = 1 + inc;
        auto f = [centre, keep](int v) { return clampChannel(int(centre + (float(v) - centre) * keep)); };
        return qRgba(f(r), f(g), f(b), qAlpha(p));
    });
}

QImage CommonFunc::adjustSharpen(QImage image, int value)
{
    if (value == 0 || image.isNull())
        return image;
    const QImage source = working32(image);
    QImage out = source.copy();
    const int w = source.width();
    const int h = source.height();
    for (int y = 1; y < h - 1; ++y) {
        const QRgb* up = reinterpret_cast<const QRgb*>(source.constScanLine(y - 1));
        const QRgb* mid = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        const QRgb* down = reinterpret_cast<const QRgb*>(source.constScanLine(y + 1));
        QRgb* target = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 1; x < w - 1; ++x) {
            auto sum = [&](int (*channel)(QRgb)) {
                return clampChannel(5 * channel(mid[x]) - channel(up[x]) - channel(down[x])
                                    - channel(mid[x - 1]) - channel(mid[x + 1]) - value);
            };
            target[x] = qRgba(sum(qRed), sum(qGreen), sum(qBlue), 255);
        }
    }
    return restored(out, image.format());
}

void CommonFunc::adjustGray(QImage& image)
{
    mapPixelsInPlace(image, [](QRgb p) {
        const int g = (11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p)) / 32;
        return qRgba(g, g, g, qAlpha(p));
    });
}

void CommonFunc::adjustBinarize(QImage& image, int threshold)
{
    mapPixelsInPlace(image, [threshold](QRgb p) {
        const int m = (qRed(p) + qGreen(p) + qBlue(p)) / 3;
        return m < threshold ? qRgba(0, 0, 0, 255) : qRgba(255, 255, 255, 255);
    });
}

void CommonFunc::enhanceColor(QImage& image, double factor)
{
    mapPixelsInPlace(image, [factor](QRgb p) {
        // Clamped on both sides: a negative factor gives black, not wrapped bits.
        auto f = [factor](int v) { return int(std::clamp(std::round(factor * v), 0.0, 255.0)); };
        return qRgba(f(qRed(p)), f(qGreen(p)), f(qBlue(p)), 255);
    });
}

bool CommonFunc::adjustPathtoImage(const QString& path, QImage& image, bool& scaled, int maxPixels)
{
    scaled = false;
    QImageReader reader(path);
    if (!reader.canRead())
        return false;

    const qint64 budget = qMax(maxPixels, 0) / 2;
    const QSize size = reader.size();
    // Scaling in the reader keeps a huge file from ever being held at full size.
    auto fitted = [budget](QSize full) {
        const double s = std::sqrt(double(budget) / (double(full.width()) * full.height()));
        return QSize(qMax(1, int(s * full.width())), qMax(1, int(s * full.height())));
    };
    if (size.isValid() && qint64(size.width()) * size.height() > budget) {
        reader.setScaledSize(fitted(size));
        scaled = true;
    }

    QImage read = reader.read();
    // A format whose header does not tell the size is brought within the
    // budget after reading.
    if (!size.isValid() && !read.isNull()
        && qint64(read.width()) * read.height() > budget) {
        read = read.scaled(fitted(read.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled = true;
    }
    if (read.format() == QImage::Format_Indexed8)
        read = read.convertToFormat(QImage::Format_ARGB32);
    image = read;
    return true;
}

bool CommonFunc::comparePathImageSize(const QString& path, int maxPixels)
{
    QImageReader reader(path);
    if (!reader.canRead())
        return false;
    const QSize size = reader.size();
    return size.isValid() && qint64(size.width()) * size.height() > maxPixels / 2;
}

void CommonFunc::flipImage(QImage& image, int direction)
{
    image = direction == 0 ? image.mirrored(false, true) : image.mirrored(true, false);
}

QPointF CommonFunc::pointFRotatedPointF(QPointF point, QPointF center, float angle)
{
    return QTransform().rotate(angle).map(point - center) + center;
}
