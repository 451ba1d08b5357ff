/*
 * Checks a goal draft, writes the accepted goal as JSON text and reads such text back. Validation
 * stops at the first problem by throwing, so a returned goal has passed every check. Reading back
 * does not repeat those checks: it fills gaps with empty text or 0. Parsed results are remembered
 * per thread under the stored text itself.
 */
#include "domain/goals.h"

#include <boost/json.hpp>
#include <string>
#include <unordered_map>

#include "util/error.h"
#include "util/json_util.h"

namespace orvella {

namespace {

// Minutes in a day, as an inclusive limit: 1440 passes and 1441 is refused.
constexpr std::int64_t kDayLimit = 1440;
// Monday first: check_schedule walks this order to choose which day an error names.
const char* const kDays[] = {"monday", "tuesday",  "wednesday", "thursday",
                             "friday", "saturday", "sunday"};

// Never returns, so code after a failed check can rely on the condition it tested.
[[noreturn]] void fail(const std::string& message) { throw field_error("goal", message); }

bool is_day(std::string_view key) {
    for (auto* d : kDays)
        if (key == d) return true;
    return false;
}

// Each date has one accepted spelling: "7" passes, "07" does not. The length limit also keeps v
// below 100, so it cannot overflow.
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

// The schedule after checking its keys and amounts.
GoalAmounts check_schedule(
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>>& schedule, bool weekly) {
    GoalAmounts out;
    bool any = false;
    std::string too_long;
    for (auto& [key, minutes] : schedule) {
        // The echoed key is cut to 20 characters, so a long one cannot swell the message.
        if (weekly ? !is_day(key) : !is_month_key(key))
            fail("Unknown schedule key \"" + key.substr(0, 20) + "\".");
        if (!minutes || *minutes < 0) fail("Schedule amounts must be whole minutes.");
        if (*minutes > 0) any = true;
        // Remembered instead of reported at once, so an unknown key or a bad amount later in the
        // schedule takes precedence.
        if (*minutes > kDayLimit && too_long.empty()) too_long = key;
        out.emplace_back(key, *minutes);
    }
    if (!any)
        fail(weekly ? "Select at least one day with a goal"
                    : "Select at least one date with a goal");
    // For weekly goals the key found first is only a signal. With friday 1500 given before tuesday
    // 1441, too_long is "friday" but the message names Tuesday. Monthly goals name the first key
    // in the order given.
    if (!too_long.empty()) {
        if (weekly) {
            // The first such day in week order, as the form reports it.
            for (auto* d : kDays)
                for (auto& [key, minutes] : out)
                    if (key == d && minutes > kDayLimit) {
                        std::string name = d;
                        name[0] = char(std::toupper(name[0]));
                        fail(name + " cannot exceed 24 hours");
                    }
        }
        if (too_long == "last") fail("Last day cannot exceed 24 hours");
        fail("Day " + too_long + " cannot exceed 24 hours");
    }
    return out;
}

}  // namespace

ActivityGoal validate_goal(const GoalDraft& g) {
    const auto& type = g.goal_type;
    if (!type || (*type != "minimum" && *type != "maximum" && *type != "exact"))
        fail("goalType must be \"minimum\", \"maximum\" or \"exact\".");
    static const char* const kPeriods[] = {"daily", "workday", "weekend", "weekly", "monthly"};
    // A missing period type becomes empty text, which matches no known period and fails the same
    // check.
    std::string p = g.period_type.value_or("");
    bool known = false;
    for (auto* k : kPeriods) known = known || p == k;
    if (!known) fail("periodType must be one of daily, workday, weekend, weekly, monthly.");

    ActivityGoal out{*type, p, 0, std::nullopt};
    if (p == "weekly" || p == "monthly") {
        // An absent schedule type also compares unequal to p, so this one test covers both a
        // missing type and one of the other period.
        if (g.schedule_type != p || !g.schedule)
            fail(p == "weekly" ? "Weekly schedule requires at least one day with a goal"
                               : "Monthly schedule requires at least one date with a goal");
        auto amounts = check_schedule(*g.schedule, p == "weekly");
        // The draft's own target_minutes is ignored here. The sum must be taken before amounts is
        // moved into the goal.
        for (auto& [key, minutes] : amounts) out.target_minutes += minutes;
        out.custom_schedule = GoalSchedule{p, std::move(amounts)};
    } else {
        // A schedule sent with one of these periods is dropped, and custom_schedule stays empty.
        if (!g.target_minutes || *g.target_minutes < 1) fail("Please set a target duration");
        if (*g.target_minutes > kDayLimit) fail("Target duration cannot exceed 24 hours");
        out.target_minutes = *g.target_minutes;
    }
    return out;
}

// The object keeps insertion order, so equal goals give equal text and the schedule keeps the
// user's order. A goal without a schedule stores an explicit null.
std::string goal_to_stored(const ActivityGoal& goal) {
    json::object o{{"goalType", goal.goal_type},
                   {"periodType", goal.period_type},
                   {"targetMinutes", goal.target_minutes}};
    if (goal.custom_schedule) {
        json::object amounts;
        for (auto& [key, minutes] : goal.custom_schedule->schedule) amounts[key] = minutes;
        o["customSchedule"] =
            json::object{{"type", goal.custom_schedule->type}, {"schedule", std::move(amounts)}};
    } else {
        o["customSchedule"] = nullptr;
    }
    return json::serialize(o);
}

namespace {

std::optional<ActivityGoal> parse_stored(std::string_view text) {
    // Every listed activity reads its goal: parse on the stack, not the heap.
    unsigned char buffer[4096];
    // Declared before the parsed value because it must outlive it. Text that needs more than the
    // buffer continues on the heap, and the strings kept are copied out before the buffer goes
    // away.
    json::monotonic_resource scratch(buffer, sizeof buffer);
    boost::system::error_code ec;
    auto value = json::parse(text, ec, &scratch);
    const auto* o = ec ? nullptr : value.if_object();
    if (!o) return std::nullopt;
    auto string_at = [](const json::object& from, const char* key) {
        auto* v = from.if_contains(key);
        return v && v->is_string() ? std::string(v->get_string()) : std::string();
    };
    ActivityGoal goal;
    goal.goal_type = string_at(*o, "goalType");
    goal.period_type = string_at(*o, "periodType");
    // A missing target or one that as_whole does not accept becomes 0, as do such schedule amounts
    // below.
    if (auto* t = o->if_contains("targetMinutes")) goal.target_minutes = as_whole(*t).value_or(0);
    if (auto* cs = o->if_contains("customSchedule"); cs && cs->is_object()) {
        GoalSchedule schedule{string_at(cs->get_object(), "type"), {}};
        if (auto* s = cs->get_object().if_contains("schedule"); s && s->is_object())
            for (auto& [key, amount] : s->get_object())
                schedule.schedule.emplace_back(std::string(key), as_whole(amount).value_or(0));
        goal.custom_schedule = std::move(schedule);
    }
    // Any JSON object gives a goal, even {} with empty types and 0 minutes; only broken JSON and
    // other kinds of value give nullopt.
    return goal;
}

}  // namespace

std::optional<ActivityGoal> goal_from_stored(std::string_view text) {
    // The activity list reads every goal on each request, and the texts rarely change between
    // requests: each distinct text is parsed once per thread (the memo is dropped when it fills).
    struct Hash {
        using is_transparent = void;
        // Together with equal_to<>, this lets find take the string_view directly, without building
        // a string for each lookup.
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    thread_local std::unordered_map<std::string, std::optional<ActivityGoal>, Hash, std::equal_to<>>
        parsed;
    // The text is the whole key, so a changed goal misses the memo and nothing has to be
    // invalidated. Texts that read as none are remembered too.
    if (auto it = parsed.find(text); it != parsed.end()) return it->second;
    // Must come before the insert: clearing afterwards would destroy the entry about to be
    // returned.
    if (parsed.size() >= 4096) parsed.clear();
    return parsed.emplace(std::string(text), parse_stored(text)).first->second;
}

}  // namespace orvella
