#pragma once

#include "core/replyfile.h"

#include <QNetworkRequest>
#include <QObject>
#include <QSslConfiguration>
#include <QStringList>

#include <atomic>

class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

// The one network access manager of the GUI thread. Every reply that finishes
// on it goes to the callback given to init, exactly once.
class NetHelper : public QObject
{
    Q_OBJECT
public:
    explicit NetHelper(QObject* parent = nullptr);
    ~NetHelper() override;

    // Readies the manager, which is made at the first request; a later call
    // keeps the first callback (a second callback connection would hand
    // every reply over twice).
    bool init(void (*callback)(QNetworkReply*));
    QNetworkReply* HttpGet(const QString& url);
    QNetworkReply* HttpPost(const QString& url, const QString& body);
    QNetworkReply* HttpPostMultiPart(const QString& url, QHttpMultiPart* multiPart);
    QNetworkRequest* GetNetworkRequest();
    QNetworkAccessManager* GetQNetworkAccessManagert();
    QStringList showScheme();

    // TLS settings of every request we build: TLS 1.2 or later, the system's
    // roots plus the extra CA files named in the configuration, peer
    // verification always on.
    static QSslConfiguration tlsConfiguration();
    // Adds the certificates of these PEM (or DER) files to the trusted roots;
    // returns how many certificates were added. Unreadable files are logged
    // and skipped; a file that is not there yet is read once it appears, and
    // a file that changes is read again.
    static int addTrustedCaFiles(const QStringList& paths);
    static void clearTrustedCaFiles();

    // The text with every web address cut before its query and fragment, and
    // without user names or passwords: what may go into a log. Queries carry
    // codes, vouchers and session keys.
    static QString redactedUrls(const QString& text);
    // Upper bound for a request that stops making progress (milliseconds);
    // applies to this class's requests, to NetUtils and to requests sent
    // directly on the manager.
    static int transferTimeout();
    static void setTransferTimeout(int ms);

    // Answers with the library's rows: their address has "dataSync/" or
    // "file/getFileUrlList" in it. Every other one (accounts, user info,
    // share links) is a small envelope.
    static bool isLibraryAddress(const QUrl& url);
    // The largest answer taken from the cloud, in bytes: 1 MB for an
    // envelope; for a library answer no fixed size (the library is what it
    // is), only the free room where it is stored. A larger answer, or one
    // that announces a larger size, is cut off as it arrives and ends in an
    // error that says why.
    static qint64 replyLimit(const QUrl& url);
    // Zero or less puts a limit back to its default.
    static void setReplyLimits(qint64 envelope, qint64 library);
    // A library answer larger than this is not held in memory: it is written
    // to a file as it arrives (see takeBodyFile). Zero or less:
    // the default, 64 MB.
    static qint64 spoolThreshold();
    static void setSpoolThreshold(qint64 bytes);
    // Such files go into a private folder inside the folder of the
    // signed-in user's library database: on the disk the rows are written
    // to next, and never in memory as a temporary folder may be. They are
    // held while in use; removeLeftoverReplies removes those a crash left.
    // A file is taken only with room for it and the rows it becomes, and a
    // larger answer is refused with a reason that says how much is needed.
    static void setLibraryFolder(const QString& folder);
    // Where such files go (GUI thread); empty when no library is open, and
    // an answer too large to hold in memory is refused then.
    static QString spoolFolder();
    // Another folder in place of the one beside the library (for tests);
    // empty: the one beside the library again.
    static void setSpoolFolder(const QString& folder);
    // The names such files get.
    static bool isSpoolName(const QString& name);
    // Removes the files of answers in folder (spoolFolder()) that nobody
    // holds any more; the count removed.
    static int removeLeftoverReplies(const QString& folder, const std::atomic<bool>* stop = nullptr);
    // Why the reply was cut off (its size, or no room or no way to store
    // it), as the user may read it; empty otherwise.
    static QString refusedReason(const QNetworkReply* reply);
    // The finished reply's body when it went to a file, with everything
    // that arrived, positioned at its start; null when the body is held by
    // the reply. The reply gives the file up. When the last of the body
    // cannot be stored, null and the reason in *error.
    static ReplyFile takeBodyFile(QNetworkReply* reply, QString* error);
    // The whole body of such a file up to its first NUL byte, for a reader
    // that takes its answers whole.
    static QByteArray wholeBody(const ReplyFile& file);

    // Deletes the managers of every initialised helper, for good. Runs while
    // the application object is being destroyed; a program that ends with
    // exit() while it still lives calls it first, so that no manager (nor
    // the TLS connections it holds) is left for the destructors of statics,
    // which run after the TLS library's own end.
    static void releaseAllManagers();

signals:
    void signalDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void signalUploadProgress(qint64 bytesSent, qint64 bytesTotal);

public slots:
    void receiveReply(QNetworkReply* reply);
    void slotDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void slotUploadProgress(qint64 bytesSent, qint64 bytesTotal);

private:
    static void applyRequestSettings(QNetworkRequest& request);
    // Cuts the reply off once it grows, or announces to grow, beyond the
    // limit of its address, and moves a large library answer to a file.
    static void watchSize(QNetworkReply* reply);
    // The manager, made on first use once init ran; nullptr before init.
    QNetworkAccessManager* manager();

    QNetworkAccessManager* m_manager = nullptr;
    void (*m_callback)(QNetworkReply*) = nullptr;
    bool m_initialised = false;
    QNetworkRequest m_request;
};
