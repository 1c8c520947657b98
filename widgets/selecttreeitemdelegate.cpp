/*
 * Paints one row of the folder chooser's tree through TreeRowPainter: the background first, then
 * icon and text over it, so the text is not covered. The constructor fills the look once, and
 * paint only reads it.
 */
#include "widgets/selecttreeitemdelegate.h"

#include "core/commonfunc.h"

#include <QPainter>
#include <QTreeWidget>

// m_tree stays null when the parent is not a QTreeWidget.
SelectTreeItemDelegate::SelectTreeItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , m_tree(qobject_cast<QTreeWidget*>(parent))
{
    TreeRowPainter::loadPictures(m_look, QStringLiteral(":/images/MainWindow/FolderWidget/myFolder.svg"));
    // The order matters: hover background, selected background, normal text, selected text.
    m_look.colors = {SelectTreeColors::HOVER_BG, SelectTreeColors::SELECTED_BG, SelectTreeColors::DEFAULT_TEXT,
                     SelectTreeColors::SELECTED_TEXT};
    // The chooser keeps a little room free at the right edge.
    m_look.rightReserve = CommonFunc::sizeScale(10);
    TreeRowPainter::prepareTree(m_tree);
}

void SelectTreeItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    if (!index.isValid())
        return;
    // The view uses one painter for many rows, so state changed here must not leak into the next
    // one.
    painter->save();
    TreeRowPainter::paintBackground(painter, option, m_look);
    paintForegroundIconText(painter, option, index);
    painter->restore();
}

void SelectTreeItemDelegate::paintForegroundIconText(QPainter* painter, const QStyleOptionViewItem& option,
                                                     const QModelIndex& index) const
{
    TreeRowPainter::paintForeground(painter, option, index, m_tree, m_look, calculateTextStartX(index, option),
                                    tr("DownLoad Mobile App"));
}

int SelectTreeItemDelegate::calculateTextStartX(const QModelIndex& index, const QStyleOptionViewItem&) const
{
    return TreeRowPainter::textStartX(index);
}
