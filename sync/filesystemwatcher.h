#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class QFileSystemWatcher;

// Watches directories and files and tells, for a watched directory, which
// entries appeared, vanished or were renamed since it last looked. One per
// process, used from the thread that first reached it.
class FileSystemWatcher : public QObject
{
    Q_OBJECT
public:
    static FileSystemWatcher* getInstance();
    static void addWatchPath(QString path);
    static void removeWatchPath(QString path);
    static void removeAllWatchPaths();

public slots:
    void directoryUpdated(const QString& path);
    void fileUpdated(const QString& path);

signals:
    void signalFileDeleted(const QString& path, const QString& name);
    void signalFileNameChanged(const QString& path, const QString& oldname, const QString& newname);
    void signalFileCreated(const QString& path, const QString& name);
    void signalFileAttributeChanged(const QString& path, const QString& name);
    void signalFileModified(const QString& path, const QString& name);

private:
    explicit FileSystemWatcher(QObject* parent = nullptr);

    static FileSystemWatcher* m_pInstance;
    QFileSystemWatcher* m_pSystemWatcher = nullptr;
    QMap<QString, QStringList> m_currentContentsMap;
};
