#pragma once

#include <QPixmap>
#include <QString>

class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QTreeWidget;

// The drawing both folder-tree delegates share: background, arrow, icon,
// elided name and the badge of the mobile-devices folder. Positions are
// measured from the viewport's left edge, so the tree itself is set to draw
// no indentation and no branch indicators.
namespace TreeRowPainter {

struct Colors {
    const char* hoverBg = nullptr;
    const char* selectedBg = nullptr;
    const char* defaultText = nullptr;
    const char* selectedText = nullptr;
};

struct Look {
    Colors colors;
    QPixmap collapsedArrow;
    QPixmap expandedArrow;
    QPixmap folderIcon;
    int iconSize = 0;
    int arrowSize = 0;
    int arrowGap = 0;
    // Kept free at the right end of every row, after the badge's reserve.
    int rightReserve = 0;
    // Whether the background, too, is drawn opaque whatever opacity the
    // painter comes with (the foreground always is).
    bool opaqueBackground = false;
};

// The arrows and the fallback icon, loaded and scaled; a picture that does
// not load stays null.
void loadPictures(Look& look, const QString& folderIconPath);

// Leaves the tree's own indentation and branch drawing out of the picture.
void prepareTree(QTreeWidget* tree);

// Where a row's icon, and then its name, start: indented by the number of
// the row's ancestors; 0 for an invalid index.
int textStartX(const QModelIndex& index);

// Switches the smooth render hints on and fills the background of a hovered
// or selected row.
void paintBackground(QPainter* painter, const QStyleOptionViewItem& option, const Look& look);

// Arrow, icon, name and badge of column 0, the text starting at textStartX.
void paintForeground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                     const QTreeWidget* tree, const Look& look, int textStartX,
                     const QString& badgeText);

} // namespace TreeRowPainter
