#include "app/write_batcher.h"

#include <algorithm>
#include <iostream>
#include <optional>

#include "app/live_hub.h"
#include "domain/write_batch.h"
#include "util/error.h"

namespace orvella {

namespace {

// A request gives up at most this often for a lock; then it runs and answers as it can.
constexpr int kMaxReruns = 5;

bool has(const std::vector<std::int64_t>& ids, std::int64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

void WriteScope::request_failed(const std::exception& error) {
    if (m_locks && m_may_wait && m_locks->is_retryable(error)) m_rerun = true;
}

void WriteScope::user_known(std::int64_t user_id) {
    if (!m_locks || has(m_held, user_id) || has(m_taking, user_id)) return;
    // Waiting while holding nothing cannot close a cycle with another instance's batch.
    bool wait = (m_held.empty() && m_taking.empty()) || !m_may_wait;
    if (!m_locks->lock_user(user_id, wait)) {
        m_rerun = true;
        // Undoes the request; its answer is never sent, it runs again.
        throw detail_error(ErrorKind::Conflict, "The account is busy. Try again.");
    }
    m_taking.push_back(user_id);
}

const SignIns* WriteScope::sign_ins(const std::string& access_token) {
    return m_batcher ? m_batcher->sign_ins_for(access_token, m_submitted) : nullptr;
}

void WriteScope::sign_ins_ended() {
    if (m_batcher) m_batcher->m_ahead.ended = true;
}

// Why an answer read ahead is as strict as each request reading its own: every request it
// answers had been submitted before the read, so a revoke or sign-out that commits through
// another connection after the read is concurrent with it, and ordering the request before the
// revoke is a valid order. A request submitted after the read is not covered and reads again,
// so it sees every revoke committed before it came. Within the batch a request that ends
// sign-ins says so (RouteContext's closes), and the requests after it read again, inside the
// same transaction. A refresh token's reuse revokes its session without that: the requests it
// would refuse still order before it, as they touch nothing that refresh reads. Expiry is
// checked against the clock for each request when its answer is taken.
const SignIns* WriteBatcher::sign_ins_for(const std::string& access_token,
                                          std::uint64_t submitted) {
    if (!m_tokens || m_no_read_ahead || access_token.empty()) return nullptr;
    auto& ahead = m_ahead;
    if (ahead.sign_ins && !ahead.ended && submitted <= ahead.covers &&
        ahead.sign_ins->find(access_token))
        return &*ahead.sign_ins;
    std::vector<std::string> tokens{access_token};
    {
        std::lock_guard lock(m_mutex);
        for (const auto& job : m_queue) {
            if (tokens.size() >= kBatchLimit) break;
            if (!job.access_token.empty()) tokens.push_back(job.access_token);
        }
        ahead.covers = m_submitted;
    }
    ahead.sign_ins = read_sign_ins(m_db, *m_tokens, tokens, m_clock->now());
    ahead.ended = false;
    if (!ahead.sign_ins) {
        m_no_read_ahead = true;
        return nullptr;
    }
    return &*ahead.sign_ins;
}

WriteBatcher::WriteBatcher(Db& db, std::mutex& store_lock)
    : m_db(db), m_store_lock(store_lock), m_thread([this] { loop(); }) {}

WriteBatcher::~WriteBatcher() { stop(); }

void WriteBatcher::submit(Run run, Done done, std::string access_token) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_queue.push_back(
                Job{std::move(run), std::move(done), std::move(access_token), ++m_submitted});
            m_ready.notify_one();
            return;
        }
    }
    done(Outcome::Lost);
}

void WriteBatcher::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_ready.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void WriteBatcher::loop() {
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // A second without writes is a quiet moment to shorten the log.
            if (!m_ready.wait_for(lock, kIdleCheckpoint,
                                  [this] { return m_stopping || !m_queue.empty(); })) {
                lock.unlock();
                std::lock_guard store(m_store_lock);
                checkpoint_log(m_db, true);
                continue;
            }
            if (m_queue.empty()) return;
        }
        run_batch();
    }
}

bool WriteBatcher::next(Job& job) {
    std::lock_guard lock(m_mutex);
    if (m_queue.empty()) return false;
    job = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}

void WriteBatcher::run_batch() {
    std::vector<Ran> lost;         // run in a transaction that SQLite gave up
    std::vector<Ran> unavailable;  // the database is out of reach
    std::vector<Ran> batch;
    bool committed = false;
    bool durable = false;
    {
        std::lock_guard store(m_store_lock);
        std::optional<BatchTransaction> tx;
        auto begin_failure = StoreFailure::Other;
        auto begin = [&] {
            m_ahead = {};  // read in another transaction, or none
            try {
                tx.emplace(m_db);
            } catch (const std::exception& e) {
                std::clog << "error: cannot begin a write batch: " << e.what() << std::endl;
                begin_failure = store_failure(e);
            }
        };
        begin();
        Job job;
        std::vector<std::int64_t> held_locks;  // taken by the requests the batch kept
        // Take what is waiting, including what arrives while the batch runs, up to the limit:
        // the more requests share the commit, the fewer syncs per request.
        while (batch.size() < kBatchLimit && next(job)) {
            Ran ran;
            ran.job = std::move(job);
            if (!tx) {
                // Beginning reconnects once already: the database cannot be reached now.
                if (begin_failure == StoreFailure::ConnectionLost)
                    unavailable.push_back(std::move(ran));
                else
                    batch.push_back(std::move(ran));
                continue;
            }
            WriteScope scope(m_locks, held_locks, ran.job.reruns < kMaxReruns, this,
                             ran.job.submitted);
            try {
                RequestSavepoint savepoint(m_db);
                if (ran.job.run(scope)) {
                    savepoint.keep();
                    ran.kept = true;
                } else {
                    ran.refused = true;
                }
            } catch (const std::exception& e) {
                std::clog << "error: write request failed: " << e.what() << std::endl;
            }
            if (ran.kept) {
                ran.held = scope.live().take();
                ran.relayed = scope.live().take_relayed();
                held_locks.insert(held_locks.end(), scope.m_taking.begin(), scope.m_taking.end());
            } else if (scope.m_rerun && tx->intact()) {
                // Its savepoint is undone; it goes first into the next batch, which this one
                // ends to make room for by committing what it holds now.
                ++ran.job.reruns;
                std::lock_guard lock(m_mutex);
                m_queue.push_front(std::move(ran.job));
                break;
            }
            batch.push_back(std::move(ran));
            if (!tx->intact()) {
                // Everything run in this transaction so far is gone; the rest starts afresh.
                if (tx->connection_lost()) {
                    // Nothing of it committed, so it can all run again on a new connection.
                    std::clog << "error: the database connection was lost in a write batch"
                              << std::endl;
                    run_again(batch, unavailable);
                } else {
                    std::clog << "error: a write batch was rolled back by the store" << std::endl;
                    for (auto& r : batch) lost.push_back(std::move(r));
                }
                batch.clear();
                held_locks.clear();  // the locks went with that transaction
                tx.reset();
                begin();
            }
        }
        if (tx) {
            try {
                publish_relayed(batch);
                tx->commit();
                committed = true;
            } catch (const std::exception& e) {
                std::clog << "error: a write batch could not be committed: " << e.what()
                          << std::endl;
                auto failure = store_failure(e);
                if (failure == StoreFailure::ConnectionLost) {
                    run_again(batch, unavailable);
                    batch.clear();
                } else if (failure == StoreFailure::CommitUnknown) {
                    // It may be stored: running it again could apply it twice.
                    std::vector<Ran> refused;
                    for (auto& r : batch) (r.kept ? unavailable : refused).push_back(std::move(r));
                    batch = std::move(refused);
                }
            }
        }
    }
    // The sync runs without the store's lock: reads go on while the disk catches up. Nothing of
    // the batch is answered before it returns. Its live messages leave at once: the batch is
    // committed, so reads see it already and a killed process keeps it (the log is written).
    if (committed) {
        for (auto& r : batch)
            for (auto& send : r.held) send();
        try {
            sync_batches(m_db);
            durable = true;
        } catch (const std::exception& e) {
            std::clog << "error: a write batch could not be synced: " << e.what() << std::endl;
        }
    }
    finish(lost, Outcome::Lost);
    finish(batch, durable ? Outcome::Saved : Outcome::Lost);
    for (auto& r : unavailable) r.job.done(Outcome::Unavailable);
    // Copying the log into the database syncs the database file: after the answers, not before.
    std::lock_guard store(m_store_lock);
    checkpoint_log(m_db, false);
}

void WriteBatcher::publish_relayed(const std::vector<Ran>& batch) {
    if (!m_relay) return;
    // One statement for the whole batch instead of one per request: a round trip saved each.
    std::vector<LiveEvent> events;
    for (const auto& r : batch)
        if (r.kept) events.insert(events.end(), r.relayed.begin(), r.relayed.end());
    if (!events.empty()) m_relay->publish_in_write(events);
}

void WriteBatcher::run_again(std::vector<Ran>& batch, std::vector<Ran>& unavailable) {
    std::vector<Job> again;
    for (auto& r : batch) {
        if (r.job.reconnects > 0) {
            unavailable.push_back(std::move(r));
        } else {
            ++r.job.reconnects;
            again.push_back(std::move(r.job));
        }
    }
    std::lock_guard lock(m_mutex);
    // From the back, so that they keep their order at the front of the queue.
    for (auto it = again.rbegin(); it != again.rend(); ++it) m_queue.push_front(std::move(*it));
}

void WriteBatcher::finish(std::vector<Ran>& ran, Outcome when_kept) {
    for (auto& r : ran) {
        // A request that reported its own failure changed nothing, so its error answer stands;
        // one that broke without reporting it is treated as lost.
        r.job.done(r.refused ? Outcome::Saved : r.kept ? when_kept : Outcome::Lost);
    }
}

}  // namespace orvella
