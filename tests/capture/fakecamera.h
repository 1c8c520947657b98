#pragma once

#include "capture/camerabackend.h"

#include <QAbstractVideoSurface>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>

// Cameras that exist only in the test: the list can change between polls
// (hot-plug), a camera reports the resolutions the test scripts and pushes
// the frames it is given into the window's video surface from a thread of
// its own, as the multimedia back end does.
class FakeCamera : public CameraDevice
{
    Q_OBJECT
public:
    FakeCamera(const QString& name, QAbstractVideoSurface* surface, QList<QSize> sizes, bool startFails,
               QObject* parent);
    ~FakeCamera() override;

    bool start() override;
    void stop() override { m_active = false; }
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

private:
    QAbstractVideoSurface* m_surface;
    QList<QSize> m_sizes;
    bool m_startFails;
    bool m_active = false;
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
    QStringList opened; // device names, in the order they were opened
    QPointer<FakeCamera> current;
};
