#include "app/write_batcher.h"

#include <iostream>
#include <optional>

#include "app/live_hub.h"
#include "domain/write_batch.h"

namespace orvella {

WriteBatcher::WriteBatcher(Db& db, std::mutex& store_lock)
    : m_db(db), m_store_lock(store_lock), m_thread([this] { loop(); }) {}

WriteBatcher::~WriteBatcher() { stop(); }

void WriteBatcher::submit(Run run, Done done) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_queue.push_back(Job{std::move(run), std::move(done)});
            m_ready.notify_one();
            return;
        }
    }
    done(false);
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
            m_ready.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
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
    std::vector<Ran> lost;  // run in a transaction that SQLite gave up
    std::vector<Ran> batch;
    bool durable = false;
    {
        std::lock_guard store(m_store_lock);
        std::optional<BatchTransaction> tx;
        auto begin = [&] {
            try {
                tx.emplace(m_db);
            } catch (const std::exception& e) {
                std::clog << "error: cannot begin a write batch: " << e.what() << std::endl;
            }
        };
        begin();
        Job job;
        // Take what is waiting, including what arrives while the batch runs, up to the limit:
        // the more requests share the commit, the fewer syncs per request.
        while (batch.size() < kBatchLimit && next(job)) {
            Ran ran;
            ran.job = std::move(job);
            if (tx) {
                LiveHold hold;
                try {
                    RequestSavepoint savepoint(m_db);
                    if (ran.job.run()) {
                        savepoint.keep();
                        ran.kept = true;
                    } else {
                        ran.refused = true;
                    }
                } catch (const std::exception& e) {
                    std::clog << "error: write request failed: " << e.what() << std::endl;
                }
                if (ran.kept) ran.held = hold.take();
            }
            batch.push_back(std::move(ran));
            if (tx && !tx->intact()) {
                // Everything run in this transaction so far is gone; the rest starts afresh.
                std::clog << "error: a write batch was rolled back by the store" << std::endl;
                for (auto& r : batch) lost.push_back(std::move(r));
                batch.clear();
                tx.reset();
                begin();
            }
        }
        if (tx) {
            try {
                tx->commit();
                durable = true;
            } catch (const std::exception& e) {
                std::clog << "error: a write batch could not be committed: " << e.what()
                          << std::endl;
            }
        }
    }
    finish(lost, false);
    finish(batch, durable);
}

void WriteBatcher::finish(std::vector<Ran>& ran, bool durable) {
    for (auto& r : ran) {
        if (durable)
            for (auto& send : r.held) send();
        // A request that reported its own failure changed nothing, so its error answer stands;
        // one that broke without reporting it is treated as lost.
        r.job.done(r.refused || (r.kept && durable));
    }
}

}  // namespace orvella
