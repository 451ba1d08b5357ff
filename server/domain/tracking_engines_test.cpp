// On PostgreSQL a start, switch or stop is one statement of its own (entries_store.cpp); on SQLite
// the same rule runs as steps. The same random operations on both must answer and store the same.
#include <gtest/gtest.h>

#include <random>

#include "domain/tracking.h"
#include "tests/test_support.h"
#include "util/error.h"

namespace orvella {
namespace {

using test::at;

// What an operation answered, as text, so that two engines' answers compare in one line.
std::string describe(const std::optional<EntryRow>& e) {
    if (!e) return "-";
    return std::to_string(e->id) + "/" + std::to_string(e->activity_id) + "/" + e->activity_name +
           "/" + std::to_string(e->start) + "-" + (e->end ? std::to_string(*e->end) : "") + "/" +
           std::to_string(e->created_at) + "/" + std::to_string(e->updated_at);
}

std::string run(Db& db, int op, std::int64_t user, std::int64_t activity, Millis now) {
    try {
        TrackingChange change;
        if (op == 0) change = start_tracking(db, user, activity, now);
        if (op == 1) change = switch_tracking(db, user, activity, now);
        if (op == 2) change = stop_tracking(db, user, now);
        return describe(change.stopped) + " " + describe(change.started) +
               (change.changed ? " changed" : " same");
    } catch (const ServiceError& e) {
        return std::string("refused: ") + e.what();
    }
}

std::string stored_entries(Db& db) {
    std::string out;
    auto s = db.statement(
        "SELECT id, user_id, activity_id, start_ms, end_ms, created_at, updated_at FROM "
        "time_entries ORDER BY id");
    while (s.step()) {
        for (int c = 0; c < 7; ++c)
            out += (s.is_null(c) ? "null" : std::to_string(s.int64(c))) + ",";
        out += "\n";
    }
    return out;
}

struct TrackingOnPostgres : ::testing::Test {
    void SetUp() override {
        if (test::postgres_test_url().empty())
            GTEST_SKIP() << "ORVELLA_TEST_DATABASE_URL is not set: PostgreSQL half skipped";
        dbs[0] = test::open_engine(Engine::Sqlite, dir, "tracking");
        dbs[1] = test::open_engine(Engine::Postgres, dir, "tracking");
        for (auto& db : dbs) migrate(*db);
    }
    // Runs the same SQL on both engines and answers SQLite's id.
    template <class... Args>
    std::int64_t both(const std::string& sql, const Args&... args) {
        std::optional<std::int64_t> ids[2];
        for (int i = 0; i < 2; ++i) ids[i] = dbs[i]->query_value<std::int64_t>(sql, args...);
        EXPECT_EQ(ids[0], ids[1]) << sql;
        return ids[0].value_or(0);
    }
    test::TempDir dir;
    std::unique_ptr<Db> dbs[2];
};

TEST_F(TrackingOnPostgres, AnswersAndStoresAsOnSqlite) {
    std::mt19937 rng(20250310);
    Millis now = at("2025-03-10T08:00:00Z");
    std::vector<std::int64_t> users;
    std::vector<std::vector<std::int64_t>> acts;
    for (int u = 0; u < 2; ++u) {
        auto email = "u" + std::to_string(u) + "@example.com";
        users.push_back(
            both("INSERT INTO users(email, email_key, timezone, created_at, updated_at) "
                 "VALUES (?, ?, 'UTC', 0, 0) RETURNING id",
                 email, email));
        acts.emplace_back();
        // Two trackable activities, a folder, and one of them with an icon and colour.
        for (int a = 0; a < 3; ++a) {
            std::int64_t ids[2];
            for (int i = 0; i < 2; ++i)
                ids[i] = test::add_activity(*dbs[i], users.back(), "A" + std::to_string(a), a != 2);
            EXPECT_EQ(ids[0], ids[1]);
            acts.back().push_back(ids[0]);
        }
        both("UPDATE activities SET icon='icon:book', icon_color='#3b82f6' WHERE id=? RETURNING id",
             acts.back()[0]);
    }
    Millis seen = now;  // the latest instant so far: a clock that steps back cannot undo it
    for (int step = 0; step < 300; ++step) {
        // The clock mostly moves on, sometimes stands still, and now and then steps back.
        int tick = std::uniform_int_distribution<int>(0, 9)(rng);
        now += tick == 0 ? -90000 : tick == 1 ? 0 : tick * 7000;
        seen = std::max(seen, now);
        std::size_t u = rng() % users.size();
        // Now and then another user's activity, an unknown one or one just deleted.
        int pick = std::uniform_int_distribution<int>(0, 19)(rng);
        std::int64_t activity = pick == 0   ? acts[1 - u][0]
                                : pick == 1 ? 999999
                                            : acts[u][rng() % 3];
        if (pick == 2)
            both("UPDATE activities SET deleted_at=? WHERE id=? RETURNING id", now, activity);
        int op = std::uniform_int_distribution<int>(0, 2)(rng);
        std::string label = "step " + std::to_string(step) + " op " + std::to_string(op);
        EXPECT_EQ(run(*dbs[1], op, users[u], activity, now),
                  run(*dbs[0], op, users[u], activity, now))
            << label;
        EXPECT_EQ(stored_entries(*dbs[1]), stored_entries(*dbs[0])) << label;
        test::check_entry_invariants(*dbs[1], users[u], seen, label);
        if (pick == 2)
            both("UPDATE activities SET deleted_at=NULL WHERE id=? RETURNING id", activity);
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace orvella
