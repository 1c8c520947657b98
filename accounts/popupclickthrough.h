#pragma once

#include <QObject>
#include <QPointer>

class QMouseEvent;
class QWidget;

// A click outside an open list (the remembered accounts under the account
// field, the country codes, a field's context menu) only closes the list:
// the toolkit hands it to nothing underneath, so the keyboard focus stays
// where it was and the next keys land in the wrong field, a password in
// clear in the account field. Over the sign-in window this object makes
// such a click do what it would have done without the list: the list
// closes, the focus moves to what was clicked, and that gets the click.
class PopupClickThrough : public QObject
{
public:
    // Serves the clicks that land on `window` for as long as both exist.
    explicit PopupClickThrough(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool passClick(QWidget* popup, const QMouseEvent* press);

    QPointer<QWidget> m_window;
};
