#include "widgets/floatingwindow.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPolygon>
#include <QRegion>
#include <QWidget>
#include <QWindow>

namespace {

const char* const filterName = "qx_rounded_corners";
const char* const panelName = "qx_rounded_panel";
const char* const overName = "qx_open_over";

QRegion roundedRegion(const QSize& size, int radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, size.width(), size.height()), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

class CornerShaper : public QObject
{
public:
    CornerShaper(QWidget* window, int radius)
        : QObject(window)
        , m_window(window)
        , m_radius(radius)
    {
        setObjectName(QLatin1String(filterName));
        window->installEventFilter(this);
    }

    void setRadius(int radius)
    {
        m_radius = radius;
        apply();
    }

    void apply()
    {
        if (m_radius > 0 && !m_window->size().isEmpty())
            m_window->setMask(roundedRegion(m_window->size(), m_radius));
        else
            m_window->clearMask();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            apply();
        return false;
    }

private:
    QWidget* m_window;
    int m_radius;
};

// Paints the pop-up's panel before the pop-up paints its items over it.
class PanelPainter : public QObject
{
public:
    explicit PanelPainter(QWidget* popup)
        : QObject(popup)
        , m_popup(popup)
    {
        setObjectName(QLatin1String(panelName));
        popup->installEventFilter(this);
    }

    void setLook(int radius, const QColor& fill, const QColor& border)
    {
        m_radius = radius;
        m_fill = fill;
        m_border = border;
        shape();
        m_popup->update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_popup)
            return false;
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            shape();
        else if (event->type() == QEvent::Paint)
            paint();
        return false;
    }

private:
    void shape()
    {
        if (!m_popup->size().isEmpty())
            m_popup->setMask(roundedRegion(m_popup->size(), m_radius));
    }

    void paint()
    {
        // Opaque pixels only, inside the same region the window is cut to:
        // a pixel half covered would be blended with nothing (black) where
        // no compositor runs, and an outline drawn along the exact curve
        // would lose its outer half to the cut.
        const QRegion panel = roundedRegion(m_popup->size(), m_radius);
        const QRegion inside = panel & panel.translated(1, 0) & panel.translated(-1, 0) & panel.translated(0, 1)
                               & panel.translated(0, -1);
        QPainter painter(m_popup);
        painter.setClipRegion(inside);
        painter.fillRect(m_popup->rect(), m_fill);
        painter.setClipRegion(panel - inside);
        painter.fillRect(m_popup->rect(), m_border);
    }

    QWidget* m_popup;
    int m_radius = 0;
    QColor m_fill;
    QColor m_border;
};

// Ties a floating window to the window under it each time it shows.
class OverKeeper : public QObject
{
public:
    explicit OverKeeper(QWidget* floating)
        : QObject(floating)
        , m_floating(floating)
    {
        setObjectName(QLatin1String(overName));
        floating->installEventFilter(this);
    }

    void setOver(QWidget* over) { m_over = over; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_floating) {
            // Sent after the native window is made and before it is mapped,
            // when the window manager reads the tie.
            if (event->type() == QEvent::Show)
                tie();
            else if (event->type() == QEvent::Hide)
                stopWaiting();
        } else if (watched == m_waitingFor && event->type() == QEvent::Expose && m_waitingFor->isExposed()) {
            stopWaiting();
            // Not inside the other window's expose.
            QMetaObject::invokeMethod(this, &OverKeeper::showAgain, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* windowUnder() const
    {
        QWidget* under = m_over ? m_over->window() : nullptr;
        if (!under && m_floating->parentWidget())
            under = m_floating->parentWidget()->window();
        if (!under)
            under = QApplication::activeWindow();
        // A pop-up (a menu, a completer's list) goes with the click that
        // chose from it; the window it belongs to stays.
        while (under && (under->windowType() == Qt::Popup || under->windowType() == Qt::ToolTip)
               && under->parentWidget())
            under = under->parentWidget()->window();
        if (!under) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top != m_floating && top->isVisible() && top->windowType() == Qt::Window) {
                    under = top;
                    break;
                }
            }
        }
        return under == m_floating ? nullptr : under;
    }

    void tie()
    {
        QWidget* under = windowUnder();
        QWindow* own = m_floating->windowHandle();
        if (!under || !own)
            return;
        under->winId(); // its native window, to be named
        QWindow* target = under->windowHandle();
        if (!target || target == own)
            return;
        own->setTransientParent(target);
        stopWaiting();
        // Also a window not shown yet: it may be about to be.
        if (!under->isMinimized() && !target->isExposed()) {
            m_waitingFor = target;
            target->installEventFilter(this);
        }
    }

    void stopWaiting()
    {
        if (m_waitingFor)
            m_waitingFor->removeEventFilter(this);
        m_waitingFor = nullptr;
    }

    void showAgain()
    {
        if (!m_floating->isVisible())
            return;
        // Mapped anew, the window is read with its tie to a managed window.
        m_floating->hide();
        m_floating->show();
        m_floating->raise();
        if (m_floating->windowModality() != Qt::NonModal)
            m_floating->activateWindow();
    }

    QWidget* m_floating;
    QPointer<QWidget> m_over;
    QPointer<QWindow> m_waitingFor;
};

bool needsShape()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

namespace FloatingWindow {

Qt::WindowFlags toolFlags()
{
    // No window-manager bypass: on X11 that makes an override-redirect window,
    // which never gets the keyboard focus and does not follow its parent.
    return Qt::Tool;
}

void openOver(QWidget* floating, QWidget* over)
{
    if (!floating)
        return;
    // The keeper has no meta-object of its own; its object name finds it.
    auto* keeper = static_cast<OverKeeper*>(
        floating->findChild<QObject*>(QLatin1String(overName), Qt::FindDirectChildrenOnly));
    if (!keeper)
        keeper = new OverKeeper(floating);
    keeper->setOver(over);
}

void keepRoundedCorners(QWidget* window, int radius)
{
    if (!window || !needsShape())
        return;
    // The shaper has no meta-object of its own; its object name finds it.
    auto* shaper = static_cast<CornerShaper*>(
        window->findChild<QObject*>(QLatin1String(filterName), Qt::FindDirectChildrenOnly));
    if (shaper) {
        shaper->setRadius(radius);
        return;
    }
    shaper = new CornerShaper(window, radius);
    shaper->apply();
}

void roundedPopup(QWidget* popup, int radius, const QColor& fill, const QColor& border)
{
    if (!popup)
        return;
    popup->setWindowFlags(popup->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    popup->setAttribute(Qt::WA_TranslucentBackground);
    auto* painter = static_cast<PanelPainter*>(
        popup->findChild<QObject*>(QLatin1String(panelName), Qt::FindDirectChildrenOnly));
    if (!painter)
        painter = new PanelPainter(popup);
    painter->setLook(radius, fill, border);
}

} // namespace FloatingWindow
