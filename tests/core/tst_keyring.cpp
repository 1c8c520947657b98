// The credential store against a real Secret Service: a private session bus
// with an unlocked gnome-keyring, set up by run-under-keyring.sh.
#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "core/helper.h"
#include "platform/credentialstore.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

class TestKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void passwordRoundTrip();
    void rememberedLogin();

private:
    QString account(const char* name) const
    {
        return QStringLiteral("qx-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(name));
    }
    QString userDataFile() const
    {
        return CommonFunc::getDocumentsLocation() + QStringLiteral("/Quorlix/data/userdata.ini");
    }

    QScopedPointer<QTemporaryDir> m_dir;
};

void TestKeyring::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_KEYRING", qgetenv("QX_KEYRING_SESSION") == "1",
                        "Secret Service of tests/core/run-under-keyring.sh");
}

void TestKeyring::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    qputenv("HOME", (m_dir->path() + QStringLiteral("/home")).toLocal8Bit());
    QxTest::makeInstallFolder(m_dir->path() + QStringLiteral("/install"));
}

void TestKeyring::cleanup()
{
    CommonFunc::setTheSoftPathOverride(QString());
    m_dir.reset();
}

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

    QVERIFY(store->writePassword(service, first, QStringLiteral("Pw-one-3")));
    QVERIFY(store->readPassword(service, first, &password));
    QCOMPARE(password, QStringLiteral("Pw-one-3"));
    QVERIFY(store->readPassword(service, other, &password));
    QCOMPARE(password, QStringLiteral("Pw-other-2"));

    QVERIFY(store->writePassword(service, first, QString()));
    QVERIFY(!store->readPassword(service, first, &password));
    // Removing what is not there is no failure.
    QVERIFY(store->writePassword(service, first, QString()));
    QVERIFY(store->readPassword(service, other, &password));
    QVERIFY(store->writePassword(service, other, QString()));
}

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
    QVERIFY(!CredentialStore::instance()->readPassword(QStringLiteral("Quorlix"), user, &left));
}

QTEST_GUILESS_MAIN(TestKeyring)

#include "tst_keyring.moc"
