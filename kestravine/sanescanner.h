#pragma once

#include "kestravine/pagewriter.h"
#include "kestravine/saneapi.h"
#include "kestravine/sanesession.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QThread;

// One scanner the backend lists. displayName is unique among the devices
// listed together: vendor and model, with the SANE name in brackets where
// two devices would otherwise share it.
struct SaneDeviceInfo
{
    QString saneName;
    QString displayName;
};

struct SaneScanJob
{
    QString saneName;
    SaneSettings settings;
    // When set, the settings are made from what the open scanner offers
    // (its own names of modes and sources, its largest area) instead.
    std::function<SaneSettings(const SaneCapabilities&)> settingsFor;
    QString folder;
    QString baseName; // empty: the writer's dated default
    int jpegQuality = PageWriter::kJpegQuality;
};

// How a scan ended.
struct SaneScanEnd
{
    enum Kind {
        Completed,  // every page there was is written
        Cancelled,  // the user stopped it; pages written before stay
        OpenFailed, // the session could not be had (busy, denied, gone)
        Failed,     // the scanner reported an error, or a page could not be written
        TimedOut    // no answer within the time allowed
    };
    Kind kind = Completed;
    SANE_Status status = SANE_STATUS_GOOD;
    QString message; // the backend's or the file system's own words
    bool fileError = false; // a page could not be written
    bool pageTooLarge = false; // a page ran past the most one may hold
    QStringList paths;
};

// The scanner layer: one worker thread makes every SANE call (backends are
// not reentrant, and opening or reading can block for seconds); this object
// lives on the caller's thread, hands jobs over and brings their results
// back as queued signals. A watchdog bounds the waits the worker cannot
// bound itself: a backend that hangs in open, read, cancel or close. Only
// the job handed over last is watched and reported; an earlier one that
// ends late (the scan of a window that was replaced) is not heard of.
class SaneScanner : public QObject
{
    Q_OBJECT
public:
    struct Timeouts
    {
        int pollMs = 2000;      // device list refresh
        int openMs = 8000;      // session open, or waiting for the worker
        int stallMs = 60000;    // a page without any data, or waiting behind a device listing
        int endMs = 10000;      // winding a scan up: the settle, the cancel, the close
        // Worker shut-down; a run asked to end from outside ends within
        // the grace the asker gives (two seconds) with it.
        int stopMs = 2000;
        int settleMs = kSettleBeforeCancelMs; // after a page broken off, before the cancel
    };

    explicit SaneScanner(std::shared_ptr<ISaneApi> api, QObject* parent = nullptr);
    SaneScanner(std::shared_ptr<ISaneApi> api, const Timeouts& timeouts, QObject* parent = nullptr);
    ~SaneScanner() override;

    // Starts the worker and the device poll; false when SANE does not start.
    void start();
    // Closes what is open and ends the worker; waits at most stopMs. A
    // worker stuck in the backend is left behind rather than waited for,
    // and so is one that lists the devices (it ends the listing first).
    bool stop();
    bool isRunning() const;
    // Workers of this process left behind by stop(); they may still be
    // inside the backend.
    static int workersLeftBehind();

    QList<SaneDeviceInfo> devices() const { return m_devices; }
    QString saneNameOf(const QString& displayName) const;

    // Opens the device, reads what it offers and closes it again.
    void requestCapabilities(const QString& saneName);
    // One scan: a flatbed page, or every page of the feeder. Pages appear
    // through pageWritten before scanEnded, each as soon as it is written.
    // The device list is not refreshed any more once a scan is handed over.
    void scan(const SaneScanJob& job);
    // Stops a running scan: the page being read is dropped, written pages stay.
    // Takes effect at the worker's next read.
    void cancel();
    bool isBusy() const;

    static QList<SaneDeviceInfo> uniqueNames(const QList<QPair<QString, QString>>& saneAndBase);

signals:
    void started(bool ok);
    void devicesChanged(const QList<SaneDeviceInfo>& devices);
    void capabilitiesReady(const QString& saneName, const SaneCapabilities& caps, bool ok,
                           const QString& message);
    void pageStarted(int page);
    void progress(int page, int permille);
    void pageWritten(const QString& path);
    void scanEnded(const SaneScanEnd& end);

private:
    struct Shared;
    void post(std::function<void()> job);
    void watch();
    void finishJob();
    // Reports the current job as timed out in `what` and forgets it.
    void giveUp(const QString& what);
    // Reports the current scan as it ended while the worker is still stuck
    // letting go of the scanner, and forgets it.
    void endWithoutWindUp();
    // Whether job is the one handed over last and not given up.
    bool isCurrent(int job) const;

    std::shared_ptr<ISaneApi> m_api;
    Timeouts m_timeouts;
    std::shared_ptr<Shared> m_shared;
    QThread* m_thread = nullptr;
    QObject* m_context = nullptr; // lives on the worker thread
    QList<QMetaObject::Connection> m_workerConnections; // from the context to here
    QTimer m_watchdog;
    QList<SaneDeviceInfo> m_devices;
    bool m_busy = false;
    int m_currentJob = 0;
    bool m_currentIsScan = false;
    QString m_currentSaneName;
    bool m_abandoned = false;
};

Q_DECLARE_METATYPE(SaneDeviceInfo)
Q_DECLARE_METATYPE(QList<SaneDeviceInfo>)
Q_DECLARE_METATYPE(SaneCapabilities)
Q_DECLARE_METATYPE(SaneScanEnd)
