/*
 * Checks report building against a small fixed day and checks the store's summed minutes against a
 * plain reference calculation. The first tests pass shared entries, activities and areas to
 * build_report and compare rows, totals and colours. A randomised test writes entries to a
 * database and compares tracked_minutes_by_activity with the sum of clipped_minutes over the same
 * entries. The shared constants build on one another, so they must stay in an order where each is
 * defined before it is used.
 */
#include "domain/statistics.h"

#include <gtest/gtest.h>

#include <random>

#include "domain/statistics_store.h"
#include "tests/test_support.h"

namespace orvella {
namespace {

// Expects a well-formed literal, because the parsed value is dereferenced without a check.
Millis t(const char* iso) { return *parse_iso(iso); }

// Work (areas Job 75 % / Growth 25 %), Read (Growth), Sleep (no area), Old (area deleted).
const std::vector<StatArea> kAreas = {{1, "Job", "#111111"}, {2, "Growth", std::nullopt}};
const std::vector<StatActivity> kActivities = {
    {10, "Work", "icon:briefcase", "#ff0000", {{1, 75}, {2, 25}}},
    {11, "Read", std::nullopt, std::nullopt, {{2, 100}}},
    {12, "Sleep", std::nullopt, std::nullopt, {}},
    {13, "Old", std::nullopt, std::nullopt, {{7, 100}}},
};

// 10 March 2025 in UTC: Work 2h, Read 1h, Sleep 7h of which 1h falls on the day (it crosses
// midnight), Old 30 min, and a running Read entry started 10 min before now.
const Millis kNow = t("2025-03-10T12:10:00Z");
// Inside the day these give Sleep 60, Work 120, Read 60 + 10, Old 30, together 280 minutes. The 30
// minutes of activity 99 are in neither the rows nor the total.
const std::vector<EntrySpan> kEntries = {
    {1, 12, t("2025-03-09T17:00:00Z"), t("2025-03-10T01:00:00Z")},
    {2, 10, t("2025-03-10T08:00:00Z"), t("2025-03-10T10:00:00Z")},
    {3, 11, t("2025-03-10T10:00:00Z"), t("2025-03-10T11:00:00Z")},
    {4, 13, t("2025-03-10T11:00:00Z"), t("2025-03-10T11:30:00Z")},
    {5, 11, t("2025-03-10T12:00:00Z"), std::nullopt},
    {6, 99, t("2025-03-10T11:30:00Z"), t("2025-03-10T12:00:00Z")},  // unknown activity
};
// Both ends name the same date, which stands for that one whole day.
const DateRange kDay{*parse_date("2025-03-10"), *parse_date("2025-03-10")};
const Interval kWindow = range_instants("UTC", kDay);

struct Row {
    std::optional<std::int64_t> id;
    double minutes;
    double percentage;
};

// Order matters: rows are compared by index. The size check leaves this helper early, so a shorter
// report is not read past its end.
void expect_rows(const StatReport& r, const std::vector<Row>& rows) {
    ASSERT_EQ(r.items.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(r.items[i].id, rows[i].id) << i;
        EXPECT_NEAR(r.items[i].minutes, rows[i].minutes, 1e-9) << i;
        EXPECT_NEAR(r.items[i].percentage, rows[i].percentage, 1e-9) << i;
    }
}

TEST(Statistics, ByActivityClipsToThePeriodAndCountsTheRunningEntry) {
    auto r = build_report(kEntries, kActivities, kAreas, kDay, kWindow, kNow, GroupBy::Activity,
                          PercentageBase::AssignedOnly);
    EXPECT_NEAR(r.total_minutes, 280, 1e-9);
    // Percentages are minutes / 280 * 100, written as minutes / 2.8; Read has 70 of 280, which is
    // exactly 25. Rows run from most to least minutes.
    expect_rows(r, {{10, 120, 120 / 2.8}, {11, 70, 25}, {12, 60, 60 / 2.8}, {13, 30, 30 / 2.8}});
    // The colour expected is that of the area Job, not Work's own #ff0000.
    EXPECT_EQ(r.items[0].color, "#111111");
    EXPECT_EQ(*r.items[0].gradient_colors, (std::vector<std::string>{"#111111", "#06b6d4"}));
    EXPECT_EQ(*r.items[0].icon, "icon:briefcase");
    EXPECT_EQ(r.items[1].color, "#06b6d4");  // an area without a colour takes its palette colour
    // Read belongs to one area only, so there is nothing to blend.
    EXPECT_FALSE(r.items[1].gradient_colors);
    // With no area and no colour of its own, Sleep falls back to the palette entry for its
    // activity id.
    EXPECT_EQ(r.items[2].color, palette_color(12));
}

TEST(Statistics, ByAreaWithBothPercentageBases) {
    // Job 90, Growth 30 + 70 = 100; unassigned: Sleep 60 + Old 30 (its area is gone) = 90.
    auto assigned = build_report(kEntries, kActivities, kAreas, kDay, kWindow, kNow, GroupBy::Area,
                                 PercentageBase::AssignedOnly);
    EXPECT_NEAR(assigned.total_minutes, 280, 1e-9);
    // The areas are measured against the 190 assigned minutes and add up to 100 %, while the
    // unassigned row is still measured against all 280. That row comes last although it ties with
    // Job at 90.
    expect_rows(assigned, {{2, 100, 100 / 1.9}, {1, 90, 90 / 1.9}, {std::nullopt, 90, 90 / 2.8}});
    auto all = build_report(kEntries, kActivities, kAreas, kDay, kWindow, kNow, GroupBy::Area,
                            PercentageBase::AllTime);
    // Only the base changes: the minutes stay the same, every row is divided by 280, and the three
    // percentages now add up to 100.
    expect_rows(all, {{2, 100, 100 / 2.8}, {1, 90, 90 / 2.8}, {std::nullopt, 90, 90 / 2.8}});
    EXPECT_EQ(all.items[2].name, kUnassignedName);
    EXPECT_EQ(all.items[1].color, "#111111");
}

TEST(Statistics, EntriesAcrossADaylightSavingDay) {
    // 30 March 2025 in Berlin has 23 hours; an entry over the whole local day counts 1380 min.
    DateRange day{*parse_date("2025-03-30"), *parse_date("2025-03-30")};
    Interval window = range_instants("Europe/Berlin", day);
    std::vector<EntrySpan> entries = {
        {1, 12, t("2025-03-29T20:00:00Z"), t("2025-03-31T02:00:00Z")}};
    // The `now` given lies after the window, so it cannot shorten the result.
    auto r = build_report(entries, kActivities, kAreas, day, window, t("2025-04-02T00:00:00Z"),
                          GroupBy::Activity, PercentageBase::AllTime);
    EXPECT_NEAR(r.total_minutes, 1380, 1e-9);
}

// The store sums the index while reading it; the figures must be those of clipping every entry.
TEST(Statistics, StoredTotalsEqualClippingEveryEntry) {
    test::DbFixture f;
    auto user = f.add_user("a@x.org");
    auto other = f.add_user("b@x.org");
    auto activity = [&](std::int64_t owner) {
        f.db->exec(
            "INSERT INTO activities(user_id, name, position, created_at, updated_at) "
            "VALUES (?, 'A', 0, 0, 0)",
            owner);
        return f.db->last_insert_id();
    };
    std::vector<std::int64_t> acts = {activity(user), activity(user), activity(user)};
    auto foreign = activity(other);
    // A fixed seed repeats the same draws, so a failing round can be reproduced.
    std::mt19937 rng(7);
    auto pick = [&](Millis lo, Millis hi) {
        return std::uniform_int_distribution<Millis>(lo, hi)(rng);
    };
    // Touching, gapped and empty entries; the last one runs.
    std::vector<EntrySpan> entries;
    Millis at = 0;
    for (int i = 0; i < 300; ++i) {
        // About half of the entries start exactly where the previous one ended. `at` never moves
        // back, so entries never overlap.
        at += pick(0, 1) ? 0 : pick(1, 90'000);
        // Every 17th entry, beginning with the first, has zero length and must add nothing to the
        // sums.
        Millis end = at + (i % 17 == 0 ? 0 : pick(1, 200'000));
        entries.push_back({0, acts[size_t(pick(0, 2))], at, end});
        at = end;
    }
    // Clearing the end stores NULL, which makes this the single running entry. It also has the
    // latest start, which the choice of `now` below relies on.
    entries.back().end.reset();
    Transaction tx(*f.db);
    for (const auto& e : entries)
        f.db->exec(
            "INSERT INTO time_entries(user_id, activity_id, start_ms, end_ms, created_at, "
            "updated_at) VALUES (?, ?, ?, ?, 0, 0)",
            user, e.activity_id, e.start, e.end);
    // Another user's time inside every window must not count.
    f.db->exec(
        "INSERT INTO time_entries(user_id, activity_id, start_ms, end_ms, created_at, updated_at) "
        "VALUES (?, ?, 0, ?, 0, 0)",
        other, foreign, at * 2);
    tx.commit();

    for (int round = 0; round < 200; ++round) {
        // Windows may begin before the first entry or after the last one, and may have zero
        // length.
        Millis from = pick(-100'000, at + 100'000);
        Interval window{from, from + pick(0, at / 3)};
        // `now` can fall before the running entry's start, in which case that entry must count for
        // nothing.
        Millis now = pick(entries.back().start - 50'000, at + 300'000);
        std::map<std::int64_t, double> expected;
        // Activities without time in the window get no key here, so the store must leave them out
        // too instead of reporting zero.
        for (const auto& e : entries)
            if (double m = clipped_minutes(e, window, now); m > 0) expected[e.activity_id] += m;
        auto got = tracked_minutes_by_activity(*f.db, user, window, now);
        // The sizes are compared before the loop, since got[id] would insert a missing id as zero.
        ASSERT_EQ(got.size(), expected.size()) << "round " << round;
        for (const auto& [id, minutes] : expected)
            EXPECT_NEAR(got[id], minutes, 1e-9) << "round " << round << " activity " << id;
    }
}

// Literal colours pin the mapping from id to colour, so a reordered palette fails here instead of
// silently recolouring items that rely on it.
TEST(Statistics, PaletteColourById) {
    EXPECT_EQ(palette_color(0), "#3b82f6");
    EXPECT_EQ(palette_color(31), "#0ea5e9");
    EXPECT_EQ(palette_color(59), "#a21caf");
}

}  // namespace
}  // namespace orvella
