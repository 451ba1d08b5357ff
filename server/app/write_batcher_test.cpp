// Group commit over a real SQLite file: what a batch keeps, what a failed request undoes, when the
// outcome and the live messages are released.
#include "app/write_batcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <set>
#include <thread>

#include "app/live_hub.h"
#include "tests/recording_socket.h"
#include "tests/test_support.h"

namespace orvella::test {
namespace {

struct Outcome {
    std::string name;
    bool durable;
    std::vector<std::string> frames_seen;  // what the socket had when the outcome came
};

class WriteBatcherTest : public ::testing::Test {
protected:
    WriteBatcherTest() {
        crypto_init();
        db = std::make_unique<Db>(dir.path() + "/batch.db");
        db->exec_script("CREATE TABLE marks(name TEXT NOT NULL)");
        hub.join(7, socket);
    }

    std::vector<std::string> marks() {
        std::lock_guard lock(store_lock);
        return db->query_all("SELECT name FROM marks ORDER BY rowid",
                             [](const Row& r) { return r.text(0); });
    }

    // A request that writes its mark and announces it, then succeeds or fails as told; a failing
    // one first commits an inner transaction of its own, which must be undone with it.
    WriteBatcher::Run request(const std::string& name, bool fails) {
        return [this, name, fails](WriteScope& scope) {
            Transaction tx(*db);
            db->exec("INSERT INTO marks(name) VALUES (?)", name);
            tx.commit();
            hub.broadcast(7, {{"type", "mark"}, {"name", name}}, scope.live());
            return !fails;
        };
    }

    TempDir dir;
    std::unique_ptr<Db> db;
    std::mutex store_lock;
    LiveHub hub;
    std::shared_ptr<RecordingSocket> socket = std::make_shared<RecordingSocket>();
};

TEST_F(WriteBatcherTest, BatchKeepsTheGoodRequestsAndUndoesOnlyTheFailedOne) {
    std::vector<Outcome> outcomes;
    std::mutex outcomes_mutex;
    std::promise<void> all_done;
    const std::vector<std::pair<std::string, bool>> requests = {
        {"a", false}, {"b", true}, {"c", false}, {"d", true}, {"e", false}};
    {
        WriteBatcher batcher(*db, store_lock);
        // Hold the store so that every request queues and they run as one batch.
        std::unique_lock held(store_lock);
        for (auto& [name, fails] : requests)
            batcher.submit(request(name, fails), [&, name = name](WriteBatcher::Outcome outcome) {
                bool durable = outcome == WriteBatcher::Outcome::Saved;
                std::lock_guard lock(outcomes_mutex);
                outcomes.push_back({name, durable, socket->frames()});
                if (outcomes.size() == requests.size()) all_done.set_value();
            });
        // Nothing is sent while the batch is not committed.
        EXPECT_TRUE(socket->frames().empty());
        held.unlock();
        all_done.get_future().wait();
    }
    EXPECT_EQ(marks(), (std::vector<std::string>{"a", "c", "e"}));
    ASSERT_EQ(outcomes.size(), requests.size());
    for (auto& o : outcomes) {
        // A failed request changed nothing, so its own answer stands as well.
        EXPECT_TRUE(o.durable) << o.name;
        // Each kept request's message is out before its outcome; a failed one's never.
        bool announced = false;
        for (auto& f : o.frames_seen)
            announced |= f.find("\"" + o.name + "\"") != std::string::npos;
        EXPECT_EQ(announced, o.name != "b" && o.name != "d") << o.name;
    }
    EXPECT_EQ(socket->frames().size(), 3u);
}

// Signing out or resetting a password closes sockets from inside a write: like a message, the
// close waits for the commit, and a request that fails closes nothing.
TEST_F(WriteBatcherTest, SocketsAreClosedOnlyByAWriteThatCommits) {
    std::vector<std::pair<std::string, int>> closes_at_outcome;
    int closes_while_running = -1;
    std::promise<void> all_done;
    {
        WriteBatcher batcher(*db, store_lock);
        std::unique_lock held(store_lock);
        auto record = [&](const std::string& name) {
            return [&, name](WriteBatcher::Outcome) {
                closes_at_outcome.emplace_back(name, socket->closes.load());
                if (closes_at_outcome.size() == 3) all_done.set_value();
            };
        };
        batcher.submit(
            [this](WriteScope& scope) {
                hub.close_user(7, scope.live());
                return false;
            },
            record("failed close_user"));
        batcher.submit(
            [this](WriteScope& scope) {
                hub.close_session(7, 2, scope.live());  // another device's session
                hub.close_session(7, 1, scope.live());
                return true;
            },
            record("close_session"));
        batcher.submit(
            [&](WriteScope& scope) {
                closes_while_running = socket->closes;
                hub.close_user(7, scope.live());
                return true;
            },
            record("close_user"));
        held.unlock();
        all_done.get_future().wait();
    }
    EXPECT_EQ(closes_while_running, 0) << "a close ran before its batch committed";
    // One batch: its two kept closes ran at its commit, before any outcome; the failed one never.
    EXPECT_EQ(closes_at_outcome,
              (std::vector<std::pair<std::string, int>>{
                  {"failed close_user", 2}, {"close_session", 2}, {"close_user", 2}}));
}

TEST_F(WriteBatcherTest, RequestsInABatchTheStoreGaveUpAreToldTheirChangesWereLost) {
    std::vector<Outcome> outcomes;
    std::promise<void> all_done;
    {
        WriteBatcher batcher(*db, store_lock);
        std::unique_lock held(store_lock);
        auto record = [&](const std::string& name) {
            return [&, name](WriteBatcher::Outcome outcome) {
                bool durable = outcome == WriteBatcher::Outcome::Saved;
                outcomes.push_back({name, durable, {}});
                if (outcomes.size() == 3) all_done.set_value();
            };
        };
        batcher.submit(request("early", false), record("early"));
        // Stands in for an I/O error or a full disk, after which SQLite has rolled back the whole
        // transaction by itself.
        batcher.submit(
            [this](WriteScope&) {
                db->exec_script("ROLLBACK");
                return true;
            },
            record("breaks"));
        batcher.submit(request("late", false), record("late"));
        held.unlock();
        all_done.get_future().wait();
    }
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].name, "early");
    EXPECT_FALSE(outcomes[0].durable);
    EXPECT_FALSE(outcomes[1].durable);
    EXPECT_EQ(outcomes[2].name, "late");
    EXPECT_TRUE(outcomes[2].durable);
    EXPECT_EQ(marks(), (std::vector<std::string>{"late"}));
    // Only the durable request was announced.
    ASSERT_EQ(socket->frames().size(), 1u);
    EXPECT_NE(socket->frames()[0].find("late"), std::string::npos);
}

TEST_F(WriteBatcherTest, StopCommitsWhatWasQueuedAndRefusesWhatComesAfter) {
    std::atomic<int> durable{0}, refused{0};
    WriteBatcher batcher(*db, store_lock);
    {
        std::unique_lock held(store_lock);
        for (int i = 0; i < 100; ++i)
            batcher.submit(request("m" + std::to_string(i), false), [&](WriteBatcher::Outcome o) {
                o == WriteBatcher::Outcome::Saved ? ++durable : ++refused;
            });
    }
    batcher.stop();
    batcher.submit(request("after", false), [&](WriteBatcher::Outcome o) {
        o == WriteBatcher::Outcome::Saved ? ++durable : ++refused;
    });
    EXPECT_EQ(durable, 100);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(marks().size(), 100u);
}

// Batches commit while earlier ones are still syncing; each request must still be answered after
// a sync that came after its own commit, and in the order the requests were taken.
TEST_F(WriteBatcherTest, AnswersComeInOrderEachAfterASyncThatFollowedItsCommit) {
    constexpr int kRequests = 300;
    std::mutex answered_mutex;
    std::vector<int> answered;
    std::vector<std::uint64_t> syncs_at_run(kRequests);
    std::promise<void> all_done;
    {
        WriteBatcher batcher(*db, store_lock);
        for (int i = 0; i < kRequests; ++i) {
            auto write = request("m" + std::to_string(i), false);
            batcher.submit(
                [&, i, write](WriteScope& scope) {
                    syncs_at_run[i] = db->log_syncs();
                    return write(scope);
                },
                [&, i](WriteBatcher::Outcome outcome) {
                    bool durable = outcome == WriteBatcher::Outcome::Saved;
                    std::lock_guard lock(answered_mutex);
                    EXPECT_TRUE(durable) << i;
                    EXPECT_GT(db->log_syncs(), syncs_at_run[i]) << "answered before a sync: " << i;
                    answered.push_back(i);
                    if (answered.size() == kRequests) all_done.set_value();
                });
            // Now and then the queue runs dry, so batches of one overlap a sync as well.
            if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        all_done.get_future().wait();
    }
    std::vector<int> expected(kRequests);
    for (int i = 0; i < kRequests; ++i) expected[i] = i;
    EXPECT_EQ(answered, expected);
    EXPECT_EQ(marks().size(), std::size_t(kRequests));
    EXPECT_EQ(socket->frames().size(), std::size_t(kRequests));
}

// Locks as another instance would leave them: `busy` users are held elsewhere, so that a batch
// holding locks already cannot take them; one that waits gets them (the other instance commits).
class ScriptedLocks : public WriteLocks {
public:
    explicit ScriptedLocks(std::set<std::int64_t> busy) : m_busy(std::move(busy)) {}
    bool lock_user(std::int64_t user_id, bool wait) override {
        std::lock_guard lock(m_mutex);
        calls.push_back({user_id, wait});
        return wait || !m_busy.count(user_id);
    }
    bool is_retryable(const std::exception& e) const override {
        return std::string(e.what()).find("deadlock detected") != std::string::npos;
    }
    std::vector<std::pair<std::int64_t, bool>> calls;

private:
    std::mutex m_mutex;
    std::set<std::int64_t> m_busy;
};

TEST_F(WriteBatcherTest, ABusyUserLockEndsTheBatchAndTheRequestRunsAgainFirst) {
    ScriptedLocks locks({2});
    std::vector<std::string> order;  // what the requests saw, in the order they ran
    std::vector<std::pair<std::string, bool>> outcomes;
    std::promise<void> all_done;
    std::atomic<int> deadlocks{1};
    // Each request acts for a user, as the router does once the token is checked; "d" meets one
    // deadlock the database broke, then succeeds.
    auto acting = [&](const std::string& name, std::int64_t user) -> WriteBatcher::Run {
        return [&, name, user](WriteScope& scope) {
            order.push_back(name);
            db->exec("INSERT INTO marks(name) VALUES (?)", name);
            hub.broadcast(7, {{"type", "mark"}, {"name", name}}, scope.live());
            try {
                scope.user_known(user);
                if (name == "d" && deadlocks-- > 0) throw DbError("ERROR: deadlock detected");
            } catch (const std::exception& e) {
                scope.request_failed(e);
                return false;
            }
            return true;
        };
    };
    {
        WriteBatcher batcher(*db, store_lock);
        batcher.set_locks(&locks);
        std::unique_lock held(store_lock);
        for (auto [name, user] : std::vector<std::pair<std::string, std::int64_t>>{
                 {"a", 1}, {"b", 2}, {"c", 1}, {"d", 3}})
            batcher.submit(acting(name, user), [&, name = name](WriteBatcher::Outcome outcome) {
                bool durable = outcome == WriteBatcher::Outcome::Saved;
                outcomes.emplace_back(name, durable);
                if (outcomes.size() == 4) all_done.set_value();
            });
        held.unlock();
        all_done.get_future().wait();
    }
    // "b" gave way to the batch holding user 1, then ran first in a batch of its own and waited.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "b", "c", "d", "d"}));
    EXPECT_EQ(locks.calls,
              (std::vector<std::pair<std::int64_t, bool>>{
                  {1, true}, {2, false}, {2, true}, {1, false}, {3, false}, {3, true}}));
    for (auto& [name, durable] : outcomes) EXPECT_TRUE(durable) << name;
    // Each request's changes and messages count once: the undone attempts left nothing.
    EXPECT_EQ(marks(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(socket->frames().size(), 4u);
}

}  // namespace
}  // namespace orvella::test
