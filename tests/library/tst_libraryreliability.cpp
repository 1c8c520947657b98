// The library under a crash in the middle of a batch and under concurrent
// use from pool jobs, and its check stopped from another thread.
#include "core/commonfunc.h"
#include "core/helper.h"
#include "library/librarycheck.h"
#include "library/records.h"
#include "tests/library/userlibrary.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

// The parent passes this as the first argument when it starts its own executable again, and main()
// compares against it to choose the child role.
const char* const kChildSwitch = "--insert-batch";
// The child stores this many files and the parent compares row counts with the same constant, so
// both sides agree only because they are one executable.
const int kBatch = 10000;
const QString kFolder = QStringLiteral("qx0000001");

// Names run from tag-0.pdf to tag-(count-1).pdf, so they are unique within a batch, and each file
// goes into kFolder, which should give one link per file.
QList<FileData> batch(const QString& tag, int count)
{
    QList<FileData> files;
    files.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1-%2.pdf").arg(tag).arg(i);
        files << UserLibrary::file(name, kFolder);
    }
    return files;
}

// The child: signs the given user in from the given install folder, says
// "go", stores one batch and says "done" with the milliseconds it took.
int runChild(int argc, char** argv)
{
    // Arguments are the switch, the install folder and the user id, so argc is 4 with the program
    // name. The exit code is 2 for missing arguments, 3 for a failed sign-in, 1 for a failed
    // insert and 0 for a stored batch.
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    // This comes before the sign-in calls so that they work on the parent's library and not on the
    // folder of the executable.
    CommonFunc::setTheSoftPathOverride(QString::fromLocal8Bit(argv[2]));
    const QString userId = QString::fromLocal8Bit(argv[3]);
    if (!Helper::InitConf() || !Helper::CreateLastSettingConfIni(userId))
        return 3;
    Helper::ReadDatabaseConfIni(Helper::baseSoftwareDataPath() + userId);

    const QList<FileData> files = batch(QStringLiteral("crash"), kBatch);
    // One thumbnail of 1024 bytes per file, about 10 MB in all. Files and thumbnails are built
    // before "go", so the parent's delay is not spent on preparing them.
    QList<QByteArray> thumbnails;
    for (int i = 0; i < files.size(); ++i)
        thumbnails << QByteArray(1024, 'A');
    // The parent starts its kill delay when it reads this word. Standard output to a pipe is
    // buffered in blocks, so without the flush the word could stay here until the process ends.
    std::printf("go\n");
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    const bool ok = Helper::Insert_Files(files, thumbnails);
    // The parent cuts the number out of the text after "done ", so the wording and the blank are
    // part of the exchange between the two processes.
    std::printf("done %lld\n", static_cast<long long>(timer.elapsed()));
    std::fflush(stdout);
    return ok ? 0 : 1;
}

} // namespace

// All tests share one library and QtTest runs them in the order they are declared. The kill test
// leaves its rows behind, so each later test clears the rows before it counts or checks anything.
class TestLibraryReliability : public QObject
{
    Q_OBJECT

private:
    UserLibrary m_lib;
    // Stays -1 until the first data row has timed a full batch. QtTest uses the same object for
    // every row, so the later rows reuse the time.
    qint64 m_batchMs = -1;

    // A table name cannot be a bound value, so it is put into the statement as text; callers pass
    // literals.
    int count(const char* table)
    {
        return m_lib.scalar(QStringLiteral("SELECT count(*) FROM %1;").arg(QLatin1String(table))).toInt();
    }

    // Starts the child and waits for its "go". Killed after killAfterMs
    // milliseconds, or left to finish when that is negative; returns what it
    // printed.
    QString runBatchChild(qint64 killAfterMs)
    {
        QProcess child;
        // Errors of the child go straight to the error output of the test, which keeps the
        // captured text down to "go" and "done".
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QLatin1String(kChildSwitch), m_lib.installFolder(), m_lib.userId()});
        // The text returned here has no "done" in it, so a full run that never started fails in
        // the caller with this text as its message.
        if (!child.waitForStarted(30000))
            return QStringLiteral("not started");
        QString out;
        // Output can arrive in pieces, so it is collected until the whole line is there. The wait
        // also ends when the child exits or is silent for 60 seconds, and then the loop stops
        // without "go".
        while (!out.contains(QLatin1String("go\n")) && child.waitForReadyRead(60000))
            out += QString::fromLatin1(child.readAllStandardOutput());
        if (killAfterMs >= 0) {
            // The delay must be above zero, because qSleep() does not take 0; the caller sees to
            // that.
            QTest::qSleep(static_cast<int>(killAfterMs));
            out += QString::fromLatin1(child.readAllStandardOutput());
            child.kill(); // SIGKILL: no handler, no clean-up
        }
        // kill() only asks for the end. The caller counts rows next, so the child has to be gone
        // first, or it could still be writing during the count.
        child.waitForFinished(120000);
        out += QString::fromLatin1(child.readAllStandardOutput());
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(m_lib.setUp()); }

    // A batch is all or nothing, also when the process dies in the middle.
    void killedInTheMiddleOfABatch_data()
    {
        // The share of the measured batch time after which the child is killed: with a batch of
        // 2000 ms the rows give 200, 700 and 1300 ms.
        QTest::addColumn<double>("fraction");
        QTest::newRow("early") << 0.1;
        QTest::newRow("a third in") << 0.35;
        QTest::newRow("past halfway") << 0.65;
    }
    void killedInTheMiddleOfABatch()
    {
        QFETCH(double, fraction);
        // Only the first data row gets in here. If a check below fails, the time may stay unset
        // and the next row measures again.
        if (m_batchMs < 0) {
            // A full run first: it shows the batch lands whole and how long it takes.
            m_lib.clearRows();
            const QString out = runBatchChild(-1);
            QVERIFY2(out.contains(QLatin1String("done")), qPrintable(out));
            // With "go" and "done 1840" on two lines, section() returns what follows "done ",
            // trimmed() drops the line end and the result is 1840.
            m_batchMs = out.section(QLatin1String("done "), 1).trimmed().toLongLong();
            QCOMPARE(count("file_info"), kBatch);
            QCOMPARE(count("folder_2_file"), kBatch);
        }
        // Rows are not cleared between the kills, so the difference counts and not the total. From
        // 10000 rows, a batch rolled back leaves 10000 (added 0) and a committed one 20000 (added
        // 10000); 13000 would be a torn batch.
        const int before = count("file_info");
        // A kill that lands after the commit finds the whole batch stored,
        // which is just as right.
        runBatchChild(qMax<qint64>(1, qint64(m_batchMs * fraction)));

        // SQLite answers with the single row "ok" when it finds no damage, and otherwise with
        // descriptions of the problems.
        QCOMPARE(m_lib.scalar(QStringLiteral("PRAGMA integrity_check;")).toString(), QStringLiteral("ok"));
        const int added = count("file_info") - before;
        QVERIFY2(added == 0 || added == kBatch, qPrintable(QString::number(added)));
        // Equal totals could still hide a link to a missing file balanced by a file without a
        // link, so the join below looks for links whose file row is absent.
        QCOMPARE(count("folder_2_file"), count("file_info"));
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT count(*) FROM folder_2_file a LEFT JOIN file_info b "
                                             "ON b.id = a.file_id WHERE b.id IS NULL;"))
                     .toInt(),
                 0);
    }

    // The check of the library stopped as its statement starts (a window
    // that closes asks so from its own thread): SQLite ends the statement
    // there, whatever the library's size; left alone it finds the library
    // intact.
    void checkStoppedWhileItRuns_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("left alone") << false;
        QTest::newRow("stopped") << true;
    }
    void checkStoppedWhileItRuns()
    {
        QFETCH(bool, stop);
        m_lib.clearRows();
        // Enough pages that the check takes many steps.
        QVERIFY(Helper::Insert_Files(batch(QStringLiteral("checked"), 2000), {}));
        const QString database = Helper::getCurrectDataBaseInfo()->databaseName;
        LibraryCheck::Stop stopper;
        // The hook places the request at a fixed point of the check, so the outcome does not
        // depend on timing. It leaves the function it is handed unused and returns at once, with
        // or without a request.
        LibraryCheck::setHoldForTests([&](const std::function<bool()>&) {
            if (stop)
                stopper.request();
        });
        // The hook outlives this function unless it is removed, and it refers to the local stop
        // and stopper. A failing QCOMPARE returns early, so a guard removes it; being declared
        // after stopper, the guard runs before stopper is destroyed.
        const auto unhold = qScopeGuard([] { LibraryCheck::setHoldForTests({}); });
        QString detail;
        const LibraryCheck::State state = LibraryCheck::quickCheck(database, &detail, &stopper);
        QCOMPARE(state, stop ? LibraryCheck::State::Stopped : LibraryCheck::State::Intact);
        // SQLite words this error as "interrupted", which shows that the running statement itself
        // was ended.
        if (stop)
            QVERIFY2(detail.contains(QLatin1String("interrupt"), Qt::CaseInsensitive), qPrintable(detail));
    }

    // Eight pool jobs query and change one database at once: every statement
    // succeeds, every row lands where it belongs, no connection is replaced.
    void eightJobsAtOnce()
    {
        m_lib.clearRows();
        QxTest::MessageRecorder messages;
        // Earlier tests may have logged errors of their own, so the end compares with this number
        // instead of zero.
        const int logBefore = m_lib.logText().count(QLatin1String("sqlError"));
        const int rounds = 20;
        // QtTest's check macros return from the function they stand in, which inside a job would
        // only leave the job. Jobs therefore collect texts under this mutex and the test thread
        // reports them after the wait.
        QMutex failuresMutex;
        QStringList failures;

        // Declared after everything the jobs refer to, so it is destroyed first. Its destructor
        // waits for running jobs, which keeps those variables alive even when the timed wait below
        // fails and the test returns.
        QThreadPool pool;
        // The default limit follows the number of processor cores; on a small machine some of the
        // eight jobs would queue instead of running together.
        pool.setMaxThreadCount(8);
        for (int job = 0; job < 8; ++job) {
            // The job number is copied because the loop changes it while the jobs run; everything
            // else is shared by reference.
            pool.start([&, job]() {
                const QString folder = QStringLiteral("job%1").arg(job);
                // A failure is noted and the round goes on, so one run can show several failures
                // of a job.
                auto check = [&](bool ok, const QString& what) {
                    if (ok)
                        return;
                    QMutexLocker lock(&failuresMutex);
                    failures << folder + QLatin1Char(' ') + what;
                };
                for (int round = 0; round < rounds; ++round) {
                    // Job 3 in round 7 gets the tag job3-r7 and the files job3-r7-0.pdf to
                    // job3-r7-2.pdf, so no two jobs or rounds share a name.
                    const QString tag = QStringLiteral("%1-r%2").arg(folder).arg(round);
                    QList<FileData> files;
                    for (int k = 0; k < 3; ++k)
                        files << UserLibrary::file(QStringLiteral("%1-%2.pdf").arg(tag).arg(k), folder);
                    check(Helper::Insert_Files(files, {"YQ==", "Yg==", "Yw=="}), tag + QStringLiteral(" insert"));
                    check(Helper::Insert_File(UserLibrary::file(tag + QStringLiteral("-single.pdf"), folder), "eA=="),
                          tag + QStringLiteral(" insert one"));

                    QList<FileData> listed;
                    check(Helper::Select_Folder_files(folder, listed), tag + QStringLiteral(" list"));
                    // Each round adds three files and a single one, and the binned file is
                    // restored, so round 0 lists 4 and round 19 lists 80. Other jobs cannot shift
                    // the number, as each has its own folder.
                    check(listed.size() == (round + 1) * 4, tag + QStringLiteral(" listed %1").arg(listed.size()));
                    const QList<FileData> mine = Helper::Select_LikeFileNameByFolderID(folder, tag + QStringLiteral("-0.pdf"));
                    check(mine.size() == 1, tag + QStringLiteral(" clash list"));
                    // The rest of the round needs the id. The failure has been noted above, so the
                    // job moves on to its next round.
                    if (mine.isEmpty())
                        continue;
                    const QString id = mine.first().fileId;

                    const QString renamed = tag + QStringLiteral("-renamed.pdf");
                    check(Helper::Update_FileName(id, renamed, QStringLiteral("/My Folder/") + renamed),
                          tag + QStringLiteral(" rename"));
                    FileData data;
                    QByteArray thumb;
                    check(Helper::Select_FileAllData(id, data, thumb) && data.fileName == renamed,
                          tag + QStringLiteral(" read back"));
                    // State 1 moves the link to the bin and 0 brings it back. Without the restore,
                    // a binned file would be left behind in every round.
                    check(Helper::Delete_Files({id}, {folder}, 1), tag + QStringLiteral(" to bin"));
                    check(Helper::Delete_Files({id}, {folder}, 0), tag + QStringLiteral(" restore"));
                    check(Helper::Insert_Recent_files({RencentInfo{0, id.toInt(), 0, 0, QString(), 0, 1}}),
                          tag + QStringLiteral(" recent"));
                    check(Helper::Delete_Recent_files({id}), tag + QStringLiteral(" recent off"));
                    check(Helper::Update_FileSysnState(id, 2, -1), tag + QStringLiteral(" sync state"));
                    check(Helper::Update_FileImage(id, "bmV3"), tag + QStringLiteral(" thumbnail"));
                    // InsertSign() has to put the new row's id into sign.id. The query below reads
                    // the path back by that id, so an id taken from another job's insert would
                    // show up as a foreign path.
                    SignInfo sign;
                    sign.signImagePath = QStringLiteral("/Sign/%1.png").arg(tag);
                    check(Helper::InsertSign(sign), tag + QStringLiteral(" sign"));
                    QByteArray signThumb;
                    QString name;
                    check(Helper::Select_FileImage(id, signThumb, name) && signThumb == "bmV3",
                          tag + QStringLiteral(" thumbnail back"));
                    const QVariant signPath = m_lib.scalar(
                        QStringLiteral("SELECT sign_image_path FROM sign_info WHERE id = ?;"), {sign.id});
                    check(signPath.toString() == sign.signImagePath, tag + QStringLiteral(" sign id"));
                }
            });
        }
        QVERIFY(pool.waitForDone(240000));

        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        for (int job = 0; job < 8; ++job) {
            const QString folder = QStringLiteral("job%1").arg(job);
            // Every link of the folder points at a file of this job: no id
            // was taken from another connection's insert.
            const auto links = m_lib.rows(QStringLiteral("SELECT b.file_name FROM folder_2_file a "
                                                         "LEFT JOIN file_info b ON b.id = a.file_id "
                                                         "WHERE a.folder_id = ?;"),
                                          {folder});
            // Four files in each of 20 rounds make 80 links per job. A link without a file row
            // yields an empty name through the left join and fails the prefix check below.
            QCOMPARE(links.size(), rounds * 4);
            for (const auto& link : links)
                QVERIFY2(link.at(0).toString().startsWith(folder + QLatin1Char('-')), qPrintable(link.at(0).toString()));
        }
        QCOMPARE(count("sign_info"), 8 * rounds);
        QCOMPARE(m_lib.logText().count(QLatin1String("sqlError")), logBefore);
        const QStringList lines = messages.take();
        // A statement can succeed after trouble with its connection or a lock, so good results are
        // not enough. The messages are searched too; SQLite's own text for a busy database is
        // "database is locked".
        for (const QString& line : lines) {
            QVERIFY2(!line.contains(QLatin1String("already exists, removing")), qPrintable(line));
            QVERIFY2(!line.contains(QLatin1String("locked"), Qt::CaseInsensitive), qPrintable(line));
        }
    }
};

// The child branch must come before QtTest sees the arguments, since it would reject the unknown
// switch, and before the QApplication below, since runChild() creates its own and a process may
// have only one.
int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], kChildSwitch) == 0)
        return runChild(argc, argv);
    QApplication app(argc, argv);
    TestLibraryReliability test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_libraryreliability.moc"
