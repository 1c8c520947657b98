#include "mainwindow/startup.h"

#include "platform/localsocketname.h"
#include "platform/processlist.h"

#include <QCoreApplication>
#include <QFileInfo>



namespace {

// How long the running copy may take to accept our knock.
constexpr int kActivateTimeoutMs = 3000;

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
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
        // Bring that copy forward: its listener raises its first window when
        // anyone connects. Whether it answers is not ours to judge.
        LocalSocketName::knock(LocalSocketName::forProgram(name), kActivateTimeoutMs);
        return true;
    }
    return false;
}

void setAppUserModelId(const QString& /*id*/)
{
}
