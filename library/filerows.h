#pragma once

#include "library/librarycodes.h"
#include "library/libraryconnection.h"
#include "library/records.h"

#include <QSqlQuery>
#include <QString>

// How a folder_2_file row joined with its file_info row becomes a FileData.
// Queries select fileColumns first (the link as "a", the file as "b") and
// read the record with fileFromRow; columns go by position because a name
// look-up per value costs more than the rest of a folder listing.
namespace FileRows {

inline QString fileColumns()
{
    return QStringLiteral("a.file_id, b.file_name, a.folder_id, b.cloud_file_id, b.file_suffix, "
                          "b.file_size, b.create_date, b.update_date, b.file_path, a.status, "
                          "a.sync_flag, b.updatestatus");
}

// The number of columns fileColumns selects; a query's own columns follow.
constexpr int kFileColumnCount = 12;

inline void fileFromRow(const QSqlQuery& row, FileData& out)
{
    out.fileId = LibraryConnection::toText(row.value(0));
    out.fileName = LibraryConnection::toText(row.value(1));
    out.folderId = LibraryConnection::toText(row.value(2));
    out.cloudFileId = LibraryConnection::toText(row.value(3));
    out.fileSuffix = LibraryConnection::toText(row.value(4));
    out.fileSize = LibraryConnection::toText(row.value(5));
    out.createDate = LibraryConnection::toText(row.value(6));
    out.updateDate = LibraryConnection::toText(row.value(7));
    out.filePath = LibraryConnection::toText(row.value(8));
    out.status = LibraryConnection::toInt(row.value(9));
    out.syncFlag = LibraryConnection::toInt(row.value(10));
    out.updateStatus = LibraryConnection::toInt(row.value(11));
}

// Where a statement reads file rows without their thumbnails, as "b". A
// stored thumbnail sits in front of the name in each table row, so a scan
// of the table steps over every thumbnail of the library; the index of the
// row columns holds the rest. A database that never got the index (it is
// made at sign-in) is read from the table.
inline QString source(SQLHelper& sql)
{
    if (!sql.getSqlDatabase()->isOpen())
        sql.open();
    QSqlQuery query(*sql.getSqlDatabase());
    query.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?;"));
    query.addBindValue(QString::fromLatin1(LibraryIndexes::FileRows));
    if (query.exec() && query.next())
        return QStringLiteral("file_info b INDEXED BY %1").arg(QLatin1String(LibraryIndexes::FileRows));
    return QStringLiteral("file_info b");
}

} // namespace FileRows
