#include <gtest/gtest.h>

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

// Journals longer than the groups of client ids the ledger is read in: every id is found again,
// whichever group it fell in, and a group cut short behaves as a full one.
struct OfflineLedgerBatches : ::testing::Test, test::DbFixture {
    std::int64_t user = add_user("a@example.com");
    std::int64_t other = add_user("b@example.com");
    std::int64_t writing = add_activity(user, "Writing", true, kNine);

    OfflineJournal journal(int closed, const char* prefix = "c") {
        OfflineJournal j;
        for (int i = 0; i < closed; ++i)
            j.closed.push_back(OfflineSegment{prefix + std::to_string(i), std::nullopt, writing,
                                              kNine + i * kMinute, kNine + (i + 1) * kMinute});
        return j;
    }
    std::int64_t ledger_rows(std::int64_t owner) {
        return *db->query_value<std::int64_t>(
            "SELECT COUNT(*) FROM offline_sync_ledger WHERE user_id=?", owner);
    }
    std::size_t entry_count() { return load_spans(*db, user, 0, Timeline::kOpenEnd - 1).size(); }
};

TEST_F(OfflineLedgerBatches, EveryLengthAroundTheGroupSizeAppliesOnceAndRepeatsHarmlessly) {
    const Millis now = kNine + 2000 * kMinute;
    int sent = 0;
    for (int length : {1, 127, 128, 129, 300}) {
        SCOPED_TRACE(length);
        auto j = journal(length, ("n" + std::to_string(length) + "-").c_str());
        // Each journal covers the same minutes with new ids: applying it replaces the time.
        auto first = sync_offline(*db, user, j, now);
        EXPECT_TRUE(first.changed);
        EXPECT_EQ(first.applied.size(), std::size_t(length));
        sent += length;
        EXPECT_EQ(ledger_rows(user), sent);
        auto entries = load_spans(*db, user, 0, Timeline::kOpenEnd - 1);
        auto again = sync_offline(*db, user, j, now + kMinute);
        EXPECT_FALSE(again.changed);
        EXPECT_EQ(again.applied, first.applied);
        EXPECT_EQ(load_spans(*db, user, 0, Timeline::kOpenEnd - 1), entries);
        EXPECT_EQ(ledger_rows(user), sent);
    }
    // Another user's ledger is their own: the same ids apply for them.
    auto theirs = journal(130, "n300-");
    auto reading = add_activity(other, "Reading", true, kNine);
    for (auto& s : theirs.closed) s.activity_id = reading;
    EXPECT_EQ(sync_offline(*db, other, theirs, now).applied.size(), 130u);
    EXPECT_EQ(ledger_rows(other), 130);
}

TEST_F(OfflineLedgerBatches, MalformedSegmentsAreRecordedOnceEvenWhenRepeated) {
    auto j = journal(70);
    for (int i = 0; i < 70; ++i) j.discarded.push_back("bad" + std::to_string(i % 66));
    auto out = sync_offline(*db, user, j, kNine + 100 * kMinute);
    EXPECT_EQ(out.applied.size(), 140u);  // every id the device sent is answered
    EXPECT_EQ(ledger_rows(user), 70 + 66);
    EXPECT_EQ(entry_count(), 70u);
    // A discarded id that later arrives well formed was already answered: it is not applied.
    OfflineJournal late;
    late.closed.push_back(
        OfflineSegment{"bad1", std::nullopt, writing, kNine + 80 * kMinute, kNine + 90 * kMinute});
    EXPECT_FALSE(sync_offline(*db, user, late, kNine + 100 * kMinute).changed);
}

}  // namespace
}  // namespace orvella
