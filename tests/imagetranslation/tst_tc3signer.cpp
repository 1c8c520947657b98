// The TC3-HMAC-SHA256 signature of the translation requests. Every expected
// value is worked out here from the method's published description, with
// OpenSSL directly, and where the vendor's documentation prints a worked
// example its printed signature is checked too.
#include "image_translation/app/tc3signer.h"
#include "image_translation/app/tencenttranslateservice.h"

#include "localcloud/tc3reference.h"

#include <QtTest>

namespace {

// The published steps, as the stand-in checks them.
QByteArray referenceSignature(const Tc3::Request& r, const QByteArray& secretKey, QByteArray* canonicalHash)
{
    // The request is copied field by field, with each text turned into UTF-8, because the
    // signature is worked out over bytes and not over QString's characters.
    Tc3Reference::Input in;
    in.method = r.method.toUtf8();
    in.path = r.path.toUtf8();
    in.query = r.query.toUtf8();
    in.contentType = r.contentType.toUtf8();
    in.host = r.host.toUtf8();
    // signAction has no field of its own here: false is passed on as an empty action, so that
    // x-tc-action is left out of the signed headers.
    in.action = r.signAction ? r.action.toUtf8() : QByteArray();
    in.service = r.service.toUtf8();
    in.payload = r.payload;
    in.timestamp = r.timestamp;
    // canonicalHash is written without a check, so the caller must pass a valid pointer.
    const Tc3Reference::Output out = Tc3Reference::sign(in, secretKey);
    *canonicalHash = out.canonicalRequestHash;
    return out.signature;
}

const QByteArray kDocPayload =
    R"({"Limit": 1, "Filters": [{"Values": ["\u672a\u547d\u540d"], "Name": "instance-name"}]})";

} // namespace

class TestTc3Signer : public QObject
{
    Q_OBJECT

private slots:
    void signature_data();
    void signature();
    void authorizationHeader();
    void cleanBase64_data();
    void cleanBase64();
    void requestBody();
};

void TestTc3Signer::signature_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("signAction");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<qint64>("timestamp");
    QTest::addColumn<QString>("secretKey");
    QTest::addColumn<QByteArray>("published"); // the documentation's signature, where it prints one

    const QString json = QStringLiteral("application/json; charset=utf-8");
    // The asterisks are signed as they stand, as ordinary characters of the key.
    const QString docKey = QStringLiteral("Gu5t9xGARNpq86cd98joQYCN3*******");
    // The documentation's current example: the same signed headers as ours,
    // and a time stamp that is already the next day in UTC+8.
    QTest::newRow("documentation, three signed headers")
        << "POST" << "" << json << "cvm.tencentcloudapi.com" << "DescribeInstances" << true << "cvm" << kDocPayload
        << qint64(1551113065) << docKey
        << QByteArray("be4f67d323c78ab9acb7395e43c0dbcf822a9cfac32fea2449a7bc7726b770a3");
    // Differs from the row before in signAction alone. The action is still filled in, so this
    // shows that the flag decides whether it is signed, and not the text being empty.
    QTest::newRow("documentation, two signed headers")
        << "POST" << "" << json << "cvm.tencentcloudapi.com" << "DescribeInstances" << false << "cvm" << kDocPayload
        << qint64(1551113065) << docKey
        << QByteArray("2230eefd229f582d8b1b891af7107b91597240707d778ab3738f756258d7652c");
    // A GET has no body, so the payload is empty and the query carries the parameters; it is
    // signed exactly as written here.
    QTest::newRow("documentation, GET with a query")
        << "GET" << "Limit=10&Offset=0" << "application/x-www-form-urlencoded" << "cvm.tencentcloudapi.com"
        << "DescribeInstances" << false << "cvm" << QByteArray() << qint64(1539084154)
        << QStringLiteral("Gu5t9xGARNpq86cd98joQYCN3EXAMPLE")
        << QByteArray("5da7a33f6993f0614b047e5df4582db9e9bf4672ba50567dba16c6ccf174c474");
    // A fixed value is given here as well, so a change that alters the signer and the reference in
    // the same way still fails the row.
    QTest::newRow("translation request")
        << "POST" << "" << json << "tmt.tencentcloudapi.com" << "ImageTranslateLLM" << true << "tmt"
        << QByteArray(R"({"Data":"aGVsbG8=","Target":"zh","Url":""})") << qint64(1551113065) << docKey
        << QByteArray("b75ca32b96b62281b87c9a1ca3187bd8ce5c5c21c88a46a2d40420f30dac85f0");
    // Same as the row before but for the host. The port is part of the signed host, so the
    // signature is a different one.
    QTest::newRow("host with a port")
        << "POST" << "" << json << "127.0.0.1:8443" << "ImageTranslateLLM" << true << "tmt"
        << QByteArray(R"({"Data":"aGVsbG8=","Target":"zh","Url":""})") << qint64(1551113065) << docKey
        << QByteArray("145f8aeca63df4ce82e3c9d66cf5e7957c22271c07ebe590fd7344d26dce4b9b");
    // The target's seven characters take 16 bytes in UTF-8, and it is the bytes that are hashed.
    // With no fixed value in the last column, only the reference is compared.
    QTest::newRow("body with non-ASCII text")
        << "POST" << "" << json << "127.0.0.1:18443" << "ImageTranslateLLM" << true << "tmt"
        << QStringLiteral(R"({"Data":"aGVsbG8=","Target":"未命名 – ü","Url":""})").toUtf8() << qint64(1700000000)
        << QStringLiteral("k3yW1thD1g1tsAndLettersXYZ012345") << QByteArray();
    // A date taken in a zone behind UTC would still be the previous day here. The documentation's
    // time stamp covers the other side: 16:44:25 UTC is 00:44:25 the next day in UTC+8.
    QTest::newRow("just after midnight UTC")
        << "POST" << "" << json << "tmt.tencentcloudapi.com" << "ImageTranslateLLM" << true << "tmt"
        << QByteArray(R"({"Data":"","Target":"en","Url":""})") << qint64(1704067205) // 2024-01-01 00:00:05 UTC
        << QStringLiteral("abcdefghijklmnopqrstuvwxyz012345") << QByteArray();
    // The key has 9 characters but 10 bytes in UTF-8; a conversion to Latin-1 would give 9 bytes
    // and so another signature.
    QTest::newRow("secret key with non-ASCII")
        << "POST" << "" << json << "tmt.tencentcloudapi.com" << "ImageTranslateLLM" << true << "tmt"
        << QByteArray("{}") << qint64(1600000000) << QStringLiteral("schlüssel") << QByteArray();
}

// Signs the row's request with the signer and with the reference and compares the two. Where a
// fixed signature is given, the reference is held against it first, so a failure tells which of
// the two went wrong.
void TestTc3Signer::signature()
{
    QFETCH(QString, method);
    QFETCH(QString, query);
    QFETCH(QString, contentType);
    QFETCH(QString, host);
    QFETCH(QString, action);
    QFETCH(bool, signAction);
    QFETCH(QString, service);
    QFETCH(QByteArray, payload);
    QFETCH(qint64, timestamp);
    QFETCH(QString, secretKey);
    QFETCH(QByteArray, published);

    // The path is not set and keeps its default, which authorizationHeader() sees as "/" in the
    // canonical request.
    Tc3::Request r;
    r.method = method;
    r.query = query;
    r.contentType = contentType;
    r.host = host;
    r.action = action;
    r.signAction = signAction;
    r.service = service;
    r.payload = payload;
    r.timestamp = timestamp;
    // The key id is not handed to the reference, so equal signatures also show that it has no part
    // in them.
    const Tc3::Signed s = Tc3::sign(r, QStringLiteral("AKIDz8krbsJ5yKBZQpn74WFkmLPx3*******"), secretKey);

    QByteArray canonicalHash;
    const QByteArray expected = referenceSignature(r, secretKey.toUtf8(), &canonicalHash);
    if (!published.isEmpty())
        QCOMPARE(expected, published); // the reference agrees with the documentation
    QCOMPARE(s.signature.toLatin1(), expected);
    // The canonical request is compared through its hash, the form in which referenceSignature()
    // hands it over.
    QCOMPARE(Tc3::sha256Hex(s.canonicalRequest.toUtf8()).toLatin1(), canonicalHash);
    // The date in the scope is the UTC one.
    QCOMPARE(s.date, QDateTime::fromSecsSinceEpoch(timestamp, Qt::UTC).date().toString(Qt::ISODate));
}

void TestTc3Signer::authorizationHeader()
{
    // Method, path, content type and signAction are left at their defaults; the checks below
    // expect POST, "/", JSON in UTF-8 and a signed action from them.
    Tc3::Request r;
    r.host = QStringLiteral("tmt.tencentcloudapi.com");
    r.action = QStringLiteral("ImageTranslateLLM");
    r.service = QStringLiteral("tmt");
    r.payload = R"({"Data":"aGVsbG8=","Target":"zh","Url":""})";
    r.timestamp = 1551113065;
    const Tc3::Signed s = Tc3::sign(r, QStringLiteral("AKIDEXAMPLE"), QStringLiteral("secret"));
    // The signature is taken from the result itself, so this checks only the layout of the header;
    // signature() checks the value.
    QCOMPARE(s.authorization,
             QStringLiteral("TC3-HMAC-SHA256 Credential=AKIDEXAMPLE/2019-02-25/tmt/tc3_request, "
                            "SignedHeaders=content-type;host;x-tc-action, Signature=")
                 + s.signature);
    // The action is lower-cased where it is signed; an empty line follows the headers.
    QVERIFY(s.canonicalRequest.contains(QStringLiteral("\nx-tc-action:imagetranslatellm\n\ncontent-type;host;x-tc-action\n")));
    // The empty line after the path is the empty query, which keeps its place in the canonical
    // request.
    QVERIFY(s.canonicalRequest.startsWith(QStringLiteral("POST\n/\n\ncontent-type:application/json; charset=utf-8\n")));
}

void TestTc3Signer::cleanBase64_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("png prefix") << "data:image/png;base64,aGVsbG8=" << "aGVsbG8=";
    // The prefix is looked for before the text is trimmed: the leading blank keeps it from
    // matching, so only the blanks go and the prefix stays.
    QTest::newRow("jpeg prefix and blanks") << " data:image/jpeg;base64,aGVsbG8=\n" << "data:image/jpeg;base64,aGVsbG8=";
    QTest::newRow("no prefix, trimmed") << "  aGVsbG8=\n" << "aGVsbG8=";
    QTest::newRow("capital prefix stays") << "DATA:IMAGE/PNG;BASE64,aGVsbG8=" << "DATA:IMAGE/PNG;BASE64,aGVsbG8=";
    QTest::newRow("prefix only at the start") << "xdata:image/png;base64,aGVsbG8=" << "xdata:image/png;base64,aGVsbG8=";
    // The plus sign in "svg+xml" is not a word character, so the prefix does not match and the
    // text is kept whole.
    QTest::newRow("type needs word characters") << "data:image/svg+xml;base64,aGVsbG8=" << "data:image/svg+xml;base64,aGVsbG8=";
}

void TestTc3Signer::cleanBase64()
{
    QFETCH(QString, text);
    QFETCH(QString, cleaned);
    QCOMPARE(TencentTranslateService::cleanBase64(text), cleaned);
}

// The body is compared byte for byte: fixed order of members, no blanks between them, and an empty
// Url. A picture with or without its prefix gives the same body, and a slash is not escaped.
void TestTc3Signer::requestBody()
{
    const QByteArray body = R"({"Data":"aGVsbG8=","Target":"zh-TW","Url":""})";
    QCOMPARE(TencentTranslateService::requestBody(QStringLiteral("data:image/png;base64,aGVsbG8="), QStringLiteral("zh-TW")), body);
    QCOMPARE(TencentTranslateService::requestBody(QStringLiteral("aGVsbG8="), QStringLiteral("zh-TW")), body);
    // Texts are escaped as JSON.
    QCOMPARE(TencentTranslateService::requestBody(QStringLiteral("a\"b"), QStringLiteral("x/y")),
             QByteArray("{\"Data\":\"a\\\"b\",\"Target\":\"x/y\",\"Url\":\"\"}"));
}

// Runs under a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestTc3Signer)
#include "tst_tc3signer.moc"
