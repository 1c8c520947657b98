#include "accounts/popupclickthrough.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace {

// The focus a press gives: the first widget from the one clicked up to its
// window that takes the focus by click, as the toolkit does for a press it
// delivers itself.
void giveClickFocus(QWidget* clicked)
{
    for (QWidget* widget = clicked; widget; widget = widget->parentWidget()) {
        QWidget* taker = widget;
        while (taker->focusProxy())
            taker = taker->focusProxy();
        if (widget->isEnabled() && (widget->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus
            && (taker->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
            widget->setFocus(Qt::MouseFocusReason);
            return;
        }
        // A click on what has the focus keeps it there.
        if (widget->isWindow() || taker->hasFocus())
            return;
    }
}

// Closes every open list, nested ones too, without the toolkit replaying
// the press itself on the platforms where it would.
void closePopups()
{
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->setAttribute(Qt::WA_NoMouseReplay);
        popup->close();
        if (QApplication::activePopupWidget() == popup)
            return;
    }
}

} // namespace

PopupClickThrough::PopupClickThrough(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    qApp->installEventFilter(this);
}

bool PopupClickThrough::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType() || !m_window)
        return false;
    QWidget* popup = QApplication::activePopupWidget();
    return popup && static_cast<QWidget*>(watched)->window() == popup
        && passClick(popup, static_cast<QMouseEvent*>(event));
}

bool PopupClickThrough::passClick(QWidget* popup, const QMouseEvent* press)
{
    const QPoint global = press->globalPos();
    if (popup->rect().contains(popup->mapFromGlobal(global)))
        return false;
    QWidget* target = QApplication::widgetAt(global);
    if (!target || target->window() != m_window || !m_window->isVisible())
        return false;
    // A click on what opened the list only closes it, as the toolkit does:
    // the list of a drop-down box must not open again at once.
    QWidget* owner = popup->parentWidget();
    if (owner && (owner == target || owner->isAncestorOf(target)))
        return false;

    closePopups();
    // The list may have taken something with it (a page that changed on
    // its choice): the click goes to what is there now.
    target = QApplication::widgetAt(global);
    if (!target || target->window() != m_window)
        return true;
    giveClickFocus(target);
    // The release as well: the toolkit sends the real one to the window
    // that got the press, the list, which is gone by then.
    const QPoint local = target->mapFromGlobal(global);
    const QPoint inWindow = m_window->mapFromGlobal(global);
    QPointer<QWidget> alive(target);
    QMouseEvent down(QEvent::MouseButtonPress, local, inWindow, global, press->button(), press->buttons(),
                     press->modifiers());
    QApplication::sendEvent(target, &down);
    if (!alive)
        return true;
    QMouseEvent up(QEvent::MouseButtonRelease, local, inWindow, global, press->button(),
                   press->buttons() & ~press->button(), press->modifiers());
    QApplication::sendEvent(target, &up);
    return true;
}
