// The six configuration files: where they live, who creates them, and the
// read and write wrappers the rest of the program uses.
#include "core/helper.h"

#include "core/commonfunc.h"
#include "core/helperglobals.h"
#include "core/loghelper.h"
#include "platform/credentialstore.h"

#include <QFile>
#include <QTimer>

namespace {

const QString kUserGroup = QStringLiteral("User");
// What userdata.ini holds for an account whose password is in the credential
// store: a text no password may be (passwords hold no blanks), so it is never
// mistaken for one.
const QString kStoredMarker = QStringLiteral("<credential store>");
// The marker earlier builds wrote. A password could be that text, but taking
// it for one would move it into the store over the real password.
const QString kEarlierMarker = QStringLiteral("<credential-store>");

bool isMarker(const QString& stored)
{
    return stored == kStoredMarker || stored == kEarlierMarker;
}

// A password an earlier version left in the clear in userdata.ini.
bool isClearPassword(const QString& stored)
{
    return !stored.isEmpty() && !isMarker(stored);
}

// What userdata.ini holds after a write to the store.
QString markerAfterWrite(bool saved, const QString& password)
{
    return (saved && !password.isEmpty()) ? kStoredMarker : QString();
}

QString installFile(const QString& name)
{
    return CommonFunc::getTheSoftPath() + QStringLiteral("/configuration/") + name;
}

QString perMachineFolder()
{
    return CommonFunc::getDocumentsLocation() + QStringLiteral("/Quorlix");
}

// Creates the file empty when it is missing and leaves an existing one as it is.
void touch(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.close();
}

QString credentialService()
{
    return QStringLiteral("Quorlix");
}

// A user id names a folder directly below the data root; anything that could
// step out of it, or name the root itself, is not a user id.
bool isSafeUserId(const QString& userId)
{
    return !userId.isEmpty() && userId != QLatin1String(".") && userId != QLatin1String("..")
        && !userId.contains(QLatin1Char('/')) && !userId.contains(QLatin1Char('\\'))
        && !userId.contains(QChar(0));
}

} // namespace

bool Helper::InitConf()
{
    const QString conf = installFile(QStringLiteral("conf.ini"));
    if (!ConfigHelper::FileExists(conf)) {
        QXLOG_ERROR("Software configuration file does not exist");
        return false;
    }
    m_confConfigHelper.setSettingFilePath(conf);

    const QString ui = installFile(QStringLiteral("QuorlixUIconf.ini"));
    if (!ConfigHelper::FileExists(ui)) {
        QXLOG_ERROR("UI configuration file does not exist");
        return false;
    }
    m_confUIConfigHelper.setSettingFilePath(ui);

    const QString dataFolder = perMachineFolder() + QStringLiteral("/data");
    CommonFunc::createDir(dataFolder);
    const QString userData = dataFolder + QStringLiteral("/userdata.ini");
    touch(userData);
    m_UserDataConfigHelper.setSettingFilePath(userData);

    CreateUserSettingConfIni();
    SysHelper::SysHostScreen();
    return true;
}

bool Helper::CreateUserSettingConfIni()
{
    const QString folder = perMachineFolder() + QStringLiteral("/config");
    CommonFunc::createDir(folder);
    const QString path = folder + QStringLiteral("/lastUserSetting.ini");
    touch(path);
    m_UserSettingConfigHelper.setSettingFilePath(path);
    QXLOG_INFO("User-UI profile:%s", path.toUtf8().constData());
    return true;
}

bool Helper::CreateLastSettingConfIni(const QString& userId)
{
    if (!isSafeUserId(userId)) {
        // Unbind as well: the next user's settings must not land in the last one's file.
        m_LastSettingConfigHelper.setSettingFilePath(QString());
        QXLOG_ERROR("Refused user id for the settings folder:%s", userId.toUtf8().constData());
        return false;
    }
    const QString folder = baseSoftwareDataPath() + userId + QStringLiteral("/config");
    CommonFunc::createDir(folder);
    const QString path = folder + QStringLiteral("/lastSetting.ini");
    touch(path);
    m_LastSettingConfigHelper.setSettingFilePath(path);
    return true;
}

QString Helper::baseSoftwareDataPath()
{
    QString location = ReadConfIni(QStringLiteral("Base"), QStringLiteral("UserLocation"));
    if (location.isEmpty())
        location = CommonFunc::getDocumentsLocation();
    QString catalogue = ReadConfIni(QStringLiteral("Base"), QStringLiteral("Catalogue"));
    if (catalogue.isEmpty())
        catalogue = QStringLiteral("Quorlix_Files");
    return location + QLatin1Char('/') + catalogue + QLatin1Char('/');
}

QString Helper::ReadConfIni(const QString& group, const QString& key)
{
    return m_confConfigHelper.readSettingValue(group, key);
}

bool Helper::WriteConfIni(const QString& group, const QString& key, const QString& value)
{
    return m_confConfigHelper.writeSettingValue(group, key, value);
}

QString Helper::ReadUIConfIni(const QString& group, const QString& key)
{
    return m_confUIConfigHelper.readSettingValue(group, key);
}

bool Helper::WriteUIConfIni(const QString& group, const QString& key, const QString& value)
{
    return m_confUIConfigHelper.writeSettingValue(group, key, value);
}

QStringList Helper::ReadUserDataConfAllGroup()
{
    return m_UserDataConfigHelper.readSettingAllGroup();
}

QStringList Helper::ReadUserDataConfAllKey(const QString& group)
{
    return m_UserDataConfigHelper.readSettingAllKey(group);
}

QStringList Helper::ReadUserDataConfAllValue(const QString& group)
{
    return m_UserDataConfigHelper.readSettingAllValue(group);
}

QString Helper::ReadUserDataConfIni(const QString& group, const QString& key)
{
    const QString stored = m_UserDataConfigHelper.readSettingValue(group, key);
    if (group != kUserGroup)
        return stored;
    CredentialStore* store = CredentialStore::instance();
    QString password;
    if (store->readPassword(credentialService(), key, &password))
        return password;
    if (!isClearPassword(stored))
        return QStringLiteral("");
    // A password an earlier version left in the clear: move it into the store
    // now, so the file stops holding it, and still hand it to the login page.
    if (store->writePassword(credentialService(), key, stored))
        m_UserDataConfigHelper.writeSettingValue(group, key, kStoredMarker);
    return stored;
}

bool Helper::WriteUserDataConfIni(const QString& group, const QString& key, const QString& value)
{
    if (group != kUserGroup)
        return m_UserDataConfigHelper.writeSettingValue(group, key, value);
    // Without the file there is no remembered account to attach a password to.
    if (!ConfigHelper::FileExists(m_UserDataConfigHelper.filePath()))
        return m_UserDataConfigHelper.writeSettingValue(group, key, QString());
    // The account stays listed in the file; its password never goes there.
    const bool saved = CredentialStore::instance()->writePassword(credentialService(), key, value);
    return m_UserDataConfigHelper.writeSettingValue(group, key, markerAfterWrite(saved, value)) && saved;
}

void Helper::ReadUserPasswordLater(const QString& account, std::function<void(const QString&)> done)
{
    const QString stored = m_UserDataConfigHelper.readSettingValue(kUserGroup, account);
    CredentialStore* store = CredentialStore::instance();
    store->readPasswordLater(credentialService(), account, [=](bool found, const QString& password) {
        if (found)
            return done(password);
        if (!isClearPassword(stored))
            return done(QStringLiteral(""));
        store->writePasswordLater(credentialService(), account, stored, [=](bool saved) {
            if (saved)
                m_UserDataConfigHelper.writeSettingValue(kUserGroup, account, kStoredMarker);
            done(stored);
        });
    });
}

void Helper::WriteUserPasswordLater(const QString& account, const QString& password, std::function<void(bool)> done)
{
    if (!ConfigHelper::FileExists(m_UserDataConfigHelper.filePath())) {
        const bool written = m_UserDataConfigHelper.writeSettingValue(kUserGroup, account, QString());
        QTimer::singleShot(0, [done, written] { done(written); });
        return;
    }
    CredentialStore::instance()->writePasswordLater(credentialService(), account, password, [=](bool saved) {
        done(m_UserDataConfigHelper.writeSettingValue(kUserGroup, account, markerAfterWrite(saved, password))
             && saved);
    });
}

bool Helper::HasRememberedPassword(const QString& account)
{
    return !m_UserDataConfigHelper.readSettingValue(kUserGroup, account).isEmpty();
}

QString Helper::ReadLastSettingConfIni(const QString& group, const QString& key)
{
    return m_LastSettingConfigHelper.readSettingValue(group, key);
}

bool Helper::WriteLastSettingConfIni(const QString& group, const QString& key, const QString& value)
{
    return m_LastSettingConfigHelper.writeSettingValue(group, key, value);
}

QString Helper::ReadUserSettingConfIni(const QString& group, const QString& key)
{
    return m_UserSettingConfigHelper.readSettingValue(group, key);
}

bool Helper::WriteUserSettingConfIni(const QString& group, const QString& key, const QString& value)
{
    return m_UserSettingConfigHelper.writeSettingValue(group, key, value);
}

bool Helper::ReadAllConfIni()
{
    InitConf();
    ReadLogConfIni();
    ReadNetConfIni();
    return true;
}
