// Undo and redo of catalogue deletions on a real store, on both engines: random day edits mixed
// with deletions of activities (all three modes) and areas, undone in reverse, give back the
// whole catalogue and day exactly (records, shares, tiles, goals, entries, ids); redo deletes
// again; and a change made since blocks the undo or redo without changing anything.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "domain/activities.h"
#include "domain/areas.h"
#include "domain/day_editing_store.h"
#include "domain/edit_log.h"
#include "domain/entry_edits.h"
#include "domain/tiles.h"
#include "domain/tracking.h"
#include "tests/test_support.h"
#include "util/error.h"

namespace orvella {
namespace {

using test::at;

constexpr Millis kMinute = 60000;
const Millis kDay = at("2025-03-10T00:00:00Z");

Millis min(int m) { return kDay + m * kMinute; }

struct CatalogueUndo : ::testing::TestWithParam<Engine> {
    void SetUp() override {
        if (GetParam() == Engine::Postgres && test::postgres_test_url().empty())
            GTEST_SKIP() << "ORVELLA_TEST_DATABASE_URL is not set: PostgreSQL half skipped";
        db = test::open_engine(GetParam(), dir, "catundo");
        migrate(*db);
        user = add_user("a@example.com");
        other = add_user("b@example.com");
    }
    std::int64_t add_user(const std::string& email) {
        return *db->query_value<std::int64_t>(
            "INSERT INTO users(email, email_key, timezone, created_at, updated_at) VALUES (?, ?, "
            "'UTC', 0, 0) RETURNING id",
            email, email);
    }
    std::int64_t area(std::int64_t who, const std::string& name, Millis when = 0) {
        AreaInput in;
        in.name = name;
        in.color = std::optional<std::string>("#22c55e");
        return create_area(*db, who, in, when).id;
    }
    // An activity with shares in the given areas (split evenly) and, when asked, a goal.
    std::int64_t activity(std::int64_t who, const std::string& name,
                          std::optional<std::int64_t> parent, std::vector<std::int64_t> areas = {},
                          bool goal = false, bool trackable = true, Millis when = 0) {
        ActivityInput in;
        in.name = name;
        in.icon = std::optional<std::string>("icon:FaRunning");
        in.icon_color = std::optional<std::string>("#ef4444");
        in.parent_id = parent;
        in.trackable = trackable;
        std::vector<ShareDraft> shares;
        for (size_t i = 0; i < areas.size(); ++i)
            shares.push_back(
                {areas[i], std::int64_t(100 / areas.size() + (i < 100 % areas.size() ? 1 : 0))});
        in.assignments = shares;
        if (goal) in.goal = std::optional<GoalDraft>(GoalDraft{"minimum", "daily", 45, {}, {}});
        return create_activity(*db, who, in, "UTC", when).id;
    }
    // Entries written straight to the store: the starting day, not edits that undo would reach.
    void seed(std::int64_t who, const std::vector<EntrySpan>& spans) {
        Transaction tx(*db);
        store_changes(*db, who, EntryChanges{spans, {}}, min(1000));
        tx.commit();
    }
    // Everything undo must bring back, every column but the write stamps, in a fixed order.
    std::string state(std::int64_t who) {
        std::string out;
        auto add = [&](int columns, const char* sql) {
            auto s = db->statement(sql).with(who);
            while (s.step()) {
                for (int i = 0; i < columns; ++i) out += s.opt_text(i).value_or("null") + "|";
                out += "\n";
            }
            out += "--\n";
        };
        add(10,
            "SELECT id, name, icon, icon_color, parent_id, position, trackable, goal_json, "
            "deleted_at, created_at FROM activities WHERE user_id=? ORDER BY id");
        add(5,
            "SELECT id, name, color, position, created_at FROM areas WHERE user_id=? ORDER BY id");
        // Shares in the order an activity lists them.
        add(3,
            "SELECT aa.activity_id, aa.area_id, aa.percentage FROM activity_areas aa JOIN "
            "activities a ON a.id = aa.activity_id WHERE a.user_id=? ORDER BY aa.activity_id, "
            "aa.rowid");
        add(3,
            "SELECT activity_id, col, row FROM tile_positions WHERE user_id=? ORDER BY "
            "activity_id");
        add(4,
            "SELECT id, activity_id, start_ms, end_ms FROM time_entries WHERE user_id=? ORDER BY "
            "id");
        // And the list as the devices read it.
        for (const auto& a : list_activities(*db, who, "UTC", min(1000))) {
            out += std::to_string(a.id) + ":";
            for (const auto& s : a.assignments)
                out += std::to_string(s.area_id) + "=" + std::to_string(s.percentage) + ",";
            out += " ";
        }
        return out;
    }
    std::int64_t groups() {
        return *db->query_value<std::int64_t>("SELECT COUNT(*) FROM edit_groups WHERE user_id=?",
                                              user);
    }
    std::vector<std::int64_t> ids(const char* sql) {
        return db->query_all(
            sql, [](const Row& r) { return r.int64(0); }, user);
    }
    // 409 with the text the devices show, and everything as it was.
    void expect_conflict(const std::function<void()>& step) {
        test::expect_changed_on_another_device(step, [&] { return state(user); });
    }

    test::TempDir dir;
    std::unique_ptr<Db> db;
    std::int64_t user = 0, other = 0;
};

TEST_P(CatalogueUndo, RandomDeletionsAndEditsUndoneInReverseGiveBackEverythingExactly) {
    std::mt19937 rng(GetParam() == Engine::Postgres ? 99 : 2025);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Millis now = min(1000);
    // A tree of folders and trackable activities with shares, goals and tiles, and a day of
    // entries over them; unused areas, and one that a single activity shares in.
    std::vector<std::int64_t> areas;
    for (const char* name : {"Work", "Health", "Family", "Music", "Spare", "Travel"})
        areas.push_back(area(user, name));
    auto work = activity(user, "Work", std::nullopt, {}, false, false);
    auto code = activity(user, "Code", work, {areas[0]}, true);
    auto review = activity(user, "Review", code, {areas[0], areas[1]});
    auto meet = activity(user, "Meet", work, {areas[0], areas[2]}, true);
    auto sport = activity(user, "Sport", std::nullopt, {}, false, false);
    auto run = activity(user, "Run", sport, {areas[1]}, true);
    auto swim = activity(user, "Swim", sport, {areas[1], areas[2]});
    auto yoga = activity(user, "Yoga", swim, {areas[1]});
    auto sleep = activity(user, "Sleep", std::nullopt, {areas[1]}, true);
    auto cook = activity(user, "Cook", std::nullopt, {areas[2], areas[0], areas[1]});
    auto read = activity(user, "Read", std::nullopt, {areas[3]});
    auto piano = activity(user, "Piano", std::nullopt, {areas[2]}, true);
    auto chess = activity(user, "Chess", piano, {areas[0], areas[2]});
    std::vector<std::int64_t> trackables{code,  review, meet, run,   swim, yoga,
                                         sleep, cook,   read, piano, chess};
    for (const char* name : {"Walk", "Garden", "Paint", "Write"})
        trackables.push_back(activity(user, name, sport, {areas[1], areas[2]}, true));
    TileLayout board;
    for (size_t i = 0; i < trackables.size(); ++i)
        board.positions.push_back({trackables[i], std::int64_t(i % 12), std::int64_t(i / 4)});
    save_tile_positions(*db, user, board);
    std::vector<EntrySpan> day;
    for (int i = 0; i < 36; ++i)
        day.push_back(
            {-1 - i, trackables[size_t(i) % trackables.size()], min(i * 25), min(i * 25 + 20)});
    seed(user, day);
    start_tracking(*db, user, sleep, min(950));
    // Another user's catalogue and day, which nothing may touch.
    auto theirs = activity(other, "Read", std::nullopt, {area(other, "Work")});
    seed(other, {{-1, theirs, min(0), min(500)}});
    auto others = state(other);

    std::vector<std::string> states{state(user)};
    // Every change counts against the log's limit, also those undone and replaced, so the run
    // stays within it and the first state can always be reached again.
    int changes = 0, deletions = 0, area_deletions = 0, attempts = 0;
    while (changes < kEditGroupsKept && ++attempts < 5000) {
        auto live =
            ids("SELECT id FROM activities WHERE user_id=? AND deleted_at IS NULL AND trackable=1 "
                "ORDER BY id");
        auto any_live = ids("SELECT id FROM activities WHERE user_id=? AND deleted_at IS NULL");
        auto entries = ids("SELECT id FROM time_entries WHERE user_id=? ORDER BY id");
        auto area_ids = ids("SELECT id FROM areas WHERE user_id=? ORDER BY id");
        auto one = [&](const std::vector<std::int64_t>& list) {
            return list[size_t(pick(0, int(list.size()) - 1))];
        };
        auto before = groups();
        bool deleting = false, area_deleted = false;
        try {
            // Mostly day edits, so that deletions meet entries that edits made and moved.
            int roll = pick(0, 25);
            int op = roll < 16 ? roll % 5 : std::min(5 + (roll - 16) / 2, 8);
            if (op <= 4 && (live.empty() || entries.empty())) op = 5 + pick(0, 2);
            if (op >= 5 && op <= 7 && any_live.empty()) op = 8;
            if (op == 8 && area_ids.empty()) continue;
            switch (op) {
                case 0: {
                    auto e = *find_entry(*db, user, one(entries));
                    edit_boundary(*db, user, e, pick(0, 1) ? Boundary::Start : Boundary::End,
                                  e.start + pick(-6, 6) * 5 * kMinute, now);
                    break;
                }
                case 1:
                    edit_activity(*db, user, *find_entry(*db, user, one(entries)), one(live), now);
                    break;
                case 2: {
                    auto e = *find_entry(*db, user, one(entries));
                    edit_split(*db, user, e, e.start + pick(1, 15) * kMinute, one(live), now);
                    break;
                }
                case 3: {
                    int from = pick(0, 90) * 10;
                    edit_create(*db, user, one(live), min(from), min(from + pick(1, 6) * 5), now);
                    break;
                }
                case 4:
                    edit_delete(*db, user, one(entries), now);
                    break;
                case 5:
                case 6:
                case 7: {
                    deleting = true;
                    auto mode = op == 5   ? DeleteMode::Check
                                : op == 6 ? DeleteMode::KeepEntries
                                          : DeleteMode::Force;
                    delete_activity(*db, user, one(any_live), mode, now);
                    break;
                }
                default:
                    deleting = area_deleted = true;
                    delete_area(*db, user, one(area_ids), now);
            }
        } catch (const ServiceError&) {
            continue;  // refused: nothing changed
        }
        ASSERT_EQ(state(user) == states.back(), groups() == before)
            << "a change is logged, and only a change";
        if (groups() == before) continue;
        ++changes;
        deletions += deleting;
        area_deletions += area_deleted;
        states.push_back(state(user));
        test::check_entry_invariants(*db, user, now, "step " + std::to_string(states.size()));
        if (pick(0, 2) == 0) {
            undo_edit(*db, user, now);
            ASSERT_EQ(state(user), states[states.size() - 2]) << "undo of the last change";
            // Redone, or left undone for the next change to end what could be redone: the
            // catalogue then lives on for later steps to delete from.
            if (pick(0, 1)) {
                redo_edit(*db, user, now);
                ASSERT_EQ(state(user), states.back()) << "redo after undo";
            } else {
                states.pop_back();
            }
        }
    }
    ASSERT_GE(states.size(), 21u);
    EXPECT_GE(deletions, 5) << "the sequence deleted from the catalogue often enough to tell";
    EXPECT_GE(area_deletions, 1);
    for (size_t i = states.size() - 1; i > 0; --i) {
        undo_edit(*db, user, now);
        ASSERT_EQ(state(user), states[i - 1]) << "undo back to state " << i - 1;
        test::check_entry_invariants(*db, user, now, "undo " + std::to_string(i));
    }
    EXPECT_THROW(undo_edit(*db, user, now), ServiceError);
    for (size_t i = 1; i < states.size(); ++i) {
        redo_edit(*db, user, now);
        ASSERT_EQ(state(user), states[i]) << "redo to state " << i;
    }
    EXPECT_EQ(state(other), others);
}

TEST_P(CatalogueUndo, AForceDeleteComesBackWithItsIdsEntriesTileAndChildrenAndTellsWhatItWas) {
    Millis now = min(600);
    auto health = area(user, "Health");
    auto sport = activity(user, "Sport", std::nullopt, {}, false, false);
    auto run = activity(user, "Run", sport, {health}, true);
    auto sprint = activity(user, "Sprint", run, {health});
    save_tile_positions(*db, user, TileLayout{{{run, 3, 1}, {sprint, 4, 1}}, {}});
    seed(user, {{-1, run, min(0), min(30)}, {-2, sprint, min(30), min(60)}});
    start_tracking(*db, user, run, min(100));
    auto before = state(user);
    auto running = running_entry(*db, user)->id;

    auto out = delete_activity(*db, user, run, DeleteMode::Force, now);
    EXPECT_EQ(out.summary, "Run deleted");
    EXPECT_EQ(out.deleted_running_id, running);
    EXPECT_EQ(find_activity(*db, user, sprint, "UTC", now)->parent_id, sport);

    auto undone = undo_edit(*db, user, now);
    EXPECT_EQ(undone.summary, "Run deleted");
    EXPECT_TRUE(undone.catalogue_changed);
    EXPECT_TRUE(undone.running_touched);
    EXPECT_EQ(undone.entries.size(), 2u);
    EXPECT_EQ(state(user), before);
    EXPECT_EQ(running_entry(*db, user)->id, running);

    auto redone = redo_edit(*db, user, now);
    EXPECT_TRUE(redone.catalogue_changed);
    EXPECT_EQ(redone.removed_entry_ids.size(), 2u);
    EXPECT_FALSE(find_activity(*db, user, run, "UTC", now));
    undo_edit(*db, user, now);
    EXPECT_EQ(state(user), before);

    // An area that only a removed activity still shared in goes, and comes back, with the share.
    auto kept = area(user, "Kept");
    auto old = activity(user, "Old", std::nullopt, {health, kept});
    seed(user, {{-1, old, min(200), min(230)}});
    delete_activity(*db, user, old, DeleteMode::KeepEntries, now);
    auto with_area = state(user);
    EXPECT_EQ(delete_area(*db, user, kept, now), "Kept deleted");
    undone = undo_edit(*db, user, now);
    EXPECT_EQ(undone.summary, "Kept deleted");
    EXPECT_TRUE(undone.catalogue_changed);
    EXPECT_EQ(state(user), with_area);
}

TEST_P(CatalogueUndo, AChangeMadeSinceRefusesTheUndoOrRedoAndChangesNothing) {
    Millis now = min(600);
    // Each case on an account of its own: Run (with a share, a goal, a tile and an entry) and its
    // child Swim, which the deletion of Run moves up.
    std::int64_t health = 0, run = 0, swim = 0;
    struct Case {
        const char* what;
        std::function<void()> change;  // made after the deletion of Run, outside the edit log
        bool redo;                     // the change comes after an undo and refuses the redo
    };
    const std::vector<Case> cases{
        {"an activity of the same name made since",
         [&] { activity(user, "Run", std::nullopt, {}, false, true, now); }, false},
        {"an entry tracked into the time of a restored entry",
         [&] {
             start_tracking(*db, user, swim, min(10));
             stop_tracking(*db, user, min(20));
         },
         false},
        {"the child that moved up renamed",
         [&] {
             ActivityInput in;
             in.name = "Crawl";
             update_activity(*db, user, swim, in, "UTC", now);
         },
         false},
        {"the child that moved up moved again",
         [&] {
             reorder_activity(*db, user, ActivityMove{swim, 0, std::nullopt}, "UTC", now);
         },
         false},
        {"time tracked on it again before the redo",
         [&] { start_tracking(*db, user, run, min(300)); }, true},
        {"a child placed under it before the redo",
         [&] { activity(user, "Sprint", run, {}, false, true, now); }, true},
        {"its tile moved before the redo",
         [&] {
             save_tile_positions(*db, user, TileLayout{{{run, 5, 5}, {swim, 1, 0}}, {}});
         },
         true},
        {"its goal changed before the redo",
         [&] {
             ActivityInput in;
             in.goal.emplace();  // cleared
             update_activity(*db, user, run, in, "UTC", now);
         },
         true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        user = add_user("case" + std::to_string(++n) + "@example.com");
        health = area(user, "Health");
        activity(user, "Top", std::nullopt);
        run = activity(user, "Run", std::nullopt, {health}, true);
        swim = activity(user, "Swim", run, {});
        save_tile_positions(*db, user, TileLayout{{{run, 0, 0}, {swim, 1, 0}}, {}});
        seed(user, {{-1, run, min(0), min(30)}});
        delete_activity(*db, user, run, DeleteMode::Force, now);
        if (c.redo) undo_edit(*db, user, now);
        c.change();
        expect_conflict(
            [&] { c.redo ? (void)redo_edit(*db, user, now) : (void)undo_edit(*db, user, now); });
    }

    // An area: shares given to it since block the redo of its deletion, and an area of the same
    // name made since blocks its undo.
    user = add_user("areas@example.com");
    auto spare = area(user, "Spare");
    swim = activity(user, "Swim", std::nullopt);
    delete_area(*db, user, spare, now);
    undo_edit(*db, user, now);
    ActivityInput shared;
    shared.assignments = std::vector<ShareDraft>{{spare, 100}};
    update_activity(*db, user, swim, shared, "UTC", now);
    expect_conflict([&] { redo_edit(*db, user, now); });
    shared.assignments = std::vector<ShareDraft>{};
    update_activity(*db, user, swim, shared, "UTC", now);
    redo_edit(*db, user, now);
    area(user, "Spare", now);
    expect_conflict([&] { undo_edit(*db, user, now); });
}

TEST_P(CatalogueUndo, ARemovalThatKeptTheHistoryComesBackRunningAsItWas) {
    Millis now = min(600);
    auto read = activity(user, "Read", std::nullopt, {}, true);
    start_tracking(*db, user, read, min(100));
    auto before = state(user);
    auto out = delete_activity(*db, user, read, DeleteMode::KeepEntries, now);
    EXPECT_EQ(out.summary, "Read removed (history kept)");
    EXPECT_FALSE(running_entry(*db, user));
    auto undone = undo_edit(*db, user, now);
    EXPECT_TRUE(undone.running_touched);
    EXPECT_EQ(state(user), before);
    EXPECT_TRUE(running_entry(*db, user));
    // Something else started meanwhile: the entry cannot run again beside it.
    redo_edit(*db, user, now);
    auto cook = activity(user, "Cook", std::nullopt);
    start_tracking(*db, user, cook, now);
    expect_conflict([&] { undo_edit(*db, user, now + kMinute); });
}

INSTANTIATE_TEST_SUITE_P(Engines, CatalogueUndo,
                         ::testing::Values(Engine::Sqlite, Engine::Postgres), test::engine_name);

}  // namespace
}  // namespace orvella
