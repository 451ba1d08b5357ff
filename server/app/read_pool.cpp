#include "app/read_pool.h"

#include <iostream>

namespace orvella {

namespace {
thread_local Db* t_connection = nullptr;
}  // namespace

ReadPool::ReadPool(Db& shared, std::mutex& shared_lock, Open open, unsigned connections)
    : m_shared(shared), m_shared_lock(shared_lock), m_open(std::move(open)) {
    for (unsigned i = 0; i < connections; ++i) m_threads.emplace_back([this] { loop(); });
}

ReadPool::~ReadPool() { stop(); }

Db& ReadPool::current(Db& fallback) { return t_connection ? *t_connection : fallback; }

void ReadPool::post(std::function<void()> read) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_queue.push_back(std::move(read));
            m_ready.notify_one();
            return;
        }
    }
    std::lock_guard store(m_shared_lock);
    read();
}

void ReadPool::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_ready.notify_all();
    for (auto& t : m_threads)
        if (t.joinable()) t.join();
}

void ReadPool::loop() {
    std::shared_ptr<Db> own;
    for (;;) {
        std::function<void()> read;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty()) return;
            read = std::move(m_queue.front());
            m_queue.pop_front();
        }
        run(own, read);
    }
}

void ReadPool::run(std::shared_ptr<Db>& own, const std::function<void()>& read) {
    // A connection that went is replaced by the Db itself on its next statement; one that could
    // never be opened is tried again for each read, which meanwhile uses the shared one.
    if (!own) {
        try {
            own = m_open();
        } catch (const std::exception& e) {
            std::clog << "error: cannot open a read connection: " << e.what() << std::endl;
        }
    }
    if (!own) {
        std::lock_guard store(m_shared_lock);
        read();
        return;
    }
    t_connection = own.get();
    read();
    t_connection = nullptr;
}

}  // namespace orvella
