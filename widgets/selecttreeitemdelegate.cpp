#include "widgets/selecttreeitemdelegate.h"

#include "core/commonfunc.h"

#include <QPainter>
#include <QTreeWidget>

SelectTreeItemDelegate::SelectTreeItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , m_tree(qobject_cast<QTreeWidget*>(parent))
{
    TreeRowPainter::Look pictures;
    TreeRowPainter::loadPictures(pictures, QStringLiteral(":/images/MainWindow/FolderWidget/myFolder.svg"));
    m_collapsedArrow = pictures.collapsedArrow;
    m_expandedArrow = pictures.expandedArrow;
    m_folderIcon = pictures.folderIcon;
    m_iconSize = pictures.iconSize;
    m_arrowSize = pictures.arrowSize;
    m_arrowGap = pictures.arrowGap;
    TreeRowPainter::prepareTree(m_tree);
}

TreeRowPainter::Look SelectTreeItemDelegate::look() const
{
    TreeRowPainter::Look out;
    out.colors = {SelectTreeColors::HOVER_BG, SelectTreeColors::SELECTED_BG,
                  SelectTreeColors::DEFAULT_TEXT, SelectTreeColors::SELECTED_TEXT};
    out.collapsedArrow = m_collapsedArrow;
    out.expandedArrow = m_expandedArrow;
    out.folderIcon = m_folderIcon;
    out.iconSize = m_iconSize;
    out.arrowSize = m_arrowSize;
    out.arrowGap = m_arrowGap;
    // The chooser keeps a little room free at the right edge.
    out.rightReserve = CommonFunc::sizeScale(10);
    return out;
}

void SelectTreeItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    if (!index.isValid())
        return;
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                            | QPainter::SmoothPixmapTransform);
    TreeRowPainter::fillBackground(painter, option, look());
    paintForegroundIconText(painter, option, index);
    painter->restore();
}

void SelectTreeItemDelegate::paintForegroundIconText(QPainter* painter, const QStyleOptionViewItem& option,
                                                     const QModelIndex& index) const
{
    TreeRowPainter::paintForeground(painter, option, index, m_tree, look(),
                                    calculateTextStartX(index, option), tr("DownLoad Mobile App"));
}

int SelectTreeItemDelegate::calculateTextStartX(const QModelIndex& index, const QStyleOptionViewItem&) const
{
    if (!index.isValid())
        return 0;
    return CommonFunc::sizeScale(10) + TreeRowPainter::depthOf(index) * CommonFunc::sizeScale(20);
}
