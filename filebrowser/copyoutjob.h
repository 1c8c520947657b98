#pragma once

#include <QList>
#include <QObject>
#include <QRunnable>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

// Copies the files and folders chosen for Download out of the library into
// the folder the user picked, on the thread pool: a large file or a slow
// stick never holds up the window. Nothing there is replaced; every copy
// takes a free name. The job lives on the thread that made it; `finished`
// reaches receivers there queued, and the job deletes itself there after.
class CopyOutJob : public QObject, public QRunnable
{
    Q_OBJECT
public:
    struct Item {
        QString source; // the file or the folder's directory; empty when the library cannot say
        QString name;   // the name it gets in the destination (a free one if taken)
        QString folderId; // a library folder's id; empty for a file
    };

    // `stop`, once raised, gives the copy up at the next file.
    CopyOutJob(QString destination, QList<Item> items, std::shared_ptr<std::atomic<bool>> stop);

    void run() override;

    // The first free name for `name` in `dir`: "name", then "base-1.suffix"...
    static QString freeTarget(const QString& dir, const QString& name);

signals:
    // The folders made in the destination (library id and path, in the same
    // order) and how many items could not be copied.
    void finished(QStringList folderIds, QStringList folderTargets, int failed);

private:
    QString m_destination;
    QList<Item> m_items;
    std::shared_ptr<std::atomic<bool>> m_stop;
};
