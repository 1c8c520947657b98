/*
 * Keeps the dragged widget's pointer beside an otherwise ordinary QDrag.
 */
#include "widgets/vdrag.h"

#include <QWidget>

VDrag::VDrag(QWidget* source)
    : QDrag(source)
{
}

void VDrag::setItemWidget(QWidget* widget)
{
    m_itemWidget = widget;
}

QWidget* VDrag::itemWidget() const
{
    return m_itemWidget;
}
