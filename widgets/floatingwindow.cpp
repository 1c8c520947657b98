#include "widgets/floatingwindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <QWidget>

namespace {

const char* const filterName = "qx_rounded_corners";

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

} // namespace FloatingWindow
