/*
 * Wraps the button in a new splitter for each supported container that asks.
 */
#include "widgets/vwidgetaction.h"

#include "widgets/vtoolbutton.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

VWidgetAction::VWidgetAction(QObject* parent)
    : QWidgetAction(parent)
{
}

void VWidgetAction::setToolButton(VToolButton* button)
{
    m_toolButton = button;
}

void VWidgetAction::setPushButton(QPushButton* button)
{
    m_pushButton = button;
}

QWidget* VWidgetAction::createWidget(QWidget* parent)
{
    // Null means no custom widget, so the container shows an ordinary action.
    if (!qobject_cast<QMenu*>(parent) && !qobject_cast<QToolBar*>(parent)
        && !qobject_cast<QToolButton*>(parent) && !qobject_cast<QLineEdit*>(parent))
        return nullptr;
    auto* splitter = new QSplitter(parent);
    // The tool button wins if both are set. addWidget reparents it, taking it out of any earlier
    // splitter.
    if (m_toolButton)
        splitter->addWidget(m_toolButton);
    else if (m_pushButton)
        splitter->addWidget(m_pushButton);
    return splitter;
}
