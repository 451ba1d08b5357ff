// The read pool: each read sees its own connection and runs without the store lock, several at
// once; a read whose connection cannot be opened runs on the shared one, under the lock.
#include "app/read_pool.h"

#include <gtest/gtest.h>

#include <future>
#include <set>

#include "tests/test_support.h"

namespace orvella::test {
namespace {

struct ReadPoolTest : ::testing::Test, DbFixture {
    std::mutex store_lock;
};

TEST_F(ReadPoolTest, ReadsRunSideBySideOnTheirOwnConnectionsWithoutTheLock) {
    std::mutex made_mutex;
    std::set<Db*> made;
    ReadPool pool(
        *db, store_lock,
        [&]() -> std::shared_ptr<Db> {
            // A file of each connection's own: what matters is which connection a read is given.
            std::lock_guard lock(made_mutex);
            auto own =
                std::make_shared<Db>(dir.path() + "/own" + std::to_string(made.size()) + ".db");
            made.insert(own.get());
            return own;
        },
        2);
    // Both reads wait for each other: they finish only if they run at once. The store lock stays
    // taken throughout, so a read that took it would hang.
    std::lock_guard held(store_lock);
    std::promise<void> first_in, second_in;
    std::promise<Db*> seen1, seen2;
    // Each future is taken once: the other read waits on it.
    auto wait_first = first_in.get_future().share();
    auto wait_second = second_in.get_future().share();
    pool.post([&](Db& connection) {
        connection.query_value<std::int64_t>("SELECT 1");
        first_in.set_value();
        wait_second.wait();
        seen1.set_value(&connection);
    });
    pool.post([&](Db& connection) {
        second_in.set_value();
        wait_first.wait();
        seen2.set_value(&connection);
    });
    Db* a = seen1.get_future().get();
    Db* b = seen2.get_future().get();
    pool.stop();
    EXPECT_NE(a, b);
    EXPECT_NE(a, db.get());
    EXPECT_TRUE(made.count(a) && made.count(b));
}

TEST_F(ReadPoolTest, AReadWithoutAConnectionOfItsOwnRunsOnTheSharedOneUnderTheLock) {
    int opens = 0;
    ReadPool pool(
        *db, store_lock,
        [&]() -> std::shared_ptr<Db> {
            ++opens;
            throw DbError("cannot connect", DbError::Kind::ConnectionLost);
        },
        1);
    for (int i = 0; i < 2; ++i) {
        // Shared with the read, which may outlive this turn by a moment.
        auto in = std::make_shared<std::promise<Db*>>();
        auto checked = std::make_shared<std::promise<void>>();
        auto seen = in->get_future();
        pool.post([in, go = checked->get_future().share()](Db& connection) {
            in->set_value(&connection);
            go.wait();
        });
        EXPECT_EQ(seen.get(), db.get());
        // The read holds the store lock while it runs.
        bool free = store_lock.try_lock();
        if (free) store_lock.unlock();
        EXPECT_FALSE(free);
        checked->set_value();
    }
    pool.stop();
    // Each read tries to open the connection again.
    EXPECT_EQ(opens, 2);
}

}  // namespace
}  // namespace orvella::test
