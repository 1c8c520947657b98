#pragma once

#include "core/replyfile.h"
#include "core/sqlhelper.h"
#include "library/records.h"
#include "library/toolcatalogue.h"
#include "sync/watchpace.h"

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantList>

#include <atomic>
#include <functional>

class Helper;

// The push synchroniser of a signed-in user. The collectors select the rows
// the cloud does not know yet or that changed here and hand them out as
// request signals; the reply half writes the cloud's ids back and starts the
// content uploads. The object lives on the GUI thread, where every query,
// reply and signal runs; its own thread only watches for the end of a pass.
class UploadThread : public QThread
{
    Q_OBJECT
public:
    UploadThread();
    ~UploadThread() override;

    void stop();
    void setStart();
    void setDefault();
    bool getUpdateState() const;
    // Says that this pass comes right after a pull pass that wrote the
    // cloud's records. Only then does a file that waits with nothing but a
    // thumbnail made here go out, once that pull found the rest of its record
    // as the cloud holds it: sent at any other time, its fields could undo a
    // change another device made meanwhile. setStart clears it.
    void setFollowsPull(bool follows) { m_followsPull = follows; }
    // Looks the watch loop has finished (WatchPace::looks).
    quint64 watchLooks() const { return m_pace.looks(); }
    bool watchAsleep() const { return m_pace.asleep(); }

    // Collectors: one per kind of pending row.
    void Upload_ToolManager();
    void Upload_Folder();
    void Upload_File();
    void Upload_Rectent();
    void Upload_Delete();
    void Upload_Sign();

    // Row writers: one transaction each, all or nothing.
    bool Refresh_Folder(const QStringList& localIds, const QStringList& cloudIds);
    bool Refresh_File(const QStringList& localIds, const QStringList& cloudIds);
    bool Refresh_Folder_2_File(const QStringList& fileIds, const QList<int>& states);
    bool Refresh_File_UpdateState(const QStringList& cloudIds, const QList<int>& states);
    bool Refresh_Rectent(const QList<int>& localIds, const QList<int>& cloudIds);
    bool Refresh_Delete(const QList<int>& localIds, const QList<int>& cloudIds);
    bool Refresh_Sign(const QList<int>& localIds, const QList<int>& cloudIds);
    bool Refresh_DeleteSign(const QList<int>& cloudIds);

public slots:
    // A reply as the network hands it over: the body as it arrived.
    void slotExternalHttpData(QString url, int code, QByteArray reply);
    void slotExternalHttpFile(QString url, int code, ReplyFile reply);
    void slotExternalHttp(QString url, int code, QString reply);
    void reduceUploadFileNum(QString cloudId);
    // The cloud refused one content upload: the file shows failed, and its
    // next upload comes after every other one of its batch.
    void uploadRefused(QString cloudId, QString name, QString reason, bool signature);

signals:
    void signalUploadpushToolInfo(QList<VToolItemData> dataList);
    void signalUploadpushFolderInfo(QList<FolderData> dataList);
    void signalUploadpushFileInfo(QList<FileData> dataList, QList<QByteArray> fileDataList);
    void signalUploaduploadFile(QList<FileData> dataList);
    void signalUploadpushRecentInfo(QList<RencentInfo> dataList);
    void signalUploadpushRecycleInfo(QList<DeleteInfo> dataList);
    void signalUploadpushSignInfo(QList<SignInfo> dataList);
    void signalUploaddeleteSignInfo(QList<SignInfo> dataList);
    void signalUploadEnd();
    void signalStorgeFull();
    void signalUploadState(QStringList idList, QList<int> stateList, int isFolder, int isCouldId = 0);
    void signalClouldToLocal(QString couldId, QString localId, bool isFolder = false);
    void signalBigFileFail(QString fileId, QString fileName);

protected:
    void run() override;

private:
    enum Step { ToolStep, FolderStep, FileStep, UploadStep, RecentStep, RecycleStep, SignStep,
                SignDeleteStep, StepCount };

    // Step bookkeeping; the counters and flags are read by the watch loop.
    void setCounter(Step step, int value) { m_counters[step].store(value); }
    void raiseCounter(Step step) { m_counters[step].fetch_add(1); }
    void lowerCounter(Step step);
    void markDone(Step step)
    {
        m_done[step].store(true);
        m_pace.nudge();
    }
    bool passComplete() const;
    void onNetworkState(bool state);

    // Reply handlers (the data half of each endpoint).
    void handleFolderReply(const QJsonValue& data);
    bool handleFileReply(const QJsonValue& data);
    void handleUploadReply(const QJsonValue& data);
    void handleRecentReply(const QJsonValue& data);
    void handleRecycleReply(const QJsonValue& data);
    void handleSignReply(const QJsonValue& data);
    void handleDeleteSignReply(const QJsonValue& data);
    void failContentUploads();

    // Statements on the own connection. select copies the rows out, so a
    // caller can run further statements while it walks them.
    bool connectionReady();
    bool execute(const QString& sql, const QVariantList& values = {});
    QList<QVariantList> select(const QString& sql, const QVariantList& values, bool* ok);
    bool beginWrite(const char* writer);
    bool failWrite(const QString& message);
    bool commitWrite(const char* writer);
    QString userFolder() const;
    // The thumbnails of the file rows that go out.
    QHash<QString, QByteArray> thumbnails(const QStringList& fileIds);
    // Hands the ids to run in slices small enough for one statement each,
    // with the slice's placeholders; stops at the first slice that fails.
    static bool forIdChunks(const QStringList& ids,
                            const std::function<bool(const QString&, const QVariantList&)>& run);

    std::atomic<bool> m_stop{false};
    WatchPace m_pace;
    SQLHelper m_sql;
    bool m_sqlite = false;
    std::atomic<bool> m_pushState{false};
    bool m_followsPull = false;
    std::atomic<int> m_counters[StepCount];
    std::atomic<bool> m_done[StepCount];
    // Guards the moves between idle and running, so the watch loop never
    // ends a pass that setStart has just begun, nor one after stop().
    mutable QMutex m_stateLock;
    // The watch loop sleeps on it while no pass runs; setStart and stop wake it.
    QStringList m_uploadList;
    // Cloud id -> local id of the contents handed to the upload and not yet
    // answered, so an answer finds its row without a search.
    QHash<QString, QString> m_uploading;
    // Local ids of the files whose content is in a batch handed to the
    // upload that has not come back yet (batches nest when a round starts
    // during another's uploads): no other batch takes them, so a content is
    // never sent twice at once.
    QSet<QString> m_inFlight;
    // Cloud ids of the contents the cloud refused and has not taken since.
    QSet<QString> m_refused;
    Helper* m_helper = nullptr;
};
