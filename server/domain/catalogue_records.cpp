/*
 * Turns stored rows into JSON images and back, and decides whether a group's before-images can
 * still be written. read_record makes the images for logging and also the fresh ones that
 * check_records compares with the logged after-images. The checks judge the state as it will be
 * after the write: they ask the group first, and the database only about records the group does
 * not hold. The writers do not repeat these checks, so check_records has to pass first, then
 * write_records_gone runs, then write_records_kept.
 */
#include "domain/catalogue_records.h"

#include <algorithm>
#include <boost/json.hpp>
#include <string>

#include "domain/activities_store.h"
#include "domain/areas_store.h"
#include "domain/tiles_store.h"
#include "util/error.h"

namespace orvella {

namespace json = boost::json;

namespace {

const char* const kChanged = "This was changed on another device.";

// Throws, so the checks below can call it as a plain guard and carry on knowing that the condition
// did not hold.
[[noreturn]] void changed() { throw detail_error(ErrorKind::Conflict, kChanged); }

json::value opt(const std::optional<std::string>& v) {
    return v ? json::value(*v) : json::value(nullptr);
}
json::value opt(const std::optional<std::int64_t>& v) {
    return v ? json::value(*v) : json::value(nullptr);
}

std::optional<std::int64_t> int_at(const json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    // A missing key, a null and a value of another type all read as nullopt. A boolean is not an
    // int64 either, which is why flags are stored as 0 or 1.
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

// The images as the edit log keeps them, one JSON object per record. Their keys are part of the
// stored groups: an image read back must compare equal to one made now of the same row.
json::object image_of(const ActivityRow& a) {
    return json::object{{"name", a.name},
                        {"icon", opt(a.icon)},
                        {"icon_color", opt(a.icon_color)},
                        {"parent_id", opt(a.parent_id)},
                        {"position", a.position},
                        {"trackable", std::int64_t(a.trackable ? 1 : 0)},
                        {"goal_json", opt(a.goal_json)},
                        {"deleted_at", opt(a.deleted_at)},
                        {"created_at", a.created_at},
                        {"updated_at", a.updated_at}};
}

ActivityRow activity_row_of(const json::object& a) {
    ActivityRow row;
    row.name = text_at(a, "name").value_or("");
    row.icon = text_at(a, "icon");
    row.icon_color = text_at(a, "icon_color");
    row.parent_id = int_at(a, "parent_id");
    row.position = whole_at(a, "position");
    // Stored as a number: 0 or a missing key gives false, any other whole number true.
    row.trackable = whole_at(a, "trackable") != 0;
    row.goal_json = text_at(a, "goal_json");
    row.deleted_at = int_at(a, "deleted_at");
    row.created_at = whole_at(a, "created_at");
    row.updated_at = whole_at(a, "updated_at");
    return row;
}

json::object image_of(const AreaRow& a) {
    return json::object{{"name", a.name},
                        {"color", opt(a.color)},
                        {"position", a.position},
                        {"created_at", a.created_at}};
}

AreaRow area_row_of(const json::object& a) {
    return AreaRow{text_at(a, "name").value_or(""), text_at(a, "color"), whole_at(a, "position"),
                   whole_at(a, "created_at")};
}

// An activity without shares has no shares record.
std::optional<json::object> shares_image(const std::vector<AreaShare>& shares) {
    if (shares.empty()) return std::nullopt;
    json::array list;
    // Each share becomes a pair of area id and percentage, for example [[7, 60], [8, 40]]. Arrays
    // compare element by element, so the order in which shares_of lists them is part of the image.
    for (const auto& s : shares) list.emplace_back(json::array{s.area_id, s.percentage});
    return json::object{{"shares", std::move(list)}};
}

std::vector<AreaShare> shares_of_image(const json::object& s) {
    std::vector<AreaShare> out;
    if (const auto* list = s.if_contains("shares"); list && list->is_array())
        for (const auto& share : list->as_array()) {
            const auto& pair = share.as_array();
            out.push_back(AreaShare{pair.at(0).as_int64(), pair.at(1).as_int64()});
        }
    return out;
}

json::object image_of(const TilePosition& t) {
    return json::object{{"col", t.col}, {"row", t.row}};
}

TilePosition tile_of_image(std::int64_t activity_id, const json::object& t) {
    // The image holds only col and row; the activity comes from the record's id.
    return TilePosition{activity_id, whole_at(t, "col"), whole_at(t, "row")};
}

// Images compare without updated_at: it only says when a row was last written, and writing a
// row back moves it on.
bool same(const std::optional<json::object>& a, const std::optional<json::object>& b) {
    // Two absent images are equal; an absent one never equals a present one.
    if (!a || !b) return !a && !b;
    // Works on copies, so the logged images keep their updated_at. Erasing a key that is not there
    // does nothing, which lets area, shares and tile images pass through the same code.
    auto x = *a, y = *b;
    x.erase("updated_at");
    y.erase("updated_at");
    return x == y;
}

bool live(const json::object& activity) {
    const auto* d = activity.if_contains("deleted_at");
    // A missing deleted_at counts as not deleted, just like a null one.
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
    // The group's answer comes before the database's, which still shows the state before the
    // write. If activities 5 and 6 were deleted together and 6 lay under 5, the database has no
    // live 5 yet, but its before-image is live, so 6 may return.
    if (const auto* r = find(records, RecordKind::Activity, id))
        return r->before && live(*r->before);
    return is_live_activity(db, user_id, id);
}

bool exists_afterwards(Db& db, std::int64_t user_id, const std::vector<RecordImage>& records,
                       RecordKind kind, std::int64_t id) {
    // Asks only whether the row will be there: unlike live_afterwards, a removed activity that
    // still has its row is enough.
    if (const auto* r = find(records, kind, id)) return r->before.has_value();
    return kind == RecordKind::Area ? area_exists(db, user_id, id)
                                    : activity_exists(db, user_id, id);
}

// Whether any of `ids` is not held by the group as `kind`.
bool any_outside(const std::vector<std::int64_t>& ids, const std::vector<RecordImage>& records,
                 RecordKind kind) {
    // An empty list gives false, so a query that finds nothing never refuses the undo.
    return std::any_of(ids.begin(), ids.end(),
                       [&](std::int64_t other) { return !find(records, kind, other); });
}

void check_activity(Db& db, std::int64_t user_id, const std::vector<RecordImage>& records,
                    const RecordImage& r, const std::set<std::int64_t>& entries, Millis since) {
    if (r.before) {
        auto parent = int_at(*r.before, "parent_id");
        if (parent && !live_afterwards(db, user_id, records, *parent)) changed();
        // True when the activity was erased and when it was only marked as deleted, since in both
        // cases no live after-image exists. An activity that was live on both sides, such as a
        // moved one, skips the name check.
        bool returns = live(*r.before) && !(r.after && live(*r.after));
        // One made since under the same name would stand beside it: the user has replaced it.
        if (returns) {
            auto name = text_at(*r.before, "name").value_or("");
            if (any_outside(live_activities_named_since(db, user_id, name, since, r.id), records,
                            RecordKind::Activity))
                changed();
        }
    }
    // The mirror case of `returns`: live now, but absent or deleted once the before-image is back,
    // as when a creation is reversed.
    bool leaves = r.after && live(*r.after) && !(r.before && live(*r.before));
    // A child placed under it since would be hidden or orphaned.
    if (leaves && any_outside(live_children(db, user_id, r.id), records, RecordKind::Activity))
        changed();
    // Past this point the activity has no before-image, so write_records_gone will erase its row.
    if (r.before) return;
    // Erasing it erases whatever refers to it: only what the group holds may.
    for (const auto& e : entry_spans_of(db, user_id, r.id))
        if (!entries.count(e.id)) changed();
    // Shares held by the group have already been compared with their after-image in check_records;
    // only shares the group does not know of are refused here.
    if (read_record(db, user_id, RecordKind::Shares, r.id) &&
        !find(records, RecordKind::Shares, r.id))
        changed();
    if (read_record(db, user_id, RecordKind::Tile, r.id) && !find(records, RecordKind::Tile, r.id))
        changed();
}

void check_area(Db& db, std::int64_t user_id, const std::vector<RecordImage>& records,
                const RecordImage& r, Millis since) {
    // Only an area that was erased and now returns is checked by name; one that exists on both
    // sides is not.
    if (r.before && !r.after &&
        any_outside(
            areas_named_since(db, user_id, text_at(*r.before, "name").value_or(""), since, r.id),
            records, RecordKind::Area))
        changed();
    // Shares given to it since would go with it.
    if (!r.before &&
        any_outside(user_activities_sharing(db, user_id, r.id), records, RecordKind::Shares))
        changed();
}

void check_shares(Db& db, std::int64_t user_id, const std::vector<RecordImage>& records,
                  const RecordImage& r) {
    // Without a before-image the shares are simply cleared, and clearing them needs neither the
    // activity nor the areas.
    if (!r.before) return;
    if (!exists_afterwards(db, user_id, records, RecordKind::Activity, r.id)) changed();
    const auto* list = r.before->if_contains("shares");
    if (!list || !list->is_array()) return;
    for (const auto& share : list->as_array()) {
        const auto* pair = share.if_array();
        // The form is tested before the id is read, so a stored pair that is empty or has no whole
        // number first ends in the same conflict, before anything is written.
        if (!pair || pair->empty() || !(*pair)[0].is_int64()) changed();
        if (!exists_afterwards(db, user_id, records, RecordKind::Area, (*pair)[0].as_int64()))
            changed();
    }
}

// False for a record the group took but left unchanged. Such a record is still compared with the
// database in check_records, but its consequences are not checked and neither writer touches it.
bool written(const RecordImage& r) { return !same(r.before, r.after); }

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
    // Compares against record_kind_name itself, so the two directions cannot disagree. A new kind
    // has to be added to this list as well, or its name will read back as nullopt.
    for (auto kind : {RecordKind::Activity, RecordKind::Area, RecordKind::Shares, RecordKind::Tile})
        if (record_kind_name(kind) == name) return kind;
    return std::nullopt;
}

std::optional<json::object> read_record(Db& db, std::int64_t user_id, RecordKind kind,
                                        std::int64_t id) {
    switch (kind) {
        case RecordKind::Activity:
            if (auto row = find_activity_row(db, user_id, id)) return image_of(*row);
            return std::nullopt;
        case RecordKind::Area:
            if (auto row = find_area_row(db, user_id, id)) return image_of(*row);
            return std::nullopt;
        case RecordKind::Shares:
            return shares_image(shares_of(db, user_id, id));
        case RecordKind::Tile:
            if (auto tile = find_tile(db, user_id, id)) return image_of(*tile);
            return std::nullopt;
    }
    return std::nullopt;
}

void check_records(Db& db, std::int64_t user_id, const std::vector<RecordImage>& records,
                   const std::set<std::int64_t>& entries, Millis since) {
    // All records are compared before any consequence is looked at, unchanged ones included. The
    // later checks can therefore take each after-image as the present state, apart from
    // updated_at.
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
                // A tile that goes away needs no check; one that stays or returns needs its
                // activity's row.
                if (r.before &&
                    !exists_afterwards(db, user_id, records, RecordKind::Activity, r.id))
                    changed();
                break;
        }
    }
}

bool restores_activity(const std::vector<RecordImage>& records, std::int64_t id) {
    const auto* r = find(records, RecordKind::Activity, id);
    // Any before-image counts, even that of an activity already marked as deleted, because its row
    // is written back all the same.
    return r && r->before;
}

void write_records_gone(Db& db, std::int64_t user_id, const std::vector<RecordImage>& records) {
    // The outer loop goes by kind, so the order in which records were taken into the group does
    // not matter. Rows that refer to others go before the rows they refer to.
    for (auto kind : {RecordKind::Tile, RecordKind::Shares, RecordKind::Activity, RecordKind::Area})
        for (const auto& r : records) {
            // With no before-image and a difference between the two, an after-image must exist:
            // what remains here is exactly what the group created.
            if (r.kind != kind || r.before || !written(r)) continue;
            switch (kind) {
                case RecordKind::Tile:
                    delete_tile(db, user_id, r.id);
                    break;
                case RecordKind::Shares:
                    clear_shares(db, user_id, r.id);
                    break;
                case RecordKind::Activity:
                    erase_activity(db, user_id, r.id);
                    break;
                case RecordKind::Area:
                    erase_area(db, user_id, r.id);
                    break;
            }
        }
}

void write_records_kept(Db& db, std::int64_t user_id, const std::vector<RecordImage>& records,
                        Millis now) {
    for (const auto& r : records)
        if (r.kind == RecordKind::Area && r.before && written(r))
            restore_area_row(db, user_id, r.id, area_row_of(*r.before), now);
    // Activities that come back first: the others may be placed under them.
    for (bool returning : {true, false})
        for (const auto& r : records)
            if (r.kind == RecordKind::Activity && r.before && written(r) && !r.after == returning)
                restore_activity_row(db, user_id, r.id, activity_row_of(*r.before), now);
    // Shares and tiles wait for the loops above, because they name activities and areas that may
    // only just have been written back.
    for (const auto& r : records) {
        if (!r.before || !written(r)) continue;
        if (r.kind == RecordKind::Shares)
            restore_shares(db, user_id, r.id, shares_of_image(*r.before), now);
        if (r.kind == RecordKind::Tile) put_tile(db, user_id, tile_of_image(r.id, *r.before));
    }
}

}  // namespace orvella
