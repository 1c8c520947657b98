#include "localcloud/cloudserver.h"

#include "localcloud/cloudstore.h"
#include "localcloud/multipart.h"

#include <httplib.h>

#include <QDir>
#include <QHostAddress>
#include <QJsonDocument>
#include <QMetaObject>
#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>

#include <openssl/ssl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>

namespace {

// Where a multipart content type waits while the library reads the body.
const char* const kPutAsideType = "X-Localcloud-Content-Type";

// Enough threads that a few hanging requests never starve the others.
constexpr size_t kThreads = 48;

// Answers from this size on are written straight from their body, in pieces
// of kWrittenPiece.
constexpr int kCopiedBody = 256 * 1024;
constexpr size_t kWrittenPiece = 1024 * 1024;

int portOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return 0;
}

QByteArray toBytes(const std::string& s)
{
    return QByteArray(s.data(), int(s.size()));
}

std::string toStd(const QByteArray& b)
{
    return std::string(b.constData(), size_t(b.size()));
}

void setJson(httplib::Response& res, const QJsonObject& object, int status = 200)
{
    res.status = status;
    res.set_content(toStd(QJsonDocument(object).toJson(QJsonDocument::Compact)), "application/json;charset=UTF-8");
}

// The answer to a request. With `atHalf`, the body stops half-way and
// atHalf decides: true goes on with the rest, false closes the connection
// while the head still promises the whole body (a download cut off).
void writeResponse(const ApiResponse& out, httplib::Response& res, const std::function<bool()>& atHalf = {})
{
    res.status = out.status;
    for (const auto& h : out.headers)
        res.set_header(toStd(h.first), toStd(h.second));
    const std::string type = out.contentType.isEmpty() ? std::string("application/octet-stream")
                                                       : toStd(out.contentType);
    if (out.filePath.isEmpty() && out.body.size() < kCopiedBody && !atHalf) {
        res.set_content(out.body.constData(), size_t(out.body.size()), type);
        return;
    }
    std::shared_ptr<std::ifstream> stream;
    size_t size = size_t(out.body.size());
    if (!out.filePath.isEmpty()) {
        // Streamed from the file as it was when the request came: a new upload
        // replaces the file by a rename and leaves this one whole.
        stream = std::make_shared<std::ifstream>(out.filePath.toStdString(), std::ios::binary);
        if (!*stream) {
            res.status = 404;
            res.set_content("no such content", "text/plain");
            return;
        }
        stream->seekg(0, std::ios::end);
        size = size_t(stream->tellg());
    }
    auto half = std::make_shared<size_t>(atHalf ? size / 2 : size);
    // A long answer (a library's pull) is written from the body itself: a
    // copy of tens of megabytes costs more than writing it out.
    const QByteArray body = out.body;
    res.set_content_provider(size, type, [stream, body, half, atHalf, size](size_t offset, size_t length,
                                                                          httplib::DataSink& sink) {
        if (offset >= *half) {
            if (!atHalf())
                return false;
            *half = size;
        }
        const size_t want = std::min({length, kWrittenPiece, *half - offset});
        if (!stream)
            return sink.write(body.constData() + offset, want);
        char buffer[64 * 1024];
        stream->seekg(std::streamoff(offset));
        stream->read(buffer, std::streamsize(std::min(want, sizeof buffer)));
        const std::streamsize got = stream->gcount();
        if (got <= 0)
            return false;
        return sink.write(buffer, size_t(got));
    });
}

} // namespace

CloudServer::CloudServer(const QString& dataDir, CloudStore* store, bool testApi)
    : m_dataDir(dataDir)
    , m_store(store)
    , m_testApi(testApi)
    , m_translate(dataDir)
{
    const std::string cert = (dataDir + QStringLiteral("/server.pem")).toStdString();
    const std::string key = (dataDir + QStringLiteral("/server.key")).toStdString();
    m_server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    m_server->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    m_server->set_payload_max_length(size_t(kMaxBody));
    m_server->set_read_timeout(30);
    m_server->set_write_timeout(30);
    // An answer's head and body are two writes; held back by Nagle, the body
    // would wait for the client's delayed acknowledgement (about 40 ms).
    m_server->set_tcp_nodelay(true);
    // The library would take multipart bodies apart itself, by rules of its
    // own for boundaries and file names, and hand a plain reader nothing.
    // The service must see such a body as it was sent, so the content type
    // is put aside before routing (the request object is the library's own,
    // not const; only the handler's view of it is) and restored in serve().
    m_server->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        auto& request = const_cast<httplib::Request&>(req);
        request.headers.erase(kPutAsideType); // only ever ours
        const std::string type = request.get_header_value("Content-Type");
        if (type.size() >= 19 && strncasecmp(type.c_str(), "multipart/form-data", 19) == 0) {
            request.headers.erase("Content-Type");
            request.headers.emplace("Content-Type", "application/octet-stream");
            request.headers.emplace(kPutAsideType, type);
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    m_server->Get(".*", [this](const httplib::Request& req, httplib::Response& res) { serve(req, res, nullptr); });
    m_server->Post(".*", [this](const httplib::Request& req, httplib::Response& res,
                                const httplib::ContentReader& reader) { serve(req, res, &reader); });
}

CloudServer::~CloudServer()
{
    if (!m_stopper.joinable() && m_listener.joinable()) {
        m_stopping = true;
        m_server->stop();
    }
    wait();
}

bool CloudServer::listen(const QString& address, int port, QString* error)
{
    if (!m_server->is_valid()) {
        *error = QStringLiteral("cannot load the server certificate or key from ") + m_dataDir;
        return false;
    }
    const std::string host = address.toStdString();
    if (QHostAddress(address).protocol() == QAbstractSocket::IPv6Protocol)
        m_server->set_address_family(AF_INET6);
    if (port == 0) {
        m_port = m_server->bind_to_any_port(host);
    } else if (m_server->bind_to_port(host, port)) {
        m_port = port;
    }
    if (m_port <= 0) {
        *error = QStringLiteral("cannot listen on %1 port %2 (in use?)").arg(address).arg(port);
        return false;
    }
    const QString shownHost = address.contains(QLatin1Char(':')) ? QLatin1Char('[') + address + QLatin1Char(']') : address;
    m_baseUrl = QStringLiteral("https://%1:%2/").arg(shownHost).arg(m_port);
    m_listener = std::thread([this] { m_server->listen_after_bind(); });
    return true;
}

void CloudServer::shutdown(std::function<void()> done)
{
    if (m_stopper.joinable())
        return;
    m_stopping = true;
    m_stopper = std::thread([this, done] {
        m_server->stop();
        closeConnections();
        if (m_listener.joinable())
            m_listener.join();
        done();
    });
}

void CloudServer::closeConnections()
{
    // Idle keep-alive connections would otherwise wait out their time: every
    // socket still on our port is shut (the listening one is closed already).
    QDir fds(QStringLiteral("/proc/self/fd"));
    const QStringList entries = fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isNumber = false;
        const int fd = entry.toInt(&isNumber);
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (isNumber && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0
            && portOf(address) == m_port)
            ::shutdown(fd, SHUT_RDWR);
    }
}

void CloudServer::wait()
{
    if (m_stopper.joinable())
        m_stopper.join();
    if (m_listener.joinable())
        m_listener.join();
}

void CloudServer::pause(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!m_stopping && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int CloudServer::connectionSocket(const httplib::Request& req)
{
    if (req.ssl)
        return SSL_get_fd(req.ssl);
    // This build of the library does not hand the TLS session over: find the
    // socket by the connection's two ends.
    QDir fds(QStringLiteral("/proc/self/fd"));
    const QStringList entries = fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isNumber = false;
        const int fd = entry.toInt(&isNumber);
        if (!isNumber)
            continue;
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localLength = sizeof local;
        socklen_t peerLength = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0
            || ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
            continue;
        if (portOf(local) == req.local_port && portOf(peer) == req.remote_port)
            return fd;
    }
    return -1;
}

void CloudServer::waitForClientOrStop(const httplib::Request& req)
{
    const int fd = connectionSocket(req);
    while (!m_stopping) {
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        pollfd p{fd, POLLRDHUP, 0};
        if (::poll(&p, 1, 100) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)))
            return; // the client gave up
    }
}

bool CloudServer::applyFailure(const FailureRule& rule, const httplib::Request& req, httplib::Response& res)
{
    switch (rule.mode) {
    case FailureRule::Delay:
        pause(rule.delayMs);
        return false;
    case FailureRule::Http:
        res.status = rule.httpStatus;
        res.set_content(rule.body.isEmpty() ? std::string("injected failure") : rule.body.toStdString(), "text/plain");
        return true;
    case FailureRule::StatusFalse:
        setJson(res, QJsonObject{{QStringLiteral("status"), false},
                                 {QStringLiteral("code"), rule.code},
                                 {QStringLiteral("msg"), rule.msg},
                                 {QStringLiteral("data"), QJsonValue(QJsonValue::Null)}});
        return true;
    case FailureRule::InvalidJson:
        res.status = 200;
        res.set_content("{\"status\": true, \"data\": [", "application/json;charset=UTF-8");
        return true;
    case FailureRule::Empty:
        res.status = 200;
        res.set_content("", "application/octet-stream");
        return true;
    case FailureRule::Hold: {
        // Answered as usual once the test clears the failures: lets a test
        // decide exactly when an answer may arrive.
        const quint64 held = m_rules.generation();
        while (!m_stopping && m_rules.generation() == held)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return false;
    }
    case FailureRule::Cut:
    case FailureRule::Pause:
        return false; // answered, then stopped half-way, once carried out
    case FailureRule::Endless:
        // A download that never ends: pieces for as long as the client takes
        // them.
        res.status = 200;
        res.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
            static const std::string piece(64 * 1024, 'Q');
            if (m_stopping)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return sink.write(piece.data(), piece.size());
        });
        return true;
    case FailureRule::Reply:
        res.status = 200;
        res.set_content(rule.body.toStdString(), "application/json;charset=UTF-8");
        return true;
    case FailureRule::Hang:
        waitForClientOrStop(req);
        [[fallthrough]];
    case FailureRule::Drop:
        // Closed under the library's feet: the client sees the connection
        // end without any answer.
        if (const int fd = connectionSocket(req); fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
        res.status = 500;
        return true;
    }
    return false;
}

ApiResponse CloudServer::callStore(const ApiRequest& request, bool test)
{
    struct Pending
    {
        std::mutex mutex;
        std::condition_variable ready;
        bool done = false;
        ApiResponse response;
    };
    auto pending = std::make_shared<Pending>();
    CloudStore* store = m_store;
    QMetaObject::invokeMethod(
        m_store,
        [store, pending, request, test] {
            ApiResponse response = test ? store->handleTest(request) : store->handle(request);
            std::lock_guard<std::mutex> lock(pending->mutex);
            pending->response = std::move(response);
            pending->done = true;
            pending->ready.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(pending->mutex);
    // The main thread serves store calls until the connection threads are
    // gone; the bound only keeps a wedged shutdown from waiting for ever.
    int waitedWhileStopping = 0;
    while (!pending->ready.wait_for(lock, std::chrono::milliseconds(100), [&] { return pending->done; })) {
        if (m_stopping && ++waitedWhileStopping > 100)
            return ApiResponse::text(503, QStringLiteral("shutting down"));
    }
    return pending->response;
}

void CloudServer::serve(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader)
{
    ApiRequest request;
    request.method = toBytes(req.method);
    request.path = QString::fromUtf8(toBytes(req.path));
    while (request.path.startsWith(QLatin1Char('/')))
        request.path.remove(0, 1);
    for (const auto& p : req.params)
        request.query.insert(QString::fromUtf8(toBytes(p.first)), QString::fromUtf8(toBytes(p.second)));
    const bool putAside = req.has_header(kPutAsideType);
    for (const auto& h : req.headers) {
        // The library files the connection's addresses among the headers.
        if (h.first == "REMOTE_ADDR" || h.first == "REMOTE_PORT" || h.first == "LOCAL_ADDR"
            || h.first == "LOCAL_PORT" || h.first == kPutAsideType || (putAside && h.first == "Content-Type"))
            continue;
        request.headers.append({toBytes(h.first), toBytes(h.second)});
    }
    request.contentType = toBytes(req.get_header_value(putAside ? kPutAsideType : "Content-Type"));
    if (putAside)
        request.headers.append({"Content-Type", request.contentType});
    request.baseUrl = m_baseUrl;
    const bool test = request.path.startsWith(QLatin1String("__test/"));

    QByteArray body;
    bool tooLarge = false;
    bool complete = true;
    if (reader) {
        // Qt writes a request's head and body apart and holds each small
        // write back until the one before is acknowledged: acknowledge at
        // once, here and after every piece of the body, instead of after the
        // 40 ms delayed-acknowledgement timer.
        const int fd = req.ssl ? SSL_get_fd(req.ssl) : -1;
        const auto acknowledge = [fd] {
            const int on = 1;
            if (fd >= 0)
                ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
        };
        acknowledge();
        complete = (*reader)([&](const char* data, size_t length) {
            acknowledge();
            if (body.size() + qint64(length) > kMaxBody) {
                tooLarge = true;
                return false;
            }
            body.append(data, int(length));
            return true;
        });
    } else {
        body = toBytes(req.body);
    }
    if (!complete) {
        // Nothing of a body that was too large or cut short is kept; the
        // connection closes after the answer.
        const int status = tooLarge || res.status == 413 ? 413 : 400;
        if (!test)
            m_log.add(request, status == 413 ? QStringLiteral("body too large") : QStringLiteral("body incomplete"));
        res.status = status;
        res.set_header("Connection", "close");
        res.set_content(status == 413 ? "body too large" : "body incomplete", "text/plain");
        return;
    }
    request.body = body;
    if (Multipart::isMultipart(request.contentType)) {
        request.multipart = true;
        if (!Multipart::parse(request.contentType, body, &request.parts, &request.multipartError))
            request.parts.clear();
    } else if (!body.isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        if (error.error == QJsonParseError::NoError)
            request.json = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }

    if (test) {
        if (!m_testApi) {
            res.status = 404;
            res.set_content("the test routes are off", "text/plain");
            return;
        }
        serveTest(request, res);
        return;
    }
    if (request.path == QLatin1String("localcloud/status")) {
        setJson(res, QJsonObject{{QStringLiteral("service"), QStringLiteral("quorlix-localcloud")}});
        return;
    }

    // Counted out when the handler returns, before the answer is written:
    // a client that waits for one answer before it sends the next request
    // never finds its earlier request still counted.
    m_log.add(request, QString(), m_log.enter(request.path));
    const auto leave = qScopeGuard([&] { m_log.leave(request.path); });
    QString uploadedName;
    for (const FormPart& part : qAsConst(request.parts)) {
        if (part.name == "file" && part.hasFilename)
            uploadedName = QString::fromUtf8(part.filename);
    }
    FailureRule rule;
    const bool failing = m_rules.take(request.path, uploadedName, &rule);
    if (failing && !rule.afterProcessing && applyFailure(rule, req, res))
        return;
    // The translation service keeps no state: it answers on this thread.
    const ApiResponse out = TranslateService::claims(request) ? m_translate.handle(request) : callStore(request, false);
    if (failing && rule.afterProcessing && applyFailure(rule, req, res))
        return;
    std::function<bool()> atHalf;
    if (failing && rule.mode == FailureRule::Cut)
        atHalf = [] { return false; };
    if (failing && rule.mode == FailureRule::Pause) {
        // Half the body, then the rest once the test clears the failures:
        // a download caught in the middle for as long as the test needs.
        atHalf = [this, held = m_rules.generation()] {
            while (!m_stopping && m_rules.generation() == held)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return !m_stopping;
        };
    }
    writeResponse(out, res, atHalf);
}

void CloudServer::serveTest(const ApiRequest& request, httplib::Response& res)
{
    const QString& path = request.path;
    if (path == QLatin1String("__test/requests")) {
        bool ok = false;
        qint64 since = request.query.value(QStringLiteral("since")).toLongLong(&ok);
        setJson(res, m_log.since(ok ? since : 0));
        return;
    }
    if (path == QLatin1String("__test/clear-requests")) {
        m_log.clear();
        setJson(res, QJsonObject{{QStringLiteral("ok"), true}});
        return;
    }
    if (path == QLatin1String("__test/fail")) {
        QString error;
        if (!request.json.isObject() || !m_rules.set(request.json.toObject(), &error)) {
            setJson(res,
                    QJsonObject{{QStringLiteral("ok"), false},
                                {QStringLiteral("error"), error.isEmpty() ? QStringLiteral("a JSON object is expected") : error}},
                    400);
            return;
        }
        setJson(res, QJsonObject{{QStringLiteral("ok"), true}});
        return;
    }
    if (path == QLatin1String("__test/clear-failures")) {
        m_rules.clear();
        setJson(res, QJsonObject{{QStringLiteral("ok"), true}});
        return;
    }
    writeResponse(callStore(request, true), res);
}
