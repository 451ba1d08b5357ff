// New entries are stored many to a statement: whatever the group edges, each id handed back
// names the row holding that entry's own times, on both engines.
#include <gtest/gtest.h>

#include <set>

#include "domain/day_editing_store.h"
#include "tests/test_support.h"

namespace orvella {
namespace {

using test::at;

const Millis kNine = at("2025-03-10T09:00:00Z");
constexpr Millis kMinute = 60000;

struct StoredEntryGroups : ::testing::TestWithParam<Engine> {
    void SetUp() override {
        if (GetParam() == Engine::Postgres && test::postgres_test_url().empty())
            GTEST_SKIP() << "ORVELLA_TEST_DATABASE_URL is not set: PostgreSQL half skipped";
        db = test::open_engine(GetParam(), dir, "groups");
        migrate(*db);
        user = add_user("a@example.com");
        add_user("b@example.com");
        other = add_user("c@example.com");
        activity = test::add_activity(*db, user, "Writing");
        other_activity = test::add_activity(*db, other, "Reading");
    }
    std::int64_t add_user(const std::string& email) {
        return *db->query_value<std::int64_t>(
            "INSERT INTO users(email, email_key, timezone, created_at, updated_at) VALUES (?, ?, "
            "'UTC', 0, 0) RETURNING id",
            email, email);
    }
    std::optional<EntrySpan> stored(std::int64_t id) {
        return db->query_one(
            "SELECT id, activity_id, start_ms, end_ms FROM time_entries WHERE id=? AND user_id=?",
            read_span, id, user);
    }
    test::TempDir dir;
    std::unique_ptr<Db> db;
    std::int64_t user = 0, other = 0, activity = 0, other_activity = 0;
};

TEST_P(StoredEntryGroups, EachNewEntrysIdNamesTheRowWithItsOwnTimes) {
    struct Case {
        const char* name;
        int count;
        bool running_last;  // the latest entry still runs
    };
    const Case cases[] = {
        {"one", 1, false},
        {"a group less one", 255, false},
        {"a full group", 256, true},
        {"a group and one", 257, true},
        {"several groups", 700, false},
    };
    Millis base = kNine;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Another user's entry is written between, so ids are not simply consecutive per user.
        Transaction tx(*db);
        db->exec(
            "INSERT INTO time_entries (user_id, activity_id, start_ms, end_ms, created_at, "
            "updated_at) VALUES (?, ?, ?, ?, 0, 0)",
            other, other_activity, base, base + 1);
        // Latest first, and each entry's length tells it apart from its neighbours.
        EntryChanges changes;
        for (int i = c.count - 1; i >= 0; --i) {
            Millis start = base + i * kMinute;
            std::optional<Millis> end = start + 1000 + i;
            if (c.running_last && i == c.count - 1) end.reset();
            changes.upserts.push_back(EntrySpan{-1 - i, activity, start, end});
        }
        const Millis now = base + c.count * kMinute;
        auto ids = store_changes(*db, user, changes, now);
        tx.commit();
        ASSERT_EQ(ids.size(), std::size_t(c.count));
        std::set<std::int64_t> distinct;
        for (const auto& e : changes.upserts) {
            ASSERT_TRUE(ids.count(e.id)) << e.id;
            auto row = stored(ids.at(e.id));
            ASSERT_TRUE(row) << e.id;
            EXPECT_EQ(row->start, e.start) << e.id;
            EXPECT_EQ(row->end, e.end) << e.id;
            distinct.insert(ids.at(e.id));
        }
        EXPECT_EQ(distinct.size(), std::size_t(c.count));
        // The next case starts after this one and closes its running entry first.
        if (c.running_last)
            db->exec("UPDATE time_entries SET end_ms=? WHERE user_id=? AND end_ms IS NULL", now,
                     user);
        base = now + kMinute;
    }
}

TEST_P(StoredEntryGroups, EntriesSharingAStartAreStillToldApart) {
    // No edit makes them, but the store must not mix their ids up if one ever does.
    EntryChanges changes;
    changes.upserts = {{-1, activity, kNine, kNine}, {-2, activity, kNine, kNine + kMinute}};
    Transaction tx(*db);
    auto ids = store_changes(*db, user, changes, kNine + kMinute);
    tx.commit();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(stored(ids.at(-1))->end, kNine);
    EXPECT_EQ(stored(ids.at(-2))->end, kNine + kMinute);
}

TEST_P(StoredEntryGroups, TheEntryThatStopsIsWrittenBeforeTheOneThatStarts) {
    Transaction tx(*db);
    auto first = store_changes(*db, user, EntryChanges{{{-1, activity, kNine, std::nullopt}}, {}},
                               kNine + kMinute);
    // The new running entry comes first in the list; the store still closes the old one first.
    EntryChanges next;
    next.upserts = {{-1, activity, kNine + 2 * kMinute, std::nullopt},
                    {first.at(-1), activity, kNine, kNine + 2 * kMinute}};
    auto ids = store_changes(*db, user, next, kNine + 3 * kMinute);
    tx.commit();
    EXPECT_EQ(stored(first.at(-1))->end, kNine + 2 * kMinute);
    EXPECT_EQ(stored(ids.at(-1))->end, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Engines, StoredEntryGroups,
                         ::testing::Values(Engine::Sqlite, Engine::Postgres), test::engine_name);

}  // namespace
}  // namespace orvella
