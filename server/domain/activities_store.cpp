// The store functions of activities (domain/activities_store.h): every statement that reads or
// writes activity rows and their shares, and the catalogue's reads and writes of their entries.
#include "domain/activities_store.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "domain/goals.h"
#include "store/db.h"

namespace orvella {

namespace {

// The column order is a contract with read_activity, which reads by index: a column added in the
// middle shifts every later one there. The text ends in a space because callers append their WHERE
// clause directly.
constexpr const char* kColumns =
    "SELECT id, name, icon, icon_color, parent_id, position, trackable, goal_json, created_at, "
    "updated_at "
    "FROM activities ";

// Maps one kColumns row. `assignments` and `tracked_today` keep their defaults, since neither is
// in this table; a caller that needs them fills them in from user_shares or shares_of and from
// finished_time_per_activity. A NULL goal_json leaves `goal` empty without being parsed.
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

// The updated_at of a touched record: see activities_store.h.
constexpr const char* kTouch =
    "updated_at = CASE WHEN updated_at >= ? THEN updated_at + 1 ELSE ? END";

// Splices kTouch between the two halves of an UPDATE, so `head` must end ready for another
// assignment and `tail` must start with a space. The result holds two extra placeholders, both
// bound to now, after the head's values and before the tail's. With a stored updated_at of 1000,
// now = 5000 gives 5000, while now = 1000 or a clock set back to 900 gives 1001.
std::string touching(std::string_view head, std::string_view tail) {
    std::string sql(head);
    sql += kTouch;
    sql += tail;
    return sql;
}

// Only adds rows, so both callers delete the old shares first. One statement per share keeps the
// insertion order equal to the list's order, which the reads recover through rowid.
void insert_shares(Db& db, std::int64_t id, const std::vector<AreaShare>& list) {
    for (const auto& share : list)
        db.exec("INSERT INTO activity_areas(activity_id, area_id, percentage) VALUES (?, ?, ?)", id,
                share.area_id, share.percentage);
}

}  // namespace

std::vector<Activity> live_activity_records(Db& db, std::int64_t user_id) {
    return db.query_all(std::string(kColumns) + "WHERE user_id=? AND deleted_at IS NULL",
                        read_activity, user_id);
}

std::optional<Activity> find_live_activity_record(Db& db, std::int64_t user_id, std::int64_t id) {
    return db.query_one(std::string(kColumns) + "WHERE id=? AND user_id=? AND deleted_at IS NULL",
                        read_activity, id, user_id);
}

std::vector<HeldShare> user_shares(Db& db, std::int64_t user_id) {
    // Shares keep the order they were given in: their rowid, which PostgreSQL's table carries as
    // a column of that name. Ordered here, not by the engine's sorter.
    struct Numbered {
        // Needed for the sort alone and dropped when the rows are copied out below.
        std::int64_t rowid;
        HeldShare held;
    };
    auto rows = db.query_all(
        "SELECT aa.rowid, aa.activity_id, aa.area_id, aa.percentage FROM activity_areas aa "
        "JOIN activities a ON a.id = aa.activity_id WHERE a.user_id=?",
        [](const Row& r) {
            return Numbered{r.int64(0), {r.int64(1), {r.int64(2), r.int64(3)}}};
        },
        user_id);
    // The order is global, not grouped: if rowids 1 and 3 belong to activity 5 and rowid 2 to
    // activity 9, the result runs 5, 9, 5. Code that wants one activity's shares has to pick them
    // by activity_id.
    std::sort(rows.begin(), rows.end(),
              [](const Numbered& x, const Numbered& y) { return x.rowid < y.rowid; });
    std::vector<HeldShare> out;
    out.reserve(rows.size());
    for (const auto& r : rows) out.push_back(r.held);
    return out;
}

std::vector<AreaShare> shares_of(Db& db, std::int64_t user_id, std::int64_t id) {
    return db.query_all(
        "SELECT aa.area_id, aa.percentage FROM activity_areas aa JOIN activities a ON "
        "a.id = aa.activity_id WHERE aa.activity_id=? AND a.user_id=? ORDER BY aa.rowid",
        [](const Row& r) {
            return AreaShare{r.int64(0), r.int64(1)};
        },
        id, user_id);
}

bool is_live_activity(Db& db, std::int64_t user_id, std::int64_t id) {
    return db.exists("SELECT 1 FROM activities WHERE id=? AND user_id=? AND deleted_at IS NULL", id,
                     user_id);
}

std::vector<std::int64_t> trackable_activity_ids(Db& db, std::int64_t user_id) {
    return db.query_all(
        "SELECT id FROM activities WHERE user_id=? AND trackable=1 AND deleted_at IS NULL",
        [](const Row& r) { return r.int64(0); }, user_id);
}

// Has no deleted_at condition, unlike is_live_activity. restore_activity_row depends on that: a
// hidden row still occupies its id and has to be updated, not inserted again.
bool activity_exists(Db& db, std::int64_t user_id, std::int64_t id) {
    return db.exists("SELECT 1 FROM activities WHERE id=? AND user_id=?", id, user_id);
}

// The selected columns follow the member order of ActivityRow, which is filled by position, so the
// two must change together. The goal stays in its stored text form here, so writing the row back
// does not pass it through the goal parser.
std::optional<ActivityRow> find_activity_row(Db& db, std::int64_t user_id, std::int64_t id) {
    return db.query_one(
        "SELECT name, icon, icon_color, parent_id, position, trackable, goal_json, "
        "deleted_at, created_at, updated_at FROM activities WHERE id=? AND user_id=?",
        [](const Row& r) {
            return ActivityRow{r.text(0),  r.opt_text(1),   r.opt_text(2), r.opt_int64(3),
                               r.int64(4), r.int64(5) != 0, r.opt_text(6), r.opt_int64(7),
                               r.int64(8), r.int64(9)};
        },
        id, user_id);
}

// The outer optional says whether a row was found, the inner one whether its parent_id is set.
// value_or folds them together, so a top-level activity and an unknown id both answer nullopt.
std::optional<std::int64_t> parent_of(Db& db, std::int64_t id) {
    return db
        .query_value<std::optional<std::int64_t>>("SELECT parent_id FROM activities WHERE id=?", id)
        .value_or(std::nullopt);
}

std::optional<bool> trackable_of(Db& db, std::int64_t id) {
    return db.query_value<bool>("SELECT trackable FROM activities WHERE id=?", id);
}

std::optional<std::string> name_of(Db& db, std::int64_t id) {
    return db.query_value<std::string>("SELECT name FROM activities WHERE id=?", id);
}

std::vector<Positioned> sibling_positions(Db& db, std::int64_t user_id,
                                          std::optional<std::int64_t> parent, std::int64_t except) {
    // `IS` rather than `=` lets a nullopt parent, bound as NULL, match the top-level rows;
    // `parent_id = NULL` would match none. Equal positions fall back to id, so the order is the
    // same on each read.
    return db.query_all(
        "SELECT id, position FROM activities WHERE user_id=? AND deleted_at IS NULL AND "
        "parent_id IS ? AND id<>? ORDER BY position, id",
        [](const Row& r) {
            return Positioned{r.int64(0), r.int64(1)};
        },
        user_id, parent, except);
}

std::vector<std::int64_t> live_children(Db& db, std::int64_t user_id, std::int64_t id) {
    return db.query_all(
        "SELECT id FROM activities WHERE parent_id=? AND user_id=? AND deleted_at IS NULL ORDER BY "
        "position, id",
        [](const Row& r) { return r.int64(0); }, id, user_id);
}

std::vector<std::int64_t> live_activities_named_since(Db& db, std::int64_t user_id,
                                                      const std::string& name, Millis since,
                                                      std::int64_t except) {
    return db.query_all(
        "SELECT id FROM activities WHERE user_id=? AND name=? AND deleted_at IS NULL AND "
        "created_at >= ? AND id<>?",
        [](const Row& row) { return row.int64(0); }, user_id, name, since, except);
}

std::vector<std::pair<std::int64_t, Millis>> finished_time_per_activity(Db& db,
                                                                        std::int64_t user_id,
                                                                        Millis from, Millis to) {
    // Entries that start within the range, and the one before that may reach into it: a user's
    // entries never overlap, so no earlier one can. This keeps the read to the range's entries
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
    // The placeholders are numbered because the range limits occur several times in the statement;
    // each value is bound once.
    t.bind(1, from).bind(2, to).bind(3, user_id);
    std::vector<std::pair<std::int64_t, Millis>> out;
    while (t.step()) out.emplace_back(t.int64(0), t.int64(1));
    return out;
}

// An aggregate without GROUP BY yields one row even when nothing matches, so there is a result to
// dereference; COALESCE turns the NULL sums of that case into 0. Live ids 3 and 4 with updated_at
// 100 and 200 give {2, 7, 300}. Touching id 3 at 150 gives {2, 7, 350}, and hiding it instead
// gives {1, 4, 200}.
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

// Counts the running entry as well as finished ones, as there is no condition on end_ms.
std::int64_t entry_count_of(Db& db, std::int64_t user_id, std::int64_t activity_id) {
    return db
        .query_value<std::int64_t>(
            "SELECT COUNT(*) FROM time_entries WHERE activity_id=? AND user_id=?", activity_id,
            user_id)
        .value_or(0);
}

std::optional<std::int64_t> running_entry_of(Db& db, std::int64_t user_id,
                                             std::int64_t activity_id) {
    return db.query_value<std::int64_t>(
        "SELECT id FROM time_entries WHERE user_id=? AND activity_id=? AND end_ms IS NULL", user_id,
        activity_id);
}

// The id is read before the update, because afterwards end_ms is set and running_entry_of would no
// longer find the entry. The end never falls before the start: an entry started at 5000 and
// stopped at now = 4000 ends at 5000 with zero length. The entry's updated_at is set to now, while
// the activity's own record is not touched.
std::optional<std::int64_t> stop_running_entry_of(Db& db, std::int64_t user_id,
                                                  std::int64_t activity_id, Millis now) {
    auto running = running_entry_of(db, user_id, activity_id);
    if (running)
        db.exec(
            "UPDATE time_entries SET end_ms = CASE WHEN start_ms > ? THEN start_ms ELSE ? END, "
            "updated_at=? WHERE id=?",
            now, now, now, *running);
    return running;
}

// A running entry is included, with an empty end.
std::vector<EntrySpan> entry_spans_of(Db& db, std::int64_t user_id, std::int64_t activity_id) {
    return db.query_all(
        "SELECT id, activity_id, start_ms, end_ms FROM time_entries WHERE activity_id=? AND "
        "user_id=? ORDER BY id",
        [](const Row& r) {
            return EntrySpan{r.int64(0), r.int64(1), r.int64(2), r.opt_int64(3)};
        },
        activity_id, user_id);
}

// Erases the running entry too, so a caller that has to report its id must ask running_entry_of
// first.
void erase_entries_of(Db& db, std::int64_t user_id, std::int64_t activity_id) {
    db.exec("DELETE FROM time_entries WHERE activity_id=? AND user_id=?", activity_id, user_id);
}

// Position and both timestamps are stored as the row gives them; choosing a place among the
// siblings is up to the caller.
std::int64_t insert_activity(Db& db, std::int64_t user_id, const ActivityRow& row) {
    return db.insert(
        "INSERT INTO activities(user_id, name, icon, icon_color, parent_id, position, trackable, "
        "goal_json, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        user_id, row.name, row.icon, row.icon_color, row.parent_id, row.position, row.trackable,
        row.goal_json, row.created_at, row.updated_at);
}

// The outer optional decides whether a column is written, the inner one what is written: an empty
// inner value stores NULL and so clears the icon, colour or goal. Each field is its own statement,
// so the caller needs a transaction for the edit to apply as a whole. For a live activity it also
// has to call touch_activity, or the catalogue's stamp stays equal although the record changed.
void set_activity_fields(Db& db, std::int64_t id, const ActivityFields& f) {
    if (f.name) db.exec("UPDATE activities SET name=? WHERE id=?", *f.name, id);
    if (f.icon) db.exec("UPDATE activities SET icon=? WHERE id=?", *f.icon, id);
    if (f.icon_color) db.exec("UPDATE activities SET icon_color=? WHERE id=?", *f.icon_color, id);
    if (f.trackable) db.exec("UPDATE activities SET trackable=? WHERE id=?", *f.trackable, id);
    if (f.goal_json) db.exec("UPDATE activities SET goal_json=? WHERE id=?", *f.goal_json, id);
}

// Like set_activity_fields, matches by id alone and leaves updated_at to the caller.
void set_activity_place(Db& db, std::int64_t id, std::optional<std::int64_t> parent,
                        std::int64_t position) {
    db.exec("UPDATE activities SET parent_id=?, position=? WHERE id=?", parent, position, id);
}

// The two leading now values belong to kTouch. Calling this twice moves updated_at twice, which is
// harmless to the stamp since it only has to grow.
void touch_activity(Db& db, std::int64_t user_id, std::int64_t id, Millis now) {
    db.exec(touching("UPDATE activities SET ", " WHERE id=? AND user_id=?"), now, now, id, user_id);
}

void move_activity(Db& db, std::int64_t id, std::optional<std::int64_t> parent,
                   std::int64_t position, Millis now) {
    db.exec(touching("UPDATE activities SET parent_id=?, position=?, ", " WHERE id=?"), parent,
            position, now, now, id);
}

// The moved record is touched by the first statement even if `changes` does not list it, because
// its parent may differ. Siblings missing from `changes` are not written at all. With changes of 7
// to position 10 and 8 to position 20 while moving 7, activity 7 gets the parent, one touch and
// its position, and activity 8 gets its position and one touch.
void place_among_siblings(Db& db, std::int64_t id, std::optional<std::int64_t> parent,
                          const std::vector<Positioned>& changes, Millis now) {
    db.exec(touching("UPDATE activities SET parent_id=?, ", " WHERE id=?"), parent, now, now, id);
    // A sibling whose position changes has a new `order`, so its record changed too; the moved
    // one was touched just above.
    for (const auto& c : changes) {
        if (c.id == id)
            db.exec("UPDATE activities SET position=? WHERE id=?", c.position, c.id);
        else
            db.exec(touching("UPDATE activities SET position=?, ", " WHERE id=?"), c.position, now,
                    now, c.id);
    }
}

// Entries and shares stay in place. Only this row's own parent link is cleared: children still
// point at this id, so they have to be moved separately. The first now is the deletion time, the
// other two serve kTouch.
void hide_activity(Db& db, std::int64_t id, Millis now) {
    db.exec(touching("UPDATE activities SET deleted_at=?, parent_id=NULL, ", " WHERE id=?"), now,
            now, now, id);
}

// Takes the stored updated_at away with the row, unlike hide_activity. A later restore therefore
// has only the saved image's value to move past.
void erase_activity(Db& db, std::int64_t user_id, std::int64_t id) {
    db.exec("DELETE FROM activities WHERE id=? AND user_id=?", id, user_id);
}

void restore_activity_row(Db& db, std::int64_t user_id, std::int64_t id, const ActivityRow& a,
                          Millis now) {
    // A row that is still there, hidden or live, is overwritten in place and its updated_at
    // advances from the stored value, not from the image's. deleted_at comes from the image, so an
    // image of a live activity brings a hidden one back, and an image of a removed one leaves it
    // hidden.
    if (activity_exists(db, user_id, id)) {
        db.exec(
            "UPDATE activities SET name=?, icon=?, icon_color=?, parent_id=?, position=?, "
            "trackable=?, goal_json=?, deleted_at=?, created_at=?, updated_at = CASE WHEN "
            "updated_at >= ? THEN updated_at + 1 ELSE ? END WHERE id=? AND user_id=?",
            a.name, a.icon, a.icon_color, a.parent_id, a.position, a.trackable, a.goal_json,
            a.deleted_at, a.created_at, now, now, id, user_id);
        return;
    }
    // The same id it had: a device that still holds it finds the same activity again. Its
    // updated_at moves past the one it had, so the catalogue's stamp sees the change.
    Millis updated = std::max(now, a.updated_at + 1);
    // The id is given explicitly instead of being assigned. With an image last updated at 1000 and
    // now = 900, the row gets 1001.
    db.exec(
        "INSERT INTO activities (id, user_id, name, icon, icon_color, parent_id, position, "
        "trackable, goal_json, deleted_at, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?)",
        id, user_id, a.name, a.icon, a.icon_color, a.parent_id, a.position, a.trackable,
        a.goal_json, a.deleted_at, a.created_at, updated);
}

// An empty list leaves the activity without shares. The old shares are gone before the new ones
// arrive, so both steps belong in one transaction, and a live activity needs touch_activity
// afterwards.
void replace_shares(Db& db, std::int64_t id, const std::vector<AreaShare>& list) {
    db.exec("DELETE FROM activity_areas WHERE activity_id=?", id);
    insert_shares(db, id, list);
}

// Ownership is looked up through the activity's row, so once that row is erased this deletes
// nothing; shares have to be cleared before erase_activity.
void clear_shares(Db& db, std::int64_t user_id, std::int64_t id) {
    db.exec(
        "DELETE FROM activity_areas WHERE activity_id=? AND activity_id IN (SELECT id FROM "
        "activities WHERE user_id=?)",
        id, user_id);
}

// The activity's row must already be back: without it clear_shares and touch_activity match
// nothing, while insert_shares checks neither the row nor the user.
void restore_shares(Db& db, std::int64_t user_id, std::int64_t id,
                    const std::vector<AreaShare>& list, Millis now) {
    clear_shares(db, user_id, id);
    // Inserted one after another, the shares take rowids in their order on both engines.
    insert_shares(db, id, list);
    // A change of an activity's shares is a change of its record (the catalogue's stamp).
    touch_activity(db, user_id, id, now);
}

}  // namespace orvella
