#pragma once

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <mutex>

// Lets a worker that streams queued calls to another thread wait until that
// thread has handled everything sent so far and has painted once.
//
// Queued calls come at normal priority, a widget's paint request at low
// priority: a GUI thread kept busy by a fast stream of rows paints only when
// the stream dries up, so without a pause the first rows of a large folder
// would show once all of it had arrived. The marker this object sends goes
// through the receiving thread's queue twice: the first pass falls behind the
// calls sent before it, the second behind the paint request those calls made.
//
// Lives in the receiving thread (make it there); wait() is for the worker.
class CatchUp : public QObject
{
public:
    explicit CatchUp(QObject* parent = nullptr);

    // Sends the marker and blocks until it is back, until cancel(), or until
    // the bound has passed (the receiving thread may be waiting for the
    // worker itself). True when the marker came back.
    bool wait(std::chrono::milliseconds bound);
    // Ends a wait under way and every later one at once. Any thread.
    void cancel();

protected:
    bool event(QEvent* event) override;

private:
    void post(int passes);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    quint64 m_sent = 0;     // markers sent, under the mutex
    quint64 m_returned = 0; // markers back, under the mutex
    bool m_cancelled = false;
};
