#pragma once

#include <QSize>
#include <QString>

// Rules shared by the picture operations of CommonFunc.
namespace Pictures {

// Pictures with more pixels than this are never decoded (a header may claim
// any size); nor is anything scaled to a size beyond it.
constexpr qint64 kMaxPixels = 128LL * 1024 * 1024;

// Fits `picture` into `requested` keeping its aspect ratio: the full requested
// width when the picture is relatively wider, otherwise the full requested
// height, the other side cut toward zero. The result may be larger than the
// picture. A side that works out to no number (a 0x0 picture, for one)
// comes out as 0.
QSize fittedSize(QSize picture, QSize requested);

} // namespace Pictures

// The process-wide cache of scaled file-type icons.
namespace FileTypeIcons {

constexpr int kCacheEntries = 200;
constexpr int kMaxSide = 256;

// The icon resource for a file name (only its suffix counts).
QString resourceFor(const QString& fileName);
// The cache key of a file name at a requested size (sides capped at kMaxSide).
QString cacheKey(const QString& fileName, QSize size);
bool isCached(const QString& key);

} // namespace FileTypeIcons
