// An activity's time goal: the form's draft, its validation, and the record as it is stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella {

// Minutes per day key ("monday" … or "1" … "31", "last"), in the order the user gave them.
using GoalAmounts = std::vector<std::pair<std::string, std::int64_t>>;

struct GoalSchedule {
    std::string type;  // "weekly" or "monthly", the goal's period type
    GoalAmounts schedule;
};

struct ActivityGoal {
    std::string goal_type;            // "minimum", "maximum", "exact"
    std::string period_type;          // "daily", "workday", "weekend", "weekly", "monthly"
    std::int64_t target_minutes = 0;  // the schedule's sum for weekly and monthly goals
    std::optional<GoalSchedule> custom_schedule;
};

// A goal as the body gave it: each part present only when it had the right JSON type.
struct GoalDraft {
    std::optional<std::string> goal_type;
    std::optional<std::string> period_type;
    std::optional<std::int64_t> target_minutes;  // when a whole number
    // From "customSchedule" when it is an object: its "type" when a string, its "schedule" when
    // an object (amounts that are not whole numbers stay empty).
    std::optional<std::string> schedule_type;
    std::optional<std::vector<std::pair<std::string, std::optional<std::int64_t>>>> schedule;
};

// Raises a field error on "goal" with the form's messages. Weekly and monthly goals get
// `target_minutes` = the schedule's sum.
ActivityGoal validate_goal(const GoalDraft& goal);

// The goal column's text and back; text that is not a goal reads as none.
std::string goal_to_stored(const ActivityGoal& goal);
std::optional<ActivityGoal> goal_from_stored(std::string_view text);

}  // namespace orvella
