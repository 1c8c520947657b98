#pragma once

// The file-scope globals of Helper's module, for the files of that module
// only (core/, library/, sync/). Everything else goes through Helper.

#include "core/confighelper.h"
#include "core/nethelper.h"
#include "core/sqlhelper.h"
#include "core/syshelper.h"

extern ConfigHelper m_confConfigHelper;
extern ConfigHelper m_loggerConfigHelper;
extern ConfigHelper m_confUIConfigHelper;
extern ConfigHelper m_UserDataConfigHelper;
extern ConfigHelper m_LastSettingConfigHelper;
extern ConfigHelper m_UserSettingConfigHelper;
extern SysHelper m_SysHelper;
extern DataBaseInfo m_DataBaseInfo;
extern NetHelper m_NetHelper;
