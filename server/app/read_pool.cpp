#include "app/read_pool.h"

#include <iostream>

namespace orvella {

ReadPool::ReadPool(Db& shared, std::mutex& shared_lock, Open open, unsigned connections)
    : m_shared(shared), m_shared_lock(shared_lock), m_open(std::move(open)) {
    for (unsigned i = 0; i < connections; ++i) m_threads.emplace_back([this] { loop(); });
}

ReadPool::~ReadPool() { stop(); }

void ReadPool::post(Read read) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_queue.push_back(std::move(read));
            m_ready.notify_one();
            return;
        }
    }
    std::lock_guard store(m_shared_lock);
    read(m_shared);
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
        Read read;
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

void ReadPool::run(std::shared_ptr<Db>& own, const Read& read) {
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
        read(m_shared);
        return;
    }
    read(*own);
}

}  // namespace orvella
