/*
 * Publishes queued page futures strictly in the order added, however the encoders finish. Callers
 * push and wait while one thread names the front page and records its path or error. One mutex
 * guards the queue and the results, and one condition variable wakes both sides.
 */
#include "kestravine/pagepublisher.h"

#include "kestravine/saneapi.h"

PagePublisher::PagePublisher(const QString& base, Named named)
    : m_base(base)
    , m_named(std::move(named))
    , m_thread([this]() { run(); })
{
}

PagePublisher::~PagePublisher()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void PagePublisher::add(std::future<PageWriter::EncodedPage> page)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting.push_back(std::move(page));
    }
    m_changed.notify_all();
}

void PagePublisher::waitUntil(size_t left)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&]() { return m_waiting.size() <= left; });
}

QStringList PagePublisher::paths() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_paths;
}

bool PagePublisher::failed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed;
}

QString PagePublisher::error() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

void PagePublisher::run()
{
    refuseThreadCancel();
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this]() { return !m_waiting.empty() || m_ending; });
        // Ending counts only once the queue is empty, so the destructor's join waits for each
        // page's future.
        if (m_waiting.empty())
            return;
        // Counted as waiting until it has its name.
        std::future<PageWriter::EncodedPage> page = std::move(m_waiting.front());
        // page.get() may block until the encoders finish, and add() must still get in meanwhile.
        lock.unlock();
        QString error;
        const QString path = PageWriter::publish(page.get(), m_base, &error);
        if (!path.isEmpty())
            m_named(path);
        lock.lock();
        // Popped after m_named has returned and under the same lock as the result, so once
        // waitUntil(0) returns, paths() and failed() cover each page added.
        m_waiting.pop_front();
        if (path.isEmpty()) {
            m_failed = true;
            m_error = error;
        } else {
            m_paths << path;
        }
        m_changed.notify_all();
    }
}
