#pragma once

#include "widgets/treerowpainter.h"

#include <QStyledItemDelegate>

class QTreeWidget;

struct SelectTreeColors {
    static constexpr const char* HOVER_BG = "#F3F6F9";
    static constexpr const char* SELECTED_BG = "#F4F9FF";
    static constexpr const char* DEFAULT_TEXT = "#424242";
    static constexpr const char* SELECTED_TEXT = "#2473F6";
};

// Draws the rows of the folder chooser's tree by hand: expand arrow, folder icon, the name
// cut to fit, a pale row background under the mouse or selection, and the
// badge of the mobile-devices folder. The parent is the tree to paint.
class SelectTreeItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit SelectTreeItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    void paintForegroundIconText(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const;
    int calculateTextStartX(const QModelIndex& index, const QStyleOptionViewItem& option) const;

private:
    QTreeWidget* m_tree = nullptr;
    // Pictures, sizes and colours of the rows.
    TreeRowPainter::Look m_look;
};
