/*
 * Lays the given buttons out inside the edit, in a row with free space between them.
 */
#include "widgets/vlineedit.h"

#include "core/commonfunc.h"
#include "widgets/vtoolbutton.h"

#include <QHBoxLayout>

VLineEdit::VLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

void VLineEdit::setLeftToolButton(VToolButton* button)
{
    m_leftButton = button;
}

void VLineEdit::setRightToolButton(VToolButton* button)
{
    m_rightButton = button;
}

void VLineEdit::initUI()
{
    // A widget can hold only one layout, so a later call does nothing and buttons set after the
    // first are not placed.
    if (m_layout)
        return;
    m_layout = new QHBoxLayout(this);
    if (m_leftButton)
        m_layout->addWidget(m_leftButton, 0, Qt::AlignLeft);
    // Takes up the free width, which keeps the right button at its end even without a left one.
    m_layout->addStretch(1);
    if (m_rightButton)
        m_layout->addWidget(m_rightButton, 0, Qt::AlignRight);
    const int margin = CommonFunc::sizeScale(7);
    m_layout->setContentsMargins(margin, margin, margin, margin);
}
