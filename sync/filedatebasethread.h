#pragma once

#include "core/sqlhelper.h"
#include "library/records.h"
#include "sync/catchup.h"
#include "sync/downloadfilethread.h"
#include "sync/fileitemrole.h"
#include "sync/incomingfile.h"
#include "sync/toolbartype.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>

class QStandardItem;

// Loads the rows of one view of the file pane (recent files, a level of
// "My Folder", the recycle bin) into ready-made items on a thread of its
// own, and fetches cloud-only files on demand through its download worker
// (made with the first request). The object itself lives on the GUI thread;
// only the loading pass runs on its thread. A loader that is never started
// serves downloads alone: the file pane keeps one such for its whole life,
// so that no view switch or reload cuts a download off.
class FileDatebaseThread : public QThread
{
    Q_OBJECT
public:
    FileDatebaseThread();
    ~FileDatebaseThread() override;

    // Ends the loading pass at the next row and shuts the download worker
    // down. Never blocks without bound: a download still running after a
    // short grace time is given up (at once for a program about to end,
    // which would place nothing more). False when the worker was still
    // inside a call then and was left to end on its own.
    enum class Download { Finish, GiveUp };
    bool stop(Download running = Download::Finish);
    // Whether stop() was called.
    bool isStopping() const { return m_isStop.load() != 0; }
    // For tests: called on the loading thread after each row it has sent.
    using RowHook = void (*)(FileDatebaseThread* loader);
    static void setRowHook(RowHook hook);

    // The loader's queries. Each appends to its output, logs "sqlError:%s"
    // and returns false when its statement fails. On the loading thread
    // they use the pass's connection; elsewhere a short-lived one.
    bool Select_Recent_files(QList<FileData>& out);
    bool Select_Folder_ChildernFolders(const QString& parentId, QList<FolderData>& out);
    bool Select_Folder_files(const QString& folderId, QList<FileData>& out);
    bool Select_Deleted_files(QList<FileData>& out);
    bool Select_Deleted_folders(QList<FolderData>& out);
    bool Select_Folder_Allfiles(QList<FileData>& out);
    // True when the statement ran, with or without a row.
    bool Select_FolderData(const QString& folderId, FolderData& out);
    // "/top/child" for a folder two levels below the root; the walk ends at
    // a missing row, a failed statement or a folder met twice.
    bool SelectFolderRelativePath(const QString& folderId, QString& path);

public slots:
    void slotLoading();
    void slotSetFolderId(QString folderId);
    void slotSetFolderType(ToolBarType type);
    // Stores the thumbnail of a file that has landed at fileLocalPath, on
    // the record only while it points there, and reports the arrival.
    bool slotUpdateThumbnail(QString fileId, QString cloudFileId, QString fileLocalPath, QString folderId,
                             QString triggerType);
    void slotDownLoadFile(QString folderId, QString cloudFileId, QString fileId, QString fileName,
                          QString fileURLPath, QString triggerType = QStringLiteral("double_click"));

signals:
    void signalAddItem(QStandardItem* item, QString folderId);
    void signalFinish();
    void signalCloudFileIdListLose(QStringList cloudFileIdList);
    // The file is in the library and recorded: where it landed and the
    // folder it is in by then.
    void signalFileDownloaded(QString fileId, QString localFilePath, QString folderId, QString fileCloudId,
                              QString triggerType);
    // A requested download that will not arrive: refused, failed, put away
    // (in the bin, deleted) before it was in, or its record could not be
    // brought up to date. Always queued.
    void signalFileDownloadFailed(QString fileId, QString folderId, QString fileCloudId, QString triggerType);
    // The download worker is busy with fileId (started it, or bytes came).
    void signalDownloadActive(QString fileId);

protected:
    void run() override;

private:
    class Connection;
    friend class Connection;

    void ensureDownloadWorker();
    // Places finished downloads and tells how each ended.
    void placeFetched(const QList<FetchedDownload>& fetched);
    // Where a cloud-only file is to land as things stand when it is asked
    // for; empty when it must not be fetched at all.
    QString downloadTarget(const QString& folderId, const QString& fileName);
    // Gives finished bytes their place as the file's record says when they
    // land: its folder and its name then; nothing when the file is in the
    // bin or gone. Nothing at a name is replaced: a file no record knows is
    // kept beside under a free name, and where another record's file has
    // the name the download takes a free one. The record follows in the
    // same transaction. Returns where the file is now and the folder it is
    // in; empty when nothing was placed.
    QString placeDownload(const QString& fileId, const QString& askedFolderId, const QString& url,
                          IncomingFile& bytes, QString& folderId);
    void refuseDownload(const QString& fileId, const QString& folderId, const QString& cloudFileId,
                        const QString& triggerType);
    void emitRow(QStandardItem* item, int& sent);
    // Select_Folder_files handing each record to `row` as it is read;
    // reading ends when `row` returns false.
    bool streamFolderFiles(const QString& folderId, const std::function<bool(FileData&)>& row);
    bool releaseDownloadWorker(Download running = Download::Finish);
    QStandardItem* folderItem(const FolderData& folder) const;
    QStandardItem* fileItem(const FileData& file) const;
    QIcon typeIcon(const QString& fileName) const;
    QString sizeText(const QVariant& kilobytes) const;

    QString m_folderId;
    ToolBarType m_folderType = TOOLBAR_RECENT;
    std::atomic<int> m_isStop{0};
    // Holds the pass once, after the first screenful of rows, until the GUI
    // thread has shown them (see CatchUp).
    CatchUp m_catchUp;
    SQLHelper m_sqlHelper;
    DownloadFileThread* m_downloadThread = nullptr;

    // Taken on the GUI thread when the loader is made, so that the loading
    // thread never touches the screen, the settings or a QPixmap.
    DataBaseInfo m_dbInfo;
    QIcon m_folderIcon;
    QHash<QString, QIcon> m_typeIcons; // by lower-case suffix; "" is every other file
    // The thread whose pass holds m_sqlHelper open, or null.
    std::atomic<QThread*> m_loadingThread{nullptr};
    // Written last by the thread: reading it after wait() orders all the
    // pass did before the loader is taken apart.
    std::atomic<bool> m_runEnded{false};
};
