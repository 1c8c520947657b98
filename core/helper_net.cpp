// The network half of Helper: the shared manager's settings, sending through
// it, and the one place every reply of that manager ends up.
#include "core/helper.h"

#include "core/commonfunc.h"
#include "core/helperglobals.h"
#include "core/loghelper.h"

#include <QDir>
#include <QHttpMultiPart>
#include <QMetaMethod>
#include <QNetworkReply>
#include <QUrl>
#include <QPointer>
#include <QQueue>
#include <QScopeGuard>

#include <cstring>
#include <limits>

NetHelper m_NetHelper;

namespace {

bool handlingReply = false;
const QNetworkReply* announcing = nullptr;
// Replies that finished while a failed one was in hand (its direct receivers
// may run nested event loops, and the probe blocks). They are handled right
// after it, in order.
QQueue<QPointer<QNetworkReply>> waitingReplies;

QStringList caFilesFromSetting(const QString& value)
{
    const QString base = CommonFunc::getTheSoftPath();
    QStringList paths;
    const QStringList entries = value.split(QLatin1Char(';'));
    for (const QString& raw : entries) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        paths << QDir::cleanPath(QDir::isAbsolutePath(entry) ? entry
                                                             : base + QLatin1Char('/') + entry);
    }
    return paths;
}

int nonBlankEntries(const QString& value)
{
    int count = 0;
    const QStringList entries = value.split(QLatin1Char(';'));
    for (const QString& entry : entries)
        count += entry.trimmed().isEmpty() ? 0 : 1;
    return count;
}

const QString kCanceledText = QStringLiteral("Operation canceled");

std::function<void(const QString&)>& failureNotifier()
{
    static std::function<void(const QString&)> notifier;
    return notifier;
}

// The body up to its first NUL byte. Read in one piece of the size at hand:
// readAll() of an answer received into one buffer grows its copy 16 KB at a
// time, and a library's pull answer runs to tens of megabytes.
QByteArray replyBody(QNetworkReply* reply)
{
    QByteArray body(int(qBound<qint64>(0, reply->bytesAvailable(), std::numeric_limits<int>::max() / 2)),
                    Qt::Uninitialized);
    body.truncate(int(qMax<qint64>(0, reply->read(body.data(), body.size()))));
    if (reply->bytesAvailable() > 0)
        body += reply->readAll();
    if (const void* nul = std::memchr(body.constData(), 0, size_t(body.size())))
        body.truncate(int(static_cast<const char*>(nul) - body.constData()));
    return body;
}

// The body of an error response is never handed on: receivers get the
// error text, and act on status 200 only anyway.
void announceFailure(Helper* helper, const QString& url, int code, const QString& error, const QString& refused)
{
    QXLOG_INFO("reply url:%s , error:%s ,status_code:%d ", NetHelper::redactedUrls(url).toUtf8().constData(),
               NetHelper::redactedUrls(error).toUtf8().constData(), code);
    if (failureNotifier())
        failureNotifier()(Helper::tr("Networkreply Error ..."));
    if (!refused.isEmpty())
        emit helper->signalExternalHttpRefused(url, refused);
    emit helper->signalExternalHttpData(url, code, error.toUtf8());
    emit helper->signalInsideHttp(url, code, error);
    if (!SysHelper::SysHostNet(QString()))
        emit helper->signalInsideHttpConnect(false);
}

void handleReply(QNetworkReply* reply)
{
    handlingReply = true;
    // A receiver may wait in an event loop of its own, in which further
    // replies are announced.
    const QNetworkReply* const outer = announcing;
    announcing = reply;
    const auto restore = qScopeGuard([outer] { announcing = outer; });
    Helper* helper = Helper::getInstance();
    const QString url = reply->url().toString();
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (code == 0 && reply->errorString() == kCanceledText)
        QXLOG_INFO("reply url:%s , timeout.........", NetHelper::redactedUrls(url).toUtf8().constData());

    QString refused = NetHelper::refusedReason(reply);
    const ReplyFile file = reply->error() == QNetworkReply::NoError ? NetHelper::takeBodyFile(reply, &refused)
                                                                    : ReplyFile();
    if (reply->error() != QNetworkReply::NoError || !refused.isEmpty()) {
        // An answer cut off for its size, or one that could not be stored,
        // says so rather than "Operation canceled".
        announceFailure(helper, url, code, refused.isEmpty() ? reply->errorString() : refused, refused);
    } else if (file) {
        handlingReply = false;
        emit helper->signalExternalHttpFile(url, code, file);
        if (helper->replyTextWanted())
            emit helper->signalInsideHttp(url, code, QString::fromUtf8(NetHelper::wholeBody(file)));
    } else {
        const QByteArray body = replyBody(reply);
        // Cleared before the announcement: a receiver may wait in an event
        // loop of its own, and the replies finishing meanwhile are handled
        // as they come.
        handlingReply = false;
        emit helper->signalExternalHttpData(url, code, body);
        if (helper->replyTextWanted())
            emit helper->signalInsideHttp(url, code, QString::fromUtf8(body));
    }
    reply->deleteLater();
    handlingReply = false;
}

} // namespace

bool Helper::ReadNetConfIni()
{
    const QString group = QStringLiteral("NetSet");
    NetHelper::clearTrustedCaFiles();
    NetHelper::addTrustedCaFiles(caFilesFromSetting(ReadConfIni(group, QStringLiteral("CaFiles"))));

    const QString probeSetting = ReadConfIni(group, QStringLiteral("ProbeTable"));
    const QVector<SysHelper::ProbeEndpoint> table = SysHelper::parseProbeTable(probeSetting);
    if (table.isEmpty())
        QXLOG_WARN("Probe table is empty: the network counts as unreachable");
    else if (table.size() != nonBlankEntries(probeSetting))
        QXLOG_WARN("Probe table entries dropped:%s", probeSetting.toUtf8().constData());
    SysHelper::setProbeTable(table);

    m_NetHelper.init(&Helper::NetHttpReceiveReply);
    return true;
}

void Helper::NetHttpReceiveReply(QNetworkReply* reply)
{
    if (!reply)
        return;
    if (handlingReply) {
        // Dropping it would leave its sender waiting for good; it is handled
        // as soon as the reply in hand is done.
        QXLOG_INFO("NetHttpReceiveReply reentrant call, queued. url=%s",
                   NetHelper::redactedUrls(reply->url().toString()).toUtf8().constData());
        waitingReplies.enqueue(reply);
        return;
    }
    handleReply(reply);
    while (!waitingReplies.isEmpty()) {
        const QPointer<QNetworkReply> next = waitingReplies.dequeue();
        if (next)
            handleReply(next);
    }
}

const QNetworkReply* Helper::replyInHand()
{
    return announcing;
}

bool Helper::replyTextWanted() const
{
    // The inside signal always has one receiver: the relay to the outside.
    static const QMetaMethod inside = QMetaMethod::fromSignal(&Helper::signalInsideHttp);
    static const QMetaMethod outside = QMetaMethod::fromSignal(&Helper::signalExternalHttp);
    return isSignalConnected(outside)
        || receivers(inside.methodSignature().prepend(QByteArray::number(QSIGNAL_CODE)).constData()) > 1;
}

bool Helper::acceptCloudAddress(const QString& url)
{
    const QUrl address(url, QUrl::StrictMode);
    const QUrl cloud(ReadConfIni(QStringLiteral("NetSet"), QStringLiteral("Com")), QUrl::StrictMode);
    const bool accepted = address.isValid() && cloud.isValid() && address.scheme() == QLatin1String("https")
        && address.userInfo().isEmpty() && !cloud.host().isEmpty() && address.host() == cloud.host()
        && address.port(443) == cloud.port(443);
    if (!accepted)
        QXLOG_WARN("refused to fetch an address outside the cloud:%s",
                   NetHelper::redactedUrls(url).toUtf8().constData());
    return accepted;
}

QNetworkReply* Helper::NetHttpGet(const QString& path)
{
    return m_NetHelper.HttpGet(ReadConfIni(QStringLiteral("NetSet"), QStringLiteral("Com")) + path);
}

QNetworkReply* Helper::NetHttpPost(const QString& path, const QString& body)
{
    return m_NetHelper.HttpPost(ReadConfIni(QStringLiteral("NetSet"), QStringLiteral("Com")) + path,
                                body);
}

QNetworkReply* Helper::HttpPostMultiPart(const QString& path, QHttpMultiPart* multi)
{
    QNetworkReply* reply = m_NetHelper.HttpPostMultiPart(
        ReadConfIni(QStringLiteral("NetSet"), QStringLiteral("Com")) + path, multi);
    if (!reply)
        delete multi;
    return reply;
}

QNetworkRequest* Helper::GetNetworkRequest()
{
    return m_NetHelper.GetNetworkRequest();
}

QNetworkAccessManager* Helper::GetQNetworkAccessManagert()
{
    return m_NetHelper.GetQNetworkAccessManagert();
}

void Helper::setReplyFailureNotifier(std::function<void(const QString& text)> notifier)
{
    failureNotifier() = std::move(notifier);
}
