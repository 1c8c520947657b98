/*
 * Each helper turns one plain struct, or a counted range, into INSERT statements run through the
 * UserLibrary it is given, and reports failure as false. A folder goes into folder_info; a file
 * goes into file_info and, when it names a folder, gets a folder_2_file row that ties it there.
 * Struct defaults cover the columns a test does not care about. The bulk variant builds multi-row
 * statements, so that large libraries are made with few calls.
 */
#pragma once

// Rows of a fixture library written straight into the tables, with the ids,
// dates and states a case needs, for the loader tests.

#include "tests/library/userlibrary.h"

#include <QStringList>
#include <QVariantList>

namespace LoaderRows {

struct Folder {
    QString id;
    QString name;
    QString parent = QStringLiteral("qx0000000");
    int status = 0;
    int sync = 0;
    QString created = QStringLiteral("2024-01-01 00:00:00");
    QString updated;
    QString cloudId;
};

// Fields are split over two tables: linkStatus and sync go to the folder_2_file row and have no
// effect when folderId is empty, while updateStatus goes to file_info alone.
struct File {
    int id = 0;
    QString name;
    QString folderId; // no folder_2_file row when empty
    QString path;
    QString size = QStringLiteral("1");
    QString created = QStringLiteral("2024-01-01 00:00:00");
    QString updated;
    QString cloudId; // NULL when empty
    int linkStatus = 0;
    int sync = 0;
    int updateStatus = 0;
    QByteArray thumbnail;
};

inline bool addFolder(const UserLibrary& lib, const Folder& f)
{
    return lib.exec(QStringLiteral("INSERT INTO folder_info (id,folder_name,parent_id,status,sync_flag,create_date,"
                                   "update_date,folder_icon,cloud_folder_id,updatestatus) VALUES (?,?,?,?,?,?,?,'',?,0)"),
                    {f.id, f.name, f.parent, f.status, f.sync, f.created, f.updated, f.cloudId});
}

// Base64 text for the NOT NULL column: empty, never NULL.
inline QString thumbText(const QByteArray& thumbnail)
{
    // A null QString would be bound as NULL by Qt's SQLite driver, hence the explicit empty
    // literal.
    return thumbnail.isEmpty() ? QStringLiteral("") : QString::fromLatin1(thumbnail);
}

// Upper-case text after the last dot: "a.b.pdf" gives "PDF", and a name without a dot gives an
// empty, non-null string.
inline QString suffixOf(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QStringLiteral("") : name.mid(dot + 1).toUpper();
}

inline bool addFile(const UserLibrary& lib, const File& f)
{
    // A null variant of type Int is bound as NULL. Other ids are bound as 64-bit numbers, so
    // cloudId has to be decimal text; anything else would turn into 0.
    const QVariant cloud = f.cloudId.isEmpty() ? QVariant(QVariant::Int) : QVariant(f.cloudId.toLongLong());
    if (!lib.exec(QStringLiteral("INSERT INTO file_info (id,file_path,file_thumb_base,file_name,file_size,file_suffix,"
                                 "file_md5,create_date,update_date,cloud_file_id,updatestatus) "
                                 "VALUES (?,?,?,?,?,?,'',?,?,?,?)"),
                  {f.id, f.path, thumbText(f.thumbnail), f.name, f.size, suffixOf(f.name), f.created,
                   f.updated, cloud, f.updateStatus}))
        return false;
    if (f.folderId.isEmpty())
        return true;
    return lib.exec(QStringLiteral("INSERT INTO folder_2_file (folder_id,file_id,status,sync_flag,create_date,"
                                   "update_date,updatestatus) VALUES (?,?,?,?,?,?,0)"),
                    {f.folderId, f.id, f.linkStatus, f.sync, f.created, f.updated});
}

// Many plain files of one folder, ids from firstId on, created in id order.
// Written in chunks: SQLite binds a limited number of values per statement.
inline bool addManyFiles(const UserLibrary& lib, const QString& folderId, int firstId, int count,
                         const QString& suffix = QStringLiteral("txt"), const QByteArray& thumbnail = QByteArray())
{
    // Six values are bound per file row and three per link row, so a full chunk binds 12000 and
    // then 6000. A count of 4500 is written as 2000, 2000 and 500 rows; a count of 0 writes
    // nothing and succeeds.
    constexpr int kChunk = 2000;
    for (int begin = 0; begin < count; begin += kChunk) {
        QStringList fileRows, linkRows;
        QVariantList fileValues, linkValues;
        for (int i = begin; i < qMin(count, begin + kChunk); ++i) {
            const int id = firstId + i;
            const QString name = QStringLiteral("f%1.%2").arg(id, 6, 10, QLatin1Char('0')).arg(suffix);
            // The zero-padded fraction makes text order equal id order: i = 12 ends in ".000012".
            // Six digits keep this true for fewer than a million files.
            const QString created = QStringLiteral("2023-01-01 00:00:00.%1").arg(i, 6, 10, QLatin1Char('0'));
            fileRows << QStringLiteral("(?,?,?,?,?,'1',?,'',NULL,NULL,0)");
            fileValues << id << QStringLiteral("/My Folder/") + name << thumbText(thumbnail) << name
                       << suffix.toUpper() << created;
            linkRows << QStringLiteral("(?,?,0,0,?,NULL,0)");
            linkValues << folderId << id << created;
        }
        // Link rows follow their file rows, and the first failing statement ends the whole call.
        if (!lib.exec(QStringLiteral("INSERT INTO file_info (id,file_path,file_thumb_base,file_name,file_suffix,"
                                     "file_size,create_date,file_md5,update_date,cloud_file_id,updatestatus) VALUES ")
                          + fileRows.join(QLatin1Char(',')),
                      fileValues)
            || !lib.exec(QStringLiteral("INSERT INTO folder_2_file (folder_id,file_id,status,sync_flag,create_date,"
                                        "update_date,updatestatus) VALUES ")
                             + linkRows.join(QLatin1Char(',')),
                         linkValues))
            return false;
    }
    return true;
}

} // namespace LoaderRows
