#include "app/work_pool.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>

namespace orvella {

namespace {
constexpr int kNice = 10;
}  // namespace

WorkPool::WorkPool(unsigned threads) {
    // At least one thread is started even when 0 is asked for, or queued work would never run.
    for (unsigned i = 0; i < std::max(1u, threads); ++i) m_threads.emplace_back([this] { loop(); });
}

WorkPool::~WorkPool() { stop(); }

void WorkPool::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_ready.notify_all();
    for (auto& t : m_threads)
        if (t.joinable()) t.join();
}

void WorkPool::post(std::function<void()> work) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_queue.push_back(std::move(work));
            m_ready.notify_one();
            return;
        }
    }
    // Reached only after stop(), with the mutex released; an exception here goes to the caller
    // instead of the log.
    work();
}

void WorkPool::loop() {
    // Below the network and store threads: a burst of password hashing must not delay the
    // requests that wait for neither. A lower nice is not enough: the scheduler lets a running
    // hash finish its slice before a woken network thread gets the core, some milliseconds; a
    // thread of the idle class gives way at once, and still runs whenever the core has time.
    sched_param idle{};
    if (::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &idle) != 0)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kNice);
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty()) return;
            work = std::move(m_queue.front());
            m_queue.pop_front();
        }
        try {
            work();
        } catch (const std::exception& e) {
            std::clog << "error: background work failed: " << e.what() << std::endl;
        }
    }
}

}  // namespace orvella
