#include "domain/activities.h"

#include <boost/json.hpp>
#include <map>
#include <set>

#include "domain/areas.h"
#include "domain/goals.h"
#include "domain/ordering.h"
#include "store/db.h"
#include "util/error.h"
#include "util/json_util.h"
#include "util/utf8.h"

namespace orvella {

namespace {

constexpr std::size_t kNameLimit = 200;
constexpr std::size_t kIconLimit = 100;

const char* const kColumns =
    "SELECT id, name, icon, icon_color, parent_id, position, trackable, goal_json, created_at, "
    "updated_at "
    "FROM activities ";

json::object read_activity(const Row& s) {
    json::object o;
    o["id"] = s.int64(0);
    o["name"] = s.text(1);
    o["icon"] = s.is_null(2) ? json::value(nullptr) : json::value(s.text(2));
    o["icon_color"] = s.is_null(3) ? json::value(nullptr) : json::value(s.text(3));
    o["parent_id"] = s.is_null(4) ? json::value(nullptr) : json::value(s.int64(4));
    o["order"] = s.int64(5);
    o["trackable"] = s.int64(6) != 0;
    o["assignments"] = json::array();
    json::value goal = nullptr;
    if (!s.is_null(7)) {
        boost::system::error_code ec;
        goal = json::parse(s.text(7), ec);
        if (ec) goal = nullptr;
    }
    o["goal"] = goal;
    o["created_at"] = format_iso(s.int64(8));
    o["updated_at"] = format_iso(s.int64(9));
    return o;
}

json::object hms(std::int64_t total_ms) {
    std::int64_t t = std::max<std::int64_t>(0, total_ms / 1000);
    return json::object{{"hours", t / 3600}, {"minutes", (t % 3600) / 60}, {"seconds", t % 60}};
}

// Adds assignments and today's time to records keyed by id.
void decorate(Db& db, std::int64_t user_id, std::map<std::int64_t, json::object*>& byId,
              std::string_view zone, Millis now) {
    auto a = db.statement(
                   "SELECT aa.activity_id, aa.area_id, aa.percentage FROM activity_areas aa "
                   "JOIN activities a ON a.id = aa.activity_id WHERE a.user_id=? ORDER BY aa.rowid")
                 .with(user_id);
    while (a.step()) {
        auto it = byId.find(a.int64(0));
        if (it != byId.end())
            (*it->second)["assignments"].as_array().push_back(
                json::object{{"area_id", a.int64(1)}, {"percentage", a.int64(2)}});
    }
    auto day = local_day_bounds(zone, local_date_of(zone, now));
    auto t = db.statement(
        "SELECT activity_id, SUM(MIN(end_ms, ?2) - MAX(start_ms, ?1)) FROM time_entries "
        "WHERE user_id=?3 AND end_ms IS NOT NULL AND start_ms < ?2 AND end_ms > ?1 GROUP BY "
        "activity_id");
    t.bind(1, day.start).bind(2, day.end).bind(3, user_id);
    std::map<std::int64_t, std::int64_t> tracked;
    while (t.step()) tracked[t.int64(0)] = t.int64(1);
    for (auto& [id, rec] : byId)
        (*rec)["todayTrackedTime"] = hms(tracked.count(id) ? tracked[id] : 0);
}

bool live_owned(Db& db, std::int64_t user_id, std::int64_t id) {
    return db.exists("SELECT 1 FROM activities WHERE id=? AND user_id=? AND deleted_at IS NULL", id,
                     user_id);
}

std::optional<std::int64_t> parent_of(Db& db, std::int64_t id) {
    return db
        .query_value<std::optional<std::int64_t>>("SELECT parent_id FROM activities WHERE id=?", id)
        .value_or(std::nullopt);
}

// True when `candidate` is `id` or lies under it.
bool is_self_or_descendant(Db& db, std::int64_t id, std::int64_t candidate) {
    std::set<std::int64_t> seen;
    std::optional<std::int64_t> cur = candidate;
    while (cur) {
        if (*cur == id) return true;
        if (!seen.insert(*cur).second) return true;  // a loop would already be corrupt; refuse
        cur = parent_of(db, *cur);
    }
    return false;
}

std::vector<Positioned> siblings(Db& db, std::int64_t user_id, std::optional<std::int64_t> parent,
                                 std::int64_t except) {
    return db.query_all(
        "SELECT id, position FROM activities WHERE user_id=? AND deleted_at IS NULL AND "
        "parent_id IS ? AND id<>? ORDER BY position, id",
        [](const Row& r) {
            return Positioned{r.int64(0), r.int64(1)};
        },
        user_id, parent, except);
}

struct Fields {
    std::optional<std::string> name;
    std::optional<std::optional<std::string>> icon, icon_color;
    std::optional<std::optional<std::int64_t>> parent_id;
    std::optional<bool> trackable;
    std::optional<std::vector<std::pair<std::int64_t, std::int64_t>>> assignments;
    std::optional<std::optional<json::object>> goal;
};

std::optional<std::string> nullable_text(const json::object& body, const char* key,
                                         std::size_t limit, FieldErrors& errors) {
    auto& v = body.at(key);
    if (v.is_null()) return std::nullopt;
    if (!v.is_string()) {
        errors.add(key, "Must be a string or null.");
        return std::nullopt;
    }
    std::string t(v.as_string());
    if (t.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    if (utf8_length(t) > limit)
        errors.add(key,
                   "Ensure this field has no more than " + std::to_string(limit) + " characters.");
    return t;
}

Fields read_fields(Db& db, std::int64_t user_id, const json::object& body,
                   std::optional<std::int64_t> self) {
    Fields f;
    FieldErrors errors;
    if (auto* v = body.if_contains("name")) {
        if (!v->is_string()) {
            errors.add("name", "This field is required.");
        } else {
            std::string n(v->as_string());
            auto b = n.find_first_not_of(" \t\r\n");
            if (b == std::string::npos)
                errors.add("name", "This field may not be blank.");
            else if (utf8_length(n = n.substr(b, n.find_last_not_of(" \t\r\n") - b + 1)) >
                     kNameLimit)
                errors.add("name", "Ensure this field has no more than 200 characters.");
            else
                f.name = n;
        }
    } else if (!self) {
        errors.add("name", "This field is required.");
    }
    if (body.contains("icon")) f.icon = nullable_text(body, "icon", kIconLimit, errors);
    if (body.contains("icon_color")) {
        auto c = nullable_text(body, "icon_color", 7, errors);
        if (c && !is_hex_color(*c))
            errors.add("icon_color", "Enter a colour as # and six hexadecimal digits.");
        f.icon_color = c;
    }
    if (auto* v = body.if_contains("parent_id")) {
        if (v->is_null()) {
            f.parent_id = std::optional<std::int64_t>();
        } else if (auto id = as_whole(*v); !id) {
            errors.add("parent_id", "A valid integer is required.");
        } else if (!live_owned(db, user_id, *id)) {
            errors.add("parent_id", "Parent activity not found.");
        } else if (self && is_self_or_descendant(db, *self, *id)) {
            errors.add("parent_id",
                       "An activity cannot be placed under itself or one of its descendants.");
        } else {
            f.parent_id = id;
        }
    }
    if (auto* v = body.if_contains("trackable"); v && !v->is_null()) {
        if (!v->is_bool())
            errors.add("trackable", "Must be a boolean.");
        else
            f.trackable = v->as_bool();
    }
    if (auto* v = body.if_contains("assignments"); v && !v->is_null()) {
        std::vector<std::pair<std::int64_t, std::int64_t>> list;
        if (!v->is_array() || v->as_array().size() > 100) {
            errors.add("assignments", "Must be a list of {area_id, percentage}.");
        } else {
            std::set<std::int64_t> seen;
            std::int64_t total = 0;
            std::string problem;
            for (auto& item : v->as_array()) {
                auto* o = item.if_object();
                auto area = o && o->contains("area_id") ? as_whole(o->at("area_id")) : std::nullopt;
                auto pct =
                    o && o->contains("percentage") ? as_whole(o->at("percentage")) : std::nullopt;
                if (!area) {
                    problem = "All assignments must have an area selected";
                    break;
                }
                if (!pct) {
                    problem = "Each percentage must be between 1 and 100";
                    break;
                }
                if (!seen.insert(*area).second) {
                    problem = "Cannot assign the same area multiple times";
                    break;
                }
                if (!db.exists("SELECT 1 FROM areas WHERE id=? AND user_id=?", *area, user_id)) {
                    problem = "Area " + std::to_string(*area) + " does not exist.";
                    break;
                }
                if (*pct < 1 || *pct > 100) problem = "Each percentage must be between 1 and 100";
                total += *pct;
                list.emplace_back(*area, *pct);
            }
            if (problem.empty() && !list.empty() && total != 100)
                problem =
                    "Total percentage must equal 100% (current: " + std::to_string(total) + "%)";
            if (!problem.empty())
                errors.add("assignments", problem);
            else
                f.assignments = std::move(list);
        }
    }
    if (auto* v = body.if_contains("goal")) {
        try {
            f.goal = validate_goal(*v);
        } catch (const ServiceError& e) {
            for (auto& kv : e.body())
                for (auto& m : kv.value().as_array())
                    errors.add(std::string(kv.key()), std::string(m.as_string()));
        }
    }
    errors.raise_if_any();
    return f;
}

void write_assignments(Db& db, std::int64_t id,
                       const std::vector<std::pair<std::int64_t, std::int64_t>>& list) {
    db.exec("DELETE FROM activity_areas WHERE activity_id=?", id);
    for (auto& [area, pct] : list)
        db.exec("INSERT INTO activity_areas(activity_id, area_id, percentage) VALUES (?, ?, ?)", id,
                area, pct);
}

std::optional<std::string> goal_text(const std::optional<json::object>& goal) {
    if (!goal) return std::nullopt;
    return json::serialize(*goal);
}

}  // namespace

json::array list_activities(Db& db, std::int64_t user_id, std::string_view zone, Millis now) {
    json::array out;
    for (auto& record :
         db.query_all(std::string(kColumns) + "WHERE user_id=? AND deleted_at IS NULL ORDER BY "
                                              "parent_id IS NOT NULL, parent_id, position, id",
                      read_activity, user_id))
        out.push_back(std::move(record));
    std::map<std::int64_t, json::object*> byId;
    for (auto& v : out) byId[v.as_object().at("id").as_int64()] = &v.as_object();
    decorate(db, user_id, byId, zone, now);
    return out;
}

std::optional<json::object> find_activity(Db& db, std::int64_t user_id, std::int64_t id,
                                          std::string_view zone, Millis now) {
    auto out =
        db.query_one(std::string(kColumns) + "WHERE id=? AND user_id=? AND deleted_at IS NULL",
                     read_activity, id, user_id);
    if (out) {
        std::map<std::int64_t, json::object*> byId{{id, &*out}};
        decorate(db, user_id, byId, zone, now);
    }
    return out;
}

json::object create_activity(Db& db, std::int64_t user_id, const json::object& body,
                             std::string_view zone, Millis now) {
    Fields f = read_fields(db, user_id, body, std::nullopt);
    bool trackable = f.trackable.value_or(true);
    if (!trackable && f.assignments && !f.assignments->empty())
        throw field_error("assignments", "Only trackable activities can have area assignments.");
    std::optional<std::int64_t> parent = f.parent_id ? *f.parent_id : std::nullopt;
    Transaction tx(db);
    db.exec(
        "INSERT INTO activities(user_id, name, icon, icon_color, parent_id, position, trackable, "
        "goal_json, "
        "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        user_id, *f.name, f.icon ? *f.icon : std::nullopt,
        f.icon_color ? *f.icon_color : std::nullopt, parent,
        append_position(siblings(db, user_id, parent, 0)), trackable,
        f.goal ? goal_text(*f.goal) : std::nullopt, now, now);
    auto id = db.last_insert_id();
    if (f.assignments) write_assignments(db, id, *f.assignments);
    tx.commit();
    return *find_activity(db, user_id, id, zone, now);
}

namespace {

// The user's running entry of the activity, if it is the one running.
std::optional<std::int64_t> running_of(Db& db, std::int64_t user_id, std::int64_t activity_id) {
    return db.query_value<std::int64_t>(
        "SELECT id FROM time_entries WHERE user_id=? AND activity_id=? AND end_ms IS NULL", user_id,
        activity_id);
}

// Ends the activity's running entry now; answers its id when there was one.
std::optional<std::int64_t> stop_running_of(Db& db, std::int64_t user_id, std::int64_t activity_id,
                                            Millis now) {
    auto running = running_of(db, user_id, activity_id);
    if (running)
        db.exec("UPDATE time_entries SET end_ms=MAX(?, start_ms), updated_at=? WHERE id=?", now,
                now, *running);
    return running;
}

}  // namespace

ActivityUpdate update_activity(Db& db, std::int64_t user_id, std::int64_t id,
                               const json::object& body, std::string_view zone, Millis now) {
    if (!live_owned(db, user_id, id)) throw not_found_error();
    Fields f = read_fields(db, user_id, body, id);
    bool trackable = f.trackable.value_or(
        db.query_value<bool>("SELECT trackable FROM activities WHERE id=?", id).value_or(false));
    if (!trackable && f.assignments && !f.assignments->empty())
        throw field_error("assignments", "Only trackable activities can have area assignments.");
    Transaction tx(db);
    if (f.name) db.exec("UPDATE activities SET name=? WHERE id=?", *f.name, id);
    if (f.icon) db.exec("UPDATE activities SET icon=? WHERE id=?", *f.icon, id);
    if (f.icon_color) db.exec("UPDATE activities SET icon_color=? WHERE id=?", *f.icon_color, id);
    if (f.trackable) db.exec("UPDATE activities SET trackable=? WHERE id=?", *f.trackable, id);
    if (f.goal) db.exec("UPDATE activities SET goal_json=? WHERE id=?", goal_text(*f.goal), id);
    if (f.parent_id && *f.parent_id != parent_of(db, id)) {
        auto pos = append_position(siblings(db, user_id, *f.parent_id, id));
        db.exec("UPDATE activities SET parent_id=?, position=? WHERE id=?", *f.parent_id, pos, id);
    }
    if (!trackable)
        write_assignments(db, id, {});  // only trackable activities carry shares
    else if (f.assignments)
        write_assignments(db, id, *f.assignments);
    db.exec("UPDATE activities SET updated_at=? WHERE id=?", now, id);
    ActivityUpdate out;
    // Nothing runs on a folder: a running entry stops as when the activity is removed.
    if (!trackable) out.stopped_entry_id = stop_running_of(db, user_id, id, now);
    tx.commit();
    out.activity = *find_activity(db, user_id, id, zone, now);
    return out;
}

DeleteOutcome delete_activity(Db& db, std::int64_t user_id, std::int64_t id, DeleteMode mode,
                              Millis now) {
    if (!live_owned(db, user_id, id)) throw not_found_error();
    std::int64_t count =
        db.query_value<std::int64_t>(
              "SELECT COUNT(*) FROM time_entries WHERE activity_id=? AND user_id=?", id, user_id)
            .value_or(0);
    if (mode == DeleteMode::Check && count > 0) {
        json::object body{{"detail", "Activity has " + std::to_string(count) +
                                         (count == 1 ? " time entry." : " time entries.")},
                          {"time_entry_count", count}};
        throw ServiceError(ErrorKind::Invalid, std::move(body), "activity has entries");
    }
    DeleteOutcome out;
    Transaction tx(db);
    auto running = running_of(db, user_id, id);
    // Children move up to the removed activity's parent, after its siblings.
    auto parent = parent_of(db, id);
    auto children = db.query_all(
        "SELECT id FROM activities WHERE parent_id=? AND user_id=? AND deleted_at IS NULL ORDER BY "
        "position, id",
        [](const Row& r) { return r.int64(0); }, id, user_id);
    for (auto child : children) {
        auto pos = append_position(siblings(db, user_id, parent, id));
        db.exec("UPDATE activities SET parent_id=?, position=?, updated_at=? WHERE id=?", parent,
                pos, now, child);
    }
    db.exec("DELETE FROM tile_positions WHERE activity_id=?", id);
    if (mode == DeleteMode::Force || count == 0) {
        db.exec("DELETE FROM time_entries WHERE activity_id=? AND user_id=?", id, user_id);
        db.exec("DELETE FROM activities WHERE id=?", id);
        out.deleted_running_id = running;
    } else {
        out.stopped_entry_id = stop_running_of(db, user_id, id, now);
        db.exec("UPDATE activities SET deleted_at=?, parent_id=NULL, updated_at=? WHERE id=?", now,
                now, id);
    }
    tx.commit();
    return out;
}

json::object reorder_activity(Db& db, std::int64_t user_id, const json::object& body,
                              std::string_view zone, Millis now) {
    auto id = req_int(body, "activity_id");
    auto new_order = req_int(body, "new_order");
    if (new_order < 0) throw field_error("new_order", "Must be 0 or more.");
    if (!body.contains("new_parent_id"))
        throw field_error("new_parent_id", "This field is required.");
    auto parent = opt_int(body, "new_parent_id");
    if (!live_owned(db, user_id, id)) throw not_found_error("Activity not found.");
    if (parent) {
        if (!live_owned(db, user_id, *parent))
            throw field_error("new_parent_id", "Parent activity not found.");
        if (is_self_or_descendant(db, id, *parent))
            throw field_error(
                "new_parent_id",
                "An activity cannot be placed under itself or one of its descendants.");
    }
    Transaction tx(db);
    auto placement = place_at(siblings(db, user_id, parent, id), id, new_order);
    db.exec("UPDATE activities SET parent_id=?, updated_at=? WHERE id=?", parent, now, id);
    for (auto& c : placement.changes)
        db.exec("UPDATE activities SET position=? WHERE id=?", c.position, c.id);
    tx.commit();
    return json::object{{"activities", list_activities(db, user_id, zone, now)},
                        {"rebalanced", placement.rebalanced}};
}

bool is_trackable_activity(Db& db, std::int64_t user_id, std::int64_t id) {
    return db
        .query_value<bool>(
            "SELECT trackable FROM activities WHERE id=? AND user_id=? AND deleted_at IS NULL", id,
            user_id)
        .value_or(false);
}

}  // namespace orvella
