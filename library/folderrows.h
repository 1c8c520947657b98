#pragma once

#include "library/records.h"

#include <QString>

class LibraryConnection;
class QSqlQuery;

// Pieces the folder queries and the folder changes share.
namespace FolderRows {

// The columns every folder query reads, for "select <columns> from folder_info".
QString columns();

// Fills the fields a folder query reads from the current row, by column
// name; syncFlag is left as the record had it.
void read(const QSqlQuery& query, FolderData& out);

enum class Lookup { Found, Missing, Failed };
Lookup readById(LibraryConnection& connection, const QString& folderId, FolderData& out);

// "/My Folder" and the stored names from the built-in folder down to
// folderId. False when a read fails, a folder on the way has no row or an
// unsafe name, a parent id is blank, or the parent chain does not reach the
// root within a bounded number of steps (it may loop: parent ids come from
// the cloud).
bool relativePath(LibraryConnection& connection, const QString& folderId, QString& path);

} // namespace FolderRows
