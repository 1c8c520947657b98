/*
 * Turns the bare change notices of QFileSystemWatcher, which name a path but not what changed in
 * it, into signals about single entries. addWatchPath stores a listing of the directory as a
 * baseline; on each notice directoryUpdated lists the directory again, compares the two by name
 * and keeps the new listing as the next baseline. The static functions and the slots share one
 * instance and its map of listings. A changed file is merely logged.
 */
#include "sync/filesystemwatcher.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>

namespace {

// Names of the visible entries, directories first, then by name.
QStringList entriesOf(const QString& path)
{
    // A directory that no longer exists gives an empty list, so when a watched one vanishes its
    // former entries count as deleted.
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::DirsFirst | QDir::Name);
}

QStringList toList(const QSet<QString>& set)
{
    return QStringList(set.cbegin(), set.cend());
}

} // namespace

FileSystemWatcher* FileSystemWatcher::m_pInstance = nullptr;

FileSystemWatcher::FileSystemWatcher(QObject* parent)
    : QObject(parent)
{
}

FileSystemWatcher* FileSystemWatcher::getInstance()
{
    // Made on first use without a lock, so first calls must not race. Both connections stand
    // before a path can be added.
    if (!m_pInstance) {
        m_pInstance = new FileSystemWatcher();
        m_pInstance->m_pSystemWatcher = new QFileSystemWatcher();
        connect(m_pInstance->m_pSystemWatcher, &QFileSystemWatcher::directoryChanged, m_pInstance,
                &FileSystemWatcher::directoryUpdated);
        connect(m_pInstance->m_pSystemWatcher, &QFileSystemWatcher::fileChanged, m_pInstance,
                &FileSystemWatcher::fileUpdated);
    }
    return m_pInstance;
}

void FileSystemWatcher::addWatchPath(QString path)
{
    FileSystemWatcher* self = getInstance();
    qInfo().noquote() << QStringLiteral("Add to watch: %1").arg(path);
    self->m_pSystemWatcher->addPath(path);
    // Without this baseline the first change would meet an empty old list and announce each entry
    // already there as created.
    if (QFileInfo(path).isDir())
        self->m_currentContentsMap[path] = entriesOf(path);
}

void FileSystemWatcher::removeWatchPath(QString path)
{
    FileSystemWatcher* self = getInstance();
    qInfo().noquote() << QStringLiteral("Remove watch: %1").arg(path);
    self->m_pSystemWatcher->removePath(path);
    if (QFileInfo(path).isDir() && !self->m_currentContentsMap.value(path).isEmpty())
        self->m_currentContentsMap[path].clear();
}

void FileSystemWatcher::removeAllWatchPaths()
{
    FileSystemWatcher* self = getInstance();
    const QStringList files = self->m_pSystemWatcher->files();
    // removePaths() prints a warning for an empty list, hence both checks.
    if (!files.isEmpty())
        self->m_pSystemWatcher->removePaths(files);
    const QStringList directories = self->m_pSystemWatcher->directories();
    if (!directories.isEmpty())
        self->m_pSystemWatcher->removePaths(directories);
}

void FileSystemWatcher::directoryUpdated(const QString& path)
{
    const QStringList oldEntries = m_currentContentsMap.value(path);
    const QStringList newEntries = entriesOf(path);

    // Old {a, b} and new {b, c} give added {c} and deleted {a}, which ends below as a rename of a
    // to c.
    const QSet<QString> oldSet(oldEntries.cbegin(), oldEntries.cend());
    const QSet<QString> newSet(newEntries.cbegin(), newEntries.cend());
    const QStringList added = toList(newSet - oldSet);
    const QStringList deleted = toList(oldSet - newSet);

    // Stored before the signals and the early returns, so that no path out of here leaves an old
    // baseline that would report the same change again.
    m_currentContentsMap[path] = newEntries;

    if (added.isEmpty() && deleted.isEmpty()) {
        qInfo().noquote() << QStringLiteral("其他变化");
        qInfo().noquote() << QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Modified,
                                                  QDir::Unsorted);
        return;
    }
    if (added.isEmpty()) {
        qInfo().noquote() << QStringLiteral("Files/Dirs deleted: ") << deleted;
        for (const QString& name : deleted)
            emit signalFileDeleted(path, name);
        return;
    }
    if (deleted.isEmpty()) {
        qInfo().noquote() << QStringLiteral("New Files/Dirs added: ") << added;
        for (const QString& name : added)
            emit signalFileCreated(path, name);
        return;
    }
    // Both at once reads as renames: pairs as far as the shorter list goes.
    const int pairs = qMin(added.size(), deleted.size());
    for (int i = 0; i < pairs; ++i) {
        qInfo().noquote() << QStringLiteral("File Renamed from %1 to %2").arg(deleted.at(i), added.at(i));
        emit signalFileNameChanged(path, deleted.at(i), added.at(i));
    }
}

void FileSystemWatcher::fileUpdated(const QString& path)
{
    const QFileInfo info(path);
    qInfo().noquote() << QStringLiteral("The file %1 at path %2 is updated").arg(info.fileName(), info.absolutePath());
}
