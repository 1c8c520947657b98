// quorlix-localcloud under injected failures and garbage clients: every
// failure mode tests can switch on, and malformed JSON, multipart bodies cut
// short, a 100 MB body, paths with "..", and requests that are not HTTP at
// all, none of which may crash it or touch the state it holds.

#include "tests/localcloud/cloudcalls.h"
#include "tests/support/localcloud.h"

#include <QElapsedTimer>
#include <QSslSocket>
#include <QtTest>

#include <algorithm>

using namespace CloudCalls;
using QxTest::LocalCloud;

namespace {

// Writes a raw request over verified TLS and returns what came back before
// the server closed the connection or the head of its answer was complete.
// `bodyBytes` zero bytes are streamed after the request text.
QByteArray rawExchange(LocalCloud& cloud, const QByteArray& request, qint64 bodyBytes = 0, bool hangUpEarly = false)
{
    QSslSocket socket;
    socket.setSslConfiguration(cloud.sslConfiguration());
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(cloud.port()));
    if (!socket.waitForEncrypted(20000))
        return "no TLS: " + socket.errorString().toUtf8();
    socket.write(request);
    // One zeroed block of 1 MiB is sent again and again, so a large body never has to exist in
    // memory as a whole. A 100 MiB body takes 100 passes.
    const QByteArray chunk(1024 * 1024, '\0');
    QByteArray answer;
    for (qint64 sent = 0; sent < bodyBytes; sent += chunk.size()) {
        // The last piece is trimmed to what is left: with bodyBytes at 2.5 MiB the third pass
        // writes only 0.5 MiB, so the total matches the length the caller announced.
        socket.write(chunk.constData(), qMin<qint64>(chunk.size(), bodyBytes - sent));
        // write() only queues, so without this wait the whole body would pile up in the socket's
        // buffer. At most 4 MiB stay queued, and a closed connection ends the wait.
        while (socket.bytesToWrite() > 4 * chunk.size() && socket.state() == QAbstractSocket::ConnectedState)
            socket.waitForBytesWritten(20000);
        // The server may answer and close before the body is complete. Reading on each pass, ahead
        // of the state check, keeps such an early answer when the loop breaks off.
        answer += socket.readAll();
        if (socket.state() != QAbstractSocket::ConnectedState)
            break;
    }
    if (hangUpEarly) {
        // abort() throws away whatever is still queued, so the partial request has to be written
        // out first for the server to see it.
        socket.waitForBytesWritten(5000);
        socket.abort();
        return QByteArray();
    }
    // One clock serves both read loops below, so head and body together get 30 seconds, not 30
    // each.
    QElapsedTimer clock;
    clock.start();
    while (!answer.contains("\r\n\r\n") && socket.state() == QAbstractSocket::ConnectedState
           && clock.elapsed() < 30000) {
        // Short waits let the loop look again at the connection and the clock. A wait that times
        // out does no harm, as readAll() then adds nothing.
        socket.waitForReadyRead(200);
        answer += socket.readAll();
    }
    // The body may come in a later piece than the head.
    const int head = answer.indexOf("\r\n\r\n");
    // The leading line break ties the match to the start of a header line, and the test against
    // head keeps the same text inside a body from being taken for the header.
    const QByteArray lengthField = "\r\nContent-Length: ";
    const int field = answer.indexOf(lengthField);
    if (head >= 0 && field >= 0 && field < head) {
        const int start = field + lengthField.size();
        // The value ends at the next line break, which is there even for the last header because
        // the blank line follows it. Text that is not a number gives 0, and then no body is waited
        // for.
        const qint64 length = answer.mid(start, answer.indexOf("\r\n", start) - start).trimmed().toLongLong();
        // The 4 is the blank line's "\r\n\r\n". With head at 80 and a length of 20 the answer is
        // complete at 104 bytes.
        while (answer.size() < head + 4 + length && socket.state() == QAbstractSocket::ConnectedState
               && clock.elapsed() < 30000) {
            socket.waitForReadyRead(200);
            answer += socket.readAll();
        }
        // Picks up bytes that were still buffered when the loop ended, for example because the
        // server closed the connection.
        answer += socket.readAll();
    }
    return answer;
}

QByteArray statusLine(const QByteArray& answer)
{
    // Without a line break indexOf() gives -1 and left() returns an empty array, so a check for an
    // expected status line fails instead of matching part of something else.
    return answer.left(answer.indexOf("\r\n"));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and all of them share one running
// server and one account. hangEndsWhenTheServerStops stops that server, so it has to stay last;
// tests that change the library leave their changes to the later ones.
class TstLocalCloudFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void failureModes_data();
    void failureModes();
    void delayAnswersLater();
    void hangLastsUntilTheClientGivesUp();
    void countsAndPrefixes();
    void oneNamedUpload();
    void lostReplyStillChangesState();
    void garbage_data();
    void garbage();
    void hundredMegabyteBody();
    void hangEndsWhenTheServerStops();

private:
    void verifyStateIntact();

    LocalCloud m_cloud;
    QString m_qx;
    // Relative path with the account in its query. Failure rules name the same path without the
    // query, "user/queryUserInfo".
    QString m_userInfoPath;
    // The file list as the server gave it after setup. It is the reference for verifyStateIntact
    // and the source of the cloud id and download URL in other tests.
    QJsonArray m_files;
    QByteArray m_content;
};

void TstLocalCloudFaults::initTestCase()
{
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    m_qx = registerAndLogin(m_cloud, QStringLiteral("faults@example.com"), QStringLiteral("abcdef"), "F").value("qxId").toString();
    QVERIFY(!m_qx.isEmpty());
    m_userInfoPath = QStringLiteral("user/queryUserInfo?account=") + m_qx;
    // A file is stored in two steps: its record is pushed first, and the answer's validList holds
    // the cloud id under which the content is then uploaded.
    const auto pushed = m_cloud.postJson("dataSync/pushFileInfo",
                                         QJsonArray{fileElement(m_qx, "", "1", "qx0000001", "keep.pdf", "2")});
    const int id = pushed.object().value("data").toObject().value("validList").toArray().at(0).toObject().value("cloudFileId").toInt();
    m_content = QByteArray(2048, 'k');
    QVERIFY(succeeded(upload(m_cloud, "dataSync/uploadFile", "keep.pdf", m_content, QByteArray::number(id))));
    // Pulled only after the upload, because later checks compare against this list as a whole and
    // download the content through its filePath.
    m_files = pullData(m_cloud, "pullFileInfo", m_qx);
    QCOMPARE(m_files.size(), 1);
}

void TstLocalCloudFaults::init()
{
    // Runs before every test function and every data row, so a rule left over by a failed case,
    // even one with count -1, cannot reach the next.
    QVERIFY(m_cloud.clearFailures());
}

// The library pushed in initTestCase is still there, whole, and served.
void TstLocalCloudFaults::verifyStateIntact()
{
    // Asked first so that a server that died is reported with its log, not as a puzzling
    // difference in the file list.
    QVERIFY2(m_cloud.get("localcloud/status").httpStatus == 200, qPrintable(m_cloud.log()));
    QCOMPARE(pullData(m_cloud, "pullFileInfo", m_qx), m_files);
    QCOMPARE(download(m_cloud, m_files.at(0).toObject().value("filePath").toString()).body, m_content);
}

void TstLocalCloudFaults::failureModes_data()
{
    // The rows leave out the path, which failureModes adds to each rule.
    QTest::addColumn<QJsonObject>("rule");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QString>("body"); // "status false", "not JSON", "empty", "none"

    QTest::newRow("HTTP 503") << QJsonObject{{"mode", "http"}, {"httpStatus", 503}} << 503 << "none";
    QTest::newRow("refusal with a code") << QJsonObject{{"mode", "status_false"}, {"code", "10001"}, {"msg", "nope"}}
                                         << 200 << "status false";
    QTest::newRow("invalid JSON") << QJsonObject{{"mode", "invalid_json"}} << 200 << "not JSON";
    QTest::newRow("empty answer") << QJsonObject{{"mode", "empty"}} << 200 << "empty";
    // Qt resends a request up to three times when the connection closes
    // before any byte of an answer, so a drop it should see lasts.
    QTest::newRow("dropped connection") << QJsonObject{{"mode", "drop"}, {"count", 4}} << 0 << "none";
}

void TstLocalCloudFaults::failureModes()
{
    QFETCH(QJsonObject, rule);
    QFETCH(int, httpStatus);
    QFETCH(QString, body);
    rule.insert("path", "user/queryUserInfo");
    QVERIFY(m_cloud.fail(rule));

    const auto r = m_cloud.get(m_userInfoPath);
    QCOMPARE(r.httpStatus, httpStatus);
    if (body == QLatin1String("status false")) {
        QCOMPARE(envelopeProblem(r), QString());
        // The whole object is compared, so data must be present as an explicit null and no further
        // field may appear.
        QCOMPARE(r.object(), (QJsonObject{{"status", false}, {"code", "10001"}, {"msg", "nope"}, {"data", QJsonValue()}}));
    } else if (body == QLatin1String("not JSON")) {
        QVERIFY(!r.body.isEmpty());
        // An undefined json together with a body that is not empty tells unparsable text from the
        // "empty" case.
        QVERIFY(r.json.isUndefined());
    } else if (body == QLatin1String("empty")) {
        QCOMPARE(r.error, QNetworkReply::NoError);
        QCOMPARE(r.body, QByteArray());
    } else {
        QVERIFY(r.error != QNetworkReply::NoError);
    }
    // The rule is used up; the next request is answered normally.
    QVERIFY(succeeded(m_cloud.get(m_userInfoPath)));
}

void TstLocalCloudFaults::delayAnswersLater()
{
    QVERIFY(m_cloud.fail({{"path", "user/queryUserInfo"}, {"mode", "delay"}, {"delayMs", 1500}}));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(succeeded(m_cloud.get(m_userInfoPath)));
    // The limit lies 100 ms under the requested 1500 to leave room for timer inaccuracy.
    QVERIFY2(clock.elapsed() >= 1400, qPrintable(QString::number(clock.elapsed())));

    // Two at once: the log tells that the second arrived while the first was
    // still being handled, and a later one that nothing was.
    QVERIFY(m_cloud.fail({{"path", "user/queryUserInfo"}, {"mode", "delay"}, {"delayMs", 800}, {"count", 2}}));
    // Marks the place in the log, so that requests(seq) returns only what arrives from here on.
    const int seq = m_cloud.lastRequestSeq();
    QNetworkAccessManager network;
    QNetworkReply* first = network.get(m_cloud.request(m_userInfoPath));
    QNetworkReply* second = network.get(m_cloud.request(m_userInfoPath));
    QTRY_VERIFY_WITH_TIMEOUT(first->isFinished() && second->isFinished(), 20000);
    delete first;
    delete second;
    QVERIFY(succeeded(m_cloud.get(m_userInfoPath)));
    QList<int> concurrent;
    for (const QJsonValue& entry : m_cloud.requests(seq))
        concurrent << entry.toObject().value(QStringLiteral("concurrent")).toInt(-1);
    // The two at once are logged in either order: each is counted in on
    // arriving and logged just after, and the other may come in between.
    QCOMPARE(concurrent.size(), 3);
    // Only the first two entries may swap. A log of 1, 0, 0 becomes 0, 1, 0, while sorting all
    // three would give 0, 0, 1 and hide which request ran alone.
    std::sort(concurrent.begin(), concurrent.begin() + 2);
    QCOMPARE(concurrent, (QList<int>{0, 1, 0}));
}

void TstLocalCloudFaults::hangLastsUntilTheClientGivesUp()
{
    QVERIFY(m_cloud.fail({{"path", "user/queryUserInfo"}, {"mode", "hang"}}));
    QNetworkAccessManager network;
    QNetworkRequest request = m_cloud.request(m_userInfoPath);
    // Qt aborts the transfer after 1.5 seconds without progress, which is what ends this request;
    // the rule itself sets no time.
    request.setTransferTimeout(1500);
    QNetworkReply* reply = network.get(request);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(20000));
    // Given up by the client: no answer ever came.
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    // No status line arrived, so the attribute is an invalid QVariant and converts to 0.
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 0);
    delete reply;
    QVERIFY(succeeded(m_cloud.get(m_userInfoPath)));
}

void TstLocalCloudFaults::countsAndPrefixes()
{
    // No httpStatus is given, so the mode's default of 500 is expected: twice for count 2, then a
    // normal answer.
    QVERIFY(m_cloud.fail({{"path", "user/queryUserInfo"}, {"mode", "http"}, {"count", 2}}));
    QCOMPARE(m_cloud.get(m_userInfoPath).httpStatus, 500);
    QCOMPARE(m_cloud.get(m_userInfoPath).httpStatus, 500);
    QVERIFY(succeeded(m_cloud.get(m_userInfoPath)));

    // A count of -1 never runs out; the rule holds until clearFailures().
    QVERIFY(m_cloud.fail({{"path", "user/queryUserInfo"}, {"mode", "http"}, {"count", -1}}));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(m_cloud.get(m_userInfoPath).httpStatus, 500);
    QVERIFY(m_cloud.clearFailures());
    QVERIFY(succeeded(m_cloud.get(m_userInfoPath)));

    // A prefix rule empties every download; an exact rule wins over it.
    const QString url = m_files.at(0).toObject().value("filePath").toString();
    QVERIFY(m_cloud.fail({{"path", "content/*"}, {"mode", "empty"}, {"count", -1}}));
    const auto empty = download(m_cloud, url);
    QCOMPARE(empty.httpStatus, 200);
    QCOMPARE(empty.body, QByteArray());
    // Rule paths have no leading slash, so mid(1) turns "/content/..." into "content/...". The
    // prefix rule is still active here, which is what puts the precedence to the test.
    QVERIFY(m_cloud.fail({{"path", QUrl(url).path().mid(1)}, {"mode", "http"}, {"httpStatus", 404}}));
    QCOMPARE(download(m_cloud, url).httpStatus, 404);
    QVERIFY(m_cloud.clearFailures());
    QCOMPARE(download(m_cloud, url).body, m_content);

    // Rules that make no sense are refused.
    QVERIFY(!m_cloud.fail({{"path", "user/login"}, {"mode", "explode"}}));
    QVERIFY(!m_cloud.fail({{"mode", "http"}}));
}

// A rule for one file name refuses that file's uploads only, and goes
// before the path's own rule.
void TstLocalCloudFaults::oneNamedUpload()
{
    // Going through QVariant gives the same text whether the id arrived as a JSON number or as a
    // string.
    const QByteArray id = m_files.at(0).toObject().value("cloudFileId").toVariant().toString().toUtf8();
    QVERIFY(m_cloud.fail({{"path", "dataSync/uploadFile"}, {"fileName", "refused.pdf"}, {"mode", "http"},
                          {"httpStatus", 413}, {"count", -1}}));
    QCOMPARE(upload(m_cloud, "dataSync/uploadFile", "refused.pdf", m_content, id).httpStatus, 413);
    QVERIFY(succeeded(upload(m_cloud, "dataSync/uploadFile", "keep.pdf", m_content, id)));
    QCOMPARE(upload(m_cloud, "dataSync/uploadFile", "refused.pdf", m_content, id).httpStatus, 413);

    // This rule is added after the named one and matches the same path, so the 413 below shows
    // that the file name decides and not the order of adding.
    QVERIFY(m_cloud.fail({{"path", "dataSync/uploadFile"}, {"mode", "status_false"}, {"count", -1}}));
    QCOMPARE(upload(m_cloud, "dataSync/uploadFile", "refused.pdf", m_content, id).httpStatus, 413);
    const auto other = upload(m_cloud, "dataSync/uploadFile", "keep.pdf", m_content, id);
    QCOMPARE(other.httpStatus, 200);
    // The default of true makes a missing or non-boolean status fail the comparison.
    QCOMPARE(other.object().value("status").toBool(true), false);

    QVERIFY(m_cloud.clearFailures());
    // The same bytes go to the same cloud id, so the library should still equal the snapshot
    // afterwards.
    QVERIFY(succeeded(upload(m_cloud, "dataSync/uploadFile", "refused.pdf", m_content, id)));
    verifyStateIntact();
}

void TstLocalCloudFaults::lostReplyStillChangesState()
{
    // With afterProcessing the request is carried out before the connection drops. Count -1 covers
    // Qt's automatic resends, which would otherwise get a normal answer once the rule was used up.
    QVERIFY(m_cloud.fail({{"path", "dataSync/pushFolderInfo"}, {"mode", "drop"}, {"afterProcessing", true}, {"count", -1}}));
    const auto r = m_cloud.postJson("dataSync/pushFolderInfo",
        QJsonArray{QJsonObject{{"localFolderId", "F-lost"}, {"folderName", "lost reply"}, {"localParentId", "qx0000000"},
                               {"status", 0}, {"createDate", "2024-01-01 00:00:00"}, {"qxId", m_qx}, {"deviceId", "d"}}});
    QCOMPARE(r.httpStatus, 0);
    QVERIFY(r.error != QNetworkReply::NoError);
    QVERIFY(m_cloud.clearFailures());
    // Every resend was carried out too; the folder is there once.
    const QJsonArray folders = pullData(m_cloud, "pullFolderInfo", m_qx);
    QCOMPARE(folders.size(), 1);
    QCOMPARE(folders.at(0).toObject().value("folderName").toString(), QStringLiteral("lost reply"));
}

void TstLocalCloudFaults::garbage_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer"); // expected start of the status line; empty: any or none
    QTest::addColumn<bool>("hangUpEarly");

    const QByteArray boundary = "boundary_.oOo._abc";
    const QByteArray cutMultipart = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.pdf\"\r\n\r\n"
                                    "%PDF-1.4 but the body ends before the closing boundary";
    const QByteArray json = "{\"qxId\": \"x\", \"deviceId\": ";
    // The length is computed from the body given, so the HTTP framing is correct and only the
    // content is damaged.
    auto post = [](const QByteArray& path, const QByteArray& type, const QByteArray& body) {
        return "POST /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + type
               + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    };
    // The path is written as it stands, leading slash included, so no URL class can resolve the
    // ".." before the server sees it.
    auto get = [](const QByteArray& path) {
        return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    };

    QTest::newRow("malformed JSON") << post("dataSync/pullFileInfo", "application/json", json)
                                    << QByteArray("HTTP/1.1 200") << false;
    QTest::newRow("multipart cut short") << post("dataSync/uploadFile", "multipart/form-data; boundary=\"" + boundary + "\"", cutMultipart)
                                         << QByteArray("HTTP/1.1 200") << false;
    QTest::newRow("multipart without boundary") << post("dataSync/pushSignInfo", "multipart/form-data", cutMultipart)
                                                << QByteArray("HTTP/1.1 200") << false;
    // Announces 100000 bytes but sends 9, then hangs up, since a client that stayed would leave
    // the server waiting for the rest.
    QTest::newRow("body shorter than its length")
        << QByteArray("POST /dataSync/pushFileInfo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                      "Content-Length: 100000\r\n\r\n[{\"qxId\":")
        << QByteArray() << true;
    QTest::newRow("../ to the database") << get("/content/file/../../cloud.db") << QByteArray("HTTP/1.1 404") << false;
    QTest::newRow("../ below updates") << get("/updates/../cloud.db") << QByteArray("HTTP/1.1 404") << false;
    // %2F is an encoded slash, so the name only turns into "../cloud.db" after decoding. A check
    // made on the raw path alone would not notice it.
    QTest::newRow("encoded ../ below updates") << get("/updates/..%2Fcloud.db") << QByteArray("HTTP/1.1 404") << false;
    QTest::newRow("encoded .. as a name") << get("/updates/%2E%2E") << QByteArray("HTTP/1.1 404") << false;
    QTest::newRow("absolute path in content") << get("/content/sign/x/..%2F..%2F..%2Fetc%2Fpasswd") << QByteArray("HTTP/1.1 404") << false;
    QTest::newRow("not HTTP") << QByteArray("HELLO THERE\r\n\r\n") << QByteArray() << false;
    // The explicit size of 8 is needed because the data starts with a zero byte, where a plain C
    // string would end.
    QTest::newRow("binary noise") << QByteArray("\x00\xff\x13\x37\r\n\r\n", 8) << QByteArray() << false;
}

void TstLocalCloudFaults::garbage()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    QFETCH(bool, hangUpEarly);
    const QByteArray got = rawExchange(m_cloud, request, 0, hangUpEarly);
    if (!answer.isEmpty())
        QVERIFY2(statusLine(got).startsWith(answer), got.left(300).constData());
    if (answer == "HTTP/1.1 200") {
        // Refused as the service refuses: status false with code 60010.
        const QByteArray body = got.mid(got.indexOf("\r\n\r\n") + 4);
        QVERIFY2(body.contains("\"status\":false") && body.contains("\"code\":\"60010\""), got.constData());
    }
    verifyStateIntact();
}

void TstLocalCloudFaults::hundredMegabyteBody()
{
    const qint64 size = 100LL * 1024 * 1024;
    // Taken before the folder pull, so that the pull is entry 0 of the log read below and the
    // refused request entry 1.
    const int before = m_cloud.lastRequestSeq();
    // Counted instead of assumed, because lostReplyStillChangesState has left a folder in this
    // account.
    const int folders = pullData(m_cloud, "pullFolderInfo", m_qx).size();
    const QByteArray head = "POST /dataSync/pushFolderInfo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                            "Content-Length: " + QByteArray::number(size) + "\r\n\r\n";
    const QByteArray got = rawExchange(m_cloud, head, size);
    QVERIFY2(statusLine(got).startsWith("HTTP/1.1 413"), got.left(300).constData());
    // Read before verifyStateIntact, which sends requests of its own.
    const QJsonArray logged = m_cloud.requests(before);
    QCOMPARE(logged.size(), 2); // the refused request and the pull before it
    QCOMPARE(logged.at(1).toObject().value("note").toString(), QStringLiteral("body too large"));
    verifyStateIntact();
    QCOMPARE(pullData(m_cloud, "pullFolderInfo", m_qx).size(), folders);
}

void TstLocalCloudFaults::hangEndsWhenTheServerStops()
{
    QVERIFY(m_cloud.fail({{"path", "user/queryUserInfo"}, {"mode", "hang"}}));
    const int before = m_cloud.lastRequestSeq();
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(m_cloud.request(m_userInfoPath));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // Waits until the server has logged the request, so that it is really being held when stop()
    // is called. The wait also runs the event loop that sends it.
    QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(before).size(), 1, 20000);
    QCOMPARE(m_cloud.stop(), 0);
    // The signal may already have been caught during stop(). Waiting then would be for a second
    // one that never comes, so the count is checked first.
    QVERIFY(finished.count() == 1 || finished.wait(20000));
    QVERIFY(reply->error() != QNetworkReply::NoError);
    delete reply;
}

// The moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstLocalCloudFaults)
#include "tst_localcloud_faults.moc"
