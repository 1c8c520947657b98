/*
 * Gives each tile a list item of its own, in a list that takes no drops.
 */
#include "widgets/vtoolmoveitemwidget.h"

#include "widgets/vtoolmoveitem.h"

VToolMoveItemWidget::VToolMoveItemWidget(QWidget* parent)
    : QListWidget(parent)
{
    setAcceptDrops(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
}

void VToolMoveItemWidget::addToolItem(VToolMoveItem* item)
{
    if (!item)
        return;
    auto* listItem = new QListWidgetItem(this);
    // Copied once, so the tile needs its name before it is added.
    listItem->setData(Qt::UserRole + 1, item->getName());
    setItemWidget(listItem, item);
}
