/*
 * Counts each job from before the pool gets it until it has returned; one mutex guards that count
 * and the afterLast() callback, and the job that brings the count to zero wakes the waiters and
 * runs the callback.
 */
#include "filebrowser/jobs/jobgroup.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThreadPool>

void JobGroup::start(std::function<void()> job)
{
    {
        QMutexLocker lock(&m_mutex);
        // Counted before the pool has it, so wait() and afterLast() also see a job that is still
        // queued.
        ++m_running;
    }
    QThreadPool::globalInstance()->start([this, job = std::move(job)] {
        job();
        std::function<void()> last;
        {
            QMutexLocker lock(&m_mutex);
            if (--m_running == 0) {
                m_idle.wakeAll();
                last.swap(m_afterLast);
            }
        }
        // Outside the lock: it may end the group's owner.
        if (last)
            last();
    });
}

bool JobGroup::wait(int msecs)
{
    // One deadline for all wake-ups: with 500 ms asked, a wake-up after 300 leaves 200.
    const QDeadlineTimer deadline(msecs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(msecs));
    QMutexLocker lock(&m_mutex);
    while (m_running > 0) {
        if (!m_idle.wait(&m_mutex, deadline))
            return m_running == 0;
    }
    return true;
}

int JobGroup::running() const
{
    QMutexLocker lock(&m_mutex);
    return m_running;
}

void JobGroup::stop()
{
    m_stopping = true;
}

void JobGroup::afterLast(std::function<void()> last)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_running > 0) {
            m_afterLast = std::move(last);
            return;
        }
    }
    last();
}
