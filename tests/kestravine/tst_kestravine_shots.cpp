/*
 * Drives the source dialog and the scanner window with a FakeSane in place of real scanners and
 * grabs them from the screen, so the checks see what the X server shows and not what a widget
 * would render by itself. initTestCase() prepares the install folder and a flat backdrop once.
 * init() gives each language row a new fake with two devices and sets it in the model factory
 * before shots() builds the dialog. shots() then walks from source list to ready window to running
 * scan, and shoot() saves and checks each stage.
 */
#include "kestravine/helper.h"
#include "kestravine/lhsaneimagemodel.h"
#include "kestravine/scannerloadwidget.h"
#include "kestravine/scannerwindow.h"
#include "tests/kestravine/kestravinefixtures.h"
#include "tests/support/testsupport.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#ifndef QX_SHOT_DIR
// Has to be a string literal, because shoot() joins "/%1.png" to it at compile time. A relative
// value is resolved against the working directory.
#define QX_SHOT_DIR "test-artifacts/kestravine"
#endif

// The source dialog and the scanner window on a 1920x1080 X server, in
// both languages, kept as pictures for a person to look at; the checks
// catch what a picture would show wrong: a window off centre, black
// corners, texts the font cannot draw or that do not fit.
class TestKestravineShots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void shots_data();
    void shots();

private:
    // A failed check in here returns from shoot() only: the row is marked as failed, but shots()
    // carries on with its next step.
    void shoot(QWidget* window, const QString& name, bool centred);

    QTemporaryDir m_install;
    QTemporaryDir m_folder;
    std::shared_ptr<FakeSane> m_fake;
    // A widget can be a plain member because QTEST_MAIN creates the QApplication before the test
    // object.
    QWidget m_backdrop;
};

void TestKestravineShots::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "X server of tests/widgets/run-under-xvfb.sh");
    QxTest::makeInstallFolder(m_install.path());
    // QFile::copy does not overwrite, so this fails too if the install folder already holds a file
    // of that name.
    for (const char* qm : {"CN.qm", "EN.qm"})
        QVERIFY(QFile::copy(QxTest::stageDir() + QStringLiteral("/Kestravine/") + QLatin1String(qm),
                            m_install.filePath(QLatin1String(qm))));
    // QFile::link does not create missing folders, so this one has to exist first.
    QDir().mkpath(m_install.filePath(QStringLiteral("fonts")));
    const QString font = QStringLiteral("/fonts/SourceHanSansCN-Regular.ttf");
    QVERIFY(QFile::link(QxTest::stageDir() + font, m_install.path() + font));
    QVERIFY(Helper::InitConf());
    QVERIFY(Helper::InitQSS());
    QVERIFY(QDir().mkpath(QStringLiteral(QX_SHOT_DIR)));
    m_backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    m_backdrop.setObjectName(QStringLiteral("Backdrop"));
    m_backdrop.setStyleSheet(QStringLiteral("#Backdrop{background:#C8D0DC;}"));
    m_backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_backdrop));
}

void TestKestravineShots::init()
{
    m_fake = std::make_shared<FakeSane>();
    FakeSane::Device office;
    office.name = "fake:office";
    office.vendor = "Fujitsu";
    office.model = "fi-7160";
    office.hangInRead = true;
    FakeSane::Device photo;
    photo.name = "fake:photo";
    photo.vendor = "Epson";
    photo.model = "Perfection V600";
    m_fake->setDevices({office, photo});
    // The factory holds its own reference, so the fake lives as long as the factory can still be
    // called, whatever happens to m_fake.
    auto fake = m_fake;
    ScannerLoadWidget::setModelFactory([fake]() {
        LhSaneImageModel::Timeouts t;
        t.pollMs = 200;
        return new LhSaneImageModel(fake, t);
    });
}

void TestKestravineShots::cleanup()
{
    m_fake->release();
    // The dialog was local to shots() and is gone by now; emptying the factory drops its reference
    // to this row's fake.
    ScannerLoadWidget::setModelFactory({});
}

void TestKestravineShots::shoot(QWidget* window, const QString& name, bool centred)
{
    QVERIFY(QxTest::waitUntilPainted(window));
    const QRect frame = window->frameGeometry();
    if (centred) {
        const QPoint off = frame.center() - QGuiApplication::primaryScreen()->geometry().center();
        // QRect::center() works in whole pixels: a screen 1920 wide starting at 0 has its centre
        // at 959, not 959.5. One pixel of rounding is therefore allowed on each axis.
        QVERIFY(qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1);
    }
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                            .toImage();
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(QStringLiteral(QX_SHOT_DIR "/%1.png").arg(name)));
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible())
            continue;
        const QFontMetrics metrics(label->font());
        for (const QChar c : label->text())
            QVERIFY2(c.isSpace() || metrics.inFont(c), qPrintable(label->objectName() + QLatin1String(": ") + label->text()));
        // A label that wraps may be narrower than its text, so the width is measured only for
        // labels on a single line.
        if (!label->wordWrap())
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width() + 1,
                     qPrintable(label->objectName() + QLatin1String(" cut: ") + label->text()));
    }
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        // Four pixels are kept free for the edges: a button 100 wide may carry a text of at most
        // 96.
        if (button->isVisible())
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) <= button->width() - 4,
                     qPrintable(button->text()));
    }
}

void TestKestravineShots::shots_data()
{
    QTest::addColumn<QString>("lang");
    QTest::newRow("EN") << "EN";
    QTest::newRow("CN") << "CN";
}

void TestKestravineShots::shots()
{
    QFETCH(QString, lang);
    ScannerLoadWidget dialog;
    dialog.setParam(m_folder.path(), lang);
    dialog.show();
    QTRY_COMPARE_WITH_TIMEOUT(dialog.sourceList()->count(), 2, 30000);
    QVERIFY(dialog.windowManager());
    shoot(&dialog, QStringLiteral("ScannerLoadWidget_%1").arg(lang), true);
    // The corners are cut round: the backdrop shows there.
    const QImage corner = QGuiApplication::primaryScreen()->grabWindow(0, dialog.x(), dialog.y(), 2, 2).toImage();
    // Must stay equal to the #C8D0DC given to m_backdrop in initTestCase().
    QCOMPARE(QColor(corner.pixel(0, 0)), QColor(0xC8, 0xD0, 0xDC));

    dialog.activateWindow();
    // The window is fetched right after this without waiting, so the slot has to create it before
    // it returns.
    dialog.btn_Selected_Clicked();
    ScannerWindow* window = dialog.windowManager()->window();
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->findChild<QPushButton*>(QStringLiteral("ScannerWindowScanButton"))->isEnabled(), 30000);
    shoot(window, QStringLiteral("ScannerWindow_ready_%1").arg(lang), true);

    // Scanning: the first device never finishes its page.
    window->findChild<QPushButton*>(QStringLiteral("ScannerWindowScanButton"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(window->isScanning(), 30000);
    // A digit is looked for instead of a word, so the same check serves both languages.
    QTRY_VERIFY_WITH_TIMEOUT(window->findChild<QLabel*>(QStringLiteral("ScannerWindowStatus"))->text().contains(QLatin1Char('1')), 30000);
    shoot(window, QStringLiteral("ScannerWindow_scanning_%1").arg(lang), true);
    dialog.windowManager()->closeWindow();
}

QTEST_MAIN(TestKestravineShots)
#include "tst_kestravine_shots.moc"
