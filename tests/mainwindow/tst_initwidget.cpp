// The first window: its pages, the hand-over to a main window of the right
// user against the stand-in cloud, sign-out, a second start, the language
// switch, the update package hand-off and the inputs that must not get a
// user into a half-prepared library.
#include "accounts/logingooglewidget.h"
#include "accounts/loginwechatwidget.h"
#include "accounts/loginwidget.h"
#include "accounts/registerwidget.h"
#include "mainwindow/desktopopener.h"
#include "library/librarycheck.h"
#include "mainwindow/initwidget.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/translation.h"
#include "mainwindow/upgradewindow.h"
#include "mainwindow/vapplication.h"
#include "widgets/remindmessagebox.h"
#include "platform/credentialstore.h"
#include "sync/sysnthread.h"
#include "tests/accounts/accountpagetest.h"
#include "tests/localcloud/cloudcalls.h"
#include "tests/mainwindow/mainwindowtest.h"
#include "tests/mainwindow/upgradetest.h"
#include "tests/support/heldelsewhere.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextEdit>
#include <QStackedWidget>
#include <QScopeGuard>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#include <atomic>

namespace {

constexpr int kWait = 30000;
const QString kPassword = QStringLiteral("Secret-123");

// The update window's reports, emitted by the test.
class FakeUpgrade : public UpgradeWindow
{
public:
    using UpgradeWindow::UpgradeWindow;
};

using UpgradeTest::Signer;

QStringList labelTexts(QWidget* root)
{
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// The main windows there are, whoever made them.
QList<MainWindow*> mainWindows()
{
    QList<MainWindow*> found;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<MainWindow*>(window))
            found << main;
    }
    return found;
}

QString ownTitle(QWidget* root)
{
    return root->findChild<QLabel*>(QStringLiteral("InitBrandLabel"))->text();
}

} // namespace

class TestInitWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void pagesAndSwitching();
    void dragging();
    void signInLogoutSignIn();
    void passwordGoneAfterSignOut_data();
    void passwordGoneAfterSignOut();
    void secondSignInIgnored_data();
    void secondSignInIgnored();
    void secondStartBringsMainWindow();
    void languageSwitchReachesBothWindows();
    void badUserFiles_data();
    void badUserFiles();
    void signInAgainAfterRefusal();
    void whileLibraryChecked_data();
    void whileLibraryChecked();
    void leftoversGoneAtSignIn();
    void checkResult();
    void updateCheckOnceDrawn();
    void packageHandOff_data();
    void packageHandOff();

private:
    QString makeAccount(const QString& tag);
    void signIn(InitWidget* window, const QString& account);
    void signInThrough(const QString& route, const QString& userId);

    QxTest::LocalCloud m_cloud;
    QTemporaryDir m_install;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<InitWidget> m_window;
    QList<QUrl> m_opened;
    bool m_openResult = true;
    QList<int> m_exits;
};

void TestInitWidget::initTestCase()
{
    const QString problem = MainWindowTest::prepareFirstWindow(&m_cloud, m_install);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    DesktopOpener::setHandler([this](const QUrl& url) {
        m_opened << url;
        return m_openResult;
    });
    MainWindow::setProcessExit([this](int code) { m_exits << code; });
}

void TestInitWidget::init()
{
    m_home = MainWindowTest::freshHome();
    QVERIFY(m_home);
    m_opened.clear();
    m_openResult = true;
    m_exits.clear();
    m_window.reset(new InitWidget(nullptr));
    static_cast<VApplication*>(qApp)->setActivationWindow(m_window.get());
    m_window->show();
}

void TestInitWidget::cleanup()
{
    AccountPageTest::closeToasts();
    QVERIFY(LoginWidget::waitForCredentialStore(kWait));
    // Every main window, also one a faulty sign-in made beside the first.
    qDeleteAll(mainWindows());
    m_window.reset();
    UpgradeWindow::setFactory({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestInitWidget::cleanupTestCase()
{
    DesktopOpener::setHandler({});
    MainWindow::setProcessExit({});
    CommonFunc::setTheSoftPathOverride(QString());
}

QString TestInitWidget::makeAccount(const QString& tag)
{
    static int count = 0;
    const QString account = QStringLiteral("first%1.%2.%3@test.com").arg(QCoreApplication::applicationPid()).arg(tag).arg(++count);
    const QJsonObject data = CloudCalls::registerAndLogin(m_cloud, account, kPassword, tag);
    return data.value(QStringLiteral("qxId")).toString().isEmpty() ? QString() : account;
}

// A sign-in handed to the first window the way `route` names: "account"
// (a new account of the stand-in through the login page), "reply" (a login
// reply for userId on the account page), "offline" (the offline link) or
// "wechat" (the WeChat page's sign-in of userId).
void TestInitWidget::signInThrough(const QString& route, const QString& userId)
{
    InitWidget* w = m_window.get();
    auto* login = qobject_cast<LoginWidget*>(w->pages()->widget(InitWidget::PAGE_LOGIN));
    if (route == QLatin1String("account")) {
        const QString account = makeAccount(QStringLiteral("route"));
        QVERIFY(!account.isEmpty());
        signIn(w, account);
    } else if (route == QLatin1String("reply")) {
        login->slotExternalHttp(m_cloud.baseUrl() + QStringLiteral("user/login"), 200,
                                QStringLiteral(R"({"status":true,"code":"0","data":{"qxId":"%1"}})").arg(userId));
    } else if (route == QLatin1String("offline")) {
        login->slotLabOfflineClicked();
    } else {
        // The WeChat page is made when first shown.
        const int shown = w->pages()->currentIndex();
        w->slotSwitchToWeChatLoginUI();
        auto* wechat = qobject_cast<LoginWeChatWidget*>(w->pages()->widget(InitWidget::PAGE_WECHAT));
        QVERIFY(wechat);
        w->pages()->setCurrentIndex(shown);
        emit wechat->signalLoginMain(userId, LOGIN_WECHAT, QJsonObject{{"qxId", userId}});
    }
}

void TestInitWidget::signIn(InitWidget* window, const QString& account)
{
    auto* page = qobject_cast<LoginWidget*>(window->pages()->widget(InitWidget::PAGE_LOGIN));
    page->findChild<QLineEdit*>(QStringLiteral("LoginUserIdLineEdit"))->setText(account);
    page->findChild<QLineEdit*>(QStringLiteral("LoginPasswordLineEdit"))->setText(kPassword);
    // A click by the button itself: the offscreen screen is small, and the
    // scaled window does not hold the whole page. The real pointer drives it
    // in the run of the staged program on a full-size screen.
    auto* button = page->findChild<QPushButton*>(QStringLiteral("LoginLoginButton"));
    // The page swallows clicks for a moment after each one (a double click
    // sends one request); this test signs in, out and in again faster than
    // any hand could.
    QTRY_VERIFY_WITH_TIMEOUT(!button->signalsBlocked(), kWait);
    button->click();
}

// The four pages at their places, each moving the stack where it should.
void TestInitWidget::pagesAndSwitching()
{
    InitWidget* w = m_window.get();
    QCOMPARE(w->objectName(), QStringLiteral("InitWidget"));
    QCOMPARE(w->pages()->objectName(), QStringLiteral("InitRightStackedWidget"));
    QVERIFY(w->findChild<QWidget*>(QStringLiteral("LoginLeftWidget")));
    QCOMPARE(w->pages()->count(), 4);
    auto* login = qobject_cast<LoginWidget*>(w->pages()->widget(0));
    QVERIFY(login);
    QCOMPARE(w->pages()->currentIndex(), 0);
    QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(ownTitle(w), QStringLiteral("Scan / Convert / Share "));

    // Each page is in its place when first shown, and the same page the
    // next time.
    emit login->signalRegister();
    QCOMPARE(w->pages()->currentIndex(), 1);
    auto* reg = qobject_cast<RegisterWidget*>(w->pages()->currentWidget());
    QVERIFY(reg);
    emit reg->signalLogin();
    QCOMPARE(w->pages()->currentIndex(), 0);
    emit login->signalRegister();
    QCOMPARE(w->pages()->currentWidget(), reg);
    emit reg->signalLogin();
    emit login->signalWeChat();
    QCOMPARE(w->pages()->currentIndex(), 2);
    auto* wechat = qobject_cast<LoginWeChatWidget*>(w->pages()->currentWidget());
    QVERIFY(wechat);
    emit wechat->signalLogin();
    QCOMPARE(w->pages()->currentIndex(), 0);
    // The Google page is not reachable from the login page's button.
    emit login->signalGoogle();
    QCOMPARE(w->pages()->currentIndex(), 0);
    w->slotSwitchToGoogleLoginUI();
    QCOMPARE(w->pages()->currentIndex(), 3);
    auto* google = qobject_cast<LoginGoogleWidget*>(w->pages()->currentWidget());
    QVERIFY(google);
    emit google->signalLogin();
    QCOMPARE(w->pages()->currentIndex(), 0);
    QCOMPARE(w->pages()->count(), 4);
    QCOMPARE(w->pages()->widget(1), reg);
    QCOMPARE(w->pages()->widget(2), wechat);
    QCOMPARE(w->pages()->widget(3), google);
}

// A left press and moves drag the frameless window; after the release, or
// with another button, moves leave it where it is.
void TestInitWidget::dragging()
{
    InitWidget* w = m_window.get();
    w->move(100, 100);
    const QPoint start = w->frameGeometry().topLeft();
    const auto send = [w](QEvent::Type type, QPoint global, Qt::MouseButton button) {
        QMouseEvent event(type, w->mapFromGlobal(global), global, button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    };
    send(QEvent::MouseButtonPress, start + QPoint(20, 20), Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(70, 50), Qt::LeftButton);
    QCOMPARE(w->pos(), start + QPoint(50, 30));
    send(QEvent::MouseButtonRelease, start + QPoint(70, 50), Qt::LeftButton);
    const QPoint after = w->pos();
    send(QEvent::MouseMove, start + QPoint(200, 200), Qt::NoButton);
    QCOMPARE(w->pos(), after);
    send(QEvent::MouseButtonPress, start + QPoint(10, 10), Qt::RightButton);
    send(QEvent::MouseMove, start + QPoint(300, 300), Qt::RightButton);
    QCOMPARE(w->pos(), after);
}

// An account, the offline choice, a second account: each lands in a main
// window whose settings, database and folders are that user's.
void TestInitWidget::signInLogoutSignIn()
{
    InitWidget* w = m_window.get();
    const QString first = makeAccount(QStringLiteral("a"));
    const QString second = makeAccount(QStringLiteral("b"));
    QVERIFY(!first.isEmpty() && !second.isEmpty());

    QStringList ids;
    const auto landed = [&](LoginType type) {
        QTRY_VERIFY2_WITH_TIMEOUT(w->mainWindow(), qPrintable(AccountPageTest::toastTexts().join('|')), kWait);
        MainWindow* main = w->mainWindow();
        QCOMPARE(main->loginType(), type);
        const QString id = main->userId();
        QVERIFY(!id.isEmpty());
        QVERIFY(!ids.contains(id));
        ids << id;
        QVERIFY(main->isVisible());
        QVERIFY(!w->isVisible());
        const QString folder = MainWindowTest::userFolder(id);
        QCOMPARE(Helper::ReadLastSettingConfIni("UserId", "UserId"), id);
        QVERIFY(QFileInfo::exists(folder + "/config/lastSetting.ini"));
        QVERIFY(QFileInfo::exists(folder + "/quorlix.db"));
        QCOMPARE(Helper::ReadLastSettingConfIni("ShowModel", "ShowModel"), QStringLiteral("2"));
        QCOMPARE(bool(main->sysnThread()), type != LOGIN_OFFLINE);
    };
    const auto logout = [&] {
        QPointer<MainWindow> main = w->mainWindow();
        emit main->signalLogout();
        QVERIFY(!w->mainWindow());
        QTRY_VERIFY_WITH_TIMEOUT(main.isNull(), kWait);
        QVERIFY(w->isVisible());
        QCOMPARE(w->pages()->currentIndex(), 0);
    };

    signIn(w, first);
    landed(LOGIN_ACCOUNT);
    if (QTest::currentTestFailed())
        return;
    logout();
    if (QTest::currentTestFailed())
        return;
    auto* login = qobject_cast<LoginWidget*>(w->pages()->widget(0));
    login->slotLabOfflineClicked();
    landed(LOGIN_OFFLINE);
    if (QTest::currentTestFailed())
        return;
    logout();
    if (QTest::currentTestFailed())
        return;
    signIn(w, second);
    landed(LOGIN_ACCOUNT);
    // Each user's database lies in that user's own folder.
    for (const QString& id : ids)
        QVERIFY2(QFileInfo::exists(MainWindowTest::userFolder(id) + "/quorlix.db"), qPrintable(id));
}

// Whichever page signed in, the password typed on the account page is
// not there for the next person after signing out, not even behind the
// eye button.
void TestInitWidget::passwordGoneAfterSignOut_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("account") << "account";
    QTest::newRow("offline") << "offline";
    QTest::newRow("WeChat") << "wechat";
}

void TestInitWidget::passwordGoneAfterSignOut()
{
    QFETCH(QString, route);
    InitWidget* w = m_window.get();
    auto* login = qobject_cast<LoginWidget*>(w->pages()->widget(InitWidget::PAGE_LOGIN));
    auto* password = login->findChild<QLineEdit*>(QStringLiteral("LoginPasswordLineEdit"));
    // Where a user's typing ends: in the password field.
    password->setText(kPassword);
    password->setFocus();
    signInThrough(route, QStringLiteral("qxpasswordgone"));
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(w->mainWindow(), kWait);
    QPointer<MainWindow> main = w->mainWindow();
    emit main->signalLogout();
    QTRY_VERIFY_WITH_TIMEOUT(main.isNull(), kWait);
    QVERIFY(login->isVisible());
    QVERIFY(LoginWidget::waitForCredentialStore(kWait));
    QVERIFY(password->text().isEmpty());
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    login->slotShowPassword();
    QVERIFY(password->text().isEmpty());
}

// While a main window is open, a further sign-in from any page changes
// nothing: the same one window, the same user's settings, no library made
// for the other user.
void TestInitWidget::secondSignInIgnored_data()
{
    QTest::addColumn<QString>("second");
    QTest::newRow("offline link again") << "offline";
    QTest::newRow("a login reply on the account page") << "reply";
    QTest::newRow("the WeChat page") << "wechat";
}

void TestInitWidget::secondSignInIgnored()
{
    QFETCH(QString, second);
    InitWidget* w = m_window.get();
    auto* login = qobject_cast<LoginWidget*>(w->pages()->widget(InitWidget::PAGE_LOGIN));
    login->slotLabOfflineClicked();
    QPointer<MainWindow> main = w->mainWindow();
    QVERIFY(main);
    const QString firstId = main->userId();
    const QString otherId = QStringLiteral("qxsecondsignin");
    signInThrough(second, otherId);
    if (QTest::currentTestFailed())
        return;
    QCoreApplication::processEvents();
    QCOMPARE(w->mainWindow(), main.data());
    QCOMPARE(mainWindows(), QList<MainWindow*>{main.data()});
    QVERIFY(main->isVisible());
    QVERIFY(!w->isVisible());
    QCOMPARE(Helper::ReadLastSettingConfIni("UserId", "UserId"), firstId);
    QVERIFY(!QFileInfo::exists(MainWindowTest::userFolder(otherId)));
}

// A second start knocks on the listener; with a main window open it is the
// main window that comes forward, the first window stays hidden.
void TestInitWidget::secondStartBringsMainWindow()
{
    InitWidget* w = m_window.get();
    auto* login = qobject_cast<LoginWidget*>(w->pages()->widget(0));
    login->slotLabOfflineClicked();
    QVERIFY(w->mainWindow());
    MainWindow* main = w->mainWindow();
    main->hide();
    QVERIFY(!w->isVisible());

    const QString name = static_cast<VApplication*>(qApp)->listeningName();
    QVERIFY(!name.isEmpty());
    QLocalSocket knock;
    knock.connectToServer(name);
    QVERIFY(knock.waitForConnected(kWait));
    knock.disconnectFromServer();
    QTRY_VERIFY_WITH_TIMEOUT(main->isVisible(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), kWait);
    QVERIFY(!(main->windowFlags() & Qt::WindowStaysOnTopHint));
}

// One switch in the main window: every text of both windows follows, and
// back again.
void TestInitWidget::languageSwitchReachesBothWindows()
{
    InitWidget* w = m_window.get();
    auto* login = qobject_cast<LoginWidget*>(w->pages()->widget(0));
    auto* loginTitle = login->findChild<QLabel*>(QStringLiteral("LoginTitleLabel"));
    QVERIFY(loginTitle);
    const QString englishLogin = loginTitle->text();
    login->slotLabOfflineClicked();
    MainWindow* main = w->mainWindow();
    QVERIFY(main);
    QCOMPARE(main->windowTitle(), QStringLiteral("Quorlix"));

    struct Step {
        const char* code;
        const char* file;
        QString brand;
        QString boxTitle;
        bool loginEnglish;
    };
    const Step steps[] = {
        {"cn", "CN.qm", QStringLiteral("扫描 / 转换 / 分享 "), QStringLiteral("导入中"), false},
        {"en", "EN.qm", QStringLiteral("Scan / Convert / Share "), QStringLiteral("Importing"), true},
    };
    for (const Step& step : steps) {
        main->slotSwitchLanguage(QString::fromLatin1(step.code));
        QCOMPARE(Helper::ReadUserSettingConfIni("Languages", "language"), QString::fromLatin1(step.file));
        QTRY_COMPARE_WITH_TIMEOUT(ownTitle(w), step.brand, kWait);
        QCOMPARE(loginTitle->text() == englishLogin, step.loginEnglish);
        QVERIFY2(labelTexts(main->progressBox()).contains(step.boxTitle), qPrintable(step.boxTitle));
    }
    // A language whose file is missing changes nothing and is not stored.
    Helper::WriteConfIni("Languages", "xx", "XX.qm");
    main->slotSwitchLanguage(QStringLiteral("xx"));
    QCOMPARE(Helper::ReadUserSettingConfIni("Languages", "language"), QStringLiteral("EN.qm"));
    QCoreApplication::processEvents();
    QCOMPARE(ownTitle(w), QStringLiteral("Scan / Convert / Share "));
}

// Files the sign-in cannot use: a clear message, back on the login page,
// no main window, and the library file untouched. A damaged library
// database is told in a box that stays, naming the file.
void TestInitWidget::badUserFiles_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<LoginType>("type");
    QTest::newRow("settings file is a folder") << QStringLiteral("config/lastSetting.ini") << QString() << LOGIN_OFFLINE;
    QTest::newRow("database is garbage") << QStringLiteral("quorlix.db") << QStringLiteral("garbage") << LOGIN_OFFLINE;
    // A library in use, a few pages of it overwritten: it still opens.
    QTest::newRow("database pages overwritten, offline")
        << QStringLiteral("quorlix.db") << QStringLiteral("pages") << LOGIN_OFFLINE;
    QTest::newRow("database pages overwritten, account")
        << QStringLiteral("quorlix.db") << QStringLiteral("pages") << LOGIN_ACCOUNT;
}

void TestInitWidget::badUserFiles()
{
    QFETCH(QString, blocker);
    QFETCH(QString, damage);
    QFETCH(LoginType, type);
    InitWidget* w = m_window.get();
    static int users = 0;
    const QString id = QStringLiteral("qxbadfiles%1").arg(++users);
    const QString path = MainWindowTest::userFolder(id) + QLatin1Char('/') + blocker;
    QByteArray bytes("this is not a database\0\x01\x02", 25);
    if (blocker.endsWith(QLatin1String(".ini"))) {
        QVERIFY(QDir().mkpath(path));
    } else if (damage == QLatin1String("garbage")) {
        QVERIFY(QxTest::writeFile(path, bytes));
    } else {
        // The library as a sign-in made it, with files recorded in it.
        Helper::ReadDatabaseConfIni(MainWindowTest::userFolder(id));
        QVERIFY(Helper::CreateInitTable());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery insert(db);
            QVERIFY(insert.prepare(QStringLiteral(
                "INSERT INTO file_info (file_path,file_thumb_base,file_name,file_size,file_suffix,create_date,"
                "updatestatus) VALUES (?,?,?,'1','png','2024-01-01 00:00:00',0)")));
            for (int i = 0; i < 200; ++i) {
                const QString name = QStringLiteral("file%1.png").arg(i);
                insert.addBindValue(QStringLiteral("/My Folder/My Documents/") + name);
                insert.addBindValue(QString(3000, QLatin1Char('A' + i % 26)));
                insert.addBindValue(name);
                QVERIFY(insert.exec());
            }
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("damage"));
        bytes = QxTest::readFile(path);
        QVERIFY(bytes.size() > 40 * 4096);
        bytes.replace(8 * 4096, 3 * 4096, QByteArray(3 * 4096, 'x'));
        QVERIFY(QxTest::writeFile(path, bytes));
    }

    w->slotSwitchToRegisterUI();
    w->slotLoginMainWindow(id, type, QJsonObject());
    // An existing library is looked at off the window's thread.
    QTRY_VERIFY_WITH_TIMEOUT(!w->notice().isEmpty(), kWait);
    QVERIFY(!w->mainWindow());
    QVERIFY(w->isVisible());
    QCOMPARE(w->pages()->currentIndex(), 0);
    auto* box = w->findChild<ReMindMessageBox*>(QStringLiteral("DamagedLibraryBox"));
    if (damage.isEmpty()) {
        QVERIFY(AccountPageTest::toastTexts().contains(w->notice()));
        QVERIFY(!box);
    } else {
        // Where the file is and what to do, until the user closes it.
        QVERIFY(box && box->isVisible());
        const QString text = box->findChild<QTextEdit*>()->toPlainText();
        QVERIFY2(text.contains(QDir::toNativeSeparators(path)) && text.contains(QLatin1String("move that file")),
                 qPrintable(text));
        QVERIFY(w->notice().contains(QDir::toNativeSeparators(path)));
        box->close();
        QTRY_VERIFY_WITH_TIMEOUT(!w->findChild<ReMindMessageBox*>(QStringLiteral("DamagedLibraryBox")), kWait);
    }
    if (!blocker.endsWith(QLatin1String(".ini")))
        QCOMPARE(QxTest::readFile(path), bytes);
}

// A sign-in refused for a damaged library: the user moves the file away as
// the box says and signs in again, on the page that is still shown.
void TestInitWidget::signInAgainAfterRefusal()
{
    static int count = 0;
    const QString account =
        QStringLiteral("again%1.%2@test.com").arg(QCoreApplication::applicationPid()).arg(++count);
    const QString id =
        CloudCalls::registerAndLogin(m_cloud, account, kPassword, QStringLiteral("again")).value("qxId").toString();
    QVERIFY(!id.isEmpty());
    const QString database = MainWindowTest::userFolder(id) + QStringLiteral("/quorlix.db");
    QVERIFY(QxTest::writeFile(database, QByteArray("this is not a database\0\x01\x02", 25)));
    InitWidget* w = m_window.get();
    signIn(w, account);
    QTRY_VERIFY_WITH_TIMEOUT(w->findChild<ReMindMessageBox*>(QStringLiteral("DamagedLibraryBox")), kWait);
    QVERIFY(!w->mainWindow());
    QVERIFY(QFile::remove(database));
    w->findChild<ReMindMessageBox*>(QStringLiteral("DamagedLibraryBox"))->close();
    signIn(w, account);
    QTRY_VERIFY_WITH_TIMEOUT(w->mainWindow(), kWait);
}

// While the library of a sign-in is looked at (held here where the check
// begins), the window goes on answering, its login page shows it is busy,
// and what the user does meanwhile starts no second sign-in; the sign-in goes
// on when the check is done, or not at all once the window was closed.
void TestInitWidget::whileLibraryChecked_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("nothing") << "nothing";
    QTest::newRow("sign-in asked again with another account") << "enter";
    QTest::newRow("offline link") << "offline";
    QTest::newRow("a WeChat sign-in") << "wechat";
    QTest::newRow("language switched") << "language";
    QTest::newRow("window closed") << "close";
}

void TestInitWidget::whileLibraryChecked()
{
    QFETCH(QString, meanwhile);
    InitWidget* w = m_window.get();
    auto* login = qobject_cast<LoginWidget*>(w->pages()->widget(InitWidget::PAGE_LOGIN));
    auto* button = login->findChild<QPushButton*>(QStringLiteral("LoginLoginButton"));
    static int users = 0;
    const QString id = QStringLiteral("qxchecked%1").arg(++users);
    const QString otherId = QStringLiteral("qxnotchecked%1").arg(users);
    // The user's library as an earlier sign-in left it: it gets looked at.
    Helper::ReadDatabaseConfIni(MainWindowTest::userFolder(id));
    QVERIFY(Helper::CreateInitTable());
    const QString other = meanwhile == QLatin1String("enter") ? makeAccount(QStringLiteral("meanwhile")) : QString();

    std::atomic_bool holding{false};
    std::atomic_bool release{false};
    LibraryCheck::setHoldForTests([&](const std::function<bool()>& stopRequested) {
        holding = true;
        const QDeadlineTimer bound(kWait);
        while (!release && !stopRequested() && !bound.hasExpired())
            QThread::msleep(5);
        holding = false;
    });
    const auto unhold = qScopeGuard([] { LibraryCheck::setHoldForTests({}); });

    bool answered = false;
    QTimer::singleShot(0, w, [&] { answered = true; });
    signInThrough(QStringLiteral("reply"), id);
    QTRY_VERIFY_WITH_TIMEOUT(holding, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(answered && holding, kWait);
    QVERIFY(!button->isEnabled());
    QVERIFY(!w->mainWindow());

    const int seq = m_cloud.lastRequestSeq();
    if (meanwhile == QLatin1String("enter")) {
        auto* password = login->findChild<QLineEdit*>(QStringLiteral("LoginPasswordLineEdit"));
        login->findChild<QLineEdit*>(QStringLiteral("LoginUserIdLineEdit"))->setText(other);
        password->setText(kPassword);
        QTest::keyClick(password, Qt::Key_Return);
    } else if (meanwhile == QLatin1String("offline")) {
        login->slotLabOfflineClicked();
    } else if (meanwhile == QLatin1String("wechat")) {
        signInThrough(QStringLiteral("wechat"), otherId);
    } else if (meanwhile == QLatin1String("language")) {
        Helper::WriteUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"),
                                        QStringLiteral("CN.qm"));
        QVERIFY(Translation::load(QStringLiteral("CN.qm")));
        QTRY_COMPARE_WITH_TIMEOUT(ownTitle(w), QStringLiteral("扫描 / 转换 / 分享 "), kWait);
        QVERIFY(holding);
    } else if (meanwhile == QLatin1String("close")) {
        QVERIFY(w->close());
        // Stopped, not waited for.
        QTRY_VERIFY_WITH_TIMEOUT(!holding, kWait);
        QCoreApplication::processEvents();
        QVERIFY(!w->mainWindow());
        QVERIFY(mainWindows().isEmpty());
        return;
    }
    QVERIFY(holding);
    release = true;
    QTRY_VERIFY_WITH_TIMEOUT(w->mainWindow(), kWait);
    QCOMPARE(w->mainWindow()->userId(), id);
    QCOMPARE(mainWindows().size(), 1);
    QCOMPARE(Helper::ReadLastSettingConfIni("UserId", "UserId"), id);
    QVERIFY(!QFileInfo::exists(MainWindowTest::userFolder(otherId)));
    // Nothing went to the cloud to sign the other account in.
    for (const QJsonValue& request : m_cloud.requests(seq))
        QVERIFY2(!request.toObject().value(QStringLiteral("path")).toString().endsWith(QLatin1String("user/login")),
                 qPrintable(QJsonDocument(request.toObject()).toJson()));
}

// What a crash left in the user's folder, downloads and answers kept in
// files, goes when the user signs in again; what another running copy still
// writes stays, and so does the user's own file of a like name.
void TestInitWidget::leftoversGoneAtSignIn()
{
    InitWidget* w = m_window.get();
    static int users = 0;
    const QString id = QStringLiteral("qxleftovers%1").arg(++users);
    const QString folder = MainWindowTest::userFolder(id);
    const QString download = folder + QStringLiteral("/My Folder/My Documents/.download-0123456789abcdef0123456789abcdef.part");
    const QString answer = folder + QStringLiteral("/.replies/quorlix-reply-Ab12Cd");
    const QString written = folder + QStringLiteral("/My Folder/My Books/.download-fedcba9876543210fedcba9876543210.part");
    const QString mine = folder + QStringLiteral("/My Folder/My Documents/.download-notes.part");
    for (const QString& path : {download, answer, written, mine})
        QVERIFY(QxTest::writeFile(path, "left"));
    QxTest::HeldElsewhere otherCopy;
    QVERIFY(otherCopy.hold(written));

    w->slotLoginMainWindow(id, LOGIN_OFFLINE, QJsonObject());
    QTRY_VERIFY_WITH_TIMEOUT(w->mainWindow(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(download) && !QFileInfo::exists(answer), kWait);
    // The walk is done once the pool is idle.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kWait));
    QCOMPARE(QxTest::readFile(written), QByteArray("left"));
    QCOMPARE(QxTest::readFile(mine), QByteArray("left"));
    QCOMPARE(otherCopy.release(), QString());
}

// What the update check reports: a newer version shows the update window
// with the version up to its bracket; a failure only closes it.
void TestInitWidget::checkResult()
{
    FakeUpgrade* upgrade = nullptr;
    QString askedCode;
    UpgradeWindow::setFactory([&](const QString& appCode, const QString&, int, QWidget* parent) {
        askedCode = appCode;
        upgrade = new FakeUpgrade(parent);
        return upgrade;
    });
    m_window->checkConfig();
    QVERIFY(upgrade);
    QCOMPARE(askedCode, QStringLiteral("QuorlixMac"));
    QVERIFY(!upgrade->isVisible());
    emit upgrade->signalCheckResult(0, QStringLiteral("https://127.0.0.1/p"), QStringLiteral("2.0.1(beta)"));
    QCOMPARE(m_window->newVersion(), QStringLiteral("2.0.1"));
    QVERIFY(upgrade->isVisible());
    emit upgrade->signalCheckResult(3, QStringLiteral("Network error:x"), QString());
    QVERIFY(!upgrade->isVisible());
    QVERIFY(m_window->isVisible());
}

// The update check of a start waits for the login page's first picture,
// and starts once.
void TestInitWidget::updateCheckOnceDrawn()
{
    struct PaintSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            seen = seen || event->type() == QEvent::Paint;
            return false;
        }
    } paints;
    int made = 0;
    bool drawnBefore = false;
    UpgradeWindow::setFactory([&](const QString&, const QString&, int, QWidget* parent) {
        ++made;
        drawnBefore = paints.seen;
        return new FakeUpgrade(parent);
    });
    // Everything queued before a marker has run once the marker has.
    const auto settle = [](QObject* context) {
        bool reached = false;
        QMetaObject::invokeMethod(context, [&reached] { reached = true; }, Qt::QueuedConnection);
        return QTest::qWaitFor([&reached] { return reached; }, kWait);
    };

    InitWidget first(nullptr);
    first.installEventFilter(&paints);
    first.checkConfigOnceDrawn();
    QVERIFY(settle(&first));
    QCOMPARE(made, 0);
    first.show();
    QVERIFY(QTest::qWaitFor([&] { return made > 0; }, kWait));
    QVERIFY(drawnBefore);
    QVERIFY(first.upgradeWindow());
    // Drawn again: no second check.
    first.repaint();
    QVERIFY(settle(&first));
    QCOMPARE(made, 1);
}

// The package is opened only with a good signature by the configured key;
// anything else brings the first window back with a message.
void TestInitWidget::packageHandOff_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<bool>("opened");
    QTest::newRow("good signature") << "good" << true;
    QTest::newRow("good signature as Base64") << "base64" << true;
    QTest::newRow("signed by another key") << "otherkey" << false;
    QTest::newRow("no signature file") << "missing" << false;
    QTest::newRow("garbage signature file") << "garbage" << false;
    QTest::newRow("empty signature file") << "empty" << false;
    QTest::newRow("package changed after signing") << "tampered" << false;
    QTest::newRow("no key in the settings") << "nokey" << false;
    QTest::newRow("opener fails") << "openerfails" << false;
}

void TestInitWidget::packageHandOff()
{
    QFETCH(QString, variant);
    QFETCH(bool, opened);
    Signer signer;
    Signer other;
    QTemporaryDir tmp(m_home->path() + QStringLiteral("/shared tmp.XXXXXX"));
    QVERIFY(tmp.isValid());
    qputenv("TMPDIR", tmp.path().toLocal8Bit());

    QTemporaryDir downloads(m_home->path() + QStringLiteral("/dl.XXXXXX"));
    const QString package = downloads.path() + QStringLiteral("/Quorlix 2.0.tar.gz");
    const QByteArray bytes = QByteArray("package bytes ").repeated(1000);
    QVERIFY(QxTest::writeFile(package, bytes));
    QByteArray signature = (variant == "otherkey" ? other : signer).sign(bytes);
    if (variant == "base64")
        signature = signature.toBase64() + "\n";
    if (variant == "garbage")
        signature = "-----BEGIN nothing----- %%%";
    if (variant == "empty")
        signature.clear();
    if (variant != "missing")
        QVERIFY(QxTest::writeFile(package + ".sig", signature));
    if (variant == "tampered")
        QVERIFY(QxTest::writeFile(package, QByteArray(bytes).replace(0, 1, "P")));
    Helper::WriteConfIni("Update", "PublicKey", variant == "nokey" ? QString() : QString::fromLatin1(signer.publicKey()));
    m_openResult = variant != "openerfails";
    const QString versionBefore = Helper::ReadConfIni("Describe", "VersionNumber");

    FakeUpgrade* upgrade = nullptr;
    UpgradeWindow::setFactory([&](const QString&, const QString&, int, QWidget* parent) {
        return upgrade = new FakeUpgrade(parent);
    });
    m_window->checkConfig();
    QVERIFY(upgrade);
    emit upgrade->signalCheckResult(0, QString(), QStringLiteral("2.0"));
    emit upgrade->signalDownloadFinished(package);

    QVERIFY(!upgrade->isVisible());
    const bool tried = variant == "good" || variant == "base64" || variant == "openerfails";
    QCOMPARE(m_opened, tried ? QList<QUrl>{QUrl::fromLocalFile(package)} : QList<QUrl>{});
    QCOMPARE(m_window->isVisible(), !opened);
    QCOMPARE(m_window->notice().isEmpty(), opened);
    if (!opened)
        QVERIFY(AccountPageTest::toastTexts().contains(m_window->notice()));
    // The installed program carries its version; nothing is written early.
    QCOMPARE(Helper::ReadConfIni("Describe", "VersionNumber"), versionBefore);
    // Nothing lands in the shared temporary folder.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    qunsetenv("TMPDIR");
}

int main(int argc, char** argv)
{
    // The program's own application object, so a knock on its listener is
    // the same as a second start.
    VApplication app(argc, argv);
    TestInitWidget test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_initwidget.moc"
