#pragma once

#include "kestravine/pagewriter.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

// Names the pages of one scan in page order, each the moment its file is
// written, on a thread of its own: a page has its name while the scanner
// reads the next one, so a run ended at any moment, even one whose next
// read never returns, has named every page it completed.
class PagePublisher
{
public:
    // Called on the publisher's thread with each page named, in page order.
    using Named = std::function<void(const QString& path)>;

    // base: the pages' name (PageWriter::publish).
    PagePublisher(const QString& base, Named named);
    // Names every page handed over first.
    ~PagePublisher();

    PagePublisher(const PagePublisher&) = delete;
    PagePublisher& operator=(const PagePublisher&) = delete;

    // The next page, as its encoders will write it.
    void add(std::future<PageWriter::EncodedPage> page);
    // Waits until at most `left` of the pages handed over are still
    // without their names.
    void waitUntil(size_t left);

    // What is named so far, and whether a page could not be (its file is
    // gone then; the pages after it still take their names).
    QStringList paths() const;
    bool failed() const;
    QString error() const;

private:
    void run();

    const QString m_base;
    const Named m_named;
    mutable std::mutex m_mutex; // guards what follows
    std::condition_variable m_changed;
    std::deque<std::future<PageWriter::EncodedPage>> m_waiting; // the front one is being named
    bool m_ending = false;
    QStringList m_paths;
    QString m_error;
    bool m_failed = false;
    std::thread m_thread; // last: it starts once the rest is there
};
