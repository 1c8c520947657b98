#include "mainwindow/startup.h"

#include "platform/localsocketname.h"
#include "platform/processlist.h"
#include "platform/runtimefolder.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <unistd.h>

namespace {

// How long the running copy may take to accept our knock.
constexpr int kActivateTimeoutMs = 3000;
// How long a copy that is ending may take: it stops its work within its own
// bounds (30 s for the library's jobs) and then exits.
constexpr int kEndingCopyWaitMs = 45000;
constexpr int kEndingCopyPollMs = 50;

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool stillRuns(const ProcessList::Entry& process)
{
    for (const ProcessList::Entry& entry : ProcessList::currentUserProcesses()) {
        if (entry.pid == process.pid)
            return entry.startTicks == process.startTicks;
    }
    return false;
}

// "<pid> <start ticks>" of the copy that wrote the mark.
QByteArray markText(const ProcessList::Entry& process)
{
    return QByteArray::number(process.pid) + ' ' + QByteArray::number(process.startTicks) + '\n';
}

bool markedEnding(const ProcessList::Entry& process, const QString& programName)
{
    const QString path = endingMarkPath(programName);
    if (path.isEmpty())
        return false;
    QFile mark(path);
    return mark.open(QIODevice::ReadOnly) && mark.read(64) == markText(process);
}

} // namespace

QString getCurrentProcessName()
{
    QString path = ProcessList::ownExecutable();
    if (path.isEmpty() && QCoreApplication::instance())
        path = QCoreApplication::applicationFilePath();
    return lastComponent(path);
}

bool activateExistingInstance()
{
    const QString ownName = getCurrentProcessName();
    if (ownName.isEmpty())
        return false;
    const ProcessList::Entry own = ProcessList::self();
    const QVector<ProcessList::Entry> processes = ProcessList::currentUserProcesses();
    for (const ProcessList::Entry& process : processes) {
        if (process.pid == own.pid)
            continue;
        const QString name = lastComponent(process.executable);
        if (name.compare(ownName, Qt::CaseInsensitive) != 0)
            continue;
        // Only an older copy counts: of two copies started at the same moment
        // each sees the other, and without an order both would give way (or
        // the later one would find the other already gone).
        if (!ProcessList::startedBefore(process, own))
            continue;
        // A copy whose main window was closed has no window left to bring
        // forward while it winds down: the user asked for one, and gets it
        // once that copy is gone. One that stays past the bound is given
        // way to, as to any running copy.
        if (markedEnding(process, name)) {
            qDebug() << "Another copy is ending: waiting for it.";
            const QDeadlineTimer bound(kEndingCopyWaitMs);
            while (stillRuns(process) && !bound.hasExpired())
                QThread::msleep(kEndingCopyPollMs);
            if (!stillRuns(process))
                continue;
        }
        // Bring that copy forward: its listener raises its first window when
        // anyone connects. Whether it answers is not ours to judge.
        LocalSocketName::knock(LocalSocketName::forProgram(name), kActivateTimeoutMs);
        return true;
    }
    return false;
}

QString endingMarkPath(const QString& programName)
{
    const QString folder = RuntimeFolder::path();
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + programName.toLower() + QLatin1Char('-') + QString::number(::getuid())
        + QStringLiteral(".ending");
}

void markThisCopyEnding()
{
    const QString path = endingMarkPath(getCurrentProcessName());
    if (path.isEmpty())
        return;
    QSaveFile mark(path);
    if (mark.open(QIODevice::WriteOnly)) {
        mark.write(markText(ProcessList::self()));
        mark.commit();
    }
}

void setAppUserModelId(const QString& /*id*/)
{
}
