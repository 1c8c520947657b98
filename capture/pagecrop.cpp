/*
 * Turns a page outline, given as fractions of the image's sides, into an upright picture and
 * stores it as a new file. plan() does the geometry alone; crop() runs it and warps the pixels
 * with OpenCV. capturePath() picks a free name, which saveJpeg() then insists on creating itself.
 */
#include "capture/pagecrop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLineF>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace PageCrop {

Plan plan(const QPolygonF& normalised, const QSize& imageSize)
{
    Plan p;
    if (normalised.size() != 4 || imageSize.isEmpty())
        return p;
    for (const QPointF& n : normalised)
        p.corners << QPointF(n.x() * imageSize.width(), n.y() * imageSize.height());
    // The corners must run top-left, top-right, bottom-right, bottom-left, matching `rect` below;
    // another order would turn or mirror the page.
    const QPolygonF& c = p.corners;
    const double top = QLineF(c[0], c[1]).length();
    const double bottom = QLineF(c[3], c[2]).length();
    const double left = QLineF(c[0], c[3]).length();
    const double right = QLineF(c[1], c[2]).length();
    // Widths 800.6 and 790 with heights 1100.9 and 1120.2 give a target of 800 x 1120.
    p.target = QSize(int(std::max(top, bottom)), int(std::max(left, right)));
    if (p.target.width() <= 10 || p.target.height() <= 10)
        return p;
    const QPolygonF rect({QPointF(0, 0), QPointF(p.target.width(), 0),
                          QPointF(p.target.width(), p.target.height()), QPointF(0, p.target.height())});
    p.valid = QTransform::quadToQuad(c, rect, p.transform);
    return p;
}

QImage crop(const QImage& image, const QPolygonF& normalised)
{
    const Plan p = plan(normalised, image.size());
    if (!p.valid || image.isNull())
        return {};
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    QImage out(p.target, QImage::Format_ARGB32);
    if (src.isNull() || out.isNull())
        return {};
    // QTransform maps row vectors; OpenCV wants the column-vector matrix.
    const QTransform& t = p.transform;
    const cv::Matx33d m(t.m11(), t.m21(), t.m31(),
                        t.m12(), t.m22(), t.m32(),
                        t.m13(), t.m23(), t.m33());
    const cv::Mat from(src.height(), src.width(), CV_8UC4, const_cast<uchar*>(src.constBits()),
                       size_t(src.bytesPerLine()));
    // Both matrices wrap the images' own memory. `to` already has the size and type asked for, so
    // the warp writes straight into `out` instead of allocating a new buffer.
    cv::Mat to(out.height(), out.width(), CV_8UC4, out.bits(), size_t(out.bytesPerLine()));
    cv::warpPerspective(from, to, m, to.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                        cv::Scalar(255, 255, 255, 255));
    return out;
}

QString capturePath(const QString& folder, const QDateTime& when)
{
    const QDir dir(folder);
    const QString stem = when.toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss-zzz"));
    QString path = dir.absoluteFilePath(stem + QStringLiteral(".jpg"));
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = dir.absoluteFilePath(QStringLiteral("%1-%2.jpg").arg(stem).arg(n));
    return path;
}

bool saveJpeg(const QImage& image, const QString& path)
{
    if (image.isNull())
        return false;
    QFile file(path);
    // NewOnly makes the open fail if the name was taken after capturePath() looked.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    QImageWriter writer(&file, "jpg");
    writer.setQuality(95);
    // The flush brings out a failure of the buffered last bytes while the file can still be
    // removed.
    const bool written = writer.write(image) && file.flush();
    file.close();
    if (!written)
        QFile::remove(path);
    return written;
}

} // namespace PageCrop
