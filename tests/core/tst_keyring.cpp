// The credential store against a real Secret Service: a private session bus
// with an unlocked gnome-keyring, set up by run-under-keyring.sh.
#include "accounts/loginwidget.h"
#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "core/helper.h"
#include "platform/credentialstore.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QFileInfo>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test calls init() and cleanup() around each test, so files start fresh every time. Keyring
// entries lie outside the temporary folder and survive it, which is why the tests delete what they
// store.
class TestKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void passwordRoundTrip();
    void rememberedLogin();
    void loginPageRemembers();

private:
    // The process id keeps runs that share a keyring from touching each other's entries. In
    // process 4711, account("first") gives "qx-test-4711-first".
    QString account(const char* name) const
    {
        return QStringLiteral("qx-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(name));
    }
    QString userDataFile() const
    {
        return CommonFunc::getDocumentsLocation() + QStringLiteral("/Quorlix/data/userdata.ini");
    }

    // Replaced for each test; resetting the pointer deletes the folder with the home and install
    // trees below it.
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestKeyring::initTestCase()
{
    // The condition holds only when the variable is exactly "1"; unset, it reads as an empty array
    // and fails the comparison.
    QX_REQUIRE_LAUNCHER("QX_KEYRING", qgetenv("QX_KEYRING_SESSION") == "1",
                        "Secret Service of tests/core/run-under-keyring.sh");
}

void TestKeyring::init()
{
    m_dir.reset(new QTemporaryDir);
    // Has to pass before path() is used: the path of a folder that could not be made is empty, and
    // HOME would become "/home".
    QVERIFY(m_dir->isValid());
    qputenv("HOME", (m_dir->path() + QStringLiteral("/home")).toLocal8Bit());
    QxTest::makeInstallFolder(m_dir->path() + QStringLiteral("/install"));
}

void TestKeyring::cleanup()
{
    // Reset before the folder goes, so that no soft path set during this test carries over into
    // the next.
    CommonFunc::setTheSoftPathOverride(QString());
    m_dir.reset();
}

// Two accounts under one service show that overwriting or deleting one entry leaves its neighbour
// alone.
void TestKeyring::passwordRoundTrip()
{
    CredentialStore* store = CredentialStore::instance();
    const QString service = QStringLiteral("Quorlix");
    const QString first = account("first");
    const QString other = account("other");
    QString password;

    QVERIFY(store->writePassword(service, first, QStringLiteral("Pw-one-1")));
    QVERIFY(store->writePassword(service, other, QStringLiteral("Pw-other-2")));
    QVERIFY(store->readPassword(service, first, &password));
    QCOMPARE(password, QStringLiteral("Pw-one-1"));

    // A second write to the same account replaces the value, so the read must give "Pw-one-3" and
    // no longer "Pw-one-1".
    QVERIFY(store->writePassword(service, first, QStringLiteral("Pw-one-3")));
    QVERIFY(store->readPassword(service, first, &password));
    QCOMPARE(password, QStringLiteral("Pw-one-3"));
    QVERIFY(store->readPassword(service, other, &password));
    QCOMPARE(password, QStringLiteral("Pw-other-2"));

    // Writing an empty password deletes the entry, after which reading it reports false instead of
    // succeeding with an empty value.
    QVERIFY(store->writePassword(service, first, QString()));
    QVERIFY(!store->readPassword(service, first, &password));
    // Removing what is not there is no failure.
    QVERIFY(store->writePassword(service, first, QString()));
    QVERIFY(store->readPassword(service, other, &password));
    // Removes the second entry as well, so a passing run leaves nothing in the keyring.
    QVERIFY(store->writePassword(service, other, QString()));
}

// Takes the same store through Helper: the user name is listed as a key of the "User" group, while
// the password must not appear in the ini file as plain UTF-8.
void TestKeyring::rememberedLogin()
{
    QVERIFY(Helper::InitConf());
    const QString user = account("login");
    const QString password = QStringLiteral("Pw-login-4471");

    QVERIFY(Helper::WriteUserDataConfIni(QStringLiteral("User"), user, password));
    QVERIFY(!QxTest::readFile(userDataFile()).contains(password.toUtf8()));
    QVERIFY(Helper::ReadUserDataConfAllKey(QStringLiteral("User")).contains(user));
    QCOMPARE(Helper::ReadUserDataConfIni(QStringLiteral("User"), user), password);

    QVERIFY(Helper::WriteUserDataConfIni(QStringLiteral("User"), user, QString()));
    QCOMPARE(Helper::ReadUserDataConfIni(QStringLiteral("User"), user), QStringLiteral(""));
    QString left;
    // Asks the store directly, because Helper's empty answer alone would not show that the entry
    // is gone.
    QVERIFY(!CredentialStore::instance()->readPassword(QStringLiteral("Quorlix"), user, &left));
}

// The login page on the real store: remember me, sign out (the page goes),
// start again (a new page): the password is filled in from the keyring, and
// no file below the test's home holds it. The cloud's answer is handed to
// the page as the network layer hands it over.
void TestKeyring::loginPageRemembers()
{
    QVERIFY(Helper::InitConf());
    const QString user = account("page") + QStringLiteral("@test.example");
    const QString password = QStringLiteral("Pw-page-8812");
    const QString success = QStringLiteral(R"({"status":true,"code":"0","msg":"","data":{"qxId":"qx-keyring"}})");
    {
        // The block destroys the first page before the second is built, so the password can't come
        // from a live widget.
        LoginWidget page(nullptr);
        page.show();
        // The spy has to be connected before the slot runs, or the one expected signal would be
        // missed.
        QSignalSpy signedIn(&page, &LoginWidget::signalLoginMain);
        // The object names must match those the page gives its widgets, since findChild returns
        // null for an unknown name.
        page.findChild<QCheckBox*>(QStringLiteral("LoginRememberCheckBox"))->setChecked(true);
        page.findChild<QLineEdit*>(QStringLiteral("LoginUserIdLineEdit"))->setText(user);
        page.findChild<QLineEdit*>(QStringLiteral("LoginPasswordLineEdit"))->setText(password);
        page.slotExternalHttp(QStringLiteral("https://127.0.0.1:9/user/login"), 200, success);
        QCOMPARE(signedIn.count(), 1);
        // Waits up to 60 seconds for the store to finish, so that the next page does not look for
        // the password too early.
        QVERIFY(LoginWidget::waitForCredentialStore(60000));
    }
    QCoreApplication::processEvents();

    LoginWidget again(nullptr);
    again.show();
    QCOMPARE(again.findChild<QLineEdit*>(QStringLiteral("LoginUserIdLineEdit"))->text(), user);
    auto* field = again.findChild<QLineEdit*>(QStringLiteral("LoginPasswordLineEdit"));
    // The user name is compared at once, but the password is polled for, as it may reach the field
    // later.
    QTRY_COMPARE_WITH_TIMEOUT(field->text(), password, 60000);
    QCOMPARE(field->echoMode(), QLineEdit::Password);

    // Hidden entries are included because settings often live in dot folders, which the iterator
    // would otherwise pass over.
    QDirIterator files(m_dir->path() + QStringLiteral("/home"), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        QVERIFY2(!QxTest::readFile(file).contains(password.toUtf8()), qPrintable(file));
    }

    // Remember me off forgets it in the keyring too.
    again.findChild<QCheckBox*>(QStringLiteral("LoginRememberCheckBox"))->setChecked(false);
    // The removal has to finish before the store is read directly below.
    QVERIFY(LoginWidget::waitForCredentialStore(60000));
    QString left;
    QVERIFY(!CredentialStore::instance()->readPassword(QStringLiteral("Quorlix"), user, &left));
}

// A GUI application: the login page is a widget.
QTEST_MAIN(TestKeyring)

#include "tst_keyring.moc"
