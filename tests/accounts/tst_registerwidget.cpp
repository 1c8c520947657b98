// The registration page against the running stand-in: what the fields
// accept, when "Send" and "Create Now" may be pressed, whole registrations
// on both tabs that end in a working sign-in, the service's refusals, the
// countdown, replies that are no envelope, and the terms pages.
#include "accounts/codecountdown.h"
#include "accounts/errorcodes.h"
#include "accounts/registerwidget.h"
#include "core/helper.h"
#include "platform/runtimefolder.h"
#include "tests/accounts/accountpagetest.h"
#include "tests/support/localcloud.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

using AccountPageTest::child;

namespace {

// Upper limit in milliseconds for one wait on a reply or a countdown. A wait ends as soon as its
// condition holds, so the large value costs time only when a test fails.
constexpr int kWait = 20000;

// Records what the page hands to the desktop's default handler.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls its handler by name through the meta-object, so this has to stay a
    // slot and keep the name that termsPages passes.
    void open(const QUrl& url) { urls << url; }
};

// Lets one test body run on either tab. The widgets belong to the page, so the pointers are good
// only until cleanup deletes it and each test has to fetch its own.
struct Tab
{
    // Position in the page's QTabWidget, 0 for phone and 1 for email.
    int index;
    QLineEdit* account;
    QLineEdit* password;
    QLineEdit* nick;
    QLineEdit* code;
    QCheckBox* agree;
    QPushButton* send;
    QPushButton* create;
};

} // namespace

// Drives a RegisterWidget through its own fields and buttons while a local service answers and
// logs the requests. The usual path is to fill a tab, press "Send", read the code back from the
// service, press "Create Now" and judge by toasts, signals and logged requests. Some tests instead
// hand a made-up reply straight to slotExternalHttp. A sequence number taken before an action
// limits the log to what came after it.
class TestRegisterWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void inputRules_data();
    void inputRules();
    void readiness_data();
    void readiness();
    void emptiedNicknameKeepsCreate();
    void leavingAFieldWarns_data();
    void leavingAFieldWarns();

    void registersAndSignsIn_data();
    void registersAndSignsIn();
    void refusals_data();
    void refusals();
    void codeOfAnotherKindFails();
    void otherPagesCodesAreNotOurs();
    void doubleCreateSendsOneCheck();
    void shortPasswordSendsNothing();

    void countdownRunsOutAndRestarts();
    void clearDataKeepsCountdown();
    void countdownEndsInTheLanguageShown();

    void unreadableReplies_data();
    void unreadableReplies();
    void checkWithoutDataKeepsToken();
    void queryValuesAreEncoded();

    void termsPages_data();
    void termsPages();
    void backAndClose();
    void glow();

private:
    Tab tab(bool phone) const;
    void fill(const Tab& t, const QString& account, const QString& password, const QString& nick);
    // Presses "Send" and waits until its countdown runs.
    bool requestCode(const Tab& t);
    int requestsTo(const QString& path, int since);
    QJsonObject lastRequestTo(const QString& path, int since);

    // Members are destroyed in reverse order, so the page and the service object are gone before
    // the folder they were set up with is deleted.
    QTemporaryDir m_install;
    QxTest::LocalCloud m_cloud;
    std::unique_ptr<RegisterWidget> m_page;
};

void TestRegisterWidget::initTestCase()
{
    QVERIFY(m_install.isValid());
    QVERIFY(AccountPageTest::useInstallFolder(m_install.path()));
    // The order counts: the service starts, the install folder is configured for it, and only then
    // does Helper read its network settings.
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    QVERIFY(m_cloud.configureInstall(m_install.path()));
    QVERIFY(Helper::ReadNetConfIni());
    QVERIFY(Helper::CreateUserSettingConfIni());
    // A whole countdown passes in a few seconds.
    CodeCountdown::setTickInterval(10);
}

// Qt Test calls this before each data row, not once per test function, so rows of one table start
// from a reset service and a newly built page as well.
void TestRegisterWidget::init()
{
    QVERIFY(m_cloud.reset());
    QVERIFY(m_cloud.clearFailures());
    m_page.reset(new RegisterWidget(nullptr));
    m_page->resize(490, 600);
    m_page->show();
}

void TestRegisterWidget::cleanup()
{
    m_page.reset();
    // Toasts are looked up without naming a page, so one left open would turn up in the next row's
    // toastTexts.
    AccountPageTest::closeToasts();
}

// Object names are the link to the page, so a widget renamed there has to be renamed here. The
// values follow the member order of Tab; the four line edits share one type, so two of them
// swapped would still compile.
Tab TestRegisterWidget::tab(bool phone) const
{
    RegisterWidget* p = m_page.get();
    if (phone) {
        return {0, child<QLineEdit>(p, "LoginPhoneLineEdit"),
                child<QLineEdit>(p, "LoginPhonePasswordLineEdit"),
                child<QLineEdit>(p, "LoginPhoneUserNameLineEdit"),
                child<QLineEdit>(p, "LoginPhoneVerificationCodeLineEdit"),
                child<QCheckBox>(p, "LoginPhoneRememberCheckBox"),
                child<QPushButton>(p, "LoginPhoneSendButton"),
                child<QPushButton>(p, "LoginPhoneCreateButton")};
    }
    return {1, child<QLineEdit>(p, "LoginEmailLineEdit"),
            child<QLineEdit>(p, "LoginEmailPasswordLineEdit"),
            child<QLineEdit>(p, "LoginEmailUserNameLineEdit"),
            child<QLineEdit>(p, "LoginEmailVerificationCodeLineEdit"),
            child<QCheckBox>(p, "LoginEmailRememberCheckBox"),
            child<QPushButton>(p, "LoginEmailSendButton"),
            child<QPushButton>(p, "LoginEmailCreateButton")};
}

// setText stores the text even where the field's validator would refuse it as typed input, which
// lets a test set up an incomplete account. Code and consent are left to the caller.
void TestRegisterWidget::fill(const Tab& t, const QString& account, const QString& password, const QString& nick)
{
    m_page->findChild<QTabWidget*>()->setCurrentIndex(t.index);
    t.account->setText(account);
    t.password->setText(password);
    t.nick->setText(nick);
}

// False means that the button was disabled or that no countdown began in time. Since a refused
// request starts no countdown, true also tells that the service accepted the request and the page
// has handled the reply.
bool TestRegisterWidget::requestCode(const Tab& t)
{
    if (!t.send->isEnabled())
        return false;
    QTest::mouseClick(t.send, Qt::LeftButton);
    return QTest::qWaitFor([&] { return CodeCountdown::isRunning(t.send); }, kWait);
}

// Counts the logged requests newer than since whose path is exactly the given one. The query is
// kept apart in the log, so "user/getCode" matches whatever its parameters are.
int TestRegisterWidget::requestsTo(const QString& path, int since)
{
    int count = 0;
    const QJsonArray list = m_cloud.requests(since);
    for (const QJsonValue& r : list)
        count += r.toObject().value(QStringLiteral("path")).toString() == path;
    return count;
}

QJsonObject TestRegisterWidget::lastRequestTo(const QString& path, int since)
{
    // Each match overwrites the one before, so the newest stays. With no match the object is
    // empty, its values read as empty strings, and the callers' comparisons fail in the ordinary
    // way.
    QJsonObject found;
    const QJsonArray list = m_cloud.requests(since);
    for (const QJsonValue& r : list) {
        if (r.toObject().value(QStringLiteral("path")).toString() == path)
            found = r.toObject();
    }
    return found;
}

void TestRegisterWidget::inputRules_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // A refused key leaves the text as it was and typing goes on, so the letter, the dash and the
    // blank drop out and 1391234 is left.
    QTest::newRow("phone: digits only") << "LoginPhoneLineEdit" << "139a-12 34" << "1391234";
    QTest::newRow("phone: no twelfth digit") << "LoginPhoneLineEdit" << "139123456789" << "13912345678";
    QTest::newRow("email: no _ or -") << "LoginEmailLineEdit" << "a_b-c@x.com" << "abc@x.com";
    // Sixty letters are typed and the last ten find no room.
    QTest::newRow("email: at most 50") << "LoginEmailLineEdit" << QString(60, 'a') << QString(50, 'a');
    QTest::newRow("password: no blank") << "LoginPhonePasswordLineEdit" << "pass word!\"" << "password!\"";
    QTest::newRow("password: symbols") << "LoginEmailPasswordLineEdit" << "a#$%^&*()_+=[]{};':|\\,.<>/?-"
                                       << "a#$%^&*()_+=[]{};':|\\,.<>/?-";
    QTest::newRow("nickname: anything") << "LoginPhoneUserNameLineEdit" << "张 三 O'Neil" << "张 三 O'Neil";
    // Two rules meet here: # and - are refused first, then ab1234 fills the six places and the
    // final 5 is dropped.
    QTest::newRow("code: letters, digits, six") << "LoginPhoneVerificationCodeLineEdit" << "ab#1-2345"
                                                << "ab1234";
    QTest::newRow("email code: six") << "LoginEmailVerificationCodeLineEdit" << "1234567" << "123456";
}

// Sends real key events because only typed input passes the validator key by key; setText, which
// other tests use, would put the whole text in at once.
void TestRegisterWidget::inputRules()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    auto* edit = m_page->findChild<QLineEdit*>(field);
    QVERIFY(edit);
    // Key by key, as typed; any character, not only those of a key map.
    for (const QChar c : typed)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(edit->text(), kept);
}

// The rows vary a ready set of account, password and nickname. "Send" depends on these three;
// "Create Now" also wants a code and the consent. The last two columns are the expected states of
// the two buttons.
void TestRegisterWidget::readiness_data()
{
    QTest::addColumn<bool>("phone");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("agree");
    QTest::addColumn<bool>("send");
    QTest::addColumn<bool>("create");
    QTest::newRow("ten digits") << true << "1391234567" << "secret" << "n" << "" << false << false << false;
    QTest::newRow("139, ready") << true << "13912345678" << "secret" << "n" << "" << false << true << false;
    // Eleven digits are not enough: the same number with 139 in front passes, with 129 it does
    // not.
    QTest::newRow("starts 12") << true << "12912345678" << "secret" << "n" << "" << false << false << false;
    // One character short of the six that a password needs.
    QTest::newRow("five characters") << true << "13912345678" << "secre" << "n" << "" << false << false << false;
    QTest::newRow("no nickname") << true << "13912345678" << "secret" << "" << "" << false << false << false;
    QTest::newRow("code, no consent") << true << "13912345678" << "secret" << "n" << "1" << false << true << false;
    QTest::newRow("consent, no code") << true << "13912345678" << "secret" << "n" << "" << true << true << false;
    // A single character of code is enough to enable "Create Now"; whether the code is complete or
    // right is not judged at this point.
    QTest::newRow("code and consent") << true << "13912345678" << "secret" << "n" << "1" << true << true << true;
    QTest::newRow("email ready") << false << "a.b@mail.example.com" << "secret" << "n" << "x" << true << true
                                 << true;
    // The part after the last dot has a single letter, which is too few for an address.
    QTest::newRow("one letter after dot") << false << "ab@mail.c" << "secret" << "n" << "" << false << false
                                          << false;
    QTest::newRow("no dot after @") << false << "ab@example" << "secret" << "n" << "" << false << false << false;
}

void TestRegisterWidget::readiness()
{
    QFETCH(bool, phone);
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, nick);
    QFETCH(QString, code);
    QFETCH(bool, agree);
    QFETCH(bool, send);
    QFETCH(bool, create);
    const Tab t = tab(phone);
    fill(t, account, password, nick);
    t.code->setText(code);
    // A check box takes clicks only on its indicator and caption, so the middle of a wide one can
    // miss. The point 4 pixels from the left edge at half height lies on the indicator, and the
    // check of isChecked proves the click arrived.
    if (agree)
        QTest::mouseClick(t.agree, Qt::LeftButton, {}, QPoint(4, t.agree->height() / 2));
    QCOMPARE(t.agree->isChecked(), agree);
    QCOMPARE(t.send->isEnabled(), send);
    QCOMPARE(t.create->isEnabled(), create);
    // The other tab does not move.
    const Tab other = tab(!phone);
    QVERIFY(!other.send->isEnabled());
    QVERIFY(!other.create->isEnabled());
}

// Holds down a difference between the buttons: an emptied nickname disables "Send" at once, while
// "Create Now", once enabled, stays so. A change to the page's readiness code has to keep the two
// apart.
void TestRegisterWidget::emptiedNicknameKeepsCreate()
{
    const Tab t = tab(true);
    fill(t, QStringLiteral("13912345678"), QStringLiteral("secret"), QStringLiteral("n"));
    t.code->setText(QStringLiteral("123456"));
    t.agree->click();
    QVERIFY(t.create->isEnabled());
    t.nick->clear();
    QVERIFY(!t.send->isEnabled());
    QVERIFY(t.create->isEnabled());
}

void TestRegisterWidget::leavingAFieldWarns_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toast");
    QTest::newRow("ten digits") << "LoginPhoneLineEdit" << "1391234567" << "Invalid mobile phone number";
    QTest::newRow("good number") << "LoginPhoneLineEdit" << "13912345678" << "";
    QTest::newRow("no dot") << "LoginEmailLineEdit" << "ab@example" << "Invalid email address";
    QTest::newRow("good address") << "LoginEmailLineEdit" << "ab@example.org" << "";
    QTest::newRow("short phone password") << "LoginPhonePasswordLineEdit" << "12345"
                                          << "Enter at least 6 characters password";
    QTest::newRow("short email password") << "LoginEmailPasswordLineEdit" << "abc"
                                          << "Enter at least 6 characters password";
    QTest::newRow("six characters") << "LoginEmailPasswordLineEdit" << "abcdef" << "";
}

void TestRegisterWidget::leavingAFieldWarns()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, toast);
    auto* edit = m_page->findChild<QLineEdit*>(field);
    QVERIFY(edit);
    edit->setText(text);
    // Emitted by hand, so the warning can be tested without moving the keyboard focus, which
    // depends on the window being active.
    emit edit->editingFinished();
    // The whole list is compared: bad input brings exactly one toast, good input none at all.
    QCOMPARE(AccountPageTest::toastTexts(), toast.isEmpty() ? QStringList() : QStringList{toast});
}

void TestRegisterWidget::registersAndSignsIn_data()
{
    QTest::addColumn<bool>("phone");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("sentToast");
    QTest::newRow("phone") << true << "13912340001" << "张 三 Zhang"
                           << "The verification code has been sent to your mobile phone 13912340001 via SMS.";
    // The blanks around the nickname are deliberate. They have to come back unchanged from the
    // registration request and from the sign-in, so trimming on the way would fail this row.
    QTest::newRow("email") << false << "reg.user@mail.example.com" << "  blanks  "
                           << "Please check your inbox for verification code sent to reg.user@mail.example.com";
}

// Follows the whole chain: a code request, the check of the typed code, the registration with the
// token from that check, and a sign-in made past the page. The page has to end with one
// signalLogin and no signalClose.
void TestRegisterWidget::registersAndSignsIn()
{
    QFETCH(bool, phone);
    QFETCH(QString, account);
    QFETCH(QString, nick);
    QFETCH(QString, sentToast);
    const QString password = QStringLiteral("s3cret!pass");
    const Tab t = tab(phone);
    QSignalSpy login(m_page.get(), &RegisterWidget::signalLogin);
    QSignalSpy closed(m_page.get(), &RegisterWidget::signalClose);
    fill(t, account, password, nick);
    QVERIFY(requestCode(t));
    QCOMPARE(AccountPageTest::toastTexts(), QStringList{sentToast});
    // Closed here so that the later comparison sees the success toast alone.
    AccountPageTest::closeToasts();

    // Stands in for reading the SMS or the mail. Type 0 is what the page itself sends, as
    // queryValuesAreEncoded checks.
    const QString code = m_cloud.verificationCode(account, 0);
    QCOMPARE(code.size(), 6);
    // Account, password and nickname are complete, but code and consent are still missing.
    QVERIFY(!t.create->isEnabled());
    QTest::keyClicks(t.code, code);
    t.agree->click();
    QVERIFY(t.create->isEnabled());
    // Taken after the code was sent, so the counts below cover only what pressing "Create Now"
    // sets off.
    const int since = m_cloud.lastRequestSeq();
    QTest::mouseClick(t.create, Qt::LeftButton);
    // Two replies have to come in before this signal, first for user/checkCode and then for
    // user/register.
    QTRY_COMPARE_WITH_TIMEOUT(login.count(), 1, kWait);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(AccountPageTest::toastTexts(), QStringList{QStringLiteral("Your account has been created successfully!")});

    // The registration carried the fields as typed and the token of the check.
    const QJsonObject registration = lastRequestTo(QStringLiteral("user/register"), since);
    QCOMPARE(registration.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    const QJsonObject body = registration.value(QStringLiteral("json")).toObject();
    QCOMPARE(body.value(QStringLiteral("account")).toString(), account);
    QCOMPARE(body.value(QStringLiteral("nickName")).toString(), nick);
    QCOMPARE(body.value(QStringLiteral("password")).toString(), password);
    // The service chooses the token, so the test can only ask that one was passed on.
    QVERIFY(!body.value(QStringLiteral("token")).toString().isEmpty());
    QCOMPARE(requestsTo(QStringLiteral("user/checkCode"), since), 1);

    // The new account signs in.
    const auto reply = m_cloud.postJson(QStringLiteral("user/login"),
                                        QJsonObject{{QStringLiteral("account"), account},
                                                    {QStringLiteral("password"), password},
                                                    {QStringLiteral("loginType"), 0}});
    QCOMPARE(reply.object().value(QStringLiteral("status")).toBool(), true);
    const QJsonObject user = reply.object().value(QStringLiteral("data")).toObject();
    QVERIFY(!user.value(QStringLiteral("qxId")).toString().isEmpty());
    // Compared with the service's own record, so this shows what was stored and not merely what
    // was sent.
    QCOMPARE(user.value(QStringLiteral("nickName")).toString(), nick);
}

// The taken column decides where the refusal comes: a taken account is refused at "Send", a wrong
// code only after "Create Now".
void TestRegisterWidget::refusals_data()
{
    QTest::addColumn<bool>("phone");
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("refusal");
    QTest::newRow("wrong code, phone") << true << "13912340002" << false << 20002;
    QTest::newRow("wrong code, email") << false << "wrong@mail.example.com" << false << 20002;
    QTest::newRow("taken number") << true << "13912340003" << true << 20008;
    QTest::newRow("taken address") << false << "taken@mail.example.com" << true << 20009;
}

void TestRegisterWidget::refusals()
{
    QFETCH(bool, phone);
    QFETCH(QString, account);
    QFETCH(bool, taken);
    QFETCH(int, refusal);
    if (taken) {
        // Someone registered the account before, through the service itself.
        QVERIFY(m_cloud.get(QStringLiteral("user/getCode?type=0&voucher=") + QUrl::toPercentEncoding(account))
                    .object()
                    .value(QStringLiteral("status"))
                    .toBool());
        const auto check = m_cloud.get(QStringLiteral("user/checkCode?type=0&voucher=")
                                       + QUrl::toPercentEncoding(account) + QStringLiteral("&authCode=")
                                       + m_cloud.verificationCode(account, 0));
        const QString token =
            check.object().value(QStringLiteral("data")).toObject().value(QStringLiteral("token")).toString();
        QVERIFY(m_cloud
                    .postJson(QStringLiteral("user/register"),
                              QJsonObject{{QStringLiteral("account"), account},
                                          {QStringLiteral("password"), QStringLiteral("other1")},
                                          {QStringLiteral("token"), token},
                                          {QStringLiteral("nickName"), QStringLiteral("first")}})
                    .object()
                    .value(QStringLiteral("status"))
                    .toBool());
    }
    const Tab t = tab(phone);
    QSignalSpy login(m_page.get(), &RegisterWidget::signalLogin);
    fill(t, account, QStringLiteral("secret"), QStringLiteral("nick"));
    // Taken after the set-up above, whose own user/register request would otherwise spoil the
    // count of 0 at the end.
    const int since = m_cloud.lastRequestSeq();
    // The text comes from the same table of messages that the program uses, so new wording there
    // needs no change here.
    const QString expected = errorCodeMessage(refusal);
    if (taken) {
        QTest::mouseClick(t.send, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(AccountPageTest::toastTexts(), QStringList{expected}, kWait);
        // No countdown: "Send" may be pressed again at once.
        QVERIFY(t.send->isEnabled());
        QVERIFY(!CodeCountdown::isRunning(t.send));
    } else {
        QVERIFY(requestCode(t));
        AccountPageTest::closeToasts();
        // Six letters and digits pass the rule of the field, so the code is really sent and the
        // refusal comes from the service.
        QTest::keyClicks(t.code, QStringLiteral("ZZ0000"));
        t.agree->click();
        QTest::mouseClick(t.create, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(AccountPageTest::toastTexts(), QStringList{expected}, kWait);
        // The fields stay for another try.
        QCOMPARE(t.code->text(), QStringLiteral("ZZ0000"));
        QCOMPARE(t.account->text(), account);
    }
    // Neither refusal may get as far as registering: a taken account stops at the code request, a
    // wrong code at the check.
    QCOMPARE(requestsTo(QStringLiteral("user/register"), since), 0);
    QCOMPARE(login.count(), 0);
}

void TestRegisterWidget::codeOfAnotherKindFails()
{
    const QString number = QStringLiteral("13912340004");
    const Tab t = tab(true);
    QSignalSpy login(m_page.get(), &RegisterWidget::signalLogin);
    fill(t, number, QStringLiteral("secret"), QStringLiteral("nick"));
    QVERIFY(requestCode(t));
    // Read with its type before the second request, so it can be told apart from the binding code
    // later.
    const QString registrationCode = m_cloud.verificationCode(number, 0);
    // A binding code for the same number, asked for afterwards.
    QVERIFY(m_cloud.get(QStringLiteral("user/getCode?type=4&voucher=") + number)
                .object()
                .value(QStringLiteral("status"))
                .toBool());
    const QString bindingCode = m_cloud.verificationCode(number, 4);
    QVERIFY(!bindingCode.isEmpty());
    // Asked without a type, the service names the newest code, which confirms that the binding
    // code came after the registration code.
    QCOMPARE(m_cloud.verificationCode(number), bindingCode);
    AccountPageTest::closeToasts();
    t.agree->click();
    // Two codes can happen to be equal. The binding code would then be accepted as the
    // registration code, so this step is skipped.
    if (bindingCode != registrationCode) {
        t.code->setText(bindingCode);
        QTest::mouseClick(t.create, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(AccountPageTest::toastTexts(), QStringList{errorCodeMessage(20002)}, kWait);
        AccountPageTest::closeToasts();
        // Past the double-click guard: the button takes clicks again.
        QTRY_VERIFY_WITH_TIMEOUT(!t.create->signalsBlocked(), kWait);
    }
    // The registration code survived the binding request.
    t.code->setText(registrationCode);
    QTest::mouseClick(t.create, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(login.count(), 1, kWait);
}

// Requests codes of types 4 and 11 for the very accounts typed into the tabs. Only the type tells
// these replies from the page's own, so a page that went by the account alone would start a
// countdown here.
void TestRegisterWidget::otherPagesCodesAreNotOurs()
{
    const Tab phoneTab = tab(true);
    const Tab emailTab = tab(false);
    fill(phoneTab, QStringLiteral("13912340005"), QStringLiteral("secret"), QStringLiteral("nick"));
    fill(emailTab, QStringLiteral("bind@mail.example.com"), QStringLiteral("secret"), QStringLiteral("nick"));
    // The checks below say that nothing happened, which means something only once both replies
    // have arrived. The spy tells when that is.
    QSignalSpy replies(Helper::getInstance(), &Helper::signalExternalHttp);
    Helper::getCode(QStringLiteral("13912340005"), 4);
    Helper::getCode(QStringLiteral("bind@mail.example.com"), 11);
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 2, kWait);
    // Lets events still waiting for the page run before its silence is judged.
    QCoreApplication::processEvents();
    QVERIFY(AccountPageTest::toastTexts().isEmpty());
    QVERIFY(!CodeCountdown::isRunning(phoneTab.send));
    QVERIFY(!CodeCountdown::isRunning(emailTab.send));
    // Still enabled, so the foreign reply has neither started a countdown nor changed the
    // readiness of the tab.
    QVERIFY(phoneTab.send->isEnabled());
}

void TestRegisterWidget::doubleCreateSendsOneCheck()
{
    const Tab t = tab(false);
    fill(t, QStringLiteral("twice@mail.example.com"), QStringLiteral("secret"), QStringLiteral("nick"));
    t.code->setText(QStringLiteral("ZZ1111"));
    t.agree->click();
    const int since = m_cloud.lastRequestSeq();
    QTest::mouseClick(t.create, Qt::LeftButton);
    // Comes while the guard blocks the button's signals, so the press emits no clicked signal and
    // no second check goes out.
    QTest::mouseClick(t.create, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!AccountPageTest::toastTexts().isEmpty(), kWait);
    QCOMPARE(requestsTo(QStringLiteral("user/checkCode"), since), 1);
    // Once the guard is over, a click counts again.
    QTRY_VERIFY_WITH_TIMEOUT(!t.create->signalsBlocked(), kWait);
    QTest::mouseClick(t.create, Qt::LeftButton);
    // The count goes on from the same starting point, so 2 means the one check from the double
    // click and one from this click.
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo(QStringLiteral("user/checkCode"), since), 2, kWait);
}

// An enabled "Create Now" is no promise that the fields are still good, so the page has to judge
// the password again when it is pressed.
void TestRegisterWidget::shortPasswordSendsNothing()
{
    const Tab t = tab(true);
    fill(t, QStringLiteral("13912340006"), QStringLiteral("secret"), QStringLiteral("nick"));
    t.code->setText(QStringLiteral("123456"));
    t.agree->click();
    QVERIFY(t.create->isEnabled());
    // "Create Now" keeps its state when the password gets too short.
    t.password->setText(QStringLiteral("abc"));
    QVERIFY(t.create->isEnabled());
    const int since = m_cloud.lastRequestSeq();
    QTest::mouseClick(t.create, Qt::LeftButton);
    // Read straight after the click with no wait, because the page has to refuse by itself before
    // it asks the service.
    QCOMPARE(AccountPageTest::toastTexts(), QStringList{QStringLiteral("Enter at least 6 characters password")});
    // A request that would have gone out has been logged by the time a later one is.
    m_cloud.get(QStringLiteral("user/getCode"));
    QCOMPARE(requestsTo(QStringLiteral("user/checkCode"), since), 0);
}

void TestRegisterWidget::countdownRunsOutAndRestarts()
{
    const Tab t = tab(true);
    fill(t, QStringLiteral("13912340007"), QStringLiteral("secret"), QStringLiteral("nick"));
    QVERIFY(requestCode(t));
    QVERIFY(!t.send->isEnabled());
    // The caption counts the seconds left.
    const QRegularExpression seconds(QStringLiteral("^(\\d+)s$"));
    // The running state and the first number need not appear together, so the caption is polled
    // until it looks like "287s".
    QTRY_VERIFY_WITH_TIMEOUT(seconds.match(t.send->text()).hasMatch(), kWait);
    const int left = seconds.match(t.send->text()).captured(1).toInt();
    // How far the countdown has got by now depends on timing, so only the range is checked: at
    // least one second left and at most 299.
    QVERIFY2(left >= 1 && left <= 299, qPrintable(t.send->text()));
    // Readiness never frees a counting button.
    t.nick->setText(QStringLiteral("nick2"));
    QVERIFY(!t.send->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(!CodeCountdown::isRunning(t.send), kWait);
    QCOMPARE(t.send->text(), QStringLiteral("Send"));
    // The fields are still complete, so the end of the countdown gives the button back. The
    // requestCode call below depends on this, as it returns false for a disabled button.
    QVERIFY(t.send->isEnabled());

    // A second code starts a second countdown.
    AccountPageTest::closeToasts();
    QVERIFY(requestCode(t));
    // One toast and not two: the second reply may be handled only once, even though a countdown
    // has already run on this button.
    QCOMPARE(AccountPageTest::toastTexts().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(seconds.match(t.send->text()).hasMatch(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!CodeCountdown::isRunning(t.send), kWait);
    QVERIFY(t.send->isEnabled());
}

// The language changes while "Send" counts down: at the end the button says
// "Send" in the language shown then.
void TestRegisterWidget::countdownEndsInTheLanguageShown()
{
    const Tab t = tab(false);
    fill(t, QStringLiteral("lang@mail.example.com"), QStringLiteral("secret"), QStringLiteral("nick"));
    QVERIFY(requestCode(t));
    QTranslator chinese;
    QVERIFY(chinese.load(QxTest::stageDir() + QStringLiteral("/CN.qm")));
    QCoreApplication::installTranslator(&chinese);
    QTRY_VERIFY_WITH_TIMEOUT(!CodeCountdown::isRunning(t.send), kWait);
    // Copied while the Chinese translator is still installed. Taking it out sends the widgets a
    // language change, after which the caption could be English again.
    const QString caption = t.send->text();
    QCoreApplication::removeTranslator(&chinese);
    QCOMPARE(caption, QStringLiteral("发送"));
}

// clearData empties the fields and nothing more: the chosen tab, the consent and the running
// countdown all outlast it, also while the page is hidden.
void TestRegisterWidget::clearDataKeepsCountdown()
{
    const Tab t = tab(false);
    fill(t, QStringLiteral("keep@mail.example.com"), QStringLiteral("secret"), QStringLiteral("nick"));
    t.agree->click();
    QVERIFY(requestCode(t));
    m_page->hide();
    m_page->clearData();
    m_page->show();
    for (QLineEdit* edit : {t.account, t.password, t.nick, t.code})
        QVERIFY(edit->text().isEmpty());
    QCOMPARE(m_page->findChild<QTabWidget*>()->currentIndex(), 1);
    QVERIFY(t.agree->isChecked());
    QVERIFY(CodeCountdown::isRunning(t.send));
    // The countdown has to come to its end even though the fields it was started from are empty by
    // now.
    QTRY_VERIFY_WITH_TIMEOUT(!CodeCountdown::isRunning(t.send), kWait);
}

void TestRegisterWidget::unreadableReplies_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    // The shift gives 2,097,152 filler characters. The reply is well-formed JSON with status true,
    // so its length is the only thing that can make it unreadable.
    const QByteArray huge = "{\"status\":true,\"pad\":\"" + QByteArray(2 << 20, 'x') + "\"}";
    for (const char* path : {"user/getCode", "user/checkCode", "user/register"}) {
        const QString p = QLatin1String(path);
        QTest::newRow(qPrintable(p + ": not JSON")) << p << QByteArray("<html>busy</html>");
        // Valid JSON, but an array at the top where the page needs an object.
        QTest::newRow(qPrintable(p + ": array")) << p << QByteArray("[true]");
        // The word "true" as a string must not pass for the boolean.
        QTest::newRow(qPrintable(p + ": status as text")) << p << QByteArray("{\"status\":\"true\"}");
        QTest::newRow(qPrintable(p + ": too long")) << p << huge;
    }
}

// Hands each reply straight to the page's slot, so no request of the page comes before it and the
// toast has to be there when the call returns. Each path is tried, as each has its own next step
// that must not follow.
void TestRegisterWidget::unreadableReplies()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    const Tab t = tab(true);
    fill(t, QStringLiteral("13912340008"), QStringLiteral("secret"), QStringLiteral("nick"));
    QSignalSpy login(m_page.get(), &RegisterWidget::signalLogin);
    const int since = m_cloud.lastRequestSeq();
    // The page learns from the URL which request a reply belongs to, so path, account and type
    // look like those of its own requests.
    m_page->slotExternalHttp(m_cloud.baseUrl() + path + QStringLiteral("?voucher=13912340008&authCode=1&type=0"),
                             200, QString::fromUtf8(body));
    QCOMPARE(AccountPageTest::toastTexts(),
             QStringList{QStringLiteral("The service sent a reply that cannot be read")});
    QCOMPARE(login.count(), 0);
    QVERIFY(!CodeCountdown::isRunning(t.send));
    // Nothing went on to the next step.
    m_cloud.get(QStringLiteral("user/getCode"));
    // The getCode call just made is logged behind anything the page had already sent, so a count
    // of 0 can be relied on here.
    QCOMPARE(requestsTo(QStringLiteral("user/register"), since), 0);

    // Any other HTTP status is the network layer's to report.
    AccountPageTest::closeToasts();
    // The body reports success, so a page that overlooked the 502 would give itself away by a
    // countdown, a toast or a signal.
    m_page->slotExternalHttp(m_cloud.baseUrl() + path + QStringLiteral("?voucher=13912340008&type=0"), 502,
                             QStringLiteral("{\"status\":true}"));
    QVERIFY(AccountPageTest::toastTexts().isEmpty());
    QVERIFY(!CodeCountdown::isRunning(t.send));
    QCOMPARE(login.count(), 0);
}

// The steps share one page and build on each other: the token starts empty, becomes tok1 with the
// second reply, and stays tok1 when data is a plain string or null. A successful check goes on to
// register each time, with whatever token the page holds.
void TestRegisterWidget::checkWithoutDataKeepsToken()
{
    const Tab t = tab(true);
    fill(t, QStringLiteral("13912340009"), QStringLiteral("secret"), QStringLiteral("nick"));
    const QString url = m_cloud.baseUrl() + QStringLiteral("user/checkCode?voucher=13912340009&authCode=1&type=0");
    struct Step {
        // The body of the faked reply to user/checkCode.
        QByteArray reply;
        // The token that the registration following this reply has to carry.
        QString token;
    } steps[] = {
        {"{\"status\":true}", QString()},
        {"{\"status\":true,\"data\":{\"token\":\"tok1\"}}", QStringLiteral("tok1")},
        {"{\"status\":true,\"data\":\"tok2\"}", QStringLiteral("tok1")},
        {"{\"status\":true,\"data\":null}", QStringLiteral("tok1")},
    };
    for (const Step& step : steps) {
        // Taken anew in each step, so that exactly one registration is expected every time.
        const int since = m_cloud.lastRequestSeq();
        m_page->slotExternalHttp(url, 200, QString::fromUtf8(step.reply));
        // The slot only starts the request, so the test waits until the service has logged it.
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(QStringLiteral("user/register"), since), 1, kWait);
        const QJsonObject body = lastRequestTo(QStringLiteral("user/register"), since)
                                     .value(QStringLiteral("json"))
                                     .toObject();
        QCOMPARE(body.value(QStringLiteral("token")).toString(), step.token);
        QCOMPARE(body.value(QStringLiteral("account")).toString(), QStringLiteral("13912340009"));
    }
}

void TestRegisterWidget::queryValuesAreEncoded()
{
    // The validators keep the page's own values tame, so a reply's URL is
    // where an odd voucher can come from: it is read decoded.
    const Tab t = tab(false);
    fill(t, QStringLiteral("odd@mail.example.com"), QStringLiteral("secret"), QStringLiteral("nick"));
    // No request went out before this reply. The page has to turn %40 back into @ to match the
    // account and to name it in the toast.
    m_page->slotExternalHttp(m_cloud.baseUrl() + QStringLiteral("user/getCode?voucher=odd%40mail.example.com&type=0"),
                             200, QStringLiteral("{\"status\":true,\"code\":\"0\",\"msg\":\"\",\"data\":null}"));
    QCOMPARE(AccountPageTest::toastTexts(),
             QStringList{QStringLiteral("Please check your inbox for verification code sent to odd@mail.example.com")});
    QVERIFY(CodeCountdown::isRunning(t.send));

    // What the page sends arrives as typed.
    AccountPageTest::closeToasts();
    // The faked reply started a real countdown, and requestCode would return false while that
    // keeps the button disabled.
    QTRY_VERIFY_WITH_TIMEOUT(!CodeCountdown::isRunning(t.send), kWait);
    const int since = m_cloud.lastRequestSeq();
    QVERIFY(requestCode(t));
    // The service logs the query values decoded, so the address compares equal only if it was
    // encoded properly on its way.
    const QJsonObject query = lastRequestTo(QStringLiteral("user/getCode"), since).value(QStringLiteral("query")).toObject();
    QCOMPARE(query.value(QStringLiteral("voucher")).toString(), QStringLiteral("odd@mail.example.com"));
    QCOMPARE(query.value(QStringLiteral("type")).toString(), QStringLiteral("0"));
}

// Only the exact setting "CN.qm" selects the Chinese pages. An empty setting and "cn.qm" in lower
// case both lead to the English ones.
void TestRegisterWidget::termsPages_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("terms");
    QTest::addColumn<QString>("page");
    QTest::newRow("terms, CN.qm") << "CN.qm" << true << "QuorlixTermsofServiceCN.html";
    QTest::newRow("terms, EN.qm") << "EN.qm" << true << "QuorlixTermsofService.html";
    QTest::newRow("terms, no setting") << "" << true << "QuorlixTermsofService.html";
    QTest::newRow("terms, lower-case cn") << "cn.qm" << true << "QuorlixTermsofService.html";
    QTest::newRow("privacy, CN.qm") << "CN.qm" << false << "QuorlixPrivacyPolicyCN.html";
    QTest::newRow("privacy, EN.qm") << "EN.qm" << false << "QuorlixPrivacyPolicy.html";
}

void TestRegisterWidget::termsPages()
{
    QFETCH(QString, language);
    QFETCH(bool, terms);
    QFETCH(QString, page);
    // Written before the click because the page goes by the stored setting; no translator is
    // installed in this test.
    QVERIFY(Helper::WriteUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"), language));
    UrlRecorder recorder;
    // Catches links to local files, so that no browser opens and the test can look at the URLs.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    const char* link = terms ? "LoginPhoneTermsofUsetLabel" : "LoginEmailPrivacyPolicyLabel";
    auto* label = m_page->findChild<QLabel*>(QLatin1String(link));
    QVERIFY(label);
    // The link has to be on the current tab, since a hidden label could not be clicked by a user
    // either.
    m_page->findChild<QTabWidget*>()->setCurrentIndex(terms ? 0 : 1);
    QTest::mouseClick(label, Qt::LeftButton);
    // The second click shows that each one makes a copy of its own under a new name.
    QTest::mouseClick(label, Qt::LeftButton);
    // Given back before the comparisons, because a failing one leaves the function.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    QCOMPARE(recorder.urls.size(), 2);
    QVERIFY(recorder.urls.at(0) != recorder.urls.at(1));
    const QByteArray installed = QxTest::readFile(RegisterWidget::pagesFolder() + QLatin1Char('/') + page);
    // Without this check a page that could not be read would equal an empty copy and pass.
    QVERIFY(!installed.isEmpty());
    for (const QUrl& url : recorder.urls) {
        QVERIFY(url.isLocalFile());
        const QFileInfo copy(url.toLocalFile());
        // The name carries a lower-case UUID without braces, which is what keeps the two copies
        // apart.
        QVERIFY(QRegularExpression(QStringLiteral("^Quorlix_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.html$"))
                    .match(copy.fileName())
                    .hasMatch());
        QCOMPARE(QxTest::readFile(copy.filePath()), installed);
        // Read-only, for this user only, in a folder nobody else may enter.
        // (The "User" flags say what this process may do, which for root is
        // everything; the file's own mode is in the others.)
        const QFileDevice::Permissions mode =
            copy.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        QCOMPARE(mode, QFileDevice::Permissions(QFileDevice::ReadOwner));
        QVERIFY(RuntimeFolder::isPrivate(copy.absolutePath()));
        // The private folder lies directly in the temporary folder: the parent of the copy's
        // folder is compared, not the folder itself.
        QCOMPARE(QFileInfo(copy.absolutePath()).absolutePath(), QDir(QDir::tempPath()).absolutePath());
    }
}

void TestRegisterWidget::backAndClose()
{
    // One log for both signals also keeps their order, which two separate spies would not show.
    DialogTest::SignalLog log;
    log.watch(m_page.get(), &RegisterWidget::signalLogin, QStringLiteral("login"));
    log.watch(m_page.get(), &RegisterWidget::signalClose, QStringLiteral("close"));
    auto* close = m_page->findChild<QToolButton*>(QStringLiteral("LoginCloseButton"));
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QCOMPARE(log.names, QStringList{QStringLiteral("close")});
    QToolButton* back = nullptr;
    const QList<QToolButton*> buttons = m_page->findChildren<QToolButton*>();
    for (QToolButton* b : buttons) {
        // The button is found by its English caption, so this works only while no translator is
        // installed.
        if (b->text() == QLatin1String("Back"))
            back = b;
    }
    QVERIFY(back);
    // The page is hidden by the time the first window hears of it.
    connect(m_page.get(), &RegisterWidget::signalLogin, this, [this] { QVERIFY(m_page->isHidden()); });
    // The slot runs inside the click, so the check for a hidden page above takes place at the
    // moment of the signal. Its connection goes when cleanup deletes the page.
    QTest::mouseClick(back, Qt::LeftButton);
    // The first entry is still the one from the close button; going back adds only the login
    // signal.
    QCOMPARE(log.names, (QStringList{QStringLiteral("close"), QStringLiteral("login")}));
}

void TestRegisterWidget::glow()
{
    const Tab t = tab(true);
    fill(t, QStringLiteral("13912345678"), QStringLiteral("secret"), QStringLiteral("nick"));
    t.code->setText(QStringLiteral("1"));
    // With a code and the consent set, both buttons are enabled, which they need to be because a
    // disabled one does not glow.
    t.agree->click();
    for (QWidget* w : {static_cast<QWidget*>(t.account), static_cast<QWidget*>(t.password),
                       static_cast<QWidget*>(t.nick), static_cast<QWidget*>(t.code), static_cast<QWidget*>(t.send),
                       static_cast<QWidget*>(t.create)})
        DialogTest::checkGlow(w, true);
    // The country code glows on hover only.
    auto* country = m_page->findChild<QComboBox*>(QStringLiteral("LoginCellCoreComboBox"));
    QVERIFY(country);
    QCOMPARE(country->currentText(), QStringLiteral("+86"));
    DialogTest::send(country, QEvent::HoverEnter);
    QVERIFY(DialogTest::shadowOf(country));
    DialogTest::send(country, QEvent::HoverLeave);
    // Leaving has to take the effect off the widget altogether, not merely make it invisible.
    QVERIFY(!country->graphicsEffect());
    DialogTest::send(country, QEvent::MouseButtonPress);
    QVERIFY(!country->graphicsEffect());
    // A disabled button stays plain.
    const Tab email = tab(false);
    // Nothing was typed on this tab, so its button is still disabled even though the phone tab is
    // complete.
    QVERIFY(!email.send->isEnabled());
    DialogTest::send(email.send, QEvent::HoverEnter);
    QVERIFY(!email.send->graphicsEffect());
}

QTEST_MAIN(TestRegisterWidget)
#include "tst_registerwidget.moc"
