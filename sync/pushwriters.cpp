// The push synchroniser's row writers: the cloud's answers written back, one
// transaction per answer, rolled back whole on the first failing statement.
#include "sync/uploadthread.h"

#include "core/helper.h"
#include "core/loghelper.h"
#include "library/librarycodes.h"
#include "library/librarywrites.h"
#include "sync/cloudrequestparts.h"

#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QSqlQuery>

#include <algorithm>
#include <functional>

namespace {

int intOf(const QVariant& value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    const qint64 n = value.toString().trimmed().toLongLong(&ok);
    return ok ? static_cast<int>(n) : 0;
}

QString textOf(const QVariant& value)
{
    return value.isNull() ? QString(QLatin1String("")) : value.toString();
}

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// A file whose content is still to reach the cloud. A pending record push
// (1) on a file that already has a cloud id only arises from a rename while
// its content was waiting, so the content still waits too.
bool contentPending(int updateStatus, qint64 storedCloudId)
{
    return updateStatus == UpdateStatus::ContentPending || updateStatus == UpdateStatus::DataChanged
        || (updateStatus == UpdateStatus::Created && storedCloudId != 0);
}

// The links of a set of files ("%1": their placeholders), each with its file.
const QString kLinksOfFiles = QStringLiteral(
    "SELECT a.file_id, a.folder_id, b.cloud_file_id, b.file_name, b.file_size, b.create_date, "
    "b.update_date, b.file_suffix, b.file_path, a.status FROM folder_2_file a JOIN file_info b "
    "ON a.file_id = b.id WHERE a.file_id IN (%1) ORDER BY a.id;");

FileData linkRecord(const QVariantList& row)
{
    FileData file;
    file.fileId = textOf(row.at(0));
    file.folderId = textOf(row.at(1));
    file.cloudFileId = textOf(row.at(2));
    file.fileName = textOf(row.at(3));
    file.fileSize = textOf(row.at(4));
    file.createDate = textOf(row.at(5));
    file.updateDate = textOf(row.at(6));
    file.fileSuffix = textOf(row.at(7));
    file.filePath = textOf(row.at(8));
    file.status = intOf(row.at(9));
    return file;
}

// Whether any link still shows the file somewhere: the content of a file
// deleted for good everywhere is never uploaded.
bool anyLinkKept(const QList<QVariantList>& links)
{
    for (const QVariantList& row : links) {
        if (intOf(row.at(9)) != RecordStatus::Deleted)
            return true;
    }
    return false;
}

} // namespace

// Hands the ids to run in slices small enough for one statement each, with
// the slice's placeholders; stops at the first slice that fails.
bool UploadThread::forIdChunks(const QStringList& ids, const std::function<bool(const QString&, const QVariantList&)>& run)
{
    constexpr int kSlice = 500;
    for (int start = 0; start < ids.size(); start += kSlice) {
        const int count = qMin(kSlice, ids.size() - start);
        QVariantList values;
        values.reserve(count);
        for (int i = start; i < start + count; ++i)
            values << ids.at(i).toLongLong();
        QStringList marks;
        for (int i = 0; i < count; ++i)
            marks << QStringLiteral("?");
        if (!run(marks.join(QLatin1Char(',')), values))
            return false;
    }
    return true;
}

bool UploadThread::beginWrite(const char* writer)
{
    const bool ok = connectionReady()
        && (m_sqlite ? m_sql.exec(QStringLiteral("BEGIN IMMEDIATE;")) : m_sql.transaction());
    if (!ok)
        QXLOG_ERROR("%s: transaction start failed", writer);
    return ok;
}

// Logs the statement's failure and undoes everything the writer did.
bool UploadThread::failWrite(const QString& message)
{
    QXLOG_ERROR("%s", message.arg(m_sql.errorMessage()).toUtf8().constData());
    m_sql.getSqlQuery()->finish();
    m_sql.rollback();
    return false;
}

bool UploadThread::commitWrite(const char* writer)
{
    m_sql.getSqlQuery()->finish();
    if (m_sql.commit())
        return true;
    QXLOG_ERROR("%s", QStringLiteral("%1 commit failed").arg(QLatin1String(writer)).toUtf8().constData());
    m_sql.rollback();
    return false;
}

bool UploadThread::Refresh_Folder(const QStringList& localIds, const QStringList& cloudIds)
{
    if (!beginWrite("Refresh_Folder"))
        return false;
    for (int i = 0; i < localIds.size(); ++i) {
        if (!execute(QStringLiteral("UPDATE folder_info SET cloud_folder_id = ?, updatestatus = 0, sync_flag = 0 "
                                    "WHERE id = ?;"),
                     {cloudIds.value(i), localIds.at(i)}))
            return failWrite(QStringLiteral("Refresh_Folder sqlError: %1"));
    }
    return commitWrite("Refresh_Folder");
}

bool UploadThread::Refresh_File(const QStringList& localIds, const QStringList& cloudIds)
{
    if (!beginWrite("Refresh_File"))
        return false;

    struct Row {
        QString localId;
        qint64 newCloudId = 0;
        qint64 storedCloudId = 0;
        int updateStatus = 0;
    };
    QList<Row> found;
    QStringList linkedIds;
    for (int i = 0; i < localIds.size(); ++i) {
        bool ok = false;
        const QList<QVariantList> rows = select(
            QStringLiteral("SELECT cloud_file_id, updatestatus FROM file_info WHERE id = ?;"), {localIds.at(i)}, &ok);
        if (!ok)
            return failWrite(QStringLiteral("Refresh_File: query file_info failed, sqlError:%1"));
        if (rows.isEmpty())
            continue;
        Row row;
        row.localId = localIds.at(i);
        row.newCloudId = cloudIds.value(i).toLongLong();
        row.storedCloudId = intOf(rows.first().at(0));
        row.updateStatus = intOf(rows.first().at(1));
        found << row;
        if (row.storedCloudId == 0 || contentPending(row.updateStatus, row.storedCloudId))
            linkedIds << row.localId;
    }

    // The links of every file that may go to the upload, read in a few
    // statements: nothing indexes the links by file.
    QHash<QString, QList<QVariantList>> links;
    if (!forIdChunks(linkedIds, [&](const QString& placeholders, const QVariantList& ids) {
            bool ok = false;
            const QList<QVariantList> rows = select(kLinksOfFiles.arg(placeholders), ids, &ok);
            for (const QVariantList& row : rows)
                links[textOf(row.at(0))] << row;
            return ok;
        }))
        return failWrite(QStringLiteral("Refresh_File: query folder_2_file failed, sqlError: %1"));

    QList<FileData> batch;
    QSet<QString> batched;
    for (const Row& row : qAsConst(found)) {
        const QList<QVariantList> fileLinks = links.value(row.localId);
        const bool known = row.storedCloudId != 0;
        // A file new to the cloud goes to the upload next, and so does one
        // whose content is still waiting, unless it is deleted for good
        // everywhere.
        const bool queued = (!known || contentPending(row.updateStatus, row.storedCloudId)) && anyLinkKept(fileLinks);
        if (!execute(QStringLiteral("UPDATE file_info SET cloud_file_id = ?, updatestatus = ? WHERE id = ?;"),
                     {row.newCloudId, queued ? UpdateStatus::ContentPending : UpdateStatus::InStep, row.localId})) {
            return failWrite(known ? QStringLiteral("Refresh_File: update cloud_file_id  failed, sqlError: %1")
                                   : QStringLiteral("Refresh_File: update file_info (cloud_file_id) failed, sqlError: %1"));
        }
        // One upload per content: a file linked into several folders goes
        // up once, and one that an earlier batch still has on its way is
        // left to that batch (it stays pending until its answer).
        if (!queued || m_inFlight.contains(row.localId) || batched.contains(row.localId))
            continue;
        for (const QVariantList& link : fileLinks) {
            if (intOf(link.at(9)) == RecordStatus::Deleted)
                continue;
            FileData record = linkRecord(link);
            if (!known)
                record.cloudFileId = QString::number(row.newCloudId);
            batch << record;
            batched.insert(row.localId);
            break;
        }
    }
    if (!commitWrite("Refresh_File:"))
        return false;

    // Only files that lie here, inside the user's own folder, are uploaded.
    const QString folder = userFolder();
    for (int i = batch.size() - 1; i >= 0; --i) {
        const FileData& record = batch.at(i);
        if (record.filePath.startsWith(QLatin1String("https://")) || record.status == RecordStatus::Deleted) {
            batch.removeAt(i);
            continue;
        }
        const QString path = folder + record.filePath;
        if (!LibraryWrites::isSafeStoredPath(record.filePath) || !CloudRequestParts::isFileBelow(path, folder)) {
            QXLOG_INFO("UploadThread::Refresh_File , del no exists file ,path = %s", utf8(path).constData());
            batch.removeAt(i);
        }
    }

    // A content the cloud refused before goes after all the others.
    std::stable_partition(batch.begin(), batch.end(),
                          [this](const FileData& record) { return !m_refused.contains(record.cloudFileId); });
    for (const FileData& record : qAsConst(batch)) {
        m_uploadList << record.fileId;
        m_uploading.insert(record.cloudFileId, record.fileId);
        m_inFlight.insert(record.fileId);
    }
    setCounter(UploadStep, batch.size());
    if (batch.isEmpty())
        markDone(UploadStep);
    Upload_Rectent();
    Upload_Delete();
    // Returns once every content of the batch has had its end.
    emit signalUploaduploadFile(batch);
    for (const FileData& record : qAsConst(batch))
        m_inFlight.remove(record.fileId);
    return true;
}

bool UploadThread::Refresh_Folder_2_File(const QStringList& fileIds, const QList<int>& states)
{
    if (!beginWrite("Refresh_Folder_2_File"))
        return false;
    QList<int> shown;
    // The links are written per sync state, for many files at once.
    QMap<QPair<int, bool>, QStringList> groups;
    for (int i = 0; i < fileIds.size(); ++i) {
        const int state = states.value(i);
        bool ok = false;
        const QList<QVariantList> rows = select(
            QStringLiteral("SELECT cloud_file_id, updatestatus FROM file_info WHERE id = ?;"), {fileIds.at(i)}, &ok);
        if (!ok)
            return failWrite(QStringLiteral("Refresh_Folder_2_File: query file_info failed, sqlError: %1"));
        const int updateStatus = rows.isEmpty() ? -1 : intOf(rows.first().at(1));
        const bool inStep = UpdateStatus::recordInStep(updateStatus) || updateStatus == UpdateStatus::Changed
            || updateStatus == UpdateStatus::StatusChanged;
        // A file whose content is still waiting is not shown as synced.
        int flag = state;
        if (!inStep && state == SyncState::Synced) {
            // One still on its way in an earlier batch has not failed (yet).
            flag = (updateStatus == UpdateStatus::ContentPending || updateStatus == UpdateStatus::DataChanged)
                    && !m_inFlight.contains(fileIds.at(i))
                ? SyncState::Failed
                : SyncState::NotUploaded;
        }
        shown << flag;
        groups[qMakePair(flag, inStep)] << fileIds.at(i);
    }
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        const int flag = it.key().first;
        const QString statement = it.key().second
            ? QStringLiteral("UPDATE folder_2_file SET sync_flag = %1, updatestatus = 0 WHERE file_id IN (%2);")
            : QStringLiteral("UPDATE folder_2_file SET sync_flag = %1 WHERE file_id IN (%2);");
        if (!forIdChunks(it.value(), [&](const QString& placeholders, const QVariantList& ids) {
                return execute(statement.arg(flag).arg(placeholders), ids);
            }))
            return failWrite(QStringLiteral("Refresh_Folder_2_File: update folder_2_file failed, sqlError: %1"));
    }
    if (!commitWrite("Refresh_Folder_2_File:"))
        return false;
    if (!fileIds.isEmpty())
        emit signalUploadState(fileIds, shown, 0, 0);
    return true;
}

bool UploadThread::Refresh_File_UpdateState(const QStringList& cloudIds, const QList<int>& states)
{
    if (!beginWrite("Refresh_File_UpdateState"))
        return false;
    for (int i = 0; i < cloudIds.size(); ++i) {
        const qint64 cloudId = cloudIds.at(i).toLongLong();
        // Only a file still waiting for its content takes the new state: one
        // renamed meanwhile keeps its pending record push. A file handed to
        // the upload is found by its local id; any other by a search.
        const QString localId = m_uploading.value(cloudIds.at(i));
        const bool written = localId.isEmpty()
            ? execute(QStringLiteral("UPDATE file_info SET updatestatus = ? WHERE cloud_file_id = ? "
                                     "AND updatestatus IN (5, 6);"),
                      {states.value(i), cloudId})
            : execute(QStringLiteral("UPDATE file_info SET updatestatus = ? WHERE id = ? AND cloud_file_id = ? "
                                     "AND updatestatus IN (5, 6);"),
                      {states.value(i), localId.toLongLong(), cloudId});
        if (!written)
            return failWrite(QStringLiteral("Refresh_File_UpdateState: update file_info failed, sqlError: %1"));
        bool ok = false;
        const QList<QVariantList> files = localId.isEmpty()
            ? select(QStringLiteral("SELECT id FROM file_info WHERE cloud_file_id = ?;"), {cloudId}, &ok)
            : QList<QVariantList>{{localId.toLongLong()}};
        if (localId.isEmpty() && !ok)
            return failWrite(QStringLiteral("Refresh_File_UpdateState: query folder_2_file failed, sqlError: %1"));
        for (const QVariantList& file : files) {
            if (!execute(QStringLiteral("UPDATE folder_2_file SET sync_flag = 0, updatestatus = 0 WHERE file_id = ?;"),
                         {file.at(0)}))
                return failWrite(QStringLiteral("Refresh_File_UpdateState: update folder_2_file failed, sqlError: %1"));
        }
    }
    if (!commitWrite("Refresh_File_UpdateState:"))
        return false;
    if (!cloudIds.isEmpty())
        emit signalUploadState(cloudIds, states, 0, 1);
    return true;
}

bool UploadThread::Refresh_Rectent(const QList<int>& localIds, const QList<int>& cloudIds)
{
    if (!beginWrite("Refresh_Rectent"))
        return false;
    for (int i = 0; i < localIds.size(); ++i) {
        if (!execute(QStringLiteral("UPDATE recent_file_view SET cloud_recent_file_id = ?, updatestatus = 0 "
                                    "WHERE id = ?;"),
                     {cloudIds.value(i), localIds.at(i)}))
            return failWrite(QStringLiteral("Refresh_Rectent: update failed, sqlError: %1"));
    }
    return commitWrite("Refresh_Rectent:");
}

bool UploadThread::Refresh_Delete(const QList<int>& localIds, const QList<int>& cloudIds)
{
    if (!beginWrite("Refresh_Delete"))
        return false;
    for (int i = 0; i < localIds.size(); ++i) {
        if (!execute(QStringLiteral("UPDATE delete_file_view SET cloud_delete_file_id = ?, updatestatus = 0 "
                                    "WHERE id = ?;"),
                     {cloudIds.value(i), localIds.at(i)}))
            return failWrite(QStringLiteral("Refresh_Delete: update failed, sqlError: %1"));
    }
    return commitWrite("Refresh_Delete:");
}

bool UploadThread::Refresh_Sign(const QList<int>& localIds, const QList<int>& cloudIds)
{
    if (!beginWrite("Refresh_Sign"))
        return false;
    for (int i = 0; i < localIds.size(); ++i) {
        if (!execute(QStringLiteral("UPDATE sign_info SET cloud_sign_id = ?, updatestatus = 0 WHERE id = ?;"),
                     {cloudIds.value(i), localIds.at(i)}))
            return failWrite(QStringLiteral("Refresh_Sign: update failed, sqlError: %1"));
    }
    return commitWrite("Refresh_Sign:");
}

bool UploadThread::Refresh_DeleteSign(const QList<int>& cloudIds)
{
    if (!beginWrite("Refresh_DeleteSign"))
        return false;
    for (int cloudId : cloudIds) {
        if (!execute(QStringLiteral("UPDATE sign_info SET updatestatus = 0 WHERE cloud_sign_id = ?;"), {cloudId}))
            return failWrite(QStringLiteral("Refresh_DeleteSign: update failed, sqlError: %1"));
    }
    return commitWrite("Refresh_DeleteSign:");
}
