// Screenshots of what printing tells the user when it leaves something out,
// on a real X server (run-under-xvfb.sh) with the application's style, in
// English and Chinese, over a stand-in main window: a PDF whose conversion
// hangs, a picture that cannot be read and a file that is gone; and a
// printer that cannot be used. The pictures stay in the build tree's
// test-artifacts/capture.
#include "capture/print.h"
#include "core/commonfunc.h"
#include "core/companionprogram.h"
#include "tests/capture/pdfprintdialog.h"
#include "tests/capture/stagedlook.h"
#include "tests/fakes/fakecompanion.h"
#include "tests/support/testsupport.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

class TestPrintShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void report_data();
    void report();

private:
    QString file(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    QTemporaryDir m_dir;
    QTemporaryDir m_install;
};

void TestPrintShots::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "X server of tests/widgets/run-under-xvfb.sh");
    QVERIFY(m_dir.isValid() && m_install.isValid());
    QVERIFY(QDir().mkpath(QStringLiteral(QX_SHOT_DIR)));
    QVERIFY(useStagedLook());

    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(file("Holiday photo.png")));
    QVERIFY(QxTest::writeFile(file("Scan 0007.jpg"), "not a picture"));
    QPdfWriter writer(file("Annual report 2025.pdf"));
    QPainter painter(&writer);
    painter.drawText(100, 100, QStringLiteral("page"));
    QVERIFY(painter.end());
    // A converter that answers the page count and then never ends.
    FakeCompanion fake;
    QVERIFY(fake.place(m_install.path() + QStringLiteral("/Papyrant/Papyrant"), "12", 600000));
    CommonFunc::setTheSoftPathOverride(m_install.path());
    CompanionProgram::setConversionWaitsForTests(3000, 0);
    Print::setConversionLimits(1000, 100);
}

void TestPrintShots::report_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("printer"); // the printer works
    QTest::addColumn<QString>("header");
    QTest::newRow("EN, files left out") << "EN" << true << "Not everything could be printed:";
    QTest::newRow("CN, files left out") << "CN" << true << "部分内容未能打印：";
    QTest::newRow("EN, no printer") << "EN" << false << "Nothing was printed:";
    QTest::newRow("CN, no printer") << "CN" << false << "没有打印任何内容：";
}

void TestPrintShots::report()
{
    QFETCH(QString, language);
    QFETCH(bool, printer);
    QFETCH(QString, header);
    QTranslator translator;
    QVERIFY(translator.load(QxTest::stageDir() + QStringLiteral("/%1.qm").arg(language)));
    QCoreApplication::installTranslator(&translator);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Quorlix"));
    window.resize(1200, 760);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Print::setMainWindow(&window);
    PdfPrintDialog dialog(m_dir.path());
    if (!printer)
        dialog.choose = [](QPrinter* p) { p->setOutputFileName(QString()); };
    QSignalSpy closed(Print::getInstance(), &Print::signalCloseMask);
    Print::addPrintFiles({file("Scan 0007.jpg"), file("Holiday photo.png"), file("Annual report 2025.pdf"),
                          file("Letter to the bank.png")});
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 120000);

    auto* box = window.findChild<QMessageBox*>(QStringLiteral("printReportBox"));
    QVERIFY(box);
    QVERIFY(box->text().startsWith(header));
    QCOMPARE(box->text().count(QLatin1Char('\n')), 2 + (printer ? 2 : 3));
    QVERIFY(box->text().contains(QStringLiteral("Annual report 2025.pdf")));
    QVERIFY(box->text().contains(QStringLiteral("Scan 0007.jpg")));
    QVERIFY(box->text().contains(QStringLiteral("Letter to the bank.png")));
    QVERIFY(QxTest::waitUntilPainted(box));
    // The whole message, with its title, is on the screen.
    QCOMPARE(box->windowTitle(), language == QLatin1String("EN") ? QStringLiteral("Print") : QStringLiteral("打印"));
    // The window's own frame, asked of the platform each time: the widget
    // keeps the frame it first saw, which is none where the window manager
    // framed the box only after that.
    QVERIFY(box->windowHandle());
    QTRY_VERIFY_WITH_TIMEOUT(box->windowHandle()->frameGeometry() != box->geometry(), 60000);
    const QRect frame = box->windowHandle()->frameGeometry();
    QVERIFY(QGuiApplication::primaryScreen()->geometry().contains(frame));
    const QImage image = QGuiApplication::primaryScreen()
                             ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                             .toImage();
    const QString name = QStringLiteral(QX_SHOT_DIR "/print-report-%1%2.png").arg(language, printer ? "" : "-noprinter");
    QVERIFY(image.save(name));
    box->done(0);
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestPrintShots)

#include "tst_printshots.moc"
