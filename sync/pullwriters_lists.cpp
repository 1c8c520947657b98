// Pull writers of the last three stages: recent files, the recycle bin and
// signatures (with their images).
#include "sync/sysnthread.h"

#include "core/commonfunc.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "library/librarycodes.h"
#include "sync/pullwriters_support.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>

using namespace PullWriters;

namespace {

// Merges pulled recent entries, recycle bin entries and signatures into their local tables. Each
// merge runs in one write transaction, looks a record up by its cloud id, and then updates the
// row, links a local row that has no cloud id yet, or inserts a new one. Recent and bin entries
// first have their cloud file id translated to local ids through a map read in the same
// transaction. Rows with an unpushed change keep their own values. Signatures have a second half
// after the commit, which downloads their images and folds a returning signature into the local
// row it came from.
const char* const kSqlError = "sqlError:%s";

// Local file ids by cloud file id, in row order (the last one is the one a
// record refers to). False when the rows could not be read.
bool localFilesByCloudId(QSqlDatabase& db, QHash<int, QList<int>>& out)
{
    // Files with cloud id 0, which is also what NULL or unreadable text becomes, stay out of the
    // map, so a lookup of 0 gives an empty list. Rows (3, 70), (5, NULL) and (9, 70) give 70 ->
    // [3, 9].
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!runSql(q, QStringLiteral("SELECT id, cloud_file_id FROM file_info ORDER BY id;"), {}, kSqlError))
        return false;
    while (q.next()) {
        const int cloudId = toInt(q.value(1));
        if (cloudId != 0)
            out[cloudId].append(toInt(q.value(0)));
    }
    return true;
}

// What the adoption steps need to know of a local row: whether it may be linked to a cloud entry,
// and whether its values may be replaced.
struct Row {
    int id = 0;
    int updateStatus = 0;
    // False for NULL, empty or non-numeric text as well as for 0, since toInt turns all of these
    // into 0.
    bool hasCloudId = false;
};

// The query must select id, updatestatus and the cloud id, in that order. A query that failed
// yields an empty list, so callers have to keep the result of runSql to tell "no rows" from "not
// read".
QList<Row> rows(QSqlQuery& q)
{
    QList<Row> out;
    while (q.next())
        out.append({toInt(q.value(0)), toInt(q.value(1)), toInt(q.value(2)) != 0});
    // Ends the read so that the same query object can be prepared again and no open cursor remains
    // on a table about to be written.
    q.finish();
    return out;
}

} // namespace

// Matches first by cloud entry id, then by local file. A failed statement is logged and the loop
// goes on, so one bad record does not stop the rest.
bool SysnThread::Insert_Rectent(QList<RencentInfo> recents)
{
    if (!ready("Insert_Rectent")) {
        // Records that cannot be merged still count as handled, because the pass waits for the
        // stage's counter to run down.
        for (int i = 0; i < recents.size(); ++i)
            recordDone(RecentStage);
        return false;
    }
    if (recents.isEmpty())
        return true; // nothing to merge: the file list need not be read
    QSqlDatabase& db = *m_sql.getSqlDatabase();
    begin(db);
    QHash<int, QList<int>> localFiles;
    const bool filesKnown = localFilesByCloudId(db, localFiles);
    QSqlQuery q(db);
    QSqlQuery write(db);
    // Taken by value because the local file id is filled in below.
    for (RencentInfo e : qAsConst(recents)) {
        const QList<int> locals = localFiles.value(e.cloudFileId);
        // The entry names a cloud file that has no local row, so there is nothing to point it at.
        // Cloud file id 0 is not skipped: it can still update a known entry, but it never leads to
        // an insert, as the loop over locals is then empty.
        const bool skip = filesKnown && locals.isEmpty() && e.cloudFileId != 0;
        e.fileId = locals.isEmpty() ? 0 : locals.last();
        if (!skip && runSql(q,
                         QStringLiteral("SELECT file_id, status, create_date FROM recent_file_view "
                                        "WHERE cloud_recent_file_id = ?;"),
                         {e.cloudRecentFileId}, kSqlError)) {
            bool found = false;
            // One differing row is enough, because the UPDATE below addresses all rows with this
            // cloud entry id at once.
            bool differs = false;
            while (q.next()) {
                found = true;
                differs = differs || toInt(q.value(0)) != e.fileId || toInt(q.value(1)) != e.status
                    || toText(q.value(2)) != e.createDate;
            }
            q.finish();
            if (differs) {
                // An entry changed here and not yet pushed keeps its change.
                runSql(write,
                    QStringLiteral("UPDATE recent_file_view SET file_id = ?, status = ?, create_date = ? "
                                   "WHERE cloud_recent_file_id = ? AND updatestatus = 0;"),
                    {e.fileId, e.status, e.createDate, e.cloudRecentFileId}, kSqlError);
            } else if (!found && filesKnown) {
                // The entry this client made for the same file, adopted
                // rather than doubled. The list holds a file once: when the
                // file's entry already belongs to another cloud entry, that
                // one stands.
                for (int fileId : locals) {
                    // A failed lookup must not pass for "no entry", or the insert below could
                    // double one that exists.
                    if (!runSql(q,
                             QStringLiteral("SELECT id, updatestatus, cloud_recent_file_id FROM recent_file_view "
                                            "WHERE file_id = ?;"),
                             {fileId}, kSqlError))
                        continue;
                    // With locals [3, 9] and no entries yet, the round for 3 inserts a row with
                    // file_id 9, the last id. The round for 9 then finds that row, already
                    // carrying a cloud id, and adds nothing.
                    const QList<Row> mine = rows(q);
                    for (const Row& row : mine) {
                        if (row.hasCloudId)
                            continue;
                        // A row in step takes over all cloud values. A row with a waiting change
                        // gets only the cloud id, which links the two and leaves the change to be
                        // pushed.
                        if (row.updateStatus == UpdateStatus::InStep)
                            runSql(write,
                                QStringLiteral("UPDATE recent_file_view SET file_id = ?, status = ?, create_date = ?, "
                                               "cloud_recent_file_id = ? WHERE id = ?;"),
                                {e.fileId, e.status, e.createDate, e.cloudRecentFileId, row.id}, kSqlError);
                        else
                            runSql(write, QStringLiteral("UPDATE recent_file_view SET cloud_recent_file_id = ? WHERE id = ?;"),
                                {e.cloudRecentFileId, row.id}, kSqlError);
                    }
                    // Rows that belong to another cloud entry are in this list too, so they also
                    // prevent the insert.
                    if (mine.isEmpty())
                        runSql(write,
                            QStringLiteral("INSERT INTO recent_file_view (file_id, status, create_date, "
                                           "cloud_recent_file_id, updatestatus) VALUES (?, ?, ?, ?, 0);"),
                            {e.fileId, e.status, e.createDate, e.cloudRecentFileId}, kSqlError);
                }
            }
        }
        // Stands outside all conditions so that skipped and failed records are counted once like
        // the others.
        recordDone(RecentStage);
    }
    endWrite(kSqlError);
    return true;
}

// Works like the merge of recent entries, but matches on file and folder together, and inserts at
// most once per record, after all local files have been looked at.
bool SysnThread::Insert_Delete(QList<DeleteInfo> infos)
{
    if (!ready("Insert_Delete")) {
        for (int i = 0; i < infos.size(); ++i)
            recordDone(RecycleStage);
        return false;
    }
    if (infos.isEmpty())
        return true; // nothing to merge: the file list need not be read
    QSqlDatabase& db = *m_sql.getSqlDatabase();
    begin(db);
    QHash<int, QList<int>> localFiles;
    const bool filesKnown = localFilesByCloudId(db, localFiles);
    // Built once for the whole batch; it is stored only with newly inserted rows.
    const QString deviceId = Helper::buildClientDeviceId();
    QSqlQuery q(db);
    QSqlQuery write(db);
    for (DeleteInfo d : qAsConst(infos)) {
        const QList<int> locals = localFiles.value(d.cloudFileId);
        // Unlike recent entries, nothing is touched here when the file list could not be read. A
        // record for cloud file 70 without a local row is passed over, while one with cloud file
        // id 0 goes on with file id 0.
        if (filesKnown && !(locals.isEmpty() && d.cloudFileId != 0)) {
            d.fileId = locals.isEmpty() ? 0 : locals.last();
            if (runSql(q, QStringLiteral("SELECT id FROM delete_file_view WHERE cloud_delete_file_id = ?;"),
                    {d.cloudDeleteFileId}, kSqlError)) {
                // The first row answers the question; the UPDATE reaches every row with this cloud
                // id and leaves out those with a waiting change.
                const bool found = q.next();
                q.finish();
                if (found) {
                    runSql(write,
                        QStringLiteral("UPDATE delete_file_view SET folder_id = ?, file_id = ?, type = ?, status = ?, "
                                       "create_date = ? WHERE cloud_delete_file_id = ? AND updatestatus = 0;"),
                        {d.folderId, d.fileId, d.type, d.status, d.createDate, d.cloudDeleteFileId}, kSqlError);
                } else {
                    // This folder's entry for the same file, or the folder's
                    // own entry: the bin keeps one per item and reuses it.
                    QList<Row> mine;
                    // Turns false once any lookup fails and stays so, which blocks the insert: an
                    // entry may exist that was not seen.
                    bool read = true;
                    if (!locals.isEmpty()) {
                        for (int fileId : locals) {
                            // The query stands before "&& read" so that it still runs after an
                            // earlier failure. The other way round, rows(q) would not be reading
                            // this file's result.
                            read = runSql(q,
                                       QStringLiteral("SELECT id, updatestatus, cloud_delete_file_id FROM "
                                                      "delete_file_view WHERE file_id = ? AND folder_id = ?;"),
                                       {fileId, d.folderId}, kSqlError)
                                && read;
                            mine += rows(q);
                        }
                    } else if (d.type == BinType::Folder) {
                        // Without a local file, the folder id alone would also match entries of
                        // files in that folder, hence the added condition on type.
                        read = runSql(q,
                                   QStringLiteral("SELECT id, updatestatus, cloud_delete_file_id FROM delete_file_view "
                                                  "WHERE folder_id = ? AND type = 0;"),
                                   {d.folderId}, kSqlError);
                        mine = rows(q);
                    }
                    for (const Row& row : qAsConst(mine)) {
                        if (row.hasCloudId)
                            continue;
                        if (row.updateStatus == UpdateStatus::InStep)
                            runSql(write,
                                QStringLiteral("UPDATE delete_file_view SET folder_id = ?, file_id = ?, type = ?, "
                                               "status = ?, cloud_delete_file_id = ?, create_date = ? WHERE id = ?;"),
                                {d.folderId, d.fileId, d.type, d.status, d.cloudDeleteFileId, d.createDate, row.id},
                                kSqlError);
                        else
                            runSql(write,
                                QStringLiteral("UPDATE delete_file_view SET cloud_delete_file_id = ? WHERE id = ?;"),
                                {d.cloudDeleteFileId, row.id}, kSqlError);
                    }
                    // Waits until the lookups for all local ids are in, so a file with two local
                    // rows still gets one entry.
                    if (read && mine.isEmpty())
                        runSql(write,
                            QStringLiteral("INSERT INTO delete_file_view (folder_id, file_id, type, status, "
                                           "last_operate_device_id, create_date, cloud_delete_file_id, updatestatus) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, 0);"),
                            {d.folderId, d.fileId, d.type, d.status, deviceId, d.createDate, d.cloudDeleteFileId},
                            kSqlError);
                }
            }
        }
        recordDone(RecycleStage);
    }
    endWrite(kSqlError);
    return true;
}

// For a known signature only the status is taken over; its path and date stay. The path column
// holds the download address until the image is stored, then a path below /Sign/.
bool SysnThread::Insert_Sign(QList<SignInfo> signs)
{
    if (!ready("Insert_Sign")) {
        for (int i = 0; i < signs.size(); ++i)
            recordDone(SignStage);
        return false;
    }
    QSqlDatabase& db = *m_sql.getSqlDatabase();
    begin(db);
    QSqlQuery q(db);
    QSqlQuery write(db);
    // Holds every incoming id, refused ones too. That does no harm, since the image step reads the
    // table again and finds no row for an id that was not stored.
    QList<int> cloudIds;
    for (const SignInfo& s : qAsConst(signs)) {
        cloudIds.append(s.cloudSignId);
        if (runSql(q, QStringLiteral("SELECT id, status, updatestatus FROM sign_info WHERE cloud_sign_id = ?;"),
                {s.cloudSignId}, kSqlError)) {
            bool found = false;
            // Ids are collected first and written after the read is finished, so the table is not
            // changed under an open cursor.
            QList<int> changed;
            while (q.next()) {
                found = true;
                // A signature deleted here and not yet pushed stays deleted.
                if (toInt(q.value(1)) != s.status && toInt(q.value(2)) == UpdateStatus::InStep)
                    changed.append(toInt(q.value(0)));
            }
            q.finish();
            for (int id : qAsConst(changed))
                runSql(write, QStringLiteral("UPDATE sign_info SET status = ? WHERE id = ?;"), {s.status, id}, kSqlError);
            if (!found) {
                // The address is checked before it is stored because the image step later picks
                // its downloads by this same prefix.
                if (s.signImagePath.startsWith(QLatin1String("https://")) && s.cloudSignId > 0)
                    runSql(write,
                        QStringLiteral("INSERT INTO sign_info (sign_image_path, status, create_date, cloud_sign_id, "
                                       "updatestatus) VALUES (?, ?, ?, ?, 0);"),
                        {s.signImagePath, s.status, s.createDate, s.cloudSignId}, kSqlError);
                else
                    QXLOG_ERROR("pullSignInfo: signature refused, cloud id:%d", s.cloudSignId);
            }
        }
        recordDone(SignStage);
    }
    endWrite(kSqlError);
    // Fetched after the commit: a download waits in an event loop, and no
    // write lock may be held that long.
    fetchSignImages(cloudIds);
    return true;
}

// Chooses rows by what the table holds, not by what was just inserted. A signature whose download
// failed keeps its address and is tried again when a later pull brings it.
void SysnThread::fetchSignImages(const QList<int>& cloudSignIds)
{
    QSqlDatabase& db = *m_sql.getSqlDatabase();
    QSqlQuery q(db);
    // Gathered completely before the first download, because q is used again for the name checks
    // and the path update.
    QList<QPair<int, QString>> pending; // row id, address
    for (int cloudId : cloudSignIds) {
        if (!runSql(q, QStringLiteral("SELECT id, sign_image_path FROM sign_info WHERE cloud_sign_id = ?;"), {cloudId},
                 kSqlError))
            continue;
        while (q.next()) {
            const QString path = toText(q.value(1));
            if (path.startsWith(QLatin1String("https://")))
                pending.append({toInt(q.value(0)), path});
        }
        q.finish();
    }
    if (pending.isEmpty())
        return;

    const QString user = userFolder();
    const QString signFolder = user + QStringLiteral("/Sign");
    // The check comes before the folder is created, so a link leading out of the user's folder is
    // not followed. It also fails when the user folder is empty.
    if (!liesBelow(signFolder, user) || !CommonFunc::createDir(signFolder)) {
        QXLOG_ERROR("fileopenFileError3:%s", signFolder.toUtf8().constData());
        return;
    }
    // A name another signature row already stands for, or a file of unknown
    // origin in the folder, is never overwritten: the image takes a numbered
    // name beside it.
    auto nameInUse = [&](const QString& name, int rowId) {
        if (existsOnDisk(signFolder + QLatin1Char('/') + name))
            return true;
        // The row's own id is left out of the search. If the query fails, the name counts as
        // taken, which costs a number and not another signature's image.
        if (!runSql(q, QStringLiteral("SELECT 1 FROM sign_info WHERE sign_image_path = ? AND id <> ?;"),
                 {QStringLiteral("/Sign/") + name, rowId}, kSqlError))
            return true;
        const bool used = q.next();
        q.finish();
        return used;
    };
    for (const auto& entry : qAsConst(pending)) {
        // Only the part after the last slash becomes the file name: an address ending in /x/a.png
        // gives a.png.
        const QString last = entry.second.mid(entry.second.lastIndexOf(QLatin1Char('/')) + 1);
        if (!isSafeName(last)) {
            QXLOG_ERROR("pullSignInfo: image name refused:%s", last.toUtf8().constData());
            continue;
        }
        QString name = last;
        // Tries a.png, then 1-a.png, 2-a.png and so on up to 999-a.png. The number goes in front,
        // which leaves the extension as it is.
        for (int n = 1; nameInUse(name, entry.first) && n < 1000; ++n)
            name = QStringLiteral("%1-%2").arg(n).arg(last);
        const QString target = signFolder + QLatin1Char('/') + name;
        // The disk is asked once more because the search above can end at its limit with a name
        // that is still taken.
        if (!liesBelow(target, signFolder) || existsOnDisk(target)) {
            QXLOG_ERROR("fileopenFileError3:%s", target.toUtf8().constData());
            continue;
        }
        // The file appears under its name only once it is complete and not empty, so the row is
        // never pointed at a partial image.
        if (fetchInto(target, entry.second, "fileopenFileError3:%s")) {
            // True means the pulled row and this file are gone, so there is no path left to write.
            // On false the pulled row stays and takes the image.
            if (!adoptOwnSign(entry.first, target))
                runSql(q, QStringLiteral("UPDATE sign_info SET sign_image_path = ? WHERE id = ?;"),
                    {QStringLiteral("/Sign/") + name, entry.first}, kSqlError);
        } else if (!existsOnDisk(target)) {
            QXLOG_ERROR("file Error :%s not exist", target.toUtf8().constData());
        }
    }
}

// A signature this device pushed without hearing back (the answer lost, or
// the program ended first) comes back from the cloud under an id the local
// row never learnt. The pulled row is then the same signature twice: one
// made the same second with the very same image. The local row takes the
// cloud id, the pulled row and the copy just fetched for it go again.
bool SysnThread::adoptOwnSign(int pulledRowId, const QString& fetchedImage)
{
    // Each early return of false before the transaction leaves both rows and the fetched file as
    // they were, and the caller keeps the pulled row as a signature of its own.
    QSqlDatabase& db = *m_sql.getSqlDatabase();
    QSqlQuery q(db);
    if (!runSql(q, QStringLiteral("SELECT cloud_sign_id, status, create_date FROM sign_info WHERE id = ?;"),
             {pulledRowId}, kSqlError)
        || !q.next())
        return false;
    const int cloudId = toInt(q.value(0));
    const int status = toInt(q.value(1));
    const QString created = toText(q.value(2));
    q.finish();
    // The pulled row cannot find itself here, because it has a cloud id. Ordering by id makes the
    // oldest row win when several hold the same image.
    if (cloudId <= 0 || !runSql(q,
                                QStringLiteral("SELECT id, sign_image_path FROM sign_info WHERE create_date = ? AND "
                                               "(cloud_sign_id IS NULL OR cloud_sign_id = '') ORDER BY id;"),
                                {created}, kSqlError))
        return false;
    QList<QPair<int, QString>> candidates;
    while (q.next())
        candidates.append({toInt(q.value(0)), toText(q.value(1))});
    q.finish();
    if (candidates.isEmpty())
        return false;

    QFile fetched(fetchedImage);
    if (!fetched.open(QIODevice::ReadOnly))
        return false;
    const QByteArray image = fetched.readAll();
    fetched.close();
    int own = 0;
    for (const auto& candidate : qAsConst(candidates)) {
        // Empty for a path that does not start with a slash or leads out of the user's folder;
        // such a candidate is passed over.
        const QString path = localPath(candidate.second);
        QFile file(path);
        // The images are compared byte for byte, since two different signatures can share the same
        // second.
        if (!path.isEmpty() && file.open(QIODevice::ReadOnly) && file.readAll() == image) {
            own = candidate.first;
            break;
        }
    }
    // The write lock is taken only now, after the files have been read.
    if (own == 0 || !begin(db))
        return false;
    // A local deletion not yet pushed stays pending; otherwise the row is in
    // step with the cloud now.
    const bool written =
        runSql(q,
            QStringLiteral("UPDATE sign_info SET cloud_sign_id = ?, updatestatus = CASE WHEN status = ? THEN 0 "
                           "ELSE updatestatus END WHERE id = ? AND (cloud_sign_id IS NULL OR cloud_sign_id = '');"),
            {cloudId, status, own}, kSqlError)
        && q.numRowsAffected() == 1
        && runSql(q, QStringLiteral("DELETE FROM sign_info WHERE id = ?;"), {pulledRowId}, kSqlError);
    // Linking and deleting must succeed together. The UPDATE checks again that the row has no
    // cloud id, since it was read before the lock; if it was linked meanwhile, no row is affected
    // and the pulled row is kept.
    if (!written) {
        m_sql.rollback();
        return false;
    }
    // The fetched image may go only after a successful commit. If the commit fails, the caller
    // still needs the file for the pulled row.
    if (!endWrite(kSqlError))
        return false;
    // Made by this pass a moment ago and named by no row: not the user's.
    QFile::remove(fetchedImage);
    return true;
}
