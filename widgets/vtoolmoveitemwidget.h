#pragma once

#include <QListWidget>

class VToolMoveItem;

// A list of compact tool tiles; each list item remembers its tile's name
// under role 257 (Qt::UserRole + 1).
class VToolMoveItemWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit VToolMoveItemWidget(QWidget* parent = nullptr);

    void addToolItem(VToolMoveItem* item);
};
