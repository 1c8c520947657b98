#include "tests/capture/fakecamera.h"

#include <QVideoFrame>

#include <thread>

int FakeCamera::alive = 0;

FakeCamera::FakeCamera(const QString& deviceName, QAbstractVideoSurface* surface, QList<QSize> sizes,
                       bool startFails, QObject* parent)
    : CameraDevice(parent), name(deviceName), m_surface(surface), m_sizes(std::move(sizes)),
      m_startFails(startFails)
{
    ++alive;
}

FakeCamera::~FakeCamera()
{
    --alive;
}

bool FakeCamera::start()
{
    ++starts;
    m_active = !m_startFails;
    return m_active;
}

void FakeCamera::present(const QImage& image, int count)
{
    QAbstractVideoSurface* surface = m_surface;
    std::thread feeder([surface, image, count] {
        for (int i = 0; i < count; ++i)
            surface->present(QVideoFrame(image));
    });
    feeder.join();
}

FakeCameraBackend::FakeCameraBackend()
{
    CameraBackend::setInstance(this);
}

FakeCameraBackend::~FakeCameraBackend()
{
    CameraBackend::setInstance(nullptr);
}

void FakeCameraBackend::unplug(const QString& name)
{
    for (int i = cameras.size() - 1; i >= 0; --i) {
        if (cameras.at(i).deviceName == name)
            cameras.removeAt(i);
    }
}

CameraDevice* FakeCameraBackend::open(const QString& deviceName, QAbstractVideoSurface* surface, QObject* parent)
{
    opened << deviceName;
    current = new FakeCamera(deviceName, surface, sizes, startFails, parent);
    return current;
}
