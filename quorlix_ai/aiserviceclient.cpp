/*
 * Talks to the AI service over a WebSocket for questions and over HTTPS for file uploads. A
 * question goes out at once when the service has announced the connection with openConnect;
 * otherwise it waits in a single pending slot while sockets are opened along a list of delays.
 * Answer pieces are passed on as they arrive and also gathered into the full text. Timers limit
 * the opening of a connection and the silence during an answer. Stopping replaces the socket, so
 * pieces of an old answer cannot mix with a new one. An upload yields the file id that a later
 * question can carry.
 */
#include "quorlix_ai/aiserviceclient.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QWebSocket>

#include <cmath>
#include <utility>

namespace {

// Compared as text: a reply whose code is the JSON number 2000 reads as an empty string and counts
// as a failure.
const QString kSuccess = QStringLiteral("2000");

// How long a stopped exchange's socket may take to finish its close.
constexpr int kCloseGraceMs = 5000;
// Property set on a reply just before it is aborted for its size, so that the error and finished
// handlers can tell this abort from a network failure.
const char* const kReplyTooLarge = "qxReplyTooLarge";

QWebSocket* newSocket(QObject* parent)
{
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::Version13, parent);
    // Qt would take frames and messages of up to 2 GiB, read whole into
    // memory before anything can look at them.
    socket->setMaxAllowedIncomingFrameSize(AiServiceClient::kMaxIncomingMessageBytes);
    socket->setMaxAllowedIncomingMessageSize(AiServiceClient::kMaxIncomingMessageBytes);
    return socket;
}

// Whole megabytes for the error texts, rounded down: 1572864 bytes give 1.
int megabytes(qint64 bytes)
{
    return static_cast<int>(bytes / (1024 * 1024));
}

// The file part's Content-Disposition. A quote, a backslash or a control
// character in the name (a line break would end the header and break the
// part) is escaped in the quoted form, and the exact name goes along in the
// RFC 5987 form, which readers prefer.
QByteArray fileDisposition(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    QByteArray quoted;
    for (const char c : utf8) {
        const auto byte = static_cast<uchar>(c);
        if (c == '"' || c == '\\')
            quoted += '\\';
        // A line feed becomes %0A here. A quote already has its backslash from the line above and
        // is then added unchanged.
        if (byte < 0x20 || byte == 0x7f)
            quoted += '%' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        else
            quoted += c;
    }
    QByteArray disposition = "form-data; name=\"file\"; filename=\"" + quoted + '"';
    // The second form is added only when escaping changed something: a"b.txt gives
    // filename="a\"b.txt" followed by filename*=UTF-8''a%22b.txt, while ab.txt gets the first form
    // alone.
    if (quoted != utf8)
        disposition += "; filename*=UTF-8''" + utf8.toPercentEncoding();
    return disposition;
}

// The id the service gave an upload. Only a text or a number names a file;
// null, true or an object would send the next question about "0" or nothing.
QString fileIdOf(const QJsonValue& id)
{
    if (id.isString())
        return id.toString();
    // A fractional number loses its fraction: 12.7 becomes "12". The empty result for other types
    // is what makes the upload count as failed.
    if (id.isDouble() && std::isfinite(id.toDouble()))
        return QString::number(static_cast<qint64>(std::trunc(id.toDouble())));
    return QString();
}

} // namespace

AiServiceClient::AiServiceClient(QObject* parent)
    : AiServiceClient(Timing(), parent)
{
}

AiServiceClient::AiServiceClient(const Timing& timing, QObject* parent)
    : QObject(parent)
    , m_webSocket(newSocket(this))
    , m_networkManager(new QNetworkAccessManager(this))
    , m_heartbeatTimer(new QTimer(this))
    , m_timing(timing)
    , m_reconnectTimer(new QTimer(this))
    , m_openTimer(new QTimer(this))
    , m_answerTimer(new QTimer(this))
{
    // A queued connection can copy this signal argument only when its type is registered.
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    m_heartbeatTimer->setInterval(m_timing.heartbeatMs);
    connect(m_heartbeatTimer, &QTimer::timeout, this, &AiServiceClient::onHeartbeatTimeout);

    m_reconnectTimer->setSingleShot(true);
    connect(m_reconnectTimer, &QTimer::timeout, this, [this] {
        // Counted before the new socket opens, so that a failure of this attempt already picks the
        // following delay.
        ++m_reconnectAttempt;
        replaceSocket();
    });

    m_openTimer->setSingleShot(true);
    m_openTimer->setInterval(m_timing.openTimeoutMs);
    connect(m_openTimer, &QTimer::timeout, this, [this] {
        qDebug() << "Opening the AI service connection timed out";
        // Without a waiting question nobody depends on this connection, and a slow opening may go
        // on.
        if (!m_hasPending)
            return;
        // Give up on this socket quietly; the next attempt takes a new one.
        m_webSocket->disconnect(this);
        m_webSocket->abort();
        m_isConnected = false;
        scheduleReconnectAttempt();
    });

    m_answerTimer->setSingleShot(true);
    m_answerTimer->setInterval(m_timing.answerTimeoutMs);
    connect(m_answerTimer, &QTimer::timeout, this,
            [this] { abandonAnswer(tr("The AI service did not answer in time")); });
}

AiServiceClient::~AiServiceClient()
{
    disconnectFromService();
}

void AiServiceClient::setHost(const QString& host)
{
    m_host = host;
}

// Read when a socket is opened or an upload starts, so a change does not touch exchanges already
// running.
void AiServiceClient::setExtraCaCertificates(const QList<QSslCertificate>& certificates)
{
    m_extraCa = certificates;
}

QSslConfiguration AiServiceClient::sslConfiguration() const
{
    // Verification stays on: the extra authorities are trusted besides the
    // system's, never instead of checking.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(m_extraCa);
    return configuration;
}

// The real address ends in the token; it is left out here so that logging the address does not
// reveal it.
QString AiServiceClient::chatEndpointForLog() const
{
    return m_host + QStringLiteral("/api/v3/chat/ws/");
}

// Wires up m_webSocket and opens it. The socket must not have been wired before, or each message
// would be handled twice; replaceSocket() ensures this by passing a new one.
void AiServiceClient::openSocket()
{
    connect(m_webSocket, &QWebSocket::connected, this, &AiServiceClient::onConnected);
    connect(m_webSocket, &QWebSocket::textMessageReceived, this, &AiServiceClient::onTextMessageReceived);
    connect(m_webSocket, &QWebSocket::disconnected, this, &AiServiceClient::onDisconnected);
    connect(m_webSocket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            &AiServiceClient::onError);
    m_webSocket->setSslConfiguration(sslConfiguration());
    m_webSocket->open(QUrl(QStringLiteral("wss://") + m_host + QStringLiteral("/api/v3/chat/ws/") + m_token,
                           QUrl::TolerantMode));
    // Only a waiting question puts a time limit on the opening. The limit covers the time until
    // openConnect arrives, not just the network handshake.
    if (m_hasPending)
        m_openTimer->start();
}

void AiServiceClient::connectToService(const QString& token)
{
    m_token = token;
    openSocket();
    qDebug() << "Connecting to AI service..." << chatEndpointForLog();
}

void AiServiceClient::disconnectFromService()
{
    // Cleared before the close, as is m_answering below: onDisconnected() would otherwise start a
    // reconnect or report a lost answer for an end that was asked for.
    m_hasPending = false;
    m_reconnectTimer->stop();
    m_openTimer->stop();
    m_answerTimer->stop();
    m_answering = false;
    if (m_webSocket && m_webSocket->state() == QAbstractSocket::ConnectedState)
        m_webSocket->close(QWebSocketProtocol::CloseCodeNormal, QString());
    m_heartbeatTimer->stop();
    m_isConnected = false;
}

void AiServiceClient::reconnectToService()
{
    // A question waiting for its connection, or being answered, already has
    // the socket it needs: replacing it would lose the question or the rest
    // of its answer.
    if (m_hasPending || m_answering) {
        qDebug() << "Reconnect not needed: a question is under way";
        return;
    }
    replaceSocket();
}

void AiServiceClient::replaceSocket()
{
    qDebug() << "Reconnecting to AI service...";
    // parseMessage() drops everything while this is set, so the new connection's openConnect would
    // be ignored too.
    m_stopRequested = false;
    m_isConnected = false;
    if (m_webSocket) {
        // Must come before abort(), whose disconnected signal would otherwise reach
        // onDisconnected() and be taken for a loss of the current connection.
        m_webSocket->disconnect(this);
        m_webSocket->abort();
        m_webSocket->deleteLater();
    }
    m_webSocket = newSocket(this);
    openSocket();
    qDebug() << "Reconnecting to:" << chatEndpointForLog();
}

void AiServiceClient::retireSocket()
{
    // The stopped exchange's socket closes on its own; nothing it still
    // brings reaches this client, so no piece of the old answer can join the
    // next one.
    QWebSocket* old = m_webSocket;
    old->disconnect(this);
    if (old->state() == QAbstractSocket::ConnectedState) {
        // Made after the disconnect above, which removes only the connections to this client. The
        // socket is its own context here and in the timer, so once it is deleted the timer's
        // function no longer runs.
        connect(old, &QWebSocket::disconnected, old, &QObject::deleteLater);
        old->close(QWebSocketProtocol::CloseCodeNormal, QString());
        // A service that never completes the close does not keep it open.
        QTimer::singleShot(kCloseGraceMs, old, [old] {
            old->abort();
            old->deleteLater();
        });
    } else {
        old->abort();
        old->deleteLater();
    }
    // This one stays unopened. ask() finds it neither connecting nor connected and schedules an
    // attempt, which puts an opened socket in its place.
    m_webSocket = newSocket(this);
}

void AiServiceClient::abortUploads()
{
    // The list is emptied first, so the loop works on its own copy. Once disconnected, a reply no
    // longer reaches onUploadReplyFinished(), and its deletion has to be arranged here.
    const QList<QNetworkReply*> uploads = std::exchange(m_uploads, {});
    for (QNetworkReply* reply : uploads) {
        // Quietly: the exchange that wanted it is over.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

// Holds until the next openConnect message, which puts the service's session id in its place.
void AiServiceClient::setSessionId(const QString& id)
{
    m_sessionId = id;
}

void AiServiceClient::setModel(const QString& code)
{
    m_modelCode = code;
}

void AiServiceClient::sendJson(const QJsonObject& message)
{
    m_webSocket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void AiServiceClient::sendQuestion(const QString& question, const QString& imageData)
{
    QJsonObject data{{QStringLiteral("prompt"), question}};
    if (!imageData.isEmpty())
        data.insert(QStringLiteral("files"), QJsonArray{imageData});
    ask(data);
    qDebug() << "Question sent:" << question.left(50);
}

void AiServiceClient::sendQuestionWithFile(const QString& question, const QString& fileId)
{
    qDebug() << "Sending question with fileId:" << fileId;
    ask(QJsonObject{{QStringLiteral("prompt"), question}, {QStringLiteral("fileId"), fileId}});
    qDebug() << "Question sent with fileId:" << fileId << "question:" << question.left(50);
}

// Completes the question and sends it or keeps it for the next connection. There is one pending
// slot: a question asked while another still waits takes its place.
void AiServiceClient::ask(QJsonObject data)
{
    data.insert(QStringLiteral("modelUniqueCode"), m_modelCode);
    m_stopRequested = false;
    m_currentAnswer.clear();
    if (m_isConnected) {
        // Goes through the pending slot even when connected, so that sendPendingQuestion() is the
        // one place that adds the ids and starts the answer limit.
        m_pendingQuestion = data;
        m_hasPending = true;
        sendPendingQuestion();
        return;
    }
    // Without a token connectToService() has not supplied what the address needs, so reconnecting
    // would be pointless.
    if (m_token.isEmpty()) {
        emit connectionError(tr("Not connected to AI service"));
        return;
    }
    // The connection is down (the service restarted, the network dropped,
    // an earlier stop): the question waits for a fresh one.
    m_pendingQuestion = data;
    m_hasPending = true;
    // Each new question gets the full list of delays, whatever earlier attempts used up.
    m_reconnectAttempt = 0;
    // A socket may be connected and still lack its openConnect message. Such a socket, or one
    // still opening, is kept; parseMessage() sends the question once the message arrives.
    const QAbstractSocket::SocketState state = m_webSocket->state();
    if (state == QAbstractSocket::ConnectingState || state == QAbstractSocket::HostLookupState
        || state == QAbstractSocket::ConnectedState) {
        // A running limit is not restarted, so asking again does not give a stuck opening more
        // time.
        if (!m_openTimer->isActive())
            m_openTimer->start();
        return;
    }
    scheduleReconnectAttempt();
}

void AiServiceClient::sendPendingQuestion()
{
    QJsonObject data = m_pendingQuestion;
    m_hasPending = false;
    m_pendingQuestion = QJsonObject();
    // The ids are added only now because a reconnect brings new ones; ids stored with the waiting
    // question would belong to the old connection.
    data.insert(QStringLiteral("clientId"), m_clientId);
    // Falls back to the client id when the service named no session.
    data.insert(QStringLiteral("sessionId"), m_sessionId.isEmpty() ? m_clientId : m_sessionId);
    sendJson(QJsonObject{{QStringLiteral("method"), QStringLiteral("completion-contextual")},
                         {QStringLiteral("data"), data}});
    m_answering = true;
    m_answerTimer->start();
}

void AiServiceClient::scheduleReconnectAttempt()
{
    // One failed attempt can be reported by both the error and the disconnected signal; the
    // running timer makes the second report count for nothing.
    if (!m_hasPending || m_reconnectTimer->isActive())
        return;
    // The attempt number is the index of the next delay. With three delays, attempts 0, 1 and 2
    // each wait for theirs; after the third failure the number is 3 and the question fails. An
    // empty list fails it at once.
    if (m_reconnectAttempt >= m_timing.reconnectDelaysMs.size()) {
        failPendingQuestion();
        return;
    }
    m_reconnectTimer->start(m_timing.reconnectDelaysMs.at(m_reconnectAttempt));
}

void AiServiceClient::failPendingQuestion()
{
    m_hasPending = false;
    m_pendingQuestion = QJsonObject();
    m_openTimer->stop();
    // The last attempt's socket may still report; the question is answered.
    m_webSocket->disconnect(this);
    m_webSocket->abort();
    qDebug() << "AI service unreachable after" << m_reconnectAttempt << "attempts";
    emit connectionError(tr("Not connected to AI service"));
}

// Gives up an answer that has gone silent, together with its connection: completion messages are
// not matched to a question here, so late pieces on the same socket would be added to the next
// answer.
void AiServiceClient::abandonAnswer(const QString& error)
{
    qDebug() << "Answer abandoned:" << error;
    m_answering = false;
    m_stopRequested = true;
    m_isConnected = false;
    m_heartbeatTimer->stop();
    m_webSocket->disconnect(this);
    m_webSocket->abort();
    emit connectionError(error);
}

// Ends the question, its answer and all running uploads without emitting a signal of this client,
// so the caller has to update its own state.
void AiServiceClient::stopCurrentRequest()
{
    qDebug() << "Stop current request requested";
    // Stays set until ask() or replaceSocket() clears it.
    m_stopRequested = true;
    m_hasPending = false;
    m_pendingQuestion = QJsonObject();
    m_reconnectTimer->stop();
    m_openTimer->stop();
    m_answerTimer->stop();
    m_answering = false;
    // The next question goes out on a new connection.
    m_isConnected = false;
    m_heartbeatTimer->stop();
    abortUploads();
    retireSocket();
}

// An open socket is not yet usable for questions: m_isConnected waits for openConnect, which
// brings the client id each question must carry.
void AiServiceClient::onConnected()
{
    qDebug() << "Connected to AI service";
    m_heartbeatTimer->start();
}

void AiServiceClient::onTextMessageReceived(QString message)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug() << "Invalid JSON received:" << message.left(200);
        return;
    }
    // Valid JSON that is not an object gives an empty object here, which has no method and is
    // ignored.
    parseMessage(document.object());
}

void AiServiceClient::parseMessage(const QJsonObject& message)
{
    if (m_stopRequested) {
        qDebug() << "Stop requested, ignoring message";
        return;
    }
    const QString method = message.value(QStringLiteral("method")).toString();
    if (method == QLatin1String("openConnect")) {
        const QJsonObject data = message.value(QStringLiteral("data")).toObject();
        m_clientId = data.value(QStringLiteral("clientId")).toString();
        m_sessionId = data.value(QStringLiteral("sessionId")).toString();
        m_isConnected = true;
        m_openTimer->stop();
        m_reconnectAttempt = 0;
        // Emitted once the ids and m_isConnected are set, so a slot may ask a question right away.
        // That question empties the pending slot, and the check below then does not send it again.
        emit connected();
        qDebug() << "Open connect success, clientId:" << m_clientId << "sessionId:" << m_sessionId;
        if (m_hasPending)
            sendPendingQuestion();
    } else if (method == QLatin1String("completionResult")) {
        handleCompletion(message);
    } else if (method == QLatin1String("heartbeat")) {
        sendHeartbeatAck();
        resetHeartbeatTimer();
        qDebug() << "Heartbeat received and acked";
    }
}

void AiServiceClient::handleCompletion(const QJsonObject& message)
{
    const QString code = message.value(QStringLiteral("code")).toString();
    if (code != kSuccess) {
        m_answering = false;
        m_answerTimer->stop();
        emit connectionError(tr("AI service error: code %1").arg(code));
        qDebug() << "Completion error:" << QJsonDocument(message).toJson(QJsonDocument::Compact).left(500);
        return;
    }
    const QJsonObject data = message.value(QStringLiteral("data")).toObject();
    const bool done = data.value(QStringLiteral("is_done")).toBool(false);
    const QString content = data.value(QStringLiteral("content")).toString();
    // A last message may carry both text and is_done, so the text is handled first. Pieces "Hel"
    // and "lo", the second with is_done, give two chunk signals and then answerFinished("Hello").
    if (!content.isEmpty()) {
        m_currentAnswer += content;
        emit answerChunkReceived(content);
    }
    if (done) {
        // Cleared before the signal, so a slot that calls reconnectToService() is not turned away
        // because of the answer that just ended.
        m_answering = false;
        m_answerTimer->stop();
        emit answerFinished(m_currentAnswer);
        qDebug() << "Answer finished, length:" << m_currentAnswer.size();
    } else if (m_answering) {
        // Restarting makes this a limit on silence, not on the whole answer. A slot on
        // answerChunkReceived may have stopped the request, in which case m_answering is false and
        // the timer stays off.
        m_answerTimer->start();
    }
}

void AiServiceClient::sendHeartbeatAck()
{
    sendJson(QJsonObject{{QStringLiteral("method"), QStringLiteral("heartbeat_ack")}});
}

void AiServiceClient::resetHeartbeatTimer()
{
    m_heartbeatTimer->stop();
    m_heartbeatTimer->start();
}

void AiServiceClient::onHeartbeatTimeout()
{
    qDebug() << "Heartbeat timeout, connection may be lost";
}

void AiServiceClient::onDisconnected()
{
    m_isConnected = false;
    m_heartbeatTimer->stop();
    emit disconnected();
    qDebug() << "Disconnected from AI service, close code" << m_webSocket->closeCode() << m_webSocket->closeReason();
    if (m_answering && !m_stopRequested) {
        // Without this the view would wait for the rest of the answer forever.
        m_answering = false;
        m_answerTimer->stop();
        // The close code separates a message over the size bound from an ordinary loss of the
        // connection.
        if (m_webSocket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
            emit connectionError(tr("The AI service sent a message larger than %1 MB")
                                     .arg(megabytes(kMaxIncomingMessageBytes)));
        else
            emit connectionError(tr("The connection to the AI service was lost"));
    }
    // Has an effect only while a question waits; an idle connection that closes stays closed until
    // the next question or an explicit reconnect.
    scheduleReconnectAttempt();
}

void AiServiceClient::onError(QAbstractSocket::SocketError error)
{
    const QString text = tr("WebSocket error: %1").arg(static_cast<int>(error));
    qDebug() << text;
    if (m_hasPending) {
        // A failed reconnect attempt: the question waits for the next one.
        scheduleReconnectAttempt();
        return;
    }
    // Cleared so that a disconnected signal following this error does not report the same loss a
    // second time.
    m_answering = false;
    m_answerTimer->stop();
    emit connectionError(text);
}

void AiServiceClient::uploadFile(const QString& filePath)
{
    if (!QFileInfo::exists(filePath)) {
        emit fileUploadFailed(tr("File not found: ") + filePath);
        return;
    }
    auto* file = new QFile(filePath);
    if (QFileInfo(filePath).isDir() || !file->open(QIODevice::ReadOnly)) {
        delete file;
        emit fileUploadFailed(tr("Cannot open file: ") + filePath);
        return;
    }
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader, fileDisposition(QFileInfo(filePath).fileName()));
    filePart.setBodyDevice(file);
    // The body is read from the file while it is being sent, so the file must live as long as the
    // request. It belongs to the multipart, and the multipart to the reply below; deleting the
    // reply frees all three.
    file->setParent(multipart);
    multipart->append(filePart);
    QHttpPart tokenPart;
    tokenPart.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"token\""));
    tokenPart.setBody(m_token.toUtf8());
    multipart->append(tokenPart);

    QNetworkRequest request(QUrl(QStringLiteral("https://") + m_host + QStringLiteral("/api/v1/file/upload")));
    request.setSslConfiguration(sslConfiguration());
    // Qt applies this to a transfer that makes no progress, so a large file on a slow line may
    // take longer in total.
    request.setTransferTimeout(m_timing.uploadTimeoutMs);
    QNetworkReply* reply = m_networkManager->post(request, multipart);
    multipart->setParent(reply);
    // Remembered so that abortUploads() can end it when the user stops the exchange.
    m_uploads.append(reply);
    connect(reply, &QNetworkReply::errorOccurred, this, [this, reply](QNetworkReply::NetworkError code) {
        if (!reply->property(kReplyTooLarge).toBool())
            emit fileUploadFailed(tr("Upload failed: %1").arg(static_cast<int>(code)));
    });
    // The reply is a few lines of JSON; one that grows past the bound is
    // not read to its end.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        // The total is -1 when the service declares no length, so the received count is checked
        // too. A declared length over the bound ends the transfer at the first report.
        if (received <= kMaxUploadReplyBytes && total <= kMaxUploadReplyBytes)
            return;
        // Set before abort(), which emits the error and finished signals at once; their handlers
        // read this property.
        reply->setProperty(kReplyTooLarge, true);
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, &AiServiceClient::onUploadReplyFinished);
    qDebug() << "Uploading file:" << QFileInfo(filePath).fileName();
}

void AiServiceClient::onUploadReplyFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    // Deletion waits for the event loop, so the reply can still be read below, and each early
    // return is covered.
    reply->deleteLater();
    m_uploads.removeOne(reply);
    // Checked before the general error, because the abort for size also leaves an error on the
    // reply and would be shown as a network failure.
    if (reply->property(kReplyTooLarge).toBool()) {
        emit fileUploadFailed(tr("The AI service's reply to the upload is larger than %1 MB")
                                  .arg(megabytes(kMaxUploadReplyBytes)));
        qDebug() << "Upload reply over the bound, aborted";
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        emit fileUploadFailed(tr("Network error: %1").arg(reply->errorString()));
        qDebug() << "Upload network error:" << reply->errorString();
        return;
    }
    const QByteArray body = reply->readAll();
    qDebug() << "Upload response:" << body.left(500);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        emit fileUploadFailed(tr("Invalid response from server"));
        return;
    }
    const QJsonObject object = document.object();
    const QString code = object.value(QStringLiteral("code")).toString();
    if (code != kSuccess) {
        const QString msg = object.value(QStringLiteral("msg")).toString();
        emit fileUploadFailed(tr("Upload failed: %1").arg(msg));
        qDebug() << "Upload failed, code:" << code << "msg:" << msg;
        return;
    }
    const QJsonObject data = object.value(QStringLiteral("data")).toObject();
    const QString fileId = fileIdOf(data.value(QStringLiteral("fileId")));
    const QString originName = data.value(QStringLiteral("originName")).toString();
    // Without an id no later question could refer to the file, so a reply with the success code
    // still counts as failed.
    if (fileId.isEmpty()) {
        emit fileUploadFailed(tr("Server response missing fileId"));
        qDebug() << "Upload response missing fileId, response:" << body.left(500);
        return;
    }
    emit fileUploaded(fileId, originName);
    qDebug() << "File uploaded successfully, fileId:" << fileId << "fileName:" << originName;
}
