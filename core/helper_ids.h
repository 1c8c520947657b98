#pragma once

#include <QString>
#include <QStringList>

namespace DeviceFingerprint {

// The machine fingerprint from the system facts in the order SysHelper::SysBase
// lists them: product type, product version, current processor architecture
// and the host name up to its first "-", joined with nothing between them.
// Missing entries count as empty.
QString fromSysBase(const QStringList& sysBase);

} // namespace DeviceFingerprint
