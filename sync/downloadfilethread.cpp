#include "sync/downloadfilethread.h"

#include "core/commonfunc.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "core/nethelper.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>

namespace {

// How often a running transfer looks whether it was given up.
constexpr int kAbortPollMs = 25;
// How often at most a running transfer says that bytes are arriving.
constexpr qint64 kActivityEveryMs = 1000;

// The nearest folder on the way to `path` that is there: the bytes are
// written on the file system they will land on, and no folder is made for a
// file whose place may still change while it downloads.
QString nearestFolder(const QString& path)
{
    QString dir = QFileInfo(path).absolutePath();
    while (!QFileInfo(dir).isDir()) {
        const QString parent = QFileInfo(dir).absolutePath();
        if (parent == dir)
            break;
        dir = parent;
    }
    return dir;
}

// A GET of url into file on a manager of this thread's own, with verified
// TLS and the common transfer time-out. False on a network or HTTP error, on
// a write error and when abort was raised meanwhile. `arriving` is called
// now and then while bytes come in.
bool fetchInto(QFile& file, const QString& url, const std::atomic<bool>& abort,
               const std::function<void()>& arriving)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setSslConfiguration(NetHelper::tlsConfiguration());
    request.setTransferTimeout(NetHelper::transferTimeout());

    QNetworkReply* reply = manager.get(request);
    bool writeFailed = false;
    QElapsedTimer sinceTold;
    sinceTold.start();
    auto drain = [&] {
        const QByteArray chunk = reply->readAll();
        if (!chunk.isEmpty() && file.write(chunk) != chunk.size())
            writeFailed = true;
        if (!chunk.isEmpty() && sinceTold.elapsed() >= kActivityEveryMs) {
            sinceTold.restart();
            arriving();
        }
    };

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer abortWatch;
    abortWatch.setInterval(kAbortPollMs);
    QObject::connect(&abortWatch, &QTimer::timeout, &loop, [&] {
        if (abort.load())
            reply->abort();
    });
    abortWatch.start();
    if (!reply->isFinished() && !abort.load())
        loop.exec();
    abortWatch.stop();
    // Given up, or the loop was ended from outside before the answer was in.
    if (!reply->isFinished())
        reply->abort();

    const bool ok = reply->error() == QNetworkReply::NoError && !abort.load();
    if (ok) {
        drain();
    } else {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QXLOG_INFO("loadNetFile reply error:%s", NetHelper::redactedUrls(reply->errorString()).toUtf8().constData());
        QXLOG_INFO("loadNetFile reply status_code:%d", status);
    }
    // Deleted now: this thread runs no event loop that could carry out a
    // deferred delete later.
    delete reply;
    return ok && !writeFailed;
}

} // namespace

DownloadFileThread::DownloadFileThread()
{
    start();
}

DownloadFileThread::~DownloadFileThread()
{
    stop();
    abortDownload();
    wait();
    // Taking the lock once more also orders everything the finished loop
    // did before the queue goes.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_taskList.clear();
    m_fetched.clear();
}

void DownloadFileThread::addFile(const FileData& fileData, const QString& fileURLPath,
                                 const QString& fileLocalPath, const QString& triggerType)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_taskList.append(DownloadTask{fileData, fileURLPath, fileLocalPath, triggerType});
    m_queueChanged.notify_all();
}

QList<FetchedDownload> DownloadFileThread::takeFetched()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<FetchedDownload> taken;
    taken.swap(m_fetched);
    return taken;
}

void DownloadFileThread::stop()
{
    m_isRunning.store(false);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queueChanged.notify_all();
}

void DownloadFileThread::abortDownload()
{
    m_abort.store(true);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queueChanged.notify_all();
}

void DownloadFileThread::releaseWhenDone()
{
    m_isRunning.store(false);
    m_abort.store(true);
    bool deleteNow = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_deleteWhenDone = true;
        deleteNow = m_loopEnded || !isRunning();
        m_queueChanged.notify_all();
    }
    if (deleteNow)
        deleteLater();
}

void DownloadFileThread::run()
{
    while (m_isRunning.load()) {
        DownloadTask task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_taskList.isEmpty()) {
                // Every change of the queue or of the running state is
                // announced under this lock: an idle loader sleeps until then
                // rather than waking ten times a second for nothing.
                if (m_isRunning.load())
                    m_queueChanged.wait(lock);
                continue;
            }
            task = m_taskList.takeFirst();
        }
        downloadFileByURL(task.fileData, task.fileURLPath, task.fileLocalPath, task.triggerType);
    }
    // The last touch of the object from this thread, under the lock that
    // the destructor takes after wait(): it sees all of the above.
    bool deleteNow = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_loopEnded = true;
        deleteNow = m_deleteWhenDone;
    }
    if (deleteNow)
        deleteLater();
}

bool DownloadFileThread::downloadFileByURL(const FileData& fileData, const QString& url,
                                           const QString& localPath, const QString& triggerType)
{
    emit signalDownloadActive(fileData.fileId);
    const IncomingFile::Ptr bytes = fetch(fileData, url, localPath);
    if (bytes && m_handOver.load()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_fetched.append(FetchedDownload{DownloadTask{fileData, url, localPath, triggerType}, bytes});
        }
        emit signalFetched();
        return true;
    }
    if (bytes && CommonFunc::createDir(QFileInfo(localPath).absolutePath())
        && bytes->placeAt(localPath) == IncomingFile::Placed::Yes) {
        emit signalDownloaded(fileData.fileId, fileData.cloudFileId, localPath, fileData.folderId, triggerType);
        return true;
    }
    // One given up by its owner is not waited for by anyone.
    if (!m_abort.load())
        emit signalDownloadFailed(fileData.fileId, fileData.cloudFileId, fileData.folderId, triggerType);
    return false;
}

IncomingFile::Ptr DownloadFileThread::fetch(const FileData& fileData, const QString& url, const QString& localPath)
{
    if (m_abort.load() || !Helper::acceptCloudAddress(url))
        return {};
    const IncomingFile::Ptr bytes = IncomingFile::create(nearestFolder(localPath));
    if (!bytes)
        return {};
    const QString fileId = fileData.fileId;
    if (!fetchInto(bytes->file(), url, m_abort, [this, &fileId] { emit signalDownloadActive(fileId); })
        || !bytes->finish() || bytes->size() <= 0)
        return {};
    return bytes;
}
