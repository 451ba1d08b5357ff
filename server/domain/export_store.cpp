// The store functions of an export (domain/export_store.h).
#include "domain/export_store.h"

#include "store/db.h"

namespace orvella {

// The id settles ties in position, so the order is the same on every read.
std::vector<ExportedArea> exported_areas(Db& db, std::int64_t user_id) {
    return db.query_all(
        "SELECT id, name, color, position FROM areas WHERE user_id=? ORDER BY position, id",
        [](const Row& r) {
            return ExportedArea{r.int64(0), r.text(1), r.opt_text(2), r.int64(3)};
        },
        user_id);
}

// Includes deleted activities and orders by id alone, so a child can come before its parent;
// write_head does the sorting into parents first.
std::vector<ExportedActivity> exported_activities(Db& db, std::int64_t user_id) {
    return db.query_all(
        "SELECT id, name, icon, icon_color, parent_id, position, trackable, goal_json, "
        "CASE WHEN deleted_at IS NULL THEN 0 ELSE 1 END FROM activities WHERE user_id=? "
        "ORDER BY id",
        [](const Row& r) {
            // The columns are read in the order of the struct's fields, not of the SELECT:
            // goal_json is column 7 but comes before parent_id, column 4. A change to either list
            // has to be matched here.
            return ExportedActivity{r.int64(0),    r.text(1),       r.opt_text(2),
                                    r.opt_text(3), r.opt_text(7),   r.opt_int64(4),
                                    r.int64(5),    r.int64(6) != 0, r.int64(8) != 0};
        },
        user_id);
}

// The outer optional is empty when the user has no such activity, the inner one when the activity
// has no parent.
std::optional<std::pair<std::string, std::optional<std::int64_t>>> exported_activity_link(
    Db& db, std::int64_t user_id, std::int64_t activity_id) {
    return db.query_one(
        "SELECT name, parent_id FROM activities WHERE id=? AND user_id=?",
        [](const Row& r) { return std::make_pair(r.text(0), r.opt_int64(1)); }, activity_id,
        user_id);
}

std::vector<std::pair<std::int64_t, std::int64_t>> exported_shares(Db& db, std::int64_t activity_id,
                                                                   ShareOrder order) {
    // Both queries select the same two columns in the same order, so they share this reader.
    auto read = [](const Row& r) { return std::make_pair(r.int64(0), r.int64(1)); };
    if (order == ShareOrder::LargestFirst)
        return db.query_all(
            "SELECT area_id, percentage FROM activity_areas WHERE activity_id=? ORDER BY "
            "percentage DESC, area_id",
            read, activity_id);
    return db.query_all(
        "SELECT area_id, percentage FROM activity_areas WHERE activity_id=? ORDER BY area_id", read,
        activity_id);
}

std::vector<ExportedTile> exported_tiles(Db& db, std::int64_t user_id) {
    return db.query_all(
        "SELECT activity_id, col, row FROM tile_positions WHERE user_id=? ORDER BY activity_id",
        [](const Row& r) {
            return ExportedTile{r.int64(0), r.int64(1), r.int64(2)};
        },
        user_id);
}

// Counts entries that overlap the window, whose end is exclusive. For 100 to 200, an entry from 50
// to 100 is out and 50 to 101 is in; 200 to 250 is out. The last condition keeps an entry of no
// length at 100, whose end is not past the window's start.
std::int64_t exported_entry_count(Db& db, std::int64_t user_id, Millis from, Millis to) {
    return db
        .query_value<std::int64_t>(
            "SELECT COUNT(*) FROM time_entries WHERE user_id=? AND start_ms < ? AND "
            "(end_ms IS NULL OR end_ms > ? OR start_ms >= ?)",
            user_id, to, from, from)
        .value_or(0);
}

// Continues after a given entry instead of skipping a number of rows, so entries added earlier do
// not shift the page. After start 500 and id 7, the row 500 with id 8 follows, then 501 with any
// id. The ORDER BY has to match this comparison, and the window test has to match
// exported_entry_count, or Timewarrior's numbering would drift.
std::vector<ExportedEntry> exported_entries_page(Db& db, std::int64_t user_id, Millis from,
                                                 Millis to, Millis after_start,
                                                 std::int64_t after_id, std::int64_t limit) {
    // The placeholders are filled by position, which is why after_start and from are each passed
    // twice.
    return db.query_all(
        "SELECT id, activity_id, start_ms, end_ms, updated_at FROM time_entries WHERE user_id=? "
        "AND (start_ms > ? OR (start_ms = ? AND id > ?)) AND start_ms < ? AND "
        "(end_ms IS NULL OR end_ms > ? OR start_ms >= ?) ORDER BY start_ms, id LIMIT ?",
        [](const Row& r) {
            return ExportedEntry{r.int64(0), r.int64(1), r.int64(2), r.opt_int64(3), r.int64(4)};
        },
        user_id, after_start, after_start, after_id, to, from, from, limit);
}

}  // namespace orvella
