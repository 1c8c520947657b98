#include "sync/incomingfile.h"

#include "core/heldfile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Narrowed by the umask, as for any file the program makes.
constexpr mode_t kMode = 0666;
// The name of the bytes where the file system has no unnamed files.
constexpr char kHiddenPrefix[] = ".download-";
constexpr char kHiddenSuffix[] = ".part";

bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// A new file under a hidden name in dir, which the library's listings leave
// out; -1 when none can be made there.
int openHidden(const QByteArray& dir, int flags, QByteArray* name)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        *name = QFile::encodeName(partName(QFile::decodeName(dir)));
        const int fd = ::open(name->constData(), O_CREAT | O_EXCL | O_CLOEXEC | flags, kMode);
        if (fd < 0 && errno != EEXIST)
            break;
        if (fd < 0)
            continue;
        // Held while it is written: a crash drops the hold, and the next
        // start tells the leftover from a file another copy still writes.
        // Not held in time: a clean-up took the name away, and it is not
        // ours to remove.
        if (HeldFile::hold(fd, QFile::decodeName(*name)))
            return fd;
        ::close(fd);
    }
    name->clear();
    return -1;
}

} // namespace

QString partName(const QString& directory)
{
    return directory + QLatin1Char('/') + QLatin1String(kHiddenPrefix) + QUuid::createUuid().toString(QUuid::Id128)
        + QLatin1String(kHiddenSuffix);
}

bool renameWithoutReplacing(const QString& from, const QString& to, bool* taken)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    *taken = false;
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    *taken = errno == EEXIST;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that kind of rename: a second name, which is
    // never given over anything, then the first one goes.
    if (::link(source.constData(), target.constData()) != 0) {
        *taken = errno == EEXIST;
        return false;
    }
    ::unlink(source.constData());
    return true;
}

IncomingFile::Ptr IncomingFile::create(const QString& directory, bool unnamed)
{
    Ptr made(new IncomingFile);
    const QByteArray dir = QFile::encodeName(directory);
    if (unnamed)
        made->m_fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, kMode);
    // A file system without unnamed files: a hidden name until the bytes
    // are placed.
    if (made->m_fd < 0)
        made->m_fd = openHidden(dir, O_RDWR, &made->m_hiddenName);
    if (made->m_fd < 0 || !made->m_file.open(made->m_fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return {};
    return made;
}

IncomingFile::~IncomingFile()
{
    m_file.close();
    // Gone before the hold ends, so no clean-up looks at it meanwhile.
    if (!m_hiddenName.isEmpty())
        ::unlink(m_hiddenName.constData());
    if (m_fd >= 0)
        ::close(m_fd);
}

bool IncomingFile::isHiddenName(const QString& name)
{
    static const QRegularExpression hidden(QStringLiteral("^%1[0-9a-f]{32}%2$")
                                               .arg(QRegularExpression::escape(QLatin1String(kHiddenPrefix)),
                                                    QRegularExpression::escape(QLatin1String(kHiddenSuffix))));
    return hidden.match(name).hasMatch();
}

int IncomingFile::removeLeftovers(const QString& folder, const std::atomic<bool>* stop)
{
    return HeldFile::removeLeftovers(folder, true, &IncomingFile::isHiddenName, stop);
}

bool IncomingFile::finish()
{
    return m_fd >= 0 && m_file.flush() && ::fsync(m_fd) == 0;
}

qint64 IncomingFile::size() const
{
    struct stat st;
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0 ? qint64(st.st_size) : -1;
}

bool IncomingFile::linkTo(const QByteArray& target, int* error) const
{
    if (!m_hiddenName.isEmpty()) {
        const bool linked = ::link(m_hiddenName.constData(), target.constData()) == 0;
        *error = linked ? 0 : errno;
        return linked;
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    *error = errno;
    if (*error == EEXIST)
        return false;
    // Without /proc: the descriptor itself, where the process may use it so.
    if (::linkat(m_fd, "", AT_FDCWD, target.constData(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno == EEXIST)
        *error = EEXIST;
    return false;
}

IncomingFile::Placed IncomingFile::placeAt(const QString& target)
{
    if (m_fd < 0 || !m_placedAt.isEmpty() || !m_file.flush())
        return Placed::Failed;
    const QByteArray path = QFile::encodeName(target);
    int error = 0;
    bool taken = false;
    // A hidden name is renamed: file systems without links (a stick's) have
    // that too.
    const bool placed = m_hiddenName.isEmpty()
        ? linkTo(path, &error)
        : renameWithoutReplacing(QFile::decodeName(m_hiddenName), target, &taken);
    if (!placed) {
        if (error == EEXIST || taken)
            return Placed::NameTaken;
        // Another file system below the folder, or one without links.
        return copyTo(target);
    }
    m_hiddenName.clear();
    struct stat st;
    if (::fstat(m_fd, &st) == 0) {
        m_placedDevice = st.st_dev;
        m_placedInode = st.st_ino;
    }
    m_placedAt = path;
    return Placed::Yes;
}

IncomingFile::Placed IncomingFile::copyTo(const QString& target)
{
    const QByteArray path = QFile::encodeName(target);
    struct stat st;
    if (::lstat(path.constData(), &st) == 0)
        return Placed::NameTaken;
    // Written beside the name under a hidden one and named once whole: a
    // copy cut off never has the name.
    QByteArray hidden;
    const int out = openHidden(QFile::encodeName(QFileInfo(target).absolutePath()), O_WRONLY, &hidden);
    if (out < 0)
        return Placed::Failed;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    const qint64 total = size();
    off_t offset = 0;
    bool ok = total >= 0;
    while (ok && offset < total) {
        const ssize_t n = ::pread(m_fd, buffer.data(), size_t(buffer.size()), offset);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0 && writeAll(out, buffer.constData(), n);
        offset += n;
    }
    ok = ok && ::fsync(out) == 0 && ::fstat(out, &st) == 0;
    ::close(out);
    bool taken = false;
    if (!ok || !renameWithoutReplacing(QFile::decodeName(hidden), target, &taken)) {
        ::unlink(hidden.constData()); // made above with O_EXCL: nobody else's
        return taken ? Placed::NameTaken : Placed::Failed;
    }
    m_placedDevice = st.st_dev;
    m_placedInode = st.st_ino;
    m_placedAt = path;
    return Placed::Yes;
}

void IncomingFile::unplace()
{
    if (m_placedAt.isEmpty())
        return;
    struct stat st;
    if (::lstat(m_placedAt.constData(), &st) == 0 && st.st_dev == m_placedDevice && st.st_ino == m_placedInode)
        ::unlink(m_placedAt.constData());
    m_placedAt.clear();
}
