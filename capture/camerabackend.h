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
//
// Starting takes the device a while. start() only asks for it and returns;
// the answer comes later through started() or startFailed(), so that the
// window never waits under a running event loop, in which a close, another
// camera chosen or a "lost" could delete the very device it waits for.
class CameraDevice : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Asks for the stream to start. The device answers with started() or
    // startFailed() (a device that does not answer in a bounded time
    // fails); receivers connect queued, as the answer may come from inside
    // the device's own handlers.
    virtual void start() = 0;
    // Stops the stream; a start still pending is given up without answer.
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // Preview resolutions in the order the device reports them, as they come
    // (duplicates and invalid sizes included).
    virtual QList<QSize> supportedResolutions() const = 0;
    // Takes effect with the next start().
    virtual void setResolution(const QSize& size) = 0;

signals:
    void started();
    void startFailed(const QString& reason);
    // The device went away or broke while running; the owner releases it.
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
