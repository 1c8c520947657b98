#include "core/helper.h"

#include "core/loghelper.h"
#include "library/folderrows.h"
#include "library/libraryconnection.h"
#include "library/librarycodes.h"
#include "library/libraryimages.h"
#include "library/records.h"
#include "library/safename.h"

#include <QSqlQuery>
#include <QUuid>

namespace {

// A fresh random id colliding even once is next to impossible; a run of
// them means something else is wrong, and the call ends.
const int kMaxIdAttempts = 8;
const int kMaxDepth = 256;

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// Moves one folder to status and keeps its recycle-bin entry (type 0) in
// step. rowUpdated tells whether the folder row itself was written; allOk
// whether every statement ran.
struct StatusOutcome {
    bool rowUpdated = false;
    bool allOk = false;
};

StatusOutcome changeStatus(LibraryConnection& connection, const QString& folderId, int status,
                           const QString& deviceId)
{
    StatusOutcome outcome;
    const QString now = LibraryConnection::now();
    if (!connection.exec(QStringLiteral("UPDATE folder_info SET status = ?, update_date = ?, updatestatus = ? "
                                        "WHERE id = ?"),
                         {status, now, int(UpdateStatus::StatusChanged), folderId}))
        return outcome;
    outcome.rowUpdated = true;

    if (status == RecordStatus::InBin) {
        if (!connection.exec(QStringLiteral("SELECT id FROM delete_file_view WHERE folder_id = ? AND type = ?"),
                             {folderId, int(BinType::Folder)}))
            return outcome;
        QSqlQuery* query = connection.query();
        const bool hasEntry = query->next();
        query->finish();
        // The folder's entry is made once and then reused, dated anew each
        // time the folder goes in.
        if (hasEntry) {
            outcome.allOk = connection.exec(
                QStringLiteral("UPDATE delete_file_view SET status = ?, last_operate_device_id = ?, "
                               "updatestatus = ?, create_date = ? WHERE folder_id = ? AND type = ?"),
                {int(BinStatus::InBin), deviceId, int(UpdateStatus::StatusChanged), now, folderId,
                 int(BinType::Folder)});
        } else {
            outcome.allOk = connection.exec(
                QStringLiteral("INSERT INTO delete_file_view (folder_id,type,status,last_operate_device_id,"
                               "create_date,updatestatus) VALUES (?,?,?,?,?,?)"),
                {folderId, int(BinType::Folder), int(BinStatus::InBin), deviceId, now,
                 int(UpdateStatus::StatusChanged)});
        }
        return outcome;
    }
    if (status == RecordStatus::Live || status == RecordStatus::Deleted) {
        outcome.allOk = connection.exec(
            QStringLiteral("UPDATE delete_file_view SET status = ?, last_operate_device_id = ?, updatestatus = ? "
                           "WHERE folder_id = ? AND type = ?"),
            {int(BinStatus::Left), deviceId, int(UpdateStatus::LeftBin), folderId, int(BinType::Folder)});
        return outcome;
    }
    outcome.allOk = true;
    return outcome;
}

// Whether hanging folderId below parentId would make it its own ancestor.
bool wouldLoop(LibraryConnection& connection, const QString& parentId, const QString& folderId, bool& failed)
{
    failed = false;
    const QString root = QString::fromLatin1(LibraryIds::Root);
    QString current = parentId;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        if (current == folderId)
            return true;
        if (current == root || current.trimmed().isEmpty())
            return false;
        FolderData folder;
        switch (FolderRows::readById(connection, current, folder)) {
        case FolderRows::Lookup::Failed:
            failed = true;
            return false;
        case FolderRows::Lookup::Missing:
            return false;
        case FolderRows::Lookup::Found:
            break;
        }
        current = folder.parentId;
    }
    // The chain above the new parent already loops; adding to it helps nobody.
    return true;
}

} // namespace

bool Helper::Delete_FolderInfos(const QStringList& folderIds, int status)
{
    const QString deviceId = buildClientDeviceId();
    LibraryConnection connection;
    connection.transaction();
    bool allOk = true;
    // What succeeded stays: one folder that cannot be changed must not hold
    // back the others.
    for (const QString& id : folderIds) {
        if (!changeStatus(connection, id, status, deviceId).allOk)
            allOk = false;
    }
    if (!connection.commit())
        allOk = false;
    return allOk;
}

bool Helper::Delete_FolderInfo(const QString& folderId, int status)
{
    LibraryConnection connection;
    if (status == RecordStatus::Remove)
        return connection.exec(QStringLiteral("DELETE FROM folder_info WHERE id = ?"), {folderId});
    return changeStatus(connection, folderId, status, buildClientDeviceId()).allOk;
}

bool Helper::Update_FolderName(const QString& folderId, const QString& name)
{
    if (!LibraryNames::isSafeComponent(name)) {
        QXLOG_ERROR("Refused folder name:%s", utf8(name).constData());
        return false;
    }
    LibraryConnection connection;
    // The stored paths of every file at any depth below the folder start with
    // its path; they follow the new name in the same transaction, so the
    // caller renames the folder on disk only once the database agrees. The
    // walk runs before the transaction so that its first statement is a
    // write and waits for other writers instead of failing on a stale read.
    QString oldPath;
    const bool havePath = FolderRows::relativePath(connection, folderId, oldPath);
    connection.transaction();

    if (!connection.exec(QStringLiteral("UPDATE folder_info SET folder_name = ?, sync_flag = ?, update_date = ?, "
                                        "updatestatus = ? WHERE id = ?"),
                         {name, int(SyncState::NotUploaded), LibraryConnection::now(),
                          int(UpdateStatus::Changed), folderId})) {
        connection.rollback();
        return false;
    }

    QString newPrefix = QLatin1String(""); // bound as text, never NULL
    if (havePath) {
        const QString newPath = oldPath.left(oldPath.lastIndexOf(QLatin1Char('/')) + 1) + name;
        const QString prefix = oldPath + QLatin1Char('/');
        newPrefix = newPath + QLatin1Char('/');
        // The engine counts characters, not UTF-16 units.
        const int prefixLength = prefix.toUcs4().size();
        if (!connection.exec(QStringLiteral("UPDATE file_info SET file_path = ? || substr(file_path, ?) "
                                            "WHERE substr(file_path, 1, ?) = ?"),
                             {newPath, prefixLength, prefixLength, prefix})) {
            connection.rollback();
            return false;
        }
    }

    // Every file kept on disk below the folder, at any depth, must now be
    // stored under the new name; one that is not (or a folder whose path
    // cannot be worked out, with files below it) would be lost to the
    // library once the folder is renamed on disk.
    if (!connection.exec(QStringLiteral("WITH RECURSIVE tree(id) AS (SELECT ? UNION "
                                        "SELECT f.id FROM folder_info f JOIN tree t ON f.parent_id = t.id) "
                                        "SELECT count(*) FROM folder_2_file l JOIN file_info b ON b.id = l.file_id "
                                        "WHERE l.folder_id IN tree AND l.status <> ? "
                                        "AND substr(b.file_path, 1, 8) <> 'https://' "
                                        "AND NOT (? <> '' AND substr(b.file_path, 1, ?) = ?)"),
                         {folderId, int(RecordStatus::Deleted), newPrefix, newPrefix.toUcs4().size(), newPrefix})
        || !connection.query()->next()) {
        connection.rollback();
        return false;
    }
    const int stale = LibraryConnection::toInt(connection.query()->value(0));
    if (stale > 0) {
        QXLOG_ERROR("Folder %s not renamed: %d files below it would keep their old paths",
                    utf8(folderId).constData(), stale);
        connection.rollback();
        return false;
    }

    if (!connection.commit()) {
        connection.rollback();
        return false;
    }
    return true;
}

bool Helper::Update_FolderSysnState(const QString& folderId, int syncState)
{
    LibraryConnection connection;
    return connection.exec(QStringLiteral("UPDATE folder_info SET sync_flag = ?, update_date = ?, updatestatus = ? "
                                          "WHERE id = ?"),
                           {syncState, LibraryConnection::now(), int(UpdateStatus::Changed), folderId});
}

bool Helper::Insert_Folder(FolderData data, QString& newId)
{
    if (!LibraryNames::isSafeComponent(data.folderName)) {
        QXLOG_ERROR("Refused folder name:%s", utf8(data.folderName).constData());
        return false;
    }
    const QString icon = LibraryImages::pngBase64Text(LibraryImages::newFolderIcon());
    LibraryConnection connection;
    QString error;
    for (int attempt = 0; attempt < kMaxIdAttempts; ++attempt) {
        data.id = QUuid::createUuid().toString(QUuid::Id128);
        newId = data.id;
        if (connection.helper().exec(
                QStringLiteral("INSERT INTO folder_info (id,folder_name,parent_id,status,sync_flag,create_date,"
                               "update_date,folder_icon,cloud_folder_id,updatestatus) VALUES (?,?,?,?,?,?,?,?,?,?)"),
                {data.id, data.folderName, data.parentId, data.status, data.syncFlag, data.createDate,
                 data.updateDate, icon, data.cloudFolderId, data.updateStatus}))
            return true;
        error = connection.errorMessage();
        // SQLite names a taken key "UNIQUE constraint failed", other engines "duplicate".
        const bool taken = error.contains(QLatin1String("duplicate"))
            || error.contains(QLatin1String("UNIQUE constraint failed"));
        if (!taken)
            break;
    }
    QXLOG_ERROR("SQL Error: %s", utf8(error).constData());
    return false;
}

bool Helper::Copy_Folder(FolderData data, QString& newId)
{
    return Insert_Folder(data, newId);
}

bool Helper::Move_Folder(const QString& parentId, const QString& folderId)
{
    LibraryConnection connection;
    bool failed = false;
    if (wouldLoop(connection, parentId, folderId, failed)) {
        // A folder below itself would drop out of every tree walk.
        QXLOG_ERROR("Refused to move folder %s below itself", utf8(folderId).constData());
        return false;
    }
    if (failed)
        return false;
    return connection.exec(QStringLiteral("UPDATE folder_info SET parent_id = ?, update_date = ? WHERE id = ?"),
                           {parentId, LibraryConnection::now(), folderId});
}
