#include "domain/catalogue_records.h"

#include <algorithm>
#include <boost/json.hpp>
#include <string>

#include "store/db.h"
#include "util/error.h"

namespace orvella {

namespace json = boost::json;

namespace {

const char* const kChanged = "This was changed on another device.";

[[noreturn]] void changed() { throw detail_error(ErrorKind::Conflict, kChanged); }

json::value opt(const std::optional<std::string>& v) {
    return v ? json::value(*v) : json::value(nullptr);
}
json::value opt(const std::optional<std::int64_t>& v) {
    return v ? json::value(*v) : json::value(nullptr);
}

std::optional<std::int64_t> int_at(const json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    if (!v || !v->is_int64()) return std::nullopt;
    return v->as_int64();
}
std::int64_t whole_at(const json::object& o, std::string_view key) {
    return int_at(o, key).value_or(0);
}
std::optional<std::string> text_at(const json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    if (!v || !v->is_string()) return std::nullopt;
    return std::string(v->as_string());
}

// Images compare without updated_at: it only says when a row was last written, and writing a
// row back moves it on.
bool same(const std::optional<json::object>& a, const std::optional<json::object>& b) {
    if (!a || !b) return !a && !b;
    auto x = *a, y = *b;
    x.erase("updated_at");
    y.erase("updated_at");
    return x == y;
}

bool live(const json::object& activity) {
    const auto* d = activity.if_contains("deleted_at");
    return !d || d->is_null();
}

const RecordImage* find(const std::vector<RecordImage>& records, RecordKind kind, std::int64_t id) {
    for (const auto& r : records)
        if (r.kind == kind && r.id == id) return &r;
    return nullptr;
}

// Whether a live activity `id` will exist once the group is written back.
bool live_afterwards(Db& db, std::int64_t user_id, const std::vector<RecordImage>& records,
                     std::int64_t id) {
    if (const auto* r = find(records, RecordKind::Activity, id))
        return r->before && live(*r->before);
    return db.exists("SELECT 1 FROM activities WHERE id=? AND user_id=? AND deleted_at IS NULL", id,
                     user_id);
}

bool exists_afterwards(Db& db, std::int64_t user_id, const std::vector<RecordImage>& records,
                       RecordKind kind, std::int64_t id) {
    if (const auto* r = find(records, kind, id)) return r->before.has_value();
    return kind == RecordKind::Area
               ? db.exists("SELECT 1 FROM areas WHERE id=? AND user_id=?", id, user_id)
               : db.exists("SELECT 1 FROM activities WHERE id=? AND user_id=?", id, user_id);
}

// Ids found by `sql` (bound to `id` and the user) that the group does not hold as `kind`.
bool any_outside(Db& db, const char* sql, std::int64_t id, std::int64_t user_id,
                 const std::vector<RecordImage>& records, RecordKind kind) {
    auto ids = db.query_all(
        sql, [](const Row& r) { return r.int64(0); }, id, user_id);
    return std::any_of(ids.begin(), ids.end(),
                       [&](std::int64_t other) { return !find(records, kind, other); });
}

void check_activity(Db& db, std::int64_t user_id, const std::vector<RecordImage>& records,
                    const RecordImage& r, const std::set<std::int64_t>& entries, Millis since) {
    if (r.before) {
        auto parent = int_at(*r.before, "parent_id");
        if (parent && !live_afterwards(db, user_id, records, *parent)) changed();
        bool returns = live(*r.before) && !(r.after && live(*r.after));
        // One made since under the same name would stand beside it: the user has replaced it.
        if (returns) {
            auto name = text_at(*r.before, "name").value_or("");
            auto clashes = db.query_all(
                "SELECT id FROM activities WHERE user_id=? AND name=? AND deleted_at IS NULL AND "
                "created_at >= ? AND id<>?",
                [](const Row& row) { return row.int64(0); }, user_id, name, since, r.id);
            for (auto id : clashes)
                if (!find(records, RecordKind::Activity, id)) changed();
        }
    }
    bool leaves = r.after && live(*r.after) && !(r.before && live(*r.before));
    // A child placed under it since would be hidden or orphaned.
    if (leaves && any_outside(db,
                              "SELECT id FROM activities WHERE parent_id=? AND user_id=? AND "
                              "deleted_at IS NULL",
                              r.id, user_id, records, RecordKind::Activity))
        changed();
    if (r.before) return;
    // Erasing it erases whatever refers to it: only what the group holds may.
    auto own = db.query_all(
        "SELECT id FROM time_entries WHERE activity_id=? AND user_id=?",
        [](const Row& row) { return row.int64(0); }, r.id, user_id);
    for (auto id : own)
        if (!entries.count(id)) changed();
    if (read_record(db, user_id, RecordKind::Shares, r.id) &&
        !find(records, RecordKind::Shares, r.id))
        changed();
    if (read_record(db, user_id, RecordKind::Tile, r.id) && !find(records, RecordKind::Tile, r.id))
        changed();
}

void check_area(Db& db, std::int64_t user_id, const std::vector<RecordImage>& records,
                const RecordImage& r, Millis since) {
    if (r.before && !r.after) {
        auto clashes = db.query_all(
            "SELECT id FROM areas WHERE user_id=? AND name=? AND created_at >= ? AND id<>?",
            [](const Row& row) { return row.int64(0); }, user_id,
            text_at(*r.before, "name").value_or(""), since, r.id);
        for (auto id : clashes)
            if (!find(records, RecordKind::Area, id)) changed();
    }
    // Shares given to it since would go with it.
    if (!r.before && any_outside(db,
                                 "SELECT aa.activity_id FROM activity_areas aa JOIN activities a "
                                 "ON a.id = aa.activity_id WHERE aa.area_id=? AND a.user_id=?",
                                 r.id, user_id, records, RecordKind::Shares))
        changed();
}

void check_shares(Db& db, std::int64_t user_id, const std::vector<RecordImage>& records,
                  const RecordImage& r) {
    if (!r.before) return;
    if (!exists_afterwards(db, user_id, records, RecordKind::Activity, r.id)) changed();
    const auto* list = r.before->if_contains("shares");
    if (!list || !list->is_array()) return;
    for (const auto& share : list->as_array()) {
        const auto* pair = share.if_array();
        if (!pair || pair->empty() || !(*pair)[0].is_int64()) changed();
        if (!exists_afterwards(db, user_id, records, RecordKind::Area, (*pair)[0].as_int64()))
            changed();
    }
}

bool written(const RecordImage& r) { return !same(r.before, r.after); }

void write_activity(Db& db, std::int64_t user_id, std::int64_t id, const json::object& a,
                    Millis now) {
    auto name = text_at(a, "name").value_or("");
    auto icon = text_at(a, "icon");
    auto color = text_at(a, "icon_color");
    auto parent = int_at(a, "parent_id");
    auto position = whole_at(a, "position");
    auto trackable = whole_at(a, "trackable");
    auto goal = text_at(a, "goal_json");
    auto deleted = int_at(a, "deleted_at");
    auto created = whole_at(a, "created_at");
    if (db.exists("SELECT 1 FROM activities WHERE id=? AND user_id=?", id, user_id)) {
        db.exec(
            "UPDATE activities SET name=?, icon=?, icon_color=?, parent_id=?, position=?, "
            "trackable=?, goal_json=?, deleted_at=?, created_at=?, updated_at = CASE WHEN "
            "updated_at >= ? THEN updated_at + 1 ELSE ? END WHERE id=? AND user_id=?",
            name, icon, color, parent, position, trackable, goal, deleted, created, now, now, id,
            user_id);
        return;
    }
    // The same id it had: a device that still holds it finds the same activity again. Its
    // updated_at moves past the one it had, so the catalogue's stamp sees the change.
    Millis updated = std::max(now, whole_at(a, "updated_at") + 1);
    db.exec(
        "INSERT INTO activities (id, user_id, name, icon, icon_color, parent_id, position, "
        "trackable, goal_json, deleted_at, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?)",
        id, user_id, name, icon, color, parent, position, trackable, goal, deleted, created,
        updated);
}

void write_area(Db& db, std::int64_t user_id, std::int64_t id, const json::object& a, Millis now) {
    auto name = text_at(a, "name").value_or("");
    auto color = text_at(a, "color");
    auto position = whole_at(a, "position");
    auto created = whole_at(a, "created_at");
    if (db.exists("SELECT 1 FROM areas WHERE id=? AND user_id=?", id, user_id)) {
        db.exec(
            "UPDATE areas SET name=?, color=?, position=?, created_at=?, updated_at=? WHERE id=? "
            "AND user_id=?",
            name, color, position, created, now, id, user_id);
        return;
    }
    db.exec(
        "INSERT INTO areas (id, user_id, name, color, position, created_at, updated_at) VALUES "
        "(?, ?, ?, ?, ?, ?, ?)",
        id, user_id, name, color, position, created, now);
}

// A change of an activity's shares is a change of its record (the catalogue's stamp).
void touch_activity(Db& db, std::int64_t user_id, std::int64_t id, Millis now) {
    db.exec(
        "UPDATE activities SET updated_at = CASE WHEN updated_at >= ? THEN updated_at + 1 ELSE ? "
        "END WHERE id=? AND user_id=?",
        now, now, id, user_id);
}

void clear_shares(Db& db, std::int64_t user_id, std::int64_t id) {
    db.exec(
        "DELETE FROM activity_areas WHERE activity_id=? AND activity_id IN (SELECT id FROM "
        "activities WHERE user_id=?)",
        id, user_id);
}

// Shares go back in the order they were given in: inserted one after another, they take rowids
// in that order on both engines.
void write_shares(Db& db, std::int64_t user_id, std::int64_t id, const json::object& s,
                  Millis now) {
    clear_shares(db, user_id, id);
    if (const auto* list = s.if_contains("shares"); list && list->is_array())
        for (const auto& share : list->as_array()) {
            const auto& pair = share.as_array();
            db.exec(
                "INSERT INTO activity_areas (activity_id, area_id, percentage) VALUES (?, ?, ?)",
                id, pair.at(0).as_int64(), pair.at(1).as_int64());
        }
    touch_activity(db, user_id, id, now);
}

void write_tile(Db& db, std::int64_t user_id, std::int64_t id, const json::object& t) {
    db.exec("DELETE FROM tile_positions WHERE user_id=? AND activity_id=?", user_id, id);
    db.exec("INSERT INTO tile_positions (user_id, activity_id, col, row) VALUES (?, ?, ?, ?)",
            user_id, id, whole_at(t, "col"), whole_at(t, "row"));
}

}  // namespace

std::string_view record_kind_name(RecordKind kind) {
    switch (kind) {
        case RecordKind::Activity:
            return "activity";
        case RecordKind::Area:
            return "area";
        case RecordKind::Shares:
            return "shares";
        case RecordKind::Tile:
            return "tile";
    }
    return "activity";
}

std::optional<RecordKind> record_kind_from(std::string_view name) {
    for (auto kind : {RecordKind::Activity, RecordKind::Area, RecordKind::Shares, RecordKind::Tile})
        if (record_kind_name(kind) == name) return kind;
    return std::nullopt;
}

std::optional<json::object> read_record(Db& db, std::int64_t user_id, RecordKind kind,
                                        std::int64_t id) {
    switch (kind) {
        case RecordKind::Activity:
            return db.query_one(
                "SELECT name, icon, icon_color, parent_id, position, trackable, goal_json, "
                "deleted_at, created_at, updated_at FROM activities WHERE id=? AND user_id=?",
                [](const Row& r) {
                    return json::object{{"name", r.text(0)},
                                        {"icon", opt(r.opt_text(1))},
                                        {"icon_color", opt(r.opt_text(2))},
                                        {"parent_id", opt(r.opt_int64(3))},
                                        {"position", r.int64(4)},
                                        {"trackable", r.int64(5)},
                                        {"goal_json", opt(r.opt_text(6))},
                                        {"deleted_at", opt(r.opt_int64(7))},
                                        {"created_at", r.int64(8)},
                                        {"updated_at", r.int64(9)}};
                },
                id, user_id);
        case RecordKind::Area:
            return db.query_one(
                "SELECT name, color, position, created_at FROM areas WHERE id=? AND user_id=?",
                [](const Row& r) {
                    return json::object{{"name", r.text(0)},
                                        {"color", opt(r.opt_text(1))},
                                        {"position", r.int64(2)},
                                        {"created_at", r.int64(3)}};
                },
                id, user_id);
        case RecordKind::Shares: {
            auto shares = db.query_all(
                "SELECT aa.area_id, aa.percentage FROM activity_areas aa JOIN activities a ON "
                "a.id = aa.activity_id WHERE aa.activity_id=? AND a.user_id=? ORDER BY aa.rowid",
                [](const Row& r) {
                    return json::array{r.int64(0), r.int64(1)};
                },
                id, user_id);
            if (shares.empty()) return std::nullopt;
            json::array list;
            for (auto& s : shares) list.emplace_back(std::move(s));
            return json::object{{"shares", std::move(list)}};
        }
        case RecordKind::Tile:
            return db.query_one(
                "SELECT col, row FROM tile_positions WHERE user_id=? AND activity_id=?",
                [](const Row& r) {
                    return json::object{{"col", r.int64(0)}, {"row", r.int64(1)}};
                },
                user_id, id);
    }
    return std::nullopt;
}

void check_records(Db& db, std::int64_t user_id, const std::vector<RecordImage>& records,
                   const std::set<std::int64_t>& entries, Millis since) {
    for (const auto& r : records)
        if (!same(read_record(db, user_id, r.kind, r.id), r.after)) changed();
    for (const auto& r : records) {
        if (!written(r)) continue;
        switch (r.kind) {
            case RecordKind::Activity:
                check_activity(db, user_id, records, r, entries, since);
                break;
            case RecordKind::Area:
                check_area(db, user_id, records, r, since);
                break;
            case RecordKind::Shares:
                check_shares(db, user_id, records, r);
                break;
            case RecordKind::Tile:
                if (r.before &&
                    !exists_afterwards(db, user_id, records, RecordKind::Activity, r.id))
                    changed();
                break;
        }
    }
}

bool restores_activity(const std::vector<RecordImage>& records, std::int64_t id) {
    const auto* r = find(records, RecordKind::Activity, id);
    return r && r->before;
}

void write_records_gone(Db& db, std::int64_t user_id, const std::vector<RecordImage>& records) {
    for (auto kind : {RecordKind::Tile, RecordKind::Shares, RecordKind::Activity, RecordKind::Area})
        for (const auto& r : records) {
            if (r.kind != kind || r.before || !written(r)) continue;
            switch (kind) {
                case RecordKind::Tile:
                    db.exec("DELETE FROM tile_positions WHERE user_id=? AND activity_id=?", user_id,
                            r.id);
                    break;
                case RecordKind::Shares:
                    clear_shares(db, user_id, r.id);
                    break;
                case RecordKind::Activity:
                    db.exec("DELETE FROM activities WHERE id=? AND user_id=?", r.id, user_id);
                    break;
                case RecordKind::Area:
                    db.exec("DELETE FROM areas WHERE id=? AND user_id=?", r.id, user_id);
                    break;
            }
        }
}

void write_records_kept(Db& db, std::int64_t user_id, const std::vector<RecordImage>& records,
                        Millis now) {
    for (const auto& r : records)
        if (r.kind == RecordKind::Area && r.before && written(r))
            write_area(db, user_id, r.id, *r.before, now);
    // Activities that come back first: the others may be placed under them.
    for (bool returning : {true, false})
        for (const auto& r : records)
            if (r.kind == RecordKind::Activity && r.before && written(r) && !r.after == returning)
                write_activity(db, user_id, r.id, *r.before, now);
    for (const auto& r : records) {
        if (!r.before || !written(r)) continue;
        if (r.kind == RecordKind::Shares) write_shares(db, user_id, r.id, *r.before, now);
        if (r.kind == RecordKind::Tile) write_tile(db, user_id, r.id, *r.before);
    }
}

}  // namespace orvella
