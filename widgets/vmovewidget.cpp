/*
 * Moves the widget by holding its offset from the pointer constant during a left-button drag.
 */
#include "widgets/vmovewidget.h"

#include <QMouseEvent>

namespace {
const QPoint idleOffset(-10000, -10000);
}

VMoveWidget::VMoveWidget(QWidget* parent)
    : VWidget(parent)
    , m_dragOffset(idleOffset)
{
}

void VMoveWidget::mousePressEvent(QMouseEvent* event)
{
    // Frame at (100, 50) and press at (130, 70) give (-30, -20); a move to (140, 90) then puts the
    // frame at (110, 70).
    if (event->button() == Qt::LeftButton)
        m_dragOffset = frameGeometry().topLeft() - event->screenPos().toPoint();
}

void VMoveWidget::mouseReleaseEvent(QMouseEvent*)
{
    m_dragOffset = idleOffset;
}

void VMoveWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragOffset == idleOffset)
        return;
    move(event->screenPos().toPoint() + m_dragOffset);
}
