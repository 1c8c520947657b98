#include "core/runguard.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <signal.h>
#include <unistd.h>

namespace {

// The user id goes into the names as well: a runtime folder of our own below
// a shared temporary folder is per user anyway, but the names then also say
// whose they are.
QString perUserName(const QString& hash)
{
    return hash + QStringLiteral("_u") + QString::number(::getuid());
}

// The segment is addressed by a key file of our own naming. A segment under
// a toolkit key would bring a hidden lock semaphore of its own, taken inside
// ours; when the system hands both the same number (key files get removed
// and their inodes reused), a guard waits on itself for ever. Our lock
// already serialises every look at the segment, so the inner lock is not
// needed. Without a private folder the key stays empty and no segment is
// made: the guard then never claims to be the running copy.
QString segmentKeyFile(const QString& hash)
{
    const QString folder = RuntimeFolder::path();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/qx-runguard-") + perUserName(hash);
}

// The segment marks a running copy and says which one: the owner's process
// id and its start time (clock ticks after boot, as /proc gives it), so a
// process id used again by another program is not taken for the owner.
constexpr int kMarkSize = 8;

struct Owner
{
    quint32 pid = 0;
    quint32 started = 0;
};
static_assert(sizeof(Owner) == kMarkSize, "the owner fills the mark");

// The start time of a process, or nothing when it has gone or is only a
// zombie waiting to be collected: its mark no longer stands for a copy.
bool liveStartTime(quint32 pid, quint32* started)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold spaces and parentheses of
    // its own: the fields that follow start after the last ')'.
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Fields from the state on: state is 3, start time 22.
    if (fields.size() < 20)
        return false;
    const QByteArray state = fields.at(0);
    if (state == "Z" || state == "X" || state == "x")
        return false;
    *started = quint32(fields.at(19).toULongLong());
    return true;
}

Owner thisProcess()
{
    Owner me;
    me.pid = quint32(::getpid());
    if (!liveStartTime(me.pid, &me.started))
        me.started = 0;
    return me;
}

// Whether the copy that made the mark is gone. A process that is killed
// can keep its mark for a while after it has been collected (the system
// lets go of its memory late, and a child it forked holds the segment
// too); a new copy must not be refused for that. A mark that names no
// owner is taken as standing.
bool ownerGone(const Owner& owner)
{
    if (owner.pid == 0)
        return false;
    if (::kill(pid_t(owner.pid), 0) != 0 && errno == ESRCH)
        return true;
    quint32 started = 0;
    if (!liveStartTime(owner.pid, &started))
        return true;
    return owner.started != 0 && started != owner.started;
}

} // namespace

RunGuard::RunGuard(const QString& key)
    : guardKey(key)
    , lockKeyHash(generateKeyHash(key, QStringLiteral("_memLockKey")))
    , memoryKeyHash(generateKeyHash(key, QStringLiteral("_sharedmemKey")))
    , lockSemaphore(QStringLiteral("qx-runguard-") + perUserName(lockKeyHash))
{
    const QString keyFile = segmentKeyFile(memoryKeyHash);
    if (keyFile.isEmpty())
        return;
    sharedMemory.setNativeKey(keyFile);

    // A copy that was killed leaves its segment behind. Attaching a handle
    // of our own and dropping it again makes us the last one to detach, so
    // the system removes the stale segment before anyone looks for a copy.
    // The key file is made first: if it was cleaned away while the segment
    // stayed, a new file can get the old one's number, and create would then
    // fail on a segment nobody could find.
    lockSemaphore.acquire();
    {
        // New only: never truncate, nor follow a link someone put there.
        QFile file(keyFile);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.close();
        QSharedMemory stale;
        stale.setNativeKey(keyFile);
        if (stale.attach(QSharedMemory::ReadWrite))
            stale.detach();
    }
    lockSemaphore.release();
}

RunGuard::~RunGuard()
{
    release();
}

bool RunGuard::isAnotherRunning()
{
    if (sharedMemory.isAttached())
        return false;

    lockSemaphore.acquire();
    bool found = sharedMemory.attach(QSharedMemory::ReadWrite);
    if (found) {
        found = !markIsStale();
        sharedMemory.detach();
    }
    lockSemaphore.release();
    return found;
}

bool RunGuard::tryToRun()
{
    // Asked again while holding the mark: a second create would fail and the
    // failure path would drop the very mark this guard holds.
    if (sharedMemory.isAttached())
        return true;

    // Looking and marking are one step under the lock, so of two copies that
    // find the same stale mark only one takes it over.
    lockSemaphore.acquire();
    bool marked = false;
    if (sharedMemory.attach(QSharedMemory::ReadWrite)) {
        // The mark of a copy that is gone is taken over: the segment stays
        // while that copy's last handle goes, and would refuse us for as
        // long.
        marked = markIsStale();
        if (!marked)
            sharedMemory.detach();
    } else {
        marked = sharedMemory.create(kMarkSize, QSharedMemory::ReadWrite);
    }
    if (marked) {
        const Owner me = thisProcess();
        std::memcpy(sharedMemory.data(), &me, sizeof me);
    }
    lockSemaphore.release();
    return marked;
}

bool RunGuard::markIsStale()
{
    if (sharedMemory.size() < kMarkSize)
        return false;
    Owner owner;
    std::memcpy(&owner, sharedMemory.constData(), sizeof owner);
    return ownerGone(owner);
}

void RunGuard::release()
{
    lockSemaphore.acquire();
    if (sharedMemory.isAttached())
        sharedMemory.detach();
    lockSemaphore.release();
}

QString RunGuard::generateKeyHash(const QString& key, const QString& suffix)
{
    QByteArray data = key.toUtf8();
    data.append(suffix.toUtf8());
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}
