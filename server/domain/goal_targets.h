// Goal targets of an activity for a day and summed over a range of days.
#pragma once

#include <boost/json/value.hpp>
#include <map>
#include <optional>
#include <string>

#include "domain/goals.h"
#include "domain/periods.h"

namespace orvella {

struct GoalRule {
    std::string goal_type;    // "minimum", "maximum", "exact"
    std::string period_type;  // "daily", "workday", "weekend", "weekly", "monthly"
    int target_minutes = 0;
    std::string schedule_type;            // "", "weekly" or "monthly"
    std::map<std::string, int> schedule;  // "monday" … / "1" … "31", "last"
};

// Reads the stored goal record (camel-case keys); anything that is not a goal gives nullopt.
std::optional<GoalRule> goal_from_json(const boost::json::value& value);

// The rule of an activity's goal record.
GoalRule goal_rule_of(const ActivityGoal& goal);

// Minutes the goal asks for on one date, or nullopt when the goal does not apply that day.
std::optional<int> goal_target_for_date(const GoalRule& goal, const LocalDate& date);
// Sum over every day of the range whose target applies; nullopt when no day applies.
std::optional<int> goal_target_for_range(const GoalRule& goal, const DateRange& range);

}  // namespace orvella
