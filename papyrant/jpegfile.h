#pragma once

#include <QImage>
#include <QString>

// Writes a 32-bit image as a baseline JPEG file straight from its pixels, for
// the page images of print jobs, which are large enough for the per-pixel
// repacking of the toolkit's encoder to show. Other formats go through the
// toolkit's encoder. False when nothing usable was written.
bool saveJpeg(const QImage& image, const QString& path, int quality);
