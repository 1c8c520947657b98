#include "platform/localsocketname.h"

#include "platform/runtimefolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace LocalSocketName {

QString forProgram(const QString& programName)
{
    // A full path: QLocalServer and QLocalSocket then use it as it is. The
    // name is folded to lower case because copies are matched by executable
    // name without regard to case. Without a private folder there is no safe
    // place for it, and an empty name makes listening and knocking fail.
    const QString folder = RuntimeFolder::path();
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + programName.toLower() + QLatin1Char('-') + QString::number(::getuid())
        + QStringLiteral(".sock");
}

bool knock(const QString& serverName, int timeoutMs)
{
    const QByteArray path = QFile::encodeName(serverName);
    sockaddr_un address {};
    if (path.isEmpty() || path.size() >= int(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (!connected && (errno == EINPROGRESS || errno == EAGAIN)) {
        pollfd p {fd, POLLOUT, 0};
        if (::poll(&p, 1, timeoutMs) == 1) {
            int error = 0;
            socklen_t len = sizeof error;
            connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
        }
    }
    ::close(fd);
    return connected;
}

} // namespace LocalSocketName
