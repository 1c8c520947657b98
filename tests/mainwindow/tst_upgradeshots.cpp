// On a 1920x1080 X server: the update card over the first window in both
// languages, as offered, downloading, failed and downloaded. The screen
// grabs are kept in test-artifacts/mainwindow.
#include "accounts/loginwidget.h"
#include "mainwindow/desktopopener.h"
#include "mainwindow/initwidget.h"
#include "mainwindow/upgradewidget.h"
#include "tests/mainwindow/mainwindowtest.h"
#include "tests/mainwindow/upgradetest.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QtTest>

namespace {

// In milliseconds, and an upper bound: a wait ends as soon as its condition holds.
constexpr int kWait = 60000;
// Names both the offered file and the route on which card() injects failures, so the two can't
// drift apart.
const QString kPackage = QStringLiteral("Quorlix-2.1.0.tar.gz");

} // namespace

// One case per language walks a single card through its four states and grabs the screen in each.
// The service, the signing key and the package offer are set up once and shared by both rows,
// while the home folder, the settings and the windows are new for each.
class TestUpgradeShots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void card_data();
    void card();

private:
    void shot(QWidget* window, const QString& name);

    QxTest::LocalCloud m_cloud;
    QTemporaryDir m_install;
    // Signs the package in initTestCase() and gives its public half to the settings in card(); the
    // last state is reached only if the two belong together.
    UpgradeTest::Signer m_signer;
};

void TestUpgradeShots::initTestCase()
{
    // The first variable skips the whole test and the second fails it; the value of each is the
    // text reported.
    if (qEnvironmentVariableIsSet("QX_XVFB_UNAVAILABLE"))
        QSKIP(qPrintable(qEnvironmentVariable("QX_XVFB_UNAVAILABLE")));
    QVERIFY2(!qEnvironmentVariableIsSet("QX_XVFB_FAILED"), qPrintable(qEnvironmentVariable("QX_XVFB_FAILED")));
    const QString problem = MainWindowTest::prepareFirstWindow(&m_cloud, m_install);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Reports success and opens nothing, so no package reaches the desktop.
    DesktopOpener::setHandler([](const QUrl&) { return true; });
    // Has to be set before card() makes the first window, because card() casts that window's
    // update window to UpgradeWidget.
    UpgradeWindow::setFactory([](const QString& appCode, const QString& version, int scope, QWidget* parent) {
        return new UpgradeWidget(appCode, version, scope, parent);
    });
    // 8 bytes repeated 200000 times make a package of 1600000 bytes. The signature is taken over
    // the very bytes that are offered.
    const QByteArray bytes = QByteArray("package ").repeated(200000);
    QVERIFY(UpgradeTest::offer(m_cloud, QStringLiteral("2.1.0(1042)"), kPackage, bytes, m_signer.sign(bytes)));
    QVERIFY(QDir().mkpath(QStringLiteral(QX_SHOT_DIR)));
}

void TestUpgradeShots::cleanupTestCase()
{
    UpgradeWindow::setFactory({});
    DesktopOpener::setHandler({});
}

// Grabs the whole screen, so the first window behind the card is in the picture too; the window
// passed in is just the one to wait for. A failed check here marks the case as failed but returns
// to card(), which goes on.
void TestUpgradeShots::shot(QWidget* window, const QString& name)
{
    QVERIFY(QTest::qWaitForWindowExposed(window, kWait));
    // Let the card paint before the screen is read.
    QCoreApplication::processEvents();
    // Paints at once, where update() would leave the painting to a later turn of the event loop.
    window->repaint();
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    QVERIFY(!image.isNull());
    QVERIFY(image.save(QStringLiteral(QX_SHOT_DIR "/") + name + QStringLiteral(".png")));
}

void TestUpgradeShots::card_data()
{
    // The short name serves twice: "EN" gives the translation file EN.qm and the picture
    // upgrade_EN_offer.png.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("offerHeadline");
    QTest::newRow("English") << "EN" << "New Version Detected !";
    QTest::newRow("Chinese") << "CN" << QStringLiteral("检测到新版本！");
}

void TestUpgradeShots::card()
{
    QFETCH(QString, language);
    QFETCH(QString, offerHeadline);
    auto home = MainWindowTest::freshHome(language + QStringLiteral(".qm"));
    QVERIFY(home);
    // Lies inside the home folder and is declared after it, so it is removed first.
    QTemporaryDir tmp(home->path() + QStringLiteral("/tmp.XXXXXX"));
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    Helper::WriteConfIni(QStringLiteral("Update"), QStringLiteral("PublicKey"), QString::fromLatin1(m_signer.publicKey()));
    // Older than the offered 2.1.0, or the check would find nothing new and no card would appear.
    Helper::WriteConfIni(QStringLiteral("Describe"), QStringLiteral("VersionNumber"), QStringLiteral("2.0.3"));

    std::unique_ptr<InitWidget> first(new InitWidget(nullptr));
    first->show();
    first->checkConfig();
    auto* upgrade = qobject_cast<UpgradeWidget*>(first->upgradeWindow());
    QVERIFY(upgrade);
    QTRY_VERIFY_WITH_TIMEOUT(upgrade->isVisible(), kWait);
    auto* headline = upgrade->findChild<QLabel*>(QStringLiteral("UpgradeHeadlineLabel"));
    auto* button = upgrade->findChild<QPushButton*>(QStringLiteral("UpgradeActionButton"));
    auto* pages = upgrade->findChild<QStackedWidget*>(QStringLiteral("contentStackedWidget"));
    QCOMPARE(headline->text(), offerHeadline);
    QCOMPARE(upgrade->geometry(), QGuiApplication::primaryScreen()->availableGeometry());
    shot(upgrade, QStringLiteral("upgrade_%1_offer").arg(language));

    const QString route = QStringLiteral("/updates/") + kPackage;
    // The click leaves the action page at once, as the check after the later click shows, so the
    // wait can't be met by the state before the press.
    const auto pressAndWait = [&] {
        button->click();
        QTRY_VERIFY_WITH_TIMEOUT(pages->currentIndex() == UpgradeWidget::PAGE_ACTION && button->isVisible(), kWait);
    };
    QVERIFY(m_cloud.fail(QJsonObject{{"path", route}, {"mode", "cut"}}));
    pressAndWait();
    // Comparing with the offer's headline is enough to tell the failure, and needs no failure text
    // for each language.
    QVERIFY(headline->text() != offerHeadline);
    shot(upgrade, QStringLiteral("upgrade_%1_failed").arg(language));

    // Held by the stand-in until the failures are cleared.
    QVERIFY(m_cloud.fail(QJsonObject{{"path", route}, {"mode", "hold"}}));
    button->click();
    // The held reply keeps the card on this page for the grab. The headline must also have gone
    // back from the failure text to the offer.
    QCOMPARE(pages->currentIndex(), int(UpgradeWidget::PAGE_PROGRESS));
    QCOMPARE(headline->text(), offerHeadline);
    shot(upgrade, QStringLiteral("upgrade_%1_downloading").arg(language));
    QVERIFY(m_cloud.clearFailures());
    // The button was pressed before the hold was lifted, so this only waits; calling
    // pressAndWait() would press it again.
    QTRY_VERIFY_WITH_TIMEOUT(pages->currentIndex() == UpgradeWidget::PAGE_ACTION && button->isVisible(), kWait);
    shot(upgrade, QStringLiteral("upgrade_%1_downloaded").arg(language));

    // The credential store has to finish before the window goes, and the window goes while its
    // home and temporary folders still exist.
    QVERIFY(LoginWidget::waitForCredentialStore(kWait));
    first.reset();
    qunsetenv("TMPDIR");
}

int main(int argc, char** argv)
{
    // Declared before the test object, so it is destroyed after that object and its members.
    QApplication app(argc, argv);
    TestUpgradeShots test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_upgradeshots.moc"
