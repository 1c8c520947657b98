/*
 * Runs a scan window that previews a camera, outlines the page it sees and collects shots to
 * export. A delayed first look and then a timer keep the device list current; a chosen device is
 * opened, started, asked for its sizes and restarted at the middle one. Its frames come through
 * the video surface into handleFrame(), which leaves the raw frame, the preview and the page's
 * corners for slotShot(). Saved shots become ticked rows of the list model, and the ticked paths
 * leave through signalExportImages(). While deviceCalls is above zero, closeEvent() puts off
 * closing and releaseCamera() puts off deleting the device.
 */
#include "capture/camerawidget.h"

#include "capture/cameraimageitemdelegate.h"
#include "capture/camerarectdetector.h"
#include "capture/customvideosurface.h"
#include "capture/pagecrop.h"
#include "core/commonfunc.h"

#include <QCameraViewfinder>
#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>

namespace {

// Shared by every window of the process and never reset: page ids keep
// growing across windows, and so does the frame count that paces detection.
std::atomic<bool> frameBusy{false};
int frameCounter = 0;
int shotCounter = 0;

// Frames 10, 20, 30 and so on are searched for a page; those between are drawn with the corners
// found last.
constexpr int kDetectEvery = 10;
// A camera stopped for a new resolution gets this long to let go of the old
// stream before it starts again.
constexpr int kRestartDelayMs = 100;
constexpr int kDefaultFirstOpenMs = 1000;
constexpr int kDefaultPollMs = 2000;
int firstOpenMs = kDefaultFirstOpenMs;
int pollMs = kDefaultPollMs;

CameraWidget::RectDetector& detector()
{
    static CameraWidget::RectDetector d;
    return d;
}

// A warning that does not wait for the user: it comes from a device's
// answer, in the middle of whatever else the window is doing.
void warnWithoutWaiting(QWidget* parent, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFixedWidth(CommonFunc::sizeScale(100));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QPushButton* pictureButton(const char* name, int width, int height, int icon, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(CommonFunc::sizeScale(width), CommonFunc::sizeScale(height));
    button->setIconSize(QSize(CommonFunc::sizeScale(icon), CommonFunc::sizeScale(icon)));
    return button;
}

QComboBox* combo(const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setFixedSize(CommonFunc::sizeScale(240), CommonFunc::sizeScale(36));
    return box;
}

} // namespace

// The buttons' pictures live in a static resource library, which has to be
// registered before the style sheet can find them.
static void initCameraImages()
{
    // Q_INIT_RESOURCE declares a function in the namespace around it, so this has to stand outside
    // the anonymous namespace above.
    Q_INIT_RESOURCE(camera_images);
}

CameraWidget::CameraWidget(QString path, QWidget* parent)
    : QWidget(parent), savePath(std::move(path))
{
    initCameraImages();
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Scan Window"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    videoSurface = new CustomVideoSurface(this);
    buildUi();

    connect(selectAllButton, &QPushButton::clicked, this, &CameraWidget::slotSelectAll);
    connect(removeSelectedButton, &QPushButton::clicked, this, &CameraWidget::slotRemoveSelected);
    connect(deviceCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CameraWidget::slotDeviceChanged);
    connect(resolutionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CameraWidget::slotResolutionChanged);
    connect(shotButton, &QPushButton::clicked, this, &CameraWidget::slotShot);
    connect(exportButton, &QPushButton::clicked, this, &CameraWidget::slotExportSelected);
    connect(videoSurface, &CustomVideoSurface::frameProcessed, this, &CameraWidget::handleFrame);

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // On a screen 1920 pixels wide this gives 1920 * 2 / 3 = 1280, and a height of 1280 * 9 / 16 =
    // 720.
    const int width = screen.width() * 2 / 3;
    resize(width, width * 9 / 16);
    move(screen.center() - QPoint(this->width() / 2, this->height() / 2));
}

CameraWidget::~CameraWidget()
{
    // The poll goes first and the surface's signals are cut, so neither can call into a
    // half-destroyed window. The devices are deleted here rather than left to QObject, which
    // deletes children only after this class's own members are gone.
    delete cameraCheckTimer;
    cameraCheckTimer = nullptr;
    videoSurface->disconnect(this);
    releaseCamera();
    // releaseCamera() may itself add to this list, so it is emptied after that call.
    qDeleteAll(retired);
}

void CameraWidget::buildUi()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);

    // Left: the captured pages and their two buttons.
    auto* left = new QVBoxLayout;
    left->setSpacing(5);
    imageListView = new QListView(this);
    imageListView->setObjectName(QStringLiteral("cameraImgListView"));
    imageListView->setIconSize(QSize(60, 40));
    imageListView->setSpacing(5);
    imageListView->setResizeMode(QListView::Adjust);
    imageListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    imageListView->setMovement(QListView::Static);
    imageListView->setContextMenuPolicy(Qt::CustomContextMenu);
    imageListView->setItemDelegate(new CameraImageItemDelegate(imageListView));
    model = new QStandardItemModel(this);
    imageListView->setModel(model);
    left->addWidget(imageListView);
    auto* listBar = new QWidget(this);
    listBar->setFixedHeight(CommonFunc::sizeScale(90));
    auto* listBarLayout = new QHBoxLayout(listBar);
    listBarLayout->setContentsMargins(5, 5, 5, 5);
    listBarLayout->setSpacing(10);
    selectAllButton = pictureButton("selectAllBtn", 106, 36, 28, listBar);
    selectAllButton->setCheckable(true);
    removeSelectedButton = pictureButton("removeSelectedBtn", 106, 36, 28, listBar);
    listBarLayout->addWidget(selectAllButton);
    listBarLayout->addStretch();
    listBarLayout->addWidget(removeSelectedButton);
    left->addWidget(listBar);
    auto* leftColumn = new QWidget(this);
    leftColumn->setFixedWidth(CommonFunc::sizeScale(240));
    leftColumn->setLayout(left);
    left->setContentsMargins(0, 0, 0, 0);

    // Right: the picture, then the device controls and the two big buttons.
    auto* right = new QVBoxLayout;
    right->setSpacing(5);
    videoContainer = new QWidget(this);
    videoContainer->setObjectName(QStringLiteral("cameraVideoContainer"));
    videoContainer->setAttribute(Qt::WA_StyledBackground, true);
    videoContainer->setStyleSheet(QStringLiteral("#cameraVideoContainer { background: black; border-radius: 8px; }"));
    videoContainer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The viewfinder stays hidden and outside the stack: the picture seen is the pixmap
    // handleFrame() puts into previewLabel.
    viewfinder = new QCameraViewfinder(videoContainer);
    viewfinder->hide();
    noCameraLabel = new QLabel(tr("No Camera"), videoContainer);
    noCameraLabel->setAlignment(Qt::AlignCenter);
    noCameraLabel->setStyleSheet(QStringLiteral("color: white; font-size: %1px;").arg(CommonFunc::sizeScale(35)));
    previewLabel = new QLabel(videoContainer);
    previewLabel->setAlignment(Qt::AlignCenter);
    // The preview follows the container, never the other way round.
    previewLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    stackedLayout = new QStackedLayout(videoContainer);
    // The order is a contract with showNoCameraTips(): index 0 is the notice, index 1 the preview.
    stackedLayout->addWidget(noCameraLabel);
    stackedLayout->addWidget(previewLabel);
    stackedLayout->setCurrentIndex(0);
    right->addWidget(videoContainer);

    auto* controlBar = new QWidget(this);
    controlBar->setFixedHeight(CommonFunc::sizeScale(90));
    auto* controls = new QHBoxLayout(controlBar);
    controls->setContentsMargins(0, 0, 0, 0);
    deviceCombo = combo("deviceCombox", controlBar);
    resolutionCombo = combo("resolutionCombox", controlBar);
    shotButton = pictureButton("shotBtn", 120, 70, 36, controlBar);
    exportButton = pictureButton("exportBtn", 120, 70, 36, controlBar);
    controls->addWidget(fieldLabel(tr("Device"), controlBar));
    controls->addSpacing(5);
    controls->addWidget(deviceCombo);
    controls->addSpacing(20);
    controls->addWidget(fieldLabel(tr("Resolution"), controlBar));
    controls->addSpacing(5);
    controls->addWidget(resolutionCombo);
    controls->addStretch();
    controls->addWidget(shotButton);
    controls->addWidget(exportButton);
    right->addWidget(controlBar);

    layout->addWidget(leftColumn);
    layout->addLayout(right, 1);
    layout->addSpacing(10);
}

void CameraWidget::setRectDetector(RectDetector d)
{
    detector() = std::move(d);
}

int CameraWidget::acceptedFrames()
{
    return frameCounter;
}

void CameraWidget::setCameraTimings(int first, int poll)
{
    // Zero or a negative value brings the default back. The first delay is read at a window's
    // first show and the interval when its timer is created, so a later change leaves a running
    // poll as it is.
    firstOpenMs = first > 0 ? first : kDefaultFirstOpenMs;
    pollMs = poll > 0 ? poll : kDefaultPollMs;
}

void CameraWidget::cleanTempImageFolder()
{
    const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    // With an empty location the path below would start at the root of the file system.
    if (temp.isEmpty())
        return;
    QDir folder(temp + QStringLiteral("/Quorlix_Camera_Image"));
    // A link planted under that name in a shared temporary folder must not
    // lead the removal elsewhere.
    const QFileInfo info(folder.path());
    // The link test comes first because isDir() follows links and would be true for a link to a
    // folder. remove() then deletes only the link.
    if (info.isSymLink())
        QFile::remove(folder.path());
    else if (info.isDir())
        folder.removeRecursively();
}

void CameraWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window hidden and shown again must not get a second poll timer.
    if (!cameraInitialized) {
        cameraInitialized = true;
        QTimer::singleShot(firstOpenMs, this, &CameraWidget::initCameraSettings);
    }
}

void CameraWidget::closeEvent(QCloseEvent* event)
{
    if (deviceCalls > 0) {
        // Closing now would delete the window under the device's call: it
        // goes out of sight now and closes once that call has returned.
        closeWanted = true;
        hide();
        event->ignore();
        return;
    }
    if (cameraCheckTimer)
        cameraCheckTimer->stop();
    releaseCamera();
    event->accept();
}

void CameraWidget::initCameraSettings()
{
    updateCameraList();
    cameraCheckTimer = new QTimer(this);
    cameraCheckTimer->setObjectName(QStringLiteral("cameraCheckTimer"));
    cameraCheckTimer->setInterval(pollMs);
    connect(cameraCheckTimer, &QTimer::timeout, this, &CameraWidget::slotCheckCameras);
    cameraCheckTimer->start();
}

void CameraWidget::slotCheckCameras()
{
    // The timer can fire inside a device's start() if that call runs events; rebuilding the list
    // then could release the camera being started. A later tick catches up.
    if (deviceCalls > 0)
        return;
    updateCameraList();
}

void CameraWidget::updateCameraList()
{
    // Read before the combo is cleared, as the device key finds the same camera at its new place.
    // With A and B listed and B selected, a new C in front gives C, A, B and select becomes 2; a
    // camera that has gone leaves select at 0.
    const QString remembered = deviceCombo->currentData().toString();
    const QList<CameraDescription> found = CameraBackend::instance()->availableCameras();
    showNoCameraTips(found.isEmpty());

    bool same = found.size() == cameras.size();
    for (int i = 0; same && i < found.size(); ++i)
        same = found.at(i).deviceName == cameras.at(i).deviceName;
    // Without this return each poll would release and reopen the running camera. listStale
    // overrides it after a loss, when the same device may still be listed but is no longer open.
    if (same && !listStale)
        return;
    listStale = false;

    cameras = found;
    {
        const QSignalBlocker block(deviceCombo);
        deviceCombo->clear();
    }
    if (cameras.isEmpty()) {
        deviceCombo->setEnabled(false);
        resolutionCombo->setEnabled(false);
        shotButton->setEnabled(false);
        releaseCamera();
        return;
    }
    int select = 0;
    {
        // Filled quietly, so that only the camera finally selected is opened.
        const QSignalBlocker block(deviceCombo);
        for (int i = 0; i < cameras.size(); ++i) {
            deviceCombo->addItem(cameras.at(i).description, cameras.at(i).deviceName);
            if (cameras.at(i).deviceName == remembered)
                select = i;
        }
        deviceCombo->setCurrentIndex(select);
    }
    deviceCombo->setEnabled(true);
    shotButton->setEnabled(true);
    slotDeviceChanged(select);
}

// Opens the camera the combo shows, or the first one when nothing valid is selected. The index is
// then set quietly, as the signal would run slotDeviceChanged() once more before the call below.
void CameraWidget::openCamera()
{
    if (cameras.isEmpty())
        return;
    int index = deviceCombo->currentIndex();
    if (index < 0 || index >= cameras.size()) {
        if (deviceCombo->count() == 0)
            return;
        const QSignalBlocker block(deviceCombo);
        deviceCombo->setCurrentIndex(0);
        index = 0;
    }
    slotDeviceChanged(index);
}

void CameraWidget::showNoCameraTips(bool show)
{
    stackedLayout->setCurrentIndex(show ? 0 : 1);
}

void CameraWidget::slotDeviceChanged(int index)
{
    if (index < 0 || index >= cameras.size())
        return;
    releaseCamera();
    {
        const QSignalBlocker block(resolutionCombo);
        // The empty combo marks this camera's first start: cameraStarted() fills it then, and
        // cameraFailed() warns the user only while it is empty.
        resolutionCombo->clear();
    }
    camera = CameraBackend::instance()->open(cameras.at(index).deviceName, videoSurface, this);
    // A frame of the previous camera may still be on its way; the new one
    // must not wait for it.
    videoSurface->frameHandled();
    if (!camera) {
        cameraFailed();
        return;
    }
    // An answer may still be queued when its device has been released, or
    // another one opened: it only counts for the device that is open.
    const QPointer<CameraDevice> device(camera);
    // The QPointer turns null when its device is deleted, so an old answer cannot match a new
    // device that happens to get the same address.
    const auto isOpen = [this, device] { return device && device == camera; };
    connect(camera, &CameraDevice::started, this, [this, isOpen] {
        if (isOpen())
            cameraStarted();
    }, Qt::QueuedConnection);
    connect(camera, &CameraDevice::startFailed, this, [this, isOpen] {
        if (isOpen())
            cameraFailed();
    }, Qt::QueuedConnection);
    connect(camera, &CameraDevice::lost, this, [this, isOpen](const QString& reason) {
        if (isOpen())
            cameraLost(reason);
    }, Qt::QueuedConnection);
    startCamera();
}

// Counts the call so that a release or a close arriving while start() is running waits for it.
// Calls can nest: if A's start() runs events and the user picks B there, A goes into retired, B's
// own start takes deviceCalls from 1 to 2 and back to 1, and A is deleted only when its start()
// has returned and the count is 0. After start(), camera may be null or another device.
void CameraWidget::startCamera()
{
    ++deviceCalls;
    camera->start();
    --deviceCalls;
    finishDeviceCalls();
}

void CameraWidget::finishDeviceCalls()
{
    if (deviceCalls > 0)
        return;
    qDeleteAll(retired);
    retired.clear();
    if (closeWanted) {
        // The flag is cleared before close(), which runs closeEvent() again, this time with no
        // call pending.
        closeWanted = false;
        close();
    }
}

void CameraWidget::cameraStarted()
{
    // The open camera's resolutions are listed already: this is the restart
    // at a chosen one.
    if (resolutionCombo->count() > 0)
        return;
    QStringList seen;
    {
        const QSignalBlocker block(resolutionCombo);
        const QList<QSize> sizes = camera->supportedResolutions();
        for (const QSize& size : sizes) {
            if (!size.isValid())
                continue;
            const QString text = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            // The text is the key for duplicates, so a size reported twice is listed once, at its
            // first place.
            if (seen.contains(text))
                continue;
            seen << text;
            resolutionCombo->addItem(text, size);
        }
    }
    if (seen.isEmpty()) {
        qDebug() << "No supported resolutions found for this camera.";
        resolutionCombo->setEnabled(false);
        return;
    }
    resolutionCombo->setEnabled(true);
    // Five sizes give index 2, four also give 2, one gives 0.
    const int middle = resolutionCombo->count() / 2;
    {
        const QSignalBlocker block(resolutionCombo);
        resolutionCombo->setCurrentIndex(middle);
    }
    // Called directly because the combo already stands at 0 after its first item, so choosing 0
    // would send no signal. The restart comes back to cameraStarted(), which then finds the list
    // filled and stops there.
    slotResolutionChanged(middle);
}

void CameraWidget::cameraFailed()
{
    // A filled list means a restart at a chosen size failed, which is only logged; a null from
    // open() or a failed first start finds it empty and reaches the warning.
    if (resolutionCombo->count() > 0) {
        qDebug() << "Camera did not restart at" << resolutionCombo->currentData().toSize();
        return;
    }
    warnWithoutWaiting(this, tr("Camera failed to open"));
}

void CameraWidget::slotResolutionChanged(int index)
{
    if (index < 0 || !camera)
        return;
    const QSize size = resolutionCombo->itemData(index).toSize();
    if (!size.isValid())
        return;
    camera->stop();
    const QPointer<CameraDevice> device(camera);
    QTimer::singleShot(kRestartDelayMs, this, [this, device, size] {
        // Released or replaced meanwhile: that device is not to run again.
        if (!device || device != camera)
            return;
        camera->setResolution(size);
        startCamera();
    });
}

void CameraWidget::releaseCamera()
{
    if (!camera)
        return;
    CameraDevice* device = camera;
    camera = nullptr;
    device->disconnect();
    try {
        device->stop();
    } catch (...) {
        qDebug() << "Exception occurred while stopping camera.";
    }
    // A device whose start() may still be on the stack must not be deleted under it;
    // finishDeviceCalls() does so later.
    if (deviceCalls > 0)
        retired << device;
    else
        delete device;
}

void CameraWidget::cameraLost(const QString& reason)
{
    qDebug().noquote() << "Camera lost:" << reason;
    releaseCamera();
    // The next poll rebuilds the list and opens whatever camera is left, or
    // switches the controls off when none is.
    listStale = true;
    showNoCameraTips(true);
}

void CameraWidget::handleFrame(const QImage& image)
{
    // Whatever happens below, the surface may pass on the next frame.
    struct Release
    {
        CustomVideoSurface* surface;
        ~Release() { surface->frameHandled(); }
    } release{videoSurface};

    if (image.isNull())
        return;
    // exchange() takes the flag and tells in one step whether it was held. A frame that meets a
    // held flag is dropped before it is counted or stored.
    if (frameBusy.exchange(true))
        return;
    // Kept without the outline, as slotShot() crops from it; the copy below is what gets painted
    // on.
    lastRawFrame = image;
    QImage w = image.copy();

    ++frameCounter;
    if (frameCounter % kDetectEvery == 0) {
        if (detector())
            detector()(w, detectedPolygon);
        else
            CameraRectDetector::detectRectangle(w, detectedPolygon);
    }
    if (!detectedPolygon.isEmpty()) {
        QPainter painter(&w);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::green, 5.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // The corners are shares of the frame, so they are scaled to its pixels: x 0.25 in a 1280
        // wide frame is 320.
        QPolygonF outline;
        for (const QPointF& p : qAsConst(detectedPolygon))
            outline << QPointF(p.x() * w.width(), p.y() * w.height());
        painter.drawPolygon(outline, Qt::OddEvenFill);
    }
    if (previewLabel && videoContainer) {
        const QSize room(qMax(1, videoContainer->width() - 10), qMax(1, videoContainer->height() - 10));
        previewLabel->setPixmap(QPixmap::fromImage(w.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    currentFrame = w;
    frameBusy.store(false);
}

void CameraWidget::slotShot()
{
    const QImage base = !lastRawFrame.isNull() ? lastRawFrame : currentFrame;
    qDebug() << "====== 拍照质量抓包 ======" << "null:" << base.isNull() << base.width() << base.height();
    if (base.isNull()) {
        QMessageBox::warning(this, tr("Notice"), tr("No picture has come from the camera yet."), QMessageBox::Ok);
        return;
    }
    if (!QDir().mkpath(savePath))
        return;
    const QString target = PageCrop::capturePath(savePath, QDateTime::currentDateTime());

    QImage result;
    if (detectedPolygon.size() == 4) {
        // The plan serves the log lines only; crop() gets the frame and the corners themselves.
        const PageCrop::Plan plan = PageCrop::plan(detectedPolygon, base.size());
        qDebug() << " 物理排序后的 4 个坐标:" << "左上:" << plan.corners.value(0) << "右上:"
                 << plan.corners.value(1) << "右下:" << plan.corners.value(2) << "左下:" << plan.corners.value(3);
        qDebug() << "detectedPolygon:" << detectedPolygon << "baseImage size:" << base.size()
                 << "targetWidth:" << plan.target.width() << "targetHeight:" << plan.target.height()
                 << "quadToQuad success:" << plan.valid << "trans:" << plan.transform;
        result = PageCrop::crop(base, detectedPolygon);
        qDebug() << " 透视图转换成功，状态是否为空:" << result.isNull() << " 理想裁切宽高:" << result.size();
    }
    // Without a four-cornered page, or when the crop gave nothing, the whole last preview frame is
    // saved.
    if (result.isNull())
        result = currentFrame;

    if (!PageCrop::saveJpeg(result, target)) {
        QMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("图片保存失败！"), QMessageBox::Ok);
        return;
    }
    const int id = shotCounter++;
    slotImageSaved(id, target);
}

// Lists a shot only after reading it back from disk, so a missing, empty or undecodable file never
// becomes a row.
void CameraWidget::slotImageSaved(int id, const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists() || info.size() == 0) {
        QMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("图片保存失败，文件无效！"));
        return;
    }
    const QImage image(fileName);
    if (image.isNull()) {
        QMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("无法加载保存的图片！"));
        return;
    }
    const QString path = info.absoluteFilePath();
    auto* item = new QStandardItem;
    // A 1920x1080 shot becomes 60x33 here; the delegate scales this small picture up again for its
    // band.
    item->setIcon(QIcon(QPixmap::fromImage(image.scaled(60, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
    item->setText(info.fileName().section(QLatin1Char('.'), 0, 0));
    item->setData(id, Qt::UserRole);
    // slotExportSelected() reads the path back from this role.
    item->setData(path, Qt::UserRole + 1);
    item->setToolTip(path);
    item->setCheckable(true);
    item->setCheckState(Qt::Checked);
    item->setEditable(false);
    model->appendRow(item);
    imageListView->scrollTo(item->index());
    qDebug() << "图片已添加到列表，当前项目数:" << model->rowCount();
}

// One unticked row is enough to tick them all; only when all are ticked does the click clear them.
// With two of three ticked, the first click gives three and the next none. An empty list counts as
// all ticked.
void CameraWidget::slotSelectAll()
{
    bool allChecked = true;
    for (int row = 0; row < model->rowCount(); ++row) {
        bool isInt = false;
        const int state = model->item(row)->data(Qt::CheckStateRole).toInt(&isInt);
        if (!isInt || state == Qt::Unchecked) {
            allChecked = false;
            break;
        }
    }
    const Qt::CheckState next = allChecked ? Qt::Unchecked : Qt::Checked;
    for (int row = 0; row < model->rowCount(); ++row)
        model->item(row)->setCheckState(next);
    // Overrides the state the click itself gave the checkable button, so that the button follows
    // the rows.
    selectAllButton->setChecked(!allChecked);
}

void CameraWidget::slotRemoveSelected()
{
    QList<int> rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->item(row)->checkState() == Qt::Checked)
            rows << row;
    }
    // From the bottom up, because removing a row moves those below it: taking row 1 first would
    // turn row 3 into row 2. Only the rows go; the saved files stay.
    for (int i = rows.size() - 1; i >= 0; --i)
        model->removeRow(rows.at(i));
}

void CameraWidget::slotExportSelected()
{
    QStringList paths;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->item(row)->checkState() == Qt::Checked)
            paths << model->item(row)->data(Qt::UserRole + 1).toString();
    }
    // With nothing ticked no signal goes out, but the window is asked to close either way.
    if (paths.isEmpty()) {
        qDebug() << "未选中图片";
    } else {
        emit signalExportImages(paths);
        qDebug() << "导出图片路径:" << paths;
    }
    close();
}
