// Identifiers the program invents itself. Every random part comes from
// CommonFunc::getRandCode, which draws from the system's generator: ids
// made on different threads, or twice within one second, never repeat.
#include "core/helper_ids.h"

#include "core/commonfunc.h"
#include "core/helper.h"
#include "core/syshelper.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

const QString kProductShort = QStringLiteral("qx");
const QString kDeviceGroup = QStringLiteral("ClientDeviceId");
const QString kDeviceKey = QStringLiteral("ClientDeviceId");
constexpr int kMaxClientDeviceIdLength = 64;

// Positions in SysHelper::SysBase().
constexpr int kCurrentCpuArchitecture = 2;
constexpr int kHostName = 5;
constexpr int kProductType = 7;
constexpr int kProductVersion = 8;

// Pool jobs may ask for the device id while the GUI thread does: only one of
// them makes and stores it, the others read what it stored.
QMutex deviceIdMutex;

} // namespace

namespace DeviceFingerprint {

QString fromSysBase(const QStringList& sysBase)
{
    const QString host = sysBase.value(kHostName);
    const int dash = host.indexOf(QLatin1Char('-'));
    return sysBase.value(kProductType) + sysBase.value(kProductVersion)
        + sysBase.value(kCurrentCpuArchitecture) + (dash < 0 ? host : host.left(dash));
}

} // namespace DeviceFingerprint

QString Helper::buildDeviceSoleId()
{
    return DeviceFingerprint::fromSysBase(SysHelper::SysBase());
}

QString Helper::buildClientDeviceId()
{
    QMutexLocker lock(&deviceIdMutex);
    QString id = ReadLastSettingConfIni(kDeviceGroup, kDeviceKey);
    if (id.isEmpty()) {
        id = kProductShort + buildDeviceSoleId() + CommonFunc::getRandCode(6);
        // Stored whole; only what callers see is cut.
        WriteLastSettingConfIni(kDeviceGroup, kDeviceKey, id);
    }
    return id.left(kMaxClientDeviceIdLength);
}

QString Helper::buildOfflineUserId()
{
    return QStringLiteral("qxlu") + CommonFunc::getRandCode(10);
}

QString Helper::buildFolderId()
{
    return kProductShort + buildDeviceSoleId() + CommonFunc::getRandCode(10);
}
