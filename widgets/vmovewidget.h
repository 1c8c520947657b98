#pragma once

#include "widgets/vwidget.h"

#include <QPoint>

// A VWidget the user drags around by pressing on its free surface. Presses
// that a child accepts (buttons, edits, lists) never get here, so dialogs
// move by their background and labels only.
class VMoveWidget : public VWidget
{
    Q_OBJECT
public:
    explicit VMoveWidget(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // From the press's global position to the frame's origin; idleOffset
    // while no drag is under way.
    QPoint m_dragOffset;
};
