// INI access, the configuration files of the main program, the data root,
// the translator, the application font and remembered passwords.
#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "core/helper.h"
#include "core/helperglobals.h"
#include "platform/credentialstore.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QHash>
#include <QProcess>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

// Set in the environment of a child run that only loads the translator:
// the translator is made once per process, so each case needs a process.
const char kTranslatorChildEnv[] = "QX_TRANSLATOR_CHILD";
// Text the user data file holds for an account whose password sits in the credential store. It has
// a space, while the marker of earlier builds has a hyphen. The tests feed both spellings in and
// expect neither back as a password.
const QString kMarker = QStringLiteral("<credential store>");

// Keeps passwords in memory, so a test can look at what Helper stored and can make the store fail
// on demand. Both overrides ignore their first argument and key entries by account alone.
class FakeCredentialStore final : public CredentialStore
{
public:
    // Set to false to make both operations fail; entries already held stay in place.
    bool available = true;
    QHash<QString, QString> items; // by account

    bool writePassword(const QString&, const QString& account, const QString& password) override
    {
        // The refusal comes before the map is touched, so a failed write changes nothing.
        if (!available)
            return false;
        // An empty password, null included, means delete. Success is reported even if the account
        // had no entry, so clearing twice is no error.
        if (password.isEmpty())
            items.remove(account);
        else
            items.insert(account, password);
        return true;
    }
    bool readPassword(const QString&, const QString& account, QString* password) override
    {
        // An unavailable store and an unknown account look the same to the caller: false, with the
        // output string left as it was.
        if (!available || !items.contains(account))
            return false;
        *password = items.value(account);
        return true;
    }
};

// The helpers are process-wide globals, so a path bound by one case would still be bound in the
// next. A null path puts them back to the state in which reads give null and writes are refused.
void unbindAll()
{
    for (ConfigHelper* helper : {&m_confConfigHelper, &m_loggerConfigHelper, &m_confUIConfigHelper,
                                 &m_UserDataConfigHelper, &m_LastSettingConfigHelper,
                                 &m_UserSettingConfigHelper})
        helper->setSettingFilePath(QString());
}

// Reads through a ConfigHelper of its own rather than the global one Helper works with. That shows
// the stored text itself: for a remembered password this gives the marker, where
// Helper::ReadUserDataConfIni gives the password.
QString readValue(const QString& file, const QString& group, const QString& key)
{
    ConfigHelper helper;
    helper.setSettingFilePath(file);
    return helper.readSettingValue(group, key);
}

bool copyFile(const QString& from, const QString& to)
{
    // QFile::copy creates no folders and refuses to overwrite an existing target. The result of
    // mkpath is not looked at, because a folder that could not be made shows up as a failed copy.
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QFile::copy(from, to);
}

QByteArray allLogText(const QString& folder)
{
    // Joins the *.log files lying directly in the folder, in whatever order the iterator gives
    // them. The result therefore suits a search for a line, not a check of order. A folder that
    // does not exist gives empty text.
    QByteArray text;
    QDirIterator it(folder, {QStringLiteral("*.log")}, QDir::Files);
    while (it.hasNext())
        text += QxTest::readFile(it.next());
    return text;
}

// The child run: the install folder is prepared by the parent, which also
// chose the language; print what the installed translation makes of a text.
int runTranslatorChild()
{
    // The variable carries the parent's install folder, and it has to be in force before the
    // configuration is read, because InitConf needs the files in that folder.
    CommonFunc::setTheSoftPathOverride(qEnvironmentVariable(kTranslatorChildEnv));
    // Each failing stage has its own exit code, so the parent's comparison with 0 shows which one
    // it was: 2 for configuration, 3 for the translator.
    if (!Helper::ReadLogConfIni() || !Helper::InitConf())
        return 2;
    QTranslator* translator = Helper::getTranslatorInstance();
    // Asking twice must give the same object, as the translator is meant to be made once per
    // process.
    if (!translator || Helper::getTranslatorInstance() != translator)
        return 3;
    // "Helper" is the translation context. Without a matching entry translate() returns the source
    // text, which is what the parent expects in its missing-file row.
    const QByteArray text = QCoreApplication::translate("Helper", "warning").toUtf8();
    // Written by byte count and without a newline, since the parent compares the whole of standard
    // output with the expected text.
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
}

} // namespace

// Qt Test runs each private slot as a case, once per row of the matching _data slot, with init()
// before and cleanup() after every row. Cases share process-wide state (HOME, the global helpers,
// the credential store instance), so whatever a new case changes there must be put back by those
// two.
class TestConfigHelper : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void emptyGroupIsGeneralSection();
    void missingFile_data();
    void missingFile();
    void listsGroupsKeysValues();
    void unwritableFile_data();
    void unwritableFile();

    void dataRoot_data();
    void dataRoot();
    void initConfOnFreshHome();
    void initConfKeepsExistingFiles();
    void initConfWithoutInstallFile_data();
    void initConfWithoutInstallFile();
    void loginsKeepSettingsApart();
    void unsafeUserIdRefused_data();
    void unsafeUserIdRefused();

    void translator_data();
    void translator();
    void fontFamily_data();
    void fontFamily();

    void rememberedPasswordLivesInStore();
    void clearingRemovesStoreItem();
    void legacyClearTextMovesIntoStore();
    void storeUnavailable();
    void passwordWithoutUserDataFile();

private:
    // Worked out at each call and not cached, because init() moves HOME for every case.
    QString docs() const { return CommonFunc::getDocumentsLocation(); }
    QString userDataFile() const { return docs() + QStringLiteral("/Quorlix/data/userdata.ini"); }
    QString userSettingFile() const { return docs() + QStringLiteral("/Quorlix/config/lastUserSetting.ini"); }
    // Rows are built before their case has a temporary folder, so they hold placeholders that are
    // filled in here. Text without a placeholder comes back unchanged, and a null string stays
    // null, which missingFile() relies on.
    QString expand(QString text) const
    {
        return text.replace(QStringLiteral("<tmp>"), m_dir->path()).replace(QStringLiteral("<docs>"), docs());
    }

    // Owns everything a case writes to disk; resetting it deletes the folder with its contents.
    QScopedPointer<QTemporaryDir> m_dir;
    QString m_install;
    // Tests register the address of this member, so it has to outlive the registration. That is
    // why cleanup() sets the instance back to null.
    FakeCredentialStore m_store;
};

// Every case starts on a fresh home (so Documents is empty), a private install
// folder made from the staged one, no file bound and no fake store.
void TestConfigHelper::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    const QString home = m_dir->path() + QStringLiteral("/home");
    QDir().mkpath(home);
    // Both variables must be set before anything asks for the Documents folder. They also reach
    // the child process of translator(), which copies this environment and so finds the same user
    // files.
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    m_install = QxTest::makeInstallFolder(m_dir->path() + QStringLiteral("/install"));
    unbindAll();
    // A fresh value empties the map and makes the store available again after a case such as
    // storeUnavailable().
    m_store = FakeCredentialStore();
    CredentialStore::setInstance(nullptr);
}

void TestConfigHelper::cleanup()
{
    CredentialStore::setInstance(nullptr);
    CommonFunc::setTheSoftPathOverride(QString());
    // Unbound before the folder goes, so that no global helper is left pointing at a deleted file.
    unbindAll();
    m_dir.reset();
}

void TestConfigHelper::roundTrip_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("ascii") << "Base" << "Catalogue" << "Lib";
    QTest::newRow("chinese value") << "Languages" << "language" << QStringLiteral("中文界面 设置");
    QTest::newRow("chinese group and key") << QStringLiteral("设置") << QStringLiteral("语言") << QStringLiteral("简体中文");
    // A comma splits a value into a list in QSettings, and a semicolon can start a comment in INI
    // files. The text has to come back as one string.
    QTest::newRow("list separators") << "NetSet" << "ProbeTable" << "127.0.0.1:1;127.0.0.1:2, next";
    QTest::newRow("empty value") << "File" << "MaxFileSize" << "";
}

void TestConfigHelper::roundTrip()
{
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QString path = m_dir->path() + QStringLiteral("/settings.ini");
    // The file must exist beforehand, as writeSettingValue refuses a missing one. The extra group
    // shows that a write leaves its neighbours alone.
    QVERIFY(QxTest::writeFile(path, "[Keep]\nk=kept\n"));
    ConfigHelper helper;
    helper.setSettingFilePath(path);

    QVERIFY(helper.writeSettingValue(group, key, value));
    const QString back = helper.readSettingValue(group, key);
    QCOMPARE(back, value);
    // QCOMPARE treats a null and an empty string as equal, so this needs a check of its own. In
    // the "empty value" row it separates a stored empty value from the null that stands for a
    // missing file.
    QVERIFY(!back.isNull());
    QCOMPARE(helper.readSettingValue(QStringLiteral("Keep"), QStringLiteral("k")), QStringLiteral("kept"));
    // Stored as plain UTF-8 bytes, not escaped.
    QVERIFY(QxTest::readFile(path).contains(value.toUtf8()));
    // The all-values reader takes every stored byte as one Latin-1 character,
    // and doing so leaves later UTF-8 reads of the same file unchanged.
    QCOMPARE(helper.readSettingAllValue(group), QStringList{QString::fromLatin1(value.toUtf8())});
    QCOMPARE(helper.readSettingValue(group, key), value);
}

void TestConfigHelper::emptyGroupIsGeneralSection()
{
    const QString path = m_dir->path() + QStringLiteral("/general.ini");
    // The same key stands before any section and inside one, so a mix-up of the two would show at
    // once in the values read.
    QVERIFY(QxTest::writeFile(path, "x=outside\n[Sec]\nx=inside\n"));
    ConfigHelper helper;
    helper.setSettingFilePath(path);
    QCOMPARE(helper.readSettingValue(QString(), QStringLiteral("x")), QStringLiteral("outside"));
    QCOMPARE(helper.readSettingValue(QStringLiteral("Sec"), QStringLiteral("x")), QStringLiteral("inside"));

    QVERIFY(helper.writeSettingValue(QString(), QStringLiteral("x"), QStringLiteral("changed")));
    QCOMPARE(helper.readSettingValue(QString(), QStringLiteral("x")), QStringLiteral("changed"));
    QCOMPARE(helper.readSettingValue(QStringLiteral("Sec"), QStringLiteral("x")), QStringLiteral("inside"));
    // The lines before the first section are reachable through an empty group name but are not
    // listed as a group.
    QCOMPARE(helper.readSettingAllGroup(), QStringList{QStringLiteral("Sec")});
}

void TestConfigHelper::missingFile_data()
{
    QTest::addColumn<QString>("path");
    // A null string, not an empty one: missingFile() takes it as the sign to leave
    // setSettingFilePath uncalled.
    QTest::newRow("path never set") << QString();
    QTest::newRow("no file at the path") << "<tmp>/absent.ini";
    QTest::newRow("folder at the path") << "<tmp>/folder.ini";
}

void TestConfigHelper::missingFile()
{
    QFETCH(QString, path);
    path = expand(path);
    // A folder exists at the path but is not a file, so a plain existence test in the helper would
    // not be enough to pass this row.
    if (path.endsWith(QLatin1String("folder.ini")))
        QVERIFY(QDir().mkpath(path));
    ConfigHelper helper;
    if (!path.isNull())
        helper.setSettingFilePath(path);
    const QString secret = QStringLiteral("value-never-logged");

    // Recording starts after the set-up, so that the lines counted below come from the five calls
    // alone.
    QxTest::MessageRecorder log;
    QVERIFY(helper.readSettingValue(QStringLiteral("A"), QStringLiteral("k")).isNull());
    QVERIFY(!helper.writeSettingValue(QStringLiteral("A"), QStringLiteral("k"), secret));
    QVERIFY(helper.readSettingAllGroup().isEmpty());
    QVERIFY(helper.readSettingAllKey(QStringLiteral("A")).isEmpty());
    QVERIFY(helper.readSettingAllValue(QStringLiteral("A")).isEmpty());

    const QStringList lines = log.take();
    // One message per call: a read, a write and the three listing calls.
    QCOMPARE(lines.size(), 5);
    for (const QString& line : lines) {
        QVERIFY2(line.startsWith(QLatin1String("not find file:")), qPrintable(line));
        // The message may name the file but must not carry the value that failed to be written.
        QVERIFY2(!line.contains(secret), qPrintable(line));
    }
    // A refused write must not create the file either. Afterwards something exists at the path in
    // the folder row alone.
    QVERIFY(!QFileInfo(path).isFile());
    QCOMPARE(QFileInfo::exists(path), path.endsWith(QLatin1String("folder.ini")));
}

void TestConfigHelper::listsGroupsKeysValues()
{
    const QString path = m_dir->path() + QStringLiteral("/list.ini");
    // The keys of B are stored as k2, k1 and differ from sorted order on purpose of the check
    // below: neither order is demanded, only that keys and values agree.
    QVERIFY(QxTest::writeFile(path, "top=0\n[B]\nk2=v2\nk1=v1\n[A]\nx=1\n[Empty]\n"));
    ConfigHelper helper;
    helper.setSettingFilePath(path);

    const QStringList groups = helper.readSettingAllGroup();
    QVERIFY(groups.contains(QStringLiteral("A")));
    QVERIFY(groups.contains(QStringLiteral("B")));
    // The line top=0 lies outside any section and must not turn into a group with an empty name.
    QVERIFY(!groups.contains(QString()));

    const QStringList keys = helper.readSettingAllKey(QStringLiteral("B"));
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()), (QSet<QString>{QStringLiteral("k1"), QStringLiteral("k2")}));
    // Values come in the order of the keys.
    QStringList expected;
    // Builds the expected values from the order in which the keys came: mid(1) drops the "k", so
    // k2 gives v2.
    for (const QString& key : keys)
        expected << QStringLiteral("v") + key.mid(1);
    QCOMPARE(helper.readSettingAllValue(QStringLiteral("B")), expected);

    QVERIFY(helper.readSettingAllKey(QStringLiteral("Empty")).isEmpty());
    QVERIFY(helper.readSettingAllKey(QStringLiteral("Nowhere")).isEmpty());
    QVERIFY(helper.readSettingAllValue(QStringLiteral("Nowhere")).isEmpty());
    // An unknown key in a file that exists reads as empty. This comparison would accept null as
    // well, so it does not tell the two apart.
    QCOMPARE(helper.readSettingValue(QStringLiteral("B"), QStringLiteral("none")), QStringLiteral(""));
}

void TestConfigHelper::unwritableFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("file without write permission") << "<tmp>/readonly.ini";
    // Root writes through permissions; a read-only file system stops everyone.
    QTest::newRow("file on a read-only file system") << "/proc/version";
}

void TestConfigHelper::unwritableFile()
{
    QFETCH(QString, path);
    path = expand(path);
    // Rows under the temporary folder get their file made here; the other row uses a file the
    // system provides, which is only checked for presence.
    if (path.startsWith(m_dir->path())) {
        if (::geteuid() == 0)
            QSKIP("running as root: permissions do not stop the write (the read-only file system row covers it)");
        QVERIFY(QxTest::writeFile(path, "[A]\nk=old\n"));
        QVERIFY(QFile(path).setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    } else if (!QFileInfo(path).isFile()) {
        QSKIP("no /proc/version on this system");
    }
    ConfigHelper helper;
    helper.setSettingFilePath(path);
    // Taken after the permissions are set and compared after the write, to show that a failed
    // write did not truncate or alter the file.
    const QByteArray before = QxTest::readFile(path);
    QVERIFY(!helper.writeSettingValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("new")));
    QCOMPARE(QxTest::readFile(path), before);
}

void TestConfigHelper::dataRoot_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("root");
    // Each part has its own fallback: an empty location becomes Documents and an empty catalogue
    // becomes Quorlix_Files. The root ends in a slash, so callers can append a user id directly.
    QTest::newRow("location and catalogue") << "<tmp>/Data" << "Lib" << "<tmp>/Data/Lib/";
    QTest::newRow("location only") << "<tmp>/Data" << "" << "<tmp>/Data/Quorlix_Files/";
    QTest::newRow("catalogue only") << "" << "Lib" << "<docs>/Lib/";
    QTest::newRow("both empty") << "" << "" << "<docs>/Quorlix_Files/";
}

void TestConfigHelper::dataRoot()
{
    QFETCH(QString, location);
    QFETCH(QString, catalogue);
    QFETCH(QString, root);
    // Has to come first: it binds the helpers, and the writes below need a bound file. They go to
    // the case's private install folder, not to the staged one.
    QVERIFY(Helper::InitConf());
    QVERIFY(Helper::WriteConfIni(QStringLiteral("Base"), QStringLiteral("UserLocation"), expand(location)));
    QVERIFY(Helper::WriteConfIni(QStringLiteral("Base"), QStringLiteral("Catalogue"), catalogue));
    root = expand(root);

    QCOMPARE(Helper::baseSoftwareDataPath(), root);
    // Asking for the root must not create it; the folder appears with the first login below.
    QVERIFY(!QFileInfo::exists(root));

    QVERIFY(Helper::CreateLastSettingConfIni(QStringLiteral("42")));
    // The per-user file lies at root, user id, config. In the first row that is
    // <tmp>/Data/Lib/42/config/lastSetting.ini.
    const QString settings = root + QStringLiteral("42/config/lastSetting.ini");
    QVERIFY(QFileInfo(settings).isFile());
    QVERIFY(Helper::WriteLastSettingConfIni(QStringLiteral("UserId"), QStringLiteral("UserId"), QStringLiteral("42")));
    QCOMPARE(readValue(settings, QStringLiteral("UserId"), QStringLiteral("UserId")), QStringLiteral("42"));
}

void TestConfigHelper::initConfOnFreshHome()
{
    // Confirms the starting point, without which the checks below could pass on files left over
    // from elsewhere.
    QVERIFY(!QFileInfo::exists(docs() + QStringLiteral("/Quorlix")));
    QVERIFY(Helper::InitConf());

    QVERIFY(QFileInfo(userSettingFile()).isFile());
    QVERIFY(QFileInfo(userDataFile()).isFile());
    // The two user files are created empty, with no defaults written into them.
    QCOMPARE(QFileInfo(userSettingFile()).size(), 0);
    QCOMPARE(QFileInfo(userDataFile()).size(), 0);

    QCOMPARE(Helper::ReadConfIni(QStringLiteral("SQLSet"), QStringLiteral("DB_Type")), QStringLiteral("QSQLITE"));
    QCOMPARE(Helper::ReadUIConfIni(QStringLiteral("InitWidget"), QStringLiteral("width")), QStringLiteral("980"));
    QVERIFY(Helper::WriteUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"), QStringLiteral("CN.qm")));
    QCOMPARE(readValue(userSettingFile(), QStringLiteral("Languages"), QStringLiteral("language")), QStringLiteral("CN.qm"));
    QVERIFY(Helper::WriteUserDataConfIni(QStringLiteral("Probe"), QStringLiteral("k"), QStringLiteral("v")));
    QCOMPARE(readValue(userDataFile(), QStringLiteral("Probe"), QStringLiteral("k")), QStringLiteral("v"));
    // The per-user file waits for a login.
    QVERIFY(Helper::ReadLastSettingConfIni(QStringLiteral("UserId"), QStringLiteral("UserId")).isNull());
}

void TestConfigHelper::initConfKeepsExistingFiles()
{
    const QByteArray setting = "[Languages]\nlanguage=EN.qm\n";
    const QByteArray data = "[User]\nalice=<credential-store>\n";
    // Both files are in place before InitConf runs, and the byte comparison afterwards catches
    // even a rewrite that keeps the same settings.
    QVERIFY(QxTest::writeFile(userSettingFile(), setting));
    QVERIFY(QxTest::writeFile(userDataFile(), data));
    QVERIFY(Helper::InitConf());
    QCOMPARE(QxTest::readFile(userSettingFile()), setting);
    QCOMPARE(QxTest::readFile(userDataFile()), data);
    QCOMPARE(Helper::ReadUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language")), QStringLiteral("EN.qm"));
}

void TestConfigHelper::initConfWithoutInstallFile_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<bool>("confBound");
    // The second column says whether conf.ini can still be read after the failure. It can when
    // only the UI file is missing, so conf.ini gets bound even though InitConf returns false.
    QTest::newRow("conf.ini missing") << "conf.ini" << false;
    QTest::newRow("QuorlixUIconf.ini missing") << "QuorlixUIconf.ini" << true;
}

void TestConfigHelper::initConfWithoutInstallFile()
{
    QFETCH(QString, missing);
    QFETCH(bool, confBound);
    QVERIFY(QFile::remove(m_install + QStringLiteral("/configuration/") + missing));

    QVERIFY(!Helper::InitConf());
    QCOMPARE(!Helper::ReadConfIni(QStringLiteral("SQLSet"), QStringLiteral("DB_Type")).isNull(), confBound);
    QVERIFY(Helper::ReadUIConfIni(QStringLiteral("InitWidget"), QStringLiteral("width")).isNull());
    // The failure has to come before the user files are made, so no half-prepared folder stays
    // behind in Documents. With nothing bound, the two writes below are refused as well.
    QVERIFY(!QFileInfo::exists(docs() + QStringLiteral("/Quorlix")));
    QVERIFY(!Helper::WriteUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"), QStringLiteral("CN.qm")));
    QVERIFY(!Helper::WriteUserDataConfIni(QStringLiteral("Probe"), QStringLiteral("k"), QStringLiteral("v")));
    // The data root falls back to Documents either way (the shipped conf.ini leaves it empty).
    QCOMPARE(Helper::baseSoftwareDataPath(), docs() + QStringLiteral("/Quorlix_Files/"));
}

void TestConfigHelper::loginsKeepSettingsApart()
{
    QVERIFY(Helper::InitConf());
    const QString root = Helper::baseSoftwareDataPath();
    const QString first = root + QStringLiteral("u1/config/lastSetting.ini");
    const QString second = root + QStringLiteral("u2/config/lastSetting.ini");
    const QString group = QStringLiteral("UserId");

    QVERIFY(Helper::CreateLastSettingConfIni(QStringLiteral("u1")));
    QVERIFY(Helper::WriteLastSettingConfIni(group, group, QStringLiteral("u1")));
    QVERIFY(Helper::WriteLastSettingConfIni(QStringLiteral("ShowModel"), QStringLiteral("ShowModel"), QStringLiteral("2")));
    QVERIFY(Helper::CreateLastSettingConfIni(QStringLiteral("u2")));
    // The new user's file has no ShowModel yet. Reading "2" here would mean the helper was still
    // bound to the first user's file.
    QCOMPARE(Helper::ReadLastSettingConfIni(QStringLiteral("ShowModel"), QStringLiteral("ShowModel")), QStringLiteral(""));
    QVERIFY(Helper::WriteLastSettingConfIni(group, group, QStringLiteral("u2")));

    QCOMPARE(readValue(first, group, group), QStringLiteral("u1"));
    QCOMPARE(readValue(second, group, group), QStringLiteral("u2"));
    QCOMPARE(Helper::ReadLastSettingConfIni(group, group), QStringLiteral("u2"));

    // Logging in again finds the first user's file as it was left.
    QVERIFY(Helper::CreateLastSettingConfIni(QStringLiteral("u1")));
    QCOMPARE(Helper::ReadLastSettingConfIni(group, group), QStringLiteral("u1"));
    QCOMPARE(Helper::ReadLastSettingConfIni(QStringLiteral("ShowModel"), QStringLiteral("ShowModel")), QStringLiteral("2"));
}

void TestConfigHelper::unsafeUserIdRefused_data()
{
    QTest::addColumn<QString>("userId");
    QTest::newRow("empty") << "";
    QTest::newRow("dot") << ".";
    QTest::newRow("parent") << "..";
    // Appended to the data root, this id would lead out of it, since the id is used as a folder
    // name.
    QTest::newRow("slash") << "../../escape";
    QTest::newRow("backslash") << "a\\b";
}

void TestConfigHelper::unsafeUserIdRefused()
{
    QFETCH(QString, userId);
    QVERIFY(Helper::InitConf());
    const QString root = Helper::baseSoftwareDataPath();
    // A valid login comes first, so that there is a previously bound file which the refused one
    // could damage.
    QVERIFY(Helper::CreateLastSettingConfIni(QStringLiteral("u1")));
    const QString first = root + QStringLiteral("u1/config/lastSetting.ini");
    const QByteArray before = QxTest::readFile(first);

    QVERIFY(!Helper::CreateLastSettingConfIni(userId));
    QVERIFY(!QFileInfo::exists(root + userId + QStringLiteral("/config/lastSetting.ini")));
    // Nothing of the refused login reaches the previous user's file.
    QVERIFY(!Helper::WriteLastSettingConfIni(QStringLiteral("UserId"), QStringLiteral("UserId"), userId));
    // Null rather than "u1" or an empty string: a refused login leaves the helper without a file
    // instead of keeping the previous user's.
    QVERIFY(Helper::ReadLastSettingConfIni(QStringLiteral("UserId"), QStringLiteral("UserId")).isNull());
    QCOMPARE(QxTest::readFile(first), before);
}

void TestConfigHelper::translator_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("staged translation") << true << QStringLiteral("警告");
    QTest::newRow("missing file") << false << QStringLiteral("warning");
}

void TestConfigHelper::translator()
{
    QFETCH(bool, installed);
    QFETCH(QString, shown);
    const QString logs = m_dir->path() + QStringLiteral("/logs");
    ConfigHelper logger;
    logger.setSettingFilePath(m_install + QStringLiteral("/configuration/logger.ini"));
    // The log folder is redirected before the child starts, because the child reads logger.ini as
    // its first step and the parent later searches that folder.
    QVERIFY(logger.writeSettingValue(QStringLiteral("LogSet"), QStringLiteral("path"), logs));
    if (installed)
        QVERIFY(copyFile(QxTest::stageDir() + QStringLiteral("/CN.qm"), m_install + QStringLiteral("/CN.qm")));
    QVERIFY(Helper::InitConf());
    // Stored in the user settings under the temporary HOME, which the child inherits, so it picks
    // the same language file.
    QVERIFY(Helper::WriteUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"), QStringLiteral("CN.qm")));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // One variable does two jobs: its presence makes main() take the child branch, and its value
    // is the install folder to use.
    env.insert(QString::fromLatin1(kTranslatorChildEnv), m_install);
    child.setProcessEnvironment(env);
    // The child's errors go straight to this run's error output, while standard output stays
    // captured for the comparison below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForStarted(30000));
    // A child that hangs is killed and reaped before the case fails, so no process is left using
    // the temporary folder.
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished(5000);
        QFAIL("translator run did not end");
    }
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    // Expected in both rows: even when the file cannot be loaded the child gets a translator
    // object, and only its text stays untranslated.
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), shown);

    const QByteArray failLine = "Translator load fail:" + (m_install + QStringLiteral("/CN.qm")).toUtf8();
    // The line must be present when the file is missing and absent when it loads, so a false alarm
    // fails the case too.
    QCOMPARE(allLogText(logs).contains(failLine), !installed);
}

void TestConfigHelper::fontFamily_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("family");
    // The family comes from the font data and not from the file name, hence the difference from
    // SourceHanSansCN.
    QTest::newRow("staged font file") << true << "Noto Sans CJK SC";
    QTest::newRow("no font file") << false << "Source Han Sans CN Regular";
}

void TestConfigHelper::fontFamily()
{
    QFETCH(bool, installed);
    QFETCH(QString, family);
    const QString name = QStringLiteral("/fonts/SourceHanSansCN-Regular.ttf");
    if (installed)
        QVERIFY(copyFile(QxTest::stageDir() + name, m_install + name));
    QCOMPARE(ConfigHelper::getFontFamillyName(), family);
    // A second call must give the same answer, whether or not the font was already loaded by the
    // first.
    QCOMPARE(ConfigHelper::getFontFamillyName(), family);
    // The toolkit draws with the bundled font, whichever way it came in.
    if (installed)
        QCOMPARE(QFontInfo(QFont(family)).family(), family);
}

void TestConfigHelper::rememberedPasswordLivesInStore()
{
    QVERIFY(Helper::InitConf());
    CredentialStore::setInstance(&m_store);
    const QString password = QStringLiteral("Pw-alice-7731");

    QVERIFY(Helper::WriteUserDataConfIni(QStringLiteral("User"), QStringLiteral("alice"), password));
    // The key within the User group serves as the account name in the store.
    QCOMPARE(m_store.items.value(QStringLiteral("alice")), password);
    QVERIFY(!QxTest::readFile(userDataFile()).contains(password.toUtf8()));
    QCOMPARE(readValue(userDataFile(), QStringLiteral("User"), QStringLiteral("alice")), kMarker);
    // The marker keeps the account listed in the file, so the remembered users can be enumerated
    // without asking the store.
    QCOMPARE(Helper::ReadUserDataConfAllKey(QStringLiteral("User")), QStringList{QStringLiteral("alice")});
    QCOMPARE(Helper::ReadUserDataConfIni(QStringLiteral("User"), QStringLiteral("alice")), password);

    // Other groups of the file are plain settings.
    QVERIFY(Helper::WriteUserDataConfIni(QStringLiteral("Other"), QStringLiteral("k"), QStringLiteral("plain")));
    QCOMPARE(readValue(userDataFile(), QStringLiteral("Other"), QStringLiteral("k")), QStringLiteral("plain"));
    QVERIFY(!m_store.items.contains(QStringLiteral("k")));
}

void TestConfigHelper::clearingRemovesStoreItem()
{
    QVERIFY(Helper::InitConf());
    CredentialStore::setInstance(&m_store);
    QVERIFY(Helper::WriteUserDataConfIni(QStringLiteral("User"), QStringLiteral("alice"), QStringLiteral("Pw-1")));

    // A null password clears the entry. The store item goes, and the file keeps the key with an
    // empty value rather than a marker that would point at nothing.
    QVERIFY(Helper::WriteUserDataConfIni(QStringLiteral("User"), QStringLiteral("alice"), QString()));
    QVERIFY(!m_store.items.contains(QStringLiteral("alice")));
    QCOMPARE(readValue(userDataFile(), QStringLiteral("User"), QStringLiteral("alice")), QStringLiteral(""));
    QCOMPARE(Helper::ReadUserDataConfIni(QStringLiteral("User"), QStringLiteral("alice")), QStringLiteral(""));
}

void TestConfigHelper::legacyClearTextMovesIntoStore()
{
    const QString password = QStringLiteral("Legacy-pw-5512");
    QVERIFY(QxTest::writeFile(userDataFile(), "[User]\nbob=" + password.toUtf8() + "\n"));
    QVERIFY(Helper::InitConf());
    CredentialStore::setInstance(&m_store);

    // The read itself does the move: it returns the clear text, puts it into the store and
    // replaces it in the file by the marker, all of which is checked below.
    QCOMPARE(Helper::ReadUserDataConfIni(QStringLiteral("User"), QStringLiteral("bob")), password);
    QCOMPARE(m_store.items.value(QStringLiteral("bob")), password);
    QVERIFY(!QxTest::readFile(userDataFile()).contains(password.toUtf8()));
    QCOMPARE(readValue(userDataFile(), QStringLiteral("User"), QStringLiteral("bob")), kMarker);
    // Now the file holds only the marker, so this second read has to come from the store.
    QCOMPARE(Helper::ReadUserDataConfIni(QStringLiteral("User"), QStringLiteral("bob")), password);

    // The marker earlier builds wrote is no password: with the store's entry
    // gone it reads empty and nothing is moved into the store.
    QVERIFY(QxTest::writeFile(userDataFile(), "[User]\ncarol=<credential-store>\n"));
    QVERIFY(Helper::InitConf());
    QCOMPARE(Helper::ReadUserDataConfIni(QStringLiteral("User"), QStringLiteral("carol")), QStringLiteral(""));
    QVERIFY(!m_store.items.contains(QStringLiteral("carol")));
}

void TestConfigHelper::storeUnavailable()
{
    const QString legacy = QStringLiteral("Legacy-pw-8820");
    // Three kinds of entry: bob in clear text, carol with the hyphenated marker and erin with the
    // current one.
    QVERIFY(QxTest::writeFile(userDataFile(), "[User]\nbob=" + legacy.toUtf8()
                                  + "\ncarol=<credential-store>\nerin=<credential store>\n"));
    QVERIFY(Helper::InitConf());
    m_store.available = false;
    CredentialStore::setInstance(&m_store);
    const QString password = QStringLiteral("Pw-dave-4410");

    // With no store the write fails outright; it must not fall back to keeping the password in the
    // file.
    QVERIFY(!Helper::WriteUserDataConfIni(QStringLiteral("User"), QStringLiteral("dave"), password));
    QVERIFY(!QxTest::readFile(userDataFile()).contains(password.toUtf8()));
    QCOMPARE(Helper::ReadUserDataConfIni(QStringLiteral("User"), QStringLiteral("dave")), QStringLiteral(""));
    // The marker, and the one earlier builds wrote, are never handed out as
    // a password.
    QCOMPARE(Helper::ReadUserDataConfIni(QStringLiteral("User"), QStringLiteral("carol")), QStringLiteral(""));
    QCOMPARE(Helper::ReadUserDataConfIni(QStringLiteral("User"), QStringLiteral("erin")), QStringLiteral(""));
    // A clear-text value stays readable and is not lost while it cannot move.
    QCOMPARE(Helper::ReadUserDataConfIni(QStringLiteral("User"), QStringLiteral("bob")), legacy);
    // Moving has to store first and replace afterwards. Writing the marker before the store
    // accepted the password would lose it here.
    QCOMPARE(readValue(userDataFile(), QStringLiteral("User"), QStringLiteral("bob")), legacy);
}

void TestConfigHelper::passwordWithoutUserDataFile()
{
    // InitConf is left out on purpose of the case, so no user data file is bound. The write must
    // then fail without leaving an entry in the store that no file refers to.
    CredentialStore::setInstance(&m_store);
    QVERIFY(!Helper::WriteUserDataConfIni(QStringLiteral("User"), QStringLiteral("alice"), QStringLiteral("Pw-2")));
    QVERIFY(m_store.items.isEmpty());
    QVERIFY(!QFileInfo::exists(userDataFile()));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Checked before any test is run. The child is the same executable, so without this branch it
    // would run the whole suite and start children of its own. The application object comes first,
    // as both paths use it.
    if (qEnvironmentVariableIsSet(kTranslatorChildEnv))
        return runTranslatorChild();
    TestConfigHelper test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_confighelper.moc"
