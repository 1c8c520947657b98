#include "capture/camerarectdetector.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A grey copy of the image, at most kWorkingSide pixels a side.
cv::Mat workingGrey(const QImage& image)
{
    QImage src = image;
    int type = CV_8UC4;
    switch (src.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    case QImage::Format_Grayscale8:
        type = CV_8UC1;
        break;
    default:
        src = src.convertToFormat(QImage::Format_ARGB32);
        if (src.isNull())
            return {};
    }
    const cv::Mat whole(src.height(), src.width(), type, const_cast<uchar*>(src.constBits()),
                        size_t(src.bytesPerLine()));
    const double scale = std::min(1.0, double(CameraRectDetector::kWorkingSide)
                                           / std::max(src.width(), src.height()));
    cv::Mat small;
    if (scale < 1.0) {
        const cv::Size size(std::max(1, int(std::lround(src.width() * scale))),
                            std::max(1, int(std::lround(src.height() * scale))));
        cv::resize(whole, small, size, 0, 0, cv::INTER_AREA);
    } else {
        small = whole.clone();
    }
    cv::Mat grey;
    if (small.channels() == 4)
        cv::cvtColor(small, grey, cv::COLOR_BGRA2GRAY);
    else
        grey = small;
    return grey;
}

double distance(const cv::Point2f& a, const cv::Point2f& b)
{
    return std::hypot(double(a.x - b.x), double(a.y - b.y));
}

// Clockwise from the corner nearest the image's top-left.
std::vector<cv::Point2f> ordered(const std::vector<cv::Point>& quad)
{
    cv::Point2f centre(0, 0);
    for (const cv::Point& p : quad)
        centre += cv::Point2f(p);
    centre *= 0.25f;
    std::vector<cv::Point2f> corners(quad.begin(), quad.end());
    // With y growing downwards, a growing angle runs clockwise on screen.
    std::sort(corners.begin(), corners.end(), [&](const cv::Point2f& a, const cv::Point2f& b) {
        return std::atan2(a.y - centre.y, a.x - centre.x) < std::atan2(b.y - centre.y, b.x - centre.x);
    });
    const auto first = std::min_element(corners.begin(), corners.end(),
                                        [](const cv::Point2f& a, const cv::Point2f& b) {
                                            return a.x + a.y < b.x + b.y;
                                        });
    std::rotate(corners.begin(), first, corners.end());
    return corners;
}

struct Candidate
{
    std::vector<cv::Point> quad;
    double area = 0;
};

// The largest acceptable quadrilateral among the outer shapes of a binary map.
void collect(const cv::Mat& binary, double frameArea, Candidate& best)
{
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(binary, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    for (const auto& contour : contours) {
        const double outline = cv::arcLength(contour, true);
        if (outline < 40)
            continue;
        std::vector<cv::Point> quad;
        cv::approxPolyDP(contour, quad, 0.02 * outline, true);
        if (quad.size() != 4 || !cv::isContourConvex(quad))
            continue;
        const double area = std::fabs(cv::contourArea(quad));
        // The frame's own border is no page.
        if (area < CameraRectDetector::kMinAreaShare * frameArea || area > 0.97 * frameArea
            || area <= best.area)
            continue;
        // A region cut off by the frame's edges (a lit half of the desk) is
        // no page either: a page lies inside the picture.
        int onEdge = 0;
        for (const cv::Point& p : quad)
            onEdge += p.x <= 2 || p.y <= 2 || p.x >= binary.cols - 3 || p.y >= binary.rows - 3;
        if (onEdge >= 2)
            continue;
        const std::vector<cv::Point2f> c = ordered(quad);
        const double across = (distance(c[0], c[1]) + distance(c[3], c[2])) / 2;
        const double down = (distance(c[0], c[3]) + distance(c[1], c[2])) / 2;
        if (std::min(across, down) < CameraRectDetector::kMinAspect * std::max(across, down))
            continue;
        best = {quad, area};
    }
}

} // namespace

void CameraRectDetector::detectRectangle(const QImage& image, QPolygonF& polygon)
{
    polygon.clear();
    if (image.isNull() || image.width() < 8 || image.height() < 8)
        return;
    const cv::Mat grey = workingGrey(image);
    if (grey.empty())
        return;
    cv::Mat smooth;
    cv::GaussianBlur(grey, smooth, cv::Size(5, 5), 0);
    const double frameArea = double(grey.cols) * grey.rows;

    Candidate best;
    // Edges find a page on a background of about its own brightness; a
    // threshold finds one whose edges are broken by texture or shadow. The
    // larger answer of the two wins.
    cv::Mat edges;
    const double high = cv::threshold(smooth, edges, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    collect(edges, frameArea, best);
    cv::Canny(smooth, edges, high * 0.5, high);
    cv::dilate(edges, edges, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    collect(edges, frameArea, best);
    if (best.quad.empty())
        return;

    for (const cv::Point2f& p : ordered(best.quad))
        polygon << QPointF(double(p.x) / grey.cols, double(p.y) / grey.rows);
}
