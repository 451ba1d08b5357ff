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

struct Catalogue : ::testing::Test, test::DbFixture {
    std::int64_t user = add_user("a@example.com", "Europe/Berlin");
    std::int64_t other = add_user("b@example.com");
    Millis now = at("2024-06-10T10:00:00Z");

    std::int64_t activity(std::int64_t owner, const std::string& body) {
        return create_activity(*db, owner, json::parse(body).as_object(), "UTC", now)
            .at("id")
            .as_int64();
    }
    std::int64_t area(std::int64_t owner, const char* name) {
        return create_area(*db, owner, json::object{{"name", name}}, now).at("id").as_int64();
    }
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
    auto root = activity(user, R"({"name":"Work","trackable":false})");
    auto child = activity(user, R"({"name":"Projects","parent_id":)" + std::to_string(root) + "}");
    auto grandchild =
        activity(user, R"({"name":"Site","parent_id":)" + std::to_string(child) + "}");
    auto foreign = activity(other, R"({"name":"Theirs"})");
    for (auto parent : {root, grandchild}) {
        auto body = refusal([&] {
            update_activity(*db, user, root, json::object{{"parent_id", parent}}, "UTC", now);
        });
        EXPECT_TRUE(body.contains("parent_id")) << parent;
    }
    EXPECT_TRUE(refusal([&] {
                    activity(user, R"({"name":"X","parent_id":)" + std::to_string(foreign) + "}");
                }).contains("parent_id"));
    auto reorder = refusal([&] {
        reorder_activity(
            *db, user,
            json::object{{"activity_id", child}, {"new_parent_id", grandchild}, {"new_order", 0}},
            "UTC", now);
    });
    EXPECT_TRUE(reorder.contains("new_parent_id"));
    EXPECT_EQ(refusal([&] {
                  update_activity(*db, user, foreign, json::object{{"name", "mine"}}, "UTC", now);
              }).at("detail"),
              "Not found.");
}

TEST_F(Catalogue, AssignmentsNameDistinctOwnAreasThatSumToAHundred) {
    auto work = area(user, "Work"), health = area(user, "Health"), theirs = area(other, "Theirs");
    auto msg = [&](const std::string& list, bool trackable = true) {
        auto body = refusal([&] {
            activity(user, R"({"name":"A","trackable":)" +
                               std::string(trackable ? "true" : "false") + R"(,"assignments":)" +
                               list + "}");
        });
        return std::string(body.at("assignments").as_array()[0].as_string());
    };
    auto w = std::to_string(work), h = std::to_string(health);
    EXPECT_EQ(msg(R"([{"area_id":)" + w + R"(,"percentage":60},{"area_id":)" + h +
                  R"(,"percentage":39}])"),
              "Total percentage must equal 100% (current: 99%)");
    EXPECT_EQ(msg(R"([{"area_id":)" + w + R"(,"percentage":50},{"area_id":)" + w +
                  R"(,"percentage":50}])"),
              "Cannot assign the same area multiple times");
    EXPECT_EQ(msg(R"([{"area_id":)" + w + R"(,"percentage":101},{"area_id":)" + h +
                  R"(,"percentage":-1}])"),
              "Each percentage must be between 1 and 100");
    EXPECT_EQ(msg(R"([{"area_id":null,"percentage":100}])"),
              "All assignments must have an area selected");
    EXPECT_EQ(msg(R"([{"area_id":)" + std::to_string(theirs) + R"(,"percentage":100}])"),
              "Area " + std::to_string(theirs) + " does not exist.");
    EXPECT_EQ(msg(R"([{"area_id":)" + w + R"(,"percentage":100}])", false),
              "Only trackable activities can have area assignments.");

    auto id = activity(user, R"({"name":"Run","assignments":[{"area_id":)" + w +
                                 R"(,"percentage":34},{"area_id":)" + h + R"(,"percentage":66}]})");
    // Turning it into a folder drops its shares.
    auto folder = update_activity(*db, user, id, json::object{{"trackable", false}}, "UTC", now);
    EXPECT_TRUE(folder.activity.at("assignments").as_array().empty());
    EXPECT_FALSE(folder.stopped_entry_id);
}

TEST_F(Catalogue, TurningTheRunningActivityIntoAFolderStopsIt) {
    auto run = activity(user, R"({"name":"Run"})");
    auto started = start_tracking(*db, user, run, now - 600000).started;
    ASSERT_TRUE(started);
    auto renamed = update_activity(*db, user, run, json::object{{"name", "Jog"}}, "UTC", now);
    EXPECT_FALSE(renamed.stopped_entry_id);
    auto folder = update_activity(*db, user, run, json::object{{"trackable", false}}, "UTC", now);
    EXPECT_EQ(folder.stopped_entry_id, started->id);
    EXPECT_FALSE(running_entry(*db, user));
    EXPECT_EQ(find_entry(*db, user, started->id)->end, now);
}

TEST_F(Catalogue, DeleteModesKeepOrEraseHistoryAndChildrenMoveUp) {
    auto parent = activity(user, R"({"name":"Sport","trackable":false})");
    auto run = activity(user, R"({"name":"Run","parent_id":)" + std::to_string(parent) + "}");
    auto swim = activity(user, R"({"name":"Swim","parent_id":)" + std::to_string(run) + "}");
    start_tracking(*db, user, run, now - 3600000);
    stop_tracking(*db, user, now - 1800000);
    start_tracking(*db, user, run, now - 600000);

    auto check = refusal([&] { delete_activity(*db, user, run, DeleteMode::Check, now); });
    EXPECT_EQ(check.at("time_entry_count").as_int64(), 2);

    auto out = delete_activity(*db, user, run, DeleteMode::KeepEntries, now);
    ASSERT_TRUE(out.stopped_entry_id);
    EXPECT_FALSE(running_entry(*db, user));
    EXPECT_EQ(entries_overlapping(*db, user, 0, now + 1, now).size(), 2u);  // history kept
    auto list = list_activities(*db, user, "UTC", now);
    ASSERT_EQ(list.size(), 2u);  // Run is gone; Swim moved up under Sport
    for (auto& a : list) {
        if (a.at("id").as_int64() == swim) {
            EXPECT_EQ(a.at("parent_id").as_int64(), parent);
        }
    }
    EXPECT_THROW(start_tracking(*db, user, run, now), ServiceError);

    auto swimming = start_tracking(*db, user, swim, now).started->id;
    auto hard = delete_activity(*db, user, swim, DeleteMode::Force, now + 1000);
    EXPECT_EQ(hard.deleted_running_id.value_or(0), swimming);
    EXPECT_FALSE(running_entry(*db, user));
    EXPECT_EQ(db->query_value<std::int64_t>("SELECT COUNT(*) FROM time_entries WHERE activity_id=?",
                                            swim),
              0);
    // Without entries a plain delete removes it at once.
    auto empty = activity(user, R"({"name":"Empty"})");
    delete_activity(*db, user, empty, DeleteMode::Check, now);
    EXPECT_FALSE(find_activity(*db, user, empty, "UTC", now));
}

TEST_F(Catalogue, AnAreaInUseIsNotDeletedAndReorderReportsRebalancing) {
    auto work = area(user, "Work");
    auto a = activity(user, R"({"name":"Code","assignments":[{"area_id":)" + std::to_string(work) +
                                R"(,"percentage":100}]})");
    auto body = refusal([&] { delete_area(*db, user, work); });
    EXPECT_EQ(body.at("detail"),
              "This area is in use by 1 activity. Remove it from that activity first.");
    EXPECT_EQ(refusal([&] { delete_area(*db, other, work); }).at("detail"), "Not found.");
    delete_activity(*db, user, a, DeleteMode::Check, now);
    delete_area(*db, user, work);

    std::vector<std::int64_t> ids;
    for (auto* n : {"A", "B", "C", "D"}) ids.push_back(area(user, n));
    // Repeated moves between the same neighbours use up the room between them.
    bool rebalanced = false;
    for (int i = 0; i < 12 && !rebalanced; ++i) {
        auto moved = ids[i % 2 == 0 ? 3 : 2];
        rebalanced =
            reorder_area(*db, user, json::object{{"area_id", moved}, {"new_order", 1}}, now)
                .at("rebalanced")
                .as_bool();
    }
    EXPECT_TRUE(rebalanced);
    auto r = reorder_area(*db, user, json::object{{"area_id", ids[0]}, {"new_order", 3}}, now);
    auto& areas = r.at("areas").as_array();
    EXPECT_EQ(areas.back().at("id").as_int64(), ids[0]);
}

TEST_F(Catalogue, TodayTrackedTimeCountsTheProfileDayWithoutTheRunningPart) {
    auto a = activity(user, R"({"name":"Sleep"})");
    // Berlin: local midnight of 10 June is 22:00 UTC on the 9th.
    start_tracking(*db, user, a, at("2024-06-09T21:00:00Z"));
    stop_tracking(*db, user, at("2024-06-09T23:30:00Z"));      // 1.5 h fall in the 10th
    start_tracking(*db, user, a, at("2024-06-10T09:00:00Z"));  // still running
    auto list = list_activities(*db, user, "Europe/Berlin", now);
    auto& t = list[0].at("todayTrackedTime").as_object();
    EXPECT_EQ(t.at("hours").as_int64(), 1);
    EXPECT_EQ(t.at("minutes").as_int64(), 30);
    EXPECT_EQ(t.at("seconds").as_int64(), 0);
}

}  // namespace
}  // namespace orvella
