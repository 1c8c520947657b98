#pragma once

#include "capture/camerabackend.h"

// Cameras through Qt Multimedia (GStreamer and v4l2 on Linux).
class QtCameraBackend : public CameraBackend
{
public:
    QList<CameraDescription> availableCameras() override;
    CameraDevice* open(const QString& deviceName, QAbstractVideoSurface* surface,
                       QObject* parent) override;

    // How long a camera may take to run after start() before it counts as
    // failed.
    static constexpr int kStatusWaitMs = 5000;
};
