#pragma once

#include "kestravine/saneapi.h"
#include "kestravine/sanescanner.h"

#include <QByteArray>
#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// A private SANE configuration with only the "test" backend, so nothing
// depends on the machine's own scanners or configuration. Each write()
// replaces test.conf; the backend reads it at its next initialisation.
// SANE keeps the configuration folder it found first for the life of the
// process, so a test program makes one and keeps it.
class SaneTestConfig
{
public:
    SaneTestConfig();
    ~SaneTestConfig();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // Lines of test.conf beyond the defaults (two devices, small colour
    // pages at 50 dpi).
    void write(const QStringList& extra = {});

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

// A scripted backend for what the "test" backend cannot do: devices that
// come and go, a busy device, a jam after some good pages, a hang in open,
// read or cancel, a slow device listing. Options: source (Flatbed, ADF), mode (Color, Gray),
// resolution (50..600), depth (1, 8). Pages are 40 x 30 pixels.
class FakeSane : public ISaneApi
{
public:
    struct Device
    {
        std::string name;
        std::string vendor = "Acme";
        std::string model = "Scanner";
        SANE_Status openStatus = SANE_STATUS_GOOD;
        int feederPages = 3;   // pages in the feeder
        int jamAfter = -1;     // pages read well before a read error; -1 never
        SANE_Status readError = SANE_STATUS_JAMMED;
        bool hangInOpen = false;
        bool hangInRead = false;
        // Reads hang as with hangInRead once this many pages are read; -1 never.
        int hangAfterPages = -1;
        bool ignoreCancel = false;
        bool hangInCancel = false; // the cancel arrives, and never returns
        // What a read gives once a page's bytes are all sent (the page
        // still counts as done).
        SANE_Status endStatus = SANE_STATUS_EOF;
        // A page of unknown length (lines -1) that never ends.
        bool endlessPage = false;
        // The scanner goes away this many bytes into its first page: the
        // read fails with an I/O error and the device is no longer listed.
        int vanishAfter = -1;
        int readLimit = 0;   // bytes a read gives at most; 0 no limit
        int readDelayMs = 0; // before each read gives its bytes (a cancel ends it)
    };

    void setDevices(const std::vector<Device>& devices);
    // How long a device listing takes from now on; -1 until release().
    void setListingMs(int ms);
    bool isListing() const;
    // Ends every hang (and makes later hangs return at once).
    void release();
    int openCount() const;
    int exitCount() const; // SANE ended
    int openHandles() const;
    int cancelCount() const;
    // When cancel was last called, on the steady clock in ms; 0 never.
    qint64 lastCancelMs() const;
    static qint64 steadyNowMs();
    // From the last read that reported an error to the next cancel, in ms;
    // -1 when there was no such pair.
    double msFromReadErrorToCancel() const;

    SANE_Status init(SANE_Int* version) override;
    void exit() override;
    SANE_Status getDevices(const SANE_Device*** list, SANE_Bool localOnly) override;
    SANE_Status open(SANE_String_Const name, SANE_Handle* handle) override;
    void close(SANE_Handle handle) override;
    const SANE_Option_Descriptor* optionDescriptor(SANE_Handle handle, SANE_Int option) override;
    SANE_Status controlOption(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value,
                              SANE_Int* info) override;
    SANE_Status parameters(SANE_Handle handle, SANE_Parameters* params) override;
    SANE_Status start(SANE_Handle handle) override;
    SANE_Status read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length) override;
    void cancel(SANE_Handle handle) override;

private:
    struct Handle;
    SANE_Status readLocked(Handle* h, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length);
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Device> m_devices;
    std::vector<SANE_Device> m_saneDevices;
    std::vector<const SANE_Device*> m_list;
    bool m_released = false;
    int m_listingMs = 0;
    bool m_listing = false;
    int m_opens = 0;
    int m_exits = 0;
    int m_openHandles = 0;
    int m_cancels = 0;
    qint64 m_lastCancelMs = 0;
    std::chrono::steady_clock::time_point m_readError{};
    double m_errorToCancelMs = -1;
};

// Starts job on scanner, cancels it once the first page shows progress and
// gives how it ended (TimedOut with the message "no end" when it did not).
// Inline: a test that does not use it does not link the scanner layer's
// meta-objects.
inline SaneScanEnd scanCancelledMidPage(SaneScanner& scanner, const SaneScanJob& job)
{
    QSignalSpy progress(&scanner, &SaneScanner::progress);
    QSignalSpy ended(&scanner, &SaneScanner::scanEnded);
    scanner.scan(job);
    if (progress.wait(30000))
        scanner.cancel();
    if (ended.isEmpty() && !ended.wait(30000)) {
        SaneScanEnd none;
        none.kind = SaneScanEnd::TimedOut;
        none.message = QStringLiteral("no end");
        return none;
    }
    return ended.first().first().value<SaneScanEnd>();
}

// Page files in folder (hidden temporary files excluded) and the leftovers
// of unfinished pages.
QStringList pageFiles(const QString& folder);
QStringList partialFiles(const QString& folder);

// This user's running copies of the program file at executable.
int runningCopies(const QString& executable);
