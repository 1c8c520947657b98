#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QNetworkAccessManager;
class QRect;

namespace QxTest {

// The staged quorlix-aiservice on a free loopback port with a data folder
// of its own. Calls block with generous bounds and spin the event loop.
class AiStandIn
{
public:
    AiStandIn();
    ~AiStandIn();

    bool start(int heartbeatMs);
    // Stops it and starts it again on the same port and certificates.
    bool restart();
    void stop();

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString caFile() const { return m_dir->path() + QStringLiteral("/data/ca.pem"); }
    QList<QSslCertificate> caCertificates() const { return QSslCertificate::fromPath(caFile()); }
    QString lastError() const { return m_lastError; }

    // Scripts an endpoint ("chat", "upload", "open"): {"mode", "count", ...}.
    bool setMode(const QString& endpoint, QJsonObject mode);
    // Tears down every chat connection without a close; uploads go on.
    bool dropChat();
    QJsonArray log(int since = 0);
    int lastSeq();
    // Polls the log until an entry has all the given fields (bounded).
    QJsonObject waitForEntry(const QJsonObject& fields, int since = 0, int timeoutMs = 20000);

private:
    bool launch(int port);
    QByteArray call(const QByteArray& verb, const QString& path, const QByteArray& body);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QNetworkAccessManager> m_network;
    int m_port = 0;
    int m_heartbeatMs = 0;
    QString m_lastError;
};

// Writes the user's aiservice.ini (the per-user copy wins over the installed
// one) so a window built afterwards talks to this stand-in.
bool pointAiSettingsAt(const AiStandIn& standIn, const QString& token);

// Waits (bounded) for the staged assistant's question row to show in its
// window `frame` and returns where it is on the screen: going up from the
// bottom at three quarters of the width, the first two lines of the row's
// border colour (#D1D5DB) at least 40 pixels apart are its bottom and top.
// Invalid when none shows in time.
QRect waitForAssistantAskRow(const QRect& frame, int timeoutMs);

} // namespace QxTest
