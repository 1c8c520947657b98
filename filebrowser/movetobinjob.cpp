/*
 * Puts the folders, then the files, then the files' recent entries through Helper, and reports
 * once at the end through finished. A failed step does not stop the next: each call stands before
 * its && ok, so it still runs, and one failure is enough to make ok false.
 */
#include "filebrowser/movetobinjob.h"

#include "core/helper.h"
#include "sync/toolbartype.h"

MoveToBinJob::MoveToBinJob(QStringList folderIds, QStringList fileIds, QStringList fileFolderIds, bool folderRemoved)
    : m_folderIds(std::move(folderIds))
    , m_fileIds(std::move(fileIds))
    , m_fileFolderIds(std::move(fileFolderIds))
    , m_folderRemoved(folderRemoved)
{
    // The pool would otherwise delete the job after run(), before the queued deleteLater reaches
    // it.
    setAutoDelete(false);
    connect(this, &MoveToBinJob::finished, this, &QObject::deleteLater, Qt::QueuedConnection);
}

void MoveToBinJob::run()
{
    qRegisterMetaType<ToolBarType>("ToolBarType");
    const QString deleteText = tr("Delete");
    const QString deletedText = tr("Deleted");
    emit signalProcessing(0, 0, tr("Delete folders"), deleteText, deletedText);
    bool ok = m_folderIds.isEmpty() || Helper::Delete_FolderInfos(m_folderIds, 1);
    emit signalProcessing(0, 0, tr("Delete files"), deleteText, deletedText);
    ok = Helper::Delete_Files(m_fileIds, m_fileFolderIds, 1) && ok;
    emit signalProcessing(0, 0, tr("Process files"), deleteText, deletedText);
    if (!m_fileIds.isEmpty())
        ok = Helper::Delete_Recent_files(m_fileIds) && ok;
    emit finished(m_folderRemoved, ok);
}
