// A few threads for slow work that needs no store (password hashing), so that it never holds up
// the network threads or the store lock.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orvella {

class WorkPool {
public:
    explicit WorkPool(unsigned threads);
    WorkPool(const WorkPool&) = delete;
    ~WorkPool();
    // Runs the work on one of the threads; after stop() it runs at once on the caller's thread.
    void post(std::function<void()> work);
    // Finishes the queued work, then joins the threads.
    void stop();

private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace orvella
