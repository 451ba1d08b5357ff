// A sync reads only the stretch its journal covers. Whatever it leaves unread must not matter:
// the stored result equals the plan made over every entry from the journal's start on.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>

#include "domain/day_editing_store.h"
#include "domain/offline_ledger.h"
#include "tests/test_support.h"

namespace orvella {
namespace {

using test::at;

const Millis kNine = at("2025-03-10T09:00:00Z");
constexpr Millis kMinute = 60000;

struct OfflineSyncReach : ::testing::Test, test::DbFixture {
    std::int64_t user = add_user("a@example.com");
    std::vector<std::int64_t> activities{add_activity(user, "Writing", true, kNine),
                                         add_activity(user, "Reading", true, kNine)};

    std::vector<EntrySpan> all() { return load_spans(*db, user, 0, Timeline::kOpenEnd - 1); }
    // Ids of entries the sync made are not known beforehand: compare those by their times only.
    using Shape = std::tuple<std::int64_t, std::int64_t, Millis, std::optional<Millis>>;
    static std::vector<Shape> shapes(const std::vector<EntrySpan>& entries, std::int64_t known) {
        std::vector<Shape> out;
        for (const auto& e : entries)
            out.emplace_back(e.id <= known && e.id > 0 ? e.id : 0, e.activity_id, e.start, e.end);
        return out;
    }
    std::int64_t add_entry(std::int64_t activity, Millis start, std::optional<Millis> end) {
        return *db->query_value<std::int64_t>(
            "INSERT INTO time_entries (user_id, activity_id, start_ms, end_ms, created_at, "
            "updated_at) VALUES (?, ?, ?, ?, 0, 0) RETURNING id",
            user, activity, start, end);
    }
    // Syncs the journal and compares the stored entries with the plan made over every entry
    // from the journal's earliest start on.
    void sync_matches_plan(const OfflineJournal& journal, Millis now, const std::string& step) {
        SCOPED_TRACE(step);
        auto before = all();
        std::int64_t known = 0;
        for (const auto& e : before) known = std::max(known, e.id);
        std::vector<OfflineSegment> segments = journal.closed;
        if (journal.open) segments.push_back(*journal.open);
        Millis earliest = now;
        for (const auto& seg : segments) earliest = std::min(earliest, seg.start);
        auto plan = plan_offline_sync(
            load_spans(*db, user, earliest, Timeline::kOpenEnd - 1), segments, {},
            [](std::int64_t) { return true; }, now);
        auto expected = apply_changes(before, plan.changes);
        try {
            sync_offline(*db, user, journal, now);
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        EXPECT_EQ(shapes(all(), known), shapes(expected, known));
        test::check_entry_invariants(*db, user, now, step);
    }
};

// A segment of under a second or of a few seconds, ending before the entry it continues starts,
// still reaches that entry (the device's clock lags); one that ends well before it does not.
TEST_F(OfflineSyncReach, AShortSegmentReachesTheEntryItContinuesEvenWhenItEndsBeforeIt) {
    struct Case {
        const char* name;
        bool running;           // the continued entry still runs
        bool by_id;             // names the entry, or continues the device's unconfirmed one
        Millis offset, length;  // the segment's start against the entry's, and its length
    };
    const Case cases[] = {
        {"by id, under a second early", true, true, -800, 300},
        {"by id, ended entry", false, true, -800, 300},
        {"unconfirmed, seconds early", true, false, -9000, 4000},
        {"unconfirmed, too early", true, false, -12000, 1000},
    };
    const Millis now = kNine + 120 * kMinute;
    int client = 0;
    for (const auto& c : cases) {
        db->exec("DELETE FROM time_entries");
        const Millis start = kNine + 60 * kMinute;
        add_entry(activities[1], kNine, kNine + 30 * kMinute);
        auto id = add_entry(activities[0], start,
                            c.running ? std::nullopt : std::optional<Millis>(start + kMinute));
        if (!c.running) add_entry(activities[1], start + 2 * kMinute, std::nullopt);
        OfflineJournal journal;
        journal.closed.push_back(OfflineSegment{"s" + std::to_string(++client), c.by_id ? id : -1,
                                                activities[0], start + c.offset,
                                                start + c.offset + c.length});
        sync_matches_plan(journal, now, c.name);
    }
}

TEST_F(OfflineSyncReach, ARandomJournalStoresWhatThePlanOverEveryLaterEntryWould) {
    std::mt19937 rng(20251216);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int client = 0;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        Transaction seed(*db);
        db->exec("DELETE FROM time_entries");
        // A day of stored entries with gaps, the last one sometimes still running.
        const Millis now = kNine + 600 * kMinute;
        Millis t = kNine + pick(0, 20) * kMinute;
        while (t < now - 30 * kMinute) {
            Millis end = t + pick(1, 40) * kMinute + pick(0, 9) * 1000;
            bool running = end >= now - 30 * kMinute && pick(0, 1);
            db->exec(
                "INSERT INTO time_entries (user_id, activity_id, start_ms, end_ms, created_at, "
                "updated_at) VALUES (?, ?, ?, ?, 0, 0)",
                user, activities[size_t(pick(0, 1))], t,
                running ? std::nullopt : std::optional<Millis>(std::min(end, now)));
            t = end + pick(0, 10) * kMinute;
        }
        seed.commit();
        auto before = all();
        // A short journal somewhere in the day: new time, continuations of stored entries (by id
        // or as the device's unconfirmed entry, its start a little off), sometimes an open tail.
        OfflineJournal journal;
        Millis s = kNine + pick(0, 500) * kMinute + pick(-9, 9) * 1000;
        for (int i = pick(1, 4); i > 0; --i) {
            OfflineSegment seg{"c" + std::to_string(++client), std::nullopt,
                               activities[size_t(pick(0, 1))], s, s + pick(1, 30) * kMinute};
            if (!before.empty() && pick(0, 2) == 0) {
                // The latest entry half the time: it may be the running one.
                const auto& e =
                    pick(0, 1) ? before.back() : before[size_t(pick(0, int(before.size()) - 1))];
                seg.activity_id = e.activity_id;
                seg.start = e.start + pick(-12, 12) * 1000;
                seg.end = seg.start + (pick(0, 1) ? pick(-2, 15) * 1000 : pick(1, 60) * kMinute);
                seg.server_id = pick(0, 1) ? e.id : -1;
            }
            journal.closed.push_back(seg);
            s = *seg.end + pick(-5, 5) * kMinute;
        }
        if (pick(0, 3) == 0)
            journal.open = OfflineSegment{"c" + std::to_string(++client), std::nullopt,
                                          activities[0], s, std::nullopt};
        sync_matches_plan(journal, now, "round " + std::to_string(round));
    }
}

}  // namespace
}  // namespace orvella
