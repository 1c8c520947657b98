// The WeChat page with its real web view on an X server: the stand-in's QR
// page loads over verified TLS, its confirm button is clicked in the page,
// and the user binds a phone and signs in. Also keeps pictures of the
// WeChat and Google pages in both languages.
#include "accounts/logingooglewidget.h"
#include "accounts/loginwechatwidget.h"
#include "accounts/wechatwebview.h"
#include "core/commonfunc.h"
#include "tests/accounts/wechattestutil.h"

#include "tests/support/testsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

using namespace WeChatTest;

class TestWeChatWeb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void signInThroughTheQrPage_data();
    void signInThroughTheQrPage();
    void googlePage_data();
    void googlePage();

private:
    QImage shoot(QWidget* window, const QString& name);
    bool runScript(QWebEngineView* view, const QString& script);

    QxTest::LocalCloud m_cloud;
    QTemporaryDir m_dir;
    qint64 m_phone = 13700000000;
};

void TestWeChatWeb::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "X server of tests/widgets/run-under-xvfb.sh");
    qRegisterMetaType<LoginType>("LoginType");
    // As in the program: windows start as plain raster surfaces, and the
    // view turns GL back on for itself when it is made.
    QApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    // The page's view comes from the module the build installed.
    WeChatWebView::setModulePath(QxTest::stageDir() + QStringLiteral("/quorlix_wechatweb.so"));
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    QVERIFY(m_dir.isValid());
    QVERIFY(useInstall(m_dir.path() + QStringLiteral("/in stall.d"), &m_cloud));
    QVERIFY(Helper::InitQSS());
    QVERIFY(QDir().mkpath(QStringLiteral(QX_SHOT_DIR)));
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
}

void TestWeChatWeb::cleanup()
{
    closeToasts();
}

QImage TestWeChatWeb::shoot(QWidget* window, const QString& name)
{
    window->raise();
    window->activateWindow();
    if (!QxTest::waitUntilPainted(window))
        return {};
    const QRect frame = window->frameGeometry();
    // The browser draws its surface on its own.
    const auto grab = [&frame] {
        return QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    };
    if (!QxTest::waitUntilSteady(grab))
        return {};
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    shot.save(QStringLiteral(QX_SHOT_DIR "/%1.png").arg(name));
    return shot;
}

bool TestWeChatWeb::runScript(QWebEngineView* view, const QString& script)
{
    bool done = false;
    QVariant result;
    view->page()->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    return QTest::qWaitFor([&] { return done; }, kWait) && result.toBool();
}

void TestWeChatWeb::signInThroughTheQrPage_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("en") << "en";
    QTest::newRow("cn") << "cn";
}

void TestWeChatWeb::signInThroughTheQrPage()
{
    QFETCH(QString, language);
    QTranslator translator;
    if (language == QLatin1String("cn")) {
        QVERIFY(translator.load(QxTest::stageDir() + QStringLiteral("/CN.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    LoginWeChatWidget page;
    // The browser engine waits until the page is first shown: the first
    // window that builds this page must not pay for it at start-up.
    QVERIFY(!page.findChild<QWebEngineView*>());
    QVERIFY(!page.findChild<QWebEngineProfile*>());
    QSignalSpy login(&page, &LoginWeChatWidget::signalLoginMain);
    page.resize(CommonFunc::sizeScale(490), CommonFunc::sizeScale(600));
    page.move(200, 200);
    page.show();
    auto* view = page.findChild<QWebEngineView*>(QStringLiteral("QRcodeWebView"));
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    page.slotGetWeChatLoginQRcode();

    // The QR page of the stand-in, over TLS checked against its CA.
    QVERIFY(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, kWait * 2));
    QCOMPARE(loaded.first().at(0).toBool(), true);
    QVERIFY(view->url().path().endsWith(QLatin1String("/connect/qrconnect")));
    QCOMPARE(view->zoomFactor(), 0.6); // a 1920 by 1080 screen
    QVERIFY(runScript(view, QStringLiteral("!!document.querySelector('#confirm button')")));
    const QImage qr = shoot(&page, QStringLiteral("wechat-qr-") + language);
    // The browser draws into a first window made without GL: its code shows,
    // dark on light (a view that failed to draw stays blank or black).
    QVERIFY(!qr.isNull());
    const QPoint inset = page.geometry().topLeft() - page.frameGeometry().topLeft();
    const QRect area(view->mapTo(&page, QPoint(0, 0)) + inset, view->size());
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(qr.pixel(x, y)) < 64 ? 1 : 0;
    const int pixels = area.width() * area.height();
    QVERIFY2(dark > pixels / 50 && dark < pixels / 2, qPrintable(QStringLiteral("%1 of %2").arg(dark).arg(pixels)));

    // The phone confirms: the page moves to the relay, the poll sees it.
    const int since = m_cloud.lastRequestSeq();
    const QString who = QStringLiteral("web-user-") + language;
    QVERIFY(runScript(view, QStringLiteral("document.getElementById('who').value = '%1';"
                                           "document.querySelector('#confirm button').click(); true;")
                                .arg(who)));
    auto* stack = page.findChild<QStackedWidget*>(QStringLiteral("WeChatStackedWidget"));
    QVERIFY(QTest::qWaitFor([&] { return stack->currentIndex() == 1; }, kWait));
    QVERIFY(!requestsOf(m_cloud, QStringLiteral("zentrobe/wx/login"), since).isEmpty());
    closeToasts();
    const QString phone = QString::number(++m_phone);
    page.findChild<QLineEdit*>(QStringLiteral("LoginPhoneLineEdit"))->setText(phone);
    shoot(&page, QStringLiteral("wechat-phone-") + language);

    QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("LoginPhoneBindSendButton")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !m_cloud.verificationCode(phone).isEmpty(); }, kWait));
    page.findChild<QLineEdit*>(QStringLiteral("LoginPhoneVerificationCodeLineEdit"))
        ->setText(m_cloud.verificationCode(phone));
    QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("LoginPhoneBindButton")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return login.count() == 1; }, kWait));
    QCOMPARE(login.first().at(1).value<LoginType>(), LOGIN_WECHAT);
    QVERIFY(!login.first().at(0).toString().isEmpty());
    QCoreApplication::removeTranslator(&translator);
}

void TestWeChatWeb::googlePage_data()
{
    signInThroughTheQrPage_data();
}

void TestWeChatWeb::googlePage()
{
    QFETCH(QString, language);
    QTranslator translator;
    if (language == QLatin1String("cn")) {
        QVERIFY(translator.load(QxTest::stageDir() + QStringLiteral("/CN.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    LoginGoogleWidget page;
    page.resize(CommonFunc::sizeScale(490), CommonFunc::sizeScale(600));
    page.move(200, 200);
    page.show();
    QVERIFY(!shoot(&page, QStringLiteral("google-") + language).isNull());
    QCoreApplication::removeTranslator(&translator);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestWeChatWeb test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wechatweb.moc"
