#pragma once

#include "capture/camerabackend.h"

#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QWidget>

#include <functional>

class CustomVideoSurface;
class QCameraViewfinder;
class QComboBox;
class QLabel;
class QListView;
class QPushButton;
class QStackedLayout;
class QStandardItemModel;
class QTimer;

// The document camera window: the live picture with the detected page
// outlined, a Shot button that saves the straightened page as a JPEG file in
// the folder its creator gives, and the list of captured pages, whose checked
// entries Export hands back through signalExportImages. The window deletes
// itself when closed; its creator keeps no pointer to it.
class CameraWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CameraWidget(QString savePath, QWidget* parent = nullptr);
    ~CameraWidget() override;

    void openCamera();
    void showNoCameraTips(bool show);
    static void cleanTempImageFolder();

    // The page finder every window uses; tests put a scripted one in place,
    // an empty function restores the real one.
    using RectDetector = std::function<void(const QImage&, QPolygonF&)>;
    static void setRectDetector(RectDetector detector);
    // Frames the frame handler accepted since the process started.
    static int acceptedFrames();
    // The delay before the first camera opens and the camera-list poll
    // interval (1000 and 2000 ms); tests shorten them. Values below 1 restore
    // the defaults.
    static void setCameraTimings(int firstOpenMs, int pollMs);

signals:
    void signalExportImages(const QStringList& filePaths);

public slots:
    void slotDeviceChanged(int index);
    void slotResolutionChanged(int index);
    void slotShot();
    void slotImageSaved(int id, const QString& fileName);
    void slotCheckCameras();
    void slotSelectAll();
    void slotRemoveSelected();
    void slotExportSelected();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Stops the open camera and deletes it (once no call into it is on the
    // stack).
    void releaseCamera();
    void initCameraSettings();
    void updateCameraList();
    void handleFrame(const QImage& image);
    // Asks the open camera to start; its answer comes queued.
    void startCamera();
    void cameraStarted();
    void cameraFailed();
    void cameraLost(const QString& reason);
    // What was put off while a call into a device was on the stack.
    void finishDeviceCalls();
    void buildUi();

    QWidget* videoContainer = nullptr;
    QCameraViewfinder* viewfinder = nullptr;
    QLabel* previewLabel = nullptr;
    CustomVideoSurface* videoSurface = nullptr;
    QImage currentFrame;
    QComboBox* deviceCombo = nullptr;
    QComboBox* resolutionCombo = nullptr;
    QListView* imageListView = nullptr;
    CameraDevice* camera = nullptr;
    QList<CameraDescription> cameras;
    QTimer* cameraCheckTimer = nullptr;
    bool cameraInitialized = false;
    QPushButton* selectAllButton = nullptr;
    QPushButton* removeSelectedButton = nullptr;
    QPushButton* shotButton = nullptr;
    QPushButton* exportButton = nullptr;
    QLabel* noCameraLabel = nullptr;
    QString savePath;
    QPolygonF detectedPolygon;
    QImage lastRawFrame;
    QStackedLayout* stackedLayout = nullptr;
    QStandardItemModel* model = nullptr;
    // Calls into a device on the stack. A back end may run the event loop
    // inside them, and a close, another camera chosen or a "lost" handled
    // there must not delete the device or the window under the call: the
    // released devices wait in `retired` and the close in `closeWanted`
    // until the call has returned.
    int deviceCalls = 0;
    QList<CameraDevice*> retired;
    bool closeWanted = false;
    // The open camera broke: the next poll rebuilds the list even when it
    // looks unchanged.
    bool listStale = false;
};
