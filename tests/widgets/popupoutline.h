#pragma once

// Checks a picture of a rounded pop-up (a menu) that lies over a plain
// backdrop, as a user sees its edge.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QStringList>

namespace PopupOutline {

inline bool sameColour(QRgb pixel, const QColor& colour)
{
    return qAbs(qRed(pixel) - colour.red()) <= 3 && qAbs(qGreen(pixel) - colour.green()) <= 3
        && qAbs(qBlue(pixel) - colour.blue()) <= 3;
}

// What is wrong with the outline: walking in from each side along every row
// and column, the first pixel that is not the backdrop must be the border
// (not a blend with the backdrop or with black, not the fill touching the
// backdrop where the border was cut away), and the four corner pixels are
// the backdrop (the corners are rounded, not squared off). At most `limit`
// faults are listed.
inline QStringList faults(const QImage& picture, const QColor& backdrop, const QColor& border, int limit = 12)
{
    QStringList found;
    const int w = picture.width();
    const int h = picture.height();
    if (w < 3 || h < 3)
        return {QStringLiteral("no picture")};
    for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)}) {
        if (!sameColour(picture.pixel(corner), backdrop))
            found << QStringLiteral("corner (%1,%2) is %3").arg(corner.x()).arg(corner.y()).arg(QColor(picture.pixel(corner)).name());
    }
    const auto walk = [&](QPoint at, const QPoint step, int steps, const char* from) {
        for (int i = 0; i < steps; ++i, at += step) {
            const QRgb pixel = picture.pixel(at);
            if (sameColour(pixel, backdrop))
                continue;
            if (!sameColour(pixel, border))
                found << QStringLiteral("from %1: %2 at (%3,%4)").arg(QLatin1String(from), QColor(pixel).name()).arg(at.x()).arg(at.y());
            return;
        }
        found << QStringLiteral("from %1: nothing drawn at %2").arg(QLatin1String(from)).arg(from[0] == 'l' || from[0] == 'r' ? at.y() : at.x());
    };
    for (int y = 0; y < h && found.size() < limit; ++y) {
        walk(QPoint(0, y), QPoint(1, 0), w, "left");
        walk(QPoint(w - 1, y), QPoint(-1, 0), w, "right");
    }
    for (int x = 0; x < w && found.size() < limit; ++x) {
        walk(QPoint(x, 0), QPoint(0, 1), h, "top");
        walk(QPoint(x, h - 1), QPoint(0, -1), h, "bottom");
    }
    return found.mid(0, limit);
}

} // namespace PopupOutline
