#pragma once

#include <QString>

#include <atomic>
#include <functional>

// Files of ours that carry a name while they are written (a download before
// it is placed, a large answer as it arrives) are held with a lock for as
// long as they are in use. The lock goes with the process, so a crash leaves
// such a file without holder: that is how a leftover is told from a file
// that another copy of the program, or a job of this one, still writes.
namespace HeldFile {

// Holds the file open at fd, just made at path. False when the name no
// longer leads to it: a clean-up took it away between its making and the
// hold, and the caller makes another. Where the file system has no locks,
// the file is used unheld (and a clean-up cannot take it either).
bool hold(int fd, const QString& path);

// Removes the file at path when it is a plain file of this user that
// nobody holds; true when it was removed.
bool removeIfLeftOver(const QString& path);

// Removes every leftover in folder whose name `ours` accepts, in the folders
// below it too when deep (links are not followed). Stops early once stop is
// raised. Returns how many were removed.
int removeLeftovers(const QString& folder, bool deep, const std::function<bool(const QString& name)>& ours,
                    const std::atomic<bool>* stop = nullptr);

} // namespace HeldFile
