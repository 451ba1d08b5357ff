// Group commit. Write requests queue here; one store thread runs them in batches: each request in
// a savepoint of one shared transaction, which commits (one sync) when no more writes are waiting
// or the batch is full. A request is told the outcome only once the commit that holds its changes
// is on disk, so nothing is answered as saved that a crash could lose; its live messages go out
// once that commit is made, as reads see it, without waiting for the disk.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/live_hub.h"
#include "domain/sessions.h"
#include "util/time.h"

namespace orvella {

class Db;
class WriteBatcher;

// Per-user write locks that every instance on a shared database respects (absent when the
// service runs alone). Each lock is held until the batch that took it commits or rolls back.
class WriteLocks {
public:
    virtual ~WriteLocks() = default;
    // Takes the user's lock inside the batch's transaction. With `wait` false, answers false at
    // once when another instance holds it.
    virtual bool lock_user(std::int64_t user_id, bool wait) = 0;
    // Whether the database gave the request up to break a deadlock or a serialization conflict,
    // so that running it again alone will do.
    virtual bool is_retryable(const std::exception& error) const = 0;
};

// One write request's part of a batch, handed to the request while it runs on the store thread:
// where its live messages wait for the commit, and the per-user locks it takes. A request that
// runs again (it gave way for a lock, or its connection went) gets a new one.
class WriteScope {
public:
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

    // Told by whoever learns which user the request acts for. With locks (several instances on
    // one database), takes that user's lock. A batch that already holds locks only takes a free
    // one: when another instance holds it, the request is undone (this throws) and run again
    // first in a batch of its own, which then waits for the lock holding no other. So batches
    // of two instances never wait for each other in a cycle.
    void user_known(std::int64_t user_id);
    // Told of the error the request failed with: when the database gave it up to break a
    // deadlock or a serialization conflict, it runs again.
    void request_failed(const std::exception& error);
    // Live messages and closes that must wait for the batch's commit.
    LiveHold& live() { return m_live; }

    // The sign-ins read ahead for the batch, holding the answer for `access_token` (read now,
    // with those of the requests still waiting, when the batch has none for it yet); nullptr when
    // the batch reads none ahead (SQLite), and the request reads its own.
    const SignIns* sign_ins(const std::string& access_token);
    // Told when the request ended sign-ins (a logout, a password reset, a deleted account): the
    // requests after it in the batch read theirs again, and so see that.
    void sign_ins_ended();

private:
    friend class WriteBatcher;
    // `held`: the users locked by the requests the batch kept so far. `submitted`: the
    // request's place in the order of submission.
    WriteScope(WriteLocks* locks, const std::vector<std::int64_t>& held, bool may_wait,
               WriteBatcher* batcher, std::uint64_t submitted)
        : m_locks(locks),
          m_held(held),
          m_may_wait(may_wait),
          m_batcher(batcher),
          m_submitted(submitted) {}

    WriteLocks* m_locks;
    const std::vector<std::int64_t>& m_held;
    std::vector<std::int64_t> m_taking;  // locked by this request
    bool m_may_wait;                     // no reruns left to give up: it may wait for a lock
    bool m_rerun = false;                // it must be undone and run again
    WriteBatcher* m_batcher;
    std::uint64_t m_submitted;
    LiveHold m_live;
};

class WriteBatcher {
public:
    // The request's work, on the store thread under the store lock, inside the batch's
    // transaction and a savepoint of its own. Answers false when it failed: its changes and live
    // messages are then dropped while the rest of the batch goes on.
    using Run = std::function<bool(WriteScope&)>;
    // Called once the outcome is known, outside the store lock.
    enum class Outcome {
        // The batch holding the request's changes is on disk, or the request failed by itself
        // and so changed nothing: its own answer stands.
        Saved,
        // The store gave its changes up: the answer must say nothing was saved.
        Lost,
        // The database was out of reach, even after reconnecting and running the request once
        // more (or the connection went during COMMIT and its fate is unknown): try again later.
        Unavailable,
    };
    using Done = std::function<void(Outcome)>;

    static constexpr std::size_t kBatchLimit = 64;
    static constexpr std::chrono::seconds kIdleCheckpoint{1};

    WriteBatcher(Db& db, std::mutex& store_lock);
    WriteBatcher(const WriteBatcher&) = delete;
    ~WriteBatcher();

    // `access_token`: the bearer token the request signs in with, if any, so that its sign-in
    // can be read ahead with the others of its batch.
    void submit(Run run, Done done, std::string access_token = {});
    // Set before the first submission (the store thread reads it without a lock).
    void set_locks(WriteLocks* locks) { m_locks = locks; }
    // Where the kept requests' events for the other instances go, in one call per batch just
    // before its commit. Set before the first submission, as the locks.
    void set_relay(LiveRelay* relay) { m_relay = relay; }
    // Reads the sign-ins of a batch's requests ahead, in one statement for all that wait, where
    // the store pays a round trip per statement (PostgreSQL; see WriteScope::sign_ins). Set before
    // the first submission, as the locks; both must outlive the batcher.
    void read_sign_ins_ahead(const TokenSettings& tokens, const Clock& clock) {
        m_tokens = &tokens;
        m_clock = &clock;
    }
    // Runs what is still queued, then ends the store thread. Later submissions are refused at once
    // (done(false)).
    void stop();

private:
    struct Job {
        Run run;
        Done done;
        std::string access_token;
        std::uint64_t submitted = 0;  // its number in the order of submission
        int reruns = 0;
        int reconnects = 0;  // times run again because the database connection went
    };
    struct Ran {
        Job job;
        bool kept = false;
        bool refused = false;                     // the request itself reported that it failed
        std::vector<std::function<void()>> held;  // live messages, sent once committed
        std::vector<LiveEvent> relayed;           // for the other instances, with the commit
    };
    void loop();
    bool next(Job& job);
    void run_batch();
    // Inside the batch's transaction: it fails as its commit would.
    void publish_relayed(const std::vector<Ran>& batch);
    // Queues the requests of a batch that lost its connection before committing to run again
    // first, once each; those already run again go to `unavailable`.
    void run_again(std::vector<Ran>& batch, std::vector<Ran>& unavailable);
    static void finish(std::vector<Ran>& ran, Outcome when_kept);
    friend class WriteScope;
    const SignIns* sign_ins_for(const std::string& access_token, std::uint64_t submitted);

    // The sign-ins read ahead in the running batch's transaction (store thread only).
    struct ReadAhead {
        std::optional<SignIns> sign_ins;
        // Every request submitted up to this number was waiting (or running) when they were read.
        std::uint64_t covers = 0;
        bool ended = false;  // a request since ended sign-ins: read again
    };

    Db& m_db;
    std::mutex& m_store_lock;
    WriteLocks* m_locks = nullptr;
    LiveRelay* m_relay = nullptr;
    const TokenSettings* m_tokens = nullptr;
    const Clock* m_clock = nullptr;
    bool m_no_read_ahead = false;  // the store said it reads none (SQLite)
    ReadAhead m_ahead;
    std::mutex m_mutex;
    std::uint64_t m_submitted = 0;  // requests submitted so far
    std::condition_variable m_ready;
    std::deque<Job> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace orvella
