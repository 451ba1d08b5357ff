/*
 * Builds the three suggestion lists by pairing stored entries with the ranking rules of
 * suggestions.h. Each function first loads the set of usable activities, then reads entries for
 * the user, and passes both to a rule function that picks and orders the ids. Nothing is written
 * or kept between calls.
 */
#include "domain/suggestion_lists.h"

#include <set>

#include "domain/activities_store.h"
#include "domain/day_editing_store.h"
#include "domain/suggestions.h"

namespace orvella {

namespace {

constexpr Millis kDayMs = 24LL * 60 * 60 * 1000;
constexpr int kNextLookbackDays = 90;

// Trackable, not deleted activities of the user.
ActivityFilter usable_activities(Db& db, std::int64_t user_id) {
    auto ids = trackable_activity_ids(db, user_id);
    // The set is moved into the lambda, so the filter stays valid after this function returns and
    // asks the database nothing per id.
    return [usable = std::set<std::int64_t>(ids.begin(), ids.end())](std::int64_t id) {
        return usable.count(id) > 0;
    };
}

}  // namespace

std::vector<std::int64_t> recent_activities(Db& db, std::int64_t user_id) {
    auto usable = usable_activities(db, user_id);
    // The latest start of each activity stands for all of its entries.
    auto latest = latest_start_per_activity(db, user_id);
    return recent_activity_ids(latest, usable);
}

std::vector<std::int64_t> next_activities(Db& db, std::int64_t user_id, std::int64_t after,
                                          Millis now) {
    auto usable = usable_activities(db, user_id);
    auto spans = load_spans(db, user_id, now - kNextLookbackDays * kDayMs, now);
    return next_activity_ids(spans, after, usable);
}

std::vector<std::int64_t> around_now_activities(Db& db, std::int64_t user_id, std::string_view zone,
                                                Millis now) {
    auto usable = usable_activities(db, user_id);
    // Reads 28 + 2 = 30 days back, a margin beyond the days the rule looks at.
    auto spans = load_spans(db, user_id, now - (kAroundNowDays + 2) * kDayMs, now);
    return around_now_activity_ids(spans, zone, now, usable);
}

}  // namespace orvella
