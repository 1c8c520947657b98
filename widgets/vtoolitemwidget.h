/*
 * Puts a heading over a set of tiles and hands the tiles back by position.
 */
#pragma once

#include "widgets/vwidget.h"

#include <QString>

class QLabel;
class QListWidget;
class QVBoxLayout;
class VToolItem;

// A titled icon-mode list of tool tiles.
class VToolItemWidget : public VWidget
{
    Q_OBJECT
public:
    explicit VToolItemWidget(QWidget* parent = nullptr);
    ~VToolItemWidget() override;

    // Already run by the constructor; another call would build a second label and list.
    void initUI();
    void initConnect();
    void setTitle(const QString& title);
    // Passes ownership of the tile to the list; null is ignored.
    void addToolItem(VToolItem* item);
    VToolItem* getToolItem(int index) const;
    int getItemNum() const;
    void clearAllItems();

private:
    QVBoxLayout* m_layout = nullptr;
    QLabel* m_titleLabel = nullptr;
    QListWidget* m_listWidget = nullptr;
    int m_itemNum = 0;
};
