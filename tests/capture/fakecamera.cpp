/*
 * Plays a camera whose behaviour the test scripts through fields of the back end. Opening a device
 * copies the sizes and the failure flag into it, while startSpins and the action are read from the
 * back end during the start, so the back end must outlive that. A start leads through
 * whileStarting() to answer(), which emits started or startFailed; frames go separately, through
 * present() to the surface.
 */
#include "tests/capture/fakecamera.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QVideoFrame>

#include <thread>

int FakeCamera::alive = 0;
int FakeCamera::deletedWhileStarting = 0;

FakeCamera::FakeCamera(const QString& deviceName, QAbstractVideoSurface* surface, FakeCameraBackend* backend,
                       QObject* parent)
    : CameraDevice(parent), name(deviceName), m_surface(surface), m_backend(backend), m_sizes(backend->sizes),
      m_startFails(backend->startFails)
{
    ++alive;
}

FakeCamera::~FakeCamera()
{
    --alive;
}

void FakeCamera::start()
{
    ++starts;
    m_active = false;
    m_stopped = false;
    if (m_backend->startSpins) {
        const QPointer<FakeCamera> self(this);
        QEventLoop loop;
        // After the action this lambda touches only the loop, which lives in start()'s own frame,
        // so the action may delete the device.
        QTimer::singleShot(0, &loop, [this, &loop] {
            whileStarting();
            // What the action posted runs in this loop too.
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        });
        loop.exec();
        // A back end's call would now run on in a deleted object.
        if (!self) {
            ++deletedWhileStarting;
            return;
        }
        answer();
        return;
    }
    QTimer::singleShot(0, this, [this] {
        // Queued before the action runs and bound to this device: if the action deletes it, the
        // answer is dropped with it.
        QTimer::singleShot(0, this, &FakeCamera::answer);
        // The last thing here: the action may delete this device.
        whileStarting();
    });
}

void FakeCamera::whileStarting()
{
    if (!m_backend->whileStarting)
        return;
    // Taken out and cleared before the call, so the action runs once and may set a successor.
    const auto action = std::move(m_backend->whileStarting);
    m_backend->whileStarting = nullptr;
    action(this);
}

void FakeCamera::answer()
{
    // A stop() during the start silences both signals.
    if (m_stopped)
        return;
    m_active = !m_startFails;
    if (m_active)
        emit started();
    else
        emit startFailed(QStringLiteral("scripted failure"));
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
    // Backwards, because a removal shifts only the entries already visited.
    for (int i = cameras.size() - 1; i >= 0; --i) {
        if (cameras.at(i).deviceName == name)
            cameras.removeAt(i);
    }
}

CameraDevice* FakeCameraBackend::open(const QString& deviceName, QAbstractVideoSurface* surface, QObject* parent)
{
    opened << deviceName;
    current = new FakeCamera(deviceName, surface, this, parent);
    return current;
}
