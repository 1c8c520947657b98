// The account side of the folder panel, in a main window against the stand-in
// cloud: what user info shows (and what bad user info falls back to), the
// storage texts and bars, the avatar download that may hang or bring
// garbage, the payment page with its poll that turns the panel to "pro",
// binding a phone and an e-mail with the stand-in's codes, the pages'
// addresses, the language menu, and signing out from the panel.
#include "accounts/bindwidget.h"
#include "accounts/loginwechatwidget.h"
#include "accounts/loginwidget.h"
#include "filebrowser/folderwidget.h"
#include "mainwindow/accountpanel.h"
#include "mainwindow/desktopopener.h"
#include "mainwindow/initwidget.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/vapplication.h"
#include "sync/sysnthread.h"
#include "sync/uploadthread.h"
#include "tests/accounts/accountpagetest.h"
#include "tests/localcloud/cloudcalls.h"
#include "tests/mainwindow/mainwindowtest.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrlQuery>
#include <QtTest>

namespace {

// Upper bound in milliseconds for the waits below. They return as soon as their condition holds,
// so the full time is spent only when a case fails.
constexpr int kWait = 30000;
const QString kPassword = QStringLiteral("Secret-123");

// Text that does not parse, or whose top level is not an object, gives an empty object and no
// error; a slip in a literal therefore shows up as missing fields.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Looks the text up in the panel's own translation context, so expectations follow the language in
// force at the time of the call. In the _data functions that is before the row's window exists.
QString panelText(const char* text)
{
    return QCoreApplication::translate("AccountPanel", text);
}

// Finds the label at any depth below root. A missing one gives a text such as "<no AccountName>"
// and no null access, so the failing comparison names the object that was not found.
QString labelText(QObject* root, const char* name)
{
    auto* label = root->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

QString buttonText(QObject* root, const char* name)
{
    // Finds QPushButton objects only; the language button is a QToolButton and has to be looked up
    // by its own type.
    auto* button = root->findChild<QPushButton*>(QLatin1String(name));
    return button ? button->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// A missing label and a label without a picture both give a null image, and two null images
// compare equal. A case that compares pictures should first make sure that the expected one is not
// null, as avatar() does.
QImage avatarImage(QObject* root, const char* name)
{
    auto* label = root->findChild<QLabel*>(QLatin1String(name));
    return label ? label->pixmap(Qt::ReturnByValue).toImage() : QImage();
}

// Uses the panel's own rounding, so expected and shown pictures can be compared pixel by pixel.
// That works only while the side given here is the one the panel uses for both of its avatar
// labels.
QImage roundAvatar(const QPixmap& source)
{
    return AccountPanel::makeCircularPixmap(source, CommonFunc::sizeScale(60)).toImage();
}

// Sends the press without a release: the areas and link labels driven this way act on the press
// already.
void leftPress(QWidget* widget)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// Counts by substring, so the path must be specific enough: "x.png" does not count a request for
// "xslow.png", but "x" would count both.
int countRequests(const QJsonArray& log, const QString& path)
{
    int count = 0;
    for (const QJsonValue& entry : log)
        count += entry.toObject().value(QStringLiteral("path")).toString().contains(path) ? 1 : 0;
    return count;
}

} // namespace

class TestAccountPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest runs init and cleanup around each data row, not just once per test function, so a row
    // cannot count on settings or files of the row before it.
    void init();
    void cleanup();
    void cleanupTestCase();

    void beforeUserInfo();
    void storage_data();
    void storage();
    void userInfo_data();
    void userInfo();
    void userInfoReply_data();
    void userInfoReply();
    void offlinePanel_data();
    void offlinePanel();
    void roundPicture_data();
    void roundPicture();
    void avatar_data();
    void avatar();
    void avatarComesFromCache();
    void pageAddresses_data();
    void pageAddresses();
    void browserMissing();
    void poll_data();
    void poll();
    void payingTurnsPanelPro();
    void binding_data();
    void binding();
    void languageMenu();
    void signOutFromPanel();

private:
    // What registering and logging in gave for one user: info is the login's data, which make()
    // can hand to the window, and id is taken from it. An empty id means that the registration or
    // login brought none.
    struct Account
    {
        QString id;
        QString login;
        QJsonObject info;
    };
    Account makeAccount(const QString& tag);
    std::unique_ptr<MainWindow> make(LoginType type, const QString& id, const QJsonObject& info = {});
    QString avatarUrl(const QString& seed) const;

    // One server for the whole run, so its request log carries over from case to case. Cases that
    // count requests either clear the log first or use a name that is unique to them. Declared
    // first, it is destroyed last, after the folders below.
    QxTest::LocalCloud m_cloud;
    QTemporaryDir m_install;
    // Replaced by init() before each row; the old folder is removed only once the new one has been
    // made.
    std::unique_ptr<QTemporaryDir> m_home;
    // The addresses the panel wanted to open, in the order of the clicks; init() empties the list.
    QList<QUrl> m_opened;
    // What the handler reports back to the opener. False plays a machine without a browser, and
    // init() sets it to true again.
    bool m_openResult = true;
    // An account of the stand-in for the cases that ask it for user info.
    Account m_polled;
};

// The order matters: the cloud must be running before its port can be written into the
// configuration, and the configuration must stand before the first account or window is made.
void TestAccountPanel::initTestCase()
{
    // Lets the type travel as an argument of queued signals and be recorded by signal spies.
    qRegisterMetaType<LoginType>();
    LoginWeChatWidget::setWebViewEnabled(false);
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    QVERIFY(m_install.isValid());
    QVERIFY(MainWindowTest::useInstallFolder(m_install.path(), &m_cloud));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(m_cloud.port());
    QVERIFY(Helper::WriteConfIni(QStringLiteral("Pages"), QStringLiteral("PaymentHost"), host));
    QVERIFY(Helper::WriteConfIni(QStringLiteral("Pages"), QStringLiteral("ProfileHost"), host));
    CredentialStore::setInstance(new MainWindowTest::NoStore);
    // Stands in for the browser. It reads m_openResult at each call, so a case can change the
    // answer long after this line. It captures this object and must be taken off again before the
    // object goes, which cleanupTestCase() does.
    DesktopOpener::setHandler([this](const QUrl& url) {
        m_opened << url;
        return m_openResult;
    });
    MainWindow::setProcessExit([](int) {});
    // Well below kWait, so that an avatar that is never answered ends in the fallback picture
    // while avatar() is still waiting. It also has to stay above the 2000 ms that avatar() allows
    // setUserInfo.
    AccountPanel::setAvatarTimeout(3000);
    // Made once and shared by the rows of poll(). No case may change its plan, since those rows
    // rely on the cloud's replies not looking like an upgrade.
    m_polled = makeAccount(QStringLiteral("polled"));
    QVERIFY(!m_polled.id.isEmpty());
}

void TestAccountPanel::init()
{
    m_home = MainWindowTest::freshHome();
    QVERIFY(m_home);
    m_opened.clear();
    m_openResult = true;
    // The timings are static and outlive a window, so the short ones of poll() would reach later
    // cases. They are set before a window is made; beforeUserInfo() finds the 5000 ms as its
    // timer's interval.
    AccountPanel::setPollTimings(5000, 300000);
}

void TestAccountPanel::cleanup()
{
    AccountPageTest::closeToasts();
    // A failure registered for a path would otherwise still apply to requests of later cases.
    m_cloud.clearFailures();
    // Objects given to deleteLater() normally go when control returns to the event loop.
    // Delivering those events here, for all receivers, removes them before the next row builds its
    // window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestAccountPanel::cleanupTestCase()
{
    // The handler set in initTestCase() holds a pointer to this object, so it must not stay behind
    // when the object is destroyed.
    DesktopOpener::setHandler({});
    MainWindow::setProcessExit({});
    CommonFunc::setTheSoftPathOverride(QString());
}

TestAccountPanel::Account TestAccountPanel::makeAccount(const QString& tag)
{
    static int count = 0;
    Account account;
    account.login = QStringLiteral("panel%1.%2.%3@test.com").arg(QCoreApplication::applicationPid()).arg(tag).arg(++count);
    account.info = CloudCalls::registerAndLogin(m_cloud, account.login, kPassword, tag);
    account.id = account.info.value(QStringLiteral("qxId")).toString();
    return account;
}

// The steps build on each other: the user's settings, then the database location, then its tables,
// and the window last, since it is constructed on all of them. The window is not shown, so cases
// that check its parts must ask isHidden() and not isVisible().
std::unique_ptr<MainWindow> TestAccountPanel::make(LoginType type, const QString& id, const QJsonObject& info)
{
    Helper::CreateLastSettingConfIni(id);
    Helper::WriteLastSettingConfIni(QStringLiteral("UserId"), QStringLiteral("UserId"), id);
    Helper::ReadDatabaseConfIni(MainWindowTest::userFolder(id));
    Helper::CreateInitTable();
    std::unique_ptr<MainWindow> window(new MainWindow(id, type, info, nullptr));
    // The returned pointer owns the window. If closing it deleted it as well, it would be
    // destroyed twice.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
}

// avatar() and avatarComesFromCache() spell the same path relative to the base address when they
// register failures or fetch the picture themselves, so a change here must be made there too.
QString TestAccountPanel::avatarUrl(const QString& seed) const
{
    return m_cloud.baseUrl() + QStringLiteral("content/avatar/") + seed + QStringLiteral(".png");
}

// What a signed-in user sees before the cloud has said anything.
void TestAccountPanel::beforeUserInfo()
{
    // No user info is passed, so everything checked below is the panel's placeholder state.
    auto w = make(LOGIN_ACCOUNT, QStringLiteral("qxpanel0"));
    AccountPanel* panel = w->accountPanel();
    QVERIFY(panel);
    QVERIFY(w->folderPanel()->isAncestorOf(panel->accountArea()));
    QVERIFY(w->folderPanel()->isAncestorOf(panel->storageArea()));
    // Page 1 is the signed-in page; offlinePanel() expects page 0, the login prompt.
    QCOMPARE(panel->accountArea()->findChild<QStackedWidget*>("AccountPages")->currentIndex(), 1);
    QCOMPARE(labelText(panel->accountArea(), "AccountName"), QStringLiteral("Account Name"));
    QCOMPARE(labelText(panel->accountMenu(), "AccountMenuName"), QStringLiteral("Account Name"));
    QVERIFY(!labelText(panel->accountArea(), "AccountSubLine").isEmpty());
    QCOMPARE(labelText(panel->accountMenu(), "AccountPhoneText"), QStringLiteral("13xxxxxxxxx"));
    QCOMPARE(labelText(panel->accountMenu(), "AccountLevelText"), panelText("Standar User"));
    QCOMPARE(buttonText(panel->accountMenu(), "AccountPhoneBindButton"), panelText("Bind"));
    // With nothing known the total reads 1.00 KB and not 0, the same floor that the "nothing yet"
    // row of storage() checks.
    const QString storage = panelText("%1 of %2 Used").arg("0.00 KB", "1.00 KB");
    QCOMPARE(labelText(panel->storageArea(), "StorageText"), storage);
    QCOMPARE(labelText(panel->accountMenu(), "AccountStorageText"), storage);
    QCOMPARE(panel->storageArea()->findChild<QProgressBar*>("StorageBar")->value(), 0);
    QVERIFY(!panel->storageArea()->isHidden());
    QCOMPARE(panel->pollTimer()->interval(), 5000);
    QVERIFY(!panel->pollTimer()->isActive());
    // The sync animation is a real animation, hidden until a round runs.
    auto* indicator = panel->storageArea()->findChild<QLabel*>("StorageSyncIndicator");
    // isHidden() tells the widget's own state. isVisible() would be false for every part here,
    // because the window itself was never shown.
    QVERIFY(indicator->isHidden());
    QVERIFY(indicator->movie() && indicator->movie()->isValid());
    QVERIFY(indicator->movie()->frameCount() > 1);
    panel->setSyncIndicatorVisible(true);
    QVERIFY(!indicator->isHidden());
    // The footer names the installation's version.
    QVERIFY(labelText(panel->accountMenu(), "AccountFooter")
                .contains(Helper::ReadConfIni(QStringLiteral("Describe"), QStringLiteral("VersionNumber"))));
}

void TestAccountPanel::storage_data()
{
    QTest::addColumn<double>("used");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("usedText");
    QTest::addColumn<QString>("totalText");
    QTest::addColumn<double>("filled"); // the share of the bar that is full
    // Amounts are in KB and go up a unit for each full 1024: 1536 / 1024 is 1.50 MB, and 5242880 /
    // 1024 / 1024 is 5.00 GB.
    QTest::newRow("MB of GB") << 1536.0 << 5242880.0 << "1.50 MB" << "5.00 GB" << 1536.0 / 5242880.0;
    QTest::newRow("nothing yet") << 0.0 << 0.0 << "0.00 KB" << "1.00 KB" << 0.0;
    // Negative amounts count as nothing, so the result is the same as for the row above.
    QTest::newRow("negative amounts") << -5.0 << -1.0 << "0.00 KB" << "1.00 KB" << 0.0;
    // The text keeps the real amounts, 4.00 MB of 1.00 MB; only the bar is capped.
    QTest::newRow("more used than granted fills the bar") << 4096.0 << 1024.0 << "4.00 MB" << "1.00 MB" << 1.0;
    // 1023 is the last whole amount that keeps its unit, while 1024 already turns into 1.00 MB.
    QTest::newRow("below one unit stays") << 1023.0 << 1024.0 << "1023.00 KB" << "1.00 MB" << 1023.0 / 1024.0;
    // 1024 * 1024 * 2048 KB is 2147483648, one more than a 32-bit int holds, and the total is
    // twice that. The bar must still stand at one half. The leading 1024.0 keeps the products in
    // double. There is no unit above GB, hence 2048.00 GB.
    QTest::newRow("GB is the last unit") << 1024.0 * 1024 * 2048 << 1024.0 * 1024 * 4096 << "2048.00 GB"
                                         << "4096.00 GB" << 0.5;
}

// Amounts in KB become two texts and two bars; a total too large for a
// bar's int still shows its proportion.
void TestAccountPanel::storage()
{
    QFETCH(double, used);
    QFETCH(double, total);
    QFETCH(QString, usedText);
    QFETCH(QString, totalText);
    QFETCH(double, filled);
    auto w = make(LOGIN_ACCOUNT, QStringLiteral("qxpanel0"));
    AccountPanel* panel = w->accountPanel();
    panel->setStrogeSpace(used, total);
    const QString expected = panelText("%1 of %2 Used").arg(usedText, totalText);
    QCOMPARE(labelText(panel->storageArea(), "StorageText"), expected);
    QCOMPARE(labelText(panel->accountMenu(), "AccountStorageText"), expected);
    for (QProgressBar* bar : {panel->storageArea()->findChild<QProgressBar*>("StorageBar"),
                              panel->accountMenu()->findChild<QProgressBar*>("AccountStorageBar")}) {
        // Guards the division below. A bar whose minimum and maximum are both 0 would also show
        // Qt's busy animation in place of a share.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->minimum(), 0);
        // Compares the share and not the raw value, so the panel is free to choose the bar's
        // range; the tolerance leaves room for rounding to whole steps.
        QVERIFY2(qAbs(double(bar->value()) / bar->maximum() - filled) < 0.001,
                 qPrintable(QStringLiteral("%1 of %2").arg(bar->value()).arg(bar->maximum())));
    }
}

void TestAccountPanel::userInfo_data()
{
    QTest::addColumn<QJsonObject>("info");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("subLine");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("phoneButton");
    QTest::addColumn<QString>("emailButton");
    // The sub-line shows the phone if there is one, otherwise the e-mail, otherwise nothing. A
    // button reads "Re-bind" exactly when its own row has a value.
    QTest::newRow("phone and e-mail")
        << json(R"({"nickName":"Ann","mobile":"13912345678","email":"ann@test.com","wvNumber":"77"})") << "Ann"
        << "13912345678" << "13912345678" << "ann@test.com" << panelText("Re-bind") << panelText("Re-bind");
    QTest::newRow("e-mail only") << json(R"({"nickName":"Bo","mobile":"","email":"bo@test.com"})") << "Bo"
                                 << "bo@test.com" << "" << "bo@test.com" << panelText("Bind") << panelText("Re-bind");
    QTest::newRow("fields missing") << json(R"({"usedSpace":"1"})") << panelText("Unknown User") << "" << "" << ""
                                    << panelText("Bind") << panelText("Bind");
    // Numbers, arrays and objects are not converted to text: a nickName of 42 leads to "Unknown
    // User", not to "42".
    QTest::newRow("fields of other types")
        << json(R"({"nickName":42,"mobile":["13912345678"],"email":{"a":1},"avatar":7,"wvNumber":9})")
        << panelText("Unknown User") << "" << "" << "" << panelText("Bind") << panelText("Bind");
    QTest::newRow("null fields") << json(R"({"nickName":null,"mobile":null,"email":"c@test.com"})")
                                 << panelText("Unknown User") << "c@test.com" << "" << "c@test.com" << panelText("Bind")
                                 << panelText("Re-bind");
}

// Name, sub-line and the bound rows in both places; anything that is not
// text counts as empty.
void TestAccountPanel::userInfo()
{
    QFETCH(QJsonObject, info);
    QFETCH(QString, name);
    QFETCH(QString, subLine);
    QFETCH(QString, phone);
    QFETCH(QString, email);
    QFETCH(QString, phoneButton);
    QFETCH(QString, emailButton);
    auto w = make(LOGIN_ACCOUNT, QStringLiteral("qxpanel0"));
    AccountPanel* panel = w->accountPanel();
    // Taken before the info arrives, to show below that info without a usable avatar address
    // leaves the picture alone.
    const QImage before = avatarImage(panel->accountArea(), "AccountAvatar");
    panel->setUserInfo(info);
    QCOMPARE(labelText(panel->accountArea(), "AccountName"), name);
    QCOMPARE(labelText(panel->accountMenu(), "AccountMenuName"), name);
    QCOMPARE(labelText(panel->accountArea(), "AccountSubLine"), subLine);
    QCOMPARE(labelText(panel->accountMenu(), "AccountMenuSubLine"), subLine);
    QCOMPARE(labelText(panel->accountMenu(), "AccountPhoneText"), phone);
    QCOMPARE(labelText(panel->accountMenu(), "AccountEmailText"), email);
    QCOMPARE(buttonText(panel->accountMenu(), "AccountPhoneBindButton"), phoneButton);
    QCOMPARE(buttonText(panel->accountMenu(), "AccountEmailBindButton"), emailButton);
    // A wvNumber that is not a string, such as the 9 in one of the rows, must give an empty
    // number.
    QCOMPARE(panel->memberNumber(), info.value("wvNumber").isString() ? info.value("wvNumber").toString() : QString());
    // No avatar address: the picture stays as it was.
    QCOMPARE(avatarImage(panel->accountArea(), "AccountAvatar"), before);

    // An empty object later changes nothing.
    panel->setUserInfo(QJsonObject());
    QCOMPARE(labelText(panel->accountArea(), "AccountName"), name);
    QCOMPARE(labelText(panel->accountMenu(), "AccountPhoneText"), phone);
}

void TestAccountPanel::userInfoReply_data()
{
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("name");     // empty: unchanged
    QTest::addColumn<QString>("storage");  // empty: unchanged
    QTest::addColumn<QString>("level");    // empty: unchanged
    QTest::addColumn<QString>("toast");
    const QString unchanged;
    // The amounts come as strings, and the level code "pro" is shown with a capital as "Pro".
    QTest::newRow("good") << 200 << R"({"status":true,"code":"0","msg":"","data":{"nickName":"Dee","usedSpace":"1536","accountSpace":"5242880","memberLevelCode":"pro"}})"
                          << "Dee" << panelText("%1 of %2 Used").arg("1.50 MB", "5.00 GB") << "Pro" << "";
    // Amounts sent as JSON numbers are not read, so the texts fall to their lowest values although
    // 1536 and 2048 were sent. The numeric level code likewise gives an empty level. The reply as
    // a whole still counts as good, and the name is taken.
    QTest::newRow("amounts as numbers") << 200 << R"({"status":true,"data":{"nickName":"Eve","usedSpace":1536,"accountSpace":2048,"memberLevelCode":5}})"
                                        << "Eve" << panelText("%1 of %2 Used").arg("0.00 KB", "1.00 KB") << "" << "";
    QTest::newRow("status false") << 200 << R"({"status":false,"code":"60003","msg":"No such user","data":{}})"
                                  << unchanged << unchanged << unchanged << "No such user";
    // The text "true" is not the JSON value true, so the reply is refused; it has no message, so
    // no toast appears either.
    QTest::newRow("status not a bool") << 200 << R"({"status":"true","data":{"nickName":"X"}})" << unchanged
                                       << unchanged << unchanged << "";
    QTest::newRow("data an array") << 200 << R"({"status":true,"data":[{"nickName":"X"}]})" << unchanged << unchanged
                                   << unchanged << "";
    QTest::newRow("not JSON") << 200 << "<html>oops" << unchanged << unchanged << unchanged << "";
    // The body alone would pass, so this row shows that the HTTP status is looked at too.
    QTest::newRow("HTTP 500") << 500 << R"({"status":true,"data":{"nickName":"X"}})" << unchanged << unchanged
                              << unchanged << "";
}

// The user-info reply as the main window receives it: good data reaches the
// panel, anything else leaves it as it was (at most with the server's
// message).
void TestAccountPanel::userInfoReply()
{
    QFETCH(int, httpStatus);
    QFETCH(QString, body);
    QFETCH(QString, name);
    QFETCH(QString, storage);
    QFETCH(QString, level);
    QFETCH(QString, toast);
    auto w = make(LOGIN_ACCOUNT, QStringLiteral("qxpanel0"));
    AccountPanel* panel = w->accountPanel();
    // Start values that differ from the panel's placeholders. Without them, a reply that wrongly
    // reset the panel could look the same as one that left it alone.
    panel->setUserInfo(json(R"({"nickName":"Before"})"));
    panel->setStrogeSpace(10, 20);
    panel->setUseMemberLevelCode(QStringLiteral("Before"));
    const QString storageBefore = labelText(panel->storageArea(), "StorageText");

    // The window takes its replies as they arrived, as bytes.
    emit Helper::getInstance()->signalExternalHttpData(
        m_cloud.baseUrl() + QStringLiteral("user/queryUserInfo?account=qxpanel0"), httpStatus, body.toUtf8());
    // Read straight after the emit without any wait: the reply has to be handled within the signal
    // itself.
    QCOMPARE(labelText(panel->accountArea(), "AccountName"), name.isEmpty() ? QStringLiteral("Before") : name);
    QCOMPARE(labelText(panel->storageArea(), "StorageText"), storage.isEmpty() ? storageBefore : storage);
    // An empty level has two meanings in the table. With a name the reply was accepted and its
    // level was not text, so the level must now be empty; without a name the reply was refused and
    // "Before" must remain.
    if (!level.isEmpty() || !name.isEmpty())
        QCOMPARE(panel->memberLevelText(), level);
    else
        QCOMPARE(panel->memberLevelText(), QStringLiteral("Before"));
    if (toast.isEmpty())
        QVERIFY2(AccountPageTest::toastTexts().isEmpty(), qPrintable(AccountPageTest::toastTexts().join('|')));
    else
        QTRY_COMPARE_WITH_TIMEOUT(AccountPageTest::toastTexts(), QStringList{toast}, kWait);
}

void TestAccountPanel::offlinePanel_data()
{
    QTest::addColumn<QString>("pressOn");
    QTest::newRow("account area") << "area";
    QTest::newRow("drop-down arrow") << "arrow";
}

// Offline the area only offers to log in: a press signs out at once, the
// menu never opens, user info is ignored and there is no storage area.
void TestAccountPanel::offlinePanel()
{
    QFETCH(QString, pressOn);
    auto w = make(LOGIN_OFFLINE, QStringLiteral("qxofflinepanel"));
    AccountPanel* panel = w->accountPanel();
    QCOMPARE(panel->accountArea()->findChild<QStackedWidget*>("AccountPages")->currentIndex(), 0);
    QCOMPARE(labelText(panel->accountArea(), "AccountLoginPrompt"), panelText("Click to log in"));
    QVERIFY(panel->storageArea()->isHidden());
    panel->setUserInfo(json(R"({"nickName":"Nobody"})"));
    // The placeholder is still there, so the info sent just above was dropped and not merely kept
    // off the visible page.
    QCOMPARE(labelText(panel->accountArea(), "AccountName"), QStringLiteral("Account Name"));

    // Set up before the press because the signal comes during it; the count is read without a
    // wait, and a second sign-out would fail the case.
    QSignalSpy signOut(w.get(), &MainWindow::signalLogout);
    if (pressOn == QLatin1String("area"))
        leftPress(panel->accountArea());
    else
        panel->accountArea()->findChild<QToolButton*>("AccountArrow")->click();
    QCOMPARE(signOut.count(), 1);
    QVERIFY(!panel->accountMenu()->isVisible());
}

void TestAccountPanel::roundPicture_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<int>("side");
    QTest::newRow("square") << QSize(60, 60) << 60;
    // To cover the round, the shorter side has to reach the target: 200x50 needs the factor 60 /
    // 50 and becomes 240x60, of which a 60 pixel wide part is seen.
    QTest::newRow("wide") << QSize(200, 50) << 60;
    QTest::newRow("tall, scaled up") << QSize(10, 40) << 48;
}

// The picture covers a round of the given side: inside opaque, corners
// clear; a null picture stays null.
void TestAccountPanel::roundPicture()
{
    QFETCH(QSize, source);
    QFETCH(int, side);
    // Without an avatar picture there is nothing to round, and the function must hand the null
    // back rather than a blank circle.
    QVERIFY(AccountPanel::makeCircularPixmap(QPixmap(), side).isNull());
    QPixmap picture(source);
    picture.fill(Qt::red);
    const QImage round = AccountPanel::makeCircularPixmap(picture, side).toImage();
    QCOMPARE(round.size(), QSize(side, side));
    for (const QPoint& corner : {QPoint(0, 0), QPoint(side - 1, 0), QPoint(0, side - 1), QPoint(side - 1, side - 1)})
        QCOMPARE(qAlpha(round.pixel(corner)), 0);
    // For a side of 60 these are (30,30), (2,30) and (30,57). The last two lie close to the rim,
    // so a picture fitted inside the round would fail: 200x50 shrunk to 60x15 would not reach
    // (30,57). They keep a little distance because the smoothed edge mixes colours.
    for (const QPoint& inside : {QPoint(side / 2, side / 2), QPoint(2, side / 2), QPoint(side / 2, side - 3)})
        QCOMPARE(round.pixelColor(inside), QColor(Qt::red));
}

void TestAccountPanel::avatar_data()
{
    QTest::addColumn<QString>("seed");
    QTest::addColumn<QJsonObject>("failure"); // empty: none
    QTest::addColumn<bool>("plainHttp");
    QTest::addColumn<bool>("loads");
    QTest::newRow("picture") << "good" << QJsonObject() << false << true;
    // Here it is the panel's avatar timeout that ends the wait, not the server.
    QTest::newRow("server never answers") << "hang" << QJsonObject{{"mode", "hang"}, {"count", -1}} << false << false;
    // The download succeeds and the data even starts like a GIF, so the fallback must come from
    // the failed decoding.
    QTest::newRow("garbage instead of a picture")
        << "garbage" << QJsonObject{{"mode", "reply"}, {"body", "GIF89a but not really"}, {"count", -1}} << false
        << false;
    QTest::newRow("HTTP error") << "error" << QJsonObject{{"mode", "http"}, {"status", 500}, {"count", -1}} << false
                                << false;
    QTest::newRow("connection dropped") << "drop" << QJsonObject{{"mode", "drop"}, {"count", -1}} << false << false;
    QTest::newRow("not https") << "plain" << QJsonObject() << true << false;
    // A few hundred bytes that would take 324 MB decoded: never decoded.
    QTest::newRow("picture declaring huge dimensions")
        << "huge"
        << QJsonObject{{"mode", "reply"},
                       {"body", R"(<svg xmlns="http://www.w3.org/2000/svg" width="9000" height="9000">)"
                                R"(<rect width="9000" height="9000" fill="red"/></svg>)"},
                       {"count", -1}}
        << false << false;
}

// The avatar arrives in the background: setUserInfo returns at once with
// the texts shown, and whatever the address does the window goes on and
// ends with the picture or the round fallback in both places.
void TestAccountPanel::avatar()
{
    QFETCH(QString, seed);
    QFETCH(QJsonObject, failure);
    QFETCH(bool, plainHttp);
    QFETCH(bool, loads);
    // Loaded pictures stay cached for the whole run and the request log is not cleared here. A
    // name used before could be answered from the cache or bring in old requests, so the current
    // time is added.
    const QString unique = seed + QString::number(QDateTime::currentMSecsSinceEpoch());
    QString url = avatarUrl(unique);
    if (plainHttp)
        url.replace(QStringLiteral("https://"), QStringLiteral("http://"));
    if (!failure.isEmpty()) {
        // Ties the failure to this one picture, so the window's other requests are answered as
        // usual.
        failure.insert(QStringLiteral("path"), QStringLiteral("content/avatar/") + unique + QStringLiteral(".png"));
        QVERIFY(m_cloud.fail(failure));
    }
    auto w = make(LOGIN_ACCOUNT, QStringLiteral("qxpanel0"));
    AccountPanel* panel = w->accountPanel();
    // Must exist before setUserInfo, which may emit the signal before it returns.
    QSignalSpy shown(panel, &AccountPanel::signalAvatarShown);
    QElapsedTimer clock;
    clock.start();
    panel->setUserInfo(QJsonObject{{"nickName", "Pic"}, {"avatar", url}});
    // The limit lies below the 3000 ms avatar timeout, so a call that waited for the server in the
    // "never answers" row could not slip through.
    QVERIFY2(clock.elapsed() < 2000, "setUserInfo waited for the avatar");
    QCOMPARE(labelText(panel->accountArea(), "AccountName"), QStringLiteral("Pic"));
    // The count is checked first: if the signal came during setUserInfo, wait() would look for a
    // second one and run into its timeout.
    QVERIFY(shown.count() == 1 || shown.wait(kWait));

    QImage expected;
    if (loads) {
        // The expected picture is fetched from the same address by the test itself and rounded
        // like the panel's, so no copy of it needs to be kept.
        const auto picture = m_cloud.get(QStringLiteral("content/avatar/") + unique + QStringLiteral(".png"));
        QCOMPARE(picture.httpStatus, 200);
        expected = roundAvatar(QPixmap::fromImage(QImage::fromData(picture.body)));
    } else {
        expected = roundAvatar(QPixmap(QStringLiteral(":/images/MainWindow/FolderWidget/Folder_signin.svg")));
    }
    // avatarImage() gives a null image for a missing label, which would equal a null expectation;
    // this check rules that out.
    QVERIFY(!expected.isNull());
    QCOMPARE(avatarImage(panel->accountArea(), "AccountAvatar"), expected);
    QCOMPARE(avatarImage(panel->accountMenu(), "AccountMenuAvatar"), expected);
    if (plainHttp)
        QCOMPARE(countRequests(m_cloud.requests(), unique), 0);
}

// A picture once loaded is not fetched again, also not by the next window
// of the same run; a newer address gives up a slower older one, which then
// never shows.
void TestAccountPanel::avatarComesFromCache()
{
    const QString seed = QStringLiteral("cached") + QString::number(QDateTime::currentMSecsSinceEpoch());
    // The longer name contains the shorter one, but "seed.png" is not part of "seedslow.png", so
    // the counts below see only the newer picture.
    const QString slow = seed + QStringLiteral("slow");
    QVERIFY(m_cloud.fail(QJsonObject{{"path", "content/avatar/" + slow + ".png"}, {"mode", "hold"}, {"count", -1}}));
    {
        auto w = make(LOGIN_ACCOUNT, QStringLiteral("qxpanel0"));
        AccountPanel* panel = w->accountPanel();
        QSignalSpy shown(panel, &AccountPanel::signalAvatarShown);
        // Its answer is held back by the server, so this request is certainly still open when the
        // next line brings the newer address.
        panel->setUserInfo(QJsonObject{{"avatar", avatarUrl(slow)}});
        panel->setUserInfo(QJsonObject{{"avatar", avatarUrl(seed)}});
        QVERIFY(shown.wait(kWait));
        // The request that was given up reports nothing, not even a fallback; only the newer
        // picture is announced.
        QCOMPARE(shown.count(), 1);
        // The held answer may come now; it must not replace the newer picture.
        QVERIFY(m_cloud.clearFailures());
        const QImage shownPicture = avatarImage(panel->accountArea(), "AccountAvatar");
        const QImage fallback = roundAvatar(QPixmap(QStringLiteral(":/images/MainWindow/FolderWidget/Folder_signin.svg")));
        // Makes sure a real picture arrived. Otherwise two equal fallbacks would pass for a cached
        // avatar further down.
        QVERIFY(shownPicture != fallback);
        panel->setUserInfo(QJsonObject{{"nickName", "Again"}, {"avatar", avatarUrl(seed)}});
        // Already 2 without any waiting: a cached picture is shown within setUserInfo itself.
        QCOMPARE(shown.count(), 2);
        QCOMPARE(avatarImage(panel->accountArea(), "AccountAvatar"), shownPicture);
    }
    const int fetched = countRequests(m_cloud.requests(), seed + QStringLiteral(".png"));
    QCOMPARE(fetched, 1);
    // The first window was destroyed at the end of the block above, so only something kept outside
    // the window can supply the picture now.
    auto w = make(LOGIN_ACCOUNT, QStringLiteral("qxpanel0"));
    QSignalSpy shown(w->accountPanel(), &AccountPanel::signalAvatarShown);
    w->accountPanel()->setUserInfo(QJsonObject{{"avatar", avatarUrl(seed)}});
    QCOMPARE(shown.count(), 1);
    QCOMPARE(countRequests(m_cloud.requests(), seed + QStringLiteral(".png")), 1);
}

void TestAccountPanel::pageAddresses_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("payQuery");
    QTest::addColumn<QString>("profileQuery");
    // The two pages write the language differently: the payment page gets yy=zh_CN, and only for
    // Chinese, while the profile page gets lang=zh-CN or lang=en. With no language set both leave
    // it out.
    QTest::newRow("Chinese") << "CN.qm" << "1001" << "productCode=quorlix&wvNumber=1001&yy=zh_CN"
                             << "qxId=qxpanel0&lang=zh-CN";
    QTest::newRow("English") << "EN.qm" << "1001" << "productCode=quorlix&wvNumber=1001" << "qxId=qxpanel0&lang=en";
    QTest::newRow("no language") << "" << "1001" << "productCode=quorlix&wvNumber=1001" << "qxId=qxpanel0";
    // The number must arrive as one value. Its "&", "=" and "#" become %26, %3D and %23; left as
    // they are, they would add a second parameter and cut the query off at the "#".
    QTest::newRow("number with delimiters") << "EN.qm" << "10&yy=x#1" << "productCode=quorlix&wvNumber=10%26yy%3Dx%231"
                                            << "qxId=qxpanel0&lang=en";
}

// The "Upgrade" button and the "Buy Storage" link open the payment page, the
// "Edit Profile" link the profile page, on the configured hosts.
void TestAccountPanel::pageAddresses()
{
    QFETCH(QString, language);
    QFETCH(QString, number);
    QFETCH(QString, payQuery);
    QFETCH(QString, profileQuery);
    // Written before the window is made, so that the window starts with this language.
    Helper::WriteUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"), language);
    auto w = make(LOGIN_ACCOUNT, QStringLiteral("qxpanel0"));
    AccountPanel* panel = w->accountPanel();
    panel->setUserInfo(QJsonObject{{"wvNumber", number}});
    const QString host = QStringLiteral("https://127.0.0.1:%1").arg(m_cloud.port());

    panel->accountMenu()->findChild<QPushButton*>("AccountUpgradeButton")->click();
    leftPress(panel->storageArea()->findChild<QLabel*>("StorageBuyLink"));
    leftPress(panel->accountMenu()->findChild<QLabel*>("AccountEditProfile"));
    const QString pay = host + QStringLiteral("/payapp/unified/page/pay/apply?") + payQuery;
    // One entry per click in click order: button, storage link, profile link. Strict parsing makes
    // a mistake in an expected address invalid instead of quietly repairing it.
    const QList<QUrl> expected{QUrl(pay, QUrl::StrictMode), QUrl(pay, QUrl::StrictMode),
                               QUrl(host + QStringLiteral("/page/editProfile?") + profileQuery, QUrl::StrictMode)};
    QCOMPARE(m_opened, expected);
    // The second payment click finds the poll running and only opens the page.
    QVERIFY(panel->isPolling());
    if (number.contains('&'))
        QCOMPARE(QUrlQuery(m_opened.first()).queryItemValue("wvNumber", QUrl::FullyDecoded), number);
}

// Without a browser the address is offered to copy and no poll starts.
void TestAccountPanel::browserMissing()
{
    m_openResult = false;
    auto w = make(LOGIN_ACCOUNT, QStringLiteral("qxpanel0"));
    AccountPanel* panel = w->accountPanel();
    panel->setUserInfo(QJsonObject{{"wvNumber", "1001"}});
    // Must exist before the next call. The modal box blocks inside it, and nothing else here would
    // close the box.
    QxTest::ModalCloser closer;
    panel->openPaymentPageAndPoll(true);
    QCOMPARE(closer.texts().size(), 1);
    QVERIFY(closer.texts().first().contains(panel->paymentUrl()));
    QVERIFY(!panel->isPolling());
    QVERIFY(!panel->pollTimer()->isActive());
}

void TestAccountPanel::poll_data()
{
    QTest::addColumn<QString>("levelAtStart");
    QTest::addColumn<QStringList>("laterLevels");
    QTest::addColumn<bool>("endsAtOnce");
    QTest::addColumn<int>("toasts");
    // The first "Free" equals the start level and changes nothing, the first "Pro" ends the poll
    // with its toast, and the second "Pro" comes after the end and must not bring another toast.
    QTest::newRow("plan changes") << "Free" << QStringList{"Free", "Pro", "Pro"} << true << 1;
    QTest::newRow("plan stays") << "Free" << QStringList{"Free", "Free"} << false << 0;
    // Going from no level to "Pro" is merely the first news of the plan, not an upgrade, so the
    // poll goes on and stays silent.
    QTest::newRow("no level known at start") << "" << QStringList{"Pro"} << false << 0;
}

// The poll ends with the toast once the level differs from the one it
// started with; otherwise it keeps asking until its time is up.
void TestAccountPanel::poll()
{
    QFETCH(QString, levelAtStart);
    QFETCH(QStringList, laterLevels);
    QFETCH(bool, endsAtOnce);
    QFETCH(int, toasts);
    // Asks every 50 ms for at most 1500 ms, which leaves time for about 30 requests; the check
    // further down needs two. Set before the window is made.
    AccountPanel::setPollTimings(50, 1500);
    auto w = make(LOGIN_ACCOUNT, m_polled.id);
    AccountPanel* panel = w->accountPanel();
    // Must come before the poll starts, because the poll compares later levels with the one known
    // at that moment.
    panel->setUseMemberLevelCode(levelAtStart);
    // Drops requests made earlier for the same shared account, so that the count below belongs to
    // this poll.
    m_cloud.clearRequests();
    panel->openPaymentPageAndPoll(true);
    QVERIFY(panel->isPolling());
    QVERIFY(panel->pollTimer()->isActive());
    // The levels are fed without returning to the event loop, so no timer tick or cloud reply can
    // come between them and the checks that follow.
    for (const QString& level : laterLevels)
        panel->setUseMemberLevelCode(level);
    QCOMPARE(panel->isPolling(), !endsAtOnce);
    QStringList expectedToasts;
    for (int i = 0; i < toasts; ++i)
        expectedToasts << panelText("Upgrade successful!");
    QCOMPARE(AccountPageTest::toastTexts(), expectedToasts);
    QCOMPARE(labelText(panel->accountMenu(), "AccountLevelText"), laterLevels.last());
    if (endsAtOnce) {
        QVERIFY(!panel->pollTimer()->isActive());
        return;
    }
    // Asked again and again meanwhile, then the poll runs out by itself.
    QTRY_VERIFY_WITH_TIMEOUT(countRequests(m_cloud.requests(), "user/queryUserInfo") >= 2, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isPolling(), kWait);
    QVERIFY(!panel->pollTimer()->isActive());
    QVERIFY(AccountPageTest::toastTexts().isEmpty());
}

// Pay on the stand-in's page the way the browser would; the running poll
// brings the new plan and the panel says so.
void TestAccountPanel::payingTurnsPanelPro()
{
    // An account of its own, because paying changes its plan; the shared one must keep the plan
    // that poll() relies on.
    const Account account = makeAccount(QStringLiteral("payer"));
    QVERIFY(!account.id.isEmpty());
    auto w = make(LOGIN_ACCOUNT, account.id, account.info);
    AccountPanel* panel = w->accountPanel();
    // The login's info went in through make(), so level and number are known before any poll.
    // "Free" is the level the poll will compare with.
    QCOMPARE(panel->memberLevelText(), QStringLiteral("Free"));
    const QString number = account.info.value("wvNumber").toString();
    QCOMPARE(panel->memberNumber(), number);

    panel->accountMenu()->findChild<QPushButton*>("AccountUpgradeButton")->click();
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(panel->isPolling());
    const QUrl page = m_opened.first();
    QCOMPARE(page.port(), m_cloud.port());
    // The cloud helper takes paths without the leading slash, so mid(1) removes it. The query is
    // passed on fully encoded, as a browser would send it.
    const auto shown = m_cloud.get(page.path().mid(1) + '?' + page.query(QUrl::FullyEncoded));
    QCOMPARE(shown.httpStatus, 200);
    // Captures the form's target without its leading slash and the number in its field. "." does
    // not match a line break, so both must stand on one line of the page.
    const QRegularExpression form(QStringLiteral("action=\"/([^\"]+)\".*name=\"wvNumber\" value=\"([^\"]+)\""));
    const QRegularExpressionMatch match = form.match(QString::fromUtf8(shown.body));
    QVERIFY2(match.hasMatch(), shown.body.constData());
    QCOMPARE(match.captured(2), number);
    // Sent as a form body, in which characters such as "&" or "+" in the number have to be
    // percent-encoded.
    const auto paid = m_cloud.post(match.captured(1), "wvNumber=" + QUrl::toPercentEncoding(number),
                                   "application/x-www-form-urlencoded");
    QCOMPARE(paid.httpStatus, 200);

    // Nothing tells the panel about the payment directly; the new level comes with a poll reply.
    // At the 5000 ms interval from init(), several of them fit into kWait.
    QTRY_COMPARE_WITH_TIMEOUT(panel->memberLevelText(), QStringLiteral("Pro"), kWait);
    QCOMPARE(labelText(panel->accountMenu(), "AccountLevelText"), QStringLiteral("Pro"));
    QVERIFY(!panel->isPolling());
    QVERIFY(!panel->pollTimer()->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(AccountPageTest::toastTexts(), QStringList{panelText("Upgrade successful!")}, kWait);
    // Pro brings the larger quota into the storage texts.
    QVERIFY(labelText(panel->storageArea(), "StorageText").contains(QStringLiteral("10.00 GB")));
    QCOMPARE(w->memberLevel(), QStringLiteral("Pro"));
}

void TestAccountPanel::binding_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("phone");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("codeType");
    QTest::addColumn<QString>("rowText");
    QTest::newRow("phone") << "AccountPhoneBindButton" << true << "139%1" << 4 << "AccountPhoneText";
    QTest::newRow("e-mail") << "AccountEmailBindButton" << false << "bound%1@test.com" << 11 << "AccountEmailText";
}

// Through the dialog as a user would, with the code the stand-in sent: the
// cloud holds the new address and the panel shows it.
void TestAccountPanel::binding()
{
    QFETCH(QString, button);
    QFETCH(bool, phone);
    QFETCH(QString, value);
    QFETCH(int, codeType);
    QFETCH(QString, rowText);
    const Account account = makeAccount(phone ? QStringLiteral("phone") : QStringLiteral("mail"));
    QVERIFY(!account.id.isEmpty());
    // Eight digits from the process id, padded with zeros: process 4321 gives 00004321 and so the
    // phone number 13900004321.
    const QString unique = QString::number(QCoreApplication::applicationPid() % 100000000).rightJustified(8, '0');
    value = value.arg(unique);
    auto w = make(LOGIN_ACCOUNT, account.id, account.info);
    AccountPanel* panel = w->accountPanel();
    // The accounts are registered with an e-mail address and no phone, so only the phone button
    // still offers a first binding.
    QCOMPARE(buttonText(panel->accountMenu(), qPrintable(button)), phone ? panelText("Bind") : panelText("Re-bind"));

    panel->onAccountWidgetMousePressed();
    QTRY_VERIFY_WITH_TIMEOUT(panel->accountMenu()->isVisible(), kWait);
    panel->accountMenu()->findChild<QPushButton*>(button)->click();
    QVERIFY(!panel->accountMenu()->isVisible());
    BindWidget* dialog = phone ? panel->phoneBindDialog() : panel->emailBindDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    dialog->findChild<QLineEdit*>("BindWidgetLineEdit")->setText(value);
    auto* next = dialog->findChild<QPushButton*>("BindWidgetOKButton");
    QVERIFY(next->isEnabled());
    next->click();
    m_cloud.clearRequests();
    dialog->findChild<QPushButton*>("BindWidgetSendButton")->click();
    QString code;
    QTRY_VERIFY_WITH_TIMEOUT(!(code = m_cloud.verificationCode(value, codeType)).isEmpty(), kWait);
    dialog->findChild<QLineEdit*>("BindWidgetCodeLineEdit")->setText(code);
    auto* bind = dialog->findChild<QPushButton*>("BindWidgetBindButton");
    QVERIFY(bind->isEnabled());
    bind->click();

    QTRY_COMPARE_WITH_TIMEOUT(labelText(panel->accountMenu(), qPrintable(rowText)), value, kWait);
    QCOMPARE(buttonText(panel->accountMenu(), qPrintable(button)), panelText("Re-bind"));
    // The account has no phone before: either way the new value leads.
    QCOMPARE(labelText(panel->accountArea(), "AccountSubLine"), value);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), kWait);
    // Asks the cloud itself, since the panel's text alone would not show that the binding was
    // stored there.
    const QJsonObject stored = m_cloud.get("user/queryUserInfo?account=" + account.id).object().value("data").toObject();
    QCOMPARE(stored.value(phone ? "mobile" : "email").toString(), value);
    QVERIFY(AccountPageTest::toastTexts().isEmpty());

    // The same dialog serves the next click.
    panel->accountMenu()->findChild<QPushButton*>(button)->click();
    // The same pointer as before: the panel keeps its dialog and does not create one per click, so
    // the dialog must be able to start over.
    QCOMPARE(phone ? panel->phoneBindDialog() : panel->emailBindDialog(), dialog);
    QVERIFY(dialog->isVisible());
    dialog->close();
}

// The language menu reflects the setting; choosing the other language goes
// through the main window and comes back as the panel's texts.
void TestAccountPanel::languageMenu()
{
    Helper::WriteUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"), QStringLiteral("EN.qm"));
    auto w = make(LOGIN_ACCOUNT, QStringLiteral("qxpanel0"));
    AccountPanel* panel = w->accountPanel();
    auto* button = panel->accountMenu()->findChild<QToolButton*>("AccountLanguageButton");
    QCOMPARE(button->text(), QStringLiteral("English"));
    const QList<QAction*> actions = panel->languageMenu()->actions();
    // Entry 0 is Chinese and entry 1 English; the rest of the case picks them by position.
    QCOMPARE(actions.size(), 2);
    QVERIFY(actions.at(1)->isChecked());
    QVERIFY(actions.at(1)->font().bold());
    QCOMPARE(labelText(panel->accountMenu(), "AccountSignOut"), QStringLiteral("Sign Out"));

    QSignalSpy switched(w->folderPanel(), &FolderWidget::signalSwitchLanguage);
    actions.at(0)->trigger();
    QCOMPARE(switched.count(), 1);
    QCOMPARE(switched.first().first().toString(), QStringLiteral("cn"));
    // The signal carries the short "cn", while the setting holds the translation file's name, the
    // form in which pageAddresses() writes it too.
    QCOMPARE(Helper::ReadUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language")), QStringLiteral("CN.qm"));
    QCOMPARE(labelText(panel->accountMenu(), "AccountSignOut"), QStringLiteral("退出登录"));
    QCOMPARE(labelText(panel->storageArea(), "StorageTitle"), QStringLiteral("存储空间"));
    QCOMPARE(button->text(), QStringLiteral("简体中文"));
    QVERIFY(actions.at(0)->isChecked());
    QVERIFY(actions.at(0)->font().bold());
    QVERIFY(!actions.at(1)->font().bold());

    // Besides checking the way back, this leaves the program in English, since a translation
    // applies to the whole process and later cases run in the same one.
    actions.at(1)->trigger();
    QCOMPARE(labelText(panel->accountMenu(), "AccountSignOut"), QStringLiteral("Sign Out"));
    QCOMPARE(labelText(panel->accountMenu(), "AccountTypeTitle"), QStringLiteral("Account Type"));
    QCOMPARE(button->text(), QStringLiteral("English"));
}

// "Sign Out" in the menu takes the user back to the login page; that user's
// window, poll, synchronisers and pending avatar go with it.
void TestAccountPanel::signOutFromPanel()
{
    const Account account = makeAccount(QStringLiteral("leaver"));
    QVERIFY(!account.id.isEmpty());
    InitWidget first(nullptr);
    // The cast is unchecked and holds only because main() below creates a VApplication.
    static_cast<VApplication*>(qApp)->setActivationWindow(&first);
    first.show();
    first.slotLoginMainWindow(account.id, LOGIN_ACCOUNT, account.info);
    // Guarded pointers turn null when their object is destroyed, which is how the case sees that
    // window, timer and synchronisers are really gone.
    QPointer<MainWindow> main = first.mainWindow();
    QVERIFY(main);
    QVERIFY(main->isVisible());
    AccountPanel* panel = main->accountPanel();
    QPointer<const QTimer> poll = panel->pollTimer();
    QPointer<SysnThread> pull = main->sysnThread();
    QPointer<UploadThread> push = main->uploadThread();
    QVERIFY(pull && push);
    // Keeps the avatar request open, so that signing out meets an unfinished download as well as a
    // running poll.
    QVERIFY(m_cloud.fail(QJsonObject{{"path", "content/avatar/leaving.png"}, {"mode", "hang"}, {"count", -1}}));
    panel->setUserInfo(QJsonObject{{"avatar", avatarUrl("leaving")}});
    panel->openPaymentPageAndPoll(true);
    QVERIFY(poll->isActive());

    panel->onAccountWidgetMousePressed();
    QTRY_VERIFY_WITH_TIMEOUT(panel->accountMenu()->isVisible(), kWait);
    leftPress(panel->accountMenu()->findChild<QLabel*>("AccountSignOut"));
    // The link to the window is cut at once, but the window itself is deleted later through the
    // event loop; hence the wait in the next line.
    QVERIFY(!first.mainWindow());
    QTRY_VERIFY_WITH_TIMEOUT(main.isNull(), kWait);
    // Needs no wait of its own: the timer must be gone as soon as the window is, or it could go on
    // polling for a user who has left.
    QVERIFY(poll.isNull());
    QTRY_VERIFY_WITH_TIMEOUT(pull.isNull() && push.isNull(), kWait);
    QVERIFY(first.isVisible());
    QCOMPARE(first.pages()->currentIndex(), int(InitWidget::PAGE_LOGIN));
    QVERIFY(LoginWidget::waitForCredentialStore(kWait));
}

// Written out because signOutFromPanel() needs a VApplication, where QTest's ready-made main would
// create a plain QApplication. The test object is created after the application and so destroyed
// before it.
int main(int argc, char** argv)
{
    VApplication app(argc, argv);
    TestAccountPanel test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accountpanel.moc"
