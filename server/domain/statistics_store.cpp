#include "domain/statistics_store.h"

#include <algorithm>
#include <boost/json.hpp>
#include <map>
#include <unordered_map>

#include "domain/day_editing_store.h"
#include "store/db.h"

namespace orvella {

namespace {

// Entries never overlap: of those starting before `from`, only the latest can reach past it, so
// a range read takes that one and then stays on the (user, start) index.
std::optional<EntrySpan> latest_start_before(Db& db, std::int64_t user_id, Millis from) {
    return db.query_one(
        "SELECT id, activity_id, start_ms, end_ms FROM time_entries WHERE user_id=? AND "
        "start_ms < ? ORDER BY start_ms DESC, id DESC LIMIT 1",
        read_span, user_id, from);
}

}  // namespace

std::vector<ActivityInfo> load_activities(Db& db, std::int64_t user_id) {
    std::vector<ActivityInfo> out;
    std::map<std::int64_t, size_t> index;
    auto s = db.statement(
        "SELECT id, name, icon, icon_color, parent_id, position, trackable, goal_json, "
        "deleted_at, created_at, updated_at FROM activities WHERE user_id=? ORDER BY position, id");
    s.with(user_id);
    while (s.step()) {
        ActivityInfo a;
        a.stat.id = s.int64(0);
        a.stat.name = s.text(1);
        a.stat.icon = s.opt_text(2);
        a.stat.icon_color = s.opt_text(3);
        a.parent_id = s.opt_int64(4);
        a.order = int(s.int64(5));
        a.trackable = s.int64(6) != 0;
        a.goal_json = s.opt_text(7);
        a.deleted = !s.is_null(8);
        a.created_at = s.int64(9);
        a.updated_at = s.int64(10);
        if (a.goal_json) {
            boost::system::error_code ec;
            auto v = boost::json::parse(*a.goal_json, ec);
            if (!ec) a.goal = goal_from_json(v);
        }
        index[a.stat.id] = out.size();
        out.push_back(std::move(a));
    }
    // Assignment order follows the areas' display order.
    auto q = db.statement(
        "SELECT aa.activity_id, aa.area_id, aa.percentage FROM activity_areas aa "
        "JOIN activities a ON a.id = aa.activity_id JOIN areas r ON r.id = aa.area_id "
        "WHERE a.user_id=? ORDER BY r.position, r.id");
    q.with(user_id);
    while (q.step()) {
        auto it = index.find(q.int64(0));
        if (it != index.end())
            out[it->second].stat.assignments.emplace_back(q.int64(1), int(q.int64(2)));
    }
    return out;
}

std::vector<StatArea> load_areas(Db& db, std::int64_t user_id) {
    return db.query_all(
        "SELECT id, name, color FROM areas WHERE user_id=? ORDER BY position, id",
        [](const Row& r) {
            return StatArea{r.int64(0), r.text(1), r.opt_text(2)};
        },
        user_id);
}

std::vector<EntrySpan> load_entries_between(Db& db, std::int64_t user_id, Millis from, Millis to,
                                            std::optional<std::int64_t> activity_id) {
    auto before = latest_start_before(db, user_id, from);
    // The cast types the parameter, which PostgreSQL cannot tell from `IS NULL` alone.
    auto out = db.query_all(
        "SELECT id, activity_id, start_ms, end_ms FROM time_entries WHERE user_id=? AND "
        "start_ms >= ? AND start_ms < ? AND (CAST(?4 AS BIGINT) IS NULL OR activity_id = ?4) "
        "ORDER BY start_ms, id",
        read_span, user_id, from, to, activity_id);
    if (before && (!before->end || *before->end > from) &&
        (!activity_id || before->activity_id == *activity_id))
        out.insert(out.begin(), *before);
    return out;
}

std::vector<std::pair<std::int64_t, int>> area_shares(Db& db, std::int64_t user_id,
                                                      std::int64_t area_id) {
    return db.query_all(
        "SELECT aa.activity_id, aa.percentage FROM activity_areas aa JOIN activities a ON a.id = "
        "aa.activity_id WHERE a.user_id=? AND aa.area_id=?",
        [](const Row& r) { return std::pair<std::int64_t, int>(r.int64(0), int(r.int64(1))); },
        user_id, area_id);
}

std::vector<EntrySpan> load_entries_of_activities(Db& db, std::int64_t user_id, Millis from,
                                                  Millis to,
                                                  const std::vector<std::int64_t>& activity_ids) {
    // The range is read on the (user, start) index and the activities are picked here: an IN
    // list in SQL costs SQLite a search of a temporary index for every row in the range, more
    // than reading one column of the rows it drops.
    std::vector<EntrySpan> out;
    if (activity_ids.empty()) return out;
    std::vector<std::int64_t> wanted(activity_ids);
    std::sort(wanted.begin(), wanted.end());
    auto is_wanted = [&](std::int64_t id) {
        return std::binary_search(wanted.begin(), wanted.end(), id);
    };
    auto before = latest_start_before(db, user_id, from);
    if (before && (!before->end || *before->end > from) && is_wanted(before->activity_id))
        out.push_back(*before);
    auto s = db.statement(
        "SELECT id, activity_id, start_ms, end_ms FROM time_entries WHERE user_id=? AND "
        "start_ms >= ? AND start_ms < ? ORDER BY start_ms, id");
    s.with(user_id, from, to);
    while (s.step())
        if (is_wanted(s.int64(1))) out.push_back(read_span(s));
    return out;
}

std::map<std::int64_t, double> tracked_minutes_by_activity(Db& db, std::int64_t user_id,
                                                           const Interval& window, Millis now) {
    // Whole milliseconds are summed exactly; minutes are made once per activity at the end.
    std::unordered_map<std::int64_t, Millis> ms;
    auto before = latest_start_before(db, user_id, window.start);
    if (before) {
        Millis end = std::min(before->end.value_or(std::max(now, before->start)), window.end);
        if (end > window.start) ms[before->activity_id] += end - window.start;
    }
    // Every other entry starts inside the window, so only its end needs clipping.
    auto s = db.statement(
        "SELECT activity_id, start_ms, end_ms FROM time_entries WHERE user_id=? AND start_ms >= ? "
        "AND start_ms < ?");
    s.with(user_id, window.start, window.end);
    std::int64_t last_activity = 0;
    Millis* last_sum = nullptr;
    while (s.step()) {
        std::int64_t activity = s.int64(0);
        if (!last_sum || activity != last_activity) {
            last_activity = activity;
            last_sum = &ms[activity];
        }
        Millis start = s.int64(1);
        Millis end = s.is_null(2) ? std::max(now, start) : s.int64(2);
        *last_sum += std::min(end, window.end) - start;
    }
    std::map<std::int64_t, double> out;
    for (const auto& [activity, total] : ms)
        if (total > 0) out[activity] = double(total) / 60000.0;
    return out;
}

}  // namespace orvella
