#pragma once

#include "localcloud/api.h"
#include "localcloud/failurerules.h"
#include "localcloud/requestlog.h"
#include "localcloud/translateservice.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class CloudStore;

namespace httplib {
struct Request;
struct Response;
class ContentReader;
class SSLServer;
}

// HTTPS on one loopback port. Connections are served on a pool of threads;
// each request is read whole (bounded), logged, checked against the injected
// failures and then handed to the store on the main thread.
class CloudServer
{
public:
    // Bodies beyond this are refused with 413 before anything is stored.
    static constexpr qint64 kMaxBody = 64LL * 1024 * 1024;

    CloudServer(const QString& dataDir, CloudStore* store, bool testApi);
    ~CloudServer();

    bool listen(const QString& address, int port, QString* error);
    int port() const { return m_port; }
    QString baseUrl() const { return m_baseUrl; }

    // Stops accepting, ends hanging requests and waits for the connection
    // threads on a thread of its own, then calls `done` there. The main
    // thread keeps serving store calls meanwhile.
    void shutdown(std::function<void()> done);
    void wait();

private:
    void serve(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader);
    void serveTest(const ApiRequest& request, httplib::Response& res);
    ApiResponse callStore(const ApiRequest& request, bool test);
    // Returns true when the failure has answered (or dropped) the request.
    bool applyFailure(const FailureRule& rule, const httplib::Request& req, httplib::Response& res);
    void waitForClientOrStop(const httplib::Request& req);
    // The socket of the request's connection, or -1.
    static int connectionSocket(const httplib::Request& req);
    void pause(int milliseconds);
    void closeConnections();

    QString m_dataDir;
    CloudStore* m_store;
    bool m_testApi;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_listener;
    std::thread m_stopper;
    std::atomic<bool> m_stopping{false};
    int m_port = 0;
    QString m_baseUrl;
    RequestLog m_log;
    FailureRules m_rules;
    TranslateService m_translate;
};
