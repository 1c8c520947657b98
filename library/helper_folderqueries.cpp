/*
 * Answers questions about folders: lists of them, single records, ids, paths and display names.
 * Each method that reads the database opens its own connection, so calls share no state. Lists are
 * built aside and then added to the caller's list, which is never cleared here: passing the same
 * list twice doubles its entries. Rows become records by column name, so the statements here can
 * order and join columns as they need.
 */
#include "core/helper.h"

#include "library/folderrows.h"
#include "library/libraryconnection.h"
#include "library/librarycodes.h"
#include "library/records.h"

#include <QSqlQuery>

namespace {

// Runs a folder query and appends one record per row; out stays as it was
// when the statement fails.
bool appendFolders(const QString& statement, const QVariantList& values, QList<FolderData>& out)
{
    LibraryConnection connection;
    const bool ok = values.isEmpty() ? connection.exec(statement) : connection.exec(statement, values);
    if (!ok)
        return false;
    QList<FolderData> found;
    QSqlQuery* query = connection.query();
    while (query->next()) {
        FolderData folder;
        FolderRows::read(*query, folder);
        found << folder;
    }
    out << found;
    return true;
}

} // namespace

// Lists the live folders directly below the root, oldest first. Its columns stand in another order
// than in FolderRows::columns, which does no harm as long as the names stay the same.
bool Helper::Select_FolderInfo(QList<FolderData>& out)
{
    return appendFolders(
        QStringLiteral("select id,folder_icon,folder_name,create_date,parent_id,cloud_folder_id,status,"
                       "update_date,updatestatus from folder_info where status=0 and parent_id = ? "
                       "order by create_date;"),
        {QString::fromLatin1(LibraryIds::Root)}, out);
}

bool Helper::Select_Folder_ChildernFolders(const QString& parentId, QList<FolderData>& out)
{
    return appendFolders(QStringLiteral("select %1 from folder_info where parent_id = ? and status = 0 "
                                        "order by create_date asc;")
                             .arg(FolderRows::columns()),
                         {parentId}, out);
}

// True means that the statement ran, not that a folder was found: without a match folderId keeps
// its old value, so callers should clear it first. Status is not checked, so a folder in the bin
// can match too.
bool Helper::Select_FolderId(const QString& folderName, const QString& parentId, QString& folderId)
{
    LibraryConnection connection;
    if (!connection.exec(QStringLiteral("select id from folder_info where folder_name = ? and parent_id = ?;"),
                         {folderName, parentId}))
        return false;
    QSqlQuery* query = connection.query();
    if (query->next())
        folderId = LibraryConnection::toText(query->value(0));
    return true;
}

bool Helper::Select_FolderData(const QString& folderId, FolderData& out)
{
    // Callers act on the record only when there was a row to fill it from.
    LibraryConnection connection;
    // A missing row and a failed read both give false here.
    return FolderRows::readById(connection, folderId, out) == FolderRows::Lookup::Found;
}

bool Helper::SelectFolderRelativePath(const QString& folderId, QString& path)
{
    LibraryConnection connection;
    return FolderRows::relativePath(connection, folderId, path);
}

bool Helper::Select_Deleted_folders(QList<FolderData>& out)
{
    LibraryConnection connection;
    // The list starts from the open bin entries, so an entry whose folder row is gone still gives
    // a record, without a name. Creation date and updatestatus are the entry's, the other folder
    // fields come from folder_info.
    if (!connection.exec(QStringLiteral(
            "select a.id,a.folder_id,b.folder_icon,b.folder_name,a.create_date, b.parent_id,b.status,"
            "b.update_date,b.cloud_folder_id,a.updatestatus from delete_file_view a left join folder_info b "
            "on a.folder_id = b.id where a.status=0 and a.type=0")))
        return false;
    QList<FolderData> found;
    QSqlQuery* query = connection.query();
    while (query->next()) {
        FolderData folder;
        // This puts the entry's own id into the record, so the folder's id has to be set after it.
        FolderRows::read(*query, folder);
        // The entry stands for its folder; its own row id is of no use here.
        folder.id = LibraryConnection::toText(query->value(QStringLiteral("folder_id")));
        found << folder;
    }
    out << found;
    return true;
}

// Goes by the id alone and reads no stored name: any id not listed gives "New Folder". The names
// are translated, so they are for display; relativePath uses fixed text for the root instead.
bool Helper::getFolderName(const QString& folderId, QString& name)
{
    if (folderId == QLatin1String(LibraryIds::Root))
        name = tr("My Folder");
    else if (folderId == QLatin1String(LibraryIds::MyDocuments))
        name = tr("My Documents");
    else if (folderId == QLatin1String(LibraryIds::MyBooks))
        name = tr("My Books");
    else if (folderId == QLatin1String(LibraryIds::MyScans))
        name = tr("My Scans");
    else if (folderId == QLatin1String(LibraryIds::MyInputFiles))
        name = tr("My Input files");
    else if (folderId == QLatin1String(LibraryIds::MyMobiles))
        name = tr("My Mobiles");
    else
        name = tr("New Folder");
    return true;
}
