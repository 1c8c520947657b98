#pragma once

#include <QNetworkRequest>
#include <QObject>
#include <QSslConfiguration>
#include <QStringList>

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

    // The largest answer taken from the cloud, in bytes: an answer with the
    // library's rows (its address has "dataSync/" or "file/getFileUrlList"
    // in it) may run to hundreds of megabytes, every other one (accounts,
    // user info, share links) is a small envelope. A larger answer, or one
    // that announces a larger size, is cut off as it arrives and ends in
    // an error, before the window thread would read it whole.
    static qint64 replyLimit(const QUrl& url);
    // Zero or less puts a limit back to its default.
    static void setReplyLimits(qint64 envelope, qint64 library);
    // Why the reply was cut off, when it was for its size; empty otherwise.
    static QString refusedReason(const QNetworkReply* reply);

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
    // limit of its address.
    static void watchSize(QNetworkReply* reply);
    // The manager, made on first use once init ran; nullptr before init.
    QNetworkAccessManager* manager();

    QNetworkAccessManager* m_manager = nullptr;
    void (*m_callback)(QNetworkReply*) = nullptr;
    bool m_initialised = false;
    QNetworkRequest m_request;
};
