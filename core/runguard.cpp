#include "core/runguard.h"

#include <QCryptographicHash>
#include <QFile>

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

// The segment only marks a running copy; its content is never used.
constexpr int kMarkSize = 8;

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
    const bool found = sharedMemory.attach(QSharedMemory::ReadWrite);
    if (found)
        sharedMemory.detach();
    lockSemaphore.release();
    return found;
}

bool RunGuard::tryToRun()
{
    // Asked again while holding the mark: a second create would fail and the
    // failure path would drop the very mark this guard holds.
    if (sharedMemory.isAttached())
        return true;
    if (isAnotherRunning())
        return false;

    lockSemaphore.acquire();
    const bool created = sharedMemory.create(kMarkSize, QSharedMemory::ReadWrite);
    lockSemaphore.release();
    if (!created) {
        release();
        return false;
    }
    return true;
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
