#include "domain/goals.h"

#include <boost/json.hpp>
#include <string>

#include "util/error.h"
#include "util/json_util.h"

namespace orvella {

namespace {

constexpr std::int64_t kDayLimit = 1440;
const char* const kDays[] = {"monday", "tuesday",  "wednesday", "thursday",
                             "friday", "saturday", "sunday"};

[[noreturn]] void fail(const std::string& message) { throw field_error("goal", message); }

bool is_day(std::string_view key) {
    for (auto* d : kDays)
        if (key == d) return true;
    return false;
}

bool is_month_key(std::string_view key) {
    if (key == "last") return true;
    if (key.empty() || key.size() > 2 || key[0] == '0') return false;
    int v = 0;
    for (char c : key) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    return v >= 1 && v <= 31;
}

// Sum of a schedule after checking its keys and amounts.
std::int64_t check_schedule(const json::object& schedule, bool weekly) {
    std::int64_t total = 0;
    bool any = false;
    std::string too_long;
    for (auto& kv : schedule) {
        std::string key(kv.key());
        if (weekly ? !is_day(key) : !is_month_key(key))
            fail("Unknown schedule key \"" + key.substr(0, 20) + "\".");
        auto minutes = as_whole(kv.value());
        if (!minutes || *minutes < 0) fail("Schedule amounts must be whole minutes.");
        if (*minutes > 0) any = true;
        if (*minutes > kDayLimit && too_long.empty()) too_long = key;
        total += *minutes;
    }
    if (!any)
        fail(weekly ? "Select at least one day with a goal"
                    : "Select at least one date with a goal");
    if (!too_long.empty()) {
        if (weekly) {
            // The first such day in week order, as the form reports it.
            for (auto* d : kDays)
                if (auto* v = schedule.if_contains(d); v && as_whole(*v).value_or(0) > kDayLimit) {
                    std::string name = d;
                    name[0] = char(std::toupper(name[0]));
                    fail(name + " cannot exceed 24 hours");
                }
        }
        if (too_long == "last") fail("Last day cannot exceed 24 hours");
        fail("Day " + too_long + " cannot exceed 24 hours");
    }
    return total;
}

}  // namespace

std::optional<boost::json::object> validate_goal(const boost::json::value& goal) {
    if (goal.is_null()) return std::nullopt;
    if (!goal.is_object()) fail("Goal must be an object or null.");
    auto& g = goal.as_object();
    auto* type = g.if_contains("goalType");
    if (!type || !type->is_string() ||
        (type->as_string() != "minimum" && type->as_string() != "maximum" &&
         type->as_string() != "exact"))
        fail("goalType must be \"minimum\", \"maximum\" or \"exact\".");
    auto* period = g.if_contains("periodType");
    static const char* const kPeriods[] = {"daily", "workday", "weekend", "weekly", "monthly"};
    std::string p = period && period->is_string() ? std::string(period->as_string()) : "";
    bool known = false;
    for (auto* k : kPeriods) known = known || p == k;
    if (!known) fail("periodType must be one of daily, workday, weekend, weekly, monthly.");

    json::object out{{"goalType", *type}, {"periodType", p}};
    if (p == "weekly" || p == "monthly") {
        auto* custom = g.if_contains("customSchedule");
        const json::object* schedule = nullptr;
        if (custom && custom->is_object()) {
            auto& c = custom->as_object();
            auto* t = c.if_contains("type");
            auto* s = c.if_contains("schedule");
            if (t && t->is_string() && t->as_string() == p && s && s->is_object())
                schedule = &s->as_object();
        }
        if (!schedule)
            fail(p == "weekly" ? "Weekly schedule requires at least one day with a goal"
                               : "Monthly schedule requires at least one date with a goal");
        std::int64_t total = check_schedule(*schedule, p == "weekly");
        out["targetMinutes"] = total;
        out["customSchedule"] = json::object{{"type", p}, {"schedule", *schedule}};
    } else {
        auto* target = g.if_contains("targetMinutes");
        auto minutes = target ? as_whole(*target) : std::nullopt;
        if (!minutes || *minutes < 1) fail("Please set a target duration");
        if (*minutes > kDayLimit) fail("Target duration cannot exceed 24 hours");
        out["targetMinutes"] = *minutes;
        out["customSchedule"] = nullptr;
    }
    return out;
}

}  // namespace orvella
