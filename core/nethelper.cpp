#include "core/nethelper.h"

#include "core/loghelper.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QSslCertificate>
#include <QUrl>

#include <atomic>
#include <functional>

namespace {

constexpr int kDefaultTransferTimeout = 120000;
// Answers to posted requests up to this size are received into one buffer of
// the announced length: a library's pull answer runs to tens of megabytes,
// and taken in piece by piece it is handed between threads and copied
// together again.
constexpr int kAnswerBuffer = 512 * 1024 * 1024;
std::atomic<int> transferTimeoutMs{kDefaultTransferTimeout};
// Answers with the library's rows, and the small envelopes of everything else.
constexpr qint64 kDefaultLibraryLimit = kAnswerBuffer;
constexpr qint64 kDefaultEnvelopeLimit = 1024 * 1024;
std::atomic<qint64> libraryLimit{kDefaultLibraryLimit};
std::atomic<qint64> envelopeLimit{kDefaultEnvelopeLimit};
const char* const kRefusedProperty = "qxRefusedLimit";

// Every reply of the manager, whoever sent it, is watched for its size.
class SizeWatchingManager : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;
    std::function<void(QNetworkReply*)> watch;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, data);
        if (watch)
            watch(reply);
        return reply;
    }
};

// One configured CA file. The file may appear or change after it was named
// (the local cloud writes its CA at first start), so it is re-read whenever
// its time stamp or size changes.
struct CaFile {
    QString path;
    QDateTime stamp;
    qint64 size = -1;
    bool present = false;
    QList<QSslCertificate> certificates;
};

QMutex caMutex;
QVector<CaFile> caFiles;
// The roots handed to every request while extra CA files are in use; the
// system's roots have to be listed too, since an explicit list replaces them.
QList<QSslCertificate> combinedRoots;
bool combinedDirty = true;
QList<QSslCertificate> systemRoots;
bool systemRootsLoaded = false;

// Reads the file's certificates; false when it exists but gives none.
bool loadCaFile(CaFile& entry)
{
    const QFileInfo info(entry.path);
    entry.present = info.exists();
    entry.stamp = info.lastModified();
    entry.size = info.size();
    entry.certificates.clear();
    if (!entry.present)
        return true;
    QFile file(entry.path);
    if (!file.open(QIODevice::ReadOnly)) {
        QXLOG_ERROR("CA file can not be read:%s", entry.path.toUtf8().constData());
        return false;
    }
    const QByteArray bytes = file.readAll();
    entry.certificates = QSslCertificate::fromData(bytes, QSsl::Pem);
    if (entry.certificates.isEmpty())
        entry.certificates = QSslCertificate::fromData(bytes, QSsl::Der);
    if (entry.certificates.isEmpty()) {
        QXLOG_ERROR("CA file holds no certificate:%s", entry.path.toUtf8().constData());
        return false;
    }
    return true;
}

// Called with caMutex held.
void refreshChangedCaFiles()
{
    for (CaFile& entry : caFiles) {
        const QFileInfo info(entry.path);
        if (info.exists() == entry.present && info.lastModified() == entry.stamp
            && info.size() == entry.size)
            continue;
        loadCaFile(entry);
        combinedDirty = true;
    }
}

// Called with caMutex held.
const QList<QSslCertificate>& extraRoots()
{
    refreshChangedCaFiles();
    if (!combinedDirty)
        return combinedRoots;
    combinedDirty = false;
    combinedRoots.clear();
    QList<QSslCertificate> extra;
    for (const CaFile& entry : caFiles)
        extra += entry.certificates;
    if (extra.isEmpty())
        return combinedRoots;
    if (!systemRootsLoaded) {
        systemRoots = QSslConfiguration::systemCaCertificates();
        systemRootsLoaded = true;
    }
    QSet<QSslCertificate> seen;
    const QList<QSslCertificate> all = QSslConfiguration::defaultConfiguration().caCertificates()
        + systemRoots + extra;
    for (const QSslCertificate& cert : all) {
        if (seen.contains(cert))
            continue;
        seen.insert(cert);
        combinedRoots.append(cert);
    }
    return combinedRoots;
}

// Managers must go before the application object: a network manager that
// outlives it tears down its connections without an event loop or a thread
// to run on. Every initialised NetHelper registers here (GUI thread only).
// The program's own helper is a global that goes at exit, after this set
// (made later, at its init) is gone: it asks first.
Q_GLOBAL_STATIC(QSet<NetHelper*>, liveHelpers)

bool postRoutineAdded = false;

} // namespace

NetHelper::NetHelper(QObject* parent)
    : QObject(parent)
{
}

NetHelper::~NetHelper()
{
    if (!liveHelpers.isDestroyed())
        liveHelpers->remove(this);
}

void NetHelper::releaseAllManagers()
{
    if (liveHelpers.isDestroyed())
        return;
    const QSet<NetHelper*> helpers = *liveHelpers;
    for (NetHelper* helper : helpers) {
        delete helper->m_manager;
        helper->m_manager = nullptr;
        // Not made again by a late request: the application is going.
        helper->m_initialised = false;
    }
    liveHelpers->clear();
    postRoutineAdded = false;
}

bool NetHelper::init(void (*callback)(QNetworkReply*))
{
    // A second manager would hand every later reply to a second callback
    // connection; one is all the program ever needs.
    if (m_initialised) {
        QXLOG_WARN("NetHelper already initialised");
        return true;
    }
    m_initialised = true;
    m_callback = callback;
    m_request.setHeader(QNetworkRequest::ContentTypeHeader,
                        QStringLiteral("application/json;charset=UTF-8"));
    // The TLS settings go onto each request as it is handed out or sent:
    // building them loads the TLS library, which start-up need not wait for.
    m_request.setTransferTimeout(transferTimeout());
    liveHelpers->insert(this);
    if (QCoreApplication::instance() && !postRoutineAdded) {
        qAddPostRoutine(&NetHelper::releaseAllManagers);
        postRoutineAdded = true;
    }
    return true;
}

QNetworkAccessManager* NetHelper::manager()
{
    if (m_manager || !m_initialised)
        return m_manager;
    // Made at the first request rather than in init: a manager loads Qt's
    // network-status plugins and opens a D-Bus connection, which the first
    // window, showing before any request, need not wait for.
    auto* manager = new SizeWatchingManager(this);
    manager->watch = &NetHelper::watchSize;
    m_manager = manager;
    m_manager->setTransferTimeout(transferTimeout());
    if (m_callback) {
        const auto callback = m_callback;
        connect(m_manager, &QNetworkAccessManager::finished, this,
                [callback](QNetworkReply* reply) { callback(reply); });
    }
    return m_manager;
}

void NetHelper::applyRequestSettings(QNetworkRequest& request)
{
    request.setSslConfiguration(tlsConfiguration());
    request.setTransferTimeout(transferTimeout());
}

QNetworkReply* NetHelper::HttpGet(const QString& url)
{
    if (!manager()) {
        QXLOG_ERROR("NetHelper used before init:%s", redactedUrls(url).toUtf8().constData());
        return nullptr;
    }
    m_request.setUrl(QUrl(url, QUrl::TolerantMode));
    applyRequestSettings(m_request);
    return m_manager->get(m_request);
}

QNetworkReply* NetHelper::HttpPost(const QString& url, const QString& body)
{
    if (!manager()) {
        QXLOG_ERROR("NetHelper used before init:%s", redactedUrls(url).toUtf8().constData());
        return nullptr;
    }
    m_request.setUrl(QUrl(url, QUrl::TolerantMode));
    applyRequestSettings(m_request);
    QByteArray bytes = body.toUtf8();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    QNetworkRequest request = m_request;
    // Never a buffer larger than the answer may be.
    request.setAttribute(QNetworkRequest::MaximumDownloadBufferSizeAttribute,
                         int(qMin<qint64>(kAnswerBuffer, replyLimit(request.url()))));
    return m_manager->post(request, bytes);
}

QNetworkReply* NetHelper::HttpPostMultiPart(const QString& url, QHttpMultiPart* multiPart)
{
    if (!manager()) {
        QXLOG_ERROR("NetHelper used before init:%s", redactedUrls(url).toUtf8().constData());
        return nullptr;
    }
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    applyRequestSettings(request);
    QNetworkReply* reply = m_manager->post(request, multiPart);
    if (multiPart)
        multiPart->setParent(reply);
    return reply;
}

QNetworkRequest* NetHelper::GetNetworkRequest()
{
    applyRequestSettings(m_request);
    return &m_request;
}

QNetworkAccessManager* NetHelper::GetQNetworkAccessManagert()
{
    if (manager())
        m_manager->setTransferTimeout(transferTimeout());
    return m_manager;
}

QStringList NetHelper::showScheme()
{
    return manager() ? m_manager->supportedSchemes() : QStringList();
}

QSslConfiguration NetHelper::tlsConfiguration()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::SecureProtocols);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    QMutexLocker lock(&caMutex);
    const QList<QSslCertificate>& roots = extraRoots();
    if (!roots.isEmpty())
        config.setCaCertificates(roots);
    return config;
}

int NetHelper::addTrustedCaFiles(const QStringList& paths)
{
    QMutexLocker lock(&caMutex);
    int added = 0;
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        bool known = false;
        for (const CaFile& entry : caFiles)
            known = known || entry.path == path;
        if (known)
            continue;
        CaFile entry;
        entry.path = path;
        if (!loadCaFile(entry))
            continue;
        if (!entry.present)
            QXLOG_INFO("CA file not present yet:%s", path.toUtf8().constData());
        added += entry.certificates.size();
        caFiles.append(entry);
        combinedDirty = true;
    }
    return added;
}

void NetHelper::clearTrustedCaFiles()
{
    QMutexLocker lock(&caMutex);
    caFiles.clear();
    combinedRoots.clear();
    combinedDirty = true;
}

int NetHelper::transferTimeout()
{
    return transferTimeoutMs.load();
}

void NetHelper::setTransferTimeout(int ms)
{
    transferTimeoutMs.store(ms > 0 ? ms : kDefaultTransferTimeout);
}

qint64 NetHelper::replyLimit(const QUrl& url)
{
    const QString path = url.path();
    const bool library =
        path.contains(QLatin1String("dataSync/")) || path.contains(QLatin1String("file/getFileUrlList"));
    return library ? libraryLimit.load() : envelopeLimit.load();
}

void NetHelper::setReplyLimits(qint64 envelope, qint64 library)
{
    envelopeLimit.store(envelope > 0 ? envelope : kDefaultEnvelopeLimit);
    libraryLimit.store(library > 0 ? library : kDefaultLibraryLimit);
}

QString NetHelper::refusedReason(const QNetworkReply* reply)
{
    const QVariant limit = reply ? reply->property(kRefusedProperty) : QVariant();
    if (!limit.isValid())
        return QString();
    return QStringLiteral("The reply is larger than %1 bytes and was refused").arg(limit.toLongLong());
}

void NetHelper::watchSize(QNetworkReply* reply)
{
    if (!reply)
        return;
    const qint64 limit = replyLimit(reply->url());
    const auto refuse = [reply, limit](qint64 size) {
        if (size <= limit || reply->property(kRefusedProperty).isValid())
            return;
        reply->setProperty(kRefusedProperty, limit);
        QXLOG_ERROR("reply url:%s refused: %lld bytes or more, the limit is %lld",
                    redactedUrls(reply->url().toString()).toUtf8().constData(), size, limit);
        reply->abort();
    };
    // The announced size is known before any of the body is taken in.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse] {
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known)
            refuse(announced);
    });
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [refuse](qint64 received, qint64 total) { refuse(qMax(received, total)); });
}

QString NetHelper::redactedUrls(const QString& text)
{
    // scheme://[user[:password]@]rest, where rest ends at a blank, a quote
    // or the end; everything from "?" or "#" on goes.
    static const QRegularExpression address(
        QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)(?:[^\\s/?#@\"']*@)?([^\\s?#\"']*)(?:[?#][^\\s\"']*)?"));
    QString result = text;
    return result.replace(address, QStringLiteral("\\1\\2"));
}

void NetHelper::receiveReply(QNetworkReply* reply)
{
    if (!reply)
        return;
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    qDebug() << "operation:" << int(reply->operation());
    qDebug().noquote() << "url:" << redactedUrls(reply->url().toString());
    qDebug() << "status code:" << code;
    if (code == 0 && reply->errorString() == QLatin1String("Operation canceled"))
        qDebug() << "timeout";
    if (reply->error() != QNetworkReply::NoError)
        qDebug().noquote() << "reply error:" << redactedUrls(reply->errorString());
    else
        qDebug().noquote() << "read all:" << QString::fromUtf8(reply->readAll());
    reply->deleteLater();
}

void NetHelper::slotDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    qDebug() << "Download+++" << "bytesReceived:" << bytesReceived << "bytesTotal:" << bytesTotal;
}

void NetHelper::slotUploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    qDebug() << "Upload---" << "bytesSent:" << bytesSent << "bytesTotal:" << bytesTotal;
}
