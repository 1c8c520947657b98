/*
 * Paints tree rows by handing the work to TreeRowPainter, keeping here only the look and the tree
 * it applies to. The constructor fills the look and prepares the tree; each `paint` then draws the
 * background first and the icon and text over it.
 */
#include "widgets/foldertreeitemdelegate.h"

#include <QPainter>
#include <QTreeWidget>

// The parent doubles as the tree to paint for; one that is not a QTreeWidget leaves `m_tree` null.
FolderTreeItemDelegate::FolderTreeItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , m_tree(qobject_cast<QTreeWidget*>(parent))
{
    TreeRowPainter::loadPictures(m_look, QStringLiteral(":/images/MainWindow/FolderWidget/myFolder.png"));
    m_look.colors = {TreeColors::HOVER_BG, TreeColors::SELECTED_BG, TreeColors::DEFAULT_TEXT,
                     TreeColors::SELECTED_TEXT};
    // The folder panel draws its rows opaque whatever the painter's opacity.
    m_look.opaqueBackground = true;
    TreeRowPainter::prepareTree(m_tree);
}

void FolderTreeItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    if (!index.isValid())
        return;
    // The view paints its rows with one painter, so changes made for this row must not reach the
    // next.
    painter->save();
    TreeRowPainter::paintBackground(painter, option, m_look);
    paintForegroundIconText(painter, option, index);
    painter->restore();
}

void FolderTreeItemDelegate::paintForegroundIconText(QPainter* painter, const QStyleOptionViewItem& option,
                                                     const QModelIndex& index) const
{
    TreeRowPainter::paintForeground(painter, option, index, m_tree, m_look, calculateTextStartX(index, option),
                                    tr("DownLoad Mobile App"));
}

int FolderTreeItemDelegate::calculateTextStartX(const QModelIndex& index, const QStyleOptionViewItem&) const
{
    return TreeRowPainter::textStartX(index);
}
