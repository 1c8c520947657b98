#include "filebrowser/jobs/jobdisk.h"

#include "sync/incomingfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex hookMutex;
std::function<void(const QString&)> checkpointHook;
std::function<bool(const QString&)> writeFaultHook;
std::function<bool(const QString&)> syncFaultHook;
std::function<bool(const QString&)> removeFaultHook;
std::function<int(JobDisk::SyncCall, int)> syncCallHook;

// Large enough that a copy runs at disk speed, small enough for many jobs at once.
const qint64 kChunk = 1 << 20;

// The canonical form of a path that may not exist yet: its nearest existing
// ancestor resolved, the rest appended.
QString resolved(const QString& path)
{
    QString head = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString tail;
    while (!head.isEmpty() && !QFileInfo::exists(head)) {
        const int slash = head.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return QString();
        tail.prepend(head.mid(slash));
        head = head.left(slash);
    }
    const QString canonical = QFileInfo(head).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical + tail;
}

bool fails(const std::function<bool(const QString&)>& hook, const QString& path)
{
    QMutexLocker lock(&hookMutex);
    return hook && hook(path);
}

bool writeFails(const QString& target)
{
    return fails(writeFaultHook, target);
}

int diskSync(JobDisk::SyncCall call, int fd)
{
    std::function<int(JobDisk::SyncCall, int)> hook;
    {
        QMutexLocker lock(&hookMutex);
        hook = syncCallHook;
    }
    return hook ? hook(call, fd) : JobDisk::systemSync(call, fd);
}

// Flushes what the kernel holds of a file to the disk: only then does a
// power loss leave the copy behind.
bool syncFd(int fd, const QString& path)
{
    return diskSync(JobDisk::SyncCall::File, fd) == 0 && !fails(syncFaultHook, path);
}

// The directory nearest to path that exists (path itself when it does).
QString existingAt(const QString& path)
{
    QString dir = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo::exists(dir) && dir != QLatin1String("/"))
        dir = QFileInfo(dir).absolutePath();
    return QFileInfo(dir).isDir() ? dir : QFileInfo(dir).absolutePath();
}

bool copyInto(const QString& from, const QString& to, QString* error, const std::function<bool()>& stop)
{
    if (!QDir().mkdir(to)) {
        *error = QStringLiteral("cannot create %1").arg(to);
        return false;
    }
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    // What was made here goes again on failure, and only that.
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink())
            continue;
        if (stop && stop()) {
            *error = QStringLiteral("stopped");
            QDir(to).removeRecursively();
            return false;
        }
        const QString target = to + QLatin1Char('/') + entry.fileName();
        const bool ok = entry.isDir()
            ? copyInto(entry.filePath(), target, error, stop)
            : JobDisk::copyFile(entry.filePath(), target, error, JobDisk::Durability::Written, stop);
        if (!ok) {
            QDir(to).removeRecursively();
            return false;
        }
    }
    return true;
}

// The folders above `to` that are missing (a folder the library knows may
// have no directory yet: made on another device, say), made one by one; each
// new directory and the one whose entry names it are covered.
bool makeParents(const QString& to, JobDisk::DurableWrites& writes, QString* error)
{
    QStringList missing;
    for (QString dir = QFileInfo(to).absolutePath(); !QFileInfo::exists(dir) && dir != QLatin1String("/");
         dir = QFileInfo(dir).absolutePath())
        missing.prepend(dir);
    for (const QString& dir : qAsConst(missing)) {
        writes.cover(QFileInfo(dir).absolutePath());
        if (!QDir().mkdir(dir) && !QFileInfo(dir).isDir()) {
            *error = QStringLiteral("cannot create %1").arg(dir);
            return false;
        }
        writes.cover(dir);
    }
    writes.cover(QFileInfo(to).absolutePath());
    return true;
}

// What a copy to `to` made, which did not exist before.
void removeCopy(const QString& to)
{
    if (QFileInfo(to).isDir() && !QFileInfo(to).isSymLink())
        QDir(to).removeRecursively();
    else
        QFile::remove(to);
}

// The copy of a tree or a file, not yet synced; what it made is removed on
// failure (a file copy never gave anything the name).
bool copyUnsynced(const QString& from, const QString& to, QString* error, const std::function<bool()>& stop,
                  JobDisk::DurableWrites& writes)
{
    const QFileInfo source(from);
    if (source.isSymLink()) {
        *error = QStringLiteral("%1 is a link").arg(from);
        return false;
    }
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
        *error = QStringLiteral("%1 exists").arg(to);
        return false;
    }
    if (!makeParents(to, writes, error))
        return false;
    writes.cover(to);
    return source.isDir() ? copyInto(from, to, error, stop)
                          : JobDisk::copyFile(from, to, error, JobDisk::Durability::Written, stop);
}

// Targets that a running step of any job has chosen: two jobs at once must
// never pick the same new name, since a step that did not finish removes
// its target again.
QMutex reservedMutex;
QSet<QString> reservedTargets;

} // namespace

namespace JobDisk {

QString reserveFreeName(const QString& name, const QString& targetDir, const QStringList& taken, const NameRule& rule)
{
    return reserveFreeNameAsking(
        name, targetDir, [&taken](const QString& candidate) { return taken.contains(candidate, Qt::CaseInsensitive); },
        rule);
}

QString reserveFreeNameAsking(const QString& name, const QString& targetDir,
                              const std::function<bool(const QString&)>& isTaken, const NameRule& rule)
{
    int split = -1;
    if (rule.keepSuffix)
        split = rule.baseBeforeFirstDot ? name.indexOf(QLatin1Char('.')) : name.lastIndexOf(QLatin1Char('.'));
    const QString base = split > 0 ? name.left(split) : name;
    const int lastDot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = split > 0 ? name.mid(lastDot) : QString();
    const QString dir = targetDir + QLatin1Char('/');
    QMutexLocker lock(&reservedMutex);
    QString candidate = name;
    for (int n = 1;; ++n) {
        // The library is asked without the lock: a read that waits for the
        // database must not hold up every other job's (and a rename's)
        // choice of a name.
        lock.unlock();
        const bool inLibrary = isTaken(candidate);
        lock.relock();
        if (!inLibrary && !QFileInfo::exists(dir + candidate) && !reservedTargets.contains(dir + candidate))
            break;
        candidate = QStringLiteral("%1-%2%3").arg(base).arg(n).arg(suffix);
        if (rule.maxLength > 0 && candidate.size() > rule.maxLength)
            break;
    }
    reservedTargets.insert(dir + candidate);
    return candidate;
}

void releaseName(const QString& target)
{
    QMutexLocker lock(&reservedMutex);
    reservedTargets.remove(target);
}

bool isStrictlyBelow(const QString& base, const QString& path)
{
    const QString root = resolved(base);
    const QString target = resolved(path);
    return !root.isEmpty() && !target.isEmpty() && target.startsWith(root + QLatin1Char('/'));
}

bool removeBelow(const QString& myFolder, const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (!isStrictlyBelow(myFolder, path) || fails(removeFaultHook, path))
        return false;
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

bool copyFile(const QString& from, const QString& to, QString* error, Durability durability,
              const std::function<bool()>& stop)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(from, in.errorString());
        return false;
    }
    // An existing file is never replaced: free names are chosen beforehand,
    // and a clash found now means someone else put it there.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
        *error = QStringLiteral("cannot write %1: it exists").arg(to);
        return false;
    }
    // The bytes go to a file without a name (or a hidden one) beside the
    // target, and take the name only once they are all there: a copy that is
    // stopped, fails or is cut off with the process never has it.
    const IncomingFile::Ptr bytes = IncomingFile::create(QFileInfo(to).absolutePath());
    if (!bytes) {
        *error = QStringLiteral("cannot write %1").arg(to);
        return false;
    }
    QFile& out = bytes->file();
    const qint64 expected = in.size();
    qint64 written = 0;
    bool ok = !writeFails(to);
    // Asked after each chunk: a large file on a slow disk gives way at once.
    bool halted = false;
    const auto goOn = [&] {
        checkpoint(QStringLiteral("copying"));
        halted = stop && stop();
        return !halted;
    };
    // The kernel copies without a round trip through this process where it
    // can (and shares blocks where the file system allows); anything else
    // goes through a buffer.
    QString why;
    while (ok && written < expected && (written == 0 || goOn())) {
        const ssize_t n = ::copy_file_range(in.handle(), nullptr, out.handle(), nullptr,
                                            size_t(qMin(kChunk, expected - written)), 0);
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || errno == EIO)) {
            // Not a kernel that cannot do it: a disk refused, no buffer helps.
            why = QString::fromLocal8Bit(std::strerror(errno));
            ok = false;
        }
        if (n <= 0)
            break;
        written += n;
    }
    if (ok && !halted && written < expected && in.seek(written) && out.seek(written)) {
        QByteArray buffer;
        while (ok && written < expected && (written == 0 || goOn())) {
            buffer = in.read(kChunk);
            if (buffer.isEmpty())
                break;
            ok = out.write(buffer) == buffer.size();
            written += buffer.size();
        }
    }
    if (halted) {
        *error = QStringLiteral("stopped");
        return false;
    }
    ok = ok && out.flush() && in.error() == QFile::NoError && written == expected;
    if (!ok) {
        if (why.isEmpty() && out.error() != QFile::NoError)
            why = out.errorString();
        if (why.isEmpty() && in.error() != QFile::NoError)
            why = in.errorString();
        if (why.isEmpty())
            why = QStringLiteral("%1 of %2 bytes written").arg(written).arg(expected);
        *error = QStringLiteral("copy of %1 failed: %2").arg(from, why);
        return false;
    }
    // On the disk before anyone relies on it: a move removes the source next.
    if (durability == Durability::Synced && !syncFd(out.handle(), to)) {
        *error = QStringLiteral("cannot sync %1 to the disk").arg(to);
        return false;
    }
    switch (bytes->placeAt(to)) {
    case IncomingFile::Placed::Yes:
        break;
    case IncomingFile::Placed::NameTaken:
        *error = QStringLiteral("cannot write %1: it exists").arg(to);
        return false;
    case IncomingFile::Placed::Failed:
        *error = QStringLiteral("cannot write %1").arg(to);
        return false;
    }
    checkpoint(QStringLiteral("copy"));
    return true;
}

bool lacksSpace(const QString& path, qint64 bytes, QString* mountPoint)
{
    QString existing = QFileInfo(path).absoluteFilePath();
    while (!existing.isEmpty() && !QFileInfo::exists(existing) && existing != QLatin1String("/"))
        existing = QFileInfo(existing).absolutePath();
    const QStorageInfo volume(existing);
    if (mountPoint)
        *mountPoint = volume.rootPath();
    return volume.isValid() && volume.bytesAvailable() < bytes;
}

DurableWrites::~DurableWrites()
{
    clear();
}

void DurableWrites::cover(const QString& path)
{
    m_paths << path;
    const QString dir = existingAt(path);
    struct stat info;
    if (::stat(QFile::encodeName(dir).constData(), &info) != 0 || m_fileSystems.contains(quint64(info.st_dev)))
        return;
    // Opened before the writes: syncfs reports the disk's failures to take
    // what was written since then.
    m_fileSystems.insert(quint64(info.st_dev),
                         ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool DurableWrites::sync(QString* error)
{
    // One sync of the whole file system: it writes out every file and
    // directory entry of the copies at once, at the cost of a sync per file
    // system instead of one per file.
    for (auto it = m_fileSystems.cbegin(); it != m_fileSystems.cend(); ++it) {
        if (it.value() < 0 || diskSync(SyncCall::FileSystem, it.value()) != 0) {
            *error = QStringLiteral("cannot sync %1 to the disk").arg(m_paths.value(0));
            return false;
        }
    }
    for (const QString& path : qAsConst(m_paths)) {
        if (fails(syncFaultHook, path)) {
            *error = QStringLiteral("cannot sync %1 to the disk").arg(path);
            return false;
        }
    }
    return true;
}

void DurableWrites::clear()
{
    for (int fd : qAsConst(m_fileSystems)) {
        if (fd >= 0)
            ::close(fd);
    }
    m_fileSystems.clear();
    m_paths.clear();
}

bool copyTree(const QString& myFolder, const QString& from, const QString& to, QString* error,
              const std::function<bool()>& stop, DurableWrites& writes)
{
    if (!isStrictlyBelow(myFolder, to)) {
        *error = QStringLiteral("%1 is outside the library").arg(to);
        return false;
    }
    return copyUnsynced(from, to, error, stop, writes);
}

bool copyTreeOut(const QString& from, const QString& to, QString* error, const std::function<bool()>& stop)
{
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
        *error = QStringLiteral("%1 exists").arg(to);
        return false;
    }
    // A folder is made under a hidden name and takes its own once everything
    // in it is there, as each file does.
    const QFileInfo source(from);
    const bool tree = source.isDir() && !source.isSymLink();
    const QString made = tree ? partName(QFileInfo(to).absolutePath()) : to;
    DurableWrites writes;
    if (!copyUnsynced(from, made, error, stop, writes))
        return false;
    bool taken = false;
    if (tree && !renameWithoutReplacing(made, to, &taken)) {
        *error = taken ? QStringLiteral("%1 exists").arg(to) : QStringLiteral("cannot name %1").arg(to);
        removeCopy(made);
        return false;
    }
    if (writes.sync(error))
        return true;
    removeCopy(to);
    return false;
}

bool isWritableFolder(const QString& dir)
{
    const QFileInfo info(dir);
    return info.isDir() && info.isWritable() && !writeFails(dir + QLatin1Char('/'));
}

void setCheckpointHook(std::function<void(const QString&)> hook)
{
    QMutexLocker lock(&hookMutex);
    checkpointHook = std::move(hook);
}

void setWriteFaultHook(std::function<bool(const QString&)> hook)
{
    QMutexLocker lock(&hookMutex);
    writeFaultHook = std::move(hook);
}

void setSyncFaultHook(std::function<bool(const QString&)> hook)
{
    QMutexLocker lock(&hookMutex);
    syncFaultHook = std::move(hook);
}

void setRemoveFaultHook(std::function<bool(const QString&)> hook)
{
    QMutexLocker lock(&hookMutex);
    removeFaultHook = std::move(hook);
}

int systemSync(SyncCall call, int fd)
{
    return call == SyncCall::File ? ::fsync(fd) : ::syncfs(fd);
}

void setSyncCallHook(std::function<int(SyncCall, int)> hook)
{
    QMutexLocker lock(&hookMutex);
    syncCallHook = std::move(hook);
}

void checkpoint(const QString& point)
{
    std::function<void(const QString&)> hook;
    {
        QMutexLocker lock(&hookMutex);
        hook = checkpointHook;
    }
    if (hook)
        hook(point);
}

} // namespace JobDisk
