// Screenshots of the account login page on a real X server (see
// run-under-xvfb.sh), in English and in Chinese, with the application's
// style; they stay in the build tree's test-artifacts/accounts. The checks
// are the ones only a real screen shows: the pictures are drawn, and no text
// is cut off.
#include "accounts/loginwidget.h"
#include "core/commonfunc.h"
#include "core/helper.h"
#include "tests/widgets/dialogtestutil.h"

#include "tests/support/testsupport.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

class TestLoginShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void page_data();
    void page();

private:
    QTemporaryDir m_install;
};

void TestLoginShots::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "X server of tests/widgets/run-under-xvfb.sh");
    QVERIFY(m_install.isValid());
    QVERIFY(DialogTest::useInstallFolder(m_install.path()));
    QVERIFY(Helper::InitQSS());
    QVERIFY(QDir().mkpath(QStringLiteral(QX_SHOT_DIR)));
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
}

void TestLoginShots::page_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("EN") << "EN";
    QTest::newRow("CN") << "CN";
}

void TestLoginShots::page()
{
    QFETCH(QString, language);
    QTranslator translator;
    QVERIFY(translator.load(QxTest::stageDir() + QStringLiteral("/%1.qm").arg(language)));
    QCoreApplication::installTranslator(&translator);
    // The first window hosts the page in its right part, 600 high.
    std::unique_ptr<LoginWidget> page(new LoginWidget(nullptr));
    QCoreApplication::removeTranslator(&translator);
    page->resize(CommonFunc::sizeScale(560), CommonFunc::sizeScale(600));
    page->move(100, 100);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    page->findChild<QLineEdit*>(QStringLiteral("LoginUserIdLineEdit"))->setText(QStringLiteral("reader@example.com"));
    page->findChild<QLineEdit*>(QStringLiteral("LoginPasswordLineEdit"))->setText(QStringLiteral("Secret-123"));
    QVERIFY(QxTest::waitUntilPainted(page.get()));
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, page->x(), page->y(), page->width(), page->height())
                            .toImage();
    QVERIFY(shot.save(QStringLiteral(QX_SHOT_DIR "/login-%1.png").arg(language)));

    // Every text fits the widget that shows it.
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        QVERIFY2(needed <= label->contentsRect().width(), qPrintable(label->objectName() + ": " + label->text()));
    }
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        if (button->text().isEmpty())
            continue;
        QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) < button->width(),
                 qPrintable(button->objectName()));
    }
    // The logo is drawn: its label is not one plain colour.
    const QImage logo = page->findChild<QLabel*>(QStringLiteral("LoginIconLabel"))->grab().toImage();
    QVERIFY(logo.pixelColor(logo.width() / 2, logo.height() / 2) != logo.pixelColor(0, 0)
            || logo.pixelColor(logo.width() / 3, logo.height() / 3) != logo.pixelColor(0, 0));
}

QTEST_MAIN(TestLoginShots)

#include "tst_loginshots.moc"
