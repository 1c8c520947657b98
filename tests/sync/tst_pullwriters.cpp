// The pull synchroniser on crafted replies and records: the reply envelope
// and the life of a pass, the folder merge, known files against the cloud's
// records (also those whose only change here is a thumbnail made for them),
// and recent and recycle-bin entries made on this client.
#include "library/librarycodes.h"
#include "tests/sync/tst_pull_support.h"

#include <QSignalSpy>
#include <QTemporaryFile>
#include <QThreadPool>

using namespace PullTest;

namespace {

// Both arguments go in as raw JSON text, so a caller can pass a number as status or broken data.
// The message "boom" is what the log is searched for after a refusal.
QString envelope(const QString& data, const QString& status = QStringLiteral("true"))
{
    return QStringLiteral("{\"status\": %1, \"code\": \"0\", \"msg\": \"boom\", \"data\": %2}").arg(status, data);
}

// The cloud id comes from the length of the id: "qxA" gives 3 * 7 = 21 and so 10021, "qxBB" gives
// 28 and so 10028. Two folders of one reply therefore need ids of different lengths. The name is
// not escaped, which lets a row pass JSON escapes of its own.
QString folderJson(const QString& id, const QString& name)
{
    return QStringLiteral("{\"localFolderId\": \"%1\", \"folderName\": \"%2\", \"localParentId\": \"qx0000000\", "
                          "\"status\": 0, \"createDate\": \"2024-01-01 00:00:00\", \"cloudFolderId\": 100%3}")
        .arg(id, name)
        .arg(id.size() * 7);
}

// "id|name|parent|status|cloudId"
FolderData folder(const QString& line)
{
    // Fields left out at the end become empty texts, and a missing status becomes 0.
    const QStringList p = line.split('|');
    FolderData f;
    f.id = p.value(0);
    f.folderName = p.value(1);
    f.parentId = p.value(2);
    f.status = p.value(3).toInt();
    f.createDate = kDate;
    f.cloudFolderId = p.value(4);
    return f;
}

// "cloudId|folder|name|path|status"
FileData fileRecord(const QString& line)
{
    const QStringList p = line.split('|');
    FileData f;
    f.cloudFileId = p.value(0);
    f.folderId = p.value(1);
    f.fileName = p.value(2);
    // The same size that addKnownFile stores, so a record counts as unchanged content unless a
    // test sets another size.
    f.fileSize = QStringLiteral("2.5");
    f.fileSuffix = QStringLiteral("PDF");
    f.createDate = kDate;
    f.filePath = p.value(3);
    f.status = p.value(4).toInt();
    // A web address means the content lies in the cloud, marked by 3; a path of a client gives 0.
    f.syncFlag = f.filePath.startsWith(QLatin1String("https://")) ? 3 : 0;
    return f;
}

// Rows as "|"-joined texts in sorted order, so the order of the query does not matter. Unlike
// picture, it turns NULL into an empty cell.
QStringList lines(const QList<QVariantList>& rows)
{
    QStringList out;
    for (const QVariantList& row : rows) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << v.toString();
        out << cells.join('|');
    }
    out.sort();
    return out;
}

} // namespace

// All tests work on one library, opened once and emptied before each data row. The synchroniser is
// made anew in every test and mostly fed by calling its slots or writers directly, without a
// server and without starting its loop.
class TestPullWriters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void envelopeTest_data();
    void envelopeTest();
    void passLifecycle();
    void answerReadElsewhere_data();
    void answerReadElsewhere();
    void writersStayOnTheirThread();
    void folderMerge_data();
    void folderMerge();
    void knownFiles_data();
    void knownFiles();
    void thumbnailMadeHere_data();
    void thumbnailMadeHere();
    void replyThumbnails_data();
    void replyThumbnails();
    void entriesMadeHere_data();
    void entriesMadeHere();

private:
    void resetLibrary();
    // A PDF of this client known to the cloud, in /My Folder/P, with one
    // link; returns its stored path.
    QString addKnownFile(int cloudId, const QString& name, int update, const QString& folderId, int linkUpdate,
                         const QString& thumbnail = QStringLiteral(""));
    // Opened in initTestCase; its rows and files are shared by whatever a test runs, so each test
    // depends on resetLibrary.
    UserLibrary m_lib;
};

void TestPullWriters::initTestCase()
{
    QVERIFY(m_lib.setUp(QStringLiteral("writer_user")));
}

// Qt Test calls this before every data row, not just once per test function.
void TestPullWriters::init()
{
    resetLibrary();
}

void TestPullWriters::resetLibrary()
{
    // Rows go first, then the folder table is emptied and given its built-in folders again, which
    // folderMerge expects to find exactly four of. Last go the files on disk, since knownFiles
    // compares the whole listing and a leftover would also occupy a name.
    m_lib.clearRows();
    m_lib.exec("DELETE FROM folder_info");
    QVERIFY(Helper::Initfolder_infoBaseData());
    QDir(m_lib.userFolder() + "/My Folder").removeRecursively();
}

void TestPullWriters::envelopeTest_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("written");
    QTest::addColumn<bool>("logged");
    QTest::addColumn<int>("elementLimit"); // 0: the default
    QTest::addColumn<bool>("unreadable");   // said to be too large to read

    const QString two = QStringLiteral("[%1, %2]").arg(folderJson("qxA", "A"), folderJson("qxBB", "B"));
    // Shortens the common case: the default element limit and an answer that is not reported as
    // too large.
    auto row = [](const char* name, int code, const QString& body, int written, bool logged = false) {
        QTest::newRow(name) << code << body.toUtf8() << written << logged << 0 << false;
    };
    row("two folders", 200, envelope(two), 2);
    // The inner array is one element that is no object; the empty object inside it is not taken
    // for a folder.
    row("elements that are no objects are skipped", 200,
        envelope(QStringLiteral("[\"x\", 5, [1, {}], %1, %2]").arg(folderJson("qxA", "A"), folderJson("qxBB", "B"))), 2);
    row("empty data", 200, envelope("[]"), 0);
    // The one kind of answer here whose message reaches the log: valid JSON with status false.
    row("refused", 200, envelope(two, "false"), 0, true);
    // Only the JSON value true lets records through. A 1 writes nothing, yet it is not logged as a
    // refusal either.
    row("status as a number", 200, envelope(two, "1"), 0);
    row("data not an array", 200, envelope(folderJson("qxA", "A")), 0);
    row("not JSON", 200, QStringLiteral("<html>"), 0);
    row("HTTP error", 500, envelope(two), 0);
    // The records come before the status that decides about them, so nothing may be written until
    // the answer has been read to its end.
    row("data before status", 200, QStringLiteral("{\"data\": %1, \"msg\": \"\", \"status\": true}").arg(two), 2);
    // Taken by their first values this answer would be a refusal with no data; the last ones give
    // success and two folders.
    row("members given twice count with the last", 200,
        QStringLiteral("{\"status\": false, \"data\": [], \"status\": true, \"data\": %1}").arg(two), 2);
    // A text that ends in an escaped backslash, in a member the record has no use for.
    QString lastEscaped = folderJson("qxBB", "B");
    lastEscaped.insert(1, QStringLiteral("\"note\": \"}]\\\\\", "));
    // The first name holds brackets and an escaped quote, so counting brackets without regard to
    // texts would cut the element in the wrong place.
    row("brackets, quotes and escapes inside texts", 200,
        envelope(QStringLiteral("[%1, %2]").arg(folderJson("qxA", "A}]\\\"{["), lastEscaped)), 2);
    // In UTF-8 the mark is three bytes ahead of the opening brace, and they must not spoil the
    // parse.
    row("a byte order mark in front", 200, QStringLiteral("\uFEFF") + envelope(two), 2);
    row("blanks everywhere", 200,
        QStringLiteral(" \r\n{ \"status\" :\ttrue , \"data\" : [ %1 ,\n %2 ] } \n").arg(folderJson("qxA", "A"),
                                                                                          folderJson("qxBB", "B")),
        2);
    // Both folders are complete by then, but an answer counts as a whole: a fault after the last
    // brace leaves none of them written.
    row("garbage after the answer", 200, envelope(two) + QStringLiteral(" x"), 0);
    row("a comma too many", 200, envelope(QStringLiteral("[%1, ]").arg(folderJson("qxA", "A"))), 0);
    // The first element is valid and still not written, because the second one breaks the answer.
    row("an element that does not parse", 200,
        envelope(QStringLiteral("[%1, {\"a\": tru}]").arg(folderJson("qxA", "A"))), 0);
    row("a string without its end", 200, QStringLiteral("{\"status\": true, \"data\": [\"abc"), 0);
    // The cut falls somewhere inside the records, as happens when a connection breaks off.
    row("an answer cut short", 200, envelope(two).left(envelope(two).size() / 2), 0);
    // The body handed on ends at its first NUL byte.
    QTest::newRow("a NUL byte ends the answer")
        << 200 << envelope(two).toUtf8() + QByteArray("\0garbage", 8) << 2 << false << 0 << false;
    // Each folder object is longer than 64 characters, so the limit is passed at the first
    // element. Nothing is written, and this is the one case that raises the signal for an
    // unreadable answer.
    QTest::newRow("an element too large to read")
        << 200 << envelope(two).toUtf8() << 0 << false << 64 << true;
}

// Whatever the reply, a running pass counts the stage as done and moves on;
// an answer held in memory and one kept in a file read alike.
void TestPullWriters::envelopeTest()
{
    QFETCH(int, code);
    QFETCH(QByteArray, body);
    QFETCH(int, written);
    QFETCH(bool, logged);
    QFETCH(int, elementLimit);
    QFETCH(bool, unreadable);
    // The limit is a setting of the whole program, not of one synchroniser.
    EnvelopeReader::setElementLimit(elementLimit);
    // A failed check returns from the function early; the guard puts the default back even then,
    // so the following rows are not read with a limit of 64.
    const auto restore = qScopeGuard([] { EnvelopeReader::setElementLimit(0); });
    // Nothing is fetched from this address. It is handed over with the reply, and its last part
    // tells which stage the reply belongs to.
    const QString url = QStringLiteral("https://127.0.0.1:1/dataSync/pullFolderInfo");

    for (const bool inFile : {false, true}) {
        // Without this the folders written in the first round would be counted in the second.
        resetLibrary();
        SysnThread sync;
        QSignalSpy stageEnds(&sync, &SysnThread::signalSysnFolderEnd);
        QSignalSpy tooLarge(&sync, &SysnThread::signalSysnAnswerUnreadable);
        // The log keeps growing over the rows, so only what this round adds is searched.
        const int logSize = m_lib.logText().size();
        // Stage ends are announced only while a pass runs.
        sync.setStart();
        if (inFile) {
            ReplyFile file(new QTemporaryFile);
            // Flushed so that the bytes are in the file, and not just in this object's buffer,
            // when the reading begins.
            QVERIFY(file->open() && file->write(body) == body.size() && file->flush());
            sync.slotExternalHttpFile(url, code, file);
            // The signal may already have come, and wait only notices a further one; that is why
            // the count is looked at first.
            QVERIFY(stageEnds.count() == 1 || stageEnds.wait(20000));
        } else {
            // An answer in memory is dealt with before the call returns, so there is nothing to
            // wait for.
            sync.slotExternalHttpData(url, code, body);
        }
        // Exactly one stage end for every row, failures included; otherwise one bad reply would
        // keep a pass from ending.
        QCOMPARE(stageEnds.count(), 1);
        QCOMPARE(m_lib.scalar("SELECT count(*) FROM folder_info WHERE id LIKE 'qxA%' OR id LIKE 'qxB%'").toInt(),
                 written);
        QCOMPARE(m_lib.logText().mid(logSize).contains("pullFolderInfo ServerError:boom"), logged);
        QCOMPARE(tooLarge.count(), unreadable ? 1 : 0);
    }
}

void TestPullWriters::passLifecycle()
{
    SysnThread sync;
    // Unlike most tests here this one runs the loop, because the end of a pass is announced from
    // there.
    sync.start();
    QSignalSpy ends(&sync, &SysnThread::signalSysnEnd);
    QSignalSpy folderEnds(&sync, &SysnThread::signalSysnFolderEnd);
    const QString base = QStringLiteral("https://127.0.0.1:1/dataSync/");
    // The six requests that a pass waits for.
    const QStringList stages = {"pullToolInfo",   "pullFolderInfo",  "pullFileInfo",
                                "pullRecentInfo", "pullRecycleInfo", "pullSignInfo"};

    // Idle: a reply is written, but no stage ends and no pass ends.
    sync.slotExternalHttp(base + "pullFolderInfo", 200, envelope(QStringLiteral("[%1]").arg(folderJson("qxA", "A"))));
    QCOMPARE(m_lib.scalar("SELECT count(*) FROM folder_info WHERE id = 'qxA'").toInt(), 1);
    QCOMPARE(folderEnds.count(), 0);

    // A pass ends once all six stages are in, and only then.
    sync.setStart();
    QCOMPARE(sync.getSysnState(), 1);
    // With five of the six in, a look of the loop must find the pass unfinished.
    for (int i = 0; i < 5; ++i)
        sync.slotExternalHttp(base + stages.at(i), 200, envelope("[]"));
    QVERIFY(SyncTest::watchLoopHasLooked(sync));
    QCOMPARE(ends.count(), 0);
    // User information is no stage of a pass. It arrives between the fifth and the sixth and
    // changes nothing about the single end.
    sync.slotExternalHttp(base + "user/queryUserInfo", 200, envelope("{}"));
    sync.slotExternalHttp(base + stages.at(5), 200, envelope("[]"));
    // The end comes when the loop next looks, some time after the last reply, so it has to be
    // waited for.
    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 30000);
    QCOMPARE(sync.getSysnState(), 0);
    // A further look shows that the end is announced once and not at every look.
    QVERIFY(SyncTest::watchLoopHasLooked(sync));
    QCOMPARE(ends.count(), 1);

    // Idled in the middle of a pass: the late reply is still written, silently.
    sync.setStart();
    // Back to idle before the folder reply arrives, as if the pass had been given up.
    sync.setDefault();
    sync.slotExternalHttp(base + "pullFolderInfo", 200, envelope(QStringLiteral("[%1]").arg(folderJson("qxBB", "B"))));
    QCOMPARE(m_lib.scalar("SELECT count(*) FROM folder_info WHERE id = 'qxBB'").toInt(), 1);
    // The one stage end is from the full pass above; the late reply added none.
    QCOMPARE(folderEnds.count(), 1);
    QVERIFY(SyncTest::watchLoopHasLooked(sync));
    QCOMPARE(ends.count(), 1);

    sync.stop();
    // Leaving the loop while idle must not announce an end either, which the unchanged count
    // confirms.
    QVERIFY(sync.wait(30000));
    QCOMPARE(ends.count(), 1);

    // Stopped during a pass whose six stages are in, which the loop's first
    // look would end: the loop ends without announcing it.
    SysnThread stopped;
    QSignalSpy stoppedEnds(&stopped, &SysnThread::signalSysnEnd);
    // The pass is filled with its replies while no loop runs, so nothing can end it too early.
    stopped.setStart();
    for (const QString& stage : stages)
        stopped.slotExternalHttp(base + stage, 200, envelope("[]"));
    // Stopping comes before starting, so the loop finds the request on entry and the outcome does
    // not depend on timing.
    stopped.stop();
    stopped.start();
    QVERIFY(stopped.wait(30000));
    QCOMPARE(stoppedEnds.count(), 0);
    // Still 1: the pass stays open, it was neither ended nor set back to idle.
    QCOMPARE(stopped.getSysnState(), 1);
}

// The connection belongs to the thread that owns the synchroniser.
void TestPullWriters::answerReadElsewhere_data()
{
    // The column written says whether the folder reaches the table, stageEnds whether the stage is
    // announced. The two differ when the pass of the answer is over but its records are still of
    // use.
    QTest::addColumn<QString>("meanwhile"); // what happens before its records are back
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("stageEnds");

    QTest::newRow("nothing") << "" << true << true;
    QTest::newRow("a new pass begun") << "new pass" << true << false;
    QTest::newRow("the network lost") << "lost" << true << false;
    QTest::newRow("the synchroniser gone") << "gone" << false << false;
    QTest::newRow("a second answer in") << "second" << true << true;
}

// An answer kept in a file is read on a pool thread while the window goes
// on: it belongs to the pass during which it came, is written after the
// changes made meanwhile, and answers behind it wait their turn.
void TestPullWriters::answerReadElsewhere()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, written);
    QFETCH(bool, stageEnds);
    const QString base = QStringLiteral("https://127.0.0.1:1/dataSync/");
    const QByteArray body = envelope(QStringLiteral("[%1]").arg(folderJson("qxA", "A"))).toUtf8();
    // The test holds the file as well, so it can check at the end that the file vanishes with its
    // last holder.
    ReplyFile file(new QTemporaryFile);
    QVERIFY(file->open() && file->write(body) == body.size() && file->flush());

    // Held by pointer so that one row can destroy it while its answer is still being read.
    auto sync = std::make_unique<SysnThread>();
    QSignalSpy folderEnds(sync.get(), &SysnThread::signalSysnFolderEnd);
    QSignalSpy fileEnds(sync.get(), &SysnThread::signalSysnFileEnd);
    sync->setStart();
    sync->slotExternalHttpFile(base + "pullFolderInfo", 200, file);
    // Nothing has come back yet: that takes the event loop.
    if (meanwhile == QLatin1String("new pass")) {
        // The answer came during the first pass. It must not count as a stage of the second one,
        // which waits for a folder reply of its own.
        sync->setStart();
    } else if (meanwhile == QLatin1String("lost")) {
        // Sent through the shared Helper object, the way the rest of the program would report a
        // lost connection.
        emit Helper::getInstance()->signalExternalHttpConnect(false);
    } else if (meanwhile == QLatin1String("gone")) {
        // The reading thread may still be at work here; its result then has no receiver and
        // nothing is written.
        sync.reset();
    } else if (meanwhile == QLatin1String("second")) {
        // Written after the first, which it finds in place.
        sync->slotExternalHttpData(base + "pullFileInfo", 200, envelope("[]").toUtf8());
        QCOMPARE(fileEnds.count(), 0);
    }
    // Once the pool is idle the reading is finished, and its result waits as a posted event for
    // this thread.
    QThreadPool::globalInstance()->waitForDone();
    if (stageEnds) {
        QTRY_COMPARE_WITH_TIMEOUT(folderEnds.count(), 1, 20000);
    } else {
        // Delivers the waiting result now. Without it a count of 0 would prove nothing, as the
        // signal might merely be late.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(folderEnds.count(), 0);
    }
    if (meanwhile == QLatin1String("second"))
        QTRY_COMPARE_WITH_TIMEOUT(fileEnds.count(), 1, 20000);
    QCOMPARE(m_lib.scalar("SELECT count(*) FROM folder_info WHERE id = 'qxA'").toInt(), written ? 1 : 0);
    // The file goes with the last holder.
    const QString path = file->fileName();
    // The synchroniser goes first, then the test's own hold on the file. For the row that has
    // destroyed it already the first call does nothing.
    sync.reset();
    file.reset();
    QVERIFY(!QFileInfo::exists(path));
}

void TestPullWriters::writersStayOnTheirThread()
{
    SysnThread sync;
    // Starts as true, so the check below also fails if the other thread never got to set it.
    bool result = true;
    // The synchroniser belongs to the test's thread, while this call comes from another one. The
    // lambda may use local variables by reference because the thread is waited for before they are
    // read.
    std::unique_ptr<QThread> other(QThread::create([&] { result = sync.Insert_Folder({folder("qxT|T|qx0000000|0|100900")}); }));
    other->start();
    QVERIFY(other->wait(5000));
    QVERIFY(!result);
    QCOMPARE(m_lib.scalar("SELECT count(*) FROM folder_info WHERE id = 'qxT'").toInt(), 0);
    // The refusal has to be visible in the log as well, not only in the return value.
    QVERIFY(m_lib.logText().contains("outside the thread that owns the connection"));
}

void TestPullWriters::folderMerge_data()
{
    QTest::addColumn<QStringList>("local");
    QTest::addColumn<QStringList>("cloud");
    QTest::addColumn<QStringList>("expected"); // every folder but the built-in ones
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("checkValue");

    // The last column tells how a folder stands to the cloud: 0 in step, 1 never pushed, 2 changed
    // here since the last push.
    const QString insert = QStringLiteral(
        "INSERT INTO folder_info (id, folder_name, parent_id, status, sync_flag, create_date, cloud_folder_id, "
        "updatestatus) VALUES ('%1', '%2', '%3', 0, 1, '2024-01-01 00:00:00', '%4', %5)");
    // The four texts go in together and the number after them, which by then finds only its own
    // placeholder left. An empty cloud id is stored as an empty text.
    auto local = [&](const char* id, const char* name, const char* parent, const char* cloudId, int update) {
        return insert.arg(QLatin1String(id), QLatin1String(name), QLatin1String(parent), QLatin1String(cloudId))
            .arg(update);
    };

    QTest::newRow("new folder") << QStringList() << QStringList{"qxN|New|qx0000000|0|100001"}
                                << QStringList{"qxN|New|qx0000000|0|100001|0"} << "" << "";
    // Nothing waits to be pushed, so the cloud's name replaces the local one.
    QTest::newRow("renamed in the cloud") << QStringList{local("qxA", "Old", "qx0000000", "100002", 0)}
                                          << QStringList{"qxA|New|qx0000000|0|100002"}
                                          << QStringList{"qxA|New|qx0000000|0|100002|0"} << "" << "";
    // A change waiting here wins as a whole: neither the cloud's name nor its status 1 comes in,
    // and the 2 stays so that the rename is still pushed.
    QTest::newRow("renamed here, not pushed yet") << QStringList{local("qxA", "Mine", "qx0000000", "100002", 2)}
                                                  << QStringList{"qxA|Theirs|qx0000000|1|100002"}
                                                  << QStringList{"qxA|Mine|qx0000000|0|100002|2"} << "" << "";
    // Same name under the same parent and no cloud id: the local row takes over the cloud's id,
    // qxL becoming qxC. Whatever named the old id has to follow, that is the child's parent, the
    // file link and the bin entry, or they would point at a folder that no longer exists.
    QTest::newRow("never-pushed folder adopted with files, bin entries and children")
        << QStringList{local("qxL", "Work", "qx0000000", "", 1), local("qxLc", "Sub", "qxL", "", 1),
                       "INSERT INTO folder_2_file (folder_id, file_id, status, sync_flag, updatestatus) "
                       "VALUES ('qxL', 7, 0, 1, 1)",
                       "INSERT INTO delete_file_view (folder_id, file_id, type, status, create_date, updatestatus) "
                       "VALUES ('qxL', 7, 1, 0, 'x', 3)"}
        << QStringList{"qxC|Work|qx0000000|0|100003"}
        << QStringList{"qxC|Work|qx0000000|0|100003|1", "qxLc|Sub|qxC|0||1"}
        << "SELECT (SELECT folder_id FROM folder_2_file) || '|' || (SELECT folder_id FROM delete_file_view)"
        << "qxC|qxC";
    // The child comes first in the reply, though it can only be matched after its parent. Once qxL
    // has become qxC, the local Sub lies under qxC too and is recognised as qxCs; taken in the
    // given order it would be added a second time.
    QTest::newRow("nested folders made on both sides join up")
        << QStringList{local("qxL", "Work", "qx0000000", "", 1), local("qxLs", "Sub", "qxL", "", 1)}
        << QStringList{"qxCs|Sub|qxC|0|100005", "qxC|Work|qx0000000|0|100004"}
        << QStringList{"qxC|Work|qx0000000|0|100004|1", "qxCs|Sub|qxC|0|100005|1"} << "" << "";
    // The ids agree and only the cloud id is missing here, as after a push whose answer was lost.
    // It is filled in, while the new name and the 2 remain.
    QTest::newRow("own folder whose cloud id never arrived") << QStringList{local("qxA", "Renamed", "qx0000000", "", 2)}
                                                             << QStringList{"qxA|Original|qx0000000|0|100006"}
                                                             << QStringList{"qxA|Renamed|qx0000000|0|100006|2"} << ""
                                                             << "";
    // Id qxX is already bound to cloud id 100007, so a record that binds it to 100008 is passed
    // over. It does not fail the call or hold back the folder after it.
    QTest::newRow("id held by another folder: skipped, the rest written")
        << QStringList{local("qxX", "A", "qx0000000", "100007", 0)}
        << QStringList{"qxX|B|qx0000000|0|100008", "qxY|Y|qx0000000|0|100009"}
        << QStringList{"qxX|A|qx0000000|0|100007|0", "qxY|Y|qx0000000|0|100009|0"} << "" << "";
    // One cloud folder can stand for only one local folder. The second keeps its id and its 1, and
    // is pushed as a folder of its own later.
    QTest::newRow("two never-pushed folders of one name: one adopted")
        << QStringList{local("qxL1", "Dup", "qx0000000", "", 1), local("qxL2", "Dup", "qx0000000", "", 1)}
        << QStringList{"qxC|Dup|qx0000000|0|100010"}
        << QStringList{"qxC|Dup|qx0000000|0|100010|1", "qxL2|Dup|qx0000000|0||1"} << "" << "";
    // Matching by name is not for built-in folders: a cloud folder that happens to share the name
    // becomes a separate row. The built-in one still has its own id as cloud id, the value it
    // starts with.
    QTest::newRow("built-in folder keeps its id") << QStringList() << QStringList{"qxZ|My Documents|qx0000000|0|100011"}
                                                  << QStringList{"qxZ|My Documents|qx0000000|0|100011|0"}
                                                  << "SELECT cloud_folder_id FROM folder_info WHERE id = 'qx0000001'"
                                                  << "qx0000001";
    // Here the id itself is that of the built-in folder, so the cloud id is stored. The expected
    // list is empty because built-in folders are left out of it.
    QTest::newRow("built-in folder takes its cloud id") << QStringList()
                                                        << QStringList{"qx0000001|My Documents|qx0000000|0|100012"}
                                                        << QStringList()
                                                        << "SELECT cloud_folder_id || '|' || updatestatus FROM "
                                                           "folder_info WHERE id = 'qx0000001'"
                                                        << "100012|0";
    // Six records are refused: a name of two dots, one with a slash, one with a NUL character, an
    // empty name, an empty parent, and one that claims the root's id. A folder's name may end up
    // as a directory name, and its parent gives it a place in the tree. The seventh shows that the
    // rest still goes in.
    QTest::newRow("hostile and incomplete folders refused")
        << QStringList()
        << QStringList{"qxB1|..|qx0000000|0|100013", "qxB2|a/b|qx0000000|0|100014", QStringLiteral("qxB3|a") + QChar(0) + "b|qx0000000|0|100015",
                       "qxB4||qx0000000|0|100016", "qxB5|x||0|100017", "qx0000000|Root|qx0000001|0|100018",
                       "qxOk|Fine|qx0000000|0|100019"}
        << QStringList{"qxOk|Fine|qx0000000|0|100019|0"} << "" << "";
}

void TestPullWriters::folderMerge()
{
    QFETCH(QStringList, local);
    QFETCH(QStringList, cloud);
    QFETCH(QStringList, expected);
    QFETCH(QString, check);
    QFETCH(QString, checkValue);

    // The rows run in the order given, each as a statement of its own.
    for (const QString& sql : local)
        QVERIFY(m_lib.exec(sql));
    QList<FolderData> records;
    for (const QString& line : cloud)
        records << folder(line);
    SysnThread sync;
    // True also in the cases where single records are refused; false is left for failures of the
    // call as a whole.
    QVERIFY(sync.Insert_Folder(records));

    // The result is sorted, so the expectation has to be as well.
    expected.sort();
    QCOMPARE(lines(m_lib.rows("SELECT id, folder_name, parent_id, status, cloud_folder_id, updatestatus "
                              "FROM folder_info WHERE id NOT IN ('qx0000001', 'qx0000002', 'qx0000003', 'qx0000004')")),
             expected);
    // Whatever the cloud sends, the built-in folders must all still be there under their ids.
    QCOMPARE(m_lib.scalar("SELECT count(*) FROM folder_info WHERE id IN ('qx0000001', 'qx0000002', 'qx0000003', "
                          "'qx0000004')").toInt(),
             4);
    if (!check.isEmpty())
        QCOMPARE(m_lib.scalar(check).toString(), checkValue);
}

// Writes rows only. Whether the content is on disk is up to the caller, which is how a file
// without local content is set up.
QString TestPullWriters::addKnownFile(int cloudId, const QString& name, int update, const QString& folderId,
                                      int linkUpdate, const QString& thumbnail)
{
    const QString path = QStringLiteral("/My Folder/P/") + name;
    m_lib.exec("INSERT INTO file_info (file_path, file_thumb_base, file_name, file_size, file_suffix, create_date, "
               "cloud_file_id, updatestatus) VALUES (?, ?, ?, '2.5', 'PDF', ?, ?, ?)",
               {path, thumbnail, name, kDate, cloudId, update});
    // The highest id is that of the row inserted just before, so the two statements have to stay
    // together.
    m_lib.exec("INSERT INTO folder_2_file (folder_id, file_id, status, sync_flag, create_date, updatestatus) "
               "VALUES (?, (SELECT max(id) FROM file_info), 0, 0, ?, ?)",
               {folderId, kDate, linkUpdate});
    return path;
}

void TestPullWriters::knownFiles_data()
{
    QTest::addColumn<bool>("onDisk");
    QTest::addColumn<int>("fileUpdate");
    QTest::addColumn<QString>("linkFolder");
    QTest::addColumn<int>("linkUpdate");
    QTest::addColumn<QStringList>("cloud");
    QTest::addColumn<QString>("expectFile");   // name|path|updatestatus of the file with cloud id 500
    QTest::addColumn<QStringList>("expectLinks"); // folder|status|sync_flag
    QTest::addColumn<QStringList>("expectDisk");

    // The two kinds of path a row can hold: one below the user folder when the content is here,
    // and the cloud's address when it is not.
    const QString path = QStringLiteral("/My Folder/P/a.pdf");
    const QString url = QStringLiteral("https://127.0.0.1:1/content/file/500/t");
    // The record carries the cloud's address, but the content is here, so the row keeps its own
    // path.
    QTest::newRow("unchanged") << true << 0 << "qxF1" << 0 << QStringList{"500|qxF1|a.pdf|" + url + "|0"}
                               << "a.pdf|" + path + "|0" << QStringList{"qxF1|0|0"} << QStringList{path};
    // Name, stored path and the file on disk change together; with only one of them renamed the
    // row would point at nothing.
    QTest::newRow("renamed in the cloud, content here: renamed on disk too")
        << true << 0 << "qxF1" << 0 << QStringList{"500|qxF1|b.pdf|" + url + "|0"}
        << "b.pdf|/My Folder/P/b.pdf|0" << QStringList{"qxF1|0|0"} << QStringList{"/My Folder/P/b.pdf"};
    // There is nothing on disk to rename. The row takes the address, and the link gets 3 in place
    // of 0 as the mark for content that has to be fetched.
    QTest::newRow("renamed in the cloud, no content here: the cloud's address")
        << false << 0 << "qxF1" << 0 << QStringList{"500|qxF1|b.pdf|" + url + "|0"} << "b.pdf|" + url + "|0"
        << QStringList{"qxF1|0|3"} << QStringList();
    QTest::newRow("content reached the cloud since") << false << 0 << "qxF1" << 0
                                                     << QStringList{"500|qxF1|a.pdf|" + url + "|0"}
                                                     << "a.pdf|" + url + "|0" << QStringList{"qxF1|0|3"}
                                                     << QStringList();
    // The waiting rename keeps the cloud's name out, and the 2 stays so that it can still be
    // pushed.
    QTest::newRow("renamed here, not pushed yet") << true << 2 << "qxF1" << 0
                                                  << QStringList{"500|qxF1|b.pdf|" + url + "|0"}
                                                  << "a.pdf|" + path + "|2" << QStringList{"qxF1|0|0"}
                                                  << QStringList{path};
    // Only the link moves, from qxF1 to qxF2. The directory on disk does not follow the folders of
    // the library.
    QTest::newRow("moved in the cloud: the file stays on disk") << true << 0 << "qxF1" << 0
                                                                << QStringList{"500|qxF2|a.pdf|" + url + "|0"}
                                                                << "a.pdf|" + path + "|0" << QStringList{"qxF2|0|0"}
                                                                << QStringList{path};
    // The status goes into the link, and the content stays where it is.
    QTest::newRow("binned in the cloud: nothing deleted") << true << 0 << "qxF1" << 0
                                                          << QStringList{"500|qxF1|a.pdf|" + url + "|1"}
                                                          << "a.pdf|" + path + "|0" << QStringList{"qxF1|1|0"}
                                                          << QStringList{path};
    // The link's own 2 protects the move made here: it stays in qxF3, and the cloud's qxF1 does
    // not come back as a second link.
    QTest::newRow("moved here, not pushed yet") << true << 0 << "qxF3" << 2
                                                << QStringList{"500|qxF1|a.pdf|" + url + "|0"}
                                                << "a.pdf|" + path + "|0" << QStringList{"qxF3|0|0"}
                                                << QStringList{path};
    // Two records with one cloud id describe one file, so one row with two links is expected.
    QTest::newRow("linked into a second folder") << true << 0 << "qxF1" << 0
                                                 << QStringList{"500|qxF1|a.pdf|" + url + "|0",
                                                                "500|qxF2|a.pdf|" + url + "|0"}
                                                 << "a.pdf|" + path + "|0"
                                                 << QStringList{"qxF1|0|0", "qxF2|0|0"} << QStringList{path};
    // The other file is in step and gives way: it becomes c-1.pdf, and the pulled file gets the
    // name that the cloud knows it by.
    QTest::newRow("renamed to a name a local file holds") << true << 0 << "qxF1" << 0
                                                          << QStringList{"500|qxF1|c.pdf|" + url + "|0"}
                                                          << "c.pdf|/My Folder/P/c.pdf|0" << QStringList{"qxF1|0|0"}
                                                          << QStringList{"/My Folder/P/c.pdf", "/My Folder/P/c-1.pdf"};
}

void TestPullWriters::knownFiles()
{
    QFETCH(bool, onDisk);
    QFETCH(int, fileUpdate);
    QFETCH(QString, linkFolder);
    QFETCH(int, linkUpdate);
    QFETCH(QStringList, cloud);
    QFETCH(QString, expectFile);
    QFETCH(QStringList, expectLinks);
    QFETCH(QStringList, expectDisk);

    const QString path = addKnownFile(500, "a.pdf", fileUpdate, linkFolder, linkUpdate);
    // A file of this client that holds the name "c.pdf" in the folder.
    const QString otherPath = addKnownFile(501, "c.pdf", 0, "qxF1", 0);
    QDir().mkpath(m_lib.userFolder() + "/My Folder/P");
    // Without this the row still has a local path, but no file is there.
    if (onDisk)
        QxTest::writeFile(m_lib.userFolder() + path, "content a");
    QxTest::writeFile(m_lib.userFolder() + otherPath, "content c");

    QList<FileData> records;
    QList<QByteArray> thumbnails;
    for (const QString& line : cloud) {
        records << fileRecord(line);
        // The thumbnails form a second list that runs parallel to the records, one for each, in
        // the same order.
        thumbnails << QByteArray("dGh1bWI=");
    }
    SysnThread sync;
    QVERIFY(sync.Insert_File(records, thumbnails));

    // A pull must never add a second row for a cloud id that is already known.
    QCOMPARE(m_lib.rows("SELECT file_name, file_path, updatestatus FROM file_info WHERE cloud_file_id = 500").size(), 1);
    QCOMPARE(lines(m_lib.rows("SELECT file_name, file_path, updatestatus FROM file_info WHERE cloud_file_id = 500")),
             QStringList{expectFile});
    QCOMPARE(lines(m_lib.rows("SELECT a.folder_id, a.status, a.sync_flag FROM folder_2_file a "
                              "JOIN file_info b ON b.id = a.file_id WHERE b.cloud_file_id = 500")),
             expectLinks);
    // The content of a is wherever its row says, and c has its content too.
    QStringList disk;
    QDirIterator it(m_lib.userFolder() + "/My Folder", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        disk << it.next().mid(m_lib.userFolder().size());
    // The other file's original path is taken out of both lists, since it exists in every row of
    // the table. In the row where it gives up its name, c-1.pdf remains and is checked.
    disk.removeAll(otherPath);
    disk.sort();
    expectDisk.removeAll(otherPath);
    expectDisk.sort();
    QCOMPARE(disk, expectDisk);
    // Looked up by cloud id because this file may have been renamed during the pull.
    const QString cPath = m_lib.scalar("SELECT file_path FROM file_info WHERE cloud_file_id = 501").toString();
    QCOMPARE(QxTest::readFile(m_lib.userFolder() + cPath), QByteArray("content c"));
    const QString aPath = m_lib.scalar("SELECT file_path FROM file_info WHERE cloud_file_id = 500").toString();
    // Without local content the row holds a web address, which is no file to read.
    if (onDisk)
        QCOMPARE(QxTest::readFile(m_lib.userFolder() + aPath), QByteArray("content a"));
}

void TestPullWriters::thumbnailMadeHere_data()
{
    QTest::addColumn<int>("fileUpdate");  // of a.pdf (cloud id 500) before the pull
    QTest::addColumn<int>("otherUpdate"); // of c.pdf (501), in the same folder
    QTest::addColumn<QString>("cloud");   // the cloud's record of 500: name|path|size
    QTest::addColumn<QString>("expectFile");  // 500 afterwards: name|path|size|updatestatus|thumbnail
    QTest::addColumn<QString>("expectOther"); // 501 afterwards: name|updatestatus

    // Two states of a thumbnail made on this client: not yet compared with the cloud, and compared
    // by an earlier pull.
    const int made = UpdateStatus::ThumbnailMade;
    const int checked = UpdateStatus::ThumbnailChecked;
    const QString path = QStringLiteral("/My Folder/P/a.pdf");
    const QString url = QStringLiteral("https://127.0.0.1:1/content/file/500/t");
    // Two different texts, so the stored thumbnail shows whose picture won.
    const QString mine = QStringLiteral("bWFkZQ==");
    const QString theirs = QStringLiteral("dGh1bWI=");
    // Name and size agree with the cloud, so the state turns into 8, in which the thumbnail may be
    // sent.
    QTest::newRow("nothing changed in the cloud: the thumbnail may go")
        << made << 0 << "a.pdf|" + url + "|2.5" << "a.pdf|" + path + "|2.5|8|" + mine << "c.pdf|0";
    QTest::newRow("renamed in the cloud: its name, and the thumbnail may go")
        << made << 0 << "b.pdf|" + url + "|2.5" << "b.pdf|/My Folder/P/b.pdf|2.5|8|" + mine << "c.pdf|0";
    // An earlier comparison does not count for good. The new name is taken over first, and the
    // state is 8 again afterwards.
    QTest::newRow("checked before, renamed in the cloud since")
        << checked << 0 << "b.pdf|" + url + "|2.5" << "b.pdf|/My Folder/P/b.pdf|2.5|8|" + mine << "c.pdf|0";
    // A size of 3.5 against 2.5 here means other content. The thumbnail made here shows the old
    // content, so it gives way to the cloud's and nothing is left to send.
    QTest::newRow("checked before, new content in the cloud since")
        << checked << 0 << "a.pdf|" + url + "|3.5" << "a.pdf|" + url + "|3.5|0|" + theirs << "c.pdf|0";
    QTest::newRow("new content in the cloud: its address and thumbnail, nothing to send")
        << made << 0 << "a.pdf|" + url + "|3.5" << "a.pdf|" + url + "|3.5|0|" + theirs << "c.pdf|0";
    // The record's path is that of a client and no address, so the new content cannot be fetched
    // yet. Name, size and thumbnail stay as they are, but the 0 keeps a picture of the old content
    // from going out.
    QTest::newRow("new content not in the cloud yet: the old thumbnail is not sent")
        << made << 0 << "a.pdf|" + path + "|3.5" << "a.pdf|" + path + "|2.5|0|" + mine << "c.pdf|0";
    // The file c.pdf has a change of its own waiting and cannot be moved aside, so the rename
    // fails. Sending the thumbnail would send the old name along with it; hence 0.
    QTest::newRow("renamed to the name of a file with a change of its own: not sent with the old name")
        << made << 2 << "c.pdf|" + url + "|2.5" << "a.pdf|" + path + "|2.5|0|" + mine << "c.pdf|2";
    // In step, c.pdf can be moved aside. It becomes c-1.pdf with 2, because the cloud has yet to
    // learn that name.
    QTest::newRow("renamed to the name of a file in step: that one gives it up")
        << made << 0 << "c.pdf|" + url + "|2.5" << "c.pdf|/My Folder/P/c.pdf|2.5|8|" + mine << "c-1.pdf|2";
    // A waiting thumbnail does not protect a name. The file gives way, and its state becomes 2 as
    // a rename has to be pushed in any case.
    QTest::newRow("the file giving up the name has only a thumbnail waiting")
        << 0 << checked << "c.pdf|" + url + "|2.5" << "c.pdf|/My Folder/P/c.pdf|2.5|0|" + mine << "c-1.pdf|2";
    QTest::newRow("in step, new content in the cloud: its thumbnail too")
        << 0 << 0 << "a.pdf|" + url + "|3.5" << "a.pdf|" + url + "|3.5|0|" + theirs << "c.pdf|0";
    // A real change made here outweighs all the cloud has: name, size and thumbnail remain, and so
    // does the 2.
    QTest::newRow("renamed here, not pushed yet: kept")
        << int(UpdateStatus::Changed) << 0 << "b.pdf|" + url + "|3.5" << "a.pdf|" + path + "|2.5|2|" + mine
        << "c.pdf|0";
}

// A thumbnail made here is no change of the file: the cloud's name, size and
// content still come in. A pull that leaves the row with the cloud's values
// lets the thumbnail go out; one that cannot keeps it here, and new content
// from the cloud brings the cloud's thumbnail.
void TestPullWriters::thumbnailMadeHere()
{
    QFETCH(int, fileUpdate);
    QFETCH(int, otherUpdate);
    QFETCH(QString, cloud);
    QFETCH(QString, expectFile);
    QFETCH(QString, expectOther);

    QDir().mkpath(m_lib.userFolder() + "/My Folder/P");
    // Both files get the same thumbnail but contents of their own, named after them, so that
    // swapped contents would be noticed.
    for (const auto& file : {qMakePair(500, fileUpdate), qMakePair(501, otherUpdate)}) {
        const QString name = file.first == 500 ? QStringLiteral("a.pdf") : QStringLiteral("c.pdf");
        const QString path = addKnownFile(file.first, name, file.second, "qxF1", 0, QStringLiteral("bWFkZQ=="));
        QVERIFY(QxTest::writeFile(m_lib.userFolder() + path, "content " + name.toUtf8()));
    }

    const QStringList parts = cloud.split('|');
    // The helper fills in the fixed size 2.5; the size from the test row replaces it on the next
    // line.
    FileData record = fileRecord(QStringLiteral("500|qxF1|%1|%2|0").arg(parts.at(0), parts.at(1)));
    record.fileSize = parts.at(2);
    SysnThread sync;
    QVERIFY(sync.Insert_File({record}, {QByteArray("dGh1bWI=")}));

    QCOMPARE(lines(m_lib.rows("SELECT file_name, file_path, file_size, updatestatus, file_thumb_base FROM file_info "
                              "WHERE cloud_file_id = 500")),
             QStringList{expectFile});
    QCOMPARE(lines(m_lib.rows("SELECT file_name, updatestatus FROM file_info WHERE cloud_file_id = 501")),
             QStringList{expectOther});
    // Every row points at its own content, wherever it went.
    for (const QVariantList& row : m_lib.rows("SELECT file_path, cloud_file_id FROM file_info")) {
        const QString stored = row.at(0).toString();
        // A row with a web address has no content on disk to compare.
        if (!stored.startsWith(QLatin1String("https://")))
            QCOMPARE(QxTest::readFile(m_lib.userFolder() + stored),
                     QByteArray("content ") + (row.at(1).toInt() == 500 ? "a.pdf" : "c.pdf"));
    }
}

// The thumbnail of a file reply as the new row stores it: Latin-1 text. A
// file already here keeps its own.
void TestPullWriters::replyThumbnails_data()
{
    // The text is put into the reply as it stands, so a row can pass a number or null as well as a
    // string.
    QTest::addColumn<QString>("member"); // JSON text of "fileThumbBase", or "" for none
    QTest::addColumn<QString>("expectNew");

    QTest::newRow("base64") << "\"dGh1bWI=\"" << "dGh1bWI=";
    // The reply holds the escape and the row the character itself, so escapes have to be resolved
    // before the text is stored.
    QTest::newRow("latin-1") << "\"caf\\u00e9\"" << QStringLiteral("caf\u00e9");
    // The euro sign has no place in Latin-1 and turns into a question mark; the characters around
    // it survive.
    QTest::newRow("beyond latin-1") << "\"a\\u20acb\"" << "a?b";
    // No thumbnail text at all: the file still comes in, without a picture.
    QTest::newRow("number") << "5" << "";
    QTest::newRow("null") << "null" << "";
    QTest::newRow("missing") << "" << "";
}

void TestPullWriters::replyThumbnails()
{
    QFETCH(QString, member);
    QFETCH(QString, expectNew);

    // The known file, with a thumbnail that the reply must not replace since size and name are the
    // same in both.
    m_lib.exec("INSERT INTO file_info (file_path, file_thumb_base, file_name, file_size, file_suffix, create_date, "
               "cloud_file_id, updatestatus) VALUES ('/My Folder/P/k.pdf', 'old', 'k.pdf', '2.5', 'PDF', ?, 500, 0)",
               {kDate});
    m_lib.exec("INSERT INTO folder_2_file (folder_id, file_id, status, sync_flag, create_date, updatestatus) "
               "VALUES ('qxF1', (SELECT max(id) FROM file_info), 0, 0, ?, 0)",
               {kDate});
    // The member goes in last and is left out completely when empty, which makes the difference
    // between a missing thumbnail and an empty one.
    auto record = [&](int cloudId, const QString& name) {
        return QStringLiteral("{\"localFileId\": 1, \"cloudFileId\": %1, \"localFolderId\": \"qxF1\", "
                              "\"fileName\": \"%2\", \"fileSize\": \"2.5\", \"createDate\": \"%3\", "
                              "\"fileSuffix\": \"PDF\", \"filePath\": \"/My Folder/P/%2\", \"status\": 0%4}")
            .arg(cloudId)
            .arg(name, kDate, member.isEmpty() ? QString() : QStringLiteral(", \"fileThumbBase\": ") + member);
    };
    SysnThread sync;
    // One reply for both cases: 500 is known here, 600 is new.
    sync.slotExternalHttp("https://127.0.0.1:1/dataSync/pullFileInfo", 200,
                          envelope(QStringLiteral("[%1, %2]").arg(record(500, "k.pdf"), record(600, "n.pdf"))));

    QList<QVariantList> expect{{500, "old"}};
    // An empty text still expects the new row, with an empty thumbnail. Only a null text would
    // stand for no new row.
    if (!expectNew.isNull())
        expect.append({600, expectNew});
    // Ordered by cloud id, which puts the known file before the new one as in the expected list.
    QCOMPARE(m_lib.rows("SELECT cloud_file_id, file_thumb_base FROM file_info ORDER BY cloud_file_id"), expect);
}

void TestPullWriters::entriesMadeHere_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("local");   // the entry this client made, or empty
    QTest::addColumn<QString>("record");  // the cloud's record, "|"-separated
    QTest::addColumn<QStringList>("expected");

    // Recent: cloudFileId|status|cloudRecentFileId. Rows: file_id|status|cloud id|updatestatus.
    QTest::newRow("recent entry of this client adopted")
        << "recent" << "INSERT INTO recent_file_view (file_id, status, create_date, updatestatus) VALUES (1, 0, 'x', 0)"
        << "500|0|300001" << QStringList{"1|0|300001|0"};
    // The entry takes the cloud id but not the cloud's status 0, which would bring back what the
    // user removed here. Its 1 stays, so the removal can still be pushed.
    QTest::newRow("recent entry removed here keeps its status")
        << "recent" << "INSERT INTO recent_file_view (file_id, status, create_date, updatestatus) VALUES (1, 1, 'x', 1)"
        << "500|0|300001" << QStringList{"1|1|300001|1"};
    // The local entry for this file is already tied to 300009. Record 300001 neither takes it over
    // nor adds a second entry for the same file.
    QTest::newRow("recent entry of another cloud entry stands")
        << "recent"
        << "INSERT INTO recent_file_view (file_id, status, create_date, cloud_recent_file_id, updatestatus) "
           "VALUES (1, 0, 'x', 300009, 0)"
        << "500|0|300001" << QStringList{"1|0|300009|0"};
    // No file here has cloud id 999, so the record has nothing to refer to and is left out without
    // failing the call.
    QTest::newRow("recent entry of a file not here") << "recent" << "" << "999|0|300001" << QStringList();
    // Recycle bin: folder|cloudFileId|type|status|cloudDeleteFileId. Rows: folder|file_id|type|status|cloud id|updatestatus.
    QTest::newRow("folder entry of this client adopted")
        << "recycle"
        << "INSERT INTO delete_file_view (folder_id, type, status, create_date, updatestatus) VALUES ('qxF1', 0, 0, 'x', 0)"
        << "qxF1|0|0|0|400001" << QStringList{"qxF1|0|0|0|400001|0"};
    // Known by its cloud id and changed here, so its status stays 1 although the cloud says 0.
    // File 1 in the expected row is the local id behind cloud id 500.
    QTest::newRow("file entry left here keeps its status")
        << "recycle"
        << "INSERT INTO delete_file_view (folder_id, file_id, type, status, create_date, cloud_delete_file_id, "
           "updatestatus) VALUES ('qxF1', 1, 1, 1, 'x', 400002, 4)"
        << "qxF1|500|1|0|400002" << QStringList{"qxF1|1|1|1|400002|4"};
    // An entry not known here is added as the cloud gives it, although no folder qxF9 exists in
    // the table. File id 0 means that the entry is about a folder.
    QTest::newRow("new folder entry") << "recycle" << "" << "qxF9|0|0|0|400003" << QStringList{"qxF9|0|0|0|400003|0"};
}

void TestPullWriters::entriesMadeHere()
{
    QFETCH(QString, table);
    QFETCH(QString, local);
    QFETCH(QString, record);
    QFETCH(QStringList, expected);

    // The row id is set to 1 because the entries in the test rows refer to it; the records reach
    // the same file through cloud id 500.
    m_lib.exec("INSERT INTO file_info (id, file_path, file_thumb_base, file_name, file_size, file_suffix, "
               "create_date, cloud_file_id, updatestatus) VALUES (1, '/My Folder/a.pdf', '', 'a.pdf', '1', 'PDF', "
               "'x', 500, 0)");
    // An empty statement means that this client has no entry of its own.
    if (!local.isEmpty())
        QVERIFY(m_lib.exec(local));
    const QStringList p = record.split('|');
    SysnThread sync;
    if (table == "recent") {
        RencentInfo e;
        e.cloudFileId = p.at(0).toInt();
        e.status = p.at(1).toInt();
        e.createDate = kDate;
        e.cloudRecentFileId = p.at(2).toInt();
        QVERIFY(sync.Insert_Rectent({e}));
        QVERIFY(sync.Insert_Rectent({e})); // the same reply again adds nothing
        QCOMPARE(lines(m_lib.rows("SELECT file_id, status, cloud_recent_file_id, updatestatus FROM recent_file_view")),
                 expected);
    } else {
        DeleteInfo d;
        d.folderId = p.at(0);
        d.cloudFileId = p.at(1).toInt();
        d.type = p.at(2).toInt();
        d.status = p.at(3).toInt();
        d.createDate = kDate;
        d.cloudDeleteFileId = p.at(4).toInt();
        QVERIFY(sync.Insert_Delete({d}));
        // Sent twice here as well: the second time the entry has to be found by what the first
        // call stored, or the bin would show it double.
        QVERIFY(sync.Insert_Delete({d}));
        QCOMPARE(lines(m_lib.rows("SELECT folder_id, file_id, type, status, cloud_delete_file_id, updatestatus "
                                  "FROM delete_file_view")),
                 expected);
    }
}

QTEST_MAIN(TestPullWriters)
#include "tst_pullwriters.moc"
