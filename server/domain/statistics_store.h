// Reads what the statistics, history and per-period lists need from the store.
#pragma once

#include "domain/goal_targets.h"
#include "domain/statistics.h"

namespace orvella {

class Db;

struct ActivityInfo {
    StatActivity stat;
    std::optional<std::int64_t> parent_id;
    int order = 0;
    bool trackable = true;
    bool deleted = false;
    std::optional<std::string> goal_json;
    std::optional<GoalRule> goal;
    Millis created_at = 0;
    Millis updated_at = 0;
};

// All of the user's activities, deleted ones included (their time stays in statistics).
std::vector<ActivityInfo> load_activities(Db& db, std::int64_t user_id);
// The user's areas in display order.
std::vector<StatArea> load_areas(Db& db, std::int64_t user_id);
// Entries overlapping [from, to) as spans; `activity_id` limits them to one activity when set.
std::vector<EntrySpan> load_entries_between(Db& db, std::int64_t user_id, Millis from, Millis to,
                                            std::optional<std::int64_t> activity_id = {});

// The activities sharing their time with the area (deleted ones included) and their percentage.
std::vector<std::pair<std::int64_t, int>> area_shares(Db& db, std::int64_t user_id,
                                                      std::int64_t area_id);

// Entries of the given activities overlapping [from, to), oldest first.
std::vector<EntrySpan> load_entries_of_activities(Db& db, std::int64_t user_id, Millis from,
                                                  Millis to,
                                                  const std::vector<std::int64_t>& activity_ids);

// Minutes per activity tracked inside the window, the running entry counting up to `now`. Summed
// while reading the index, so a year of entries is never held in memory.
std::map<std::int64_t, double> tracked_minutes_by_activity(Db& db, std::int64_t user_id,
                                                           const Interval& window, Millis now);

}  // namespace orvella
