#pragma once

#include <QListWidget>
#include <QPoint>

// A list whose items can be dragged to another VListWidget, or to another
// place in the same list.
class VListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit VListWidget(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Inserts copies of the source's selected items where the drop lands;
    // false (event not accepted) when there is no source list.
    bool dropFrom(QListWidget* source, QDropEvent* event);

private:
    bool holds(const QListWidgetItem* item) const;

    QPoint m_pressPos;
    QListWidgetItem* m_pressedItem = nullptr;
};
