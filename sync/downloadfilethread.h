#pragma once

#include "library/records.h"
#include "sync/incomingfile.h"

#include <QList>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

// Why a cloud-only file is fetched. The file pane picks one with the request
// and gets it back unchanged with the finished download.
namespace DownloadTrigger {
inline const char* const DoubleClick = "double_click"; // open it like a local file
inline const char* const RightClick = "right_click";   // copy it to a chosen folder
inline const char* const External = "external";        // hand it to a tool or an e-mail
} // namespace DownloadTrigger

// One queued download.
struct DownloadTask {
    FileData fileData; // fileId, fileName, folderId, cloudFileId; the rest stays empty
    QString fileURLPath;
    QString fileLocalPath;
    QString triggerType;
};

// A task whose bytes are all in, not placed yet (handBytesToOwner).
struct FetchedDownload {
    DownloadTask task;
    IncomingFile::Ptr bytes;
};

// Fetches cloud-only files one at a time, oldest request first, on a thread
// of its own that starts with the object.
class DownloadFileThread : public QThread
{
    Q_OBJECT
public:
    DownloadFileThread();
    // Ends the download under way at once (nothing of it is kept or
    // reported) and waits for the thread; queued tasks are dropped.
    ~DownloadFileThread() override;

    void addFile(const FileData& fileData, const QString& fileURLPath, const QString& fileLocalPath,
                 const QString& triggerType);
    // Ends the loop after the download under way; queued tasks stay behind.
    void stop();
    // Gives up the download under way: its reply is aborted, the target is
    // left as it was before, and no signal follows. Any thread may call it.
    void abortDownload();
    // For an owner that cannot wait any longer: stops, gives up the download
    // and hands the object over; it deletes itself once its loop is over.
    void releaseWhenDone();

    // The finished bytes of every task wait for the owner to place them
    // where the file belongs by then (takeFetched), instead of going to the
    // task's target. Set before the first task is added.
    void handBytesToOwner() { m_handOver.store(true); }
    // The finished downloads not taken yet, oldest first. Bytes nobody takes
    // are gone with the worker.
    QList<FetchedDownload> takeFetched();

    // One download for localPath. The body goes into a file no listing
    // shows; once complete and not empty it takes the name localPath, or
    // is handed over (handBytesToOwner). Nothing already there is ever
    // replaced: a taken name fails the download. A failure that was not
    // asked for (by abortDownload) is reported.
    bool downloadFileByURL(const FileData& fileData, const QString& url, const QString& localPath,
                           const QString& triggerType);

signals:
    void signalDownloaded(QString fileId, QString cloudFileId, QString fileLocalPath, QString folderId,
                          QString triggerType);
    // The bytes of a task are all in (handBytesToOwner) and wait in
    // takeFetched. They go through the worker's own lock rather than with
    // the signal: the thread sanitizer sees the hand-over.
    void signalFetched();
    // The download of a task ended without a file (refused address, network
    // or HTTP error, empty body, write error); not sent for one given up.
    void signalDownloadFailed(QString fileId, QString cloudFileId, QString folderId, QString triggerType);
    // A task began, or bytes of it arrived (at most once a second): whoever
    // waits for the queue knows it is moving.
    void signalDownloadActive(QString fileId);

protected:
    void run() override;

private:
    IncomingFile::Ptr fetch(const FileData& fileData, const QString& url, const QString& localPath);

    // Standard primitives rather than Qt's: their hand-over between threads
    // is visible to the thread sanitizer, which Qt's built-in one is not.
    QList<DownloadTask> m_taskList;
    QList<FetchedDownload> m_fetched; // under m_mutex
    std::mutex m_mutex;
    std::condition_variable m_queueChanged;
    // Set before the thread starts, so that a stop() that comes before the
    // loop has begun is never lost.
    std::atomic<bool> m_isRunning{true};
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_handOver{false};
    // Under m_mutex: the object was handed over, and the loop has ended.
    bool m_deleteWhenDone = false;
    bool m_loopEnded = false;
};
