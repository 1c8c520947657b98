/*
 * Plays an AI document service behind TLS: HTTP uploads, a WebSocket chat, and calls under
 * /__test/ that steer it and read its log. Each accepted socket stays with readHttp until its head
 * is complete; an upgrade then goes to m_chat and returns through onChatConnection, while a plain
 * request is answered through serveHttp. A behaviour has to be set through /__test/mode before the
 * upload, connection or question it is meant for, since takeMode reads m_modes at that moment.
 * Uploads are remembered in m_uploads, where a later question finds them by file id, and what
 * arrives is recorded in m_log.
 */
#include "localcloud/aiservice/aiservice.h"

#include "localcloud/jsonfields.h"
#include "localcloud/multipart.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

namespace {

// A request head has to end within this many bytes: readHttp peeks no further and aborts a
// connection that fills the window without a blank line.
constexpr int kMaxHead = 64 * 1024;
// Compared with the declared Content-Length before the body is waited for, so a larger request
// gets its 413 at once.
constexpr qint64 kMaxBody = 64LL * 1024 * 1024;
const QString kChatPath = QStringLiteral("/api/v3/chat/ws/");

// Exactly 32 lowercase hexadecimal digits; an uppercase digit or a 31st character with none after
// it fails.
bool isToken(const QString& text)
{
    static const QRegularExpression token(QStringLiteral("^[0-9a-f]{32}$"));
    return token.match(text).hasMatch();
}


// "key" -> type and "data.key" -> type of a message, as it came over the wire.
QJsonObject typesOf(const QJsonObject& message)
{
    // Goes one level down: {"data":{"files":[]}} yields "data" and "data.files", while array
    // elements and objects nested deeper get no entry of their own.
    QJsonObject types;
    for (auto it = message.begin(); it != message.end(); ++it) {
        types.insert(it.key(), jsonTypeName(it.value()));
        if (!it.value().isObject())
            continue;
        const QJsonObject inner = it.value().toObject();
        for (auto in = inner.begin(); in != inner.end(); ++in)
            types.insert(it.key() + QLatin1Char('.') + in.key(), jsonTypeName(in.value()));
    }
    return types;
}

// What an inline file of a question carried: its media type, its decoded
// size and digest; the log would otherwise hold megabytes of Base64.
QJsonObject describeDataUrl(const QJsonValue& value)
{
    // A value that is not a string reads as empty text below, so its entry shows its real type
    // with length 0 and dataUrl false.
    QJsonObject out{{QStringLiteral("type"), jsonTypeName(value)}};
    const QString text = value.toString();
    // The dot has to match line breaks too, or Base64 text with a newline in it would not count as
    // a data URL at all.
    static const QRegularExpression dataUrl(QStringLiteral("^data:([^;,]*);base64,(.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = dataUrl.match(text);
    out.insert(QStringLiteral("length"), text.size());
    out.insert(QStringLiteral("dataUrl"), match.hasMatch());
    if (!match.hasMatch())
        return out;
    // Strict decoding: one character outside the Base64 alphabet empties the result, so a damaged
    // file is logged with 0 bytes. "data:image/png;base64,AAAA" gives the type image/png and 3
    // bytes.
    const QByteArray bytes = QByteArray::fromBase64(match.captured(2).toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    out.insert(QStringLiteral("mime"), match.captured(1));
    out.insert(QStringLiteral("bytes"), bytes.size());
    out.insert(QStringLiteral("sha256"),
               QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    return out;
}

// The code is a JSON value rather than text because answer() sends both "2000" and the number
// 2000.
QJsonObject completion(const QJsonValue& code, const QString& content, bool done)
{
    return QJsonObject{{QStringLiteral("method"), QStringLiteral("completionResult")},
                       {QStringLiteral("code"), code},
                       {QStringLiteral("data"), QJsonObject{{QStringLiteral("content"), content},
                                                            {QStringLiteral("is_done"), done}}}};
}

QStringList splitInto(const QString& text, int pieces)
{
    // At least one piece and no more than there are characters: this keeps the division below from
    // dividing by zero and the pieces from being empty. Empty text still gives one empty piece, so
    // stream() has a frame to send.
    pieces = qBound(1, pieces, qMax(1, text.size()));
    QStringList out;
    const int size = text.size() / pieces;
    // The last piece takes the remainder: 23 characters in 5 pieces make four of 4 and one of 7.
    for (int i = 0; i < pieces; ++i)
        out << text.mid(i * size, i == pieces - 1 ? -1 : size);
    return out;
}

} // namespace

// State of one chat connection. It is a child of its WebSocket and the context object of the
// timers and lambdas that use it, so a pending piece or heartbeat is dropped when the connection
// is deleted. The pacing of the running answer is kept beside these fields as the dynamic
// properties chunkDelayMs and noDone.
struct AiService::Session : QObject
{
    using QObject::QObject;
    QWebSocket* socket = nullptr;
    QString clientId;
    QString sessionId;
    // Stays null when heartbeatMs is zero or negative.
    QTimer* heartbeat = nullptr;
};

AiService::AiService(const Settings& settings, QObject* parent)
    : QTcpServer(parent)
    , m_settings(settings)
    , m_chat(new QWebSocketServer(QStringLiteral("quorlix-aiservice"), QWebSocketServer::NonSecureMode, this))
{
    // The TLS is ours (below); the WebSocket server only speaks the protocol.
    connect(m_chat, &QWebSocketServer::newConnection, this, &AiService::onChatConnection);
}

// Overrides the QTcpServer hook that receives the bare descriptor, so that an SSL socket can be
// built on it in place of the plain TCP socket the base class would make.
void AiService::incomingConnection(qintptr descriptor)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Certificate and key have to be in place before startServerEncryption, because the handshake
    // presents them.
    socket->setLocalCertificate(m_settings.certificate);
    socket->setPrivateKey(m_settings.key);
    // On the server side this means that clients are not asked for a certificate.
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    // Both connections name this object as receiver, which lets readHttp remove them together with
    // one disconnect(this).
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { readHttp(socket); });
    connect(socket, &QSslSocket::disconnected, this, [socket] { socket->deleteLater(); });
    socket->startServerEncryption();
}

void AiService::readHttp(QSslSocket* socket)
{
    // Runs again from the start on each readyRead. Peeking leaves the bytes in the socket, so a
    // head that arrives in pieces is simply parsed anew, and the WebSocket server still finds the
    // whole handshake to read.
    const QByteArray head = socket->peek(kMaxHead);
    const int end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() >= kMaxHead)
            socket->abort();
        return;
    }
    HttpRequest request;
    // Splitting at the line feed leaves a carriage return on each line; the trimming below takes
    // it off.
    const QList<QByteArray> lines = head.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    const QByteArray target = first.value(1);
    const int q = target.indexOf('?');
    request.path = q < 0 ? target : target.left(q);
    request.query = q < 0 ? QByteArray() : target.mid(q + 1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        // Names are stored in lower case because HTTP ignores their case and the lookups here use
        // lower case. The first colon separates, so "Host: a:80" keeps the value "a:80"; a line
        // without a name is skipped.
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    if (request.headers.value("upgrade").toLower() == "websocket") {
        // Our handlers go; the WebSocket server reads the handshake itself.
        socket->disconnect(this);
        // The disconnect above also removed the deletion set up in incomingConnection, so it is
        // connected again here, with the socket itself as receiver.
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // A QWebSocket does not hand out the connection beneath it, but it does report its peer
        // port. Answers that write raw frames find the SSL socket again by that port.
        m_chatSockets.insert(socket->peerPort(), socket);
        m_chat->handleConnection(socket);
        return;
    }
    // A request without the header counts as having no body.
    const qint64 length = request.headers.value("content-length", "0").toLongLong();
    if (length < 0 || length > kMaxBody) {
        reply(socket, 413, R"({"code":"4130","msg":"too large"})");
        return;
    }
    // The 4 is the blank line that ends the head. With end at 200 and a body of 1000 bytes,
    // nothing is consumed until 1204 bytes are there; until then the next readyRead tries again.
    if (socket->bytesAvailable() < end + 4 + length)
        return;
    socket->read(end + 4);
    request.body = socket->read(length);
    // Detached before serving, so bytes that arrive later cannot start a second request on this
    // socket.
    socket->disconnect(this);
    serveHttp(socket, request);
}

// Sends a complete response and ends the connection. Content-Length is the size in bytes, so a
// body has to be passed already encoded.
void AiService::reply(QSslSocket* socket, int status, const QByteArray& body, const QByteArray& contentType)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error")
                     + "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size())
                     + "\r\nConnection: close\r\n\r\n" + body;
    socket->write(out);
    // Closes after the pending bytes are written, unlike abort(), which would discard them.
    socket->disconnectFromHost();
}

// An upload has to be a POST, and any other method on that path gets the 404. The test calls are
// told apart by path alone.
void AiService::serveHttp(QSslSocket* socket, const HttpRequest& request)
{
    if (request.path == "/api/v1/file/upload" && request.method == "POST")
        serveUpload(socket, request);
    else if (request.path.startsWith("/__test/"))
        serveTest(socket, request);
    else
        reply(socket, 404, R"({"code":"4040","msg":"not found"})");
}

// Logs the form as received before judging it, so a refused upload can be examined as well.
// Refusals travel as HTTP 200 with their own code in the JSON, like the service's other answers
// about an upload's content.
void AiService::serveUpload(QSslSocket* socket, const HttpRequest& request)
{
    const QByteArray contentType = request.headers.value("content-type");
    QList<FormPart> parts;
    QString error;
    const bool parsed = Multipart::parse(contentType, request.body, &parts, &error);
    QJsonArray partLog;
    QString token;
    QString fileName;
    qint64 fileSize = 0;
    for (const FormPart& part : qAsConst(parts)) {
        partLog.append(QJsonObject{
            {QStringLiteral("name"), QString::fromUtf8(part.name)},
            {QStringLiteral("filename"), QString::fromUtf8(part.filename)},
            {QStringLiteral("hasFilename"), part.hasFilename},
            // Byte for byte: this parser is lenient, the test reads it strictly.
            {QStringLiteral("head"), QString::fromLatin1(part.head)},
            {QStringLiteral("contentType"), QString::fromUtf8(part.contentType)},
            {QStringLiteral("size"), part.data.size()},
            {QStringLiteral("sha256"), QString::fromLatin1(
                 QCryptographicHash::hash(part.data, QCryptographicHash::Sha256).toHex())}});
        // When a name occurs twice, the later part replaces the earlier one.
        if (part.name == "token")
            token = QString::fromUtf8(part.data);
        if (part.name == "file") {
            fileName = QString::fromUtf8(part.filename);
            fileSize = part.data.size();
        }
    }
    QJsonArray headerNames;
    for (auto it = request.headers.begin(); it != request.headers.end(); ++it)
        headerNames.append(QString::fromLatin1(it.key()));
    log(QJsonObject{{QStringLiteral("kind"), QStringLiteral("upload")},
                    {QStringLiteral("contentType"), QString::fromLatin1(contentType)},
                    {QStringLiteral("headers"), headerNames},
                    {QStringLiteral("multipart"), parsed},
                    {QStringLiteral("parts"), partLog},
                    {QStringLiteral("tokenOk"), isToken(token)}});
    // An empty file is accepted, since its name is required but its size is not checked.
    if (!parsed || !isToken(token) || fileName.isEmpty()) {
        reply(socket, 200, R"({"code":"4000","msg":"bad upload","data":null})");
        return;
    }

    // Taken after the checks, so a malformed upload does not use up a behaviour meant for the next
    // good one.
    const QJsonObject mode = takeMode(QStringLiteral("upload"));
    if (mode.value(QStringLiteral("mode")).toString() != QLatin1String("slow")) {
        answerUpload(socket, mode, fileName, fileSize);
        return;
    }
    // Answered as usual after the delay, unless the client gives up first.
    QPointer<QSslSocket> waiting(socket);
    // The reply closes the connection too, so the "answered" mark is what tells a finished upload
    // from one the client gave up.
    connect(socket, &QSslSocket::disconnected, this, [this, waiting] {
        if (waiting && !waiting->property("answered").toBool())
            log(QJsonObject{{QStringLiteral("kind"), QStringLiteral("upload_dropped")}});
    });
    // The timer belongs to the service, not to the socket, so upload_due is logged even when the
    // client has gone. The QPointer is null by then if the socket was deleted.
    QTimer::singleShot(mode.value(QStringLiteral("delayMs")).toInt(3000), this, [this, waiting, fileName, fileSize] {
        const bool there = waiting && waiting->state() == QAbstractSocket::ConnectedState;
        log(QJsonObject{{QStringLiteral("kind"), QStringLiteral("upload_due")}, {QStringLiteral("answered"), there}});
        if (!there)
            return;
        // Set before the reply, because the disconnect that follows it would otherwise be logged
        // as upload_dropped.
        waiting->setProperty("answered", true);
        // The empty mode gives the ordinary answer; the "slow" one has already been taken.
        answerUpload(waiting, QJsonObject(), fileName, fileSize);
    });
}

void AiService::answerUpload(QSslSocket* socket, const QJsonObject& modeObject, const QString& fileName,
                             qint64 fileSize)
{
    const QString mode = modeObject.value(QStringLiteral("mode")).toString();
    // Drawn before the mode is looked at, and from the counter that also numbers chat sessions, so
    // file ids may skip numbers.
    const QString id = QStringLiteral("f%1").arg(m_nextId++);
    QJsonObject data{{QStringLiteral("originName"), fileName}};
    if (mode == QLatin1String("huge_reply")) {
        // Well-formed, only far longer than any reply to an upload.
        const int size = modeObject.value(QStringLiteral("size")).toInt(8 * 1024 * 1024);
        // This branch returns before m_uploads is filled, so a question about this id is answered
        // as one about an unknown file.
        data.insert(QStringLiteral("fileId"), id);
        data.insert(QStringLiteral("padding"), QString(size, QLatin1Char('x')));
        reply(socket, 200, QJsonDocument(QJsonObject{{QStringLiteral("code"), QStringLiteral("2000")},
                                                     {QStringLiteral("data"), data}})
                               .toJson(QJsonDocument::Compact));
        return;
    }
    if (mode == QLatin1String("hang"))
        return; // the socket stays open, unanswered
    // Tears the connection down without a response, where "hang" leaves the client waiting on an
    // open one.
    if (mode == QLatin1String("drop")) {
        socket->abort();
        return;
    }
    if (mode == QLatin1String("http500")) {
        reply(socket, 500, R"({"code":"5000","msg":"internal"})");
        return;
    }
    if (mode == QLatin1String("non_json")) {
        reply(socket, 200, "<html><body>Bad gateway</body></html>", "text/html");
        return;
    }
    if (mode == QLatin1String("refused")) {
        reply(socket, 200, R"({"code":"4001","msg":"File type not allowed","data":null})");
        return;
    }
    // The success code as a JSON number instead of text, with a fixed id that is not entered in
    // m_uploads.
    if (mode == QLatin1String("numeric_code")) {
        reply(socket, 200, R"({"code":2000,"msg":"numeric code","data":{"fileId":"f0"}})");
        return;
    }
    // These modes vary the JSON type of fileId or, with "missing", leave the key out. An unset or
    // unlisted mode falls to the last branch and gets the id as text.
    if (mode == QLatin1String("number"))
        data.insert(QStringLiteral("fileId"), 12345);
    else if (mode == QLatin1String("fraction"))
        data.insert(QStringLiteral("fileId"), 12345.75);
    else if (mode == QLatin1String("null"))
        data.insert(QStringLiteral("fileId"), QJsonValue::Null);
    else if (mode == QLatin1String("bool"))
        data.insert(QStringLiteral("fileId"), true);
    else if (mode == QLatin1String("object"))
        data.insert(QStringLiteral("fileId"), QJsonObject{{QStringLiteral("id"), id}});
    else if (mode != QLatin1String("missing"))
        data.insert(QStringLiteral("fileId"), id);
    // Both numeric modes are filed under "12345", 12345.75 included. A question finds that upload
    // by the text "12345"; a fileId sent as a number reads as an empty string in answer().
    m_uploads.insert(data.value(QStringLiteral("fileId")).isDouble() ? QStringLiteral("12345") : id,
                     QJsonObject{{QStringLiteral("name"), fileName}, {QStringLiteral("size"), fileSize}});
    const QJsonObject body{{QStringLiteral("code"), QStringLiteral("2000")},
                           {QStringLiteral("msg"), QStringLiteral("success")},
                           {QStringLiteral("data"), data}};
    reply(socket, 200, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

void AiService::serveTest(QSslSocket* socket, const HttpRequest& request)
{
    // A body that is not a JSON object reads as an empty one.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (request.path == "/__test/mode") {
        // The whole body is kept, because settings such as count, delayMs or size travel beside
        // the mode. A new mode replaces the one waiting for the same endpoint; the endpoints asked
        // for are "upload", "open" and "chat".
        m_modes.insert(body.value(QStringLiteral("endpoint")).toString(), body);
        reply(socket, 200, R"({"ok":true})");
    } else if (request.path == "/__test/drop-chat") {
        // Every chat connection torn down without a close, as a lost network
        // does; uploads under way go on.
        int dropped = 0;
        for (const QPointer<QSslSocket>& raw : qAsConst(m_chatSockets)) {
            // An entry may be null or already closed, since sockets are not taken out of the map
            // when they end; such entries are not counted.
            if (raw && raw->state() == QAbstractSocket::ConnectedState) {
                raw->abort();
                ++dropped;
            }
        }
        m_chatSockets.clear();
        log(QJsonObject{{QStringLiteral("kind"), QStringLiteral("chat_dropped")}, {QStringLiteral("count"), dropped}});
        reply(socket, 200, R"({"ok":true})");
    } else if (request.path == "/__test/log") {
        // A missing or non-numeric value gives 0, which returns the whole log because numbering
        // starts at 1. With since=3 the entries from 4 on come back.
        const int since = QUrlQuery(QString::fromUtf8(request.query)).queryItemValue(QStringLiteral("since")).toInt();
        QJsonArray entries;
        for (const QJsonValue& entry : qAsConst(m_log)) {
            if (entry.toObject().value(QStringLiteral("seq")).toInt() > since)
                entries.append(entry);
        }
        reply(socket, 200, QJsonDocument(QJsonObject{{QStringLiteral("entries"), entries}}).toJson(QJsonDocument::Compact));
    } else {
        reply(socket, 404, R"({"ok":false})");
    }
}

// Hands out the behaviour waiting for an endpoint and counts it down; an empty object means the
// ordinary behaviour.
QJsonObject AiService::takeMode(const QString& which)
{
    auto it = m_modes.find(which);
    if (it == m_modes.end())
        return QJsonObject();
    const QJsonObject mode = it.value();
    // Without a count a mode serves one call. A count of 3 serves three calls and is then gone,
    // while zero or less keeps it until it is replaced.
    const int count = mode.value(QStringLiteral("count")).toInt(1);
    if (count > 0) {
        if (count == 1)
            m_modes.erase(it);
        else
            it.value().insert(QStringLiteral("count"), count - 1);
    }
    return mode;
}

void AiService::log(QJsonObject entry)
{
    // The number is the entry's position counted from 1, which stays unique because entries are
    // appended and not removed.
    entry.insert(QStringLiteral("seq"), m_log.size() + 1);
    m_log.append(entry);
}

void AiService::onChatConnection()
{
    // Drains the queue, since several handshakes may be waiting when the signal is handled.
    while (QWebSocket* socket = m_chat->nextPendingConnection()) {
        const QString path = socket->requestUrl().path();
        const QString token = path.mid(kChatPath.size());
        const bool pathOk = path.startsWith(kChatPath) && isToken(token);
        log(QJsonObject{{QStringLiteral("kind"), QStringLiteral("connect")},
                        {QStringLiteral("pathOk"), pathOk},
                        {QStringLiteral("origin"), socket->origin()},
                        {QStringLiteral("version"), static_cast<int>(socket->version())}});
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        // Taken even when the path is wrong, so a refused connection also uses up one "open" mode.
        const QString openMode = takeMode(QStringLiteral("open")).value(QStringLiteral("mode")).toString();
        if (!pathOk || openMode == QLatin1String("close")) {
            socket->close(pathOk ? QWebSocketProtocol::CloseCodeGoingAway : QWebSocketProtocol::CloseCodePolicyViolated);
            continue;
        }
        // Made after the refusals, so a connection closed above has no session and logs no "close"
        // entry.
        auto* session = new Session(socket);
        session->socket = socket;
        // Client and session share one number; the counter moves on in the next line.
        session->clientId = QStringLiteral("client-%1").arg(m_nextId);
        session->sessionId = QStringLiteral("session-%1").arg(m_nextId++);
        connect(socket, &QWebSocket::textMessageReceived, session,
                [this, session](const QString& text) { onChatMessage(session, text); });
        // The socket can still be read here although its deletion was connected first, because
        // deleteLater waits for the event loop.
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            log(QJsonObject{{QStringLiteral("kind"), QStringLiteral("close")},
                            {QStringLiteral("code"), static_cast<int>(socket->closeCode())}});
        });
        // "silent" withholds the greeting alone: messages are still answered and heartbeats still
        // sent.
        if (openMode != QLatin1String("silent")) {
            send(session, QJsonObject{{QStringLiteral("method"), QStringLiteral("openConnect")},
                                      {QStringLiteral("code"), QStringLiteral("2000")},
                                      {QStringLiteral("data"), QJsonObject{{QStringLiteral("clientId"), session->clientId},
                                                                           {QStringLiteral("sessionId"), session->sessionId}}}});
        }
        if (m_settings.heartbeatMs > 0) {
            session->heartbeat = new QTimer(session);
            connect(session->heartbeat, &QTimer::timeout, session, [this, session] {
                send(session, QJsonObject{{QStringLiteral("method"), QStringLiteral("heartbeat")}});
                log(QJsonObject{{QStringLiteral("kind"), QStringLiteral("heartbeat")}});
            });
            session->heartbeat->start(m_settings.heartbeatMs);
        }
    }
}

void AiService::send(Session* session, const QJsonObject& message)
{
    session->socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void AiService::onChatMessage(Session* session, const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Text that is not a JSON object gives an empty message, which is logged with json false and
    // gets no answer.
    const QJsonObject message = document.object();
    // "compact" looks for a quote, colon and space in a row, so spaces inside a prompt do not by
    // themselves make a message count as indented.
    QJsonObject entry{{QStringLiteral("kind"), QStringLiteral("message")},
                      {QStringLiteral("json"), error.error == QJsonParseError::NoError && document.isObject()},
                      {QStringLiteral("compact"), !text.contains(QLatin1Char(' ')) || !text.contains(QStringLiteral("\": "))},
                      {QStringLiteral("bytes"), text.toUtf8().size()},
                      {QStringLiteral("method"), message.value(QStringLiteral("method")).toString()},
                      {QStringLiteral("types"), typesOf(message)}};
    QJsonObject data = message.value(QStringLiteral("data")).toObject();
    // Replaces the files in the copy meant for the log; the answer below reads the untouched
    // message.
    if (data.contains(QStringLiteral("files"))) {
        QJsonArray files;
        for (const QJsonValue& file : data.value(QStringLiteral("files")).toArray())
            files.append(describeDataUrl(file));
        data.insert(QStringLiteral("files"), files);
    }
    entry.insert(QStringLiteral("data"), data);
    log(entry);
    // Other methods are logged and left unanswered.
    if (message.value(QStringLiteral("method")).toString() == QLatin1String("completion-contextual"))
        answer(session, message.value(QStringLiteral("data")).toObject());
}

// Builds an answer that repeats what was understood of the question (prompt, first image, uploaded
// file), so a client can check that each reached the service. The chat mode then decides how it is
// delivered.
void AiService::answer(Session* session, const QJsonObject& data)
{
    const QJsonObject mode = takeMode(QStringLiteral("chat"));
    const QString name = mode.value(QStringLiteral("mode")).toString();
    QString text = QStringLiteral("Answer to \"%1\"").arg(data.value(QStringLiteral("prompt")).toString());
    const QJsonArray files = data.value(QStringLiteral("files")).toArray();
    if (!files.isEmpty()) {
        const QJsonObject file = describeDataUrl(files.first());
        text += QStringLiteral(" about an image (%1, %2 bytes)")
                    .arg(file.value(QStringLiteral("mime")).toString())
                    .arg(file.value(QStringLiteral("bytes")).toInt());
    }
    if (data.contains(QStringLiteral("fileId"))) {
        const QString id = data.value(QStringLiteral("fileId")).toString();
        const QJsonObject upload = m_uploads.value(id);
        text += upload.isEmpty() ? QStringLiteral(" about the unknown file id \"%1\"").arg(id)
                                 : QStringLiteral(" about the file %1 (%2 bytes)")
                                       .arg(upload.value(QStringLiteral("name")).toString())
                                       .arg(upload.value(QStringLiteral("size")).toInt());
    }
    text += QLatin1Char('.');
    // When positive, the final length of the text: it is filled up with sentences and then cut to
    // exactly this many characters, which also shortens a longer answer.
    const int answerChars = mode.value(QStringLiteral("answerChars")).toInt(0);
    const int paragraphChars = mode.value(QStringLiteral("paragraphChars")).toInt(0);
    int paragraph = 0;
    while (text.size() < answerChars) {
        const QString sentence = QStringLiteral(" The quick brown fox jumps over the lazy dog.");
        paragraph += sentence.size();
        // The count restarts at 0 without the sentence added next. Each sentence has 45
        // characters, so with paragraphChars 100 the breaks come before the third and the sixth
        // one.
        if (paragraphChars > 0 && paragraph >= paragraphChars) {
            text += QStringLiteral("\n\n");
            paragraph = 0;
        }
        text += sentence;
    }
    if (answerChars > 0)
        text.truncate(answerChars);

    if (name == QLatin1String("silent"))
        return;
    if (name == QLatin1String("close")) {
        session->socket->close();
        return;
    }
    if (name == QLatin1String("error_string")) {
        QJsonObject failure = completion(QStringLiteral("5001"), QString(), true);
        failure.insert(QStringLiteral("msg"), QStringLiteral("model overloaded"));
        send(session, failure);
        return;
    }
    if (name == QLatin1String("empty")) {
        send(session, completion(QStringLiteral("2000"), QString(), true));
        return;
    }
    // Carries the normal text and success code in one finished frame, but with the code as a JSON
    // number.
    if (name == QLatin1String("error_number")) {
        send(session, completion(2000, text, true));
        return;
    }
    if (name == QLatin1String("big_frame")) {
        const int size = mode.value(QStringLiteral("size")).toInt(10 * 1024 * 1024);
        send(session, completion(QStringLiteral("2000"), QString(size, QLatin1Char('x')), true));
        return;
    }
    // Read as a double because toInt would fall back to its default for a size beyond the int
    // range.
    if (name == QLatin1String("huge_frame")) {
        sendHugeFrame(session, static_cast<qint64>(mode.value(QStringLiteral("size")).toDouble(100.0 * 1024 * 1024)));
        return;
    }
    // Written beneath the QWebSocket, whose text messages are made from a QString and so come out
    // as valid UTF-8.
    if (name == QLatin1String("bad_utf8")) {
        // An unmasked text frame whose bytes are not UTF-8.
        QSslSocket* raw = m_chatSockets.value(session->socket->peerPort());
        if (raw)
            raw->write(QByteArray::fromHex("8104") + QByteArray::fromHex("61c32862"));
        return;
    }
    // These three send a stray message first and then go on to the ordinary streamed answer, so a
    // client has to get past it.
    if (name == QLatin1String("non_json"))
        session->socket->sendTextMessage(QStringLiteral("this is not JSON {"));
    else if (name == QLatin1String("array"))
        session->socket->sendTextMessage(QStringLiteral("[1,2,3]"));
    else if (name == QLatin1String("unknown_method"))
        send(session, QJsonObject{{QStringLiteral("method"), QStringLiteral("brandNewThing")}});
    const int chunks = mode.value(QStringLiteral("chunks")).toInt(5);
    // Kept on the session because stream() reads them again at each step. Both are set for each
    // streamed answer, or an earlier "no_done" would carry over to the next one.
    session->setProperty("chunkDelayMs", mode.value(QStringLiteral("chunkDelayMs")).toInt(5));
    session->setProperty("noDone", name == QLatin1String("no_done"));
    stream(session, splitInto(text, chunks), 0);
}

// Sends the pieces from index on, and between two of them returns to the event loop through a
// timer. Five pieces at 5 ms go out with four waits; the last carries is_done unless noDone is
// set.
void AiService::stream(Session* session, const QStringList& pieces, int index)
{
    const int delay = session->property("chunkDelayMs").toInt();
    const bool withDone = !session->property("noDone").toBool();
    // Without a delay the whole answer goes out at once, as a fast service's would.
    for (; index < pieces.size(); ++index) {
        const bool last = index == pieces.size() - 1;
        send(session, completion(QStringLiteral("2000"), pieces.at(index), last && withDone));
        if (delay > 0 && !last) {
            QTimer::singleShot(delay, Qt::PreciseTimer, session, [this, session, pieces, index] { stream(session, pieces, index + 1); });
            return;
        }
    }
}

// One answer frame of `size` bytes, written straight to the connection as the
// client reads it, so that the stand-in never holds it whole: its head
// announces the size, and a client that refuses it closes before the rest.
void AiService::sendHugeFrame(Session* session, qint64 size)
{
    // Nothing is sent or logged when the connection is no longer in the map, for example after
    // drop-chat cleared it.
    QSslSocket* raw = m_chatSockets.value(session->socket->peerPort());
    if (!raw)
        return;
    // A heartbeat written in between would land inside the frame.
    if (session->heartbeat)
        session->heartbeat->stop();
    const QByteArray head = R"({"method":"completionResult","code":"2000","data":{"is_done":true,"content":")";
    const QByteArray tail = R"("}})";
    // A WebSocket header for a final, unmasked text frame whose length follows in eight bytes,
    // highest first: 104857600 is written as 00 00 00 00 06 40 00 00.
    QByteArray frame("\x81\x7f", 2);
    for (int shift = 56; shift >= 0; shift -= 8)
        frame += static_cast<char>((size >> shift) & 0xff);
    frame += head;
    raw->write(frame);
    // The filler is what remains of size after head and tail, so size has to exceed the two
    // together. The counter is shared because connect() stores a copy of the lambda, and both
    // copies must count down the same number.
    auto left = std::make_shared<qint64>(size - head.size() - tail.size());
    auto feed = [raw, left, tail] {
        constexpr qint64 kPiece = 1024 * 1024;
        // Stops adding once 4 MiB are waiting, so less than 5 MiB is queued here however large the
        // frame is.
        while (*left > 0 && raw->encryptedBytesToWrite() + raw->bytesToWrite() < 4 * kPiece
               && raw->state() == QAbstractSocket::ConnectedState) {
            const qint64 piece = qMin(kPiece, *left);
            raw->write(QByteArray(static_cast<int>(piece), 'x'));
            *left -= piece;
            // Reached once, with the last filler; after that the loop condition keeps later
            // signals from writing anything.
            if (*left == 0)
                raw->write(tail);
        }
    };
    // Each write that leaves the socket asks for more, and the direct call below starts the chain.
    // With the session as context, feeding ends when it is deleted.
    connect(raw, &QSslSocket::encryptedBytesWritten, session, feed);
    feed();
    // Logged once feeding has begun, so the entry does not tell whether the client took the whole
    // frame.
    log(QJsonObject{{QStringLiteral("kind"), QStringLiteral("huge_frame")}, {QStringLiteral("size"), size}});
}
