#pragma once

#include "capture/camerabackend.h"

#include <QAbstractVideoSurface>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

class FakeCameraBackend;

// Cameras that exist only in the test: the list can change between polls
// (hot-plug), a camera reports the resolutions the test scripts and pushes
// the frames it is given into the window's video surface from a thread of
// its own, as the multimedia back end does. A start is answered after the
// event loop has turned, as a real device's status comes; on request the
// start spins an event loop of its own until it answers, as a back end that
// waits for its device does.
class FakeCamera : public CameraDevice
{
    Q_OBJECT
public:
    FakeCamera(const QString& name, QAbstractVideoSurface* surface, FakeCameraBackend* backend, QObject* parent);
    ~FakeCamera() override;

    void start() override;
    void stop() override
    {
        m_active = false;
        m_stopped = true;
    }
    bool isActive() const override { return m_active; }
    QList<QSize> supportedResolutions() const override { return m_sizes; }
    void setResolution(const QSize& size) override { resolutions << size; }

    // Presents `count` frames from another thread and returns once they were
    // all presented (handled or dropped by the surface).
    void present(const QImage& image, int count = 1);
    // The device goes away while open.
    void vanish() { emit lost(QStringLiteral("unplugged")); }

    QString name;
    QList<QSize> resolutions; // every resolution set, in order
    int starts = 0;
    static int alive;
    // Spinning starts that found their device deleted when their loop ended.
    static int deletedWhileStarting;

private:
    // The test's action for the time the device is starting, once.
    void whileStarting();
    void answer();

    QAbstractVideoSurface* m_surface;
    FakeCameraBackend* m_backend;
    QList<QSize> m_sizes;
    bool m_startFails;
    bool m_active = false;
    bool m_stopped = false;
};

class FakeCameraBackend : public CameraBackend
{
public:
    FakeCameraBackend();
    ~FakeCameraBackend() override;

    QList<CameraDescription> availableCameras() override { return cameras; }
    CameraDevice* open(const QString& deviceName, QAbstractVideoSurface* surface, QObject* parent) override;

    void plug(const QString& name) { cameras.append({name, QStringLiteral("Camera ") + name}); }
    void unplug(const QString& name);

    QList<CameraDescription> cameras;
    QList<QSize> sizes{QSize(640, 480), QSize(1280, 720), QSize(1920, 1080)};
    bool startFails = false;
    // start() runs an event loop of its own until it answers.
    bool startSpins = false;
    // Run once, from the event loop, while the next camera is starting.
    std::function<void(FakeCamera*)> whileStarting;
    QStringList opened; // device names, in the order they were opened
    QPointer<FakeCamera> current;
};
