/*
 * Turns pointer events into a drop shadow on the widget they came from, keeping no state of its
 * own: each event replaces or removes the widget's effect. It consumes nothing, so a caller's
 * event filter still decides what happens to the event.
 */
#include "accounts/hovershadow.h"

#include "core/commonfunc.h"

#include <QColor>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QWidget>

namespace {

void glow(QWidget* widget, const QColor& colour)
{
    // A fresh effect each time, since setting one hands it to the widget.
    auto* effect = new QGraphicsDropShadowEffect(widget);
    effect->setOffset(0, 0);
    effect->setBlurRadius(CommonFunc::sizeScale(15));
    effect->setColor(colour);
    widget->setGraphicsEffect(effect); // deletes the one before
}

} // namespace

namespace HoverShadow {

void apply(QObject* watched, QEvent* event, bool dropOnPress)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !event)
        return;
    switch (event->type()) {
    case QEvent::Enter:
        glow(widget, QColor(0, 152, 255, 160));
        break;
    case QEvent::MouseButtonPress:
        if (dropOnPress)
            widget->setGraphicsEffect(nullptr);
        else
            glow(widget, QColor(0, 90, 170, 220));
        break;
    case QEvent::Leave:
    // After a release the glow stays off, even with the pointer still over the widget, until the
    // next Enter.
    case QEvent::MouseButtonRelease:
        widget->setGraphicsEffect(nullptr);
        break;
    default:
        break;
    }
}

} // namespace HoverShadow
