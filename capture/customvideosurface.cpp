#include "capture/customvideosurface.h"

#include <QDebug>

CustomVideoSurface::CustomVideoSurface(QObject* parent) : QAbstractVideoSurface(parent) {}

QList<QVideoFrame::PixelFormat> CustomVideoSurface::supportedPixelFormats(QAbstractVideoBuffer::HandleType) const
{
    return {QVideoFrame::Format_RGB32, QVideoFrame::Format_ARGB32};
}

bool CustomVideoSurface::present(const QVideoFrame& frame)
{
    if (!frame.isValid())
        return false;
    if (frame.width() > kMaxSide || frame.height() > kMaxSide) {
        qDebug() << "Camera frame refused, too large:" << frame.size();
        return true;
    }
    if (!m_pending.testAndSetOrdered(0, 1))
        return true;

    QVideoFrame mapped(frame);
    if (!mapped.map(QAbstractVideoBuffer::ReadOnly)) {
        m_pending.storeRelease(0);
        return true;
    }
    QImage image;
    const QImage::Format format = QVideoFrame::imageFormatFromPixelFormat(mapped.pixelFormat());
    const qint64 needed = qint64(mapped.bytesPerLine()) * mapped.height();
    // A buffer shorter than its rows claim would be read past its end.
    if (format != QImage::Format_Invalid && mapped.bytesPerLine() > 0 && mapped.mappedBytes() >= needed) {
        const QImage view(mapped.bits(), mapped.width(), mapped.height(), mapped.bytesPerLine(), format);
        // A conversion writes a new buffer; an image already in the format
        // is copied, so nothing refers to the mapped bits afterwards.
        image = format == QImage::Format_ARGB32 ? view.copy() : view.convertToFormat(QImage::Format_ARGB32);
    } else {
        qDebug() << "Camera frame refused, unreadable:" << mapped.pixelFormat() << mapped.size()
                 << mapped.mappedBytes() << "bytes";
    }
    mapped.unmap();

    if (image.isNull()) {
        m_pending.storeRelease(0);
        return true;
    }
    emit frameProcessed(image);
    return true;
}

void CustomVideoSurface::frameHandled()
{
    m_pending.storeRelease(0);
}
