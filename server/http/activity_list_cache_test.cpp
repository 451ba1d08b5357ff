/*
 * Holds the cached JSON of a user's activity list against one built straight from the database.
 * The writes go through the domain functions, which are never handed a cache, so a cache has to
 * notice by itself that its copy is out of date. One test walks through a long chain of writes and
 * compares after each; the others delete an account and its list, and squeeze several users into
 * caches with little room. The steps of the chain share ids and a clock, so they depend on their
 * order.
 */
#include <gtest/gtest.h>

#include <functional>

#include "domain/accounts.h"
#include "domain/activities.h"
#include "domain/areas.h"
#include "domain/entries.h"
#include "domain/entry_edits.h"
#include "domain/offline_ledger.h"
#include "domain/tracking.h"
#include "http/catalogue_json.h"
#include "tests/test_support.h"

namespace orvella {
namespace {

using test::at;

// Each write the service can make, one after another; after each, the kept list must answer
// exactly what a list written from scratch answers. Catalogue writes all happen within the same
// millisecond, as a burst of requests in one commit does.
struct ActivityListCacheTest : ::testing::Test, test::DbFixture {
    std::int64_t user = add_user("a@example.com", "Europe/Berlin");
    const char* zone = "Europe/Berlin";
    Millis frozen = at("2024-06-10T10:00:00Z");
    // Starts level with frozen, then moves on through later(). Tracking and entry edits are
    // stamped with it, and the lists are asked for at this instant.
    Millis clock = frozen;
    ActivityListCache cache{8, 1 << 20};
    // A second service on the same database: it never sees the writes made through the first.
    ActivityListCache elsewhere{8, 1 << 20};

    // The yardstick: it goes around both caches and reads at the current clock, so it must be
    // called after the write it is to reflect.
    std::string fresh() { return activities_json(list_activities(*db, user, zone, clock)); }
    std::int64_t area(const char* name) {
        AreaInput in;
        in.name = name;
        return create_area(*db, user, in, frozen).id;
    }
    ActivityInput named(const std::string& name) {
        ActivityInput in;
        in.name = name;
        return in;
    }
    std::int64_t activity(const ActivityInput& in) {
        return create_activity(*db, user, in, zone, frozen).id;
    }
    void update(std::int64_t id, const ActivityInput& in) {
        update_activity(*db, user, id, in, zone, frozen);
    }
    // Reads the row again at each call, because earlier steps move its times. The id must belong
    // to an existing entry of the user, since the result is dereferenced.
    EntryRow entry(std::int64_t id) { return *find_entry(*db, user, id); }
    // Moves the shared clock as well as returning it, so two calls give two instants: later(1)
    // adds 60,000 ms each time.
    Millis later(int minutes) { return clock += minutes * 60000; }
};

TEST_F(ActivityListCacheTest, EveryWriteIsSeenByTheNextAnswer) {
    auto work = area("Work"), health = area("Health"), spare = area("Spare");
    // The steps capture these by reference and fill them in as they run. A step that uses b or
    // entry_id therefore relies on an earlier one having set it.
    std::int64_t a = 0, b = 0, c = 0, folder = 0, entry_id = 0;
    struct Step {
        const char* name;
        std::function<void()> write;
        bool changes;  // whether the answer must differ from the one before
    };
    const std::vector<Step> steps = {
        {"nothing yet", [] {}, false},
        {"create", [&] { a = activity(named("Read")); }, true},
        {"create with shares and a goal",
         [&] {
             auto in = named("Run");
             in.assignments = std::vector<ShareDraft>{{work, 60}, {health, 40}};
             GoalDraft goal;
             goal.goal_type = "minimum";
             goal.period_type = "daily";
             goal.target_minutes = 30;
             in.goal = std::optional<GoalDraft>(goal);
             b = activity(in);
         },
         true},
        {"create a third", [&] { c = activity(named("Cook")); }, true},
        {"rename", [&] { update(a, named("Study")); }, true},
        {"rename back within the same millisecond", [&] { update(a, named("Read")); }, true},
        {"change shares only",
         [&] {
             // The percentages stay at 60 and 40 and only their order is swapped, so the answer
             // has to differ by the order of the shares alone.
             ActivityInput in;
             in.assignments = std::vector<ShareDraft>{{health, 40}, {work, 60}};
             update(b, in);
         },
         true},
        {"clear the goal",
         [&] {
             // The goal is an optional within an optional. Calling emplace() with no argument sets
             // the outer one and leaves the inner one empty, which asks for the goal to be
             // removed; an outer one left unset carries no change.
             ActivityInput in;
             in.goal.emplace();
             update(b, in);
         },
         true},
        {"icon",
         [&] {
             ActivityInput in;
             in.icon = std::optional<std::string>("icon:book");
             in.icon_color = std::optional<std::string>("#3b82f6");
             update(c, in);
         },
         true},
        {"move first, shifting its siblings",
         [&] {
             reorder_activity(*db, user, ActivityMove{c, 0, std::nullopt}, zone, frozen);
         },
         true},
        {"move under a folder",
         [&] {
             auto in = named("Home");
             in.trackable = false;
             folder = activity(in);
             reorder_activity(*db, user, ActivityMove{c, 0, folder}, zone, frozen);
         },
         true},
        {"start", [&] { entry_id = start_tracking(*db, user, a, later(1)).started->id; }, false},
        {"stop", [&] { stop_tracking(*db, user, later(30)); }, true},
        {"switch twice",
         [&] {
             // The switch ends b after 20 minutes and leaves a running. The stopped entry is the
             // one kept in entry_id, for the edits that follow to work on.
             start_tracking(*db, user, b, later(1));
             entry_id = switch_tracking(*db, user, a, later(20)).stopped->id;
         },
         true},
        {"move a boundary",
         [&] {
             // Moving the start 60,000 ms later shortens the entry from 20 minutes to 19.
             edit_boundary(*db, user, entry(entry_id), Boundary::Start,
                           entry(entry_id).start + 60000, later(1));
         },
         true},
        {"replace the activity", [&] { edit_activity(*db, user, entry(entry_id), c, later(1)); },
         true},
        {"split",
         [&] {
             // The cut falls 300,000 ms, or 5 minutes, into the 19 minutes that remain, so both
             // parts have some length.
             auto e = entry(entry_id);
             edit_split(*db, user, e, e.start + 300000, b, later(1));
         },
         true},
        {"add an entry",
         [&] {
             edit_create(*db, user, b, at("2024-06-10T07:00:00Z"), at("2024-06-10T07:45:00Z"),
                         later(1));
         },
         true},
        {"sync from a device",
         [&] {
             OfflineJournal journal;
             // Ends at 06:50, ahead of the entry that the step before added from 07:00 to 07:45,
             // so the two do not overlap.
             journal.closed.push_back(OfflineSegment{
                 "s1", std::nullopt, c, at("2024-06-10T06:00:00Z"), at("2024-06-10T06:50:00Z")});
             sync_offline(*db, user, journal, later(1));
         },
         true},
        {"delete an entry", [&] { delete_entry(*db, user, entry_id); }, true},
        {"turn the running activity into a folder",
         [&] {
             // Stops whatever is running and starts a afresh, so that a is certain to be running
             // when it stops being trackable.
             stop_tracking(*db, user, later(1));
             start_tracking(*db, user, a, later(1));
             ActivityInput in;
             in.trackable = false;
             update(a, in);
         },
         true},
        {"remove, keeping its entries",
         [&] { delete_activity(*db, user, b, DeleteMode::KeepEntries, frozen); }, true},
        {"delete the area its shares named", [&] { delete_area(*db, user, work, frozen); }, false},
        {"erase with its entries",
         [&] { delete_activity(*db, user, c, DeleteMode::Force, frozen); }, true},
        {"erase the folder", [&] { delete_activity(*db, user, folder, DeleteMode::Check, frozen); },
         true},
        {"the next day", [&] { later(24 * 60); }, true},
        {"unused area", [&] { delete_area(*db, user, spare, frozen); }, false},
        {"clear the account's data", [&] { clear_user_data(*db, user); }, true},
    };
    std::string before;
    for (const auto& step : steps) {
        step.write();
        auto expected = fresh();
        // Both caches are asked after every step, so each still holds the previous answer when the
        // next write arrives; a write that went unnoticed would show up here as that older list.
        auto answer = cache.list(*db, user, zone, clock);
        EXPECT_EQ(answer, expected) << step.name;
        EXPECT_EQ(elsewhere.list(*db, user, zone, clock), expected) << step.name;
        // A false flag skips this check and does not demand an equal answer: at the first step,
        // before is still "" while the list is already "[]".
        if (step.changes) {
            EXPECT_NE(answer, before) << step.name;
        }
        before = answer;
    }
}

TEST_F(ActivityListCacheTest, ADeletedAccountsListIsNotServedToTheNextAccount) {
    activity(named("Theirs"));
    // Puts a list in the cache first; without it there would be nothing outdated to serve once the
    // account is gone.
    auto first = cache.list(*db, user, zone, clock);
    ASSERT_NE(first, "[]");
    delete_account(*db, user);
    EXPECT_EQ(cache.list(*db, user, zone, clock), "[]");
    // A new account may be given the freed user id; it starts with its own, empty catalogue.
    user = add_user("b@example.com", "UTC");
    EXPECT_EQ(cache.list(*db, user, zone, clock), "[]");
    // Created at the same frozen instant as "Theirs", so the time of the write cannot tell the two
    // catalogues apart.
    activity(named("Mine"));
    EXPECT_EQ(cache.list(*db, user, zone, clock), fresh());
}

TEST_F(ActivityListCacheTest, KeepsAFewUsersWithinItsBudgetAndAnswersEachTheirOwn) {
    std::vector<std::int64_t> users = {user, add_user("b@example.com"), add_user("c@example.com")};
    // Since n runs from 0 to i * 3, the users get 1, 4 and 7 activities, and a list served to the
    // wrong user would differ from the expected one.
    for (std::size_t i = 0; i < users.size(); ++i)
        for (std::size_t n = 0; n <= i * 3; ++n)
            create_activity(*db, users[i], named("Activity " + std::to_string(n)), zone, frozen);
    // Room for two users; room for one small list only; room for none.
    for (auto budget : {std::pair<std::size_t, std::size_t>{2, 1 << 20}, {8, 1000}, {8, 10}}) {
        // Each pair of limits gets a new cache, asked in two rounds, so the second returns to
        // users whose lists may have had to make way. With {2, 1 << 20}, three users share two
        // places. Whatever is kept or dropped, the answers must stay right.
        ActivityListCache small{budget.first, budget.second};
        for (int round = 0; round < 2; ++round)
            for (auto u : users)
                EXPECT_EQ(small.list(*db, u, zone, clock),
                          activities_json(list_activities(*db, u, zone, clock)))
                    << u << " " << budget.first << " " << budget.second;
    }
}

}  // namespace
}  // namespace orvella
