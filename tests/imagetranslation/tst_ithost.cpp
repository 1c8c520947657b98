// The host program's side of the image translation app: its file picker as
// the user meets it, and the staged program when App's screens cannot load.
// Runs on a private X server under a window manager, so that the dialogs are
// real windows a user (here xdotool) can act on.
#include "image_translation/host/hostservices.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

constexpr int kWait = 60000;

} // namespace

class TestItHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pickerStartFolder_data();
    void pickerStartFolder();
    void screensThatDoNotLoad_data();
    void screensThatDoNotLoad();

private:
    QTemporaryDir m_dir;
};

void TestItHost::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", qgetenv("QT_QPA_PLATFORM") == "xcb", "an X server");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    QVERIFY(m_dir.isValid());
}

void TestItHost::pickerStartFolder_data()
{
    QTest::addColumn<bool>("hasPictures");
    QTest::newRow("pictures folder") << true;
    QTest::newRow("no pictures folder") << false;
}

void TestItHost::pickerStartFolder()
{
    QFETCH(bool, hasPictures);
    // The main program starts the host in its install folder.
    const QString home = m_dir.filePath(QStringLiteral("home %1").arg(QTest::currentDataTag()));
    const QString install = m_dir.filePath(QStringLiteral("install/Verbalune"));
    QVERIFY(QDir().mkpath(install));
    QVERIFY(QDir().mkpath(home));
    if (hasPictures)
        QVERIFY(QDir(home).mkpath(QStringLiteral("Pictures")));
    const QByteArray oldHome = qgetenv("HOME");
    const QString oldCurrent = QDir::currentPath();
    qputenv("HOME", QFile::encodeName(home));
    QVERIFY(QDir::setCurrent(install));
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        QDir::setCurrent(oldCurrent);
    });

    QString shownFolder;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shownFolder = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    poll.start(50);
    // Given up after the bound, so that a dialog that never shows cannot
    // hold the test.
    QTimer::singleShot(kWait, this, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    DialogFilePicker picker;
    FilePickerService::Picked picked;
    QString error;
    const auto outcome = picker.pickFile({QStringLiteral("png"), QStringLiteral("jpg")}, &picked, &error);
    QCOMPARE(outcome, FilePickerService::Cancelled);
    QCOMPARE(shownFolder, hasPictures ? home + QStringLiteral("/Pictures") : home);
}

void TestItHost::screensThatDoNotLoad_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::newRow("Chinese") << "CN" << QStringLiteral("Quorlix 图片翻译");
    QTest::newRow("English") << "EN" << QStringLiteral("Quorlix Image Translation");
}

void TestItHost::screensThatDoNotLoad()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    // A QML module the screens import that cannot load, as after a broken
    // installation of the toolkit.
    const QString imports = m_dir.filePath(QStringLiteral("imports"));
    QVERIFY(QxTest::writeFile(imports + QStringLiteral("/QtQuick/Controls.2/qmldir"),
                              "module QtQuick.Controls\nplugin nosuchplugin\n"));
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QML2_IMPORT_PATH"), imports);
    host.setProcessEnvironment(environment);
    host.setProgram(QxTest::stageDir() + QStringLiteral("/Verbalune/quorlix_image_translation"));
    host.setArguments({QStringLiteral("language=") + language, QStringLiteral("accountid=10000001")});
    host.setWorkingDirectory(QxTest::stageDir() + QStringLiteral("/Verbalune"));
    host.start(QIODevice::ReadOnly);
    QVERIFY2(host.waitForStarted(kWait), qPrintable(host.errorString()));
    const auto stop = qScopeGuard([&] {
        if (host.state() != QProcess::NotRunning) {
            host.kill();
            host.waitForFinished(kWait);
        }
    });

    const QByteArray line = "quorlix_image_translation: the image translation screens could not be loaded;"
                            " the program ends\n";
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT((err += host.readAllStandardError()).contains(line)
                                 || host.state() == QProcess::NotRunning,
                             kWait);
    QVERIFY2(err.contains(line), err.constData());

    // The message box, in the launch language, waits for the user.
    QString window;
    QDeadlineTimer deadline(kWait);
    while (window.isEmpty() && !deadline.hasExpired() && host.state() == QProcess::Running) {
        const QStringList ids = QxTest::visibleWindowsOf(host.processId());
        if (!ids.isEmpty())
            window = ids.last();
        if (window.isEmpty())
            QTest::qWait(100);
    }
    QVERIFY2(!window.isEmpty(), "no message box came up");
    QString name;
    QVERIFY(QxTest::xdotool({QStringLiteral("getwindowname"), window}, &name));
    QCOMPARE(name, title);
    QVERIFY(QxTest::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
    QVERIFY(QxTest::xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")}));
    QTRY_COMPARE_WITH_TIMEOUT(host.state(), QProcess::NotRunning, kWait);
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 1);
}

int main(int argc, char* argv[])
{
    // Qt's own dialogs, not a desktop's, whatever desktop the run inherits.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "QT_QPA_PLATFORMTHEME"})
        qunsetenv(name);
    QApplication app(argc, argv);
    TestItHost test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ithost.moc"
