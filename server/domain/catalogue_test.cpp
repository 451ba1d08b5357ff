/*
 * Runs the activity and area functions against a test database and checks what they return, store
 * and refuse. Test data goes in through the fixture's helpers, which call the real create and
 * update functions, so later steps act on rows made the normal way. Time is a fixed instant handed
 * to the calls, so durations and end times can be compared exactly. Refusals are checked through
 * the JSON body of the thrown ServiceError, where field problems are arrays of messages and
 * "detail" is a plain string.
 */
#include <gtest/gtest.h>

#include <functional>

#include "domain/activities.h"
#include "domain/areas.h"
#include "domain/tracking.h"
#include "tests/test_support.h"
#include "util/error.h"

namespace orvella {
namespace {

using test::at;
namespace json = boost::json;

// Bases are constructed before members, so add_user can already run in the member initializers
// below. GoogleTest builds a new fixture for each test.
struct Catalogue : ::testing::Test, test::DbFixture {
    std::int64_t user = add_user("a@example.com", "Europe/Berlin");
    std::int64_t other = add_user("b@example.com");
    // 12:00 in Berlin, which is two hours ahead of UTC in June.
    Millis now = at("2024-06-10T10:00:00Z");

    // Without a parent the field is left unassigned, so the same input also works as a plain
    // rename in update().
    static ActivityInput named(const std::string& name,
                               std::optional<std::int64_t> parent = std::nullopt) {
        ActivityInput in;
        in.name = name;
        if (parent) in.parent_id = parent;
        return in;
    }
    static ActivityInput folder(const std::string& name) {
        auto in = named(name);
        in.trackable = false;
        return in;
    }
    std::int64_t activity(std::int64_t owner, const ActivityInput& in) {
        return create_activity(*db, owner, in, "UTC", now).id;
    }
    std::int64_t area(std::int64_t owner, const char* name) {
        AreaInput in;
        in.name = name;
        return create_area(*db, owner, in, now).id;
    }
    ActivityUpdate update(std::int64_t owner, std::int64_t id, const ActivityInput& in) {
        return update_activity(*db, owner, id, in, "UTC", now);
    }
    // Runs a step that must throw ServiceError and hands back its body. If the step succeeds, the
    // failure is recorded but the test goes on with an empty object, so a following at() throws as
    // well. Other exception types pass through.
    json::object refusal(const std::function<void()>& f) {
        try {
            f();
        } catch (const ServiceError& e) {
            return e.body();
        }
        ADD_FAILURE() << "not refused";
        return {};
    }
};

TEST_F(Catalogue, AnActivityNeverBecomesItsOwnAncestorOrAnotherUsersChild) {
    auto root = activity(user, folder("Work"));
    auto child = activity(user, named("Projects", root));
    auto grandchild = activity(user, named("Site", child));
    auto foreign = activity(other, named("Theirs"));
    // Root under itself is the shortest cycle; root under grandchild would close the loop Work,
    // Projects, Site, Work.
    for (auto parent : {root, grandchild}) {
        ActivityInput move;
        move.parent_id = parent;
        auto body = refusal([&] { update(user, root, move); });
        EXPECT_EQ(body.at("parent_id").as_array()[0],
                  "An activity cannot be placed under itself or one of its descendants.")
            << parent;
    }
    EXPECT_EQ(refusal([&] { activity(user, named("X", foreign)); }).at("parent_id").as_array()[0],
              "Parent activity not found.");
    // Reordering can change the parent too, so it needs the same cycle check. Here Projects would
    // go under its own child Site, and the error is keyed by the move's field name, new_parent_id.
    auto reorder = refusal([&] {
        reorder_activity(*db, user, ActivityMove{child, 0, grandchild}, "UTC", now);
    });
    EXPECT_TRUE(reorder.contains("new_parent_id"));
    EXPECT_EQ(refusal([&] { update(user, foreign, named("mine")); }).at("detail"), "Not found.");
}

TEST_F(Catalogue, AssignmentsNameDistinctOwnAreasThatSumToAHundred) {
    auto work = area(user, "Work"), health = area(user, "Health"), theirs = area(other, "Theirs");
    auto with_shares = [](std::vector<ShareDraft> shares, bool trackable = true) {
        auto in = named("A");
        in.trackable = trackable;
        in.assignments = std::move(shares);
        return in;
    };
    struct Case {
        std::vector<ShareDraft> shares;
        bool trackable;
        std::string message;
    };
    // Invalid lists still add up to 100 where they can (50 + 50, 101 - 1), so the rule on the
    // total cannot be what refuses them.
    const std::vector<Case> cases = {
        {{{work, 60}, {health, 39}}, true, "Total percentage must equal 100% (current: 99%)"},
        {{{work, 50}, {work, 50}}, true, "Cannot assign the same area multiple times"},
        {{{work, 101}, {health, -1}}, true, "Each percentage must be between 1 and 100"},
        {{{std::nullopt, 100}}, true, "All assignments must have an area selected"},
        {{{work, std::nullopt}}, true, "Each percentage must be between 1 and 100"},
        {{{theirs, 100}}, true, "Area " + std::to_string(theirs) + " does not exist."},
        // The first problem in list order wins, as the form shows one message.
        {{{theirs, 100}, {std::nullopt, 1}},
         true,
         "Area " + std::to_string(theirs) + " does not exist."},
        {{{work, 100}}, false, "Only trackable activities can have area assignments."},
    };
    for (auto& c : cases) {
        auto body = refusal([&] { activity(user, with_shares(c.shares, c.trackable)); });
        EXPECT_EQ(body.at("assignments").as_array()[0], c.message.c_str()) << c.message;
    }

    // Shares come back in the order they were given, not by area.
    auto id = activity(user, with_shares({{health, 66}, {work, 34}}));
    // The activity just created is expected last in the list.
    auto stored = list_activities(*db, user, "UTC", now).back().assignments;
    ASSERT_EQ(stored.size(), 2u);
    // Health was created after Work but given first, so sorting by area id would swap the two.
    EXPECT_EQ(stored[0].area_id, health);
    EXPECT_EQ(stored[0].percentage, 66);
    EXPECT_EQ(stored[1].area_id, work);
    // Turning it into a folder drops its shares.
    ActivityInput to_folder;
    // Only this field is set.
    to_folder.trackable = false;
    auto folder = update(user, id, to_folder);
    EXPECT_TRUE(folder.activity.assignments.empty());
    // Nothing was being tracked, so there is no stopped entry to report.
    EXPECT_FALSE(folder.stopped_entry_id);
}

TEST_F(Catalogue, TurningTheRunningActivityIntoAFolderStopsIt) {
    auto run = activity(user, named("Run"));
    auto started = start_tracking(*db, user, run, now - 600000).started;
    ASSERT_TRUE(started);
    auto renamed = update(user, run, named("Jog"));
    EXPECT_EQ(renamed.activity.name, "Jog");
    // A rename alone must leave the entry running; only the loss of trackable stops it.
    EXPECT_FALSE(renamed.stopped_entry_id);
    ActivityInput to_folder;
    to_folder.trackable = false;
    auto folder = update(user, run, to_folder);
    EXPECT_FALSE(folder.activity.trackable);
    EXPECT_EQ(folder.stopped_entry_id, started->id);
    EXPECT_FALSE(running_entry(*db, user));
    // The entry ends at the time passed to the update, which makes it ten minutes long.
    EXPECT_EQ(find_entry(*db, user, started->id)->end, now);
}

TEST_F(Catalogue, DeleteModesKeepOrEraseHistoryAndChildrenMoveUp) {
    auto parent = activity(user, folder("Sport"));
    auto run = activity(user, named("Run", parent));
    auto swim = activity(user, named("Swim", run));
    // One finished entry, 09:00 to 09:30, then one running since 09:50. The check below counts
    // both.
    start_tracking(*db, user, run, now - 3600000);
    stop_tracking(*db, user, now - 1800000);
    start_tracking(*db, user, run, now - 600000);

    // With entries present, Check refuses and reports how many there are. Run must survive this
    // for the next step to delete it.
    auto check = refusal([&] { delete_activity(*db, user, run, DeleteMode::Check, now); });
    EXPECT_EQ(check.at("time_entry_count").as_int64(), 2);

    auto out = delete_activity(*db, user, run, DeleteMode::KeepEntries, now);
    ASSERT_TRUE(out.stopped_entry_id);
    EXPECT_FALSE(running_entry(*db, user));
    EXPECT_EQ(entries_overlapping(*db, user, 0, now + 1, now).size(), 2u);  // history kept
    auto list = list_activities(*db, user, "UTC", now);
    ASSERT_EQ(list.size(), 2u);  // Run is gone; Swim moved up under Sport
    for (auto& a : list) {
        if (a.id == swim) {
            EXPECT_EQ(a.parent_id, parent);
        }
    }
    // The history stays, but a removed activity can no longer be tracked.
    EXPECT_THROW(start_tracking(*db, user, run, now), ServiceError);

    auto swimming = start_tracking(*db, user, swim, now).started->id;
    // One second later, so the running entry has some length. Force erases it instead of stopping
    // it, so its id comes back as deleted_running_id.
    auto hard = delete_activity(*db, user, swim, DeleteMode::Force, now + 1000);
    EXPECT_EQ(hard.deleted_running_id.value_or(0), swimming);
    EXPECT_FALSE(running_entry(*db, user));
    EXPECT_EQ(db->query_value<std::int64_t>("SELECT COUNT(*) FROM time_entries WHERE activity_id=?",
                                            swim),
              0);
    // Without entries a plain delete removes it at once.
    auto empty = activity(user, named("Empty"));
    delete_activity(*db, user, empty, DeleteMode::Check, now);
    EXPECT_FALSE(find_activity(*db, user, empty, "UTC", now));
}

TEST_F(Catalogue, AnAreaInUseIsNotDeletedAndReorderReportsRebalancing) {
    auto work = area(user, "Work");
    auto code = named("Code");
    code.assignments = std::vector<ShareDraft>{{work, 100}};
    auto a = activity(user, code);
    auto body = refusal([&] { delete_area(*db, user, work, now); });
    EXPECT_EQ(body.at("detail"),
              "This area is in use by 1 activity. Remove it from that activity first.");
    EXPECT_EQ(refusal([&] { delete_area(*db, other, work, now); }).at("detail"), "Not found.");
    // Code has no entries, so Check deletes it, and that frees the area for deletion.
    delete_activity(*db, user, a, DeleteMode::Check, now);
    delete_area(*db, user, work, now);

    std::vector<std::int64_t> ids;
    for (auto* n : {"A", "B", "C", "D"}) ids.push_back(area(user, n));
    // Repeated moves between the same neighbours use up the room between them.
    bool rebalanced = false;
    // D and C take turns at index 1, right behind A: A D B C, then A C D B, then A D C B. The loop
    // ends at the first rebalancing, and twelve moves must be enough to reach it.
    for (int i = 0; i < 12 && !rebalanced; ++i) {
        auto moved = ids[i % 2 == 0 ? 3 : 2];
        rebalanced = reorder_area(*db, user, AreaMove{moved, 1}, now).rebalanced;
    }
    EXPECT_TRUE(rebalanced);
    // Index 3 is the last of four places, so A must end up at the back, also after positions were
    // rebalanced.
    auto r = reorder_area(*db, user, AreaMove{ids[0], 3}, now);
    EXPECT_EQ(r.areas.back().id, ids[0]);
}

TEST_F(Catalogue, TodayTrackedTimeCountsTheProfileDayWithoutTheRunningPart) {
    auto a = activity(user, named("Sleep"));
    // Berlin: local midnight of 10 June is 22:00 UTC on the 9th.
    start_tracking(*db, user, a, at("2024-06-08T10:00:00Z"));
    stop_tracking(*db, user, at("2024-06-08T11:00:00Z"));  // two days before: not today
    // 23:00 to 01:30 in Berlin, so the first hour belongs to the 9th.
    start_tracking(*db, user, a, at("2024-06-09T21:00:00Z"));
    stop_tracking(*db, user, at("2024-06-09T23:30:00Z"));  // 1.5 h fall in the 10th
    start_tracking(*db, user, a, at("2024-06-10T06:00:00Z"));
    stop_tracking(*db, user, at("2024-06-10T06:30:00Z"));
    start_tracking(*db, user, a, at("2024-06-10T09:00:00Z"));  // still running
    auto list = list_activities(*db, user, "Europe/Berlin", now);
    // 90 minutes after midnight plus 30 in the morning; the hour running since 09:00 is left out.
    // With UTC days only the 30 would count.
    EXPECT_EQ(list[0].tracked_today, 120 * 60000);
}

}  // namespace
}  // namespace orvella
