// The account login page against the running stand-in cloud, with an
// in-memory credential store: input rules, remembered passwords, every way a
// sign-in can end, and the faults the page must not have (two sign-ins from
// one, a sign-in without a user id, a stored password shown in clear).
#include "accounts/loginwidget.h"
#include "core/commonfunc.h"
#include "core/helper.h"
#include "core/nethelper.h"
#include "platform/credentialstore.h"
#include "tests/localcloud/cloudcalls.h"
#include "tests/support/localcloud.h"
#include "tests/support/testsupport.h"
#include "widgets/tooltipwidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QCompleter>
#include <QToolButton>
#include <QMutex>
#include <QPushButton>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTextDocumentFragment>
#include <QTranslator>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// An upper limit in milliseconds for the waits below. The waiting macros return as soon as their
// condition holds, so a generous value costs time only in a case that is about to fail.
constexpr int kWait = 30000;
// The text that userdata.ini holds in place of a password kept in the store. slowStoreDoesNotBlock
// writes the same text by hand into its settings file, so the two must change together.
const QString kMarker = QStringLiteral("<credential store>");
// makeAccount registers its accounts with this password. A sign-in with it is therefore accepted,
// while the "Wrong-pw9" that refusals types is a wrong password for the same account.
const QString kPassword = QStringLiteral("Login-pw_1!");

// An in-memory store, able to hold reads back (answering only when the
// test lets it, like a keyring waiting for its unlock prompt) to show that
// the page is built and usable meanwhile.
class FakeStore final : public CredentialStore
{
public:
    // An empty password takes the entry out and still returns true, also when there was none. An
    // unreachable store returns false and leaves the items as they were. The service name is
    // ignored, so the account alone is the key.
    bool writePassword(const QString&, const QString& account, const QString& password) override
    {
        QMutexLocker lock(&mutex);
        if (!available)
            return false;
        if (password.isEmpty())
            items.remove(account);
        else
            items.insert(account, password);
        return true;
    }
    // While holdReads is set, the request is put aside and the caller gets no answer yet. The
    // closure copies the service, the account and the callback, because the references end with
    // this call. It also keeps a plain pointer to the store, so the store must outlive every held
    // read.
    void readPasswordLater(const QString& service, const QString& account, ReadDone done) override
    {
        if (!holdReads)
            return CredentialStore::readPasswordLater(service, account, done);
        held.append([this, service, account, done] { CredentialStore::readPasswordLater(service, account, done); });
    }
    // Answers the held reads in the order they were asked for. Clearing holdReads first lets a
    // read that is asked for from now on go straight through. A second call finds the list empty
    // and does nothing, which lets cleanup call it after any case.
    void releaseReads()
    {
        holdReads = false;
        // The list is moved out before the first callback runs, so a callback that asks for
        // another read cannot change the list being walked. The moved list lives until the loop
        // ends.
        for (const auto& read : std::exchange(held, {}))
            read();
    }
    // Answers false for an unreachable store as well as for an unknown account, and in both cases
    // leaves the caller's string untouched.
    bool readPassword(const QString&, const QString& account, QString* password) override
    {
        QMutexLocker lock(&mutex);
        if (!available || !items.contains(account))
            return false;
        *password = items.value(account);
        return true;
    }
    // Returns a copy made under the lock, so a check can look through it while the store goes on
    // being used.
    QHash<QString, QString> snapshot()
    {
        QMutexLocker lock(&mutex);
        return items;
    }
    // Seeds an entry directly. It passes over the available switch and the rule that an empty
    // password removes the entry.
    void put(const QString& account, const QString& password)
    {
        QMutexLocker lock(&mutex);
        items.insert(account, password);
    }

    // Guards items, which the page's store calls and the test's own checks both reach.
    QMutex mutex;
    QHash<QString, QString> items;
    // Set to false, it makes reads and writes fail the way an unreachable keyring does. Entries
    // already stored stay in items but cannot be read back.
    bool available = true;
    bool holdReads = false;
    // One closure for each read asked for while holdReads was set. slowStoreDoesNotBlock uses its
    // size to learn that the page has sent its request.
    QList<std::function<void()>> held;
};

// Collects the plain text of a toast's labels. A label may hold rich text, so it goes through an
// HTML fragment first: "<b>Incorrect password</b>" becomes "Incorrect password". Labels left empty
// after trimming, such as one that shows just a picture, are skipped.
QStringList toastLines(QWidget* toast)
{
    QStringList texts;
    for (QLabel* label : toast->findChildren<QLabel*>()) {
        const QString text = QTextDocumentFragment::fromHtml(label->text()).toPlainText().trimmed();
        if (!text.isEmpty())
            texts << text;
    }
    return texts;
}

// Joins the lines of all toasts now on screen. A comparison with a list of one message therefore
// also proves that no second toast and no further line is showing.
QStringList toastTexts()
{
    QStringList texts;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<TooltipWidget*>(w) && w->isVisible())
            texts << toastLines(w);
    }
    return texts;
}

// Every toast shown while it lives, in order: also those that close again
// before a check could see them on screen.
class ToastRecorder : public QObject
{
public:
    // A filter on the application object sees the events of every object in the main thread, so
    // toasts need not be known beforehand. The destructor of QObject takes the filter off again,
    // and a recorder can simply be a local variable of a test.
    ToastRecorder() { qApp->installEventFilter(this); }
    QStringList texts;

protected:
    // The text is read at the moment of the show event, so the toast must have its labels filled
    // by then. Returning false passes the event on, and the toast appears as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<TooltipWidget*>(watched))
            texts << toastLines(static_cast<QWidget*>(watched));
        return false;
    }
};

// Closes hidden toasts as well as visible ones, so that none is left to be counted by the next
// case.
void closeToasts()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<TooltipWidget*>(w))
            w->close();
    }
    // Objects waiting for deleteLater would otherwise live until an event loop gets to them. This
    // deletes them now, and not just the toasts: the null receiver stands for all objects of this
    // thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Reads the raw file and does not ask Helper, because the checks are about what stands on disk:
// the marker has to be there and a password in clear must not.
QString userDataText()
{
    return QString::fromUtf8(
        QxTest::readFile(CommonFunc::getDocumentsLocation() + QStringLiteral("/Quorlix/data/userdata.ini")));
}

} // namespace

// Takes the place of the browser in forgetLink. It needs Q_OBJECT because QDesktopServices calls
// the slot by its name, so the "record" given to setUrlHandler must stay equal to the slot's name.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void record(const QUrl& url) { urls << url; }
};

class TestLoginWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void layoutAndTexts();
    void chineseTexts();
    void validators_data();
    void validators();
    void plainSignals_data();
    void plainSignals();
    void emptyFields_data();
    void emptyFields();
    void returnKeySendsTheRequest();
    void refusals_data();
    void refusals();
    void success();
    void badReplies_data();
    void badReplies();
    void replyThatNeverComes();
    void slowNetworkGivesOneSignIn();
    void rememberAfterSignIn();
    void passwordGoneAfterSignIn_data();
    void passwordGoneAfterSignIn();
    void uncheckForgetsOnlyThisAccount();
    void accountSwitch_data();
    void accountSwitch();
    void storedPasswordNeverShown();
    void legacyClearValueMoves();
    void slowStoreDoesNotBlock_data();
    void slowStoreDoesNotBlock();
    void noStoreRemembersNothing_data();
    void noStoreRemembersNothing();
    void newAccountListedWithoutPassword();
    void offlineId();
    void forgetLink_data();
    void forgetLink();

private:
    // A page like the first window builds it, shown.
    std::unique_ptr<LoginWidget> makePage();
    // Finds a widget of the page by object name and type, and gives null when either differs. Most
    // callers use the result at once, so a name changed in the page has to be changed here too.
    template <typename T>
    T* child(LoginWidget* page, const char* name)
    {
        return page->findChild<T*>(QLatin1String(name));
    }
    QString makeAccount();
    int loginRequests();
    void signIn(LoginWidget* page, const QString& account, const QString& password);
    // QVERIFY leaves the function it stands in, which here is this helper. A rule that is turned
    // down marks the case as failed, but the calling test runs on to its next line.
    void fail(const QJsonObject& rule) { QVERIFY(m_cloud.fail(rule)); }

    QxTest::LocalCloud m_cloud;
    QTemporaryDir m_install;
    // Held by pointer so that init can replace it. The old folder and the settings files in it are
    // deleted together with the old object.
    std::unique_ptr<QTemporaryDir> m_home;
    // Owned by this class: made in init, deleted in cleanup. CredentialStore is given the same
    // pointer and has to let go of it before the delete.
    FakeStore* m_store = nullptr;
    // Counts the accounts made during the run, so that no two cases share an address.
    int m_accounts = 0;
    int m_requestSeq = 0;
};

// The order counts: the server runs before configureInstall is called, that call works on the
// folder makeInstallFolder has set up, and Helper reads the configuration last.
void TestLoginWidget::initTestCase()
{
    // Lets QSignalSpy keep the LoginType argument of the page's signals, which success and
    // offlineId read back with value<LoginType>().
    qRegisterMetaType<LoginType>();
    QVERIFY(m_cloud.start());
    QVERIFY(m_install.isValid());
    QxTest::makeInstallFolder(m_install.path());
    QVERIFY(m_cloud.configureInstall(m_install.path()));
    QVERIFY(Helper::InitConf());
    QVERIFY(Helper::ReadNetConfIni());
}

// Both settings are global to the process. The path override must not outlast m_install, whose
// folder is deleted together with the test object.
void TestLoginWidget::cleanupTestCase()
{
    CredentialStore::setInstance(nullptr);
    CommonFunc::setTheSoftPathOverride(QString());
}

// Every case: a fresh home (so fresh settings files), an empty fake store,
// no injected failure.
void TestLoginWidget::init()
{
    m_home.reset(new QTemporaryDir);
    QVERIFY(m_home->isValid());
    // Set before InitConf is called, so that the configuration is prepared for the new home and
    // not for the folder just deleted.
    qputenv("HOME", m_home->path().toLocal8Bit());
    QVERIFY(Helper::InitConf());
    m_store = new FakeStore;
    CredentialStore::setInstance(m_store);
    QVERIFY(m_cloud.clearFailures());
    // Taken at the end of init, so the count begins with the case itself. A case that creates an
    // account first has that account's own sign-in after this point, and must take the number
    // again if it counts requests.
    m_requestSeq = m_cloud.lastRequestSeq();
}

// The order protects the store. Held reads are released first, because waiting for an answer
// nobody gives would use up the whole timeout. Then the pending store work ends and its queued
// events are delivered. After that the store is detached and deleted.
void TestLoginWidget::cleanup()
{
    closeToasts();
    if (m_store)
        m_store->releaseReads();
    QVERIFY(LoginWidget::waitForCredentialStore(kWait));
    QCoreApplication::processEvents();
    CredentialStore::setInstance(nullptr);
    delete m_store;
    m_store = nullptr;
    m_cloud.clearFailures();
    // Puts a long timeout back after replyThatNeverComes, which works with 1500 ms. It is done
    // after every case, so it also happens when that test stops at a failed check.
    NetHelper::setTransferTimeout(120000);
}

// The page has no parent, so the returned pointer is its sole owner and the end of the scope
// destroys it. Settings a case wants the page to start with must be written before this call.
std::unique_ptr<LoginWidget> TestLoginWidget::makePage()
{
    std::unique_ptr<LoginWidget> page(new LoginWidget(nullptr));
    page->show();
    return page;
}

QString TestLoginWidget::makeAccount()
{
    const QString account = QStringLiteral("login%1.%2@test.com").arg(QCoreApplication::applicationPid()).arg(++m_accounts);
    const QJsonObject data = CloudCalls::registerAndLogin(m_cloud, account, kPassword, QStringLiteral("tester"));
    return data.value(QStringLiteral("qxId")).toString().isEmpty() ? QString() : account;
}

int TestLoginWidget::loginRequests()
{
    int count = 0;
    for (const QJsonValue& r : m_cloud.requests(m_requestSeq)) {
        if (r.toObject().value(QStringLiteral("path")).toString().contains(QLatin1String("user/login")))
            ++count;
    }
    return count;
}

// The account is set before the password because a change of account makes the page look up that
// account's remembered password, which may refill or empty the password field. The click returns
// without waiting for the answer from the network.
void TestLoginWidget::signIn(LoginWidget* page, const QString& account, const QString& password)
{
    child<QLineEdit>(page, "LoginUserIdLineEdit")->setText(account);
    child<QLineEdit>(page, "LoginPasswordLineEdit")->setText(password);
    QTest::mouseClick(child<QPushButton>(page, "LoginLoginButton"), Qt::LeftButton);
}

void TestLoginWidget::layoutAndTexts()
{
    auto page = makePage();
    // Looks a widget up by name and gives its size. The expected values go through the page's own
    // scaling function, so the comparison also holds on a screen where the scale is not 1.
    const auto size = [&](const char* name) { return child<QWidget>(page.get(), name)->size(); };
    const auto scaled = [](int w, int h) { return QSize(CommonFunc::sizeScale(w), CommonFunc::sizeScale(h)); };
    QCOMPARE(page->objectName(), QStringLiteral("LoginWidget"));
    QCOMPARE(child<QToolButton>(page.get(), "LoginCloseButton")->iconSize(), scaled(12, 12));
    QCOMPARE(size("LoginRememberCheckBox"), scaled(216, 22));
    QCOMPARE(size("LoginLoginButton"), scaled(338, 48));
    QCOMPARE(size("LoginRegisterButton"), scaled(338, 48));
    // The rest of the page just has to exist. "LonginHorizontalLine" is spelled as the page's
    // object name, and the lookup depends on that exact spelling.
    for (const char* name : {"LoginIconLabel", "LoginUserIconButton", "LoginPasswordIconButton",
                             "LoginPasswordShowButton", "LoginWeChatButton", "LoginGoogleButton",
                             "LonginHorizontalLine"})
        QVERIFY2(child<QWidget>(page.get(), name), name);
    QVERIFY(!child<QWidget>(page.get(), "LoginUserIconButton")->isEnabled());
    QVERIFY(!child<QWidget>(page.get(), "LoginPasswordIconButton")->isEnabled());
    QCOMPARE(child<QLineEdit>(page.get(), "LoginPasswordLineEdit")->echoMode(), QLineEdit::Password);
    QCOMPARE(child<QLabel>(page.get(), "LoginTitleLabel")->text(), QStringLiteral("Welcome to Quorlix"));
    QCOMPARE(child<QLabel>(page.get(), "LoginOfflineLabel")->text(), QStringLiteral(" Offline control "));
    QCOMPARE(child<QLabel>(page.get(), "LoginOrLabel")->text(), QStringLiteral("  Or Log in with  "));
    QCOMPARE(child<QLineEdit>(page.get(), "LoginUserIdLineEdit")->placeholderText(), QStringLiteral("Enter your account"));
    // An icon whose file is missing from the resources, or cannot be drawn, gives a null pixmap.
    // These checks therefore cover both the resource paths, with their spaces, and the drawing of
    // SVG pictures.
    QVERIFY(!QIcon(QStringLiteral(":/images/Login/Show Password_normal_36x36.svg")).pixmap(36).isNull());
    QVERIFY(!QIcon(QStringLiteral(":/images/Login/Hide Password_normal_36x36.svg")).pixmap(36).isNull());
    QVERIFY(!QIcon(QStringLiteral(":/images/Login/Logo.svg")).pixmap(62).isNull());
    // Every show of the page puts the keyboard focus in the account field.
    auto* account = child<QWidget>(page.get(), "LoginUserIdLineEdit");
    auto* password = child<QWidget>(page.get(), "LoginPasswordLineEdit");
    // hasFocus is true only inside the active window, so the focus checks have to wait for the
    // activation.
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    QVERIFY(account->hasFocus());
    password->setFocus();
    QVERIFY(password->hasFocus());
    // Shown again (the offscreen screen does not activate it again): the
    // field that takes the focus when the window is active.
    page->hide();
    page->show();
    QCOMPARE(page->focusWidget(), account);
}

// Every visible text of the page has its Chinese form.
void TestLoginWidget::chineseTexts()
{
    QTranslator translator;
    QVERIFY(translator.load(QxTest::stageDir() + QStringLiteral("/CN.qm")));
    QCoreApplication::installTranslator(&translator);
    auto page = makePage();
    // The page has taken its texts while it was built and keeps them from here on. Removing the
    // translator before the first check means that a failed check cannot leave later cases in
    // Chinese.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(child<QLabel>(page.get(), "LoginTitleLabel")->text(), QStringLiteral("欢迎使用 Quorlix"));
    QCOMPARE(child<QPushButton>(page.get(), "LoginLoginButton")->text(), QStringLiteral("登录"));
    // These must match the source texts exactly, with their leading and trailing spaces. An entry
    // with a typing error would be absent from the page in any language and so would check
    // nothing.
    const QStringList english{"Enter your account", "Enter your password", "Remember me", "Forget password?",
                              "Create new account", " Offline control ", "  Or Log in with  "};
    QStringList shown;
    for (QLineEdit* e : page->findChildren<QLineEdit*>())
        shown << e->placeholderText();
    for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
        shown << b->text();
    for (QLabel* l : page->findChildren<QLabel*>())
        shown << l->text();
    for (const QString& text : english)
        QVERIFY2(!shown.contains(text), qPrintable(text));
    // The loop above would also pass if no text had been collected at all. One Chinese text that
    // must be present rules that out.
    QVERIFY(shown.contains(QStringLiteral("记住密码")));
}

// Each row names a field, what is typed and what remains. A refused character is dropped by itself
// and typing goes on after it, so "ab cd" becomes "abcd" and does not stop at "ab".
void TestLoginWidget::validators_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    const QByteArray account = "LoginUserIdLineEdit";
    const QByteArray password = "LoginPasswordLineEdit";
    QTest::newRow("account: e-mail") << account << "Ab9.x@y.z" << "Ab9.x@y.z";
    QTest::newRow("account: phone") << account << "13800001111" << "13800001111";
    QTest::newRow("account: blank refused") << account << "ab cd" << "abcd";
    // The underscore is refused as well as the dash and the plus, which leaves the four letters.
    QTest::newRow("account: dash and plus refused") << account << "a-b+c_d" << "abcd";
    QTest::newRow("account: chinese refused") << account << QStringLiteral("a中b") << "ab";
    // The field stops at 50 characters: of 51 typed, the last one is lost.
    QTest::newRow("account: 51st character") << account << QString(51, 'a') << QString(50, 'a');
    // Thirty characters, with the escaped backslash and quote counting as one each. They stay
    // below the limit of 50, so a missing one can be due only to the validator.
    const QString specials = QStringLiteral("!@#$%^&*()_+=[]{};':|\\,.<>/?\"-");
    QTest::newRow("password: every special") << password << specials << specials;
    QTest::newRow("password: letters and digits") << password << "aZ09" << "aZ09";
    QTest::newRow("password: blank refused") << password << "pa ss" << "pass";
    QTest::newRow("password: tilde and backquote refused") << password << "a~b`c" << "abc";
    QTest::newRow("password: umlaut refused") << password << QStringLiteral("aäb") << "ab";
    QTest::newRow("password: 51st character") << password << QString(51, '7') << QString(50, '7');
}

void TestLoginWidget::validators()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    auto page = makePage();
    auto* edit = child<QLineEdit>(page.get(), field.constData());
    // Starts from an empty field, so that an account filled in by the page cannot mix with the
    // typed text.
    edit->clear();
    edit->setFocus();
    // One key event per character, with the character as its text (the
    // toolkit's key table has no key for a Chinese character).
    for (const QChar c : typed)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(edit->text(), kept);
}

// The SIGNAL macro puts a code in front of the signature, which the text form of QSignalSpy
// requires. A bare "signalClose()" would give a spy that is not valid.
void TestLoginWidget::plainSignals_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QByteArray>("signal");
    QTest::newRow("close") << QByteArray("LoginCloseButton") << QByteArray(SIGNAL(signalClose()));
    QTest::newRow("register") << QByteArray("LoginRegisterButton") << QByteArray(SIGNAL(signalRegister()));
    QTest::newRow("wechat") << QByteArray("LoginWeChatButton") << QByteArray(SIGNAL(signalWeChat()));
    QTest::newRow("google") << QByteArray("LoginGoogleButton") << QByteArray(SIGNAL(signalGoogle()));
}

void TestLoginWidget::plainSignals()
{
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, signal);
    auto page = makePage();
    QSignalSpy spy(page.get(), signal.constData());
    QTest::mouseClick(child<QAbstractButton>(page.get(), button.constData()), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
}

void TestLoginWidget::emptyFields_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    // The rows also fix the order of the checks: with both fields empty, the message is about the
    // account, and the missing password is not mentioned.
    QTest::newRow("no account") << "" << "Secret1" << "Your account is empty!";
    QTest::newRow("no password") << "someone@test.example" << "" << "Your password is empty!";
    QTest::newRow("neither") << "" << "" << "Your account is empty!";
}

void TestLoginWidget::emptyFields()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, message);
    auto page = makePage();
    signIn(page.get(), account, password);
    // Compared right after the click, without waiting: the message has to come from the page
    // itself, before any network traffic.
    QCOMPARE(toastTexts(), QStringList{message});
    QCOMPARE(loginRequests(), 0);
}

// Return in the password field is a click: the same body, "loginType" the
// number 0, and within 500 ms a second press sends nothing.
void TestLoginWidget::returnKeySendsTheRequest()
{
    // The refusal gives the test something to wait for. Its toast shows that the request went out
    // and that an answer came back, and the account need not exist for that.
    fail({{"path", "user/login"}, {"mode", "status_false"}, {"code", "20005"}, {"count", -1}});
    auto page = makePage();
    child<QLineEdit>(page.get(), "LoginUserIdLineEdit")->setText(QStringLiteral("keys@test.example"));
    auto* password = child<QLineEdit>(page.get(), "LoginPasswordLineEdit");
    password->setText(QStringLiteral("Pw#1"));
    QTest::keyClick(password, Qt::Key_Return);
    // Key_Enter is the key of the number pad and Key_Return the main one. Pressing both covers the
    // two keys and the repeated press at the same time.
    QTest::keyClick(password, Qt::Key_Enter);
    QTRY_VERIFY_WITH_TIMEOUT(!toastTexts().isEmpty(), kWait);
    const QJsonArray requests = m_cloud.requests(m_requestSeq);
    QCOMPARE(loginRequests(), 1);
    QJsonObject body;
    // Keeps the last matching body. The check before it has found exactly one such request, so
    // this is the one the key press sent.
    for (const QJsonValue& r : requests) {
        if (r.toObject().value("path").toString().contains(QLatin1String("user/login")))
            body = r.toObject().value("json").toObject();
    }
    QCOMPARE(body.value("account").toString(), QStringLiteral("keys@test.example"));
    QCOMPARE(body.value("password").toString(), QStringLiteral("Pw#1"));
    // The type is checked first because toInt gives 0 for anything that is not a number. A
    // "loginType" sent as the text "0", or not sent at all, would pass the next line by itself.
    QVERIFY(body.value("loginType").isDouble());
    QCOMPARE(body.value("loginType").toInt(), 0);
}

void TestLoginWidget::refusals_data()
{
    QTest::addColumn<QJsonObject>("rule"); // empty: the stand-in refuses by itself
    QTest::addColumn<bool>("knownAccount");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << QJsonObject() << true << "Incorrect password";
    QTest::newRow("no such account") << QJsonObject() << false << "Account does not exist";
    // Takes a QJsonValue so that a row can send the code as text or as a number. The page knows
    // the text "20005" as a wrong password, while the number 20005 counts as an unknown error.
    const auto refuse = [](const QJsonValue& code) {
        return QJsonObject{{"path", "user/login"}, {"mode", "status_false"}, {"code", code}};
    };
    QTest::newRow("20005 injected") << refuse("20005") << true << "Incorrect password";
    QTest::newRow("60003") << refuse("60003") << true << "Quorlix account does not exist";
    QTest::newRow("10014") << refuse("10014") << true << "Invalid type parameter";
    QTest::newRow("69999") << refuse("69999") << true << "Internal service error";
    QTest::newRow("code as a number") << refuse(20005) << true << "unknown error";
    QTest::newRow("unknown code") << refuse("12345") << true << "unknown error";
    // The whole code has to match. Reading just the leading digits of "20005x" would wrongly
    // report an incorrect password.
    QTest::newRow("code not digits") << refuse("20005x") << true << "unknown error";
    QTest::newRow("no code") << QJsonObject{{"path", "user/login"}, {"mode", "reply"},
                                            {"body", R"({"status":false,"msg":"no"})"}}
                             << true << "unknown error";
}

void TestLoginWidget::refusals()
{
    QFETCH(QJsonObject, rule);
    QFETCH(bool, knownAccount);
    QFETCH(QString, message);
    const QString account = knownAccount ? makeAccount() : QStringLiteral("nobody.here@test.example");
    QVERIFY(!account.isEmpty());
    if (!rule.isEmpty())
        fail(rule);
    auto page = makePage();
    QSignalSpy signedIn(page.get(), &LoginWidget::signalLoginMain);
    signIn(page.get(), account, QStringLiteral("Wrong-pw9"));
    QTRY_COMPARE_WITH_TIMEOUT(toastTexts(), QStringList{message}, kWait);
    QCOMPARE(signedIn.count(), 0);
    // The fields keep what was typed; nothing was remembered.
    QCOMPARE(child<QLineEdit>(page.get(), "LoginUserIdLineEdit")->text(), account);
    QCOMPARE(child<QLineEdit>(page.get(), "LoginPasswordLineEdit")->text(), QStringLiteral("Wrong-pw9"));
    QVERIFY(Helper::ReadUserSettingConfIni("LastLogin", "UserId").isEmpty());
    // Waited for separately, since the button may be freed slightly later than the toast appears.
    QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(page.get(), "LoginLoginButton")->isEnabled(), kWait);
}

void TestLoginWidget::success()
{
    const QString account = makeAccount();
    QVERIFY(!account.isEmpty());
    auto page = makePage();
    // Made before the click, so that its filter is in place when the toast is shown.
    ToastRecorder toasts;
    QSignalSpy signedIn(page.get(), &LoginWidget::signalLoginMain);
    QSignalSpy offline(page.get(), &LoginWidget::signalOfflineMain);
    signIn(page.get(), account, kPassword);
    QTRY_COMPARE_WITH_TIMEOUT(signedIn.count(), 1, kWait);
    // signalLoginMain carries the id, the kind of login and the data object of the answer, in that
    // order. The id on its own must equal the qxId inside the data.
    const QJsonObject data = signedIn.at(0).at(2).toJsonObject();
    QVERIFY(!data.value("qxId").toString().isEmpty());
    QCOMPARE(signedIn.at(0).at(0).toString(), data.value("qxId").toString());
    QCOMPARE(signedIn.at(0).at(1).value<LoginType>(), LOGIN_ACCOUNT);
    // The last login is stored as the address the user typed and not as the qxId, because the next
    // page puts it back into the account field.
    QCOMPARE(Helper::ReadUserSettingConfIni("LastLogin", "UserId"), account);
    QCOMPARE(offline.count(), 0);
    // The success toast closes after 100 ms: it is caught as it shows.
    QCOMPARE(toasts.texts, QStringList{QStringLiteral("Your account has been logined successfully!")});
}

// Answers that sign nobody in: a clear message, no signal, nothing stored.
void TestLoginWidget::badReplies_data()
{
    QTest::addColumn<QJsonObject>("rule");
    QTest::addColumn<QString>("message");
    // Two messages divide the rows. This one is for an answer that is not an object with a true or
    // false "status", or is too long. The other is for a readable success that has no usable qxId.
    const QString unreadable = QStringLiteral("The server's answer could not be read. Please try again.");
    const QString noId = QStringLiteral("Sign-in failed: the server did not name your account. Please try again.");
    const auto reply = [](const char* body) {
        return QJsonObject{{"path", "user/login"}, {"mode", "reply"}, {"body", QString::fromUtf8(body)}};
    };
    QTest::newRow("not JSON") << QJsonObject{{"path", "user/login"}, {"mode", "invalid_json"}} << unreadable;
    QTest::newRow("empty body") << QJsonObject{{"path", "user/login"}, {"mode", "empty"}} << unreadable;
    QTest::newRow("an array") << reply("[1,2]") << unreadable;
    QTest::newRow("status as text") << reply(R"({"status":"true","data":{"qxId":"qx1"}})") << unreadable;
    QTest::newRow("no status") << reply(R"({"data":{"qxId":"qx1"}})") << unreadable;
    // Apart from its length this answer is a valid sign-in for qx1, with 1100000 characters in
    // "msg". Its size is the one thing it can be refused for.
    QTest::newRow("over-long") << reply(QByteArray(R"({"status":true,"msg":")")
                                            .append(QByteArray(1100000, 'x'))
                                            .append(R"(","data":{"qxId":"qx1"}})")
                                            .constData())
                               << unreadable;
    QTest::newRow("no data") << reply(R"({"status":true,"code":"0"})") << noId;
    QTest::newRow("data null") << reply(R"({"status":true,"data":null})") << noId;
    QTest::newRow("data a text") << reply(R"({"status":true,"data":"qx1"})") << noId;
    QTest::newRow("no qxId") << reply(R"({"status":true,"data":{"nickName":"x"}})") << noId;
    QTest::newRow("empty qxId") << reply(R"({"status":true,"data":{"qxId":""}})") << noId;
    // The number 7 is not turned into the text "7": an id has to arrive as text.
    QTest::newRow("qxId a number") << reply(R"({"status":true,"data":{"qxId":7}})") << noId;
    QTest::newRow("qxId a path") << reply(R"({"status":true,"data":{"qxId":"../other"}})") << noId;
}

void TestLoginWidget::badReplies()
{
    QFETCH(QJsonObject, rule);
    QFETCH(QString, message);
    fail(rule);
    auto page = makePage();
    // With "Remember me" on, a page that took the answer for a success would write the password to
    // the store. That gives the check for an empty store at the end its meaning.
    child<QCheckBox>(page.get(), "LoginRememberCheckBox")->setChecked(true);
    QSignalSpy signedIn(page.get(), &LoginWidget::signalLoginMain);
    signIn(page.get(), QStringLiteral("bad.reply@test.example"), QStringLiteral("Pw-bad1"));
    QTRY_COMPARE_WITH_TIMEOUT(toastTexts(), QStringList{message}, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(page.get(), "LoginLoginButton")->isEnabled(), kWait);
    QCOMPARE(signedIn.count(), 0);
    QVERIFY(Helper::ReadUserSettingConfIni("LastLogin", "UserId").isEmpty());
    // Store work may still be under way when the toast appears. The snapshot proves something only
    // after it has ended.
    QVERIFY(LoginWidget::waitForCredentialStore(kWait));
    QVERIFY(m_store->snapshot().isEmpty());
}

// A request the network gives up on frees the button again and signs
// nobody in.
void TestLoginWidget::replyThatNeverComes()
{
    // Set before the page sends anything, so that the hanging request is given up after 1.5
    // seconds, well within kWait.
    NetHelper::setTransferTimeout(1500);
    fail({{"path", "user/login"}, {"mode", "hang"}});
    auto page = makePage();
    QSignalSpy signedIn(page.get(), &LoginWidget::signalLoginMain);
    auto* button = child<QPushButton>(page.get(), "LoginLoginButton");
    signIn(page.get(), QStringLiteral("hang@test.example"), QStringLiteral("Pw-hang1"));
    // The button is disabled during the click itself. Without this check, the wait for an enabled
    // button could succeed before the request had even started.
    QVERIFY(!button->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), kWait);
    QCOMPARE(signedIn.count(), 0);
}

// Clicks and Return presses while a slow answer is on its way, and a second
// answer for the same path: one request, one signalLoginMain.
void TestLoginWidget::slowNetworkGivesOneSignIn()
{
    const QString account = makeAccount();
    QVERIFY(!account.isEmpty());
    // makeAccount has signed in once to create the account. The number is taken again here so that
    // this sign-in is not counted below.
    m_requestSeq = m_cloud.lastRequestSeq();
    // The answer takes 2500 ms and the click block ends after about 500, which leaves some two
    // seconds in which the repeated attempts below meet a request still on its way.
    fail({{"path", "user/login"}, {"mode", "delay"}, {"delayMs", 2500}});
    auto page = makePage();
    QSignalSpy signedIn(page.get(), &LoginWidget::signalLoginMain);
    auto* button = child<QPushButton>(page.get(), "LoginLoginButton");
    signIn(page.get(), account, kPassword);
    // Past the 500 ms click block, still waiting for the answer.
    QTRY_VERIFY_WITH_TIMEOUT(!button->signalsBlocked(), kWait);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(child<QLineEdit>(page.get(), "LoginPasswordLineEdit"), Qt::Key_Return);
    // A disabled button ignores the mouse, so the click above may never reach the page. Emitting
    // the signal goes round the button and shows that the page itself refuses a second request
    // while one is open.
    emit button->clicked();
    QTRY_COMPARE_WITH_TIMEOUT(signedIn.count(), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), kWait);
    QCOMPARE(loginRequests(), 1);

    // Another answer on the same path (sent by anyone) signs nobody in again...
    const QString again = QStringLiteral(R"({"status":true,"code":"0","data":{"qxId":"qx-other"}})");
    // Called directly, with the address a real answer would have. The effect is there when the
    // call returns, so the count is compared without waiting.
    page->slotExternalHttp(m_cloud.baseUrl() + QStringLiteral("user/login"), 200, again);
    QCOMPARE(signedIn.count(), 1);
    // ...until the page is shown again.
    page->hide();
    page->show();
    page->slotExternalHttp(m_cloud.baseUrl() + QStringLiteral("user/login"), 200, again);
    QCOMPARE(signedIn.count(), 2);
    QCOMPARE(signedIn.at(1).at(0).toString(), QStringLiteral("qx-other"));
}

// Remember me on: the password goes to the store, the file keeps the
// marker, and the next page fills it in masked.
void TestLoginWidget::rememberAfterSignIn()
{
    const QString account = makeAccount();
    QVERIFY(!account.isEmpty());
    {
        // The block ends the life of the first page. What the next page fills in can then come
        // only from the settings files and the store.
        auto page = makePage();
        child<QCheckBox>(page.get(), "LoginRememberCheckBox")->setChecked(true);
        QSignalSpy signedIn(page.get(), &LoginWidget::signalLoginMain);
        signIn(page.get(), account, kPassword);
        QTRY_COMPARE_WITH_TIMEOUT(signedIn.count(), 1, kWait);
    }
    QVERIFY(LoginWidget::waitForCredentialStore(kWait));
    QCOMPARE(m_store->snapshot().value(account), kPassword);
    QCOMPARE(Helper::ReadUserSettingConfIni("RememberPassword", "Checked"), QStringLiteral("true"));
    QVERIFY(userDataText().contains(kMarker));
    QVERIFY(!userDataText().contains(kPassword));

    auto next = makePage();
    auto* password = child<QLineEdit>(next.get(), "LoginPasswordLineEdit");
    // The account comes from the settings and is there as soon as the page is built. The password
    // comes from the store and may arrive later, so the line after this one waits for it.
    QCOMPARE(child<QLineEdit>(next.get(), "LoginUserIdLineEdit")->text(), account);
    QTRY_COMPARE_WITH_TIMEOUT(password->text(), kPassword, kWait);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
}

// After a sign-in the typed password leaves the field, also when it was
// shown in clear; shown again (after signing out), the page fills in only a
// remembered password, masked, and the eye button never reveals it.
void TestLoginWidget::passwordGoneAfterSignIn_data()
{
    QTest::addColumn<bool>("offline");
    QTest::addColumn<bool>("remember");
    QTest::newRow("account, remember me off") << false << false;
    QTest::newRow("account, remember me on") << false << true;
    QTest::newRow("offline use, remember me off") << true << false;
    QTest::newRow("offline use, remembered account") << true << true;
}

void TestLoginWidget::passwordGoneAfterSignIn()
{
    QFETCH(bool, offline);
    QFETCH(bool, remember);
    const QString account = makeAccount();
    QVERIFY(!account.isEmpty());
    // Offline use signs nobody in to the cloud: only an earlier sign-in
    // can have remembered the password.
    if (offline && remember)
        QVERIFY(Helper::WriteUserDataConfIni("User", account, kPassword));
    auto page = makePage();
    auto* password = child<QLineEdit>(page.get(), "LoginPasswordLineEdit");
    auto* eye = child<QToolButton>(page.get(), "LoginPasswordShowButton");
    // Set before the account is entered, so that the lookup caused by the new account already
    // follows this choice.
    child<QCheckBox>(page.get(), "LoginRememberCheckBox")->setChecked(remember);
    QSignalSpy signedIn(page.get(), &LoginWidget::signalLoginMain);
    QSignalSpy wentOffline(page.get(), &LoginWidget::signalOfflineMain);
    child<QLineEdit>(page.get(), "LoginUserIdLineEdit")->setText(account);
    // Entering the account may have started a read. Letting it end first keeps a stored password
    // from arriving between the typing below and the click on the eye button.
    QVERIFY(LoginWidget::waitForCredentialStore(kWait));
    password->setText(kPassword);
    // The user looked at what was typed.
    QTest::mouseClick(eye, Qt::LeftButton);
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    if (offline) {
        QTest::mouseClick(child<QLabel>(page.get(), "LoginOfflineLabel"), Qt::LeftButton);
        QCOMPARE(wentOffline.count(), 1);
    } else {
        QTest::mouseClick(child<QPushButton>(page.get(), "LoginLoginButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(signedIn.count(), 1, kWait);
    }
    // Checked without waiting: the field has to be empty by the time the page has sent its signal.
    QVERIFY(password->text().isEmpty());
    QCOMPARE(password->echoMode(), QLineEdit::Password);

    // Signed out: the first window shows the page again.
    page->hide();
    // The sign-in may still be writing the password. The page reads it back when it is shown, so
    // the write has to be finished first.
    QVERIFY(LoginWidget::waitForCredentialStore(kWait));
    page->show();
    QVERIFY(LoginWidget::waitForCredentialStore(kWait));
    QTRY_COMPARE_WITH_TIMEOUT(password->text(), remember ? kPassword : QString(), kWait);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // A remembered password is cleared by this click and an empty field stays empty, so the same
    // check serves all four rows.
    QTest::mouseClick(eye, Qt::LeftButton);
    QVERIFY(password->text().isEmpty());
}

void TestLoginWidget::uncheckForgetsOnlyThisAccount()
{
    // Helper hands the password to the credential store and lists the account in the file, so both
    // entries are in the fake store before the page exists.
    QVERIFY(Helper::WriteUserDataConfIni("User", "first@test.example", "Pw-first1"));
    QVERIFY(Helper::WriteUserDataConfIni("User", "second@test.example", "Pw-second2"));
    QVERIFY(Helper::WriteUserSettingConfIni("RememberPassword", "Checked", "true"));
    QVERIFY(Helper::WriteUserSettingConfIni("LastLogin", "UserId", "first@test.example"));
    auto page = makePage();
    // The remembered password has to be in the field before the box is unticked. Otherwise its
    // read could still be open while the entry is being removed.
    QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>(page.get(), "LoginPasswordLineEdit")->text(),
                              QStringLiteral("Pw-first1"), kWait);
    child<QCheckBox>(page.get(), "LoginRememberCheckBox")->setChecked(false);
    QVERIFY(LoginWidget::waitForCredentialStore(kWait));
    QCOMPARE(Helper::ReadUserSettingConfIni("RememberPassword", "Checked"), QStringLiteral("false"));
    QVERIFY(!m_store->snapshot().contains("first@test.example"));
    QCOMPARE(m_store->snapshot().value("second@test.example"), QStringLiteral("Pw-second2"));
    // The password is gone, but the account stays in the list, so the page can go on offering it.
    QVERIFY(Helper::ReadUserDataConfAllKey("User").contains("first@test.example"));

    // Checking it again with a password in the field remembers that one.
    child<QLineEdit>(page.get(), "LoginPasswordLineEdit")->setText(QStringLiteral("Pw-new3"));
    child<QCheckBox>(page.get(), "LoginRememberCheckBox")->setChecked(true);
    QVERIFY(LoginWidget::waitForCredentialStore(kWait));
    QCOMPARE(m_store->snapshot().value("first@test.example"), QStringLiteral("Pw-new3"));
}

void TestLoginWidget::accountSwitch_data()
{
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filled");
    QTest::newRow("remembered account") << true << "b@test.example" << "Pw-b2";
    // This account is already in the field at the start. Typing it again passes through "a", "a@"
    // and so on, which are other accounts, and the password has to be back once the address is
    // complete.
    QTest::newRow("other remembered account") << true << "a@test.example" << "Pw-a1";
    QTest::newRow("listed without password") << true << "c@test.example" << "";
    QTest::newRow("unknown account") << true << "zz@test.example" << "";
    // Remember me off: a remembered account's password is not handed out.
    QTest::newRow("remember me off") << false << "b@test.example" << "";
}

void TestLoginWidget::accountSwitch()
{
    QFETCH(bool, remember);
    QFETCH(QString, typed);
    QFETCH(QString, filled);
    QVERIFY(Helper::WriteUserDataConfIni("User", "a@test.example", "Pw-a1"));
    QVERIFY(Helper::WriteUserDataConfIni("User", "b@test.example", "Pw-b2"));
    QVERIFY(Helper::WriteUserDataConfIni("User", "c@test.example", ""));
    QVERIFY(Helper::WriteUserSettingConfIni("RememberPassword", "Checked", remember ? "true" : "false"));
    auto page = makePage();
    auto* account = child<QLineEdit>(page.get(), "LoginUserIdLineEdit");
    auto* password = child<QLineEdit>(page.get(), "LoginPasswordLineEdit");
    // No last login: the first remembered account in name order.
    QCOMPARE(account->text(), QStringLiteral("a@test.example"));
    if (remember)
        QTRY_COMPARE_WITH_TIMEOUT(password->text(), QStringLiteral("Pw-a1"), kWait);
    // With everything selected, the first key replaces the old address. The keys arrive one by
    // one, so the page sees each unfinished address as an account of its own. Comparing the text
    // afterwards shows that no suggestion was added to it.
    account->setFocus();
    account->selectAll();
    QTest::keyClicks(account, typed);
    QCOMPARE(account->text(), typed);
    QVERIFY(LoginWidget::waitForCredentialStore(kWait));
    QTRY_COMPARE_WITH_TIMEOUT(password->text(), filled, kWait);
    // Leaving the field keeps it so.
    emit account->editingFinished();
    QVERIFY(LoginWidget::waitForCredentialStore(kWait));
    QTRY_COMPARE_WITH_TIMEOUT(password->text(), filled, kWait);
}

// A password from the store stays masked: asking to see it empties the field.
void TestLoginWidget::storedPasswordNeverShown()
{
    QVERIFY(Helper::WriteUserDataConfIni("User", "shown@test.example", "Pw-secret7"));
    QVERIFY(Helper::WriteUserSettingConfIni("RememberPassword", "Checked", "true"));
    auto page = makePage();
    auto* password = child<QLineEdit>(page.get(), "LoginPasswordLineEdit");
    auto* show = child<QToolButton>(page.get(), "LoginPasswordShowButton");
    QTRY_COMPARE_WITH_TIMEOUT(password->text(), QStringLiteral("Pw-secret7"), kWait);
    // Editing a part of it does not make it showable either.
    password->setFocus();
    // Puts the cursor at the end without selecting, so that Backspace takes away one character.
    // "Pw-secret" remains, and the page must still treat it as a stored password.
    password->end(false);
    QTest::keyClick(password, Qt::Key_Backspace);
    QTest::mouseClick(show, Qt::LeftButton);
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    QVERIFY(password->text().isEmpty());
    // What the user types may be shown and hidden at will.
    QTest::keyClicks(password, QStringLiteral("Typed1"));
    QCOMPARE(password->text(), QStringLiteral("Typed1"));
    QTest::mouseClick(show, Qt::LeftButton);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QTest::mouseClick(show, Qt::LeftButton);
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    QCOMPARE(password->text(), QStringLiteral("Typed1"));
    // Back to the remembered account: filled again, masked again.
    auto* account = child<QLineEdit>(page.get(), "LoginUserIdLineEdit");
    // Setting the text that is already there would not count as a change. The detour over "x"
    // makes the page look the account up again.
    account->setText(QStringLiteral("x"));
    account->setText(QStringLiteral("shown@test.example"));
    QTRY_COMPARE_WITH_TIMEOUT(password->text(), QStringLiteral("Pw-secret7"), kWait);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
}

// A password an older version kept in the file is used once and moved
// into the store; the file keeps only the marker.
void TestLoginWidget::legacyClearValueMoves()
{
    const QString userData = CommonFunc::getDocumentsLocation() + QStringLiteral("/Quorlix/data/userdata.ini");
    QVERIFY(QxTest::writeFile(userData, "[User]\nold%40test.example=Old-clear9\n"));
    QVERIFY(Helper::WriteUserSettingConfIni("RememberPassword", "Checked", "true"));
    QVERIFY(Helper::ReadUserDataConfAllKey("User").contains("old@test.example"));
    auto page = makePage();
    QCOMPARE(child<QLineEdit>(page.get(), "LoginUserIdLineEdit")->text(), QStringLiteral("old@test.example"));
    QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>(page.get(), "LoginPasswordLineEdit")->text(),
                              QStringLiteral("Old-clear9"), kWait);
    // The field can be filled before the move to the store is complete, so the store and the file
    // are looked at after the wait.
    QVERIFY(LoginWidget::waitForCredentialStore(kWait));
    QCOMPARE(m_store->snapshot().value("old@test.example"), QStringLiteral("Old-clear9"));
    QVERIFY(!userDataText().contains(QStringLiteral("Old-clear9")));
    QVERIFY(userDataText().contains(kMarker));
}

// The page is built and usable while the store has not answered yet.
void TestLoginWidget::slowStoreDoesNotBlock_data()
{
    QTest::addColumn<bool>("typeMeanwhile");
    QTest::newRow("store answers, field filled") << false;
    QTest::newRow("user typed meanwhile, answer dropped") << true;
}

void TestLoginWidget::slowStoreDoesNotBlock()
{
    QFETCH(bool, typeMeanwhile);
    // The store entry and the marker in the file are prepared separately, and neither goes through
    // Helper. The read held back below is therefore the page's own.
    m_store->put("slow@test.example", "Pw-slow1");
    QVERIFY(Helper::WriteUserSettingConfIni("RememberPassword", "Checked", "true"));
    QVERIFY(QxTest::writeFile(CommonFunc::getDocumentsLocation() + QStringLiteral("/Quorlix/data/userdata.ini"),
                              "[User]\nslow%40test.example=<credential store>\n"));
    // Set before the page is built, so that its very first read is caught.
    m_store->holdReads = true;
    auto page = makePage();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    // Built without waiting: the read is asked for and not answered.
    auto* password = child<QLineEdit>(page.get(), "LoginPasswordLineEdit");
    QCOMPARE(child<QLineEdit>(page.get(), "LoginUserIdLineEdit")->text(), QStringLiteral("slow@test.example"));
    // Exactly one read has been asked for, although the page was told to show itself twice.
    QTRY_COMPARE_WITH_TIMEOUT(m_store->held.size(), 1, kWait);
    QVERIFY(password->text().isEmpty());
    // While the store keeps its answer, the page takes clicks and keys.
    QSignalSpy registering(page.get(), &LoginWidget::signalRegister);
    QTest::mouseClick(child<QAbstractButton>(page.get(), "LoginRegisterButton"), Qt::LeftButton);
    QCOMPARE(registering.count(), 1);
    if (typeMeanwhile) {
        password->setFocus();
        QTest::keyClicks(password, QStringLiteral("typed-1"));
        QCOMPARE(password->text(), QStringLiteral("typed-1"));
    }
    // The answer arrives now. It fills an empty field with "Pw-slow1", but it must not replace
    // "typed-1", which the user has entered in the meantime.
    m_store->releaseReads();
    const QString expected = typeMeanwhile ? QStringLiteral("typed-1") : QStringLiteral("Pw-slow1");
    QVERIFY(LoginWidget::waitForCredentialStore(kWait));
    QTRY_COMPARE_WITH_TIMEOUT(password->text(), expected, kWait);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
}

// Without a reachable store nothing is remembered, the file holds no
// password, and the user hears of it once: when "Remember me" is ticked,
// when a sign-in would remember, and when a remembered password cannot be
// read back.
void TestLoginWidget::noStoreRemembersNothing_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("ticked with a typed password") << "ticked";
    QTest::newRow("signed in with remember me") << "signin";
    QTest::newRow("remembered password unreadable") << "read";
}

void TestLoginWidget::noStoreRemembersNothing()
{
    QFETCH(QString, when);
    const QString told = QStringLiteral("Password not remembered: the system keyring is not available.");
    QString account = QStringLiteral("nostore@test.example");
    // Only this row reaches the cloud, so only this one needs an account that exists there.
    if (when == QLatin1String("signin"))
        account = makeAccount();
    QVERIFY(!account.isEmpty());
    if (when == QLatin1String("read")) {
        // Done while the store still works, so that the file holds the marker and the store holds
        // the password. The store is switched off just below, which leaves a remembered password
        // that cannot be read.
        QVERIFY(Helper::WriteUserDataConfIni("User", account, kPassword));
        QVERIFY(Helper::WriteUserSettingConfIni("RememberPassword", "Checked", "true"));
    }
    m_store->available = false;
    // Made before the page, because a remembered account is looked up as soon as the page is built
    // and the message may come at once.
    ToastRecorder toasts;
    auto page = makePage();
    auto* accountEdit = child<QLineEdit>(page.get(), "LoginUserIdLineEdit");
    auto* password = child<QLineEdit>(page.get(), "LoginPasswordLineEdit");
    auto* remember = child<QCheckBox>(page.get(), "LoginRememberCheckBox");
    auto* button = child<QPushButton>(page.get(), "LoginLoginButton");
    QSignalSpy signedIn(page.get(), &LoginWidget::signalLoginMain);
    // What the user does; the second time round nothing more is said.
    const auto act = [&] {
        if (when == QLatin1String("ticked")) {
            // Ticking a box that is already ticked changes nothing and would not be noticed.
            // Unticking it first makes the second round a real change as well.
            remember->setChecked(false);
            accountEdit->setText(account);
            password->setText(QStringLiteral("Pw-none1"));
            remember->setChecked(true);
        } else if (when == QLatin1String("signin")) {
            // Signed out and back on the page.
            page->hide();
            page->show();
            remember->setChecked(true);
            // Typed as a user types: the password last.
            password->setFocus();
            // The second round follows straight after a sign-in, when the button may still be
            // disabled or within its click block. If it is not freed in time, the sign-in is left
            // out and the wait for the signal below fails.
            if (QTest::qWaitFor([&] { return button->isEnabled() && !button->signalsBlocked(); }, kWait))
                signIn(page.get(), account, kPassword);
            return QTest::qWaitFor([&] { return !signedIn.isEmpty(); }, kWait)
                && LoginWidget::waitForCredentialStore(kWait);
        } else {
            accountEdit->setText(QStringLiteral("x"));
            accountEdit->setText(account);
        }
        return LoginWidget::waitForCredentialStore(kWait);
    };
    QVERIFY(act());
    QTRY_VERIFY_WITH_TIMEOUT(toasts.texts.contains(told), kWait);
    // Matters for the unreadable password alone, where the field must stay empty. In the other
    // rows the second condition makes it true.
    QVERIFY(password->text().isEmpty() || when != QLatin1String("read"));
    // The second round waits for a new signal. With the first one still in the spy, that wait
    // would end at once.
    signedIn.clear();
    QVERIFY(act());
    QCoreApplication::processEvents();
    // Counts what was shown during both rounds. A second toast would raise the count to 2, even if
    // it had closed before the check on the visible ones.
    QCOMPARE(toasts.texts.count(told), 1);
    QVERIFY(toastTexts().contains(told));
    for (const QString& secret : {QStringLiteral("Pw-none1"), kPassword})
        QVERIFY(!userDataText().contains(secret));
    // When the password was remembered earlier, the marker was written while the store still
    // worked, so that row is left out.
    if (when != QLatin1String("read"))
        QVERIFY(!userDataText().contains(kMarker));
}

// Remember me off: a new account joins the list without a password; one
// with a remembered password keeps it.
void TestLoginWidget::newAccountListedWithoutPassword()
{
    const QString fresh = makeAccount();
    const QString kept = makeAccount();
    QVERIFY(!fresh.isEmpty() && !kept.isEmpty());
    QVERIFY(Helper::WriteUserDataConfIni("User", kept, kPassword));
    // Each account signs in on a page of its own. The order matters for the end of the test: the
    // second account becomes the last login and is the one the next page fills in.
    for (const QString& account : {fresh, kept}) {
        auto page = makePage();
        QSignalSpy signedIn(page.get(), &LoginWidget::signalLoginMain);
        signIn(page.get(), account, kPassword);
        QTRY_COMPARE_WITH_TIMEOUT(signedIn.count(), 1, kWait);
    }
    QVERIFY(LoginWidget::waitForCredentialStore(kWait));
    QVERIFY(Helper::ReadUserDataConfAllKey("User").contains(fresh));
    QVERIFY(!m_store->snapshot().contains(fresh));
    QCOMPARE(m_store->snapshot().value(kept), kPassword);
    // The next start offers the accounts; the last login fills the field.
    auto next = makePage();
    QCOMPARE(child<QLineEdit>(next.get(), "LoginUserIdLineEdit")->text(), kept);
    // The suggestions of the account field come from the list in the file, so both accounts must
    // be among them, with or without a password.
    QVERIFY(child<QLineEdit>(next.get(), "LoginUserIdLineEdit")->completer()->model()->rowCount() >= 2);
}

void TestLoginWidget::offlineId()
{
    auto page = makePage();
    QSignalSpy offline(page.get(), &LoginWidget::signalOfflineMain);
    QTest::mouseClick(child<QLabel>(page.get(), "LoginOfflineLabel"), Qt::LeftButton);
    QCOMPARE(offline.count(), 1);
    const QString id = offline.at(0).at(0).toString();
    // The id is "qxlu" followed by exactly ten letters or digits, 14 characters in all. The
    // anchors refuse anything before or after that.
    QVERIFY2(QRegularExpression(QStringLiteral("^qxlu[A-Za-z0-9]{10}$")).match(id).hasMatch(), qPrintable(id));
    QCOMPARE(offline.at(0).at(1).value<LoginType>(), LOGIN_OFFLINE);
    QVERIFY(offline.at(0).at(2).toJsonObject().isEmpty());
    QCOMPARE(Helper::ReadUserSettingConfIni("Base", "OfflineUserId"), id);
    // A second page stands for a new start: it must find the stored id and use it again instead of
    // making another one.
    auto again = makePage();
    QSignalSpy second(again.get(), &LoginWidget::signalOfflineMain);
    QTest::mouseClick(child<QLabel>(again.get(), "LoginOfflineLabel"), Qt::LeftButton);
    QCOMPARE(second.count(), 1);
    QCOMPARE(second.at(0).at(0).toString(), id);
}

void TestLoginWidget::forgetLink_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("opened");
    // The expected addresses are read from the same configuration the application uses. QtTest
    // calls this function after initTestCase, so the configuration is already set up.
    QTest::newRow("chinese") << "CN.qm" << Helper::ReadConfIni("ForgetPassword", "cn");
    QTest::newRow("english") << "EN.qm" << Helper::ReadConfIni("ForgetPassword", "en");
    QTest::newRow("neither") << "DE.qm" << "";
    QTest::newRow("none set") << "" << "";
}

void TestLoginWidget::forgetLink()
{
    QFETCH(QString, language);
    QFETCH(QString, opened);
    QVERIFY(Helper::WriteUserSettingConfIni("Languages", "language", language));
    UrlRecorder recorder;
    // Both schemes are redirected, so a click opens no real browser whichever one the configured
    // address uses.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "record");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "record");
    auto page = makePage();
    QTest::mouseClick(child<QLabel>(page.get(), "LoginForgetLabel"), Qt::LeftButton);
    // The handlers are removed before the checks, because a failed check leaves the function at
    // once and the recorder goes with it. A handler left behind would point to a destroyed object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    if (opened.isEmpty()) {
        QVERIFY(recorder.urls.isEmpty());
    } else {
        QVERIFY(!opened.isEmpty());
        QCOMPARE(recorder.urls, QList<QUrl>{QUrl(opened)});
    }
}

// Creates the application object with widget support and runs the slots. The include after it
// brings in the generated code that the Q_OBJECT classes of a .cpp file need.
QTEST_MAIN(TestLoginWidget)

#include "tst_loginwidget.moc"
