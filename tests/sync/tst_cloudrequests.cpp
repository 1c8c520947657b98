// The cloud request layer against the running stand-in: what every request
// puts on the wire, how every kind of failed reply reaches the receivers, and
// the uploads' waits.
#include "core/helper.h"
#include "core/loghelper.h"
#include "core/nethelper.h"
#include "core/syshelper.h"
#include "library/records.h"
#include "library/toolcatalogue.h"
#include "tests/library/userlibrary.h"
#include "tests/support/localcloud.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Upper bound in milliseconds for a single wait on a reply, and the upload wait that init() puts
// back before a test. The waits end as soon as their condition holds, so the 20 seconds are spent
// when something is missing, not on a passing run.
constexpr int kWait = 20000;

// Decodes a literal as UTF-8. Names such as "Bär 名.pdf" go through here because a Latin-1
// conversion would turn the bytes of one letter into several characters, and the comparison with
// what the cloud received would fail.
QString str(const char* text)
{
    return QString::fromUtf8(text);
}

// A port on 127.0.0.1 that nothing listens on: the probe fails at once.
quint16 closedPort()
{
    // Port 0 lets the system choose a free port. The number has to be read before close(), since a
    // server that no longer listens reports port 0.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// Builds a record whose fixed values (folder qx0000003, size "1.5", the create date, the path
// below /My Folder/up/) come back literally in the expected bodies of builders_data(). A value
// changed here has to be changed there as well. An empty cloudId stands for a file the cloud has
// not numbered yet.
FileData fileRecord(const QString& localId, const QString& name, const QString& cloudId,
                    int status = 0)
{
    FileData f;
    f.fileId = localId;
    f.fileName = name;
    f.folderId = QStringLiteral("qx0000003");
    f.cloudFileId = cloudId;
    // Takes the text after the last dot in upper case: "b ü.png" gives "PNG". A name without a dot
    // would give the whole name.
    f.fileSuffix = name.section(QLatin1Char('.'), -1).toUpper();
    f.fileSize = QStringLiteral("1.5");
    f.createDate = QStringLiteral("2024-03-01 10:00:00");
    // Relative to the user's folder and starting with a slash, so that placeFile() can append it
    // to the folder as it is.
    f.filePath = QStringLiteral("/My Folder/up/") + name;
    f.status = status;
    return f;
}

// A plain HTTP server that answers every request with the same bytes.
class FixedAnswerServer : public QTcpServer
{
public:
    // Listens from construction on, so the port can be read at once. A failed listen is not
    // reported here; the caller checks isListening() before using the port.
    explicit FixedAnswerServer(const QByteArray& answer)
        : m_answer(answer)
    {
        listen(QHostAddress::LocalHost, 0);
    }

protected:
    // Takes over the raw descriptor and makes the server the socket's parent, so that a socket
    // still open when the test ends goes away with the server.
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // A request header may arrive in several pieces, so the bytes are gathered until the
            // blank line that ends it. The answer then goes out without waiting for the rest of a
            // request body.
            m_request += socket->readAll();
            if (!m_request.contains("\r\n\r\n"))
                return;
            socket->write(m_answer);
            // Closes after the pending bytes are written, which matches the "Connection: close" in
            // the answer the test passes in.
            socket->disconnectFromHost();
        });
    }

private:
    QByteArray m_answer;
    // Kept across readyRead calls and shared by the server's connections, which suits an instance
    // that answers a single request.
    QByteArray m_request;
};

} // namespace

// One account, one library and one running cloud serve the whole run: initTestCase() builds them,
// init() resets what a test counts, and cleanup() undoes what a test reconfigured. The tests
// follow one pattern: remember the last request number, put a spy on the Helper's signals, make
// the call, then compare the cloud's log with the announced replies. Both have to be in place
// before the call, or the request or its reply is missed.
class TestCloudRequests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void builders_data();
    void builders();
    void sendsNothing_data();
    void sendsNothing();
    void singleRowPushes_data();
    void singleRowPushes();

    void failureModes_data();
    void failureModes();
    void repliesDuringNestedLoop_data();
    void repliesDuringNestedLoop();
    void successBodyCutAtNul();

    void uploadParts_data();
    void uploadParts();
    void uploadSelection_data();
    void uploadSelection();
    void uploadEnds_data();
    void uploadEnds();
    void concurrentUploads_data();
    void concurrentUploads();
    void quitEndsUploadWait();

private:
    // Named calls into the request layer. A data row carries just the name, and builders() and
    // sendsNothing() look the call up and run it. A name that is not in the table yields an empty
    // function, and calling that throws, so row names and table keys have to match exactly.
    QHash<QString, std::function<void()>> operations();
    QJsonObject ident(QJsonObject object) const;
    // Waits until a reply whose URL holds path has been announced.
    bool waitForReply(QSignalSpy& spy, const QString& path);
    static int countFor(const QSignalSpy& spy, const QString& path);
    static QList<QVariant> argsFor(const QSignalSpy& spy, const QString& path);
    // The requests the stand-in logged since seq, without the ones of path
    // "skip" (markers).
    QJsonArray loggedSince(int seq, const QString& skip = QString());
    // Puts a file below the user's folder and returns its full path.
    QString placeFile(const QString& relative, const QByteArray& bytes);
    // Gives the records cloud ids the stand-in knows, through a file push.
    bool registerFiles(QList<FileData>& files);
    // Chooses what the reachability probe finds: the listening probe server, or a port that was
    // just closed.
    void setProbe(bool reachable);
    // Opens an account on the stand-in the way the registration page does;
    // returns its user id.
    QString signUp(const QString& email);

    UserLibrary m_lib;
    QString m_user;
    QxTest::LocalCloud m_cloud;
    // Computed once by the same Helper function the process uses, and expected in the bodies that
    // ident() completes.
    QString m_deviceId;
    // Texts of the short failure notices, appended by the notifier that initTestCase() installs
    // and emptied by init() before each test and data row.
    QStringList m_notices;
    // Plays the reachable network. It listens for the whole run; setProbe() decides whether the
    // probe is pointed at it.
    QTcpServer m_probeServer;
    // Connections the probe server has accepted since init(). It tells a probe that ran and
    // succeeded apart from one that did not run.
    int m_probeConnections = 0;
};

// Four steps that depend on each other: ask for a code, exchange the code for a token, register
// with the token, log in to learn the user id. The code is read straight from the running cloud,
// since no mail is delivered.
QString TestCloudRequests::signUp(const QString& email)
{
    const QString voucher = QString::fromLatin1(QUrl::toPercentEncoding(email));
    m_cloud.get(QStringLiteral("user/getCode?voucher=%1&type=0").arg(voucher));
    const QString code = m_cloud.verificationCode(email);
    const QString token = m_cloud.get(QStringLiteral("user/checkCode?voucher=%1&authCode=%2&type=0").arg(voucher, code))
                              .object().value("data").toObject().value("token").toString();
    m_cloud.postJson(QStringLiteral("user/register"),
                     QJsonObject{{"account", email}, {"password", "Secret-123"}, {"token", token}, {"nickName", "tester"}});
    // A key missing from the reply reads as an empty string, so a failure in an earlier step ends
    // in an empty id, which initTestCase() checks for.
    return m_cloud.postJson(QStringLiteral("user/login"),
                            QJsonObject{{"account", email}, {"password", "Secret-123"}, {"loginType", 0}})
        .object().value("data").toObject().value("qxId").toString();
}

// The order matters. The cloud has to run before an account can be opened, the library is set up
// for the id that signUp() returns, and the install folder that the cloud writes its configuration
// to comes from the library. The network configuration is read after that.
void TestCloudRequests::initTestCase()
{
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    m_user = signUp(QStringLiteral("requests@mail.test"));
    QVERIFY(!m_user.isEmpty());
    QVERIFY(m_lib.setUp(m_user));
    QVERIFY(m_cloud.configureInstall(m_lib.installFolder()));
    QVERIFY(Helper::ReadNetConfIni());
    SysHelper::setProbeTimeout(500);
    m_deviceId = Helper::buildClientDeviceId();
    QVERIFY(!m_deviceId.isEmpty());
    // Collects the notices so that tests can count them and compare their text. The callback
    // refers to this object, which lives for the whole run.
    Helper::setReplyFailureNotifier([this](const QString& text) { m_notices << text; });

    QVERIFY(m_probeServer.listen(QHostAddress::LocalHost, 0));
    connect(&m_probeServer, &QTcpServer::newConnection, this, [this] {
        // Empties the queue of waiting connections, as one signal may stand for more than one. The
        // probe needs a connection and no data, so the socket is counted and then dropped.
        while (QTcpSocket* socket = m_probeServer.nextPendingConnection()) {
            ++m_probeConnections;
            socket->deleteLater();
        }
    });
    // Recent-file lists cross threads in queued signals.
    QVERIFY(QMetaType::type("QList<RencentInfo>") != QMetaType::UnknownType);
}

// Runs before each test and each data row. The probe starts out unreachable, and a test that needs
// the network to look reachable calls setProbe(true) itself.
void TestCloudRequests::init()
{
    m_notices.clear();
    m_probeConnections = 0;
    setProbe(false);
    Helper::setUploadWaitTimeout(kWait);
}

// Runs after a failed test too, so a failure rule, a short transfer time-out or a foreign base
// address left behind by an early return does not reach the next test.
void TestCloudRequests::cleanup()
{
    m_cloud.clearFailures();
    NetHelper::setTransferTimeout(120000);
    // failureModes() and successBodyCutAtNul() point the base address elsewhere. Without this line
    // the following tests would send their requests there.
    Helper::WriteConfIni(QStringLiteral("NetSet"), QStringLiteral("Com"), m_cloud.baseUrl());
}

void TestCloudRequests::setProbe(bool reachable)
{
    // The table holds this one entry, so the outcome of the probe depends on the port alone. The
    // closed port is picked afresh at each call.
    SysHelper::setProbeTable({{QStringLiteral("127.0.0.1"),
                               reachable ? m_probeServer.serverPort() : closedPort()}});
}

// Adds the two fields that identify user and device. The expected rows therefore list just the
// fields that belong to their own request. The object is taken by value, so the caller's copy
// stays as it was.
QJsonObject TestCloudRequests::ident(QJsonObject object) const
{
    object.insert(QStringLiteral("qxId"), m_user);
    object.insert(QStringLiteral("deviceId"), m_deviceId);
    return object;
}

// Keeps the event loop running while it waits, which the replies need in order to arrive. It looks
// through what the spy has already recorded, so a reply announced before the call counts, while
// one from before the spy existed does not.
bool TestCloudRequests::waitForReply(QSignalSpy& spy, const QString& path)
{
    return QTest::qWaitFor([&] { return countFor(spy, path) > 0; }, kWait);
}

// Compares by substring because the announced URL starts with the base address, which tests change
// and in one case leave empty.
int TestCloudRequests::countFor(const QSignalSpy& spy, const QString& path)
{
    int n = 0;
    for (const QList<QVariant>& args : spy)
        n += args.value(0).toString().contains(path) ? 1 : 0;
    return n;
}

// Gives the first matching announcement in order of arrival. With no match the list is empty, and
// value(1).toInt() on it reads as 0 instead of going out of bounds, so callers wait for the reply
// or check the count first.
QList<QVariant> TestCloudRequests::argsFor(const QSignalSpy& spy, const QString& path)
{
    for (const QList<QVariant>& args : spy) {
        if (args.value(0).toString().contains(path))
            return args;
    }
    return {};
}

// The caller reads lastRequestSeq() before it acts and passes it here, so requests of earlier
// tests do not show up. The skipped path is that of a request the test sent for its own purposes,
// not one under test.
QJsonArray TestCloudRequests::loggedSince(int seq, const QString& skip)
{
    QJsonArray out;
    const QJsonArray all = m_cloud.requests(seq);
    for (const QJsonValue& entry : all) {
        if (skip.isEmpty() || entry.toObject().value(QStringLiteral("path")).toString() != skip)
            out.append(entry);
    }
    return out;
}

QString TestCloudRequests::placeFile(const QString& relative, const QByteArray& bytes)
{
    const QString path = m_lib.userFolder() + relative;
    // Creates the folders in between: for "/Sign/2024/sig_1.png" that is Sign/2024, which may not
    // exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QxTest::writeFile(path, bytes);
    return path;
}

// Uploads name a file by its cloud id, so the ids have to be ones the cloud handed out. The list
// must not be empty: an empty push sends nothing, and the wait here would run to its bound and
// return false. On success the records in the caller's list carry their new ids.
bool TestCloudRequests::registerFiles(QList<FileData>& files)
{
    QSignalSpy replies(Helper::getInstance(), &Helper::signalExternalHttp);
    // pushFileInfo() takes the thumbnails as a second list beside the files, so there is one entry
    // for each file, empty as none is needed.
    QList<QByteArray> thumbnails;
    for (int i = 0; i < files.size(); ++i)
        thumbnails << QByteArray();
    Helper::pushFileInfo(files, thumbnails);
    if (!waitForReply(replies, QStringLiteral("dataSync/pushFileInfo")))
        return false;
    const QJsonObject envelope =
        QJsonDocument::fromJson(argsFor(replies, QStringLiteral("dataSync/pushFileInfo")).value(2).toString().toUtf8())
            .object();
    const QJsonArray valid =
        envelope.value(QStringLiteral("data")).toObject().value(QStringLiteral("validList")).toArray();
    for (const QJsonValue& v : valid) {
        const QJsonObject item = v.toObject();
        // JSON numbers are read as doubles. Going through qint64 keeps the digits, where
        // QString::number() on the double 1234567 would give "1.23457e+06" and match no record.
        const QString localId = QString::number(qint64(item.value(QStringLiteral("localFileId")).toDouble()));
        // The reply is matched by local id, not by position, so the order of validList does not
        // matter.
        for (FileData& f : files) {
            if (f.fileId == localId)
                f.cloudFileId = QString::number(qint64(item.value(QStringLiteral("cloudFileId")).toDouble()));
        }
    }
    // One record left without an id fails the whole call, and the reply is printed because it
    // holds what the cloud said about that record.
    for (const FileData& f : files) {
        if (f.cloudFileId.isEmpty()) {
            qWarning().noquote() << "no cloud id in" << QJsonDocument(envelope).toJson();
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Builders

QHash<QString, std::function<void()>> TestCloudRequests::operations()
{
    // The values below reappear literally in builders_data(), and the umlauts check that text
    // leaves as UTF-8.
    FolderData folder;
    folder.id = QStringLiteral("qxF1");
    folder.folderName = str("Reisen ä");
    folder.parentId = QStringLiteral("qx0000001");
    folder.status = 1;
    folder.createDate = QStringLiteral("2024-02-02 09:08:07");

    const FileData a = fileRecord(QStringLiteral("101"), QStringLiteral("a.pdf"), QStringLiteral("7001"));
    // A file the cloud does not know yet: no cloud id and status 1. The requests are expected to
    // send the id as an empty string and not to leave the field out.
    FileData b = fileRecord(QStringLiteral("102"), str("b ü.png"), QString(), 1);
    b.folderId = QStringLiteral("qxF1");

    VToolItemData tool;
    tool.id = 12;
    tool.sort = 3;

    RencentInfo recent;
    recent.id = 4;
    recent.fileId = 101;
    recent.cloudFileId = 7001;
    recent.status = 1;
    recent.createDate = QStringLiteral("2024-03-03 03:03:03");
    recent.cloudRecentFileId = 0;

    DeleteInfo deleted;
    deleted.id = 9;
    deleted.folderId = QStringLiteral("qxF1");
    deleted.fileId = 102;
    deleted.cloudFileId = 0;
    deleted.type = 1;
    deleted.status = 0;
    deleted.createDate = QStringLiteral("2024-04-04 04:04:04");
    deleted.cloudDeleteFileId = 33;

    QList<SignInfo> signs;
    // Covers cloud ids on both sides of the rule for deletion: 0 and -1 mean never uploaded and
    // are left out, 7 and 9 are sent. Entries 0 and 2 of this list serve again for the call that
    // sends nothing, so their positions matter.
    for (int id : {0, 7, -1, 9}) {
        SignInfo s;
        s.cloudSignId = id;
        signs << s;
    }

    // The calls run after this function has returned, so they capture the records by value;
    // references would point at locals that are gone.
    return {
        {"GetToolsInfo", [] { Helper::GetToolsInfo(); }},
        {"GetFoldersInfo", [] { Helper::GetFoldersInfo(); }},
        {"GetFilesInfo", [] { Helper::GetFilesInfo(); }},
        {"GetRecentInfo", [] { Helper::GetRecentInfo(); }},
        {"GetRecycleInfo", [] { Helper::GetRecycleInfo(); }},
        {"GetSignInfo", [] { Helper::GetSignInfo(); }},
        {"GetUserInfo", [] { Helper::GetUserInfo(); }},
        {"getCode phone", [] { Helper::getCode(QStringLiteral("13800138000"), 4); }},
        {"getCode query characters", [] { Helper::getCode(QStringLiteral("a+b&type=9#x@mail.test"), 11); }},
        {"bind e-mail", [] { Helper::bindMobileOrEmail(QString(), QStringLiteral("me@mail.test"), QStringLiteral("123456")); }},
        {"bind phone", [] { Helper::bindMobileOrEmail(QStringLiteral("13800138000"), QString(), QStringLiteral("654321")); }},
        {"share three", [] { Helper::getFileShareLink({"11", "12", "13"}, {"1", "2", "3"}); }},
        {"share one", [] { Helper::getFileShareLink({"11"}, {"1"}); }},
        {"share, short second list", [] { Helper::getFileShareLink({"11", "12"}, {"1"}); }},
        {"url list one", [] { Helper::getFileUrlList({"5"}); }},
        {"url list two", [] { Helper::getFileUrlList({"5", "6"}); }},
        {"move two", [a, b] { Helper::moveFileInfo({a, b}, {"qxOld1", "qxOld2"}); }},
        {"delete one", [a] { Helper::deleteFileInfo({a}); }},
        {"push folder", [folder] { Helper::pushFolderInfo({folder}); }},
        {"push files", [a, b] { Helper::pushFileInfo({a, b}, {QByteArray("iVBORw0KGgo="), QByteArray()}); }},
        {"push tool", [tool] { Helper::pushToolInfo({tool}); }},
        {"push recent", [recent] { Helper::pushRecentInfo({recent}); }},
        {"push recycle", [deleted] { Helper::pushRecycleInfo({deleted}); }},
        {"delete signs", [signs] { Helper::deleteSignInfo(signs); }},
        // Lists that send nothing.
        {"share, empty first list", [] { Helper::getFileShareLink({}, {"1"}); }},
        {"url list empty", [] { Helper::getFileUrlList({}); }},
        {"move none", [] { Helper::moveFileInfo({}, {"x"}); }},
        {"delete none", [] { Helper::deleteFileInfo({}); }},
        {"push no folder", [] { Helper::pushFolderInfo({}); }},
        {"push no file", [] { Helper::pushFileInfo({}, {QByteArray("x")}); }},
        {"push no tool", [] { Helper::pushToolInfo({}); }},
        {"push no recent", [] { Helper::pushRecentInfo({}); }},
        {"push no recycle", [] { Helper::pushRecycleInfo({}); }},
        {"delete signs never uploaded", [signs] { Helper::deleteSignInfo({signs.at(0), signs.at(2)}); }},
        {"upload no file", [] { Helper::uploadFile({}); }},
        {"push no sign", [] { Helper::pushSignInfo({}); }},
    };
}

// Qt Test runs initTestCase() before it asks for the data, so m_user and m_deviceId already have
// their values when the expected bodies are built.
void TestCloudRequests::builders_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("query");
    // A QJsonValue and not an object, because a body can be an object, an array of records, or
    // null for a GET that has none.
    QTest::addColumn<QJsonValue>("json");

    // The six pulls differ in their path alone: the body says who is asking and from which device,
    // and nothing else.
    const QJsonObject pull = ident({});
    QTest::newRow("GetToolsInfo") << "GetToolsInfo" << "POST" << "dataSync/pullToolInfo" << QJsonObject() << QJsonValue(pull);
    QTest::newRow("GetFoldersInfo") << "GetFoldersInfo" << "POST" << "dataSync/pullFolderInfo" << QJsonObject() << QJsonValue(pull);
    QTest::newRow("GetFilesInfo") << "GetFilesInfo" << "POST" << "dataSync/pullFileInfo" << QJsonObject() << QJsonValue(pull);
    QTest::newRow("GetRecentInfo") << "GetRecentInfo" << "POST" << "dataSync/pullRecentInfo" << QJsonObject() << QJsonValue(pull);
    QTest::newRow("GetRecycleInfo") << "GetRecycleInfo" << "POST" << "dataSync/pullRecycleInfo" << QJsonObject() << QJsonValue(pull);
    QTest::newRow("GetSignInfo") << "GetSignInfo" << "POST" << "dataSync/pullSignInfo" << QJsonObject() << QJsonValue(pull);

    QTest::newRow("GetUserInfo") << "GetUserInfo" << "GET" << "user/queryUserInfo"
        << QJsonObject{{"account", m_user}} << QJsonValue(QJsonValue::Null);
    // The call passes the type as the number 4, but a query carries text, so the string "4" is
    // expected.
    QTest::newRow("getCode phone") << "getCode phone" << "GET" << "user/getCode"
        << QJsonObject{{"voucher", "13800138000"}, {"type", "4"}} << QJsonValue(QJsonValue::Null);
    // Characters that mean something in a query arrive as the text typed.
    QTest::newRow("getCode query characters") << "getCode query characters" << "GET" << "user/getCode"
        << QJsonObject{{"voucher", "a+b&type=9#x@mail.test"}, {"type", "11"}} << QJsonValue(QJsonValue::Null);

    // The address or number that was not given is sent as an empty string; the field itself stays
    // in the body.
    QTest::newRow("bind e-mail") << "bind e-mail" << "POST" << "user/bindMobileOrEmail" << QJsonObject()
        << QJsonValue(QJsonObject{{"qxId", m_user}, {"mobile", ""}, {"email", "me@mail.test"}, {"authCode", "123456"}});
    QTest::newRow("bind phone") << "bind phone" << "POST" << "user/bindMobileOrEmail" << QJsonObject()
        << QJsonValue(QJsonObject{{"qxId", m_user}, {"mobile", "13800138000"}, {"email", ""}, {"authCode", "654321"}});

    QTest::newRow("share three") << "share three" << "POST" << "file/getFileShareLink" << QJsonObject()
        << QJsonValue(QJsonObject{{"qxId", m_user}, {"cloudFileIdStr", "11,12,13"}, {"localFolderIdStr", "1,2,3"}});
    QTest::newRow("share one") << "share one" << "POST" << "file/getFileShareLink" << QJsonObject()
        << QJsonValue(QJsonObject{{"qxId", m_user}, {"cloudFileIdStr", "11"}, {"localFolderIdStr", "1"}});
    // The two lists are paired by position and the first one sets the length. With files 11 and 12
    // and the single folder "1", the second text becomes "1,": the missing folder is an empty
    // entry and the comma remains.
    QTest::newRow("share, short second list") << "share, short second list" << "POST" << "file/getFileShareLink"
        << QJsonObject() << QJsonValue(QJsonObject{{"qxId", m_user}, {"cloudFileIdStr", "11,12"}, {"localFolderIdStr", "1,"}});
    QTest::newRow("url list one") << "url list one" << "POST" << "file/getFileUrlList" << QJsonObject()
        << QJsonValue(QJsonObject{{"qxId", m_user}, {"cloudFileIdStr", "5"}});
    QTest::newRow("url list two") << "url list two" << "POST" << "file/getFileUrlList" << QJsonObject()
        << QJsonValue(QJsonObject{{"qxId", m_user}, {"cloudFileIdStr", "5,6"}});

    // One array element per file, with the old folder taken from the same position of the second
    // list: 7001 comes from qxOld1, the file without a cloud id from qxOld2.
    QTest::newRow("move two") << "move two" << "POST" << "dataSync/moveFileInfo" << QJsonObject()
        << QJsonValue(QJsonArray{
               ident({{"cloudFileId", "7001"}, {"localFolderId", "qx0000003"}, {"oldLocalFolderId", "qxOld1"},
                      {"status", 0}, {"createDate", "2024-03-01 10:00:00"}}),
               ident({{"cloudFileId", ""}, {"localFolderId", "qxF1"}, {"oldLocalFolderId", "qxOld2"},
                      {"status", 1}, {"createDate", "2024-03-01 10:00:00"}})});
    // A single record still travels in an array, as in the pushes below.
    QTest::newRow("delete one") << "delete one" << "POST" << "dataSync/deleteFileInfo" << QJsonObject()
        << QJsonValue(QJsonArray{ident({{"cloudFileId", "7001"}, {"localFolderId", "qx0000003"}, {"status", 0}})});

    QTest::newRow("push folder") << "push folder" << "POST" << "dataSync/pushFolderInfo" << QJsonObject()
        << QJsonValue(QJsonArray{ident({{"localFolderId", "qxF1"}, {"folderName", str("Reisen ä")},
                                        {"localParentId", "qx0000001"}, {"status", 1},
                                        {"createDate", "2024-02-02 09:08:07"}})});
    // Here the file ids are strings, "101" and "7001", while the recent and recycle pushes below
    // carry their ids as numbers. JSON comparison keeps "101" and 101 apart, so a changed type
    // fails the row. The thumbnail text is expected exactly as it was passed in.
    QTest::newRow("push files") << "push files" << "POST" << "dataSync/pushFileInfo" << QJsonObject()
        << QJsonValue(QJsonArray{
               ident({{"cloudFileId", "7001"}, {"localFileId", "101"}, {"localFolderId", "qx0000003"},
                      {"fileThumbBase", "iVBORw0KGgo="}, {"fileName", "a.pdf"}, {"filePath", "/My Folder/up/a.pdf"},
                      {"fileSize", "1.5"}, {"fileSuffix", "PDF"}, {"fileMd5", ""}, {"status", 0},
                      {"createDate", "2024-03-01 10:00:00"}}),
               ident({{"cloudFileId", ""}, {"localFileId", "102"}, {"localFolderId", "qxF1"},
                      {"fileThumbBase", ""}, {"fileName", str("b ü.png")}, {"filePath", str("/My Folder/up/b ü.png")},
                      {"fileSize", "1.5"}, {"fileSuffix", "PNG"}, {"fileMd5", ""}, {"status", 1},
                      {"createDate", "2024-03-01 10:00:00"}})});
    QTest::newRow("push tool") << "push tool" << "POST" << "dataSync/pushToolInfo" << QJsonObject()
        << QJsonValue(QJsonArray{ident({{"id", 12}, {"sort", 3}})});
    QTest::newRow("push recent") << "push recent" << "POST" << "dataSync/pushRecentInfo" << QJsonObject()
        << QJsonValue(QJsonArray{ident({{"cloudRecentFileId", 0}, {"localRecentFileId", 4}, {"cloudFileId", 7001},
                                        {"status", 1}, {"createDate", "2024-03-03 03:03:03"}})});
    QTest::newRow("push recycle") << "push recycle" << "POST" << "dataSync/pushRecycleInfo" << QJsonObject()
        << QJsonValue(QJsonArray{ident({{"cloudDeleteFileId", 33}, {"localDeleteFileId", 9}, {"localFolderId", "qxF1"},
                                        {"cloudFileId", 0}, {"type", 1}, {"status", 0},
                                        {"createDate", "2024-04-04 04:04:04"}})});
    // Of the four signatures 0, 7, -1 and 9, the two with a positive cloud id remain, in their old
    // order.
    QTest::newRow("delete signs") << "delete signs" << "POST" << "dataSync/deleteSignInfo" << QJsonObject()
        << QJsonValue(QJsonArray{ident({{"cloudSignId", 7}}), ident({{"cloudSignId", 9}})});
}

void TestCloudRequests::builders()
{
    QFETCH(QString, operation);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QJsonObject, query);
    QFETCH(QJsonValue, json);

    // Read before the call, so that the log compared below starts with the request under test.
    const int seq = m_cloud.lastRequestSeq();
    QSignalSpy replies(Helper::getInstance(), &Helper::signalExternalHttp);
    operations().value(operation)();
    QVERIFY(waitForReply(replies, path));

    const QJsonArray logged = loggedSince(seq);
    // Checks the number as well as the content: a request sent twice would fail here even if both
    // were right.
    QCOMPARE(logged.size(), 1);
    const QJsonObject request = logged.at(0).toObject();
    QCOMPARE(request.value("method").toString(), method);
    QCOMPARE(request.value("path").toString(), path);
    // Prints the whole object ahead of the check, so that a mismatch can be read from the test
    // output.
    if (request.value("query").toObject() != query)
        qWarning().noquote() << "query:" << QJsonDocument(request.value("query").toObject()).toJson();
    QCOMPARE(request.value("query").toObject(), query);
    const QJsonValue body = request.value("json");
    if (json != body) {
        // The detour through a variant makes a document of either an object or an array, so both
        // kinds of body can be printed.
        qWarning().noquote() << "sent:" << QJsonDocument::fromVariant(body.toVariant()).toJson();
        QFAIL("body differs");
    }
    if (method == QLatin1String("POST")) {
        QCOMPARE(request.value("headers").toObject().value("Content-Type").toString(),
                 QStringLiteral("application/json;charset=UTF-8"));
    }
    // The base address and the path, and nothing else, make the URL.
    QVERIFY2(argsFor(replies, path).value(0).toString().startsWith(m_cloud.baseUrl() + path),
             qPrintable(argsFor(replies, path).value(0).toString()));
}

void TestCloudRequests::sendsNothing_data()
{
    QTest::addColumn<QString>("operation");
    // These names have to be keys of the table in operations().
    for (const char* op : {"share, empty first list", "url list empty", "move none", "delete none",
                           "push no folder", "push no file", "push no tool", "push no recent",
                           "push no recycle", "delete signs never uploaded", "upload no file",
                           "push no sign"})
        QTest::newRow(op) << QString::fromLatin1(op);
}

// Nothing announces that a request was not sent. So the operation is followed by a harmless pull,
// and once its reply is in and the network is quiet, a request of the operation would have reached
// the log. The pull itself is filtered out of the comparison.
void TestCloudRequests::sendsNothing()
{
    QFETCH(QString, operation);

    const int seq = m_cloud.lastRequestSeq();
    QSignalSpy replies(Helper::getInstance(), &Helper::signalExternalHttp);
    operations().value(operation)();
    Helper::GetToolsInfo();
    QVERIFY(waitForReply(replies, QStringLiteral("dataSync/pullToolInfo")));
    QVERIFY(QxTest::networkQuiet(Helper::GetQNetworkAccessManagert()));
    QCOMPARE(loggedSince(seq, QStringLiteral("dataSync/pullToolInfo")), QJsonArray());
    // The one announcement is that of the pull. An operation that announced a reply without
    // sending a request would make it two.
    QCOMPARE(replies.size(), 1);
}

void TestCloudRequests::singleRowPushes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("path");

    QTest::newRow("file") << "file" << true << "dataSync/pushFileInfo";
    QTest::newRow("missing file") << "file" << false << "dataSync/pushFileInfo";
    QTest::newRow("folder") << "folder" << true << "dataSync/pushFolderInfo";
    QTest::newRow("missing folder") << "folder" << false << "dataSync/pushFolderInfo";
    // The recycle entry has no row with an existing record, which is why singleRowPushes() gives
    // that kind no expected key.
    QTest::newRow("missing recycle entry") << "recycle" << false << "dataSync/pushRecycleInfo";
}

// The single-row pushes take an id and look the record up themselves. An id without a record must
// send nothing, and an existing one must send an array with exactly that record.
void TestCloudRequests::singleRowPushes()
{
    QFETCH(QString, kind);
    QFETCH(bool, exists);
    QFETCH(QString, path);

    // An id that no record in the test library is meant to have. It stays in place for the rows
    // about missing records.
    QString id = QStringLiteral("999999");
    QString expectedKey;
    if (kind == QLatin1String("file")) {
        expectedKey = QStringLiteral("localFileId");
        if (exists) {
            // Adds a real record together with a stored thumbnail. The check at the end expects
            // that thumbnail in the request, which shows that it was read from the library, as the
            // push is given the id alone.
            id = m_lib.add(UserLibrary::file(QStringLiteral("single.pdf"), QStringLiteral("qx0000003")),
                           QByteArray("dGh1bWI="));
            QVERIFY(!id.isEmpty());
        }
    } else if (kind == QLatin1String("folder")) {
        expectedKey = QStringLiteral("localFolderId");
        if (exists)
            id = QStringLiteral("qx0000003");
    }

    const int seq = m_cloud.lastRequestSeq();
    QSignalSpy replies(Helper::getInstance(), &Helper::signalExternalHttp);
    if (kind == QLatin1String("file"))
        Helper::pushSingleFileInfo(id);
    else if (kind == QLatin1String("folder"))
        Helper::pushSingleFolderInfo(id);
    else
        Helper::pushSingleRecycleInfo(QStringLiteral("qx0000003"), id);
    // Same marker as in sendsNothing(): its reply shows that the time for an unwanted request has
    // passed. For an existing record the push's reply is awaited separately, since the two may
    // arrive in either order.
    Helper::GetToolsInfo();
    QVERIFY(waitForReply(replies, QStringLiteral("dataSync/pullToolInfo")));
    if (exists)
        QVERIFY(waitForReply(replies, path));
    QVERIFY(QxTest::networkQuiet(Helper::GetQNetworkAccessManagert()));

    const QJsonArray logged = loggedSince(seq, QStringLiteral("dataSync/pullToolInfo"));
    QCOMPARE(logged.size(), exists ? 1 : 0);
    if (exists) {
        const QJsonArray sent = logged.at(0).toObject().value("json").toArray();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).toObject().value(expectedKey).toString(), id);
        if (kind == QLatin1String("file"))
            QCOMPARE(sent.at(0).toObject().value("fileThumbBase").toString(), QStringLiteral("dGh1bWI="));
    }
}

// ---------------------------------------------------------------------------
// Replies

void TestCloudRequests::failureModes_data()
{
    QTest::addColumn<QJsonObject>("rule"); // empty: no failure injected
    QTest::addColumn<QString>("base");     // "cloud" or the base address to use
    QTest::addColumn<int>("transferTimeout");
    QTest::addColumn<bool>("probeReachable");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("body"); // expected text when the reply succeeded

    // Ties the injected failures to this one path, so the user query that failureModes() sends
    // afterwards gets a normal answer.
    const QJsonObject path{{"path", "dataSync/pullToolInfo"}, {"count", -1}};
    // Merges the common path and count into the fields of a row.
    auto rule = [&](QJsonObject extra) {
        for (auto it = path.begin(); it != path.end(); ++it)
            extra.insert(it.key(), it.value());
        return extra;
    };

    QTest::newRow("HTTP 500, service unreachable")
        << rule({{"mode", "http"}, {"httpStatus", 500}}) << "cloud" << 0 << false << 500 << true << QString();
    QTest::newRow("HTTP 404, service reachable")
        << rule({{"mode", "http"}, {"httpStatus", 404}}) << "cloud" << 0 << true << 404 << true << QString();
    // No HTTP answer arrives, so there is no status, and the code is announced as 0. The same goes
    // for the time-out and the empty base address below.
    QTest::newRow("connection dropped")
        << rule({{"mode", "drop"}}) << "cloud" << 0 << false << 0 << true << QString();
    // The one row that shortens the transfer time-out, to 1500. It is also the one that expects
    // the extra time-out line in the log.
    QTest::newRow("no answer, transfer time-out")
        << rule({{"mode", "hang"}}) << "cloud" << 1500 << false << 0 << true << QString();
    // Without a base address the URL is just the path, with neither scheme nor host, so the
    // request fails without reaching a server. The announced URL still contains the path, and
    // waitForReply() finds it.
    QTest::newRow("empty base address")
        << QJsonObject() << "" << 0 << false << 0 << true << QString();
    // Refusals and broken bodies are the receivers' business: they arrive
    // as they are, with no notice and no probe.
    QTest::newRow("status false")
        << rule({{"mode", "status_false"}, {"code", "10001"}, {"msg", "refused"}}) << "cloud" << 0 << false
        << 200 << false << "status_false";
    // The request itself succeeded with status 200, so the text is handed on unparsed; the test
    // checks that it is not empty and not JSON.
    QTest::newRow("invalid JSON")
        << rule({{"mode", "invalid_json"}}) << "cloud" << 0 << false << 200 << false << "invalid";
    QTest::newRow("empty body")
        << rule({{"mode", "empty"}}) << "cloud" << 0 << false << 200 << false << "";
}

// A failed request must give one announcement, one notice, one log line and a probe of the
// network. A request that got an answer, even a refusing or unreadable one, must give the
// announcement alone.
void TestCloudRequests::failureModes()
{
    QFETCH(QJsonObject, rule);
    QFETCH(QString, base);
    QFETCH(int, transferTimeout);
    QFETCH(bool, probeReachable);
    QFETCH(int, code);
    QFETCH(bool, failed);
    QFETCH(QString, body);

    if (!rule.isEmpty())
        QVERIFY(m_cloud.fail(rule));
    // An empty base is a row of its own, so the word "cloud" marks the rows that keep the
    // configured address.
    if (base != QLatin1String("cloud"))
        Helper::WriteConfIni(QStringLiteral("NetSet"), QStringLiteral("Com"), base);
    if (transferTimeout > 0)
        NetHelper::setTransferTimeout(transferTimeout);
    setProbe(probeReachable);
    const QString path = QStringLiteral("dataSync/pullToolInfo");
    // The log grows over the whole run. Its length here is used further down to cut off what
    // earlier tests wrote.
    const QString logBefore = m_lib.logText();

    QSignalSpy replies(Helper::getInstance(), &Helper::signalExternalHttp);
    QSignalSpy unreachable(Helper::getInstance(), &Helper::signalExternalHttpConnect);
    Helper::GetToolsInfo();
    QVERIFY(waitForReply(replies, path));

    // Anything still to come would arrive before the answer to a later request.
    Helper::WriteConfIni(QStringLiteral("NetSet"), QStringLiteral("Com"), m_cloud.baseUrl());
    NetHelper::setTransferTimeout(120000);
    // The base address and the time-out are restored by now and the failure rule covers another
    // path, so this request succeeds and adds no notice or log line of its own.
    Helper::GetUserInfo();
    QVERIFY(waitForReply(replies, QStringLiteral("user/queryUserInfo")));
    QVERIFY(QxTest::networkQuiet(Helper::GetQNetworkAccessManagert()));

    QCOMPARE(countFor(replies, path), 1);
    const QList<QVariant> args = argsFor(replies, path);
    const QString url = args.value(0).toString();
    QCOMPARE(args.value(1).toInt(), code);
    const QString text = args.value(2).toString();
    const QString newLog = m_lib.logText().mid(logBefore.size());

    if (failed) {
        QCOMPARE(m_notices, QStringList{QStringLiteral("Networkreply Error ...")});
        QVERIFY(!text.isEmpty());
        QVERIFY2(!text.contains(QLatin1String("status")), qPrintable(text)); // never the error page's body
        // The log line has to carry the same URL, error text and code as the signal, so the
        // expected line is built from the announced values.
        const QString line = QStringLiteral("reply url:%1 , error:%2 ,status_code:%3 ").arg(url, text).arg(code);
        QVERIFY2(newLog.contains(line), qPrintable(newLog));
        QCOMPARE(newLog.contains(QStringLiteral("reply url:%1 , timeout.........").arg(url)),
                 transferTimeout > 0);
        if (probeReachable) {
            QCOMPARE(unreachable.size(), 0);
            // The probe's connection is accepted through the event loop and may be counted a
            // little after the reply, hence the repeated check.
            QTRY_COMPARE(m_probeConnections, 1);
        } else {
            QCOMPARE(unreachable.size(), 1);
            QCOMPARE(unreachable.at(0).value(0).toBool(), false);
        }
    } else {
        QVERIFY(m_notices.isEmpty());
        QCOMPARE(unreachable.size(), 0);
        QVERIFY(!newLog.contains(QLatin1String("reply url:")));
        if (body == QLatin1String("status_false")) {
            const QJsonObject envelope = QJsonDocument::fromJson(text.toUtf8()).object();
            QCOMPARE(envelope.value("status"), QJsonValue(false));
            QCOMPARE(envelope.value("code"), QJsonValue("10001"));
        } else if (body == QLatin1String("invalid")) {
            QVERIFY(!text.isEmpty());
            QVERIFY(QJsonDocument::fromJson(text.toUtf8()).isNull());
        } else {
            // The remaining row has an empty body, which must arrive as an empty text and not as
            // an error.
            QCOMPARE(text, body);
        }
    }
}

void TestCloudRequests::repliesDuringNestedLoop_data()
{
    QTest::addColumn<bool>("firstFails");
    QTest::addColumn<int>("announcedInside");

    // While a failed reply is in hand the others wait for it; after a
    // successful one they are handled as they come.
    QTest::newRow("after a failed reply") << true << 0;
    QTest::newRow("after a successful reply") << false << 2;
}

// Handlers of a reply may run an event loop of their own, and further replies can finish inside
// it. The test forces that: the receiver of the first reply waits until both later ones are
// finished, then counts how many were announced in the meantime.
void TestCloudRequests::repliesDuringNestedLoop()
{
    QFETCH(bool, firstFails);
    QFETCH(int, announcedInside);

    if (firstFails)
        QVERIFY(m_cloud.fail({{"path", "dataSync/pullToolInfo"}, {"mode", "http"}, {"httpStatus", 500}, {"count", 1}}));
    // The delay of 600 ms makes it likely that these two finish after the first reply, while its
    // receiver is already waiting in the inner loop.
    for (const char* p : {"dataSync/pullFolderInfo", "dataSync/pullFileInfo"})
        QVERIFY(m_cloud.fail({{"path", p}, {"mode", "delay"}, {"delayMs", 600}, {"count", 1}}));
    const QString logBefore = m_lib.logText();

    QSignalSpy replies(Helper::getInstance(), &Helper::signalExternalHttp);
    // The reply objects are deleted once handled. A QPointer turns null then, so the polling below
    // does not touch a deleted object.
    QList<QPointer<QNetworkReply>> later;
    // Stays at -1 if the receiver does not get to its count, which matches neither expected value.
    int insideCount = -1;
    bool nested = false;
    // A receiver that answers the first reply by waiting in an event loop of
    // its own until the two later replies have finished.
    auto receiver = connect(Helper::getInstance(), &Helper::signalExternalHttp, this, [&](QString url) {
        // Replies announced inside the inner loop enter this lambda again; the flag keeps them
        // from starting a second loop.
        if (nested || !url.contains(QLatin1String("dataSync/pullToolInfo")))
            return;
        nested = true;
        QEventLoop loop;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [&] {
            bool done = true;
            // A reply already handled inside this loop is gone by now.
            for (const QPointer<QNetworkReply>& r : later)
                done = done && (!r || r->isFinished());
            if (done)
                loop.quit();
        });
        poll.start(20);
        // Bounds the inner loop, so a reply that fails to finish leads to a failed comparison and
        // not to a hanging test.
        QTimer::singleShot(kWait, &loop, &QEventLoop::quit);
        loop.exec();
        // Lets events already posted be delivered before counting, so the count does not miss an
        // announcement that is merely queued.
        QxTest::processPostedEvents();
        insideCount = countFor(replies, "dataSync/pullFolderInfo") + countFor(replies, "dataSync/pullFileInfo");
    });

    // The body is written by hand because the two later requests go through NetHttpPost(), whose
    // returned reply object the receiver has to watch.
    const QString body = QStringLiteral("{\"qxId\":\"%1\",\"deviceId\":\"%2\"}").arg(m_user, m_deviceId);
    // The three requests go out before the event loop runs again, so the list of later replies is
    // complete when the receiver first looks at it.
    Helper::GetToolsInfo();
    later << Helper::NetHttpPost(QStringLiteral("dataSync/pullFolderInfo"), body)
          << Helper::NetHttpPost(QStringLiteral("dataSync/pullFileInfo"), body);
    QVERIFY(waitForReply(replies, QStringLiteral("dataSync/pullFolderInfo")));
    QVERIFY(waitForReply(replies, QStringLiteral("dataSync/pullFileInfo")));
    disconnect(receiver);
    QVERIFY(QxTest::networkQuiet(Helper::GetQNetworkAccessManagert()));

    QVERIFY(nested);
    // Expects 0 after a failed first reply, as the others were held back, and 2 after a successful
    // one. The checks that follow make sure that held replies are still announced, once each.
    QCOMPARE(insideCount, announcedInside);
    QCOMPARE(countFor(replies, "dataSync/pullToolInfo"), 1);
    QCOMPARE(countFor(replies, "dataSync/pullFolderInfo"), 1);
    QCOMPARE(countFor(replies, "dataSync/pullFileInfo"), 1);
    QCOMPARE(argsFor(replies, "dataSync/pullFileInfo").value(1).toInt(), 200);
    // After the failed reply, the two that arrive during the inner loop leave one log line each;
    // after the successful one there is none.
    QCOMPARE(m_lib.logText().mid(logBefore.size()).count(QLatin1String("NetHttpReceiveReply reentrant call")),
             firstFails ? 2 : 0);
    // Both replies must have been deleted in the end, including those that were held back.
    // Deletion may need another turn of the event loop, hence the repeated check.
    QTRY_VERIFY(later.at(0).isNull() && later.at(1).isNull());
}

void TestCloudRequests::successBodyCutAtNul()
{
    // The length is given explicitly, since the constructor would otherwise stop at the NUL. Seven
    // bytes of JSON, the NUL and the five of "tail!" make 13, the same number as in
    // Content-Length.
    const QByteArray body("{\"a\":1}\0tail!", 13);
    FixedAnswerServer server("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                             "Content-Length: 13\r\nConnection: close\r\n\r\n" + body);
    QVERIFY(server.isListening());
    Helper::WriteConfIni(QStringLiteral("NetSet"), QStringLiteral("Com"),
                         QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()));
    QSignalSpy replies(Helper::getInstance(), &Helper::signalExternalHttp);
    Helper::GetToolsInfo();
    QVERIFY(waitForReply(replies, QStringLiteral("dataSync/pullToolInfo")));
    QCOMPARE(replies.at(0).value(1).toInt(), 200);
    // The text ends at the NUL: 7 of the 13 bytes are announced, and the reply still counts as a
    // success with status 200.
    QCOMPARE(replies.at(0).value(2).toString(), QStringLiteral("{\"a\":1}"));
    QVERIFY(m_notices.isEmpty());
}

// ---------------------------------------------------------------------------
// Uploads

void TestCloudRequests::uploadParts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("relative"); // below the user's folder
    QTest::addColumn<QString>("filename"); // as the stand-in read it

    QTest::newRow("file") << "file" << "/My Folder/up/report.pdf" << "report.pdf";
    QTest::newRow("file, UTF-8 name") << "file" << str("/My Folder/up/Bär 名.pdf") << str("Bär 名.pdf");
    // A quote in the name cannot end the header early.
    QTest::newRow("file, quote in name") << "file" << str("/My Folder/up/say \"hi\".pdf") << "say %22hi%22.pdf";
    // The record's path has a subfolder, /Sign/2024/sig_1.png, while the request names just the
    // last part.
    QTest::newRow("signature, base name only") << "sign" << "/Sign/2024/sig_1.png" << "sig_1.png";
}

// Checks the multipart form on the wire. Files and signatures share the first part, the bytes
// under the name "file", but differ in the second: a file sends its bare cloud id as text, a
// signature a JSON object.
void TestCloudRequests::uploadParts()
{
    QFETCH(QString, kind);
    QFETCH(QString, relative);
    QFETCH(QString, filename);

    // 17 bytes repeated 50 times make 850, the size the cloud must report for the first part.
    const QByteArray bytes = QByteArray("%PDF-1.4 content\n").repeated(50);
    placeFile(relative, bytes);
    QString expectedPath;
    QJsonValue expectedParams;
    // Taken before registerFiles(), whose own push therefore lands in the log as well and is
    // skipped by path further down.
    const int seq = m_cloud.lastRequestSeq();
    QSignalSpy replies(Helper::getInstance(), &Helper::signalExternalHttp);
    QSignalSpy givenUp(Helper::getInstance(), &Helper::signalExternalUpdateFileError);

    if (kind == QLatin1String("file")) {
        QList<FileData> files{fileRecord(QStringLiteral("201"), QFileInfo(relative).fileName(), QString())};
        files[0].filePath = relative;
        QVERIFY(registerFiles(files));
        expectedPath = QStringLiteral("dataSync/uploadFile");
        expectedParams = files.at(0).cloudFileId;
        Helper::uploadFile(files);
    } else {
        SignInfo sign;
        sign.id = 5;
        sign.signImagePath = relative;
        sign.createDate = QStringLiteral("2024-05-05 05:05:05");
        // A record whose image does not exist goes first in the list. It must be passed over
        // without a request and without ending the batch, so that the one logged request belongs
        // to the signature behind it.
        SignInfo missing = sign;
        missing.id = 6;
        missing.signImagePath = QStringLiteral("/Sign/missing.png");
        expectedPath = QStringLiteral("dataSync/pushSignInfo");
        expectedParams = ident({{"localSignId", 5}, {"createDate", "2024-05-05 05:05:05"}});
        Helper::pushSignInfo({missing, sign});
    }
    // The wait has ended on the reply, which was announced before.
    QCOMPARE(countFor(replies, expectedPath), 1);
    QCOMPARE(givenUp.size(), 0);

    const QJsonArray logged = loggedSince(seq, QStringLiteral("dataSync/pushFileInfo"));
    QCOMPARE(logged.size(), 1);
    const QJsonObject request = logged.at(0).toObject();
    QCOMPARE(request.value("method").toString(), QStringLiteral("POST"));
    QCOMPARE(request.value("path").toString(), expectedPath);
    QVERIFY(request.value("headers").toObject().value("Content-Type").toString().startsWith("multipart/form-data"));
    const QJsonArray parts = request.value("parts").toArray();
    // The order is part of the check: the file comes first, its parameters second.
    QCOMPARE(parts.size(), 2);
    const QJsonObject file = parts.at(0).toObject();
    QCOMPARE(file.value("name").toString(), QStringLiteral("file"));
    QCOMPARE(file.value("filename").toString(), filename);
    QCOMPARE(file.value("size").toInt(), bytes.size());
    QVERIFY(file.value("contentType").toString().isEmpty());
    const QJsonObject params = parts.at(1).toObject();
    QCOMPARE(params.value("name").toString(), QStringLiteral("params"));
    QCOMPARE(params.value("contentType").toString(), QStringLiteral("text/plain"));
    const QString text = params.value("text").toString();
    // The type of the expected value decides the comparison: plain text for a cloud id, parsed
    // JSON for a signature, where the order of the keys does not matter.
    if (expectedParams.isString())
        QCOMPARE(text, expectedParams.toString());
    else
        QCOMPARE(QJsonDocument::fromJson(text.toUtf8()).object(), expectedParams.toObject());
}

void TestCloudRequests::uploadSelection_data()
{
    QTest::addColumn<QStringList>("records"); // name:status; "noid" has no cloud id, "missing" no file
    QTest::addColumn<QStringList>("uploaded");
    QTest::addColumn<QStringList>("logLines");

    // Status 2 on b.pdf does more than skip that file: the batch stops there, so c.pdf is not sent
    // although it could be.
    QTest::newRow("deleted for good ends the batch")
        << QStringList{"a.pdf:0", "b.pdf:2", "c.pdf:0"} << QStringList{"a.pdf"} << QStringList();
    // The %1 stands for the user's folder, which is known at run time and filled in when the log
    // is compared.
    QTest::newRow("missing file skipped")
        << QStringList{"missing.pdf:0", "c.pdf:0"} << QStringList{"c.pdf"}
        << QStringList{"*********file :missing.pdf not exist ", "file :%1/My Folder/up/missing.pdf not exist"};
    // This file does exist on disk; what it lacks is the cloud id. The log uses the same "not
    // exist" wording for it, and the second line tells the two cases apart.
    QTest::newRow("file without cloud id skipped")
        << QStringList{"noid.pdf:0", "a.pdf:0"} << QStringList{"a.pdf"}
        << QStringList{"*********file :noid.pdf not exist ", "fileCloudId isEmpty"};
    // The path /../escape.pdf climbs out of the user's folder. The file is really there, so it is
    // the place and not a missing file that keeps it from being sent.
    QTest::newRow("path leading out of the user folder")
        << QStringList{"escape.pdf:0", "a.pdf:0"} << QStringList{"a.pdf"}
        << QStringList{"is not inside the user folder"};
}

void TestCloudRequests::uploadSelection()
{
    QFETCH(QStringList, records);
    QFETCH(QStringList, uploaded);
    QFETCH(QStringList, logLines);

    QList<FileData> files;
    QList<FileData> known;
    int localId = 300;
    for (const QString& entry : records) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0);
        // Splits an entry such as "b.pdf:2" into the name b.pdf and status 2. Local ids count up
        // from 301, which keeps the records apart when the cloud's ids are copied back.
        FileData f = fileRecord(QString::number(++localId), name, QString(), entry.section(QLatin1Char(':'), 1).toInt());
        if (name == QLatin1String("escape.pdf")) {
            // A real file, but beside the user's folder.
            QxTest::writeFile(m_lib.userFolder() + QStringLiteral("/../escape.pdf"), "x");
            f.filePath = QStringLiteral("/../escape.pdf");
        } else if (name != QLatin1String("missing.pdf")) {
            placeFile(f.filePath, "bytes of " + name.toUtf8());
        }
        files << f;
    }
    // The missing and the escaping file are registered too. With a valid cloud id, nothing but the
    // state of the file on disk can be the reason for skipping them.
    for (const FileData& f : files) {
        if (f.fileName != QLatin1String("noid.pdf"))
            known << f;
    }
    QVERIFY(registerFiles(known));
    // registerFiles() wrote the ids into the copies in the second list, so they are carried back
    // by local id. The record noid.pdf finds no match and stays without one.
    for (FileData& f : files) {
        for (const FileData& k : known) {
            if (k.fileId == f.fileId)
                f.cloudFileId = k.cloudFileId;
        }
    }

    // Read after the registration, so the log from here on holds upload requests and nothing else.
    const int seq = m_cloud.lastRequestSeq();
    const QString logBefore = m_lib.logText();
    Helper::uploadFile(files);
    // uploadFile() returns when the batch is over, so the log can be read at once. The names are
    // compared in the order they were sent.
    QStringList sent;
    for (const QJsonValue& v : loggedSince(seq))
        sent << v.toObject().value("parts").toArray().at(0).toObject().value("filename").toString();
    QCOMPARE(sent, uploaded);
    const QString newLog = m_lib.logText().mid(logBefore.size());
    for (const QString& line : logLines)
        QVERIFY2(newLog.contains(line.contains(QLatin1String("%1")) ? line.arg(m_lib.userFolder()) : line),
                 qPrintable(newLog));
}

void TestCloudRequests::uploadEnds_data()
{
    QTest::addColumn<QString>("kind");
    // How the stand-in treats the first upload: a rule for its file name.
    QTest::addColumn<QJsonObject>("failure");
    QTest::addColumn<int>("transferTimeout"); // 0: the generous default
    QTest::addColumn<int>("uploadWait");
    QTest::addColumn<bool>("reachable");      // what the probe finds
    // How the first upload ends: "refused" (the reason holds this),
    // "given up", or "stops" (the batch ends with it).
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("notice");         // the failed request's own short notice

    // Rows with an HTTP status or a broken connection expect the short notice besides the refusal.
    // With "status false" or unreadable JSON the request itself succeeded, so the refusal comes
    // without that notice.
    const auto http = [](int status) { return QJsonObject{{"mode", "http"}, {"httpStatus", status}}; };
    // A refusal ends its upload at once, long before the bound.
    const int bound = 120000;
    QTest::newRow("file, HTTP 413") << "file" << http(413) << 0 << bound << true << "refused"
                                    << "the cloud answered 413" << true;
    QTest::newRow("file, HTTP 500") << "file" << http(500) << 0 << bound << true << "refused"
                                    << "the cloud answered 500" << true;
    QTest::newRow("file, broken connection") << "file" << QJsonObject{{"mode", "drop"}} << 0 << bound << true
                                             << "refused" << "the connection to the cloud broke off" << true;
    QTest::newRow("file, status false") << "file" << QJsonObject{{"mode", "status_false"}, {"msg", "Not in your plan"}}
                                        << 0 << bound << true << "refused" << "the cloud refused it: Not in your plan"
                                        << false;
    QTest::newRow("file, answer not JSON") << "file" << QJsonObject{{"mode", "invalid_json"}} << 0 << bound << true
                                           << "refused" << "the cloud's answer could not be read" << false;
    // The transfer time-out of 800 ends the request long before the upload's own bound. It
    // therefore counts as refused, with a reason, and not as given up.
    QTest::newRow("file, stalled and cut off") << "file" << QJsonObject{{"mode", "hang"}} << 800 << bound << true
                                               << "refused" << "the cloud stopped answering" << true;
    // Only an upload that gets no answer at all waits out the bound.
    QTest::newRow("file, no answer within the bound") << "file" << QJsonObject{{"mode", "hold"}} << 0 << 2500 << true
                                                      << "given up" << "" << false;
    // With the network gone the rest would fail the same way.
    QTest::newRow("file, network gone") << "file" << http(500) << 0 << bound << false << "stops" << "" << true;
    QTest::newRow("signature, HTTP 500") << "sign" << http(500) << 0 << bound << true << "refused"
                                         << "the cloud answered 500" << true;
    QTest::newRow("signature, status false") << "sign" << QJsonObject{{"mode", "status_false"}, {"msg", "No room"}}
                                             << 0 << bound << true << "refused" << "the cloud refused it: No room" << false;
    QTest::newRow("signature, no answer within the bound") << "sign" << QJsonObject{{"mode", "hold"}} << 0 << 2500
                                                           << true << "given up" << "" << false;
}

// Each upload of a batch ends with its own answer: a refused one at once,
// with the cloud's reason, and the next one goes on.
void TestCloudRequests::uploadEnds()
{
    QFETCH(QString, kind);
    QFETCH(QJsonObject, failure);
    QFETCH(int, transferTimeout);
    QFETCH(int, uploadWait);
    QFETCH(bool, reachable);
    QFETCH(QString, end);
    QFETCH(QString, reason);
    QFETCH(bool, notice);

    // One flow serves both kinds. Files are identified by their cloud id and signatures have none,
    // which is why several checks below differ between the two.
    const bool file = kind == QLatin1String("file");
    const QString path = file ? QStringLiteral("dataSync/uploadFile") : QStringLiteral("dataSync/pushSignInfo");
    QList<FileData> files{fileRecord(QStringLiteral("401"), QStringLiteral("first.pdf"), QString()),
                          fileRecord(QStringLiteral("402"), QStringLiteral("next.pdf"), QString())};
    for (const FileData& f : files)
        placeFile(f.filePath, "content of " + f.fileName.toUtf8());
    QVERIFY(registerFiles(files));
    QList<SignInfo> signs;
    for (int id : {41, 42}) {
        SignInfo s;
        s.id = id;
        s.signImagePath = QStringLiteral("/Sign/s%1.png").arg(id);
        s.createDate = QStringLiteral("2024-05-05 05:05:05");
        placeFile(s.signImagePath, "png");
        signs << s;
    }
    const QString first = file ? files.at(0).fileName : QStringLiteral("s41.png");
    const QString next = file ? files.at(1).fileName : QStringLiteral("s42.png");

    // The rule is bound to the first file's name, so the second upload gets a normal answer and
    // can show that the batch went on.
    failure.insert(QStringLiteral("path"), path);
    failure.insert(QStringLiteral("fileName"), first);
    failure.insert(QStringLiteral("count"), -1);
    QVERIFY(m_cloud.fail(failure));
    setProbe(reachable);
    if (transferTimeout > 0)
        NetHelper::setTransferTimeout(transferTimeout);
    Helper::setUploadWaitTimeout(uploadWait);
    const QString logBefore = m_lib.logText();
    QSignalSpy replies(Helper::getInstance(), &Helper::signalExternalHttp);
    QSignalSpy givenUp(Helper::getInstance(), &Helper::signalExternalUpdateFileError);
    QSignalSpy refused(Helper::getInstance(), &Helper::signalExternalUploadRefused);
    QSignalSpy unreachable(Helper::getInstance(), &Helper::signalExternalHttpConnect);
    const int seq = m_cloud.lastRequestSeq();

    if (file)
        Helper::uploadFile(files);
    else
        Helper::pushSignInfo(signs);

    // Collects the names in order of first appearance. A name counts once even if its request is
    // logged again, since the test asks which uploads were tried, not how often.
    QStringList sent;
    for (const QJsonValue& v : loggedSince(seq)) {
        const QString name = v.toObject().value("parts").toArray().at(0).toObject().value("filename").toString();
        if (!sent.contains(name))
            sent << name;
    }
    const QStringList expectedSent = end == QLatin1String("stops") ? QStringList{first} : QStringList{first, next};
    QCOMPARE(sent, expectedSent);
    QCOMPARE(refused.size(), end == QLatin1String("refused") ? 1 : 0);
    if (!refused.isEmpty()) {
        // The refusal signal carries the cloud id, the name, the reason and a flag that is true
        // for a signature. The id is empty for a signature, so a receiver has to go by the name
        // there.
        QCOMPARE(refused.first().at(0).toString(), file ? files.at(0).cloudFileId : QString());
        QCOMPARE(refused.first().at(1).toString(), first);
        // Compares the beginning of the reason, which leaves room for details after it.
        QVERIFY2(refused.first().at(2).toString().startsWith(reason), qPrintable(refused.first().at(2).toString()));
        QCOMPARE(refused.first().at(3).toBool(), !file);
    }
    // Only files raise the signal for a given-up upload. A signature that gets no answer within
    // the bound ends silently, and the batch continues.
    QCOMPARE(givenUp.size(), file && end == QLatin1String("given up") ? 1 : 0);
    if (!givenUp.isEmpty())
        QCOMPARE(givenUp.first().at(0).toString(), files.at(0).cloudFileId);
    const QString newLog = m_lib.logText().mid(logBefore.size());
    QCOMPARE(newLog.contains(QStringLiteral("File path update timeout:%1%2").arg(m_lib.userFolder(), files.at(0).filePath)),
             file && end == QLatin1String("given up"));
    QCOMPARE(newLog.contains(QLatin1String("upload file timeout.........")), file && transferTimeout > 0);
    QCOMPARE(m_notices.size(), notice ? 1 : 0);
    // A failed reply on its own gives one such signal, as failureModes() checks. When the lost
    // network also stops the batch, two are expected.
    QCOMPARE(unreachable.size(), reachable ? 0 : 2);
    if (end != QLatin1String("stops")) {
        // The next one was answered.
        const QList<QVariant> last = replies.last();
        QVERIFY(last.at(0).toString().contains(path));
        QCOMPARE(last.at(1).toInt(), 200);
    }
    // A held upload is still answered once let go, and announced then.
    m_cloud.clearFailures();
    // In the rows with a held upload the first answer is still outstanding here, so the wait lasts
    // until there are as many announcements as uploads sent. Elsewhere the count is normally
    // reached already.
    QVERIFY(QTest::qWaitFor([&] { return countFor(replies, path) == sent.size(); }, kWait));
}

void TestCloudRequests::concurrentUploads_data()
{
    QTest::addColumn<int>("delayedRequests"); // how many of the two uploads the stand-in holds back
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("innerStartMs");    // when the second upload starts, inside the first's wait

    // The second upload's answer comes first, while both wait.
    QTest::newRow("outer answered last") << 1 << 1500 << 200;
    // The first upload's answer comes while the second one still waits.
    QTest::newRow("inner answered last") << 2 << 1200 << 500;
}

// uploadFile() runs an event loop while it waits, so a second upload can start inside the first
// one's wait. Each wait has to end on its own answer and must not be ended or lost by the other's.
// The order of the events shows whether that holds.
void TestCloudRequests::concurrentUploads()
{
    QFETCH(int, delayedRequests);
    QFETCH(int, delayMs);
    QFETCH(int, innerStartMs);

    QList<FileData> files{fileRecord(QStringLiteral("501"), QStringLiteral("outer.pdf"), QString()),
                          fileRecord(QStringLiteral("502"), QStringLiteral("inner.pdf"), QString())};
    for (const FileData& f : files)
        placeFile(f.filePath, "content of " + f.fileName.toUtf8());
    QVERIFY(registerFiles(files));
    QVERIFY(m_cloud.fail({{"path", "dataSync/uploadFile"}, {"mode", "delay"}, {"delayMs", delayMs},
                          {"count", delayedRequests}}));
    // A wait cut off by another upload would end here as given up.
    Helper::setUploadWaitTimeout(8000);

    QStringList events;
    QSignalSpy givenUp(Helper::getInstance(), &Helper::signalExternalUpdateFileError);
    auto announcements = connect(Helper::getInstance(), &Helper::signalExternalHttp, this,
                                 [&](QString url, int code, QString reply) {
        if (!url.contains(QLatin1String("dataSync/uploadFile")))
            return;
        const QJsonObject data = QJsonDocument::fromJson(reply.toUtf8()).object().value("data").toObject();
        // The cloud id in the answer tells which of the two uploads it belongs to, as both use the
        // same URL.
        events << QStringLiteral("answer %1 %2").arg(data.value("cloudFileId").toString()).arg(code);
    });
    // Fires inside the wait of the outer upload below. The inner call then sits on top of the
    // outer one on the stack, so the outer call cannot return before the inner one has.
    QTimer::singleShot(innerStartMs, this, [&] {
        events << QStringLiteral("start %1").arg(files.at(1).cloudFileId);
        Helper::uploadFile({files.at(1)});
        events << QStringLiteral("return %1").arg(files.at(1).cloudFileId);
    });
    events << QStringLiteral("start %1").arg(files.at(0).cloudFileId);
    Helper::uploadFile({files.at(0)});
    events << QStringLiteral("return %1").arg(files.at(0).cloudFileId);
    disconnect(announcements);

    const QString outer = files.at(0).cloudFileId;
    const QString inner = files.at(1).cloudFileId;
    // With one delay of 1500 ms the inner upload starts at about 200 ms and is answered at once,
    // well before the outer. With two delays of 1200 ms and an inner start at 500 ms, the outer
    // answer arrives at about 1200 ms and the inner at about 1700 ms. The outer call has its
    // answer by then but returns last.
    const QStringList expected = delayedRequests == 1
        ? QStringList{"start " + outer, "start " + inner, "answer " + inner + " 200", "return " + inner,
                      "answer " + outer + " 200", "return " + outer}
        : QStringList{"start " + outer, "start " + inner, "answer " + outer + " 200",
                      "answer " + inner + " 200", "return " + inner, "return " + outer};
    QCOMPARE(events, expected);
    QCOMPARE(givenUp.size(), 0);
}

// When the program quits during an upload, the wait has to end at once and the rest of the batch
// must not start. Two files are passed so that a second request would show in the log.
void TestCloudRequests::quitEndsUploadWait()
{
    QList<FileData> files{fileRecord(QStringLiteral("601"), QStringLiteral("quit1.pdf"), QString()),
                          fileRecord(QStringLiteral("602"), QStringLiteral("quit2.pdf"), QString())};
    for (const FileData& f : files)
        placeFile(f.filePath, "content");
    QVERIFY(registerFiles(files));
    QVERIFY(m_cloud.fail({{"path", "dataSync/uploadFile"}, {"mode", "hang"}, {"count", -1}}));
    // The cloud does not answer, so this time-out is what finally ends the abandoned request. It
    // is short enough for the last wait of the test to see that end.
    NetHelper::setTransferTimeout(3000);
    // Twice the 30 seconds allowed below, so a wait that ran to its bound could not pass as one
    // ended by the quit.
    Helper::setUploadWaitTimeout(60000);
    const int seq = m_cloud.lastRequestSeq();
    QSignalSpy replies(Helper::getInstance(), &Helper::signalExternalHttp);
    QSignalSpy givenUp(Helper::getInstance(), &Helper::signalExternalUpdateFileError);

    // Raises the application's quit signal without quitting, so the test goes on afterwards. The
    // signal is private to the application class, which is why it goes through the meta-object.
    // The direct connection delivers it inside the upload's wait.
    QTimer::singleShot(300, this, [] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    });
    QElapsedTimer clock;
    clock.start();
    Helper::uploadFile(files);
    // Ended by the quit, long before its bound; nothing more was sent.
    QVERIFY(clock.elapsed() < 30000);
    // A wait ended by the quit does not count as an upload given up, so receivers get no failure
    // for the file.
    QCOMPARE(givenUp.size(), 0);
    QCOMPARE(loggedSince(seq).size(), 1);
    // The request itself was left running; its end is still announced.
    QVERIFY(waitForReply(replies, QStringLiteral("dataSync/uploadFile")));
}

QTEST_MAIN(TestCloudRequests)
#include "tst_cloudrequests.moc"
