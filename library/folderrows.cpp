/*
 * Reads folder_info rows into FolderData records and climbs parent links to build a folder's path.
 * Selecting and reading are tied by column name alone, so a query may order its columns freely as
 * long as the names match. Single look-ups and the path walk run on the caller's connection and
 * use its query, so an earlier result there has to be read out first. The walk does one look-up
 * per level, from the folder upwards.
 */
#include "library/folderrows.h"

#include "core/loghelper.h"
#include "library/libraryconnection.h"
#include "library/librarycodes.h"
#include "library/safename.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Far deeper than any folder tree a person builds; a longer chain is a loop
// or damage.
const int kMaxDepth = 256;

} // namespace

namespace FolderRows {

QString columns()
{
    return QStringLiteral(
        "id,folder_name,parent_id,status,create_date,update_date,folder_icon,cloud_folder_id,updatestatus");
}

void read(const QSqlQuery& query, FolderData& out)
{
    const QSqlRecord row = query.record();
    auto text = [&row](const char* name) { return LibraryConnection::toText(row.value(QLatin1String(name))); };
    auto number = [&row](const char* name) { return LibraryConnection::toInt(row.value(QLatin1String(name))); };
    out.id = text("id");
    out.folderName = text("folder_name");
    out.parentId = text("parent_id");
    out.status = number("status");
    out.createDate = text("create_date");
    out.updateDate = text("update_date");
    out.folderIcon = row.value(QStringLiteral("folder_icon")).toByteArray();
    out.cloudFolderId = text("cloud_folder_id");
    out.updateStatus = number("updatestatus");
}

Lookup readById(LibraryConnection& connection, const QString& folderId, FolderData& out)
{
    if (!connection.exec(QStringLiteral("select %1 from folder_info where id = ?;").arg(columns()), {folderId}))
        return Lookup::Failed;
    QSqlQuery* query = connection.query();
    Lookup result = Lookup::Missing;
    if (query->next()) {
        read(*query, out);
        result = Lookup::Found;
    }
    // Ends the read before the connection is used again; relativePath comes back here for the next
    // level at once.
    query->finish();
    return result;
}

bool relativePath(LibraryConnection& connection, const QString& folderId, QString& path)
{
    path.clear();
    const QString root = QString::fromLatin1(LibraryIds::Root);
    QSet<QString> visited;
    QString current = folderId;
    for (;;) {
        // A folder that is its own parent stops here on the second pass; a chain without repeats
        // stops after 256 folders.
        if (visited.contains(current) || visited.size() >= kMaxDepth) {
            QXLOG_ERROR("Folder %s does not lead to the root", folderId.toUtf8().constData());
            return false;
        }
        visited.insert(current);

        FolderData folder;
        switch (readById(connection, current, folder)) {
        case Lookup::Failed:
            return false;
        case Lookup::Missing:
            path.prepend(QLatin1Char('/'));
            return false;
        case Lookup::Found:
            break;
        }
        if (!LibraryNames::isSafeComponent(folder.folderName)) {
            QXLOG_ERROR("Folder %s has a name that cannot be a path component", current.toUtf8().constData());
            return false;
        }
        // The walk goes upwards, so each name goes in front: "/Reports", then "/Work/Reports",
        // then "/My Folder/Work/Reports".
        path.prepend(QLatin1Char('/') + folder.folderName);

        if (folder.parentId.trimmed().isEmpty())
            return false;
        // The root is recognised by its id and not looked up, so its part of the path is fixed
        // text.
        if (folder.parentId == root) {
            path.prepend(QStringLiteral("/My Folder"));
            return true;
        }
        current = folder.parentId;
    }
}

} // namespace FolderRows
