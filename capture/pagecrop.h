#pragma once

#include <QDateTime>
#include <QImage>
#include <QPolygonF>
#include <QSize>
#include <QString>
#include <QTransform>

// Straightening a detected page into an upright picture, and writing it.
namespace PageCrop {

// The crop a page outline asks for on an image of `imageSize`: the outline's
// pixel corners, the target size (the longer of each pair of opposite edges,
// truncated) and the projective map from the corners onto that rectangle.
struct Plan
{
    QPolygonF corners;
    QSize target;
    QTransform transform;
    bool valid = false; // four corners, both sides over 10 pixels, a map exists
};
Plan plan(const QPolygonF& normalised, const QSize& imageSize);

// The page of `image` inside the outline, straightened; parts no source pixel
// reaches are white. Null when the plan is not valid.
QImage crop(const QImage& image, const QPolygonF& normalised);

// "<folder>/yyyy-MM-dd_hh-mm-ss-zzz.jpg" for the moment given; when that file
// exists already (two captures in one millisecond), "-1", "-2" ... is added
// to the name so that no capture overwrites another.
QString capturePath(const QString& folder, const QDateTime& when);

// Writes a new JPEG file at quality 95; never replaces an existing file.
// A file that could not be written completely is removed again.
bool saveJpeg(const QImage& image, const QString& path);

} // namespace PageCrop
