#pragma once

#include <Qt>

// The item data roles in which every row of the file pane carries its
// fields. The view loader writes them; the file pane reads them and changes
// them in place. 267 is left free on purpose: stored settings and sort
// orders already use the values as they are.
enum FileItemRole {
    ROLE_SORT_KEY = Qt::UserRole + 1,      // the pane's sort proxy; the loader leaves it unset
    ROLE_ID = Qt::UserRole + 2,            // QString: folder id, or file_info.id of a file
    ROLE_CLOUD_ID = Qt::UserRole + 3,      // QString: cloud folder id or cloud file id
    ROLE_PARENT_ID = Qt::UserRole + 4,     // QString: parent folder id, or the folder a file is in
    ROLE_NAME = Qt::UserRole + 5,          // QString: folder name, or file name with its suffix
    ROLE_CREATE_DATE = Qt::UserRole + 6,   // QString
    ROLE_UPDATE_DATE = Qt::UserRole + 7,   // QString
    ROLE_SIZE_TEXT = Qt::UserRole + 8,     // QString: readable size; empty for a folder
    ROLE_KIND = Qt::UserRole + 9,          // QString: "Folder", or the suffix as stored
    ROLE_PATH = Qt::UserRole + 10,         // QString: relative path, or the URL of a cloud-only file
    ROLE_STATUS = Qt::UserRole + 12,       // int: record status
    ROLE_SYNC_STATE = Qt::UserRole + 13,   // int: SyncState; 3 for every "https://" path
    ROLE_THUMB_PENDING = Qt::UserRole + 14, // int: 1 until the stored thumbnail is shown
    ROLE_THUMB_LOADED = Qt::UserRole + 15, // int: 1 once the stored thumbnail is shown
};
