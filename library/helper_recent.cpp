// Recent files, the recycle-bin entry of one file, and signatures.
#include "core/helper.h"

#include "core/loghelper.h"
#include "library/libraryconnection.h"
#include "library/librarywrites.h"
#include "library/records.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// Removing a recent file only flips its status. The row stays in the table, so Insert_Recent_files
// can find it by file_id and set status back to 0.
const QString kRetireRecent = QStringLiteral(
    "UPDATE recent_file_view SET status = 1, updatestatus = 1 WHERE file_id = ?;");

} // namespace

// Opening a file again lists its old row again instead of adding one, so the
// table holds one row per file ever opened and the file keeps its first date.
bool Helper::Insert_Recent_files(const QList<RencentInfo>& records)
{
    LibraryConnection db;
    if (!LibraryWrites::beginBatch(db))
        return false;

    // Collects failures without ending the loop: one record that cannot be written does not hold
    // back the others, so a false result can still mean that part of the list was stored.
    bool ok = true;
    for (const RencentInfo& record : records) {
        // Row ids in file_info start at 1, so a smaller id names no file. Such a record is passed
        // over without counting as a failure.
        if (record.fileId < 1)
            continue;
        // A failure here gets the wrapper's line only: the file browser records
        // opened files in passing and has nothing to tell the user.
        SQLHelper& sql = db.helper();
        if (!sql.exec(QStringLiteral("SELECT id FROM recent_file_view WHERE file_id = ?;"),
                      {record.fileId})) {
            ok = false;
            continue;
        }
        const bool known = sql.getSqlQuery()->next();
        bool written;
        // The lookup also sees rows written earlier in this loop. For the ids 7, 0, 7 the first 7
        // is inserted, 0 is skipped and the second 7 takes this branch, leaving one row. The
        // record's own status and updateStatus count only for an insert; a known row gets 0 and 1.
        if (known) {
            written = sql.exec(QStringLiteral("UPDATE recent_file_view SET status = 0, updatestatus = 1 "
                                              "WHERE file_id = ?;"),
                               {record.fileId});
        } else {
            written = sql.exec(QStringLiteral("INSERT INTO recent_file_view "
                                              "(file_id, status, create_date, updatestatus) "
                                              "VALUES (?, ?, ?, ?);"),
                               {record.fileId, record.status, LibraryConnection::now(),
                                record.updateStatus});
        }
        ok = ok && written;
    }
    // The commit stands first because && stops at a false left side: with ok in front, one failed
    // record would leave the batch uncommitted.
    return db.commit() && ok;
}

// Retires the listed files in one batch, going on after a failed id as Insert_Recent_files does.
// An id without a row changes nothing and still counts as success.
bool Helper::Delete_Recent_files(const QStringList& fileIds)
{
    LibraryConnection db;
    if (!LibraryWrites::beginBatch(db))
        return false;

    bool ok = true;
    for (const QString& fileId : fileIds) {
        if (!db.exec(kRetireRecent, {fileId}))
            ok = false;
    }
    return db.commit() && ok;
}

// A single statement covers the whole table, so no batch is opened. Rows retired earlier are
// matched too and get updatestatus 1 again.
bool Helper::Delete_Recent_Allfiles()
{
    LibraryConnection db;
    return db.exec(QStringLiteral("UPDATE recent_file_view SET status = 1, updatestatus = 1;"));
}

// True means that the query ran, not that an entry was found: without a match, out keeps what the
// caller put in it. If several rows match, each overwrites the one before and the last one read
// remains.
bool Helper::Select_Deleted_Info(const QString& folderId, const QString& fileId, DeleteInfo& out)
{
    LibraryConnection db;
    // The left join keeps a bin entry whose file_info row is gone; cloud_file_id is then NULL.
    if (!db.exec(QStringLiteral(
                     "SELECT d.id, d.type, d.status, d.last_operate_device_id, d.create_date, "
                     "d.cloud_delete_file_id, d.file_id, d.folder_id, d.updatestatus, "
                     "f.cloud_file_id "
                     "FROM delete_file_view d LEFT JOIN file_info f ON f.id = d.file_id "
                     "WHERE d.folder_id = ? AND d.file_id = ?;"),
                 {folderId, fileId}))
        return false;

    QSqlQuery rows = *db.query();
    while (rows.next()) {
        out.id = LibraryConnection::toInt(rows.value(QStringLiteral("id")));
        out.folderId = LibraryConnection::toText(rows.value(QStringLiteral("folder_id")));
        out.fileId = LibraryConnection::toInt(rows.value(QStringLiteral("file_id")));
        out.cloudFileId = LibraryConnection::toInt(rows.value(QStringLiteral("cloud_file_id")));
        out.type = LibraryConnection::toInt(rows.value(QStringLiteral("type")));
        out.status = LibraryConnection::toInt(rows.value(QStringLiteral("status")));
        out.createDate = LibraryConnection::toText(rows.value(QStringLiteral("create_date")));
        out.cloudDeleteFileId =
            LibraryConnection::toInt(rows.value(QStringLiteral("cloud_delete_file_id")));
        out.updateStatus = LibraryConnection::toInt(rows.value(QStringLiteral("updatestatus")));
    }
    return true;
}

// Stores a new signature and writes its row id back into sign, which is the id Delete_SignInfo
// takes. The path is checked before the database is opened, so a refused one leaves no row.
bool Helper::InsertSign(SignInfo& sign)
{
    if (!LibraryWrites::isSafeStoredPath(sign.signImagePath, QLatin1String("/Sign/"))) {
        QXLOG_ERROR("Refused signature image path:%s", sign.signImagePath.toUtf8().constData());
        return false;
    }
    LibraryConnection db;
    // An empty cloud id is what the push looks for in a signature not yet sent.
    if (!db.exec(QStringLiteral("INSERT INTO sign_info "
                                "(sign_image_path, status, create_date, cloud_sign_id, updatestatus) "
                                "VALUES (?, ?, ?, '', ?);"),
                 {sign.signImagePath, sign.status, sign.createDate, sign.updateStatus}))
        return false;
    // Read from the query that ran the insert, before another statement can replace its result.
    const QVariant id = db.query()->lastInsertId();
    if (!id.isValid())
        return false;
    sign.id = id.toInt();
    return true;
}

// Appends to out without clearing it, so a caller that reuses a list must empty it first. Rows
// come in no promised order.
bool Helper::Select_SignInfo(QList<SignInfo>& out)
{
    LibraryConnection db;
    if (!db.exec(QStringLiteral("SELECT id, sign_image_path, status, create_date, cloud_sign_id, "
                                "updatestatus FROM sign_info WHERE status = ?;"),
                 {0}))
        return false;

    QSqlQuery rows = *db.query();
    while (rows.next()) {
        SignInfo sign;
        sign.id = LibraryConnection::toInt(rows.value(QStringLiteral("id")));
        sign.cloudSignId = LibraryConnection::toInt(rows.value(QStringLiteral("cloud_sign_id")));
        sign.signImagePath = LibraryConnection::toText(rows.value(QStringLiteral("sign_image_path")));
        sign.status = LibraryConnection::toInt(rows.value(QStringLiteral("status")));
        sign.createDate = LibraryConnection::toText(rows.value(QStringLiteral("create_date")));
        sign.updateStatus = LibraryConnection::toInt(rows.value(QStringLiteral("updatestatus")));
        out.append(sign);
    }
    return true;
}

// The row is kept with status 1, which hides it from Select_SignInfo; the image file is not
// touched here. An unknown id also returns true, since an update that matches no row is no error.
bool Helper::Delete_SignInfo(int signId)
{
    LibraryConnection db;
    return db.exec(QStringLiteral("UPDATE sign_info SET status = 1, updatestatus = 3 WHERE id = ?;"),
                   {signId});
}
