#pragma once

#include "image_translation/app/appexport.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Where the machine-translation service is and the keys it is called with.
// Read at run time from the installation's settings, never built in and
// never written to any log.
struct QX_APP_EXPORT TranslateSettings
{
    QString host; // "name" or "name:port"
    QString secretId;
    QString secretKey;
    QStringList caFiles; // extra certificate authorities to trust
    // A request that has not finished by then is given up: without a bound a
    // stalled connection would keep the workspace busy for good.
    int timeoutMs = 60000;

    bool isComplete() const { return !host.isEmpty() && !secretId.isEmpty() && !secretKey.isEmpty(); }
    // [ImageTranslation] Host, KeyFile, CaFiles, TimeoutMs of conf.ini; the
    // key file is an INI of its own ([Tencent] SecretId, SecretKey) so that
    // the keys stay out of the shipped configuration. Relative paths are
    // taken from the install folder (the folder that holds "configuration").
    static TranslateSettings load(const QString& confIniPath);
    // The installation's conf.ini as seen from the running program.
    static QString defaultConfPath();
};

struct QX_APP_EXPORT TransDetail
{
    QString sourceLineText;
    QString targetLineText;
    QJsonObject boundingBox;
    int linesCount = 0;
    int lineHeight = 0;

    // False with `error` set when a member has another type than expected.
    static bool fromJson(const QJsonValue& value, TransDetail* out, QString* error);
};

struct QX_APP_EXPORT TranslateResult
{
    QString data; // translated picture, Base64 without a data-URL prefix
    QString sourceText;
    QString targetText;

    static bool fromJson(const QJsonObject& top, TranslateResult* out, QString* error);
};
Q_DECLARE_METATYPE(TranslateResult)

// One request in flight. It reports exactly once, finished or failed, unless
// it is aborted first; then it reports nothing.
class QX_APP_EXPORT TranslateCall : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void abort() = 0;
    // True when the call failed because the service did not answer in time.
    bool timedOut() const { return m_timedOut; }

signals:
    void finished(const TranslateResult& result);
    void failed(const QString& error);

protected:
    bool m_timedOut = false;
};

// Anything that translates a picture: the cloud client, or a stand-in in tests.
class QX_APP_EXPORT ImageTranslator
{
public:
    virtual ~ImageTranslator() = default;
    // `image` is Base64, with or without a "data:image/<type>;base64," prefix.
    // The call belongs to the caller.
    virtual TranslateCall* sendImageTranslate(const QString& image, const QString& target) = 0;
};

// The client of Tencent Cloud's ImageTranslateLLM, signed with TC3-HMAC-SHA256.
class QX_APP_EXPORT TencentTranslateService : public ImageTranslator
{
public:
    explicit TencentTranslateService(const TranslateSettings& settings);
    ~TencentTranslateService() override;

    TranslateCall* sendImageTranslate(const QString& image, const QString& target) override;

    // A translation reply is read up to this size and refused beyond it.
    static constexpr qint64 kMaxReplyBytes = 32 * 1024 * 1024;
    // Of any other answer (a status other than 200) only the beginning is
    // read, and part of that goes into the error text.
    static constexpr qint64 kRefusalBytes = 4096;
    static constexpr int kRefusalExcerptChars = 512;

    static QString cleanBase64(const QString& text);
    // "https://" + host + "/"; empty when the setting is no bare host with
    // an optional port.
    static QUrl endpointUrl(const QString& host);
    // The Host header the request carries for that address, which is also
    // the host that is signed.
    static QString hostHeader(const QUrl& url);
    // The compact request body, the same bytes hashed and sent.
    static QByteArray requestBody(const QString& image, const QString& target);
    // Checks of an answer: status, JSON, "Response", its "Error" and the
    // types of every member read. False with the error text otherwise, in
    // which the keys are masked before a long refusal is cut.
    static bool parseReply(int httpStatus, const QByteArray& body, const QStringList& keys, TranslateResult* out,
                           QString* error);

private:
    TranslateSettings m_settings;
    QNetworkAccessManager* m_network;
};
