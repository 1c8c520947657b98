/*
 * Draws the rows of a folder tree by hand: highlight, expand arrow, icon, shortened name and, for
 * one particular folder, a badge at the right. The functions keep no state; sizes, pictures and
 * colours travel in a Look, whose sizes and pictures loadPictures() must fill before painting.
 * prepareTree() removes Qt's own indentation, and textStartX() computes one that callers can pass
 * to paintForeground(). For each row the background has to be painted first, since its fill would
 * cover the name and the icons.
 */
#include "widgets/treerowpainter.h"

#include "core/commonfunc.h"
#include "widgets/widgetimages.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

namespace {

// Both roles lie above Qt::UserRole (256), clear of Qt's own. They must match the roles under
// which the tree's items store these values.
const int idRole = 258;
const int appLoginRole = 266;
const char* const mobilesFolderId = "qx0000005";

int s(int px)
{
    return CommonFunc::sizeScale(px);
}

QPixmap scaledPicture(const QString& path, int side)
{
    QPixmap picture(path);
    if (picture.isNull())
        return picture;
    return picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The decoration of an item, whichever type it was stored as.
QIcon decorationIcon(const QModelIndex& index)
{
    const QVariant value = index.data(Qt::DecorationRole);
    // Another type, or no decoration, gives an empty icon, for which paintForeground() draws the
    // folder icon instead.
    switch (value.userType()) {
    case QMetaType::QIcon:
        return value.value<QIcon>();
    case QMetaType::QPixmap:
        return QIcon(value.value<QPixmap>());
    case QMetaType::QImage:
        return QIcon(QPixmap::fromImage(value.value<QImage>()));
    default:
        return QIcon();
    }
}

int centredTop(const QRect& row, int height)
{
    // A picture 16 high in a row of 40 that starts at 100 gets its top at 100 + 12 = 112.
    return row.top() + (row.height() - height) / 2;
}

void setSmoothHints(QPainter* painter)
{
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                            | QPainter::SmoothPixmapTransform);
}

} // namespace

namespace TreeRowPainter {

void loadPictures(Look& look, const QString& folderIconPath)
{
    qxInitWidgetImages();
    // The sizes are set first because the calls below scale the pictures to them.
    look.iconSize = s(16);
    look.arrowSize = s(14);
    look.arrowGap = s(8);
    look.collapsedArrow =
        scaledPicture(QStringLiteral(":/images/MainWindow/FolderWidget/arrowRight.svg"), look.arrowSize);
    look.expandedArrow =
        scaledPicture(QStringLiteral(":/images/MainWindow/FolderWidget/arrowDown.svg"), look.arrowSize);
    look.folderIcon = scaledPicture(folderIconPath, look.iconSize);
}

void prepareTree(QTreeWidget* tree)
{
    if (!tree)
        return;
    // Without this, Qt's indentation and branch arrows would come on top of the offset and arrows
    // drawn here.
    tree->setIndentation(0);
    tree->setRootIsDecorated(false);
}

int textStartX(const QModelIndex& index)
{
    if (!index.isValid())
        return 0;
    int depth = 0;
    // Counts the ancestors. Unscaled, a row with two of them starts at 10 + 2 * 20 = 50.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        ++depth;
    return s(10) + depth * s(20);
}

void paintBackground(QPainter* painter, const QStyleOptionViewItem& option, const Look& look)
{
    if (look.opaqueBackground)
        painter->setOpacity(1.0);
    setSmoothHints(painter);

    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (!(selected || hovered) || !option.showDecorationSelected)
        return;
    QRect row = option.rect;
    // Moves just the left edge, so the highlight begins at the viewport's edge however deep the
    // item lies. Selection takes precedence over hovering in the colour below.
    row.setLeft(0);
    painter->fillRect(row, QColor(QLatin1String(selected ? look.colors.selectedBg : look.colors.hoverBg)));
}

void paintForeground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                     const QTreeWidget* tree, const Look& look, int textStartX,
                     const QString& badgeText)
{
    if (!index.isValid() || index.column() != 0 || !tree)
        return;
    painter->setOpacity(1.0);
    setSmoothHints(painter);

    const QRect& row = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    int x = textStartX;

    // The arrow goes to the left of the start position, so rows with and without children keep
    // their icons aligned. Unscaled, a start of 50 puts the arrow at 50 - 14 - 8 = 28, the icon at
    // 50 and the name at 76.
    if (index.model()->hasChildren(index)) {
        const QPixmap& arrow = (option.state & QStyle::State_Open) ? look.expandedArrow : look.collapsedArrow;
        if (!arrow.isNull())
            painter->drawPixmap(x - look.arrowSize - look.arrowGap, centredTop(row, look.arrowSize), arrow);
    }

    QPixmap icon = decorationIcon(index).pixmap(look.iconSize, look.iconSize);
    if (icon.isNull())
        icon = look.folderIcon;
    if (!icon.isNull())
        painter->drawPixmap(x, centredTop(row, look.iconSize), icon);
    x += look.iconSize + s(10);

    const bool special = index.data(idRole).toString() == QLatin1String(mobilesFolderId);
    const int viewportWidth = tree->viewport()->width();
    const int reserve = (special ? s(140) : 0) + look.rightReserve;
    int available = viewportWidth - x - reserve;
    // If the reserved space doesn't fit, the name gets the whole rest of the row. Unscaled, with x
    // at 76, no rightReserve and the badge's 140, a viewport of 300 leaves 84; one of 200 would
    // leave -16, so 124 is used.
    if (available < 0)
        available = viewportWidth - x;

    const QColor textColor(QLatin1String(selected ? look.colors.selectedText : look.colors.defaultText));
    // Measured with the font the painter already holds, which is also the one that draws the name.
    const QFontMetrics metrics = painter->fontMetrics();
    const QString name = metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, available);
    // drawText() places text by its baseline. For a row at 100 with height 40, ascent 12 and
    // descent 4, that is 100 + 48 / 2 = 124, so the text spans 112 to 128 around the middle at
    // 120.
    const int baseline = row.top() + (row.height() + metrics.ascent() - metrics.descent()) / 2;
    painter->setPen(textColor);
    painter->drawText(QPoint(x, baseline), name);

    if (!special)
        return;
    const int rowRight = row.x() + row.width();
    // Unscaled, a row ending at 300 has its badge from 170 to 290, inside the 140 pixels kept free
    // of the name.
    const QRect badge(rowRight - (s(140) - s(10)), row.top() + s(6), s(140) - 2 * s(10), s(30));
    // A row without a value here reads as 0 and gets the pale badge without text. State 1 gets the
    // blue badge with badgeText, and other values draw none.
    const int state = index.data(appLoginRole).toInt();
    if (state != 0 && state != 1)
        return;
    QColor fill(QLatin1String("#518DF7"));
    if (state == 0)
        fill = QColor(QLatin1String(selected ? "#D3EBFF" : "#F4F9FF"));
    // Keeps the missing outline and the fill brush from leaking into later drawing with the same
    // painter.
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(badge, s(15), s(15));
    painter->restore();
    if (state == 0)
        return;

    QFont bold = painter->font();
    bold.setWeight(75);
    bold.setPixelSize(s(9));
    painter->setFont(bold);
    painter->setPen(QColor(Qt::white));
    painter->drawText(badge, Qt::AlignCenter, badgeText);
    // Puts back the row's font and text colour, so the small bold font and the white pen do not
    // carry over to whatever the caller draws next.
    painter->setFont(option.font);
    painter->setPen(textColor);
}

} // namespace TreeRowPainter
