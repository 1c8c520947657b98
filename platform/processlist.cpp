/*
 * Builds process entries from /proc: a numeric folder name gives the process id, the folder's
 * owner the user, the exe link the program path and the stat file the start time. The table and
 * the single-process calls share one link reader, so their paths can be compared directly. Nothing
 * is cached: a process may end between two reads, and its path then comes back empty or its start
 * time as 0.
 */
#include "platform/processlist.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace ProcessList {

namespace {

QString readExeLink(const QByteArray& linkPath)
{
    char buffer[4096];
    const ssize_t n = ::readlink(linkPath.constData(), buffer, sizeof buffer - 1);
    // readlink() writes no terminating zero, so n alone tells where the path ends.
    if (n <= 0)
        return {};
    QString path = QFile::decodeName(QByteArray(buffer, int(n)));
    // A program file replaced while running (an update) reads "... (deleted)".
    const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return path;
}

// Field 22 of /proc/<pid>/stat. The command name (field 2) sits in
// parentheses and may itself hold blanks and parentheses, so counting starts
// after the last ')'.
quint64 readStartTicks(const QByteArray& statPath)
{
    QFile file(QFile::decodeName(statPath));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.read(4096);
    const int close = text.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    // The first entry after the name is field 3, so field 22 sits at index 22 - 3 = 19, and a line
    // with fewer than 20 entries there gives 0.
    constexpr int kStartTimeAfterName = 22 - 3;
    return fields.size() > kStartTimeAfterName ? fields.at(kStartTimeAfterName).toULongLong() : 0;
}

} // namespace

bool startedBefore(const Entry& a, const Entry& b)
{
    if (a.startTicks != b.startTicks)
        return a.startTicks < b.startTicks;
    return a.pid < b.pid;
}

Entry self()
{
    return {qint64(::getpid()), ownExecutable(), readStartTicks("/proc/self/stat")};
}

QVector<Entry> currentUserProcesses()
{
    QVector<Entry> result;
    const uid_t me = ::getuid();
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool isPid = false;
        const qint64 pid = name.toLongLong(&isPid);
        if (!isPid || pid <= 0)
            continue;
        const QByteArray dir = "/proc/" + name.toLatin1();
        struct stat st;
        if (::stat(dir.constData(), &st) != 0 || st.st_uid != me)
            continue;
        const QString exe = readExeLink(dir + "/exe");
        if (exe.isEmpty())
            continue;
        result.append({pid, exe, readStartTicks(dir + "/stat")});
    }
    return result;
}

QString ownExecutable()
{
    return readExeLink("/proc/self/exe");
}

QString executableOf(qint64 pid)
{
    return readExeLink("/proc/" + QByteArray::number(pid) + "/exe");
}

} // namespace ProcessList
