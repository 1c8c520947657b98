#pragma once

#include "core/sqlhelper.h"
#include "library/records.h"
#include "library/toolcatalogue.h"
#include "sync/watchpace.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>

class Helper;
class QSqlQuery;

// Brings the cloud's copy of the signed-in user's library into the local
// database, one pull pass at a time. A pass has six stages (tools, folders,
// files, recent files, recycle bin, signatures); the owner sends each
// stage's request when the previous stage's signal arrives, and the replies
// come back through Helper::signalExternalHttpData.
//
// Threads: the object lives on the GUI thread, and so do its database
// connection, the reply slot and every writer. The thread itself only runs
// a watch loop that notices the end of a pass; it never touches the database.
class SysnThread : public QThread
{
    Q_OBJECT
public:
    SysnThread();
    ~SysnThread() override;

    void stop();
    void setStart();
    void setDefault();
    int getSysnState() const;
    // Looks the watch loop has finished (WatchPace::looks).
    quint64 watchLooks() const { return m_pace.looks(); }
    bool watchAsleep() const { return m_pace.asleep(); }

    // Writers: each merges one reply's records into the database. They run on
    // the object's own thread only (elsewhere they refuse and return false).
    bool Insert_ToolManager(QList<VToolItemData> tools);
    bool Insert_Folder(QList<FolderData> folders);
    bool insertFoldersToDB(const QList<FolderData>& folders);
    bool updateFoldersInDB(const QHash<QString, FolderData>& folders);
    bool Insert_File(QList<FileData> files, QList<QByteArray> thumbnails);
    // The same, with each record's thumbnail text asked for only when the
    // record becomes a new row: a thumbnail is by far the largest member, and
    // a file already here never needs it.
    bool insertFiles(const QList<FileData>& files, const std::function<QString(int)>& thumbnail);
    bool Update_File(QList<int> cloudFileIds, QStringList filePaths);
    bool getFileInfoByCloudId(const QString& cloudFileId, FileData& out);
    bool downloadFileByURL(const QString& cloudFileId, const QString& url);
    bool updateThumbnail(const QString& cloudFileId, const QString& localPath);
    bool Insert_Rectent(QList<RencentInfo> recents);
    bool Insert_Delete(QList<DeleteInfo> infos);
    bool Insert_Sign(QList<SignInfo> signs);

public slots:
    // A reply as the network hands it over: the body as it arrived.
    void slotExternalHttpData(QString url, int code, QByteArray reply);
    // The same for a body held as text.
    void slotExternalHttp(QString url, int code, QString reply);

signals:
    void signalSysnToolManagerEnd();
    void signalSysnFolderEnd();
    void signalSysnFileEnd();
    void signalSysnRectentEnd();
    void signalSysnDeleteEnd();
    void signalSysnSignEnd();
    void signalSysnEnd();
    // A stage of the running pass got no usable answer (an HTTP error, a
    // refusal, a body that does not read); the stage still counts as done.
    void signalSysnStageFailed();

protected:
    void run() override;

private:
    enum Stage { ToolStage, FolderStage, FileStage, RecentStage, RecycleStage, SignStage, StageCount };
    struct Reply {
        QString url;
        int code = 0;
        QByteArray body;
    };

    void handleReply(const Reply& reply);
    void handleStage(Stage stage, const Reply& reply);
    void slotExternalHttpConnect(bool state);

    // Whether the pass this writer call belongs to is running, and lowering
    // the stage's counter for one record when it is.
    bool passRunning() const;
    void recordDone(Stage stage);
    // The connection, opened on first use on the object's thread; false (and
    // a log line naming the writer) when called from any other thread.
    bool ready(const char* writer);
    // Commits the writer's transaction; one that cannot be committed is
    // rolled back, so that it never holds the database for the next writer.
    // True when the commit went through.
    bool endWrite(const char* format);

    // Folder merge helpers.
    bool applyFolderUpdate(const QString& localId, const FolderData& cloud);

    // File merge helpers (pullwriters_files.cpp).
    struct FileMerge;
    bool makeRoom(FileMerge& merge, const QString& folderId, const QString& name, int keepFile);
    void mergeKnownFile(FileMerge& merge, int index, const FileData& record, const QSet<QString>& replyFolders);
    // Signature images (pullwriters_lists.cpp).
    void fetchSignImages(const QList<int>& cloudSignIds);
    bool adoptOwnSign(int pulledRowId, const QString& fetchedImage);

    std::atomic<bool> m_stopRequest{false};
    WatchPace m_pace;
    SQLHelper m_sql;
    // Pull state (bit 0) and pass generation (the other bits) in one value, so
    // that the watch loop can end exactly the pass it has looked at.
    std::atomic<quint64> m_state{0};
    std::atomic<int> m_pending[StageCount];
    std::atomic<bool> m_stageDone[StageCount];
    Helper* m_helper = nullptr;

    bool m_handling = false;
    QList<Reply> m_waiting;
    bool m_opened = false;
};
