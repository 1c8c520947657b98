/*
 * Both static calls go to one Replaceable holder, so a back end set there is process-wide.
 */
#include "capture/camerabackend.h"

#include "capture/qtcamerabackend.h"
#include "capture/replaceable.h"

using Backend = Replaceable<CameraBackend, QtCameraBackend>;

CameraBackend* CameraBackend::instance()
{
    return Backend::get();
}

void CameraBackend::setInstance(CameraBackend* backend)
{
    Backend::set(backend);
}
