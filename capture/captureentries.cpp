/*
 * Fills the module's function table with thin forwards to the camera window and the printing
 * object, keeping no state here.
 */
#include "capture/captureentries.h"

#include "capture/camerawidget.h"
#include "capture/print.h"

namespace {

QWidget* openCamera(const QString& savePath, const std::function<void(const QStringList&)>& exported)
{
    auto* camera = new CameraWidget(savePath);
    // The window is also the connection's context, so `exported` is no longer called once it is
    // gone.
    QObject::connect(camera, &CameraWidget::signalExportImages, camera, exported);
    camera->show();
    return camera;
}

QObject* printer(QWidget* window)
{
    Print::setMainWindow(window);
    return Print::getInstance();
}

void print(const QStringList& files)
{
    Print::addPrintFiles(files);
}

void cancelPrinting()
{
    Print::cancelBatches();
}

const CaptureModule::Entries kEntries{openCamera, printer, print, cancelPrinting};

} // namespace

const CaptureModule::Entries* CaptureEntries::table()
{
    return &kEntries;
}
