// The cloud translation client against the local stand-in (signature checked
// there with its own key), and the checks of the reply on their own.
#include "image_translation/app/tc3signer.h"
#include "image_translation/app/tencenttranslateservice.h"
#include "tests/imagetranslation/itfakes.h"
#include "tests/support/localcloud.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {

QByteArray pngBytes()
{
    return ItTest::samplePicture("PNG", QColor(200, 60, 60), QSize(120, 80));
}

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
    void translates();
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
    void parseReply_data();
    void parseReply();
    void settingsFromConf();

private:
    TranslateSettings settings() const;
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
    QCOMPARE(m_secretId.size(), 36);
    QVERIFY(m_secretId.startsWith(QLatin1String("AKID")));
    QCOMPARE(m_secretKey.size(), 32);
}

void TestTranslateClient::init()
{
    QVERIFY(m_cloud.clearFailures());
    QVERIFY(m_cloud.clearRequests());
}

TranslateSettings TestTranslateClient::settings() const
{
    TranslateSettings s;
    s.host = QStringLiteral("127.0.0.1:%1").arg(m_cloud.port());
    s.secretId = m_secretId;
    s.secretKey = m_secretKey;
    s.caFiles = QStringList{m_cloud.caFile()};
    return s;
}

Outcome TestTranslateClient::run(TencentTranslateService& service, const QString& image, const QString& target,
                                 int waitMs)
{
    Outcome outcome;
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
    if (!QTest::qWaitFor([&] { return outcome.done; }, waitMs))
        outcome.error = QStringLiteral("(no report from the call)");
    return outcome;
}

void TestTranslateClient::translates()
{
    TencentTranslateService service(settings());
    const QString image = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngBytes().toBase64());
    const Outcome o = run(service, image, QStringLiteral("zh"));
    QVERIFY2(o.ok, qPrintable(o.error));
    QImage translated;
    QVERIFY(translated.loadFromData(QByteArray::fromBase64(o.result.data.toLatin1()), "JPEG"));
    QCOMPARE(translated.size(), QSize(120, 80));
    QCOMPARE(o.result.sourceText, QStringLiteral("Hello world\nImage translation"));
    QCOMPARE(o.result.targetText, QStringLiteral("你好，世界\n图片翻译"));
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
    QTest::newRow("wrong secret") << false << "API Error: AuthFailure.SignatureFailure - ";
    QTest::newRow("unknown key id") << true << "API Error: AuthFailure.SecretIdNotFound - ";
}

void TestTranslateClient::refusedKeys()
{
    QFETCH(bool, wrongId);
    QFETCH(QString, error);
    TranslateSettings s = settings();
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
}

void TestTranslateClient::badReplies()
{
    QFETCH(QJsonObject, rule);
    QFETCH(QString, error);
    QVERIFY(m_cloud.fail(rule));
    TencentTranslateService service(settings());
    const Outcome o = run(service, QString::fromLatin1(pngBytes().toBase64()));
    QVERIFY(!o.ok);
    QCOMPARE(o.error, error);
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
    QTest::newRow("good") << qint64(0) << good << json << "";
    QTest::newRow("time stamp ten minutes old") << qint64(-600) << good << json << "AuthFailure.SignatureExpire";
    QTest::newRow("content type other than signed") << qint64(0) << good << QByteArray("application/json")
                                                    << "AuthFailure.SignatureFailure";
    QTest::newRow("members in another order")
        << qint64(0) << "{\"Target\":\"en\",\"Data\":\"" + picture + "\",\"Url\":\"\"}" << json << "InvalidParameter";
    QTest::newRow("Url missing") << qint64(0) << "{\"Data\":\"" + picture + "\",\"Target\":\"en\"}" << json
                                 << "InvalidParameter";
    QTest::newRow("unknown target") << qint64(0) << "{\"Data\":\"" + picture + "\",\"Target\":\"xx\",\"Url\":\"\"}"
                                    << json << "UnsupportedOperation.UnsupportedLanguage";
    QTest::newRow("not a picture") << qint64(0) << QByteArray("{\"Data\":\"aGVsbG8=\",\"Target\":\"en\",\"Url\":\"\"}")
                                   << json << "FailedOperation.ImageDecodeFailed";
}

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
    std::unique_ptr<QNetworkReply> reply(network.post(request, body));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 60000);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const QJsonObject response = QJsonDocument::fromJson(reply->readAll()).object().value("Response").toObject();
    QCOMPARE(response.value("Error").toObject().value("Code").toString(), code);
    QCOMPARE(response.value("RequestId").isString(), true);
    QCOMPARE(response.contains("Data"), code.isEmpty());
}

void TestTranslateClient::hungRequestTimesOut()
{
    QVERIFY(m_cloud.fail({{"path", "/"}, {"mode", "hang"}}));
    TranslateSettings s = settings();
    s.timeoutMs = 1500;
    TencentTranslateService service(s);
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
    auto service = std::make_unique<TencentTranslateService>(settings());
    std::unique_ptr<TranslateCall> call(service->sendImageTranslate(QString::fromLatin1(pngBytes().toBase64()), "zh"));
    QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests().size(), 1, 30000);
    service.reset();
    call->abort();
    call.reset();
    QVERIFY(m_cloud.clearFailures());
}

void TestTranslateClient::unconfigured()
{
    TencentTranslateService service{TranslateSettings()};
    const Outcome o = run(service, QStringLiteral("aGVsbG8="));
    QVERIFY(!o.ok);
    QCOMPARE(o.error, QStringLiteral("The translation service is not configured"));
}

void TestTranslateClient::largePicture()
{
    // About 20 MB of picture: a noisy image that does not compress.
    QImage image(2600, 2600, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = seed;
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QVERIFY(bytes.size() > 18 * 1024 * 1024);
    TencentTranslateService service(settings());
    const Outcome o = run(service, QString::fromLatin1(bytes.toBase64()), QStringLiteral("en"), 240000);
    QVERIFY2(o.ok, qPrintable(o.error));
    QVERIFY(!o.result.data.isEmpty());
}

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
    QTest::newRow("absent texts are empty") << 200 << QByteArray(R"({"Response":{}})") << "" << "" << "";
    QTest::newRow("status not 200") << 404 << QByteArray("gone") << "HTTP 404: gone" << "" << "";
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
    const bool ok = TencentTranslateService::parseReply(status, body, &result, &actual);
    QCOMPARE(actual, error);
    QCOMPARE(ok, error.isEmpty());
    QCOMPARE(result.data, data);
    QCOMPARE(result.targetText, targetText);
}

void TestTranslateClient::settingsFromConf()
{
    QTemporaryDir install(QDir::tempPath() + QStringLiteral("/it install.x-XXXXXX"));
    QVERIFY(install.isValid());
    QVERIFY(QDir(install.path()).mkpath(QStringLiteral("configuration")));
    QVERIFY(QDir(install.path()).mkpath(QStringLiteral("keys")));
    {
        QSettings keys(install.filePath(QStringLiteral("keys/k.ini")), QSettings::IniFormat);
        keys.setValue(QStringLiteral("Tencent/SecretId"), QStringLiteral("AKIDabc"));
        keys.setValue(QStringLiteral("Tencent/SecretKey"), QStringLiteral("sec"));
    }
    QFile conf(install.filePath(QStringLiteral("configuration/conf.ini")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[ImageTranslation]\nHost=127.0.0.1:9\nKeyFile=\"keys/k.ini\"\nCaFiles=\"a/ca.pem;/abs/b.pem\"\nTimeoutMs=5000\n");
    conf.close();
    const TranslateSettings s = TranslateSettings::load(conf.fileName());
    QCOMPARE(s.host, QStringLiteral("127.0.0.1:9"));
    QCOMPARE(s.secretId, QStringLiteral("AKIDabc"));
    QCOMPARE(s.secretKey, QStringLiteral("sec"));
    QCOMPARE(s.caFiles, QStringList({install.filePath(QStringLiteral("a/ca.pem")), QStringLiteral("/abs/b.pem")}));
    QCOMPARE(s.timeoutMs, 5000);
    QVERIFY(!TranslateSettings::load(install.filePath(QStringLiteral("none.ini"))).isComplete());
}

QTEST_GUILESS_MAIN(TestTranslateClient)
#include "tst_translateclient.moc"
