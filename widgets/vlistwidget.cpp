/*
 * Moves rows by copying them at the drop and deleting the original afterwards. A press records the
 * position and item, and a long enough move starts a QDrag. The receiving list inserts copies of
 * the source's selected items, and the source then removes the dragged one. The drop is handled
 * while exec is still running, so in a drag within one list the rows have already shifted when the
 * deletion is decided.
 */
#include "widgets/vlistwidget.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

VListWidget::VListWidget(QWidget* parent)
    : QListWidget(parent)
{
    setAcceptDrops(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

bool VListWidget::holds(const QListWidgetItem* item) const
{
    // Compares addresses without dereferencing the item, so it can be asked about one that may
    // already be deleted.
    for (int row = 0; row < count(); ++row) {
        if (this->item(row) == item)
            return true;
    }
    return false;
}

void VListWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressPos = event->localPos().toPoint();
        // Null when the press lands on empty space, which later keeps a drag from starting.
        m_pressedItem = itemAt(m_pressPos);
    }
    QListWidget::mousePressEvent(event);
}

void VListWidget::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton)
        && (event->pos() - m_pressPos).manhattanLength() > QApplication::startDragDistance()) {
        if (!m_pressedItem || !holds(m_pressedItem))
            return;
        QListWidgetItem* dragged = m_pressedItem;
        auto* mime = new QMimeData;
        mime->setText(dragged->text());
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        // Blocks until the drag ends. A cancelled drag returns IgnoreAction, and the item then
        // stays.
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction);
        // Cleared so that further moves of the same press do not start a second drag.
        m_pressedItem = nullptr;
        // The drop may have changed the list; take the item by its row now,
        // and only if it is still ours.
        if ((action == Qt::CopyAction || action == Qt::MoveAction) && holds(dragged))
            delete takeItem(row(dragged));
    }
    QListWidget::mouseMoveEvent(event);
}

void VListWidget::dragEnterEvent(QDragEnterEvent* event)
{
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void VListWidget::dragMoveEvent(QDragMoveEvent* event)
{
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void VListWidget::dropEvent(QDropEvent* event)
{
    // The source is null for a drag from another application, and the cast gives null for a widget
    // that is not a list.
    dropFrom(qobject_cast<QListWidget*>(event->source()), event);
}

bool VListWidget::dropFrom(QListWidget* source, QDropEvent* event)
{
    if (!source)
        return false;

    QListWidgetItem* target = itemAt(event->pos());
    int insertRow = count();
    if (source != this) {
        if (target)
            insertRow = row(target);
    } else if (target) {
        // Moving down lands after the target, moving up before it.
        const int targetRow = row(target);
        // Dragging row 1 onto row 3 inserts at 4, and deleting the original brings the copy to 3.
        // Dragging row 3 onto row 1 inserts at 1 and pushes the original to 4.
        insertRow = targetRow > currentRow() ? targetRow + 1 : targetRow;
    }

    const QList<QListWidgetItem*> selected = source->selectedItems();
    // An item belongs to one list at a time, so copies go in and the source keeps its originals to
    // delete.
    for (QListWidgetItem* item : selected)
        insertItem(insertRow++, new QListWidgetItem(*item));
    event->setDropAction(Qt::MoveAction);
    event->accept();
    return true;
}
