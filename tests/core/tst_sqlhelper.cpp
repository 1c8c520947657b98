/*
 * Runs SQLHelper against real SQLite files to pin down which settings init() accepts, what open()
 * prepares, how failures are reported and when a named connection is given up. One temporary
 * folder, one message recorder and one database counter serve the whole run. The recorder is
 * drained before each test, so a check on messages sees just what that test caused. Most tests
 * follow the same path: init() takes the settings, the first use opens the file, close() frees the
 * connection name. One test instead writes settings through Helper and reads them back, and the
 * last has several threads write to one file.
 */
#include "core/helper.h"
#include "core/loghelper.h"
#include "core/sqlhelper.h"
#include "tests/support/testsupport.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <unistd.h>
#include <thread>
#include <vector>

namespace {


// Plain, case-sensitive substring search. Callers use an empty result as proof that a message was
// not given, and the size to count how often it was.
QStringList matching(const QStringList& lines, const QString& part)
{
    QStringList out;
    for (const QString& line : lines)
        if (line.contains(part))
            out << line;
    return out;
}

// The exact spelling matters: initSettings() shows that "qsqlite" is held to the rules for server
// databases.
const QString kDriver = QStringLiteral("QSQLITE");

} // namespace

class TestSqlHelper : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole run, not for one test, so files of earlier tests and rows are still
    // there. Tests that need an empty database take a new path from newDatabasePath().
    QTemporaryDir m_tmp;
    std::unique_ptr<QxTest::MessageRecorder> m_messages;
    int m_dbCount = 0;

    // A fresh database file below the test's folder for each caller.
    QString newDatabasePath()
    {
        // The counter goes up first, so the paths run db1/library.db, db2/library.db and so on.
        // The dbN folder is not made here; opening the database has to create it.
        return m_tmp.filePath(QStringLiteral("db%1/library.db").arg(++m_dbCount));
    }

    // Passes no host, user or password and port 0, which init() accepts for this driver alone. The
    // file is opened later, by open() or by the first statement or transaction.
    bool initSqlite(SQLHelper& sql, const QString& name, const QString& path)
    {
        return sql.init(name, path, QString(), 0, QString(), QString(), kDriver);
    }

    // Gives the first column of the first row. A failed statement or an empty result gives an
    // invalid QVariant, which toInt() turns into 0. The helper's query stays on that row
    // afterwards, and the next exec() replaces it.
    QVariant scalar(SQLHelper& sql, const QString& statement, const QVariantList& values = {})
    {
        if (!sql.exec(statement, values))
            return {};
        QSqlQuery* q = sql.getSqlQuery();
        return q->next() ? q->value(0) : QVariant();
    }

    QString logText()
    {
        return QString::fromUtf8(QxTest::readFile(LogHelper::currentLogFile()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        // The path and the configuration have to be in place before the first test, since
        // failedStatement() reads its log line back from the file written here.
        LogHelper::setLogPath(m_tmp.filePath(QStringLiteral("logs")));
        LogHelper::LogConfig config;
        config.isRecord2File = true;
        config.logLevel = 0;
        config.isClear = false;
        QVERIFY(LogHelper::init(config));
        m_messages.reset(new QxTest::MessageRecorder);
    }

    void cleanupTestCase()
    {
        m_messages.reset();
    }

    void init()
    {
        // Throws away what earlier tests and rows left behind. Without it closeNeverOpened(),
        // which demands an empty list, would depend on the order of the tests.
        m_messages->take();
    }

    // The rows spell out the rule: connection name, database name and driver are required for all.
    // With exactly "QSQLITE" nothing more is looked at; any other driver also needs host, user,
    // password and a port from 1 to 65535.
    void initSettings_data()
    {
        QTest::addColumn<QString>("connectName");
        QTest::addColumn<QString>("databaseName");
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("driverType");
        QTest::addColumn<bool>("accepted");

        const QString c = QStringLiteral("conn");
        const QString d = QStringLiteral("/tmp/x.db");
        const QString h = QStringLiteral("127.0.0.1");
        const QString u = QStringLiteral("user");
        const QString p = QStringLiteral("secret");
        const QString lower = QStringLiteral("qsqlite");

        QTest::newRow("all empty") << QString() << QString() << QString() << 0 << QString()
                                   << QString() << QString() << false;
        QTest::newRow("no connection name") << QString() << d << h << 1 << u << p << kDriver << false;
        QTest::newRow("no database name") << c << QString() << h << 1 << u << p << kDriver << false;
        QTest::newRow("no driver") << c << d << h << 1 << u << p << QString() << false;
        QTest::newRow("sqlite needs nothing else")
            << c << d << QString() << 0 << QString() << QString() << kDriver << true;
        // The same port is refused in the server rows below; here it passes because SQLite has no
        // use for one.
        QTest::newRow("sqlite ignores a bad port")
            << c << d << QString() << 65536 << QString() << QString() << kDriver << true;
        // Not being spelled "QSQLITE", this driver falls under the server rules and fails for want
        // of a host. The server rows use the same name, which works because init() is judged
        // without opening anything.
        QTest::newRow("lower case is no shortcut")
            << c << d << QString() << 0 << QString() << QString() << lower << false;
        // The four port rows sit on both sides of each limit: 1 and 65535 pass, 0 and 65536 do
        // not.
        QTest::newRow("server port 1") << c << d << h << 1 << u << p << lower << true;
        QTest::newRow("server port 65535") << c << d << h << 65535 << u << p << lower << true;
        QTest::newRow("server port 0") << c << d << h << 0 << u << p << lower << false;
        QTest::newRow("server port 65536") << c << d << h << 65536 << u << p << lower << false;
        QTest::newRow("server without host") << c << d << QString() << 5432 << u << p << lower << false;
        QTest::newRow("server without user") << c << d << h << 5432 << QString() << p << lower << false;
        QTest::newRow("server without password")
            << c << d << h << 5432 << u << QString() << lower << false;
    }

    // A refused init keeps what an earlier one set.
    void initSettings()
    {
        QFETCH(QString, connectName);
        QFETCH(QString, databaseName);
        QFETCH(QString, hostName);
        QFETCH(int, port);
        QFETCH(QString, userName);
        QFETCH(QString, password);
        QFETCH(QString, driverType);
        QFETCH(bool, accepted);

        SQLHelper sql;
        // Gives the second init() something to lose. If a refusal overwrote the settings halfway,
        // the connection name would no longer be "earlier".
        QVERIFY(initSqlite(sql, QStringLiteral("earlier"), QStringLiteral("/tmp/earlier.db")));
        QCOMPARE(sql.init(connectName, databaseName, hostName, port, userName, password,
                          driverType),
                 accepted);
        QCOMPARE(sql.connectionName(), accepted ? connectName : QStringLiteral("earlier"));
    }

    // With no usable settings, both open() and exec() must return false and leave a message, so a
    // caller who ignored the result of init() still learns of it. The close() at the end must cope
    // with a connection that never came to be.
    void refusedInitFailsOnUse()
    {
        SQLHelper sql;
        QVERIFY(!sql.init(QStringLiteral("refused"), QString(), QString(), 0, QString(),
                          QString(), kDriver));
        QVERIFY(!sql.open());
        QVERIFY(!sql.errorMessage().isEmpty());
        QVERIFY(!sql.exec(QStringLiteral("SELECT 1")));
        QVERIFY(!sql.errorMessage().isEmpty());
        sql.close();
    }

    void openCreatesFolderInWalMode()
    {
        // Three levels of folders are missing. SQLite creates a database file but not its folders,
        // so open() has to make them first.
        const QString path = m_tmp.filePath(QStringLiteral("new/deeper/folder/library.db"));
        QVERIFY(!QFileInfo::exists(QFileInfo(path).path()));

        SQLHelper sql;
        QVERIFY(initSqlite(sql, QStringLiteral("wal"), path));
        QVERIFY2(sql.open(), qPrintable(sql.errorMessage()));
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(scalar(sql, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        // Unlike WAL mode, which is stored in the database file, the busy timeout belongs to one
        // connection and can be checked only through the helper that opened it. The value is in
        // milliseconds, so a locked database is retried for up to ten seconds.
        QCOMPARE(scalar(sql, QStringLiteral("PRAGMA busy_timeout")).toInt(), 10000);
        sql.close();
    }

    // A folder that cannot be made or written: a clear failure, nothing
    // created, and the wrapper still closes cleanly. A regular file in the
    // way stops even root; permissions cover an ordinary user too.
    void unusableDatabaseFolder_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("a file where the folder should be") << "blocker/sub/library.db" << false;
        QTest::newRow("folder without write permission") << "locked/library.db" << true;
    }

    void unusableDatabaseFolder()
    {
        QFETCH(QString, relative);
        QFETCH(bool, readOnlyFolder);
        // Both obstacles are set up for each row, and the row's path picks one. With "blocker" a
        // regular file, "blocker/sub" cannot be made; "locked" exists but refuses new files.
        QVERIFY(QxTest::writeFile(m_tmp.filePath(QStringLiteral("blocker")), "not a folder"));
        const QString locked = m_tmp.filePath(QStringLiteral("locked"));
        QDir().mkpath(locked);
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        // Permission bits do not hold root back, so the failure would not occur. The rights are
        // given back before QSKIP because QSKIP leaves the function at once.
        if (readOnlyFolder && ::geteuid() == 0) {
            QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("root writes into read-only folders; the row above covers the failure");
        }

        const QString path = m_tmp.filePath(relative);
        SQLHelper sql;
        QVERIFY(initSqlite(sql, QStringLiteral("unusable"), path));
        QVERIFY(!sql.open());
        QVERIFY(!sql.errorMessage().isEmpty());
        // exec() opens on demand, so it gets a second chance to create the file and must fail in
        // the same way.
        QVERIFY(!sql.exec(QStringLiteral("CREATE TABLE t(x)")));
        QVERIFY(!QFileInfo::exists(path));
        sql.close();
        // Without write permission, an ordinary user could not remove anything from this folder
        // when the temporary folder is cleaned up.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void failedStatement_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("driverText");

        QTest::newRow("syntax") << QStringLiteral("SELEC 1 FRM nowhere") << QVariantList()
                                << QStringLiteral("syntax error");
        // The statement passes through the error log. If it were used as a format string there,
        // "%s" and "%n" would be replaced or lost and the line would not match.
        QTest::newRow("missing table, percent signs kept")
            << QStringLiteral("SELECT '100% %s %n' FROM missing_table") << QVariantList()
            << QStringLiteral("no such table");
        // The id 1 is already in the table, so this statement is valid and fails only when it
        // runs, whereas the other two are rejected as SQL.
        QTest::newRow("bound, constraint")
            << QStringLiteral("INSERT INTO strict_t(id) VALUES (?)") << QVariantList{1}
            << QStringLiteral("UNIQUE constraint failed");
    }

    void failedStatement()
    {
        QFETCH(QString, statement);
        QFETCH(QVariantList, values);
        QFETCH(QString, driverText);

        SQLHelper sql;
        QVERIFY(initSqlite(sql, QStringLiteral("failing"), newDatabasePath()));
        QVERIFY(sql.exec(QStringLiteral("CREATE TABLE strict_t(id INTEGER PRIMARY KEY)")));
        QVERIFY(sql.exec(QStringLiteral("INSERT INTO strict_t(id) VALUES (1)")));
        // Drops whatever creating and filling the table produced, so the message found after the
        // failure can only come from the failing statement.
        m_messages->take();

        // Chooses between the two forms of exec(), so that plain and bound statements are both
        // shown to report their errors.
        const bool ok = values.isEmpty() ? sql.exec(statement) : sql.exec(statement, values);
        QVERIFY(!ok);
        QVERIFY2(sql.errorMessage().contains(driverText), qPrintable(sql.errorMessage()));
        QCOMPARE(sql.errorMessage(), sql.getSqlQuery()->lastError().text());
        QVERIFY(!m_messages->take().isEmpty()); // the diagnostic output got the failure

        // Expects a timestamp down to milliseconds, the level, the statement unchanged and one
        // trailing space. The statement is escaped because "(", "?" and "*" would act as pattern
        // signs. The multiline option lets ^ and $ match at each line, as the log holds the lines
        // of earlier tests too.
        const QRegularExpression line(
            QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}\\]\\[RERROR\\]sql Error:")
                + QRegularExpression::escape(statement) + QStringLiteral(" $"),
            QRegularExpression::MultilineOption);
        // On failure just the last 400 characters of the log are shown, which is where the newest
        // lines are.
        QVERIFY2(line.match(logText()).hasMatch(), qPrintable(logText().right(400)));
        sql.close();
    }

    void boundValuesStayVerbatim_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("quotes") << QStringLiteral("it's \"quoted\"");
        QTest::newRow("percent") << QStringLiteral("100% %s %n %d");
        // After C++ escaping, the value holds real backslashes followed by "n" and "0", not a line
        // break or a null character. They must not be turned into those on the way.
        QTest::newRow("backslashes") << QStringLiteral("C:\\path\\to\\n\\0");
        // Four-byte UTF-8 sequences, which QString holds as surrogate pairs. Splitting a pair
        // would damage the value.
        QTest::newRow("emoji") << QString::fromUtf8("scan \xF0\x9F\x98\x80 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
        QTest::newRow("chinese") << QString::fromUtf8("\xE6\x88\x91\xE7\x9A\x84\xE6\x96\x87\xE4\xBB\xB6");
        // Pasted into the SQL text, the quote would end the literal and the rest would drop the
        // table. As a bound value it is mere text, and the counts at the end show that the table
        // is still there.
        QTest::newRow("hostile") << QStringLiteral("x'); DROP TABLE t; --");
        QTest::newRow("empty") << QString(QLatin1String(""));
    }

    void boundValuesStayVerbatim()
    {
        QFETCH(QString, value);

        SQLHelper sql;
        QVERIFY(initSqlite(sql, QStringLiteral("bound"), newDatabasePath()));
        QVERIFY(sql.exec(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT NOT NULL)")));
        QVERIFY2(sql.exec(QStringLiteral("INSERT INTO t(v) VALUES (?)"), {value}),
                 qPrintable(sql.errorMessage()));
        // Taken before the next statement, because scalar() runs on the same query object and
        // would replace the result this id comes from.
        const QVariant id = sql.getSqlQuery()->lastInsertId();
        QVERIFY(id.isValid());

        QCOMPARE(scalar(sql, QStringLiteral("SELECT v FROM t WHERE id = ?"), {id}).toString(), value);
        // Binds the value in a comparison as well, so it must match what was stored inside SQLite
        // and not just look the same after the way back to QString.
        QCOMPARE(scalar(sql, QStringLiteral("SELECT count(*) FROM t WHERE v = ?"), {value}).toInt(), 1);
        QCOMPARE(scalar(sql, QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
        sql.close();
    }

    void transactionEnds_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::addColumn<int>("rowsAfter");
        QTest::newRow("commit keeps") << true << 2;
        QTest::newRow("rollback drops") << false << 0;
    }

    // The table is made and closed by another helper first, so the transaction is the first thing
    // the tested one does and it has to open the connection by itself.
    void transactionEnds()
    {
        QFETCH(bool, commit);
        QFETCH(int, rowsAfter);

        const QString path = newDatabasePath();
        {
            SQLHelper setup;
            QVERIFY(initSqlite(setup, QStringLiteral("setup"), path));
            QVERIFY(setup.exec(QStringLiteral("CREATE TABLE t(v INTEGER)")));
            setup.close();
        }

        SQLHelper sql;
        QVERIFY(initSqlite(sql, QStringLiteral("tx"), path));
        QVERIFY(sql.transaction()); // opens on demand
        QVERIFY(sql.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {1}));
        QVERIFY(sql.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {2}));
        QVERIFY(commit ? sql.commit() : sql.rollback());
        sql.close();

        // A second connection sees only what was committed to the file. The writer's own
        // connection would also see its uncommitted rows, which would prove nothing.
        SQLHelper reader;
        QVERIFY(initSqlite(reader, QStringLiteral("reader"), path));
        QCOMPARE(scalar(reader, QStringLiteral("SELECT count(*) FROM t")).toInt(), rowsAfter);
        reader.close();
    }

    // Calls close() in three states: before any init(), after an init() that was never followed by
    // a use, and again after a close. Each must be harmless and silent, and the second must still
    // forget the connection name.
    void closeNeverOpened()
    {
        SQLHelper sql;
        sql.close(); // nothing set at all
        QVERIFY(initSqlite(sql, QStringLiteral("never"), newDatabasePath()));
        sql.close();
        QVERIFY(sql.connectionName().isEmpty());
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("never")));
        QVERIFY(!sql.getSqlDatabase()->isValid());
        sql.close();
        QVERIFY(m_messages->take().isEmpty());
    }

    // A result still open at close must not leave the toolkit complaining
    // that the connection is in use, and the name must be free again.
    void closeReleasesConnection()
    {
        SQLHelper sql;
        QVERIFY(initSqlite(sql, QStringLiteral("release"), newDatabasePath()));
        QVERIFY(sql.exec(QStringLiteral("CREATE TABLE t(v)")));
        QVERIFY(sql.exec(QStringLiteral("INSERT INTO t VALUES (1), (2)")));
        QVERIFY(sql.exec(QStringLiteral("SELECT v FROM t")));
        // Steps to the first of two rows and stops there, so the result is unfinished and the
        // query still active when close() is called. Qt warns when a connection is removed while a
        // query uses it, so close() has to let go of the query first.
        QVERIFY(sql.getSqlQuery()->next());
        QVERIFY(sql.getSqlQuery()->isActive());

        sql.close();
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("release")));
        QVERIFY(!sql.getSqlDatabase()->isOpen());
        QVERIFY(sql.connectionName().isEmpty());
        const QStringList lines = m_messages->take();
        QVERIFY2(matching(lines, QStringLiteral("still in use")).isEmpty(), qPrintable(lines.join('\n')));
        QVERIFY2(matching(lines, QStringLiteral("already exists")).isEmpty(), qPrintable(lines.join('\n')));
    }

    // QSqlDatabase keeps its connections by name for the whole process, so two helpers with one
    // name meet in the same entry. The later one takes it over, with exactly one message, and from
    // then on it alone may remove it.
    void sameNameIsTakenOver()
    {
        const QString path = newDatabasePath();
        SQLHelper first;
        QVERIFY(initSqlite(first, QStringLiteral("shared"), path));
        QVERIFY(first.exec(QStringLiteral("CREATE TABLE t(v)")));
        // Leaves just the messages of the takeover, so that the count of one below is exact.
        m_messages->take();

        SQLHelper second;
        QVERIFY(initSqlite(second, QStringLiteral("shared"), path));
        QVERIFY(second.open());
        QVERIFY(matching(m_messages->take(), QStringLiteral("SQLHelper::open - connection \"shared\" "
                                                        "already exists, removing to avoid "
                                                        "duplication."))
                    .size()
                == 1);
        QVERIFY(second.exec(QStringLiteral("INSERT INTO t VALUES (1)")));

        // The earlier user closing up must not take the new owner's
        // connection with it.
        first.close();
        QVERIFY(QSqlDatabase::contains(QStringLiteral("shared")));
        QCOMPARE(scalar(second, QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
        second.close();
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("shared")));
    }

    // The part after the last "/" of the user's data path is appended to the stored name:
    // "/data/root/12345" turns "libconn" into "libconn12345". A path that ends in "/" or has none
    // adds nothing. A port that is no number, or is missing, is read as 0.
    void readDatabaseConfIni_data()
    {
        QTest::addColumn<QString>("userDataPath");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("connectName");
        QTest::addColumn<int>("expectedPort");

        QTest::newRow("user id from the last part")
            << QStringLiteral("/data/root/12345") << QStringLiteral("3306")
            << QStringLiteral("libconn12345") << 3306;
        QTest::newRow("port not a number") << QStringLiteral("/data/root/12345")
                                           << QStringLiteral("abc") << QStringLiteral("libconn12345") << 0;
        QTest::newRow("trailing separator") << QStringLiteral("/data/root/")
                                            << QStringLiteral("1") << QStringLiteral("libconn") << 1;
        QTest::newRow("no separator") << QStringLiteral("12345") << QString()
                                      << QStringLiteral("libconn") << 0;
    }

    void readDatabaseConfIni()
    {
        QFETCH(QString, userDataPath);
        QFETCH(QString, port);
        QFETCH(QString, connectName);
        QFETCH(int, expectedPort);

        // Sets up an install folder below the test's own. InitConf() has to come before the
        // writes, and the read after them, since the values take the way through the
        // configuration.
        QxTest::makeInstallFolder(m_tmp.filePath(QStringLiteral("install")));
        QVERIFY(Helper::InitConf());
        const QString group = QStringLiteral("SQLSet");
        QVERIFY(Helper::WriteConfIni(group, QStringLiteral("DB_ConnectName"), QStringLiteral("libconn")));
        QVERIFY(Helper::WriteConfIni(group, QStringLiteral("DB_DatabaseName"), QStringLiteral("/lib.db")));
        QVERIFY(Helper::WriteConfIni(group, QStringLiteral("DB_HostName"), QStringLiteral("localhost")));
        QVERIFY(Helper::WriteConfIni(group, QStringLiteral("DB_UserName"), QStringLiteral("reader")));
        QVERIFY(Helper::WriteConfIni(group, QStringLiteral("DB_Password"), QStringLiteral("pw")));
        QVERIFY(Helper::WriteConfIni(group, QStringLiteral("DB_Type"), kDriver));
        QVERIFY(Helper::WriteConfIni(group, QStringLiteral("DB_Port"), port));

        QVERIFY(Helper::ReadDatabaseConfIni(userDataPath));
        const DataBaseInfo* info = Helper::getCurrectDataBaseInfo();
        // Asking twice gives the same pointer: callers share one object and do not get a copy
        // each.
        QCOMPARE(info, Helper::getCurrectDataBaseInfo());
        QCOMPARE(info->connectName, connectName);
        // The two parts are simply joined, and the slash comes from the stored "/lib.db". For the
        // row with the trailing separator this makes "/data/root//lib.db".
        QCOMPARE(info->databaseName, userDataPath + QStringLiteral("/lib.db"));
        QCOMPARE(info->hostName, QStringLiteral("localhost"));
        QCOMPARE(info->userName, QStringLiteral("reader"));
        QCOMPARE(info->password, QStringLiteral("pw"));
        QCOMPARE(info->driverType, kDriver);
        QCOMPARE(info->port, expectedPort);
    }

    // Workers on different threads open their connections at the same moment
    // against one file; none may replace another's connection or lose a row.
    void concurrentConnections()
    {
        constexpr int kThreads = 8;
        constexpr int kRows = 40;
        const QString path = newDatabasePath();
        {
            SQLHelper setup;
            QVERIFY(initSqlite(setup, QStringLiteral("setup"), path));
            QVERIFY(setup.exec(QStringLiteral("CREATE TABLE t(worker INTEGER, n INTEGER)")));
            setup.close();
        }
        m_messages->take();

        // A simple barrier: each worker counts it down once its helper is set up, then spins until
        // it reaches 0. That makes the eight open() calls start nearly together instead of one
        // after the other.
        std::atomic<int> waiting{kThreads};
        std::atomic<int> failures{0};
        QMutex namesMutex;
        QStringList names;
        QStringList errors;
        std::vector<std::thread> threads;
        for (int w = 0; w < kThreads; ++w) {
            // The worker number is captured by value because the loop goes on changing w while the
            // threads run; the shared objects are captured by reference and outlive the threads.
            // Each thread builds its own helper, as Qt allows a connection to be used only in the
            // thread that created it.
            threads.emplace_back([&, w] {
                SQLHelper sql;
                const QString name = QStringLiteral("worker") + SQLHelper::uniqueSuffix();
                sql.init(name, path, QString(), 0, QString(), QString(), kDriver);
                --waiting;
                while (waiting.load() > 0)
                    std::this_thread::yield();
                bool ok = sql.open();
                // Stops at the first failure, so the error collected below belongs to the insert
                // that failed. SQLite lets one writer in at a time; the others wait within the
                // busy timeout.
                for (int i = 0; ok && i < kRows; ++i)
                    ok = sql.exec(QStringLiteral("INSERT INTO t(worker, n) VALUES (?, ?)"), {w, i});
                // Guards the two shared lists. It is held to the end of the lambda, so the workers
                // also close their connections one by one.
                QMutexLocker lock(&namesMutex);
                names << name;
                if (!ok) {
                    ++failures;
                    errors << sql.errorMessage();
                }
                sql.close();
            });
        }
        // All threads must have ended before the lists are read below without the mutex.
        for (std::thread& t : threads)
            t.join();

        QVERIFY2(failures == 0, qPrintable(errors.join('\n')));
        // A set drops duplicates, so eight entries are left only if each call of uniqueSuffix()
        // gave a different text.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), kThreads);
        const QStringList lines = m_messages->take();
        QVERIFY2(matching(lines, QStringLiteral("already exists, removing")).isEmpty(),
                 qPrintable(lines.join('\n')));

        SQLHelper reader;
        QVERIFY(initSqlite(reader, QStringLiteral("count"), path));
        QCOMPARE(scalar(reader, QStringLiteral("SELECT count(*) FROM t")).toInt(), kThreads * kRows);
        // The total of 320 alone could hide a lost row behind a doubled one. As n stays below
        // 1000, worker * 1000 + n is unique for each pair, for example 3007 for worker 3 and n 7,
        // so 320 distinct values mean that every row arrived once.
        QCOMPARE(scalar(reader, QStringLiteral("SELECT count(DISTINCT worker * 1000 + n) FROM t")).toInt(),
                 kThreads * kRows);
        reader.close();
    }
};

QTEST_MAIN(TestSqlHelper)
#include "tst_sqlhelper.moc"
