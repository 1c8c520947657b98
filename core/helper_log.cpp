#include "core/helper.h"

#include "core/commonfunc.h"
#include "core/helperglobals.h"
#include "core/loghelper.h"

bool Helper::ReadLogConfIni()
{
    const QString soft = CommonFunc::getTheSoftPath();
    QString path = soft + QStringLiteral("/configuration/logger.ini");
    if (!ConfigHelper::FileExists(path))
        path = soft + QStringLiteral("/../configuration/logger.ini");
    if (!ConfigHelper::FileExists(path)) {
        QXLOG_ERROR("Software configuration file does not exist");
        return false;
    }
    m_loggerConfigHelper.setSettingFilePath(path);

    const QString group = QStringLiteral("LogSet");
    QString folder = m_loggerConfigHelper.readSettingValue(group, QStringLiteral("path"));
    if (folder.isEmpty()) {
        QString catalogue = ReadConfIni(QStringLiteral("Base"), QStringLiteral("Catalogue"));
        if (catalogue.isEmpty())
            catalogue = QStringLiteral("Quorlix_Files");
        folder = CommonFunc::getDocumentsLocation() + QLatin1Char('/') + catalogue + QStringLiteral("/Logs");
        CommonFunc::createDir(folder);
    }
    LogHelper::setLogPath(folder);

    auto number = [&](const char* key) {
        return m_loggerConfigHelper.readSettingValue(group, QLatin1String(key)).toInt();
    };
    LogHelper::LogConfig config;
    config.isRecord2File = number("isRecord2File") != 0;
    config.logLevel = number("level");
    config.isClear = number("isClear") != 0;
    config.daysNum = number("days");
    LogHelper::init(config);
    return true;
}
