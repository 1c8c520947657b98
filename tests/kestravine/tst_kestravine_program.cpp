#include "kestravine/lhtwaingrabbermodel.h"
#include "kestravine/launchline.h"
#include "tests/kestravine/kestravinefixtures.h"
#include "tests/support/testsupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <csignal>
#include <signal.h>

// The installed program started the way the main program starts it: one
// argument with the target folder and the language. Unattended, it scans
// from SANE's test backend and ends; a second copy is refused. Also the
// launch line's rules, and the grabber library installed beside it.
class TestKestravineProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { delete m_config; }
    void init();
    void cleanup();
    void launchLine_data();
    void launchLine();
    void launchLineCarriesAnyFolder_data();
    void launchLineCarriesAnyFolder();
    void scansIntoTheFolderAndEnds_data();
    void scansIntoTheFolderAndEnds();
    void secondCopyIsRefused();
    void endedFromOutside_data();
    void endedFromOutside();
    void nextCopyRunsRightAfterOneEnded_data();
    void nextCopyRunsRightAfterOneEnded();
    void runConfigurationOffersTheTestDevice_data();
    void runConfigurationOffersTheTestDevice();
    void grabberBridge();
    void grabberBridgeWithoutLibrary();

private:
    QString program() const;
    QProcess* start(const QString& folder, const QByteArray& unattended, const QString& extra = QString(),
                    bool captureErrors = false, bool hangAtExit = false, const QString& listingMs = QString());

    SaneTestConfig* m_config = nullptr;
    QTemporaryDir* m_folder = nullptr;
    QList<QProcess*> m_processes;
};

void TestKestravineProgram::initTestCase()
{
    // SANE reads where its configuration is once per process (the grabber
    // library runs in this one): one folder for the whole run.
    m_config = new SaneTestConfig;
    QVERIFY(m_config->isValid());
    QVERIFY2(QFileInfo(program()).isExecutable(), qPrintable(program()));
}

void TestKestravineProgram::init()
{
    m_config->write();
    m_folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/My Scans.prog-XXXXXX"));
    QVERIFY(m_folder->isValid());
}

void TestKestravineProgram::cleanup()
{
    for (QProcess* p : m_processes) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(30000);
        }
        delete p;
    }
    m_processes.clear();
    delete m_folder;
    m_folder = nullptr;
}

QString TestKestravineProgram::program() const
{
    return QxTest::stageDir() + QStringLiteral("/Kestravine/Kestravine");
}

QProcess* TestKestravineProgram::start(const QString& folder, const QByteArray& unattended, const QString& extra,
                                       bool captureErrors, bool hangAtExit, const QString& listingMs)
{
    auto* process = new QProcess;
    m_processes << process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!unattended.isEmpty())
        env.insert(QStringLiteral("KESTRAVINE_UNATTENDED_SCAN"), QString::fromUtf8(unattended));
    if (hangAtExit)
        env.insert(QStringLiteral("KESTRAVINE_TEST_HANG_AT_EXIT"), QStringLiteral("1"));
    if (!listingMs.isEmpty())
        env.insert(QStringLiteral("KESTRAVINE_TEST_LISTING_MS"), listingMs);
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(captureErrors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(program(), {LaunchLine::compose(folder, QStringLiteral("EN")) + extra});
    return process;
}

void TestKestravineProgram::launchLine_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("language");
    QTest::newRow("no argument") << QStringList() << "/docs" << "CN";
    QTest::newRow("the main program's line") << QStringList{"path~/Users/a/My Scans;language~EN"} << "/Users/a/My Scans" << "EN";
    QTest::newRow("split at the blank") << QStringList{"path~/Users/a/My", "Scans;language~EN"} << "/Users/a/My Scans" << "EN";
    QTest::newRow("keys in any case") << QStringList{"PATH~/x;Language~EN"} << "/x" << "EN";
    QTest::newRow("language kept as written") << QStringList{"language~cn"} << "" << "cn";
    QTest::newRow("unknown piece ignored") << QStringList{"path~/a;b;language~EN"} << "/a" << "EN";
    QTest::newRow("value after the first tilde") << QStringList{"path~/a~b"} << "/a~b" << "";
    QTest::newRow("key inside a word") << QStringList{"xpath~/a"} << "/a" << "";
    QTest::newRow("empty pieces") << QStringList{";;path~/a;;"} << "/a" << "";
    QTest::newRow("later wins") << QStringList{"path~/a;path~/b"} << "/b" << "";
    QTest::newRow("no path at all") << QStringList{"language~EN;colour~red"} << "" << "EN";
    QTest::newRow("coded folder") << QStringList{"pathcoded~%2Fa%3Bb%20c;language~EN"} << "/a;b c" << "EN";
    QTest::newRow("coded key in any case") << QStringList{"PathCoded~%2Fx;language~CN"} << "/x" << "CN";
    QTest::newRow("coded UTF-8") << QStringList{"pathcoded~%2F%E6%95%B0%E6%8D%AE"} << "/数据" << "";
    QTest::newRow("plain and coded: later wins") << QStringList{"path~/a;pathcoded~%2Fb"} << "/b" << "";
}

void TestKestravineProgram::launchLineCarriesAnyFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("localCodec"); // of the arguments
    QTest::addColumn<bool>("plain");
    QTest::newRow("plain") << "/Users/a/My Scans" << QByteArray("UTF-8") << true;
    QTest::newRow("blanks at the ends") << " /lead/two  blanks " << QByteArray("UTF-8") << true;
    QTest::newRow("equals and quotes") << "/d=1/\"q\" 'x'/My Scans" << QByteArray("UTF-8") << true;
    QTest::newRow("tildes, percent, keys") << "/a~b/%41/pathcoded~x/language~EN" << QByteArray("UTF-8") << true;
    QTest::newRow("non-ASCII") << "/数据/用户 1/My Scans" << QByteArray("UTF-8") << true;
    QTest::newRow("semicolon") << "/data;root/u/My Folder/My Scans" << QByteArray("UTF-8") << false;
    QTest::newRow("semicolon and the rest") << "/a;b=c/\"数据\" ~;/%3B/x y" << QByteArray("UTF-8") << false;
    QTest::newRow("non-ASCII, Latin-1 arguments") << "/数据/Ä/My Scans" << QByteArray("ISO-8859-1") << false;
    QTest::newRow("Latin-1 that Latin-1 carries") << "/Ä/My Scans" << QByteArray("ISO-8859-1") << true;
}

// The argument the main program composes gives the scanner program back the
// folder and the language, whatever the folder holds; a folder the plain
// form carries keeps it.
void TestKestravineProgram::launchLineCarriesAnyFolder()
{
    QFETCH(QString, folder);
    QFETCH(QByteArray, localCodec);
    QFETCH(bool, plain);
    QTextCodec* own = QTextCodec::codecForLocale();
    const auto restore = qScopeGuard([own] { QTextCodec::setCodecForLocale(own); });
    QTextCodec::setCodecForLocale(QTextCodec::codecForName(localCodec));
    for (const QString& language : {QStringLiteral("CN"), QStringLiteral("EN")}) {
        const QString argument = LaunchLine::compose(folder, language);
        QCOMPARE(argument.startsWith(QStringLiteral("path~") + folder + QLatin1Char(';')), plain);
        // Through the 8-bit encoding of the process's arguments and back.
        const QString received = QString::fromLocal8Bit(argument.toLocal8Bit());
        const LaunchLine line = LaunchLine::parse({received}, QStringLiteral("/docs"));
        QCOMPARE(line.path, folder);
        QCOMPARE(line.language, language);
        QVERIFY(line.ignored.isEmpty());
    }
}

void TestKestravineProgram::launchLine()
{
    QFETCH(QStringList, words);
    QFETCH(QString, path);
    QFETCH(QString, language);
    const LaunchLine line = LaunchLine::parse(words, QStringLiteral("/docs"));
    QCOMPARE(line.path, path);
    QCOMPARE(line.language, language);
}

void TestKestravineProgram::scansIntoTheFolderAndEnds_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("subFolder"); // of the target folder, for its name
    QTest::addColumn<bool>("hangAtExit");   // its teardown waits for good
    QTest::newRow("flatbed") << QByteArray("1") << QString() << 1 << QString() << false;
    QTest::newRow("feeder of ten") << QByteArray("Automatic Document Feeder") << QString() << 10 << QString() << false;
    QTest::newRow("unknown keys ignored") << QByteArray("1") << QStringLiteral(";colour~red;;x") << 1 << QString()
                                          << false;
    QTest::newRow("folder with ; = quotes, blanks, Chinese")
        << QByteArray("1") << QString() << 1 << QStringLiteral("data;root=\"1\" 'x' 数据;") << false;
    QTest::newRow("flatbed, the teardown hangs") << QByteArray("1") << QString() << 1 << QString() << true;
    QTest::newRow("feeder of ten, the teardown hangs")
        << QByteArray("Automatic Document Feeder") << QString() << 10 << QString() << true;
}

void TestKestravineProgram::scansIntoTheFolderAndEnds()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, extra);
    QFETCH(int, pages);
    QFETCH(QString, subFolder);
    QFETCH(bool, hangAtExit);
    const QDir target(subFolder.isEmpty() ? m_folder->path() : m_folder->filePath(subFolder));
    QVERIFY(QDir().mkpath(target.path()));
    QProcess* process = start(target.path(), source, extra, false, hangAtExit);
    QVERIFY(process->waitForFinished(120000));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);
    // Complete once the process has ended: every page reads as an image.
    const QStringList files = pageFiles(target.path());
    QCOMPARE(files.size(), pages);
    for (const QString& name : files)
        QVERIFY2(!QImage(target.filePath(name)).isNull(), qPrintable(name));
    QVERIFY(partialFiles(target.path()).isEmpty());
    // The language the dialog came up in, for the main program's next start.
    QSettings settings(QxTest::homeDir() + QStringLiteral("/Documents/Quorlix/config/lastUserSetting.ini"),
                       QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("Languages/language")).toString(), QStringLiteral("EN.qm"));
}

void TestKestravineProgram::secondCopyIsRefused()
{
    QProcess* first = start(m_folder->path(), QByteArray(), QString(), true);
    // The first copy logs its arguments once it holds the guard.
    QByteArray said;
    QVERIFY(QTest::qWaitFor([&]() {
        said += first->readAllStandardError();
        return said.contains("argc =") || first->state() == QProcess::NotRunning;
    }, 60000));
    QVERIFY2(said.contains("argc ="), said.constData());
    QProcess* second = start(m_folder->path(), QByteArray("1"));
    QVERIFY(second->waitForFinished(60000));
    QCOMPARE(second->exitCode(), 255);
    QCOMPARE(first->state(), QProcess::Running);
    QVERIFY(pageFiles(m_folder->path()).isEmpty());

    // Killed, as the main program stops a running copy: the next copy runs.
    first->kill();
    QVERIFY(first->waitForFinished(30000));
    QProcess* third = start(m_folder->path(), QByteArray("1"));
    QVERIFY(third->waitForFinished(120000));
    QCOMPARE(third->exitStatus(), QProcess::NormalExit);
    QCOMPARE(third->exitCode(), 0);
    QCOMPARE(pageFiles(m_folder->path()).size(), 1);
}

void TestKestravineProgram::endedFromOutside_data()
{
    QTest::addColumn<QByteArray>("source");  // of the unattended scan; empty: the dialog waits for the user
    QTest::addColumn<QString>("listingMs");  // how long a device listing takes; empty: as SANE takes
    QTest::addColumn<int>("pagesFirst");     // named before it is asked to end
    QTest::addColumn<bool>("killed");        // killed right after the request, as when the grace has run out
    const QByteArray feeder("Automatic Document Feeder");
    QTest::newRow("the dialog waits") << QByteArray() << QString() << 0 << false;
    QTest::newRow("the dialog waits, the listing never ends") << QByteArray() << QStringLiteral("-1") << 0 << false;
    QTest::newRow("a feeder run after its first page") << feeder << QString() << 1 << false;
    QTest::newRow("a feeder run after three pages") << feeder << QString() << 3 << false;
    QTest::newRow("a feeder run, listings slower than the poll") << feeder << QStringLiteral("3000") << 1 << false;
    QTest::newRow("a feeder run, killed after the request") << feeder << QString() << 2 << true;
}

// The program asked to end from outside (SIGTERM, as the main program does
// at a sign-out or a new start) at several moments: it ends with status 0,
// every page it read whole is there under its name, in page order, and
// nothing hidden is left. Killed right after the request, its pages named so
// far stay. The next copy, started at once, opens and scans, and clears away
// what an earlier run left unfinished.
void TestKestravineProgram::endedFromOutside()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, listingMs);
    QFETCH(int, pagesFirst);
    QFETCH(bool, killed);
    // Pages slow enough to be caught in the middle of a run.
    m_config->write({QStringLiteral("read-limit true"), QStringLiteral("read-limit-size 512"),
                     QStringLiteral("read-delay true"), QStringLiteral("read-delay-duration 100000")});
    const QString folder = m_folder->path();
    QProcess* process = start(folder, source, QString(), true, false, listingMs);
    QByteArray said;
    if (pagesFirst == 0) {
        // The dialog has asked for the scanners.
        QVERIFY(QTest::qWaitFor([&]() {
            said += process->readAllStandardError();
            return said.contains("SANE: Initializing") || process->state() == QProcess::NotRunning;
        }, 60000));
        QVERIFY2(said.contains("SANE: Initializing"), said.constData());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(pageFiles(folder).size() >= pagesFirst, 120000);
    }
    const int named = pageFiles(folder).size();
    QCOMPARE(process->state(), QProcess::Running);
    QVERIFY(::kill(pid_t(process->processId()), SIGTERM) == 0);
    if (killed) {
        ::kill(pid_t(process->processId()), SIGKILL);
        QVERIFY(QTest::qWaitFor([&]() { return process->state() == QProcess::NotRunning; }, 60000));
    } else {
        QX_VERIFY_CLEAN_END(*process, 60000);
    }

    const QStringList pages = pageFiles(folder);
    QVERIFY2(pages.size() >= named, qPrintable(pages.join(QLatin1Char(' '))));
    const QRegularExpression number(QStringLiteral("-(\\d+)\\.jpg$"));
    for (int i = 0; i < pages.size(); ++i) {
        QCOMPARE(number.match(pages.at(i)).captured(1).toInt(), i + 1);
        QVERIFY2(!QImage(QDir(folder).filePath(pages.at(i))).isNull(), qPrintable(pages.at(i)));
    }
    if (!killed)
        QCOMPARE(partialFiles(folder), QStringList());

    // What a run ended from outside left unfinished, as it would lie there.
    QVERIFY(QxTest::writeFile(QDir(folder).filePath(QStringLiteral(".kestravine-Ab12Cd.part")), QByteArray(100, 'p')));
    m_config->write();
    QProcess* next = start(folder, QByteArray("1"));
    QX_VERIFY_CLEAN_END(*next, 120000);
    QCOMPARE(pageFiles(folder).size(), pages.size() + 1);
    QCOMPARE(partialFiles(folder), QStringList());
}

void TestKestravineProgram::nextCopyRunsRightAfterOneEnded_data()
{
    QTest::addColumn<int>("signal"); // that ends the first copy
    QTest::newRow("killed") << int(SIGKILL);
    QTest::newRow("asked to end") << int(SIGTERM);
}

// A copy ended from outside right after a page, as the main program ends it
// for the next "Create from scanner", and the next one started as soon as
// the first has been collected: the next one runs its scan, every time.
void TestKestravineProgram::nextCopyRunsRightAfterOneEnded()
{
    QFETCH(int, signal);
    for (int round = 0; round < 8; ++round) {
        const int before = pageFiles(m_folder->path()).size() + partialFiles(m_folder->path()).size();
        QProcess* first = start(m_folder->path(), QByteArray("Automatic Document Feeder"));
        QVERIFY(QTest::qWaitFor([&] {
            return pageFiles(m_folder->path()).size() + partialFiles(m_folder->path()).size() > before
                || first->state() == QProcess::NotRunning;
        }, 120000));
        QCOMPARE(first->state(), QProcess::Running);
        ::kill(pid_t(first->processId()), signal);
        if (!first->waitForFinished(5000)) {
            first->kill();
            QVERIFY(first->waitForFinished(30000));
        }
        const int pages = pageFiles(m_folder->path()).size();
        QProcess* next = start(m_folder->path(), QByteArray("1"));
        QVERIFY(next->waitForFinished(120000));
        QVERIFY2(next->exitStatus() == QProcess::NormalExit && next->exitCode() == 0,
                 qPrintable(QStringLiteral("round %1: the next copy ended with %2")
                                .arg(round)
                                .arg(next->exitCode())));
        QCOMPARE(pageFiles(m_folder->path()).size(), pages + 1);
    }
}

void TestKestravineProgram::runConfigurationOffersTheTestDevice_data()
{
    QTest::addColumn<QByteArray>("machineBackends"); // the machine's dll.conf
    QTest::addColumn<QStringList>("devices");
    QTest::newRow("a machine without scanners") << QByteArray("# none here\n") << QStringList{"test:0"};
    QTest::newRow("a machine with scanners of its own")
        << QByteArray("pnm\n") << QStringList{"pnm:0", "pnm:1", "test:0"};
    QTest::newRow("a machine that lists the test device already")
        << QByteArray("test\npnm\n") << QStringList{"pnm:0", "pnm:1", "test:0"};
}

// The run command's SANE configuration: the machine's scanners and SANE's
// test device, which the installed program scans from; the machine's own
// configuration stays as it was.
void TestKestravineProgram::runConfigurationOffersTheTestDevice()
{
    QFETCH(QByteArray, machineBackends);
    QFETCH(QStringList, devices);
    QTemporaryDir machine;
    QVERIFY(machine.isValid());
    const QString machineDll = machine.filePath(QStringLiteral("dll.conf"));
    QVERIFY(QxTest::writeFile(machineDll, machineBackends));
    const QString privateFolder = m_folder->filePath(QStringLiteral("run-sane"));

    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SANE_CONFIG_DIR"), machine.path());
    script.setProcessEnvironment(env);
    script.start(QStringLiteral("bash"), {QStringLiteral(QX_SOURCE_DIR "/scripts/sane-test-device.sh"), privateFolder});
    QVERIFY(script.waitForFinished(60000));
    QCOMPARE(script.exitCode(), 0);
    const QString configDir = QString::fromUtf8(script.readAllStandardOutput()).trimmed();
    QCOMPARE(configDir, privateFolder + QLatin1Char(':') + machine.path() + QLatin1Char(':'));
    QCOMPARE(QxTest::readFile(machineDll), machineBackends);

    // SANE as the run command leaves it, in a process of its own: only the
    // backends named here, none that looks for scanners on the network.
    env.insert(QStringLiteral("SANE_CONFIG_DIR"), configDir);
    QProcess list;
    list.setProcessEnvironment(env);
    list.start(QStringLiteral("scanimage"), {QStringLiteral("--formatted-device-list=%d%n")});
    QVERIFY(list.waitForFinished(60000));
    QStringList listed = QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    listed.sort();
    QCOMPARE(listed, devices);

    if (devices.size() > 1)
        return;
    // The only scanner: the installed program scans a page from it.
    auto* process = new QProcess;
    m_processes << process;
    env.insert(QStringLiteral("KESTRAVINE_UNATTENDED_SCAN"), QStringLiteral("1"));
    process->setProcessEnvironment(env);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program(), {LaunchLine::compose(m_folder->path(), QStringLiteral("EN"))});
    QVERIFY(process->waitForFinished(120000));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);
    QCOMPARE(pageFiles(m_folder->path()).size(), 1);
    QVERIFY(!QImage(m_folder->filePath(pageFiles(m_folder->path()).first())).isNull());
}

void TestKestravineProgram::grabberBridge()
{
    LhTWAINGrabberModel::setLibraryPathOverride(QxTest::stageDir() + QStringLiteral("/Kestravine/LhTWAINGrabber.dll"));
    LhTWAINGrabberModel model;
    QCOMPARE(model.Init(), 0);
    QCOMPARE(model.GetDSCount(), 2);
    wchar_t name[256] = {};
    QCOMPARE(model.GetDSAt(1, name), 0);
    QCOMPARE(QString::fromWCharArray(name), QStringLiteral("Noname frontend-tester (test:1)"));
    QCOMPARE(model.GetDSAt(2, name), -1);
    QCOMPARE(model.SetCurDS(0), 0);
    QCOMPARE(model.GetImageTypeCount(), 2);
    QCOMPARE(model.GetImageTypeAt(1, name), 0);
    QCOMPARE(QString::fromWCharArray(name), QStringLiteral("Automatic Document Feeder"));
    QCOMPARE(model.SetCurImageType(1), 0);
    std::wstring folder = m_folder->path().toStdWString();
    QCOMPARE(model.SetSavePath(folder.data()), 0);
    std::wstring prefix = L"twain";
    model.SetNamePrefix(prefix.data());
    QCOMPARE(model.StartScan(), 0);
    QCOMPARE(pageFiles(m_folder->path()).size(), 10);
    QVERIFY(pageFiles(m_folder->path()).first().startsWith(QStringLiteral("twain0001-")));
    for (const QString& name : pageFiles(m_folder->path()))
        QVERIFY2(!QImage(m_folder->filePath(name)).isNull(), qPrintable(name));
    QVERIFY(partialFiles(m_folder->path()).isEmpty());
    QCOMPARE(model.GetResultFileCount(), 0);

    // A name prefix that leads out of the folder is refused: nothing is
    // written there or anywhere else.
    const QString inner = m_folder->filePath(QStringLiteral("inner"));
    QVERIFY(QDir().mkpath(inner));
    std::wstring innerText = inner.toStdWString();
    QCOMPARE(model.SetSavePath(innerText.data()), 0);
    for (const wchar_t* bad : {L"../escape", L"sub/page"}) {
        std::wstring badPrefix = bad;
        model.SetNamePrefix(badPrefix.data());
        QCOMPARE(model.StartScan(), 5);
    }
    QCOMPARE(pageFiles(inner), QStringList());
    QCOMPARE(pageFiles(m_folder->path()).size(), 10);
    QCOMPARE(model.UnInit(), 0);
    QCOMPARE(model.GetDSCount(), -1); // forgotten until the next Init
}

void TestKestravineProgram::grabberBridgeWithoutLibrary()
{
    LhTWAINGrabberModel::setLibraryPathOverride(m_folder->filePath(QStringLiteral("LhTWAINGrabber.dll")));
    LhTWAINGrabberModel model;
    QCOMPARE(model.Init(), -1);
    QCOMPARE(model.SetCurDS(0), -1);
    QCOMPARE(model.StartScan(), -1);
    QVERIFY(model.discoverAllCapabilities().isEmpty());
}

QTEST_MAIN(TestKestravineProgram)
#include "tst_kestravine_program.moc"

