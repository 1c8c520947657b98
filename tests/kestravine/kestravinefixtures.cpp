/*
 * Gives scanner tests a temporary configuration for SANE's own test backend, and an in-process
 * fake of the SANE calls whose faults are set per device. A test fills the fake's device list; the
 * code under test then lists, opens, sets options, starts and reads, with the state of each scan
 * kept in a handle made by open. One mutex guards the fake's shared state, and calls that hang or
 * delay wait on one condition variable, which gives up the mutex so that release() or cancel() can
 * run on another thread. Small helpers inspect output folders and count running processes.
 */
#include "tests/kestravine/kestravinefixtures.h"

#include "platform/processlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstring>

// The old value is saved in the initialiser, before the body overwrites the variable, so the
// destructor can put it back.
SaneTestConfig::SaneTestConfig()
    : m_previous(qgetenv("SANE_CONFIG_DIR"))
{
    QFile dll(m_dir.filePath(QStringLiteral("dll.conf")));
    // dll.conf lists the backends SANE loads. Naming just "test" keeps scanners attached to the
    // machine out of the results.
    if (dll.open(QIODevice::WriteOnly))
        dll.write("test\n");
    write();
    // No trailing ":": the default folders are not searched.
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(m_dir.path()));
}

SaneTestConfig::~SaneTestConfig()
{
    // qgetenv returns an empty array for an unset variable and an empty one alike, so both end up
    // unset.
    if (m_previous.isEmpty())
        qunsetenv("SANE_CONFIG_DIR");
    else
        qputenv("SANE_CONFIG_DIR", m_previous);
}

// Each call replaces the whole file, so extra lines from an earlier call are gone unless passed
// again.
void SaneTestConfig::write(const QStringList& extra)
{
    QStringList lines = {
        QStringLiteral("number_of_devices 2"),
        QStringLiteral("mode Color"),
        QStringLiteral("depth 8"),
        QStringLiteral("resolution 50.0"),
        QStringLiteral("test-picture \"Color pattern\""),
        QStringLiteral("br_x 40.0"),
        QStringLiteral("br_y 50.0"),
    };
    lines << extra;
    QFile conf(m_dir.filePath(QStringLiteral("test.conf")));
    if (conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
        conf.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
}

// Without QDir::Hidden, dot files are left out on Unix; partialFiles() returns those. The result
// holds bare names, not paths.
QStringList pageFiles(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

int runningCopies(const QString& executable)
{
    // Links are resolved first because the comparison below is on the exact path text.
    const QString running = QFileInfo(executable).canonicalFilePath();
    int n = 0;
    for (const ProcessList::Entry& entry : ProcessList::currentUserProcesses())
        n += entry.executable == running ? 1 : 0;
    return n;
}

QStringList partialFiles(const QString& folder)
{
    QStringList out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (name.startsWith(QLatin1Char('.')))
            out << name;
    }
    return out;
}

namespace {

// These values index the descriptor table and select the case in controlOption(). OptCount must
// stay 0, where SANE keeps the number of options, and OptTotal must stay last.
enum { OptCount, OptSource, OptMode, OptResolution, OptDepth, OptTotal };

const SANE_String_Const kSources[] = {"Flatbed", "ADF", nullptr};
const SANE_String_Const kModes[] = {"Color", "Gray", nullptr};
const SANE_Range kResolutionRange = {50, 600, 1};
// The first word is the number of values that follow: two depths, 1 and 8.
const SANE_Word kDepths[] = {2, 1, 8};

// The strings are stored as pointers, so they must outlive the descriptor. The constraint stays
// zeroed until the caller fills in the member that matches ct.
SANE_Option_Descriptor descriptor(SANE_String_Const name, SANE_Value_Type type, SANE_Int size,
                                  SANE_Constraint_Type ct)
{
    SANE_Option_Descriptor d;
    std::memset(&d, 0, sizeof d);
    d.name = name;
    d.title = name;
    d.desc = name;
    d.type = type;
    d.unit = SANE_UNIT_NONE;
    d.size = size;
    d.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
    d.constraint_type = ct;
    return d;
}

const SANE_Option_Descriptor* descriptors()
{
    static SANE_Option_Descriptor table[OptTotal];
    static bool made = false;
    if (!made) {
        table[OptCount] = descriptor("", SANE_TYPE_INT, sizeof(SANE_Word), SANE_CONSTRAINT_NONE);
        // The count can be read but not set, which matches the refusal in controlOption().
        table[OptCount].cap = SANE_CAP_SOFT_DETECT;
        table[OptSource] = descriptor(SANE_NAME_SCAN_SOURCE, SANE_TYPE_STRING, 32, SANE_CONSTRAINT_STRING_LIST);
        table[OptSource].constraint.string_list = kSources;
        table[OptMode] = descriptor(SANE_NAME_SCAN_MODE, SANE_TYPE_STRING, 32, SANE_CONSTRAINT_STRING_LIST);
        table[OptMode].constraint.string_list = kModes;
        table[OptResolution] = descriptor(SANE_NAME_SCAN_RESOLUTION, SANE_TYPE_INT, sizeof(SANE_Word), SANE_CONSTRAINT_RANGE);
        table[OptResolution].constraint.range = &kResolutionRange;
        table[OptDepth] = descriptor(SANE_NAME_BIT_DEPTH, SANE_TYPE_INT, sizeof(SANE_Word), SANE_CONSTRAINT_WORD_LIST);
        table[OptDepth].constraint.word_list = kDepths;
        made = true;
    }
    return table;
}

// The page size is fixed whatever the resolution: a colour page at depth 8 is 40 * 3 * 30 = 3600
// bytes.
constexpr int kWidth = 40;
constexpr int kLines = 30;

} // namespace

struct FakeSane::Handle
{
    // A copy, so a later setDevices() does not change the behaviour of a handle already open.
    FakeSane::Device device;
    std::string source = "Flatbed";
    std::string mode = "Color";
    SANE_Word resolution = 50;
    SANE_Word depth = 8;
    int pagesDone = 0;
    int bytesLeft = 0;
    int bytesSent = 0; // of the page being read
    // Set by cancel() and cleared by the first start() or read that reports it, so one cancel
    // gives one CANCELLED status.
    bool cancelled = false;

    int bytesPerLine() const
    {
        const int channels = mode == "Color" ? 3 : 1;
        // One-bit lines are rounded up to whole bytes: grey gives (40 + 7) / 8 = 5, colour (120 +
        // 7) / 8 = 15.
        return depth == 1 ? (kWidth * channels + 7) / 8 : kWidth * channels;
    }
};

void FakeSane::setDevices(const std::vector<Device>& devices)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices = devices;
}

// Negative blocks the listing until release(), zero answers at once, and a positive value is the
// longest delay.
void FakeSane::setListingMs(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listingMs = ms;
}

bool FakeSane::isListing() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listing;
}

void FakeSane::release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the mutex so that a waiter cannot miss it between its test and its sleep. It stays
    // set here, so later hangs pass straight through.
    m_released = true;
    m_wake.notify_all();
}

// Counts attempts, including those that fail; openHandles() counts handles opened and not yet
// closed.
int FakeSane::openCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_opens;
}

int FakeSane::openHandles() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_openHandles;
}

int FakeSane::cancelCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cancels;
}

qint64 FakeSane::lastCancelMs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastCancelMs;
}

// Negative while a read error is still waiting for its cancel.
double FakeSane::msFromReadErrorToCancel() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_errorToCancelMs;
}

qint64 FakeSane::steadyNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

SANE_Status FakeSane::init(SANE_Int* version)
{
    if (version)
        *version = SANE_VERSION_CODE(1, 0, 0);
    return SANE_STATUS_GOOD;
}

void FakeSane::exit()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_exits;
}

int FakeSane::exitCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_exits;
}

SANE_Status FakeSane::getDevices(const SANE_Device*** list, SANE_Bool)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_listing = true;
    const auto released = [this]() { return m_released; };
    if (m_listingMs < 0)
        m_wake.wait(lock, released);
    else if (m_listingMs > 0)
        m_wake.wait_for(lock, std::chrono::milliseconds(m_listingMs), released);
    m_listing = false;
    m_saneDevices.clear();
    // The entries borrow their text from m_devices, so a list handed out earlier must not be used
    // after setDevices().
    for (const Device& d : m_devices)
        m_saneDevices.push_back(SANE_Device{d.name.c_str(), d.vendor.c_str(), d.model.c_str(), "flatbed scanner"});
    // Addresses are taken in a second pass because push_back may move the entries while
    // m_saneDevices is growing.
    m_list.clear();
    for (const SANE_Device& d : m_saneDevices)
        m_list.push_back(&d);
    m_list.push_back(nullptr);
    *list = m_list.data();
    return SANE_STATUS_GOOD;
}

SANE_Status FakeSane::open(SANE_String_Const name, SANE_Handle* handle)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_opens;
    for (const Device& d : m_devices) {
        if (d.name != name)
            continue;
        if (d.hangInOpen)
            m_wake.wait(lock, [this]() { return m_released; });
        // Tested after the hang, so a device can block first and then fail. A failure leaves
        // *handle untouched and no handle to close.
        if (d.openStatus != SANE_STATUS_GOOD)
            return d.openStatus;
        auto* h = new Handle;
        h->device = d;
        *handle = h;
        ++m_openHandles;
        return SANE_STATUS_GOOD;
    }
    return SANE_STATUS_INVAL;
}

// Frees what open() allocated, so it must be called once per successful open.
void FakeSane::close(SANE_Handle handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    delete static_cast<Handle*>(handle);
    --m_openHandles;
}

const SANE_Option_Descriptor* FakeSane::optionDescriptor(SANE_Handle, SANE_Int option)
{
    return option >= 0 && option < OptTotal ? &descriptors()[option] : nullptr;
}

SANE_Status FakeSane::controlOption(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value, SANE_Int*)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto* h = static_cast<Handle*>(handle);
    auto* word = static_cast<SANE_Word*>(value);
    auto* text = static_cast<char*>(value);
    const bool get = action == SANE_ACTION_GET_VALUE;
    switch (option) {
    case OptCount:
        if (!get)
            return SANE_STATUS_INVAL;
        *word = OptTotal;
        return SANE_STATUS_GOOD;
    case OptSource:
    case OptMode: {
        std::string& field = option == OptSource ? h->source : h->mode;
        if (get) {
            // The caller's buffer must hold 32 bytes, the size given in descriptors(): up to 31
            // characters and the terminator.
            std::strncpy(text, field.c_str(), 31);
            text[31] = 0;
            return SANE_STATUS_GOOD;
        }
        const SANE_String_Const* list = option == OptSource ? kSources : kModes;
        for (; *list; ++list) {
            // The match is exact: "gray" is refused and the previous mode stays.
            if (std::strcmp(*list, text) == 0) {
                field = text;
                return SANE_STATUS_GOOD;
            }
        }
        return SANE_STATUS_INVAL;
    }
    // Out-of-range values are clamped, not refused: 20 becomes 50 and 1200 becomes 600. Depth, by
    // contrast, rejects what it does not list.
    case OptResolution:
        if (get)
            *word = h->resolution;
        else
            h->resolution = qBound(50, *word, 600);
        return SANE_STATUS_GOOD;
    case OptDepth:
        if (get)
            *word = h->depth;
        else if (*word == 1 || *word == 8)
            h->depth = *word;
        else
            return SANE_STATUS_INVAL;
        return SANE_STATUS_GOOD;
    default:
        return SANE_STATUS_INVAL;
    }
}

SANE_Status FakeSane::parameters(SANE_Handle handle, SANE_Parameters* p)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto* h = static_cast<Handle*>(handle);
    p->format = h->mode == "Color" ? SANE_FRAME_RGB : SANE_FRAME_GRAY;
    p->last_frame = SANE_TRUE;
    p->depth = h->depth;
    // SANE uses -1 for a page whose length is not known in advance.
    p->lines = h->device.endlessPage ? -1 : kLines;
    p->pixels_per_line = kWidth;
    p->bytes_per_line = h->bytesPerLine();
    return SANE_STATUS_GOOD;
}

SANE_Status FakeSane::start(SANE_Handle handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto* h = static_cast<Handle*>(handle);
    if (h->cancelled) {
        h->cancelled = false;
        return SANE_STATUS_CANCELLED;
    }
    // pagesDone counts from open(), so with feederPages at 3 the fourth start reports no
    // documents. The flatbed does not run out.
    if (h->source == "ADF" && h->pagesDone >= h->device.feederPages)
        return SANE_STATUS_NO_DOCS;
    h->bytesLeft = h->bytesPerLine() * kLines;
    h->bytesSent = 0;
    return SANE_STATUS_GOOD;
}

SANE_Status FakeSane::read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto* h = static_cast<Handle*>(handle);
    *length = 0;
    // With hangAfterPages at 2, two pages read normally and the third blocks. Cancel ends the wait
    // unless ignoreCancel is set; release() ends it in either case.
    if (h->device.hangInRead || (h->device.hangAfterPages >= 0 && h->pagesDone >= h->device.hangAfterPages)) {
        m_wake.wait(lock, [&]() { return m_released || (h->cancelled && !h->device.ignoreCancel); });
    }
    if (h->device.readDelayMs > 0)
        m_wake.wait_for(lock, std::chrono::milliseconds(h->device.readDelayMs), [&]() { return h->cancelled; });
    const SANE_Status status = readLocked(h, data, maxLength, length);
    // End of page and cancel are ordinary endings. Other failures start the clock that cancel()
    // stops.
    if (status != SANE_STATUS_GOOD && status != SANE_STATUS_EOF && status != SANE_STATUS_CANCELLED) {
        m_readError = std::chrono::steady_clock::now();
        m_errorToCancelMs = -1;
    }
    return status;
}

// Needs m_mutex held. The order of the tests decides which status wins: cancel, then jam, then
// vanish, then end of page.
SANE_Status FakeSane::readLocked(Handle* h, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length)
{
    if (h->cancelled) {
        h->cancelled = false;
        return SANE_STATUS_CANCELLED;
    }
    if (h->device.jamAfter >= 0 && h->pagesDone >= h->device.jamAfter)
        return h->device.readError;
    // Applies to the first page only. The device also leaves the list, so opening it again returns
    // INVAL.
    if (h->device.vanishAfter >= 0 && h->pagesDone == 0 && h->bytesSent >= h->device.vanishAfter) {
        const std::string gone = h->device.name;
        m_devices.erase(std::remove_if(m_devices.begin(), m_devices.end(),
                                       [&gone](const Device& d) { return d.name == gone; }),
                        m_devices.end());
        return SANE_STATUS_IO_ERROR;
    }
    // The page counts as done when its end is reported, not when its last byte is sent. Call
    // start() before reading on, or the same page is counted again.
    if (h->bytesLeft == 0 && !h->device.endlessPage) {
        ++h->pagesDone;
        return h->device.endStatus;
    }
    int n = h->device.endlessPage ? maxLength : qMin(maxLength, h->bytesLeft);
    if (h->device.readLimit > 0)
        n = qMin(n, h->device.readLimit);
    // Stops exactly at the vanishing point: with vanishAfter 700, readLimit 500 and a large
    // buffer, reads give 500, then 200, then the I/O error.
    if (h->device.vanishAfter >= 0 && h->pagesDone == 0)
        n = qMin(n, qMax(1, h->device.vanishAfter - h->bytesSent));
    std::memset(data, 0x5A, size_t(n));
    if (!h->device.endlessPage)
        h->bytesLeft -= n;
    h->bytesSent += n;
    *length = n;
    return SANE_STATUS_GOOD;
}

void FakeSane::cancel(SANE_Handle handle)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_cancels;
    m_lastCancelMs = steadyNowMs();
    // Only the first cancel after an error is timed, and a default time point means no read has
    // failed yet.
    if (m_readError != std::chrono::steady_clock::time_point() && m_errorToCancelMs < 0)
        m_errorToCancelMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_readError).count();
    auto* h = static_cast<Handle*>(handle);
    // Must run before bytesLeft is cleared. After a finished ordinary page nothing is pending, so
    // the flag stays off and the next start() is not refused.
    if (h->bytesLeft > 0 || h->device.hangInRead || h->device.endlessPage)
        h->cancelled = true;
    h->bytesLeft = 0;
    // Wakes a blocked read before this call may itself hang, so the read can return while cancel
    // is still stuck.
    m_wake.notify_all();
    if (h->device.hangInCancel)
        m_wake.wait(lock, [this]() { return m_released; });
}
