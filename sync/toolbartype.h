#pragma once

#include <QMetaType>

// Which view the folder panel selected, and so what the file pane shows.
// Every int is a value of it: the file pane holds -1 before its first view.
enum ToolBarType : int {
    TOOLBAR_RECENT = 0,
    TOOLBAR_MYFOLDER = 1,
    TOOLBAR_TOOLS = 2,
    TOOLBAR_DELETED = 3,
};

Q_DECLARE_METATYPE(ToolBarType)
