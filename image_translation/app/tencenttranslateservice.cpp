/*
 * Sends a picture to the translation service and turns the answer into a TranslateResult or an
 * error text. TranslateSettings::load supplies host, keys and certificates; sendImageTranslate
 * builds the body, signs it and posts it. A NetworkCall then gathers the reply up to a size limit
 * and hands status and body to parseReply. The keys travel with the call so that they can be
 * masked in error texts.
 */
#include "image_translation/app/tencenttranslateservice.h"

#include "image_translation/app/diagnostics.h"
#include "image_translation/app/tc3signer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

#include <cmath>
#include <limits>

namespace {

const QString kService = QStringLiteral("tmt");
const QString kAction = QStringLiteral("ImageTranslateLLM");
const QString kVersion = QStringLiteral("2018-03-21");
const QString kRegion = QStringLiteral("ap-guangzhou");
// This is the header as sent, while the signature covers the default contentType of Tc3::Request.
// The two texts must stay equal or the signature no longer fits the request.
const QString kContentType = QStringLiteral("application/json; charset=utf-8");

QString absoluteFrom(const QString& base, const QString& path)
{
    return QFileInfo(path).isAbsolute() ? path : QDir(base).absoluteFilePath(path);
}

// An absent member is accepted and leaves out untouched; a present one of another type, JSON null
// included, is an error. Pass a null out to check the type alone.
bool readText(const QJsonObject& o, const QString& key, QString* out, QString* error, bool* present = nullptr)
{
    const QJsonValue v = o.value(key);
    if (present)
        *present = !v.isUndefined();
    if (v.isUndefined())
        return true;
    if (!v.isString()) {
        *error = QStringLiteral("Reply member \"%1\" is not a text").arg(key);
        return false;
    }
    if (out)
        *out = v.toString();
    return true;
}

// Follows readText's rule for absent members. 3.0 passes as 3, while 3.5 and the text "3" are
// refused.
bool readInteger(const QJsonObject& o, const QString& key, int* out, QString* error)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined())
        return true;
    const double d = v.toDouble();
    if (!v.isDouble() || std::floor(d) != d) {
        *error = QStringLiteral("Reply member \"%1\" is not a whole number").arg(key);
        return false;
    }
    // Converting a double outside the int range is undefined behaviour.
    if (d < double(std::numeric_limits<int>::min()) || d > double(std::numeric_limits<int>::max())) {
        *error = QStringLiteral("Reply member \"%1\" is not a whole number in range").arg(key);
        return false;
    }
    *out = int(d);
    return true;
}

// Masks the keys in a text that may reach the user, standard output or a
// log: a service (or something in its place) that echoes the request's
// Authorization header would otherwise hand the SecretId on.
QString withoutKeys(QString text, const QStringList& keys)
{
    for (const QString& key : keys) {
        // Replacing an empty text would put the mask between all the characters, and a key is
        // empty when it is not configured.
        if (!key.isEmpty())
            text.replace(key, QStringLiteral("***"), Qt::CaseInsensitive);
    }
    return text;
}

// A text with its keys masked that was cut off may still end in the first
// characters of one; those go too.
QString withoutCutKey(QString text, const QStringList& keys)
{
    for (const QString& key : keys) {
        // Tries the longest beginning first. With the key "abcdef", a text ending in "abc" loses
        // all three characters. Whole keys are masked already, so the search starts one short of
        // the full length.
        for (int n = qMin(key.size() - 1, text.size()); n > 0; --n) {
            if (text.endsWith(key.left(n), Qt::CaseInsensitive)) {
                text.chop(n);
                break;
            }
        }
    }
    return text;
}

// The beginning of a refusal's body as one line of text: enough to say what
// went wrong, never a page of HTML (or worse) in an error or on a terminal.
// The keys are masked before the text is cut: one that straddles the cut
// would otherwise leave its first characters behind, out of reach of any
// later masking. The reader stops at kRefusalBytes, which may fall inside a
// key as well.
QString refusalExcerpt(const QByteArray& body, const QStringList& keys)
{
    const int limit = TencentTranslateService::kRefusalExcerptChars;
    // The reader keeps at most kRefusalBytes of a refusal, so a body of just that size may have
    // been cut and is treated as such.
    const bool readToTheEnd = body.size() < TencentTranslateService::kRefusalBytes;
    QString text = withoutKeys(QString::fromUtf8(body.left(TencentTranslateService::kRefusalBytes)), keys);
    if (!readToTheEnd)
        text = withoutCutKey(text, keys);
    // Must be worked out before the truncation, which would hide that the text was too long.
    const bool cut = text.size() > limit || !readToTheEnd;
    text.truncate(limit);
    for (QChar& c : text) {
        // Line breaks and escape characters are controls, direction marks are format characters.
        // They become spaces, which simplified() then folds together.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char(' ');
    }
    text = text.simplified();
    return cut ? text + QStringLiteral(" …") : text;
}

// Follows one request from reply to outcome. While m_reply is set the call is running; each way of
// ending it clears m_reply before reporting, so one call gives one outcome. After abort() on a
// running reply no signal follows from it.
class NetworkCall : public TranslateCall
{
public:
    NetworkCall(QNetworkReply* reply, int timeoutMs, const QStringList& keys)
        : m_reply(reply)
        , m_timeoutMs(timeoutMs)
        , m_keys(keys)
    {
        // A call that could not be sent has no reply; its creator reports the reason through
        // failLater.
        if (!reply)
            return;
        connect(reply, &QNetworkReply::metaDataChanged, this, &NetworkCall::onMetaData);
        connect(reply, &QNetworkReply::readyRead, this, &NetworkCall::take);
        connect(reply, &QNetworkReply::finished, this, &NetworkCall::onFinished);
    }
    ~NetworkCall() override { abort(); }

    void abort() override
    {
        if (!m_reply)
            return;
        QNetworkReply* reply = m_reply.data();
        m_reply = nullptr;
        // Has to come before abort(), which emits finished at once and would otherwise run
        // onFinished and report a failure for a call given up on purpose.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }

    // Reported from the event loop, so a caller can connect after the call.
    void failLater(const QString& error)
    {
        // With this object as context, the queued report is dropped if the call is deleted first.
        QMetaObject::invokeMethod(this, [this, error] { fail(error); }, Qt::QueuedConnection);
    }

private:
    // Failures of a call pass through here, so the masking covers both the diagnostic line and the
    // signal.
    void fail(const QString& error)
    {
        const QString text = withoutKeys(error, m_keys);
        diagnostic(QStringLiteral("请求发生异常: ") + text);
        emit failed(text);
    }

    int status() const
    {
        // Gives 0 before a status has arrived and also once m_reply is cleared, so the ending
        // methods read it before clearing.
        return m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    }

    // A translation comes whole; a refusal only needs its beginning.
    qint64 limit() const
    {
        return status() == 200 ? TencentTranslateService::kMaxReplyBytes : TencentTranslateService::kRefusalBytes;
    }

    void onMetaData()
    {
        const QVariant length = m_reply ? m_reply->header(QNetworkRequest::ContentLengthHeader) : QVariant();
        // A translation whose announced length is over the limit is given up before its body is
        // read. A long refusal is not stopped here, since take() keeps its beginning.
        if (status() == 200 && length.isValid() && length.toLongLong() > limit())
            stopReading(TooLarge);
    }

    // Reads what has come, up to the limit; the rest is never kept.
    void take()
    {
        if (!m_reply || m_stop != Reading)
            return;
        // A body of exactly the limit is accepted; one more waiting byte stops the reading.
        const qint64 room = limit() - m_body.size();
        if (room > 0)
            m_body += m_reply->read(room);
        if (m_reply && m_reply->bytesAvailable() > 0)
            stopReading(status() == 200 ? TooLarge : Enough);
    }

    void stopReading(int why)
    {
        QNetworkReply* reply = m_reply.data();
        if (!reply)
            return;
        // Set before conclude(), which tells an oversized translation from a refusal read far
        // enough by this value.
        m_stop = why;
        const int code = status();
        m_reply = nullptr;
        reply->disconnect(this);
        // A reply deleted while it runs drops its connection and reports
        // nothing; aborting a refusal would report a second error.
        reply->deleteLater();
        // Ending the transfer was this class's own decision, so no transport error is passed. A
        // refusal thus goes on to parseReply with its real status.
        conclude(code, QNetworkReply::NoError, QString());
    }

    void onFinished()
    {
        // Fetches bytes that came with the end of the reply. This may itself hit the limit and
        // conclude the call; m_reply is then null and nothing is reported twice.
        take();
        QNetworkReply* reply = m_reply.data();
        if (!reply)
            return;
        const int code = status();
        m_reply = nullptr;
        reply->deleteLater();
        conclude(code, reply->error(), reply->errorString());
    }

    void conclude(int code, QNetworkReply::NetworkError transport, const QString& transportText)
    {
        // Tested first: an oversized reply has status 200 and no transport error, and would
        // otherwise be parsed although incomplete.
        if (m_stop == TooLarge) {
            fail(QStringLiteral("Reply of the translation service is larger than %1 MB")
                     .arg(TencentTranslateService::kMaxReplyBytes / (1024 * 1024)));
            return;
        }
        // No answer, an answer cut off or one that stalled: a transport
        // failure. A refusal (any status but 200) is read as far as needed.
        if (code == 0 || transport == QNetworkReply::OperationCanceledError
            || (code == 200 && transport != QNetworkReply::NoError)) {
            // A transfer timeout shows up as a cancelled operation. The call's own abort() cannot
            // be mistaken for it, because it disconnects first.
            m_timedOut = transport == QNetworkReply::OperationCanceledError;
            if (m_timedOut)
                fail(QStringLiteral("No answer from the translation service within %1 s").arg(m_timeoutMs / 1000));
            else
                fail(transportText);
            return;
        }
        diagnostic(QStringLiteral("====== 腾讯云请求已完成 ======"));
        diagnostic(QStringLiteral("Status Code: %1").arg(code));
        TranslateResult result;
        QString error;
        // A status such as 404 arrives here although Qt also reports a transport error for it, so
        // the message can quote the service's own words.
        if (!TencentTranslateService::parseReply(code, m_body, m_keys, &result, &error)) {
            fail(error);
            return;
        }
        emit finished(result);
    }

    // Reading is the normal state, TooLarge an oversized translation, Enough a refusal whose
    // beginning has been read.
    enum { Reading, TooLarge, Enough };
    // The network manager owns the reply and may go first (at exit).
    QPointer<QNetworkReply> m_reply;
    // Used for the wording of the timeout error; the timeout itself is set on the request.
    int m_timeoutMs;
    QStringList m_keys;
    QByteArray m_body;
    int m_stop = Reading;
};

} // namespace

QString TranslateSettings::defaultConfPath()
{
    // For a program in /opt/app/bin this is /opt/app/bin/../configuration/conf.ini.
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../configuration/conf.ini"));
}

// Reads the service's settings, then the keys from the separate file that KeyFile names. A missing
// configuration file gives the defaults, and the caller finds out through isComplete().
TranslateSettings TranslateSettings::load(const QString& confIniPath)
{
    TranslateSettings s;
    if (!QFileInfo::exists(confIniPath))
        return s;
    // Relative paths count from the folder above the configuration folder: with
    // /opt/app/configuration/conf.ini, "keys.ini" means /opt/app/keys.ini.
    const QString installDir = QFileInfo(confIniPath).absoluteDir().absoluteFilePath(QStringLiteral(".."));
    QSettings conf(confIniPath, QSettings::IniFormat);
    // Must precede the first read, or non-ASCII values such as paths would not be read as UTF-8.
    conf.setIniCodec("UTF-8");
    conf.beginGroup(QStringLiteral("ImageTranslation"));
    s.host = conf.value(QStringLiteral("Host")).toString().trimmed();
    const int timeout = conf.value(QStringLiteral("TimeoutMs")).toInt();
    // A missing, unreadable or zero value converts to 0 and a negative one is no use, so the
    // default stays.
    if (timeout > 0)
        s.timeoutMs = timeout;
    const QString keyFile = conf.value(QStringLiteral("KeyFile")).toString().trimmed();
    const QStringList caFiles = conf.value(QStringLiteral("CaFiles")).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& ca : caFiles)
        s.caFiles.append(QDir::cleanPath(absoluteFrom(installDir, ca.trimmed())));
    conf.endGroup();
    if (!keyFile.isEmpty()) {
        const QString path = QDir::cleanPath(absoluteFrom(installDir, keyFile));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther;
        // This warns and goes on; the keys are read all the same. Mode 0640 is enough to trigger
        // it through the group's read bit.
        if (QFileInfo::exists(path) && (QFile::permissions(path) & others))
            qWarning().noquote() << "The key file " + path
                                        + " can be read or changed by other users; it should be its owner's only"
                                          " (mode 0600)";
        QSettings keys(path, QSettings::IniFormat);
        keys.beginGroup(QStringLiteral("Tencent"));
        s.secretId = keys.value(QStringLiteral("SecretId")).toString().trimmed();
        s.secretKey = keys.value(QStringLiteral("SecretKey")).toString().trimmed();
    }
    return s;
}

// On failure out may already hold some of the members, so use it after a true result.
bool TransDetail::fromJson(const QJsonValue& value, TransDetail* out, QString* error)
{
    if (!value.isObject()) {
        *error = QStringLiteral("Reply member \"TransDetails\" holds an entry that is not an object");
        return false;
    }
    const QJsonObject o = value.toObject();
    if (!readText(o, QStringLiteral("SourceLineText"), &out->sourceLineText, error)
        || !readText(o, QStringLiteral("TargetLineText"), &out->targetLineText, error)
        || !readInteger(o, QStringLiteral("LinesCount"), &out->linesCount, error)
        || !readInteger(o, QStringLiteral("LineHeight"), &out->lineHeight, error))
        return false;
    const QJsonValue box = o.value(QStringLiteral("BoundingBox"));
    if (!box.isUndefined() && !box.isObject()) {
        *error = QStringLiteral("Reply member \"BoundingBox\" is not an object");
        return false;
    }
    // An absent box converts to an empty object.
    out->boundingBox = box.toObject();
    return true;
}

// Collects into a local result and copies it at the end, so out is unchanged when any member is
// malformed.
bool TranslateResult::fromJson(const QJsonObject& top, TranslateResult* out, QString* error)
{
    const QJsonValue response = top.value(QStringLiteral("Response"));
    if (!response.isObject()) {
        *error = QStringLiteral("Reply has no \"Response\" object");
        return false;
    }
    const QJsonObject r = response.toObject();
    TranslateResult result;
    // RequestId is checked for its type, but its value is not kept.
    if (!readText(r, QStringLiteral("Data"), &result.data, error)
        || !readText(r, QStringLiteral("SourceText"), &result.sourceText, error)
        || !readText(r, QStringLiteral("TargetText"), &result.targetText, error)
        || !readText(r, QStringLiteral("RequestId"), nullptr, error))
        return false;
    const QJsonValue details = r.value(QStringLiteral("TransDetails"));
    if (!details.isUndefined()) {
        if (!details.isArray()) {
            *error = QStringLiteral("Reply member \"TransDetails\" is not a list");
            return false;
        }
        // One malformed entry fails the whole reply.
        for (const QJsonValue& entry : details.toArray()) {
            TransDetail line;
            if (!TransDetail::fromJson(entry, &line, error))
                return false;
        }
    }
    *out = result;
    return true;
}

TencentTranslateService::TencentTranslateService(const TranslateSettings& settings)
    : m_settings(settings)
    , m_network(new QNetworkAccessManager)
{
}

TencentTranslateService::~TencentTranslateService()
{
    // The manager takes its replies with it; a call that is still around then finds its QPointer
    // null.
    delete m_network;
}

QString TencentTranslateService::cleanBase64(const QString& text)
{
    // Matches at the very start of the text: "data:image/png;base64,AAAA" becomes "AAAA", and text
    // without the prefix is just trimmed.
    static const QRegularExpression prefix(QStringLiteral("^data:image/\\w+;base64,"));
    QString cleaned = text;
    cleaned.remove(prefix);
    return cleaned.trimmed();
}

QByteArray TencentTranslateService::requestBody(const QString& image, const QString& target)
{
    // Written by hand: the member order is part of what is signed, and the
    // picture is the bulk of the body, so it is copied once.
    const QString data = cleanBase64(image);
    // QJsonDocument holds an array or an object, not a bare text. The value is therefore wrapped
    // in a list, and cutting off the first and last character turns ["en"] into "en" with its
    // escaping done.
    const QByteArray targetJson = QJsonDocument(QJsonArray{target}).toJson(QJsonDocument::Compact);
    QByteArray body;
    // The fixed parts and the picture's quotes take 30 bytes, so 32 avoids a second allocation as
    // long as the picture needs no escaping.
    body.reserve(data.size() + targetJson.size() + 32);
    body += "{\"Data\":";
    const QByteArray dataJson = QJsonDocument(QJsonArray{data}).toJson(QJsonDocument::Compact);
    body += dataJson.mid(1, dataJson.size() - 2);
    body += ",\"Target\":";
    body += targetJson.mid(1, targetJson.size() - 2);
    body += ",\"Url\":\"\"}";
    return body;
}

// Checks from the outside in: HTTP status, JSON form, the service's own error, then the members.
// The first problem found becomes the error text.
bool TencentTranslateService::parseReply(int httpStatus, const QByteArray& body, const QStringList& keys,
                                          TranslateResult* out, QString* error)
{
    if (httpStatus != 200) {
        *error = QStringLiteral("HTTP %1: %2").arg(httpStatus).arg(refusalExcerpt(body, keys));
        return false;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("Reply is not a JSON object");
        return false;
    }
    const QJsonObject top = doc.object();
    const QJsonObject response = top.value(QStringLiteral("Response")).toObject();
    // The service can report an error with status 200. A missing "Response" gives an empty object
    // here, passes this test and is reported by TranslateResult::fromJson.
    if (response.contains(QStringLiteral("Error"))) {
        const QJsonObject e = response.value(QStringLiteral("Error")).toObject();
        *error = QStringLiteral("API Error: ") + e.value(QStringLiteral("Code")).toVariant().toString()
                 + QStringLiteral(" - ") + e.value(QStringLiteral("Message")).toVariant().toString();
        return false;
    }
    return TranslateResult::fromJson(top, out, error);
}

QUrl TencentTranslateService::endpointUrl(const QString& host)
{
    const QUrl url(QStringLiteral("https://") + host + QLatin1Char('/'), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.path() != QLatin1String("/")
        || url.hasQuery() || url.hasFragment())
        return QUrl();
    return url;
}

QString TencentTranslateService::hostHeader(const QUrl& url)
{
    // As the HTTP client writes it: the name lower-cased and in its ASCII
    // (ACE) form, an IPv6 address in brackets, the port when one is given.
    QString host = url.host(QUrl::FullyEncoded);
    // QUrl gives an IPv6 address without brackets, and its colons would run into the port's.
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    if (url.port() != -1)
        host += QLatin1Char(':') + QString::number(url.port());
    return host;
}

// Returns a call in each case, even when nothing can be sent, so the caller handles errors in one
// place. Nothing here keeps or deletes the call; deleting it aborts a running request.
TranslateCall* TencentTranslateService::sendImageTranslate(const QString& image, const QString& target)
{
    const QStringList keys{m_settings.secretId, m_settings.secretKey};
    const QUrl url = endpointUrl(m_settings.host);
    if (!m_settings.isComplete() || url.isEmpty()) {
        auto* call = new NetworkCall(nullptr, m_settings.timeoutMs, keys);
        call->failLater(m_settings.isComplete() ? QStringLiteral("The translation service's host is not valid")
                                                : QStringLiteral("The translation service is not configured"));
        return call;
    }
    // Read once, because the signed time stamp and the X-TC-Timestamp header have to be the same
    // second.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    Tc3::Request r;
    // The service checks the signature against the Host header it receives,
    // so the signed host is that header, and the header is sent as signed.
    r.host = hostHeader(url);
    r.action = kAction;
    r.service = kService;
    // These exact bytes are hashed for the signature and posted below; building the body a second
    // time would copy the picture again.
    r.payload = requestBody(image, target);
    r.timestamp = now;
    const Tc3::Signed s = Tc3::sign(r, m_settings.secretId, m_settings.secretKey);

    QNetworkRequest request(url);
    request.setRawHeader("Host", r.host.toLatin1());
    request.setRawHeader("Authorization", s.authorization.toUtf8());
    request.setRawHeader("Content-Type", kContentType.toUtf8());
    // Sent in its original case, while the signature uses the lower-cased form.
    request.setRawHeader("X-TC-Action", kAction.toUtf8());
    request.setRawHeader("X-TC-Timestamp", QByteArray::number(now));
    request.setRawHeader("X-TC-Version", kVersion.toUtf8());
    request.setRawHeader("X-TC-Region", kRegion.toUtf8());
    // Counts the time without any transfer, not the length of the whole request.
    request.setTransferTimeout(m_settings.timeoutMs);
    if (!m_settings.caFiles.isEmpty()) {
        // Starts from the default configuration, so the extra certificates add to the system's
        // instead of replacing them.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        for (const QString& ca : m_settings.caFiles)
            tls.addCaCertificates(ca);
        request.setSslConfiguration(tls);
    }
    return new NetworkCall(m_network->post(request, r.payload), m_settings.timeoutMs, keys);
}
