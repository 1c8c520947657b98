#pragma once

// The values the library tables hold in their code columns. The
// synchronisation reads and writes the same codes, so they never change
// meaning once a database exists.

// status of folder_info and folder_2_file.
namespace RecordStatus {
enum : int {
    Live = 0,    // shown in its folder
    InBin = 1,   // in the recycle bin
    Deleted = 2, // shown nowhere; the row stays for the next push
    Remove = 3,  // single-row deletes only: drop the rows instead of storing a status
};
}

// sync_flag of folder_info and folder_2_file.
namespace SyncState {
enum : int {
    Synced = 0,
    NotUploaded = 1, // changed or new on this device
    Failed = 2,      // an upload failed, or the network was gone while not synced
    CloudOnly = 3,   // not downloaded
};
}

// updatestatus of every table: 0 in step with the cloud, anything else is
// waiting for the next push.
namespace UpdateStatus {
enum : int {
    InStep = 0,
    Created = 1,       // made on this device, not pushed yet
    Changed = 2,       // renamed, sync state set, links of a re-thumbnailed file
    StatusChanged = 3, // record status changed; bin entry put into the bin; signature deleted
    LeftBin = 4,       // bin entry whose item was restored or deleted completely
    ContentPending = 5, // the file's content still has to be uploaded
    DataChanged = 6,   // the file's data changed (new thumbnail, stored anew)
    // file_info only: a thumbnail made here for a record the cloud holds.
    // The record's other fields are the cloud's, and a pull goes on bringing
    // the cloud's changes in. Made, it waits for a pull to find the record
    // as the cloud holds it; found so, it goes out with the push that
    // follows that pull, and with the cloud's values.
    ThumbnailMade = 7,
    ThumbnailChecked = 8,
};

// A file record whose fields are the cloud's own: nothing of it but perhaps
// a thumbnail waits here.
inline bool recordInStep(int updateStatus)
{
    return updateStatus == InStep || updateStatus == ThumbnailMade || updateStatus == ThumbnailChecked;
}
// The same codes, for a statement's "IN (...)".
constexpr char RecordInStepCodes[] = "0, 7, 8";
}

// type and status of delete_file_view.
namespace BinType {
enum : int { Folder = 0, File = 1 };
}
namespace BinStatus {
enum : int { InBin = 0, Left = 1 };
}

// status of recent_file_view.
namespace RecentStatus {
enum : int { Listed = 0, Removed = 1 };
}

// status of sign_info.
namespace SignStatus {
enum : int { Live = 0, Deleted = 1 };
}

// tool_manager: status and tool_type.
namespace ToolStatus {
enum : int { Shown = 0, Hidden = 1 };
}
namespace ToolType {
enum : int { Convert = 0, Edit = 1, Utilities = 3 };
}

// Folder ids the program itself gives out.
namespace LibraryIds {
inline constexpr const char* Root = "qx0000000"; // "My Folder": has no row
inline constexpr const char* MyDocuments = "qx0000001";
inline constexpr const char* MyBooks = "qx0000002";
inline constexpr const char* MyScans = "qx0000003";
inline constexpr const char* MyInputFiles = "qx0000004";
inline constexpr const char* MyMobiles = "qx0000005"; // a view entry only
}

// Indexes whose name a statement gives (INDEXED BY), because SQLite would
// not choose them itself.
namespace LibraryIndexes {
// Every column of a file_info row the file pane shows, without the thumbnail.
constexpr char FileRows[] = "file_info_rows";
}
