// quorlix-localcloud from the outside: its command line, verified TLS, the
// account, library, sharing, WeChat and update endpoints with the exact JSON
// types the client parses, storage quota, and state that survives a restart.

#include "tests/localcloud/cloudcalls.h"
#include "tests/support/localcloud.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QtTest>

using namespace CloudCalls;
using QxTest::LocalCloud;

namespace {

// The same phone number, e-mail address and password are written out again inside the request
// bodies and paths of refusals_data(). Change them in both places, or rows such as "phone taken"
// would be refused for another reason.
const QString kPhoneA = QStringLiteral("13912345678");
const QString kEmailB = QStringLiteral("reader@example.com");
const QString kPassword = QStringLiteral("s3cret!pw");

// The result of one finished program. An exit code of -1 means that it did not start, did not end
// in time or crashed, so it matches neither 0 nor 2, the codes the command line rows expect.
struct Run
{
    int exitCode = -1;
    QString out;
};

Run runProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    Run run;
    // Also false when the program could not be started. The second wait after the kill collects
    // the process, so that the QProcess is not destroyed while its program still runs.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Standard output comes first and standard error after it, whatever order they were written
    // in. That is enough for a search for one phrase, but not for checking the order of messages.
    run.out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return run;
}

// For replies whose "data" is a single object. Null, an array or a missing member gives an empty
// object, whose members then read as empty strings and zeros, so a failed call shows up in the
// comparison that follows.
QJsonObject dataOf(const LocalCloud::Reply& r)
{
    return r.object().value(QStringLiteral("data")).toObject();
}

// The counterpart for replies whose "data" is a list, such as the folder, recent and recycle
// pushes.
QJsonArray arrayOf(const LocalCloud::Reply& r)
{
    return r.object().value(QStringLiteral("data")).toArray();
}

// The account as login and WeChat binding return it. The two space figures are text while
// appLoginFlag is a number; a value of the right amount but the other JSON type counts as a
// mismatch.
const QList<QPair<QString, QString>> kUserInfoTypes{
    {"qxId", "string"},      {"nickName", "string"},     {"avatar", "string"},
    {"mobile", "string"},    {"email", "string"},        {"wvNumber", "string"},
    {"usedSpace", "string"}, {"accountSpace", "string"}, {"appLoginFlag", "number"},
    {"memberLevelCode", "string"}};

} // namespace

// Qt Test runs the slots in the order of their declaration, and they share one server and two
// accounts, so the order matters. foldersAndFileRecords() counts the folders and files of the
// first account and expects none for the second, so it must come before uploadsAndContent() and
// sharing(), which push more. accounts() expects the free level and no earlier e-mail binding.
// Tests that need exact totals register an account of their own.
class TstLocalCloud : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandLine_data();
    void commandLine();
    void testRoutesNeedTheirSwitch();
    void tlsIsVerified_data();
    void tlsIsVerified();
    void accounts();
    void refusals_data();
    void refusals();
    void foldersAndFileRecords();
    void pulledTextIsExact_data();
    void pulledTextIsExact();
    void uploadsAndContent();
    void recentRecycleAndSignatures();
    void sharing();
    void movesDeletesAndTools();
    void pullAnswerFollowsEveryChange_data();
    void pullAnswerFollowsEveryChange();
    void quota();
    void persistsAcrossRestart();
    void weChatLogin();
    void updateService_data();
    void updateService();
    void fixtureConfiguresAnInstall();
    void pages_data();
    void pages();
    void upgradeThroughThePaymentPage();
    void profilePage();

private:
    // Started once in initTestCase() and used by every later test; persistsAcrossRestart()
    // restarts it in place, so the accounts and files have to outlive that too.
    LocalCloud m_cloud;
    // Ids the server gave to the phone account (A) and the e-mail account (B). They are known only
    // at run time, which is why the refusal rows carry a placeholder for A.
    QString m_qxA;
    QString m_qxB;
};

// A failure here makes Qt Test skip the test functions, since they rely on the server and both
// accounts. The server's log is printed when registration goes wrong, as an empty id alone would
// not say which call was refused.
void TstLocalCloud::initTestCase()
{
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    m_qxA = registerAndLogin(m_cloud, kPhoneA, kPassword, QStringLiteral("Alice 张")).value("qxId").toString();
    m_qxB = registerAndLogin(m_cloud, kEmailB, kPassword, QStringLiteral("Bob")).value("qxId").toString();
    QVERIFY2(!m_qxA.isEmpty() && !m_qxB.isEmpty() && m_qxA != m_qxB, qPrintable(m_cloud.log()));
}

void TstLocalCloud::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");

    // Exit code 0 is for help and 2 for a command line that is refused. The text column is a part
    // of the output, so the wording around it may change.
    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: quorlix-localcloud";
    QTest::newRow("any address refused") << QStringList{"--listen", "0.0.0.0"} << 2 << "only loopback";
    QTest::newRow("LAN address refused") << QStringList{"--listen", "192.168.1.10"} << 2 << "only loopback";
    QTest::newRow("host name refused") << QStringList{"--listen", "example.org"} << 2 << "only loopback";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << "unknown option --frobnicate";
    // One past the largest port is 65536, so 70000 cannot be a port number. Only the option's name
    // is looked for in the message.
    QTest::newRow("port out of range") << QStringList{"--port", "70000"} << 2 << "--port";
}

void TstLocalCloud::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QTemporaryDir dir;
    // A folder that does not exist yet inside the temporary one. Passing the temporary folder
    // itself would make the last check pointless, because it exists before the program runs.
    const QString data = dir.path() + QStringLiteral("/data");
    // The row's arguments come last. For the port row the program therefore sees "--port 0 --port
    // 70000", and it is the second value that has to be refused.
    const Run run = runProgram(m_cloud.programPath(), QStringList{"--data", data, "--port", "0"} + args);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.out.contains(said), qPrintable(run.out));
    // A refused command line touches nothing.
    QVERIFY(!QFileInfo::exists(data));
}

// Starts a second server by hand, without the switch that opens the test routes, and expects such
// a route to answer 404 like an unknown one. The shared server cannot show this, because the other
// tests use its test routes.
void TstLocalCloud::testRoutesNeedTheirSwitch()
{
    QTemporaryDir dir;
    QProcess p;
    // Port 0 lets the system choose a free port, so this server does not collide with the shared
    // one. The number has to be read from the line it prints.
    p.start(m_cloud.programPath(), {"--data", dir.path(), "--port", "0"});
    QVERIFY(p.waitForStarted());
    QByteArray line;
    QElapsedTimer clock;
    clock.start();
    // The line may arrive in pieces, so output is collected until a line end shows up. The loop
    // also ends after 30 seconds or as soon as the program exits, and the match below then fails
    // with whatever was printed.
    while (!line.contains('\n') && clock.elapsed() < 30000 && p.state() == QProcess::Running) {
        p.waitForReadyRead(200);
        line += p.readAllStandardOutput();
    }
    // The line end is part of the pattern, so a port is taken only from a complete line and never
    // from its first digits.
    const QRegularExpressionMatch m = QRegularExpression("listening on https://127.0.0.1:(\\d+)/\n").match(line);
    QVERIFY2(m.hasMatch(), line.constData());

    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1/__test/requests").arg(m.captured(1))));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // This server has its own data folder and its own CA there, so the shared server's CA would
    // not do. The file is read after the listening line, when the server is already up.
    ssl.setCaCertificates(QSslCertificate::fromPath(dir.path() + "/ca.pem"));
    request.setSslConfiguration(ssl);
    QNetworkReply* reply = network.get(request);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(20000));
    // The status is what is checked, not the network error: getting a 404 at all proves that the
    // connection and the certificate were accepted and only the route was turned away.
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    delete reply;

    // Asks the program to end instead of killing it. A normal exit with code 0 is expected, so the
    // program has to act on the request; a process ended by the signal itself would count as
    // crashed.
    p.terminate();
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
}

void TstLocalCloud::tlsIsVerified_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("trustCa");
    QTest::addColumn<bool>("reachable");

    // Both rows use the same address and port and differ only in the CA that is trusted. The
    // failure in the second can thus be put down to the certificate and not to a server that is
    // out of reach.
    QTest::newRow("CA trusted") << "127.0.0.1" << true << true;
    QTest::newRow("system CAs only") << "127.0.0.1" << false << false;
}

void TstLocalCloud::tlsIsVerified()
{
    QFETCH(QString, host);
    QFETCH(bool, trustCa);
    QFETCH(bool, reachable);
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("https://%1:%2/localcloud/status").arg(host).arg(m_cloud.port())));
    // The default configuration knows the system's CAs only, and the local CA is expected not to
    // be among them.
    request.setSslConfiguration(trustCa ? m_cloud.sslConfiguration() : QSslConfiguration::defaultConfiguration());
    QNetworkReply* reply = network.get(request);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(20000));
    if (reachable) {
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QVERIFY(reply->readAll().contains("quorlix-localcloud"));
    } else {
        // The exact error matters: a refused connection or a timeout would also be an error, but
        // would say nothing about the certificate check.
        QCOMPARE(reply->error(), QNetworkReply::SslHandshakeFailedError);
    }
    delete reply;

    // The certificate names this machine only.
    const QList<QSslCertificate> server = QSslCertificate::fromPath(m_cloud.dataDir() + "/server.pem");
    // fromPath() returns every certificate in the file, so this also pins that server.pem holds
    // the server's certificate alone, without the CA appended.
    QCOMPARE(server.size(), 1);
    const auto names = server.first().subjectAlternativeNames();
    const QStringList addresses = names.values(QSsl::IpAddressEntry);
    // Compared as sets, because the order in which the certificate's addresses come back is not
    // part of the check. Any further address or name would make the comparison fail.
    QCOMPARE(QSet<QString>(addresses.begin(), addresses.end()), (QSet<QString>{"127.0.0.1", "::1"}));
    QCOMPARE(names.values(QSsl::DnsEntry), QStringList{"localhost"});
}

void TstLocalCloud::accounts()
{
    const auto login = m_cloud.postJson("user/login", QJsonObject{{"account", kPhoneA}, {"password", kPassword}, {"loginType", 0}});
    QVERIFY2(succeeded(login), qPrintable(envelopeProblem(login)));
    const QJsonObject info = dataOf(login);
    QCOMPARE(typeMismatch(info, kUserInfoTypes), QString());
    QCOMPARE(info.value("qxId").toString(), m_qxA);
    QCOMPARE(info.value("nickName").toString(), QStringLiteral("Alice 张"));
    QCOMPARE(info.value("mobile").toString(), kPhoneA);
    // The figure is in KB, as quota() shows, where 10 * 1024 bytes are reported as "10". 204800 KB
    // are 200 MB, the space of a free account.
    QCOMPARE(info.value("accountSpace").toString(), QStringLiteral("204800"));
    QCOMPARE(info.value("memberLevelCode").toString(), QStringLiteral("free"));

    // The e-mail account signs in too, whatever the case of the address.
    QVERIFY(succeeded(m_cloud.postJson("user/login", QJsonObject{{"account", "Reader@Example.com"},
                                                                 {"password", kPassword}, {"loginType", 0}})));

    const auto queried = m_cloud.get("user/queryUserInfo?account=" + m_qxA);
    QVERIFY(succeeded(queried));
    // The whole object is compared with the first login's reply, so both calls must describe the
    // account alike. The second account's sign-in in between must leave no trace in it.
    QCOMPARE(dataOf(queried), info);

    // Binding an e-mail address: a code of the binding kind, then the binding.
    const QString email = QStringLiteral("alice@example.com");
    // Type 11 is the kind used here for binding an e-mail address; type 0 is the kind used for
    // registering. The code is then fetched for the same address it was requested for.
    QVERIFY(succeeded(m_cloud.get("user/getCode?" + query({{"voucher", email}, {"type", "11"}}))));
    const QString code = m_cloud.verificationCode(email);
    QVERIFY2(QRegularExpression("^\\d{6}$").match(code).hasMatch(), qPrintable(code));
    QVERIFY(succeeded(m_cloud.postJson("user/bindMobileOrEmail",
                                       QJsonObject{{"qxId", m_qxA}, {"mobile", ""}, {"email", email}, {"authCode", code}})));
    QCOMPARE(dataOf(m_cloud.get("user/queryUserInfo?account=" + m_qxA)).value("email").toString(), email);
    // A code serves once.
    const auto again = m_cloud.postJson("user/bindMobileOrEmail",
                                        QJsonObject{{"qxId", m_qxA}, {"mobile", ""}, {"email", email}, {"authCode", code}});
    // The request is the same to the letter as the one that just succeeded, so only the spent code
    // can be the reason. 20002 is also what a code that was never right gets.
    QCOMPARE(again.object().value("code").toString(), QStringLiteral("20002"));
}

void TstLocalCloud::refusals_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body"); // "$A" stands for the first account's id
    QTest::addColumn<QString>("code");

    // The first account's phone number, already registered by initTestCase(). Rows built with it
    // get past the unknown account check, so that the password or the login type is what is
    // refused.
    const QByteArray account = "\"account\":\"13912345678\"";
    QTest::newRow("login: unknown account") << "POST" << "user/login"
        << QByteArray(R"({"account":"13800000000","password":"x12345","loginType":0})") << "10015";
    QTest::newRow("login: wrong password") << "POST" << "user/login"
        << "{" + account + R"(,"password":"wrong1","loginType":0})" << "20005";
    QTest::newRow("login: empty password") << "POST" << "user/login"
        << "{" + account + R"(,"password":"","loginType":0})" << "10007";
    // The password is the right one here and in the next row, which leaves loginType as the only
    // fault: the text "0" is a malformed request (60010), while the number 1 is well formed but an
    // unsupported type (10014).
    QTest::newRow("login: loginType as text") << "POST" << "user/login"
        << "{" + account + R"(,"password":"s3cret!pw","loginType":"0"})" << "60010";
    QTest::newRow("login: other loginType") << "POST" << "user/login"
        << "{" + account + R"(,"password":"s3cret!pw","loginType":1})" << "10014";
    QTest::newRow("login: not JSON") << "POST" << "user/login" << QByteArray("account=1&password=2") << "60010";
    QTest::newRow("getCode: bad phone") << "GET" << "user/getCode?voucher=12345&type=0" << QByteArray() << "20003";
    QTest::newRow("getCode: bad e-mail") << "GET" << "user/getCode?voucher=a@b&type=11" << QByteArray() << "20004";
    // This row and the next depend on both accounts having been registered. For an address nobody
    // uses, the same request would succeed.
    QTest::newRow("getCode: phone taken") << "GET" << "user/getCode?voucher=13912345678&type=0" << QByteArray() << "20008";
    QTest::newRow("getCode: e-mail taken") << "GET" << "user/getCode?voucher=reader@example.com&type=0" << QByteArray() << "20009";
    QTest::newRow("getCode: unknown type") << "GET" << "user/getCode?voucher=13700000000&type=7" << QByteArray() << "10014";
    QTest::newRow("getCode: no voucher") << "GET" << "user/getCode?type=0" << QByteArray() << "10008";
    // No code was ever sent to this number, so there is nothing that 000000 could match. The
    // register row below is the same case one step later, with a token that no check handed out.
    QTest::newRow("checkCode: wrong code") << "GET" << "user/checkCode?voucher=13700000000&authCode=000000&type=0"
        << QByteArray() << "20002";
    QTest::newRow("register: unknown token") << "POST" << "user/register"
        << QByteArray(R"({"account":"13700000000","password":"abcdef","token":"nope","nickName":"x"})") << "20002";
    QTest::newRow("queryUserInfo: unknown user") << "GET" << "user/queryUserInfo?account=qx1" << QByteArray() << "60003";
    QTest::newRow("bind: both empty") << "POST" << "user/bindMobileOrEmail"
        << QByteArray(R"({"qxId":"$A","mobile":"","email":"","authCode":"1"})") << "60002";
    QTest::newRow("bind: wrong code") << "POST" << "user/bindMobileOrEmail"
        << QByteArray(R"({"qxId":"$A","mobile":"13600000000","email":"","authCode":"123456"})") << "20002";
    // The code "1" is wrong as well, yet 20009 is expected: that the address belongs to another
    // account is reported before the code is looked at. The row above uses a free number and so
    // gets 20002.
    QTest::newRow("bind: e-mail of another account") << "POST" << "user/bindMobileOrEmail"
        << QByteArray(R"({"qxId":"$A","mobile":"","email":"reader@example.com","authCode":"1"})") << "20009";
    QTest::newRow("pull: unknown user") << "POST" << "dataSync/pullFileInfo"
        << QByteArray(R"({"qxId":"qx1","deviceId":"d"})") << "60003";
    QTest::newRow("pull: array body") << "POST" << "dataSync/pullFolderInfo" << QByteArray("[]") << "60010";
    QTest::newRow("pull: deviceId missing") << "POST" << "dataSync/pullToolInfo"
        << QByteArray(R"({"qxId":"$A"})") << "60010";
    // Every other member has its proper type, so the numeric localFileId alone must cause the
    // refusal. The folder row below does the same with a status sent as text.
    QTest::newRow("push files: localFileId as a number") << "POST" << "dataSync/pushFileInfo"
        << QByteArray(R"([{"cloudFileId":"","localFileId":5,"localFolderId":"f","fileThumbBase":"","fileName":"a",)"
                      R"("filePath":"/a","fileSize":"1","fileSuffix":"","fileMd5":"","status":0,"createDate":"d",)"
                      R"("qxId":"$A","deviceId":"d"}])")
        << "60010";
    QTest::newRow("push folders: status as text") << "POST" << "dataSync/pushFolderInfo"
        << QByteArray(R"([{"localFolderId":"x","folderName":"n","localParentId":"qx0000000","status":"0",)"
                      R"("createDate":"d","qxId":"$A","deviceId":"d"}])")
        << "60010";
    // An id that no file has gets 60010, while the next row, with both ids empty, gets 60004. The
    // server tells a wrong id from a missing one.
    QTest::newRow("share: unknown file") << "POST" << "file/getFileShareLink"
        << QByteArray(R"({"qxId":"$A","cloudFileIdStr":"999999","localFolderIdStr":"1"})") << "60010";
    QTest::newRow("share: no ids") << "POST" << "file/getFileShareLink"
        << QByteArray(R"({"qxId":"$A","cloudFileIdStr":"","localFolderIdStr":""})") << "60004";
    QTest::newRow("upload: not multipart") << "POST" << "dataSync/uploadFile" << QByteArray("{}") << "60010";
    QTest::newRow("WeChat: unknown login") << "GET" << "user/wxBindCheck?openid=o1&token=t1" << QByteArray() << "20007";
}

void TstLocalCloud::refusals()
{
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, code);
    // Puts in the real id, so that these rows are not refused for an unknown user before the fault
    // they are about is reached. Rows without the placeholder are left as they are.
    body.replace("$A", m_qxA.toUtf8());
    const auto r = method == QLatin1String("GET") ? m_cloud.get(path) : m_cloud.post(path, body);
    // A refusal is still HTTP 200 with a complete envelope; the client learns of it from "status"
    // and "code" alone.
    QCOMPARE(envelopeProblem(r), QString());
    const QJsonObject o = r.object();
    // The default of true makes a missing or non-boolean status fail here instead of passing for a
    // refusal.
    QCOMPARE(o.value("status").toBool(true), false);
    QCOMPARE(o.value("code").toString(), code);
    // True only for a JSON null that is really there. A reply without a "data" member gives an
    // undefined value, which is not null, and fails.
    QVERIFY(o.value("data").isNull());
}

void TstLocalCloud::foldersAndFileRecords()
{
    auto folder = [&](const QString& id, const QString& name, const QString& parent) {
        return QJsonObject{{"localFolderId", id}, {"folderName", name}, {"localParentId", parent}, {"status", 0},
                           {"createDate", "2024-01-02 03:04:05"}, {"qxId", m_qxA}, {"deviceId", "device-A"}};
    };
    // The first folder is the parent of the second, and its own parent is the root id qx0000000.
    // The reply is expected in the order of this array.
    const QJsonArray folders{folder("qx0000001", "My Documents", "qx0000000"), folder("F-10", "报告", "qx0000001")};
    const auto pushed = m_cloud.postJson("dataSync/pushFolderInfo", folders);
    QVERIFY2(succeeded(pushed), pushed.body.constData());
    const QJsonArray ids = arrayOf(pushed);
    QCOMPARE(ids.size(), 2);
    for (const QJsonValue& v : ids)
        QCOMPARE(typeMismatch(v.toObject(), {{"localFolderId", "string"}, {"cloudFolderId", "number"}}), QString());
    QCOMPARE(ids.at(1).toObject().value("localFolderId").toString(), QStringLiteral("F-10"));
    // Pushed again, a folder keeps its cloud id.
    QCOMPARE(arrayOf(m_cloud.postJson("dataSync/pushFolderInfo", folders)), ids);

    const QJsonArray pulledFolders = pullData(m_cloud, "pullFolderInfo", m_qxA);
    QCOMPARE(pulledFolders.size(), 2);
    const QJsonObject reports = pulledFolders.at(1).toObject();
    QCOMPARE(typeMismatch(reports, {{"localFolderId", "string"}, {"folderName", "string"}, {"localParentId", "string"},
                                    {"status", "number"}, {"createDate", "string"}, {"cloudFolderId", "number"}}),
             QString());
    QCOMPARE(reports.value("folderName").toString(), QStringLiteral("报告"));

    // A file linked into two folders comes as two elements with one local id
    // and gets one cloud id; the list names it once.
    const QJsonArray files{fileElement(m_qxA, "", "7", "F-10", "合同.pdf", "1.5"),
                           fileElement(m_qxA, "", "7", "qx0000001", "合同.pdf", "1.5"),
                           fileElement(m_qxA, "", "8", "F-10", "scan.png", "1.2e+02")};
    const auto reply = m_cloud.postJson("dataSync/pushFileInfo", files);
    QVERIFY2(succeeded(reply), reply.body.constData());
    const QJsonObject lists = dataOf(reply);
    QCOMPARE(lists.value("illegalList").toArray(), QJsonArray());
    const QJsonArray valid = lists.value("validList").toArray();
    // Three elements were pushed but two files: local ids 7, 7 and 8. The list therefore holds one
    // entry for 7 and one for 8, in the order they first appear.
    QCOMPARE(valid.size(), 2);
    for (const QJsonValue& v : valid)
        QCOMPARE(typeMismatch(v.toObject(), {{"localFileId", "number"}, {"cloudFileId", "number"}}), QString());
    QCOMPARE(valid.at(0).toObject().value("localFileId").toInt(), 7);
    const int cloud7 = valid.at(0).toObject().value("cloudFileId").toInt();
    // Two different local files must not end up sharing one cloud id, or the later checks that
    // tell them apart by it would mix them up.
    QVERIFY(cloud7 != valid.at(1).toObject().value("cloudFileId").toInt());

    const QJsonArray pulled = pullData(m_cloud, "pullFileInfo", m_qxA);
    // Pulling gives one element for each link and not for each file: two for file 7 and one for
    // file 8.
    QCOMPARE(pulled.size(), 3);
    QSet<QString> foldersOf7;
    for (const QJsonValue& v : pulled) {
        const QJsonObject e = v.toObject();
        QCOMPARE(typeMismatch(e, {{"localFileId", "number"}, {"cloudFileId", "number"}, {"localFolderId", "string"},
                                  {"fileName", "string"}, {"fileSize", "string"}, {"createDate", "string"},
                                  {"fileSuffix", "string"}, {"filePath", "string"}, {"status", "number"},
                                  {"fileThumbBase", "string"}}),
                 QString());
        // Elements are sorted by cloud id: those of file 7 collect their folders, and what is left
        // must be file 8. Its size "1.2e+02" has to come back in that spelling; "120" would be the
        // same number but not the same text.
        if (e.value("cloudFileId").toInt() == cloud7)
            foldersOf7.insert(e.value("localFolderId").toString());
        else
            QCOMPARE(e.value("fileSize").toString(), QStringLiteral("1.2e+02")); // byte-exact
        // Nothing uploaded yet: the path is the pushed relative one.
        QVERIFY(e.value("filePath").toString().startsWith("/My Folder/"));
    }
    QCOMPARE(foldersOf7, (QSet<QString>{"F-10", "qx0000001"}));

    // With its cloud id, a record is updated in place.
    const auto renamed = m_cloud.postJson("dataSync/pushFileInfo",
                                          QJsonArray{fileElement(m_qxA, QString::number(cloud7), "7", "F-10", "合同-v2.pdf", "1.5")});
    // The element names folder F-10 only and carries the cloud id from the first push. Getting the
    // same id back shows that no second record was made.
    QCOMPARE(dataOf(renamed).value("validList").toArray().at(0).toObject().value("cloudFileId").toInt(), cloud7);
    int named = 0;
    for (const QJsonValue& v : pullData(m_cloud, "pullFileInfo", m_qxA))
        named += v.toObject().value("fileName").toString() == QStringLiteral("合同-v2.pdf");
    QCOMPARE(named, 2); // one record, seen through both of its links
    // The second account has pushed nothing so far, so an empty list shows that files stay with
    // their owner. This holds only while no earlier test pushes files for that account.
    QCOMPARE(pullData(m_cloud, "pullFileInfo", m_qxB), QJsonArray());
    QCOMPARE(pullData(m_cloud, "pullToolInfo", m_qxA), QJsonArray());
}

void TstLocalCloud::pulledTextIsExact_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("thumbnail");

    // The thumbnail goes out as the UTF-8 the store holds, the name through
    // the toolkit's strings: both must come out the same.
    QTest::newRow("plain") << QStringLiteral("report 1.pdf") << QStringLiteral("aGk=");
    QTest::newRow("quote and backslash") << QStringLiteral("say \"hi\" \\ bye.pdf") << QStringLiteral("a\"b\\c");
    QTest::newRow("control characters") << QStringLiteral("tab\there\nline\x01\x1f.pdf")
                                        << QStringLiteral("tab\there\nline\x01\x1f");
    // DEL and the slash may stand unescaped in JSON. A writer that escaped them would still be
    // readable, but its bytes would differ from the toolkit's.
    QTest::newRow("delete and slash") << QStringLiteral("a\x7f/b.pdf") << QStringLiteral("a\x7f/b");
    QTest::newRow("CJK") << QStringLiteral("合同 年报.pdf") << QStringLiteral("缩略图");
    QTest::newRow("beyond the BMP") << QString::fromUtf8("smile \xF0\x9F\x98\x80.pdf")
                                    << QString::fromUtf8("\xF0\x9F\x98\x80");
    // A long answer is written from its body in pieces, not copied whole.
    QString longText;
    // The index stays within the 64 characters of the table: i = 1 gives 7, an "H", and i = 13
    // gives 92 % 64 = 28, a "c". The i / 13 term shifts the pattern every 13 characters, so that a
    // piece lost or sent twice is more likely to show.
    for (int i = 0; i < 300000; ++i)
        longText += QLatin1Char("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 7 + i / 13) % 64]);
    QTest::newRow("long thumbnail") << QStringLiteral("long.pdf") << longText;
    // The same length, but ending in a CJK character and a quote, so that the long text also needs
    // escaping, and only at its very end.
    QTest::newRow("long thumbnail, not plain") << QStringLiteral("long 2.pdf") << longText + QStringLiteral("合\"");
}

// Long pull replies are written as text directly; what a client reads is
// the same, to the byte, as the JSON writer of the toolkit would have sent.
void TstLocalCloud::pulledTextIsExact()
{
    QFETCH(QString, name);
    QFETCH(QString, thumbnail);

    const QString qx = registerAndLogin(m_cloud,
                                        QStringLiteral("text%1@mail.test").arg(QTest::currentDataTag())
                                            .remove(' ').remove(','),
                                        "Secret-123", "text").value("qxId").toString();
    QVERIFY(!qx.isEmpty());
    // The local id is far beyond 32 bits but below 2^53, so a JSON number can carry it exactly. It
    // is pushed as text and expected back as a number.
    QJsonObject pushed = fileElement(qx, "", "9007199254740", "qx0000001", name, "2");
    pushed.insert("fileThumbBase", thumbnail);
    QVERIFY(succeeded(m_cloud.postJson("dataSync/pushFileInfo", QJsonArray{pushed})));
    const auto pulled = m_cloud.postJson("dataSync/pullFileInfo", QJsonObject{{"qxId", qx}, {"deviceId", "d"}});
    QCOMPARE(envelopeProblem(pulled), QString());
    // Parsing the reply and writing it again gives the same bytes only if the server used the
    // toolkit's member order, escapes and spacing. A reply that merely means the same would fail.
    QCOMPARE(QJsonDocument(pulled.object()).toJson(QJsonDocument::Compact), pulled.body);
    const QJsonObject element = pulled.object().value("data").toArray().at(0).toObject();
    QCOMPARE(element.value("fileName").toString(), name);
    QCOMPARE(element.value("fileThumbBase").toString(), thumbnail);
    // No content was uploaded for this record, so the path is still the pushed one. It contains
    // the name a second time and puts the same characters through another member.
    QCOMPARE(element.value("filePath").toString(), "/My Folder/" + name);
    QCOMPARE(element.value("localFileId").toDouble(), 9007199254740.0);
}

void TstLocalCloud::uploadsAndContent()
{
    const auto pushed = m_cloud.postJson("dataSync/pushFileInfo",
                                         QJsonArray{fileElement(m_qxB, "", "1", "qx0000001", "年报 2024.pdf", "3")});
    // The push returns the id as a number, but the upload's params part and the content address
    // carry it as text.
    const QString cloudId = QString::number(dataOf(pushed).value("validList").toArray().at(0).toObject().value("cloudFileId").toInt());
    // The length 8 is given because the last piece starts with a zero byte, at which a plain C
    // string would end. With the 9 bytes of the header line and 3000 filler bytes the content is
    // 3017 bytes, with a zero and a 0xff byte among them.
    const QByteArray content = QByteArray("%PDF-1.4\n") + QByteArray(3000, 'x') + QByteArray("\0binary\xff", 8);

    // Taken just before the upload, so that the request list asked for below starts after it and
    // its last entry is the upload. Another request in between would have to be allowed for.
    const int before = m_cloud.lastRequestSeq();
    const auto up = upload(m_cloud, "dataSync/uploadFile", QStringLiteral("年报 2024.pdf").toUtf8(), content, cloudId.toUtf8());
    QVERIFY2(succeeded(up), up.body.constData());
    // The one id that comes back as text.
    QCOMPARE(jsonType(dataOf(up).value("cloudFileId")), QStringLiteral("string"));
    QCOMPARE(dataOf(up).value("cloudFileId").toString(), cloudId);

    // The log shows the parts as Qt sent them: quoted boundary, raw UTF-8 name.
    const QJsonObject logged = m_cloud.requests(before).last().toObject();
    QVERIFY(logged.value("headers").toObject().value("Content-Type").toString().contains("boundary=\""));
    const QJsonArray parts = logged.value("parts").toArray();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts.at(0).toObject().value("filename").toString(), QStringLiteral("年报 2024.pdf"));
    QCOMPARE(parts.at(0).toObject().value("size").toInt(), content.size());
    QCOMPARE(parts.at(1).toObject().value("text").toString(), cloudId);

    QString url;
    // Keeps the last element's path. That is the uploaded file, because the second account has no
    // other record at this point.
    for (const QJsonValue& v : pullData(m_cloud, "pullFileInfo", m_qxB))
        url = v.toObject().value("filePath").toString();
    // Once content is stored, the relative path gives way to an address made of the base URL, the
    // cloud id and a last part that belongs to this file. With "0000" as the last part the server
    // answers 404 below.
    QVERIFY2(url.startsWith(m_cloud.baseUrl() + "content/file/" + cloudId + "/"), qPrintable(url));
    const auto got = download(m_cloud, url);
    QCOMPARE(got.error, QNetworkReply::NoError);
    QCOMPARE(got.body, content);

    // A content address is only good with its token.
    QCOMPARE(download(m_cloud, m_cloud.baseUrl() + "content/file/" + cloudId + "/0000").httpStatus, 404);

    const auto urls = m_cloud.postJson("file/getFileUrlList", QJsonObject{{"qxId", m_qxB}, {"cloudFileIdStr", cloudId}});
    // The list must repeat the very address the pull gave, while the id, sent as text, comes back
    // as a number.
    QCOMPARE(arrayOf(urls), (QJsonArray{QJsonObject{{"cloudFileId", cloudId.toInt()}, {"filePath", url}}}));

    // Refused uploads store nothing.
    QCOMPARE(upload(m_cloud, "dataSync/uploadFile", "a.pdf", "", cloudId.toUtf8()).object().value("code").toString(),
             QStringLiteral("60008"));
    // The id is well formed but belongs to no record, which has its own code; the empty file above
    // gets 60008 although its id is valid.
    QCOMPARE(upload(m_cloud, "dataSync/uploadFile", "a.pdf", "x", "999999").object().value("code").toString(),
             QStringLiteral("60006"));
    // The refused empty upload named this file's id, so the earlier content must still be there,
    // byte for byte.
    QCOMPARE(download(m_cloud, url).body, content);
}

void TstLocalCloud::recentRecycleAndSignatures()
{
    const auto recent = m_cloud.postJson("dataSync/pushRecentInfo",
        QJsonArray{QJsonObject{{"cloudRecentFileId", 0}, {"localRecentFileId", 3}, {"cloudFileId", 200001}, {"status", 0},
                               {"createDate", "2024-02-02 10:00:00"}, {"qxId", m_qxA}, {"deviceId", "device-A"}}});
    QVERIFY2(succeeded(recent), recent.body.constData());
    const QJsonObject recentIds = arrayOf(recent).at(0).toObject();
    QCOMPARE(typeMismatch(recentIds, {{"localRecentFileId", "number"}, {"cloudRecentFileId", "number"}}), QString());
    const QJsonObject pulledRecent = pullData(m_cloud, "pullRecentInfo", m_qxA).at(0).toObject();
    // The whole object is compared, so the pull must return these four members and no others: the
    // local id that went up does not come back. The cloud id must be the one the push handed out.
    QCOMPARE(pulledRecent, (QJsonObject{{"cloudFileId", 200001}, {"status", 0}, {"createDate", "2024-02-02 10:00:00"},
                                        {"cloudRecentFileId", recentIds.value("cloudRecentFileId")}}));

    const auto recycle = m_cloud.postJson("dataSync/pushRecycleInfo",
        QJsonArray{QJsonObject{{"cloudDeleteFileId", 0}, {"localDeleteFileId", 4}, {"localFolderId", "F-10"},
                               {"cloudFileId", 0}, {"type", 0}, {"status", 0}, {"createDate", "2024-02-03 10:00:00"},
                               {"qxId", m_qxA}, {"deviceId", "device-A"}}});
    const QJsonObject recycleIds = arrayOf(recycle).at(0).toObject();
    QCOMPARE(typeMismatch(recycleIds, {{"localDeleteFileId", "number"}, {"cloudDeleteFileId", "number"}}), QString());
    // The local delete id is likewise not asked for here; the entry is tied to its folder and file
    // ids and to the cloud id from the push.
    QCOMPARE(typeMismatch(pullData(m_cloud, "pullRecycleInfo", m_qxA).at(0).toObject(),
                          {{"localFolderId", "string"}, {"cloudFileId", "number"}, {"type", "number"}, {"status", "number"},
                           {"createDate", "string"}, {"cloudDeleteFileId", "number"}}),
             QString());

    // A signature: its local id goes up as a number and comes back as text.
    const QByteArray image = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, '\x01');
    // Written with line breaks and indentation, so the server has to parse the text part as JSON
    // and cannot rely on a compact form.
    const QByteArray params = QJsonDocument(QJsonObject{{"qxId", m_qxA}, {"deviceId", "device-A"}, {"localSignId", 5},
                                                        {"createDate", "2024-03-03 09:00:00"}})
                                  .toJson(QJsonDocument::Indented);
    // Unlike a file upload, the params part here is a JSON object instead of a bare cloud id,
    // because a signature has no record on the server before its image arrives.
    const auto sign = upload(m_cloud, "dataSync/pushSignInfo", "sign_5.png", image, params);
    QVERIFY2(succeeded(sign), sign.body.constData());
    QCOMPARE(typeMismatch(dataOf(sign), {{"localSignId", "string"}, {"cloudSignId", "number"}}), QString());
    QCOMPARE(dataOf(sign).value("localSignId").toString(), QStringLiteral("5"));
    const int signId = dataOf(sign).value("cloudSignId").toInt();
    // Sent again (its answer lost), it keeps its id.
    QCOMPARE(dataOf(upload(m_cloud, "dataSync/pushSignInfo", "sign_5.png", image, params)).value("cloudSignId").toInt(),
             signId);

    const QJsonObject pulledSign = pullData(m_cloud, "pullSignInfo", m_qxA).at(0).toObject();
    QCOMPARE(typeMismatch(pulledSign, {{"cloudSignId", "number"}, {"signImagePath", "string"}, {"status", "number"},
                                       {"createDate", "string"}}),
             QString());
    const QString signUrl = pulledSign.value("signImagePath").toString();
    // The address ends in the cloud id and ".png", which lets a client name the image from the
    // address alone. For id 12 it would end in "/12.png".
    QVERIFY2(signUrl.startsWith("https://") && signUrl.endsWith(QStringLiteral("/%1.png").arg(signId)), qPrintable(signUrl));
    QCOMPARE(download(m_cloud, signUrl).body, image);

    const auto deleted = m_cloud.postJson("dataSync/deleteSignInfo",
        QJsonArray{QJsonObject{{"cloudSignId", signId}, {"qxId", m_qxA}, {"deviceId", "device-A"}}});
    QCOMPARE(arrayOf(deleted), (QJsonArray{QJsonObject{{"cloudSignId", signId}}}));
    // A deleted signature stays in the pull with status 1 instead of vanishing, so that another
    // device can learn of the deletion.
    QCOMPARE(pullData(m_cloud, "pullSignInfo", m_qxA).at(0).toObject().value("status").toInt(), 1);
}

void TstLocalCloud::sharing()
{
    const auto pushed = m_cloud.postJson("dataSync/pushFileInfo",
                                         QJsonArray{fileElement(m_qxA, "", "31", "F-10", "share <me>.txt", "1")});
    // The content has to be uploaded for this id before the link is asked for, as the share page
    // is about a file the server holds.
    const QString id = QString::number(dataOf(pushed).value("validList").toArray().at(0).toObject().value("cloudFileId").toInt());
    QVERIFY(succeeded(upload(m_cloud, "dataSync/uploadFile", "share <me>.txt", "hello", id.toUtf8())));
    const auto r = m_cloud.postJson("file/getFileShareLink",
                                    QJsonObject{{"qxId", m_qxA}, {"cloudFileIdStr", id}, {"localFolderIdStr", "31"}});
    QVERIFY2(succeeded(r), r.body.constData());
    QCOMPARE(typeMismatch(dataOf(r), {{"fileShareLink", "string"}, {"fileShareQrCodeBase64", "string"}}), QString());
    const QByteArray jpeg = QByteArray::fromBase64(dataOf(r).value("fileShareQrCodeBase64").toString().toLatin1());
    // The first two bytes of a JPEG file are FF D8, so this tells a decoded JPEG from other data
    // without reading the picture.
    QVERIFY(jpeg.startsWith("\xff\xd8"));
    const QString link = dataOf(r).value("fileShareLink").toString();
    QVERIFY(link.startsWith(m_cloud.baseUrl() + "share/"));
    const auto page = download(m_cloud, link);
    QCOMPARE(page.httpStatus, 200);
    // The name holds angle brackets on purpose. They must arrive as entities, since a raw "<me>"
    // would be read by a browser as a tag and disappear from the page.
    QVERIFY2(page.body.contains("share &lt;me&gt;.txt"), page.body.constData());
    // Another user cannot share this file.
    QCOMPARE(m_cloud.postJson("file/getFileShareLink", QJsonObject{{"qxId", m_qxB}, {"cloudFileIdStr", id}, {"localFolderIdStr", "31"}})
                 .object().value("code").toString(),
             QStringLiteral("60010"));
}

void TstLocalCloud::movesDeletesAndTools()
{
    // An account of its own, so that the used space and the number of pulled elements come from
    // this one file alone.
    const QString qx = registerAndLogin(m_cloud, "mover@example.com", kPassword, "M").value("qxId").toString();
    const auto pushed = m_cloud.postJson("dataSync/pushFileInfo", QJsonArray{fileElement(qx, "", "1", "A", "m.pdf", "6")});
    const QString id = QString::number(dataOf(pushed).value("validList").toArray().at(0).toObject().value("cloudFileId").toInt());

    QVERIFY(succeeded(m_cloud.postJson("dataSync/moveFileInfo",
        QJsonArray{QJsonObject{{"cloudFileId", id}, {"localFolderId", "B"}, {"oldLocalFolderId", "A"}, {"status", 0},
                               {"createDate", "2024-01-01 00:00:00"}, {"qxId", qx}, {"deviceId", "device-A"}}})));
    QJsonArray pulled = pullData(m_cloud, "pullFileInfo", qx);
    // A move replaces the link to folder A by one to folder B. Two elements here would mean that
    // the file had been added to B and left in A.
    QCOMPARE(pulled.size(), 1);
    QCOMPARE(pulled.at(0).toObject().value("localFolderId").toString(), QStringLiteral("B"));
    // The 6 KB come from the size in the pushed record; no content was uploaded, so used space is
    // counted from records and not from stored bytes.
    QCOMPARE(dataOf(m_cloud.get("user/queryUserInfo?account=" + qx)).value("usedSpace").toString(), QStringLiteral("6"));

    // Deleted completely in its only folder, it no longer counts as used.
    QVERIFY(succeeded(m_cloud.postJson("dataSync/deleteFileInfo",
        QJsonArray{QJsonObject{{"cloudFileId", id}, {"localFolderId", "B"}, {"status", 2}, {"qxId", qx}, {"deviceId", "device-A"}}})));
    // The record is still pulled, now with status 2, although its size no longer counts. Other
    // devices can only carry out the deletion if they are told of it.
    QCOMPARE(pullData(m_cloud, "pullFileInfo", qx).at(0).toObject().value("status").toInt(), 2);
    QCOMPARE(dataOf(m_cloud.get("user/queryUserInfo?account=" + qx)).value("usedSpace").toString(), QStringLiteral("0"));

    const auto tools = m_cloud.postJson("dataSync/pushToolInfo",
        QJsonArray{QJsonObject{{"id", 3}, {"sort", 9}, {"qxId", qx}, {"deviceId", "device-A"}}});
    // The answer gives the sort value under two names, both 9 here, and leaves out the id 3 that
    // was sent. The comparison covers the whole array, so a further member would fail it.
    QCOMPARE(arrayOf(tools), (QJsonArray{QJsonObject{{"sort", 9}, {"custom_sort", 9}}}));
    QVERIFY(succeeded(m_cloud.get("user/logout?account=" + qx)));
}

// Pull answers are kept between pulls: every kind of change made between
// two pulls must still show in the second, and a pull with nothing changed
// in between answers the very same bytes.
void TstLocalCloud::pullAnswerFollowsEveryChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("renamed by a push") << "rename";
    QTest::newRow("moved") << "move";
    QTest::newRow("deleted") << "delete";
    QTest::newRow("content uploaded") << "upload";
    QTest::newRow("another file pushed") << "push";
}

void TstLocalCloud::pullAnswerFollowsEveryChange()
{
    QFETCH(QString, change);
    const QString qx = registerAndLogin(m_cloud, "kept" + change + "@example.com", kPassword, "K")
                           .value("qxId").toString();
    QVERIFY(!qx.isEmpty());
    const auto pushed = m_cloud.postJson("dataSync/pushFileInfo", QJsonArray{fileElement(qx, "", "1", "A", "k.pdf", "3")});
    const QString id = QString::number(dataOf(pushed).value("validList").toArray().at(0).toObject().value("cloudFileId").toInt());
    const auto first = m_cloud.postJson("dataSync/pullFileInfo", pullBody(qx));
    // Raw bytes are compared here, not parsed JSON, so even a different member order between two
    // unchanged pulls would fail. It also makes sure an answer has been kept before the change
    // comes.
    QCOMPARE(m_cloud.postJson("dataSync/pullFileInfo", pullBody(qx)).body, first.body);

    LocalCloud::Reply changed;
    if (change == "rename") {
        // Carries the cloud id, so the record is updated. The push in the last branch leaves the
        // id empty and uses local id 2, which makes a new file.
        changed = m_cloud.postJson("dataSync/pushFileInfo", QJsonArray{fileElement(qx, id, "1", "A", "k2.pdf", "3")});
    } else if (change == "move") {
        changed = m_cloud.postJson("dataSync/moveFileInfo",
            QJsonArray{QJsonObject{{"cloudFileId", id}, {"localFolderId", "B"}, {"oldLocalFolderId", "A"}, {"status", 0},
                                   {"createDate", "2024-01-01 00:00:00"}, {"qxId", qx}, {"deviceId", "device-A"}}});
    } else if (change == "delete") {
        changed = m_cloud.postJson("dataSync/deleteFileInfo",
            QJsonArray{QJsonObject{{"cloudFileId", id}, {"localFolderId", "A"}, {"status", 2}, {"qxId", qx},
                                   {"deviceId", "device-A"}}});
    } else if (change == "upload") {
        changed = upload(m_cloud, "dataSync/uploadFile", "k.pdf", "kept", id.toUtf8());
    } else {
        changed = m_cloud.postJson("dataSync/pushFileInfo", QJsonArray{fileElement(qx, "", "2", "A", "l.pdf", "1")});
    }
    QVERIFY2(succeeded(changed), changed.body.constData());

    const QJsonArray before = first.object().value("data").toArray();
    const QJsonArray after = pullData(m_cloud, "pullFileInfo", qx);
    // Shows only that something changed; a kept answer sent once more would be caught here. The
    // checks below then look for the particular change in the first element, or in the number of
    // elements for the second file.
    QVERIFY(after != before);
    const QJsonObject file = after.at(0).toObject();
    if (change == "rename")
        QCOMPARE(file.value("fileName").toString(), QStringLiteral("k2.pdf"));
    else if (change == "move")
        QCOMPARE(file.value("localFolderId").toString(), QStringLiteral("B"));
    else if (change == "delete")
        QCOMPARE(file.value("status").toInt(), 2);
    else if (change == "upload")
        QVERIFY(file.value("filePath").toString().startsWith("https://"));
    else
        QCOMPARE(after.size(), 2);
}

void TstLocalCloud::quota()
{
    const QString qx = registerAndLogin(m_cloud, "quota@example.com", kPassword, "Q").value("qxId").toString();
    // The limit is set in bytes while pushed sizes are in KB. The first file of 8 KB fits into 10
    // KB and leaves 2 KB.
    QVERIFY(m_cloud.setQuota(qx, 10 * 1024)); // 10 KB
    const auto first = m_cloud.postJson("dataSync/pushFileInfo", QJsonArray{fileElement(qx, "", "1", "qx0000001", "a.pdf", "8")});
    QCOMPARE(dataOf(first).value("validList").toArray().size(), 1);
    const QString firstId = QString::number(dataOf(first).value("validList").toArray().at(0).toObject().value("cloudFileId").toInt());

    // The next new file does not fit; the one already stored still updates.
    const auto second = m_cloud.postJson("dataSync/pushFileInfo",
        QJsonArray{fileElement(qx, "", "2", "qx0000001", "b.pdf", "4"), fileElement(qx, "", "2", "F", "b.pdf", "4"),
                   fileElement(qx, firstId, "1", "qx0000001", "a2.pdf", "8")});
    QVERIFY2(succeeded(second), second.body.constData());
    // 8 + 4 = 12 KB would exceed the limit, so file 2 is refused. It was pushed with two folder
    // links but is listed once, and without a cloud id, since it never got one.
    QCOMPARE(dataOf(second).value("illegalList").toArray(), (QJsonArray{QJsonObject{{"localFileId", 2}}}));
    // The update of the first file goes through although it stands in the same push as a refused
    // one. Its 8 KB replace the old 8 KB; added to them they would make 16 KB and be refused.
    QCOMPARE(dataOf(second).value("validList").toArray(),
             (QJsonArray{QJsonObject{{"localFileId", 1}, {"cloudFileId", firstId.toInt()}}}));

    const QJsonObject info = dataOf(m_cloud.get("user/queryUserInfo?account=" + qx));
    // Still 8 after the second push: neither the refused file nor the repeated one has added to
    // it.
    QCOMPARE(info.value("usedSpace").toString(), QStringLiteral("8"));
    QCOMPARE(info.value("accountSpace").toString(), QStringLiteral("10"));
}

void TstLocalCloud::persistsAcrossRestart()
{
    const QString qx = registerAndLogin(m_cloud, "13711112222", kPassword, "Restart").value("qxId").toString();
    QVERIFY(!qx.isEmpty());
    const auto pushed = m_cloud.postJson("dataSync/pushFileInfo", QJsonArray{fileElement(qx, "", "1", "qx0000001", "keep.pdf", "1")});
    const int fileId = dataOf(pushed).value("validList").toArray().at(0).toObject().value("cloudFileId").toInt();
    QVERIFY(succeeded(upload(m_cloud, "dataSync/uploadFile", "keep.pdf", "kept bytes", QByteArray::number(fileId))));
    // Taken after the upload, so the path in it is a full content address and not the relative
    // one.
    const QJsonArray before = pullData(m_cloud, "pullFileInfo", qx);

    QVERIFY2(m_cloud.restart(), qPrintable(m_cloud.lastError()));

    QVERIFY(succeeded(m_cloud.postJson("user/login", QJsonObject{{"account", "13711112222"}, {"password", kPassword}, {"loginType", 0}})));
    // The content address is part of the comparison, so the restarted server must come back under
    // the same base URL and keep the file's address as well as its record.
    QCOMPARE(pullData(m_cloud, "pullFileInfo", qx), before);
    QCOMPARE(download(m_cloud, before.at(0).toObject().value("filePath").toString()).body, QByteArray("kept bytes"));
    // Ids go on from where they were.
    const auto next = m_cloud.postJson("dataSync/pushFileInfo", QJsonArray{fileElement(qx, "", "2", "qx0000001", "new.pdf", "1")});
    // Starting again from the first id would give this new file the id of one that clients already
    // know.
    QVERIFY(dataOf(next).value("validList").toArray().at(0).toObject().value("cloudFileId").toInt() > fileId);
}

void TstLocalCloud::weChatLogin()
{
    const auto code = m_cloud.get("user/getWxCode");
    QCOMPARE(typeMismatch(dataOf(code), {{"sessionkey", "string"}}), QString());
    // The session key ties the steps together: it is polled with, travels as "state" through the
    // QR page and the relay, and finally fetches the scanned user.
    const QString key = dataOf(code).value("sessionkey").toString();

    // Before the scan: success without data, so the page keeps polling quietly.
    const auto waiting = m_cloud.get("user/getWxUserInfo?sessionkey=" + key);
    QVERIFY(succeeded(waiting));
    QVERIFY(waiting.object().value("data").isNull());

    // The QR page and its relay are served; the relay marks the session scanned.
    const QString relay = m_cloud.baseUrl() + "zentrobe/wx/login";
    // The relay address is itself a URL inside a query, so it is percent-encoded; otherwise its
    // own special characters could be read as part of the outer address.
    const auto page = download(m_cloud, m_cloud.baseUrl() + "connect/qrconnect?appid=wx1&scope=snsapi_login&redirect_uri="
                                            + QUrl::toPercentEncoding(relay) + "&state=" + key);
    QCOMPARE(page.httpStatus, 200);
    QVERIFY(page.body.contains("zentrobe/wx/login"));
    QCOMPARE(download(m_cloud, relay + "?code=wei&state=" + key).httpStatus, 200);

    const QJsonObject user = dataOf(m_cloud.get("user/getWxUserInfo?sessionkey=" + key));
    QCOMPARE(typeMismatch(user, {{"token", "string"}, {"openid", "string"}, {"nickname", "string"}, {"headimgurl", "string"}}),
             QString());
    // The avatar is given as an address that the server itself serves. The first four bytes are
    // enough to tell that a PNG image came back.
    QCOMPARE(download(m_cloud, user.value("headimgurl").toString()).body.left(4), QByteArray("\x89PNG"));
    const QString bindCheck = "user/wxBindCheck?" + query({{"openid", user.value("openid").toString()},
                                                           {"token", user.value("token").toString()}});
    // 60001 means that the login is known but bound to no account yet. The refusal rows expect
    // 20007 for an openid and token the server has never issued.
    QCOMPARE(m_cloud.get(bindCheck).object().value("code").toString(), QStringLiteral("60001"));

    // Binding the phone of an existing account signs in to that account.
    QVERIFY(succeeded(m_cloud.get("user/getCode?voucher=" + kPhoneA + "&type=10")));
    // The code was requested with type 10, the kind used here for WeChat binding. Type 0 would be
    // refused for this number with 20008, because it already has an account.
    const auto bound = m_cloud.postJson("user/wxBindMobile",
        QJsonObject{{"openId", user.value("openid")}, {"token", user.value("token")}, {"mobile", kPhoneA},
                    {"code", m_cloud.verificationCode(kPhoneA)}, {"nickName", "wei"},
                    {"avatarBase", user.value("headimgurl")}, {"localUserId", ""}});
    QVERIFY2(succeeded(bound), bound.body.constData());
    QCOMPARE(typeMismatch(dataOf(bound), kUserInfoTypes), QString());
    // The existing account's id comes back, so the binding has attached the WeChat user to it and
    // not made a second account with the same phone number.
    QCOMPARE(dataOf(bound).value("qxId").toString(), m_qxA);

    // Next time, the same WeChat user is bound at once (through the test route).
    const QString key2 = dataOf(m_cloud.get("user/getWxCode")).value("sessionkey").toString();
    // Scans a new session as the same WeChat user, without going through the QR page. The openid
    // is reused while the token comes from this scan, and together they now find the bound
    // account.
    const QJsonObject scan = m_cloud.wechatScan(key2, user.value("openid").toString());
    QVERIFY(scan.value("ok").toBool());
    const auto check = m_cloud.get("user/wxBindCheck?" + query({{"openid", scan.value("openid").toString()},
                                                                {"token", scan.value("token").toString()}}));
    QVERIFY(succeeded(check));
    QCOMPARE(dataOf(check).value("qxId").toString(), m_qxA);
}

void TstLocalCloud::updateService_data()
{
    QTest::addColumn<QByteArray>("descriptor"); // empty: none
    QTest::addColumn<QString>("version");

    QTest::newRow("offered") << QByteArray(R"({"versionName":"1.2.0","package":"Quorlix 1.2.0.tar.gz","desc":"fixes"})")
                             << "1.2.0";
    QTest::newRow("no descriptor") << QByteArray() << "0";
    // The file name in this descriptor leads out of the updates folder. It must be answered as if
    // there were no update, with version "0", and not offered for download.
    QTest::newRow("package outside updates/") << QByteArray(R"({"versionName":"9.0","package":"../cloud.db"})") << "0";
}

void TstLocalCloud::updateService()
{
    QFETCH(QByteArray, descriptor);
    QFETCH(QString, version);
    const QString dir = m_cloud.dataDir() + "/updates/";
    // The rows share the server's data folder, so a latest.json left by the first row would still
    // be offered in the row that expects none.
    QDir(dir).removeRecursively();
    const QByteArray package(5000, 'p');
    const QByteArray signature(64, 's');
    // The package and its signature are written in every row. A version of "0" must therefore come
    // from the descriptor and not from a missing package.
    QVERIFY(QxTest::writeFile(dir + "Quorlix 1.2.0.tar.gz", package));
    QVERIFY(QxTest::writeFile(dir + "Quorlix 1.2.0.tar.gz.sig", signature));
    if (!descriptor.isEmpty())
        QVERIFY(QxTest::writeFile(dir + "latest.json", descriptor));

    const auto r = m_cloud.get("restapi/checkNew?app=QuorlixMac&ver=v1.0.0&scope=2");
    QCOMPARE(r.httpStatus, 200);
    const QJsonObject o = r.object();
    // This service answers with a plain object and no envelope, so the status and the member types
    // are checked directly. The same types are required when there is no update.
    QCOMPARE(typeMismatch(o, {{"versionName", "string"}, {"urlLocal", "string"}, {"desc", "string"}, {"fileSize", "number"}}),
             QString());
    QCOMPARE(o.value("versionName").toString(), version);
    if (version == QLatin1String("0")) {
        QCOMPARE(o.value("urlLocal").toString(), QString());
        return;
    }
    QCOMPARE(o.value("fileSize").toInt(), package.size());
    const QString url = o.value("urlLocal").toString();
    // The blank in the package name is sent as %20, which makes the address usable as it stands.
    // Adding ".sig" to it gives the address of the signature.
    QCOMPARE(url, m_cloud.baseUrl() + "updates/Quorlix%201.2.0.tar.gz");
    QCOMPARE(download(m_cloud, url).body, package);
    QCOMPARE(download(m_cloud, url + ".sig").body, signature);
}

void TstLocalCloud::fixtureConfiguresAnInstall()
{
    QTemporaryDir dir;
    QxTest::makeInstallFolder(dir.path());
    QVERIFY(m_cloud.configureInstall(dir.path()));
    const QString path = dir.path() + "/configuration/conf.ini";
    // Read back through QSettings, the way an ini file's values are seen with quotes and escapes
    // resolved; the check of the raw text below is needed because this view hides the quoting.
    QSettings ini(path, QSettings::IniFormat);
    QCOMPARE(ini.value("NetSet/Com").toString(), m_cloud.baseUrl());
    QCOMPARE(ini.value("NetSet/CaFiles").toString(), m_cloud.caFile());
    QCOMPARE(ini.value("NetSet/ProbeTable").toString(), QStringLiteral("127.0.0.1:%1").arg(m_cloud.port()));
    QCOMPARE(ini.value("SQLSet/DB_Type").toString(), QStringLiteral("QSQLITE")); // the rest kept
    // Quoted, so a second entry after a ";" would not read as a comment.
    QVERIFY(QxTest::readFile(path).contains(QStringLiteral("ProbeTable=\"127.0.0.1:%1\"").arg(m_cloud.port()).toUtf8()));
}

void TstLocalCloud::pages_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");

    QTest::newRow("forgotten password, Chinese") << "forget-password?lang=cn" << 200 << "找回密码";
    QTest::newRow("forgotten password, English") << "forget-password?lang=en" << 200 << "Forgotten password";
    // Without a redirect_uri there is no relay to send the scan to. The next row has one, but on a
    // public host, and is refused with the same status, so only a relay of the server's own kind
    // is accepted.
    QTest::newRow("QR page without a relay") << "connect/qrconnect?state=x" << 400 << "relay";
    QTest::newRow("QR page with a public relay") << "connect/qrconnect?state=x&redirect_uri=https%3A%2F%2Fexample.org%2Fr"
                                                 << 400 << "relay";
    // An unknown session is answered as expired, whereas the share and profile rows say that the
    // thing does not exist. All of them are 404, so the text is what tells these pages apart.
    QTest::newRow("relay for an unknown session") << "zentrobe/wx/login?code=a&state=nope" << 404 << "expired";
    QTest::newRow("unknown share") << "share/nope" << 404 << "No such share";
    QTest::newRow("profile of an unknown user") << "page/editProfile?qxId=nobody&lang=en" << 404 << "No such user";
    QTest::newRow("profile without a user") << "page/editProfile" << 404 << "No such user";
    QTest::newRow("unknown route") << "nothing/here" << 404 << "no such route";
}

void TstLocalCloud::pages()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, says);
    // Pages are fetched with the plain download, since they use real HTTP status codes instead of
    // the 200 envelope of the JSON calls.
    const auto r = download(m_cloud, m_cloud.baseUrl() + path);
    QCOMPARE(r.httpStatus, status);
    QVERIFY2(QString::fromUtf8(r.body).contains(says), r.body.constData());
}

void TstLocalCloud::upgradeThroughThePaymentPage()
{
    // The payment page knows the account by its wvNumber and not by its qxId, so the number is
    // looked up first.
    const QString number = dataOf(m_cloud.get("user/queryUserInfo?account=" + m_qxB)).value("wvNumber").toString();
    const auto page = download(m_cloud, m_cloud.baseUrl() + "payapp/unified/page/pay/apply?productCode=quorlix&wvNumber=" + number);
    QCOMPARE(page.httpStatus, 200);
    QVERIFY(page.body.contains("/payapp/upgrade"));
    // Sent the way a browser submits the page's form, as name=value text with the matching content
    // type, and not as JSON.
    QCOMPARE(m_cloud.post("payapp/upgrade", "wvNumber=" + number.toUtf8(), "application/x-www-form-urlencoded").httpStatus, 200);
    const QJsonObject info = dataOf(m_cloud.get("user/queryUserInfo?account=" + m_qxB));
    QCOMPARE(info.value("memberLevelCode").toString(), QStringLiteral("pro"));
    // More than the 204800 KB of a free account; the exact amount is left open. The second account
    // stays upgraded, so later tests must not expect it to be free.
    QVERIFY(info.value("accountSpace").toString().toDouble() > 204800);
}

// The profile page names the account, in the language asked for; names are
// shown as text, never as markup.
void TstLocalCloud::profilePage()
{
    const QJsonObject info = dataOf(m_cloud.get("user/queryUserInfo?account=" + m_qxB));
    const auto english = download(m_cloud, m_cloud.baseUrl() + "page/editProfile?qxId=" + m_qxB + "&lang=en");
    QCOMPARE(english.httpStatus, 200);
    const QString page = QString::fromUtf8(english.body);
    // The expected name is escaped the same way the page should do it. A name with "<" would be
    // looked for as "&lt;", so a page that printed it raw would fail.
    QVERIFY2(page.contains(info.value("nickName").toString().toHtmlEscaped()), english.body.constData());
    QVERIFY(page.contains(info.value("email").toString().toHtmlEscaped()) || page.contains(info.value("mobile").toString()));
    const auto chinese = download(m_cloud, m_cloud.baseUrl() + "page/editProfile?qxId=" + m_qxB + "&lang=zh-CN");
    QCOMPARE(chinese.httpStatus, 200);
    // The heading is checked in Chinese because the status and the name would be the same in
    // either language. The language is given here as zh-CN, whereas the forgotten password page is
    // asked with cn.
    QVERIFY(QString::fromUtf8(chinese.body).contains(QStringLiteral("个人资料")));
}

// Provides the application object and runs the slots; the spies' waits need its event handling.
// The moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TstLocalCloud)
#include "tst_localcloud.moc"
