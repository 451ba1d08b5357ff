#include "domain/statistics_store.h"

#include <boost/json/parse.hpp>
#include <map>

namespace orvella {

std::vector<ActivityInfo> load_activities(Db& db, std::int64_t user_id) {
    std::vector<ActivityInfo> out;
    std::map<std::int64_t, size_t> index;
    auto& s = db.prepare(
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
    s.reset();
    // Assignment order follows the areas' display order.
    auto& q = db.prepare(
        "SELECT aa.activity_id, aa.area_id, aa.percentage FROM activity_areas aa "
        "JOIN activities a ON a.id = aa.activity_id JOIN areas r ON r.id = aa.area_id "
        "WHERE a.user_id=? ORDER BY r.position, r.id");
    q.with(user_id);
    while (q.step()) {
        auto it = index.find(q.int64(0));
        if (it != index.end())
            out[it->second].stat.assignments.emplace_back(q.int64(1), int(q.int64(2)));
    }
    q.reset();
    return out;
}

std::vector<StatArea> load_areas(Db& db, std::int64_t user_id) {
    std::vector<StatArea> out;
    auto& s = db.prepare("SELECT id, name, color FROM areas WHERE user_id=? ORDER BY position, id");
    s.with(user_id);
    while (s.step()) out.push_back(StatArea{s.int64(0), s.text(1), s.opt_text(2)});
    s.reset();
    return out;
}

std::vector<EntrySpan> load_entries_between(Db& db, std::int64_t user_id, Millis from, Millis to,
                                            std::optional<std::int64_t> activity_id) {
    std::vector<EntrySpan> out;
    // Entries never overlap: only the latest entry starting before `from` can reach into the
    // range, so both reads stay on the (user, start) index.
    auto& before = db.prepare(
        "SELECT id, activity_id, start_ms, end_ms FROM time_entries WHERE user_id=? AND "
        "start_ms < ? ORDER BY start_ms DESC, id DESC LIMIT 1");
    before.with(user_id, from);
    if (before.step()) {
        EntrySpan e{before.int64(0), before.int64(1), before.int64(2), before.opt_int64(3)};
        if ((!e.end || *e.end > from) && (!activity_id || e.activity_id == *activity_id))
            out.push_back(e);
    }
    before.reset();
    auto& s = db.prepare(
        "SELECT id, activity_id, start_ms, end_ms FROM time_entries WHERE user_id=? AND "
        "start_ms >= ? AND start_ms < ? AND (? IS NULL OR activity_id = ?) ORDER BY start_ms, id");
    s.with(user_id, from, to, activity_id, activity_id);
    while (s.step()) out.push_back(EntrySpan{s.int64(0), s.int64(1), s.int64(2), s.opt_int64(3)});
    s.reset();
    return out;
}

}  // namespace orvella
