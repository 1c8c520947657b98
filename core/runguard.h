#pragma once

#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

// Refuses a second copy of a program for the same user: a small shared-memory
// segment marks the running copy, and a system semaphore makes every look at
// that segment one step at a time across processes. Needs no application
// object, so it can be the first thing main() does.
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
    const QString guardKey;
    const QString lockKeyHash;
    const QString memoryKeyHash;

    QSharedMemory sharedMemory;
    QSystemSemaphore lockSemaphore;
};
