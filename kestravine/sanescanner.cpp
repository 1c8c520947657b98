#include "kestravine/sanescanner.h"

#include "kestravine/pagepipeline.h"
#include "kestravine/pagepublisher.h"

#include <QDateTime>
#include <QDebug>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <mutex>

namespace {

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Ending: a scan's pages are in, the scanner is being let go of (the
// settle, the cancel, the close).
enum Stage { Idle = 0, Opening = 1, Reading = 2, Ending = 3 };

// Pages read ahead of the oldest one not yet named: a page read whole holds
// its frame until it is encoded.
constexpr size_t kPagesAhead = 3;

} // namespace

// State the worker and the front share; jobs hold it, so it outlives a
// front that gave up on a stuck worker.
struct SaneScanner::Shared
{
    std::shared_ptr<ISaneApi> api;
    std::atomic<SANE_Handle> handle{nullptr};
    std::atomic<int> stage{Idle};
    std::atomic<qint64> lastBeat{0};
    std::atomic<int> runningJob{0};
    std::atomic<int> cancelledJob{0};
    std::atomic<int> abandonedJob{0};
    std::atomic_bool cancelFlag{false};
    std::atomic_bool timedOut{false};
    std::atomic_bool listing{false}; // the worker asks for the device list
    // No listing is begun any more: a scan was handed over (the program
    // ends with it, and nothing after it needs the list), or the worker is
    // being stopped.
    std::atomic_bool listingsOver{false};
    // Held while a handle is cancelled from outside and while the worker
    // lets go of it, so a cancel never reaches a closed handle.
    std::mutex handleMutex;
    bool handleCancelled = false; // guarded by handleMutex
    bool initialised = false; // worker thread only
    QList<SaneDeviceInfo> lastDevices; // worker thread only
    std::mutex endMutex;
    SaneScanEnd ending; // how the scan being wound up ended; guarded by endMutex

    void beat() { lastBeat.store(nowMs()); }

    // The scan's pages are in and its end is known: what is left is letting
    // go of the scanner, which the front may report without.
    void windUp(const SaneScanEnd& end)
    {
        {
            std::lock_guard<std::mutex> lock(endMutex);
            ending = end;
        }
        beat();
        stage.store(Ending);
    }
    SaneScanEnd endOfScan()
    {
        std::lock_guard<std::mutex> lock(endMutex);
        return ending;
    }

    void cancelHandle()
    {
        std::lock_guard<std::mutex> lock(handleMutex);
        if (SANE_Handle h = handle.load()) {
            handleCancelled = true;
            api->cancel(h);
        }
    }
    void setHandle(SANE_Handle h)
    {
        std::lock_guard<std::mutex> lock(handleMutex);
        handle.store(h);
        handleCancelled = false;
    }
    bool wasCancelled()
    {
        std::lock_guard<std::mutex> lock(handleMutex);
        return handleCancelled;
    }
    // Ends the scan on h and closes it: one cancel per scan, none when one
    // came from outside already (backends are not all safe against a second).
    void endScan(SANE_Handle h)
    {
        bool cancelled = false;
        {
            std::lock_guard<std::mutex> lock(handleMutex);
            cancelled = handleCancelled;
            handle.store(nullptr);
            handleCancelled = false;
        }
        if (!cancelled)
            api->cancel(h);
        api->close(h);
    }
};

namespace {

// The worker thread's end of the signals; results cross to the front queued.
class WorkerContext : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void started(bool ok);
    void devicesChanged(const QList<SaneDeviceInfo>& devices);
    void capabilitiesReady(int job, const QString& saneName, const SaneCapabilities& caps, bool ok,
                           const QString& message);
    void pageStarted(int job, int page);
    void progress(int job, int page, int permille);
    void pageWritten(int job, const QString& path);
    void scanEnded(int job, const SaneScanEnd& end);
};

int g_jobCounter = 0;
std::atomic<int> g_workersLeftBehind{0};

QString statusText(SANE_Status st)
{
    return QString::fromUtf8(sane_strstatus(st));
}

} // namespace

SaneScanner::SaneScanner(std::shared_ptr<ISaneApi> api, QObject* parent)
    : SaneScanner(std::move(api), Timeouts(), parent)
{
}

SaneScanner::SaneScanner(std::shared_ptr<ISaneApi> api, const Timeouts& timeouts, QObject* parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_timeouts(timeouts)
    , m_shared(std::make_shared<Shared>())
{
    qRegisterMetaType<SaneDeviceInfo>();
    qRegisterMetaType<QList<SaneDeviceInfo>>();
    qRegisterMetaType<SaneCapabilities>();
    qRegisterMetaType<SaneScanEnd>();
    m_shared->api = m_api;
    m_watchdog.setInterval(100);
    connect(&m_watchdog, &QTimer::timeout, this, &SaneScanner::watch);
}

SaneScanner::~SaneScanner()
{
    stop();
}

bool SaneScanner::isRunning() const
{
    return m_thread != nullptr;
}

bool SaneScanner::isBusy() const
{
    return m_busy;
}

QString SaneScanner::saneNameOf(const QString& displayName) const
{
    for (const SaneDeviceInfo& d : m_devices) {
        if (d.displayName == displayName)
            return d.saneName;
    }
    return QString();
}

QList<SaneDeviceInfo> SaneScanner::uniqueNames(const QList<QPair<QString, QString>>& saneAndBase)
{
    QList<SaneDeviceInfo> out;
    for (const auto& entry : saneAndBase) {
        int same = 0;
        for (const auto& other : saneAndBase)
            same += other.second == entry.second ? 1 : 0;
        const QString base = entry.second.isEmpty() ? entry.first : entry.second;
        out << SaneDeviceInfo{entry.first, same > 1 ? base + QStringLiteral(" (") + entry.first + QLatin1Char(')') : base};
    }
    return out;
}

void SaneScanner::post(std::function<void()> job)
{
    if (m_context)
        QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection);
}

void SaneScanner::start()
{
    if (m_thread)
        return;
    m_abandoned = false;
    m_shared->listingsOver.store(false);
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("SANE worker"));
    auto* context = new WorkerContext;
    context->moveToThread(m_thread);
    m_context = context;
    connect(m_thread, &QThread::finished, context, &QObject::deleteLater);

    m_workerConnections << connect(context, &WorkerContext::started, this, &SaneScanner::started);
    m_workerConnections << connect(context, &WorkerContext::devicesChanged, this,
                                   [this](const QList<SaneDeviceInfo>& list) {
                                       m_devices = list;
                                       emit devicesChanged(list);
                                   });
    // Only the current job's news is passed on: the end of an earlier one
    // would switch off the watchdog of the current one, and its pages and
    // end would be taken for the current scan's.
    m_workerConnections << connect(context, &WorkerContext::capabilitiesReady, this,
            [this](int job, const QString& name, const SaneCapabilities& caps, bool ok, const QString& msg) {
                if (isCurrent(job)) {
                    finishJob();
                    emit capabilitiesReady(name, caps, ok, msg);
                }
            });
    m_workerConnections << connect(context, &WorkerContext::pageStarted, this, [this](int job, int page) {
        if (isCurrent(job))
            emit pageStarted(page);
    });
    m_workerConnections << connect(context, &WorkerContext::progress, this, [this](int job, int page, int permille) {
        if (isCurrent(job))
            emit progress(page, permille);
    });
    m_workerConnections << connect(context, &WorkerContext::pageWritten, this, [this](int job, const QString& path) {
        // A page of the current job that made it to disk is reported even
        // after a time-out: the file is there and complete.
        if (job == m_currentJob)
            emit pageWritten(path);
    });
    m_workerConnections << connect(context, &WorkerContext::scanEnded, this, [this](int job, const SaneScanEnd& end) {
        if (isCurrent(job)) {
            finishJob();
            emit scanEnded(end);
        }
    });
    m_thread->start();

    auto shared = m_shared;
    const int pollMs = m_timeouts.pollMs;
    post([shared, context, pollMs]() {
        refuseThreadCancel();
        SANE_Int version = 0;
        const SANE_Status st = shared->api->init(&version);
        shared->initialised = st == SANE_STATUS_GOOD;
        if (!shared->initialised)
            qWarning() << "SANE: init failed:" << statusText(st);
        emit context->started(shared->initialised);
        if (!shared->initialised)
            return;
        auto poll = [shared, context]() {
            // Listing devices while a session is open upsets some backends;
            // the list is kept until the session ends.
            if (!shared->initialised || shared->stage.load() != Idle)
                return;
            // A listing may take many seconds (scanners looked for on the
            // network); a job handed over meanwhile waits, and its open
            // counts from when it begins. Marked before it is known to be
            // wanted: a stop either sees it or is seen here.
            shared->listing.store(true);
            if (shared->listingsOver.load()) {
                shared->listing.store(false);
                return;
            }
            shared->beat();
            const SANE_Device** list = nullptr;
            QList<QPair<QString, QString>> found;
            if (shared->api->getDevices(&list, SANE_FALSE) == SANE_STATUS_GOOD && list) {
                for (const SANE_Device** d = list; *d; ++d) {
                    const QString vendor = QString::fromUtf8((*d)->vendor ? (*d)->vendor : "").trimmed();
                    const QString model = QString::fromUtf8((*d)->model ? (*d)->model : "").trimmed();
                    found << qMakePair(QString::fromUtf8((*d)->name),
                                       (vendor + QLatin1Char(' ') + model).trimmed());
                }
            }
            shared->beat();
            shared->listing.store(false);
            const QList<SaneDeviceInfo> devices = uniqueNames(found);
            bool same = devices.size() == shared->lastDevices.size();
            for (int i = 0; same && i < devices.size(); ++i)
                same = devices[i].saneName == shared->lastDevices[i].saneName
                       && devices[i].displayName == shared->lastDevices[i].displayName;
            if (!same || shared->lastDevices.isEmpty()) {
                shared->lastDevices = devices;
                emit context->devicesChanged(devices);
            }
        };
        poll();
        auto* timer = new QTimer(context);
        timer->setInterval(pollMs);
        QObject::connect(timer, &QTimer::timeout, context, poll);
        timer->start();
    });
}

bool SaneScanner::stop()
{
    if (!m_thread)
        return true;
    m_watchdog.stop();
    // Every job handed over so far ends without touching the scanner again.
    m_shared->cancelledJob.store(m_currentJob);
    m_shared->cancelFlag.store(true);
    m_shared->listingsOver.store(true);

    auto shared = m_shared;
    // The last job: after every job handed over before it, SANE ends and
    // so does the thread (a quit from here could leave it unrun).
    post([shared]() {
        if (shared->initialised) {
            shared->initialised = false;
            shared->api->exit();
        }
        QThread::currentThread()->quit();
    });
    // A device listing is not waited for: no scan hangs on it, and it may
    // take many seconds (scanners looked for on the network). The worker is
    // left to end it; what it finds goes nowhere.
    const bool listing = m_shared->listing.load();
    bool ended = !listing && m_thread->wait(unsigned(m_timeouts.stopMs / 2));
    if (!ended && !listing) {
        // Stuck inside the backend: a cancel from here is the one way out
        // (backends are not all safe against it, hence only now).
        m_shared->cancelHandle();
        ended = m_thread->wait(unsigned(m_timeouts.stopMs / 2));
    }
    if (ended) {
        delete m_thread;
    } else {
        // The backend does not come back (a hung open or read), or lists
        // the devices. Waiting would hang the program with it; the thread
        // is left to the end of the process and nothing of ours it could
        // reach goes away.
        if (listing)
            qInfo() << "SANE: the worker lists the devices; leaving it to end the listing";
        else
            qWarning() << "SANE: the worker did not stop within" << m_timeouts.stopMs << "ms; leaving it";
        // By the handles: the worker may end, and its context go with it,
        // at any moment now.
        for (const QMetaObject::Connection& c : qAsConst(m_workerConnections))
            disconnect(c);
        m_abandoned = true;
        g_workersLeftBehind.fetch_add(1);
        // Gone once it has let go of SANE, if it ever does.
        connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    }
    m_thread = nullptr;
    m_context = nullptr;
    m_workerConnections.clear();
    m_busy = false;
    m_devices.clear();
    return ended;
}

int SaneScanner::workersLeftBehind()
{
    return g_workersLeftBehind.load();
}

bool SaneScanner::isCurrent(int job) const
{
    return job == m_currentJob && job > m_shared->abandonedJob.load();
}

void SaneScanner::finishJob()
{
    m_busy = false;
    m_watchdog.stop();
}

void SaneScanner::watch()
{
    if (!m_busy)
        return;
    const int stage = m_shared->stage.load();
    const qint64 quiet = nowMs() - m_shared->lastBeat.load();
    // Not begun: the worker lists the devices, or is still on an earlier
    // job (a cancelled scan winding down, or one whose open, read or end
    // hangs).
    const bool begun = m_shared->runningJob.load() == m_currentJob;
    if (stage == Ending && begun) {
        if (quiet > m_timeouts.endMs) {
            qWarning() << "SANE: the scanner did not let go of the scan within" << m_timeouts.endMs << "ms";
            endWithoutWindUp();
        }
    } else if (stage == Reading && quiet > m_timeouts.stallMs) {
        if (begun) {
            // A cancel may still free the worker; the job is given up now
            // either way, so a read that ignores the cancel costs no more.
            qWarning() << "SANE: no data for" << m_timeouts.stallMs << "ms; cancelling";
            m_shared->cancelFlag.store(true);
            m_shared->cancelHandle();
            giveUp(QStringLiteral("read"));
        } else if (!m_shared->wasCancelled()) {
            // An earlier scan's read hangs in the way of this job.
            qWarning() << "SANE: an earlier scan sends nothing; cancelling it";
            m_shared->cancelHandle();
            m_shared->beat();
        } else {
            qWarning() << "SANE: an earlier scan ignores its cancel";
            giveUp(QStringLiteral("open"));
        }
    } else if (stage != Reading && (stage == Opening || !begun)) {
        // Nothing interrupts an open. A listing is not the job's open: the
        // job waits for it, up to the time a silent scanner is given.
        const bool behindListing = !begun && m_shared->listing.load();
        const int limit = behindListing ? m_timeouts.stallMs : m_timeouts.openMs;
        if (quiet > limit) {
            qWarning() << (behindListing ? "SANE: the device listing did not end within"
                                         : "SANE: the scanner did not open within")
                       << limit << "ms";
            giveUp(QStringLiteral("open"));
        }
    }
}

void SaneScanner::giveUp(const QString& what)
{
    const int job = m_currentJob;
    m_shared->abandonedJob.store(job);
    m_shared->cancelledJob.store(job);
    m_shared->timedOut.store(true);
    finishJob();
    if (!m_currentIsScan) {
        emit capabilitiesReady(m_currentSaneName, SaneCapabilities(), false, QStringLiteral("timeout"));
        return;
    }
    SaneScanEnd end;
    end.kind = SaneScanEnd::TimedOut;
    end.message = what;
    emit scanEnded(end);
}

void SaneScanner::endWithoutWindUp()
{
    const int job = m_currentJob;
    m_shared->abandonedJob.store(job);
    m_shared->cancelledJob.store(job);
    finishJob();
    // The pages are written; only the scanner's own end hangs. The worker
    // stays stuck in it: a job handed over next is given up as behind it.
    emit scanEnded(m_shared->endOfScan());
}

void SaneScanner::requestCapabilities(const QString& saneName)
{
    if (!m_context)
        return;
    const int job = m_currentJob = ++g_jobCounter;
    m_currentIsScan = false;
    m_currentSaneName = saneName;
    m_busy = true;
    m_shared->beat();
    m_watchdog.start();
    auto shared = m_shared;
    auto* context = static_cast<WorkerContext*>(m_context);
    post([shared, context, saneName, job]() {
        shared->runningJob.store(job);
        shared->timedOut.store(false);
        shared->stage.store(Opening);
        shared->beat();
        SANE_Handle h = nullptr;
        const SANE_Status st = shared->api->open(saneName.toUtf8().constData(), &h);
        shared->stage.store(Idle);
        SaneCapabilities caps;
        if (st != SANE_STATUS_GOOD) {
            emit context->capabilitiesReady(job, saneName, caps, false, statusText(st));
            return;
        }
        if (job > shared->abandonedJob.load())
            caps = SaneSession(*shared->api, h).capabilities();
        shared->api->close(h);
        emit context->capabilitiesReady(job, saneName, caps, true, QString());
    });
}

void SaneScanner::cancel()
{
    if (!m_busy)
        return;
    // The worker cancels between two reads; a read that never returns is
    // the watchdog's to break.
    const int job = m_currentJob;
    m_shared->cancelledJob.store(job);
    if (m_shared->runningJob.load() == job)
        m_shared->cancelFlag.store(true);
}

void SaneScanner::scan(const SaneScanJob& request)
{
    if (!m_context)
        return;
    const int job = m_currentJob = ++g_jobCounter;
    m_currentIsScan = true;
    m_shared->listingsOver.store(true);
    m_currentSaneName = request.saneName;
    m_busy = true;
    m_shared->beat();
    m_watchdog.start();
    auto shared = m_shared;
    auto* context = static_cast<WorkerContext*>(m_context);
    const int settleMs = m_timeouts.settleMs;
    post([shared, context, request, job, settleMs]() {
        shared->runningJob.store(job);
        shared->cancelFlag.store(job <= shared->cancelledJob.load());
        shared->timedOut.store(false);
        SaneScanEnd end;
        const auto setEnd = [&](SaneScanEnd::Kind kind, SANE_Status st, const QString& message) {
            end.kind = kind;
            end.status = st;
            end.message = message;
        };
        const auto finish = [&](SaneScanEnd::Kind kind, SANE_Status st, const QString& message) {
            setEnd(kind, st, message);
            emit context->scanEnded(job, end);
        };
        if (shared->cancelFlag.load())
            return finish(SaneScanEnd::Cancelled, SANE_STATUS_CANCELLED, QString());

        shared->stage.store(Opening);
        shared->beat();
        SANE_Handle h = nullptr;
        SANE_Status st = shared->api->open(request.saneName.toUtf8().constData(), &h);
        shared->stage.store(Idle);
        if (st != SANE_STATUS_GOOD)
            return finish(SaneScanEnd::OpenFailed, st, statusText(st));
        if (job <= shared->abandonedJob.load()) {
            shared->api->close(h);
            return;
        }
        shared->setHandle(h);
        SaneSession session(*shared->api, h);
        const SaneSettings settings = request.settingsFor ? request.settingsFor(session.capabilities())
                                                          : request.settings;
        session.apply(settings);
        const bool feeder = sourceUnitType(settings.source.isEmpty() ? session.capabilities().source
                                                                     : settings.source) == 3;
        const QString base = request.baseName.isEmpty()
                                 ? PageWriter::defaultBase(QDateTime::currentDateTime())
                                 : request.baseName;

        SaneScanEnd::Kind kind = SaneScanEnd::Completed;
        QString message;
        // Pages are encoded while the scanner reads on and named in page
        // order as soon as each is written, so their numbers follow the
        // pages and a page has its name while the next one is read.
        PagePipeline pipeline(request.folder, session.resolution(), request.jpegQuality);
        PagePublisher publisher(base, [context, job](const QString& path) { emit context->pageWritten(job, path); });
        // A read that failed while the backend still produced the page: its
        // reader may be in the middle of its work.
        bool brokenOff = false;
        shared->stage.store(Reading);
        for (int page = 1;; ++page) {
            shared->beat();
            if (shared->cancelFlag.load()) {
                st = SANE_STATUS_CANCELLED;
            } else {
                st = shared->api->start(h);
            }
            if (st == SANE_STATUS_NO_DOCS && feeder && page > 1)
                break; // the feeder is empty: that was the last page
            if (st != SANE_STATUS_GOOD && shared->cancelFlag.load())
                st = SANE_STATUS_CANCELLED;
            if (st != SANE_STATUS_GOOD) {
                kind = st == SANE_STATUS_CANCELLED ? SaneScanEnd::Cancelled : SaneScanEnd::Failed;
                message = statusText(st);
                break;
            }
            emit context->pageStarted(job, page);
            // A few progress steps a second are plenty for a bar, and each
            // one is a repaint on the other thread.
            qint64 lastReport = 0;
            QImage image;
            st = session.readPage(&image, &pipeline, shared->cancelFlag,
                                  [&](qint64 done, qint64 expected) {
                                      shared->beat();
                                      const qint64 now = nowMs();
                                      if (now - lastReport < 100)
                                          return;
                                      lastReport = now;
                                      const int permille = expected > 0 ? int(qMin<qint64>(1000, done * 1000 / expected)) : 0;
                                      emit context->progress(job, page, permille);
                                  });
            if (st != SANE_STATUS_GOOD) {
                pipeline.dropPage();
                brokenOff = true;
                kind = st == SANE_STATUS_CANCELLED ? SaneScanEnd::Cancelled : SaneScanEnd::Failed;
                message = statusText(st);
                end.pageTooLarge = session.pageTooLarge();
                if (end.pageTooLarge)
                    message = QStringLiteral("the page runs past %1 lines").arg(kMaxPageLines);
                break;
            }
            publisher.add(image.isNull() ? pipeline.endPage() : pipeline.encode(image));
            publisher.waitUntil(kPagesAhead);
            if (publisher.failed()) {
                kind = SaneScanEnd::Failed;
                st = SANE_STATUS_IO_ERROR;
                break;
            }
            if (!feeder)
                break;
        }
        publisher.waitUntil(0);
        end.paths = publisher.paths();
        if (publisher.failed()) {
            end.fileError = true;
            message = publisher.error();
            kind = SaneScanEnd::Failed;
            st = SANE_STATUS_IO_ERROR;
        }
        if (shared->timedOut.load() && kind == SaneScanEnd::Cancelled)
            kind = SaneScanEnd::TimedOut;
        setEnd(kind, st, message);
        shared->windUp(end);
        if (brokenOff)
            settleBeforeCancel(settleMs, [&shared]() { return shared->timedOut.load(); });
        shared->endScan(h);
        shared->stage.store(Idle);
        emit context->scanEnded(job, end);
    });
}

#include "sanescanner.moc"
