/*
 * Queries the machine for its system, network, processor and screen details, and tests
 * reachability by opening TCP connections. Each query reads the system afresh and keeps no result,
 * so the only shared state is the probe's table and time-out. Text settings pass through
 * parseProbeTable, and setProbeTable then stores the rows that SysHostNet later tries in order.
 * Until a table is set it is empty, and SysHostNet returns false without opening a socket.
 */
#include "core/syshelper.h"

#include <QDebug>
#include <QGuiApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QMutex>
#include <QNetworkInterface>
#include <QProcess>
#include <QScreen>
#include <QSysInfo>
#include <QTcpSocket>

#include <atomic>

namespace {

constexpr int kDefaultProbeTimeout = 600;
constexpr int kCpuInfoWait = 30000;

// Guards probeEndpoints only; the time-out is atomic and needs no lock. A probe reads the two
// separately, so it can pair an old table with a new time-out.
QMutex probeMutex;
QVector<SysHelper::ProbeEndpoint> probeEndpoints;
std::atomic<int> probeTimeoutMs{kDefaultProbeTimeout};

// Only address literals: a host name would need a resolver, and the probe
// must never reach anything it was not configured for.
bool parseEndpoint(const QString& entry, SysHelper::ProbeEndpoint& out)
{
    QString address;
    QString port;
    if (entry.startsWith(QLatin1Char('['))) {
        // IPv6 needs brackets because its own colons would hide where the port begins. "[::1]:80"
        // has "]:" at 4, giving "::1" and "80".
        const int close = entry.indexOf(QLatin1String("]:"));
        if (close < 0)
            return false;
        address = entry.mid(1, close - 1).trimmed();
        port = entry.mid(close + 2).trimmed();
    } else {
        const int colon = entry.indexOf(QLatin1Char(':'));
        // A second colon means an IPv6 address without brackets, where address and port cannot be
        // told apart, so the entry is refused.
        if (colon < 0 || entry.indexOf(QLatin1Char(':'), colon + 1) >= 0)
            return false;
        address = entry.left(colon).trimmed();
        port = entry.mid(colon + 1).trimmed();
    }
    const QHostAddress host(address);
    if (host.isNull())
        return false;
    bool ok = false;
    const uint number = port.toUInt(&ok);
    // The range is checked before the narrowing below: 70000 would otherwise wrap to port 4464.
    if (!ok || number == 0 || number > 65535)
        return false;
    // Stored as QHostAddress writes it, since endpoints are compared by their address text. out is
    // touched only once the whole entry has passed.
    out.address = host.toString();
    out.port = quint16(number);
    return true;
}

void diagnostic(const QString& line)
{
    qDebug().noquote() << line;
}

} // namespace

QStringList SysHelper::SysBase()
{
    return {QSysInfo::buildAbi(),
            QSysInfo::buildCpuArchitecture(),
            QSysInfo::currentCpuArchitecture(),
            QSysInfo::kernelType(),
            QSysInfo::kernelVersion(),
            QSysInfo::machineHostName(),
            QSysInfo::prettyProductName(),
            QSysInfo::productType(),
            QSysInfo::productVersion()};
}

QString SysHelper::SysHost()
{
    const QString name = QHostInfo::localHostName();
    diagnostic(QStringLiteral("localHostName: ") + name);
    return name;
}

QString SysHelper::SysHostIP()
{
    QString result;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        if (!(iface.flags() & QNetworkInterface::IsRunning))
            continue;
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip == QHostAddress(QHostAddress::LocalHost))
                continue;
            const QString text = ip.toString();
            // Only 192.168. addresses count, so a machine with just a 10.x address yields an empty
            // string. The break leaves the inner loop alone: a match on a later interface replaces
            // this one.
            if (text.startsWith(QLatin1String("192.168."))) {
                result = text;
                break;
            }
        }
    }
    diagnostic(QStringLiteral("localIP: ") + result);
    return result;
}

QString SysHelper::SysHostMac()
{
    QString result;
    bool first = true;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning))
            continue;
        const QString mac = iface.hardwareAddress();
        // Keeps the greatest address in string order, so the result does not depend on the order
        // in which interfaces are listed.
        if (first || mac > result)
            result = mac;
        first = false;
    }
    diagnostic(QStringLiteral("localMac: ") + result);
    return result;
}

QString SysHelper::SysHostCPU()
{
    QProcess process;
    process.start(QStringLiteral("cat"), {QStringLiteral("/proc/cpuinfo")});
    QString output;
    // Blocks the caller: up to 30 s for the start and another 30 s for the end. On failure output
    // stays empty, and so does the result.
    if (process.waitForStarted(kCpuInfoWait)) {
        if (process.waitForFinished(kCpuInfoWait)) {
            output = QString::fromLocal8Bit(process.readAllStandardOutput());
        } else {
            process.kill();
            process.waitForFinished(1000);
        }
    }
    QString result;
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.contains(QLatin1String("model name"))) {
            // Takes the text between the first and second colon, leading space included: "model
            // name : Foo 3" gives " Foo 3".
            result = line.section(QLatin1Char(':'), 1, 1);
            break;
        }
    }
    diagnostic(QStringLiteral("localCPU: ") + result);
    return result;
}

QString SysHelper::SysHostDCard()
{
    // The adapters' descriptions live in the Windows display drivers'
    // registry keys; there is no such record here.
    const QString result;
    diagnostic(QStringLiteral("localDCard: ") + result);
    return result;
}

QList<QSize> SysHelper::SysHostScreen()
{
    QList<QSize> sizes;
    // Runs parallel to sizes: counts[i] is the number of screens measuring sizes[i]. Two 1920x1080
    // screens and one 1280x720 give two sizes with counts 2 and 1. The counts reach only the log;
    // callers get the distinct sizes.
    QList<int> counts;
    // Screens exist only under a GUI application; without one the list stays empty.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QList<QScreen*> screens = QGuiApplication::screens();
        for (QScreen* screen : screens) {
            const QSize size = screen->geometry().size();
            const int at = sizes.indexOf(size);
            if (at >= 0) {
                ++counts[at];
            } else {
                sizes.append(size);
                counts.append(1);
            }
        }
    }
    QStringList parts;
    for (int i = 0; i < sizes.size(); ++i) {
        parts << QStringLiteral("(%1像素 x %2像素) x %3个")
                     .arg(sizes[i].width())
                     .arg(sizes[i].height())
                     .arg(counts[i]);
    }
    diagnostic(QStringLiteral("ScreenDescribe: ") + parts.join(QStringLiteral("、 ")));
    return sizes;
}

bool SysHelper::SysHostNet(const QString& /*host*/)
{
    // Works on a copy, so the mutex is not held during the connection attempts and a table set
    // meanwhile applies from the next call.
    const QVector<ProbeEndpoint> table = probeTable();
    const int timeout = probeTimeout();
    for (const ProbeEndpoint& row : table) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(row.address), row.port, QIODevice::ReadWrite);
        // Blocks for up to the time-out per row: three silent endpoints at 600 ms take about 1.8
        // s.
        const bool connected = socket.waitForConnected(timeout);
        socket.abort();
        if (connected)
            return true;
    }
    return false;
}

bool SysHelper::SysConnectNet()
{
    bool online = false;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const auto flags = iface.flags();
        // Looks at interface flags alone and sends nothing, so true means a link is up, not that
        // any host answers.
        if ((flags & QNetworkInterface::IsUp) && (flags & QNetworkInterface::IsRunning)
            && !(flags & QNetworkInterface::IsLoopBack)) {
            online = true;
            break;
        }
    }
    diagnostic(QStringLiteral("connect:") + (online ? QStringLiteral("true") : QStringLiteral("false")));
    return online;
}

QVector<SysHelper::ProbeEndpoint> SysHelper::parseProbeTable(const QString& text)
{
    QVector<ProbeEndpoint> table;
    const QStringList entries = text.split(QLatin1Char(';'));
    for (const QString& raw : entries) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        ProbeEndpoint endpoint;
        if (parseEndpoint(entry, endpoint))
            table.append(endpoint);
    }
    return table;
}

void SysHelper::setProbeTable(const QVector<ProbeEndpoint>& table)
{
    QMutexLocker lock(&probeMutex);
    probeEndpoints = table;
}

QVector<SysHelper::ProbeEndpoint> SysHelper::probeTable()
{
    QMutexLocker lock(&probeMutex);
    return probeEndpoints;
}

void SysHelper::setProbeTimeout(int ms)
{
    // Zero or a negative value restores the default of 600 ms, which also keeps -1, Qt's "wait
    // forever", out of waitForConnected.
    probeTimeoutMs.store(ms > 0 ? ms : kDefaultProbeTimeout);
}

int SysHelper::probeTimeout()
{
    return probeTimeoutMs.load();
}
