// Files of the library: listing, inserting, status changes, renames and
// sync states. The files on disk are the callers' business.
#include "core/helper.h"

#include "core/loghelper.h"
#include "library/filerows.h"
#include "library/librarycodes.h"
#include "library/libraryconnection.h"
#include "library/librarywrites.h"
#include "library/records.h"
#include "library/safename.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

using LibraryWrites::nonNull;

// Condition becomes part of the SQL text, so it holds only fixed text with a ? for each entry of
// values, in the same order. Found files are added to out, which is not cleared, and a failed
// statement leaves it alone. The LEFT JOIN keeps a link whose file_info row is gone: such a record
// has its file and folder ids but nothing from file_info.
bool listFiles(const QString& condition, const QVariantList& values, QList<FileData>& out)
{
    LibraryConnection db;
    if (!db.exec(QStringLiteral("SELECT %1 FROM folder_2_file a LEFT JOIN file_info b ON b.id = a.file_id "
                                "WHERE %2;")
                     .arg(FileRows::fileColumns(), condition),
                 values))
        return false;

    // The copy shares its result with the connection's query, so nothing else may run on db until
    // the loop is done.
    QSqlQuery rows = *db.query();
    while (rows.next()) {
        FileData file;
        FileRows::fileFromRow(rows, file);
        out.append(file);
    }
    return true;
}

// True means refused, so callers leave on true. Name and path must both pass; one bad part is
// enough to refuse the pair.
bool refusedName(const QString& name, const QString& path)
{
    if (LibraryNames::isSafeComponent(name) && LibraryWrites::isSafeStoredPath(path))
        return false;
    QXLOG_ERROR("Refused file name or path:%s %s", name.toUtf8().constData(),
                path.toUtf8().constData());
    return true;
}

// The new row's id as this connection inserted it, whatever other
// connections inserted meanwhile.
bool insertedId(LibraryConnection& db, qint64& id)
{
    // Has to be read straight after the INSERT, before another statement runs on the same query.
    // An invalid value counts as a failed insert for the callers.
    const QVariant value = db.query()->lastInsertId();
    if (!value.isValid())
        return false;
    id = value.toLongLong();
    return true;
}

// Takes the id from insertedId, so the file_info row must exist first. The link's updatestatus is
// the one given to the file row, so both start in the same state.
bool insertLink(LibraryConnection& db, const FileData& file, qint64 fileId)
{
    return db.exec(QStringLiteral("INSERT INTO folder_2_file "
                                  "(folder_id, file_id, status, sync_flag, create_date, updatestatus) "
                                  "VALUES (?, ?, ?, ?, ?, ?);"),
                   {file.folderId, fileId, file.status, file.syncFlag, file.createDate,
                    file.updateStatus});
}

// The file's entry in the recycle bin of one folder follows its link: an
// entry appears when the file goes into the bin and is closed when it leaves.
bool recycleBinStep(LibraryConnection& db, const QString& folderId, const QString& fileId,
                    int status, const QString& deviceId)
{
    // Type 1 keeps this to file entries; folders have their entries in the same table under type
    // 0.
    const QString closeEntries = QStringLiteral(
        "UPDATE delete_file_view SET status = ?, updatestatus = ?, last_operate_device_id = ? "
        "WHERE folder_id = ? AND file_id = ? AND type = 1;");
    switch (status) {
    case RecordStatus::InBin: {
        // The look-up ignores the entry's status, so a closed entry is found and reopened. A file
        // binned, restored and binned again goes from status 0 to 1 and back to 0 in one row.
        if (!db.exec(QStringLiteral("SELECT id FROM delete_file_view "
                                    "WHERE folder_id = ? AND file_id = ? AND type = 1;"),
                     {folderId, fileId}))
            return false;
        // An entry reused for a file binned again dates from this time: the
        // bin shows when each entry went in last.
        if (db.query()->next())
            return db.exec(QStringLiteral("UPDATE delete_file_view SET status = 0, updatestatus = 3, "
                                          "last_operate_device_id = ?, create_date = ? "
                                          "WHERE folder_id = ? AND file_id = ? AND type = 1;"),
                           {deviceId, LibraryConnection::now(), folderId, fileId});
        return db.exec(QStringLiteral("INSERT INTO delete_file_view "
                                      "(folder_id, file_id, type, status, last_operate_device_id, "
                                      "create_date, updatestatus) VALUES (?, ?, 1, 0, ?, ?, 3);"),
                       {folderId, fileId, deviceId, LibraryConnection::now()});
    }
    case RecordStatus::Live:
    case RecordStatus::Deleted:
        // A file that never had an entry matches no row, which is not an error.
        return db.exec(closeEntries, {1, 4, deviceId, folderId, fileId});
    default:
        // Other statuses have no part in the bin and count as done.
        return true;
    }
}

// The match is on the file id alone, so the file's links in all folders take the new status.
bool setLinkStatus(LibraryConnection& db, const QString& fileId, int status)
{
    return db.exec(QStringLiteral("UPDATE folder_2_file SET status = ?, update_date = ?, updatestatus = 3, "
                                  "sync_flag = 1 WHERE file_id = ?;"),
                   {status, LibraryConnection::now(), fileId});
}

// Lists the statuses for which recycleBinStep writes the device id. A status added there must be
// added here too, or its entries get an empty device id.
bool needsDeviceId(int status)
{
    return status == RecordStatus::Live || status == RecordStatus::InBin || status == RecordStatus::Deleted;
}

} // namespace

// Gives one record per link: a file linked from two folders comes twice, with a different folderId
// each time.
bool Helper::Select_Folder_Allfiles(QList<FileData>& out)
{
    return listFiles(QStringLiteral("a.status = ?"), {0}, out);
}

// Covers the folder's own links only; files in folders below it are not included.
bool Helper::Select_Folder_files(const QString& folderId, QList<FileData>& out)
{
    return listFiles(QStringLiteral("a.folder_id = ? AND a.status = ?"), {folderId, 0}, out);
}

// True only when the file was found: callers take the record as the file's.
bool Helper::Select_FileAllData(const QString& fileId, FileData& out, QByteArray& thumbnail)
{
    // The plain JOIN means that a file without a link counts as not found, unlike in listFiles.
    LibraryConnection db;
    if (!db.exec(QStringLiteral("SELECT %1, b.file_thumb_base FROM folder_2_file a "
                                "JOIN file_info b ON b.id = a.file_id WHERE b.id = ?;")
                     .arg(FileRows::fileColumns()),
                 {fileId}))
        return false;

    bool found = false;
    QSqlQuery rows = *db.query();
    // Each row overwrites the one before, so for a file with several links the last row read is
    // the one returned.
    while (rows.next()) {
        FileRows::fileFromRow(rows, out);
        // The shared columns take positions 0 to 11, so the thumbnail selected after them is at
        // 12. A column added to fileColumns moves it, and the constant must follow.
        thumbnail = LibraryConnection::toText(rows.value(FileRows::kFileColumnCount)).toUtf8();
        found = true;
    }
    return found;
}

// One transaction for the whole batch: a batch is stored as one step, and a
// crash in the middle leaves none of it. A file that cannot be stored is
// skipped and the others are kept; the result tells whether all went in.
bool Helper::Insert_Files(QList<FileData> files, QList<QByteArray> thumbnails)
{
    if (files.isEmpty())
        return true;

    LibraryConnection db;
    if (!LibraryWrites::beginBatch(db))
        return false;

    // Once false, this stays false; the loop still goes through the remaining files.
    bool ok = true;
    for (int i = 0; i < files.size(); ++i) {
        const FileData& file = files.at(i);
        if (refusedName(file.fileName, file.filePath)) {
            ok = false;
            continue;
        }
        // The thumbnail list may be shorter than the file list: with three files and one
        // thumbnail, the second and third file are stored with the text made from an empty array.
        const QString thumbnail =
            LibraryWrites::thumbnailText(i < thumbnails.size() ? thumbnails.at(i) : QByteArray());
        qint64 fileId = 0;
        // The id is asked for only after the INSERT succeeded; otherwise it could belong to an
        // earlier row.
        if (!db.exec(QStringLiteral("INSERT INTO file_info (file_path, file_thumb_base, file_name, file_size, "
                                    "file_suffix, create_date, updatestatus, cloud_file_id) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?);"),
                     {file.filePath, thumbnail, file.fileName, file.fileSize, file.fileSuffix,
                      file.createDate, file.updateStatus, nonNull(file.cloudFileId)})
            || !insertedId(db, fileId)) {
            ok = false;
            continue;
        }
        if (!insertLink(db, file, fileId))
            ok = false;
    }
    // The commit comes first in the expression because it must run even when a file was skipped;
    // with ok in front, one bad file would keep the good ones from being committed.
    return db.commit() && ok;
}

// Folder and path together decide what happens: if the folder already links a file with this path,
// the stored rows are updated, otherwise a new file row and link are made.
bool Helper::Insert_File(FileData data, QByteArray thumbnail)
{
    if (refusedName(data.fileName, data.filePath))
        return false;

    LibraryConnection db;
    if (!db.exec(QStringLiteral("SELECT a.file_id FROM folder_2_file a JOIN file_info b ON b.id = a.file_id "
                                "WHERE a.folder_id = ? AND b.file_path = ? ORDER BY b.create_date ASC;"),
                 {data.folderId, data.filePath}))
        return false;
    // The ids are collected before anything is written, because the updates below use the same
    // query and would end this read.
    QStringList existing;
    while (db.query()->next())
        existing << LibraryConnection::toText(db.query()->value(0));

    const QString thumbText = LibraryWrites::thumbnailText(thumbnail);
    if (!existing.isEmpty()) {
        // The same path stored again is the same file with new content.
        const QString deviceId = Helper::buildClientDeviceId();
        bool result = false;
        for (const QString& fileId : existing) {
            const QString now = LibraryConnection::now();
            // The link is touched only after the file row was written. Name, suffix and creation
            // date stay as stored. The states 6 and 5 set here are the two that Update_FileName
            // later turns into 1.
            result = db.exec(QStringLiteral("UPDATE file_info SET file_thumb_base = ?, update_date = ?, "
                                            "updatestatus = 6, file_size = ? WHERE file_path = ?;"),
                             {thumbText, now, data.fileSize, data.filePath})
                && db.exec(QStringLiteral("UPDATE folder_2_file SET sync_flag = 1, update_date = ?, "
                                          "updatestatus = 5 WHERE file_id = ?;"),
                           {now, fileId});
            if (!result)
                continue;
            // Closes the bin entry in this folder only; the outcome does not enter the result.
            db.exec(QStringLiteral("UPDATE delete_file_view SET status = 1, updatestatus = 4, "
                                   "last_operate_device_id = ? "
                                   "WHERE folder_id = ? AND type = 1 AND file_id = ?;"),
                    {deviceId, data.folderId, fileId});
        }
        return result;
    }

    // Unlike Insert_Files, this leaves cloud_file_id out, so the column gets the table's default
    // whatever the record holds.
    qint64 fileId = 0;
    if (!db.exec(QStringLiteral("INSERT INTO file_info (file_path, file_thumb_base, file_name, file_size, "
                                "file_suffix, create_date, updatestatus) VALUES (?, ?, ?, ?, ?, ?, ?);"),
                 {data.filePath, thumbText, data.fileName, data.fileSize, data.fileSuffix,
                  data.createDate, data.updateStatus})
        || !insertedId(db, fileId))
        return false;
    return insertLink(db, data, fileId);
}

// The lists are paired by position: folderIds[i] is the folder of fileIds[i]. With three files and
// two folders, the first two are changed, the third is logged and the result is false. Only
// statuses are changed here; rows are taken out by Delete_File.
bool Helper::Delete_Files(const QStringList& fileIds, const QStringList& folderIds, int status)
{
    if (fileIds.isEmpty())
        return true;

    LibraryConnection db;
    if (!LibraryWrites::beginBatch(db))
        return false;

    // Built once for the batch, and only when bin entries will be written with it.
    const QString deviceId = needsDeviceId(status) ? Helper::buildClientDeviceId() : QString();
    bool ok = true;
    for (int i = 0; i < fileIds.size(); ++i) {
        // Without its folder the file's recycle-bin entry cannot be kept, and a
        // file in the bin without an entry would be shown nowhere.
        if (i >= folderIds.size()) {
            QXLOG_ERROR("No folder given for file:%s", fileIds.at(i).toUtf8().constData());
            ok = false;
            continue;
        }
        const QString& fileId = fileIds.at(i);
        // The link goes first, so a file whose status could not be changed gets no bin entry.
        if (!setLinkStatus(db, fileId, status)) {
            ok = false;
            continue;
        }
        if (!recycleBinStep(db, folderIds.at(i), fileId, status, deviceId))
            ok = false;
    }
    return db.commit() && ok;
}

bool Helper::Delete_File(const QString& fileId, const QString& folderId, int status)
{
    LibraryConnection db;
    // Removal takes the rows themselves, link first. If the second statement fails, a file row
    // without a link remains, which the listings do not show; the other order could leave a link
    // that listFiles would return without a name. folderId plays no part here.
    if (status == RecordStatus::Remove) {
        return db.exec(QStringLiteral("DELETE FROM folder_2_file WHERE file_id = ?;"), {fileId})
            && db.exec(QStringLiteral("DELETE FROM file_info WHERE id = ?;"), {fileId});
    }

    // The link alone decides the result; the recent list and the bin entry follow it, and their
    // outcomes are not reported.
    if (!setLinkStatus(db, fileId, status))
        return false;
    db.exec(QStringLiteral("UPDATE recent_file_view SET status = 1, updatestatus = 1 WHERE file_id = ?;"),
            {fileId});
    const QString deviceId = needsDeviceId(status) ? Helper::buildClientDeviceId() : QString();
    recycleBinStep(db, folderId, fileId, status, deviceId);
    return true;
}

// A rename is a change the cloud has to learn about: a file already in step
// (or waiting only with a thumbnail made here) becomes changed (2), one whose
// content is still to be uploaded becomes new again (1), and one not yet
// pushed stays as it is.
bool Helper::Update_FileName(const QString& fileId, const QString& name, const QString& path)
{
    if (refusedName(name, path))
        return false;

    LibraryConnection db;
    if (!db.exec(QStringLiteral("SELECT updatestatus FROM file_info WHERE id = ?;"), {fileId}))
        return false;
    // Read out completely before the loop, whose updates reuse this query.
    QList<int> states;
    while (db.query()->next())
        states << LibraryConnection::toInt(db.query()->value(0));

    // An id without a file row leaves the loop nothing to do, and the call returns true.
    bool result = true;
    for (const int u : states) {
        // -1 means that updatestatus is left out of both updates. A file at 6 goes to 1, one at 3
        // goes to 2, and one at 4 gets its new name but stays at 4. A row in a state that no
        // branch knows is passed over.
        int newState = -1;
        if (UpdateStatus::recordInStep(u) || u == 3)
            newState = 2;
        else if (u == 5 || u == 6)
            newState = 1;
        else if (u != 1 && u != 2 && u != 4)
            continue;

        const QString now = LibraryConnection::now();
        // The same piece goes into both statements, so the link takes the state worked out from
        // the file row, whatever its own was. For 2 it reads ", updatestatus = 2"; empty, it
        // leaves the column alone.
        const QString stateSet = newState >= 0 ? QStringLiteral(", updatestatus = %1").arg(newState)
                                               : QString();
        if (!db.exec(QStringLiteral("UPDATE file_info SET file_name = ?, file_path = ?, update_date = ?%1 "
                                    "WHERE id = ?;")
                         .arg(stateSet),
                     {name, path, now, fileId})) {
            result = false;
            continue;
        }
        result = db.exec(QStringLiteral("UPDATE folder_2_file SET sync_flag = 1, update_date = ?%1 "
                                        "WHERE file_id = ?;")
                             .arg(stateSet),
                         {now, fileId});
    }
    return result;
}

// An updateStatus of -1 means keep the stored state: then only the link's sync flag and date are
// written. With any other value the link and the file row both get the new state.
bool Helper::Update_FileSysnState(const QString& fileId, int syncFlag, int updateStatus)
{
    LibraryConnection db;
    const QString now = LibraryConnection::now();
    const bool keepState = updateStatus == -1;
    const bool linked =
        keepState ? db.exec(QStringLiteral("UPDATE folder_2_file SET sync_flag = ?, update_date = ? "
                                           "WHERE file_id = ?;"),
                            {syncFlag, now, fileId})
                  : db.exec(QStringLiteral("UPDATE folder_2_file SET sync_flag = ?, update_date = ?, "
                                           "updatestatus = ? WHERE file_id = ?;"),
                            {syncFlag, now, updateStatus, fileId});
    // The file row is not given the new state unless the link took it first.
    if (!linked)
        return false;
    // Without a new state there is nothing for file_info, so its update_date stays too.
    if (keepState)
        return true;
    return db.exec(QStringLiteral("UPDATE file_info SET update_date = ?, updatestatus = ? WHERE id = ?;"),
                   {now, updateStatus, fileId});
}
