#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// The pace of a synchroniser's watch loop. While a pass runs it looks every
// 50 ms, and at once when a reply handler has just finished a step, so the
// end of a pass is announced without waiting out the rest of the interval.
// Between passes it sleeps until it is nudged (a pass starts, or stop), so an
// idle window costs no CPU.
class WatchPace
{
public:
    static constexpr std::chrono::milliseconds kInterval{50};

    // Any thread: asks for a look now.
    void nudge()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_nudged = true;
        }
        m_wake.notify_all();
    }

    // The loop, after each look: counts it and waits for the next one; with
    // no pass running (`idle`), for as long as nobody nudges. A nudge given
    // after the loop decided it was idle is not lost: it ends the wait at once.
    void rest(bool idle)
    {
        m_looks.fetch_add(1);
        std::unique_lock<std::mutex> lock(m_lock);
        if (idle) {
            m_asleep = true;
            m_wake.wait(lock, [this] { return m_nudged; });
            m_asleep = false;
        } else {
            m_wake.wait_for(lock, kInterval, [this] { return m_nudged; });
        }
        m_nudged = false;
    }

    // Whether the loop sleeps between passes with no nudge waiting: it has
    // nothing left to announce until the next pass starts.
    bool asleep() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_asleep && !m_nudged;
    }

    // Looks finished so far. A look that began after a change has finished
    // once this has risen by two from its value at the change: that is how
    // an owner (or a test) knows the loop has seen a state and let it be.
    quint64 looks() const { return m_looks.load(); }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_nudged = false;
    bool m_asleep = false;
    std::atomic<quint64> m_looks{0};
};
