// Reads on PostgreSQL, off the store lock: a few threads, each with a connection of its own, run
// read requests side by side instead of one at a time behind the writes' connection. Each waits
// on its own network round trips only. A read that finds its connection cannot be opened runs on
// the shared one, under the store lock, as it would without the pool.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orvella {

class Db;

class ReadPool {
public:
    // Opens a connection of the pool's own to the same database (throws when it cannot).
    using Open = std::function<std::shared_ptr<Db>()>;
    // `shared` and `shared_lock`: the store and the lock every use of it takes. Each thread opens
    // its connection with `open` when its first read comes.
    ReadPool(Db& shared, std::mutex& shared_lock, Open open, unsigned connections);
    ReadPool(const ReadPool&) = delete;
    ~ReadPool();

    // A read, given the connection to run on: a thread's own, or the shared one (under its
    // lock) when that thread's could not be opened.
    using Read = std::function<void(Db&)>;
    // Runs the read on one of the threads; after stop(), at once on the caller's thread.
    void post(Read read);
    // Finishes the queued reads, then joins the threads.
    void stop();

    static constexpr unsigned kConnections = 6;

private:
    void loop();
    void run(std::shared_ptr<Db>& own, const Read& read);

    Db& m_shared;
    std::mutex& m_shared_lock;
    Open m_open;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Read> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace orvella
