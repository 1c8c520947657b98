// Qt Multimedia's camera under the CameraBackend seam. QCamera reports the
// state it was asked for at once while the device catches up asynchronously,
// and it lists its viewfinder settings only once loaded, so start() watches
// the status (with a time limit) instead of trusting state().
#include "capture/qtcamerabackend.h"

#include <QCamera>
#include <QCameraInfo>
#include <QCameraViewfinderSettings>
#include <QDebug>
#include <QTimer>

namespace {

class QtCameraDevice : public CameraDevice
{
public:
    QtCameraDevice(const QCameraInfo& info, QAbstractVideoSurface* surface, QObject* parent)
        : CameraDevice(parent), m_camera(new QCamera(info, this))
    {
        m_camera->setViewfinder(surface);
        m_deadline.setSingleShot(true);
        m_deadline.setInterval(QtCameraBackend::kStatusWaitMs);
        connect(&m_deadline, &QTimer::timeout, this, [this] {
            failStart(QStringLiteral("the camera did not start within %1 ms").arg(QtCameraBackend::kStatusWaitMs));
        });
        connect(m_camera, QOverload<QCamera::Error>::of(&QCamera::error), this, [this](QCamera::Error) {
            const QString reason = m_camera->errorString();
            qDebug().noquote() << "Camera error:" << reason;
            if (m_starting)
                failStart(reason);
            else if (m_started)
                emit lost(reason);
        });
        connect(m_camera, &QCamera::statusChanged, this, [this](QCamera::Status status) {
            if (m_starting) {
                if (status == QCamera::ActiveStatus)
                    finishStart();
                else if (status == QCamera::UnavailableStatus)
                    failStart(QStringLiteral("camera unavailable"));
                return;
            }
            // An unplugged device does not always report an error; it becomes
            // unavailable or falls back out of the running state by itself.
            if (m_started && (status == QCamera::UnavailableStatus || status == QCamera::UnloadedStatus))
                emit lost(QStringLiteral("camera became unavailable"));
        });
    }

    void start() override
    {
        m_started = false;
        m_starting = true;
        m_deadline.start();
        // QCamera loads the device on the way; the status says when it runs.
        m_camera->start();
        // Already running: no status change will come to say so.
        if (m_starting && m_camera->status() == QCamera::ActiveStatus)
            QTimer::singleShot(0, this, [this] {
                if (m_starting)
                    finishStart();
            });
    }

    void stop() override
    {
        m_starting = false;
        m_started = false;
        m_deadline.stop();
        m_camera->stop();
    }

    bool isActive() const override { return m_camera->status() == QCamera::ActiveStatus; }

    QList<QSize> supportedResolutions() const override
    {
        QList<QSize> sizes;
        const auto settings = m_camera->supportedViewfinderSettings();
        for (const QCameraViewfinderSettings& s : settings)
            sizes << s.resolution();
        return sizes;
    }

    void setResolution(const QSize& size) override
    {
        QCameraViewfinderSettings settings;
        settings.setResolution(size);
        m_camera->setViewfinderSettings(settings);
    }

private:
    void finishStart()
    {
        m_starting = false;
        m_started = true;
        m_deadline.stop();
        emit started();
    }

    void failStart(const QString& reason)
    {
        if (!m_starting)
            return;
        m_starting = false;
        m_deadline.stop();
        qDebug().noquote() << "Camera did not start:" << reason;
        m_camera->unload();
        emit startFailed(reason);
    }

    QCamera* m_camera;
    QTimer m_deadline;
    bool m_starting = false;
    bool m_started = false;
};

} // namespace

QList<CameraDescription> QtCameraBackend::availableCameras()
{
    QList<CameraDescription> list;
    const auto infos = QCameraInfo::availableCameras();
    for (const QCameraInfo& info : infos)
        list.append({info.deviceName(), info.description()});
    return list;
}

CameraDevice* QtCameraBackend::open(const QString& deviceName, QAbstractVideoSurface* surface,
                                    QObject* parent)
{
    const auto infos = QCameraInfo::availableCameras();
    for (const QCameraInfo& info : infos) {
        if (info.deviceName() == deviceName)
            return new QtCameraDevice(info, surface, parent);
    }
    qDebug().noquote() << "Camera not present:" << deviceName;
    return nullptr;
}
