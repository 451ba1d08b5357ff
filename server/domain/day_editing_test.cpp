/*
 * Checks the day edits as plain functions over a list of entries, with no database behind them. An
 * edit runs on a small day, its changes are applied to a copy of that day, and the outcome is
 * compared as one line of text, so an entry that should have stayed untouched is checked along
 * with the edited one. Times are written as minutes after midnight and become milliseconds through
 * at(). Many cases share kDay and kNow, so changing either means working out the expected texts of
 * several tests again.
 */
#include "domain/day_editing.h"

#include <gtest/gtest.h>

#include "util/error.h"

namespace orvella {
namespace {

// Must stay above kDay and kNow: they are built through at(), which reads this value, and globals
// of one source file are initialised from top to bottom.
const Millis kBase = *parse_iso("2025-03-10T00:00:00Z");
// Minutes after midnight of the test day.
Millis at(int minutes) { return kBase + Millis(minutes) * 60000; }
// Two entries touch when the `to` of one equals the `from` of the next, as 600 does for the first
// two entries of kDay.
EntrySpan closed(std::int64_t id, std::int64_t activity, int from, int to) {
    return {id, activity, at(from), at(to)};
}
EntrySpan running(std::int64_t id, std::int64_t activity, int from) {
    return {id, activity, at(from), std::nullopt};
}

// "id:activity from-to" per entry, in time order; running entries end in "…".
std::string describe(const std::vector<EntrySpan>& entries) {
    std::string out;
    for (const auto& e : entries) {
        if (!out.empty()) out += " ";
        // Whole minutes only: the division drops the rest, so a start 30 seconds after 540 would
        // still read 540. Entries are printed in the order given, so the expected texts also pin
        // the order apply_changes returns.
        out += std::to_string(e.id) + ":" + std::to_string(e.activity_id) + " " +
               std::to_string((e.start - kBase) / 60000) + "-" +
               (e.end ? std::to_string((*e.end - kBase) / 60000) : "…");
    }
    return out;
}

// apply_changes takes its list by value, so `before` stays intact and the shared day can serve the
// next case.
std::string after(const std::vector<EntrySpan>& before, const EntryChanges& changes) {
    return describe(apply_changes(before, changes));
}

// 9:00-10:00 A, 10:00-11:00 B (touching), 11:30-12:00 C, 12:30-… D running; now is 13:00.
const std::vector<EntrySpan> kDay = {closed(1, 10, 540, 600), closed(2, 20, 600, 660),
                                     closed(3, 30, 690, 720), running(4, 40, 750)};
// Thirty minutes into the running entry, which leaves room to cut it at 760 or 770 without
// reaching the future.
const Millis kNow = at(780);

TEST(DayEditing, AdjustBoundary) {
    struct Case {
        const char* name;
        std::int64_t id;
        Boundary boundary;
        int minutes;
        const char* result;
        // Compared as a vector, so the order of the ids counts too.
        std::vector<std::int64_t> removed;
    };
    // An edge shared with a neighbour moves for both: pulling the end of entry 1 from 600 to 570
    // makes entry 2 start at 570. Without contact a gap stays, as when entry 3 starts at 700
    // instead of 690 while entry 2 still ends at 660. A requested end of 900 is cut to now, 780,
    // and the running entry then starts there.
    const Case cases[] = {
        {"end into a gap",
         3,
         Boundary::End,
         740,
         "1:10 540-600 2:20 600-660 3:30 690-740 4:40 750-…",
         {}},
        {"shared end moves the neighbour",
         1,
         Boundary::End,
         570,
         "1:10 540-570 2:20 570-660 3:30 690-720 4:40 750-…",
         {}},
        {"shared end later trims the neighbour",
         1,
         Boundary::End,
         630,
         "1:10 540-630 2:20 630-660 3:30 690-720 4:40 750-…",
         {}},
        {"end over whole entries removes them",
         1,
         Boundary::End,
         700,
         "1:10 540-700 3:30 700-720 4:40 750-…",
         {2}},
        {"end over the running entry only trims its start",
         3,
         Boundary::End,
         770,
         "1:10 540-600 2:20 600-660 3:30 690-770 4:40 770-…",
         {}},
        {"end never passes now",
         3,
         Boundary::End,
         900,
         "1:10 540-600 2:20 600-660 3:30 690-780 4:40 780-…",
         {}},
        {"start earlier over a gap",
         3,
         Boundary::Start,
         670,
         "1:10 540-600 2:20 600-660 3:30 670-720 4:40 750-…",
         {}},
        {"shared start later extends the neighbour",
         2,
         Boundary::Start,
         620,
         "1:10 540-620 2:20 620-660 3:30 690-720 4:40 750-…",
         {}},
        {"start earlier over several entries",
         4,
         Boundary::Start,
         550,
         "1:10 540-550 4:40 550-…",
         {2, 3}},
        {"start inward leaves a gap",
         3,
         Boundary::Start,
         700,
         "1:10 540-600 2:20 600-660 3:30 700-720 4:40 750-…",
         {}},
    };
    for (const auto& c : cases) {
        auto out = adjust_boundary(kDay, c.id, c.boundary, at(c.minutes), kNow);
        EXPECT_EQ(after(kDay, out.changes), c.result) << c.name;
        EXPECT_EQ(out.removed_ids, c.removed) << c.name;
        EXPECT_EQ(out.entry.id, c.id) << c.name;
    }
}

TEST(DayEditing, AdjustReportsTheNeighbour) {
    auto out = adjust_boundary(kDay, 1, Boundary::End, at(630), kNow);
    ASSERT_TRUE(out.adjacent);
    EXPECT_EQ(out.adjacent->id, 2);
    EXPECT_EQ(out.adjacent->start, at(630));
    // Entry 3 grows from 720 to 740 and stops short of the running entry at 750, so no neighbour
    // is reported.
    EXPECT_FALSE(adjust_boundary(kDay, 3, Boundary::End, at(740), kNow).adjacent);
}

TEST(DayEditing, AdjustRefusals) {
    // Entry 4 is still running and has no end to move.
    EXPECT_THROW(adjust_boundary(kDay, 4, Boundary::End, at(770), kNow), ServiceError);
    // 690 is the entry's own start and, on the next line, 720 its own end: a boundary may not meet
    // the opposite one, since nothing would be left between them.
    EXPECT_THROW(adjust_boundary(kDay, 3, Boundary::End, at(690), kNow), ServiceError);
    EXPECT_THROW(adjust_boundary(kDay, 3, Boundary::Start, at(720), kNow), ServiceError);
    EXPECT_THROW(adjust_boundary(kDay, 99, Boundary::Start, at(700), kNow), ServiceError);
}

TEST(DayEditing, ReplaceActivityMergesTouchingEntriesOfTheNewActivity) {
    struct Case {
        const char* name;
        std::vector<EntrySpan> entries;
        std::int64_t id;
        std::int64_t activity;
        const char* result;
        std::int64_t entry;
        std::vector<std::int64_t> merged;
    };
    // The edited entry keeps its id and absorbs its neighbours, even a running one: in the last
    // case entry 2 takes 0-60 and the open span from 120, so ids 1 and 3 go and entry 2 is the one
    // that runs.
    const Case cases[] = {
        {"no neighbour of that activity",
         kDay,
         3,
         50,
         "1:10 540-600 2:20 600-660 3:50 690-720 4:40 750-…",
         3,
         {}},
        {"joins the touching one before",
         kDay,
         2,
         10,
         "2:10 540-660 3:30 690-720 4:40 750-…",
         2,
         {1}},
        {"a gap is not touching",
         kDay,
         3,
         20,
         "1:10 540-600 2:20 600-660 3:20 690-720 4:40 750-…",
         3,
         {}},
        {"both sides and the running one",
         {closed(1, 10, 0, 60), closed(2, 20, 60, 120), running(3, 10, 120)},
         2,
         10,
         "2:10 0-…",
         2,
         {1, 3}},
    };
    for (const auto& c : cases) {
        auto out = replace_activity(c.entries, c.id, c.activity);
        EXPECT_EQ(after(c.entries, out.changes), c.result) << c.name;
        EXPECT_EQ(out.entry.id, c.entry) << c.name;
        EXPECT_EQ(out.merged_entry_ids, c.merged) << c.name;
    }
}

TEST(DayEditing, SplitCoversExactlyTheOriginal) {
    auto out = split_entry(kDay, 2, at(630), 70, kNow);
    // The first half keeps id 2 and the second gets the temporary id -1; both meet at 630, so
    // 600-660 stays covered without a gap.
    EXPECT_EQ(after(kDay, out.changes),
              "1:10 540-600 2:20 600-630 -1:70 630-660 3:30 690-720 4:40 750-…");
    EXPECT_EQ(out.first.id, 2);
    EXPECT_EQ(out.second.activity_id, 70);

    auto run = split_entry(kDay, 4, at(770), 70, kNow);
    EXPECT_EQ(*run.first.end, at(770));
    EXPECT_FALSE(run.second.end);  // the second half keeps running

    // 600 and 660 are the edges of entry 2, where one half would be empty; 500 lies before it.
    for (int minute : {600, 660, 500})
        EXPECT_THROW(split_entry(kDay, 2, at(minute), 70, kNow), ServiceError) << minute;
    // A running entry has no end to limit the split, so now does: one millisecond later is already
    // refused.
    EXPECT_THROW(split_entry(kDay, 4, kNow + 1, 70, kNow), ServiceError);
}

TEST(DayEditing, CreateEntryWinsOverWhatItCovers) {
    struct Case {
        const char* name;
        std::int64_t activity;
        int from;
        int to;
        const char* result;
        // The id that covers the new time afterwards: -1 for a new entry, or 4 where the running
        // entry takes it in.
        std::int64_t entry;
        std::vector<std::int64_t> gone;
    };
    // The new entry gets -1 and a cut-off remainder -2, even when that remainder is earlier.
    // Cutting 610-620 out of entry 2 leaves id 2 on 600-610 and -2 on 620-660. Cutting 760-770 out
    // of the running entry 4 does the reverse: id 4 stays on the open part from 770, and 750-760
    // becomes -2.
    const Case cases[] = {
        {"into a gap",
         50,
         665,
         685,
         "1:10 540-600 2:20 600-660 -1:50 665-685 3:30 690-720 4:40 750-…",
         -1,
         {}},
        {"trims both sides",
         50,
         630,
         700,
         "1:10 540-600 2:20 600-630 -1:50 630-700 3:30 700-720 4:40 750-…",
         -1,
         {}},
        {"covers whole entries", 50, 530, 725, "-1:50 530-725 4:40 750-…", -1, {1, 2, 3}},
        {"inside one entry cuts it in two",
         50,
         610,
         620,
         "1:10 540-600 2:20 600-610 -1:50 610-620 -2:20 620-660 3:30 690-720 4:40 750-…",
         -1,
         {}},
        {"touching the same activity merges",
         20,
         660,
         680,
         "1:10 540-600 -1:20 600-680 3:30 690-720 4:40 750-…",
         -1,
         {2}},
        {"joins the running entry of its activity",
         40,
         725,
         750,
         "1:10 540-600 2:20 600-660 3:30 690-720 4:40 725-…",
         4,
         {}},
        {"over part of the running entry",
         50,
         760,
         770,
         "1:10 540-600 2:20 600-660 3:30 690-720 -2:40 750-760 -1:50 760-770 4:40 770-…",
         -1,
         {}},
    };
    for (const auto& c : cases) {
        auto out = create_entry(kDay, c.activity, at(c.from), at(c.to), kNow);
        EXPECT_EQ(after(kDay, out.changes), c.result) << c.name;
        EXPECT_EQ(out.entry.id, c.entry) << c.name;
        EXPECT_EQ(out.merged_entry_ids, c.gone) << c.name;
    }
}

// A start stopped within its own millisecond leaves an entry of no length; an edit elsewhere
// must neither report it gone nor delete it.
TEST(DayEditing, AnEntryOfNoLengthOutlivesEditsThatDoNotCoverIt) {
    const std::vector<EntrySpan> day = {closed(1, 10, 540, 600), closed(2, 20, 600, 660),
                                        closed(5, 50, 700, 700)};
    auto created = create_entry(day, 60, at(665), at(685), kNow);
    EXPECT_EQ(created.merged_entry_ids, std::vector<std::int64_t>{});
    EXPECT_EQ(after(day, created.changes), "1:10 540-600 2:20 600-660 -1:60 665-685 5:50 700-700");
    // Here 690-710 does cover the instant 700, so entry 5 is reported gone.
    EXPECT_EQ(create_entry(day, 60, at(690), at(710), kNow).merged_entry_ids,
              std::vector<std::int64_t>{5});
    auto moved = adjust_boundary(day, 1, Boundary::End, at(590), kNow);
    EXPECT_TRUE(moved.removed_ids.empty());
    EXPECT_EQ(after(day, moved.changes), "1:10 540-590 2:20 590-660 5:50 700-700");
}

TEST(DayEditing, CreateEntryRefusals) {
    struct Case {
        int from;
        // In milliseconds, unlike `from`, so that a case can end one second after now.
        Millis to;
        const char* message;
    };
    const Case cases[] = {{700, at(700), "End must be after start"},
                          {700, at(650), "End must be after start"},
                          {770, kNow + 1000, "End time cannot be in the future"}};
    // Caught by hand because EXPECT_THROW checks the type alone, while these cases must also tell
    // the two messages apart. ADD_FAILURE is reached only when nothing was thrown.
    for (const auto& c : cases) {
        try {
            create_entry(kDay, 50, at(c.from), c.to, kNow);
            ADD_FAILURE() << c.message;
        } catch (const ServiceError& e) {
            EXPECT_EQ(e.body().at("detail").as_string(), c.message);
        }
    }
}

}  // namespace
}  // namespace orvella
