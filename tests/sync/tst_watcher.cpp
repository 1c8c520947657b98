// The directory watcher on real folders: created, deleted and renamed
// entries, a change that is neither, and folders no longer watched.
#include "sync/filesystemwatcher.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Upper limit in milliseconds for one wait on a watcher signal. The QTRY macros go on as soon as
// their condition holds, so a passing run does not use it up.
constexpr int kWait = 10000;

} // namespace

// Both tests work on the one watcher that getInstance() returns. A folder left watched could
// therefore add signals to the spies of a later row, which is why each row takes fresh folders and
// drops its watch at the end.
class TestWatcher : public QObject
{
    Q_OBJECT

private slots:
    void changes_data();
    void changes();
    void notWatchedAnyMore_data();
    void notWatchedAnyMore();

private:
    QTemporaryDir m_root;
    // Raised before each use, so no two rows share a folder. In a full run changes() takes 1 to 5,
    // and notWatchedAnyMore() takes two numbers per row, 6 to 9.
    int m_next = 0;
};

void TestWatcher::changes_data()
{
    // action: "create", "mkdir", "hidden", "delete", "rename"; the signal
    // expected ("" for none) and what it carries after the folder
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("file created") << "create" << "created" << QStringList{"new.txt"};
    QTest::newRow("folder created") << "mkdir" << "created" << QStringList{"sub"};
    QTest::newRow("hidden file created: nothing to report") << "hidden" << "" << QStringList();
    QTest::newRow("file deleted") << "delete" << "deleted" << QStringList{"old.txt"};
    QTest::newRow("file renamed") << "rename" << "renamed" << QStringList{"old.txt", "renamed.txt"};
}

void TestWatcher::changes()
{
    QFETCH(QString, action);
    QFETCH(QString, signal);
    QFETCH(QStringList, args);

    const QString dir = m_root.filePath(QString::number(++m_next));
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(QxTest::writeFile(dir + QStringLiteral("/old.txt"), "old"));
    // The watch starts after old.txt is written, so making that file is no part of the change
    // under test.
    FileSystemWatcher::addWatchPath(dir);

    FileSystemWatcher* watcher = FileSystemWatcher::getInstance();
    // A spy records only what is emitted after it is made, so all three must exist before the
    // action runs.
    QSignalSpy created(watcher, &FileSystemWatcher::signalFileCreated);
    QSignalSpy deleted(watcher, &FileSystemWatcher::signalFileDeleted);
    QSignalSpy renamed(watcher, &FileSystemWatcher::signalFileNameChanged);

    if (action == QLatin1String("create"))
        QVERIFY(QxTest::writeFile(dir + QStringLiteral("/new.txt"), "new"));
    else if (action == QLatin1String("hidden"))
        QVERIFY(QxTest::writeFile(dir + QStringLiteral("/.hidden"), "not an entry"));
    else if (action == QLatin1String("mkdir"))
        QVERIFY(QDir(dir).mkdir(QStringLiteral("sub")));
    else if (action == QLatin1String("delete"))
        QVERIFY(QFile::remove(dir + QStringLiteral("/old.txt")));
    else
        QVERIFY(QFile::rename(dir + QStringLiteral("/old.txt"), dir + QStringLiteral("/renamed.txt")));

    // The signal carries the folder first and then the names: a rename gives {dir, "old.txt",
    // "renamed.txt"}.
    QList<QVariant> wanted{dir};
    for (const QString& a : qAsConst(args))
        wanted << a;
    if (!signal.isEmpty()) {
        QSignalSpy& expected = signal == QLatin1String("created") ? created
                               : signal == QLatin1String("deleted") ? deleted
                                                                    : renamed;
        QTRY_VERIFY_WITH_TIMEOUT(!expected.isEmpty(), kWait);
        // Taking the record out, rather than just reading it, leaves only unexpected signals for
        // the count at the end.
        QCOMPARE(expected.takeFirst(), wanted);
    }
    // A file made afterwards is reported after anything else the action
    // set off: that is all there is.
    QVERIFY(QxTest::writeFile(dir + QStringLiteral("/later.txt"), "later"));
    QTRY_VERIFY_WITH_TIMEOUT(!created.isEmpty(), kWait);
    // In the "hidden" row this also shows that .hidden was not reported, since its record would
    // come first.
    QCOMPARE(created.takeFirst(), (QList<QVariant>{dir, QStringLiteral("later.txt")}));
    // The sum covers all three spies, so a rename also announced as a creation or a deletion fails
    // here.
    QCOMPARE(created.size() + deleted.size() + renamed.size(), 0);
    FileSystemWatcher::removeWatchPath(dir);
}

void TestWatcher::notWatchedAnyMore_data()
{
    QTest::addColumn<bool>("all");
    QTest::newRow("one path removed") << false;
    QTest::newRow("all paths removed") << true;
}

void TestWatcher::notWatchedAnyMore()
{
    QFETCH(bool, all);
    const QString dir = m_root.filePath(QString::number(++m_next));
    QVERIFY(QDir().mkpath(dir));
    FileSystemWatcher::addWatchPath(dir);
    // This must come before the second folder is added, or removeAllWatchPaths() would drop that
    // one too.
    if (all)
        FileSystemWatcher::removeAllWatchPaths();
    else
        FileSystemWatcher::removeWatchPath(dir);

    // A folder still watched hears of a file made after the one in the
    // folder no longer watched; only that one is reported.
    const QString watched = m_root.filePath(QString::number(++m_next));
    QVERIFY(QDir().mkpath(watched));
    FileSystemWatcher::addWatchPath(watched);
    QSignalSpy created(FileSystemWatcher::getInstance(), &FileSystemWatcher::signalFileCreated);
    // The file in the unwatched folder is written first, so a wrong report of it would be expected
    // ahead of later.txt.
    QVERIFY(QxTest::writeFile(dir + QStringLiteral("/late.txt"), "late"));
    QVERIFY(QxTest::writeFile(watched + QStringLiteral("/later.txt"), "later"));
    QTRY_VERIFY_WITH_TIMEOUT(!created.isEmpty(), kWait);
    QCOMPARE(created.size(), 1);
    QCOMPARE(created.first(), (QList<QVariant>{watched, QStringLiteral("later.txt")}));
    FileSystemWatcher::removeWatchPath(watched);
}

QTEST_MAIN(TestWatcher)
#include "tst_watcher.moc"
