#include "capture/camerabackend.h"

#include "capture/qtcamerabackend.h"

namespace {
CameraBackend* installedBackend = nullptr;
}

CameraBackend* CameraBackend::instance()
{
    if (installedBackend)
        return installedBackend;
    static QtCameraBackend system;
    return &system;
}

void CameraBackend::setInstance(CameraBackend* backend)
{
    installedBackend = backend;
}
