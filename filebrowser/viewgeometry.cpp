/*
 * Works out where the icon and table views put the parts of a cell, which clicks hit them, and
 * which entries a scroll position shows. Everything derives from the rectangle passed in and
 * scaled reference pixels, with no state kept. Drawing and hit tests use separate offsets, so a
 * button moved in iconItem or nameCell has to be moved in the rename tests too.
 */
#include "filebrowser/viewgeometry.h"

#include "core/commonfunc.h"

namespace ViewGeometry {

int scaled(int referencePixels)
{
    return CommonFunc::sizeScale(referencePixels);
}

namespace {

constexpr auto s = &scaled;


// A square of side `side` right after `left`, centred on `band` vertically.
QRect squareAfter(int left, const QRect& band, int side)
{
    return QRect(left, band.top() + (band.height() - side) / 2, side, side);
}

} // namespace

IconItem iconItem(const QRect& r)
{
    IconItem item;
    // The 59 are the 30 above the thumbnail plus the 29 from the name's top to the cell's bottom.
    item.thumbnail = QRect(r.x() + s(14), r.y() + s(30), r.width() - s(28), r.height() - s(59));
    item.name = QRect(r.x() + s(14), r.y() + r.height() - s(29), r.width() - s(28), s(24));
    item.checkBox = QRect(r.x() + s(5), r.y() + s(5), s(19), s(19));
    item.syncIcon = QRect(r.x() + r.width() - s(5) - s(19), r.y() + s(5), s(19), s(19));

    const int button = s(22);
    item.editPanel = squareAfter(item.name.left(), item.name, button);
    // Before scaling, a cell 172 wide has a name 144 wide: 100 for the panel, then two buttons of
    // 22.
    item.editPanel.setWidth(item.name.width() - 2 * button);
    item.confirm = squareAfter(item.editPanel.left() + item.editPanel.width(), item.name, button);
    item.cancel = squareAfter(item.confirm.left() + button, item.name, button);
    item.editor = QRect(r.x() + s(14), r.y() + r.height() - s(28), r.width() - s(72), s(22));
    return item;
}

NameCell nameCell(const QRect& r, bool hasIcon)
{
    NameCell cell;
    const int contentLeft = r.x() + s(14);
    cell.checkBox = QRect(r.x(), r.y(), s(64), r.height());
    cell.iconBox = QRect(contentLeft + s(64), r.y(), s(48) + s(14), r.height());
    // With an icon this adds up to 152, the offset the editor below starts at.
    cell.nameStart = hasIcon ? contentLeft + s(64) + s(48) + s(26) : contentLeft + s(14);

    const int side = s(20);
    const int panelEnd = r.x() + r.width() - s(80);
    cell.editPanel = squareAfter(cell.nameStart, r, side);
    cell.editPanel.setWidth(panelEnd - cell.nameStart);
    cell.confirm = squareAfter(panelEnd + s(20), r, side);
    cell.cancel = squareAfter(panelEnd + s(60), r, side);
    cell.editor = QRect(r.x() + s(152), r.y() + (r.height() - s(40)) / 2, r.width() - s(232), side);
    return cell;
}

QRect stateIconBox(const QRect& r)
{
    return QRect(r.x() + s(14), r.y(), s(64), r.height());
}

QRect rowBand(const QRect& cell, int column, int lastColumn)
{
    QRect band = cell;
    // Both cuts apply when the table has a single column.
    if (column == 0)
        band.setLeft(cell.x() + s(64));
    if (column == lastColumn)
        band.setRight(cell.right() - s(14));
    return band;
}

namespace {

// The area of a button square: 32 x 32, from 6 pixels left of and above it.
QRect buttonArea(int x, int y)
{
    return QRect(x - s(6), y - s(6), s(32), s(32));
}

bool cancels(const QRect& confirm, const QRect& cancel, const QPoint& p)
{
    // The icon view's two areas begin 22 apart but are 32 wide, so they share 10 pixels; a click
    // there counts as confirm.
    return !confirm.contains(p) && cancel.contains(p);
}

} // namespace

bool iconCheckBoxHit(const QRect& r, const QPoint& p)
{
    return QRect(r.topLeft(), QSize(s(48), s(48))).intersected(r).contains(p);
}

bool iconSyncIconHit(const QRect& r, const QPoint& p)
{
    // right() is the last pixel inside, hence the + 1 for an area ending on the edge.
    return QRect(r.right() - s(24) + 1, r.top(), s(24), s(24)).intersected(r).contains(p);
}

bool tableCheckBoxHit(const QRect& nameCell, const QPoint& p)
{
    return QRect(nameCell.left(), nameCell.top(), s(48), nameCell.height()).intersected(nameCell).contains(p);
}

bool iconRenameCancels(const QRect& r, const QPoint& p)
{
    const int y = r.y() + r.height() - s(28);
    return cancels(buttonArea(r.x() + r.width() - s(58), y), buttonArea(r.x() + r.width() - s(36), y), p);
}

bool tableRenameCancels(const QRect& nameCell, const QPoint& p)
{
    const int right = nameCell.x() + nameCell.width() - 1;
    const int top = nameCell.y() + (nameCell.height() - s(22)) / 2;
    return cancels(buttonArea(right - s(66), top), buttonArea(right - s(22), top), p);
}

RowWindow iconWindow(int scroll, int viewportWidth, int viewportHeight, int itemWidth, int itemHeight, int spacing)
{
    const int across = itemWidth + spacing;
    const int down = itemHeight + spacing;
    // A viewport 800 wide with items of 100 and spacing 10 gives 788 / 110 = 7 columns.
    const int columns = across > 0 ? qMax(0, (viewportWidth - spacing - 2) / across) : 0;
    const int rows = down > 0 ? viewportHeight / down : 0;
    RowWindow window;
    // scroll is in pixels: 300 with rows of 130 is row 2, so entry 14 at 7 columns. A cell size of
    // zero gives an empty window.
    window.first = down > 0 ? (scroll / down) * columns : 0;
    window.end = window.first + rows * columns;
    return window;
}

RowWindow tableWindow(int scroll, int viewportHeight, int rowHeight)
{
    // scroll counts rows here, not pixels: at 5, with 300 / 48 = 6 rows visible, the window is 5
    // to 12.
    const int visible = rowHeight > 0 ? viewportHeight / rowHeight : 0;
    return {scroll, scroll + visible + 1};
}

QString zoomPercent(int value, int min, int max)
{
    // Since max is tested first, the division runs only for min < value < max and never by zero:
    // 200 between 100 and 300 gives 50%.
    double percent = 1;
    if (value >= max)
        percent = 100;
    else if (value > min)
        percent = double(value - min) / double(max - min) * 100.0;
    return QString::number(percent, 'f', 0) + QLatin1Char('%');
}

int restoredZoom(const QString& stored, int min, int max)
{
    bool ok = false;
    const int value = stored.trimmed().toInt(&ok, 10);
    // Text that is no number falls back like a value at or below min: for 100 to 300, both give
    // 110, while 900 is cut to 300.
    if (!ok || value <= min)
        return min + 10;
    return qMin(value, max);
}

} // namespace ViewGeometry
