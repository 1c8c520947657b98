#pragma once

// Finding the folder panel's entries in tests of the main window: the item
// that opens a view kind (and, in My Folder, a folder), anywhere in the tree.

#include "filebrowser/browsertypes.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace QxTest {

// The tree item showing that folder id (any item of the kind when the id is
// empty), searched through the whole tree.
inline QTreeWidgetItem* treeItemFor(QTreeWidget* tree, ToolBarType type, const QString& folderId)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        QTreeWidgetItem* item = *it;
        if (item->data(0, TREE_VIEW_TYPE).toInt() != int(type))
            continue;
        if (folderId.isEmpty() || item->data(0, TREE_FOLDER_ID).toString() == folderId)
            return item;
    }
    return nullptr;
}

} // namespace QxTest
