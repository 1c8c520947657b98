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
    const char* hoverBg;
    const char* selectedBg;
    const char* defaultText;
    const char* selectedText;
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
};

// The arrows and the fallback icon, loaded and scaled; a picture that does
// not load stays null.
void loadPictures(Look& look, const QString& folderIconPath);

// Leaves the tree's own indentation and branch drawing out of the picture.
void prepareTree(QTreeWidget* tree);

// Number of ancestors of the index (0 for a top-level row).
int depthOf(const QModelIndex& index);

void fillBackground(QPainter* painter, const QStyleOptionViewItem& option, const Look& look);

// Arrow, icon, name and badge of column 0, the text starting at textStartX.
void paintForeground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                     const QTreeWidget* tree, const Look& look, int textStartX,
                     const QString& badgeText);

} // namespace TreeRowPainter
