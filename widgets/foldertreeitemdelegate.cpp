#include "widgets/foldertreeitemdelegate.h"

#include "core/commonfunc.h"

#include <QPainter>
#include <QTreeWidget>

FolderTreeItemDelegate::FolderTreeItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , m_tree(qobject_cast<QTreeWidget*>(parent))
{
    TreeRowPainter::Look pictures;
    TreeRowPainter::loadPictures(pictures, QStringLiteral(":/images/MainWindow/FolderWidget/myFolder.png"));
    m_collapsedArrow = pictures.collapsedArrow;
    m_expandedArrow = pictures.expandedArrow;
    m_folderIcon = pictures.folderIcon;
    m_iconSize = pictures.iconSize;
    m_arrowSize = pictures.arrowSize;
    m_arrowGap = pictures.arrowGap;
    TreeRowPainter::prepareTree(m_tree);
}

TreeRowPainter::Look FolderTreeItemDelegate::look() const
{
    TreeRowPainter::Look out;
    out.colors = {TreeColors::HOVER_BG, TreeColors::SELECTED_BG, TreeColors::DEFAULT_TEXT,
                  TreeColors::SELECTED_TEXT};
    out.collapsedArrow = m_collapsedArrow;
    out.expandedArrow = m_expandedArrow;
    out.folderIcon = m_folderIcon;
    out.iconSize = m_iconSize;
    out.arrowSize = m_arrowSize;
    out.arrowGap = m_arrowGap;
    out.rightReserve = 0;
    return out;
}

void FolderTreeItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    if (!index.isValid())
        return;
    painter->save();
    painter->setOpacity(1.0);
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                            | QPainter::SmoothPixmapTransform);
    TreeRowPainter::fillBackground(painter, option, look());
    paintForegroundIconText(painter, option, index);
    painter->restore();
}

void FolderTreeItemDelegate::paintForegroundIconText(QPainter* painter, const QStyleOptionViewItem& option,
                                                     const QModelIndex& index) const
{
    const int x = CommonFunc::sizeScale(10) + TreeRowPainter::depthOf(index) * CommonFunc::sizeScale(20);
    TreeRowPainter::paintForeground(painter, option, index, m_tree, look(), x, tr("DownLoad Mobile App"));
}

int FolderTreeItemDelegate::calculateTextStartX(const QModelIndex& index, const QStyleOptionViewItem&) const
{
    if (!index.isValid())
        return 0;
    return CommonFunc::sizeScale(10) + TreeRowPainter::depthOf(index) * CommonFunc::sizeScale(20);
}
