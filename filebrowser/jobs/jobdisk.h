#pragma once

#include <QString>

#include <functional>

// The disk side of the file jobs. Every path a job creates, copies into or
// deletes is checked to lie strictly below the user's "My Folder" first:
// names come from the cloud and from other devices, and a path that
// resolves elsewhere must never be written or removed.
namespace JobDisk {

// Whether path (existing or not) lies strictly below base once links and
// "." / ".." are resolved.
bool isStrictlyBelow(const QString& base, const QString& path);

// Removes a file or a directory with everything in it; a path that is
// already gone counts as removed. Refused (false) outside myFolder.
bool removeBelow(const QString& myFolder, const QString& path);

// Copies a directory tree to a new directory `to` (which must not exist),
// or a single file to a new file. Each file's byte count is checked against
// its source; on any failure what was made is removed again and error says
// why. Symbolic links are not followed.
bool copyTree(const QString& myFolder, const QString& from, const QString& to, QString* error);
bool copyFile(const QString& from, const QString& to, QString* error);

// Points a running job passes where a crash would leave work half done, and
// a way to make writes fail; only tests set them.
void setCheckpointHook(std::function<void(const QString& point)> hook);
void setWriteFaultHook(std::function<bool(const QString& target)> hook);
void checkpoint(const QString& point);

} // namespace JobDisk
