// The store functions of an import (domain/import_store.h).
#include "domain/import_store.h"

#include "store/db.h"

namespace orvella {

namespace {

// Gap between neighbours' positions, so that a later move fits between them.
constexpr std::int64_t kPositionStep = 1024;

}  // namespace

// Rows come by id alone, so nothing here promises that a parent precedes its children.
std::vector<ActivityForImport> activities_for_import(Db& db, std::int64_t user_id) {
    return db.query_all(
        "SELECT id, name, parent_id, trackable, CASE WHEN deleted_at IS NULL THEN 0 ELSE 1 END "
        "FROM activities WHERE "
        "user_id=? ORDER BY id",
        [](const Row& r) {
            // Columns are read by position, so the SELECT list and the field order of
            // ActivityForImport have to change together.
            return ActivityForImport{r.int64(0), r.text(1), r.opt_int64(2), r.int64(3) != 0,
                                     r.int64(4) != 0};
        },
        user_id);
}

std::optional<std::int64_t> area_named(Db& db, std::int64_t user_id, const std::string& name) {
    return db.query_value<std::int64_t>(
        "SELECT id FROM areas WHERE user_id=? AND lower(name)=lower(?) ORDER BY id LIMIT 1",
        user_id, name);
}

std::vector<EntryForImport> entries_for_import(Db& db, std::int64_t user_id, Millis from) {
    // The bound is inclusive and looks at the end only: with `from` 1000, an entry from 400 to
    // 1000 is read and one ending at 999 is not. A running entry needs its own test, because a
    // NULL end_ms fails any comparison.
    return db.query_all(
        "SELECT id, activity_id, start_ms, end_ms FROM time_entries WHERE user_id=? AND "
        "(end_ms IS NULL OR end_ms >= ?) ORDER BY start_ms, id",
        [](const Row& r) {
            return EntryForImport{r.int64(0), r.int64(1), r.int64(2), r.opt_int64(3)};
        },
        user_id, from);
}

std::int64_t add_imported_area(Db& db, std::int64_t user_id, const std::string& name,
                               const std::optional<std::string>& color, Millis now) {
    auto top =
        db.query_value<std::int64_t>("SELECT MAX(position) FROM areas WHERE user_id=?", user_id);
    // With a highest position of 2048 the new area gets 3072; with no area yet, 0 stands in and it
    // gets 1024.
    return db.insert(
        "INSERT INTO areas(user_id, name, color, position, created_at, updated_at) VALUES "
        "(?, ?, ?, ?, ?, ?)",
        user_id, name, color, (top ? *top : 0) + kPositionStep, now, now);
}

std::int64_t add_imported_activity(Db& db, std::int64_t user_id, const NewImportedActivity& a,
                                   Millis now) {
    // Positions count separately under each parent, deleted siblings included. The top level needs
    // its own query, since `parent_id=?` bound to null matches no row in SQL.
    auto top = a.parent
                   ? db.query_value<std::int64_t>(
                         "SELECT MAX(position) FROM activities WHERE user_id=? AND parent_id=?",
                         user_id, *a.parent)
                   : db.query_value<std::int64_t>(
                         "SELECT MAX(position) FROM activities WHERE user_id=? AND parent_id "
                         "IS NULL",
                         user_id);
    // The parent is a stored id, so a parent has to be added before its children.
    return db.insert(
        "INSERT INTO activities(user_id, name, icon, icon_color, parent_id, position, "
        "trackable, goal_json, deleted_at, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?)",
        user_id, a.name, a.icon, a.icon_color, a.parent, (top ? *top : 0) + kPositionStep,
        a.trackable, a.goal_json, a.deleted_at, now, now);
}

void add_imported_shares(Db& db, std::int64_t activity_id,
                         const std::vector<std::pair<std::int64_t, std::int64_t>>& shares) {
    // The pairs carry ids of stored areas. ImportedActivity::shares has the same type but holds
    // the file's refs, so the compiler won't catch a mix-up.
    for (const auto& [area, pct] : shares)
        db.exec("INSERT INTO activity_areas(activity_id, area_id, percentage) VALUES (?, ?, ?)",
                activity_id, area, pct);
}

void add_imported_tile(Db& db, std::int64_t user_id, std::int64_t activity_id, std::int64_t col,
                       std::int64_t row) {
    db.exec("INSERT INTO tile_positions(user_id, activity_id, col, row) VALUES (?, ?, ?, ?)",
            user_id, activity_id, col, row);
}

void add_imported_entries(Db& db, std::int64_t user_id, Millis now,
                          const std::function<bool(EntryForImport&)>& next) {
    // No transaction is opened here; adding all entries or none is up to the caller.
    auto insert = db.statement(
        "INSERT INTO time_entries(user_id, activity_id, start_ms, end_ms, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    // The same `e` is handed to each call and still holds the previous entry, so `next` must set
    // every field it relies on, and reset `end` to nullopt for a running entry, or the last end is
    // stored again.
    for (EntryForImport e; next(e);)
        insert.with(user_id, e.activity_id, e.start, e.end, now, now).run();
}

}  // namespace orvella
