#include "kestravine/lhsaneimagemodel.h"

#include "core/commonfunc.h"
#include "kestravine/pagewriter.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace {

// The colour-mode names of the parameter panel, by number.
const char* const kColorModeNames[] = {"Color", "Grayscale", "Black & White"};

// The pixel data types, by number; SANE gives only RGB (3), Black & White
// (lineart) and Grayscale.
const char* const kPixelTypeNames[] = {"RGB", "RGB Planar", "CMYK", "Black & White", "Grayscale"};

// The page sizes, by number, in mm; 0 ("Auto") is the scanner's whole area.
struct PageSize
{
    const char* name;
    QSizeF mm;
};
const PageSize kPageSizes[] = {
    {"Auto", QSizeF()},
    {"A4", QSizeF(210, 297)},
    {"A3", QSizeF(297, 420)},
    {"Legal", QSizeF(215.9, 355.6)},
    {"Letter", QSizeF(215.9, 279.4)},
    {"B5", QSizeF(176, 250)},
};

// The direct scan's JPEG quality.
constexpr int kDirectScanQuality = 30;

int colorModeNumber(const QString& saneMode)
{
    return saneModeKind(saneMode);
}

QString colorModeName(int number)
{
    return number >= 0 && number < 3 ? QString::fromLatin1(kColorModeNames[number])
                                     : QStringLiteral("Unknown_%1").arg(number);
}

// The colour kind (0 colour, 1 grey, 2 line art) of a pixel data type
// number; -1 for one SANE cannot give (CMYK).
int pixelTypeKind(int number)
{
    switch (number) {
    case 2: return -1;
    case 3: return 2;
    case 4: return 1;
    default: return 0; // RGB, RGB Planar, and any other number
    }
}

QString pixelTypeName(int kind)
{
    return QString::fromLatin1(kPixelTypeNames[kind == 1 ? 4 : kind == 2 ? 3 : 0]);
}

// The colour kind the scanner is set to: grey at one bit is line art.
int presentKind(const SaneCapabilities& caps)
{
    const int kind = saneModeKind(caps.mode);
    return kind == 1 && caps.depth == 1 ? 2 : kind;
}

const char* nameOf(const char* entry)
{
    return entry;
}

const char* nameOf(const PageSize& entry)
{
    return entry.name;
}

// The number of a name of a table, or 0 (its first entry) when it is none
// of them, as the scanner is given the first entry for an unknown name.
template <typename Entry, size_t N>
int numberOf(const QString& name, const Entry (&table)[N])
{
    for (size_t i = 0; i < N; ++i) {
        if (name == QLatin1String(nameOf(table[i])))
            return int(i);
    }
    return 0;
}

bool fitsArea(const QSizeF& size, const QSizeF& area)
{
    return size.width() <= area.width() + 0.5 && size.height() <= area.height() + 0.5;
}

bool sameLength(double a, double b)
{
    return qAbs(a - b) <= 0.5;
}

QString saneModeFor(const SaneCapabilities& caps, int number)
{
    // Unknown capabilities: the mode names SANE itself recommends.
    if (caps.modes.isEmpty())
        return QString::fromLatin1(number == 0 ? SANE_VALUE_SCAN_MODE_COLOR
                                   : number == 1 ? SANE_VALUE_SCAN_MODE_GRAY
                                                 : SANE_VALUE_SCAN_MODE_LINEART);
    for (const QString& m : caps.modes) {
        if (colorModeNumber(m) == number)
            return m;
    }
    return QString();
}

// Runs the event loop until done() holds or ms have passed. done() is
// looked at every 10 ms and, so that the wait ends the moment the awaited
// answer is in, whenever `signal` of `sender` fires.
template <typename Done, typename Sender, typename Signal>
void waitFor(int ms, Done done, const Sender* sender, Signal signal)
{
    if (done())
        return;
    QEventLoop loop;
    const auto check = [&]() {
        if (done())
            loop.quit();
    };
    if (sender)
        QObject::connect(sender, signal, &loop, check);
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, &loop, check);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    tick.start();
    loop.exec();
}

bool g_unInitRunning = false;

} // namespace

LhSaneImageModel::LhSaneImageModel(std::shared_ptr<ISaneApi> api)
    : LhSaneImageModel(std::move(api), Timeouts())
{
}

LhSaneImageModel::LhSaneImageModel(std::shared_ptr<ISaneApi> api, const Timeouts& timeouts)
    : m_api(std::move(api))
    , m_timeouts(timeouts)
{
}

LhSaneImageModel::~LhSaneImageModel()
{
    UnInit();
}

int LhSaneImageModel::Init()
{
    qDebug() << "SANE: Initializing...";
    if (m_scanner)
        return 0;
    SaneScanner::Timeouts t;
    t.pollMs = m_timeouts.pollMs;
    t.openMs = m_timeouts.openMs;
    t.stallMs = m_timeouts.scanMs;
    t.endMs = m_timeouts.endMs;
    m_scanner = new SaneScanner(m_api, t, this);
    connect(m_scanner, &SaneScanner::devicesChanged, this, &LhSaneImageModel::onDevicesChanged);
    connect(m_scanner, &SaneScanner::pageWritten, this, &LhSaneImageModel::addScannedFile);
    int started = -1;
    connect(m_scanner, &SaneScanner::started, this, [&started](bool ok) { started = ok ? 1 : 0; });
    m_scanner->start();
    wait(m_timeouts.firstDeviceMs, [&]() { return started == 0 || !m_deviceNames.isEmpty(); }, m_scanner,
         &SaneScanner::devicesChanged);
    if (!m_scanner)
        return -1; // taken away meanwhile
    disconnect(m_scanner, &SaneScanner::started, this, nullptr);
    if (started == 0) {
        qWarning() << "SANE: no scanner service";
        delete m_scanner;
        m_scanner = nullptr;
        return -1;
    }
    return 0;
}

int LhSaneImageModel::UnInit()
{
    if (g_unInitRunning)
        return 0;
    g_unInitRunning = true;
    qDebug() << "SANE: UnInit";
    if (SaneScanner* scanner = m_scanner) {
        m_scanner = nullptr;
        // Cancels a running scan and closes every session before SANE ends.
        scanner->stop();
        // A wait of this model (a direct scan, a capabilities read) may be
        // running under this call: the scanner it waits on goes once the
        // wait has let go of it.
        if (m_waits > 0)
            scanner->deleteLater();
        else
            delete scanner;
    }
    m_deviceNames.clear();
    m_currentDeviceName.clear();
    g_unInitRunning = false;
    return 0;
}

void LhSaneImageModel::onDevicesChanged(const QList<SaneDeviceInfo>& devices)
{
    QStringList now;
    for (const SaneDeviceInfo& d : devices)
        now << d.displayName;
    const QStringList before = m_deviceNames;
    for (const QString& name : before) {
        if (!now.contains(name)) {
            qDebug() << "SANE: Device removed:" << name;
            removeDeviceName(name);
        }
    }
    for (const QString& name : now) {
        if (!m_deviceNames.contains(name)) {
            qDebug() << "SANE: Device added:" << name;
            addDeviceName(name);
        }
    }
}

QString LhSaneImageModel::saneNameOf(const QString& displayName) const
{
    return m_scanner ? m_scanner->saneNameOf(displayName) : QString();
}

void LhSaneImageModel::addDeviceName(const QString& name)
{
    if (m_deviceNames.contains(name))
        return;
    m_deviceNames << name;
    if (m_currentIndex < 0) {
        m_currentIndex = 0;
        m_currentDeviceName = m_deviceNames.first();
    }
}

void LhSaneImageModel::removeDeviceName(const QString& name)
{
    const int pos = m_deviceNames.indexOf(name);
    if (pos < 0)
        return;
    m_deviceNames.removeAt(pos);
    if (name == m_currentDeviceName) {
        m_currentIndex = -1;
        m_currentDeviceName.clear();
        if (!m_deviceNames.isEmpty()) {
            m_currentIndex = 0;
            m_currentDeviceName = m_deviceNames.first();
        }
    } else if (pos < m_currentIndex) {
        --m_currentIndex;
    }
}

int LhSaneImageModel::GetDSCount()
{
    return m_deviceNames.size();
}

int LhSaneImageModel::GetDSAt(int index, wchar_t* name)
{
    return GetDSAt(index, name, kTextCapacity);
}

int LhSaneImageModel::GetDSAt(int index, wchar_t* name, int capacity)
{
    // A display name may be cut: the list shows it, nothing opens by it.
    return textAt(m_deviceNames, index, name, capacity, true);
}

int LhSaneImageModel::textAt(const QStringList& list, int index, wchar_t* buffer, int capacity, bool cut)
{
    if (index < 0 || index >= list.size())
        return -1;
    return WideText::write(list.at(index), buffer, capacity, cut) ? 0 : -1;
}

int LhSaneImageModel::SetCurDS(int index)
{
    if (index < 0 || index >= m_deviceNames.size())
        return -1;
    m_currentIndex = index;
    m_currentDeviceName = m_deviceNames.at(index);
    return 0;
}

int LhSaneImageModel::GetImageTypeCount()
{
    return 1;
}

int LhSaneImageModel::GetImageTypeAt(int index, wchar_t* name)
{
    return index == 0 && WideText::write(QStringLiteral("Flatbed"), name, kTextCapacity, false) ? 0 : -1;
}

int LhSaneImageModel::SetCurImageType(int)
{
    return 0;
}

int LhSaneImageModel::GetImageTypePropertyCount()
{
    return 1;
}

int LhSaneImageModel::GetImageTypePropertyAt(int index, wchar_t* name)
{
    return index == 0 && WideText::write(QStringLiteral("Default"), name, kTextCapacity, false) ? 0 : -1;
}

int LhSaneImageModel::SetCurImageTypeProperty(int)
{
    return 0;
}

void LhSaneImageModel::SetNamePrefix(wchar_t* prefix)
{
    m_namePrefix = WideText::read(prefix);
}

void LhSaneImageModel::SetNameIndex(wchar_t* index)
{
    m_nameIndex = WideText::read(index);
}

int LhSaneImageModel::SetSavePath(wchar_t* folder)
{
    m_scanSavePath = WideText::read(folder);
    return 0;
}

int LhSaneImageModel::GetResultFileCount()
{
    return m_resultFiles.size();
}

int LhSaneImageModel::GetResultFileAt(int index, wchar_t* path)
{
    return GetResultFileAt(index, path, kTextCapacity);
}

int LhSaneImageModel::GetResultFileAt(int index, wchar_t* path, int capacity)
{
    // A cut path would name another file: refuse instead.
    return textAt(m_resultFiles, index, path, capacity, false);
}

void LhSaneImageModel::addScannedFile(const QString& path)
{
    m_resultFiles << path;
    qDebug() << "LhSaneImageModel::addScannedFile - emit signal_scanImageUploaded";
    emit signal_scanImageUploaded(path);
}

void LhSaneImageModel::setScanParameters(const QMap<QString, QString>& parameters)
{
    m_scanParameters = parameters;
}

QList<ScanParameter> LhSaneImageModel::toParameters(const SaneCapabilities& caps)
{
    QList<ScanParameter> out;
    const auto add = [&out](const char* key, const char* display, const QString& current,
                            const QStringList& options, bool readOnly) {
        ScanParameter p;
        p.key = QString::fromLatin1(key);
        p.displayName = QString::fromLatin1(display);
        p.currentValue = current;
        p.options = options;
        p.readOnly = readOnly;
        out << p;
    };
    if (!caps.modes.isEmpty()) {
        QStringList names;
        int fallback = 3;
        for (const QString& m : caps.modes) {
            const int n = colorModeNumber(m);
            names << colorModeName(n >= 0 ? n : fallback++);
        }
        const int current = colorModeNumber(caps.mode);
        add("colorMode", "Color Mode", colorModeName(current >= 0 ? current : 0), names, false);
    }
    const auto numbers = [](const QList<int>& values) {
        QStringList texts;
        for (int v : values)
            texts << QString::number(v);
        return texts;
    };
    if (!caps.resolutions.isEmpty())
        add("resolution", "Resolution (DPI)", caps.resolution > 0 ? QString::number(caps.resolution) : QString(),
            numbers(caps.resolutions), false);
    if (!caps.depths.isEmpty())
        add("bitDepth", "Bit Depth", caps.depth > 0 ? QString::number(caps.depth) : QString(),
            numbers(caps.depths), false);
    if (caps.hasArea) {
        // The page sizes the scanner's area holds, laid at its corner.
        QStringList sizes;
        QString current;
        for (const PageSize& size : kPageSizes) {
            const QSizeF mm = size.mm.isValid() ? size.mm : caps.maxArea;
            if (!fitsArea(mm, caps.maxArea))
                continue;
            sizes << QString::fromLatin1(size.name);
            if (current.isEmpty() && sameLength(caps.area.x(), 0) && sameLength(caps.area.y(), 0)
                && sameLength(caps.area.width(), mm.width()) && sameLength(caps.area.height(), mm.height()))
                current = sizes.last();
        }
        add("documentType", "Page Size", current, sizes, false);
    }
    {
        QStringList types;
        for (const QString& m : caps.modes) {
            const int kind = colorModeNumber(m);
            if (kind >= 0 && !types.contains(pixelTypeName(kind)))
                types << pixelTypeName(kind);
            // Grey at one bit is what line art is.
            if (kind == 1 && caps.depths.contains(1) && !types.contains(pixelTypeName(2)))
                types << pixelTypeName(2);
        }
        if (!types.isEmpty())
            add("pixelDataType", "Pixel Data Type", pixelTypeName(qMax(0, presentKind(caps))), types, false);
    }
    const int unit = sourceUnitType(caps.source);
    if (caps.hasArea && unit <= 2) {
        add("scanArea", "Scan Area",
            QStringLiteral("x:%1 y:%2 w:%3 h:%4")
                .arg(caps.area.x()).arg(caps.area.y()).arg(caps.area.width()).arg(caps.area.height()),
            QStringList(), true);
    }
    if (caps.maxResolution > 0) {
        add("nativeXResolution", "Optical Resolution X", QString::number(caps.maxResolution), QStringList(), true);
        add("nativeYResolution", "Optical Resolution Y", QString::number(caps.maxResolution), QStringList(), true);
    }
    if (caps.hasArea && unit == 0)
        add("physicalSize", "Physical Size",
            QStringLiteral("%1 x %2").arg(caps.maxArea.width()).arg(caps.maxArea.height()), QStringList(), true);
    return out;
}

SaneSettings LhSaneImageModel::toSettings(const QMap<QString, QString>& parameters, const SaneCapabilities& caps)
{
    SaneSettings s;
    if (parameters.contains(QStringLiteral("resolution")))
        s.resolution = parameters.value(QStringLiteral("resolution")).toInt();
    if (parameters.contains(QStringLiteral("bitDepth")))
        s.depth = parameters.value(QStringLiteral("bitDepth")).toInt();

    // Colour mode and pixel data type both choose SANE's one mode. Each
    // applies in its turn; one that names what the scanner is set to
    // already changes nothing, so the one the user changed holds.
    int kind = -1;
    if (parameters.contains(QStringLiteral("colorMode"))) {
        const int wanted = numberOf(parameters.value(QStringLiteral("colorMode")), kColorModeNames);
        if (wanted != colorModeNumber(caps.mode))
            kind = wanted;
    }
    if (parameters.contains(QStringLiteral("pixelDataType"))) {
        const int wanted = pixelTypeKind(numberOf(parameters.value(QStringLiteral("pixelDataType")), kPixelTypeNames));
        if (wanted >= 0 && wanted != presentKind(caps))
            kind = wanted;
    }
    if (kind >= 0) {
        s.mode = saneModeFor(caps, kind);
        if (s.mode.isEmpty() && kind == 2 && caps.depths.contains(1)) {
            // No line-art mode of its own: grey at one bit is the same picture.
            s.mode = saneModeFor(caps, 1);
            s.depth = 1;
        } else if (kind != 2 && s.depth == 0 && caps.depth == 1 && caps.depths.contains(8)) {
            // Out of line art made as grey at one bit.
            s.depth = 8;
        }
    }

    // A page size is the scan area laid at the scanner's corner; "Auto",
    // or a name not listed, is the whole area. A size larger than the
    // scanner's area leaves the area as it is.
    if (parameters.contains(QStringLiteral("documentType")) && caps.hasArea) {
        const PageSize& size = kPageSizes[numberOf(parameters.value(QStringLiteral("documentType")), kPageSizes)];
        const QSizeF mm = size.mm.isValid() ? size.mm : caps.maxArea;
        if (fitsArea(mm, caps.maxArea))
            s.areaMm = QRectF(QPointF(0, 0), mm.boundedTo(caps.maxArea));
    }
    return s;
}

QList<ScanParameter> LhSaneImageModel::discoverAllCapabilities()
{
    qDebug() << "SANE: discoverAllCapabilities called, selectedIndex=" << m_currentIndex;
    if (m_currentIndex < 0 || m_currentIndex >= m_deviceNames.size() || !m_scanner)
        return {};
    const QString saneName = saneNameOf(m_deviceNames.at(m_currentIndex));
    if (saneName.isEmpty())
        return {};
    bool done = false;
    SaneCapabilities caps;
    const QPointer<SaneScanner> scanner = m_scanner;
    QMetaObject::Connection c = connect(
        scanner, &SaneScanner::capabilitiesReady, this,
        [&](const QString&, const SaneCapabilities& found, bool ok, const QString& message) {
            done = true;
            if (ok)
                caps = found;
            else
                qWarning() << "SANE: capabilities not read:" << message;
        });
    scanner->requestCapabilities(saneName);
    wait(m_timeouts.capabilitiesMs, [&]() { return done; }, scanner, &SaneScanner::capabilitiesReady);
    disconnect(c);
    const QList<ScanParameter> out = toParameters(caps);
    qDebug() << "SANE: discoverAllCapabilities returning" << out.size() << "parameters";
    return out;
}

int LhSaneImageModel::scanOnce(const SaneScanJob& job)
{
    bool done = false;
    SaneScanEnd end;
    const QPointer<SaneScanner> scanner = m_scanner;
    QMetaObject::Connection c = connect(scanner, &SaneScanner::scanEnded, this, [&](const SaneScanEnd& e) {
        end = e;
        done = true;
    });
    m_deviceOpened = true;
    scanner->scan(job);
    // The scanner layer's watchdog ends every job; this bound only guards it.
    wait(m_timeouts.openMs + m_timeouts.scanMs * 3 + m_timeouts.endMs + 5000, [&]() { return done; }, scanner,
         &SaneScanner::scanEnded);
    disconnect(c);
    m_deviceOpened = false;
    if (!scanner || scanner != m_scanner) {
        qWarning() << "SANE: the scanner layer was shut down during the scan";
        return 1;
    }
    if (!done) {
        scanner->cancel();
        return 4;
    }
    switch (end.kind) {
    case SaneScanEnd::Completed:
        return end.paths.isEmpty() ? 4 : 0;
    case SaneScanEnd::OpenFailed:
        return 2;
    case SaneScanEnd::TimedOut:
        return end.message == QLatin1String("open") ? 99 : 4;
    case SaneScanEnd::Failed:
        return end.fileError ? 5 : 4;
    case SaneScanEnd::Cancelled:
        break;
    }
    return 4;
}

int LhSaneImageModel::StartScan()
{
    // The pages are named from the prefix and the index: a name that leads
    // out of the folder is refused before the scanner is touched.
    QString name = m_namePrefix + (m_nameIndex.isEmpty() ? QStringLiteral("0001") : m_nameIndex);
    if (!PageWriter::isPlainName(name)) {
        qWarning() << "SANE: the document name" << name << "leads out of the folder; no scan";
        return 5;
    }
    if (name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive))
        name.truncate(name.lastIndexOf(QLatin1Char('.')));

    int result = 99;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        if (attempt > 1) {
            qDebug() << "SANE: Retry scan attempt" << 1;
            wait(m_timeouts.retryDelayMs, []() { return false; }, m_scanner.data(), &QObject::destroyed);
        }
        if (!m_scanner || m_scanner->devices().isEmpty()) {
            qWarning() << "SANE: No scanner device found";
            return 1;
        }
        QString saneName = saneNameOf(m_currentDeviceName);
        if (saneName.isEmpty() && m_currentIndex >= 0 && m_currentIndex < m_deviceNames.size()) {
            saneName = saneNameOf(m_deviceNames.at(m_currentIndex));
            if (!saneName.isEmpty())
                m_currentDeviceName = m_deviceNames.at(m_currentIndex);
        }
        if (saneName.isEmpty()) {
            const SaneDeviceInfo first = m_scanner->devices().first();
            saneName = first.saneName;
            m_currentDeviceName = first.displayName;
            addDeviceName(first.displayName);
            m_currentIndex = m_deviceNames.indexOf(first.displayName);
        }

        QString folder = m_scanSavePath.isEmpty() ? QDir::homePath() + QStringLiteral("/Documents") : m_scanSavePath;
        CommonFunc::createDir(folder);
        qDebug() << "SANE: scan (attempt" << attempt << ")" << m_currentDeviceName << folder << name;

        SaneScanJob job;
        job.saneName = saneName;
        job.folder = folder;
        job.baseName = name;
        job.jpegQuality = kDirectScanQuality;
        // Mode names, sources and the area are the scanner's own: the
        // parameters are turned into settings once it is open.
        if (!m_scanParameters.isEmpty()) {
            const QMap<QString, QString> parameters = m_scanParameters;
            job.settingsFor = [parameters](const SaneCapabilities& caps) { return toSettings(parameters, caps); };
        }
        m_resultFiles.clear();
        result = scanOnce(job);
        qDebug() << "SANE: Scan result code:" << result;
        if (result == 0 || !m_scanner)
            return result;
    }
    return result;
}

template <typename Done, typename Signal>
void LhSaneImageModel::wait(int ms, Done done, const QPointer<SaneScanner>& scanner, Signal signal)
{
    // Ends early when UnInit takes the scanner away meanwhile.
    ++m_waits;
    waitFor(ms, [&]() { return done() || !scanner || scanner != m_scanner; }, scanner.data(), signal);
    --m_waits;
}
