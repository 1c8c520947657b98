// The host program's side of the image translation app: its file picker as
// the user meets it, in App's language, the staged program closed as a user
// closes it, and the staged program when App's screens cannot load.
// Runs on a private X server under a window manager, so that the dialogs are
// real windows a user (here xdotool) can act on.
#include "image_translation/host/hostservices.h"
#include "tests/imagetranslation/itfakes.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QQmlApplicationEngine>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

constexpr int kWait = 60000;

// The staged program, started as the main program's tool starts it: in its
// install folder.
void startStagedHost(QProcess* host, const QStringList& arguments)
{
    host->setProgram(QxTest::stageDir() + QStringLiteral("/Verbalune/quorlix_image_translation"));
    host->setArguments(arguments);
    host->setWorkingDirectory(QxTest::stageDir() + QStringLiteral("/Verbalune"));
    host->start(QIODevice::ReadOnly);
}

// For a check that gave up before the program ended by itself.
void killIfRunning(QProcess* host)
{
    if (host->state() != QProcess::NotRunning) {
        host->kill();
        host->waitForFinished(kWait);
    }
}

} // namespace

class TestItHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pickerStartFolder_data();
    void pickerStartFolder();
    void dialogsInAppLanguage_data();
    void dialogsInAppLanguage();
    void closedAsAUserClosesIt_data();
    void closedAsAUserClosesIt();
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

void TestItHost::dialogsInAppLanguage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("saved"); // the preference "language" before the start
    QTest::addColumn<QString>("save");  // the save dialog for this extension, else (empty) the open one
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("lookIn");
    QTest::addColumn<QString>("fileType");
    const QString cancel = QStringLiteral("取消");
    const QString lookIn = QStringLiteral("查找范围：");
    const QString pictures = QStringLiteral("图片 (*.jpg *.JPG)");
    QTest::newRow("Chinese, open") << QStringList{"language=CN"} << "" << "" << cancel << lookIn
                                   << QStringLiteral("图片 (*.png *.PNG *.jpg *.JPG)");
    QTest::newRow("Chinese, save") << QStringList{"language=CN"} << "" << "jpg" << cancel << lookIn << pictures;
    QTest::newRow("Chinese, save text") << QStringList{"language=CN"} << "" << "txt" << cancel << lookIn
                                        << QStringLiteral("文本文件 (*.txt *.TXT)");
    QTest::newRow("English, open") << QStringList{"language=EN"} << "" << "" << "Cancel" << "Look in:"
                                   << "Images (*.png *.PNG *.jpg *.JPG)";
    QTest::newRow("English, save") << QStringList{"language=EN"} << "" << "jpg" << "Cancel" << "Look in:"
                                   << "Images (*.jpg *.JPG)";
    QTest::newRow("English, save text") << QStringList{"language=EN"} << "" << "txt" << "Cancel" << "Look in:"
                                        << "Text Files (*.txt *.TXT)";
    QTest::newRow("saved Chinese, no launch language") << QStringList() << "zh" << "jpg" << cancel << lookIn
                                                       << pictures;
}

// The dialogs the host opens for App, after the host has started App the way
// its main does.
void TestItHost::dialogsInAppLanguage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, saved);
    QFETCH(QString, save);
    if (!saved.isEmpty())
        SettingsPreferences().setValue(QStringLiteral("language"), saved);
    QQmlApplicationEngine engine;
    DesktopServices services;
    QCOMPARE(startImageTranslation(&engine, &services, arguments), 0);

    QString cancel;
    QString lookIn;
    QString fileType;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
            cancel = buttons->button(QDialogButtonBox::Cancel)->text();
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel")))
            lookIn = label->text();
        fileType = dialog->selectedNameFilter();
        dialog->reject();
    });
    poll.start(50);
    // Given up after the bound, so that a dialog that never shows cannot
    // hold the test.
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, this, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    bound.start(kWait);
    QString error;
    if (!save.isEmpty()) {
        QString path;
        QCOMPARE(services.picker.saveFile(QStringLiteral("Save"), QStringLiteral("IMG_01.") + save, save, &path,
                                          &error),
                 FilePickerService::Cancelled);
    } else {
        FilePickerService::Picked picked;
        QCOMPARE(services.picker.pickFile({QStringLiteral("png"), QStringLiteral("jpg")}, &picked, &error),
                 FilePickerService::Cancelled);
    }
    QTEST(cancel, "cancel");
    QTEST(lookIn, "lookIn");
    QTEST(fileType, "fileType");
}

void TestItHost::closedAsAUserClosesIt_data()
{
    QTest::addColumn<bool>("pictures");    // launched with two large pictures, likely still decoding at the close
    QTest::addColumn<bool>("closeButton"); // App's Close button, else the window manager's close (Alt+F4)
    QTest::newRow("home screen, its Close button") << false << true;
    QTest::newRow("home screen, the window closed") << false << false;
    QTest::newRow("pictures opening, the window closed") << true << false;
}

// The installed program with the library beside it, as the main program's
// tool starts it, ended as a user ends it: status 0, no signal.
void TestItHost::closedAsAUserClosesIt()
{
    QFETCH(bool, pictures);
    QFETCH(bool, closeButton);
    QStringList paths;
    if (pictures) {
        for (const char* name : {"large one.jpg", "large two.png"}) {
            const QString path = m_dir.filePath(QString::fromUtf8(name));
            const char* format = path.endsWith(QLatin1String("jpg")) ? "JPEG" : "PNG";
            QVERIFY(QxTest::writeFile(path, ItTest::samplePicture(format, Qt::darkGreen, QSize(4000, 3000))));
            paths << path;
        }
    }
    QProcess host;
    startStagedHost(&host, {QStringLiteral("language=EN"), QStringLiteral("accountid=10000001"),
                            QStringLiteral("filespath=") + paths.join(QLatin1Char(';')) + QLatin1Char(';')});
    QVERIFY2(host.waitForStarted(kWait), qPrintable(host.errorString()));
    const auto stop = qScopeGuard([&] { killIfRunning(&host); });
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += host.readAllStandardOutput()).contains("Window shown")
                                 || host.state() == QProcess::NotRunning,
                             kWait);
    QVERIFY2(out.contains("Window shown"), out.constData());
    for (const QString& path : paths)
        QVERIFY2(out.contains("File exists: " + path.toUtf8()), out.constData());

    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(!(window = QxTest::visibleWindowsOf(host.processId()).value(0)).isEmpty(), kWait);
    if (closeButton) {
        // The home screen's Close button: the blue at the right of its header.
        const QColor blue(0x51, 0x8D, 0xF6);
        QRect button;
        QDeadlineTimer deadline(kWait);
        while (button.isNull() && !deadline.hasExpired()) {
            const QRect frame = QxTest::windowGeometry(window);
            const QImage top = QGuiApplication::primaryScreen()
                                   ->grabWindow(0, frame.x(), frame.y(), frame.width(), qMin(frame.height(), 100))
                                   .toImage();
            for (int y = 0; y < top.height(); ++y) {
                for (int x = 0; x < top.width(); ++x) {
                    if ((top.pixel(x, y) & 0xFFFFFF) == (blue.rgb() & 0xFFFFFF))
                        button |= QRect(frame.x() + x, frame.y() + y, 1, 1);
                }
            }
            if (button.isNull())
                QTest::qWait(100);
        }
        QVERIFY2(!button.isNull(), "the Close button was not found");
        QVERIFY(QxTest::clickAt(button.center()));
    } else {
        QVERIFY(QxTest::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
        QVERIFY(QxTest::xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")}));
    }
    QTRY_COMPARE_WITH_TIMEOUT(host.state(), QProcess::NotRunning, kWait);
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);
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
    startStagedHost(&host, {QStringLiteral("language=") + language, QStringLiteral("accountid=10000001")});
    QVERIFY2(host.waitForStarted(kWait), qPrintable(host.errorString()));
    const auto stop = qScopeGuard([&] { killIfRunning(&host); });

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
