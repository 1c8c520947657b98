/*
 * Shows a title above an icon-mode list and attaches each tile to a list item of its own. The
 * constructor runs initUI, so the other methods can count on the label and the list. Added tiles
 * belong to the list and go away with their items, while a separate counter follows additions and
 * clearing.
 */
#include "widgets/vtoolitemwidget.h"

#include "widgets/vtoolitem.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

VToolItemWidget::VToolItemWidget(QWidget* parent)
    : VWidget(parent)
{
    setObjectName(QStringLiteral("VToolItemWidget"));
    initUI();
}

VToolItemWidget::~VToolItemWidget()
{
    // Drops the items while the list still exists; the list itself is a child and is deleted later
    // by the base class.
    m_listWidget->clear();
}

void VToolItemWidget::initUI()
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("ItemTitleLabel"));
    m_listWidget = new QListWidget(this);
    m_listWidget->setObjectName(QStringLiteral("ItemListWidget"));
    m_listWidget->setViewMode(QListView::IconMode);
    m_listWidget->setMovement(QListView::Static);
    m_listWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tiles are laid out again on each resize, so the number per row follows the width.
    m_listWidget->setResizeMode(QListView::Adjust);
    m_listWidget->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_listWidget->setFlow(QListView::LeftToRight);
    m_layout->addWidget(m_titleLabel, 1);
    m_layout->addWidget(m_listWidget, 1);

    setWindowFlags(Qt::FramelessWindowHint);
}

void VToolItemWidget::initConnect()
{
}

void VToolItemWidget::setTitle(const QString& title)
{
    m_titleLabel->setText(title);
}

void VToolItemWidget::addToolItem(VToolItem* item)
{
    if (!item)
        return;
    // Giving the list as parent appends the item at once. It must be in the list before
    // setItemWidget, which needs its row to attach the tile.
    auto* listItem = new QListWidgetItem(m_listWidget);
    m_listWidget->setItemWidget(listItem, item);
    ++m_itemNum;
}

VToolItem* VToolItemWidget::getToolItem(int index) const
{
    // Null for a negative index or one past the end.
    QListWidgetItem* listItem = m_listWidget->item(index);
    if (!listItem)
        return nullptr;
    return qobject_cast<VToolItem*>(m_listWidget->itemWidget(listItem));
}

int VToolItemWidget::getItemNum() const
{
    return m_itemNum;
}

void VToolItemWidget::clearAllItems()
{
    // The tiles are deleted with their items, so pointers from getToolItem must not be used
    // afterwards.
    m_listWidget->clear();
    m_itemNum = 0;
}
