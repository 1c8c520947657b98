#include "core/runguard.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QUuid>
#include <QtTest>

#include <memory>

#include <signal.h>

namespace {

const int kWaitMs = 15000;

// A fresh key per test, so a guard left over from an earlier failed run can
// never decide a later result.
QString freshKey(const char* tag)
{
    return QStringLiteral("qx-test-%1-%2")
        .arg(QLatin1String(tag), QUuid::createUuid().toString(QUuid::Id128));
}

// The helper program holding a guard in a process of its own.
class Holder
{
public:
    explicit Holder(const QString& key, const QStringList& more = {})
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(RUNGUARD_HOLDER), QStringList{key} + more);
    }

    ~Holder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kWaitMs);
        }
    }

    // The holder's "another=.. run=.." line, empty if it never came.
    QString report()
    {
        if (!m_process.waitForStarted(kWaitMs))
            return QString();
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(kWaitMs))
                return QString();
        }
        return QString::fromLatin1(m_process.readLine()).trimmed();
    }

    // Ends the holder the normal way: its guard is destroyed and released.
    bool quit()
    {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(kWaitMs) && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == 0;
    }

    // Ends it without a chance to release anything.
    bool killHard()
    {
        m_process.kill();
        return m_process.waitForFinished(kWaitMs);
    }

private:
    QProcess m_process;
};

const QString kMarked = QStringLiteral("another=0 run=1");
const QString kRefused = QStringLiteral("another=1 run=0");

} // namespace

class TestRunGuard : public QObject
{
    Q_OBJECT

private slots:
    void generateKeyHash_data();
    void generateKeyHash();

    void firstStartRuns();
    void secondProcessRefusedUntilFirstEnds();
    void differentKeysIndependent();
    void markedGuardSeesNoOther();
    void recoversAfterHolderKilled();
    void markOfAnEndedCopyRefusesNoOne();
};

void TestRunGuard::generateKeyHash_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QString() << QString() << QByteArray();
    QTest::newRow("lock key") << QStringLiteral("abc") << QStringLiteral("_memLockKey")
                              << QByteArray("abc_memLockKey");
    QTest::newRow("memory key") << QStringLiteral("Kestravine") << QStringLiteral("_sharedmemKey")
                                << QByteArray("Kestravine_sharedmemKey");
    QTest::newRow("non-ASCII key is hashed as UTF-8")
        << QStringLiteral("扫描") << QStringLiteral("_memLockKey")
        << QByteArray("\xe6\x89\xab\xe6\x8f\x8f_memLockKey");
}

void TestRunGuard::generateKeyHash()
{
    QFETCH(QString, key);
    QFETCH(QString, suffix);
    QFETCH(QByteArray, bytes);

    const QString hash = RunGuard::generateKeyHash(key, suffix);
    QCOMPARE(hash, QString::fromLatin1(
                       QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$")).match(hash).hasMatch());
    if (bytes.isEmpty())
        QCOMPARE(hash, QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
}

void TestRunGuard::firstStartRuns()
{
    Holder holder(freshKey("first"));
    QCOMPARE(holder.report(), kMarked);
    QVERIFY(holder.quit());
}

void TestRunGuard::secondProcessRefusedUntilFirstEnds()
{
    const QString key = freshKey("second");
    Holder first(key);
    QCOMPARE(first.report(), kMarked);

    {
        Holder second(key);
        QCOMPARE(second.report(), kRefused);
        QVERIFY(second.quit());
    }

    // A guard in this process is yet another copy.
    RunGuard guard(key);
    QVERIFY(guard.isAnotherRunning());
    QVERIFY(!guard.tryToRun());
    // A refused guard has let go of everything: the first copy is still seen.
    QVERIFY(guard.isAnotherRunning());

    QVERIFY(first.quit());
    QVERIFY(!guard.isAnotherRunning());
    QVERIFY(guard.tryToRun());

    // Now this process holds the mark; a newcomer is refused.
    Holder third(key);
    QCOMPARE(third.report(), kRefused);
    QVERIFY(third.quit());

    guard.release();
    Holder fourth(key);
    QCOMPARE(fourth.report(), kMarked);
    QVERIFY(fourth.quit());
}

void TestRunGuard::differentKeysIndependent()
{
    const QString keyA = freshKey("a");
    const QString keyB = freshKey("b");
    Holder a(keyA);
    QCOMPARE(a.report(), kMarked);
    Holder b(keyB);
    QCOMPARE(b.report(), kMarked);

    RunGuard guardA(keyA);
    RunGuard guardB(keyB);
    QVERIFY(guardA.isAnotherRunning());
    QVERIFY(guardB.isAnotherRunning());

    QVERIFY(a.quit());
    QVERIFY(!guardA.isAnotherRunning());
    QVERIFY(guardB.isAnotherRunning());
    QVERIFY(b.quit());
}

void TestRunGuard::markedGuardSeesNoOther()
{
    const QString key = freshKey("marked");
    auto guard = std::make_unique<RunGuard>(key);
    QVERIFY(guard->tryToRun());
    QVERIFY(!guard->isAnotherRunning());
    // Asking twice keeps the mark.
    QVERIFY(guard->tryToRun());
    QVERIFY(!guard->isAnotherRunning());

    RunGuard other(key);
    QVERIFY(other.isAnotherRunning());

    // Destroying the marked guard frees the key.
    guard.reset();
    QVERIFY(!other.isAnotherRunning());
    QVERIFY(other.tryToRun());
}

void TestRunGuard::recoversAfterHolderKilled()
{
    const QString key = freshKey("killed");
    {
        Holder holder(key);
        QCOMPARE(holder.report(), kMarked);
        QVERIFY(holder.killHard());
    }

    // The killed copy's segment is still there; the very first attempt of
    // the next start must not be refused because of it.
    Holder next(key);
    QCOMPARE(next.report(), kMarked);
    QVERIFY(next.quit());

    RunGuard guard(key);
    QVERIFY(guard.tryToRun());
}

// The copy that marked the segment is killed and collected, but its segment
// is still held (here by a child it forked; a dying process's memory can
// also go late): the next start runs at once, and its mark refuses the
// copies after it until it ends.
void TestRunGuard::markOfAnEndedCopyRefusesNoOne()
{
    const QString key = freshKey("ended");
    qint64 keeperPid = 0;
    const auto endKeeper = qScopeGuard([&keeperPid] {
        if (keeperPid > 0)
            ::kill(pid_t(keeperPid), SIGKILL);
    });
    {
        Holder holder(key, {QStringLiteral("keeper")});
        const QString line = holder.report();
        QVERIFY2(line.startsWith(kMarked + QStringLiteral(" keeper=")), qPrintable(line));
        keeperPid = line.section(QLatin1Char('='), -1).toLongLong();
        QVERIFY(keeperPid > 0);
        QVERIFY(holder.killHard());
    }
    QCOMPARE(::kill(pid_t(keeperPid), 0), 0);

    for (int round = 0; round < 3; ++round) {
        Holder next(key);
        QCOMPARE(next.report(), kMarked);
        Holder another(key);
        QCOMPARE(another.report(), kRefused);
        QVERIFY(another.quit());
        RunGuard here(key);
        QVERIFY(here.isAnotherRunning());
        QVERIFY(!here.tryToRun());
        // Ended every other way in turn.
        if (round % 2 == 0)
            QVERIFY(next.killHard());
        else
            QVERIFY(next.quit());
    }

    RunGuard guard(key);
    QVERIFY(!guard.isAnotherRunning());
    QVERIFY(guard.tryToRun());
}

QTEST_GUILESS_MAIN(TestRunGuard)
#include "tst_runguard.moc"
