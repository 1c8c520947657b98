#include "kestravine/partfiles.h"

#include "core/heldfile.h"

#include <fcntl.h>
#include <unistd.h>

namespace PartFiles {

namespace {

const char kPrefix[] = ".kestravine-";
const char kSuffix[] = ".part";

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

Hold hold(int fd, const QString& path)
{
    // A descriptor of its own: the lock stays while the page waits for its
    // name, after the writer's file object has been closed.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return Hold(new int(-1)); // written unheld rather than not at all
    if (!HeldFile::hold(own, path)) {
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
    return HeldFile::removeLeftovers(folder, false, isPartName);
}

} // namespace PartFiles
