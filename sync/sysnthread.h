#pragma once

#include "core/replyfile.h"
#include "core/sqlhelper.h"
#include "library/records.h"
#include "library/toolcatalogue.h"
#include "sync/envelopereader.h"
#include "sync/watchpace.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

class Helper;
class QIODevice;
class QSqlQuery;

// Brings the cloud's copy of the signed-in user's library into the local
// database, one pull pass at a time. A pass has six stages (tools, folders,
// files, recent files, recycle bin, signatures); the owner sends each
// stage's request when the previous stage's signal arrives, and the replies
// come back through Helper::signalExternalHttpData (or, kept in a file,
// signalExternalHttpFile).
//
// Threads: the object lives on the GUI thread, and so do its database
// connection, the reply slot and every writer. The thread itself only runs
// a watch loop that notices the end of a pass; it never touches the database.
// An answer kept in a file is read into records on a pool thread; the rest
// of the replies wait until its records are written.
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

    // Where a thumbnail's text lies in an answer (see readAnswer).
    struct TextAt {
        qint64 offset = 0;
        int length = 0;  // 0: no thumbnail
        bool plain = true; // the bytes are the text; else they are its element
    };
    // One answer's records, as its stage's writer takes them.
    struct Answer {
        EnvelopeReader::Outcome outcome = EnvelopeReader::Outcome::Failed;
        QString message; // of a refusal
        QString reason;  // of an answer too large to read
        QList<VToolItemData> tools;
        QList<FolderData> folders;
        QList<FileData> files;
        QVector<TextAt> thumbnails; // one per file, kept in the answer until written
        QList<RencentInfo> recents;
        QList<DeleteInfo> deletes;
        QList<SignInfo> signs;
        QList<int> urlIds;
        QStringList urlPaths;
    };
    // Reads an answer of a stage (or kFileUrls) from source; any thread.
    static Answer readAnswer(int kind, QIODevice* source, const std::atomic<bool>* cancel = nullptr);
    static QString thumbnailAt(QIODevice* source, const TextAt& at);

public slots:
    // A reply as the network hands it over: the body as it arrived.
    void slotExternalHttpData(QString url, int code, QByteArray reply);
    // The same for a body kept in a file.
    void slotExternalHttpFile(QString url, int code, ReplyFile reply);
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
    // An answer could not be read for its size (reason says why, for the
    // user); its stage counts as failed.
    void signalSysnAnswerUnreadable(QString reason);

protected:
    void run() override;

private:
    enum Stage { ToolStage, FolderStage, FileStage, RecentStage, RecycleStage, SignStage, StageCount };
    // The answer with fresh file addresses, read like a stage's.
    static constexpr int kFileUrls = StageCount;
    struct Reply {
        QString url;
        int code = 0;
        QByteArray body;
        ReplyFile file; // the body, when it was kept in a file
    };

    void handleWaiting();
    // -1 for a reply that is not the synchroniser's.
    static int kindOf(const QString& url);
    // False when the reply is being read on a pool thread.
    bool handleReply(const Reply& reply);
    void readElsewhere(int kind, const Reply& reply);
    void answerRead(int kind, const Answer& answer, quint64 state);
    // samePass: the pass running when the reply arrived still runs.
    void writeAnswer(int kind, const Reply& reply, const Answer& answer, bool samePass);
    static std::unique_ptr<QIODevice> openBody(const Reply& reply);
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
    void mergeKnownFile(FileMerge& merge, int index, const FileData& record, const QSet<QString>& replyFolders,
                        const std::function<QString()>& cloudThumbnail);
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
    Reply m_reading; // the answer read on a pool thread, if one is
    std::shared_ptr<std::atomic<bool>> m_readCancel;
    bool m_opened = false;
};
