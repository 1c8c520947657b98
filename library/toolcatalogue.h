#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

// One tool the program ships, as the catalogue is rebuilt from at every
// sign-in. toolName is the key the upgrade and the synchronisations match
// rows by; the windows show a translation chosen by id.
struct ToolStaticInfo {
    int id = 0;
    QString toolName;
    QString toolDesc;
    QString iconPath; // an SVG among the program's resources
    QString toolBackColor; // "#" and six hexadecimal digits
    int toolType = 0; // ToolType
    int sort = 0; // display order, ascending
    int status = 0; // ToolStatus
};

// One tool_manager row as the tools page, the tool strip and the
// synchronisers pass it around.
struct VToolItemData {
    int id = 0;
    QString toolName;
    QString toolDesc;
    QByteArray toolImageBase; // Base64 text of a PNG
    QString toolBackColor; // empty when the column is NULL
    int toolType = 0;
    int sort = 0;
    int customSort = 0;
    int status = 0;
    QString createDate;
};

Q_DECLARE_METATYPE(ToolStaticInfo)
Q_DECLARE_METATYPE(VToolItemData)
