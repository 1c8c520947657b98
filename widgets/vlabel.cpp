#include "widgets/vlabel.h"

#include <QMouseEvent>

VLabel::VLabel(QWidget* parent)
    : QLabel(parent)
{
}

void VLabel::setData(int role, const QVariant& value)
{
    m_data.insert(role, value);
}

QVariant VLabel::data(int role) const
{
    return m_data.value(role);
}

void VLabel::mousePressEvent(QMouseEvent* event)
{
    // The label's own selection and link handling stay off: it is a button.
    // The second press of a double click arrives here too and is not a click.
    if (event->type() == QEvent::MouseButtonPress && event->button() == Qt::LeftButton)
        emit clicked();
}
