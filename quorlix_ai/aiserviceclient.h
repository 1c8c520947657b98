#pragma once

#include <QAbstractSocket>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QSslConfiguration;
class QTimer;
class QWebSocket;

// The one link to the AI chat service: a WebSocket for questions and their
// streamed answers, and an HTTPS multipart upload for documents. Host and
// token come from settings; the token never reaches a log line.
class AiServiceClient : public QObject
{
    Q_OBJECT
public:
    // The bounds a freeze would otherwise hide behind. Tests shorten them.
    struct Timing
    {
        int heartbeatMs = 30000;        // silence before the heartbeat warning
        int openTimeoutMs = 15000;      // connect + "openConnect" of one attempt
        int answerTimeoutMs = 90000;    // question sent or last piece -> next piece
        int uploadTimeoutMs = 300000;   // one upload's transfer
        QList<int> reconnectDelaysMs{0, 1000, 3000}; // one entry per attempt
    };

    explicit AiServiceClient(QObject* parent = nullptr);
    AiServiceClient(const Timing& timing, QObject* parent = nullptr);
    ~AiServiceClient() override;

    // The largest message the chat socket takes from the service, and the
    // largest reply to an upload: beyond them the service is broken or
    // hostile, and reading on would only fill the memory.
    static constexpr qint64 kMaxIncomingMessageBytes = 32LL * 1024 * 1024;
    static constexpr qint64 kMaxUploadReplyBytes = 1024LL * 1024;

    // host[:port] of both endpoints, and CA certificates trusted besides the
    // system's. Both apply to the next connection and upload.
    void setHost(const QString& host);
    void setExtraCaCertificates(const QList<QSslCertificate>& certificates);

    void connectToService(const QString& token);
    void disconnectFromService();
    void sendQuestion(const QString& question, const QString& imageData);
    void sendQuestionWithFile(const QString& question, const QString& fileId);
    void uploadFile(const QString& filePath);
    void stopCurrentRequest();
    void reconnectToService();
    // Drops every upload under way; none of them reports a result.
    void abortUploads();
    void setSessionId(const QString& id);
    void setModel(const QString& code);

    bool isConnected() const { return m_isConnected; }

signals:
    void connected();
    void connectionError(QString error);
    void answerChunkReceived(QString chunk);
    void answerFinished(QString fullAnswer);
    void disconnected();
    void fileUploaded(QString fileId, QString fileName);
    void fileUploadFailed(QString error);

private slots:
    void onConnected();
    void onTextMessageReceived(QString message);
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error);
    void onHeartbeatTimeout();
    void onUploadReplyFinished();

private:
    void parseMessage(const QJsonObject& message);
    void handleCompletion(const QJsonObject& message);
    void sendHeartbeatAck();
    void resetHeartbeatTimer();
    void sendJson(const QJsonObject& message);
    void ask(QJsonObject data);
    void sendPendingQuestion();
    void scheduleReconnectAttempt();
    void failPendingQuestion();
    void abandonAnswer(const QString& error);
    void openSocket();
    void replaceSocket();
    void retireSocket();
    QString chatEndpointForLog() const;
    QSslConfiguration sslConfiguration() const;

    QWebSocket* m_webSocket = nullptr;
    QNetworkAccessManager* m_networkManager = nullptr;
    QString m_token;
    QString m_clientId;
    QString m_sessionId;
    QString m_modelCode = QStringLiteral("deepseek");
    QString m_currentAnswer;
    QTimer* m_heartbeatTimer = nullptr;
    bool m_isConnected = false;
    bool m_stopRequested = false;

    Timing m_timing;
    QString m_host;
    QList<QSslCertificate> m_extraCa;
    // A question asked while the connection was down waits here for the
    // reconnect; its attempts count up to the number of back-off delays.
    QJsonObject m_pendingQuestion;
    bool m_hasPending = false;
    int m_reconnectAttempt = 0;
    QTimer* m_reconnectTimer = nullptr;
    QTimer* m_openTimer = nullptr;
    QTimer* m_answerTimer = nullptr;
    bool m_answering = false;
    // Uploads under way; a stop aborts them.
    QList<QNetworkReply*> m_uploads;
};
