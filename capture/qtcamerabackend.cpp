// Qt Multimedia's camera under the CameraBackend seam. QCamera reports the
// state it was asked for at once while the device catches up asynchronously,
// and it lists its viewfinder settings only once loaded, so start() waits
// (bounded) for the status instead of trusting state().
#include "capture/qtcamerabackend.h"

#include <QCamera>
#include <QCameraInfo>
#include <QCameraViewfinderSettings>
#include <QDebug>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace {

class QtCameraDevice : public CameraDevice
{
public:
    QtCameraDevice(const QCameraInfo& info, QAbstractVideoSurface* surface, QObject* parent)
        : CameraDevice(parent), m_camera(new QCamera(info, this))
    {
        m_camera->setViewfinder(surface);
        connect(m_camera, QOverload<QCamera::Error>::of(&QCamera::error), this, [this](QCamera::Error) {
            const QString reason = m_camera->errorString();
            qDebug().noquote() << "Camera error:" << reason;
            if (m_started)
                emit lost(reason);
        });
        // An unplugged device does not always report an error; it becomes
        // unavailable or falls back out of the running state by itself.
        connect(m_camera, &QCamera::statusChanged, this, [this](QCamera::Status status) {
            if (m_started && (status == QCamera::UnavailableStatus || status == QCamera::UnloadedStatus))
                emit lost(QStringLiteral("camera became unavailable"));
        });
    }

    bool start() override
    {
        m_camera->load();
        if (!waitForStatus({QCamera::LoadedStatus, QCamera::ActiveStatus}))
            return failed();
        m_camera->start();
        if (!waitForStatus({QCamera::ActiveStatus}))
            return failed();
        m_started = true;
        return true;
    }

    void stop() override
    {
        m_started = false;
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
    bool failed()
    {
        qDebug().noquote() << "Camera did not start:" << m_camera->errorString();
        m_camera->unload();
        return false;
    }

    bool waitForStatus(std::initializer_list<QCamera::Status> wanted)
    {
        auto reached = [&] {
            for (QCamera::Status s : wanted) {
                if (m_camera->status() == s)
                    return true;
            }
            return false;
        };
        if (reached())
            return true;
        if (m_camera->error() != QCamera::NoError)
            return false;
        QEventLoop loop;
        QTimer::singleShot(QtCameraBackend::kStatusWaitMs, &loop, &QEventLoop::quit);
        connect(m_camera, &QCamera::statusChanged, &loop, [&] {
            if (reached())
                loop.quit();
        });
        connect(m_camera, QOverload<QCamera::Error>::of(&QCamera::error), &loop, &QEventLoop::quit);
        loop.exec();
        return reached();
    }

    QCamera* m_camera;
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
