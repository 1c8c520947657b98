#pragma once

#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <functional>

// Jobs on the global thread pool that one owner starts and, when it goes,
// stops and waits for within a bound. A stopped job ends after the entry it
// is on: each job asks stopping() before it starts the next one.
class JobGroup
{
public:
    JobGroup() = default;
    JobGroup(const JobGroup&) = delete;
    JobGroup& operator=(const JobGroup&) = delete;

    void start(std::function<void()> job);

    // True once no job runs; false when msecs passed first (msecs < 0: no bound).
    bool wait(int msecs);
    int running() const;

    // Asks the running jobs to end after their current entry; jobs started
    // later see it at once.
    void stop();
    bool stopping() const { return m_stopping.load(); }

    // Runs `last` on the thread of the job that ends last, or at once when
    // none runs. The group must not be touched after `last` has run.
    void afterLast(std::function<void()> last);

private:
    mutable QMutex m_mutex;
    QWaitCondition m_idle;
    int m_running = 0;
    std::function<void()> m_afterLast;
    std::atomic_bool m_stopping{false};
};
