// Undo and redo of day edits on a real store, on both engines: random edits undone in reverse
// give back every state exactly (ids included), redo gives back the edit, and a row changed
// since blocks the undo without changing anything.
#include "domain/edit_log.h"

#include <gtest/gtest.h>

#include <random>

#include "domain/day_editing_store.h"
#include "domain/entry_edits.h"
#include "domain/tracking.h"
#include "tests/test_support.h"
#include "util/error.h"

namespace orvella {
namespace {

using test::at;

// Drives undo_edit and redo_edit through the same calls that log the edits, each test on a
// database that SetUp opens and migrates. The fixture holds two users with their activities. Tests
// render a user's day as text with state() and compare it around a step, so ids, activities and
// times are checked in one comparison. Times are minutes after kDay, and `now` is passed to each
// call instead of read from a clock, which keeps the age limits exact.
constexpr Millis kMinute = 60000;
const Millis kDay = at("2025-03-10T00:00:00Z");

struct EditLog : ::testing::TestWithParam<Engine> {
    void SetUp() override {
        // Skipping here returns before `db` is opened, and gtest then leaves out the test body,
        // which would dereference it.
        if (GetParam() == Engine::Postgres && test::postgres_test_url().empty())
            GTEST_SKIP() << "ORVELLA_TEST_DATABASE_URL is not set: PostgreSQL half skipped";
        db = test::open_engine(GetParam(), dir, "editlog");
        migrate(*db);
        user = add_user("a@example.com");
        other = add_user("b@example.com");
        // The order matters: tests pick activities by index, and the expected summaries rely on 0
        // being Sleep, 1 Running and 2 Cooking.
        for (const char* name : {"Sleep", "Running", "Cooking"})
            acts.push_back(test::add_activity(*db, user, name));
        other_activity = test::add_activity(*db, other, "Reading");
    }
    std::int64_t add_user(const std::string& email) {
        return *db->query_value<std::int64_t>(
            "INSERT INTO users(email, email_key, timezone, created_at, updated_at) VALUES (?, ?, "
            "'UTC', 0, 0) RETURNING id",
            email, email);
    }
    // Every entry of the user as id/activity/start/end, in time order.
    std::string state(std::int64_t who) {
        // Entry 7 of activity 2 from 03:30 to 04:10 reads "7/2/210-250 ", and "7/2/210-run " while
        // running. The division drops anything below a minute, so entries in these tests start and
        // end on whole minutes.
        std::string out;
        for (const auto& e : load_spans(*db, who, 0, Timeline::kOpenEnd - 1))
            out += std::to_string(e.id) + "/" + std::to_string(e.activity_id) + "/" +
                   std::to_string((e.start - kDay) / kMinute) + "-" +
                   (e.end ? std::to_string((*e.end - kDay) / kMinute) : "run") + " ";
        return out;
    }
    // The id must be one of this user's stored entries, since the optional is dereferenced
    // unchecked.
    EntryRow entry(std::int64_t id) { return *find_entry(*db, user, id); }
    // Counts undo and redo groups as well as edits.
    std::int64_t groups() {
        return *db->query_value<std::int64_t>("SELECT COUNT(*) FROM edit_groups WHERE user_id=?",
                                              user);
    }
    Millis min(int m) { return kDay + m * kMinute; }
    // 409 with the text the devices show, and the user's entries as they were.
    void expect_conflict(const std::function<void()>& step) {
        test::expect_changed_on_another_device(step, [&] { return state(user); });
    }

    // Declared before `db` because members are destroyed in reverse order: the database closes
    // while its directory still exists.
    test::TempDir dir;
    std::unique_ptr<Db> db;
    std::int64_t user = 0, other = 0, other_activity = 0;
    std::vector<std::int64_t> acts;
};

TEST_P(EditLog, RandomEditsUndoneInReverseGiveBackEveryStateExactly) {
    // Fixed seeds make a failing sequence repeatable, and each engine gets a different one.
    std::mt19937 rng(GetParam() == Engine::Postgres ? 7 : 1234);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Millis now = min(600);
    // Another user's entries, which no undo may touch.
    edit_create(*db, other, other_activity, min(0), min(500), now);
    auto others = state(other);
    // A running entry the edits may cut, move and split.
    start_tracking(*db, user, acts[0], min(400));
    // states[i] is the day after i logged edits, so 41 states mean 40 edits. That stays below
    // kEditGroupsKept, or the oldest could not be undone at the end.
    std::vector<std::string> states{state(user)};
    int attempts = 0;
    // The cap on attempts ends the loop when too many edits are refused or change nothing; the
    // size check after it then fails instead of the test hanging.
    while (states.size() < 41 && ++attempts < 2000) {
        auto spans = load_spans(*db, user, 0, Timeline::kOpenEnd - 1);
        auto activity = acts[size_t(pick(0, 2))];
        auto before = groups();
        try {
            // An empty day has nothing to alter, so only a create is possible, and the blank
            // target below goes unused.
            int op = spans.empty() ? 3 : pick(0, 4);
            const auto& target =
                spans.empty() ? EntrySpan{} : spans[size_t(pick(0, int(spans.size()) - 1))];
            switch (op) {
                case 0:
                    edit_boundary(*db, user, entry(target.id),
                                  pick(0, 1) ? Boundary::Start : Boundary::End,
                                  min(pick(0, 60) * 10), now);
                    break;
                case 1:
                    edit_activity(*db, user, entry(target.id), activity, now);
                    break;
                case 2:
                    // The point may fall past the end of a short entry: a created one can last
                    // only 5 minutes, while the offset goes up to 50.
                    edit_split(*db, user, entry(target.id), target.start + pick(1, 50) * kMinute,
                               activity, now);
                    break;
                case 3: {
                    // Starts reach 580 and lengths 60, so a new entry may end at 640, after `now`
                    // at 600.
                    int from = pick(0, 58) * 10;
                    edit_create(*db, user, activity, min(from), min(from + pick(1, 12) * 5), now);
                    break;
                }
                default:
                    edit_delete(*db, user, target.id, now);
            }
        } catch (const ServiceError&) {
            continue;  // an edit the rules refuse changes nothing
        }
        // Compares two truths: the day is unchanged exactly when no group was added.
        ASSERT_EQ(state(user) == states.back(), groups() == before)
            << "an edit that changed the day is logged, one that did not is not";
        if (groups() == before) continue;
        states.push_back(state(user));
        test::check_entry_invariants(*db, user, now, states.back());
        // About one edit in four is undone and redone at once, so the walk back below also undoes
        // edits that were already redone.
        if (pick(0, 3) == 0) {
            undo_edit(*db, user, now);
            ASSERT_EQ(state(user), states[states.size() - 2]) << "undo of the last edit";
            redo_edit(*db, user, now);
            ASSERT_EQ(state(user), states.back()) << "redo after undo";
        }
    }
    ASSERT_EQ(states.size(), 41u);
    for (size_t i = states.size() - 1; i > 0; --i) {
        undo_edit(*db, user, now);
        ASSERT_EQ(state(user), states[i - 1]) << "undo back to state " << i - 1;
        test::check_entry_invariants(*db, user, now, states[i - 1]);
    }
    // Only the tracking started before the first edit is left, and that is no edit to undo.
    EXPECT_THROW(undo_edit(*db, user, now), ServiceError);
    // Redo walks forward again to the last edit.
    for (size_t i = 1; i < states.size(); ++i) {
        // The edit undone last, the oldest, is redone first.
        redo_edit(*db, user, now);
        ASSERT_EQ(state(user), states[i]) << "redo to state " << i;
    }
    EXPECT_THROW(redo_edit(*db, user, now), ServiceError);
    EXPECT_EQ(state(other), others);
}

TEST_P(EditLog, AnUndoAfterARowChangedElsewhereIsRefusedAndChangesNothing) {
    Millis now = min(600);
    // Sleep 00:00-03:30, Running 03:30-04:10; Cooking 03:00-03:45 trims both.
    auto sleep = edit_create(*db, user, acts[0], min(0), min(210), now).entry.id;
    auto running = edit_create(*db, user, acts[1], min(210), min(250), now).entry.id;
    auto before = state(user);
    auto cooking = edit_create(*db, user, acts[2], min(180), min(225), now).entry.id;
    auto summary = db->query_value<std::string>(
        "SELECT summary FROM edit_groups WHERE user_id=? ORDER BY id DESC LIMIT 1", user);
    // Sleep keeps its start and now ends at 180, hence "shortened"; Running starts at 225 instead
    // of 210, hence "moved".
    EXPECT_EQ(summary, "Cooking added, Sleep shortened, Running moved");
    auto undone = undo_edit(*db, user, now);
    EXPECT_EQ(undone.summary, "Cooking added, Sleep shortened, Running moved");
    // Only the created entry is removed; the trimmed ones get their old times back under their own
    // ids.
    EXPECT_EQ(undone.removed_entry_ids, std::vector<std::int64_t>{cooking});
    EXPECT_EQ(state(user), before);
    redo_edit(*db, user, now);

    // The running entry the split made is stopped on another device.
    start_tracking(*db, user, acts[0], min(300));
    auto run = running_entry(*db, user)->id;
    edit_split(*db, user, entry(run), min(320), acts[1], now);
    // This changes the end of a row the split wrote, so it no longer matches what the log holds
    // for it.
    stop_tracking(*db, user, now + kMinute);
    expect_conflict([&] { undo_edit(*db, user, now + 2 * kMinute); });

    // A deleted entry whose time another device filled meanwhile stays deleted.
    edit_delete(*db, user, sleep, now);
    Transaction tx(*db);
    // Stored without going through edit_create, so the deletion stays the newest edit and is what
    // the undo picks. The new entry, 60 to 90, lies inside the time Sleep held.
    store_changes(*db, user, EntryChanges{{{-1, acts[2], min(60), min(90)}}, {}}, now);
    tx.commit();
    expect_conflict([&] { undo_edit(*db, user, now); });
    EXPECT_FALSE(find_entry(*db, user, sleep));
    (void)running;
}

TEST_P(EditLog, ARestoredEntryKeepsItsIdAndNewEntriesNeverTakeAnOldOne) {
    Millis now = min(600);
    auto first = edit_create(*db, user, acts[0], min(0), min(30), now).entry.id;
    auto second = edit_create(*db, user, acts[1], min(60), min(90), now).entry.id;
    edit_delete(*db, user, second, now);
    undo_edit(*db, user, now);
    EXPECT_EQ(find_entry(*db, user, second)->start, min(60));
    auto third = edit_create(*db, user, acts[2], min(120), min(150), now).entry.id;
    EXPECT_GT(third, second);
    EXPECT_GT(second, first);
    // A new edit ends what could be redone.
    undo_edit(*db, user, now);
    // 200 to 210 leaves the undone entry's 120 to 150 free, so the refusal below comes from the
    // newer edit and not from an overlap.
    edit_create(*db, user, acts[2], min(200), min(210), now);
    EXPECT_THROW(redo_edit(*db, user, now), ServiceError);
}

TEST_P(EditLog, KeepsTheLastFiftyEditsAndNoneOlderThanThirtyDays) {
    Millis now = min(24 * 60);
    // Each entry takes 5 minutes of its own 10-minute slot, so no create trims another entry.
    for (int i = 0; i < kEditGroupsKept + 5; ++i)
        edit_create(*db, user, acts[size_t(i % 3)], min(i * 10), min(i * 10 + 5), now);
    for (int i = 0; i < kEditGroupsKept; ++i) undo_edit(*db, user, now);
    try {
        undo_edit(*db, user, now);
        ADD_FAILURE() << "a 51st undo";
    } catch (const ServiceError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
    }
    // The five oldest edits lost their groups, not their entries, so those entries remain.
    EXPECT_EQ(load_spans(*db, user, 0, Timeline::kOpenEnd - 1).size(), 5u);
    // An edit of long ago can no longer be undone, and its rows are gone.
    redo_edit(*db, user, now);
    // The redo above left one edit applied, so its age alone, one millisecond past the limit,
    // makes the undo fail.
    EXPECT_THROW(undo_edit(*db, user, now + kEditGroupsKeptMs + 1), ServiceError);
    edit_create(*db, user, acts[0], min(1000), min(1001), now + kEditGroupsKeptMs + 1);
    // Making the new edit removed the expired groups, undos and redos included.
    EXPECT_EQ(groups(), 1);
    // Counts the whole table: `other` made no edits here, and the new entry touches no neighbour,
    // so it has one image.
    EXPECT_EQ(*db->query_value<std::int64_t>("SELECT COUNT(*) FROM edit_rows"), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, EditLog, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         test::engine_name);

}  // namespace
}  // namespace orvella
