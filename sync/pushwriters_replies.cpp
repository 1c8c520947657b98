// The push synchroniser's reply half: which answers are its own, what their
// data says, and the step bookkeeping that lets the watch loop end a pass.
#include "sync/uploadthread.h"

#include "core/helper.h"
#include "core/loghelper.h"
#include "core/nethelper.h"
#include "library/librarycodes.h"
#include "sync/cloudrequestparts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// Takes the cloud's answers to the push, picks the endpoint out of the URL and, for a 200 answer
// whose envelope reports success, passes the data to a handler that gathers local and cloud ids
// for the Refresh_ writers. Both byte and file replies end up in slotExternalHttp, which
// afterwards lowers and ends the endpoint's step while a pass is running. The file push is the
// long path: its handler returns only after Refresh_File has waited for the content uploads. Those
// uploads share m_uploadList, m_uploading and m_refused with the writers.
enum class Endpoint { None, Tool, Folder, File, Upload, Recent, Recycle, Sign, DeleteSign };

// path is searched for as a substring of the URL; label only names the endpoint in the server
// error log.
struct EndpointName {
    const char* path;
    const char* label;
    Endpoint endpoint;
};

// In the order the paths are looked for.
const EndpointName kEndpoints[] = {
    {"dataSync/pushToolInfo", "pushToolInfo", Endpoint::Tool},
    {"dataSync/pushFolderInfo", "pushFolderInfo", Endpoint::Folder},
    {"dataSync/pushFileInfo", "pushFileInfo", Endpoint::File},
    {"dataSync/uploadFile", "uploadFile", Endpoint::Upload},
    {"dataSync/pushRecentInfo", "pushRecentInfo", Endpoint::Recent},
    {"dataSync/pushRecycleInfo", "pushRecycleInfo", Endpoint::Recycle},
    {"dataSync/pushSignInfo", "pushSignInfo", Endpoint::Sign},
    {"dataSync/deleteSignInfo", "deleteSignInfo", Endpoint::DeleteSign},
};

// An integral JSON number; anything else reads as 0.
qint64 idOf(const QJsonValue& value)
{
    // The cloud sends some ids as JSON strings; those read as 0 here, so the handlers fetch them
    // with toString() instead.
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // 12.5 fails the floor test and gives 0. The limit lies just under 2^53 (9007199254740992), up
    // to which a double holds every integer exactly, so the cast below neither rounds nor
    // overflows. Negative integers pass, which is why callers test cloud ids with <= 0.
    if (number != std::floor(number) || std::fabs(number) > 9.0e15)
        return 0;
    return static_cast<qint64>(number);
}

// Whether the data has the JSON type the endpoint answers with.
bool wantsObject(Endpoint endpoint)
{
    // An answer of the other type never reaches its handler, but its step is still ended.
    return endpoint == Endpoint::File || endpoint == Endpoint::Upload || endpoint == Endpoint::Sign;
}

QString dataText(const QJsonValue& value)
{
    // QVariant's toString() gives an empty string for maps and lists, so objects and arrays are
    // written out as JSON for the log.
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

// Pairs of local and cloud ids from an array of objects; elements the cloud
// gave no id to are left out, so their rows stay pending.
void idPairs(const QJsonValue& data, const char* cloudKey, const char* localKey, QList<int>& localIds,
             QList<int>& cloudIds)
{
    const QJsonArray elements = data.toArray();
    for (const QJsonValue& element : elements) {
        if (!element.isObject())
            continue;
        const QJsonObject item = element.toObject();
        const qint64 cloudId = idOf(item.value(QLatin1String(cloudKey)));
        if (cloudId <= 0)
            continue;
        // Both lists grow together, because the writers pair local and cloud ids by index.
        localIds << static_cast<int>(idOf(item.value(QLatin1String(localKey))));
        cloudIds << static_cast<int>(cloudId);
    }
}

// Returns the first table entry whose path occurs in the URL; nullptr tells the slots that the
// answer belongs to another part of the program and must be left alone.
const EndpointName* endpointOf(const QString& url)
{
    for (const EndpointName& candidate : kEndpoints) {
        if (url.contains(QLatin1String(candidate.path)))
            return &candidate;
    }
    return nullptr;
}

} // namespace

void UploadThread::slotExternalHttpData(QString url, int code, QByteArray reply)
{
    // Only the push's own answers are read as text: a pull's answer runs to
    // tens of megabytes.
    if (endpointOf(url))
        slotExternalHttp(url, code, QString::fromUtf8(reply));
}

void UploadThread::slotExternalHttpFile(QString url, int code, ReplyFile reply)
{
    // A push answer only comes in a file when it is far larger than any the
    // cloud gives; read whole, it is handled like any other.
    if (!endpointOf(url))
        return;
    slotExternalHttp(url, code, QString::fromUtf8(NetHelper::wholeBody(reply)));
}

// An answer with another code than 200 is settled and left early. With 200, the body is parsed and
// written first and the step ended last; a body that cannot be parsed or does not fit skips the
// writing but still reaches the end step, so the pass does not wait for it forever.
void UploadThread::slotExternalHttp(QString url, int code, QString reply)
{
    const EndpointName* match = endpointOf(url);
    if (!match)
        return;
    const Endpoint endpoint = match->endpoint;
    if (endpoint == Endpoint::Recent || endpoint == Endpoint::DeleteSign)
        qCInfo(lcCloud).noquote() << NetHelper::redactedUrls(url) << reply;

    // Read before any handler runs and used for the failure branch only; the success path loads
    // the flag again at its end.
    const bool inPass = m_pushState.load();
    if (code != 200) {
        // Outside a pass the step counters are left untouched; only the list of waiting uploads is
        // shortened.
        if (!inPass) {
            if (endpoint == Endpoint::Upload && !m_uploadList.isEmpty())
                m_uploadList.removeFirst();
            return;
        }
        switch (endpoint) {
        case Endpoint::Tool: lowerCounter(ToolStep); markDone(ToolStep); break;
        case Endpoint::Folder: lowerCounter(FolderStep); markDone(FolderStep); break;
        // Without accepted file records Refresh_File never runs, so what it would have set going
        // is done here: the upload step is ended, and the recent and recycle pushes are started.
        // Otherwise the pass would keep waiting for those steps.
        case Endpoint::File:
            lowerCounter(FileStep);
            markDone(FileStep);
            markDone(UploadStep);
            Upload_Rectent();
            Upload_Delete();
            break;
        case Endpoint::Upload:
            lowerCounter(UploadStep);
            // A failed answer is not parsed for a cloud id, so the entry at the front is dropped
            // instead of a looked-up one.
            if (!m_uploadList.isEmpty())
                m_uploadList.removeFirst();
            markDone(UploadStep);
            break;
        case Endpoint::Recent: lowerCounter(RecentStep); markDone(RecentStep); break;
        case Endpoint::Recycle: lowerCounter(RecycleStep); markDone(RecycleStep); break;
        case Endpoint::Sign: lowerCounter(SignStep); markDone(SignStep); break;
        case Endpoint::DeleteSign: lowerCounter(SignDeleteStep); markDone(SignDeleteStep); break;
        case Endpoint::None: break;
        }
        return;
    }

    // Becomes true only when Refresh_File has committed and run the uploads; the end step then
    // knows that the follow-up pushes are already started.
    bool handedOver = false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        if (endpoint != Endpoint::Sign)
            qCDebug(lcCloud) << "json error:" << error.errorString();
    } else if (document.isObject()) {
        const QJsonObject envelope = document.object();
        const QJsonValue status = envelope.value(QStringLiteral("status"));
        // Only a real JSON boolean counts. A status of 1 or "true" enters neither this branch nor
        // the refusal branch, so nothing is written or logged as a server error.
        if (status.isBool() && status.toBool()) {
            const QJsonValue data = envelope.value(QStringLiteral("data"));
            const bool fits = wantsObject(endpoint) ? data.isObject() : data.isArray();
            if (!fits) {
                if (!data.isNull() && endpoint != Endpoint::Sign)
                    qCDebug(lcCloud).noquote() << "dataValue" << dataText(data);
            } else {
                switch (endpoint) {
                case Endpoint::Folder: handleFolderReply(data); break;
                case Endpoint::File: handedOver = handleFileReply(data); break;
                case Endpoint::Upload: handleUploadReply(data); break;
                case Endpoint::Recent: handleRecentReply(data); break;
                case Endpoint::Recycle: handleRecycleReply(data); break;
                case Endpoint::Sign: handleSignReply(data); break;
                case Endpoint::DeleteSign: handleDeleteSignReply(data); break;
                // The tool push has nothing to write back; its answer only ends the step.
                case Endpoint::Tool:
                case Endpoint::None: break;
                }
            }
        } else if (status.isBool()) {
            // The request arrived but the cloud refused it, and msg says why. For the file push,
            // the uploads still listed are given up too.
            const QByteArray msg = envelope.value(QStringLiteral("msg")).toString().toUtf8();
            QXLOG_ERROR("%s_ServerError:%s", match->label, msg.constData());
            if (endpoint == Endpoint::File)
                failContentUploads();
        }
    }

    // The end step; a pass may have ended (or begun) while the handler waited
    // for uploads.
    if (!m_pushState.load())
        return;
    switch (endpoint) {
    case Endpoint::Tool: lowerCounter(ToolStep); markDone(ToolStep); break;
    case Endpoint::Folder: lowerCounter(FolderStep); markDone(FolderStep); break;
    case Endpoint::File:
        lowerCounter(FileStep);
        markDone(FileStep);
        // After a hand-over Refresh_File has already set the upload counter and started the recent
        // and recycle pushes, so repeating them here would send them twice. A missing validList or
        // a failed write leaves handedOver false, and the remaining steps are then settled here.
        if (!handedOver) {
            markDone(UploadStep);
            Upload_Rectent();
            Upload_Delete();
        }
        break;
    // Unlike the failure branch, this leaves m_uploadList alone: handleUploadReply has removed the
    // entry by its local id.
    case Endpoint::Upload: lowerCounter(UploadStep); markDone(UploadStep); break;
    case Endpoint::Recent: lowerCounter(RecentStep); markDone(RecentStep); break;
    case Endpoint::Recycle: lowerCounter(RecycleStep); markDone(RecycleStep); break;
    case Endpoint::Sign: lowerCounter(SignStep); markDone(SignStep); break;
    case Endpoint::DeleteSign: lowerCounter(SignDeleteStep); markDone(SignDeleteStep); break;
    case Endpoint::None: break;
    }
}

// The records of a refused push: none of this pass's content uploads goes
// on.
void UploadThread::failContentUploads()
{
    if (m_uploadList.isEmpty())
        return;
    const QStringList ids = m_uploadList;
    QList<int> states;
    for (int i = 0; i < ids.size(); ++i)
        states << 2;
    // The last argument tells which ids are sent: 0 for local ids, as m_uploadList holds, and 1
    // for cloud ids. The one before it is 1 for folders and 0 for files.
    emit signalUploadState(ids, states, 0, 0);
    // The counter goes straight to zero instead of being lowered once per file, since none of the
    // listed contents will bring an answer of its own.
    setCounter(UploadStep, 0);
    m_uploadList.clear();
    markDone(UploadStep);
}

// Reports one content with state 2 and takes it off the upload count. The id is a cloud id, hence
// the closing 1 in the signal, and m_uploadList is not changed.
void UploadThread::reduceUploadFileNum(QString cloudId)
{
    qCDebug(lcCloud) << "reduceUploadFileNum" << cloudId;
    emit signalUploadState({cloudId}, {2}, 0, 1);
    lowerCounter(UploadStep);
}

// The refusal's answer is counted by the reply half like any other.
void UploadThread::uploadRefused(QString cloudId, QString, QString, bool signature)
{
    // Signatures are not part of the file batches, so their refusals must not enter m_refused.
    if (signature || cloudId.isEmpty())
        return;
    // Refresh_File reads this set to place the content behind all others in later batches; a
    // successful upload takes it out again.
    m_refused.insert(cloudId);
    emit signalUploadState({cloudId}, {SyncState::Failed}, 0, 1);
}

// Pairs whose cloud id is no id are not written: a row marked in step
// without a cloud id would never be pushed again.

void UploadThread::handleFolderReply(const QJsonValue& data)
{
    QStringList localIds;
    QStringList cloudIds;
    const QJsonArray elements = data.toArray();
    for (const QJsonValue& element : elements) {
        if (!element.isObject())
            continue;
        const QJsonObject item = element.toObject();
        // Folder ids are text on the local side; a JSON number would read as empty here and the
        // element would be skipped.
        const QString localId = item.value(QStringLiteral("localFolderId")).toString();
        const qint64 cloudId = idOf(item.value(QStringLiteral("cloudFolderId")));
        if (cloudId <= 0 || localId.isEmpty())
            continue;
        emit signalClouldToLocal(QString::number(cloudId), localId, true);
        localIds << localId;
        cloudIds << QString::number(cloudId);
    }
    if (localIds.isEmpty())
        return;
    // The new state is announced only after the commit, so a rolled-back write leaves the folders
    // shown as they were.
    if (Refresh_Folder(localIds, cloudIds)) {
        QList<int> states;
        for (int i = 0; i < localIds.size(); ++i)
            states << 0;
        emit signalUploadState(localIds, states, 1, 0);
    }
}

// Returns whether Refresh_File took over the batch. False makes the caller end the upload step and
// start the recent and recycle pushes itself.
bool UploadThread::handleFileReply(const QJsonValue& data)
{
    const QJsonObject object = data.toObject();

    const QJsonValue illegal = object.value(QStringLiteral("illegalList"));
    if (illegal.isArray()) {
        QStringList ids;
        QList<int> states;
        const QJsonArray elements = illegal.toArray();
        for (const QJsonValue& element : elements) {
            if (!element.isObject())
                continue;
            ids << QString::number(idOf(element.toObject().value(QStringLiteral("localFileId"))));
            states << 2;
        }
        if (!ids.isEmpty()) {
            // Sent once per answer, however many files were refused.
            emit signalStorgeFull();
            Refresh_Folder_2_File(ids, states);
        }
    }

    // The refused files above are already written by now; without a list of accepted ones there is
    // nothing to upload, so the caller settles the rest.
    const QJsonValue valid = object.value(QStringLiteral("validList"));
    if (!valid.isArray())
        return false;
    QStringList localIds;
    QStringList cloudIds;
    QList<int> states;
    const QJsonArray elements = valid.toArray();
    for (const QJsonValue& element : elements) {
        if (!element.isObject())
            continue;
        const QJsonObject item = element.toObject();
        const qint64 localId = idOf(item.value(QStringLiteral("localFileId")));
        const qint64 cloudId = idOf(item.value(QStringLiteral("cloudFileId")));
        if (cloudId <= 0)
            continue;
        // Sent before Refresh_File, which blocks for the uploads, so that receivers know the new
        // cloud id before the content starts on its way.
        emit signalClouldToLocal(QString::number(cloudId), QString::number(localId), false);
        localIds << QString::number(localId);
        cloudIds << QString::number(cloudId);
        states << 0;
    }
    // Waits inside for the content uploads of this batch.
    const bool handedOver = Refresh_File(localIds, cloudIds);
    // Must follow Refresh_File: this writer reads each file's updatestatus and m_inFlight, and
    // only after the wait do they show which contents arrived. A content still pending then is not
    // marked as synced. It also runs when Refresh_File failed.
    Refresh_Folder_2_File(localIds, states);
    return handedOver;
}

void UploadThread::handleUploadReply(const QJsonValue& data)
{
    // This endpoint gives the cloud id as text, while the file push gives a number. Anything that
    // is no number is dropped, though the caller still counts the answer.
    const QString cloudId = data.toObject().value(QStringLiteral("cloudFileId")).toString();
    QXLOG_INFO("Get 'dataSync/uploadFile'  response data, Cloud ID = %s", cloudId.toUtf8().constData());
    bool isNumber = false;
    cloudId.toLongLong(&isNumber);
    if (!isNumber)
        return;
    // Has to run before the take() below: the writer looks up the local id in m_uploading and
    // would otherwise have to search file_info by cloud id.
    Refresh_File_UpdateState({cloudId}, {0});
    m_refused.remove(cloudId);
    // Empty when Refresh_File did not hand out this content or its entry was already taken; the
    // database then supplies the local id.
    QString localId = m_uploading.take(cloudId);
    if (localId.isEmpty()) {
        bool ok = false;
        const QList<QVariantList> rows =
            select(QStringLiteral("SELECT id FROM file_info WHERE cloud_file_id = ?;"), {cloudId.toLongLong()}, &ok);
        localId = rows.isEmpty() ? QString() : rows.first().at(0).toString();
    }
    m_uploadList.removeAll(localId);
}

void UploadThread::handleRecentReply(const QJsonValue& data)
{
    QList<int> localIds;
    QList<int> cloudIds;
    idPairs(data, "cloudRecentFileId", "localRecentFileId", localIds, cloudIds);
    // With no usable pair both lists are empty and the writer just commits an empty transaction.
    Refresh_Rectent(localIds, cloudIds);
}

void UploadThread::handleRecycleReply(const QJsonValue& data)
{
    QList<int> localIds;
    QList<int> cloudIds;
    idPairs(data, "cloudDeleteFileId", "localDeleteFileId", localIds, cloudIds);
    // The result is not needed: a failed write is rolled back whole, so the rows stay pending
    // while the step ends as usual.
    Refresh_Delete(localIds, cloudIds);
}

void UploadThread::handleSignReply(const QJsonValue& data)
{
    const QJsonObject item = data.toObject();
    // The local id comes as text and the cloud id as a number, so they are read differently. Each
    // answer covers a single signature, hence the one-element lists below.
    const int localId = item.value(QStringLiteral("localSignId")).toString().toInt();
    const qint64 cloudId = idOf(item.value(QStringLiteral("cloudSignId")));
    if (cloudId <= 0)
        return;
    Refresh_Sign({localId}, {static_cast<int>(cloudId)});
}

void UploadThread::handleDeleteSignReply(const QJsonValue& data)
{
    QList<int> cloudIds;
    const QJsonArray elements = data.toArray();
    for (const QJsonValue& element : elements) {
        if (element.isObject())
            cloudIds << static_cast<int>(idOf(element.toObject().value(QStringLiteral("cloudSignId"))));
    }
    // The rows are found by cloud id alone. Only their pending mark is cleared; the rows and their
    // cloud ids stay in sign_info.
    Refresh_DeleteSign(cloudIds);
}
