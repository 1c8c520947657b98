#pragma once

#include "capture/camerabackend.h"

// Cameras through Qt Multimedia (GStreamer and v4l2 on Linux).
class QtCameraBackend : public CameraBackend
{
public:
    QList<CameraDescription> availableCameras() override;
    CameraDevice* open(const QString& deviceName, QAbstractVideoSurface* surface,
                       QObject* parent) override;

    // How long start() waits for the device to load and then to run.
    static constexpr int kStatusWaitMs = 5000;
};
