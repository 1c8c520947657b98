#include "core/heldfile.h"

#include <QDirIterator>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the name still leads to the file open at fd.
bool nameLeadsTo(int fd, const QByteArray& name)
{
    struct stat open;
    struct stat named;
    return ::fstat(fd, &open) == 0 && ::lstat(name.constData(), &named) == 0 && sameFile(open, named);
}

} // namespace

bool HeldFile::hold(int fd, const QString& path)
{
    // Waited for: a clean-up holds a file only for the moment it takes to
    // look at its name and remove it.
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    return nameLeadsTo(fd, QFile::encodeName(path));
}

bool HeldFile::removeIfLeftOver(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // Without following a link: a link of that name leads to a file that is
    // nobody's leftover. Non-blocking, for a name that is a pipe.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat st;
    // A file system without locks answers with an error too: kept, since
    // nobody can tell whether it is in use.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Held now, so nobody starts on it; the name is looked at again in
        // case it was given to another file meanwhile.
        removed = nameLeadsTo(fd, name) && ::unlink(name.constData()) == 0;
    }
    ::close(fd);
    return removed;
}

int HeldFile::removeLeftovers(const QString& folder, bool deep, const std::function<bool(const QString& name)>& ours,
                              const std::atomic<bool>* stop)
{
    if (folder.isEmpty())
        return 0;
    int removed = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    deep ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext() && !(stop && stop->load())) {
        it.next();
        if (ours(it.fileName()) && removeIfLeftOver(it.filePath()))
            ++removed;
    }
    return removed;
}
