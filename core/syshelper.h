#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

// Facts about the machine and the reachability probe.
class SysHelper
{
public:
    struct ProbeEndpoint {
        QString address;
        quint16 port = 0;
        bool operator==(const ProbeEndpoint& o) const { return address == o.address && port == o.port; }
    };

    static QStringList SysBase();
    static QString SysHost();
    static QString SysHostIP();
    static QString SysHostMac();
    static QString SysHostCPU();
    static QString SysHostDCard();
    static QList<QSize> SysHostScreen();
    // True at the first endpoint of the probe table that accepts a TCP
    // connection within the probe time-out. host is not used.
    static bool SysHostNet(const QString& host = QString());
    static bool SysConnectNet();

    // The probe table is a setting: "address:port" entries separated by ";"
    // (conf.ini [NetSet] ProbeTable). Entries that do not parse are dropped.
    static QVector<ProbeEndpoint> parseProbeTable(const QString& text);
    static void setProbeTable(const QVector<ProbeEndpoint>& table);
    static QVector<ProbeEndpoint> probeTable();
    static void setProbeTimeout(int ms);
    static int probeTimeout();
};
