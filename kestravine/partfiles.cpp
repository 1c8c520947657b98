#include "kestravine/partfiles.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PartFiles {

namespace {

const char kPrefix[] = ".kestravine-";
const char kSuffix[] = ".part";

int lockRetrying(int fd, int operation)
{
    int result = 0;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

} // namespace

QString nameTemplate()
{
    return QLatin1String(kPrefix) + QStringLiteral("XXXXXX") + QLatin1String(kSuffix);
}

bool isPartName(const QString& fileName)
{
    return fileName.size() > int(sizeof kPrefix + sizeof kSuffix - 2) && fileName.startsWith(QLatin1String(kPrefix))
           && fileName.endsWith(QLatin1String(kSuffix));
}

Hold hold(int fd)
{
    // A descriptor of its own: the lock stays while the page waits for its
    // name, after the writer's file object has been closed.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return Hold(new int(-1)); // written unheld rather than not at all
    // A clean-up that took the file first holds it while it removes it: the
    // lock is had once it is done, on a file that has no name any more.
    const bool locked = lockRetrying(own, LOCK_EX) == 0;
    struct stat st;
    if (locked && ::fstat(own, &st) == 0 && st.st_nlink == 0) {
        ::close(own);
        return Hold();
    }
    return Hold(new int(own), [](const int* held) {
        if (*held >= 0)
            ::close(*held);
        delete held;
    });
}

int removeAbandoned(const QString& folder)
{
    if (folder.isEmpty())
        return 0;
    const QDir dir(folder);
    int removed = 0;
    const QStringList names = dir.entryList({QLatin1String(kPrefix) + QLatin1Char('*') + QLatin1String(kSuffix)},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!isPartName(name))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held;
        struct stat named;
        // Held while it goes, so that a writer that made it a moment ago
        // learns it is gone; and only the very file that was held.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && lockRetrying(fd, LOCK_EX | LOCK_NB) == 0
            && ::lstat(path.constData(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino
            && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace PartFiles
