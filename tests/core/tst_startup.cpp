// Start-up of the main program as a user sees it: real processes from the
// staged installation, one home folder per case.
#include "accounts/loginwechatwidget.h"
#include "core/helper.h"
#include "mainwindow/initwidget.h"
#include "mainwindow/startup.h"
#include "platform/localsocketname.h"
#include "platform/processlist.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>
#include <signal.h>

namespace {

// These lines are matched against the program's stderr with contains(), so a change of wording in
// the program has to be repeated here.
const char kSecondCopyLine[] = "Another instance is already running. Activating its window and exit.";
const char kActivatedLine[] = "Another copy was started: bringing the first window to the front.";
const char kWaitingLine[] = "Another copy is ending: waiting for it.";

// The staged program in an install folder of this run's own, under a name of
// its own: a copy named "Quorlix" would take the user's running program (or
// another test run's copy) for its first copy.
QString stagedProgram()
{
    // Both statics are set up by the first call, so the program is copied once and later calls
    // return the same path. With an invalid folder the path is empty, which initTestCase()
    // rejects.
    static QTemporaryDir install;
    static const QString program = install.isValid() ? QxTest::stagedInstallCopy(install.path()) : QString();
    return program;
}

// Polls until check() holds or timeoutMs passed, keeping events flowing.
template <typename Check>
bool waitFor(Check check, int timeoutMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    // check() is asked before the clock, so a condition that already holds succeeds at once. The
    // clock is read between polls, so a slow check can run past timeoutMs.
    while (!check()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // QProcess learns of exits through the event loop; a plain sleep here would leave state()
        // at Running after the process has ended.
        QTest::qWait(25);
    }
    return true;
}

// Ties one started process to a scope: a failed QVERIFY returns early from the case, and the
// destructor still ends the process.
class Copy
{
public:
    // An extraEnv entry with an equals sign sets a variable, a bare name removes it. A failed
    // start does not show here; the cases find out through waitForStarted() or a later check.
    Copy(const QString& program, const QString& home, const QStringList& extraEnv = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const QString& entry : extraEnv) {
            // Split at the first equals sign: "LANG=de_DE.UTF-8" gives eq 4, name "LANG", value
            // "de_DE.UTF-8". The value may hold further equals signs.
            const int eq = entry.indexOf(QLatin1Char('='));
            if (eq < 0)
                env.remove(entry);
            else
                env.insert(entry.left(eq), entry.mid(eq + 1));
        }
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(program, QStringList());
    }
    ~Copy()
    {
        // A killed copy cannot tidy up, so its socket file may remain until init() removes it. The
        // wait lets the process end before QProcess itself is destroyed.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Reading empties QProcess's buffer, so the pieces are collected in errors. Repeated calls, as
    // in the polling loops, therefore return everything printed so far.
    QByteArray stderrText()
    {
        errors += process.readAllStandardError();
        return errors;
    }
    // SIGKILL cannot be caught, so the program has no chance to remove its socket file. Call this
    // only while the process runs: processId() is 0 otherwise, and kill() with 0 signals the
    // caller's whole process group.
    void hardKill()
    {
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished(5000);
    }

    QProcess process;
    QByteArray errors;
};

// Made from the program name, not from the home folder, so cases with different homes still look
// at the same path.
QString socketPath()
{
    return LocalSocketName::forProgram(QxTest::testProgramName());
}

// Tells only that the file exists. A file left by a dead copy counts too, so cases that must know
// whether somebody answers use LocalSocketName::knock().
bool listenerUp()
{
    return QFileInfo::exists(socketPath());
}

// Returns an empty string for a missing file as well as for a missing key, so a caller can poll it
// while the program is still starting.
QString userSetting(const QString& home, const QString& key)
{
    const QString path = home + QStringLiteral("/Documents/Quorlix/config/lastUserSetting.ini");
    if (!QFileInfo::exists(path))
        return QString();
    QSettings s(path, QSettings::IniFormat);
    return s.value(key).toString();
}

} // namespace

// QtTest runs the private slots in the order declared here, with init() before each case and each
// data row. Some cases start several processes, all under the name that stagedProgram() gave them.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void secondStartActivatesFirstAndExits();
    void staleSocketIsTakenOver();
    void executableNameMatchesWithoutCase();
    void copiesStartedTogetherLeaveOneRunning();
    void copyWindingDownIsWaitedFor_data();
    void copyWindingDownIsWaitedFor();
    void languageChoiceOnFirstStart_data();
    void languageChoiceOnFirstStart();
    void newerVersion_data();
    void newerVersion();
    void checkConfigSyncsVersions();

private:
    // Shared by most cases, so settings written by one copy are there for the next.
    // languageChoiceOnFirstStart() makes its own folder per row because it needs a true first
    // start.
    QTemporaryDir m_home;
    // A process named like the installed program, as when the person running
    // the tests has Quorlix open: the copies started here must not take it
    // for their first copy.
    QTemporaryDir m_userInstall;
    // Declared after m_userInstall so that it is destroyed first, before the folder holding its
    // executable is removed.
    QProcess m_usersOwnCopy;
};

void TestStartup::initTestCase()
{
    // The first window built here holds the WeChat page; the offscreen
    // platform has no GL for its browser engine.
    LoginWeChatWidget::setWebViewEnabled(false);
    QVERIFY2(QFileInfo(stagedProgram()).isExecutable(), qPrintable(stagedProgram()));
    QVERIFY(m_home.isValid());

    QVERIFY(m_userInstall.isValid());
    const QString usersProgram = m_userInstall.filePath(QStringLiteral("Quorlix"));
    // A renamed sleep carries the program's name in the process list and does nothing else. Its
    // 3600 seconds are meant to outlast the run; cleanupTestCase() ends it.
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), usersProgram));
    QFile(usersProgram).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_usersOwnCopy.start(usersProgram, {QStringLiteral("3600")});
    QVERIFY(m_usersOwnCopy.waitForStarted());
}

void TestStartup::cleanupTestCase()
{
    m_usersOwnCopy.kill();
    m_usersOwnCopy.waitForFinished(5000);
}

// Without this, listenerUp() could be true before the copy under test has listened at all.
void TestStartup::init()
{
    // Earlier cases may leave a socket file behind on purpose.
    QFile::remove(socketPath());
}

void TestStartup::secondStartActivatesFirstAndExits()
{
    Copy first(stagedProgram(), m_home.path());
    QVERIFY(first.process.waitForStarted());
    // The second copy is started only after this, so it meets a first copy that can already be
    // reached.
    QVERIFY2(waitFor(listenerUp), "the first copy never listened");

    Copy second(stagedProgram(), m_home.path());
    QX_VERIFY_CLEAN_END(second.process, 20000);
    QVERIFY(second.stderrText().contains(kSecondCopyLine));

    // The message crosses from one process to another, so it may arrive after the second copy has
    // ended; hence the polling.
    QVERIFY2(waitFor([&] { return first.stderrText().contains(kActivatedLine); }),
             first.stderrText().constData());
    QCOMPARE(first.process.state(), QProcess::Running);
}

void TestStartup::staleSocketIsTakenOver()
{
    {
        Copy crashed(stagedProgram(), m_home.path());
        QVERIFY(waitFor(listenerUp));
        crashed.hardKill();
    }
    // These two checks establish the starting point: the file is there, yet nobody answers behind
    // it.
    QVERIFY2(listenerUp(), "a killed copy leaves its socket file behind");
    QVERIFY(!LocalSocketName::knock(socketPath(), 500));

    Copy next(stagedProgram(), m_home.path());
    QVERIFY(next.process.waitForStarted());
    // listenerUp() would be true at once because of the old file, so only a knock proves a new
    // listener.
    QVERIFY2(waitFor([] { return LocalSocketName::knock(socketPath(), 500); }),
             "the next start did not listen again");
    // No further copy was started: the successful knock above is what makes the program report an
    // activation.
    QVERIFY(waitFor([&] { return next.stderrText().contains(kActivatedLine); }));
    QCOMPARE(next.process.state(), QProcess::Running);
}

void TestStartup::executableNameMatchesWithoutCase()
{
    QTemporaryDir elsewhere;
    const QString upper = elsewhere.filePath(QxTest::testProgramName().toUpper());
    const QString other = elsewhere.filePath(QxTest::testProgramName() + QLatin1Char('2'));
    QVERIFY(QFile::copy(stagedProgram(), upper));
    QVERIFY(QFile::copy(stagedProgram(), other));

    {
        // Same name in another case: a copy of ours. It started first, so
        // ours gives way however far the other has come.
        Copy running(upper, m_home.path());
        // Waiting for the start fixes which of the two is older before ours is launched.
        QVERIFY(running.process.waitForStarted());
        Copy mine(stagedProgram(), m_home.path());
        QX_VERIFY_CLEAN_END(mine.process, 20000);
        QVERIFY(mine.stderrText().contains(kSecondCopyLine));
    }
    // The copy killed at the end of the block above may have left a socket file, which would
    // satisfy listenerUp() below too early.
    QFile::remove(socketPath());
    {
        // Another name: not a copy, so ours keeps running.
        Copy running(other, m_home.path());
        QVERIFY(running.process.waitForStarted());
        Copy mine(stagedProgram(), m_home.path());
        QVERIFY2(waitFor(listenerUp), "ours never listened");
        QCOMPARE(mine.process.state(), QProcess::Running);
        QVERIFY(!mine.stderrText().contains(kSecondCopyLine));
        QCOMPARE(running.process.state(), QProcess::Running);
    }
}

void TestStartup::copiesStartedTogetherLeaveOneRunning()
{
    // Started one right after another, long before any of them has looked
    // for the others: each copy sees the rest, the oldest keeps running and
    // every later one gives way to it.
    std::vector<std::unique_ptr<Copy>> copies;
    for (int i = 0; i < 3; ++i) {
        copies.push_back(std::make_unique<Copy>(stagedProgram(), m_home.path()));
        QVERIFY(copies.back()->process.waitForStarted());
    }

    const auto finished = [&] {
        return std::count_if(copies.begin(), copies.end(),
                             [](const auto& c) { return c->process.state() == QProcess::NotRunning; });
    };
    // Exactly two must end. If all three gave way to each other the count would reach 3 and this
    // would run into its timeout.
    QVERIFY2(waitFor([&] { return finished() == 2; }, 30000), "the later copies did not give way");
    QVERIFY2(waitFor(listenerUp), "the remaining copy never listened");
    for (auto& copy : copies) {
        if (copy->process.state() == QProcess::NotRunning) {
            QX_VERIFY_CLEAN_END(copy->process, 0);
            QVERIFY(copy->stderrText().contains(kSecondCopyLine));
        }
    }
    // Counted again after the listener came up, to show that the remaining copy did not quit late.
    QCOMPARE(finished(), 2);
}

void TestStartup::copyWindingDownIsWaitedFor_data()
{
    QTest::addColumn<bool>("itsOwnMark"); // or one left by an earlier copy
    QTest::newRow("its main window closed") << true;
    QTest::newRow("a mark of an earlier copy") << false;
}

// A copy whose main window was closed is still ending (its jobs stop within
// their bound): a start meanwhile must not give way to a window that is
// gone, but open its own once that copy has ended. A mark that names
// another process means nothing.
void TestStartup::copyWindingDownIsWaitedFor()
{
    QFETCH(bool, itsOwnMark);
    QTemporaryDir elsewhere;
    const QString ending = elsewhere.filePath(QxTest::testProgramName());
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), ending));
    QFile(ending).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess endingCopy;
    endingCopy.start(ending, {QStringLiteral("3600")});
    QVERIFY(endingCopy.waitForStarted());
    // A failed check returns from the case at once, and without the guard the sleeping process
    // would live on.
    const auto endIt = qScopeGuard([&endingCopy] {
        endingCopy.kill();
        endingCopy.waitForFinished(5000);
    });
    ProcessList::Entry entry;
    for (const ProcessList::Entry& process : ProcessList::currentUserProcesses()) {
        // Copies the entry out of the list because its start time is needed below. If the pid is
        // not found, entry keeps its initial pid and the check after the loop fails.
        if (process.pid == endingCopy.processId())
            entry = process;
    }
    QVERIFY(entry.pid > 0);
    const QString markPath = endingMarkPath(QxTest::testProgramName());
    QVERIFY(!markPath.isEmpty());
    const auto removeMark = qScopeGuard([&markPath] { QFile::remove(markPath); });
    // The mark reads "pid startTicks". For pid 4242 started at tick 9000 the first row writes
    // "4242 9000"; the second writes "4242 9001", the same pid with another start time, which must
    // not count as this process.
    QVERIFY(QxTest::writeFile(markPath, QByteArray::number(entry.pid) + ' '
                                            + QByteArray::number(entry.startTicks + (itsOwnMark ? 0 : 1)) + '\n'));

    Copy next(stagedProgram(), m_home.path());
    // With a mark that does not fit, the sleeping process counts as an ordinary running copy, so
    // the new start gives way to it.
    if (!itsOwnMark) {
        QX_VERIFY_CLEAN_END(next.process, 20000);
        QVERIFY(next.stderrText().contains(kSecondCopyLine));
        return;
    }
    QVERIFY2(waitFor([&] { return next.stderrText().contains(kWaitingLine); }, 30000), next.stderrText().constData());
    QCOMPARE(next.process.state(), QProcess::Running);
    // While it waits, the new copy must not have opened its socket; init() had removed any older
    // file.
    QVERIFY(!listenerUp());

    endingCopy.kill();
    QVERIFY(endingCopy.waitForFinished(5000));
    QVERIFY2(waitFor(listenerUp, 30000), "the next start never listened");
    QCOMPARE(next.process.state(), QProcess::Running);
    QVERIFY(!next.stderrText().contains(kSecondCopyLine));
}

void TestStartup::languageChoiceOnFirstStart_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");

    QTest::newRow("chinese system") << "zh_CN.UTF-8" << "" << "CN.qm";
    QTest::newRow("german system takes english") << "de_DE.UTF-8" << "" << "EN.qm";
    QTest::newRow("english system") << "en_US.UTF-8" << "" << "EN.qm";
    // The stored choice wins over the system language: zh_CN alone would give CN.qm, as in the
    // first row.
    QTest::newRow("earlier choice kept") << "zh_CN.UTF-8" << "EN.qm" << "EN.qm";
}

void TestStartup::languageChoiceOnFirstStart()
{
    QFETCH(QString, lang);
    QFETCH(QString, stored);
    QFETCH(QString, expected);

    QTemporaryDir home;
    const QString settings = home.path() + QStringLiteral("/Documents/Quorlix/config/lastUserSetting.ini");
    if (!stored.isEmpty())
        QVERIFY(QxTest::writeFile(settings, "[Languages]\nlanguage=" + stored.toUtf8() + "\n"));

    // The three bare names are removed from the environment because they could override LANG, and
    // the result would then depend on the tester's own locale.
    Copy copy(stagedProgram(), home.path(),
              {QStringLiteral("LC_ALL"), QStringLiteral("LC_MESSAGES"), QStringLiteral("LANGUAGE"),
               QStringLiteral("LANG=") + lang});
    QVERIFY(copy.process.waitForStarted());
    // The first window records the installed version once it is shown, which
    // is after the language step.
    QVERIFY2(waitFor([&] { return !userSetting(home.path(), QStringLiteral("VersionNumber/version")).isEmpty(); }),
             copy.stderrText().constData());
    QCOMPARE(userSetting(home.path(), QStringLiteral("Languages/language")), expected);
    QVERIFY(QFileInfo::exists(home.path() + QStringLiteral("/Documents/Quorlix/data/userdata.ini")));
    QVERIFY(waitFor(listenerUp));
}

void TestStartup::newerVersion_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("install");
    QTest::addColumn<QString>("expected");

    QTest::newRow("same") << "1.2.3" << "1.2.3" << "1.2.3";
    QTest::newRow("install newer") << "1.2.3" << "1.3.0" << "1.3.0";
    QTest::newRow("user newer") << "2.0" << "1.9.9" << "2.0";
    // As text "1.10.0" sorts before "1.9.0", since '1' is less than '9'; by number 10 is greater
    // than 9.
    QTest::newRow("numbers not text") << "1.10.0" << "1.9.0" << "1.10.0";
    // The versions are equal, and the result keeps the user's spelling "1.2" rather than "1.2.0".
    QTest::newRow("missing part is zero") << "1.2" << "1.2.0" << "1.2";
    QTest::newRow("leading v ignored, kept in result") << "v1.0" << "V1.1" << "V1.1";
    QTest::newRow("no user version") << "" << "1.0.0" << "1.0.0";
    QTest::newRow("no install version") << "1.0.0" << "" << "1.0.0";
    QTest::newRow("both empty") << "" << "" << "";
    QTest::newRow("non-number part is zero") << "1.x" << "1.1" << "1.1";
}

void TestStartup::newerVersion()
{
    QFETCH(QString, user);
    QFETCH(QString, install);
    QFETCH(QString, expected);
    QCOMPARE(InitWidget::newerVersion(user, install), expected);
}

void TestStartup::checkConfigSyncsVersions()
{
    QTemporaryDir install;
    QxTest::makeInstallFolder(install.path());
    QVERIFY(Helper::InitConf());
    // The install says 1.4.0 and the user file 1.2.0, so the first checkConfig() raises the user's
    // entry and leaves the install's alone.
    QVERIFY(Helper::WriteConfIni(QStringLiteral("Describe"), QStringLiteral("VersionNumber"), QStringLiteral("1.4.0")));
    QVERIFY(Helper::WriteUserSettingConfIni(QStringLiteral("VersionNumber"), QStringLiteral("version"), QStringLiteral("1.2.0")));

    InitWidget window;
    window.checkConfig();
    QCOMPARE(Helper::ReadUserSettingConfIni(QStringLiteral("VersionNumber"), QStringLiteral("version")), QStringLiteral("1.4.0"));
    QCOMPARE(Helper::ReadConfIni(QStringLiteral("Describe"), QStringLiteral("VersionNumber")), QStringLiteral("1.4.0"));

    // Now the user file is ahead with 2.0.0, and the same window must carry the version the other
    // way, into the install configuration.
    QVERIFY(Helper::WriteUserSettingConfIni(QStringLiteral("VersionNumber"), QStringLiteral("version"), QStringLiteral("2.0.0")));
    window.checkConfig();
    QCOMPARE(Helper::ReadConfIni(QStringLiteral("Describe"), QStringLiteral("VersionNumber")), QStringLiteral("2.0.0"));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
