/*
 * Works out how many minutes a goal asks for on a date or over a range. Both sources, stored JSON
 * and an ActivityGoal, are first brought into a GoalRule, so the target functions handle a single
 * shape. The range total is built by asking for each date in turn. Throughout, nullopt means the
 * goal does not apply, while 0 means it applies but asks for nothing, and callers must keep the
 * two apart.
 */
#include "domain/goal_targets.h"

#include <array>
#include <boost/json.hpp>
#include <string>

namespace orvella {

namespace {

// Indexed by the number from weekday_of, where 0 is Sunday and 6 is Saturday, so the order must
// not change.
constexpr std::array<const char*, 7> kDayNames = {"sunday",   "monday", "tuesday", "wednesday",
                                                  "thursday", "friday", "saturday"};

// A missing key and a zero or negative amount all give 0, which lets the monthly rule test for ">
// 0" before falling back.
int positive_or_zero(const std::map<std::string, int>& schedule, const std::string& key) {
    auto it = schedule.find(key);
    return it != schedule.end() && it->second > 0 ? it->second : 0;
}

}  // namespace

std::optional<GoalRule> goal_from_json(const boost::json::value& value) {
    const auto* o = value.if_object();
    if (!o) return std::nullopt;
    GoalRule goal;
    // A missing key or a value of another type reads as empty text instead of raising an error.
    auto text = [&](const char* key) -> std::string {
        auto* v = o->if_contains(key);
        return v && v->is_string() ? std::string(v->get_string()) : std::string();
    };
    goal.goal_type = text("goalType");
    goal.period_type = text("periodType");
    if (auto* t = o->if_contains("targetMinutes")) {
        // A JSON number can arrive in three representations. Decimals are cut, not rounded: 45.9
        // becomes 45.
        if (t->is_int64())
            goal.target_minutes = int(t->get_int64());
        else if (t->is_uint64())
            goal.target_minutes = int(t->get_uint64());
        else if (t->is_double())
            goal.target_minutes = int(t->get_double());
    }
    if (auto* cs = o->if_contains("customSchedule"); cs && cs->is_object()) {
        const auto& custom = cs->get_object();
        if (auto* type = custom.if_contains("type"); type && type->is_string())
            goal.schedule_type = std::string(type->get_string());
        if (auto* sched = custom.if_contains("schedule"); sched && sched->is_object()) {
            for (const auto& [key, amount] : sched->get_object()) {
                if (amount.is_int64())
                    goal.schedule[std::string(key)] = int(amount.get_int64());
                else if (amount.is_uint64())
                    goal.schedule[std::string(key)] = int(amount.get_uint64());
                else if (amount.is_double())
                    goal.schedule[std::string(key)] = int(amount.get_double());
            }
        }
    }
    // The period type is the one part that must be present. An unknown one is accepted here and
    // then matches no branch in goal_target_for_date, so it never applies.
    if (goal.period_type.empty()) return std::nullopt;
    return goal;
}

GoalRule goal_rule_of(const ActivityGoal& goal) {
    GoalRule rule{goal.goal_type, goal.period_type, int(goal.target_minutes), "", {}};
    if (goal.custom_schedule) {
        rule.schedule_type = goal.custom_schedule->type;
        // The map holds one amount per key, so a repeated key keeps its last amount.
        for (const auto& [key, minutes] : goal.custom_schedule->schedule)
            rule.schedule[key] = int(minutes);
    }
    return rule;
}

std::optional<int> goal_target_for_date(const GoalRule& goal, const LocalDate& date) {
    const auto& p = goal.period_type;
    unsigned weekday = weekday_of(date);
    bool weekend = weekday == 0 || weekday == 6;
    if (p == "daily") return goal.target_minutes;
    if (p == "workday") return weekend ? std::nullopt : std::optional<int>(goal.target_minutes);
    if (p == "weekend") return weekend ? std::optional<int>(goal.target_minutes) : std::nullopt;
    if (p == "weekly") {
        // The schedule's type must agree with the period, since day names and dates are different
        // key sets.
        if (goal.schedule_type != "weekly") return std::nullopt;
        return positive_or_zero(goal.schedule, kDayNames[weekday]);
    }
    if (p == "monthly") {
        if (goal.schedule_type != "monthly") return std::nullopt;
        // The date's own positive amount wins over every fallback, even on the last day of the
        // month.
        if (int own = positive_or_zero(goal.schedule, std::to_string(date.day)); own > 0)
            return own;
        unsigned last = days_in_month(date.year, date.month);
        if (date.day != last) return 0;
        // The last day also carries "last" and the dates this month does not have.
        if (int v = positive_or_zero(goal.schedule, "last"); v > 0) return v;
        // The first positive amount is taken, not the sum: on 28 February, {"29":10,"31":45} gives
        // 10.
        for (unsigned d = last + 1; d <= 31; ++d)
            if (int v = positive_or_zero(goal.schedule, std::to_string(d)); v > 0) return v;
        return 0;
    }
    return std::nullopt;
}

std::optional<int> goal_target_for_range(const GoalRule& goal, const DateRange& range) {
    std::optional<int> total;
    // Both ends are included. A range whose first day is after its last gives nullopt.
    for (LocalDate d = range.first; d <= range.last; d = add_days(d, 1)) {
        // The first day that applies turns the total from nullopt into a number, even when its
        // target is 0.
        if (auto t = goal_target_for_date(goal, d)) total = total.value_or(0) + *t;
    }
    return total;
}

}  // namespace orvella
