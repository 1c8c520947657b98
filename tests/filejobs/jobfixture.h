#pragma once

// A user's library with folders and files on disk, made through the
// library's own operations, and the one question every file-job test asks
// afterwards: do the database and the disk agree?

#include "core/helper.h"
#include "library/librarycodes.h"
#include "library/records.h"
#include "tests/library/userlibrary.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QMap>

namespace JobFixture {

inline QString myDocuments() { return QString::fromLatin1(LibraryIds::MyDocuments); }
inline QString myBooks() { return QString::fromLatin1(LibraryIds::MyBooks); }

inline QString userFolder(const QString& userId) { return Helper::baseSoftwareDataPath() + userId; }

inline QString folderPath(const QString& folderId)
{
    QString path;
    if (folderId == QLatin1String(LibraryIds::Root))
        return QStringLiteral("/My Folder");
    const bool ok = Helper::SelectFolderRelativePath(folderId, path);
    return ok ? path : QString();
}

// A live folder with its directory.
inline QString addFolder(const QString& userId, const QString& name, const QString& parentId)
{
    FolderData folder;
    folder.folderName = name;
    folder.parentId = parentId;
    folder.createDate = QStringLiteral("2024-03-01 10:00:00");
    folder.updateDate = folder.createDate;
    folder.syncFlag = 1;
    folder.updateStatus = 1;
    QString id;
    if (!Helper::Insert_Folder(folder, id))
        return QString();
    QDir().mkpath(userFolder(userId) + folderPath(id));
    return id;
}

// A live file with content; returns its id.
inline QString addFile(const UserLibrary& lib, const QString& folderId, const QString& name,
                       const QByteArray& bytes)
{
    const QString path = folderPath(folderId) + QLatin1Char('/') + name;
    QDir().mkpath(userFolder(lib.userId()) + folderPath(folderId));
    if (!QxTest::writeFile(userFolder(lib.userId()) + path, bytes))
        return QString();
    return lib.add(UserLibrary::file(name, folderId, path));
}

// "relative path = digest" of every file the library knows (live in folders
// that are not deleted, or in the bin) and of every file below "My Folder"
// on disk. Agreement: the same lists, each path once.
struct Census {
    QStringList known;     // local files the library knows, sorted
    QStringList onDisk;    // files below My Folder, sorted
    QStringList problems;  // what disagrees
};

inline QString digestOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex());
}

inline Census census(const QString& root, const QString& databasePath)
{
    Census c;
    auto rows = [&](const QString& sql) {
        QList<QVariantList> out;
        UserLibrary::run(databasePath, sql, {}, &out);
        return out;
    };
    // Folders whose chain up to the root has no deleted record.
    QMap<QString, QPair<QString, int>> folders; // id -> (parent, status)
    for (const QVariantList& row : rows(QStringLiteral("SELECT id, parent_id, status FROM folder_info;")))
        folders.insert(row.at(0).toString(), {row.at(1).toString(), row.at(2).toInt()});
    auto standing = [&](QString id) {
        for (int depth = 0; depth < 64; ++depth) {
            if (id == QLatin1String(LibraryIds::Root))
                return true;
            if (!folders.contains(id) || folders.value(id).second == RecordStatus::Deleted)
                return false;
            id = folders.value(id).first;
        }
        return false;
    };
    // A deleted folder takes everything below it along: a live record under
    // one would be shown nowhere yet still be pushed and kept.
    auto belowDeleted = [&](QString id) {
        for (int depth = 0; depth < 64 && folders.contains(id); ++depth) {
            if (folders.value(id).second == RecordStatus::Deleted)
                return true;
            id = folders.value(id).first;
        }
        return false;
    };
    for (const QVariantList& row : rows(QStringLiteral("SELECT id, parent_id FROM folder_info WHERE status = 0;"))) {
        if (belowDeleted(row.at(1).toString()))
            c.problems << QStringLiteral("live folder below a deleted one: ") + row.at(0).toString();
    }
    QStringList paths;
    for (const QVariantList& row : rows(QStringLiteral(
             "SELECT a.folder_id, b.file_path, a.status FROM folder_2_file a JOIN file_info b ON b.id = a.file_id "
             "WHERE a.status IN (0, 1) AND substr(b.file_path, 1, 8) <> 'https://';"))) {
        const bool inBin = row.at(2).toInt() == RecordStatus::InBin;
        if (!inBin && belowDeleted(row.at(0).toString()))
            c.problems << QStringLiteral("live record below a deleted folder: ") + row.at(1).toString();
        // A file in the bin is known whatever became of its folder: it is
        // shown there, and restoring it finds it a place.
        if (!inBin && !standing(row.at(0).toString()))
            continue;
        const QString path = row.at(1).toString();
        if (paths.contains(path))
            c.problems << QStringLiteral("known twice: ") + path;
        paths << path;
        c.known << path + QLatin1String(" = ") + digestOf(root + path);
    }
    QDirIterator it(root + QStringLiteral("/My Folder"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next().mid(root.size());
        c.onDisk << path + QLatin1String(" = ") + digestOf(root + path);
    }
    c.known.sort();
    c.onDisk.sort();
    for (const QString& entry : c.known) {
        if (!c.onDisk.contains(entry))
            c.problems << QStringLiteral("known, not on disk: ") + entry;
    }
    for (const QString& entry : c.onDisk) {
        if (!c.known.contains(entry))
            c.problems << QStringLiteral("on disk, unknown: ") + entry;
    }
    return c;
}

inline Census census(const UserLibrary& lib)
{
    return census(userFolder(lib.userId()), lib.databasePath());
}

// The contents the library holds, whatever their places.
inline QStringList contents(const Census& c)
{
    QStringList out;
    for (const QString& entry : c.known)
        out << entry.mid(entry.lastIndexOf(QLatin1Char(' ')) + 1);
    out.sort();
    return out;
}

} // namespace JobFixture
