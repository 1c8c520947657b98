/*
 * Binds the logger settings to logger.ini and starts logging from them; InitConf must run first,
 * since Catalogue comes from conf.ini.
 */
#include "core/helper.h"

#include "core/commonfunc.h"
#include "core/helperglobals.h"
#include "core/loghelper.h"

bool Helper::ReadLogConfIni()
{
    const QString soft = CommonFunc::getTheSoftPath();
    QString path = soft + QStringLiteral("/configuration/logger.ini");
    // Falls back to a sibling of the program folder: /app/bin gives /app/configuration/logger.ini.
    if (!ConfigHelper::FileExists(path))
        path = soft + QStringLiteral("/../configuration/logger.ini");
    if (!ConfigHelper::FileExists(path)) {
        QXLOG_ERROR("Software configuration file does not exist");
        return false;
    }
    m_loggerConfigHelper.setSettingFilePath(path);

    // Catalogue goes in as read, without baseSoftwareDataPath's default for an empty value.
    LogHelper::initFromSettings(m_loggerConfigHelper, ReadConfIni(QStringLiteral("Base"), QStringLiteral("Catalogue")));
    return true;
}
