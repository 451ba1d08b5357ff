// Random sequences of tracking operations over several users; after every step the stored
// entries must still satisfy the invariants, whatever the order of the operations.
#include <gtest/gtest.h>

#include <random>

#include "domain/activities.h"
#include "domain/tracking.h"
#include "tests/test_support.h"
#include "util/error.h"

namespace orvella {
namespace {

using test::at;

struct Tracking : ::testing::Test, test::DbFixture {};

std::int64_t count_entries(Db& db, std::int64_t user) {
    return db.query_value<std::int64_t>("SELECT COUNT(*) FROM time_entries WHERE user_id=?", user)
        .value_or(-1);
}

TEST_F(Tracking, RandomOperationsKeepEntriesDisjointWithOneRunningEntryAtMost) {
    std::mt19937 rng(20240610);
    std::vector<std::int64_t> users;
    std::map<std::int64_t, std::vector<std::int64_t>> acts;
    Millis now = at("2024-06-10T08:00:00Z");
    for (int u = 0; u < 3; ++u) {
        auto id = add_user("u" + std::to_string(u) + "@example.com");
        users.push_back(id);
        for (int a = 0; a < 3; ++a)
            acts[id].push_back(add_activity(id, "A" + std::to_string(a), a != 2, now));
    }
    for (int step = 0; step < 400; ++step) {
        // The clock mostly moves forward, sometimes stands still, and rarely steps back.
        int tick = std::uniform_int_distribution<int>(0, 9)(rng);
        now += tick == 0 ? -5000 : tick == 1 ? 0 : tick * 7000;
        auto user = users[rng() % users.size()];
        // Sometimes pick another user's activity: it must be refused and change nothing.
        auto owner = (rng() % 10 == 0) ? users[rng() % users.size()] : user;
        auto activity = acts[owner][rng() % 3];
        int op = std::uniform_int_distribution<int>(0, 4)(rng);
        std::string label = "step " + std::to_string(step) + " op " + std::to_string(op);
        std::map<std::int64_t, std::int64_t> before;
        for (auto u : users) before[u] = count_entries(*db, u);
        try {
            switch (op) {
                case 0:
                    start_tracking(*db, user, activity, now);
                    break;
                case 1:
                    switch_tracking(*db, user, activity, now);
                    break;
                case 2:
                    stop_tracking(*db, user, now);
                    break;
                case 3:
                    if (auto r = running_entry(*db, user)) delete_entry(*db, user, r->id);
                    break;
                case 4:
                    delete_entry(*db, user, 1 + std::int64_t(rng() % 50));
                    break;
            }
        } catch (const ServiceError&) {
            // Refusals (folders, foreign activities) are expected; the invariants still hold.
        }
        // A clock that stepped back cannot make the past later; compare with the latest instant
        // seen.
        static Millis seen = 0;
        seen = std::max(seen, now);
        Millis latest = seen;
        for (auto u : users) {
            test::check_entry_invariants(*db, u, latest, label);
            if (u != user) {
                EXPECT_EQ(count_entries(*db, u), before[u])
                    << "another user's entries changed: " << label;
            }
        }
        if (HasFailure()) break;
    }
    // Entries stay with their owners' activities.
    EXPECT_EQ(db->query_value<std::int64_t>(
                  "SELECT COUNT(*) FROM time_entries e JOIN activities a ON a.id = e.activity_id "
                  "WHERE a.user_id <> e.user_id"),
              0);
}

}  // namespace
}  // namespace orvella
