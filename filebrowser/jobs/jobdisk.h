#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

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

// Writes made durable together: one sync of each file system they went to
// once all are written, instead of one per file. Once sync() returned true
// the bytes are on the disk, and so are the directory entries that lead to
// them, new directories and their parents included.
class DurableWrites
{
public:
    DurableWrites() = default;
    ~DurableWrites();
    DurableWrites(const DurableWrites&) = delete;
    DurableWrites& operator=(const DurableWrites&) = delete;

    // Before anything is written at path (which need not exist yet): a
    // failure of the disk to take what is written from then on is reported
    // by sync().
    void cover(const QString& path);
    // False, with error saying which, when a file system could not be synced.
    bool sync(QString* error);
    void clear();

private:
    QStringList m_paths;
    QHash<quint64, int> m_fileSystems; // device -> an open directory on it
};

// Copies a directory tree to a new directory `to` (which must not exist),
// or a single file to a new file, creating the folders above `to` that are
// missing. Each file's byte count is checked against its source; the copy
// is durable once `writes` is synced. On any failure what was made is
// removed again and error says why. Symbolic links are not followed.
// `stop`, asked before each file of a tree and within each file, gives the
// copy up (a failure like any other).
bool copyTree(const QString& myFolder, const QString& from, const QString& to, QString* error,
              const std::function<bool()>& stop, DurableWrites& writes);
// Whether a copy must be on the disk before the call returns: a move's copy
// must (its source goes next); an import's need not, its source stays.
enum class Durability { Synced, Written };
// The bytes are written under no name (or a hidden one) beside `to`, which
// they take only once they are all there; nothing at `to` is replaced.
// `stop`, asked after each chunk, gives the copy up (nothing is left).
bool copyFile(const QString& from, const QString& to, QString* error, Durability durability = Durability::Synced,
              const std::function<bool()>& stop = {});
// The same to a new place anywhere (a folder the user chose outside the
// library, say), on the disk when it returns true: no link is followed, so
// nothing outside the source tree comes along; on failure what was made is
// removed again.
bool copyTreeOut(const QString& from, const QString& to, QString* error, const std::function<bool()>& stop = {});
// Whether new entries can be made in dir (the write fault hook has its say).
bool isWritableFolder(const QString& dir);

// Whether the file system holding path (or its nearest existing ancestor)
// has less than bytes left for this user: a write that failed there ran out
// of room. Also says where that file system is mounted.
bool lacksSpace(const QString& path, qint64 bytes, QString* mountPoint = nullptr);

// How a free name is made from a wanted one: the wanted name itself, then
// "<base>-1<suffix>", "<base>-2<suffix>", ...
struct NameRule {
    bool keepSuffix = true;           // files keep their suffix; folders number the whole name
    bool baseBeforeFirstDot = false;  // "a.b.pdf" numbers as "a-1.pdf" instead of "a.b-1.pdf"
    int maxLength = 0;                // > 0: the search stops at the first candidate longer than this
};

// A name not used in targetDir on disk, in `taken` (the library's names
// there, compared without case) or by a step of another running job. The
// name is held until releaseName(targetDir + "/" + name). With a maxLength
// the candidate that first passes it is returned as it is, used or not: a
// copy that must not overwrite then fails on it instead of growing names.
QString reserveFreeName(const QString& name, const QString& targetDir, const QStringList& taken,
                        const NameRule& rule = NameRule());
// The same with the library asked name by name (isTaken), for a folder too
// large to list for every entry.
QString reserveFreeNameAsking(const QString& name, const QString& targetDir,
                              const std::function<bool(const QString& name)>& isTaken,
                              const NameRule& rule = NameRule());
void releaseName(const QString& target);

// The system calls that put what was written on the disk: fsync of one
// file, syncfs of the file system a directory lies on. Every sync of the
// jobs is made through systemSync, or through the hook in its place when a
// test set one: the hook sees each call as it is made (and passes it on to
// systemSync), or fails it as a disk would (-1 with errno set).
enum class SyncCall { File, FileSystem };
int systemSync(SyncCall call, int fd);
void setSyncCallHook(std::function<int(SyncCall call, int fd)> hook);

// Points a running job passes where a crash would leave work half done
// ("copying" after each chunk of a file, "copy" once it is whole...), and
// ways to make writes, syncs to the disk and removals fail; only tests set
// them.
void setCheckpointHook(std::function<void(const QString& point)> hook);
void setWriteFaultHook(std::function<bool(const QString& target)> hook);
void setSyncFaultHook(std::function<bool(const QString& path)> hook);
void setRemoveFaultHook(std::function<bool(const QString& path)> hook);
void checkpoint(const QString& point);

} // namespace JobDisk
