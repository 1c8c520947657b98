#pragma once

#include "platform/runtimefolder.h"

#include <QSharedMemory>
#include <QString>

// Refuses a second copy of a program for the same user: a small shared-memory
// segment marks the running copy and names its process, and a lock makes
// every look at that segment one step at a time across processes. A mark
// whose process has ended refuses no one. Both are named by files in the user's
// private runtime folder. Needs no application object, so it can be the first
// thing main() does.
class RunGuard
{
public:
    explicit RunGuard(const QString& key);
    ~RunGuard();

    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    bool isAnotherRunning();
    bool tryToRun();
    void release();

    // SHA-1 of the UTF-8 bytes of key followed by those of suffix, as 40
    // lower-case hexadecimal digits.
    static QString generateKeyHash(const QString& key, const QString& suffix);

private:
    // With the segment attached and the lock held: whether the copy that
    // marked it has ended.
    bool markIsStale();

    const QString guardKey;
    const QString lockKeyHash;
    const QString memoryKeyHash;

    QSharedMemory sharedMemory;
    // Serialises every look at the segment; a file lock rather than a system
    // semaphore, whose key file the toolkit would put in the shared temporary
    // folder.
    RuntimeLock lockSemaphore;
};
