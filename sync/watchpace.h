#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// The pace of a synchroniser's watch loop. It looks every 50 ms, and at once
// when a reply handler has just finished a step, so the end of a pass is
// announced without waiting out the rest of the interval.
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

    // The loop, after each look: counts it and waits for the next one.
    void rest()
    {
        m_looks.fetch_add(1);
        std::unique_lock<std::mutex> lock(m_lock);
        m_wake.wait_for(lock, kInterval, [this] { return m_nudged; });
        m_nudged = false;
    }

    // Looks finished so far. A look that began after a change has finished
    // once this has risen by two from its value at the change: that is how
    // an owner (or a test) knows the loop has seen a state and let it be.
    quint64 looks() const { return m_looks.load(); }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_nudged = false;
    std::atomic<quint64> m_looks{0};
};
