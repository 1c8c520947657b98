/*
 * Paints through the style's PE_Widget primitive.
 */
#include "widgets/vwidget.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

VWidget::VWidget(QWidget* parent)
    : QWidget(parent)
{
    // A child keeps its default flags; only a top-level widget loses its frame.
    if (!parent) {
        setWindowModality(Qt::NonModal);
        setWindowFlags(Qt::FramelessWindowHint);
    }
}

void VWidget::paintEvent(QPaintEvent*)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
