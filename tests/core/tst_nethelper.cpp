/*
 * Exercises the network layer against a local TLS server with certificates made for the run. A
 * test starts a request on the shared m_NetHelper, HttpsServer records it and answers by path, and
 * the outcome comes back as signals of the Helper singleton, which signal spies collect by
 * address. Since a spy alone cannot show that a second signal will not follow, tests wait for the
 * first one, then for the network to go quiet, and only then count. Trust, timeout, probe table,
 * recorded requests and the log offset are shared state that init resets before each test; limits
 * and folders changed by single tests are put back by scope guards.
 */
#include "core/helper.h"
#include "core/helperglobals.h"
#include "core/loghelper.h"
#include "core/nethelper.h"
#include "core/netutils.h"
#include "core/syshelper.h"
#include "tests/support/smalldisk.h"
#include "tests/support/testsupport.h"

#include <QBuffer>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Milliseconds. The same value is the upper bound of the waits and the transfer timeout that init
// sets for ordinary tests.
constexpr int kWait = 20000;

// One request as the server understood it. The path keeps its query, and the header names are
// lowered so that look-ups need not care how the client spelled them.
struct Recorded {
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// The 4 by 3 size is what the "image" row of loadNetPic expects of the decoded pixmap, so the two
// must change together.
QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A small HTTPS/1.1 server on 127.0.0.1 that records what it receives and
// answers by path: "/missing" 404, "/image" a PNG, "/text" plain words,
// "/file" binary bytes, "/slow" after a pause, "/never" not at all; paths
// ending "/big" 3 MB, "/announced" a length of 600 MB and then nothing,
// "/endless" pieces for as long as they are taken (up to 64 MB); anything
// else "ok <path>".
class HttpsServer : public QTcpServer
{
public:
    HttpsServer(const QSslCertificate& cert, const QSslKey& key)
        : m_cert(cert)
        , m_key(key)
    {
        // Port 0 lets the system choose a free one, so a test can run a second server beside the
        // shared one. The constructor cannot report failure; callers check isListening().
        listen(QHostAddress::LocalHost, 0);
    }

    QString url(const QString& path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }

    // In order of arrival. The shared server's list is emptied by init, which lets tests compare
    // its size with the number of requests they made.
    QList<Recorded> requests;

    // The length is given because the NUL inside would end the string early: 4 + 1 + 7 + 1 = 13
    // bytes. The last byte is not valid UTF-8, so a detour through text would change the content
    // and show.
    static QByteArray fileBytes() { return QByteArray("file\0content\xff", 13); }
    static constexpr int kBigBytes = 3 * 1024 * 1024;

protected:
    // Takes over the raw descriptor before QTcpServer wraps it in a plain socket. The signals are
    // connected before the handshake starts, so readFrom sees the first decrypted bytes.
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(m_cert);
        socket->setPrivateKey(m_key);
        // The server asks its clients for no certificate; the verification under test is the
        // client's.
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // The buffers are keyed by socket address, which a later socket may get again. Dropping
        // the entry keeps it from starting with the old one's leftover bytes.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
        socket->startServerEncryption();
    }

private:
    // Bytes arrive in pieces that need not match requests, so they are gathered per socket, and a
    // request is taken out once its headers and body are complete. An unfinished rest stays in the
    // buffer for the next readyRead.
    void readFrom(QSslSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        // One kept-alive connection may hold several requests in its buffer; the loop runs until
        // what is left is not a whole one.
        for (;;) {
            const int end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Recorded r;
            // Splitting at the line feed leaves the carriage return on each line, which trimmed()
            // removes. "POST /post HTTP/1.1" then gives "POST" and "/post"; value() yields an
            // empty string where a line is too short.
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            r.method = first.value(0);
            r.path = first.value(1);
            for (int i = 1; i < lines.size(); ++i) {
                const int colon = lines[i].indexOf(':');
                if (colon > 0)
                    r.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                     lines[i].mid(colon + 1).trimmed());
            }
            // A request without this header, such as a plain GET, counts as length 0 and is
            // complete at the blank line.
            const int length = r.headers.value("content-length").toInt();
            // The 4 is the blank-line marker itself. With end at 100 and a body of "{}", 106 bytes
            // must be there before the request can be taken.
            if (buffer.size() < end + 4 + length)
                return;
            r.body = buffer.mid(end + 4, length);
            buffer.remove(0, end + 4 + length);
            requests << r;
            answer(socket, r.path);
        }
    }

    static void send(QSslSocket* socket, const QByteArray& status, const QByteArray& type,
                     const QByteArray& body)
    {
        // The exact length tells the client where the body ends, which is what allows the
        // connection to stay open for the next request.
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type
                      + "\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\nConnection: keep-alive\r\n\r\n" + body);
    }

    void answer(QSslSocket* socket, const QByteArray& target)
    {
        const QByteArray path = target.split('?').first(); // routes ignore the query
        if (path == "/never")
            return;
        if (path.endsWith("/big")) {
            send(socket, "200 OK", "application/json", QByteArray(kBigBytes, ' '));
            return;
        }
        if (path.endsWith("/announced")) {
            // Only one byte of the body is sent, so a client can learn of the size from the header
            // alone. A refusal that waited for the bytes would not come before the timeout.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 600000000\r\n\r\n{");
            return;
        }
        if (path.endsWith("/endless")) {
            // Without a length the body ends when the connection does, so the client has to count
            // what arrives to notice that it is too much.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
            // Shared because connect stores its own copy of the lambda: the first direct call and
            // the later signal-driven ones must add to the same count.
            auto sent = std::make_shared<qint64>(0);
            const auto more = [socket, sent] {
                constexpr qint64 kPiece = 64 * 1024;
                // The upper bound is 1024 pieces of 64 KB. Closing the connection there ends the
                // body for a client that never refused it.
                if (*sent >= 64 * 1024 * 1024) {
                    socket->disconnectFromHost();
                    return;
                }
                // Writes only while less than 256 KB is queued, counting both plain and encrypted
                // bytes. A slow client thus holds the sender back instead of letting the queue
                // grow to the full 64 MB.
                if (socket->encryptedBytesToWrite() + socket->bytesToWrite() < 4 * kPiece) {
                    *sent += kPiece;
                    socket->write(QByteArray(int(kPiece), ' '));
                }
            };
            // Each batch of encrypted bytes handed on asks for the next piece, and the call below
            // starts the chain. The socket as context ends the connection when the client has
            // gone.
            connect(socket, &QSslSocket::encryptedBytesWritten, socket, more);
            more();
            return;
        }
        if (path == "/slow") {
            // The client may hang up during the 300 ms, and the socket then deletes itself; the
            // guarded pointer turns that into no answer.
            QPointer<QSslSocket> s(socket);
            QTimer::singleShot(300, this, [s] {
                if (s)
                    send(s, "200 OK", "text/plain", "slow");
            });
        } else if (path == "/missing") {
            send(socket, "404 Not Found", "text/plain", "no such thing");
        } else if (path == "/image") {
            send(socket, "200 OK", "image/png", pngBytes());
        } else if (path == "/text") {
            send(socket, "200 OK", "text/plain", "plain words, no picture");
        } else if (path == "/file") {
            send(socket, "200 OK", "application/octet-stream", fileBytes());
        } else {
            send(socket, "200 OK", "text/plain", "ok " + path);
        }
    }

    QSslCertificate m_cert;
    QSslKey m_key;
    QHash<QSslSocket*, QByteArray> m_buffers;
};

// The address is the first argument of the signals spied on this way. Matching it exactly keeps
// replies to other requests out of the count.
int countFor(const QSignalSpy& spy, const QString& url)
{
    int n = 0;
    for (const QList<QVariant>& args : spy)
        n += args.value(0).toString() == url ? 1 : 0;
    return n;
}

QList<QVariant> argsFor(const QSignalSpy& spy, const QString& url)
{
    for (const QList<QVariant>& args : spy)
        if (args.value(0).toString() == url)
            return args;
    return {};
}

// Returns at the first matching signal, or false after kWait. It says nothing about a second one,
// so tests that check for exactly one also wait for networkQuiet.
bool waitFor(const QSignalSpy& spy, const QString& url)
{
    return QTest::qWaitFor([&] { return countFor(spy, url) > 0; }, kWait);
}

// Needs the openssl program on the search path. A program that cannot start, runs beyond 60
// seconds, crashes or exits with an error gives false, and its error output goes to the test log.
bool runOpenssl(const QString& dir, const QStringList& args)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start(QStringLiteral("openssl"), args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning() << "openssl" << args << process.readAllStandardError();
        return false;
    }
    return true;
}

} // namespace

// The certificates and the server are made once for the whole run, as key generation is slow.
// Tests share them and the global m_NetHelper, so whatever a test changes there has to be undone
// by init, cleanup or the test itself.
class TestNetHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tlsVerification_data();
    void tlsVerification();
    void everyReplyOnce_data();
    void everyReplyOnce();
    void bytesWithoutTextListeners_data();
    void bytesWithoutTextListeners();
    void replyFinishingInNestedLoop();
    void unreachableAfterFailure_data();
    void unreachableAfterFailure();
    void postBody_data();
    void postBody();
    void defaultRequestHeadersStick();
    void multipartPost();
    void loadNetFile_data();
    void loadNetFile();
    void loadNetPic_data();
    void loadNetPic();
    void transferTimeoutEndsSilentServer();
    void replySizeLimits_data();
    void replySizeLimits();
    void answersKeptBesideLibrary_data();
    void answersKeptBesideLibrary();
    void redactedUrls_data();
    void redactedUrls();
    void logsKeepQueriesOut();
    void managerMadeAtFirstRequest();

private:
    QString logSinceStart() const;

    QTemporaryDir m_dir;
    QString m_caPath;
    QSslCertificate m_caSignedCert;
    QSslKey m_caSignedKey;
    QSslCertificate m_selfSignedCert;
    QSslKey m_selfSignedKey;
    std::unique_ptr<HttpsServer> m_server;
    // Size of the log file when the current test began. The file is shared by the whole run, and
    // logSinceStart reads from here on.
    qint64 m_logOffset = 0;
};

void TestNetHelper::initTestCase()
{
    QVERIFY(QSslSocket::supportsSsl());
    QVERIFY(m_dir.isValid());
    const QString certs = m_dir.path() + QStringLiteral("/certs");
    QVERIFY(QDir().mkpath(certs));

    // A test CA, a server certificate for 127.0.0.1 signed by it, and a
    // self-signed one that no configuration trusts.
    QVERIFY(runOpenssl(certs, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key",
                               "-out", "ca.pem", "-days", "3", "-subj", "/CN=Quorlix Test CA"}));
    // Makes the server's key and signing request only; the certificate comes from the signing step
    // below, which needs the CA files and the extension file to exist already.
    QVERIFY(runOpenssl(certs, {"req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout",
                               "server.key", "-out", "server.csr", "-subj",
                               "/CN=Quorlix Test Server"}));
    // The extensions are supplied at signing. The IP entry is what host checking compares with the
    // address in the test URLs; the common name does not carry it.
    QVERIFY(QxTest::writeFile(certs + "/server.ext",
                              "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                              "keyUsage=digitalSignature,keyEncipherment\n"
                              "extendedKeyUsage=serverAuth\n"));
    QVERIFY(runOpenssl(certs, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey",
                               "ca.key", "-CAcreateserial", "-out", "server.pem", "-days", "3",
                               "-extfile", "server.ext"}));
    // It names the right address as well, so a client that refuses it does so for lack of trust
    // and not for a wrong host.
    QVERIFY(runOpenssl(certs, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                               "self.key", "-out", "self.pem", "-days", "3", "-subj",
                               "/CN=Quorlix Untrusted", "-addext", "subjectAltName=IP:127.0.0.1"}));

    m_caPath = certs + "/ca.pem";
    m_caSignedCert = QSslCertificate(QxTest::readFile(certs + "/server.pem"));
    m_caSignedKey = QSslKey(QxTest::readFile(certs + "/server.key"), QSsl::Rsa);
    m_selfSignedCert = QSslCertificate(QxTest::readFile(certs + "/self.pem"));
    m_selfSignedKey = QSslKey(QxTest::readFile(certs + "/self.key"), QSsl::Rsa);
    // Reading a damaged or missing PEM gives a null object rather than an error, which would
    // otherwise surface much later as a failed handshake.
    QVERIFY(!m_caSignedCert.isNull() && !m_caSignedKey.isNull());
    QVERIFY(!m_selfSignedCert.isNull() && !m_selfSignedKey.isNull());

    LogHelper::setLogPath(m_dir.path() + QStringLiteral("/logs"));
    LogHelper::LogConfig config;
    config.isRecord2File = true;
    config.logLevel = LogHelper::RINFO;
    QVERIFY(LogHelper::init(config));

    const QString install = QxTest::makeInstallFolder(m_dir.path() + QStringLiteral("/install"));
    // A copy inside the install folder gives the relative path "certs/ca.pem" something to resolve
    // to in the tlsVerification row that reads the setting.
    QVERIFY(QxTest::writeFile(install + "/certs/ca.pem", QxTest::readFile(m_caPath)));
    QVERIFY(Helper::InitConf());
    QVERIFY(Helper::WriteConfIni("NetSet", "CaFiles", ""));
    QVERIFY(Helper::WriteConfIni("NetSet", "ProbeTable", ""));
    QVERIFY(Helper::ReadNetConfIni());
    // Asks for the shared manager early, since cleanup and the tests pass it on to networkQuiet.
    QVERIFY(m_NetHelper.GetQNetworkAccessManagert());

    m_server = std::make_unique<HttpsServer>(m_caSignedCert, m_caSignedKey);
    QVERIFY(m_server->isListening());
}

// Ends with the test CA as the one added file, whatever the previous test trusted. The timeout
// matters too: transferTimeoutEndsSilentServer leaves 400 ms behind.
void TestNetHelper::init()
{
    NetHelper::clearTrustedCaFiles();
    QCOMPARE(NetHelper::addTrustedCaFiles({m_caPath}), 1);
    NetHelper::setTransferTimeout(kWait);
    SysHelper::setProbeTable({});
    m_server->requests.clear();
    // Taken last, so lines logged by the resets above are not counted as the test's own.
    m_logOffset = QFileInfo(LogHelper::currentLogFile()).size();
}

// Runs after failed tests too, so a setting or header left behind by an early return does not
// reach the next test.
void TestNetHelper::cleanup()
{
    Helper::WriteConfIni("NetSet", "CaFiles", "");
    // A null value removes the header from the shared request instead of sending it empty.
    m_NetHelper.GetNetworkRequest()->setRawHeader("X-Quorlix-Token", QByteArray());
    // Let replies of a failed test finish before the next one counts signals.
    QVERIFY(QxTest::networkQuiet(m_NetHelper.GetQNetworkAccessManagert()));
}

// Gives an empty string if the log cannot be opened or positioned, so a check that a text is
// absent would then pass without having read anything.
QString TestNetHelper::logSinceStart() const
{
    QFile file(LogHelper::currentLogFile());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_logOffset))
        return {};
    return QString::fromUtf8(file.readAll());
}

void TestNetHelper::tlsVerification_data()
{
    QTest::addColumn<bool>("selfSigned");
    QTest::addColumn<QString>("trust"); // "none", "added" or "setting"
    QTest::addColumn<bool>("verified");

    QTest::newRow("CA unknown") << false << "none" << false;
    QTest::newRow("CA added") << false << "added" << true;
    QTest::newRow("CA from the setting, relative path") << false << "setting" << true;
    QTest::newRow("self-signed, CA added") << true << "added" << false;
}

void TestNetHelper::tlsVerification()
{
    QFETCH(bool, selfSigned);
    QFETCH(QString, trust);
    QFETCH(bool, verified);

    // init has already added the test CA; without this the "CA unknown" row would succeed.
    NetHelper::clearTrustedCaFiles();
    if (trust == "added") {
        QCOMPARE(NetHelper::addTrustedCaFiles({m_caPath}), 1);
    } else if (trust == "setting") {
        // The first entry names a file that does not exist and the second follows a blank. Both
        // must be coped with for the CA to be found, relative to the install folder.
        QVERIFY(Helper::WriteConfIni("NetSet", "CaFiles", "missing/none.pem; certs/ca.pem"));
        QVERIFY(Helper::ReadNetConfIni());
    }
    // A fresh server per row: no connection or session survives from a row
    // that trusted it.
    HttpsServer server(selfSigned ? m_selfSignedCert : m_caSignedCert,
                       selfSigned ? m_selfSignedKey : m_caSignedKey);
    QVERIFY(server.isListening());

    QSignalSpy inside(Helper::getInstance(), &Helper::signalInsideHttp);
    const QString url = server.url("/hello");
    QPointer<QNetworkReply> reply = m_NetHelper.HttpGet(url);
    QVERIFY(reply);
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // The error is copied while the reply is alive, because the reply is expected to be deleted
    // once it has been handled.
    connect(reply, &QNetworkReply::finished, this, [&] { error = reply->error(); });

    QVERIFY(waitFor(inside, url));
    QVERIFY(QxTest::networkQuiet(m_NetHelper.GetQNetworkAccessManagert()));
    QCOMPARE(countFor(inside, url), 1);
    const QList<QVariant> args = argsFor(inside, url);
    if (verified) {
        QCOMPARE(error, QNetworkReply::NoError);
        QCOMPARE(args.value(1).toInt(), 200);
        QCOMPARE(args.value(2).toString(), QStringLiteral("ok /hello"));
        QCOMPARE(server.requests.size(), 1);
    } else {
        QCOMPARE(error, QNetworkReply::SslHandshakeFailedError);
        // Code 0 stands for no HTTP status: the handshake failed before any answer. The server
        // correspondingly has no request on record, so nothing was sent to a peer that was not
        // verified.
        QCOMPARE(args.value(1).toInt(), 0);
        QVERIFY(!args.value(2).toString().isEmpty());
        QCOMPARE(server.requests.size(), 0);
    }
    QTRY_VERIFY(reply.isNull());

    // The blocking download follows the same rules.
    QFile file(m_dir.path() + "/tls-download.bin");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    NetUtils::loadNetFile(file, server.url("/file"));
    file.close();
    // The file was truncated on opening, so size 0 means the refused download wrote nothing.
    QCOMPARE(file.size(), verified ? qint64(HttpsServer::fileBytes().size()) : qint64(0));
}

void TestNetHelper::everyReplyOnce_data()
{
    QTest::addColumn<QString>("via"); // "get", "post" or "direct" (own request on the manager)
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("GET 200") << "get" << "/hello" << 200 << "ok /hello";
    QTest::newRow("POST 200") << "post" << "/hello" << 200 << "ok /hello";
    QTest::newRow("own request 200") << "direct" << "/hello" << 200 << "ok /hello";
    QTest::newRow("GET 404") << "get" << "/missing" << 404 << "Not Found";
    QTest::newRow("own request 404") << "direct" << "/missing" << 404 << "Not Found";
}

void TestNetHelper::everyReplyOnce()
{
    QFETCH(QString, via);
    QFETCH(QString, path);
    QFETCH(int, code);
    QFETCH(QString, text);

    QSignalSpy inside(Helper::getInstance(), &Helper::signalInsideHttp);
    QSignalSpy external(Helper::getInstance(), &Helper::signalExternalHttp);
    QSignalSpy data(Helper::getInstance(), &Helper::signalExternalHttpData);
    const QString url = m_server->url(path);
    QPointer<QNetworkReply> reply;
    if (via == "get") {
        reply = m_NetHelper.HttpGet(url);
    } else if (via == "post") {
        reply = m_NetHelper.HttpPost(url, "{}");
    } else {
        // A request built by hand does not start from the default one, so it has to be given the
        // configuration that knows the test CA. Its reply must still reach the same signals,
        // though no helper method started it.
        QNetworkRequest request{QUrl(url)};
        request.setSslConfiguration(NetHelper::tlsConfiguration());
        reply = m_NetHelper.GetQNetworkAccessManagert()->get(request);
    }
    QVERIFY(reply);

    QVERIFY(waitFor(inside, url));
    // A duplicate signal could still be on its way after the first. Counting only once nothing is
    // running makes the "exactly one" below mean something.
    QVERIFY(QxTest::networkQuiet(m_NetHelper.GetQNetworkAccessManagert()));
    QCOMPARE(countFor(inside, url), 1);
    const QList<QVariant> args = argsFor(inside, url);
    QCOMPARE(args.value(1).toInt(), code);
    // For 200 the text is the body itself. For 404 it is an error text that includes the address
    // and the server's reason, so only a part is compared.
    if (code == 200)
        QCOMPARE(args.value(2).toString(), text);
    else
        QVERIFY2(args.value(2).toString().contains(text), qPrintable(args.value(2).toString()));
    // The relay passes the same arguments on, once.
    QCOMPARE(countFor(external, url), 1);
    QCOMPARE(argsFor(external, url), args);
    // And the same reply once as bytes.
    QCOMPARE(countFor(data, url), 1);
    QCOMPARE(argsFor(data, url).value(1).toInt(), code);
    // Both forms carry the same content, for failures as well: the bytes are the UTF-8 form of the
    // text.
    QCOMPARE(argsFor(data, url).value(2).toByteArray(), args.value(2).toString().toUtf8());
    QTRY_VERIFY(reply.isNull());
}

void TestNetHelper::bytesWithoutTextListeners_data()
{
    QTest::addColumn<QString>("via");
    QTest::newRow("GET") << "get";
    QTest::newRow("POST") << "post";
}

// Nothing listens for text (the pull's own receiver takes bytes): the reply
// still arrives, whole, as bytes.
void TestNetHelper::bytesWithoutTextListeners()
{
    QFETCH(QString, via);
    // Checks the condition the test rests on. Only the bytes signal is spied on here, as a spy on
    // the text signal would itself be a listener.
    QVERIFY(!Helper::getInstance()->replyTextWanted());
    QSignalSpy data(Helper::getInstance(), &Helper::signalExternalHttpData);
    const QString url = m_server->url("/bytes");
    QPointer<QNetworkReply> reply = via == "get" ? m_NetHelper.HttpGet(url) : m_NetHelper.HttpPost(url, "{}");
    QVERIFY(reply);
    QVERIFY(waitFor(data, url));
    QVERIFY(QxTest::networkQuiet(m_NetHelper.GetQNetworkAccessManagert()));
    QCOMPARE(countFor(data, url), 1);
    QCOMPARE(argsFor(data, url).value(1).toInt(), 200);
    QCOMPARE(argsFor(data, url).value(2).toByteArray(), QByteArray("ok /bytes"));
    QTRY_VERIFY(reply.isNull());
}

// A receiver that runs its own event loop lets a second reply finish while the first is still
// being handled. The second must then wait its turn: no signal inside the loop, and exactly one
// after the receiver has returned.
void TestNetHelper::replyFinishingInNestedLoop()
{
    QSignalSpy inside(Helper::getInstance(), &Helper::signalInsideHttp);
    const QString first = m_server->url("/missing");
    const QString slow = m_server->url("/slow");
    QPointer<QNetworkReply> slowReply;
    bool nestedRan = false;
    bool slowFinishedInside = false;
    int slowSignalsInside = -1;

    // A page that answers a failed reply by waiting in its own event loop,
    // during which the next reply finishes.
    auto connection = connect(Helper::getInstance(), &Helper::signalInsideHttp, this,
                              [&](QString url, int, QString) {
        // Reacts to the failed reply alone and only once; the signal for the slow reply comes
        // through this lambda as well.
        if (url != first || nestedRan || !slowReply)
            return;
        nestedRan = true;
        QEventLoop loop;
        // Keeps the test from hanging should the slow reply never finish.
        QTimer::singleShot(kWait, &loop, &QEventLoop::quit);
        connect(slowReply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The finished signal is not repeated, so entering the loop after it has been sent would
        // wait for the timer.
        if (!slowReply->isFinished())
            loop.exec();
        slowFinishedInside = slowReply && slowReply->isFinished();
        // Counted before the receiver returns. Zero here and one at the end shows that the reply
        // was held back, not lost.
        slowSignalsInside = countFor(inside, slow);
    });

    QPointer<QNetworkReply> firstReply = m_NetHelper.HttpGet(first);
    // Set before events are processed again, so the receiver finds it. The 300 ms pause of "/slow"
    // lets the failure arrive first.
    slowReply = m_NetHelper.HttpGet(slow);
    QVERIFY(waitFor(inside, slow));
    // The lambda refers to local variables, so it must not stay connected after the test, not even
    // when a later check returns early.
    disconnect(connection);

    QVERIFY(nestedRan);
    QVERIFY(slowFinishedInside);
    QCOMPARE(slowSignalsInside, 0);
    QVERIFY(logSinceStart().contains("NetHttpReceiveReply reentrant call"));
    QVERIFY(QxTest::networkQuiet(m_NetHelper.GetQNetworkAccessManagert()));
    QCOMPARE(countFor(inside, first), 1);
    QCOMPARE(countFor(inside, slow), 1);
    QCOMPARE(argsFor(inside, slow).value(2).toString(), QStringLiteral("slow"));
    QTRY_VERIFY(firstReply.isNull() && slowReply.isNull());
}

// An unreachable network is reported only when a request fails and no probe answers either. The
// rows take away one condition at a time: a 404 with no probes gives one signal, with an answering
// probe none, and a success none.
void TestNetHelper::unreachableAfterFailure_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("probeAnswers");
    QTest::addColumn<int>("unreachableSignals");

    QTest::newRow("failure, empty probe table") << "/missing" << false << 1;
    QTest::newRow("failure, probe answers") << "/missing" << true << 0;
    QTest::newRow("success, empty probe table") << "/hello" << false << 0;
}

void TestNetHelper::unreachableAfterFailure()
{
    QFETCH(QString, path);
    QFETCH(bool, probeAnswers);
    QFETCH(int, unreachableSignals);

    // Never accepts explicitly: the system completes the connection for a listening socket, which
    // is enough for a probe that only connects.
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    if (probeAnswers)
        SysHelper::setProbeTable({{QStringLiteral("127.0.0.1"), listener.serverPort()}});

    QSignalSpy inside(Helper::getInstance(), &Helper::signalInsideHttp);
    QSignalSpy connectState(Helper::getInstance(), &Helper::signalExternalHttpConnect);
    const QString url = m_server->url(path);
    m_NetHelper.HttpGet(url);
    QVERIFY(waitFor(inside, url));
    QVERIFY(QxTest::networkQuiet(m_NetHelper.GetQNetworkAccessManagert()));
    QCOMPARE(connectState.size(), unreachableSignals);
    for (const QList<QVariant>& args : connectState)
        QCOMPARE(args.value(0).toBool(), false);
}

void TestNetHelper::postBody_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("JSON") << R"({"name":"a","n":1})" << QByteArray(R"({"name":"a","n":1})");
    QTest::newRow("non-ASCII as UTF-8")
        << QString::fromUtf8("{\"名\":\"Bär\"}") << QByteArray("{\"\xe5\x90\x8d\":\"B\xc3\xa4r\"}");
    // The text goes out only up to the NUL, so just the 4 bytes {"a" remain of it.
    QTest::newRow("cut at NUL") << (QStringLiteral("{\"a\"") + QChar(0) + QStringLiteral(":1}"))
                                << QByteArray("{\"a\"");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestNetHelper::postBody()
{
    QFETCH(QString, body);
    QFETCH(QByteArray, sent);

    QSignalSpy inside(Helper::getInstance(), &Helper::signalInsideHttp);
    const QString url = m_server->url("/post");
    m_NetHelper.HttpPost(url, body);
    QVERIFY(waitFor(inside, url));

    QCOMPARE(m_server->requests.size(), 1);
    const Recorded r = m_server->requests.first();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.headers.value("content-type"), QByteArray("application/json;charset=UTF-8"));
    // The length must count bytes, not characters: the non-ASCII row has 11 characters but 14
    // bytes, two more for the Chinese character and one more for the umlaut.
    QCOMPARE(r.headers.value("content-length").toInt(), sent.size());
    QCOMPARE(r.body, sent);
}

void TestNetHelper::defaultRequestHeadersStick()
{
    // Set on the shared default request, from which both GET and POST are expected to take their
    // headers. cleanup removes it again.
    m_NetHelper.GetNetworkRequest()->setRawHeader("X-Quorlix-Token", "t-1");
    QSignalSpy inside(Helper::getInstance(), &Helper::signalInsideHttp);
    m_NetHelper.HttpGet(m_server->url("/a"));
    m_NetHelper.HttpGet(m_server->url("/b"));
    m_NetHelper.HttpPost(m_server->url("/c"), "{}");
    QVERIFY(waitFor(inside, m_server->url("/a")));
    QVERIFY(waitFor(inside, m_server->url("/b")));
    QVERIFY(waitFor(inside, m_server->url("/c")));

    QCOMPARE(m_server->requests.size(), 3);
    QStringList paths;
    for (const Recorded& r : qAsConst(m_server->requests)) {
        paths << QString::fromLatin1(r.path);
        QCOMPARE(r.headers.value("x-quorlix-token"), QByteArray("t-1"));
    }
    // The requests may travel over parallel connections, so their order of arrival is not fixed.
    paths.sort();
    QCOMPARE(paths, QStringList({"/a", "/b", "/c"}));
}

void TestNetHelper::multipartPost()
{
    auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"a.txt\""));
    part.setBody("part body");
    multiPart->append(part);
    QPointer<QHttpMultiPart> multiPartAlive(multiPart);

    QSignalSpy inside(Helper::getInstance(), &Helper::signalInsideHttp);
    const QString url = m_server->url("/upload");
    QPointer<QNetworkReply> reply = m_NetHelper.HttpPostMultiPart(url, multiPart);
    QVERIFY(reply);
    // Ownership passes to the reply, which must keep the parts alive while they are sent. The last
    // check of the test shows that they are deleted along with it.
    QCOMPARE(multiPart->parent(), reply.data());
    QVERIFY(waitFor(inside, url));
    QCOMPARE(argsFor(inside, url).value(1).toInt(), 200);

    QCOMPARE(m_server->requests.size(), 1);
    const Recorded r = m_server->requests.first();
    const QByteArray type = r.headers.value("content-type");
    // The boundary in this header is what lets a receiver split the body, so the JSON type of the
    // default request must not be carried over.
    QVERIFY2(type.startsWith("multipart/form-data; boundary="), type.constData());
    QVERIFY(!type.contains("json"));
    QVERIFY(r.body.contains("part body"));
    // The default request keeps its own content type.
    QCOMPARE(m_NetHelper.GetNetworkRequest()->header(QNetworkRequest::ContentTypeHeader).toString(),
             QStringLiteral("application/json;charset=UTF-8"));

    QTRY_VERIFY(reply.isNull());
    QVERIFY(multiPartAlive.isNull());
}

void TestNetHelper::loadNetFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("onWorker");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("logLines");

    QTest::newRow("downloaded") << "/file" << false << HttpsServer::fileBytes() << QStringList();
    QTest::newRow("downloaded on a worker thread")
        << "/file" << true << HttpsServer::fileBytes() << QStringList();
    QTest::newRow("404 writes nothing")
        << "/missing" << false << QByteArray()
        << QStringList{"[RINFO]loadNetFile reply error:", "[RINFO]loadNetFile reply status_code:404"};
}

void TestNetHelper::loadNetFile()
{
    QFETCH(QString, path);
    QFETCH(bool, onWorker);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, logLines);

    QFile file(m_dir.path() + "/download.bin");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QString url = m_server->url(path);
    if (onWorker) {
        // The lambda holds references to the file and the address, so the thread has to be
        // finished before either is touched again.
        std::unique_ptr<QThread> worker(QThread::create([&] { NetUtils::loadNetFile(file, url); }));
        worker->start();
        // This waits by processing events, not by blocking: the server lives on this thread and
        // could not answer a blocked one. The direct call below relies on loadNetFile keeping
        // events going for the same reason.
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), kWait);
    } else {
        NetUtils::loadNetFile(file, url);
    }
    file.close();
    QCOMPARE(QxTest::readFile(file.fileName()), content);

    const QString log = logSinceStart();
    int at = 0;
    for (const QString& line : logLines) {
        // Each search starts where the previous line was found, so the lines must appear in the
        // listed order, though others may stand between them.
        at = log.indexOf(line, at);
        QVERIFY2(at >= 0, qPrintable(line + " not found in: " + log));
    }
    if (logLines.isEmpty())
        QVERIFY2(!log.contains("loadNetFile"), qPrintable(log));
}

void TestNetHelper::loadNetPic_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size"); // of the pixmap afterwards; empty = null
    QTest::addColumn<QStringList>("logLines");

    QTest::newRow("image") << "/image" << QSize(4, 3) << QStringList();
    // A default QSize counts as empty and stands for a null pixmap: a 200 whose body cannot be
    // decoded replaces the old picture with nothing, whereas a 404 leaves it alone.
    QTest::newRow("not an image") << "/text" << QSize() << QStringList();
    QTest::newRow("404 leaves the pixmap")
        << "/missing" << QSize(7, 7)
        << QStringList{"[RERROR]loadNetPic reply error:", "[RERROR]loadNetPic reply status_code:404"};
}

void TestNetHelper::loadNetPic()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(QStringList, logLines);

    // The starting size differs from the served 4 by 3, so an untouched pixmap can be told from a
    // loaded one.
    QPixmap pixmap(7, 7);
    pixmap.fill(Qt::red);
    NetUtils::loadNetPic(pixmap, m_server->url(path));
    QCOMPARE(pixmap.isNull(), size.isEmpty());
    if (!size.isEmpty())
        QCOMPARE(pixmap.size(), size);

    const QString log = logSinceStart();
    int at = 0;
    for (const QString& line : logLines) {
        at = log.indexOf(line, at);
        QVERIFY2(at >= 0, qPrintable(line + " not found in: " + log));
    }
    if (logLines.isEmpty())
        QVERIFY2(!log.contains("loadNetPic"), qPrintable(log));
}

void TestNetHelper::transferTimeoutEndsSilentServer()
{
    // Far below kWait, so the request is ended by this timeout and not by the test giving up. init
    // restores the long value for the next test.
    NetHelper::setTransferTimeout(400);
    SysHelper::setProbeTable({});

    QSignalSpy inside(Helper::getInstance(), &Helper::signalInsideHttp);
    const QString url = m_server->url("/never");
    m_NetHelper.HttpGet(url);
    QVERIFY(waitFor(inside, url));
    const QList<QVariant> args = argsFor(inside, url);
    QCOMPARE(args.value(1).toInt(), 0);
    // The text Qt gives to a request that was aborted; with no answer received, the status code
    // stays 0.
    QCOMPARE(args.value(2).toString(), QStringLiteral("Operation canceled"));

    QFile file(m_dir.path() + "/never.bin");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    NetUtils::loadNetFile(file, url);
    file.close();
    QCOMPARE(file.size(), qint64(0));
    QVERIFY(logSinceStart().contains("loadNetFile reply status_code:0"));
}

void TestNetHelper::replySizeLimits_data()
{
    QTest::addColumn<QString>("via"); // "get" or "post"
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("libraryLimit"); // 0: the default
    QTest::addColumn<qint64>("threshold");    // held in memory up to; 0: the default
    QTest::addColumn<bool>("folderUsable");   // where answers are kept can hold files
    // "memory", "file", or how the refusal begins.
    QTest::addColumn<QString>("outcome");

    const QString tooLarge = QStringLiteral("The reply is larger than ");
    const qint64 mb = 1024 * 1024;
    QTest::newRow("account answer over its limit") << "get" << "/user/big" << qint64(0) << qint64(0) << true << tooLarge;
    QTest::newRow("posted account answer over its limit")
        << "post" << "/user/big" << qint64(0) << qint64(0) << true << tooLarge;
    // The 1 MB threshold would send a library answer of this size to a file; an address under
    // "/user" must be refused all the same.
    QTest::newRow("account answer never kept in a file")
        << "post" << "/user/big" << qint64(0) << mb << true << tooLarge;
    QTest::newRow("library answer within its limit")
        << "post" << "/dataSync/big" << qint64(0) << qint64(0) << true << "memory";
    QTest::newRow("library answer over its limit") << "post" << "/dataSync/big" << mb << qint64(0) << true << tooLarge;
    // The body is 3 MB and 1 MB may be held in memory, so it has to go to a file, while the
    // default limit still admits it.
    QTest::newRow("library answer larger than is held in memory")
        << "post" << "/dataSync/big" << qint64(0) << mb << true << "file";
    QTest::newRow("library answer without a place to keep it")
        << "post" << "/dataSync/big" << qint64(0) << mb << false << "The reply could not be stored in ";
    QTest::newRow("size announced far beyond") << "get" << "/user/announced" << qint64(0) << qint64(0) << true << tooLarge;
    QTest::newRow("answer without end") << "get" << "/user/endless" << qint64(0) << qint64(0) << true << tooLarge;
    // The server would send up to 64 MB, so the limit of 8 MB is crossed while data is still
    // coming in.
    QTest::newRow("library answer without end") << "post" << "/dataSync/endless" << 8 * mb << qint64(0) << true
                                                << tooLarge;
    QTest::newRow("library answer without end, kept in a file")
        << "post" << "/dataSync/endless" << 8 * mb << mb << true << tooLarge;
}

// An answer larger than its address may have is cut off as it comes and
// ends as a failed request that says why; the body never reaches anyone.
// A library answer has no size of its own: one larger than is held in
// memory goes to a file as it arrives and comes whole, as that file.
// Nothing is left behind where the files are kept.
void TestNetHelper::replySizeLimits()
{
    QFETCH(QString, via);
    QFETCH(QString, path);
    QFETCH(qint64, libraryLimit);
    QFETCH(qint64, threshold);
    QFETCH(bool, folderUsable);
    QFETCH(QString, outcome);
    const QString kept = m_dir.path() + QStringLiteral("/kept");
    QVERIFY(QDir().mkpath(kept));
    NetHelper::setReplyLimits(0, libraryLimit);
    NetHelper::setSpoolThreshold(threshold);
    // A folder that does not exist stands for a place that cannot hold files.
    NetHelper::setSpoolFolder(folderUsable ? kept : kept + QStringLiteral("/missing"));
    // The checks leave the function when they fail, so the defaults are restored by a guard and
    // not by statements at the end.
    const auto restore = qScopeGuard([] {
        NetHelper::setReplyLimits(0, 0);
        NetHelper::setSpoolThreshold(0);
        NetHelper::setSpoolFolder(QString());
    });

    QSignalSpy data(Helper::getInstance(), &Helper::signalExternalHttpData);
    QSignalSpy files(Helper::getInstance(), &Helper::signalExternalHttpFile);
    QSignalSpy refusals(Helper::getInstance(), &Helper::signalExternalHttpRefused);
    const QString url = m_server->url(path);
    QVERIFY(via == "get" ? m_NetHelper.HttpGet(url) : m_NetHelper.HttpPost(url, "{}"));
    // An answer arrives either as bytes or as a file, and a refusal comes as bytes too, so the sum
    // covers the three outcomes.
    QVERIFY(QTest::qWaitFor([&] { return countFor(data, url) + countFor(files, url) > 0; }, kWait));
    QVERIFY(QxTest::networkQuiet(m_NetHelper.GetQNetworkAccessManagert()));
    QCOMPARE(countFor(data, url) + countFor(files, url), 1);
    if (outcome == QLatin1String("memory")) {
        QCOMPARE(argsFor(data, url).value(1).toInt(), 200);
        QCOMPARE(argsFor(data, url).value(2).toByteArray().size(), HttpsServer::kBigBytes);
    } else if (outcome == QLatin1String("file")) {
        QCOMPARE(argsFor(files, url).value(1).toInt(), 200);
        const ReplyFile file = argsFor(files, url).value(2).value<ReplyFile>();
        QVERIFY(file);
        QCOMPARE(NetHelper::wholeBody(file), QByteArray(HttpsServer::kBigBytes, ' '));
        QCOMPARE(QFileInfo(file->fileName()).path(), kept);
    } else {
        const QByteArray body = argsFor(data, url).value(2).toByteArray();
        QVERIFY2(body.startsWith(outcome.toUtf8()), body.left(200).constData());
        QCOMPARE(countFor(refusals, url), 1);
        // The reason appears twice, in the refusal signal and as the body of the bytes signal, and
        // the two must agree.
        QCOMPARE(argsFor(refusals, url).value(1).toString().toUtf8(), body);
        QVERIFY(logSinceStart().contains(QStringLiteral("refused: ")));
    }
    // The recorded arguments hold on to the reply file. The folder can be expected to empty only
    // after they are released.
    files.clear();
    QTRY_COMPARE_WITH_TIMEOUT(QDir(kept).entryList(QDir::Files | QDir::Hidden), QStringList(), kWait);
}

void TestNetHelper::answersKeptBesideLibrary_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("disk"); // size of the disk the library is on; 0: the usual one
    QTest::addColumn<bool>("library"); // a library is open
    // "file", or how the refusal begins.
    QTest::addColumn<QString>("outcome");

    const qint64 mb = 1024 * 1024;
    // The answer announces 3 MB; beside it the library needs twice that for
    // the rows, and 64 MB stay free.
    QTest::newRow("on the library's disk, not in the temporary folder")
        << "/dataSync/big" << qint64(0) << true << "file";
    QTest::newRow("room for the answer and its rows") << "/dataSync/big" << 80 * mb << true << "file";
    // 3 MB for the answer, 6 MB for its rows and 64 MB to stay free make 73 MB. A disk of 80 MB
    // has that, one of 72 MB does not.
    QTest::newRow("room for the answer but not for its rows")
        << "/dataSync/big" << 72 * mb << true << "The reply needs 73 MB free on disk in ";
    QTest::newRow("answer without end outgrows the room")
        << "/dataSync/endless" << 80 * mb << true << "The reply needs ";
    QTest::newRow("no library open") << "/dataSync/big" << qint64(0) << false
                                     << "The reply could not be stored: no library is open";
}

// A library answer too large to hold in memory goes to a private folder
// beside the user's library database, never to the temporary folder (which
// may be memory, and small), and only while its disk has room for the rows
// the answer becomes as well. Otherwise it is refused with a reason that
// says so; nothing is left behind either way.
void TestNetHelper::answersKeptBesideLibrary()
{
    QFETCH(QString, path);
    QFETCH(qint64, disk);
    QFETCH(bool, library);
    QFETCH(QString, outcome);

    QxTest::SmallDisk temporary;
    QTemporaryDir temporaryFolder(m_dir.path() + QStringLiteral("/tmp-XXXXXX"));
    // A 1 MB disk could not take the 3 MB answer, so using the temporary folder by mistake would
    // fail outright. Where mounting is not possible, an ordinary folder serves, and the check that
    // it stays empty remains.
    const QString tmp = temporary.mount(1024 * 1024) ? temporary.path() : temporaryFolder.path();
    QxTest::SmallDisk libraryDisk;
    if (disk > 0 && !libraryDisk.mount(disk))
        QSKIP("A small tmpfs cannot be mounted here (it needs root, as in CI).");
    const QString root = disk > 0 ? libraryDisk.path() : m_dir.path();
    static int users = 0;
    // The counter gives each row its own folder, so files kept by an earlier row cannot be
    // mistaken for this one's.
    const QString userFolder = root + QStringLiteral("/qxbeside") + QString::number(++users);
    QVERIFY(QDir().mkpath(userFolder));

    const QByteArray oldTmp = qgetenv("TMPDIR");
    // QDir::tempPath() follows this variable on Unix; the comparison further down makes sure the
    // change took effect before a request is made.
    qputenv("TMPDIR", QFile::encodeName(tmp));
    NetHelper::setSpoolThreshold(1024 * 1024);
    // Makes the user folder the one that library answers are kept beside; the row without a
    // library takes that back at once.
    Helper::ReadDatabaseConfIni(userFolder);
    if (!library)
        NetHelper::setLibraryFolder(QString());
    const auto restore = qScopeGuard([oldTmp] {
        NetHelper::setSpoolThreshold(0);
        NetHelper::setLibraryFolder(QString());
        // A variable that was not set reads as null, unlike one set to nothing, so it is removed
        // again instead of being left empty.
        if (oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
    });
    QCOMPARE(QDir::tempPath(), tmp);

    QSignalSpy data(Helper::getInstance(), &Helper::signalExternalHttpData);
    QSignalSpy files(Helper::getInstance(), &Helper::signalExternalHttpFile);
    QSignalSpy refusals(Helper::getInstance(), &Helper::signalExternalHttpRefused);
    const QString url = m_server->url(path);
    QVERIFY(m_NetHelper.HttpPost(url, "{}"));
    QVERIFY(QTest::qWaitFor([&] { return countFor(data, url) + countFor(files, url) > 0; }, kWait));
    QVERIFY(QxTest::networkQuiet(m_NetHelper.GetQNetworkAccessManagert()));
    QCOMPARE(countFor(data, url) + countFor(files, url), 1);
    const QString kept = userFolder + QStringLiteral("/.replies");
    if (outcome == QLatin1String("file")) {
        const ReplyFile file = argsFor(files, url).value(2).value<ReplyFile>();
        QVERIFY(file);
        QCOMPARE(QFileInfo(file->fileName()).path(), kept);
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // No right for the group or for others may remain on the folder, since it holds a user's
        // data while the answer waits to be read.
        QCOMPARE(QFileInfo(kept).permissions() & others, QFileDevice::Permissions());
        QCOMPARE(NetHelper::wholeBody(file), QByteArray(HttpsServer::kBigBytes, ' '));
    } else {
        const QString reason = argsFor(refusals, url).value(1).toString();
        QVERIFY2(reason.startsWith(outcome), qPrintable(reason));
        QCOMPARE(argsFor(data, url).value(2).toByteArray(), reason.toUtf8());
    }
    // Hidden entries are included, so a temporary file with a leading dot would be noticed too.
    QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    files.clear();
    QTRY_COMPARE_WITH_TIMEOUT(QDir(kept).entryList(QDir::Files | QDir::Hidden), QStringList(), kWait);
}

void TestNetHelper::redactedUrls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");
    QTest::newRow("query") << "https://127.0.0.1:1/user/login?code=1234&voucher=abc"
                           << "https://127.0.0.1:1/user/login";
    QTest::newRow("fragment") << "https://h/p#token=x" << "https://h/p";
    QTest::newRow("credentials") << "https://me:secret@h/p?k=1" << "https://h/p";
    // The cut ends at the blank after the address, so the rest of the message stays readable.
    QTest::newRow("inside an error text")
        << "Error transferring https://h/a?sessionKey=s1 - server replied: Not Found"
        << "Error transferring https://h/a - server replied: Not Found";
    QTest::newRow("two addresses") << "https://a/x?t=1 and http://b/y?t=2" << "https://a/x and http://b/y";
    // Question marks and hash signs mean nothing outside an address, so such text must pass
    // through unchanged.
    QTest::newRow("no address") << "plain text? yes#1" << "plain text? yes#1";
    QTest::newRow("nothing to cut") << "https://h/p/q.png" << "https://h/p/q.png";
}

void TestNetHelper::redactedUrls()
{
    QFETCH(QString, text);
    QFETCH(QString, logged);
    QCOMPARE(NetHelper::redactedUrls(text), logged);
}

// A failed request and a failed download: the log names the address, never
// what its query carried.
void TestNetHelper::logsKeepQueriesOut()
{
    QSignalSpy inside(Helper::getInstance(), &Helper::signalInsideHttp);
    const QString url = m_server->url("/missing") + QStringLiteral("?voucher=V-77&code=913355");
    m_NetHelper.HttpGet(url);
    QVERIFY(QTest::qWaitFor([&] { return inside.size() > 0; }, kWait));
    QFile file(m_dir.path() + "/secret.bin");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    NetUtils::loadNetFile(file, url);

    const QString log = logSinceStart();
    QVERIFY2(log.contains(QStringLiteral("/missing")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("loadNetFile reply error")), qPrintable(log));
    // Both values from the query are searched for, in the lines of the request and of the download
    // alike. The checks above come first: they show that the failures were logged at all.
    QVERIFY2(!log.contains(QStringLiteral("V-77")) && !log.contains(QStringLiteral("913355")), qPrintable(log));
}

namespace {
// Kept outside the test class because the callback is a plain function and has no object to count
// in.
int firstRequestReplies = 0;
void countFirstRequestReply(QNetworkReply* reply)
{
    ++firstRequestReplies;
    // Deleted later, not at once, since the reply is still in the middle of sending its signal.
    reply->deleteLater();
}
} // namespace

// Start-up readies the manager without making it (that loads the network
// plugins and a D-Bus connection); the first request makes it, wired to the
// callback once, however often init ran.
void TestNetHelper::managerMadeAtFirstRequest()
{
    firstRequestReplies = 0;
    // A separate object, as the shared m_NetHelper has had its manager since initTestCase.
    NetHelper net;
    // Before init a request gives null and no manager is made.
    QVERIFY(!net.HttpGet(m_server->url("/before-init")));
    QVERIFY(!net.GetQNetworkAccessManagert());
    QVERIFY(net.init(&countFirstRequestReply));
    QVERIFY(net.init(&countFirstRequestReply));
    // Looks for the child object directly, because asking through the getter might be what creates
    // it.
    QVERIFY(net.findChildren<QNetworkAccessManager*>().isEmpty());
    QVERIFY(net.HttpGet(m_server->url("/first")));
    QCOMPARE(net.findChildren<QNetworkAccessManager*>().size(), 1);
    QVERIFY(net.HttpPost(m_server->url("/second"), "{}"));
    // Two requests and two calls: the second init must not have wired the callback again.
    QTRY_COMPARE_WITH_TIMEOUT(firstRequestReplies, 2, kWait);
    QCOMPARE(net.findChildren<QNetworkAccessManager*>().size(), 1);
    QCOMPARE(net.GetQNetworkAccessManagert(), net.findChild<QNetworkAccessManager*>());
    QCOMPARE(m_server->requests.size(), 2);
}

// QPixmap needs a GUI application, which this macro sets up when the GUI module is in use.
QTEST_MAIN(TestNetHelper)
#include "tst_nethelper.moc"
