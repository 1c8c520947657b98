/*
 * Takes one scanner from reading its settings to reporting the pages it wrote. The constructor
 * builds the widgets and asks the scanner for its capabilities; onCapabilities fills the combos,
 * onScanClicked turns the chosen items into a job, onPage gathers the written paths, and onEnded
 * passes the outcome to finish(), which reports it through the model's signals. Page and end
 * signals count only while m_scanning is set, so it has to be set before a job is started.
 * m_finished keeps the outcome from being reported twice, and m_quiet suppresses it. The manager
 * at the end holds one window at a time and retires the old one before opening the next.
 */
#include "kestravine/scannerwindow.h"

#include "core/commonfunc.h"
#include "kestravine/lhsaneimagemodel.h"
#include "kestravine/pagewriter.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Item data of the mode combo. The depth is stored with the mode because one backend mode can
// stand behind two items, grey at 8 bits and the same mode at 1 bit as line art. Depth 0 means
// that no particular depth was picked.
struct ModeChoice
{
    QString saneMode;
    int depth;
};

} // namespace

// Lets a QVariant carry the struct as combo item data; the macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(ModeChoice)

QString ScannerWindow::folderProblem(const QString& path)
{
    if (PageWriter::isWritableFolder(path))
        return QString();
    // An empty path gets its own text, since the message below would end in a blank line instead
    // of a folder name.
    if (path.isEmpty())
        return tr("No folder was given for the scanned pages.");
    return tr("The folder for the scanned pages does not exist or cannot be written:\n%1").arg(path);
}

QList<QPair<QString, QSizeF>> ScannerWindow::areaPresets(const QSizeF& maxMm)
{
    const QList<QPair<QString, QSizeF>> all = {
        {QStringLiteral("A4"), QSizeF(210, 297)},
        {QStringLiteral("Letter"), QSizeF(215.9, 279.4)},
        {QStringLiteral("A5"), QSizeF(148, 210)},
        {QStringLiteral("B5"), QSizeF(176, 250)},
        {QStringLiteral("10 x 15 cm"), QSizeF(100, 150)},
    };
    QList<QPair<QString, QSizeF>> out;
    for (const auto& preset : all) {
        // The 0.01 mm of slack keeps a preset when the reported maximum falls just short through
        // rounding: 209.995 mm still admits A4 at 210. Sizes are compared upright only, so a 210 x
        // 297 mm bed drops Letter for its 215.9 mm width although the height fits.
        if (preset.second.width() <= maxMm.width() + 0.01 && preset.second.height() <= maxMm.height() + 0.01)
            out << preset;
    }
    return out;
}

// The settings are filled in by onCapabilities, not here. With a null model, or one without a
// scanner, nothing is connected and Scan stays disabled.
ScannerWindow::ScannerWindow(LhSaneImageModel* model, const QString& deviceName, const QString& savePath,
                             QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_model(model)
    , m_deviceName(deviceName)
    , m_saneName(model ? model->saneNameOf(deviceName) : QString())
    , m_savePath(savePath)
{
    setObjectName(QStringLiteral("ScannerWindow"));
    // Closing only hides the window; the manager deletes it, so its pointer stays usable after the
    // user closes the window.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(CommonFunc::sizeScale(750), CommonFunc::sizeScale(600));

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(CommonFunc::sizeScale(12));
    form->setVerticalSpacing(CommonFunc::sizeScale(10));
    m_sourceLabel = new QLabel(this);
    m_sourceCombo = new QComboBox(this);
    m_sourceCombo->setObjectName(QStringLiteral("ScannerWindowSource"));
    m_modeLabel = new QLabel(this);
    m_modeCombo = new QComboBox(this);
    m_modeCombo->setObjectName(QStringLiteral("ScannerWindowMode"));
    m_resolutionLabel = new QLabel(this);
    m_resolutionCombo = new QComboBox(this);
    m_resolutionCombo->setObjectName(QStringLiteral("ScannerWindowResolution"));
    m_areaLabel = new QLabel(this);
    m_areaCombo = new QComboBox(this);
    m_areaCombo->setObjectName(QStringLiteral("ScannerWindowArea"));
    for (QComboBox* combo : {m_sourceCombo, m_modeCombo, m_resolutionCombo, m_areaCombo}) {
        combo->setMinimumWidth(CommonFunc::sizeScale(260));
        // Nothing can be chosen until onCapabilities has put the scanner's real values in.
        combo->setEnabled(false);
    }
    form->addRow(m_sourceLabel, m_sourceCombo);
    form->addRow(m_modeLabel, m_modeCombo);
    form->addRow(m_resolutionLabel, m_resolutionCombo);
    form->addRow(m_areaLabel, m_areaCombo);

    m_pagesLabel = new QLabel(this);
    m_pageList = new QListWidget(this);
    m_pageList->setObjectName(QStringLiteral("ScannerWindowPages"));
    m_pageList->setSelectionMode(QAbstractItemView::NoSelection);

    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("ScannerWindowStatus"));
    m_statusLabel->setWordWrap(true);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ScannerWindowProgress"));
    // The scanner reports progress in thousandths of a page, so a value of 250 fills a quarter of
    // the bar.
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

    m_scanButton = new QPushButton(this);
    m_scanButton->setObjectName(QStringLiteral("ScannerWindowScanButton"));
    m_scanButton->setFixedSize(CommonFunc::sizeScale(100), CommonFunc::sizeScale(32));
    m_scanButton->setEnabled(false);
    m_scanButton->setDefault(true);
    m_cancelButton = new QPushButton(this);
    m_cancelButton->setObjectName(QStringLiteral("ScannerWindowCancelButton"));
    m_cancelButton->setFixedSize(CommonFunc::sizeScale(100), CommonFunc::sizeScale(32));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_scanButton);
    buttons->addSpacing(CommonFunc::sizeScale(10));
    buttons->addWidget(m_cancelButton);

    auto* root = new QVBoxLayout(this);
    const int margin = CommonFunc::sizeScale(20);
    root->setContentsMargins(margin, margin, margin, margin);
    root->setSpacing(CommonFunc::sizeScale(10));
    root->addLayout(form);
    root->addSpacing(CommonFunc::sizeScale(6));
    root->addWidget(m_pagesLabel);
    root->addWidget(m_pageList, 1);
    root->addWidget(m_statusLabel);
    root->addWidget(m_progress);
    root->addLayout(buttons);

    connect(m_scanButton, &QPushButton::clicked, this, &ScannerWindow::onScanClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &ScannerWindow::onCancelClicked);

    initText();
    showStatus(tr("Reading the scanner's settings..."), false);

    SaneScanner* scanner = model ? model->scanner() : nullptr;
    if (scanner) {
        // The signals are connected before requestCapabilities is called at the end of this block,
        // so that the answer cannot arrive unheard.
        connect(scanner, &SaneScanner::capabilitiesReady, this, &ScannerWindow::onCapabilities);
        connect(scanner, &SaneScanner::pageStarted, this, [this](int page) {
            m_page = page;
            m_progress->setValue(0);
            showStatus(tr("Scanning page %1...").arg(page), false);
        });
        connect(scanner, &SaneScanner::progress, this, [this](int, int permille) { m_progress->setValue(permille); });
        connect(scanner, &SaneScanner::pageWritten, this, &ScannerWindow::onPage);
        connect(scanner, &SaneScanner::scanEnded, this, &ScannerWindow::onEnded);
        scanner->requestCapabilities(m_saneName);
    }
}

ScannerWindow::~ScannerWindow() = default;

// Holds the fixed texts apart from the constructor so that changeEvent can set them again when a
// translator is installed or removed.
void ScannerWindow::initText()
{
    setWindowTitle(tr("Scan with %1").arg(m_deviceName));
    m_sourceLabel->setText(tr("Source:"));
    m_modeLabel->setText(tr("Mode:"));
    m_resolutionLabel->setText(tr("Resolution:"));
    m_areaLabel->setText(tr("Area:"));
    m_pagesLabel->setText(tr("Scanned pages:"));
    m_scanButton->setText(tr("Scan"));
    m_cancelButton->setText(tr("Cancel"));
}

void ScannerWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        initText();
    QWidget::changeEvent(event);
}

void ScannerWindow::showStatus(const QString& text, bool error)
{
    m_statusLabel->setText(text);
    m_statusLabel->setStyleSheet(error ? QStringLiteral("color: #D93025;") : QStringLiteral("color: #484848;"));
}

// Fills the combos from the first successful answer for this device. A failed answer leaves
// m_capsKnown false, so a later good one is still accepted, while a repeat after success is
// ignored and cannot reset what the user has chosen.
void ScannerWindow::onCapabilities(const QString& saneName, const SaneCapabilities& caps, bool ok,
                                   const QString& message)
{
    if (saneName != m_saneName || m_capsKnown)
        return;
    if (!ok) {
        showStatus(tr("The scanner could not be opened: %1").arg(message), true);
        m_scanButton->setEnabled(true); // a scan with the scanner's own settings may still work
        return;
    }
    m_caps = caps;
    m_capsKnown = true;

    m_sourceCombo->clear();
    for (const QString& s : caps.sources) {
        // The backend's own words, except for the kinds every scanner has.
        const int unit = sourceUnitType(s);
        // Only the visible text is translated; the item data keeps the backend's exact word, which
        // currentSettings sends back. A type 3 source with "Duplex" in its name keeps that name,
        // so that it can be told from the plain feeder.
        const QString text = unit == 3 && !s.contains(QLatin1String("Duplex"), Qt::CaseInsensitive)
                                 ? tr("Document feeder")
                             : unit == 0 && s.compare(QLatin1String("Flatbed"), Qt::CaseInsensitive) == 0
                                 ? tr("Flatbed")
                                 : s;
        m_sourceCombo->addItem(text, s);
    }
    if (caps.sources.isEmpty())
        m_sourceCombo->addItem(tr("Flatbed"), QString());
    // findData gives -1 when the scanner's present source is not listed; qMax then falls back to
    // the first item.
    m_sourceCombo->setCurrentIndex(qMax(0, m_sourceCombo->findData(caps.source)));
    m_sourceCombo->setEnabled(caps.sources.size() > 1);

    m_modeCombo->clear();
    // Colour and grey ask for 8 bits where the scanner lists that depth, otherwise for none in
    // particular.
    const int eight = caps.depths.contains(8) ? 8 : 0;
    bool lineArt = false;
    int current = 0;
    for (const QString& mode : caps.modes) {
        const int kind = saneModeKind(mode);
        QString text = mode;
        int depth = 0;
        if (kind == 0) {
            text = tr("Color");
            depth = eight;
        } else if (kind == 1) {
            text = tr("Gray");
            depth = eight;
        } else if (kind == 2) {
            text = tr("Line art");
            lineArt = true;
        }
        // Preselects the mode the scanner is set to, but only if the depth agrees too. Grey at 1
        // bit does not match a grey item of depth 8, which leaves the choice to the line art item
        // that may be added below.
        if (mode == caps.mode && (caps.depth == depth || depth == 0 || caps.depth == 8))
            current = m_modeCombo->count();
        m_modeCombo->addItem(text, QVariant::fromValue(ModeChoice{mode, depth}));
    }
    if (!lineArt && caps.depths.contains(1)) {
        // Grey at one bit is line art where the scanner has no mode for it.
        for (const QString& mode : caps.modes) {
            if (saneModeKind(mode) == 1) {
                if (mode == caps.mode && caps.depth == 1)
                    current = m_modeCombo->count();
                // With one grey and one colour mode and depths 1 and 8, the list becomes grey at
                // 8, colour at 8 and this item, grey at 1. The first grey mode is enough, hence
                // the break.
                m_modeCombo->addItem(tr("Line art"), QVariant::fromValue(ModeChoice{mode, 1}));
                break;
            }
        }
    }
    m_modeCombo->setCurrentIndex(current);
    m_modeCombo->setEnabled(m_modeCombo->count() > 1);

    m_resolutionCombo->clear();
    QList<int> resolutions = caps.resolutions;
    // A resolution in force but not listed is sorted in, so that it can be shown as the current
    // one: 150, 300, 600 with 240 in force becomes 150, 240, 300, 600.
    if (caps.resolution > 0 && !resolutions.contains(caps.resolution)) {
        resolutions << caps.resolution;
        std::sort(resolutions.begin(), resolutions.end());
    }
    for (int r : resolutions)
        m_resolutionCombo->addItem(tr("%1 dpi").arg(r), r);
    m_resolutionCombo->setCurrentIndex(qMax(0, m_resolutionCombo->findData(caps.resolution)));
    m_resolutionCombo->setEnabled(m_resolutionCombo->count() > 1);

    m_areaCombo->clear();
    if (caps.hasArea) {
        // The whole area comes first and is therefore the default; presets start at the same
        // corner, 0,0. Without area support the single item holds a null rectangle.
        m_areaCombo->addItem(tr("Whole area (%1 x %2 mm)").arg(qRound(caps.maxArea.width())).arg(qRound(caps.maxArea.height())),
                             QRectF(QPointF(0, 0), caps.maxArea));
        for (const auto& preset : areaPresets(caps.maxArea))
            m_areaCombo->addItem(preset.first, QRectF(QPointF(0, 0), preset.second));
    } else {
        m_areaCombo->addItem(tr("Whole area"), QRectF());
    }
    m_areaCombo->setEnabled(m_areaCombo->count() > 1);

    m_scanButton->setEnabled(true);
    showStatus(tr("Ready."), false);
    emit capabilitiesShown();
    if (m_autoScan) {
        const int source = m_sourceCombo->findData(m_autoSource);
        if (source >= 0)
            m_sourceCombo->setCurrentIndex(source);
        // Posted, so that this handler has returned before the scan starts.
        QTimer::singleShot(0, this, &ScannerWindow::onScanClicked);
    }
}

// Only records the wish; onCapabilities looks at it once, so the call has to come before the
// settings arrive.
void ScannerWindow::scanWhenReady(const QString& source)
{
    m_autoScan = true;
    m_autoSource = source;
}

// Reads the item data, not the shown texts, so translation has no effect on the job. Until the
// settings are known it returns a default SaneSettings.
SaneSettings ScannerWindow::currentSettings() const
{
    SaneSettings s;
    if (!m_capsKnown)
        return s;
    s.source = m_sourceCombo->currentData().toString();
    const ModeChoice mode = m_modeCombo->currentData().value<ModeChoice>();
    s.mode = mode.saneMode;
    s.depth = mode.depth;
    s.resolution = m_resolutionCombo->currentData().toInt();
    s.areaMm = m_areaCombo->currentData().toRectF();
    return s;
}

void ScannerWindow::setScanning(bool scanning)
{
    m_scanning = scanning;
    m_scanButton->setEnabled(!scanning);
    // A combo with a single choice stays disabled after the scan as well, as do all four when the
    // settings could not be read.
    for (QComboBox* combo : {m_sourceCombo, m_modeCombo, m_resolutionCombo, m_areaCombo})
        combo->setEnabled(!scanning && m_capsKnown && combo->count() > 1);
    if (!scanning)
        m_progress->setValue(0);
}

void ScannerWindow::onScanClicked()
{
    SaneScanner* scanner = m_model ? m_model->scanner() : nullptr;
    // The posted automatic start and a click can both arrive here; the second finds m_scanning set
    // and does nothing.
    if (!scanner || m_scanning)
        return;
    // Checked at each press, because the folder may have gone or become read-only since the window
    // was opened.
    const QString text = folderProblem(m_savePath);
    if (!text.isEmpty()) {
        qWarning() << "ScannerWindow: no usable target folder" << m_savePath;
        showStatus(text, true);
        QMessageBox::warning(this, QString(), text);
        return;
    }
    // Settings that could not be read leave the scanner's own in force.
    SaneScanJob job;
    job.saneName = m_saneName;
    job.settings = currentSettings();
    job.folder = m_savePath;
    // Has to come before scan(), since onPage and onEnded drop whatever arrives while m_scanning
    // is false.
    setScanning(true);
    showStatus(tr("Starting the scanner..."), false);
    m_scanClock.start();
    scanner->scan(job);
}

// During a scan this only asks the scanner to stop; the window waits for onEnded to report the
// cancel. Otherwise close() leads through closeEvent to the same report.
void ScannerWindow::onCancelClicked()
{
    if (m_scanning) {
        showStatus(tr("Cancelling..."), false);
        if (m_model && m_model->scanner())
            m_model->scanner()->cancel();
        return;
    }
    close();
}

void ScannerWindow::onPage(const QString& path)
{
    if (!m_scanning)
        return;
    m_pages << path;
    m_pageList->addItem(QFileInfo(path).fileName());
    m_pageList->scrollToBottom();
    qDebug() << "ScannerWindow: page written" << path;
}

// A time-out, an overlong page and a file error are tested before the SANE status, so they decide
// the text whatever status came with them.
QString ScannerWindow::endMessage(const SaneScanEnd& end) const
{
    if (end.kind == SaneScanEnd::TimedOut)
        return tr("The scanner did not answer in time.");
    if (end.pageTooLarge)
        return tr("The scanner sent a page longer than %1 lines without ending it; the scan was stopped.")
            .arg(kMaxPageLines);
    if (end.fileError)
        return tr("A scanned page could not be saved: %1").arg(end.message);
    switch (end.status) {
    case SANE_STATUS_JAMMED: return tr("The document feeder jammed.");
    case SANE_STATUS_NO_DOCS: return tr("There is no document in the feeder.");
    case SANE_STATUS_COVER_OPEN: return tr("The scanner cover is open.");
    case SANE_STATUS_DEVICE_BUSY: return tr("The scanner is busy.");
    case SANE_STATUS_ACCESS_DENIED: return tr("Access to the scanner was denied.");
    case SANE_STATUS_IO_ERROR: return tr("The scanner reported an input/output error.");
    case SANE_STATUS_NO_MEM: return tr("There is not enough memory for the scan.");
    default: return tr("The scan failed: %1").arg(end.message);
    }
}

void ScannerWindow::onEnded(const SaneScanEnd& end)
{
    if (!m_scanning)
        return;
    // Cleared before anything is reported, so that a close from here on is not taken for one
    // during a running scan.
    setScanning(false);
    qInfo() << "ScannerWindow: scan ended after" << m_scanClock.elapsed() << "ms with" << m_pages.size() << "page(s)";
    switch (end.kind) {
    case SaneScanEnd::Completed:
        showStatus(tr("%n page(s) scanned.", nullptr, m_pages.size()), false);
        finish(true);
        return;
    case SaneScanEnd::Cancelled:
        showStatus(tr("The scan was cancelled."), false);
        finish(false);
        return;
    case SaneScanEnd::OpenFailed:
    case SaneScanEnd::Failed:
    case SaneScanEnd::TimedOut:
        break;
    }
    const QString text = endMessage(end);
    qWarning() << "ScannerWindow: scan ended with an error:" << end.message;
    showStatus(text, true);
    // The box holds this function until it is dismissed, so the outcome is reported only after the
    // user has seen the error.
    if (!m_quiet)
        QMessageBox::warning(this, QString(), text);
    // Pages written before the error count as the scan; none, as a cancel.
    finish(!m_pages.isEmpty());
}

// Reports the outcome once: a window closed by the user after its scan ended does not add a
// cancel. Note that finished() is emitted at once, ahead of the posted model signal.
void ScannerWindow::finish(bool complete)
{
    if (m_finished || m_quiet)
        return;
    m_finished = true;
    // The posted call works on its own copies, because this window may be deleted before it runs;
    // the QPointer covers the model going away as well.
    QPointer<LhSaneImageModel> model = m_model;
    const QStringList pages = m_pages;
    // Posted, so that every page signal is handled before the end is.
    QTimer::singleShot(0, model.data(), [model, pages, complete]() {
        if (!model)
            return;
        if (complete)
            emit model->scanNativeComplete(pages);
        else
            emit model->scanNativeCancelled();
    });
    emit finished();
}

void ScannerWindow::closeQuietly()
{
    // Set before the cancel, so that the end of the stopped scan finds finish() already muted.
    // hide() is used since it does not pass through closeEvent.
    m_quiet = true;
    if (m_scanning && m_model && m_model->scanner())
        m_model->scanner()->cancel();
    hide();
}

void ScannerWindow::closeEvent(QCloseEvent* event)
{
    if (m_quiet || m_finished) {
        event->accept();
        return;
    }
    if (m_scanning) {
        // The end of the cancelled scan reports the cancel.
        showStatus(tr("Cancelling..."), false);
        if (m_model && m_model->scanner())
            m_model->scanner()->cancel();
        // The window stays open until onEnded has received the end of the scan; accepting here
        // would hide it before the outcome is known.
        event->ignore();
        return;
    }
    event->accept();
    finish(false);
}

NativeScannerWindowManager::NativeScannerWindowManager(QObject* parent)
    : QObject(parent)
{
}

NativeScannerWindowManager::~NativeScannerWindowManager()
{
    closeWindow();
}

// Returns false without a scanner or for a device that is not listed or has no SANE name. An open
// window is closed before the name is looked up, so an unknown name leaves no window open.
bool NativeScannerWindowManager::showWindow(LhSaneImageModel* model, const QString& deviceName,
                                            const QString& savePath, QWidget* owner)
{
    if (!model || !model->scanner())
        return false;
    if (m_window)
        closeWindow();
    if (!model->deviceNames().contains(deviceName) || model->saneNameOf(deviceName).isEmpty()) {
        qWarning() << "NativeScannerWindowManager: Device not found:" << deviceName;
        return false;
    }
    auto* window = new ScannerWindow(model, deviceName, savePath, owner);
    m_window = window;
    window->setWindowModality(Qt::NonModal);
    window->show();
    CommonFunc::moveToScreenCenter(window);
    window->raise();
    window->activateWindow();
    qDebug() << "NativeScannerWindowManager: window open for" << deviceName;
    return true;
}

void NativeScannerWindowManager::closeWindow()
{
    // Guards against being entered again while the window is being closed.
    if (m_closing)
        return;
    m_closing = true;
    if (m_window) {
        m_window->closeQuietly();
        // Deferred, because the call may come from one of the window's own signals. The pointer is
        // cleared at once, so isVisible() and window() stop seeing the old window before it is
        // destroyed.
        m_window->deleteLater();
        m_window = nullptr;
    }
    m_closing = false;
}

bool NativeScannerWindowManager::isVisible() const
{
    return m_window && m_window->isVisible();
}
