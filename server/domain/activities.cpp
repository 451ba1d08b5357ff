#include "domain/activities.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "domain/areas.h"
#include "domain/catalogue_edit.h"
#include "domain/goals.h"
#include "domain/ordering.h"
#include "store/db.h"
#include "util/error.h"

namespace orvella {

namespace {

const char* const kColumns =
    "SELECT id, name, icon, icon_color, parent_id, position, trackable, goal_json, created_at, "
    "updated_at "
    "FROM activities ";

Activity read_activity(const Row& s) {
    Activity a;
    a.id = s.int64(0);
    a.name = s.text(1);
    a.icon = s.opt_text(2);
    a.icon_color = s.opt_text(3);
    a.parent_id = s.opt_int64(4);
    a.order = s.int64(5);
    a.trackable = s.int64(6) != 0;
    if (!s.is_null(7)) a.goal = goal_from_stored(s.text(7));
    a.created_at = s.int64(8);
    a.updated_at = s.int64(9);
    return a;
}

// Finds records by id; sorted once, so a whole list is decorated without a map per request.
class ById {
public:
    explicit ById(std::vector<Activity>& records) {
        m_index.reserve(records.size());
        for (auto& a : records) m_index.emplace_back(a.id, &a);
        std::sort(m_index.begin(), m_index.end(),
                  [](const auto& x, const auto& y) { return x.first < y.first; });
    }
    Activity* find(std::int64_t id) const {
        auto it =
            std::lower_bound(m_index.begin(), m_index.end(), id,
                             [](const auto& entry, std::int64_t key) { return entry.first < key; });
        return it != m_index.end() && it->first == id ? it->second : nullptr;
    }

private:
    std::vector<std::pair<std::int64_t, Activity*>> m_index;
};

// Adds the area shares to the records: one query whatever the list's length.
void add_shares(Db& db, std::int64_t user_id, std::vector<Activity>& records) {
    ById by_id(records);
    // Shares keep the order they were given in: their rowid, which PostgreSQL's table carries as
    // a column of that name. Ordered here, not by the engine's sorter.
    struct Share {
        std::int64_t rowid, activity_id;
        AreaShare share;
    };
    auto shares = db.query_all(
        "SELECT aa.rowid, aa.activity_id, aa.area_id, aa.percentage FROM activity_areas aa "
        "JOIN activities a ON a.id = aa.activity_id WHERE a.user_id=?",
        [](const Row& r) {
            return Share{r.int64(0), r.int64(1), {r.int64(2), r.int64(3)}};
        },
        user_id);
    std::sort(shares.begin(), shares.end(),
              [](const Share& x, const Share& y) { return x.rowid < y.rowid; });
    for (auto& s : shares)
        if (auto* record = by_id.find(s.activity_id)) record->assignments.push_back(s.share);
}

void add_tracked_today(Db& db, std::int64_t user_id, std::vector<Activity>& records,
                       std::string_view zone, Millis now) {
    ById by_id(records);
    for (auto& [id, time] : tracked_today(db, user_id, zone, now))
        if (auto* record = by_id.find(id)) record->tracked_today = time;
}

// Every write that changes a live activity's record or shares moves its updated_at forward,
// at least by one millisecond even within the same one: the catalogue's stamp relies on it.
const char* const kTouch = "updated_at = CASE WHEN updated_at >= ? THEN updated_at + 1 ELSE ? END";

std::string touching(std::string_view head, std::string_view tail) {
    std::string sql(head);
    sql += kTouch;
    sql += tail;
    return sql;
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

// The input's goal and shares once the rules have accepted them.
struct Checked {
    std::optional<std::optional<ActivityGoal>> goal;
    std::optional<std::vector<AreaShare>> assignments;
};

// The area shares' rule: distinct areas of the user, each 1 to 100 %, 100 % together. Reports
// the first problem in list order, as the form shows one message.
std::optional<std::vector<AreaShare>> check_shares(Db& db, std::int64_t user_id,
                                                   const std::vector<ShareDraft>& drafts,
                                                   FieldErrors& errors) {
    std::vector<AreaShare> list;
    std::set<std::int64_t> seen;
    std::int64_t total = 0;
    std::string problem;
    for (auto& item : drafts) {
        if (!item.area_id) {
            problem = "All assignments must have an area selected";
            break;
        }
        if (!item.percentage) {
            problem = "Each percentage must be between 1 and 100";
            break;
        }
        auto area = *item.area_id, pct = *item.percentage;
        if (!seen.insert(area).second) {
            problem = "Cannot assign the same area multiple times";
            break;
        }
        if (!db.exists("SELECT 1 FROM areas WHERE id=? AND user_id=?", area, user_id)) {
            problem = "Area " + std::to_string(area) + " does not exist.";
            break;
        }
        if (pct < 1 || pct > 100) problem = "Each percentage must be between 1 and 100";
        total += pct;
        list.push_back({area, pct});
    }
    if (problem.empty() && !list.empty() && total != 100)
        problem = "Total percentage must equal 100% (current: " + std::to_string(total) + "%)";
    if (!problem.empty()) {
        errors.add("assignments", problem);
        return std::nullopt;
    }
    return list;
}

// Checks the input against the store; raises every problem together, fields in body order.
Checked check_input(Db& db, std::int64_t user_id, const ActivityInput& in,
                    std::optional<std::int64_t> self) {
    Checked out;
    FieldErrors errors;
    in.problems.copy_to(errors, "name");
    if (!self && !in.name && !errors.has("name")) errors.add("name", "This field is required.");
    for (auto* field : {"icon", "icon_color", "parent_id"}) in.problems.copy_to(errors, field);
    if (in.parent_id && *in.parent_id) {
        auto id = **in.parent_id;
        if (!live_owned(db, user_id, id))
            errors.add("parent_id", "Parent activity not found.");
        else if (self && is_self_or_descendant(db, *self, id))
            errors.add("parent_id",
                       "An activity cannot be placed under itself or one of its descendants.");
    }
    in.problems.copy_to(errors, "trackable");
    in.problems.copy_to(errors, "assignments");
    if (in.assignments) out.assignments = check_shares(db, user_id, *in.assignments, errors);
    in.problems.copy_to(errors, "goal");
    if (in.goal) {
        try {
            out.goal = *in.goal ? std::optional(validate_goal(**in.goal)) : std::nullopt;
        } catch (const ServiceError& e) {
            for (auto& kv : e.body())
                for (auto& m : kv.value().as_array())
                    errors.add(std::string(kv.key()), std::string(m.as_string()));
        }
    }
    errors.raise_if_any();
    return out;
}

void write_assignments(Db& db, std::int64_t id, const std::vector<AreaShare>& list) {
    db.exec("DELETE FROM activity_areas WHERE activity_id=?", id);
    for (auto& share : list)
        db.exec("INSERT INTO activity_areas(activity_id, area_id, percentage) VALUES (?, ?, ?)", id,
                share.area_id, share.percentage);
}

std::optional<std::string> goal_text(const std::optional<ActivityGoal>& goal) {
    if (!goal) return std::nullopt;
    return goal_to_stored(*goal);
}

}  // namespace

std::vector<Activity> list_activities(Db& db, std::int64_t user_id, std::string_view zone,
                                      Millis now) {
    auto out = list_catalogue(db, user_id).activities;
    add_tracked_today(db, user_id, out, zone, now);
    return out;
}

CatalogueListing list_catalogue(Db& db, std::int64_t user_id) {
    CatalogueListing out;
    out.activities = db.query_all(std::string(kColumns) + "WHERE user_id=? AND deleted_at IS NULL",
                                  read_activity, user_id);
    // The stamp comes from the rows just read, before their shares: a write that lands between
    // the two reads can only make the shares newer than the stamp, never older.
    auto& stamp = out.stamp;
    for (const auto& a : out.activities) {
        ++stamp.count;
        stamp.id_sum += a.id;
        stamp.updated_sum += a.updated_at;
    }
    // Top level first, then by parent, position and id; sorted here rather than by SQLite, whose
    // sorter copied every row's columns a second time.
    std::sort(
        out.activities.begin(), out.activities.end(), [](const Activity& x, const Activity& y) {
            auto key = [](const Activity& a) {
                return std::tuple(a.parent_id.has_value(), a.parent_id.value_or(0), a.order, a.id);
            };
            return key(x) < key(y);
        });
    add_shares(db, user_id, out.activities);
    return out;
}

CatalogueStamp catalogue_stamp(Db& db, std::int64_t user_id) {
    return *db.query_one(
        "SELECT COUNT(*), CAST(COALESCE(SUM(id), 0) AS BIGINT), "
        "CAST(COALESCE(SUM(updated_at), 0) AS BIGINT) FROM activities "
        "WHERE user_id=? AND deleted_at IS NULL",
        [](const Row& r) {
            return CatalogueStamp{r.int64(0), r.int64(1), r.int64(2)};
        },
        user_id);
}

std::vector<std::pair<std::int64_t, Millis>> tracked_today(Db& db, std::int64_t user_id,
                                                           std::string_view zone, Millis now) {
    auto day = local_day_bounds(zone, local_date_of(zone, now));
    // Entries that start within the day, and the one before that may reach into it: a user's
    // entries never overlap, so no earlier one can. This keeps the read to the day's entries
    // instead of the user's whole history.
    auto t = db.statement(
        "SELECT activity_id, CAST(SUM(CASE WHEN end_ms < ?2 THEN end_ms ELSE ?2 END - "
        "CASE WHEN start_ms > ?1 THEN start_ms ELSE ?1 END) AS BIGINT) FROM ("
        "SELECT activity_id, start_ms, end_ms FROM time_entries WHERE user_id=?3 AND "
        "start_ms >= ?1 AND start_ms < ?2 AND end_ms IS NOT NULL "
        "UNION ALL SELECT activity_id, start_ms, end_ms FROM (SELECT activity_id, start_ms, "
        "end_ms FROM time_entries WHERE user_id=?3 AND start_ms < ?1 "
        "ORDER BY start_ms DESC LIMIT 1) AS reaching WHERE end_ms > ?1"
        ") AS day_entries GROUP BY activity_id");
    t.bind(1, day.start).bind(2, day.end).bind(3, user_id);
    std::vector<std::pair<std::int64_t, Millis>> out;
    while (t.step()) out.emplace_back(t.int64(0), t.int64(1));
    return out;
}

std::optional<Activity> find_activity(Db& db, std::int64_t user_id, std::int64_t id,
                                      std::string_view zone, Millis now) {
    auto found =
        db.query_one(std::string(kColumns) + "WHERE id=? AND user_id=? AND deleted_at IS NULL",
                     read_activity, id, user_id);
    if (!found) return std::nullopt;
    std::vector<Activity> one{std::move(*found)};
    add_shares(db, user_id, one);
    add_tracked_today(db, user_id, one, zone, now);
    return std::move(one.front());
}

Activity create_activity(Db& db, std::int64_t user_id, const ActivityInput& in,
                         std::string_view zone, Millis now) {
    Checked c = check_input(db, user_id, in, std::nullopt);
    bool trackable = in.trackable.value_or(true);
    if (!trackable && c.assignments && !c.assignments->empty())
        throw field_error("assignments", "Only trackable activities can have area assignments.");
    std::optional<std::int64_t> parent = in.parent_id ? *in.parent_id : std::nullopt;
    Transaction tx(db);
    auto id = db.insert(
        "INSERT INTO activities(user_id, name, icon, icon_color, parent_id, position, trackable, "
        "goal_json, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        user_id, *in.name, in.icon ? *in.icon : std::nullopt,
        in.icon_color ? *in.icon_color : std::nullopt, parent,
        append_position(siblings(db, user_id, parent, 0)), trackable,
        c.goal ? goal_text(*c.goal) : std::nullopt, now, now);
    if (c.assignments) write_assignments(db, id, *c.assignments);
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
        db.exec(
            "UPDATE time_entries SET end_ms = CASE WHEN start_ms > ? THEN start_ms ELSE ? END, "
            "updated_at=? WHERE id=?",
            now, now, now, *running);
    return running;
}

}  // namespace

ActivityUpdate update_activity(Db& db, std::int64_t user_id, std::int64_t id,
                               const ActivityInput& in, std::string_view zone, Millis now) {
    if (!live_owned(db, user_id, id)) throw not_found_error();
    Checked c = check_input(db, user_id, in, id);
    bool trackable = in.trackable.value_or(
        db.query_value<bool>("SELECT trackable FROM activities WHERE id=?", id).value_or(false));
    if (!trackable && c.assignments && !c.assignments->empty())
        throw field_error("assignments", "Only trackable activities can have area assignments.");
    Transaction tx(db);
    if (in.name) db.exec("UPDATE activities SET name=? WHERE id=?", *in.name, id);
    if (in.icon) db.exec("UPDATE activities SET icon=? WHERE id=?", *in.icon, id);
    if (in.icon_color) db.exec("UPDATE activities SET icon_color=? WHERE id=?", *in.icon_color, id);
    if (in.trackable) db.exec("UPDATE activities SET trackable=? WHERE id=?", *in.trackable, id);
    if (c.goal) db.exec("UPDATE activities SET goal_json=? WHERE id=?", goal_text(*c.goal), id);
    if (in.parent_id && *in.parent_id != parent_of(db, id)) {
        auto pos = append_position(siblings(db, user_id, *in.parent_id, id));
        db.exec("UPDATE activities SET parent_id=?, position=? WHERE id=?", *in.parent_id, pos, id);
    }
    if (!trackable)
        write_assignments(db, id, {});  // only trackable activities carry shares
    else if (c.assignments)
        write_assignments(db, id, *c.assignments);
    db.exec(touching("UPDATE activities SET ", " WHERE id=?"), now, now, id);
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
        boost::json::object body{{"detail", "Activity has " + std::to_string(count) +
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
    // Everything the deletion touches goes into the edit log, so that undo brings it all back.
    CatalogueEdit edit(db, user_id);
    for (auto kind : {RecordKind::Activity, RecordKind::Shares, RecordKind::Tile})
        edit.take(kind, id);
    for (auto child : children) edit.take(RecordKind::Activity, child);
    edit.take_entries_of(id);
    auto name = db.query_value<std::string>("SELECT name FROM activities WHERE id=?", id);
    bool erase = mode == DeleteMode::Force || count == 0;
    for (auto child : children) {
        auto pos = append_position(siblings(db, user_id, parent, id));
        db.exec(touching("UPDATE activities SET parent_id=?, position=?, ", " WHERE id=?"), parent,
                pos, now, now, child);
    }
    db.exec("DELETE FROM tile_positions WHERE activity_id=?", id);
    if (erase) {
        db.exec("DELETE FROM time_entries WHERE activity_id=? AND user_id=?", id, user_id);
        db.exec("DELETE FROM activities WHERE id=?", id);
        out.deleted_running_id = running;
    } else {
        out.stopped_entry_id = stop_running_of(db, user_id, id, now);
        db.exec(touching("UPDATE activities SET deleted_at=?, parent_id=NULL, ", " WHERE id=?"),
                now, now, now, id);
    }
    out.summary = name.value_or("Activity") + (erase ? " deleted" : " removed (history kept)");
    edit.record(out.summary, now);
    tx.commit();
    return out;
}

ReorderResult reorder_activity(Db& db, std::int64_t user_id, const ActivityMove& move,
                               std::string_view zone, Millis now) {
    auto id = move.activity_id;
    auto parent = move.new_parent_id;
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
    auto placement = place_at(siblings(db, user_id, parent, id), id, move.new_order);
    db.exec(touching("UPDATE activities SET parent_id=?, ", " WHERE id=?"), parent, now, now, id);
    // A sibling whose position changes has a new `order`, so its record changed too.
    for (auto& c : placement.changes) {
        if (c.id == id)
            db.exec("UPDATE activities SET position=? WHERE id=?", c.position, c.id);
        else
            db.exec(touching("UPDATE activities SET position=?, ", " WHERE id=?"), c.position, now,
                    now, c.id);
    }
    tx.commit();
    return ReorderResult{list_activities(db, user_id, zone, now), placement.rebalanced};
}

bool is_trackable_activity(Db& db, std::int64_t user_id, std::int64_t id) {
    return db
        .query_value<bool>(
            "SELECT trackable FROM activities WHERE id=? AND user_id=? AND deleted_at IS NULL", id,
            user_id)
        .value_or(false);
}

}  // namespace orvella
