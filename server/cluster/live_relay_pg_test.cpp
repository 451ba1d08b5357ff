// A write batch's live events reach another instance on the same PostgreSQL database: all the
// kept requests' events, in order, whatever their size, and none of a request that was undone.
// Needs a cluster: ORVELLA_TEST_DATABASE_URL (scripts/test-server-pg.sh sets it).
#include "cluster/live_relay_pg.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "app/write_batcher.h"
#include "store/db.h"
#include "tests/recording_socket.h"
#include "tests/test_support.h"
#include "util/crypto.h"

namespace orvella::test {
namespace {

// The frame `broadcast` sends for a mark with a note of `bytes` bytes.
std::string frame(const std::string& name, std::size_t bytes) {
    return boost::json::serialize(
        boost::json::object{{"type", "mark"}, {"name", name}, {"note", std::string(bytes, 'n')}});
}

TEST(PostgresLiveRelay, ABatchSendsItsKeptRequestsEventsInOrderAndNoneOfAnUndoneOne) {
    if (postgres_test_url().empty())
        GTEST_SKIP() << "ORVELLA_TEST_DATABASE_URL is not set: the relay needs PostgreSQL";
    crypto_init();
    TempDir dir;
    auto url = postgres_test_database("relay_" + dir.path(), true);
    auto sender_db = Db::open(url);
    auto receiver_db = Db::open(url);
    LiveHub sender_hub, receiver_hub;
    PgLiveRelay sender(*sender_db, url, sender_hub);
    PgLiveRelay receiver(*receiver_db, url, receiver_hub);
    ASSERT_TRUE(sender.wait_listening(10'000));
    ASSERT_TRUE(receiver.wait_listening(10'000));
    auto socket = std::make_shared<RecordingSocket>();
    receiver_hub.join(7, socket);
    sender_hub.set_relay(&sender);

    // Together far more than one payload, one of them cut into parts itself; quotes, a
    // backslash and braces in the text, which travels in an array literal.
    struct Step {
        std::string name;
        std::vector<std::size_t> notes;
        enum { Keeps, Refuses, Throws } ends;
    };
    std::vector<Step> steps = {
        {"a", {5000, 12000}, Step::Keeps},
        {"b", {3000}, Step::Refuses},
        {"c", {3000}, Step::Throws},
        {"d \"quoted\" \\ {x,y}", {4000, 10, 7000}, Step::Keeps},
    };
    std::mutex store_lock;
    std::promise<void> all_done;
    std::size_t done = 0;
    {
        WriteBatcher batcher(*sender_db, store_lock);
        batcher.set_relay(&sender);
        // Held while submitting, so that every request runs in the one batch.
        std::unique_lock held(store_lock);
        for (const auto& step : steps)
            batcher.submit(
                [&](WriteScope& scope) {
                    for (std::size_t i = 0; i < step.notes.size(); ++i)
                        sender_hub.broadcast(
                            7, boost::json::parse(frame(step.name, step.notes[i])).as_object(),
                            scope.live());
                    if (step.ends == Step::Throws) throw std::runtime_error("broke midway");
                    return step.ends == Step::Keeps;
                },
                [&](WriteBatcher::Outcome outcome) {
                    // One that broke without saying so counts as lost; the others stand.
                    EXPECT_EQ(outcome, step.ends == Step::Throws ? WriteBatcher::Outcome::Lost
                                                                 : WriteBatcher::Outcome::Saved)
                        << step.name;
                    if (++done == steps.size()) all_done.set_value();
                });
        held.unlock();
        all_done.get_future().wait();
    }
    std::vector<std::string> expected = {frame("a", 5000), frame("a", 12000),
                                         frame(steps[3].name, 4000), frame(steps[3].name, 10),
                                         frame(steps[3].name, 7000)};
    // In order, so what an undone request announced would have come before "d"'s.
    auto got = socket->wait_for(expected.size());
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << "frame " << i;
    sender_hub.set_relay(nullptr);
}

}  // namespace
}  // namespace orvella::test
