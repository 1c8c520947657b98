#pragma once

#include <QObject>
#include <QRunnable>
#include <QStringList>

// Moves folders and files to the recycle bin on the thread pool, so that the
// rows leave the view at once and the library catches up behind them. The
// job object lives on the thread that made it; its signals reach receivers
// there queued, and it deletes itself there once `finished` is delivered.
class MoveToBinJob : public QObject, public QRunnable
{
    Q_OBJECT
public:
    // fileFolderIds[i] is the folder whose link to fileIds[i] goes to the bin.
    MoveToBinJob(QStringList folderIds, QStringList fileIds, QStringList fileFolderIds, bool folderRemoved);

    void run() override;

signals:
    void signalProcessing(int num, int sum, QString fileName, QString str, QString Processfolder);
    // ok: every change was stored.
    void finished(bool folderRemoved, bool ok);

private:
    QStringList m_folderIds;
    QStringList m_fileIds;
    QStringList m_fileFolderIds;
    bool m_folderRemoved;
};
