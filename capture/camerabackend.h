#pragma once

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

class QAbstractVideoSurface;

// One camera as the system lists it.
struct CameraDescription
{
    QString deviceName;  // stable key of the device
    QString description; // what the user sees
};

// An opened camera that feeds its frames into the surface it was opened with.
// It belongs to its parent (the window) and stops when deleted.
class CameraDevice : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts the stream; true when the camera runs afterwards. The wait for
    // the device is bounded, so a camera that never answers fails here.
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // Preview resolutions in the order the device reports them, as they come
    // (duplicates and invalid sizes included).
    virtual QList<QSize> supportedResolutions() const = 0;
    // Takes effect with the next start().
    virtual void setResolution(const QSize& size) = 0;

signals:
    // The device went away or broke while open; the owner releases it.
    void lost(const QString& reason);
};

// Where cameras come from: the multimedia back end in the program, a fake in
// tests.
class CameraBackend
{
public:
    virtual ~CameraBackend() = default;

    virtual QList<CameraDescription> availableCameras() = 0;
    // Null when the device cannot be opened at all.
    virtual CameraDevice* open(const QString& deviceName, QAbstractVideoSurface* surface,
                               QObject* parent) = 0;

    // The back end windows use: Qt Multimedia unless a test put another in
    // place. Not owned by the caller.
    static CameraBackend* instance();
    // Tests install a fake; nullptr restores the multimedia back end.
    static void setInstance(CameraBackend* backend);
};
