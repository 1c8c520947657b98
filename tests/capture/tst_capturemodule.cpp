// The camera window and printing reached the way the program reaches them:
// through the module beside the program, which the program itself must not
// link.

#include "capture/capturemodule.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QMetaObject>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

class TestCaptureModule : public QObject
{
    Q_OBJECT
private slots:
    void missingModuleIsReported();
    void stagedModuleOpensCameraWindow();
    void printerHasTheSignalsTheLauncherConnects();
    void programDoesNotLinkCaptureLibraries_data();
    void programDoesNotLinkCaptureLibraries();

private:
    static QString stagedModule() { return QxTest::stageDir() + QStringLiteral("/quorlix_capture.so"); }
};

// Runs first: once loaded, the module stays.
void TestCaptureModule::missingModuleIsReported()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    CaptureModule::setModulePath(dir.filePath(QStringLiteral("no such module.so")));
    QVERIFY(!CaptureModule::entries());
    QVERIFY(!CaptureModule::errorString().isEmpty());
    // A second try reports it again, and does not keep a stale table.
    QVERIFY(!CaptureModule::entries());
}

void TestCaptureModule::stagedModuleOpensCameraWindow()
{
    CaptureModule::setModulePath(stagedModule());
    const CaptureModule::Entries* entries = CaptureModule::entries();
    QVERIFY2(entries, qPrintable(CaptureModule::errorString()));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QPointer<QWidget> camera = entries->openCamera(dir.path(), [](const QStringList&) {});
    QVERIFY(camera);
    QCOMPARE(camera->metaObject()->className(), "CameraWidget");
    QTRY_VERIFY_WITH_TIMEOUT(camera->isVisible(), 30000);
    QVERIFY(camera->findChild<QWidget*>(QStringLiteral("shotBtn")));
    camera->close();
    QTRY_VERIFY_WITH_TIMEOUT(camera.isNull(), 30000);
}

// The launcher connects them by name, which no compiler checks.
void TestCaptureModule::printerHasTheSignalsTheLauncherConnects()
{
    CaptureModule::setModulePath(stagedModule());
    const CaptureModule::Entries* entries = CaptureModule::entries();
    QVERIFY2(entries, qPrintable(CaptureModule::errorString()));
    QObject* printer = entries->printer(nullptr);
    QVERIFY(printer);
    QCOMPARE(printer, entries->printer(nullptr));
    for (const char* signal : {"signalProcessStart()", "signalProcessing(QString)", "signalProcessOver()"})
        QVERIFY2(printer->metaObject()->indexOfSignal(signal) >= 0, signal);
}

void TestCaptureModule::programDoesNotLinkCaptureLibraries_data()
{
    QTest::addColumn<QString>("library");
    QTest::newRow("OpenCV") << QStringLiteral("libopencv_");
    QTest::newRow("Qt Multimedia") << QStringLiteral("libQt5Multimedia");
    QTest::newRow("Qt PrintSupport") << QStringLiteral("libQt5PrintSupport");
    QTest::newRow("GStreamer") << QStringLiteral("libgst");
}

// What start-up would load before the first window: the staged program's
// libraries, as the dynamic loader resolves them.
void TestCaptureModule::programDoesNotLinkCaptureLibraries()
{
    QFETCH(QString, library);
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QxTest::stageDir() + QStringLiteral("/Quorlix")});
    QVERIFY(ldd.waitForFinished(120000));
    QCOMPARE(ldd.exitCode(), 0);
    const QString loaded = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    QVERIFY(loaded.contains(QLatin1String("libQt5Widgets")));
    QVERIFY2(!loaded.contains(library), qPrintable(loaded));
}

QTEST_MAIN(TestCaptureModule)
#include "tst_capturemodule.moc"
