#include "core/nethelper.h"

#include "core/heldfile.h"
#include "core/loghelper.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QSslCertificate>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <functional>
#include <limits>
#include <sys/stat.h>

namespace {

constexpr int kDefaultTransferTimeout = 120000;
std::atomic<int> transferTimeoutMs{kDefaultTransferTimeout};
// Answers with the library's rows have no size of their own: a library of
// pictures carries a thumbnail in every row and runs to hundreds of
// megabytes. Only the room to store them bounds them. Every other answer is
// a small envelope.
constexpr qint64 kNoLimit = std::numeric_limits<qint64>::max();
constexpr qint64 kDefaultLibraryLimit = kNoLimit;
constexpr qint64 kDefaultEnvelopeLimit = 1024 * 1024;
std::atomic<qint64> libraryLimit{kDefaultLibraryLimit};
std::atomic<qint64> envelopeLimit{kDefaultEnvelopeLimit};
// A library answer up to this size is held in memory, received into one
// buffer of the announced length (taken in piece by piece, it would be
// copied together again); a larger one goes to a file as it arrives.
constexpr qint64 kDefaultSpoolThreshold = 64 * 1024 * 1024;
std::atomic<qint64> spoolThresholdBytes{kDefaultSpoolThreshold};
// What a stored answer leaves free on its disk. The library writes the same
// rows next, on the same disk: into its journal first and into the database
// file at the checkpoint, both holding them until then, so the rows take
// about twice the answer's size again. A fixed margin above that is kept for
// everything else that writes there meanwhile.
constexpr qint64 kRowCopies = 2;
constexpr qint64 kRoomKept = 64 * 1024 * 1024;
// The folder, inside the user's data folder, that answers are kept in.
const QString kSpoolFolderName = QStringLiteral(".replies");
const QString kSpoolPrefix = QStringLiteral("quorlix-reply-");
QString spoolOverride; // GUI thread only
QString libraryFolderPath; // GUI thread only
const char* const kRefusedProperty = "qxRefusedReason";

// The free room a stored answer needs, for an answer of size bytes.
qint64 roomNeeded(qint64 size)
{
    const qint64 bounded = qBound<qint64>(0, size, (kNoLimit - kRoomKept) / (1 + kRowCopies));
    return bounded * (1 + kRowCopies) + kRoomKept;
}

QString megabytes(qint64 bytes)
{
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

QString tooLargeReason(qint64 limit)
{
    return NetHelper::tr("The reply is larger than %1 bytes and was refused").arg(limit);
}

QString noRoomReason(qint64 size, qint64 available)
{
    return NetHelper::tr("The reply needs %1 MB free on disk in %2, for itself and for the library to store it, "
                         "but only %3 MB are free")
        .arg(megabytes(roomNeeded(size)), QDir::toNativeSeparators(NetHelper::spoolFolder()), megabytes(available));
}

QString notStoredReason(const QString& error)
{
    return NetHelper::tr("The reply could not be stored in %1: %2")
        .arg(QDir::toNativeSeparators(NetHelper::spoolFolder()), error);
}

// The file a large library answer is written to as it arrives; a child of
// its reply, so that a reply that ends in an error takes it along.
const QString kSpoolName = QStringLiteral("qxReplySpool");
class ReplySpool : public QObject
{
public:
    explicit ReplySpool(QNetworkReply* reply)
        : QObject(reply)
    {
        setObjectName(kSpoolName);
    }
    QTemporaryFile* file = nullptr; // a child of this
    qint64 size = 0;
    qint64 room = kNoLimit; // the most the file may grow to
    qint64 available = kNoLimit; // free on its disk when it was made
};

ReplySpool* spoolOf(const QNetworkReply* reply)
{
    // By name: the class has no meta-object of its own to be found by.
    return static_cast<ReplySpool*>(reply->findChild<QObject*>(kSpoolName, Qt::FindDirectChildrenOnly));
}

void refuse(QNetworkReply* reply, const QString& reason)
{
    if (reply->property(kRefusedProperty).isValid())
        return;
    reply->setProperty(kRefusedProperty, reason);
    QXLOG_ERROR("reply url:%s refused: %s", NetHelper::redactedUrls(reply->url().toString()).toUtf8().constData(),
                reason.toUtf8().constData());
    reply->abort();
}

// Moves what the reply holds into its file; the reason when it cannot.
QString drainSpool(QNetworkReply* reply, ReplySpool* spool)
{
    char piece[64 * 1024];
    for (;;) {
        const qint64 n = reply->read(piece, sizeof piece);
        if (n <= 0)
            break;
        if (spool->file->write(piece, n) != n)
            return notStoredReason(spool->file->errorString());
        spool->size += n;
    }
    return spool->size > spool->room ? noRoomReason(spool->size, spool->available) : QString();
}

// A new file in the folder answers are kept in, held for as long as it
// lives; null and the reason when none can be made there.
QTemporaryFile* makeSpoolFile(QObject* parent, QString* failure)
{
    const QString folder = NetHelper::spoolFolder();
    if (folder.isEmpty()) {
        *failure = NetHelper::tr("The reply could not be stored: no library is open");
        return nullptr;
    }
    // The folder beside the library is ours, made private to the user: what
    // the cloud answers is nobody else's to read.
    if (spoolOverride.isEmpty() && ::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        *failure = notStoredReason(qt_error_string(errno));
        return nullptr;
    }
    for (int attempt = 0; attempt < 4; ++attempt) {
        auto* file = new QTemporaryFile(folder + QLatin1Char('/') + kSpoolPrefix + QStringLiteral("XXXXXX"), parent);
        if (!file->open()) {
            *failure = notStoredReason(file->errorString());
            delete file;
            return nullptr;
        }
        if (HeldFile::hold(int(file->handle()), file->fileName()))
            return file;
        // Taken away as a leftover before it was held: the name is not ours
        // any more.
        file->setAutoRemove(false);
        delete file;
    }
    *failure = notStoredReason(NetHelper::tr("the files made there keep disappearing"));
    return nullptr;
}

// From now on the reply's body goes to a file: what it holds, then each
// piece as it comes. announced is the size the reply announced (or -1).
QString startSpool(QNetworkReply* reply, qint64 announced)
{
    auto* spool = new ReplySpool(reply);
    QString failure;
    spool->file = makeSpoolFile(spool, &failure);
    if (!spool->file)
        return failure;
    const QStorageInfo storage(NetHelper::spoolFolder());
    if (storage.isValid() && storage.bytesAvailable() >= 0) {
        spool->available = storage.bytesAvailable();
        spool->room = qMax<qint64>(0, (spool->available - kRoomKept) / (1 + kRowCopies));
    }
    if (announced > spool->room)
        return noRoomReason(announced, spool->available);
    return drainSpool(reply, spool);
}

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
    // Held in memory, an answer comes into one buffer of its announced
    // length; never one larger than the answer may be held.
    request.setAttribute(QNetworkRequest::MaximumDownloadBufferSizeAttribute,
                         int(qMin<qint64>(qMin(spoolThreshold(), replyLimit(request.url())),
                                          std::numeric_limits<int>::max())));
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

bool NetHelper::isLibraryAddress(const QUrl& url)
{
    const QString path = url.path();
    return path.contains(QLatin1String("dataSync/")) || path.contains(QLatin1String("file/getFileUrlList"));
}

qint64 NetHelper::replyLimit(const QUrl& url)
{
    return isLibraryAddress(url) ? libraryLimit.load() : envelopeLimit.load();
}

void NetHelper::setReplyLimits(qint64 envelope, qint64 library)
{
    envelopeLimit.store(envelope > 0 ? envelope : kDefaultEnvelopeLimit);
    libraryLimit.store(library > 0 ? library : kDefaultLibraryLimit);
}

qint64 NetHelper::spoolThreshold()
{
    return spoolThresholdBytes.load();
}

void NetHelper::setSpoolThreshold(qint64 bytes)
{
    spoolThresholdBytes.store(bytes > 0 ? bytes : kDefaultSpoolThreshold);
}

void NetHelper::setSpoolFolder(const QString& folder)
{
    spoolOverride = folder;
}

void NetHelper::setLibraryFolder(const QString& folder)
{
    libraryFolderPath = folder;
}

QString NetHelper::spoolFolder()
{
    if (!spoolOverride.isEmpty())
        return spoolOverride;
    return libraryFolderPath.isEmpty() ? QString() : libraryFolderPath + QLatin1Char('/') + kSpoolFolderName;
}

bool NetHelper::isSpoolName(const QString& name)
{
    static const QRegularExpression spool(QStringLiteral("^") + QRegularExpression::escape(kSpoolPrefix)
                                          + QStringLiteral("[A-Za-z0-9]+$"));
    return spool.match(name).hasMatch();
}

int NetHelper::removeLeftoverReplies(const QString& folder, const std::atomic<bool>* stop)
{
    return HeldFile::removeLeftovers(folder, false, &NetHelper::isSpoolName, stop);
}

QString NetHelper::refusedReason(const QNetworkReply* reply)
{
    return reply ? reply->property(kRefusedProperty).toString() : QString();
}

ReplyFile NetHelper::takeBodyFile(QNetworkReply* reply, QString* error)
{
    ReplySpool* spool = reply ? spoolOf(reply) : nullptr;
    if (!spool)
        return ReplyFile();
    QString failure = drainSpool(reply, spool);
    if (failure.isEmpty() && !spool->file->flush())
        failure = notStoredReason(spool->file->errorString());
    if (!failure.isEmpty()) {
        QXLOG_ERROR("reply url:%s not stored: %s", redactedUrls(reply->url().toString()).toUtf8().constData(),
                    failure.toUtf8().constData());
        if (error)
            *error = failure;
        delete spool;
        return ReplyFile();
    }
    QTemporaryFile* file = spool->file;
    file->setParent(nullptr);
    delete spool;
    file->seek(0);
    return ReplyFile(file);
}

QByteArray NetHelper::wholeBody(const ReplyFile& file)
{
    QFile reader(file ? file->fileName() : QString());
    QByteArray body = reader.open(QIODevice::ReadOnly) ? reader.readAll() : QByteArray();
    const int nul = body.indexOf('\0');
    if (nul >= 0)
        body.truncate(nul);
    return body;
}

void NetHelper::watchSize(QNetworkReply* reply)
{
    if (!reply)
        return;
    const qint64 limit = replyLimit(reply->url());
    // False (and the reply cut off) when size is more than it may grow to.
    const auto fits = [reply, limit](qint64 size) {
        if (size > limit) {
            refuse(reply, tooLargeReason(limit));
            return false;
        }
        const ReplySpool* spool = spoolOf(reply);
        if (spool && size > spool->room) {
            refuse(reply, noRoomReason(size, spool->available));
            return false;
        }
        return true;
    };
    const bool library = isLibraryAddress(reply->url());
    // The announced size is known before any of the body is taken in.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, fits, library] {
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (!known || !fits(announced) || !library || announced <= spoolThreshold() || spoolOf(reply))
            return;
        const QString failure = startSpool(reply, announced);
        if (!failure.isEmpty())
            refuse(reply, failure);
    });
    if (library) {
        connect(reply, &QNetworkReply::readyRead, reply, [reply] {
            if (reply->property(kRefusedProperty).isValid())
                return;
            ReplySpool* spool = spoolOf(reply);
            if (!spool && reply->bytesAvailable() <= spoolThreshold())
                return;
            const QString failure = spool ? drainSpool(reply, spool) : startSpool(reply, -1);
            if (!failure.isEmpty())
                refuse(reply, failure);
        });
    }
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [fits](qint64 received, qint64 total) { fits(qMax(received, total)); });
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
