/*
 * Picks the user's private folder and keeps lock files in it. path() tries its candidates in a
 * fixed order, repeating the checks on each call, and returns the first that passes. RuntimeLock
 * fixes its file path when constructed, opens the file on the first acquire() and keeps the
 * descriptor until destruction, so a released lock can be taken again without reopening.
 */
#include "platform/runtimefolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RuntimeFolder {

namespace {

// Makes the folder with access for us only, or takes the one that is there
// when it is ours; a folder of ours that others could enter is closed first.
bool usable(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    // lstat() looks at the name itself, so a symbolic link fails the folder test even when it
    // leads to a folder of ours.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

QString ownName()
{
    return QStringLiteral("quorlix-runtime-") + QString::number(::getuid());
}

} // namespace

bool isPrivate(const QString& path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

QString path()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // This folder is only checked, while the two fallbacks below may be created or have their
    // rights narrowed.
    if (isPrivate(xdg))
        return QDir::cleanPath(xdg);
    const QString inTemp = QDir::tempPath() + QLatin1Char('/') + ownName();
    if (usable(inTemp))
        return inTemp;
    const QString cache = QDir::homePath() + QStringLiteral("/.cache");
    QDir().mkpath(cache);
    const QString inHome = cache + QLatin1Char('/') + ownName();
    return usable(inHome) ? inHome : QString();
}

} // namespace RuntimeFolder

RuntimeLock::RuntimeLock(const QString& name)
{
    const QString folder = RuntimeFolder::path();
    if (!folder.isEmpty())
        m_path = folder + QLatin1Char('/') + name + QStringLiteral(".lock");
}

RuntimeLock::~RuntimeLock()
{
    release();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool RuntimeLock::acquire()
{
    if (m_held)
        return true;
    if (m_fd < 0 && !m_path.isEmpty())
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        return false;
    int rc;
    do {
        // LOCK_EX waits without a time limit; a signal that interrupts the wait only starts it
        // again.
        rc = ::flock(m_fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    m_held = rc == 0;
    return m_held;
}

bool RuntimeLock::release()
{
    if (!m_held)
        return false;
    m_held = false;
    return ::flock(m_fd, LOCK_UN) == 0;
}
