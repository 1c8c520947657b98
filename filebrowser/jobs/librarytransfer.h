#pragma once

#include "library/records.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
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

// The reads a move or copy makes entry after entry, on one connection held
// for the job: a connection per read costs an open each, and one that closes
// as the last writes the database's log back into it. Read on the job's
// thread only.
class TransferReader
{
public:
    explicit TransferReader(const QString& targetFolderId);
    ~TransferReader();
    TransferReader(const TransferReader&) = delete;
    TransferReader& operator=(const TransferReader&) = delete;

    // A file's record without its thumbnail, as Helper::Select_FileAllData
    // reads it; false when there is none.
    bool file(const QString& fileId, FileData& out);
    // Whether an entry of the target (live or in the bin) bears name,
    // compared without case, as namesInFolder would tell. The names are
    // read again only once something was stored in the library since (a
    // batch of the job's own, a pull): a target of thousands is not listed
    // for every entry.
    bool isNameTaken(const QString& name);

private:
    // The library's count of commits by other connections; -1 when it
    // cannot be read (the names are then read for every question).
    qint64 version();

    struct Connection;
    QString m_targetFolderId;
    QSet<QString> m_names; // case-folded
    qint64 m_namesVersion = -1;
    std::unique_ptr<Connection> m_db;
};

struct Plan {
    bool move = false;
    bool folder = false;     // a folder with its tree, or one file
    QString sourceId;        // folder id, or file id
    QString targetFolderId;
    QString targetPath;      // the target folder's relative path
    QString newName;         // free name in the target
    QString newFolderId;     // folders: the id the copy gets (known before the commit)
};

// Stores a batch of plans in one transaction, which the database writes to
// the disk once for all of them; a plan that cannot be stored is left out
// (the library as it was for it) and the others go on. Returns, per plan,
// why it was not stored (a null text when it was). A folder copy leaves out
// the files that are only in the cloud (it has no content to copy) and
// adds their names to leftInCloud; a move takes them along by their links,
// keeping their records and cloud ids. mayCommit, asked once the records
// are written and before they are committed, can still call them all off
// (false, with why).
QStringList commitAll(const QList<Plan>& plans, QStringList* leftInCloud = nullptr,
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
