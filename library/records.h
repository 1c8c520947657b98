#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

// Rows of the library database as they travel through the program. Plain
// values: whoever holds a copy owns it, and a copy says nothing about whether
// the row still exists.

// One file in one folder: a folder_2_file row joined with its file_info row.
struct FileData {
    QString fileId;
    QString fileName;
    QString folderId;
    QString cloudFileId;
    QString fileSuffix;
    QString fileSize;
    QString createDate;
    QString updateDate;
    QString filePath; // relative to the user's folder ("/My Folder/..."), or "https://..." while only in the cloud
    int status = 0;
    int syncFlag = 0;
    int updateStatus = 0;
};

// One folder_info row.
struct FolderData {
    QString id;
    QString folderName;
    QString parentId;
    int status = 0;
    QString createDate;
    QString updateDate;
    QByteArray folderIcon; // Base64 text of a PNG, as stored
    QString cloudFolderId;
    int syncFlag = 0;
    int updateStatus = 0;
};

// One delete_file_view row (a recycle-bin entry), with its file's cloud id.
struct DeleteInfo {
    int id = 0;
    QString folderId;
    int fileId = 0;
    int cloudFileId = 0;
    int type = 0;
    int status = 0;
    QString createDate;
    int cloudDeleteFileId = 0;
    int updateStatus = 0;
};

// One sign_info row.
struct SignInfo {
    int id = 0;
    int cloudSignId = 0;
    QString signImagePath;
    int status = 0;
    QString createDate;
    int updateStatus = 0;
};

// One recent_file_view row waiting to be pushed.
struct RencentInfo {
    int id = 0;
    int fileId = 0;
    int cloudFileId = 0;
    int status = 0;
    QString createDate;
    int cloudRecentFileId = 0;
    int updateStatus = 0;
};

Q_DECLARE_METATYPE(FileData)
Q_DECLARE_METATYPE(FolderData)
Q_DECLARE_METATYPE(DeleteInfo)
Q_DECLARE_METATYPE(SignInfo)
Q_DECLARE_METATYPE(RencentInfo)
