// The WeChat sign-in page against the stand-in, without the browser engine:
// the stand-in's control route confirms the QR session as the phone would.
#include "accounts/codecountdown.h"
#include "accounts/loginwechatwidget.h"
#include "accounts/wechatwebview.h"
#include "accounts/certificatechain.h"
#include "core/nethelper.h"
#include "tests/accounts/wechattestutil.h"

#include <QComboBox>
#include <QScopeGuard>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace WeChatTest;

class TestWeChatWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void qrConnectAddress();
    void webPageTrust_data();
    void webPageTrust();
    void badSettings_data();
    void badSettings();
    void noPollBeforeSession();
    void boundUserSignsIn();
    void missingBrowserModule();
    void unboundUserBindsPhone();
    void pollSurvivesFailedReply_data();
    void pollSurvivesFailedReply();
    void oneUserInfoRequestInFlight();
    void queryValuesEncoded();
    void badBindCheckReply_data();
    void badBindCheckReply();
    void badBindReply_data();
    void badBindReply();

private:
    // A shown page with a session the stand-in handed out.
    QString openPage(LoginWeChatWidget& page);
    QStackedWidget* stackOf(LoginWeChatWidget& page)
    {
        return page.findChild<QStackedWidget*>(QStringLiteral("WeChatStackedWidget"));
    }
    // Takes the page from an unbound scan to the phone page, with a code
    // sent to the phone; returns the scan's answer.
    QJsonObject reachPhonePage(LoginWeChatWidget& page, const QString& phone);

    // One server serves the whole run. Accounts and phone numbers bound in one test stay known to
    // it later, which is why tests that need an unbound user pick their own ids and numbers.
    QxTest::LocalCloud m_cloud;
    QTemporaryDir m_dir;
    QString m_boundOpenId = QStringLiteral("o-bound-user");
    QString m_boundQxId;
    // Raised before each use by badBindReply, so its five rows work with 13900000001 to
    // 13900000005. None of these meets 13811112222 or 13900001111, which other tests bind.
    qint64 m_phone = 13900000000;
};

void TestWeChatWidget::initTestCase()
{
    // Set before the first page is built. Only missingBrowserModule turns the view on, and it
    // turns it off again.
    LoginWeChatWidget::setWebViewEnabled(false);
    // QSignalSpy stores signal arguments as QVariant, so the enum has to be a registered meta type
    // before a spy can record the second argument of signalLoginMain.
    qRegisterMetaType<LoginType>("LoginType");
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    QVERIFY(m_dir.isValid());
    QVERIFY(useInstall(m_dir.path() + QStringLiteral("/in stall.d"), &m_cloud));
    m_boundQxId = bindWeChatUser(m_cloud, m_boundOpenId, QStringLiteral("13811112222"));
    QVERIFY(!m_boundQxId.isEmpty());
}

void TestWeChatWidget::init()
{
    closeToasts();
    // QtTest runs init before each data row as well as each plain test. With an empty log,
    // requestsOf without a sequence number sees only the current row's requests.
    QVERIFY(m_cloud.clearRequests());
}

void TestWeChatWidget::cleanup()
{
    // QtTest calls cleanup after a failed check too, so a rule whose count was not used up cannot
    // spoil the next row.
    m_cloud.clearFailures();
    NetHelper::setTransferTimeout(120000);
    // Writes the configuration again because badSettings leaves a broken WeChat value in conf.ini.
    // Without this the tests that follow it would get no sign-in address.
    QVERIFY(useInstall(m_dir.path() + QStringLiteral("/in stall.d"), &m_cloud));
    closeToasts();
}

QString TestWeChatWidget::openPage(LoginWeChatWidget& page)
{
    // The watcher records only answers that arrive after it is connected, so it has to exist
    // before the QR code is asked for. If no key comes within kWait, the function returns an empty
    // string, and callers check for that.
    SessionWatcher sessions;
    page.resize(490, 600);
    page.show();
    page.slotGetWeChatLoginQRcode();
    return sessions.waitForKey();
}

// Gives an empty object when a step fails, so callers must test the result before going on. Checks
// such as QVERIFY cannot be used here because they return without a value.
QJsonObject TestWeChatWidget::reachPhonePage(LoginWeChatWidget& page, const QString& phone)
{
    const QString key = openPage(page);
    if (key.isEmpty())
        return {};
    // The id is built from the phone number, for example o-new-13900000001, so a new number also
    // means a WeChat user that no earlier test has bound.
    const QJsonObject scan = m_cloud.wechatScan(key, QStringLiteral("o-new-") + phone);
    if (!QTest::qWaitFor([&] { return stackOf(page)->currentIndex() == 1; }, kWait)) {
        qWarning() << "no phone page";
        return {};
    }
    page.findChild<QLineEdit*>(QStringLiteral("LoginPhoneLineEdit"))->setText(phone);
    QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("LoginPhoneBindSendButton")), Qt::LeftButton);
    if (m_cloud.verificationCode(phone).isEmpty()
        && !QTest::qWaitFor([&] { return !m_cloud.verificationCode(phone).isEmpty(); }, kWait)) {
        qWarning() << "no code" << m_cloud.log().right(800);
        return {};
    }
    return scan;
}

void TestWeChatWidget::qrConnectAddress()
{
    const QString port = QString::number(m_cloud.port());
    // Compared in fully encoded form, so the nested redirect address must keep its colons and
    // slashes as %3A and %2F. Decoded, they would hide whether the inner address was escaped at
    // all.
    QCOMPARE(LoginWeChatWidget::qrConnectUrl(QStringLiteral("k1")).toString(QUrl::FullyEncoded),
             QStringLiteral("https://127.0.0.1:") + port
                 + QStringLiteral("/connect/qrconnect?appid=wxlocaltest&scope=snsapi_login&redirect_uri="
                                  "https%3A%2F%2F127.0.0.1%3A")
                 + port
                 + QStringLiteral("%2Fzentrobe%2Fwx%2Flogin&state=k1&login_type=jssdk&self_redirect=false&style=black"));
    // A session key that is not a plain word cannot add query parameters.
    const QUrl odd = LoginWeChatWidget::qrConnectUrl(QStringLiteral("a&appid=evil"));
    QCOMPARE(QUrlQuery(odd).queryItemValue(QStringLiteral("appid")), QStringLiteral("wxlocaltest"));
    // This comparison shows that the ampersand stayed inside the value: unescaped, state would
    // read just "a" and a second appid would follow. The appid check alone cannot show it, since
    // queryItemValue returns the first match and appid stands before state.
    QCOMPARE(QUrlQuery(odd).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded), QStringLiteral("a&appid=evil"));
    // Without a session key there is no address at all, rather than one with an empty state.
    QVERIFY(LoginWeChatWidget::qrConnectUrl(QString()).isEmpty());
    // The offscreen screen is 800 by 600.
    QCOMPARE(LoginWeChatWidget::zoomFactorFor(QGuiApplication::primaryScreen()), 0.6);
    // A null screen is accepted and gives the same factor as the 800 by 600 one.
    QCOMPARE(LoginWeChatWidget::zoomFactorFor(nullptr), 0.6);
}

// The web view accepts the stand-in's certificate only through the CA the
// configuration names, for the host the certificate was made for.
void TestWeChatWidget::webPageTrust_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("withCa");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("address, our CA") << "127.0.0.1" << true << true;
    QTest::newRow("name, our CA") << "localhost" << true << true;
    QTest::newRow("other address") << "10.1.2.3" << true << false;
    QTest::newRow("other name") << "cloud.example" << true << false;
    QTest::newRow("system roots only") << "127.0.0.1" << false << false;
}

void TestWeChatWidget::webPageTrust()
{
    QFETCH(QString, host);
    QFETCH(bool, withCa);
    QFETCH(bool, trusted);
    const QList<QSslCertificate> chain =
        QSslCertificate::fromPath(m_cloud.dataDir() + QStringLiteral("/server.pem"));
    QVERIFY(!chain.isEmpty());
    // The list starts from the system roots in each row, and the CA is added only on request. The
    // last row thus differs from the first in nothing but the CA, so its refusal is down to the
    // missing root and not to the host.
    QList<QSslCertificate> roots = QSslConfiguration::systemCaCertificates();
    if (withCa)
        roots += QSslCertificate::fromPath(m_cloud.caFile());
    QCOMPARE(CertificateChain::isTrusted(chain, host, roots), trusted);
    if (withCa && trusted) // what the web page hands the check: the configured roots
        QVERIFY(CertificateChain::isTrusted(chain, host, NetHelper::tlsConfiguration().caCertificates()));
}

// Settings that are more than a host (or an application id that is more
// than a word): no page is loaded, the user is told, nobody signs in.
void TestWeChatWidget::badSettings_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Host and port together are a valid setting, the same form useInstall writes. Most rows add
    // one unwanted part to it, so that part alone must cause the refusal.
    const QString host = QStringLiteral("127.0.0.1:%1").arg(m_cloud.port());
    QTest::newRow("relay with parameters") << "RelayHost" << host + "/zentrobe/wx/login?state=x";
    QTest::newRow("relay with a query") << "RelayHost" << host + "?next=https://elsewhere.test";
    QTest::newRow("relay with a user") << "RelayHost" << "me@" + host;
    QTest::newRow("open platform with a path") << "OpenPlatformHost" << host + "/x";
    QTest::newRow("open platform missing") << "OpenPlatformHost" << "";
    QTest::newRow("application id with a query") << "AppId" << "wx&scope=all";
}

void TestWeChatWidget::badSettings()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    // Only one key is overwritten; the other WeChat values remain as the last useInstall left
    // them. The next line expects the new value to count at once, with no further read of the
    // configuration here.
    QVERIFY(Helper::WriteConfIni(QStringLiteral("WeChat"), key, value));
    QVERIFY(LoginWeChatWidget::qrConnectUrl(QStringLiteral("k1")).isEmpty());

    LoginWeChatWidget page;
    QSignalSpy login(&page, &LoginWeChatWidget::signalLoginMain);
    // The session is still requested and answered with bad settings. The refusal comes after that,
    // when there is no address to load.
    QVERIFY(!openPage(page).isEmpty());
    QVERIFY(waitForToast(QStringLiteral("WeChat login is not set up on this computer.")));
    // No session is kept, so nothing is polled for.
    QVERIFY(requestsOf(m_cloud, QStringLiteral("user/getWxUserInfo")).isEmpty());
    QCOMPARE(login.count(), 0);
}

// While the QR code is on its way the ticks ask nothing: every poll names
// the session the answer brought.
void TestWeChatWidget::noPollBeforeSession()
{
    // The delay spans about two of the page's one-second ticks, so ticks do fall due before a
    // session key exists. A poll sent then would carry an empty or wrong key and fail the
    // comparison below.
    QVERIFY(m_cloud.fail({{"path", "user/getWxCode"}, {"mode", "delay"}, {"delayMs", 2500}}));
    LoginWeChatWidget page;
    const QString key = openPage(page);
    QVERIFY(!key.isEmpty());
    // Waiting for two polls also keeps the loop from passing on an empty list.
    QVERIFY(waitForRequests(m_cloud, QStringLiteral("user/getWxUserInfo"), 2));
    const QJsonArray polls = requestsOf(m_cloud, QStringLiteral("user/getWxUserInfo"));
    for (const QJsonValue& poll : polls)
        QCOMPARE(poll.toObject().value(QStringLiteral("query")).toObject().value(QStringLiteral("sessionkey")).toString(),
                 key);
}

void TestWeChatWidget::boundUserSignsIn()
{
    LoginWeChatWidget page;
    QSignalSpy login(&page, &LoginWeChatWidget::signalLoginMain);
    QSignalSpy closed(&page, &LoginWeChatWidget::signalClose);
    const QString key = openPage(page);
    QVERIFY(!key.isEmpty());
    // Polls go out once the session is known, and confirm nothing yet.
    QVERIFY(waitForRequests(m_cloud, QStringLiteral("user/getWxUserInfo"), 2));
    QCOMPARE(login.count(), 0);

    m_cloud.wechatScan(key, m_boundOpenId);
    QVERIFY(QTest::qWaitFor([&] { return login.count() == 1; }, kWait));
    // Taking the entry out empties the spy, so the count of 0 at the end of the test means that no
    // second signal came.
    const QList<QVariant> args = login.takeFirst();
    QCOMPARE(args.at(0).toString(), m_boundQxId);
    QCOMPARE(args.at(1).value<LoginType>(), LOGIN_WECHAT);
    const QJsonObject info = args.at(2).toJsonObject();
    QCOMPARE(info.value(QStringLiteral("qxId")).toString(), m_boundQxId);
    QCOMPARE(info.value(QStringLiteral("mobile")).toString(), QStringLiteral("13811112222"));
    QCOMPARE(stackOf(page)->currentIndex(), 0); // the phone page never showed
    QCOMPARE(closed.count(), 0);
    QVERIFY(toasts().isEmpty());

    // A second answer to the same check (another page asking on the same
    // path, a retry) signs nobody in twice.
    const QByteArray bound = QJsonDocument(QJsonObject{
        {QStringLiteral("status"), true}, {QStringLiteral("code"), QStringLiteral("0")},
        {QStringLiteral("data"), info}}).toJson();
    // The answer is emitted by hand, with a valid account and a matching path but another openid.
    // The page has to ignore it because its sign-in is already done, not because the data is
    // unusable.
    emit Helper::getInstance()->signalExternalHttpData(m_cloud.baseUrl() + QStringLiteral("user/wxBindCheck?openid=x"),
                                                       200, bound);
    QCOMPARE(login.count(), 0);
}

// Without the browser module the page shows no view and still works: the
// session is asked for and polled, and a scan signs the user in.
void TestWeChatWidget::missingBrowserModule()
{
    // Points at a file that does not exist, then turns the view on, so the page really tries to
    // load the module. With the view left off, the missing module would never matter.
    WeChatWebView::setModulePath(m_dir.path() + QStringLiteral("/no such module.so"));
    LoginWeChatWidget::setWebViewEnabled(true);
    // Both settings are static and outlive the page. The guard restores them even when a QVERIFY
    // below returns early.
    const auto restore = qScopeGuard([] {
        LoginWeChatWidget::setWebViewEnabled(false);
        WeChatWebView::setModulePath(QString());
    });
    LoginWeChatWidget page;
    QSignalSpy login(&page, &LoginWeChatWidget::signalLoginMain);
    const QString key = openPage(page);
    QVERIFY(!key.isEmpty());
    QVERIFY(!page.findChild<QWidget*>(QStringLiteral("QRcodeWebView")));
    QVERIFY(waitForRequests(m_cloud, QStringLiteral("user/getWxUserInfo"), 1));
    m_cloud.wechatScan(key, m_boundOpenId);
    QVERIFY(QTest::qWaitFor([&] { return login.count() == 1; }, kWait));
    QCOMPARE(login.first().at(0).toString(), m_boundQxId);
}

void TestWeChatWidget::unboundUserBindsPhone()
{
    LoginWeChatWidget page;
    QSignalSpy login(&page, &LoginWeChatWidget::signalLoginMain);
    const QString key = openPage(page);
    QVERIFY(!key.isEmpty());
    // A slow check, and the web page moving on meanwhile (each move asks
    // at once): the confirmed session is checked once.
    QVERIFY(m_cloud.fail({{"path", "user/wxBindCheck"}, {"mode", "delay"}, {"delayMs", 1500}}));
    // The nickname given here comes back at the end of the test, as nickName in the binding
    // request.
    const QJsonObject scan = m_cloud.wechatScan(key, QStringLiteral("o-unbound"), QStringLiteral("Ann"));
    QVERIFY(waitForRequests(m_cloud, QStringLiteral("user/wxBindCheck"), 1));
    const int checkSeq = m_cloud.lastRequestSeq();
    for (int i = 0; i < 3; ++i)
        page.slotCheckWeChatLoginState();
    QVERIFY(QTest::qWaitFor([&] { return stackOf(page)->currentIndex() == 1; }, kWait));
    const QString unbound = QStringLiteral("The account needs to be bound to the mobile phone number");
    QVERIFY(waitForToast(unbound));
    // An exact match of the whole list: a repeated check would show up as a second toast.
    QCOMPARE(toasts(), QStringList{unbound});
    QVERIFY(requestsOf(m_cloud, QStringLiteral("user/getWxUserInfo"), checkSeq).isEmpty());
    QCOMPARE(requestsOf(m_cloud, QStringLiteral("user/wxBindCheck")).size(), 1);
    closeToasts();

    auto* phoneEdit = page.findChild<QLineEdit*>(QStringLiteral("LoginPhoneLineEdit"));
    auto* codeEdit = page.findChild<QLineEdit*>(QStringLiteral("LoginPhoneVerificationCodeLineEdit"));
    auto* send = page.findChild<QPushButton*>(QStringLiteral("LoginPhoneBindSendButton"));
    auto* bind = page.findChild<QPushButton*>(QStringLiteral("LoginPhoneBindButton"));
    auto* country = page.findChild<QComboBox*>(QStringLiteral("LoginCellCoreComboBox"));
    QVERIFY(phoneEdit && codeEdit && send && bind && country);
    QCOMPARE(country->currentText(), QStringLiteral("+86"));
    QCOMPARE(phoneEdit->maxLength(), 11);
    QCOMPARE(codeEdit->maxLength(), 6);

    // Ten digits: nothing is asked for.
    QTest::keyClicks(phoneEdit, QStringLiteral("1390000111x"));
    QCOMPARE(phoneEdit->text(), QStringLiteral("1390000111"));
    // Everything sent after this number is counted below. The single entry found there proves that
    // the clicks with ten digits and with no code sent nothing.
    const int beforeSend = m_cloud.lastRequestSeq();
    QTest::mouseClick(send, Qt::LeftButton);
    QTest::mouseClick(bind, Qt::LeftButton); // and no code: no binding either
    // The eleventh digit completes 13900001111, and only now does the send button lead to a
    // request.
    QTest::keyClick(phoneEdit, Qt::Key_1);
    QTest::mouseClick(send, Qt::LeftButton);
    QVERIFY(waitForRequests(m_cloud, QStringLiteral("user/getCode"), 1, beforeSend));
    const QJsonArray sent = m_cloud.requests(beforeSend);
    QCOMPARE(sent.size(), 1); // only the code request
    const QJsonObject query = sent.at(0).toObject().value(QStringLiteral("query")).toObject();
    QCOMPARE(query.value(QStringLiteral("voucher")).toString(), QStringLiteral("13900001111"));
    QCOMPARE(query.value(QStringLiteral("type")).toString(), QStringLiteral("10"));
    QVERIFY(!send->isEnabled());
    QVERIFY(CodeCountdown::isRunning(send));
    QTest::mouseClick(send, Qt::LeftButton); // disabled: no second code
    QCOMPARE(requestsOf(m_cloud, QStringLiteral("user/getCode"), beforeSend).size(), 1);

    QTest::keyClicks(codeEdit, m_cloud.verificationCode(QStringLiteral("13900001111")));
    QTest::mouseClick(bind, Qt::LeftButton);
    // Checked straight after the click, before any answer can have been handled, so the button
    // must be disabled by the click itself. The second click then does nothing, and one binding
    // request is logged.
    QVERIFY(!bind->isEnabled()); // one binding at a time
    QTest::mouseClick(bind, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return login.count() == 1; }, kWait));
    QVERIFY(waitForToast(QStringLiteral("The mobile phone number is bound successfully")));
    const QJsonArray binds = requestsOf(m_cloud, QStringLiteral("user/wxBindMobile"), beforeSend);
    QCOMPARE(binds.size(), 1);
    const QJsonObject body = binds.at(0).toObject().value(QStringLiteral("json")).toObject();
    QCOMPARE(body.size(), 7);
    for (auto it = body.begin(); it != body.end(); ++it)
        QVERIFY2(it.value().isString(), qPrintable(it.key()));
    QCOMPARE(body.value(QStringLiteral("openId")).toString(), QStringLiteral("o-unbound"));
    QCOMPARE(body.value(QStringLiteral("token")).toString(), scan.value(QStringLiteral("token")).toString());
    QCOMPARE(body.value(QStringLiteral("mobile")).toString(), QStringLiteral("13900001111"));
    QCOMPARE(body.value(QStringLiteral("nickName")).toString(), QStringLiteral("Ann"));
    QCOMPARE(body.value(QStringLiteral("avatarBase")).toString(), scan.value(QStringLiteral("headimgurl")).toString());
    QCOMPARE(body.value(QStringLiteral("localUserId")).toString(), QString());
    const QList<QVariant> args = login.takeFirst();
    QVERIFY(!args.at(0).toString().isEmpty());
    QCOMPARE(args.at(0).toString(), args.at(2).toJsonObject().value(QStringLiteral("qxId")).toString());
    QCOMPARE(args.at(1).value<LoginType>(), LOGIN_WECHAT);

    // After the sign-in, a click sends nothing more.
    const int afterLogin = m_cloud.lastRequestSeq();
    QTest::mouseClick(bind, Qt::LeftButton);
    QCOMPARE(m_cloud.lastRequestSeq(), afterLogin);
    QCOMPARE(login.count(), 0);

    // Back: the QR page with a new session.
    SessionWatcher sessions;
    QTest::mouseClick(page.findChild<QToolButton*>(QStringLiteral("LoginBackButton")), Qt::LeftButton);
    QCOMPARE(stackOf(page)->currentIndex(), 0);
    const QString second = sessions.waitForKey();
    // A key equal to the first would mean the page went back to a session that is already used up.
    QVERIFY(!second.isEmpty() && second != key);
}

// A lost or garbled poll answer leaves the poll running: the user who
// confirms afterwards still signs in.
void TestWeChatWidget::pollSurvivesFailedReply_data()
{
    QTest::addColumn<QJsonObject>("rule");
    QTest::addColumn<int>("transferTimeout");
    const QString path = QStringLiteral("user/getWxUserInfo");
    // The count is the number of polls the rule spoils before normal answers resume, and the test
    // reads it again at the end to know how many polls to expect.
    QTest::newRow("http 500") << QJsonObject{{"path", path}, {"mode", "http"}, {"count", 3}} << 120000;
    QTest::newRow("dropped") << QJsonObject{{"path", path}, {"mode", "drop"}, {"count", 8}} << 120000;
    QTest::newRow("not json") << QJsonObject{{"path", path}, {"mode", "invalid_json"}, {"count", 2}} << 120000;
    QTest::newRow("refused") << QJsonObject{{"path", path}, {"mode", "status_false"}, {"count", 2}} << 120000;
    // A hanging request ends only through the transfer timeout. At 120000 ms it would outlast the
    // 60000 ms the test waits, so this row uses 1500.
    QTest::newRow("never answers") << QJsonObject{{"path", path}, {"mode", "hang"}, {"count", 1}} << 1500;
}

void TestWeChatWidget::pollSurvivesFailedReply()
{
    QFETCH(QJsonObject, rule);
    QFETCH(int, transferTimeout);
    NetHelper::setTransferTimeout(transferTimeout);
    LoginWeChatWidget page;
    QSignalSpy login(&page, &LoginWeChatWidget::signalLoginMain);
    QVERIFY(m_cloud.fail(rule));
    const QString key = openPage(page);
    QVERIFY(!key.isEmpty());
    // The user confirms while the rule may still be spoiling answers, so the page can learn of it
    // only from a later poll.
    m_cloud.wechatScan(key, m_boundOpenId);
    QVERIFY(QTest::qWaitFor([&] { return login.count() == 1; }, kWait * 2));
    QCOMPARE(login.first().at(0).toString(), m_boundQxId);
    const int failures = rule.value(QStringLiteral("count")).toInt();
    // Strictly more requests than failures: with 8 dropped answers, a ninth poll has to be the one
    // that brought the confirmation.
    QVERIFY(requestsOf(m_cloud, QStringLiteral("user/getWxUserInfo")).size() > failures);
}

// Slow answers: the one-second tick never sends a second poll while one is
// on its way.
void TestWeChatWidget::oneUserInfoRequestInFlight()
{
    LoginWeChatWidget page;
    QSignalSpy login(&page, &LoginWeChatWidget::signalLoginMain);
    // Each delayed answer takes 2500 ms against a tick of one second, so a page without a guard
    // would send about two more polls during each wait.
    QVERIFY(m_cloud.fail({{"path", "user/getWxUserInfo"}, {"mode", "delay"}, {"delayMs", 2500}, {"count", 3}}));
    const QString key = openPage(page);
    QVERIFY(!key.isEmpty());
    // The fourth request can go out only after the three slow ones were answered, so the log
    // covers all of them.
    QVERIFY(waitForRequests(m_cloud, QStringLiteral("user/getWxUserInfo"), 4));
    m_cloud.wechatScan(key, m_boundOpenId);
    QVERIFY(QTest::qWaitFor([&] { return login.count() == 1; }, kWait));
    const QJsonArray polls = requestsOf(m_cloud, QStringLiteral("user/getWxUserInfo"));
    for (const QJsonValue& poll : polls)
        QCOMPARE(poll.toObject().value(QStringLiteral("concurrent")).toInt(), 0);
}

// WeChat ids and tokens may hold any character: they reach the cloud as
// they were received.
void TestWeChatWidget::queryValuesEncoded()
{
    LoginWeChatWidget page;
    const QString key = openPage(page);
    QVERIFY(!key.isEmpty());
    const QString openid = QStringLiteral("o+a&b=c/d %é#");
    const QString token = QStringLiteral("t+/=&x==");
    // Posted to the control route directly because this test needs to choose the token as well as
    // the openid.
    QVERIFY(m_cloud.postJson(QStringLiteral("__test/wechat-scan"),
                             QJsonObject{{"sessionKey", key}, {"openid", openid}, {"token", token}})
                .object()
                .value(QStringLiteral("ok"))
                .toBool());
    QVERIFY(waitForRequests(m_cloud, QStringLiteral("user/wxBindCheck"), 1));
    const QJsonObject check =
        requestsOf(m_cloud, QStringLiteral("user/wxBindCheck")).at(0).toObject().value(QStringLiteral("query")).toObject();
    QCOMPARE(check.value(QStringLiteral("openid")).toString(), openid);
    QCOMPARE(check.value(QStringLiteral("token")).toString(), token);
    // An unescaped ampersand or equals sign would split a value into extra parameters, so exactly
    // two entries means both values arrived whole.
    QCOMPARE(check.size(), 2);
    // The cloud knew the session by both values: it asks for a phone.
    QVERIFY(QTest::qWaitFor([&] { return stackOf(page)->currentIndex() == 1; }, kWait));
    const QJsonObject poll = requestsOf(m_cloud, QStringLiteral("user/getWxUserInfo"))
                                 .at(0)
                                 .toObject()
                                 .value(QStringLiteral("query"))
                                 .toObject();
    QCOMPARE(poll.value(QStringLiteral("sessionkey")).toString(), key);
}

// Answers to the binding check that cannot sign anyone in: a clear message,
// no signal, and a fresh QR code to try again with.
void TestWeChatWidget::badBindCheckReply_data()
{
    QTest::addColumn<QJsonObject>("rule");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("transferTimeout");
    const QString path = QStringLiteral("user/wxBindCheck");
    const QString unreadable = QStringLiteral("The server's answer could not be read. Please try again.");
    const QString noAccount = QStringLiteral("The server's answer names no account. Please try again.");
    // Builds a rule that sends the given body as the answer, so a row can hold well-formed JSON
    // with just one thing wrong in it.
    auto reply = [&](const QByteArray& body) {
        return QJsonObject{{"path", path}, {"mode", "reply"}, {"body", QString::fromUtf8(body)}};
    };
    QTest::newRow("not json") << QJsonObject{{"path", path}, {"mode", "invalid_json"}} << unreadable << 120000;
    // Shifting 4 left by 20 gives 4194304 opening brackets, none of them closed: both very long
    // and very deeply nested.
    QTest::newRow("over-long") << reply(QByteArray(4 << 20, '[')) << unreadable << 120000;
    QTest::newRow("json array") << reply("[true]") << unreadable << 120000;
    // Apart from the quotes around true this answer names an account, so the status must be a real
    // boolean and is not converted from text.
    QTest::newRow("status as text") << reply(R"({"status":"true","code":"0","data":{"qxId":"1"}})") << unreadable
                                    << 120000;
    QTest::newRow("data missing") << reply(R"({"status":true,"code":"0"})") << noAccount << 120000;
    QTest::newRow("data null") << reply(R"({"status":true,"code":"0","data":null})") << noAccount << 120000;
    QTest::newRow("qxId missing") << reply(R"({"status":true,"code":"0","data":{"mobile":"1"}})") << noAccount
                                  << 120000;
    // Two spaces count as empty, so the id is trimmed before it is tested.
    QTest::newRow("qxId empty") << reply(R"({"status":true,"code":"0","data":{"qxId":"  "}})") << noAccount
                                << 120000;
    QTest::newRow("qxId a number") << reply(R"({"status":true,"code":"0","data":{"qxId":5}})") << noAccount
                                   << 120000;
    QTest::newRow("http 502") << QJsonObject{{"path", path}, {"mode", "http"}, {"httpStatus", 502}}
                              << QStringLiteral("The server did not answer. Please try again.") << 120000;
    QTest::newRow("never answers") << QJsonObject{{"path", path}, {"mode", "hang"}}
                                   << QStringLiteral("The server did not answer. Please try again.") << 1500;
}

void TestWeChatWidget::badBindCheckReply()
{
    QFETCH(QJsonObject, rule);
    QFETCH(QString, message);
    QFETCH(int, transferTimeout);
    NetHelper::setTransferTimeout(transferTimeout);
    LoginWeChatWidget page;
    QSignalSpy login(&page, &LoginWeChatWidget::signalLoginMain);
    QVERIFY(m_cloud.fail(rule));
    // Connected before openPage so that it records the first key too. The wait for a second key
    // below then stands for the new session and not for the one just scanned.
    SessionWatcher sessions;
    const QString key = openPage(page);
    QVERIFY(!key.isEmpty());
    // This user is bound and would be signed in by a normal answer, so the spoiled check is the
    // only thing in the way.
    m_cloud.wechatScan(key, m_boundOpenId);
    QVERIFY(waitForToast(message, kWait * 2));
    // It starts over with a new code; the failed check signed nobody in.
    QVERIFY(!sessions.waitForKey(2).isEmpty());
    QCOMPARE(stackOf(page)->currentIndex(), 0);
    QCOMPARE(login.count(), 0);
}

// Answers to the binding itself: a message, the page stays for another try.
void TestWeChatWidget::badBindReply_data()
{
    QTest::addColumn<QJsonObject>("rule");
    QTest::addColumn<QString>("message");
    const QString path = QStringLiteral("user/wxBindMobile");
    auto reply = [&](const QByteArray& body) {
        return QJsonObject{{"path", path}, {"mode", "reply"}, {"body", QString::fromUtf8(body)}};
    };
    QTest::newRow("not json") << QJsonObject{{"path", path}, {"mode", "invalid_json"}}
                              << "The server's answer could not be read. Please try again.";
    QTest::newRow("data missing") << reply(R"({"status":true,"code":"0"})")
                                  << "The server's answer names no account. Please try again.";
    QTest::newRow("qxId empty") << reply(R"({"status":true,"code":"0","data":{"qxId":""}})")
                                << "The server's answer names no account. Please try again.";
    QTest::newRow("refused") << QJsonObject{{"path", path}, {"mode", "status_false"}, {"code", "20002"}}
                             << "Verification code error";
    // The same code as the row above, but as a JSON number. It is not matched to the known
    // message, and the general one appears.
    QTest::newRow("code as a number") << QJsonObject{{"path", path}, {"mode", "status_false"}, {"code", 20002}}
                                      << "unknown error";
}

void TestWeChatWidget::badBindReply()
{
    QFETCH(QJsonObject, rule);
    QFETCH(QString, message);
    LoginWeChatWidget page;
    QSignalSpy login(&page, &LoginWeChatWidget::signalLoginMain);
    const QString phone = QString::number(++m_phone);
    QVERIFY(!reachPhonePage(page, phone).isEmpty());
    // Clears the toast about the needed phone number, so what is found afterwards comes from the
    // binding.
    closeToasts();
    QVERIFY(m_cloud.fail(rule));
    // The right code is entered, so the failure comes from the rule and not from the input.
    page.findChild<QLineEdit*>(QStringLiteral("LoginPhoneVerificationCodeLineEdit"))
        ->setText(m_cloud.verificationCode(phone));
    auto* bind = page.findChild<QPushButton*>(QStringLiteral("LoginPhoneBindButton"));
    QTest::mouseClick(bind, Qt::LeftButton);
    QVERIFY(waitForToast(message));
    QVERIFY(!toasts().contains(QStringLiteral("The mobile phone number is bound successfully")));
    QCOMPARE(login.count(), 0);
    QCOMPARE(stackOf(page)->currentIndex(), 1);
    QVERIFY(bind->isEnabled()); // free for another try
}

// Q_OBJECT is used in a source file here, so the generated moc code has to be included at its end;
// without it the test slots would not link.
QTEST_MAIN(TestWeChatWidget)
#include "tst_wechatwidget.moc"
