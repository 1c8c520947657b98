// Pull writer of the file stage, and the fetching of file contents that the
// cloud's file addresses allow.
#include "sync/sysnthread.h"

#include "core/commonfunc.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "core/netutils.h"
#include "library/librarycodes.h"
#include "library/librarywrites.h"
#include "sync/pullwriters_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

using namespace PullWriters;

namespace {

const char* const kFileSqlError = "Insert_File SQL error: %s";
constexpr int kMaxCandidates = 100000;

bool isAddress(const QString& path)
{
    return path.startsWith(QLatin1String("https://"));
}

// "report.pdf" -> "report-<n>.pdf"; a name without a suffix ("README",
// ".profile") gets the number at its end.
QString numberedName(const QString& name, int n)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QStringLiteral("%1-%2").arg(name).arg(n);
    return QStringLiteral("%1-%2.%3").arg(name.left(dot)).arg(n).arg(name.mid(dot + 1));
}

QString folderOf(const QString& relativePath)
{
    return relativePath.left(relativePath.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// The local side of one Insert_File call: every file row with its folder
// links, found by cloud id, and the names its live and binned links hold in
// each folder. It is kept up to date as the call writes.
struct SysnThread::FileMerge {
    struct Link {
        qint64 rowId = 0;
        QString folderId;
        int status = 0;
        int updateStatus = 0;
        bool paired = false; // already answered for by a record of this reply
    };
    struct LocalFile {
        qint64 id = 0;
        QString cloudId;
        QString name;
        QString size;
        QString suffix;
        QString created;
        QString path;
        int updateStatus = 0;
        QList<Link> links;
    };

    explicit FileMerge(QSqlDatabase& db)
        : paths(PathCheck::forUser())
        , insertFile(db)
        , insertLink(db)
        , statement(db)
    {
        insertFile.prepare(insertFileSql);
        insertLink.prepare(insertLinkSql);
    }

    PathCheck paths;
    QVector<LocalFile> files;
    QHash<QString, int> byCloudId;
    QHash<qint64, int> unpushed; // files the cloud has not named yet, by local id
    QHash<QString, QHash<QString, QList<int>>> names;

    const QString insertFileSql = QStringLiteral(
        "INSERT INTO file_info (file_path, file_thumb_base, file_name, file_size, file_suffix, create_date, "
        "cloud_file_id, updatestatus) VALUES (?, ?, ?, ?, ?, ?, ?, ?);");
    const QString insertLinkSql = QStringLiteral(
        "INSERT INTO folder_2_file (folder_id, file_id, status, sync_flag, create_date, updatestatus) "
        "VALUES (?, ?, ?, ?, ?, 0);");
    QSqlQuery insertFile;
    QSqlQuery insertLink;
    QSqlQuery statement; // for the occasional one-off statement

    static bool holdsName(int status) { return status == RecordStatus::Live || status == RecordStatus::InBin; }

    void addName(const QString& folderId, const QString& name, int file)
    {
        QList<int>& list = names[folderId][name];
        if (!list.contains(file))
            list.append(file);
    }
    void removeName(const QString& folderId, const QString& name, int file)
    {
        auto folder = names.find(folderId);
        if (folder == names.end())
            return;
        auto entry = folder->find(name);
        if (entry == folder->end())
            return;
        entry->removeAll(file);
        if (entry->isEmpty())
            folder->erase(entry);
    }
    bool taken(const QString& folderId, const QString& name, int except = -1) const
    {
        const QList<int> holders = names.value(folderId).value(name);
        return holders.size() > (holders.contains(except) ? 1 : 0);
    }
    // The first "<name>-<n>" nobody holds in the folder (and, when dir is
    // given, that no file on disk carries there either).
    QString freeName(const QString& folderId, const QString& name, const QString& dir) const
    {
        for (int n = 1; n < kMaxCandidates; ++n) {
            const QString candidate = numberedName(name, n);
            if (!taken(folderId, candidate) && (dir.isEmpty() || !existsOnDisk(dir + candidate)))
                return candidate;
        }
        return QString();
    }
    // Gives the file a name in the index of every folder it is held in.
    void rename(int index, const QString& name)
    {
        LocalFile& f = files[index];
        for (const Link& link : qAsConst(f.links)) {
            if (holdsName(link.status)) {
                removeName(link.folderId, f.name, index);
                addName(link.folderId, name, index);
            }
        }
        f.name = name;
    }
    void setLinkStatus(int index, Link& link, const QString& folderId, int status)
    {
        const QString& name = files.at(index).name;
        if (holdsName(link.status))
            removeName(link.folderId, name, index);
        link.folderId = folderId;
        link.status = status;
        if (holdsName(link.status))
            addName(link.folderId, name, index);
    }
    // A push of this device's whose answer never arrived (lost on the way,
    // or the program ended first) leaves the cloud holding records that
    // this library knows under no cloud id. Such a record still carries the
    // local id, path, size and date it was pushed with; a file here that
    // matches it in all of them is that file, and takes the cloud id instead
    // of coming back as a second copy. Its row keeps its pending state, so
    // the next push still sends its content and any later change.
    int adopt(const FileData& r)
    {
        bool isNumber = false;
        const qint64 localId = r.fileId.toLongLong(&isNumber);
        const int index = isNumber ? unpushed.value(localId, -1) : -1;
        if (index < 0)
            return -1;
        LocalFile& f = files[index];
        bool inFolder = false;
        for (const Link& link : qAsConst(f.links))
            inFolder = inFolder || link.folderId == r.folderId;
        if (!inFolder || isAddress(r.filePath) || f.path != r.filePath || f.size != r.fileSize
            || f.created != r.createDate)
            return -1;
        if (!runSql(statement, QStringLiteral("UPDATE file_info SET cloud_file_id = ? WHERE id = ?;"),
                 {r.cloudFileId.toLongLong(), f.id}, kFileSqlError))
            return -1;
        f.cloudId = r.cloudFileId;
        byCloudId.insert(f.cloudId, index);
        unpushed.remove(localId);
        return index;
    }
    bool addLink(int index, const FileData& r, int syncFlag)
    {
        LocalFile& f = files[index];
        if (!runPreparedSql(insertLink, insertLinkSql, {r.folderId, f.id, r.status, syncFlag, r.createDate},
                         kFileSqlError))
            return false;
        Link link;
        link.rowId = insertLink.lastInsertId().toLongLong();
        link.paired = true;
        link.status = -1;
        f.links.append(link);
        setLinkStatus(index, f.links.last(), r.folderId, r.status);
        return true;
    }
};

bool SysnThread::makeRoom(FileMerge& merge, const QString& folderId, const QString& name, int keepFile)
{
    QList<int> clashing = merge.names.value(folderId).value(name);
    clashing.removeAll(keepFile);
    for (int index : qAsConst(clashing)) {
        FileMerge::LocalFile& f = merge.files[index];
        // A file whose own change still waits for the push keeps its name.
        if (!UpdateStatus::recordInStep(f.updateStatus))
            return false;
        const bool onDisk = !isAddress(f.path);
        const QString oldAbsolute = onDisk ? merge.paths.localPath(f.path) : QString();
        if (onDisk && oldAbsolute.isEmpty())
            return false;
        const QString dir = onDisk ? QFileInfo(oldAbsolute).path() + QLatin1Char('/') : QString();
        const QString candidate = merge.freeName(folderId, f.name, dir);
        if (candidate.isEmpty())
            return false;
        // A file held only in the cloud keeps its address under the new name.
        const QString newPath = onDisk ? folderOf(f.path) + candidate : f.path;
        QString newAbsolute;
        if (onDisk && existsOnDisk(oldAbsolute)) {
            newAbsolute = merge.paths.localPath(newPath);
            if (newAbsolute.isEmpty() || existsOnDisk(newAbsolute) || !QFile::rename(oldAbsolute, newAbsolute)) {
                QXLOG_ERROR("Insert_File: cannot rename %s to make room", oldAbsolute.toUtf8().constData());
                return false;
            }
        }
        const bool written =
            runSql(merge.statement,
                QStringLiteral("UPDATE file_info SET file_name = ?, file_path = ?, update_date = ?, "
                               "updatestatus = CASE WHEN updatestatus IN (%1) THEN 2 ELSE updatestatus END "
                               "WHERE id = ?;")
                    .arg(QLatin1String(UpdateStatus::RecordInStepCodes)),
                {candidate, newPath, now(), f.id}, kFileSqlError);
        if (!written) {
            // The row and the disk must keep telling the same story.
            if (!newAbsolute.isEmpty())
                QFile::rename(newAbsolute, oldAbsolute);
            return false;
        }
        merge.rename(index, candidate);
        f.path = newPath;
        f.updateStatus = UpdateStatus::Changed;
    }
    return true;
}

void SysnThread::mergeKnownFile(FileMerge& merge, int index, const FileData& r, const QSet<QString>& replyFolders,
                                const std::function<QString()>& cloudThumbnail)
{
    FileMerge::LocalFile& f = merge.files[index];
    // The file row: the cloud's values, unless a local change of the row still
    // waits for the push (a thumbnail made here is none). Where the content
    // is here, the row keeps pointing at it (renamed along on disk when its
    // name changed); where it is not, the row takes the cloud's address. New
    // content (another size or date) comes from the cloud: the row takes its
    // address and its thumbnail, and the local copy, no longer the row's,
    // stays on disk as it is. Until the cloud holds that content (no address
    // yet) the row waits for a later pull.
    const bool contentChanged = f.size != r.fileSize || f.created != r.createDate;
    const bool differs = contentChanged || f.name != r.fileName || f.suffix != r.fileSuffix;
    const bool newAddress = isAddress(r.filePath) && r.filePath != f.path;
    if (UpdateStatus::recordInStep(f.updateStatus) && (differs || newAddress)) {
        const QString absolute = isAddress(f.path) ? QString() : merge.paths.localPath(f.path);
        const bool contentHere = !absolute.isEmpty() && existsOnDisk(absolute);
        QString newName = f.name;
        QString newPath = f.path;
        QString movedFrom;
        QString movedTo;
        bool due = true;
        if (!contentHere) {
            // Also when only the address is new: the content reached the cloud since.
            newName = r.fileName;
            newPath = r.filePath;
        } else if (contentChanged) {
            newName = r.fileName;
            newPath = r.filePath;
            due = isAddress(r.filePath);
        } else if (differs) {
            newName = r.fileName;
            if (newName != f.name) {
                bool free = true;
                for (const FileMerge::Link& link : qAsConst(f.links)) {
                    if (FileMerge::holdsName(link.status) && merge.taken(link.folderId, newName, index))
                        free = makeRoom(merge, link.folderId, newName, index) && free;
                }
                if (!free) {
                    newName = f.name; // tried again by the next pull
                } else {
                    const QString relative = folderOf(f.path) + newName;
                    const QString target = merge.paths.localPath(relative);
                    if (!target.isEmpty() && !existsOnDisk(target) && QFile::rename(absolute, target)) {
                        newPath = relative;
                        movedFrom = absolute;
                        movedTo = target;
                    }
                }
            }
        } else {
            due = false; // the content is here: the row keeps pointing at it
        }
        if (due) {
            // A thumbnail of the old content, made here or not, shows what the
            // file no longer holds; one made here is not sent either.
            QVariantList values{newName, r.fileSize, r.fileSuffix, r.createDate, newPath, now()};
            if (contentChanged)
                values << LibraryWrites::nonNull(cloudThumbnail()) << UpdateStatus::InStep;
            values << f.id;
            const bool written = runSql(merge.statement,
                                     QStringLiteral("UPDATE file_info SET file_name = ?, file_size = ?, "
                                                    "file_suffix = ?, create_date = ?, file_path = ?, "
                                                    "update_date = ?%1 WHERE id = ?;")
                                         .arg(contentChanged ? QStringLiteral(", file_thumb_base = ?, updatestatus = ?")
                                                             : QString()),
                                     values, kFileSqlError);
            if (written) {
                if (isAddress(newPath) && !isAddress(f.path))
                    runSql(merge.statement,
                        QStringLiteral("UPDATE folder_2_file SET sync_flag = 3 WHERE file_id = ? AND updatestatus = 0;"),
                        {f.id}, kFileSqlError);
                merge.rename(index, newName);
                f.size = r.fileSize;
                f.suffix = r.fileSuffix;
                f.created = r.createDate;
                f.path = newPath;
                if (contentChanged)
                    f.updateStatus = UpdateStatus::InStep;
            } else if (!movedFrom.isEmpty()) {
                QFile::rename(movedTo, movedFrom);
            }
        }
    }
    // A thumbnail made here goes out with the cloud's own values only. A row
    // that holds them now is checked; one that could not take them all (its
    // new content not in the cloud yet, the name held by a file with a change
    // of its own) keeps its thumbnail to itself. The loader may have made one
    // since the rows were read: the statements look at the row as it is.
    const bool asInCloud =
        f.name == r.fileName && f.size == r.fileSize && f.suffix == r.fileSuffix && f.created == r.createDate;
    if (asInCloud && f.updateStatus == UpdateStatus::ThumbnailMade) {
        if (runSql(merge.statement, QStringLiteral("UPDATE file_info SET updatestatus = ? WHERE id = ? AND updatestatus = ?;"),
                   {UpdateStatus::ThumbnailChecked, f.id, UpdateStatus::ThumbnailMade}, kFileSqlError))
            f.updateStatus = UpdateStatus::ThumbnailChecked;
    } else if (!asInCloud && UpdateStatus::recordInStep(f.updateStatus)) {
        if (runSql(merge.statement,
                   QStringLiteral("UPDATE file_info SET updatestatus = ? WHERE id = ? AND updatestatus IN (?, ?);"),
                   {UpdateStatus::InStep, f.id, UpdateStatus::ThumbnailMade, UpdateStatus::ThumbnailChecked},
                   kFileSqlError))
            f.updateStatus = UpdateStatus::InStep;
    }

    // The folder link: the one in the record's folder takes its status; else
    // a link in a folder the reply no longer names has been moved there; else
    // the file has been linked into one more folder. A link whose own change
    // still waits for the push is left as it is.
    FileMerge::Link* same = nullptr;
    FileMerge::Link* moved = nullptr;
    for (FileMerge::Link& link : f.links) {
        if (link.folderId == r.folderId) {
            same = &link;
            break;
        }
        if (!moved && !link.paired && !replyFolders.contains(link.folderId))
            moved = &link;
    }
    FileMerge::Link* link = same ? same : moved;
    if (!link) {
        merge.addLink(index, r, isAddress(f.path) ? SyncState::CloudOnly : SyncState::Synced);
        return;
    }
    link->paired = true;
    if (link->updateStatus != UpdateStatus::InStep || (same && link->status == r.status))
        return;
    const bool written = same ? runSql(merge.statement,
                                    QStringLiteral("UPDATE folder_2_file SET status = ?, update_date = ? WHERE id = ?;"),
                                    {r.status, now(), link->rowId}, kFileSqlError)
                              : runSql(merge.statement,
                                    QStringLiteral("UPDATE folder_2_file SET folder_id = ?, status = ?, update_date = ? "
                                                   "WHERE id = ?;"),
                                    {r.folderId, r.status, now(), link->rowId}, kFileSqlError);
    if (written)
        merge.setLinkStatus(index, *link, r.folderId, r.status);
}

bool SysnThread::Insert_File(QList<FileData> files, QList<QByteArray> thumbnails)
{
    return insertFiles(files, [&thumbnails](int i) { return QString::fromLatin1(thumbnails.value(i)); });
}

bool SysnThread::insertFiles(const QList<FileData>& files, const std::function<QString(int)>& thumbnail)
{
    if (files.isEmpty())
        return true;
    if (!ready("Insert_File") || !begin(*m_sql.getSqlDatabase())) {
        for (int i = 0; i < files.size(); ++i)
            recordDone(FileStage);
        return false;
    }
    QSqlDatabase& db = *m_sql.getSqlDatabase();

    FileMerge merge(db);
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // Each table row holds its thumbnail in front of the name: read from
        // the table, every pass would step over all of them. The index of the
        // row columns has the rest; a database without it is read from the
        // table.
        const QString local = QStringLiteral(
            "SELECT f.id, f.cloud_file_id, f.file_name, f.file_size, f.file_suffix, f.create_date, f.file_path, "
            "f.updatestatus, l.id, l.folder_id, l.status, l.updatestatus FROM file_info f %1 "
            "LEFT JOIN folder_2_file l ON l.file_id = f.id ORDER BY f.id, l.id;");
        if (q.exec(local.arg(QStringLiteral("INDEXED BY %1").arg(QLatin1String(LibraryIndexes::FileRows))))
            || q.exec(local.arg(QString()))) {
            QHash<qint64, int> byId;
            while (q.next()) {
                const qint64 id = q.value(0).toLongLong();
                int index = byId.value(id, -1);
                if (index < 0) {
                    FileMerge::LocalFile f;
                    f.id = id;
                    f.cloudId = toText(q.value(1));
                    f.name = toText(q.value(2));
                    f.size = toText(q.value(3));
                    f.suffix = toText(q.value(4));
                    f.created = toText(q.value(5));
                    f.path = toText(q.value(6));
                    f.updateStatus = toInt(q.value(7));
                    index = merge.files.size();
                    merge.files.append(f);
                    byId.insert(id, index);
                    if (isCloudId(f.cloudId))
                        merge.byCloudId.insert(f.cloudId, index);
                    else
                        merge.unpushed.insert(id, index);
                }
                if (q.value(8).isNull())
                    continue;
                FileMerge::Link link;
                link.rowId = q.value(8).toLongLong();
                link.folderId = toText(q.value(9));
                link.status = toInt(q.value(10));
                link.updateStatus = toInt(q.value(11));
                merge.files[index].links.append(link);
                if (FileMerge::holdsName(link.status))
                    merge.addName(link.folderId, merge.files.at(index).name, index);
            }
        } else {
            QXLOG_ERROR(kFileSqlError, q.lastError().text().toUtf8().constData());
        }
    }

    // Records the cloud may hand us: a file it can name again later, whose
    // name can stand as a path component and whose relative path stays in
    // the user's folder.
    QVector<bool> accepted(files.size(), false);
    QHash<QString, QSet<QString>> replyFolders;
    for (int i = 0; i < files.size(); ++i) {
        const FileData& r = files.at(i);
        if (r.filePath.isEmpty())
            continue;
        const bool ok = isCloudId(r.cloudFileId) && !r.folderId.isEmpty() && isSafeName(r.fileName)
            && (isAddress(r.filePath) || !merge.paths.localPath(r.filePath).isEmpty());
        if (!ok) {
            QXLOG_ERROR("pullFileInfo: file refused, cloud id:%s name:%s", r.cloudFileId.toUtf8().constData(),
                        r.fileName.toUtf8().constData());
            continue;
        }
        accepted[i] = true;
        replyFolders[r.cloudFileId].insert(r.folderId);
    }

    for (int i = 0; i < files.size(); ++i) {
        const FileData& r = files.at(i);
        if (accepted.at(i)) {
            int known = merge.byCloudId.value(r.cloudFileId, -1);
            if (known < 0)
                known = merge.adopt(r);
            if (known >= 0) {
                mergeKnownFile(merge, known, r, replyFolders.value(r.cloudFileId), [&thumbnail, i] { return thumbnail(i); });
            } else {
                // Make room for the cloud's name; where the local file cannot
                // give it up, the cloud file takes the next free name instead
                // and the cloud learns it with the next push.
                QString name = r.fileName;
                int updateStatus = UpdateStatus::InStep;
                if (merge.taken(r.folderId, name) && !makeRoom(merge, r.folderId, name, -1)) {
                    const QString local = isAddress(r.filePath) ? QString() : merge.paths.localPath(r.filePath);
                    name = merge.freeName(r.folderId, name,
                                          local.isEmpty() ? QString() : QFileInfo(local).path() + QLatin1Char('/'));
                    updateStatus = UpdateStatus::Changed;
                }
                bool ok = !name.isEmpty()
                    && runPreparedSql(merge.insertFile, merge.insertFileSql,
                                   {r.filePath, LibraryWrites::nonNull(thumbnail(i)), name, r.fileSize,
                                    r.fileSuffix, r.createDate, r.cloudFileId.toLongLong(), updateStatus},
                                   kFileSqlError);
                if (ok) {
                    const QVariant id = merge.insertFile.lastInsertId();
                    ok = id.isValid() && !id.isNull();
                    if (ok) {
                        FileMerge::LocalFile f;
                        f.id = id.toLongLong();
                        f.cloudId = r.cloudFileId;
                        f.name = name;
                        f.size = r.fileSize;
                        f.suffix = r.fileSuffix;
                        f.created = r.createDate;
                        f.path = r.filePath;
                        f.updateStatus = updateStatus;
                        const int index = merge.files.size();
                        merge.files.append(f);
                        merge.byCloudId.insert(r.cloudFileId, index);
                        ok = merge.addLink(index, r, r.syncFlag);
                    }
                }
                if (!ok)
                    QXLOG_ERROR("SysnThread Insert_File,insert new file sql error");
            }
        }
        recordDone(FileStage);
    }
    endWrite(kFileSqlError);
    return true;
}

bool SysnThread::Update_File(QList<int> cloudFileIds, QStringList filePaths)
{
    if (!ready("Update_File"))
        return false;
    // The rows are read first and the downloads run afterwards: a download
    // waits in an event loop, and no write lock may be held meanwhile.
    QList<QPair<QString, QString>> downloads; // target, address
    QSqlQuery q(*m_sql.getSqlDatabase());
    for (int i = 0; i < cloudFileIds.size() && i < filePaths.size(); ++i) {
        if (!runSql(q, QStringLiteral("SELECT file_path, file_name FROM file_info WHERE cloud_file_id = ?;"),
                 {cloudFileIds.at(i)}, "SysnThread::Update_File, sqlError:%s"))
            continue;
        while (q.next()) {
            const QString stored = toText(q.value(0));
            if (isAddress(stored))
                continue; // held only in the cloud: no local copy is expected
            const QString target = localPath(stored);
            if (target.isEmpty()) {
                QXLOG_ERROR("SysnThread::Update_File, path refused:%s", stored.toUtf8().constData());
                continue;
            }
            downloads.append({target, filePaths.at(i)});
        }
        q.finish();
    }
    for (const auto& d : qAsConst(downloads)) {
        if (existsOnDisk(d.first))
            continue;
        // Missing folders are not made here.
        if (!QFileInfo(QFileInfo(d.first).path()).isDir()) {
            QXLOG_ERROR("fileopenFileError4:%s", d.first.toUtf8().constData());
            continue;
        }
        fetchInto(d.first, d.second, "fileopenFileError4:%s");
    }
    return true;
}

bool SysnThread::getFileInfoByCloudId(const QString& cloudFileId, FileData& out)
{
    if (!ready("getFileInfoByCloudId"))
        return false;
    QSqlQuery q(*m_sql.getSqlDatabase());
    if (!runSql(q,
             QStringLiteral("SELECT b.id, a.folder_id, b.cloud_file_id, b.file_name, b.file_size, b.create_date, "
                            "b.update_date, b.file_suffix, b.file_path, a.status FROM folder_2_file a "
                            "LEFT JOIN file_info b ON a.file_id = b.id WHERE b.cloud_file_id = ?;"),
             {cloudFileId}, "sqlError:%s")
        || !q.next())
        return false;
    out.fileId = toText(q.value(0));
    out.folderId = toText(q.value(1));
    out.cloudFileId = toText(q.value(2));
    out.fileName = toText(q.value(3));
    out.fileSize = toText(q.value(4));
    out.createDate = toText(q.value(5));
    out.updateDate = toText(q.value(6));
    out.fileSuffix = toText(q.value(7));
    out.filePath = toText(q.value(8));
    out.status = toInt(q.value(9));
    return true;
}

bool SysnThread::downloadFileByURL(const QString& cloudFileId, const QString& url)
{
    FileData file;
    if (!getFileInfoByCloudId(cloudFileId, file))
        return false;
    if (file.status == RecordStatus::Deleted)
        return true;
    const QString target = localPath(file.filePath);
    if (target.isEmpty())
        return false;
    // A file already at the target is left alone: it may be this row's own
    // content or another file's, and neither is ours to destroy.
    if (existsOnDisk(target))
        return QFileInfo(target).size() > 0;
    if (!CommonFunc::createDir(QFileInfo(target).path()))
        return false;
    return fetchInto(target, url, "fileopenFileError4:%s");
}

bool SysnThread::updateThumbnail(const QString& cloudFileId, const QString& localPath)
{
    if (!ready("updateThumbnail") || !QFileInfo::exists(localPath))
        return false;
    const QSize box(Helper::ReadConfIni(QStringLiteral("PicSalse"), QStringLiteral("width")).toInt(),
                    Helper::ReadConfIni(QStringLiteral("PicSalse"), QStringLiteral("height")).toInt());
    QPixmap thumbnail;
    CommonFunc::picScale(thumbnail, localPath, box, false);
    if (thumbnail.isNull())
        return true;
    QString format = QFileInfo(localPath).suffix().toLower();
    if (format == QLatin1String("pdf"))
        format = QStringLiteral("jpg");
    const QByteArray text = CommonFunc::pixtoBase64(thumbnail, format);
    if (text.isEmpty())
        return true;
    QSqlQuery q(*m_sql.getSqlDatabase());
    runSql(q, QStringLiteral("UPDATE file_info SET file_thumb_base = ?, update_date = ? WHERE cloud_file_id = ?;"),
        {QString::fromLatin1(text), now(), cloudFileId}, "SysnThread::Insert_File,sqlError:%s");
    return true;
}
