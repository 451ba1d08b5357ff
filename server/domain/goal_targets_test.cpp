/*
 * Checks goal targets by feeding JSON through goal_from_json and comparing the minutes for single
 * dates and for whole ranges. The expectations separate a target of 0 from nullopt, because a day
 * without an amount and a day outside the goal are different answers. Dates are chosen for their
 * weekday or their place at the end of a month.
 */
#include "domain/goal_targets.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

namespace orvella {
namespace {

// Dereferences without a check, so it takes only JSON that reads as a goal; NotAGoal calls
// goal_from_json directly instead.
GoalRule goal(const char* json) { return *goal_from_json(boost::json::parse(json)); }
LocalDate d(const char* text) { return *parse_date(text); }

TEST(GoalTargets, TargetForADate) {
    const char* workday = R"({"goalType":"minimum","targetMinutes":60,"periodType":"workday"})";
    const char* weekend = R"({"goalType":"minimum","targetMinutes":60,"periodType":"weekend"})";
    const char* weekly = R"({"goalType":"maximum","targetMinutes":60,"periodType":"weekly",
        "customSchedule":{"type":"weekly","schedule":{"monday":60,"friday":0}}})";
    // With "31" as the sole key, any amount found in a shorter month must come from the
    // missing-date fallback.
    const char* monthly31 = R"({"goalType":"exact","targetMinutes":45,"periodType":"monthly",
        "customSchedule":{"type":"monthly","schedule":{"31":45}}})";
    // Holds an own date, "last" and a missing date with different amounts, so the result reveals
    // which one was used.
    const char* monthly = R"({"goalType":"exact","targetMinutes":35,"periodType":"monthly",
        "customSchedule":{"type":"monthly","schedule":{"30":20,"last":10,"31":5}}})";
    struct Case {
        const char* goal;
        const char* date;
        // An empty optional and one holding 0 compare unequal, so mixing them up fails the case.
        std::optional<int> target;
    };
    const Case cases[] = {
        {R"({"goalType":"minimum","targetMinutes":90,"periodType":"daily"})", "2025-05-03", 90},
        {workday, "2025-05-03", std::nullopt},  // Saturday
        {workday, "2025-05-05", 60},
        {weekend, "2025-05-04", 60},
        {weekend, "2025-05-05", std::nullopt},
        {weekly, "2025-05-05", 60},  // Monday
        {weekly, "2025-05-06", 0},   // a day without an amount still has a goal of 0
        {weekly, "2025-05-09", 0},
        {monthly31, "2025-04-30", 45},  // the 31st falls on the last day of a 30-day month
        {monthly31, "2025-05-31", 45},
        {monthly31, "2025-05-15", 0},
        {monthly31, "2025-02-28", 45},
        {monthly, "2025-04-30", 20},  // the 30th has its own amount
        {monthly, "2025-05-31", 5},
        {monthly, "2025-02-28", 10},  // "last" comes before the missing dates
        {R"({"goalType":"minimum","targetMinutes":60,"periodType":"weekly"})", "2025-05-05",
         std::nullopt},  // weekly without a schedule
    };
    // The goal text and date are printed on failure to identify the case in the table.
    for (const auto& c : cases)
        EXPECT_EQ(goal_target_for_date(goal(c.goal), d(c.date)), c.target) << c.goal << c.date;
}

TEST(GoalTargets, TargetOverARange) {
    // Monday to Sunday, both included: five workdays at 60 minutes make 300, and two weekend days
    // make 120.
    DateRange week{d("2025-05-05"), d("2025-05-11")};
    DateRange april{d("2025-04-01"), d("2025-04-30")};
    EXPECT_EQ(
        goal_target_for_range(
            goal(R"({"goalType":"minimum","targetMinutes":60,"periodType":"workday"})"), week),
        300);
    EXPECT_EQ(
        goal_target_for_range(
            goal(R"({"goalType":"minimum","targetMinutes":60,"periodType":"weekend"})"), week),
        120);
    // Three scheduled days of 60 make 180 and the other four add 0. The sum comes from the
    // schedule; targetMinutes is not read for a weekly goal.
    EXPECT_EQ(goal_target_for_range(goal(R"({"goalType":"minimum","targetMinutes":180,
        "periodType":"weekly","customSchedule":{"type":"weekly","schedule":{"monday":60,
        "wednesday":60,"friday":60}}})"),
                                    week),
              180);
    // 1 April gives 15, and 30 April, the last day, takes the 30 of the missing 31st, which makes
    // 45.
    EXPECT_EQ(goal_target_for_range(goal(R"({"goalType":"exact","targetMinutes":45,
        "periodType":"monthly","customSchedule":{"type":"monthly","schedule":{"1":15,"31":30}}})"),
                                    april),
              45);
    // A weekend goal over a workday-only range never applies.
    EXPECT_EQ(goal_target_for_range(
                  goal(R"({"goalType":"minimum","targetMinutes":60,"periodType":"weekend"})"),
                  {d("2025-05-05"), d("2025-05-09")}),
              std::nullopt);
}

// The first text is not an object; the second is one, but has no period type.
TEST(GoalTargets, NotAGoal) {
    EXPECT_FALSE(goal_from_json(boost::json::parse("null")));
    EXPECT_FALSE(goal_from_json(boost::json::parse(R"({"goalType":"minimum"})")));
}

}  // namespace
}  // namespace orvella
