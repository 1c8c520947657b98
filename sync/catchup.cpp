#include "sync/catchup.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

const QEvent::Type kMarkerType = static_cast<QEvent::Type>(QEvent::registerEventType());

class Marker : public QEvent
{
public:
    explicit Marker(int passes)
        : QEvent(kMarkerType)
        , passesLeft(passes)
    {
    }
    const int passesLeft;
};

} // namespace

CatchUp::CatchUp(QObject* parent)
    : QObject(parent)
{
}

bool CatchUp::wait(std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_cancelled)
        return false;
    const quint64 ticket = ++m_sent;
    lock.unlock();
    post(2);
    lock.lock();
    return m_changed.wait_for(lock, bound, [&] { return m_cancelled || m_returned >= ticket; }) && !m_cancelled;
}

void CatchUp::cancel()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cancelled = true;
    m_changed.notify_all();
}

void CatchUp::post(int passes)
{
    // Low priority: among the events of its own priority a marker keeps its
    // place, so it falls behind a paint request made before it was sent.
    QCoreApplication::postEvent(this, new Marker(passes), Qt::LowEventPriority);
}

bool CatchUp::event(QEvent* event)
{
    if (event->type() != kMarkerType)
        return QObject::event(event);
    const int left = static_cast<Marker*>(event)->passesLeft - 1;
    if (left > 0) {
        post(left);
        return true;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_returned;
    m_changed.notify_all();
    return true;
}
