/*
 * Moves and copies library records, whole folder trees or single files, to another folder of the
 * database. commitAll takes the write lock once; storePlan then reads each plan's source and
 * writes its records inside a savepoint, so a plan that fails leaves the others standing. A copy
 * inserts new records, and a move also retires the old ones, except that a file whose path is a
 * cloud address keeps its record and only changes links. The other functions answer questions
 * about names, paths and states, or set and retire records and report which ids got there.
 */
#include "filebrowser/jobs/librarytransfer.h"

#include "core/helper.h"
#include "core/loghelper.h"
#include "library/filerows.h"
#include "library/folderrows.h"
#include "library/librarycodes.h"
#include "library/libraryconnection.h"
#include "library/libraryimages.h"
#include "library/librarywrites.h"
#include "library/safename.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

// Ends the walks up parent_id when the chain loops or is too long. Both walks then give the
// refusing answer: isShown() says false, isInTree() says true.
const int kMaxDepth = 256;

struct CarriedFile {
    FileData record;
    QString thumbnail;
};

// The live and binned folders of a tree, parents before children, and
// their live and binned files.
struct Tree {
    QList<FolderData> folders;
    QList<CarriedFile> files;
};

// The condition becomes part of the SQL text, so it has to be fixed text with its values passed in
// `values`. It can name the link as a and the file as b. Rows are appended to `out`, which lets
// readTree gather the files of many folders in one list.
bool readFiles(LibraryConnection& db, const QString& condition, const QVariantList& values,
               QList<CarriedFile>& out)
{
    if (!db.exec(QStringLiteral("SELECT %1, b.file_thumb_base FROM folder_2_file a "
                                "JOIN file_info b ON b.id = a.file_id WHERE %2 ORDER BY a.id;")
                     .arg(FileRows::fileColumns(), condition),
                 values))
        return false;
    QSqlQuery* rows = db.query();
    while (rows->next()) {
        CarriedFile file;
        FileRows::fileFromRow(*rows, file.record);
        // The thumbnail is selected right after the shared file columns, so their count is its
        // index. A column put in between would shift it.
        file.thumbnail = LibraryConnection::toText(rows->value(FileRows::kFileColumnCount));
        out.append(file);
    }
    return true;
}

bool readTree(LibraryConnection& db, const QString& rootId, Tree& tree)
{
    FolderData root;
    if (FolderRows::readById(db, rootId, root) != FolderRows::Lookup::Found)
        return false;
    tree.folders.append(root);
    // The list grows while it is walked, which gives the tree level by level. With A and B in root
    // R and C in A, the order is R, A, B, C, and commitFolder relies on a parent coming before its
    // children.
    for (int i = 0; i < tree.folders.size(); ++i) {
        // Also ends the walk when parent_id forms a loop, which would append the same folders over
        // and over.
        if (tree.folders.size() > 100000)
            return false;
        const QString id = tree.folders.at(i).id;
        if (!db.exec(QStringLiteral("select %1 from folder_info where parent_id = ? and status in (?, ?);")
                         .arg(FolderRows::columns()),
                     {id, int(RecordStatus::Live), int(RecordStatus::InBin)}))
            return false;
        // The children are read to the end before readFiles() runs its own statement on the same
        // connection.
        QSqlQuery* rows = db.query();
        while (rows->next()) {
            FolderData child;
            FolderRows::read(*rows, child);
            tree.folders.append(child);
        }
        if (!readFiles(db, QStringLiteral("a.folder_id = ? AND a.status IN (?, ?)"),
                       {id, int(RecordStatus::Live), int(RecordStatus::InBin)}, tree.files))
            return false;
    }
    return true;
}

// A folder's entry has a null file_id, while a file's entry also carries the id of its folder. The
// type is therefore what tells them apart, and statements on this table that go by folder_id name
// it too.
bool addBinEntry(LibraryConnection& db, const QString& folderId, const QVariant& fileId, int type,
                 const QString& deviceId)
{
    return db.exec(QStringLiteral("INSERT INTO delete_file_view (folder_id, file_id, type, status, "
                                  "last_operate_device_id, create_date, updatestatus) VALUES (?, ?, ?, ?, ?, ?, ?);"),
                   {folderId, fileId, type, int(BinStatus::InBin), deviceId, LibraryConnection::now(),
                    int(UpdateStatus::StatusChanged)});
}

bool insertFolder(LibraryConnection& db, const FolderData& folder, const QString& icon, const QString& deviceId)
{
    // The name becomes part of the paths built for everything below the folder, so an unsafe one
    // is refused before any row is written.
    if (!LibraryNames::isSafeComponent(folder.folderName))
        return false;
    return db.exec(QStringLiteral("INSERT INTO folder_info (id,folder_name,parent_id,status,sync_flag,create_date,"
                                  "update_date,folder_icon,cloud_folder_id,updatestatus) VALUES (?,?,?,?,?,?,?,?,?,?)"),
                   {folder.id, folder.folderName, folder.parentId, folder.status, int(SyncState::NotUploaded),
                    LibraryConnection::now(), LibraryWrites::nonNull(folder.updateDate), icon, QLatin1String(""),
                    int(UpdateStatus::Created)})
        && (folder.status != RecordStatus::InBin
            || addBinEntry(db, folder.id, QVariant(), int(BinType::Folder), deviceId));
}

// Inserts file records on statements prepared once: a folder of thousands
// of files is stored in one go.
class FileInserter
{
public:
    // Both statements belong to the connection in `db`, so the inserter has to go before that
    // connection does. commitAll declares it after `db` for this order.
    FileInserter(LibraryConnection& db, const QString& deviceId)
        : m_db(db)
        , m_deviceId(deviceId)
        , m_file(*db.helper().getSqlDatabase())
        , m_link(*db.helper().getSqlDatabase())
    {
        // A constructor has no result to return, so a failed prepare is kept in m_ready and makes
        // each insert() fail. Moves of cloud-only files do not pass through here and can still be
        // stored.
        m_ready = m_file.prepare(QStringLiteral("INSERT INTO file_info (file_path, file_thumb_base, file_name, file_size, "
                                                "file_suffix, create_date, updatestatus, cloud_file_id) "
                                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?);"))
            && m_link.prepare(QStringLiteral("INSERT INTO folder_2_file (folder_id, file_id, status, sync_flag, "
                                             "create_date, updatestatus) VALUES (?, ?, ?, ?, ?, ?);"));
    }

    // The order is fixed by the row id: file_info gives it out, the link needs it, and a binned
    // file's bin entry needs it as well. A failure halfway leaves rows behind, which the savepoint
    // in storePlan takes back.
    bool insert(const CarriedFile& file)
    {
        const FileData& f = file.record;
        if (!m_ready || !LibraryNames::isSafeComponent(f.fileName) || !LibraryWrites::isSafeStoredPath(f.filePath))
            return false;
        // The order follows the placeholders of the prepared statement. The file keeps its own
        // creation date, while its link is dated now.
        const QVariantList values{f.filePath, LibraryWrites::nonNull(file.thumbnail), f.fileName,
                                  LibraryWrites::nonNull(f.fileSize), LibraryWrites::nonNull(f.fileSuffix),
                                  LibraryWrites::nonNull(f.createDate), int(UpdateStatus::Created),
                                  LibraryWrites::nonNull(f.cloudFileId)};
        for (int i = 0; i < values.size(); ++i)
            m_file.bindValue(i, values.at(i));
        if (!m_file.exec())
            return failed(m_file);
        const QVariant id = m_file.lastInsertId();
        if (!id.isValid())
            return false;
        const QVariantList link{f.folderId, id, f.status, int(SyncState::NotUploaded), LibraryConnection::now(),
                                int(UpdateStatus::Created)};
        for (int i = 0; i < link.size(); ++i)
            m_link.bindValue(i, link.at(i));
        if (!m_link.exec())
            return failed(m_link);
        return f.status != RecordStatus::InBin || addBinEntry(m_db, f.folderId, id, int(BinType::File), m_deviceId);
    }

private:
    static bool failed(const QSqlQuery& query)
    {
        // These queries run outside db.exec(), so their error is logged here; storePlan has a
        // general text for the case that db.errorMessage() is empty.
        QXLOG_ERROR("sqlError:%s", query.lastError().text().toUtf8().constData());
        return false;
    }

    LibraryConnection& m_db;
    QString m_deviceId;
    QSqlQuery m_file;
    QSqlQuery m_link;
    bool m_ready = false;
};

// A retired record stays, marked, while the cloud knows it, so that the next
// push tells the cloud; one the cloud never saw is dropped.
bool retireFolder(LibraryConnection& db, const FolderData& folder, const QString& deviceId)
{
    // The id "0" counts as unknown to the cloud, like a blank one: both rows are deleted. With an
    // id such as "57" they stay and are marked. The type in the bin statements keeps the entries
    // of files in this folder out of it, since those have the same folder_id.
    if (folder.cloudFolderId.trimmed().isEmpty() || folder.cloudFolderId == QLatin1String("0"))
        return db.exec(QStringLiteral("DELETE FROM folder_info WHERE id = ?;"), {folder.id})
            && db.exec(QStringLiteral("DELETE FROM delete_file_view WHERE folder_id = ? AND type = ?;"),
                       {folder.id, int(BinType::Folder)});
    return db.exec(QStringLiteral("UPDATE folder_info SET status = ?, update_date = ?, updatestatus = ? WHERE id = ?;"),
                   {int(RecordStatus::Deleted), LibraryConnection::now(), int(UpdateStatus::StatusChanged), folder.id})
        && db.exec(QStringLiteral("UPDATE delete_file_view SET status = ?, last_operate_device_id = ?, updatestatus = ? "
                                  "WHERE folder_id = ? AND type = ?;"),
                   {int(BinStatus::Left), deviceId, int(UpdateStatus::LeftBin), folder.id, int(BinType::Folder)});
}

// Goes by the file id alone, so every link of the file is retired, whichever folder it is in. That
// suits a file whose new record has an id of its own; a cloud-only file keeps its id and needs
// moveCloudLink(), which names the folder too.
bool retireFile(LibraryConnection& db, const FileData& file, const QString& deviceId)
{
    return db.exec(QStringLiteral("UPDATE folder_2_file SET status = ?, update_date = ?, updatestatus = ?, "
                                  "sync_flag = ? WHERE file_id = ?;"),
                   {int(RecordStatus::Deleted), LibraryConnection::now(), int(UpdateStatus::StatusChanged),
                    int(SyncState::NotUploaded), file.fileId})
        && db.exec(QStringLiteral("UPDATE delete_file_view SET status = ?, updatestatus = ?, last_operate_device_id = ? "
                                  "WHERE file_id = ? AND type = ?;"),
                   {int(BinStatus::Left), int(UpdateStatus::LeftBin), deviceId, file.fileId, int(BinType::File)})
        && db.exec(QStringLiteral("UPDATE recent_file_view SET status = ?, updatestatus = ? WHERE file_id = ?;"),
                   {int(RecentStatus::Removed), int(UpdateStatus::Created), file.fileId});
}

// The live and binned files of one folder, retired in three statements.
bool retireFilesOf(LibraryConnection& db, const QString& folderId, const QString& deviceId)
{
    // Picks the files by the status of their links. The links must therefore be updated last: once
    // they are Deleted this finds none, and the bin and recent entries would stay as they were.
    const QString ofFolder = QStringLiteral("SELECT file_id FROM folder_2_file WHERE folder_id = ? AND status IN (?, ?)");
    const QVariant live = int(RecordStatus::Live);
    const QVariant binned = int(RecordStatus::InBin);
    return db.exec(QStringLiteral("UPDATE delete_file_view SET status = ?, updatestatus = ?, last_operate_device_id = ? "
                                  "WHERE type = ? AND file_id IN (%1);").arg(ofFolder),
                   {int(BinStatus::Left), int(UpdateStatus::LeftBin), deviceId, int(BinType::File), folderId, live, binned})
        && db.exec(QStringLiteral("UPDATE recent_file_view SET status = ?, updatestatus = ? WHERE file_id IN (%1);")
                       .arg(ofFolder),
                   {int(RecentStatus::Removed), int(UpdateStatus::Created), folderId, live, binned})
        && db.exec(QStringLiteral("UPDATE folder_2_file SET status = ?, update_date = ?, updatestatus = ?, sync_flag = ? "
                                  "WHERE folder_id = ? AND status IN (?, ?);"),
                   {int(RecordStatus::Deleted), LibraryConnection::now(), int(UpdateStatus::StatusChanged),
                    int(SyncState::NotUploaded), folderId, live, binned});
}

bool isCloudAddress(const QString& path)
{
    return path.startsWith(QLatin1String("https://"));
}

// A file that lives only in the cloud has no content here to give a new
// record: a new cloud id would name an empty cloud file that no push ever
// fills. It keeps its record and cloud id instead; its link leaves the old
// folder (and the bin there) and enters the new one with `status`, and the
// next push tells the cloud both.
bool moveCloudLink(LibraryConnection& db, const FileData& file, const QString& toFolder, int status,
                   const QString& deviceId)
{
    const QString now = LibraryConnection::now();
    const QVariant pending = int(UpdateStatus::Created);
    const QVariant notUploaded = int(SyncState::NotUploaded);
    // Only the link to the old folder is retired, and only a bin entry that is still open there is
    // closed. Links of the same file to other folders stay as they are.
    if (!db.exec(QStringLiteral("UPDATE folder_2_file SET status = ?, update_date = ?, updatestatus = ?, sync_flag = ? "
                                "WHERE file_id = ? AND folder_id = ?;"),
                 {int(RecordStatus::Deleted), now, int(UpdateStatus::StatusChanged), notUploaded, file.fileId,
                  file.folderId})
        || !db.exec(QStringLiteral("UPDATE delete_file_view SET status = ?, updatestatus = ?, last_operate_device_id = ? "
                                   "WHERE file_id = ? AND folder_id = ? AND type = ? AND status = ?;"),
                    {int(BinStatus::Left), int(UpdateStatus::LeftBin), deviceId, file.fileId, file.folderId,
                     int(BinType::File), int(BinStatus::InBin)}))
        return false;
    // A link the file once had to the target (moved away and back) is
    // brought back rather than doubled.
    if (!db.exec(QStringLiteral("UPDATE folder_2_file SET status = ?, update_date = ?, updatestatus = ?, sync_flag = ? "
                                "WHERE file_id = ? AND folder_id = ?;"),
                 {status, now, pending, notUploaded, file.fileId, toFolder}))
        return false;
    // The count belongs to the update just above, so no other statement may run in between. When a
    // file goes from A to B and back to A, the second move finds A's old link, one row is affected
    // and nothing is inserted.
    if (db.query()->numRowsAffected() == 0
        && !db.exec(QStringLiteral("INSERT INTO folder_2_file (folder_id, file_id, status, sync_flag, create_date, "
                                   "updatestatus) VALUES (?, ?, ?, ?, ?, ?);"),
                    {toFolder, file.fileId, status, notUploaded, now, pending}))
        return false;
    // A binned file inside a moved folder stays binned at its new place. Its old entry was closed
    // above, so the new folder gets one of its own.
    return status != RecordStatus::InBin || addBinEntry(db, toFolder, file.fileId, int(BinType::File), deviceId);
}

// A copy carries what is on this disk: the files only in the cloud are
// named in leftInCloud instead. A move carries the cloud-only files by
// their links, so they keep their records and cloud ids.
bool commitFolder(LibraryConnection& db, FileInserter& inserter, const LibraryTransfer::Plan& plan, const Tree& tree,
                  const QString& deviceId, QStringList* leftInCloud)
{
    // Made once here, since every folder of the tree is given the same icon.
    const QString icon = LibraryImages::pngBase64Text(LibraryImages::newFolderIcon());
    // Both maps go from a folder's old id to its new id and its new path. Folders fill them on the
    // way down, and the files look themselves up afterwards.
    QHash<QString, QString> newIds;
    QHash<QString, QString> newPaths;
    for (int i = 0; i < tree.folders.size(); ++i) {
        FolderData folder = tree.folders.at(i);
        const bool root = i == 0;
        // The root's id comes from the plan, so isCommitted() can later look for exactly this
        // folder. The folders below get fresh ids.
        const QString newId = root ? plan.newFolderId : QUuid::createUuid().toString(QUuid::Id128);
        const QString parent = root ? plan.targetFolderId : newIds.value(folder.parentId);
        const QString parentPath = root ? plan.targetPath : newPaths.value(folder.parentId);
        folder.id = newId;
        folder.parentId = parent;
        // Only the root takes the plan's name and becomes live, even if it was in the bin. What
        // lies below keeps its name and its status.
        if (root) {
            folder.folderName = plan.newName;
            folder.status = RecordStatus::Live;
        }
        newIds.insert(tree.folders.at(i).id, newId);
        // With target path "/My Folder/C" and new name "A 2", the root gets "/My Folder/C/A 2" and
        // its child B gets "/My Folder/C/A 2/B". The key is the old id, because `folder` already
        // has the new one.
        newPaths.insert(tree.folders.at(i).id, parentPath + QLatin1Char('/') + folder.folderName);
        if (!insertFolder(db, folder, icon, deviceId))
            return false;
    }
    QList<FileData> cloudOnly;
    for (CarriedFile file : tree.files) {
        FileData& f = file.record;
        // Set aside before the folder id is changed: moveCloudLink() needs the old folder to find
        // the link it retires.
        if (isCloudAddress(f.filePath)) {
            cloudOnly << f;
            continue;
        }
        const QString oldFolder = f.folderId;
        f.folderId = newIds.value(oldFolder);
        f.cloudFileId.clear();
        // The path is built from the new folder's path and the file name, not from the old path.
        // The content therefore has to lie under that very name.
        f.filePath = newPaths.value(oldFolder) + QLatin1Char('/') + f.fileName;
        if (!inserter.insert(file))
            return false;
    }
    // A copy ends here with its source untouched. The names go to the caller's list, as these
    // files have no record in the new folder.
    if (!plan.move) {
        for (const FileData& f : qAsConst(cloudOnly))
            *leftInCloud << f.fileName;
        return true;
    }
    // Before the old folders' files are retired: a link moved on is no
    // longer theirs, and its file keeps its recent entry.
    for (const FileData& f : qAsConst(cloudOnly)) {
        if (!moveCloudLink(db, f, newIds.value(f.folderId), f.status, deviceId))
            return false;
    }
    // The tree still has the old ids, since the loops above changed only their own copies. The new
    // folders are therefore not touched by this.
    for (const FolderData& folder : tree.folders) {
        if (!retireFilesOf(db, folder.id, deviceId) || !retireFolder(db, folder, deviceId))
            return false;
    }
    return true;
}

// A cloud-only file moved on its own may take a free name in the target.
bool relinkCloudFile(LibraryConnection& db, const LibraryTransfer::Plan& plan, const FileData& file,
                     const QString& deviceId)
{
    // The inserter, which checks names for the other files, is not on this path, so the check is
    // made here.
    if (!LibraryNames::isSafeComponent(plan.newName))
        return false;
    // Changed, not Created: with a cloud id, Created would ask for a content
    // upload that a file without local content never makes.
    return db.exec(QStringLiteral("UPDATE file_info SET file_name = ?, update_date = ?, updatestatus = ? WHERE id = ?;"),
                   {plan.newName, LibraryConnection::now(), int(UpdateStatus::Changed), file.fileId})
        && moveCloudLink(db, file, plan.targetFolderId, RecordStatus::Live, deviceId);
}

bool commitFile(LibraryConnection& db, FileInserter& inserter, const LibraryTransfer::Plan& plan, CarriedFile file,
                const QString& deviceId)
{
    // Holds the record as it was read, while f below is rewritten for the target. Its file id
    // still names the old record when retireFile() runs.
    const FileData source = file.record;
    // False for a copy, which has no content to take along; storePlan() turns such a plan away
    // earlier with its own message.
    if (isCloudAddress(source.filePath))
        return plan.move && relinkCloudFile(db, plan, source, deviceId);
    FileData& f = file.record;
    f.folderId = plan.targetFolderId;
    f.fileName = plan.newName;
    f.status = RecordStatus::Live;
    f.filePath = plan.targetPath + QLatin1Char('/') + plan.newName;
    // "0" asks the cloud for a record of the copy's own on the next push.
    f.cloudFileId = plan.move ? QString() : QStringLiteral("0");
    // The insert comes first, so a refused name or path stops the plan before the old record is
    // touched. The new record has its own file id and is not caught by the retiring.
    return inserter.insert(file) && (!plan.move || retireFile(db, source, deviceId));
}

// Stores one plan inside the batch's open transaction; false (with why)
// leaves the transaction as it was before the plan.
bool storePlan(LibraryConnection& db, FileInserter& inserter, const LibraryTransfer::Plan& plan,
               const QString& deviceId, QStringList* leftInCloud, QString* error)
{
    Tree tree;
    // The count of one belongs to the file branch only; a folder without files is fine. A file
    // with live or binned links in two folders is refused, because the plan does not say which of
    // them is meant.
    const bool read = plan.folder ? readTree(db, plan.sourceId, tree)
                                  // A file moved away keeps its old link, retired.
                                  : readFiles(db, QStringLiteral("a.file_id = ? AND a.status IN (?, ?)"),
                                              {plan.sourceId, int(RecordStatus::Live), int(RecordStatus::InBin)},
                                              tree.files)
            && tree.files.size() == 1;
    if (!read) {
        *error = QStringLiteral("the record of %1 cannot be read").arg(plan.sourceId);
        return false;
    }
    if (!plan.folder && !plan.move && isCloudAddress(tree.files.first().record.filePath)) {
        *error = QStringLiteral("only the cloud has its content");
        return false;
    }
    // Up to here nothing was written, so the returns above have nothing to undo. From here on a
    // failure has to go back to this point.
    if (!db.exec(QStringLiteral("SAVEPOINT plan;"))) {
        *error = db.errorMessage();
        return false;
    }
    // Collected apart and handed on only after the release, so a plan that is undone leaves no
    // names in the caller's list.
    QStringList left;
    if ((plan.folder ? commitFolder(db, inserter, plan, tree, deviceId, &left)
                     : commitFile(db, inserter, plan, tree.files.first(), deviceId))
        && db.exec(QStringLiteral("RELEASE plan;"))) {
        *leftInCloud << left;
        return true;
    }
    *error = db.errorMessage();
    // A refused name or path is no SQL error and may leave no message, but an empty text would
    // tell the caller of commitAll that the plan was stored. The message is fetched before the
    // rollback statements run on the same connection.
    if (error->isEmpty())
        *error = QStringLiteral("the records of %1 cannot be written").arg(plan.sourceId);
    // ROLLBACK TO undoes the writes but keeps the savepoint open; the RELEASE after it removes it.
    // Without that, the next plan's savepoint would be nested inside this one.
    db.exec(QStringLiteral("ROLLBACK TO plan;"));
    db.exec(QStringLiteral("RELEASE plan;"));
    return false;
}

} // namespace

namespace LibraryTransfer {

// Members are destroyed in reverse order, so both queries go before the connection they were
// prepared on.
struct TransferReader::Connection {
    LibraryConnection db;
    QSqlQuery file;
    QSqlQuery version;
    bool ready = false;
};

TransferReader::TransferReader(const QString& targetFolderId)
    : m_targetFolderId(targetFolderId)
    , m_db(std::make_unique<Connection>())
{
    // When the database cannot be opened, `ready` stays false: file() then asks Helper instead and
    // version() answers -1.
    SQLHelper& sql = m_db->db.helper();
    if (!sql.getSqlDatabase()->isOpen() && !sql.open())
        return;
    m_db->file = QSqlQuery(*sql.getSqlDatabase());
    m_db->version = QSqlQuery(*sql.getSqlDatabase());
    m_db->ready = m_db->file.prepare(QStringLiteral("SELECT %1 FROM folder_2_file a JOIN file_info b ON b.id = a.file_id "
                                                    "WHERE b.id = ?;")
                                         .arg(FileRows::fileColumns()))
        && m_db->version.prepare(QStringLiteral("PRAGMA data_version;"));
}

// Defined here because destroying the unique_ptr needs the complete Connection, which only this
// source file has.
TransferReader::~TransferReader() = default;

bool TransferReader::file(const QString& fileId, FileData& out)
{
    if (!m_db->ready) {
        QByteArray thumbnail;
        return Helper::Select_FileAllData(fileId, out, thumbnail);
    }
    QSqlQuery& rows = m_db->file;
    rows.bindValue(0, fileId);
    if (!rows.exec())
        return false;
    bool found = false;
    // Read to the end: a statement left on a row would hold its snapshot
    // of the library until the next read.
    while (rows.next()) {
        FileRows::fileFromRow(rows, out);
        found = true;
    }
    return found;
}

// SQLite changes data_version when another connection has committed, not for commits of the same
// one. Only a comparison between two answers on this connection means something; -1 stands for
// unknown.
qint64 TransferReader::version()
{
    QSqlQuery& query = m_db->version;
    if (!m_db->ready || !query.exec() || !query.next())
        return -1;
    const qint64 count = query.value(0).toLongLong();
    // Ends the statement after its one row, so it does not stay active on the connection until the
    // next question.
    query.finish();
    return count;
}

bool TransferReader::isNameTaken(const QString& name)
{
    // Counted before the names are read: a commit in between shows at the
    // next question.
    const qint64 now = version();
    // The names are kept while the version stays the same. Read at 5, they serve every question
    // until another connection's commit makes it 6. With an unknown version (-1) they are read
    // again each time.
    if (now < 0 || now != m_namesVersion) {
        m_names.clear();
        // Folded on both sides, so "Report.pdf" is taken when the folder holds "report.PDF".
        for (const QString& taken : namesInFolder(m_targetFolderId))
            m_names.insert(taken.toCaseFolded());
        m_namesVersion = now;
    }
    return m_names.contains(name.toCaseFolded());
}

bool relativePath(const QString& folderId, QString& path)
{
    // The root is answered without the database, with the name that the paths of the library start
    // from.
    if (folderId == QLatin1String(LibraryIds::Root)) {
        path = QStringLiteral("/My Folder");
        return true;
    }
    LibraryConnection db;
    return FolderRows::relativePath(db, folderId, path);
}

bool isBuiltIn(const QString& folderId)
{
    for (const char* id : {LibraryIds::Root, LibraryIds::MyDocuments, LibraryIds::MyBooks, LibraryIds::MyScans,
                           LibraryIds::MyInputFiles, LibraryIds::MyMobiles}) {
        if (folderId == QLatin1String(id))
            return true;
    }
    return false;
}

// Every folder from this one up to the root has to be live. A live folder inside a binned one is
// therefore not shown, although its own status does not tell. The root itself is shown without a
// lookup.
bool isShown(const QString& folderId)
{
    LibraryConnection db;
    QString current = folderId;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        if (current == QLatin1String(LibraryIds::Root))
            return true;
        FolderData folder;
        if (FolderRows::readById(db, current, folder) != FolderRows::Lookup::Found
            || folder.status != RecordStatus::Live)
            return false;
        current = folder.parentId;
    }
    return false;
}

// Asks whether `folderId` is `candidate` or lies somewhere below it, by walking up from
// `folderId`. With C in B and B in A, isInTree(C, A) is true and isInTree(A, C) is false.
bool isInTree(const QString& folderId, const QString& candidate)
{
    LibraryConnection db;
    QString current = folderId;
    for (int depth = 0; depth < kMaxDepth && !current.isEmpty(); ++depth) {
        // Compared before the stop at the root, so that the root as candidate holds every folder
        // whose chain reaches it.
        if (current == candidate)
            return true;
        if (current == QLatin1String(LibraryIds::Root))
            return false;
        FolderData folder;
        if (FolderRows::readById(db, current, folder) != FolderRows::Lookup::Found)
            return false;
        current = folder.parentId;
    }
    // A chain that does not end is no place to put anything.
    return true;
}

bool holdsLocalFiles(const QString& folderId)
{
    LibraryConnection db;
    Tree tree;
    // A tree that cannot be read is answered as if it had local files, so false is given only
    // after every file was looked at. Binned files count too.
    if (!readTree(db, folderId, tree))
        return true;
    for (const CarriedFile& file : qAsConst(tree.files)) {
        if (!isCloudAddress(file.record.filePath))
            return true;
    }
    return false;
}

// Names in the bin count as taken as well. The exception applies to folders only: a folder can
// leave itself out, while every file name of the folder is listed.
QStringList namesInFolder(const QString& folderId, const QString& exceptFolderId)
{
    QStringList names;
    LibraryConnection db;
    if (db.exec(QStringLiteral("SELECT folder_name FROM folder_info WHERE parent_id = ? AND status IN (?, ?) "
                               "AND id <> ?;"),
                // Bound as text even when there is none: "id <> NULL" holds
                // for no row, and no folder would count.
                {folderId, int(RecordStatus::Live), int(RecordStatus::InBin), LibraryWrites::nonNull(exceptFolderId)})) {
        while (db.query()->next())
            names << LibraryConnection::toText(db.query()->value(0));
    }
    // Through the index of the row columns: the table would be read with
    // every thumbnail of the folder.
    if (db.exec(QStringLiteral("SELECT b.file_name FROM folder_2_file a JOIN %1 ON b.id = a.file_id "
                               "WHERE a.folder_id = ? AND a.status IN (?, ?);")
                    .arg(FileRows::source(db.helper())),
                {folderId, int(RecordStatus::Live), int(RecordStatus::InBin)})) {
        while (db.query()->next())
            names << LibraryConnection::toText(db.query()->value(0));
    }
    return names;
}

// Gives one text per plan, in the order of the plans, and an empty one means stored. If the second
// of three fails, the result is empty, reason, empty, and the other two are still committed.
QStringList commitAll(const QList<Plan>& plans, QStringList* leftInCloud, const std::function<bool(QString*)>& mayCommit)
{
    QStringList errors;
    // Replaces the results so far: after a rollback the plans that had been stored are gone too,
    // so each gets the same reason.
    auto allFail = [&](const QString& why) {
        errors.clear();
        for (int i = 0; i < plans.size(); ++i)
            errors << (why.isEmpty() ? QStringLiteral("the library cannot be written") : why);
        return errors;
    };
    if (plans.isEmpty())
        return errors;
    const QString deviceId = Helper::buildClientDeviceId();
    LibraryConnection db;
    // The write lock is held from here: what is read below is what the
    // writes go by.
    if (!LibraryWrites::beginBatch(db))
        return allFail(db.errorMessage());
    FileInserter inserter(db, deviceId);
    QStringList left;
    bool any = false;
    for (const Plan& plan : plans) {
        QString error;
        const bool stored = storePlan(db, inserter, plan, deviceId, &left, &error);
        errors << (stored ? QString() : error);
        any = any || stored;
    }
    // With nothing stored there is nothing to commit. The plans keep their own reasons, and
    // mayCommit is not asked.
    if (!any) {
        db.rollback();
        return errors;
    }
    QString why;
    // Asked last, with all rows written but not yet visible to other connections. The write lock
    // is still held, so a write to the library from inside it on another connection would have to
    // wait for this one.
    if (mayCommit && !mayCommit(&why)) {
        db.rollback();
        return allFail(why);
    }
    if (!db.commit()) {
        why = db.errorMessage();
        // A failed commit can leave the transaction open, so it is ended here. The message is
        // taken first, before the rollback runs on the same connection.
        db.rollback();
        return allFail(why);
    }
    // Filled only after the commit, so the caller never gets names from a batch that was rolled
    // back.
    if (leftInCloud)
        *leftInCloud << left;
    return errors;
}

// A folder is found by the id its plan carries, whatever its status is by now. A file gets its id
// only on insertion, so it is looked for by name among the live files of the target. A failed
// query also gives false.
bool isCommitted(const Plan& plan)
{
    LibraryConnection db;
    const bool asked = plan.folder
        ? db.exec(QStringLiteral("SELECT count(*) FROM folder_info WHERE id = ?;"), {plan.newFolderId})
        : db.exec(QStringLiteral("SELECT count(*) FROM folder_2_file a JOIN file_info b ON b.id = a.file_id "
                                 "WHERE a.folder_id = ? AND b.file_name = ? AND a.status = ?;"),
                  {plan.targetFolderId, plan.newName, int(RecordStatus::Live)});
    return asked && db.query()->next() && LibraryConnection::toInt(db.query()->value(0)) > 0;
}

// Counts what is not yet Deleted, so a record that is gone altogether is retired too, as after
// retireFolder() has dropped it. A cloud-only file that was moved keeps a live link in its new
// folder and does not count as retired.
bool isRetired(bool folder, const QString& id)
{
    LibraryConnection db;
    const bool asked = folder
        ? db.exec(QStringLiteral("SELECT count(*) FROM folder_info WHERE id = ? AND status <> ?;"),
                  {id, int(RecordStatus::Deleted)})
        : db.exec(QStringLiteral("SELECT count(*) FROM folder_2_file WHERE file_id = ? AND status <> ?;"),
                  {id, int(RecordStatus::Deleted)});
    return asked && db.query()->next() && LibraryConnection::toInt(db.query()->value(0)) == 0;
}

// No value means the database could not be asked, which a caller must keep apart from false, a
// path that nothing in the library uses.
std::optional<bool> holdsPath(const QString& path)
{
    LibraryConnection db;
    const QVariant live = int(RecordStatus::Live);
    const QVariant binned = int(RecordStatus::InBin);
    // The slash at the end keeps "/My Folder/AB" from counting as below "/My Folder/A". The query
    // compares the start of the path by length instead of with LIKE, where a % or _ in a name
    // would match other characters.
    const QString below = path + QLatin1Char('/');
    if (!db.exec(QStringLiteral("SELECT count(*) FROM folder_2_file a JOIN file_info b ON b.id = a.file_id "
                                "WHERE a.status IN (?, ?) AND (b.file_path = ? OR substr(b.file_path, 1, length(?)) = ?);"),
                 {live, binned, path, below, below})
        || !db.query()->next())
        return std::nullopt;
    if (LibraryConnection::toInt(db.query()->value(0)) > 0)
        return true;
    // A folder there: its names from "My Folder" down.
    const QString root = QStringLiteral("/My Folder");
    if (path == root)
        return true;
    if (!path.startsWith(root + QLatin1Char('/')))
        return false;
    // Holds all folders that match the path so far, since several may have the same name. If "A"
    // matches ids 3 and 8 and only 8 has a "B", then "/My Folder/A/B" goes from the root to 3 and
    // 8 and then to that B.
    QStringList ids{QLatin1String(LibraryIds::Root)};
    for (const QString& name : path.mid(root.size() + 1).split(QLatin1Char('/'))) {
        QStringList next;
        for (const QString& parent : qAsConst(ids)) {
            if (!db.exec(QStringLiteral("SELECT id FROM folder_info WHERE parent_id = ? AND folder_name = ? "
                                        "AND status IN (?, ?);"),
                         {parent, name, live, binned}))
                return std::nullopt;
            while (db.query()->next())
                next << LibraryConnection::toText(db.query()->value(0));
        }
        if (next.isEmpty())
            return false;
        ids = next;
    }
    return true;
}

QStringList setFolderStatus(const QStringList& folderIds, int status)
{
    Helper::Delete_FolderInfos(folderIds, status);
    QStringList done;
    LibraryConnection db;
    // The status is read back rather than assumed, so the result names the folders that really
    // have it now. One that had it before counts as done too.
    for (const QString& id : folderIds) {
        if (db.exec(QStringLiteral("SELECT status FROM folder_info WHERE id = ?;"), {id}) && db.query()->next()
            && LibraryConnection::toInt(db.query()->value(0)) == status)
            done << id;
    }
    return done;
}

QStringList deleteFolderTrees(const QStringList& folderIds)
{
    const QString deviceId = Helper::buildClientDeviceId();
    QStringList done;
    // Each tree has its own transaction: one that fails is rolled back and left out of the result,
    // and the rest go on.
    for (const QString& id : folderIds) {
        LibraryConnection db;
        Tree tree;
        if (!readTree(db, id, tree) || !LibraryWrites::beginBatch(db))
            continue;
        // The root is always kept as a row marked Deleted, whatever its cloud id. That is why the
        // loop below leaves it out of retireFolder(), which may delete the row, but still retires
        // its files.
        bool ok = db.exec(QStringLiteral("UPDATE folder_info SET status = ?, update_date = ?, updatestatus = ? "
                                         "WHERE id = ?;"),
                          {int(RecordStatus::Deleted), LibraryConnection::now(), int(UpdateStatus::StatusChanged), id})
            && db.exec(QStringLiteral("UPDATE delete_file_view SET status = ?, last_operate_device_id = ?, "
                                      "updatestatus = ? WHERE folder_id = ? AND type = ?;"),
                       {int(BinStatus::Left), deviceId, int(UpdateStatus::LeftBin), id, int(BinType::Folder)});
        for (int i = 0; ok && i < tree.folders.size(); ++i) {
            const FolderData& folder = tree.folders.at(i);
            ok = retireFilesOf(db, folder.id, deviceId) && (i == 0 || retireFolder(db, folder, deviceId));
        }
        if (ok && db.commit())
            done << id;
        else
            db.rollback();
    }
    return done;
}

QStringList setFileStatus(const QStringList& fileIds, const QStringList& folderIds, int status)
{
    Helper::Delete_Files(fileIds, folderIds, status);
    QStringList done;
    LibraryConnection db;
    // A file is done when none of its links has another status. With two links in the bin and
    // InBin asked it is listed; with one of them still live it is not.
    for (const QString& id : fileIds) {
        if (db.exec(QStringLiteral("SELECT count(*) FROM folder_2_file WHERE file_id = ? AND status <> ?;"),
                    {id, status})
            && db.query()->next() && LibraryConnection::toInt(db.query()->value(0)) == 0)
            done << id;
    }
    return done;
}

} // namespace LibraryTransfer
