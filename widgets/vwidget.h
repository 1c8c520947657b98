#pragma once

#include <QWidget>

// A plain widget that paints its own style-sheet box (background, border,
// image), which a bare QWidget subclass would not. Without a parent it is a
// frameless, non-modal window.
class VWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VWidget(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
