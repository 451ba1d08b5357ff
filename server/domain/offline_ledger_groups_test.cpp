#include <gtest/gtest.h>

#include <cstdio>

#include "domain/activities.h"
#include "domain/day_editing_store.h"
#include "domain/entries.h"
#include "domain/offline_ledger.h"
#include "tests/test_support.h"

namespace orvella {
namespace {

using test::at;

const Millis kNine = at("2025-03-10T09:00:00Z");
constexpr Millis kMinute = 60000;

// The ledger is written many rows per statement: the open segment's record, wherever its id
// falls among the others, still names the entry it became, and its later stop reaches that entry.
struct OfflineLedgerGroups : ::testing::Test, test::DbFixture {
    std::int64_t user = add_user("a@example.com");
    std::int64_t writing = add_activity(user, "Writing", true, kNine);

    // `length` closed minutes, half with ids sorting before the open segment's id and half after,
    // then the open segment (or, with `stop_at`, the same segment closed).
    OfflineJournal journal(int length, std::optional<Millis> stop_at) {
        OfflineJournal j;
        char id[16];
        for (int i = 0; i < length; ++i) {
            std::snprintf(id, sizeof id, "%c%05d", i % 2 ? 'z' : 'a', i);
            j.closed.push_back(OfflineSegment{id, std::nullopt, writing, kNine + i * kMinute,
                                              kNine + (i + 1) * kMinute});
        }
        OfflineSegment open{"m", std::nullopt, writing, kNine + length * kMinute, stop_at};
        if (stop_at)
            j.closed.push_back(open);
        else
            j.open = open;
        return j;
    }
};

TEST_F(OfflineLedgerGroups, TheOpenSegmentsRecordSurvivesEveryGroupingOfTheLedgerWrite) {
    for (int length : {255, 256, 257, 600}) {
        SCOPED_TRACE(length);
        db->exec("DELETE FROM offline_sync_ledger");
        db->exec("DELETE FROM time_entries");
        const Millis open_start = kNine + length * kMinute;
        auto first = sync_offline(*db, user, journal(length, std::nullopt), open_start + kMinute);
        ASSERT_TRUE(first.running);
        EXPECT_EQ(first.applied.size(), std::size_t(length + 1));
        EXPECT_EQ(*db->query_value<std::int64_t>(
                      "SELECT COUNT(*) FROM offline_sync_ledger WHERE user_id=?", user),
                  length + 1);
        EXPECT_EQ(*db->query_value<std::int64_t>("SELECT COUNT(*) FROM offline_sync_ledger WHERE "
                                                 "user_id=? AND result_json IS NOT NULL",
                                                 user),
                  1);
        // The same journal with the open segment stopped: only that entry changes, once.
        auto stop = journal(length, open_start + 5 * kMinute);
        auto stopped = sync_offline(*db, user, stop, open_start + 10 * kMinute);
        EXPECT_TRUE(stopped.changed);
        EXPECT_FALSE(stopped.running);
        EXPECT_EQ(find_entry(*db, user, first.running->id)->end, open_start + 5 * kMinute);
        EXPECT_EQ(load_spans(*db, user, 0, Timeline::kOpenEnd - 1).size(), std::size_t(length + 1));
        EXPECT_FALSE(sync_offline(*db, user, stop, open_start + 11 * kMinute).changed);
    }
}

}  // namespace
}  // namespace orvella
