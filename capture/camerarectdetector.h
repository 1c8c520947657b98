#pragma once

#include <QImage>
#include <QPolygonF>

// Finds the page in a camera frame: the largest convex quadrilateral whose
// shorter side is at least a tenth of its longer one.
class CameraRectDetector
{
public:
    // Replaces `polygon` with the page's four corners, top-left, top-right,
    // bottom-right, bottom-left, normalised to 0..1 of the image's width and
    // height (y grows downwards); leaves it empty when there is no page.
    static void detectRectangle(const QImage& image, QPolygonF& polygon);

    // The frame is scaled down to at most this many pixels a side first: the
    // outline does not need more, and detection runs on the GUI thread.
    static constexpr int kWorkingSide = 640;
    // Smallest page accepted, as a share of the frame's area.
    static constexpr double kMinAreaShare = 0.02;
    static constexpr double kMinAspect = 0.1;
};
