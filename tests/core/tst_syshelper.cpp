/*
 * Tests SysHelper's reachability probe, the parser for its table, and the facts it reports about
 * system and screens. The probe cases open real listeners on the loopback address, pass their
 * ports on as the table, and then count the connections on each listener to learn which rows were
 * tried. Table and timeout are shared state set through static calls, so init() resets them before
 * every case and cleanupTestCase() empties the table at the end.
 */
#include "core/syshelper.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Turns the rows into "address|port" strings, so QCOMPARE can compare whole lists, order included,
// and print the first difference.
QStringList render(const QVector<SysHelper::ProbeEndpoint>& table)
{
    QStringList out;
    for (const auto& row : table)
        out << row.address + QLatin1Char('|') + QString::number(row.port);
    return out;
}

// How many connections reached the listener, waiting briefly for any that
// the kernel accepted but the server has not picked up yet.
int connectionsSeen(QTcpServer& server)
{
    int count = 0;
    // Ends once 150 ms pass without a new connection. A closed listener cannot wait and yields
    // false at once, so it adds no delay.
    while (server.hasPendingConnections() || server.waitForNewConnection(150)) {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            ++count;
            s->deleteLater();
        }
    }
    return count;
}

} // namespace

class TestSysHelper : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void parseProbeTable_data();
    void parseProbeTable();

    void probe_data();
    void probe();

    void baseFacts();
    void screens();
};

void TestSysHelper::init()
{
    SysHelper::setProbeTable({});
    SysHelper::setProbeTimeout(600);
}

void TestSysHelper::cleanupTestCase()
{
    SysHelper::setProbeTable({});
}

void TestSysHelper::parseProbeTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("rows in order") << "127.0.0.2:53;127.0.0.1:443;127.0.0.2:80"
                                   << QStringList{"127.0.0.2|53", "127.0.0.1|443", "127.0.0.2|80"};
    QTest::newRow("spaces around parts") << " 127.0.0.1 : 80 ;  127.0.0.1:443 ; "
                                         << QStringList{"127.0.0.1|80", "127.0.0.1|443"};
    // Ports must lie in 1 to 65535. The values 0, 65536, "http", the missing one and -1 drop their
    // own row, and the good last row survives.
    QTest::newRow("bad ports dropped")
        << "127.0.0.1:0;127.0.0.1:65536;127.0.0.1:http;127.0.0.1:;127.0.0.1:-1;127.0.0.1:53"
        << QStringList{"127.0.0.1|53"};
    QTest::newRow("missing colon") << "127.0.0.1;127.0.0.1:80" << QStringList{"127.0.0.1|80"};
    // Only literal addresses are accepted; even "localhost" is refused.
    QTest::newRow("host names refused") << "localhost:53;probe.invalid:80" << QStringList();
    // An IPv6 address needs brackets to set it apart from the port. They are stripped in the
    // result, and the unbracketed "::1:53" is dropped.
    QTest::newRow("bracketed IPv6") << "[::1]:443;::1:53" << QStringList{"::1|443"};
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("only separators") << " ; ;" << QStringList();
}

void TestSysHelper::parseProbeTable()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(render(SysHelper::parseProbeTable(text)), expected);
}

void TestSysHelper::probe_data()
{
    // One entry per table row: true = a listener answers there.
    QTest::addColumn<QVector<bool>>("rows");
    QTest::addColumn<bool>("reachable");

    QTest::newRow("first row answers") << QVector<bool>{true, true, true} << true;
    QTest::newRow("later row answers") << QVector<bool>{false, false, true, true} << true;
    // Rows 4, 6 and 8 answer, counted from 0; the probe must stop at row 4.
    QTest::newRow("only web ports answer")
        << QVector<bool>{false, false, false, false, true, false, true, false, true} << true;
    QTest::newRow("nothing answers") << QVector<bool>{false, false, false} << false;
    QTest::newRow("empty table") << QVector<bool>{} << false;
}

void TestSysHelper::probe()
{
    QFETCH(QVector<bool>, rows);
    QFETCH(bool, reachable);

    // Keeps the listeners alive until their connections have been counted at the end of the case.
    std::vector<std::unique_ptr<QTcpServer>> servers;
    QVector<SysHelper::ProbeEndpoint> table;
    for (bool open : rows) {
        auto server = std::make_unique<QTcpServer>();
        // Port 0 lets the system choose a free port, so parallel runs do not collide.
        QVERIFY(server->listen(QHostAddress::LocalHost, 0));
        // The port is read before a possible close(), after which serverPort() would return 0.
        table.append({QStringLiteral("127.0.0.1"), server->serverPort()});
        // A port we just held and let go: nothing listens there now.
        if (!open)
            server->close();
        servers.push_back(std::move(server));
    }
    SysHelper::setProbeTable(table);

    // The .invalid domain never resolves, so a true result can only come from the table.
    QCOMPARE(SysHelper::SysHostNet(QStringLiteral("www.example.invalid")), reachable);

    // Only the first answering row may have been tried among the open ones.
    const int firstOpen = rows.indexOf(true);
    // For {false, false, true, true} firstOpen is 2: listener 2 must have seen one connection and
    // listener 3 none. With no open row it is -1 and every row is skipped.
    for (int i = 0; i < rows.size(); ++i) {
        if (!rows[i])
            continue;
        QCOMPARE(connectionsSeen(*servers[size_t(i)]), i == firstOpen ? 1 : 0);
    }
}

void TestSysHelper::baseFacts()
{
    const QStringList facts = SysHelper::SysBase();
    // The facts are read by position, so the size and the index of each entry are part of the
    // contract.
    QCOMPARE(facts.size(), 9);
    QCOMPARE(facts.at(2), QSysInfo::currentCpuArchitecture());
    QCOMPARE(facts.at(5), QSysInfo::machineHostName());
    QCOMPARE(facts.at(7), QSysInfo::productType());
    QCOMPARE(facts.at(8), QSysInfo::productVersion());
}

void TestSysHelper::screens()
{
    // The offscreen platform has a single screen.
    const QList<QSize> sizes = SysHelper::SysHostScreen();
    QCOMPARE(sizes.size(), 1);
    QCOMPARE(sizes.first(), QGuiApplication::primaryScreen()->geometry().size());
}

QTEST_MAIN(TestSysHelper)
#include "tst_syshelper.moc"
