// The database settings of the signed-in user, read at each login.
#include "core/helper.h"

#include "core/helperglobals.h"
#include "core/nethelper.h"
#include "core/sqlhelper.h"

#include <QDir>
#include <QFileInfo>

bool Helper::ReadDatabaseConfIni(const QString& userDataPath)
{
    // The user's data folder ends in the user id, which keeps the connection
    // names of two accounts apart.
    const QString path = QDir::fromNativeSeparators(userDataPath);
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString userId = slash >= 0 ? path.mid(slash + 1) : QString();

    const QString group = QStringLiteral("SQLSet");
    auto value = [&group](const char* key) { return ReadConfIni(group, QLatin1String(key)); };

    m_DataBaseInfo.connectName = value("DB_ConnectName") + userId;
    m_DataBaseInfo.databaseName = userDataPath + value("DB_DatabaseName");
    m_DataBaseInfo.hostName = value("DB_HostName");
    m_DataBaseInfo.userName = value("DB_UserName");
    m_DataBaseInfo.password = value("DB_Password");
    m_DataBaseInfo.driverType = value("DB_Type");
    m_DataBaseInfo.port = value("DB_Port").toInt(nullptr, 10);
    // Large cloud answers are kept beside the library they are written to.
    NetHelper::setLibraryFolder(QFileInfo(m_DataBaseInfo.databaseName).absolutePath());

    SQLHelper probe;
    probe.showDriver();
    return true;
}

DataBaseInfo* Helper::getCurrectDataBaseInfo()
{
    return &m_DataBaseInfo;
}
