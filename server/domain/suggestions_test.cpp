/*
 * Runs the three ranking functions on short hand-written histories and compares the exact order of
 * the ids returned. No database is involved, as entries and the filter are passed in directly.
 * Activity 99 stands for one that may not be suggested.
 */
#include "domain/suggestions.h"

#include <gtest/gtest.h>

namespace orvella {
namespace {

Millis t(const char* iso) { return *parse_iso(iso); }
bool usable(std::int64_t id) { return id != 99; }

// Activity 10 appears twice and is placed by its later, still running entry at 11:00. Activity 99
// started after 20 but is filtered out.
TEST(Suggestions, RecentAreDistinctAndNewestFirst) {
    std::vector<EntrySpan> entries = {
        {1, 10, t("2025-03-10T08:00:00Z"), t("2025-03-10T09:00:00Z")},
        {2, 20, t("2025-03-10T09:00:00Z"), t("2025-03-10T10:00:00Z")},
        {3, 99, t("2025-03-10T10:00:00Z"), t("2025-03-10T10:30:00Z")},
        {4, 10, t("2025-03-10T11:00:00Z"), std::nullopt},
    };
    EXPECT_EQ(recent_activity_ids(entries, usable), (std::vector<std::int64_t>{10, 20}));
}

TEST(Suggestions, NextCountsWhatFollowed) {
    // After 10: 20 twice, 30 once (most recent), 40 only after a long break.
    std::vector<EntrySpan> entries = {
        {1, 10, t("2025-03-01T08:00:00Z"), t("2025-03-01T09:00:00Z")},
        {2, 20, t("2025-03-01T09:00:00Z"), t("2025-03-01T10:00:00Z")},
        {3, 10, t("2025-03-02T08:00:00Z"), t("2025-03-02T09:00:00Z")},
        {4, 20, t("2025-03-02T09:10:00Z"), t("2025-03-02T10:00:00Z")},
        {5, 10, t("2025-03-03T08:00:00Z"), t("2025-03-03T09:00:00Z")},
        {6, 30, t("2025-03-03T09:00:00Z"), t("2025-03-03T10:00:00Z")},
        {7, 10, t("2025-03-04T08:00:00Z"), t("2025-03-04T09:00:00Z")},
        {8, 40, t("2025-03-04T13:00:00Z"), t("2025-03-04T14:00:00Z")},
    };
    // The ten-minute gap before entry 4 is within the 30 allowed, so 20 scores 2 and 30 scores 1.
    // The four-hour gap before 40 scores nothing.
    EXPECT_EQ(next_activity_ids(entries, 10, usable), (std::vector<std::int64_t>{20, 30}));
    EXPECT_TRUE(next_activity_ids(entries, 20, usable).empty());  // a day apart is no succession
}

TEST(Suggestions, AroundNowLooksAtTheSameHourOnEarlierDays) {
    // Now is 07:30 in Berlin (06:30 UTC): breakfast at 07:00-08:00 local on earlier days wins
    // over the longer evening reading.
    Millis now = t("2025-03-12T06:30:00Z");
    std::vector<EntrySpan> entries = {
        {1, 10, t("2025-03-10T06:00:00Z"), t("2025-03-10T07:00:00Z")},
        {2, 10, t("2025-03-11T06:00:00Z"), t("2025-03-11T07:00:00Z")},
        {3, 20, t("2025-03-11T18:00:00Z"), t("2025-03-11T22:00:00Z")},
        {4, 30, t("2025-03-11T07:20:00Z"), t("2025-03-11T07:40:00Z")},
        {5, 99, t("2025-03-11T05:00:00Z"), t("2025-03-11T06:00:00Z")},
    };
    // The windows on 10 and 11 March run from 05:30 to 07:30 UTC. Activity 10 gets 60 + 60
    // minutes, and 30 gets the 10 minutes from 07:20 to 07:30. Activity 20 lies outside, and 99
    // has 30 minutes but is filtered out.
    EXPECT_EQ(around_now_activity_ids(entries, "Europe/Berlin", now, usable),
              (std::vector<std::int64_t>{10, 30}));
}

}  // namespace
}  // namespace orvella
