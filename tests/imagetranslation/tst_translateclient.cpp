// The cloud translation client against the local stand-in (signature checked
// there with its own key), and the checks of the reply on their own.
#include "image_translation/app/tc3signer.h"
#include "image_translation/app/tencenttranslateservice.h"
#include "tests/imagetranslation/itfakes.h"
#include "tests/support/localcloud.h"
#include "tests/support/testsupport.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <memory>

namespace {

// The size matters to translates(), which expects the translated picture to have the same 120x80
// pixels.
QByteArray pngBytes()
{
    return ItTest::samplePicture("PNG", QColor(200, 60, 60), QSize(120, 80));
}

// What run() saw of one call. done without ok is a reported failure; with done still false the
// wait ran out and error holds run()'s own text. timedOut is filled in only on a failure.
struct Outcome
{
    bool done = false;
    bool ok = false;
    bool timedOut = false;
    TranslateResult result;
    QString error;
};

} // namespace

class TestTranslateClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void translates_data();
    void translates();
    void hostAsSent_data();
    void hostAsSent();
    void sendsTheSignedShape();
    void refusedKeys_data();
    void refusedKeys();
    void badReplies_data();
    void badReplies();
    void standInChecks_data();
    void standInChecks();
    void hungRequestTimesOut();
    void abortedCallReportsNothing();
    void serviceGoesBeforeItsCall();
    void unconfigured();
    void largePicture();
    void output_data();
    void output();
    void parseReply_data();
    void parseReply();
    void settingsFromConf();

private:
    TranslateSettings settings(const QString& host = QString()) const;
    // Sends one picture and waits for its report, for at most waitMs.
    Outcome run(TencentTranslateService& service, const QString& image, const QString& target = QStringLiteral("zh"),
                int waitMs = 60000);

    QxTest::LocalCloud m_cloud;
    QString m_secretId;
    QString m_secretKey;
};

void TestTranslateClient::initTestCase()
{
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    QSettings keys(m_cloud.dataDir() + QStringLiteral("/translate-key.ini"), QSettings::IniFormat);
    m_secretId = keys.value(QStringLiteral("Tencent/SecretId")).toString();
    m_secretKey = keys.value(QStringLiteral("Tencent/SecretKey")).toString();
    // Other tests count on these lengths: refusedKeys() builds false keys of the same size, and
    // parseReply_data() places a key of 36 characters exactly across a limit.
    QCOMPARE(m_secretId.size(), 36);
    QVERIFY(m_secretId.startsWith(QLatin1String("AKID")));
    QCOMPARE(m_secretKey.size(), 32);
}

// Runs before each row, not just before each function. A rule left over would spoil the next
// answer, and a request left over would break the checks that exactly one was received.
void TestTranslateClient::init()
{
    QVERIFY(m_cloud.clearFailures());
    QVERIFY(m_cloud.clearRequests());
}

TranslateSettings TestTranslateClient::settings(const QString& host) const
{
    TranslateSettings s;
    s.host = (host.isEmpty() ? QStringLiteral("127.0.0.1:%1") : host).arg(m_cloud.port());
    s.secretId = m_secretId;
    s.secretKey = m_secretKey;
    s.caFiles = QStringList{m_cloud.caFile()};
    return s;
}

// Turns the signals of a call into a plain return value. The handlers are connected after the
// request is sent, so this relies on the call reporting from the event loop and not from within
// sendImageTranslate(), even for a request refused at once.
Outcome TestTranslateClient::run(TencentTranslateService& service, const QString& image, const QString& target,
                                 int waitMs)
{
    Outcome outcome;
    // The call belongs to this function. It is declared after outcome and so destroyed before it,
    // and with it go the connections whose handlers write to outcome.
    std::unique_ptr<TranslateCall> call(service.sendImageTranslate(image, target));
    connect(call.get(), &TranslateCall::finished, this, [&](const TranslateResult& r) {
        outcome.done = outcome.ok = true;
        outcome.result = r;
    });
    connect(call.get(), &TranslateCall::failed, this, [&](const QString& e) {
        outcome.done = true;
        outcome.error = e;
        outcome.timedOut = call->timedOut();
    });
    // The wait runs the event loop, without which no reply would be read and no signal sent.
    if (!QTest::qWaitFor([&] { return outcome.done; }, waitMs))
        outcome.error = QStringLiteral("(no report from the call)");
    return outcome;
}

void TestTranslateClient::translates_data()
{
    // The host as the setting writes it, and the Host header the service
    // receives (and checks the signature against).
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("received");
    QTest::newRow("address") << "127.0.0.1:%1" << "127.0.0.1:%1";
    // A host name is sent in lower case, so it must be signed that way too; with the capitals of
    // the setting the signature would not match the header received.
    QTest::newRow("name in capitals") << "LOCALHOST:%1" << "localhost:%1";
    QTest::newRow("name in mixed case") << "LocalHost:%1" << "localhost:%1";
}

// The whole way for one picture: it goes out as PNG with a data prefix, and the answer comes back
// as JPEG with both texts.
void TestTranslateClient::translates()
{
    QFETCH(QString, host);
    QFETCH(QString, received);
    TencentTranslateService service(settings(host));
    const QString image = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngBytes().toBase64());
    const Outcome o = run(service, image, QStringLiteral("zh"));
    QVERIFY2(o.ok, qPrintable(o.error));
    const QJsonArray requests = m_cloud.requests();
    // Exactly one request: the client neither asks twice nor sends anything beforehand.
    QCOMPARE(requests.size(), 1);
    const QJsonObject headers = requests.at(0).toObject().value(QStringLiteral("headers")).toObject();
    QCOMPARE(headers.value(QStringLiteral("Host")).toString(), received.arg(m_cloud.port()));
    QImage translated;
    QVERIFY(translated.loadFromData(QByteArray::fromBase64(o.result.data.toLatin1()), "JPEG"));
    QCOMPARE(translated.size(), QSize(120, 80));
    QCOMPARE(o.result.sourceText, QStringLiteral("Hello world\nImage translation"));
    QCOMPARE(o.result.targetText, QStringLiteral("你好，世界\n图片翻译"));
}

// Each host is given with the header it must lead to, since this header is what gets signed: names
// in lower case, non-ASCII names in their ASCII form, IPv6 addresses shortened.
void TestTranslateClient::hostAsSent_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("header"); // empty: refused before sending
    QTest::newRow("name in capitals") << "EXAMPLE.COM" << "example.com";
    QTest::newRow("name with a port") << "Tmt.Example.Com:8443" << "tmt.example.com:8443";
    QTest::newRow("name that is not ASCII") << "Bücher.Example" << "xn--bcher-kva.example";
    QTest::newRow("IPv6 address") << "[0:0:0:0:0:0:0:1]:9" << "[::1]:9";
    QTest::newRow("IPv4 address") << "127.0.0.1" << "127.0.0.1";
    // The port stays in the header because the setting names it, although it is the default one
    // for https.
    QTest::newRow("the default port written out") << "example.com:443" << "example.com:443";
    // The setting holds a host and at most a port; anything more makes it invalid as a whole
    // instead of being cut off.
    QTest::newRow("with a path") << "example.com/x" << "";
    QTest::newRow("with a user") << "me@example.com" << "";
    QTest::newRow("with a query") << "example.com?a=1" << "";
    QTest::newRow("blank") << " " << "";
}

void TestTranslateClient::hostAsSent()
{
    QFETCH(QString, host);
    QFETCH(QString, header);
    const QUrl url = TencentTranslateService::endpointUrl(host);
    // Checks both directions: a valid host must give an address, and an invalid one must give
    // none.
    QCOMPARE(url.isEmpty(), header.isEmpty());
    if (!header.isEmpty()) {
        QCOMPARE(TencentTranslateService::hostHeader(url), header);
        // Valid hosts end here, so no request ever goes out to the example names.
        return;
    }
    // An invalid host must also be reported by a real call, through the failed signal and with a
    // message that names the cause.
    TranslateSettings s = settings();
    s.host = host;
    TencentTranslateService service(s);
    const Outcome o = run(service, QString::fromLatin1(pngBytes().toBase64()));
    QVERIFY(!o.ok);
    QCOMPARE(o.error, QStringLiteral("The translation service's host is not valid"));
}

void TestTranslateClient::sendsTheSignedShape()
{
    TencentTranslateService service(settings());
    const QByteArray png = pngBytes();
    QVERIFY(run(service, QString::fromLatin1(png.toBase64()), QStringLiteral("ja")).ok);
    const QJsonArray requests = m_cloud.requests();
    QCOMPARE(requests.size(), 1);
    const QJsonObject r = requests.at(0).toObject();
    QCOMPARE(r.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    // A request to the root is recorded with an empty path.
    QCOMPARE(r.value(QStringLiteral("path")).toString(), QString());
    const QJsonObject body = r.value(QStringLiteral("json")).toObject();
    QCOMPARE(body.value(QStringLiteral("Data")).toString(), QString::fromLatin1(png.toBase64()));
    QCOMPARE(body.value(QStringLiteral("Target")).toString(), QStringLiteral("ja"));
    QCOMPARE(body.value(QStringLiteral("Url")).toString(), QString());
    // The secret itself never travels.
    QVERIFY(!QJsonDocument(r).toJson().contains(m_secretKey.toLatin1()));
}

void TestTranslateClient::refusedKeys_data()
{
    QTest::addColumn<bool>("wrongId");
    QTest::addColumn<QString>("error");
    // Only the beginning is compared: the text after the dash is the service's own message and may
    // be worded freely.
    QTest::newRow("wrong secret") << false << "API Error: AuthFailure.SignatureFailure - ";
    QTest::newRow("unknown key id") << true << "API Error: AuthFailure.SecretIdNotFound - ";
}

void TestTranslateClient::refusedKeys()
{
    QFETCH(bool, wrongId);
    QFETCH(QString, error);
    TranslateSettings s = settings();
    // The false keys have the length and shape of real ones, 4 + 32 = 36 characters for the id and
    // 32 for the secret. They are thus refused for being unknown or wrong and not for how they
    // look.
    if (wrongId)
        s.secretId = QStringLiteral("AKID") + QString(32, QLatin1Char('x'));
    else
        s.secretKey = QString(32, QLatin1Char('y'));
    TencentTranslateService service(s);
    const Outcome o = run(service, QString::fromLatin1(pngBytes().toBase64()));
    QVERIFY(!o.ok);
    QVERIFY2(o.error.startsWith(error), qPrintable(o.error));
}

void TestTranslateClient::badReplies_data()
{
    QTest::addColumn<QJsonObject>("rule");
    QTest::addColumn<QString>("error");
    // A rule that answers with the given body, for replies that arrive well but have the wrong
    // content.
    const auto reply = [](const char* body) {
        return QJsonObject{{"path", "/"}, {"mode", "reply"}, {"body", QString::fromUtf8(body)}};
    };
    QTest::newRow("HTTP 500") << QJsonObject{{"path", "/"}, {"mode", "http"}, {"httpStatus", 500}}
                              << "HTTP 500: injected failure";
    QTest::newRow("not JSON") << QJsonObject{{"path", "/"}, {"mode", "invalid_json"}} << "Reply is not a JSON object";
    QTest::newRow("no Response") << reply(R"({"Data":"x"})") << "Reply has no \"Response\" object";
    QTest::newRow("Data a number") << reply(R"({"Response":{"Data":5}})") << "Reply member \"Data\" is not a text";
    QTest::newRow("TransDetails an object") << reply(R"({"Response":{"TransDetails":{}}})")
                                            << "Reply member \"TransDetails\" is not a list";
    QTest::newRow("API error") << reply(R"({"Response":{"Error":{"Code":"LimitExceeded","Message":"too many"}}})")
                               << "API Error: LimitExceeded - too many";
    // Answers too large to keep: a clear error, read no further than needed.
    const QString tooLarge = QStringLiteral("Reply of the translation service is larger than 32 MB");
    // Well formed but for its size: 50 * 1024 * 1024 characters of Data are over the limit of 32
    // MB, so only the size can be what gets it refused.
    const QString fifty = QStringLiteral("{\"Response\":{\"Data\":\"") + QString(50 * 1024 * 1024, QLatin1Char('A'))
                          + QStringLiteral("\",\"SourceText\":\"a\",\"TargetText\":\"b\"}}");
    QTest::newRow("translation of 50 MB") << QJsonObject{{"path", "/"}, {"mode", "reply"}, {"body", fifty}}
                                          << tooLarge;
    // This answer never ends, so the client has to stop by itself once the limit is passed; a
    // check made after the last byte would never run.
    QTest::newRow("translation without end") << QJsonObject{{"path", "/"}, {"mode", "endless"}} << tooLarge;
    // Of the 1048576 characters the message keeps the first 512 and marks the cut with an
    // ellipsis.
    QTest::newRow("refusal of 1 MB") << QJsonObject{{"path", "/"},
                                                    {"mode", "http"},
                                                    {"httpStatus", 502},
                                                    {"body", QString(1 << 20, QLatin1Char('x'))}}
                                     << QStringLiteral("HTTP 502: ") + QString(512, QLatin1Char('x')) + QStringLiteral(" …");
}

void TestTranslateClient::badReplies()
{
    QFETCH(QJsonObject, rule);
    QFETCH(QString, error);
    // The rule must be in place before the request is sent.
    QVERIFY(m_cloud.fail(rule));
    TencentTranslateService service(settings());
    const Outcome o = run(service, QString::fromLatin1(pngBytes().toBase64()));
    QVERIFY(!o.ok);
    QCOMPARE(o.error, error);
    // Nothing is left behind: the next request is translated.
    QVERIFY(m_cloud.clearFailures());
    // The same service object is used again, so this also shows that a reply broken off halfway
    // does not disturb the next one.
    QVERIFY(run(service, QString::fromLatin1(pngBytes().toBase64())).ok);
}

void TestTranslateClient::standInChecks_data()
{
    // Requests signed by hand, to see the stand-in refuse what the real
    // service would.
    QTest::addColumn<qint64>("skew");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("sentContentType");
    QTest::addColumn<QString>("code"); // empty: translated
    const QByteArray picture = pngBytes().toBase64();
    const QByteArray json = "application/json; charset=utf-8";
    const QByteArray good = "{\"Data\":\"" + picture + "\",\"Target\":\"en\",\"Url\":\"\"}";
    // The control row: it shows that the signing by hand is right, so the other rows are refused
    // for the reason they name.
    QTest::newRow("good") << qint64(0) << good << json << "";
    // The signature is correct for its time stamp; only the age of 600 seconds is refused.
    QTest::newRow("time stamp ten minutes old") << qint64(-600) << good << json << "AuthFailure.SignatureExpire";
    // Signed with the default content type, which includes the charset, but sent without it, so
    // the header no longer fits the signature.
    QTest::newRow("content type other than signed") << qint64(0) << good << QByteArray("application/json")
                                                    << "AuthFailure.SignatureFailure";
    // The signature covers the body as sent and is valid. The order of the members alone is
    // refused, which is why requestBody() must keep to a fixed one.
    QTest::newRow("members in another order")
        << qint64(0) << "{\"Target\":\"en\",\"Data\":\"" + picture + "\",\"Url\":\"\"}" << json << "InvalidParameter";
    QTest::newRow("Url missing") << qint64(0) << "{\"Data\":\"" + picture + "\",\"Target\":\"en\"}" << json
                                 << "InvalidParameter";
    QTest::newRow("unknown target") << qint64(0) << "{\"Data\":\"" + picture + "\",\"Target\":\"xx\",\"Url\":\"\"}"
                                    << json << "UnsupportedOperation.UnsupportedLanguage";
    // Valid Base64 in a well-formed body, so the refusal comes only when the picture is decoded.
    QTest::newRow("not a picture") << qint64(0) << QByteArray("{\"Data\":\"aGVsbG8=\",\"Target\":\"en\",\"Url\":\"\"}")
                                   << json << "FailedOperation.ImageDecodeFailed";
}

// Builds and signs a request without the client, so that each row can break one part of it, which
// the client's own code would not do.
void TestTranslateClient::standInChecks()
{
    QFETCH(qint64, skew);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, sentContentType);
    QFETCH(QString, code);
    Tc3::Request r;
    r.host = QStringLiteral("127.0.0.1:%1").arg(m_cloud.port());
    r.action = QStringLiteral("ImageTranslateLLM");
    r.service = QStringLiteral("tmt");
    r.payload = body;
    // One value serves both the signature and the X-TC-Timestamp header below; reading the clock
    // twice could give two different seconds and a false refusal.
    r.timestamp = QDateTime::currentSecsSinceEpoch() + skew;
    const Tc3::Signed s = Tc3::sign(r, m_secretId, m_secretKey);
    QNetworkRequest request = m_cloud.request(QString());
    request.setRawHeader("Authorization", s.authorization.toUtf8());
    request.setRawHeader("Content-Type", sentContentType);
    request.setRawHeader("X-TC-Action", "ImageTranslateLLM");
    request.setRawHeader("X-TC-Timestamp", QByteArray::number(r.timestamp));
    request.setRawHeader("X-TC-Version", "2018-03-21");
    request.setRawHeader("X-TC-Region", "ap-guangzhou");
    QNetworkAccessManager network;
    // Declared after the network manager and so deleted before it, which keeps the manager from
    // deleting its child a second time.
    std::unique_ptr<QNetworkReply> reply(network.post(request, body));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 60000);
    // Refusals come with status 200 too; only the Error member tells them from a translation.
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const QJsonObject response = QJsonDocument::fromJson(reply->readAll()).object().value("Response").toObject();
    // A missing Error reads as an empty text, which is what the accepted row expects.
    QCOMPARE(response.value("Error").toObject().value("Code").toString(), code);
    QCOMPARE(response.value("RequestId").isString(), true);
    // Data is there exactly when the request was accepted.
    QCOMPARE(response.contains("Data"), code.isEmpty());
}

void TestTranslateClient::hungRequestTimesOut()
{
    QVERIFY(m_cloud.fail({{"path", "/"}, {"mode", "hang"}}));
    TranslateSettings s = settings();
    // The message gives whole seconds, rounded down: 1500 ms are reported as 1 s.
    s.timeoutMs = 1500;
    TencentTranslateService service(s);
    // The wait is far longer than the client's own limit, so it is the client that ends the
    // request and not this test.
    const Outcome o = run(service, QString::fromLatin1(pngBytes().toBase64()), QStringLiteral("zh"), 60000);
    QVERIFY(!o.ok);
    QCOMPARE(o.error, QStringLiteral("No answer from the translation service within 1 s"));
    QVERIFY(o.timedOut);
}

void TestTranslateClient::abortedCallReportsNothing()
{
    QVERIFY(m_cloud.fail({{"path", "/"}, {"mode", "hold"}}));
    TencentTranslateService service(settings());
    bool reported = false;
    std::unique_ptr<TranslateCall> call(service.sendImageTranslate(QString::fromLatin1(pngBytes().toBase64()), "zh"));
    connect(call.get(), &TranslateCall::finished, this, [&] { reported = true; });
    connect(call.get(), &TranslateCall::failed, this, [&] { reported = true; });
    QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests().size(), 1, 30000);
    call->abort();
    QVERIFY(m_cloud.clearFailures()); // the held answer goes out now
    // A call sent afterwards reports once its answer is in; by then the
    // aborted one would have reported too.
    bool laterReported = false;
    // Sent through the same service, so both answers come in by the same network manager and event
    // loop.
    std::unique_ptr<TranslateCall> later(service.sendImageTranslate(QString::fromLatin1(pngBytes().toBase64()), "zh"));
    connect(later.get(), &TranslateCall::finished, this, [&] { laterReported = true; });
    connect(later.get(), &TranslateCall::failed, this, [&] { laterReported = true; });
    QTRY_VERIFY_WITH_TIMEOUT(laterReported, 30000);
    QVERIFY(!reported);
}

void TestTranslateClient::serviceGoesBeforeItsCall()
{
    // At exit the client (and its network manager, which owns the replies)
    // may go while a request runs and its call is dropped after it.
    QVERIFY(m_cloud.fail({{"path", "/"}, {"mode", "hold"}}));
    // Held by a pointer so that the test can destroy the service while the request is still
    // running.
    auto service = std::make_unique<TencentTranslateService>(settings());
    std::unique_ptr<TranslateCall> call(service->sendImageTranslate(QString::fromLatin1(pngBytes().toBase64()), "zh"));
    QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests().size(), 1, 30000);
    // The order is the point of the test: the service goes first, then the call is aborted and
    // deleted, and neither step may touch the reply that went with the service.
    service.reset();
    call->abort();
    call.reset();
    // Lets the held answer go, though nobody is left to receive it.
    QVERIFY(m_cloud.clearFailures());
}

void TestTranslateClient::unconfigured()
{
    // The braces are needed: with round brackets the line would declare a function instead of an
    // object.
    TencentTranslateService service{TranslateSettings()};
    const Outcome o = run(service, QStringLiteral("aGVsbG8="));
    QVERIFY(!o.ok);
    QCOMPARE(o.error, QStringLiteral("The translation service is not configured"));
}

void TestTranslateClient::largePicture()
{
    // About 20 MB of picture: a noisy image that does not compress.
    QImage image(2600, 2600, QImage::Format_RGB32);
    // The fixed seed gives the same noise on every run. The arithmetic wraps around at 32 bits,
    // which is well defined for unsigned numbers.
    quint32 seed = 12345;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte of a pixel is unused in this format, so three random bytes per pixel
            // are stored: 2600 * 2600 * 3 = 20280000.
            line[x] = seed;
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Makes sure the picture is really large. Should the noise ever compress well, the test would
    // otherwise pass without testing anything.
    QVERIFY(bytes.size() > 18 * 1024 * 1024);
    TencentTranslateService service(settings());
    // Base64 adds a third, so about 27 million characters are sent; hence four minutes instead of
    // the usual one.
    const Outcome o = run(service, QString::fromLatin1(bytes.toBase64()), QStringLiteral("en"), 240000);
    QVERIFY2(o.ok, qPrintable(o.error));
    QVERIFY(!o.result.data.isEmpty());
}

void TestTranslateClient::output_data()
{
    // What a program using the client writes, on success and on failures
    // whose answer repeats the keys back (as the Authorization header or an
    // error message may).
    QTest::addColumn<QJsonObject>("rule"); // empty: none
    // Whether an HTTP answer arrived at all, be it a refusal; the client then writes its line that
    // the request is completed.
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("error"); // how the error text begins; empty: translated
    // Both keys are put in by one call, which replaces the two places in a single pass, so nothing
    // inside the id can be taken for a place marker.
    const QString both = QStringLiteral("Credential=%1/2024-01-01/tmt/tc3_request key %2").arg(m_secretId, m_secretKey);
    QTest::newRow("translated") << QJsonObject() << true << "";
    QTest::newRow("refusal repeating the keys")
        << QJsonObject{{"path", "/"}, {"mode", "http"}, {"httpStatus", 401}, {"body", both}} << true
        << "HTTP 401: Credential=***/2024-01-01/tmt/tc3_request key ***";
    // The message is turned to lower case, so the keys must be found and masked whatever their
    // case.
    QTest::newRow("service error repeating the keys")
        << QJsonObject{{"path", "/"},
                       {"mode", "reply"},
                       {"body", QString::fromUtf8(QJsonDocument(QJsonObject{
                                    {"Response", QJsonObject{{"Error", QJsonObject{{"Code", "AuthFailure"},
                                                                                    {"Message", both.toLower()}}}}}})
                                                      .toJson())}}
        << true << "API Error: AuthFailure - credential=***/2024-01-01/tmt/tc3_request key ***";
    // Its first characters inside the excerpt, the rest beyond it.
    QTest::newRow("refusal with a key across the excerpt's end")
        << QJsonObject{{"path", "/"}, {"mode", "http"}, {"httpStatus", 401},
                       {"body", QString(505, QLatin1Char('x')) + m_secretId + QStringLiteral(" tail")}}
        << true << QStringLiteral("HTTP 401: ") + QString(505, QLatin1Char('x')) + QStringLiteral("*** tai …");
    // The body holds both keys, but this error does not quote it.
    QTest::newRow("reply that is not JSON") << QJsonObject{{"path", "/"}, {"mode", "reply"}, {"body", both}} << true
                                            << "Reply is not a JSON object";
    // No status and no body arrive, so the wording is left to the network layer and only the fixed
    // beginning of the line is checked. Whether a row counts as translated is decided by its rule,
    // not by the empty error text.
    QTest::newRow("connection dropped") << QJsonObject{{"path", "/"}, {"mode", "drop"}, {"count", -1}} << false << "";
}

// Runs this same executable as a separate program, so that everything the client writes can be
// read in full and apart from the test's own log.
void TestTranslateClient::output()
{
    QFETCH(QJsonObject, rule);
    QFETCH(bool, answered);
    QFETCH(QString, error);
    if (!rule.isEmpty())
        QVERIFY(m_cloud.fail(rule));
    const bool translated = rule.isEmpty();

    // The program reads the keys from its key file, as an installation does.
    QTemporaryDir install;
    QVERIFY(install.isValid());
    QVERIFY(QDir(install.path()).mkpath(QStringLiteral("configuration")));
    const QString conf = install.filePath(QStringLiteral("configuration/conf.ini"));
    // The port is filled in first, then both paths in one call, so a percent sign followed by a
    // digit in the key file's path is not taken for the next place.
    QVERIFY(QxTest::writeFile(conf, QStringLiteral("[ImageTranslation]\nHost=127.0.0.1:%1\nKeyFile=\"%2\"\n"
                                                   "CaFiles=\"%3\"\n")
                                        .arg(m_cloud.port())
                                        .arg(m_cloud.dataDir() + QStringLiteral("/translate-key.ini"), m_cloud.caFile())
                                        .toUtf8()));
    const QString picture = install.filePath(QStringLiteral("page.png"));
    QVERIFY(QxTest::writeFile(picture, pngBytes()));
    QProcess program;
    // With the program's own name these make the four arguments for which main() turns to
    // translateOnce().
    program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--translate-once"), conf, picture});
    // Longer than the 100 seconds after which the program gives up by itself, so its exit code is
    // seen even then.
    QVERIFY(program.waitForFinished(120000));
    const QByteArray out = program.readAllStandardOutput();
    const QByteArray err = program.readAllStandardError();
    // A code of 1 means the failure was reported; 2 would mean that no report came, and 3 that the
    // picture could not be read.
    QCOMPARE(program.exitCode(), translated ? 0 : 1);

    // Each key is looked for as it is and in lower case, on both outputs, since one row repeats
    // the keys in lower case.
    for (const QString& key : {m_secretId, m_secretKey}) {
        QVERIFY2(!out.contains(key.toUtf8()) && !out.toLower().contains(key.toLower().toUtf8()), out.constData());
        QVERIFY2(!err.contains(key.toUtf8()) && !err.toLower().contains(key.toLower().toUtf8()), err.constData());
    }
    // Standard output is UTF-8 through and through, its Chinese lines too.
    QTextCodec::ConverterState state;
    // The decoder counts the bytes it cannot read as UTF-8, as a line written in another encoding
    // would leave them.
    QTextCodec::codecForName("UTF-8")->toUnicode(out.constData(), out.size(), &state);
    QCOMPARE(state.invalidChars, 0);
    QCOMPARE(out.contains(QStringLiteral("====== 腾讯云请求已完成 ======\n").toUtf8()), answered);
    if (translated) {
        QVERIFY2(out.contains("Status Code: 200\n"), out.constData());
        return;
    }
    // The same error text must stand in the client's own line and in the one translateOnce()
    // writes from the failed signal.
    QVERIFY2(out.contains((QStringLiteral("请求发生异常: ") + error).toUtf8()), out.constData());
    QVERIFY2(out.contains("error text: " + error.toUtf8()), out.constData());
}

// Replies given straight to the parser, with the exact error text or the values expected. In the
// rows with an error both values are empty: a refused reply must leave the result unfilled.
void TestTranslateClient::parseReply_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error"); // empty: accepted
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("targetText");

    QTest::newRow("complete") << 200
                              << QByteArray(R"({"Response":{"Data":"QUJD","SourceText":"a","TargetText":"b","RequestId":"r",
                                 "TransDetails":[{"SourceLineText":"a","TargetLineText":"b","BoundingBox":{"X":1},"LinesCount":1,"LineHeight":20}]}})")
                              << "" << "QUJD" << "b";
    // Members may be missing, and then count as empty; a member that is there must have the right
    // type, so the row with null is refused.
    QTest::newRow("absent texts are empty") << 200 << QByteArray(R"({"Response":{}})") << "" << "" << "";
    // The status is looked at before the body, so a body that is not JSON is quoted here and not
    // reported as malformed.
    QTest::newRow("status not 200") << 404 << QByteArray("gone") << "HTTP 404: gone" << "" << "";
    // The error wins although a picture is present, and the picture is not handed on.
    QTest::newRow("error despite 200")
        << 200 << QByteArray(R"({"Response":{"Error":{"Code":"AuthFailure","Message":"no"},"Data":"QUJD"}})")
        << "API Error: AuthFailure - no" << "" << "";
    QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "Reply is not a JSON object" << "" << "";
    QTest::newRow("array at the top") << 200 << QByteArray("[]") << "Reply is not a JSON object" << "" << "";
    QTest::newRow("Response not an object") << 200 << QByteArray(R"({"Response":"x"})")
                                            << "Reply has no \"Response\" object" << "" << "";
    QTest::newRow("SourceText null") << 200 << QByteArray(R"({"Response":{"SourceText":null}})")
                                     << "Reply member \"SourceText\" is not a text" << "" << "";
    QTest::newRow("TargetText a list") << 200 << QByteArray(R"({"Response":{"TargetText":[]}})")
                                       << "Reply member \"TargetText\" is not a text" << "" << "";
    QTest::newRow("RequestId a number") << 200 << QByteArray(R"({"Response":{"RequestId":7}})")
                                        << "Reply member \"RequestId\" is not a text" << "" << "";
    QTest::newRow("entry not an object") << 200 << QByteArray(R"({"Response":{"TransDetails":[1]}})")
                                         << "Reply member \"TransDetails\" holds an entry that is not an object" << ""
                                         << "";
    QTest::newRow("line text a number") << 200
                                        << QByteArray(R"({"Response":{"TransDetails":[{"TargetLineText":3}]}})")
                                        << "Reply member \"TargetLineText\" is not a text" << "" << "";
    QTest::newRow("bounding box a list") << 200
                                         << QByteArray(R"({"Response":{"TransDetails":[{"BoundingBox":[]}]}})")
                                         << "Reply member \"BoundingBox\" is not an object" << "" << "";
    QTest::newRow("line height a fraction") << 200
                                            << QByteArray(R"({"Response":{"TransDetails":[{"LineHeight":1.5}]}})")
                                            << "Reply member \"LineHeight\" is not a whole number" << "" << "";
    // A whole number, but far beyond an int. The range has to be checked before the conversion,
    // whose result would be undefined.
    QTest::newRow("line height beyond the int range")
        << 200 << QByteArray(R"({"Response":{"TransDetails":[{"LineHeight":1e300}]}})")
        << "Reply member \"LineHeight\" is not a whole number in range" << "" << "";
    // One below the smallest int, -2147483648.
    QTest::newRow("lines count just below the int range")
        << 200 << QByteArray(R"({"Response":{"TransDetails":[{"LinesCount":-2147483649}]}})")
        << "Reply member \"LinesCount\" is not a whole number in range" << "" << "";
    // The upper end of the range is itself still accepted.
    QTest::newRow("largest int") << 200
                                 << QByteArray(R"({"Response":{"Data":"QUJD","TransDetails":[{"LinesCount":2147483647}]}})")
                                 << "" << "QUJD" << "";
    QTest::newRow("long refusal") << 503 << QByteArray(5000, 'x')
                                  << QStringLiteral("HTTP 503: ") + QString(512, QLatin1Char('x')) + QStringLiteral(" …")
                                  << "" << "";
    // The escape character and the line break each become one blank, and the control character at
    // the end is dropped, so a refusal cannot steer the terminal it is shown on.
    QTest::newRow("refusal with terminal controls") << 500 << QByteArray("bad\x1b[2J\r\ngateway\x07")
                                                   << "HTTP 500: bad [2J gateway" << "" << "";
    // A refusal that repeats a key where the excerpt ends, or where the
    // reader stops (a body read up to the limit may go on beyond it).
    QTest::newRow("key across the excerpt's end")
        << 401 << QByteArray(505, 'x') + m_secretId.toLatin1() + " tail"
        << QStringLiteral("HTTP 401: ") + QString(505, QLatin1Char('x')) + QStringLiteral("*** tai …") << "" << "";
    // The id and a blank are 37 characters; 110 times that is 4070, and 26 characters of one more
    // id make 4096. The last id is cut short and no longer matches the whole key, yet its
    // beginning must not be shown either: the expected text ends after the 110th mask.
    const QByteArray repeated = QByteArray(m_secretId.toLatin1() + ' ').repeated(110) + m_secretId.left(26).toLatin1();
    // Ties the row to the limit: if that or the length of the id changes, the row would no longer
    // end inside a key, and this says so.
    QCOMPARE(repeated.size(), int(TencentTranslateService::kRefusalBytes));
    QTest::newRow("key across the end of what is read")
        << 401 << repeated
        << QStringLiteral("HTTP 401: ") + QStringLiteral("*** ").repeated(110).trimmed() + QStringLiteral(" …")
        << "" << "";
    // A number written as a text is refused, not converted.
    QTest::newRow("lines count a text") << 200
                                        << QByteArray(R"({"Response":{"TransDetails":[{"LinesCount":"2"}]}})")
                                        << "Reply member \"LinesCount\" is not a whole number" << "" << "";
}

void TestTranslateClient::parseReply()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    QFETCH(QString, data);
    QFETCH(QString, targetText);
    TranslateResult result;
    QString actual;
    // The keys are passed in so that the parser can mask them in the error text.
    const bool ok = TencentTranslateService::parseReply(status, body, {m_secretId, m_secretKey}, &result, &actual);
    QCOMPARE(actual, error);
    // The return value and the error text must agree: accepted exactly when there is no error.
    QCOMPARE(ok, error.isEmpty());
    QCOMPARE(result.data, data);
    QCOMPARE(result.targetText, targetText);
}

void TestTranslateClient::settingsFromConf()
{
    // The blank and the dot in the folder's name are there on purpose: paths worked out from the
    // settings file must come through them unharmed.
    QTemporaryDir install(QDir::tempPath() + QStringLiteral("/it install.x-XXXXXX"));
    QVERIFY(install.isValid());
    QVERIFY(QDir(install.path()).mkpath(QStringLiteral("configuration")));
    QVERIFY(QDir(install.path()).mkpath(QStringLiteral("keys")));
    {
        // The block ends the life of this object, whose destructor writes the file; the
        // permissions and the loading below need it on disk.
        QSettings keys(install.filePath(QStringLiteral("keys/k.ini")), QSettings::IniFormat);
        keys.setValue(QStringLiteral("Tencent/SecretId"), QStringLiteral("AKIDabc"));
        keys.setValue(QStringLiteral("Tencent/SecretKey"), QStringLiteral("sec"));
    }
    QFile conf(install.filePath(QStringLiteral("configuration/conf.ini")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    // Holds a relative and an absolute path in one list, and a key file relative to the
    // installation folder, not to the folder of the settings file.
    conf.write("[ImageTranslation]\nHost=127.0.0.1:9\nKeyFile=\"keys/k.ini\"\nCaFiles=\"a/ca.pem;/abs/b.pem\"\nTimeoutMs=5000\n");
    conf.close();
    // Keys belong in a file only its owner can read; any other is named.
    QxTest::MessageRecorder messages;
    const QString keyFile = install.filePath(QStringLiteral("keys/k.ini"));
    // Reading by others is enough for the warning; the file is not writable for them here.
    QVERIFY(QFile::setPermissions(keyFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    // Loaded only for the message it leaves; the settings are checked after the second loading.
    TranslateSettings::load(conf.fileName());
    QCOMPARE(messages.take(), QStringList(QStringLiteral("The key file ") + keyFile
                                          + QStringLiteral(" can be read or changed by other users; it should be"
                                                           " its owner's only (mode 0600)")));
    QVERIFY(QFile::setPermissions(keyFile, QFile::ReadOwner | QFile::WriteOwner));
    const TranslateSettings s = TranslateSettings::load(conf.fileName());
    // With the file limited to its owner nothing is reported, and the earlier message is gone
    // because take() empties the recorder.
    QCOMPARE(messages.take(), QStringList());
    QCOMPARE(s.host, QStringLiteral("127.0.0.1:9"));
    QCOMPARE(s.secretId, QStringLiteral("AKIDabc"));
    QCOMPARE(s.secretKey, QStringLiteral("sec"));
    // The relative path is completed with the installation folder and the absolute one is kept.
    // Neither file exists, so loading does not depend on that.
    QCOMPARE(s.caFiles, QStringList({install.filePath(QStringLiteral("a/ca.pem")), QStringLiteral("/abs/b.pem")}));
    QCOMPARE(s.timeoutMs, 5000);
    // A missing settings file is no hard error: it gives settings that say they are incomplete.
    QVERIFY(!TranslateSettings::load(install.filePath(QStringLiteral("none.ini"))).isComplete());
}

namespace {

// The client in a program of its own, with the settings and key file of an
// installation: translates one picture and says how it went on standard
// output (where the client writes its own lines too).
int translateOnce(int argc, char* argv[])
{
    // Makes its own application object, so main() must call this before creating one.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Arguments 2 and 3 exist because main() comes here only with exactly four.
    TencentTranslateService service(TranslateSettings::load(args.at(2)));
    QFile picture(args.at(3));
    if (!picture.open(QIODevice::ReadOnly))
        return 3;
    // Stays 2 if neither signal arrives before the timer below ends the program.
    int code = 2;
    std::unique_ptr<TranslateCall> call(
        service.sendImageTranslate(QString::fromLatin1(picture.readAll().toBase64()), QStringLiteral("zh")));
    QObject::connect(call.get(), &TranslateCall::finished, &app, [&] {
        code = 0;
        app.quit();
    });
    QObject::connect(call.get(), &TranslateCall::failed, &app, [&](const QString& error) {
        const QByteArray line = "error text: " + error.toUtf8() + '\n';
        // Written as bytes, so the UTF-8 text reaches the output unchanged by any locale.
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
        code = 1;
        app.quit();
    });
    // Ends the program if the call never reports; output() waits 120 seconds and so still sees it
    // exit.
    QTimer::singleShot(100000, &app, &QCoreApplication::quit);
    app.exec();
    return code;
}

} // namespace

// Serves as two programs: the tests, or the single translation that output() starts.
int main(int argc, char* argv[])
{
    // The count is checked first, so argv[1] is read only when it exists. Other arguments go on to
    // QTest as usual.
    if (argc == 4 && qstrcmp(argv[1], "--translate-once") == 0)
        return translateOnce(argc, argv);
    QCoreApplication app(argc, argv);
    TestTranslateClient test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_translateclient.moc"
