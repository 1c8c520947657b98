#include "kestravine/lhtwaingrabbermodel.h"
#include "kestravine/launchline.h"
#include "tests/kestravine/kestravinefixtures.h"
#include "tests/support/testsupport.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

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
    void scansIntoTheFolderAndEnds_data();
    void scansIntoTheFolderAndEnds();
    void secondCopyIsRefused();
    void grabberBridge();
    void grabberBridgeWithoutLibrary();

private:
    QString program() const;
    QProcess* start(const QString& folder, const QByteArray& unattended, const QString& extra = QString(),
                    bool captureErrors = false);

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
                                       bool captureErrors)
{
    auto* process = new QProcess;
    m_processes << process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!unattended.isEmpty())
        env.insert(QStringLiteral("KESTRAVINE_UNATTENDED_SCAN"), QString::fromUtf8(unattended));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(captureErrors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(program(), {QStringLiteral("path~") + folder + QStringLiteral(";language~EN") + extra});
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
    QTest::newRow("flatbed") << QByteArray("1") << QString() << 1;
    QTest::newRow("feeder of ten") << QByteArray("Automatic Document Feeder") << QString() << 10;
    QTest::newRow("unknown keys ignored") << QByteArray("1") << QStringLiteral(";colour~red;;x") << 1;
}

void TestKestravineProgram::scansIntoTheFolderAndEnds()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, extra);
    QFETCH(int, pages);
    QProcess* process = start(m_folder->path(), source, extra);
    QVERIFY(process->waitForFinished(120000));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);
    // Complete once the process has ended: every page reads as an image.
    const QStringList files = pageFiles(m_folder->path());
    QCOMPARE(files.size(), pages);
    for (const QString& name : files)
        QVERIFY2(!QImage(m_folder->filePath(name)).isNull(), qPrintable(name));
    QVERIFY(partialFiles(m_folder->path()).isEmpty());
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
    QCOMPARE(third->exitCode(), 0);
    QCOMPARE(pageFiles(m_folder->path()).size(), 1);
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
