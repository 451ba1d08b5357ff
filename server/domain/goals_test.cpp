#include "domain/goals.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "util/error.h"

namespace orvella {
namespace {

std::string message_of(const char* goal) {
    try {
        validate_goal(boost::json::parse(goal));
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
    auto g = validate_goal(boost::json::parse(
        R"({"goalType":"minimum","periodType":"monthly","targetMinutes":1,"customSchedule":{"type":"monthly","schedule":{"1":30,"last":45,"31":0}}})"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->at("targetMinutes").as_int64(), 75);
    auto daily = validate_goal(boost::json::parse(
        R"({"goalType":"exact","periodType":"daily","targetMinutes":90,"customSchedule":{"x":1}})"));
    EXPECT_TRUE(daily->at("customSchedule").is_null());
    EXPECT_FALSE(validate_goal(nullptr));
}

}  // namespace
}  // namespace orvella
