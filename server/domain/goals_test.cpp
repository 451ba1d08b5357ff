/*
 * Tests goals along the path of a request: JSON goes through parse_activity_input, then
 * validate_goal, and for storage through goal_to_stored and goal_from_stored. The refusal cases
 * compare exact messages, so a change of wording or of the order of checks shows up here. The
 * other tests cover the derived sum, the cleared goal and the round trip.
 */
#include "domain/goals.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "http/catalogue_json.h"
#include "util/error.h"

namespace orvella {
namespace {

// The goal as a client sends it: read by the service's body reader, then checked by the rules.
std::optional<ActivityGoal> checked(const char* goal) {
    // The reader expects a whole activity body, so the goal is placed under its "goal" key.
    auto input = parse_activity_input(boost::json::object{{"goal", boost::json::parse(goal)}});
    // Problems found by the reader must be raised before the goal is used. The refusal of a bare
    // "daily" string comes from this step, not from validate_goal.
    input.problems.raise_if_any();
    // Two levels of optional: the outer one is filled because the body has a "goal" key, and the
    // inner one is empty when that goal is null.
    return *input.goal ? std::optional(validate_goal(**input.goal)) : std::nullopt;
}

// Gives the first message listed for the "goal" field. An accepted goal gives empty text, which
// equals none of the expected messages, so a missing refusal fails its case.
std::string message_of(const char* goal) {
    try {
        checked(goal);
    } catch (const ServiceError& e) {
        return std::string(e.body().at("goal").as_array()[0].as_string());
    }
    return "";
}

TEST(Goals, RefusesWhatTheFormRefusesWithItsMessages) {
    struct Case {
        const char* goal;
        const char* message;
    };
    // The amounts sit at the edges: 0 is just too little and 1441 one minute too much. In the
    // two-day case friday comes first and is larger, yet Tuesday is expected, which pins the week
    // order.
    const Case cases[] = {
        {R"({"goalType":"minimum","periodType":"daily","targetMinutes":0})",
         "Please set a target duration"},
        {R"({"goalType":"maximum","periodType":"workday","targetMinutes":1441})",
         "Target duration cannot exceed 24 hours"},
        {R"({"goalType":"exact","periodType":"weekly","targetMinutes":60})",
         "Weekly schedule requires at least one day with a goal"},
        {R"({"goalType":"exact","periodType":"weekly","customSchedule":{"type":"weekly","schedule":{"monday":0}}})",
         "Select at least one day with a goal"},
        {R"({"goalType":"exact","periodType":"weekly","customSchedule":{"type":"weekly","schedule":{"friday":1500,"tuesday":1441}}})",
         "Tuesday cannot exceed 24 hours"},
        {R"({"goalType":"minimum","periodType":"monthly","customSchedule":{"type":"weekly","schedule":{"monday":5}}})",
         "Monthly schedule requires at least one date with a goal"},
        {R"({"goalType":"minimum","periodType":"monthly","customSchedule":{"type":"monthly","schedule":{"3":0}}})",
         "Select at least one date with a goal"},
        {R"({"goalType":"minimum","periodType":"monthly","customSchedule":{"type":"monthly","schedule":{"15":2000}}})",
         "Day 15 cannot exceed 24 hours"},
        {R"({"goalType":"minimum","periodType":"monthly","customSchedule":{"type":"monthly","schedule":{"last":2000}}})",
         "Last day cannot exceed 24 hours"},
        {R"({"goalType":"minimum","periodType":"monthly","customSchedule":{"type":"monthly","schedule":{"32":20}}})",
         "Unknown schedule key \"32\"."},
        {R"({"goalType":"most","periodType":"daily","targetMinutes":10})",
         "goalType must be \"minimum\", \"maximum\" or \"exact\"."},
        {R"({"goalType":"minimum","periodType":"hourly","targetMinutes":10})",
         "periodType must be one of daily, workday, weekend, weekly, monthly."},
        {R"("daily")", "Goal must be an object or null."},
    };
    for (auto& c : cases) EXPECT_EQ(message_of(c.goal), c.message) << c.goal;
}

TEST(Goals, ScheduleGoalsCarryTheirSumAndNullClearsTheGoal) {
    auto g = checked(
        R"({"goalType":"minimum","periodType":"monthly","targetMinutes":1,"customSchedule":{"type":"monthly","schedule":{"1":30,"last":45,"31":0}}})");
    ASSERT_TRUE(g);
    // 30 + 45 + 0 = 75, so the 1 sent as targetMinutes has been replaced by the schedule's sum.
    EXPECT_EQ(g->target_minutes, 75);
    auto daily = checked(
        R"({"goalType":"exact","periodType":"daily","targetMinutes":90,"customSchedule":{"x":1}})");
    // A daily goal drops the schedule that came with it, even one with unknown content.
    EXPECT_FALSE(daily->custom_schedule);
    // A null goal is valid input: it raises nothing and gives no goal.
    EXPECT_FALSE(checked("null"));
}

TEST(Goals, StoredGoalsReadBackAsTheyWereGiven) {
    // The schedule keeps the user's order, and whole numbers sent as decimals store as integers.
    auto g = checked(
        R"({"goalType":"exact","periodType":"weekly","customSchedule":{"type":"weekly","schedule":{"wednesday":30.0,"monday":20,"sunday":0}}})");
    ASSERT_TRUE(g);
    // The stored target is 30 + 20 + 0 = 50, although none was sent, and the day with 0 stays in
    // the schedule.
    auto text = goal_to_stored(*g);
    EXPECT_EQ(
        text,
        R"({"goalType":"exact","periodType":"weekly","targetMinutes":50,"customSchedule":{"type":"weekly","schedule":{"wednesday":30,"monday":20,"sunday":0}}})");
    auto back = goal_from_stored(text);
    ASSERT_TRUE(back);
    // Comparing the text again covers every stored part and the order of the schedule at once.
    EXPECT_EQ(goal_to_stored(*back), text);
    // One text fails to parse; the other is valid JSON but not an object.
    EXPECT_FALSE(goal_from_stored("not json"));
    EXPECT_FALSE(goal_from_stored("[1]"));
}

}  // namespace
}  // namespace orvella
