#pragma once

#include <QMetaType>
#include <QString>
#include <Qt>

// How the file pane shows a view: thumbnails in a grid, or a table. The
// values are what [ShowModel] ShowModel stores in the user's settings.
enum ShowModel {
    SHOW_LIST = 1,
    SHOW_TABLE = 2,
};

// A built-in folder the folder panel selects after files were added to it.
enum MyFolderType {
    MYFOLDER_DOCUMENTS = 0,
    MYFOLDER_BOOKS = 1,
    MYFOLDER_SCANS = 2,
    MYFOLDER_INPUT = 3,
};
Q_DECLARE_METATYPE(MyFolderType)

// Item data of the folder panel's tree.
enum FolderTreeRole {
    TREE_VIEW_TYPE = Qt::UserRole + 1,     // int: ToolBarType the item opens
    TREE_FOLDER_ID = Qt::UserRole + 2,     // QString; absent on Recent, Tools and Deleted
    TREE_NAME = Qt::UserRole + 3,          // QString: untranslated name or stored folder name
    TREE_PARENT_ID = Qt::UserRole + 4,     // QString
    TREE_CLOUD_ID = Qt::UserRole + 5,      // QString
    TREE_PATH = Qt::UserRole + 6,          // QString: the folder's directory
    TREE_ICON = Qt::UserRole + 7,          // QString: resource path of the normal icon
    TREE_ICON_SELECTED = Qt::UserRole + 8, // QString: resource path of the selected icon
    TREE_MOBILE_LINK = Qt::UserRole + 10,  // int: link state of "My Mobiles"
};

namespace BuiltinFolder {
inline constexpr const char* ROOT = "qx0000000";
inline constexpr const char* MOBILES = "qx0000005";

// qx0000000 .. qx0000005: the folders every library is made with.
inline bool isBuiltin(const QString& id)
{
    return id.size() == 9 && id.startsWith(QLatin1String("qx000000")) && id.at(8) >= QLatin1Char('0')
        && id.at(8) <= QLatin1Char('5');
}
// The built-in folders below My Folder (not My Folder itself).
inline bool isBuiltinChild(const QString& id)
{
    return isBuiltin(id) && id != QLatin1String(ROOT);
}
} // namespace BuiltinFolder

// The picture of a row's sync state (SyncState 0 to 3); empty for any other value.
inline QString syncStatePicture(int state)
{
    static const char* const pictures[] = {":/images/Custom/Sync_finished.svg", ":/images/Custom/Sync_noUploaded.svg",
                                           ":/images/Custom/Sync_exception.svg",
                                           ":/images/Custom/Sync_noDownLoaded1.svg"};
    return state >= 0 && state < 4 ? QLatin1String(pictures[state]) : QString();
}
