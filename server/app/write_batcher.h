// Group commit. Write requests queue here; one store thread runs them in batches: each request in
// a savepoint of one shared transaction, which commits (one sync) when no more writes are waiting
// or the batch is full. A request is told the outcome, and its live messages go out, only after
// the commit that holds its changes, so nothing is answered as saved that a crash could lose.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace orvella {

class Db;

class WriteBatcher {
public:
    // The request's work, on the store thread under the store lock, inside the batch's
    // transaction and a savepoint of its own. Answers false when it failed: its changes and live
    // messages are then dropped while the rest of the batch goes on.
    using Run = std::function<bool()>;
    // Called once the outcome is known, outside the store lock: durable is true when the batch
    // holding the request's changes is on disk (or when the request failed and so changed
    // nothing), false when its changes were lost (the answer must then say nothing was saved).
    using Done = std::function<void(bool durable)>;

    static constexpr std::size_t kBatchLimit = 64;

    WriteBatcher(Db& db, std::mutex& store_lock);
    WriteBatcher(const WriteBatcher&) = delete;
    ~WriteBatcher();

    void submit(Run run, Done done);
    // Runs what is still queued, then ends the store thread. Later submissions are refused at once
    // (done(false)).
    void stop();

private:
    struct Job {
        Run run;
        Done done;
    };
    struct Ran {
        Job job;
        bool kept = false;
        bool refused = false;                     // the request itself reported that it failed
        std::vector<std::function<void()>> held;  // live messages, sent once durable
    };
    void loop();
    bool next(Job& job);
    void run_batch();
    static void finish(std::vector<Ran>& ran, bool durable);

    Db& m_db;
    std::mutex& m_store_lock;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Job> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace orvella
