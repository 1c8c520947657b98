#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

// The measures of the file pane in one place: what the delegates paint,
// where a click counts, and which rows are on screen. Every size is given
// in reference pixels and scaled to the screen on the way through here.
namespace ViewGeometry {

// A size in reference pixels on this screen.
int scaled(int referencePixels);

// Parts of one cell of the icon view, for the item rectangle r.
struct IconItem {
    QRect thumbnail;
    QRect name;
    QRect checkBox;
    QRect syncIcon;
    // While the item is renamed: the painted line-edit panel, the editor on
    // top of it, and the two buttons at the right of the name.
    QRect editPanel;
    QRect editor;
    QRect confirm;
    QRect cancel;
};
IconItem iconItem(const QRect& r);

// Parts of a table cell of the name column, for the cell rectangle r.
struct NameCell {
    QRect checkBox;   // the check box is centred in here
    QRect iconBox;    // the thumbnail is centred in here
    int nameStart = 0; // left edge of the name
    QRect editPanel;
    QRect editor;
    QRect confirm;
    QRect cancel;
};
NameCell nameCell(const QRect& r, bool hasIcon);
// The State column's icon box.
QRect stateIconBox(const QRect& r);
// The part of a cell the row highlight and the row lines cover: the band
// starts into the name column and ends short of the last column's edge.
QRect rowBand(const QRect& cell, int column, int lastColumn);

// Where a click on an item counts, for the item's rectangle r and the mouse
// position p, both in the view's viewport. The areas are larger than what
// is painted there so that a click near the mark still hits it.
// Icon view: the check box corner (top left) and the sync icon corner (top right).
bool iconCheckBoxHit(const QRect& r, const QPoint& p);
bool iconSyncIconHit(const QRect& r, const QPoint& p);
// Table: the start of the name cell, where its check box is.
bool tableCheckBoxHit(const QRect& nameCell, const QPoint& p);
// A click on the item being renamed cancels only inside the cancel button's
// area and outside the confirm button's; any other click confirms.
bool iconRenameCancels(const QRect& r, const QPoint& p);
bool tableRenameCancels(const QRect& nameCell, const QPoint& p);

// The rows to ask thumbnails for: first row and end (one past the last
// wanted row, not limited to the row count).
struct RowWindow {
    int first = 0;
    int end = 0;
};
// Icon view: viewport W x H, cells w x h apart by spacing g, scrolled to s.
RowWindow iconWindow(int s, int viewportWidth, int viewportHeight, int itemWidth, int itemHeight, int spacing);
// Table: scrolled to row s, viewport height H, rows rowHeight high; one row
// more than fits so a partly shown last row is covered.
RowWindow tableWindow(int s, int viewportHeight, int rowHeight);

// The zoom slider: the percentage label's text, and the value a stored
// [ShowModel] IconSize text gives.
QString zoomPercent(int value, int min, int max);
int restoredZoom(const QString& stored, int min, int max);

} // namespace ViewGeometry
