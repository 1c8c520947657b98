#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslConfiguration>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace QxTest {

// The staged quorlix-localcloud as a test fixture: a fresh data folder, a
// free port, the test routes switched on. Every call blocks (bounded) and
// spins the event loop meanwhile, so queued slots of the test keep running.
class LocalCloud
{
public:
    LocalCloud();
    ~LocalCloud();
    LocalCloud(const LocalCloud&) = delete;
    LocalCloud& operator=(const LocalCloud&) = delete;

    // Starts the program on a new temporary data folder. False (with the
    // program's output in lastError()) when it does not report listening.
    bool start(const QStringList& extraArguments = {});
    // Stops and starts it again on the same data folder; it asks for the old
    // port first so content addresses handed out before stay valid.
    bool restart();
    // SIGTERM, then a kill after a bounded wait. Returns the exit code, or -1
    // when it had to be killed or was not running.
    int stop();
    bool isRunning() const;

    QString baseUrl() const;   // "https://127.0.0.1:<port>/"
    QUrl url(const QString& relative) const;
    QString caFile() const;
    int port() const;
    QString dataDir() const;
    QString programPath() const;
    // Everything the program wrote to its standard error so far.
    QString log() const;
    QString lastError() const { return m_lastError; }

    // TLS settings that trust the stand-in's CA (and nothing is switched off).
    QSslConfiguration sslConfiguration() const;
    QNetworkRequest request(const QString& relative) const;

    struct Reply
    {
        int httpStatus = 0;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QByteArray body;
        QJsonValue json = QJsonValue(QJsonValue::Undefined); // the parsed body, when it is JSON
        QJsonObject object() const { return json.toObject(); }
    };
    // Blocking calls on the fixture's own network manager.
    Reply get(const QString& relative);
    Reply post(const QString& relative, const QByteArray& body,
               const QByteArray& contentType = "application/json;charset=UTF-8");
    Reply postJson(const QString& relative, const QJsonValue& body);

    // Test routes.
    QJsonArray requests(int since = 0);
    int lastRequestSeq();
    bool clearRequests();
    bool fail(const QJsonObject& rule);
    bool clearFailures();
    // The pending code of that address; for one purpose, or with type -1
    // the one sent last.
    QString verificationCode(const QString& voucher, int type = -1);
    bool reset();
    bool setQuota(const QString& qxId, qint64 bytes);
    // Marks a WeChat QR session as scanned; returns {"openid":..., "token":...}.
    QJsonObject wechatScan(const QString& sessionKey, const QString& openid = QString(),
                           const QString& nickname = QString());

    // Points an install folder's configuration/conf.ini at this stand-in:
    // [NetSet] Com, CaFiles and ProbeTable, [Update] BaseUrl. The rest of
    // the file is kept.
    bool configureInstall(const QString& installDir) const;

private:
    bool launch(int port, const QStringList& extraArguments);
    Reply send(const QByteArray& verb, const QString& relative, const QByteArray& body,
               const QByteArray& contentType);

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QStringList m_extraArguments;
    QString m_dataDir;
    QString m_logFile;
    QString m_lastError;
    int m_port = 0;
};

} // namespace QxTest
