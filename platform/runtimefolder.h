#pragma once

#include <QString>

// The user's private folder for sockets, locks and key files. The shared
// temporary folder will not do: another account can take a well-known name
// there first and so block or impersonate our copy.
namespace RuntimeFolder {

// $XDG_RUNTIME_DIR when it is set and private; otherwise a folder of our own
// below the temporary folder, and failing that below the home folder, made
// with access for this user only. A folder is private when it is a real
// folder (not a link), owned by this user, with no rights for anyone else.
// Empty when none can be had: nothing that needs one is then created.
QString path();

// Whether path names a private folder in the sense above.
bool isPrivate(const QString& path);

} // namespace RuntimeFolder

// A lock on a file in the runtime folder, held by one process at a time.
// The system drops it when its holder ends, however it ends, so a killed
// copy never leaves it taken.
class RuntimeLock
{
public:
    explicit RuntimeLock(const QString& name);
    ~RuntimeLock();

    RuntimeLock(const RuntimeLock&) = delete;
    RuntimeLock& operator=(const RuntimeLock&) = delete;

    // Waits until the lock is ours. False when the lock file cannot be had.
    bool acquire();
    bool release();

private:
    QString m_path;
    int m_fd = -1;
    bool m_held = false;
};
