#include "sync/incomingfile.h"

#include "core/heldfile.h"

#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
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

} // namespace

IncomingFile::Ptr IncomingFile::create(const QString& directory, bool unnamed)
{
    Ptr made(new IncomingFile);
    const QByteArray dir = QFile::encodeName(directory);
    if (unnamed)
        made->m_fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, kMode);
    // A file system without unnamed files: a hidden name, which the
    // library's listings leave out, until the bytes are placed.
    // Held while it is written: a crash drops the hold, and the next start
    // tells the leftover from a download another copy is still writing.
    for (int attempt = 0; made->m_fd < 0 && attempt < 8; ++attempt) {
        const QByteArray name = dir + '/' + kHiddenPrefix
            + QUuid::createUuid().toString(QUuid::Id128).toLatin1() + kHiddenSuffix;
        const int fd = ::open(name.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, kMode);
        if (fd < 0 && errno != EEXIST)
            break;
        if (fd < 0)
            continue;
        // Not held in time: a clean-up took the name away, and it is not
        // ours to remove.
        if (!HeldFile::hold(fd, QFile::decodeName(name))) {
            ::close(fd);
            continue;
        }
        made->m_fd = fd;
        made->m_hiddenName = name;
    }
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
    if (!linkTo(path, &error)) {
        if (error == EEXIST)
            return Placed::NameTaken;
        // Another file system below the folder, or one without links.
        return copyTo(path);
    }
    if (!m_hiddenName.isEmpty()) {
        ::unlink(m_hiddenName.constData());
        m_hiddenName.clear();
    }
    struct stat st;
    if (::fstat(m_fd, &st) == 0) {
        m_placedDevice = st.st_dev;
        m_placedInode = st.st_ino;
    }
    m_placedAt = path;
    return Placed::Yes;
}

IncomingFile::Placed IncomingFile::copyTo(const QByteArray& target)
{
    // O_EXCL takes the name in the same step as making the file.
    const int out = ::open(target.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, kMode);
    if (out < 0)
        return errno == EEXIST ? Placed::NameTaken : Placed::Failed;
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
    ok = ok && ::fsync(out) == 0;
    struct stat st;
    ok = ok && ::fstat(out, &st) == 0;
    ::close(out);
    if (!ok) {
        ::unlink(target.constData()); // made above with O_EXCL: nobody else's
        return Placed::Failed;
    }
    m_placedDevice = st.st_dev;
    m_placedInode = st.st_ino;
    m_placedAt = target;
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
