#pragma once

#include <QAbstractVideoSurface>
#include <QAtomicInt>
#include <QImage>

// The camera's viewfinder sink: turns each frame into a 32-bit ARGB image
// of its own (never sharing the camera's buffer) and emits it. The back end
// may call present() on any thread.
//
// While one emitted frame has not been taken back with frameHandled(), new
// frames are dropped here: the receiver runs on the GUI thread through a
// queued connection, and a GUI thread slower than the camera would otherwise
// pile up a queue of full-size frames.
class CustomVideoSurface : public QAbstractVideoSurface
{
    Q_OBJECT
public:
    explicit CustomVideoSurface(QObject* parent = nullptr);

    QList<QVideoFrame::PixelFormat>
    supportedPixelFormats(QAbstractVideoBuffer::HandleType type = QAbstractVideoBuffer::NoHandle) const override;
    bool present(const QVideoFrame& frame) override;

    // The receiver of frameProcessed is done with the last frame.
    void frameHandled();

    // Frames beyond this many pixels a side are refused: no camera delivers
    // them, and one such frame would stall the preview for seconds.
    static constexpr int kMaxSide = 8192;

signals:
    void frameProcessed(const QImage& image);

private:
    QAtomicInt m_pending{0};
};
