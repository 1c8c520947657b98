#include "image_translation/app/tencenttranslateservice.h"

#include "image_translation/app/diagnostics.h"
#include "image_translation/app/tc3signer.h"

#include <QCoreApplication>
#include <QDateTime>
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

namespace {

const QString kService = QStringLiteral("tmt");
const QString kAction = QStringLiteral("ImageTranslateLLM");
const QString kVersion = QStringLiteral("2018-03-21");
const QString kRegion = QStringLiteral("ap-guangzhou");
const QString kContentType = QStringLiteral("application/json; charset=utf-8");

QString absoluteFrom(const QString& base, const QString& path)
{
    return QFileInfo(path).isAbsolute() ? path : QDir(base).absoluteFilePath(path);
}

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
    *out = int(d);
    return true;
}

class NetworkCall : public TranslateCall
{
public:
    NetworkCall(QNetworkReply* reply, int timeoutMs)
        : m_reply(reply)
        , m_timeoutMs(timeoutMs)
    {
        if (reply)
            connect(reply, &QNetworkReply::finished, this, &NetworkCall::onFinished);
    }
    ~NetworkCall() override { abort(); }

    void abort() override
    {
        if (!m_reply)
            return;
        QNetworkReply* reply = m_reply.data();
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }

    // Reported from the event loop, so a caller can connect after the call.
    void failLater(const QString& error)
    {
        QMetaObject::invokeMethod(this, [this, error] { fail(error); }, Qt::QueuedConnection);
    }

private:
    void fail(const QString& error)
    {
        diagnostics() << "请求发生异常: " << error << Qt::endl;
        emit failed(error);
    }

    void onFinished()
    {
        QNetworkReply* reply = m_reply.data();
        if (!reply)
            return;
        m_reply = nullptr;
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            m_timedOut = reply->error() == QNetworkReply::OperationCanceledError;
            if (m_timedOut)
                fail(QStringLiteral("No answer from the translation service within %1 s").arg(m_timeoutMs / 1000));
            else
                fail(reply->errorString());
            return;
        }
        const QByteArray body = reply->readAll();
        diagnostics() << "====== 腾讯云请求已完成 ======" << Qt::endl;
        diagnostics() << "Status Code: " << status.toInt() << Qt::endl;
        TranslateResult result;
        QString error;
        if (!TencentTranslateService::parseReply(status.toInt(), body, &result, &error)) {
            fail(error);
            return;
        }
        emit finished(result);
    }

    // The network manager owns the reply and may go first (at exit).
    QPointer<QNetworkReply> m_reply;
    int m_timeoutMs;
};

} // namespace

QString TranslateSettings::defaultConfPath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../configuration/conf.ini"));
}

TranslateSettings TranslateSettings::load(const QString& confIniPath)
{
    TranslateSettings s;
    if (!QFileInfo::exists(confIniPath))
        return s;
    const QString installDir = QFileInfo(confIniPath).absoluteDir().absoluteFilePath(QStringLiteral(".."));
    QSettings conf(confIniPath, QSettings::IniFormat);
    conf.setIniCodec("UTF-8");
    conf.beginGroup(QStringLiteral("ImageTranslation"));
    s.host = conf.value(QStringLiteral("Host")).toString().trimmed();
    const int timeout = conf.value(QStringLiteral("TimeoutMs")).toInt();
    if (timeout > 0)
        s.timeoutMs = timeout;
    const QString keyFile = conf.value(QStringLiteral("KeyFile")).toString().trimmed();
    const QStringList caFiles = conf.value(QStringLiteral("CaFiles")).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& ca : caFiles)
        s.caFiles.append(QDir::cleanPath(absoluteFrom(installDir, ca.trimmed())));
    conf.endGroup();
    if (!keyFile.isEmpty()) {
        QSettings keys(QDir::cleanPath(absoluteFrom(installDir, keyFile)), QSettings::IniFormat);
        keys.beginGroup(QStringLiteral("Tencent"));
        s.secretId = keys.value(QStringLiteral("SecretId")).toString().trimmed();
        s.secretKey = keys.value(QStringLiteral("SecretKey")).toString().trimmed();
    }
    return s;
}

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
    out->boundingBox = box.toObject();
    return true;
}

bool TranslateResult::fromJson(const QJsonObject& top, TranslateResult* out, QString* error)
{
    const QJsonValue response = top.value(QStringLiteral("Response"));
    if (!response.isObject()) {
        *error = QStringLiteral("Reply has no \"Response\" object");
        return false;
    }
    const QJsonObject r = response.toObject();
    TranslateResult result;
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
    delete m_network;
}

QString TencentTranslateService::cleanBase64(const QString& text)
{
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
    const QByteArray targetJson = QJsonDocument(QJsonArray{target}).toJson(QJsonDocument::Compact);
    QByteArray body;
    body.reserve(data.size() + targetJson.size() + 32);
    body += "{\"Data\":";
    const QByteArray dataJson = QJsonDocument(QJsonArray{data}).toJson(QJsonDocument::Compact);
    body += dataJson.mid(1, dataJson.size() - 2);
    body += ",\"Target\":";
    body += targetJson.mid(1, targetJson.size() - 2);
    body += ",\"Url\":\"\"}";
    return body;
}

bool TencentTranslateService::parseReply(int httpStatus, const QByteArray& body, TranslateResult* out, QString* error)
{
    if (httpStatus != 200) {
        *error = QStringLiteral("HTTP %1: %2").arg(httpStatus).arg(QString::fromUtf8(body));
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
    if (response.contains(QStringLiteral("Error"))) {
        const QJsonObject e = response.value(QStringLiteral("Error")).toObject();
        *error = QStringLiteral("API Error: ") + e.value(QStringLiteral("Code")).toVariant().toString()
                 + QStringLiteral(" - ") + e.value(QStringLiteral("Message")).toVariant().toString();
        return false;
    }
    return TranslateResult::fromJson(top, out, error);
}

TranslateCall* TencentTranslateService::sendImageTranslate(const QString& image, const QString& target)
{
    if (!m_settings.isComplete()) {
        auto* call = new NetworkCall(nullptr, m_settings.timeoutMs);
        call->failLater(QStringLiteral("The translation service is not configured"));
        return call;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    Tc3::Request r;
    r.host = m_settings.host;
    r.action = kAction;
    r.service = kService;
    r.payload = requestBody(image, target);
    r.timestamp = now;
    const Tc3::Signed s = Tc3::sign(r, m_settings.secretId, m_settings.secretKey);

    QNetworkRequest request(QUrl(QStringLiteral("https://") + m_settings.host + QLatin1Char('/')));
    request.setRawHeader("Authorization", s.authorization.toUtf8());
    request.setRawHeader("Content-Type", kContentType.toUtf8());
    request.setRawHeader("X-TC-Action", kAction.toUtf8());
    request.setRawHeader("X-TC-Timestamp", QByteArray::number(now));
    request.setRawHeader("X-TC-Version", kVersion.toUtf8());
    request.setRawHeader("X-TC-Region", kRegion.toUtf8());
    request.setTransferTimeout(m_settings.timeoutMs);
    if (!m_settings.caFiles.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        for (const QString& ca : m_settings.caFiles)
            tls.addCaCertificates(ca);
        request.setSslConfiguration(tls);
    }
    return new NetworkCall(m_network->post(request, r.payload), m_settings.timeoutMs);
}
