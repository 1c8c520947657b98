#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

class QSslSocket;
class QWebSocket;
class QWebSocketServer;

// The AI chat service on one loopback port with TLS: the chat WebSocket
// (/api/v3/chat/ws/<token>), the multipart upload (/api/v1/file/upload) and
// the test routes (/__test/...) that script its answers and read its log.
class AiService : public QTcpServer
{
    Q_OBJECT
public:
    struct Settings
    {
        QSslCertificate certificate;
        QSslKey key;
        int heartbeatMs = 10000; // 0: no heartbeats
    };

    explicit AiService(const Settings& settings, QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Session;
    struct HttpRequest
    {
        QByteArray method;
        QByteArray path;
        QByteArray query;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    void readHttp(QSslSocket* socket);
    void serveHttp(QSslSocket* socket, const HttpRequest& request);
    void serveUpload(QSslSocket* socket, const HttpRequest& request);
    void answerUpload(QSslSocket* socket, const QJsonObject& mode, const QString& fileName, qint64 fileSize);
    void serveTest(QSslSocket* socket, const HttpRequest& request);
    static void reply(QSslSocket* socket, int status, const QByteArray& body,
                      const QByteArray& contentType = "application/json");

    void onChatConnection();
    void onChatMessage(Session* session, const QString& text);
    void answer(Session* session, const QJsonObject& data);
    void stream(Session* session, const QStringList& pieces, int index);
    void send(Session* session, const QJsonObject& message);
    void sendHugeFrame(Session* session, qint64 size);

    QJsonObject takeMode(const QString& which);
    void log(QJsonObject entry);

    Settings m_settings;
    QWebSocketServer* m_chat;
    // Scripted behaviour: {"mode", "count", ...} per endpoint; "count" -1
    // keeps it until it is set again.
    QHash<QString, QJsonObject> m_modes;
    QJsonArray m_log;
    int m_nextId = 1;
    QHash<QString, QJsonObject> m_uploads; // fileId -> {"name", "size"}
    // The TLS sockets under the chat sessions, by the client's port: a frame
    // the WebSocket layer would never produce (broken UTF-8) goes out raw.
    QHash<quint16, QPointer<QSslSocket>> m_chatSockets;
};
