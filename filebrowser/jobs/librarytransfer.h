#pragma once

#include "library/records.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The library side of the file jobs. A move or copy is stored as one
// transaction (new records for everything carried, and for a move the old
// records retired), so that a job cut off at any point leaves either the old
// library or the new one, never a mix.
namespace LibraryTransfer {

// "/My Folder/..." of a folder ("/My Folder" for the root); false when it
// cannot be worked out (a record on the way is missing, or its names unsafe).
bool relativePath(const QString& folderId, QString& path);
bool isBuiltIn(const QString& folderId);
// Whether a folder and every folder above it are live: its entries are shown.
bool isShown(const QString& folderId);
// Whether folderId is candidate itself or lies anywhere below it.
bool isInTree(const QString& folderId, const QString& candidate);
// Whether any file of a folder's tree (live or in the bin) has its content
// on this disk; true when the tree cannot be read. A folder made on another
// device has no directory here until something in it is downloaded.
bool holdsLocalFiles(const QString& folderId);
// Names the folder's sub-folders and files already use, live or in the bin
// (a binned entry keeps its place on disk); exceptFolderId's own is left
// out (a folder being renamed does not clash with itself).
QStringList namesInFolder(const QString& folderId, const QString& exceptFolderId = QString());

struct Plan {
    bool move = false;
    bool folder = false;     // a folder with its tree, or one file
    QString sourceId;        // folder id, or file id
    QString targetFolderId;
    QString targetPath;      // the target folder's relative path
    QString newName;         // free name in the target
    QString newFolderId;     // folders: the id the copy gets (known before the commit)
};

// Stores the plan; false leaves the library as it was. A folder copy
// leaves out the files that are only in the cloud (it has no content to
// copy) and adds their names to leftInCloud; a move takes them along by
// their links, keeping their records and cloud ids. mayCommit, asked once
// the records are written and before they are committed, can still call
// it off (false, with why).
bool commit(const Plan& plan, QString* error, QStringList* leftInCloud = nullptr,
            const std::function<bool(QString* why)>& mayCommit = {});
// Whether a plan's commit is in the library (the next start asks this).
bool isCommitted(const Plan& plan);

// Status changes of the recycle bin. Each returns the ids whose new status
// is in the library afterwards.
QStringList setFolderStatus(const QStringList& folderIds, int status);
QStringList setFileStatus(const QStringList& fileIds, const QStringList& folderIds, int status);
// Deletes folders completely with everything below them: each folder is
// marked, and its sub-folders and files at any depth leave the library in
// the same transaction, so that no live record points into a directory
// that is about to go. Returns the ids done.
QStringList deleteFolderTrees(const QStringList& folderIds);
// Whether a folder or file is deleted completely (or its record gone).
bool isRetired(bool folder, const QString& id);
// Whether the library has a live or binned entry at a path below the
// user's folder ("/My Folder/..."): a file there, a folder there or a file
// below it. Empty when the library cannot be read.
std::optional<bool> holdsPath(const QString& relativePath);

} // namespace LibraryTransfer
