// The chat client against the AI service stand-in: what goes over the wire
// (as the stand-in logged it), streamed answers, heartbeats, stop, lost
// connections, the upload's reply forms and the failure texts.
#include "quorlix_ai/aiserviceclient.h"
#include "tests/ai/aistandin.h"
#include "tests/support/testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Handed to the client on connecting and sent again as a form field with an upload.
// cleanupTestCase() searches the recorded messages for it, so it has to be a text that would not
// occur there by chance.
const QString kToken = QStringLiteral("5f2b9c0d8e7a6b4c3d2e1f0a9b8c7d6e");
// Bounds one wait for a signal. Tests with frames of several megabytes use the longer bound below.
constexpr int kWaitMs = 20000;
// Frames of several megabytes take seconds to build, send and check on a
// loaded machine; their answers get a bound far beyond that.
constexpr int kBigFrameWaitMs = 180000;

// Short heartbeat and reconnect times keep the tests quick, while the answer and upload timeouts
// stay long enough not to fire in a test that is not about them.
AiServiceClient::Timing fastTiming()
{
    AiServiceClient::Timing timing;
    timing.heartbeatMs = 1000;
    timing.openTimeoutMs = 5000;
    timing.answerTimeoutMs = 20000;
    timing.uploadTimeoutMs = 20000;
    // The pauses add up to 3000 ms. Running through all five attempts against a service that
    // refuses at once therefore ends well inside kWaitMs.
    timing.reconnectDelaysMs = {0, 200, 400, 800, 1600};
    return timing;
}

// The client's own answer timeout has to grow together with the test's wait. Raised only in the
// test, the client would still give up after 20 seconds.
AiServiceClient::Timing bigFrameTiming()
{
    AiServiceClient::Timing timing = fastTiming();
    timing.answerTimeoutMs = kBigFrameWaitMs;
    return timing;
}

// A client with its signals recorded.
struct Client
{
    explicit Client(const QxTest::AiStandIn& standIn, const AiServiceClient::Timing& timing = fastTiming(),
                    bool trustStandIn = true)
        : client(timing)
        , connected(&client, &AiServiceClient::connected)
        , errors(&client, &AiServiceClient::connectionError)
        , chunks(&client, &AiServiceClient::answerChunkReceived)
        , finished(&client, &AiServiceClient::answerFinished)
        , uploaded(&client, &AiServiceClient::fileUploaded)
        , uploadFailed(&client, &AiServiceClient::fileUploadFailed)
    {
        client.setHost(standIn.host());
        if (trustStandIn)
            client.setExtraCaCertificates(standIn.caCertificates());
    }
    // wait() sees only new signals, so the count covers a connection made before the wait began.
    // False means that neither happened.
    bool open()
    {
        client.connectToService(kToken);
        return connected.wait(kWaitMs) || connected.count() > 0;
    }
    // Takes the answer off the list, so a second call returns the next one. If none comes, the
    // returned text carries the errors seen so far, and the caller's comparison fails with the
    // reason in its message.
    QString answer(int waitMs = kWaitMs)
    {
        if (finished.isEmpty() && !finished.wait(waitMs))
            return QStringLiteral("<no answer; errors: %1>").arg(errorTexts().join(QLatin1Char('|')));
        return finished.takeFirst().at(0).toString();
    }
    QStringList errorTexts() const
    {
        QStringList out;
        for (const QList<QVariant>& e : errors)
            out << e.at(0).toString();
        return out;
    }

    // Declared before the spies on purpose: members are built in this order, and each spy connects
    // to the client in its constructor. They are also destroyed in reverse, so the spies go first.
    AiServiceClient client;
    QSignalSpy connected, errors, chunks, finished, uploaded, uploadFailed;
};

// A Content-Disposition value read as strictly as the standard allows:
// "form-data", then "; name=value" pairs whose value is a token or a quoted
// string (backslash escapes undone), no control character anywhere, no
// parameter twice. False when the value does not read that way.
bool readDispositionStrictly(const QByteArray& value, QMap<QByteArray, QByteArray>* parameters)
{
    // The signs a token may hold besides letters and digits. The apostrophe and the percent sign
    // matter here: an extended value such as UTF-8''two%0D%0A is sent without quotes.
    static const QByteArray tokenChars = "!#$%&'*+-.^_`|~";
    auto isToken = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || tokenChars.contains(c);
    };
    // The cast matters: where char is signed, the bytes of "ü" would be negative, compare as less
    // than 0x20 and be refused as control characters.
    auto isControl = [](char c) { return (uchar(c) < 0x20 && c != '\t') || c == 0x7f; };
    // One read position shared by the lambdas and the loop. Each of them leaves it on the first
    // byte it did not use.
    int at = 0;
    // Returns the longest run of token characters, which may be empty. The caller decides whether
    // empty is allowed.
    auto token = [&] {
        const int start = at;
        while (at < value.size() && isToken(value.at(at)))
            ++at;
        return value.mid(start, at - start);
    };
    auto blanks = [&] {
        while (at < value.size() && (value.at(at) == ' ' || value.at(at) == '\t'))
            ++at;
    };
    if (token().toLower() != "form-data")
        return false;
    // Each round reads one parameter. The value is accepted only if it ends right after one, so a
    // trailing semicolon leads to an empty name and is refused.
    while (true) {
        blanks();
        if (at == value.size())
            return true;
        if (value.at(at++) != ';')
            return false;
        blanks();
        const QByteArray name = token().toLower();
        // The order of the conditions counts: the end is tested before the byte is read. Names are
        // lower-cased first, so "Name" and "name" are the same parameter and the second is
        // refused.
        if (name.isEmpty() || at == value.size() || value.at(at++) != '=' || parameters->contains(name))
            return false;
        QByteArray text;
        if (at < value.size() && value.at(at) == '"') {
            // Starts behind the opening quote and leaves only at an unescaped closing one. A value
            // that ends before that is refused.
            for (++at;; ++at) {
                if (at == value.size() || isControl(value.at(at)))
                    return false;
                if (value.at(at) == '"')
                    break;
                if (value.at(at) == '\\' && ++at == value.size())
                    return false;
                text += value.at(at);
            }
            // Steps over the closing quote, so the next round starts at a semicolon or at the end.
            ++at;
        } else {
            text = token();
            // An unquoted value must not be empty, while a pair of quotes with nothing between
            // them is accepted.
            if (text.isEmpty())
                return false;
        }
        parameters->insert(name, text);
    }
}

QJsonObject lastQuestion(QxTest::AiStandIn& standIn, int since)
{
    return standIn.waitForEntry({{QStringLiteral("kind"), QStringLiteral("message")},
                                 {QStringLiteral("method"), QStringLiteral("completion-contextual")}},
                                since);
}

} // namespace

class TestAiServiceClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void questionShapes_data();
    void questionShapes();
    void heartbeatsAreAnswered();
    void serviceReplies_data();
    void serviceReplies();
    void stopDropsLateChunks();
    void restartedServiceIsReconnectedOnNextQuestion();
    void unreachableServiceFailsBounded();
    void silentServiceTimesOut();
    void largeFrames();
    void largeInlineImage();
    void uploadReplies_data();
    void uploadReplies();
    void uploadRequestShape_data();
    void uploadRequestShape();
    void stopAbortsUpload();
    void uploadOfMissingOrFolder();
    void untrustedCertificateIsRefused();

private:
    QxTest::AiStandIn m_standIn;
    // Created in initTestCase() and read in cleanupTestCase(), so it spans the tests in between.
    std::unique_ptr<QxTest::MessageRecorder> m_messages;
    QTemporaryDir m_files{QDir::tempPath() + QStringLiteral("/ai files.XXXXXX")};
};

void TestAiServiceClient::initTestCase()
{
    // Starts recording before the first client exists, so the token check at the end covers what
    // they wrote.
    m_messages = std::make_unique<QxTest::MessageRecorder>();
    QVERIFY2(m_standIn.start(250), qPrintable(m_standIn.lastError()));
    QVERIFY(m_files.isValid());
}

// Runs after the last test, when the messages of successful and failed exchanges have been
// recorded.
void TestAiServiceClient::cleanupTestCase()
{
    // The token is a secret: nothing the client wrote may carry it.
    const QStringList lines = m_messages->take();
    // With no recorded line the loop below would pass without checking anything.
    QVERIFY(!lines.isEmpty());
    for (const QString& line : lines)
        QVERIFY2(!line.contains(kToken), qPrintable(line));
}

void TestAiServiceClient::questionShapes_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("attachment");
    QTest::addColumn<QStringList>("presentKeys");
    QTest::addColumn<QStringList>("absentKeys");
    QTest::addColumn<QString>("answerNames");

    // "picture" has seven bytes, and the answer has to name 7: the size after decoding, not that
    // of the base64 text.
    const QString png = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(QByteArray("picture").toBase64());
    QTest::newRow("image inline") << "image" << png << QStringList{"data.files"} << QStringList{"data.fileId"}
                                  << "about an image (image/png, 7 bytes)";
    // Without a picture the key is left out altogether; an empty list under "files" would fail
    // this row.
    QTest::newRow("no image: no files key") << "image" << QString() << QStringList()
                                            << QStringList{"data.files", "data.fileId"} << "Answer to";
    QTest::newRow("file id") << "file" << "f77" << QStringList{"data.fileId"} << QStringList{"data.files"}
                             << "unknown file id \"f77\"";
    // Unlike a missing picture, an empty id still goes out as a key, and the service answers about
    // an id of no characters.
    QTest::newRow("empty file id still sent") << "file" << QString() << QStringList{"data.fileId"}
                                              << QStringList{"data.files"} << "unknown file id \"\"";
}

void TestAiServiceClient::questionShapes()
{
    QFETCH(QString, call);
    QFETCH(QString, attachment);
    QFETCH(QStringList, presentKeys);
    QFETCH(QStringList, absentKeys);
    QFETCH(QString, answerNames);

    Client c(m_standIn);
    QVERIFY(c.open());
    const int since = m_standIn.lastSeq();
    // Quotes have to be escaped in the JSON and the accented letters sent as UTF-8. The answer
    // repeats the question, so damage in either direction shows.
    const QString question = QStringLiteral("What is on page \"two\"? ünïcødé");
    if (call == QLatin1String("image"))
        c.client.sendQuestion(question, attachment);
    else
        c.client.sendQuestionWithFile(question, attachment);
    const QString answer = c.answer();
    QVERIFY2(answer.contains(question), qPrintable(answer));
    QVERIFY2(answer.contains(answerNames), qPrintable(answer));
    // More than one chunk shows that the answer was streamed; the finished signal then carries the
    // whole text.
    QVERIFY(c.chunks.count() >= 2);

    const QJsonObject entry = lastQuestion(m_standIn, since);
    QVERIFY(entry.value(QStringLiteral("json")).toBool());
    QVERIFY(entry.value(QStringLiteral("compact")).toBool());
    // Maps each field to the JSON type it arrived with, so an id sent as a number would be noticed
    // even though its text is the same.
    const QJsonObject types = entry.value(QStringLiteral("types")).toObject();
    QCOMPARE(types.value(QStringLiteral("method")).toString(), QStringLiteral("string"));
    QCOMPARE(types.value(QStringLiteral("data")).toString(), QStringLiteral("object"));
    for (const char* key : {"data.clientId", "data.sessionId", "data.prompt", "data.modelUniqueCode"})
        QCOMPARE(types.value(QLatin1String(key)).toString(), QStringLiteral("string"));
    for (const QString& key : presentKeys)
        QVERIFY2(types.contains(key), qPrintable(key));
    for (const QString& key : absentKeys)
        QVERIFY2(!types.contains(key), qPrintable(key));
    if (presentKeys.contains(QStringLiteral("data.files")))
        QCOMPARE(types.value(QStringLiteral("data.files")).toString(), QStringLiteral("array"));
    if (presentKeys.contains(QStringLiteral("data.fileId")))
        QCOMPARE(types.value(QStringLiteral("data.fileId")).toString(), QStringLiteral("string"));

    const QJsonObject data = entry.value(QStringLiteral("data")).toObject();
    QCOMPARE(data.value(QStringLiteral("prompt")).toString(), question);
    QCOMPARE(data.value(QStringLiteral("modelUniqueCode")).toString(), QStringLiteral("deepseek"));
    // Only the prefixes are compared; what follows them is not part of this check.
    QVERIFY(data.value(QStringLiteral("clientId")).toString().startsWith(QStringLiteral("client-")));
    QVERIFY(data.value(QStringLiteral("sessionId")).toString().startsWith(QStringLiteral("session-")));
}

void TestAiServiceClient::heartbeatsAreAnswered()
{
    Client c(m_standIn);
    QVERIFY(c.open());
    // Taken once the connection is open. No question is sent, so the acknowledgement found can
    // only be a response to the service's heartbeat.
    const int since = m_standIn.lastSeq();
    const QJsonObject ack = m_standIn.waitForEntry(
        {{QStringLiteral("kind"), QStringLiteral("message")}, {QStringLiteral("method"), QStringLiteral("heartbeat_ack")}},
        since);
    QVERIFY2(!ack.isEmpty(), "no heartbeat_ack reached the service");
    // The whole object is compared: the acknowledgement has a method and no other field.
    QCOMPARE(ack.value(QStringLiteral("types")).toObject(), QJsonObject({{QStringLiteral("method"), QStringLiteral("string")}}));
    QVERIFY(c.errors.isEmpty());
}

// Rows with an empty error send something odd and then still expect the answer. The others end the
// question with one exact error text.
void TestAiServiceClient::serviceReplies_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("error");     // the connectionError expected, or empty
    QTest::addColumn<bool>("answered");

    QTest::newRow("error code as text") << "error_string" << "AI service error: code 5001" << false;
    // Only a code given as text is put into the message, so this one ends after "code " and its
    // trailing blank.
    QTest::newRow("error code as number") << "error_number" << "AI service error: code " << false;
    QTest::newRow("non-JSON frame is dropped") << "non_json" << QString() << true;
    QTest::newRow("top-level array is ignored") << "array" << QString() << true;
    QTest::newRow("unknown method is ignored") << "unknown_method" << QString() << true;
    QTest::newRow("closed mid-question") << "close" << "The connection to the AI service was lost" << false;
    // A text frame has to be valid UTF-8 in the WebSocket protocol, so the connection ends and the
    // user sees the same message as for a closed one.
    QTest::newRow("text frame of broken UTF-8") << "bad_utf8" << "The connection to the AI service was lost" << false;
    QTest::newRow("100 MB frame") << "huge_frame" << "The AI service sent a message larger than 32 MB" << false;
}

void TestAiServiceClient::serviceReplies()
{
    QFETCH(QString, mode);
    QFETCH(QString, error);
    QFETCH(bool, answered);

    Client c(m_standIn);
    QVERIFY(c.open());
    QVERIFY(m_standIn.setMode(QStringLiteral("chat"), {{QStringLiteral("mode"), mode}}));
    c.client.sendQuestion(QStringLiteral("Hello"), QString());
    // The odd frame must not disturb the exchange: the normal answer comes and no error is
    // reported.
    if (answered) {
        QVERIFY(c.answer().startsWith(QStringLiteral("Answer to \"Hello\"")));
        QVERIFY(c.errors.isEmpty());
        return;
    }
    QVERIFY(c.errors.wait(kWaitMs) || !c.errors.isEmpty());
    QCOMPARE(c.errors.first().at(0).toString(), error);
    // A broken exchange can be noticed in more than one place, such as the frame and the close
    // that follows it. The user is told once.
    QCOMPARE(c.errors.count(), 1);
    QVERIFY(c.finished.isEmpty());
    QVERIFY(c.chunks.isEmpty());
    // Whatever went wrong, the next question is answered.
    c.client.sendQuestion(QStringLiteral("Again"), QString());
    // No connect call stands in between: sending has to bring up a new connection when the old one
    // is gone.
    QVERIFY(c.answer().startsWith(QStringLiteral("Answer to \"Again\"")));
}

void TestAiServiceClient::stopDropsLateChunks()
{
    Client c(m_standIn);
    QVERIFY(c.open());
    // 40 chunks at 50 ms run for about two seconds, so most of the answer is still to come when
    // the stop is sent.
    QVERIFY(m_standIn.setMode(QStringLiteral("chat"), {{QStringLiteral("mode"), QStringLiteral("slow")},
                                                       {QStringLiteral("chunks"), 40},
                                                       {QStringLiteral("chunkDelayMs"), 50}}));
    c.client.sendQuestion(QStringLiteral("A long story"), QString());
    QTRY_VERIFY_WITH_TIMEOUT(c.chunks.count() >= 2, kWaitMs);
    const int since = m_standIn.lastSeq();
    c.client.stopCurrentRequest();
    // Counted right after the stop, before the event loop runs again, so a chunk delivered later
    // makes the number differ.
    const int shown = c.chunks.count();
    // Code 1000 is the normal closure of the WebSocket protocol. The client ends the connection
    // properly instead of just dropping it.
    QVERIFY(!m_standIn.waitForEntry({{QStringLiteral("kind"), QStringLiteral("close")},
                                     {QStringLiteral("code"), 1000}}, since).isEmpty());
    // Whatever was in flight when the stop came is dropped.
    QCoreApplication::processEvents();
    QCOMPARE(c.chunks.count(), shown);
    // A stop is neither an answer nor an error, so neither signal may come.
    QVERIFY(c.finished.isEmpty());
    QVERIFY(c.errors.isEmpty());

    // The next question needs no explicit reconnect.
    c.chunks.clear();
    c.client.sendQuestion(QStringLiteral("Next one"), QString());
    QVERIFY(c.answer().startsWith(QStringLiteral("Answer to \"Next one\"")));
}

// An idle connection that breaks is no failure for the user: the next question restores it, and no
// error is reported for it.
void TestAiServiceClient::restartedServiceIsReconnectedOnNextQuestion()
{
    Client c(m_standIn);
    QVERIFY(c.open());
    c.client.sendQuestion(QStringLiteral("Before"), QString());
    QVERIFY(c.answer().contains(QStringLiteral("Before")));
    // Watches from before the restart, as the loss may be reported while restart() is still
    // running.
    QSignalSpy lost(&c.client, &AiServiceClient::disconnected);
    QVERIFY2(m_standIn.restart(), qPrintable(m_standIn.lastError()));
    QVERIFY(lost.wait(kWaitMs) || !lost.isEmpty());
    QVERIFY(!c.client.isConnected());
    // Whatever the break itself reported is put aside, so the last check is only about the
    // question that follows.
    c.errors.clear();
    c.client.sendQuestion(QStringLiteral("After the restart"), QString());
    QVERIFY(c.answer().contains(QStringLiteral("After the restart")));
    QVERIFY2(c.errors.isEmpty(), qPrintable(c.errorTexts().join(QLatin1Char('|'))));
}

void TestAiServiceClient::unreachableServiceFailsBounded()
{
    QxTest::AiStandIn gone;
    QVERIFY2(gone.start(0), qPrintable(gone.lastError()));
    Client c(gone);
    QVERIFY(c.open());
    QSignalSpy lost(&c.client, &AiServiceClient::disconnected);
    gone.stop();
    QVERIFY(lost.wait(kWaitMs) || !lost.isEmpty());
    c.errors.clear();
    c.client.sendQuestion(QStringLiteral("Anyone there?"), QString());
    QVERIFY(c.errors.wait(kWaitMs) || !c.errors.isEmpty());
    // One text for the question, after the reconnect attempts have been used up, and not one for
    // each attempt.
    QCOMPARE(c.errorTexts(), QStringList{QStringLiteral("Not connected to AI service")});
}

void TestAiServiceClient::silentServiceTimesOut()
{
    AiServiceClient::Timing timing = fastTiming();
    // Shortened for this test alone. The wait below is twenty times as long, so the client's
    // timeout comes first.
    timing.answerTimeoutMs = 1000;
    Client c(m_standIn, timing);
    QVERIFY(c.open());
    QVERIFY(m_standIn.setMode(QStringLiteral("chat"), {{QStringLiteral("mode"), QStringLiteral("silent")}}));
    c.client.sendQuestion(QStringLiteral("Say nothing"), QString());
    QVERIFY(c.errors.wait(kWaitMs) || !c.errors.isEmpty());
    QCOMPARE(c.errorTexts(), QStringList{QStringLiteral("The AI service did not answer in time")});
    // The next question goes out on a fresh connection.
    c.errors.clear();
    c.client.sendQuestion(QStringLiteral("Now answer"), QString());
    QVERIFY(c.answer().contains(QStringLiteral("Now answer")));
}

// 10 MB is 10485760 characters in a single frame, well under the 32 MB limit, so it has to arrive
// complete.
void TestAiServiceClient::largeFrames()
{
    Client c(m_standIn, bigFrameTiming());
    QVERIFY(c.open());
    QVERIFY(m_standIn.setMode(QStringLiteral("chat"), {{QStringLiteral("mode"), QStringLiteral("big_frame")},
                                                       {QStringLiteral("size"), 10 * 1024 * 1024}}));
    c.client.sendQuestion(QStringLiteral("Everything"), QString());
    QCOMPARE(c.answer(kBigFrameWaitMs).size(), 10 * 1024 * 1024);
}

// Sends the large frame the other way. As base64 the 5242880 bytes become 6990508 characters, so
// the message is about a third larger than the picture.
void TestAiServiceClient::largeInlineImage()
{
    QByteArray bytes(5 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    Client c(m_standIn, bigFrameTiming());
    QVERIFY(c.open());
    const int since = m_standIn.lastSeq();
    c.client.sendQuestion(QStringLiteral("Big"), QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64()));
    QVERIFY(c.answer(kBigFrameWaitMs).contains(QStringLiteral("about an image (image/jpeg, 5242880 bytes)")));
    const QJsonObject file = lastQuestion(m_standIn, since)
                                 .value(QStringLiteral("data")).toObject()
                                 .value(QStringLiteral("files")).toArray().first().toObject();
    // The hash covers each byte, which the size in the answer does not. The fixed seed makes a
    // mismatch repeatable.
    QCOMPARE(file.value(QStringLiteral("sha256")).toString(),
             QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
}

// An empty fileId means that the upload has to fail. A star at the end of one means that only the
// part before it is compared.
void TestAiServiceClient::uploadReplies_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("fileId");      // on success
    QTest::addColumn<QStringList>("failures"); // prefixes of fileUploadFailed, in order

    QTest::newRow("id as text") << "string" << 1 << "f*" << QStringList();
    QTest::newRow("id as number") << "number" << 1 << "12345" << QStringList();
    // A fractional number still gives the whole-number id, with no decimal part in the text.
    QTest::newRow("id as fraction") << "fraction" << 1 << "12345" << QStringList();
    QTest::newRow("id null") << "null" << 1 << QString() << QStringList{"Server response missing fileId"};
    QTest::newRow("id true") << "bool" << 1 << QString() << QStringList{"Server response missing fileId"};
    QTest::newRow("id object") << "object" << 1 << QString() << QStringList{"Server response missing fileId"};
    QTest::newRow("id missing") << "missing" << 1 << QString() << QStringList{"Server response missing fileId"};
    QTest::newRow("refused") << "refused" << 1 << QString() << QStringList{"Upload failed: File type not allowed"};
    QTest::newRow("code as number") << "numeric_code" << 1 << QString() << QStringList{"Upload failed: numeric code"};
    QTest::newRow("not JSON") << "non_json" << 1 << QString() << QStringList{"Invalid response from server"};
    QTest::newRow("8 MB reply") << "huge_reply" << 1 << QString()
                                << QStringList{"The AI service's reply to the upload is larger than 1 MB"};
    // One upload reports twice here: once from the reply's content and once from the HTTP status.
    // The order of the two is part of the expectation.
    QTest::newRow("HTTP 500") << "http500" << 1 << QString() << QStringList{"Upload failed: 401", "Network error: "};
    // Qt sends again when a connection closes before any answer.
    QTest::newRow("dropped") << "drop" << 6 << QString() << QStringList{"Upload failed: ", "Network error: "};
}

void TestAiServiceClient::uploadReplies()
{
    QFETCH(QString, mode);
    QFETCH(int, count);
    QFETCH(QString, fileId);
    QFETCH(QStringList, failures);

    const QString path = m_files.filePath(QStringLiteral("report one.pdf"));
    QVERIFY(QxTest::writeFile(path, "%PDF-1.4 a small document"));
    QVERIFY(m_standIn.setMode(QStringLiteral("upload"), {{QStringLiteral("mode"), mode}, {QStringLiteral("count"), count}}));
    Client c(m_standIn);
    // Gives the client its token. The upload is a request of its own, so the test does not wait
    // for the chat connection to open.
    c.client.connectToService(kToken);
    c.client.uploadFile(path);
    if (!fileId.isEmpty()) {
        QVERIFY(c.uploaded.wait(kWaitMs) || !c.uploaded.isEmpty());
        const QString id = c.uploaded.first().at(0).toString();
        // "f*" is cut to "f" and compared as a prefix, since the service makes up the rest of the
        // id.
        if (fileId.endsWith(QLatin1Char('*')))
            QVERIFY(id.startsWith(fileId.chopped(1)));
        else
            QCOMPARE(id, fileId);
        QCOMPARE(c.uploaded.first().at(1).toString(), QStringLiteral("report one.pdf"));
        QVERIFY(c.uploadFailed.isEmpty());
        return;
    }
    // Polls for the exact number, because two failures of one upload may come in separate turns of
    // the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(c.uploadFailed.count(), failures.size(), kWaitMs);
    for (int i = 0; i < failures.size(); ++i) {
        const QString text = c.uploadFailed.at(i).at(0).toString();
        QVERIFY2(text.startsWith(failures.at(i)), qPrintable(text));
    }
    QVERIFY(c.uploaded.isEmpty());
    // Puts the endpoint back, so that a count not used up, as may happen with the 6 of the dropped
    // row, does not reach the next upload.
    m_standIn.setMode(QStringLiteral("upload"), {{QStringLiteral("mode"), QStringLiteral("string")}});
}

void TestAiServiceClient::uploadRequestShape_data()
{
    QTest::addColumn<QString>("name");
    // The file part's Content-Disposition as it goes out, byte for byte.
    QTest::addColumn<QByteArray>("disposition");
    // A name with letters outside ASCII goes out as plain UTF-8 in the quoted form, with no
    // extended one beside it.
    QTest::newRow("non-ASCII") << "notes ü.txt" << QString("form-data; name=\"file\"; filename=\"notes ü.txt\"").toUtf8();
    // Quotes are escaped with a backslash in the quoted form and percent-encoded in the extended
    // one, so a reader of either gets the name.
    QTest::newRow("quotes") << "say \"hi\".txt"
                            << QByteArray(R"(form-data; name="file"; filename="say \"hi\".txt"; )"
                                          R"(filename*=UTF-8''say%20%22hi%22.txt)");
    // A raw line break would end the header line, so it is percent-encoded in the quoted form too.
    // The exact name can then be read only from the extended form.
    QTest::newRow("line breaks") << "two\r\nlines\n.txt"
                                 << QByteArray(R"(form-data; name="file"; filename="two%0D%0Alines%0A.txt"; )"
                                               R"(filename*=UTF-8''two%0D%0Alines%0A.txt)");
    // The semicolon may stay as it is inside quotes, but the backslash has to be doubled. Read
    // carelessly, this name would look like a second filename parameter.
    QTest::newRow("backslash and semicolon") << "a\\b; filename=c.txt"
                                             << QByteArray(R"(form-data; name="file"; filename="a\\b; filename=c.txt"; )"
                                                           R"(filename*=UTF-8''a%5Cb%3B%20filename%3Dc.txt)");
}

void TestAiServiceClient::uploadRequestShape()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, disposition);
    // 12 bytes repeated 20000 times make 240000, enough for the content to be more than a few
    // lines. The hash further down covers all of it.
    const QByteArray content = QByteArray("plain words\n").repeated(20000);
    const QString path = m_files.filePath(name);
    QVERIFY(QxTest::writeFile(path, content));
    Client c(m_standIn);
    c.client.connectToService(kToken);
    const int since = m_standIn.lastSeq();
    c.client.uploadFile(path);
    QVERIFY(c.uploaded.wait(kWaitMs) || !c.uploaded.isEmpty());
    const QJsonObject entry = m_standIn.waitForEntry({{QStringLiteral("kind"), QStringLiteral("upload")}}, since);
    QVERIFY(entry.value(QStringLiteral("multipart")).toBool());
    QVERIFY(entry.value(QStringLiteral("tokenOk")).toBool());
    QVERIFY(entry.value(QStringLiteral("contentType")).toString().startsWith(QStringLiteral("multipart/form-data; boundary=")));
    const QJsonArray parts = entry.value(QStringLiteral("parts")).toArray();
    // Two parts and no more, with the file first and the token second; the indexes below depend on
    // that order.
    QCOMPARE(parts.size(), 2);
    const QJsonObject file = parts.at(0).toObject();
    QCOMPARE(file.value(QStringLiteral("name")).toString(), QStringLiteral("file"));
    QCOMPARE(file.value(QStringLiteral("filename")).toString(), name);
    QCOMPARE(file.value(QStringLiteral("contentType")).toString(), QString());
    // toLatin1() turns each character of the logged head back into one byte, so the UTF-8 bytes of
    // "ü" can be compared as they were sent.
    QCOMPARE(file.value(QStringLiteral("head")).toString().toLatin1(), "Content-Disposition: " + disposition);
    // A strict reader finds the part and the exact name: from the extended
    // form where there is one, else from the quoted one.
    QMap<QByteArray, QByteArray> parameters;
    // Reads the expected value, which the comparison above has just shown to be the one sent.
    QVERIFY2(readDispositionStrictly(disposition, &parameters), disposition.constData());
    QCOMPARE(parameters.value("name"), QByteArray("file"));
    const QByteArray extended = parameters.value("filename*");
    QVERIFY(parameters.contains("filename"));
    if (extended.isEmpty()) {
        QCOMPARE(QString::fromUtf8(parameters.value("filename")), name);
    } else {
        QVERIFY(extended.startsWith("UTF-8''"));
        // "UTF-8''" is seven characters; what follows is the percent-encoded name, which decodes
        // to its exact bytes.
        QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(extended.mid(7))), name);
    }
    QCOMPARE(file.value(QStringLiteral("sha256")).toString(),
             QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
    const QJsonObject token = parts.at(1).toObject();
    QCOMPARE(token.value(QStringLiteral("name")).toString(), QStringLiteral("token"));
    // With a filename the service would take the token for a second file instead of a form field.
    QVERIFY(!token.value(QStringLiteral("hasFilename")).toBool());
    QCOMPARE(token.value(QStringLiteral("contentType")).toString(), QString());
    // The service stored the file under the name it was sent with.
    QCOMPARE(c.uploaded.first().at(1).toString(), name);
}

void TestAiServiceClient::stopAbortsUpload()
{
    const QString path = m_files.filePath(QStringLiteral("long upload.pdf"));
    QVERIFY(QxTest::writeFile(path, "%PDF-1.4 held by the service"));
    // The service holds its reply for three seconds, which is the time in which the stop has to
    // arrive.
    QVERIFY(m_standIn.setMode(QStringLiteral("upload"), {{QStringLiteral("mode"), QStringLiteral("slow")},
                                                         {QStringLiteral("delayMs"), 3000}}));
    Client c(m_standIn);
    QVERIFY(c.open());
    const int since = m_standIn.lastSeq();
    c.client.uploadFile(path);
    // Stops only after the upload has reached the service; earlier there would be nothing to
    // abort.
    QVERIFY(!m_standIn.waitForEntry({{QStringLiteral("kind"), QStringLiteral("upload")}}, since).isEmpty());
    c.client.stopCurrentRequest();
    // The service sees the upload go away before it answers, and the
    // stopped upload reports nothing.
    QVERIFY(!m_standIn.waitForEntry({{QStringLiteral("kind"), QStringLiteral("upload_dropped")}}, since).isEmpty());
    // Checked after the service has seen the request go, so a reply sent before that would already
    // count as a mistake here.
    QVERIFY(c.uploaded.isEmpty());
    QVERIFY(c.uploadFailed.isEmpty());
}

// Needs neither a token nor a connection: both paths fail before a request is made, and the
// failures are there as soon as uploadFile() returns, so no wait follows.
void TestAiServiceClient::uploadOfMissingOrFolder()
{
    Client c(m_standIn);
    const QString missing = m_files.filePath(QStringLiteral("gone.pdf"));
    c.client.uploadFile(missing);
    // A folder exists, so it passes the first check and fails on opening, which gives the other
    // message.
    c.client.uploadFile(m_files.path());
    QCOMPARE(c.uploadFailed.count(), 2);
    QCOMPARE(c.uploadFailed.at(0).at(0).toString(), QStringLiteral("File not found: ") + missing);
    QCOMPARE(c.uploadFailed.at(1).at(0).toString(), QStringLiteral("Cannot open file: ") + m_files.path());
}

void TestAiServiceClient::untrustedCertificateIsRefused()
{
    Client c(m_standIn, fastTiming(), false);
    c.client.connectToService(kToken);
    QVERIFY(c.errors.wait(kWaitMs) || !c.errors.isEmpty());
    QVERIFY2(c.errorTexts().first().startsWith(QStringLiteral("WebSocket error: ")), qPrintable(c.errorTexts().first()));
    QVERIFY(c.connected.isEmpty());
    const QString path = m_files.filePath(QStringLiteral("a.txt"));
    QVERIFY(QxTest::writeFile(path, "a"));
    c.client.uploadFile(path);
    // As with the HTTP 500 row, a failed request reports twice. Only the number is compared here,
    // not the texts.
    QTRY_COMPARE_WITH_TIMEOUT(c.uploadFailed.count(), 2, kWaitMs);
    QVERIFY(c.uploaded.isEmpty());
}

QTEST_MAIN(TestAiServiceClient)
#include "tst_aiserviceclient.moc"
