/*
 * Feeds small entry lists and offline segments to plan_offline_sync, applies the planned changes
 * in memory with apply_changes, and checks the resulting entries. No database is involved, so a
 * failure points at the planning or at applying its changes. Times are minutes after one fixed
 * midnight, and the table-driven test compares whole results as compact text. The remaining tests
 * cover what that text cannot show: offsets of a few seconds, a replay against a ledger, and the
 * rule that entries never overlap.
 */
#include "domain/offline_sync.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvella {
namespace {

// Midnight UTC, so minute 480 in the cases reads as 08:00 and 600 as 10:00.
const Millis kBase = *parse_iso("2025-03-10T00:00:00Z");
Millis at(int minutes) { return kBase + Millis(minutes) * 60000; }

// Renders each entry as "id:activity start-end" in the order given, with "…" for an entry that
// still runs. Whole-minute division drops seconds: an entry starting at minute 480 plus 3000 ms
// prints as 480, so tests that care about seconds must compare the fields directly.
std::string describe(const std::vector<EntrySpan>& entries) {
    std::string out;
    for (const auto& e : entries) {
        if (!out.empty()) out += " ";
        out += std::to_string(e.id) + ":" + std::to_string(e.activity_id) + " " +
               std::to_string((e.start - kBase) / 60000) + "-" +
               (e.end ? std::to_string((*e.end - kBase) / 60000) : "…");
    }
    return out;
}

// Leaving out `to` makes the segment open. Leaving out `server_id` means new time; a positive id
// names the stored entry being continued, and -1 stands for the device's unconfirmed entry.
OfflineSegment seg(const char* id, std::int64_t activity, int from, std::optional<int> to,
                   std::optional<std::int64_t> server_id = std::nullopt) {
    OfflineSegment s{id, server_id, activity, at(from), std::nullopt};
    if (to) s.end = at(*to);
    return s;
}

// Activity 99 is the one the planner must refuse; a segment on it is still answered as applied but
// creates no entry.
bool usable(std::int64_t activity) { return activity != 99; }

// Minute 720 is the present for the planner, so closed segment ends beyond it are cut to it.
const Millis kNow = at(720);

TEST(OfflineSync, TheSpanThatStartedLastOwnsTheTime) {
    struct Case {
        const char* name;
        std::vector<EntrySpan> entries;
        std::vector<OfflineSegment> segments;
        const char* result;
    };
    // Negative ids are entries the plan creates: new segments take -1, -2 and so on in journal
    // order, and extra pieces of a split span take the next free number. In the case where 600-630
    // cuts running entry 5, the segment is -1, entry 5 keeps the running tail from 630, and its
    // earlier part 570-600 becomes -2. In the last case, 700-800 is cut to 700-720, activity 99 is
    // refused, and 730-740 collapses to an empty 720-720 and is dropped.
    const Case cases[] = {
        {"continues the running entry and closes it",
         {{1, 10, at(480), std::nullopt}},
         {seg("a", 10, 480, 600, 1), seg("b", 20, 600, 660)},
         "1:10 480-600 -1:20 600-660"},
        {"open segment continues the running entry",
         {{1, 10, at(480), std::nullopt}},
         {seg("a", 10, 480, std::nullopt, 1)},
         "1:10 480-…"},
        {"a later start elsewhere keeps running; the open segment ends there",
         {{5, 30, at(630), std::nullopt}},
         {seg("a", 20, 600, std::nullopt)},
         "-1:20 600-630 5:30 630-…"},
        {"an earlier running entry ends where the open segment starts",
         {{5, 30, at(570), std::nullopt}},
         {seg("a", 20, 600, std::nullopt)},
         "5:30 570-600 -1:20 600-…"},
        {"a closed segment cuts an earlier running entry only where they overlap",
         {{5, 30, at(570), std::nullopt}},
         {seg("a", 20, 600, 630)},
         "-2:30 570-600 -1:20 600-630 5:30 630-…"},
        {"a later closed entry keeps its time and the segment ends where it starts",
         {{5, 30, at(610), at(620)}},
         {seg("a", 20, 600, 660)},
         "-1:20 600-610 5:30 610-620"},
        {"an open segment does not resume after a later closed entry",
         {{5, 30, at(610), at(620)}},
         {seg("a", 20, 600, std::nullopt)},
         "-1:20 600-610 5:30 610-620"},
        {"an entry ended elsewhere stops growing where a later entry starts",
         {{1, 10, at(480), at(540)}, {2, 20, at(550), at(570)}},
         {seg("a", 10, 480, 600, 1)},
         "1:10 480-550 2:20 550-570"},
        {"an entry ended elsewhere is extended by the device's longer record",
         {{1, 10, at(480), at(540)}},
         {seg("a", 10, 480, 600, 1)},
         "1:10 480-600"},
        {"continuing the unconfirmed entry (-1) is the running entry begun moments apart",
         {{1, 10, at(480) + 3000, std::nullopt}},
         {seg("a", 10, 480, 600, -1), seg("b", 20, 600, 660)},
         "1:10 480-600 -1:20 600-660"},
        {"a continuing segment whose entry is gone is recorded as it is",
         {},
         {seg("a", 10, 480, 600, 7)},
         "-1:10 480-600"},
        {"future times are cut at the present; unusable activities are dropped",
         {},
         {seg("a", 10, 700, 800), seg("b", 99, 600, 650), seg("c", 20, 730, 740)},
         "-1:10 700-720"},
    };
    for (const auto& c : cases) {
        auto plan = plan_offline_sync(c.entries, c.segments, {}, usable, kNow);
        EXPECT_EQ(describe(apply_changes(c.entries, plan.changes)), c.result) << c.name;
        // Dropped segments count too, since each client id must be answered. This equality relies
        // on the ids within a case being non-empty and distinct, because the planner skips blanks
        // and repeats.
        EXPECT_EQ(plan.applied.size(), c.segments.size()) << c.name;
    }
}

TEST(OfflineSync, AContinuationFromALaggingDeviceClockKeepsTheRunningEntry) {
    // The service began entry 1 eight seconds after the device's clock says it began; the device
    // ran it for five seconds, then switched.
    std::vector<EntrySpan> entries = {{1, 10, at(480) + 8000, std::nullopt}};
    // Segment "a" starts 8 s before entry 1, within the 10 s slack for -1, but ends at +5 s,
    // before the entry starts. The planner therefore keeps its 5 s length and ends the entry at 8
    // + 5 = 13 s. "a" must precede "b": once entry 1 is marked as continued, its start at +8 s no
    // longer cuts "b" short.
    std::vector<OfflineSegment> segments = {{"a", -1, 10, at(480), at(480) + 5000},
                                            {"b", std::nullopt, 20, at(480) + 5000, at(600)}};
    auto result =
        apply_changes(entries, plan_offline_sync(entries, segments, {}, usable, kNow).changes);
    // Looked up by id because entry 1 need not come first: "b" starts at +5 s, so it also owns the
    // three seconds before the entry.
    auto kept = std::find_if(result.begin(), result.end(), [](auto& e) { return e.id == 1; });
    ASSERT_NE(kept, result.end()) << describe(result);
    EXPECT_EQ(kept->start, at(480) + 8000);
    EXPECT_EQ(kept->end, at(480) + 13000);
    ASSERT_FALSE(result.empty());
    // The part of "b" after +13 s comes last and still reaches minute 600, showing that the
    // shifted entry did not swallow the next activity.
    EXPECT_EQ(result.back().activity_id, 20);
    EXPECT_EQ(result.back().end, at(600)) << describe(result);
}

TEST(OfflineSync, ReplayingAppliedSegmentsChangesNothing) {
    std::vector<EntrySpan> entries = {{1, 10, at(480), std::nullopt}};
    std::vector<OfflineSegment> segments = {seg("a", 10, 480, 600, 1), seg("b", 20, 600, 660),
                                            seg("c", 30, 660, std::nullopt)};
    auto first = plan_offline_sync(entries, segments, {}, usable, kNow);
    EXPECT_EQ(first.newly_applied, (std::vector<std::string>{"a", "b", "c"}));
    auto stored = apply_changes(entries, first.changes);

    // The ledger is filled from the first plan, as if its client ids had been recorded along with
    // the changes.
    std::set<std::string> ledger(first.newly_applied.begin(), first.newly_applied.end());
    // The replay runs a minute later against the stored result. With every id in the ledger
    // nothing is newly applied, so the planner returns before it paints or compares a timeline.
    auto second = plan_offline_sync(stored, segments, ledger, usable, kNow + 60000);
    EXPECT_TRUE(second.changes.empty());
    EXPECT_TRUE(second.newly_applied.empty());
    // Known ids are still answered as applied, even though they produce no changes.
    EXPECT_EQ(second.applied, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(OfflineSync, AtMostOneEntryRunsAndNothingOverlaps) {
    // Two open spans (the service's and the device's) and overlapping segments.
    std::vector<EntrySpan> entries = {{1, 10, at(400), at(500)}, {2, 20, at(650), std::nullopt}};
    // "x" ends at 650, where entry 2 starts later, and "y" started after "x", so it takes 460-470
    // out of its middle. "z" starts after entry 2 and takes over from 690, leaving only "z"
    // running.
    std::vector<OfflineSegment> segments = {seg("x", 30, 450, 700), seg("y", 40, 460, 470),
                                            seg("z", 50, 690, std::nullopt)};
    auto result =
        apply_changes(entries, plan_offline_sync(entries, segments, {}, usable, kNow).changes);
    int open = 0;
    for (size_t i = 0; i < result.size(); ++i) {
        if (!result[i].end)
            ++open;
        else
            EXPECT_LT(result[i].start, *result[i].end);
        // Touching ends are allowed, since an entry may start at the very instant the previous one
        // stops.
        if (i > 0) {
            EXPECT_LE(*result[i - 1].end, result[i].start);
        }
    }
    EXPECT_EQ(open, 1);
    // "x" is split around "y": its left piece keeps -1 and its right piece gets -4, the first
    // number after the three segments.
    EXPECT_EQ(describe(result),
              "1:10 400-450 -1:30 450-460 -2:40 460-470 -4:30 470-650 2:20 650-690 -3:50 690-…");
}

}  // namespace
}  // namespace orvella
